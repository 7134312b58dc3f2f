// The board painter and the piece mover: texel layout and bevel colours of a
// cell, the rectangle fill, and MovePiece's tests against walls, floor and
// settled blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "tests/game_fixtures.h"

namespace {

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    Game.BoardTexture = AllocBlock64K();
    ClearBlock64K(Game.BoardTexture);
    const std::array<uint8_t, 224> set = StandardPieceSet();
    std::memcpy(Game.PieceSet, set.data(), set.size());
  }
  uint8_t Texel(int u, int v) const { return Game.BoardTexture[v * 256 + u]; }
  std::vector<uint8_t> Texture() const {
    return std::vector<uint8_t>(Game.BoardTexture, Game.BoardTexture + 65536);
  }
  // Offsets of the texels that differ from `before`.
  std::vector<int> ChangedTexels(const std::vector<uint8_t>& before) const {
    std::vector<int> changed;
    for (int i = 0; i < 65536; ++i)
      if (Game.BoardTexture[i] != before[i]) changed.push_back(i);
    return changed;
  }
};

TEST_F(BoardTest, FillTextureRectCornersAreInclusive) {
  // {x1, y1, x2, y2}: the texels written are exactly the rectangle.
  const std::vector<std::array<int16_t, 4>> rects = {
      {7, 9, 7, 9}, {0, 0, 0, 0}, {255, 255, 255, 255}, {3, 4, 10, 6}, {0, 255, 255, 255}};
  for (const auto& r : rects) {
    ClearBlock64K(Game.BoardTexture);
    FillTextureRect(r[0], r[1], r[2], r[3], 9);
    for (int i = 0; i < 65536; ++i) {
      const int u = i % 256, v = i / 256;
      const bool inside = u >= r[0] && u <= r[2] && v >= r[1] && v <= r[3];
      ASSERT_EQ(Game.BoardTexture[i], inside ? 9 : 0) << "texel " << u << "," << v;
    }
  }
}

TEST_F(BoardTest, DrawCellIsABevelLitFromTheTopLeft) {
  DrawCell(0, 0, 0);
  // {u, v, colour}
  const std::vector<std::array<int, 3>> texels = {
      {0, 0, 3},  {11, 0, 1}, {0, 8, 1}, {11, 8, 1}, {10, 0, 3}, {0, 7, 3},  {1, 1, 2},
      {10, 7, 2}, {5, 0, 3},  {0, 4, 3}, {11, 4, 1}, {5, 8, 1},  {12, 0, 0}, {0, 9, 0},
  };
  for (const auto& t : texels) EXPECT_EQ(Texel(t[0], t[1]), t[2]) << t[0] << "," << t[1];
}

TEST_F(BoardTest, CellsCoverTheirRectangleAndNothingElse) {
  // {column, row, kind}: every texel of the cell matches the painting from
  // scratch and no texel outside it is written.
  for (auto [c, r, k] : std::vector<std::tuple<int, int, int>>{{9, 19, 6}, {0, 0, 0}, {4, 7, 3}}) {
    ClearBlock64K(Game.BoardTexture);
    DrawCell(static_cast<int16_t>(c), static_cast<int16_t>(r), static_cast<int16_t>(k));
    CellCode field[WellColumns][WellRows] = {};
    field[c][r] = static_cast<CellCode>(k + 1);
    EXPECT_EQ(Texture(), PaintBoard(field)) << c << "," << r;
  }
  // The bottom-right cell spans u 108..119 and v 171..179 in the shades of kind 6.
  ClearBlock64K(Game.BoardTexture);
  DrawCell(9, 19, 6);
  EXPECT_EQ(Texel(108, 171), 21);
  EXPECT_EQ(Texel(119, 179), 19);
  EXPECT_EQ(Texel(110, 175), 20);
  EXPECT_EQ(Texel(107, 175), 0);
  EXPECT_EQ(Texel(120, 175), 0);
  EXPECT_EQ(Texel(110, 170), 0);
  EXPECT_EQ(Texel(110, 180), 0);
}

TEST_F(BoardTest, DrawEmptyCellClearsExactlyItsCell) {
  std::fill(Game.BoardTexture, Game.BoardTexture + 65536, 0x33);
  DrawEmptyCell(3, 5);
  const std::vector<uint8_t> after = Texture();
  for (int i = 0; i < 65536; ++i) {
    const int u = i % 256, v = i / 256;
    const bool inside = u >= 36 && u <= 47 && v >= 45 && v <= 53;
    ASSERT_EQ(after[i], inside ? 0 : 0x33) << u << "," << v;
  }
}

TEST_F(BoardTest, AFailedMoveChangesNothing) {
  ASSERT_TRUE(MovePiece(false, 5, 10, 0));  // the flat bar over columns 5..8
  PlaceBlock(2, 11, 4);
  PlaceBlock(5, 19, 4);
  struct Case {
    const char* What;
    int16_t Column, Row, Rotation;
  };
  const Case cases[] = {
      {"column -1", -1, 10, 1},
      {"column 10", 7, 10, 0},
      {"row 20", 3, 17, 1},
      {"one cell on a block", 0, 11, 0},
      {"rotation onto a block", 2, 8, 1},
      {"far left", -32768, 10, 0},
      {"far right", 32767, 10, 0},
      {"far down", 5, 32767, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> texture = Texture();
    const FallingPieceState piece = Game.FallingPiece;
    CellCode field[WellColumns][WellRows];
    std::memcpy(field, Game.Playfield, sizeof field);
    EXPECT_FALSE(MovePiece(true, c.Column, c.Row, c.Rotation)) << c.What;
    EXPECT_EQ(Texture(), texture) << c.What;
    EXPECT_EQ(std::memcmp(field, Game.Playfield, sizeof field), 0) << c.What;
    EXPECT_EQ(Game.FallingPiece.Column, piece.Column) << c.What;
    EXPECT_EQ(Game.FallingPiece.Row, piece.Row) << c.What;
    EXPECT_EQ(Game.FallingPiece.Rotation, piece.Rotation) << c.What;
  }
  // The edges themselves are fine: column 0 upright, column 6 flat, row 16 upright.
  EXPECT_TRUE(MovePiece(true, 0, 10, 1));
  EXPECT_TRUE(MovePiece(true, 6, 10, 0));
  EXPECT_TRUE(MovePiece(true, 9, 15, 1));
  EXPECT_FALSE(MovePiece(true, 9, 17, 1));
}

TEST_F(BoardTest, AMoveErasesTheOldCellsThenDrawsTheNew) {
  Game.FallingPiece.Kind = SquareKind;
  ASSERT_TRUE(MovePiece(false, 3, 6, 0));
  ASSERT_TRUE(MovePiece(true, 4, 6, 0));
  // Column 4 is covered before and after the move and must show a block.
  CellCode field[WellColumns][WellRows] = {};
  for (int c : {4, 5})
    for (int r : {6, 7}) field[c][r] = SquareKind + 1;
  EXPECT_EQ(Texture(), PaintBoard(field));
  EXPECT_EQ(Game.FallingPiece.Column, 4);
  EXPECT_EQ(Game.FallingPiece.Row, 6);
  // The Playfield is not written by moves.
  for (auto& column : Game.Playfield)
    for (CellCode cell : column) EXPECT_EQ(cell, 0);
}

TEST_F(BoardTest, AMoveWithoutEraseLeavesTheOldDrawing) {
  ASSERT_TRUE(MovePiece(false, 5, 0, 0));
  ASSERT_TRUE(MovePiece(false, 1, 12, 1));
  CellCode field[WellColumns][WellRows] = {};
  for (int c = 5; c <= 8; ++c) field[c][0] = BarKind + 1;
  for (int r = 12; r <= 15; ++r) field[1][r] = BarKind + 1;
  EXPECT_EQ(Texture(), PaintBoard(field));
}

TEST_F(BoardTest, DuplicateOffsetsAreHandledCellByCell) {
  // Kind 2 made of two cells, each given twice: (0,0) (0,0) (1,0) (1,0).
  const uint8_t twoCells[8] = {0, 0, 0, 0, 1, 0, 1, 0};
  for (int t = 0; t < 4; ++t) std::memcpy(&Game.PieceSet[2 * 32 + t * 8], twoCells, 8);
  Game.FallingPiece.Kind = 2;
  ASSERT_TRUE(MovePiece(false, 8, 3, 0));  // columns 8 and 9
  EXPECT_FALSE(MovePiece(true, 9, 3, 0));  // would need column 10
  PlaceBlock(7, 4, 0);
  EXPECT_FALSE(MovePiece(true, 6, 4, 0));  // the second cell is taken
  ASSERT_TRUE(MovePiece(true, 7, 3, 0));
  CellCode field[WellColumns][WellRows] = {};
  field[7][4] = 1;
  field[7][3] = field[8][3] = 3;
  EXPECT_EQ(Texture(), PaintBoard(field));
}

TEST_F(BoardTest, ErasePieceAndDrawPieceTouchOnlyThePiecesCells) {
  std::fill(Game.BoardTexture, Game.BoardTexture + 65536, 0x44);
  const std::vector<uint8_t> before = Texture();
  DrawPiece(2, 3, 2, 1);  // T, rotation 1: (3,3) (2,4) (3,4) (3,5)
  ErasePiece(2, 3, 2, 1);
  const std::vector<int> changed = ChangedTexels(before);
  EXPECT_EQ(changed.size(), 4u * 108u);
  for (int i : changed) EXPECT_EQ(Game.BoardTexture[i], 0);
  for (auto [c, r] : std::vector<std::pair<int, int>>{{3, 3}, {2, 4}, {3, 4}, {3, 5}})
    EXPECT_EQ(Texel(c * 12 + 5, r * 9 + 4), 0);
}

}  // namespace
