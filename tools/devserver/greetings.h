#pragma once
// The greetings file of appcradle-devserver: what the channel pushes after a
// login and what the chat publishes on a channel's first handshake.
//
//   {"channel": <a text, or any JSON value, sent as compact JSON text>,
//    "chat": <any JSON value>}
//
// Both keys are optional.
#include <optional>
#include <string>
#include <string_view>

namespace devtools {

struct Greetings {
  std::string channel;  // the frame's text; "": none
  std::string chat;     // compact JSON; "": none
};

// `origin` names the text in errors (the file's path); errors are one line.
std::optional<Greetings> ParseGreetings(std::string_view json, const std::string& origin, std::string* error);
std::optional<Greetings> LoadGreetings(const std::string& path, std::string* error);

}  // namespace devtools
