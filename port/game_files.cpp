/*
 * Keeps a table of the descriptors the game has open and serves reads and closes for those alone.
 * OpenGameFileHandle puts a descriptor in the table, ReadGameFileExact and CloseGameFileHandle
 * look it up there first, and closing frees its slot. The table is shared and has no lock. The
 * time of day at the end stands apart from it.
 */
#include "port/game_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/exit_codes.h"
#include "port/file_lookup.h"

namespace {

constexpr int kMaxOpenFiles = 16;
// -1 marks a free slot. Every slot needs its own -1 here: one left out would start as 0, which is
// a valid descriptor and would count as open.
int openFiles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int* SlotOf(int handle) {
  // Without this test a handle of -1 would match the first free slot and pass as open.
  if (handle < 0) return nullptr;
  for (int& fd : openFiles) {
    if (fd == handle) return &fd;
  }
  return nullptr;
}

}  // namespace

int OpenGameFileHandle(const char* name) {
  int* slot = nullptr;
  for (int& fd : openFiles) {
    if (fd < 0) {
      slot = &fd;
      break;
    }
  }
  // The slot is found before the file is opened, so a full table leaves no descriptor to close
  // again.
  if (slot == nullptr) return -1;
  const int fd = OpenGameFile(name);
  if (fd < 0) return -1;
  *slot = fd;
  return fd;
}

int ReadGameFileExact(int handle, void* destination, size_t count) {
  if (SlotOf(handle) == nullptr) return RunTimeFileNotOpen;
  auto* out = static_cast<uint8_t*>(destination);
  // One read may return fewer bytes than asked for, so the loop goes on from where it stopped.
  // After a failure the destination may hold the first part of the data.
  while (count > 0) {
    const ssize_t n = read(handle, out, count);
    if (n > 0) {
      out += n;
      count -= static_cast<size_t>(n);
    } else if (n == 0) {
      return RunTimeDiskRead;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int CloseGameFileHandle(int handle) {
  int* slot = SlotOf(handle);
  if (slot == nullptr) return RunTimeFileNotOpen;
  *slot = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

TimeOfDay LocalTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  const time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  // Nanoseconds become hundredths, 0 to 99: 987654321 / 10000000 gives 98.
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(local.tm_sec),
                   static_cast<uint8_t>(now.tv_nsec / 10000000)};
}
