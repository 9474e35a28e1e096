#pragma once
// Compares a rendered picture with an expected PNG kept in expected/ beside
// the tests (or in `folder`, relative to the source tree), exactly. With
// APPCRADLE_UPDATE_SNAPSHOTS set, the picture becomes the expected one
// instead.
#include <string>

namespace engine {
class Texture;
}

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& name,
                      const std::string& folder = "tests/engine/ui/snapshot/expected");

}  // namespace snapshottest
