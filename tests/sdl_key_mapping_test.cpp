// From real SDL events to the game's key codes: characters from
// SDL_TEXTINPUT in code page 437, the other keys from SDL_KEYDOWN, extended
// keys as scan codes, controllers as cursor keys, Enter, Esc, F1 and F2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keeping/watch_keys.h"
#include "platform/cp437.h"
#include "platform/key_buffer.h"
#include "platform/platform.h"
#include "sdl/sdl_bindings.h"
#include "sdl/sdl_input.h"

namespace {

// Builds a key press as SDL would send it. The scancode is the key's place on the keyboard and the
// sym what the layout makes of it; they are passed apart so that a test can pair the A place with
// "q", as on an AZERTY keyboard. Without the last arguments it is a first press with no modifiers,
// which also means Num Lock off.
SDL_Event KeyDown(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
                  bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

// Takes the press of the same key and turns it into a release, so the two agree on scancode and
// sym. Type and state have to change together, as SDL sends both.
SDL_Event KeyUp(SDL_Scancode scancode, SDL_Keycode sym) {
  SDL_Event e = KeyDown(scancode, sym);
  e.type = SDL_KEYUP;
  e.key.type = SDL_KEYUP;
  e.key.state = SDL_RELEASED;
  return e;
}

// The event holds its text in an array of fixed size, so the UTF-8 bytes are copied in.
// SDL_strlcpy ends them with a zero byte and cuts what does not fit; the tests' strings are a few
// characters at most.
SDL_Event Text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}

// A controller button pressed or let go. It carries the same controller id as Axis does, so
// buttons and axes mixed in one test look like one controller.
SDL_Event Button(Uint8 button, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.type = e.type;
  e.cbutton.which = 7;
  e.cbutton.button = button;
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

// A new position of one controller axis. Sticks run from -32768 (left or up) to 32767 (right or
// down), triggers from 0 up to 32767.
SDL_Event Axis(Uint8 axis, Sint16 value) {
  SDL_Event e{};
  e.type = SDL_CONTROLLERAXISMOTION;
  e.caxis.type = e.type;
  e.caxis.which = 7;
  e.caxis.axis = axis;
  e.caxis.value = value;
  return e;
}

// The codes ReadKeyCode would give for the events, in order.
std::vector<int> Codes(const std::vector<SDL_Event>& events) {
  // One StickState serves the whole list, so a push and the easing off after it are judged
  // together; the next call to Codes starts with a centred stick again.
  StickState stick;
  KeyBuffer buffer;
  std::vector<int> codes;
  for (const SDL_Event& e : events) {
    InputAction a = MapSdlEvent(e, stick);
    // An extended key is one entry going in and two codes coming out: the Left key is pushed once
    // and read back as 0, 75. Emptying the buffer after each event keeps the result from depending
    // on how many keys it can hold.
    for (int i = 0; i < a.Count; ++i) buffer.Push(a.Keys[i]);
    while (buffer.HasCode()) codes.push_back(buffer.TakeCode());
  }
  return codes;
}

// The vector is named in full to pick the overload above. With bare braces around one event the
// call would choose this function again and never end.
std::vector<int> Codes(const SDL_Event& e) { return Codes(std::vector<SDL_Event>{e}); }

using V = std::vector<int>;

// A press of a letter reaches the program twice, as a key and as text. The text alone may count,
// or one press would give two codes; the last check shows that the key down by itself gives none.
TEST(SdlKeyMapping, TypedLetterGivesOneCodeFromTheTextEvent) {
  // What SDL sends for one press of "a": key down, text, key up.
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_A, SDLK_a), Text("a"), KeyUp(SDL_SCANCODE_A, SDLK_a)}),
            V{'a'});
  // The sym stays SDLK_a with Shift held, so the capital can come only from the text event.
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT), Text("A")}), V{'A'});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_A, SDLK_a)), V{});
}

// 59 and 60 are also the scan codes of F1 and F2. A leading 0 is what tells them apart: {59} is
// the semicolon, {0, 59} is F1.
TEST(SdlKeyMapping, SemicolonAndLessThanAreTheirCharacters) {
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON), Text(";")}), V{59});
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS), Text("<")}), V{60});
}

// Space could be taken from the key down as well as from the text, so the whole sequence is played
// to see that one press gives a single 32.
TEST(SdlKeyMapping, SpaceComesOnceAsThirtyTwo) {
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" "),
                   KeyUp(SDL_SCANCODE_SPACE, SDLK_SPACE)}),
            V{32});
}

// SDL sends no text event for these keys, so their key down has to give the code. They are single
// codes with no leading 0, and both Enter keys give 13.
TEST(SdlKeyMapping, ControlKeysComeFromKeyDown) {
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)), V{27});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN)), V{13});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)), V{13});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)), V{8});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_TAB, SDLK_TAB)), V{9});
}

// Each letter travels as UTF-8 and must come out as one code: "ä" is the bytes C3 A4, decoded to
// U+00E4 and then looked up as 0x84. This needs the source to be compiled with its strings in
// UTF-8.
TEST(SdlKeyMapping, NationalLettersInCodePage437) {
  EXPECT_EQ(Codes(Text("ä")), V{0x84});
  EXPECT_EQ(Codes(Text("å")), V{0x86});
  EXPECT_EQ(Codes(Text("ö")), V{0x94});
  EXPECT_EQ(Codes(Text("Ä")), V{0x8E});
  EXPECT_EQ(Codes(Text("Ö")), V{0x99});
  EXPECT_EQ(Codes(Text("ü")), V{0x81});
  EXPECT_EQ(Codes(Text("é")), V{0x82});
  EXPECT_EQ(Codes(Text("ß")), V{0xE1});
  EXPECT_EQ(Codes(Text("£")), V{0x9C});
  EXPECT_EQ(Codes(Text("½")), V{0xAB});
  EXPECT_EQ(Codes(Text("°")), V{0xF8});
}

// A dropped character gives an empty list, not a substitute such as a question mark. The note
// would be 13 in code page 437, the same as Enter, and the smiling face 1.
TEST(SdlKeyMapping, CharactersOutsideCodePage437AreDropped) {
  EXPECT_EQ(Codes(Text("€")), V{});
  EXPECT_EQ(Codes(Text("ő")), V{});
  EXPECT_EQ(Codes(Text("😀")), V{});
  // Symbols that code page 437 draws in 1..31 would read as keys; dropped.
  EXPECT_EQ(Codes(Text("♪")), V{});
  EXPECT_EQ(Codes(Text("☺")), V{});
}

// An input method or a paste-like source can put several characters into one event. The euro sign
// in the middle is skipped without losing the "b" behind it.
TEST(SdlKeyMapping, TextWithSeveralCharactersGivesEach) {
  EXPECT_EQ(Codes(Text("aä€b")), (V{'a', 0x84, 'b'}));
}

// The 0 in front is essential: 72 alone is the letter "H" and 75 alone the letter "K". Anyone
// reading the codes has to take the second one after seeing a 0.
TEST(SdlKeyMapping, CursorAndEditingKeysAreExtended) {
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_UP, SDLK_UP)), (V{0, 72}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT)), (V{0, 75}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT)), (V{0, 77}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_DOWN, SDLK_DOWN)), (V{0, 80}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_HOME, SDLK_HOME)), (V{0, 71}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_END, SDLK_END)), (V{0, 79}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)), (V{0, 73}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)), (V{0, 81}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_INSERT, SDLK_INSERT)), (V{0, 82}));
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_DELETE, SDLK_DELETE)), (V{0, 83}));
}

TEST(SdlKeyMapping, FunctionKeys) {
  const SDL_Scancode f[12] = {SDL_SCANCODE_F1,  SDL_SCANCODE_F2,  SDL_SCANCODE_F3,
                              SDL_SCANCODE_F4,  SDL_SCANCODE_F5,  SDL_SCANCODE_F6,
                              SDL_SCANCODE_F7,  SDL_SCANCODE_F8,  SDL_SCANCODE_F9,
                              SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12};
  // The codes run on from F1 to F10 as 59 to 68, then jump to 133 and 134 for F11 and F12, so they
  // cannot be worked out by adding to 59.
  const int scan[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
  for (int i = 0; i < 12; ++i) {
    // For a key without a character the keycode is the scancode with a marker bit set, so the
    // macro gives the same value as SDLK_F1 and its neighbours.
    EXPECT_EQ(Codes(KeyDown(f[i], SDL_SCANCODE_TO_KEYCODE(f[i]))), (V{0, scan[i]})) << "F" << i + 1;
  }
}

// With no KMOD_NUM in the event the keypad stands in for the cursor and editing keys and gives
// their scan codes, so 8 is Up (72) and the period is Delete (83).
TEST(SdlKeyMapping, KeypadArrowsWithNumLockOff) {
  struct {
    SDL_Scancode Key;
    int Scan;
  } const table[] = {
      {SDL_SCANCODE_KP_8, 72},      {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_4, 75},
      {SDL_SCANCODE_KP_6, 77},      {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},
      {SDL_SCANCODE_KP_9, 73},      {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
      {SDL_SCANCODE_KP_PERIOD, 83},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Codes(KeyDown(row.Key, SDL_SCANCODE_TO_KEYCODE(row.Key))), (V{0, row.Scan}));
  }
}

// With Num Lock on the key down must stay silent and leave the character to the text event;
// otherwise keypad 8 would both move and type.
TEST(SdlKeyMapping, KeypadDigitsWithNumLockOnAreText) {
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM), Text("8")}), V{'8'});
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, KMOD_NUM), Text(".")}), V{'.'});
}

// A repeat arrives as another key down with its repeat mark set. For Left each one gives the pair
// again, so three events make six numbers; a letter repeats through its text events while its key
// downs still give nothing.
TEST(SdlKeyMapping, OperatingSystemRepeatGivesRepeatedCodes) {
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT),
                   KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true),
                   KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true)}),
            (V{0, 75, 0, 75, 0, 75}));
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_X, SDLK_x), Text("x"),
                   KeyDown(SDL_SCANCODE_X, SDLK_x, KMOD_NONE, true), Text("x")}),
            (V{'x', 'x'}));
}

// Either Alt with either Enter asks for the switch, and Count stays 0 so that the game does not
// see an Enter as well. The repeat must not toggle, or the window would flicker between its two
// modes while the keys are held.
TEST(SdlKeyMapping, AltEnterTogglesFullscreenAndIsNotAKey) {
  StickState stick;
  InputAction a = MapSdlEvent(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT), stick);
  EXPECT_TRUE(a.ToggleFullscreen);
  EXPECT_EQ(a.Count, 0);
  a = MapSdlEvent(KeyDown(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_RALT), stick);
  EXPECT_TRUE(a.ToggleFullscreen);
  EXPECT_EQ(a.Count, 0);
  // Held down, it toggles once.
  a = MapSdlEvent(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, true), stick);
  EXPECT_FALSE(a.ToggleFullscreen);
  EXPECT_EQ(a.Count, 0);
  // Enter alone is Enter.
  a = MapSdlEvent(KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN), stick);
  EXPECT_FALSE(a.ToggleFullscreen);
  EXPECT_EQ(a.Count, 1);
}

// Releases matter for keys not at all and modifiers only through the events of other keys, so
// neither puts a code in the buffer.
TEST(SdlKeyMapping, KeyUpAndModifiersAloneGiveNothing) {
  EXPECT_EQ(Codes(KeyUp(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)), V{});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT)), V{});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_LALT, SDLK_LALT)), V{});
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR)), V{});
}

// The buttons give the same codes as keys do, so the game needs no knowledge of controllers. A and
// B share 72 with the d-pad's Up. Each call has its own StickState, so no trigger is held here;
// that is why X gives nothing and the shoulders are F1 and F2.
TEST(SdlKeyMapping, ControllerButtons) {
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_DPAD_UP)), (V{0, 72}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)), (V{0, 80}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT)), (V{0, 75}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)), (V{0, 77}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_A)), (V{0, 72}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_B)), (V{0, 72}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_START)), V{13});
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_BACK)), V{27});
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)), (V{0, 59}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)), (V{0, 60}));
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_X)), V{});
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false)), V{});
}

// SDL does not repeat controller buttons, so a direction reports when it starts and ends being
// held, by its bare scan code, for DirectionRepeat to use. 0 means no hold: A gives the code of Up
// too, but does not repeat it.
TEST(SdlKeyMapping, DpadHoldsForRepeat) {
  StickState stick;
  InputAction down = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), stick);
  EXPECT_EQ(down.HoldStart, 75);
  InputAction up = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false), stick);
  EXPECT_EQ(up.HoldEnd, 75);
  EXPECT_EQ(up.Count, 0);
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_A), stick).HoldStart, 0);
}

// The steps share one StickState and build on each other, so their order matters. A push to -20000
// counts, easing to -12000 still holds it, and only -3000 lets go. The gap between pressing and
// releasing keeps a trembling stick from giving a burst of keys.
TEST(SdlKeyMapping, LeftStickWithHysteresis) {
  StickState stick;
  InputAction a = MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000), stick);
  EXPECT_EQ(a.Count, 1);
  EXPECT_EQ(a.Keys[0], KeyEntry::Scan(75));
  EXPECT_EQ(a.HoldStart, 75);
  // Still pushed, or easing off but not yet back in the middle: nothing new.
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), stick).Count, 0);
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, -12000), stick).Count, 0);
  a = MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, -3000), stick);
  EXPECT_EQ(a.Count, 0);
  EXPECT_EQ(a.HoldEnd, 75);
  // The stick was let go at -3000, so this is a fresh push to the other side.
  a = MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767), stick);
  EXPECT_EQ(a.Keys[0], KeyEntry::Scan(77));
  // A flick straight across lets go of one side and pushes the other.
  a = MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768), stick);
  // One event carries both halves of the flick, the end of Right (77) and the start of Left (75),
  // because the stick was not reported in the middle.
  EXPECT_EQ(a.HoldEnd, 77);
  EXPECT_EQ(a.HoldStart, 75);
  EXPECT_EQ(a.Keys[0], KeyEntry::Scan(75));
  // Up and down on the other axis; the right stick does nothing.
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, -20000), stick).Keys[0],
            KeyEntry::Scan(72));
  // The horizontal axis is still held to the left during these checks, so they also show that each
  // axis keeps its own state. Back at 0 the stick gives no key, which clears the way for Down.
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, 0), stick).Count, 0);
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_LEFTY, 20000), stick).Keys[0], KeyEntry::Scan(80));
  EXPECT_EQ(MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_RIGHTX, 32767), stick).Count, 0);
}

// The first repeat comes 250 after the press and the following ones 60 apart: pressed at 1000, due
// at 1250 and 1310. Nothing is due at 1000 itself, since MapSdlEvent has already given the key for
// the press.
TEST(SdlKeyMapping, HeldDirectionRepeats) {
  DirectionRepeat r;
  InputAction press;
  press.HoldStart = 80;
  r.Apply(press, 1000);
  EXPECT_EQ(r.Due(1000), 0);
  EXPECT_EQ(r.Due(1249), 0);
  // What is left until the next repeat, 1250 - 1200 = 50, so that a caller knows how long it may
  // sleep.
  EXPECT_EQ(r.Wait(1200), 50u);
  EXPECT_EQ(r.Due(1250), 80);
  EXPECT_EQ(r.Due(1251), 0);
  EXPECT_EQ(r.Due(1310), 80);
  // A late check repeats once and carries on from then.
  EXPECT_EQ(r.Due(5000), 80);
  // The next repeat counts from the late check, 5000 + 60 = 5060. The repeats missed since 1310
  // are not made up for, or the piece would leap after a stall.
  EXPECT_EQ(r.Due(5001), 0);
  EXPECT_EQ(r.Due(5060), 80);
  // Letting go of another direction keeps this one; letting go of it stops.
  InputAction other;
  // Only the end of the direction now repeating may stop it. When a player rolls from Left to
  // Down, Left can be released after Down is pressed, and Down has to go on.
  other.HoldEnd = 75;
  r.Apply(other, 5070);
  EXPECT_EQ(r.Due(5120), 80);
  InputAction release;
  release.HoldEnd = 80;
  r.Apply(release, 5130);
  EXPECT_EQ(r.Due(9000), 0);
  // The largest value means that no repeat is pending, so a caller must treat it as having no
  // limit and not add it to a time.
  EXPECT_EQ(r.Wait(9000), UINT64_MAX);
}

// The characters from 32 to 126 keep their numbers. Control characters and 127 give -1 even though
// Tab and Backspace are keys of the game's input: those come from key downs, not from text.
TEST(Cp437, PrintableAsciiIsItself) {
  for (char32_t c = 32; c < 127; ++c) EXPECT_EQ(UnicodeToCp437(c), static_cast<int>(c));
  EXPECT_EQ(UnicodeToCp437(127), -1);
  EXPECT_EQ(UnicodeToCp437(9), -1);
  EXPECT_EQ(UnicodeToCp437(0), -1);
}

TEST(Cp437, UpperHalfRoundTrip) {
  // A few well-known places of the upper half.
  EXPECT_EQ(UnicodeToCp437(U'Ç'), 0x80);
  EXPECT_EQ(UnicodeToCp437(U'ä'), 0x84);
  EXPECT_EQ(UnicodeToCp437(U'å'), 0x86);
  EXPECT_EQ(UnicodeToCp437(U'ö'), 0x94);
  EXPECT_EQ(UnicodeToCp437(U'ñ'), 0xA4);
  EXPECT_EQ(UnicodeToCp437(U'█'), 0xDB);
  EXPECT_EQ(UnicodeToCp437(U'α'), 0xE0);
  EXPECT_EQ(UnicodeToCp437(U'■'), 0xFE);
  // The no-break space has its own place at the very end of the code page and is not folded into
  // the ordinary space, 32.
  EXPECT_EQ(UnicodeToCp437(0x00A0), 0xFF);
  // The sharp s gives 0xE1 as well, so two characters share this code and it cannot be turned back
  // into one certain character.
  EXPECT_EQ(UnicodeToCp437(U'β'), 0xE1);  // typed for the German sharp s's place
  EXPECT_EQ(UnicodeToCp437(U'ő'), -1);
}

// The characters take 1, 2, 3 and 4 bytes, so the position moves through 0, 1, 3, 6 and 10. At 10
// stands a lead byte with no second byte after it. The bytes are written as escapes because half a
// character cannot be typed; sizeof counts the closing zero, which is read as the end.
TEST(Cp437, Utf8Decoding) {
  const char text[] = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xC3";
  size_t at = 0;
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), U'a');
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), U'ä');
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), U'€');
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), U'😀');
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), 0xFFFDu);  // cut short
  EXPECT_EQ(NextUtf8Character(text, sizeof text, at), 0u);
  // These two bytes would decode to 0x2F, the slash, which fits in one byte. UTF-8 allows only the
  // shortest form, so the longer one must count as broken.
  const char overlong[] = "\xC0\xAF";
  at = 0;
  EXPECT_EQ(NextUtf8Character(overlong, sizeof overlong, at), 0xFFFDu);
}

}  // namespace

namespace {

// For these keys the action's fields carry the result and Count stays 0. The volume is a step, 1
// up or -1 down, while pause and mute are plain requests. They are tested with their text events
// because the keypad's plus and minus also type a character.
TEST(SdlKeyMapping, PlatformKeysNeverReachTheGame) {
  struct Case {
    SDL_Event Event;
    const char* Text;  // the text event SDL sends right after, or nullptr
    bool Pause, Mute;
    int Volume;
  };
  const Case cases[] = {
      {KeyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE), nullptr, true, false, 0},
      {KeyDown(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), "+", false, false, 1},
      {KeyDown(SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, KMOD_NUM), "-", false, false, -1},
      {KeyDown(SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP), nullptr, false, false, 1},
      {KeyDown(SDL_SCANCODE_AUDIOMUTE, SDLK_AUDIOMUTE), nullptr, false, true, 0},
      {KeyDown(SDL_SCANCODE_MUTE, SDLK_MUTE), nullptr, false, true, 0},
      // Held, the volume keeps moving; pause and mute act once.
      {KeyDown(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, KMOD_NONE, true), "+", false, false, 1},
      {KeyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_NONE, true), nullptr, false, false, 0},
  };
  for (const Case& c : cases) {
    // A new state for each case, but the same one for the key and its text: a text event does not
    // say which key typed it, so only the key down before it shows that this "+" belongs to the
    // keypad.
    StickState stick;
    InputAction a = MapSdlEvent(c.Event, stick);
    const int scan = c.Event.key.keysym.scancode;
    EXPECT_EQ(a.Count, 0) << scan;
    EXPECT_EQ(a.Pause, c.Pause) << scan;
    EXPECT_EQ(a.Mute, c.Mute) << scan;
    EXPECT_EQ(a.Volume, c.Volume) << scan;
    // A change of volume must not count as the press that ends a pause or leaves the closing
    // screen.
    EXPECT_FALSE(a.Press) << scan;
    if (c.Text) {
      EXPECT_EQ(MapSdlEvent(Text(c.Text), stick).Count, 0) << "the text of " << scan;
    }
  }
  // The text of the next ordinary key still comes through.
  EXPECT_EQ(
      Codes({KeyDown(SDL_SCANCODE_PAUSE, SDLK_PAUSE), KeyDown(SDL_SCANCODE_A, SDLK_a), Text("a")}),
      V{'a'});
  // The main keyboard's plus and minus are the game's characters.
  EXPECT_EQ(Codes({KeyDown(SDL_SCANCODE_EQUALS, SDLK_PLUS, KMOD_LSHIFT), Text("+")}), V{'+'});
}

// Press is separate from the codes: the key down of A sets it although its Count is 0, the letter
// coming later as text. Repeats are left out so that a key still held when the pause begins does
// not end it at once.
TEST(SdlKeyMapping, PressesThatEndAPauseOrTheClosingScreen) {
  StickState stick;
  EXPECT_TRUE(MapSdlEvent(KeyDown(SDL_SCANCODE_A, SDLK_a), stick).Press);
  EXPECT_TRUE(MapSdlEvent(KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), stick).Press);
  EXPECT_TRUE(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_A), stick).Press);
  // A modifier alone (Alt of Alt+Tab, say) and a key's repeat are not.
  EXPECT_FALSE(MapSdlEvent(KeyDown(SDL_SCANCODE_LALT, SDLK_LALT), stick).Press);
  EXPECT_FALSE(MapSdlEvent(KeyDown(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT), stick).Press);
  EXPECT_FALSE(MapSdlEvent(KeyDown(SDL_SCANCODE_A, SDLK_a, KMOD_NONE, true), stick).Press);
  EXPECT_FALSE(MapSdlEvent(KeyUp(SDL_SCANCODE_A, SDLK_a), stick).Press);
}

// The left trigger works like a Shift key for the controller: while it is held the shoulders
// change the volume and X mutes. Its state is kept in the StickState, so the events must go
// through the same one in this order.
TEST(SdlKeyMapping, ControllerPauseAndVolumeWithTheLeftTrigger) {
  StickState stick;
  InputAction y = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_Y), stick);
  EXPECT_TRUE(y.Pause);
  EXPECT_EQ(y.Count, 0);
  // Without the trigger the shoulders are F1 and F2.
  EXPECT_EQ(Codes(Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER)), (V{0, 59}));
  MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000), stick);
  EXPECT_TRUE(stick.Trigger);
  InputAction down = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), stick);
  EXPECT_EQ(down.Volume, -1);
  EXPECT_EQ(down.Count, 0);
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), stick).Volume, 1);
  InputAction mute = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_X), stick);
  EXPECT_TRUE(mute.Mute);
  // Mute by controller is no press either, just as with the keyboard's mute key.
  EXPECT_FALSE(mute.Press);
  // Other buttons keep their meaning with the trigger held.
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_A), stick).Count, 1);
  MapSdlEvent(Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 100), stick);
  EXPECT_FALSE(stick.Trigger);
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), stick).Volume, 0);
}

// The bindings of a few settings lines, in force for one test.
struct BoundFor {
  // Replaces the bindings in force for the whole program, not just for this test. An empty list
  // gives the default bindings. The reports are not looked at, so a mistyped line would show only
  // through the codes that come out.
  explicit BoundFor(std::vector<BindingLine> lines) {
    std::vector<std::string> reports;
    ActiveBindings = ResolveBindings(lines, reports);
  }
  // Putting this in the destructor restores the defaults even when an ASSERT leaves the test
  // early; the tests that use no BoundFor rely on finding them.
  ~BoundFor() { ResetBindings(); }
};

TEST(SdlKeyMapping, ReboundKeysGiveTheActionsCodesAndTheOldOnesNothing) {
  struct Case {
    // The lines are split at semicolons, so a value in this table cannot itself contain one.
    const char* Lines;  // "name=value;name=value"
    std::vector<SDL_Event> Events;
    V Codes;
  };
  const SDL_Scancode kA = SDL_SCANCODE_A;
  // Rows with several events list all the codes together, so an event that must give nothing shows
  // by its absence. In the right trigger's row 20000 presses, 12000 still holds, 0 lets go and
  // 32767 presses again: four events, two codes of 27. A key bound to the piece set or the speed
  // gives the extended code, {0, 59} or {0, 60}, not the character's.
  const Case cases[] = {
      // A key by its place; its own text is not typed as well.
      {"key_left=A", {KeyDown(kA, SDLK_a), Text("a")}, V{0, 75}},
      {"key_left=A", {KeyDown(kA, SDLK_q), Text("q")}, V{0, 75}},  // AZERTY
      {"key_left=A", {KeyDown(kA, SDLK_a, KMOD_NONE, true), Text("a")}, V{0, 75}},
      // The default keys of a moved action give nothing.
      {"key_left=A", {KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT)}, V{}},
      {"key_left=A", {KeyDown(SDL_SCANCODE_KP_4, SDLK_KP_4)}, V{}},
      // Unless kept.
      {"key_left=Left, A", {KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT)}, V{0, 75}},
      // Other actions and keys are untouched.
      {"key_left=A",
       {KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT), KeyDown(SDL_SCANCODE_B, SDLK_b), Text("b")},
       V{0, 77, 'b'}},
      // A character, whatever key types it, in either case.
      {"key_turn=\"w\"", {KeyDown(SDL_SCANCODE_Z, SDLK_w), Text("w")}, V{0, 72}},
      {"key_turn=\"w\"", {KeyDown(SDL_SCANCODE_Z, SDLK_w, KMOD_LSHIFT), Text("W")}, V{0, 72}},
      {"key_turn=\"w\"", {KeyDown(SDL_SCANCODE_UP, SDLK_UP)}, V{}},
      // ";" and "<" stay themselves for the title screen; without their
      // binding they give nothing, as F1 does once moved.
      {"", {KeyDown(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON), Text(";")}, V{59}},
      {"key_piece_set=F1", {KeyDown(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON), Text(";")}, V{}},
      {"key_piece_set=F1", {KeyDown(SDL_SCANCODE_F1, SDLK_F1)}, V{0, 59}},
      {"key_piece_set=Tab",
       {KeyDown(SDL_SCANCODE_F1, SDLK_F1), KeyDown(SDL_SCANCODE_TAB, SDLK_TAB)},
       V{0, 59}},
      {"key_speed=\"+\"", {KeyDown(SDL_SCANCODE_EQUALS, SDLK_PLUS), Text("+")}, V{0, 60}},
      // End and start: Esc and Enter move with them.
      {"key_end=Q",
       {KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), KeyDown(SDL_SCANCODE_Q, SDLK_q), Text("q")},
       V{27}},
      {"key_start=Space",
       {KeyDown(SDL_SCANCODE_RETURN, SDLK_RETURN), KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE),
        Text(" ")},
       V{13}},
      // The keypad follows Num Lock.
      {"key_turn=KP5", {KeyDown(SDL_SCANCODE_KP_5, SDLK_KP_5)}, V{0, 72}},
      {"key_turn=KP5", {KeyDown(SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM), Text("5")}, V{'5'}},
      // Controllers.
      {"pad_turn=X", {Button(SDL_CONTROLLER_BUTTON_A), Button(SDL_CONTROLLER_BUTTON_X)}, V{0, 72}},
      {"pad_end=RightTrigger",
       {Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 20000),
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 12000), Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0),
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)},
       V{27, 27}},
      {"pad_left=RightStickLeft",
       {Axis(SDL_CONTROLLER_AXIS_RIGHTX, -20000), Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000)},
       V{0, 75}},
  };
  for (const Case& c : cases) {
    std::vector<BindingLine> lines;
    std::string text = c.Lines;
    // Cuts the text into lines. "key_left=Left, A" has no semicolon, so the end is its length, 16;
    // the equals sign at 8 gives the name "key_left" and the value "Left, A", and the next start,
    // 17, ends the loop. An empty text gives no lines and so the default bindings.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      const size_t eq = line.find('=');
      // Each part must contain an equals sign, since the name is taken from before it and the
      // value from after it.
      lines.push_back({line.substr(0, eq), line.substr(eq + 1), 1});
      start = end + 1;
    }
    // Made inside the loop so that the defaults are back before the next row; otherwise one row's
    // bindings could hide a mistake in another.
    BoundFor bound(lines);
    EXPECT_EQ(Codes(c.Events), c.Codes) << c.Lines;
  }
}

// While a recording is watched the keys are the watcher's own: with turn
// bound to W, Up still speeds the playback up and W gives no turn; the
// game's other bindings are left out as well, the platform's own kept.
struct WatcherKeysFor {
  // The switch holds for the whole input code, like the bindings, so it too is undone by a
  // destructor and cannot leak into the next test.
  WatcherKeysFor() { SdlInputWatcherKeys(true); }
  ~WatcherKeysFor() { SdlInputWatcherKeys(false); }
};

// Walks the events as Codes does but asks what each key means to the watcher, without a KeyBuffer.
// A key that means nothing there still adds a None, while a key the platform keeps for itself adds
// no entry at all, so {None} and {} are different results.
std::vector<WatchControl> Controls(const std::vector<SDL_Event>& events) {
  StickState stick;
  std::vector<WatchControl> controls;
  for (const SDL_Event& e : events) {
    InputAction a = MapSdlEvent(e, stick);
    for (int i = 0; i < a.Count; ++i) controls.push_back(WatchControlOf(a.Keys[i]));
  }
  return controls;
}

TEST(SdlKeyMapping, WhileWatchingTheKeysAreTheWatchersWhateverTheBindings) {
  using W = std::vector<WatchControl>;
  const SDL_Scancode kW = SDL_SCANCODE_W;
  struct Case {
    std::vector<BindingLine> Lines;
    std::vector<SDL_Event> Events;
    W Controls;
  };
  // A letter counts through its text alone, so S gives one Step, not two. P bound to pause gives
  // an empty list, as the platform takes both its key and its text. In the last row six buttons
  // give five controls, because Start has no meaning for the watcher.
  const Case cases[] = {
      {{{"key_turn", "W", 1}}, {KeyDown(SDL_SCANCODE_UP, SDLK_UP)}, W{WatchControl::Faster}},
      {{{"key_turn", "W", 1}}, {KeyDown(kW, SDLK_w), Text("w")}, W{WatchControl::None}},
      {{{"key_turn", "\"w\"", 1}}, {KeyDown(kW, SDLK_w), Text("w")}, W{WatchControl::None}},
      {{{"key_turn", "W", 1}},
       {KeyDown(SDL_SCANCODE_KP_8, SDLK_KP_8), KeyDown(SDL_SCANCODE_KP_2, SDLK_KP_2)},
       W{WatchControl::Faster, WatchControl::Slower}},
      // A key bound for the game keeps its watcher's meaning.
      {{{"key_down", "S", 1}}, {KeyDown(SDL_SCANCODE_S, SDLK_s), Text("s")}, W{WatchControl::Step}},
      {{{"key_left", "Right", 1}},
       {KeyDown(SDL_SCANCODE_RIGHT, SDLK_RIGHT), KeyDown(SDL_SCANCODE_LEFT, SDLK_LEFT)},
       W{WatchControl::SkipOn, WatchControl::SkipBack}},
      {{{"key_end", "Q", 1}},
       {KeyDown(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), KeyDown(SDL_SCANCODE_Q, SDLK_q), Text("q")},
       W{WatchControl::Stop, WatchControl::None}},
      {{{"key_speed", "\"+\"", 1}},
       {KeyDown(SDL_SCANCODE_EQUALS, SDLK_PLUS, KMOD_LSHIFT), Text("+")},
       W{WatchControl::Faster}},
      {{{"key_start", "Space", 1}},
       {KeyDown(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")},
       W{WatchControl::Pause}},
      {{},
       {KeyDown(SDL_SCANCODE_END, SDLK_END), KeyDown(SDL_SCANCODE_HOME, SDLK_HOME)},
       W{WatchControl::ToEnd, WatchControl::ToStart}},
      // The platform's own keys stay the platform's: keypad plus is the volume.
      {{}, {KeyDown(SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS), Text("+")}, W{}},
      {{{"key_pause", "P", 1}}, {KeyDown(SDL_SCANCODE_P, SDLK_p), Text("p")}, W{}},
      // A controller: the d-pad and the left stick as the cursor keys, A
      // pauses, B one turn, the shoulders to the start and the end, Back stops.
      {{{"pad_turn", "DPadDown", 1}},
       {Button(SDL_CONTROLLER_BUTTON_DPAD_UP), Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN)},
       W{WatchControl::Faster, WatchControl::Slower}},
      {{},
       {Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000), Axis(SDL_CONTROLLER_AXIS_LEFTX, 0),
        Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000)},
       W{WatchControl::SkipOn, WatchControl::SkipBack}},
      {{},
       {Button(SDL_CONTROLLER_BUTTON_A), Button(SDL_CONTROLLER_BUTTON_B),
        Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER),
        Button(SDL_CONTROLLER_BUTTON_BACK), Button(SDL_CONTROLLER_BUTTON_START)},
       W{WatchControl::Pause, WatchControl::Step, WatchControl::ToStart, WatchControl::ToEnd,
         WatchControl::Stop}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    // The bindings are set first and the watcher's keys switched on over them, the order in which
    // a real playback would find them. They are undone in reverse, so the watch ends before the
    // bindings are reset.
    BoundFor bound(cases[i].Lines);
    WatcherKeysFor watching;
    EXPECT_EQ(Controls(cases[i].Events), cases[i].Controls) << "case " << i;
  }
  // Out of the playback the bindings are in force again.
  BoundFor bound({{"key_turn", "W", 1}});
  // This shows that watching only sets the bindings aside: Up gives nothing and W the turn, as
  // bound, with no new call to ResolveBindings after the switch.
  EXPECT_EQ(Codes(KeyDown(SDL_SCANCODE_UP, SDLK_UP)), V{});
  EXPECT_EQ(Codes({KeyDown(kW, SDLK_w), Text("w")}), (V{0, 72}));
}

// The watcher's keys wait only for the watcher: ending the watch drops
// them, so none reaches the game that follows.
TEST(SdlKeyMapping, TheWatchersKeysAreDroppedWhenTheWatchEnds) {
  // Unlike the tests above, this one goes through SdlInputEvent and the queue the game itself
  // reads, because what is checked is what stays in that queue.
  BoundFor bound({{"key_turn", "W", 1}});
  SdlInputWatcherKeys(true);
  for (const SDL_Event& e :
       {KeyDown(SDL_SCANCODE_UP, SDLK_UP), KeyDown(SDL_SCANCODE_W, SDLK_w), Text("w")})
    SdlInputEvent(e, true);
  // Three events were sent but only two keys are waiting: the key down of W adds nothing, and its
  // text adds the "w". Up is read as two codes, so three reads empty the queue.
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), ScanCode::Up);
  EXPECT_EQ(ReadKeyCode(), 'w');
  // Another "w" is queued and left unread on purpose, so that there is something to drop when the
  // watch ends.
  SdlInputEvent(KeyDown(SDL_SCANCODE_W, SDLK_w), true);
  SdlInputEvent(Text("w"), true);
  SdlInputWatcherKeys(false);
  EXPECT_FALSE(KeyWaiting());
}

// The repeat belongs to the action, not to the button: X bound to left now reports a hold of 75,
// while A bound to turn reports none.
TEST(SdlKeyMapping, BoundControllerInputsRepeatAndTheScreenshotKeyIsThePlatforms) {
  BoundFor bound({{"pad_left", "X", 1}, {"pad_turn", "A", 2}, {"key_screenshot", "F12", 3}});
  StickState stick;
  InputAction x = MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_X), stick);
  EXPECT_EQ(x.HoldStart, 75);
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_X, false), stick).HoldEnd, 75);
  EXPECT_EQ(MapSdlEvent(Button(SDL_CONTROLLER_BUTTON_A), stick).HoldStart, 0);
  // F12 would otherwise give the game {0, 134}; bound to the screenshot it gives no code. Its
  // repeat takes no second picture, and Print Screen stops working once the action has moved to
  // another key.
  InputAction shot = MapSdlEvent(KeyDown(SDL_SCANCODE_F12, SDLK_F12), stick);
  EXPECT_TRUE(shot.Screenshot);
  EXPECT_EQ(shot.Count, 0);
  EXPECT_FALSE(MapSdlEvent(KeyDown(SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, true), stick).Screenshot);
  EXPECT_FALSE(MapSdlEvent(KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), stick).Screenshot);
}

// No BoundFor here, so this depends on the default bindings being in force, which each test that
// changes them restores when it ends.
TEST(SdlKeyMapping, PrintScreenTakesAScreenshotByDefault) {
  StickState stick;
  InputAction shot = MapSdlEvent(KeyDown(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN), stick);
  EXPECT_TRUE(shot.Screenshot);
  EXPECT_EQ(shot.Count, 0);
}

}  // namespace
