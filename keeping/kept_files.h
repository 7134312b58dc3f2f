// The kept games on disk, safe when many games end at once and whatever
// stands where a file should: recordings and the table are read through the
// one capped reader that takes only a regular file; a finished game's
// recording takes a name of its own at the rename, never one another game
// took the same second; the table is read, changed and written back under a
// lock (flock on "best.txt.lock" beside it); a missing or damaged table is
// rebuilt from the recordings; temporaries left by a game killed while
// writing are taken up (a whole recording) or removed.
#pragma once

#include <string>
#include <vector>

#include "keeping/recording.h"
#include "port/atomic_file.h"

// A recording or the table read whole; false with why, in the player's
// words ("it is not a regular file").
bool ReadKeptFile(const std::string& path, std::string& text, std::string& why);

// The table's lock, held while the object lives (nested locks in one
// program are one lock). It waits a few seconds at most for another game to
// let go; past that, or without a lock file to be had, the table is changed
// without it.
class BestTableLock {
 public:
  explicit BestTableLock(const std::string& tablePath);
  ~BestTableLock();
  BestTableLock(const BestTableLock&) = delete;
  BestTableLock& operator=(const BestTableLock&) = delete;
};

// "2026-12-24_114305_37-rows.txt" for n = 1, then "..._37-rows-2.txt", ...
std::string RecordingName(const Recording& r, int n);
// The finished game's recording written into `folder` under the first free
// name of RecordingName's; `name` the one it got.
AtomicWriteResult KeepNewRecording(const std::string& folder, const Recording& r,
                                   std::string& name);

// A recording as a table entry, named `file`.
BestGame EntryOf(const Recording& r, const std::string& file);
// Every readable recording in `folder`, as entries named by file name.
std::vector<BestGame> RecordingsIn(const std::string& folder);

// The table in the File field: '%', control codes and DEL as "%XX", so
// that any name the player gave stays on its own line.
std::string TableFileField(const std::string& file);
bool FileOfTableField(std::string_view field, std::string& file);

struct TableRead {
  std::vector<BestGame> Table;
  // False when a file stands there that could not be read (a FIFO, a
  // device, no permission, too large): it is left as it is, never written.
  bool Writable = true;
};
// The table at `path` as it stands. A missing table is rebuilt from the
// recordings in `folder` other than `newName` (the game just kept, added
// by the caller) and written; a damaged one likewise; one that cannot be
// read is rebuilt for this run only. Each of these is said once a run, on
// standard error, counting the recordings in the folder.
TableRead LoadTable(const std::string& path, const std::string& folder, const std::string& newName,
                    bool& reported);

// Before a game's recording is written: a table that is missing while no
// recording is there yet (the first game of all) is made, empty, so that
// games ending together never take each other's recordings for the remains
// of a lost table.
void MakeFirstTable(const std::string& path, const std::string& folder);

// At the start: the temporaries a game killed while writing left in the
// data folder and the games folder. A whole recording among them is kept
// under a name of its own and returned as an entry for the table; the rest
// are removed.
std::vector<BestGame> TidyKeptFiles(const std::string& dataFolder, const std::string& gamesFolder);

// A table entry's recording that is not where the table says: the one in
// `folder` with the entry's date, rows, speed and set (moved or renamed in
// the folder), as a path; empty when there is none.
std::string FindMovedRecording(const std::string& folder, const BestGame& g);
