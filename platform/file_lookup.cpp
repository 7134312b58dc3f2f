/*
 * Opens a file by the name given and, failing that, retries a bare name in the directory that
 * /proc/self/exe points into.
 */
#include "platform/file_lookup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string ExecutableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  // readlink adds no zero byte; the size passed above leaves room for one.
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return {};
  slash[1] = '\0';
  return path;
}

int OpenBesideExecutable(const char* name) {
  int fd;
  do {
    fd = open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 || std::strchr(name, '/') != nullptr) return fd;
  // Kept here because the second attempt may overwrite errno.
  int firstError = errno;
  std::string dir = ExecutableDirectory();
  if (!dir.empty()) {
    std::string beside = dir + name;
    do {
      fd = open(beside.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
  }
  errno = firstError;
  return -1;
}
