/*
 * Turns a well into text and back, one row per line. The well is indexed column first, so both
 * directions walk the columns of a fixed row. Writing accepts whatever codes the cells hold, while
 * reading checks each character and tells the caller why a line was refused.
 */
#include "game/well_text.h"

namespace {

constexpr char EmptyCellChar = '.';
constexpr CellCode HighestCellCode = PieceKinds;  // kind k settles as code k + 1

}  // namespace

std::string WellRowText(const WellCells& well, int row) {
  // Starts out all empty, so only settled cells are written: code 3 becomes '3'.
  std::string text(WellColumns, EmptyCellChar);
  for (int c = 0; c < WellColumns; ++c) {
    const CellCode code = well[c][row];
    if (code != 0) text[c] = static_cast<char>('0' + code);
  }
  return text;
}

std::string WellText(const WellCells& well) {
  std::string text;
  text.reserve(WellRows * (WellColumns + 1));
  for (int row = 0; row < WellRows; ++row) text += WellRowText(well, row) + "\n";
  return text;
}

WellRowRead ReadWellRow(std::string_view line, int row, WellCells& well, int& column) {
  if (line.size() != WellColumns) return WellRowRead::WrongLength;
  // Gathered here first, because a bad character may turn up after several good ones.
  CellCode codes[WellColumns];
  for (int c = 0; c < WellColumns; ++c) {
    const char ch = line[c];
    if (ch == EmptyCellChar) {
      codes[c] = 0;
    } else if (ch >= '1' && ch <= static_cast<char>('0' + HighestCellCode)) {
      codes[c] = static_cast<CellCode>(ch - '0');
    } else {
      column = c;
      return WellRowRead::BadCell;
    }
  }
  for (int c = 0; c < WellColumns; ++c) well[c][row] = codes[c];
  return WellRowRead::Taken;
}
