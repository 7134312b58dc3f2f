// The real platform's keyboard and controllers: SDL events into the key
// buffer, KeyWaiting and ReadKeyCode.
#include "platform/sdl_input.h"

#include <SDL.h>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "platform/sdl_bindings.h"
#include "platform/sdl_platform.h"

// ---------------------------------------------------------------- mapping

namespace {

// The keys SDL gives no text for, and the code each gives the game. The
// keypad's rows act as cursor keys only while Num Lock is off; with Num Lock
// on they type digits, which come as text.
struct KeyRow {
  SDL_Scancode Key;
  KeyEntry Code;
  bool KeypadMove = false;
};
constexpr KeyRow kKeyRows[] = {
    {SDL_SCANCODE_ESCAPE, KeyEntry::Char(CharCode::Escape)},
    {SDL_SCANCODE_RETURN, KeyEntry::Char(CharCode::Enter)},
    {SDL_SCANCODE_RETURN2, KeyEntry::Char(CharCode::Enter)},
    {SDL_SCANCODE_KP_ENTER, KeyEntry::Char(CharCode::Enter)},
    {SDL_SCANCODE_BACKSPACE, KeyEntry::Char(CharCode::Backspace)},
    {SDL_SCANCODE_TAB, KeyEntry::Char(CharCode::Tab)},
    {SDL_SCANCODE_F1, KeyEntry::Scan(ScanCode::F1)},
    {SDL_SCANCODE_F2, KeyEntry::Scan(ScanCode::F2)},
    {SDL_SCANCODE_F3, KeyEntry::Scan(ScanCode::F1 + 2)},
    {SDL_SCANCODE_F4, KeyEntry::Scan(ScanCode::F1 + 3)},
    {SDL_SCANCODE_F5, KeyEntry::Scan(ScanCode::F1 + 4)},
    {SDL_SCANCODE_F6, KeyEntry::Scan(ScanCode::F1 + 5)},
    {SDL_SCANCODE_F7, KeyEntry::Scan(ScanCode::F1 + 6)},
    {SDL_SCANCODE_F8, KeyEntry::Scan(ScanCode::F1 + 7)},
    {SDL_SCANCODE_F9, KeyEntry::Scan(ScanCode::F1 + 8)},
    {SDL_SCANCODE_F10, KeyEntry::Scan(ScanCode::F10)},
    {SDL_SCANCODE_F11, KeyEntry::Scan(ScanCode::F11)},
    {SDL_SCANCODE_F12, KeyEntry::Scan(ScanCode::F12)},
    {SDL_SCANCODE_UP, KeyEntry::Scan(ScanCode::Up)},
    {SDL_SCANCODE_DOWN, KeyEntry::Scan(ScanCode::Down)},
    {SDL_SCANCODE_LEFT, KeyEntry::Scan(ScanCode::Left)},
    {SDL_SCANCODE_RIGHT, KeyEntry::Scan(ScanCode::Right)},
    {SDL_SCANCODE_HOME, KeyEntry::Scan(ScanCode::Home)},
    {SDL_SCANCODE_END, KeyEntry::Scan(ScanCode::End)},
    {SDL_SCANCODE_PAGEUP, KeyEntry::Scan(ScanCode::PageUp)},
    {SDL_SCANCODE_PAGEDOWN, KeyEntry::Scan(ScanCode::PageDown)},
    {SDL_SCANCODE_INSERT, KeyEntry::Scan(ScanCode::Insert)},
    {SDL_SCANCODE_DELETE, KeyEntry::Scan(ScanCode::Delete)},
    {SDL_SCANCODE_KP_8, KeyEntry::Scan(ScanCode::Up), true},
    {SDL_SCANCODE_KP_2, KeyEntry::Scan(ScanCode::Down), true},
    {SDL_SCANCODE_KP_4, KeyEntry::Scan(ScanCode::Left), true},
    {SDL_SCANCODE_KP_6, KeyEntry::Scan(ScanCode::Right), true},
    {SDL_SCANCODE_KP_7, KeyEntry::Scan(ScanCode::Home), true},
    {SDL_SCANCODE_KP_1, KeyEntry::Scan(ScanCode::End), true},
    {SDL_SCANCODE_KP_9, KeyEntry::Scan(ScanCode::PageUp), true},
    {SDL_SCANCODE_KP_3, KeyEntry::Scan(ScanCode::PageDown), true},
    {SDL_SCANCODE_KP_0, KeyEntry::Scan(ScanCode::Insert), true},
    {SDL_SCANCODE_KP_PERIOD, KeyEntry::Scan(ScanCode::Delete), true},
};

// The controller's buttons. A d-pad direction is held for the platform's
// repeat, as a held key repeats.
struct ButtonRow {
  SDL_GameControllerButton Button;
  KeyEntry Code;
  bool Holds = false;
};
constexpr ButtonRow kButtonRows[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyEntry::Scan(ScanCode::Up), true},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyEntry::Scan(ScanCode::Down), true},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, KeyEntry::Scan(ScanCode::Left), true},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, KeyEntry::Scan(ScanCode::Right), true},
    {SDL_CONTROLLER_BUTTON_A, KeyEntry::Scan(ScanCode::Up)},  // turn
    {SDL_CONTROLLER_BUTTON_B, KeyEntry::Scan(ScanCode::Up)},
    {SDL_CONTROLLER_BUTTON_START, KeyEntry::Char(CharCode::Enter)},
    {SDL_CONTROLLER_BUTTON_BACK, KeyEntry::Char(CharCode::Escape)},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, KeyEntry::Scan(ScanCode::F1)},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, KeyEntry::Scan(ScanCode::F2)},
};
// The left trigger beyond this (out of 32767) counts as held.
constexpr int kTriggerHeld = 16000;

// Set by a platform key's key-down: the text event SDL sends for it next is
// not a key for the game. Any other key-down clears it.
bool dropNextText = false;

void Add(InputAction& a, KeyEntry key) {
  if (a.Count < static_cast<int>(SDL_arraysize(a.Keys))) a.Keys[a.Count++] = key;
}

bool IsModifier(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_CAPSLOCK ||
         sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK ||
         sc == SDL_SCANCODE_MODE;
}

// The platform's own keys (Alt+Enter, and the bound keys of pause, volume
// and mute); true when the key is one of them.
bool MapPlatformKey(const SDL_KeyboardEvent& key, InputAction& a) {
  const SDL_Scancode sc = key.keysym.scancode;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
    if (!key.repeat) a.ToggleFullscreen = true;
    return true;
  }
  switch (static_cast<BindAction>(KeyAction(ActiveBindings, sc, key.keysym.mod))) {
    case BindAction::Pause:
      if (!key.repeat) a.Pause = true;
      return true;
    case BindAction::VolumeUp:
      a.Volume = 1;  // held, it keeps going
      return true;
    case BindAction::VolumeDown:
      a.Volume = -1;
      return true;
    case BindAction::Mute:
      if (!key.repeat) a.Mute = true;
      return true;
    default:
      return false;
  }
}

// The key's code when SDL gives no text for it; nothing for the keys whose
// character comes as SDL_TEXTINPUT.
void MapKeyDown(const SDL_KeyboardEvent& key, InputAction& a) {
  dropNextText = false;
  if (MapPlatformKey(key, a)) {
    dropNextText = true;
    return;
  }
  const SDL_Scancode sc = key.keysym.scancode;
  if (!key.repeat && !IsModifier(sc)) a.Press = true;
  const bool keypadMoves = (key.keysym.mod & KMOD_NUM) == 0;
  for (const KeyRow& row : kKeyRows) {
    if (row.Key == sc && (!row.KeypadMove || keypadMoves)) return Add(a, row.Code);
  }
}

void MapText(const char* text, InputAction& a) {
  if (dropNextText) {
    dropNextText = false;
    return;
  }
  size_t position = 0;
  for (char32_t c; (c = NextUtf8Character(text, SDL_TEXTINPUTEVENT_TEXT_SIZE, position)) != 0;) {
    int code = UnicodeToCp437(c);
    if (code >= 0) Add(a, KeyEntry::Char(static_cast<uint8_t>(code)));
  }
}

const ButtonRow* RowOf(Uint8 button) {
  for (const ButtonRow& row : kButtonRows) {
    if (row.Button == button) return &row;
  }
  return nullptr;
}

void MapButtonDown(Uint8 button, const StickState& stick, InputAction& a) {
  // The pause button (Y unless bound otherwise); with the left trigger held
  // the shoulders are the volume and X is mute.
  if (button < SDL_CONTROLLER_BUTTON_MAX &&
      PadAction(ActiveBindings, static_cast<PadInput>(button)) ==
          static_cast<uint8_t>(BindAction::Pause)) {
    a.Pause = true;
    return;
  }
  if (stick.Trigger) {
    if (button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) a.Volume = -1;
    if (button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) a.Volume = 1;
    if (button == SDL_CONTROLLER_BUTTON_X) a.Mute = true;
    if (a.Volume != 0 || a.Mute) return;
  }
  a.Press = true;
  const ButtonRow* row = RowOf(button);
  if (row == nullptr) return;
  Add(a, row->Code);
  if (row->Holds) a.HoldStart = row->Code.Code;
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
      MapButtonDown(event.cbutton.button, stick, a);
      break;
    case SDL_CONTROLLERBUTTONUP:
      if (const ButtonRow* row = RowOf(event.cbutton.button); row && row->Holds)
        a.HoldEnd = row->Code.Code;
      break;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        MapAxis(stick.X, event.caxis.value, ScanCode::Left, ScanCode::Right, a);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        MapAxis(stick.Y, event.caxis.value, ScanCode::Up, ScanCode::Down, a);
      } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT) {
        stick.Trigger = event.caxis.value >= kTriggerHeld;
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

void ThrowIfQuit() {
  if (PlatformQuitRequested()) throw QuitRequest{};
}

}  // namespace

InputAction SdlInputEvent(const SDL_Event& event, bool deliver) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      OpenController(event.cdevice.which);
      return {};
    case SDL_CONTROLLERDEVICEREMOVED:
      CloseController(event.cdevice.which);
      return {};
    default:
      break;
  }
  SDL_JoystickID id = -1;
  if (event.type == SDL_CONTROLLERAXISMOTION) id = event.caxis.which;
  if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP)
    id = event.cbutton.which;
  InputAction action = MapSdlEvent(event, StickOf(id));
  if (!deliver) return action;
  for (int i = 0; i < action.Count; ++i) keys.Push(action.Keys[i]);
  repeat.Apply(action, SDL_GetTicks64());
  return action;
}

void SdlInputRepeat() {
  if (uint8_t scan = repeat.Due(SDL_GetTicks64())) keys.Push(KeyEntry::Scan(scan));
}

uint64_t SdlInputRepeatWait() { return repeat.Wait(SDL_GetTicks64()); }

void SdlInputDropKeys() {
  keys.Clear();
  repeat.Held = 0;
}

void SdlInputClose() {
  for (Controller& c : controllers) {
    if (c.Handle) SDL_GameControllerClose(c.Handle);
    c = Controller{};
  }
  repeat = DirectionRepeat{};
  keys.Clear();
  dropNextText = false;
}

bool KeyWaiting() {
  SdlPumpEvents();
  ThrowIfQuit();
  return keys.HasCode();
}

uint8_t ReadKeyCode() {
  // Waits on the event queue with a short timeout: the window keeps
  // answering (expose and resize show the last frame again) and a stop
  // signal ends the wait within a fraction of a second.
  for (;;) {
    SdlPumpEvents();
    ThrowIfQuit();
    if (keys.HasCode()) return keys.TakeCode();
    SdlWaitForEvents();
  }
}
