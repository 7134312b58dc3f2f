// The colours both screens of the data file share.
#include "tools/assets/art_screens.h"

namespace art {

// Shared palette entries are written here once for the title and the game screen, so neither
// screen's own ramps may reuse these indices.
void SetSharedColours(Palette& p) {
  p.Set(kGleamIndex, {255, 250, 225});
  p.Ramp(kChromeUpper.First, kChromeUpper.Count, {{30, 60, 150}, {110, 160, 240}, {240, 248, 255}});
  p.Ramp(kChromeLower.First, kChromeLower.Count,
         {{60, 20, 16}, {170, 70, 24}, {250, 170, 50}, {255, 244, 170}});
  p.Set(kChromeLight, {255, 255, 255});
  p.Set(kChromeDark, {40, 16, 30});
  const uint8_t shades[3] = {148, 200, 252};
  const uint8_t channels[7][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                  {0, 1, 1}, {1, 0, 1}, {1, 1, 1}};
  // Each kind takes three consecutive indices from dark to bright, its channels switching the
  // shade on or off: k = 3, s = 1 sets index 190 + 9 + 1 = 200 to {200, 200, 0}.
  for (int k = 0; k < 7; ++k)
    for (int s = 0; s < 3; ++s)
      p.Set(kBlocks + 3 * k + s, {static_cast<uint8_t>(channels[k][0] * shades[s]),
                                  static_cast<uint8_t>(channels[k][1] * shades[s]),
                                  static_cast<uint8_t>(channels[k][2] * shades[s])});
}

}  // namespace art
