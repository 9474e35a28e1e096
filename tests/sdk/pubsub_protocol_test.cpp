// The pub/sub protocol without a network: request URLs, the reading of
// subscribe and leave answers, the shapes a peer may send instead, and the
// JSON serializer of payloads.
#include "sdk/pubsub/pubsub_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/pubsub/json.h"

namespace protocol = sdk::pubsub_protocol;
using sdk::JsonSerializer;

namespace {

// Secure and heartbeat keep their defaults, which the expected URLs show as https and 300. The
// origin is just text here, since the functions under test build strings and connect to nothing.
sdk::PubSubConfiguration Config() {
  sdk::PubSubConfiguration c;
  c.subscribeKey = "sub-c-test";
  c.userId = "player-1";
  c.origin = "ps.example.test";
  return c;
}

// Balanced brackets, so the depth is the one thing that can be refused: Nested(3) is [[[]]].
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

}  // namespace

// A region of 12 is passed in the first call as well, but token 0 marks a handshake and the tr
// parameter is left out. The last call has a token and no region, which leaves it out too.
TEST(PubSubProtocolTest, SubscribeUrlSendsTheRegionOnlyWithATimetoken) {
  EXPECT_EQ(protocol::SubscribeUrl(Config(), {"room-1", "room-2"}, "0", 12),
            "https://ps.example.test/v2/subscribe/sub-c-test/room-1,room-2/0?tt=0&uuid=player-1&heartbeat=300"
            "&pnsdk=appcradle-pubsub%2F1.0");
  EXPECT_EQ(protocol::SubscribeUrl(Config(), {"room-1"}, "17672256000000001", 12),
            "https://ps.example.test/v2/subscribe/sub-c-test/room-1/0?tt=17672256000000001&tr=12&uuid=player-1"
            "&heartbeat=300&pnsdk=appcradle-pubsub%2F1.0");
  auto plain = Config();
  plain.secure = false;
  plain.presenceTimeout = 120;
  EXPECT_EQ(protocol::SubscribeUrl(plain, {"a"}, "5", std::nullopt),
            "http://ps.example.test/v2/subscribe/sub-c-test/a/0?tt=5&uuid=player-1&heartbeat=120"
            "&pnsdk=appcradle-pubsub%2F1.0");
}

// Channel names are escaped one by one and then joined: the comma inside "a,b" becomes %2C while
// the one between the two names stays a separator. Unescaped, the user id here would end its value
// and add a second tt parameter.
TEST(PubSubProtocolTest, NamesCannotLeaveTheirPathSegmentOrQueryValue) {
  auto c = Config();
  c.subscribeKey = "sub/../x";
  c.userId = "p&tt=9 #";
  EXPECT_EQ(protocol::SubscribeUrl(c, {"a,b", "c/d?e"}, "0", std::nullopt),
            "https://ps.example.test/v2/subscribe/sub%2F..%2Fx/a%2Cb,c%2Fd%3Fe/0?tt=0&uuid=p%26tt%3D9%20%23"
            "&heartbeat=300&pnsdk=appcradle-pubsub%2F1.0");
  // Escaping works on bytes, so the two-byte character gives %C3%A9, and a space becomes %20
  // rather than a plus sign.
  EXPECT_EQ(protocol::LeaveUrl(Config(), {"room 1", "\xc3\xa9"}),
            "https://ps.example.test/v2/presence/sub-key/sub-c-test/channel/room%201,%C3%A9/leave?uuid=player-1"
            "&pnsdk=appcradle-pubsub%2F1.0");
}

TEST(PubSubProtocolTest, ReadsTheTimetokenAndEveryMessageField) {
  std::string error;
  // The first message carries most of the optional fields, the second leaves out publisher and
  // publish token but adds a type and a channel group. Between them they show both the reading of
  // fields and the defaults for absent ones.
  auto answer = protocol::ParseSubscribeAnswer(
      R"({"t":{"t":"17672256000000005","r":12},"m":[
           {"a":"1","f":0,"i":"pub-9","p":{"t":"17672256000000004","r":12},"k":"sub-c-test","c":"room-1",
            "d":{"text":"hi","z":[1,2.5,null,true],"a":"\u00e9"}},
           {"c":"room-2","d":"abc","e":1,"b":"group-1"}]})",
      &error);
  ASSERT_TRUE(answer) << error;
  EXPECT_EQ(answer->timetoken, "17672256000000005");
  EXPECT_EQ(answer->region, 12);
  ASSERT_EQ(answer->messages.size(), 2u);
  const auto& first = answer->messages[0];
  EXPECT_EQ(first.channel, "room-1");
  EXPECT_EQ(first.publisher, "pub-9");
  EXPECT_EQ(first.timetoken, "17672256000000004");
  // The type comes from the member "e", which this message lacks, so 0 is the default and not the
  // value of "f".
  EXPECT_EQ(first.messageType, 0);
  EXPECT_EQ(first.subscription, "");
  // Members keep their order; non-ASCII text stays as it is.
  EXPECT_EQ(JsonSerializer::SerializeToJsonString(first.payload),
            "{\"text\":\"hi\",\"z\":[1,2.5,null,true],\"a\":\"\xc3\xa9\"}");
  const auto& second = answer->messages[1];
  EXPECT_EQ(second.messageType, 1);
  EXPECT_EQ(second.subscription, "group-1");
  EXPECT_EQ(second.publisher, "");
  EXPECT_EQ(JsonSerializer::SerializeToJsonString(second.payload), "\"abc\"");

  // The region may be absent and then reads as 0. The message list has to be there even when it is
  // empty.
  auto handshake = protocol::ParseSubscribeAnswer(R"({"t":{"t":"1"},"m":[]})", &error);
  ASSERT_TRUE(handshake) << error;
  EXPECT_EQ(handshake->region, 0);
  EXPECT_TRUE(handshake->messages.empty());
}

// Parsing is all or nothing: one bad message refuses the whole answer, even after a good one, and
// the reason names it by its position counted from 1.
TEST(PubSubProtocolTest, ShapesThatAreNotASubscribeAnswer) {
  struct Case {
    std::string body;
    std::string why;
  };
  // Byte positions count from 1 as well. In the trailing case the extra word starts at byte 30,
  // but its t and r could still begin the literal true, so the error is placed at the a, byte 32.
  // A token must be text made of digits and of limited length: 17 digits pass elsewhere, the 21
  // here do not.
  const std::vector<Case> cases = {
      {"", "not JSON (at byte 1)"},
      {"<html>busy</html>", "not JSON (at byte 1)"},
      {R"({"t":{"t":"1","r":1},"m":[]} trailing)", "not JSON (at byte 32)"},
      {R"({"t":{"t":"1","r":1e999},"m":[]})", "not JSON (a number out of range)"},
      {"[1,2]", "not a JSON object"},
      {R"({"m":[]})", "no time token"},
      {R"({"t":"17","m":[]})", "no time token"},
      {R"({"t":{"t":17,"r":1},"m":[]})", "no time token"},
      {R"({"t":{"t":"17x","r":1},"m":[]})", "no time token"},
      {R"({"t":{"t":"123456789012345678901","r":1},"m":[]})", "no time token"},
      {R"({"t":{"t":"1","r":"12"},"m":[]})", "a region that is not a number"},
      {R"({"t":{"t":"1","r":1.5},"m":[]})", "a region that is not a number"},
      {R"({"t":{"t":"1","r":1}})", "no message list"},
      {R"({"t":{"t":"1","r":1},"m":{}})", "no message list"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1},7]})", "message 2 is not an object"},
      {R"({"t":{"t":"1","r":1},"m":[{"d":1}]})", "message 1 has no channel"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"","d":1}]})", "message 1 has no channel"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":["a"],"d":1}]})", "message 1 has no channel"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a"}]})", "message 1 has no payload"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1,"i":5}]})", "message 1 has a publisher that is not text"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1,"b":5}]})", "message 1 has a channel group that is not text"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1,"e":"x"}]})", "message 1 has a type that is not a number"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1,"p":{"t":5}}]})",
       "message 1 has a publish time token that is not digits"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":1,"p":"5"}]})",
       "message 1 has a publish time token that is not digits"},
      {R"({"t":{"t":"1","r":1},"m":[{"c":"a","d":)" + Nested(300) + "}]}", "nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_FALSE(protocol::ParseSubscribeAnswer(c.body, &why)) << c.body;
    EXPECT_EQ(why, c.why) << c.body;
  }
}

// The answer's own status decides: 200 returns the message, another number fails with the message
// as the reason, or with "status 503" when there is none.
TEST(PubSubProtocolTest, LeaveAnswers) {
  int status = 0;
  std::string why;
  EXPECT_EQ(protocol::ParseLeaveAnswer(R"({"status":200,"message":"OK","action":"leave","service":"Presence"})",
                                       &status, &why),
            "OK");
  EXPECT_EQ(status, 200);

  struct Case {
    std::string body;
    int status;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"OK", 0, "not JSON (at byte 1)"},
      {"[200]", 0, "not a JSON object"},
      {R"({"message":"OK"})", 0, "no status"},
      {R"({"status":400,"message":"Invalid channel\nname"})", 400, "Invalid channel name"},
      {R"({"status":503})", 503, "status 503"},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that an expected 0 means the parser reported no status and not that
    // an earlier value was left behind.
    status = 0;
    EXPECT_FALSE(protocol::ParseLeaveAnswer(c.body, &status, &why)) << c.body;
    // The status is handed out on failure too, which lets the client report the body's code
    // instead of the HTTP one.
    EXPECT_EQ(status, c.status) << c.body;
    EXPECT_EQ(why, c.why) << c.body;
  }
}

// The peer's message is used when the body is JSON with a non-empty one; otherwise the given
// fallback, normally the HTTP status line, stands in.
TEST(PubSubProtocolTest, ErrorTextsAreOneShortLine) {
  EXPECT_EQ(protocol::ErrorText(R"({"message":"Forbidden","status":403,"error":true})", "HTTP/1.1 403"), "Forbidden");
  EXPECT_EQ(protocol::ErrorText("<html>\r\nbusy</html>", "HTTP/1.1 502 Bad Gateway"), "HTTP/1.1 502 Bad Gateway");
  EXPECT_EQ(protocol::ErrorText(R"({"message":""})", "fallback"), "fallback");
  // A peer cannot start a log line of its own.
  EXPECT_EQ(protocol::ErrorText(R"({"message":"bad\nUnsubscribe Error: forged"})", "x"),
            "bad Unsubscribe Error: forged");
  // The limit of 200 is in bytes, not characters.
  EXPECT_EQ(protocol::OneLine(std::string(500, 'x')).size(), 200u);
  // Clipped at a character boundary: the two-byte "é" at bytes 199-200 goes whole.
  const std::string clipped = protocol::OneLine(std::string(199, 'a') + "\xc3\xa9" + "tail");
  EXPECT_EQ(clipped, std::string(199, 'a'));
}

// A lead byte is a character only with its continuation bytes: the bytes
// after a broken one are read (and blanked) on their own.
TEST(PubSubProtocolTest, BrokenUtf8CannotCarryAControlCharacterThrough) {
  // In the first pair \xc4 announces one continuation byte, but a line feed follows. The lead byte
  // is left as it is and the line feed is read afresh and blanked; skipping two bytes together
  // would let it through.
  const std::pair<std::string, std::string> cases[] = {
      {"a\xc4\nb", "a\xc4 b"},
      {"\xe2\x82\r\n", "\xe2\x82  "},
      {"\xf0\x9f\x98\n", "\xf0\x9f\x98 "},
      {"x\xc2\x85y\xc2\x9f", "x y "},                    // C1 controls (NEL) are blanked too
      {"\xc2\xa0\xe2\x82\xac", "\xc2\xa0\xe2\x82\xac"},  // real characters stay
  };
  // Each blanked character gives one space, whatever its length in bytes: the two-byte \xc2\x85
  // shrinks to one, while \r\n gives two.
  for (const auto& [in, out] : cases) EXPECT_EQ(protocol::OneLine(in), out);
}

TEST(PubSubJsonTest, SerializesPayloadsAsTheyCame) {
  struct Case {
    std::string text;
    std::string json;
  };
  const std::vector<Case> cases = {
      {"\"abc\"", "\"abc\""},
      {R"({ "b" : 1 , "a" : [ ] })", R"({"b":1,"a":[]})"},
      {R"("quote \" and \\ and \n")", R"("quote \" and \\ and \n")"},
      {"\"\\u00e9\\ud83d\\ude00\"", "\"\xc3\xa9\xf0\x9f\x98\x80\""},
      {"-12", "-12"},
      {"1.5e3", "1500.0"},
      {"null", "null"},
      {Nested(256), Nested(256)},
  };
  for (const auto& c : cases) {
    std::string why;
    auto value = JsonSerializer::Deserialize(c.text, &why);
    // Fatal, because the next line reads the value.
    ASSERT_TRUE(value) << c.text << ": " << why;
    EXPECT_EQ(JsonSerializer::SerializeToJsonString(*value), c.json) << c.text;
  }
  // A default value is JSON null, so it serializes as a valid document.
  EXPECT_EQ(JsonSerializer::SerializeToJsonString(sdk::JsonValue()), "null");
  EXPECT_EQ(JsonSerializer::SerializeToJsonString(sdk::JsonValue::FromString("say \"hi\"")), R"("say \"hi\"")");
  // A native string that is not UTF-8 still serializes.
  EXPECT_EQ(JsonSerializer::SerializeToJsonString(sdk::JsonValue::FromString("a\xff")), "\"a\xef\xbf\xbd\"");

  std::string why;
  EXPECT_FALSE(JsonSerializer::Deserialize(Nested(257), &why));
  EXPECT_EQ(why, "nested deeper than 256 levels");
  // Brackets inside strings do not count as nesting.
  EXPECT_TRUE(JsonSerializer::Deserialize("\"" + std::string(1000, '[') + "\\\"\"", &why)) << why;
  EXPECT_FALSE(JsonSerializer::Deserialize("{\"a\":1", &why));
  // The text is six bytes long and ends too early, so the error is placed at byte 7, one past its
  // end.
  EXPECT_EQ(why, "not JSON (at byte 7)");
}
