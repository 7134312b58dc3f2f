/*
 * Turns an error number into one line on standard error and ends the program with that number as
 * exit code. A report handed in beforehand runs between the two; without one that step is skipped.
 */
#include "platform/runtime_error.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// Set from the main flow before any file is opened; read there too.
MissingFileReport MissingReport = nullptr;

}  // namespace

void SetMissingFileReport(MissingFileReport report) { MissingReport = report; }

void ReportMissingFile(const char* name) {
  if (MissingReport != nullptr) MissingReport(name);
}

const char* RunTimeErrorText(int code) {
  switch (code) {
    case RunTimeDiskRead:
      return "disk read error";
    case RunTimeDiskWrite:
      return "disk write error";
    case RunTimeFileNotOpen:
      return "file not open";
    case RunTimeHeapOverflow:
      return "heap overflow error";
    default:
      return std::strerror(code);
  }
}

void RunTimeError(int code, const char* subject) {
  char line[256];
  // A long subject is cut so that the line, with its terminator, fits the buffer.
  std::snprintf(line, sizeof line, "Runtime error %d: %s (%s)", code, RunTimeErrorText(code),
                subject);
  PlatformWriteError(line);
  ReportMissingFile(subject);
  PlatformExit(code);
}
