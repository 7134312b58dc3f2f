// The real platform's display: a window titled "Morvelin" showing the
// 320 x 200 frame at 4:3, letterboxed, with sharp and even pixels; the 256
// colour registers; presents on absolute deadlines, one per display refresh
// with vertical sync, otherwise at the retrace rate.
//
// Two ways to the window, with the same look:
// - cpu: the palette lookup and the scaling in one pass straight into the
//   window's own pixels (SDL's window surface, shared memory under X11),
//   writing only the part of the picture that changed; no OpenGL at all.
//   Taken when the renderer would be a software one (Mesa's llvmpipe,
//   softpipe or swrast, or SDL's software renderer), where every pixel the
//   GPU path scales costs processor time.
// - gpu: the frame through the colour table into a streaming texture, scaled
//   up by whole numbers with nearest sampling into an intermediate texture
//   and from there smoothly onto its place (Chocolate Doom's "smooth pixel
//   scaling"); a frame identical to the last is neither converted nor drawn.
//   Of an image changed in part (a text screen's cursor, a new line) only
//   that rectangle is converted, uploaded and upscaled again; the smooth
//   pass onto the window is always whole, as the back buffer holds nothing
//   defined after a present.
#include <SDL.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/present_pacer.h"
#include "platform/retrace_clock.h"
#include "platform/screen_fit.h"
#include "platform/surface_scaler.h"
#include "sdl/sdl_platform.h"
#include "sdl/sdl_x11_image.h"

namespace {

using Clock = std::chrono::steady_clock;

enum class Path { Cpu, Gpu };

// The most rectangles of a frame's changes drawn and sent one by one.
constexpr int kMaxBoxes = MaxChangedBoxes;
// How long the frame log holds a line back at most while the game runs.
constexpr RetraceNanos kFrameLogHold = 100'000'000;

struct VideoState {
  SDL_Window* Window = nullptr;
  Path Way = Path::Gpu;
  bool VSync = false;
  bool Fullscreen = false;
  const char* RendererName = "";
  PixelOrder Order = PixelOrder::Argb;  // of Table and ImageTable

  // The gpu path.
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Frame = nullptr;  // the picture's size, streaming, nearest sampling
  int FrameW = 0, FrameH = 0;
  SDL_Texture* Upscaled = nullptr;  // whole multiple of the picture, render target, linear
  Upscale UpscaledSize;
  int UpscaledForW = 0, UpscaledForH = 0;  // the picture size it was made for
  bool UpscaledCurrent = false;            // holds the Frame texture's picture
  ScreenRect UpscaledBehind;               // the part of it behind Frame (W = 0: none)
  int MaxTextureWidth = 0;
  int MaxTextureHeight = 0;
  bool Targets = false;  // the renderer can draw into textures
  Uint32 TextureFormat = SDL_PIXELFORMAT_ARGB8888;
  bool FrameCurrent = false;  // Frame holds the picture through the current colours

  // The cpu path.
  SDL_Surface* Surface = nullptr;  // the window surface last drawn into (not on X11)
  SDL_Surface* Shadow = nullptr;   // ARGB8888 copy when the surface has another format
  PixelTarget Target;              // the pixels drawn into
  bool SurfaceCurrent = false;     // holds the whole picture as it should look
  ScalePlan Plan;
  BoxGrain Grain;  // what changed is boxed at this grain (BoxGrainFor(Plan))
  ScaleScratch Scratch;
  // Drawn but not yet sent to the screen: the whole window, or rectangles.
  bool PendingAll = false;
  int PendingCount = 0;
  SDL_Rect Pending[kMaxBoxes];
  ScreenRect Changed[kMaxBoxes];  // the picture's changed rectangles

  uint8_t Dac[768] = {};                            // the colour registers, 6-bit components
  uint32_t Table[256] = {};                         // the registers as pixels in Order
  alignas(16) uint8_t LastFrame[ScreenBytes] = {};  // the indices presented last

  // An image shown instead of the frame.
  bool ImageShown = false;
  int ImageW = 0, ImageH = 0;
  uint8_t Image[MaxPictureWidth * MaxPictureHeight] = {};
  uint32_t ImageColours[256] = {};  // 0x00RRGGBB as given
  uint32_t ImageTable[256] = {};    // in Order

  // The overlay.
  bool OverlayOn = false;
  int MaskW = 0, MaskH = 0;
  uint8_t Mask[ScreenBytes] = {};

  // Pacing. Refresh is the display's refresh period (the retrace period
  // when unknown): the shortest time between two re-shows.
  int RefreshHz = 0;
  Clock::duration Refresh = std::chrono::nanoseconds(RetracePeriodNanos);
  PresentPacer Pacer;
  Clock::time_point LastPresent{};
  bool ReshowPending = false;
  std::FILE* FrameLog = nullptr;
  // When the oldest line not yet written out was logged; 0 when none is.
  RetraceNanos FrameLogHeldSince = 0;

  // Placement and options.
  WindowPlacement Wanted;
  WindowPlacement Windowed;  // the windowed geometry, kept while fullscreen
  uint32_t Serial = 0;
  VideoOptions Options;
};
VideoState v;

RetraceNanos NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The smallest rectangle holding both; a rectangle of W or H 0 is none.
ScreenRect Union(const ScreenRect& a, const ScreenRect& b) {
  if (a.W <= 0 || a.H <= 0) return b;
  if (b.W <= 0 || b.H <= 0) return a;
  const int x0 = std::min(a.X, b.X), y0 = std::min(a.Y, b.Y);
  const int x1 = std::max(a.X + a.W, b.X + b.W), y1 = std::max(a.Y + a.H, b.Y + b.H);
  return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

FitOptions Fit() { return FitOptions{v.Options.IntegerScaling, v.Options.AspectCorrection}; }

bool Visible() {
  if (v.Window == nullptr) return false;
  Uint32 flags = SDL_GetWindowFlags(v.Window);
  return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

uint32_t PackRgb(PixelOrder order, uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 255, g = rgb >> 8 & 255, b = rgb & 255;
  return order == PixelOrder::Argb ? 0xFF000000u | r << 16 | g << 8 | b
                                   : 0xFF000000u | b << 16 | g << 8 | r;
}

void SetRegister(int index, uint8_t red, uint8_t green, uint8_t blue) {
  v.Dac[3 * index] = red;
  v.Dac[3 * index + 1] = green;
  v.Dac[3 * index + 2] = blue;
  v.Table[index] = PackDac(v.Order, red, green, blue);
}

void SetOrder(PixelOrder order) {
  v.Order = order;
  for (int i = 0; i < 256; ++i) {
    SetRegister(i, v.Dac[3 * i], v.Dac[3 * i + 1], v.Dac[3 * i + 2]);
    v.ImageTable[i] = PackRgb(order, v.ImageColours[i]);
  }
}

// What the window is to show now.
IndexedPicture CurrentPicture() {
  IndexedPicture p;
  if (v.ImageShown) {
    p.Indices = v.Image;
    p.Width = v.ImageW;
    p.Height = v.ImageH;
    p.Table = v.ImageTable;
  } else {
    p.Indices = v.LastFrame;
    p.Width = ScreenWidth;
    p.Height = ScreenHeight;
    p.Table = v.Table;
  }
  if (v.OverlayOn) {
    p.Mask = v.Mask;
    p.MaskWidth = v.MaskW;
    p.MaskHeight = v.MaskH;
  }
  return p;
}

// The picture changed as a whole (colours, overlay, image, options).
void PictureChanged() {
  v.FrameCurrent = false;
  v.UpscaledCurrent = false;
  v.SurfaceCurrent = false;
}

// A frame of a turn carries the tick count its turn began with; a frame
// shown again between turns (an expose, a palette write) carries "-".
void LogPresent(bool changed, bool turn) {
  if (v.FrameLog == nullptr) return;
  const RetraceNanos now = NowNanos();
  if (turn) {
    std::fprintf(v.FrameLog, "%lld %d %lld\n", static_cast<long long>(now), changed,
                 static_cast<long long>(v.Pacer.TurnTicks));
  } else {
    std::fprintf(v.FrameLog, "%lld %d -\n", static_cast<long long>(now), changed);
  }
  if (v.FrameLogHeldSince == 0) v.FrameLogHeldSince = now;
  SdlVideoFlushFrameLog(false);
}

// Sleeps to an absolute time of the monotonic clock, in one call.
void SleepUntil(RetraceNanos wake) {
  timespec at{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// Until the game's next turn may begin (platform/present_pacer.h): in step
// with the retrace timer's ticks while it runs, one sleep a turn.
void WaitForTurn() {
  // Without vertical sync the present fires each tick itself at its
  // deadline and the turn begins straight after it: one wake-up a tick for
  // the two flows together. With vertical sync (or no timer that allows
  // it) the timer's thread fires the ticks and the turn waits a lead after.
  const bool fires = v.Pacer.SyncedRefresh == 0 && SdlTicksFiredInStep();
  v.Pacer.Lead = fires ? 0 : RetracePeriodNanos / 4;
  RetracePhase phase = SdlRetracePhase();
  for (;;) {
    const RetraceNanos now = NowNanos();
    if (fires && SdlFireDueTick(now)) phase = SdlRetracePhase();
    const RetraceNanos wake = v.Pacer.WakeTime(now, phase);
    if (wake <= now) break;
    SleepUntil(wake);
    phase = SdlRetracePhase();
  }
  v.Pacer.TurnBegins(phase);
}

// ---------------------------------------------------------------- the cpu path

void FreeShadow() {
  if (v.Shadow) SDL_FreeSurface(v.Shadow);
  v.Shadow = nullptr;
}

// The window's size in pixels.
void WindowPixels(int* width, int* height) {
  *width = *height = 0;
  SDL_GetWindowSizeInPixels(v.Window, width, height);
}

void TakeOrder(PixelOrder order) {
  if (order != v.Order) SetOrder(order);
}

// The pixels to draw into: the shared image on X11, else the window
// surface (fetched again after a resize; through a shadow copy when its
// format is not one of the two 32-bit orders); false when there are none
// (minimised, or the driver has none).
bool AcquireTarget() {
  if (X11ImageOpened()) {
    int w = 0, h = 0;
    WindowPixels(&w, &h);
    X11ImagePixels image;
    bool fresh = false;
    if (!X11ImagePixelsFor(w, h, &image, &fresh)) return false;
    if (fresh) v.SurfaceCurrent = false;
    TakeOrder(image.Abgr ? PixelOrder::Abgr : PixelOrder::Argb);
    v.Target = PixelTarget{image.Pixels, image.Pitch, image.Width, image.Height};
    return true;
  }
  SDL_Surface* s = SDL_GetWindowSurface(v.Window);
  if (s == nullptr || s->w <= 0 || s->h <= 0) return false;
  if (s != v.Surface || s->w != v.Plan.OutputWidth || s->h != v.Plan.OutputHeight) {
    v.Surface = s;
    v.SurfaceCurrent = false;
    FreeShadow();
    const SDL_PixelFormat* f = s->format;
    PixelOrder order = v.Order;
    bool direct = f->BytesPerPixel == 4;
    if (direct && f->Rmask == 0x00FF0000u && f->Gmask == 0x0000FF00u && f->Bmask == 0x000000FFu) {
      order = PixelOrder::Argb;
    } else if (direct && f->Rmask == 0x000000FFu && f->Gmask == 0x0000FF00u &&
               f->Bmask == 0x00FF0000u) {
      order = PixelOrder::Abgr;
    } else {
      direct = false;
      order = PixelOrder::Argb;
      v.Shadow = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (v.Shadow == nullptr) return false;
    }
    TakeOrder(order);
  }
  SDL_Surface* target = v.Shadow ? v.Shadow : v.Surface;
  v.Target = PixelTarget{target->pixels, static_cast<size_t>(target->pitch), target->w, target->h};
  return true;
}

void AddPending(const ScreenRect& r) {
  if (r.W <= 0 || r.H <= 0) return;
  if (v.PendingCount == kMaxBoxes) {
    v.PendingAll = true;
    return;
  }
  v.Pending[v.PendingCount++] = SDL_Rect{r.X, r.Y, r.W, r.H};
}

// Draws the picture's `regions` (the whole picture, bars included, when the
// target is not current or there are none) into the window's pixels.
void DrawCpu(const ScreenRect* regions, int count) {
  if (!AcquireTarget()) return;
  IndexedPicture picture = CurrentPicture();
  SDL_Surface* surface = X11ImageOpened() ? nullptr : v.Shadow ? v.Shadow : v.Surface;
  if (v.Plan.PictureWidth != picture.Width || v.Plan.PictureHeight != picture.Height ||
      v.Plan.OutputWidth != v.Target.Width || v.Plan.OutputHeight != v.Target.Height) {
    v.Plan =
        PlanPictureScale(picture.Width, picture.Height, v.Target.Width, v.Target.Height, Fit());
    v.Grain = BoxGrainFor(v.Plan);
    v.SurfaceCurrent = false;
  }
  const bool whole = !v.SurfaceCurrent || count == 0;
  if (surface && SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  if (surface) v.Target.Pixels = surface->pixels;
  if (whole) {
    FillLetterbox(v.Plan, v.Target, PackRgb(v.Order, 0));
    DrawPicture(picture, v.Plan, v.Target, v.Scratch);
    v.PendingAll = true;
  } else {
    for (int i = 0; i < count; ++i) {
      AddPending(DrawPicture(picture, v.Plan, v.Target, v.Scratch, regions[i]));
    }
  }
  if (surface && SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  v.SurfaceCurrent = true;
}

// Sends what was drawn to the screen.
void ShowCpu() {
  if (X11ImageOpened()) {
    if (v.PendingAll) {
      X11ImageSend(nullptr, 0);
    } else if (v.PendingCount > 0) {
      X11ImageSend(v.Pending, v.PendingCount);
    }
  } else if (v.Surface == nullptr) {
    return;
  } else if (v.PendingAll) {
    if (v.Shadow) SDL_BlitSurface(v.Shadow, nullptr, v.Surface, nullptr);
    SDL_UpdateWindowSurface(v.Window);
  } else if (v.PendingCount > 0) {
    if (v.Shadow) {
      for (int i = 0; i < v.PendingCount; ++i) {
        SDL_Rect from = v.Pending[i], to = v.Pending[i];
        SDL_BlitSurface(v.Shadow, &from, v.Surface, &to);
      }
    }
    SDL_UpdateWindowSurfaceRects(v.Window, v.Pending, v.PendingCount);
  }
  v.PendingAll = false;
  v.PendingCount = 0;
}

// ---------------------------------------------------------------- the gpu path

void DestroyTextures() {
  if (v.Upscaled) SDL_DestroyTexture(v.Upscaled);
  if (v.Frame) SDL_DestroyTexture(v.Frame);
  v.Upscaled = nullptr;
  v.Frame = nullptr;
  v.FrameW = v.FrameH = 0;
  v.FrameCurrent = false;
  v.UpscaledCurrent = false;
}

bool CreateFrameTexture(int width, int height) {
  if (v.Frame) SDL_DestroyTexture(v.Frame);
  v.Frame =
      SDL_CreateTexture(v.Renderer, v.TextureFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
  v.FrameCurrent = false;
  v.UpscaledCurrent = false;
  if (v.Frame == nullptr) {
    v.FrameW = v.FrameH = 0;
    return false;
  }
  v.FrameW = width;
  v.FrameH = height;
  SDL_SetTextureScaleMode(v.Frame, SDL_ScaleModeNearest);
  return true;
}

// The intermediate texture for a place of the given size; none (the frame
// is then scaled directly) when the renderer cannot draw into textures.
void EnsureUpscaled(const ScreenRect& place, int pictureW, int pictureH) {
  if (!v.Targets) return;
  Upscale want =
      ChooseUpscale(place.W, place.H, v.MaxTextureWidth, v.MaxTextureHeight, pictureW, pictureH);
  if (v.Upscaled && want == v.UpscaledSize && v.UpscaledForW == pictureW &&
      v.UpscaledForH == pictureH) {
    return;
  }
  if (v.Upscaled) SDL_DestroyTexture(v.Upscaled);
  v.Upscaled = SDL_CreateTexture(v.Renderer, v.TextureFormat, SDL_TEXTUREACCESS_TARGET,
                                 pictureW * want.X, pictureH * want.Y);
  v.UpscaledSize = want;
  v.UpscaledForW = pictureW;
  v.UpscaledForH = pictureH;
  v.UpscaledCurrent = false;
  if (v.Upscaled) SDL_SetTextureScaleMode(v.Upscaled, SDL_ScaleModeLinear);
}

// Puts the current picture through its colour table into the streaming
// texture.
void UploadGpu() {
  IndexedPicture picture = CurrentPicture();
  if ((v.Frame == nullptr || v.FrameW != picture.Width || v.FrameH != picture.Height) &&
      !CreateFrameTexture(picture.Width, picture.Height)) {
    return;
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(v.Frame, nullptr, &pixels, &pitch) != 0) return;
  // Plain copies of what the lock handed out: GCC's dangling-pointer check
  // otherwise mistakes the two locals for pointers that escape.
  auto* const destination = static_cast<uint8_t*>(pixels);
  const size_t stride = static_cast<size_t>(pitch);
  if (!v.ImageShown && !v.OverlayOn) {
    ConvertFrame(v.LastFrame, v.Table, destination, stride);
  } else {
    for (int y = 0; y < picture.Height; ++y) {
      ComposePictureRow(picture, y, reinterpret_cast<uint32_t*>(destination + y * stride));
    }
  }
  SDL_UnlockTexture(v.Frame);
  v.FrameCurrent = true;
  v.UpscaledCurrent = false;
}

// Puts the `part` of the current picture (which the streaming texture holds
// already but for that part) through its colour table into the texture:
// only that rectangle is locked and goes to the driver, and the
// intermediate texture is then behind by that rectangle. False when the
// texture does not hold the rest of the picture.
bool UploadGpuPart(const ScreenRect& part) {
  const IndexedPicture picture = CurrentPicture();
  if (!v.FrameCurrent || v.Frame == nullptr || v.FrameW != picture.Width ||
      v.FrameH != picture.Height || part.X < 0 || part.Y < 0 || part.W <= 0 || part.H <= 0 ||
      part.X + part.W > picture.Width || part.Y + part.H > picture.Height) {
    return false;
  }
  const SDL_Rect rect{part.X, part.Y, part.W, part.H};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(v.Frame, &rect, &pixels, &pitch) != 0) return false;
  auto* const destination = static_cast<uint8_t*>(pixels);
  const size_t stride = static_cast<size_t>(pitch);
  static uint32_t row[MaxPictureWidth];
  for (int y = 0; y < part.H; ++y) {
    ComposePictureColumns(picture, part.Y + y, row, part.X, part.X + part.W);
    std::memcpy(destination + y * stride, row + part.X, static_cast<size_t>(part.W) * 4);
  }
  SDL_UnlockTexture(v.Frame);
  if (v.UpscaledCurrent) v.UpscaledBehind = Union(v.UpscaledBehind, part);
  return true;
}

// Brings the intermediate texture up to the frame texture: all of it, or
// when it is behind only in part, that part's place alone. Nearest
// sampling by the same whole factors maps every picture pixel onto the
// same block of the intermediate texture either way, so the part drawn
// alone is exactly what the whole would give there. False when it could
// not be drawn into.
bool UpdateUpscaled() {
  if (v.UpscaledCurrent && v.UpscaledBehind.W == 0) return true;
  if (SDL_SetRenderTarget(v.Renderer, v.Upscaled) != 0) {
    v.UpscaledCurrent = false;
    v.UpscaledBehind = ScreenRect{};
    return false;
  }
  if (v.UpscaledCurrent) {
    const ScreenRect& b = v.UpscaledBehind;
    const int fx = v.UpscaledSize.X, fy = v.UpscaledSize.Y;
    const SDL_Rect from{b.X, b.Y, b.W, b.H};
    const SDL_Rect to{b.X * fx, b.Y * fy, b.W * fx, b.H * fy};
    SDL_RenderCopy(v.Renderer, v.Frame, &from, &to);
  } else {
    SDL_RenderCopy(v.Renderer, v.Frame, nullptr, nullptr);
  }
  SDL_SetRenderTarget(v.Renderer, nullptr);
  v.UpscaledCurrent = true;
  v.UpscaledBehind = ScreenRect{};
  return true;
}

// Draws the frame texture into the window's back buffer.
void RenderGpu() {
  if (!v.FrameCurrent) UploadGpu();
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(v.Renderer, &width, &height) != 0) {
    SDL_GetWindowSize(v.Window, &width, &height);
  }
  const int pw = v.FrameW > 0 ? v.FrameW : ScreenWidth;
  const int ph = v.FrameH > 0 ? v.FrameH : ScreenHeight;
  ScreenRect place = FitPicture(width, height, Fit(), pw, ph);
  SDL_SetRenderDrawColor(v.Renderer, 0, 0, 0, 255);
  if (place.W == 0 || v.Frame == nullptr) {
    SDL_RenderClear(v.Renderer);
    return;
  }
  EnsureUpscaled(place, pw, ph);
  SDL_Texture* source = v.Frame;
  if (v.Upscaled && UpdateUpscaled()) source = v.Upscaled;
  SDL_RenderClear(v.Renderer);
  SDL_Rect dst{place.X, place.Y, place.W, place.H};
  SDL_RenderCopy(v.Renderer, source, nullptr, &dst);
}

// ---------------------------------------------------------------- showing

void PresentNow() {
  if (v.Way == Path::Cpu) {
    ShowCpu();
  } else {
    SDL_RenderPresent(v.Renderer);
  }
  v.LastPresent = Clock::now();
  v.ReshowPending = false;
}

void Reshow() {
  if (!Visible()) {
    v.ReshowPending = false;  // showing the window again brings an expose
    return;
  }
  if (v.Way == Path::Cpu) {
    DrawCpu(nullptr, 0);
  } else {
    RenderGpu();
  }
  PresentNow();
  LogPresent(true, false);
}

// A new image or overlay: the picture as a whole has changed and is shown at
// once, even right after a present (the game may be paused, not presenting).
void ShowChangeNow() {
  PictureChanged();
  if (v.Window == nullptr) return;
  if (Visible()) {
    Reshow();
  } else {
    v.ReshowPending = true;
  }
}

// A palette write or an expose: the last picture again, at once unless the
// display has not had a refresh since the last present; then as soon as it
// has (the next key check, key wait or present), so that a burst of palette
// writes costs one present.
void RequestReshow() {
  if (v.Window == nullptr) return;
  if (Clock::now() - v.LastPresent >= v.Refresh) {
    Reshow();
  } else {
    v.ReshowPending = true;
  }
}

// The byte order the renderer takes quickest. Measured under Xvfb with Mesa:
// SDL's "opengl" renderer uploads ABGR8888 five times faster than ARGB8888
// (17 against 97 microseconds a frame); "opengles2" and "software" take
// ARGB8888 at full speed.
void ChooseTextureFormat() {
  bool gl = std::strcmp(v.RendererName, "opengl") == 0;
  v.TextureFormat = gl ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
  SetOrder(gl ? PixelOrder::Abgr : PixelOrder::Argb);
}

int DisplayRefreshHz() {
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(v.Window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return 0;
}

// Whether presents are to wait for vertical sync at the display's rate.
bool WantVSync() {
  return v.Way == Path::Gpu && v.Options.VSync && RefreshWorthSyncing(v.RefreshHz);
}

void ApplyPacing() {
  v.RefreshHz = DisplayRefreshHz();
  v.Refresh = std::chrono::nanoseconds(RetracePeriodNanos);
  if (RefreshWorthSyncing(v.RefreshHz)) {
    v.Refresh = std::chrono::nanoseconds(1'000'000'000LL / v.RefreshHz);
  }
  if (v.Renderer) {
    const bool want = WantVSync();
    if (want != v.VSync && SDL_RenderSetVSync(v.Renderer, want ? 1 : 0) == 0) v.VSync = want;
  }
  v.Pacer.SetSyncedRefresh(v.VSync ? 1'000'000'000LL / v.RefreshHz : 0);
}

bool EnvironmentHas(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0';
}

bool EnvironmentIs(const char* name, const char* value) {
  const char* set = SDL_getenv(name);
  return set != nullptr && SDL_strcasecmp(set, value) == 0;
}

// Starts SDL's video on a real display. With only an X11 display named,
// only X11 is tried (a dead or bad DISPLAY is then reported as such);
// without an X11 or Wayland session only the console's KMS/DRM is worth
// trying (this keeps the Wayland library's own complaints off the
// terminal), and SDL's last resorts, the headless "offscreen" and "dummy"
// drivers, count as no display unless they were asked for by name
// (SDL_VIDEODRIVER, as the tests and benchmarks do).
void StartVideo() {
  const bool chosen = EnvironmentHas("SDL_VIDEODRIVER");
  if (!chosen && !EnvironmentHas("WAYLAND_DISPLAY")) {
    if (EnvironmentHas("DISPLAY")) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    } else {
      SDL_SetHint(SDL_HINT_VIDEODRIVER,
                  EnvironmentHas("XDG_RUNTIME_DIR") ? "wayland,KMSDRM" : "KMSDRM");
    }
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) SdlNoDisplay(SDL_GetError());
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool headless = driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                        std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "evdev") == 0;
  if (headless && !chosen) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SdlNoDisplay("no X11, Wayland or KMS/DRM display found");
  }
}

// Whether the renderer draws in software: SDL's own software renderer, or
// OpenGL on one of Mesa's software rasterisers (which SDL counts as
// accelerated).
bool SoftwareRenderer(const SDL_RendererInfo& info) {
  if (std::strcmp(info.name, "software") == 0) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, soft) != nullptr) return true;
  }
  return false;
}

bool CreateRenderer() {
  Uint32 flags = SDL_RENDERER_ACCELERATED | (WantVSync() ? SDL_RENDERER_PRESENTVSYNC : 0);
  v.Renderer = SDL_CreateRenderer(v.Window, -1, flags);
  if (v.Renderer == nullptr) v.Renderer = SDL_CreateRenderer(v.Window, -1, 0);
  return v.Renderer != nullptr;
}

void ReadRendererInfo() {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(v.Renderer, &info) == 0) {
    v.VSync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    v.Targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    v.MaxTextureWidth = info.max_texture_width;
    v.MaxTextureHeight = info.max_texture_height;
    v.RendererName = info.name;
  }
}

// The window surface without OpenGL underneath (SDL would otherwise show
// it through a renderer of its own).
bool StartCpuPath() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  v.Surface = nullptr;
  v.Plan = ScalePlan{};
  v.Grain = BoxGrain{};
  const bool image = !EnvironmentIs("MORVELIN_X11_IMAGE", "0") && X11ImageOpen(v.Window);
  if (!AcquireTarget()) {
    X11ImageClose(true);
    return false;
  }
  v.Way = Path::Cpu;
  v.VSync = false;
  v.RendererName = image ? "shared image" : "window surface";
  return true;
}

// Picks the way to the window (see the top of this file).
void ChoosePath() {
  v.Way = Path::Gpu;
  const bool cpu = EnvironmentIs("MORVELIN_PRESENT", "cpu");
  const bool gpu = EnvironmentIs("MORVELIN_PRESENT", "gpu");
  if (cpu && StartCpuPath()) return;
  // An X server without direct rendering leaves OpenGL only Mesa's software
  // rasteriser: known without making a context (which costs about 100 ms,
  // 75 MB and a thread per core for the whole run).
  if (!gpu && !X11DirectRendering(v.Window) && StartCpuPath()) return;
  if (!CreateRenderer()) {
    if (StartCpuPath()) return;
    SdlNoDisplay(SDL_GetError());
  }
  SDL_RendererInfo info;
  if (!gpu && SDL_GetRendererInfo(v.Renderer, &info) == 0 && SoftwareRenderer(info)) {
    SDL_DestroyRenderer(v.Renderer);
    v.Renderer = nullptr;
    if (StartCpuPath()) return;
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    if (!CreateRenderer()) SdlNoDisplay(SDL_GetError());
  }
  v.Way = Path::Gpu;
  ReadRendererInfo();
  ChooseTextureFormat();
  if (!CreateFrameTexture(ScreenWidth, ScreenHeight)) SdlNoDisplay(SDL_GetError());
}

// Whether a window at (x, y) of `size` would be on some display.
bool OnSomeDisplay(int x, int y, const WindowSize& size) {
  SDL_Rect window{x, y, size.W, size.H};
  for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
    SDL_Rect bounds, overlap;
    if (SDL_GetDisplayBounds(d, &bounds) == 0 && SDL_IntersectRect(&window, &bounds, &overlap) &&
        overlap.w >= 64 && overlap.h >= 64) {
      return true;
    }
  }
  return false;
}

// Keeps the windowed geometry; counts a change the player made.
void TrackPlacement() {
  if (v.Window == nullptr) return;
  WindowPlacement now = v.Windowed;
  now.Fullscreen = v.Fullscreen;
  if (!v.Fullscreen) {
    SDL_GetWindowSize(v.Window, &now.Width, &now.Height);
    SDL_GetWindowPosition(v.Window, &now.X, &now.Y);
  }
  now.Display = SDL_GetWindowDisplayIndex(v.Window);
  if (now != v.Windowed) {
    v.Windowed = now;
    ++v.Serial;
  }
}

bool SetFullscreen(bool want) {
  if (SDL_SetWindowFullscreen(v.Window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return false;
  }
  v.Fullscreen = want;
  SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
  v.SurfaceCurrent = false;
  return true;
}

void OpenFrameLog() {
  const char* path = SDL_getenv("MORVELIN_FRAME_LOG");
  if (path == nullptr || *path == '\0' || v.FrameLog != nullptr) return;
  v.FrameLog = std::fopen(path, "w");
  if (v.FrameLog == nullptr) return;
  // Written out a few times a second rather than a line at a time: a write
  // a frame cost more than a tenth of the game's own time in late play, and
  // the log is there to measure that time.
  std::setvbuf(v.FrameLog, nullptr, _IOFBF, 1 << 16);
  v.FrameLogHeldSince = 0;
  std::fprintf(v.FrameLog, "# %s path, %s, vsync %s, refresh %d Hz\n", SdlVideoPath(),
               v.RendererName, v.VSync ? "on" : "off", v.RefreshHz);
  // The first line at once: a reader learns the way shown as soon as the
  // window is there, before any frame.
  std::fflush(v.FrameLog);
}

// Draws what changed since the picture last shown and shows it at once.
void ShowFrame(const uint8_t* pixels) {
  const bool reshow = v.ReshowPending;
  v.ReshowPending = false;
  const bool whole = reshow || v.ImageShown;
  if (v.ImageShown) {
    v.ImageShown = false;
    PictureChanged();
  }
  const int boxes =
      whole ? 0 : ChangedBoxes(v.LastFrame, pixels, ScreenWidth, ScreenHeight, v.Grain, v.Changed);
  const bool changed = whole || boxes > 0;
  if (changed) std::memcpy(v.LastFrame, pixels, ScreenBytes);
  const bool visible = Visible();
  const bool draw = visible && changed;
  if (!visible && changed) PictureChanged();  // drawn whole once shown again
  if (draw) {
    if (v.Way == Path::Cpu) {
      DrawCpu(v.Changed, whole ? 0 : boxes);
    } else {
      v.FrameCurrent = false;
      RenderGpu();
    }
  }
  // Vertical sync (when on) waits in the present itself.
  const RetraceNanos began = NowNanos();
  if (draw) {
    PresentNow();
  } else {
    v.LastPresent = Clock::now();
  }
  if (visible) LogPresent(draw, true);
  v.Pacer.Presented(began, NowNanos());
}

}  // namespace

// ---------------------------------------------------------------- platform.h

void PlatformGraphicsMode() {
  if (v.Window) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own handlers, see sdl_process.cpp
  SDL_SetHint(SDL_HINT_APP_NAME, "Morvelin");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SdlSetDesktopClass();
  StartVideo();
  SdlWatchDisplay(nullptr);
  // Controllers are welcome but not needed.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  const WindowPlacement& want = v.Wanted;
  int display = want.Display;
  if (display < 0 || display >= SDL_GetNumVideoDisplays()) display = 0;
  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(display, &usable);
  WindowSize size = want.Width > 0 && want.Height > 0
                        ? ClampWindowSize(want.Width, want.Height, usable.w, usable.h)
                        : DefaultWindowSize(usable.w, usable.h);
  int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
  int y = x;
  if (want.X != -1 && want.Y != -1 && OnSomeDisplay(want.X, want.Y, size)) {
    x = want.X;
    y = want.Y;
  }
  // Hidden until its way of showing frames is set up: an OpenGL renderer
  // may make the window anew, and the desktop should see only the final one.
  v.Window = SDL_CreateWindow("Morvelin", x, y, size.W, size.H,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (v.Window == nullptr) SdlNoDisplay(SDL_GetError());
  SdlWatchDisplay(v.Window);
  SDL_SetWindowMinimumSize(v.Window, 320, 240);

  v.RefreshHz = DisplayRefreshHz();
  ChoosePath();
  SdlSetWindowIcon(v.Window);
  SDL_ShowWindow(v.Window);
  v.Pacer = PresentPacer{};
  ApplyPacing();
  v.Fullscreen = false;
  SDL_ShowCursor(SDL_ENABLE);
  v.Windowed = WindowPlacement{false, size.W, size.H, -1, -1, display};
  SDL_GetWindowPosition(v.Window, &v.Windowed.X, &v.Windowed.Y);
  if (want.Fullscreen) SetFullscreen(true);
  v.Windowed.Fullscreen = v.Fullscreen;
  SDL_StartTextInput();
  SdlKeepLibrariesLoaded();
  OpenFrameLog();

  // The mode switch leaves a black screen: the last frame (all index 0).
  v.ImageShown = false;
  PictureChanged();
  v.LastPresent = Clock::now() - v.Refresh;
  Reshow();
}

void PlatformTextMode() {
  // The closing screen in the window, or the window closed.
  if (!SdlTextScreenBegin()) SdlVideoClose();
}

void PlatformPresent(const uint8_t* pixels) {
  if (PlatformQuitRequested()) throw QuitRequest{};
  if (v.Window != nullptr) ShowFrame(pixels);
  // Then the game's next turn begins in step with the next tick, with the
  // events that came meanwhile taken (and waited out while paused).
  WaitForTurn();
  SdlPumpEvents(true, true);
  if (PlatformQuitRequested()) throw QuitRequest{};
}

void PlatformSetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  SetRegister(index, red, green, blue);
  if (v.ImageShown) return;  // the image has colours of its own
  PictureChanged();
  RequestReshow();
}

void PlatformSetPalette(const uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) SetRegister(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  if (v.ImageShown) return;
  PictureChanged();
  RequestReshow();
}

// ---------------------------------------------------------------- sdl_platform.h

void SdlVideoSetPlacement(const WindowPlacement& placement) { v.Wanted = placement; }

WindowPlacement SdlVideoPlacement() {
  if (v.Window == nullptr) return v.Wanted;
  WindowPlacement p = v.Windowed;
  p.Fullscreen = v.Fullscreen;
  return p;
}

uint32_t SdlVideoPlacementSerial() { return v.Serial; }

void SdlVideoSetOptions(const VideoOptions& options) {
  if (options == v.Options) return;
  v.Options = options;
  if (v.Window == nullptr) return;
  v.Plan = ScalePlan{};
  v.Grain = BoxGrain{};
  PictureChanged();
  ApplyPacing();
  RequestReshow();
}

// The top-left `width` x `height` of a picture whose rows are `stride` bytes
// apart, packed into `to` (a picture larger than the room is cut, its rows
// still read at their own stride).
static void CopyRows(uint8_t* to, const uint8_t* from, int stride, int width, int height) {
  for (int y = 0; y < height; ++y) {
    std::memcpy(to + static_cast<size_t>(y) * width, from + static_cast<size_t>(y) * stride,
                static_cast<size_t>(width));
  }
}

void SdlVideoShowImage(const uint8_t* indices, int width, int height, const uint32_t* colours) {
  if (indices == nullptr || colours == nullptr || width <= 0 || height <= 0) return;
  const int w = std::min(width, MaxPictureWidth), h = std::min(height, MaxPictureHeight);
  // The image shown already, but for a part (a text screen's blinking
  // cursor, a new line): only that part is drawn (and on the cpu path sent;
  // the gpu path shows the whole window again from its textures).
  bool sameColours = true;
  for (int i = 0; i < 256 && sameColours; ++i) {
    sameColours = v.ImageColours[i] == (colours[i] & 0x00FFFFFFu);
  }
  static uint8_t incoming[MaxPictureWidth * MaxPictureHeight];
  CopyRows(incoming, indices, width, w, h);
  const bool current = v.Way == Path::Cpu ? v.SurfaceCurrent : v.FrameCurrent;
  if (v.ImageShown && sameColours && w == v.ImageW && h == v.ImageH && current &&
      !v.ReshowPending && Visible()) {
    const ScreenRect part = ChangedRegion(v.Image, incoming, w, h);
    if (part.W == 0) return;
    std::memcpy(v.Image, incoming, static_cast<size_t>(w) * h);
    if (v.Way == Path::Cpu) {
      DrawCpu(&part, 1);
    } else {
      if (!UploadGpuPart(part)) v.FrameCurrent = false;
      RenderGpu();
    }
    PresentNow();
    LogPresent(true, false);
    return;
  }
  v.ImageW = w;
  v.ImageH = h;
  std::memcpy(v.Image, incoming, static_cast<size_t>(w) * h);
  for (int i = 0; i < 256; ++i) {
    v.ImageColours[i] = colours[i] & 0x00FFFFFFu;
    v.ImageTable[i] = PackRgb(v.Order, v.ImageColours[i]);
  }
  v.ImageShown = true;
  ShowChangeNow();
}

// Where an overlay of `w` x `h` lies on the picture now shown, in its pixels
// (the overlay is centred, in the game picture's 320 x 200 pixels).
ScreenRect OverlayPlace(int w, int h) {
  const IndexedPicture p = CurrentPicture();
  const int x0 = (ScreenWidth - w) / 2, y0 = (ScreenHeight - h) / 2;
  // Picture pixels whose mask pixel (x * 320 / width) lies in [x0, x0 + w).
  auto first = [](int m, int size, int screen) { return (m * size + screen - 1) / screen; };
  const int px0 = first(x0, p.Width, ScreenWidth), px1 = first(x0 + w, p.Width, ScreenWidth);
  const int py0 = first(y0, p.Height, ScreenHeight), py1 = first(y0 + h, p.Height, ScreenHeight);
  return ScreenRect{px0, py0, px1 - px0, py1 - py0};
}

void SdlVideoSetOverlay(const uint8_t* mask, int width, int height) {
  const bool wasOn = v.OverlayOn;
  const int oldW = v.MaskW, oldH = v.MaskH;
  static uint8_t old[ScreenBytes];
  if (wasOn) std::memcpy(old, v.Mask, static_cast<size_t>(oldW) * oldH);
  if (mask == nullptr || width <= 0 || height <= 0) {
    if (!v.OverlayOn) return;
    v.OverlayOn = false;
  } else {
    v.MaskW = std::min(width, ScreenWidth);
    v.MaskH = std::min(height, ScreenHeight);
    CopyRows(v.Mask, mask, width, v.MaskW, v.MaskH);
    v.OverlayOn = true;
  }
  // On the cpu path only the part the old and the new overlay cover is
  // drawn again (a status line that changes every second, say), and of an
  // overlay of the same size only what differs.
  if (v.Way == Path::Cpu && v.SurfaceCurrent && !v.ReshowPending && Visible()) {
    ScreenRect part;
    if (wasOn && v.OverlayOn && oldW == v.MaskW && oldH == v.MaskH) {
      const ScreenRect in = ChangedRegion(old, v.Mask, oldW, oldH);
      if (in.W == 0) return;
      const ScreenRect at = OverlayPlace(oldW, oldH);
      // The changed mask pixels' picture pixels, a pixel more each way for
      // the rounding of the mapping.
      const IndexedPicture p = CurrentPicture();
      const int sx = p.Width / ScreenWidth + 1, sy = p.Height / ScreenHeight + 1;
      part = ScreenRect{
          at.X + in.X * p.Width / ScreenWidth - sx, at.Y + in.Y * p.Height / ScreenHeight - sy,
          in.W * p.Width / ScreenWidth + 2 * sx, in.H * p.Height / ScreenHeight + 2 * sy};
    } else {
      part = Union(wasOn ? OverlayPlace(oldW, oldH) : ScreenRect{},
                   v.OverlayOn ? OverlayPlace(v.MaskW, v.MaskH) : ScreenRect{});
    }
    const IndexedPicture p = CurrentPicture();
    const int x0 = std::max(part.X, 0), y0 = std::max(part.Y, 0);
    const int x1 = std::min(part.X + part.W, p.Width), y1 = std::min(part.Y + part.H, p.Height);
    if (x1 <= x0 || y1 <= y0) return;
    const ScreenRect clipped{x0, y0, x1 - x0, y1 - y0};
    DrawCpu(&clipped, 1);
    PresentNow();
    LogPresent(true, false);
    return;
  }
  ShowChangeNow();
}

const uint8_t* SdlVideoLastFrame() { return v.LastFrame; }
const uint8_t* SdlVideoColourRegisters() { return v.Dac; }

void SdlVideoWindowEvent(const SDL_WindowEvent& event) {
  if (v.Window == nullptr || event.windowID != SDL_GetWindowID(v.Window)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      ApplyPacing();
      TrackPlacement();
      RequestReshow();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      v.SurfaceCurrent = false;
      TrackPlacement();
      RequestReshow();
      break;
    case SDL_WINDOWEVENT_MOVED:
      TrackPlacement();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      v.SurfaceCurrent = false;
      RequestReshow();
      break;
    default:
      break;
  }
}

void SdlVideoRenderReset(bool device) {
  if (v.Renderer == nullptr) return;
  if (device) {
    DestroyTextures();
    CreateFrameTexture(ScreenWidth, ScreenHeight);
  }
  // The intermediate texture is drawn again from the frame.
  v.UpscaledCurrent = false;
  RequestReshow();
}

void SdlVideoToggleFullscreen() {
  if (v.Window == nullptr) return;
  if (!SetFullscreen(!v.Fullscreen)) return;
  v.Windowed.Fullscreen = v.Fullscreen;
  ++v.Serial;
  RequestReshow();
}

void SdlVideoFlushFrameLog(bool now) {
  if (v.FrameLog == nullptr || v.FrameLogHeldSince == 0) return;
  if (!now && NowNanos() - v.FrameLogHeldSince < kFrameLogHold) return;
  std::fflush(v.FrameLog);
  v.FrameLogHeldSince = 0;
}

void SdlVideoFlushReshow() {
  if (v.ReshowPending && Clock::now() - v.LastPresent >= v.Refresh) Reshow();
}

uint64_t SdlVideoReshowWait() {
  if (!v.ReshowPending) return UINT64_MAX;
  auto left = v.LastPresent + v.Refresh - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<uint64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void SdlVideoClose() {
  if (v.Window == nullptr) return;
  if (!SdlEndDisplayWatch()) {  // a lost display: forget the window, talk to nothing
    X11ImageClose(false);
    v.Window = nullptr;
    v.Renderer = nullptr;
    v.Surface = nullptr;
    v.Frame = v.Upscaled = nullptr;
    return;
  }
  SdlInputClose();
  SDL_StopTextInput();
  DestroyTextures();
  FreeShadow();
  X11ImageClose(true);
  if (v.Renderer) SDL_DestroyRenderer(v.Renderer);
  SDL_DestroyWindow(v.Window);
  v.Renderer = nullptr;
  v.Window = nullptr;
  v.Surface = nullptr;
  v.Plan = ScalePlan{};
  v.Grain = BoxGrain{};
  v.ReshowPending = false;
  v.Fullscreen = false;
  if (v.FrameLog) std::fclose(v.FrameLog);
  v.FrameLog = nullptr;
  v.FrameLogHeldSince = 0;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* SdlVideoPath() {
  if (v.Window == nullptr) return "";
  return v.Way == Path::Cpu ? "cpu" : "gpu";
}

void SdlVideoUploadFrame(const uint8_t* pixels) {
  if (v.Window == nullptr) return;
  std::memcpy(v.LastFrame, pixels, ScreenBytes);
  v.ImageShown = false;
  if (v.Way == Path::Cpu) {
    v.SurfaceCurrent = false;
    DrawCpu(nullptr, 0);
    v.PendingAll = false;
  } else {
    UploadGpu();
  }
}

bool SdlVideoHasVSync() { return v.VSync; }
const char* SdlVideoRendererName() { return v.RendererName; }

uint32_t SdlVideoShownPixel(int x, int y) {
  if (v.Window == nullptr) return 0;
  if (v.Way == Path::Gpu) {
    uint32_t pixel = 0;
    SDL_Rect r{x, y, 1, 1};
    if (SDL_RenderReadPixels(v.Renderer, &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0) return 0;
    return pixel & 0x00FFFFFFu;
  }
  if (X11ImageOpened()) return X11ImagePixel(x, y);
  SDL_Surface* s = v.Surface;
  if (s == nullptr || x < 0 || y < 0 || x >= s->w || y >= s->h) return 0;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return 0;
  const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
  uint32_t raw = 0;
  std::memcpy(&raw, row + static_cast<size_t>(x) * s->format->BytesPerPixel,
              s->format->BytesPerPixel);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  Uint8 r, g, b;
  SDL_GetRGB(raw, s->format, &r, &g, &b);
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}

void SdlVideoOutputSize(int* width, int* height) {
  *width = *height = 0;
  if (v.Window == nullptr) return;
  if (v.Way == Path::Gpu) {
    SDL_GetRendererOutputSize(v.Renderer, width, height);
  } else if (X11ImageOpened()) {
    WindowPixels(width, height);
  } else if (SDL_Surface* s = SDL_GetWindowSurface(v.Window)) {
    *width = s->w;
    *height = s->h;
  }
}

SDL_Window* SdlVideoWindow() { return v.Window; }
SDL_Renderer* SdlVideoRenderer() { return v.Renderer; }
