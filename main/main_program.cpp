#include "main/main_program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "keeping/keeping.h"
#include "keeping/playback.h"
#include "platform/platform.h"
#include "platform/port_screen.h"
#include "platform/runtime_error.h"
#include "port/backend.h"
#include "port/options.h"
#include "port/startup.h"
#include "render/render.h"
#include "setup/setup.h"
#include "sound/sound.h"

char* ToZeroTerminated(const uint8_t* lengthPrefixed, char* destination) {
  std::memcpy(destination, lengthPrefixed + 1, lengthPrefixed[0]);
  destination[lengthPrefixed[0]] = '\0';
  return destination;
}

namespace {

void WriteConsoleLine(const char* text) {
  if (!PlatformWriteLine(text)) RunTimeError(RunTimeDiskWrite, "standard output");
}

[[noreturn]] void WatchChosenGame(const std::string& path);

// The list of kept games; the run ends when the player leaves it.
[[noreturn]] void RunGames() {
  const std::string path = RunGamesList();
  if (path.empty()) PlatformExit(0);
  WatchChosenGame(path);
}

// Back to the console and the closing screen; the end of every run that got
// as far as the display.
[[noreturn]] void EndRun() {
  TextMode();
  WriteClosingScreen(Game.LinesCleared);
  // Below it, in the window only: the place the game took among the best
  // and how to watch it again; the platform adds the keys that open setup
  // and the list of kept games.
  for (const std::string& line : Keeping.TextScreenLines) PlatformTextScreenLine(line.c_str());
  switch (PlatformClosingScreenWait()) {
    case ClosingChoice::Setup:
      if (RunSetup()) RunGames();
      break;
    case ClosingChoice::Games:
      RunGames();
    case ClosingChoice::Close:
      break;
  }
  PlatformExit(0);
}

// A game chosen on the list, watched in the same window: the program's
// records start afresh and the run goes on as a playback of it.
void WatchChosenGame(const std::string& path) {
  ResetProgramState();
  CommandLine.Playback = path;
  CommandLine.Games = false;
  CommandLine.Setup = false;
  RunMainProgram();
}

}  // namespace

void StartProgram(int argc, const char* const* argv) {
  static constexpr PortBackend seam{
      PlatformWriteLine,   PlatformWriteError,   PlatformExit, PlatformLibraryVersions,
      PlatformAddSettings, PlatformSettingsRead, KitSetVolume};
  StartPort(argc, argv, seam);
}

void WriteClosingScreen(int32_t linesCleared) {
  char score[40];
  std::snprintf(score, sizeof score, "You scored %ld", static_cast<long>(linesCleared));
  WriteConsoleLine("Thank you for playing Morvelin    (c) 1996 Northfold Softworks, freeware");
  WriteConsoleLine("");
  WriteConsoleLine("Code and design Northfold Softworks");
  WriteConsoleLine("Music           The Northfold tracker crew");
  WriteConsoleLine("");
  WriteConsoleLine("Released at the Wintermoot party in December 1996, in the game competition,");
  WriteConsoleLine("where it placed third. This final version is dated 23 February 1997.");
  WriteConsoleLine("");
  WriteConsoleLine(score);
  WriteConsoleLine("");
  if (linesCleared > 10) {
    WriteConsoleLine("Don't blame me if you got seasick. :)");
    WriteConsoleLine("");
  }
}

void BeginMainSequence() {
  // The units' own start: the tables of sine and cosine.
  BuildTrigTables();

  OpenDataFile(CommandLine.DataFile.empty() ? DataFileName : CommandLine.DataFile.c_str());
  TransformState.CameraDistance = CameraDistanceAtStart;

  uint8_t* texture = AllocBlock64K();
  SetBoardTexture(texture);
  ClearBlock64K(texture);
}

void ResetProgramState() {
  ResetGameState();
  ResetRenderState();
  ResetDisplayState();
  ResetDataFileState();
  ResetSoundState();
  ResetRecorder();
  ResetKeeping();
}

void SkipTitleScreen() {
  AllocPictureBuffer();
  PaletteBlock titlePalette;
  ReadDataBlock(&titlePalette, TitlePaletteSize);
  ReadDataBlock(Display.PictureBuffer, TitlePictureSize);
  ClearBackBuffer();
}

void InstallChosenPieceSet() {
  static_assert(sizeof(Game.PieceSet) == PieceSetSize);
  uint8_t pieceSets[2][PieceSetSize];
  ReadDataBlock(pieceSets[0], PieceSetSize);
  ReadDataBlock(pieceSets[1], PieceSetSize);
  std::memcpy(Game.PieceSet, pieceSets[Game.PieceSetChoice == 0 ? 0 : 1], PieceSetSize);
}

void SetUpGameScreen() {
  BuildSlabModel();
  InstallChosenPieceSet();
  LoadGameScreen();
  CloseDataFile();
  Game.WobbleClock = 0;
}

void PlayOneGame() {
  StartGameMusicAndTimer(RetraceTick);
  RunGame();
}

void StartGameMusicAndTimer(void (*tick)()) {
  uint16_t syncValue = RetraceSyncValue;
  uint8_t moduleText[1 + 16];
  moduleText[0] = static_cast<uint8_t>(std::strlen(ModuleFileName));
  std::memcpy(moduleText + 1, ModuleFileName, moduleText[0]);
  char moduleName[1 + 16];
  // A module named on the command line is passed as it stands.
  StartMusicAndTimer(CommandLine.ModuleFile.empty() ? ToZeroTerminated(moduleText, moduleName)
                                                    : CommandLine.ModuleFile.c_str(),
                     syncValue, tick);
}

void RunMainProgram() {
  TidyKeptGames();
  if (CommandLine.Best) {
    PrintBestGames();
    PlatformExit(0);
  }
  if (CommandLine.Setup) {
    if (RunSetup()) RunGames();
    PlatformExit(0);
  }
  if (CommandLine.Games) RunGames();
  // A recording to play back is read whole before anything else: one that
  // cannot be played ends the run before the window opens.
  const bool playingBack = !CommandLine.Playback.empty();
  Recording playback;
  std::string playbackPath;
  if (playingBack) {
    std::string error;
    if (!LoadPlayback(CommandLine.Playback, playback, error, &playbackPath)) {
      PlatformWriteError(("morvelin: " + error).c_str());
      PlatformExit(PlaybackUnreadableExitCode);
    }
  }

  BeginMainSequence();

  TimeOfDay now = PlatformTimeOfDay();
  SeedRandom(((now.Hours * 60u + now.Minutes) * 60u + now.Seconds) * 100u + now.Hundredths);

  // From here on a closed window or a stop signal ends the run the orderly
  // way: whatever of the music and the timer was started is stopped, and the
  // closing screen shows the score so far.
  bool quit = false;
  std::string mismatch;
  try {
    InitGraphics();
    if (playingBack) {
      SkipTitleScreen();
      Game.PieceSetChoice = playback.PieceSetChoice;
      Game.DropInterval = playback.DropInterval;
    } else {
      RunTitleScreen();
    }
    SetUpGameScreen();
    if (playingBack) {
      StartGameMusicAndTimer(PlaybackPaceTick);
      const std::string name = playbackPath.substr(playbackPath.find_last_of('/') + 1);
      try {
        if (!PlayBackGame(playback, name, mismatch) && mismatch.empty())
          mismatch = "it went another way";
      } catch (const QuitRequest&) {
        // Stopped while watching: the figures as far as it was watched.
        Keeping.TextScreenLines.push_back(WatchedLine(name, LastPlayback, playback.LinesCleared));
        throw;
      }
      if (mismatch.empty())
        Keeping.TextScreenLines.push_back(WatchedLine(name, LastPlayback, playback.LinesCleared));
    } else {
      StartGameMusicAndTimer(RetraceTick);
      if (KeepingGames()) BeginRecording();
      RunGame();
    }
  } catch (const QuitRequest&) {
    quit = true;
  }
  StopMusicAndTimer();
  if (Recorder.Active) KeepFinishedGame(quit);
  if (!mismatch.empty()) {
    PlatformWriteError(("morvelin: the recording " + CommandLine.Playback +
                        " did not play out as it was recorded: " + mismatch)
                           .c_str());
    TextMode();
    WriteClosingScreen(Game.LinesCleared);
    PlatformExit(PlaybackMismatchExitCode);
  }
  EndRun();
}
