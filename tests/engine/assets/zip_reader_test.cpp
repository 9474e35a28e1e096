// Reading entries whose header states another size than the data has: the
// reader trusts the bytes, never the claim (a claim of gigabytes must not
// become an allocation).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "asset_test_util.h"
#include "engine/assets/asset_limits.h"
#include "engine/assets/zip_archive.h"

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
      {0xfffffff0u, "entry is larger than 268435456 bytes"},
      {1000000u, "entry is shorter than the archive says"},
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

// A small archive must not unpack into gigabytes: entries past the size cap
// or packed denser than the ratio cap are refused before they are unpacked.
TEST(ZipReaderTest, EntriesPastTheCapsAreRefusedBeforeUnpacking) {
  constexpr uint64_t kMiB = 1 << 20;
  std::string noise;
  for (uint32_t x = 1; noise.size() < 3 * kMiB; x = x * 1103515245u + 12345u)
    noise.push_back(static_cast<char>(x >> 24));
  struct Case {
    const char* what;
    engine::AssetLimits limits;
    std::string bytes;
    const char* error;  // "" when it reads
  };
  const engine::AssetLimits defaults;
  engine::AssetLimits small = defaults;
  small.maxZipEntryBytes = 2000;
  engine::AssetLimits lenient = defaults;
  lenient.maxZipRatio = 100000;
  const Case cases[] = {
      {"zeros at the ratio-free size", defaults, std::string(kMiB, '\0'), ""},
      {"noise", defaults, noise, ""},
      {"zeros above the ratio-free size", defaults, std::string(kMiB + 1, '\0'), "more than 100 times its packed size"},
      {"zeros under a lenient ratio", lenient, std::string(2 * kMiB, '\0'), ""},
      {"at the size cap", small, std::string(2000, 'a'), ""},
      {"past the size cap", small, std::string(2001, 'a'), "entry is larger than 2000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::AssetLimits::Set(c.limits);
    std::string error;
    auto reader = ZipReader::OpenMemory(assettest::Zip({{"a.bin", c.bytes}}), &error);
    ASSERT_TRUE(reader) << error;
    auto read = reader->Read("a.bin", &error);
    if (*c.error == '\0') {
      EXPECT_EQ(read, c.bytes) << error;
    } else {
      EXPECT_EQ(read, std::nullopt);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
  engine::AssetLimits::Set(defaults);
}

}  // namespace
