#pragma once
// Inside the SDK only: the parsed form behind a JsonValue. Keeps
// nlohmann/json out of the public header.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/pubsub/json.h"

namespace sdk {

using OrderedJson = nlohmann::ordered_json;

struct JsonValue::Impl {
  OrderedJson value;
};

struct JsonAccess {
  static JsonValue Wrap(OrderedJson value);
  static const OrderedJson& Get(const JsonValue& value);
};

// Parses one JSON value, refusing nesting deeper than JsonSerializer::kMaxDepth
// (checked before the parser runs). Nullopt and a reason on failure.
std::optional<OrderedJson> ParseJson(std::string_view text, std::string* error);

}  // namespace sdk
