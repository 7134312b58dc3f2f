// Placeholders until the game's own operations are written; each does nothing.
#include "game/game.h"

bool MovePiece(bool, int16_t, int16_t, int16_t) { return false; }
void FillTextureRect(int16_t, int16_t, int16_t, int16_t, uint8_t) {}
void DrawCell(int16_t, int16_t, int16_t) {}
void DrawEmptyCell(int16_t, int16_t) {}
void DrawPiece(int16_t, int16_t, int16_t, int16_t) {}
void ErasePiece(int16_t, int16_t, int16_t, int16_t) {}
void RetraceTick() {}
void SeedRandom(uint32_t) {}
int RandomKind() { return 0; }
int (*NextKind)() = RandomKind;
void RunGame() {}
void RunTitleScreen() {}
