#include "platform/surface_scaler.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

namespace {

constexpr uint32_t kBrightWhite = 0xFFFFFFFFu;

// Parts of the output at least this large (a quarter of a 1280 x 960
// window) are written past the caches.
constexpr size_t kStreamPixels = 1280 * 960 / 4;

inline uint32_t Darken(uint32_t c) { return (c >> 1 & 0x007F7F7Fu) | 0xFF000000u; }

// out[i] = a[i] blended with b[i] by weight / 256.
void BlendRow(const uint32_t* a, const uint32_t* b, unsigned weight, uint32_t* out, int n) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i wb = _mm_set1_epi16(static_cast<short>(weight));
  const __m128i wa = _mm_set1_epi16(static_cast<short>(256 - weight));
  const __m128i round = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    // Each product stays below 65536, so the low 16 bits are exact.
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(va, zero), wa),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(vb, zero), wb));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(va, zero), wa),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(vb, zero), wb));
    lo = _mm_srli_epi16(_mm_add_epi16(lo, round), 8);
    hi = _mm_srli_epi16(_mm_add_epi16(hi, round), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) out[i] = BlendPixels(a[i], b[i], weight);
}

// Fills n pixels with one colour.
inline void FillPixels(uint32_t* out, int n, uint32_t colour) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
#endif
  for (; i < n; ++i) out[i] = colour;
}

// Copies n pixels into the output with stores that bypass the caches
// (a whole output is large and only read again by the display).
void StreamPixels(uint32_t* out, const uint32_t* in, int n) {
  int i = 0;
#if defined(__SSE2__)
  while (i < n && (reinterpret_cast<uintptr_t>(out + i) & 15) != 0) {
    out[i] = in[i];
    ++i;
  }
  for (; i + 4 <= n; i += 4) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  }
#endif
  for (; i < n; ++i) out[i] = in[i];
}

// The output columns [x0, x1) of one picture row scaled to the place's width.
void ScaleRow(const uint32_t* source, const ScalePlan& plan, int x0, int x1, uint32_t* out) {
  const ScaleTap* taps = plan.Columns.data();
  int x = x0;
  while (x < x1) {
    const ScaleTap t = taps[x];
    if (t.Weight != 0) {
      out[x] = BlendPixels(source[t.Source], source[t.Source + 1], t.Weight);
      ++x;
      continue;
    }
    // A run of output pixels that all show this one source pixel whole.
    int end = x + 1;
    while (end < x1 && taps[end].Source == t.Source && taps[end].Weight == 0) ++end;
    FillPixels(out + x, end - x, source[t.Source]);
    x = end;
  }
}

// The scaled row of picture row `row` (columns [x0, x1) valid), from the
// two-row cache.
const uint32_t* ScaledRowOf(const IndexedPicture& picture, const ScalePlan& plan, int row, int x0,
                            int x1, ScaleScratch& scratch) {
  for (int slot = 0; slot < 2; ++slot) {
    if (scratch.ScaledRow[slot] == row) {
      scratch.LastUsed = slot;
      return scratch.Scaled[slot].data();
    }
  }
  const int slot = 1 - scratch.LastUsed;
  // Only the picture's columns that output columns [x0, x1) sample.
  const ScaleTap first = plan.Columns[static_cast<size_t>(x0)];
  const ScaleTap last = plan.Columns[static_cast<size_t>(x1 - 1)];
  ComposePictureColumns(picture, row, scratch.Composed.data(), first.Source,
                        std::min(picture.Width, last.Source + (last.Weight != 0 ? 2 : 1)));
  ScaleRow(scratch.Composed.data(), plan, x0, x1, scratch.Scaled[slot].data());
  scratch.ScaledRow[slot] = row;
  scratch.LastUsed = slot;
  return scratch.Scaled[slot].data();
}

// The taps' output range reached by source pixels [s0, s1). Along the
// taps both the first source pixel and the last one (the next, for a
// blend) never decrease, so both ends are found by halving.
void TapRange(const std::vector<ScaleTap>& taps, int s0, int s1, int& first, int& end) {
  const auto begin = taps.begin();
  const auto from = std::partition_point(begin, taps.end(), [s0](const ScaleTap& t) {
    return t.Source + (t.Weight != 0 ? 1 : 0) < s0;
  });
  const auto to =
      std::partition_point(from, taps.end(), [s1](const ScaleTap& t) { return t.Source < s1; });
  first = static_cast<int>(from - begin);
  end = static_cast<int>(to - begin);
}

}  // namespace

void ComposePictureRow(const IndexedPicture& picture, int y, uint32_t* out) {
  ComposePictureColumns(picture, y, out, 0, picture.Width);
}

void ComposePictureColumns(const IndexedPicture& picture, int y, uint32_t* out, int x0, int x1) {
  const uint8_t* in = picture.Indices + static_cast<size_t>(y) * picture.Width;
  const uint32_t* table = picture.Table;
  const int w = picture.Width;
  int x = x0;
  for (; x + 4 <= x1; x += 4) {
    out[x] = table[in[x]];
    out[x + 1] = table[in[x + 1]];
    out[x + 2] = table[in[x + 2]];
    out[x + 3] = table[in[x + 3]];
  }
  for (; x < x1; ++x) out[x] = table[in[x]];
  if (picture.Mask == nullptr || picture.MaskWidth <= 0 || picture.MaskHeight <= 0) return;
  // The mask's place in 320 x 200 picture pixels, and this row's place there.
  const int ox = (ScreenWidth - picture.MaskWidth) / 2;
  const int oy = (ScreenHeight - picture.MaskHeight) / 2;
  const int my = y * ScreenHeight / picture.Height - oy;
  if (my < 0 || my >= picture.MaskHeight) return;
  const uint8_t* mask = picture.Mask + static_cast<size_t>(my) * picture.MaskWidth;
  if (w == ScreenWidth) {
    // The game's own frame: one mask value a pixel, mostly clear; looked
    // at eight at a time.
    const int from = std::max(x0, ox), to = std::min(x1, ox + picture.MaskWidth);
    for (x = from; x < to;) {
      if (x + 8 <= to) {
        uint64_t eight;
        std::memcpy(&eight, mask + (x - ox), 8);
        if (eight == 0) {
          x += 8;
          continue;
        }
      }
      const uint8_t m = mask[x - ox];
      if (m == OverlayDark) {
        out[x] = Darken(out[x]);
      } else if (m == OverlayBright) {
        out[x] = kBrightWhite;
      }
      ++x;
    }
    return;
  }
  for (x = x0; x < x1; ++x) {
    const int mx = x * ScreenWidth / w - ox;
    if (mx < 0 || mx >= picture.MaskWidth) continue;
    if (mask[mx] == OverlayDark) {
      out[x] = Darken(out[x]);
    } else if (mask[mx] == OverlayBright) {
      out[x] = kBrightWhite;
    }
  }
}

ScalePlan PlanPictureScale(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                           const FitOptions& options) {
  ScalePlan plan;
  plan.PictureWidth = pictureWidth;
  plan.PictureHeight = pictureHeight;
  plan.OutputWidth = std::max(outputWidth, 0);
  plan.OutputHeight = std::max(outputHeight, 0);
  plan.Place = FitPicture(outputWidth, outputHeight, options, pictureWidth, pictureHeight);
  if (plan.Place.W == 0) return plan;
  plan.Factors = ChooseUpscale(plan.Place.W, plan.Place.H, 0, 0, pictureWidth, pictureHeight);
  plan.Columns.resize(static_cast<size_t>(plan.Place.W));
  plan.Rows.resize(static_cast<size_t>(plan.Place.H));
  PlanScaleAxis(pictureWidth, plan.Factors.X, plan.Place.W, plan.Columns.data());
  PlanScaleAxis(pictureHeight, plan.Factors.Y, plan.Place.H, plan.Rows.data());
  return plan;
}

void FillLetterbox(const ScalePlan& plan, const PixelTarget& target, uint32_t black) {
  const ScreenRect& p = plan.Place;
  const int w = std::min(target.Width, plan.OutputWidth);
  const int h = std::min(target.Height, plan.OutputHeight);
  auto* base = static_cast<uint8_t*>(target.Pixels);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * target.Pitch);
    if (p.W == 0 || y < p.Y || y >= p.Y + p.H) {
      FillPixels(row, w, black);
      continue;
    }
    FillPixels(row, std::min(p.X, w), black);
    const int right = p.X + p.W;
    if (right < w) FillPixels(row + right, w - right, black);
  }
}

ScreenRect OutputRegion(const ScalePlan& plan, const ScreenRect& region) {
  if (plan.Place.W == 0 || region.W <= 0 || region.H <= 0) return {};
  int x0, x1, y0, y1;
  TapRange(plan.Columns, region.X, region.X + region.W, x0, x1);
  TapRange(plan.Rows, region.Y, region.Y + region.H, y0, y1);
  if (x1 <= x0 || y1 <= y0) return {};
  return ScreenRect{plan.Place.X + x0, plan.Place.Y + y0, x1 - x0, y1 - y0};
}

ScreenRect DrawPicture(const IndexedPicture& picture, const ScalePlan& plan,
                       const PixelTarget& target, ScaleScratch& scratch, const ScreenRect& region) {
  if (plan.Place.W == 0 || picture.Width != plan.PictureWidth ||
      picture.Height != plan.PictureHeight || target.Width < plan.OutputWidth ||
      target.Height < plan.OutputHeight) {
    return {};
  }
  ScreenRect whole{0, 0, picture.Width, picture.Height};
  ScreenRect out = OutputRegion(plan, region.W > 0 ? region : whole);
  if (out.W == 0) return out;
  const size_t width = static_cast<size_t>(plan.Place.W);
  if (scratch.Composed.size() < static_cast<size_t>(picture.Width)) {
    scratch.Composed.resize(static_cast<size_t>(picture.Width));
  }
  for (auto& row : scratch.Scaled) {
    if (row.size() < width) row.resize(width);
  }
  scratch.ScaledRow[0] = scratch.ScaledRow[1] = -1;
  const int x0 = out.X - plan.Place.X, x1 = x0 + out.W;
  auto* base = static_cast<uint8_t*>(target.Pixels);
  // A small part (what changed in a frame) is written through the caches:
  // the display's server reads it straight after, and stores that bypass
  // them pay for every partly written line.
  const bool stream = static_cast<size_t>(out.W) * static_cast<size_t>(out.H) >= kStreamPixels;
  for (int y = out.Y - plan.Place.Y; y < out.Y - plan.Place.Y + out.H; ++y) {
    const ScaleTap t = plan.Rows[static_cast<size_t>(y)];
    auto* row =
        reinterpret_cast<uint32_t*>(base + static_cast<size_t>(plan.Place.Y + y) * target.Pitch) +
        plan.Place.X;
    const uint32_t* a = ScaledRowOf(picture, plan, t.Source, x0, x1, scratch);
    if (t.Weight == 0 && stream) {
      StreamPixels(row + x0, a + x0, x1 - x0);
    } else if (t.Weight == 0) {
      std::memcpy(row + x0, a + x0, static_cast<size_t>(x1 - x0) * 4);
    } else {
      const uint32_t* b = ScaledRowOf(picture, plan, t.Source + 1, x0, x1, scratch);
      // `a` may have been replaced by `b`'s fill only if both share a slot,
      // which the two-slot cache never does for two rows in a row.
      BlendRow(a + x0, b + x0, t.Weight, row + x0, x1 - x0);
    }
  }
#if defined(__SSE2__)
  if (stream) _mm_sfence();  // the streamed stores are seen before the output is shown
#endif
  return out;
}

ScreenRect ChangedRegion(const uint8_t* before, const uint8_t* after, int width, int height) {
  int y0 = -1, y1 = -1, x0 = width, x1 = -1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = before + static_cast<size_t>(y) * width;
    const uint8_t* b = after + static_cast<size_t>(y) * width;
    if (std::memcmp(a, b, static_cast<size_t>(width)) == 0) continue;
    if (y0 < 0) y0 = y;
    y1 = y;
    int first = 0;
    while (a[first] == b[first]) ++first;
    int last = width - 1;
    while (a[last] == b[last]) --last;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
  }
  if (y0 < 0) return {};
  return ScreenRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// Measured on frames of late play (the slab's outline moving, about 1500
// changed pixels a frame): bands of 4 rows and groups of 4 columns, only
// touching groups joined, draw about 80 % of the pixels that bands of 8 and
// groups of 8 do, in about twice as many boxes.
constexpr int kBoxRows = 4;     // rows of a band
constexpr int kGroupWidth = 4;  // columns looked at together
// Two changed groups this many unchanged groups apart or fewer share a box.
constexpr int kGapGroups = 0;
constexpr int kMaxGroups = (MaxPictureWidth + kGroupWidth - 1) / kGroupWidth;

// The first and last column in [x0, x1) where rows `a` and `b` differ; false
// when they do not.
bool DifferingColumns(const uint8_t* a, const uint8_t* b, int x0, int x1, int& first, int& last) {
  first = x0;
  while (first < x1 && a[first] == b[first]) ++first;
  if (first == x1) return false;
  last = x1 - 1;
  while (a[last] == b[last]) --last;
  return true;
}

}  // namespace

int ChangedBoxes(const uint8_t* before, const uint8_t* after, int width, int height,
                 ScreenRect* out) {
  const int bands = (height + kBoxRows - 1) / kBoxRows;
  const int perBand = std::max(1, MaxChangedBoxes / std::max(bands, 1));
  const int groups = std::min((width + kGroupWidth - 1) / kGroupWidth, kMaxGroups);
  bool changed[kMaxGroups];
  struct Span {
    int G0, G1;  // groups [G0, G1)
  };
  Span spans[kMaxGroups];
  int count = 0;
  for (int y0 = 0; y0 < height; y0 += kBoxRows) {
    const int rows = std::min(kBoxRows, height - y0);
    // Which groups of columns changed in any row of the band.
    std::fill(changed, changed + groups, false);
    bool any = false;
    for (int y = y0; y < y0 + rows; ++y) {
      const uint8_t* a = before + static_cast<size_t>(y) * width;
      const uint8_t* b = after + static_cast<size_t>(y) * width;
      if (std::memcmp(a, b, static_cast<size_t>(width)) == 0) continue;
      any = true;
      for (int g = 0; g < groups; ++g) {
        const int x = g * kGroupWidth, n = std::min(kGroupWidth, width - x);
        if (n == kGroupWidth) {
          uint32_t wa, wb;
          std::memcpy(&wa, a + x, 4);
          std::memcpy(&wb, b + x, 4);
          changed[g] = changed[g] || wa != wb;
        } else {
          changed[g] = changed[g] || std::memcmp(a + x, b + x, static_cast<size_t>(n)) != 0;
        }
      }
    }
    if (!any) continue;
    // Runs of changed groups, near ones joined.
    int runs = 0;
    for (int g = 0; g < groups; ++g) {
      if (!changed[g]) continue;
      if (runs > 0 && g - spans[runs - 1].G1 <= kGapGroups) {
        spans[runs - 1].G1 = g + 1;
      } else {
        spans[runs++] = Span{g, g + 1};
      }
    }
    // Too many: join the nearest two until they fit.
    while (runs > perBand) {
      int best = 0;
      for (int i = 1; i + 1 < runs; ++i) {
        if (spans[i + 1].G0 - spans[i].G1 < spans[best + 1].G0 - spans[best].G1) best = i;
      }
      spans[best].G1 = spans[best + 1].G1;
      std::copy(spans + best + 2, spans + runs, spans + best + 1);
      --runs;
    }
    // Each run's box, tight around its changed pixels.
    for (int r = 0; r < runs; ++r) {
      const Span& span = spans[r];
      const int x0 = span.G0 * kGroupWidth, x1 = std::min(width, span.G1 * kGroupWidth);
      int top = -1, bottom = -1, left = x1, right = x0 - 1;
      for (int y = y0; y < y0 + rows; ++y) {
        const size_t row = static_cast<size_t>(y) * width;
        int first, last;
        if (!DifferingColumns(before + row, after + row, x0, x1, first, last)) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
      }
      if (top < 0) continue;
      out[count++] = ScreenRect{left, top, right - left + 1, bottom - top + 1};
    }
  }
  return count;
}
