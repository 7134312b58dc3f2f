// The port's own screens in the browser. Setup and the list of kept games
// are pages of the desktop's window; the page has its own table of best
// games with links to watch and download them, so here the closing screen
// simply waits for a key, and a watched game is marked in the page's title.
#include <emscripten.h>

#include "platform/port_screen.h"
#include "web/web.h"

PortScreen* PlatformPortScreen() { return nullptr; }

void PlatformWatching(const char* name) {
  EM_ASM({ document.title = $0 ? 'Morvelin: watching ' + UTF8ToString($0) : 'Morvelin'; }, name);
}

void PlatformStatusLine(const char*) {}

ClosingChoice PlatformClosingScreenWait() {
  WebTextScreenWait();
  return ClosingChoice::Close;
}
