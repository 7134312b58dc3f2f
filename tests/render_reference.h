// A slow renderer written straight from the drawing rules, for checking the
// real one pixel for pixel. Every row's edge positions and every pixel's
// texture coordinates come from their closed forms (start value plus
// multiples of the steps) instead of being carried from row to row, and
// lines come from their floor formula; every write is checked to lie on the
// screen.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ref {

constexpr int W = 320;
constexpr int H = 200;

struct Corner {
  int X, Y, U = 0, V = 0;
};
struct Triangle {
  Corner C[3];
};

inline void Put(uint8_t* buffer, int x, int y, uint8_t value) {
  if (x < 0 || x >= W || y < 0 || y >= H) throw std::logic_error("reference wrote off the screen");
  buffer[y * W + x] = value;
}

inline int Signed16(long long v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
inline unsigned Mod16(long long v) { return static_cast<unsigned>(v & 0xFFFF); }

// Step of the edge a -> b (a above b): the column difference times 128 in
// 16 bits, divided by the row count, truncated.
inline int Step(const Corner& a, const Corner& b) {
  return Signed16(Signed16((b.X - a.X) * 128LL) / (b.Y - a.Y));
}
// Position of edge a -> b on row y, in 1/128 pixel, modulo 65536.
inline unsigned EdgeAt(const Corner& a, const Corner& b, int y) {
  if (b.Y == a.Y) return Mod16(a.X * 128LL + 64);
  return Mod16(a.X * 128LL + 64 + static_cast<long long>(y - a.Y) * Step(a, b));
}
// Texture row step of a coordinate along an edge over n rows (full 32 bits).
inline long long TexStep(int ca, int cb, int n) {
  int d = Signed16(cb - ca);
  long long dividend = (d < 0 ? -65536 : 0) + ((d & 0xFF) << 8);
  return dividend / n;
}
inline unsigned TexCentre(int c) { return static_cast<unsigned>((c & 255) * 256 + 128); }

// Shape of a triangle after the sort: for each row, which edges bound it and
// the texture values at the left edge. Returns false when the triangle is
// skipped.
struct RowPlan {
  bool Visible = false;
  Corner A, B, C;  // sorted by row
  bool PointedTop = false;
  bool LongLeft = false;  // pointed top: edge A->C is the left edge
  bool ALeftEnd = false;  // flat top: A is the left end of the top
};

inline RowPlan Plan(const Triangle& t) {
  RowPlan p;
  auto out = [](int v, int lim) {
    return static_cast<unsigned>(Mod16(v)) >= static_cast<unsigned>(lim);
  };
  const Corner* c = t.C;
  if (out(c[0].Y, H) && out(c[1].Y, H) && out(c[2].Y, H)) return p;
  if (out(c[0].X, W) && out(c[1].X, W) && out(c[2].X, W)) return p;
  Corner v[3] = {c[0], c[1], c[2]};
  auto cx = [&](int i, int j) {
    if (v[i].Y > v[j].Y) std::swap(v[i], v[j]);
  };
  cx(0, 1), cx(1, 2), cx(0, 1);
  p.A = v[0], p.B = v[1], p.C = v[2];
  if (p.C.Y - p.A.Y > 32767) return p;  // beyond a 16-bit row count: not drawn
  if (p.A.Y < p.B.Y) {
    p.PointedTop = true;
    p.LongLeft = Step(p.A, p.C) < Step(p.A, p.B);
  } else {
    if (p.C.Y - p.A.Y <= 0) return p;
    p.ALeftEnd = p.B.X > p.A.X;
  }
  p.Visible = true;
  return p;
}

// Left and right edge positions on row y (A.Y <= y < C.Y).
inline std::pair<unsigned, unsigned> Edges(const RowPlan& p, int y) {
  if (p.PointedTop) {
    unsigned longEdge = EdgeAt(p.A, p.C, y);
    unsigned shortEdge = y < p.B.Y ? EdgeAt(p.A, p.B, y) : EdgeAt(p.B, p.C, y);
    return p.LongLeft ? std::make_pair(longEdge, shortEdge) : std::make_pair(shortEdge, longEdge);
  }
  const Corner& l = p.ALeftEnd ? p.A : p.B;
  const Corner& r = p.ALeftEnd ? p.B : p.A;
  return {EdgeAt(l, p.C, y), EdgeAt(r, p.C, y)};
}

// The row's pixels after the clip: [start, end), and the column that the
// left end stands for (its index, or index - 512 when left of the screen).
struct RowSpan {
  int Start, End, LeftColumn;
};
inline RowSpan Clip(unsigned leftPos, unsigned rightPos) {
  int l = static_cast<int>(leftPos >> 7), r = static_cast<int>(rightPos >> 7);
  if (r >= 320) return {l, l < 319 ? 319 : l, l};
  if (l <= 320) return {l, r, l};
  return {0, r > 0 ? r : 0, l - 512};
}

inline void FlatTriangle(uint8_t* buffer, const Triangle& t, uint8_t colour) {
  RowPlan p = Plan(t);
  if (!p.Visible) return;
  for (int y = p.A.Y < 0 ? 0 : p.A.Y; y < p.C.Y && y < H; ++y) {
    auto [l, r] = Edges(p, y);
    RowSpan s = Clip(l, r);
    for (int x = s.Start; x < s.End; ++x) Put(buffer, x, y, colour);
  }
}

// The per-pixel steps carry over from one textured triangle to the next.
struct TextureState {
  unsigned PixelStepU = 0, PixelStepV = 0;
};

inline void TexturedTriangle(uint8_t* buffer, const uint8_t* texture, const Triangle& t,
                             TextureState& state) {
  RowPlan p = Plan(t);
  if (!p.Visible) return;
  const Corner &a = p.A, &b = p.B, &c = p.C;
  // Left-edge texture values on each row, and the per-pixel steps.
  long long qlU, qlV, qrU, qrV;  // full row steps of the first part's two edges
  int leftStep, rightStep;
  if (p.PointedTop) {
    long long q12u = TexStep(a.U, b.U, b.Y - a.Y), q12v = TexStep(a.V, b.V, b.Y - a.Y);
    long long q13u = TexStep(a.U, c.U, c.Y - a.Y), q13v = TexStep(a.V, c.V, c.Y - a.Y);
    int s12 = Step(a, b), s13 = Step(a, c);
    if (p.LongLeft) {
      qlU = q13u, qlV = q13v, qrU = q12u, qrV = q12v, leftStep = s13, rightStep = s12;
    } else {
      qlU = q12u, qlV = q12v, qrU = q13u, qrV = q13v, leftStep = s12, rightStep = s13;
    }
  } else {
    const Corner& l = p.ALeftEnd ? a : b;
    const Corner& r = p.ALeftEnd ? b : a;
    int n = c.Y - a.Y;
    qlU = TexStep(l.U, c.U, n), qlV = TexStep(l.V, c.V, n);
    qrU = TexStep(r.U, c.U, n), qrV = TexStep(r.V, c.V, n);
    leftStep = Step(l, c), rightStep = Step(r, c);
  }
  int d = Signed16(rightStep - leftStep);
  if (d != 0) {
    state.PixelStepU = Mod16((qrU - qlU) * 128 / d);
    state.PixelStepV = Mod16((qrV - qlV) * 128 / d);
  }
  auto leftTexture = [&](int y) -> std::pair<unsigned, unsigned> {
    if (!p.PointedTop) {
      const Corner& l = p.ALeftEnd ? a : b;
      return {Mod16(TexCentre(l.U) + (y - a.Y) * Mod16(qlU)),
              Mod16(TexCentre(l.V) + (y - a.Y) * Mod16(qlV))};
    }
    if (p.LongLeft || y < b.Y)
      return {Mod16(TexCentre(a.U) + static_cast<long long>(y - a.Y) * Mod16(qlU)),
              Mod16(TexCentre(a.V) + static_cast<long long>(y - a.Y) * Mod16(qlV))};
    // Edge 1->2 was the left edge: the values at the middle row, then on
    // along edge 2->3.
    long long u = TexCentre(a.U) + static_cast<long long>(b.Y - a.Y) * Mod16(qlU);
    long long v = TexCentre(a.V) + static_cast<long long>(b.Y - a.Y) * Mod16(qlV);
    int n = c.Y - b.Y;
    return {Mod16(u + static_cast<long long>(y - b.Y) * Mod16(TexStep(b.U, c.U, n))),
            Mod16(v + static_cast<long long>(y - b.Y) * Mod16(TexStep(b.V, c.V, n)))};
  };
  for (int y = a.Y < 0 ? 0 : a.Y; y < c.Y && y < H; ++y) {
    auto [l, r] = Edges(p, y);
    RowSpan s = Clip(l, r);
    auto [lu, lv] = leftTexture(y);
    for (int x = s.Start; x < s.End; ++x) {
      unsigned u = Mod16(lu + static_cast<long long>(x - s.LeftColumn) * state.PixelStepU);
      unsigned v = Mod16(lv + static_cast<long long>(x - s.LeftColumn) * state.PixelStepV);
      uint8_t texel = texture[(v >> 8) * 256 + (u >> 8)];
      if (texel != 0) Put(buffer, x, y, texel);
    }
  }
}

// Every pixel of the line from the rule's floor formula; those off the
// screen are left out.
inline void Line(uint8_t* buffer, int x1, int y1, int x2, int y2, uint8_t colour) {
  long long dx = std::llabs(static_cast<long long>(x2) - x1);
  long long dy = std::llabs(static_cast<long long>(y2) - y1);
  auto plot = [&](long long x, long long y) {
    if (x >= 0 && x < W && y >= 0 && y < H)
      Put(buffer, static_cast<int>(x), static_cast<int>(y), colour);
  };
  if (dx >= dy) {
    int xs = x1 < x2 ? x1 : x2, ys = x1 < x2 ? y1 : y2, ye = x1 < x2 ? y2 : y1;
    int dir = ys < ye ? 1 : -1;
    for (long long i = 0; i <= dx; ++i)
      plot(xs + i, ys + (dx == 0 ? 0 : dir * ((i * dy + dx / 2) / dx)));
  } else {
    int ys = y1 < y2 ? y1 : y2, xs = y1 < y2 ? x1 : x2, xe = y1 < y2 ? x2 : x1;
    int dir = xs < xe ? 1 : -1;
    for (long long j = 0; j <= dy; ++j) plot(xs + dir * ((j * dx + dy / 2) / dy), ys + j);
  }
}

// The cells of a 10 x 20 well whose face toward (dc, dr) is exposed, in the
// scan order of that face's pass.
struct FaceCell {
  int Column, Row;
};
inline std::vector<FaceCell> ExposedFaces(const uint8_t (&well)[10][20], int dc, int dr) {
  auto filled = [&](int c, int r) {
    return c >= 0 && c < 10 && r >= 0 && r < 20 && well[c][r] != 0;
  };
  std::vector<FaceCell> cells;
  auto consider = [&](int c, int r) {
    if (filled(c, r) && !filled(c + dc, r + dr)) cells.push_back({c, r});
  };
  if (dr != 0) {
    for (int c = 0; c < 10; ++c)
      for (int i = 0; i < 20; ++i) consider(c, dr < 0 ? i : 19 - i);
  } else {
    for (int r = 0; r < 20; ++r)
      for (int i = 0; i < 10; ++i) consider(dc > 0 ? 9 - i : i, r);
  }
  return cells;
}

}  // namespace ref
