/*
 * Reads build settings for the SDK and answers with the caller's default when a value is of the
 * wrong kind or out of range, logging one error instead of throwing.
 */
#include "sdk/sdk_settings.h"

#include <cmath>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"

namespace sdk::settings {
namespace {

void ReportBad(const std::string& why) {
  const std::string& origin = engine::Platform::settings().origin();
  engine::Log::Error((origin.empty() ? std::string() : origin + ": ") + why + "; using the default");
}

}  // namespace

std::string String(std::string_view key, std::string_view fallback) {
  try {
    return engine::Platform::settings().GetString(key, fallback);
  } catch (const engine::SettingsError& e) {
    ReportBad(e.what());
    return std::string(fallback);
  }
}

double Seconds(std::string_view key, double fallback) {
  try {
    const double value = engine::Platform::settings().GetDouble(key, fallback);
    // NaN, infinity and negative numbers fail here and fall through to the fallback; zero is
    // accepted.
    if (std::isfinite(value) && value >= 0) return value;
    ReportBad("setting " + std::string(key) + " must be a number of seconds, not negative");
  } catch (const engine::SettingsError& e) {
    ReportBad(e.what());
  }
  return fallback;
}

std::string Word(std::string_view key, std::initializer_list<const char*> words) {
  // `words` must hold at least one entry, since the first is read without a check.
  const std::string fallback = *words.begin();
  // If String falls back, it returns the first word, which matches below, so the error isn't
  // reported twice.
  const std::string value = String(key, fallback);
  std::string list;
  for (const char* word : words) {
    if (value == word) return value;
    list += (list.empty() ? "" : ", ") + std::string("\"") + word + "\"";
  }
  ReportBad("setting " + std::string(key) + " must be one of " + list);
  return fallback;
}

}  // namespace sdk::settings
