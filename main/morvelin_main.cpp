#include <new>

#include "game/game.h"
#include "platform/runtime_error.h"
#include "port/startup.h"

int main(int argc, char** argv) {
  // Memory that cannot be had, wherever the program asked for it, ends the
  // run with the run-time's heap overflow error.
  try {
    PlatformStart(argc, argv);
    RunMainProgram();
  } catch (const std::bad_alloc&) {
    RunTimeError(RunTimeHeapOverflow, "out of memory");
  }
}
