// morvelin-x11-floor: the least a program can spend to show a frame in an
// X11 window at the retrace rate, to measure the game against. It does what
// the cpu path does on X11 and nothing else: one wake-up a tick on a timer,
// the display's events read, a number of boxes of pixels written into a
// shared-memory image (MIT-SHM), then one clip list and one put of the box
// around them, whose completion event says the server is done with the
// image before it is written again. No game, no scaling, no SDL.
//
//   morvelin-x11-floor WIDTHxHEIGHT BOXES BOX_WIDTHxBOX_HEIGHT SECONDS
//
// The window is WIDTH x HEIGHT; each frame writes BOXES boxes of
// BOX_WIDTH x BOX_HEIGHT pixels, spread over the window in a grid, with a
// colour new each frame (0 boxes: one pixel is sent, nothing written).
// tools/dev/measure_play.sh --floor runs it and measures it with the X
// server as it measures the game.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/present_pacer.h"
#include "port/numbers.h"
#include "port/options.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: morvelin-x11-floor WIDTHxHEIGHT BOXES BOX_WIDTHxBOX_HEIGHT SECONDS\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0, boxW = 0, boxH = 0, boxes = 0, seconds = 0;
  if (argc != 5 || !ReadSize(argv[1], width, height) || !ReadNumber(argv[2], 0, 256, boxes) ||
      !ReadSize(argv[3], boxW, boxH) || !ReadNumber(argv[4], 1, 3600, seconds)) {
    return Usage();
  }
  // The boxes in a grid of cells over the window, each box inside its cell.
  int columns = 1;
  while (columns * columns < boxes) ++columns;
  const int rows = boxes > 0 ? (boxes + columns - 1) / columns : 1;
  const int cellW = width / columns, cellH = height / rows;
  if (boxes > 0 && (boxW > cellW || boxH > cellH)) {
    std::fprintf(stderr, "morvelin-x11-floor: %d boxes of %dx%d do not fit in %dx%d\n", boxes, boxW,
                 boxH, width, height);
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "morvelin-x11-floor: no X display\n");
    return 1;
  }
  if (!XShmQueryExtension(dpy)) {
    std::fprintf(stderr, "morvelin-x11-floor: the X server has no shared memory images\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  Visual* visual = DefaultVisual(dpy, screen);
  const int depth = DefaultDepth(dpy, screen);
  const Window window =
      XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, 0, 0);
  XStoreName(dpy, window, "morvelin-x11-floor");
  XMapWindow(dpy, window);
  XShmSegmentInfo segment{};
  XImage* image =
      XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &segment,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr || image->bits_per_pixel != 32) {
    std::fprintf(stderr, "morvelin-x11-floor: the screen is not 32 bits a pixel\n");
    return 1;
  }
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    std::fprintf(stderr, "morvelin-x11-floor: no shared memory\n");
    return 1;
  }
  segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
    std::fprintf(stderr, "morvelin-x11-floor: no shared memory\n");
    return 1;
  }
  std::memset(segment.shmaddr, 0, bytes);
  image->data = segment.shmaddr;
  segment.readOnly = True;
  XShmAttach(dpy, &segment);
  XGCValues values{};
  values.graphics_exposures = False;
  GC gc = XCreateGC(dpy, window, GCGraphicsExposures, &values);
  XSync(dpy, False);

  std::vector<XRectangle> clip;
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (int i = 0; i < boxes; ++i) {
    const int x = (i % columns) * cellW + (cellW - boxW) / 2;
    const int y = (i / columns) * cellH + (cellH - boxH) / 2;
    clip.push_back(XRectangle{static_cast<short>(x), static_cast<short>(y),
                              static_cast<unsigned short>(boxW),
                              static_cast<unsigned short>(boxH)});
    x0 = std::min(x0, x), y0 = std::min(y0, y);
    x1 = std::max(x1, x + boxW), y1 = std::max(y1, y + boxH);
  }
  if (boxes == 0) x0 = y0 = 0, x1 = y1 = 1;

  const int timer = timerfd_create(CLOCK_MONOTONIC, 0);
  itimerspec every{};
  every.it_interval.tv_nsec = static_cast<long>(RetracePeriodNanos);
  every.it_value = every.it_interval;
  if (timer < 0 || timerfd_settime(timer, 0, &every, nullptr) != 0) {
    std::fprintf(stderr, "morvelin-x11-floor: no timer\n");
    return 1;
  }
  const long frames = static_cast<long>(seconds) * 1'000'000'000L / RetracePeriodNanos;
  unsigned long putSerial = 0;
  bool putPending = false;
  for (long frame = 0; frame < frames; ++frame) {
    uint64_t expiries = 0;
    if (read(timer, &expiries, sizeof expiries) != sizeof expiries) break;
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
    }
    // The server must be done reading the last frame before it is written.
    if (putPending && static_cast<long>(LastKnownRequestProcessed(dpy) - putSerial) < 0) {
      XSync(dpy, False);
    }
    const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(frame) * 0x9E3779B9u >> 8);
    for (const XRectangle& r : clip) {
      for (int y = r.y; y < r.y + r.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data +
                                                static_cast<size_t>(y) * image->bytes_per_line) +
                    r.x;
        std::fill(row, row + r.width, colour);
      }
    }
    if (!clip.empty()) {
      XSetClipRectangles(dpy, gc, 0, 0, clip.data(), static_cast<int>(clip.size()), Unsorted);
    }
    putSerial = NextRequest(dpy);
    XShmPutImage(dpy, window, gc, image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
                 static_cast<unsigned>(y1 - y0), True);
    putPending = true;
    XFlush(dpy);
  }
  XShmDetach(dpy, &segment);
  XCloseDisplay(dpy);
  return 0;
}
