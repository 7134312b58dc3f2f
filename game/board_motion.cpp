// The per-retrace callback: the game's clock and the slab's wobble. It runs on
// the timer's own thread, so it allocates nothing, takes no lock and does no
// input or output.
#include <cmath>

#include "game/game.h"
#include "render/render.h"

namespace {

// The period divisors of alpha, beta and gamma: 30 in single precision (exact),
// the other two as the extended reals nearest to the decimals.
constexpr float AlphaPeriod = 30.0f;
constexpr long double BetaPeriod = 21.123L;
constexpr long double GammaPeriod = 39.3L;
constexpr float WobbleDivisor = 8.0f;

// One step of an accumulator, evaluated in extended precision in this order:
// clock / period, its cosine, times the level, divided by 8, plus the stored
// value; the sum is rounded to double when it is stored back.
double Integrate(double accumulator, long double clock, long double period, long double level) {
  long double step = std::cos(clock / period);
  step = step * level;
  step = step / static_cast<long double>(WobbleDivisor);
  return static_cast<double>(step + static_cast<long double>(accumulator));
}

}  // namespace

std::atomic<uint32_t> RetraceTicksCounted{0};

int16_t AngleFromAccumulator(double accumulator) {
  // Round to nearest with halves to even (the default rounding mode).
  const double rounded = std::nearbyint(accumulator);
  // A value that does not fit 32 bits converts to the integer indefinite
  // 0x80000000 on the x87, whose low ten bits are 0; NaN likewise.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return 0;
  const int32_t whole = static_cast<int32_t>(rounded);
  return static_cast<int16_t>(static_cast<uint32_t>(whole) & 1023u);
}

void RetraceTick() {
  // One atomic read-modify-write: the game loop subtracts at the same time.
  Game.TickCounter.fetch_add(1, std::memory_order_relaxed);
  RetraceTicksCounted.fetch_add(1, std::memory_order_relaxed);
  Game.WobbleClock = static_cast<int16_t>(static_cast<uint16_t>(Game.WobbleClock) + 1u);

  const long double clock = Game.WobbleClock;                                  // signed
  const long double level = Game.WobbleLevel.load(std::memory_order_relaxed);  // unsigned
  double* a = Game.AngleAccumulator;
  a[0] = Integrate(a[0], clock, static_cast<long double>(AlphaPeriod), level);
  a[1] = Integrate(a[1], clock, BetaPeriod, level);
  a[2] = Integrate(a[2], clock, GammaPeriod, level);

  // The angles only after all three accumulators have moved, published as
  // one triple.
  PublishAngleTriple(AngleTripleValue{AngleFromAccumulator(a[0]), AngleFromAccumulator(a[1]),
                                      AngleFromAccumulator(a[2])});
}
