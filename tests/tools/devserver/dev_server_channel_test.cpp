// The development server's channel, driven by the shell's own WebSocket
// client: frames recorded like requests (secrets masked), the greeting after
// a login on that connection only, and the admin push to every connection.
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devserver_test_support.h"
#include "engine/net/web_request.h"
#include "sdk/websocket/web_socket.h"
#include "tools/devserver/channel_endpoint.h"

using devtools::RecordedRequest;
using sdk::WebSocket;

namespace {

using Strings = std::vector<std::string>;

// The greeting depends on "cmd" alone; ChannelLoginFrameTest accepts a frame without "seq" or
// "data". The tests compare recorded bodies with these strings byte for byte, so a change in
// spacing here changes what they expect.
const char* const kLogin = R"({"seq":"1-100000","cmd":"login","data":{"userId":"p-7","appId":"room-1"}})";
const char* const kHeartbeat = R"({"seq":"2-100000","cmd":"heartbeat"})";
const char* const kGreeting = R"({"response":{"data":{"msg":"Welcome to the channel"}}})";
// Options() hands this to the server as a secret, and the first test sends it inside a frame to
// see the recorded body masked.
const char* const kSecret = "channel-secret-0123456789";

// One client of the channel and the frames it was pushed.
struct ChannelClient {
  // Both handlers capture this, so a client must stay at one address for as long as its socket can
  // call back. The fixture therefore holds clients by unique_ptr rather than by value in the
  // vector.
  explicit ChannelClient(const std::string& url) : ws(url) {
    ws.OnOpen += [this] { open = true; };
    ws.OnMessage += [this](const std::vector<uint8_t>& bytes) { received.emplace_back(bytes.begin(), bytes.end()); };
  }
  WebSocket ws;
  bool open = false;
  Strings received;
  std::shared_ptr<sdk::WebSocketOperation> connection;
};

// A test calls Start first, then Connect for each client, because the URL comes from the running
// server. Pushed frames are awaited with WaitForFrames and frames the server has read with
// WaitForRecordedFrames, since neither has happened yet when Send returns.
class DevServerChannelTest : public testsupport::PlayerTest {
 protected:
  DevServerChannelTest() { WebSocket::SetPumpWaitMilliseconds(5); }
  ~DevServerChannelTest() override {
    for (auto& c : clients) c.reset();  // closed while the server still answers
    server.reset();
    // This and the CA file are set through static calls, not on an object of this test, so they
    // are set again here for the tests that follow.
    WebSocket::SetPumpWaitMilliseconds(0);
    engine::WebRequest::SetExtraCaFile("");
  }

  devtools::DevServerOptions Options() {
    devtools::DevServerOptions o;
    o.signing = devtest::kSigning;
    o.channelGreeting = kGreeting;
    o.secrets = {kSecret};
    return o;
  }
  // Returns void because ASSERT_TRUE leaves the function with a plain return. The CA file can be
  // set only after the start, as its path is read from the running server.
  void Start(devtools::DevServerOptions options) {
    std::string error;
    server = devtools::DevServer::Start(std::move(options), &error);
    ASSERT_TRUE(server) << error;
    engine::WebRequest::SetExtraCaFile(server->caFile());
  }

  // The reference stays valid when later calls grow the vector, because the vector moves the
  // pointers and not the clients.
  ChannelClient& Connect() {
    clients.push_back(std::make_unique<ChannelClient>(server->channelUrl()));
    ChannelClient& c = *clients.back();
    c.connection = c.ws.Connect();
    // Waiting for either outcome lets a refused connection end the wait at once and report its own
    // error on the next line.
    EXPECT_TRUE(StepUntil([&] { return c.open || c.connection->isDone(); })) << "no open";
    EXPECT_TRUE(c.open) << c.connection->error();
    return c;
  }
  void Send(ChannelClient& c, const std::string& text) {
    // Success here means the client's send operation ended, not that the server has read the
    // frame.
    auto sent = c.ws.SendText(text);
    ASSERT_TRUE(StepUntil([&] { return sent->isDone(); }));
    ASSERT_TRUE(sent->succeeded()) << sent->error();
  }
  // Pumps until the client holds `count` pushed frames.
  bool WaitForFrames(ChannelClient& c, size_t count) {
    return StepUntil([&] {
      // The queue is dispatched on each step before counting, so that frames which have arrived
      // reach OnMessage and `received`.
      c.ws.DispatchMessageQueue();
      return c.received.size() >= count;
    });
  }
  // Leaves out the HTTP requests, such as admin pushes, that the server records in the same list.
  std::vector<RecordedRequest> Frames() const {
    std::vector<RecordedRequest> out;
    for (auto& r : server->requests())
      if (r.method == "WS") out.push_back(r);
    return out;
  }
  // Frames are recorded on the channel's thread: waits for the server to have read `count`.
  bool WaitForRecordedFrames(size_t count) {
    return StepUntil([&] { return Frames().size() >= count; });
  }
  httplib::Result AdminPush(const std::string& frame) {
    return devtest::HttpsClient(*server)->Post("/admin/channel/push", frame, "application/json");
  }

  testsupport::TempDir dir;
  std::unique_ptr<devtools::DevServer> server;
  std::vector<std::unique_ptr<ChannelClient>> clients;
};

}  // namespace

TEST_F(DevServerChannelTest, EveryFrameIsRecordedAndALoginIsGreeted) {
  auto options = Options();
  options.recordFile = (dir.path() / "record.jsonl").string();
  int hooked = 0;
  // The comparison adds 1 for a channel frame and 0 for the admin POST, so the count ends at 4
  // although five requests are recorded.
  options.onRequest = [&](const RecordedRequest& r) { hooked += r.method == "WS"; };
  Start(options);
  ChannelClient& client = Connect();

  Send(client, kHeartbeat);
  // The heartbeat is recorded before the login is sent, and the single frame received afterwards
  // is the greeting, so the heartbeat drew no answer.
  ASSERT_TRUE(WaitForRecordedFrames(1));
  Send(client, kLogin);
  ASSERT_TRUE(WaitForFrames(client, 1));
  EXPECT_EQ(client.received, Strings{kGreeting});
  Send(client, std::string(R"({"cmd":"note","data":")") + kSecret + "\"}");
  Send(client, "not json, cmd login");
  ASSERT_TRUE(WaitForRecordedFrames(4));
  // Only the login was greeted: the next frame pushed comes right after the greeting.
  ASSERT_EQ(AdminPush("marker")->body, "pushed to 1\n");
  ASSERT_TRUE(WaitForFrames(client, 2));
  EXPECT_EQ(client.received, (Strings{kGreeting, "marker"}));

  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].body, kHeartbeat);
  EXPECT_EQ(frames[1].body, kLogin);
  // The secret was just one value inside this frame, yet the whole body is replaced and not that
  // value alone.
  EXPECT_EQ(frames[2].body, "***");
  EXPECT_EQ(frames[3].body, "not json, cmd login");
  for (const auto& f : frames) {
    EXPECT_EQ(f.path, "/acc");
    EXPECT_EQ(f.status, 0);
  }
  // The server is stopped before the hook's count and the record file are read, so both are looked
  // at after its work has ended.
  server->Stop();
  EXPECT_EQ(hooked, 4);
  std::ifstream in(options.recordFile);
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 5u);  // the four frames and the admin post
  EXPECT_EQ(lines[1]["method"], "WS");
  EXPECT_EQ(lines[1]["path"], "/acc");
  EXPECT_EQ(lines[1]["body"], kLogin);
  EXPECT_EQ(lines[4]["method"], "POST");
  EXPECT_EQ(lines[4]["path"], "/admin/channel/push");
  EXPECT_EQ(lines[4]["body"], "marker");
  EXPECT_EQ(lines[4]["form"], nlohmann::json::object());
  // Searching the whole dumped line finds the secret in whichever field it might appear.
  for (const auto& l : lines) EXPECT_EQ(l.dump().find(kSecret), std::string::npos);
}

TEST_F(DevServerChannelTest, AGreetingGoesToTheConnectionThatLoggedInAndAPushToEveryOne) {
  Start(Options());
  ChannelClient& first = Connect();
  ChannelClient& second = Connect();
  Send(first, kLogin);
  ASSERT_TRUE(WaitForFrames(first, 1));
  Send(second, kHeartbeat);  // once recorded, the server has it open
  // Two frames in all: the login of the first client and the heartbeat of the second.
  ASSERT_TRUE(WaitForRecordedFrames(2));

  auto pushed = AdminPush(R"({"response":{"data":{"msg":"Tournament!"}}})");
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->status, 200);
  EXPECT_EQ(pushed->body, "pushed to 2\n");
  // The first client already holds the greeting, so the push is its second frame, while for the
  // second client it is the first.
  ASSERT_TRUE(WaitForFrames(first, 2));
  ASSERT_TRUE(WaitForFrames(second, 1));
  EXPECT_EQ(first.received, (Strings{kGreeting, R"({"response":{"data":{"msg":"Tournament!"}}})"}));
  EXPECT_EQ(second.received, Strings{R"({"response":{"data":{"msg":"Tournament!"}}})"});

  // A new connection logs in anew and is greeted anew.
  ChannelClient& third = Connect();
  Send(third, kLogin);
  ASSERT_TRUE(WaitForFrames(third, 1));
  EXPECT_EQ(third.received, Strings{kGreeting});
}

TEST_F(DevServerChannelTest, WithoutAGreetingALoginGetsNothing) {
  auto options = Options();
  options.channelGreeting.clear();
  Start(options);
  ChannelClient& client = Connect();
  Send(client, kLogin);
  // The login must have been read before the push is made. The pushed text then being the sole
  // frame received shows that the login drew no answer.
  ASSERT_TRUE(WaitForRecordedFrames(1));
  EXPECT_EQ(AdminPush("only this")->body, "pushed to 1\n");
  ASSERT_TRUE(WaitForFrames(client, 1));
  EXPECT_EQ(client.received, Strings{"only this"});
}

TEST_F(DevServerChannelTest, TheAdminPathsTakePostOnlyAndNoOthersExist) {
  Start(Options());
  auto http = devtest::HttpsClient(*server);
  auto get = http->Get("/admin/channel/push");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
  auto other = http->Post("/admin/other", "x", "text/plain");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 404);
  // With no connection open the push still gets a normal answer, with a count of 0.
  EXPECT_EQ(AdminPush("nobody listens")->body, "pushed to 0\n");
}

TEST(ChannelLoginFrameTest, OnlyAJsonObjectWithCmdLoginIsALogin) {
  using devtools::ChannelEndpoint;
  EXPECT_TRUE(ChannelEndpoint::IsLoginFrame(kLogin));
  EXPECT_TRUE(ChannelEndpoint::IsLoginFrame(R"({"cmd":"login"})"));
  // The refused frames cover another cmd, a different case, cmd as an array, JSON that is not an
  // object, a cut-off object, empty text and a cmd nested under "data". Text that does not parse
  // must give false, not an exception.
  for (const char* frame : {kHeartbeat, R"({"cmd":"Login"})", R"({"cmd":["login"]})", R"(["login"])", R"("login")",
                            "{\"cmd\":\"login\"", "", R"({"data":{"cmd":"login"}})"})
    EXPECT_FALSE(ChannelEndpoint::IsLoginFrame(frame)) << frame;
}
