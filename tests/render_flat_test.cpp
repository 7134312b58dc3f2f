// The flat triangle filler: exact coverage, clipping, vertex order, and a
// randomised comparison with the reference renderer that also checks that
// nothing is ever written outside the BackBuffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>

#include "tests/fixtures.h"
#include "tests/render_reference.h"
#include "tests/render_support.h"

namespace {

class FlatFiller : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllState(); }
};

using Rows = std::map<int, std::vector<int>>;  // row -> columns filled

Rows Fill(GuardedBackBuffer& b, std::array<int, 6> v) {
  b.Fill(0);
  FillFlat(v[0], v[1], v[2], v[3], v[4], v[5], 0x1207);
  Rows rows;
  for (auto [x, y] : b.Changed(0)) rows[y].push_back(x);
  for (auto& [y, xs] : rows) std::sort(xs.begin(), xs.end());
  return rows;
}

size_t Count(const Rows& rows) {
  size_t n = 0;
  for (auto& [y, xs] : rows) n += xs.size();
  return n;
}

TEST_F(FlatFiller, PointedAndFlatTopTrianglesCoverTheirRows) {
  GuardedBackBuffer b;
  Rows flatTop = Fill(b, {0, 0, 10, 0, 0, 10});
  EXPECT_EQ(Count(flatTop), 55u);
  for (int r = 0; r <= 9; ++r) EXPECT_EQ(flatTop[r], Range(0, 9 - r)) << "row " << r;
  EXPECT_EQ(flatTop.count(10), 0u);
  EXPECT_EQ(b.At(0, 0), 7) << "only the low byte of Colour is written";

  Rows pointed = Fill(b, {5, 0, 0, 10, 10, 10});
  EXPECT_EQ(Count(pointed), 45u);
  EXPECT_EQ(pointed.count(0), 0u);
  EXPECT_EQ(pointed[1], Range(5, 5));
  EXPECT_EQ(pointed[2], Range(4, 5));
  EXPECT_EQ(pointed[5], Range(3, 7));
  EXPECT_EQ(pointed[9], Range(1, 9));
  EXPECT_EQ(pointed.count(10), 0u);
  EXPECT_TRUE(b.Intact());
}

TEST_F(FlatFiller, TwoTrianglesSharingAnEdgeCoverTheSquareOnce) {
  GuardedBackBuffer b;
  std::vector<int> hits(BackBufferBytes, 0);
  for (auto tri :
       {std::array<int, 6>{0, 0, 10, 0, 0, 10}, std::array<int, 6>{10, 0, 10, 10, 0, 10}}) {
    b.Fill(0);
    FillFlat(tri[0], tri[1], tri[2], tri[3], tri[4], tri[5], 1);
    for (auto [x, y] : b.Changed(0)) ++hits[y * 320 + x];
  }
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      EXPECT_EQ(hits[y * 320 + x], (x <= 9 && y <= 9) ? 1 : 0) << x << "," << y;
}

TEST_F(FlatFiller, DegenerateAndOffScreenTrianglesFillNothing) {
  GuardedBackBuffer b;
  for (auto tri : {std::array<int, 6>{10, 10, 50, 10, 30, 10},      // one row
                   std::array<int, 6>{10, 10, 10, 50, 10, 80},      // one column
                   std::array<int, 6>{100, -5, 150, 250, 200, -3},  // no vertex in rows 0..199
                   std::array<int, 6>{-5, 0, 400, 100, 330, 199},   // no vertex in columns 0..319
                   std::array<int, 6>{20, 20, 20, 20, 40, 60}})     // flat top of one point
    EXPECT_EQ(Count(Fill(b, tri)), 0u) << tri[0] << "," << tri[1] << " ...";
}

TEST_F(FlatFiller, SpansAreClippedToTheScreen) {
  GuardedBackBuffer b;
  Rows right = Fill(b, {300, 10, 400, 10, 300, 20});
  for (int r = 10; r <= 18; ++r) EXPECT_EQ(right[r], Range(300, 318)) << "row " << r;
  EXPECT_EQ(right[19], Range(300, 309));
  EXPECT_EQ(right.size(), 10u);
  EXPECT_EQ(b.At(319, 10), 0) << "column 319 is never written";

  Rows both = Fill(b, {-20, 50, 340, 50, 160, 60});
  EXPECT_EQ(both.count(50), 0u);
  EXPECT_EQ(both.count(51), 0u);
  for (int r = 52; r <= 59; ++r) EXPECT_EQ(both.count(r), 1u) << "row " << r;
  EXPECT_EQ(both[52], Range(16, 303));
  EXPECT_EQ(both.count(60), 0u);

  Rows left = Fill(b, {-20, 50, 100, 50, 40, 60});
  EXPECT_EQ(left[50], Range(0, 99));

  Rows above = Fill(b, {50, -10, 60, 20, 40, 20});
  EXPECT_EQ(above.begin()->first, 0);
  EXPECT_EQ(above[0], Range(47, 52));
  EXPECT_EQ(above[19], Range(40, 59));
  EXPECT_EQ(above.rbegin()->first, 19);

  Rows below = Fill(b, {10, 190, 200, 195, 60, 260});
  EXPECT_EQ(below.rbegin()->first, 199) << "rows past the bottom are cut";
  EXPECT_TRUE(b.Intact());
}

TEST_F(FlatFiller, EveryVertexOrderFillsTheSamePixels) {
  GuardedBackBuffer b;
  const std::array<std::array<int, 2>, 3> tris[] = {
      {{{5, 0}, {0, 10}, {10, 10}}},        {{{0, 0}, {10, 0}, {0, 10}}},
      {{{37, -12}, {250, 90}, {-40, 170}}}, {{{300, 10}, {400, 10}, {300, 20}}},
      {{{120, 40}, {80, 40}, {100, 41}}},
  };
  for (const auto& tri : tris) {
    std::array<int, 3> order = {0, 1, 2};
    Rows first;
    bool haveFirst = false;
    do {
      Rows r = Fill(b, {tri[order[0]][0], tri[order[0]][1], tri[order[1]][0], tri[order[1]][1],
                        tri[order[2]][0], tri[order[2]][1]});
      if (!haveFirst) first = r, haveFirst = true;
      EXPECT_EQ(r, first) << "order " << order[0] << order[1] << order[2];
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_GT(Count(first), 0u);
  }
}

TEST_F(FlatFiller, PartsLieAboveOrBelowTheScreen) {
  GuardedBackBuffer b;
  // The upper part wholly above the screen: the lower part starts from the
  // positions the passed-over rows would have reached.
  Rows r = Fill(b, {100, -50, 40, -1, 160, 30});
  EXPECT_EQ(r.begin()->first, 0);
  GuardedBackBuffer expected;
  ref::FlatTriangle(expected.Pixels(), {{{100, -50}, {40, -1}, {160, 30}}}, 7);
  EXPECT_EQ(std::memcmp(expected.Pixels(), b.Pixels(), BackBufferBytes), 0);
}

// Random triangles, most within the filler's limits (edge column differences
// within -256..255, edges between columns -191 and 511), a quarter with wild
// corners: none writes outside the BackBuffer, and all match the reference
// pixel for pixel (the reference follows the same 16-bit wrapping, so even
// wild corners give the same pixels).
TEST_F(FlatFiller, MatchesTheReferenceAndStaysInsideTheBuffer) {
  std::mt19937 rng(20240611);
  GuardedBackBuffer b;
  std::vector<uint8_t> expected(BackBufferBytes);
  for (int n = 0; n < 20000; ++n) {
    ref::Triangle t;
    bool wild = n % 4 == 3;
    if (wild) {
      std::uniform_int_distribution<int> any(-32768, 32767), near(-700, 900);
      for (auto& c : t.C)
        c = {n % 8 == 3 ? any(rng) : near(rng), n % 8 == 7 ? any(rng) : near(rng)};
    } else {
      int x0 = std::uniform_int_distribution<int>(-191, 511 - 255)(rng);
      int span = std::uniform_int_distribution<int>(0, n % 3 == 0 ? 20 : 255)(rng);
      std::uniform_int_distribution<int> x(x0, x0 + span), y(-150, 350);
      for (auto& c : t.C) c = {x(rng), y(rng)};
    }
    b.Fill(0);
    FillFlat(t.C[0].X, t.C[0].Y, t.C[1].X, t.C[1].Y, t.C[2].X, t.C[2].Y, 9 + n % 200);
    ASSERT_TRUE(b.Intact()) << "triangle " << n;
    std::fill(expected.begin(), expected.end(), 0);
    ref::FlatTriangle(expected.data(), t, static_cast<uint8_t>(9 + n % 200));
    ASSERT_EQ(std::memcmp(expected.data(), b.Pixels(), BackBufferBytes), 0)
        << "triangle " << n << ": (" << t.C[0].X << "," << t.C[0].Y << ") (" << t.C[1].X << ","
        << t.C[1].Y << ") (" << t.C[2].X << "," << t.C[2].Y << ")";
  }
}

// Narrow triangles wholly on the screen, the shape of the block faces seen
// almost edge-on: column spreads up to and past 16 (spans of exactly 16
// pixels), corners on the screen's edges and its last rows, drawn over a
// patterned background. Every one matches the reference pixel for pixel,
// leaving every byte beside its spans as it was.
TEST_F(FlatFiller, NarrowTrianglesOnTheScreenMatchTheReference) {
  std::vector<ref::Triangle> tris = {
      {{{0, 10}, {16, 10}, {0, 20}}},          // a first row of 16 pixels
      {{{303, 190}, {319, 190}, {303, 199}}},  // 16 pixels up to column 318, down to row 198
      {{{319, 150}, {303, 199}, {319, 199}}},  // spans ending at the right border
      {{{0, 0}, {17, 0}, {0, 9}}},             // a first row of 17 pixels
      {{{160, 198}, {150, 199}, {170, 199}}},  // one row, just above the last
      {{{40, 0}, {41, 199}, {39, 120}}},       // the full height, a pixel wide
  };
  std::mt19937 rng(20261224);
  for (int n = 0; n < 20000; ++n) {
    const int spread = n % 19;
    int x0 = std::uniform_int_distribution<int>(0, 319 - spread)(rng);
    if (n % 7 == 0) x0 = 0;
    if (n % 7 == 1) x0 = 319 - spread;
    const int height = n % 3 == 0 ? 199 : n % 3 == 1 ? 20 : 3;
    int y0 = std::uniform_int_distribution<int>(0, 199 - height)(rng);
    if (n % 5 == 0) y0 = 199 - height;
    std::uniform_int_distribution<int> x(x0, x0 + spread), y(y0, y0 + height);
    ref::Triangle t;
    for (auto& c : t.C) c = {x(rng), y(rng)};
    tris.push_back(t);
  }
  GuardedBackBuffer b;
  std::vector<uint8_t> background(BackBufferBytes), expected(BackBufferBytes);
  for (size_t i = 0; i < BackBufferBytes; ++i) background[i] = static_cast<uint8_t>(i % 251);
  for (size_t n = 0; n < tris.size(); ++n) {
    const ref::Triangle& t = tris[n];
    const uint8_t colour = static_cast<uint8_t>(251 + n % 5);
    std::memcpy(b.Pixels(), background.data(), BackBufferBytes);
    FillFlat(t.C[0].X, t.C[0].Y, t.C[1].X, t.C[1].Y, t.C[2].X, t.C[2].Y, colour);
    ASSERT_TRUE(b.Intact()) << "triangle " << n;
    expected = background;
    ref::FlatTriangle(expected.data(), t, colour);
    ASSERT_EQ(std::memcmp(expected.data(), b.Pixels(), BackBufferBytes), 0)
        << "triangle " << n << ": (" << t.C[0].X << "," << t.C[0].Y << ") (" << t.C[1].X << ","
        << t.C[1].Y << ") (" << t.C[2].X << "," << t.C[2].Y << ")";
  }
}

}  // namespace
