// Where the picture goes in the window (4:3, as large as fits, centred), the
// whole-number pre-scale, the first window size, and the colour table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/screen_fit.h"

namespace {

TEST(ScreenFit, DestinationRectangles) {
  struct Row {
    int W, H;
    ScreenRect Expected;
  };
  const Row table[] = {
      {1280, 960, {0, 0, 1280, 960}},  // the default window: exactly 4:3
      {320, 240, {0, 0, 320, 240}},    // the smallest window
      {640, 480, {0, 0, 640, 480}},
      {1920, 1080, {240, 0, 1440, 1080}},  // wide: bars left and right
      {2560, 1440, {320, 0, 1920, 1440}},
      {3840, 2160, {480, 0, 2880, 2160}},
      {1366, 768, {171, 0, 1024, 768}},
      {1280, 1024, {0, 32, 1280, 960}},  // 5:4: bars above and below
      {800, 1200, {0, 300, 800, 600}},   // tall
      {1281, 960, {0, 0, 1280, 960}},    // one spare column stays at the right
      {1283, 961, {1, 0, 1281, 961}},
      {320, 200, {27, 0, 266, 200}},  // the bare frame size is wider than 4:3
      {1000, 1000, {0, 125, 1000, 750}},
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}},  // minimised
      {-5, 100, {0, 0, 0, 0}},
  };
  for (const Row& row : table) {
    ScreenRect r = FitPicture(row.W, row.H);
    EXPECT_EQ(r, row.Expected) << row.W << " x " << row.H << " gave " << r.X << "," << r.Y << " "
                               << r.W << " x " << r.H;
    if (row.W > 0 && row.H > 0) {
      // Inside the output, touching two opposite sides, centred to a pixel.
      EXPECT_GE(r.X, 0);
      EXPECT_GE(r.Y, 0);
      EXPECT_LE(r.X + r.W, row.W);
      EXPECT_LE(r.Y + r.H, row.H);
      EXPECT_TRUE(r.W == row.W || r.H == row.H);
      EXPECT_LE(std::abs((row.W - r.W - r.X) - r.X), 1);
      EXPECT_LE(std::abs((row.H - r.H - r.Y) - r.Y), 1);
    }
  }
}

TEST(ScreenFit, AspectIsFourToThreeWithinAPixel) {
  for (int w = 100; w <= 4000; w += 37) {
    for (int h = 100; h <= 3000; h += 41) {
      ScreenRect r = FitPicture(w, h);
      EXPECT_LE(std::abs(r.W * 3 - r.H * 4), 4) << w << " x " << h;
    }
  }
}

TEST(ScreenFit, UpscaleCoversThePlaceWithWholeFactors) {
  struct Row {
    int W, H, MaxW, MaxH;
    Upscale Expected;
    bool Limited = false;  // by the texture limit or the pixel budget
  };
  const Row table[] = {
      {1280, 960, 0, 0, {4, 5}},  // 1280 x 1000 smoothly down to 1280 x 960
      {320, 240, 0, 0, {1, 2}},
      {320, 200, 0, 0, {1, 1}},
      {100, 75, 0, 0, {1, 1}},  // never below the frame itself
      {1440, 1080, 0, 0, {5, 6}},
      {2880, 2160, 0, 0, {9, 11}},
      {2880, 2160, 2048, 2048, {6, 10}, true},  // the renderer's texture limit
      {1280, 960, 1024, 1024, {3, 5}, true},
      {11520, 8640, 0, 0, {15, 16}, true},  // 16 million pixels at most
  };
  for (const Row& row : table) {
    Upscale u = ChooseUpscale(row.W, row.H, row.MaxW, row.MaxH);
    EXPECT_EQ(u, row.Expected) << row.W << " x " << row.H << " gave " << u.X << " x " << u.Y;
    if (!row.Limited) {
      // Covers the place, and one factor less would not.
      EXPECT_GE(u.X * 320, row.W);
      EXPECT_GE(u.Y * 200, row.H);
      if (u.X > 1) {
        EXPECT_LT((u.X - 1) * 320, row.W);
      }
      if (u.Y > 1) {
        EXPECT_LT((u.Y - 1) * 200, row.H);
      }
    }
    EXPECT_LE(static_cast<long>(u.X) * 320 * u.Y * 200, 16'000'000L);
  }
}

TEST(ScreenFit, DefaultWindowSize) {
  EXPECT_EQ(DefaultWindowSize(1600, 1200), (WindowSize{1280, 960}));
  EXPECT_EQ(DefaultWindowSize(1920, 1050), (WindowSize{1280, 960}));
  EXPECT_EQ(DefaultWindowSize(1366, 738), (WindowSize{960, 720}));
  EXPECT_EQ(DefaultWindowSize(1024, 700), (WindowSize{640, 480}));
  EXPECT_EQ(DefaultWindowSize(640, 400), (WindowSize{320, 240}));
  EXPECT_EQ(DefaultWindowSize(0, 0), (WindowSize{1280, 960}));
}

TEST(ColourTable, SixBitComponentsExpandToEightBits) {
  EXPECT_EQ(ExpandDacComponent(0), 0);
  EXPECT_EQ(ExpandDacComponent(63), 255);
  EXPECT_EQ(ExpandDacComponent(1), 4);
  EXPECT_EQ(ExpandDacComponent(16), 65);
  EXPECT_EQ(ExpandDacComponent(32), 130);
  EXPECT_EQ(ExpandDacComponent(40), 162);
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(ExpandDacComponent(static_cast<uint8_t>(v)), (v << 2) | (v >> 4));
    // Only the low six bits count, as on the DAC.
    EXPECT_EQ(ExpandDacComponent(static_cast<uint8_t>(v + 64)), ExpandDacComponent(v));
  }
  EXPECT_EQ(ArgbFromDac(63, 0, 32), 0xFFFF0082u);
  EXPECT_EQ(ArgbFromDac(0, 0, 0), 0xFF000000u);
}

TEST(ColourTable, ConvertFrameThroughTheTable) {
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
  std::vector<uint8_t> frame(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) frame[i] = static_cast<uint8_t>(i * 7 + i / 320);
  // A pitch wider than the row, as textures may have; the gap is untouched.
  const size_t pitch = 1280 + 64;
  std::vector<uint8_t> out(pitch * ScreenHeight, 0xAB);
  std::vector<uint8_t> kept(ScreenBytes, 0);
  ConvertFrame(frame.data(), table, out.data(), pitch, kept.data());
  EXPECT_EQ(kept, frame);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      uint32_t p;
      std::memcpy(&p, &out[y * pitch + x * 4], 4);
      ASSERT_EQ(p, table[frame[y * 320 + x]]) << x << "," << y;
    }
    for (size_t g = 1280; g < pitch; ++g) ASSERT_EQ(out[y * pitch + g], 0xAB);
  }
  std::vector<uint8_t> again(pitch * ScreenHeight, 0);
  ConvertFrame(frame.data(), table, again.data(), pitch);
  for (int y = 0; y < ScreenHeight; ++y) {
    ASSERT_EQ(std::memcmp(&again[y * pitch], &out[y * pitch], 1280), 0);
  }
}

}  // namespace
