// The port's own screens in the browser. Setup and the list of kept games
// are pages of the desktop's window; the page has its own table of best
// games with links to watch and download them, so here the closing screen
// simply waits for a key, a watched game is marked in the page's title and
// its status line is the line under the picture.
#include <emscripten.h>

#include "platform/port_screen.h"
#include "web/web.h"

PortScreen* PlatformPortScreen() { return nullptr; }

void PlatformWatching(const char* name) {
  // The page's keys are already the keyboard's own, never through bindings;
  // none of the watcher's is left over for what follows.
  WebDropKeys();
  EM_ASM({ document.title = $0 ? 'Morvelin: watching ' + UTF8ToString($0) : 'Morvelin'; }, name);
}

// The watched game's clock, speed and rows, in the line under the picture.
void PlatformStatusLine(const char* text) {
  EM_ASM(
      {
        var line = document.getElementById('status');
        if (line) line.textContent = UTF8ToString($0);
      },
      text != nullptr ? text : "");
}

ClosingChoice PlatformClosingScreenWait() {
  WebTextScreenWait();
  return ClosingChoice::Close;
}
