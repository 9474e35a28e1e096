#pragma once
// Compares a rendered picture with an expected PNG kept in expected/ beside
// the tests, exactly. With APPCRADLE_UPDATE_SNAPSHOTS set, the picture
// becomes the expected one instead.
#include <string>

namespace engine {
class Texture;
}

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& name);

}  // namespace snapshottest
