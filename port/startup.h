// The program's first step on any platform: the command line and the
// settings file. The values in force for the run are the settings file's,
// with what the command line gives laid over them; a change the player makes
// during the run goes into the settings (and so into the file) and replaces
// the command line's value for the rest of the run.
#pragma once

#include <string>

#include "platform/exit_codes.h"

struct PortBackend;

// Reads the command line and the settings file, with `backend` as the
// port's table from now on (port/backend.h). --help and --version print
// their text and end the program with 0; a bad command line prints one line
// on standard error and ends it with CommandLineExitCode before anything
// else happens.
void StartPort(int argc, const char* const* argv, const PortBackend& backend);

// "Morvelin 1.1.0" and a line with the libraries' versions.
std::string VersionText();

// The values in force for this run.
bool RunFullscreen();
int RunVolume();  // 0..100
bool RunMuted();
bool RunTextScreen();

// The player's changes: stored for the run and in the settings file.
void ChangeFullscreen(bool on);
void ChangeVolume(int volume);
void ChangeMute(bool muted);
