#pragma once
// Every time read of the engine goes through one Clock: the real one paces the
// frame loop, the manual one lets tests step time exactly.
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started; never goes backwards.
  virtual double Now() const = 0;
  // Milliseconds since 1970-01-01 UTC.
  virtual int64_t UtcMillis() const = 0;
  // Waits until Now() reaches `until` (the manual clock returns at once).
  virtual void SleepUntil(double until) = 0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  double Now() const override;
  int64_t UtcMillis() const override;
  void SleepUntil(double until) override;

 private:
  int64_t startNanos_;
};

class ManualClock final : public Clock {
 public:
  // Starts at 2026-01-01 00:00:00 UTC unless told otherwise.
  explicit ManualClock(int64_t utcMillisAtStart = 1767225600000);
  double Now() const override { return now_; }
  int64_t UtcMillis() const override;
  void SleepUntil(double until) override;
  void Advance(double seconds) { now_ += seconds; }
  void SetUtcMillis(int64_t utcMillis);

 private:
  double now_ = 0;
  int64_t utcAtZero_;
};

}  // namespace engine
