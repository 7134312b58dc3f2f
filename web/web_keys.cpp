// The browser's keys as the game's key codes, the same codes the desktop
// gives: named keys (KeyboardEvent.key) through a table, typed characters
// through code page 437. The keypad's digits move like the cursor keys when
// Num Lock is off, because the browser then names them "ArrowLeft" and so on.
#include <array>
#include <string>

#include "platform/cp437.h"
#include "platform/scan_codes.h"
#include "web/web.h"

namespace {

struct NamedKey {
  std::string_view Name;
  KeyEntry Code;
};

constexpr std::array kNamedKeys = {
    NamedKey{"Escape", KeyEntry::Char(CharCode::Escape)},
    NamedKey{"Enter", KeyEntry::Char(CharCode::Enter)},
    NamedKey{"Backspace", KeyEntry::Char(CharCode::Backspace)},
    NamedKey{"Tab", KeyEntry::Char(CharCode::Tab)},
    NamedKey{"F1", KeyEntry::Scan(ScanCode::F1)},
    NamedKey{"F2", KeyEntry::Scan(ScanCode::F2)},
    NamedKey{"F3", KeyEntry::Scan(ScanCode::F1 + 2)},
    NamedKey{"F4", KeyEntry::Scan(ScanCode::F1 + 3)},
    NamedKey{"F6", KeyEntry::Scan(ScanCode::F1 + 5)},
    NamedKey{"F7", KeyEntry::Scan(ScanCode::F1 + 6)},
    NamedKey{"F8", KeyEntry::Scan(ScanCode::F1 + 7)},
    NamedKey{"F9", KeyEntry::Scan(ScanCode::F1 + 8)},
    NamedKey{"F10", KeyEntry::Scan(ScanCode::F10)},
    NamedKey{"ArrowUp", KeyEntry::Scan(ScanCode::Up)},
    NamedKey{"ArrowDown", KeyEntry::Scan(ScanCode::Down)},
    NamedKey{"ArrowLeft", KeyEntry::Scan(ScanCode::Left)},
    NamedKey{"ArrowRight", KeyEntry::Scan(ScanCode::Right)},
    NamedKey{"Home", KeyEntry::Scan(ScanCode::Home)},
    NamedKey{"End", KeyEntry::Scan(ScanCode::End)},
    NamedKey{"PageUp", KeyEntry::Scan(ScanCode::PageUp)},
    NamedKey{"PageDown", KeyEntry::Scan(ScanCode::PageDown)},
    NamedKey{"Insert", KeyEntry::Scan(ScanCode::Insert)},
    NamedKey{"Delete", KeyEntry::Scan(ScanCode::Delete)},
};

// Keys that belong to the browser: reload, its fullscreen, its tools.
constexpr std::array<std::string_view, 3> kBrowserKeys = {"F5", "F11", "F12"};

bool IsModifier(std::string_view key) {
  return key == "Shift" || key == "Control" || key == "Alt" || key == "AltGraph" || key == "Meta" ||
         key == "OS" || key == "CapsLock" || key == "NumLock" || key == "ScrollLock" || key == "Fn";
}

// The code a key gives with no binding in force: named keys through the
// table, a typed character (then `key` is that one character; a name such
// as "Dead" or "Unidentified" is longer) through code page 437.
bool NaturalCode(std::string_view key, KeyEntry& out) {
  for (const NamedKey& named : kNamedKeys) {
    if (key == named.Name) {
      out = named.Code;
      return true;
    }
  }
  size_t position = 0;
  const std::string text(key);
  const char32_t c = NextUtf8Character(text.c_str(), text.size() + 1, position);
  if (c == 0 || position != text.size()) return false;
  const int cp437 = UnicodeToCp437(c);
  if (cp437 < 0) return false;
  out = KeyEntry::Char(static_cast<uint8_t>(cp437));
  return true;
}

}  // namespace

WebKeyAction MapWebKey(std::string_view key, std::string_view code, bool ctrl, bool alt, bool meta,
                       bool repeat, const WebBindings* bindings) {
  WebKeyAction a;
  if (IsModifier(key)) return a;
  for (std::string_view browser : kBrowserKeys) {
    if (key == browser) {
      a.Browser = true;
      return a;
    }
  }
  if (ctrl || meta) {
    a.Browser = true;
    return a;
  }
  if (key == "Enter" && alt) {
    if (!repeat) a.ToggleFullscreen = true;
    return a;
  }
  // The platform's own keys, as on the desktop: Pause, the keypad's plus and
  // minus for the volume, the keyboard's mute key.
  if (key == "Pause") {
    if (!repeat) a.Pause = true;
    return a;
  }
  if (code == "NumpadAdd") {
    a.Volume = 1;
    return a;
  }
  if (code == "NumpadSubtract") {
    a.Volume = -1;
    return a;
  }
  if (key == "AudioVolumeMute") {
    if (!repeat) a.Mute = true;
    return a;
  }
  if (!repeat) a.Press = true;
  KeyEntry natural;
  const bool given = NaturalCode(key, natural);
  if (bindings != nullptr) {
    a.HasKey = BoundWebKey(*bindings, key, code, natural, given, a.Key);
    return a;
  }
  a.HasKey = given;
  a.Key = natural;
  return a;
}

// ---------------------------------------------------------------- controllers

namespace {

// Buttons of the standard mapping.
enum PadButton : int {
  PadA = 0,
  PadB = 1,
  PadY = 3,
  PadLeftShoulder = 4,
  PadRightShoulder = 5,
  PadBack = 8,
  PadStart = 9,
  PadUp = 12,
  PadDown = 13,
  PadLeft = 14,
  PadRight = 15,
};

bool Held(const WebPadState& pad, int button) { return (pad.Buttons >> button & 1u) != 0; }

// The direction a state holds, d-pad first: a cursor key's scan code or 0.
uint8_t Direction(const WebPadState& pad) {
  if (Held(pad, PadUp) || pad.StickY < 0) return ScanCode::Up;
  if (Held(pad, PadDown) || pad.StickY > 0) return ScanCode::Down;
  if (Held(pad, PadLeft) || pad.StickX < 0) return ScanCode::Left;
  if (Held(pad, PadRight) || pad.StickX > 0) return ScanCode::Right;
  return 0;
}

}  // namespace

int8_t WebStickDirection(double axis, int8_t before) {
  const double limit = before != 0 ? WebStickRelease : WebStickPress;
  if (axis >= limit && (before >= 0 || axis >= WebStickPress)) return 1;
  if (axis <= -limit && (before <= 0 || axis <= -WebStickPress)) return -1;
  return 0;
}

WebPadStep StepWebPad(const WebPadState& before, const WebPadState& now) {
  WebPadStep step;
  auto add = [&step](WebKeyAction a) {
    a.Press = true;
    if (step.Count < static_cast<int>(sizeof step.Actions / sizeof step.Actions[0]))
      step.Actions[step.Count++] = a;
  };
  auto key = [](KeyEntry code) {
    WebKeyAction a;
    a.HasKey = true;
    a.Key = code;
    return a;
  };
  const struct {
    int Button;
    KeyEntry Code;
  } buttons[] = {
      {PadA, KeyEntry::Scan(ScanCode::Up)},
      {PadB, KeyEntry::Scan(ScanCode::Up)},
      {PadLeftShoulder, KeyEntry::Scan(ScanCode::F1)},
      {PadRightShoulder, KeyEntry::Scan(ScanCode::F2)},
      {PadBack, KeyEntry::Char(CharCode::Escape)},
      {PadStart, KeyEntry::Char(CharCode::Enter)},
  };
  for (const auto& b : buttons)
    if (Held(now, b.Button) && !Held(before, b.Button)) add(key(b.Code));
  if (Held(now, PadY) && !Held(before, PadY)) {
    WebKeyAction pause;
    pause.Pause = true;
    add(pause);
  }
  step.Held = Direction(now);
  if (step.Held != 0 && step.Held != Direction(before)) add(key(KeyEntry::Scan(step.Held)));
  return step;
}
