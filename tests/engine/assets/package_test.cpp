/*
 * Checks that a package reads the same whether it is a folder or a zip archive. The parameterised
 * fixture writes one set of files in either form and opens it; its tests then look up, read and
 * list entries and try names that must be refused. The plain tests below it cover what the fixture
 * cannot: paths that fail to open, an archive with damaged data, and the current package.
 */
#include "engine/assets/package.h"

#include <gtest/gtest.h>

#include "asset_test_util.h"
#include "support/test_player.h"

namespace {

using engine::Package;

// The empty scene file checks that an entry without content is still found and reads as an empty
// string, not as a failure.
const std::map<std::string, std::string> kFiles = {
    {"settings.json", "{\"app\":{}}"}, {"assets/files.txt", "a|b|1"}, {"Resources/ui/btn.png", "png-bytes"},
    {"Resources/emoji.txt", "smile"},  {"scenes/main.scene", ""},
};

// The same package as a folder and as a zip archive.
class PackageTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      path_ = dir_.Write("app.zip", assettest::Zip(kFiles));
    } else {
      for (auto& [name, bytes] : kFiles) dir_.Write("app/" + name, bytes);
      path_ = (dir_.path() / "app").string();
    }
    std::string error;
    package_ = Package::Open(path_, &error);
    // A fatal failure in SetUp keeps the test body from running, so the tests may use package_
    // without checking it.
    ASSERT_TRUE(package_) << error;
  }
  testsupport::TempDir dir_;
  std::string path_;
  std::shared_ptr<Package> package_;
};

TEST_P(PackageTest, ReadsEveryEntryWhole) {
  EXPECT_EQ(package_->isZip(), GetParam());
  EXPECT_EQ(package_->path(), path_);
  for (auto& [name, bytes] : kFiles) {
    EXPECT_TRUE(package_->Exists(name)) << name;
    auto read = package_->Read(name);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(*read, bytes);
  }
}

TEST_P(PackageTest, ListsFilesBelowAFolderSorted) {
  // The order matters in this comparison: "emoji.txt" sorts before "ui/btn.png".
  std::vector<std::string> expected = {"Resources/emoji.txt", "Resources/ui/btn.png"};
  EXPECT_EQ(package_->List("Resources"), expected);
  EXPECT_EQ(package_->List("Resources/"), expected);
  EXPECT_EQ(package_->List("Resources/ui"), std::vector<std::string>{"Resources/ui/btn.png"});
  EXPECT_EQ(package_->List("").size(), kFiles.size());
  EXPECT_TRUE(package_->List("Res").empty());  // a folder, not a name prefix
  EXPECT_TRUE(package_->List("../app").empty());
}

TEST_P(PackageTest, MissingEntryNamesPackageAndEntry) {
  std::string error;
  EXPECT_FALSE(package_->Exists("assets/nope.txt"));
  EXPECT_FALSE(package_->Exists("assets"));  // folders are not entries
  EXPECT_FALSE(package_->Read("assets/nope.txt", &error));
  EXPECT_EQ(error, "Package '" + path_ + "': no entry 'assets/nope.txt'");
}

TEST_P(PackageTest, RefusesNamesThatLeaveThePackage) {
  // A file outside the package that a bad name would reach in a folder package.
  dir_.Write("secret.txt", "secret");
  // On a file system "assets/./files.txt" and "assets//files.txt" would reach the existing
  // assets/files.txt. They are refused for their form, which is why the error differs from the "no
  // entry" one.
  for (const char* bad : {"../secret.txt", "assets/../../secret.txt", "/etc/passwd", "assets/./files.txt",
                          "assets//files.txt", "assets\\files.txt", "..", ""}) {
    std::string error;
    EXPECT_FALSE(package_->Exists(bad)) << bad;
    EXPECT_FALSE(package_->Read(bad, &error)) << bad;
    EXPECT_EQ(error, "Package '" + path_ + "': entry name '" + bad +
                         "' is refused (it must be relative, without '..' segments)");
  }
}

INSTANTIATE_TEST_SUITE_P(FolderAndZip, PackageTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

TEST(PackageOpen, FailsWithOneLineNamingThePath) {
  testsupport::TempDir dir;
  struct Case {
    std::string file, content, error;
  };
  const std::string missing = (dir.path() / "missing").string();
  std::string error;
  EXPECT_FALSE(Package::Open(missing, &error));
  EXPECT_EQ(error, "Package '" + missing + "': does not exist");

  const std::string zip = assettest::Zip({{"a.txt", "aaaaaaaaaaaa"}});
  // A zip archive keeps its directory at the end, so the first half of a valid one has lost it.
  // The empty string stands for a file of zero bytes.
  for (const std::string& content : {std::string("not a zip at all"), zip.substr(0, zip.size() / 2), std::string()}) {
    std::string path = dir.Write("bad.zip", content);
    error.clear();
    EXPECT_FALSE(Package::Open(path, &error));
    // Only the beginning is compared, because the reason in the brackets differs between the three
    // contents.
    EXPECT_EQ(error.rfind("Package '" + path + "': not a folder or a readable zip archive (", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(PackageOpen, CorruptEntryDataIsAReadError) {
  testsupport::TempDir dir;
  std::string zip = assettest::Zip({{"a.txt", std::string(2000, 'a')}});
  // Flip a byte of the deflated data (after the 30-byte local header and name).
  zip[30 + 5 + 2] ^= 0x55;
  std::string path = dir.Write("damaged.zip", zip);
  std::string error;
  auto package = Package::Open(path, &error);
  // Opening still succeeds because the directory at the end of the archive is untouched; the
  // damage shows when the entry is unpacked.
  ASSERT_TRUE(package) << error;
  EXPECT_FALSE(package->Read("a.txt", &error));
  EXPECT_EQ(error.rfind("Package '" + path + "': cannot read entry 'a.txt': ", 0), 0u) << error;
}

TEST(PackageCurrent, HoldsTheRunningPackage) {
  testsupport::TempDir dir;
  // An empty folder is enough here: opening does not ask for any particular entry.
  auto package = Package::Open(dir.str(), nullptr);
  Package::SetCurrent(package);
  EXPECT_EQ(Package::Current(), package.get());
  Package::SetCurrent(nullptr);
  EXPECT_EQ(Package::Current(), nullptr);
}

}  // namespace
