// The browser backend's pieces that call each other. The game runs as one
// flow on the page's main thread: whenever it would block (a present, a
// wait for a key, a pause), it yields to the browser until the next
// animation frame (web/library.js), and on its way back the retrace ticks
// that came due meanwhile are delivered (web_kit.cpp). Keys, focus and
// visibility arrive through html5.h callbacks between two yields
// (web_input.cpp); the picture goes to a canvas (web_display.cpp); the data
// file and the module are preloaded into emscripten's file system, and the
// player's files live in IndexedDB (web_process.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

struct PortInput;

// ---------------------------------------------------------------- keys (web_keys.cpp)

// ---------------------------------------------------------------- bindings (web_bindings.cpp)

// The game's actions that keys can be bound to (key_left .. key_start).
constexpr int WebBindActionCount = 8;
struct WebBinding {
  std::vector<std::string> Codes;   // the DOM's codes of the keys bound
  std::vector<uint8_t> Characters;  // typed characters (code page 437, letters lower case)
  std::string Text;                 // the settings value as read
};
struct WebBindings {
  WebBinding Action[WebBindActionCount];
};
// Today's keys; and the bindings in force, read from the settings.
WebBindings DefaultWebBindings();
extern WebBindings ActiveWebBindings;
// A settings value ("Left, KP4, \";\"", "none"); false when it names a key
// the page does not know.
bool ParseWebBinding(std::string_view value, WebBinding& out);
// The setting of an action ("key_left" for 0).
const char* WebBindingSetting(int action);
// The settings name of the key at the DOM's `code` ("Left", "A", "KP4"),
// empty for none.
std::string_view WebKeyName(std::string_view code);
// The code a key-down gives under `b`: a bound key's action code, else
// `natural` (when given) unless that is an action's own code. False: no key
// for the game.
bool BoundWebKey(const WebBindings& b, std::string_view key, std::string_view code,
                 KeyEntry natural, bool naturalGiven, KeyEntry& out);

// What one key-down means. Pure: from the DOM event's `key` and `code`
// strings and its modifiers.
struct WebKeyAction {
  bool HasKey = false;  // Key goes to the game
  KeyEntry Key;
  // Keys the platform acts on itself; none of them reaches the game.
  bool ToggleFullscreen = false;  // Alt+Enter
  bool Pause = false;             // Pause
  int Volume = 0;                 // -1 softer (keypad -), +1 louder (keypad +)
  bool Mute = false;              // the keyboard's mute key
  // A key (not a modifier alone, not a repeat): what resumes a pause that
  // losing the focus began and ends the closing screen.
  bool Press = false;
  // The browser keeps the key for itself (F5, F11, F12, Ctrl and Meta
  // combinations): its default action is not prevented.
  bool Browser = false;
};
// With `bindings`, the game's keys go through them (BoundWebKey); without,
// each key gives its own code, as a watcher's keys do.
WebKeyAction MapWebKey(std::string_view key, std::string_view code, bool ctrl, bool alt, bool meta,
                       bool repeat, const WebBindings* bindings = nullptr);

// A controller with the browser's standard mapping, as the desktop's
// default bindings take one: A and B turn (as cursor up), the d-pad and the
// left stick move, Back ends (Esc), Start starts (Enter), the shoulder
// buttons are F1 and F2, Y pauses.
struct WebPadState {
  uint32_t Buttons = 0;  // bit i: button i of the standard mapping held
  int8_t StickX = 0;     // the left stick: -1, 0 or +1 on each axis
  int8_t StickY = 0;
};
// The left stick counts as pushed beyond this deflection and as back in the
// middle below WebStickRelease (as on the desktop).
constexpr double WebStickPress = 16000.0 / 32767;
constexpr double WebStickRelease = 8000.0 / 32767;
// An axis (-1..1) as -1, 0 or +1, given its last value.
int8_t WebStickDirection(double axis, int8_t before);
struct WebPadStep {
  int Count = 0;
  WebKeyAction Actions[8];
  // The direction held now (a cursor key's scan code), 0 for none, for the
  // repeat of a held direction.
  uint8_t Held = 0;
};
// What changed from `before` to `now`: one action per button or direction
// that became pressed.
WebPadStep StepWebPad(const WebPadState& before, const WebPadState& now);

// ---------------------------------------------------------------- the main flow (web_input.cpp)

// Registers the key, focus and visibility callbacks (once).
void WebStartInput();
// Yields to the browser until its next animation frame; then the due ticks
// are delivered and, while paused, it keeps yielding until the pause ends.
void WebWaitFrame();
// Yields once if the game has run this long without yielding (a busy wait
// of its own must not freeze the page).
void WebYieldIfBusy();
// Presses seen so far (what ends the closing screen).
uint64_t WebPresses();
// The settings name of the key last pressed ("S"), empty for a key without
// one or a controller's button.
const std::string& WebLastPressed();
// Forgets waiting keys.
void WebDropKeys();
bool WebPaused();
// A port page (setup, the kept games) is up: the player's keys, buttons and
// mouse are its input, never the game's; the waiting ones are dropped.
void WebPortReading(bool on);
// The next input for the port page, false when none is waiting.
bool WebTakePortInput(PortInput& out);
// A recorded game is watched: keys give their own codes, whatever the
// bindings (the waiting ones are dropped).
void WebSetWatching(bool on);
// The game stopped (the timer ended): a pause cannot outlive it.
void WebEndPause();

// ---------------------------------------------------------------- timer and music (web_kit.cpp)

// Calls the retrace routine once for each tick that came due since the last
// call, on absolute deadlines (no drift), and starts the schedule afresh
// after a stall such as a hidden tab (no burst).
void WebDeliverTicks();
// Gets the page's audio going; called on the first key (browsers let a page
// make sound only after the player has done something).
void WebAudioUnlock();

// ---------------------------------------------------------------- display (web_display.cpp)

// Shows an indexed image (up to 720 x 400) through its own 256 colours
// (0x00RRGGBB) in place of the game's frame, until the next present.
void WebShowImage(const uint8_t* indices, int width, int height, const uint32_t* colours);
// An overlay over the picture in the game's 320 x 200 pixels (values of
// platform/surface_scaler.h); null removes it. Shown at once.
void WebSetOverlay(const uint8_t* mask, int width, int height);
// The picture again, if a palette write changed it since it was shown.
void WebFlushReshow();
bool WebGraphicsOpen();

// ---------------------------------------------------------------- closing screen (web_display.cpp)

bool WebTextScreenBegin();
bool WebTextScreenShowing();
void WebTextScreenLine(const char* line);
// Keeps the closing screen, its cursor blinking, until a press; once a run.
void WebTextScreenWait();
// A new run begins (the closing screen may be waited on again).
void WebNewRun();

// ---------------------------------------------------------------- the run (web_process.cpp)

// Thrown by PlatformExit: the page has nothing to exit to, so the run starts
// again from the title screen (web_main.cpp).
struct WebRestart {
  int Code;
};
// Writes the player's files (settings, recordings, best table) from memory
// to IndexedDB; one transaction, so a reload mid-way keeps the old set.
void WebSyncFiles();
