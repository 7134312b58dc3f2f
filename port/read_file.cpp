/*
 * Reads a whole file into a string or a byte vector, up to a cap, and reports failure as a status
 * rather than an exception for a lack of memory. ReadPath opens the path without waiting and hands
 * the descriptor to ReadDescriptor, which checks what kind of file it is, then its size, then
 * reads it in chunks. ReadWholeDescriptor enters at that second step. Missing and Reason explain
 * the result to callers later, from the saved status and errno.
 */
#include "port/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// Opens without waiting: O_NONBLOCK keeps the open of a FIFO with no
// writer from blocking; it is cleared again once the file is known to be
// a regular one.
int OpenNoWait(const std::string& path) {
  int fd;
  // A signal may interrupt open before it finishes; that is not a failure of the file, so it is
  // tried again.
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

template <typename Bytes>
FileReadResult ReadDescriptor(int fd, size_t largest, Bytes& contents) {
  FileReadResult result;
  result.Largest = largest;
  contents.clear();
  struct stat info {};
  // Asks about the open descriptor rather than the path, so the file that is checked is the very
  // one that is read, even if the path is replaced meanwhile.
  if (fstat(fd, &info) != 0) {
    result.Status = ReadStatus::CannotRead;
    result.Error = errno;
    return result;
  }
  if (S_ISDIR(info.st_mode)) {
    result.Status = ReadStatus::IsFolder;
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.Status = ReadStatus::NotRegularFile;
    return result;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The test for a negative size comes first, since the cast would turn it into a huge number.
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > largest) {
    result.Status = ReadStatus::TooLarge;
    return result;
  }
  try {
    contents.reserve(static_cast<size_t>(info.st_size));
    char chunk[65536];
    for (;;) {
      const ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) {
        // Compares with the room left. contents.size() is at most `largest` here, so the
        // subtraction cannot wrap: with a cap of 100 and 90 bytes held, a chunk of 20 exceeds the
        // 10 left.
        if (static_cast<size_t>(n) > largest - contents.size()) {
          result.Status = ReadStatus::TooLarge;
          break;
        }
        contents.insert(contents.end(), chunk, chunk + n);
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        result.Status = ReadStatus::CannotRead;
        result.Error = errno;
        break;
      }
    }
  } catch (const std::bad_alloc&) {
    result.Status = ReadStatus::OutOfMemory;
  }
  // Part of a file is not handed out: any failure while reading empties `contents` and asks for
  // its memory back.
  if (!result.Ok()) {
    contents.clear();
    contents.shrink_to_fit();
  }
  return result;
}

template <typename Bytes>
FileReadResult ReadPath(const std::string& path, size_t largest, Bytes& contents) {
  // Cleared here as well, so that a failed open does not leave the caller's old bytes in place.
  contents.clear();
  const int fd = OpenNoWait(path);
  if (fd < 0) {
    FileReadResult result;
    result.Largest = largest;
    result.Status = ReadStatus::CannotOpen;
    result.Error = errno;
    return result;
  }
  FileReadResult result = ReadDescriptor(fd, largest, contents);
  close(fd);
  return result;
}

// Uses the largest unit that divides evenly: 1048576 is "1 MiB", 1572864 is "1536 KiB" and 1500 is
// "1500 bytes".
std::string SizeWords(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0)
    return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

bool FileReadResult::Missing() const {
  // ENOTDIR means that a part of the path before the last is not a folder, so nothing can be at
  // that path either.
  return Status == ReadStatus::CannotOpen && (Error == ENOENT || Error == ENOTDIR);
}

std::string FileReadResult::Reason() const {
  switch (Status) {
    case ReadStatus::Ok:
      return "";
    case ReadStatus::CannotOpen:
    case ReadStatus::CannotRead:
      return std::strerror(Error);
    case ReadStatus::IsFolder:
      return "it is a folder";
    case ReadStatus::NotRegularFile:
      return "it is not a regular file";
    case ReadStatus::TooLarge:
      return "it is larger than " + SizeWords(Largest);
    case ReadStatus::OutOfMemory:
      return "not enough memory";
  }
  return "";
}

FileReadResult ReadWholeFile(const std::string& path, size_t largest, std::string& contents) {
  return ReadPath(path, largest, contents);
}

FileReadResult ReadWholeFile(const std::string& path, size_t largest,
                             std::vector<uint8_t>& contents) {
  return ReadPath(path, largest, contents);
}

FileReadResult ReadWholeDescriptor(int fd, size_t largest, std::vector<uint8_t>& contents) {
  return ReadDescriptor(fd, largest, contents);
}
