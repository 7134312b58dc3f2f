/*
 * Turns the command line into a CommandLineState by way of one table. Each row of kOptions pairs
 * an option's names and help text with a small function that checks the value and stores it.
 * ParseCommandLine hands the table to ReadArguments, turns a problem into the error line, and
 * otherwise picks the outcome from the fields that were set. UsageText builds the help from the
 * same rows, so a row changed here changes both.
 */
#include "port/options.h"

#include <cstring>

#include "platform/screen_fit.h"
#include "port/numbers.h"

CommandLineState CommandLine;

void ResetCommandLine() { CommandLine = CommandLineState{}; }

// Splits at the first 'x', 'X' or '*'. "640x480" gives 640 and 480, while "640x480x2" fails
// because "480x2" is not a number. Both parts are read into locals first, so width and height keep
// their values unless the whole text is good.
bool ReadSize(const char* text, int& width, int& height) {
  if (text == nullptr) return false;
  const char* cross = std::strpbrk(text, "xX*");
  if (cross == nullptr) return false;
  int a = 0, b = 0;
  // The length, not an end pointer: the browser build's libc++ 13 has no
  // string_view made from two pointers.
  if (!ReadNumber(std::string_view(text, static_cast<size_t>(cross - text)), 1, 65535, a) ||
      !ReadNumber(cross + 1, 1, 65535, b))
    return false;
  width = a;
  height = b;
  return true;
}

namespace {

// Like the rows' functions, returns the problem as text, with an empty string for success. `into`
// is written only on success.
std::string NotEmpty(const char* value, std::string& into) {
  if (value == nullptr || *value == '\0') return "needs a file name";
  into = value;
  return {};
}

std::string Folder(const char* value, std::string& into) {
  if (value == nullptr || *value == '\0') return "needs a folder name";
  into = value;
  return {};
}

// A row holds the long name, the short name or null, the shape of the value or null when the
// option takes none, the help text, and the function that stores the result. That function returns
// an empty string when the value is taken, or else words that follow on from the option's name,
// such as "must be at least". The functions capture nothing and write to the state they are given,
// so the table can be constexpr.
constexpr OptionRow kOptions[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](CommandLineState& l, const char*) {
       l.Help = true;
       return std::string();
     }},
    {"--version", nullptr, nullptr, "show the version and the SDL and libxmp versions, and exit",
     [](CommandLineState& l, const char*) {
       l.Version = true;
       return std::string();
     }},
    {"--fullscreen", nullptr, nullptr, "start in fullscreen",
     [](CommandLineState& l, const char*) {
       l.Fullscreen = true;
       return std::string();
     }},
    {"--window", nullptr, nullptr, "start in a window",
     [](CommandLineState& l, const char*) {
       // Storing false is not the same as leaving the field unset: false asks for a window, while
       // unset leaves the choice to the settings file.
       l.Fullscreen = false;
       return std::string();
     }},
    {"--size", nullptr, "WxH", "window size in pixels (at least 320x240, at most the screen)",
     [](CommandLineState& l, const char* v) {
       // The size goes into locals so that a refused one leaves Width and Height as they were. A
       // width or height below the minimum is enough to refuse it: 1280x100 fails on its height
       // alone.
       int width = 0, height = 0;
       if (!ReadSize(v, width, height)) return std::string("must be WIDTHxHEIGHT, like 1280x960");
       // Smaller than the smallest window: refused, as the help says, rather
       // than opened at another size than asked.
       if (width < SmallestWindowWidth || height < SmallestWindowHeight)
         return "must be at least " + std::to_string(SmallestWindowWidth) + "x" +
                std::to_string(SmallestWindowHeight);
       l.Width = width;
       l.Height = height;
       return std::string();
     }},
    {"--nosound", nullptr, nullptr, "no sound device: the game plays silently",
     [](CommandLineState& l, const char*) {
       l.NoSound = true;
       return std::string();
     }},
    {"--volume", nullptr, "N", "music volume from 0 to 100",
     [](CommandLineState& l, const char* v) {
       int n = 0;
       // The null test has to come first, because a string_view cannot be made from a null
       // pointer. The number is read into a plain int since Volume is an optional.
       if (v == nullptr || !ReadNumber(v, 0, 100, n))
         return std::string("must be a whole number from 0 to 100");
       // 0 is a real choice here, silence, and differs from an unset Volume.
       l.Volume = n;
       return std::string();
     }},
    {"--data", nullptr, "FILE", "the game data file to use instead of morvelin.dat",
     [](CommandLineState& l, const char* v) { return NotEmpty(v, l.DataFile); }},
    {"--module", nullptr, "FILE", "the music module to use instead of morvelin.mod",
     [](CommandLineState& l, const char* v) { return NotEmpty(v, l.ModuleFile); }},
    {"--no-text-screen", nullptr, nullptr,
     "close the window right after the game, without the closing screen in it",
     [](CommandLineState& l, const char*) {
       l.NoTextScreen = true;
       return std::string();
     }},
    {"--settings", nullptr, "FILE", "read and write the settings in FILE",
     [](CommandLineState& l, const char* v) { return NotEmpty(v, l.SettingsFile); }},
    {"--config-dir", nullptr, "DIR", "keep the settings in DIR",
     [](CommandLineState& l, const char* v) { return Folder(v, l.ConfigDir); }},
    {"--data-dir", nullptr, "DIR", "keep recordings and best games in DIR",
     [](CommandLineState& l, const char* v) { return Folder(v, l.DataDir); }},
    {"--record", nullptr, "FILE", "keep this game's recording in FILE",
     [](CommandLineState& l, const char* v) { return NotEmpty(v, l.RecordFile); }},
    {"--no-record", nullptr, nullptr, "keep no recording of this game",
     [](CommandLineState& l, const char*) {
       l.NoRecord = true;
       return std::string();
     }},
    {"--playback", nullptr, "FILE", "play a recorded game back (best:N for the N-th best game)",
     [](CommandLineState& l, const char* v) { return NotEmpty(v, l.Playback); }},
    {"--best", nullptr, nullptr, "show the table of your ten best games and exit",
     [](CommandLineState& l, const char*) {
       l.Best = true;
       return std::string();
     }},
    {"--setup", nullptr, nullptr,
     "change keys, controller buttons, display, sound and game settings in the window",
     [](CommandLineState& l, const char*) {
       l.Setup = true;
       return std::string();
     }},
    {"--games", nullptr, nullptr, "list your best and recent games in the window to watch one",
     [](CommandLineState& l, const char*) {
       l.Games = true;
       return std::string();
     }},
};

// Starts with a space because it is joined straight on to the problem's text.
constexpr const char* kHint = " (morvelin --help lists the options)";

}  // namespace

// The span points into a table that lasts as long as the program, so callers may keep it.
std::span<const OptionRow> Options() { return kOptions; }

// Adds to `line` without clearing it first, so pass a fresh CommandLineState unless earlier values
// should stay.
CommandLineOutcome ParseCommandLine(int argc, const char* const* argv, CommandLineState& line,
                                    std::string& error) {
  error.clear();
  // argc may be 0, and then Program stays as it was. It is stored before the options are read, so
  // it is set for an Error outcome too.
  if (argc > 0 && argv[0] != nullptr) line.Program = argv[0];
  // A problem is dealt with before Help and Version are looked at, so a bad option reported by
  // ReadArguments gives Error even beside --help.
  if (const std::string problem = ReadArguments(argc, argv, Options(), line); !problem.empty()) {
    error = "morvelin: " + problem + kHint;
    return CommandLineOutcome::Error;
  }
  // Help is tested before Version: "--version --help" shows the help, whatever the order on the
  // command line.
  if (line.Help) return CommandLineOutcome::Help;
  if (line.Version) return CommandLineOutcome::Version;
  return CommandLineOutcome::Run;
}

std::string UsageText() {
  std::string text =
      "Usage: morvelin [OPTION]...\n"
      "A falling-block puzzle game on a wobbling three-dimensional well.\n"
      "\n"
      "Options:\n" +
      ArgumentHelp(Options());
  text +=
      "\n"
      "Settings are kept in $XDG_CONFIG_HOME/morvelin/morvelin.cfg (~/.config/morvelin/\n"
      "morvelin.cfg when XDG_CONFIG_HOME is not set); options override them for one run.\n";
  return text;
}
