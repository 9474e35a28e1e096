/*
 * Turns the greetings file into the two texts the server pushes, refusing anything but an object
 * with the known keys. LoadGreetings reads the file and hands its text to ParseGreetings, and both
 * put the origin in front of their errors.
 */
#include "tools/devserver/greetings.h"

#include "tools/devserver/json_input.h"

namespace devtools {
namespace {

// A key quoted in an error stays on its line.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return text;
}

}  // namespace

std::optional<Greetings> ParseGreetings(std::string_view json, const std::string& origin, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Greetings> {
    if (error) *error = "greetings " + origin + ": " + why;
    return std::nullopt;
  };
  nlohmann::ordered_json j;
  try {
    j = nlohmann::ordered_json::parse(json);
  } catch (const nlohmann::json::exception& e) {  // parse errors and numbers beyond a double
    return fail("not valid JSON (" + JsonErrorReason(e) + ")");
  }
  if (!j.is_object()) return fail("must be a JSON object with \"channel\" and/or \"chat\"");
  Greetings out;
  for (auto& [key, value] : j.items()) {
    // Indent -1 gives compact text on one line.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // A string goes out bare, so "hi" is sent as hi; other values are sent as their JSON text.
    if (key == "channel") out.channel = value.is_string() ? value.get<std::string>() : text;
    else if (key == "chat") out.chat = text;
    else return fail("unknown key '" + OneLine(key) + "' (only \"channel\" and \"chat\")");
  }
  return out;
}

std::optional<Greetings> LoadGreetings(const std::string& path, std::string* error) {
  std::string text, why;
  if (!ReadFileText(path, &text, &why)) {
    if (error) *error = "greetings " + path + ": " + why;
    return std::nullopt;
  }
  return ParseGreetings(text, path, error);
}

}  // namespace devtools
