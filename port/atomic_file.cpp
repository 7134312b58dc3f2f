#include "port/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A temporary file younger than this may still be between its creation and
// its writer's lock on it.
constexpr time_t kStaleSeconds = 10;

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

void SyncFolder(const std::string& folder) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

// "NAME.XXXXXX": mkostemp's six letters and digits after the last dot.
bool TemporaryName(std::string_view name, std::string_view& base) {
  if (name.size() < 8 || name[name.size() - 7] != '.') return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  base = name.substr(0, name.size() - 7);
  return true;
}

// The contents in a new temporary file beside `path`, flushed, with the
// permissions `mode`; the file stays locked (its descriptor open) until the
// caller closes it, so that no other program takes it for a stale one.
struct Temporary {
  std::string Path;
  int Fd = -1;
  ~Temporary() {
    if (Fd >= 0) close(Fd);
  }
};

bool WriteTemporary(const std::string& path, mode_t mode, std::string_view contents,
                    Temporary& temporary, std::string& error) {
  std::vector<char> name(path.begin(), path.end());
  const char suffix[] = ".XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof suffix);  // with the terminating zero
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot create a file in", FolderOf(path), errno);
    return false;
  }
  temporary.Fd = fd;
  temporary.Path = name.data();
  flock(fd, LOCK_EX | LOCK_NB);
  fchmod(fd, mode);
  int failure = 0;
  const char* step = "cannot write";
  if (!WriteAll(fd, contents)) {
    failure = errno;
  } else if (fsync(fd) != 0) {
    failure = errno;
    step = "cannot flush";
  }
  if (failure != 0) {
    unlink(temporary.Path.c_str());
    error = Reason(step, path, failure);
    return false;
  }
  return true;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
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

bool WriteTarget(const std::string& path, std::string& target, std::string& error) {
  target = path;
  for (int links = 0; links < 40; ++links) {
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t n = readlink(target.c_str(), buffer.data(), buffer.size() - 1);
    if (n < 0) {
      error = Reason("cannot follow", target, errno);
      return false;
    }
    std::string next(buffer.data(), static_cast<size_t>(n));
    if (next.empty()) break;
    target = next[0] == '/' ? next : FolderOf(target) + "/" + next;
  }
  error = Reason("cannot follow", path, ELOOP);
  return false;
}

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view contents) {
  AtomicWriteResult result;
  if (path.empty()) {
    result.Error = "no file name";
    return result;
  }
  // A symlink (a settings file kept with the player's other dotfiles, say)
  // stays a link: the file it names is the one replaced.
  std::string target;
  if (!WriteTarget(path, target, result.Error)) return result;
  const std::string folder = FolderOf(target);
  if (!MakeFolders(folder, result.Error)) return result;

  // The new file keeps the old one's permissions, or gets the usual ones.
  // Anything but a regular file is left alone: a rename over a device node
  // or a FIFO would put a plain file in its place.
  struct stat old {};
  mode_t mode = NewFileMode();
  if (stat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      result.Error = "cannot replace " + target + ": it is not a regular file";
      return result;
    }
    mode = old.st_mode & 07777;
  }
  Temporary temporary;
  if (!WriteTemporary(target, mode, contents, temporary, result.Error)) return result;
  if (rename(temporary.Path.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.Path.c_str());
    result.Error = Reason("cannot replace", target, error);
    return result;
  }
  // The rename itself reaches the disk with the folder.
  SyncFolder(folder);
  result.Ok = true;
  return result;
}

AtomicWriteResult RenameToNewName(const std::string& from, const std::string& folder,
                                  const std::function<std::string(int)>& nameFor, int tries,
                                  std::string& name) {
  AtomicWriteResult result;
  int error = EEXIST;
  for (int n = 1; n <= tries && error == EEXIST; ++n) {
    name = nameFor(n);
    const std::string path = folder + "/" + name;
    // The name is taken at the rename, which fails when it is taken
    // already; a file system without that rename gets a hard link, which
    // fails the same way, and the old name is then let go.
#ifdef RENAME_NOREPLACE
    error = renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0
                ? 0
                : errno;
#else
    error = ENOSYS;  // no rename that refuses to replace
#endif
    if (error == EINVAL || error == ENOSYS) {
      error = link(from.c_str(), path.c_str()) == 0 ? 0 : errno;
      if (error == 0) unlink(from.c_str());
    }
    // A file system with neither (FAT, a browser's file system): a plain
    // rename once the name is seen to be free.
    if (error == EPERM || error == EMLINK || error == ENOSYS || error == EOPNOTSUPP) {
      struct stat taken {};
      error = lstat(path.c_str(), &taken) == 0          ? EEXIST
              : rename(from.c_str(), path.c_str()) == 0 ? 0
                                                        : errno;
    }
  }
  if (error == 0) {
    SyncFolder(folder);
    result.Ok = true;
    return result;
  }
  result.Error = error == EEXIST ? "cannot find a free name in " + folder
                                 : Reason("cannot keep", folder + "/" + name, error);
  name.clear();
  return result;
}

AtomicWriteResult WriteNewFileAtomically(const std::string& folder,
                                         const std::function<std::string(int)>& nameFor, int tries,
                                         std::string_view contents, std::string& name) {
  AtomicWriteResult result;
  if (!MakeFolders(folder, result.Error)) return result;
  Temporary temporary;
  if (!WriteTemporary(folder + "/" + nameFor(1), NewFileMode(), contents, temporary, result.Error))
    return result;
  result = RenameToNewName(temporary.Path, folder, nameFor, tries, name);
  if (!result.Ok) unlink(temporary.Path.c_str());
  return result;
}

std::vector<std::string> StaleTemporaries(const std::string& folder,
                                          const std::function<bool(std::string_view)>& ours) {
  std::vector<std::string> stale;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return stale;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    std::string_view base;
    if (!TemporaryName(entry->d_name, base) || !ours(base)) continue;
    const std::string path = folder + "/" + entry->d_name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    struct stat info {};
    // Held by no writer: a writer keeps its lock until after the rename.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime >= kStaleSeconds &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      stale.push_back(path);
    close(fd);
  }
  closedir(dir);
  return stale;
}
