// The real platform's closing screen in the window: instead of closing the
// window, the text mode shows the emulated 80 x 25 text screen
// (platform/text_screen.h) and the lines of the closing screen appear on it
// as they go to standard output; at the end of the run it stays until a
// key, a controller button, a click in the window, the window's close or a
// stop signal. A run stopped by a signal or a closed window, and any end
// with an error, close the window at once as before.
#include <SDL.h>

#include <vector>

#include "platform/platform.h"
#include "platform/text_screen.h"
#include "port/startup.h"
#include "sdl/sdl_platform.h"

namespace {

// The cursor's blink: on for 16 frames of the 70 Hz display, off for 16.
constexpr uint64_t kBlinkMs = 16 * 1000 / 70;
// Presses in the first second after the text screen appears (a player still
// tapping keys as the well tops out) do not close it.
constexpr uint64_t kGraceMs = 1000;

struct SdlTextScreenState {
  bool Showing = false;
  bool CursorOn = true;
  bool ErrorShown = false;  // an error line is on the screen
  uint64_t NextBlink = 0;
  uint64_t ShownAt = 0;
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(TextScreenWidth * TextScreenHeight);
  uint32_t Colours[256] = {};
};
SdlTextScreenState text;

void Show() {
  RenderTextScreen(text.Pixels.data(), text.CursorOn);
  SdlVideoShowImage(text.Pixels.data(), TextScreenWidth, TextScreenHeight, text.Colours);
}

}  // namespace

bool SdlTextScreenBegin() {
  if (!RunTextScreen() || SdlVideoWindow() == nullptr || PlatformQuitRequested() ||
      SdlDisplayLost())
    return false;
  ResetTextScreen();
  TextScreenColours(text.Colours);
  text.Showing = true;
  text.ErrorShown = false;
  text.CursorOn = true;
  text.NextBlink = SDL_GetTicks64() + kBlinkMs;
  text.ShownAt = SDL_GetTicks64();
  SdlVideoSetOverlay(nullptr, 0, 0);
  Show();
  return true;
}

void SdlTextScreenLine(const char* line) {
  if (!text.Showing || SdlVideoWindow() == nullptr) return;
  TextScreenWriteLine(line);
  Show();
}

void SdlTextScreenError(const char* line) {
  if (!text.Showing || SdlVideoWindow() == nullptr) return;
  TextScreenWriteLine(line);
  text.ErrorShown = true;
  Show();
}

bool SdlTextScreenShowsError() { return text.Showing && text.ErrorShown; }

void PlatformTextScreenLine(const char* line) {
  if (!text.Showing || SdlVideoWindow() == nullptr) return;
  TextScreenAppendLine(line);
  Show();
}

void SdlTextScreenWait() {
  if (!text.Showing || SdlVideoWindow() == nullptr) {
    text.Showing = false;
    return;
  }
  uint64_t presses = SdlPresses();
  while (!PlatformQuitRequested() && SdlPresses() == presses && SdlVideoWindow() != nullptr &&
         !SdlDisplayLost()) {
    SdlPumpEvents();
    const uint64_t now = SDL_GetTicks64();
    if (now < text.ShownAt + kGraceMs) presses = SdlPresses();
    if (now >= text.NextBlink) {
      text.CursorOn = !text.CursorOn;
      text.NextBlink = now + kBlinkMs;
      Show();
    }
    // Asleep until the next blink, unless an event comes first.
    const uint64_t later = SDL_GetTicks64();
    SdlWaitForEvents(text.NextBlink > later ? text.NextBlink - later : 0);
    if (SDL_GetTicks64() < text.ShownAt + kGraceMs) presses = SdlPresses();
  }
  text.Showing = false;
}
