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
