/*
 * Finds, names, reads and repairs the files of kept games: a folder of recordings and one table
 * drawn from them. The recordings are the source: LoadTable rebuilds a missing or damaged table
 * from them, and a table entry can be made from a recording at any time with EntryOf. Code that
 * reads the table, changes it and writes it back holds a BestTableLock throughout, so that games
 * ending together do not overwrite each other's entries. The lock's state is shared by the whole
 * process.
 */
#include "keeping/kept_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/platform.h"
#include "port/read_file.h"
#include "port/settings.h"

namespace {

// The longest another game may hold the table: it reads ten lines and
// writes ten back.
constexpr auto kLockWait = std::chrono::seconds(5);
// More games ending in one second than this have no name left.
constexpr int kNamesPerSecond = 1000;

void Report(const std::string& line) { PlatformWriteError(("morvelin: " + line).c_str()); }

std::string Shown(const std::string& path) { return PrintableText(path, 4096); }

// Locks may nest: a caller holding one calls LoadTable, which takes another. Only the outermost
// opens and closes the file, since a second open with its own flock would wait for the first in
// the same process.
struct TableLockState {
  int Fd = -1;
  int Depth = 0;
};
TableLockState tableLock;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every "*.txt" in `folder` that is a regular file, by name.
std::vector<std::string> TextFilesIn(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (!EndsWith(name, ".txt")) continue;
    // Some file systems do not fill in the type. Such entries are let through, and the callers
    // that read them skip whatever does not parse as a recording.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool ReadRecordingAt(const std::string& path, Recording& r) {
  std::string text, why;
  if (!ReadKeptFile(path, text, why)) return false;
  RecordingParseError error;
  return ParseRecording(text, r, error);
}

std::string TableName(const std::string& path) { return "the table of best games " + Shown(path); }

}  // namespace

// The end of the path picks the size limit: "best.txt" is read as the table, anything else as a
// recording.
bool ReadKeptFile(const std::string& path, std::string& text, std::string& why) {
  const bool table = EndsWith(path, "best.txt");
  const FileReadResult read =
      ReadWholeFile(path, table ? LargestTextFile : LargestRecordingFile, text);
  if (read.Ok()) return true;
  why = read.Reason();
  return false;
}

// Waits up to kLockWait, then gives up without an error: Fd stays -1 and the caller goes on
// without the lock. Depth is counted in either case, so that the destructor stays in step.
BestTableLock::BestTableLock(const std::string& tablePath) {
  if (tableLock.Depth++ > 0 || tablePath.empty()) return;
  // The lock has a file of its own because an atomic write puts a new file in the table's place,
  // and a lock on the old one would no longer hold others back.
  const std::string path = tablePath + ".lock";
  // O_CLOEXEC keeps a program started from here from inheriting the descriptor, and the lock with
  // it. O_NOFOLLOW refuses a symbolic link, and the fstat below turns away whatever is not a
  // regular file.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + kLockWait;
  // flock has no time limit of its own, so it is tried without blocking every 5 milliseconds.
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= until) {
      close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  tableLock.Fd = fd;
}

// The lock file is left on disk. Removing it would let one game hold the old file while another
// locks a new one of the same name.
BestTableLock::~BestTableLock() {
  if (--tableLock.Depth > 0 || tableLock.Fd < 0) return;
  close(tableLock.Fd);  // lets go of the lock
  tableLock.Fd = -1;
}

// A game of 5 rows becomes "YYYY-MM-DD_HHMMSS_5-rows.txt", and with n = 2
// "YYYY-MM-DD_HHMMSS_5-rows-2.txt". The date in front makes names sort by time, which the list of
// recent games uses.
std::string RecordingName(const Recording& r, int n) {
  std::string stamp = r.Date;  // "YYYY-MM-DD HH:MM:SS"
  if (stamp.size() == 19) {
    stamp =
        stamp.substr(0, 10) + "_" + stamp.substr(11, 2) + stamp.substr(14, 2) + stamp.substr(17, 2);
  } else {
    stamp = "game";
  }
  std::string name =
      stamp + "_" + std::to_string(r.LinesCleared) + (r.LinesCleared == 1 ? "-row" : "-rows");
  if (n > 1) name += "-" + std::to_string(n);
  return name + ".txt";
}

AtomicWriteResult KeepNewRecording(const std::string& folder, const Recording& r,
                                   std::string& name) {
  return WriteNewFileAtomically(
      folder, [&r](int n) { return RecordingName(r, n); }, kNamesPerSecond, FormatRecording(r),
      name);
}

BestGame EntryOf(const Recording& r, const std::string& file) {
  BestGame g;
  g.Lines = r.LinesCleared;
  g.DropInterval = r.DropInterval;
  g.PieceSetChoice = r.PieceSetChoice;
  // ParseBestGames refuses the whole table over one misshapen date, so a recording without a full
  // one gets zeros.
  g.Date = r.Date.size() == 19 ? r.Date : "0000-00-00 00:00:00";
  g.File = file;
  return g;
}

std::vector<BestGame> RecordingsIn(const std::string& folder) {
  std::vector<BestGame> games;
  if (folder.empty()) return games;
  for (const std::string& name : TextFilesIn(folder)) {
    Recording r;
    if (ReadRecordingAt(folder + "/" + name, r)) games.push_back(EntryOf(r, name));
  }
  return games;
}

// Escapes '%' as well, so that reading back is unambiguous: a line break becomes "%0A" and "50%"
// becomes "50%25".
std::string TableFileField(const std::string& file) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string field;
  for (char c : file) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 127 || u == '%') {
      field += '%';
      field += kHex[u >> 4];
      field += kHex[u & 15];
    } else {
      field += c;
    }
  }
  return field;
}

bool FileOfTableField(std::string_view field, std::string& file) {
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  file.clear();
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char u = static_cast<unsigned char>(field[i]);
    if (u < ' ') return false;
    // Only '%' with two hex digits after it, capitals for letters, is decoded: "%0A" gives 0 * 16
    // + 10, a line break.
    if (field[i] == '%' && i + 2 < field.size() && hex(field[i + 1]) >= 0 &&
        hex(field[i + 2]) >= 0) {
      file += static_cast<char>(hex(field[i + 1]) * 16 + hex(field[i + 2]));
      i += 2;
    } else {
      file += field[i];  // a '%' of a table written before names were escaped
    }
  }
  return true;
}

// Returns a usable table even when the file is not. Writable tells the caller whether it may write
// the table back, and `reported` keeps later calls in the run from repeating the message.
TableRead LoadTable(const std::string& path, const std::string& folder, const std::string& newName,
                    bool& reported) {
  TableRead result;
  if (path.empty()) return result;
  std::string text;
  const FileReadResult read = ReadWholeFile(path, LargestTextFile, text);
  std::string damage;
  if (read.Ok() && ParseBestGames(text, result.Table, damage)) return result;

  std::vector<BestGame> games = RecordingsIn(folder);
  // The caller has just written this recording and enters it itself, so the rebuild leaves it out.
  std::erase_if(games, [&newName](const BestGame& g) { return g.File == newName; });
  const size_t count = games.size();
  result.Table = RebuildBestGames(std::move(games));
  const std::string from = "the " + std::to_string(count) +
                           (count == 1 ? " recording" : " recordings") + " in " + Shown(folder);
  if (read.Missing()) {
    // The first game of all (or none with a row yet), or a table the
    // player removed.
    if (result.Table.empty()) return result;
    if (!reported) Report(TableName(path) + " is missing; it is rebuilt from " + from);
  } else if (!read.Ok()) {
    // The file may be whole though it cannot be read now, so it is not overwritten; the rebuilt
    // table serves this call only.
    result.Writable = false;
    if (!reported)
      Report(TableName(path) + " cannot be read (" + read.Reason() + "); it is left as it is");
    reported = true;
    return result;
  } else if (!reported) {
    Report(TableName(path) + " is damaged (" + damage + "); it is rebuilt from " + from);
  }
  reported = true;
  BestTableLock lock(path);
  const AtomicWriteResult written = WriteFileAtomically(path, FormatBestGames(result.Table));
  if (!written.Ok) {
    result.Writable = false;
    Report("cannot keep " + TableName(path) + ": " + written.Error);
  }
  return result;
}

// Runs before a game's recording is written. Otherwise another game ending at the same moment
// could find that recording without a table and report the table as missing.
void MakeFirstTable(const std::string& path, const std::string& folder) {
  if (path.empty()) return;
  BestTableLock lock(path);
  struct stat info {};
  // Only a certain absence counts: any other error, or a link that leads nowhere, leaves things as
  // they are. With recordings present, LoadTable does the rebuilding.
  if (lstat(path.c_str(), &info) == 0 || errno != ENOENT || !TextFilesIn(folder).empty()) return;
  WriteFileAtomically(path, FormatBestGames({}));
}

// Leftovers of the table are simply removed, since it can be rebuilt. A leftover recording may be
// the only copy of its game, so it is read first; the games returned still have to be entered in
// the table.
std::vector<BestGame> TidyKeptFiles(const std::string& dataFolder, const std::string& gamesFolder) {
  std::vector<BestGame> kept;
  if (!dataFolder.empty()) {
    for (const std::string& stale :
         StaleTemporaries(dataFolder, [](std::string_view base) { return base == "best.txt"; }))
      unlink(stale.c_str());
  }
  if (gamesFolder.empty()) return kept;
  for (const std::string& stale : StaleTemporaries(
           gamesFolder, [](std::string_view base) { return EndsWith(base, ".txt"); })) {
    Recording r;
    std::string name;
    // Written whole and flushed before its rename: only the name is missing.
    if (ReadRecordingAt(stale, r) &&
        RenameToNewName(
            stale, gamesFolder, [&r](int n) { return RecordingName(r, n); }, kNamesPerSecond, name)
            .Ok) {
      kept.push_back(EntryOf(r, name));
    } else {
      unlink(stale.c_str());
    }
  }
  return kept;
}

// The name is what changed, so the game is known by its date, rows, speed and piece set. The first
// recording that agrees in all four is taken.
std::string FindMovedRecording(const std::string& folder, const BestGame& g) {
  if (folder.empty()) return "";
  for (const std::string& name : TextFilesIn(folder)) {
    Recording r;
    const std::string path = folder + "/" + name;
    if (!ReadRecordingAt(path, r)) continue;
    const BestGame found = EntryOf(r, name);
    if (found.Date == g.Date && found.Lines == g.Lines && found.DropInterval == g.DropInterval &&
        found.PieceSetChoice == g.PieceSetChoice)
      return path;
  }
  return "";
}
