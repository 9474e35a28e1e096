// Script face of the boss render manager, reached with
// Managers.GetBossAnimateManager(). The placement is a table with "x",
// "y", "width" and "height", numbers or their texts.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/ui/render_texture.h"
#include "framework/manager_base.h"
#include "lua/class.h"
#include "shell/anim/boss_animation_render_manager.h"
#include "shell/bindings.h"

namespace shell {
namespace {

std::string Quoted(std::string_view text) { return "\"" + engine::Log::Value(text) + "\""; }

using M = BossAnimationRenderManager;

// Accepts a text only when the number uses all of it: "12.5" gives 12.5, while "12px" stops at the
// "p" and gives nothing. Values too large for a float, such as "1e50", are refused through errno,
// and "inf" and "nan" by the finiteness test.
std::optional<float> ParseFloat(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // strtof sets errno on a range error but doesn't reset it on success, so an old error would make
  // a good number look bad.
  errno = 0;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Nothing, with one log line naming the entry, when one is missing or no number.
std::optional<CameraGroup::Placement> ReadPlacement(const lua::Table& table, const std::string& asset) {
  const lua::OrderedStringMap entries = table.ToOrderedStringMap();
  auto entry = [&](const char* key) -> std::optional<float> {
    for (const auto& [k, v] : entries)
      if (k == key) {
        if (auto number = ParseFloat(v)) return number;
        engine::Log::Error("BossAnimationRenderManager: the placement of " + Quoted(asset) + " has \"" + key +
                           "\" = " + Quoted(v) + ", not a number");
        return std::nullopt;
      }
    engine::Log::Error("BossAnimationRenderManager: the placement of " + Quoted(asset) + " has no \"" + key + "\"");
    return std::nullopt;
  };
  CameraGroup::Placement p;
  // Runs parallel to keys below: entry i of one belongs to entry i of the other, so both must
  // change together.
  float* fields[] = {&p.x, &p.y, &p.width, &p.height};
  const char* keys[] = {"x", "y", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto v = entry(keys[i]);
    // Stops at the first bad entry, so a table with several faults logs one line and no
    // half-filled placement gets out.
    if (!v) return std::nullopt;
    *fields[i] = *v;
  }
  return p;
}

}  // namespace

void BindBossAnimation(lua::State& state) {
  lua::Class<M>(state, "BossAnimationRenderManager")
      .Base<framework::Manager>()
      .Method("Init", &M::Init)
      .Method("InitBossTemplate",
              [](M& m, const std::string& bundle, const std::string& asset, const lua::Table& placement) {
                // With a bad placement the manager isn't called at all, so a node the boss already
                // has stays as it was.
                if (auto p = ReadPlacement(placement, asset)) m.InitBossTemplate(bundle, asset, *p);
              })
      .Method("GetTextureByName", &M::GetTextureByName)
      .Method("RemoveAllNode", &M::RemoveAllNode)
      .Property("cameraGroup", [](M& m) { return m.cameraGroup.Get(); })
      .Property("group", [](M& m) { return m.group.Get(); });
}

}  // namespace shell
