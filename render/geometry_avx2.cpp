// The rotation and the projection of the vertices in AVX2, eight vertices
// at a time. The three coordinates of eight vertices, 48 bytes, are sorted
// into one register each by byte shuffles; pmulhw gives the upper 16 bits
// of each signed 16 x 16 product, floor(p / 65536), exactly H; the sums
// wrap in 16-bit lanes and psraw shifts arithmetically, so every lane is
// the rule's result. The results are shuffled back into x, y, z order. The
// projection divides in double precision, four lanes at a time (see
// TruncatedQuotients). This file is compiled for AVX2; it runs only where
// the processor has it.
#include "render/raster.h"
#include "render/render.h"

using raster::Wrap16;

#if MV_RENDER_X86

#ifndef __AVX2__
#error "geometry_avx2.cpp is compiled with -mavx2"
#endif

#include <immintrin.h>

namespace {

// Byte shuffles that take, from the three 16-byte thirds of eight
// vertices, the coordinate c (0 = x, 1 = y, 2 = z) of each: lane i comes
// from 16-bit word 3 i + c, which lies in third (3 i + c) / 8.
struct Sort {
  alignas(16) int8_t Gather[3][3][16];   // [coordinate][third]
  alignas(16) int8_t Scatter[3][3][16];  // [third][coordinate]
};

constexpr Sort MakeSort() {
  Sort s{};
  for (int c = 0; c < 3; ++c)
    for (int third = 0; third < 3; ++third)
      for (int byte = 0; byte < 16; ++byte) {
        // Gathering: lane byte / 2 of coordinate c.
        int word = 3 * (byte / 2) + c;
        s.Gather[c][third][byte] =
            static_cast<int8_t>(word / 8 == third ? (word % 8) * 2 + byte % 2 : -1);
        // Scattering: byte `byte` of third `third` holds word 8 third +
        // byte / 2 of the output, which is coordinate (that word) % 3 of
        // vertex (that word) / 3.
        int out = 8 * third + byte / 2;
        s.Scatter[third][c][byte] =
            static_cast<int8_t>(out % 3 == c ? (out / 3) * 2 + byte % 2 : -1);
      }
  return s;
}
constexpr Sort Sorting = MakeSort();

inline __m128i Pick(__m128i a, __m128i b, __m128i c, const int8_t (&masks)[3][16]) {
  auto mask = [&](int k) { return _mm_load_si128(reinterpret_cast<const __m128i*>(masks[k])); };
  return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, mask(0)), _mm_shuffle_epi8(b, mask(1))),
                      _mm_shuffle_epi8(c, mask(2)));
}

}  // namespace

int raster::RotateVerticesAvx2(const Vertex3* source, ScreenVertex* target, int count,
                               const int16_t* m) {
  static_assert(sizeof(Vertex3) == 6 && sizeof(ScreenVertex) == 6, "three packed 16-bit words");
  __m128i row[3][3];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j) row[k][j] = _mm_set1_epi16(m[3 * k + j]);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i* in = reinterpret_cast<const __m128i*>(source + i);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2);
    const __m128i x = Pick(a, b, c, Sorting.Gather[0]);
    const __m128i y = Pick(a, b, c, Sorting.Gather[1]);
    const __m128i z = Pick(a, b, c, Sorting.Gather[2]);
    __m128i out[3];
    for (int k = 0; k < 3; ++k) {
      __m128i sum =
          _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epi16(x, row[k][0]), _mm_mulhi_epi16(y, row[k][1])),
                        _mm_mulhi_epi16(z, row[k][2]));
      out[k] = _mm_srai_epi16(sum, 3);
    }
    __m128i* result = reinterpret_cast<__m128i*>(target + i);
    for (int third = 0; third < 3; ++third)
      _mm_storeu_si128(result + third, Pick(out[0], out[1], out[2], Sorting.Scatter[third]));
  }
  return i;
}

namespace {

// The truncated quotients a / w of eight lanes, a and w 32-bit: each in
// double precision, then truncated toward zero. Every dividend here lies
// below 2^25 in magnitude and every divisor is a non-zero 16-bit value, so
// a quotient that is not whole lies at least 1 / 32768 from the nearest
// whole number, far more than the rounding of the division (2^25 x 2^-53)
// can move it: the truncation is that of the exact quotient.
inline __m256i TruncatedQuotients(__m256i a, __m256i w) {
  auto half = [](__m128i a4, __m128i w4) {
    return _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(a4), _mm256_cvtepi32_pd(w4)));
  };
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(half(_mm256_castsi256_si128(a), _mm256_castsi256_si128(w))),
      half(_mm256_extracti128_si256(a, 1), _mm256_extracti128_si256(w, 1)), 1);
}

// The low 16 bits of eight 32-bit lanes, in order.
inline __m128i Low16(__m256i v) {
  const __m256i folded = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
  return _mm_packs_epi32(_mm256_castsi256_si128(folded), _mm256_extracti128_si256(folded, 1));
}

}  // namespace

int raster::ProjectVerticesAvx2(ScreenVertex* target, int count, int16_t d, int32_t cx,
                                int32_t cy) {
  const __m128i nearLimit = _mm_set1_epi16(Wrap16(-static_cast<int32_t>(d)));
  const __m128i distance = _mm_set1_epi16(d);
  const __m256i scaleX = _mm256_set1_epi32(520), scaleY = _mm256_set1_epi32(400);
  const __m256i centreX = _mm256_set1_epi32(cx), centreY = _mm256_set1_epi32(cy);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m128i* points = reinterpret_cast<__m128i*>(target + i);
    const __m128i a = _mm_loadu_si128(points), b = _mm_loadu_si128(points + 1),
                  c = _mm_loadu_si128(points + 2);
    const __m128i x = Pick(a, b, c, Sorting.Gather[0]);
    const __m128i y = Pick(a, b, c, Sorting.Gather[1]);
    const __m128i z = Pick(a, b, c, Sorting.Gather[2]);
    // The divisor formed in 16 bits, as the rule has it.
    const __m256i w = _mm256_cvtepi16_epi32(_mm_add_epi16(z, distance));
    const __m256i qx = TruncatedQuotients(_mm256_mullo_epi32(_mm256_cvtepi16_epi32(x), scaleX), w);
    const __m256i qy = TruncatedQuotients(_mm256_mullo_epi32(_mm256_cvtepi16_epi32(y), scaleY), w);
    // Points at or behind the eye keep their rotated coordinates.
    const __m128i projected = _mm_cmpgt_epi16(z, nearLimit);
    const __m128i px = _mm_blendv_epi8(x, Low16(_mm256_add_epi32(qx, centreX)), projected);
    const __m128i py = _mm_blendv_epi8(y, Low16(_mm256_add_epi32(qy, centreY)), projected);
    for (int third = 0; third < 3; ++third)
      _mm_storeu_si128(points + third, Pick(px, py, z, Sorting.Scatter[third]));
  }
  return i;
}

#endif  // MV_RENDER_X86
