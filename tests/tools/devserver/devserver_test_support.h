/*
 * Runs a development server inside the test process and talks to it over real HTTPS. The fixture
 * first writes two content versions and one file outside the content folder; a test then takes
 * Options(), changes what it needs and calls Start(). Start() must succeed before a request is
 * made, because the clients take the port and the CA file from the running server. Requests go
 * through Get, Post or PostSigned, which signs the body with the same values the server was given.
 */
#pragma once
// A development server on a small content folder and fixtures, and an HTTPS
// client that trusts its CA, for the devserver tests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>

#include "support/test_player.h"
#include "tools/devserver/dev_server.h"

namespace devtest {

// Shared by the server options and the signing of requests, so both sides agree by construction.
// The space at the end of the last value is significant.
inline const devtools::Signing kSigning{"1.0.0", "dv5lt", "dev-body-salt-xyz "};
inline const devtools::PubSubKeys kPubSubKeys{"sub-c-dev", "pub-c-dev"};

// An HTTPS client of the server that checks its certificate against the server's CA.
inline std::unique_ptr<httplib::SSLClient> HttpsClient(const devtools::DevServer& server, bool trustCa = true,
                                                       time_t readTimeoutUsec = 10'000'000) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
  if (trustCa) client->set_ca_cert_path(server.caFile().c_str());
  // Verification stays on even when trustCa is false; the client then lacks the server's CA but
  // does not skip the check.
  client->enable_server_certificate_verification(true);
  client->set_connection_timeout(5);
  // The timeout is split into whole seconds and the rest: 300,000 becomes 0 s and 300,000
  // microseconds, and the default becomes 10 s and 0.
  client->set_read_timeout(readTimeoutUsec / 1'000'000, readTimeoutUsec % 1'000'000);
  return client;
}

class DevServerTest : public ::testing::Test {
 protected:
  DevServerTest() {
    dir.Write("content/1.0.0/files.txt", "lua/64/Main.lua|0123\n");
    dir.Write("content/1.0.0/lua/64/Main.lua", "print('one')\n");
    dir.Write("content/2.0.0/files.txt", "lua/64/Main.lua|4567\n");
    // Lies beside the content folder, not in it, so its text must never appear in an answer.
    dir.Write("outside.txt", "not content");
  }

  devtools::DevServerOptions Options() {
    devtools::DevServerOptions o;
    o.contentDir = (dir.path() / "content").string();
    o.signing = kSigning;
    std::string error;
    // "login" answers with a JSON text that holds the server's own address, and "*" catches every
    // other action; the server fills in both placeholders when it answers.
    auto fixtures = devtools::Fixtures::Parse(
        R"({"login": "{\"server_data_url\": \"{{server_url}}/vesperhold\"}", "*": "default for {{action}}"})", "test",
        &error);
    EXPECT_TRUE(fixtures) << error;
    if (fixtures) o.fixtures = *fixtures;
    return o;
  }

  void Start(devtools::DevServerOptions options) {
    std::string error;
    server = devtools::DevServer::Start(std::move(options), &error);
    // ASSERT_TRUE leaves only this function, not the test that called it, so after a failure the
    // test goes on with a null server.
    ASSERT_TRUE(server) << error;
  }
  void Start() { Start(Options()); }

  std::unique_ptr<httplib::SSLClient> Client(bool trustCa = true, time_t readTimeoutUsec = 10'000'000) {
    return HttpsClient(*server, trustCa, readTimeoutUsec);
  }

  // Every call makes a new client and so a new connection; a dropped or timed-out request cannot
  // affect the next one.
  httplib::Result Get(const std::string& path) { return Client()->Get(path.c_str()); }

  // Posts `body` as a form with the signature given (none when nullopt).
  httplib::Result Post(const std::string& path, const std::string& body, std::optional<std::string> tinaph) {
    httplib::Headers headers{{"Accept-Language", "en"}};
    if (tinaph) headers.emplace("Tinaph", *tinaph);
    return Client()->Post(path.c_str(), headers, body, "application/x-www-form-urlencoded");
  }
  httplib::Result PostSigned(const std::string& path, const std::string& body) {
    return Post(path, body, devtools::BodySignature(kSigning, body));
  }

  // Declared before the server so that it outlives it: members are destroyed in reverse order, and
  // the server may still use files in this folder.
  testsupport::TempDir dir;
  std::unique_ptr<devtools::DevServer> server;
};

}  // namespace devtest
