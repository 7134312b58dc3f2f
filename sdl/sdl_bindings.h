// Key and controller bindings: which keys and controller buttons stand for
// each action of the game and its title screen. A bound key or button makes
// the real platform deliver the key code the game already reads for that
// action (cursor left for "left", Esc for "end", F1 for "piece_set" and so
// on), so the rules and the key codes stay what they are.
//
// Settings lines name the keys of an action, separated by commas:
//
//   key_left = Left, KP4, A
//   key_piece_set = F1, ";"
//   pad_turn = A, B, DPadUp, LeftStickUp
//
// A key name means a key's place on the keyboard (its scan code), whatever
// the layout types there: "A" is the key right of Caps Lock, on QWERTY and
// AZERTY alike. A character in quotes ("a", ";", "ä"), or a single character
// other than a letter or digit, means whatever key types it; a letter then
// matches either case. "none" leaves an action without keys.
//
// Pure tables and parsing, with SDL's scan code and controller button
// numbers; nothing here needs SDL to be running.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_buffer.h"

// The actions that can be bound, in the order the settings list them.
enum class BindAction : uint8_t {
  Left,
  Right,
  Turn,
  Down,
  End,
  PieceSet,
  Speed,
  Start,
  Screenshot,  // the platform's own: saves the frame as a picture
  // The platform's own as well: pause and the music's volume.
  Pause,
  VolumeUp,
  VolumeDown,
  Mute,
};
constexpr int BindActionCount = 13;

struct BindActionInfo {
  const char* Name;  // "left": the settings are key_left and pad_left
  bool GivesKey;     // false for the screenshot, which the game never sees
  KeyEntry Code;     // what the game reads for it
  const char* KeyDefault;
  const char* PadDefault;
};
const BindActionInfo& ActionInfo(BindAction action);

// Controller inputs: SDL's buttons (0 to SDL_CONTROLLER_BUTTON_MAX - 1), then
// the two sticks' four directions and the two triggers.
enum PadInput : uint8_t {
  PadLeftStickLeft = SDL_CONTROLLER_BUTTON_MAX,
  PadLeftStickRight,
  PadLeftStickUp,
  PadLeftStickDown,
  PadRightStickLeft,
  PadRightStickRight,
  PadRightStickUp,
  PadRightStickDown,
  PadLeftTrigger,
  PadRightTrigger,
  PadInputCount,
};

// No action: the value of an unbound slot.
constexpr uint8_t Unbound = 0xFF;

struct Bindings {
  uint8_t Key[SDL_NUM_SCANCODES];  // a BindAction, or Unbound, per scan code
  uint8_t Char[256];               // per typed code page 437 character
  uint8_t Pad[PadInputCount];      // per controller input
};
// The bindings in force; the defaults until the settings file is read.
extern Bindings ActiveBindings;
void ResetBindings();
// Today's keys and buttons.
Bindings DefaultBindings();

// One settings line that concerns bindings.
struct BindingLine {
  std::string Name;   // "key_left"
  std::string Value;  // "Left, A"
  int Line = 0;       // its line number, for the reports
};
// Whether a settings name is one of the binding settings (key_* / pad_*).
bool IsBindingSetting(std::string_view name);

// The bindings that the lines ask for. Actions without a line keep their
// defaults. A line that cannot be read is reported and leaves its action at
// its default. A key or button named for two actions stays with the line that
// came first (in the order of `lines`); the later one is reported. A default that a line takes for
// another action simply moves there. Each report is one line of text
// ("line 3: key_left: ..."), to be shown on standard error.
// `effective`, when given, receives what each setting ends up with, as a
// settings value ("KP4" for key_left after key_turn took Left; "none"),
// at [pad * BindActionCount + action]. A line number of 0 is left out of
// the reports.
Bindings ResolveBindings(std::span<const BindingLine> lines, std::vector<std::string>& reports,
                         std::vector<std::string>* effective = nullptr);
// Whether `value` can be read for the binding setting `name`; why not in
// `error`.
bool CheckBindingValue(std::string_view name, std::string_view value, std::string& error);
// The settings name of an action ("key_left", "pad_left").
std::string BindingSettingName(BindAction action, bool pad);

// The action a key press stands for under `b`, or Unbound. The keypad's
// digits and point stand for their bindings only while Num Lock is off
// (with it on they type digits, which count as characters).
uint8_t KeyAction(const Bindings& b, SDL_Scancode key, uint16_t modifiers);
// The action a typed character (code page 437) stands for, or Unbound.
uint8_t CharAction(const Bindings& b, uint8_t character);
uint8_t PadAction(const Bindings& b, PadInput input);

// Whether the key code that an unbound key or character would give must be
// held back, because the game would read it as one of the actions (which
// the bindings have moved elsewhere): an action's own code, or the plain
// characters ";" and "<", which the title screen reads as F1 and F2.
bool ReservedForActions(KeyEntry code);

// Whether holding a controller input repeats its action, as a held key does:
// moves left, right and down from any input, and turns from the d-pad and the
// sticks (never from a button, so holding A turns once).
bool PadInputRepeats(PadInput input, uint8_t action);

// Names, for messages and documentation.
const char* KeyName(SDL_Scancode key);  // nullptr when the key has no name here
const char* PadInputName(PadInput input);
// The key names that settings accept, in the order of the documentation.
std::vector<std::string> KeyNames();
std::vector<std::string> PadInputNames();
