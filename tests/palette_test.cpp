// The palette: how stored components reach the 6-bit registers, the two
// screens' merges of the font colours, and the game screen's fixed colours.
#include <gtest/gtest.h>

#include <array>

#include "tests/fixtures.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// The scripted palette is one flat run of bytes, three to a register, so register 7 is read from
// bytes 21 to 23.
Rgb Register(int index) {
  const auto& p = Scripted().Palette;
  return {p[index * 3], p[index * 3 + 1], p[index * 3 + 2]};
}

// The spare byte comes first in an entry. Its filler 0xEE would show up as 59 after the shift if
// the components were read one byte early.
PaletteBlock Filled(uint8_t red, uint8_t green, uint8_t blue) {
  PaletteBlock block;
  for (PaletteEntry& e : block.Entries) e = {0xEE, red, green, blue};
  return block;
}

TEST(LoadPalette, SendsEachComponentShiftedRightByTwoAndNeverTheSpareByte) {
  ResetAllState();
  struct Case {
    uint8_t Stored, Register;
  };
  // The shift drops the low two bits without rounding: 3 becomes 0, 4 becomes 1 and 130 becomes
  // 32.
  for (Case c : {Case{255, 63}, Case{3, 0}, Case{4, 1}, Case{0, 0}, Case{130, 32}}) {
    PaletteBlock block = Filled(c.Stored, c.Stored, c.Stored);
    block.Entries[7].Spare = 0x12;
    LoadPalette(block);
    PaletteBlock other = block;
    for (PaletteEntry& e : other.Entries) e.Spare = 0xFF;
    auto first = Scripted().Palette;
    LoadPalette(other);
    EXPECT_EQ(first, Scripted().Palette) << "the spare byte reached the registers";
    for (int i : {0, 7, 255}) EXPECT_EQ(Register(i), (Rgb{c.Register, c.Register, c.Register}));
  }
}

TEST(SetDacEntry, SendsOnlyTheLowBytes) {
  ResetAllState();
  // Each argument is cut to its low byte: index 0x105 reaches register 5 and red 0x210 arrives as
  // 0x10. Unlike LoadPalette, nothing is shifted here, so callers pass values already in register
  // range.
  SetDacEntry(0x105, 0x210, 0x320, 0x430);
  EXPECT_EQ(Register(5), (Rgb{0x10, 0x20, 0x30}));
}

// The title and game colours that the font entries give, as the registers
// show them.
struct FontColour {
  int Index;
  Rgb Title;
  Rgb Game;
};
// Register 23 is left out because the two screens treat it differently: the title keeps its ramp
// colour there, while the game's fixed colours overwrite it.
const FontColour kFontColours[] = {
    {24, {59, 10, 0}, {0, 59, 59}}, {25, {8, 10, 0}, {0, 4, 8}},    {30, {22, 10, 0}, {0, 16, 22}},
    {34, {30, 10, 0}, {0, 22, 30}}, {42, {51, 10, 0}, {0, 49, 51}}, {43, {55, 10, 0}, {0, 53, 55}},
    {44, {63, 10, 0}, {0, 26, 63}}, {48, {63, 10, 0}, {0, 26, 63}},
};

TEST(TitleFontColours, PutsTheRedRampAt23To48AndLeavesTheRest) {
  ResetAllState();
  PaletteBlock block = Filled(200, 100, 50);
  TitleFontColours(block);
  LoadPalette(block);
  EXPECT_EQ(Register(23), (Rgb{4, 10, 0}));
  for (const FontColour& c : kFontColours) EXPECT_EQ(Register(c.Index), c.Title) << c.Index;
  // Registers on both sides of the ramp, 22 and 49 included, keep the filler: 200, 100 and 50
  // shifted right by two give 50, 25 and 12.
  for (int i : {0, 1, 22, 49, 53, 255}) EXPECT_EQ(Register(i), (Rgb{50, 25, 12})) << i;
  // The merge copies whole entries, spare byte included, with font entry 0 landing on palette
  // entry 23.
  EXPECT_EQ(block.Entries[23].Spare, FontPalette.Entries[0].Spare);
}

TEST(LoadGameScreen, MergesTheCyanRampThenSetsTheFixedColoursAndReadsThePicture) {
  ResetAllState();
  std::vector<uint8_t> file = MakeFixtureDataFile();
  // LoadGameScreen reads on from the current file position, so the file is cut to begin at the
  // game palette, as if the earlier blocks had been consumed.
  Scripted().Files[DataFileName] =
      std::vector<uint8_t>(file.begin() + GamePaletteOffset, file.end());
  AllocPictureBuffer();
  OpenDataFile(DataFileName);
  LoadGameScreen();

  // Seven hues in three brightness steps, 37, 50 and 63; element 0 belongs to register 1, hence
  // the i - 1 below.
  const Rgb blocks[21] = {
      {37, 0, 0},  {50, 0, 0},  {63, 0, 0},  {0, 37, 0},  {0, 50, 0},   {0, 63, 0},   {0, 0, 37},
      {0, 0, 50},  {0, 0, 63},  {37, 37, 0}, {50, 50, 0}, {63, 63, 0},  {0, 37, 37},  {0, 50, 50},
      {0, 63, 63}, {37, 0, 37}, {50, 0, 50}, {63, 0, 63}, {37, 37, 37}, {50, 50, 50}, {63, 63, 63}};
  for (int i = 1; i <= 21; ++i) EXPECT_EQ(Register(i), blocks[i - 1]) << i;
  EXPECT_EQ(Register(22), (Rgb{40, 40, 63}));
  EXPECT_EQ(Register(23), (Rgb{30, 30, 63}));
  for (const FontColour& c : kFontColours) EXPECT_EQ(Register(c.Index), c.Game) << c.Index;
  // The picture's own colours come from the file (fixture entry n is
  // (n, 255 - n, n ^ 0x55)).
  for (int n : {0, 49, 100, 255})
    EXPECT_EQ(Register(n), (Rgb{static_cast<uint8_t>(n >> 2), static_cast<uint8_t>((255 - n) >> 2),
                                static_cast<uint8_t>((n ^ 0x55) >> 2)}))
        << n;
  // The offset counts from the start of the full fixture, so the comparison uses that and not the
  // shortened copy.
  EXPECT_TRUE(std::equal(Display.PictureBuffer, Display.PictureBuffer + PictureBytes,
                         file.begin() + GamePictureOffset));
  // All 256 registers first, then the 23 fixed colours in ascending order.
  std::vector<std::string> colours;
  for (const std::string& call : Scripted().Calls)
    if (call == "SetPalette" || call.rfind("SetColour", 0) == 0) colours.push_back(call);
  // One whole-palette call plus 23 single ones; stopping here on a mismatch keeps the indexing
  // below within bounds.
  ASSERT_EQ(colours.size(), 24u);
  EXPECT_EQ(colours[0], "SetPalette");
  for (int i = 1; i <= 23; ++i) EXPECT_EQ(colours[i], "SetColour " + std::to_string(i));
}

}  // namespace
