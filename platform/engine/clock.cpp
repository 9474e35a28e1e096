/*
 * Turns the system's steady and wall clocks into engine time. Real time is the distance from a
 * steady reading taken at construction; the stepped clocks keep a count of seconds and derive UTC
 * by adding it to a base.
 */
#include "engine/clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace engine {
namespace {
// The steady clock is used for intervals because changes to the system's date do not move it.
int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t SystemUtcMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RealClock::RealClock() : startNanos_(SteadyNanos()) {}

double RealClock::Now() const { return (SteadyNanos() - startNanos_) / 1e9; }

int64_t RealClock::UtcMillis() const { return SystemUtcMillis(); }

void RealClock::SleepUntil(double until) {
  const double wait = until - Now();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
}

VirtualFrameClock::VirtualFrameClock() : utcAtZero_(SystemUtcMillis()), startNanos_(SteadyNanos()) {}

double VirtualFrameClock::RealNow() const { return (SteadyNanos() - startNanos_) / 1e9; }

int64_t VirtualFrameClock::UtcMillis() const { return utcAtZero_ + static_cast<int64_t>(std::llround(now_ * 1000.0)); }

void VirtualFrameClock::SleepUntil(double until) {
  // A target in the past is ignored, so time does not run backwards.
  if (until > now_) now_ = until;
}

void VirtualFrameClock::AdvanceFrame(double seconds) {
  if (seconds > 0) now_ += seconds;
}

ManualClock::ManualClock(int64_t utcMillisAtStart) : utcAtZero_(utcMillisAtStart) {}

int64_t ManualClock::UtcMillis() const { return utcAtZero_ + static_cast<int64_t>(std::llround(now_ * 1000.0)); }

void ManualClock::SleepUntil(double until) {
  if (until > now_) now_ = until;
}

void ManualClock::SetUtcMillis(int64_t utcMillis) {
  // Moves the base back by the time already elapsed: at now_ = 2.5, setting 10000 stores 7500. The
  // same rounding as in UtcMillis makes the two cancel exactly.
  utcAtZero_ = utcMillis - static_cast<int64_t>(std::llround(now_ * 1000.0));
}

}  // namespace engine
