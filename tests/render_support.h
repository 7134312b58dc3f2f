// Test helpers for the renderer: a BackBuffer with guard bytes around it,
// and small pixel queries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/display.h"
#include "render/render.h"

// A 64000-byte BackBuffer inside a larger heap block whose margins hold a
// known pattern; Intact() tells whether anything was written outside.
class GuardedBackBuffer {
 public:
  static constexpr size_t Margin = 64 * 1024;
  static constexpr uint8_t Guard = 0xA5;

  explicit GuardedBackBuffer(uint8_t fill = 0) : block_(new uint8_t[Margin * 2 + BackBufferBytes]) {
    std::memset(block_.get(), Guard, Margin * 2 + BackBufferBytes);
    std::memset(Pixels(), fill, BackBufferBytes);
    previous_ = Display.BackBuffer;
    Display.BackBuffer = Pixels();
  }
  ~GuardedBackBuffer() { Display.BackBuffer = previous_; }
  GuardedBackBuffer(const GuardedBackBuffer&) = delete;
  GuardedBackBuffer& operator=(const GuardedBackBuffer&) = delete;

  uint8_t* Pixels() { return block_.get() + Margin; }
  uint8_t At(int x, int y) { return Pixels()[y * 320 + x]; }
  void Fill(uint8_t value) { std::memset(Pixels(), value, BackBufferBytes); }

  bool Intact() const {
    const uint8_t* b = block_.get();
    for (size_t i = 0; i < Margin; ++i)
      if (b[i] != Guard || b[Margin + BackBufferBytes + i] != Guard) return false;
    return true;
  }

  // The pixels that differ from `background`, as (x, y) pairs.
  std::set<std::pair<int, int>> Changed(uint8_t background) {
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < static_cast<int>(BackBufferBytes); ++i)
      if (Pixels()[i] != background) out.insert({i % 320, i / 320});
    return out;
  }

 private:
  std::unique_ptr<uint8_t[]> block_;
  uint8_t* previous_ = nullptr;
};

inline void SetFlatTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int colour) {
  TriangleSetup.X1 = static_cast<int16_t>(x1), TriangleSetup.Y1 = static_cast<int16_t>(y1);
  TriangleSetup.X2 = static_cast<int16_t>(x2), TriangleSetup.Y2 = static_cast<int16_t>(y2);
  TriangleSetup.X3 = static_cast<int16_t>(x3), TriangleSetup.Y3 = static_cast<int16_t>(y3);
  TriangleSetup.Colour = static_cast<uint16_t>(colour);
}

// The flat filler on corners and a colour given as ints, each taken as its
// 16 bits.
inline void FillFlat(int x1, int y1, int x2, int y2, int x3, int y3, int colour) {
  FillFlatTriangle(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                   static_cast<int16_t>(y2), static_cast<int16_t>(x3), static_cast<int16_t>(y3),
                   static_cast<uint16_t>(colour));
}

inline void SetTexCoords(int u1, int v1, int u2, int v2, int u3, int v3) {
  TriangleSetup.U1 = static_cast<int16_t>(u1), TriangleSetup.V1 = static_cast<int16_t>(v1);
  TriangleSetup.U2 = static_cast<int16_t>(u2), TriangleSetup.V2 = static_cast<int16_t>(v2);
  TriangleSetup.U3 = static_cast<int16_t>(u3), TriangleSetup.V3 = static_cast<int16_t>(v3);
}

// Columns written on one row, as a sorted list.
inline std::vector<int> RowColumns(GuardedBackBuffer& b, int y, uint8_t background) {
  std::vector<int> out;
  for (int x = 0; x < 320; ++x)
    if (b.At(x, y) != background) out.push_back(x);
  return out;
}

inline std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int x = first; x <= last; ++x) out.push_back(x);
  return out;
}

// The builds of the renderer's inner loops, for tests that run each one
// (a build the processor lacks is skipped).
inline const auto EveryRenderPath =
    ::testing::Values(RenderPath::Scalar, RenderPath::Sse2, RenderPath::Avx2);
inline std::string RenderPathName(const ::testing::TestParamInfo<RenderPath>& info) {
  switch (info.param) {
    case RenderPath::Scalar:
      return "Scalar";
    case RenderPath::Sse2:
      return "Sse2";
    case RenderPath::Avx2:
      return "Avx2";
    case RenderPath::Best:
      break;
  }
  return "Best";
}
