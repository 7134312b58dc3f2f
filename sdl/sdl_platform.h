// The pieces of the real platform (sdl/) that call each other:
// the event pump (sdl_events.cpp), the one place that takes SDL's events and
// hands each to the side it concerns: the video side (sdl_video.cpp), the
// input side (sdl_input.cpp: keys and controllers into the key buffer) and
// the process side (sdl_process.cpp: signals, console, files, the end). The
// pump also acts on the platform's own keys: pause, volume, mute and
// fullscreen. The watch over an X11 display (sdl_x11.cpp) turns a lost
// display into an orderly end.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>

#include "platform/exit_codes.h"
#include "platform/retrace_clock.h"

// ---------------------------------------------------------------- process

// The player closed the window or a stop signal came: KeyWaiting,
// ReadKeyCode and PlatformPresent throw QuitRequest from now on.
void SdlRequestQuit();
// One line on standard error and the end of the program with
// NoDisplayExitCode. `what` is SDL's reason; when a display was named
// (DISPLAY), the line names it and the real cause.
[[noreturn]] void SdlNoDisplay(const char* what);
// A run whose display was lost ends with DisplayLostExitCode
// (platform/exit_codes.h), the orderly way, with the closing screen.

// In an AddressSanitizer build: keeps every library loaded so far from
// being unloaded (sdl/sdl_sanitizer.cpp); nothing otherwise.
void SdlKeepLibrariesLoaded();

// ---------------------------------------------------------------- sound kit

// Where the retrace timer's schedule stands (not running when no timer
// runs): the present keeps the game's turns in step with its ticks.
RetracePhase SdlRetracePhase();
// While the present waits for the next tick: fires the tick when it is due
// at `now` (true then), so that the timer's own thread need not wake for it
// (platform/retrace_clock.h, RetraceTimerFlow::FireDue).
bool SdlFireDueTick(RetraceNanos now);
// Whether a timer runs whose ticks the present may fire itself.
bool SdlTicksFiredInStep();

// ---------------------------------------------------------------- X11 display

// With SDL's x11 driver: installs the error handlers that turn a lost
// display into an orderly end (called once video is up, with no window, and
// again with the game's window). Nothing with other drivers.
void SdlWatchDisplay(SDL_Window* window);
// The display was lost: the quit flag is set, one line on standard error has
// said so, and nothing may talk to the display again.
bool SdlDisplayLost();
// Before the window is closed: stops watching its display; false when the
// display was lost (then nothing may be closed through it).
bool SdlEndDisplayWatch();
// Why the display `name` cannot be opened, in a few words, into `out`
// (SDL's own reason `sdlError` when the X server does answer).
void SdlDescribeDisplayFailure(const char* name, const char* sdlError, char* out, size_t size);

// ---------------------------------------------------------------- video

// Where and how big the window is, for remembered settings. 0 (sizes) and
// -1 (position, display) mean the first start's choice: 1280 x 960 or the
// largest multiple of 320 x 240 that fits, centred on the primary display.
struct WindowPlacement {
  bool Fullscreen = false;
  int Width = 0;
  int Height = 0;
  int X = -1;
  int Y = -1;
  int Display = -1;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};
// The placement the next PlatformGraphicsMode opens the window with. A size
// is clamped to the display's usable area and kept at least 320 x 240; a
// display that is gone (or a position on none) falls back to the primary,
// centred.
void SdlVideoSetPlacement(const WindowPlacement& placement);
// The placement now: fullscreen or not, and the windowed size and position
// (kept while fullscreen, so that they can be remembered). Before the window
// is open, the placement last set.
WindowPlacement SdlVideoPlacement();
// Grows by one at every change of the placement that the player makes
// (Alt+Enter, resizing or moving the window).
uint32_t SdlVideoPlacementSerial();

// The player's display options. The defaults are the game's standard look.
struct VideoOptions {
  bool IntegerScaling = false;   // only whole multiples of 320 x 240 (or 320 x 200), letterboxed
  bool AspectCorrection = true;  // 4:3; off: square pixels (320 x 200 at 8:5)
  bool VSync = true;             // follow the display's refresh when it reports one
  friend bool operator==(const VideoOptions&, const VideoOptions&) = default;
};
// Set before PlatformGraphicsMode (later, the picture is shown again with
// them).
void SdlVideoSetOptions(const VideoOptions& options);

// Shows an indexed image of any size up to 720 x 400 through its own 256
// colours (0x00RRGGBB), at the game picture's place (4:3, letterboxed). It
// stays shown, and is shown again after an expose or a resize, until the
// next PlatformPresent or SdlVideoShowImage. Both are copied.
void SdlVideoShowImage(const uint8_t* indices, int width, int height, const uint32_t* colours);
// An overlay over whatever is shown (the game's frame or the image above),
// drawn by the platform and never into the game's buffers: `width` x
// `height` values in the game picture's 320 x 200 pixels (at most that),
// centred on the picture and scaled with it; 0 lets the picture show
// through, 1 darkens it (a backdrop), 2 is bright white. Null removes it.
// Setting or removing it shows the last picture again at once (the game may
// be paused and presenting nothing).
void SdlVideoSetOverlay(const uint8_t* mask, int width, int height);
// The 64000 indices last presented, and the 768 colour registers (6-bit
// red, green, blue per index).
const uint8_t* SdlVideoLastFrame();
const uint8_t* SdlVideoColourRegisters();

void SdlVideoWindowEvent(const SDL_WindowEvent& event);
// The renderer lost its render targets (or, with `device`, every texture).
void SdlVideoRenderReset(bool device);
// Alt+Enter: desktop fullscreen on or off; the pointer is hidden in
// fullscreen.
void SdlVideoToggleFullscreen();
// Shows the last frame again if a palette write asked for it and the
// display has had a refresh since the last present.
void SdlVideoFlushReshow();
// Writes out the frame log's lines held back (MORVELIN_FRAME_LOG): `now`,
// or once the oldest has waited a tenth of a second. Called at every pump
// and, with `now`, before the game waits for events, so that a reader
// never sees a line later than that.
void SdlVideoFlushFrameLog(bool now);
// Milliseconds until a waiting re-show is due (a large number when none
// waits).
uint64_t SdlVideoReshowWait();
// Closes the window (text mode, or the end of the program).
void SdlVideoClose();
// Before the video starts: the window class named after the desktop entry.
void SdlSetDesktopClass();
// The game's icon on the window.
void SdlSetWindowIcon(SDL_Window* window);

// How frames reach the window: "cpu" (the processor scales into the
// window's own pixels, no OpenGL) or "gpu" (SDL's renderer scales). Chosen
// when the window opens: by MORVELIN_PRESENT=cpu or gpu when set, otherwise
// "cpu" when the renderer would be a software one.
const char* SdlVideoPath();
// For the benchmark: a frame put into the window's pixels (cpu: through the
// colour table and scaled into the window surface; gpu: through the colour
// table into the streaming texture), without pacing or presenting it.
void SdlVideoUploadFrame(const uint8_t* pixels);
// Whether presents wait for vertical sync, and the renderer's name ("window
// surface" on the cpu path).
bool SdlVideoHasVSync();
const char* SdlVideoRendererName();
// For tests: the colour (0xRRGGBB) the window shows at (x, y) of its
// output, and the output's size in pixels.
uint32_t SdlVideoShownPixel(int x, int y);
void SdlVideoOutputSize(int* width, int* height);
// The window and (gpu path only, else null) its renderer while in graphics
// mode (for tests).
SDL_Window* SdlVideoWindow();
SDL_Renderer* SdlVideoRenderer();

// ---------------------------------------------------------------- input

// Closes the game controllers and forgets waiting keys.
void SdlInputClose();

// ---------------------------------------------------------------- events

// Takes every waiting SDL event and hands each on. While the game is paused
// it stays here until the pause ends (or a quit is asked for) when
// `mayWait`. The display is asked for its events at most once in half a
// retrace period: calls sooner than that (the game's key tests within one
// turn) take only what is queued already, unless `now` asks the display
// anyway (the present, once a turn).
void SdlPumpEvents(bool mayWait = true, bool now = false);
// Waits for the next event, at most until a held direction repeats, a
// re-show is due, or `longest` milliseconds have passed.
void SdlWaitForEvents(uint64_t longest = 50);
// Whether the game is paused.
bool SdlPaused();
// How many presses (keys, controller buttons, clicks in the window) the pump
// has seen; what ends the closing screen in the window.
uint64_t SdlPresses();

// ---------------------------------------------------------------- text screen

// The text mode: shows the closing screen's text screen in the window and
// keeps the window open; false (the window is then closed as before) when
// the setting or --no-text-screen turns it off, no window is open, or a quit
// was asked for.
bool SdlTextScreenBegin();
// A line written to standard output, onto the text screen too.
void SdlTextScreenLine(const char* line);
// A line written to standard error while the text screen shows: onto it
// too, as the console would have shown it (the sound kit's "MIDAS Error:"
// when the module is missing or damaged, say).
void SdlTextScreenError(const char* line);
// Whether an error line went onto the text screen: the run then waits for
// a key before it ends with its error's code, so that a player who started
// the game from a desktop menu reads why it ended.
bool SdlTextScreenShowsError();
// At the end of a run that ended well, or with an error on the text screen:
// waits while the text screen shows until a press, the window's close or a
// stop signal.
void SdlTextScreenWait();
