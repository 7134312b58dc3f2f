#include "platform/screen_fit.h"

#include "platform/platform.h"

namespace {
constexpr int kAspectWidth = 4;
constexpr int kAspectHeight = 3;
constexpr long kMaxIntermediatePixels = 16L * 1000 * 1000;
}  // namespace

ScreenRect FitPicture(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  ScreenRect r;
  if (static_cast<long>(width) * kAspectHeight >= static_cast<long>(height) * kAspectWidth) {
    r.H = height;  // wide (or exactly 4:3): bars left and right
    r.W = static_cast<int>(static_cast<long>(height) * kAspectWidth / kAspectHeight);
  } else {
    r.W = width;  // tall: bars above and below
    r.H = static_cast<int>(static_cast<long>(width) * kAspectHeight / kAspectWidth);
  }
  if (r.W < 1) r.W = 1;
  if (r.H < 1) r.H = 1;
  r.X = (width - r.W) / 2;
  r.Y = (height - r.H) / 2;
  return r;
}

Upscale ChooseUpscale(int width, int height, int maxWidth, int maxHeight) {
  Upscale u;
  u.X = width > ScreenWidth ? (width + ScreenWidth - 1) / ScreenWidth : 1;
  u.Y = height > ScreenHeight ? (height + ScreenHeight - 1) / ScreenHeight : 1;
  while (maxWidth > 0 && u.X > 1 && u.X * ScreenWidth > maxWidth) --u.X;
  while (maxHeight > 0 && u.Y > 1 && u.Y * ScreenHeight > maxHeight) --u.Y;
  // Past the pixel budget, give up resolution on the larger factor first.
  while (static_cast<long>(u.X) * ScreenWidth * u.Y * ScreenHeight > kMaxIntermediatePixels &&
         (u.X > 1 || u.Y > 1)) {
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
