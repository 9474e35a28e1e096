#pragma once
// The pub/sub SDK's JSON: message payloads as the service carries them (any
// JSON value) and the serializer that turns them back into text. Objects
// keep their members in the order they arrived, so a payload serializes to
// the text its publisher wrote, give or take white space.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

class JsonValue {
 public:
  enum class Kind { Null, Boolean, Number, String, Array, Object };

  JsonValue();  // null
  // A JSON string holding `text` (UTF-8).
  static JsonValue FromString(std::string text);

  Kind kind() const;
  bool isNull() const { return kind() == Kind::Null; }
  bool isString() const { return kind() == Kind::String; }
  // The text of a string value; "" for every other kind.
  std::string stringValue() const;

 private:
  friend struct JsonAccess;
  struct Impl;
  std::shared_ptr<const Impl> impl_;  // null reads as JSON null; values are immutable, copies share
};

class JsonSerializer {
 public:
  // Values nested deeper than this are refused on reading: a peer must not
  // be able to exhaust the stack of whoever walks the value.
  static constexpr int kMaxDepth = 256;

  // Compact JSON text ("abc" gives the five characters "abc" in quotes);
  // non-ASCII characters stay as they are.
  static std::string SerializeToJsonString(const JsonValue& value);
  // One JSON value (white space around it allowed); nullopt and a one-line
  // reason in `error` for anything else.
  static std::optional<JsonValue> Deserialize(std::string_view text, std::string* error = nullptr);
};

}  // namespace sdk
