/*
 * Picks the two folders for the game's own files, as strings, without creating them. ConfigFolder
 * and DataFolder each return their override from the shared Folders state if one is set, and
 * otherwise pass an XDG variable and the home folder to ChooseFolder. ChooseRunFolders fills those
 * overrides, so it has to run before the first question about a path. An empty result means that
 * no place was found, and SettingsFilePath passes that on to its caller.
 */
#include "port/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

FoldersState Folders;

void ResetFolders() { Folders = FoldersState{}; }

namespace {

// The pointer belongs to the environment or to getpwuid's static storage, so copy the text before
// another call can change it; ChooseFolder does so at once.
const char* HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  // No HOME (a service, say): the account's own entry.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && entry->pw_dir[0] == '/')
    return entry->pw_dir;
  return nullptr;
}

}  // namespace

std::string ChooseFolder(const char* xdgValue, const char* home, const char* fallbackBelowHome) {
  // The XDG rules: a relative path in the variable is invalid and ignored.
  if (xdgValue && xdgValue[0] == '/') return std::string(xdgValue) + "/morvelin";
  if (home && home[0] == '/') {
    std::string base = home;
    // "/home/ann/" becomes "/home/ann", so the joined path has no double slash. A bare "/" is one
    // character long and is emptied on the next line instead, which gives "/.config/morvelin".
    if (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base + "/" + fallbackBelowHome + "/morvelin";
  }
  return {};
}

std::string ConfigFolder() {
  if (!Folders.ConfigOverride.empty()) return Folders.ConfigOverride;
  return ChooseFolder(std::getenv("XDG_CONFIG_HOME"), HomeFolder(), ".config");
}

std::string DataFolder() {
  if (!Folders.DataOverride.empty()) return Folders.DataOverride;
  return ChooseFolder(std::getenv("XDG_DATA_HOME"), HomeFolder(), ".local/share");
}

std::string SettingsFilePath(const std::string& given) {
  if (!given.empty()) return given;
  std::string folder = ConfigFolder();
  if (folder.empty()) return {};
  return folder + "/morvelin.cfg";
}

void ChooseRunFolders(const std::string& configDir, const std::string& dataDir,
                      const std::string& executableDirectory) {
  Folders.Portable = false;
  if (!executableDirectory.empty()) {
    std::string beside = executableDirectory;
    if (beside.size() > 1 && beside.back() == '/') beside.pop_back();
    struct stat info {};
    // A directory named "portable" does not count, and a failed stat is taken as no such file.
    if (stat((beside + "/portable").c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      Folders.Portable = true;
      Folders.ConfigOverride = beside;
      Folders.DataOverride = beside;
    }
  }
  // These come after the portable check so that a folder from the command line replaces the
  // executable's directory, each of the two on its own.
  if (!configDir.empty()) Folders.ConfigOverride = configDir;
  if (!dataDir.empty()) Folders.DataOverride = dataDir;
}

bool PortableRun() { return Folders.Portable; }
