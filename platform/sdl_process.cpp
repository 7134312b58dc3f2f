// The real platform's process side: the stop signals and the quit flag, the
// console, the data file, the time of day and the end of the program.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/file_lookup.h"
#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "platform/sdl_platform.h"
#include "platform/settings.h"
#include "platform/shutdown.h"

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
// the orderly way (at the next present or key read).
struct SignalSetup {
  SignalSetup() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM}) {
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
  char line[512];
  std::snprintf(line, sizeof line,
                "morvelin: cannot open the game's window, no graphical display is available (%s)",
                what && *what ? what : "unknown reason");
  PlatformWriteError(line);
  PlatformExit(NoDisplayExitCode);
}

// ---------------------------------------------------------------- console

bool PlatformWriteLine(const char* text) {
  if (std::fputs(text, stdout) == EOF) return false;
  if (std::fputc('\n', stdout) == EOF) return false;
  return std::fflush(stdout) == 0;
}

void PlatformWriteError(const char* text) {
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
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
  SaveSettings();  // a change still waiting to be written
  RunShutdownSteps();  // the sound kit's timer and audio device, if still running
  SdlVideoClose();
  SDL_Quit();
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(code);
}

// ---------------------------------------------------------------- files

namespace {

constexpr int kMaxOpenFiles = 16;
int openFiles[kMaxOpenFiles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int* SlotOf(int handle) {
  if (handle < 0) return nullptr;
  for (int& fd : openFiles) {
    if (fd == handle) return &fd;
  }
  return nullptr;
}

}  // namespace

int PlatformOpenFile(const char* name) {
  int* slot = nullptr;
  for (int& fd : openFiles) {
    if (fd < 0) {
      slot = &fd;
      break;
    }
  }
  if (slot == nullptr) return -1;
  int fd = OpenGameFile(name);
  if (fd < 0) return -1;
  *slot = fd;
  return fd;
}

int PlatformReadExact(int handle, void* destination, size_t count) {
  if (SlotOf(handle) == nullptr) return RunTimeFileNotOpen;
  auto* out = static_cast<uint8_t*>(destination);
  while (count > 0) {
    ssize_t n = read(handle, out, count);
    if (n > 0) {
      out += n;
      count -= static_cast<size_t>(n);
    } else if (n == 0) {
      return 100;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

int PlatformCloseFile(int handle) {
  int* slot = SlotOf(handle);
  if (slot == nullptr) return RunTimeFileNotOpen;
  *slot = -1;
  // On Linux the descriptor is gone even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

// ---------------------------------------------------------------- time

TimeOfDay PlatformTimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  time_t seconds = now.tv_sec;
  localtime_r(&seconds, &local);
  return TimeOfDay{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                   static_cast<uint8_t>(local.tm_sec),
                   static_cast<uint8_t>(now.tv_nsec / 10000000)};
}
