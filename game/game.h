// The game: the well and its pieces, the game loop and its clock, the flat
// painting of the board into the BoardTexture, the title screen, the
// per-retrace callback that drives the clock and the sway, and the main
// program's fixed sequence.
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
  int16_t DropInterval = 18;   // ticks per row of fall: 10 hard, 18 medium, 26 easy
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

// ---------------------------------------------------------------- pieces

// Offsets of cell i (0..3) of a kind in a rotation, from the PieceSet.
inline uint8_t PieceDx(int kind, int rotation, int cell) {
  return Game.PieceSet[kind * 32 + rotation * 8 + cell * 2];
}
inline uint8_t PieceDy(int kind, int rotation, int cell) {
  return Game.PieceSet[kind * 32 + rotation * 8 + cell * 2 + 1];
}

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

// The title screen: picks PieceSetChoice and DropInterval, ends black.
void RunTitleScreen();

// ---------------------------------------------------------------- main program

constexpr int16_t CameraDistanceAtStart = 740;
constexpr uint16_t RetraceSyncValue = 0x8600;
constexpr const char* ModuleFileName = "morvelin.mod";

// Copies a length-prefixed string into `destination`, appends a zero byte
// and returns the destination.
char* ToZeroTerminated(const uint8_t* lengthPrefixed, char* destination);

// The main program's first steps, shared with the tools that replay parts of
// it: the tables of sine and cosine, the data file opened, the camera
// distance set, and the BoardTexture allocated, cleared and handed to the
// board painter and the textured filler.
void BeginMainSequence();
// The main program from start to end. Ends through PlatformExit: 0 after a
// game, the run-time error number after a data-file failure.
[[noreturn]] void RunMainProgram();
// Writes the closing screen with the score to the console.
void WriteClosingScreen(int32_t linesCleared);
