#include "game/game.h"

int main() { RunMainProgram(); }
