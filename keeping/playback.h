// Watching a kept game in the window: the recording played through the one
// replay engine at the pace of the real retrace timer, with the watcher's
// own controls (keeping/watch_keys.h), the same keys whatever the player
// bound for the game, none of which reaches the game:
//
//   Up or +      faster (1/2x, 1x, 2x, 4x, 8x)   Down or -   slower
//   1            back to 1x                       Space or P  pause, go on
//   . or S       one turn at a time (pausing)     Right/Left  10 seconds on / back
//   End          to the end                       Home        from the start
//   Esc          stop watching
//
// The music plays at 1x and is muted at every other speed and while paused.
// A line over the bottom of the picture shows the time, the speed and the
// rows, and the window is marked with the recording's name.
#pragma once

#include <cstdint>
#include <string>

#include "keeping/recording.h"

// The retrace timer's routine while a playback runs: it counts the pace.
void PlaybackPaceTick();
// What a playback does while it waits for the pace: null sleeps until the
// timer's next tick is due; a test on the scripted machine, whose timer
// ticks only when told, steps it here.
extern void (*PlaybackWait)();

// What the watcher saw: how far the game got before the end or Esc.
struct PlaybackProgress {
  uint64_t Ticks = 0;
  uint64_t TotalTicks = 0;
  int32_t Lines = 0;
  bool Finished = false;  // watched to the end of the recording
};
extern PlaybackProgress LastPlayback;

// The game of the recording, in place of PlayOneGame, once the music and the
// timer run with PlaybackPaceTick as the routine. Game.PieceSetChoice and
// DropInterval must be set from the recording before the game screen was
// set up. Throws QuitRequest when the watcher stops (Esc, the window
// closed); returns false when the game went another way than the recording,
// with the reason in `why`. `name` marks the window.
bool PlayBackGame(const Recording& recording, const std::string& name, std::string& why);

// The closing screen's lines about the watched game ("You watched ... to
// 1:23 of 4:56: 12 rows so far, 37 at the end.").
std::string WatchedLine(const std::string& name, const PlaybackProgress& progress,
                        int32_t recordedLines);
