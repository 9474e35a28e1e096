#pragma once
// The service's REST protocol as the client speaks it: request URLs and the
// reading of answers. Pure functions, so the odd shapes a peer can send are
// tested without a network.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/pubsub/pubsub_types.h"

namespace sdk::pubsub_protocol {

// Identifies the client to the service (the "pnsdk" query value).
inline constexpr const char* kSdkName = "appcradle-pubsub/1.0";

// Percent-encodes every byte but letters, digits and "-_.~", so a channel
// name or key can neither leave its path segment nor its query value.
std::string Escape(std::string_view text);

// GET {origin}/v2/subscribe/{sub}/{ch1,ch2}/0?tt=..[&tr=..]&uuid=..&heartbeat=..&pnsdk=..
// (`region` is sent only with a time token other than "0").
std::string SubscribeUrl(const PubSubConfiguration& config, const std::vector<std::string>& channels,
                         const std::string& timetoken, std::optional<int> region);
// GET {origin}/v2/presence/sub-key/{sub}/channel/{ch1,ch2}/leave?uuid=..&pnsdk=..
std::string LeaveUrl(const PubSubConfiguration& config, const std::vector<std::string>& channels);

struct SubscribeAnswer {
  std::string timetoken;  // decimal digits
  int region = 0;
  std::vector<MessageResult> messages;
};
// {"t":{"t":"<digits>","r":<int>},"m":[{"c":..,"d":..,...}, ...]}; nullopt and
// a one-line reason for anything else.
std::optional<SubscribeAnswer> ParseSubscribeAnswer(std::string_view body, std::string* error);

// {"status":200,"message":"OK",...}: the message; nullopt and a reason for
// anything else (`status` receives a status number the body gives, if any).
std::optional<std::string> ParseLeaveAnswer(std::string_view body, int* status, std::string* error);

// The text a failed answer explains itself with: a JSON body's "message",
// else `fallback`. Always one short line (a peer's text is clipped and its
// control characters blanked).
std::string ErrorText(std::string_view body, std::string_view fallback);
// Control characters (C0, DEL, C1) blanked and clipped to `maxBytes` at a character boundary.
std::string OneLine(std::string_view text, size_t maxBytes = 200);

}  // namespace sdk::pubsub_protocol
