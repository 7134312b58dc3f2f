// The scripted platform: a machine for tests and tools. Keys come from a
// list, retrace ticks are stepped by the caller, every present is captured
// with the palette in force, console lines are collected, files are served
// from memory, and the exit code is recorded (PlatformExit throws
// ScriptedExit) instead of ending the process.
#pragma once

struct PortBackend;

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

struct ScriptedFrame {
  std::vector<uint8_t> Pixels;       // 64000 palette indices
  std::array<uint8_t, 768> Palette;  // the 6-bit registers when it was shown
};

// Thrown by PlatformExit on the scripted platform.
struct ScriptedExit {
  int Code;
};

// Thrown when the program waits for a key that the script does not have and
// OnKeyStarved did not supply one, so that a test never hangs.
struct ScriptedKeysExhausted {};

struct ScriptedState {
  // Waiting key codes, in the order ReadKeyCode gives them (an extended key
  // is two codes: 0 and the scan code).
  std::deque<uint8_t> Keys;
  // Called before ReadKeyCode would wait on an empty list.
  std::function<void()> OnKeyStarved;
  // Called after every present has been captured.
  std::function<void()> OnPresent;

  // Presents: the count, the first FrameLimit frames, and always the last.
  size_t PresentCount = 0;
  size_t FrameLimit = 64;
  std::vector<ScriptedFrame> Frames;
  ScriptedFrame LastFrame;

  std::array<uint8_t, 768> Palette{};
  bool GraphicsMode = false;

  std::vector<std::string> ConsoleLines;     // standard output
  std::vector<std::string> ErrorLines;       // standard error
  std::vector<std::string> TextScreenLines;  // PlatformTextScreenLine
  bool FailConsoleWrites = false;

  // Every platform call by name, in order ("GraphicsMode", "Present",
  // "SetPalette", "SetColour", "OpenFile morvelin.dat", "ReadFile 1024",
  // "CloseFile", "KitInit", "KitLoadModule morvelin.mod", "KitStartTimer",
  // "TextMode", ...). Presents and key reads are logged too.
  std::vector<std::string> Calls;
  bool LogCalls = true;

  // Files served by PlatformOpenFile, by name.
  std::map<std::string, std::vector<uint8_t>> Files;
  // Names whose reads fail with this system error number (a directory, say).
  std::map<std::string, int> FileReadErrors;

  TimeOfDay Time{12, 34, 56, 78};

  // The sound kit: a call whose name is in KitFailures fails with that code.
  std::map<std::string, int> KitFailures;
  RetraceRoutine Tick = nullptr;  // the routine of a running retrace timer
  bool TimerPaused = false;       // KitPause: stepping ticks does nothing

  bool QuitRequested = false;  // makes the next key read or present throw
  // Sets QuitRequested when a key read finds no key left.
  bool QuitWhenKeysRunOut = false;
  // When not 0: the present that would make PresentCount this number throws
  // QuitRequest instead, before anything of it is shown.
  size_t QuitAtPresent = 0;
};

ScriptedState& Scripted();
// Back to a fresh machine: no keys, no frames, no files, no timer; the
// port's lines and end go to it (ScriptedPortBackend).
void ResetScripted();
// The port's table filled with the scripted platform's functions: its lines
// are captured, its exit throws ScriptedExit.
const PortBackend& ScriptedPortBackend();
// Runs the retrace timer's routine n times (nothing when no timer runs).
void ScriptedStepTicks(int n);
// Queues an extended key (0, then the scan code) or a character code.
void ScriptedPushExtended(uint8_t scanCode);
void ScriptedPushChar(uint8_t code);
