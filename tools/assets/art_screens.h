// The two screens of the data file: each one's palette and picture.
#pragma once

#include "display/display.h"
#include "tools/assets/art.h"

namespace art {

// Where the title picture leaves room for the texts the game draws over it.
constexpr int kTitleNumberX = 23, kTitleNumberY = 115;
constexpr int kTitleSpeedX = 220, kTitleSpeedY = 115;
// Where the game draws the score over the game picture.
constexpr int kScoreX = 232, kScoreY = 155;

// Pictures use only indices from here on, so that the font colours (23..48)
// and the game's fixed colours (1..23) never change them.
constexpr int kFirstArtIndex = FirstPictureColour;

// The palette layout both screens share; each screen places its own ramps
// in the rest.
constexpr uint8_t kOutline = 49;
constexpr uint8_t kShadow = 50;
constexpr uint8_t kPanelDark = 51;
constexpr uint8_t kPanelLight = 52;
// The palette index that glyph pixel value 30 shows on both screens.
constexpr int kGleamIndex = 53;
constexpr Ramp kBackdrop{54, 32};  // the title's sky, the game's well
constexpr Ramp kChromeUpper{86, 16};
constexpr Ramp kChromeLower{102, 16};
constexpr Ramp kStars{118, 8};
constexpr int kBlocks = 190;  // 7 kinds x (dark, medium, bright)
constexpr uint8_t kChromeLight = 219;
constexpr uint8_t kChromeDark = 220;

// The colours both screens give the shared layout: the gleam, the chrome of
// the name and the blocks' shades.
void SetSharedColours(Palette& p);

void MakeTitleScreen(Palette& palette, Canvas& picture);
void MakeGameScreen(Palette& palette, Canvas& picture);

}  // namespace art
