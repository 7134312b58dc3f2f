// Writes the game's data file: the title palette and picture, the two piece
// sets, and the game palette and picture, 130496 bytes in all.
//
//   make_data <out path>             the data file
//   make_data --preview <directory>  also PPM images of both screens as the
//                                    game shows them (font colours merged,
//                                    fixed colours set, sample texts drawn)
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "scripted/scripted.h"
#include "tools/assets/art_screens.h"
#include "tools/assets/piece_sets.h"

namespace {

struct Screens {
  art::Palette TitlePalette, GamePalette;
  art::Canvas TitlePicture, GamePicture;
};

std::vector<uint8_t> BuildDataFile(Screens& s) {
  art::MakeTitleScreen(s.TitlePalette, s.TitlePicture);
  art::MakeGameScreen(s.GamePalette, s.GamePicture);
  std::vector<uint8_t> file;
  file.reserve(DataFileSize);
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

bool WriteFile(const std::string& path, const void* bytes, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, n, f) == n;
  return std::fclose(f) == 0 && ok;
}

// ---------------------------------------------------------------- preview

// The previews run the game's own display code on the scripted machine: its
// palette merges and fixed colours, its text drawing, the colour registers
// as the game leaves them.
using Dac = std::array<uint8_t, 768>;

// The title screen's registers: its palette with the font's reds merged.
Dac TitleDac(const art::Palette& p) {
  PaletteBlock block;
  std::memcpy(&block, p.Bytes, sizeof block);
  TitleFontColours(block);
  LoadPalette(block);
  return Scripted().Palette;
}

// The game screen's registers, set as the game sets them from the data file.
Dac GameDac(const std::vector<uint8_t>& file) {
  Scripted().Files[DataFileName] = file;
  OpenDataFile(DataFileName);
  std::vector<uint8_t> before(GamePaletteOffset);
  ReadDataBlock(before.data(), before.size());
  AllocPictureBuffer();
  LoadGameScreen();
  CloseDataFile();
  return Scripted().Palette;
}

// Text as the game draws it over a picture.
void PreviewText(std::vector<uint8_t>& pixels, int x, int y, const char* text) {
  uint8_t* const saved = Display.BackBuffer;
  Display.BackBuffer = pixels.data();
  DrawText(static_cast<int16_t>(x), static_cast<int16_t>(y), MakeText(text));
  Display.BackBuffer = saved;
}

bool WritePpm(const std::string& path, const std::vector<uint8_t>& pixels, const Dac& dac) {
  std::string out = "P6\n320 200\n255\n";
  for (uint8_t n : pixels)
    for (int ch = 0; ch < 3; ++ch)
      out.push_back(static_cast<char>((dac[n * 3 + ch] & 63) * 255 / 63));
  return WriteFile(path, out.data(), out.size());
}

bool WritePreviews(const std::string& dir, const Screens& s, const std::vector<uint8_t>& file) {
  bool ok = true;
  const Dac title = TitleDac(s.TitlePalette);
  std::vector<uint8_t> t = s.TitlePicture.Pixels;
  ok &= WritePpm(dir + "/title_picture.ppm", t, title);
  PreviewText(t, art::kTitleNumberX, art::kTitleNumberY, "0");
  PreviewText(t, art::kTitleSpeedX, art::kTitleSpeedY, "medium");
  ok &= WritePpm(dir + "/title.ppm", t, title);
  t = s.TitlePicture.Pixels;
  PreviewText(t, art::kTitleNumberX, art::kTitleNumberY, "1");
  PreviewText(t, art::kTitleSpeedX, art::kTitleSpeedY, "easy");
  ok &= WritePpm(dir + "/title_1_easy.ppm", t, title);

  const Dac game = GameDac(file);
  std::vector<uint8_t> g = s.GamePicture.Pixels;
  ok &= WritePpm(dir + "/game_picture.ppm", g, game);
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
  if (file.size() != DataFileSize) {
    std::fprintf(stderr, "make_data: built %zu bytes instead of %zu\n", file.size(), DataFileSize);
    return 1;
  }
  if (preview) {
    const std::string dir = argv[2];
    if (!WriteFile(dir + "/morvelin.dat", file.data(), file.size()) ||
        !WritePreviews(dir, screens, file)) {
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
