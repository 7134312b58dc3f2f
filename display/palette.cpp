/*
 * Converts 8-bit palette blocks to 6-bit colour registers and sets the game's own colours. Both
 * font recolourings first merge the font entries into the caller's block, and the result shows
 * only once LoadPalette sends it. LoadGameScreen chains these steps, then overwrites registers 1
 * to 23 directly.
 */
#include "data/data.h"
#include "display/display.h"
#include "platform/platform.h"

namespace {

// The seven kinds' three shades (dark, medium, bright) on the kind's channels,
// as 6-bit components for indices 1 to 21.
constexpr uint8_t kShades[3] = {37, 50, 63};
constexpr uint8_t kChannels[7][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1},
};

constexpr int kFontEntries = 26;  // FontPalette entries 0..25 go to 23..48

void MergeFontPalette(PaletteBlock& block) {
  for (int i = 0; i < kFontEntries; ++i) block.Entries[FontColourBase + i] = FontPalette.Entries[i];
}

}  // namespace

void SetDacEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  PlatformSetColour(static_cast<uint8_t>(index), static_cast<uint8_t>(red),
                    static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

void LoadPalette(const PaletteBlock& block) {
  uint8_t rgb[768];
  for (int n = 0; n < 256; ++n) {
    rgb[n * 3] = block.Entries[n].Red >> 2;
    rgb[n * 3 + 1] = block.Entries[n].Green >> 2;
    rgb[n * 3 + 2] = block.Entries[n].Blue >> 2;
  }
  PlatformSetPalette(rgb);
}

void TitleFontColours(PaletteBlock& block) {
  MergeFontPalette(block);
  // Still an 8-bit value here: LoadPalette sends 40 >> 2 = 10.
  for (int i = 0; i < kFontEntries; ++i) block.Entries[FontColourBase + i].Green = 40;
}

void GameFontColours(PaletteBlock& block) {
  MergeFontPalette(block);
  for (int i = 0; i < kFontEntries; ++i) {
    PaletteEntry& e = block.Entries[FontColourBase + i];
    // Blue takes the red value before red is cleared; green stays as merged.
    e.Blue = e.Red;
    e.Red = 0;
  }
}

void LoadGameScreen() {
  PaletteBlock palette;
  ReadDataBlock(&palette, GamePaletteSize);
  GameFontColours(palette);
  LoadPalette(palette);
  // Must follow LoadPalette, which would overwrite these registers. Kind 3, shade 2 sets index 1 +
  // 9 + 2 = 12 to (63, 63, 0).
  for (int k = 0; k < 7; ++k) {
    for (int shade = 0; shade < 3; ++shade) {
      uint8_t v = kShades[shade];
      SetDacEntry(static_cast<int16_t>(FirstBlockColour + 3 * k + shade), kChannels[k][0] * v,
                  kChannels[k][1] * v, kChannels[k][2] * v);
    }
  }
  SetDacEntry(22, 40, 40, 63);
  SetDacEntry(23, 30, 30, 63);
  // AllocPictureBuffer must have run before this.
  ReadDataBlock(Display.PictureBuffer, GamePictureSize);
}
