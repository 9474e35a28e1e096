#pragma once
// The pub/sub client: a subscribe long-poll over the engine's web requests,
// leave requests, and the linear reconnection policy.
//
//   sdk::PubSubConfiguration config;
//   config.subscribeKey = ...; config.userId = "player-1";
//   config.reconnectionPolicy = sdk::ReconnectionPolicy::Linear;
//   sdk::PubSubClient client(config);
//   client.AddSubscribeCallback([](const sdk::SubscribeEventArgs& e) { ... });
//   client.Subscribe({"room-1"});
//   client.Unsubscribe({"room-1"}, [](const sdk::LeaveResult& r, const sdk::PubSubStatus& s) { ... });
//
// The loop: the first subscribe call sends time token "0" and learns the
// service's time token and region from the answer; every later call sends
// both back, right after the previous call completes. A change of the
// channel set restarts the call with "0" (the service answers at once) and
// then goes on from the time token it had, so nothing published meanwhile
// is missed. The first answer after channels were added is the Connected
// status for them; the first answer after failures is Reconnected.
//
// Failures: network errors, time-outs, 429, 5xx and malformed answers are
// retried under the linear policy (Disconnected is reported at the first
// failure of an outage, MalformedResponse for each malformed answer); 400,
// 403 and other 4xx stop the loop (BadRequest, AccessDenied), as does a
// policy of None or the last allowed retry (UnexpectedDisconnect). Subscribe
// starts a stopped loop again.
//
// Events and leave completions reach their callbacks on the main thread,
// through the SDK's main-thread dispatch (sdk/main_thread.h), in a frame
// after the answer; callbacks may call the client, or destroy it.
//
// Main thread only; needs a running engine::Player.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sdk/pubsub/pubsub_types.h"

namespace sdk {

class PubSubClient {
 public:
  // Throws std::invalid_argument (naming the field) for an empty subscribe
  // key, user id or origin.
  explicit PubSubClient(PubSubConfiguration config);
  // Stops the loop and drops every pending event and completion; sends no
  // leave (the service lets the presence time out).
  ~PubSubClient();
  PubSubClient(const PubSubClient&) = delete;
  PubSubClient& operator=(const PubSubClient&) = delete;

  const PubSubConfiguration& configuration() const;

  using SubscribeCallback = std::function<void(const SubscribeEventArgs&)>;
  using CallbackId = uint64_t;
  // Every registration receives every event, in the order they were added;
  // one function registered twice is called twice.
  CallbackId AddSubscribeCallback(SubscribeCallback callback);
  // False when there is no such registration.
  bool RemoveSubscribeCallback(CallbackId id);
  size_t subscribeCallbackCount() const;

  // Adds the channels (empty names ignored) and (re)starts the loop.
  void Subscribe(const std::vector<std::string>& channels);

  using LeaveCallback = std::function<void(const LeaveResult&, const PubSubStatus&)>;
  // Takes the channels out of the loop at once and sends the leave request;
  // `done` receives its outcome (Acknowledgment, or an error status), and
  // a successful leave also reaches the subscribe callbacks as
  // Acknowledgment. No channel at all completes with BadRequest.
  void Unsubscribe(const std::vector<std::string>& channels, LeaveCallback done = {});

  // The channels the loop subscribes, in the order they were first asked for.
  std::vector<std::string> subscribedChannels() const;
  // True while a subscribe call is in flight or a retry is scheduled.
  bool subscribeLoopRunning() const;
  // The time token the next subscribe call sends ("0" before the first answer).
  std::string timetoken() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace sdk
