// One-pixel lines with a midpoint error term, drawn from the left end
// (x-major) or the top end (y-major), both endpoints included.
//
// Endpoints may lie anywhere: a swinging slab can put an outline corner off
// the screen. Only the part of the line that falls on the screen is walked,
// and every pixel it plots is exactly the one the whole line would have there;
// nothing outside columns 0..319 and rows 0..199 is written, and nothing
// wraps onto a neighbouring row.
#include <cstdint>
#include <cstdlib>

#include "display/display.h"
#include "render/render.h"

namespace {

constexpr int Width = 320;
constexpr int Height = 200;

// Walks minor positions along major positions major0 + i for i in
// [first, last], the minor one being minor0 + direction x floor((i x minorLength
// + majorLength / 2) / majorLength); `plot` takes (major, minor) and gets only
// pairs with the minor position in [0, minorLimit).
template <typename Plot>
void WalkClipped(int major0, int minor0, int majorLength, int minorLength, int direction,
                 int majorLimit, int minorLimit, Plot plot) {
  int first = major0 < 0 ? -major0 : 0;
  int last = majorLimit - 1 - major0 < majorLength ? majorLimit - 1 - major0 : majorLength;
  if (first > last) return;
  int minor = minor0;
  int error = majorLength >> 1;
  if (first > 0) {
    // Jump to the first column (or row) on the screen in one step.
    int64_t numerator = static_cast<int64_t>(first) * minorLength + (majorLength >> 1);
    minor = minor0 + direction * static_cast<int>(numerator / majorLength);
    error = static_cast<int>(numerator % majorLength);
  }
  for (int i = first;; ++i) {
    if (minor >= 0 && minor < minorLimit) {
      plot(major0 + i, minor);
    } else if ((direction > 0) == (minor >= minorLimit)) {
      break;  // moving away from the screen: nothing more to plot
    }
    if (i == last) break;
    error += minorLength;
    if (error >= majorLength) {
      minor += direction;
      error -= majorLength;
    }
  }
}

// A line with both ends on the screen: every point between them lies on
// it too, so the walk needs no test per pixel. It moves a pointer into the
// buffer, `majorStride` for each major step and `minorStride` more when the
// error term carries (the error is kept less majorLength, so the carry is
// its sign).
void WalkInside(uint8_t* p, int majorLength, int minorLength, int majorStride, int minorStride,
                uint8_t colour) {
  const intptr_t straight = majorStride, diagonal = majorStride + minorStride;
  int error = (majorLength >> 1) - majorLength;  // less majorLength, so a carry shows as >= 0
  *p = colour;
  for (int i = 0; i < majorLength; ++i) {
    error += minorLength;
    const bool carry = error >= 0;
    p += carry ? diagonal : straight;
    error -= carry ? majorLength : 0;
    *p = colour;
  }
}

bool OnScreen(int16_t x, int16_t y) {
  return static_cast<uint16_t>(x) < Width && static_cast<uint16_t>(y) < Height;
}

}  // namespace

void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  uint8_t* buffer = Display.BackBuffer;
  const uint8_t c = static_cast<uint8_t>(colour);
  const int dx = std::abs(static_cast<int>(x2) - x1);
  const int dy = std::abs(static_cast<int>(y2) - y1);
  // Both ends on the screen: the walk without a test per pixel.
  const bool inside = OnScreen(x1, y1) && OnScreen(x2, y2);
  if (dx >= dy) {
    // x-major, from the left end.
    int xs = x1 < x2 ? x1 : x2, ys = x1 < x2 ? y1 : y2, ye = x1 < x2 ? y2 : y1;
    int direction = ys < ye ? 1 : -1;
    if (inside) {
      WalkInside(buffer + ys * Width + xs, dx, dy, 1, direction * Width, c);
      return;
    }
    if (dx == 0) {
      if (xs >= 0 && xs < Width && ys >= 0 && ys < Height) buffer[ys * Width + xs] = c;
      return;
    }
    WalkClipped(xs, ys, dx, dy, direction, Width, Height,
                [&](int x, int y) { buffer[y * Width + x] = c; });
  } else {
    // y-major, from the top end.
    int ys = y1 < y2 ? y1 : y2, xs = y1 < y2 ? x1 : x2, xe = y1 < y2 ? x2 : x1;
    int direction = xs < xe ? 1 : -1;
    if (inside) {
      WalkInside(buffer + ys * Width + xs, dy, dx, Width, direction, c);
      return;
    }
    WalkClipped(ys, xs, dy, dx, direction, Height, Width,
                [&](int y, int x) { buffer[y * Width + x] = c; });
  }
}
