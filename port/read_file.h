// The one whole-file reader for every file the game and its tools read:
// only a regular file is taken (a FIFO, a device or a socket is refused
// without waiting, since its open or its reads may never end), and never
// more than a cap, checked against the file's size before reading and again
// while reading, so a file that grows while it is read, or one whose size
// says nothing (a file in /proc), costs no more memory than the cap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The caps, one per kind of file, each far above what the game writes.
constexpr size_t LargestTextFile = size_t{1} << 20;        // settings, the best table
constexpr size_t LargestRecordingFile = size_t{16} << 20;  // an hour of play is under 1 MB
constexpr size_t LargestGameFile = size_t{16} << 20;       // the module, the data file
constexpr size_t LargestControllerFile = size_t{4} << 20;  // gamecontrollerdb.txt (SDL's is 0.6 MB)

enum class ReadStatus {
  Ok,
  CannotOpen,  // Error holds errno (ENOENT: there is no file)
  IsFolder,
  NotRegularFile,  // a FIFO, a device or a socket
  TooLarge,        // over the cap
  CannotRead,      // Error holds errno
  OutOfMemory,
};

struct FileReadResult {
  ReadStatus Status = ReadStatus::Ok;
  int Error = 0;  // errno for CannotOpen and CannotRead
  bool Ok() const { return Status == ReadStatus::Ok; }
  // Nothing at the path (or a folder on the way is missing).
  bool Missing() const;
  // Why, in the player's words: "No such file or directory", "it is a
  // folder", "it is not a regular file", "it is larger than 1 MiB".
  std::string Reason() const;
  size_t Largest = 0;  // the cap it was read with
};

// The whole file at `path`; `contents` holds it, or nothing on failure.
FileReadResult ReadWholeFile(const std::string& path, size_t largest, std::string& contents);
FileReadResult ReadWholeFile(const std::string& path, size_t largest,
                             std::vector<uint8_t>& contents);
// The same from a descriptor the caller opened (and closes).
FileReadResult ReadWholeDescriptor(int fd, size_t largest, std::vector<uint8_t>& contents);
