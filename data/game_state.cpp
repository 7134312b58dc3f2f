#include <new>

#include "data/game_state.h"

GameState Game;

void ResetGameState() {
  Game.~GameState();
  new (&Game) GameState();
}
