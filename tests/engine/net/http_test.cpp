// Plain-http requests against an in-process server: methods, headers, status
// errors, time-outs on the engine clock, abort, dispose and progress.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "net_test_support.h"

using namespace engine;
using nettest::Gate;
using nettest::TestServer;

namespace {

// Drives WebRequest against a small in-process HTTP server and checks what each request reports as
// frames pass. The fixture installs the routes and starts the server in its own thread, while the
// test thread pumps the player with Step, StepUntil, Finish or Run. Handlers run on server
// threads, so they meet the test only through the gate, which holds a response back, and through
// seen, which mutex guards. Tests on a held response first wait for the gate or a byte count, so
// the transfer is surely in flight when they act. The last tests use no fixture.
class HttpTest : public nettest::WebTest {
 protected:
  HttpTest() {
    auto s = std::make_unique<httplib::Server>();
    s->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Greeting", "yes");
      res.set_content("hi there", "text/plain");
    });
    s->Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      // The whole request is copied, because the server's own object is gone once the exchange
      // ends.
      seen = req;
      res.set_content("posted", "text/plain");
    });
    // The digits in the path become both status and body, so /status/404 answers 404 with "body of
    // 404".
    s->Get("/status/(\\d+)", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("body of " + std::string(req.matches[1]), "text/plain");
    });
    s->Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    s->Get("/blocked", [this](const httplib::Request&, httplib::Response& res) {
      // Blocks the server's worker here. The gate marks itself entered before it waits, which
      // tells the test that the request has arrived.
      gate.Pass();
      res.set_content("late", "text/plain");
    });
    s->Get("/halves", [this](const httplib::Request&, httplib::Response& res) {
      // 1000 bytes announced; the second half waits for the gate.
      res.set_content_provider(1000, "application/octet-stream",
                               [this](size_t offset, size_t, httplib::DataSink& sink) {
                                 // The first call has offset 0 and writes 500 times 'a' at once.
                                 // The next has offset 500, waits for the gate and writes the 'b'
                                 // half, which makes up the announced 1000.
                                 if (offset >= 500) gate.Pass();
                                 sink.write(std::string(500, offset == 0 ? 'a' : 'b').data(), 500);
                                 return true;
                               });
    });
    s->Get("/unsized", [this](const httplib::Request&, httplib::Response& res) {
      // A chunked response carries no Content-Length, so the client cannot know the total. The
      // first call sends 5 bytes; the next one has a non-zero offset, waits for the gate, sends 6
      // more and ends the body with done().
      res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) {
          sink.write("first", 5);
        } else {
          gate.Pass();
          sink.write("second", 6);
          sink.done();
        }
        return true;
      });
    });
    server = std::make_unique<TestServer>(std::move(s));
  }
  ~HttpTest() override {
    gate.Open();  // before the server stops: its worker may be waiting
    // Joins the server thread while the gate, mutex and seen, which the handlers use, still exist.
    server.reset();
  }

  // Returns a copy made under the lock, so a test can inspect it without holding the mutex.
  httplib::Request Seen() {
    std::lock_guard lock(mutex);
    return seen;
  }

  // Once open it stays open, so a test can hold back responses only up to its first Open(). Each
  // test gets a new fixture and with it a closed gate.
  Gate gate;
  std::mutex mutex;
  httplib::Request seen;
  std::unique_ptr<TestServer> server;
};

// A port on which nothing listens: bound once by the kernel's choice, then closed.
int UnusedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero from the braces above, which asks the kernel to pick a free one;
  // getsockname then reads back which it was.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace

TEST_F(HttpTest, GetCompletesInALaterFrameWithTextCodeAndHeaders) {
  auto request = WebRequest::Get(server->Url("/hello"));
  auto operation = request->Send();
  EXPECT_FALSE(request->isDone());  // never inside Send
  EXPECT_EQ(request->result(), WebRequest::Result::InProgress);
  ASSERT_TRUE(Finish(request));
  EXPECT_TRUE(operation->isDone());
  EXPECT_EQ(operation->webRequest(), request);
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->downloadHandler->text(), "hi there");
  // Counts body bytes only: "hi there" is 8, without the headers.
  EXPECT_EQ(request->downloadedBytes(), 8u);
  // Response headers are found whatever the case of the name, and an absent one gives an empty
  // string.
  EXPECT_EQ(request->GetResponseHeader("x-greeting"), "yes");
  EXPECT_EQ(request->GetResponseHeader("CONTENT-TYPE"), "text/plain");
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  EXPECT_EQ(WebRequest::inFlightCount(), 0u);
}

TEST_F(HttpTest, PostFormSendsEncodedFieldsInOrderWithHeaders) {
  WebForm form;
  form.AddField("action", "login");
  form.AddField("user name", "a&b=c+d/é");
  form.AddField("n", 42);
  auto request = WebRequest::Post(server->Url("/echo"), form);
  request->SetRequestHeader("Accept-Language", "en");
  request->SetRequestHeader("Tinaph", "first");
  request->SetRequestHeader("tinaph", "0123abcd");  // same header, replaced
  Run(request);
  ASSERT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->downloadHandler->text(), "posted");
  const auto seen = Seen();
  // A space becomes '+', reserved characters become %XX, and the 'é' is encoded as its two UTF-8
  // bytes, C3 and A9. The number 42 goes out as plain decimal text.
  EXPECT_EQ(seen.body, "action=login&user+name=a%26b%3Dc%2Bd%2F%C3%A9&n=42");
  // The server's own decoding must give back the original value, so the encoding loses nothing.
  EXPECT_EQ(seen.get_param_value("user name"), "a&b=c+d/é");
  EXPECT_EQ(seen.get_header_value("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.get_header_value("Accept-Language"), "en");
  EXPECT_EQ(seen.get_header_value("Tinaph"), "0123abcd");
  EXPECT_EQ(seen.get_header_value_count("Tinaph"), 1u);
  // With an Expect header the client would ask for an interim reply before sending the body, which
  // can cost a delay.
  EXPECT_FALSE(seen.has_header("Expect"));
}

TEST_F(HttpTest, PostRawBodyKeepsItsBytesAndContentType) {
  // The explicit length is needed because of the zero byte after the y: without it the string
  // would end after 12 bytes. Fifteen covers that zero, the z and the literal's own terminating
  // zero. The '%20' and '+' show that a raw body is not form-encoded.
  const std::string body = std::string("a=1&b=%20x+y\0z", 15);
  auto request = WebRequest::Post(server->Url("/echo"), body, "application/octet-stream");
  Run(request);
  ASSERT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(Seen().body, body);
  EXPECT_EQ(Seen().get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_FLOAT_EQ(request->uploadProgress(), 1.f);
}

TEST_F(HttpTest, ErrorStatusGivesProtocolErrorAndKeepsTheBody) {
  struct Case {
    int status;
    const char* error;
  };
  // The error text is the status line of the response, while the code and body stay readable as
  // they do on success.
  for (const Case& c : {Case{404, "HTTP/1.1 404 Not Found"}, Case{403, "HTTP/1.1 403 Forbidden"},
                        Case{500, "HTTP/1.1 500 Internal Server Error"}}) {
    auto request = Run(WebRequest::Get(server->Url("/status/" + std::to_string(c.status))));
    EXPECT_EQ(request->result(), WebRequest::Result::ProtocolError) << c.status;
    EXPECT_EQ(request->error(), c.error);
    EXPECT_EQ(request->responseCode(), c.status);
    EXPECT_EQ(request->downloadHandler->text(), "body of " + std::to_string(c.status));
  }
  // Any error here would mean that only 200 counts as success. HTTP gives 204 no content, so the
  // text is not checked.
  auto ok = Run(WebRequest::Get(server->Url("/status/204")));
  EXPECT_EQ(ok->result(), WebRequest::Result::Success);
  EXPECT_EQ(ok->responseCode(), 204);
}

TEST_F(HttpTest, RedirectIsFollowed) {
  auto request = Run(WebRequest::Get(server->Url("/redirect")));
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->downloadHandler->text(), "hi there");
  EXPECT_EQ(request->GetResponseHeader("Location"), "");  // headers of the final response only
}

TEST_F(HttpTest, NothingListeningGivesConnectionError) {
  auto request = Run(WebRequest::Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"));
  EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->error(), "Cannot connect to destination host");
  // No response ever arrived, so there is no status to report and the code stays 0.
  EXPECT_EQ(request->responseCode(), 0);
}

TEST_F(HttpTest, UnsupportedOrMalformedUrlFailsInTheNextPump) {
  struct Case {
    const char* url;
    const char* error;
  };
  // In the last case the CR LF, if sent as it stands, would end the request line and start a
  // header of its own. Send() does not throw for such URLs: the failure arrives through result and
  // error, like a network failure.
  for (const Case& c : {Case{"ftp://127.0.0.1/x", "Unsupported protocol"}, Case{"no scheme", "Unsupported protocol"},
                        Case{"http://127.0.0.1/a\r\nX-Injected: 1", "Malformed URL"}}) {
    auto request = WebRequest::Get(c.url);
    request->Send();
    EXPECT_FALSE(request->isDone());
    Step();
    EXPECT_TRUE(request->isDone()) << c.url;
    EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
    EXPECT_EQ(request->error(), c.error);
  }
}

TEST_F(HttpTest, TimeoutFollowsTheEngineClock) {
  auto request = WebRequest::Get(server->Url("/blocked"));
  request->timeout = 5;
  request->Send();
  // The handler is now blocked and the gate stays closed, so the request can end only through its
  // timeout.
  ASSERT_TRUE(StepUntil([&] { return gate.entered(); }));
  Step(4.5f);
  EXPECT_FALSE(request->isDone());  // 4.5 s of engine time: still waiting
  // 4.5 + 0.6 makes 5.1 s, just past the limit of 5, though hardly any real time has gone by.
  Step(0.6f);
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
  EXPECT_EQ(WebRequest::inFlightCount(), 0u);
}

TEST_F(HttpTest, NoTimeoutWhenZero) {
  auto request = WebRequest::Get(server->Url("/blocked"));
  request->Send();
  ASSERT_TRUE(StepUntil([&] { return gate.entered(); }));
  // One step moves the engine clock on by an hour. Only the closed gate keeps the request waiting,
  // and it must still succeed afterwards.
  Step(3600.f);
  EXPECT_FALSE(request->isDone());
  gate.Open();
  ASSERT_TRUE(Finish(request));
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->downloadHandler->text(), "late");
}

TEST_F(HttpTest, AbortInFlightCompletesAtOnce) {
  auto request = WebRequest::Get(server->Url("/blocked"));
  auto operation = request->Send();
  int completions = 0;
  operation->OnCompleted([&](AsyncOperation&) { ++completions; });
  ASSERT_TRUE(StepUntil([&] { return gate.entered(); }));
  request->Abort();
  EXPECT_TRUE(request->isDone());
  EXPECT_TRUE(operation->isDone());
  // The callback has run inside Abort(), with no pump in between.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(request->result(), WebRequest::Result::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  request->Abort();  // no effect once done
  Step();
  // A later pump must not complete the operation a second time.
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(request->error(), "Request aborted");
}

TEST_F(HttpTest, AbortBeforeSendingCompletesInTheFirstPump) {
  auto request = WebRequest::Get(server->Url("/hello"));
  // An abort before Send() is remembered rather than acted on: Send() is still accepted, and the
  // next pump reports the abort instead of fetching /hello.
  request->Abort();
  EXPECT_FALSE(request->isDone());
  request->Send();
  EXPECT_FALSE(request->isDone());
  Step();
  ASSERT_TRUE(request->isDone());
  EXPECT_EQ(request->error(), "Request aborted");
}

TEST_F(HttpTest, DisposeInFlightFreesTheTransferAndIsIdempotent) {
  auto request = WebRequest::Get(server->Url("/blocked"));
  auto operation = request->Send();
  ASSERT_TRUE(StepUntil([&] { return gate.entered(); }));
  EXPECT_EQ(WebRequest::inFlightCount(), 1u);
  request->Dispose();
  EXPECT_TRUE(request->isDisposed());
  EXPECT_TRUE(operation->isDone());  // a routine awaiting it goes on
  EXPECT_EQ(request->error(), "Request aborted");
  // The transfer is gone as soon as Dispose() returns, without waiting for a pump.
  EXPECT_EQ(WebRequest::inFlightCount(), 0u);
  request->Dispose();
  gate.Open();
  // The opened gate lets the server answer late. These frames give that answer a chance to arrive,
  // and it must not change the finished request.
  StepFrames(3);
  EXPECT_EQ(request->error(), "Request aborted");
  EXPECT_THROW(request->Send(), std::logic_error);
}

TEST_F(HttpTest, DisposeFromTheCompletionCallbackAndDropEveryReference) {
  bool called = false;
  {
    auto request = WebRequest::Get(server->Url("/hello"));
    // The callback reaches the request through the operation. Capturing the shared pointer instead
    // would add a reference, and this test needs its own to be gone after the block.
    request->Send()->OnCompleted([&called](AsyncOperation& op) {
      auto& web = static_cast<WebRequestAsyncOperation&>(op);
      // The text is read before Dispose(), and called can turn true only if the body was complete
      // by then.
      called = web.webRequest()->downloadHandler->text() == "hi there";
      web.webRequest()->Dispose();
    });
  }
  // The transfer keeps the request alive while in flight.
  ASSERT_TRUE(StepUntil([&] { return called; }));
  EXPECT_EQ(WebRequest::inFlightCount(), 0u);
}

TEST_F(HttpTest, SendingTwiceOrWithoutSharedOwnershipThrows) {
  auto request = WebRequest::Get(server->Url("/hello"));
  request->Send();
  EXPECT_THROW(request->Send(), std::logic_error);
  EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), std::logic_error);
  // An object on the stack has no shared owner, so a transfer could not hold a reference to keep
  // it alive; Send() must refuse it.
  WebRequest unshared(server->Url("/hello"), "GET");
  EXPECT_THROW(unshared.Send(), std::logic_error);
  // The refused calls must leave the transfer that is already running intact.
  ASSERT_TRUE(Finish(request));
}

TEST_F(HttpTest, HeadersThatWouldBreakTheRequestAreRefused) {
  auto request = WebRequest::Get(server->Url("/hello"));
  struct Case {
    const char* name;
    const char* value;
  };
  // The names are empty or hold a space or colon, the values hold line breaks that would start a
  // new header line, and the last two headers describe the body's framing, which the transfer
  // itself has to set. The lower-case name shows that case does not get round the check.
  for (const Case& c : {Case{"", "x"}, Case{"Bad Name", "x"}, Case{"Bad:Name", "x"}, Case{"X-A", "1\r\nX-B: 2"},
                        Case{"X-A", "1\n"}, Case{"Content-Length", "5"}, Case{"transfer-encoding", "chunked"}})
    EXPECT_THROW(request->SetRequestHeader(c.name, c.value), std::invalid_argument) << c.name << ": " << c.value;
  request->SetRequestHeader("X-Empty", "");
  EXPECT_EQ(request->GetRequestHeader("x-empty"), "");
}

TEST_F(HttpTest, DownloadProgressWhenTheSizeIsKnown) {
  auto request = WebRequest::Get(server->Url("/halves"));
  auto operation = request->Send();
  EXPECT_FLOAT_EQ(request->downloadProgress(), 0.f);
  // With the gate closed no more than 500 of the 1000 bytes can arrive, so the progress below is
  // exactly 0.5.
  ASSERT_TRUE(StepUntil([&] { return request->downloadedBytes() >= 500; }));
  EXPECT_FALSE(request->isDone());
  EXPECT_FLOAT_EQ(request->downloadProgress(), 0.5f);
  EXPECT_FLOAT_EQ(operation->progress(), 0.5f);
  gate.Open();
  ASSERT_TRUE(Finish(request));
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  EXPECT_EQ(request->downloadHandler->text(), std::string(500, 'a') + std::string(500, 'b'));
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.f);
}

TEST_F(HttpTest, DownloadProgressStaysZeroWhenTheSizeIsUnknown) {
  auto request = WebRequest::Get(server->Url("/unsized"));
  request->Send();
  ASSERT_TRUE(StepUntil([&] { return request->downloadedBytes() >= 5; }));
  // Five bytes are in but there is no total to divide by. Progress jumps from 0 to 1 only on
  // completion.
  EXPECT_FLOAT_EQ(request->downloadProgress(), 0.f);
  gate.Open();
  ASSERT_TRUE(Finish(request));
  EXPECT_EQ(request->downloadHandler->text(), "firstsecond");
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.f);
}

TEST_F(HttpTest, RoutineAwaitsTheOperation) {
  struct Host : Behaviour {};
  auto* host = SceneObject::Create("host")->AddComponent<Host>();
  std::string got;
  int64_t sentFrame = -1, doneFrame = -1;
  // The URL is taken by value so that the coroutine frame owns it across the await. The captures
  // live in this lambda object, which therefore has to outlive the routine.
  auto body = [&](std::string url) -> Routine {
    auto request = WebRequest::Get(std::move(url));
    sentFrame = Time::frameCount();
    co_await request->Send();
    doneFrame = Time::frameCount();
    got = request->downloadHandler->text();
  };
  host->StartRoutine(body(server->Url("/hello")));
  // The text is assigned last in the routine, so a non-empty value also means that doneFrame is
  // set.
  ASSERT_TRUE(StepUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, "hi there");
  EXPECT_GT(doneFrame, sentFrame);
}

TEST_F(HttpTest, RequestWithoutDownloadHandlerDropsTheBody) {
  auto request = WebRequest::Get(server->Url("/hello"));
  request->downloadHandler = nullptr;
  Run(request);
  EXPECT_EQ(request->result(), WebRequest::Result::Success);
  // The bytes are still counted although no handler keeps them.
  EXPECT_EQ(request->downloadedBytes(), 8u);
}

TEST(WebRequestPlayers, EachNewPlayerGetsThePump) {
  auto http = std::make_unique<httplib::Server>();
  http->Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
  TestServer server(std::move(http));
  // There is no WebTest fixture here to set the pump wait, so the test sets it and puts it back to
  // 0 at the end.
  WebRequest::SetPumpWaitMilliseconds(5);
  for (int round = 0; round < 2; ++round) {
    // Each round destroys its player before the next is made. The second round fails if the pump
    // was attached only to the first.
    Player player(std::make_unique<ManualClock>());
    auto request = WebRequest::Get(server.Url("/x"));
    request->Send();
    for (int i = 0; i < 2000 && !request->isDone(); ++i) player.Step(0.01f);
    EXPECT_EQ(request->result(), WebRequest::Result::Success) << "round " << round;
  }
  WebRequest::SetPumpWaitMilliseconds(0);
}

TEST(WebRequestPlayers, SendingNeedsARunningPlayer) {
  // No player exists in this test, so Send() throws and the address is never contacted.
  auto request = WebRequest::Get("http://127.0.0.1:1/");
  EXPECT_THROW(request->Send(), std::logic_error);
}

TEST(WebFormTest, EncodesLikeAFormBody) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Letters, digits and the four marks * - . _ pass unchanged, a space becomes '+', and other
  // bytes become '%' with two upper-case hex digits. Encoding goes byte by byte, so a two-byte
  // UTF-8 character gives two escapes.
  for (const Case& c :
       {Case{"abcXYZ019", "abcXYZ019"}, Case{"*-._", "*-._"}, Case{"a b", "a+b"}, Case{"~!'()", "%7E%21%27%28%29"},
        Case{"+&=%/?#", "%2B%26%3D%25%2F%3F%23"}, Case{"\xc3\xa9\n", "%C3%A9%0A"}, Case{"", ""}})
    EXPECT_EQ(WebForm::Encode(c.in), c.out) << c.in;
  WebForm form;
  EXPECT_EQ(form.data(), "");
  form.AddField("b", "2");
  form.AddField("a", "1");
  form.AddField("b", "3");
  // Fields keep the order in which they were added, and a repeated name is kept, not replaced.
  EXPECT_EQ(form.data(), "b=2&a=1&b=3");
}
