// The textured triangle filler: the flat filler's shape rules, with 8.8
// texture coordinates carried down the left edge and across every span.
// Texture coordinates wrap every 256 texels, so every texel address lies
// inside the 64 KiB texture; a texel of value 0 leaves the pixel as it was.
#include <cstdint>
#include <utility>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"

using namespace raster;

namespace {

// A texel coordinate as 8.8: the middle of texel (c mod 256).
inline uint16_t TexelCentre(int16_t c) { return static_cast<uint16_t>((c & 255) * 256 + 128); }

// The row step of a texture coordinate along an edge over n rows: the
// difference's sign from its 16 bits, its low byte times 256, divided by n.
inline int32_t TextureRowStep(int16_t ca, int16_t cb, int32_t n) {
  int16_t difference = Wrap16(static_cast<int32_t>(cb) - ca);
  int32_t dividend = (difference < 0 ? -65536 : 0) + ((difference & 0xFF) << 8);
  return dividend / n;
}

// The per-pixel steps from the full row steps of the left and right edge;
// kept from the previous triangle when the edges' steps do not differ.
inline void SetPixelSteps(int32_t qLeftU, int32_t qLeftV, int32_t qRightU, int32_t qRightV) {
  TriangleSetupRecord& t = TriangleSetup;
  int32_t d = Wrap16(static_cast<int32_t>(t.RightStep) - t.LeftStep);
  if (d == 0) return;
  t.PixelStepU = static_cast<uint16_t>((qRightU - qLeftU) * 128 / d);
  t.PixelStepV = static_cast<uint16_t>((qRightV - qLeftV) * 128 / d);
}

// The texel for running coordinates (u, v): the high byte of v picks the
// row, the high byte of u the column; any 16-bit pair gives an address
// inside the 64 KiB texture.
inline uint32_t TexelIndex(uint32_t u, uint32_t v) { return (v & 0xFF00) | ((u >> 8) & 0xFF); }

// One span, pixel by pixel: pixels Start .. End - 1 of `row` from the 8.8
// coordinates (u, v), each advanced by its own step per pixel. Only bits
// 8..15 of each are looked at, so carries above bit 15 do no harm and the
// texel is that of two independent 16-bit sums.
inline void TextureSpanScalar(uint8_t* __restrict row, int start, int end, uint32_t u, uint32_t v,
                              uint16_t stepU, uint16_t stepV, const uint8_t* __restrict texture) {
  for (int x = start; x < end; ++x) {
    uint8_t texel = texture[TexelIndex(u, v)];
    if (texel != 0) row[x] = texel;
    u += stepU;
    v += stepV;
  }
}

#if defined(__SSE2__) && defined(__x86_64__)

// Four texels whose 16-bit addresses sit side by side in a 64-bit word, as
// the four bytes of the result.
inline uint32_t FetchFour(const uint8_t* __restrict texture, uint64_t indices) {
  return static_cast<uint32_t>(texture[indices & 0xFFFF]) |
         static_cast<uint32_t>(texture[(indices >> 16) & 0xFFFF]) << 8 |
         static_cast<uint32_t>(texture[(indices >> 32) & 0xFFFF]) << 16 |
         static_cast<uint32_t>(texture[indices >> 48]) << 24;
}

// Sixteen pixels at a time: the coordinates of sixteen neighbouring pixels
// in 16-bit lanes (lane additions wrap modulo 65536 each, exactly as the
// running coordinates do), their texel addresses formed in the lanes, the
// texels fetched, and transparent ones replaced by the pixels already there
// before one 16-byte store. The rest of the span goes pixel by pixel.
inline void TextureSpan(uint8_t* __restrict row, int start, int end, uint32_t u, uint32_t v,
                        uint16_t stepU, uint16_t stepV, const uint8_t* __restrict texture,
                        const uint8_t* bufferEnd) {
  int x = start;
  {
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i su = _mm_set1_epi16(static_cast<int16_t>(stepU));
    const __m128i sv = _mm_set1_epi16(static_cast<int16_t>(stepV));
    __m128i uLow =
        _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(u)), _mm_mullo_epi16(lanes, su));
    __m128i vLow =
        _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(v)), _mm_mullo_epi16(lanes, sv));
    __m128i uHigh = _mm_add_epi16(uLow, _mm_slli_epi16(su, 3));
    __m128i vHigh = _mm_add_epi16(vLow, _mm_slli_epi16(sv, 3));
    const __m128i su16 = _mm_slli_epi16(su, 4), sv16 = _mm_slli_epi16(sv, 4);
    const __m128i rowByte = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= end; x += 16) {
      __m128i low = _mm_or_si128(_mm_and_si128(vLow, rowByte), _mm_srli_epi16(uLow, 8));
      __m128i high = _mm_or_si128(_mm_and_si128(vHigh, rowByte), _mm_srli_epi16(uHigh, 8));
      uint64_t t0 =
          FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(low))) |
          static_cast<uint64_t>(FetchFour(
              texture, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(low, low)))))
              << 32;
      uint64_t t1 =
          FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(high))) |
          static_cast<uint64_t>(FetchFour(
              texture, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(high, high)))))
              << 32;
      __m128i texels = _mm_set_epi64x(static_cast<int64_t>(t1), static_cast<int64_t>(t0));
      __m128i* target = reinterpret_cast<__m128i*>(row + x);
      __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(texels, zero), _mm_loadu_si128(target));
      _mm_storeu_si128(target, _mm_or_si128(texels, keep));
      uLow = _mm_add_epi16(uLow, su16), vLow = _mm_add_epi16(vLow, sv16);
      uHigh = _mm_add_epi16(uHigh, su16), vHigh = _mm_add_epi16(vHigh, sv16);
    }
    // The last 1 to 15 pixels: all sixteen lanes fetched (every address is
    // inside the texture), only the span's lanes taken, and the bytes past
    // the span stored back as they were, when they lie inside the buffer.
    int rest = end - x;
    if (rest > 0 && row + x + 16 <= bufferEnd) {
      __m128i low = _mm_or_si128(_mm_and_si128(vLow, rowByte), _mm_srli_epi16(uLow, 8));
      __m128i high = _mm_or_si128(_mm_and_si128(vHigh, rowByte), _mm_srli_epi16(uHigh, 8));
      uint64_t t0 =
          FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(low))) |
          static_cast<uint64_t>(FetchFour(
              texture, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(low, low)))))
              << 32;
      uint64_t t1 =
          FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(high))) |
          static_cast<uint64_t>(FetchFour(
              texture, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(high, high)))))
              << 32;
      __m128i texels = _mm_set_epi64x(static_cast<int64_t>(t1), static_cast<int64_t>(t0));
      const __m128i laneIndex = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      __m128i inSpan = _mm_cmplt_epi8(laneIndex, _mm_set1_epi8(static_cast<char>(rest)));
      texels = _mm_and_si128(texels, inSpan);
      __m128i* target = reinterpret_cast<__m128i*>(row + x);
      __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(texels, zero), _mm_loadu_si128(target));
      _mm_storeu_si128(target, _mm_or_si128(texels, keep));
      return;
    }
    u += static_cast<uint32_t>(x - start) * stepU;
    v += static_cast<uint32_t>(x - start) * stepV;
  }
  TextureSpanScalar(row, x, end, u, v, stepU, stepV, texture);
}

#else

inline void TextureSpan(uint8_t* __restrict row, int start, int end, uint32_t u, uint32_t v,
                        uint16_t stepU, uint16_t stepV, const uint8_t* __restrict texture,
                        const uint8_t*) {
  TextureSpanScalar(row, start, end, u, v, stepU, stepV, texture);
}

#endif

}  // namespace

void FillTexturedSpans() {
  TriangleSetupRecord& t = TriangleSetup;
  if (t.RowsLeft == 0) return;
  int32_t y = t.Y1;
  if (y < 0) {
    if (y + t.RowsLeft <= 0) {
      // The whole part lies above the screen.
      t.LeftPos = AdvancePosition(t.LeftPos, t.RowsLeft, t.LeftStep);
      t.RightPos = AdvancePosition(t.RightPos, t.RowsLeft, t.RightStep);
      t.LeftU = AdvancePosition(t.LeftU, t.RowsLeft, static_cast<int16_t>(t.RowStepU));
      t.LeftV = AdvancePosition(t.LeftV, t.RowsLeft, static_cast<int16_t>(t.RowStepV));
      t.Y1 = Wrap16(y + t.RowsLeft);
      return;
    }
    // Pass over the rows above the screen in one step.
    t.LeftPos = AdvancePosition(t.LeftPos, -y, t.LeftStep);
    t.RightPos = AdvancePosition(t.RightPos, -y, t.RightStep);
    t.LeftU = AdvancePosition(t.LeftU, -y, static_cast<int16_t>(t.RowStepU));
    t.LeftV = AdvancePosition(t.LeftV, -y, static_cast<int16_t>(t.RowStepV));
    t.RowsLeft = Wrap16(t.RowsLeft + y);
    y = 0;
  }
  int32_t rows = t.RowsLeft;
  if (y + rows > Height - 1) {
    if (y >= Height) return;
    rows = Height - y;
  }
  t.Y1 = Wrap16(y + rows);

  uint16_t left = t.LeftPos, right = t.RightPos;
  uint16_t leftU = t.LeftU, leftV = t.LeftV;
  const int16_t leftStep = t.LeftStep, rightStep = t.RightStep;
  const uint16_t rowStepU = t.RowStepU, rowStepV = t.RowStepV;
  const uint16_t pixelStepU = t.PixelStepU, pixelStepV = t.PixelStepV;
  const uint8_t* texture = t.Texture;
  uint8_t* row = Display.BackBuffer + y * Width;
  const uint8_t* bufferEnd = Display.BackBuffer + Width * Height;
  // After the clip above a positive row count keeps to rows y .. 199.
  for (; rows > 0; --rows, row += Width) {
    unsigned l = left >> 7;
    Span span = ClipSpan(l, right >> 7);
    if (span.End > span.Start && texture != nullptr) {
      uint32_t u = leftU, v = leftV;
      if (span.LeftCut) {
        // Start where the edge's own column would have been: the first
        // visible pixel shows the texel it would show on a wider screen.
        u += (512 - l) * pixelStepU;
        v += (512 - l) * pixelStepV;
      }
      TextureSpan(row, span.Start, span.End, u, v, pixelStepU, pixelStepV, texture, bufferEnd);
    }
    left = static_cast<uint16_t>(left + leftStep);
    right = static_cast<uint16_t>(right + rightStep);
    leftU = static_cast<uint16_t>(leftU + rowStepU);
    leftV = static_cast<uint16_t>(leftV + rowStepV);
  }
  t.LeftPos = left;
  t.RightPos = right;
  t.LeftU = leftU;
  t.LeftV = leftV;
  t.RowsLeft = 0;
}

void FillTexturedTriangle() {
  TriangleSetupRecord& t = TriangleSetup;
  if (OffScreen(t)) return;

  // The flat filler's sort, each corner's texture coordinates moving with it.
  auto order = [](int16_t& xa, int16_t& ya, int16_t& ua, int16_t& va, int16_t& xb, int16_t& yb,
                  int16_t& ub, int16_t& vb) {
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
      std::swap(ua, ub);
      std::swap(va, vb);
    }
  };
  order(t.X1, t.Y1, t.U1, t.V1, t.X2, t.Y2, t.U2, t.V2);
  order(t.X2, t.Y2, t.U2, t.V2, t.X3, t.Y3, t.U3, t.V3);
  order(t.X1, t.Y1, t.U1, t.V1, t.X2, t.Y2, t.U2, t.V2);
  if (TooTall(t)) return;

  const int16_t x1 = t.X1, y1 = t.Y1, x2 = t.X2, y2 = t.Y2, x3 = t.X3, y3 = t.Y3;
  const int16_t u1 = t.U1, v1 = t.V1, u2 = t.U2, v2 = t.V2, u3 = t.U3, v3 = t.V3;
  if (y1 < y2) {
    // Pointed top.
    int32_t n12 = y2 - y1, n13 = y3 - y1;
    t.RowsLeft = static_cast<int16_t>(n12);
    t.LeftPos = t.RightPos = EdgePosition(x1);
    int16_t s12 = EdgeStep(x1, y1, x2, y2);
    int16_t s13 = EdgeStep(x1, y1, x3, y3);
    bool longEdgeLeft = s13 < s12;
    t.LeftStep = longEdgeLeft ? s13 : s12;
    t.RightStep = longEdgeLeft ? s12 : s13;
    t.LeftU = TexelCentre(u1);
    t.LeftV = TexelCentre(v1);
    int32_t q12u = TextureRowStep(u1, u2, n12), q12v = TextureRowStep(v1, v2, n12);
    int32_t q13u = TextureRowStep(u1, u3, n13), q13v = TextureRowStep(v1, v3, n13);
    if (longEdgeLeft) {
      t.RowStepU = static_cast<uint16_t>(q13u);
      t.RowStepV = static_cast<uint16_t>(q13v);
      SetPixelSteps(q13u, q13v, q12u, q12v);
    } else {
      t.RowStepU = static_cast<uint16_t>(q12u);
      t.RowStepV = static_cast<uint16_t>(q12v);
      SetPixelSteps(q12u, q12v, q13u, q13v);
    }
    FillTexturedSpans();

    // Lower part. The left edge's texture values run on from the upper part.
    t.RowsLeft = static_cast<int16_t>(y3 - y2);
    if (longEdgeLeft) {
      if (t.RowsLeft != 0) t.RightStep = EdgeStep(x2, y2, x3, y3);
      t.RightPos = EdgePosition(x2);
    } else {
      if (t.RowsLeft != 0) {
        t.LeftStep = EdgeStep(x2, y2, x3, y3);
        t.RowStepU = static_cast<uint16_t>(TextureRowStep(u2, u3, t.RowsLeft));
        t.RowStepV = static_cast<uint16_t>(TextureRowStep(v2, v3, t.RowsLeft));
      }
      t.LeftPos = EdgePosition(x2);
    }
    FillTexturedSpans();
    return;
  }

  // Flat top.
  t.RowsLeft = static_cast<int16_t>(y3 - y1);
  if (t.RowsLeft <= 0) return;
  const int32_t n = t.RowsLeft;
  const bool firstIsLeft = x2 > x1;
  const int16_t xl = firstIsLeft ? x1 : x2, xr = firstIsLeft ? x2 : x1;
  const int16_t ul = firstIsLeft ? u1 : u2, vl = firstIsLeft ? v1 : v2;
  const int16_t ur = firstIsLeft ? u2 : u1, vr = firstIsLeft ? v2 : v1;
  t.LeftPos = EdgePosition(xl);
  t.RightPos = EdgePosition(xr);
  t.LeftStep = EdgeStep(xl, y1, x3, y3);
  t.RightStep = EdgeStep(xr, y1, x3, y3);
  t.LeftU = TexelCentre(ul);
  t.LeftV = TexelCentre(vl);
  int32_t qlu = TextureRowStep(ul, u3, n), qlv = TextureRowStep(vl, v3, n);
  int32_t qru = TextureRowStep(ur, u3, n), qrv = TextureRowStep(vr, v3, n);
  t.RowStepU = static_cast<uint16_t>(qlu);
  t.RowStepV = static_cast<uint16_t>(qlv);
  SetPixelSteps(qlu, qlv, qru, qrv);
  FillTexturedSpans();
}
