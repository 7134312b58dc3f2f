// The game in a web page: the command line comes from the page's address
// (web/pre.js), and since a page has nothing to exit to, the end of a run
// (the closing screen and a key) starts the next one at the title screen,
// with the program's state as at the first start.
#include <emscripten.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/game_state.h"
#include "game/game.h"
#include "keeping/keeping.h"
#include "main/main_program.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "platform/text_screen.h"
#include "port/options.h"
#include "web/web.h"

// ---------------------------------------------------------------- what the page reads

// The program's own figures for the page and its tests, kept here beside the
// program rather than in the backend, which stands on the seam and the port
// alone.

// The page's table of best games, one game a line: place, rows, speed word,
// piece set, date and the recording's path, separated by tabs. Empty when no
// game is kept.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebBestTable() {
  static std::string text;
  text.clear();
  const std::vector<BestGame> table = LoadBestGames();
  for (size_t i = 0; i < table.size(); ++i) {
    const BestGame& g = table[i];
    text += std::to_string(i + 1) + "\t" + std::to_string(g.Lines) + "\t" +
            SpeedWord(g.DropInterval) + "\t" + std::to_string(g.PieceSetChoice) + "\t" + g.Date +
            "\t" + GamesFolder() + "/" + g.File + "\n";
  }
  return text.c_str();
}

// Where the game stands, for the page's tests and the measuring script,
// while a game runs (empty otherwise): "COLUMN ROW ROTATION KIND LINES",
// then the settled well (20 rows of 10 cell codes, top row first) and the
// piece set (224 bytes in hexadecimal).
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebGameFigures() {
  static std::string text;
  text.clear();
  if (!KitTimerRunning()) return text.c_str();
  const FallingPieceState& p = Game.FallingPiece;
  text = std::to_string(p.Column) + " " + std::to_string(p.Row) + " " + std::to_string(p.Rotation) +
         " " + std::to_string(p.Kind) + " " + std::to_string(Game.LinesCleared) + " ";
  // The page's scripts run while the game waits in a present, when the
  // piece in play is stamped into the well; its cells are never a settled
  // block's, so they are given as empty.
  CellCode well[WellColumns][WellRows];
  std::memcpy(well, Game.Playfield, sizeof well);
  for (int i = 0; i < 4; ++i) {
    const int column = p.Column + PieceDx(p.Kind, p.Rotation, i);
    const int row = p.Row + PieceDy(p.Kind, p.Rotation, i);
    if (column >= 0 && column < WellColumns && row >= 0 && row < WellRows) well[column][row] = 0;
  }
  for (int row = 0; row < WellRows; ++row)
    for (int column = 0; column < WellColumns; ++column)
      text += static_cast<char>('0' + well[column][row] % 10);
  text += " ";
  static const char kHex[] = "0123456789abcdef";
  for (uint8_t b : Game.PieceSet) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text.c_str();
}

// ---------------------------------------------------------------- the program

int main(int argc, char** argv) {
  try {
    StartProgram(argc, argv);
  } catch (const WebRestart&) {
    // --help or --version, or a command line that is refused: the lines are
    // on the console; the game runs as if nothing was given.
    ResetCommandLine();
  }
  for (;;) {
    try {
      try {
        RunMainProgram();
      } catch (const std::bad_alloc&) {
        RunTimeError(RunTimeHeapOverflow, "out of memory");
      }
    } catch (const WebRestart&) {
      // A playback, setup or the list of kept games asked for by the address
      // comes once; the next run is a
      // game of the player's own, and so is a reload (the address loses its
      // options).
      CommandLine.Playback.clear();
      EM_ASM({
        if (window.location.search) window.history.replaceState(null, "", window.location.pathname);
      });
      CommandLine.Best = false;
      CommandLine.Setup = false;
      CommandLine.Games = false;
      ResetProgramState();
      ResetTextScreen();
      WebNewRun();
    }
  }
}
