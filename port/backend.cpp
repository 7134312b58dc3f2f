/*
 * Sends the port's output and exit through one replaceable table, reached by the shared pointer
 * Current.
 */
#include "port/backend.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool StandardWriteLine(const char* text) {
  // Flushing here turns a buffered write's failure, such as a full disk, into this call's false.
  return std::fputs(text, stdout) >= 0 && std::fputc('\n', stdout) != EOF &&
         std::fflush(stdout) == 0;
}
void StandardWriteError(const char* text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
}
void StandardExit(int code) { std::exit(code); }
std::string NoLibraries() { return ""; }
void Nothing() {}
void NoVolume(int) {}

constexpr PortBackend Standard{
    StandardWriteLine, StandardWriteError, StandardExit, NoLibraries, Nothing, Nothing, NoVolume};
// Constant-initialised, so calls from other files' static constructors already find a table.
const PortBackend* Current = &Standard;

}  // namespace

void UsePortBackend(const PortBackend& backend) { Current = &backend; }

const PortBackend& CurrentPortBackend() { return *Current; }

bool PortWriteLine(const char* text) { return Current->WriteLine(text); }

void PortWriteError(const char* text) { Current->WriteError(text); }

void PortExit(int code) {
  Current->Exit(code);
  // Keeps the [[noreturn]] promise, which the call through a pointer cannot; it skips atexit
  // handlers.
  std::_Exit(code);  // a backend's exit always ends the program; this is never reached
}
