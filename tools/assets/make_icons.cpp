// Draws the game's icon in the look of its game screen: the dark blue well
// under a night sky, and on it the slab, turned a little as it wobbles, with
// settled blocks and a falling T standing out of it as bevelled prisms in the
// pieces' colours. Every size is drawn from the shapes themselves (16
// samples a pixel), not scaled from another size.
//
//   make_icons <png directory> <header>
//
// writes <png directory>/<size>x<size>/apps/<name>.png for each size (name
// from MORVELIN_ICON_NAME) and <header>, the 64-pixel icon as RGBA bytes for
// the game's window.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Colour {
  double R, G, B, A;
};

Colour Rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0, 1.0}; }

struct Point {
  double X, Y;
};

// A convex polygon of one colour, in icon units (0..1, y down).
struct Shape {
  std::vector<Point> Corners;
  Colour Fill;
};

bool Inside(const Shape& s, Point p) {
  const size_t n = s.Corners.size();
  int sign = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point a = s.Corners[i], b = s.Corners[(i + 1) % n];
    const double cross = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
    if (cross == 0) continue;
    const int side = cross > 0 ? 1 : -1;
    if (sign == 0) sign = side;
    if (side != sign) return false;
  }
  return true;
}

// The game's colours: the well and the panel of the game screen, and the
// three shades of the seven kinds of piece.
const Colour kSkyTop = Rgb(18, 20, 46), kSkyBottom = Rgb(4, 4, 14);
const Colour kRim = Rgb(120, 130, 180);
const Colour kSlabFace = Rgb(30, 32, 74), kSlabEdge = Rgb(12, 12, 40);
const Colour kSlabTop = Rgb(90, 96, 150);
const Colour kStar = Rgb(150, 160, 210);

Colour Shade(int kind, int shade) {
  static const int channels[7][3] = {{0, 1, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 0},
                                     {1, 0, 0}, {0, 0, 1}, {1, 1, 1}};
  static const int levels[3] = {148, 200, 252};
  const int v = levels[shade];
  return Rgb(channels[kind][0] * v, channels[kind][1] * v, channels[kind][2] * v);
}

// The well on the slab, five cells wide and six high: '.' empty, digits the
// kind of piece (0 I, 1 O, 2 T, 3 S, 4 Z, 5 J, 6 L).
const char* const kWell[6] = {
    ".222.",  //
    "..2..",  //
    ".....",  //
    "0..11",  //
    "03311",  //
    "0335.",
};
// Turned as the slab wobbles, and a little rounder than in the game: a lower
// row reads as the one nearer to the player.
constexpr double kTurn = -0.14;  // radians
constexpr double kCell = 0.112;
constexpr double kDepth = 0.04;  // of the prisms' top and right faces

std::vector<Shape> Scene() {
  std::vector<Shape> shapes;
  const Point centre{0.48, 0.54};
  const double c = std::cos(kTurn), s = std::sin(kTurn);
  // Slab coordinates (cells, from the well's top-left corner) to icon units.
  auto at = [&](double col, double row) {
    const double x = (col - 2.5) * kCell, y = (row - 3.0) * kCell;
    return Point{centre.X + x * c - y * s, centre.Y + x * s + y * c};
  };
  auto lean = [&](Point p, double d) { return Point{p.X + d * 0.8, p.Y - d}; };
  auto quad = [&](Point a, Point b, Point cc, Point d, Colour f) {
    shapes.push_back({{a, b, cc, d}, f});
  };

  // The slab: its front face with the well on it, its top and right sides.
  const double m = 0.22;  // margin, in cells
  const Point tl = at(-m, -m), tr = at(5 + m, -m), br = at(5 + m, 6 + m), bl = at(-m, 6 + m);
  const double slabDepth = 0.05;
  quad(tl, tr, lean(tr, slabDepth), lean(tl, slabDepth), kSlabTop);
  quad(tr, br, lean(br, slabDepth), lean(tr, slabDepth), kSlabEdge);
  quad(tl, tr, br, bl, kSlabFace);

  // The blocks, back to front: the top rows first, and in each row right to
  // left, so every prism's top and right faces lie under its neighbours.
  for (int row = 0; row < 6; ++row) {
    for (int col = 4; col >= 0; --col) {
      const char code = kWell[row][col];
      if (code == '.') continue;
      const int kind = code - '0';
      const Point a = at(col, row), b = at(col + 1, row), cc = at(col + 1, row + 1),
                  d = at(col, row + 1);
      quad(a, b, lean(b, kDepth), lean(a, kDepth), Shade(kind, 2));    // top
      quad(b, cc, lean(cc, kDepth), lean(b, kDepth), Shade(kind, 0));  // right
      // The front as the game paints a cell: bright top and left edges, dark
      // bottom and right ones, the medium shade inside.
      const double e = 0.16;
      const Point ia = at(col + e, row + e), ib = at(col + 1 - e, row + e),
                  ic = at(col + 1 - e, row + 1 - e), id = at(col + e, row + 1 - e);
      quad(a, b, ib, ia, Shade(kind, 2));
      quad(a, ia, id, d, Shade(kind, 2));
      quad(d, id, ic, cc, Shade(kind, 0));
      quad(b, cc, ic, ib, Shade(kind, 0));
      quad(ia, ib, ic, id, Shade(kind, 1));
    }
  }
  return shapes;
}

// The rounded square behind the scene, with its rim; true when p is on it.
bool OnBackground(Point p, double inset) {
  const double r = 0.16, lo = 0.02 + inset, hi = 0.98 - inset;
  if (p.X < lo || p.X > hi || p.Y < lo || p.Y > hi) return false;
  const double cx = std::clamp(p.X, lo + r, hi - r), cy = std::clamp(p.Y, lo + r, hi - r);
  return (p.X - cx) * (p.X - cx) + (p.Y - cy) * (p.Y - cy) <= r * r;
}

Colour Sample(const std::vector<Shape>& shapes, Point p, int size) {
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    if (Inside(*it, p)) return it->Fill;
  }
  // The rim is at least one pixel wide at every size.
  const double rim = std::max(0.025, 1.0 / size);
  if (!OnBackground(p, 0)) return {0, 0, 0, 0};
  if (!OnBackground(p, rim)) return kRim;
  // A few stars in the sky, where there are pixels enough to show them.
  if (size >= 48) {
    static const Point stars[] = {{0.16, 0.14}, {0.33, 0.09}, {0.78, 0.12}, {0.88, 0.3},
                                  {0.1, 0.42},  {0.9, 0.62},  {0.14, 0.86}, {0.84, 0.88}};
    for (const Point& st : stars) {
      const double dx = p.X - st.X, dy = p.Y - st.Y;
      if (dx * dx + dy * dy <= 0.012 * 0.012) return kStar;
    }
  }
  const double t = std::clamp((p.Y - 0.02) / 0.96, 0.0, 1.0);
  return {kSkyTop.R + (kSkyBottom.R - kSkyTop.R) * t, kSkyTop.G + (kSkyBottom.G - kSkyTop.G) * t,
          kSkyTop.B + (kSkyBottom.B - kSkyTop.B) * t, 1.0};
}

// RGBA, straight alpha, row by row.
std::vector<uint8_t> DrawIcon(int size) {
  const std::vector<Shape> shapes = Scene();
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const Point p{(x + (sx + 0.5) / kSamples) / size, (y + (sy + 0.5) / kSamples) / size};
          const Colour c = Sample(shapes, p, size);
          r += c.R * c.A;
          g += c.G * c.A;
          b += c.B * c.A;
          a += c.A;
        }
      }
      uint8_t* out = &pixels[(static_cast<size_t>(y) * size + x) * 4];
      const double n = kSamples * kSamples;
      auto byte = [](double v) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
      };
      out[0] = a > 0 ? byte(r / a) : 0;
      out[1] = a > 0 ? byte(g / a) : 0;
      out[2] = a > 0 ? byte(b / a) : 0;
      out[3] = byte(a / n);
    }
  }
  return pixels;
}

bool WritePng(const std::string& path, const std::vector<uint8_t>& pixels, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) == 0) {
    std::fprintf(stderr, "make_icons: %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

bool WriteHeader(const std::string& path, const std::vector<uint8_t>& pixels, int size) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  std::fprintf(f,
               "// Generated by tools/make_icons: the game's window icon, %d x %d pixels,\n"
               "// RGBA bytes row by row.\n#pragma once\n\n#include <cstdint>\n\n"
               "constexpr int MorvelinIconSize = %d;\n"
               "constexpr uint8_t MorvelinIconPixels[] = {",
               size, size, size);
  for (size_t i = 0; i < pixels.size(); ++i)
    std::fprintf(f, "%s%u,", i % 16 == 0 ? "\n    " : " ", pixels[i]);
  std::fprintf(f, "\n};\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icons <png directory> <header>\n");
    return 2;
  }
  const std::string dir = argv[1];
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string folder =
        dir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!WritePng(folder + "/" + MORVELIN_ICON_NAME + ".png", DrawIcon(size), size)) return 1;
  }
  return WriteHeader(argv[2], DrawIcon(64), 64) ? 0 : 1;
}
