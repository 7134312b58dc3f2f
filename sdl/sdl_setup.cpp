// The real platform's side of the port's own screens: the pages shown as
// an image of the emulated text mode, the player's keys, controller buttons
// and mouse taken as the port's input before the event pump (so none of
// them reaches the game), the window marked while a recording plays, and the
// closing screen's choice.
#include "sdl/sdl_setup.h"

#include <deque>
#include <vector>

#include "platform/platform.h"
#include "platform/port_screen.h"
#include "platform/screen_fit.h"
#include "port/folders.h"
#include "sdl/sdl_bindings.h"
#include "sdl/sdl_input.h"
#include "sdl/sdl_platform.h"
#include "sdl/sdl_screenshot.h"
#include "sdl/sdl_settings.h"

namespace {

struct PortScreenState {
  bool Reading = false;  // a page is up: events are the port's
  std::deque<PortInput> Inputs;
  std::vector<uint8_t> Pixels = std::vector<uint8_t>(TextScreenWidth * TextScreenHeight);
  uint32_t Colours[256] = {};
  // Each stick axis's last direction (-1, 0, +1) and each trigger's, per
  // controller input, so that a push is one input.
  int8_t Axis[SDL_CONTROLLER_AXIS_MAX] = {};
  SDL_Scancode LastPressed = SDL_SCANCODE_UNKNOWN;
  int MouseRow = -2;  // the text row under the pointer; -2 before it was seen
  std::string Status;
};
PortScreenState port;

PortKey NavigationOf(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_KP_8:
      return PortKey::Up;
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_KP_2:
      return PortKey::Down;
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_KP_4:
      return PortKey::Left;
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_KP_6:
      return PortKey::Right;
    case SDL_SCANCODE_PAGEUP:
      return PortKey::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return PortKey::PageDown;
    case SDL_SCANCODE_HOME:
      return PortKey::Home;
    case SDL_SCANCODE_END:
      return PortKey::End;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return PortKey::Enter;
    case SDL_SCANCODE_ESCAPE:
      return PortKey::Escape;
    case SDL_SCANCODE_BACKSPACE:
      return PortKey::Backspace;
    case SDL_SCANCODE_TAB:
      return PortKey::Tab;
    default:
      return PortKey::None;
  }
}

PortKey NavigationOf(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PortKey::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PortKey::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PortKey::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PortKey::Right;
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_START:
      return PortKey::Enter;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_BACK:
      return PortKey::Escape;
    default:
      return PortKey::None;
  }
}

// The text cell under a point of the window.
void CellAt(int x, int y, PortInput& input) {
  SDL_Window* window = SdlVideoWindow();
  if (window == nullptr) return;
  int windowW = 0, windowH = 0, outputW = 0, outputH = 0;
  SDL_GetWindowSize(window, &windowW, &windowH);
  SdlVideoOutputSize(&outputW, &outputH);
  if (windowW <= 0 || windowH <= 0) return;
  // Window points to output pixels (they differ on a high-density display).
  const int px = static_cast<int>(static_cast<int64_t>(x) * outputW / windowW);
  const int py = static_cast<int>(static_cast<int64_t>(y) * outputH / windowH);
  const ScreenRect place = FitPicture(
      outputW, outputH, FitOptions{SdlSettings.IntegerScaling, SdlSettings.AspectCorrection},
      TextScreenWidth, TextScreenHeight);
  if (place.W <= 0 || place.H <= 0 || px < place.X || py < place.Y || px >= place.X + place.W ||
      py >= place.Y + place.H)
    return;
  input.Column = static_cast<int>(static_cast<int64_t>(px - place.X) * TextColumns / place.W);
  input.Row = static_cast<int>(static_cast<int64_t>(py - place.Y) * TextRows / place.H);
}

void Queue(PortInput input) {
  // A held key's repeats move the bar but never bind.
  if (port.Inputs.size() < 64) port.Inputs.push_back(std::move(input));
}

// A stick or trigger pushed past the press threshold is one input, named
// as the settings name it.
void OnAxis(const SDL_ControllerAxisEvent& event) {
  if (event.axis >= SDL_CONTROLLER_AXIS_MAX) return;
  const int value = event.value;
  int8_t& last = port.Axis[event.axis];
  const int8_t now = value > StickPress ? 1 : value < -StickPress ? -1 : last;
  const int8_t settled = (value < StickRelease && value > -StickRelease) ? 0 : now;
  if (settled == last) return;
  last = settled;
  if (settled == 0) return;
  PadInput input = PadInputCount;
  switch (event.axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      input = settled < 0 ? PadLeftStickLeft : PadLeftStickRight;
      break;
    case SDL_CONTROLLER_AXIS_LEFTY:
      input = settled < 0 ? PadLeftStickUp : PadLeftStickDown;
      break;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      input = settled < 0 ? PadRightStickLeft : PadRightStickRight;
      break;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      input = settled < 0 ? PadRightStickUp : PadRightStickDown;
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      if (settled > 0) input = PadLeftTrigger;
      break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      if (settled > 0) input = PadRightTrigger;
      break;
    default:
      break;
  }
  if (input == PadInputCount) return;
  PortInput in;
  in.What = PortInput::Kind::PadButton;
  in.Name = PadInputName(input);
  if (input == PadLeftStickUp) in.Key = PortKey::Up;
  if (input == PadLeftStickDown) in.Key = PortKey::Down;
  if (input == PadLeftStickLeft) in.Key = PortKey::Left;
  if (input == PadLeftStickRight) in.Key = PortKey::Right;
  Queue(in);
}

struct SdlPortScreen final : PortScreen {
  void Show(const TextPage& page) override {
    PlatformGraphicsMode();
    TextScreenColours(port.Colours);
    RenderTextPage(page, port.Pixels.data(), false);
    SdlVideoSetOverlay(nullptr, 0, 0);
    SdlVideoShowImage(port.Pixels.data(), TextScreenWidth, TextScreenHeight, port.Colours);
  }

  PortInput NextInput(int waitMs) override {
    port.Reading = true;
    const uint64_t until = SDL_GetTicks64() + static_cast<uint64_t>(waitMs < 0 ? 0 : waitMs);
    for (;;) {
      SdlPumpEvents(false, true);
      if (PlatformQuitRequested() || SdlVideoWindow() == nullptr) {
        port.Inputs.clear();
        PortInput quit;
        quit.What = PortInput::Kind::Quit;
        return quit;
      }
      if (!port.Inputs.empty()) {
        PortInput input = port.Inputs.front();
        port.Inputs.pop_front();
        return input;
      }
      if (SDL_GetTicks64() >= until) return PortInput{};
      SdlWaitForEvents();
    }
  }

  std::vector<std::string> Pads() override {
    std::vector<std::string> pads;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (!SDL_IsGameController(i)) continue;
      const char* name = SDL_GameControllerNameForIndex(i);
      pads.push_back(name ? name : "a controller");
    }
    return pads;
  }

  std::vector<std::string> Displays() override {
    std::vector<std::string> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
      const char* name = SDL_GetDisplayName(i);
      SDL_Rect bounds{};
      SDL_GetDisplayBounds(i, &bounds);
      displays.push_back(std::to_string(i) + ": " + (name ? name : "display") + " (" +
                         std::to_string(bounds.w) + " x " + std::to_string(bounds.h) + ")");
    }
    return displays;
  }

  void Leave() override {
    port.Reading = false;
    port.Inputs.clear();
  }

  std::string ScreenshotFolder() override {
    const std::string data = DataFolder();
    return PortableRun() ? data : ::ScreenshotFolder(data);
  }
};
// Never destroyed: the program may end from anywhere (a window that cannot
// be opened ends it at once), and no destructor of an object with virtual
// functions should run while it does.
SdlPortScreen& portScreen = *new SdlPortScreen;

}  // namespace

bool SdlPortScreenEvent(const SDL_Event& event) {
  // The press last made, for the closing screen's choice: a click or a
  // controller button after a key is no key, so an S or a G typed before
  // (in the game, or in the closing screen's first second) chooses nothing.
  if (event.type == SDL_KEYDOWN && !event.key.repeat) port.LastPressed = event.key.keysym.scancode;
  if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONDOWN)
    port.LastPressed = SDL_SCANCODE_UNKNOWN;
  if (!port.Reading) return false;
  switch (event.type) {
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      // Alt+Enter stays the window's own.
      if ((key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) &&
          (key.mod & KMOD_ALT))
        return false;
      PortInput input;
      input.What = PortInput::Kind::Key;
      input.Key = NavigationOf(key.scancode);
      if (!event.key.repeat) {
        const char* name = KeyName(key.scancode);
        input.Name = name ? name : "";
      }
      if (key.sym >= SDLK_a && key.sym <= SDLK_z) input.Character = static_cast<uint8_t>(key.sym);
      if (event.key.repeat && input.Key == PortKey::None) return true;
      Queue(input);
      return true;
    }
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_CONTROLLERBUTTONUP:
      return true;
    case SDL_CONTROLLERBUTTONDOWN: {
      PortInput input;
      input.What = PortInput::Kind::PadButton;
      const auto button = static_cast<SDL_GameControllerButton>(event.cbutton.button);
      input.Key = NavigationOf(button);
      if (button < SDL_CONTROLLER_BUTTON_MAX)
        input.Name = PadInputName(static_cast<PadInput>(button));
      Queue(input);
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      OnAxis(event.caxis);
      return true;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN: {
      PortInput input;
      const bool click = event.type == SDL_MOUSEBUTTONDOWN;
      input.What = click ? PortInput::Kind::MouseClick : PortInput::Kind::MouseMove;
      if (click) {
        CellAt(event.button.x, event.button.y, input);
      } else {
        CellAt(event.motion.x, event.motion.y, input);
        // Only a move onto another line chooses it: the pointer's place as
        // the window opens under it chooses nothing.
        const bool first = port.MouseRow == -2;
        const bool same = input.Row == port.MouseRow;
        port.MouseRow = input.Row;
        if (first || same) return true;
      }
      if (input.Row >= 0) Queue(input);
      return true;
    }
    default:
      return false;
  }
}

SDL_Scancode SdlLastPressedKey() { return port.LastPressed; }

const std::string& SdlStatusText() { return port.Status; }

OverlayMask SdlStatusMask(const std::string& text) {
  OverlayMask mask;
  mask.Width = ScreenWidth;
  mask.Height = ScreenHeight;
  mask.Values.assign(static_cast<size_t>(mask.Width) * mask.Height, 0);
  const OverlayMask line = RenderOverlayText(text.substr(0, 38), 2);
  const int left = (mask.Width - line.Width) / 2;
  const int top = mask.Height - line.Height - 2;
  for (int y = 0; y < line.Height; ++y)
    for (int x = 0; x < line.Width; ++x)
      if (left + x >= 0 && left + x < mask.Width)
        mask.Values[static_cast<size_t>(top + y) * mask.Width + left + x] =
            line.Values[static_cast<size_t>(y) * line.Width + x];
  return mask;
}

PortScreen* PlatformPortScreen() {
  PlatformGraphicsMode();
  port.Reading = false;
  port.Inputs.clear();
  port.MouseRow = -2;
  return SdlVideoWindow() != nullptr ? &portScreen : nullptr;
}

void PlatformWatching(const char* name) {
  // The watcher's keys are the port's own, never the game's bindings, and
  // none of them is left over for what follows.
  SdlInputWatcherKeys(name != nullptr);
  SDL_Window* window = SdlVideoWindow();
  if (window == nullptr) return;
  const std::string title =
      name != nullptr ? std::string("Morvelin - watching ") + name : std::string("Morvelin");
  SDL_SetWindowTitle(window, title.c_str());
}

void PlatformStatusLine(const char* text) { port.Status = text != nullptr ? text : ""; }

ClosingChoice PlatformClosingScreenWait() {
  port.Reading = false;
  PlatformTextScreenLine(ClosingChoiceLine);
  const uint64_t presses = SdlPresses();
  SdlTextScreenWait();
  if (SdlPresses() == presses || PlatformQuitRequested()) return ClosingChoice::Close;
  const char* name = KeyName(port.LastPressed);
  const std::string pressed = name ? name : "";
  if (pressed == ClosingSetupKey) return ClosingChoice::Setup;
  if (pressed == ClosingGamesKey) return ClosingChoice::Games;
  return ClosingChoice::Close;
}
