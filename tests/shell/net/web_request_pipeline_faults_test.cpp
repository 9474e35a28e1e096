// A peer that fails the API in every way a network can: each request ends
// in exactly one "WebRequest.OnWebError" with the engine's error text (or,
// where HTTP cannot tell, the response it was given), nothing waits in the
// pipeline afterwards, nothing is retried, and the next request to a good
// server is answered as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "support/fault_server.h"
#include "support/tls_fault_certificates.h"
#include "web_request_pipeline_fixture.h"

using pipelinetest::Call;
using testsupport::FaultAnswer;
using testsupport::FaultServer;
using testsupport::FaultStep;

namespace {

// The faulty peers, the clear-text server and the redirect targets all use this one path, so a
// redirect changes the scheme or the host but not the path.
constexpr const char* kApiPath = "/vesperhold/responder_ios.php";

testsupport::FaultTls TlsOf(const devtools::DevCertificates& certs) {
  return {certs.serverCertPath, certs.serverKeyPath};
}

// Where the faulty peer lives, made by each case; the test sends there.
struct Peer {
  std::unique_ptr<FaultServer> server;
  std::unique_ptr<nettest::TestServer> plain;  // a clear-text server a redirect points at
  // Shared and not a plain member, because the request handler keeps its own reference while the
  // Peer is moved out of the function that made it. Atomic, because the handler runs on the
  // server's thread while the test reads the count.
  std::shared_ptr<std::atomic<int>> plainRequests = std::make_shared<std::atomic<int>>(0);
  std::string url;
  std::vector<std::string> settings;  // beside the API address
};

// One row of the table. `make` is a function so that servers and certificates come into being when
// the test runs, not when the table is built.
struct ApiFault {
  // Becomes part of the test's name, so it must be unique in the table and consist of letters and
  // digits only.
  const char* name;
  std::function<Peer()> make;
  float secondsToStep;  // engine time the test lets pass once the peer has the request
  std::string kind;     // "error" or "response"
  std::string data;     // the message after "HttpError:action[fault] - ", or the response
};

// `hold` keeps the connection open after the last step. It is the whole difference between a body
// that breaks off at once and one that stalls until the time limit.
FaultAnswer Raw(std::vector<FaultStep> steps, bool hold = false) { return FaultAnswer{std::move(steps), hold}; }

Peer Serving(FaultAnswer answer, const devtools::DevCertificates& certs = testsupport::TlsFaults().good) {
  Peer peer;
  peer.server = std::make_unique<FaultServer>(FaultServer::Always(std::move(answer)), TlsOf(certs));
  peer.url = peer.server->Url(kApiPath);
  return peer;
}

// The answer behind the certificate is a correct one: two bytes announced, two sent. A client that
// accepted the certificate would report "ok", so an error can only come from the TLS checks.
Peer WithCertificate(const devtools::DevCertificates& certs) {
  return Serving(Raw({{0, FaultServer::Head(200, 2) + "ok"}}), certs);
}

std::string PinOf(const devtools::DevCertificates& certs) {
  std::string error;
  const std::string pin = devtools::PublicKeyPin(certs.serverCertPath, &error);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be used in
  // a function that returns a string.
  EXPECT_FALSE(pin.empty()) << error;
  return pin;
}

class PipelineFaultTest : public pipelinetest::PipelineTest, public ::testing::WithParamInterface<ApiFault> {
 protected:
  // Trusts the CAs of the fault certificates before any peer exists. Without this the good
  // certificate would be refused too, and the cases about bodies and status codes would end in a
  // TLS error.
  PipelineFaultTest() { engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas); }
};

TEST_P(PipelineFaultTest, EndsInItsCallbackAndThePipelineGoesOn) {
  const ApiFault& fault = GetParam();
  Peer peer = fault.make();
  UseSettings(peer.settings);
  // The form with an address sends to the faulty peer; the shorter form further down goes to the
  // fixture's own server.
  manager->SendMessage(peer.url, "fault", "");
  EXPECT_EQ(*manager->lastAction, "fault");
  if (fault.secondsToStep > 0) {
    // Steps of a tenth of a millisecond keep engine time almost still until the peer has the
    // connection. Only then is the long step taken, so the time limit runs out on a request that
    // is under way and not on one still connecting.
    ASSERT_TRUE(StepUntilReal([&] { return peer.server->connections() > 0; }, 3000, 0.0001f));
    Step(fault.secondsToStep);
  }
  ASSERT_TRUE(StepUntilReal([&] { return !Answers().empty(); }, 3000, 1.f / 60.f)) << luatest::Joined(log);
  // Waiting for idle and five more frames gives a second callback the chance to arrive; checking
  // right after the first answer could miss it.
  ASSERT_TRUE(WaitIdle());
  StepFrames(5);
  // A time-out, for example, is expected as "HttpError:action[fault] - Request timeout" in the
  // callback, while the log line checked below carries the text without the action.
  const std::string data = fault.kind == "error" ? "HttpError:action[fault] - " + fault.data : fault.data;
  ASSERT_EQ(Answers().size(), 1u) << testing::PrintToString(Answers());
  EXPECT_EQ(Answers()[0].kind, fault.kind);
  EXPECT_EQ(Answers()[0].data, data);
  if (fault.kind == "error") {
    EXPECT_TRUE(log.Contains("isHttpError:" + fault.data));
  }
  // Only the redirect case starts a clear-text server; elsewhere the counter simply stays at its
  // initial 0.
  EXPECT_EQ(peer.plainRequests->load(), 0) << "the body went out in the clear";

  // Nothing is retried, and the shell goes on with a good server.
  const size_t connections = peer.server ? peer.server->connections() : 0;
  // The trust and the settings both have to be put back first. The good server is verified with
  // its own CA file, and a pin left over from the pin case would refuse its key as well.
  engine::WebRequest::SetExtraCaFile(server->caFile());
  UseSettings({});
  manager->SendMessage(std::string("after"));
  ASSERT_TRUE(WaitIdle());
  StepFrames(2);
  ASSERT_EQ(Answers().size(), 2u);
  EXPECT_EQ(Answers()[1].data, "ok after");
  if (peer.server) {
    EXPECT_EQ(peer.server->connections(), connections);
  }
}

// The certificate cases and the pin case share this text, so the message alone does not tell which
// check refused the peer.
const std::string kTls = "Unable to complete SSL connection";

INSTANTIATE_TEST_SUITE_P(
    Faults, PipelineFaultTest,
    ::testing::Values(ApiFault{"DroppedMidBody",
                               [] {
                                 // 100 bytes are announced and 40 sent before the connection
                                 // closes. The part that did arrive is not handed on as a
                                 // response.
                                 return Serving(Raw({{0, FaultServer::Head(200, 100) + std::string(40, 'x')}}));
                               },
                               0, "error", "Failed to receive data"},
                      ApiFault{"SlowBodyPastTheTimeOut",
                               [] {
                                 // Ten of 100 bytes arrive and the connection then stays open, so
                                 // only the clock can end the request. The 21 seconds are one more
                                 // than VHConst::TIME_OUT; the bytes already received do not save
                                 // it.
                                 return Serving(Raw({{0, FaultServer::Head(200, 100) + std::string(10, 'x')}}, true));
                               },
                               21, "error", "Request timeout"},
                      ApiFault{"AcceptsAndNeverAnswers",
                               [] {
                                 Peer peer;
                                 peer.server = FaultServer::Silent();
                                 peer.url = peer.server->Url(kApiPath);
                                 return peer;
                               },
                               21, "error", "Request timeout"},
                      // HTTP cannot tell a longer body from the next bytes: the announced ones are the answer.
                      ApiFault{"BodyLongerThanItsLength",
                               [] {
                                 return Serving(Raw({{0, FaultServer::Head(200, 4) + "ok 1 and more"}}));
                               },
                               0, "response", "ok 1"},
                      ApiFault{"NotHttpAtAll",
                               [] {
                                 return Serving(Raw({{0, "garbage\r\n\r\n"}}));
                               },
                               0, "error", "Unsupported protocol"},
                      ApiFault{"ClientError",
                               [] {
                                 return Serving(Raw({{0, FaultServer::Head(403, 0)}}));
                               },
                               0, "error", "HTTP/1.1 403 Forbidden"},
                      ApiFault{"ServerError",
                               [] {
                                 return Serving(Raw({{0, FaultServer::Head(503, 0)}}));
                               },
                               0, "error", "HTTP/1.1 503 Service Unavailable"},
                      ApiFault{"UntrustedCertificate",
                               [] { return WithCertificate(testsupport::TlsFaults().untrusted); }, 0, "error", kTls},
                      ApiFault{"ExpiredCertificate", [] { return WithCertificate(testsupport::TlsFaults().expired); },
                               0, "error", kTls},
                      ApiFault{"CertificateForAnotherHost",
                               [] { return WithCertificate(testsupport::TlsFaults().otherHost); }, 0, "error", kTls},
                      ApiFault{"PinnedKeyDoesNotMatch",
                               [] {
                                 // The certificate is the good one, which is trusted and names the
                                 // right host. The pin is taken from a different certificate's
                                 // key, so the pin is the only check that can fail.
                                 Peer peer = WithCertificate(testsupport::TlsFaults().good);
                                 peer.settings = {"tls.pinned_public_key=" + PinOf(testsupport::TlsFaults().untrusted)};
                                 return peer;
                               },
                               0, "error", kTls},
                      ApiFault{"RedirectToPlainHttp",
                               [] {
                                 auto plain = std::make_unique<httplib::Server>();
                                 Peer peer;
                                 // A copy of the shared pointer for the handler, which must not
                                 // refer to the local `peer`.
                                 auto hits = peer.plainRequests;
                                 auto clear = [hits](const httplib::Request&, httplib::Response& res) {
                                   ++*hits;
                                   res.set_content("in the clear", "text/plain");
                                 };
                                 // Both methods are served because a client may turn a POST into a
                                 // GET when it follows a 302. Either kind of request would be
                                 // counted.
                                 plain->Post(kApiPath, clear);
                                 plain->Get(kApiPath, clear);
                                 // The clear-text server has to be made first, since its address
                                 // goes into the Location header of the peer below.
                                 peer.plain = std::make_unique<nettest::TestServer>(std::move(plain));
                                 peer.server = std::make_unique<FaultServer>(
                                     FaultServer::Always(
                                         Raw({{0, FaultServer::Head(
                                                      302, 0, "Location: " + peer.plain->Url(kApiPath) + "\r\n")}})),
                                     TlsOf(testsupport::TlsFaults().good));
                                 peer.url = peer.server->Url(kApiPath);
                                 return peer;
                               },
                               0, "error", "Unsupported protocol"}),
    [](const ::testing::TestParamInfo<ApiFault>& info) { return std::string(info.param.name); });

using PipelineTlsTest = pipelinetest::PipelineTest;

// The pin that matches is accepted: the refusal above is the pin's doing.
TEST_F(PipelineTlsTest, APinnedKeyThatMatchesIsAnswered) {
  engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas);
  Peer peer = WithCertificate(testsupport::TlsFaults().good);
  UseSettings({"tls.pinned_public_key=" + PinOf(testsupport::TlsFaults().good)});
  manager->SendMessage(peer.url, "pinned", "");
  ASSERT_TRUE(WaitIdle());
  StepFrames(2);
  // The frame of the answer cannot be known beforehand, so it is copied from the answer itself and
  // only the other fields are really compared. The check for an empty list avoids an invalid index
  // and lets the comparison report the missing answer.
  EXPECT_EQ(Answers(), (std::vector<Call>{{"response", "pinned", "ok", Answers().empty() ? 0 : Answers()[0].frame}}));
}

// A redirect to another host the client trusts is followed like any other.
TEST_F(PipelineTlsTest, ARedirectToAnotherTrustedHostIsFollowed) {
  engine::WebRequest::SetExtraCaFile(testsupport::TlsFaults().trustedCas);
  Peer target = WithCertificate(testsupport::TlsFaults().good);
  const std::string elsewhere = target.server->Url(kApiPath).replace(8, 9, "localhost");
  Peer peer = Serving(Raw({{0, FaultServer::Head(302, 0, "Location: " + elsewhere + "\r\n")}}));
  manager->SendMessage(peer.url, "moved", "");
  ASSERT_TRUE(WaitIdle());
  StepFrames(2);
  ASSERT_EQ(Answers().size(), 1u);
  EXPECT_EQ(Answers()[0].kind, "response");
  EXPECT_EQ(Answers()[0].data, "ok");
  // The "ok" came from the second server, which was reached exactly once; the first peer only ever
  // sends the redirect.
  EXPECT_EQ(target.server->connections(), 1u);
}

}  // namespace
