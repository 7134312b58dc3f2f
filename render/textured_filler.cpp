// The textured triangle filler: the flat filler's shape rules, with 8.8
// texture coordinates carried down the left edge and across every span.
// Texture coordinates wrap every 256 texels, so every texel address lies
// inside the 64 KiB texture; a texel of value 0 leaves the pixel as it was.
//
// The spans come in three builds that draw the same pixels: pixel by pixel,
// SSE2 (sixteen pixels' texel addresses formed at once, the texels read one
// by one, the transparency blend and the store done for all sixteen) and
// AVX2 (the texels of eight neighbouring pixels picked out of a few 16-byte
// windows of the texture with byte shuffles).
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"

#if MV_RENDER_X86
#include <immintrin.h>
#endif

using namespace raster;

namespace {

// A texel coordinate as 8.8: the middle of texel (c mod 256).
inline uint16_t TexelCentre(int16_t c) { return static_cast<uint16_t>((c & 255) * 256 + 128); }

// The row step of a texture coordinate along an edge over n rows: the
// difference's sign from its 16 bits, its low byte times 256, divided by n.
inline int32_t TextureRowStep(int16_t ca, int16_t cb, int32_t n) {
  int16_t difference = Wrap16(static_cast<int32_t>(cb) - ca);
  int32_t dividend = (difference < 0 ? -65536 : 0) + ((difference & 0xFF) << 8);
  return DivideSmall(dividend, n);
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

// ---------------------------------------------------------------- rows

// One part's walk down its rows, already clipped to rows 0..199: the
// BackBuffer line of the first row, the edges, the left edge's texture
// values and the per-pixel steps. The buffer end bounds the wide stores,
// which may read and write back bytes past a span (never changing them)
// while they stay inside the buffer.
struct RowWalk {
  uint8_t* Row;
  const uint8_t* BufferEnd;
  const uint8_t* Texture;
  int32_t Rows;
  uint16_t Left, Right;
  int16_t LeftStep, RightStep;
  uint16_t LeftU, LeftV;
  uint16_t RowStepU, RowStepV;
  uint16_t StepU, StepV;
};

// The coordinates n pixels further along a span.
inline void Advance(uint32_t& u, uint32_t& v, int n, uint16_t stepU, uint16_t stepV) {
  u += static_cast<uint32_t>(n) * stepU;
  v += static_cast<uint32_t>(n) * stepV;
}

// The span of the walk's current row, after the clip, with its start
// coordinates: those of the left edge, moved on to column 0 when the left
// end was cut there, so that the first visible pixel shows the texel it
// would show on a wider screen.
struct RowSpan {
  int Start, End;
  uint32_t U, V;
};

inline RowSpan CurrentSpan(const RowWalk& w) {
  unsigned l = w.Left >> 7u;
  Span span = ClipSpan(l, w.Right >> 7u);
  RowSpan s = {span.Start, span.End, w.LeftU, w.LeftV};
  if (span.LeftCut) Advance(s.U, s.V, static_cast<int>(512 - l), w.StepU, w.StepV);
  return s;
}

// On to the next row: both edges and the left edge's texture values.
inline void NextRow(RowWalk& w) {
  --w.Rows;
  w.Row += Width;
  w.Left = static_cast<uint16_t>(w.Left + w.LeftStep);
  w.Right = static_cast<uint16_t>(w.Right + w.RightStep);
  w.LeftU = static_cast<uint16_t>(w.LeftU + w.RowStepU);
  w.LeftV = static_cast<uint16_t>(w.LeftV + w.RowStepV);
}

// Every row, with `drawSpan`(row, start, end, u, v) for each non-empty span.
// The walk runs on a local copy, which the byte stores into the BackBuffer
// cannot alias, so that its fields stay in registers.
template <typename DrawSpan>
inline void WalkRows(RowWalk& walk, DrawSpan drawSpan) {
  RowWalk w = walk;
  for (; w.Rows > 0; NextRow(w)) {
    RowSpan s = CurrentSpan(w);
    if (s.End > s.Start) drawSpan(w.Row, s.Start, s.End, s.U, s.V);
  }
  walk = w;
}

// ---------------------------------------------------------------- pixel by pixel

// The texel for running coordinates (u, v): the high byte of v picks the
// row, the high byte of u the column; any 16-bit pair gives an address
// inside the 64 KiB texture.
inline uint32_t TexelIndex(uint32_t u, uint32_t v) { return (v & 0xFF00) | ((u >> 8) & 0xFF); }

// Only bits 8..15 of u and v are looked at, so carries above bit 15 do no
// harm and the texel is that of two independent 16-bit sums.
inline void TextureSpanScalar(uint8_t* __restrict row, int start, int end, uint32_t u, uint32_t v,
                              uint16_t stepU, uint16_t stepV, const uint8_t* __restrict texture) {
  for (int x = start; x < end; ++x) {
    uint8_t texel = texture[TexelIndex(u, v)];
    if (texel != 0) row[x] = texel;
    u += stepU;
    v += stepV;
  }
}

void WalkRowsScalar(RowWalk& w) {
  WalkRows(w, [&](uint8_t* row, int start, int end, uint32_t u, uint32_t v) {
    TextureSpanScalar(row, start, end, u, v, w.StepU, w.StepV, w.Texture);
  });
}

#if MV_RENDER_X86

// ---------------------------------------------------------------- SSE2

// A coordinate pair: u in the low half, v in the high half. Pairs added
// with 16-bit lane additions wrap each half by itself.
inline uint32_t Pair(uint32_t u, uint32_t v) { return (u & 0xFFFF) | (v << 16); }

// Four texels whose 16-bit addresses sit side by side in a 64-bit word, as
// the four bytes of the result.
inline uint32_t FetchFour(const uint8_t* __restrict texture, uint64_t indices) {
  return static_cast<uint32_t>(texture[indices & 0xFFFF]) |
         static_cast<uint32_t>(texture[(indices >> 16) & 0xFFFF]) << 8 |
         static_cast<uint32_t>(texture[(indices >> 32) & 0xFFFF]) << 16 |
         static_cast<uint32_t>(texture[indices >> 48]) << 24;
}

// Eight texels from their eight 16-bit addresses, as the bytes of the result.
inline uint64_t FetchEight(const uint8_t* __restrict texture, __m128i indices) {
  return FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(indices))) |
         static_cast<uint64_t>(FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(
                                                      _mm_unpackhi_epi64(indices, indices)))))
             << 32;
}

// The texel addresses of eight pixels from their coordinate pairs (four in
// each argument): the high bytes of u and v, shifted down to the low bytes
// of the halves and packed, form the 16-bit address (v byte high, u byte
// low) of each pixel.
inline __m128i TexelIndices8(__m128i pairs0, __m128i pairs1) {
  const __m128i highBytes = _mm_set1_epi32(0x00FF00FF);
  return _mm_packus_epi16(_mm_and_si128(_mm_srli_epi32(pairs0, 8), highBytes),
                          _mm_and_si128(_mm_srli_epi32(pairs1, 8), highBytes));
}

// Texels over the pixels at `target`: a texel 0 keeps the pixel there,
// every other one replaces it; one 16-byte or one 8-byte store.
inline void Blend16(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()), _mm_loadu_si128(p));
  _mm_storeu_si128(p, _mm_or_si128(texels, keep));
}
inline void Blend8(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_and_si128(_mm_cmpeq_epi8(texels, _mm_setzero_si128()), _mm_loadl_epi64(p));
  _mm_storel_epi64(p, _mm_or_si128(texels, keep));
}

// Lanes at and after `count` (0..16) set to 0, so that the blend keeps the
// pixels there.
inline __m128i FirstLanes(__m128i texels, int count) {
  return _mm_and_si128(texels,
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(LaneMask + 16 - count)));
}

// The per-part constants of the SSE2 spans: the coordinate pairs of pixels
// 0..15 relative to the first, and sixteen pixels' steps as a pair.
struct Sse2Steps {
  __m128i Offsets[4];
  __m128i Step16;
};

inline Sse2Steps MakeSse2Steps(uint16_t stepU, uint16_t stepV) {
  Sse2Steps s;
  const __m128i step = _mm_set1_epi32(static_cast<int>(Pair(stepU, stepV)));
  const __m128i lanes = _mm_setr_epi32(0, 0x10001, 0x20002, 0x30003);
  const __m128i four = _mm_set1_epi32(static_cast<int>(Pair(4u * stepU, 4u * stepV)));
  s.Offsets[0] = _mm_mullo_epi16(lanes, step);
  for (int i = 1; i < 4; ++i) s.Offsets[i] = _mm_add_epi16(s.Offsets[i - 1], four);
  s.Step16 = _mm_set1_epi32(static_cast<int>(Pair(16u * stepU, 16u * stepV)));
  return s;
}

// Sixteen pixels, then eight, then the last 1 to 7: those fetch four or
// eight texels and leave the lanes past the span as they were, when the 8
// bytes lie inside the buffer, and go pixel by pixel otherwise.
inline void TextureSpanSse2(uint8_t* __restrict row, int start, int end, uint32_t u, uint32_t v,
                            const Sse2Steps& steps, uint16_t stepU, uint16_t stepV,
                            const uint8_t* __restrict texture, const uint8_t* bufferEnd) {
  const __m128i first = _mm_set1_epi32(static_cast<int>(Pair(u, v)));
  __m128i p0 = _mm_add_epi16(first, steps.Offsets[0]);
  __m128i p1 = _mm_add_epi16(first, steps.Offsets[1]);
  __m128i p2 = _mm_add_epi16(first, steps.Offsets[2]);
  __m128i p3 = _mm_add_epi16(first, steps.Offsets[3]);
  int x = start;
  for (; end - x >= 16; x += 16) {
    uint64_t low = FetchEight(texture, TexelIndices8(p0, p1));
    uint64_t high = FetchEight(texture, TexelIndices8(p2, p3));
    Blend16(row + x, _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low)));
    p0 = _mm_add_epi16(p0, steps.Step16), p1 = _mm_add_epi16(p1, steps.Step16);
    p2 = _mm_add_epi16(p2, steps.Step16), p3 = _mm_add_epi16(p3, steps.Step16);
  }
  if (end - x >= 8) {
    Blend8(row + x,
           _mm_cvtsi64_si128(static_cast<int64_t>(FetchEight(texture, TexelIndices8(p0, p1)))));
    p0 = p2, p1 = p3;
    x += 8;
  }
  const int rest = end - x;
  if (rest == 0) return;
  if (row + x + 8 <= bufferEnd) {
    __m128i indices = TexelIndices8(p0, p1);
    uint64_t texels = rest <= 4
                          ? FetchFour(texture, static_cast<uint64_t>(_mm_cvtsi128_si64(indices)))
                          : FetchEight(texture, indices);
    Blend8(row + x, FirstLanes(_mm_cvtsi64_si128(static_cast<int64_t>(texels)), rest));
    return;
  }
  Advance(u, v, x - start, stepU, stepV);
  TextureSpanScalar(row, x, end, u, v, stepU, stepV, texture);
}

void WalkRowsSse2(RowWalk& w) {
  const Sse2Steps steps = MakeSse2Steps(w.StepU, w.StepV);
  WalkRows(w, [&](uint8_t* row, int start, int end, uint32_t u, uint32_t v) {
    TextureSpanSse2(row, start, end, u, v, steps, w.StepU, w.StepV, w.Texture, w.BufferEnd);
  });
}

// ---------------------------------------------------------------- AVX2

#define MV_AVX2 __attribute__((target("avx2")))

// Sixteen pixels are taken as two groups of eight, each group in one
// 128-bit half: 16-bit lanes hold the coordinates, pixels 0..7 in the low
// half and 8..15 in the high half. Within a group the texture columns of
// the eight pixels lie within 16 texels of each other and the texture rows
// within three rows whenever the per-pixel steps are small, which is how
// the slab's front face is drawn. The group's texels are then picked, with
// byte shuffles, out of 16-byte windows of the texture: one per texture row
// that the group touches, each from the group's least column on (moved back
// to column 240 at most, so that the window stays inside its row).

// The per-part constants: the coordinates of pixels 0..15 relative to the
// first, sixteen pixels' steps, and the byte shuffles that copy each
// group's least coordinate (its first pixel's when the step, read as
// signed, is 0 or more, its last pixel's otherwise) to all eight lanes.
struct Avx2Steps {
  __m256i OffsetsU, OffsetsV;
  __m256i Step16U, Step16V;
  __m256i LeastU, LeastV;
  uint16_t StepU, StepV;
};

MV_AVX2 inline __m256i LeastLaneShuffle(uint16_t step) {
  return static_cast<int16_t>(step) < 0 ? _mm256_set1_epi16(0x0F0E) : _mm256_set1_epi16(0x0100);
}

MV_AVX2 inline Avx2Steps MakeAvx2Steps(uint16_t stepU, uint16_t stepV) {
  const __m256i lanes = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  Avx2Steps s;
  s.OffsetsU = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(static_cast<int16_t>(stepU)));
  s.OffsetsV = _mm256_mullo_epi16(lanes, _mm256_set1_epi16(static_cast<int16_t>(stepV)));
  s.Step16U = _mm256_set1_epi16(static_cast<int16_t>(16u * stepU));
  s.Step16V = _mm256_set1_epi16(static_cast<int16_t>(16u * stepV));
  s.LeastU = LeastLaneShuffle(stepU);
  s.LeastV = LeastLaneShuffle(stepV);
  s.StepU = stepU, s.StepV = stepV;
  return s;
}

// The address of a window `below` bytes (0, 256 or 512: zero to two rows)
// below the window at a. Wrapping, it is taken modulo 65536, so that a
// window below texture row 255 is read from row 0 (no group uses it then);
// otherwise the caller has made sure that the rows exist.
template <bool Wrapping>
inline const __m128i* WindowAt(const uint8_t* texture, uint32_t a, uint32_t below) {
  return reinterpret_cast<const __m128i*>(texture + (Wrapping ? (a + below) & 0xFFFF : a + below));
}

// Two 16-byte windows of the texture, one per group, side by side.
template <bool Wrapping>
MV_AVX2 inline __m256i Windows(const uint8_t* texture, uint32_t a0, uint32_t a1, uint32_t below) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(WindowAt<Wrapping>(texture, a0, below))),
      _mm_loadu_si128(WindowAt<Wrapping>(texture, a1, below)), 1);
}

// The sixteen texels, through windows of `Rows` texture rows starting at
// each group's base row and base column: du and dv are every pixel's
// column and row counted from its group's base (du 0..15, dv 0..Rows - 1).
template <int Rows, bool Wrapping>
MV_AVX2 inline __m128i WindowTexels(const uint8_t* texture, __m256i du, __m256i dv,
                                    __m256i baseColumn, __m256i baseRow) {
  const __m256i window = _mm256_or_si256(_mm256_slli_epi16(baseRow, 8), baseColumn);
  const uint32_t a0 = static_cast<uint16_t>(_mm256_extract_epi16(window, 0));
  const uint32_t a1 = static_cast<uint16_t>(_mm256_extract_epi16(window, 8));
  const __m256i pick = _mm256_packus_epi16(du, du);
  __m256i t = _mm256_shuffle_epi8(Windows<Wrapping>(texture, a0, a1, 0), pick);
  if constexpr (Rows >= 2) {
    const __m256i rowOf = _mm256_packus_epi16(dv, dv);
    t = _mm256_blendv_epi8(t, _mm256_shuffle_epi8(Windows<Wrapping>(texture, a0, a1, 256), pick),
                           _mm256_cmpeq_epi8(rowOf, _mm256_set1_epi8(1)));
    if constexpr (Rows >= 3)
      t = _mm256_blendv_epi8(t, _mm256_shuffle_epi8(Windows<Wrapping>(texture, a0, a1, 512), pick),
                             _mm256_cmpeq_epi8(rowOf, _mm256_set1_epi8(2)));
  }
  // Each half's eight texels are in its low 8 bytes.
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(t, 0x08));
}

// The same for the first group alone, eight texels in the low 8 bytes.
template <int Rows, bool Wrapping>
MV_AVX2 inline __m128i WindowTexels8(const uint8_t* texture, __m128i du, __m128i dv,
                                     __m128i baseColumn, __m128i baseRow) {
  const __m128i window = _mm_or_si128(_mm_slli_epi16(baseRow, 8), baseColumn);
  const uint32_t a = static_cast<uint16_t>(_mm_cvtsi128_si32(window));
  const __m128i pick = _mm_packus_epi16(du, du);
  __m128i t = _mm_shuffle_epi8(_mm_loadu_si128(WindowAt<Wrapping>(texture, a, 0)), pick);
  if constexpr (Rows >= 2) {
    const __m128i rowOf = _mm_packus_epi16(dv, dv);
    t = _mm_blendv_epi8(
        t, _mm_shuffle_epi8(_mm_loadu_si128(WindowAt<Wrapping>(texture, a, 256)), pick),
        _mm_cmpeq_epi8(rowOf, _mm_set1_epi8(1)));
    if constexpr (Rows >= 3)
      t = _mm_blendv_epi8(
          t, _mm_shuffle_epi8(_mm_loadu_si128(WindowAt<Wrapping>(texture, a, 512)), pick),
          _mm_cmpeq_epi8(rowOf, _mm_set1_epi8(2)));
  }
  return t;
}

// The texels of sixteen pixels with coordinates cu and cv. Unchecked, the
// caller guarantees that every group fits `Rows` windows whose rows all
// exist. Checked, a group pair that does not fit (columns further apart
// than 16 texels, rows further than three, or coordinates that wrap past
// texel 255 inside a group) has its texels read one by one.
template <int Rows, bool Checked>
MV_AVX2 inline __m128i Texels16(const uint8_t* texture, __m256i cu, __m256i cv,
                                const Avx2Steps& s) {
  const __m256i column = _mm256_srli_epi16(cu, 8), texRow = _mm256_srli_epi16(cv, 8);
  const __m256i baseColumn =
      _mm256_min_epu16(_mm256_shuffle_epi8(column, s.LeastU), _mm256_set1_epi16(240));
  const __m256i baseRow = _mm256_shuffle_epi8(texRow, s.LeastV);
  const __m256i du = _mm256_sub_epi16(column, baseColumn);
  const __m256i dv = _mm256_sub_epi16(texRow, baseRow);
  if constexpr (Checked) {
    const __m256i far = _mm256_or_si256(_mm256_subs_epu16(du, _mm256_set1_epi16(15)),
                                        _mm256_subs_epu16(dv, _mm256_set1_epi16(Rows - 1)));
    if (!_mm256_testz_si256(far, far)) {
      const __m256i index = _mm256_or_si256(
          _mm256_and_si256(cv, _mm256_set1_epi16(static_cast<int16_t>(0xFF00))), column);
      uint64_t low = FetchEight(texture, _mm256_castsi256_si128(index));
      uint64_t high = FetchEight(texture, _mm256_extracti128_si256(index, 1));
      return _mm_set_epi64x(static_cast<int64_t>(high), static_cast<int64_t>(low));
    }
  }
  return WindowTexels<Rows, Checked>(texture, du, dv, baseColumn, baseRow);
}

// The same for the first eight pixels alone.
template <int Rows, bool Checked>
MV_AVX2 inline __m128i Texels8(const uint8_t* texture, __m128i cu, __m128i cv, const Avx2Steps& s) {
  const __m128i column = _mm_srli_epi16(cu, 8), texRow = _mm_srli_epi16(cv, 8);
  const __m128i baseColumn = _mm_min_epu16(
      _mm_shuffle_epi8(column, _mm256_castsi256_si128(s.LeastU)), _mm_set1_epi16(240));
  const __m128i baseRow = _mm_shuffle_epi8(texRow, _mm256_castsi256_si128(s.LeastV));
  const __m128i du = _mm_sub_epi16(column, baseColumn);
  const __m128i dv = _mm_sub_epi16(texRow, baseRow);
  if constexpr (Checked) {
    const __m128i far = _mm_or_si128(_mm_subs_epu16(du, _mm_set1_epi16(15)),
                                     _mm_subs_epu16(dv, _mm_set1_epi16(Rows - 1)));
    if (!_mm_testz_si128(far, far)) {
      const __m128i index =
          _mm_or_si128(_mm_and_si128(cv, _mm_set1_epi16(static_cast<int16_t>(0xFF00))), column);
      return _mm_cvtsi64_si128(static_cast<int64_t>(FetchEight(texture, index)));
    }
  }
  return WindowTexels8<Rows, Checked>(texture, du, dv, baseColumn, baseRow);
}

MV_AVX2 inline void Blend16Avx2(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
  _mm_storeu_si128(p, _mm_blendv_epi8(texels, _mm_loadu_si128(p), keep));
}

MV_AVX2 inline void Blend8Avx2(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
  _mm_storel_epi64(p, _mm_blendv_epi8(texels, _mm_loadl_epi64(p), keep));
}

// One span: sixteen pixels at a time, and the last 1 to 16 as two groups
// or one, the lanes past the span left as they were. The stores may reach
// up to 15 bytes past the span, which lie inside the buffer on every row
// but the buffer's last; that row is drawn pixel by pixel.
template <int Rows, bool Checked>
MV_AVX2 inline void TextureSpanAvx2(uint8_t* __restrict row, int start, int end, uint32_t u,
                                    uint32_t v, const Avx2Steps& s,
                                    const uint8_t* __restrict texture, bool roomAfter) {
  if (!roomAfter) {
    TextureSpanScalar(row, start, end, u, v, s.StepU, s.StepV, texture);
    return;
  }
  __m256i cu = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(u)), s.OffsetsU);
  __m256i cv = _mm256_add_epi16(_mm256_set1_epi16(static_cast<int16_t>(v)), s.OffsetsV);
  uint8_t* p = row + start;
  const int count = end - start;
  for (int block = (count - 1) >> 4; block > 0; --block, p += 16) {
    Blend16Avx2(p, Texels16<Rows, Checked>(texture, cu, cv, s));
    cu = _mm256_add_epi16(cu, s.Step16U);
    cv = _mm256_add_epi16(cv, s.Step16V);
  }
  const int rest = count - ((count - 1) & ~15);
  if (rest > 8) {
    Blend16Avx2(p, FirstLanes(Texels16<Rows, Checked>(texture, cu, cv, s), rest));
  } else {
    Blend8Avx2(p, FirstLanes(Texels8<Rows, Checked>(texture, _mm256_castsi256_si128(cu),
                                                    _mm256_castsi256_si128(cv), s),
                             rest));
  }
}

// True when a coordinate starting at c and advancing by `step` per pixel
// stays clear of a wrap past 65535 (or below 0) over `pixels` pixels, and
// its texel rows (high bytes) leave room for `rows` rows of windows from
// each of them.
inline bool StaysUnwrapped(uint32_t c, int16_t step, int pixels, int rows) {
  const uint32_t first = c & 0xFFFF;
  const uint32_t last = first + static_cast<uint32_t>((pixels - 1) * step);
  const uint32_t roof = static_cast<uint32_t>(257 - rows) * 256;
  // A last value below 0 reads as a large unsigned number.
  return (first < roof) & (last < roof);
}

// True when an edge's positions from `first` on, `rows` of them, all lie
// in columns 0..319 without wrapping: the positions grow in a straight
// line, so both ends in range put every one between them in range, and
// each is then its own 16-bit value.
inline bool EdgeStaysOnScreen(uint16_t first, int16_t step, int32_t rows) {
  const int32_t last = first + (rows - 1) * step;
  constexpr int32_t limit = Width * 128;
  return first < limit && last >= 0 && last < limit;
}

// True when no row of the walk needs the span clip and every row has a row
// below it inside the buffer (the wide stores' room): then each span is
// simply the columns between its edges.
inline bool WalkOnScreen(const RowWalk& w) {
  return w.Rows > 0 && w.BufferEnd - w.Row >= (w.Rows + 1) * Width &&
         EdgeStaysOnScreen(w.Left, w.LeftStep, w.Rows) &&
         EdgeStaysOnScreen(w.Right, w.RightStep, w.Rows);
}

// Every row of the part. Unchecked, a span whose coordinates wrap within
// its blocks of sixteen (lanes past its end included), or that comes so
// near the texture's last row that its windows would reach past it, is
// drawn checked. OnScreen, the walk has been found to pass WalkOnScreen,
// and the clip and the test for room after the span are left out of every
// row.
template <int Rows, bool Checked, bool OnScreen>
MV_AVX2 void WalkRowsAvx2(RowWalk& walk, const Avx2Steps& s) {
  RowWalk w = walk;  // a local copy, as in WalkRows
  const int16_t stepU = static_cast<int16_t>(w.StepU), stepV = static_cast<int16_t>(w.StepV);
  for (; w.Rows > 0; NextRow(w)) {
    RowSpan span = OnScreen ? RowSpan{w.Left >> 7, w.Right >> 7, w.LeftU, w.LeftV} : CurrentSpan(w);
    if (span.End <= span.Start) continue;
    const bool roomAfter = OnScreen || w.Row + 2 * Width <= w.BufferEnd;
    if constexpr (!Checked) {
      const int lanes = (span.End - span.Start + 15) & ~15;
      if (!StaysUnwrapped(span.U, stepU, lanes, 1) || !StaysUnwrapped(span.V, stepV, lanes, Rows)) {
        TextureSpanAvx2<3, true>(w.Row, span.Start, span.End, span.U, span.V, s, w.Texture,
                                 roomAfter);
        continue;
      }
    }
    TextureSpanAvx2<Rows, Checked>(w.Row, span.Start, span.End, span.U, span.V, s, w.Texture,
                                   roomAfter);
  }
  walk = w;
}

// The windows a group needs follow from the steps: over eight pixels a
// column step of at most 548 (in 1/256 texel) moves at most 15 columns
// (255 + 7 x 548 < 16 x 256), and a row step of 0, at most 36 or at most
// 73 keeps to one, two or three rows (255 + 7 x 36 < 2 x 256, 255 + 7 x 73
// < 3 x 256). Larger steps take the checked path.
template <bool OnScreen>
MV_AVX2 void WalkRowsAvx2(RowWalk& w) {
  const Avx2Steps s = MakeAvx2Steps(w.StepU, w.StepV);
  const int stepU = std::abs(static_cast<int16_t>(w.StepU));
  const int stepV = std::abs(static_cast<int16_t>(w.StepV));
  if (stepU > 548)
    WalkRowsAvx2<3, true, OnScreen>(w, s);
  else if (stepV == 0)
    WalkRowsAvx2<1, false, OnScreen>(w, s);
  else if (stepV <= 36)
    WalkRowsAvx2<2, false, OnScreen>(w, s);
  else if (stepV <= 73)
    WalkRowsAvx2<3, false, OnScreen>(w, s);
  else
    WalkRowsAvx2<3, true, OnScreen>(w, s);
}

#undef MV_AVX2

#endif  // MV_RENDER_X86

void WalkTexturedRows(RowWalk& w) {
  switch (Path()) {
#if MV_RENDER_X86
    case RenderPath::Avx2:
      if (WalkOnScreen(w))
        WalkRowsAvx2<true>(w);
      else
        WalkRowsAvx2<false>(w);
      return;
    case RenderPath::Sse2:
      WalkRowsSse2(w);
      return;
#endif
    default:
      WalkRowsScalar(w);
  }
}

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

  RowWalk w = {Display.BackBuffer + y * Width,
               Display.BackBuffer + Width * Height,
               t.Texture,
               rows,
               t.LeftPos,
               t.RightPos,
               t.LeftStep,
               t.RightStep,
               t.LeftU,
               t.LeftV,
               t.RowStepU,
               t.RowStepV,
               t.PixelStepU,
               t.PixelStepV};
  // Without a texture nothing is drawn; the edges are walked all the same.
  if (w.Texture != nullptr) {
    WalkTexturedRows(w);
  } else {
    for (; w.Rows > 0;) NextRow(w);
  }
  t.LeftPos = w.Left;
  t.RightPos = w.Right;
  t.LeftU = w.LeftU;
  t.LeftV = w.LeftV;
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
