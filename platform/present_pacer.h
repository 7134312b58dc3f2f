// When the next frame may be shown. Frames are shown on absolute deadlines
// one period apart (as the retrace timer ticks), so the cadence stays even
// however late each wake-up comes: a present a little late keeps the next
// deadline where it was; one that comes more than a period late (the process
// was stopped, or vertical sync held it back) starts the deadlines again
// from its own time, so no burst of frames follows. The next deadline always
// lies ahead of the present just made: the loop sleeps (or the driver's
// vertical sync blocks) between two presents and never spins.
// Platform-independent: the time is handed in, so tests need no real clock.
#pragma once

#include <cstdint>

#include "platform/retrace_clock.h"

// Refresh rates below this (a display that reports 1 Hz, say) are not
// followed: vertical sync is not asked for, and frames come at the retrace
// rate, so the game's turns never become rarer than its rules need.
constexpr int SlowestSyncedRefreshHz = 50;

// The retrace period in nanoseconds (14.268 ms, 70.086 Hz).
constexpr RetraceNanos RetracePeriodNanos = RetracePeriodNumerator / RetracePeriodDenominator;

// The period between deadlines. With vertical sync the driver is the clock
// and the deadlines only guard against a driver that claims it but does not
// wait: they come a little faster than the display's refresh (so a display
// whose real rate is slightly above the reported one loses no frames) and
// never slower than the retrace rate. Without it (or with a refresh rate
// that is unknown, 0, or too slow to follow) the retrace rate.
RetraceNanos PresentPeriod(bool vsync, int refreshHz);

// Whether vertical sync is worth asking for at this refresh rate.
bool RefreshWorthSyncing(int refreshHz);

struct PresentPacer {
  RetraceNanos Period = RetracePeriodNanos;
  RetraceNanos Next = 0;  // the next deadline; valid once Started
  bool Started = false;
  int64_t Restarts = 0;  // presents that came a period or more late

  // The time to sleep until before the next present; `now` or earlier means
  // no wait.
  RetraceNanos WakeTime(RetraceNanos now) const { return Started ? Next : now; }
  // A present was made; it returned at `now`.
  void Presented(RetraceNanos now);
  // A new period (the display or the vertical sync changed); the deadlines
  // start again from the next present.
  void SetPeriod(RetraceNanos period);
};
