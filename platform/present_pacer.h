// When the game's next turn may begin, after a frame was shown. While the
// retrace timer runs, turns keep in step with its ticks, on the timer's own
// schedule (one clock): a turn begins a fixed lead after a tick is due and
// once that tick has fired, so every turn holds exactly one tick and every
// tick's picture is shown exactly once. The lead is 0 where the present
// fires the tick itself at its deadline (RetraceTimerFlow::FireDue). A turn that comes
// late (the frame took longer than a period, the process was stopped) goes
// on at once and the next one waits for the tick after it: no burst of
// turns follows. A timer whose tick has not come long after it was due (its
// flow was stopped, or it is being paused) is looked at again a few times
// and then given up on for that turn.
//
// Without a timer (the title screen), frames are shown on absolute
// deadlines one retrace period apart, so the cadence stays even however
// late each wake-up comes; one that comes a period or more late starts the
// deadlines again from its own time. With vertical sync the display is the
// clock: while the driver is seen to wait for the refresh in the present,
// the turn goes straight on, one per refresh; a driver that claims vertical
// sync but does not wait is paced like any other. Either way a sleep or the
// driver's wait lies between two turns: the loop never spins.
// Platform-independent: the time and the timer's phase are handed in, so
// tests need no real clock.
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
  // How long after a tick is due the turn that shows it begins: room for
  // the timer's flow to wake a little late and run its routine.
  RetraceNanos Lead = RetracePeriodNanos / 4;
  // How often a tick that is due but has not fired is looked for again.
  RetraceNanos Recheck = RetracePeriodNanos / 8;
  RetraceNanos SyncedRefresh = 0;  // the refresh period presents wait for, 0 without vertical sync
  bool DriverWaits = false;        // the last present waited for the refresh

  // Without a timer: the next deadline, valid once Started.
  RetraceNanos Next = 0;
  bool Started = false;
  int64_t Restarts = 0;  // presents that came a period or more late

  // In step with the timer: the tick count the current turn began with.
  bool Locked = false;
  int64_t TurnTicks = 0;
  RetraceNanos LateSince = -1;  // when a due tick was first found missing, -1 none
  int64_t GivenUp = 0;          // turns that began without their tick

  // The time to sleep until before the next turn, given the timer's phase;
  // `now` or earlier means go on. Ask again after the sleep.
  RetraceNanos WakeTime(RetraceNanos now, const RetracePhase& phase);
  // The next turn begins (after the sleeps WakeTime asked for).
  void TurnBegins(const RetracePhase& phase);
  // A present began at `began` and returned at `now`.
  void Presented(RetraceNanos began, RetraceNanos now);
  // Vertical sync on (the display's refresh period) or off (0); the
  // deadlines start again from the next present.
  void SetSyncedRefresh(RetraceNanos refresh);
};
