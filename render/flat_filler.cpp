// The flat triangle filler: sorts the corners by row, splits the triangle at
// the middle corner, and fills each part row by row between its left and
// right edge in one colour, every row clipped to the screen.
#include <cstring>
#include <utility>

#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"

using namespace raster;

TriangleSetupRecord TriangleSetup;

namespace {

// Fills `count` bytes from `p` with `colour`: short spans with a few wide
// stores that may overlap each other but never leave the span, long ones
// with memset.
inline void FillSpan(uint8_t* p, int count, uint8_t colour) {
  if (count >= 16) {
    std::memset(p, colour, static_cast<size_t>(count));
    return;
  }
  const uint64_t pattern = 0x0101010101010101ull * colour;
  if (count >= 8) {
    std::memcpy(p, &pattern, 8);
    std::memcpy(p + count - 8, &pattern, 8);
  } else if (count >= 4) {
    std::memcpy(p, &pattern, 4);
    std::memcpy(p + count - 4, &pattern, 4);
  } else if (count >= 2) {
    std::memcpy(p, &pattern, 2);
    std::memcpy(p + count - 2, &pattern, 2);
  } else if (count == 1) {
    *p = colour;
  }
}

}  // namespace

void FillFlatSpans() {
  TriangleSetupRecord& t = TriangleSetup;
  if (t.RowsLeft == 0) return;
  int32_t y = t.Y1;
  if (y < 0) {
    if (y + t.RowsLeft <= 0) {
      // The whole part lies above the screen.
      t.LeftPos = AdvancePosition(t.LeftPos, t.RowsLeft, t.LeftStep);
      t.RightPos = AdvancePosition(t.RightPos, t.RowsLeft, t.RightStep);
      t.Y1 = Wrap16(y + t.RowsLeft);
      return;
    }
    // Pass over the rows above the screen in one step.
    t.LeftPos = AdvancePosition(t.LeftPos, -y, t.LeftStep);
    t.RightPos = AdvancePosition(t.RightPos, -y, t.RightStep);
    t.RowsLeft = Wrap16(t.RowsLeft + y);
    y = 0;
  }
  int32_t rows = t.RowsLeft;
  if (y + rows > Height - 1) {
    if (y >= Height) return;
    rows = Height - y;
  }
  t.Y1 = Wrap16(y + rows);

  const uint8_t colour = static_cast<uint8_t>(t.Colour);
  uint8_t* row = Display.BackBuffer + y * Width;
  uint16_t left = t.LeftPos, right = t.RightPos;
  const int16_t leftStep = t.LeftStep, rightStep = t.RightStep;
  // After the clip above a positive row count keeps to rows y .. 199.
  for (; rows > 0; --rows, row += Width) {
    Span span = ClipSpan(left >> 7, right >> 7);
    if (span.End > span.Start) FillSpan(row + span.Start, span.End - span.Start, colour);
    left = static_cast<uint16_t>(left + leftStep);
    right = static_cast<uint16_t>(right + rightStep);
  }
  t.LeftPos = left;
  t.RightPos = right;
  t.RowsLeft = 0;
}

void FillFlatTriangle() {
  TriangleSetupRecord& t = TriangleSetup;
  if (OffScreen(t)) return;

  // Three compare-and-exchange steps; corners on one row keep their order.
  auto order = [](int16_t& xa, int16_t& ya, int16_t& xb, int16_t& yb) {
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
    }
  };
  order(t.X1, t.Y1, t.X2, t.Y2);
  order(t.X2, t.Y2, t.X3, t.Y3);
  order(t.X1, t.Y1, t.X2, t.Y2);
  if (TooTall(t)) return;

  const int16_t x1 = t.X1, y1 = t.Y1, x2 = t.X2, y2 = t.Y2, x3 = t.X3, y3 = t.Y3;
  if (y1 < y2) {
    // Pointed top: both edges leave vertex 1.
    t.RowsLeft = static_cast<int16_t>(y2 - y1);
    t.LeftPos = t.RightPos = EdgePosition(x1);
    int16_t s12 = EdgeStep(x1, y1, x2, y2);
    int16_t s13 = EdgeStep(x1, y1, x3, y3);
    bool longEdgeLeft = s13 < s12;
    t.LeftStep = longEdgeLeft ? s13 : s12;
    t.RightStep = longEdgeLeft ? s12 : s13;
    FillFlatSpans();

    // Lower part: the side that carried edge 1->2 turns onto edge 2->3.
    t.RowsLeft = static_cast<int16_t>(y3 - y2);
    if (longEdgeLeft) {
      if (t.RowsLeft != 0) t.RightStep = EdgeStep(x2, y2, x3, y3);
      t.RightPos = EdgePosition(x2);
    } else {
      if (t.RowsLeft != 0) t.LeftStep = EdgeStep(x2, y2, x3, y3);
      t.LeftPos = EdgePosition(x2);
    }
    FillFlatSpans();
    return;
  }

  // Flat top.
  t.RowsLeft = static_cast<int16_t>(y3 - y1);
  if (t.RowsLeft <= 0) return;
  if (x2 > x1) {
    t.LeftPos = EdgePosition(x1);
    t.RightPos = EdgePosition(x2);
    t.LeftStep = EdgeStep(x1, y1, x3, y3);
    t.RightStep = EdgeStep(x2, y2, x3, y3);
  } else {
    t.LeftPos = EdgePosition(x2);
    t.RightPos = EdgePosition(x1);
    t.LeftStep = EdgeStep(x2, y2, x3, y3);
    t.RightStep = EdgeStep(x1, y1, x3, y3);
  }
  FillFlatSpans();
}
