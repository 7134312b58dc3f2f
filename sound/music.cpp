#include <cstdio>

#include "display/display.h"
#include "platform/runtime_error.h"
#include "sound/sound.h"

SoundState Sound;

void ResetSoundState() { Sound = SoundState{}; }

namespace {

// The kit's way of failing: close itself (unless the close is what failed),
// back to the text console, its message, and the end of the program. A
// module that could not be opened is followed by the places looked at.
[[noreturn]] void KitFailure(int error, bool whileClosing, const char* moduleName = nullptr) {
  if (!whileClosing && Sound.KitOpen) {
    if (Sound.TimerRunning) KitStopTimer();
    if (Sound.Playing) KitStopModule(Sound.Module);
    if (Sound.Module) KitFreeModule(Sound.Module);
    KitClose();
  }
  Sound = SoundState{};
  TextMode();
  char line[160];
  std::snprintf(line, sizeof line, "%s%s",
                whileClosing ? "FATAL MIDAS uninitialization failure: " : "MIDAS Error: ",
                KitErrorMessage(error));
  PlatformWriteError(line);
  if (error == KitErrorOpenFile && moduleName != nullptr) ReportMissingFile(moduleName);
  PlatformExit(SoundKitExitCode);
}

void Check(int error) {
  if (error != KitOk) KitFailure(error, false);
}

}  // namespace

void StartMusicAndTimer(const char* moduleName, uint16_t syncValue, RetraceRoutine tick) {
  Check(KitSetDefaults());
  Check(KitInit());
  Sound.KitOpen = true;
  KitModule* module = nullptr;
  int loaded = KitLoadModule(moduleName, &module);
  if (loaded != KitOk) KitFailure(loaded, false, moduleName);
  Sound.Module = module;
  Check(KitPlayModule(Sound.Module));
  Sound.Playing = true;
  Check(KitStartTimer(syncValue, nullptr, nullptr, tick));
  Sound.TimerRunning = true;
}

void StopMusicAndTimer() {
  if (Sound.TimerRunning) {
    Sound.TimerRunning = false;
    Check(KitStopTimer());
  }
  if (Sound.Playing) {
    Sound.Playing = false;
    Check(KitStopModule(Sound.Module));
  }
  if (Sound.Module) {
    KitModule* module = Sound.Module;
    Sound.Module = nullptr;
    Check(KitFreeModule(module));
  }
  if (Sound.KitOpen) {
    Sound.KitOpen = false;
    int error = KitClose();
    if (error != KitOk) KitFailure(error, true);
  }
}
