// When the next frame may be shown. Without vertical sync, frames are shown
// on absolute deadlines one retrace period apart (as the retrace timer
// ticks), so the cadence stays even however late each wake-up comes: a
// present a little late keeps the next deadline where it was; one that
// comes a period or more late (the process was stopped, say) starts the
// deadlines again from its own time, so no burst of frames follows. With
// vertical sync the display is the clock: while the driver is seen to wait
// for the refresh in the present, frames go straight to it, one per
// refresh; a driver that claims vertical sync but does not wait is paced by
// the deadlines like any other. Either way a sleep or the driver's wait
// lies between two presents: the loop never spins.
// Platform-independent: the time is handed in, so tests need no real clock.
#pragma once

#include <cstdint>

#include "platform/retrace_clock.h"

// Refresh rates below this (a display that reports 1 Hz, say) are not
// followed: vertical sync is not asked for, and frames come at the retrace
// rate, so the game's turns never become rarer than its rules need.
constexpr int SlowestSyncedRefreshHz = 50;
bool RefreshWorthSyncing(int refreshHz);

// The retrace period in nanoseconds (14.268 ms, 70.086 Hz).
constexpr RetraceNanos RetracePeriodNanos = RetracePeriodNumerator / RetracePeriodDenominator;

struct PresentPacer {
  RetraceNanos Period = RetracePeriodNanos;  // between deadlines
  RetraceNanos SyncedRefresh = 0;  // the refresh period presents wait for, 0 without vertical sync
  RetraceNanos Next = 0;           // the next deadline; valid once Started
  bool Started = false;
  bool DriverWaits = false;  // the last present waited for the refresh
  int64_t Restarts = 0;      // presents that came a period or more late

  // The time to sleep until before the next present; `now` or earlier means
  // no wait.
  RetraceNanos WakeTime(RetraceNanos now) const { return Started ? Next : now; }
  // A present began at `began` and returned at `now`.
  void Presented(RetraceNanos began, RetraceNanos now);
  // Vertical sync on (the display's refresh period) or off (0); the
  // deadlines start again from the next present.
  void SetSyncedRefresh(RetraceNanos refresh);
};
