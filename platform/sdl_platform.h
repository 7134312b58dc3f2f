// The pieces of the real platform (platform/sdl_*.cpp) that call each other:
// the video side (sdl_video.cpp), the input side (sdl_input.cpp) and the
// process side (sdl_process.cpp: signals, console, files, the end).
#pragma once

#include <SDL.h>

#include <cstdint>

// ---------------------------------------------------------------- process

// The player closed the window or a stop signal came: KeyWaiting,
// ReadKeyCode and PlatformPresent throw QuitRequest from now on.
void SdlRequestQuit();
// The exit code when no window can be opened.
constexpr int NoDisplayExitCode = 2;
// One line on standard error and the end of the program with
// NoDisplayExitCode.
[[noreturn]] void SdlNoDisplay(const char* what);

// In an AddressSanitizer build: keeps every library loaded so far from
// being unloaded (platform/sdl_sanitizer.cpp); nothing otherwise.
void SdlKeepLibrariesLoaded();

// ---------------------------------------------------------------- video

void SdlVideoWindowEvent(const SDL_WindowEvent& event);
// The renderer lost its render targets (or, with `device`, every texture).
void SdlVideoRenderReset(bool device);
// Alt+Enter: desktop fullscreen on or off; the pointer is hidden in
// fullscreen.
void SdlVideoToggleFullscreen();
// Shows the last frame again if a palette write asked for it and the
// display has had a refresh since the last present.
void SdlVideoFlushReshow();
// Milliseconds until a waiting re-show is due (a large number when none
// waits).
uint64_t SdlVideoReshowWait();
// Closes the window (text mode, or the end of the program).
void SdlVideoClose();

// For the benchmark: the conversion of a frame through the colour table into
// the locked streaming texture, without rendering or presenting it.
void SdlVideoUploadFrame(const uint8_t* pixels);
// Whether the renderer presents with vertical sync, and its name.
bool SdlVideoHasVSync();
const char* SdlVideoRendererName();
// The window and its renderer while in graphics mode (for tests).
SDL_Window* SdlVideoWindow();
SDL_Renderer* SdlVideoRenderer();

// ---------------------------------------------------------------- input

// Takes every waiting SDL event (keys into the key buffer, window events to
// the video side).
void SdlInputPump();
// Closes the game controllers and forgets waiting keys.
void SdlInputClose();
