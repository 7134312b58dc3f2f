// Makes the closing screen's 8 x 16 font: reads a PSF console font (version
// 1 or 2, already unpacked) with its Unicode table and writes a C++ source
// file with the bitmap of every code page 437 character the font has, 16
// bytes a character, the top row first and the leftmost pixel in the high
// bit. Characters the font lacks stay blank.
//
//   make_text_font FONT.psf OUT.cpp
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

int Fail(const std::string& why) {
  std::fprintf(stderr, "make_text_font: %s\n", why.c_str());
  return 1;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Decodes one UTF-8 character of a PSF2 table entry; 0xFFFFFFFF at a bad byte.
uint32_t NextUtf8(const std::vector<uint8_t>& b, size_t& at) {
  uint8_t c = b[at++];
  int more = c < 0x80             ? 0
             : (c & 0xE0) == 0xC0 ? 1
             : (c & 0xF0) == 0xE0 ? 2
             : (c & 0xF8) == 0xF0 ? 3
                                  : -1;
  if (more < 0) return 0xFFFFFFFF;
  uint32_t u = more == 0 ? c : c & (0x3F >> more);
  for (int i = 0; i < more && at < b.size(); ++i) u = u << 6 | (b[at++] & 0x3F);
  return u;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: make_text_font FONT.psf OUT.cpp");
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 4) return Fail(std::string("cannot read ") + argv[1]);

  size_t glyphs = 0, height = 0, bytesPerGlyph = 0, start = 0, table = 0;
  bool psf2 = false;
  if (b[0] == 0x36 && b[1] == 0x04) {
    glyphs = (b[2] & 1) ? 512 : 256;
    if (!(b[2] & 2)) return Fail("the font has no Unicode table");
    height = bytesPerGlyph = b[3];
    start = 4;
  } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
    psf2 = true;
    start = Le32(b, 8);
    if (!(Le32(b, 12) & 1)) return Fail("the font has no Unicode table");
    glyphs = Le32(b, 16);
    bytesPerGlyph = Le32(b, 20);
    height = Le32(b, 24);
    if (Le32(b, 28) != 8) return Fail("the font is not 8 pixels wide");
  } else {
    return Fail("not a PSF font");
  }
  if (height != 16 || bytesPerGlyph != 16) return Fail("the font is not 8 x 16");
  table = start + glyphs * bytesPerGlyph;
  if (table > b.size()) return Fail("the font file is cut short");

  uint8_t font[256][16] = {};
  bool have[256] = {};
  size_t at = table;
  for (size_t g = 0; g < glyphs && at < b.size(); ++g) {
    bool sequence = false;  // after the separator, sequences of combining characters
    for (;;) {
      uint32_t u;
      if (psf2) {
        if (at >= b.size()) break;
        if (b[at] == 0xFF) {
          ++at;
          break;
        }
        if (b[at] == 0xFE) {
          ++at;
          sequence = true;
          continue;
        }
        u = NextUtf8(b, at);
      } else {
        if (at + 1 >= b.size()) {
          at = b.size();
          break;
        }
        u = b[at] | b[at + 1] << 8;
        at += 2;
        if (u == 0xFFFF) break;
        if (u == 0xFFFE) {
          sequence = true;
          continue;
        }
      }
      if (sequence) continue;
      int code = UnicodeToCp437(static_cast<char32_t>(u));
      if (code < 0 || have[code]) continue;
      have[code] = true;
      for (int row = 0; row < 16; ++row) font[code][row] = b[start + g * bytesPerGlyph + row];
    }
  }
  for (int c = 32; c < 127; ++c) {
    if (!have[c]) return Fail("the font lacks the printable ASCII character " + std::to_string(c));
  }

  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) return Fail(std::string("cannot write ") + argv[2]);
  std::fprintf(out,
               "// Made at build time by tools/make_text_font from %s.\n"
               "#include \"platform/text_screen.h\"\n\n"
               "const uint8_t TextFont[256][16] = {\n",
               argv[1]);
  for (int c = 0; c < 256; ++c) {
    std::fprintf(out, "    {");
    for (int row = 0; row < 16; ++row) std::fprintf(out, "%s0x%02x", row ? ", " : "", font[c][row]);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "};\n");
  return std::fclose(out) == 0 ? 0 : Fail(std::string("cannot write ") + argv[2]);
}
