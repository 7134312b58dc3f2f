/*
 * Draws text with the TextFont glyphs into images of one byte a pixel, in two ways, and makes a
 * one-line overlay mask. The line screen gathers text in the global TextScreen, and
 * RenderTextScreen lays it out afresh on each call. A TextPage is a grid of cells with their own
 * colours: its methods change the cells and clip at the edges, while RenderTextPage and
 * TextPageText only read them. Both renderers write the whole image, so the caller's buffer needs
 * TextScreenWidth * TextScreenHeight bytes. The pixels are colour numbers, which TextScreenColours
 * turns into colours.
 */
#include "platform/text_screen.h"

#include <cstring>

TextScreenState TextScreen;

void ResetTextScreen() { TextScreen = TextScreenState{}; }

namespace {

// The rows the lines fill: long lines wrap at 80 columns, and only the last
// 24 rows stay, so that the cursor's row is on the screen too.
std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  for (const std::string& line : TextScreen.Lines) {
    // An empty line still takes a row; the loop below would add none for it.
    if (line.empty()) rows.emplace_back();
    // A line of 200 characters gives rows of 80, 80 and 40; one of exactly 80 gives a single row,
    // with no empty one after it.
    for (size_t at = 0; at < line.size(); at += TextColumns)
      rows.push_back(line.substr(at, TextColumns));
  }
  // With 30 rows and a 25-row screen the first 6 go. Only this copy is cut; TextScreen.Lines keeps
  // the whole text.
  if (rows.size() > TextRows - 1) rows.erase(rows.begin(), rows.end() - (TextRows - 1));
  return rows;
}

// Does no clipping: the row and column must be on the screen, which the limits in Rows ensure.
void DrawCell(uint8_t* pixels, int column, int row, uint8_t code) {
  for (int y = 0; y < TextCellHeight; ++y) {
    uint8_t bits = TextFont[code][y];
    uint8_t* out = pixels + (row * TextCellHeight + y) * TextScreenWidth + column * TextCellWidth;
    // The top bit is the leftmost pixel. From x = 8 on the mask is 0, so a cell column past the
    // eighth is background.
    for (int x = 0; x < TextCellWidth; ++x)
      out[x] = (bits & (0x80 >> x)) ? TextForeground : TextBackground;
  }
}

}  // namespace

void TextScreenWriteLine(const char* text) { TextScreen.Lines.emplace_back(text); }

void TextScreenAppendLine(const char* text) { TextScreen.Lines.emplace_back(text); }

void RenderTextScreen(uint8_t* pixels, bool cursorOn) {
  // Needed because only cells that hold a character are drawn below.
  std::memset(pixels, TextBackground, TextScreenWidth * TextScreenHeight);
  const std::vector<std::string> rows = Rows();
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c)
      DrawCell(pixels, static_cast<int>(c), static_cast<int>(r), static_cast<uint8_t>(rows[r][c]));
  }
  if (!cursorOn) return;
  // The underline cursor: the cell's two bottom-most rows but one, as the
  // VGA text mode draws it (scan lines 13 and 14 of 16).
  const int row = static_cast<int>(rows.size());
  for (int y = 13; y <= 14; ++y)
    std::memset(pixels + (row * TextCellHeight + y) * TextScreenWidth, TextForeground,
                TextCellWidth);
}

void TextScreenColours(uint32_t* colours) {
  // The text mode's 16 colours; the screen uses black and light grey.
  static constexpr uint32_t kColours[16] = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
  };
  // Writes 256 entries, so that an index above 15 also has a defined colour, 0.
  for (int i = 0; i < 256; ++i) colours[i] = i < 16 ? kColours[i] : 0;
}

// The text stays on one row, without wrapping. Ten characters in 9 x 16 cells with a margin of 4
// make a mask of 98 x 24. DrawPicture shows value 1 as the darkened picture and value 2, the
// letters, as bright white.
OverlayMask RenderOverlayText(const std::string& text, int margin) {
  OverlayMask mask;
  mask.Width = static_cast<int>(text.size()) * TextCellWidth + 2 * margin;
  mask.Height = TextCellHeight + 2 * margin;
  mask.Values.assign(static_cast<size_t>(mask.Width) * mask.Height, 1);
  for (size_t i = 0; i < text.size(); ++i) {
    // Through uint8_t, since a plain char may be negative and would index before the font.
    const uint8_t code = static_cast<uint8_t>(text[i]);
    for (int y = 0; y < TextCellHeight; ++y) {
      for (int x = 0; x < TextCellWidth; ++x) {
        if (TextFont[code][y] & (0x80 >> x))
          mask.Values[(margin + y) * mask.Width + margin + static_cast<int>(i) * TextCellWidth +
                      x] = 2;
      }
    }
  }
  return mask;
}

// ---------------------------------------------------------------- pages

void TextPage::Clear(uint8_t colour) {
  // Resets the cells only; the cursor stays where it was.
  for (auto& row : Cells)
    for (TextCell& cell : row) cell = TextCell{' ', colour};
}

void TextPage::Put(int row, int column, const std::string& text, uint8_t colour) {
  if (row < 0 || row >= TextRows) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = column + static_cast<int>(i);
    // Text that starts left of the page loses its first characters: "Hello" at column -2 leaves
    // "llo" from column 0.
    if (c < 0) continue;
    if (c >= TextColumns) break;
    Cells[row][c] = TextCell{static_cast<uint8_t>(text[i]), colour};
  }
}

// A height or width of 0 fills nothing, which Frame relies on for its smallest boxes.
void TextPage::Fill(int row, int column, int height, int width, uint8_t code, uint8_t colour) {
  for (int r = row; r < row + height; ++r) {
    if (r < 0 || r >= TextRows) continue;
    for (int c = column; c < column + width; ++c)
      if (c >= 0 && c < TextColumns) Cells[r][c] = TextCell{code, colour};
  }
}

void TextPage::Paint(int row, int column, int width, uint8_t colour) {
  if (row < 0 || row >= TextRows) return;
  for (int c = column; c < column + width; ++c)
    if (c >= 0 && c < TextColumns) Cells[row][c].Colour = colour;
}

void TextPage::Frame(int row, int column, int height, int width, uint8_t colour, bool doubleLines) {
  // Anything smaller has no room for four separate corners.
  if (height < 2 || width < 2) return;
  using namespace BoxChar;
  const uint8_t h = doubleLines ? DoubleHorizontal : Horizontal;
  const uint8_t v = doubleLines ? DoubleVertical : Vertical;
  const int bottom = row + height - 1;
  const int right = column + width - 1;
  // The edges leave out the corners, which are set last. A frame at row 2 with height 5 has its
  // bottom at row 6 and its sides on rows 3 to 5. The cells inside are not touched.
  Fill(row, column + 1, 1, width - 2, h, colour);
  Fill(bottom, column + 1, 1, width - 2, h, colour);
  Fill(row + 1, column, height - 2, 1, v, colour);
  Fill(row + 1, right, height - 2, 1, v, colour);
  Fill(row, column, 1, 1, doubleLines ? DoubleTopLeft : TopLeft, colour);
  Fill(row, right, 1, 1, doubleLines ? DoubleTopRight : TopRight, colour);
  Fill(bottom, column, 1, 1, doubleLines ? DoubleBottomLeft : BottomLeft, colour);
  Fill(bottom, right, 1, 1, doubleLines ? DoubleBottomRight : BottomRight, colour);
}

void RenderTextPage(const TextPage& page, uint8_t* pixels, bool cursorOn) {
  for (int row = 0; row < TextRows; ++row) {
    for (int column = 0; column < TextColumns; ++column) {
      const TextCell& cell = page.Cells[row][column];
      // The low four bits are the ink and the high four the paper: 0x1F is ink 15 on paper 1.
      const uint8_t ink = cell.Colour & 15;
      const uint8_t paper = static_cast<uint8_t>(cell.Colour >> 4);
      for (int y = 0; y < TextCellHeight; ++y) {
        const uint8_t bits = TextFont[cell.Char][y];
        uint8_t* out =
            pixels + (row * TextCellHeight + y) * TextScreenWidth + column * TextCellWidth;
        for (int x = 0; x < TextCellWidth; ++x) out[x] = (bits & (0x80 >> x)) ? ink : paper;
      }
    }
  }
  // A cursor position off the page hides the cursor, even when cursorOn is set.
  if (!cursorOn || page.CursorRow < 0 || page.CursorRow >= TextRows || page.CursorColumn < 0 ||
      page.CursorColumn >= TextColumns)
    return;
  // The cursor takes the ink of the cell it stands on, so it matches that cell's text.
  const uint8_t ink = page.Cells[page.CursorRow][page.CursorColumn].Colour & 15;
  for (int y = 13; y <= 14; ++y)
    std::memset(pixels + (page.CursorRow * TextCellHeight + y) * TextScreenWidth +
                    page.CursorColumn * TextCellWidth,
                ink, TextCellWidth);
}

namespace {

// The Unicode forms of the characters the pages draw outside ASCII, for the
// reference text; anything else outside ASCII shows as U+00B7.
const char* UnicodeOf(uint8_t code) {
  switch (code) {
    case 0x10:
      return "\u25BA";
    case 0x11:
      return "\u25C4";
    case 0x18:
      return "\u2191";
    case 0x19:
      return "\u2193";
    case 0x1A:
      return "\u2192";
    case 0x1B:
      return "\u2190";
    case 0xB0:
      return "\u2591";
    case 0xB1:
      return "\u2592";
    case 0xB2:
      return "\u2593";
    case 0xB3:
      return "\u2502";
    case 0xBA:
      return "\u2551";
    case 0xBB:
      return "\u2557";
    case 0xBC:
      return "\u255D";
    case 0xBF:
      return "\u2510";
    case 0xC0:
      return "\u2514";
    case 0xC4:
      return "\u2500";
    case 0xC8:
      return "\u255A";
    case 0xC9:
      return "\u2554";
    case 0xCD:
      return "\u2550";
    case 0xD9:
      return "\u2518";
    case 0xDA:
      return "\u250C";
    case 0xDB:
      return "\u2588";
    case 0xFA:
      return "\u00B7";
    case 0xFE:
      return "\u25A0";
    // 0xFA gives the same dot, so the text cannot tell it from an unlisted code.
    default:
      return "\u00B7";
  }
}

}  // namespace

// Gives one line a row of characters, a line "--", then one line a row of colours, so a change of
// colour alone shows up too. The cursor is left out.
std::string TextPageText(const TextPage& page) {
  std::string text;
  for (const auto& row : page.Cells) {
    for (const TextCell& cell : row) {
      if (cell.Char >= 32 && cell.Char < 127) {
        text += static_cast<char>(cell.Char);
      } else {
        // This can add several bytes for one cell, so a byte offset in the line is not a column.
        text += UnicodeOf(cell.Char);
      }
    }
    text += '\n';
  }
  text += "--\n";
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const auto& row : page.Cells) {
    for (const TextCell& cell : row) {
      // Two digits a cell, paper first: 0x1F becomes "1F".
      text += kHex[cell.Colour >> 4];
      text += kHex[cell.Colour & 15];
    }
    text += '\n';
  }
  return text;
}
