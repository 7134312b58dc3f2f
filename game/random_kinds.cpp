// The source of piece kinds: a small permuted congruential generator (PCG32),
// seeded once, reduced to 0..6 without bias by rejecting the top of its range.
#include "game/game.h"

namespace {

uint64_t GeneratorState = 0x853c49e6748fea9bull;
constexpr uint64_t GeneratorIncrement = 0xda3e39cb94b95bdbull;  // odd

uint32_t NextRandom() {
  const uint64_t old = GeneratorState;
  GeneratorState = old * 6364136223846793005ull + GeneratorIncrement;
  const uint32_t xorShifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rotation = static_cast<uint32_t>(old >> 59u);
  return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

}  // namespace

void SeedRandom(uint32_t seed) {
  GeneratorState = 0;
  NextRandom();
  GeneratorState += seed;
  NextRandom();
}

int RandomKind() {
  // 2^32 - (2^32 mod 7): every kind owns the same number of values below it.
  constexpr uint64_t Range = 1ull << 32;
  constexpr uint32_t Limit = static_cast<uint32_t>(Range - Range % PieceKinds);
  uint32_t value;
  do {
    value = NextRandom();
  } while (value >= Limit);
  return static_cast<int>(value % PieceKinds);
}

int (*NextKind)() = RandomKind;
