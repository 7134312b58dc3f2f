// The cpu path's shared-memory image on an X11 window (sdl_x11_image.h).
//
// SDL's own window surface does the same with one put request per
// rectangle and then waits for the server to answer (XSync) at every frame:
// a round trip per frame, and up to one request per changed part. Here a
// frame is one flush: a clip list naming the changed rectangles and one put
// of the box around them, which the server copies only inside the clip. The
// put asks for a completion event; it comes back while the game sleeps to
// its next turn, and the event pump reads it with the other events, which
// is all that is needed to know that the server is done with the image.
#include "sdl/sdl_x11_image.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

namespace {

struct X11ImageState {
  Display* Dpy = nullptr;
  Window Win = 0;
  Visual* Vis = nullptr;
  int Depth = 0;
  GC Gc = nullptr;
  bool Clipped = false;  // the GC holds a clip list
  XImage* Image = nullptr;
  XShmSegmentInfo Segment{};
  bool Abgr = false;
  // The put last sent, and whether the server may still be reading it.
  unsigned long PutSerial = 0;
  bool PutPending = false;
};
X11ImageState x;

bool attachFailed = false;
extern "C" int OnAttachError(Display*, XErrorEvent*) {
  attachFailed = true;
  return 0;
}

void FreeImage(bool displayAlive) {
  if (x.Image == nullptr) return;
  if (displayAlive) XShmDetach(x.Dpy, &x.Segment);
  x.Image->data = nullptr;  // not Xlib's to free
  XDestroyImage(x.Image);
  shmdt(x.Segment.shmaddr);
  x.Image = nullptr;
  x.Segment = XShmSegmentInfo{};
  x.PutPending = false;
}

// The image at `width` x `height`, none before (Xlib keeps a pointer to
// the segment's record, so it lives in the state).
bool MakeImage(int width, int height) {
  XShmSegmentInfo& segment = x.Segment;
  segment = XShmSegmentInfo{};
  XImage* image =
      XShmCreateImage(x.Dpy, x.Vis, static_cast<unsigned>(x.Depth), ZPixmap, nullptr, &segment,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) return false;
  if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
    XDestroyImage(image);
    return false;
  }
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment.shmid < 0) {
    XDestroyImage(image);
    return false;
  }
  segment.shmaddr = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
  if (segment.shmaddr == reinterpret_cast<char*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    return false;
  }
  segment.readOnly = True;
  image->data = segment.shmaddr;
  // A server that cannot reach this memory (another machine's) refuses the
  // attach: caught here, not taken for a lost display.
  attachFailed = false;
  XSync(x.Dpy, False);
  XErrorHandler previous = XSetErrorHandler(OnAttachError);
  const bool attached = XShmAttach(x.Dpy, &segment) != 0;
  XSync(x.Dpy, False);
  XSetErrorHandler(previous);
  // Freed by the system once both sides have let go of it.
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached || attachFailed) {
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    segment = XShmSegmentInfo{};
    return false;
  }
  x.Image = image;
  x.PutPending = false;
  return true;
}

// Whether the server has taken every request up to `serial`: any reply or
// event it sent after that request tells (the put's own completion event
// among them), and Xlib notes it as it reads them.
bool Processed(unsigned long serial) {
  return static_cast<long>(LastKnownRequestProcessed(x.Dpy) - serial) >= 0;
}

}  // namespace

bool X11DirectRendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  int opcode = 0, event = 0, error = 0;
  Display* dpy = info.info.x11.display;
  return XQueryExtension(dpy, "DRI3", &opcode, &event, &error) ||
         XQueryExtension(dpy, "DRI2", &opcode, &event, &error);
}

bool X11ImageOpen(SDL_Window* window) {
  X11ImageClose(true);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* dpy = info.info.x11.display;
  if (!XShmQueryExtension(dpy)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy, info.info.x11.window, &attributes)) return false;
  const Visual* vis = attributes.visual;
  const bool argb =
      vis->red_mask == 0xFF0000 && vis->green_mask == 0xFF00 && vis->blue_mask == 0xFF;
  const bool abgr =
      vis->red_mask == 0xFF && vis->green_mask == 0xFF00 && vis->blue_mask == 0xFF0000;
  if (!argb && !abgr) return false;
  x.Dpy = dpy;
  x.Win = info.info.x11.window;
  x.Vis = attributes.visual;
  x.Depth = attributes.depth;
  x.Abgr = abgr;
  XGCValues values{};
  values.graphics_exposures = False;
  x.Gc = XCreateGC(dpy, x.Win, GCGraphicsExposures, &values);
  // One image now, to learn that the server takes it.
  if (x.Gc == nullptr ||
      !MakeImage(std::max(attributes.width, 1), std::max(attributes.height, 1))) {
    X11ImageClose(true);
    return false;
  }
  return true;
}

bool X11ImageOpened() { return x.Dpy != nullptr; }

bool X11ImagePixelsFor(int width, int height, X11ImagePixels* out, bool* fresh) {
  if (x.Dpy == nullptr || width <= 0 || height <= 0) return false;
  *fresh = false;
  if (x.Image == nullptr || x.Image->width != width || x.Image->height != height) {
    FreeImage(true);
    if (!MakeImage(width, height)) return false;
    *fresh = true;
  }
  if (x.PutPending && !Processed(x.PutSerial)) {
    // Not heard of yet (the event is still on its way): ask and wait.
    XSync(x.Dpy, False);
  }
  x.PutPending = false;
  out->Pixels = x.Image->data;
  out->Pitch = static_cast<size_t>(x.Image->bytes_per_line);
  out->Width = width;
  out->Height = height;
  out->Abgr = x.Abgr;
  return true;
}

void X11ImageSend(const SDL_Rect* rects, int count) {
  if (x.Dpy == nullptr || x.Image == nullptr) return;
  const int w = x.Image->width, h = x.Image->height;
  int x0 = 0, y0 = 0, x1 = w, y1 = h;
  if (count > 0) {
    x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int i = 0; i < count; ++i) {
      x0 = std::min(x0, rects[i].x);
      y0 = std::min(y0, rects[i].y);
      x1 = std::max(x1, rects[i].x + rects[i].w);
      y1 = std::max(y1, rects[i].y + rects[i].h);
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, w), y1 = std::min(y1, h);
    if (x1 <= x0 || y1 <= y0) return;
  }
  if (count > 1) {
    XRectangle clip[256];
    int n = 0;
    for (int i = 0; i < count && n < 256; ++i) {
      clip[n++] = XRectangle{static_cast<short>(rects[i].x), static_cast<short>(rects[i].y),
                             static_cast<unsigned short>(rects[i].w),
                             static_cast<unsigned short>(rects[i].h)};
    }
    if (count <= 256) {
      XSetClipRectangles(x.Dpy, x.Gc, 0, 0, clip, n, Unsorted);
      x.Clipped = true;
    } else if (x.Clipped) {
      XSetClipMask(x.Dpy, x.Gc, None);
      x.Clipped = false;
    }
  } else if (x.Clipped) {
    XSetClipMask(x.Dpy, x.Gc, None);
    x.Clipped = false;
  }
  x.PutSerial = NextRequest(x.Dpy);
  XShmPutImage(x.Dpy, x.Win, x.Gc, x.Image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
               static_cast<unsigned>(y1 - y0), True);
  x.PutPending = true;
  XFlush(x.Dpy);
}

uint32_t X11ImagePixel(int px, int py) {
  if (x.Image == nullptr || px < 0 || py < 0 || px >= x.Image->width || py >= x.Image->height) {
    return 0;
  }
  uint32_t raw = 0;
  std::memcpy(&raw, x.Image->data + static_cast<size_t>(py) * x.Image->bytes_per_line + 4 * px, 4);
  if (x.Abgr) raw = (raw & 0xFF) << 16 | (raw & 0xFF00) | (raw >> 16 & 0xFF);
  return raw & 0x00FFFFFFu;
}

void X11ImageClose(bool displayAlive) {
  if (x.Dpy == nullptr) return;
  FreeImage(displayAlive);
  if (displayAlive && x.Gc != nullptr) XFreeGC(x.Dpy, x.Gc);
  x = X11ImageState{};
}
