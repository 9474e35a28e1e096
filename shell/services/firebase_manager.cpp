#include "shell/services/firebase_manager.h"

#include <mutex>

#include "engine/log.h"
#include "shell/net/web_request/web_request_manager.h"
#include "shell/services/service_actions.h"

namespace shell {
namespace {

struct State {
  std::mutex mutex;
  std::string token;
  // For both ids 0 means not subscribed.
  sdk::FirebaseMessaging::HandlerId tokenHandler = 0;
  sdk::FirebaseMessaging::HandlerId messageHandler = 0;
};

State& S() {
  // Never deleted, so a handler running while the process exits still finds a live mutex.
  static State* state = new State;
  return *state;
}

void Subscribe() {
  sdk::FirebaseApp::DefaultInstance();
  std::lock_guard lock(S().mutex);
  // Test and registration share one lock, so concurrent calls cannot register a handler twice.
  if (!S().tokenHandler) S().tokenHandler = sdk::FirebaseMessaging::AddTokenReceived(&FirebaseManager::OnTokenReceived);
  if (!S().messageHandler)
    S().messageHandler = sdk::FirebaseMessaging::AddMessageReceived(&FirebaseManager::OnMessageReceived);
}

}  // namespace

std::string FirebaseManager::tokenStr() {
  std::lock_guard lock(S().mutex);
  return S().token;
}

void FirebaseManager::Init() {
  sdk::FirebaseMessaging::CheckAndFixDependenciesAsync([](sdk::DependencyStatus status) {
    if (status == sdk::DependencyStatus::Available) Subscribe();
    else
      engine::Log::Error(std::string("Could not resolve all Firebase dependencies: ") +
                         sdk::DependencyStatusName(status));
  });
}

void FirebaseManager::OnTokenReceived(const sdk::TokenReceivedEventArgs& token) {
  engine::Log::Warning("Received Registration Token: ");
  std::lock_guard lock(S().mutex);
  S().token = token.Token;
}

void FirebaseManager::OnMessageReceived(const sdk::MessageReceivedEventArgs& e) {
  if (!e.Message.Error.empty()) engine::Log::Warning("Received a Error : " + e.Message.Error);
  for (const auto& [key, value] : e.Message.Data)
    engine::Log::Warning("Received a new message : " + key + "value " + value);
}

void FirebaseManager::SendTokenToServer() {
  // The lock is released once the copy is made, so it is not held during the send.
  const std::string token = tokenStr();
  if (token.empty()) return;
  SendServiceAction("got_device_token", "token=" + WebRequestManager::StringEscapeURL(token) + "&GCM=1");
}

void FirebaseManager::ResetForTests() {
  std::lock_guard lock(S().mutex);
  S().token.clear();
  sdk::FirebaseMessaging::RemoveTokenReceived(S().tokenHandler);
  sdk::FirebaseMessaging::RemoveMessageReceived(S().messageHandler);
  // Zeroed ids let the next Init subscribe again.
  S().tokenHandler = S().messageHandler = 0;
}

}  // namespace shell
