// The graphics folder: images, data files and bundles under the graphics
// URL before and after login, by the content folder's rules and faults.
#include <filesystem>

#include "devserver_test_support.h"

using devtest::DevServerTest;
using devtools::Fault;
namespace fs = std::filesystem;

namespace {

// The files are written in the constructor, so the graphics folder exists before a test starts the
// server. A graphics folder that is not there is a start error.
class GraphicsTest : public DevServerTest {
 protected:
  GraphicsTest() {
    dir.Write("graphics/icons/a.png", "png bytes");
    dir.Write("graphics/shop.unity3d", "bundle bytes");
  }
  devtools::DevServerOptions GraphicsOptions() {
    auto o = Options();
    o.graphicsDir = (dir.path() / "graphics").string();
    return o;
  }
};

TEST_F(GraphicsTest, ServedUnderEveryGraphicsPathIgnoringTheQuery) {
  Start(GraphicsOptions());
  // All three lead to the same file: what stands before "/graphics/" and the query after '?' play
  // no part in finding it.
  for (const char* path :
       {"/vesperhold/graphics/icons/a.png", "/graphics/icons/a.png?v=2", "/ann/vesperhold/graphics/icons/a.png"}) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->body, "png bytes") << path;
  }
  EXPECT_EQ(Get("/graphics/shop.unity3d")->body, "bundle bytes");
  // Content keeps its own folder.
  EXPECT_EQ(Get("/graphics/unityasset/android/1.0.0/files.txt")->body, "lua/64/Main.lua|0123\n");
}

TEST_F(GraphicsTest, MissingFilesAndPathsLeavingTheFolderAre404) {
  // The link lies inside the folder but leads out of it, so checking the requested path's text
  // alone would not be enough to refuse it.
  fs::create_symlink(dir.path() / "outside.txt", dir.path() / "graphics/link.txt");
  Start(GraphicsOptions());
  // Besides a missing file, these are a folder, "..", the same dots percent-encoded as %2e%2e, the
  // link, a doubled slash and the bare root. Each gives the same 404.
  for (const char* path :
       {"/graphics/icons/b.png", "/graphics/icons", "/graphics/../outside.txt",
        "/vesperhold/graphics/%2e%2e/outside.txt", "/graphics/link.txt", "/graphics//icons/a.png", "/graphics/"}) {
    auto res = Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_F(GraphicsTest, WithoutAGraphicsFolderNothingIsServedAndABadOneIsAStartError) {
  Start();
  EXPECT_EQ(Get("/graphics/icons/a.png")->status, 404);
  auto options = GraphicsOptions();
  options.graphicsDir = (dir.path() / "none").string();
  std::string error;
  // The options are otherwise those of a working server, so the missing folder is what stops this
  // start.
  EXPECT_FALSE(devtools::DevServer::Start(options, &error));
  EXPECT_EQ(error, "graphics folder " + (dir.path() / "none").string() + " is not a folder");
}

TEST_F(GraphicsTest, FaultsApplyAsForContent) {
  Start(GraphicsOptions());
  // The three values are the delay in seconds, whether to drop the connection, and the status to
  // answer with.
  server->SetFault("/graphics/icons/*", Fault{0, false, 503});
  EXPECT_EQ(Get("/graphics/icons/a.png")->status, 503);
  server->SetFault("/graphics/shop.unity3d", Fault{0, true, 0});
  // A dropped connection brings no response at all, so the result itself is false and there is no
  // status to compare.
  EXPECT_FALSE(Get("/graphics/shop.unity3d"));
  // The request is signed, so the 405 is about the method: graphics are not served to a POST.
  auto res = PostSigned("/vesperhold/graphics/icons/a.png", "x=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 405);
  server->ClearFaults();
  EXPECT_EQ(Get("/graphics/icons/a.png")->status, 200);
}

}  // namespace
