// The title screen: the title picture with the piece-set number and the speed
// word; F1 (or ";") toggles the piece set, F2 (or "<") steps the speed, any
// other key starts the game.
#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"

namespace {

// The title screen compares codes without telling a scan code from a
// character: F1 and ";" share 59, F2 and "<" share 60.
constexpr uint8_t KeyTogglePieceSet = ScanCode::F1;
constexpr uint8_t KeyStepSpeed = ScanCode::F2;

// A game started without a press of F2 plays at the speed the screen shows.
static_assert(GameState{}.DropInterval == StartingSpeed().DropInterval);

// Lives as long as the program; used only here.
PaletteBlock TitlePalette;

void DrawTitleScreen(const GameSpeed& speed) {
  CopyPictureToBackBuffer(Display.PictureBuffer);
  DrawText(23, 115, IntToText(Game.PieceSetChoice));
  DrawText(220, 115, MakeText(speed.Word));
  ShowBackBuffer();
}

}  // namespace

void RunTitleScreen() {
  const GameSpeed* speed = &StartingSpeed();
  AllocPictureBuffer();
  ReadDataBlock(&TitlePalette, TitlePaletteSize);
  ReadDataBlock(Display.PictureBuffer, TitlePictureSize);
  TitleFontColours(TitlePalette);
  LoadPalette(TitlePalette);

  for (;;) {
    // Nothing changes between keys, so the screen is drawn once per key.
    DrawTitleScreen(*speed);
    uint8_t key = ReadKeyCode();
    if (key == ExtendedKeyCode) key = ReadKeyCode();
    if (key == KeyTogglePieceSet) {
      Game.PieceSetChoice = static_cast<int16_t>(Game.PieceSetChoice ^ 1);
    } else if (key == KeyStepSpeed) {
      speed = &SpeedAfterF2(*speed);
      Game.DropInterval = speed->DropInterval;
    } else {
      break;  // the key that starts the game is consumed here
    }
  }
  ClearBackBuffer();
  ShowBackBuffer();
}
