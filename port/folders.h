// Where the game keeps its own files: the settings in the config folder,
// anything it writes for the player in the data folder. One place decides
// both, from the XDG variables with the usual fallbacks below the home
// folder; either can be set for the run (a command-line option, say).
#pragma once

#include <string>

struct FoldersState {
  std::string ConfigOverride;  // used as it stands when not empty
  std::string DataOverride;
  bool Portable = false;
};
extern FoldersState Folders;
void ResetFolders();

// $XDG_CONFIG_HOME/morvelin, or ~/.config/morvelin when the variable is unset,
// empty or not an absolute path; empty when there is no home folder either.
std::string ConfigFolder();
// $XDG_DATA_HOME/morvelin, or ~/.local/share/morvelin; empty likewise.
std::string DataFolder();

// The same rule from given values (null for an unset variable), for tests.
std::string ChooseFolder(const char* xdgValue, const char* home, const char* fallbackBelowHome);

// Sets the overrides for this run from the folders given on the command
// line (empty when not given) and the executable's directory: a file named
// "portable" there keeps the settings and everything the game writes in that
// directory; a folder given on the command line wins over it.
void ChooseRunFolders(const std::string& configDir, const std::string& dataDir,
                      const std::string& executableDirectory);
// Whether a "portable" file beside the executable put the folders there.
bool PortableRun();

// The settings file: the given one, or morvelin.cfg in the config folder;
// empty when neither exists.
std::string SettingsFilePath(const std::string& given);
