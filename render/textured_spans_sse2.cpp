// The textured spans in SSE2, which every x86-64 processor has: sixteen
// pixels' texel addresses formed at once, the texels read one by one, the
// transparency blend and the store done for all sixteen.
#include "render/textured_spans.h"

#if MV_RENDER_X86

#include <emmintrin.h>

namespace raster {
namespace {

// A coordinate pair: u in the low half, v in the high half. Pairs added
// with 16-bit lane additions wrap each half by itself.
inline uint32_t Pair(uint32_t u, uint32_t v) { return (u & 0xFFFF) | (v << 16); }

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

}  // namespace

void WalkTexturedRowsSse2(RowWalk& w) {
  const Sse2Steps steps = MakeSse2Steps(w.StepU, w.StepV);
  WalkRows(w, [&](uint8_t* row, int start, int end, uint32_t u, uint32_t v) {
    TextureSpanSse2(row, start, end, u, v, steps, w.StepU, w.StepV, w.Texture, w.BufferEnd);
  });
}

}  // namespace raster

#endif  // MV_RENDER_X86
