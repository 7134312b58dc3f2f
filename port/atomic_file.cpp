#include "port/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string Reason(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view contents) {
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool MakeFolders(const std::string& folder, std::string& error) {
  if (folder.empty()) return true;
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    error = Reason("cannot use", folder, ENOTDIR);
    return false;
  }
  std::string parent = FolderOf(folder);
  if (parent != folder && parent != "." && parent != "/" && !MakeFolders(parent, error))
    return false;
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    error = Reason("cannot create", folder, errno);
    return false;
  }
  return true;
}

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view contents) {
  AtomicWriteResult result;
  if (path.empty()) {
    result.Error = "no file name";
    return result;
  }
  const std::string folder = FolderOf(path);
  if (!MakeFolders(folder, result.Error)) return result;

  std::string temporary = path + ".XXXXXX";
  std::vector<char> name(temporary.begin(), temporary.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    result.Error = Reason("cannot create a file in", folder, errno);
    return result;
  }
  temporary = name.data();
  // The new file keeps the old one's permissions, or gets the usual ones.
  struct stat old {};
  mode_t mode = 0644;
  if (stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);

  int error = 0;
  const char* step = "cannot write";
  if (!WriteAll(fd, contents)) {
    error = errno;
  } else if (fsync(fd) != 0) {
    error = errno;
    step = "cannot flush";
  }
  if (close(fd) != 0 && error == 0 && errno != EINTR) {
    error = errno;
    step = "cannot write";
  }
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    step = "cannot replace";
  }
  if (error != 0) {
    unlink(temporary.c_str());
    result.Error = Reason(step, error == 0 ? temporary : path, error);
    return result;
  }
  // The rename itself reaches the disk with the folder.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  result.Ok = true;
  return result;
}
