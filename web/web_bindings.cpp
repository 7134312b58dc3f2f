// The game's keys in the browser follow the same key_* settings as on the
// desktop: a key is named by its place on the keyboard (the DOM's `code`,
// named as the desktop names it: "Left", "A", "KP4", "F1") or, in quotes, by
// the character it types. A bound key gives the key code the game already
// reads for its action; a key that is not bound and would give an action's
// code is held back, since the bindings moved that action elsewhere. The
// platform's own keys (Pause, the volume keys, Alt+Enter) stay the page's.
#include <array>
#include <string>

#include "platform/cp437.h"
#include "platform/scan_codes.h"
#include "web/web.h"

namespace {

struct CodeName {
  std::string_view Code;  // KeyboardEvent.code
  std::string_view Name;  // the settings name
};

// The documented key names the page knows, by the DOM's code of the key.
constexpr std::array kCodeNames = {
    CodeName{"ArrowLeft", "Left"},
    CodeName{"ArrowRight", "Right"},
    CodeName{"ArrowUp", "Up"},
    CodeName{"ArrowDown", "Down"},
    CodeName{"F1", "F1"},
    CodeName{"F2", "F2"},
    CodeName{"F3", "F3"},
    CodeName{"F4", "F4"},
    CodeName{"F6", "F6"},
    CodeName{"F7", "F7"},
    CodeName{"F8", "F8"},
    CodeName{"F9", "F9"},
    CodeName{"F10", "F10"},
    CodeName{"Escape", "Escape"},
    CodeName{"Enter", "Return"},
    CodeName{"Space", "Space"},
    CodeName{"Tab", "Tab"},
    CodeName{"Backspace", "Backspace"},
    CodeName{"Insert", "Insert"},
    CodeName{"Delete", "Delete"},
    CodeName{"Home", "Home"},
    CodeName{"End", "End"},
    CodeName{"PageUp", "PageUp"},
    CodeName{"PageDown", "PageDown"},
    CodeName{"Minus", "Minus"},
    CodeName{"Equal", "Equals"},
    CodeName{"BracketLeft", "LeftBracket"},
    CodeName{"BracketRight", "RightBracket"},
    CodeName{"Backslash", "Backslash"},
    CodeName{"Semicolon", "Semicolon"},
    CodeName{"Quote", "Apostrophe"},
    CodeName{"Backquote", "Grave"},
    CodeName{"Comma", "Comma"},
    CodeName{"Period", "Period"},
    CodeName{"Slash", "Slash"},
    CodeName{"IntlBackslash", "NonUSBackslash"},
    CodeName{"Numpad0", "KP0"},
    CodeName{"Numpad1", "KP1"},
    CodeName{"Numpad2", "KP2"},
    CodeName{"Numpad3", "KP3"},
    CodeName{"Numpad4", "KP4"},
    CodeName{"Numpad5", "KP5"},
    CodeName{"Numpad6", "KP6"},
    CodeName{"Numpad7", "KP7"},
    CodeName{"Numpad8", "KP8"},
    CodeName{"Numpad9", "KP9"},
    CodeName{"NumpadDecimal", "KPPeriod"},
    CodeName{"NumpadEnter", "KPEnter"},
    CodeName{"NumpadMultiply", "KPMultiply"},
    CodeName{"NumpadDivide", "KPDivide"},
    CodeName{"ShiftLeft", "LeftShift"},
    CodeName{"ShiftRight", "RightShift"},
    CodeName{"AltLeft", "LeftAlt"},
    CodeName{"AltRight", "RightAlt"},
    CodeName{"ContextMenu", "Menu"},
    CodeName{"CapsLock", "CapsLock"},
};

// Other spellings the settings accept for the same keys.
constexpr std::array kOtherNames = {
    CodeName{"Escape", "Esc"},
    CodeName{"Enter", "Enter"},
};

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A code page 437 character from one UTF-8 character, -1 for none.
int OneCharacter(std::string_view text) {
  size_t position = 0;
  const std::string s(text);
  const char32_t c = NextUtf8Character(s.c_str(), s.size() + 1, position);
  if (c == 0 || position != s.size()) return -1;
  return UnicodeToCp437(c);
}

int LowerCp437(int c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

bool IsLetterOrDigit(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The game's actions that keys can be bound to, with today's keys.
struct WebActionInfo {
  const char* Setting;
  KeyEntry Code;
  const char* Default;
};
const WebActionInfo kWebActions[WebBindActionCount] = {
    {"key_left", KeyEntry::Scan(ScanCode::Left), "Left, KP4"},
    {"key_right", KeyEntry::Scan(ScanCode::Right), "Right, KP6"},
    {"key_turn", KeyEntry::Scan(ScanCode::Up), "Up, KP8"},
    {"key_down", KeyEntry::Scan(ScanCode::Down), "Down, KP2"},
    {"key_end", KeyEntry::Char(CharCode::Escape), "Escape"},
    {"key_piece_set", KeyEntry::Scan(ScanCode::F1), "F1, \";\""},
    {"key_speed", KeyEntry::Scan(ScanCode::F2), "F2, \"<\""},
    {"key_start", KeyEntry::Char(CharCode::Enter), "Return, KPEnter"},
};

}  // namespace

std::string_view WebKeyName(std::string_view code) {
  for (const CodeName& row : kCodeNames)
    if (row.Code == code) return row.Name;
  // "KeyA".."KeyZ" and "Digit0".."Digit9".
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return code.substr(3);
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code.substr(5);
  return {};
}

// The DOM's code of a settings name, empty when the page has no such key.
std::string WebKeyCode(std::string_view name) {
  for (const CodeName& row : kCodeNames)
    if (SameName(row.Name, name)) return std::string(row.Code);
  for (const CodeName& row : kOtherNames)
    if (SameName(row.Name, name)) return std::string(row.Code);
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
    return "Key" + std::string(1, static_cast<char>(name[0] - 32));
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return "Key" + std::string(name);
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return "Digit" + std::string(name);
  return {};
}

bool ParseWebBinding(std::string_view value, WebBinding& out) {
  WebBinding parsed;
  value = Trim(value);
  if (value.empty()) return false;
  if (SameName(value, "none")) {
    parsed.Text = "none";
    out = parsed;
    return true;
  }
  size_t start = 0;
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    // A quoted comma is a character, not a separator.
    if (comma != std::string_view::npos && comma > start && value[start] == '"' &&
        comma + 1 < value.size() && value[comma + 1] == '"')
      comma = value.find(',', comma + 2);
    const std::string_view item = Trim(value.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (item.empty()) return false;
    if (item.size() >= 3 && item.front() == '"' && item.back() == '"') {
      const int c = OneCharacter(item.substr(1, item.size() - 2));
      if (c < 0) return false;
      parsed.Characters.push_back(static_cast<uint8_t>(LowerCp437(c)));
    } else if (const std::string code = WebKeyCode(item); !code.empty()) {
      parsed.Codes.push_back(code);
    } else {
      const int c = OneCharacter(item);
      if (c < 0 || IsLetterOrDigit(c)) return false;
      parsed.Characters.push_back(static_cast<uint8_t>(c));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  parsed.Text = std::string(value);
  out = std::move(parsed);
  return true;
}

WebBindings DefaultWebBindings() {
  WebBindings b;
  for (int i = 0; i < WebBindActionCount; ++i) ParseWebBinding(kWebActions[i].Default, b.Action[i]);
  return b;
}

WebBindings ActiveWebBindings = DefaultWebBindings();

bool BoundWebKey(const WebBindings& b, std::string_view key, std::string_view code,
                 KeyEntry natural, bool naturalGiven, KeyEntry& out) {
  // The keypad's digits and point stand for their names only while Num Lock
  // is off; with it on they type, and count as characters.
  const bool keypadTyping = code.substr(0, 6) == "Numpad" && key.size() == 1 &&
                            ((key[0] >= '0' && key[0] <= '9') || key[0] == '.' || key[0] == ',');
  const int typed = OneCharacter(key);
  for (int i = 0; i < WebBindActionCount; ++i) {
    if (!keypadTyping)
      for (const std::string& bound : b.Action[i].Codes)
        if (bound == code) {
          out = kWebActions[i].Code;
          return true;
        }
    if (typed >= 0)
      for (uint8_t c : b.Action[i].Characters)
        if (c == LowerCp437(typed)) {
          out = kWebActions[i].Code;
          return true;
        }
  }
  if (!naturalGiven) return false;
  // Not bound: its own code, unless that is an action's (or ";" and "<",
  // which the title screen reads as F1 and F2).
  for (const WebActionInfo& action : kWebActions) {
    if (action.Code == natural) return false;
    if (!natural.Extended && action.Code.Extended &&
        (action.Code.Code == ScanCode::F1 || action.Code.Code == ScanCode::F2) &&
        action.Code.Code == natural.Code)
      return false;
  }
  out = natural;
  return true;
}

const char* WebBindingSetting(int action) { return kWebActions[action].Setting; }
