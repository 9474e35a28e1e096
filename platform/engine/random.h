#pragma once
// The engine's one random source: whatever the engine, the shell and the
// scripts randomise (retry jitter, message ids, Lua's math.random, the
// mini-games) draws from the running Player's source, so that one seed
// (--seed) repeats a run. The numbers are the same on every platform: the
// generator is the standard's 64-bit Mersenne twister and the ranges are
// cut from its bits here, not by a library's distributions.
//
//   int face = engine::Random::Range(1, 7);      // 1..6
//   float spin = engine::Random::Range(0.5f, 1.5f);
#include <cstdint>
#include <random>

namespace engine {

class RandomSource {
 public:
  explicit RandomSource(uint64_t seed = kDefaultSeed) { Seed(seed); }

  // What tests and a Player without --seed start from.
  static constexpr uint64_t kDefaultSeed = 1;

  // Starts the sequence of `seed` again.
  void Seed(uint64_t seed);
  uint64_t seed() const { return seed_; }

  // 64 random bits.
  uint64_t Bits() { return engine_(); }
  // [0, 1).
  double Value();
  // [min, maxExclusive); min when the range is empty.
  int64_t Range(int64_t min, int64_t maxExclusive);
  // [min, max], both ends included; min when max <= min.
  float Range(float min, float max);

 private:
  std::mt19937_64 engine_;
  uint64_t seed_ = kDefaultSeed;
};

namespace Random {
// The running Player's source; a process-wide one while no Player runs.
RandomSource& Source();
inline double Value() { return Source().Value(); }
inline int Range(int min, int maxExclusive) {
  return static_cast<int>(Source().Range(int64_t{min}, int64_t{maxExclusive}));
}
inline float Range(float min, float max) { return Source().Range(min, max); }
}  // namespace Random

}  // namespace engine
