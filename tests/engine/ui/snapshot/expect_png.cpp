/*
 * Decodes the expected PNG, compares sizes and then pixels up to the first difference, and on a
 * mismatch leaves the actual picture in the temporary directory for viewing. The update switch is
 * read before anything else, so such a run compares nothing. A failed ASSERT leaves only this
 * function; the calling test goes on.
 */
#include "expect_png.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/assets/asset_types.h"

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& name, const std::string& folder) {
  const std::string expectedPath = std::string(APPCRADLE_SOURCE_DIR) + "/" + folder + "/" + name;
  // Only the variable's presence counts: setting it to 0 also updates.
  if (std::getenv("APPCRADLE_UPDATE_SNAPSHOTS")) {
    std::ofstream(expectedPath, std::ios::binary) << picture.EncodeToPNG();
    std::cout << "snapshot: wrote " << expectedPath << "\n";
    return;
  }
  std::ifstream in(expectedPath, std::ios::binary);
  ASSERT_TRUE(in) << "no expected picture " << expectedPath << " (run with APPCRADLE_UPDATE_SNAPSHOTS=1 to make it)";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  engine::Texture expected(0, 0);
  ASSERT_TRUE(expected.LoadImage(bytes)) << expectedPath;
  // Differing sizes skip the pixel scan, so no pixel is read outside the smaller picture, and the
  // message then gives -1,-1 as the first difference.
  bool same = expected.width() == picture.width() && expected.height() == picture.height();
  int firstX = -1, firstY = -1;
  for (int y = 0; same && y < picture.height(); ++y)
    for (int x = 0; same && x < picture.width(); ++x)
      if (!(expected.GetPixel(x, y) == picture.GetPixel(x, y))) {
        // Ends both loops, which makes this the difference with the lowest y, and the lowest x in
        // that row.
        same = false;
        firstX = x;
        firstY = y;
      }
  if (same) return;
  const auto actualPath = std::filesystem::temp_directory_path() / ("actual-" + name);
  std::ofstream(actualPath, std::ios::binary) << picture.EncodeToPNG();
  ADD_FAILURE() << "the picture differs from " << expectedPath << " (" << picture.width() << "x" << picture.height()
                << " against " << expected.width() << "x" << expected.height() << ", first at " << firstX << ","
                << firstY << "); it is in " << actualPath.string()
                << "; if the change is meant, run with APPCRADLE_UPDATE_SNAPSHOTS=1 to take it as expected";
}

}  // namespace snapshottest
