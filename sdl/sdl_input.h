// The real platform's input: SDL keyboard and game-controller events become
// the key codes of platform.h. The mapping is a pure function of the event
// (and, for the analogue stick, of that stick's last direction), so tests
// can feed it real SDL_Event structures.
//
// A typed character comes from SDL twice, as SDL_KEYDOWN and as
// SDL_TEXTINPUT. Printable characters are taken from SDL_TEXTINPUT only
// (which knows the layout, dead keys and shift), everything else from
// SDL_KEYDOWN only (SDL never sends text for control characters), so each
// press yields exactly one code.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/key_buffer.h"

struct InputAction {
  int Count = 0;  // keys to queue, in order
  KeyEntry Keys[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  // Keys the platform acts on itself; none of them reaches the game.
  bool ToggleFullscreen = false;  // Alt+Enter
  bool Pause = false;
  int Volume = 0;  // -1 softer, +1 louder
  bool Mute = false;
  bool Screenshot = false;
  // A key (not a modifier alone, not a repeat) or a controller button was
  // pressed: what resumes a pause and ends the closing screen in the window.
  bool Press = false;
  // A controller direction (a cursor key's scan code) that became held or
  // was let go, for the platform's repeat of held directions; 0 for none.
  uint8_t HoldStart = 0;
  uint8_t HoldEnd = 0;
};

// A controller's sticks, each axis -1, 0 or +1, and its triggers, held or
// not (while the left trigger is held and has no binding, the shoulder
// buttons are the volume and X is mute).
struct StickState {
  int8_t X = 0;
  int8_t Y = 0;
  bool Trigger = false;
  int8_t RightX = 0;
  int8_t RightY = 0;
  bool RightTrigger = false;
};

// The stick counts as pushed beyond this deflection and as back in the
// middle below StickRelease (out of 32767).
constexpr int StickPress = 16000;
constexpr int StickRelease = 8000;

// What one SDL event means to the game, under the bindings in force
// (ActiveBindings), or to the watcher of a recording while
// SdlInputWatcherKeys is on. `stick` is the state of the stick of
// the controller that sent the event (axis events change it; button events
// read its trigger). A platform key's own text event, which SDL sends right
// after its key-down (keypad + types "+"), is dropped as well.
InputAction MapSdlEvent(const SDL_Event& event, StickState& stick);

// The input side of the event pump (sdl/sdl_events.cpp): controllers
// come and go, and every other event is mapped. The keys are queued unless
// `deliver` is false (while paused, keys never reach the game).
InputAction SdlInputEvent(const SDL_Event& event, bool deliver);
// The repeat of a held controller direction, when due.
void SdlInputRepeat();
// Milliseconds until the next repeat is due.
uint64_t SdlInputRepeatWait();
// Forgets waiting keys and held directions.
void SdlInputDropKeys();
// While a recording is watched (on): every key gives the code it gives with
// no binding in force, a controller the watcher's fixed codes (the d-pad and
// the left stick as the cursor keys, A Space, B ".", the shoulders Home and
// End, Back Esc); the platform's own actions keep their bindings. Either
// way the keys waiting are dropped.
void SdlInputWatcherKeys(bool on);

// Repeat of a held controller direction, as the keyboard's own repeat does
// for held keys: after RepeatDelay, every RepeatInterval (milliseconds).
struct DirectionRepeat {
  static constexpr uint64_t RepeatDelay = 250;
  static constexpr uint64_t RepeatInterval = 60;
  uint8_t Held = 0;  // scan code, 0 when nothing is held
  uint64_t Next = 0;

  void Apply(const InputAction& action, uint64_t now);
  // The scan code to repeat at `now`, or 0.
  uint8_t Due(uint64_t now);
  // Milliseconds until the next repeat (a large number when none is held).
  uint64_t Wait(uint64_t now) const;
};
