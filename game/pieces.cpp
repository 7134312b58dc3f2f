// The one operation that moves the piece in play: test the wanted place
// against the walls, the floor and the settled blocks, then repaint.
#include "game/game.h"

namespace {

// Is cell (x, y) off the well or taken? The Playfield is read only for cells
// inside the well. Rows above the well never occur (pieces enter at row 0 and
// their offsets are unsigned); they count as blocked so that nothing outside
// the well can ever be read.
bool CellBlocked(int x, int y) {
  if (x < 0 || x >= WellColumns || y >= WellRows || y < 0) return true;
  return Game.Playfield[x][y] != 0;
}

}  // namespace

bool MovePiece(bool erase, int16_t column, int16_t row, int16_t rotation) {
  FallingPieceState& piece = Game.FallingPiece;
  const int kind = piece.Kind;
  // Only the game's own kinds and rotations have shapes.
  if (kind < 0 || kind >= PieceKinds || rotation < 0 || rotation >= PieceRotations) return false;

  // Every cell is tested, each on its own: duplicate offsets simply test the
  // same cell twice.
  for (int i = 0; i < 4; ++i) {
    const int x = column + PieceDx(kind, rotation, i);
    const int y = row + PieceDy(kind, rotation, i);
    if (CellBlocked(x, y)) return false;
  }

  // All old cells are erased before any new one is drawn, so a cell covered
  // both before and after the move ends up drawn.
  if (erase) ErasePiece(piece.Column, piece.Row, piece.Kind, piece.Rotation);
  piece.Column = column;
  piece.Row = row;
  piece.Rotation = rotation;
  DrawPiece(column, row, piece.Kind, rotation);
  return true;
}
