// The game's place on the desktop: the window's icon (drawn at build time
// by tools/make_icons, the same picture as the installed icons) and the
// window class that ties the window to the installed desktop entry, so the
// desktop shows that entry's name and icon for it.
#include <SDL.h>

#include <cstdlib>

#include "morvelin_icon.h"
#include "morvelin_paths.h"
#include "sdl/sdl_platform.h"

void SdlSetDesktopClass() {
  // SDL reads these from the environment when its video starts; a value the
  // player set already stays.
  setenv("SDL_VIDEO_X11_WMCLASS", MorvelinDesktopId, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", MorvelinDesktopId, 0);
}

void SdlSetWindowIcon(SDL_Window* window) {
  // SDL copies the pixels; the surface only borrows them for the call.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(MorvelinIconPixels), MorvelinIconSize, MorvelinIconSize, 32,
      MorvelinIconSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) return;  // the window simply keeps the desktop's default icon
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
