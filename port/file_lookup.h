// Where the game's files are found. A file given on the command line is
// opened from that path alone. Otherwise a bare name is looked for, in this
// order: the current directory, the directory of the executable, the
// install's data folder (found from the executable's directory, so a moved
// install still finds its files), then the game's folder under each folder of
// $XDG_DATA_DIRS. A name with a directory part is opened only as given.
#pragma once

#include <string>
#include <vector>

// One place where a file may be.
struct FilePlace {
  std::string Path;  // what is opened
  const char* What;  // where that is, in the player's words
};

// The places looked at for one file that was not found, and the reason each
// one failed, for the report after the error line.
struct FileMiss {
  std::string Name;
  std::vector<FilePlace> Places;
  std::vector<int> Errors;
};

struct FileLookupState {
  // Paths given on the command line, by the file's name.
  std::vector<std::pair<std::string, std::string>> GivenPaths;
  // Every name that was looked for and not found (the last look only).
  std::vector<FileMiss> Misses;
};
extern FileLookupState FileLookup;
void ResetFileLookup();

// The command line's path for the file `name` ("morvelin.dat" for --data,
// "morvelin.mod" for --module): from now on that file is opened from there
// alone.
void SetGivenPath(const char* name, const char* path);

// The places for `name`, in the order they are tried, each only once.
std::vector<FilePlace> FilePlaces(const char* name);

// Opens `name` read-only from the first of its places that opens, never
// waiting: only a regular file (or a directory, whose reads then fail with
// EISDIR) is taken; a FIFO, a device or a socket there is refused, since its
// open or its reads may never end. Result: the descriptor, or -1 with errno
// from the first place; the places and their reasons are kept for
// WritePlacesLooked.
int OpenGameFile(const char* name);

// The reason kept (and left in errno) for a place whose file is there but is
// not a regular file; not a system error number.
constexpr int NotRegularFileError = 1000;

// When `name` was looked for and not found: one line on standard error for
// every place looked at, with the reason. Nothing otherwise.
void WritePlacesLooked(const char* name);

// The directory of the running executable, with a trailing '/'; empty when
// it cannot be found.
std::string ExecutableDirectory();
