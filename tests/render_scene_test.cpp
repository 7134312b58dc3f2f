// The slab model: vertex layout, texture coordinates and faces, built without
// a read of the data file; and the start-up's install of the chosen piece
// set that follows it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures.h"

namespace {

// Lays out a data file with two known piece sets and reads past the title blocks, so each test
// starts with the read position at the first set. BuildSlabModel and InstallChosenPieceSet then
// work on that shared position, and a later ReadDataBlock shows how much they consumed.
class SlabModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    // One set counts up and the other down. i and 255 - i never match, since their sum is odd, so
    // neither set can pass for the other at any byte.
    for (int i = 0; i < 224; ++i)
      set0[i] = static_cast<uint8_t>(i), set1[i] = static_cast<uint8_t>(255 - i);
    Scripted().Files[DataFileName] = MakeFixtureDataFile(set0, set1);
    OpenDataFile(DataFileName);
    // The title screen's blocks come first.
    std::vector<uint8_t> skip(TitlePaletteSize + TitlePictureSize);
    ReadDataBlock(skip.data(), skip.size());
  }
  uint8_t set0[224], set1[224];
};

TEST_F(SlabModel, VerticesSitWhereTheCornerIndicesSayAndNothingIsRead) {
  BuildSlabModel();
  ASSERT_EQ(SlabObject.VertexCount, 482);
  ASSERT_EQ(SlabObject.FaceCount, 16);
  struct Row {
    int Index, X, Y, Z;
  };
  // Indices 0 to 14 are the textured corners, column + 3 * row; the grid starts at 20. Index 141
  // is the front of crossing q = 5, s = 5 (20 + 2 * 60 + 1) and lies at the same place as corner
  // 4.
  const Row rows[] = {{0, -1320, -2520, -140},  {14, 1320, 2520, -140},  {20, -1320, -2520, 140},
                      {21, -1320, -2520, -140}, {480, 1320, 2520, 140},  {481, 1320, 2520, -140},
                      {65, -1320, -2016, -140}, {85, 1320, -2016, -140}, {4, 0, -1260, -140},
                      {141, 0, -1260, -140},    {12, -1320, 2520, -140}, {2, 1320, -2520, -140}};
  for (const Row& r : rows) {
    const Vertex3& v = SlabObject.Vertices[r.Index];
    EXPECT_EQ((std::array<int, 3>{v.X, v.Y, v.Z}), (std::array<int, 3>{r.X, r.Y, r.Z}))
        << "vertex " << r.Index;
  }
  // Every grid crossing: back then front, along each line, line by line.
  for (int q = 0; q <= 20; ++q)
    for (int s = 0; s <= 10; ++s) {
      // 21 lines of 11 crossings, two vertices each, fill 20 to 481, which gives the count of 482.
      const Vertex3& back = SlabObject.Vertices[20 + 2 * (11 * q + s)];
      const Vertex3& front = SlabObject.Vertices[21 + 2 * (11 * q + s)];
      EXPECT_EQ(back.X, 264 * s - 1320);
      EXPECT_EQ(back.Y, 252 * q - 2520);
      EXPECT_EQ(back.Z, 140);
      EXPECT_EQ(front.X, back.X);
      EXPECT_EQ(front.Y, back.Y);
      EXPECT_EQ(front.Z, -140);
    }
  EXPECT_EQ(SlabTexCoords[14].U, 120);
  EXPECT_EQ(SlabTexCoords[14].V, 180);
  EXPECT_EQ(SlabTexCoords[14].W, 0);
  EXPECT_EQ(SlabTexCoords[4].U, 60);
  EXPECT_EQ(SlabTexCoords[4].V, 45);

  // Each cell with first corner n gives the triangles n, n+1, n+4 and n, n+3, n+4, which share the
  // diagonal from n to n+4.
  const int faces[16][3] = {{0, 1, 4},   {0, 3, 4},   {1, 2, 5},    {1, 4, 5},
                            {3, 4, 7},   {3, 6, 7},   {4, 5, 8},    {4, 7, 8},
                            {6, 7, 10},  {6, 9, 10},  {7, 8, 11},   {7, 10, 11},
                            {9, 10, 13}, {9, 12, 13}, {10, 11, 14}, {10, 13, 14}};
  for (int f = 0; f < 16; ++f) {
    const TriangleFace& face = SlabObject.Faces[f];
    EXPECT_EQ((std::array<int, 3>{face.I1, face.I2, face.I3}),
              (std::array<int, 3>{faces[f][0], faces[f][1], faces[f][2]}))
        << "face " << f;
  }
  // The model touches neither the data file nor the game's piece set.
  EXPECT_EQ(std::count(Game.PieceSet, Game.PieceSet + 224, 0), 224);
  // Had the build read anything, this block would no longer begin at the first set.
  uint8_t next[224];
  ReadDataBlock(next, 224);
  EXPECT_EQ(std::memcmp(next, set0, 224), 0);
}

TEST_F(SlabModel, EachChoiceInstallsItsPieceSetAndBothBlocksAreConsumed) {
  for (int16_t choice : {0, 1}) {
    // The first pass leaves the read position beyond the sets, so the file is reopened. The choice
    // is stored afterwards, out of reach of the state reset.
    SetUp();
    Game.PieceSetChoice = choice;
    BuildSlabModel();
    InstallChosenPieceSet();
    EXPECT_EQ(std::memcmp(Game.PieceSet, choice == 0 ? set0 : set1, 224), 0) << choice;
    // The next block read is the game palette.
    uint8_t palette[4];
    // Reaching the palette for either choice shows that the set not chosen is read past too.
    ReadDataBlock(palette, 4);
    EXPECT_EQ(palette[0], 5) << choice;
  }
}

TEST_F(SlabModel, AShortFileEndsTheProgramAtThePieceSets) {
  ResetAllState();
  std::vector<uint8_t> file = MakeFixtureDataFile();
  // Leaves 100 of the first set's 224 bytes, so the title blocks still read in full and the
  // failure falls in the install.
  file.resize(PieceSet0Offset + 100);
  Scripted().Files[DataFileName] = file;
  OpenDataFile(DataFileName);
  std::vector<uint8_t> skip(TitlePaletteSize + TitlePictureSize);
  ReadDataBlock(skip.data(), skip.size());
  BuildSlabModel();
  try {
    InstallChosenPieceSet();
    FAIL() << "expected the run-time's disk read error";
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, 100);
  }
}

}  // namespace
