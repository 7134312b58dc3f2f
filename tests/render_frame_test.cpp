// Frame composition: whole frames compared with a frame built by the
// reference renderer from the drawing order (side faces by pass and scan
// order, the textured front, the outline), the falling piece stamped and
// removed, side-face colours, and the score's low 16 bits.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/fixtures.h"
#include "tests/render_reference.h"
#include "tests/render_support.h"

namespace {

using Well = uint8_t[10][20];

class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    // Piece set 0: every kind a bar of four, across in even rotations and
    // down in odd ones.
    uint8_t set[224];
    for (int k = 0; k < 7; ++k)
      for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 4; ++i) {
          set[k * 32 + t * 8 + i * 2] = static_cast<uint8_t>(t % 2 == 0 ? i : 0);
          set[k * 32 + t * 8 + i * 2 + 1] = static_cast<uint8_t>(t % 2 == 0 ? 0 : i);
        }
    Scripted().Files[DataFileName] = MakeFixtureDataFile(set, set);
    Scripted().LogCalls = false;
    BeginMainSequence();
    InitGraphics();
    SkipTitleScreen();
    SetUpGameScreen();
    for (size_t i = 0; i < PictureBytes; ++i)
      Display.PictureBuffer[i] = static_cast<uint8_t>(49 + i % 7);
    // The piece starts out of the way, in a cell that the tests keep filled.
    Game.FallingPiece = {0, 0, 1, 0};
  }

  // Fills a cell of the well and paints it into the texture.
  static void Settle(int column, int row, int code) {
    Game.Playfield[column][row] = static_cast<CellCode>(code);
    DrawCell(static_cast<int16_t>(column), static_cast<int16_t>(row),
             static_cast<int16_t>(code - 1));
  }

  static void Compose(int alpha, int beta, int gamma) {
    PublishAngleTriple(
        {static_cast<int16_t>(alpha), static_cast<int16_t>(beta), static_cast<int16_t>(gamma)});
    ComposeFrame();
  }

  // The frame as the drawing order builds it, from the screen points the
  // real composition left behind, for the well as given (piece included).
  static std::vector<uint8_t> ReferenceFrame(const Well& well) {
    std::vector<uint8_t> out(Display.PictureBuffer, Display.PictureBuffer + PictureBytes);
    uint8_t* saved = Display.BackBuffer;
    Display.BackBuffer = out.data();
    DrawText(232, 155, IntToText(static_cast<int16_t>(static_cast<uint16_t>(Game.LinesCleared))));
    Display.BackBuffer = saved;
    const ScreenVertex* sv = SlabScreenVertices;
    struct Pass {
      int Dc, Dr, T1[3], T2[3], Mx, My;
    };
    const Pass passes[4] = {{0, -1, {0, 2, 3}, {0, 1, 3}, 0, 1},        // tops
                            {0, 1, {22, 24, 25}, {22, 23, 25}, 0, -1},  // bottoms
                            {1, 0, {2, 3, 25}, {2, 24, 25}, -1, 0},     // right sides
                            {-1, 0, {0, 1, 23}, {0, 22, 23}, 1, 0}};    // left sides
    for (const Pass& p : passes)
      for (ref::FaceCell cell : ref::ExposedFaces(well, p.Dc, p.Dr)) {
        int b = 20 + 2 * (11 * cell.Row + cell.Column);
        uint8_t colour = static_cast<uint8_t>(well[cell.Column][cell.Row] * 3 - 1);
        for (const int* corners : {p.T1, p.T2}) {
          ref::Triangle t;
          for (int k = 0; k < 3; ++k)
            t.C[k] = {sv[b + corners[k]].X + p.Mx, sv[b + corners[k]].Y + p.My};
          ref::FlatTriangle(out.data(), t, colour);
        }
      }
    ref::TextureState state;
    const int faces[16][3] = {{0, 1, 4},   {0, 3, 4},   {1, 2, 5},    {1, 4, 5},
                              {3, 4, 7},   {3, 6, 7},   {4, 5, 8},    {4, 7, 8},
                              {6, 7, 10},  {6, 9, 10},  {7, 8, 11},   {7, 10, 11},
                              {9, 10, 13}, {9, 12, 13}, {10, 11, 14}, {10, 13, 14}};
    for (const auto& f : faces) {
      ref::Triangle t;
      for (int k = 0; k < 3; ++k)
        t.C[k] = {sv[f[k]].X, sv[f[k]].Y, SlabTexCoords[f[k]].U, SlabTexCoords[f[k]].V};
      ref::TexturedTriangle(out.data(), TriangleSetup.Texture, t, state);
    }
    ref::Line(out.data(), sv[65].X, sv[65].Y, sv[12].X, sv[12].Y, 1);
    ref::Line(out.data(), sv[85].X, sv[85].Y, sv[14].X, sv[14].Y, 1);
    ref::Line(out.data(), sv[12].X, sv[12].Y, sv[14].X, sv[14].Y, 1);
    return out;
  }

  static void ExpectFrameMatches(GuardedBackBuffer& b, const Well& well, const char* what) {
    std::vector<uint8_t> expected = ReferenceFrame(well);
    size_t differing = 0;
    for (size_t i = 0; i < BackBufferBytes; ++i) {
      if (expected[i] != b.Pixels()[i] && differing < 5)
        ADD_FAILURE() << what << ": pixel " << i % 320 << "," << i / 320 << " is "
                      << int(b.Pixels()[i]) << ", expected " << int(expected[i]);
      differing += expected[i] != b.Pixels()[i];
    }
    EXPECT_EQ(differing, 0u) << what;
    EXPECT_TRUE(b.Intact()) << what;
    ASSERT_EQ(Scripted().LastFrame.Pixels.size(), BackBufferBytes);
    EXPECT_EQ(std::memcmp(Scripted().LastFrame.Pixels.data(), b.Pixels(), BackBufferBytes), 0)
        << "the frame shown is the one composed";
  }
};

TEST_F(Frame, ScreenPointsAreTheSlabRotatedAndProjected) {
  GuardedBackBuffer b;
  Compose(21, 1000, 13);
  const int16_t* m = TransformState.Matrix;
  for (int i = 0; i < 482; ++i) {
    if (i >= 15 && i < 20) continue;
    const Vertex3& p = SlabObject.Vertices[i];
    int16_t r[3];
    for (int k = 0; k < 3; ++k) {
      int sum =
          ((p.X * m[3 * k]) >> 16) + ((p.Y * m[3 * k + 1]) >> 16) + ((p.Z * m[3 * k + 2]) >> 16);
      r[k] = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(sum)) >> 3);
    }
    int w = r[2] + 740;
    EXPECT_EQ(SlabScreenVertices[i].X, r[0] * 520 / w + 106) << "vertex " << i;
    EXPECT_EQ(SlabScreenVertices[i].Y, r[1] * 400 / w + 92) << "vertex " << i;
    EXPECT_EQ(SlabScreenVertices[i].Z, r[2]) << "vertex " << i;
  }
}

TEST_F(Frame, BusyBoardsMatchTheDrawingOrderAtEveryOrientation) {
  // A ragged, half-filled well of all seven kinds, holes included.
  for (int c = 0; c < 10; ++c)
    for (int r = 19; r >= 8 + (c * 7) % 5; --r)
      if ((c * 3 + r * 5) % 11 != 0) Settle(c, r, 1 + (c + r) % 7);
  Settle(0, 0, 1);                   // the piece's resting place, kept filled
  Game.FallingPiece = {4, 2, 1, 5};  // a bar down column 4, rows 2 to 5
  Game.LinesCleared = 123;
  Well before;
  std::memcpy(before, Game.Playfield, sizeof before);
  Well withPiece;
  std::memcpy(withPiece, before, sizeof withPiece);
  for (int i = 0; i < 4; ++i) withPiece[4][2 + i] = 6;
  DrawPiece(4, 2, 5, 1);

  GuardedBackBuffer b;
  const int angles[][3] = {{0, 0, 0},       {30, 990, 20},  {1000, 60, 990}, {256, 0, 0},
                           {100, 150, 200}, {512, 40, 700}, {8, 1016, 64}};
  for (const auto& a : angles) {
    Compose(a[0], a[1], a[2]);
    std::string what =
        "angles " + std::to_string(a[0]) + "," + std::to_string(a[1]) + "," + std::to_string(a[2]);
    ExpectFrameMatches(b, withPiece, what.c_str());
    EXPECT_EQ(std::memcmp(Game.Playfield, before, sizeof before), 0)
        << "the piece is removed again";
  }
  EXPECT_EQ(Scripted().PresentCount, std::size(angles));
}

TEST_F(Frame, LoneCellsAndColumnsGetTheirExposedFacesInTheirColours) {
  // Code 1 alone, code 7 alone, and a column of three cells of code 4.
  Settle(0, 0, 1);
  Settle(2, 5, 1);
  Settle(7, 14, 7);
  for (int r = 10; r <= 12; ++r) Settle(4, r, 4);
  Well well;
  std::memcpy(well, Game.Playfield, sizeof well);
  for (int r = 0; r < 4; ++r) well[0][r] = 1;  // the falling piece, down column 0
  EXPECT_EQ(ref::ExposedFaces(well, 0, -1).size(), 4u) << "one top per lone cell and column";
  EXPECT_EQ(ref::ExposedFaces(well, 0, 1).size(), 4u) << "one bottom per lone cell and column";
  EXPECT_EQ(ref::ExposedFaces(well, 1, 0).size(), 9u);

  GuardedBackBuffer b;
  ClearBlock64K(Game.BoardTexture);  // a see-through front face
  for (size_t i = 0; i < PictureBytes; ++i) Display.PictureBuffer[i] = 200;
  Compose(40, 60, 30);
  ExpectFrameMatches(b, well, "lone cells");
  std::set<int> colours;
  for (size_t i = 0; i < BackBufferBytes; ++i) colours.insert(b.Pixels()[i]);
  EXPECT_TRUE(colours.count(2)) << "code 1 gives colour 2";
  EXPECT_TRUE(colours.count(20)) << "code 7 gives colour 20";
  EXPECT_TRUE(colours.count(11)) << "code 4 gives colour 11";
  for (int c : colours)
    EXPECT_TRUE(c == 200 || c == 1 || c == 2 || c == 11 || c == 20 || (c >= 24 && c <= 48)) << c;
}

TEST_F(Frame, PiecesReachingOutOfTheWellAreStampedOnlyInside) {
  Settle(0, 0, 1);
  Game.FallingPiece = {8, 19, 0, 2};  // a bar across from column 8: two cells outside
  Well before;
  std::memcpy(before, Game.Playfield, sizeof before);
  Well withPiece;
  std::memcpy(withPiece, before, sizeof withPiece);
  withPiece[8][19] = withPiece[9][19] = 3;
  GuardedBackBuffer b;
  Compose(10, 20, 30);
  ExpectFrameMatches(b, withPiece, "piece at the edge");
  EXPECT_EQ(std::memcmp(Game.Playfield, before, sizeof before), 0);
}

TEST_F(Frame, TheScoreShowsTheLowSixteenBitsReadSigned) {
  Settle(0, 0, 1);
  GuardedBackBuffer b;
  Game.LinesCleared = 40000;
  Compose(0, 0, 0);
  // At rest the slab stays left of column 190, clear of the score.
  std::vector<uint8_t> shown(Display.PictureBuffer, Display.PictureBuffer + PictureBytes);
  std::vector<uint8_t> wrong = shown;
  Display.BackBuffer = shown.data();
  DrawText(232, 155, MakeText("-25536"));
  Display.BackBuffer = wrong.data();
  DrawText(232, 155, MakeText("40000"));
  Display.BackBuffer = b.Pixels();
  bool differsFromWrong = false;
  for (int y = 150; y < 200; ++y)
    for (int x = 200; x < 320; ++x) {
      EXPECT_EQ(b.At(x, y), shown[y * 320 + x]) << x << "," << y;
      differsFromWrong |= b.At(x, y) != wrong[y * 320 + x];
    }
  EXPECT_TRUE(differsFromWrong);
}

TEST_F(Frame, NothingIsDrawnBeforeTheModelIsBuilt) {
  ResetAllState();
  AllocPictureBuffer();
  std::memset(Display.PictureBuffer, 77, PictureBytes);
  GuardedBackBuffer b;
  Compose(0, 0, 0);
  EXPECT_TRUE(b.Intact());
  EXPECT_EQ(Scripted().PresentCount, 1u);
}

}  // namespace
