// The browser's key events as the game's key codes: the same codes as the
// desktop's for the same keys, the platform's own keys acted on, and the
// browser's own keys left to the browser.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "web/web.h"

namespace {

struct KeyCase {
  const char* Key;   // KeyboardEvent.key
  const char* Code;  // KeyboardEvent.code
  bool Ctrl = false, Alt = false, Meta = false, Repeat = false;
};

std::string Describe(const WebKeyAction& a) {
  std::string d;
  auto add = [&d](const std::string& word) { d += (d.empty() ? "" : " ") + word; };
  if (a.HasKey) add((a.Key.Extended ? "scan " : "char ") + std::to_string(a.Key.Code));
  if (a.ToggleFullscreen) add("fullscreen");
  if (a.Pause) add("pause");
  if (a.Volume > 0) add("louder");
  if (a.Volume < 0) add("softer");
  if (a.Mute) add("mute");
  if (a.Press) add("press");
  if (a.Browser) add("browser");
  return d.empty() ? "nothing" : d;
}

TEST(WebKeyMapping, KeysGiveTheDesktopsCodes) {
  const struct {
    KeyCase Event;
    const char* Expected;
  } cases[] = {
      {{"ArrowLeft", "ArrowLeft"}, "scan 75 press"},
      {{"ArrowRight", "ArrowRight"}, "scan 77 press"},
      {{"ArrowUp", "ArrowUp"}, "scan 72 press"},
      {{"ArrowDown", "ArrowDown"}, "scan 80 press"},
      // The keypad without Num Lock is named like the cursor keys.
      {{"ArrowLeft", "Numpad4"}, "scan 75 press"},
      {{"4", "Numpad4"}, "char 52 press"},
      {{"F1", "F1"}, "scan 59 press"},
      {{"F2", "F2"}, "scan 60 press"},
      // ";" and "<" are the characters that share F1's and F2's codes.
      {{";", "Semicolon"}, "char 59 press"},
      {{"<", "IntlBackslash"}, "char 60 press"},
      {{"Escape", "Escape"}, "char 27 press"},
      {{"Enter", "Enter"}, "char 13 press"},
      {{"Enter", "NumpadEnter"}, "char 13 press"},
      {{" ", "Space"}, "char 32 press"},
      {{"a", "KeyA"}, "char 97 press"},
      {{"A", "KeyA"}, "char 65 press"},
      {{"\xc3\xa4", "Quote"}, "char 132 press"},  // a with diaeresis is 84h in code page 437
      {{"F10", "F10"}, "scan 68 press"},
      // A held key repeats its code but is no new press.
      {{"ArrowDown", "ArrowDown", false, false, false, true}, "scan 80"},
      // Keys that type nothing the game knows are still presses.
      {{"Dead", "BracketLeft"}, "press"},
      {{"\xe2\x82\xac", "KeyE"}, "press"},  // the euro sign has no code page 437 code
      // Modifiers alone are nothing.
      {{"Shift", "ShiftLeft"}, "nothing"},
      {{"Control", "ControlLeft", true}, "nothing"},
      // The platform's own keys.
      {{"Enter", "Enter", false, true}, "fullscreen"},
      {{"Enter", "Enter", false, true, false, true}, "nothing"},
      {{"Pause", "Pause"}, "pause"},
      {{"+", "NumpadAdd"}, "louder"},
      {{"-", "NumpadSubtract"}, "softer"},
      {{"AudioVolumeMute", "AudioVolumeMute"}, "mute"},
      // The browser's own keys.
      {{"F5", "F5"}, "browser"},
      {{"F11", "F11"}, "browser"},
      {{"F12", "F12"}, "browser"},
      {{"w", "KeyW", true}, "browser"},
      {{"r", "KeyR", false, false, true}, "browser"},
  };
  for (const auto& c : cases) {
    const KeyCase& e = c.Event;
    SCOPED_TRACE(std::string(e.Key) + " / " + e.Code);
    EXPECT_EQ(Describe(MapWebKey(e.Key, e.Code, e.Ctrl, e.Alt, e.Meta, e.Repeat)), c.Expected);
  }
}

std::string DescribeStep(const WebPadStep& step) {
  std::string d;
  for (int i = 0; i < step.Count; ++i) d += (d.empty() ? "" : ", ") + Describe(step.Actions[i]);
  if (step.Held) d += (d.empty() ? "held " : "; held ") + std::to_string(step.Held);
  return d.empty() ? "nothing" : d;
}

TEST(WebKeyMapping, BindingsGiveTheirActionsCodes) {
  // Today's keys, and A taking cursor left's place for Move left, "x" typed
  // for Turn, Space for Start: a bound key gives its action's code, a key
  // whose code is an action's gives nothing once the action moved.
  WebBindings moved = DefaultWebBindings();
  ASSERT_TRUE(ParseWebBinding("A, KP4", moved.Action[0]));
  ASSERT_TRUE(ParseWebBinding("Up, \"x\"", moved.Action[2]));
  ASSERT_TRUE(ParseWebBinding("Space", moved.Action[7]));
  const WebBindings defaults = DefaultWebBindings();
  const struct {
    KeyCase Event;
    const char* WithDefaults;
    const char* WithMoved;
  } cases[] = {
      {{"ArrowLeft", "ArrowLeft"}, "scan 75 press", "press"},
      {{"a", "KeyA"}, "char 97 press", "scan 75 press"},
      {{"q", "KeyA"}, "char 113 press", "scan 75 press"},  // A's place on AZERTY
      {{"ArrowLeft", "Numpad4"}, "scan 75 press", "scan 75 press"},
      // With Num Lock on the keypad types digits, never its bindings.
      {{"4", "Numpad4"}, "char 52 press", "char 52 press"},
      {{"x", "KeyX"}, "char 120 press", "scan 72 press"},
      {{"X", "KeyX"}, "char 88 press", "scan 72 press"},
      {{";", "Semicolon"}, "scan 59 press", "scan 59 press"},
      {{" ", "Space"}, "char 32 press", "char 13 press"},
      {{"Enter", "Enter"}, "char 13 press", "press"},
      {{"Escape", "Escape"}, "char 27 press", "char 27 press"},
      {{"Pause", "Pause"}, "pause", "pause"},
  };
  for (const auto& c : cases) {
    const KeyCase& e = c.Event;
    EXPECT_EQ(Describe(MapWebKey(e.Key, e.Code, false, false, false, false, &defaults)),
              c.WithDefaults)
        << e.Key << " " << e.Code;
    EXPECT_EQ(Describe(MapWebKey(e.Key, e.Code, false, false, false, false, &moved)), c.WithMoved)
        << e.Key << " " << e.Code;
  }
}

TEST(WebKeyMapping, BindingValuesAndKeyNames) {
  const struct {
    const char* Value;
    bool Read;
  } values[] = {{"Left, KP4", true},  {"none", true}, {"F1, \";\"", true}, {"\",\", Space", true},
                {"NoSuchKey", false}, {"", false},    {"Left,", false},    {"q", true}};
  for (const auto& v : values) {
    WebBinding b;
    EXPECT_EQ(ParseWebBinding(v.Value, b), v.Read) << v.Value;
  }
  EXPECT_EQ(WebKeyName("KeyA"), "A");
  EXPECT_EQ(WebKeyName("Digit7"), "7");
  EXPECT_EQ(WebKeyName("ArrowUp"), "Up");
  EXPECT_EQ(WebKeyName("Numpad4"), "KP4");
  EXPECT_EQ(WebKeyName("Enter"), "Return");
  EXPECT_EQ(WebKeyName("Unidentified"), "");
}

TEST(WebPadMapping, ButtonsAndDirectionsGiveTheDesktopsDefaultBindings) {
  auto buttons = [](std::initializer_list<int> held) {
    WebPadState pad;
    for (int b : held) pad.Buttons |= 1u << b;
    return pad;
  };
  WebPadState stickLeft;
  stickLeft.StickX = -1;
  WebPadState stickDown;
  stickDown.StickY = 1;
  const struct {
    WebPadState Before, Now;
    const char* Expected;
  } cases[] = {
      {{}, {}, "nothing"},
      {{}, buttons({0}), "scan 72 press"},  // A turns
      {{}, buttons({1}), "scan 72 press"},  // so does B
      {{}, buttons({4}), "scan 59 press"},  // the left shoulder is F1
      {{}, buttons({5}), "scan 60 press"},  // the right one F2
      {{}, buttons({8}), "char 27 press"},  // Back ends
      {{}, buttons({9}), "char 13 press"},  // Start starts
      {{}, buttons({3}), "pause press"},    // Y pauses
      {{}, buttons({14}), "scan 75 press; held 75"},
      {{}, buttons({15}), "scan 77 press; held 77"},
      {{}, buttons({13}), "scan 80 press; held 80"},
      {{}, stickLeft, "scan 75 press; held 75"},
      {{}, stickDown, "scan 80 press; held 80"},
      // Held, a button gives nothing more; the direction stays held.
      {buttons({0}), buttons({0}), "nothing"},
      {buttons({14}), buttons({14}), "held 75"},
      {stickLeft, buttons({14}), "held 75"},
      // Two buttons at once give both.
      {{}, buttons({4, 5}), "scan 59 press, scan 60 press"},
      // Buttons the game has no use for.
      {{}, buttons({2, 6, 7, 10, 11, 16}), "nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expected);
    EXPECT_EQ(DescribeStep(StepWebPad(c.Before, c.Now)), c.Expected);
  }
}

TEST(WebPadMapping, TheStickHasTwoThresholds) {
  const struct {
    double Axis;
    int8_t Before, Expected;
  } cases[] = {
      {0.0, 0, 0},    {0.45, 0, 0},  {0.5, 0, 1},  {-0.5, 0, -1}, {0.3, 1, 1},  {0.2, 1, 0},
      {-0.3, -1, -1}, {-0.2, -1, 0}, {-0.3, 1, 0}, {-0.5, 1, -1}, {1.0, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Axis) + " after " + std::to_string(c.Before));
    EXPECT_EQ(WebStickDirection(c.Axis, c.Before), c.Expected);
  }
}

}  // namespace
