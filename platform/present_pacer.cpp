#include "platform/present_pacer.h"

bool RefreshWorthSyncing(int refreshHz) { return refreshHz >= SlowestSyncedRefreshHz; }

void PresentPacer::Presented(RetraceNanos began, RetraceNanos now) {
  // A present that took a quarter of a refresh or more waited for it.
  DriverWaits = SyncedRefresh > 0 && now - began >= SyncedRefresh / 4;
  if (DriverWaits) {
    Next = now;  // straight on to the next refresh
    Started = true;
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
