#include "engine/random.h"

#include "engine/player.h"

namespace engine {

void RandomSource::Seed(uint64_t seed) {
  seed_ = seed;
  engine_.seed(seed);
}

double RandomSource::Value() { return static_cast<double>(Bits() >> 11) * 0x1.0p-53; }

int64_t RandomSource::Range(int64_t min, int64_t maxExclusive) {
  if (maxExclusive <= min) return min;
  const uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(min);
  // Rejection keeps every value equally likely: draws from the incomplete
  // last block of `span` values are thrown away.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t bits = Bits();
  while (bits >= limit) bits = Bits();
  return static_cast<int64_t>(static_cast<uint64_t>(min) + bits % span);
}

float RandomSource::Range(float min, float max) {
  if (!(max > min)) return min;
  // 24 bits, as many as a float holds, spread over [0, 1] with both ends.
  const double unit = static_cast<double>(Bits() >> 40) / static_cast<double>((1u << 24) - 1);
  const float value = static_cast<float>(min + (static_cast<double>(max) - min) * unit);
  return value > max ? max : value;
}

namespace Random {
RandomSource& Source() {
  if (Player* player = Player::CurrentOrNull()) return player->random();
  static RandomSource* outside = new RandomSource;
  return *outside;
}
}  // namespace Random

}  // namespace engine
