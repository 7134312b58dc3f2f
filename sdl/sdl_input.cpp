// The real platform's keyboard and controllers: SDL events into the key
// buffer, KeyWaiting and ReadKeyCode.
#include "sdl/sdl_input.h"

#include <SDL.h>

#include "platform/cp437.h"
#include "platform/platform.h"
#include "sdl/sdl_bindings.h"
#include "sdl/sdl_platform.h"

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

// Set by a platform key's key-down: the text event SDL sends for it next is
// not a key for the game. Any other key-down clears it.
bool dropNextText = false;

// While a recording is watched: keys give what they give unbound, and the
// game's bindings are left out (the platform's own actions keep theirs).
bool watcherKeys = false;

// A controller's inputs for the watcher, fixed: the d-pad and the left stick
// as the cursor keys, A pauses (Space), B one turn ("."), the shoulders to
// the start and the end, Back stops (Esc).
struct WatcherPadRow {
  PadInput Input;
  KeyEntry Code;
};
constexpr WatcherPadRow kWatcherPad[] = {
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_UP), KeyEntry::Scan(ScanCode::Up)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_DOWN), KeyEntry::Scan(ScanCode::Down)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_LEFT), KeyEntry::Scan(ScanCode::Left)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), KeyEntry::Scan(ScanCode::Right)},
    {PadLeftStickUp, KeyEntry::Scan(ScanCode::Up)},
    {PadLeftStickDown, KeyEntry::Scan(ScanCode::Down)},
    {PadLeftStickLeft, KeyEntry::Scan(ScanCode::Left)},
    {PadLeftStickRight, KeyEntry::Scan(ScanCode::Right)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_A), KeyEntry::Char(' ')},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_B), KeyEntry::Char('.')},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), KeyEntry::Scan(ScanCode::Home)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), KeyEntry::Scan(ScanCode::End)},
    {static_cast<PadInput>(SDL_CONTROLLER_BUTTON_BACK), KeyEntry::Char(CharCode::Escape)},
};

// The watcher's code of a controller input; false for none. The cursor
// keys repeat while held.
bool WatcherPadCode(PadInput input, KeyEntry& code, bool& repeats) {
  for (const WatcherPadRow& row : kWatcherPad) {
    if (row.Input != input) continue;
    code = row.Code;
    repeats =
        row.Code.Extended && row.Code.Code != ScanCode::Home && row.Code.Code != ScanCode::End;
    return true;
  }
  return false;
}

void Add(InputAction& a, KeyEntry key) {
  if (a.Count < static_cast<int>(SDL_arraysize(a.Keys))) a.Keys[a.Count++] = key;
}

bool IsModifier(SDL_Scancode sc) {
  return (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) || sc == SDL_SCANCODE_CAPSLOCK ||
         sc == SDL_SCANCODE_NUMLOCKCLEAR || sc == SDL_SCANCODE_SCROLLLOCK ||
         sc == SDL_SCANCODE_MODE;
}

// The platform's own actions (screenshot, pause, volume, mute), whether
// from a key, a typed character or a controller; true when `action` is one.
bool PlatformAction(uint8_t action, bool repeat, InputAction& a) {
  switch (static_cast<BindAction>(action)) {
    case BindAction::Screenshot:
      if (!repeat) a.Screenshot = true;
      return true;
    case BindAction::Pause:
      if (!repeat) a.Pause = true;
      return true;
    case BindAction::VolumeUp:
      a.Volume = 1;  // held, it keeps going
      return true;
    case BindAction::VolumeDown:
      a.Volume = -1;
      return true;
    case BindAction::Mute:
      if (!repeat) a.Mute = true;
      return true;
    default:
      return false;
  }
}

// The key's code when SDL gives no text for it; nothing for the keys whose
// character comes as SDL_TEXTINPUT. A bound key gives its action's code
// instead, and the text SDL sends for it next is dropped. A key with a code
// of its own that is an action's code (cursor left, Esc, F1, Enter, ...)
// gives nothing once the bindings have moved that action elsewhere. While
// a recording is watched every key but the platform's own gives its unbound
// code.
void MapKeyDown(const SDL_KeyboardEvent& key, InputAction& a) {
  dropNextText = false;
  const SDL_Scancode sc = key.keysym.scancode;
  if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
    if (!key.repeat) a.ToggleFullscreen = true;
    dropNextText = true;
    return;
  }
  const uint8_t action = KeyAction(ActiveBindings, sc, key.keysym.mod);
  if (PlatformAction(action, key.repeat, a)) {
    dropNextText = true;
    return;
  }
  if (!key.repeat && !IsModifier(sc)) a.Press = true;
  if (action != Unbound && !watcherKeys) {
    Add(a, ActionInfo(static_cast<BindAction>(action)).Code);
    dropNextText = true;
    return;
  }
  const bool keypadMoves = (key.keysym.mod & KMOD_NUM) == 0;
  for (const KeyRow& row : kKeyRows) {
    if (row.Key == sc && (!row.KeypadMove || keypadMoves)) {
      if (watcherKeys || !ReservedForActions(row.Code)) Add(a, row.Code);
      return;
    }
  }
}

void MapText(const char* text, InputAction& a) {
  if (dropNextText) {
    dropNextText = false;
    return;
  }
  size_t position = 0;
  for (char32_t c; (c = NextUtf8Character(text, SDL_TEXTINPUTEVENT_TEXT_SIZE, position)) != 0;) {
    const int code = UnicodeToCp437(c);
    if (code < 0) continue;
    const KeyEntry typed = KeyEntry::Char(static_cast<uint8_t>(code));
    const uint8_t action = CharAction(ActiveBindings, typed.Code);
    if (watcherKeys) {
      if (!PlatformAction(action, false, a)) Add(a, typed);
    } else if (action == Unbound) {
      if (!ReservedForActions(typed)) Add(a, typed);
    } else if (!PlatformAction(action, false, a)) {
      // ";" and "<" stay themselves: the title screen reads them as F1 and F2.
      const KeyEntry code = ActionInfo(static_cast<BindAction>(action)).Code;
      Add(a, ReservedForActions(typed) && code.Code == typed.Code ? typed : code);
    }
  }
}

bool LeftTriggerBound() { return PadAction(ActiveBindings, PadLeftTrigger) != Unbound; }

// A controller input pressed: its action's code, held for the repeat when
// the action repeats from that input; the watcher's code while a recording
// is watched.
void PressPad(PadInput input, InputAction& a) {
  const uint8_t action = PadAction(ActiveBindings, input);
  if (PlatformAction(action, false, a)) return;
  if (watcherKeys) {
    KeyEntry code;
    bool repeats = false;
    if (!WatcherPadCode(input, code, repeats)) return;
    Add(a, code);
    if (repeats) a.HoldStart = code.Code;
    return;
  }
  if (action == Unbound) return;
  const KeyEntry code = ActionInfo(static_cast<BindAction>(action)).Code;
  Add(a, code);
  if (code.Extended && PadInputRepeats(input, action)) a.HoldStart = code.Code;
}

void ReleasePad(PadInput input, InputAction& a) {
  if (watcherKeys) {
    KeyEntry code;
    bool repeats = false;
    if (WatcherPadCode(input, code, repeats) && repeats) a.HoldEnd = code.Code;
    return;
  }
  const uint8_t action = PadAction(ActiveBindings, input);
  if (action == Unbound) return;
  const KeyEntry code = ActionInfo(static_cast<BindAction>(action)).Code;
  if (code.Extended && PadInputRepeats(input, action)) a.HoldEnd = code.Code;
}

void MapButtonDown(Uint8 button, const StickState& stick, InputAction& a) {
  if (button >= SDL_CONTROLLER_BUTTON_MAX) return;
  const auto input = static_cast<PadInput>(button);
  const uint8_t action = PadAction(ActiveBindings, input);
  if (action == static_cast<uint8_t>(BindAction::Pause)) {
    a.Pause = true;
    return;
  }
  // With the left trigger held (while it has no binding of its own) the
  // shoulders are the volume and X is mute.
  if (stick.Trigger && !LeftTriggerBound()) {
    if (button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER) a.Volume = -1;
    if (button == SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) a.Volume = 1;
    if (button == SDL_CONTROLLER_BUTTON_X) a.Mute = true;
    if (a.Volume != 0 || a.Mute) return;
  }
  a.Press = true;
  PressPad(input, a);
}

// One stick axis: its new direction with hysteresis, and what changed.
void MapAxis(int8_t& direction, Sint16 value, PadInput negative, PadInput positive,
             InputAction& a) {
  int8_t now = direction;
  if (value <= -StickPress) {
    now = -1;
  } else if (value >= StickPress) {
    now = 1;
  } else if (value > -StickRelease && value < StickRelease) {
    now = 0;
  }
  if (now == direction) return;
  if (direction != 0) ReleasePad(direction < 0 ? negative : positive, a);
  direction = now;
  if (now != 0) PressPad(now < 0 ? negative : positive, a);
}

// A trigger (0 to 32767), held beyond StickPress and let go below
// StickRelease.
void MapTrigger(bool& held, Sint16 value, PadInput input, InputAction& a) {
  const bool now = held ? value >= StickRelease : value >= StickPress;
  if (now == held) return;
  held = now;
  if (now) {
    PressPad(input, a);
  } else {
    ReleasePad(input, a);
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
      if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX)
        ReleasePad(static_cast<PadInput>(event.cbutton.button), a);
      break;
    case SDL_CONTROLLERAXISMOTION:
      switch (event.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          MapAxis(stick.X, event.caxis.value, PadLeftStickLeft, PadLeftStickRight, a);
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          MapAxis(stick.Y, event.caxis.value, PadLeftStickUp, PadLeftStickDown, a);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
          MapAxis(stick.RightX, event.caxis.value, PadRightStickLeft, PadRightStickRight, a);
          break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
          MapAxis(stick.RightY, event.caxis.value, PadRightStickUp, PadRightStickDown, a);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          MapTrigger(stick.Trigger, event.caxis.value, PadLeftTrigger, a);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          MapTrigger(stick.RightTrigger, event.caxis.value, PadRightTrigger, a);
          break;
        default:
          break;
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

void SdlInputWatcherKeys(bool on) {
  watcherKeys = on;
  SdlInputDropKeys();
  dropNextText = false;
}

void SdlInputClose() {
  for (Controller& c : controllers) {
    if (c.Handle) SDL_GameControllerClose(c.Handle);
    c = Controller{};
  }
  repeat = DirectionRepeat{};
  keys.Clear();
  dropNextText = false;
  watcherKeys = false;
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
