// The textured triangle filler: the flat filler's shape rules, with 8.8
// texture coordinates carried down the left edge and across every span.
// Texture coordinates wrap every 256 texels, so every texel address lies
// inside the 64 KiB texture; a texel of value 0 leaves the pixel as it was.
//
// This file sets up each triangle and its parts and clips the parts to the
// screen's rows; the spans of the rows come in three builds that draw the
// same pixels (textured_spans.h), chosen here by the render path.
#include <cstdint>
#include <utility>

#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"
#include "render/textured_spans.h"

using namespace raster;

TriangleSetupRecord TriangleSetup;

namespace {

// A texel coordinate as 8.8: the middle of texel (c mod 256).
inline uint16_t TexelCentre(int16_t c) { return static_cast<uint16_t>((c & 255) * 256 + 128); }

// The row step of a texture coordinate along an edge over n rows: the
// difference's sign from its 16 bits, its low byte times 256, divided by n.
inline int32_t TextureRowStep(int16_t ca, int16_t cb, int32_t n) {
  int16_t difference = Wrap16(static_cast<int32_t>(cb) - ca);
  int32_t dividend = (difference < 0 ? -65536 : 0) + ((difference & 0xFF) << 8);
  return DivideSmall(dividend, n);
}

// The per-pixel steps from the full row steps of the left and right edge;
// kept from the previous triangle when the edges' steps do not differ.
inline void SetPixelSteps(int32_t qLeftU, int32_t qLeftV, int32_t qRightU, int32_t qRightV) {
  TriangleSetupRecord& t = TriangleSetup;
  int32_t d = Wrap16(static_cast<int32_t>(t.RightStep) - t.LeftStep);
  if (d == 0) return;
  t.PixelStepU = static_cast<uint16_t>((qRightU - qLeftU) * 128 / d);
  t.PixelStepV = static_cast<uint16_t>((qRightV - qLeftV) * 128 / d);
}

void WalkTexturedRows(RowWalk& w) {
  switch (Path()) {
#if MV_RENDER_X86
    case RenderPath::Avx2:
      WalkTexturedRowsAvx2(w);
      return;
    case RenderPath::Sse2:
      WalkTexturedRowsSse2(w);
      return;
#endif
    default:
      WalkTexturedRowsScalar(w);
  }
}

// One part of the triangle from the record: RowsLeft rows from row Y1, the
// rows above the screen passed over in one step, those below it left out.
void FillTexturedSpans() {
  TriangleSetupRecord& t = TriangleSetup;
  if (t.RowsLeft == 0) return;
  int32_t y = t.Y1;
  if (y < 0) {
    if (y + t.RowsLeft <= 0) {
      // The whole part lies above the screen.
      t.LeftPos = AdvancePosition(t.LeftPos, t.RowsLeft, t.LeftStep);
      t.RightPos = AdvancePosition(t.RightPos, t.RowsLeft, t.RightStep);
      t.LeftU = AdvancePosition(t.LeftU, t.RowsLeft, static_cast<int16_t>(t.RowStepU));
      t.LeftV = AdvancePosition(t.LeftV, t.RowsLeft, static_cast<int16_t>(t.RowStepV));
      t.Y1 = Wrap16(y + t.RowsLeft);
      return;
    }
    // Pass over the rows above the screen in one step.
    t.LeftPos = AdvancePosition(t.LeftPos, -y, t.LeftStep);
    t.RightPos = AdvancePosition(t.RightPos, -y, t.RightStep);
    t.LeftU = AdvancePosition(t.LeftU, -y, static_cast<int16_t>(t.RowStepU));
    t.LeftV = AdvancePosition(t.LeftV, -y, static_cast<int16_t>(t.RowStepV));
    t.RowsLeft = Wrap16(t.RowsLeft + y);
    y = 0;
  }
  int32_t rows = t.RowsLeft;
  if (y + rows > Height - 1) {
    if (y >= Height) return;
    rows = Height - y;
  }
  t.Y1 = Wrap16(y + rows);

  RowWalk w = {Display.BackBuffer + y * Width,
               Display.BackBuffer + Width * Height,
               t.Texture,
               rows,
               t.LeftPos,
               t.RightPos,
               t.LeftStep,
               t.RightStep,
               t.LeftU,
               t.LeftV,
               t.RowStepU,
               t.RowStepV,
               t.PixelStepU,
               t.PixelStepV};
  // Without a texture nothing is drawn; the edges are walked all the same.
  if (w.Texture != nullptr) {
    WalkTexturedRows(w);
  } else {
    for (; w.Rows > 0;) NextRow(w);
  }
  t.LeftPos = w.Left;
  t.RightPos = w.Right;
  t.LeftU = w.LeftU;
  t.LeftV = w.LeftV;
  t.RowsLeft = 0;
}

}  // namespace

void FillTexturedTriangle() {
  TriangleSetupRecord& t = TriangleSetup;
  if (OffScreen(t.X1, t.Y1, t.X2, t.Y2, t.X3, t.Y3)) return;

  // The flat filler's sort, each corner's texture coordinates moving with it.
  auto order = [](int16_t& xa, int16_t& ya, int16_t& ua, int16_t& va, int16_t& xb, int16_t& yb,
                  int16_t& ub, int16_t& vb) {
    if (ya > yb) {
      std::swap(xa, xb);
      std::swap(ya, yb);
      std::swap(ua, ub);
      std::swap(va, vb);
    }
  };
  order(t.X1, t.Y1, t.U1, t.V1, t.X2, t.Y2, t.U2, t.V2);
  order(t.X2, t.Y2, t.U2, t.V2, t.X3, t.Y3, t.U3, t.V3);
  order(t.X1, t.Y1, t.U1, t.V1, t.X2, t.Y2, t.U2, t.V2);
  if (TooTall(t.Y1, t.Y3)) return;

  const int16_t x1 = t.X1, y1 = t.Y1, x2 = t.X2, y2 = t.Y2, x3 = t.X3, y3 = t.Y3;
  const int16_t u1 = t.U1, v1 = t.V1, u2 = t.U2, v2 = t.V2, u3 = t.U3, v3 = t.V3;
  if (y1 < y2) {
    // Pointed top.
    int32_t n12 = y2 - y1, n13 = y3 - y1;
    t.RowsLeft = static_cast<int16_t>(n12);
    t.LeftPos = t.RightPos = EdgePosition(x1);
    int16_t s12 = EdgeStep(x1, y1, x2, y2);
    int16_t s13 = EdgeStep(x1, y1, x3, y3);
    bool longEdgeLeft = s13 < s12;
    t.LeftStep = longEdgeLeft ? s13 : s12;
    t.RightStep = longEdgeLeft ? s12 : s13;
    t.LeftU = TexelCentre(u1);
    t.LeftV = TexelCentre(v1);
    int32_t q12u = TextureRowStep(u1, u2, n12), q12v = TextureRowStep(v1, v2, n12);
    int32_t q13u = TextureRowStep(u1, u3, n13), q13v = TextureRowStep(v1, v3, n13);
    if (longEdgeLeft) {
      t.RowStepU = static_cast<uint16_t>(q13u);
      t.RowStepV = static_cast<uint16_t>(q13v);
      SetPixelSteps(q13u, q13v, q12u, q12v);
    } else {
      t.RowStepU = static_cast<uint16_t>(q12u);
      t.RowStepV = static_cast<uint16_t>(q12v);
      SetPixelSteps(q12u, q12v, q13u, q13v);
    }
    FillTexturedSpans();

    // Lower part. The left edge's texture values run on from the upper part.
    t.RowsLeft = static_cast<int16_t>(y3 - y2);
    if (longEdgeLeft) {
      if (t.RowsLeft != 0) t.RightStep = EdgeStep(x2, y2, x3, y3);
      t.RightPos = EdgePosition(x2);
    } else {
      if (t.RowsLeft != 0) {
        t.LeftStep = EdgeStep(x2, y2, x3, y3);
        t.RowStepU = static_cast<uint16_t>(TextureRowStep(u2, u3, t.RowsLeft));
        t.RowStepV = static_cast<uint16_t>(TextureRowStep(v2, v3, t.RowsLeft));
      }
      t.LeftPos = EdgePosition(x2);
    }
    FillTexturedSpans();
    return;
  }

  // Flat top.
  t.RowsLeft = static_cast<int16_t>(y3 - y1);
  if (t.RowsLeft <= 0) return;
  const int32_t n = t.RowsLeft;
  const bool firstIsLeft = x2 > x1;
  const int16_t xl = firstIsLeft ? x1 : x2, xr = firstIsLeft ? x2 : x1;
  const int16_t ul = firstIsLeft ? u1 : u2, vl = firstIsLeft ? v1 : v2;
  const int16_t ur = firstIsLeft ? u2 : u1, vr = firstIsLeft ? v2 : v1;
  t.LeftPos = EdgePosition(xl);
  t.RightPos = EdgePosition(xr);
  t.LeftStep = EdgeStep(xl, y1, x3, y3);
  t.RightStep = EdgeStep(xr, y1, x3, y3);
  t.LeftU = TexelCentre(ul);
  t.LeftV = TexelCentre(vl);
  int32_t qlu = TextureRowStep(ul, u3, n), qlv = TextureRowStep(vl, v3, n);
  int32_t qru = TextureRowStep(ur, u3, n), qrv = TextureRowStep(vr, v3, n);
  t.RowStepU = static_cast<uint16_t>(qlu);
  t.RowStepV = static_cast<uint16_t>(qlv);
  SetPixelSteps(qlu, qlv, qru, qrv);
  FillTexturedSpans();
}
