#include "platform/colour_table.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/platform.h"

namespace {

#if defined(__SSE2__)
// Four pixels whose indices are the bytes of `s` (lowest first): four table
// loads straight into vector registers, interleaved into one 16-byte store.
// Measured the quickest of the plain-SSE2 and scalar forms (bench/).
inline void StoreFour(const uint32_t* table, uint32_t s, uint8_t* out) {
  __m128i a0 = _mm_cvtsi32_si128(static_cast<int>(table[s & 255]));
  __m128i a1 = _mm_cvtsi32_si128(static_cast<int>(table[(s >> 8) & 255]));
  __m128i a2 = _mm_cvtsi32_si128(static_cast<int>(table[(s >> 16) & 255]));
  __m128i a3 = _mm_cvtsi32_si128(static_cast<int>(table[s >> 24]));
  __m128i four = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a0, a1), _mm_unpacklo_epi32(a2, a3));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), four);
}
#else
inline void StoreFour(const uint32_t* table, uint32_t s, uint8_t* out) {
  const uint32_t four[4] = {table[s & 255], table[(s >> 8) & 255], table[(s >> 16) & 255],
                            table[s >> 24]};
  std::memcpy(out, four, sizeof four);
}
#endif

template <bool Keep>
void ConvertRows(const uint8_t* indices, const uint32_t table[256], uint8_t* rowOut, size_t pitch,
                 uint8_t* keep) {
  static_assert(ScreenWidth % 8 == 0);
  for (int y = 0; y < ScreenHeight; ++y, indices += ScreenWidth, rowOut += pitch) {
    if constexpr (std::endian::native != std::endian::little) {
      auto* out = reinterpret_cast<uint32_t*>(rowOut);
      for (int x = 0; x < ScreenWidth; ++x) out[x] = table[indices[x]];
      if constexpr (Keep) std::memcpy(keep + y * ScreenWidth, indices, ScreenWidth);
      continue;
    }
    // Eight pixels a step: two 32-bit loads of indices (kept with one 8-byte
    // store when asked), eight table loads, two 16-byte stores.
    for (int x = 0; x < ScreenWidth; x += 8) {
      uint32_t s[2];
      std::memcpy(s, indices + x, 8);
      if constexpr (Keep) std::memcpy(keep + y * ScreenWidth + x, s, 8);
      StoreFour(table, s[0], rowOut + x * 4);
      StoreFour(table, s[1], rowOut + x * 4 + 16);
    }
  }
}

}  // namespace

void ConvertFrame(const uint8_t* indices, const uint32_t table[256], void* destination,
                  size_t pitch, uint8_t* keep) {
  auto* out = static_cast<uint8_t*>(destination);
  if (keep != nullptr) {
    ConvertRows<true>(indices, table, out, pitch, keep);
  } else {
    ConvertRows<false>(indices, table, out, pitch, nullptr);
  }
}
