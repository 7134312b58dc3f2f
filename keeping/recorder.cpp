// Capturing a game while it plays: the game loop's hooks note every turn's
// keys and, at its gravity test, the ticks that came since the last one.
#include <chrono>
#include <ctime>

#include "keeping/recording.h"
#include "platform/platform.h"

RecorderState Recorder;

namespace {
int RecordingNextKind();
}  // namespace

void ResetRecorder() {
  if (NextKind == RecordingNextKind) NextKind = Recorder.KindSource;
  Recorder = RecorderState{};
  LoopHooks = nullptr;
  RetraceTicksCounted.store(0);
}

namespace {

// The ticks since the last gravity test, exactly. The counter read here and
// TickCounter read by the test may each have seen a tick the other has not
// (the tick thread runs beside the loop); TickCounter is the value the game
// acted on, and it fixes the count modulo 65536, while the counter, off by
// a tick at most, picks the one value of that class near it.
uint32_t TicksSinceLastTest(int16_t tickCounter) {
  const uint32_t counted = RetraceTicksCounted.load(std::memory_order_relaxed);
  const uint32_t approximate = counted - Recorder.TicksAtLastTest;
  const uint16_t exactLow = static_cast<uint16_t>(static_cast<uint16_t>(tickCounter) -
                                                  static_cast<uint16_t>(Recorder.ExpectedCounter));
  const int16_t correction =
      static_cast<int16_t>(static_cast<uint16_t>(exactLow - static_cast<uint16_t>(approximate)));
  const uint32_t exact = approximate + static_cast<uint32_t>(static_cast<int32_t>(correction));
  Recorder.TicksAtLastTest += exact;
  return exact;
}

int RecordingNextKind() {
  const int kind = Recorder.KindSource();
  if (Recorder.Current.Kinds.size() < MaxRecordedKinds)
    Recorder.Current.Kinds.push_back(static_cast<uint8_t>(kind));
  return kind;
}

void OnGameStarts() {
  // TickCounter is -6, and the first spawn subtracts the interval before
  // the first turn; no platform call comes between.
  Recorder.ExpectedCounter = static_cast<int16_t>(-6 - Game.DropInterval);
  Recorder.TicksAtLastTest = RetraceTicksCounted.load(std::memory_order_relaxed);
  Recorder.GameStarted = true;
}

bool OnFrameWanted() { return true; }

void OnKeysDue() {
  Recorder.TurnOpen = true;
  Recorder.OpenTaken = 0;
  Recorder.OpenFlushed = 0;
}

bool OnKeyWaiting() { return KeyWaiting(); }

uint8_t OnReadKeyCode(bool flushing) {
  const uint8_t code = ReadKeyCode();
  Recording& r = Recorder.Current;
  if (Recorder.OpenTaken + Recorder.OpenFlushed < MaxCodesPerTurn) {
    r.Codes.push_back(code);
    ++(flushing ? Recorder.OpenFlushed : Recorder.OpenTaken);
  }
  return code;
}

// Closes the open turn: a keyless turn like the line before it adds to that
// line's repeat.
void CloseTurn(uint32_t ticks, bool partial) {
  Recording& r = Recorder.Current;
  const uint32_t codes = Recorder.OpenTaken + Recorder.OpenFlushed;
  if (!partial && codes == 0 && !r.Turns.empty()) {
    RecordedTurn& last = r.Turns.back();
    if (last.Ticks == ticks && last.Taken + last.Flushed == 0 && !last.Partial &&
        last.Repeat < UINT32_MAX) {
      ++last.Repeat;
      Recorder.TurnOpen = false;
      return;
    }
  }
  RecordedTurn turn;
  turn.Ticks = ticks;
  turn.FirstCode = static_cast<uint32_t>(r.Codes.size() - codes);
  turn.Taken = static_cast<uint16_t>(Recorder.OpenTaken);
  turn.Flushed = static_cast<uint16_t>(Recorder.OpenFlushed);
  turn.Partial = partial;
  r.Turns.push_back(turn);
  Recorder.TurnOpen = false;
}

void OnGravityTest(int16_t tickCounter) {
  const uint32_t ticks = TicksSinceLastTest(tickCounter);
  CloseTurn(ticks, false);
  Recorder.AnyGravityTest = true;
  Recorder.LastTestFired = tickCounter > Game.DropInterval;
  // A test that fires is followed by one subtraction of the interval (after
  // the fall, or by the next spawn) before the next turn.
  Recorder.ExpectedCounter =
      Recorder.LastTestFired ? static_cast<int16_t>(tickCounter - Game.DropInterval) : tickCounter;
  Recorder.LastCounter = tickCounter;
}

constexpr GameLoopHooks RecorderHooks{OnGameStarts, OnFrameWanted, OnKeysDue,
                                      OnKeyWaiting, OnReadKeyCode, OnGravityTest};

std::string DateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return "";
  return text;
}

}  // namespace

void BeginRecording() {
  Recorder = RecorderState{};
  Recorder.Active = true;
  Recorder.Current.PieceSetChoice = Game.PieceSetChoice;
  Recorder.Current.DropInterval = Game.DropInterval;
  // Room for an hour of turns at 60 frames a second and as many pieces, so
  // that the game itself does not allocate; a longer game grows the lists.
  Recorder.Current.Turns.reserve(216000);
  Recorder.Current.Codes.reserve(524288);
  Recorder.Current.Kinds.reserve(16384);
  Recorder.KindSource = NextKind;
  NextKind = RecordingNextKind;
  LoopHooks = &RecorderHooks;
}

Recording FinishRecording(bool quit) {
  Recording& r = Recorder.Current;
  if (quit && Recorder.TurnOpen) CloseTurn(0, true);
  // The ticks since the last test: the game's last test fired and nothing
  // was subtracted after it, unless a stop request came in a later turn.
  // (A first piece that does not fit ends the game before any subtraction.)
  if (!quit) Recorder.ExpectedCounter = Recorder.AnyGravityTest ? Recorder.LastCounter : -6;
  r.TicksAfter = TicksSinceLastTest(Game.TickCounter.load());
  r.Ending = quit ? RecordingEnding::Quit : RecordingEnding::Landed;
  r.TurnCount = CountRecordedTurns(r);
  r.LinesCleared = Game.LinesCleared;
  r.WobbleLevel = Game.WobbleLevel.load();
  r.TickCounter = Game.TickCounter.load();
  for (int c = 0; c < WellColumns; ++c)
    for (int row = 0; row < WellRows; ++row) r.Playfield[c][row] = Game.Playfield[c][row];
  r.Date = DateNow();
  Recording finished = std::move(r);
  if (Recorder.KindSource) NextKind = Recorder.KindSource;
  LoopHooks = nullptr;
  Recorder = RecorderState{};
  return finished;
}
