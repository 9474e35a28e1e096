#pragma once
// Compares a rendered picture with an expected PNG, exactly: `name` in
// `folder` (the tests keep theirs in expected/ beside them). With
// APPCRADLE_UPDATE_SNAPSHOTS set, the picture becomes the expected one
// instead.
//   snapshottest::ExpectMatchesPng(*picture, APPCRADLE_SOURCE_DIR "/tests/engine/ui/snapshot/expected", "masks.png");
#include <memory>
#include <string>

namespace engine {
class Texture;
}

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& folder, const std::string& name);

// A 4x4 texture to draw: red, green (bottom row halves), blue and white
// (top row halves) quarters.
std::shared_ptr<engine::Texture> Quarters();

}  // namespace snapshottest
