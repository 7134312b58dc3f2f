// The textured spans in AVX2: the texels of eight neighbouring pixels
// picked out of a few 16-byte windows of the texture with byte shuffles.
// This file is compiled for AVX2; it runs only where the processor has it.
#include "render/textured_spans.h"

#if MV_RENDER_X86

#ifndef __AVX2__
#error "textured_spans_avx2.cpp is compiled with -mavx2"
#endif

#include <immintrin.h>

namespace raster {
namespace {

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

inline __m256i LeastLaneShuffle(uint16_t step) {
  return static_cast<int16_t>(step) < 0 ? _mm256_set1_epi16(0x0F0E) : _mm256_set1_epi16(0x0100);
}

inline Avx2Steps MakeAvx2Steps(uint16_t stepU, uint16_t stepV) {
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
inline __m256i Windows(const uint8_t* texture, uint32_t a0, uint32_t a1, uint32_t below) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(WindowAt<Wrapping>(texture, a0, below))),
      _mm_loadu_si128(WindowAt<Wrapping>(texture, a1, below)), 1);
}

// The sixteen texels, through windows of `Rows` texture rows starting at
// each group's base row and base column: du and dv are every pixel's
// column and row counted from its group's base (du 0..15, dv 0..Rows - 1).
template <int Rows, bool Wrapping>
inline __m128i WindowTexels(const uint8_t* texture, __m256i du, __m256i dv, __m256i baseColumn,
                            __m256i baseRow) {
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
inline __m128i WindowTexels8(const uint8_t* texture, __m128i du, __m128i dv, __m128i baseColumn,
                             __m128i baseRow) {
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
inline __m128i Texels16(const uint8_t* texture, __m256i cu, __m256i cv, const Avx2Steps& s) {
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
inline __m128i Texels8(const uint8_t* texture, __m128i cu, __m128i cv, const Avx2Steps& s) {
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

inline void Blend16Avx2(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
  _mm_storeu_si128(p, _mm_blendv_epi8(texels, _mm_loadu_si128(p), keep));
}

inline void Blend8Avx2(uint8_t* target, __m128i texels) {
  __m128i* p = reinterpret_cast<__m128i*>(target);
  __m128i keep = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
  _mm_storel_epi64(p, _mm_blendv_epi8(texels, _mm_loadl_epi64(p), keep));
}

// One span: sixteen pixels at a time, and the last 1 to 16 as two groups
// or one, the lanes past the span left as they were. The stores may reach
// up to 15 bytes past the span, which lie inside the buffer on every row
// but the buffer's last; that row is drawn pixel by pixel. Always inlined
// into the row walk: spans are short, and as a call each one paid for
// passing eight arguments and saving registers, and the per-part steps
// were read back from memory.
template <int Rows, bool Checked>
[[gnu::always_inline]] inline void TextureSpanAvx2(uint8_t* __restrict row, int start, int end,
                                                   uint32_t u, uint32_t v, const Avx2Steps& s,
                                                   const uint8_t* __restrict texture,
                                                   bool roomAfter) {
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
void WalkRowsAvx2(RowWalk& walk, const Avx2Steps& s) {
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
void WalkRowsAvx2(RowWalk& w) {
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

}  // namespace

void WalkTexturedRowsAvx2(RowWalk& w) {
  if (WalkOnScreen(w))
    WalkRowsAvx2<true>(w);
  else
    WalkRowsAvx2<false>(w);
}

}  // namespace raster

#endif  // MV_RENDER_X86
