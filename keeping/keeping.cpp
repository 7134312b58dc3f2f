// Keeping games: the recording and the best table written when a game ends,
// read for --best and --playback, and the playback itself.
#include "keeping/keeping.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "game/game.h"
#include "main/main_program.h"
#include "platform/platform.h"
#include "port/atomic_file.h"
#include "port/folders.h"
#include "port/numbers.h"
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

// A word as a shell takes it: as it is when it holds only plain characters,
// otherwise in single quotes.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_-./+:=@%,") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::error_code code;
  const std::filesystem::path absolute = std::filesystem::absolute(path, code);
  return code ? path : absolute.lexically_normal().string();
}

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
    }
  }
  // The recording by its own file, which a better game arriving later does
  // not change, and the program as it was started.
  Keeping.TextScreenLines.push_back("Watch it again: " + ShellWord(ProgramName()) + " --playback " +
                                    ShellWord(AbsolutePath(path)));
}

std::string ProgramName() {
  return CommandLine.Program.empty() ? std::string("morvelin") : CommandLine.Program;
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

bool LoadPlayback(const std::string& given, Recording& recording, std::string& error,
                  std::string* chosen) {
  std::string path = given;
  if (given.rfind("best:", 0) == 0) {
    int64_t n = 0;
    if (!ReadNumber(std::string_view(given).substr(5), 1, BestGamesKept, n)) {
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
  if (chosen != nullptr) *chosen = path;
  return ReadRecordingFile(path, recording, error);
}

bool ReadRecordingFile(const std::string& path, Recording& recording, std::string& error) {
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

namespace {

KeptGame KeptGameOf(const std::string& path) {
  KeptGame game;
  game.Path = path;
  game.Name = std::filesystem::path(path).filename().string();
  Recording r;
  std::string error;
  if (!ReadRecordingFile(path, r, error)) {
    game.Damaged = true;
    // Without the path, which the list names already.
    if (error.rfind(path, 0) == 0) error = error.substr(path.size() + 1);
    game.Problem = error;
    return game;
  }
  game.Date = r.Date;
  game.Lines = r.LinesCleared;
  game.DropInterval = r.DropInterval;
  game.PieceSetChoice = r.PieceSetChoice;
  game.Ticks = r.TicksAfter;
  for (const RecordedTurn& t : r.Turns) game.Ticks += uint64_t{t.Ticks} * t.Repeat;
  return game;
}

}  // namespace

KeptGames ListKeptGames(size_t recent) {
  KeptGames games;
  const std::vector<BestGame> table = LoadBestGames();
  for (size_t i = 0; i < table.size(); ++i) {
    KeptGame game = KeptGameOf(RecordingPathOf(table[i]));
    game.Place = i + 1;
    games.Best.push_back(std::move(game));
  }
  // The recordings' names begin with the date and time they ended, so the
  // newest sort last.
  std::vector<std::string> names;
  const std::string folder = GamesFolder();
  std::error_code code;
  if (!folder.empty() && std::filesystem::is_directory(folder, code)) {
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
      if (entry.is_regular_file(code) && entry.path().extension() == ".txt")
        names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  for (size_t i = 0; i < names.size() && games.Recent.size() < recent; ++i)
    games.Recent.push_back(KeptGameOf(folder + "/" + names[i]));
  return games;
}
