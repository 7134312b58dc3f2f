// Where the 320 x 200 picture goes in a window: shown at 4:3 (the mode's
// pixels are taller than wide, as on a 4:3 monitor), as large as fits,
// centred, with black bars on the other sides. The picture is first scaled
// up by whole numbers (nearest neighbour) into an intermediate image at least
// as large as its place, then smoothly down into it, so that every pixel is
// sharp and all of them have the same size. Pure functions.
#pragma once

struct ScreenRect {
  int X = 0, Y = 0, W = 0, H = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The picture's place in an output of `width` x `height` pixels (all zero
// when the output is empty).
ScreenRect FitPicture(int width, int height);

struct Upscale {
  int X = 1, Y = 1;  // the intermediate image is 320 X by 200 Y pixels
  friend bool operator==(const Upscale&, const Upscale&) = default;
};
// The smallest whole factors that make the intermediate image cover the
// place (W x H), at least 1 each, and kept within the renderer's largest
// texture (maxWidth x maxHeight, 0 for no limit) and 16 million pixels.
Upscale ChooseUpscale(int width, int height, int maxWidth, int maxHeight);

struct WindowSize {
  int W = 0, H = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};
// The window's first size: 1280 x 960 (four times 320 x 240) when the
// desktop's usable area has room for it, otherwise the largest whole
// multiple of 320 x 240 that fits, and never less than 320 x 240. A usable
// area of 0 x 0 (unknown) gives 1280 x 960.
WindowSize DefaultWindowSize(int usableWidth, int usableHeight);
