// Setup, as a model of its pages: every setting of the settings file that a
// player changes (keys, controller buttons, display, sound, the game's
// options) shown on a page of the text mode, changed with the arrow keys,
// Enter, Esc, a controller or the mouse, and saved as the lines of the
// settings file that differ from the defaults. Pure: the values come in and
// the saved text goes out as strings of the settings file, so a file setup
// wrote and one written by hand read the same.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_screen.h"

// What setup works on.
struct SetupContext {
  // Every setting in the file's order, with its value now and its default,
  // as the settings file writes them ("true", "1280", "Left, KP4").
  std::vector<std::string> Keys;
  std::map<std::string, std::string> Values;
  std::map<std::string, std::string> Defaults;
  std::vector<std::string> Pads;      // the controllers connected
  std::vector<std::string> Displays;  // the displays, by name
  std::string SettingsPath;           // empty: none can be written
  std::string GamesFolder;
  std::string ScreenshotFolder;
};

enum class SetupEntryKind : uint8_t {
  Page,      // opens another page
  Toggle,    // true / false
  Choice,    // one of a list of values
  Number,    // a whole number in steps
  Binding,   // the keys or buttons of an action
  Info,      // a line to read (the folders); not chosen
  Defaults,  // every setting back to its default
  Games,     // the list of kept games
  Leave,
};

struct SetupEntry {
  SetupEntryKind Kind = SetupEntryKind::Info;
  std::string Label;
  std::string Key;   // the setting ("fullscreen", "key_turn")
  std::string Key2;  // a second setting the choice sets ("window_height")
  // For a Choice: each value (for two settings "1280 960") and its label.
  std::vector<std::pair<std::string, std::string>> Choices;
  int Low = 0, High = 0, Step = 1;  // for a Number
  int Target = 0;                   // for a Page: the page it opens
  std::string Help;                 // the line below the page while chosen
};

struct SetupPage {
  std::string Title;
  std::vector<SetupEntry> Entries;
  std::vector<std::string> Notes;  // lines below the entries
};

// The pages, in order: 0 is the first page, with the others on it.
namespace SetupPages {
constexpr int Main = 0, Keys = 1, Controller = 2, Display = 3, Sound = 4, Game = 5, Folders = 6;
}

// The words the pages show for an action ("Turn" for key_turn).
std::string ActionLabel(const std::string& settingKey);

// A binding's value as its names ("Left, KP4" as Left and KP4; "none" as
// none), and back.
std::vector<std::string> BindingNames(const std::string& value);
std::string BindingValue(const std::vector<std::string>& names);

class SetupModel {
 public:
  enum class Mode : uint8_t {
    Browse,   // moving over the entries
    Capture,  // "press the key for Turn"
    Swap,     // the key pressed is another action's: swap or not
    AskKeep,  // leaving with changes: keep them or not
    Done,
  };
  enum class Outcome : uint8_t { Running, Keep, Discard };

  explicit SetupModel(SetupContext context);

  void Input(const PortInput& input);

  const std::vector<SetupPage>& Pages() const { return pages_; }
  const SetupPage& Page() const { return pages_[page_]; }
  int PageIndex() const { return page_; }
  int Selected() const { return selected_; }
  Mode CurrentMode() const { return mode_; }
  Outcome Result() const { return outcome_; }
  // Left for the list of kept games ("Your kept games").
  bool ToGames() const { return toGames_; }
  const SetupContext& Context() const { return context_; }
  const std::string& Value(const std::string& key) const;
  // The text shown for an entry's value ("on", "1280 x 960", "Left, KP4").
  std::string ValueText(const SetupEntry& entry) const;
  // The action being bound, and in Swap the key pressed and the setting
  // that has it.
  const SetupEntry* Capturing() const;
  const std::string& SwapName() const { return swapName_; }
  const std::string& SwapWith() const { return swapWith_; }

  // Whether a value differs from what setup began with.
  bool Changed() const;
  // The settings file as setup writes it: a heading, then one line for each
  // setting that differs from its default, in the file's order.
  std::string SavedText() const;
  // Every setting with its value, one "key = value" line each: what the
  // program reads back into its own records after a save.
  std::string AllValuesText() const;

  // The row of the page on which each entry is drawn (for the mouse).
  static constexpr int FirstEntryRow = 4;

 private:
  void Browse(const PortInput& input);
  void Capture(const PortInput& input);
  void Move(int by);
  void Activate(const SetupEntry& entry);
  void Adjust(const SetupEntry& entry, int by);
  void Bind(const SetupEntry& entry, const std::string& name);
  void Assign(const std::string& key, const std::string& name);
  std::string UserOf(const std::string& key, const std::string& name) const;
  void Leave();
  bool Selectable(int index) const;

  SetupContext context_;
  std::map<std::string, std::string> start_;
  std::vector<SetupPage> pages_;
  int page_ = SetupPages::Main;
  int selected_ = 0;
  Mode mode_ = Mode::Browse;
  Outcome outcome_ = Outcome::Running;
  bool toGames_ = false;
  std::string swapName_, swapWith_;
};
