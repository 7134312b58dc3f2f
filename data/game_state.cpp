/*
 * Holds the shared Game and resets it in place.
 */
#include "data/game_state.h"

#include <new>

GameState Game;

void ResetGameState() {
  // Its atomic members rule out assigning a fresh GameState.
  Game.~GameState();
  new (&Game) GameState();
}
