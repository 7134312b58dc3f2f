// Text on the graphics screens: one glyph at a time, straight into the
// BackBuffer, addressed linearly so that a cell passing column 319 carries on
// at the left of the next row.
#include <cstdio>
#include <cstring>

#include "display/display.h"

namespace {
constexpr uint8_t kSpace = 0x20;
constexpr uint16_t kRowStride = 320;
constexpr uint16_t kRowSkip = kRowStride - GlyphWidth;  // from a row's end to the next row's start

// The offset from a cell's first pixel to its last.
constexpr int kCellExtent = (GlyphHeight - 1) * kRowStride + GlyphWidth - 1;

// A cell that lies wholly in the BackBuffer, without a wrap: each row's
// pixels written straight, the glyph's zeros leaving the bytes under them
// as they were. With no test per pixel, and the glyph table and the buffer
// never overlapping, the compiler merges a whole row at once.
void DrawWholeCell(uint8_t* __restrict out, const uint8_t* __restrict source) {
  for (int row = 0; row < GlyphHeight; ++row, out += kRowStride, source += GlyphWidth)
    for (int column = 0; column < GlyphWidth; ++column) {
      const uint8_t v = source[column];
      out[column] = v != 0 ? static_cast<uint8_t>(v + FontColourBase) : out[column];
    }
}
}  // namespace

uint8_t DrawGlyph(int16_t x, int16_t y, uint8_t character) {
  if (character == kSpace) return SpaceAdvance;
  const uint8_t* glyph = GlyphTable[GlyphIndexOf(character)];
  const uint8_t* source = glyph + 2;
  uint8_t* back = Display.BackBuffer;
  // The offset is kept in 16 bits, as the display memory's offset is: it
  // wraps modulo 65536 whatever x and y are.
  uint16_t d =
      static_cast<uint16_t>(static_cast<uint16_t>(y) * kRowStride + static_cast<uint16_t>(x));
  if (d + kCellExtent < static_cast<int>(BackBufferBytes)) {
    DrawWholeCell(back + d, source);
    return glyph[0];
  }
  for (int row = 0; row < GlyphHeight; ++row) {
    for (int column = 0; column < GlyphWidth; ++column) {
      const uint8_t v = *source++;
      // A pixel whose offset falls past the BackBuffer's last byte (a cell
      // reaching below row 199, or a wrapped offset) is dropped, so nothing
      // is ever written outside the buffer.
      if (v != 0 && d < BackBufferBytes) back[d] = static_cast<uint8_t>(v + FontColourBase);
      d = static_cast<uint16_t>(d + 1);
    }
    d = static_cast<uint16_t>(d + kRowSkip);
  }
  return glyph[0];
}

void DrawText(int16_t x, int16_t y, const Text& text) {
  for (int i = 0; i < text.Length; ++i) {
    const uint8_t advance = DrawGlyph(x, y, text.Chars[i]);
    x = static_cast<int16_t>(static_cast<uint16_t>(x) + advance);
  }
}

Text IntToText(int16_t n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(static_cast<int32_t>(n)));
  return MakeText(digits);
}

Text MakeText(const char* characters) {
  Text text;
  const size_t length = std::strlen(characters);
  text.Length = static_cast<uint8_t>(length < sizeof text.Chars ? length : sizeof text.Chars);
  std::memcpy(text.Chars, characters, text.Length);
  return text;
}
