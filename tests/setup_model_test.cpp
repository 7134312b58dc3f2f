// Setup's pages as a model: moving over the entries, binding keys and
// buttons (with swaps, cancel and clearing), the defaults, leaving with or
// without the changes, and what is saved, which reads back as a file
// written by hand does; and the page as the text mode shows it, character
// and colour per cell, against a stored reference.
#include "setup/setup_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "keeping/keeping.h"
#include "port/folders.h"
#include "port/settings.h"
#include "setup/setup.h"
#include "tests/fixtures.h"

namespace {

// The settings of the desktop game, as the file names and writes them.
SetupContext DesktopContext() {
  SetupContext c;
  const std::vector<std::pair<std::string, std::string>> defaults = {
      {"fullscreen", "false"},
      {"window_width", "0"},
      {"window_height", "0"},
      {"display", "0"},
      {"volume", "100"},
      {"mute", "false"},
      {"pause_on_focus_loss", "true"},
      {"text_screen", "true"},
      {"record", "true"},
      {"integer_scaling", "false"},
      {"aspect_correction", "true"},
      {"vsync", "true"},
      {"key_left", "Left, KP4"},
      {"key_right", "Right, KP6"},
      {"key_turn", "Up, KP8"},
      {"key_down", "Down, KP2"},
      {"key_end", "Escape"},
      {"key_piece_set", "F1, \";\""},
      {"key_speed", "F2, \"<\""},
      {"key_start", "Return, KPEnter"},
      {"key_screenshot", "PrintScreen"},
      {"pad_left", "DPadLeft, LeftStickLeft"},
      {"pad_turn", "A, B, DPadUp, LeftStickUp"},
      {"pad_end", "Back"},
  };
  for (const auto& [key, value] : defaults) {
    c.Keys.push_back(key);
    c.Defaults[key] = value;
    c.Values[key] = value;
  }
  c.Pads = {"Xbox 360 Controller"};
  c.Displays = {"0: DP-1 (1920 x 1080)", "1: HDMI-1 (1280 x 1024)"};
  c.SettingsPath = "/home/player/.config/morvelin/morvelin.cfg";
  c.GamesFolder = "/home/player/.local/share/morvelin/games";
  c.ScreenshotFolder = "/home/player/Pictures/morvelin";
  return c;
}

PortInput Key(PortKey key, const std::string& name = "", uint8_t character = 0) {
  PortInput in;
  in.What = PortInput::Kind::Key;
  in.Key = key;
  in.Name = name;
  in.Character = character;
  return in;
}
PortInput Named(const std::string& name) { return Key(PortKey::None, name); }
PortInput Pad(const std::string& name, PortKey key = PortKey::None) {
  PortInput in;
  in.What = PortInput::Kind::PadButton;
  in.Name = name;
  in.Key = key;
  return in;
}
PortInput Mouse(int row, bool click) {
  PortInput in;
  in.What = click ? PortInput::Kind::MouseClick : PortInput::Kind::MouseMove;
  in.Row = row;
  in.Column = 10;
  return in;
}
const PortInput Up = Key(PortKey::Up), Down = Key(PortKey::Down), Left = Key(PortKey::Left),
                Right = Key(PortKey::Right), Enter = Key(PortKey::Enter, "Return"),
                Esc = Key(PortKey::Escape, "Escape"),
                Backspace = Key(PortKey::Backspace, "Backspace");

// The entry labelled `label` on the page shown.
int EntryOf(const SetupModel& m, const std::string& label) {
  for (size_t i = 0; i < m.Page().Entries.size(); ++i)
    if (m.Page().Entries[i].Label == label) return static_cast<int>(i);
  return -1;
}

// From the first page (wherever its bar is) to an entry of another page.
std::vector<PortInput> GoTo(int pageEntry, int entry) {
  std::vector<PortInput> inputs = {Key(PortKey::Home)};
  for (int i = 0; i < pageEntry; ++i) inputs.push_back(Down);
  inputs.push_back(Enter);
  for (int i = 0; i < entry; ++i) inputs.push_back(Down);
  return inputs;
}

void Feed(SetupModel& m, const std::vector<PortInput>& inputs) {
  for (const PortInput& in : inputs) m.Input(in);
}

TEST(SetupModelTest, TheBarMovesOverTheEntriesAndPagesOpenAndClose) {
  // {inputs, page, selected entry}
  struct Case {
    std::vector<PortInput> Inputs;
    int Page;
    int Selected;
  };
  const std::vector<Case> cases = {
      {{}, SetupPages::Main, 0},
      {{Down, Down}, SetupPages::Main, 2},
      {{Up}, SetupPages::Main, 8},  // round to "Leave"
      {{Up, Down}, SetupPages::Main, 0},
      {{Key(PortKey::End)}, SetupPages::Main, 8},
      {{Key(PortKey::End), Key(PortKey::Home)}, SetupPages::Main, 0},
      {{Enter}, SetupPages::Keys, 0},
      {{Enter, Down, Down, Esc}, SetupPages::Main, 0},
      {{Down, Down, Enter, Esc}, SetupPages::Main, 2},
      {{Down, Down, Down, Enter, Down, Down, Down}, SetupPages::Sound, 1},  // round
      // The folders are lines to read: nothing on that page is chosen.
      {{Down, Down, Down, Down, Down, Enter, Down}, SetupPages::Folders, 0},
      // The mouse chooses the line under it, and a click acts on it.
      {{Mouse(SetupModel::FirstEntryRow + 3, false)}, SetupPages::Main, 3},
      {{Mouse(SetupModel::FirstEntryRow + 2, true)}, SetupPages::Display, 0},
      {{Mouse(1, true)}, SetupPages::Main, 0},
      // A controller's d-pad and A and B move and choose as the keys do.
      {{Pad("DPadDown", PortKey::Down), Pad("A", PortKey::Enter)}, SetupPages::Controller, 0},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SetupModel m(DesktopContext());
    Feed(m, cases[i].Inputs);
    EXPECT_EQ(m.PageIndex(), cases[i].Page) << "case " << i;
    EXPECT_EQ(m.Selected(), cases[i].Selected) << "case " << i;
    EXPECT_EQ(m.CurrentMode(), SetupModel::Mode::Browse) << "case " << i;
  }
}

TEST(SetupModelTest, BindingTakesTheKeyPressedAndSwapsAKeyAlreadyUsed) {
  // {the entry, the inputs after Enter on it, what the settings then hold}
  struct Case {
    std::string Page;  // "keys" or "pad"
    std::string Label;
    std::vector<PortInput> Inputs;
    std::vector<std::pair<std::string, std::string>> Then;
    SetupModel::Mode Mode = SetupModel::Mode::Browse;
  };
  const std::vector<Case> cases = {
      // The key pressed takes the first key's place; the others stay.
      {"keys", "Turn", {Named("W")}, {{"key_turn", "W, KP8"}}},
      // One of the action's own keys becomes its first.
      {"keys", "Turn", {Named("KP8")}, {{"key_turn", "KP8, Up"}}},
      {"keys", "Turn", {Named("Up")}, {{"key_turn", "Up, KP8"}}},
      // Esc cancels, Backspace clears.
      {"keys", "Turn", {Esc}, {{"key_turn", "Up, KP8"}}},
      {"keys", "Turn", {Backspace}, {{"key_turn", "none"}}},
      // A key of another action: shown, then swapped on Enter ...
      {"keys", "Turn", {Named("F1")}, {{"key_turn", "Up, KP8"}}, SetupModel::Mode::Swap},
      {"keys",
       "Turn",
       {Named("F1"), Enter},
       {{"key_turn", "F1, KP8"}, {"key_piece_set", "Up, \";\""}}},
      // ... or left as it was on Esc.
      {"keys",
       "Turn",
       {Named("F1"), Esc},
       {{"key_turn", "Up, KP8"}, {"key_piece_set", "F1, \";\""}}},
      // An action without a key takes the other's; that one just loses it.
      {"keys",
       "Turn",
       {Backspace, Enter, Named("Left"), Enter},
       {{"key_turn", "Left"}, {"key_left", "KP4"}}},
      // A key with no name is not taken; a controller button neither.
      {"keys", "Turn", {Named(""), Pad("X")}, {{"key_turn", "Up, KP8"}}, SetupModel::Mode::Capture},
      // Print Screen can be moved off the screenshot.
      {"keys", "Screenshot", {Named("F12")}, {{"key_screenshot", "F12"}}},
      // Controller buttons bind the same way; keys do not bind there.
      {"pad", "Turn", {Pad("X")}, {{"pad_turn", "X, B, DPadUp, LeftStickUp"}}},
      {"pad",
       "Turn",
       {Named("W")},
       {{"pad_turn", "A, B, DPadUp, LeftStickUp"}},
       SetupModel::Mode::Capture},
      {"pad",
       "Turn",
       {Pad("Back"), Enter},
       {{"pad_turn", "Back, B, DPadUp, LeftStickUp"}, {"pad_end", "A"}}},
      {"pad", "Turn", {Esc}, {{"pad_turn", "A, B, DPadUp, LeftStickUp"}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SetupModel m(DesktopContext());
    Feed(m,
         {c.Page == "keys" ? std::vector<PortInput>{Enter} : std::vector<PortInput>{Down, Enter}});
    const int entry = EntryOf(m, c.Label);
    ASSERT_GE(entry, 0) << c.Label;
    for (int d = 0; d < entry; ++d) m.Input(Down);
    m.Input(Enter);
    ASSERT_EQ(m.CurrentMode(), SetupModel::Mode::Capture) << "case " << i;
    Feed(m, c.Inputs);
    EXPECT_EQ(m.CurrentMode(), c.Mode) << "case " << i;
    for (const auto& [key, value] : c.Then) EXPECT_EQ(m.Value(key), value) << "case " << i;
  }
}

TEST(SetupModelTest, ValuesChangeInTheirStepsAndChoices) {
  // {page entry, entry, key, value before, inputs, value after}
  struct Case {
    int Page;
    std::string Label;
    std::string Key;
    std::string Before;
    std::vector<PortInput> Inputs;
    std::string After;
  };
  const std::vector<Case> cases = {
      {3, "Music volume", "volume", "100", {Left}, "90"},
      {3, "Music volume", "volume", "100", {Right}, "100"},
      {3, "Music volume", "volume", "95", {Left}, "90"},  // a hand-written value
      {3, "Music volume", "volume", "95", {Right}, "100"},
      {3, "Music volume", "volume", "0", {Left}, "0"},
      {3, "Music volume", "volume", "0", {Enter, Enter}, "20"},
      {3, "Mute", "mute", "false", {Enter}, "true"},
      {3, "Mute", "mute", "false", {Left, Right}, "false"},
      {2, "Fullscreen", "fullscreen", "false", {Right}, "true"},
      {2, "Window size", "window_width", "0", {Right}, "640"},
      {2, "Window size", "window_width", "0", {Left}, "1920"},
      {2, "Window size", "window_width", "1000", {Right}, "0"},  // not a choice: the first
      {2, "Display", "display", "0", {Right}, "1"},
      {2, "Display", "display", "0", {Right, Right}, "0"},
      {2, "Display", "display", "5", {Right}, "0"},  // gone, but kept as a choice
      {4, "Record games", "record", "true", {Enter}, "false"},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SetupContext context = DesktopContext();
    context.Values[c.Key] = c.Before;
    SetupModel m(context);
    for (int d = 0; d < c.Page; ++d) m.Input(Down);
    m.Input(Enter);
    const int entry = EntryOf(m, c.Label);
    ASSERT_GE(entry, 0) << c.Label;
    for (int d = 0; d < entry; ++d) m.Input(Down);
    Feed(m, c.Inputs);
    EXPECT_EQ(m.Value(c.Key), c.After) << "case " << i << " " << c.Label;
  }
  // The window size sets both settings.
  SetupModel m(DesktopContext());
  Feed(m, GoTo(2, 1));
  m.Input(Right);
  m.Input(Right);
  EXPECT_EQ(m.Value("window_width"), "960");
  EXPECT_EQ(m.Value("window_height"), "720");
  EXPECT_EQ(m.ValueText(m.Page().Entries[1]), "960 x 720");
}

TEST(SetupModelTest, LeavingAsksWhetherToKeepChangesAndSavesOnlyWhatDiffers) {
  // {the file as it was, inputs, outcome, the saved lines}
  struct Case {
    std::vector<std::pair<std::string, std::string>> Was;
    std::vector<PortInput> Inputs;
    SetupModel::Outcome Outcome;
    std::string Saved;
  };
  const std::string heading =
      "# Morvelin's settings, written by setup: only what differs from the defaults.\n"
      "# One 'key = value' a line; a line starting with '#' is a comment.\n";
  std::vector<PortInput> louder = GoTo(3, 0);
  louder.push_back(Left);
  louder.push_back(Esc);
  const std::vector<Case> cases = {
      // Nothing changed: Esc leaves at once.
      {{}, {Esc}, SetupModel::Outcome::Discard, ""},
      {{}, {Key(PortKey::End), Enter}, SetupModel::Outcome::Discard, ""},
      // A change: Esc asks; N drops it, Y or Enter keeps it, Esc goes back.
      {{},
       [&] {
         auto v = louder;
         v.push_back(Esc);
         v.push_back(Key(PortKey::None, "N", 'n'));
         return v;
       }(),
       SetupModel::Outcome::Discard,
       ""},
      {{},
       [&] {
         auto v = louder;
         v.push_back(Esc);
         v.push_back(Enter);
         return v;
       }(),
       SetupModel::Outcome::Keep,
       "volume = 90\n"},
      {{},
       [&] {
         auto v = louder;
         v.push_back(Esc);
         v.push_back(Key(PortKey::None, "Y", 'y'));
         return v;
       }(),
       SetupModel::Outcome::Keep,
       "volume = 90\n"},
      {{},
       [&] {
         auto v = louder;
         v.push_back(Esc);
         v.push_back(Esc);
         return v;
       }(),
       SetupModel::Outcome::Running,
       ""},
      // Only what differs from the defaults, in the file's order, the file's
      // other lines kept.
      {{{"window_x", "12"}, {"key_left", "A"}},
       [&] {
         auto v = louder;
         v.push_back(Esc);
         v.push_back(Enter);
         return v;
       }(),
       SetupModel::Outcome::Keep,
       "volume = 90\nkey_left = A\nwindow_x = 12\n"},
      // "Defaults": everything back, which is a change to keep.
      {{{"key_left", "A"}, {"mute", "true"}},
       {Down, Down, Down, Down, Down, Down, Down, Enter, Esc, Enter},
       SetupModel::Outcome::Keep,
       ""},
      // Setting a value back to its default leaves it out.
      {{{"mute", "true"}},
       [&] {
         auto v = GoTo(3, 1);
         v.push_back(Enter);
         v.push_back(Esc);
         v.push_back(Esc);
         v.push_back(Enter);
         return v;
       }(),
       SetupModel::Outcome::Keep,
       ""},
      // The window closed: nothing kept.
      {{},
       [&] {
         auto v = louder;
         PortInput quit;
         quit.What = PortInput::Kind::Quit;
         v.push_back(quit);
         return v;
       }(),
       SetupModel::Outcome::Discard,
       ""},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SetupContext context = DesktopContext();
    for (const auto& [key, value] : cases[i].Was) {
      if (!context.Defaults.count(key)) {
        context.Keys.push_back(key);
        context.Defaults[key] = "-32768";
      }
      context.Values[key] = value;
    }
    SetupModel m(context);
    Feed(m, cases[i].Inputs);
    EXPECT_EQ(m.Result(), cases[i].Outcome) << "case " << i;
    if (cases[i].Outcome == SetupModel::Outcome::Keep) {
      EXPECT_EQ(m.SavedText(), heading + cases[i].Saved) << "case " << i;
    }
  }
}

TEST(SetupModelTest, AFileSetupWritesReadsAsTheSameFileWrittenByHand) {
  ResetSettings();
  LoadSettings("");  // no file: the defaults as the file writes them
  SetupContext context = CurrentSetupContext(nullptr);
  ASSERT_FALSE(context.Defaults.empty());
  SetupModel m(context);
  Feed(m, GoTo(3, 0));
  m.Input(Left);
  m.Input(Left);
  m.Input(Down);
  m.Input(Enter);  // mute
  m.Input(Esc);
  Feed(m, GoTo(4, 2));
  m.Input(Enter);  // record off
  m.Input(Esc);
  m.Input(Esc);
  m.Input(Enter);
  ASSERT_EQ(m.Result(), SetupModel::Outcome::Keep);

  // The settings writer writes what the model says, the comments aside.
  auto settingLines = [](const std::string& text) {
    std::string lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') lines += line + "\n";
    return lines;
  };
  ASSERT_EQ(ParseSettings(m.AllValuesText()), std::vector<std::string>{});
  EXPECT_EQ(settingLines(FormatChangedSettings()), settingLines(m.SavedText()));
  EXPECT_EQ(settingLines(m.SavedText()), "volume = 80\nmute = true\nrecord = false\n");

  ResetSettings();
  EXPECT_EQ(ParseSettings(m.SavedText()), std::vector<std::string>{});
  const std::string bySetup = FormatSettings();
  ResetSettings();
  EXPECT_EQ(ParseSettings("# my settings\n  volume=80\nrecord = no\n\nmute = on\n"),
            std::vector<std::string>{});
  EXPECT_EQ(FormatSettings(), bySetup);
  ResetSettings();
}

// ---------------------------------------------------------------- the page as shown

std::string ReadReference(const std::string& name) {
  std::ifstream in(std::string(MORVELIN_SOURCE_DIR) + "/tests/reference/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A changed page shows here as the cells that differ.
void ExpectPage(const TextPage& page, const std::string& reference) {
  const std::string shown = TextPageText(page);
  if (std::getenv("MORVELIN_WRITE_REFERENCES") != nullptr) {
    std::ofstream(std::string(MORVELIN_SOURCE_DIR) + "/tests/reference/" + reference) << shown;
    return;
  }
  EXPECT_EQ(shown, ReadReference(reference)) << "tests/reference/" << reference;
}

TEST(SetupPageTest, ThePagesDrawAsTheirReferenceTexts) {
  // {inputs, reference}
  const std::vector<std::pair<std::vector<PortInput>, std::string>> pages = {
      {{}, "setup_main.txt"},
      {{Enter, Down, Down, Enter}, "setup_keys_press.txt"},
      {{Enter, Down, Down, Enter, Named("F1")}, "setup_keys_swap.txt"},
      {{Down, Down, Enter, Right, Down}, "setup_display.txt"},
      {[] {
         auto v = GoTo(3, 0);
         v.push_back(Left);
         v.push_back(Esc);
         v.push_back(Esc);
         return v;
       }(),
       "setup_keep.txt"},
  };
  for (const auto& [inputs, reference] : pages) {
    SCOPED_TRACE(reference);
    SetupModel m(DesktopContext());
    Feed(m, inputs);
    TextPage page;
    DrawSetup(m, page);
    ExpectPage(page, reference);
  }
}

TEST(SetupPageTest, TheListOfKeptGamesDrawsAsItsReferenceText) {
  KeptGames games;
  KeptGame best;
  best.Place = 1;
  best.Name = "2026-12-24_114305_37-rows.txt";
  best.Date = "2026-12-24 11:43:05";
  best.Lines = 37;
  best.DropInterval = 10;
  best.Ticks = 17650;
  games.Best.push_back(best);
  best.Place = 2;
  best.Lines = 1;
  best.DropInterval = 26;
  best.PieceSetChoice = 1;
  best.Ticks = 900;
  games.Best.push_back(best);
  KeptGame damaged;
  damaged.Name = "2026-12-25_090000_3-rows.txt";
  damaged.Damaged = true;
  damaged.Problem = "line 5: \"9\" is not a piece kind 0 to 6";
  games.Recent.push_back(damaged);
  games.Recent.push_back(games.Best[1]);
  games.Recent.back().Place = 0;
  GamesList list(games);
  // The damaged line is passed over; Enter watches the game chosen.
  list.Input(Down);
  list.Input(Down);
  EXPECT_EQ(list.Selected(), 6);
  TextPage page;
  DrawGamesList(list, page);
  ExpectPage(page, "games_list.txt");
  list.Input(Enter);
  ASSERT_NE(list.Chosen(), nullptr);
  EXPECT_EQ(list.Chosen()->Lines, 1);
  // An empty list says so, and Esc leaves.
  GamesList none{KeptGames{}};
  none.Input(Enter);
  EXPECT_EQ(none.Result(), GamesList::Outcome::Running);
  none.Input(Esc);
  EXPECT_EQ(none.Result(), GamesList::Outcome::Leave);
  EXPECT_EQ(none.Chosen(), nullptr);
}

// The list's games come from the best table and the games folder, newest
// first; a damaged recording is one line saying why, never a game to watch.
TEST(SetupPageTest, TheListHoldsTheKeptGamesAndADamagedOneAsALine) {
  ResetAllState();
  const std::string data = ::testing::TempDir() + "morvelin_setup_list";
  std::filesystem::remove_all(data);
  std::filesystem::create_directories(data + "/games");
  Folders.DataOverride = data;
  Recording r;
  r.Kinds = {3};
  r.Date = "2026-12-24 11:43:05";
  r.DropInterval = 26;
  r.PieceSetChoice = 1;
  const std::string text = FormatRecording(r);
  std::ofstream(data + "/games/2026-12-24_114305_0-rows.txt") << text;
  std::string damaged = text;
  damaged.replace(damaged.find("kinds 3"), 7, "kinds 9");
  std::ofstream(data + "/games/2026-12-25_090000_0-rows.txt") << damaged;
  std::ofstream(data + "/games/notes.md") << "not a recording\n";

  const KeptGames games = ListKeptGames();
  EXPECT_TRUE(games.Best.empty());  // no game with a row
  ASSERT_EQ(games.Recent.size(), 2u);
  EXPECT_EQ(games.Recent[0].Name, "2026-12-25_090000_0-rows.txt");
  EXPECT_TRUE(games.Recent[0].Damaged);
  EXPECT_NE(games.Recent[0].Problem.find("is not a piece kind"), std::string::npos)
      << games.Recent[0].Problem;
  EXPECT_FALSE(games.Recent[1].Damaged);
  EXPECT_EQ(games.Recent[1].Date, r.Date);
  EXPECT_EQ(KeptGameLine(games.Recent[1]), "    2026-12-24 11:43     0 rows  easy    set 1  0:00");
  GamesList list{ListKeptGames()};
  EXPECT_EQ(list.Lines()[list.Selected()].Game->Name, "2026-12-24_114305_0-rows.txt");
  list.Input(Up);  // the damaged line is not chosen
  EXPECT_EQ(list.Lines()[list.Selected()].Game->Name, "2026-12-24_114305_0-rows.txt");
  std::filesystem::remove_all(data);
  ResetAllState();
}

}  // namespace
