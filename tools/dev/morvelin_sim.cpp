// morvelin-sim: plays one game through the real game loop on the scripted
// machine, deterministically, for regression tests and bug reports.
//
//   morvelin-sim --data morvelin.dat [--set 0|1] [--speed hard|medium|easy]
//                --kinds K,K,... --script FILE [--final-frame OUT.raw]
//   morvelin-sim --data morvelin.dat --replay RECORDING [--final-frame OUT.raw]
//
// --record FILE keeps the scripted game as a recording.
// The spawns take the kinds in order, starting over when they run out. The
// script has one line per turn of the game loop, "TICKS [CODE ...]": when the
// turn's frame is shown, the retrace callback runs TICKS times and the key
// codes (decimal; an extended key is 0 and its scan code) are put into the key
// buffer before the turn's keyboard step. Once the script runs out, every turn
// gets one tick and no key. Lines starting with "#" are comments.
//
// Output: the closing screen as the game writes it, then "turns N",
// "lines N", "wobble N", "tick N" and the final Playfield, top row first.
//
// --replay plays a recording of a game instead (the options, kinds, ticks
// and keys all come from it) and checks that the game ends with the figures
// the recording closes with: exit 1 and one line on standard error when it
// does not, exit 2 for a damaged file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "game/well_text.h"
#include "keeping/recording.h"
#include "keeping/replay.h"
#include "main/main_program.h"
#include "platform/scan_codes.h"
#include "port/arguments.h"
#include "port/numbers.h"
#include "port/read_file.h"
#include "render/render.h"
#include "scripted/scripted.h"
#include "sound/sound.h"

namespace {

constexpr int ExitUsage = 2;
constexpr int ExitStuck = 3;
constexpr int ExitMismatch = 1;

// Ticks one script line may ask for, and turns a game may last once the
// script is spent (with one tick a turn and nobody at the keys the pieces
// stack up at the spawn column, so a game ends long before).
constexpr int64_t MaxTicksPerLine = 10000000;
constexpr size_t MaxTurnsAfterScript = 5000000;

struct ScriptLine {
  int Ticks = 0;
  std::vector<uint8_t> Codes;
};

struct Options {
  std::string DataPath;
  int Set = 0;
  std::string Speed = StartingSpeed().Word;
  std::vector<int> Kinds;
  std::string ScriptPath;
  std::string FinalFramePath;
  std::string ReplayPath;
  std::string RecordPath;
  bool Help = false;
  bool HaveKinds = false;
};

struct UsageError {
  std::string Message;
  bool ShowUsage;
};

// A wrong command line: the message and the usage.
[[noreturn]] void Fail(const std::string& message) { throw UsageError{message, true}; }
// A file that cannot be read or a script that is not one: the message.
[[noreturn]] void FailInput(const std::string& message) { throw UsageError{message, false}; }

const char* Usage() {
  return "usage: morvelin-sim --data morvelin.dat [--set 0|1] [--speed hard|medium|easy]\n"
         "                    --kinds K,K,... --script FILE [--final-frame OUT.raw]\n"
         "                    [--record RECORDING]\n"
         "       morvelin-sim --data morvelin.dat --replay RECORDING [--final-frame OUT.raw]";
}

// "K,K,...": the kinds 0 to 6; empty, or why the list is refused.
std::string ParseKinds(const std::string& text, std::vector<int>& kinds) {
  kinds.clear();
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    int64_t kind;
    if (!ReadNumber(item, 0, PieceKinds - 1, kind))
      return "\"" + item + "\" is not a piece kind 0 to 6";
    kinds.push_back(static_cast<int>(kind));
  }
  if (kinds.empty() || text.back() == ',') return "a list of kinds 0 to 6 is needed";
  return "";
}

// Stores a file name given with an option.
template <std::string Options::*Field>
std::string Path(Options& o, const char* value) {
  o.*Field = value;
  return "";
}

constexpr ArgumentRow<Options> Rows[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](Options& o, const char*) -> std::string {
       o.Help = true;
       return "";
     }},
    {"--data", nullptr, "FILE", "the game's data file", Path<&Options::DataPath>},
    {"--set", nullptr, "0|1", "the piece set, as F1 on the title screen chooses it",
     [](Options& o, const char* v) -> std::string {
       if (!ReadNumber(v, 0, 1, o.Set)) return "0 or 1";
       return "";
     }},
    {"--speed", nullptr, "hard|medium|easy", "the speed, as F2 on the title screen chooses it",
     [](Options& o, const char* v) -> std::string {
       if (SpeedOfWord(v) == nullptr) return "hard, medium or easy";
       o.Speed = v;
       return "";
     }},
    {"--kinds", nullptr, "K,K,...", "the spawns' kinds 0 to 6, in order, over and over",
     [](Options& o, const char* v) -> std::string {
       o.HaveKinds = true;
       return ParseKinds(v, o.Kinds);
     }},
    {"--script", nullptr, "FILE", "the turns' ticks and key codes, one line a turn",
     Path<&Options::ScriptPath>},
    {"--record", nullptr, "RECORDING", "keep the scripted game as a recording",
     Path<&Options::RecordPath>},
    {"--replay", nullptr, "RECORDING", "play a recording and check how it ends",
     Path<&Options::ReplayPath>},
    {"--final-frame", nullptr, "OUT.raw", "write the last frame's 64000 palette indices",
     Path<&Options::FinalFramePath>},
};

Options ParseArguments(int argc, char** argv) {
  Options options;
  if (const std::string problem = ReadArguments<Options>(argc, argv, Rows, options);
      !problem.empty())
    Fail(problem);
  if (options.Help) {
    std::cout << Usage() << "\n\n" << ArgumentHelp<Options>(Rows);
    std::exit(0);
  }
  if (options.DataPath.empty()) Fail("--data is needed");
  if (!options.ReplayPath.empty()) {
    if (options.HaveKinds || !options.ScriptPath.empty() || options.Speed != StartingSpeed().Word ||
        options.Set != 0)
      Fail("--replay takes the options, kinds and script from the recording");
    return options;
  }
  if (!options.HaveKinds) Fail("--kinds is needed");
  if (options.ScriptPath.empty()) Fail("--script is needed");
  return options;
}

// Every file the tool reads, through the game's one capped reader: only a
// regular file, so a FIFO or a device never holds the tool up.
std::vector<uint8_t> ReadWholeFile(const std::string& path, const char* what) {
  std::vector<uint8_t> bytes;
  const FileReadResult read = ::ReadWholeFile(
      path, std::string(what) == "recording" ? LargestRecordingFile : LargestGameFile, bytes);
  if (!read.Ok())
    FailInput(std::string(read.Status == ReadStatus::CannotOpen ? "cannot open the "
                                                                : "cannot read the ") +
              what + " \"" + path + "\": " + read.Reason());
  return bytes;
}

std::vector<ScriptLine> ParseScript(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path, "script");
  std::stringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<ScriptLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos || text[first] == '#') continue;
    const std::string where = "script line " + std::to_string(number) + ": ";
    std::stringstream words(text);
    std::string word;
    words >> word;
    int64_t ticks;
    if (!ReadNumber(word, 0, MaxTicksPerLine, ticks))
      FailInput(where + "\"" + word + "\" is not a tick count 0 to " +
                std::to_string(MaxTicksPerLine));
    ScriptLine line;
    line.Ticks = static_cast<int>(ticks);
    bool scanCodeDue = false;
    while (words >> word) {
      int64_t code;
      if (!ReadNumber(word, 0, 255, code))
        FailInput(where + "\"" + word + "\" is not a key code 0 to 255");
      line.Codes.push_back(static_cast<uint8_t>(code));
      scanCodeDue = !scanCodeDue && code == 0;
    }
    if (scanCodeDue) FailInput(where + "an extended key (0) needs its scan code on the same line");
    lines.push_back(std::move(line));
  }
  return lines;
}

// The spawns' kinds, in the order given, over and over.
std::vector<int> Kinds;
size_t KindsUsed = 0;
int NextListedKind() { return Kinds[KindsUsed++ % Kinds.size()]; }

struct GameStuck {};

// The replay went another way than the recorded game.
struct ReplayMismatch {
  std::string Message;
};

// A recording being replayed, when there is one.
Recording Replayed;
bool Replaying = false;

// The replay's driver: no waits, every frame drawn, and a recorded game
// stopped while a frame was shown stopped at that frame's present again.
struct ToolDriver final : ReplayDriver {
  void BeforeTurn(ReplayEngine&) override {}
  bool DrawsFrame(const ReplayEngine&) override { return true; }
  bool QuitAtNextPresent() override {
    Scripted().QuitAtPresent = Scripted().PresentCount + 1;
    return true;
  }
};

// Feeds the script to the game loop, one line per shown game frame.
struct ScriptPlayer {
  std::vector<ScriptLine> Lines;
  size_t Turns = 0;

  void AtPresent() {
    // Frames before the retrace timer runs are the title screen's.
    if (Scripted().Tick == nullptr || Replaying) return;
    ++Turns;
    if (Turns <= Lines.size()) {
      const ScriptLine& line = Lines[Turns - 1];
      ScriptedStepTicks(line.Ticks);
      for (uint8_t code : line.Codes) Scripted().Keys.push_back(code);
    } else {
      if (Turns - Lines.size() > MaxTurnsAfterScript) throw GameStuck{};
      ScriptedStepTicks(1);
    }
  }
};

// The main program's sequence, with the title screen's options given as keys.
void PlayGame(const Options& options, ScriptPlayer& player) {
  BeginMainSequence();

  InitGraphics();
  if (options.Set == 1) ScriptedPushExtended(ScanCode::F1);
  for (int i = 0; i < SpeedOfWord(options.Speed)->F2Presses; ++i)
    ScriptedPushExtended(ScanCode::F2);
  ScriptedPushChar(CharCode::Enter);
  RunTitleScreen();
  SetUpGameScreen();
  Scripted().OnPresent = [&player] { player.AtPresent(); };
  if (Replaying) {
    // The recording through the one replay engine that --playback uses.
    StartGameMusicAndTimer(RetraceTick);
    ReplayEngine engine(Replayed);
    ToolDriver driver;
    ReplayResult result;
    try {
      result = engine.Play(driver, RetraceTick);
    } catch (const QuitRequest&) {
      throw ReplayMismatch{"the replay was cut short where the recorded game was not"};
    }
    Scripted().QuitRequested = false;
    player.Turns = engine.TurnsDone();
    if (result.End == ReplayEnd::Mismatch && !result.GameEnded) throw ReplayMismatch{result.Why};
  } else {
    if (!options.RecordPath.empty()) BeginRecording();
    PlayOneGame();
  }
  StopMusicAndTimer();
  if (!options.RecordPath.empty() && !Replaying) {
    const std::string text = FormatRecording(FinishRecording(false));
    std::ofstream out(options.RecordPath, std::ios::binary);
    out << text;
    out.close();
    if (!out) FailInput("cannot write the recording to \"" + options.RecordPath + "\"");
  }
  Scripted().OnPresent = nullptr;
  TextMode();
  WriteClosingScreen(Game.LinesCleared);
}

void PrintResult(const ScriptPlayer& player) {
  for (const std::string& line : Scripted().ConsoleLines) std::cout << line << "\n";
  std::cout << "turns " << player.Turns << "\n";
  std::cout << "lines " << Game.LinesCleared << "\n";
  std::cout << "wobble " << Game.WobbleLevel.load() << "\n";
  std::cout << "tick " << Game.TickCounter.load() << "\n";
  std::cout << WellText(Game.Playfield);
}

void WriteFinalFrame(const std::string& path) {
  const std::vector<uint8_t>& pixels = Scripted().LastFrame.Pixels;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  out.close();
  if (!out) FailInput("cannot write the final frame to \"" + path + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  ScriptPlayer player;
  Options options;
  try {
    options = ParseArguments(argc, argv);
    if (!options.ReplayPath.empty()) {
      const std::vector<uint8_t> bytes = ReadWholeFile(options.ReplayPath, "recording");
      RecordingParseError error;
      if (!ParseRecording(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Replayed,
              error))
        FailInput(options.ReplayPath +
                  (error.Line > 0 ? " line " + std::to_string(error.Line) : "") + ": " +
                  error.Message);
      Replaying = true;
      options.Set = Replayed.PieceSetChoice;
      options.Speed = SpeedWord(Replayed.DropInterval);
    } else {
      Kinds = options.Kinds;
      player.Lines = ParseScript(options.ScriptPath);
    }
    Scripted().Files[DataFileName] = ReadWholeFile(options.DataPath, "data file");
  } catch (const UsageError& e) {
    std::cerr << "morvelin-sim: " << e.Message << "\n";
    if (e.ShowUsage) std::cerr << Usage() << "\n";
    return ExitUsage;
  }

  // The scripted machine keeps only what the tool reads: no call log and no
  // frames but the last.
  Scripted().LogCalls = false;
  Scripted().FrameLimit = 0;
  NextKind = NextListedKind;
  try {
    PlayGame(options, player);
  } catch (const ScriptedExit& e) {
    // The run-time's error report of a failed data-file read.
    for (const std::string& line : Scripted().ErrorLines) std::cerr << line << "\n";
    return e.Code;
  } catch (const GameStuck&) {
    std::cerr << "morvelin-sim: the game did not end within " << MaxTurnsAfterScript
              << " turns after the script\n";
    return ExitStuck;
  } catch (const ReplayMismatch& e) {
    std::cerr << "morvelin-sim: " << options.ReplayPath << ": " << e.Message << "\n";
    return ExitMismatch;
  } catch (const ScriptedKeysExhausted&) {
    std::cerr << "morvelin-sim: the game waited for a key that the script does not give\n";
    return ExitStuck;
  } catch (const UsageError& e) {
    std::cerr << "morvelin-sim: " << e.Message << "\n";
    return ExitUsage;
  }

  PrintResult(player);
  if (Replaying) {
    const std::string difference = CompareClosingFigures(Replayed, player.Turns);
    if (!difference.empty()) {
      std::cout.flush();
      std::cerr << "morvelin-sim: " << options.ReplayPath << ": " << difference << "\n";
      return ExitMismatch;
    }
  }
  if (!options.FinalFramePath.empty()) {
    try {
      WriteFinalFrame(options.FinalFramePath);
    } catch (const UsageError& e) {
      std::cerr << "morvelin-sim: " << e.Message << "\n";
      return ExitUsage;
    }
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
}
