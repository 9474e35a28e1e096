#include "shell/net/web_socket_manager.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/device/platform.h"
#include "engine/device/settings.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"
#include "engine/utf8.h"
#include "lua/stack.h"
#include "sdk/websocket/web_socket.h"

namespace shell {
namespace {

using Json = nlohmann::ordered_json;  // objects keep the server's member order in their text form

// Both names are keys: StopSchedules cancels by the same text that Repeat and Schedule register
// under.
constexpr const char* kHeartbeatInvoke = "SendToHeartBeat";
constexpr const char* kReconnectSchedule = "Reconnect";

void AppendEscaped(std::string& out, std::string_view value) {
  for (char ch : value) {
    // Where char is signed, a byte such as 0xC3 is negative; without the cast it would fall below
    // 0x20 and be escaped instead of passing through as part of its UTF-8 sequence.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
}

// The nesting depth of objects and arrays stays within `max` (checked
// before parsing, so that nothing walks a value deep enough to exhaust the
// stack).
bool WithinDepth(std::string_view text, int max) {
  // Brackets inside strings do not count, hence the tracking of quotes and backslashes. With a max
  // of 64 the 65th open bracket fails. Balance is not judged here: a surplus closer only lowers
  // the count, and the parse that follows rejects such text.
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

std::optional<Json> ParseObject(std::string_view text) {
  if (!WithinDepth(text, WebSocketManager::kMaxJsonDepth)) return std::nullopt;
  // The false turns off exceptions, so malformed text comes back as a discarded value and is
  // handled like any other non-object.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// A string's characters without the quotes, null as nothing, any other
// value as its compact JSON text.
std::string TextForm(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  // The replace handler keeps dump from throwing on a string that holds invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// TextForm(value).empty(), without writing the text.
bool HasEmptyText(const Json& value) {
  return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// A member that is an object, or a string whose text is one.
const Json* AsObject(const Json& member, std::optional<Json>& holder) {
  // The result points into member or into holder, so both must outlive its use. Text inside a
  // string is parsed as a document of its own, with the depth limit counted afresh.
  if (member.is_object()) return &member;
  holder = ParseObject(TextForm(member));
  return holder ? &*holder : nullptr;
}

// %g drops trailing zeros: 2 gives "2" and 0.5 gives "0.5".
std::string SecondsText(float seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(seconds));
  return buf;
}

}  // namespace

// Defined here because the header only forward-declares sdk::WebSocket, and unique_ptr needs the
// complete type to delete it.
WebSocketManager::WebSocketManager() = default;
WebSocketManager::~WebSocketManager() = default;

void WebSocketManager::Start() {
  const bool fromSettings = address.empty();
  const std::string& origin = engine::Platform::settings().origin();
  const std::string where = fromSettings ? (origin.empty() ? std::string() : origin + ": ") : std::string();
  if (fromSettings) {
    try {
      address = engine::Platform::settings().RequireString("channel.address");
    } catch (const engine::SettingsError& e) {
      engine::Log::Error(where + e.what() + "; the channel is off");
      return;
    }
  }
  std::string why;
  if (!sdk::WebSocketUrl::Parse(address, &why)) {
    engine::Log::Error(where + (fromSettings ? "setting channel.address: " : "WebSocketManager address: ") + why +
                       "; the channel is off");
    return;
  }
  websocket = std::make_unique<sdk::WebSocket>(
      address, sdk::WebSocketOptions{.handshakeTimeoutSeconds = handshakeTimeoutSeconds});
  websocket->OnOpen += [this] { OnOpen(); };
  websocket->OnError += [this](const std::string& text) { OnError(text); };
  websocket->OnClose += [this](sdk::WebSocketCloseCode code) { OnClose(code); };
  websocket->OnMessage += [this](const std::vector<uint8_t>& bytes) { OnMessage(bytes); };
  if (!curChannel.empty()) Connect();  // subscribed before the first frame
}

void WebSocketManager::Update() {
  if (websocket) websocket->DispatchMessageQueue();
}

void WebSocketManager::loginReceived(const lua::Table& loginResult) {
  engine::Log::Info("======loginReceived");
  if (!loginResult.valid()) return;
  for (auto& [key, value] : loginResult.ToOrderedStringMap())
    if (key == "player_id") {
      playerID = value;
      return;
    }
  engine::Log::Warning("loginReceived: the login result has no player_id");
}

void WebSocketManager::subscribeToChannel(const std::string& channel) {
  engine::Log::Info("subscribeToChannel");
  if (!curChannel.empty() && curChannel == channel) return;
  curChannel = channel;
  // One schedule at a time, whatever was current before.
  StopSchedules();
  Repeat(
      kHeartbeatInvoke, [this] { SendToHeartBeat(); }, 0, kHeartbeatSeconds);
  reconnectDelay_ = kFirstReconnectSeconds;
  Connect();
}

void WebSocketManager::unsubscribeFromChannel() {
  engine::Log::Info("unsubscribeFromChannel");
  // Cleared before the close is requested, so that OnClose finds no channel and does not connect
  // again.
  curChannel.clear();
  StopSchedules();
  reconnectOnClose_ = false;
  if (websocket) StartRoutine(AwaitClose());
}

void WebSocketManager::OnQuit() {
  curChannel.clear();
  StopSchedules();
  reconnectOnClose_ = false;
  if (!websocket) return;
  // No frame follows the quit to deliver the close: it is awaited here, so
  // the server gets its closing handshake and the close is logged.
  auto closed = websocket->Close();
  auto self = engine::Ref<WebSocketManager>(this).Lock();  // a handler may destroy this manager
  const bool done = websocket->WaitFor(closed, kQuitCloseSeconds);
  if (!done && self && !self->IsDestroyed() && websocket)
    engine::Log::Warning("The channel connection did not close within " + SecondsText(kQuitCloseSeconds) +
                         " s of the quit; it is dropped");
}

void WebSocketManager::OnDestroy() {
  // With the channel cleared first, a close event raised by the reset below cannot schedule a
  // reconnect.
  curChannel.clear();
  StopSchedules();
  websocket.reset();  // closes what is still open
  subscribeCallback.Dispose();
}

void WebSocketManager::StopSchedules() {
  CancelRepeat(kHeartbeatInvoke);
  CancelRepeat(kReconnectSchedule);
}

void WebSocketManager::Connect() {
  if (!websocket) return;
  if (websocket->State() == sdk::WebSocketState::Closed) {
    reconnectOnClose_ = false;
    StartRoutine(AwaitConnect());
    return;
  }
  // The client is still in use, so OnClose makes the new connection once it sees this flag. If a
  // close is already under way the flag alone is enough, and no second close is requested.
  reconnectOnClose_ = true;
  if (websocket->State() != sdk::WebSocketState::Closing) StartRoutine(AwaitClose());
}

engine::Routine WebSocketManager::AwaitConnect() {
  auto connected = websocket->Connect();
  co_await connected;  // until the connection ends
}

engine::Routine WebSocketManager::AwaitClose() {
  auto closed = websocket->Close();
  co_await closed;
}

void WebSocketManager::sendMessage(std::string text) { StartRoutine(SendWebSocketMessage(std::move(text))); }

// The text is taken by value so that the coroutine owns it; a reference could dangle once
// sendMessage has returned.
engine::Routine WebSocketManager::SendWebSocketMessage(std::string text) {
  if (!websocket || websocket->State() != sdk::WebSocketState::Open) co_return;
  auto sent = websocket->SendText(std::move(text));
  co_await sent;
}

void WebSocketManager::SendToHeartBeat() { sendMessage(HeartbeatFrame(SendId())); }

std::string WebSocketManager::SendId() {
  return std::to_string(engine::Time::UtcMillis()) + "-" + std::to_string(engine::Random::Range(100000, 1000000));
}

void WebSocketManager::OnOpen() {
  engine::Log::Info("Connection open!");
  openedAt_ = engine::Time::timeAsDouble();
  // The channel may have been dropped while the connection was being made, or no player id may
  // have arrived yet; no login frame goes out then.
  if (curChannel.empty() || playerID.empty()) return;
  curChannel = StripChannelQuotes(curChannel);
  engine::Log::Info("sendMessage");
  std::string frame = LoginFrame(SendId(), playerID, curChannel);
  engine::Log::Info(engine::Log::Value(frame));
  sendMessage(std::move(frame));
}

void WebSocketManager::OnError(const std::string& text) { engine::Log::Error(engine::Log::Value(text)); }

void WebSocketManager::OnClose(sdk::WebSocketCloseCode code) {
  engine::Log::Info("Connection close!");
  const double openedAt = std::exchange(openedAt_, -1.0);
  if (curChannel.empty()) {
    reconnectOnClose_ = false;
    return;
  }
  if (reconnectOnClose_) {
    // Closed to make way for the channel subscribed since.
    reconnectOnClose_ = false;
    StartRoutine(AwaitConnect());
    return;
  }
  // A connection that held for a heartbeat period starts the waits afresh.
  if (openedAt >= 0 && engine::Time::timeAsDouble() - openedAt >= kHeartbeatSeconds)
    reconnectDelay_ = kFirstReconnectSeconds;
  const float delay = reconnectDelay_;
  reconnectDelay_ = std::min(delay * 2, kMaxReconnectSeconds);
  engine::Log::Info("Channel connection lost (code " + std::to_string(static_cast<int>(code)) +
                    "); connecting again in " + SecondsText(delay) + " s");
  Schedule(
      kReconnectSchedule,
      [this] {
        if (!curChannel.empty() && websocket && websocket->State() == sdk::WebSocketState::Closed)
          StartRoutine(AwaitConnect());
      },
      delay);
}

void WebSocketManager::OnMessage(const std::vector<uint8_t>& bytes) {
  const std::string text =
      engine::utf8::ToValid(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // The frame is the server's text: escaped and cut in the line, whole for the scripts.
  if (engine::Log::Enabled(engine::LogLevel::Info))
    engine::Log::Info("Received OnMessage! (" + std::to_string(bytes.size()) + " bytes) " + engine::Log::Value(text));
  auto msg = ReadPushedMessage(text);
  if (msg && subscribeCallback.valid()) subscribeCallback.Call(*msg);
}

// Ids "7" and "c" with seq "1-2" give
// {"seq":"1-2","cmd":"login","data":{"userId":"7","appId":"c"}}; the player id is sent as a string
// even when it is numeric.
std::string WebSocketManager::LoginFrame(std::string_view seq, std::string_view playerId, std::string_view channel) {
  std::string out = "{\"seq\":\"";
  AppendEscaped(out, seq);
  out += "\",\"cmd\":\"login\",\"data\":{\"userId\":\"";
  AppendEscaped(out, playerId);
  out += "\",\"appId\":\"";
  AppendEscaped(out, channel);
  out += "\"}}";
  return out;
}

std::string WebSocketManager::HeartbeatFrame(std::string_view seq) {
  std::string out = "{\"seq\":\"";
  AppendEscaped(out, seq);
  out += "\",\"cmd\":\"heartbeat\"}";
  return out;
}

// ""abc"" becomes abc, while "abc" with single quotes is unchanged. Three quotes alone leave one:
// the start takes two, and the remaining one is too short for a pair.
std::string WebSocketManager::StripChannelQuotes(std::string_view channel) {
  constexpr std::string_view kTwo = "\"\"";
  size_t begin = 0, end = channel.size();
  if (channel.substr(0, 2) == kTwo) begin = 2;
  // The end's pair may not overlap the start's.
  if (end - begin >= 2 && channel.substr(end - 2) == kTwo) end -= 2;
  return std::string(channel.substr(begin, end - begin));
}

std::optional<std::string> WebSocketManager::ReadPushedMessage(std::string_view text) {
  auto top = ParseObject(text);
  if (!top) return std::nullopt;
  auto response = top->find("response");
  if (response == top->end()) return std::nullopt;
  // The holders live to the end of the function because responseObject and dataObject may point
  // into them.
  std::optional<Json> responseHolder;
  const Json* responseObject = AsObject(*response, responseHolder);
  if (!responseObject) return std::nullopt;
  auto data = responseObject->find("data");
  if (data == responseObject->end() || HasEmptyText(*data)) return std::nullopt;
  std::optional<Json> dataHolder;
  const Json* dataObject = AsObject(*data, dataHolder);
  if (!dataObject) return std::nullopt;
  auto msg = dataObject->find("msg");
  if (msg == dataObject->end()) return std::nullopt;
  // {"response":{"data":"{\"msg\":\"hi\"}"}} yields hi. A msg that is an object yields its JSON
  // text, and the number 0 yields "0", which is not empty and is delivered.
  std::string msgText = TextForm(*msg);
  if (msgText.empty()) return std::nullopt;
  return msgText;
}

}  // namespace shell
