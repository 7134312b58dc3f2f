// The real platform's side of the port's own screens (setup, the list of
// kept games, the marks of a playback): SDL's raw events turned into the
// port's input, and the status line over the picture.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/text_screen.h"

// Sees every SDL event before the event pump hands it on; true when it took
// the event (while a port screen reads the player's input), so that no key
// reaches the game's key buffer.
bool SdlPortScreenEvent(const SDL_Event& event);
// The key last pressed (not a repeat), for the closing screen's choice;
// none once a mouse or controller button was pressed after it.
SDL_Scancode SdlLastPressedKey();
// The status line shown over the bottom of the picture; empty for none.
const std::string& SdlStatusText();
// The overlay that shows it: the picture's 320 x 200, all see-through but
// a dark band with the text at the bottom.
OverlayMask SdlStatusMask(const std::string& text);
