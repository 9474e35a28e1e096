// Download handlers: the file handler replaces its target only on success,
// and the texture, audio and bundle handlers turn bad bytes into
// DataProcessingError.
#include "engine/net/download_handler.h"

#include <atomic>
#include <filesystem>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_types.h"
#include "net_test_support.h"

using namespace engine;
using nettest::Gate;
using nettest::TestServer;

namespace {

std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Offers three routes: /file answers at once, /missing answers 404 with a body, and /slow stops
// half way until the gate opens.
class FileHandlerTest : public nettest::WebTest {
 protected:
  FileHandlerTest() {
    auto s = std::make_unique<httplib::Server>();
    s->Get("/file",
           [](const httplib::Request&, httplib::Response& res) { res.set_content("new content", "text/plain"); });
    s->Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    s->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Announces 8 bytes and sends them as two pieces of 4. The call with offset 0 writes "new "
      // at once; the call with offset 4 first waits at the gate and then writes "data".
      res.set_content_provider(8, "text/plain", [this](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) gate.Pass();
        sink.write(offset == 0 ? "new " : "data", 4);
        return true;
      });
    });
    server = std::make_unique<TestServer>(std::move(s));
  }
  ~FileHandlerTest() override {
    // Open the gate before the server goes: a handler may still be waiting there, as after the
    // abort and time-out cases, and the server could not finish while it does.
    gate.Open();
    server.reset();
  }

  // Only prepares the request. The caller sends it, which lets a test set a time-out or look at
  // the folder in the middle of the transfer.
  std::shared_ptr<WebRequest> Download(const std::string& path, const std::string& target) {
    auto request = WebRequest::Get(server->Url(path));
    request->downloadHandler = std::make_shared<FileDownloadHandler>(target);
    return request;
  }

  testsupport::TempDir dir;
  Gate gate;
  std::unique_ptr<TestServer> server;
};

}  // namespace

TEST_F(FileHandlerTest, WritesTheTargetMakingItsFolders) {
  const std::string target = (dir.path() / "cache" / "sub" / "f.txt").string();
  auto request = Run(Download("/file", target));
  ASSERT_EQ(request->result(), WebRequest::Result::Success) << request->error();
  EXPECT_EQ(dir.Read("cache/sub/f.txt"), "new content");
  // The exact listing proves that the temporary file was renamed and not copied and left behind.
  EXPECT_EQ(FilesIn(dir.path() / "cache" / "sub"), std::vector<std::string>{"f.txt"});
  EXPECT_EQ(request->downloadHandler->data(), "");  // not kept in memory
  EXPECT_TRUE(request->downloadHandler->isDone());
}

TEST_F(FileHandlerTest, TargetChangesOnlyWhenTheTransferSucceeds) {
  const std::string target = dir.Write("f.txt", "old");
  auto request = Download("/slow", target);
  // Sent without waiting for the end, since the checks below need a transfer that is still
  // running.
  request->Send();
  // Four bytes mean the first piece has arrived; the gate holds back the second, so the state
  // stays put while it is examined.
  ASSERT_TRUE(StepUntil([&] { return request->downloadedBytes() >= 4; }));
  // Half received: the target is untouched, the bytes sit in a temporary file beside it.
  EXPECT_EQ(dir.Read("f.txt"), "old");
  // The old target and the temporary file. Only the count is checked, so the temporary name may
  // change freely.
  EXPECT_EQ(FilesIn(dir.path()).size(), 2u);
  gate.Open();
  ASSERT_TRUE(Finish(request));
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(dir.Read("f.txt"), "new data");
  EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"f.txt"});
}

TEST_F(FileHandlerTest, FailureLeavesTheTargetAndNoTemporaryFile) {
  struct Case {
    const char* name;
    // Called between Send and Finish to make the transfer go wrong. It is empty for the HTTP
    // error, where the 404 is failure enough.
    std::function<void(const std::shared_ptr<WebRequest>&)> fail;  // after sending
  };
  const Case cases[] = {
      {"http error", [](auto&) {}},
      {"abort mid-transfer",
       [this](const std::shared_ptr<WebRequest>& r) {
         // Inside a lambda a failed ASSERT leaves just the lambda; the loop below goes on to its
         // own checks.
         ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() >= 4; }));
         r->Abort();
       }},
      {"time-out mid-transfer",
       [this](const std::shared_ptr<WebRequest>& r) {
         ASSERT_TRUE(StepUntil([&] { return r->downloadedBytes() >= 4; }));
         // One second past the limit: with the time-out of 30 set below, this steps by 31.
         Step(r->timeout + 1.f);
       }},
  };
  for (const Case& c : cases) {
    const std::string target = dir.Write("f.txt", "old");
    // The case name chooses the route, so renaming "http error" would send that case to /slow,
    // where nothing makes it fail.
    auto request = Download(std::string(c.name) == "http error" ? "/missing" : "/slow", target);
    request->timeout = 30;
    request->Send();
    c.fail(request);
    ASSERT_TRUE(Finish(request)) << c.name;
    EXPECT_NE(request->result(), WebRequest::Result::Success) << c.name;
    // Holds for all three failures: received bytes go to the temporary file first and reach the
    // target only after success.
    EXPECT_EQ(dir.Read("f.txt"), "old") << c.name;
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::string>{"f.txt"}) << c.name;
  }
}

TEST_F(FileHandlerTest, UnwritableTargetIsADataProcessingError) {
  // A regular file takes the place of the parent folder, so neither the folder nor the file can be
  // made. The server's answer is fine, which is why the result is a processing error and not a
  // protocol error.
  dir.Write("blocker", "a file where a folder should be");
  auto request = Run(Download("/file", (dir.path() / "blocker" / "f.txt").string()));
  EXPECT_EQ(request->result(), WebRequest::Result::DataProcessingError);
  EXPECT_NE(request->error().find("Cannot create file '" + (dir.path() / "blocker" / "f.txt").string() + "'"),
            std::string::npos)
      << request->error();
}

// Decoding handlers, fed through file:// so only the handler is under test.
class DecodingHandlerTest : public nettest::WebTest {
 protected:
  // Writes the bytes to a file, attaches a new Handler and returns the finished request. Callers
  // may cast downloadHandler back to the same Handler type, because it was created here.
  template <class Handler>
  std::shared_ptr<WebRequest> Fetch(const std::string& file, const std::string& bytes) {
    auto request = WebRequest::Get("file://" + dir.Write(file, bytes));
    request->downloadHandler = std::make_shared<Handler>();
    return Run(request);
  }
  testsupport::TempDir dir;
};

TEST_F(DecodingHandlerTest, TextureFromPngOrError) {
  auto source = std::make_shared<Texture>(3, 2);
  // The marked pixel sits in the far corner of a 3 by 2 image, so swapped sides or flipped rows
  // would move it.
  source->SetPixel(2, 1, Rgba8{10, 20, 30, 255});
  auto request = Fetch<TextureDownloadHandler>("t.png", source->EncodeToPNG());
  ASSERT_EQ(request->result(), WebRequest::Result::Success) << request->error();
  auto& texture = static_cast<TextureDownloadHandler&>(*request->downloadHandler).texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  EXPECT_EQ(texture->GetPixel(2, 1).g, 20);

  auto bad = Fetch<TextureDownloadHandler>("bad.png", "not an image");
  EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
  // rfind with position 0 tests for a prefix; the decoder's own detail after the colon is left
  // open.
  EXPECT_EQ(bad->error().rfind("Cannot decode the downloaded texture: ", 0), 0u) << bad->error();
  EXPECT_EQ(static_cast<TextureDownloadHandler&>(*bad->downloadHandler).texture(), nullptr);
  // The request takes over the handler's message unchanged.
  EXPECT_EQ(bad->downloadHandler->error(), bad->error());
}

TEST_F(DecodingHandlerTest, AudioClipNamedAfterTheUrlOrError) {
  // 441 samples at 44100 per second are a hundredth of a second of sound, enough to check length
  // and rate.
  auto clip = AudioClip::Create("x", 441, 1, 44100);
  auto request = Fetch<DownloadHandlerAudioClip>("sounds/beep.wav", clip->EncodeToWav());
  ASSERT_EQ(request->result(), WebRequest::Result::Success) << request->error();
  auto& got = static_cast<DownloadHandlerAudioClip&>(*request->downloadHandler).audioClip();
  ASSERT_NE(got, nullptr);
  // The name comes from the last part of the URL without its extension; neither the folder sounds
  // nor the original name x is kept.
  EXPECT_EQ(got->name, "beep");
  EXPECT_EQ(got->samples(), 441);
  EXPECT_EQ(got->frequency(), 44100);

  // Begins like a real WAV file, so looking at the first four bytes would not be enough to refuse
  // it.
  auto bad = Fetch<DownloadHandlerAudioClip>("bad.wav", "RIFF....junk");
  EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
  EXPECT_EQ(bad->error().rfind("Cannot decode the downloaded audio clip: ", 0), 0u) << bad->error();
}

TEST_F(DecodingHandlerTest, AssetBundleOrError) {
  AssetBundleWriter writer("net_test.bundle");
  ASSERT_TRUE(writer.AddFile("hello.txt", "hello"));
  auto bytes = writer.ToBytes();
  // ToBytes can come back empty, so this must hold before the result is dereferenced below.
  ASSERT_TRUE(bytes);
  auto request = Fetch<BundleDownloadHandler>("net_test.bundle", *bytes);
  ASSERT_EQ(request->result(), WebRequest::Result::Success) << request->error();
  auto bundle = static_cast<BundleDownloadHandler&>(*request->downloadHandler).assetBundle();
  ASSERT_NE(bundle, nullptr);
  // The file was added as hello.txt but is found without its extension.
  EXPECT_TRUE(bundle->Contains("hello"));
  bundle->Unload(true);

  auto bad = Fetch<BundleDownloadHandler>("bad.bundle", "not a zip");
  EXPECT_EQ(bad->result(), WebRequest::Result::DataProcessingError);
  EXPECT_EQ(bad->error().rfind("Cannot load the downloaded asset bundle: ", 0), 0u) << bad->error();
}

TEST_F(DecodingHandlerTest, HttpErrorSkipsDecoding) {
  auto s = std::make_unique<httplib::Server>();
  s->Get("/img", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("<html>not found</html>", "text/html");
  });
  TestServer server(std::move(s));
  auto request = WebRequest::Get(server.Url("/img"));
  request->downloadHandler = std::make_shared<TextureDownloadHandler>();
  Run(request);
  EXPECT_EQ(request->result(), WebRequest::Result::ProtocolError);
  EXPECT_EQ(request->error(), "HTTP/1.1 404 Not Found");
  // The HTML page is no image, so an attempt to decode it would have left an error here. The body
  // stays available as text for the caller.
  EXPECT_EQ(request->downloadHandler->error(), "");
  EXPECT_EQ(request->downloadHandler->text(), "<html>not found</html>");
}

// A buffer with a limit refuses a body that grows past it while it arrives,
// announced or not.
class BoundedBufferTest : public nettest::WebTest {
 protected:
  static constexpr size_t kLimit = 4096;
  // 67108864 bytes, 16384 times the limit, so a client that stops early is easy to tell from one
  // that reads to the end.
  static constexpr size_t kEndless = size_t{64} << 20;  // the server stops here by itself

  BoundedBufferTest() {
    auto s = std::make_unique<httplib::Server>();
    // No Content-Length: chunks until the client goes away (or kEndless).
    s->Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndless) {
          sink.done();
          return true;
        }
        const std::string chunk(1024, 'x');
        // A failed write means that the client has gone; returning false ends the answer, and the
        // piece is not counted in streamed.
        if (!sink.write(chunk.data(), chunk.size())) return false;
        streamed += chunk.size();
        return true;
      });
    });
    // The query value n sets the body length, and set_content announces that length in the
    // headers.
    s->Get("/announced", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'y'), "text/plain");
    });
    server = std::make_unique<TestServer>(std::move(s));
  }

  std::shared_ptr<WebRequest> Fetch(const std::string& path) {
    auto request = WebRequest::Get(server->Url(path));
    request->downloadHandler = std::make_shared<BufferDownloadHandler>(kLimit);
    return Run(request);
  }

  // Atomic because the server's thread adds to it while the test's thread reads it.
  std::atomic<size_t> streamed{0};
  std::unique_ptr<TestServer> server;
};

TEST_F(BoundedBufferTest, ABodyPastTheLimitFailsWhileItArrives) {
  const std::string tooLarge = "the answer is larger than 4096 bytes";
  struct Case {
    std::string path;
    WebRequest::Result result;
    size_t kept;
  };
  // The limit itself is allowed: 4096 bytes pass and 4097 fail. A refused body leaves 0 bytes in
  // the handler, not the first 4096, so a cut-off answer cannot be taken for a whole one. The last
  // row has no announced length, so there the limit can only be noticed by counting what arrives.
  const Case cases[] = {
      {"/announced?n=4096", WebRequest::Result::Success, 4096},
      {"/announced?n=4097", WebRequest::Result::DataProcessingError, 0},
      {"/announced?n=1000000", WebRequest::Result::DataProcessingError, 0},
      {"/stream", WebRequest::Result::DataProcessingError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto request = Fetch(c.path);
    EXPECT_EQ(request->result(), c.result);
    EXPECT_EQ(request->error(), c.result == WebRequest::Result::Success ? "" : tooLarge);
    EXPECT_EQ(request->downloadHandler->data().size(), c.kept);
  }
  // Refused early: the server noticed the client going away long before its end.
  EXPECT_LT(streamed.load(), kEndless);
}

TEST_F(BoundedBufferTest, LocalFilesKeepTheLimitAndZeroMeansNone) {
  testsupport::TempDir dir;
  const std::string file = "file://" + dir.Write("big.txt", std::string(kLimit + 1, 'z'));
  auto bounded = WebRequest::Get(file);
  bounded->downloadHandler = std::make_shared<BufferDownloadHandler>(kLimit);
  Run(bounded);
  EXPECT_EQ(bounded->result(), WebRequest::Result::DataProcessingError);
  EXPECT_EQ(bounded->error(), "the answer is larger than 4096 bytes");

  // No handler is set here, so the one that comes with the request is used, and it keeps all 4097
  // bytes.
  auto unbounded = Run(WebRequest::Get(file));
  EXPECT_EQ(unbounded->result(), WebRequest::Result::Success);
  EXPECT_EQ(unbounded->downloadHandler->text().size(), kLimit + 1);
}
