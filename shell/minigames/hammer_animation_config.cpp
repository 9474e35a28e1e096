/*
 * Turns the bytes of a JSON asset into a list of integer thresholds, or into a null result with a
 * message when the content does not fit.
 */
#include "shell/minigames/hammer_animation_config.h"

#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_types.h"

namespace shell {

namespace {

std::shared_ptr<engine::Object> ReadConfig(const std::string& name, const std::string& bytes, std::string* error) {
  // With exceptions switched off, malformed text gives a discarded value, which the next test
  // turns into an error.
  const auto json = nlohmann::json::parse(bytes, nullptr, false);
  auto fail = [&](const std::string& what) -> std::shared_ptr<engine::Object> {
    if (error) *error = what;  // the registry names the type and the asset
    return nullptr;
  };
  if (json.is_discarded() || !json.is_object()) return fail("not a JSON object");
  auto config = std::make_shared<HammerAnimationConfig>(name);
  // A missing list is no error: the thresholds stay empty.
  if (auto it = json.find("levelConfig"); it != json.end()) {
    if (!it->is_array()) return fail("levelConfig is not a list");
    for (size_t i = 0; i < it->size(); ++i) {
      const auto& v = (*it)[i];
      // The type test comes first because get would throw on a string; 100.0 is refused too, being
      // a float.
      if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<int>::min() ||
          v.get<int64_t>() > std::numeric_limits<int>::max())
        return fail("levelConfig[" + std::to_string(i) + "] is not a 32-bit whole number");
      config->levelConfig.push_back(v.get<int>());
    }
  }
  return config;
}

}  // namespace

void RegisterHammerAnimationConfig() {
  engine::RegisterAssetType(HammerAnimationConfig::kTypeName, {".json"}, ReadConfig);
}

}  // namespace shell
