// The packing tool: files.txt, bundles and the manifest, read back through
// the engine; the command line's errors.
#include "tools/pack/pack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "support/test_player.h"

using engine::AssetBundle;
using engine::AssetBundleManifest;
namespace fs = std::filesystem;

namespace {

// The MD5 sums of the empty text, "hello" and "abc", written out so that the expected lists do not
// depend on the tool's own hashing.
constexpr const char* kMd5Empty = "d41d8cd98f00b204e9800998ecf8427e";
constexpr const char* kMd5Hello = "5d41402abc4b2a76b9719d911017c592";
constexpr const char* kMd5Abc = "900150983cd24fb0d6963f7d28e17f72";

struct PackRun {
  int code;
  std::string out, err;
};

// Calls the tool's entry point in the same process with string streams in place of the console, so
// the exit code and both outputs can be checked without starting a program.
PackRun Pack(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = packtool::RunPack(args, out, err);
  return {code, out.str(), err.str()};
}

// Bundles stay loaded until unloaded: every test starts and ends with none.
class PackTest : public ::testing::Test {
 protected:
  // The loaded bundles are state of the whole process. Clearing them on both sides keeps a bundle
  // left by one test from being found by the next, even when a test ends early.
  void SetUp() override { AssetBundle::UnloadAllAssetBundles(true); }
  void TearDown() override { AssetBundle::UnloadAllAssetBundles(true); }
  std::string Path(const std::string& relative) const { return (dir.path() / relative).string(); }
  testsupport::TempDir dir;
};

}  // namespace

// --- files.txt ----------------------------------------------------------------

TEST_F(PackTest, FilesListIsSortedRelativeNamesWithMd5AndLfEnds) {
  // The names are chosen for their sorting. Byte order puts "B" before "a", and "a-b.txt" before
  // "a.txt" because "-" comes before ".".
  dir.Write("c/lua/64/Main.lua", "hello");
  dir.Write("c/lua/64/Logic/Game.lua", "abc");
  dir.Write("c/B.unity3d", "");
  dir.Write("c/a.txt", "hello");
  dir.Write("c/a-b.txt", "abc");
  dir.Write("c/sub/files.txt", "");  // only the top list is left out
  // An old list at the top must be neither listed nor kept: the six files counted below leave it
  // out, and its stale line is gone from the result.
  dir.Write("c/files.txt", "stale|list\n");

  PackRun run = Pack({"files", Path("c")});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + Path("c/files.txt") + " (6 files)\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(dir.Read("c/files.txt"), std::string("B.unity3d|") + kMd5Empty + "\n" +   //
                                         "a-b.txt|" + kMd5Abc + "\n" +                //
                                         "a.txt|" + kMd5Hello + "\n" +                //
                                         "lua/64/Logic/Game.lua|" + kMd5Abc + "\n" +  //
                                         "lua/64/Main.lua|" + kMd5Hello + "\n" +      //
                                         "sub/files.txt|" + kMd5Empty + "\n");
  // Written through a temporary file that is gone afterwards.
  size_t entries = 0;
  // Looks at the top folder only, so the files under lua and sub are not counted. A temporary file
  // left behind would raise the count to 5.
  for (auto& e : fs::directory_iterator(dir.path() / "c")) entries += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(entries, 4u);  // B.unity3d, a.txt, a-b.txt, files.txt
}

TEST_F(PackTest, AnEmptyFolderGetsAnEmptyList) {
  // An empty folder is not an error for "files", unlike for "bundle", which refuses a folder
  // without files.
  fs::create_directories(dir.path() / "empty");
  EXPECT_EQ(Pack({"files", Path("empty")}).code, 0);
  EXPECT_EQ(dir.Read("empty/files.txt"), "");
}

TEST_F(PackTest, ANameTheListCannotCarryIsAnErrorAndTheOldListStays) {
  dir.Write("c/files.txt", "old|list\n");
  // "|" separates the name from the hash in a list line, so a name holding it could not be read
  // back.
  dir.Write("c/a|b.txt", "x");
  PackRun run = Pack({"files", Path("c")});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "appcradle-pack: cannot list 'a|b.txt' in " + Path("c") +
                         ": names must not hold '|', '\\' or line breaks\n");
  // The names are checked before the old list is replaced, so a failed run leaves the previous
  // list usable.
  EXPECT_EQ(dir.Read("c/files.txt"), "old|list\n");
}

TEST_F(PackTest, ASymbolicLinkInTheSourceFolderIsRefused) {
  dir.Write("outside/secret.txt", "key");
  dir.Write("c/a.txt", "a");
  dir.Write("d/a.txt", "a");
  // The link points to a file outside the folder; following it would put that file's content into
  // the packed output.
  fs::create_symlink(dir.path() / "outside/secret.txt", dir.path() / "c/secret.txt");
  fs::create_directories(dir.path() / "d/sub");
  // Here a whole folder is linked, one level down, so the check has to cover subfolders and links
  // to folders too.
  fs::create_directory_symlink(dir.path() / "outside", dir.path() / "d/sub/linked");
  struct Case {
    std::vector<std::string> args;
    std::string link;
  } cases[] = {
      {{"files", Path("c")}, Path("c/secret.txt")},
      {{"bundle", "c.unity3d", Path("c"), Path("c.unity3d")}, Path("c/secret.txt")},
      {{"bundle", "d.unity3d", Path("d"), Path("d.unity3d")}, Path("d/sub/linked")},
  };
  for (const Case& c : cases) {
    PackRun run = Pack(c.args);
    EXPECT_EQ(run.code, 1) << c.link;
    EXPECT_EQ(run.err, "appcradle-pack: " + c.link + " is a symbolic link (only files inside the folder are packed)\n");
  }
  // A refused run leaves nothing behind, neither a list nor a bundle.
  EXPECT_FALSE(fs::exists(dir.path() / "c/files.txt"));
  EXPECT_FALSE(fs::exists(dir.path() / "c.unity3d"));
}

// --- bundles and the manifest -------------------------------------------------

TEST_F(PackTest, BundlesAndManifestRoundTripThroughTheEngine) {
  dir.Write("src/common/texts/greeting.txt", "hello");
  dir.Write("src/common/data/config.json", "{\"coins\": 5}");
  dir.Write("src/ui/ui/labels.txt", "abc");
  // The side file is packed with its asset, so the tool reports 2 files for this bundle, but it is
  // no asset of its own and is missing from the asset names below.
  dir.Write("src/ui/ui/labels.txt.meta", "side file");

  // The folder "out" does not exist yet; the command has to create it.
  PackRun common = Pack({"bundle", "common.unity3d", Path("src/common"), Path("out/common.unity3d")});
  ASSERT_EQ(common.code, 0) << common.err;
  PackRun ui = Pack({"bundle", "ui.unity3d", Path("src/ui"), Path("out/ui.unity3d"), "--depends", "common.unity3d"});
  ASSERT_EQ(ui.code, 0) << ui.err;
  EXPECT_EQ(ui.out.rfind("wrote " + Path("out/ui.unity3d") + " (bundle ui.unity3d, 2 files, hash ", 0), 0u) << ui.out;

  std::string error;
  auto uiBundle = AssetBundle::LoadFromFile(Path("out/ui.unity3d"), &error);
  ASSERT_TRUE(uiBundle) << error;
  EXPECT_EQ(uiBundle->name, "ui.unity3d");
  EXPECT_EQ(uiBundle->dependencies(), std::vector<std::string>{"common.unity3d"});
  EXPECT_EQ(uiBundle->GetAllAssetNames(), std::vector<std::string>{"ui/labels.txt"});
  auto commonBundle = AssetBundle::LoadFromFile(Path("out/common.unity3d"), &error);
  ASSERT_TRUE(commonBundle) << error;
  EXPECT_EQ(commonBundle->GetAllAssetNames(), (std::vector<std::string>{"data/config.json", "texts/greeting.txt"}));
  // The asset is found by its bare file name, without the folder "texts/" or the extension.
  auto greeting = commonBundle->LoadAsset<engine::TextResource>("greeting");
  ASSERT_TRUE(greeting);
  EXPECT_EQ(greeting->text(), "hello");

  // The bundles are given with ui first, yet the manifest lists common first, so its order comes
  // from sorting and not from the command line.
  PackRun manifest = Pack({"manifest", Path("out"), Path("out/ui.unity3d"), Path("out/common.unity3d")});
  ASSERT_EQ(manifest.code, 0) << manifest.err;
  EXPECT_EQ(manifest.out, "wrote " + Path("out/StreamingAssets") + " (2 bundles)\n");
  auto manifestBundle = AssetBundle::LoadFromFile(Path("out/StreamingAssets"), &error);
  ASSERT_TRUE(manifestBundle) << error;
  EXPECT_EQ(manifestBundle->name, "StreamingAssets");
  auto m = manifestBundle->LoadAsset<AssetBundleManifest>(AssetBundleManifest::kAssetName);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->GetAllAssetBundles(), (std::vector<std::string>{"common.unity3d", "ui.unity3d"}));
  // The dependency reaches the manifest from the ui bundle itself, where --depends stored it; the
  // manifest command is not told about it again.
  EXPECT_EQ(m->GetDirectDependencies("ui.unity3d"), std::vector<std::string>{"common.unity3d"});
  EXPECT_TRUE(m->GetDirectDependencies("common.unity3d").empty());
  // The hash is the bundle's content hash, the one the bundle command printed.
  EXPECT_NE(ui.out.find("hash " + m->GetAssetBundleHash("ui.unity3d") + ")"), std::string::npos) << ui.out;
  EXPECT_NE(common.out.find("hash " + m->GetAssetBundleHash("common.unity3d") + ")"), std::string::npos);
  EXPECT_NE(m->GetAssetBundleHash("ui.unity3d"), m->GetAssetBundleHash("common.unity3d"));
}

TEST_F(PackTest, TheReadHashIsTheWritersContentHash) {
  // Writes a bundle with the engine's writer and reads it back with the pack tool, so the two must
  // agree on what the content hash covers, here including a side file and a dependency.
  engine::AssetBundleWriter writer("x.unity3d");
  writer.AddFile("a.txt", "hello");
  writer.AddFile("b/c.json", "{}");
  writer.AddFile("b/c.json.meta", "side");
  writer.SetDependencies({"y.unity3d"});
  ASSERT_TRUE(writer.WriteTo(Path("x.unity3d")));
  std::string error;
  auto facts = packtool::ReadBundle(Path("x.unity3d"), &error);
  ASSERT_TRUE(facts) << error;
  EXPECT_EQ(facts->name, "x.unity3d");
  EXPECT_EQ(facts->dependencies, std::vector<std::string>{"y.unity3d"});
  EXPECT_EQ(facts->hash, writer.ContentHash());
}

TEST_F(PackTest, BundleAndManifestFailuresAreOneLine) {
  dir.Write("src/a.txt", "hello");
  fs::create_directories(dir.path() / "empty");
  dir.Write("not-a-bundle.unity3d", "plain text");
  // These bundles can all be written on their own: a bundle may name a dependency that does not
  // exist yet. Only the manifest command sees them together and can find gaps, doubled names and
  // cycles.
  ASSERT_EQ(Pack({"bundle", "a.unity3d", Path("src"), Path("a.unity3d"), "--depends", "b.unity3d"}).code, 0);
  ASSERT_EQ(Pack({"bundle", "b.unity3d", Path("src"), Path("b.unity3d")}).code, 0);
  // The same bundle name in a second file, for the row where one name is claimed twice.
  ASSERT_EQ(Pack({"bundle", "b.unity3d", Path("src"), Path("b-copy.unity3d")}).code, 0);
  ASSERT_EQ(Pack({"bundle", "p.unity3d", Path("src"), Path("p.unity3d"), "--depends", "q.unity3d"}).code, 0);
  // With p and r this closes the ring p -> q -> r -> p. The extra dependency on b leads out of the
  // ring, so it must not show up in the reported cycle.
  ASSERT_EQ(Pack({"bundle", "q.unity3d", Path("src"), Path("q.unity3d"), "--depends", "r.unity3d,b.unity3d"}).code, 0);
  ASSERT_EQ(Pack({"bundle", "r.unity3d", Path("src"), Path("r.unity3d"), "--depends", "p.unity3d"}).code, 0);

  // The expected texts are beginnings, since some messages go on with details. The cycle row
  // passes b as well, because otherwise q would fail earlier for a dependency that is not among
  // the bundles given.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"bundle", "x.unity3d", Path("missing"), Path("x.unity3d")}, Path("missing") + " is not a folder"},
      {{"bundle", "x.unity3d", Path("empty"), Path("x.unity3d")},
       "the source folder " + Path("empty") + " holds no files"},
      {{"bundle", "x.unity3d", Path("src"), Path("src/x.unity3d")},
       "the bundle " + Path("src/x.unity3d") + " must not be written inside its source folder " + Path("src")},
      {{"manifest", Path("m"), Path("a.unity3d")},
       "bundle 'a.unity3d' (" + Path("a.unity3d") + ") depends on 'b.unity3d', which is not among the bundles given"},
      {{"manifest", Path("m"), Path("b.unity3d"), Path("b-copy.unity3d")},
       "bundle name 'b.unity3d' is used by both " + Path("b.unity3d") + " and " + Path("b-copy.unity3d")},
      {{"manifest", Path("m"), Path("not-a-bundle.unity3d")},
       "bundle " + Path("not-a-bundle.unity3d") + ": not a bundle archive ("},
      {{"manifest", Path("m"), Path("none.unity3d")}, "bundle " + Path("none.unity3d") + ": no such file"},
      {{"bundle", "x.unity3d", Path("src"), Path("x.unity3d"), "--depends", "b.unity3d,x.unity3d"},
       "bundle 'x.unity3d' must not depend on itself"},
      {{"manifest", Path("m"), Path("b.unity3d"), Path("p.unity3d"), Path("q.unity3d"), Path("r.unity3d")},
       "bundles depend on each other in a cycle: p.unity3d -> q.unity3d -> r.unity3d -> p.unity3d"},
  };
  for (const Case& c : cases) {
    PackRun run = Pack(c.args);
    EXPECT_EQ(run.code, 1) << c.err;
    EXPECT_EQ(run.err.rfind("appcradle-pack: " + c.err, 0), 0u) << run.err;
    // Exactly one line break means that the message is a single, finished line.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // Not one of the failed runs may leave a manifest or a bundle at its target path.
  EXPECT_FALSE(fs::exists(dir.path() / "m/StreamingAssets"));
  EXPECT_FALSE(fs::exists(dir.path() / "x.unity3d"));
}

// --- the command line ---------------------------------------------------------

TEST_F(PackTest, BadArgumentsAreOneLineAndExitTwo) {
  // Wrong arguments end with code 2 and a hint at --help, while failures during the work end with
  // 1. The folder names here need not exist, because the arguments are checked before any folder
  // is read.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "no command given (files, bundle or manifest)"},
      {{"pack"}, "unknown command 'pack' (files, bundle or manifest)"},
      {{"files"}, "files takes one folder, got 0"},
      {{"files", "a", "b"}, "files takes one folder, got 2"},
      {{"files", "--verbose", "a"}, "unknown option --verbose for files"},
      {{"files", "--depends", "x", "a"}, "--depends belongs to the bundle command"},
      {{"bundle", "x.unity3d", "src"}, "bundle takes NAME SRC_DIR OUT, got 2 arguments"},
      {{"bundle", "x.unity3d", "src", "out", "--depends"}, "--depends needs a list of bundle names"},
      {{"bundle", "x.unity3d", "src", "out", "--depends=a,,b"}, "--depends 'a,,b' has an empty bundle name"},
      {{"bundle", "x.unity3d", "src", "out", "--depends", "a", "--depends", "b"}, "--depends is given twice"},
      {{"manifest", "out"}, "manifest takes OUT_DIR and at least one bundle"},
  };
  for (const Case& c : cases) {
    PackRun run = Pack(c.args);
    EXPECT_EQ(run.code, 2) << c.err;
    // The whole text is compared here, not just its beginning as for the failures above.
    EXPECT_EQ(run.err, "appcradle-pack: " + c.err + " (see --help)\n");
    EXPECT_EQ(run.out, "");
  }
  // Help is a success: code 0, with the text on the normal output.
  PackRun help = Pack({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("manifest OUT_DIR BUNDLE..."), std::string::npos);
}

// --- the demo's server content ------------------------------------------------

// The committed list must describe the committed files: a file changed
// without running the pack tool again would fail the demo's downloads.
TEST_F(PackTest, TheDemoServerContentListIsCurrent) {
  const std::string version = std::string(APPCRADLE_SOURCE_DIR) + "/demo/server/content/1.0.0";
  std::string error;
  // Lists and hashes the files afresh without writing anything, so the test cannot repair the
  // committed list by accident.
  auto files = packtool::ListFiles(version, &error);
  ASSERT_TRUE(files) << error;
  // Opened as binary so that line ends are compared exactly as stored.
  std::ifstream in(version + "/files.txt", std::ios::binary);
  std::ostringstream listed;
  listed << in.rdbuf();
  EXPECT_EQ(listed.str(), packtool::FilesListText(*files)) << "run: appcradle-pack files " << version;
  // A matching hash only shows that the bundle is the listed one; loading it shows that the engine
  // can also read it.
  auto news = AssetBundle::LoadFromFile(version + "/news.unity3d", &error);
  ASSERT_TRUE(news) << error;
  EXPECT_FALSE(news->GetAllAssetNames().empty());
}

// What the image loaders ask of a packed image folder: each image by its
// file name, as a texture and as a sprite (its side file applied).
TEST_F(PackTest, AnImageFolderPacksIntoTexturesAndSpritesFoundByFileName) {
  engine::Texture image(4, 2);
  // One pixel with three different channel values, so swapped colour channels or a wrong corner
  // would be noticed after the trip through PNG and bundle.
  image.SetPixel(0, 0, {9, 8, 7, 255});
  dir.Write("src/icons/gem.png", image.EncodeToPNG());
  // The side file takes the image's full name plus ".sprite" and sets values that the sprite must
  // carry below.
  dir.Write("src/icons/gem.png.sprite", R"({"pivot": [0, 1], "pixelsPerUnit": 50})");
  PackRun run = Pack({"bundle", "icons_asset.unity3d", Path("src"), Path("out/icons_asset.unity3d")});
  ASSERT_EQ(run.code, 0) << run.err;
  std::string error;
  auto bundle = AssetBundle::LoadFromFile(Path("out/icons_asset.unity3d"), &error);
  ASSERT_TRUE(bundle) << error;
  auto texture = bundle->LoadAsset<engine::Texture>("gem.png");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->GetPixel(0, 0), (engine::Rgba8{9, 8, 7, 255}));
  // The same image is asked for as a sprite, this time without its extension, so both spellings of
  // the name must find it.
  auto sprite = bundle->LoadAsset<engine::Sprite>("gem");
  ASSERT_TRUE(sprite);
  // The side file gives no rectangle, so the sprite covers the full width of 4 pixels.
  EXPECT_EQ(sprite->rect.width, 4);
  EXPECT_EQ(sprite->pivot.y, 1);
  EXPECT_EQ(sprite->pixelsPerUnit, 50);
}
