#pragma once
// Two pictures of the same screen compared as the window tests do: per
// channel within `tolerance` levels on at least `share` of the pixels.
#include <string>

#include "engine/assets/asset_types.h"

namespace testsupport {

struct PictureDifference {
  bool sameSize = false;
  double closeShare = 0;  // of the pixels, those within the tolerance
  int worst = 0;          // the largest channel difference
  int worstX = 0, worstY = 0;
  engine::Rgba8 worstGot{}, worstWanted{};
  std::string Describe() const;
};

PictureDifference Compare(const engine::Texture& got, const engine::Texture& wanted, int tolerance);

}  // namespace testsupport
