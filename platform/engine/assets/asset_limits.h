#pragma once
// Caps on what outside data may make the asset readers allocate: a small
// download or bundle must not unpack into gigabytes. The platform profile
// sets them from the settings (see platform.h); until then the defaults hold.
#include <cstdint>

namespace engine {

struct AssetLimits {
  // Decoded images: width x height at most this (4096 x 4096).
  int64_t maxImagePixels = int64_t{4096} * 4096;
  // Zip entries (bundles, packages): unpacked size at most this ...
  uint64_t maxZipEntryBytes = uint64_t{256} << 20;
  // ... and, above kRatioFreeBytes, less than this many times the packed size
  // (at least 1).
  uint64_t maxZipRatio = 100;
  static constexpr uint64_t kRatioFreeBytes = uint64_t{1} << 20;

  // Ceilings of the settings: what the readers can hold at all.
  static constexpr int64_t kMaxImagePixels = int64_t{16384} * 16384;
  static constexpr uint64_t kMaxZipEntryBytes = uint64_t{1} << 30;
  static constexpr uint64_t kMaxZipRatio = 100000;

  static AssetLimits Current();  // thread-safe: workers decode too
  static void Set(const AssetLimits& limits);
};

}  // namespace engine
