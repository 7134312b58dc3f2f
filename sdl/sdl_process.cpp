// The real platform's process side: the standard descriptors, the stop
// signals and the quit flag, the console, the data file, the time of day and
// the end of the program.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "platform/shutdown.h"
#include "port/file_lookup.h"
#include "port/game_files.h"
#include "port/settings.h"
#include "sdl/sdl_platform.h"

// ---------------------------------------------------------------- standard descriptors

namespace {

// A closed standard input, output or error would be handed out again by the
// next open: the X connection or the data file would then take descriptor 2,
// and every line for standard error would land in it. So before anything
// else opens a file, each closed one of the three gets /dev/null.
__attribute__((constructor(101))) void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened = open("/dev/null", O_RDWR);
    // The lowest free number is this one, the ones below being open.
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- quit

namespace {

// Set by a stop signal, by closing the window, or by SdlRequestQuit.
std::atomic<int> quitRequested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void OnStopSignal(int signalNumber) {
  // The first signal asks for the orderly end; a second one, if the first
  // did not get through, ends the process the default way at once.
  if (quitRequested.exchange(1) != 0) {
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
  }
}

// Installed before main, so that a signal during start-up also ends the run
// the orderly way (at the next present or key read). Ctrl+C, SIGTERM, a
// closed terminal (SIGHUP) and Ctrl+\ (SIGQUIT) all mean "stop". Without
// SA_RESTART: a call that blocks is interrupted rather than restarted, so
// that no wait can outlast a stop.
struct SignalSetup {
  SignalSetup() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      // A signal the parent set to be ignored stays ignored (a game started
      // in the background of a script is not stopped by Ctrl+C in it).
      struct sigaction inherited {};
      sigaction(signalNumber, nullptr, &inherited);
      if (inherited.sa_handler != SIG_IGN) sigaction(signalNumber, &action, nullptr);
    }
    // A closed standard output is a failed write (run-time error 101), not
    // the end of the process.
    signal(SIGPIPE, SIG_IGN);
  }
};
SignalSetup signalSetup;

}  // namespace

void SdlRequestQuit() { quitRequested.store(1); }

bool PlatformQuitRequested() { return quitRequested.load() != 0; }

void SdlNoDisplay(const char* what) {
  char line[768];
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if (x11 != nullptr && *x11 != '\0') {
    char cause[320];
    SdlDescribeDisplayFailure(x11, what, cause, sizeof cause);
    std::snprintf(line, sizeof line,
                  "morvelin: cannot open the game's window on the display %s (%s)", x11, cause);
  } else if (wayland != nullptr && *wayland != '\0') {
    std::snprintf(line, sizeof line,
                  "morvelin: cannot open the game's window on the Wayland display %s (%s)", wayland,
                  what && *what ? what : "unknown reason");
  } else {
    std::snprintf(line, sizeof line,
                  "morvelin: cannot open the game's window, no graphical display is available (%s)",
                  what && *what ? what : "unknown reason");
  }
  PlatformWriteError(line);
  PlatformExit(NoDisplayExitCode);
}

// ---------------------------------------------------------------- console

namespace {

// Writes all of `text` and a line break to the descriptor, going on after
// an interrupted or partial write; false when a write failed.
bool WriteAll(int fd, const char* text) {
  const char* parts[2] = {text, "\n"};
  for (const char* part : parts) {
    size_t left = std::strlen(part);
    while (left > 0) {
      ssize_t n = write(fd, part, left);
      if (n > 0) {
        part += n;
        left -= static_cast<size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool PlatformWriteLine(const char* text) {
  std::fflush(stdout);  // nothing of the program's own waits there, but keep the order
  if (!WriteAll(STDOUT_FILENO, text)) return false;
  SdlTextScreenLine(text);
  return true;
}

void PlatformWriteError(const char* text) {
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, text);
  SdlTextScreenError(text);
}

std::string PlatformLibraryVersions() {
  SDL_version linked;
  SDL_GetVersion(&linked);
  char line[128];
  std::snprintf(line, sizeof line, "SDL %d.%d.%d, libxmp %s", linked.major, linked.minor,
                linked.patch, KitLibraryVersion());
  return line;
}

void PlatformExit(int code) {
  if ((code == 0 || SdlTextScreenShowsError()) && !SdlDisplayLost()) SdlTextScreenWait();
  SaveSettings();      // a change still waiting to be written
  RunShutdownSteps();  // the sound kit's timer and audio device, if still running
  std::fflush(stdout);
  std::fflush(stderr);
  if (SdlDisplayLost()) {
    // Nothing may talk to the dead display, not even SDL's teardown or the
    // graphics libraries' own handlers at exit.
    std::fflush(nullptr);
    std::_Exit(code == 0 ? DisplayLostExitCode : code);
  }
  SdlVideoClose();
  SDL_Quit();
  std::exit(code);
}

// ---------------------------------------------------------------- files

int PlatformOpenFile(const char* name) { return OpenGameFileHandle(name); }
int PlatformReadExact(int handle, void* destination, size_t count) {
  return ReadGameFileExact(handle, destination, count);
}
int PlatformCloseFile(int handle) { return CloseGameFileHandle(handle); }

// ---------------------------------------------------------------- time

TimeOfDay PlatformTimeOfDay() { return LocalTimeOfDay(); }
