// The main program: its start through the port, its fixed sequence from the
// title screen to the closing screen, and the steps of that sequence that
// the tools, tests and benchmarks run on their own.
#pragma once

#include <cstdint>

constexpr int16_t CameraDistanceAtStart = 740;
constexpr uint16_t RetraceSyncValue = 0x8600;

// The program's first step on any backend: the command line and the
// settings file read through the port (port/startup.h), with the seam's
// console, exit, settings and volume as the port's table.
void StartProgram(int argc, const char* const* argv);

// The main program from start to end, as the command line asks: --best
// prints the table of best games; a recording given to --playback is read
// whole before anything else and played in place of the title screen and the
// game; otherwise the title screen and one game, kept as a recording unless
// the player chose not to. Ends through PlatformExit: 0 after the closing
// screen, PlaybackUnreadableExitCode for a recording that cannot be read,
// PlaybackMismatchExitCode after one that did not play out as it was
// recorded, the run-time error number after a data-file failure
// (platform/exit_codes.h).
[[noreturn]] void RunMainProgram();

// The steps of the sequence, shared with the tools, tests and benchmarks that
// run parts of it. A game from the title screen is BeginMainSequence,
// InitGraphics, RunTitleScreen, SetUpGameScreen and PlayOneGame in this
// order, then StopMusicAndTimer, TextMode and WriteClosingScreen.
//
// The first steps: the tables of sine and cosine, the data file opened, the
// camera distance set, and the BoardTexture allocated, cleared and handed out
// (SetBoardTexture).
void BeginMainSequence();
// In place of RunTitleScreen for a caller that goes straight to the game
// screen: the PictureBuffer allocated, the title screen's palette and picture
// read past, and the BackBuffer cleared.
void SkipTitleScreen();
// After the title screen: the slab model built, the chosen piece set
// installed (InstallChosenPieceSet), the game screen loaded, the data file
// closed and the wobble clock at 0.
void SetUpGameScreen();
// Reads the data file's two piece sets, the next blocks after the title
// screen's, and installs the one PieceSetChoice names in Game.PieceSet.
void InstallChosenPieceSet();
// The music and the retrace timer started, then one whole game (RunGame).
// The caller stops them with StopMusicAndTimer, after a QuitRequest too.
void PlayOneGame();
// The music (the module given on the command line, or morvelin.mod) and
// the retrace timer with `tick` as its routine.
void StartGameMusicAndTimer(void (*tick)());
// Writes the closing screen with the score to the console.
void WriteClosingScreen(int32_t linesCleared);
// Every program-wide record of the game, the renderer, the display, the data
// file, the sound and the recordings back to its value at program start (the
// platform's own record aside), for the tools and tests that run the steps
// again.
void ResetProgramState();

// Copies a length-prefixed string into `destination`, appends a zero byte
// and returns the destination.
char* ToZeroTerminated(const uint8_t* lengthPrefixed, char* destination);
