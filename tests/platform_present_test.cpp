// Showing frames on the processor: the scaled picture pixel for pixel
// against a plain reference scaler (an explicit whole-number upscale, then
// linear sampling of it, as a GPU samples a texture) at many window sizes
// and options, the overlay, drawing only what changed; and the pacing of
// presents on an injected clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/present_pacer.h"
#include "platform/screen_fit.h"
#include "platform/surface_scaler.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kSentinel = 0x12345678u;

std::vector<uint8_t> Pattern(int w, int h, int seed) {
  std::vector<uint8_t> p(static_cast<size_t>(w) * h);
  for (int i = 0; i < w * h; ++i) p[i] = static_cast<uint8_t>((i * 29 + seed) ^ (i / w * 7));
  return p;
}

std::vector<uint32_t> TableOf(int seed) {
  std::vector<uint32_t> t(256);
  for (int i = 0; i < 256; ++i) {
    t[i] = ArgbFromDac(static_cast<uint8_t>(i + seed), static_cast<uint8_t>(i * 3),
                       static_cast<uint8_t>(i * 7 + seed));
  }
  return t;
}

// ---------------------------------------------------------------- the reference

uint32_t Lerp(uint32_t a, uint32_t b, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>(a >> shift & 255), cb = static_cast<int>(b >> shift & 255);
    out |= static_cast<uint32_t>((ca * (256 - w) + cb * w + 128) >> 8) << shift;
  }
  return out;
}

// Where destination pixel d samples an image of `up` pixels shown over
// `length` pixels: the first of the two pixels and the second's weight in
// 1/256 (texel centres: (d + 1/2) up / length - 1/2, floored to 1/256).
void Sample(int d, long long up, int length, long long& first, int& weight) {
  long long numerator = (2LL * d + 1) * up * 128 - 128LL * length;
  long long p = numerator / length;
  if (numerator < 0 && numerator % length != 0) --p;
  p = std::max(p, 0LL);
  first = p / 256;
  weight = static_cast<int>(p % 256);
}

// The whole output as the reference draws it: bars, then each pixel of the
// place sampled from the explicit nearest-neighbour upscale of the picture
// (with its overlay already applied), blending along x first, then y.
std::vector<uint32_t> ReferenceDraw(const std::vector<uint8_t>& indices, int pw, int ph,
                                    const std::vector<uint32_t>& table, int outW, int outH,
                                    const FitOptions& options, const uint8_t* mask = nullptr,
                                    int mw = 0, int mh = 0) {
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH, kBlack);
  ScreenRect place = FitPicture(outW, outH, options, pw, ph);
  if (place.W == 0) return out;
  // The picture in colour, with the overlay.
  std::vector<uint32_t> colour(static_cast<size_t>(pw) * ph);
  for (int y = 0; y < ph; ++y) {
    for (int x = 0; x < pw; ++x) {
      uint32_t c = table[indices[y * pw + x]];
      if (mask != nullptr) {
        int mx = x * 320 / pw - (320 - mw) / 2, my = y * 200 / ph - (200 - mh) / 2;
        if (mx >= 0 && mx < mw && my >= 0 && my < mh) {
          if (mask[my * mw + mx] == 1) {
            c = 0xFF000000u | (((c >> 16 & 255) / 2) << 16) | (((c >> 8 & 255) / 2) << 8) |
                ((c & 255) / 2);
          }
          if (mask[my * mw + mx] == 2) c = 0xFFFFFFFFu;
        }
      }
      colour[static_cast<size_t>(y) * pw + x] = c;
    }
  }
  // The upscale: each picture pixel fx x fy times.
  const int fx = std::max(1, (place.W + pw - 1) / pw), fy = std::max(1, (place.H + ph - 1) / ph);
  const int uw = pw * fx, uh = ph * fy;
  std::vector<uint32_t> up(static_cast<size_t>(uw) * uh);
  for (int y = 0; y < uh; ++y) {
    for (int x = 0; x < uw; ++x)
      up[static_cast<size_t>(y) * uw + x] = colour[(y / fy) * pw + x / fx];
  }
  auto at = [&](long long x, long long y) {
    x = std::min<long long>(x, uw - 1);
    y = std::min<long long>(y, uh - 1);
    return up[static_cast<size_t>(y * uw + x)];
  };
  for (int y = 0; y < place.H; ++y) {
    long long sy;
    int wy;
    Sample(y, uh, place.H, sy, wy);
    for (int x = 0; x < place.W; ++x) {
      long long sx;
      int wx;
      Sample(x, uw, place.W, sx, wx);
      uint32_t top = Lerp(at(sx, sy), at(sx + 1, sy), wx);
      uint32_t bottom = Lerp(at(sx, sy + 1), at(sx + 1, sy + 1), wx);
      out[static_cast<size_t>(place.Y + y) * outW + place.X + x] = Lerp(top, bottom, wy);
    }
  }
  return out;
}

// The scaler's output, into a target with a wider pitch than its rows.
std::vector<uint32_t> ScalerDraw(const std::vector<uint8_t>& indices, int pw, int ph,
                                 const std::vector<uint32_t>& table, int outW, int outH,
                                 const FitOptions& options, const uint8_t* mask = nullptr,
                                 int mw = 0, int mh = 0) {
  const int pitchPixels = outW + 3;
  std::vector<uint32_t> buffer(static_cast<size_t>(pitchPixels) * outH, kSentinel);
  PixelTarget target{buffer.data(), static_cast<size_t>(pitchPixels) * 4, outW, outH};
  ScalePlan plan = PlanPictureScale(pw, ph, outW, outH, options);
  ScaleScratch scratch;
  IndexedPicture picture{indices.data(), pw, ph, table.data(), mask, mw, mh};
  FillLetterbox(plan, target, kBlack);
  DrawPicture(picture, plan, target, scratch);
  std::vector<uint32_t> out(static_cast<size_t>(outW) * outH);
  for (int y = 0; y < outH; ++y) {
    for (int x = pitchPixels - 3; x < pitchPixels; ++x) {
      EXPECT_EQ(buffer[static_cast<size_t>(y) * pitchPixels + x], kSentinel) << "past row " << y;
    }
    std::memcpy(&out[static_cast<size_t>(y) * outW], &buffer[static_cast<size_t>(y) * pitchPixels],
                static_cast<size_t>(outW) * 4);
  }
  return out;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w) {
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "first difference at (%d, %d): %08x, reference %08x",
                    static_cast<int>(i % w), static_cast<int>(i / w), a[i], b[i]);
      return text;
    }
  }
  return "";
}

struct Size {
  int W, H;
  FitOptions Options;
};

TEST(SurfaceScaler, MatchesTheReferenceAtEveryWindowSize) {
  const std::vector<uint8_t> frame = Pattern(320, 200, 3);
  const std::vector<uint32_t> table = TableOf(5);
  const Size sizes[] = {
      {1280, 960, {}},              // the default window: 4 x 4.8
      {320, 240, {}},               // the smallest window
      {640, 480, {}},               //
      {1000, 500, {}},              // wide: bars left and right, factors 2.08 x 2.5
      {1920, 1080, {}},             // fullscreen desktop
      {1366, 768, {}},              //
      {1281, 961, {}},              // odd sizes
      {333, 777, {}},               // tall: bars above and below
      {3840, 2160, {}},             // 4K
      {321, 241, {}},               //
      {1280, 960, {true, true}},    // integer scaling: 1280 x 960 is 4 x (320 x 240)
      {1000, 800, {true, true}},    // 960 x 720, letterboxed all round
      {1000, 800, {true, false}},   // square pixels, whole multiple: 960 x 600
      {1000, 800, {false, false}},  // square pixels: 1000 x 625
      {300, 200, {true, true}},     // too small for one multiple: the plain fit
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.W) + " x " + std::to_string(s.H) + " integer " +
                 std::to_string(s.Options.IntegerScaling) + " aspect " +
                 std::to_string(s.Options.AspectCorrection));
    auto got = ScalerDraw(frame, 320, 200, table, s.W, s.H, s.Options);
    auto want = ReferenceDraw(frame, 320, 200, table, s.W, s.H, s.Options);
    ASSERT_EQ(got, want) << FirstDifference(got, want, s.W);
  }
}

TEST(SurfaceScaler, ImagesAndTheOverlayMatchTheReference) {
  struct Case {
    int PW, PH;  // the picture
    int MW, MH;  // the overlay
    int W, H;    // the output
  };
  const Case cases[] = {
      {320, 200, 120, 30, 1280, 960},   // "PAUSED" over the game
      {320, 200, 320, 200, 1000, 500},  // a full-size overlay
      {320, 200, 7, 3, 1281, 961},      //
      {640, 400, 120, 30, 1280, 960},   // a text screen: each overlay pixel 2 x 2
      {720, 400, 61, 9, 1920, 1080},    // 9-pixel character cells
      {720, 400, 0, 0, 320, 240},       // smaller than the picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.PW) + " x " + std::to_string(c.PH) + " in " +
                 std::to_string(c.W) + " x " + std::to_string(c.H));
    const std::vector<uint8_t> picture = Pattern(c.PW, c.PH, 11);
    const std::vector<uint32_t> table = TableOf(9);
    std::vector<uint8_t> mask(static_cast<size_t>(c.MW) * c.MH);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = static_cast<uint8_t>(i * 7 / 3 % 3);
    const uint8_t* m = c.MW > 0 ? mask.data() : nullptr;
    auto got = ScalerDraw(picture, c.PW, c.PH, table, c.W, c.H, {}, m, c.MW, c.MH);
    auto want = ReferenceDraw(picture, c.PW, c.PH, table, c.W, c.H, {}, m, c.MW, c.MH);
    ASSERT_EQ(got, want) << FirstDifference(got, want, c.W);
  }
}

TEST(SurfaceScaler, PixelsAreSharpAndEven) {
  // Along each axis every source pixel gets the same number of whole
  // output pixels give or take one, and two neighbours share at most one
  // blended pixel.
  const int lengths[][2] = {{320, 1280}, {200, 960}, {320, 1440}, {200, 1080}, {200, 500},
                            {320, 666},  {200, 240}, {320, 2880}, {200, 2160}, {200, 761}};
  for (const auto& l : lengths) {
    const int source = l[0], length = l[1];
    const int factor = (length + source - 1) / source;
    std::vector<ScaleTap> taps(static_cast<size_t>(length));
    PlanScaleAxis(source, factor, length, taps.data());
    std::vector<int> whole(static_cast<size_t>(source), 0), blended(static_cast<size_t>(source), 0);
    for (int d = 0; d < length; ++d) {
      ASSERT_TRUE(d == 0 || taps[d].Source >= taps[d - 1].Source) << "monotonic";
      (taps[d].Weight == 0 ? whole : blended)[taps[d].Source]++;
    }
    const auto [lo, hi] = std::minmax_element(whole.begin() + 1, whole.end() - 1);
    EXPECT_LE(*hi - *lo, 1) << source << " -> " << length;
    EXPECT_LE(*std::max_element(blended.begin(), blended.end()), 1) << source << " -> " << length;
    EXPECT_EQ(taps.front().Source, 0);
    EXPECT_EQ(taps.back().Source, source - 1);
  }
  // Whole multiples take no blending at all.
  std::vector<ScaleTap> taps(1280);
  PlanScaleAxis(320, 4, 1280, taps.data());
  for (int d = 0; d < 1280; ++d) ASSERT_EQ(taps[d], (ScaleTap{static_cast<int16_t>(d / 4), 0}));
}

// An output showing `picture` whole through `plan` (the letterbox bars
// too), as the window holds it before a frame's changes are drawn.
struct ShownOutput {
  std::vector<uint32_t> Pixels;
  PixelTarget Target;
  ScaleScratch Scratch;
  ShownOutput(const ScalePlan& plan, const IndexedPicture& picture)
      : Pixels(static_cast<size_t>(plan.OutputWidth) * plan.OutputHeight),
        Target{Pixels.data(), static_cast<size_t>(plan.OutputWidth) * 4, plan.OutputWidth,
               plan.OutputHeight} {
    FillLetterbox(plan, Target, kBlack);
    DrawPicture(picture, plan, Target, Scratch);
  }
  ShownOutput(const ShownOutput&) = delete;
  ShownOutput& operator=(const ShownOutput&) = delete;
};

// Every pixel of `now` outside the rectangles `written` is as in `before`
// (outputs `width` pixels wide).
void ExpectUntouchedOutside(const std::vector<uint32_t>& now, const std::vector<uint32_t>& before,
                            int width, const std::vector<ScreenRect>& written) {
  std::vector<bool> inside(now.size(), false);
  for (const ScreenRect& r : written) {
    for (int y = r.Y; y < r.Y + r.H; ++y) {
      for (int x = r.X; x < r.X + r.W; ++x) inside[static_cast<size_t>(y) * width + x] = true;
    }
  }
  for (size_t i = 0; i < now.size(); ++i) {
    if (!inside[i]) {
      ASSERT_EQ(now[i], before[i]) << "outside the rectangles at " << i % width << "," << i / width;
    }
  }
}

TEST(SurfaceScaler, DrawsOnlyWhatChanged) {
  const std::vector<uint32_t> table = TableOf(1);
  for (const Size& s : {Size{1280, 960, {}}, Size{1000, 500, {}}, Size{333, 777, {}}}) {
    SCOPED_TRACE(std::to_string(s.W) + " x " + std::to_string(s.H));
    std::vector<uint8_t> before = Pattern(320, 200, 0), after = before;
    for (int y = 40; y < 47; ++y) {
      for (int x = 100; x < 133; ++x) after[y * 320 + x] ^= 0x55;
    }
    after[199 * 320 + 319] ^= 1;  // and the last pixel
    ScreenRect changed = ChangedRegion(before.data(), after.data(), 320, 200);
    EXPECT_EQ(changed, (ScreenRect{100, 40, 220, 160}));
    // As boxes, only the two small changes (the first in two bands).
    ScreenRect boxes[MaxChangedBoxes];
    ASSERT_EQ(ChangedBoxes(before.data(), after.data(), 320, 200, boxes), 3);
    EXPECT_EQ(boxes[0], (ScreenRect{100, 40, 33, 4}));
    EXPECT_EQ(boxes[1], (ScreenRect{100, 44, 33, 3}));
    EXPECT_EQ(boxes[2], (ScreenRect{319, 199, 1, 1}));

    ScalePlan plan = PlanPictureScale(320, 200, s.W, s.H, s.Options);
    ShownOutput out(plan, IndexedPicture{before.data(), 320, 200, table.data()});
    const std::vector<uint32_t> oldPixels = out.Pixels;
    IndexedPicture now{after.data(), 320, 200, table.data()};
    ScreenRect written = DrawPicture(now, plan, out.Target, out.Scratch, changed);
    EXPECT_EQ(written, OutputRegion(plan, changed));
    // The same as drawing the new frame whole, and nothing outside the
    // rectangle written was touched.
    EXPECT_EQ(out.Pixels, ReferenceDraw(after, 320, 200, table, s.W, s.H, s.Options));
    ExpectUntouchedOutside(out.Pixels, oldPixels, s.W, {written});
    if (HasFatalFailure()) return;
  }
  std::vector<uint8_t> same = Pattern(320, 200, 4);
  EXPECT_EQ(ChangedRegion(same.data(), same.data(), 320, 200), ScreenRect{});
}

// The boxes of `before` -> `after` (w x h pixels): inside the picture and
// within the limit, every changed pixel in exactly one of them, each tight
// (a changed pixel on each of its edges), and, for a frame that fits its
// grain, each inside one band of `bandRows` rows.
void ExpectGoodBoxes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after, int w,
                     int h, const ScreenRect* boxes, int n, int bandRows) {
  ASSERT_LE(n, MaxChangedBoxes);
  std::vector<int> cover(static_cast<size_t>(w) * h, 0);
  for (int i = 0; i < n; ++i) {
    const ScreenRect& b = boxes[i];
    ASSERT_TRUE(b.W > 0 && b.H > 0 && b.X >= 0 && b.Y >= 0 && b.X + b.W <= w && b.Y + b.H <= h)
        << "box " << i;
    if (bandRows > 0) {
      EXPECT_EQ(b.Y / bandRows, (b.Y + b.H - 1) / bandRows) << "box " << i << " crosses a band";
    }
    bool left = false, right = false, top = false, bottom = false;
    for (int y = b.Y; y < b.Y + b.H; ++y) {
      for (int x = b.X; x < b.X + b.W; ++x) {
        ++cover[static_cast<size_t>(y) * w + x];
        if (before[static_cast<size_t>(y) * w + x] == after[static_cast<size_t>(y) * w + x]) {
          continue;
        }
        left |= x == b.X, right |= x == b.X + b.W - 1, top |= y == b.Y,
            bottom |= y == b.Y + b.H - 1;
      }
    }
    EXPECT_TRUE(left && right && top && bottom) << "box " << i << " is not tight";
  }
  for (size_t i = 0; i < cover.size(); ++i) {
    if (before[i] != after[i]) {
      ASSERT_GE(cover[i], 1) << "pixel " << i % w << "," << i / w;
    }
    ASSERT_LE(cover[i], 1) << "boxes overlap at " << i % w << "," << i / w;
  }
}

TEST(SurfaceScaler, ChangedBoxesHoldEveryChangeAndLittleElse) {
  struct Case {
    const char* Name;
    std::function<void(std::vector<uint8_t>&)> Change;
    int Boxes;  // expected count with the default grain, -1 any within the limit
    bool Busy;  // more boxes than the limit at the finest grains
  };
  auto flip = [](std::vector<uint8_t>& p, int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) p[y * 320 + x] ^= 0x21;
    }
  };
  const Case cases[] = {
      {"nothing", [](std::vector<uint8_t>&) {}, 0, false},
      {"one pixel", [&](std::vector<uint8_t>& p) { flip(p, 5, 9, 1, 1); }, 1, false},
      {"the last pixel", [&](std::vector<uint8_t>& p) { flip(p, 319, 199, 1, 1); }, 1, false},
      // The slab's two edges on the same rows: two boxes, not one across.
      {"far apart on the same rows",
       [&](std::vector<uint8_t>& p) {
         flip(p, 60, 48, 3, 4);
         flip(p, 250, 48, 3, 4);
       },
       2, false},
      {"in touching groups of columns",
       [&](std::vector<uint8_t>& p) {
         flip(p, 60, 48, 3, 4);
         flip(p, 66, 48, 3, 4);
       },
       1, false},
      {"on both sides of the 64th column", [&](std::vector<uint8_t>& p) { flip(p, 62, 3, 4, 1); },
       1, false},
      {"across bands", [&](std::vector<uint8_t>& p) { flip(p, 100, 30, 20, 20); }, 6, false},
      {"a slanted line",
       [&](std::vector<uint8_t>& p) {
         for (int y = 20; y < 180; ++y) flip(p, 40 + y / 3, y, 1, 1);
       },
       -1, false},
      {"everything", [&](std::vector<uint8_t>& p) { flip(p, 0, 0, 320, 200); }, 50, false},
      {"scattered pixels",
       [](std::vector<uint8_t>& p) {
         for (int i = 0; i < 64000; i += 37) p[i] ^= 1;
       },
       -1, true},
  };
  const BoxGrain grains[] = {{5, 5}, {1, 1}, {2, 8}, {3, 1}, {16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<uint8_t> before = Pattern(320, 200, 3);
    std::vector<uint8_t> after = before;
    c.Change(after);
    ScreenRect boxes[MaxChangedBoxes];
    const int n = ChangedBoxes(before.data(), after.data(), 320, 200, boxes);
    if (c.Boxes >= 0) {
      EXPECT_EQ(n, c.Boxes);
    }
    ExpectGoodBoxes(before, after, 320, 200, boxes, n, c.Busy ? 0 : 4);
    for (const BoxGrain& grain : grains) {
      SCOPED_TRACE("grain " + std::to_string(grain.BandRows) + " x " +
                   std::to_string(grain.GroupColumns));
      const int m = ChangedBoxes(before.data(), after.data(), 320, 200, grain, boxes);
      ExpectGoodBoxes(before, after, 320, 200, boxes, m, c.Busy ? 0 : grain.BandRows);
    }
  }
}

TEST(SurfaceScaler, ChangedBoxesOfPicturesOfAnyWidth) {
  // Widths that end a 64-column mask word early, on it and past it.
  for (int w : {1, 9, 63, 64, 65, 130, 333, 720}) {
    SCOPED_TRACE("width " + std::to_string(w));
    const int h = 13;
    const std::vector<uint8_t> before = Pattern(w, h, 1);
    std::vector<uint8_t> after = before;
    uint32_t seed = 12345;
    for (int i = 0; i < w * h / 60 + 1; ++i) {
      seed = seed * 1103515245u + 12345u;
      after[(seed >> 8) % static_cast<uint32_t>(w * h)] ^= 4;
    }
    for (int y = 0; y < h; ++y) after[static_cast<size_t>(y) * w + w - 1] ^= 8;  // the last column
    ScreenRect boxes[MaxChangedBoxes];
    for (const BoxGrain& grain : {BoxGrain{}, BoxGrain{5, 5}, BoxGrain{1, 1}}) {
      const int n = ChangedBoxes(before.data(), after.data(), w, h, grain, boxes);
      ExpectGoodBoxes(before, after, w, h, boxes, n, grain.BandRows);
      EXPECT_EQ(ChangedBoxes(before.data(), before.data(), w, h, grain, boxes), 0);
    }
  }
  // Wider than any picture shown: the one rectangle around what changed.
  const int w = MaxPictureWidth + 80, h = 3;
  std::vector<uint8_t> before(static_cast<size_t>(w) * h, 7), after = before;
  after[static_cast<size_t>(w) + 10] = 1;
  after[static_cast<size_t>(w) * 2 + w - 2] = 1;
  ScreenRect boxes[MaxChangedBoxes];
  ASSERT_EQ(ChangedBoxes(before.data(), after.data(), w, h, BoxGrain{}, boxes), 1);
  EXPECT_EQ(boxes[0], (ScreenRect{10, 1, w - 11, 2}));
}

// Whether an output row of `plan` blends picture rows s - 1 and s.
bool RowBlendsAcross(const ScalePlan& plan, int s) {
  return std::any_of(plan.Rows.begin(), plan.Rows.end(),
                     [s](const ScaleTap& t) { return t.Weight != 0 && t.Source + 1 == s; });
}

TEST(SurfaceScaler, TheGrainsBandsStartBetweenWholeOutputRows) {
  struct Row {
    int W, H;
    FitOptions Options;
    BoxGrain Expected;
  };
  const Row table[] = {
      {1280, 960, {}, {5, 5}},              // 4.8 output rows a picture row: 24 every 5
      {3840, 2160, {}, {5, 5}},             // 10.8: 54 every 5
      {1920, 1080, {}, {5, 5}},             //
      {1280, 960, {true, true}, {5, 5}},    // whole multiples: every row boundary
      {1000, 500, {}, {4, 5}},              // 2.5: 10 every 4
      {1000, 625, {false, false}, {8, 5}},  // 3.125: 25 every 8
      {0, 0, {}, BoxGrain{}},               // nothing shown
  };
  for (const Row& row : table) {
    SCOPED_TRACE(std::to_string(row.W) + " x " + std::to_string(row.H));
    const ScalePlan plan = PlanPictureScale(320, 200, row.W, row.H, row.Options);
    const BoxGrain grain = BoxGrainFor(plan);
    EXPECT_EQ(grain, row.Expected);
    if (plan.Place.W == 0) continue;
    for (int s = grain.BandRows; s < 200; s += grain.BandRows) {
      ASSERT_FALSE(RowBlendsAcross(plan, s)) << "an output row straddles the band above row " << s;
    }
  }
}

TEST(SurfaceScaler, DrawingAFramesBoxesGivesTheWholeFrame) {
  // The slab's outline one tick later: four slanted edges two pixels wide,
  // and a piece's few cells.
  const std::vector<uint32_t> table = TableOf(7);
  const std::vector<uint8_t> before = Pattern(320, 200, 5);
  std::vector<uint8_t> after = before;
  for (int y = 30; y < 170; ++y) {
    for (int d = 0; d < 2; ++d) {
      after[y * 320 + 80 + (y - 30) / 7 + d] ^= 3;    // left edge
      after[y * 320 + 230 + (170 - y) / 5 + d] ^= 3;  // right edge
    }
  }
  for (int x = 80; x < 240; ++x) {
    after[(28 + (x - 80) / 16) * 320 + x] ^= 5;   // top edge
    after[(171 - (x - 80) / 40) * 320 + x] ^= 5;  // bottom edge
  }
  for (int y = 100; y < 109; ++y) {
    for (int x = 150; x < 162; ++x) after[y * 320 + x] ^= 9;
  }
  const Size sizes[] = {
      {1280, 960, {}}, {3840, 2160, {}}, {1920, 1080, {}}, {1000, 500, {}}, {1281, 961, {}}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(std::to_string(s.W) + " x " + std::to_string(s.H));
    const ScalePlan plan = PlanPictureScale(320, 200, s.W, s.H, s.Options);
    const BoxGrain grain = BoxGrainFor(plan);
    bool clean = true;
    for (int y = grain.BandRows; y < 200; y += grain.BandRows) clean &= !RowBlendsAcross(plan, y);
    ShownOutput out(plan, IndexedPicture{before.data(), 320, 200, table.data()});
    const std::vector<uint32_t> oldPixels = out.Pixels;
    ScreenRect boxes[MaxChangedBoxes];
    const int n = ChangedBoxes(before.data(), after.data(), 320, 200, grain, boxes);
    IndexedPicture now{after.data(), 320, 200, table.data()};
    std::vector<ScreenRect> written;
    for (int i = 0; i < n; ++i)
      written.push_back(DrawPicture(now, plan, out.Target, out.Scratch, boxes[i]));
    // The frame drawn whole, and nothing written outside the rectangles
    // that would be sent to the display.
    ASSERT_EQ(out.Pixels, ScalerDraw(after, 320, 200, table, s.W, s.H, s.Options));
    ExpectUntouchedOutside(out.Pixels, oldPixels, s.W, written);
    if (HasFatalFailure()) return;
    // With bands between whole output rows, no output pixel is drawn or
    // sent twice.
    if (!clean) continue;
    for (size_t i = 0; i < written.size(); ++i) {
      for (size_t j = i + 1; j < written.size(); ++j) {
        const ScreenRect &a = written[i], &b = written[j];
        ASSERT_FALSE(a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H)
            << "output rectangles " << i << " and " << j << " overlap";
      }
    }
  }
}

TEST(ScreenFit, OptionsGiveTheirPlaces) {
  struct Row {
    int W, H;
    FitOptions Options;
    ScreenRect Expected;
  };
  const Row table[] = {
      {1280, 960, {true, true}, {0, 0, 1280, 960}},
      {1279, 960, {true, true}, {159, 120, 960, 720}},     // one short of 4x: 3x
      {1920, 1080, {true, true}, {320, 60, 1280, 960}},    // 4x, bars all round
      {3840, 2160, {true, true}, {480, 0, 2880, 2160}},    // 9x fits exactly
      {1920, 1080, {true, false}, {160, 40, 1600, 1000}},  // 5 x (320 x 200)
      {1920, 1080, {false, false}, {96, 0, 1728, 1080}},   // 8:5
      {1280, 960, {false, false}, {0, 80, 1280, 800}},
      {320, 240, {true, true}, {0, 0, 320, 240}},
      {319, 240, {true, true}, {0, 0, 319, 239}},  // not one multiple fits: the plain fit
      {0, 0, {true, false}, {0, 0, 0, 0}},
  };
  for (const Row& row : table) {
    EXPECT_EQ(FitPicture(row.W, row.H, row.Options), row.Expected)
        << row.W << " x " << row.H << " integer " << row.Options.IntegerScaling << " aspect "
        << row.Options.AspectCorrection;
  }
  // The defaults are the ordinary fit.
  for (int w = 300; w < 2000; w += 97) {
    EXPECT_EQ(FitPicture(w, 1000, FitOptions{}), FitPicture(w, 1000));
  }
}

TEST(ScreenFit, RememberedWindowSizesAreClamped) {
  EXPECT_EQ(ClampWindowSize(1000, 700, 1600, 1200), (WindowSize{1000, 700}));
  EXPECT_EQ(ClampWindowSize(30000, 30000, 1600, 1200), (WindowSize{1600, 1200}));
  EXPECT_EQ(ClampWindowSize(100, 50, 1600, 1200), (WindowSize{320, 240}));
  EXPECT_EQ(ClampWindowSize(2000, 100, 0, 0), (WindowSize{2000, 240}));  // no screen size known
}

// ---------------------------------------------------------------- pacing

constexpr RetraceNanos kStart = 5'000'000'000'000;
constexpr RetraceNanos kMs = 1'000'000;

// The present loop over an injected clock: sleeps to each wake time, draws
// for `Work`, then presents; with a display of `VsyncPeriod` whose driver
// waits, the present blocks to the next refresh.
struct Loop {
  RetraceNanos Now = kStart;
  RetraceNanos Work = kMs / 2;
  RetraceNanos VsyncPeriod = 0;
  bool DriverWaits = true;
  std::vector<RetraceNanos> Shown;
  int Spins = 0;  // presents with neither a sleep nor a wait before them

  void Run(PresentPacer& pacer, int frames, int stallAt = -1, RetraceNanos stall = 0) {
    for (int i = 0; i < frames; ++i) {
      const RetraceNanos before = Now;
      if (i == stallAt) Now += stall;
      RetraceNanos wake = pacer.WakeTime(Now, RetracePhase{});
      if (wake > Now) Now = wake;
      Now += Work;
      const RetraceNanos began = Now;
      if (VsyncPeriod > 0 && DriverWaits) Now = (Now / VsyncPeriod + 1) * VsyncPeriod;
      if (i > 0 && Now - before <= Work) ++Spins;
      Shown.push_back(Now);
      pacer.Presented(began, Now);
    }
  }
};

TEST(PresentPacer, KeepsAbsoluteDeadlinesAtTheRetraceRate) {
  PresentPacer pacer;
  Loop loop;
  loop.Run(pacer, 1002);
  // 1000 intervals of 14.268 ms, not 1000 x (period + the work): no drift.
  const RetraceNanos span = loop.Shown.back() - loop.Shown[1];
  EXPECT_NEAR(static_cast<double>(span), 1000.0 * 14368000000.0 / 1007, 1000.0);
  for (size_t i = 2; i < loop.Shown.size(); ++i) {
    ASSERT_NEAR(static_cast<double>(loop.Shown[i] - loop.Shown[i - 1]), 14'268'123.0, 2.0);
  }
  EXPECT_EQ(loop.Spins, 0);
  EXPECT_EQ(pacer.Restarts, 0);
}

TEST(PresentPacer, NoBurstAfterAStall) {
  PresentPacer pacer;
  Loop loop;
  loop.Run(pacer, 200, 100, 3000 * kMs);  // stopped for 3 s before frame 100
  ASSERT_EQ(loop.Shown.size(), 200u);
  EXPECT_GE(loop.Shown[100] - loop.Shown[99], 3000 * kMs);
  // After it, every interval is a whole period again: nothing is caught up.
  for (size_t i = 101; i < loop.Shown.size(); ++i) {
    ASSERT_GE(loop.Shown[i] - loop.Shown[i - 1], 14 * kMs) << i;
  }
  EXPECT_EQ(pacer.Restarts, 1);
  EXPECT_EQ(loop.Spins, 0);
}

TEST(PresentPacer, FollowsAVerticalSyncThatWaits) {
  struct Case {
    int ReportedHz;
    RetraceNanos RealPeriod;  // the display's real refresh
  };
  const Case cases[] = {
      {60, 16'683'350},  // 59.94 Hz reported as 60
      {60, 16'660'000},  // a little faster than reported
      {144, 6'944'444}, {75, 13'333'333}, {50, 20'000'000},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RefreshWorthSyncing(c.ReportedHz));
    PresentPacer pacer;
    pacer.SetSyncedRefresh(1'000'000'000LL / c.ReportedHz);
    Loop loop;
    loop.VsyncPeriod = c.RealPeriod;
    loop.Run(pacer, 2000);
    // One frame per refresh, none skipped.
    for (size_t i = 1; i < loop.Shown.size(); ++i) {
      ASSERT_EQ(loop.Shown[i] - loop.Shown[i - 1], c.RealPeriod) << c.ReportedHz << " Hz, " << i;
    }
    EXPECT_EQ(loop.Spins, 0);
  }
}

TEST(PresentPacer, AVerticalSyncThatDoesNotWaitIsPacedAtTheRetraceRate) {
  PresentPacer pacer;
  pacer.SetSyncedRefresh(16'666'666);
  Loop loop;
  loop.VsyncPeriod = 16'666'666;
  loop.Run(pacer, 100);      // it waits at first
  loop.DriverWaits = false;  // then stops waiting (the window was covered, say)
  loop.Run(pacer, 201);
  // At most one present goes out unpaced before the deadlines take over.
  EXPECT_LE(loop.Spins, 1);
  EXPECT_NEAR(static_cast<double>(loop.Shown.back() - loop.Shown[loop.Shown.size() - 101]) / 100,
              14'268'123.0, 1.0);
}

TEST(PresentPacer, SlowOrUnknownRefreshRatesAreNotSyncedTo) {
  // The retrace rate instead: at least one frame per tick.
  for (int hz : {0, 1, 24, 30, 49}) EXPECT_FALSE(RefreshWorthSyncing(hz)) << hz;
  for (int hz : {50, 60, 75, 144, 240}) EXPECT_TRUE(RefreshWorthSyncing(hz)) << hz;
}

TEST(PresentPacer, ANewRefreshStartsFromTheNextPresent) {
  PresentPacer pacer;
  Loop loop;
  loop.Run(pacer, 10);
  pacer.SetSyncedRefresh(6'944'444);
  EXPECT_LE(pacer.WakeTime(loop.Now, RetracePhase{}), loop.Now);  // no wait for the old deadline
}

// ---------------------------------------------------------------- in step with the timer

// The timer's flow and the game's turns over an injected clock. The timer
// fires tick n at its deadline plus a lateness of its own (`TickLate`); a
// stopped flow (`Stopped`) fires nothing and restarts its schedule when it
// goes on, as the real loop does after a stall. A turn works for `Work`,
// shows its frame, then sleeps as long as the pacer asks.
struct TimedTurns {
  RetraceNanos Now = kStart;
  RetraceNanos Origin = kStart;
  int64_t Fired = 0;  // since the origin
  int64_t Ticks = 0;  // in all
  std::function<RetraceNanos(int64_t)> TickLate = [](int64_t) { return RetraceNanos{0}; };
  std::function<RetraceNanos(int)> Work = [](int) { return kMs / 2; };
  std::function<bool(RetraceNanos)> Stopped = [](RetraceNanos) { return false; };
  std::vector<int64_t> TicksPerTurn;
  std::vector<RetraceNanos> TurnStarts;
  int Sleeps = 0, ShortestSleep = 0;
  RetraceNanos Shortest = 1'000'000 * kMs;

  RetraceNanos Deadline(int64_t n) const { return Origin + RetraceTickOffset(n); }
  // The timer's flow up to `Now`.
  void RunTimer() {
    for (;;) {
      const RetraceNanos at = Deadline(Fired + 1) + TickLate(Ticks + 1);
      if (at > Now) return;
      if (Stopped(at)) {
        // Stopped until the flow goes on; then one tick at once and the
        // schedule counted from then.
        RetraceNanos resumed = at;
        while (Stopped(resumed)) resumed += kMs;
        if (resumed > Now) return;
        Origin = resumed;
        Fired = 0;
        ++Ticks;
        continue;
      }
      ++Fired;
      ++Ticks;
    }
  }
  RetracePhase Phase() {
    RunTimer();
    return RetracePhase{true, Ticks, Deadline(Fired + 1)};
  }
  void Run(PresentPacer& pacer, int turns) {
    pacer.TurnBegins(Phase());
    int64_t begun = Ticks;
    for (int turn = 0; turn < turns; ++turn) {
      Now += Work(turn);
      const RetraceNanos began = Now;
      pacer.Presented(began, Now);
      for (;;) {
        RetraceNanos wake = pacer.WakeTime(Now, Phase());
        if (wake <= Now) break;
        Shortest = std::min(Shortest, wake - Now);
        ++Sleeps;
        Now = wake;
      }
      const RetracePhase phase = Phase();
      pacer.TurnBegins(phase);
      TurnStarts.push_back(Now);
      TicksPerTurn.push_back(phase.Ticks - begun);
      begun = phase.Ticks;
    }
  }
  int TurnsWithout(int64_t ticks, size_t from = 0, size_t to = SIZE_MAX) const {
    int n = 0;
    for (size_t i = from; i < std::min(to, TicksPerTurn.size()); ++i) n += TicksPerTurn[i] != ticks;
    return n;
  }
};

TEST(PresentPacer, EveryTurnHoldsOneTickAndBeginsALeadAfterIt) {
  // The timer wakes up to 3 ms late, the turns take 0.2 to 4 ms.
  TimedTurns run;
  run.TickLate = [](int64_t n) { return static_cast<RetraceNanos>(n * 7919 % 3000) * 1000; };
  run.Work = [](int turn) {
    return (200 + static_cast<RetraceNanos>(turn) * 104729 % 3800) * 1000;
  };
  PresentPacer pacer;
  run.Run(pacer, 4000);
  EXPECT_EQ(run.TurnsWithout(1), 0);
  // One sleep a turn, to the tick's deadline plus the lead.
  EXPECT_EQ(run.Sleeps, 4000);
  for (size_t i = 0; i < run.TurnStarts.size(); ++i) {
    const RetraceNanos sinceTick = (run.TurnStarts[i] - kStart) % RetraceTickOffset(1);
    ASSERT_NEAR(static_cast<double>(sinceTick), static_cast<double>(pacer.Lead), 1.0 * kMs) << i;
  }
  EXPECT_EQ(pacer.GivenUp, 0);
}

TEST(PresentPacer, ATickLaterThanTheLeadIsWaitedFor) {
  // Every tenth tick comes 6 ms late (more than the lead): its turn looks
  // again in short sleeps instead of going on without it or spinning.
  TimedTurns run;
  run.TickLate = [](int64_t n) { return n % 10 == 0 ? 6 * kMs : 0; };
  PresentPacer pacer;
  run.Run(pacer, 500);
  EXPECT_EQ(run.TurnsWithout(1), 0);
  EXPECT_GE(run.Shortest, pacer.Lead / 2);
  EXPECT_EQ(pacer.GivenUp, 0);
}

TEST(PresentPacer, ASlowTurnIsNotFollowedByABurst) {
  // Turn 100 takes 40 ms (three periods): it holds the ticks that came
  // meanwhile, the next turn waits for the following tick, and from then on
  // every turn holds one tick again.
  TimedTurns run;
  run.Work = [](int turn) { return turn == 100 ? 40 * kMs : kMs; };
  PresentPacer pacer;
  run.Run(pacer, 300);
  EXPECT_EQ(run.TicksPerTurn[100], 3);
  EXPECT_EQ(run.TurnsWithout(1), 1);
  EXPECT_GE(run.Shortest, pacer.Lead / 2);
}

TEST(PresentPacer, AStoppedTimerIsGivenUpOnWithoutSpinning) {
  // The timer's flow stands still for 500 ms: each turn waits for the tick
  // a period past its lead at most, in sleeps, then goes on without it; once the timer goes on
  // (one tick at once, its schedule counted from then) every turn holds one
  // tick again.
  TimedTurns run;
  const RetraceNanos from = kStart + 1000 * kMs, to = from + 500 * kMs;
  run.Stopped = [=](RetraceNanos t) { return t >= from && t < to; };
  PresentPacer pacer;
  run.Run(pacer, 300);
  size_t resumedAt = 0;
  while (run.TurnStarts[resumedAt] < to + 2 * RetraceTickOffset(1)) ++resumedAt;
  EXPECT_GT(pacer.GivenUp, 0);
  EXPECT_EQ(run.TurnsWithout(1, resumedAt), 0);
  EXPECT_GE(run.Shortest, pacer.Lead / 2);
  for (size_t i = 1; i < run.TurnStarts.size(); ++i) {
    ASSERT_LE(run.TurnStarts[i] - run.TurnStarts[i - 1], 3 * RetraceTickOffset(1)) << i;
  }
}

TEST(PresentPacer, AVerticalSyncThatWaitsLeadsInsteadOfTheTicks) {
  // The display waits in the present: the turn goes straight on.
  PresentPacer pacer;
  pacer.SetSyncedRefresh(16'666'666);
  pacer.TurnBegins(RetracePhase{true, 10, kStart + 5 * kMs});
  pacer.Presented(kStart, kStart + 10 * kMs);
  EXPECT_LE(pacer.WakeTime(kStart + 10 * kMs, RetracePhase{true, 10, kStart + 15 * kMs}),
            kStart + 10 * kMs);
}

}  // namespace
