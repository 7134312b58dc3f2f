// The game screen: a calm dark well between two steel rails, where the slab
// wobbles, and a bevelled panel on the right with the name, the controls and
// the "LINES" box the score is drawn in.
#include <cmath>

#include "tools/assets/art_screens.h"

namespace art {

namespace {

// Game palette layout besides the shared one (0..48 belong to the game: the
// clear colour, the block colours, the fixed blues and the font).
constexpr uint8_t kClear = 0;
constexpr Ramp kWell = kBackdrop;
constexpr Ramp kPanelFace{126, 16};
constexpr Ramp kLabel{142, 8};
constexpr Ramp kHint{150, 8};
constexpr Ramp kSteel{158, 12};
constexpr Ramp kStripe{170, 4};
constexpr Ramp kScoreBox{174, 8};
constexpr uint8_t kRivet = 221;

// The well between the rails; the slab is drawn around (106, 92).
constexpr int kRailLeft = 18, kRailRight = 186, kRailWidth = 8;
constexpr int kPanelX0 = 200, kPanelY0 = 3, kPanelX1 = 316, kPanelY1 = 196;

void MakePalette(Palette& p) {
  p.Set(kClear, {6, 6, 20});
  p.Set(kOutline, {4, 4, 14});
  p.Set(kShadow, {10, 10, 30});
  p.Set(kPanelDark, {18, 20, 46});
  p.Set(kPanelLight, {170, 185, 240});
  SetSharedColours(p);
  p.Ramp(kWell.First, kWell.Count, {{22, 20, 60}, {12, 12, 40}, {6, 6, 22}});
  p.Ramp(kStars.First, kStars.Count, {{30, 30, 70}, {90, 96, 150}, {150, 160, 210}});
  p.Ramp(kPanelFace.First, kPanelFace.Count, {{52, 58, 112}, {30, 32, 74}, {16, 16, 44}});
  p.Ramp(kLabel.First, kLabel.Count, {{255, 255, 210}, {255, 200, 80}, {230, 130, 30}});
  p.Ramp(kHint.First, kHint.Count, {{220, 240, 255}, {110, 170, 250}});
  p.Ramp(kSteel.First, kSteel.Count,
         {{30, 32, 60}, {120, 130, 180}, {210, 220, 250}, {90, 96, 140}, {24, 26, 50}});
  p.Ramp(kStripe.First, kStripe.Count, {{14, 14, 36}, {22, 22, 52}});
  p.Ramp(kScoreBox.First, kScoreBox.Count, {{4, 6, 18}, {12, 14, 40}});
  p.Set(kRivet, {230, 235, 255});
}

bool IsWell(uint8_t c) { return c >= kWell.First && c < kWell.First + kWell.Count; }

// A vertical steel rail, rounded by a ramp across its width, with rivets.
void Rail(Canvas& c, int x0) {
  for (int y = 0; y < kHeight; ++y)
    for (int i = 0; i < kRailWidth; ++i)
      c.Put(x0 + i, y, kSteel.At((i + 0.5) / kRailWidth, x0 + i, y));
  for (int y = 10; y < kHeight; y += 24) {
    c.Put(x0 + 3, y, kRivet);
    c.Put(x0 + 4, y + 1, static_cast<uint8_t>(kSteel.First));
  }
  for (int y = 0; y < kHeight; ++y) {
    c.Put(x0 - 1, y, kOutline);
    c.Put(x0 + kRailWidth, y, kOutline);
  }
}

void DiagonalStripes(Canvas& c, int x0, int x1) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = x0; x <= x1; ++x)
      c.Put(x, y,
            static_cast<uint8_t>(kStripe.First + (((x + y) / 4) & 1) * 2 + (y * 2 / kHeight)));
}

}  // namespace

void MakeGameScreen(Palette& palette, Canvas& c) {
  MakePalette(palette);
  // Left and right of the well: dark stripes.
  DiagonalStripes(c, 0, kRailLeft - 2);
  DiagonalStripes(c, kRailRight + kRailWidth + 1, kWidth - 1);
  // The well: a calm gradient with a few dim stars.
  VerticalGradient(c, kRailLeft + kRailWidth, 0, kRailRight - 1, kHeight - 1, kWell);
  Starfield(c, 0x13579BDFu, 70, kRailLeft + kRailWidth + 2, 2, kRailRight - 3, kHeight - 3, kStars,
            IsWell);
  Rail(c, kRailLeft);
  Rail(c, kRailRight);

  // The panel.
  for (int y = kPanelY0; y <= kPanelY1; ++y)
    for (int x = kPanelX0; x <= kPanelX1; ++x)
      c.Put(x, y, kPanelFace.At(double(y - kPanelY0) / (kPanelY1 - kPanelY0), x, y));
  BevelBox(c, kPanelX0, kPanelY0, kPanelX1, kPanelY1, 2, kPanelLight, kPanelDark, -1);
  const int centre = (kPanelX0 + kPanelX1) / 2;

  LogoStyle style{2.6,      0.18, kChromeUpper, kChromeLower, kChromeLight, kChromeDark, false,
                  kOutline, 2,    kShadow};
  Logo(c, centre - LogoWidth(style) / 2, 10, style);
  for (int x = kPanelX0 + 8; x <= kPanelX1 - 8; ++x) {
    c.Put(x, 36, kPanelDark);
    c.Put(x, 37, kPanelLight);
  }

  SmallTextCentred(c, centre, 44, "CONTROLS", kLabel, kOutline);
  const int keysX = kPanelX0 + 12, actionX = kPanelX0 + 50;
  const char* rows[][2] = {{"< >", "MOVE"}, {"^", "TURN"}, {"_", "DOWN"}, {"ESC", "END"}};
  for (int i = 0; i < 4; ++i) {
    SmallText(c, keysX, 58 + i * 12, rows[i][0], kLabel, kOutline);
    SmallText(c, actionX, 58 + i * 12, rows[i][1], kHint, kOutline);
  }
  SmallTextCentred(c, centre, 114, "CLEAR A LINE AND", kHint, kOutline);
  SmallTextCentred(c, centre, 124, "THE WELL SWAYS", kHint, kOutline);

  // The score: "LINES" just above where it is drawn, in a sunken box.
  SmallText(c, kScoreX, kScoreY - 13, "LINES", kLabel, kOutline);
  const int boxX0 = kScoreX - 8, boxY0 = kScoreY - 4, boxX1 = kPanelX1 - 3, boxY1 = kScoreY + 25;
  for (int y = boxY0; y <= boxY1; ++y)
    for (int x = boxX0; x <= boxX1; ++x)
      c.Put(x, y, kScoreBox.At(double(y - boxY0) / (boxY1 - boxY0), x, y));
  BevelBox(c, boxX0, boxY0, boxX1, boxY1, 2, kPanelDark, kPanelLight, -1);

  // A row of the seven blocks under it.
  for (int k = 0; k < 7; ++k)
    Block3D(c, kPanelX0 + 12 + k * 13, 186, 8, 3, static_cast<uint8_t>(kBlocks + 3 * k),
            static_cast<uint8_t>(kBlocks + 3 * k + 1), static_cast<uint8_t>(kBlocks + 3 * k + 2));
}

}  // namespace art
