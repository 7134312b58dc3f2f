/*
 * Fires a routine at the retrace rate from two flows of control that share one schedule, tick
 * count and mutex. Run sleeps to each deadline, and FireDue may get there first from the other
 * flow; whichever takes the lock first counts the tick, and the other then finds nothing due. The
 * routine runs with the mutex held, so it must not call FireDue itself.
 */
#include "platform/retrace_clock.h"

RetraceNanos RetraceTickOffset(int64_t n) {
  // Split so that n * numerator cannot overflow for any n the loop reaches.
  return n / RetracePeriodDenominator * RetracePeriodNumerator +
         n % RetracePeriodDenominator * RetracePeriodNumerator / RetracePeriodDenominator;
}

bool RetraceSchedule::TakeDueTick(RetraceNanos now) {
  RetraceNanos deadline = NextDeadline();
  if (now < deadline) return false;
  // After the restart the next deadline is a full period past `now`, so the loop in FireDueLocked
  // ends after this one tick.
  if (now - deadline > StallLimit) {
    Origin = now;
    Fired = 0;
    ++Restarts;
    return true;
  }
  ++Fired;
  return true;
}

void RetraceTimerFlow::PublishLocked() {
  if (Board) Board->Publish(RetracePhase{true, Ticks, Schedule.NextDeadline()});
}

bool RetraceTimerFlow::FireDueLocked(RetraceNanos now) {
  bool fired = false;
  while (Schedule.TakeDueTick(now)) {
    Tick();
    ++Ticks;
    fired = true;
  }
  if (fired) PublishLocked();
  return fired;
}

void RetraceTimerFlow::Run() {
  {
    std::lock_guard<std::mutex> lock(Mutex);
    Schedule = RetraceSchedule(Clock.Now());
    Running = true;
    PublishLocked();
  }
  for (;;) {
    RetraceNanos wake;
    {
      std::lock_guard<std::mutex> lock(Mutex);
      wake = Schedule.NextDeadline();
    }
    // The lock is not held during the sleep, so FireDue can fire this very tick meanwhile.
    if (!Clock.SleepUntil(wake)) break;
    std::lock_guard<std::mutex> lock(Mutex);
    if (Clock.TakeResumed()) {
      Schedule = RetraceSchedule(Clock.Now());
      PublishLocked();
      continue;
    }
    FireDueLocked(Clock.Now());
  }
  std::lock_guard<std::mutex> lock(Mutex);
  Running = false;
  if (Board) Board->Publish(RetracePhase{false, Ticks, 0});
}

bool RetraceTimerFlow::FireDue(RetraceNanos now) {
  if (!Clock.CanMoveWake()) return false;
  std::lock_guard<std::mutex> lock(Mutex);
  if (!Running || Clock.Holding()) return false;
  bool fired = false;
  if (Clock.TakeResumed()) {
    Schedule = RetraceSchedule(now);
    PublishLocked();
  } else {
    fired = FireDueLocked(now);
  }
  Clock.MoveWake(Schedule.NextDeadline() + RetraceClaimMargin);
  return fired;
}

void RunRetraceLoop(RetraceClockSource& clock, void (*tick)(), RetracePhaseBoard* board) {
  RetraceTimerFlow(clock, tick, board).Run();
}
