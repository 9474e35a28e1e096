// The WebSocket client against an in-process TLS channel server: events and
// operations on the main thread, frames held until a dispatch, certificate
// checks, failures, closing from either side.
#include "sdk/websocket/web_socket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "engine/net/net_test_support.h"
#include "support/test_player.h"
#include "support/tls_fault_certificates.h"
#include "tools/common/channel_server.h"
#include "web_socket_recorder.h"

namespace {

using sdk::WebSocket;
using sdk::WebSocketCloseCode;
using sdk::WebSocketState;
using sdk::WebSocketUrl;
using wstest::Recorder;

// ---- addresses --------------------------------------------------------

TEST(WebSocketUrlTest, ReadsTheSecureAddressForms) {
  // The host is the bare name or address to connect to, while hostHeader is the form the server
  // sees. The header keeps the brackets of an IPv6 address and names the port only when it is not
  // 443: "[::1]:9000" gives the host "::1" and the header "[::1]:9000", but "h.test:443" gives
  // just "h.test".
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    const char* target;
    const char* hostHeader;
  };
  const Case cases[] = {
      {"wss://chat.example.test/acc", "chat.example.test", "443", "/acc", "chat.example.test"},
      {"wss://127.0.0.1:8443/acc", "127.0.0.1", "8443", "/acc", "127.0.0.1:8443"},
      {"WSS://Chat.Example.test", "Chat.Example.test", "443", "/", "Chat.Example.test"},
      {"wss://h.test:443/a/b?x=1&y=2", "h.test", "443", "/a/b?x=1&y=2", "h.test"},
      {"wss://h.test?x=1", "h.test", "443", "/?x=1", "h.test"},
      {"wss://[::1]:9000/acc", "::1", "9000", "/acc", "[::1]:9000"},
      {"wss://[::1]/", "::1", "443", "/", "[::1]"},
  };
  for (const auto& c : cases) {
    std::string error;
    auto url = WebSocketUrl::Parse(c.url, &error);
    // Stops the test here on a refused address, since the checks below dereference the result.
    ASSERT_TRUE(url) << c.url << ": " << error;
    EXPECT_EQ(url->host, c.host) << c.url;
    EXPECT_EQ(url->port, c.port) << c.url;
    EXPECT_EQ(url->target, c.target) << c.url;
    EXPECT_EQ(url->hostHeader, c.hostHeader) << c.url;
  }
}

TEST(WebSocketUrlTest, RefusesEverythingElseWithAReason) {
  struct Case {
    const char* url;
    const char* error;
  };
  // The texts are compared whole, so rewording a message in the parser means changing it here too.
  // Ports 0 and 65536 lie just outside either end of the range. The row with CR LF matters because
  // the target becomes part of an HTTP request, where a line break would start another header.
  const Case cases[] = {
      {"ws://chat.example.test/acc", "the address must start with wss://"},
      {"https://chat.example.test/acc", "the address must start with wss://"},
      {"", "the address must start with wss://"},
      {"wss://", "the address has no host"},
      {"wss:///acc", "the address has no host"},
      {"wss://:443/acc", "the address has no host"},
      {"wss://user:pw@chat.example.test/acc", "the address must not carry user info"},
      {"wss://chat.example.test/acc#top", "the address must not have a fragment"},
      {"wss://chat.example.test/a c", "the address holds white space or control characters"},
      {"wss://chat.example.test/acc\r\nX-Evil: 1", "the address holds white space or control characters"},
      {"wss://chat.example.test:0/acc", "the port must be a number from 1 to 65535"},
      {"wss://chat.example.test:65536/acc", "the port must be a number from 1 to 65535"},
      {"wss://chat.example.test:44x/acc", "the port must be a number from 1 to 65535"},
      {"wss://chat.example.test:/acc", "the port must be a number from 1 to 65535"},
      {"wss://chat_example%2e.test/acc", "the host name is not valid"},
      {"wss://[::1/acc", "the address has an unclosed [ in its host"},
      {"wss://[nothost]/acc", "the host name is not valid"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(WebSocketUrl::Parse(c.url, &error)) << c.url;
    EXPECT_EQ(error, c.error) << c.url;
  }
}

// ---- the client against a server ---------------------------------------

class WebSocketTest : public testsupport::PlayerTest {
 protected:
  // Both settings are static and so shared by every client in the process. The extra CA has to be
  // in place before a test connects, or the handshake with the development certificate fails
  // verification, as the "untrusted CA" case further down shows.
  WebSocketTest() {
    WebSocket::SetPumpWaitMilliseconds(5);
    engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath);
  }
  // Puts both static settings back, so that a later test in the same process does not inherit
  // them.
  ~WebSocketTest() override {
    WebSocket::SetPumpWaitMilliseconds(0);
    engine::WebRequest::SetExtraCaFile("");
  }

  // Takes the certificates as an argument so that a test can run a second server with a different
  // identity beside the fixture's own.
  static std::unique_ptr<devtools::ChannelServer> NewServer(const devtools::DevCertificates& certs) {
    return std::make_unique<devtools::ChannelServer>(certs.serverCertPath, certs.serverKeyPath);
  }

  // A client connected to the server, with its recorder.
  void Open(WebSocket& ws, Recorder& rec) {
    // The operation is kept in the fixture because it outlives this helper: it is done when the
    // connection ends, not when it opens. A failed ASSERT below returns from this helper only, and
    // the calling test carries on.
    connect = ws.Connect();
    EXPECT_EQ(ws.State(), WebSocketState::Connecting);
    ASSERT_TRUE(StepUntil([&] { return rec.Saw("open"); })) << ::testing::PrintToString(rec.events);
    EXPECT_EQ(ws.State(), WebSocketState::Open);
  }

  // Steps frames until the operation is done and returns false if that does not happen in time,
  // which is why callers wrap it in an ASSERT or EXPECT.
  bool Finish(const std::shared_ptr<sdk::WebSocketOperation>& op) {
    return StepUntil([&] { return op->isDone(); });
  }

  std::unique_ptr<devtools::ChannelServer> server = NewServer(nettest::Certificates());
  std::shared_ptr<sdk::WebSocketOperation> connect;
};

TEST_F(WebSocketTest, OpensSendsReceivesAndClosesOnTheMainThread) {
  WebSocket ws(server->Url("/acc?room=1"));
  Recorder rec(ws);
  Open(ws, rec);
  // The client can report its open before the server has noted the handshake, so the test waits
  // for the server's count before it reads the list.
  ASSERT_TRUE(server->WaitFor([&] { return server->HandshakeCount() == 1; }));
  const auto handshake = server->Handshakes().front();
  EXPECT_EQ(handshake.target, "/acc?room=1");
  EXPECT_EQ(handshake.host, "127.0.0.1:" + std::to_string(server->port()));
  EXPECT_EQ(handshake.userAgent, "appcradle");

  auto sent = ws.SendText("{\"cmd\":\"hello\"}");
  ASSERT_TRUE(Finish(sent));
  EXPECT_TRUE(sent->succeeded()) << sent->error();
  ASSERT_TRUE(server->WaitFor([&] { return server->ReceivedCount() == 1; }));
  EXPECT_EQ(server->Received(), (std::vector<std::string>{"{\"cmd\":\"hello\"}"}));

  // Frames wait in the queue until the owner dispatches them.
  server->Push("one");
  // The explicit length keeps the zero byte, where a plain literal would end at it. The expected
  // event is built the same way: 8 characters of "message " and 3 of payload make 11.
  server->PushBinary(std::string("t\0o", 3));
  server->Push("three");
  ASSERT_TRUE(StepUntil([&] { return ws.queuedMessageCount() == 3; }));
  EXPECT_EQ(rec.events, (std::vector<std::string>{"open"}));
  ws.DispatchMessageQueue();
  EXPECT_EQ(ws.queuedMessageCount(), 0u);
  EXPECT_EQ(rec.events,
            (std::vector<std::string>{"open", "message one", std::string("message t\0o", 11), "message three"}));

  EXPECT_FALSE(connect->isDone());  // it lasts as long as the connection
  // Close() only starts the closing handshake: the state is Closing right away, and the close
  // event comes while frames are stepped. A normal close counts as success for the connect
  // operation as well.
  auto closed = ws.Close();
  EXPECT_EQ(ws.State(), WebSocketState::Closing);
  ASSERT_TRUE(Finish(closed));
  EXPECT_TRUE(closed->succeeded());
  EXPECT_EQ(rec.events.back(), "close 1000");
  EXPECT_EQ(ws.State(), WebSocketState::Closed);
  EXPECT_TRUE(connect->isDone());
  EXPECT_TRUE(connect->succeeded()) << connect->error();
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1000);
  EXPECT_FALSE(rec.offMainThread);

  // Closing a closed client is done at once and reports nothing more.
  const size_t seen = rec.events.size();
  EXPECT_TRUE(ws.Close()->succeeded());
  // Gives a stray second close event a few frames to show up before the count is compared.
  StepFrames(3);
  EXPECT_EQ(rec.events.size(), seen);
}

TEST_F(WebSocketTest, ReconnectsOnTheSameClient) {
  WebSocket ws(server->Url());
  Recorder rec(ws);
  Open(ws, rec);
  // The close has to finish first, because Connect() on a client that is still connected fails at
  // once.
  ASSERT_TRUE(Finish(ws.Close()));
  // Without this the "open" of the first connection would satisfy the wait in Open(), which would
  // then return before the second one is up.
  rec.events.clear();
  Open(ws, rec);
  EXPECT_TRUE(server->WaitFor([&] { return server->HandshakeCount() == 2; }));
  EXPECT_TRUE(Finish(ws.SendText("again")));
  ASSERT_TRUE(server->WaitFor([&] { return server->ReceivedCount() == 1; }));
}

TEST_F(WebSocketTest, TheServersCloseCodeReachesTheCloseHandler) {
  WebSocket ws(server->Url());
  Recorder rec(ws);
  Open(ws, rec);
  server->Push("last words");
  server->CloseAll(4000);
  ASSERT_TRUE(Finish(connect));
  EXPECT_TRUE(connect->succeeded()) << connect->error();
  // The close event does not wait for a dispatch but messages do, so "close 4000" is recorded
  // ahead of a message that was sent before it. A close frame from the server, even with an
  // application code, still ends the connect operation in success.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "close 4000"}));
  EXPECT_EQ(ws.State(), WebSocketState::Closed);
  // A frame that came before the close is still handed over.
  ws.DispatchMessageQueue();
  EXPECT_EQ(rec.events.back(), "message last words");
}

TEST_F(WebSocketTest, AConnectionThatFailsReportsAnErrorThenAnAbnormalClose) {
  auto otherName = NewServer(testsupport::TlsFaults().otherHost);
  int refusedPort = 0;
  {
    // Borrows a port that was just in use: the probe server is gone at the end of this block, so a
    // connection to its port is refused.
    auto probe = NewServer(nettest::Certificates());
    refusedPort = probe->port();
  }
  const std::string base = server->Url();
  struct Case {
    const char* name;
    std::string url;
    std::string caFile;
    std::string error;  // the start of the error text
  };
  const std::string trusted = nettest::Certificates().caCertPath;
  const Case cases[] = {
      {"untrusted CA", server->Url(), "",
       "WebSocket 127.0.0.1:" + std::to_string(server->port()) + ": TLS handshake failed: certificate verify failed"},
      {"certificate for another name", otherName->Url(), testsupport::TlsFaults().trustedCas,
       "WebSocket 127.0.0.1:" + std::to_string(otherName->port()) +
           ": TLS handshake failed: certificate verify failed"},
      {"connection refused", "wss://127.0.0.1:" + std::to_string(refusedPort) + "/acc", trusted,
       "WebSocket 127.0.0.1:" + std::to_string(refusedPort) + ": connect failed: Connection refused"},
      {"plain ws", "ws://127.0.0.1:" + std::to_string(server->port()) + "/acc", trusted,
       "WebSocket: the address must start with wss://"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the CA file the fixture set, for this case only. With it left out, the same server
    // that the other tests accept is refused.
    engine::WebRequest::SetExtraCaFile(c.caFile);
    WebSocket ws(c.url);
    Recorder rec(ws);
    // Even an address that does not parse goes through the operation and the events rather than an
    // exception. Its error text has no host and port, as none could be read.
    auto op = ws.Connect();
    ASSERT_TRUE(Finish(op));
    // Exactly two events also means that no "open" came first. The ASSERT guards the indexing
    // below.
    ASSERT_EQ(rec.events.size(), 2u) << ::testing::PrintToString(rec.events);
    EXPECT_EQ(rec.events[0].rfind("error: " + c.error, 0), 0u) << rec.events[0];
    EXPECT_EQ(rec.events[1], "close 1006");
    // Skips the 7 characters of "error: " that the recorder adds, leaving the text that OnError
    // received, which must equal the operation's own error.
    EXPECT_EQ(op->error(), rec.events[0].substr(7));
    EXPECT_EQ(ws.State(), WebSocketState::Closed);
  }
  // Each case fails before the WebSocket upgrade, so neither server may have counted a handshake.
  EXPECT_EQ(server->HandshakeCount(), 0u);
  EXPECT_EQ(otherName->HandshakeCount(), 0u);
}

TEST_F(WebSocketTest, AHostNameTheCertificateNamesIsAccepted) {
  WebSocket ws("wss://localhost:" + std::to_string(server->port()) + "/acc");
  Recorder rec(ws);
  Open(ws, rec);
  ASSERT_TRUE(server->WaitFor([&] { return server->HandshakeCount() == 1; }));
  // The name from the address is sent on as the Host header, not the IP address it resolves to.
  EXPECT_EQ(server->Handshakes().front().host, "localhost:" + std::to_string(server->port()));
}

TEST_F(WebSocketTest, ATooLargeFrameEndsTheConnectionWithTooBig) {
  WebSocket ws(server->Url(), {.maxMessageBytes = 1024});
  Recorder rec(ws);
  Open(ws, rec);
  server->Push(std::string(1024, 'y'));  // at the limit
  server->Push(std::string(4096, 'x'));
  ASSERT_TRUE(Finish(connect));
  // The limit is inclusive, so the 1024 byte message was accepted, but it sits in the queue and is
  // no event yet. The three events are the open, the error and the close; the message follows only
  // after the dispatch at the end.
  ASSERT_EQ(rec.events.size(), 3u) << ::testing::PrintToString(rec.events);
  EXPECT_EQ(rec.events[1], "error: WebSocket 127.0.0.1:" + std::to_string(server->port()) +
                               ": read failed: a message is larger than 1024 bytes");
  EXPECT_EQ(rec.events[2], "close 1009");
  // The server is told the same code, 1009, that the client's own close handler got.
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1009);
  ws.DispatchMessageQueue();
  EXPECT_EQ(rec.events.back(), "message " + std::string(1024, 'y'));
}

TEST_F(WebSocketTest, ADroppedConnectionIsAnErrorAndAnAbnormalClose) {
  WebSocket ws(server->Url());
  Recorder rec(ws);
  Open(ws, rec);
  server->DropAll();
  ASSERT_TRUE(Finish(connect));
  ASSERT_EQ(rec.events.size(), 3u) << ::testing::PrintToString(rec.events);
  // Only the start is compared, because the rest of the text is the cause of the failed read and
  // is not fixed here. Unlike a close with a code from the server, a drop makes the connect
  // operation fail.
  EXPECT_EQ(rec.events[1].rfind("error: WebSocket 127.0.0.1:" + std::to_string(server->port()) + ": read failed: ", 0),
            0u)
      << rec.events[1];
  EXPECT_EQ(rec.events[2], "close 1006");
  EXPECT_FALSE(connect->succeeded());
}

TEST_F(WebSocketTest, SendingWhileNotOpenFailsAndSendsNothing) {
  WebSocket ws(server->Url());
  Recorder rec(ws);
  // A refused send returns an operation that is already done and carries the error. Nothing is
  // kept for later: once the connection opens, the server receives "in time" alone.
  auto before = ws.SendText("early");
  EXPECT_TRUE(before->isDone());
  EXPECT_EQ(before->error(), "the connection is not open");
  connect = ws.Connect();
  auto connecting = ws.SendText("still early");
  EXPECT_EQ(connecting->error(), "the connection is not open");
  ASSERT_TRUE(StepUntil([&] { return rec.Saw("open"); }));
  ASSERT_TRUE(Finish(ws.SendText("in time")));
  ASSERT_TRUE(server->WaitFor([&] { return server->ReceivedCount() == 1; }));
  EXPECT_EQ(server->Received(), (std::vector<std::string>{"in time"}));
}

TEST_F(WebSocketTest, ASecondConnectWhileConnectedFailsAtOnce) {
  WebSocket ws(server->Url());
  Recorder rec(ws);
  Open(ws, rec);
  auto again = ws.Connect();
  EXPECT_TRUE(again->isDone());
  EXPECT_EQ(again->error(), "the client is connected already");
  // Leaves time for a second handshake or an extra event to appear. The refusal belongs to the new
  // operation alone, and the first connection and its operation go on untouched.
  StepFrames(5);
  EXPECT_EQ(server->HandshakeCount(), 1u);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"open"}));
  EXPECT_FALSE(connect->isDone());
}

TEST_F(WebSocketTest, ClosingWhileConnectingAbandonsTheConnection) {
  // Set before connecting, so that the handshake hangs. Waiting for the accept then makes sure
  // that Close() lands in the middle of connecting rather than before it began.
  server->SetStall(true);
  WebSocket ws(server->Url());
  Recorder rec(ws);
  connect = ws.Connect();
  ASSERT_TRUE(server->WaitFor([&] { return server->Accepted() == 1; }));
  auto closed = ws.Close();
  ASSERT_TRUE(Finish(closed));
  EXPECT_TRUE(connect->isDone());
  // Giving up by choice is no error: there is a close event with the abnormal code, as no close
  // frame was exchanged, but no error event before it.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"close 1006"}));
  EXPECT_EQ(ws.State(), WebSocketState::Closed);
}

TEST_F(WebSocketTest, DestroyingAnOpenClientClosesItAsGoingAway) {
  auto ws = std::make_unique<WebSocket>(server->Url());
  Recorder rec(*ws);
  Open(*ws, rec);
  ws.reset();
  ASSERT_TRUE(server->WaitFor([&] { return server->ClientCloseCodes().size() == 1; }));
  EXPECT_EQ(server->ClientCloseCodes().front(), 1001);
  StepFrames(3);  // the pump of the gone client removes itself
  // Destruction raises no close event. Tests that end with an open client depend on this, as their
  // recorder is declared after the client and is destroyed first, while the client still holds
  // handlers that point to it.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"open"}));
}

TEST_F(WebSocketTest, AHandlerMayDestroyTheClientMidDispatch) {
  auto ws = std::make_unique<WebSocket>(server->Url());
  Recorder rec(*ws);
  // Added after the recorder's handler, so "message a" is written down before the client goes. The
  // dispatch must stop there without touching the destroyed client, and "b" and "c" are dropped
  // with its queue.
  ws->OnMessage += [&](const std::vector<uint8_t>&) { ws.reset(); };
  Open(*ws, rec);
  server->PushMany({"a", "b", "c"});
  // All three must be queued before the dispatch, or there would be nothing left over to prove
  // that it stops.
  ASSERT_TRUE(StepUntil([&] { return ws->queuedMessageCount() == 3; }));
  ws->DispatchMessageQueue();
  EXPECT_EQ(ws, nullptr);
  EXPECT_EQ(rec.events, (std::vector<std::string>{"open", "message a"}));
}

TEST_F(WebSocketTest, AThrowingHandlerIsLoggedAndTheOthersRun) {
  engine::LogCapture log;
  WebSocket ws(server->Url());
  // Registered ahead of the recorder on purpose: Open() succeeds only if the recorder's handler
  // still runs after this one has thrown.
  ws.OnOpen += [] { throw std::runtime_error("boom"); };
  Recorder rec(ws);
  Open(ws, rec);
  EXPECT_TRUE(log.Contains("WebSocket: a handler failed: boom"));
}

TEST_F(WebSocketTest, ConnectNeedsARunningPlayer) {
  WebSocket ws(server->Url());
  // Takes the running player away after the client is built. Connect() then throws instead of
  // returning a failed operation, unlike the connection failures above.
  player_.reset();
  EXPECT_THROW(ws.Connect(), std::logic_error);
}

}  // namespace
