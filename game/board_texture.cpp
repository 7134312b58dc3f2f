// The flat drawing of the board into the BoardTexture: cell (c, r) is the
// 12 x 9 texel rectangle with its top-left corner at (12c, 9r); texel (u, v)
// is byte v * 256 + u of the 64 KiB block.
#include <cstring>

#include "game/game.h"

namespace {

constexpr int CellWidth = 12;
constexpr int CellHeight = 9;

// The three shades of a kind in the game palette.
uint8_t DarkShade(int kind) { return static_cast<uint8_t>(3 * kind + 1); }
uint8_t MediumShade(int kind) { return static_cast<uint8_t>(3 * kind + 2); }
uint8_t BrightShade(int kind) { return static_cast<uint8_t>(3 * kind + 3); }

}  // namespace

void FillTextureRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (x2 < x1 || y2 < y1) return;
  uint8_t* texture = Game.BoardTexture;
  const int width = x2 - x1 + 1;
  // Offsets are 16-bit, so every write stays inside the 64 KiB block.
  uint16_t offset = static_cast<uint16_t>(y1 * 256 + x1);
  for (int row = y1; row <= y2; ++row) {
    if (offset + width <= 65536) {
      std::memset(texture + offset, colour, static_cast<size_t>(width));
    } else {
      for (int i = 0; i < width; ++i) texture[static_cast<uint16_t>(offset + i)] = colour;
    }
    offset = static_cast<uint16_t>(offset + 256);
  }
}

void DrawCell(int16_t column, int16_t row, int16_t kind) {
  const int16_t x0 = static_cast<int16_t>(column * CellWidth);
  const int16_t y0 = static_cast<int16_t>(row * CellHeight);
  const int16_t x1 = static_cast<int16_t>(x0 + CellWidth - 1);
  const int16_t y1 = static_cast<int16_t>(y0 + CellHeight - 1);
  // A raised block lit from the top left; each fill paints over the ones
  // before it, so only the top-left corner texel stays bright.
  FillTextureRect(x0, y0, x1, y1, MediumShade(kind));
  FillTextureRect(x0, y0, x1, y0, BrightShade(kind));
  FillTextureRect(x0, y0, x0, y1, BrightShade(kind));
  FillTextureRect(x1, y0, x1, y1, DarkShade(kind));
  FillTextureRect(x0, y1, x1, y1, DarkShade(kind));
}

void DrawEmptyCell(int16_t column, int16_t row) {
  const int16_t x0 = static_cast<int16_t>(column * CellWidth);
  const int16_t y0 = static_cast<int16_t>(row * CellHeight);
  FillTextureRect(x0, y0, static_cast<int16_t>(x0 + CellWidth - 1),
                  static_cast<int16_t>(y0 + CellHeight - 1), 0);
}

void DrawPiece(int16_t column, int16_t row, int16_t kind, int16_t rotation) {
  for (int i = 0; i < 4; ++i) {
    DrawCell(static_cast<int16_t>(column + PieceDx(kind, rotation, i)),
             static_cast<int16_t>(row + PieceDy(kind, rotation, i)), kind);
  }
}

void ErasePiece(int16_t column, int16_t row, int16_t kind, int16_t rotation) {
  for (int i = 0; i < 4; ++i) {
    DrawEmptyCell(static_cast<int16_t>(column + PieceDx(kind, rotation, i)),
                  static_cast<int16_t>(row + PieceDy(kind, rotation, i)));
  }
}
