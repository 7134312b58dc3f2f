/*
 * Paints with palette indices, not colours: shapes, text and the logo all reach the canvas through
 * Canvas::Put, which drops pixels outside it, so a shape may hang over an edge. Later pixels
 * replace earlier ones, which makes the order of steps inside each function part of its result.
 * Shading comes from Ramp::At, which turns a position from 0 to 1 into a dithered index. Small
 * text is copied from bitmaps, while the logo is defined as polygons, sampled into a mask and then
 * coloured from that mask. The palette methods separately set the colours that the indices stand
 * for.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "tools/assets/art.h"

namespace art {

// ---------------------------------------------------------------- palette

void Palette::Set(int index, Rgb c) {
  // Entries are four bytes wide, so index 49 fills bytes 196 to 199. The index is not checked and
  // must lie in 0..255.
  uint8_t* e = &Bytes[index * 4];
  e[0] = 0;
  e[1] = c.R;
  e[2] = c.G;
  e[3] = c.B;
}

Rgb Palette::Get(int index) const {
  const uint8_t* e = &Bytes[index * 4];
  return {e[1], e[2], e[3]};
}

// Needs at least two stops, because each entry is mixed from stop k and stop k + 1. With a count
// of 1 the single entry takes the first stop.
void Palette::Ramp(int first, int count, std::initializer_list<Rgb> stops) {
  const Rgb* s = stops.begin();
  const int segments = static_cast<int>(stops.size()) - 1;
  for (int i = 0; i < count; ++i) {
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    const double pos = t * segments;
    // The last entry lands exactly on the final stop, where k would point past the last segment.
    // Capping k makes it the end of that segment instead, with f = 1. For 5 entries over 3 stops,
    // entry 1 has pos 0.5, halfway between the first two stops, and entry 4 has pos 2, giving k =
    // 1 and f = 1.
    const int k = std::min(static_cast<int>(pos), segments - 1);
    const double f = pos - k;
    // The difference b - a is computed as int, so a channel can fall as well as rise between two
    // stops.
    auto mix = [f](uint8_t a, uint8_t b) {
      return static_cast<uint8_t>(std::lround(a + (b - a) * f));
    };
    Set(first + i, {mix(s[k].R, s[k + 1].R), mix(s[k].G, s[k + 1].G), mix(s[k].B, s[k + 1].B)});
  }
}

// ---------------------------------------------------------------- ramps, noise

namespace {
// Holds each threshold from 0 to 15 once, arranged so that neighbouring values lie apart and a
// partial mix looks even.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
}

// Picks the lower of the two nearest ramp entries and moves up to the next one on a share of the
// pixels that grows with the fraction. The pattern depends on canvas coordinates, so it runs on
// unbroken across shapes that touch. Count must be at least 1.
uint8_t Ramp::At(double t, int x, int y) const {
  t = std::clamp(t, 0.0, 1.0);
  const double pos = t * (Count - 1);
  int k = static_cast<int>(pos);
  const double f = pos - k;
  // With f = 0.5 the left side is 8, which beats thresholds 0 to 7, so half of the 16 pixels step
  // up. With f = 0 none do, so exact ramp steps stay flat. Masking with 3 also brings negative
  // coordinates into the table.
  if (f * 16.0 > kBayer[y & 3][x & 3] + 0.5) ++k;
  return static_cast<uint8_t>(First + std::min(k, Count - 1));
}

// The same seed gives the same sequence, which keeps generated pictures repeatable. The seed must
// not be zero, since zero shifts and xors to zero for ever.
uint32_t Random::Next() {
  State ^= State << 13;
  State ^= State >> 17;
  State ^= State << 5;
  return State;
}

// ---------------------------------------------------------------- boxes

void FillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour) {
  // Both ends are included; a rectangle whose end lies before its start draws nothing.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) c.Put(x, y, colour);
}

void VerticalGradient(Canvas& c, int x0, int y0, int x1, int y1, const Ramp& ramp) {
  // Dividing by the distance between first and last row puts t at exactly 0 and 1 there. The
  // minimum of 1 avoids dividing by zero for a single row.
  const double h = std::max(1, y1 - y0);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) c.Put(x, y, ramp.At((y - y0) / h, x, y));
}

void BevelBox(Canvas& c, int x0, int y0, int x1, int y1, int edge, uint8_t light, uint8_t dark,
              int face) {
  // The face goes first, since it covers the whole box and the edges are drawn over it. A negative
  // face leaves the inside as it was.
  if (face >= 0) FillRect(c, x0, y0, x1, y1, static_cast<uint8_t>(face));
  // Each pass draws one ring, one pixel further in than the last.
  for (int i = 0; i < edge; ++i) {
    for (int x = x0 + i; x <= x1 - i; ++x) {
      c.Put(x, y0 + i, light);
      c.Put(x, y1 - i, dark);
    }
    // The vertical sides also cover the ring's corners, which turns the bottom-left one light;
    // that is why it is set to dark again afterwards.
    for (int y = y0 + i; y <= y1 - i; ++y) {
      c.Put(x0 + i, y, light);
      c.Put(x1 - i, y, dark);
    }
    // The bottom-left and top-right corners split along the diagonal.
    c.Put(x0 + i, y1 - i, dark);
    c.Put(x1 - i, y0 + i, dark);
  }
}

// The block grows up and to the right of its front: with size 10 and depth 3 it spans x to x + 12
// and y - 3 to y + 9. The two side faces share the pixels along the slanted edge at the right,
// where the later dark face wins.
void Block3D(Canvas& c, int x, int y, int size, int depth, uint8_t dark, uint8_t medium,
             uint8_t bright) {
  // Top face: a parallelogram leaning right, in the bright shade.
  for (int d = 1; d <= depth; ++d)
    for (int i = 0; i < size; ++i) c.Put(x + i + d, y - d, bright);
  // Right face in the dark shade.
  for (int d = 1; d <= depth; ++d)
    for (int j = 0; j < size; ++j) c.Put(x + size - 1 + d, y + j - d, dark);
  // The front as the game paints a cell: medium, bright top and left, dark
  // bottom and right.
  FillRect(c, x, y, x + size - 1, y + size - 1, medium);
  // The final pass writes bright at the top-right and bottom-left corners after the first pass
  // made them dark, so here those corners end bright, unlike in BevelBox.
  for (int i = 0; i < size; ++i) {
    c.Put(x + i, y, bright);
    c.Put(x, y + i, bright);
    c.Put(x + i, y + size - 1, dark);
    c.Put(x + size - 1, y + i, dark);
  }
}

// ---------------------------------------------------------------- small lettering

namespace {

// The seven rows of a glyph must be equally long: the width is taken from the first row and then
// used to index the others. Widths differ between glyphs, so spacing is proportional.
struct SmallGlyph {
  char Character;
  const char* Rows[7];
};

// clang-format off
constexpr SmallGlyph kSmall[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'.', {".", ".", ".", ".", ".", ".", "#"}},
    {',', {"..", "..", "..", "..", "..", ".#", "#."}},
    {':', {".", ".", "#", ".", ".", "#", "."}},
    {'-', {"....", "....", "....", "####", "....", "....", "...."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'!', {"#", "#", "#", "#", "#", ".", "#"}},
    {'\'', {"#", "#", ".", ".", ".", ".", "."}},
    {'(', {".#", "#.", "#.", "#.", "#.", "#.", ".#"}},
    {')', {"#.", ".#", ".#", ".#", ".#", ".#", "#."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'=', {".....", ".....", "#####", ".....", "#####", ".....", "....."}},
    // Arrows: left, right, up, down.
    {'<', {"...#...", "..##...", ".######", "#######", ".######", "..##...", "...#..."}},
    {'>', {"...#...", "...##..", "######.", "#######", "######.", "...##..", "...#..."}},
    {'^', {"...#...", "..###..", ".#####.", "#######", "..###..", "..###..", "..###.."}},
    {'_', {"..###..", "..###..", "..###..", "#######", ".#####.", "..###..", "...#..."}},
};
// clang-format on

const SmallGlyph* FindSmall(char ch) {
  // Matching is exact, so a lower-case letter finds nothing.
  for (const SmallGlyph& g : kSmall)
    if (g.Character == ch) return &g;
  return nullptr;
}

// Gives the glyph's width plus one blank column: 6 for 'A', 4 for 'I'. A character without a glyph
// takes no room, in step with SmallText, which draws nothing for it.
int SmallAdvance(char ch) {
  if (ch == ' ') return 4;
  const SmallGlyph* g = FindSmall(ch);
  return g ? static_cast<int>(std::strlen(g->Rows[0])) + 1 : 0;
}

void SmallGlyphAt(Canvas& c, int x, int y, const SmallGlyph& g, const Ramp& ramp, int shadow) {
  const int w = static_cast<int>(std::strlen(g.Rows[0]));
  // The whole shadow goes down before the face, because a shadow pixel often falls where the glyph
  // has a lit pixel of its own.
  if (shadow >= 0) {
    for (int r = 0; r < 7; ++r)
      for (int k = 0; k < w; ++k)
        if (g.Rows[r][k] == '#') c.Put(x + k + 1, y + r + 1, static_cast<uint8_t>(shadow));
  }
  // Dividing by 6 takes the seven rows from t = 0 to t = 1, so the top row gets the ramp's first
  // colour and the bottom row its last.
  for (int r = 0; r < 7; ++r)
    for (int k = 0; k < w; ++k)
      if (g.Rows[r][k] == '#') c.Put(x + k, y + r, ramp.At(r / 6.0, x + k, y + r));
}

}  // namespace

int SmallTextWidth(const char* text) {
  int w = 0;
  for (const char* p = text; *p; ++p) w += SmallAdvance(*p);
  // Drops the blank column after the last glyph: "AI" is 6 + 4 - 1 = 9 pixels wide. Text that
  // takes no room gives 0, not -1.
  return w > 0 ? w - 1 : 0;
}

void SmallText(Canvas& c, int x, int y, const char* text, const Ramp& ramp, int shadow) {
  for (const char* p = text; *p; ++p) {
    if (const SmallGlyph* g = FindSmall(*p)) SmallGlyphAt(c, x, y, *g, ramp, shadow);
    x += SmallAdvance(*p);
  }
}

void SmallTextCentred(Canvas& c, int centreX, int y, const char* text, const Ramp& ramp,
                      int shadow) {
  // For "AI", 9 / 2 rounds down to 4, so the text covers centreX - 4 to centreX + 4. With an even
  // width the extra pixel falls on the left.
  SmallText(c, centreX - SmallTextWidth(text) / 2, y, text, ramp, shadow);
}

// ---------------------------------------------------------------- big lettering

namespace {

struct Point {
  double X, Y;
};
// One filled region: its contours together, inside by the even-odd rule.
struct Region {
  std::vector<std::vector<Point>> Contours;
};
// Measures are in grid steps from the letter's top-left corner. The regions may overlap, as a
// pixel counts when it lies in at least one of them, but they must stay within 0..Width, because
// Logo tests a pixel only against the letter whose width covers it.
struct Letter {
  double Width;
  std::vector<Region> Regions;
};

Region Rect(double x0, double y0, double x1, double y1) {
  return {{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}};
}
// A slanted bar with horizontal ends: the top edge starts at (xt, yt), the
// bottom edge at (xb, yb), both `w` wide.
Region Bar(double xt, double yt, double xb, double yb, double w) {
  return {{{{xt, yt}, {xt + w, yt}, {xb + w, yb}, {xb, yb}}}};
}
// The second outline, when given, cuts a hole, as in O and R. Its direction does not matter, since
// the even-odd rule only counts crossings.
Region Poly(std::vector<Point> outer, std::vector<Point> inner = {}) {
  Region r;
  r.Contours.push_back(std::move(outer));
  if (!inner.empty()) r.Contours.push_back(std::move(inner));
  return r;
}

// The letters on a grid 7 steps tall; strokes are 1.4 steps thick.
const std::vector<Letter>& LogoLetters() {
  // The order of the entries spells the name, as Logo sets them from left to right. The table is
  // built on the first call and shared afterwards.
  static const std::vector<Letter> letters = {
      // M
      {5.0,
       {Rect(0, 0, 1.4, 7), Rect(3.6, 0, 5, 7), Bar(0, 0, 1.8, 4.4, 1.4),
        Bar(3.6, 0, 1.8, 4.4, 1.4)}},
      // O
      {5.0,
       {Poly({{1.3, 0}, {3.7, 0}, {5, 1.3}, {5, 5.7}, {3.7, 7}, {1.3, 7}, {0, 5.7}, {0, 1.3}},
             {{1.9, 1.4},
              {3.1, 1.4},
              {3.6, 1.9},
              {3.6, 5.1},
              {3.1, 5.6},
              {1.9, 5.6},
              {1.4, 5.1},
              {1.4, 1.9}})}},
      // R
      {5.0,
       {Rect(0, 0, 1.4, 7),
        Poly({{0, 0}, {3.7, 0}, {5, 1.3}, {5, 2.9}, {3.7, 4.2}, {0, 4.2}},
             {{1.4, 1.3}, {3.2, 1.3}, {3.6, 1.7}, {3.6, 2.5}, {3.2, 2.9}, {1.4, 2.9}}),
        Bar(2.0, 4.2, 3.6, 7, 1.4)}},
      // V
      {5.0, {Bar(0, 0, 1.8, 7, 1.4), Bar(3.6, 0, 1.8, 7, 1.4)}},
      // E
      {4.6,
       {Poly({{1.2, 0},
              {4.6, 0},
              {4.6, 1.3},
              {1.4, 1.3},
              {1.4, 5.7},
              {4.6, 5.7},
              {4.6, 7},
              {1.2, 7},
              {0, 5.8},
              {0, 1.2}}),
        Rect(1.4, 2.85, 3.9, 4.15)}},
      // L
      {4.6, {Poly({{0, 0}, {1.4, 0}, {1.4, 5.7}, {4.6, 5.7}, {4.6, 7}, {1.2, 7}, {0, 5.8}})}},
      // I
      {1.4, {Rect(0, 0, 1.4, 7)}},
      // N
      {5.0, {Rect(0, 0, 1.4, 7), Rect(3.6, 0, 5, 7), Bar(0, 0, 3.6, 7, 1.4)}},
  };
  return letters;
}

// In grid steps, like the letter widths; it stands between letters and not after the last one.
constexpr double kLetterGap = 0.7;
constexpr double kLetterHeight = 7.0;

// Follows a ray to the right of the point and flips the answer at each edge it crosses, so an odd
// number of crossings means inside. Index j trails i by one and starts at the last point, which
// closes the outline.
bool InsideContour(const std::vector<Point>& poly, double x, double y) {
  bool inside = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Point& a = poly[i];
    const Point& b = poly[j];
    // An edge counts only when its ends lie on different sides of y. This skips horizontal edges,
    // so the division never meets a zero, and counts a corner shared by two edges just once. For
    // Rect(0, 0, 1.4, 7) and the point (0.7, 3.5), only the edge at x = 1.4 lies to the right: one
    // crossing, inside.
    if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
  }
  return inside;
}

// In the O, (0.7, 3.5) lies in the outer outline only and is filled; (2.5, 3.5) lies in both,
// flips twice and stays empty.
bool InsideRegion(const Region& r, double x, double y) {
  bool inside = false;
  for (const auto& contour : r.Contours)
    if (InsideContour(contour, x, y)) inside = !inside;
  return inside;
}

// Each letter adds a gap and the last one is taken off again: 35.6 steps of letters plus 7 gaps of
// 0.7 make 40.5.
double LogoUnits() {
  double w = 0;
  for (const Letter& l : LogoLetters()) w += l.Width + kLetterGap;
  return w - kLetterGap;
}

}  // namespace

// The slant pushes the top row right by its share of the height, which adds to the width. Unit 4
// and slant 0.2 give 162 + 5.6, rounded up to 168. Outline and shadow are not included.
int LogoWidth(const LogoStyle& style) {
  return static_cast<int>(
      std::ceil(LogoUnits() * style.Unit + kLetterHeight * style.Unit * style.Slant));
}

void Logo(Canvas& c, int x0, int y0, const LogoStyle& s) {
  const int w = LogoWidth(s) + 2;
  const int h = static_cast<int>(std::ceil(kLetterHeight * s.Unit)) + 1;
  // The mask of the lettering, sampled at pixel centres.
  std::vector<uint8_t> mask(static_cast<size_t>(w * h), 0);
  // Positions outside the mask count as empty, so the neighbour tests below need no bounds checks
  // and letters touching the mask's border still get an edge.
  auto in = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < h && mask[y * w + x]; };
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double gy = (y + 0.5) / s.Unit;
      // Undo the slant: higher rows are pushed right.
      double gx = (x + 0.5 - (kLetterHeight - gy) * s.Unit * s.Slant) / s.Unit;
      // Skips the spare row that h adds below the letters: with unit 4, row 28 lies at 7.125
      // steps.
      if (gy < 0 || gy >= kLetterHeight) continue;
      // Moves gx into each letter's own coordinates by taking off the widths and gaps before it. A
      // gx of 6.7 misses the M, becomes 1.0 after subtracting 5.7 and falls in the O. Inside a gap
      // no letter matches and the pixel stays empty.
      for (const Letter& l : LogoLetters()) {
        if (gx >= -0.01 && gx <= l.Width + 0.01) {
          // Regions are joined, not flipped against each other, so crossing strokes such as the
          // bars of the M stay solid.
          for (const Region& r : l.Regions)
            if (InsideRegion(r, gx, gy)) mask[y * w + x] = 1;
          break;
        }
        gx -= l.Width + kLetterGap;
      }
    }
  }
  // Shadow first, then the outline, then the chrome over both.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (in(x, y)) c.Put(x0 + x + s.ShadowOffset, y0 + y + s.ShadowOffset, s.Shadow);
  // Runs one pixel beyond the mask on each side, since the outline lies outside the letters.
  // Diagonal neighbours count too, which closes it around corners.
  for (int y = -1; y <= h; ++y)
    for (int x = -1; x <= w; ++x) {
      bool near = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) near |= in(x + dx, y + dy);
      if (near && !in(x, y)) c.Put(x0 + x, y0 + y, s.Outline);
    }
  // The share of the height at which the shading changes from the upper ramp to the lower one.
  const double horizon = 0.52;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!in(x, y)) continue;
      const double t = (y + 0.5) / h;
      uint8_t colour;
      // The light test comes first, so a pixel on both a light and a dark edge, as in a thin
      // stroke, turns light.
      if (!in(x, y - 1) || (s.FullBevel && !in(x - 1, y - 1))) {
        colour = s.Light;
      } else if (s.FullBevel && (!in(x + 1, y + 1) || !in(x + 1, y))) {
        colour = s.Dark;
      } else if (t < horizon) {
        // Each part is stretched to its own 0..1, so the colour jumps at the horizon. With 29
        // rows, row 14 has t = 0.5 and sits at 0.96 of the upper ramp, while row 15 is only 0.03
        // into the lower one.
        colour = s.Upper.At(t / horizon, x0 + x, y0 + y);
      } else {
        colour = s.Lower.At((t - horizon) / (1 - horizon), x0 + x, y0 + y);
      }
      c.Put(x0 + x, y0 + y, colour);
    }
  }
}

}  // namespace art
