// Music and the retrace timer: the sound kit's calls in the order the game
// makes them, and what happens when one of them fails.
#pragma once

#include <cstdint>

#include "platform/exit_codes.h"
#include "platform/platform.h"

// A failure of the sound kit ends the program with SoundKitExitCode
// (platform/exit_codes.h) after "MIDAS Error: " and the kit's message.

// The music module the game plays unless the command line names another.
constexpr const char* ModuleFileName = "morvelin.mod";

struct SoundState {
  bool KitOpen = false;
  KitModule* Module = nullptr;
  bool Playing = false;
  bool TimerRunning = false;
};
extern SoundState Sound;
void ResetSoundState();

// Sets the kit's defaults, initialises it, loads the module, starts playing it
// and starts the retrace timer with `tick` as the routine called during each
// retrace.
void StartMusicAndTimer(const char* moduleName, uint16_t syncValue, RetraceRoutine tick);
// Stops the timer and the music, frees the module and closes the kit; only
// what was started is stopped, so it also serves an early end.
void StopMusicAndTimer();
