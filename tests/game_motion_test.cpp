// The retrace callback: the clock, the three wobble integrals in extended
// precision, the angles taken from them, and the piece kinds' generator.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <thread>

#include "tests/game_fixtures.h"

namespace {

// The accumulators stepped the long way, with the period divisors and the
// order of operations of the wobble.
void ReferenceStep(long double (&a)[3], int16_t clock, uint16_t level) {
  const long double periods[3] = {30.0L, 21.123L, 39.3L};
  for (int i = 0; i < 3; ++i) {
    long double s = cosl(static_cast<long double>(clock) / periods[i]);
    s = s * static_cast<long double>(level);
    s = s / 8.0L;
    a[i] = static_cast<double>(s + a[i]);
  }
}

TEST(BoardMotion, TheFirstCallAddsCosOfOneThirtiethOverEight) {
  ResetAllState();
  Game.WobbleLevel = 1;
  RetraceTick();
  EXPECT_EQ(Game.WobbleClock, 1);
  EXPECT_EQ(Game.TickCounter.load(), 1);
  EXPECT_NEAR(Game.AngleAccumulator[0], 0.124931, 5e-7);
  EXPECT_NEAR(Game.AngleAccumulator[1], std::cos(1.0 / 21.123) / 8, 1e-15);
  EXPECT_NEAR(Game.AngleAccumulator[2], std::cos(1.0 / 39.3) / 8, 1e-15);
  EXPECT_EQ(AngleFromAccumulator(Game.AngleAccumulator[0]), 0);
}

TEST(BoardMotion, LevelZeroLeavesTheAccumulatorsAlone) {
  ResetAllState();
  Game.AngleAccumulator[0] = 2.25;
  Game.AngleAccumulator[1] = -7.5;
  Game.AngleAccumulator[2] = 0.0;
  for (int i = 0; i < 500; ++i) RetraceTick();
  EXPECT_EQ(Game.AngleAccumulator[0], 2.25);
  EXPECT_EQ(Game.AngleAccumulator[1], -7.5);
  EXPECT_EQ(Game.AngleAccumulator[2], 0.0);
  EXPECT_EQ(Game.WobbleClock, 500);
}

TEST(BoardMotion, TheIntegralsFollowTheExtendedPrecisionSteps) {
  // Bit for bit over a long run with changing levels, through the clock's
  // wrap: each sum is formed in extended precision and stored as a double.
  ResetAllState();
  long double reference[3] = {0, 0, 0};
  int16_t clock = 0;
  for (int call = 0; call < 40000; ++call) {
    const uint16_t level = static_cast<uint16_t>(call < 20000 ? 1 + call / 997 : 65535 - call);
    Game.WobbleLevel = level;
    RetraceTick();
    clock = static_cast<int16_t>(static_cast<uint16_t>(clock) + 1);
    ReferenceStep(reference, clock, level);
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(Game.AngleAccumulator[i], static_cast<double>(reference[i]))
          << "call " << call << " angle " << i;
    }
  }
}

TEST(BoardMotion, AnglesRoundHalfToEvenThenWrapToTenBits) {
  const std::vector<std::pair<double, int>> cases = {
      {-0.6, 1023},
      {2.5, 2},
      {3.5, 4},
      {1024.4, 0},
      {-1.0, 1023},
      {-1024.0, 0},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {-1.5, 1022},
      {1023.4, 1023},
      {1023.5, 0},
      {0.49999999999999994, 0},
      {5000.7, 905},
      {-2147483648.0, 0},
      {2147483647.0, 1023},
      {1e12, 0},
      {-1e300, 0},
      {NAN, 0},
  };
  for (auto [value, angle] : cases) EXPECT_EQ(AngleFromAccumulator(value), angle) << value;
}

TEST(BoardMotion, TheCallbackPublishesTheThreeAngles) {
  ResetAllState();
  Game.AngleAccumulator[0] = -0.6;
  Game.AngleAccumulator[1] = 2.5;
  Game.AngleAccumulator[2] = 1024.4;
  RetraceTick();  // level 0: the accumulators stay
  AngleTripleValue a = CopyAngleTriple();
  EXPECT_EQ(a.Alpha, 1023);
  EXPECT_EQ(a.Beta, 2);
  EXPECT_EQ(a.Gamma, 0);
  Game.AngleAccumulator[1] = 3.5;
  RetraceTick();
  EXPECT_EQ(CopyAngleTriple().Beta, 4);
}

TEST(BoardMotion, TheClockWrapsAfter32768CallsWithoutAJump) {
  ResetAllState();
  Game.WobbleLevel = 1;
  for (int i = 0; i < 32767; ++i) RetraceTick();
  EXPECT_EQ(Game.WobbleClock, 32767);
  const double before[3] = {Game.AngleAccumulator[0], Game.AngleAccumulator[1],
                            Game.AngleAccumulator[2]};
  RetraceTick();
  EXPECT_EQ(Game.WobbleClock, -32768);
  // The step is that of clock +32768: the cosine is even.
  const double periods[3] = {30.0, 21.123, 39.3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Game.AngleAccumulator[i] - before[i], std::cos(32768.0 / periods[i]) / 8, 1e-9)
        << i;
  }
  // TickCounter wraps the same way.
  Game.TickCounter = 32767;
  RetraceTick();
  EXPECT_EQ(Game.TickCounter.load(), -32768);
}

TEST(BoardMotion, NoTickIsLostWhileTheGameLoopSubtracts) {
  ResetAllState();
  constexpr int Ticks = 200000;
  constexpr int Subtractions = 30000;
  std::thread timer([] {
    for (int i = 0; i < Ticks; ++i) RetraceTick();
  });
  for (int i = 0; i < Subtractions; ++i) Game.TickCounter.fetch_sub(18);
  timer.join();
  const int16_t expected = static_cast<int16_t>(static_cast<uint16_t>(Ticks - 18 * Subtractions));
  EXPECT_EQ(Game.TickCounter.load(), expected);
  EXPECT_EQ(Game.WobbleClock, static_cast<int16_t>(static_cast<uint16_t>(Ticks)));
}

TEST(PieceKinds, TheGeneratorIsUniformOverTheSevenKinds) {
  SeedRandom(1234567);
  constexpr int Draws = 70000;
  std::array<int, 7> counts{};
  for (int i = 0; i < Draws; ++i) {
    const int k = RandomKind();
    ASSERT_GE(k, 0);
    ASSERT_LE(k, 6);
    ++counts[k];
  }
  // Chi-square with 6 degrees of freedom; 22.46 is the 0.1% point.
  double chi = 0;
  for (int c : counts) chi += (c - Draws / 7.0) * (c - Draws / 7.0) / (Draws / 7.0);
  EXPECT_LT(chi, 22.46);
  // Pairs of successive kinds are uniform too (48 degrees of freedom, 0.1% point 84.0).
  std::array<int, 49> pairs{};
  int previous = RandomKind();
  for (int i = 0; i < Draws; ++i) {
    const int k = RandomKind();
    ++pairs[previous * 7 + k];
    previous = k;
  }
  chi = 0;
  for (int c : pairs) chi += (c - Draws / 49.0) * (c - Draws / 49.0) / (Draws / 49.0);
  EXPECT_LT(chi, 84.0);
}

TEST(PieceKinds, TheSeedDecidesTheSequence) {
  auto draw = [](uint32_t seed) {
    SeedRandom(seed);
    std::vector<int> kinds;
    for (int i = 0; i < 64; ++i) kinds.push_back(RandomKind());
    return kinds;
  };
  EXPECT_EQ(draw(4530078), draw(4530078));
  EXPECT_NE(draw(4530078), draw(4530079));
  EXPECT_NE(draw(0), draw(1));
}

}  // namespace
