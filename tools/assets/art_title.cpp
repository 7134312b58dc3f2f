// The title screen: a starry sky over a chequered floor running to a glowing
// horizon, the chrome name, and two bevelled panels that frame the piece set
// number and the speed word the game draws at their places.
#include <algorithm>
#include <cmath>

#include "tools/assets/art_screens.h"

namespace art {

namespace {

// Title palette layout, besides the shared one.
constexpr uint8_t kBlack = 0;
constexpr Ramp kSky = kBackdrop;
constexpr Ramp kTileA{126, 16};
constexpr Ramp kTileB{142, 16};
constexpr Ramp kGrid{158, 16};
constexpr Ramp kPanelFace{174, 8};
constexpr Ramp kLabel{182, 8};
constexpr Ramp kHint{211, 8};
constexpr Ramp kGlow{221, 8};

constexpr int kHorizon = 140;

void MakePalette(Palette& p) {
  p.Set(kBlack, {0, 0, 0});
  p.Set(kOutline, {6, 2, 18});
  p.Set(kShadow, {14, 6, 34});
  p.Set(kPanelDark, {18, 16, 44});
  p.Set(kPanelLight, {150, 160, 230});
  SetSharedColours(p);
  p.Ramp(kSky.First, kSky.Count,
         {{2, 2, 10}, {8, 6, 34}, {30, 12, 72}, {100, 26, 110}, {220, 80, 120}});
  p.Ramp(kStars.First, kStars.Count, {{50, 50, 100}, {160, 170, 230}, {255, 255, 255}});
  p.Ramp(kTileA.First, kTileA.Count, {{14, 4, 30}, {70, 20, 90}, {200, 70, 120}});
  p.Ramp(kTileB.First, kTileB.Count, {{40, 10, 70}, {110, 30, 120}, {220, 80, 125}});
  p.Ramp(kGrid.First, kGrid.Count, {{255, 90, 230}, {255, 120, 200}, {240, 110, 140}});
  p.Ramp(kPanelFace.First, kPanelFace.Count, {{30, 30, 74}, {10, 10, 34}});
  p.Ramp(kLabel.First, kLabel.Count, {{255, 255, 210}, {255, 200, 80}, {230, 130, 30}});
  p.Ramp(kHint.First, kHint.Count, {{220, 240, 255}, {110, 170, 250}});
  p.Ramp(kGlow.First, kGlow.Count, {{255, 200, 220}, {240, 110, 150}});
}

bool IsSky(uint8_t c) { return c >= kSky.First && c < kSky.First + kSky.Count; }

// The floor: tiles in perspective, fogged toward the horizon, with glowing
// seams between them.
void Floor(Canvas& c) {
  const double eye = 60.0;  // the screen distance of the floor plane
  for (int y = kHorizon; y < kHeight; ++y) {
    const double dy = y - kHorizon + 0.5;
    const double z = eye * 6.0 / dy;  // depth of this row
    const double near = std::clamp(1.0 - (dy - 0.5) / (kHeight - kHorizon), 0.0, 1.0);  // 0 near
    for (int x = 0; x < kWidth; ++x) {
      const double wx = (x - 159.5) * z / eye / 1.6;
      const double wz = z / 1.6;
      const double fx = wx - std::floor(wx);
      const double fz = wz - std::floor(wz);
      const bool odd =
          ((static_cast<int>(std::floor(wx)) + static_cast<int>(std::floor(wz))) & 1) != 0;
      // Seam width in tile units grows with depth so that it stays about a
      // pixel wide on the screen.
      const double seam = 0.6 * z / eye / 1.6;
      // Far away the seams would crowd into a haze; there the tiles fade
      // into the horizon's glow on their own.
      const bool onSeam = near > 0.12 && (fx < seam || fz < seam * 2.5);
      uint8_t colour;
      if (onSeam) {
        colour = kGrid.At(near, x, y);
      } else {
        colour = (odd ? kTileB : kTileA).At(near, x, y);
      }
      c.Put(x, y, colour);
    }
  }
  // The horizon line itself glows.
  for (int x = 0; x < kWidth; ++x) {
    c.Put(x, kHorizon, kGlow.At(std::fabs(x - 159.5) / 160.0, x, kHorizon));
  }
}

void Panel(Canvas& c, int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) c.Put(x, y, kPanelFace.At(double(y - y0) / (y1 - y0), x, y));
  BevelBox(c, x0, y0, x1, y1, 2, kPanelLight, kPanelDark, -1);
  // A thin dark line just outside, so the panel stands off the sky.
  for (int x = x0 - 1; x <= x1 + 1; ++x) {
    c.Put(x, y0 - 1, kOutline);
    c.Put(x, y1 + 1, kOutline);
  }
  for (int y = y0 - 1; y <= y1 + 1; ++y) {
    c.Put(x0 - 1, y, kOutline);
    c.Put(x1 + 1, y, kOutline);
  }
}

// Small lettering with a dark rim all round, readable on any background.
void RimmedText(Canvas& c, int x, int y, const char* text, const Ramp& ramp) {
  const Ramp rim{kOutline, 1};
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) SmallText(c, x + dx, y + dy, text, rim, -1);
  SmallText(c, x, y, text, ramp, -1);
}

void Block(Canvas& c, int column, int row, int kind, int x0, int y0) {
  const int size = 10;
  Block3D(c, x0 + column * size, y0 + row * size, size, 4, static_cast<uint8_t>(kBlocks + 3 * kind),
          static_cast<uint8_t>(kBlocks + 3 * kind + 1),
          static_cast<uint8_t>(kBlocks + 3 * kind + 2));
}

// A little heap of pieces between the panels, drawn back to front.
void Heap(Canvas& c, int x0, int y0) {
  struct Cell {
    int Column, Row, Kind;
  };
  const Cell cells[] = {
      // bottom row, right to left so that each front covers its neighbour's side
      {0, 3, 2}, {1, 3, 2}, {2, 3, 2}, {3, 3, 5}, {4, 3, 5}, {5, 3, 5},
      {6, 3, 3}, {7, 3, 3}, {0, 2, 2}, {2, 2, 1}, {3, 2, 1}, {4, 2, 5},
      {6, 2, 3}, {7, 2, 3}, {1, 1, 1}, {2, 1, 1}, {7, 1, 4}, {7, 0, 4},
  };
  // Draw rows from the bottom up and, within a row, from the left, so that
  // every front face covers the side and top faces behind it.
  for (int row = 3; row >= 0; --row)
    for (int column = 0; column < 8; ++column)
      for (const Cell& cell : cells)
        if (cell.Row == row && cell.Column == column) Block(c, column, row, cell.Kind, x0, y0);
  // A Z coming down onto the heap.
  Block(c, 3, -1, 0, x0, y0 - 2);
  Block(c, 4, -1, 0, x0, y0 - 2);
  Block(c, 4, 0, 0, x0, y0 - 2);
  Block(c, 5, 0, 0, x0, y0 - 2);
}

}  // namespace

void MakeTitleScreen(Palette& palette, Canvas& c) {
  MakePalette(palette);
  VerticalGradient(c, 0, 0, kWidth - 1, kHorizon - 1, kSky);
  Starfield(c, 0x2468ACE1u, 420, 0, 0, kWidth - 1, kHorizon - 12, kStars, IsSky);
  Floor(c);

  LogoStyle style{7.0,      0.18, kChromeUpper, kChromeLower, kChromeLight, kChromeDark, true,
                  kOutline, 4,    kShadow};
  const int logoX = (kWidth - LogoWidth(style)) / 2;
  Logo(c, logoX, 14, style);
  RimmedText(c, (kWidth - SmallTextWidth("A FALLING BLOCK GAME IN THREE DIMENSIONS")) / 2, 76,
             "A FALLING BLOCK GAME IN THREE DIMENSIONS", kHint);

  // Left panel: the piece set; its number is drawn at (23, 115).
  Panel(c, 12, 95, 104, 143);
  SmallText(c, 20, 101, "F1  PIECE SET", kLabel, kOutline);
  SmallText(c, 46, 119, "0 CLASSIC", kHint, kOutline);
  SmallText(c, 46, 129, "1 REVERSE", kHint, kOutline);
  // Right panel: the speed; its word is drawn at (220, 115), up to 80 wide.
  Panel(c, 210, 95, 308, 143);
  SmallText(c, 218, 101, "F2  SPEED", kLabel, kOutline);

  Heap(c, 118, 104);

  RimmedText(c, (kWidth - SmallTextWidth("< > MOVE    ^ TURN    _ DOWN    ESC ENDS")) / 2, 160,
             "< > MOVE    ^ TURN    _ DOWN    ESC ENDS", kHint);
  RimmedText(c, (kWidth - SmallTextWidth("PRESS ANY OTHER KEY TO PLAY")) / 2, 180,
             "PRESS ANY OTHER KEY TO PLAY", kLabel);
}

}  // namespace art
