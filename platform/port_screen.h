// What the port's own screens ask of the machine: setup and the list of kept
// games are pages of the emulated 80 x 25 text mode (platform/text_screen.h)
// shown in the window, driven by the player's keys, controller buttons and
// mouse as the port's own input, which never reaches a game; a playback is
// marked in the window and shows a small status line; the closing screen
// says which key opens setup or the kept games.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text_screen.h"

// The navigating meaning of a key or a controller button on a page.
enum class PortKey : uint8_t {
  None,
  Up,
  Down,
  Left,
  Right,
  PageUp,
  PageDown,
  Home,
  End,
  Enter,
  Escape,
  Backspace,
  Tab,
};

struct PortInput {
  enum class Kind : uint8_t { Nothing, Key, PadButton, MouseMove, MouseClick, Quit };
  Kind What = Kind::Nothing;
  PortKey Key = PortKey::None;
  // The settings name of the key or button ("F1", "KP4", "DPadUp"); empty
  // when it has none.
  std::string Name;
  // The code page 437 character the key types ('y', 'n'), 0 for none.
  uint8_t Character = 0;
  // The text cell under the mouse; -1 outside the page.
  int Row = -1;
  int Column = -1;
};

struct PortScreen {
  virtual ~PortScreen() = default;
  // Shows the page in the window (opening it in the text mode if needed).
  virtual void Show(const TextPage& page) = 0;
  // The next input, waiting at most `waitMs` milliseconds; Nothing when
  // none came. Quit once the window was closed or a stop signal came.
  virtual PortInput NextInput(int waitMs) = 0;
  // The names of the connected controllers, and of the displays.
  virtual std::vector<std::string> Pads() = 0;
  virtual std::vector<std::string> Displays() = 0;
  // Where screenshots go.
  virtual std::string ScreenshotFolder() = 0;
  // The pages are left: the player's input is the game's again.
  virtual void Leave() {}
};

// The backend's screen for the port's pages; null when it has none (no
// window can be opened, or a platform without a display).
PortScreen* PlatformPortScreen();

// While a recorded game is watched: the window marked with `name` (null
// ends the mark). While marked, KeyWaiting and ReadKeyCode give the
// watcher's keys as the keyboard gives them with no binding in force (the
// codes of platform/scan_codes.h; a controller's d-pad and left stick as the
// cursor keys and Back as Esc at least), never through the game's bindings:
// the game takes its keys from the recording alone. The platform's own keys (pause, volume, mute,
// screenshot, Alt+Enter) keep theirs. Starting and ending the mark drop the
// keys still waiting, so none of the watcher's keys reaches a game.
void PlatformWatching(const char* name);
// A small line over the bottom of the picture (empty removes it).
void PlatformStatusLine(const char* text);

// What the player chose on the closing screen in the window.
enum class ClosingChoice : uint8_t { Close, Setup, Games };
// The keys that choose, by their settings names, and the line the closing
// screen shows for them.
constexpr const char* ClosingSetupKey = "S";
constexpr const char* ClosingGamesKey = "G";
constexpr const char* ClosingChoiceLine = "S opens setup, G your kept games, any other key closes";
// Shows ClosingChoiceLine and waits on the closing screen until the player
// closes it; presses in its first second and keys held from the game do
// not count. Close at once when no closing screen shows.
ClosingChoice PlatformClosingScreenWait();
