/*
 * Passes the arguments to the platform's start-up, then runs the main program.
 */
#include "game/game.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
  PlatformStart(argc, argv);
  RunMainProgram();
}
