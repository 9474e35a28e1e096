// What a server or the disk can do wrong never poisons the cache nor leaves
// a caller waiting: bytes that do not load, bodies too large or stalled,
// damaged cached files, names a URL cannot hold, long names and links
// planted in the cache folder.
#include <filesystem>
#include <optional>

#include "content_fixture.h"
#include "shell/content/cache_paths.h"
#include "support/fault_server.h"

namespace contenttest {
namespace {

using shell::CacheManager;
using Kind = CacheManager::ActionType;
using testsupport::FaultAnswer;
using testsupport::FaultServer;

// One request of any kind; `told` records what its callback got.
class CacheFaultTest : public ContentTest {
 protected:
  // The stall limits are static, so they are put back after each test in case one has changed
  // them.
  ~CacheFaultTest() override {
    CacheManager::stallSeconds = 30;
    CacheManager::stallBytes = 1024;
  }
  CacheManager* cache() { return CacheManager::GetCache(); }
  // The callback's type selects the DownLoad overload, which is why each lambda is wrapped in its
  // named type. The lambdas copy note, because they run in later frames, when Ask has long
  // returned and a reference to a local would dangle. They still use the fixture through this.
  void Ask(Kind kind, int32_t key, const std::string& url, const std::string& path) {
    auto note = [this](const char* what) { told.push_back(what); };
    switch (kind) {
      case Kind::Texture:
        cache()->DownLoad(key, url, path, CacheManager::TextureCallback([=](auto t) { note(t ? "texture" : "null"); }));
        break;
      case Kind::Sprite:
        cache()->DownLoad(key, url, path,
                          CacheManager::SpriteCallback([=](auto s) { note(s ? "sprite" : "nothing"); }));
        break;
      case Kind::Audio:
        cache()->DownLoad(key, url, path, CacheManager::AudioCallback([=](auto c) { note(c ? "clip" : "null"); }));
        break;
      case Kind::Bundle:
        cache()->DownLoad(key, url, path, CacheManager::BundleCallback([=](auto b) { note(b ? "bundle" : "null"); }));
        break;
      case Kind::File:
        cache()->DownLoad(key, url, path,
                          CacheManager::FileCallback([this](const std::string& t) { told.push_back("file " + t); }));
        break;
    }
  }
  std::vector<std::string> told;
};

// What a failed request of each kind tells its caller.
std::string FailedAnswer(Kind kind) {
  if (kind == Kind::Sprite) return "nothing";
  if (kind == Kind::File) return "file {\"results\":false}";
  return "";  // not told
}

struct BadItem {
  const char* name;
  Kind kind;
  // The same relative path serves as the name on the server and as the name in the cache.
  const char* path;
  std::string bad;   // what the server first sends
  std::string good;  // what it sends once fixed
  const char* told;  // what a good answer gives
};

std::vector<BadItem> BadItems() {
  // This is what a Wi-Fi login page sends in place of the requested file: the transfer succeeds,
  // but the bytes are no image, sound or bundle. A text file has no format to fail on, so for that
  // kind an empty body is the bad case.
  const std::string portal = "<html><body>Sign in to the hotel Wi-Fi</body></html>";
  return {
      {"Texture", Kind::Texture, "i/t.png", portal, Png(), "texture"},
      {"Sprite", Kind::Sprite, "i/s.png", portal, Png(), "sprite"},
      {"Audio", Kind::Audio, "a/x.wav", portal, Wav(), "clip"},
      {"Bundle", Kind::Bundle, "junk.unity3d", portal, Bundle("junk.unity3d", {{"a.txt", "a"}}), "bundle"},
      {"EmptyText", Kind::File, "d/x.txt", "", "text", "file text"},
  };
}

class BadBytesTest : public CacheFaultTest, public ::testing::WithParamInterface<BadItem> {};

TEST_P(BadBytesTest, FailTheRequestAreNotCachedAndAreFetchedAgain) {
  const BadItem& item = GetParam();
  graphics.Write(item.path, item.bad);
  Ask(item.kind, 1, GraphicsUrl(item.path), item.path);
  // The wait is for the pending count and not for a callback, because three of the kinds tell
  // their caller nothing on failure.
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; })) << luatest::Joined(log);
  const std::string failed = FailedAnswer(item.kind);
  EXPECT_EQ(told, failed.empty() ? std::vector<std::string>{} : std::vector<std::string>{failed});
  EXPECT_FALSE(Cached(item.path));
  // The log entry with the URL is checked for the other four kinds but not for sprites.
  if (item.kind != Kind::Sprite) {
    EXPECT_TRUE(log.ContainsSubstring("\nurl " + GraphicsUrl(item.path)));
  }

  // The same run, the server fixed: asked again, fetched again, cached.
  told.clear();
  graphics.Write(item.path, item.good);
  // The same key is used again, which works because the failed request is no longer pending.
  Ask(item.kind, 1, GraphicsUrl(item.path), item.path);
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; })) << luatest::Joined(log);
  EXPECT_EQ(told, std::vector<std::string>{item.told});
  EXPECT_EQ(ReadCache(item.path), item.good);
  // Two fetches prove that the bad answer was not kept; a cached copy would have answered the
  // second request.
  EXPECT_EQ(Fetched().size(), 2u);
}

TEST_P(BadBytesTest, DamagedCachedFileIsDeletedLoggedAndFetchedAgain) {
  const BadItem& item = GetParam();
  // The damaged file is put straight into the cache folder, as if an earlier run had left it
  // there.
  data.Write(std::string("appcradle/Cache/") + item.path, item.bad);
  graphics.Write(item.path, item.good);
  Ask(item.kind, 1, GraphicsUrl(item.path), item.path);
  ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; })) << luatest::Joined(log);
  // The caller hears only of the good answer: the damaged copy is replaced within the same
  // request.
  EXPECT_EQ(told, std::vector<std::string>{item.told});
  const std::string line = std::string("CacheManager: the cached ") + item.path + " does not load (";
  size_t lines = 0;
  for (const std::string& text : log.texts()) lines += text.find(line) != std::string::npos;
  EXPECT_EQ(lines, 1u) << luatest::Joined(log);
  // One fetch is enough, since the damaged copy was found on disk and did not come from the
  // server.
  EXPECT_EQ(Fetched(), std::vector<std::string>{item.path});
  EXPECT_EQ(ReadCache(item.path), item.good);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadBytesTest, ::testing::ValuesIn(BadItems()),
                         [](const ::testing::TestParamInfo<BadItem>& info) { return std::string(info.param.name); });

// ---- limits -------------------------------------------------------------------

struct Oversized {
  const char* name;
  FaultAnswer answer;
};

class OversizedTest : public CacheFaultTest, public ::testing::WithParamInterface<Oversized> {};

TEST_P(OversizedTest, FailsWhileItArrivesAndCachesNothing) {
  // The limit is lowered to 1000 bytes so that small bodies can exceed it. Reset follows
  // Reconfigure so that the new setting is read.
  Reconfigure({"servers.prod_url=" + server->url() + "/vesperhold", "servers.max_download_bytes=1000"});
  shell::VHConst::Reset();
  FaultServer peer(FaultServer::Always(GetParam().answer), std::nullopt);
  const std::string url = peer.Url("/big.txt", "http");
  // The three kinds ask for the same URL and cache path in turn. If one of them left a partial
  // file behind, the check after it would find it.
  for (Kind kind : {Kind::File, Kind::Sprite, Kind::Bundle}) {
    told.clear();
    Ask(kind, 1, url, "big");
    ASSERT_TRUE(Wait([&] { return CacheManager::PendingCount() == 0; })) << luatest::Joined(log);
    const std::string failed = FailedAnswer(kind);
    EXPECT_EQ(told, failed.empty() ? std::vector<std::string>{} : std::vector<std::string>{failed});
    EXPECT_FALSE(Cached("big"));
  }
  EXPECT_TRUE(log.Contains("Error:the answer is larger than 1000 bytes\nurl " + url)) << luatest::Joined(log);
}

// The first answer announces 2147483648 bytes but sends 100, so only the announced length can trip
// the limit; that number is also one more than a signed 32-bit integer holds. The second announces
// no length and sends chunks of 0x400 = 1024 bytes, so the received bytes must be counted, and the
// first chunk already passes 1000. Its closing chunk never comes, so waiting for the end of the
// body would not work.
INSTANTIATE_TEST_SUITE_P(
    Bodies, OversizedTest,
    ::testing::Values(Oversized{"AnnouncedTwoGibibytes",
                                {{{0, FaultServer::Head(200, size_t{2} << 30) + std::string(100, 'x')}}, true}},
                      Oversized{"EndlessChunkedBody",
                                {{{0, FaultServer::Head(200, std::nullopt, "Transfer-Encoding: chunked\r\n")},
                                  {0, "400\r\n" + std::string(0x400, 'x') + "\r\n"},
                                  {0, "400\r\n" + std::string(0x400, 'x') + "\r\n"}},
                                 true}}),
    [](const ::testing::TestParamInfo<Oversized>& info) { return std::string(info.param.name); });

TEST_F(CacheFaultTest, DownloadLimitDefaultsToSixtyFourMebibytesAndIsChecked) {
  // 64 shifted left by 20 bits is 67108864 bytes.
  EXPECT_EQ(shell::VHConst::MAX_DOWNLOAD_BYTES(), int64_t{64} << 20);
  // The two values lie just outside the allowed range of 1 to 1073741824, which is 1 shifted left
  // by 30 bits.
  for (const char* bad : {"0", "1073741825"}) {
    Reconfigure({std::string("servers.max_download_bytes=") + bad});
    shell::VHConst::Reset();
    try {
      // A bad value is reported when the setting is read, not when it is configured.
      shell::VHConst::MAX_DOWNLOAD_BYTES();
      ADD_FAILURE() << bad << " was taken";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "setting servers.max_download_bytes must be from 1 to 1073741824");
    }
  }
}

TEST_F(CacheFaultTest, StalledDownloadFailsAfterThirtySecondsAndALaterRequestTriesAgain) {
  // The server announces 100 bytes, sends 10 and then falls silent, so the request neither
  // completes nor breaks off.
  FaultServer peer(FaultServer::Always({{{0, FaultServer::Head(200, 100) + "0123456789"}}, true}), std::nullopt);
  const std::string url = peer.Url("/stall.txt", "http");
  Ask(Kind::File, 1, url, "stall.txt");
  // The connection must exist before the clock is moved on, so that the seconds below count
  // against the stalled transfer.
  ASSERT_TRUE(Wait([&] { return peer.connections() == 1; }));
  // Each frame lasts one second. After 28 the request is still pending, and after 32 it has
  // failed, which leaves two seconds of slack on either side of the limit of 30.
  StepFrames(28, 1.f);
  EXPECT_TRUE(told.empty());
  EXPECT_TRUE(CacheManager::IsPending(Kind::File, 1));
  StepFrames(4, 1.f);
  EXPECT_EQ(told, std::vector<std::string>{"file {\"results\":false}"});
  EXPECT_TRUE(log.Contains("Error:the download made no progress for 30 seconds\nurl " + url));
  EXPECT_FALSE(Cached("stall.txt"));

  Ask(Kind::File, 1, url, "stall.txt");
  // A second connection shows that the failed request freed its key and that the failure itself
  // was not remembered.
  EXPECT_TRUE(Wait([&] { return peer.connections() == 2; }));
}

// ---- names ------------------------------------------------------------------------

TEST(CacheUrlTest, NormalizedUrlEscapesWhatAUrlCannotHold) {
  // Spaces, percent signs and non-ASCII bytes are escaped, the last as lower-case hex for each
  // byte. A ".." step is resolved, so g/a/../icons becomes g/icons, while the "?" keeps its
  // meaning and the query passes through.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://h.test/g/icons/with space.png", "https://h.test/g/icons/with%20space.png"},
      {"https://h.test/g/icons/100%.png", "https://h.test/g/icons/100%25.png"},
      {"https://h.test/g/icons/\xc3\x9c"
       "ber.png",
       "https://h.test/g/icons/%c3%9cber.png"},
      {"https://h.test/g/a/../icons/a.png", "https://h.test/g/icons/a.png"},
      {"https://h.test/g/icons/a.png?v=1", "https://h.test/g/icons/a.png?v=1"},
      {"https://h.test/g/a%20b.png", "https://h.test/g/a%2520b.png"},  // a name's "%" is a percent sign
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(shell::NormalizedUrl(in), out) << in;
}

TEST_F(CacheFaultTest, NamesWithSpacesPercentSignsAndNonAsciiDownload) {
  for (const std::string name : {"d/with space.txt", "d/100%.txt",
                                 "d/\xc3\xbc"
                                 "ber.txt"}) {
    graphics.Write(name, "text of " + name);
    told.clear();
    Ask(Kind::File, 1, GraphicsUrl(name), name);
    ASSERT_TRUE(Wait([&] { return !told.empty(); })) << name;
    EXPECT_EQ(told, std::vector<std::string>{"file text of " + name});
    // Only the URL is escaped; the cached file keeps the plain name.
    EXPECT_EQ(ReadCache(name), "text of " + name);
  }
}

TEST_F(CacheFaultTest, LongNamesAreCached) {
  // Common file systems allow 255 bytes for one name. This one fits, but a temporary name made by
  // adding a few characters to it would not, so temporary files must be named independently of the
  // target.
  const std::string name = "d/" + std::string(250, 'n') + ".txt";  // a 254-byte file name
  graphics.Write(name, "long");
  Ask(Kind::File, 1, GraphicsUrl(name), name);
  ASSERT_TRUE(Wait([&] { return !told.empty(); }));
  EXPECT_EQ(ReadCache(name), "long");
  EXPECT_FALSE(log.ContainsSubstring("cannot create a temporary file"));
}

TEST_F(CacheFaultTest, NamesInTheTemporaryFormAreRefused) {
  try {
    // The refusal is thrown by the call itself, before anything is queued, which is why the
    // pending count below is 0 without any frame being run.
    Ask(Kind::File, 1, GraphicsUrl("d/.part-abc123"), "d/.part-abc123");
    ADD_FAILURE() << "not refused";
  } catch (const shell::CacheRequestError& e) {
    EXPECT_STREQ(e.what(), "CacheManager: refused cache path 'd/.part-abc123': it is named like a temporary file");
  }
  EXPECT_EQ(CacheManager::PendingCount(), 0u);
}

TEST_F(CacheFaultTest, LinkPlantedInTheCacheFolderIsNeitherReadNorWritten) {
  testsupport::TempDir outside;
  outside.Write("x.txt", "outside");
  // DataPath ends with a slash, so folder names are appended to it directly.
  std::filesystem::create_directories(DataPath() + "Cache");
  // Following the link would go wrong twice: reading would find x.txt outside and take it for a
  // cached copy, and storing the download would overwrite it. The two texts differ, so the checks
  // below can tell which file was used.
  std::filesystem::create_directory_symlink(outside.path(), DataPath() + "Cache/sub");
  graphics.Write("sub/x.txt", "from the server");
  Ask(Kind::File, 1, GraphicsUrl("sub/x.txt"), "sub/x.txt");
  ASSERT_TRUE(Wait([&] { return !told.empty(); }));
  // The request still succeeds: the link costs the caching, not the answer.
  EXPECT_EQ(told, std::vector<std::string>{"file from the server"});
  EXPECT_EQ(outside.Read("x.txt"), "outside");
  EXPECT_TRUE(log.Contains("CacheManager: " + DataPath() + "Cache/sub is a symbolic link"));
}

}  // namespace
}  // namespace contenttest
