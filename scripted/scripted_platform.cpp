/*
 * Stands in for a real machine so that tests can drive the program from a script and inspect what
 * it did. The platform functions read and write one ScriptedState, which a test fills through
 * Scripted() beforehand and examines afterwards, while a second static list holds the open files.
 * Control leaves by exception: QuitRequest, ScriptedKeysExhausted or ScriptedExit unwind to the
 * caller in place of a blocked wait or an ended process. ResetScripted belongs between tests,
 * since both statics otherwise carry over.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/port_screen.h"
#include "platform/runtime_error.h"
#include "port/backend.h"
#include "scripted/scripted.h"

namespace {

// Function-local statics are built on first use, so the state is ready even when another static
// initialiser asks for it. The same first use installs the scripted backend, once.
ScriptedState& State() {
  static ScriptedState state;
  static const bool handedToPort = (UsePortBackend(ScriptedPortBackend()), true);
  (void)handedToPort;
  return state;
}

void Log(const std::string& call) {
  if (State().LogCalls) State().Calls.push_back(call);
}

// QuitRequested is not cleared here, so after one QuitRequest the later key reads and presents
// throw too, until the flag or the whole state is reset.
void ThrowIfQuit() {
  if (State().QuitRequested) throw QuitRequest{};
}

// The name serves both as the log entry and as the key into KitFailures. The call is logged first,
// so a call set to fail still appears in the log.
int KitCall(const char* name) {
  Log(name);
  auto it = State().KitFailures.find(name);
  return it == State().KitFailures.end() ? KitOk : it->second;
}

struct OpenFile {
  std::string Name;
  size_t Position = 0;
  bool Open = false;
};
// A handle is an index into this list. Closing only clears Open and keeps the entry, so other
// handles stay valid and a closed one is not handed out again before a reset.
std::vector<OpenFile>& OpenFiles() {
  static std::vector<OpenFile> files;
  return files;
}

}  // namespace

struct KitModule {};
static KitModule theModule;

ScriptedState& Scripted() { return State(); }

const PortBackend& ScriptedPortBackend() {
  // The entries are matched to the fields of PortBackend by position, so their order must follow
  // that struct.
  static constexpr PortBackend backend{
      PlatformWriteLine,   PlatformWriteError,   PlatformExit, PlatformLibraryVersions,
      PlatformAddSettings, PlatformSettingsRead, KitSetVolume};
  return backend;
}

// Installs the backend again because State() does so only on its first use, and another backend
// may have been set since. Handles from before the reset become invalid.
void ResetScripted() {
  UsePortBackend(ScriptedPortBackend());
  State() = ScriptedState{};
  OpenFiles().clear();
}

void ScriptedStepTicks(int n) {
  // The conditions are tested before each tick, so a routine that stops or pauses the timer ends
  // the stepping early.
  for (int i = 0; i < n && State().Tick && !State().TimerPaused; ++i) State().Tick();
}

void ScriptedPushExtended(uint8_t scanCode) {
  State().Keys.push_back(0);
  State().Keys.push_back(scanCode);
}

void ScriptedPushChar(uint8_t code) { State().Keys.push_back(code); }

// ---------------------------------------------------------------- display

void PlatformGraphicsMode() {
  Log("GraphicsMode");
  State().GraphicsMode = true;
}

void PlatformTextMode() {
  Log("TextMode");
  State().GraphicsMode = false;
}

void PlatformPresent(const uint8_t* pixels) {
  ScriptedState& s = State();
  // With QuitAtPresent 3, two presents are captured; the third finds PresentCount 2, sets the flag
  // and throws before it is logged or stored.
  if (s.QuitAtPresent != 0 && s.PresentCount + 1 == s.QuitAtPresent) s.QuitRequested = true;
  ThrowIfQuit();
  Log("Present");
  s.LastFrame.Pixels.assign(pixels, pixels + ScreenBytes);
  s.LastFrame.Palette = s.Palette;
  if (s.Frames.size() < s.FrameLimit) s.Frames.push_back(s.LastFrame);
  ++s.PresentCount;
  // Runs last, so the callback sees this frame in LastFrame and already counted, and may queue
  // keys or request a quit for the next call.
  if (s.OnPresent) s.OnPresent();
}

void PlatformSetColour(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  Log("SetColour " + std::to_string(index));
  State().Palette[index * 3] = red;
  State().Palette[index * 3 + 1] = green;
  State().Palette[index * 3 + 2] = blue;
}

void PlatformSetPalette(const uint8_t* rgb) {
  Log("SetPalette");
  std::memcpy(State().Palette.data(), rgb, 768);
}

// ---------------------------------------------------------------- keyboard

static void QuitIfKeysRanOut() {
  if (State().QuitWhenKeysRunOut && State().Keys.empty()) State().QuitRequested = true;
}

bool KeyWaiting() {
  QuitIfKeysRanOut();
  ThrowIfQuit();
  return !State().Keys.empty();
}

uint8_t ReadKeyCode() {
  // With QuitWhenKeysRunOut set, an empty list throws here, before OnKeyStarved gets a chance to
  // supply a key.
  QuitIfKeysRanOut();
  ThrowIfQuit();
  ScriptedState& s = State();
  if (s.Keys.empty() && s.OnKeyStarved) s.OnKeyStarved();
  // Checked a second time because OnKeyStarved may have requested the quit instead of queueing a
  // key.
  ThrowIfQuit();
  if (s.Keys.empty()) throw ScriptedKeysExhausted{};
  uint8_t code = s.Keys.front();
  s.Keys.pop_front();
  return code;
}

bool PlatformQuitRequested() { return State().QuitRequested; }

// ---------------------------------------------------------------- console

bool PlatformWriteLine(const char* text) {
  if (State().FailConsoleWrites) return false;
  State().ConsoleLines.emplace_back(text);
  return true;
}

void PlatformWriteError(const char* text) { State().ErrorLines.emplace_back(text); }

void PlatformTextScreenLine(const char* text) { State().TextScreenLines.emplace_back(text); }

std::string PlatformLibraryVersions() { return "the scripted platform"; }

void PlatformAddSettings() {}
void PlatformSettingsRead() {}

void PlatformExit(int code) {
  Log("Exit " + std::to_string(code));
  throw ScriptedExit{code};
}

// ---------------------------------------------------------------- files

int PlatformOpenFile(const char* name) {
  Log(std::string("OpenFile ") + name);
  if (State().Files.find(name) == State().Files.end()) return -1;
  OpenFiles().push_back(OpenFile{name, 0, true});
  return static_cast<int>(OpenFiles().size() - 1);
}

int PlatformReadExact(int handle, void* destination, size_t count) {
  Log("ReadFile " + std::to_string(count));
  if (handle < 0 || handle >= static_cast<int>(OpenFiles().size()) || !OpenFiles()[handle].Open)
    return RunTimeFileNotOpen;
  OpenFile& f = OpenFiles()[handle];
  auto error = State().FileReadErrors.find(f.Name);
  if (error != State().FileReadErrors.end()) return error->second;
  const std::vector<uint8_t>& bytes = State().Files[f.Name];
  // The comparison keeps the unsigned subtraction from wrapping if the test has replaced the file
  // by a shorter one since the last read.
  size_t available = bytes.size() > f.Position ? bytes.size() - f.Position : 0;
  size_t n = std::min(available, count);
  if (n > 0) std::memcpy(destination, bytes.data() + f.Position, n);
  f.Position += n;
  // A short read still delivers what is left and moves the position. With a 10-byte file read 8
  // bytes at a time, the second read copies 2 and returns 100.
  return n == count ? 0 : 100;
}

int PlatformCloseFile(int handle) {
  Log("CloseFile");
  if (handle < 0 || handle >= static_cast<int>(OpenFiles().size()) || !OpenFiles()[handle].Open)
    return RunTimeFileNotOpen;
  OpenFiles()[handle].Open = false;
  return 0;
}

// ---------------------------------------------------------------- time

TimeOfDay PlatformTimeOfDay() { return State().Time; }

// ---------------------------------------------------------------- sound kit

int KitSetDefaults() { return KitCall("KitSetDefaults"); }
int KitInit() { return KitCall("KitInit"); }

int KitLoadModule(const char* name, KitModule** module) {
  int error = KitCall("KitLoadModule");
  Log(std::string("Module ") + name);
  *module = error == KitOk ? &theModule : nullptr;
  return error;
}

int KitPlayModule(KitModule*) { return KitCall("KitPlayModule"); }

int KitStartTimer(uint16_t syncValue, RetraceRoutine before, RetraceRoutine start,
                  RetraceRoutine during) {
  int error = KitCall("KitStartTimer");
  Log("Sync " + std::to_string(syncValue) + (before || start ? " extra routines" : ""));
  // Only the `during` routine is kept and stepped; `before` and `start` just leave a mark in the
  // log. A failed start leaves Tick as it was.
  if (error == KitOk) State().Tick = during;
  return error;
}

int KitStopTimer() {
  // The timer is gone even when KitFailures makes this call return an error.
  int error = KitCall("KitStopTimer");
  State().Tick = nullptr;
  State().TimerPaused = false;
  return error;
}

int KitStopModule(KitModule*) { return KitCall("KitStopModule"); }

int KitFreeModule(KitModule*) { return KitCall("KitFreeModule"); }
int KitClose() { return KitCall("KitClose"); }
const char* KitLibraryVersion() { return "scripted"; }
bool KitTimerRunning() { return State().Tick != nullptr; }
bool KitPause(bool pause) {
  if (State().Tick == nullptr) return false;
  Log(pause ? "KitPause" : "KitResume");
  State().TimerPaused = pause;
  return true;
}
void KitSetVolume(int) {}

// ---------------------------------------------------------------- the port's screens

// No window: setup and the list of kept games have nowhere to show, and the
// closing screen closes at once.
PortScreen* PlatformPortScreen() { return nullptr; }
void PlatformWatching(const char*) {}
void PlatformStatusLine(const char*) {}
ClosingChoice PlatformClosingScreenWait() { return ClosingChoice::Close; }
