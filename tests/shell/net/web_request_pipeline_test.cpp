// Sending through the pipeline against the development server: the post
// strings of the SendMessage forms and re-sends, the signed body on the
// wire, the log texts, the response clean-up, the errors raised to the
// caller, Clear, the end of the manager and the queue fed from threads.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "web_request_pipeline_fixture.h"

using pipelinetest::Call;
using shell::WebRequestManager;
using Params = WebRequestManager::ParameterTable;

namespace {

// Sends requests through the manager and checks them at three points: the noted action, post
// string and body right after the call, the requests the server recorded, and the callbacks the
// scripts received. Tests about the first point read the manager without running a frame; the
// others call WaitIdle before they look at the server or the answers. A new request goes to the
// back of CurrentRequestList, and NewestBody relies on that, so it needs at least one request
// still in the list. Later tests cover sends that raise an error, requests cut off by Clear or by
// the manager's end, and pairs that enter the queue without a request.
class PipelineSendTest : public pipelinetest::PipelineTest {
 protected:
  // The newest request's body on the wire, and its post string part.
  std::string NewestBody() const { return manager->CurrentRequestList().back().request->body(); }
};

// ---- post strings -------------------------------------------------------------------

TEST_F(PipelineSendTest, AnActionWithoutParametersPostsNoTrailingAmpersand) {
  manager->SendMessage(std::string("ping"));
  EXPECT_EQ(manager->lastAction, "ping");
  EXPECT_EQ(manager->lastParam, "action=ping");
  // Calling rfind with position 0 can match at index 0 alone, so this is a starts-with test. The
  // manager's own fields follow after a single "&"; an empty parameter part that left its own
  // separator would give "action=ping&&dvId=" and fail.
  EXPECT_EQ(NewestBody().rfind("action=ping&dvId=", 0), 0u) << NewestBody();

  manager->SendMessage("pong", std::optional<Params>{});  // a nil table: no parameters either
  EXPECT_EQ(manager->lastParam, "action=pong");
  // An empty text counts as no parameters, just like the nil table above: no "&" is left behind
  // the action.
  manager->SendMessage("empty", std::string());
  EXPECT_EQ(manager->lastParam, "action=empty");
}

TEST_F(PipelineSendTest, TableValuesAreEscapedAndKeysAreNot) {
  // In the value the space becomes %20, "+" becomes %2b and "/" becomes %2f, with lower-case hex
  // digits. The brackets in the key "to[]" go out as written.
  manager->SendMessage("chat", Params{{"msg", "a b+c/d"}, {"to[]", "7"}});
  EXPECT_EQ(manager->lastParam, "action=chat&msg=a%20b%2bc%2fd&to[]=7");
}

TEST_F(PipelineSendTest, ReSendRequestForms) {
  struct Case {
    const char* name;
    std::function<void(WebRequestManager&)> send;
    std::string action;
    std::string postString;
  };
  // A re-send repeats the noted action and parameters. Called with a table or a nil table it still
  // does so, but with a text the word is an ordinary action name, so that case expects
  // "action=ReSendRequest&x=1".
  const Case cases[] = {
      {"alone", [](WebRequestManager& m) { m.SendMessage(std::string("ReSendRequest")); }, "login", "action=login&a=1"},
      {"with a table",
       [](WebRequestManager& m) {
         // The table is dropped: x=1 does not appear in the expected post string.
         m.SendMessage("ReSendRequest", Params{{"x", "1"}});
       },
       "login", "action=login&a=1"},
      {"with a nil table", [](WebRequestManager& m) { m.SendMessage("ReSendRequest", std::optional<Params>{}); },
       "login", "action=login&a=1"},
      {"with a text", [](WebRequestManager& m) { m.SendMessage("ReSendRequest", std::string("x=1")); }, "ReSendRequest",
       "action=ReSendRequest&x=1"},
      {"through ReSendRequest()", [](WebRequestManager& m) { m.ReSendRequest(); }, "login", "action=login&a=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the records of the previous case, so that recs[0] below is this case's login and
    // recs[1] its re-send.
    server->ClearRequests();
    manager->SendMessage("login", Params{{"a", "1"}});
    const std::string first = NewestBody();
    ASSERT_TRUE(WaitIdle());  // the server records the two in the order sent
    Step(1.f);                // a new second: a new seed, so a re-send is signed anew
    c.send(*manager);
    EXPECT_EQ(manager->lastAction, c.action);
    EXPECT_EQ(manager->lastParam, c.postString);
    EXPECT_EQ(NewestBody().rfind(c.postString + "&dvId=", 0), 0u) << NewestBody();
    // The post string of a re-send is the same as before, so the difference has to come from the
    // fields the manager adds behind it.
    EXPECT_NE(NewestBody(), first);
    ASSERT_TRUE(WaitIdle());
    auto recs = ApiRequests();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[1].action, c.action);
    EXPECT_EQ(recs[1].signature, "ok");
    // The header is a salted hash of the body, so two different bodies must carry two different
    // values.
    EXPECT_NE(recs[0].Header("Tinaph"), recs[1].Header("Tinaph"));
  }
}

TEST_F(PipelineSendTest, ReSendGoesToTheCurrentMainUrl) {
  // The same server under another path, so that the two requests can be told apart by their
  // address.
  const std::string other = server->url() + "/ann/vesperhold/responder_ios.php";
  manager->SendMessage(other, "login", "a=1");
  EXPECT_EQ(manager->CurrentRequestList().back().request->url, other);
  // The action and parameters are repeated, but the address given to the first send is not.
  manager->ReSendRequest();
  EXPECT_EQ(manager->CurrentRequestList().back().request->url, MainUrl());
}

// ---- the signed body on the wire ---------------------------------------------------------

TEST_F(PipelineSendTest, TheServerGetsTheBodyAsSignedWithItsHeaders) {
  manager->SendMessage("login", Params{{"name", "Ann & Ben"}, {"pw", "x=y"}});
  // Taken before WaitIdle, because a finished request leaves the list and back() on an empty list
  // is undefined.
  const auto held = manager->CurrentRequestList().back().request;  // disposed, but kept readable
  const auto& request = *held;
  const std::string body = request.body();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, MainUrl());
  EXPECT_EQ(request.timeout, 20);
  EXPECT_NE(request.certificateCheck, nullptr);
  // Hashing the final body again must give the header's value, which proves that nothing was added
  // to the body after it was signed.
  EXPECT_EQ(request.GetRequestHeader("Tinaph"), WebRequestManager::SaltedHashForPostBody(body));
  // The first match must start exactly its own length before the end, so these two fields close
  // the body and nothing follows them.
  EXPECT_EQ(body.find("&noHistoryStack=1&locale=US"), body.size() - std::string("&noHistoryStack=1&locale=US").size());

  ASSERT_TRUE(WaitIdle());
  auto recs = ApiRequests();
  ASSERT_EQ(recs.size(), 1u);
  const auto& rec = recs[0];
  EXPECT_EQ(rec.signature, "ok");  // the server's own check of Tinaph against the bytes it got
  EXPECT_EQ(rec.Header("Tinaph"), request.GetRequestHeader("Tinaph"));
  EXPECT_EQ(rec.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(rec.Header("Accept-Language"), manager->GetCurLanguge());
  // The server's reading of the form and the manager's own GetFormData must agree on every pair,
  // its order and its decoded value.
  EXPECT_EQ(rec.form, WebRequestManager::GetFormData(body));
  // Stops the test before the three indexed reads below if fewer pairs arrived.
  ASSERT_GE(rec.form.size(), 3u);
  EXPECT_EQ(rec.form[0], (std::pair<std::string, std::string>{"action", "login"}));
  // An unescaped "&" in the value would have split this pair in two; getting it back whole shows
  // that it was escaped on the way. The "=" in the next value is tested the same way.
  EXPECT_EQ(rec.form[1], (std::pair<std::string, std::string>{"name", "Ann & Ben"}));
  EXPECT_EQ(rec.form[2], (std::pair<std::string, std::string>{"pw", "x=y"}));
  EXPECT_EQ(rec.FormValue("locale"), "US");
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].kind, "response");
  EXPECT_EQ(answers[0].data, "ok login");
}

TEST_F(PipelineSendTest, ABodySignedWithOtherSaltsIsRefusedAndReported) {
  // The client now signs with a salt the server does not use, so the server's own hash of the body
  // differs from the header and it answers 403.
  UseSettings({"secrets.SERVER_SALT=wrong"});
  manager->SendMessage(std::string("login"));
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(ApiRequests().at(0).signature, "bad");
  auto errors = CallsOf("error");
  ASSERT_EQ(errors.size(), 1u);
  // The refusal takes the same path to the scripts as other error statuses: one error callback
  // with the status line in its text.
  EXPECT_EQ(errors[0].data, "HttpError:action[login] - HTTP/1.1 403 Forbidden");
}

// ---- log texts ----------------------------------------------------------------------------

TEST_F(PipelineSendTest, SendingLogsTheActionAndThePostString) {
  manager->SendMessage("login", Params{{"a", "1"}, {"msg", "x y"}});
  // Each send logs two texts: this one with the parameters alone, and the next with the address,
  // the action and the whole post string.
  EXPECT_TRUE(log.Contains("~WebRequestManager action:login,content:a=1&msg=x%20y"));
  EXPECT_TRUE(log.Contains("sendMessage----------:\n" + MainUrl() + "\nlogin\naction=login&a=1&msg=x%20y"));
  manager->SendMessage(std::string("ping"));
  // Without parameters the content part is empty, while the second text still shows "action=ping".
  EXPECT_TRUE(log.Contains("~WebRequestManager action:ping,content:"));
  EXPECT_TRUE(log.Contains("sendMessage----------:\n" + MainUrl() + "\nping\naction=ping"));
}

TEST_F(PipelineSendTest, CredentialsInParametersAreMaskedInTheLogOnly) {
  // This text is already escaped by the caller and is sent as it stands, so the server decodes %2B
  // and %2F once and reads "tok+secret/1".
  manager->SendMessage("got_device_token", std::string("token=tok%2Bsecret%2F1&GCM=1"));
  manager->SendMessage("signin", Params{{"user", "ann"}, {"Password", "hunter2"}});
  EXPECT_TRUE(log.Contains("~WebRequestManager action:got_device_token,content:token=***&GCM=1"));
  EXPECT_TRUE(log.Contains("sendMessage----------:\n" + MainUrl() +
                           "\ngot_device_token\naction=got_device_token&token=***&GCM=1"));
  // Only the value of the credential is replaced; its key and the other pairs stay readable. The
  // pairs keep the order of the table, with "user" before "Password".
  EXPECT_TRUE(log.Contains("~WebRequestManager action:signin,content:user=ann&Password=***"));
  // Searches every captured line, so a credential that slips into some other log text fails the
  // test too.
  for (const auto& line : log.texts()) {
    EXPECT_EQ(line.find("tok%2Bsecret"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
  }
  ASSERT_TRUE(WaitIdle());
  // Both requests are in flight together and may reach the server in either order, so the records
  // are looked up by action and not by position.
  std::map<std::string, devtools::RecordedRequest> byAction;
  for (auto& r : ApiRequests()) byAction[r.action] = r;
  EXPECT_EQ(byAction["got_device_token"].FormValue("token"), "tok+secret/1");  // the server still gets it
  EXPECT_EQ(byAction["signin"].FormValue("Password"), "hunter2");
}

TEST_F(PipelineSendTest, AFailureLogsTheEngineErrorAsAWarning) {
  server->SetFixture("broken", {500, "no"});
  manager->SendMessage(std::string("broken"));
  ASSERT_TRUE(WaitIdle());
  // Becomes true only if the text was logged as a warning; the same text at another level leaves
  // it false.
  bool found = false;
  for (const auto& e : log.entries())
    if (e.text == "isHttpError:HTTP/1.1 500 Internal Server Error") found = e.level == engine::LogLevel::Warning;
  EXPECT_TRUE(found) << luatest::Joined(log);
}

// ---- response clean-up --------------------------------------------------------------------

TEST(CleanResponseText, Cases) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Only complete percent escapes are decoded. In "%zz%4" the first has no hex digits and the
  // second is one digit short, so both stay. A form decoder would also turn "+" into a space,
  // which would damage the text here.
  const Case cases[] = {
      {"a+b%20c", "a+b c"},  // the plus sign survives, the escape is decoded
      {"it\\'s", "it's"},    // backslash-apostrophe
      {"\\\\'", "\\'"},      // only the backslash right before the apostrophe goes
      {"<color:#ff0000>hi</color>", "<color=#ff0000>hi</color>"},
      {"x%2By%2b", "x+y+"},
      {"caf%C3%A9", "caf\xC3\xA9"},
      {"100% sure", "100% sure"},  // a lone percent sign stays
      {"%zz%4", "%zz%4"},
      {"{\"a\":\"b c\"}", "{\"a\":\"b c\"}"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WebRequestManager::CleanResponseText(c.in), c.out) << c.in;
}

TEST_F(PipelineSendTest, ScriptsGetTheCleanedResponseText) {
  // The server sends backslash-apostrophe pairs here, so one response goes through three rewrites:
  // the escape is decoded, the backslashes go, and "<color:" becomes "<color=".
  server->SetFixture("clean", {200, "a+b%20c \\'q\\' <color:red>r</color>"});
  manager->SendMessage(std::string("clean"));
  ASSERT_TRUE(WaitIdle());
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].data, "a+b c 'q' <color=red>r</color>");
}

// ---- errors raised to the caller ------------------------------------------------------------

TEST_F(PipelineSendTest, ABadPostStringIsRaisedAfterTheLastRequestIsNoted) {
  // A parameter text that ends with "&" leaves an empty piece in the body.
  EXPECT_THROW(manager->SendMessage("login", std::string("a=1&")), std::invalid_argument);
  // The action and the post string are noted before the body is checked, so they already describe
  // the refused send.
  EXPECT_EQ(manager->lastAction, "login");
  EXPECT_EQ(manager->lastParam, "action=login&a=1&");
  // The error comes before a request joins the list or starts on the network, so there is nothing
  // to clean up.
  EXPECT_TRUE(manager->CurrentRequestList().empty());
  EXPECT_EQ(engine::WebRequest::inFlightCount(), 0u);
}

TEST_F(PipelineSendTest, ReSendBeforeAnySendIsAnError) {
  // Written as try and catch because the message itself is checked, which EXPECT_THROW cannot do.
  try {
    manager->SendMessage(std::string("ReSendRequest"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ReSendRequest: no request has been sent yet, so there is none to send again");
  }
  // The word ReSendRequest is not noted as an action itself: the field is still empty, as before a
  // first send.
  EXPECT_EQ(manager->lastAction, std::nullopt);
  EXPECT_TRUE(manager->CurrentRequestList().empty());
}

TEST_F(PipelineSendTest, AnApiAddressMustBeHttps) {
  EXPECT_THROW(manager->SendMessage("http://127.0.0.1:1/vesperhold/responder_ios.php", "login", "a=1"),
               std::invalid_argument);
  // As with a bad post string, the action is noted before the address is refused, and no request
  // is listed.
  EXPECT_EQ(manager->lastAction, "login");
  EXPECT_TRUE(manager->CurrentRequestList().empty());
}

// ---- Clear, the end of the manager, redirect ---------------------------------------------------

TEST_F(PipelineSendTest, ClearAbortsEveryRequestAndNoCallbackEverArrives) {
  // Clear has to meet both kinds of request: "a" and "b" are held without an answer, while "c" is
  // finished but unseen because the scan is paused.
  Hold("a");
  Hold("b");
  PauseScan();
  manager->SendMessage(std::string("a"));
  manager->SendMessage(std::string("b"));
  manager->SendMessage(std::string("c"));  // answered, but not yet seen by the scan
  ASSERT_TRUE(WaitHeld("a") && WaitHeld("b") && WaitDone(1));
  // A copy, since Clear empties the manager's list; it keeps the requests readable for the checks
  // below.
  auto requests = manager->CurrentRequestList();
  manager->Clear();
  ResumeScan();
  EXPECT_TRUE(manager->CurrentRequestList().empty());
  for (auto& r : requests) {
    EXPECT_TRUE(r.request->isDisposed());
    // "c" already had its answer when Clear ran, so only its disposal is checked; the abort error
    // is expected of the two that were still waiting.
    if (r.action != "c") {
      EXPECT_EQ(r.request->error(), "Request aborted");
    }
  }
  // Lets the late answers go out, then runs 30 frames in which a callback that survived Clear
  // would show up.
  Release("a");
  Release("b");
  StepFrames(30);
  EXPECT_TRUE(Answers().empty());
  EXPECT_EQ(WebRequestManager::PendingEventCount(), 0u);
}

TEST_F(PipelineSendTest, TheEndOfTheManagerIsLoggedAndItsRequestsDie) {
  Hold("slow");
  manager->SendMessage(std::string("slow"));
  ASSERT_TRUE(WaitHeld("slow"));
  engine::Object::DestroyImmediate(manager);
  EXPECT_TRUE(log.Contains("~WebRequestManager was destroy"));
  // The requests end inside DestroyImmediate: no frame runs between that call and this count.
  EXPECT_EQ(engine::WebRequest::inFlightCount(), 0u);
  Release("slow");
  StepFrames(10);
  EXPECT_TRUE(Answers().empty());
}

TEST_F(PipelineSendTest, RedirectOpensTheUrl) {
  manager->redirect("https://example.test/help", "ignored");
  // The second argument leaves no trace: the list holds the address and nothing else.
  EXPECT_EQ(engine::Application::openedURLs(), (std::vector<std::string>{"https://example.test/help"}));
}

// ---- the process-wide queue -------------------------------------------------------------------

TEST_F(PipelineSendTest, EventsAddedFromOtherThreadsArriveOnceInOrder) {
  // Two threads add 200 pairs each, so 400 answers are expected in total.
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  // The thread number is captured by value, because the loop changes t while the threads run.
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kPerThread; ++i) WebRequestManager::AddEvent("t" + std::to_string(t), std::to_string(i));
    });
  // The main thread keeps dispatching while they add.
  const bool all = StepUntil([&] { return Answers().size() >= 2 * kPerThread; });
  // Joined before the first assertion that can leave the test: destroying a thread that is still
  // joinable ends the process.
  for (auto& th : threads) th.join();
  // If the first wait ran out while the threads were still adding, this second one collects the
  // rest, now that no more pairs can come.
  ASSERT_TRUE(all || StepUntil([&] { return Answers().size() >= 2 * kPerThread; }));
  // A pair delivered twice would raise the count above 400 during these extra frames.
  StepFrames(3);
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 2u * kPerThread);
  // One counter per thread: the two threads may interleave freely, but the data of each must read
  // 0, 1, 2 and so on.
  int next[2] = {0, 0};
  for (auto& a : answers) {
    ASSERT_EQ(a.kind, "response");
    const int t = a.action == "t0" ? 0 : 1;
    EXPECT_EQ(a.data, std::to_string(next[t]++));  // each thread's pairs in the order added
  }
}

TEST_F(PipelineSendTest, DispatchMessageHandsAPairToTheScripts) {
  auto& facade = framework::Facade::Instance();
  facade.SendMessageCommand(shell::NotiConst::DISPATCH_MESSAGE);  // no body: nothing
  facade.SendMessageCommand(shell::NotiConst::DISPATCH_MESSAGE, std::string("not a pair"));
  facade.SendMessageCommand(shell::NotiConst::DISPATCH_MESSAGE, WebRequestManager::Response{"act", "data"});
  // Read without running a frame, so the pair is handed over within the command call and does not
  // wait in the queue as an added event does.
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].action, "act");
  EXPECT_EQ(answers[0].data, "data");
  EXPECT_TRUE(
      log.Contains("WebCommand: the body of \"DispatchMessage\" is not an (action, data) pair; nothing dispatched"));
}

}  // namespace
