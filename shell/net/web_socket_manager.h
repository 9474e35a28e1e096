#pragma once
// The WebSocket channel client: the scripts subscribe to one channel at a
// time; the manager connects, logs in with the player and channel ids, keeps
// a heartbeat every 30 seconds and hands the "msg" text of every pushed
// message to the script's callback (Managers.GetWebSocketManager()).
//
// Reconnection: when the connection ends while a channel is current (the
// server closed it, it dropped, or it could not be made), the same client
// connects again after 1 second, then 2, 4, ... at most 30 seconds between
// attempts; a connection that stayed open for a heartbeat period starts the
// count again. Every open sends the login frame anew. The heartbeat
// schedule is not touched by this.
//
// A different channel while one is current: the earlier heartbeat schedule
// is cancelled and a new one started, the connection (open or still being
// made) is closed, and once it has ended the client connects for the new
// channel and logs in with it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "framework/manager_base.h"
#include "lua/value.h"

namespace sdk {
class WebSocket;
enum class WebSocketCloseCode : int;
}  // namespace sdk

namespace shell {

class WebSocketManager : public framework::Manager {
  APPCRADLE_OBJECT(WebSocketManager, framework::Manager)
 public:
  WebSocketManager();
  ~WebSocketManager() override;

  // The endpoint, "wss://host[:port]/acc": the setting channel.address when
  // the manager starts, unless set before.
  std::string address;
  // The scripts' message callback (one string argument); empty until set.
  lua::Function subscribeCallback;
  // Made when the manager starts and used for every connection; null when
  // the address is missing or not a wss:// address (the channel is off).
  std::unique_ptr<sdk::WebSocket> websocket;
  std::string playerID;    // from the login result; empty until then
  std::string curChannel;  // empty when no channel is current

  // The script face.
  void loginReceived(const lua::Table& loginResult);
  void subscribeChannel(const std::string& channel) { subscribeToChannel(channel); }
  void unsubscribeChannel() { unsubscribeFromChannel(); }

  void Start() override;
  void Update() override;
  void OnQuit() override;
  void OnDestroy() override;

  void subscribeToChannel(const std::string& channel);
  void unsubscribeFromChannel();
  // Fire and forget.
  void sendMessage(std::string text);
  // Sends when the connection is open; otherwise the text is dropped.
  engine::Routine SendWebSocketMessage(std::string text);
  void SendToHeartBeat();
  // "<UTC milliseconds>-<random 100000..999999>", the time from the engine's clock.
  static std::string SendId();

  // The client's events.
  void OnOpen();
  void OnError(const std::string& text);
  void OnClose(sdk::WebSocketCloseCode code);
  void OnMessage(const std::vector<uint8_t>& bytes);

  // The two client frames. Values go in as they stand, except that a quote,
  // a backslash or a control character is escaped, so the frame stays JSON.
  static std::string LoginFrame(std::string_view seq, std::string_view playerId, std::string_view channel);
  static std::string HeartbeatFrame(std::string_view seq);
  // Removes two double quotes from the start and two from the end, where present.
  static std::string StripChannelQuotes(std::string_view channel);
  // The text form of "msg" in response/data of a pushed frame, when there
  // is one and it is not empty. Anything else (not JSON, nested deeper than
  // kMaxJsonDepth, another shape) gives nullopt.
  static std::optional<std::string> ReadPushedMessage(std::string_view text);

  static constexpr float kHeartbeatSeconds = 30;
  static constexpr float kFirstReconnectSeconds = 1;
  static constexpr float kMaxReconnectSeconds = 30;
  // Real seconds the quit waits for the channel's closing handshake.
  static constexpr float kQuitCloseSeconds = 2;
  // Real seconds the connect and each handshake of a connection may take
  // (a parameter, so tests of a silent peer stay short).
  static inline double handshakeTimeoutSeconds = 30;
  static constexpr int kMaxJsonDepth = 64;

 private:
  // Connects for the current channel: at once when the client is closed,
  // else once the connection in place has ended.
  void Connect();
  engine::Routine AwaitConnect();
  engine::Routine AwaitClose();
  void StopSchedules();

  bool reconnectOnClose_ = false;  // a connection is being closed to make a new one
  float reconnectDelay_ = kFirstReconnectSeconds;
  double openedAt_ = -1;  // scaled time of the last open event; -1 once closed
};

}  // namespace shell
