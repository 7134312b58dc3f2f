// Where the game's files are found: the current directory first, then the
// directory of the executable, so that the game runs from anywhere.
#pragma once

#include <string>

// Opens `name` read-only: as given (relative to the current directory), and
// when that fails and the name has no directory part, beside the executable.
// Result: the descriptor, or -1 with errno from the first attempt.
int OpenBesideExecutable(const char* name);

// The directory of the running executable, with a trailing '/'; empty when
// it cannot be found.
std::string ExecutableDirectory();
