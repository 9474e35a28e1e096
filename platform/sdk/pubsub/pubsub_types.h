#pragma once
// What the pub/sub client is configured with and what it reports.
#include <optional>
#include <string>
#include <vector>

#include "sdk/pubsub/json.h"

namespace sdk {

enum class ReconnectionPolicy {
  None,    // a lost subscribe loop stops
  Linear,  // retried after a fixed delay (plus jitter), up to a number of times
};

enum class LogVerbosity { None, Body };

struct PubSubConfiguration {
  std::string subscribeKey;  // required
  std::string publishKey;
  std::string userId;  // required; the uuid the service sees
  bool secure = true;  // https; plain http only for a local test service
  // Host, or host:port, of the service.
  std::string origin = "ps.pndsn.com";
  ReconnectionPolicy reconnectionPolicy = ReconnectionPolicy::None;
  // Linear policy: seconds between a failure and the next attempt, plus a
  // random extra of up to `reconnectionJitter` seconds (engine clock).
  double reconnectionInterval = 3;
  double reconnectionJitter = 1;
  // Attempts after a failure before the loop gives up; negative: no limit.
  int maximumReconnectionRetries = -1;
  // Seconds the service may keep this client's presence without a subscribe.
  int presenceTimeout = 300;
  // Request time-outs in seconds: the long poll is held up to ~310 s by the service.
  int subscribeTimeout = 310;
  int nonSubscribeTimeout = 15;
  // Bytes of one answer accepted; more is a malformed response.
  size_t maximumResponseBytes = 8 * 1024 * 1024;
  // Body: each answer is logged (operation, channels, outcome); never a key or the uuid.
  LogVerbosity logVerbosity = LogVerbosity::None;
};

enum class StatusCategory {
  Unknown,
  Acknowledgment,        // a leave went through
  Connected,             // the first answer for newly subscribed channels
  Reconnected,           // the subscribe loop answers again after failures
  Disconnected,          // the subscribe loop lost the service and is retrying
  UnexpectedDisconnect,  // ... and has stopped (no policy, or the retries ran out)
  Cancelled,             // a request was aborted from outside the client
  BadRequest,            // 400 or another 4xx the service does not retry: the loop stops
  AccessDenied,          // 403: the loop stops
  Timeout,               // a leave that got no answer in time
  NetworkIssues,         // a leave that could not reach the service
  MalformedResponse,     // a 2xx answer that is not what the protocol says
};
// The enum's own name ("BadRequest").
const char* StatusCategoryName(StatusCategory category);

enum class Operation { Subscribe, Leave };

struct PubSubStatus {
  StatusCategory category = StatusCategory::Unknown;
  Operation operation = Operation::Subscribe;
  std::vector<std::string> affectedChannels;
  bool error = false;
  int statusCode = 0;     // the HTTP status; 0 without an answer
  std::string errorText;  // one line; "" without an error
};

struct MessageResult {
  std::string channel;
  std::string subscription;  // the channel group it came through; "" for none
  std::string timetoken;     // publish time token
  std::string publisher;     // the publisher's uuid; "" when not given
  int messageType = 0;       // 0 message, 1 signal, ...
  JsonValue payload;
};

// One event of the subscribe loop: a status, a message, or both absent never.
struct SubscribeEventArgs {
  std::optional<PubSubStatus> status;
  std::optional<MessageResult> messageResult;
};

struct LeaveResult {
  std::string message;  // the service's word ("OK"); "" on error
};

}  // namespace sdk
