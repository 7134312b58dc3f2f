// The game: the well and its pieces, the game loop and its clock, the flat
// painting of the board into the BoardTexture, the title screen and its
// speeds, and the per-retrace callback that drives the clock and the wobble.
// The main program's sequence that runs them is in main/main_program.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "data/game_state.h"

// ---------------------------------------------------------------- pieces

// Tries to put the FallingPiece, with its current kind, at the anchor and
// rotation; on success repaints it in the BoardTexture (erasing the old
// drawing first when `erase` is true) and returns true. On failure nothing
// changes.
bool MovePiece(bool erase, int16_t column, int16_t row, int16_t rotation);

// ---------------------------------------------------------------- board texture

void FillTextureRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
void DrawCell(int16_t column, int16_t row, int16_t kind);
void DrawEmptyCell(int16_t column, int16_t row);
void DrawPiece(int16_t column, int16_t row, int16_t kind, int16_t rotation);
void ErasePiece(int16_t column, int16_t row, int16_t kind, int16_t rotation);

// ---------------------------------------------------------------- motion

// The per-retrace callback: advances TickCounter and WobbleClock and swings
// the slab's three angles. Runs on the timer's thread: no allocation, no
// locks, no input or output.
void RetraceTick();
// One accumulator as an angle: rounded to the nearest integer (halves to the
// even neighbour) as a signed 32-bit value, then its low ten bits.
int16_t AngleFromAccumulator(double accumulator);

// ---------------------------------------------------------------- loop

// The source of piece kinds; the main program seeds it once from the time
// of day. Tests and the replay tool may replace NextKind.
void SeedRandom(uint32_t seed);
extern int (*NextKind)();  // uniform 0..6
int RandomKind();

// One whole game: returns when Esc was pressed or a piece settled too high.
void RunGame();

// The game loop's hooks, all set or the pointer null: recordings capture a
// game through them and replays feed one (both in keeping/). A plain game
// runs with the pointer null.
struct GameLoopHooks {
  // After RunGame has set the counters, before the first spawn.
  void (*GameStarts)();
  // Whether this turn's frame is composed and shown (playback skips frames
  // when it runs behind the clock).
  bool (*FrameWanted)();
  // After the frame, before the keyboard step.
  void (*KeysDue)();
  // The keyboard step's two operations; `flushing` for the reads that drop
  // the keys after the one that acted.
  bool (*KeyWaiting)();
  uint8_t (*ReadKeyCode)(bool flushing);
  // The value of TickCounter that the turn's gravity test compares.
  void (*GravityTest)(int16_t tickCounter);
};
extern const GameLoopHooks* LoopHooks;

// Every retrace tick since the program started, counted by RetraceTick
// with one atomic increment. The recorder reads it at each gravity test.
extern std::atomic<uint32_t> RetraceTicksCounted;

// The title screen: picks PieceSetChoice and DropInterval, ends black.
void RunTitleScreen();

// ---------------------------------------------------------------- speeds

// The title screen's three speeds: the word it shows, the ticks per row of
// fall, and the F2 presses that reach it from medium, where the title screen
// starts (F2 steps medium, hard, easy, medium, ...).
struct GameSpeed {
  const char* Word;
  int16_t DropInterval;
  int16_t F2Presses;
};
constexpr GameSpeed GameSpeeds[] = {{"hard", 10, 1}, {"medium", 18, 0}, {"easy", 26, 2}};
constexpr int SpeedCount = sizeof GameSpeeds / sizeof GameSpeeds[0];
// The table runs from the fastest speed to the slowest.
constexpr int16_t FastestDropInterval = GameSpeeds[0].DropInterval;
constexpr int16_t SlowestDropInterval = GameSpeeds[SpeedCount - 1].DropInterval;

// The speed with this interval, or with this word; null when none has it.
constexpr const GameSpeed* SpeedOfInterval(int16_t dropInterval) {
  for (const GameSpeed& speed : GameSpeeds)
    if (speed.DropInterval == dropInterval) return &speed;
  return nullptr;
}
constexpr const GameSpeed* SpeedOfWord(std::string_view word) {
  for (const GameSpeed& speed : GameSpeeds)
    if (word == speed.Word) return &speed;
  return nullptr;
}
// The speed the title screen starts with, and the one an F2 press reaches.
constexpr const GameSpeed& StartingSpeed() {
  for (const GameSpeed& speed : GameSpeeds)
    if (speed.F2Presses == 0) return speed;
  return GameSpeeds[0];
}
constexpr const GameSpeed& SpeedAfterF2(const GameSpeed& from) {
  for (const GameSpeed& speed : GameSpeeds)
    if (speed.F2Presses == (from.F2Presses + 1) % SpeedCount) return speed;
  return from;
}
// The speed's word, as the title screen shows it; "medium" for an interval
// that is none of the three.
constexpr const char* SpeedWord(int16_t dropInterval) {
  const GameSpeed* speed = SpeedOfInterval(dropInterval);
  return speed ? speed->Word : StartingSpeed().Word;
}
static_assert(GameSpeeds[0].DropInterval < GameSpeeds[1].DropInterval &&
              GameSpeeds[1].DropInterval < GameSpeeds[2].DropInterval);
