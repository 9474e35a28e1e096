/*
 * Holds the process-wide limits behind a mutex and copies them in and out whole, raising a zip
 * ratio of 0 to 1.
 */
#include "engine/assets/asset_limits.h"

#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
AssetLimits g_limits;
}  // namespace

AssetLimits AssetLimits::Current() {
  std::lock_guard lock(g_mutex);
  return g_limits;
}

void AssetLimits::Set(const AssetLimits& limits) {
  std::lock_guard lock(g_mutex);
  g_limits = limits;
  if (g_limits.maxZipRatio < 1) g_limits.maxZipRatio = 1;
}

}  // namespace engine
