/*
 * Keeps one mutex-guarded record of handlers, the default app and registration progress, and turns
 * settings or a test outcome into dependency answers, tokens and messages. Answers go through
 * Post, which hands them to the main-thread queue tagged with the current generation. When one
 * runs, it copies the matching handler list under the mutex and calls the copies after unlocking.
 * Reset raises the generation, so answers queued earlier do nothing.
 */
#include "sdk/firebase_messaging.h"

#include <memory>
#include <mutex>

#include "sdk/main_thread.h"
#include "sdk/sdk_settings.h"

namespace sdk {
namespace {

struct StatusName {
  DependencyStatus status;
  const char* name;
  const char* word;
};
// Read in both directions: status to name or word, and word back to status. Each word must stay
// unique, because parsing returns the first match.
constexpr StatusName kStatuses[] = {
    {DependencyStatus::Available, "Available", "available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled", "disabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid", "invalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing", "missing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission", "permission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired", "update_required"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating", "updating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther", "other"},
};

// Handlers may come and go from any thread the platform calls back on.
struct State {
  // Guards every field below. It is not recursive, so it must be released before calling Post,
  // CurrentOutcome or a handler.
  std::mutex mutex;
  std::unique_ptr<FirebaseApp> defaultApp;
  std::optional<FirebaseMessaging::Outcome> testOutcome;
  std::vector<std::pair<FirebaseMessaging::HandlerId, FirebaseMessaging::TokenHandler>> tokenHandlers;
  std::vector<std::pair<FirebaseMessaging::HandlerId, FirebaseMessaging::MessageHandler>> messageHandlers;
  // Starts at 1 because 0 is the id returned for an empty handler. Reset leaves it alone, so an id
  // from before a Reset cannot remove a newer handler.
  FirebaseMessaging::HandlerId nextId = 1;
  bool registrationStarted = false;
  // Bumped by Reset: answers posted before it are stale.
  uint64_t generation = 0;
};

State& S() {
  // Never destroyed, so calls made during exit still find a live mutex.
  static State* state = new State;
  return *state;
}

FirebaseMessaging::Outcome CurrentOutcome() {
  {
    std::lock_guard lock(S().mutex);
    if (S().testOutcome) return *S().testOutcome;
  }
  return FirebaseMessaging::OutcomeFromSettings();
}

// Posts `fn` for the current generation only.
void Post(std::function<void()> fn, double delay = 0) {
  uint64_t generation;
  {
    std::lock_guard lock(S().mutex);
    generation = S().generation;
  }
  // The generation is compared when the call runs, not when it is posted. Posted at generation 0
  // and followed by one Reset, it finds 1 and returns without calling `fn`.
  PostToMainThread(
      [generation, fn = std::move(fn)] {
        {
          std::lock_guard lock(S().mutex);
          if (S().generation != generation) return;
        }
        fn();
      },
      delay);
}

void DeliverToken(const std::string& token) {
  std::vector<FirebaseMessaging::TokenHandler> handlers;
  {
    std::lock_guard lock(S().mutex);
    // Copies let a handler subscribe or unsubscribe without deadlocking or upsetting the loop. A
    // handler removed during this delivery is still called this once.
    for (auto& [id, h] : S().tokenHandlers) handlers.push_back(h);
  }
  const TokenReceivedEventArgs args{token};
  for (auto& h : handlers) h(args);
}

}  // namespace

const char* DependencyStatusName(DependencyStatus status) {
  for (const auto& s : kStatuses)
    if (s.status == status) return s.name;
  // Reached only by a value outside the table, such as a cast integer.
  return "UnavailableOther";
}

const char* DependencyStatusWord(DependencyStatus status) {
  for (const auto& s : kStatuses)
    if (s.status == status) return s.word;
  return "other";
}

std::optional<DependencyStatus> ParseDependencyStatus(std::string_view word) {
  for (const auto& s : kStatuses)
    if (word == s.word) return s.status;
  return std::nullopt;
}

FirebaseApp& FirebaseApp::DefaultInstance() {
  std::lock_guard lock(S().mutex);
  // Plain `new`, since the constructor is private and std::make_unique could not reach it. The
  // returned reference is good until Reset.
  if (!S().defaultApp) S().defaultApp.reset(new FirebaseApp(kDefaultName));
  return *S().defaultApp;
}

bool FirebaseApp::DefaultInstanceExists() {
  std::lock_guard lock(S().mutex);
  return S().defaultApp != nullptr;
}

FirebaseMessaging::Outcome FirebaseMessaging::OutcomeFromSettings() {
  Outcome outcome;
  // The dereference needs a word the table knows, so this list and the words in kStatuses must
  // change together.
  outcome.status = *ParseDependencyStatus(settings::Word(
      "sdk.firebase_status",
      {"available", "disabled", "invalid", "missing", "permission", "update_required", "updating", "other"}));
  outcome.token = settings::String("sdk.firebase_token", "");
  outcome.tokenDelay = settings::Seconds("sdk.token_delay", 0);
  return outcome;
}

void FirebaseMessaging::SetOutcomeForTests(std::optional<Outcome> outcome) {
  std::lock_guard lock(S().mutex);
  S().testOutcome = std::move(outcome);
}

void FirebaseMessaging::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> continuation) {
  // Fixed at the time of the call; a test outcome set afterwards does not alter this answer.
  const DependencyStatus status = CurrentOutcome().status;
  Post([status, continuation = std::move(continuation)] {
    if (continuation) continuation(status);
  });
}

FirebaseMessaging::HandlerId FirebaseMessaging::AddTokenReceived(TokenHandler handler) {
  if (!handler) return 0;
  bool startRegistration = false;
  HandlerId id;
  {
    std::lock_guard lock(S().mutex);
    id = S().nextId++;
    S().tokenHandlers.emplace_back(id, std::move(handler));
    // Tested and set under one lock, so only one subscriber starts registration, even when the
    // outcome has no token.
    startRegistration = !S().registrationStarted;
    S().registrationStarted = true;
  }
  if (startRegistration) {
    Outcome outcome = CurrentOutcome();
    // Handlers are looked up at delivery. With a delay of 2, subscribers at seconds 10 and 11 both
    // get the token at about 12; one joining at 13 waits for a refresh.
    if (!outcome.token.empty()) Post([token = std::move(outcome.token)] { DeliverToken(token); }, outcome.tokenDelay);
  }
  return id;
}

void FirebaseMessaging::RemoveTokenReceived(HandlerId id) {
  std::lock_guard lock(S().mutex);
  std::erase_if(S().tokenHandlers, [id](const auto& h) { return h.first == id; });
}

FirebaseMessaging::HandlerId FirebaseMessaging::AddMessageReceived(MessageHandler handler) {
  if (!handler) return 0;
  std::lock_guard lock(S().mutex);
  const HandlerId id = S().nextId++;
  S().messageHandlers.emplace_back(id, std::move(handler));
  return id;
}

void FirebaseMessaging::RemoveMessageReceived(HandlerId id) {
  std::lock_guard lock(S().mutex);
  std::erase_if(S().messageHandlers, [id](const auto& h) { return h.first == id; });
}

size_t FirebaseMessaging::tokenHandlerCount() {
  std::lock_guard lock(S().mutex);
  return S().tokenHandlers.size();
}

size_t FirebaseMessaging::messageHandlerCount() {
  std::lock_guard lock(S().mutex);
  return S().messageHandlers.size();
}

void FirebaseMessaging::SimulateTokenRefresh(std::string token) {
  Post([token = std::move(token)] { DeliverToken(token); });
}

void FirebaseMessaging::SimulateMessage(FirebaseMessage message) {
  Post([message = std::move(message)] {
    std::vector<MessageHandler> handlers;
    {
      std::lock_guard lock(S().mutex);
      for (auto& [id, h] : S().messageHandlers) handlers.push_back(h);
    }
    const MessageReceivedEventArgs args{message};
    for (auto& h : handlers) h(args);
  });
}

void FirebaseMessaging::Reset() {
  // Declared before the lock, so the swapped-out objects are destroyed after it is released; a
  // handler's captures may then call back into this class.
  std::unique_ptr<FirebaseApp> app;
  decltype(State::tokenHandlers) tokens;
  decltype(State::messageHandlers) messages;
  std::lock_guard lock(S().mutex);
  app.swap(S().defaultApp);
  tokens.swap(S().tokenHandlers);
  messages.swap(S().messageHandlers);
  S().testOutcome.reset();
  S().registrationStarted = false;
  ++S().generation;
}

}  // namespace sdk
