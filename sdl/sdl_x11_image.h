// The cpu path's own way into an X11 window: the window's pixels in an
// image in memory shared with the X server (MIT-SHM), sent with one
// request a frame (two when the changes lie in several rectangles: a clip
// list, then one put of the box around them) and no round trip: the server
// says when it has read the image with an event that the event pump takes
// in passing, and the image is written again only after that.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

struct X11ImagePixels {
  void* Pixels = nullptr;
  size_t Pitch = 0;  // bytes
  int Width = 0, Height = 0;
  bool Abgr = false;  // red in the low byte; else ARGB (red in bits 16..23)
};

// Whether the window's X server offers direct rendering (DRI3 or DRI2),
// without which OpenGL can only draw in software; true when the display
// is not X11 (nothing is known then).
bool X11DirectRendering(SDL_Window* window);

// Starts on the window when its display is X11 with shared memory and a
// 32-bit visual with 8-bit components; false otherwise (SDL's window
// surface is then the way), and nothing is kept.
bool X11ImageOpen(SDL_Window* window);
bool X11ImageOpened();
// The image at the window's size `width` x `height` (made anew when the
// size changed; `fresh` then says its pixels are unset), once the server
// has read the last frame sent from it; false when none can be had.
bool X11ImagePixelsFor(int width, int height, X11ImagePixels* out, bool* fresh);
// Sends rectangles of the image to the window, `count` of them, or the
// whole image when `count` is 0.
void X11ImageSend(const SDL_Rect* rects, int count);
// The colour (0xRRGGBB) at (x, y) of the image, for tests.
uint32_t X11ImagePixel(int x, int y);
// Lets go of the image and the server's resources (not on a lost display:
// then only the memory).
void X11ImageClose(bool displayAlive);
