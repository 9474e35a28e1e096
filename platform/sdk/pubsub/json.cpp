#include "sdk/pubsub/json.h"

#include <algorithm>
#include <utility>

#include "sdk/pubsub/json_access.h"

namespace sdk {
namespace {

const OrderedJson& Null() {
  static const OrderedJson* null = new OrderedJson();
  return *null;
}

// The deepest nesting of arrays and objects, counted outside strings; stops
// early once past `limit`.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

JsonValue JsonAccess::Wrap(OrderedJson value) {
  JsonValue out;
  if (!value.is_null()) out.impl_ = std::make_shared<const JsonValue::Impl>(JsonValue::Impl{std::move(value)});
  return out;
}

const OrderedJson& JsonAccess::Get(const JsonValue& value) { return value.impl_ ? value.impl_->value : Null(); }

std::optional<OrderedJson> ParseJson(std::string_view text, std::string* error) {
  if (NestingDepth(text, JsonSerializer::kMaxDepth) > JsonSerializer::kMaxDepth) {
    if (error) *error = "nested deeper than " + std::to_string(JsonSerializer::kMaxDepth) + " levels";
    return std::nullopt;
  }
  try {
    return OrderedJson::parse(text.begin(), text.end());
  } catch (const OrderedJson::parse_error& e) {
    // The parser's own message quotes the input; a peer's bytes stay out of the reason.
    if (error) *error = "not JSON (at byte " + std::to_string(e.byte) + ")";
    return std::nullopt;
  } catch (const OrderedJson::out_of_range&) {
    // A number beyond a double (1e999) is refused with this exception instead.
    if (error) *error = "not JSON (a number out of range)";
    return std::nullopt;
  }
}

JsonValue::JsonValue() = default;

JsonValue JsonValue::FromString(std::string text) { return JsonAccess::Wrap(OrderedJson(std::move(text))); }

JsonValue::Kind JsonValue::kind() const {
  const OrderedJson& v = JsonAccess::Get(*this);
  switch (v.type()) {
    case OrderedJson::value_t::boolean: return Kind::Boolean;
    case OrderedJson::value_t::number_integer:
    case OrderedJson::value_t::number_unsigned:
    case OrderedJson::value_t::number_float: return Kind::Number;
    case OrderedJson::value_t::string: return Kind::String;
    case OrderedJson::value_t::array: return Kind::Array;
    case OrderedJson::value_t::object: return Kind::Object;
    default: return Kind::Null;
  }
}

std::string JsonValue::stringValue() const {
  const OrderedJson& v = JsonAccess::Get(*this);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::string JsonSerializer::SerializeToJsonString(const JsonValue& value) {
  // Parsed text is valid UTF-8; a string made natively may not be, and then
  // gets U+FFFD instead of an exception.
  return JsonAccess::Get(value).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::optional<JsonValue> JsonSerializer::Deserialize(std::string_view text, std::string* error) {
  auto parsed = ParseJson(text, error);
  if (!parsed) return std::nullopt;
  return JsonAccess::Wrap(std::move(*parsed));
}

}  // namespace sdk
