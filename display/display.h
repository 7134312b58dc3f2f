// The display: the BackBuffer, the PictureBuffer and the BoardTexture, the
// switch between the text console and the 320 x 200 mode, the palette and
// its colour layout, and the bitmap font.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- buffers

constexpr size_t BackBufferBytes = 64000;  // 320 x 200, pixel (x, y) at y * 320 + x
constexpr size_t PictureBytes = 64000;     // same layout as the BackBuffer
constexpr size_t Block64KBytes = 65536;    // 256 x 256, texel (u, v) at v * 256 + u

struct DisplayState {
  uint8_t* BackBuffer = nullptr;     // 16-byte aligned, 64000 bytes
  uint8_t* PictureBuffer = nullptr;  // 64000 bytes, title picture then game picture
  uint8_t* BoardTexture = nullptr;   // 65536 bytes
  bool GraphicsMode = false;
};
extern DisplayState Display;
// Gives back every block that AllocBlock handed out and forgets the buffers,
// so tests start from a machine with none; pointers to old blocks (the
// game's and the renderer's handles of the BoardTexture) must be reset too.
void ResetDisplayState();

// Allocation from the heap; a request that cannot be met ends the program with
// run-time error 203.
uint8_t* AllocBlock(size_t bytes);
// The 64 KiB block of the BoardTexture: all 65536 bytes a 16-bit offset reaches.
uint8_t* AllocBlock64K();
void ClearBlock64K(uint8_t* block);

// Allocates and clears the BackBuffer, then switches to the 320 x 200 mode.
void InitGraphics();
void ClearBackBuffer();
// Hands the 64000 bytes of the BackBuffer to the display.
void ShowBackBuffer();
// Copies a whole 64000-byte picture over the BackBuffer, index 0 included.
void CopyPictureToBackBuffer(const uint8_t* picture);
// Allocates the PictureBuffer (64000 bytes); done once by the title screen.
void AllocPictureBuffer();
// Back to the text console.
void TextMode();

// ---------------------------------------------------------------- palette

// One entry of a palette block as it is stored: a spare byte, then red,
// green and blue, each 0..255, sent to the 6-bit registers shifted right by 2.
struct PaletteEntry {
  uint8_t Spare;
  uint8_t Red;
  uint8_t Green;
  uint8_t Blue;
};
struct PaletteBlock {
  PaletteEntry Entries[256];
};
static_assert(sizeof(PaletteBlock) == 1024);

// Where the fixed colours sit in the game palette: the blocks' shades, then
// two fixed blues at 22 and 23 (23 over the font's first colour), the font,
// and the pictures' own colours.
constexpr int FirstBlockColour = 1;  // kind k: 3k + 1 dark, 3k + 2 medium, 3k + 3 bright
constexpr int FontColourBase = 23;   // glyph pixel value v is drawn as index v + 23
constexpr int FirstPictureColour = 49;

// The font colours stored beside the glyph table; entries 0..25 are used.
extern const PaletteBlock FontPalette;

// Writes one colour register; only the low byte of each argument is sent.
void SetDacEntry(int16_t index, int16_t red, int16_t green, int16_t blue);
// Writes all 256 registers from a palette block (byte 0 of an entry is never
// sent; the others are shifted right by 2).
void LoadPalette(const PaletteBlock& block);
// Merges the font colours into a screen palette at indices 23..48: the title
// screen's ramp of reds and the game screen's ramp of cyan blues.
void TitleFontColours(PaletteBlock& block);
void GameFontColours(PaletteBlock& block);
// Reads the game palette and the game picture from the data file and sets the
// game's colours, the 23 fixed ones included.
void LoadGameScreen();

// ---------------------------------------------------------------- font

// A length-prefixed string of up to 255 code page 437 characters.
struct Text {
  uint8_t Length = 0;
  uint8_t Chars[255] = {};
};
// Builds a Text from a C string (cut at 255 characters).
Text MakeText(const char* characters);

constexpr int GlyphCount = 49;
constexpr int GlyphWidth = 16;
constexpr int GlyphHeight = 22;
constexpr int GlyphRecordBytes = 2 + GlyphWidth * GlyphHeight;  // 354
constexpr uint8_t SpaceAdvance = 14;

// The 49 glyph records: advance, spare byte, then 22 rows of 16 pixel values.
extern const uint8_t GlyphTable[GlyphCount][GlyphRecordBytes];
// The glyph that draws a character (0, the small a, for every unlisted one).
int GlyphIndexOf(uint8_t character);

// Draws one character with the top-left of its 16 x 22 cell at (x, y) of the
// BackBuffer; the result is how far the pen moves.
uint8_t DrawGlyph(int16_t x, int16_t y, uint8_t character);
void DrawText(int16_t x, int16_t y, const Text& text);
// The decimal text of n: a minus sign when negative, no leading zeros.
Text IntToText(int16_t n);
