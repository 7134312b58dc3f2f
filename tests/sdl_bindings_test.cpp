// Bindings from settings lines: the defaults are today's keys, names are key
// places unless a character is named, a bad line keeps its default, and a key
// named for two actions stays with the first.
#include "sdl/sdl_bindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sdl/sdl_settings.h"
#include "port/settings.h"

namespace {

// The binding tables hold actions as plain bytes, so expected values are converted once here and
// compared directly with table entries.
constexpr uint8_t A(BindAction action) { return static_cast<uint8_t>(action); }

// Where to look in the bindings, and what must be there.
struct Expect {
  // The kind picks which of the three tables Look reads. It is printed as a number in failure
  // messages: 0 for keys, 1 for characters, 2 for controller inputs.
  enum Kind { Key, Char, Pad } Type;
  // An index into the table chosen by Type: a scancode, a character code from 0 to 255, or a
  // controller input.
  int Slot;
  uint8_t Action;
};

Expect K(SDL_Scancode key, uint8_t action) { return {Expect::Key, key, action}; }
Expect C(char character, uint8_t action) {
  // The cast keeps the index from going negative where char is signed: 0x84 would otherwise be
  // -124 instead of slot 132.
  return {Expect::Char, static_cast<uint8_t>(character), action};
}
Expect P(int input, uint8_t action) { return {Expect::Pad, input, action}; }

uint8_t Look(const Bindings& b, const Expect& e) {
  switch (e.Type) {
    case Expect::Key:
      return b.Key[e.Slot];
    case Expect::Char:
      return b.Char[e.Slot];
    case Expect::Pad:
      return b.Pad[e.Slot];
  }
  // Not reached for the three kinds; it gives the function a result on every path.
  return Unbound;
}

// One run of ResolveBindings: the lines given, the slots to look at and the reports expected.
// Slots not listed are not checked, but the number of reports must match exactly.
struct Case {
  const char* What;
  std::vector<BindingLine> Lines;
  std::vector<Expect> Expects;
  std::vector<std::string> Reports;  // each a part of one report, in order
};

const uint8_t kLeft = A(BindAction::Left), kRight = A(BindAction::Right),
              kTurn = A(BindAction::Turn), kDown = A(BindAction::Down), kEnd = A(BindAction::End),
              kSet = A(BindAction::PieceSet), kSpeed = A(BindAction::Speed),
              kStart = A(BindAction::Start), kShot = A(BindAction::Screenshot);

// Each binding line is a setting name, its value and its line number in the file, which comes back
// at the start of a report. Slots expected to be Unbound matter as much as the bound ones: they
// show that a line removes its action's defaults, as KP4 goes when key_left names only Left and A,
// and that key and controller settings for one action are replaced separately.
TEST(Bindings, ResolveTable) {
  // A bare letter names a key place, while a quoted letter or a bare sign such as - names a
  // character; "w" fills both w and W. The quoted ä lands on 0x84, its place in code page 437,
  // which has no euro sign, so that one is refused. One bad name rejects the whole line: "F2,,F3"
  // leaves F3 unbound. Named keys win over defaults silently, but between two lines the first
  // keeps the key and the second is reported, still getting its other keys: Space stays with turn
  // while S goes to down.
  const std::vector<Case> cases = {
      {"no lines: today's keys and buttons",
       {},
       {K(SDL_SCANCODE_LEFT, kLeft),
        K(SDL_SCANCODE_KP_4, kLeft),
        K(SDL_SCANCODE_RIGHT, kRight),
        K(SDL_SCANCODE_KP_6, kRight),
        K(SDL_SCANCODE_UP, kTurn),
        K(SDL_SCANCODE_KP_8, kTurn),
        K(SDL_SCANCODE_DOWN, kDown),
        K(SDL_SCANCODE_KP_2, kDown),
        K(SDL_SCANCODE_ESCAPE, kEnd),
        K(SDL_SCANCODE_F1, kSet),
        C(';', kSet),
        K(SDL_SCANCODE_F2, kSpeed),
        C('<', kSpeed),
        K(SDL_SCANCODE_RETURN, kStart),
        K(SDL_SCANCODE_KP_ENTER, kStart),
        K(SDL_SCANCODE_PRINTSCREEN, kShot),
        K(SDL_SCANCODE_A, Unbound),
        K(SDL_SCANCODE_F12, Unbound),
        K(SDL_SCANCODE_SEMICOLON, Unbound),
        C('a', Unbound),
        P(SDL_CONTROLLER_BUTTON_A, kTurn),
        P(SDL_CONTROLLER_BUTTON_B, kTurn),
        P(SDL_CONTROLLER_BUTTON_DPAD_UP, kTurn),
        P(PadLeftStickUp, kTurn),
        P(SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft),
        P(PadLeftStickLeft, kLeft),
        P(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight),
        P(PadLeftStickRight, kRight),
        P(SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown),
        P(PadLeftStickDown, kDown),
        P(SDL_CONTROLLER_BUTTON_BACK, kEnd),
        P(SDL_CONTROLLER_BUTTON_START, kStart),
        P(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kSet),
        P(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kSpeed),
        P(SDL_CONTROLLER_BUTTON_X, Unbound),
        P(PadRightStickLeft, Unbound),
        P(PadLeftTrigger, Unbound)},
       {}},
      {"a line replaces that action's defaults only",
       {{"key_left", "Left, A", 1}},
       {K(SDL_SCANCODE_LEFT, kLeft), K(SDL_SCANCODE_A, kLeft), K(SDL_SCANCODE_KP_4, Unbound),
        K(SDL_SCANCODE_RIGHT, kRight), P(SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft)},
       {}},
      {"WASD by place; names without case, spaces or underscores",
       {{"key_turn", "w", 1},
        {"key_left", " a ", 2},
        {"key_down", "S", 3},
        {"key_right", "d", 4},
        {"key_speed", "page up, kp_plus", 5},
        {"key_end", "esc", 6}},
       {K(SDL_SCANCODE_W, kTurn), K(SDL_SCANCODE_A, kLeft), K(SDL_SCANCODE_S, kDown),
        K(SDL_SCANCODE_D, kRight), K(SDL_SCANCODE_PAGEUP, kSpeed), K(SDL_SCANCODE_KP_PLUS, kSpeed),
        K(SDL_SCANCODE_ESCAPE, kEnd), K(SDL_SCANCODE_UP, Unbound), K(SDL_SCANCODE_F2, Unbound),
        C('w', Unbound), C('<', Unbound)},
       {}},
      {"characters: quoted, or one sign; letters in either case",
       {{"key_turn", "\"w\", 'x'", 1},
        {"key_piece_set", "-, \",\", \"ä\"", 2},
        {"key_start", "\" \"", 3}},
       {C('w', kTurn), C('W', kTurn), C('x', kTurn), C('X', kTurn), K(SDL_SCANCODE_W, Unbound),
        C('-', kSet), C(',', kSet), C(static_cast<char>(0x84), kSet), C(';', Unbound),
        K(SDL_SCANCODE_F1, Unbound), C(' ', kStart)},
       {}},
      {"controller lines",
       {{"pad_turn", "X, Y", 1}, {"pad_down", "RT, RightStickDown", 2}, {"pad_end", "none", 3}},
       {P(SDL_CONTROLLER_BUTTON_X, kTurn), P(SDL_CONTROLLER_BUTTON_Y, kTurn),
        P(SDL_CONTROLLER_BUTTON_A, Unbound), P(SDL_CONTROLLER_BUTTON_DPAD_UP, Unbound),
        P(PadRightTrigger, kDown), P(PadRightStickDown, kDown),
        P(SDL_CONTROLLER_BUTTON_DPAD_DOWN, Unbound), P(SDL_CONTROLLER_BUTTON_BACK, Unbound),
        K(SDL_SCANCODE_UP, kTurn)},
       {}},
      {"none leaves an action without keys",
       {{"key_screenshot", "None", 1}},
       {K(SDL_SCANCODE_PRINTSCREEN, Unbound)},
       {}},
      {"a bad line is reported once and its default kept",
       {{"key_left", "Lfet, Nope", 4},
        {"key_turn", "", 5},
        {"pad_end", "\";\"", 6},
        {"key_down", "\"ab\"", 7},
        {"key_right", "\"x", 8},
        {"key_speed", "F2,,F3", 9},
        {"key_jump", "Space", 10},
        {"key_end", "\"€\"", 11}},
       {K(SDL_SCANCODE_LEFT, kLeft), K(SDL_SCANCODE_KP_4, kLeft), K(SDL_SCANCODE_UP, kTurn),
        P(SDL_CONTROLLER_BUTTON_BACK, kEnd), K(SDL_SCANCODE_DOWN, kDown),
        K(SDL_SCANCODE_RIGHT, kRight), K(SDL_SCANCODE_F2, kSpeed), K(SDL_SCANCODE_F3, Unbound),
        K(SDL_SCANCODE_SPACE, Unbound), K(SDL_SCANCODE_ESCAPE, kEnd)},
       {"line 4: key_left: \"Lfet\" is not a key name; it stays Left, KP4",
        "line 5: key_turn: no key is named", "line 6: pad_end: \";\" is a character",
        "line 7: key_down: \"ab\" is not one character", "line 8: key_right: a quote is not closed",
        "line 9: key_speed: an empty name", "line 10: key_jump is not a key or controller setting",
        "line 11: key_end: \"€\" is not one character"}},
      {"two actions on one key: the first line keeps it",
       {{"key_turn", "Space, Up", 2}, {"key_down", "Space, S", 3}, {"pad_left", "A", 4}},
       {K(SDL_SCANCODE_SPACE, kTurn), K(SDL_SCANCODE_S, kDown), K(SDL_SCANCODE_UP, kTurn),
        P(SDL_CONTROLLER_BUTTON_A, kLeft), P(SDL_CONTROLLER_BUTTON_B, kTurn)},
       {"line 3: key_down: Space is already bound to key_turn; it stays there"}},
      {"a default taken by a line moves without a report",
       {{"key_turn", "Left", 1}, {"key_end", "F1", 2}},
       {K(SDL_SCANCODE_LEFT, kTurn), K(SDL_SCANCODE_KP_4, kLeft), K(SDL_SCANCODE_UP, Unbound),
        K(SDL_SCANCODE_F1, kEnd), C(';', kSet), K(SDL_SCANCODE_ESCAPE, Unbound)},
       {}},
      {"a later line for the same setting replaces the earlier",
       {{"key_left", "A", 1}, {"key_left", "J", 2}},
       {K(SDL_SCANCODE_A, Unbound), K(SDL_SCANCODE_J, kLeft)},
       {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> reports;
    // The reports start empty for every case, so the count below belongs to this case alone.
    const Bindings b = ResolveBindings(c.Lines, reports);
    for (const Expect& e : c.Expects) {
      EXPECT_EQ(Look(b, e), e.Action) << c.What << ": slot " << e.Slot << " of table " << e.Type;
    }
    // Stops the test on a mismatch, because the loop below uses the same index for both lists and
    // could run past the shorter one.
    ASSERT_EQ(reports.size(), c.Reports.size()) << c.What;
    for (size_t i = 0; i < reports.size(); ++i) {
      // A search for a part of the text, so a case can give only the start of a report and leave
      // the rest of its wording open.
      EXPECT_NE(reports[i].find(c.Reports[i]), std::string::npos)
          << c.What << ": report \"" << reports[i] << "\" lacks \"" << c.Reports[i] << "\"";
    }
  }
}

// The optional third argument receives, for each setting, the text of what it holds after
// conflicts are settled, rather than what its line asked for.
TEST(Bindings, WhatEachSettingEndsUpWith) {
  std::vector<std::string> reports, effective;
  // Line number 0 stands for no line, so the report checked below starts directly with the setting
  // name.
  ResolveBindings(
      std::vector<BindingLine>{
          {"key_turn", "Left, Space", 0}, {"key_down", "space, S", 0}, {"pad_end", "none", 0}},
      reports, &effective);
  auto of = [&](BindAction a, bool pad) {
    // The list holds the key settings of all actions first and then the controller settings in the
    // same action order, so a controller entry sits BindActionCount places further on.
    return effective[(pad ? BindActionCount : 0) + static_cast<int>(a)];
  };
  EXPECT_EQ(of(BindAction::Turn, false), "Left, Space");
  // Space went to key_turn, the earlier line, so only S is left here. In the same way key_left
  // loses its default Left and keeps KP4.
  EXPECT_EQ(of(BindAction::Down, false), "S");
  EXPECT_EQ(of(BindAction::Left, false), "KP4");
  // Keys and characters share one list, and the character is written in quotes so that the text
  // can be read as a setting again.
  EXPECT_EQ(of(BindAction::PieceSet, false), "F1, \";\"");
  EXPECT_EQ(of(BindAction::End, true), "none");
  EXPECT_EQ(of(BindAction::Turn, true), "A, B, DPadUp, LeftStickUp");
  ASSERT_EQ(reports.size(), 1u);
  // The report repeats the name as the line spelled it, in lower case, although the effective text
  // above uses the standard spelling.
  EXPECT_EQ(reports[0], "key_down: space is already bound to key_turn; it stays there");
  std::string error;
  // Checks one value on its own, without other lines to conflict with. Its error carries neither a
  // line number nor the setting name.
  EXPECT_TRUE(CheckBindingValue("pad_turn", "X", error));
  EXPECT_FALSE(CheckBindingValue("key_turn", "Nope", error));
  EXPECT_EQ(error, "\"Nope\" is not a key name");
}

// With Num Lock on, keypad 4 types a digit and must not move the piece as well. Keypad Enter means
// the same in both states, and the ordinary arrow keys ignore Num Lock and Ctrl.
TEST(Bindings, KeypadStandsForItsBindingOnlyWithNumLockOff) {
  const Bindings b = DefaultBindings();
  EXPECT_EQ(KeyAction(b, SDL_SCANCODE_KP_4, KMOD_NONE), kLeft);
  EXPECT_EQ(KeyAction(b, SDL_SCANCODE_KP_4, KMOD_NUM), Unbound);
  EXPECT_EQ(KeyAction(b, SDL_SCANCODE_KP_ENTER, KMOD_NUM), kStart);
  // The second Return key follows the binding of Return.
  EXPECT_EQ(KeyAction(b, SDL_SCANCODE_RETURN2, KMOD_NONE), kStart);
  EXPECT_EQ(KeyAction(b, SDL_SCANCODE_LEFT, KMOD_LCTRL | KMOD_NUM), kLeft);
  // SDL_NUM_SCANCODES is one past the last valid scancode, so the lookup has to answer Unbound
  // instead of indexing the table with it.
  EXPECT_EQ(KeyAction(b, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES), KMOD_NONE), Unbound);
}

// The number alone does not decide. 75 is held back as a scan code, while 'K', which is also 75 in
// ASCII, is free as a character. Both forms are therefore in the table.
TEST(Bindings, CodesHeldBackFromUnboundKeys) {
  struct {
    KeyEntry Code;
    bool Reserved;
  } const table[] = {
      {KeyEntry::Scan(75), true},  {KeyEntry::Scan(77), true},   {KeyEntry::Scan(72), true},
      {KeyEntry::Scan(80), true},  {KeyEntry::Char(27), true},   {KeyEntry::Scan(59), true},
      {KeyEntry::Scan(60), true},  {KeyEntry::Char(13), true},   {KeyEntry::Char(';'), true},
      {KeyEntry::Char('<'), true}, {KeyEntry::Char('K'), false}, {KeyEntry::Char('a'), false},
      {KeyEntry::Scan(61), false}, {KeyEntry::Scan(71), false},  {KeyEntry::Char(8), false},
  };
  for (const auto& row : table) {
    // The code is cast to int so that a failure prints a number and not a raw, perhaps
    // unprintable, character.
    EXPECT_EQ(ReservedForActions(row.Code), row.Reserved)
        << int(row.Code.Code) << (row.Code.Extended ? " extended" : "");
  }
}

// Repeating depends on the input and the action together. Turn repeats from an up direction but
// not from button A, left and down repeat even from a plain button or trigger, and End does not
// repeat even from the D-pad.
TEST(Bindings, HeldControllerInputsThatRepeat) {
  EXPECT_TRUE(PadInputRepeats(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_UP), kTurn));
  EXPECT_TRUE(PadInputRepeats(PadLeftStickUp, kTurn));
  EXPECT_FALSE(PadInputRepeats(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_A), kTurn));
  EXPECT_TRUE(PadInputRepeats(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_X), kLeft));
  EXPECT_TRUE(PadInputRepeats(PadRightTrigger, kDown));
  EXPECT_FALSE(PadInputRepeats(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kEnd));
  EXPECT_FALSE(PadInputRepeats(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_DPAD_LEFT), Unbound));
}

// Binds every listed name in turn to the speed action. The line replaces that action's defaults,
// so exactly one slot must hold it: none would mean the name was not understood, and two that it
// stood for more than one input.
TEST(Bindings, EveryNameReadsBackAsItsInput) {
  for (const std::string& name : KeyNames()) {
    std::vector<std::string> reports;
    const Bindings b = ResolveBindings(std::vector<BindingLine>{{"key_speed", name, 1}}, reports);
    EXPECT_TRUE(reports.empty()) << name;
    int bound = 0;
    // Each comparison adds 0 or 1, which makes this a count of the slots that hold the action.
    for (uint8_t a : b.Key) bound += a == kSpeed;
    EXPECT_EQ(bound, 1) << name;
  }
  for (const std::string& name : PadInputNames()) {
    std::vector<std::string> reports;
    const Bindings b = ResolveBindings(std::vector<BindingLine>{{"pad_speed", name, 1}}, reports);
    EXPECT_TRUE(reports.empty()) << name;
    int bound = 0;
    for (uint8_t a : b.Pad) bound += a == kSpeed;
    EXPECT_EQ(bound, 1) << name;
  }
  // The opposite direction, from an input to the spelling used when settings are written.
  EXPECT_STREQ(KeyName(SDL_SCANCODE_ESCAPE), "Escape");
  EXPECT_STREQ(PadInputName(static_cast<PadInput>(SDL_CONTROLLER_BUTTON_BACK)), "Back");
}

// Takes the whole route: the settings are registered, the text is parsed, and PlatformSettingsRead
// then turns the parsed values into ActiveBindings. The bindings can be checked only after that
// last step.
TEST(Bindings, ThroughTheSettingsFileAndBackAgain) {
  ResetSettings();
  ResetSdlSettings();
  PlatformAddSettings();
  const std::vector<std::string> problems = ParseSettings(
      "key_down = Space\n"
      "key_left = Lfet\n"
      "key_turn = space, Left\n"
      "pad_turn = X\n"
      "integer_scaling = true\n"
      "aspect_correction = off\n");
  // Only the unknown name is a parsing problem. Space named on two lines is no fault of either
  // value, so it is not in this list and is settled when the bindings are resolved.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "line 2: 'Lfet' is not a value for key_left");
  PlatformSettingsRead();
  // key_down comes first in the text and keeps Space, so key_turn is left with Left. key_left fell
  // back to its defaults, of which Left is now taken, leaving KP4.
  EXPECT_EQ(ActiveBindings.Key[SDL_SCANCODE_SPACE], kDown);
  EXPECT_EQ(ActiveBindings.Key[SDL_SCANCODE_LEFT], kTurn);
  EXPECT_EQ(ActiveBindings.Key[SDL_SCANCODE_KP_4], kLeft);
  EXPECT_EQ(ActiveBindings.Pad[SDL_CONTROLLER_BUTTON_X], kTurn);
  EXPECT_EQ(ActiveBindings.Pad[SDL_CONTROLLER_BUTTON_A], Unbound);
  EXPECT_TRUE(SdlSettings.IntegerScaling);
  EXPECT_FALSE(SdlSettings.AspectCorrection);
  // Not named in the text, so it keeps its default.
  EXPECT_TRUE(SdlSettings.VSync);

  // The file written back holds what is in force, and reads back the same
  // without a report.
  const std::string text = FormatSettings();
  // The line breaks at both ends make each search match a whole line, so extra names after the
  // expected value would fail. key_turn is written without the Space it lost.
  for (const char* line :
       {"\nkey_down = Space\n", "\nkey_turn = Left\n", "\nkey_left = KP4\n",
        "\nkey_piece_set = F1, \";\"\n", "\npad_turn = X\n", "\npad_screenshot = none\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " missing in\n" << text;
  }
  // A full copy is taken before the second reading, since PlatformSettingsRead fills the same
  // global again.
  const Bindings before = ActiveBindings;
  ResetSdlSettings();
  EXPECT_TRUE(ParseSettings(text).empty());
  PlatformSettingsRead();
  // Compares all three tables byte for byte, including slots that no line mentions.
  EXPECT_EQ(std::memcmp(&before, &ActiveBindings, sizeof before), 0);
  // The settings are global, so they are put back for the tests that run afterwards.
  ResetSdlSettings();
  ResetSettings();
}

}  // namespace
