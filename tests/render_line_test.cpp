// Lines: the midpoint rule's pixels for every kind of line, endpoint order,
// and lines reaching off the screen, which show exactly their on-screen
// pixels and never write outside the BackBuffer or wrap onto another row.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "tests/fixtures.h"
#include "tests/render_reference.h"
#include "tests/render_support.h"

namespace {

using Pixels = std::set<std::pair<int, int>>;

class Lines : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllState(); }
};

Pixels Draw(GuardedBackBuffer& b, int x1, int y1, int x2, int y2) {
  b.Fill(0);
  DrawLine(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
           static_cast<int16_t>(y2), 0x0309);
  return b.Changed(0);
}

// Line number n from (v[0], v[1]) to (v[2], v[3]): nothing outside the
// buffer touched, and exactly the reference's pixels.
void MatchesReference(GuardedBackBuffer& b, const int (&v)[4], int n) {
  Draw(b, v[0], v[1], v[2], v[3]);
  ASSERT_TRUE(b.Intact()) << "line " << n;
  std::vector<uint8_t> expected(BackBufferBytes, 0);
  ref::Line(expected.data(), v[0], v[1], v[2], v[3], 9);
  ASSERT_EQ(std::memcmp(expected.data(), b.Pixels(), BackBufferBytes), 0)
      << "line " << n << ": " << v[0] << "," << v[1] << " to " << v[2] << "," << v[3];
}

struct LineCase {
  int X1, Y1, X2, Y2;
  Pixels Expected;
};

TEST_F(Lines, EachKindOfLineGetsTheRulesPixelsFromEitherEnd) {
  Pixels column, row;
  for (int y = 10; y <= 20; ++y) column.insert({10, y});
  for (int x = 0; x <= 5; ++x) row.insert({x, 5});
  const LineCase cases[] = {
      {0, 0, 0, 0, {{0, 0}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {10, 10, 10, 20, column},
      {5, 5, 0, 5, row},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {3, 0, 0, 3, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},
      {0, 4, 1, 0, {{1, 0}, {1, 1}, {0, 2}, {0, 3}, {0, 4}}},
      {319, 199, 319, 199, {{319, 199}}},
  };
  GuardedBackBuffer b;
  for (const LineCase& c : cases) {
    EXPECT_EQ(Draw(b, c.X1, c.Y1, c.X2, c.Y2), c.Expected)
        << c.X1 << "," << c.Y1 << " to " << c.X2 << "," << c.Y2;
    EXPECT_EQ(Draw(b, c.X2, c.Y2, c.X1, c.Y1), c.Expected)
        << c.X2 << "," << c.Y2 << " to " << c.X1 << "," << c.Y1;
  }
  Draw(b, 0, 0, 4, 2);
  EXPECT_EQ(b.At(0, 0), 9) << "only the low byte of the colour";
}

TEST_F(Lines, LongLinesHaveOnePixelPerMajorStepAndEndOnTheOtherEndpoint) {
  GuardedBackBuffer b;
  Pixels p = Draw(b, 3, 190, 317, 7);
  EXPECT_EQ(p.size(), 315u);
  EXPECT_TRUE(p.count({3, 190}) && p.count({317, 7}));
  std::set<int> columns;
  for (auto [x, y] : p) columns.insert(x);
  EXPECT_EQ(columns.size(), 315u);
}

TEST_F(Lines, OffScreenPartsAreLeftOutWithoutWrapping) {
  GuardedBackBuffer b;
  // Straight through the right border: only columns up to 319 on row 50,
  // nothing at the start of row 51.
  Pixels p = Draw(b, 300, 50, 400, 50);
  EXPECT_EQ(p.size(), 20u);
  EXPECT_EQ(b.At(0, 51), 0);
  // Left of the screen: nothing on the row above's end.
  p = Draw(b, -30, 60, 10, 60);
  EXPECT_EQ(p.size(), 11u);
  EXPECT_EQ(b.At(319, 59), 0);
  // Wholly off the screen.
  EXPECT_TRUE(Draw(b, -100, -100, -5, 300).empty());
  EXPECT_TRUE(Draw(b, 320, 0, 1000, 199).empty());
  EXPECT_TRUE(Draw(b, 0, 200, 319, 5000).empty());
  // Across the whole screen from far beyond both borders.
  EXPECT_EQ(Draw(b, -32768, 100, 32767, 100).size(), 320u);
  EXPECT_EQ(Draw(b, 160, -32768, 160, 32767).size(), 200u);
  EXPECT_TRUE(b.Intact());
}

// Random lines, a third of them with endpoints anywhere in 16 bits: the
// on-screen pixels are exactly the reference's (the whole line walked by the
// floor formula, off-screen pixels dropped), and nothing lands outside.
TEST_F(Lines, MatchTheReferenceWherever) {
  std::mt19937 rng(99);
  GuardedBackBuffer b;
  for (int n = 0; n < 6000; ++n) {
    int v[4];
    for (int& c : v) {
      switch (n % 3) {
        case 0:
          c = std::uniform_int_distribution<int>(0, 199)(rng);
          break;
        case 1:
          c = std::uniform_int_distribution<int>(-600, 900)(rng);
          break;
        default:
          c = std::uniform_int_distribution<int>(-32768, 32767)(rng);
          break;
      }
    }
    if (n % 3 == 0)
      v[0] = std::uniform_int_distribution<int>(0, 319)(rng), v[2] = v[0] + (n % 40) - 20;
    if (v[2] < 0 && n % 3 == 0) v[2] = 0;
    if (v[2] > 319 && n % 3 == 0) v[2] = 319;
    ASSERT_NO_FATAL_FAILURE(MatchesReference(b, v, n));
  }
}

// Lines with both ends on the screen, of every slope and length, many
// from or to its corners and borders: exactly the reference's pixels.
TEST_F(Lines, OnScreenLinesOfEverySlopeMatchTheReference) {
  std::mt19937 rng(1224);
  GuardedBackBuffer b;
  const int edgeX[] = {0, 319}, edgeY[] = {0, 199};
  for (int n = 0; n < 4000; ++n) {
    int v[4] = {std::uniform_int_distribution<int>(0, 319)(rng),
                std::uniform_int_distribution<int>(0, 199)(rng),
                std::uniform_int_distribution<int>(0, 319)(rng),
                std::uniform_int_distribution<int>(0, 199)(rng)};
    if (n % 4 == 1) v[0] = edgeX[n / 4 % 2], v[1] = edgeY[n / 8 % 2];
    if (n % 4 == 2) v[2] = edgeX[n / 4 % 2], v[3] = edgeY[n / 8 % 2];
    ASSERT_NO_FATAL_FAILURE(MatchesReference(b, v, n));
  }
}

}  // namespace
