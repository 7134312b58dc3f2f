// The generated data file: its size and blocks, that the generator makes the
// same bytes every time, that the pictures keep off the palette indices the
// game takes over, and that both piece sets are sound four-cell pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/data.h"
#include "tools/assets/piece_sets.h"

namespace {

const std::string kBuiltFile = MORVELIN_BINARY_DIR "/morvelin.dat";
const std::string kTool = MORVELIN_BINARY_DIR "/tools/make_data";

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MakeDataTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { file_ = new std::vector<uint8_t>(ReadAll(kBuiltFile)); }
  static void TearDownTestSuite() {
    delete file_;
    file_ = nullptr;
  }
  static const std::vector<uint8_t>& File() { return *file_; }
  static std::vector<uint8_t>* file_;
};
std::vector<uint8_t>* MakeDataTest::file_ = nullptr;

TEST_F(MakeDataTest, HasTheSixBlocksAndNothingMore) {
  ASSERT_EQ(File().size(), DataFileSize);
  EXPECT_EQ(DataFileSize, 130496u);
  EXPECT_TRUE(std::equal(piece_sets::kClassic.begin(), piece_sets::kClassic.end(),
                         File().begin() + PieceSet0Offset));
  EXPECT_TRUE(std::equal(piece_sets::kReverse.begin(), piece_sets::kReverse.end(),
                         File().begin() + PieceSet1Offset));
}

TEST_F(MakeDataTest, GeneratorIsDeterministic) {
  const std::string a = testing::TempDir() + "/morvelin_a.dat";
  const std::string b = testing::TempDir() + "/morvelin_b.dat";
  ASSERT_EQ(std::system((kTool + " " + a).c_str()), 0);
  ASSERT_EQ(std::system((kTool + " " + b).c_str()), 0);
  const std::vector<uint8_t> first = ReadAll(a);
  EXPECT_EQ(first.size(), DataFileSize);
  EXPECT_EQ(first, ReadAll(b));
  EXPECT_EQ(first, File());
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST_F(MakeDataTest, GeneratorRefusesAnUnwritablePath) {
  EXPECT_NE(std::system((kTool + " /nonexistent-dir/x.dat 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system((kTool + " 2>/dev/null").c_str()), 0);
}

// The title screen replaces 23..48 with its font colours, the game screen
// takes 1..48 for its block colours, blues and font: the pictures draw with
// 49..255 only (the title may show the clear colour 0 as well).
TEST_F(MakeDataTest, PicturesKeepOffTheReservedIndices) {
  ASSERT_EQ(File().size(), DataFileSize);
  std::set<int> titleUsed, gameUsed;
  for (size_t i = 0; i < TitlePictureSize; ++i) titleUsed.insert(File()[TitlePictureOffset + i]);
  for (size_t i = 0; i < GamePictureSize; ++i) gameUsed.insert(File()[GamePictureOffset + i]);
  for (int n : titleUsed) EXPECT_TRUE(n == 0 || n >= 49) << "title uses " << n;
  for (int n : gameUsed) EXPECT_GE(n, 49) << "game uses " << n;
  // Real pictures, not a flat fill.
  EXPECT_GT(titleUsed.size(), 100u);
  EXPECT_GT(gameUsed.size(), 60u);
}

// Glyph value 30 shows index 53 of the screen's palette: a light gleam on both.
TEST_F(MakeDataTest, PalettesGiveTheFontGleamALightColour) {
  ASSERT_EQ(File().size(), DataFileSize);
  for (size_t base : {TitlePaletteOffset, GamePaletteOffset}) {
    const uint8_t* e = &File()[base + 53 * 4];
    EXPECT_GT(e[1] + e[2] + e[3], 600) << base;
  }
}

// ---------------------------------------------------------------- piece sets

using Cells = std::vector<std::pair<int, int>>;

Cells CellsOf(const std::array<uint8_t, 224>& set, int kind, int rotation) {
  Cells cells;
  for (int i = 0; i < 4; ++i)
    cells.push_back(
        {set[kind * 32 + rotation * 8 + i * 2], set[kind * 32 + rotation * 8 + i * 2 + 1]});
  return cells;
}

// Moved to the top-left corner and sorted: the shape without its place.
Cells Normal(Cells cells) {
  int minX = 99, minY = 99;
  for (auto [x, y] : cells) minX = std::min(minX, x), minY = std::min(minY, y);
  for (auto& [x, y] : cells) x -= minX, y -= minY;
  std::sort(cells.begin(), cells.end());
  return cells;
}

// A quarter turn on the screen (y downward): clockwise (x, y) -> (-y, x).
Cells Turn(const Cells& cells, bool clockwise) {
  Cells out;
  for (auto [x, y] : cells) out.push_back(clockwise ? std::pair{-y, x} : std::pair{y, -x});
  return Normal(out);
}

bool Connected(const Cells& cells) {
  std::vector<bool> seen(cells.size(), false);
  std::vector<size_t> todo = {0};
  seen[0] = true;
  while (!todo.empty()) {
    const size_t i = todo.back();
    todo.pop_back();
    for (size_t j = 0; j < cells.size(); ++j) {
      const int d =
          std::abs(cells[i].first - cells[j].first) + std::abs(cells[i].second - cells[j].second);
      if (!seen[j] && d == 1) seen[j] = true, todo.push_back(j);
    }
  }
  return std::all_of(seen.begin(), seen.end(), [](bool b) { return b; });
}

struct SetCase {
  const char* name;
  const std::array<uint8_t, 224>* set;
  bool clockwise;
};

class PieceSetTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(PieceSetTest, FourDistinctConnectedCellsWithinTheSpawnBox) {
  const auto& set = *GetParam().set;
  for (uint8_t b : set) EXPECT_LE(b, 3);
  for (int k = 0; k < 7; ++k)
    for (int t = 0; t < 4; ++t) {
      Cells cells = CellsOf(set, k, t);
      std::sort(cells.begin(), cells.end());
      EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << k << " " << t;
      EXPECT_TRUE(Connected(cells)) << k << " " << t;
    }
}

// The seven one-sided four-cell pieces, one per kind, matched to the kind's
// colour: Z red, S green, J blue, O yellow, I cyan, T magenta, L grey.
TEST_P(PieceSetTest, SevenClassicPiecesTurningOneWay) {
  const auto& set = *GetParam().set;
  const Cells shapes[7] = {
      {{0, 0}, {1, 0}, {1, 1}, {2, 1}},  // Z
      {{1, 0}, {2, 0}, {0, 1}, {1, 1}},  // S
      {{0, 0}, {0, 1}, {1, 1}, {2, 1}},  // J
      {{0, 0}, {1, 0}, {0, 1}, {1, 1}},  // O
      {{0, 0}, {1, 0}, {2, 0}, {3, 0}},  // I
      {{1, 0}, {0, 1}, {1, 1}, {2, 1}},  // T
      {{2, 0}, {0, 1}, {1, 1}, {2, 1}},  // L
  };
  for (int k = 0; k < 7; ++k) {
    EXPECT_EQ(Normal(CellsOf(set, k, 0)), Normal(shapes[k])) << "kind " << k;
    for (int t = 0; t < 4; ++t)
      EXPECT_EQ(Normal(CellsOf(set, k, (t + 1) % 4)),
                Turn(CellsOf(set, k, t), GetParam().clockwise))
          << "kind " << k << " rotation " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(BothSets, PieceSetTest,
                         ::testing::Values(SetCase{"classic", &piece_sets::kClassic, true},
                                           SetCase{"reverse", &piece_sets::kReverse, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Classic pieces turn about the middle of their box, so a turn keeps a piece
// where it stands: every three-wide piece keeps its centre cell (1, 1).
// Reverse pieces hang from their anchor: each rotation touches column 0 and
// row 0.
TEST(MakeDataPieceSets, ClassicTurnsInPlaceReverseHangsFromTheAnchor) {
  for (int k : {0, 1, 2, 5, 6})
    for (int t = 0; t < 4; ++t) {
      const Cells cells = CellsOf(piece_sets::kClassic, k, t);
      EXPECT_NE(std::find(cells.begin(), cells.end(), std::pair{1, 1}), cells.end())
          << k << " " << t;
    }
  for (int k = 0; k < 7; ++k)
    for (int t = 0; t < 4; ++t) {
      int minX = 9, minY = 9;
      for (auto [x, y] : CellsOf(piece_sets::kReverse, k, t))
        minX = std::min(minX, x), minY = std::min(minY, y);
      EXPECT_EQ(minX, 0) << k << " " << t;
      EXPECT_EQ(minY, 0) << k << " " << t;
    }
}

}  // namespace
