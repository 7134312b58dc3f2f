// Placeholder until the module player is written: a kit that plays nothing.
#include "platform/platform.h"

struct KitModule {};
static KitModule silentModule;
int KitSetDefaults() { return KitOk; }
int KitInit() { return KitOk; }
int KitLoadModule(const char*, KitModule** module) {
  *module = &silentModule;
  return KitOk;
}
int KitPlayModule(KitModule*) { return KitOk; }
int KitStartTimer(uint16_t, RetraceRoutine, RetraceRoutine, RetraceRoutine) { return KitOk; }
int KitStopTimer() { return KitOk; }
int KitStopModule(KitModule*) { return KitOk; }
int KitFreeModule(KitModule*) { return KitOk; }
int KitClose() { return KitOk; }
