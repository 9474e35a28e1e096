// The shell's own web requests against the development server: trusted
// through the CA the server prints, refused without it, and a signed API post
// made the way the shell makes it.
#include "devserver_test_support.h"
#include "engine/net/web_request.h"

using devtest::kSigning;
using engine::WebRequest;

namespace {

// Runs the engine's WebRequest against a real server in the same process. The extra CA and the
// pump wait are static settings shared by all requests, so the constructor sets them and the
// destructor puts them back.
class DevServerTlsTest : public testsupport::PlayerTest {
 protected:
  DevServerTlsTest() {
    WebRequest::SetPumpWaitMilliseconds(5);
    WebRequest::SetExtraCaFile("");
    devtools::DevServerOptions options;
    options.contentDir = (dir.path() / "content").string();
    options.signing = kSigning;
    // The text holds a "+" and a "%20" so that any decoding on the way to the client would change
    // it.
    options.fixtures.Set("login", {200, "welcome a+b%20c"});
    dir.Write("content/1.0.0/files.txt", "lua/64/Main.lua|0123\n");
    std::string error;
    server = devtools::DevServer::Start(options, &error);
    // The constructor can only note a failed start, so each test checks the pointer again before
    // using it.
    EXPECT_TRUE(server) << error;
  }
  ~DevServerTlsTest() override {
    // Idle connections are closed here, while the server they lead to still exists; the members
    // are destroyed only after this body.
    WebRequest::CloseIdleConnections();
    WebRequest::SetExtraCaFile("");
    WebRequest::SetPumpWaitMilliseconds(0);
  }

  std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> request) {
    request->Send();
    // Sending only starts the request; stepping the player moves it on until it is done or the
    // limit of 2000 is reached.
    EXPECT_TRUE(StepUntil([&] { return request->isDone(); }, 2000)) << request->url;
    return request;
  }

  // Declared before the server, so it is destroyed after it and the content folder exists as long
  // as the server does.
  testsupport::TempDir dir;
  std::unique_ptr<devtools::DevServer> server;
};

}  // namespace

TEST_F(DevServerTlsTest, TheShellsRequestsTrustThePrintedCa) {
  ASSERT_TRUE(server);
  const std::string url = server->Url("/graphics/unityasset/android/1.0.0/files.txt?v=20240705020709");
  // This must run before the CA is set: the same URL fails here and succeeds below, so the CA file
  // is the only difference.
  auto refused = Run(WebRequest::Get(url));
  EXPECT_EQ(refused->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(refused->error(), "Unable to complete SSL connection");

  WebRequest::SetExtraCaFile(server->caFile());
  auto trusted = Run(WebRequest::Get(url));
  EXPECT_EQ(trusted->result(), WebRequest::Result::Success) << trusted->error();
  EXPECT_EQ(trusted->downloadHandler->text(), "lua/64/Main.lua|0123\n");
}

TEST_F(DevServerTlsTest, ASignedFormPostGetsTheFixtureAsItIs) {
  ASSERT_TRUE(server);
  WebRequest::SetExtraCaFile(server->caFile());
  const std::string body = "action=login&dvId=a%2Bb&loc=&noHistoryStack=1&locale=US";
  auto post =
      WebRequest::Post(server->Url("/qa/vesperhold/responder_ios.php"), body, "application/x-www-form-urlencoded");
  post->SetRequestHeader("Accept-Language", "en");
  // The signature covers the encoded body exactly as it is posted, with "%2B" and the empty "loc".
  post->SetRequestHeader("Tinaph", devtools::BodySignature(kSigning, body));
  Run(post);
  EXPECT_EQ(post->result(), WebRequest::Result::Success) << post->error();
  EXPECT_EQ(post->responseCode(), 200);
  EXPECT_EQ(post->downloadHandler->text(), "welcome a+b%20c");

  auto unsigned_ =
      WebRequest::Post(server->Url("/qa/vesperhold/responder_ios.php"), body, "application/x-www-form-urlencoded");
  Run(unsigned_);
  // The refusal is an HTTP answer, so it is a protocol error with a response code, unlike the
  // failed handshake in the test above.
  EXPECT_EQ(unsigned_->result(), WebRequest::Result::ProtocolError);
  EXPECT_EQ(unsigned_->responseCode(), 403);

  auto records = server->requests();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].FormValue("dvId"), "a+b");
  EXPECT_EQ(records[0].Header("Accept-Language"), "en");
  EXPECT_EQ(records[1].signature, "missing");
}
