// The game's state as plain data: the well, the piece in play, the piece set
// and the score, shared by the game, which changes it, and the renderer,
// which draws the well and the falling piece from it. Nothing here calls
// into the game, so the renderer builds and links without it.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int WellColumns = 10;
constexpr int WellRows = 20;
constexpr int PieceKinds = 7;
constexpr int PieceRotations = 4;

// Cell codes: 0 empty, 1..7 a settled block of kind code - 1.
using CellCode = uint8_t;

// The piece in play.
struct FallingPieceState {
  int16_t Column = 0;    // of the anchor
  int16_t Row = 0;       // of the anchor
  int16_t Rotation = 0;  // 0..3
  int16_t Kind = 0;      // 0..6
};

struct GameState {
  // The well, cell (column c, row r) at Playfield[c][r]. Between frames it
  // holds only the settled blocks.
  CellCode Playfield[WellColumns][WellRows] = {};
  // For each kind, rotation and cell: dx then dy, unsigned; byte
  // k * 32 + t * 8 + i * 2 is dx of cell i of kind k in rotation t.
  uint8_t PieceSet[224] = {};
  FallingPieceState FallingPiece;
  int16_t PieceSetChoice = 0;  // 0: first piece set of the data file, else the second
  int16_t DropInterval = 18;   // ticks per row of fall: a speed of game/game.h, medium here
  int32_t LinesCleared = 0;    // the score

  // Shared with the retrace callback, which runs on the timer's own thread.
  // TickCounter: +1 per tick there, -DropInterval here, each one atomic
  // read-modify-write of the 16-bit value (wrapping).
  std::atomic<int16_t> TickCounter{0};
  // Written by the game loop, read by the callback as unsigned.
  std::atomic<uint16_t> WobbleLevel{0};

  // Written only by the callback (and set to 0 by the main program before
  // the timer starts).
  int16_t WobbleClock = 0;
  double AngleAccumulator[3] = {0.0, 0.0, 0.0};  // alpha, beta, gamma

  // The board painter's handle of the BoardTexture.
  uint8_t* BoardTexture = nullptr;
};
extern GameState Game;
// Everything back to its value at program start.
void ResetGameState();

// Offsets of cell i (0..3) of a kind in a rotation, from the PieceSet.
inline uint8_t PieceDx(int kind, int rotation, int cell) {
  return Game.PieceSet[kind * 32 + rotation * 8 + cell * 2];
}
inline uint8_t PieceDy(int kind, int rotation, int cell) {
  return Game.PieceSet[kind * 32 + rotation * 8 + cell * 2 + 1];
}
