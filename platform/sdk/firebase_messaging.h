#pragma once
// Stand-in for the push-messaging SDK: an asynchronous dependency check, the
// default app, and the events for the registration token and for received
// messages. Nothing leaves the process; the answers come from the "sdk"
// settings (sdk/sdk_settings.h) or from a test's outcome, and every event
// reaches its handlers on the main thread in a later frame.
//
// Registration starts when the first token handler subscribes: the token of
// the outcome (if any) arrives sdk.token_delay seconds of engine time later.
// The stand-in never writes a token to the log.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};
// The enum's own name ("UnavailableMissing").
const char* DependencyStatusName(DependencyStatus status);
// The settings' words ("available", "missing", "update_required", ...).
std::optional<DependencyStatus> ParseDependencyStatus(std::string_view word);
const char* DependencyStatusWord(DependencyStatus status);

// The app object the messaging service belongs to.
class FirebaseApp {
 public:
  static constexpr const char* kDefaultName = "default";
  // Made on first use.
  static FirebaseApp& DefaultInstance();
  static bool DefaultInstanceExists();
  const std::string& name() const { return name_; }

 private:
  explicit FirebaseApp(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

struct TokenReceivedEventArgs {
  std::string Token;
};

struct FirebaseMessage {
  std::string From;
  std::string MessageId;
  std::string Error;                                      // "" unless delivery reported one
  std::vector<std::pair<std::string, std::string>> Data;  // in the order sent
};

struct MessageReceivedEventArgs {
  FirebaseMessage Message;
};

class FirebaseMessaging {
 public:
  // How the platform answers.
  struct Outcome {
    DependencyStatus status = DependencyStatus::Available;
    std::string token;      // "": no token arrives
    double tokenDelay = 0;  // seconds of engine time
  };
  // From sdk.firebase_status, sdk.firebase_token and sdk.token_delay.
  static Outcome OutcomeFromSettings();
  // Tests: answer with `outcome` instead of the settings (nullopt: the
  // settings again).
  static void SetOutcomeForTests(std::optional<Outcome> outcome);

  // The continuation receives the status in a later frame.
  static void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation);

  using HandlerId = uint64_t;
  using TokenHandler = std::function<void(const TokenReceivedEventArgs&)>;
  using MessageHandler = std::function<void(const MessageReceivedEventArgs&)>;
  static HandlerId AddTokenReceived(TokenHandler handler);
  static void RemoveTokenReceived(HandlerId id);
  static HandlerId AddMessageReceived(MessageHandler handler);
  static void RemoveMessageReceived(HandlerId id);
  static size_t tokenHandlerCount();
  static size_t messageHandlerCount();

  // Development and tests: the service refreshes the token, or a message
  // arrives; either reaches the handlers subscribed in the next frame.
  static void SimulateTokenRefresh(std::string token);
  static void SimulateMessage(FirebaseMessage message);

  // Forgets handlers, the default app, the registration and the test
  // outcome; answers still on their way are dropped.
  static void Reset();
};

}  // namespace sdk
