// The textured triangle filler: texel placement in 8.8, the half-texel
// start, the left-border case, transparency, the carried pixel steps, and a
// randomised comparison with the reference that also guards the buffer.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/fixtures.h"
#include "tests/render_reference.h"
#include "tests/render_support.h"

namespace {

class TexturedFiller : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    texture.assign(Block64KBytes, 0);
    TriangleSetup.Texture = texture.data();
  }
  // Texel (u, v) holds 1 + (u + 7 v) mod 251, never 0.
  void CodedTexture() {
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 256; ++u)
        texture[v * 256 + u] = static_cast<uint8_t>(1 + (u + 7 * v) % 251);
  }
  void Draw(std::array<int, 6> xy, std::array<int, 6> uv) {
    SetFlatTriangle(xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], 0);
    SetTexCoords(uv[0], uv[1], uv[2], uv[3], uv[4], uv[5]);
    FillTexturedTriangle();
  }
  std::vector<uint8_t> texture;
};

TEST_F(TexturedFiller, OneToOneMappingShowsEachTexelAtItsPixel) {
  CodedTexture();
  texture[3 * 256 + 2] = 0;  // a transparent texel at (2, 3)
  GuardedBackBuffer b(0xEE);
  Draw({0, 0, 10, 0, 0, 10}, {0, 0, 10, 0, 0, 10});
  int drawn = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      bool inside = y <= 9 && x <= 9 - y;
      if (inside && !(x == 2 && y == 3)) {
        ++drawn;
        EXPECT_EQ(b.At(x, y), texture[y * 256 + x]) << x << "," << y;
      } else {
        EXPECT_EQ(b.At(x, y), 0xEE) << x << "," << y;
      }
    }
  EXPECT_EQ(drawn, 54);
}

TEST_F(TexturedFiller, HalfScaleStepsAdvanceHalfATexelPerPixel) {
  CodedTexture();
  GuardedBackBuffer b;
  Draw({0, 0, 20, 0, 0, 20}, {0, 0, 10, 0, 0, 10});
  EXPECT_EQ(TriangleSetup.PixelStepU, 128);
  const int columns[8] = {0, 1, 1, 2, 2, 3, 3, 4};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(b.At(x, 0), texture[columns[x]]) << "column " << x;
  // Texture rows 0, 1 and 1 on screen rows 0, 1 and 2.
  EXPECT_EQ(b.At(0, 0), texture[0 * 256]);
  EXPECT_EQ(b.At(0, 1), texture[1 * 256]);
  EXPECT_EQ(b.At(0, 2), texture[1 * 256]);
}

TEST_F(TexturedFiller, SpansCutAtTheLeftBorderShowTheTexelsOfAWiderScreen) {
  CodedTexture();
  GuardedBackBuffer cut, whole;
  Display.BackBuffer = cut.Pixels();
  Draw({-5, 0, 5, 0, -5, 10}, {0, 0, 10, 0, 0, 10});
  Display.BackBuffer = whole.Pixels();
  Draw({5, 0, 15, 0, 5, 10}, {0, 0, 10, 0, 0, 10});
  for (int x = 0; x <= 4; ++x) {
    EXPECT_EQ(cut.At(x, 0), texture[5 + x]) << "column " << x;
    EXPECT_EQ(cut.At(x, 0), whole.At(x + 10, 0));
  }
  EXPECT_EQ(cut.At(5, 0), 0);
  for (int y = 1; y < 10; ++y)
    for (int x = 0; x < 5 - y; ++x) EXPECT_EQ(cut.At(x, y), whole.At(x + 10, y)) << x << "," << y;
  Display.BackBuffer = nullptr;
}

TEST_F(TexturedFiller, OneTexelEverywhereAndTransparency) {
  texture[7 * 256 + 7] = 33;
  GuardedBackBuffer b(0xEE);
  Draw({0, 0, 10, 0, 0, 10}, {7, 7, 7, 7, 7, 7});
  auto changed = b.Changed(0xEE);
  EXPECT_EQ(changed.size(), 55u);
  for (auto [x, y] : changed) EXPECT_EQ(b.At(x, y), 33);

  texture[7 * 256 + 7] = 0;
  b.Fill(0xEE);
  Draw({0, 0, 10, 0, 0, 10}, {7, 7, 7, 7, 7, 7});
  EXPECT_TRUE(b.Changed(0xEE).empty());
}

TEST_F(TexturedFiller, OnlyTheLowByteOfATextureCoordinateCounts) {
  CodedTexture();
  GuardedBackBuffer a, b;
  Display.BackBuffer = a.Pixels();
  Draw({0, 0, 10, 0, 0, 10}, {0, 0, 10, 0, 0, 10});
  Display.BackBuffer = b.Pixels();
  Draw({0, 0, 10, 0, 0, 10}, {256, 512, 266, -1024, 256, 522});
  EXPECT_EQ(std::memcmp(a.Pixels(), b.Pixels(), BackBufferBytes), 0);
  Display.BackBuffer = nullptr;
}

TEST_F(TexturedFiller, EqualEdgeStepsKeepThePreviousPixelSteps) {
  CodedTexture();
  GuardedBackBuffer b;
  Draw({0, 0, 20, 0, 0, 20}, {0, 0, 10, 0, 0, 10});
  ASSERT_EQ(TriangleSetup.PixelStepU, 128);
  // Edges 1->2 and 1->3 with the same truncated step (128 / 100 and
  // 128 / 101 are both 1): no per-pixel steps are worked out.
  b.Fill(0);
  Draw({0, 0, 1, 100, 1, 101}, {0, 0, 30, 0, 0, 10});
  EXPECT_EQ(TriangleSetup.PixelStepU, 128) << "kept from the triangle before";
  EXPECT_EQ(TriangleSetup.PixelStepV, 0);
}

TEST_F(TexturedFiller, TheLowerPartContinuesTheLeftEdgesTextureValues) {
  CodedTexture();
  GuardedBackBuffer b;
  std::vector<uint8_t> expected(BackBufferBytes, 0);
  ref::TextureState state;
  // Edge 1->2 on the left, so the lower part takes the left edge over.
  ref::Triangle t = {{{50, 10, 3, 5}, {20, 41, 70, 90}, {120, 77, 40, 200}}};
  ref::TexturedTriangle(expected.data(), texture.data(), t, state);
  Draw({50, 10, 20, 41, 120, 77}, {3, 5, 70, 90, 40, 200});
  EXPECT_EQ(std::memcmp(expected.data(), b.Pixels(), BackBufferBytes), 0);
}

TEST_F(TexturedFiller, WithoutATextureNothingIsRead) {
  TriangleSetup.Texture = nullptr;
  GuardedBackBuffer b(0xEE);
  Draw({0, 0, 100, 0, 0, 100}, {0, 0, 10, 0, 0, 10});
  EXPECT_TRUE(b.Changed(0xEE).empty());
}

// Random triangles and texture coordinates, drawn by every build of the span
// loops: every one matches the reference (which follows the same 16-bit
// wrapping) and none writes outside the BackBuffer; the texture sits in a
// block of exactly 65536 bytes, so a read outside it would show under the
// address sanitizer.
class TexturedPaths : public TexturedFiller, public ::testing::WithParamInterface<RenderPath> {
 protected:
  void SetUp() override {
    TexturedFiller::SetUp();
    if (!SelectRenderPath(GetParam()))
      GTEST_SKIP() << "this processor or this build lacks that build of the loops";
  }
  void TearDown() override { SelectRenderPath(RenderPath::Best); }

  // Draws `t` with the filler and with the reference on cleared buffers and
  // compares them; false (with a failure noted) when they differ.
  bool DrawsLikeTheReference(const ref::Triangle& t, const uint8_t* texture, GuardedBackBuffer& b,
                             ref::TextureState& state, int n) {
    b.Fill(0);
    std::vector<uint8_t> expected(BackBufferBytes, 0);
    ref::TexturedTriangle(expected.data(), texture, t, state);
    Draw({t.C[0].X, t.C[0].Y, t.C[1].X, t.C[1].Y, t.C[2].X, t.C[2].Y},
         {t.C[0].U, t.C[0].V, t.C[1].U, t.C[1].V, t.C[2].U, t.C[2].V});
    EXPECT_TRUE(b.Intact()) << "triangle " << n;
    if (std::memcmp(expected.data(), b.Pixels(), BackBufferBytes) == 0 && b.Intact()) return true;
    ADD_FAILURE() << "triangle " << n << ": (" << t.C[0].X << "," << t.C[0].Y << " / " << t.C[0].U
                  << "," << t.C[0].V << ") (" << t.C[1].X << "," << t.C[1].Y << " / " << t.C[1].U
                  << "," << t.C[1].V << ") (" << t.C[2].X << "," << t.C[2].Y << " / " << t.C[2].U
                  << "," << t.C[2].V << ")";
    return false;
  }
};

TEST_P(TexturedPaths, MatchTheReferenceAndStayInsideTheBuffers) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[Block64KBytes]);
  std::mt19937 rng(7);
  for (size_t i = 0; i < Block64KBytes; ++i)
    exact[i] = rng() % 5 == 0 ? 0 : static_cast<uint8_t>(rng());
  TriangleSetup.Texture = exact.get();
  GuardedBackBuffer b;
  ref::TextureState state;
  for (int n = 0; n < 20000; ++n) {
    ref::Triangle t;
    bool wild = n % 4 == 3;
    if (wild) {
      std::uniform_int_distribution<int> any(-32768, 32767), near(-700, 900);
      for (auto& c : t.C)
        c = {n % 8 == 3 ? any(rng) : near(rng), n % 8 == 7 ? any(rng) : near(rng), any(rng),
             any(rng)};
    } else {
      int x0 = std::uniform_int_distribution<int>(-191, 511 - 255)(rng);
      int span = std::uniform_int_distribution<int>(0, n % 3 == 0 ? 20 : 255)(rng);
      int u0 = std::uniform_int_distribution<int>(-300, 300)(rng);
      int v0 = std::uniform_int_distribution<int>(-300, 300)(rng);
      std::uniform_int_distribution<int> x(x0, x0 + span), y(-150, 350), u(u0, u0 + 255),
          v(v0, v0 + 255);
      for (auto& c : t.C) c = {x(rng), y(rng), u(rng), v(rng)};
    }
    ASSERT_TRUE(DrawsLikeTheReference(t, exact.get(), b, state, n));
  }
}

// Gently mapped triangles, as the slab's front face is drawn: texture
// steps below a few texels per pixel in every direction, placed all over
// the texture (its last rows and columns, where the coordinates wrap, in
// particular) and all over the screen, the bottom rows included, where
// wide stores meet the end of the BackBuffer.
TEST_P(TexturedPaths, GentleMappingsMatchTheReferenceEverywhereInTheTexture) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[Block64KBytes]);
  std::mt19937 rng(11);
  // Runs of texels and runs of transparency, like a painted board.
  for (size_t i = 0; i < Block64KBytes; ++i)
    exact[i] = (i / 7 + i / 2048) % 3 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
  TriangleSetup.Texture = exact.get();
  GuardedBackBuffer b;
  ref::TextureState state;
  for (int n = 0; n < 20000; ++n) {
    std::uniform_int_distribution<int> size(1, n % 5 == 0 ? 300 : 70);
    std::uniform_int_distribution<int> texel(n % 3 == 0 ? 200 : -300, 300);
    int x0 = std::uniform_int_distribution<int>(-60, 330)(rng);
    int y0 = std::uniform_int_distribution<int>(-40, 230)(rng);
    int u0 = texel(rng), v0 = texel(rng);
    int w = size(rng), h = size(rng);
    // Texture extents near the screen extents, turned a little either way;
    // every fourth one square to the screen, so that the texture row stays
    // the same along each span.
    const bool square = n % 4 == 0;
    std::uniform_int_distribution<int> slack(-w / 3 - 2, w / 3 + 2);
    std::uniform_int_distribution<int> lean(square ? 0 : -h / 3 - 2, square ? 0 : h / 3 + 2);
    std::uniform_int_distribution<int> jitter(square ? 0 : -3, square ? 0 : 3);
    ref::Triangle t;
    t.C[0] = {x0, y0, u0, v0};
    t.C[1] = {x0 + w + jitter(rng), y0 + jitter(rng), u0 + w + slack(rng), v0 + lean(rng)};
    t.C[2] = {x0 + jitter(rng), y0 + h + jitter(rng), u0 + slack(rng), v0 + h + lean(rng)};
    if (n % 2 == 1) std::swap(t.C[1], t.C[2]);
    ASSERT_TRUE(DrawsLikeTheReference(t, exact.get(), b, state, n));
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, TexturedPaths, EveryRenderPath, RenderPathName);

}  // namespace
