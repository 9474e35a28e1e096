#pragma once
// Every time read of the engine goes through one Clock: the real one paces the
// frame loop, the frame clock of --fast runs moves on by one frame per frame,
// and the manual one lets tests step time exactly.
#include <cstdint>

namespace engine {

class Clock {
 public:
  virtual ~Clock() = default;
  // Engine seconds since the clock started; never goes backwards. Frames,
  // waits, gestures and animation read this.
  virtual double Now() const = 0;
  // Seconds for measuring the outside world (network time-outs, stalls, run
  // limits): real time on a clock that does not follow it on its own; the
  // manual clock's own time, so tests step time-outs too.
  virtual double RealNow() const { return Now(); }
  // Milliseconds since 1970-01-01 UTC.
  virtual int64_t UtcMillis() const = 0;
  // Waits until Now() reaches `until` (a clock that does not follow real
  // time moves there at once).
  virtual void SleepUntil(double until) = 0;
  // Called by the frame loop before each frame it runs: a clock that does
  // not follow real time moves on by `seconds`.
  virtual void AdvanceFrame(double seconds) { (void)seconds; }
  // True when Now() is real time, which pacing sleeps against.
  virtual bool followsRealTime() const { return false; }
};

class RealClock final : public Clock {
 public:
  RealClock();
  double Now() const override;
  int64_t UtcMillis() const override;
  void SleepUntil(double until) override;
  bool followsRealTime() const override { return true; }

 private:
  int64_t startNanos_;
};

// The clock of --fast runs: engine time is the number of frames run times
// their length, however quickly they run, so a run plays frame for frame as a
// paced one would. UTC starts at the real time of the clock's making and
// moves on with engine time; RealNow() stays real.
class VirtualFrameClock final : public Clock {
 public:
  VirtualFrameClock();
  double Now() const override { return now_; }
  double RealNow() const override;
  int64_t UtcMillis() const override;
  void SleepUntil(double until) override;
  void AdvanceFrame(double seconds) override;

 private:
  double now_ = 0;
  int64_t utcAtZero_;
  int64_t startNanos_;
};

class ManualClock final : public Clock {
 public:
  // Starts at 2026-01-01 00:00:00 UTC unless told otherwise.
  explicit ManualClock(int64_t utcMillisAtStart = 1767225600000);
  double Now() const override { return now_; }
  int64_t UtcMillis() const override;
  void SleepUntil(double until) override;
  void AdvanceFrame(double seconds) override { Advance(seconds); }
  void Advance(double seconds) { now_ += seconds; }
  void SetUtcMillis(int64_t utcMillis);

 private:
  double now_ = 0;
  int64_t utcAtZero_;
};

}  // namespace engine
