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
    if (line.empty()) rows.emplace_back();
    for (size_t at = 0; at < line.size(); at += TextColumns)
      rows.push_back(line.substr(at, TextColumns));
  }
  if (rows.size() > TextRows - 1) rows.erase(rows.begin(), rows.end() - (TextRows - 1));
  return rows;
}

void DrawCell(uint8_t* pixels, int column, int row, uint8_t code) {
  for (int y = 0; y < TextCellHeight; ++y) {
    uint8_t bits = TextFont[code][y];
    uint8_t* out = pixels + (row * TextCellHeight + y) * TextScreenWidth + column * TextCellWidth;
    for (int x = 0; x < TextCellWidth; ++x)
      out[x] = (bits & (0x80 >> x)) ? TextForeground : TextBackground;
  }
}

}  // namespace

void TextScreenWriteLine(const char* text) { TextScreen.Lines.emplace_back(text); }

void TextScreenAppendLine(const char* text) { TextScreen.Lines.emplace_back(text); }

void RenderTextScreen(uint8_t* pixels, bool cursorOn) {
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
  for (int i = 0; i < 256; ++i) colours[i] = i < 16 ? kColours[i] : 0;
}

OverlayMask RenderOverlayText(const std::string& text, int margin) {
  OverlayMask mask;
  mask.Width = static_cast<int>(text.size()) * TextCellWidth + 2 * margin;
  mask.Height = TextCellHeight + 2 * margin;
  mask.Values.assign(static_cast<size_t>(mask.Width) * mask.Height, 1);
  for (size_t i = 0; i < text.size(); ++i) {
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
