#pragma once
// The development server: HTTPS on 127.0.0.1 only, with a throw-away CA and
// server certificate made at start, so the shell runs against it with TLS
// validation on (it trusts the CA through tls.ca_file).
//
// It serves content versions from a folder (<version>/files.txt and files):
//   /graphics/unityasset/android/<version>/<file>
//   /<folder>/vesperhold/graphics/unityasset/android/<version>/<file>
// (query strings are ignored; names that leave the folder and anything but
// plain files are 404), the graphics (images, data files, bundles) from a
// second folder under the graphics URL, before and after login
//   /vesperhold/graphics/<name>, /<folder>/vesperhold/graphics/<name>,
//   /graphics/<name>
// by the same rules, and answers the API script of every server
//   /vesperhold/responder_ios.php, /<folder>/vesperhold/responder_ios.php
// from fixtures by the form field "action", once the "Tinaph" header matches
// the SHA-1 of version + SERVER_SALT + body as sent + TRANSACTION_BODY_HASH_SALT
// (missing or wrong: 403). The mini-games' actions ("spin", "wheel",
// "strike", game_actions.h) are decided by the server from its seed, unless
// a fixture of their own answers them. Every request is recorded; faults (delay, drop,
// error status) can be set per path.
//
// Beside that, for the shell's real-time clients:
//   - a channel (WebSocket over TLS, channelUrl()) on a second port, whose
//     client frames are recorded as method "WS" and which greets a login;
//   - the pub/sub service's subscribe, leave and publish paths (see
//     pubsub_endpoint.h), when the settings have a pubnub section;
//   - POST /admin/channel/push (the body goes to every channel connection:
//     "pushed to N") and POST /admin/chat/publish?channel=NAME[&uuid=ID]
//     (the body, JSON, is published on that chat channel).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/common/dev_certificates.h"

namespace engine {
class Settings;
}

namespace devtools {

// What the API answers for one action. In a body, "{{server_url}}" becomes
// the server's own address ("https://127.0.0.1:PORT") and "{{action}}" the
// action, so fixtures can point the client back at a server whose port was
// picked at start.
struct Fixture {
  int status = 200;
  std::string body;
};

// Fixtures file: a JSON object from action to answer; the key "*" is the
// answer for actions without one of their own. An answer is either the body
// text, or {"status": 200, "body": ...} where the body is a text or any JSON
// value (sent as compact JSON text).
class Fixtures {
 public:
  // `origin` names the text in errors (the file's path).
  static std::optional<Fixtures> Parse(std::string_view json, const std::string& origin, std::string* error);
  static std::optional<Fixtures> Load(const std::string& path, std::string* error);

  void Set(std::string action, Fixture fixture) { actions_[std::move(action)] = std::move(fixture); }
  void SetDefault(Fixture fixture) { default_ = std::move(fixture); }
  // The action's own answer, else the default, else null.
  const Fixture* Find(std::string_view action) const;
  // The action's own answer only.
  const Fixture* Own(std::string_view action) const;

 private:
  std::map<std::string, Fixture, std::less<>> actions_;
  std::optional<Fixture> default_;
};

// The values the client signs its API bodies with.
struct Signing {
  std::string version;       // app.version
  std::string serverSalt;    // secrets.SERVER_SALT
  std::string bodyHashSalt;  // secrets.TRANSACTION_BODY_HASH_SALT
};
// Throws engine::SettingsError naming a missing value.
Signing SigningFromSettings(const engine::Settings& settings);
// Every text of the settings that must never be recorded: the strings of the
// "secrets" section and of every key that looks secret.
std::vector<std::string> SecretsFromSettings(const engine::Settings& settings);
// The keys of the pub/sub paths.
struct PubSubKeys {
  std::string subscribeKey;  // pubnub.subscribe_key
  std::string publishKey;    // pubnub.publish_key; "": every publish is refused
};
// Nullopt without a "pubnub" section; a section without subscribe_key is an
// engine::SettingsError.
std::optional<PubSubKeys> PubSubKeysFromSettings(const engine::Settings& settings);
// The expected "Tinaph": 40 lower-case hex digits.
std::string BodySignature(const Signing& signing, std::string_view body);

struct Fault {
  double delaySeconds = 0;    // wait this long before answering
  bool drop = false;          // then close the connection without an answer
  int status = 0;             // or answer with this status (0: answer normally)
  double bytesPerSecond = 0;  // send the body at about this rate (0: at once)
};

struct RecordedRequest {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  std::string method, path, query;  // path decoded, query as sent; channel frames are method "WS"
  Pairs form;                       // posted form fields, decoded, in order
  Pairs headers;                    // Accept-Language, Content-Type, Tinaph, User-Agent when sent
  std::string action;               // API requests: the form field "action"
  std::string signature;            // API requests: "ok", "bad" or "missing"
  std::string body;                 // channel frames and admin posts: the text sent
  int status = 0;                   // answered status; 0 when dropped and for channel frames
  bool dropped = false;

  // The first value of a field or header ("" when absent); headers by any case.
  std::string FormValue(std::string_view name) const;
  std::string Header(std::string_view name) const;
  // One line of JSON (no line break).
  std::string ToJson() const;
};

struct DevServerOptions {
  int port = 0;             // 0: any free port
  std::string contentDir;   // "": no content served
  std::string graphicsDir;  // images, data files, bundles by name; "": none served
  Fixtures fixtures;
  Signing signing;
  std::string recordFile;               // "": no file; lines are appended
  bool keepRequests = true;             // keep records in memory for requests()
  std::string certFolder;               // "": a temporary folder removed at stop
  std::map<std::string, Fault> faults;  // by path; a trailing "*" matches a prefix
  int keepAliveSeconds = 0;             // 0: one request per connection
  std::vector<std::string> secrets;     // masked as "***" in records (the salts and keys always are)
  std::optional<PubSubKeys> pubsub;     // nullopt: the pub/sub paths answer 404
  std::string channelGreeting;          // pushed to a channel connection after its login; "": none
  std::string chatGreeting;             // JSON published on a chat channel's first handshake; "": none
  double pubsubHoldSeconds = 20;        // how long a subscribe waits for a message
  uint64_t seed = 1;                    // the mini-games' outcomes repeat under the same seed
  // Called on a server thread after each request is recorded.
  std::function<void(const RecordedRequest&)> onRequest;
};

class DevServer {
 public:
  // Makes the certificates, binds 127.0.0.1 and starts serving; null and a
  // one-line error on failure.
  static std::unique_ptr<DevServer> Start(DevServerOptions options, std::string* error);
  ~DevServer();  // stops
  DevServer(const DevServer&) = delete;
  DevServer& operator=(const DevServer&) = delete;

  // Stops listening, ends delayed answers at once and waits for the server
  // threads; removes a temporary certificate folder. Idempotent.
  void Stop();

  int port() const;
  std::string url() const;                       // "https://127.0.0.1:PORT"
  std::string Url(std::string_view path) const;  // url() + path
  const DevCertificates& certificates() const;
  const std::string& caFile() const { return certificates().caCertPath; }
  int channelPort() const;
  std::string channelUrl() const;  // "wss://127.0.0.1:PORT/acc"
  // "ready port=PORT url=URL channel=WSURL ca=PATH": the line a script reads
  // (the CA path comes last so it may hold spaces).
  std::string ReadyLine() const;

  // Waits until at least `count` subscribe calls are held (false without
  // pub/sub, or when `limit` passes first): a test publishes after this to
  // see a held call woken.
  bool WaitForHeldSubscribes(size_t count, std::chrono::milliseconds limit) const;

  // Faults and fixtures may change while serving.
  void SetFault(const std::string& pathPattern, Fault fault);
  void ClearFaults();
  void SetFixture(std::string action, Fixture fixture);

  // Records in arrival order (each is made before its answer is sent).
  std::vector<RecordedRequest> requests() const;
  void ClearRequests();

  struct Impl;

 private:
  explicit DevServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace devtools
