// The browser's display: the 320 x 200 frame through the 256 colour
// registers into RGBA pixels, handed to the page's canvas (web/library.js
// scales them, sharp and even, into the 4:3 box). The closing screen is the
// same emulated text screen as in the desktop's window, drawn in the canvas;
// the platform's notices ("PAUSED") are an overlay laid over the picture,
// never drawn into the game's buffers.
#include <emscripten.h>

#include <cstring>
#include <vector>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/surface_scaler.h"
#include "platform/text_screen.h"
#include "port/startup.h"
#include "web/web.h"

extern "C" {
void mv_web_show(const void* pixels, int width, int height);
}

namespace {

// The cursor's blink: on for 16 frames of the 70 Hz display, off for 16.
constexpr double kBlinkMs = 16 * 1000.0 / 70;
// Presses in the first second after the closing screen appears (a player
// still tapping keys as the well tops out) do not close it.
constexpr double kGraceMs = 1000;

struct WebDisplayState {
  bool Open = false;
  uint8_t Dac[768] = {};
  uint32_t Table[256] = {};  // RGBA bytes, alpha in the top byte
  uint8_t LastFrame[ScreenBytes] = {};
  bool FrameShown = false;  // a frame (or an image) is on the canvas
  bool ReshowWanted = false;
  // An image in place of the frame (the closing screen).
  bool ImageShown = false;
  std::vector<uint8_t> Image;
  int ImageWidth = 0, ImageHeight = 0;
  uint32_t ImageTable[256] = {};
  // The overlay.
  bool OverlayOn = false;
  std::vector<uint8_t> Mask;
  int MaskWidth = 0, MaskHeight = 0;
  std::vector<uint32_t> Pixels = std::vector<uint32_t>(MaxPictureWidth * MaxPictureHeight);
};
WebDisplayState d;

uint32_t RgbaFromDac(uint8_t red, uint8_t green, uint8_t blue) {
  return PackDac(PixelOrder::Abgr, red, green, blue);
}

// 0x00RRGGBB as RGBA bytes.
uint32_t RgbaFromRgb(uint32_t rgb) {
  return 0xFF000000u | (rgb & 0xFFu) << 16 | (rgb & 0xFF00u) | (rgb >> 16 & 0xFFu);
}

void Show() {
  if (!d.Open) return;
  d.ReshowWanted = false;
  d.FrameShown = true;
  if (!d.ImageShown && !d.OverlayOn) {
    ConvertFrame(d.LastFrame, d.Table, d.Pixels.data(), ScreenWidth * 4);
    mv_web_show(d.Pixels.data(), ScreenWidth, ScreenHeight);
    return;
  }
  IndexedPicture p;
  if (d.ImageShown) {
    p.Indices = d.Image.data();
    p.Width = d.ImageWidth;
    p.Height = d.ImageHeight;
    p.Table = d.ImageTable;
  } else {
    p.Indices = d.LastFrame;
    p.Width = ScreenWidth;
    p.Height = ScreenHeight;
    p.Table = d.Table;
  }
  if (d.OverlayOn) {
    p.Mask = d.Mask.data();
    p.MaskWidth = d.MaskWidth;
    p.MaskHeight = d.MaskHeight;
  }
  for (int y = 0; y < p.Height; ++y) ComposePictureRow(p, y, d.Pixels.data() + y * p.Width);
  mv_web_show(d.Pixels.data(), p.Width, p.Height);
}

void Register(int index, uint8_t red, uint8_t green, uint8_t blue) {
  d.Dac[3 * index] = red & 63;
  d.Dac[3 * index + 1] = green & 63;
  d.Dac[3 * index + 2] = blue & 63;
  d.Table[index] = RgbaFromDac(red, green, blue);
}

struct WebTextState {
  bool Showing = false;
  bool Waited = false;  // the closing screen was waited on this run
  bool CursorOn = true;
  double NextBlink = 0;
  double ShownAt = 0;
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(TextScreenWidth * TextScreenHeight);
  uint32_t Colours[256] = {};
};
WebTextState text;

void ShowText() {
  RenderTextScreen(text.Pixels.data(), text.CursorOn);
  WebShowImage(text.Pixels.data(), TextScreenWidth, TextScreenHeight, text.Colours);
}

}  // namespace

void WebNewRun() { text.Waited = false; }

void PlatformGraphicsMode() {
  WebStartInput();
  d.Open = true;
  d.ImageShown = false;
  text.Showing = false;
}

void PlatformTextMode() {
  // The files the game just wrote (its recording, the best table) go to
  // IndexedDB now, while the closing screen shows.
  WebSyncFiles();
  if (WebTextScreenBegin()) return;
  // No text screen: the canvas goes black, as a switch to text mode would.
  std::memset(d.LastFrame, 0, sizeof d.LastFrame);
  d.ImageShown = false;
  d.OverlayOn = false;
  Show();
}

void PlatformPresent(const uint8_t* pixels) {
  std::memcpy(d.LastFrame, pixels, ScreenBytes);
  d.ImageShown = false;
  Show();
  WebWaitFrame();
}

void PlatformSetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Register(index, red, green, blue);
  d.ReshowWanted = d.FrameShown && !d.ImageShown;
}

void PlatformSetPalette(const uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) Register(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  d.ReshowWanted = d.FrameShown && !d.ImageShown;
}

void WebFlushReshow() {
  if (d.ReshowWanted) Show();
}

bool WebGraphicsOpen() { return d.Open; }

void WebShowImage(const uint8_t* indices, int width, int height, const uint32_t* colours) {
  if (width > MaxPictureWidth) width = MaxPictureWidth;
  if (height > MaxPictureHeight) height = MaxPictureHeight;
  d.Image.assign(indices, indices + static_cast<size_t>(width) * height);
  d.ImageWidth = width;
  d.ImageHeight = height;
  for (int i = 0; i < 256; ++i) d.ImageTable[i] = RgbaFromRgb(colours[i]);
  d.ImageShown = true;
  Show();
}

void WebSetOverlay(const uint8_t* mask, int width, int height) {
  if (mask == nullptr || width <= 0 || height <= 0) {
    if (!d.OverlayOn) return;
    d.OverlayOn = false;
  } else {
    d.MaskWidth = width < ScreenWidth ? width : ScreenWidth;
    d.MaskHeight = height < ScreenHeight ? height : ScreenHeight;
    d.Mask.resize(static_cast<size_t>(d.MaskWidth) * d.MaskHeight);
    for (int y = 0; y < d.MaskHeight; ++y)
      std::memcpy(d.Mask.data() + y * d.MaskWidth, mask + y * width, d.MaskWidth);
    d.OverlayOn = true;
  }
  if (d.FrameShown) Show();
}

// ---------------------------------------------------------------- closing screen

bool WebTextScreenBegin() {
  if (!RunTextScreen() || !d.Open) return false;
  ResetTextScreen();
  TextScreenColours(text.Colours);
  text.Showing = true;
  text.CursorOn = true;
  text.ShownAt = emscripten_get_now();
  text.NextBlink = text.ShownAt + kBlinkMs;
  d.OverlayOn = false;
  ShowText();
  return true;
}

bool WebTextScreenShowing() { return text.Showing; }

void WebTextScreenLine(const char* line) {
  if (!text.Showing) return;
  TextScreenWriteLine(line);
  ShowText();
}

void PlatformTextScreenLine(const char* line) {
  if (!text.Showing) return;
  // The desktop's hint names a command line and a file in the browser's
  // storage; in the page the game is watched and downloaded from its table.
  static constexpr char kWatchAgain[] = "Watch it again: ";
  if (std::strncmp(line, kWatchAgain, sizeof kWatchAgain - 1) == 0)
    line = "Kept in this browser: the best ten are watched and downloaded under the picture";
  TextScreenAppendLine(line);
  ShowText();
}

void WebTextScreenWait() {
  // Once a run: the closing screen's own wait and the end of the run both
  // ask for it.
  if (text.Waited) return;
  text.Waited = true;
  uint64_t presses = WebPresses();
  for (;;) {
    WebWaitFrame();
    const double now = emscripten_get_now();
    if (WebPresses() != presses) {
      if (!text.Showing || now >= text.ShownAt + kGraceMs) break;
      presses = WebPresses();  // too early: not the player's answer yet
    }
    if (text.Showing && now >= text.NextBlink) {
      text.CursorOn = !text.CursorOn;
      text.NextBlink = now + kBlinkMs;
      ShowText();
    }
  }
  text.Showing = false;
  // The key that ended the closing screen is not the title screen's.
  WebDropKeys();
}
