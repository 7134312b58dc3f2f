// What the port's conveniences ask of the backend they serve: where their
// lines go, how the program ends, and the backend's share of the start (its
// settings, its libraries' versions, the music's loudness). The port calls
// no backend by name: the program hands it this table, filled with the
// backend's functions, before anything of the port runs (StartPort in
// port/startup.h, or UsePortBackend). Until then lines go to the process's
// standard output and standard error, an exit is the process's own, and the
// rest does nothing.
#pragma once

#include <string>

struct PortBackend {
  // One line on standard output; false when the write failed.
  bool (*WriteLine)(const char* text);
  // One line on standard error.
  void (*WriteError)(const char* text);
  // Ends the program with the exit code; does not return.
  void (*Exit)(int code);
  // The names and versions of the backend's libraries, for --version.
  std::string (*LibraryVersions)();
  // The backend's own rows of the settings file: added before the file is
  // read, taken up once it has been read.
  void (*AddSettings)();
  void (*SettingsRead)();
  // The music's loudness from 0 (silent) to 100.
  void (*SetVolume)(int volume);
};

// From now on the port works through `backend` (kept by reference: a table
// that lives as long as the program).
void UsePortBackend(const PortBackend& backend);
const PortBackend& CurrentPortBackend();

// The port's own output and end, through the table.
bool PortWriteLine(const char* text);
void PortWriteError(const char* text);
[[noreturn]] void PortExit(int code);
