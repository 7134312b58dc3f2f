// The rules the renderer's files share: the choice of inner-loop build, the
// 16-bit wrap, exact division through reciprocals, the fixed-point edge
// rules, the tests that leave a triangle undrawn, and the span clip.
// Internal to the renderer.
//
// The functions here have internal linkage (an unnamed namespace): the
// files of the wider instruction-set builds are compiled with their own
// flags, and an inline function with external linkage compiled there could
// be the one copy the linker keeps for every file, wide instructions and
// all.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "render/render.h"

// The SSE2 and AVX2 loops are built for x86-64, where SSE2 is part of the
// base instruction set; AVX2 is used only where the processor has it.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define MV_RENDER_X86 1
#else
#define MV_RENDER_X86 0
#endif

namespace raster {

constexpr bool HaveSse2Build = MV_RENDER_X86 != 0;

// The build of the inner loops in use; Best until the first use settles it
// on the widest one the processor runs.
extern RenderPath CurrentPath;
RenderPath ResolvePath();

constexpr int Width = 320;
constexpr int Height = 200;

namespace {

inline RenderPath Path() { return CurrentPath != RenderPath::Best ? CurrentPath : ResolvePath(); }

// The low 16 bits of a value, read as signed.
inline int16_t Wrap16(int64_t value) { return static_cast<int16_t>(static_cast<uint16_t>(value)); }

}  // namespace

// Exact truncating division by a small positive n through a multiply: with
// M = ceil(2^35 / n) and e = M n - 2^35 (0 <= e < n), a non-negative
// dividend a below 2^25 gives a M / 2^35 = a / n + a e / (n 2^35), and
// a e < 2^25 x 2^10 = 2^35, so the extra is below 1 / n and cannot lift
// a / n past the next whole number: floor(a M / 2^35) = floor(a / n). A
// negative dividend is divided by its magnitude and the quotient negated,
// which truncates toward zero. Divisors from 1 to 1023 have an entry.
constexpr int ReciprocalLimit = 1024;
constexpr int ReciprocalShift = 35;

struct ReciprocalTable {
  uint64_t M[ReciprocalLimit];
};
constexpr ReciprocalTable MakeReciprocals() {
  ReciprocalTable t{};
  for (uint64_t n = 1; n < ReciprocalLimit; ++n)
    t.M[n] = ((uint64_t{1} << ReciprocalShift) + n - 1) / n;
  return t;
}
inline constexpr ReciprocalTable Reciprocals = MakeReciprocals();

// The span of one row after the clip: columns Start .. End - 1 (empty when
// End <= Start). LeftCut is set when the left end lay left of the screen and
// was moved to column 0.
struct Span {
  int Start;
  int End;
  bool LeftCut;
};

namespace {

// a / n for |a| < 2^25, with m = Reciprocals.M[n]. The sign is taken off
// and put back with an absolute value and a multiplication by +1 or -1,
// not with choices, which the compiler would make branches on a sign that
// changes from call to call.
inline int32_t DivideByReciprocal(int32_t a, uint64_t m) {
  const uint64_t magnitude = static_cast<uint32_t>(std::abs(a));
  const int32_t q = static_cast<int32_t>((magnitude * m) >> ReciprocalShift);
  return q * ((a >> 31) | 1);
}

// a / n truncated toward zero, for |a| < 2^25 and n > 0.
inline int32_t DivideSmall(int32_t a, int32_t n) {
  return n < ReciprocalLimit ? DivideByReciprocal(a, Reciprocals.M[n]) : a / n;
}

// A vertex column as an edge position: X x 128 + 64, 7 fraction bits, taken
// modulo 65536.
inline uint16_t EdgePosition(int16_t x) { return static_cast<uint16_t>(x * 128 + 64); }

// The per-row step of an edge from an upper vertex a to a lower vertex b:
// the column difference times 128 wrapped to 16 bits, divided by the
// positive row count, truncated toward zero.
inline int16_t EdgeStep(int16_t xa, int16_t ya, int16_t xb, int16_t yb) {
  int32_t product = Wrap16((static_cast<int32_t>(xb) - xa) * 128);
  return static_cast<int16_t>(DivideSmall(product, static_cast<int32_t>(yb) - ya));
}

// Adds `rows` steps to a position, modulo 65536.
inline uint16_t AdvancePosition(uint16_t position, int32_t rows, int16_t step) {
  return static_cast<uint16_t>(position +
                               static_cast<uint32_t>(rows) * static_cast<uint32_t>(step));
}

// L and R are the ColumnIndex (0..511) of the row's two edge positions.
// A right end at or past the border stops before column 319; the left end
// is then taken as it is, so a span from left of the screen to past its
// right border stays empty. Otherwise a left end past column 320 lies left
// of the screen and is moved to column 0. Worked out without branches, as
// the spans of thin triangles come and go unpredictably.
inline Span ClipSpan(unsigned left, unsigned right) {
  const unsigned cut = static_cast<unsigned>(right < 320) & static_cast<unsigned>(left > 320);
  const unsigned end = right < 319 ? right : 319;
  return {static_cast<int>(left & (cut - 1)), static_cast<int>(end), cut != 0};
}

// No corner in rows 0..199 or none in columns 0..319 (each coordinate read
// as unsigned, so a negative one counts as outside): nothing to draw.
inline bool OffScreen(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3) {
  auto out = [](int16_t v, unsigned limit) { return static_cast<uint16_t>(v) >= limit; };
  return (out(y1, Height) && out(y2, Height) && out(y3, Height)) ||
         (out(x1, Width) && out(x2, Width) && out(x3, Width));
}

// Rows of the corners sorted by row further apart than a positive 16-bit
// count reaches; such a triangle is left undrawn.
inline bool TooTall(int16_t sortedY1, int16_t sortedY3) {
  return static_cast<int32_t>(sortedY3) - static_cast<int32_t>(sortedY1) > 32767;
}

}  // namespace

// The rotation of whole groups of eight vertices in AVX2, by the rule of
// RotateVertices, with the matrix row by row; the result is how many it
// rotated (the caller rotates the last 0 to 7).
int RotateVerticesAvx2(const Vertex3* source, ScreenVertex* target, int count, const int16_t* m);
// The projection of whole groups of eight target entries in AVX2, by the
// rule of ProjectVertices; the result is how many it projected.
int ProjectVerticesAvx2(ScreenVertex* target, int count, int16_t d, int32_t cx, int32_t cy);

// Sixteen ones, then sixteen zeros: the 16 bytes from LaneMask + 16 - n
// have their first n (0..16) set.
alignas(16) inline constexpr uint8_t LaneMask[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace raster
