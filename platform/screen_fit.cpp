/*
 * Works out in integer arithmetic where a picture goes in a window, how far to enlarge it first
 * and how each destination pixel is then sampled. The size FitPicture gives is the place
 * ChooseUpscale has to cover, and a factor from there is what PlanScaleAxis takes for one axis. No
 * state is kept between calls.
 */
#include "platform/screen_fit.h"

#include <algorithm>

#include "platform/platform.h"

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr long kMaxIntermediatePixels = 16L * 1000 * 1000;
}  // namespace

namespace {

// As large as fits at `aspectWidth` : `aspectHeight`, centred.
ScreenRect FitAspect(int width, int height, long aspectWidth, long aspectHeight) {
  ScreenRect r;
  // Cross-multiplied to compare the shapes without rounding: 1920 x 1080 at 4:3 gives 5760 >=
  // 4320, so the place is 1440 x 1080 at X 240.
  if (static_cast<long>(width) * aspectHeight >= static_cast<long>(height) * aspectWidth) {
    r.H = height;  // wide (or exactly the aspect): bars left and right
    r.W = static_cast<int>(static_cast<long>(height) * aspectWidth / aspectHeight);
  } else {
    r.W = width;  // tall: bars above and below
    r.H = static_cast<int>(static_cast<long>(width) * aspectHeight / aspectWidth);
  }
  // A very thin output can round the other side down to 0; the place keeps at least one pixel.
  if (r.W < 1) r.W = 1;
  if (r.H < 1) r.H = 1;
  r.X = (width - r.W) / 2;
  r.Y = (height - r.H) / 2;
  return r;
}

}  // namespace

ScreenRect FitPicture(int width, int height) { return FitPicture(width, height, FitOptions{}); }

ScreenRect FitPicture(int width, int height, const FitOptions& options, int pictureWidth,
                      int pictureHeight) {
  if (width <= 0 || height <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
  // The picture's shape: 4:3, or its own pixels square.
  long unitW = pictureWidth;
  long unitH = options.AspectCorrection ? pictureWidth * 3L / 4 : pictureHeight;
  if (options.IntegerScaling) {
    // 1920 x 1080 with units of 320 x 240 gives min(6, 4) = 4, a place of 1280 x 960; 0 falls
    // through to the ordinary fit.
    long k = std::min(width / unitW, height / unitH);
    if (k >= 1) {
      ScreenRect r;
      r.W = static_cast<int>(k * unitW);
      r.H = static_cast<int>(k * unitH);
      r.X = (width - r.W) / 2;
      r.Y = (height - r.H) / 2;
      return r;
    }
  }
  if (options.AspectCorrection) return FitAspect(width, height, kAspectWidth, kAspectHeight);
  return FitAspect(width, height, pictureWidth, pictureHeight);
}

Upscale ChooseUpscale(int width, int height, int maxWidth, int maxHeight, int pictureWidth,
                      int pictureHeight) {
  Upscale u;
  const int pw = pictureWidth > 0 ? pictureWidth : ScreenWidth;
  const int ph = pictureHeight > 0 ? pictureHeight : ScreenHeight;
  // Rounded up so that the image covers the place: 1440 x 1080 needs factors 5 and 6, an image of
  // 1600 x 1200.
  u.X = width > pw ? (width + pw - 1) / pw : 1;
  u.Y = height > ph ? (height + ph - 1) / ph : 1;
  while (maxWidth > 0 && u.X > 1 && u.X * pw > maxWidth) --u.X;
  while (maxHeight > 0 && u.Y > 1 && u.Y * ph > maxHeight) --u.Y;
  // Past the pixel budget, give up resolution on the larger factor first.
  while (static_cast<long>(u.X) * pw * u.Y * ph > kMaxIntermediatePixels && (u.X > 1 || u.Y > 1)) {
    if (u.X >= u.Y) {
      --u.X;
    } else {
      --u.Y;
    }
  }
  return u;
}

WindowSize DefaultWindowSize(int usableWidth, int usableHeight) {
  constexpr int kPreferred = 4;
  if (usableWidth <= 0 || usableHeight <= 0) return {320 * kPreferred, 240 * kPreferred};
  for (int k = kPreferred; k > 1; --k) {
    if (320 * k <= usableWidth && 240 * k <= usableHeight) return {320 * k, 240 * k};
  }
  return {320, 240};
}

WindowSize ClampWindowSize(int width, int height, int usableWidth, int usableHeight) {
  WindowSize s{width, height};
  if (usableWidth > 0 && usableHeight > 0) {
    s.W = std::min(s.W, usableWidth);
    s.H = std::min(s.H, usableHeight);
  }
  // The minimum comes last, so it wins over a usable area smaller than 320 x 240.
  s.W = std::max(s.W, SmallestWindowWidth);
  s.H = std::max(s.H, SmallestWindowHeight);
  return s;
}

void PlanScaleAxis(int sourceLength, int factor, int destinationLength, ScaleTap* taps) {
  if (sourceLength <= 0 || destinationLength <= 0) return;
  if (factor < 1) factor = 1;
  const long long up = static_cast<long long>(sourceLength) * factor;  // the intermediate length
  for (int d = 0; d < destinationLength; ++d) {
    // The sample's place in the intermediate image, in 1/256 of a pixel:
    // (d + 0.5) * up / destinationLength - 0.5, floored.
    long long num = (2LL * d + 1) * up * 256 - 256LL * destinationLength;
    long long p = num >= 0 ? num / (2LL * destinationLength)
                           : -((-num + 2LL * destinationLength - 1) / (2LL * destinationLength));
    if (p < 0) p = 0;
    long long i0 = p >> 8;
    int weight = static_cast<int>(p & 255);
    // The last intermediate pixel has no neighbour to blend with.
    if (i0 >= up - 1) {
      i0 = up - 1;
      weight = 0;
    }
    const long long s0 = i0 / factor;
    const long long s1 = (i0 + 1) / factor;
    ScaleTap t;
    t.Source = static_cast<int16_t>(s0);
    // Both neighbours often lie in the same source pixel, and then no blend is needed. With 2
    // source pixels, factor 2 and 3 destination pixels, only the middle one straddles the border:
    // p is 384, so i0 is 1 and the weight 128, half of each.
    t.Weight = s1 != s0 ? static_cast<uint8_t>(weight) : 0;
    taps[d] = t;
  }
}
