#include "expect_png.h"

#include "support/expect_png.h"

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& name, const std::string& folder) {
  testsupport::ExpectMatchesPng(picture, folder, name);
}

}  // namespace snapshottest
