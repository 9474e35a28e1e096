// A content server that misbehaves the way a network or a hostile peer can:
// the list or one file is cut, slow, silent, not HTTP, redirected to http,
// or served with a certificate that must be refused. Each run ends in
// GameManager::OnUpdateFailed with the cause in its line, records nothing as
// current that is not, and the game starts on the content there was.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <regex>

#include "content_update_fixture.h"
#include "shell/boot/content_update.h"
#include "support/fault_server.h"
#include "support/tls_fault_certificates.h"

using namespace boottest;
using testsupport::FaultAnswer;
using testsupport::FaultServer;
using testsupport::FaultStep;

namespace {

const std::vector<std::string> kOldOrder = {"Main", "Game", "WebRequest", "Start", "OnInitOK"};
constexpr const char* kGame = "lua/64/Logic/Game.lua";

FaultAnswer Ok(const std::string& body) { return FaultAnswer{{{0, FaultServer::Head(200, body.size()) + body}}}; }

// The path below the content root of a request head ("1.0.0/files.txt").
std::string PathOf(const std::string& head) {
  static const std::regex line(R"(^GET /graphics/unityasset/android/([^ ?]*))");
  std::smatch m;
  return std::regex_search(head, m, line) ? m[1].str() : std::string();
}

class PeerFaultTest : public ContentUpdateTest {
 public:
  using BootTest::UseContentServer;

  PeerFaultTest() {
    newer = packaged;
    newer["lua/64/Extra.lua"] = "-- extra";
    newer[kGame] = "table.insert(order, 'Game2') Game = {} function Game.OnInitOK() end";
    SeedDataFolder(packaged, "1.0.0");
    data.Write("appcradle/files2.txt", "the list fetched last time\n");
  }

  // A content server (the fixture's certificate unless `certs`) that
  // answers the list and files of `newer`, and `fault` for `faulty`.
  void Serve(const std::string& faulty, FaultAnswer fault, const devtools::DevCertificates* certs = nullptr) {
    const devtools::DevCertificates& c = certs ? *certs : nettest::Certificates();
    peer = std::make_unique<FaultServer>(
        [this, faulty, fault](const std::string& head) {
          const std::string path = PathOf(head);
          if (path == "1.0.0/" + faulty) {
            faultyAsked = true;
            return fault;
          }
          if (path == "1.0.0/files.txt") return Ok(ListOf(newer));
          auto it = path.rfind("1.0.0/", 0) == 0 ? newer.find(path.substr(6)) : newer.end();
          return it != newer.end() ? Ok(it->second) : FaultAnswer{{{0, FaultServer::Head(404, 0)}}};
        },
        testsupport::FaultTls{c.serverCertPath, c.serverKeyPath});
    UseContentServer("https://127.0.0.1:" + std::to_string(peer->port()));
  }
  // Runs until the scripts started; lets `seconds` of engine time pass at
  // once when the peer holds its first connection.
  void RunToStart(float seconds) {
    if (seconds > 0) {
      ASSERT_TRUE(StepUntilReal([&] { return peer->connections() > 0; }, 3000, 0.0001f));
      Step(seconds);
    }
    ASSERT_TRUE(RunUntilStarted()) << testing::PrintToString(log.texts());
  }
  void ExpectFailedOn(const std::string& why) {
    EXPECT_TRUE(log.ContainsSubstring("更新失败!>")) << testing::PrintToString(log.texts());
    EXPECT_TRUE(log.ContainsSubstring(why)) << why << "\n" << testing::PrintToString(log.texts());
    EXPECT_FALSE(log.Contains("更新完成！！"));
    EXPECT_EQ(ReadData(kGame), packaged[kGame]);
    EXPECT_EQ(scriptOrder(), kOldOrder);
    ExpectNoTemporaryFiles();
  }

  Files newer;
  std::unique_ptr<FaultServer> peer;
  std::atomic<bool> faultyAsked{false};
};

// ---- the list --------------------------------------------------------------------

struct ListPeerFault {
  const char* name;
  std::function<void(PeerFaultTest&)> serve;
  float seconds;    // engine time let pass once the peer has the request
  std::string why;  // in the failure line
};

class ListPeerFaultTest : public PeerFaultTest, public ::testing::WithParamInterface<ListPeerFault> {};

TEST_P(ListPeerFaultTest, ChangesNothingAndStartsOnTheOldContent) {
  GetParam().serve(*this);
  Start();
  RunToStart(GetParam().seconds);
  ExpectFailedOn(GetParam().why);
  EXPECT_EQ(prompt(), nullptr);
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_EQ(ReadData("files2.txt"), "the list fetched last time\n");
  EXPECT_FALSE(DataExists("lua/64/Extra.lua"));
}

void TrustFaultCas() { engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas); }

INSTANTIATE_TEST_SUITE_P(
    Faults, ListPeerFaultTest,
    ::testing::Values(
        ListPeerFault{"AcceptsAndNeverAnswers",
                      [](PeerFaultTest& t) {
                        t.peer = FaultServer::Silent();
                        t.UseContentServer("https://127.0.0.1:" + std::to_string(t.peer->port()));
                      },
                      21, "更新失败!>Request timeout"},
        ListPeerFault{"SlowBodyPastTheTimeOut",
                      [](PeerFaultTest& t) {
                        t.Serve("files.txt", FaultAnswer{{{0, FaultServer::Head(200, 500) + "lua/64/Ma"}}, true});
                      },
                      21, "更新失败!>Request timeout"},
        ListPeerFault{"NotHttpAtAll",
                      [](PeerFaultTest& t) {
                        t.Serve("files.txt", FaultAnswer{{{0, "garbage\r\n\r\n"}}});
                      },
                      0, "更新失败!>Unsupported protocol"},
        ListPeerFault{"RedirectToPlainHttp",
                      [](PeerFaultTest& t) {
                        t.Serve("files.txt",
                                FaultAnswer{
                                    {{0, FaultServer::Head(302, 0, "Location: http://127.0.0.1:9/files.txt\r\n")}}});
                      },
                      0, "更新失败!>Unsupported protocol"},
        ListPeerFault{"ExpiredCertificate",
                      [](PeerFaultTest& t) {
                        TrustFaultCas();
                        t.Serve("", {}, &testsupport::TlsFaults().expired);
                      },
                      0, "更新失败!>Unable to complete SSL connection"},
        ListPeerFault{"CertificateForAnotherHost",
                      [](PeerFaultTest& t) {
                        TrustFaultCas();
                        t.Serve("", {}, &testsupport::TlsFaults().otherHost);
                      },
                      0, "更新失败!>Unable to complete SSL connection"}),
    [](const ::testing::TestParamInfo<ListPeerFault>& info) { return std::string(info.param.name); });

// ---- one file ---------------------------------------------------------------------

struct FilePeerFault {
  const char* name;
  std::function<FaultAnswer(const std::string& body)> answer;  // for the game script
  std::string why;                                             // in the failure line
  bool stalls = false;  // ends by the stall limit, let pass once the peer has the request
};

class FilePeerFaultTest : public PeerFaultTest, public ::testing::WithParamInterface<FilePeerFault> {};

TEST_P(FilePeerFaultTest, KeepsTheWholeOldSetAndList) {
  shell::ContentUpdate::stallSeconds = 2.5f;
  Serve(kGame, GetParam().answer(newer[kGame]));
  StartUntilPrompt();
  Press(kConfirm);
  if (GetParam().stalls) {
    // The files before it arrive on a clock that hardly moves; then the stall limit passes.
    ASSERT_TRUE(StepUntilReal([&] { return faultyAsked.load(); }, 3000, 0.0001f));
    ASSERT_TRUE(RunUntil([&] { return shell::GameManager::initialize; }, 400, 0.05f));
  } else {
    ASSERT_TRUE(StepUntilReal([&] { return shell::GameManager::initialize; }, 3000, 0.0001f));
  }
  ASSERT_TRUE(shell::GameManager::initialize) << testing::PrintToString(log.texts());
  ExpectFailedOn(GetParam().why);
  EXPECT_EQ(ReadData("files.txt"), ListOf(packaged));
  EXPECT_FALSE(DataExists("lua/64/Extra.lua"));
  EXPECT_EQ(ReadData("files2.txt"), ListOf(newer));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FilePeerFaultTest,
    ::testing::Values(
        FilePeerFault{"BodyFarLargerThanListed",
                      [](const std::string& body) { return Ok(body + std::string(8 << 20, '-')); },
                      "lua/64/Logic/Game.lua does not match its list entry (md5 "},
        FilePeerFault{"LengthShorterThanTheBody",
                      [](const std::string& body) {
                        return FaultAnswer{{{0, FaultServer::Head(200, body.size() / 2) + body}}};
                      },
                      "lua/64/Logic/Game.lua does not match its list entry (md5 "},
        FilePeerFault{"AcceptsAndNeverAnswers",
                      [](const std::string&) {
                        return FaultAnswer{{}, true};
                      },
                      "made no progress for 2.50 seconds", true},
        FilePeerFault{"NotHttpAtAll",
                      [](const std::string&) {
                        return FaultAnswer{{{0, "garbage\r\n\r\n"}}};
                      },
                      " failed: Received HTTP/0.9 when not allowed"},
        FilePeerFault{
            "RedirectToPlainHttp",
            [](const std::string&) {
              return FaultAnswer{{{0, FaultServer::Head(302, 0, "Location: http://127.0.0.1:9/Game.lua\r\n")}}};
            },
            " failed: Protocol \"http\" not supported or disabled in libcurl"}),
    [](const ::testing::TestParamInfo<FilePeerFault>& info) { return std::string(info.param.name); });

}  // namespace
