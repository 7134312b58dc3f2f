/*
 * Keeps the state of setup and turns input into changed settings, without drawing or writing a
 * file itself. The constructor builds the pages from the settings it is given; after that Input
 * hands events on by mode, from browsing to capturing a key, to the swap question when another
 * action has that key, and to the question whether to keep the changes. Edits go as text into
 * context_.Values, while start_ holds the values from the beginning for comparison. The caller
 * feeds Input until the mode is Done, then goes by the outcome and can take the text to save.
 */
#include "setup/setup_model.h"

#include <algorithm>
#include <cstdint>

#include "port/numbers.h"

namespace {

struct ActionWords {
  const char* Name;  // the setting's name after "key_" or "pad_"
  const char* Label;
  const char* Help;
};

// The actions in the order the settings list them: the game's, the title
// screen's, then the port's own.
const ActionWords kActions[] = {
    {"left", "Move left", "In the game: the piece one column to the left"},
    {"right", "Move right", "In the game: the piece one column to the right"},
    {"turn", "Turn", "In the game: the piece a quarter turn"},
    {"down", "Move down", "In the game: the piece one row down"},
    {"end", "End the game", "In the game: ends it at once"},
    {"piece_set", "Piece set", "On the title screen: the first or the second piece set"},
    {"speed", "Speed", "On the title screen: hard, medium or easy"},
    {"start", "Start", "On the title screen: starts the game"},
    {"screenshot", "Screenshot",
     "The picture as a file; window managers often take Print Screen for themselves"},
    {"pause", "Pause", "Pauses the game and goes on"},
    {"volume_up", "Volume up", "The music louder"},
    {"volume_down", "Volume down", "The music softer"},
    {"mute", "Mute", "The music off and on"},
};

// Looks a setting up by what follows its first underscore, so key_left and pad_left share a row
// and key_piece_set gives "piece_set" whole. The result is null when there is no underscore or no
// such action, and callers have to test for that.
const ActionWords* WordsOf(const std::string& key) {
  const size_t underscore = key.find('_');
  if (underscore == std::string::npos) return nullptr;
  const std::string name = key.substr(underscore + 1);
  for (const ActionWords& a : kActions)
    if (name == a.Name) return &a;
  return nullptr;
}

// A search backwards from position 0 can match only at the start, which makes this a test of the
// prefix.
bool IsKeyBinding(const std::string& key) { return key.rfind("key_", 0) == 0; }
bool IsPadBinding(const std::string& key) { return key.rfind("pad_", 0) == 0; }
bool IsBinding(const std::string& key) { return IsKeyBinding(key) || IsPadBinding(key); }

// Text of nothing but blanks and tabs gives an empty string; BindingNames relies on this to drop
// empty names.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Width and height are joined by one space, because ValueText and Adjust join the two settings the
// same way to find the current choice, and Adjust splits the text at that space again.
constexpr const char* kWindowSizes[][2] = {
    {"0 0", "the usual size"},  {"640 480", "640 x 480"},     {"960 720", "960 x 720"},
    {"1280 960", "1280 x 960"}, {"1600 1200", "1600 x 1200"}, {"1920 1440", "1920 x 1440"},
};

}  // namespace

// A setting that is no known action is shown under its own key.
std::string ActionLabel(const std::string& settingKey) {
  const ActionWords* words = WordsOf(settingKey);
  return words ? words->Label : settingKey;
}

// Splits a binding at its commas, except inside quotes, so that a comma can itself be a key's
// name. The quotes stay part of the name: A, "," gives the two names A and ",". Empty parts are
// dropped.
std::vector<std::string> BindingNames(const std::string& value) {
  std::vector<std::string> names;
  std::string current;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      if (!Trim(current).empty()) names.push_back(Trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  if (!Trim(current).empty()) names.push_back(Trim(current));
  // "none" means no keys only when it stands alone; beside other names it is kept as a name.
  if (names.size() == 1 && names[0] == "none") names.clear();
  return names;
}

// The reverse of BindingNames. An empty list has to become "none", the word BindingNames reads
// back as no keys.
std::string BindingValue(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string value;
  for (const std::string& name : names) value += (value.empty() ? "" : ", ") + name;
  return value;
}

SetupModel::SetupModel(SetupContext context) : context_(std::move(context)) {
  // Fills the gaps both ways, so that every listed key has a value and a default. A key with a
  // value but no default takes that value as its default, and SavedText then leaves it out until
  // it changes.
  for (const std::string& key : context_.Keys) {
    if (!context_.Values.count(key)) context_.Values[key] = context_.Defaults[key];
    if (!context_.Defaults.count(key)) context_.Defaults[key] = context_.Values[key];
  }
  // Copied after the gaps are filled, otherwise a value taken from the defaults would already
  // count as a change.
  start_ = context_.Values;
  auto has = [this](const char* key) { return context_.Values.count(key) != 0; };
  auto toggle = [](const char* label, const char* key, const char* help) {
    SetupEntry e;
    e.Kind = SetupEntryKind::Toggle;
    e.Label = label;
    e.Key = key;
    e.Help = help;
    return e;
  };
  auto pageEntry = [](const char* label, int target, const char* help) {
    SetupEntry e;
    e.Kind = SetupEntryKind::Page;
    e.Label = label;
    e.Target = target;
    e.Help = help;
    return e;
  };
  auto info = [](const std::string& label, const std::string& text) {
    SetupEntry e;
    e.Kind = SetupEntryKind::Info;
    e.Label = label;
    e.Help = text;
    return e;
  };

  // Sized once before any reference into it is taken; growing it later would leave main, display
  // and the other references dangling. The SetupPages constants are used as indices and have to
  // stay below 7.
  pages_.resize(7);
  SetupPage& main = pages_[SetupPages::Main];
  main.Title = "Setup";
  main.Entries = {
      pageEntry("Keys", SetupPages::Keys, "The keys of the game, the title screen and the port"),
      pageEntry("Controller buttons", SetupPages::Controller, "The buttons of a game controller"),
      pageEntry("Display", SetupPages::Display, "Fullscreen, window size, scaling, vsync"),
      pageEntry("Sound", SetupPages::Sound, "The music's volume, with the music playing"),
      pageEntry("Game", SetupPages::Game, "The closing screen, pausing, recordings"),
      pageEntry("Folders", SetupPages::Folders, "Where the settings, games and pictures go"),
  };
  SetupEntry games;
  games.Kind = SetupEntryKind::Games;
  games.Label = "Your kept games";
  games.Help = "Watch your best and recent games again";
  SetupEntry defaults;
  defaults.Kind = SetupEntryKind::Defaults;
  defaults.Label = "Defaults";
  defaults.Help = "Every setting back to the game's own";
  SetupEntry leave;
  leave.Kind = SetupEntryKind::Leave;
  leave.Label = "Leave";
  leave.Help = "Leave setup (asks whether to keep the changes)";
  main.Entries.push_back(games);
  main.Entries.push_back(defaults);
  main.Entries.push_back(leave);

  // One round for the keys and one for the controller; each takes the settings with its own
  // prefix, in the order of context_.Keys.
  for (int pad = 0; pad < 2; ++pad) {
    SetupPage& page = pages_[pad ? SetupPages::Controller : SetupPages::Keys];
    page.Title = pad ? "Controller buttons" : "Keys";
    for (const std::string& key : context_.Keys) {
      if (pad ? !IsPadBinding(key) : !IsKeyBinding(key)) continue;
      SetupEntry e;
      e.Kind = SetupEntryKind::Binding;
      e.Key = key;
      e.Label = ActionLabel(key);
      const ActionWords* words = WordsOf(key);
      e.Help = words ? words->Help : "";
      page.Entries.push_back(e);
    }
  }
  if (has("key_screenshot"))
    pages_[SetupPages::Keys].Notes = {
        "Print Screen is often taken by the window manager before the game",
        "sees it: bind another key to Screenshot if no picture is saved."};
  if (context_.Pads.empty()) {
    pages_[SetupPages::Controller].Notes = {"No controller is connected."};
  } else {
    std::string pads;
    for (const std::string& p : context_.Pads) pads += (pads.empty() ? "" : ", ") + p;
    pages_[SetupPages::Controller].Notes = {"Connected: " + pads};
  }

  SetupPage& display = pages_[SetupPages::Display];
  display.Title = "Display";
  if (has("fullscreen"))
    display.Entries.push_back(
        toggle("Fullscreen", "fullscreen", "Fullscreen or a window (Alt+Enter switches)"));
  if (has("window_width") && has("window_height")) {
    SetupEntry size;
    size.Kind = SetupEntryKind::Choice;
    size.Label = "Window size";
    size.Key = "window_width";
    size.Key2 = "window_height";
    for (const auto& s : kWindowSizes) size.Choices.push_back({s[0], s[1]});
    size.Help = "The window's size when it opens";
    display.Entries.push_back(size);
  }
  if (has("integer_scaling"))
    display.Entries.push_back(toggle("Integer scaling", "integer_scaling",
                                     "Only whole multiples of the picture: the sharpest pixels"));
  if (has("aspect_correction"))
    display.Entries.push_back(
        toggle("Aspect correction", "aspect_correction", "4:3 as the monitors of its day"));
  if (has("vsync"))
    display.Entries.push_back(
        toggle("Vertical sync", "vsync", "Frames follow the display's refresh"));
  if (has("display")) {
    SetupEntry which;
    which.Kind = SetupEntryKind::Choice;
    which.Label = "Display";
    which.Key = "display";
    // The setting holds the display's position in this list as text. If it says "2" and only
    // displays 0 and 1 are there, a third choice is added below; without it the first Left or
    // Right would jump to display 0.
    for (size_t i = 0; i < context_.Displays.size(); ++i)
      which.Choices.push_back({std::to_string(i), context_.Displays[i]});
    if (which.Choices.empty()) which.Choices.push_back({"0", "the first display"});
    // A display named in the file that is not there now stays choosable.
    const std::string now = context_.Values["display"];
    if (std::none_of(which.Choices.begin(), which.Choices.end(),
                     [&now](const auto& c) { return c.first == now; }))
      which.Choices.push_back({now, "display " + now + " (not connected)"});
    which.Help = "The monitor the game opens on";
    display.Entries.push_back(which);
  }

  SetupPage& sound = pages_[SetupPages::Sound];
  sound.Title = "Sound";
  if (has("volume")) {
    SetupEntry volume;
    volume.Kind = SetupEntryKind::Number;
    volume.Label = "Music volume";
    volume.Key = "volume";
    volume.Low = 0;
    volume.High = 100;
    volume.Step = 10;
    volume.Help = "Left and Right change it while the music plays";
    sound.Entries.push_back(volume);
  }
  if (has("mute")) sound.Entries.push_back(toggle("Mute", "mute", "No music"));

  SetupPage& game = pages_[SetupPages::Game];
  game.Title = "Game";
  if (has("text_screen"))
    game.Entries.push_back(toggle("Text screen after the game", "text_screen",
                                  "The closing screen stays in the window until a key"));
  if (has("pause_on_focus_loss"))
    game.Entries.push_back(toggle("Pause on focus loss", "pause_on_focus_loss",
                                  "The game pauses when its window loses focus"));
  if (has("record"))
    game.Entries.push_back(toggle("Record games", "record",
                                  "Every game kept as a recording, the best ten remembered"));

  SetupPage& folders = pages_[SetupPages::Folders];
  folders.Title = "Folders";
  auto place = [](const std::string& path) { return path.empty() ? "(none)" : path; };
  folders.Entries = {
      info("Settings file", place(context_.SettingsPath)),
      info("Recordings", place(context_.GamesFolder)),
      info("Screenshots", place(context_.ScreenshotFolder)),
  };
  folders.Notes = {"The settings file appears there once a setting is changed."};
}

// Unlike the map's own [] this adds nothing for an unknown key, which would make Changed report a
// difference. The empty string is static so that the reference outlives the call.
const std::string& SetupModel::Value(const std::string& key) const {
  static const std::string kNone;
  auto it = context_.Values.find(key);
  return it == context_.Values.end() ? kNone : it->second;
}

std::string SetupModel::ValueText(const SetupEntry& entry) const {
  switch (entry.Kind) {
    case SetupEntryKind::Toggle:
      return Value(entry.Key) == "true" ? "on" : "off";
    // A size or display that is none of the choices is still shown as it stands: a window of 800
    // and 600 reads "800 x 600".
    case SetupEntryKind::Choice: {
      std::string now = Value(entry.Key);
      if (!entry.Key2.empty()) now += " " + Value(entry.Key2);
      for (const auto& [value, label] : entry.Choices)
        if (value == now) return label;
      return entry.Key2.empty() ? now : Value(entry.Key) + " x " + Value(entry.Key2);
    }
    case SetupEntryKind::Number:
      return Value(entry.Key);
    case SetupEntryKind::Binding:
      // Taken apart and joined again, so the page shows even spacing, and "none" for an empty
      // value, whatever the settings held.
      return BindingValue(BindingNames(Value(entry.Key)));
    case SetupEntryKind::Info:
      return entry.Help;
    default:
      return "";
  }
}

// The selection does not move during Capture and Swap, so selected_ still names the entry that
// asked for the key.
const SetupEntry* SetupModel::Capturing() const {
  if (mode_ != Mode::Capture && mode_ != Mode::Swap) return nullptr;
  return &Page().Entries[static_cast<size_t>(selected_)];
}

// Compares texts, not a history of edits: a toggle switched on and off again is no change.
bool SetupModel::Changed() const { return context_.Values != start_; }

// The comparison with the defaults is by text, so "050" would be written where the default is
// "50". The lines follow the order of context_.Keys.
std::string SetupModel::SavedText() const {
  std::string text =
      "# Morvelin's settings, written by setup: only what differs from the defaults.\n"
      "# One 'key = value' a line; a line starting with '#' is a comment.\n";
  for (const std::string& key : context_.Keys) {
    const std::string& value = Value(key);
    auto it = context_.Defaults.find(key);
    if (it != context_.Defaults.end() && it->second == value) continue;
    text += key + " = " + value + "\n";
  }
  return text;
}

std::string SetupModel::AllValuesText() const {
  std::string text;
  for (const std::string& key : context_.Keys) text += key + " = " + Value(key) + "\n";
  return text;
}

bool SetupModel::Selectable(int index) const {
  const auto& entries = Page().Entries;
  return index >= 0 && index < static_cast<int>(entries.size()) &&
         entries[static_cast<size_t>(index)].Kind != SetupEntryKind::Info;
}

void SetupModel::Move(int by) {
  const int count = static_cast<int>(Page().Entries.size());
  if (count == 0) return;
  int at = selected_;
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps the remainder from going negative: with 9 entries, a step of -1 from
    // entry 0 gives (0 - 1 + 9) % 9 = 8. After count tries each entry has been seen, so a page
    // with nothing to choose ends the loop and keeps its selection.
    at = (at + by + count) % count;
    if (Selectable(at)) {
      selected_ = at;
      return;
    }
  }
}

// Quit is handled before the modes, so closing the window ends setup from any dialog and drops the
// changes.
void SetupModel::Input(const PortInput& input) {
  if (input.What == PortInput::Kind::Quit) {
    mode_ = Mode::Done;
    outcome_ = Outcome::Discard;
    return;
  }
  switch (mode_) {
    case Mode::Browse:
      Browse(input);
      break;
    case Mode::Capture:
      Capture(input);
      break;
    case Mode::Swap: {
      const bool yes = input.Key == PortKey::Enter || input.Character == 'y' ||
                       input.Character == 'Y' || input.What == PortInput::Kind::MouseClick;
      const bool no =
          input.Key == PortKey::Escape || input.Character == 'n' || input.Character == 'N';
      if (yes) {
        // For example, Left has "Left, A" and Right has "Right, D", and D is pressed for Left.
        // Right's D is replaced by Left's first key, giving "Right, Left", and Assign then makes
        // Left "D, A". If this action has no key to give, or the other one has it already, D is
        // only taken away there.
        const SetupEntry& entry = Page().Entries[static_cast<size_t>(selected_)];
        // The other action takes this one's first key in place of the one
        // it gives up.
        std::vector<std::string> mine = BindingNames(Value(entry.Key));
        std::vector<std::string> theirs = BindingNames(Value(swapWith_));
        auto at = std::find(theirs.begin(), theirs.end(), swapName_);
        if (!mine.empty() && std::find(theirs.begin(), theirs.end(), mine[0]) == theirs.end() &&
            at != theirs.end()) {
          *at = mine[0];
        } else if (at != theirs.end()) {
          theirs.erase(at);
        }
        // The other action is written first. Assign replaces this action's first key, which by
        // then has been handed over, so the key read into mine must be taken before it.
        context_.Values[swapWith_] = BindingValue(theirs);
        Assign(entry.Key, swapName_);
        mode_ = Mode::Browse;
      } else if (no) {
        mode_ = Mode::Browse;
      }
      break;
    }
    case Mode::AskKeep:
      if (input.Key == PortKey::Enter || input.Character == 'y' || input.Character == 'Y') {
        mode_ = Mode::Done;
        outcome_ = Outcome::Keep;
      } else if (input.Character == 'n' || input.Character == 'N') {
        mode_ = Mode::Done;
        outcome_ = Outcome::Discard;
      } else if (input.Key == PortKey::Escape) {
        mode_ = Mode::Browse;
        // The wish to see the games ends with the question; left set, it would still be there when
        // the player later leaves in the ordinary way.
        toGames_ = false;
      }
      break;
    case Mode::Done:
      break;
  }
}

void SetupModel::Browse(const PortInput& input) {
  const int count = static_cast<int>(Page().Entries.size());
  // The mouse is dealt with before the keys, and a row without a selectable entry changes nothing.
  // Moving only chooses; a click does what Enter does.
  if (input.What == PortInput::Kind::MouseMove || input.What == PortInput::Kind::MouseClick) {
    const int index = input.Row - FirstEntryRow;
    if (!Selectable(index)) return;
    selected_ = index;
    if (input.What == PortInput::Kind::MouseClick)
      Activate(Page().Entries[static_cast<size_t>(selected_)]);
    return;
  }
  // The code below reads the selected entry, so a page without entries must go no further; Escape
  // is the one key it answers.
  if (count == 0) {
    if (input.Key == PortKey::Escape) Leave();
    return;
  }
  const SetupEntry& entry = Page().Entries[static_cast<size_t>(selected_)];
  switch (input.Key) {
    case PortKey::Up:
      Move(-1);
      break;
    case PortKey::Down:
    case PortKey::Tab:
      Move(1);
      break;
    case PortKey::Home:
    case PortKey::PageUp:
      // Starts from the last entry and steps on once, which wraps to the first one that can be
      // chosen. End does the same the other way round.
      selected_ = count - 1;
      Move(1);
      break;
    case PortKey::End:
    case PortKey::PageDown:
      selected_ = 0;
      Move(-1);
      break;
    case PortKey::Left:
      Adjust(entry, -1);
      break;
    case PortKey::Right:
      Adjust(entry, 1);
      break;
    case PortKey::Enter:
      Activate(entry);
      break;
    case PortKey::Backspace:
      // Backspace clears bindings only; other settings have no empty state to go to.
      if (entry.Kind == SetupEntryKind::Binding) context_.Values[entry.Key] = "none";
      break;
    case PortKey::Escape:
      Leave();
      break;
    default:
      break;
  }
}

// Goes up one level: from a page back to the first one, and from there out of setup. Escape, the
// Leave entry and the way to the kept games all come through here, so unsaved changes are asked
// about in each case.
void SetupModel::Leave() {
  if (page_ != SetupPages::Main) {
    // Back on the first page, at the entry of the page left.
    const int left = page_;
    // The page left must be remembered before this, as the search below looks for the entry whose
    // Target it is.
    page_ = SetupPages::Main;
    selected_ = 0;
    for (size_t i = 0; i < Page().Entries.size(); ++i)
      if (Page().Entries[i].Kind == SetupEntryKind::Page && Page().Entries[i].Target == left)
        selected_ = static_cast<int>(i);
    return;
  }
  if (Changed()) {
    mode_ = Mode::AskKeep;
  } else {
    mode_ = Mode::Done;
    // With nothing changed there is nothing to lose, so Discard spares writing the settings.
    outcome_ = Outcome::Discard;
  }
}

void SetupModel::Activate(const SetupEntry& entry) {
  switch (entry.Kind) {
    case SetupEntryKind::Page:
      page_ = entry.Target;
      selected_ = 0;
      // A page may open on a line that cannot be chosen; Move then finds the next one that can, or
      // leaves the selection at 0 if there is none.
      if (!Selectable(0)) Move(1);
      break;
    case SetupEntryKind::Toggle:
    case SetupEntryKind::Choice:
    case SetupEntryKind::Number:
      Adjust(entry, 1);
      break;
    case SetupEntryKind::Binding:
      mode_ = Mode::Capture;
      break;
    case SetupEntryKind::Defaults:
      // Changes the values in memory only. They differ from start_ if any setting was not at its
      // default, so leaving still asks and N brings the old ones back.
      context_.Values = context_.Defaults;
      break;
    case SetupEntryKind::Games:
      // Set before Leave because Leave may end setup at once. This entry is on the first page, so
      // Leave does not merely go back a page.
      toGames_ = true;
      Leave();
      break;
    case SetupEntryKind::Leave:
      Leave();
      break;
    case SetupEntryKind::Info:
      break;
  }
}

// The step to the left or right, by being -1 or 1; Activate uses 1 as well, so Enter acts like
// Right. The new text goes straight into context_.Values.
void SetupModel::Adjust(const SetupEntry& entry, int by) {
  switch (entry.Kind) {
    case SetupEntryKind::Toggle:
      // Anything but "true" counts as off, as in ValueText, so the first switch of an odd value
      // gives "true".
      context_.Values[entry.Key] = Value(entry.Key) == "true" ? "false" : "true";
      break;
    case SetupEntryKind::Choice: {
      if (entry.Choices.empty()) break;
      std::string now = Value(entry.Key);
      if (!entry.Key2.empty()) now += " " + Value(entry.Key2);
      const int count = static_cast<int>(entry.Choices.size());
      int at = -1;
      for (int i = 0; i < count; ++i)
        if (entry.Choices[static_cast<size_t>(i)].first == now) at = i;
      // A value that is none of the choices goes to the first one.
      at = at < 0 ? 0 : (at + by + count) % count;
      // Refers to the entry's list of choices and not to context_.Values, so it stays valid while
      // the settings are written below.
      const std::string& value = entry.Choices[static_cast<size_t>(at)].first;
      if (entry.Key2.empty()) {
        context_.Values[entry.Key] = value;
      } else {
        // "640 480" is split at its space into 640 for the first key and 480 for the second, so
        // the two settings change together.
        const size_t space = value.find(' ');
        context_.Values[entry.Key] = value.substr(0, space);
        context_.Values[entry.Key2] = value.substr(space + 1);
      }
      break;
    }
    case SetupEntryKind::Number: {
      // The value as it stands, held within the bounds (so the steps below
      // cannot overflow); one that is no number counts as the lowest.
      int64_t read = entry.Low;
      ReadNumber(Value(entry.Key), INT64_MIN, INT64_MAX, read);
      // With steps of 10, a volume of 45 goes up to (4 + 1) * 10 = 50 and down to (54 / 10 - 1) *
      // 10 = 40. A value on the grid moves a full step: 40 goes to 50 or 30.
      const int now = static_cast<int>(std::clamp<int64_t>(read, entry.Low, entry.High));
      // Onto the grid of steps first, then a step on, within the bounds.
      int next = by > 0 ? (now / entry.Step + 1) * entry.Step
                        : ((now + entry.Step - 1) / entry.Step - 1) * entry.Step;
      // From 0 a step down gives -10 and from 100 a step up gives 110; both are held at the bound.
      // Numbers stop at their ends, while choices go round.
      next = std::clamp(next, entry.Low, entry.High);
      context_.Values[entry.Key] = std::to_string(next);
      break;
    }
    default:
      break;
  }
}

void SetupModel::Capture(const PortInput& input) {
  const SetupEntry& entry = Page().Entries[static_cast<size_t>(selected_)];
  // Escape and Backspace are taken here before anything is bound, also while a controller button
  // is awaited. Neither can therefore be given to an action on this page.
  if (input.What == PortInput::Kind::Key && input.Key == PortKey::Escape) {
    mode_ = Mode::Browse;
    return;
  }
  if (input.What == PortInput::Kind::Key && input.Key == PortKey::Backspace) {
    context_.Values[entry.Key] = "none";
    mode_ = Mode::Browse;
    return;
  }
  // A controller action takes only buttons and a key action only keys. Other input, and input
  // without a name, leaves the model waiting.
  const bool wanted = IsPadBinding(entry.Key) ? input.What == PortInput::Kind::PadButton
                                              : input.What == PortInput::Kind::Key;
  if (!wanted || input.Name.empty()) return;
  Bind(entry, input.Name);
}

// Returns the first other action that has this name, or an empty string. Names are compared
// exactly, quotes included, so the input's name must be written the way the settings write it.
std::string SetupModel::UserOf(const std::string& key, const std::string& name) const {
  const bool pad = IsPadBinding(key);
  for (const std::string& other : context_.Keys) {
    // Keys and controller buttons are kept apart, so the same name may be used once on each side.
    if (other == key || !IsBinding(other) || IsPadBinding(other) != pad) continue;
    const std::vector<std::string> names = BindingNames(Value(other));
    if (std::find(names.begin(), names.end(), name) != names.end()) return other;
  }
  return "";
}

// Nothing is written while the name belongs to another action: it waits in swapName_ and swapWith_
// until the player answers, and refusing leaves both bindings as they were.
void SetupModel::Bind(const SetupEntry& entry, const std::string& name) {
  const std::string other = UserOf(entry.Key, name);
  if (!other.empty()) {
    swapName_ = name;
    swapWith_ = other;
    mode_ = Mode::Swap;
    return;
  }
  Assign(entry.Key, name);
  mode_ = Mode::Browse;
}

void SetupModel::Assign(const std::string& key, const std::string& name) {
  // The key pressed takes the place of the action's first key, its other
  // keys staying; one of those other keys pressed becomes the first.
  std::vector<std::string> names = BindingNames(Value(key));
  // With "Left, A" set, pressing D gives "D, A", while pressing A gives "A, Left". Taking out the
  // old position first keeps a name from standing in the list twice. An action without keys simply
  // gets the new one.
  auto at = std::find(names.begin(), names.end(), name);
  if (at != names.end()) {
    names.erase(at);
  } else if (!names.empty()) {
    names.erase(names.begin());
  }
  names.insert(names.begin(), name);
  context_.Values[key] = BindingValue(names);
}
