// What the pipeline does with hostile sizes and texts: an answer past the
// limit fails its request while it arrives, a script's texts in the log
// cannot forge a line or flood it, and the one-shot ad switch is used up
// only by a request that goes out.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "engine/device/preferences.h"
#include "web_request_pipeline_fixture.h"

using pipelinetest::Call;
using shell::WebRequestManager;
using Params = WebRequestManager::ParameterTable;

namespace {

// An API answer from a server of the test's own: chunked without a
// Content-Length until the client goes away, or with an announced size.
class PipelineLimitsTest : public pipelinetest::PipelineTest {
 protected:
  static constexpr size_t kEndless = size_t{256} << 20;  // the stream stops here by itself

  PipelineLimitsTest() {
    auto s = nettest::NewTlsServer();
    s->Post("/stream", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndless) {
          sink.done();
          return true;
        }
        const std::string chunk(16 * 1024, 'x');
        if (!sink.write(chunk.data(), chunk.size())) return false;
        streamed += chunk.size();
        return true;
      });
    });
    s->Post("/sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'y'), "text/plain");
    });
    big = std::make_unique<nettest::TestServer>(std::move(s), "https");
    engine::WebRequest::SetExtraCaFile(nettest::Certificates().caCertPath);
  }
  ~PipelineLimitsTest() override { big.reset(); }

  std::atomic<size_t> streamed{0};
  std::unique_ptr<nettest::TestServer> big;
};

TEST_F(PipelineLimitsTest, AnAnswerPastTheLimitIsAWebErrorNotACrash) {
  UseSettings({"servers.max_response_bytes=4096"});
  manager->SendMessage(big->Url("/stream"), "huge", "");
  manager->SendMessage(big->Url("/sized"), "sized", "");
  ASSERT_TRUE(WaitIdle());
  const std::string why = "the answer is larger than 4096 bytes";
  auto errors = CallsOf("error");
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& action : {"huge", "sized"}) {
    SCOPED_TRACE(action);
    const std::string message = std::string("HttpError:action[") + action + "] - " + why;
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(), [&](const Call& c) { return c.data == message; }), 1);
  }
  EXPECT_TRUE(CallsOf("response").empty());
  EXPECT_EQ(log.Count("isHttpError:" + why), 2u);
  // Refused while it arrived: the stream ended long before its end.
  EXPECT_LT(streamed.load(), kEndless);
}

TEST_F(PipelineLimitsTest, TheLimitIsASettingWithSaneBounds) {
  EXPECT_EQ(shell::VHConst::MAX_RESPONSE_BYTES(), 16 << 20);
  UseSettings({"servers.max_response_bytes=5000"});
  manager->SendMessage(big->Url("/sized"), "sized", "");  // exactly the limit: answered
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Answers().size(), 1u);
  EXPECT_EQ(Answers()[0].kind, "response");
  EXPECT_EQ(Answers()[0].data.size(), 5000u);

  for (const char* bad : {"0", "-1", "1073741825"}) {
    UseSettings({std::string("servers.max_response_bytes=") + bad});
    try {
      shell::VHConst::Load();
      ADD_FAILURE() << bad << " was taken";
    } catch (const engine::SettingsError& e) {
      EXPECT_STREQ(e.what(), "setting servers.max_response_bytes must be from 1 to 1073741824");
    }
  }
}

using PipelineTextsTest = pipelinetest::PipelineTest;

TEST_F(PipelineTextsTest, ScriptTextsInTheLogCannotForgeOrFloodALine) {
  const std::string forged = "login\r\n[error] forged";
  const std::string huge(20 * 1000 * 1000, 'p');
  manager->SendMessage(forged, Params{{"big", huge}});
  for (const auto& e : log.entries()) {
    EXPECT_EQ(e.text.find('\r'), std::string::npos);
    EXPECT_EQ(e.text.find("\n[error]"), std::string::npos);
    EXPECT_LT(e.text.size(), 4096u);  // the 20 MB parameter is not in the log, once or twice
  }
  const std::string escaped = "login\\x0d\\x0a[error] forged";
  EXPECT_TRUE(log.Contains("~WebRequestManager action:" + escaped + ",content:big=" + std::string(1020, 'p') +
                           "... (20000004 bytes)"));
  const std::string head = "action=" + forged + "&big=";  // the post string's first bytes, then p's
  const size_t postSize = head.size() + huge.size();
  EXPECT_TRUE(log.Contains("sendMessage----------:\n" + MainUrl() + "\n" + escaped + "\naction=" + escaped +
                           "&big=" + std::string(engine::Log::kMaxValueBytes - head.size(), 'p') + "... (" +
                           std::to_string(postSize) + " bytes)"));
  // The request itself carries the text whole.
  EXPECT_EQ(manager->lastParam->size(), postSize);
}

TEST_F(PipelineTextsTest, TheAdSwitchIsUsedUpOnlyByARequestThatGoesOut) {
  engine::Preferences::SetInt(WebRequestManager::kNewAdId, 1);
  // A parameter text that does not split into fields: raised to the caller, nothing sent.
  EXPECT_THROW(manager->SendMessage("broken", std::string("a=1&")), std::invalid_argument);
  EXPECT_THROW(manager->SendMessage("http://127.0.0.1:9/x", "plain", ""), std::invalid_argument);
  EXPECT_TRUE(manager->CurrentRequestList().empty());
  EXPECT_EQ(engine::Preferences::GetInt(WebRequestManager::kNewAdId), 1);

  manager->SendMessage(std::string("sent"));
  ASSERT_EQ(manager->CurrentRequestList().size(), 1u);
  EXPECT_FALSE(engine::Preferences::HasKey(WebRequestManager::kNewAdId));
  manager->SendMessage(std::string("next"));
  ASSERT_TRUE(WaitIdle());
  std::map<std::string, std::string> adIds;  // by action: the two may reach the server in either order
  for (const auto& rec : ApiRequests()) adIds[rec.action] = rec.FormValue("adId");
  EXPECT_EQ(adIds,
            (std::map<std::string, std::string>{{"sent", ""}, {"next", "53DC95CF-83F3-A8F9-A4F2-9EAC3F290139"}}));
}

}  // namespace
