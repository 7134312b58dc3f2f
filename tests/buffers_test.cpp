// The three buffers and the operations that clear, copy and show them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/fixtures.h"

namespace {

// Bytes are written straight into a buffer, the routine under test runs, and the result is read
// from memory or from the scripted platform's last frame. The display tests reset the shared state
// first, then call InitGraphics before touching the back buffer.
TEST(Buffers, InitGraphicsClearsTheBackBufferThenSwitchesMode) {
  ResetAllState();
  InitGraphics();
  ASSERT_NE(Display.BackBuffer, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(Display.BackBuffer) % 16, 0u);
  EXPECT_TRUE(std::all_of(Display.BackBuffer, Display.BackBuffer + BackBufferBytes,
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(Scripted().GraphicsMode);
  TextMode();
  EXPECT_FALSE(Scripted().GraphicsMode);
}

TEST(Buffers, APictureCopiedAndShownReachesTheDisplayWhole) {
  ResetAllState();
  InitGraphics();
  AllocPictureBuffer();
  // A period of 251 does not divide the 320-byte row, so a picture shifted by whole rows fails:
  // byte 320 holds 69, not 0.
  for (size_t i = 0; i < PictureBytes; ++i)
    Display.PictureBuffer[i] = static_cast<uint8_t>(i % 251);
  Display.PictureBuffer[0] = 0;
  // Filler that a copy stopping short would leave behind.
  std::fill(Display.BackBuffer, Display.BackBuffer + BackBufferBytes, 0x77);
  CopyPictureToBackBuffer(Display.PictureBuffer);
  ShowBackBuffer();
  const std::vector<uint8_t>& shown = Scripted().LastFrame.Pixels;
  // Stops here on a short frame, since byte 63999 is read below.
  ASSERT_EQ(shown.size(), 64000u);
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), Display.PictureBuffer));
  // (319, 199) is the last byte and (0, 1) byte 320.
  EXPECT_EQ(shown[63999], 63999 % 251);
  EXPECT_EQ(shown[320], 320 % 251);
  ClearBackBuffer();
  ShowBackBuffer();
  EXPECT_TRUE(std::all_of(Scripted().LastFrame.Pixels.begin(), Scripted().LastFrame.Pixels.end(),
                          [](uint8_t b) { return b == 0; }));
}

TEST(Buffers, ClearBlock64KClearsAll65536Bytes) {
  uint8_t* block = AllocBlock64K();
  // Nonzero first, so the zeros must come from the clear.
  std::fill(block, block + Block64KBytes, 0x5A);
  ClearBlock64K(block);
  EXPECT_TRUE(std::all_of(block, block + Block64KBytes, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(block[255 * 256 + 255], 0);
}

}  // namespace
