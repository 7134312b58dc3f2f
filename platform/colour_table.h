// From palette indices to display colours: the 256 colour registers hold
// 6-bit components; a component v shows as the 8-bit (v << 2) | (v >> 4), so
// 0 stays 0 and 63 becomes 255. Frames are converted through a table of 256
// 32-bit ARGB8888 colours, rebuilt whenever a register is written.
#pragma once

#include <cstddef>
#include <cstdint>

// One 6-bit component as 8 bits; only the low 6 bits of `v` count, as on the
// VGA's DAC.
constexpr uint8_t ExpandDacComponent(uint8_t v) {
  v &= 63;
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// One register as an opaque ARGB8888 colour.
constexpr uint32_t ArgbFromDac(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | static_cast<uint32_t>(ExpandDacComponent(red)) << 16 |
         static_cast<uint32_t>(ExpandDacComponent(green)) << 8 | ExpandDacComponent(blue);
}

// The byte order of the 32-bit pixels: ARGB8888 (blue in the lowest byte)
// or ABGR8888 (red in the lowest byte, which OpenGL on Mesa takes without a
// conversion of its own).
enum class PixelOrder { Argb, Abgr };

constexpr uint32_t PackDac(PixelOrder order, uint8_t red, uint8_t green, uint8_t blue) {
  return order == PixelOrder::Argb ? ArgbFromDac(red, green, blue) : ArgbFromDac(blue, green, red);
}

// Converts a 320 x 200 frame of palette indices into 32-bit pixels in one
// pass; `pitch` is the distance between the destination's rows in bytes (a
// multiple of 4, at least 1280). When `keep` is not null the indices are
// also copied there (64000 bytes) in the same pass.
void ConvertFrame(const uint8_t* indices, const uint32_t table[256], void* destination,
                  size_t pitch, uint8_t* keep = nullptr);
