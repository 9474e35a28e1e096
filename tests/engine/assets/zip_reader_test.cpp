// Reading entries whose header states another size than the data has: the
// reader trusts the bytes, never the claim (a claim of gigabytes must not
// become an allocation).
#include "engine/assets/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asset_test_util.h"

namespace {

using engine::zipio::ZipReader;

void Put32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// One deflated entry "a.txt" of 2000 bytes, its uncompressed size set to
// `claimed` in the local header and in the central directory alike.
std::string ZipClaiming(uint32_t claimed) {
  std::string zip = assettest::Zip({{"a.txt", std::string(2000, 'a')}});
  Put32(zip, 22, claimed);
  const size_t central = zip.find("PK\x01\x02");
  EXPECT_NE(central, std::string::npos);
  Put32(zip, central + 24, claimed);
  return zip;
}

TEST(ZipReaderTest, AnEntrySizeTheDataDoesNotHaveIsAReadError) {
  struct Case {
    uint32_t claimed;
    const char* error;
  };
  const Case cases[] = {
      {0xfffffff0u, "entry is larger than 1073741824 bytes"},
      {100000000u, "entry is shorter than the archive says"},
      {1000u, "entry is longer than the archive says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimed);
    std::string error;
    auto reader = ZipReader::OpenMemory(ZipClaiming(c.claimed), &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->Read("a.txt", &error), std::nullopt);
    EXPECT_EQ(error, c.error);
  }
}

TEST(ZipReaderTest, TheTrueSizeReadsWhole) {
  std::string error;
  auto reader = ZipReader::OpenMemory(ZipClaiming(2000), &error);
  ASSERT_TRUE(reader) << error;
  EXPECT_EQ(reader->Read("a.txt", &error), std::string(2000, 'a')) << error;
}

}  // namespace
