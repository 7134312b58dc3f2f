#include "platform/surface_scaler.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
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

// Fills n pixels with one colour and may go on for up to 3 more (the caller
// has room for them and writes them again, or never reads them).
inline void FillSpan(uint32_t* out, int n, uint32_t colour) {
#if defined(__SSE2__)
  const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
  for (int i = 0; i < n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
#else
  for (int i = 0; i < n; ++i) out[i] = colour;
#endif
}

// Copies n pixels; a box's rows are mostly a few dozen pixels, too few for
// a call to memcpy to pay.
inline void CopyPixels(uint32_t* out, const uint32_t* in, int n) {
  if (n >= 64) {
    std::memcpy(out, in, static_cast<size_t>(n) * 4);
    return;
  }
  int i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= n; i += 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
  }
#endif
  for (; i < n; ++i) out[i] = in[i];
}

// Scaled rows have room for FillSpan's overrun past the place's width.
constexpr size_t kScaledSlack = 4;

// The output columns [x0, x1) of one picture row scaled to the place's
// width, span by span.
void ScaleRow(const uint32_t* source, const ScalePlan& plan, int x0, int x1, uint32_t* out) {
  const ScaleSpan* span = plan.ColumnSpans.data() + plan.ColumnSpanAt[static_cast<size_t>(x0)];
  for (int x = x0; x < x1; ++span) {
    const int end = std::min(span->Start + span->Length, x1);
    if (span->Weight != 0) {
      out[x] = BlendPixels(source[span->Source], source[span->Source + 1], span->Weight);
    } else {
      FillSpan(out + x, end - x, source[span->Source]);
    }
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

// The output range [first, end) along an axis that source pixels [s0, s1)
// reach, from the plan's lookups.
void AxisRange(const std::vector<int>& from, const std::vector<int>& to, int s0, int s1, int& first,
               int& end) {
  const int n = static_cast<int>(from.size()) - 1;
  first = from[static_cast<size_t>(std::clamp(s0, 0, n))];
  end = to[static_cast<size_t>(std::clamp(s1, 0, n))];
}

// The taps as spans: each run of taps showing one source pixel whole, and
// each blending tap alone; and the span each tap lies in.
void PlanSpans(const std::vector<ScaleTap>& taps, std::vector<ScaleSpan>& spans,
               std::vector<int>& spanAt) {
  spans.clear();
  spanAt.resize(taps.size());
  for (size_t i = 0; i < taps.size(); ++i) {
    const ScaleTap t = taps[i];
    if (spans.empty() || t.Weight != 0 || spans.back().Weight != 0 ||
        spans.back().Source != t.Source) {
      spans.push_back(ScaleSpan{static_cast<int>(i), 0, t.Source, t.Weight});
    }
    ++spans.back().Length;
    spanAt[i] = static_cast<int>(spans.size()) - 1;
  }
}

// from[s]: the first tap that reaches source pixel s or one beyond it (its
// blend's second pixel counted); to[s]: the first that starts at s or
// beyond; for s in [0, length]. Along the taps both ends never decrease.
void LookUpAxis(const std::vector<ScaleTap>& taps, int length, std::vector<int>& from,
                std::vector<int>& to) {
  from.resize(static_cast<size_t>(length) + 1);
  to.resize(static_cast<size_t>(length) + 1);
  const int n = static_cast<int>(taps.size());
  int f = 0, t = 0;
  for (int s = 0; s <= length; ++s) {
    while (f < n && taps[static_cast<size_t>(f)].Source +
                            (taps[static_cast<size_t>(f)].Weight != 0 ? 1 : 0) <
                        s) {
      ++f;
    }
    while (t < n && taps[static_cast<size_t>(t)].Source < s) ++t;
    from[static_cast<size_t>(s)] = f;
    to[static_cast<size_t>(s)] = t;
  }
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
  LookUpAxis(plan.Columns, pictureWidth, plan.ColumnFrom, plan.ColumnTo);
  LookUpAxis(plan.Rows, pictureHeight, plan.RowFrom, plan.RowTo);
  PlanSpans(plan.Columns, plan.ColumnSpans, plan.ColumnSpanAt);
  PlanSpans(plan.Rows, plan.RowSpans, plan.RowSpanAt);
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
  AxisRange(plan.ColumnFrom, plan.ColumnTo, region.X, region.X + region.W, x0, x1);
  AxisRange(plan.RowFrom, plan.RowTo, region.Y, region.Y + region.H, y0, y1);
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
    if (row.size() < width + kScaledSlack) row.resize(width + kScaledSlack);
  }
  scratch.ScaledRow[0] = scratch.ScaledRow[1] = -1;
  const int x0 = out.X - plan.Place.X, x1 = x0 + out.W;
  auto* base = static_cast<uint8_t*>(target.Pixels);
  // A small part (what changed in a frame) is written through the caches:
  // the display's server reads it straight after, and stores that bypass
  // them pay for every partly written line.
  const bool stream = static_cast<size_t>(out.W) * static_cast<size_t>(out.H) >= kStreamPixels;
  // Span by span of rows: each picture row scaled once, then copied into
  // every output row that shows it whole, or blended with the next.
  const int y0 = out.Y - plan.Place.Y, y1 = y0 + out.H;
  const ScaleSpan* span = plan.RowSpans.data() + plan.RowSpanAt[static_cast<size_t>(y0)];
  for (int y = y0; y < y1; ++span) {
    const int end = std::min(span->Start + span->Length, y1);
    const uint32_t* a = ScaledRowOf(picture, plan, span->Source, x0, x1, scratch);
    const uint32_t* b =
        span->Weight != 0 ? ScaledRowOf(picture, plan, span->Source + 1, x0, x1, scratch) : a;
    // `a` may have been replaced by `b`'s fill only if both share a slot,
    // which the two-slot cache never does for two rows in a row.
    for (; y < end; ++y) {
      auto* row =
          reinterpret_cast<uint32_t*>(base + static_cast<size_t>(plan.Place.Y + y) * target.Pitch) +
          plan.Place.X + x0;
      if (span->Weight != 0) {
        BlendRow(a + x0, b + x0, span->Weight, row, x1 - x0);
      } else if (stream) {
        StreamPixels(row, a + x0, x1 - x0);
      } else {
        CopyPixels(row, a + x0, x1 - x0);
      }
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

// Rows compared a band at a time, as bit masks of the columns that differ.
constexpr int kMaskWords = (MaxPictureWidth + 63) / 64;
constexpr int kMaxBandRows = 16;
using RowMask = uint64_t[kMaskWords];

// Sets bit x % 64 of mask[x / 64] where rows `a` and `b` differ, for the
// `width` columns; whether they differ anywhere.
bool DifferenceMask(const uint8_t* a, const uint8_t* b, int width, uint64_t* mask) {
  uint64_t any = 0;
  int x = 0, word = 0;
#if defined(__SSE2__)
  // Sixty-four columns at a time, sixteen a compare; most of a frame's
  // columns are the same as before, which one test finds.
  const auto load = [](const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  for (; x + 64 <= width; x += 64, ++word) {
    const __m128i a0 = load(a + x), a1 = load(a + x + 16), a2 = load(a + x + 32),
                  a3 = load(a + x + 48);
    const __m128i b0 = load(b + x), b1 = load(b + x + 16), b2 = load(b + x + 32),
                  b3 = load(b + x + 48);
    const __m128i differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(a0, b0), _mm_xor_si128(a1, b1)),
                                        _mm_or_si128(_mm_xor_si128(a2, b2), _mm_xor_si128(a3, b3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xFFFF) {
      mask[word] = 0;
      continue;
    }
    const auto changed = [](__m128i p, __m128i q) {
      return static_cast<uint64_t>(~_mm_movemask_epi8(_mm_cmpeq_epi8(p, q)) & 0xFFFF);
    };
    const uint64_t bits =
        changed(a0, b0) | changed(a1, b1) << 16 | changed(a2, b2) << 32 | changed(a3, b3) << 48;
    mask[word] = bits;
    any |= bits;
  }
#endif
  for (; x < width; x += 64, ++word) {
    const int n = std::min(64, width - x);
    uint64_t bits = 0;
    int i = 0;
    // Eight columns a compare, each column of the few that differ on its own.
    for (; i + 8 <= n; i += 8) {
      uint64_t wa, wb;
      std::memcpy(&wa, a + x + i, 8);
      std::memcpy(&wb, b + x + i, 8);
      if (wa == wb) continue;
      for (int k = i; k < i + 8; ++k) bits |= static_cast<uint64_t>(a[x + k] != b[x + k]) << k;
    }
    for (; i < n; ++i) bits |= static_cast<uint64_t>(a[x + i] != b[x + i]) << i;
    mask[word] = bits;
    any |= bits;
  }
  return any != 0;
}

// The first column in [x, end) whose bit is set (`set`) or clear; end when
// none.
template <bool set>
int NextColumn(const uint64_t* mask, int x, int end) {
  while (x < end) {
    const uint64_t word = set ? mask[x >> 6] : ~mask[x >> 6];
    const uint64_t bits = word >> (x & 63);
    if (bits != 0) return std::min(end, x + std::countr_zero(bits));
    x = (x | 63) + 1;
  }
  return end;
}

// The last column in [begin, x) whose bit is set; begin - 1 when none.
int LastSetColumn(const uint64_t* mask, int begin, int x) {
  while (x > begin) {
    const int last = x - 1;
    const uint64_t bits = mask[last >> 6] << (63 - (last & 63));
    if (bits != 0) return std::max(begin - 1, last - std::countl_zero(bits));
    x = last & ~63;
  }
  return begin - 1;
}

// The boxes of one grain; -1 as soon as there would be more than `limit`.
// With `perBand` above 0, the runs of a band beyond that many are joined,
// the nearest two first, so that the boxes are at most `perBand` a band.
int BoxesOfGrain(const uint8_t* before, const uint8_t* after, int width, int height, int bandRows,
                 int groupColumns, int perBand, int limit, ScreenRect* out) {
  RowMask rows[kMaxBandRows];
  RowMask band;
  struct Span {
    int G0, G1;  // groups [G0, G1)
  };
  Span spans[MaxPictureWidth];
  const int words = (width + 63) / 64;
  int count = 0;
  for (int y0 = 0; y0 < height; y0 += bandRows) {
    const int n = std::min(bandRows, height - y0);
    // Which columns changed in any row of the band.
    bool any = false;
    std::fill(band, band + words, uint64_t{0});
    for (int r = 0; r < n; ++r) {
      const size_t at = static_cast<size_t>(y0 + r) * width;
      if (!DifferenceMask(before + at, after + at, width, rows[r])) continue;
      any = true;
      for (int w = 0; w < words; ++w) band[w] |= rows[r][w];
    }
    if (!any) continue;
    // Runs of changed columns, those whose groups touch joined.
    int runs = 0;
    for (int x = NextColumn<true>(band, 0, width); x < width;) {
      const int end = NextColumn<false>(band, x, width);
      const int g0 = x / groupColumns, g1 = (end - 1) / groupColumns + 1;
      if (runs > 0 && g0 <= spans[runs - 1].G1) {
        spans[runs - 1].G1 = g1;
      } else {
        spans[runs++] = Span{g0, g1};
      }
      x = NextColumn<true>(band, end, width);
    }
    // Too many for the band: join the nearest two until they fit.
    while (perBand > 0 && runs > perBand) {
      int best = 0;
      for (int i = 1; i + 1 < runs; ++i) {
        if (spans[i + 1].G0 - spans[i].G1 < spans[best + 1].G0 - spans[best].G1) best = i;
      }
      spans[best].G1 = spans[best + 1].G1;
      std::copy(spans + best + 2, spans + runs, spans + best + 1);
      --runs;
    }
    if (count + runs > limit) return -1;
    // Each run's box, tight around its changed pixels.
    for (int i = 0; i < runs; ++i) {
      const int x0 = spans[i].G0 * groupColumns;
      const int x1 = std::min(width, spans[i].G1 * groupColumns);
      const int left = NextColumn<true>(band, x0, x1);
      const int right = LastSetColumn(band, x0, x1);
      int top = 0, bottom = n - 1;
      while (NextColumn<true>(rows[top], left, right + 1) > right) ++top;
      while (NextColumn<true>(rows[bottom], left, right + 1) > right) --bottom;
      out[count++] = ScreenRect{left, y0 + top, right - left + 1, bottom - top + 1};
    }
  }
  return count;
}

int BoxesOf(const uint8_t* before, const uint8_t* after, int width, int height,
            const BoxGrain& grain, ScreenRect* out) {
  if (width <= 0 || height <= 0) return 0;
  if (width > MaxPictureWidth) {
    // Wider than the masks: the one rectangle around everything.
    out[0] = ChangedRegion(before, after, width, height);
    return out[0].W > 0 ? 1 : 0;
  }
  int bandRows = std::clamp(grain.BandRows, 1, kMaxBandRows);
  int groupColumns = std::clamp(grain.GroupColumns, 1, MaxPictureWidth);
  for (;;) {
    const int n =
        BoxesOfGrain(before, after, width, height, bandRows, groupColumns, 0, MaxChangedBoxes, out);
    if (n >= 0) return n;
    if (bandRows == kMaxBandRows) break;
    bandRows = std::min(2 * bandRows, kMaxBandRows);
    groupColumns = std::min(2 * groupColumns, MaxPictureWidth);
  }
  // Still too many: at most as many boxes a band as fit.
  const int bands = (height + bandRows - 1) / bandRows;
  return BoxesOfGrain(before, after, width, height, bandRows, groupColumns,
                      std::max(1, MaxChangedBoxes / bands), MaxChangedBoxes, out);
}

}  // namespace

// Measured on the frames of late play, each frame's boxes drawn into a
// shared image and shown through Xvfb with one clip list, the game's and
// the server's time together: bands of 5 rows and groups of 5 columns cost
// 10 to 18 % less than 4 x 4 from 640 x 480 to 1920 x 1080, and as much at
// 2560 x 1440 and 3840 x 2160, where no grain from 2 x 4 to 10 x 5 did
// better. Finer boxes save output pixels, but each costs its rows and its
// rectangle in the display's clip list about as much again.
BoxGrain BoxGrainFor(const ScalePlan& plan) {
  constexpr int kRows = 5, kColumns = 5;
  const int height = plan.PictureHeight;
  if (plan.Place.W == 0 || height <= 0 || plan.RowFrom.size() != static_cast<size_t>(height) + 1 ||
      plan.RowTo.size() != plan.RowFrom.size()) {
    return BoxGrain{};
  }
  // No output row blends picture rows s - 1 and s when the taps reaching
  // row s start where those starting at it do.
  const auto clean = [&plan](int s) {
    return plan.RowFrom[static_cast<size_t>(s)] == plan.RowTo[static_cast<size_t>(s)];
  };
  int best = kRows, distance = kMaxBandRows;
  for (int rows = 2; rows <= 2 * kRows; ++rows) {
    bool all = true;
    for (int s = rows; s < height && all; s += rows) all = clean(s);
    if (all && std::abs(rows - kRows) < distance) {
      best = rows;
      distance = std::abs(rows - kRows);
    }
  }
  return BoxGrain{best, kColumns};
}

int ChangedBoxes(const uint8_t* before, const uint8_t* after, int width, int height,
                 const BoxGrain& grain, ScreenRect* out) {
  return BoxesOf(before, after, width, height, grain, out);
}

int ChangedBoxes(const uint8_t* before, const uint8_t* after, int width, int height,
                 ScreenRect* out) {
  return BoxesOf(before, after, width, height, BoxGrain{}, out);
}
