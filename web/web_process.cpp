// The browser's process side: console lines go to the browser's console
// (and the closing screen), the data file and the module are read from
// emscripten's file system (preloaded with the page), the player's files
// below the home folder are kept in IndexedDB, and the end of a run goes
// back to the title screen, since a page has nothing to exit to.
#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/runtime_error.h"
#include "platform/shutdown.h"
#include "platform/text_screen.h"
#include "port/file_lookup.h"
#include "port/game_files.h"
#include "port/settings.h"
#include "web/web.h"

extern "C" {
void mv_web_console(const char* text, int error);
void mv_web_sync_files();
}

// ---------------------------------------------------------------- console

bool PlatformWriteLine(const char* text) {
  mv_web_console(text, 0);
  WebTextScreenLine(text);
  return true;
}

namespace {
// The error lines of this run, for the screen an error ends it with.
std::vector<std::string> errorLines;
}  // namespace

void PlatformWriteError(const char* text) {
  mv_web_console(text, 1);
  if (errorLines.size() < TextRows - 2) errorLines.emplace_back(text);
}

std::string PlatformLibraryVersions() {
  return std::string("emscripten ") + std::to_string(__EMSCRIPTEN_major__) + "." +
         std::to_string(__EMSCRIPTEN_minor__) + "." + std::to_string(__EMSCRIPTEN_tiny__) +
         ", libxmp " + KitLibraryVersion();
}

// ---------------------------------------------------------------- settings

// The key_* settings of the game's actions (web_bindings.cpp).

namespace {

template <int Index>
bool ReadWebBinding(std::string_view value) {
  return ParseWebBinding(value, ActiveWebBindings.Action[Index]);
}

template <int Index>
std::string WriteWebBinding() {
  return ActiveWebBindings.Action[Index].Text;
}

template <int Index>
SettingRow WebBindingRow() {
  return {WebBindingSetting(Index),
          Index == 0 ? "the keys of each action, by name (the key's place, whatever the layout: A, "
                       "Left, KP4, F1, Space, ...) or as a character in quotes (\";\", \"a\"); "
                       "none for no key"
                     : nullptr,
          ReadWebBinding<Index>, WriteWebBinding<Index>};
}

template <int... I>
std::vector<SettingRow> WebBindingRows(std::integer_sequence<int, I...>) {
  return {WebBindingRow<I>()...};
}

}  // namespace

void PlatformAddSettings() {
  const std::vector<SettingRow> rows =
      WebBindingRows(std::make_integer_sequence<int, WebBindActionCount>());
  AddSettingKeys(rows);
}

void PlatformSettingsRead() {}

void PlatformExit(int code) {
  SaveSettings();
  RunShutdownSteps();
  WebSyncFiles();
  // A run that ended with an error shows its lines in the canvas (there is
  // no terminal to read them on), unless the closing screen already shows.
  if (code != 0 && !errorLines.empty() && !WebTextScreenShowing()) {
    PlatformGraphicsMode();
    if (WebTextScreenBegin())
      for (const std::string& line : errorLines) WebTextScreenLine(line.c_str());
  }
  errorLines.clear();
  // The closing screen (or, after an error, its lines) stays until a key;
  // then the run starts again from the title screen. A run that ends well
  // with nothing to read (setup left, the list of kept games left) goes
  // straight on.
  if (code != 0 || WebTextScreenShowing()) WebTextScreenWait();
  throw WebRestart{code};
}

void WebSyncFiles() { mv_web_sync_files(); }

// ---------------------------------------------------------------- files

int PlatformOpenFile(const char* name) { return OpenGameFileHandle(name); }
int PlatformReadExact(int handle, void* destination, size_t count) {
  return ReadGameFileExact(handle, destination, count);
}
int PlatformCloseFile(int handle) { return CloseGameFileHandle(handle); }

// The C library's umask() here answers 0777 and keeps nothing, so every
// file made with "0666 less the umask" would be unreadable to its own
// writer. The process's mask is kept here instead, 022 as on a desktop.
namespace {
mode_t fileMask = 022;
}  // namespace

extern "C" mode_t umask(mode_t mask) {
  const mode_t old = fileMask;
  fileMask = mask & 0777;
  return old;
}

// ---------------------------------------------------------------- time

TimeOfDay PlatformTimeOfDay() { return LocalTimeOfDay(); }
