// The rules shared by every build of the textured spans: a part's walk down
// its rows, the span of each row with its start coordinates, the texel of a
// coordinate pair, and the pixel-by-pixel span that every build falls back
// on. Each build lives in a file of its own (textured_spans_*.cpp), compiled
// for its instruction set; textured_filler.cpp sets the parts up and picks
// the build. Internal to the renderer; as in raster.h, the functions have
// internal linkage so that no file's copy is compiled with another's flags.
#pragma once

#include <cstdint>

#include "render/raster.h"

#if MV_RENDER_X86
#include <emmintrin.h>
#endif

namespace raster {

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

// The walk of every row of a part, one per build: pixel by pixel, SSE2 and
// AVX2. The last two exist only on x86-64, and AVX2 may run only where the
// processor has it.
void WalkTexturedRowsScalar(RowWalk& w);
void WalkTexturedRowsSse2(RowWalk& w);
void WalkTexturedRowsAvx2(RowWalk& w);

namespace {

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

#if MV_RENDER_X86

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

// Lanes at and after `count` (0..16) set to 0, so that the blend keeps the
// pixels there.
inline __m128i FirstLanes(__m128i texels, int count) {
  return _mm_and_si128(texels,
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(LaneMask + 16 - count)));
}

#endif  // MV_RENDER_X86

}  // namespace

}  // namespace raster
