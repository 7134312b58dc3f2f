// The well's text form: written and read back the same, and a line that is
// not a row refused with what is wrong, the row left as it was.
#include <gtest/gtest.h>

#include "game/well_text.h"

namespace {

// Checks that a well survives being written as text and read back, and that a bad line changes
// nothing. Rows are text lines of ten cells and a newline, '.' for code 0 and '1' to '7' for the
// rest, while the array is indexed column first. ReadWellRow fills one row of the caller's well
// and reports a bad cell's position through its last argument.
TEST(WellTextTest, AWellReadsBackAsItWasWritten) {
  WellCells well = {};
  for (int c = 0; c < WellColumns; ++c)
    for (int r = 0; r < WellRows; ++r) well[c][r] = static_cast<CellCode>((c + r) % 8);
  const std::string text = WellText(well);
  ASSERT_EQ(text.size(), static_cast<size_t>(WellRows * (WellColumns + 1)));
  EXPECT_EQ(text.substr(0, 11), ".1234567.1\n");
  WellCells read = {};
  for (int r = 0; r < WellRows; ++r) {
    int column = -1;
    // Each row takes 11 characters, so row 2 starts at 22. Only ten are passed, as the newline
    // would make the line too long.
    EXPECT_EQ(ReadWellRow(std::string_view(text).substr(r * 11, 10), r, read, column),
              WellRowRead::Taken);
  }
  for (int c = 0; c < WellColumns; ++c)
    for (int r = 0; r < WellRows; ++r) EXPECT_EQ(read[c][r], well[c][r]) << c << "," << r;
}

TEST(WellTextTest, ALineThatIsNoRowIsRefusedAndTheRowKept) {
  struct Case {
    const char* Line;
    WellRowRead Read;
    int Column;
  };
  // '0' is refused although code 0 exists, because an empty cell is written only as '.'.
  const Case cases[] = {
      {"..........", WellRowRead::Taken, -1},      {"1234567...", WellRowRead::Taken, -1},
      {".........", WellRowRead::WrongLength, -1}, {"...........", WellRowRead::WrongLength, -1},
      {"", WellRowRead::WrongLength, -1},          {"....8.....", WellRowRead::BadCell, 4},
      {"0.........", WellRowRead::BadCell, 0},     {".........x", WellRowRead::BadCell, 9},
      {"... ......", WellRowRead::BadCell, 3},
  };
  for (const Case& c : cases) {
    WellCells well = {};
    // Row 5 starts full of 3s, so cells stored before the fault was found, such as the four dots
    // ahead of the '8', would show up in the "3333333333" check.
    for (int col = 0; col < WellColumns; ++col) well[col][5] = 3;
    int column = -1;
    EXPECT_EQ(ReadWellRow(c.Line, 5, well, column), c.Read) << '"' << c.Line << '"';
    if (c.Read == WellRowRead::BadCell) {
      EXPECT_EQ(column, c.Column) << '"' << c.Line << '"';
    }
    if (c.Read != WellRowRead::Taken) {
      EXPECT_EQ(WellRowText(well, 5), "3333333333") << c.Line;
    }
  }
}

}  // namespace
