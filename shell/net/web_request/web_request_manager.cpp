// The request pipeline of WebRequestManager: the SendMessage forms, posting,
// the per-frame dispatch and scan, the process-wide response queue, and the
// command that hands a response to the scripts.
#include "shell/net/web_request/web_request_manager.h"

#include <algorithm>
#include <any>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "engine/ascii.h"
#include "engine/device/application.h"
#include "engine/device/preferences.h"
#include "engine/log.h"
#include "engine/net/web_request.h"
#include "engine/replace_all.h"
#include "framework/facade.h"
#include "lua/value.h"
#include "shell/boot/names.h"
#include "shell/common/util.h"
#include "shell/net/vh_const.h"
#include "shell/services/firebase_manager.h"
#include "shell/services/google_play_manager.h"

namespace shell {
namespace {

constexpr const char* kScriptModule = "WebRequest";
constexpr const char* kReSendRequest = "ReSendRequest";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

// Finished responses of every manager, waiting for the next frame's dispatch.
struct EventQueue {
  std::mutex m_lockObject;
  std::deque<WebRequestManager::Response> mEvents;
};

EventQueue& Events() {
  static EventQueue* queue = new EventQueue;  // never destroyed: other threads may still add at exit
  return *queue;
}

// Parameters whose value is a credential (the push token, a password) are
// logged as "***": the log is not a place for them.
bool IsSecretName(std::string_view name) {
  const std::string lower = engine::ToLowerAscii(name);
  for (std::string_view word : {"token", "password", "secret"})
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

std::string MaskedForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    const size_t eq = piece.find('=');
    if (eq != std::string_view::npos && IsSecretName(piece.substr(0, eq))) {
      out.append(piece.substr(0, eq + 1)).append("***");
    } else {
      out.append(piece);
    }
    if (end == text.size()) break;
    out += '&';
    start = end + 1;
  }
  return out;
}

std::string MainUrl() { return VHServerUrls::Instance().mainURL; }

}  // namespace

// ---- script calls ---------------------------------------------------------------

void WebRequestManager::OnInit() {
  CallMethod("Start");
  serverTimeDelta = 0;
  GooglePlayManager::Login();
  FirebaseManager::Init();
}

void WebRequestManager::Unload() { CallMethod("Unload"); }

std::optional<std::vector<lua::Value>> WebRequestManager::CallMethod(std::string_view func,
                                                                     const std::vector<lua::Value>& args) {
  return Util::CallMethod(kScriptModule, func, args);
}

// ---- the response queue -----------------------------------------------------------

void WebRequestManager::AddEvent(std::string _event, std::string data) {
  EventQueue& q = Events();
  std::lock_guard lock(q.m_lockObject);
  q.mEvents.emplace_back(std::move(_event), std::move(data));
}

size_t WebRequestManager::PendingEventCount() {
  EventQueue& q = Events();
  std::lock_guard lock(q.m_lockObject);
  return q.mEvents.size();
}

void WebRequestManager::DropPendingEvents() {
  EventQueue& q = Events();
  std::lock_guard lock(q.m_lockObject);
  q.mEvents.clear();
}

// ---- sending ------------------------------------------------------------------------

void WebRequestManager::SendMessage(const std::string& actionId) {
  if (actionId == kReSendRequest) return ReSendRequest();
  SendMessage(MainUrl(), actionId, std::string());
}

void WebRequestManager::SendMessage(const std::string& actionId, const std::optional<ParameterTable>& parameterTable) {
  if (actionId == kReSendRequest) return ReSendRequest();
  std::string text;
  if (parameterTable) {
    for (const auto& [key, value] : *parameterTable) {
      if (!text.empty()) text += '&';
      text += key;
      text += '=';
      text += StringEscapeURL(value);
    }
  }
  SendMessage(MainUrl(), actionId, text);
}

void WebRequestManager::SendMessage(std::string actionId, std::string parameterStr) {
  SendMessage(MainUrl(), actionId, parameterStr);
}

void WebRequestManager::SendMessage(const std::string& url, const std::string& actionId, const std::string& buffer) {
  using engine::Log::Value;  // the scripts' texts: escaped and cut, so no line is forged or flooded
  engine::Log::Info("~WebRequestManager action:" + Value(actionId) + ",content:" + Value(MaskedForLog(buffer)));
  std::string postString = "action=" + actionId;
  if (!buffer.empty()) postString += "&" + buffer;
  engine::Log::Info("sendMessage----------:\n" + Value(url) + "\n" + Value(actionId) + "\n" +
                    Value(MaskedForLog(postString)));
  SendRequest(url, actionId, postString);
}

void WebRequestManager::ReSendRequest() {
  // Without a post string the body would not split into form fields; say
  // what is wrong instead.
  if (!lastParam)
    throw std::runtime_error("ReSendRequest: no request has been sent yet, so there is none to send again");
  const std::string action = lastAction.value_or(std::string());
  const std::string postString = *lastParam;
  SendRequest(MainUrl(), action, postString);
}

void WebRequestManager::SendRequest(const std::string& url, const std::string& action, const std::string& postString) {
  lastAction = action;
  lastParam = postString;
  // The body carries the device identity and is signed: never in the clear.
  if (!VHConst::IsHttpsUrl(url))
    throw std::invalid_argument("WebRequestManager: cannot send '" + action + "' to '" + url +
                                "': API addresses must be https");
  SignedBody body = BuildSignedBody(postString);

  auto request = engine::WebRequest::Post(url, std::move(body.wire), kFormContentType);
  // Refused while it arrives, before the scripts would get more than a Lua
  // string can hold.
  request->downloadHandler =
      std::make_shared<engine::BufferDownloadHandler>(static_cast<uint64_t>(VHConst::MAX_RESPONSE_BYTES()));
  request->certificateCheck = NewCertificateCheck();
  request->timeout = VHConst::TIME_OUT;
  request->SetRequestHeader("Accept-Language", GetCurLanguge());
  request->SetRequestHeader(kSignatureHeader, body.signature);
  request->Send();
  m_CurrentRequestList.emplace_back(action, std::move(request));
  // Consumed by the request that went out with the empty advertising fields.
  if (body.adIdIgnored) engine::Preferences::DeleteKey(kNewAdId);
}

void WebRequestManager::Clear() {
  ++clears_;
  std::vector<Request> list = std::move(m_CurrentRequestList);
  m_CurrentRequestList.clear();
  for (auto it = list.rbegin(); it != list.rend(); ++it) it->request->Dispose();  // aborts one in flight
}

void WebRequestManager::redirect(std::string_view url, std::string_view) { engine::Application::OpenURL(url); }

void WebRequestManager::loginReceived(const std::optional<ParameterTable>& parameterTable) {
  VHServerUrls::Instance().loginReceived(parameterTable);
  FirebaseManager::SendTokenToServer();
}

// ---- the per-frame step ------------------------------------------------------------------

void WebRequestManager::Update() {
  Dispatch();
  Scan();
}

void WebRequestManager::Dispatch() {
  EventQueue& q = Events();
  // Only what earlier frames queued: a pair added while dispatching (by a
  // script or another thread) waits for the next frame.
  size_t count;
  {
    std::lock_guard lock(q.m_lockObject);
    count = q.mEvents.size();
  }
  auto& facade = framework::Facade::Instance();
  for (; count > 0; --count) {
    Response pair;
    {
      std::lock_guard lock(q.m_lockObject);
      if (q.mEvents.empty()) return;  // another manager drained it
      pair = std::move(q.mEvents.front());
      q.mEvents.pop_front();
    }
    facade.SendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::move(pair));
  }
}

void WebRequestManager::Scan() {
  const uint64_t clears = clears_;
  for (size_t i = m_CurrentRequestList.size(); i-- > 0;) {
    if (clears_ != clears) return;  // a callback cleared the list: nothing left to report
    if (i >= m_CurrentRequestList.size()) continue;
    engine::WebRequest& req = *m_CurrentRequestList[i].request;
    if (!req.isDone()) continue;
    // Out of the list before any callback, so a script that sends or clears
    // from its handler sees a consistent list.
    Request entry = std::move(m_CurrentRequestList[i]);
    m_CurrentRequestList.erase(m_CurrentRequestList.begin() + static_cast<std::ptrdiff_t>(i));
    if (req.result() != engine::WebRequest::Result::Success) {
      const std::string error = req.error();
      entry.request->Dispose();
      engine::Log::Warning("isHttpError:" + engine::Log::Value(error));
      CallMethod("OnWebError", [&] {
        std::vector<lua::Value> args;
        args.emplace_back(entry.action);
        args.emplace_back("HttpError:action[" + entry.action + "] - " + error);
        return args;
      }());
    } else {
      std::string data = req.downloadHandler ? CleanResponseText(req.downloadHandler->text()) : std::string();
      entry.request->Dispose();
      AddEvent(std::move(entry.action), std::move(data));
    }
  }
}

std::string WebRequestManager::CleanResponseText(std::string_view body) {
  std::string text(body);
  text = engine::ReplaceAll(text, "+", "%2B");  // a plus sign of the body is a plus sign, not a space
  text = FormDecode(text);
  text = engine::ReplaceAll(text, "\\'", "'");
  text = engine::ReplaceAll(text, "<color:", "<color=");
  return text;
}

void WebRequestManager::OnDestroy() {
  // The requests die with their owner, without callbacks.
  Clear();
  engine::Log::Info("~WebRequestManager was destroy");
}

// ---- WebCommand -----------------------------------------------------------------------------

void WebCommand::Execute(const framework::Message& message) {
  if (!message.Body.has_value()) return;
  const auto* pair = std::any_cast<WebRequestManager::Response>(&message.Body);
  if (!pair) {
    engine::Log::Warning(std::string("WebCommand: the body of \"") + message.Name +
                         "\" is not an (action, data) pair; nothing dispatched");
    return;
  }
  std::vector<lua::Value> args;
  args.emplace_back(pair->first);
  args.emplace_back(pair->second);
  Util::CallMethod(kScriptModule, "OnWebResponse", args);
}

}  // namespace shell
