// The development server's pub/sub paths over HTTPS: the handshake, messages
// after a time token, held subscribes (woken by a publish, ended by the hold
// or by Stop), the greeting on a channel's first handshake, leave, publish
// and the admin publish, wrong keys, and records without the keys.
#include <chrono>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "devserver_test_support.h"
#include "sdk/pubsub/pubsub_protocol.h"

using devtest::DevServerTest;
using devtest::kPubSubKeys;
using nlohmann::json;

namespace {

using Strings = std::vector<std::string>;
// Exercises the server's pub/sub endpoints with plain HTTPS requests, without the pub/sub client.
// A typical test performs a handshake to get a time token, publishes, then polls from that token
// and looks at the returned messages. The token is what ties the calls together: a poll returns
// what was published on its channels after it, so the handshake must come before the publishes a
// test wants to see. Tests of held polls run the subscribe on a second thread and wait until the
// server reports it as held before they publish or stop.
const std::string kGreeting = R"({"from":"dealer","text":"Welcome to the room"})";

// Its Client and Get hide the base fixture's versions, so the requests here go out with their
// paths unaltered.
class DevServerPubSubTest : public DevServerTest {
 protected:
  // The short default hold lets a poll that finds nothing return after 0.2 seconds. Tests in which
  // the hold must not run out pass a long one.
  devtools::DevServerOptions PubSubOptions(double holdSeconds = 0.2) {
    auto o = Options();
    o.pubsub = kPubSubKeys;
    o.pubsubHoldSeconds = holdSeconds;
    return o;
  }

  // Token "0" makes a handshake, and any other token adds "&tr=1". Channels go in as given, so the
  // caller decides whether a comma separates names ("a,b") or belongs to one ("a%2Cb").
  static std::string SubscribePath(const std::string& channels, const std::string& tt,
                                   const std::string& key = kPubSubKeys.subscribeKey) {
    return "/v2/subscribe/" + key + "/" + channels + "/0?tt=" + tt + (tt == "0" ? "" : "&tr=1") + "&uuid=player-1";
  }
  // Channel and payload are escaped here because both are path segments: the slash in a payload
  // such as "a/b" would otherwise split the path.
  static std::string PublishPath(const std::string& channel, const std::string& payload,
                                 const std::string& uuid = "alice") {
    return "/publish/" + kPubSubKeys.publishKey + "/" + kPubSubKeys.subscribeKey + "/0/" +
           sdk::pubsub_protocol::Escape(channel) + "/0/" + sdk::pubsub_protocol::Escape(payload) + "?uuid=" + uuid;
  }

  // A client that sends paths as given: httplib's own escaping would turn the
  // commas between channels into %2C.
  std::unique_ptr<httplib::SSLClient> Client(bool trustCa = true, time_t readTimeoutUsec = 10'000'000) {
    // The base class must be named, or this method would call itself. The timeout is in
    // microseconds, so the default is 10 seconds.
    auto client = DevServerTest::Client(trustCa, readTimeoutUsec);
    client->set_url_encode(false);
    return client;
  }
  httplib::Result Get(const std::string& path) { return Client()->Get(path.c_str()); }

  // GETs a JSON answer, expecting `status`.
  json GetJson(const std::string& path, int status = 200, time_t readTimeoutUsec = 10'000'000) {
    auto res = Client(true, readTimeoutUsec)->Get(path.c_str());
    EXPECT_TRUE(res) << path;
    // Without a response there is nothing to dereference, so a null value goes back and the
    // failure is already noted.
    if (!res) return json();
    EXPECT_EQ(res->status, status) << path << ": " << res->body;
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << path;
    // Parsing without exceptions gives a discarded value for a bad body instead of throwing.
    return json::parse(res->body, nullptr, false);
  }
  // Returns the time token from the answer's "t" object, the starting point for a later Poll.
  std::string Handshake(const std::string& channels) {
    return GetJson(SubscribePath(channels, "0"))["t"]["t"].get<std::string>();
  }
  // The answer has the form [1,"Sent","token"]. The token returned is the message's own, so
  // polling from it yields what came after that message.
  std::string Publish(const std::string& channel, const std::string& payload) {
    const json sent = GetJson(PublishPath(channel, payload));
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], 1);
    EXPECT_EQ(sent[1], "Sent");
    return sent[2].get<std::string>();
  }
  json Poll(const std::string& channels, const std::string& tt) { return GetJson(SubscribePath(channels, tt)); }
  // The payloads of an answer's messages, as compact JSON.
  static Strings Payloads(const json& answer) {
    Strings out;
    for (const auto& m : answer["m"]) out.push_back(m["d"].dump());
    return out;
  }
};

}  // namespace

TEST_F(DevServerPubSubTest, AHandshakeAnswersAtOnceWithATimetokenThatOnlyGrows) {
  Start(PubSubOptions(3600));  // a handshake never waits
  // Taken before the first handshake, as a lower bound for the tokens.
  const auto before = std::chrono::system_clock::now().time_since_epoch();
  std::string last;
  for (int i = 0; i < 3; ++i) {
    const json answer = GetJson(SubscribePath("room-1", "0"));
    EXPECT_EQ(answer["m"], json::array());
    EXPECT_EQ(answer["t"]["r"], 1);
    const std::string tt = answer["t"]["t"];
    // Seconds since 1970 are about 1.7 billion, and at ten million units a second that makes a
    // number of 17 digits.
    ASSERT_EQ(tt.size(), 17u) << tt;
    // Strictly greater, so two handshakes in quick succession must still get different tokens.
    EXPECT_GT(std::stoull(tt), last.empty() ? 0 : std::stoull(last));
    last = tt;
  }
  // Unix time in units of 100 ns.
  EXPECT_GE(std::stoull(last), std::chrono::duration_cast<std::chrono::microseconds>(before).count() * 10);
  const json time = GetJson("/time/0");
  // The time call sends its token as a number, while subscribe answers carry theirs as a string.
  EXPECT_GT(time[0].get<uint64_t>(), std::stoull(last));
}

TEST_F(DevServerPubSubTest, ASubscribeGetsWhatWasPublishedOnItsChannelsAfterItsTimetoken) {
  Start(PubSubOptions());
  // Taken before the publishes, so all three messages lie after it.
  const std::string start = Handshake("room-1");
  const std::string first = Publish("room-1", R"({"text":"a/b ü","n":1})");
  const std::string other = Publish("room-2", R"("elsewhere")");
  const std::string second = Publish("room-1", "42");
  // Tokens rise in order of publishing across channels, not just within one. They are compared as
  // numbers.
  EXPECT_LT(std::stoull(start), std::stoull(first));
  EXPECT_LT(std::stoull(first), std::stoull(other));
  EXPECT_LT(std::stoull(other), std::stoull(second));

  const json all = Poll("room-1", start);
  // Three messages were published, but the one on room-2 must not appear.
  ASSERT_EQ(all["m"].size(), 2u) << all.dump();
  const json& m = all["m"][0];
  EXPECT_EQ(m["c"], "room-1");
  EXPECT_EQ(m["d"], json::parse(R"({"text":"a/b ü","n":1})"));
  // A message carries the same token its publisher was given.
  EXPECT_EQ(m["p"], json({{"t", first}, {"r", 1}}));
  EXPECT_EQ(m["i"], "alice");
  EXPECT_EQ(m["k"], kPubSubKeys.subscribeKey);
  EXPECT_EQ(all["m"][1]["d"], 42);
  // The answer's token lies past the last message, so polling again from it does not repeat that
  // message.
  EXPECT_GT(std::stoull(all["t"]["t"].get<std::string>()), std::stoull(second));

  // Polling from the first message's own token leaves that message out: the comparison is "after",
  // not "from".
  EXPECT_EQ(Payloads(Poll("room-1", first)), Strings{"42"});
  // Messages of several channels come merged in order of publishing, here with the one from room-2
  // in the middle.
  EXPECT_EQ(Payloads(Poll("room-1,room-2", start)), (Strings{R"({"n":1,"text":"a/b ü"})", R"("elsewhere")", "42"}));
  // Nothing after the last one: the call is held, then answers none.
  EXPECT_EQ(Poll("room-1", all["t"]["t"].get<std::string>())["m"], json::array());
}

TEST_F(DevServerPubSubTest, ChannelNamesAreReadAsSentSoACommaInANameIsNoSeparator) {
  Start(PubSubOptions());
  // "a%2Cb" is one channel named "a,b", while an unescaped "a,b" means the two channels a and b.
  // Publish escapes its channel, so "1" goes to the single channel with the comma.
  const std::string start = Handshake("a%2Cb");
  Publish("a,b", "1");
  Publish("a", "2");
  EXPECT_EQ(Payloads(Poll("a%2Cb", start)), Strings{"1"});
  // Names a and b, so it sees the message on a but not the one on the channel "a,b".
  EXPECT_EQ(Payloads(Poll("a,b", start)), Strings{"2"});
}

TEST_F(DevServerPubSubTest, AHeldSubscribeIsAnsweredByTheNextPublish) {
  // 60 seconds is longer than the 20 the test is ready to wait, so an answer in time can come from
  // the publish alone.
  Start(PubSubOptions(60));
  const std::string start = Handshake("room-1");
  // The launch policy forces a thread of its own. A deferred task would not send its request until
  // get(), and the wait for a held subscribe would fail.
  auto held = std::async(std::launch::async, [&] { return GetJson(SubscribePath("room-1", start), 200, 30'000'000); });
  // Without this wait the publish could arrive first, and the subscribe would find its message
  // ready instead of being woken.
  ASSERT_TRUE(server->WaitForHeldSubscribes(1, std::chrono::seconds(10)));
  auto published = Client()->Post("/admin/chat/publish?channel=room-1", R"({"text":"wake up"})", "application/json");
  ASSERT_TRUE(published);
  EXPECT_EQ(published->status, 200) << published->body;
  ASSERT_EQ(held.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const json answer = held.get();
  ASSERT_EQ(answer["m"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["m"][0]["d"]["text"], "wake up");
  // An admin publish without a uuid is sent as "devserver".
  EXPECT_EQ(answer["m"][0]["i"], "devserver");
  EXPECT_EQ(json::parse(published->body)[2], answer["m"][0]["p"]["t"]);
}

TEST_F(DevServerPubSubTest, AHeldSubscribeEndsWithNoMessageAndANewTimetokenWhenTheHoldPasses) {
  Start(PubSubOptions(0.2));
  const std::string start = Handshake("room-1");
  Publish("room-2", "1");  // another channel does not end the hold
  // A monotonic clock, so a change of the system time cannot spoil the measured hold.
  const auto begun = std::chrono::steady_clock::now();
  const json answer = Poll("room-1", start);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(200));
  EXPECT_EQ(answer["m"], json::array());
  // The token moves on even when no message came.
  EXPECT_GT(std::stoull(answer["t"]["t"].get<std::string>()), std::stoull(start));
}

TEST_F(DevServerPubSubTest, StoppingEndsHeldSubscribesAtOnce) {
  // With a hold of an hour, the answer within 10 seconds below must come from Stop.
  Start(PubSubOptions(3600));
  const std::string start = Handshake("room-1");
  auto held =
      std::async(std::launch::async, [&] { return Client(true, 30'000'000)->Get(SubscribePath("room-1", start)); });
  ASSERT_TRUE(server->WaitForHeldSubscribes(1, std::chrono::seconds(10)));
  const auto begun = std::chrono::steady_clock::now();
  server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begun, std::chrono::seconds(10));
  // The held call is finished with a proper 503 answer, not cut off, so the client can tell a stop
  // from a network failure.
  auto res = held.get();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 503);
  EXPECT_EQ(res->body, R"({"status":503,"error":true,"message":"Server stopping"})");
}

TEST_F(DevServerPubSubTest, TheGreetingIsPublishedOnAChannelsFirstHandshakeOnly) {
  auto options = PubSubOptions();
  options.chatGreeting = kGreeting;
  Start(options);
  // The handshake's token lies before the greeting, so the greeting arrives with the first poll
  // and not in the handshake's own answer.
  const std::string first = Handshake("room-1");
  const json greeted = Poll("room-1", first);
  ASSERT_EQ(greeted["m"].size(), 1u) << greeted.dump();
  EXPECT_EQ(greeted["m"][0]["d"], json::parse(kGreeting));
  EXPECT_EQ(greeted["m"][0]["i"], "devserver");

  // A second handshake on the same channel publishes no new greeting, and its token is already
  // past the old one.
  EXPECT_EQ(Poll("room-1", Handshake("room-1"))["m"], json::array());
  // Greetings are counted per channel: room-1 has had its own, so only lobby adds one here.
  EXPECT_EQ(Payloads(Poll("room-1,lobby", Handshake("room-1,lobby"))), Strings{json::parse(kGreeting).dump()});
  // By now both channels have been greeted, and naming them in another order changes nothing.
  EXPECT_EQ(Poll("room-1,lobby", Handshake("lobby,room-1"))["m"], json::array());
}

TEST_F(DevServerPubSubTest, LeaveAnswersOk) {
  Start(PubSubOptions());
  // Needs no subscribe beforehand, and one call can name several channels.
  auto res = Get("/v2/presence/sub-key/" + kPubSubKeys.subscribeKey + "/channel/room-1,room-2/leave?uuid=player-1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"status":200,"message":"OK","action":"leave","service":"Presence"})");
}

// The keys are matched by role, so a valid publish key in the subscribe key's place is refused.
// The payload "%7Bnope" is decoded to "{nope" before it is parsed, and a trailing comma in the
// channel list counts as an empty name.
TEST_F(DevServerPubSubTest, WrongKeysAndBadCallsAreRefusedInOneLine) {
  Start(PubSubOptions());
  const std::string& sub = kPubSubKeys.subscribeKey;
  const std::string& pub = kPubSubKeys.publishKey;
  const std::string invalidSub = R"({"status":400,"error":true,"message":"Invalid Subscribe Key"})";
  struct Case {
    std::string path;
    int status;
    std::string body;  // the start of it
  } cases[] = {
      {SubscribePath("room-1", "0", "sub-c-other"), 400, invalidSub},
      {SubscribePath("room-1", "1", pub), 400, invalidSub},
      {"/v2/presence/sub-key/sub-c-other/channel/room-1/leave?uuid=p", 400, invalidSub},
      {"/publish/" + pub + "/sub-c-other/0/room-1/0/1?uuid=p", 400, invalidSub},
      {"/publish/pub-c-other/" + sub + "/0/room-1/0/1?uuid=p", 403,
       R"({"status":403,"error":true,"message":"Invalid Publish Key"})"},
      {"/publish/" + pub + "/" + sub + "/0/room-1/0/%7Bnope?uuid=p", 400,
       R"x({"status":400,"error":true,"message":"not valid JSON (parse error at line 1, column 3: syntax error)x"},
      {"/publish/" + pub + "/" + sub + "/0//0/1?uuid=p", 400, R"({"status":400,"error":true,"message":"no channel"})"},
      {SubscribePath("room-1", "12x"), 400, R"({"status":400,"error":true,"message":"Invalid timetoken"})"},
      {SubscribePath("room-1,", "0"), 400, R"({"status":400,"error":true,"message":"Invalid channel"})"},
      {"/v2/subscribe/" + sub + "/room-1?tt=0", 404, "not found: "},
      {"/v2/subscribe/" + sub + "/room-1/1?tt=0", 404, "not found: "},
  };
  for (const Case& c : cases) {
    auto res = Get(c.path);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->body.rfind(c.body, 0), 0u) << c.path << ": " << res->body;
    // The JSON errors hold no line break, while the plain 404 text ends with exactly one, so its
    // first break must be the last character.
    EXPECT_EQ(res->body.find('\n'), res->status == 404 ? res->body.size() - 1 : std::string::npos) << c.path;
  }
  auto post = Client()->Post(SubscribePath("room-1", "0").c_str(), "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // A 405 has to tell the caller which method is allowed.
  EXPECT_EQ(post->get_header_value("Allow"), "GET");
}

TEST_F(DevServerPubSubTest, WithoutKeysThereIsNoPubSub) {
  // The base options set no pub/sub keys, which is what turns all these paths off, the time call
  // included.
  Start(Options());
  for (const std::string& path : {SubscribePath("room-1", "0"), PublishPath("room-1", "1"), std::string("/time/0")})
    EXPECT_EQ(Get(path)->status, 404) << path;
  auto res = Client()->Post("/admin/chat/publish?channel=room-1", "1", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "no pub/sub: the settings have no pubnub section\n");
  // With a zero wait this returns at once, and without pub/sub no subscribe can be held.
  EXPECT_FALSE(server->WaitForHeldSubscribes(1, std::chrono::milliseconds(0)));
}

TEST_F(DevServerPubSubTest, TheAdminPublishNeedsAChannelAndJson) {
  Start(PubSubOptions());
  // Done before the cases run, so the poll at the end collects whatever they published.
  const std::string start = Handshake("room-1");
  struct Case {
    std::string path, body;
    int status;
    std::string answer;  // the start of it
  } cases[] = {
      {"/admin/chat/publish?channel=room-1", R"({"text":"hi"})", 200, R"([1,"Sent",")"},
      {"/admin/chat/publish?channel=room-1&uuid=dealer", R"("from the dealer")", 200, R"([1,"Sent",")"},
      {"/admin/chat/publish", "1", 400, "no channel: add ?channel=NAME\n"},
      {"/admin/chat/publish?channel=", "1", 400, "no channel: add ?channel=NAME\n"},
      {"/admin/chat/publish?channel=room-1", "{\"text\":", 400, "the body is not valid JSON (parse error"},
      {"/admin/chat/publish?channel=room-1", "", 400, "the body is not valid JSON ("},
  };
  for (const Case& c : cases) {
    auto res = Client()->Post(c.path.c_str(), c.body, "application/json");
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path << " " << c.body;
    // Only the start is compared, because a successful answer continues with a token that differs
    // on each run.
    EXPECT_EQ(res->body.rfind(c.answer, 0), 0u) << res->body;
    EXPECT_EQ(res->body.find('\n'), c.status == 200 ? std::string::npos : res->body.size() - 1) << res->body;
  }
  const json answer = Poll("room-1", start);
  // Six calls were made and two accepted, so a count of 2 shows that the refused ones published
  // nothing.
  ASSERT_EQ(answer["m"].size(), 2u) << answer.dump();
  EXPECT_EQ(answer["m"][0]["i"], "devserver");
  EXPECT_EQ(answer["m"][1]["i"], "dealer");
  EXPECT_EQ(answer["m"][1]["d"], "from the dealer");
  // Index 0 is the handshake, so index 1 is the first admin call.
  EXPECT_EQ(server->requests()[1].body, R"({"text":"hi"})");
}

TEST_F(DevServerPubSubTest, RecordsKeepThePathButNeverTheKeys) {
  auto options = PubSubOptions();
  options.recordFile = (dir.path() / "record.jsonl").string();
  // This secret contains a slash, and the request below sends it as %2F. It is found only if
  // masking looks at the decoded path as a whole.
  options.secrets = {"push/token-0123"};
  Start(options);
  Handshake("room-1");
  Publish("room-1", R"({"text":"hi"})");
  Get("/somewhere/push%2Ftoken-0123");
  // Stopped before the records are read, so no request can still be adding to them.
  server->Stop();
  const auto records = server->requests();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].path, "/v2/subscribe/***/room-1/0");
  EXPECT_EQ(records[0].query, "tt=0&uuid=player-1");
  // Paths are recorded decoded, so the payload is readable although it was sent escaped.
  EXPECT_EQ(records[1].path, R"(/publish/***/***/0/room-1/0/{"text":"hi"})");
  EXPECT_EQ(records[2].path, "***");  // a secret across two segments
  const std::string text = dir.Read("record.jsonl");
  // The whole file is searched, so a key left in any field of a record would be found.
  EXPECT_EQ(text.find(kPubSubKeys.subscribeKey), std::string::npos);
  EXPECT_EQ(text.find(kPubSubKeys.publishKey), std::string::npos);
}

TEST_F(DevServerPubSubTest, StartRefusesABadGreetingOrHold) {
  struct Case {
    // Each case changes one value of otherwise good options, so a refusal can be blamed on that
    // value.
    std::function<void(devtools::DevServerOptions&)> change;
    std::string error;  // the start of it
  } cases[] = {
      {[](auto& o) { o.chatGreeting = "{nope"; },
       "the chat greeting is not valid JSON (parse error at line 1, column 3: syntax error"},
      {[](auto& o) { o.pubsubHoldSeconds = 0; }, "the pub/sub hold must be more than 0 and at most 3600 seconds"},
      {[](auto& o) { o.pubsubHoldSeconds = 1e9; }, "the pub/sub hold must be more than 0 and at most 3600 seconds"},
  };
  for (const Case& c : cases) {
    auto options = PubSubOptions();
    c.change(options);
    std::string error;
    EXPECT_FALSE(devtools::DevServer::Start(options, &error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}
