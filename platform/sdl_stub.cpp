// Placeholder until the SDL2 platform is written: a machine with no display.
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"

// Answers the platform calls without a display: entering graphics mode ends the program with exit
// code 1, while presents and palette writes do nothing.
void PlatformGraphicsMode() {
  std::fputs("morvelin: no display available\n", stderr);
  std::exit(1);
}
void PlatformTextMode() {}
void PlatformPresent(const uint8_t*) {}
void PlatformSetColour(uint8_t, uint8_t, uint8_t, uint8_t) {}
void PlatformSetPalette(const uint8_t*) {}
bool KeyWaiting() { return false; }
// Returns at once instead of waiting, although KeyWaiting never reports a key.
uint8_t ReadKeyCode() { return 27; }
bool PlatformQuitRequested() { return false; }
bool PlatformWriteLine(const char* text) { return std::puts(text) >= 0; }
void PlatformWriteError(const char* text) { std::fprintf(stderr, "%s\n", text); }
void PlatformExit(int code) { std::exit(code); }
int PlatformOpenFile(const char*) { return -1; }
// No open succeeds here, so every handle gets the same error and the destination stays untouched.
int PlatformReadExact(int, void*, size_t) { return 103; }
int PlatformCloseFile(int) { return 103; }
TimeOfDay PlatformTimeOfDay() { return {0, 0, 0, 0}; }
