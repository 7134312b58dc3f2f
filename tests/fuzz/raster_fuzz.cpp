// Fuzzes the triangle fillers and the line routine with arbitrary vertices,
// texture coordinates and colours. The BackBuffer and the texture are heap
// blocks of exactly their size, so AddressSanitizer catches any write or
// read outside them, and every result must equal the slow reference's.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/fixtures.h"
#include "tests/render_reference.h"
#include "tests/render_support.h"

namespace {

struct Reader {
  const uint8_t* Data;
  size_t Size, At = 0;
  int16_t Word() {
    uint16_t lo = At < Size ? Data[At] : 0, hi = At + 1 < Size ? Data[At + 1] : 0;
    At += 2;
    return static_cast<int16_t>(lo | hi << 8);
  }
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  bool More() const { return At < Size; }
};

// Mostly coordinates near the screen, where the pixels are interesting, and
// now and then any 16-bit value.
int16_t Coordinate(Reader& r) {
  int16_t w = r.Word();
  return (w & 7) == 7 ? w : static_cast<int16_t>(w % 700 - 200);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t* backBuffer = new uint8_t[BackBufferBytes];
  static uint8_t* texture = new uint8_t[Block64KBytes];
  static std::vector<uint8_t> expected(BackBufferBytes);
  if (size < 1) return 0;
  Reader r{data, size};

  // A texture with transparent texels and a pattern seeded by the input.
  uint8_t seed = r.Byte();
  for (size_t i = 0; i < Block64KBytes; ++i)
    texture[i] =
        static_cast<uint8_t>((i * 2654435761u >> 13) + seed) % 5 == 0 ? 0 : (i ^ seed) & 255;
  std::memset(backBuffer, 0x33, BackBufferBytes);
  std::memset(expected.data(), 0x33, BackBufferBytes);
  Display.BackBuffer = backBuffer;
  TriangleSetup = TriangleSetupRecord{};
  TriangleSetup.Texture = texture;
  ref::TextureState state;

  for (int op = 0; op < 16 && r.More(); ++op) {
    uint8_t kind = r.Byte() % 3;
    ref::Triangle t;
    for (auto& c : t.C) c = {Coordinate(r), Coordinate(r), r.Word(), r.Word()};
    uint8_t colour = r.Byte();
    try {
      const ref::Corner &a = t.C[0], &b = t.C[1], &c = t.C[2];
      SetFlatTriangle(a.X, a.Y, b.X, b.Y, c.X, c.Y, colour);
      if (kind == 0) {
        FillFlat(a.X, a.Y, b.X, b.Y, c.X, c.Y, colour);
        ref::FlatTriangle(expected.data(), t, colour);
      } else if (kind == 1) {
        SetTexCoords(a.U, a.V, b.U, b.V, c.U, c.V);
        FillTexturedTriangle();
        ref::TexturedTriangle(expected.data(), texture, t, state);
      } else {
        DrawLine(static_cast<int16_t>(a.X), static_cast<int16_t>(a.Y), static_cast<int16_t>(b.X),
                 static_cast<int16_t>(b.Y), colour);
        ref::Line(expected.data(), a.X, a.Y, b.X, b.Y, colour);
      }
    } catch (...) {
      std::abort();  // the reference itself wrote off the screen
    }
    if (std::memcmp(expected.data(), backBuffer, BackBufferBytes) != 0) std::abort();
  }
  return 0;
}
