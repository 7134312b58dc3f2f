// Fuzzes the data file and everything it feeds: the title screen, the piece
// sets with any offsets, the palettes and pictures, then a few turns of a
// game with keys and ticks taken from the input. The input is a few control
// bytes followed by the data file's contents.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tests/fixtures.h"

namespace {

struct Control {
  const uint8_t* Bytes;
  size_t Size;
  size_t At = 0;
  uint8_t Next() { return Size == 0 ? 0 : Bytes[At++ % Size]; }
};

// Key codes the game knows, and a few it does not.
constexpr uint8_t kKeys[] = {27, 13, 32, 59, 60, 'K', 'a'};
constexpr uint8_t kScans[] = {72, 75, 77, 80, 59, 60, 61, 71};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kControlBytes = 16;
  if (size < kControlBytes) return 0;
  static Control control{nullptr, 0};
  control = Control{data, kControlBytes};

  ResetAllState();
  Scripted().LogCalls = false;
  Scripted().FrameLimit = 0;
  Scripted().Files[DataFileName].assign(data + kControlBytes, data + size);

  // Title screen: up to three option keys, then a key that starts the game.
  for (int i = control.Next() % 4; i > 0; --i) ScriptedPushExtended(control.Next() & 1 ? 59 : 60);
  ScriptedPushChar(13);
  Scripted().OnPresent = [] {
    if (!Scripted().Tick) return;
    if (Scripted().PresentCount > 120) {
      Scripted().QuitRequested = true;
      return;
    }
    uint8_t c = control.Next();
    if (c & 1) ScriptedPushExtended(kScans[(c >> 1) % sizeof kScans]);
    if (c & 0x40) ScriptedPushChar(kKeys[(c >> 2) % sizeof kKeys]);
    ScriptedStepTicks(control.Next() % 40);
  };
  RunMainScripted();

  // The board painter never writes outside the board's 120 x 180 texels.
  if (const uint8_t* texture = Display.BoardTexture) {
    for (int v = 0; v < 256; ++v)
      for (int u = (v < 180 ? 120 : 0); u < 256; ++u)
        if (texture[v * 256 + u] != 0) std::abort();
  }
  // The well holds only cell codes.
  for (auto& column : Game.Playfield)
    for (CellCode cell : column)
      if (cell > 7) std::abort();
  return 0;
}
