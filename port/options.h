// The command line: one table of options, each row its name, its value's
// shape and its help text, read by the one argument reader (port/arguments.h).
// The parser and the --help text are made from that table, so adding an
// option is one row (and, when it stores something, one field of
// CommandLineState). The manual page and the README list the options in
// their own words; tests/docs_options_test.cpp keeps both in step with the
// table. Platform-independent: no output, no exit; the caller acts on the
// outcome.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "port/arguments.h"

// What the command line asked for. Unset fields leave the settings file's
// value (or the built-in default) in force.
struct CommandLineState {
  bool Help = false;
  bool Version = false;
  std::optional<bool> Fullscreen;  // --fullscreen / --window, the last one wins
  int Width = 0;                   // --size, 0 when not given
  int Height = 0;
  bool NoSound = false;
  std::optional<int> Volume;  // 0..100
  std::string DataFile;       // empty: the usual morvelin.dat
  std::string ModuleFile;     // empty: the usual morvelin.mod
  bool NoTextScreen = false;
  std::string SettingsFile;  // empty: the usual place (port/folders.h)
  std::string ConfigDir;     // empty: the usual config folder
  std::string DataDir;       // empty: the usual data folder
  std::string RecordFile;    // --record: where this game's recording goes
  bool NoRecord = false;     // --no-record: keep no recording and leave the best games alone
  std::string Playback;      // --playback: a recording's path, or "best:N"
  bool Best = false;         // --best: print the table of best games
  bool Setup = false;        // --setup: the setup pages instead of a game
  bool Games = false;        // --games: the list of kept games, to watch one
  std::string Program;       // argv[0]: the program as it was started
};
extern CommandLineState CommandLine;
void ResetCommandLine();

// The game's rows of the command-line table (port/arguments.h).
using OptionRow = ArgumentRow<CommandLineState>;
std::span<const OptionRow> Options();

enum class CommandLineOutcome { Run, Help, Version, Error };

// Reads argv[1..argc-1] into `line`. Both "--size 640x480" and
// "--size=640x480" are taken. On Error, `error` holds the one line to print
// on standard error (it ends with the hint to run --help). --help and
// --version win over everything else that is valid.
CommandLineOutcome ParseCommandLine(int argc, const char* const* argv, CommandLineState& line,
                                    std::string& error);

// The text of --help, every line ending in a line break.
std::string UsageText();

// The rows' reader of a size (numbers through port/numbers.h).
// "WxH" (or "W*H"), both parts whole numbers from 1 to 65535.
bool ReadSize(const char* text, int& width, int& height);
