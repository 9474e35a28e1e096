/*
 * Compare walks two pictures of equal size pixel by pixel, counts the pixels whose largest channel
 * difference stays within the tolerance and remembers the worst one. Describe turns that result
 * into one line for a test's message.
 */
#include "window_picture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace testsupport {

PictureDifference Compare(const engine::Texture& got, const engine::Texture& wanted, int tolerance) {
  PictureDifference d;
  d.sameSize = got.width() == wanted.width() && got.height() == wanted.height();
  // closeShare stays 0 here, so a check on the share fails for pictures of different sizes.
  if (!d.sameSize || got.width() == 0) return d;
  const auto& a = got.pixels();
  const auto& b = wanted.pixels();
  size_t close = 0;
  for (size_t i = 0; i < a.size(); i += 4) {
    int largest = 0;
    for (size_t k = 0; k < 4; ++k) largest = std::max(largest, std::abs(int(a[i + k]) - int(b[i + k])));
    if (largest <= tolerance) ++close;
    // Strictly greater, so the first of equally bad pixels is kept; at width 1920, pixel 1925 is x
    // 5, y 1.
    if (largest > d.worst) {
      const int pixel = static_cast<int>(i / 4);
      d.worst = largest;
      d.worstX = pixel % got.width();
      d.worstY = pixel / got.width();
      d.worstGot = {a[i], a[i + 1], a[i + 2], a[i + 3]};
      d.worstWanted = {b[i], b[i + 1], b[i + 2], b[i + 3]};
    }
  }
  d.closeShare = static_cast<double>(close) / static_cast<double>(a.size() / 4);
  return d;
}

std::string PictureDifference::Describe() const {
  if (!sameSize) return "the pictures differ in size";
  std::ostringstream s;
  auto rgba = [](engine::Rgba8 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
  };
  s << 100 * closeShare << "% of the pixels within the tolerance; the worst pixel (" << worstX << ", " << worstY
    << ") is off by " << worst << ": " << rgba(worstGot) << " against " << rgba(worstWanted);
  return s.str();
}

}  // namespace testsupport
