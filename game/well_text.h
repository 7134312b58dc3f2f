// The well as text, the one way it is written and read: 20 lines of 10
// characters, top row first, '.' for an empty cell and '1' to '7' for a
// cell code. The recordings' closing well, morvelin-sim's closing figures
// and morvelin-frame's board files all use it.
#pragma once

#include <string>
#include <string_view>

#include "data/game_state.h"

using WellCells = CellCode[WellColumns][WellRows];

// One row as its 10 characters.
std::string WellRowText(const WellCells& well, int row);
// The whole well: its 20 rows, top first, each ending in a line break.
std::string WellText(const WellCells& well);

enum class WellRowRead { Taken, WrongLength, BadCell };
// Reads row `row` of `well` from its line (without the line break). On
// BadCell, `column` is the 0-based column of the first character that is
// neither '.' nor a cell code 1 to 7. The row is changed only when taken.
WellRowRead ReadWellRow(std::string_view line, int row, WellCells& well, int& column);
