/*
 * Keeps one long-poll request open for the subscribed channels and turns its answers and failures
 * into events for the registered callbacks. A finished poll leads either to an answer, which sets
 * the time token and starts the next poll, or to a failure, which schedules a retry or stops the
 * loop; the events gathered on the way are posted together to the main thread. Completions and
 * posted work hold weak references and check the closed flag, and those of the loop also compare
 * generations, so late ones do nothing. Leave requests run beside the loop without touching its
 * position.
 */
#include "sdk/pubsub/pubsub_client.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/random.h"
#include "sdk/main_thread.h"
#include "sdk/pubsub/pubsub_protocol.h"

namespace sdk {
namespace {

namespace protocol = pubsub_protocol;

// Aborts and time-outs are told apart from other connection errors by their text alone, so these
// two must match the engine's wording exactly.
constexpr const char* kAborted = "Request aborted";
constexpr const char* kTimedOut = "Request timeout";
const std::string kNoBody;

std::string Joined(const std::vector<std::string>& list) {
  std::string out;
  for (const auto& s : list) out += (out.empty() ? "" : ",") + s;
  return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

bool Erase(std::vector<std::string>& list, const std::string& s) {
  auto it = std::find(list.begin(), list.end(), s);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

PubSubStatus MakeStatus(StatusCategory category, Operation operation, std::vector<std::string> channels, int code = 0,
                        std::string errorText = {}) {
  PubSubStatus s;
  s.category = category;
  s.operation = operation;
  s.affectedChannels = std::move(channels);
  s.statusCode = code;
  // A status counts as an error exactly when it carries a text, which is why callers pass a reason
  // with each failure. Read before the text is moved away.
  s.error = !errorText.empty();
  s.errorText = std::move(errorText);
  return s;
}

// A failed leave's category by its HTTP status.
StatusCategory LeaveCategory(int code) {
  if (code == 403) return StatusCategory::AccessDenied;
  // 429 is a rate limit and says nothing about the request itself, so it ends up as Unknown
  // together with 5xx.
  if (code >= 400 && code < 500 && code != 429) return StatusCategory::BadRequest;
  return StatusCategory::Unknown;
}

SubscribeEventArgs StatusEvent(PubSubStatus status) {
  SubscribeEventArgs e;
  e.status = std::move(status);
  return e;
}

}  // namespace

const char* StatusCategoryName(StatusCategory category) {
  switch (category) {
    case StatusCategory::Unknown: return "Unknown";
    case StatusCategory::Acknowledgment: return "Acknowledgment";
    case StatusCategory::Connected: return "Connected";
    case StatusCategory::Reconnected: return "Reconnected";
    case StatusCategory::Disconnected: return "Disconnected";
    case StatusCategory::UnexpectedDisconnect: return "UnexpectedDisconnect";
    case StatusCategory::Cancelled: return "Cancelled";
    case StatusCategory::BadRequest: return "BadRequest";
    case StatusCategory::AccessDenied: return "AccessDenied";
    case StatusCategory::Timeout: return "Timeout";
    case StatusCategory::NetworkIssues: return "NetworkIssues";
    case StatusCategory::MalformedResponse: return "MalformedResponse";
  }
  return "Unknown";
}

// Owned through a shared_ptr because completions and posted work take weak_from_this(). While a
// callback runs, the lambda that called it holds a strong reference, so the state outlives a
// client destroyed by that callback.
struct PubSubClient::Impl : std::enable_shared_from_this<Impl> {
  explicit Impl(PubSubConfiguration c) : config(std::move(c)) {}

  PubSubConfiguration config;
  struct Registration {
    CallbackId id;
    SubscribeCallback fn;
  };
  std::vector<Registration> callbacks;
  // Starts at 1 and only grows, so a removed id is not handed out again.
  CallbackId nextId = 1;

  std::vector<std::string> channels;        // the subscribed set
  std::vector<std::string> pendingConnect;  // added since the last answer
  std::string timetoken = "0";
  std::optional<int> region;
  // Where the loop goes on after the handshake that a channel change makes.
  std::string resumeTimetoken;
  std::optional<int> resumeRegion;

  std::shared_ptr<engine::WebRequest> poll;
  bool retryScheduled = false;
  // Bumped whenever the loop restarts or stops: answers and retries of an
  // earlier loop are void.
  uint64_t generation = 0;
  int failures = 0;             // consecutive, in the current outage
  bool outageReported = false;  // Disconnected already said for it
  std::vector<std::shared_ptr<engine::WebRequest>> leaves;
  bool closed = false;

  // StartPoll and ScheduleRetry each set one of the two; a stopped loop has neither.
  bool running() const { return poll != nullptr || retryScheduled; }

  void Trace(const std::string& what) const {
    if (config.logVerbosity == LogVerbosity::Body) engine::Log::Info("pubsub: " + what);
  }

  // ---- events --------------------------------------------------------------

  void Post(std::vector<SubscribeEventArgs> events) {
    if (events.empty()) return;
    // Queued events hold only a weak reference: they do not keep a destroyed client's state alive,
    // and are dropped with it.
    PostToMainThread([weak = weak_from_this(), events = std::move(events)] {
      if (auto self = weak.lock()) self->Dispatch(events);
    });
  }

  // The ids are collected anew for each event, so a callback added while one event is handled
  // already receives the next event of the same batch. The caller must hold a strong reference
  // throughout.
  void Dispatch(const std::vector<SubscribeEventArgs>& events) {
    for (const auto& e : events) {
      // Callbacks may add, remove or destroy: walk a copy of the ids and
      // skip what is gone by the time its turn comes.
      std::vector<CallbackId> ids;
      for (const auto& r : callbacks) ids.push_back(r.id);
      for (CallbackId id : ids) {
        if (closed) return;
        auto it = std::find_if(callbacks.begin(), callbacks.end(), [id](const Registration& r) { return r.id == id; });
        if (it == callbacks.end()) continue;
        SubscribeCallback fn = it->fn;  // survives its own removal
        fn(e);
      }
    }
  }

  // ---- the subscribe loop --------------------------------------------------

  void StopLoop() {
    // Raised before the abort, because the abort can run the poll's completion, which must already
    // find itself outdated. Moving poll out also leaves it null by then.
    ++generation;
    retryScheduled = false;
    if (auto request = std::move(poll)) request->Abort();
  }

  void Restart() {
    StopLoop();
    // Without channels the position and the outage are forgotten, so a later Subscribe begins with
    // a plain handshake instead of resuming.
    if (channels.empty()) {
      timetoken = "0";
      region.reset();
      resumeTimetoken.clear();
      resumeRegion.reset();
      failures = 0;
      outageReported = false;
      return;
    }
    // Only a real position is saved. With token "1700" and region 4, a channel change saves both
    // and polls with "0"; a second change before the answer finds "0" here and leaves the saved
    // 1700 alone.
    if (timetoken != "0") {
      resumeTimetoken = timetoken;
      resumeRegion = region;
      timetoken = "0";
      region.reset();
    }
    StartPoll();
  }

  // Expects no poll in flight. Channels, time token and region must have their final values by
  // now, because the URL is built from them here and later changes do not reach the request.
  void StartPoll() {
    auto request = engine::WebRequest::Get(protocol::SubscribeUrl(config, channels, timetoken, region));
    request->downloadHandler = std::make_shared<engine::BufferDownloadHandler>(config.maximumResponseBytes);
    request->timeout = config.subscribeTimeout;
    const uint64_t gen = generation;
    auto operation = request->Send();
    // Set before the completion is attached, because the completion clears it.
    poll = request;
    operation->OnCompleted([weak = weak_from_this(), gen, request](engine::AsyncOperation&) {
      auto self = weak.lock();
      if (!self || self->closed || gen != self->generation) return;
      self->poll.reset();
      self->OnPollDone(*request);
    });
  }

  // Sorts the outcome of a poll into OnAnswer or OnFailure. The last argument of OnFailure says
  // whether trying again can help; the reconnection policy still has its say there.
  void OnPollDone(const engine::WebRequest& request) {
    using Result = engine::WebRequest::Result;
    const int code = static_cast<int>(request.responseCode());
    const std::string& body = request.downloadHandler ? request.downloadHandler->text() : kNoBody;
    const std::string what = "subscribe " + Joined(channels) + " tt=" + timetoken;
    switch (request.result()) {
      case Result::Success: {
        std::string why;
        if (auto answer = protocol::ParseSubscribeAnswer(body, &why)) {
          Trace(what + " -> " + std::to_string(code) + ", " + std::to_string(answer->messages.size()) + " messages");
          return OnAnswer(std::move(*answer));
        }
        Trace(what + " -> malformed: " + why);
        return OnFailure(StatusCategory::MalformedResponse, code, "malformed subscribe answer: " + why, true);
      }
      case Result::ProtocolError: {
        const std::string text = protocol::ErrorText(body, request.error());
        Trace(what + " -> " + std::to_string(code));
        // 429 and 5xx can pass with time and are retried. Other protocol errors would come back
        // for the same request, so they stop the loop.
        if (code == 429 || code >= 500) return OnFailure(StatusCategory::Disconnected, code, text, true);
        return OnFailure(code == 403 ? StatusCategory::AccessDenied : StatusCategory::BadRequest, code, text, false);
      }
      case Result::DataProcessingError:
        Trace(what + " -> " + request.error());
        return OnFailure(StatusCategory::MalformedResponse, code,
                         "malformed subscribe answer: " + protocol::OneLine(request.error()), true);
      case Result::ConnectionError:
      case Result::InProgress: break;
    }
    Trace(what + " -> " + request.error());
    // Aborted by someone else than the loop: it stays stopped.
    if (request.error() == kAborted) return OnFailure(StatusCategory::Cancelled, 0, kAborted, false);
    OnFailure(StatusCategory::Disconnected, code, protocol::OneLine(request.error()), true);
  }

  void OnAnswer(protocol::SubscribeAnswer answer) {
    std::vector<SubscribeEventArgs> events;
    // This answers the handshake made by a channel change, so its own token gives way to the saved
    // one: with 1700 saved and 1750 answered, the next poll sends 1700. Messages in this answer
    // are still delivered below.
    if (!resumeTimetoken.empty()) {
      timetoken = std::move(resumeTimetoken);
      region = resumeRegion;
      resumeTimetoken.clear();
      resumeRegion.reset();
    } else {
      timetoken = answer.timetoken;
      region = answer.region;
    }
    // Reconnected is queued ahead of Connected and the messages, so listeners learn that the
    // outage is over before they see its results.
    if (failures > 0) {
      events.push_back(StatusEvent(MakeStatus(StatusCategory::Reconnected, Operation::Subscribe, channels)));
      failures = 0;
      outageReported = false;
    }
    if (!pendingConnect.empty()) {
      events.push_back(
          StatusEvent(MakeStatus(StatusCategory::Connected, Operation::Subscribe, std::move(pendingConnect))));
      // A moved-from vector has no specified content, so it is emptied explicitly; leftovers would
      // be announced as Connected again.
      pendingConnect.clear();
    }
    for (auto& m : answer.messages) {
      SubscribeEventArgs e;
      e.messageResult = std::move(m);
      events.push_back(std::move(e));
    }
    // Started before the events are posted, so callbacks find the loop running and Subscribe with
    // known channels does not restart it.
    StartPoll();
    Post(std::move(events));
  }

  void OnFailure(StatusCategory category, int code, std::string text, bool retryable) {
    std::vector<SubscribeEventArgs> events;
    // Comes in addition to the outcome below: without a retry, listeners get MalformedResponse and
    // then UnexpectedDisconnect. The text is copied because it may be moved further down.
    if (category == StatusCategory::MalformedResponse)
      events.push_back(StatusEvent(MakeStatus(category, Operation::Subscribe, channels, code, text)));
    // Compares the count before this failure: with a maximum of 2, the first two failures in a row
    // are retried and the third stops the loop. A negative maximum sets no limit.
    const bool retry = retryable && config.reconnectionPolicy == ReconnectionPolicy::Linear &&
                       (config.maximumReconnectionRetries < 0 || failures < config.maximumReconnectionRetries);
    if (retryable) ++failures;
    if (!retry) {
      // The time token and any saved one are kept, so a later Subscribe goes on from the old
      // position.
      StopLoop();
      const StatusCategory final = retryable ? StatusCategory::UnexpectedDisconnect : category;
      events.push_back(StatusEvent(MakeStatus(final, Operation::Subscribe, channels, code, std::move(text))));
      return Post(std::move(events));
    }
    // A malformed answer does not mark the outage as reported, so a network error that follows it
    // still produces one Disconnected.
    if (category != StatusCategory::MalformedResponse && !outageReported) {
      outageReported = true;
      events.push_back(
          StatusEvent(MakeStatus(StatusCategory::Disconnected, Operation::Subscribe, channels, code, std::move(text))));
    }
    ScheduleRetry();
    Post(std::move(events));
  }

  void ScheduleRetry() {
    // A negative interval counts as zero. The time between retries does not grow with the number
    // of failures.
    double delay = std::max(0.0, config.reconnectionInterval);
    if (config.reconnectionJitter > 0) delay += config.reconnectionJitter * engine::Random::Value();
    retryScheduled = true;
    const uint64_t gen = generation;
    PostToMainThread(
        [weak = weak_from_this(), gen] {
          auto self = weak.lock();
          // A restart or stop since then has raised the generation, so an old retry cannot put a
          // second poll beside the new one.
          if (!self || self->closed || gen != self->generation || !self->retryScheduled) return;
          self->retryScheduled = false;
          self->StartPoll();
        },
        delay);
  }

  // ---- leave -----------------------------------------------------------------

  void SendLeave(std::vector<std::string> left, LeaveCallback done) {
    auto request = engine::WebRequest::Get(protocol::LeaveUrl(config, left));
    request->downloadHandler = std::make_shared<engine::BufferDownloadHandler>(config.maximumResponseBytes);
    request->timeout = config.nonSubscribeTimeout;
    leaves.push_back(request);
    auto operation = request->Send();
    operation->OnCompleted([weak = weak_from_this(), request, left = std::move(left),
                            done = std::move(done)](engine::AsyncOperation&) mutable {
      auto self = weak.lock();
      if (!self || self->closed) return;
      // Taken off the list once finished, so Close aborts only the leaves still in flight.
      self->leaves.erase(std::remove(self->leaves.begin(), self->leaves.end(), request), self->leaves.end());
      self->OnLeaveDone(*request, std::move(left), std::move(done));
    });
  }

  void OnLeaveDone(const engine::WebRequest& request, std::vector<std::string> left, LeaveCallback done) {
    using Result = engine::WebRequest::Result;
    int code = static_cast<int>(request.responseCode());
    const std::string& body = request.downloadHandler ? request.downloadHandler->text() : kNoBody;
    LeaveResult result;
    PubSubStatus status;
    switch (request.result()) {
      case Result::Success: {
        std::string why;
        int bodyStatus = 0;
        // Three cases: a message means success, a reason with a non-zero body status means the
        // service refused, and a reason with status 0 means the body could not be read as a leave
        // answer. For example, HTTP 200 with a body status of 403 is reported as AccessDenied with
        // code 403.
        if (auto message = protocol::ParseLeaveAnswer(body, &bodyStatus, &why)) {
          result.message = std::move(*message);
          status = MakeStatus(StatusCategory::Acknowledgment, Operation::Leave, left, code);
        } else if (bodyStatus != 0) {
          // The body's own status overrides a 2xx answer.
          code = bodyStatus;
          status = MakeStatus(LeaveCategory(code), Operation::Leave, left, code, why);
        } else {
          status = MakeStatus(StatusCategory::MalformedResponse, Operation::Leave, left, code,
                              "malformed leave answer: " + why);
        }
        break;
      }
      case Result::ProtocolError: {
        status =
            MakeStatus(LeaveCategory(code), Operation::Leave, left, code, protocol::ErrorText(body, request.error()));
        break;
      }
      case Result::DataProcessingError:
        status = MakeStatus(StatusCategory::MalformedResponse, Operation::Leave, left, code,
                            "malformed leave answer: " + protocol::OneLine(request.error()));
        break;
      case Result::ConnectionError:
      case Result::InProgress: {
        const std::string& e = request.error();
        // Unlike the poll, a leave is not retried, so the caller gets the exact kind of connection
        // failure.
        const StatusCategory c = e == kTimedOut  ? StatusCategory::Timeout
                                 : e == kAborted ? StatusCategory::Cancelled
                                                 : StatusCategory::NetworkIssues;
        status = MakeStatus(c, Operation::Leave, left, code, protocol::OneLine(e));
        break;
      }
    }
    Trace("leave " + Joined(left) + " -> " + (status.error ? status.errorText : std::to_string(code)));
    PostLeave(std::move(result), std::move(status), std::move(done));
  }

  // The caller's own completion runs first, then the subscribe callbacks, and those only on
  // success. The completion may destroy the client, which is why closed is checked again before
  // dispatching.
  void PostLeave(LeaveResult result, PubSubStatus status, LeaveCallback done) {
    PostToMainThread(
        [weak = weak_from_this(), result = std::move(result), status = std::move(status), done = std::move(done)] {
          auto self = weak.lock();
          if (!self || self->closed) return;
          if (done) done(result, status);
          if (!self->closed && !status.error) self->Dispatch({StatusEvent(status)});
        });
  }

  void Close() {
    // Set before anything is aborted, so completions run by the aborts return without touching the
    // state or starting new work.
    closed = true;
    StopLoop();
    for (auto& request : std::exchange(leaves, {})) request->Abort();
    callbacks.clear();
  }
};

PubSubClient::PubSubClient(PubSubConfiguration config) {
  if (config.subscribeKey.empty()) throw std::invalid_argument("pub/sub configuration: the subscribe key is empty");
  if (config.userId.empty()) throw std::invalid_argument("pub/sub configuration: the user id is empty");
  if (config.origin.empty()) throw std::invalid_argument("pub/sub configuration: the origin is empty");
  impl_ = std::make_shared<Impl>(std::move(config));
}

PubSubClient::~PubSubClient() {
  // Held while the aborts run their completions.
  auto keep = impl_;
  keep->Close();
}

const PubSubConfiguration& PubSubClient::configuration() const { return impl_->config; }

PubSubClient::CallbackId PubSubClient::AddSubscribeCallback(SubscribeCallback callback) {
  const CallbackId id = impl_->nextId++;
  // An empty function is not stored but still uses up an id; removing that id later returns false.
  if (callback) impl_->callbacks.push_back({id, std::move(callback)});
  return id;
}

bool PubSubClient::RemoveSubscribeCallback(CallbackId id) {
  auto& list = impl_->callbacks;
  auto it = std::find_if(list.begin(), list.end(), [id](const Impl::Registration& r) { return r.id == id; });
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

size_t PubSubClient::subscribeCallbackCount() const { return impl_->callbacks.size(); }

void PubSubClient::Subscribe(const std::vector<std::string>& channels) {
  Impl& s = *impl_;
  bool added = false;
  for (const auto& c : channels) {
    // Looking in the growing list also drops repeats within one call: {"a", "a"} adds "a" once.
    if (c.empty() || Contains(s.channels, c)) continue;
    s.channels.push_back(c);
    s.pendingConnect.push_back(c);
    added = true;
  }
  if (s.channels.empty()) return;
  // Known channels leave a running loop alone. A stopped loop is started again even when the call
  // adds nothing, as long as some channel is subscribed.
  if (added || !s.running()) s.Restart();
}

void PubSubClient::Unsubscribe(const std::vector<std::string>& channels, LeaveCallback done) {
  Impl& s = *impl_;
  std::vector<std::string> left;
  for (const auto& c : channels)
    if (!c.empty() && !Contains(left, c)) left.push_back(c);
  // The refusal is posted like a real outcome, so the completion does not run inside this call.
  if (left.empty()) {
    s.PostLeave({}, MakeStatus(StatusCategory::BadRequest, Operation::Leave, {}, 0, "no channel to leave"),
                std::move(done));
    return;
  }
  bool removed = false;
  for (const auto& c : left) {
    // Erase stands on the left because || would skip it once removed is true, and later channels
    // would stay subscribed.
    removed = Erase(s.channels, c) || removed;
    Erase(s.pendingConnect, c);
  }
  // The poll restarts without these channels before the leave goes out. The leave itself is sent
  // even for channels this client had not subscribed.
  if (removed) s.Restart();
  s.SendLeave(std::move(left), std::move(done));
}

std::vector<std::string> PubSubClient::subscribedChannels() const { return impl_->channels; }
bool PubSubClient::subscribeLoopRunning() const { return impl_->running(); }
std::string PubSubClient::timetoken() const { return impl_->timetoken; }

}  // namespace sdk
