#include "platform/present_pacer.h"

#include <algorithm>

bool RefreshWorthSyncing(int refreshHz) { return refreshHz >= SlowestSyncedRefreshHz; }

RetraceNanos PresentPeriod(bool vsync, int refreshHz) {
  if (!vsync || !RefreshWorthSyncing(refreshHz)) return RetracePeriodNanos;
  const RetraceNanos refresh = 1'000'000'000LL / refreshHz;
  return std::min(refresh * 15 / 16, RetracePeriodNanos);
}

void PresentPacer::Presented(RetraceNanos now) {
  if (Started) {
    Next += Period;
    if (Next > now) return;
    ++Restarts;  // a period or more late: no catching up
  }
  Next = now + Period;
  Started = true;
}

void PresentPacer::SetPeriod(RetraceNanos period) {
  if (period == Period) return;
  Period = period;
  Started = false;
}
