#include "expect_png.h"

#include "support/expect_png.h"

namespace snapshottest {

void ExpectMatchesPng(const engine::Texture& picture, const std::string& name) {
  testsupport::ExpectMatchesPng(picture, "tests/engine/ui/snapshot/expected", name);
}

}  // namespace snapshottest
