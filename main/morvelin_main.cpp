#include <new>

#include "game/game.h"
#include "main/main_program.h"
#include "platform/runtime_error.h"

int main(int argc, char** argv) {
  // Memory that cannot be had, wherever the program asked for it, ends the
  // run with the run-time's heap overflow error.
  try {
    StartProgram(argc, argv);
    RunMainProgram();
  } catch (const std::bad_alloc&) {
    RunTimeError(RunTimeHeapOverflow, "out of memory");
  }
}
