// The port's own screens in the browser: setup and the list of kept games
// are pages of the emulated text mode drawn in the canvas, as the closing
// screen is, with the player's keys, controller and mouse as their input
// (none of it reaches a game). The page opens setup from its button beside
// the canvas; a watched game is marked in the page's title and its status
// line is the line under the picture.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/port_screen.h"
#include "web/web.h"

namespace {

struct WebPortScreen final : PortScreen {
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(TextScreenWidth * TextScreenHeight);
  uint32_t Colours[256] = {};
  bool Reading = false;
  std::string Text;  // the page shown, as TextPageText gives it; empty when none

  void Show(const TextPage& page) override {
    Text = TextPageText(page);
    if (!WebGraphicsOpen()) PlatformGraphicsMode();
    if (!Reading) {
      Reading = true;
      WebPortReading(true);
    }
    TextScreenColours(Colours);
    RenderTextPage(page, Pixels.data(), false);
    WebSetOverlay(nullptr, 0, 0);
    WebShowImage(Pixels.data(), TextScreenWidth, TextScreenHeight, Colours);
  }
  PortInput NextInput(int waitMs) override {
    if (!Reading) {
      Reading = true;
      WebPortReading(true);
    }
    const double until = emscripten_get_now() + (waitMs < 0 ? 0 : waitMs);
    for (;;) {
      PortInput in;
      if (WebTakePortInput(in)) return in;
      if (emscripten_get_now() >= until) return PortInput{};
      WebWaitFrame();
    }
  }
  // The controllers the browser shows the page (it names one only once a
  // button of it was pressed); the page has one display, the browser's
  // window, and takes no screenshots.
  std::vector<std::string> Pads() override {
    std::vector<std::string> pads;
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return pads;
    for (int i = 0; i < emscripten_get_num_gamepads(); ++i) {
      EmscriptenGamepadEvent g;
      if (emscripten_get_gamepad_status(i, &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected)
        pads.push_back(g.id);
    }
    return pads;
  }
  std::vector<std::string> Displays() override { return {"the browser's window"}; }
  std::string ScreenshotFolder() override { return ""; }
  void Leave() override {
    Reading = false;
    Text.clear();
    WebPortReading(false);
    WebSyncFiles();
  }
};
WebPortScreen portScreen;

}  // namespace

PortScreen* PlatformPortScreen() { return &portScreen; }

// The port page in the canvas as text (its characters, then its colours),
// for the page's tests; empty while none shows.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebPortPage() { return portScreen.Text.c_str(); }

void PlatformWatching(const char* name) {
  // The watcher's keys are the keyboard's own, never through the bindings;
  // none of them is left over for what follows.
  WebSetWatching(name != nullptr);
  EM_ASM({ document.title = $0 ? 'Morvelin: watching ' + UTF8ToString($0) : 'Morvelin'; }, name);
}

// The watched game's clock, speed and rows, in the line under the picture.
void PlatformStatusLine(const char* text) {
  EM_ASM(
      {
        var line = document.getElementById('status');
        if (line) line.textContent = UTF8ToString($0);
      },
      text != nullptr ? text : "");
}

// The closing screen says which keys open setup and the kept games; with
// no closing screen (turned off) any key closes.
ClosingChoice PlatformClosingScreenWait() {
  const bool shown = WebTextScreenShowing();
  if (shown) PlatformTextScreenLine(ClosingChoiceLine);
  const uint64_t presses = WebPresses();
  WebTextScreenWait();
  if (!shown || WebPresses() == presses) return ClosingChoice::Close;
  if (WebLastPressed() == ClosingSetupKey) return ClosingChoice::Setup;
  if (WebLastPressed() == ClosingGamesKey) return ClosingChoice::Games;
  return ClosingChoice::Close;
}
