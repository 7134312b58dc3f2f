#include "platform/runtime_error.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "port/file_lookup.h"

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
  std::snprintf(line, sizeof line, "Runtime error %d: %s (%s)", code, RunTimeErrorText(code),
                subject);
  PlatformWriteError(line);
  WritePlacesLooked(subject);
  PlatformExit(code);
}
