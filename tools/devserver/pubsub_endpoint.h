#pragma once
// The pub/sub service's REST paths on the development server, enough for the
// shell's pub/sub client and the demo (HTTP stays in dev_server.cpp; this
// reads paths and queries and says what to answer):
//
//   GET /v2/subscribe/{sub_key}/{channels}/0?tt=..&tr=..&uuid=..
//       tt=0 (or none): the current time token at once; the first handshake
//       naming a channel also publishes the greeting on it (as "devserver").
//       tt=T: the messages published on the channels after T, or held until
//       one is, or until the hold time passes (then none and a new token).
//   GET /v2/presence/sub-key/{sub_key}/channel/{channels}/leave?uuid=..
//   GET /publish/{pub_key}/{sub_key}/0/{channel}/0/{url-escaped JSON}?uuid=..
//   GET /time/0
//
// An unknown subscribe key is 400 "Invalid Subscribe Key"; a publish key
// that is not this key set's is 403 "Invalid Publish Key". Channel names are
// read from the path as sent (comma-separated, each percent-decoded), so a
// comma or slash inside a name is kept apart from the separators.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/devserver/dev_server.h"
#include "tools/devserver/pubsub_broker.h"

namespace devtools {

struct HttpAnswer {
  int status = 200;
  std::string body;
};

class PubSubEndpoint {
 public:
  using Params = std::multimap<std::string, std::string>;  // decoded query values

  // `greetingJson` is JSON text or "" (no greeting).
  PubSubEndpoint(PubSubKeys keys, std::string greetingJson, double holdSeconds);

  // Whether the path is below one of the paths above (the endpoint answers it).
  static bool Owns(std::string_view path);
  // A GET of `rawPath` (without the query, escapes not yet decoded); nullopt
  // when it is none of the paths above.
  std::optional<HttpAnswer> Get(std::string_view rawPath, const Params& params);

  // Publishes JSON text on a channel; nullopt and a one-line reason when the
  // text is not JSON or the channel is empty.
  std::optional<uint64_t> Publish(const std::string& channel, std::string_view payload, const std::string& publisher,
                                  std::string* why);

  void Stop() { broker_.Stop(); }
  PubSubBroker& broker() { return broker_; }

 private:
  HttpAnswer Subscribe(std::string_view subKey, std::string_view channels, const Params& params);
  HttpAnswer Leave(std::string_view subKey, std::string_view channels);
  HttpAnswer PublishRequest(std::string_view pubKey, std::string_view subKey, std::string_view channel,
                            std::string_view payload, const Params& params);

  const PubSubKeys keys_;
  const std::string greeting_;  // compact JSON or ""
  const std::chrono::duration<double> hold_;
  PubSubBroker broker_;
};

}  // namespace devtools
