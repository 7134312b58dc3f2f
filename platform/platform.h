// Everything the game asks of the machine it runs on, in the game's own terms:
// the 320 x 200 indexed display and its colour registers, the keyboard as
// character and scan codes, the text console and the exit code, the data
// file, the time of day, and the sound kit with its retrace-synchronised
// timer.
//
// Each backend implements all of it, and a program links exactly one: the
// desktop's on SDL2 and libxmp (sdl/), the browser's on emscripten (web/),
// and the scripted one used by tests and tools (scripted/). The key codes
// are in platform/scan_codes.h, the exit codes in platform/exit_codes.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------- display

constexpr int ScreenWidth = 320;
constexpr int ScreenHeight = 200;
constexpr int ScreenBytes = ScreenWidth * ScreenHeight;

// Switch to the 320 x 200 mode with 256 colours (opens the window).
void PlatformGraphicsMode();
// Return to the text console (closes the window).
void PlatformTextMode();
// Show 64000 palette indices, row-major, through the colour registers.
void PlatformPresent(const uint8_t* pixels);
// One colour register; components are 6-bit (0..63) and sent unchanged.
void PlatformSetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// All 256 registers from 768 6-bit components (red, green, blue per index).
void PlatformSetPalette(const uint8_t* rgb);

// ---------------------------------------------------------------- keyboard

// Is a key code waiting?
bool KeyWaiting();
// Takes the next key code, waiting for one. An ordinary key gives its
// character code (code page 437); an extended key gives 0, and the next call
// gives its scan code.
uint8_t ReadKeyCode();

// Thrown by KeyWaiting, ReadKeyCode and PlatformPresent once the player has
// closed the window or the process was asked to stop (SIGINT, SIGTERM). The
// main program catches it and ends the orderly way.
struct QuitRequest {};
bool PlatformQuitRequested();

// ---------------------------------------------------------------- console

// One line on standard output; false when the write failed.
bool PlatformWriteLine(const char* text);
// One line on standard error.
void PlatformWriteError(const char* text);
// One line below the closing screen on the window's text screen only (not
// on standard output); nothing when no text screen shows.
void PlatformTextScreenLine(const char* text);
// The names and versions of the libraries in use, for --version.
std::string PlatformLibraryVersions();
// Ends the program with the exit code. The scripted platform throws
// ScriptedExit instead, so a test can look at what happened.
[[noreturn]] void PlatformExit(int code);

// ---------------------------------------------------------------- settings

// The platform's own settings (its keys and controller buttons, its display
// options): PlatformAddSettings adds their rows to the settings file before
// it is read, PlatformSettingsRead takes them up once it has been read.
void PlatformAddSettings();
void PlatformSettingsRead();

// ---------------------------------------------------------------- files

// Opens an existing file for reading; -1 when it cannot be opened (the reason
// is dropped: the first read reports the failure). The desktop and the
// browser look a name up through the port (port/file_lookup.h): a path
// given on the command line alone, otherwise the current directory, the
// executable's, the install's data folder and $XDG_DATA_DIRS, in this order;
// the scripted platform serves the files its test gave it.
int PlatformOpenFile(const char* name);
// Reads exactly `count` bytes. Result: 0 on success, 100 when the file ends
// first, 103 for a handle that is not open, otherwise the system's error
// number.
int PlatformReadExact(int handle, void* destination, size_t count);
// Closes the file. Result: 0, 103 for a handle that is not open, or the
// system's error number.
int PlatformCloseFile(int handle);

// ---------------------------------------------------------------- time

struct TimeOfDay {
  uint8_t Hours;
  uint8_t Minutes;
  uint8_t Seconds;
  uint8_t Hundredths;
};
TimeOfDay PlatformTimeOfDay();

// ---------------------------------------------------------------- sound kit

// Every kit call gives 0 on success or an error code for KitErrorMessage.
enum KitError : int {
  KitOk = 0,
  KitErrorOpenFile = 1,       // "Unable to open file"
  KitErrorInvalidModule = 2,  // "Invalid module file"
  KitErrorOutOfMemory = 3,    // "Not enough memory"
  KitErrorDevice = 4,         // "Sound Device hardware failure"
  KitErrorTimer = 5,          // "Timer failure"
  KitErrorState = 6,          // "Invalid state"
};
const char* KitErrorMessage(int error);

using RetraceRoutine = void (*)();
struct KitModule;

int KitSetDefaults();
int KitInit();
int KitLoadModule(const char* name, KitModule** module);
int KitPlayModule(KitModule* module);
// The retrace timer: calls `during` once per display frame (about 70.086
// times a second) from its own flow of control until KitStopTimer returns.
// `before` and `start` are accepted for the kit's shape and must be null.
int KitStartTimer(uint16_t syncValue, RetraceRoutine before, RetraceRoutine start,
                  RetraceRoutine during);
int KitStopTimer();
// Whether the retrace timer runs (the game is on).
bool KitTimerRunning();
// Pauses (true) or resumes (false) the retrace timer and the music. While
// paused the routine is not called; after the resume the ticks start afresh,
// one period later, with no burst for the paused time. False when no timer
// runs.
bool KitPause(bool pause);
int KitStopModule(KitModule* module);
int KitFreeModule(KitModule* module);
int KitClose();
// The module player library's version ("4.5.0").
const char* KitLibraryVersion();
// The music's loudness from 0 (silent) to 100 (as the module is mixed), for
// the player's volume and mute; kept for a module started later.
void KitSetVolume(int volume);
