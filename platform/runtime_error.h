// The run-time's error report: one line on standard error that names the
// error number and what failed, then the end of the program with that number
// as the exit code.
#pragma once

#include "platform/exit_codes.h"

// Gives the run-time's wording for an error number ("disk read error", ...);
// system error numbers get the system's own text.
const char* RunTimeErrorText(int code);

// Writes "Runtime error N: <text> (<subject>)" to standard error and ends
// the program with exit code N.
[[noreturn]] void RunTimeError(int code, const char* subject);

// After the report of a file that could not be opened: the lines that say
// where it was looked for. Whatever looks the game's files up hands its
// report here (port/file_lookup.cpp does on its first look); without one,
// nothing more is written.
using MissingFileReport = void (*)(const char* name);
void SetMissingFileReport(MissingFileReport report);
void ReportMissingFile(const char* name);
