#pragma once
// Ending a script that does not return, for a run that has been told to
// stop (a signal, a time limit).
//
// InterruptRunningCall() arms a hook on the Lua state running a call at that
// moment: the interpreter raises "script interrupted: the run is stopping"
// at its next instruction, again and again, until that outermost call has
// returned to native code (so a script that catches the error with pcall is
// interrupted once more right after). Later calls run normally: the shut-down
// still reaches the scripts. A loop the JIT has compiled into one trace runs
// no hooks and cannot be interrupted; a watchdog tells that case by
// CallEpoch() not moving.
#include <cstdint>

namespace lua {

// Async-signal-safe; call it on the thread that runs Lua (from a signal
// handler there, or from a bound function). Does nothing while no call runs.
void InterruptRunningCall();

// Advances whenever an outermost call into a Lua state begins or ends;
// readable from any thread.
uint64_t CallEpoch();
// Outermost calls into Lua states running now (0: none).
int CallsRunning();

inline constexpr const char* kInterruptedMessage = "script interrupted: the run is stopping";

}  // namespace lua
