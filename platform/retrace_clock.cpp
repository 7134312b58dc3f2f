#include "platform/retrace_clock.h"

RetraceNanos RetraceTickOffset(int64_t n) {
  // Split so that n * numerator cannot overflow for any n the loop reaches.
  return n / RetracePeriodDenominator * RetracePeriodNumerator +
         n % RetracePeriodDenominator * RetracePeriodNumerator / RetracePeriodDenominator;
}

bool RetraceSchedule::TakeDueTick(RetraceNanos now) {
  RetraceNanos deadline = NextDeadline();
  if (now < deadline) return false;
  if (now - deadline > StallLimit) {
    Origin = now;
    Fired = 0;
    ++Restarts;
    return true;
  }
  ++Fired;
  return true;
}

void RunRetraceLoop(RetraceClockSource& clock, void (*tick)(), RetracePhaseBoard* board) {
  RetraceSchedule schedule(clock.Now());
  int64_t ticks = 0;
  auto publish = [&] {
    if (board) board->Publish(RetracePhase{true, ticks, schedule.NextDeadline()});
  };
  publish();
  while (clock.SleepUntil(schedule.NextDeadline())) {
    if (clock.TakeResumed()) {
      schedule = RetraceSchedule(clock.Now());
      publish();
      continue;
    }
    bool fired = false;
    while (schedule.TakeDueTick(clock.Now())) {
      tick();
      ++ticks;
      fired = true;
    }
    if (fired) publish();
  }
  if (board) board->Publish(RetracePhase{false, ticks, 0});
}
