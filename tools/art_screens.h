// The two screens of the data file: each one's palette and picture.
#pragma once

#include "tools/art.h"

namespace art {

// Where the title picture leaves room for the texts the game draws over it.
constexpr int kTitleNumberX = 23, kTitleNumberY = 115;
constexpr int kTitleSpeedX = 220, kTitleSpeedY = 115;
// Where the game draws the score over the game picture.
constexpr int kScoreX = 232, kScoreY = 155;

// The palette index that glyph pixel value 30 shows on both screens.
constexpr int kGleamIndex = 53;
// Pictures use only indices from here on, so that the font colours (23..48)
// and the game's fixed colours (1..23) never change them.
constexpr int kFirstArtIndex = 49;

void MakeTitleScreen(Palette& palette, Canvas& picture);
void MakeGameScreen(Palette& palette, Canvas& picture);

}  // namespace art
