/*
 * Maps the pub/sub REST paths onto the broker and turns its results into JSON answers. Get splits
 * the raw path, picks a request by its shape and hands the still escaped pieces to a handler,
 * which checks the key before anything else. A client first subscribes with token 0, gets a
 * current token back, and sends the latest token with each later call to receive what was
 * published since. Payloads are reduced to compact JSON on the way in, so they can be nested as
 * values on the way out.
 */
#include "tools/devserver/pubsub_endpoint.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "engine/codec.h"
#include "tools/devserver/json_input.h"

namespace devtools {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kRegion = 1;
constexpr const char* kGreeter = "devserver";

// The service's one-line error object.
HttpAnswer Error(int status, const std::string& message) {
  Json j;
  j["status"] = status;
  j["error"] = true;
  j["message"] = message;
  return {status, j.dump()};
}

// Empty pieces are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty piece.
// The views point into `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + 1;
  }
}

// "a,b%2Cc" -> {"a", "b,c"}; nullopt when a name is empty.
std::optional<std::vector<std::string>> Channels(std::string_view raw) {
  std::vector<std::string> out;
  for (std::string_view piece : Split(raw, ',')) {
    std::string name = engine::codec::PercentDecode(piece, false);
    if (name.empty()) return std::nullopt;
    out.push_back(std::move(name));
  }
  return out;
}

std::string Param(const PubSubEndpoint::Params& params, const std::string& name) {
  auto it = params.find(name);
  return it == params.end() ? std::string() : it->second;
}

// "" and "0" are the handshake (0); other digits a time token.
std::optional<uint64_t> Timetoken(const std::string& text) {
  if (text.empty()) return 0;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A number too large for 64 bits sets ec, and the end check refuses trailing characters such as
  // "12x".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string Answer(uint64_t timetoken, const std::vector<PubSubMessage>& messages, const std::string& subKey) {
  Json j;
  // Tokens go out as strings: Unix time x 10^7 has 17 digits, more than a JSON reader that stores
  // numbers as doubles can hold exactly.
  j["t"] = {{"t", std::to_string(timetoken)}, {"r", kRegion}};
  j["m"] = Json::array();
  for (const auto& m : messages) {
    Json e;
    e["c"] = m.channel;
    e["d"] = Json::parse(m.payload);  // checked when published
    e["p"] = {{"t", std::to_string(m.timetoken)}, {"r", kRegion}};
    if (!m.publisher.empty()) e["i"] = m.publisher;
    e["k"] = subKey;
    j["m"].push_back(std::move(e));
  }
  // Invalid UTF-8, which a percent-decoded channel name can contain, is replaced here; the default
  // handler would throw.
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Compact JSON text, or nullopt and the parser's reason.
std::optional<std::string> CompactJson(std::string_view text, std::string* why) {
  try {
    return Json::parse(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const Json::parse_error& e) {
    if (why) *why = "not valid JSON (" + JsonErrorReason(e) + ")";
    return std::nullopt;
  }
}

}  // namespace

// A greeting that does not parse as JSON ends up as "", the same as having none.
PubSubEndpoint::PubSubEndpoint(PubSubKeys keys, std::string greetingJson, double holdSeconds)
    : keys_(std::move(keys)),
      greeting_(greetingJson.empty() ? std::string() : CompactJson(greetingJson, nullptr).value_or(std::string())),
      hold_(holdSeconds) {}

// Looks at the prefix alone, so an owned path can still get nullopt from Get, as "/time/1" does.
bool PubSubEndpoint::Owns(std::string_view path) {
  for (std::string_view prefix : {"/v2/subscribe/", "/v2/presence/", "/publish/", "/time/"})
    if (path.substr(0, prefix.size()) == prefix) return true;
  return false;
}

std::optional<HttpAnswer> PubSubEndpoint::Get(std::string_view rawPath, const Params& params) {
  if (rawPath.empty() || rawPath[0] != '/') return std::nullopt;
  // "/v2/subscribe/K/a,b/0" becomes "v2", "subscribe", "K", "a,b", "0": five pieces, with the
  // channel list still in one.
  const std::vector<std::string_view> s = Split(rawPath.substr(1), '/');
  if (s.size() == 5 && s[0] == "v2" && s[1] == "subscribe" && s[4] == "0") return Subscribe(s[2], s[3], params);
  if (s.size() == 7 && s[0] == "v2" && s[1] == "presence" && s[2] == "sub-key" && s[4] == "channel" && s[6] == "leave")
    return Leave(s[3], s[5]);
  if (s.size() >= 7 && s[0] == "publish" && s[3] == "0" && s[5] == "0") {
    // The payload is all after the seventh "/": one sent with a raw "/" in it is still one payload.
    size_t at = 0;
    // Each round steps past one more "/". In "/publish/P/S/0/C/0/1" the seventh is at index 18, so
    // the payload starts at 19. Seven pieces guarantee seven slashes, so find cannot fail here.
    for (int i = 0; i < 7; ++i) at = rawPath.find('/', at) + 1;
    return PublishRequest(s[1], s[2], s[4], rawPath.substr(at), params);
  }
  if (s.size() == 2 && s[0] == "time" && s[1] == "0")
    return HttpAnswer{200, "[" + std::to_string(broker_.NextTimetoken()) + "]"};
  return std::nullopt;
}

HttpAnswer PubSubEndpoint::Subscribe(std::string_view subKey, std::string_view rawChannels, const Params& params) {
  if (engine::codec::PercentDecode(subKey, false) != keys_.subscribeKey) return Error(400, "Invalid Subscribe Key");
  auto channels = Channels(rawChannels);
  if (!channels) return Error(400, "Invalid channel");
  auto after = Timetoken(Param(params, "tt"));
  if (!after) return Error(400, "Invalid timetoken");

  if (*after == 0) {
    // The token first, then the greetings: the next call, which sends that
    // token, receives them.
    const uint64_t now = broker_.NextTimetoken();
    // A channel is greeted once in the broker's life, not once per client. Without a greeting, no
    // names are recorded.
    if (!greeting_.empty())
      for (const auto& channel : broker_.FirstNamed(*channels)) broker_.Publish(channel, greeting_, kGreeter);
    return {200, Answer(now, {}, keys_.subscribeKey)};
  }
  auto poll = broker_.Subscribe(*channels, *after, hold_);
  // Messages found before the stop are still delivered. A hold that merely ran out is a 200 with
  // an empty list and a new token.
  if (poll.stopped && poll.messages.empty()) return Error(503, "Server stopping");
  return {200, Answer(poll.timetoken, poll.messages, keys_.subscribeKey)};
}

// Checks its arguments and confirms; no broker state changes.
HttpAnswer PubSubEndpoint::Leave(std::string_view subKey, std::string_view rawChannels) {
  if (engine::codec::PercentDecode(subKey, false) != keys_.subscribeKey) return Error(400, "Invalid Subscribe Key");
  if (!Channels(rawChannels)) return Error(400, "Invalid channel");
  return {200, R"({"status":200,"message":"OK","action":"leave","service":"Presence"})"};
}

HttpAnswer PubSubEndpoint::PublishRequest(std::string_view pubKey, std::string_view subKey, std::string_view rawChannel,
                                          std::string_view payload, const Params& params) {
  if (engine::codec::PercentDecode(subKey, false) != keys_.subscribeKey) return Error(400, "Invalid Subscribe Key");
  // An unset publish key refuses every publish request; without the empty check, a path with an
  // empty key piece would match it.
  if (keys_.publishKey.empty() || engine::codec::PercentDecode(pubKey, false) != keys_.publishKey)
    return Error(403, "Invalid Publish Key");
  std::string why;
  auto timetoken = Publish(engine::codec::PercentDecode(rawChannel, false),
                           engine::codec::PercentDecode(payload, false), Param(params, "uuid"), &why);
  if (!timetoken) return Error(400, why);
  return {200, R"([1,"Sent",")" + std::to_string(*timetoken) + "\"]"};
}

// Stores the compacted text, not the text as sent, so that Answer can parse it again without
// failing. `why` may be null.
std::optional<uint64_t> PubSubEndpoint::Publish(const std::string& channel, std::string_view payload,
                                                const std::string& publisher, std::string* why) {
  if (channel.empty()) {
    if (why) *why = "no channel";
    return std::nullopt;
  }
  auto compact = CompactJson(payload, why);
  if (!compact) return std::nullopt;
  return broker_.Publish(channel, std::move(*compact), publisher);
}

}  // namespace devtools
