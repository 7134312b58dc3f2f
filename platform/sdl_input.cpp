// The real platform's keyboard and controllers: SDL events into the key
// buffer, KeyWaiting and ReadKeyCode.
#include "platform/sdl_input.h"

#include <SDL.h>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/sdl_platform.h"
#include "platform/sdl_settings.h"

// ---------------------------------------------------------------- mapping

namespace {

void Add(InputAction& a, KeyEntry key) {
  if (a.Count < static_cast<int>(SDL_arraysize(a.Keys))) a.Keys[a.Count++] = key;
}

// The key's code when SDL gives no text for it; nothing for the keys whose
// character comes as SDL_TEXTINPUT.
void MapKeyDown(const SDL_KeyboardEvent& key, InputAction& a) {
  const SDL_Scancode sc = key.keysym.scancode;
  const Uint16 mod = key.keysym.mod;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
    if (!key.repeat) a.ToggleFullscreen = true;
    return;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    Add(a, KeyEntry::Scan(static_cast<uint8_t>(ScanCode::F1 + (sc - SDL_SCANCODE_F1))));
    return;
  }
  // The keypad's digits and point act as cursor keys while Num Lock is off;
  // with Num Lock on they type digits, which come as text.
  const bool keypadMoves = (mod & KMOD_NUM) == 0;
  switch (sc) {
    case SDL_SCANCODE_ESCAPE:
      return Add(a, KeyEntry::Char(CharCode::Escape));
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return Add(a, KeyEntry::Char(CharCode::Enter));
    case SDL_SCANCODE_BACKSPACE:
      return Add(a, KeyEntry::Char(CharCode::Backspace));
    case SDL_SCANCODE_TAB:
      return Add(a, KeyEntry::Char(CharCode::Tab));
    case SDL_SCANCODE_F11:
      return Add(a, KeyEntry::Scan(ScanCode::F11));
    case SDL_SCANCODE_F12:
      return Add(a, KeyEntry::Scan(ScanCode::F12));
    case SDL_SCANCODE_UP:
      return Add(a, KeyEntry::Scan(ScanCode::Up));
    case SDL_SCANCODE_DOWN:
      return Add(a, KeyEntry::Scan(ScanCode::Down));
    case SDL_SCANCODE_LEFT:
      return Add(a, KeyEntry::Scan(ScanCode::Left));
    case SDL_SCANCODE_RIGHT:
      return Add(a, KeyEntry::Scan(ScanCode::Right));
    case SDL_SCANCODE_HOME:
      return Add(a, KeyEntry::Scan(ScanCode::Home));
    case SDL_SCANCODE_END:
      return Add(a, KeyEntry::Scan(ScanCode::End));
    case SDL_SCANCODE_PAGEUP:
      return Add(a, KeyEntry::Scan(ScanCode::PageUp));
    case SDL_SCANCODE_PAGEDOWN:
      return Add(a, KeyEntry::Scan(ScanCode::PageDown));
    case SDL_SCANCODE_INSERT:
      return Add(a, KeyEntry::Scan(ScanCode::Insert));
    case SDL_SCANCODE_DELETE:
      return Add(a, KeyEntry::Scan(ScanCode::Delete));
    default:
      break;
  }
  if (!keypadMoves) return;
  switch (sc) {
    case SDL_SCANCODE_KP_8:
      return Add(a, KeyEntry::Scan(ScanCode::Up));
    case SDL_SCANCODE_KP_2:
      return Add(a, KeyEntry::Scan(ScanCode::Down));
    case SDL_SCANCODE_KP_4:
      return Add(a, KeyEntry::Scan(ScanCode::Left));
    case SDL_SCANCODE_KP_6:
      return Add(a, KeyEntry::Scan(ScanCode::Right));
    case SDL_SCANCODE_KP_7:
      return Add(a, KeyEntry::Scan(ScanCode::Home));
    case SDL_SCANCODE_KP_1:
      return Add(a, KeyEntry::Scan(ScanCode::End));
    case SDL_SCANCODE_KP_9:
      return Add(a, KeyEntry::Scan(ScanCode::PageUp));
    case SDL_SCANCODE_KP_3:
      return Add(a, KeyEntry::Scan(ScanCode::PageDown));
    case SDL_SCANCODE_KP_0:
      return Add(a, KeyEntry::Scan(ScanCode::Insert));
    case SDL_SCANCODE_KP_PERIOD:
      return Add(a, KeyEntry::Scan(ScanCode::Delete));
    default:
      return;
  }
}

void MapText(const char* text, InputAction& a) {
  size_t position = 0;
  for (char32_t c; (c = NextUtf8Character(text, SDL_TEXTINPUTEVENT_TEXT_SIZE, position)) != 0;) {
    int code = UnicodeToCp437(c);
    if (code >= 0) Add(a, KeyEntry::Char(static_cast<uint8_t>(code)));
  }
}

uint8_t DpadScan(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return ScanCode::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return ScanCode::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return ScanCode::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return ScanCode::Right;
    default:
      return 0;
  }
}

void MapButtonDown(Uint8 button, InputAction& a) {
  if (uint8_t scan = DpadScan(button)) {
    Add(a, KeyEntry::Scan(scan));
    a.HoldStart = scan;
    return;
  }
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_B:
      return Add(a, KeyEntry::Scan(ScanCode::Up));  // turn
    case SDL_CONTROLLER_BUTTON_START:
      return Add(a, KeyEntry::Char(CharCode::Enter));
    case SDL_CONTROLLER_BUTTON_BACK:
      return Add(a, KeyEntry::Char(CharCode::Escape));
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Add(a, KeyEntry::Scan(ScanCode::F1));
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return Add(a, KeyEntry::Scan(ScanCode::F2));
    default:
      return;
  }
}

// One stick axis: its new direction with hysteresis, and what changed.
void MapAxis(int8_t& direction, Sint16 value, uint8_t negative, uint8_t positive, InputAction& a) {
  int8_t now = direction;
  if (value <= -StickPress) {
    now = -1;
  } else if (value >= StickPress) {
    now = 1;
  } else if (value > -StickRelease && value < StickRelease) {
    now = 0;
  }
  if (now == direction) return;
  if (direction != 0) a.HoldEnd = direction < 0 ? negative : positive;
  direction = now;
  if (now != 0) {
    uint8_t scan = now < 0 ? negative : positive;
    Add(a, KeyEntry::Scan(scan));
    a.HoldStart = scan;
  }
}

}  // namespace

InputAction MapSdlEvent(const SDL_Event& event, StickState& stick) {
  InputAction a;
  switch (event.type) {
    case SDL_KEYDOWN:
      MapKeyDown(event.key, a);
      break;
    case SDL_TEXTINPUT:
      MapText(event.text.text, a);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      MapButtonDown(event.cbutton.button, a);
      break;
    case SDL_CONTROLLERBUTTONUP:
      a.HoldEnd = DpadScan(event.cbutton.button);
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        MapAxis(stick.X, event.caxis.value, ScanCode::Left, ScanCode::Right, a);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        MapAxis(stick.Y, event.caxis.value, ScanCode::Up, ScanCode::Down, a);
      }
      break;
    default:
      break;
  }
  return a;
}

void DirectionRepeat::Apply(const InputAction& action, uint64_t now) {
  if (action.HoldEnd != 0 && action.HoldEnd == Held) Held = 0;
  if (action.HoldStart != 0) {
    Held = action.HoldStart;
    Next = now + RepeatDelay;
  }
}

uint8_t DirectionRepeat::Due(uint64_t now) {
  if (Held == 0 || now < Next) return 0;
  // A late check repeats once, not once per missed interval.
  Next = now - Next >= RepeatInterval ? now + RepeatInterval : Next + RepeatInterval;
  return Held;
}

uint64_t DirectionRepeat::Wait(uint64_t now) const {
  if (Held == 0) return UINT64_MAX;
  return Next > now ? Next - now : 0;
}

// ---------------------------------------------------------------- events

namespace {

struct Controller {
  SDL_GameController* Handle = nullptr;
  SDL_JoystickID Id = -1;
  StickState Stick;
};
constexpr int kMaxControllers = 8;
Controller controllers[kMaxControllers];
StickState noStick;

KeyBuffer keys;
DirectionRepeat repeat;

StickState& StickOf(SDL_JoystickID id) {
  for (Controller& c : controllers) {
    if (c.Handle && c.Id == id) return c.Stick;
  }
  noStick = StickState{};
  return noStick;
}

void OpenController(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  for (Controller& c : controllers) {
    if (c.Handle && c.Id == id) return;  // already open
  }
  for (Controller& c : controllers) {
    if (c.Handle) continue;
    c.Handle = SDL_GameControllerOpen(deviceIndex);
    if (c.Handle) c.Id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c.Handle));
    c.Stick = StickState{};
    return;
  }
}

void CloseController(SDL_JoystickID id) {
  for (Controller& c : controllers) {
    if (c.Handle && c.Id == id) {
      SDL_GameControllerClose(c.Handle);
      c = Controller{};
    }
  }
  repeat.Held = 0;
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      SdlRequestQuit();
      return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) SdlRequestQuit();
      SdlVideoWindowEvent(event.window);
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      SdlVideoRenderReset(event.type == SDL_RENDER_DEVICE_RESET);
      return;
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(event.cdevice.which);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      return;
    default:
      break;
  }
  SDL_JoystickID id = -1;
  if (event.type == SDL_CONTROLLERAXISMOTION) id = event.caxis.which;
  InputAction action = MapSdlEvent(event, StickOf(id));
  if (action.ToggleFullscreen) SdlVideoToggleFullscreen();
  for (int i = 0; i < action.Count; ++i) keys.Push(action.Keys[i]);
  repeat.Apply(action, SDL_GetTicks64());
}

bool EventsRunning() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

void PumpEvents() {
  if (EventsRunning()) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
  }
  if (uint8_t scan = repeat.Due(SDL_GetTicks64())) keys.Push(KeyEntry::Scan(scan));
  SdlVideoFlushReshow();
  SdlRememberPlacement();
}

void ThrowIfQuit() {
  if (PlatformQuitRequested()) throw QuitRequest{};
}

}  // namespace

void SdlInputPump() { PumpEvents(); }

void SdlInputClose() {
  for (Controller& c : controllers) {
    if (c.Handle) SDL_GameControllerClose(c.Handle);
    c = Controller{};
  }
  repeat = DirectionRepeat{};
  keys.Clear();
}

bool KeyWaiting() {
  PumpEvents();
  ThrowIfQuit();
  return keys.HasCode();
}

uint8_t ReadKeyCode() {
  // Waits on the event queue with a short timeout: the window keeps
  // answering (expose and resize show the last frame again) and a stop
  // signal ends the wait within a fraction of a second.
  constexpr uint64_t kLongestWait = 50;
  for (;;) {
    PumpEvents();
    ThrowIfQuit();
    if (keys.HasCode()) return keys.TakeCode();
    uint64_t now = SDL_GetTicks64();
    uint64_t wait = kLongestWait;
    if (uint64_t w = repeat.Wait(now); w < wait) wait = w;
    if (uint64_t w = SdlVideoReshowWait(); w < wait) wait = w;
    if (EventsRunning()) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) HandleEvent(event);
    } else {
      SDL_Delay(static_cast<Uint32>(wait));
    }
  }
}
