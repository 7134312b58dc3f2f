#include "platform/present_pacer.h"

bool RefreshWorthSyncing(int refreshHz) { return refreshHz >= SlowestSyncedRefreshHz; }

RetraceNanos PresentPacer::WakeTime(RetraceNanos now, const RetracePhase& phase) {
  if (DriverWaits) return now;
  if (!phase.Running) return Started ? Next : now;
  // The first turn in step, or a timer started anew: wait for its next tick.
  if (!Locked || phase.Ticks < TurnTicks) {
    Locked = true;
    TurnTicks = phase.Ticks;
    LateSince = -1;
  }
  if (phase.Ticks > TurnTicks) return now;  // the tick has come (more than one when late)
  const RetraceNanos due = phase.NextTick + Lead;
  if (now < due) return due;
  // Due but not fired: the timer's flow is late, or its schedule is about to
  // start again. Look again in a little while, for at most a period.
  if (LateSince < 0) LateSince = now;
  if (now - LateSince >= Period) {
    ++GivenUp;
    return now;
  }
  return now + Recheck;
}

void PresentPacer::TurnBegins(const RetracePhase& phase) {
  Locked = phase.Running;
  TurnTicks = phase.Ticks;
  LateSince = -1;
}

void PresentPacer::Presented(RetraceNanos began, RetraceNanos now) {
  // A present that took a quarter of a refresh or more waited for it.
  DriverWaits = SyncedRefresh > 0 && now - began >= SyncedRefresh / 4;
  if (DriverWaits || Locked) {
    // Straight on to the next refresh, or in step with the timer: the
    // deadlines of their own start again once neither holds.
    Started = false;
    return;
  }
  if (Started) {
    Next += Period;
    if (Next > now) return;
    ++Restarts;  // a period or more late: no catching up
  }
  Next = now + Period;
  Started = true;
}

void PresentPacer::SetSyncedRefresh(RetraceNanos refresh) {
  if (refresh == SyncedRefresh) return;
  SyncedRefresh = refresh;
  Started = false;
  DriverWaits = false;
}
