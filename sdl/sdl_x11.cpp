// The real platform's watch over an X11 display: a display that dies under
// the game (the X server ended, the connection broke, or the server refused
// a request, which Xlib would otherwise answer by ending the process with
// exit code 1) ends the run the orderly way, and a display that cannot be
// opened at start-up is reported with its name and the real cause.
//
// Xlib calls its I/O error handler when the connection breaks and, by
// default, ends the process after it. Here the handler only notes the loss,
// says so in one line on standard error and asks the game to stop; the exit
// handler for the window's display returns, so that Xlib's calls on the dead
// connection simply fail, and the game's next key check or present throws
// QuitRequest. From then on nothing talks to the X server again: the window
// is forgotten rather than closed, and the end skips SDL's own teardown.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/shutdown.h"
#include "sdl/sdl_platform.h"

namespace {

struct X11Watch {
  bool Handlers = false;      // our error handlers are installed
  Display* Window = nullptr;  // the display of the game's window (Xlib may return on it)
  bool Lost = false;
};
X11Watch watch;

const char* NameOf(Display* display) {
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  if (name == nullptr || *name == '\0') name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

void NoteLoss(Display* display, const char* cause) {
  if (watch.Lost) return;
  watch.Lost = true;
  char line[512];
  std::snprintf(line, sizeof line, "morvelin: the display %s was lost (%s)", NameOf(display),
                cause);
  PlatformWriteError(line);
  SdlRequestQuit();
}

extern "C" int OnIoError(Display* display) {
  NoteLoss(display, "the X server ended or the connection to it broke");
  if (display != watch.Window) {
    // No window on this display yet, so Xlib would end the process as soon
    // as this returns: end it here, with the kit stopped (there is no game,
    // and so no score, before the window exists).
    RunShutdownSteps();
    std::fflush(nullptr);
    std::_Exit(DisplayLostExitCode);
  }
  return 0;
}

extern "C" void OnIoErrorExit(Display*, void*) {}  // return into Xlib: see above

extern "C" int OnProtocolError(Display* display, XErrorEvent* event) {
  char text[120] = "";
  XGetErrorText(display, event->error_code, text, sizeof text);
  char cause[200];
  std::snprintf(cause, sizeof cause, "the X server refused a request: %s, request %d.%d", text,
                event->request_code, event->minor_code);
  NoteLoss(display, cause);
  return 0;
}

}  // namespace

void SdlWatchDisplay(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  if (!watch.Handlers) {
    // SDL's own protocol error handler ends the process; its temporary
    // handlers around requests that may fail put this one back afterwards.
    XSetErrorHandler(OnProtocolError);
    XSetIOErrorHandler(OnIoError);
    watch.Handlers = true;
  }
  if (window == nullptr) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    watch.Window = info.info.x11.display;
    XSetIOErrorExitHandler(watch.Window, OnIoErrorExit, nullptr);
  }
}

bool SdlDisplayLost() { return watch.Lost; }

bool SdlEndDisplayWatch() {
  watch.Window = nullptr;
  return !watch.Lost;
}

namespace {

// How many more descriptors could be opened, counting up to `enough`.
int FreeDescriptors(int enough) {
  int taken[16];
  int count = 0;
  while (count < enough && count < 16) {
    int fd = dup(STDERR_FILENO);
    if (fd < 0) break;
    taken[count++] = fd;
  }
  for (int i = 0; i < count; ++i) close(taken[i]);
  return count;
}

}  // namespace

void SdlDescribeDisplayFailure(const char* name, const char* sdlError, char* out, size_t size) {
  int screen = 0;
  errno = 0;
  xcb_connection_t* probe = xcb_connect(name, &screen);
  int error = errno;
  int status = xcb_connection_has_error(probe);
  xcb_disconnect(probe);
  // SDL needs a few descriptors of its own beside the X connection, so too
  // few may fail it even where the probe's one connection worked.
  constexpr int kDescriptorsNeeded = 8;
  if (error == EMFILE ||
      (status == 0 && FreeDescriptors(kDescriptorsNeeded) < kDescriptorsNeeded)) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    std::snprintf(out, size, "too few file descriptors: at most %llu files may be open",
                  static_cast<unsigned long long>(limit.rlim_cur));
    return;
  }
  switch (status) {
    case 0:  // the X server answers: SDL's reason is the real one
      std::snprintf(out, size, "%s",
                    sdlError != nullptr && *sdlError ? sdlError : "unknown reason");
      return;
    case XCB_CONN_CLOSED_PARSE_ERR:
      std::snprintf(out, size, "not a display name");
      return;
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      std::snprintf(out, size, "the X server has no such screen");
      return;
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      std::snprintf(out, size, "out of memory");
      return;
    default:
      if (error == ENFILE) {
        std::snprintf(out, size, "too many open files in the system");
      } else if (error != 0) {
        std::snprintf(out, size, "no X server answers there: %s", std::strerror(error));
      } else {
        std::snprintf(out, size, "no X server answers there");
      }
      return;
  }
}
