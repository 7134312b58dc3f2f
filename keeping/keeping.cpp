// Keeping games: the recording and the best table written when a game ends,
// read for --best and --playback, and the playback itself.
#include "keeping/keeping.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "game/game.h"
#include "main/main_program.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "port/atomic_file.h"
#include "port/folders.h"
#include "port/options.h"
#include "port/settings.h"
#include "sound/sound.h"

KeepingState Keeping;

void ResetKeeping() { Keeping = KeepingState{}; }

namespace {

void Report(const std::string& line) { PlatformWriteError(("morvelin: " + line).c_str()); }

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) {
    error = "it is a folder";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "it cannot be read";
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// "2026-12-24_114305_37-rows.txt", with "-2", "-3" ... before ".txt" when
// two games end in the same second.
std::string NewRecordingName(const std::string& folder, const Recording& r) {
  std::string stamp = r.Date;  // "YYYY-MM-DD HH:MM:SS"
  if (stamp.size() == 19) {
    stamp =
        stamp.substr(0, 10) + "_" + stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2);
  } else {
    stamp = "game";
  }
  const std::string base =
      stamp + "_" + std::to_string(r.LinesCleared) + (r.LinesCleared == 1 ? "-row" : "-rows");
  std::string name = base + ".txt";
  for (int n = 2; FileExists(folder + "/" + name) && n < 1000; ++n)
    name = base + "-" + std::to_string(n) + ".txt";
  return name;
}

// A table entry's recording: a bare name lives in the games folder.
std::string RecordingPathOf(const BestGame& g) {
  if (!g.File.empty() && g.File[0] == '/') return g.File;
  return GamesFolder() + "/" + g.File;
}

BestGame EntryOf(const Recording& r, const std::string& file) {
  BestGame g;
  g.Lines = r.LinesCleared;
  g.DropInterval = r.DropInterval;
  g.PieceSetChoice = r.PieceSetChoice;
  g.Date = r.Date.size() == 19 ? r.Date : "0000-00-00 00:00:00";
  g.File = file;
  return g;
}

// Every readable recording in the games folder, as table entries.
std::vector<BestGame> RecordingsInGamesFolder() {
  std::vector<BestGame> games;
  const std::string folder = GamesFolder();
  std::error_code code;
  if (folder.empty() || !std::filesystem::is_directory(folder, code)) return games;
  for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
    if (!entry.is_regular_file(code) || entry.path().extension() != ".txt") continue;
    std::string text, error;
    if (!ReadWholeFile(entry.path().string(), text, error)) continue;
    Recording r;
    RecordingParseError parseError;
    if (!ParseRecording(text, r, parseError)) continue;
    games.push_back(EntryOf(r, entry.path().filename().string()));
  }
  return games;
}

std::string ToTable(const std::string& path) { return "the table of best games " + path; }

}  // namespace

std::string GamesFolder() {
  const std::string data = DataFolder();
  return data.empty() ? "" : data + "/games";
}

std::string BestGamesPath() {
  const std::string data = DataFolder();
  return data.empty() ? "" : data + "/best.txt";
}

bool KeepingGames() {
  return Settings.Record && !CommandLine.NoRecord && CommandLine.Playback.empty();
}

std::vector<BestGame> LoadBestGames() {
  std::vector<BestGame> table;
  const std::string path = BestGamesPath();
  if (path.empty() || !FileExists(path)) return table;
  std::string text, error;
  if (ReadWholeFile(path, text, error) && ParseBestGames(text, table, error)) return table;
  table = RebuildBestGames(RecordingsInGamesFolder());
  if (!Keeping.TableReported) {
    Keeping.TableReported = true;
    Report(ToTable(path) + " is damaged (" + error + "); it is rebuilt from the " +
           std::to_string(table.size()) + " recordings still there");
  }
  const AtomicWriteResult written = WriteFileAtomically(path, FormatBestGames(table));
  if (!written.Ok) Report("cannot keep " + ToTable(path) + ": " + written.Error);
  return table;
}

void KeepFinishedGame(bool quit) {
  if (!Recorder.Active || !Recorder.GameStarted) {
    if (Recorder.Active) FinishRecording(quit);  // a run stopped before its game
    return;
  }
  const Recording r = FinishRecording(quit);
  // The table as it was before this game (a damaged one is rebuilt from the
  // recordings of the games before).
  std::vector<BestGame> table = LoadBestGames();

  std::string path = CommandLine.RecordFile;
  std::string file = path;  // as the table names it
  if (path.empty()) {
    const std::string folder = GamesFolder();
    if (folder.empty()) {
      Report("cannot keep the recording of this game: there is no home folder to keep it in");
      return;
    }
    std::string error;
    if (!MakeFolders(folder, error)) {
      Report("cannot keep the recording of this game: " + error);
      return;
    }
    file = NewRecordingName(folder, r);
    path = folder + "/" + file;
  } else if (path[0] != '/') {
    // The table names it wherever the game is started from later.
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(path, code);
    if (!code) file = absolute.lexically_normal().string();
  }
  const AtomicWriteResult written = WriteFileAtomically(path, FormatRecording(r));
  if (!written.Ok) {
    Report("cannot keep the recording of this game: " + written.Error);
    return;
  }

  // A recording kept again under the same name replaces its old entry.
  std::erase_if(table, [&file](const BestGame& g) { return g.File == file; });
  const size_t place = InsertBestGame(table, EntryOf(r, file));
  if (place < BestGamesKept) {
    const std::string tablePath = BestGamesPath();
    const AtomicWriteResult saved = tablePath.empty()
                                        ? AtomicWriteResult{false, "there is no home folder"}
                                        : WriteFileAtomically(tablePath, FormatBestGames(table));
    if (!saved.Ok) {
      Report("cannot keep " + ToTable(tablePath) + ": " + saved.Error);
    } else {
      Keeping.TextScreenLines.push_back(BestPlaceLine(place, r.LinesCleared));
      Keeping.TextScreenLines.push_back("Watch it again: morvelin --playback best:" +
                                        std::to_string(place + 1));
      return;
    }
  }
  Keeping.TextScreenLines.push_back("Watch it again: morvelin --playback " + path);
}

void PrintBestGames() {
  const std::vector<BestGame> table = LoadBestGames();
  if (table.empty()) {
    PlatformWriteLine("No games kept yet.");
    return;
  }
  PlatformWriteLine("Your best games         rows  speed   set  recording");
  for (size_t i = 0; i < table.size(); ++i) {
    const BestGame& g = table[i];
    char line[128];
    std::snprintf(line, sizeof line, "%2zu  %s %5ld  %-6s  %3d  ", i + 1, g.Date.c_str(),
                  static_cast<long>(g.Lines), SpeedWord(g.DropInterval), g.PieceSetChoice);
    PlatformWriteLine((std::string(line) + g.File).c_str());
  }
}

bool LoadPlayback(const std::string& given, Recording& recording, std::string& error) {
  std::string path = given;
  if (given.rfind("best:", 0) == 0) {
    const std::string number = given.substr(5);
    long n = 0;
    if (number.empty() || number.size() > 2 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        (n = std::stol(number)) < 1 || n > static_cast<long>(BestGamesKept)) {
      error = "--playback " + given + ": best: takes a place from 1 to 10";
      return false;
    }
    const std::vector<BestGame> table = LoadBestGames();
    if (static_cast<size_t>(n) > table.size()) {
      error = "--playback " + given + ": the table of best games holds " +
              std::to_string(table.size()) + (table.size() == 1 ? " game" : " games");
      return false;
    }
    path = RecordingPathOf(table[static_cast<size_t>(n - 1)]);
  }
  std::string text, why;
  if (!ReadWholeFile(path, text, why)) {
    error = "cannot read the recording " + path + ": " + why;
    return false;
  }
  RecordingParseError parseError;
  if (!ParseRecording(text, recording, parseError)) {
    error = path + " line " + std::to_string(parseError.Line) + ": " + parseError.Message;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- playback

namespace {

// Ticks of the real retrace timer: the pace of the playback. The recorded
// ticks themselves are given to RetraceTick by the game's own flow, each
// turn's before its keyboard step, once the timer has caught up with them.
std::atomic<uint32_t> PaceTicks{0};
void CountPaceTick() { PaceTicks.fetch_add(1, std::memory_order_relaxed); }

struct PlaybackState {
  const Recording* Source = nullptr;
  ReplayCursor Cursor;
  uint32_t PaceAtStart = 0;
  uint64_t TicksGiven = 0;
  uint64_t Turns = 0;
  std::deque<uint8_t> Codes;
  bool QuitWhenCodesRunOut = false;
  size_t KindsUsed = 0;
};
PlaybackState Playback;

struct PlaybackMismatch {
  std::string Why;
};

int NextPlaybackKind() {
  if (Playback.KindsUsed >= Playback.Source->Kinds.size())
    throw PlaybackMismatch{"the game asks for more pieces than the recording holds"};
  return Playback.Source->Kinds[Playback.KindsUsed++];
}

uint64_t PaceSoFar() {
  return static_cast<uint32_t>(PaceTicks.load(std::memory_order_relaxed) - Playback.PaceAtStart);
}

// The player's keys do nothing but stop the playback (Esc); the platform
// keeps Pause and the window keys to itself.
void TakePlayerKeys() {
  while (KeyWaiting()) {
    const uint8_t code = ReadKeyCode();
    if (code == CharCode::Escape) throw QuitRequest{};
    if (code == ExtendedKeyCode) ReadKeyCode();
  }
}

void OnGameStarts() { Playback.PaceAtStart = PaceTicks.load(std::memory_order_relaxed); }

// Frames are skipped while the playback runs behind the clock (a game
// recorded at a higher frame rate than this display shows).
bool OnFrameWanted() { return PaceSoFar() <= Playback.TicksGiven + 2; }

void OnKeysDue() {
  RecordedTurn turn;
  if (!Playback.Cursor.Next(turn)) {
    if (Playback.Source->Ending == RecordingEnding::Quit) throw QuitRequest{};
    throw PlaybackMismatch{"the recording ends before the game does"};
  }
  ++Playback.Turns;
  const uint64_t due = Playback.TicksGiven + turn.Ticks;
  for (;;) {
    TakePlayerKeys();
    if (PaceSoFar() >= due) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (uint32_t i = 0; i < turn.Ticks; ++i) RetraceTick();
  Playback.TicksGiven = due;
  const uint32_t codes = uint32_t{turn.Taken} + turn.Flushed;
  for (uint32_t i = 0; i < codes; ++i)
    Playback.Codes.push_back(Playback.Source->Codes[turn.FirstCode + i]);
  Playback.QuitWhenCodesRunOut = turn.Partial;
}

bool OnKeyWaiting() {
  if (Playback.Codes.empty() && Playback.QuitWhenCodesRunOut) throw QuitRequest{};
  return !Playback.Codes.empty();
}

uint8_t OnReadKeyCode(bool) {
  if (Playback.Codes.empty()) {
    if (Playback.QuitWhenCodesRunOut) throw QuitRequest{};
    throw PlaybackMismatch{"the game reads a key the recording does not have"};
  }
  const uint8_t code = Playback.Codes.front();
  Playback.Codes.pop_front();
  return code;
}

void OnGravityTest(int16_t) {}

constexpr GameLoopHooks PlaybackHooks{OnGameStarts, OnFrameWanted, OnKeysDue,
                                      OnKeyWaiting, OnReadKeyCode, OnGravityTest};

// Puts NextKind and the hooks back however the game ends.
struct PlaybackScope {
  int (*Kinds)() = NextKind;
  PlaybackScope() {
    NextKind = NextPlaybackKind;
    LoopHooks = &PlaybackHooks;
  }
  ~PlaybackScope() {
    NextKind = Kinds;
    LoopHooks = nullptr;
  }
};

}  // namespace

bool PlayBackGame(const Recording& recording, std::string& why) {
  Playback = PlaybackState{};
  Playback.Source = &recording;
  Playback.Cursor.Source = &recording;
  try {
    PlaybackScope scope;
    StartGameMusicAndTimer(CountPaceTick);
    RunGame();
  } catch (const PlaybackMismatch& mismatch) {
    why = mismatch.Why;
    return false;
  }
  if (recording.Ending == RecordingEnding::Quit) {
    why = "the recorded game was cut short, the playback ended by itself";
    return false;
  }
  for (uint32_t i = 0; i < recording.TicksAfter; ++i) RetraceTick();
  why = CompareClosingFigures(recording, Playback.Turns);
  return why.empty();
}
