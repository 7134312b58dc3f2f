// The game's data files on a POSIX system, as every backend with one opens,
// reads and closes them: up to 16 open at once, each opened through the file
// lookup, read in exact counts, and the local time of day for the seed. The
// backends' PlatformOpenFile, PlatformReadExact, PlatformCloseFile and
// PlatformTimeOfDay hand on to these.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// The descriptor of `name` opened from its first place, or -1 (no place
// opened, or 16 files are open already).
int OpenGameFileHandle(const char* name);
// 0 once `count` bytes are read; 100 at the end of the file first, errno on
// a failed read, RunTimeFileNotOpen for a handle that is not open.
int ReadGameFileExact(int handle, void* destination, size_t count);
// 0, errno on a failed close, RunTimeFileNotOpen for a handle not open.
int CloseGameFileHandle(int handle);
// Hours, minutes, seconds and hundredths of the local time.
TimeOfDay LocalTimeOfDay();
