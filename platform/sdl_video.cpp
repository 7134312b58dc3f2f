// The real platform's display: a window titled "Morvelin" showing the
// 320 x 200 frame at 4:3, letterboxed, with sharp and even pixels; the 256
// colour registers; presents paced to the display's refresh.
//
// A frame goes through the colour table straight into a locked streaming
// texture (one pass), is scaled up by whole numbers with nearest sampling
// into an intermediate texture and from there smoothly onto its place in
// the window (Chocolate Doom's "smooth pixel scaling").
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/retrace_clock.h"
#include "platform/screen_fit.h"
#include "platform/sdl_platform.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr Clock::duration kRetracePeriod =
    std::chrono::nanoseconds(RetracePeriodNumerator / RetracePeriodDenominator);

struct VideoState {
  SDL_Window* Window = nullptr;
  SDL_Renderer* Renderer = nullptr;
  SDL_Texture* Frame = nullptr;     // 320 x 200 streaming, TextureFormat, nearest sampling
  SDL_Texture* Upscaled = nullptr;  // whole multiple of 320 x 200, render target, linear
  Upscale UpscaledSize;
  int MaxTextureWidth = 0;
  int MaxTextureHeight = 0;
  bool Targets = false;  // the renderer can draw into textures
  bool VSync = false;
  bool Fullscreen = false;
  const char* RendererName = "";
  // The frame texture's pixel format and the colour table's byte order.
  Uint32 TextureFormat = SDL_PIXELFORMAT_ARGB8888;
  PixelOrder Order = PixelOrder::Argb;
  uint8_t Dac[768] = {};  // the colour registers, 6-bit components

  // The display's refresh period (the mode 13h retrace when unknown): the
  // shortest time between two presents without vertical sync.
  Clock::duration Refresh = kRetracePeriod;
  Clock::time_point LastPresent{};
  bool ReshowPending = false;
  bool Presenting = false;  // inside PlatformPresent, which shows a new frame anyway

  uint32_t Table[256] = {};  // the colour registers as pixels of TextureFormat
  alignas(16) uint8_t LastFrame[ScreenBytes] = {};  // the indices shown last
  bool FrameCurrent = false;  // Frame holds LastFrame through the current Table
};
VideoState v;

bool Visible() {
  if (v.Window == nullptr) return false;
  Uint32 flags = SDL_GetWindowFlags(v.Window);
  return (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

void DestroyTextures() {
  if (v.Upscaled) SDL_DestroyTexture(v.Upscaled);
  if (v.Frame) SDL_DestroyTexture(v.Frame);
  v.Upscaled = nullptr;
  v.Frame = nullptr;
  v.FrameCurrent = false;
}

bool CreateFrameTexture() {
  v.Frame = SDL_CreateTexture(v.Renderer, v.TextureFormat, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                              ScreenHeight);
  if (v.Frame == nullptr) return false;
  SDL_SetTextureScaleMode(v.Frame, SDL_ScaleModeNearest);
  v.FrameCurrent = false;
  return true;
}

// The intermediate texture for a place of the given size; none (the frame
// is then scaled directly) when the renderer cannot draw into textures.
void EnsureUpscaled(const ScreenRect& place) {
  if (!v.Targets) return;
  Upscale want = ChooseUpscale(place.W, place.H, v.MaxTextureWidth, v.MaxTextureHeight);
  if (v.Upscaled && want == v.UpscaledSize) return;
  if (v.Upscaled) SDL_DestroyTexture(v.Upscaled);
  v.Upscaled = SDL_CreateTexture(v.Renderer, v.TextureFormat, SDL_TEXTUREACCESS_TARGET,
                                 ScreenWidth * want.X, ScreenHeight * want.Y);
  v.UpscaledSize = want;
  if (v.Upscaled) SDL_SetTextureScaleMode(v.Upscaled, SDL_ScaleModeLinear);
}

// Puts `indices` (or, when null, the last frame again) through the colour
// table into the streaming texture.
void Upload(const uint8_t* indices) {
  if (v.Frame == nullptr && !CreateFrameTexture()) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(v.Frame, nullptr, &pixels, &pitch) != 0) return;
  // Plain copies of what the lock handed out: GCC's dangling-pointer check
  // otherwise mistakes the two locals for pointers that escape.
  void* const destination = pixels;
  const size_t stride = static_cast<size_t>(pitch);
  if (indices != nullptr) {
    ConvertFrame(indices, v.Table, destination, stride, v.LastFrame);
  } else {
    ConvertFrame(v.LastFrame, v.Table, destination, stride);
  }
  SDL_UnlockTexture(v.Frame);
  v.FrameCurrent = true;
}

// Draws the frame texture into the window's back buffer.
void Render() {
  if (!v.FrameCurrent) Upload(nullptr);
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(v.Renderer, &width, &height) != 0) {
    SDL_GetWindowSize(v.Window, &width, &height);
  }
  ScreenRect place = FitPicture(width, height);
  SDL_SetRenderDrawColor(v.Renderer, 0, 0, 0, 255);
  if (place.W == 0 || v.Frame == nullptr) {
    SDL_RenderClear(v.Renderer);
    return;
  }
  EnsureUpscaled(place);
  SDL_Texture* source = v.Frame;
  if (v.Upscaled && SDL_SetRenderTarget(v.Renderer, v.Upscaled) == 0) {
    SDL_RenderCopy(v.Renderer, v.Frame, nullptr, nullptr);
    SDL_SetRenderTarget(v.Renderer, nullptr);
    source = v.Upscaled;
  }
  SDL_RenderClear(v.Renderer);
  SDL_Rect dst{place.X, place.Y, place.W, place.H};
  SDL_RenderCopy(v.Renderer, source, nullptr, &dst);
}

void PresentNow() {
  SDL_RenderPresent(v.Renderer);
  v.LastPresent = Clock::now();
  v.ReshowPending = false;
}

void Reshow() {
  if (!Visible()) {
    v.ReshowPending = false;  // showing the window again brings an expose
    return;
  }
  Render();
  PresentNow();
}

// A palette write or an expose: the last frame again, at once unless the
// display has not had a refresh since the last present; then as soon as it
// has (the next key check, key wait or present), so that a burst of palette
// writes costs one present.
void RequestReshow() {
  if (v.Window == nullptr) return;
  if (!v.Presenting && Clock::now() - v.LastPresent >= v.Refresh) {
    Reshow();
  } else {
    v.ReshowPending = true;
  }
}

void SetRegister(int index, uint8_t red, uint8_t green, uint8_t blue) {
  v.Dac[3 * index] = red;
  v.Dac[3 * index + 1] = green;
  v.Dac[3 * index + 2] = blue;
  v.Table[index] = PackDac(v.Order, red, green, blue);
}

// The byte order the renderer takes quickest. Measured under Xvfb with Mesa:
// SDL's "opengl" renderer uploads ABGR8888 five times faster than ARGB8888
// (17 against 97 microseconds a frame); "opengles2" and "software" take
// ARGB8888 at full speed.
void ChooseTextureFormat() {
  bool gl = std::strcmp(v.RendererName, "opengl") == 0;
  v.TextureFormat = gl ? SDL_PIXELFORMAT_ABGR8888 : SDL_PIXELFORMAT_ARGB8888;
  v.Order = gl ? PixelOrder::Abgr : PixelOrder::Argb;
  for (int i = 0; i < 256; ++i) SetRegister(i, v.Dac[3 * i], v.Dac[3 * i + 1], v.Dac[3 * i + 2]);
}

void ReadRefreshRate() {
  v.Refresh = kRetracePeriod;
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(v.Window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    v.Refresh = std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(1000000000LL / mode.refresh_rate));
  }
}

bool EnvironmentHas(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && *value != '\0';
}

// Starts SDL's video on a real display. Without an X11 or Wayland session
// only the console's KMS/DRM is worth trying (this keeps the Wayland
// library's own complaints off the terminal), and SDL's last resorts, the
// headless "offscreen" and "dummy" drivers, count as no display unless they
// were asked for by name (SDL_VIDEODRIVER, as the tests and benchmarks do).
void StartVideo() {
  const bool chosen = EnvironmentHas("SDL_VIDEODRIVER");
  if (!chosen && !EnvironmentHas("DISPLAY") && !EnvironmentHas("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER,
                EnvironmentHas("XDG_RUNTIME_DIR") ? "wayland,KMSDRM" : "KMSDRM");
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

}  // namespace

// ---------------------------------------------------------------- platform.h

void PlatformGraphicsMode() {
  if (v.Window) return;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // our own handlers, see sdl_process.cpp
  SDL_SetHint(SDL_HINT_APP_NAME, "Morvelin");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  StartVideo();
  // Controllers are welcome but not needed.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);

  SDL_Rect usable{0, 0, 0, 0};
  SDL_GetDisplayUsableBounds(0, &usable);
  WindowSize size = DefaultWindowSize(usable.w, usable.h);
  v.Window = SDL_CreateWindow("Morvelin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.W,
                              size.H, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (v.Window == nullptr) SdlNoDisplay(SDL_GetError());
  SDL_SetWindowMinimumSize(v.Window, 320, 240);

  v.Renderer =
      SDL_CreateRenderer(v.Window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (v.Renderer == nullptr) v.Renderer = SDL_CreateRenderer(v.Window, -1, 0);
  if (v.Renderer == nullptr) SdlNoDisplay(SDL_GetError());
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(v.Renderer, &info) == 0) {
    v.VSync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    v.Targets = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    v.MaxTextureWidth = info.max_texture_width;
    v.MaxTextureHeight = info.max_texture_height;
    v.RendererName = info.name;
  }
  ChooseTextureFormat();
  if (!CreateFrameTexture()) SdlNoDisplay(SDL_GetError());
  ReadRefreshRate();
  v.Fullscreen = false;
  SDL_ShowCursor(SDL_ENABLE);
  SDL_StartTextInput();
  SdlKeepLibrariesLoaded();

  // The mode switch leaves a black screen: the last frame (all index 0).
  v.LastPresent = Clock::now() - v.Refresh;
  Reshow();
}

void PlatformTextMode() { SdlVideoClose(); }

void PlatformPresent(const uint8_t* pixels) {
  v.Presenting = true;
  SdlInputPump();
  v.Presenting = false;
  v.ReshowPending = false;
  if (PlatformQuitRequested()) throw QuitRequest{};
  if (v.Window == nullptr) return;
  // At most one present per display refresh: vertical sync waits by itself
  // (the sleep only guards against a driver that does not); without it the
  // sleep paces the presents.
  Clock::duration gap = v.VSync ? v.Refresh / 2 : v.Refresh;
  if (!Visible()) {
    std::memcpy(v.LastFrame, pixels, ScreenBytes);
    v.FrameCurrent = false;
    std::this_thread::sleep_until(v.LastPresent + v.Refresh);
    v.LastPresent = Clock::now();
    v.ReshowPending = false;
    return;
  }
  Upload(pixels);
  Render();
  std::this_thread::sleep_until(v.LastPresent + gap);
  PresentNow();
}

void PlatformSetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  SetRegister(index, red, green, blue);
  v.FrameCurrent = false;
  RequestReshow();
}

void PlatformSetPalette(const uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) SetRegister(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  v.FrameCurrent = false;
  RequestReshow();
}

// ---------------------------------------------------------------- sdl_platform.h

void SdlVideoWindowEvent(const SDL_WindowEvent& event) {
  if (v.Window == nullptr || event.windowID != SDL_GetWindowID(v.Window)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      ReadRefreshRate();
      RequestReshow();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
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
    CreateFrameTexture();
  }
  // The intermediate texture is drawn again from the frame at every show.
  RequestReshow();
}

void SdlVideoToggleFullscreen() {
  if (v.Window == nullptr) return;
  bool want = !v.Fullscreen;
  if (SDL_SetWindowFullscreen(v.Window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  v.Fullscreen = want;
  SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
  RequestReshow();
}

void SdlVideoFlushReshow() {
  if (v.ReshowPending && !v.Presenting && Clock::now() - v.LastPresent >= v.Refresh) Reshow();
}

uint64_t SdlVideoReshowWait() {
  if (!v.ReshowPending) return UINT64_MAX;
  auto left = v.LastPresent + v.Refresh - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<uint64_t>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void SdlVideoClose() {
  if (v.Window == nullptr) return;
  SdlInputClose();
  SDL_StopTextInput();
  DestroyTextures();
  SDL_DestroyRenderer(v.Renderer);
  SDL_DestroyWindow(v.Window);
  v.Renderer = nullptr;
  v.Window = nullptr;
  v.ReshowPending = false;
  v.Fullscreen = false;
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlVideoUploadFrame(const uint8_t* pixels) { Upload(pixels); }
bool SdlVideoHasVSync() { return v.VSync; }
const char* SdlVideoRendererName() { return v.RendererName; }
SDL_Window* SdlVideoWindow() { return v.Window; }
SDL_Renderer* SdlVideoRenderer() { return v.Renderer; }
