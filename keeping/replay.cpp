// The one replay of a recording through the real game loop, with seeks.
#include "keeping/replay.h"

#include <cstring>

#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

// The game asked for more than the recording holds, or read a key it does
// not have: the replay went another way.
struct ReplayMismatch {
  std::string Why;
};
// Thrown out of the game loop to start the game again from its first turn.
struct ReplayRestart {};

// The hooks are plain functions: they reach the engine that plays now.
ReplayEngine* playing = nullptr;

int HookNextKind() { return playing->KindForSpawn(); }
void HookGameStarts() {}
bool HookFrameWanted() { return playing->WantsFrame(); }
void HookKeysDue() { playing->GiveTurn(); }
bool HookKeyWaiting() { return playing->CodeWaiting(); }
uint8_t HookReadKeyCode(bool) { return playing->TakeRecordedCode(); }
void HookGravityTest(int16_t) {}

constexpr GameLoopHooks ReplayHooks{HookGameStarts, HookFrameWanted, HookKeysDue,
                                    HookKeyWaiting, HookReadKeyCode, HookGravityTest};

// Puts NextKind and the hooks back however the replay ends.
struct ReplayScope {
  int (*Kinds)() = ::NextKind;
  const GameLoopHooks* Hooks = LoopHooks;
  ReplayEngine* Before = playing;
  explicit ReplayScope(ReplayEngine* engine) {
    playing = engine;
    ::NextKind = HookNextKind;
    LoopHooks = &ReplayHooks;
  }
  ~ReplayScope() {
    ::NextKind = Kinds;
    LoopHooks = Hooks;
    playing = Before;
  }
  ReplayScope(const ReplayScope&) = delete;
  ReplayScope& operator=(const ReplayScope&) = delete;
};

// Everything the game changes while it plays, back to how the game screen
// left it before the first turn: the well, the piece, the score, the clock,
// the wobble and the board's picture (all cells empty).
void ResetPlayedGame() {
  for (auto& column : Game.Playfield)
    for (CellCode& cell : column) cell = 0;
  Game.FallingPiece = FallingPieceState{};
  Game.LinesCleared = 0;
  Game.TickCounter.store(0);
  Game.WobbleLevel.store(0);
  Game.WobbleClock = 0;
  for (double& a : Game.AngleAccumulator) a = 0.0;
  if (Game.BoardTexture != nullptr) std::memset(Game.BoardTexture, 0, 65536);
  PublishAngleTriple(AngleTripleValue{0, 0, 0});
}

bool LastTurnPartial(const Recording& r) { return !r.Turns.empty() && r.Turns.back().Partial; }

}  // namespace

uint64_t RecordingTicks(const Recording& recording) {
  uint64_t ticks = recording.TicksAfter;
  for (const RecordedTurn& t : recording.Turns) ticks += uint64_t{t.Ticks} * t.Repeat;
  return ticks;
}

std::string ClockText(uint64_t ticks) {
  // One tick is 14368 / 1007 ms.
  const long double ms = static_cast<long double>(ticks) * 14368.0L / 1007.0L;
  const uint64_t seconds = static_cast<uint64_t>(ms / 1000.0L);
  const std::string s = std::to_string(seconds % 60);
  return std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" + s : s);
}

uint64_t TicksInSeconds(uint64_t seconds) {
  return static_cast<uint64_t>(static_cast<long double>(seconds) * 1007000.0L / 14368.0L);
}

ReplayEngine::ReplayEngine(const Recording& recording)
    : source_(&recording),
      totalTurns_(CountRecordedTurns(recording)),
      totalTicks_(RecordingTicks(recording)) {
  cursor_.Source = source_;
}

uint32_t ReplayEngine::NextTurnTicks() const {
  ReplayCursor ahead = cursor_;
  RecordedTurn turn;
  return ahead.Next(turn) ? turn.Ticks : 0;
}

void ReplayEngine::SeekToTurn(uint64_t turn) {
  targetIsTick_ = false;
  target_ = turn;
  if (turn < turns_) {
    restartPending_ = true;
  } else {
    seeking_ = !TargetReached();
  }
}

void ReplayEngine::SeekToTick(uint64_t tick) {
  targetIsTick_ = true;
  target_ = tick;
  if (tick < ticks_) {
    restartPending_ = true;
  } else {
    seeking_ = !TargetReached();
  }
}

bool ReplayEngine::TargetReached() const {
  return targetIsTick_ ? ticks_ >= target_ : turns_ >= target_;
}

void ReplayEngine::StartOver() {
  ResetPlayedGame();
  cursor_ = ReplayCursor{};
  cursor_.Source = source_;
  turns_ = 0;
  ticks_ = 0;
  kindsUsed_ = 0;
  codes_.clear();
  quitWhenCodesRunOut_ = false;
  quitExpected_ = false;
  quitBeforeFrame_ = false;
  restartPending_ = false;
  seeking_ = !TargetReached();
  ++restarts_;
}

int ReplayEngine::KindForSpawn() {
  if (kindsUsed_ >= source_->Kinds.size())
    throw ReplayMismatch{"the game asks for more pieces than the recording holds"};
  return source_->Kinds[kindsUsed_++];
}

bool ReplayEngine::WantsFrame() {
  if (restartPending_) return false;
  // The frame after the last turn of a game that a stop request cut short
  // while it was being shown: the stop comes again there.
  if (source_->Ending == RecordingEnding::Quit && !LastTurnPartial(*source_)) {
    ReplayCursor ahead = cursor_;
    RecordedTurn next;
    if (!ahead.Next(next)) {
      quitExpected_ = true;
      if (driver_->QuitAtNextPresent()) return true;
      quitBeforeFrame_ = true;
      throw QuitRequest{};
    }
  }
  if (seeking_) return false;
  return driver_->DrawsFrame(*this);
}

void ReplayEngine::GiveTurn() {
  if (restartPending_) throw ReplayRestart{};
  ReplayCursor ahead = cursor_;
  RecordedTurn turn;
  if (!ahead.Next(turn)) {
    if (source_->Ending == RecordingEnding::Quit) {
      quitExpected_ = true;
      quitBeforeFrame_ = true;
      throw QuitRequest{};
    }
    throw ReplayMismatch{"the recording ends before the game does"};
  }
  if (!seeking_) {
    driver_->BeforeTurn(*this);
    if (restartPending_) throw ReplayRestart{};
  }
  cursor_ = ahead;
  ++turns_;
  for (uint32_t i = 0; i < turn.Ticks; ++i) tick_();
  ticks_ += turn.Ticks;
  const uint32_t codes = uint32_t{turn.Taken} + turn.Flushed;
  for (uint32_t i = 0; i < codes; ++i) codes_.push_back(source_->Codes[turn.FirstCode + i]);
  quitWhenCodesRunOut_ = turn.Partial;
  if (seeking_ && TargetReached()) seeking_ = false;
}

bool ReplayEngine::CodeWaiting() {
  if (codes_.empty() && quitWhenCodesRunOut_) {
    quitExpected_ = true;
    throw QuitRequest{};
  }
  return !codes_.empty();
}

uint8_t ReplayEngine::TakeRecordedCode() {
  if (codes_.empty()) {
    if (quitWhenCodesRunOut_) {
      quitExpected_ = true;
      throw QuitRequest{};
    }
    throw ReplayMismatch{"the game reads a key the recording does not have"};
  }
  const uint8_t code = codes_.front();
  codes_.pop_front();
  return code;
}

ReplayResult ReplayEngine::Play(ReplayDriver& driver, void (*tick)()) {
  driver_ = &driver;
  tick_ = tick;
  cursor_ = ReplayCursor{};
  cursor_.Source = source_;
  turns_ = ticks_ = 0;
  kindsUsed_ = 0;
  codes_.clear();
  quitWhenCodesRunOut_ = quitExpected_ = quitBeforeFrame_ = false;
  seeking_ = restartPending_ = false;
  target_ = 0;
  targetIsTick_ = false;

  ReplayScope scope(this);
  ResetPlayedGame();
  bool quit = false;
  for (;;) {
    try {
      RunGame();
      break;
    } catch (const ReplayRestart&) {
      StartOver();
      driver.Restarted();
    } catch (const ReplayMismatch& mismatch) {
      return ReplayResult{ReplayEnd::Mismatch, mismatch.Why};
    } catch (const QuitRequest&) {
      // The watcher's stop, or the platform's, is not the recording's.
      if (!quitExpected_) throw;
      quit = true;
      break;
    }
  }
  if (quit != (source_->Ending == RecordingEnding::Quit))
    return ReplayResult{ReplayEnd::Mismatch,
                        "the recorded game was cut short, the replay ended by itself"};
  for (uint32_t i = 0; i < source_->TicksAfter; ++i) tick_();
  ticks_ += source_->TicksAfter;
  // A stop that came before the frame it was recorded in leaves the falling
  // piece out of the well; nothing else is compared then.
  if (quit && quitBeforeFrame_) return ReplayResult{ReplayEnd::Quit, "", true};
  const std::string difference = CompareClosingFigures(*source_, turns_);
  if (!difference.empty()) return ReplayResult{ReplayEnd::Mismatch, difference, true};
  return ReplayResult{quit ? ReplayEnd::Quit : ReplayEnd::Landed, "", true};
}
