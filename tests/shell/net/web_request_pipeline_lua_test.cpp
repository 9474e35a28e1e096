// The pipeline as the scripts use it, through Managers.GetWebReqManager() in
// the Lua manager's state, against the development server: the SendMessage
// form each argument list picks, errors raised to the calling script, the
// fields, CallMethod and AddEvent, OnInit/Unload with the platform
// services, loginReceived, and handlers that send or clear from inside a
// callback.
#include <gtest/gtest.h>

#include "web_request_pipeline_fixture.h"

using pipelinetest::Call;
using shell::WebRequestManager;

namespace {

// Drives the request manager from Lua scripts against the local development server and checks what
// the script module records, what the server received and what the manager keeps as its last
// request. A send fills lastAction and lastParam at once, while its callback comes only when
// frames are stepped, so the tests run a script, pump frames and then read the recorded calls. The
// global m, set once per test, lives in the same Lua state as the recording module, so scripts can
// also wrap that module's handlers to send or clear during a callback.
class PipelineLuaTest : public pipelinetest::PipelineTest {
 protected:
  PipelineLuaTest() { Lua("m = Managers.GetWebReqManager()"); }
};

TEST_F(PipelineLuaTest, AScriptSendsAnActionAndHearsTheAnswer) {
  Lua(R"lua(
    assert(m.lastAction == nil and m.lastParam == nil)
    Managers.GetWebReqManager():SendMessage("login", {a = 1})
    assert(m.lastAction == "login" and m.lastParam == "action=login&a=1")
  )lua");
  // Waits for the callback rather than for an empty request list: a response is queued when its
  // request leaves the list and reaches the script a frame later.
  ASSERT_TRUE(StepUntil([&] { return !Answers().empty(); }));
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].kind, "response");
  EXPECT_EQ(answers[0].action, "login");
  EXPECT_EQ(answers[0].data, "ok login");
  auto recs = ApiRequests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].signature, "ok");
  EXPECT_EQ(recs[0].FormValue("a"), "1");
}

TEST_F(PipelineLuaTest, TheArgumentTypesPickTheForm) {
  struct Case {
    const char* call;
    const char* action;
    const char* postString;
    const char* path;  // where it went
  };
  // A table's values are percent-encoded ("x y/z" becomes x%20y%2fz), while a text goes into the
  // post string as written. "ReSendRequest" alone, with a table or with nil repeats the previous
  // request and drops the argument; with a text it is an ordinary action name.
  const Case cases[] = {
      {R"(m:SendMessage("ping"))", "ping", "action=ping", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("login", {a = 1}))", "login", "action=login&a=1", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("login", {msg = "x y/z"}))", "login", "action=login&msg=x%20y%2fz",
       "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("login", nil))", "login", "action=login", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("login", "a=1&b=%20"))", "login", "action=login&a=1&b=%20", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("ReSendRequest"))", "prev", "action=prev&p=1", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("ReSendRequest", {x = 1}))", "prev", "action=prev&p=1", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("ReSendRequest", nil))", "prev", "action=prev&p=1", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage("ReSendRequest", "x=1"))", "ReSendRequest", "action=ReSendRequest&x=1",
       "/vesperhold/responder_ios.php"},
      {R"(m:ReSendRequest())", "prev", "action=prev&p=1", "/vesperhold/responder_ios.php"},
      {R"(m:SendMessage(base .. "/qa/vesperhold/responder_ios.php", "login", "a=1"))", "login", "action=login&a=1",
       "/qa/vesperhold/responder_ios.php"},
      {R"(m:SendRequest(base .. "/ann/vesperhold/responder_ios.php", "raw", "action=raw&r=2"))", "raw",
       "action=raw&r=2", "/ann/vesperhold/responder_ios.php"},
  };
  Lua("base = '" + server->url() + "'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    server->ClearRequests();
    // Gives the re-send cases a known request to repeat; without it they would repeat the previous
    // case's, and lastAction could still hold an old match.
    Lua(R"(m:SendMessage("prev", {p = 1}))");
    Lua(c.call);
    Lua(std::string("assert(m.lastAction == '") + c.action + "', m.lastAction)");
    Lua(std::string("assert(m.lastParam == '") + c.postString + "', m.lastParam)");
    ASSERT_TRUE(WaitIdle());
    auto recs = ApiRequests();
    // Two per case, the "prev" request and the case's own, which holds only because the server's
    // record was cleared above.
    ASSERT_EQ(recs.size(), 2u);
    // Both arrive, in the network's order: find ours (a re-send has the same action).
    const devtools::RecordedRequest* found = nullptr;
    for (auto& r : recs)
      if (r.action == c.action) found = &r;
    ASSERT_NE(found, nullptr);
    const auto& rec = *found;
    EXPECT_EQ(rec.action, c.action);
    EXPECT_EQ(rec.path, c.path);
    EXPECT_EQ(rec.signature, "ok");
  }
}

TEST_F(PipelineLuaTest, ErrorsReachTheCallingScript) {
  // The first two checks need a manager that has sent nothing, so they must stay first. The later
  // ones show that lastAction and lastParam are set before the request is checked: "a=1&" ends in
  // an empty field and raises, yet both already hold the refused request.
  Lua(R"lua(
    expect_error(function() m:SendMessage("ReSendRequest") end, "no request has been sent yet")
    expect_error(function() m:ReSendRequest() end, "no request has been sent yet")
    expect_error(function() m:SendMessage("login", "a=1&") end, "has no '='")
    assert(m.lastAction == "login" and m.lastParam == "action=login&a=1&")
    expect_error(function() m:SendMessage("http://127.0.0.1:1/x", "plain", "") end, "must be https")
    assert(m.lastAction == "plain")
    expect_error(function() m:SendMessage() end, "SendMessage")
  )lua");
  EXPECT_TRUE(manager->CurrentRequestList().empty());
}

TEST_F(PipelineLuaTest, TheLastRequestIsTheScriptsToRewrite) {
  // Nothing has been sent here, so the re-send takes its action and post string purely from the
  // two fields the script wrote.
  Lua(R"lua(
    assert(m.kNewAdId == "shouldIgnoreAdId" and m.kNewKeychain == "shouldCreateNewKeychain")
    m.lastAction = "custom"
    m.lastParam = "action=custom&z=9"
    m:ReSendRequest()
  )lua");
  ASSERT_TRUE(WaitIdle());
  auto recs = ApiRequests();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].action, "custom");
  EXPECT_EQ(recs[0].FormValue("z"), "9");
  // The frame is compared with itself, so only kind, action and data are really checked.
  EXPECT_EQ(Answers().at(0), (Call{"response", "custom", "ok custom", Answers().at(0).frame}));
}

TEST_F(PipelineLuaTest, CallMethodAndAddEvent) {
  // The table's elements become the function's arguments and its results come back as a table. A
  // missing function gives nil, one that returns nothing gives an empty table, and the two must
  // stay distinguishable. Events added with a dot or a colon land in one queue, which is not
  // dispatched before the next frame.
  Lua(R"lua(
    local r = m:CallMethod("Echo", {"x", "y"})
    assert(r[1] == "xy" and r[2] == 2)
    assert(m:CallMethod("NoSuchFunction") == nil)
    function WebRequest.Quiet() end
    local none = m:CallMethod("Quiet")
    assert(type(none) == "table" and #none == 0)
    WebRequestManager.AddEvent("pushed", "one")
    m:AddEvent("pushed", "two")
    assert(#calls == 0)
  )lua");
  EXPECT_TRUE(log.ContainsSubstring("NoSuchFunction"));
  const int64_t frame = NextFrame();
  Step();
  EXPECT_EQ(Answers(), (std::vector<Call>{{"response", "pushed", "one", frame}, {"response", "pushed", "two", frame}}));
}

TEST_F(PipelineLuaTest, CallMethodWithoutALuaManagerCallsNothing) {
  // From here the fixture's luaManager pointer must not be used, which rules out Lua(), Calls()
  // and the helpers built on them.
  engine::Object::DestroyImmediate(luaManager);
  EXPECT_EQ(manager->CallMethod("Echo"), std::nullopt);
  manager->Unload();  // nothing to call, nothing breaks
}

TEST_F(PipelineLuaTest, OnInitStartsTheScriptsAndThePlatformServices) {
  // The services' API actions go through this manager.
  shell::SetServiceActionSender([](WebRequestManager& m, const std::string& action, const std::string& params) {
    m.SendMessage(action, params);
  });
  // The 42 makes the reset to 0 visible.
  Lua(R"lua(
    m.serverTimeDelta = 42
    m:OnInit()
    assert(m.serverTimeDelta == 0)
    assert(calls[1].kind == "start")
  )lua");
  EXPECT_TRUE(sdk::PlayGamesPlatform::activated());
  // The sign-in is reported to the server; the push token arrives and waits for the login result.
  ASSERT_TRUE(StepUntil([&] {
    // The empty list matters too: the sign-in request has then finished, so the server's record is
    // complete for the check that no token was sent early.
    return !shell::FirebaseManager::tokenStr().empty() && manager->lastAction == "logged_into_game_kit" &&
           manager->CurrentRequestList().empty();
  }));
  for (auto& r : ApiRequests()) EXPECT_NE(r.action, "got_device_token");

  // The token request goes to the address this table sets, so server_data_url must be the
  // development server; the other two addresses are only compared.
  Lua("login = {server_data_url = '" + server->url() + "/vesperhold', akamai_server_url = 'https://127.0.0.1:1/g/', " +
      "particles_url = 'https://127.0.0.1:1/p/'}");
  Lua(R"lua(
    m:loginReceived(login)
    assert(VHServerUrls.Instance.graphicsURL == "https://127.0.0.1:1/g/")
    assert(VHServerUrls.Instance.particlesURL == "https://127.0.0.1:1/p/")
    assert(m.lastAction == "got_device_token")
  )lua");
  ASSERT_TRUE(WaitIdle());
  std::string token;
  for (auto& r : ApiRequests())
    if (r.action == "got_device_token") token = r.FormValue("token");
  // The plus sign, slash and equals sign prove the encoding: an unescaped plus would be read as a
  // space in form data.
  EXPECT_EQ(token, "test-push-token+a/b=");
  for (const auto& line : log.texts()) {
    EXPECT_EQ(line.find("test-push-token"), std::string::npos) << line;
  }
  Lua("m:Unload()");
  EXPECT_EQ(Calls().back().kind, "unload");
}

TEST_F(PipelineLuaTest, LoginReceivedWithNilChangesNoAddress) {
  const std::string before = shell::VHServerUrls::Instance().graphicsURL;
  Lua(R"lua(
    m:loginReceived(nil)
    expect_error(function() m:loginReceived({server_data_url = "https://127.0.0.1:1/v"}) end, "akamai_server_url")
  )lua");
  EXPECT_EQ(shell::VHServerUrls::Instance().graphicsURL, before);
  // The main address is server_data_url plus the script name. It was taken before the missing
  // akamai_server_url raised the error, so an incomplete login table is applied in part.
  EXPECT_EQ(shell::VHServerUrls::Instance().mainURL, "https://127.0.0.1:1/v/responder_ios.php");
}

TEST_F(PipelineLuaTest, RedirectOpensTheBrowser) {
  // The second argument of redirect does not alter the address, and SendConnect opens nothing.
  Lua(R"(m:redirect("https://example.test/shop") m:redirect("https://example.test/faq", "x") m:SendConnect())");
  EXPECT_EQ(engine::Application::openedURLs(),
            (std::vector<std::string>{"https://example.test/shop", "https://example.test/faq"}));
}

// ---- handlers that send or clear from inside a callback ----------------------------------------

TEST_F(PipelineLuaTest, AnErrorHandlerThatReSendsGetsItsOwnCallbackLater) {
  server->SetFixture("fail", {500, "down"});
  // The wrapper keeps the recording handler and calls it first, so each failure is logged before
  // the re-send. Two retries after the first send make three errors.
  Lua(R"lua(
    retries = 0
    local onError = WebRequest.OnWebError
    function WebRequest.OnWebError(action, message)
      onError(action, message)
      if retries < 2 then retries = retries + 1; m:SendMessage("ReSendRequest") end
    end
    m:SendMessage("fail")
  )lua");
  ASSERT_TRUE(StepUntil([&] { return CallsOf("error").size() == 3 && manager->CurrentRequestList().empty(); }));
  // Extra frames give an unwanted fourth callback the chance to show up.
  StepFrames(10);
  auto errors = CallsOf("error");
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_LT(errors[0].frame, errors[1].frame);  // a re-send is never seen in the frame that sent it
  EXPECT_LT(errors[1].frame, errors[2].frame);
  EXPECT_EQ(ApiRequests().size(), 3u);
}

TEST_F(PipelineLuaTest, AnErrorHandlerThatClearsSilencesTheRest) {
  server->SetFixture("fail", {500, "down"});
  server->SetFixture("gone", {404, "none"});
  Lua(R"lua(
    local onError = WebRequest.OnWebError
    function WebRequest.OnWebError(action, message) onError(action, message); m:Clear() end
  )lua");
  // With the scan paused, all three finished requests stay in the list and one frame meets them
  // together; otherwise "login" or "fail" could be reported before "gone" clears them.
  PauseScan();
  Lua(R"(m:SendMessage("fail") m:SendMessage("login") m:SendMessage("gone"))");
  ASSERT_TRUE(WaitDone(3));
  ResumeScan();
  // More than one frame is needed, as a response to "login" that survived the clearing would
  // arrive only in the frame after the scan.
  StepFrames(5);
  // The newest failure is seen first; its handler clears the other two.
  auto answers = Answers();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].action, "gone");
  EXPECT_TRUE(manager->CurrentRequestList().empty());
}

}  // namespace
