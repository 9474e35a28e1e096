#include "tools/devserver/dev_server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/ascii.h"
#include "engine/codec.h"
#include "engine/device/settings.h"
#include "engine/paths.h"
#include "engine/replace_all.h"
#include "tools/devserver/channel_endpoint.h"
#include "tools/devserver/game_actions.h"
#include "tools/devserver/json_input.h"
#include "tools/devserver/pubsub_endpoint.h"

namespace devtools {
namespace fs = std::filesystem;

namespace {

// Begins with kGraphicsPath, so a content path also looks like a graphics path; Route therefore
// tests for content first.
constexpr std::string_view kContentPath = "/graphics/unityasset/android/";
constexpr std::string_view kApiBase = "/vesperhold";
constexpr std::string_view kGraphicsPath = "/graphics/";
constexpr std::string_view kApiScript = "/responder_ios.php";
// Only these request headers are copied into a record.
constexpr const char* kHeadersOfInterest[] = {"Accept-Language", "Content-Type", "Tinaph", "User-Agent"};
constexpr std::string_view kAdminPath = "/admin/";
constexpr const char* kAdminPublisher = "devserver";

// Returns false so that a bool function can report and leave in one statement; a null `error`
// drops the text.
bool Fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::string Sha1Hex(std::string_view text) {
  // Sized for the largest digest OpenSSL has; SHA-1 fills 20 bytes of it and `length` says so.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
  return engine::codec::HexEncode(digest, length);
}

std::string FormDecode(std::string_view text) { return engine::codec::PercentDecode(text, true); }

// Splits on '&' and '=' before decoding, so an escaped %26 or %3D stays inside its name or value.
// Order and repeated names are kept, and empty pieces are skipped: "a=1&&b" gives ("a","1") and
// ("b","").
RecordedRequest::Pairs ParseForm(std::string_view body) {
  RecordedRequest::Pairs out;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string_view::npos) end = body.size();
    std::string_view piece = body.substr(start, end - start);
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      if (eq == std::string_view::npos) out.emplace_back(FormDecode(piece), "");
      else out.emplace_back(FormDecode(piece.substr(0, eq)), FormDecode(piece.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

// One path segment naming a test server's folder.
bool IsFolderSegment(std::string_view s) {
  // "." and ".." consist of allowed characters, so they have to be refused by name.
  if (s.empty() || s == "." || s == "..") return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  });
}

// Strips "/<folder>/vesperhold" from a test server's path; false when the
// path does not start that way.
bool StripTestServer(std::string_view path, std::string_view* rest) {
  // For "/test1/vesperhold/responder_ios.php" the second slash is at 6, the folder is "test1" and
  // `rest` becomes "/responder_ios.php". `rest` is written only on success, which GraphicsName
  // relies on. No boundary is checked after the base: callers compare `rest` with texts that begin
  // with a slash.
  if (path.size() < 2 || path[0] != '/') return false;
  size_t slash = path.find('/', 1);
  if (slash == std::string_view::npos || !IsFolderSegment(path.substr(1, slash - 1))) return false;
  std::string_view after = path.substr(slash);
  if (after.substr(0, kApiBase.size()) != kApiBase) return false;
  *rest = after.substr(kApiBase.size());
  return true;
}

// Both forms must match to the end; a longer path below the script is not an API path.
bool IsApiPath(std::string_view path) {
  std::string_view rest;
  if (path.substr(0, kApiBase.size()) == kApiBase && path.substr(kApiBase.size()) == kApiScript) return true;
  return StripTestServer(path, &rest) && rest == kApiScript;
}

// The file name below the content folder, when `path` is a content path.
bool ContentName(std::string_view path, std::string_view* name) {
  // Tries the path as it stands, then with a test server's prefix removed. `name` may be empty or
  // hold slashes; ServeFile judges it.
  std::string_view rest = path;
  if (rest.substr(0, kContentPath.size()) != kContentPath) {
    if (!StripTestServer(path, &rest) || rest.substr(0, kContentPath.size()) != kContentPath) return false;
  }
  *name = rest.substr(kContentPath.size());
  return true;
}

// The file name below the graphics folder, when `path` is a graphics path:
// /graphics/NAME (the login's image host), /vesperhold/graphics/NAME (the
// address before login) or a test server's /<folder>/vesperhold/graphics/NAME.
bool GraphicsName(std::string_view path, std::string_view* name) {
  // The result of StripTestServer can be ignored: on failure `rest` is still the whole path, which
  // the prefix test after it refuses.
  std::string_view rest = path;
  if (rest.substr(0, kApiBase.size()) == kApiBase) rest = rest.substr(kApiBase.size());
  else if (rest.substr(0, kGraphicsPath.size()) != kGraphicsPath) StripTestServer(path, &rest);
  if (rest.substr(0, kGraphicsPath.size()) != kGraphicsPath) return false;
  *name = rest.substr(kGraphicsPath.size());
  return true;
}

bool HasControlCharacter(std::string_view s) {
  // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would
  // otherwise be negative and count as control characters.
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// Returns "" on failure. An empty TMPDIR counts as unset.
std::string MakeTempFolder(std::string* error) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/appcradle-devserver-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real folder name afterwards; the
  // folder is open to its owner only.
  if (!mkdtemp(pattern.data())) {
    Fail(error, "cannot create a folder for the certificates (" + pattern + "): " + std::strerror(errno));
    return {};
  }
  return pattern;
}

void Text(httplib::Response& res, int status, std::string body) {
  res.status = status;
  res.set_content(std::move(body), "text/plain; charset=utf-8");
}

bool IsAdminPath(std::string_view path) { return path.substr(0, kAdminPath.size()) == kAdminPath; }

// The path as sent, escapes and all (httplib's `path` is decoded).
std::string_view RawPath(const httplib::Request& req) {
  // A view into the request: it must not outlive `req`.
  std::string_view target = req.target;
  return target.substr(0, target.find('?'));
}

}  // namespace

// --- Fixtures -------------------------------------------------------------------

std::optional<Fixtures> Fixtures::Parse(std::string_view json, const std::string& origin, std::string* error) {
  // Parses the whole text or nothing: the first bad entry ends it with a message naming the
  // origin. An answer is either a plain text, which becomes the body and leaves the status at its
  // default, or an object with "body" and an optional "status".
  auto fail = [&](const std::string& why) -> std::optional<Fixtures> {
    Fail(error, "fixtures " + origin + ": " + why);
    return std::nullopt;
  };
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {  // parse errors and numbers beyond a double
    return fail("not valid JSON (" + JsonErrorReason(e) + ")");
  }
  if (!j.is_object()) return fail("must be a JSON object from action to answer");
  Fixtures out;
  for (auto& [action, answer] : j.items()) {
    Fixture fixture;
    if (answer.is_string()) {
      fixture.body = answer.get<std::string>();
    } else if (answer.is_object() && answer.contains("body")) {
      // Refusing other keys turns a misspelt "status" into an error instead of a silently ignored
      // setting.
      for (auto& [key, value] : answer.items())
        if (key != "status" && key != "body") return fail("action '" + action + "': unknown key '" + key + "'");
      if (answer.contains("status")) {
        const auto& status = answer["status"];
        // The range is tested on 64 bits before the value is narrowed to int; 200.0 is refused
        // because it is not an integer in JSON terms.
        if (!status.is_number_integer() || status.get<int64_t>() < 100 || status.get<int64_t>() > 599)
          return fail("action '" + action + "': \"status\" must be an HTTP status (100-599)");
        fixture.status = status.get<int>();
      }
      const auto& body = answer["body"];
      // A body that is not a string is stored as its compact JSON text, so {"ok":true} can be
      // written without escaping.
      fixture.body = body.is_string() ? body.get<std::string>() : body.dump();
    } else {
      return fail("action '" + action + "': the answer must be a text or an object with \"body\"");
    }
    // "*" is the answer for actions without an entry of their own.
    if (action == "*") out.SetDefault(std::move(fixture));
    else out.Set(action, std::move(fixture));
  }
  return out;
}

std::optional<Fixtures> Fixtures::Load(const std::string& path, std::string* error) {
  std::string text, why;
  if (!ReadFileText(path, &text, &why)) {
    Fail(error, "fixtures " + path + ": " + why);
    return std::nullopt;
  }
  return Parse(text, path, error);
}

const Fixture* Fixtures::Find(std::string_view action) const {
  if (const Fixture* own = Own(action)) return own;
  return default_ ? &*default_ : nullptr;
}

const Fixture* Fixtures::Own(std::string_view action) const {
  auto it = actions_.find(action);
  return it != actions_.end() ? &it->second : nullptr;
}

// --- Signing --------------------------------------------------------------------

Signing SigningFromSettings(const engine::Settings& settings) {
  return Signing{settings.RequireString("app.version"), settings.RequireString("secrets.SERVER_SALT"),
                 settings.RequireString("secrets.TRANSACTION_BODY_HASH_SALT")};
}

// Gathers the texts that must not show up in records: string values of the "secrets" section, and
// of other sections where the key counts as secret. Values that are not strings, or are empty, are
// left out.
std::vector<std::string> SecretsFromSettings(const engine::Settings& settings) {
  std::vector<std::string> out;
  for (const std::string& section : settings.Sections())
    for (const std::string& key : settings.Keys(section)) {
      if (section != "secrets" && !engine::Settings::IsSecretKey(section, key)) continue;
      nlohmann::json value = nlohmann::json::parse(settings.GetJson(section + "." + key), nullptr, false);
      if (value.is_string() && !value.get<std::string>().empty()) out.push_back(value.get<std::string>());
    }
  return out;
}

// Hashes version, server salt, body and body salt joined without separators: "1.0", "s", "a=1" and
// "h" hash as "1.0sa=1h". The order is part of the signature, and the body must be the bytes as
// sent, before any form decoding.
std::string BodySignature(const Signing& signing, std::string_view body) {
  std::string text;
  text.reserve(signing.version.size() + signing.serverSalt.size() + body.size() + signing.bodyHashSalt.size());
  text.append(signing.version).append(signing.serverSalt).append(body).append(signing.bodyHashSalt);
  return Sha1Hex(text);
}

// Nullopt without a "pubnub" section; Start then builds no pub/sub endpoint.
std::optional<PubSubKeys> PubSubKeysFromSettings(const engine::Settings& settings) {
  if (!settings.Has("pubnub")) return std::nullopt;
  return PubSubKeys{settings.RequireString("pubnub.subscribe_key"), settings.GetString("pubnub.publish_key")};
}

// --- RecordedRequest ------------------------------------------------------------

std::string RecordedRequest::FormValue(std::string_view name) const {
  // The first field of that name wins, while ToJson keeps the last. A missing field and an empty
  // one both give "".
  for (auto& [n, v] : form)
    if (n == name) return v;
  return {};
}

// Header names compare without regard to case; "" when the header was not recorded.
std::string RecordedRequest::Header(std::string_view name) const {
  const std::string lower = engine::ToLowerAscii(name);
  for (auto& [n, v] : headers)
    if (engine::ToLowerAscii(n) == lower) return v;
  return {};
}

std::string RecordedRequest::ToJson() const {
  // The ordered type keeps the keys in the order they are set here, so lines of a record file
  // compare well.
  nlohmann::ordered_json j;
  j["method"] = method;
  j["path"] = path;
  j["query"] = query;
  // Optional keys are left out when they have nothing to say, here and below.
  if (!action.empty()) j["action"] = action;
  if (!signature.empty()) j["signature"] = signature;
  j["form"] = nlohmann::ordered_json::object();
  for (auto& [n, v] : form) j["form"][n] = v;  // a repeated field keeps its last value
  j["headers"] = nlohmann::ordered_json::object();
  for (auto& [n, v] : headers) j["headers"][n] = v;
  if (!body.empty()) j["body"] = body;
  j["status"] = status;
  if (dropped) j["dropped"] = true;
  // Request texts are not always UTF-8: replace what is not, rather than fail.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- DevServer ------------------------------------------------------------------

struct DevServer::Impl {
  DevServerOptions options;
  DevCertificates certs;
  std::string tempCertFolder;  // removed at stop when set
  std::string contentRoot;     // canonical, or "" for none
  std::string graphicsRoot;    // canonical, or "" for none
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = -1;
  std::unique_ptr<PubSubEndpoint> pubsub;  // null without keys
  std::unique_ptr<GameActions> games;

  mutable std::mutex mutex;  // options.fixtures, options.faults, records, recordOut, stopping
  // Goes with `mutex` and `stopping`; Delay waits on it.
  std::condition_variable wake;
  bool stopping = false;
  std::vector<RecordedRequest> records;
  std::ofstream recordOut;
  // Last: its thread records through the members above, so it stops first.
  std::unique_ptr<ChannelEndpoint> channel;

  std::string url() const { return "https://127.0.0.1:" + std::to_string(port); }

  Fault FaultFor(const std::string& path) const {
    std::lock_guard lock(mutex);
    auto& faults = options.faults;
    if (auto it = faults.find(path); it != faults.end()) return it->second;
    const Fault* best = nullptr;
    size_t bestLength = 0;
    for (auto& [pattern, fault] : faults) {
      if (pattern.empty() || pattern.back() != '*') continue;
      std::string_view prefix(pattern.data(), pattern.size() - 1);
      if (path.compare(0, prefix.size(), prefix) == 0 && (!best || prefix.size() >= bestLength)) {
        best = &fault;
        bestLength = prefix.size();
      }
    }
    return best ? *best : Fault{};
  }

  // Masks a text holding a secret as it is or once form-decoded.
  std::string Mask(std::string text) const {
    // A secret may arrive percent-encoded, where a plain search would miss it. One hit replaces
    // the whole text, not just the secret.
    const std::string decoded = FormDecode(text);
    for (const std::string& secret : options.secrets)
      if (!secret.empty() && (text.find(secret) != std::string::npos || decoded.find(secret) != std::string::npos))
        return "***";
    return text;
  }

  // A path keeps its segments without a secret ("/v2/subscribe/***/room/0"),
  // unless a secret spans segments: then it is masked whole.
  std::string MaskPath(const std::string& path) const {
    std::string out;
    // The <= gives an ending slash its empty last segment: "/a/" splits into "", "a" and "" and is
    // put together again unchanged.
    for (size_t start = 0; start <= path.size();) {
      size_t slash = path.find('/', start);
      if (slash == std::string::npos) slash = path.size();
      const std::string segment = path.substr(start, slash - start);
      out += Mask(segment);
      if (slash < path.size()) out += '/';
      start = slash + 1;
    }
    // This search has no test for an empty secret, which would be found in every path; Start
    // removes empty ones from the list.
    for (const std::string& secret : options.secrets)
      if (out.find(secret) != std::string::npos || FormDecode(out).find(secret) != std::string::npos) return "***";
    return out;
  }

  // Masks first, then writes, keeps and reports, so the file, the list and the callback see the
  // same masked request. Runs on the HTTP workers and on the channel's thread.
  void Record(RecordedRequest rec) {
    rec.path = MaskPath(rec.path);
    rec.body = Mask(std::move(rec.body));
    rec.query = Mask(std::move(rec.query));
    rec.action = Mask(std::move(rec.action));
    // Names are masked too: a body without '=' ends up whole as a field name.
    for (auto& [n, v] : rec.form) {
      n = Mask(std::move(n));
      v = Mask(std::move(v));
    }
    for (auto& [n, v] : rec.headers) v = Mask(std::move(v));
    {
      std::lock_guard lock(mutex);
      if (recordOut.is_open()) {
        recordOut << rec.ToJson() << '\n';
        // Flushed per request, so a reader of the file sees each line while the server still runs.
        recordOut.flush();
      }
      // A copy, because the callback below still needs `rec`.
      if (options.keepRequests) records.push_back(rec);
    }
    // Called after the lock is released, so the callback may use requests() or SetFault, which
    // take the same mutex.
    if (options.onRequest) options.onRequest(rec);
  }

  // Waits out a delay; false when the server is stopping meanwhile.
  bool Delay(double seconds) {
    std::unique_lock lock(mutex);
    auto until = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(seconds));
    wake.wait_until(lock, until, [&] { return stopping; });
    return !stopping;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.path = req.path;
    if (size_t q = req.target.find('?'); q != std::string::npos) rec.query = req.target.substr(q + 1);
    for (const char* name : kHeadersOfInterest)
      if (req.has_header(name)) rec.headers.emplace_back(name, req.get_header_value(name));
    if (IsAdminPath(req.path)) rec.body = req.body;
    else if (req.method == "POST") rec.form = ParseForm(req.body);
    if (IsApiPath(req.path)) rec.action = rec.FormValue("action");

    const Fault fault = FaultFor(req.path);
    if (fault.delaySeconds > 0 && !Delay(fault.delaySeconds)) {
      Text(res, 503, "server stopping\n");
    } else if (fault.drop) {
      rec.dropped = true;
      Record(std::move(rec));
      // The answer httplib writes next fails on the shut socket: the client
      // sees the connection close with nothing said.
      if (req.ssl) {
        int fd = SSL_get_fd(req.ssl);
        if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
      }
      res.status = 500;
      return;
    } else if (fault.status != 0) {
      Text(res, fault.status, "fault: status " + std::to_string(fault.status) + "\n");
    } else {
      Route(req, res, rec, fault.bytesPerSecond);
      if (fault.bytesPerSecond > 0 && !res.body.empty()) Throttle(res, fault.bytesPerSecond);
    }
    rec.status = res.status;
    Record(std::move(rec));
  }

  // Sends the answer's body in small pieces at about `rate` bytes a second;
  // a stop ends it at once.
  void Throttle(httplib::Response& res, double rate) {
    // Shared, because the provider runs after this function has returned and httplib stores it as
    // a copyable function.
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    const std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");  // the provider sets it again
    // About 0.02 seconds' worth of bytes, but at least one. A rate of 1000 gives 20 bytes every
    // 0.02 s; a rate of 10 rounds down to 0, is raised to 1 byte, and waits 0.1 s.
    const size_t piece = std::max<size_t>(1, static_cast<size_t>(rate * 0.02));
    const double tick = static_cast<double>(piece) / rate;
    res.set_content_provider(body->size(), type,
                             [this, body, piece, tick](size_t offset, size_t, httplib::DataSink& sink) {
                               // Returning false breaks off the transfer, so a slow answer does
                               // not hold up Stop.
                               if (!Delay(tick)) return false;
                               // httplib calls again with the next offset until the announced
                               // length is sent; the last piece may be shorter.
                               const size_t n = std::min(piece, body->size() - offset);
                               return sink.write(body->data() + offset, n);
                             });
  }

  // `rate`: bytes a second for a served file under a throttle fault (0: as fast as it goes).
  void Route(const httplib::Request& req, httplib::Response& res, RecordedRequest& rec, double rate) {
    std::string_view name;
    if (IsApiPath(req.path)) {
      if (req.method != "POST") {
        res.set_header("Allow", "POST");
        return Text(res, 405, "the API takes POST requests\n");
      }
      return Api(req, res, rec);
    }
    if (ContentName(req.path, &name)) {
      if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        return Text(res, 405, "content is read with GET\n");
      }
      return ServeFile(contentRoot, name, req.path, rate, res);
    }
    if (GraphicsName(req.path, &name)) {
      if (req.method != "GET" && req.method != "HEAD") {
        res.set_header("Allow", "GET, HEAD");
        return Text(res, 405, "graphics are read with GET\n");
      }
      return ServeFile(graphicsRoot, name, req.path, rate, res);
    }
    if (IsAdminPath(req.path)) return Admin(req, res);
    if (pubsub && PubSubEndpoint::Owns(req.path)) {
      if (req.method != "GET") {
        res.set_header("Allow", "GET");
        return Text(res, 405, "the pub/sub paths take GET requests\n");
      }
      if (auto answer = pubsub->Get(RawPath(req), req.params)) {
        res.status = answer->status;
        return res.set_content(std::move(answer->body), "application/json");
      }
    }
    Text(res, 404, "not found: " + req.path + "\n");
  }

  void Admin(const httplib::Request& req, httplib::Response& res) {
    const bool known = req.path == "/admin/channel/push" || req.path == "/admin/chat/publish";
    // Unknown paths are refused before the method is looked at, so 405 is given only for a path
    // that exists.
    if (!known) return Text(res, 404, "not found: " + req.path + "\n");
    if (req.method != "POST") {
      res.set_header("Allow", "POST");
      return Text(res, 405, "the admin paths take POST requests\n");
    }
    // The request body is the frame, unchanged; the answer tells how many connections were open.
    if (req.path == "/admin/channel/push")
      return Text(res, 200, "pushed to " + std::to_string(channel->PushToAll(req.body)) + "\n");
    if (!pubsub) return Text(res, 404, "no pub/sub: the settings have no pubnub section\n");
    const std::string name = req.get_param_value("channel");
    if (name.empty()) return Text(res, 400, "no channel: add ?channel=NAME\n");
    const std::string uuid = req.get_param_value("uuid");
    std::string why;
    // A missing publisher id becomes kAdminPublisher. A refused message leaves its reason in
    // `why`, worded to follow "the body is".
    auto timetoken = pubsub->Publish(name, req.body, uuid.empty() ? kAdminPublisher : uuid, &why);
    if (!timetoken) return Text(res, 400, "the body is " + why + "\n");
    res.status = 200;
    // The timetoken is sent as a string: for 123 the answer is [1,"Sent","123"].
    res.set_content(R"([1,"Sent",")" + std::to_string(*timetoken) + "\"]", "application/json");
  }

  void Api(const httplib::Request& req, httplib::Response& res, RecordedRequest& rec) {
    const std::string sent = engine::ToLowerAscii(req.get_header_value("Tinaph"));
    if (sent.empty()) {
      rec.signature = "missing";
      return Text(res, 403, "missing signature\n");
    }
    if (sent != BodySignature(options.signing, req.body)) {
      rec.signature = "bad";
      return Text(res, 403, "bad signature\n");
    }
    rec.signature = "ok";
    if (rec.action.empty()) return Text(res, 400, "no action\n");
    // A game's outcome comes from the server, unless a fixture of its own pins it.
    const bool game = GameActions::Handles(rec.action);
    std::optional<Fixture> fixture;
    {
      std::lock_guard lock(mutex);
      const Fixture* found = game ? options.fixtures.Own(rec.action) : options.fixtures.Find(rec.action);
      if (found) fixture = *found;
    }
    if (!fixture && game) {
      GameAnswer answer = *games->Answer(rec.action, rec.form);
      return Text(res, answer.status, std::move(answer.body));
    }
    if (!fixture) return Text(res, 404, "no fixture for action '" + rec.action + "'\n");
    std::string body = engine::ReplaceAll(fixture->body, "{{server_url}}", url());
    body = engine::ReplaceAll(body, "{{action}}", rec.action);
    Text(res, fixture->status, std::move(body));
  }

  // Files are streamed from disk a piece at a time, so a large bundle costs
  // the server one piece of memory per download, not the whole file.
  void ServeFile(const std::string& root, std::string_view name, const std::string& path, double rate,
                 httplib::Response& res) {
    auto notFound = [&] { Text(res, 404, "not found: " + path + "\n"); };
    if (root.empty() || !engine::IsSafeRelativePath(name) || HasControlCharacter(name)) return notFound();
    // A link inside the folder may still point out of it: compare the real path.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::path(root) / std::string(name), ec);
    const std::string realText = real.string();
    if (ec || realText.compare(0, root.size() + 1, root + "/") != 0 || !fs::is_regular_file(real, ec))
      return notFound();
    const auto size = fs::file_size(real, ec);
    auto in = std::make_shared<std::ifstream>(real, std::ios::binary);
    if (ec || !*in) return Text(res, 500, "cannot read " + path + "\n");
    const char* type = real.extension() == ".txt" ? "text/plain; charset=utf-8" : "application/octet-stream";
    res.status = 200;
    if (size == 0) return res.set_content(std::string(), type);
    constexpr size_t kPiece = 64 * 1024;
    const size_t piece = rate > 0 ? std::clamp<size_t>(static_cast<size_t>(rate * 0.02), 1, kPiece) : kPiece;
    const double tick = rate > 0 ? static_cast<double>(piece) / rate : 0;
    res.set_content_provider(
        static_cast<size_t>(size), type,
        [this, in, piece, tick, buffer = std::make_shared<std::string>()](size_t offset, size_t length,
                                                                          httplib::DataSink& sink) {
          if (tick > 0 && !Delay(tick)) return false;
          buffer->resize(std::min(piece, length));
          in->clear();
          in->seekg(static_cast<std::streamoff>(offset));
          // A file cut short while it is sent ends the answer early: the client sees a short body.
          if (!in->read(buffer->data(), static_cast<std::streamsize>(buffer->size()))) return false;
          return sink.write(buffer->data(), buffer->size());
        });
  }
};

std::unique_ptr<DevServer> DevServer::Start(DevServerOptions options, std::string* error) {
  auto impl = std::make_unique<Impl>();
  options.secrets.push_back(options.signing.serverSalt);
  options.secrets.push_back(options.signing.bodyHashSalt);
  if (options.pubsub) {
    options.secrets.push_back(options.pubsub->subscribeKey);
    options.secrets.push_back(options.pubsub->publishKey);
  }
  options.secrets.erase(std::remove(options.secrets.begin(), options.secrets.end(), std::string()),
                        options.secrets.end());
  impl->options = std::move(options);
  DevServerOptions& o = impl->options;
  if (o.port < 0 || o.port > 65535) {
    Fail(error, "port " + std::to_string(o.port) + " is out of range (0-65535)");
    return nullptr;
  }

  if (!(o.pubsubHoldSeconds > 0 && o.pubsubHoldSeconds <= 3600)) {
    Fail(error, "the pub/sub hold must be more than 0 and at most 3600 seconds");
    return nullptr;
  }
  if (!o.chatGreeting.empty()) {
    if (auto why = JsonSyntaxError(o.chatGreeting)) {
      Fail(error, "the chat greeting is not valid JSON (" + *why + ")");
      return nullptr;
    }
  }
  // A served folder by its real path, so the checks of each request compare real paths.
  auto servedFolder = [&](const char* what, const std::string& dir, std::string* root) {
    if (dir.empty()) return true;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return Fail(error, std::string(what) + " folder " + dir + " is not a folder");
    *root = fs::canonical(dir, ec).string();
    if (ec) return Fail(error, std::string(what) + " folder " + dir + ": " + ec.message());
    return true;
  };
  if (!servedFolder("content", o.contentDir, &impl->contentRoot) ||
      !servedFolder("graphics", o.graphicsDir, &impl->graphicsRoot))
    return nullptr;
  if (!o.recordFile.empty()) {
    impl->recordOut.open(o.recordFile, std::ios::binary | std::ios::app);
    if (!impl->recordOut) {
      Fail(error, "cannot open the record file " + o.recordFile + ": " + std::strerror(errno));
      return nullptr;
    }
  }

  std::string folder = o.certFolder;
  if (folder.empty()) {
    folder = MakeTempFolder(error);
    if (folder.empty()) return nullptr;
    impl->tempCertFolder = folder;
  }
  auto removeTemp = [&] {
    std::error_code ec;
    if (!impl->tempCertFolder.empty()) fs::remove_all(impl->tempCertFolder, ec);
  };
  auto certs = MakeDevCertificates(folder, error);
  if (!certs) {
    removeTemp();
    return nullptr;
  }
  impl->certs = *certs;
  if (o.pubsub) impl->pubsub = std::make_unique<PubSubEndpoint>(*o.pubsub, o.chatGreeting, o.pubsubHoldSeconds);
  impl->games = std::make_unique<GameActions>(o.seed);
  Impl* self = impl.get();
  impl->channel = ChannelEndpoint::Start(
      impl->certs, o.channelGreeting, [self](RecordedRequest rec) { self->Record(std::move(rec)); }, error);
  if (!impl->channel) {
    removeTemp();
    return nullptr;
  }

  impl->server = std::make_unique<httplib::SSLServer>(certs->serverCertPath.c_str(), certs->serverKeyPath.c_str());
  if (!impl->server->is_valid()) {
    Fail(error, "cannot set up TLS with " + certs->serverCertPath);
    removeTemp();
    return nullptr;
  }
  httplib::SSLServer& server = *impl->server;
  // Workers are made with SIGPIPE blocked: writing to a dropped connection
  // must fail, not end the process.
  server.new_task_queue = [] {
    sigset_t pipe, old;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &old);
    auto* pool = new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return pool;
  };
  if (o.keepAliveSeconds > 0) {
    server.set_keep_alive_max_count(1000);
    server.set_keep_alive_timeout(o.keepAliveSeconds);
  } else {
    server.set_keep_alive_max_count(1);
  }
  server.set_payload_max_length(16u << 20);
  // Address reuse only: with a shared port a second server would bind
  // beside this one instead of failing. No Nagle delay: accepted sockets
  // inherit it, and a small answer would otherwise wait for the client's
  // delayed acknowledgement (about 40 ms a download).
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  auto handler = [self](const httplib::Request& req, httplib::Response& res) { self->Handle(req, res); };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Patch(".*", handler);
  server.Delete(".*", handler);
  server.Options(".*", handler);

  if (o.port == 0) {
    impl->port = server.bind_to_any_port("127.0.0.1");
  } else if (server.bind_to_port("127.0.0.1", o.port)) {
    impl->port = o.port;
  }
  if (impl->port <= 0) {
    Fail(error, o.port == 0 ? std::string("cannot listen on 127.0.0.1")
                            : "cannot listen on 127.0.0.1:" + std::to_string(o.port) + " (is the port in use?)");
    removeTemp();
    return nullptr;
  }
  impl->thread = std::thread([self] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    self->server->listen_after_bind();
  });
  // stop() only reaches a server whose accept loop runs: be there before returning.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  return std::unique_ptr<DevServer>(new DevServer(std::move(impl)));
}

DevServer::DevServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DevServer::~DevServer() { Stop(); }

// The join below makes the thread no longer joinable, so a second call, such as the destructor's
// after an explicit Stop, returns here.
void DevServer::Stop() {
  if (!impl_->thread.joinable()) return;
  {
    // Set under the lock, so a Delay that has tested the flag but not yet gone to sleep cannot
    // miss the wake-up.
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // Held subscribes first: the server's stop waits for its workers.
  if (impl_->pubsub) impl_->pubsub->Stop();
  impl_->server->stop();
  impl_->thread.join();
  // Before the record file closes, since the channel's thread still writes to it.
  impl_->channel->Stop();
  std::lock_guard lock(impl_->mutex);
  if (impl_->recordOut.is_open()) impl_->recordOut.close();
  std::error_code ec;
  if (!impl_->tempCertFolder.empty()) fs::remove_all(impl_->tempCertFolder, ec);
}

int DevServer::port() const { return impl_->port; }
std::string DevServer::url() const { return impl_->url(); }
// Plain joining: `path` should begin with a slash.
std::string DevServer::Url(std::string_view path) const { return impl_->url() + std::string(path); }
const DevCertificates& DevServer::certificates() const { return impl_->certs; }

int DevServer::channelPort() const { return impl_->channel->port(); }
std::string DevServer::channelUrl() const { return impl_->channel->url(); }

std::string DevServer::ReadyLine() const {
  return "ready port=" + std::to_string(port()) + " url=" + url() + " channel=" + channelUrl() + " ca=" + caFile();
}

// False at once when there is no pub/sub endpoint.
bool DevServer::WaitForHeldSubscribes(size_t count, std::chrono::milliseconds limit) const {
  return impl_->pubsub && impl_->pubsub->broker().WaitForHeld(count, limit);
}

// Replaces the fault of the same pattern. A request that has already fetched its fault keeps the
// old one.
void DevServer::SetFault(const std::string& pathPattern, Fault fault) {
  std::lock_guard lock(impl_->mutex);
  impl_->options.faults[pathPattern] = fault;
}

void DevServer::ClearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->options.faults.clear();
}

void DevServer::SetFixture(std::string action, Fixture fixture) {
  std::lock_guard lock(impl_->mutex);
  // Treats "*" as Fixtures::Parse does: it sets the default answer.
  if (action == "*") impl_->options.fixtures.SetDefault(std::move(fixture));
  else impl_->options.fixtures.Set(std::move(action), std::move(fixture));
}

// A copy, so the caller can read it while requests go on arriving; it stays empty unless
// keepRequests is set.
std::vector<RecordedRequest> DevServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->records;
}

// Empties only the list in memory; lines already in the record file stay.
void DevServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->records.clear();
}

}  // namespace devtools
