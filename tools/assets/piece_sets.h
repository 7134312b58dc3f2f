// The two piece sets of the data file, as 224-byte tables: for kind k,
// rotation t and cell i, byte k * 32 + t * 8 + i * 2 is the column offset
// and the byte after it the row offset. Every offset lies in 0..3, so a
// piece entering at column 5, row 0 stays within columns 5..8, rows 0..3.
//
// Kinds and their colours: 0 Z red, 1 S green, 2 J blue, 3 O yellow,
// 4 I cyan, 5 T magenta, 6 L grey.
//
// Set 0, "classic": the seven pieces turn clockwise about the middle of their
// box (3 x 3, or 4 x 4 for the I), so a turn keeps a piece where it stands.
// Set 1, "reverse": the same seven pieces turn anticlockwise, and every
// rotation is pushed into the top-left corner of its box, so a piece always
// hangs from its anchor: turning never lets it sink, and the long bar turns
// about its left end.
#pragma once

#include <array>
#include <cstdint>

namespace piece_sets {

constexpr int kKinds = 7;
constexpr int kRotations = 4;
constexpr int kCells = 4;
constexpr int kSetBytes = kKinds * kRotations * kCells * 2;  // 224

struct Cell {
  int X, Y;
};

struct Shape {
  int Box;  // side of the square the piece turns in
  Cell Cells[kCells];
};

// The entering position (rotation 0) of each kind in its box, y downward.
constexpr Shape kShapes[kKinds] = {
    {3, {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},  // 0 Z
    {3, {{1, 0}, {2, 0}, {0, 1}, {1, 1}}},  // 1 S
    {3, {{0, 0}, {0, 1}, {1, 1}, {2, 1}}},  // 2 J
    {2, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},  // 3 O
    {4, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},  // 4 I
    {3, {{1, 0}, {0, 1}, {1, 1}, {2, 1}}},  // 5 T
    {3, {{2, 0}, {0, 1}, {1, 1}, {2, 1}}},  // 6 L
};

// A quarter turn within the box; y grows downward, so clockwise on the
// screen takes (x, y) to (box - 1 - y, x).
constexpr Cell TurnClockwise(Cell c, int box) { return {box - 1 - c.Y, c.X}; }
constexpr Cell TurnAnticlockwise(Cell c, int box) { return {c.Y, box - 1 - c.X}; }

// Cells in reading order (top row first, then left to right).
constexpr void SortCells(Cell* cells) {
  for (int i = 1; i < kCells; ++i) {
    for (int j = i; j > 0; --j) {
      const Cell a = cells[j - 1], b = cells[j];
      if (a.Y > b.Y || (a.Y == b.Y && a.X > b.X)) {
        cells[j - 1] = b;
        cells[j] = a;
      }
    }
  }
}

constexpr void MoveToCorner(Cell* cells) {
  int minX = cells[0].X, minY = cells[0].Y;
  for (int i = 1; i < kCells; ++i) {
    if (cells[i].X < minX) minX = cells[i].X;
    if (cells[i].Y < minY) minY = cells[i].Y;
  }
  for (int i = 0; i < kCells; ++i) cells[i] = {cells[i].X - minX, cells[i].Y - minY};
}

constexpr std::array<uint8_t, kSetBytes> BuildSet(bool clockwise, bool toCorner) {
  std::array<uint8_t, kSetBytes> set = {};
  for (int k = 0; k < kKinds; ++k) {
    Cell cells[kCells] = {};
    for (int i = 0; i < kCells; ++i) cells[i] = kShapes[k].Cells[i];
    for (int t = 0; t < kRotations; ++t) {
      Cell placed[kCells] = {};
      for (int i = 0; i < kCells; ++i) placed[i] = cells[i];
      if (toCorner) MoveToCorner(placed);
      SortCells(placed);
      for (int i = 0; i < kCells; ++i) {
        set[k * 32 + t * 8 + i * 2] = static_cast<uint8_t>(placed[i].X);
        set[k * 32 + t * 8 + i * 2 + 1] = static_cast<uint8_t>(placed[i].Y);
      }
      for (int i = 0; i < kCells; ++i) {
        cells[i] = clockwise ? TurnClockwise(cells[i], kShapes[k].Box)
                             : TurnAnticlockwise(cells[i], kShapes[k].Box);
      }
    }
  }
  return set;
}

constexpr std::array<uint8_t, kSetBytes> kClassic = BuildSet(true, false);
constexpr std::array<uint8_t, kSetBytes> kReverse = BuildSet(false, true);

}  // namespace piece_sets
