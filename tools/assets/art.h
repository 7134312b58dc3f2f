// Drawing primitives of the data file generator: an indexed 320 x 200
// canvas, palette ramps, gradients with ordered dithering, bevelled boxes, a
// seeded starfield, a small 5 x 7 lettering for labels and hints, and the big
// bevelled chrome lettering of the game's name.
#pragma once

#include <cstdint>
#include <vector>

namespace art {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

struct Rgb {
  uint8_t R, G, B;
};

// 256 entries of (spare, red, green, blue), as the data file stores them.
struct Palette {
  uint8_t Bytes[1024] = {};
  void Set(int index, Rgb c);
  Rgb Get(int index) const;
  // `count` entries from `first` running through the colour stops evenly.
  void Ramp(int first, int count, std::initializer_list<Rgb> stops);
};

struct Canvas {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(kWidth * kHeight, 0);
  void Put(int x, int y, uint8_t c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) Pixels[y * kWidth + x] = c;
  }
  uint8_t Get(int x, int y) const {
    return (x >= 0 && x < kWidth && y >= 0 && y < kHeight) ? Pixels[y * kWidth + x] : 0;
  }
};

// A ramp of palette indices: first, first + 1, ..., first + count - 1.
struct Ramp {
  int First;
  int Count;
  // The index for t in 0..1 at pixel (x, y), dithered between neighbours
  // with a 4 x 4 ordered pattern.
  uint8_t At(double t, int x, int y) const;
};

// A small deterministic generator (xorshift32).
struct Random {
  uint32_t State;
  uint32_t Next();
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
};

// Inclusive rectangles.
void FillRect(Canvas& c, int x0, int y0, int x1, int y1, uint8_t colour);
void VerticalGradient(Canvas& c, int x0, int y0, int x1, int y1, const Ramp& ramp);
// A raised box (light top and left, dark bottom and right) of `edge` pixels,
// or a sunken one with the shades swapped; the face is filled when face >= 0.
void BevelBox(Canvas& c, int x0, int y0, int x1, int y1, int edge, uint8_t light, uint8_t dark,
              int face);

// Stars of `ramp` brightness scattered over the rectangle, only on pixels
// for which `onSky` holds.
template <typename Pred>
void Starfield(Canvas& c, uint32_t seed, int count, int x0, int y0, int x1, int y1,
               const Ramp& ramp, Pred onSky) {
  Random rng{seed};
  for (int n = 0; n < count; ++n) {
    const int x = x0 + rng.Below(x1 - x0 + 1);
    const int y = y0 + rng.Below(y1 - y0 + 1);
    const int level = rng.Below(ramp.Count);
    if (!onSky(c.Get(x, y))) continue;
    const uint8_t colour = static_cast<uint8_t>(ramp.First + level);
    c.Put(x, y, colour);
    // The brightest few get a small cross.
    if (level == ramp.Count - 1 && rng.Below(3) == 0) {
      const uint8_t halo = static_cast<uint8_t>(ramp.First + ramp.Count / 2);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        if (onSky(c.Get(x + dx, y + dy))) c.Put(x + dx, y + dy, halo);
    }
  }
}

// The small lettering: capitals, digits and a few signs on a 5 x 7 grid,
// 6 pixels apart. Each row takes the colour ramp.At(row / 6); a shadow one
// pixel down and right when shadow >= 0. '<' '>' '^' '_' draw arrows.
int SmallTextWidth(const char* text);
void SmallText(Canvas& c, int x, int y, const char* text, const Ramp& ramp, int shadow);
void SmallTextCentred(Canvas& c, int centreX, int y, const char* text, const Ramp& ramp,
                      int shadow);

// The big lettering of the game's name, "MORVELIN", `unit` pixels to a grid
// step (a letter is 7 steps tall), slanted by `slant` pixels per pixel of
// height.
struct LogoStyle {
  double Unit;
  double Slant;
  Ramp Upper;      // chrome above the horizon line
  Ramp Lower;      // chrome below it
  uint8_t Light;   // bevel: top and left edges
  uint8_t Dark;    // bevel: bottom and right edges
  bool FullBevel;  // false: only a light top edge, for small sizes
  uint8_t Outline;
  int ShadowOffset;
  uint8_t Shadow;
};
int LogoWidth(const LogoStyle& style);
void Logo(Canvas& c, int x, int y, const LogoStyle& style);

// A board cell as the game paints it, with a slanted depth: front square of
// `size` pixels at (x, y), the top and right faces `depth` pixels deep.
// Shades: dark, medium, bright.
void Block3D(Canvas& c, int x, int y, int size, int depth, uint8_t dark, uint8_t medium,
             uint8_t bright);

}  // namespace art
