#pragma once
// How the SDK stand-ins hand their answers back: on the main thread, in a
// later frame of the running Player, as the platform SDKs do through the
// engine's main-thread dispatcher.
#include <cstddef>
#include <functional>

namespace sdk {

// Runs `fn` during the transfers phase of a later frame: the next one when
// `delaySeconds` is 0, else the first frame at least that much engine time
// (the Player's clock) after the call. Call on the main thread. Answers
// belong to the run of the Player they were posted under: without a running
// Player the call is dropped, and calls still waiting when their Player ends
// never run under the next one.
void PostToMainThread(std::function<void()> fn, double delaySeconds = 0);
// Calls still waiting.
size_t PostedCallCount();
// Forgets every waiting call.
void DropPostedCalls();

}  // namespace sdk
