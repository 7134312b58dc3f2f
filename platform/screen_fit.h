// Where the 320 x 200 picture goes in a window: shown at 4:3 (the mode's
// pixels are taller than wide, as on a 4:3 monitor), as large as fits,
// centred, with black bars on the other sides. The picture is first scaled
// up by whole numbers (nearest neighbour) into an intermediate image at least
// as large as its place, then smoothly down into it, so that every pixel is
// sharp and all of them have the same size. Pure functions.
#pragma once

#include <cstdint>

struct ScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The picture's place in an output of `width` x `height` pixels (all zero
// when the output is empty).
ScreenRect FitPicture(int width, int height);

// The player's choices for the picture's place. The defaults give the place
// above.
struct FitOptions {
  // Only whole multiples of the picture's size (320 x 240 with the 4:3
  // correction, 320 x 200 without): the largest that fits, letterboxed; the
  // ordinary fit when not even one fits.
  bool IntegerScaling = false;
  // 4:3 (the mode's tall pixels, as on a 4:3 monitor); off: square pixels,
  // the picture's own width : height (8:5 for 320 x 200).
  bool AspectCorrection = true;
  friend bool operator==(const FitOptions&, const FitOptions&) = default;
};
// The place of a picture of `pictureWidth` x `pictureHeight` pixels (an
// image shown instead of the game's frame may have another size).
ScreenRect FitPicture(int width, int height, const FitOptions& options, int pictureWidth = 320,
                      int pictureHeight = 200);

struct Upscale {
  int X = 1, Y = 1;  // the intermediate image is 320 X by 200 Y pixels
  friend bool operator==(const Upscale&, const Upscale&) = default;
};
// The smallest whole factors that make the intermediate image cover the
// place (W x H), at least 1 each, and kept within the renderer's largest
// texture (maxWidth x maxHeight, 0 for no limit) and 16 million pixels. The
// picture is `pictureWidth` x `pictureHeight` pixels.
Upscale ChooseUpscale(int width, int height, int maxWidth, int maxHeight, int pictureWidth = 320,
                      int pictureHeight = 200);

// The smallest window: the picture once, at 4:3.
constexpr int SmallestWindowWidth = 320;
constexpr int SmallestWindowHeight = 240;

struct WindowSize {
  int W = 0, H = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
// The window's first size: 1280 x 960 (four times 320 x 240) when the
// desktop's usable area has room for it, otherwise the largest whole
// multiple of 320 x 240 that fits, and never less than 320 x 240. A usable
// area of 0 x 0 (unknown) gives 1280 x 960.
WindowSize DefaultWindowSize(int usableWidth, int usableHeight);

// A window size the player left behind, made fit for the screen it comes
// back to: at most the usable area (when known, that is not 0 x 0), at least
// 320 x 240.
WindowSize ClampWindowSize(int width, int height, int usableWidth, int usableHeight);

// One destination pixel of a smooth whole-number scaling along one axis:
// the colour of source pixel `Source`, blended with `Source + 1` by
// `Weight` / 256 (0 for none).
struct ScaleTap {
  int16_t Source = 0;
  uint8_t Weight = 0;
  friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};
// The taps of `destinationLength` pixels showing `sourceLength` source
// pixels: the source scaled up `factor` times with nearest sampling, then
// linearly (texel centres, as a GPU samples) to the destination's length.
// Most pixels take one source pixel whole; only those that straddle the
// border of two source pixels blend, so all pixels look the same size.
void PlanScaleAxis(int sourceLength, int factor, int destinationLength, ScaleTap* taps);
