// The emulated text screen: where the lines and the cursor land in the
// 640 x 400 picture, long lines and a full screen, and the overlay's mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_screen.h"

namespace {

// The cell at (column, row) as drawn: 16 rows of 8 bits, like the font.
std::vector<uint8_t> Cell(const std::vector<uint8_t>& pixels, int column, int row) {
  std::vector<uint8_t> bits(TextCellHeight);
  for (int y = 0; y < TextCellHeight; ++y) {
    for (int x = 0; x < TextCellWidth; ++x) {
      uint8_t p = pixels[(row * TextCellHeight + y) * TextScreenWidth + column * TextCellWidth + x];
      EXPECT_TRUE(p == TextBackground || p == TextForeground);
      if (p == TextForeground) bits[y] |= 0x80 >> x;
    }
  }
  return bits;
}

std::vector<uint8_t> Glyph(char c) {
  const uint8_t* g = TextFont[static_cast<uint8_t>(c)];
  return {g, g + TextCellHeight};
}

std::vector<uint8_t> Render(const std::vector<std::string>& lines, bool cursor) {
  ResetTextScreen();
  for (const std::string& line : lines) TextScreenWriteLine(line.c_str());
  std::vector<uint8_t> pixels(TextScreenWidth * TextScreenHeight, 99);
  RenderTextScreen(pixels.data(), cursor);
  return pixels;
}

// The row the cursor is on (-1 for none): the only cell with ink in its
// scan lines 13 and 14 that no printable character has there alone.
int CursorRow(const std::vector<uint8_t>& pixels) {
  for (int row = 0; row < TextRows; ++row) {
    const std::vector<uint8_t> cell = Cell(pixels, 0, row);
    if (cell[13] == 0xFF && cell[14] == 0xFF) return row;
  }
  return -1;
}

TEST(TextScreen, EveryPrintableCharacterHasAGlyphAndSpaceIsBlank) {
  for (int c = 33; c < 127; ++c) {
    int ink = 0;
    for (int y = 0; y < TextCellHeight; ++y) ink += TextFont[c][y] != 0;
    EXPECT_GT(ink, 0) << c;
  }
  EXPECT_EQ(Glyph(' '), std::vector<uint8_t>(TextCellHeight, 0));
}

TEST(TextScreen, LinesAndTheCursorTakeTheirRows) {
  struct Case {
    std::vector<std::string> Lines;
    int Column, Row;
    char Shows;
    int Cursor;
  };
  const std::string full(TextColumns, 'x');
  const std::vector<std::string> many = [] {
    std::vector<std::string> v;
    for (int i = 0; i < 30; ++i) v.push_back("line " + std::to_string(i));
    return v;
  }();
  const Case cases[] = {
      {{"You scored 0"}, 0, 0, 'Y', 1}, {{"ab", "", "cd"}, 1, 2, 'd', 3},
      {{full + "yz"}, 1, 1, 'z', 2},  // a long line goes on in the next row
      {{full}, 79, 0, 'x', 1},        // exactly 80 fills one row
      {many, 6, 23, '9', 24},         // a full screen scrolls: the last 24 lines stay
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> pixels = Render(c.Lines, true);
    EXPECT_EQ(Cell(pixels, c.Column, c.Row), Glyph(c.Shows)) << c.Lines.front();
    EXPECT_EQ(CursorRow(pixels), c.Cursor) << c.Lines.front();
    EXPECT_EQ(CursorRow(Render(c.Lines, false)), -1) << "the cursor's off phase";
  }
}

TEST(TextScreen, ExtraLinesGoBelowTheClosingScreen) {
  ResetTextScreen();
  TextScreenWriteLine("You scored 37");
  TextScreenAppendLine("!");
  std::vector<uint8_t> pixels(TextScreenWidth * TextScreenHeight);
  RenderTextScreen(pixels.data(), true);
  EXPECT_EQ(Cell(pixels, 0, 1), Glyph('!'));
  EXPECT_EQ(CursorRow(pixels), 2);
}

TEST(TextScreen, OverlayMaskInksTheTextOnABackdrop) {
  const OverlayMask mask = RenderOverlayText("PAUSED", 4);
  ASSERT_EQ(mask.Width, 6 * TextCellWidth + 8);
  ASSERT_EQ(mask.Height, TextCellHeight + 8);
  ASSERT_EQ(mask.Values.size(), static_cast<size_t>(mask.Width * mask.Height));
  for (int y = 0; y < mask.Height; ++y) {
    for (int x = 0; x < mask.Width; ++x) {
      const uint8_t v = mask.Values[y * mask.Width + x];
      const bool inside = x >= 4 && x < mask.Width - 4 && y >= 4 && y < mask.Height - 4;
      bool ink = false;
      if (inside) {
        const int cx = x - 4, cy = y - 4;
        ink = TextFont[static_cast<uint8_t>("PAUSED"[cx / 8])][cy] & (0x80 >> (cx % 8));
      }
      EXPECT_EQ(v, ink ? 2 : 1) << x << "," << y;
    }
  }
  uint32_t colours[256];
  TextScreenColours(colours);
  EXPECT_EQ(colours[TextBackground], 0x000000u);
  EXPECT_EQ(colours[TextForeground], 0xAAAAAAu);
}

}  // namespace
