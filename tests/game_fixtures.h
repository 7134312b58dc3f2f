// Fixtures for the game's tests: a piece set of the seven usual shapes, an
// independent painting of the board, the game screen set up the way the main
// program sets it up, and a driver that plays a game turn by turn from the
// frames it presents.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/fixtures.h"

// Seven shapes with offsets 0..3: for each kind four rotations of four
// (dx, dy) cells. Kind 0 is the long bar (flat in rotations 0 and 2, upright
// in 1 and 3), kind 1 the square.
inline std::array<uint8_t, 224> StandardPieceSet() {
  static const uint8_t cells[7][4][8] = {
      {{0, 0, 1, 0, 2, 0, 3, 0},
       {0, 0, 0, 1, 0, 2, 0, 3},
       {0, 0, 1, 0, 2, 0, 3, 0},
       {0, 0, 0, 1, 0, 2, 0, 3}},
      {{0, 0, 1, 0, 0, 1, 1, 1},
       {0, 0, 1, 0, 0, 1, 1, 1},
       {0, 0, 1, 0, 0, 1, 1, 1},
       {0, 0, 1, 0, 0, 1, 1, 1}},
      {{0, 0, 1, 0, 2, 0, 1, 1},
       {1, 0, 0, 1, 1, 1, 1, 2},
       {1, 0, 0, 1, 1, 1, 2, 1},
       {0, 0, 0, 1, 1, 1, 0, 2}},
      {{1, 0, 2, 0, 0, 1, 1, 1},
       {0, 0, 0, 1, 1, 1, 1, 2},
       {1, 0, 2, 0, 0, 1, 1, 1},
       {0, 0, 0, 1, 1, 1, 1, 2}},
      {{0, 0, 1, 0, 1, 1, 2, 1},
       {1, 0, 0, 1, 1, 1, 0, 2},
       {0, 0, 1, 0, 1, 1, 2, 1},
       {1, 0, 0, 1, 1, 1, 0, 2}},
      {{0, 0, 0, 1, 0, 2, 1, 2},
       {0, 0, 1, 0, 2, 0, 0, 1},
       {0, 0, 1, 0, 1, 1, 1, 2},
       {2, 0, 0, 1, 1, 1, 2, 1}},
      {{1, 0, 1, 1, 0, 2, 1, 2},
       {0, 0, 0, 1, 1, 1, 2, 1},
       {0, 0, 1, 0, 0, 1, 0, 2},
       {0, 0, 1, 0, 2, 0, 2, 1}},
  };
  std::array<uint8_t, 224> set{};
  std::memcpy(set.data(), cells, set.size());
  return set;
}

constexpr int BarKind = 0;
constexpr int SquareKind = 1;

// The board painted from scratch, without the game's painter: every filled
// cell a block whose right column and bottom row are dark (3k + 1), whose
// top row and left column are otherwise bright (3k + 3) and whose inside is
// medium (3k + 2); empty cells and everything off the board 0.
inline std::vector<uint8_t> PaintBoard(const CellCode (&field)[WellColumns][WellRows]) {
  std::vector<uint8_t> texture(65536, 0);
  for (int c = 0; c < WellColumns; ++c) {
    for (int r = 0; r < WellRows; ++r) {
      if (field[c][r] == 0) continue;
      const int k = field[c][r] - 1;
      for (int v = 0; v < 9; ++v) {
        for (int u = 0; u < 12; ++u) {
          int colour = 3 * k + 2;
          if (u == 11 || v == 8)
            colour = 3 * k + 1;
          else if (u == 0 || v == 0)
            colour = 3 * k + 3;
          texture[(r * 9 + v) * 256 + c * 12 + u] = static_cast<uint8_t>(colour);
        }
      }
    }
  }
  return texture;
}

// The Playfield with the falling piece written in (as the frame shows it).
inline void FieldWithPiece(CellCode (&field)[WellColumns][WellRows]) {
  std::memcpy(field, Game.Playfield, sizeof field);
  const FallingPieceState& p = Game.FallingPiece;
  for (int i = 0; i < 4; ++i) {
    field[p.Column + PieceDx(p.Kind, p.Rotation, i)][p.Row + PieceDy(p.Kind, p.Rotation, i)] =
        static_cast<CellCode>(p.Kind + 1);
  }
}

// Sets cell (c, r) to a settled block and paints it, as a game that got there
// would have.
inline void PlaceBlock(int column, int row, int kind) {
  Game.Playfield[column][row] = static_cast<CellCode>(kind + 1);
  DrawCell(static_cast<int16_t>(column), static_cast<int16_t>(row), static_cast<int16_t>(kind));
}

// The spawns take these kinds in order, starting over at the end.
inline std::vector<int>& KindQueue() {
  static std::vector<int> kinds;
  return kinds;
}
inline size_t& KindsDrawn() {
  static size_t drawn = 0;
  return drawn;
}
inline int NextQueuedKind() {
  const std::vector<int>& kinds = KindQueue();
  return kinds[KindsDrawn()++ % kinds.size()];
}
inline void UseKinds(std::vector<int> kinds) {
  KindQueue() = std::move(kinds);
  KindsDrawn() = 0;
  NextKind = NextQueuedKind;
}

// Everything up to the start of a game, as the main program does it, with
// `pieceSet` as both piece sets of the data file. A space starts the game
// from the title screen. The retrace timer is the test's: ticks come only
// from ScriptedStepTicks.
inline void PrepareGameScreen(const uint8_t* pieceSet, int16_t dropInterval = 18) {
  ResetAllState();
  Scripted().LogCalls = false;
  Scripted().Files[DataFileName] = MakeFixtureDataFile(pieceSet, pieceSet);
  BeginMainSequence();
  InitGraphics();
  ScriptedPushChar(' ');
  RunTitleScreen();
  SetUpGameScreen();
  Game.DropInterval = dropInterval;
  Scripted().Tick = RetraceTick;
  UseKinds({BarKind});
  Scripted().Frames.clear();
  Scripted().PresentCount = 0;
}

// One turn's input, applied when the turn's frame is presented: ticks of the
// retrace clock, then key codes for the turn's keyboard step.
struct TurnInput {
  int Ticks = 0;
  bool Gravity = false;  // as many ticks as make this turn's gravity step fire
  std::vector<uint8_t> Keys;
};
inline TurnInput Key(uint8_t scanCode) { return TurnInput{0, false, {0, scanCode}}; }
inline TurnInput Char(uint8_t code) { return TurnInput{0, false, {code}}; }
inline TurnInput Ticks(int n) { return TurnInput{n, false, {}}; }
inline TurnInput Gravity() { return TurnInput{0, true, {}}; }
inline TurnInput Escape() { return TurnInput{0, false, {27}}; }

constexpr uint8_t ScanLeft = 75, ScanRight = 77, ScanUp = 72, ScanDown = 80;

// Appends the inputs that take a fresh piece from the spawn place to
// `column` in `rotation`, push it down to the floor or the blocks below and
// let it settle there.
inline void DropAt(std::vector<TurnInput>& turns, int column, int rotation) {
  for (int i = 0; i < rotation; ++i) turns.push_back(Key(ScanUp));
  for (int c = 5; c > column; --c) turns.push_back(Key(ScanLeft));
  for (int c = 5; c < column; ++c) turns.push_back(Key(ScanRight));
  for (int i = 0; i < 20; ++i) turns.push_back(Key(ScanDown));
  turns.push_back(Gravity());
}

struct TooManyTurns {};

// Plays RunGame from a list of turn inputs. When the list runs out every
// further turn gets `afterwards` (by default Esc and a gravity step, so the
// game ends with the piece in play).
struct GameDriver {
  std::vector<TurnInput> Turns;
  TurnInput Afterwards{0, true, {27}};
  size_t TurnLimit = 100000;
  // Called at every present, after the frame was captured and before the
  // turn's input is applied.
  std::function<void()> AtPresent;

  size_t TurnsPlayed = 0;
  std::vector<FallingPieceState> PieceAtPresent;

  void Run() {
    Scripted().OnPresent = [this] { Present(); };
    RunGame();
    Scripted().OnPresent = nullptr;
  }

  void Present() {
    if (++TurnsPlayed > TurnLimit) throw TooManyTurns{};
    PieceAtPresent.push_back(Game.FallingPiece);
    if (AtPresent) AtPresent();
    const TurnInput& in = TurnsPlayed <= Turns.size() ? Turns[TurnsPlayed - 1] : Afterwards;
    int ticks = in.Ticks;
    if (in.Gravity) ticks = std::max(0, Game.DropInterval + 1 - Game.TickCounter.load());
    ScriptedStepTicks(ticks);
    for (uint8_t code : in.Keys) Scripted().Keys.push_back(code);
  }
};
