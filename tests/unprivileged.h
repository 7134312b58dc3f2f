// Runs a piece of a test the way an ordinary user's game runs it, also when
// the tests run as root (as CI runs them): root writes into read-only
// folders, so a check that a read-only folder refuses a write would pass
// without testing anything. As root the piece runs in a child process that
// has given up root for the user and group "nobody" (65534); the folders it
// works in are handed to that user first.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

constexpr uid_t UnprivilegedId = 65534;

// Runs `piece` and returns what it returns. As root, `owned` (the test's own
// files and folders, each chown'ed alone, not what is inside) are given to
// the unprivileged user for the run and back to root after it; anything that
// keeps the piece from running without root fails the test.
inline std::string RunUnprivileged(const std::vector<std::string>& owned,
                                   const std::function<std::string()>& piece) {
  if (geteuid() != 0) return piece();
  for (const std::string& path : owned) {
    if (chown(path.c_str(), UnprivilegedId, UnprivilegedId) != 0) {
      ADD_FAILURE() << "cannot give " << path
                    << " to the unprivileged user: " << std::strerror(errno);
      return {};
    }
  }
  int channel[2];
  if (pipe(channel) != 0) {
    ADD_FAILURE() << "no pipe: " << std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    std::string result;
    int status = 0;
    if (setgroups(0, nullptr) != 0 || setgid(UnprivilegedId) != 0 || setuid(UnprivilegedId) != 0 ||
        geteuid() == 0) {
      result = std::string("cannot give up root: ") + std::strerror(errno);
      status = 2;
    } else {
      result = piece();
    }
    size_t written = 0;
    while (written < result.size()) {
      const ssize_t n = write(channel[1], result.data() + written, result.size() - written);
      if (n <= 0) break;
      written += static_cast<size_t>(n);
    }
    _exit(status);
  }
  close(channel[1]);
  std::string result;
  char chunk[512];
  ssize_t n;
  while ((n = read(channel[0], chunk, sizeof chunk)) > 0)
    result.append(chunk, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  for (const std::string& path : owned) {
    if (chown(path.c_str(), 0, 0) != 0) ADD_FAILURE() << "cannot give " << path << " back to root";
  }
  if (child < 0) {
    ADD_FAILURE() << "cannot fork: " << std::strerror(errno);
    return {};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    ADD_FAILURE() << "the unprivileged run failed: " << result;
  return result;
}
