// Key and controller bindings: the tables of names and the settings parser.
#include "sdl/sdl_bindings.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/cp437.h"

namespace {

// The rows are indexed by the value of BindAction, so their order must match that enum. Each holds
// the settings name, whether the action gives the game a key and which one, and the default key
// and controller lists. The defaults are written in the syntax of the settings and go through
// ParseValue like a user's line, so a new one must parse there. The last five rows give no key,
// and their KeyEntry is an empty filler.
const BindActionInfo kActions[BindActionCount] = {
    {"left", true, KeyEntry::Scan(ScanCode::Left), "Left, KP4", "DPadLeft, LeftStickLeft"},
    {"right", true, KeyEntry::Scan(ScanCode::Right), "Right, KP6", "DPadRight, LeftStickRight"},
    {"turn", true, KeyEntry::Scan(ScanCode::Up), "Up, KP8", "A, B, DPadUp, LeftStickUp"},
    {"down", true, KeyEntry::Scan(ScanCode::Down), "Down, KP2", "DPadDown, LeftStickDown"},
    {"end", true, KeyEntry::Char(CharCode::Escape), "Escape", "Back"},
    {"piece_set", true, KeyEntry::Scan(ScanCode::F1), "F1, \";\"", "LeftShoulder"},
    {"speed", true, KeyEntry::Scan(ScanCode::F2), "F2, \"<\"", "RightShoulder"},
    {"start", true, KeyEntry::Char(CharCode::Enter), "Return, KPEnter", "Start"},
    {"screenshot", false, KeyEntry{}, "PrintScreen", "none"},
    {"pause", false, KeyEntry{}, "Pause", "Y"},
    {"volume_up", false, KeyEntry{}, "KPPlus, VolumeUp", "none"},
    {"volume_down", false, KeyEntry{}, "KPMinus, VolumeDown", "none"},
    {"mute", false, KeyEntry{}, "Mute, AudioMute", "none"},
};

struct KeyNameRow {
  const char* Name;
  SDL_Scancode Key;
};

// The documented names, in the order of the documentation. The first row of
// a key gives its name in messages; later rows are other spellings.
const KeyNameRow kKeyNames[] = {
    {"Left", SDL_SCANCODE_LEFT},
    {"Right", SDL_SCANCODE_RIGHT},
    {"Up", SDL_SCANCODE_UP},
    {"Down", SDL_SCANCODE_DOWN},
    {"A", SDL_SCANCODE_A},
    {"B", SDL_SCANCODE_B},
    {"C", SDL_SCANCODE_C},
    {"D", SDL_SCANCODE_D},
    {"E", SDL_SCANCODE_E},
    {"F", SDL_SCANCODE_F},
    {"G", SDL_SCANCODE_G},
    {"H", SDL_SCANCODE_H},
    {"I", SDL_SCANCODE_I},
    {"J", SDL_SCANCODE_J},
    {"K", SDL_SCANCODE_K},
    {"L", SDL_SCANCODE_L},
    {"M", SDL_SCANCODE_M},
    {"N", SDL_SCANCODE_N},
    {"O", SDL_SCANCODE_O},
    {"P", SDL_SCANCODE_P},
    {"Q", SDL_SCANCODE_Q},
    {"R", SDL_SCANCODE_R},
    {"S", SDL_SCANCODE_S},
    {"T", SDL_SCANCODE_T},
    {"U", SDL_SCANCODE_U},
    {"V", SDL_SCANCODE_V},
    {"W", SDL_SCANCODE_W},
    {"X", SDL_SCANCODE_X},
    {"Y", SDL_SCANCODE_Y},
    {"Z", SDL_SCANCODE_Z},
    {"1", SDL_SCANCODE_1},
    {"2", SDL_SCANCODE_2},
    {"3", SDL_SCANCODE_3},
    {"4", SDL_SCANCODE_4},
    {"5", SDL_SCANCODE_5},
    {"6", SDL_SCANCODE_6},
    {"7", SDL_SCANCODE_7},
    {"8", SDL_SCANCODE_8},
    {"9", SDL_SCANCODE_9},
    {"0", SDL_SCANCODE_0},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"Esc", SDL_SCANCODE_ESCAPE},
    {"Return", SDL_SCANCODE_RETURN},
    {"Enter", SDL_SCANCODE_RETURN},
    {"Space", SDL_SCANCODE_SPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"Insert", SDL_SCANCODE_INSERT},
    {"Delete", SDL_SCANCODE_DELETE},
    {"Home", SDL_SCANCODE_HOME},
    {"End", SDL_SCANCODE_END},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Equals", SDL_SCANCODE_EQUALS},
    {"LeftBracket", SDL_SCANCODE_LEFTBRACKET},
    {"RightBracket", SDL_SCANCODE_RIGHTBRACKET},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Apostrophe", SDL_SCANCODE_APOSTROPHE},
    {"Grave", SDL_SCANCODE_GRAVE},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Slash", SDL_SCANCODE_SLASH},
    {"NonUSBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"KP0", SDL_SCANCODE_KP_0},
    {"KP1", SDL_SCANCODE_KP_1},
    {"KP2", SDL_SCANCODE_KP_2},
    {"KP3", SDL_SCANCODE_KP_3},
    {"KP4", SDL_SCANCODE_KP_4},
    {"KP5", SDL_SCANCODE_KP_5},
    {"KP6", SDL_SCANCODE_KP_6},
    {"KP7", SDL_SCANCODE_KP_7},
    {"KP8", SDL_SCANCODE_KP_8},
    {"KP9", SDL_SCANCODE_KP_9},
    {"KPPeriod", SDL_SCANCODE_KP_PERIOD},
    {"KPEnter", SDL_SCANCODE_KP_ENTER},
    {"KPPlus", SDL_SCANCODE_KP_PLUS},
    {"KPMinus", SDL_SCANCODE_KP_MINUS},
    {"KPMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"KPDivide", SDL_SCANCODE_KP_DIVIDE},
    {"LeftShift", SDL_SCANCODE_LSHIFT},
    {"RightShift", SDL_SCANCODE_RSHIFT},
    {"LeftCtrl", SDL_SCANCODE_LCTRL},
    {"RightCtrl", SDL_SCANCODE_RCTRL},
    {"LeftAlt", SDL_SCANCODE_LALT},
    {"RightAlt", SDL_SCANCODE_RALT},
    {"Menu", SDL_SCANCODE_APPLICATION},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN},
    {"Mute", SDL_SCANCODE_MUTE},
    {"AudioMute", SDL_SCANCODE_AUDIOMUTE},
    {"VolumeUp", SDL_SCANCODE_VOLUMEUP},
    {"VolumeDown", SDL_SCANCODE_VOLUMEDOWN},
};

struct PadNameRow {
  const char* Name;
  PadInput Input;
};

// As with the keys, the first row of an input supplies its name in messages ("Back", not "Select")
// and later rows are only accepted spellings. Buttons keep SDL's numbers, while triggers and stick
// directions have PadInput values of their own.
const PadNameRow kPadNames[] = {
    {"A", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_A)},
    {"B", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_B)},
    {"X", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_X)},
    {"Y", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_Y)},
    {"Back", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_BACK)},
    {"Select", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_BACK)},
    {"Guide", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_GUIDE)},
    {"Start", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_START)},
    {"LeftShoulder", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)},
    {"LB", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)},
    {"RightShoulder", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
    {"RB", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
    {"LeftTrigger", PadLeftTrigger},
    {"LT", PadLeftTrigger},
    {"RightTrigger", PadRightTrigger},
    {"RT", PadRightTrigger},
    {"DPadUp", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_UP)},
    {"DPUp", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_UP)},
    {"DPadDown", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
    {"DPDown", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
    {"DPadLeft", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
    {"DPLeft", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_LEFT)},
    {"DPadRight", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
    {"DPRight", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
    {"LeftStickLeft", PadLeftStickLeft},
    {"LeftStickRight", PadLeftStickRight},
    {"LeftStickUp", PadLeftStickUp},
    {"LeftStickDown", PadLeftStickDown},
    {"RightStickLeft", PadRightStickLeft},
    {"RightStickRight", PadRightStickRight},
    {"RightStickUp", PadRightStickUp},
    {"RightStickDown", PadRightStickDown},
    {"LeftStick", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_LEFTSTICK)},
    {"RightStick", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_RIGHTSTICK)},
    {"Misc1", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_MISC1)},
    {"Paddle1", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_PADDLE1)},
    {"Paddle2", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_PADDLE2)},
    {"Paddle3", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_PADDLE3)},
    {"Paddle4", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_PADDLE4)},
    {"Touchpad", static_cast<PadInput>(SDL_CONTROLLER_BUTTON_TOUCHPAD)},
};

// Names compare without case, spaces, "_" and "-": "Page Up", "page_up" and
// "PageUp" are one name.
std::string Folded(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
    // Only ASCII letters are lowered, by arithmetic and not by locale; the bytes of a UTF-8
    // character pass through unchanged.
    out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return out;
}

std::optional<SDL_Scancode> FindKey(std::string_view name) {
  // The table's names are folded as well as the given one, so they can be written there in their
  // documented form.
  const std::string folded = Folded(name);
  for (const KeyNameRow& row : kKeyNames) {
    if (Folded(row.Name) == folded) return row.Key;
  }
  return std::nullopt;
}

std::optional<PadInput> FindPad(std::string_view name) {
  const std::string folded = Folded(name);
  for (const PadNameRow& row : kPadNames) {
    if (Folded(row.Name) == folded) return row.Input;
  }
  return std::nullopt;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  // The trailing '\r' goes too, so a line that ended in CR LF leaves nothing behind. The result is
  // a view into the caller's text, not a copy.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// The entries of a value, split at commas outside quotes; false when a quote
// is left open.
bool SplitEntries(std::string_view value, std::vector<std::string_view>& entries) {
  size_t start = 0;
  char quote = 0;
  // The index runs one past the last character so that the end of the value closes the final entry
  // as a comma would. An empty value therefore gives one empty entry, not none, and ParseValue
  // relies on that for its message.
  for (size_t i = 0; i <= value.size(); ++i) {
    if (i < value.size() && quote != 0) {
      // Only the same kind of quote closes an open one; commas and the other kind are plain text
      // inside. So F1, "," splits into F1 and the quoted comma.
      if (value[i] == quote) quote = 0;
      continue;
    }
    if (i < value.size() && (value[i] == '"' || value[i] == '\'')) {
      quote = value[i];
      continue;
    }
    if (i == value.size() || value[i] == ',') {
      entries.push_back(Trimmed(value.substr(start, i - start)));
      start = i + 1;
    }
  }
  return quote == 0;
}

// One UTF-8 character making up the whole of `text`, or 0.
char32_t SingleCharacter(std::string_view text) {
  if (text.empty()) return 0;
  // The decoder is given a terminated string, which a string_view does not promise; the length
  // passed counts the terminator.
  std::string copy(text);
  size_t position = 0;
  char32_t c = NextUtf8Character(copy.c_str(), copy.size() + 1, position);
  // Anything left over means more than one character: for "ab" the decoder stops at 1 while the
  // size is 2, so the result is 0.
  return position == copy.size() ? c : 0;
}

bool IsAsciiAlnum(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// One bindable input: a key position, a typed character or a controller
// input; `Slot` indexes the matching table of Bindings.
struct Input {
  enum Kind : uint8_t { Key, Char, Pad } Type;
  uint16_t Slot;
  std::string Text;  // as the line wrote it
};

// The slot is not range-checked. The callers pass only inputs made by ParseValue, whose slots come
// from the name tables or from an 8-bit character code.
uint8_t* SlotOf(Bindings& b, Input::Kind type, uint16_t slot) {
  switch (type) {
    case Input::Key:
      return &b.Key[slot];
    case Input::Char:
      return &b.Char[slot];
    case Input::Pad:
      return &b.Pad[slot];
  }
  return nullptr;
}

// Reads a value into inputs; on failure, `error` says why.
bool ParseValue(std::string_view value, bool pad, std::vector<Input>& inputs, std::string& error) {
  // The entries are views into `value`, which must outlive this call's work on them. On failure
  // `inputs` may already hold the entries before the bad one, so callers must discard it.
  std::vector<std::string_view> entries;
  if (!SplitEntries(value, entries)) {
    error = "a quote is not closed";
    return false;
  }
  // Succeeds with no inputs, which unbinds the action. The word counts only when it stands alone:
  // in "none, F1" it is looked up as a key name and refused.
  if (entries.size() == 1 && Folded(entries[0]) == "none") return true;
  for (std::string_view entry : entries) {
    if (entry.empty()) {
      // An empty or blank value arrives as a single empty entry and gets the first message;
      // "F1,,F2" or a trailing comma gets the second.
      error = value.empty() || Trimmed(value).empty() ? "no key is named (write none for none)"
                                                      : "an empty name between commas";
      return false;
    }
    // The length test keeps a one-character entry from serving as both its own opening and closing
    // quote.
    const bool quoted = entry.size() >= 2 && (entry.front() == '"' || entry.front() == '\'') &&
                        entry.back() == entry.front();
    const std::string_view inner = quoted ? entry.substr(1, entry.size() - 2) : entry;
    const char32_t single = SingleCharacter(inner);
    // Quotes always mean a character. Without them a lone letter or digit is a key name, and
    // another single character stands for itself: A is the key, "A" the character, and ; needs no
    // quotes. A space does need them, since trimming would remove it.
    if (quoted || (single != 0 && !IsAsciiAlnum(single))) {
      if (pad) {
        error = std::string(entry) + " is a character, not a controller button";
        return false;
      }
      // SingleCharacter gives 0 for quoted text that is empty or longer than one character, which
      // becomes -1 here and shares the error path with characters that have no CP437 code.
      const int code = single == 0 ? -1 : UnicodeToCp437(single);
      if (code < 0) {
        error = std::string(entry) + " is not one character the game can take";
        return false;
      }
      const auto c = static_cast<uint8_t>(code);
      inputs.push_back({Input::Char, c, std::string(entry)});
      // A letter matches either case.
      if (c >= 'a' && c <= 'z') inputs.push_back({Input::Char, uint16_t(c - 32), ""});
      // Both tests look at the unchanged c, so exactly one twin is added: "a" (97) also takes 65,
      // "A" (65) also takes 97. Letters outside ASCII match only as written.
      if (c >= 'A' && c <= 'Z') inputs.push_back({Input::Char, uint16_t(c + 32), ""});
      continue;
    }
    if (pad) {
      const std::optional<PadInput> input = FindPad(entry);
      if (!input) {
        error = "\"" + std::string(entry) + "\" is not a controller button";
        return false;
      }
      inputs.push_back({Input::Pad, *input, std::string(entry)});
    } else {
      const std::optional<SDL_Scancode> key = FindKey(entry);
      if (!key) {
        error = "\"" + std::string(entry) + "\" is not a key name";
        return false;
      }
      inputs.push_back({Input::Key, static_cast<uint16_t>(*key), std::string(entry)});
    }
  }
  return true;
}

// The action and the kind (key or pad) of a settings name, or false.
bool SplitSettingName(std::string_view name, int& action, bool& pad) {
  // Splits off the prefix, then compares the rest exactly; unlike key names, setting names are not
  // folded. "pad_turn" gives pad true and action 2. When the result is false, `action` is
  // untouched but `pad` may have been set.
  std::string_view rest;
  if (name.starts_with("key_")) {
    pad = false;
    rest = name.substr(4);
  } else if (name.starts_with("pad_")) {
    pad = true;
    rest = name.substr(4);
  } else {
    return false;
  }
  for (int i = 0; i < BindActionCount; ++i) {
    if (rest == kActions[i].Name) {
      action = i;
      return true;
    }
  }
  return false;
}

// The reverse of SplitSettingName, for messages and for writing settings.
std::string SettingName(int action, bool pad) {
  return std::string(pad ? "pad_" : "key_") + kActions[action].Name;
}

// Filling by bytes works because a slot is one byte. This must run before any binding, since
// ResolveBindings takes a slot for free only when it holds Unbound.
void Clear(Bindings& b) {
  std::memset(b.Key, Unbound, sizeof b.Key);
  std::memset(b.Char, Unbound, sizeof b.Char);
  std::memset(b.Pad, Unbound, sizeof b.Pad);
}

bool IsKeypadMover(SDL_Scancode key) {
  // SDL numbers the keypad digits 1 to 9 and then 0, so the range from KP_1 to KP_0 covers all
  // ten.
  return (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_0) || key == SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

// Computed at program start by the full resolver. The tables it reads are defined above in the
// same file and so are initialised first; static initialisers elsewhere cannot count on this value
// being ready.
Bindings ActiveBindings = DefaultBindings();

void ResetBindings() { ActiveBindings = DefaultBindings(); }

// The action is used as an index without a check, so it must be a real action and not Unbound.
const BindActionInfo& ActionInfo(BindAction action) { return kActions[static_cast<int>(action)]; }

// Applies the same name and value checks as ResolveBindings but keeps nothing. It looks at one
// setting alone, so it cannot tell that a key is already bound to another action. `error` is
// written only on failure.
bool CheckBindingValue(std::string_view name, std::string_view value, std::string& error) {
  int action = 0;
  bool pad = false;
  if (!SplitSettingName(name, action, pad)) {
    error = std::string(name) + " is not a key or controller setting";
    return false;
  }
  std::vector<Input> inputs;
  return ParseValue(value, pad, inputs, error);
}

std::string BindingSettingName(BindAction action, bool pad) {
  return SettingName(static_cast<int>(action), pad);
}

bool IsBindingSetting(std::string_view name) {
  int action = 0;
  bool pad = false;
  return SplitSettingName(name, action, pad);
}

// Works in three passes: parse the lines and keep one per setting, bind the inputs of those lines,
// then fill free slots from the defaults of the settings without a line. Binding the lines first
// lets a user's choice take a key away from another action's default. Problems go to `reports` and
// never stop the work, so a usable table always comes back.
Bindings ResolveBindings(std::span<const BindingLine> lines, std::vector<std::string>& reports,
                         std::vector<std::string>* effective) {
  // The line in force for each setting (a later line for the same setting
  // replaces an earlier one), with its inputs.
  struct Chosen {
    // Null means that no valid line set this action. The pointer refers into `lines`, and its
    // address also serves as the line's position when the order is worked out.
    const BindingLine* Line = nullptr;
    std::vector<Input> Inputs;
  };
  Chosen chosen[2][BindActionCount];
  for (const BindingLine& line : lines) {
    int action = 0;
    bool pad = false;
    // A line number of 0 or less means there is no line to name, and the report goes without the
    // prefix.
    const std::string where = line.Line > 0 ? "line " + std::to_string(line.Line) + ": " : "";
    if (!SplitSettingName(line.Name, action, pad)) {
      reports.push_back(where + line.Name + " is not a key or controller setting");
      continue;
    }
    std::vector<Input> inputs;
    std::string error;
    if (!ParseValue(line.Value, pad, inputs, error)) {
      const BindActionInfo& info = kActions[action];
      reports.push_back(where + line.Name + ": " + error + "; it stays " +
                        (pad ? info.PadDefault : info.KeyDefault));
      continue;
    }
    // Replacing the entry also replaces its position: the setting now ranks where the later line
    // stands when two settings want the same key.
    chosen[pad][action] = Chosen{&line, std::move(inputs)};
  }

  Bindings b;
  Clear(b);
  // One text per setting, all the key settings first and then the controller ones. With thirteen
  // actions, key_left is text 0 and pad_left is text 13; `effective` is handed out in this layout.
  std::vector<std::string> texts(2 * BindActionCount);
  auto note = [&](int pad, int a, const Input& input) {
    // Skips the added other-case letter, so the listing shows just what the line or the default
    // wrote.
    if (input.Text.empty()) return;
    std::string& text = texts[pad * BindActionCount + a];
    if (!text.empty()) text += ", ";
    text += input.Text;
  };
  // Lines first, in their order: a key named twice stays with the first.
  std::vector<std::pair<int, int>> order;  // (pad, action) of the lines
  for (int pad = 0; pad < 2; ++pad) {
    for (int a = 0; a < BindActionCount; ++a) {
      if (chosen[pad][a].Line) order.emplace_back(pad, a);
    }
  }
  // The pointers lie in one contiguous span, so comparing them gives the order of the lines. One
  // line sets one setting, so there are no ties and an unstable sort will do.
  std::sort(order.begin(), order.end(), [&](auto x, auto y) {
    return chosen[x.first][x.second].Line < chosen[y.first][y.second].Line;
  });
  for (auto [pad, a] : order) {
    const Chosen& c = chosen[pad][a];
    for (const Input& input : c.Inputs) {
      uint8_t* slot = SlotOf(b, input.Type, input.Slot);
      // The first line to claim a slot keeps it. If key_left and then key_right both name F5, it
      // stays with left and the second line is reported. Naming an input twice for the same action
      // is harmless and passes without a report.
      if (*slot == Unbound) {
        *slot = static_cast<uint8_t>(a);
        note(pad, a, input);
      } else if (*slot != a && !input.Text.empty()) {
        const int number = c.Line->Line;
        // The slot's present owner is named with the same `pad`, which is right because keys and
        // controller inputs never share a table.
        reports.push_back((number > 0 ? "line " + std::to_string(number) + ": " : "") +
                          SettingName(a, pad) + ": " + input.Text + " is already bound to " +
                          SettingName(*slot, pad) + "; it stays there");
      }
    }
  }
  // Then the defaults of the settings without a line, where still free.
  for (int pad = 0; pad < 2; ++pad) {
    for (int a = 0; a < BindActionCount; ++a) {
      // A line replaces the whole default list of its setting, and "none" counts as a line too, so
      // the defaults do not creep back in.
      if (chosen[pad][a].Line) continue;
      std::vector<Input> inputs;
      std::string error;
      ParseValue(pad ? kActions[a].PadDefault : kActions[a].KeyDefault, pad, inputs, error);
      for (const Input& input : inputs) {
        uint8_t* slot = SlotOf(b, input.Type, input.Slot);
        // A default that is already taken is dropped without a report. With only the line key_turn
        // = Left, the Left key goes to turn, left keeps just KP4 from its defaults, and Up and KP8
        // stay unbound.
        if (*slot == Unbound) {
          *slot = static_cast<uint8_t>(a);
          note(pad, a, input);
        }
      }
    }
  }
  // The caller may pass null when it needs no listing. An action left without inputs reads "none",
  // which ParseValue accepts, so each text can serve as a settings value again.
  if (effective) {
    for (std::string& text : texts) {
      if (text.empty()) text = "none";
    }
    *effective = std::move(texts);
  }
  return b;
}

Bindings DefaultBindings() {
  std::vector<std::string> reports;
  // Without lines only the pass over the defaults binds anything, and nothing is added to
  // `reports`, so the list can be dropped.
  return ResolveBindings({}, reports);
}

// Looks up the action of a key position, or Unbound. The second Return key is treated as the
// first, so one binding serves both.
uint8_t KeyAction(const Bindings& b, SDL_Scancode key, uint16_t modifiers) {
  if (key == SDL_SCANCODE_RETURN2) key = SDL_SCANCODE_RETURN;
  // Must come before the lookup, because the scancode is used directly as an index.
  if (key < 0 || key >= SDL_NUM_SCANCODES) return Unbound;
  // With Num Lock on, the keypad digits and the period do not act as bound keys: KP4 gives left
  // only while it is off. KPEnter, KPPlus and KPMinus work either way.
  if (IsKeypadMover(key) && (modifiers & KMOD_NUM) != 0) return Unbound;
  return b.Key[key];
}

// The table is indexed by CP437 code, as ParseValue stores it, so the character must be in that
// code page and not a Unicode value.
uint8_t CharAction(const Bindings& b, uint8_t character) { return b.Char[character]; }

uint8_t PadAction(const Bindings& b, PadInput input) {
  return input < PadInputCount ? b.Pad[input] : Unbound;
}

// Tells whether a key entry is one that some action gives to the game. It consults the fixed table
// and not the bindings, so the answer stays the same however the user has bound the keys.
bool ReservedForActions(KeyEntry code) {
  for (const BindActionInfo& info : kActions) {
    // These rows carry an empty KeyEntry, which must not be compared as if it were a real code.
    if (!info.GivesKey) continue;
    if (info.Code == code) return true;
    // The title screen reads the plain characters ";" and "<" as F1 and F2.
    if (!code.Extended && info.Code.Extended &&
        (info.Code.Code == ScanCode::F1 || info.Code.Code == ScanCode::F2) &&
        info.Code.Code == code.Code)
      return true;
  }
  return false;
}

// Decides whether holding a controller input repeats its action. Left, right and down repeat from
// any input. Turn repeats only from a direction, so with the default bindings A and B turn once
// per press while DPadUp and LeftStickUp repeat. Every other action does not repeat.
bool PadInputRepeats(PadInput input, uint8_t action) {
  if (action == static_cast<uint8_t>(BindAction::Left) ||
      action == static_cast<uint8_t>(BindAction::Right) ||
      action == static_cast<uint8_t>(BindAction::Down))
    return true;
  if (action != static_cast<uint8_t>(BindAction::Turn)) return false;
  const int button = input;
  // Both range tests need neighbouring values: SDL numbers the four D-pad buttons in a row, and
  // the stick directions must stay together in PadInput. Pressing a stick in is a button and falls
  // outside them.
  const bool dpad =
      button >= SDL_CONTROLLER_BUTTON_DPAD_UP && button <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  const bool stick = input >= PadLeftStickLeft && input <= PadRightStickDown;
  return dpad || stick;
}

// The first matching row wins, so SDL_SCANCODE_ESCAPE gives "Escape" and not "Esc". A key without
// a row gives null, which the caller must handle; F13 is one.
const char* KeyName(SDL_Scancode key) {
  for (const KeyNameRow& row : kKeyNames) {
    if (row.Key == key) return row.Name;
  }
  return nullptr;
}

// Works like KeyName: the left shoulder gives "LeftShoulder" and not "LB", and an input without a
// row gives null.
const char* PadInputName(PadInput input) {
  for (const PadNameRow& row : kPadNames) {
    if (row.Input == input) return row.Name;
  }
  return nullptr;
}

// Lists every accepted spelling in table order, so a key with two names appears twice, as "Return"
// and "Enter" do.
std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  for (const KeyNameRow& row : kKeyNames) names.emplace_back(row.Name);
  return names;
}

// The alternative spellings are included here too, such as "LT" after "LeftTrigger".
std::vector<std::string> PadInputNames() {
  std::vector<std::string> names;
  for (const PadNameRow& row : kPadNames) names.emplace_back(row.Name);
  return names;
}
