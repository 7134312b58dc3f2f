// The one replay of a recording: the real game loop (RunGame) fed with the
// recording's kinds, every turn's ticks and keys, through the loop's hooks.
// --playback in the window, the theatre and morvelin-sim --replay all play a
// recording through it, so the tool vouches for what the player watches.
//
// The pace is the driver's: a driver waits before each turn as long as its
// clock asks (the window's playback) or not at all (the tool), and says which
// frames are drawn. A seek, asked for by the driver before a turn, brings the
// game to the state after a given turn or tick as fast as the machine allows,
// without frames or waits: forward by playing on, backward by starting the
// game again from its first turn. Either way the well, the figures, the wobble
// and the board's picture are those that playing to that turn gives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "keeping/recording.h"

class ReplayEngine;

struct ReplayDriver {
  virtual ~ReplayDriver() = default;
  // Before the next turn's ticks are given (TurnsDone() turns are done):
  // waits as the pace asks, reads the watcher's keys, may ask for a seek or
  // throw QuitRequest. Not called while a seek runs.
  virtual void BeforeTurn(ReplayEngine& engine) = 0;
  // Whether this turn's frame is drawn. Not asked while a seek runs.
  virtual bool DrawsFrame(const ReplayEngine& engine) = 0;
  // The recorded game was stopped while its next frame was being shown:
  // arranges that the next present throws QuitRequest, as it did then, and
  // says true; false when the platform cannot (the replay then stops before
  // that frame, which leaves the falling piece out of the final well).
  virtual bool QuitAtNextPresent() { return false; }
  // The game starts again from its first turn for a seek backward.
  virtual void Restarted() {}
};

enum class ReplayEnd : uint8_t {
  Landed,    // the game ended as the recording says, with its closing figures
  Quit,      // the recorded game was cut short by a stop request, and so was this one
  Mismatch,  // the game went another way (Why says how)
};

struct ReplayResult {
  ReplayEnd End = ReplayEnd::Landed;
  std::string Why;
  // The game ran to its end and its closing figures were compared (a
  // mismatch then is in the figures, not in the play).
  bool GameEnded = false;
};

class ReplayEngine {
 public:
  explicit ReplayEngine(const Recording& recording);

  // Plays the recorded game from its start to its end, the recording's
  // ticks given to `tick` (RetraceTick) from the game's own flow. The game
  // screen must be set up with the recording's piece set and speed. A
  // QuitRequest that the driver or the platform throws for the watcher
  // passes through, the game state as far as it got.
  ReplayResult Play(ReplayDriver& driver, void (*tick)());

  const Recording& Source() const { return *source_; }
  uint64_t TurnsDone() const { return turns_; }
  uint64_t TicksDone() const { return ticks_; }
  // The recording's whole play.
  uint64_t TotalTurns() const { return totalTurns_; }
  uint64_t TotalTicks() const { return totalTicks_; }
  // The ticks of the next turn (0 when none is left).
  uint32_t NextTurnTicks() const;

  // Seeks, asked for from BeforeTurn: the game goes on to (or starts again
  // and goes to) the state after `turn` turns, or after the first turn by
  // which `tick` ticks have been given; beyond the end, to the end.
  void SeekToTurn(uint64_t turn);
  void SeekToTick(uint64_t tick);
  bool Seeking() const { return seeking_; }
  // How often the game was started again for a seek backward.
  uint64_t Restarts() const { return restarts_; }

  // The hooks' work (called through the game loop's hooks: NextKind,
  // FrameWanted, KeysDue, KeyWaiting and ReadKeyCode), named apart from
  // them.
  int KindForSpawn();
  bool WantsFrame();
  void GiveTurn();
  bool CodeWaiting();
  uint8_t TakeRecordedCode();

 private:
  bool TargetReached() const;
  void StartOver();

  const Recording* source_;
  ReplayDriver* driver_ = nullptr;
  void (*tick_)() = nullptr;
  ReplayCursor cursor_;
  uint64_t totalTurns_ = 0;
  uint64_t totalTicks_ = 0;
  uint64_t turns_ = 0;
  uint64_t ticks_ = 0;
  size_t kindsUsed_ = 0;
  std::deque<uint8_t> codes_;  // the recorded codes not yet read
  bool quitWhenCodesRunOut_ = false;
  bool quitExpected_ = false;     // the stop request now coming is the recorded one
  bool quitBeforeFrame_ = false;  // ... and it comes before the frame it came in
  bool seeking_ = false;
  bool restartPending_ = false;
  bool targetIsTick_ = false;
  uint64_t target_ = 0;
  uint64_t restarts_ = 0;
};

// The recording's length in ticks (every turn's and the ticks after the
// last test) and as "M:SS" of the retrace clock.
uint64_t RecordingTicks(const Recording& recording);
std::string ClockText(uint64_t ticks);
// Retrace ticks in `seconds` of the clock, rounded down.
uint64_t TicksInSeconds(uint64_t seconds);
