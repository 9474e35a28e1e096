// https against an in-process TLS server with the development certificates:
// validation always on, the extra CA file, public-key pins.
#include "engine/log.h"
#include "net_test_support.h"

using namespace engine;
using nettest::Certificates;
using nettest::TestServer;

namespace {

// Gives a request one fixed pin string through the CertificateCheck interface, so each test can
// choose what the server's key is compared with.
class PinnedKey : public CertificateCheck {
 public:
  explicit PinnedKey(std::string pin) : pin_(std::move(pin)) {}
  std::string PinnedPublicKey() const override { return pin_; }

 private:
  std::string pin_;
};

// Each test gets a TLS server and a plain http one. The TLS server's /downgrade route redirects to
// the plain one, so both have to be up before that route is requested. No CA is trusted here; a
// test that wants the handshake to succeed sets the extra CA file itself.
class TlsTest : public nettest::WebTest {
 protected:
  TlsTest() {
    auto s = nettest::NewTlsServer();
    s->Get("/secret", [](const httplib::Request&, httplib::Response& res) { res.set_content("safe", "text/plain"); });
    // The handler captures this and reads plain only when a request arrives, which is why it can
    // be registered before plain is created further down.
    s->Get("/downgrade",
           [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(plain->Url("/plain")); });
    server = std::make_unique<TestServer>(std::move(s), "https");
    auto p = std::make_unique<httplib::Server>();
    p->Get("/plain", [](const httplib::Request&, httplib::Response& res) { res.set_content("clear", "text/plain"); });
    plain = std::make_unique<TestServer>(std::move(p));
  }

  std::string ServerPin() {
    std::string error;
    std::string pin = devtools::PublicKeyPin(Certificates().serverCertPath, &error);
    // rfind with position 0 can match only at the very start, so this is a prefix test. It is an
    // EXPECT because ASSERT macros need a function returning void; after a failure the string is
    // still returned.
    EXPECT_EQ(pin.rfind("sha256//", 0), 0u) << error;
    return pin;
  }

  std::unique_ptr<TestServer> server, plain;
};

}  // namespace

// Sets no CA file, so it relies on none being in force when it starts.
TEST_F(TlsTest, UntrustedCertificateFails) {
  auto request = Run(WebRequest::Get(server->Url("/secret")));
  EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->error(), "Unable to complete SSL connection");
  // The handshake fails before any request is sent, so not even part of the body may reach the
  // handler.
  EXPECT_EQ(request->downloadHandler->text(), "");
}

TEST_F(TlsTest, TrustedThroughTheExtraCaForBothLoopbackNames) {
  WebRequest::SetExtraCaFile(Certificates().caCertPath);
  EXPECT_EQ(WebRequest::extraCaFile(), Certificates().caCertPath);
  // The same server is reached once by address and once by name, so its certificate has to be
  // valid for both.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    auto request = Run(WebRequest::Get(server->Url("/secret", host)));
    EXPECT_EQ(request->result(), WebRequest::Result::Success) << host << ": " << request->error();
    EXPECT_EQ(request->downloadHandler->text(), "safe");
  }
  // Taking the CA away again applies to the next connection.
  WebRequest::SetExtraCaFile("");
  // The same URL has just succeeded, so the removed CA is what makes this request fail.
  auto request = Run(WebRequest::Get(server->Url("/secret")));
  EXPECT_EQ(request->error(), "Unable to complete SSL connection");
}

TEST_F(TlsTest, ACaTakenAwayWhileATransferIsInFlightIsNotTrustedByNewConnections) {
  WebRequest::SetExtraCaFile(Certificates().caCertPath);
  ASSERT_EQ(Run(WebRequest::Get(server->Url("/secret")))->result(), WebRequest::Result::Success);
  // Declared before the server whose handler refers to it: locals are destroyed in reverse order,
  // so the gate outlives that server.
  nettest::Gate gate;
  auto s = nettest::NewTlsServer();
  s->Get("/held", [&](const httplib::Request&, httplib::Response& res) {
    gate.Pass();
    res.set_content("late", "text/plain");
  });
  TestServer held(std::move(s), "https");
  auto inFlight = WebRequest::Get(held.Url("/held"));
  inFlight->Send();
  // Once the handler has been entered the handshake is over, so this transfer was accepted under
  // the CA and is still open when the CA is taken away.
  ASSERT_TRUE(StepUntil([&] { return gate.entered(); }));
  // The shared CA store cannot be dropped with a transfer in flight.
  WebRequest::SetExtraCaFile("");
  // Goes to the other server, so it needs a connection of its own while the held one is still
  // open.
  auto refused = Run(WebRequest::Get(server->Url("/secret")));
  EXPECT_EQ(refused->error(), "Unable to complete SSL connection");
  gate.Open();
  ASSERT_TRUE(Finish(inFlight));
  // The CA's removal affects new handshakes only; a connection already accepted runs to its end.
  EXPECT_EQ(inFlight->result(), WebRequest::Result::Success);
  // Asked again with no transfer left in flight, so trust must not come back once the held one has
  // finished.
  EXPECT_EQ(Run(WebRequest::Get(server->Url("/secret")))->error(), "Unable to complete SSL connection");
}

TEST_F(TlsTest, UnreadableCaFileIsLoggedAndTrustsNothingMore) {
  // Capturing has to start before the setter is called, because the message is expected from the
  // setter itself and not from the first request.
  LogCapture log;
  WebRequest::SetExtraCaFile("/nonexistent/ca.pem");
  EXPECT_TRUE(log.Contains("WebRequest: cannot read CA file '/nonexistent/ca.pem': No such file or directory"));
  auto request = Run(WebRequest::Get(server->Url("/secret")));
  EXPECT_EQ(request->error(), "Unable to complete SSL connection");
}

TEST_F(TlsTest, PinnedKeyMustMatch) {
  WebRequest::SetExtraCaFile(Certificates().caCertPath);
  std::string error;
  // The pin of the CA's own key: it belongs to the issuer the request trusts, but it is not the
  // key the server presents.
  const std::string caPin = devtools::PublicKeyPin(Certificates().caCertPath, &error);
  struct Case {
    std::string pin;
    bool ok;
  };
  // A semicolon separates alternative pins and one match is enough: the CA's pin alone is refused,
  // but followed by the server's pin it passes. The extra CA is set for every case, so a refusal
  // comes from the pin and not from an untrusted certificate.
  for (const Case& c : {Case{ServerPin(), true}, Case{caPin, false}, Case{caPin + ";" + ServerPin(), true},
                        Case{"sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false}}) {
    auto request = WebRequest::Get(server->Url("/secret"));
    request->certificateCheck = std::make_shared<PinnedKey>(c.pin);
    Run(request);
    if (c.ok) {
      EXPECT_EQ(request->result(), WebRequest::Result::Success) << c.pin << ": " << request->error();
    } else {
      EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError) << c.pin;
      // A pin mismatch gives the same text as an untrusted certificate, so the message alone
      // doesn't tell the two apart.
      EXPECT_EQ(request->error(), "Unable to complete SSL connection");
    }
  }
}

TEST_F(TlsTest, PinIsCheckedOnAConnectionKeptAliveWithoutOne) {
  WebRequest::SetExtraCaFile(Certificates().caCertPath);
  std::mutex mutex;
  std::vector<int> ports;
  auto s = nettest::NewTlsServer();
  // Records the client's port for each request that gets this far. Two requests from the same port
  // came over one connection. The handler runs on a server thread, hence the mutex.
  s->Get("/port", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    ports.push_back(req.remote_port);
    res.set_content("ok", "text/plain");
  });
  TestServer keepAlive(std::move(s), "https", true);
  for (int i = 0; i < 2; ++i) {
    auto request = Run(WebRequest::Get(keepAlive.Url("/port")));
    ASSERT_EQ(request->result(), WebRequest::Result::Success) << request->error();
  }
  {
    // The extra block releases the lock before the next request. The same thread locks this mutex
    // again at the end of the test, and std::mutex must not be locked twice by one thread.
    std::lock_guard lock(mutex);
    ASSERT_EQ(ports.size(), 2u);
    ASSERT_EQ(ports[0], ports[1]);  // the connection is reused
  }
  // An unpinned connection to this host is open at this point. Simply reusing it would skip the
  // comparison with the pin.
  auto pinned = WebRequest::Get(keepAlive.Url("/port"));
  pinned->certificateCheck = std::make_shared<PinnedKey>("sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=");
  Run(pinned);
  EXPECT_EQ(pinned->error(), "Unable to complete SSL connection");
  std::lock_guard lock(mutex);
  // Still the two earlier entries: the refused request never reached the handler.
  EXPECT_EQ(ports.size(), 2u);
}

TEST_F(TlsTest, HttpsNeverFollowsARedirectToPlainHttp) {
  // With the CA trusted the first hop succeeds, so the error below comes from the redirect and not
  // from the handshake.
  WebRequest::SetExtraCaFile(Certificates().caCertPath);
  auto request = Run(WebRequest::Get(server->Url("/downgrade")));
  EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->error(), "Unsupported protocol");
  EXPECT_EQ(request->downloadHandler->text(), "");
  // Plain http itself is allowed at this layer.
  auto direct = Run(WebRequest::Get(plain->Url("/plain")));
  // Also shows that the plain server was up and answering, so the redirect was refused and didn't
  // merely fail to connect.
  EXPECT_EQ(direct->downloadHandler->text(), "clear");
}
