// The flat triangle filler: sorts the corners by row, splits the triangle at
// the middle corner, and fills each part row by row between its left and
// right edge in one colour, every row clipped to the screen. Narrow
// triangles wholly on the screen (the side faces of the blocks, seen almost
// edge-on) take a path of their own without a branch per row.
#include <algorithm>
#include <cstring>
#include <utility>

#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"

#if MV_RENDER_X86
#include <emmintrin.h>
#endif

using namespace raster;

namespace {

// Sets the bytes of the 16 from `p` whose `mask` byte is set (the first n
// of them, for a mask taken from LaneMask) to the colour: the 16 bytes are
// read, merged under the mask and written back, so the bytes past the span
// keep what they held. In an SSE2 register on x86-64, as two 8-byte words
// elsewhere.
#if MV_RENDER_X86
struct SpanColour {
  __m128i Lanes;
  explicit SpanColour(uint8_t colour) : Lanes(_mm_set1_epi8(static_cast<char>(colour))) {}
};
inline void MergeSpan(uint8_t* p, const uint8_t* mask, const SpanColour& colour) {
  const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask));
  const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_or_si128(_mm_and_si128(m, colour.Lanes), _mm_andnot_si128(m, old)));
}
#else
struct SpanColour {
  uint64_t Pattern;
  explicit SpanColour(uint8_t colour) : Pattern(0x0101010101010101ull * colour) {}
};
inline void MergeSpan(uint8_t* p, const uint8_t* mask, const SpanColour& colour) {
  uint64_t m[2], word[2];
  std::memcpy(m, mask, 16);
  std::memcpy(word, p, 16);
  word[0] = (word[0] & ~m[0]) | (colour.Pattern & m[0]);
  word[1] = (word[1] & ~m[1]) | (colour.Pattern & m[1]);
  std::memcpy(p, word, 16);
}
#endif

// Fills `count` bytes from `p` with `colour`. A span shorter than 16 bytes
// with 16 bytes of room from its start is merged (MergeSpan), without a
// branch on its length (the side faces' spans are a few pixels long and
// vary from row to row). Other short spans take a few wide stores that may
// overlap each other but never leave the span, long ones memset.
inline void FillSpan(uint8_t* p, int count, uint8_t colour, bool room) {
  const uint64_t pattern = 0x0101010101010101ull * colour;
  if (count < 16 && room) {
    MergeSpan(p, LaneMask + 16 - count, SpanColour(colour));
    return;
  }
  if (count >= 16) {
    std::memset(p, colour, static_cast<size_t>(count));
    return;
  }
  if (count >= 8) {
    std::memcpy(p, &pattern, 8);
    std::memcpy(p + count - 8, &pattern, 8);
  } else if (count >= 4) {
    std::memcpy(p, &pattern, 4);
    std::memcpy(p + count - 4, &pattern, 4);
  } else if (count >= 2) {
    std::memcpy(p, &pattern, 2);
    std::memcpy(p + count - 2, &pattern, 2);
  } else if (count == 1) {
    *p = colour;
  }
}

// One part of a triangle: rows y .. y + rows - 1 with the edge positions
// given at row y, each row clipped to the screen, or, without Clip, taken
// as the columns between the edges (see InsideColumns).
template <bool Clip>
inline void FillPart(int32_t y, int32_t rows, uint16_t left, uint16_t right, int16_t leftStep,
                     int16_t rightStep, uint8_t colour) {
  if (rows <= 0) return;
  if (y < 0) {
    if (y + rows <= 0) return;  // the whole part lies above the screen
    // Pass over the rows above the screen in one step.
    left = AdvancePosition(left, -y, leftStep);
    right = AdvancePosition(right, -y, rightStep);
    rows += y;
    y = 0;
  }
  if (y >= Height) return;
  if (y + rows > Height) rows = Height - y;
  uint8_t* row = Display.BackBuffer + y * Width;
  const uint8_t* lastRow = Display.BackBuffer + (Height - 1) * Width;
  for (; rows > 0; --rows, row += Width) {
    int start = left >> 7, end = right >> 7;
    if constexpr (Clip) {
      const Span span = ClipSpan(left >> 7, right >> 7);
      start = span.Start, end = span.End;
    }
    // Every row but the buffer's last has 16 bytes of room after any start.
    if (end > start) FillSpan(row + start, end - start, colour, row != lastRow);
    left = static_cast<uint16_t>(left + leftStep);
    right = static_cast<uint16_t>(right + rightStep);
  }
}

// True when every corner lies in columns 0..319 and no two are 256 columns
// or more apart. Then no edge's column difference times 128 wraps in 16
// bits, so each edge's positions run in a straight line from one corner's
// X x 128 + 64 toward the other's, the step truncated toward zero, and
// stay between the two: every span lies within columns 0..319, where the
// clip changes nothing.
inline bool InsideColumns(int16_t x1, int16_t x2, int16_t x3) {
  const auto inside = [](int16_t x) { return static_cast<uint16_t>(x) < Width; };
  if (!inside(x1) || !inside(x2) || !inside(x3)) return false;
  const int16_t least = std::min(x1, std::min(x2, x3));
  const int16_t most = std::max(x1, std::max(x2, x3));
  return most - least < 256;
}

// Sorts the corners by row in three compare-and-exchange steps; corners on
// one row keep their order.
inline void SortCorners(int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2, int16_t& x3,
                        int16_t& y3) {
  auto order = [](int16_t& xa, int16_t& ya, int16_t& xb, int16_t& yb) {
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
  };
  order(x1, y1, x2, y2);
  order(x2, y2, x3, y3);
  order(x1, y1, x2, y2);
}

// The widest column spread of a narrow triangle: no span is longer than
// MergeSpan's 16 bytes.
constexpr int NarrowSpread = 16;

// True when every corner lies on the screen and the corners' columns are
// at most NarrowSpread apart. Then InsideColumns holds, so every row's span
// lies between the least and the most corner column: at most 16 bytes,
// with 16 bytes of room from its start (the rows drawn end above the last
// corner's row, so above row 199, and a row's next 16 bytes run at most
// into the row below). The tests are combined without branches.
inline bool NarrowOnScreen(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  const auto in = [](int16_t v, unsigned limit) {
    return static_cast<unsigned>(static_cast<uint16_t>(v) < limit);
  };
  const int16_t least = std::min(x1, std::min(x2, x3));
  const int16_t most = std::max(x1, std::max(x2, x3));
  return (in(x1, Width) & in(x2, Width) & in(x3, Width) & in(y1, Height) & in(y2, Height) &
          in(y3, Height) & static_cast<unsigned>(most - least <= NarrowSpread)) != 0;
}

// Rows of a narrow triangle from `row` down, edge positions as whole
// numbers (they never wrap, see InsideColumns). Every row is one MergeSpan
// with its count (end less start) clamped at 0, so a row whose edges have
// crossed rewrites its bytes unchanged: no branch on the span, none on its
// length. The mask is taken `count` bytes before fullMask, as start less
// end clamped at 0 from it.
inline void FillNarrowRows(uint8_t* row, int32_t rows, intptr_t left, intptr_t right,
                           intptr_t leftStep, intptr_t rightStep, const SpanColour& colour) {
  const uint8_t* const fullMask = LaneMask + 16;  // less `count` gives `count` ones
  for (const uint8_t* end = row + rows * Width; row != end; row += Width) {
    const intptr_t start = left >> 7;
    MergeSpan(row + start, fullMask + std::min<intptr_t>(start - (right >> 7), 0), colour);
    left += leftStep;
    right += rightStep;
  }
}

// EdgeStep for the corners of narrow triangles on the screen, looked up:
// the column difference (-16..16) times 128 needs no wrap there, and its
// quotient by the row count (0..199; 0 gives 0, as its reciprocal entry
// does) truncated toward zero is what the exact reciprocal division gives.
struct NarrowStepTable {
  int16_t Step[Height][2 * NarrowSpread + 1];
};
constexpr NarrowStepTable MakeNarrowSteps() {
  NarrowStepTable t{};
  for (int n = 1; n < Height; ++n)
    for (int d = -NarrowSpread; d <= NarrowSpread; ++d)
      t.Step[n][d + NarrowSpread] = static_cast<int16_t>(d * 128 / n);
  return t;
}
constexpr NarrowStepTable NarrowSteps = MakeNarrowSteps();

inline int16_t NarrowStep(int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  return NarrowSteps.Step[yb - ya][xb - xa + NarrowSpread];
}

// The parts of a triangle whose corners are sorted by row, each handed to
// `part`(y, rows, left, right, leftStep, rightStep): its first row, its
// row count, and its edges' positions at that row and their steps, where
// `step`(xa, ya, xb, yb) is the step of the edge from corner a down to b.
// A part cut off at the bottom of the screen leaves nothing for the part
// below it to draw, so the lower part's long-edge position can be taken
// straight from the upper part's row count.
template <typename Step, typename Part>
inline void EachPart(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                     Step step, Part part) {
  if (y1 < y2) {
    // Pointed top: both edges leave vertex 1.
    const int32_t upperRows = y2 - y1;
    const uint16_t top = EdgePosition(x1);
    const int16_t s12 = step(x1, y1, x2, y2);
    const int16_t s13 = step(x1, y1, x3, y3);
    const bool longEdgeLeft = s13 < s12;
    part(y1, upperRows, top, top, longEdgeLeft ? s13 : s12, longEdgeLeft ? s12 : s13);

    // Lower part: the side that carried edge 1->2 turns onto edge 2->3;
    // the long edge goes on from where the upper part's rows took it.
    const int32_t lowerRows = y3 - y2;
    if (lowerRows == 0) return;
    const uint16_t longPos = AdvancePosition(top, upperRows, s13);
    const uint16_t middle = EdgePosition(x2);
    const int16_t s23 = step(x2, y2, x3, y3);
    if (longEdgeLeft)
      part(y2, lowerRows, longPos, middle, s13, s23);
    else
      part(y2, lowerRows, middle, longPos, s23, s13);
    return;
  }

  // Flat top.
  const int32_t rows = y3 - y1;
  if (rows <= 0) return;
  if (x2 > x1)
    part(y1, rows, EdgePosition(x1), EdgePosition(x2), step(x1, y1, x3, y3), step(x2, y2, x3, y3));
  else
    part(y1, rows, EdgePosition(x2), EdgePosition(x1), step(x2, y2, x3, y3), step(x1, y1, x3, y3));
}

// A narrow triangle on the screen: the corners sorted by row as
// FillFlatTriangle sorts them, each part's rows without the clip. Its
// positions never wrap, so they pass to FillNarrowRows as whole numbers.
void FillNarrow(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                uint8_t colourByte) {
  SortCorners(x1, y1, x2, y2, x3, y3);
  const SpanColour colour(colourByte);
  EachPart(x1, y1, x2, y2, x3, y3, NarrowStep,
           [colour](int32_t y, int32_t rows, uint16_t left, uint16_t right, int16_t leftStep,
                    int16_t rightStep) {
             FillNarrowRows(Display.BackBuffer + y * Width, rows, left, right, leftStep, rightStep,
                            colour);
           });
}

// The triangle from its corners sorted by row, each part's rows clipped
// unless Clip is false (see InsideColumns).
template <bool Clip>
void FillSorted(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                uint8_t colour) {
  EachPart(x1, y1, x2, y2, x3, y3, EdgeStep,
           [colour](int32_t y, int32_t rows, uint16_t left, uint16_t right, int16_t leftStep,
                    int16_t rightStep) {
             FillPart<Clip>(y, rows, left, right, leftStep, rightStep, colour);
           });
}

// Any other triangle: the corners sorted, each row clipped unless
// InsideColumns shows the clip changes nothing. Kept out of line, so that
// the narrow path's registers are not spent on it.
[[gnu::noinline]] void FillGeneral(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3,
                                   int16_t y3, uint8_t colour) {
  if (OffScreen(x1, y1, x2, y2, x3, y3)) return;
  SortCorners(x1, y1, x2, y2, x3, y3);
  if (TooTall(y1, y3)) return;
  if (InsideColumns(x1, x2, x3))
    FillSorted<false>(x1, y1, x2, y2, x3, y3, colour);
  else
    FillSorted<true>(x1, y1, x2, y2, x3, y3, colour);
}

}  // namespace

// Narrow triangles on the screen take the narrow path, all others the
// general one; both draw the same pixels.
void FillFlatTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      uint16_t colourWord) {
  const uint8_t colour = static_cast<uint8_t>(colourWord);
  if (NarrowOnScreen(x1, y1, x2, y2, x3, y3))
    FillNarrow(x1, y1, x2, y2, x3, y3, colour);
  else
    FillGeneral(x1, y1, x2, y2, x3, y3, colour);
}
