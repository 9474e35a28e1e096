#pragma once
// Compares a rendered picture with an expected PNG, exactly. `folder` is
// below the source tree ("tests/engine/ui/snapshot/expected"). With
// APPCRADLE_UPDATE_SNAPSHOTS set, the picture becomes the expected one
// instead. A difference fails the test and leaves the picture in the
// temporary folder.
#include <string>

namespace engine {
class Texture;
}

namespace testsupport {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& folder, const std::string& name);

}  // namespace testsupport
