// Writes the game's data file: the title palette and picture, the two piece
// sets, and the game palette and picture, 130496 bytes in all.
//
//   make_data <out path>             the data file
//   make_data --preview <directory>  also PPM images of both screens as the
//                                    game shows them (font colours merged,
//                                    fixed colours set, sample texts drawn)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "tools/art_screens.h"
#include "tools/piece_sets.h"

namespace {

// BuildDataFile fills all four members, and the previews then read the same ones, so the images
// show exactly the palettes and pictures that went into the data file.
struct Screens {
  art::Palette TitlePalette, GamePalette;
  art::Canvas TitlePicture, GamePicture;
};

// The order of the appends is the file's layout: no header or marker separates the blocks, so a
// block is found only by the sizes of those before it. Both screens must be made first, since the
// appends copy their bytes.
std::vector<uint8_t> BuildDataFile(Screens& s) {
  art::MakeTitleScreen(s.TitlePalette, s.TitlePicture);
  art::MakeGameScreen(s.GamePalette, s.GamePicture);
  std::vector<uint8_t> file;
  file.reserve(DataFileSize);
  // Copies n bytes without knowing the source's length, so each source must hold at least the size
  // constant passed with it.
  auto append = [&file](const uint8_t* bytes, size_t n) {
    file.insert(file.end(), bytes, bytes + n);
  };
  append(s.TitlePalette.Bytes, TitlePaletteSize);
  append(s.TitlePicture.Pixels.data(), TitlePictureSize);
  append(piece_sets::kClassic.data(), PieceSetSize);
  append(piece_sets::kReverse.data(), PieceSetSize);
  append(s.GamePalette.Bytes, GamePaletteSize);
  append(s.GamePicture.Pixels.data(), GamePictureSize);
  return file;
}

// An existing file is replaced. The fclose result counts too, because buffered bytes may fail to
// reach the disk only then; it stands first in the condition so that the file is closed even after
// a short write.
bool WriteFile(const std::string& path, const void* bytes, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------- preview

// 6-bit register values, as the game's screens set them.
struct Dac {
  uint8_t Rgb[256][3];
};

Dac TitleDac(const art::Palette& p) {
  Dac d{};
  for (int n = 0; n < 256; ++n) {
    const art::Rgb c = p.Get(n);
    // Dropping the low two bits turns 0..255 into 0..63.
    d.Rgb[n][0] = c.R >> 2, d.Rgb[n][1] = c.G >> 2, d.Rgb[n][2] = c.B >> 2;
  }
  // The font's colours replace whatever the picture's palette holds in these 26 entries.
  for (int i = 0; i < 26; ++i) {
    const PaletteEntry& e = FontPalette.Entries[i];
    uint8_t* r = d.Rgb[FontColourBase + i];
    r[0] = e.Red >> 2, r[1] = 40 >> 2, r[2] = 0;
  }
  return d;
}

// Starts from the title's registers and rewrites all three channels of the font entries, so
// nothing of the title's font colours remains. The font's red value drives blue here.
Dac GameDac(const art::Palette& p) {
  Dac d = TitleDac(p);
  for (int i = 0; i < 26; ++i) {
    const PaletteEntry& e = FontPalette.Entries[i];
    uint8_t* r = d.Rgb[FontColourBase + i];
    r[0] = 0, r[1] = e.Green >> 2, r[2] = e.Red >> 2;
  }
  // Already 6-bit values, so they are stored without a shift.
  const uint8_t shades[3] = {37, 50, 63};
  const uint8_t channels[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                  {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  // Fills entries 1 to 21, three shades per colour: k = 3, s = 2 gives entry 12 as (63, 63, 0).
  for (int k = 0; k < 7; ++k)
    for (int s = 0; s < 3; ++s)
      for (int ch = 0; ch < 3; ++ch) d.Rgb[3 * k + 1 + s][ch] = channels[k][ch] * shades[s];
  // Entry 23 is also the first font entry, so this must follow the font loop. Text is unaffected,
  // as PreviewText skips value 0.
  const uint8_t blue22[3] = {40, 40, 63}, blue23[3] = {30, 30, 63};
  std::memcpy(d.Rgb[22], blue22, 3);
  std::memcpy(d.Rgb[23], blue23, 3);
  return d;
}

// Text as the game draws it: value v as index v + 23, 0 transparent.
void PreviewText(std::vector<uint8_t>& pixels, int x, int y, const char* text) {
  for (const char* p = text; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch == ' ') {
      x += SpaceAdvance;
      continue;
    }
    // Byte 0 of a glyph is its advance; the pixels start at byte 2, row by row.
    const uint8_t* glyph = GlyphTable[GlyphIndexOf(ch)];
    for (int r = 0; r < GlyphHeight; ++r)
      for (int c = 0; c < GlyphWidth; ++c) {
        const uint8_t v = glyph[2 + r * GlyphWidth + c];
        // The range check guards only the buffer, not the row: column 320 of row 0 is index 320,
        // the first pixel of row 1. Callers must place text so that it fits.
        const int d = (y + r) * 320 + x + c;
        if (v != 0 && d >= 0 && d < 64000) pixels[d] = static_cast<uint8_t>(v + FontColourBase);
      }
    x += glyph[0];
  }
}

bool WritePpm(const std::string& path, const std::vector<uint8_t>& pixels, const Dac& dac) {
  std::string out = "P6\n320 200\n255\n";
  // Scales 0..63 back to 0..255, rounding down: 63 gives 255 and 32 gives 129.
  for (uint8_t n : pixels)
    for (int ch = 0; ch < 3; ++ch) out.push_back(static_cast<char>(dac.Rgb[n][ch] * 255 / 63));
  return WriteFile(path, out.data(), out.size());
}

bool WritePreviews(const std::string& dir, const Screens& s) {
  // A failed image clears ok but does not stop the later ones from being tried.
  bool ok = true;
  const Dac title = TitleDac(s.TitlePalette);
  std::vector<uint8_t> t = s.TitlePicture.Pixels;
  ok &= WritePpm(dir + "/title_picture.ppm", t, title);
  PreviewText(t, art::kTitleNumberX, art::kTitleNumberY, "0");
  PreviewText(t, art::kTitleSpeedX, art::kTitleSpeedY, "medium");
  ok &= WritePpm(dir + "/title.ppm", t, title);
  // Starts again from the bare picture, since text is only painted over and the earlier sample
  // would show through.
  t = s.TitlePicture.Pixels;
  PreviewText(t, art::kTitleNumberX, art::kTitleNumberY, "1");
  PreviewText(t, art::kTitleSpeedX, art::kTitleSpeedY, "easy");
  ok &= WritePpm(dir + "/title_1_easy.ppm", t, title);

  const Dac game = GameDac(s.GamePalette);
  std::vector<uint8_t> g = s.GamePicture.Pixels;
  ok &= WritePpm(dir + "/game_picture.ppm", g, game);
  // Six characters, the longest text a signed 16-bit number can need.
  PreviewText(g, art::kScoreX, art::kScoreY, "-32768");
  ok &= WritePpm(dir + "/game.ppm", g, game);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const bool preview = argc == 3 && std::strcmp(argv[1], "--preview") == 0;
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: make_data <out path> | make_data --preview <directory>\n");
    return 2;
  }
  Screens screens;
  const std::vector<uint8_t> file = BuildDataFile(screens);
  // Checked before anything is written, so a wrong total leaves an existing file untouched.
  if (file.size() != DataFileSize) {
    std::fprintf(stderr, "make_data: built %zu bytes instead of %zu\n", file.size(), DataFileSize);
    return 1;
  }
  if (preview) {
    const std::string dir = argv[2];
    // The directory must already exist, as fopen creates none. The images are tried only once the
    // data file is written.
    if (!WriteFile(dir + "/morvelin.dat", file.data(), file.size()) ||
        !WritePreviews(dir, screens)) {
      std::fprintf(stderr, "make_data: cannot write into %s\n", dir.c_str());
      return 1;
    }
    return 0;
  }
  if (!WriteFile(argv[1], file.data(), file.size())) {
    std::fprintf(stderr, "make_data: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
