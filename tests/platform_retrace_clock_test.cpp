// The retrace timer's schedule, checked with an injected clock instead of
// real time: ticks on absolute deadlines counted from the start (70.086 Hz,
// no drift however late each wake-up), a short delay caught up, and after a
// long stall a fresh start without a burst of missed ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/retrace_clock.h"

namespace {

constexpr RetraceNanos kStart = 1'000'000'000'000;  // any origin
constexpr RetraceNanos kMillisecond = 1'000'000;

TEST(RetraceClock, PeriodIsTheModeThirteenRefresh) {
  // 25.175 MHz / (800 x 449) = 70.0863 Hz, 14.268 ms.
  EXPECT_EQ(RetraceTickOffset(1), 14'268'123);
  EXPECT_EQ(RetraceTickOffset(0), 0);
  // 70086 ticks after about 1000 s: 1007 periods are exactly 14.368 s.
  EXPECT_EQ(RetraceTickOffset(1007), 14'368'000'000);
  EXPECT_EQ(RetraceTickOffset(1007 * 1000), 14'368'000'000'000);
  // No overflow and no drift far out: about a year of ticks.
  const int64_t year = 70086LL * 3600 * 24 * 365 / 1000;
  EXPECT_NEAR(static_cast<double>(RetraceTickOffset(year)), year * (14368000000.0 / 1007), 16.0);
}

TEST(RetraceClock, DeadlinesAreCountedFromTheStart) {
  RetraceSchedule s(kStart);
  for (int64_t n = 1; n <= 5000; ++n) {
    RetraceNanos deadline = s.NextDeadline();
    ASSERT_EQ(deadline, kStart + RetraceTickOffset(n));
    // Every wake-up is late by 2 ms; the next deadline does not move.
    ASSERT_TRUE(s.TakeDueTick(deadline + 2 * kMillisecond));
    ASSERT_FALSE(s.TakeDueTick(deadline + 2 * kMillisecond));
  }
  EXPECT_EQ(s.Restarts, 0);
}

TEST(RetraceClock, NoTickBeforeItsDeadline) {
  RetraceSchedule s(kStart);
  EXPECT_FALSE(s.TakeDueTick(kStart));
  EXPECT_FALSE(s.TakeDueTick(kStart + RetraceTickOffset(1) - 1));
  EXPECT_TRUE(s.TakeDueTick(kStart + RetraceTickOffset(1)));
  EXPECT_EQ(s.Fired, 1);
}

TEST(RetraceClock, ShortDelayIsCaughtUp) {
  RetraceSchedule s(kStart);
  // Woken two periods and a bit late: the three ticks owed come at once.
  RetraceNanos now = kStart + RetraceTickOffset(3) + kMillisecond;
  int fired = 0;
  while (s.TakeDueTick(now)) ++fired;
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(s.NextDeadline(), kStart + RetraceTickOffset(4));
  EXPECT_EQ(s.Restarts, 0);
}

TEST(RetraceClock, LongStallRestartsWithoutABurst) {
  RetraceSchedule s(kStart);
  for (int n = 1; n <= 10; ++n) ASSERT_TRUE(s.TakeDueTick(kStart + RetraceTickOffset(n)));
  // The process was stopped for 5 s.
  RetraceNanos resumed = kStart + RetraceTickOffset(10) + 5000 * kMillisecond;
  int fired = 0;
  while (s.TakeDueTick(resumed)) ++fired;
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(s.Restarts, 1);
  // From then on the deadlines are counted from the moment it resumed.
  EXPECT_EQ(s.NextDeadline(), resumed + RetraceTickOffset(1));
  EXPECT_TRUE(s.TakeDueTick(resumed + RetraceTickOffset(1)));
  EXPECT_EQ(s.NextDeadline(), resumed + RetraceTickOffset(2));
}

// A clock that jumps to each deadline (plus some lateness) when slept on,
// and stops the loop after a number of sleeps.
struct FakeClock final : RetraceClockSource {
  RetraceNanos Time = kStart;
  RetraceNanos Lateness = 0;
  int SleepsLeft = 0;
  std::vector<RetraceNanos> Deadlines;
  // A stall of `StallLength` during sleep number `StallAt`.
  int StallAt = -1;
  RetraceNanos StallLength = 0;
  int Sleeps = 0;

  RetraceNanos Now() override { return Time; }
  bool SleepUntil(RetraceNanos deadline) override {
    if (SleepsLeft-- <= 0) return false;
    Deadlines.push_back(deadline);
    if (deadline > Time) Time = deadline;
    Time += Lateness;
    if (Sleeps++ == StallAt) Time += StallLength;
    return true;
  }
};

std::vector<RetraceNanos> tickTimes;
RetraceClockSource* activeClock = nullptr;
void RecordTick() { tickTimes.push_back(activeClock->Now()); }

TEST(RetraceClock, LoopTicksOncePerDeadlineAndDoesNotDrift) {
  FakeClock clock;
  clock.SleepsLeft = 700;
  clock.Lateness = 3 * kMillisecond;  // every wake-up 3 ms late
  tickTimes.clear();
  activeClock = &clock;
  RunRetraceLoop(clock, RecordTick);
  ASSERT_EQ(tickTimes.size(), 700u);
  ASSERT_EQ(clock.Deadlines.size(), 700u);
  for (size_t n = 0; n < clock.Deadlines.size(); ++n) {
    ASSERT_EQ(clock.Deadlines[n], kStart + RetraceTickOffset(static_cast<int64_t>(n) + 1));
  }
  // 700 ticks span 700 periods (about 9.99 s), not 700 x (period + 3 ms).
  EXPECT_EQ(tickTimes.back() - kStart, RetraceTickOffset(700) + 3 * kMillisecond);
}

TEST(RetraceClock, LoopAfterAStallResumesAtTheNormalRate) {
  FakeClock clock;
  clock.SleepsLeft = 200;
  clock.StallAt = 100;
  clock.StallLength = 10'000 * kMillisecond;  // stopped for 10 s
  tickTimes.clear();
  activeClock = &clock;
  RunRetraceLoop(clock, RecordTick);
  ASSERT_EQ(tickTimes.size(), 200u);  // one tick per wake-up: no burst
  for (size_t i = 1; i < tickTimes.size(); ++i) {
    RetraceNanos gap = tickTimes[i] - tickTimes[i - 1];
    if (i == 100) {
      EXPECT_GE(gap, 10'000 * kMillisecond);
    } else {
      // Within a nanosecond of one period (the period is not a whole number of ns).
      EXPECT_NEAR(static_cast<double>(gap), 14'268'123.0, 1.0) << i;
    }
  }
}

// What the loop publishes for the present, seen from each tick.
RetracePhaseBoard* activeBoard = nullptr;
std::vector<RetracePhase> phasesSeen;
void RecordPhase() { phasesSeen.push_back(activeBoard->Read()); }

TEST(RetraceClock, LoopPublishesItsPhaseAfterEveryTick) {
  FakeClock clock;
  clock.SleepsLeft = 300;
  clock.Lateness = 2 * kMillisecond;
  clock.StallAt = 100;
  clock.StallLength = 1000 * kMillisecond;  // a restart of the schedule
  RetracePhaseBoard board;
  activeBoard = &board;
  phasesSeen.clear();
  tickTimes.clear();
  activeClock = &clock;
  RunRetraceLoop(clock, RecordPhase, &board);
  ASSERT_EQ(phasesSeen.size(), 300u);
  // During tick n the board still shows the n - 1 before it, with tick n's
  // deadline next; the count goes on through the restart.
  for (size_t n = 0; n < phasesSeen.size(); ++n) {
    ASSERT_TRUE(phasesSeen[n].Running);
    ASSERT_EQ(phasesSeen[n].Ticks, static_cast<int64_t>(n)) << n;
  }
  EXPECT_EQ(phasesSeen[1].NextTick, kStart + RetraceTickOffset(2));
  // Once the loop ends: every tick counted, and no longer running.
  const RetracePhase last = board.Read();
  EXPECT_FALSE(last.Running);
  EXPECT_EQ(last.Ticks, 300);
}

TEST(RetraceClock, LoopStopsWhenAsked) {
  FakeClock clock;
  clock.SleepsLeft = 0;
  tickTimes.clear();
  activeClock = &clock;
  RunRetraceLoop(clock, RecordTick);
  EXPECT_TRUE(tickTimes.empty());
}

// A clock whose sleeps the game's flow can move, with that flow played
// inside the timer's sleeps: it comes at the deadline of each of the first
// `GameTicks` ticks and fires it (FireDue), the way the present does while
// it waits for its turn, and then stops coming.
struct MovableClock final : RetraceClockSource {
  RetraceTimerFlow* Flow = nullptr;
  RetraceNanos Time = kStart;
  RetraceNanos Moved = 0;
  int WakesLeft = 0;
  int Wakes = 0;
  int GameTicks = 0;
  int GameCame = 0;
  bool Held = false;
  bool Resumed = false;

  RetraceNanos Now() override { return Time; }
  bool SleepUntil(RetraceNanos deadline) override {
    for (;;) {
      const RetraceNanos end = std::max(deadline, Moved);
      const RetraceNanos game = kStart + RetraceTickOffset(GameCame + 1);
      if (GameCame >= GameTicks || game > end) {
        if (WakesLeft-- <= 0) return false;
        Time = end;
        ++Wakes;
        return true;
      }
      Time = game;
      ++GameCame;
      Flow->FireDue(game);
    }
  }
  bool TakeResumed() override { return std::exchange(Resumed, false); }
  bool CanMoveWake() const override { return true; }
  void MoveWake(RetraceNanos deadline) override { Moved = deadline; }
  bool Holding() override { return Held; }
};

TEST(RetraceClock, TicksTheGameFlowFiresWakeNoTimerAndTheRestComeOnTime) {
  MovableClock clock;
  clock.GameTicks = 100;
  clock.WakesLeft = 20;
  RetraceTimerFlow flow(clock, RecordTick);
  clock.Flow = &flow;
  tickTimes.clear();
  activeClock = &clock;
  flow.Run();
  // 100 ticks fired by the game's flow with the timer asleep throughout,
  // then one wake-up a tick: the first tick it did not come for a margin
  // late, every later one on time.
  ASSERT_EQ(tickTimes.size(), 120u);
  EXPECT_EQ(clock.Wakes, 20);
  for (size_t n = 0; n < tickTimes.size(); ++n) {
    const RetraceNanos due = kStart + RetraceTickOffset(static_cast<int64_t>(n) + 1);
    ASSERT_EQ(tickTimes[n], n == 100 ? due + RetraceClaimMargin : due) << n;
  }
}

TEST(RetraceClock, TheGameFlowFiresNothingBeforeOrAfterTheLoopRuns) {
  MovableClock clock;
  RetracePhaseBoard board;
  RetraceTimerFlow flow(clock, RecordTick, &board);
  clock.Flow = &flow;
  tickTimes.clear();
  activeClock = &clock;
  // Not running yet: nothing.
  EXPECT_FALSE(flow.FireDue(kStart + RetraceTickOffset(1)));
  clock.WakesLeft = 1;  // the loop starts, sleeps once (tick 1), then stops
  flow.Run();
  ASSERT_EQ(tickTimes.size(), 1u);
  EXPECT_FALSE(board.Read().Running);
  EXPECT_FALSE(flow.FireDue(kStart + RetraceTickOffset(5)));
  EXPECT_EQ(tickTimes.size(), 1u);
}

TEST(RetraceClock, ResumedOrHeldTimersAreNotFiredByTheGameFlow) {
  // Run the loop with the game's flow probing at chosen times from inside
  // the first sleep.
  struct Probe final : RetraceClockSource {
    RetraceTimerFlow* Flow = nullptr;
    RetraceNanos Time = kStart;
    bool Held = false, Resumed = false, Movable = true;
    bool Slept = false;
    std::vector<bool> Fired;
    RetraceNanos Now() override { return Time; }
    bool SleepUntil(RetraceNanos) override {
      if (Slept) return false;
      Slept = true;
      Time = kStart + RetraceTickOffset(1);
      Held = true;
      Fired.push_back(Flow->FireDue(Time));  // paused: nothing
      Held = false;
      Resumed = true;
      Time += 5000 * kMillisecond;           // resumed 5 s later
      Fired.push_back(Flow->FireDue(Time));  // a fresh start, no tick
      Fired.push_back(Flow->FireDue(Time + RetraceTickOffset(1) - 1));
      Fired.push_back(Flow->FireDue(Time + RetraceTickOffset(1)));  // one period on
      Movable = false;
      Fired.push_back(Flow->FireDue(Time + RetraceTickOffset(2)));  // cannot: the timer's own
      return false;
    }
    bool TakeResumed() override { return std::exchange(Resumed, false); }
    bool CanMoveWake() const override { return Movable; }
    bool Holding() override { return Held; }
  } clock;
  RetraceTimerFlow flow(clock, RecordTick);
  clock.Flow = &flow;
  tickTimes.clear();
  activeClock = &clock;
  flow.Run();
  EXPECT_EQ(clock.Fired, (std::vector<bool>{false, false, false, true, false}));
  ASSERT_EQ(tickTimes.size(), 1u);
}

}  // namespace
