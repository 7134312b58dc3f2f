// The game in a web page: the command line comes from the page's address
// (web/pre.js), and since a page has nothing to exit to, the end of a run
// (the closing screen and a key) starts the next one at the title screen,
// with the program's state as at the first start.
#include <emscripten.h>

#include <new>

#include "game/game.h"
#include "main/main_program.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "platform/text_screen.h"
#include "port/options.h"
#include "web/web.h"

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
      // A playback asked for by the address plays once; the next run is a
      // game of the player's own, and so is a reload (the address loses its
      // options).
      CommandLine.Playback.clear();
      EM_ASM({
        if (window.location.search) window.history.replaceState(null, "", window.location.pathname);
      });
      CommandLine.Best = false;
      ResetProgramState();
      ResetTextScreen();
      WebNewRun();
    }
  }
}
