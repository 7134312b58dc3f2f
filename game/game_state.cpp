/*
 * Holds the single Game object and rebuilds it in place.
 */
#include <new>

#include "game/game.h"

GameState Game;

void ResetGameState() {
  // The atomic members rule out plain assignment, so the object is destroyed and constructed
  // again.
  Game.~GameState();
  new (&Game) GameState();
}
