// The closing screen in the window: an emulated 80 x 25 colour text screen
// of 8 x 16 character cells (640 x 400 pixels, shown at 4:3 like the game),
// light grey on black, with a blinking underline cursor at the start of the
// line after the text. The lines written to standard output after the game
// are written here as well; more lines can be added below them for the
// window alone. The same font writes short notices ("PAUSED") into an
// overlay mask. Platform-independent: the real platform shows the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int TextColumns = 80;
constexpr int TextRows = 25;
constexpr int TextCellWidth = 8;
constexpr int TextCellHeight = 16;
constexpr int TextScreenWidth = TextColumns * TextCellWidth;  // 640
constexpr int TextScreenHeight = TextRows * TextCellHeight;   // 400
constexpr uint8_t TextBackground = 0;                         // black
constexpr uint8_t TextForeground = 7;                         // light grey

// The font: code page 437, 16 rows a character, leftmost pixel in bit 7
// (made at build time from a free console font).
extern const uint8_t TextFont[256][16];

struct TextScreenState {
  // The screen's lines from the top, as code page 437 text; a line longer
  // than 80 characters goes on in the next row, and once the screen is full
  // it scrolls up, as a text console does.
  std::vector<std::string> Lines;
};
extern TextScreenState TextScreen;
void ResetTextScreen();

// A line of the closing screen (the caller writes it to standard output).
void TextScreenWriteLine(const char* text);
// A line for the window's text screen only, below what is there.
void TextScreenAppendLine(const char* text);

// The screen as 640 x 400 colour indices (TextBackground, TextForeground),
// with the cursor drawn when `cursorOn`.
void RenderTextScreen(uint8_t* pixels, bool cursorOn);
// The 16 colours of the text mode as 0x00RRGGBB (index 7 light grey
// 0xAAAAAA), the rest black.
void TextScreenColours(uint32_t* colours256);

// `text` in the font into an overlay mask of `width` x `height`: 2 where the
// characters are inked, 1 for a dark box around them with a margin of
// `margin` pixels, row-major.
struct OverlayMask {
  std::vector<uint8_t> Values;
  int Width = 0;
  int Height = 0;
};
OverlayMask RenderOverlayText(const std::string& text, int margin = 4);

// ---------------------------------------------------------------- pages

// A page of the text mode drawn cell by cell, as the setup programs of the
// era drew theirs: a character of code page 437 and a colour attribute per
// cell (foreground in the low four bits, background in the high four, the
// 16 colours of TextScreenColours; no blinking). The port's own screens
// (setup, the list of kept games) are made of these.
namespace TextColour {
constexpr uint8_t Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6,
                  LightGrey = 7, DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11,
                  LightRed = 12, LightMagenta = 13, Yellow = 14, White = 15;
constexpr uint8_t Attribute(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((background << 4) | (foreground & 15));
}
}  // namespace TextColour

// Code page 437's box and block characters the pages draw with.
namespace BoxChar {
constexpr uint8_t Horizontal = 0xC4, Vertical = 0xB3, TopLeft = 0xDA, TopRight = 0xBF,
                  BottomLeft = 0xC0, BottomRight = 0xD9;
constexpr uint8_t DoubleHorizontal = 0xCD, DoubleVertical = 0xBA, DoubleTopLeft = 0xC9,
                  DoubleTopRight = 0xBB, DoubleBottomLeft = 0xC8, DoubleBottomRight = 0xBC;
constexpr uint8_t Shade = 0xB1, Block = 0xDB, ArrowUp = 0x18, ArrowDown = 0x19, ArrowRight = 0x1A,
                  ArrowLeft = 0x1B, Pointer = 0x10;
}  // namespace BoxChar

struct TextCell {
  uint8_t Char = ' ';
  uint8_t Colour = TextColour::Attribute(TextColour::LightGrey, TextColour::Black);
  friend bool operator==(const TextCell&, const TextCell&) = default;
};

struct TextPage {
  TextCell Cells[TextRows][TextColumns];
  int CursorRow = -1;  // the blinking cursor's cell; -1 for none
  int CursorColumn = 0;

  // Every cell a space in `colour`.
  void Clear(uint8_t colour);
  // Code page 437 text from (row, column) on, cut at the right edge; cells
  // outside the page are left out.
  void Put(int row, int column, const std::string& text, uint8_t colour);
  // A rectangle of `code` in `colour`.
  void Fill(int row, int column, int height, int width, uint8_t code, uint8_t colour);
  // Only the colour of a run of cells (the highlighted bar over a line).
  void Paint(int row, int column, int width, uint8_t colour);
  // A frame of single or double lines around the rectangle, its inside left
  // as it is.
  void Frame(int row, int column, int height, int width, uint8_t colour, bool doubleLines);
};

// The page as 640 x 400 colour indices 0..15, the cursor drawn when
// `cursorOn`.
void RenderTextPage(const TextPage& page, uint8_t* pixels, bool cursorOn);
// The page as text, for comparing with a stored reference: 25 rows of its
// characters (box characters as their Unicode forms, in UTF-8), a line with
// "--", then 25 rows of each cell's colour as one hexadecimal digit pair.
std::string TextPageText(const TextPage& page);
