#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "display/display.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"

DisplayState Display;

namespace {
// Every block handed out, so that all stay reachable until the program ends
// and a test's reset can give them back.
// The list itself is never destroyed, so the blocks stay reachable through
// the program's exit.
std::vector<void*>& Blocks() {
  static auto* blocks = new std::vector<void*>;
  return *blocks;
}
}  // namespace

void ResetDisplayState() {
  Display = DisplayState{};
  for (void* block : Blocks()) std::free(block);
  Blocks().clear();
}

uint8_t* AllocBlock(size_t bytes) {
  // 16-byte alignment gives every buffer the wide-store alignment that the
  // copies and fillers like; the blocks live until the program ends.
  void* block = std::aligned_alloc(16, (bytes + 15) / 16 * 16);
  if (block == nullptr) RunTimeError(RunTimeHeapOverflow, "out of memory");
  try {
    Blocks().push_back(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    RunTimeError(RunTimeHeapOverflow, "out of memory");
  }
  return static_cast<uint8_t*>(block);
}

uint8_t* AllocBlock64K() { return AllocBlock(Block64KBytes); }

void ClearBlock64K(uint8_t* block) { std::memset(block, 0, Block64KBytes); }

void InitGraphics() {
  Display.BackBuffer = AllocBlock(BackBufferBytes);
  ClearBackBuffer();
  PlatformGraphicsMode();
  Display.GraphicsMode = true;
}

void ClearBackBuffer() { std::memset(Display.BackBuffer, 0, BackBufferBytes); }

void ShowBackBuffer() { PlatformPresent(Display.BackBuffer); }

void CopyPictureToBackBuffer(const uint8_t* picture) {
  std::memcpy(Display.BackBuffer, picture, PictureBytes);
}

void AllocPictureBuffer() { Display.PictureBuffer = AllocBlock(PictureBytes); }

void TextMode() {
  if (Display.GraphicsMode) PlatformTextMode();
  Display.GraphicsMode = false;
}
