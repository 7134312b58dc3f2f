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
#include "keeping/kept_files.h"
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

// Recordings and the table through the one capped regular-file reader.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  return ReadKeptFile(path, text, error);
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// A table entry's recording: a bare name lives in the games folder.
std::string RecordingPathOf(const BestGame& g) {
  if (!g.File.empty() && g.File[0] == '/') return g.File;
  return GamesFolder() + "/" + g.File;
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
  return LoadTable(BestGamesPath(), GamesFolder(), "", Keeping.TableReported).Table;
}

void TidyKeptGames() {
  const std::string data = DataFolder();
  if (data.empty()) return;
  const std::vector<BestGame> found = TidyKeptFiles(data, GamesFolder());
  if (found.empty()) return;
  // Games whose end was cut short between their recording and the table.
  const std::string tablePath = BestGamesPath();
  BestTableLock lock(tablePath);
  TableRead read = LoadTable(tablePath, GamesFolder(), "", Keeping.TableReported);
  if (!read.Writable) return;
  for (const BestGame& g : found) {
    std::erase_if(read.Table, [&g](const BestGame& old) { return old.File == g.File; });
    InsertBestGame(read.Table, g);
  }
  const AtomicWriteResult saved = WriteFileAtomically(tablePath, FormatBestGames(read.Table));
  if (!saved.Ok) Report("cannot keep " + ToTable(tablePath) + ": " + saved.Error);
}

void KeepFinishedGame(bool quit) {
  if (!Recorder.Active || !Recorder.GameStarted) {
    if (Recorder.Active) FinishRecording(quit);  // a run stopped before its game
    return;
  }
  const Recording r = FinishRecording(quit);
  // The recording first, whatever stands where the table should be: the
  // game is kept before anything else is read.
  std::string path = CommandLine.RecordFile;
  std::string file;  // as the table names it
  AtomicWriteResult written;
  MakeFirstTable(BestGamesPath(), GamesFolder());
  if (path.empty()) {
    const std::string folder = GamesFolder();
    if (folder.empty()) {
      written.Error = "there is no home folder to keep it in";
    } else {
      written = KeepNewRecording(folder, r, file);
      path = folder + "/" + file;
    }
  } else {
    written = WriteFileAtomically(path, FormatRecording(r));
    // The table names it wherever the game is started from later.
    file = AbsolutePath(path);
  }
  if (!written.Ok) {
    const std::string why = PrintableText(written.Error, 4096);
    Report("cannot keep the recording of this game: " + why);
    Keeping.TextScreenLines.push_back("The recording of this game could not be kept: " + why);
    return;
  }

  // Read, changed and written back by one game at a time: games that end
  // together each keep their entry.
  const std::string tablePath = BestGamesPath();
  if (!tablePath.empty()) {
    BestTableLock lock(tablePath);
    TableRead read = LoadTable(tablePath, GamesFolder(), file, Keeping.TableReported);
    std::vector<BestGame>& table = read.Table;
    // A recording kept again under the same name replaces its old entry.
    std::erase_if(table, [&file](const BestGame& g) { return g.File == file; });
    const size_t place = InsertBestGame(table, EntryOf(r, file));
    if (place < BestGamesKept && read.Writable) {
      const AtomicWriteResult saved = WriteFileAtomically(tablePath, FormatBestGames(table));
      if (!saved.Ok) {
        Report("cannot keep " + ToTable(tablePath) + ": " + saved.Error);
      } else {
        Keeping.TextScreenLines.push_back(BestPlaceLine(place, r.LinesCleared));
      }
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
    const bool gone = !FileExists(RecordingPathOf(g));
    PlatformWriteLine((std::string(line) + PrintableText(g.File, 4096) +
                       (gone ? "  (the recording is gone)" : ""))
                          .c_str());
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
    const BestGame& g = table[static_cast<size_t>(n - 1)];
    path = RecordingPathOf(g);
    if (!FileExists(path)) {
      const std::string moved = FindMovedRecording(GamesFolder(), g);
      if (moved.empty()) {
        error = "--playback " + given + ": the recording " + PrintableText(g.File, 4096) +
                " of that game is gone; the table keeps only its rows, speed, set and date";
        return false;
      }
      path = moved;
    }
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
