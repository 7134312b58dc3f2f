#include "port/file_lookup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "morvelin_paths.h"
#include "platform/runtime_error.h"
#include "port/backend.h"

FileLookupState FileLookup;

void ResetFileLookup() { FileLookup = FileLookupState{}; }

std::string ExecutableDirectory() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  path[n] = '\0';
  char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return {};
  slash[1] = '\0';
  return path;
}

void SetGivenPath(const char* name, const char* path) {
  for (auto& given : FileLookup.GivenPaths) {
    if (given.first == name) {
      given.second = path;
      return;
    }
  }
  FileLookup.GivenPaths.emplace_back(name, path);
}

namespace {

std::string CurrentDirectory() {
  char path[4096];
  if (getcwd(path, sizeof path) == nullptr) return {};
  return path;
}

// `folder`/`name` with "." and ".." folded away, so that the same file
// reached two ways is looked at once. The executable's directory has its
// links resolved already, which makes the folding exact for the places
// built from it.
std::string Join(const std::string& folder, const char* name) {
  return (std::filesystem::path(folder) / name).lexically_normal().string();
}

}  // namespace

std::vector<FilePlace> FilePlaces(const char* name) {
  for (const auto& given : FileLookup.GivenPaths) {
    if (given.first == name) return {{given.second, "given on the command line"}};
  }
  if (std::strchr(name, '/') != nullptr) return {{name, "as given"}};

  std::vector<FilePlace> places;
  std::vector<std::string> seen;  // absolute paths of the places so far
  auto add = [&](std::string path, std::string absolute, const char* what) {
    for (const auto& s : seen) {
      if (s == absolute) return;
    }
    seen.push_back(absolute);
    places.push_back({std::move(path), what});
  };

  std::string cwd = CurrentDirectory();
  add(name, cwd.empty() ? std::string() : Join(cwd, name), "the current directory");
  std::string exe = ExecutableDirectory();
  if (!exe.empty()) {
    std::string beside = Join(exe, name);
    add(beside, beside, "beside the executable");
    std::string installed = Join(exe + MorvelinDataFromBinary, name);
    add(installed, installed, "the install's data folder");
  }
  // $XDG_DATA_DIRS as the XDG base directory rules read it: unset or empty
  // means /usr/local/share:/usr/share, and entries that are not absolute
  // paths are ignored.
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string dir = list.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {
      std::string path = Join(Join(dir, MorvelinDataUnderShare), name);
      add(path, path, "$XDG_DATA_DIRS");
    }
    start = end + 1;
  }
  return places;
}

namespace {

// Opens one place without ever waiting: a FIFO would otherwise wait for a
// writer in the open, and its reads (like a terminal's or a socket's) could
// wait for ever. Only a regular file is taken, or a directory, whose reads
// fail at once with EISDIR.
int OpenOnePlace(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) {
    close(fd);
    errno = NotRegularFileError;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

const char* ReasonText(int error) {
  return error == NotRegularFileError ? "not a regular file" : std::strerror(error);
}

FileMiss* MissOf(const char* name) {
  for (auto& miss : FileLookup.Misses) {
    if (miss.Name == name) return &miss;
  }
  return nullptr;
}

}  // namespace

int OpenGameFile(const char* name) {
  // A report of the run-time that a file was not found lists its places.
  SetMissingFileReport(WritePlacesLooked);
  FileMiss miss{name, FilePlaces(name), {}};
  for (const auto& place : miss.Places) {
    int fd = OpenOnePlace(place.Path);
    if (fd >= 0) {
      std::erase_if(FileLookup.Misses, [&](const FileMiss& m) { return m.Name == name; });
      return fd;
    }
    miss.Errors.push_back(errno);
  }
  int firstError = miss.Errors.empty() ? ENOENT : miss.Errors.front();
  if (FileMiss* old = MissOf(name)) {
    *old = std::move(miss);
  } else {
    FileLookup.Misses.push_back(std::move(miss));
  }
  errno = firstError;
  return -1;
}

void WritePlacesLooked(const char* name) {
  const FileMiss* miss = MissOf(name);
  if (miss == nullptr) return;
  std::string cwd = CurrentDirectory();
  for (size_t i = 0; i < miss->Places.size(); ++i) {
    const FilePlace& place = miss->Places[i];
    // A relative path is shown as the absolute one it stood for.
    std::string shown = place.Path;
    if (!shown.empty() && shown[0] != '/' && !cwd.empty()) shown = Join(cwd, shown.c_str());
    std::string line =
        "morvelin: looked for " + shown + " (" + place.What + "): " + ReasonText(miss->Errors[i]);
    PortWriteError(line.c_str());
  }
}
