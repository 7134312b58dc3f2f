// One glyph of the font in its source form: the character it draws, its
// advance, and its picture as 22 text rows of 16 pixel characters.
#pragma once

#include <cstdint>

struct GlyphArt {
  uint8_t Character;
  uint8_t Advance;
  const char* Pixels;
};
