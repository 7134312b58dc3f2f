// Fuzzes DrawText with any string at any position: nothing outside the
// 64000-byte BackBuffer is ever touched (AddressSanitizer watches its edges).
#include <cstdint>
#include <cstring>

#include "tests/fixtures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static uint8_t* backBuffer = new uint8_t[BackBufferBytes];
  Display.BackBuffer = backBuffer;
  int16_t x = static_cast<int16_t>(data[0] | data[1] << 8);
  int16_t y = static_cast<int16_t>(data[2] | data[3] << 8);
  Text text;
  text.Length = static_cast<uint8_t>(size - 4 > 255 ? 255 : size - 4);
  std::memcpy(text.Chars, data + 4, text.Length);
  DrawText(x, y, text);
  return 0;
}
