// The main program from start to end on the scripted platform: the order of
// its steps, the closing screen, the data-file failures at the read where
// they happen, the sound kit's failures and the orderly end on a quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace {

using Lines = std::vector<std::string>;

class MainSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    Scripted().Files[DataFileName] = MakeFixtureDataFile();
  }

  // Starts the game from the title screen with Enter, lets every frame
  // advance the clock by `ticksPerFrame` and presses Esc in the first turn of
  // the game, which then ends once the first piece has landed.
  void PlayShortGame(int ticksPerFrame = 5) {
    ScriptedPushChar(13);
    Scripted().OnPresent = [this, ticksPerFrame] {
      if (!Scripted().Tick) return;  // still on the title screen
      if (!escPressed_) {
        ScriptedPushChar(27);
        escPressed_ = true;
      }
      ScriptedStepTicks(ticksPerFrame);
    };
  }

  // Position of the first call named `name` at or after `from`; the size of
  // the log when there is none.
  static size_t Find(const std::string& name, size_t from = 0) {
    const auto& calls = Scripted().Calls;
    auto it = std::find(calls.begin() + static_cast<long>(from), calls.end(), name);
    return static_cast<size_t>(it - calls.begin());
  }

  static size_t Count(const std::string& name) {
    const auto& calls = Scripted().Calls;
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), name));
  }

  bool escPressed_ = false;
};

TEST_F(MainSequence, RunsItsStepsInOrderAndEndsWithTheClosingScreen) {
  PlayShortGame();
  EXPECT_EQ(RunMainScripted(), 0);

  // The steps that leave a mark on the platform, in the order they must
  // happen: open, graphics mode, the title's palette and picture, the two
  // piece sets, the game palette, the fixed colours, the game picture, the
  // close, the sound kit's start, the game's frames, the kit's end in reverse
  // order, text mode, exit.
  const std::vector<std::string> order = {"OpenFile morvelin.dat",
                                          "GraphicsMode",
                                          "ReadFile 1024",
                                          "ReadFile 64000",
                                          "SetPalette",
                                          "Present",
                                          "ReadFile 224",
                                          "ReadFile 224",
                                          "ReadFile 1024",
                                          "SetPalette",
                                          "SetColour 1",
                                          "SetColour 23",
                                          "ReadFile 64000",
                                          "CloseFile",
                                          "KitSetDefaults",
                                          "KitInit",
                                          "KitLoadModule",
                                          "Module morvelin.mod",
                                          "KitPlayModule",
                                          "KitStartTimer",
                                          "Sync 34304",
                                          "Present",
                                          "KitStopTimer",
                                          "KitStopModule",
                                          "KitFreeModule",
                                          "KitClose",
                                          "TextMode",
                                          "Exit 0"};
  size_t at = 0;
  for (const std::string& step : order) {
    size_t found = Find(step, at);
    ASSERT_LT(found, Scripted().Calls.size()) << "missing or out of order: " << step;
    at = found + 1;
  }
  // Nothing is presented after the timer stops, and the file is read once.
  EXPECT_EQ(Find("Present", Find("KitStopTimer")), Scripted().Calls.size());
  EXPECT_EQ(Count("OpenFile morvelin.dat"), 1u);
  EXPECT_EQ(Count("CloseFile"), 1u);
  EXPECT_EQ(Scripted().ErrorLines, Lines{});
  EXPECT_FALSE(Scripted().GraphicsMode);
  ASSERT_GE(Scripted().ConsoleLines.size(), 9u);
  EXPECT_EQ(Scripted().ConsoleLines[8], "You scored " + std::to_string(Game.LinesCleared));
}

TEST_F(MainSequence, SetsTheValuesItOwnsBeforeTheGame) {
  PlayShortGame();
  RunMainScripted();
  EXPECT_EQ(TransformState.CameraDistance, 740);
  ASSERT_NE(Display.BoardTexture, nullptr);
  EXPECT_EQ(Game.BoardTexture, Display.BoardTexture);
  EXPECT_EQ(TriangleSetup.Texture, Display.BoardTexture);
}

TEST(ToZeroTerminated, CopiesTheCharactersAndAppendsAZero) {
  const uint8_t name[] = {12, 'm', 'o', 'r', 'v', 'e', 'l', 'i', 'n', '.', 'm', 'o', 'd'};
  char destination[16];
  std::fill(std::begin(destination), std::end(destination), 'x');
  EXPECT_EQ(ToZeroTerminated(name, destination), destination);
  EXPECT_STREQ(destination, "morvelin.mod");
  const uint8_t empty[] = {0};
  EXPECT_STREQ(ToZeroTerminated(empty, destination), "");
}

// ---------------------------------------------------------------- closing screen

Lines ClosingScreen(int32_t score) {
  ResetScripted();
  WriteClosingScreen(score);
  return Scripted().ConsoleLines;
}

TEST(ClosingScreen, HasItsLinesInOrderWithTheScore) {
  struct Case {
    int32_t Score;
    const char* ScoreLine;
    bool Seasick;
  };
  const Case cases[] = {
      {0, "You scored 0", false},
      {10, "You scored 10", false},
      {11, "You scored 11", true},
      {65536, "You scored 65536", true},
      {2147483647, "You scored 2147483647", true},
      {-5, "You scored -5", false},
  };
  for (const Case& c : cases) {
    Lines lines = ClosingScreen(c.Score);
    ASSERT_EQ(lines.size(), c.Seasick ? 12u : 10u) << c.Score;
    EXPECT_EQ(lines[0].rfind("Thank you for playing Morvelin    ", 0), 0u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].substr(0, 16), "Code and design ");
    EXPECT_EQ(lines[3].substr(0, 16), "Music           ");
    EXPECT_EQ(lines[4], "");
    EXPECT_NE(lines[5], "");
    EXPECT_NE(lines[6], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], c.ScoreLine);
    EXPECT_EQ(lines[9], "");
    if (c.Seasick) {
      EXPECT_EQ(lines[10], "Don't blame me if you got seasick. :)");
      EXPECT_EQ(lines[11], "");
    }
  }
}

TEST(ClosingScreen, AFailedWriteEndsWithTheRunTimeErrorReport) {
  ResetScripted();
  Scripted().FailConsoleWrites = true;
  try {
    WriteClosingScreen(3);
    FAIL() << "the failed write was not reported";
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, 101);
  }
  ASSERT_EQ(Scripted().ErrorLines.size(), 1u);
  EXPECT_EQ(Scripted().ErrorLines[0], "Runtime error 101: disk write error (standard output)");
}

// ---------------------------------------------------------------- data file failures

TEST_F(MainSequence, AMissingDataFileEndsWithError103BeforeAnyTitleScreen) {
  Scripted().Files.clear();
  EXPECT_EQ(RunMainScripted(), 103);
  EXPECT_EQ(Scripted().ErrorLines, Lines{"Runtime error 103: file not open (morvelin.dat)"});
  EXPECT_LT(Find("GraphicsMode"), Find("Exit 103"));
  EXPECT_EQ(Count("Present"), 0u);
  EXPECT_EQ(Scripted().ConsoleLines, Lines{});
}

TEST_F(MainSequence, AReadErrorEndsWithTheSystemsErrorNumber) {
  Scripted().FileReadErrors[DataFileName] = 21;  // reading a directory
  EXPECT_EQ(RunMainScripted(), 21);
  ASSERT_EQ(Scripted().ErrorLines.size(), 1u);
  EXPECT_EQ(Scripted().ErrorLines[0].rfind("Runtime error 21: ", 0), 0u);
  EXPECT_NE(Scripted().ErrorLines[0].find("(morvelin.dat)"), std::string::npos);
  EXPECT_EQ(Count("Present"), 0u);
}

// A file that ends inside a block, or exactly where a block should begin,
// fails at that block's read with error 100, after everything before it.
TEST_F(MainSequence, AShortDataFileFailsAtTheBlockThatComesShort) {
  struct Block {
    size_t Offset, Size;
  };
  const Block blocks[] = {
      {TitlePaletteOffset, TitlePaletteSize}, {TitlePictureOffset, TitlePictureSize},
      {PieceSet0Offset, PieceSetSize},        {PieceSet1Offset, PieceSetSize},
      {GamePaletteOffset, GamePaletteSize},   {GamePictureOffset, GamePictureSize}};
  for (size_t b = 0; b < 6; ++b) {
    for (size_t size : {blocks[b].Offset + blocks[b].Size - 1, blocks[b].Offset}) {
      if (size == 0 && b > 0) continue;
      ResetAllState();
      escPressed_ = false;
      std::vector<uint8_t> file = MakeFixtureDataFile();
      file.resize(size);
      Scripted().Files[DataFileName] = file;
      PlayShortGame();
      SCOPED_TRACE("block " + std::to_string(b + 1) + ", file of " + std::to_string(size));
      EXPECT_EQ(RunMainScripted(), 100);
      EXPECT_EQ(Scripted().ErrorLines, Lines{"Runtime error 100: disk read error (morvelin.dat)"});
      EXPECT_EQ(Count("ReadFile 1024") + Count("ReadFile 64000") + Count("ReadFile 224"), b + 1);
      // The title screen comes and goes before the piece sets are read.
      EXPECT_EQ(Count("Present") > 0, b >= 2);
      EXPECT_EQ(Count("KitInit"), 0u);
      EXPECT_EQ(Scripted().ConsoleLines, Lines{});
    }
  }
}

TEST_F(MainSequence, BytesAfterTheLastBlockChangeNothing) {
  std::vector<uint8_t> file = MakeFixtureDataFile();
  file.resize(file.size() + 5000, 0xAB);
  Scripted().Files[DataFileName] = file;
  PlayShortGame();
  EXPECT_EQ(RunMainScripted(), 0);
  EXPECT_EQ(Scripted().ErrorLines, Lines{});
}

// ---------------------------------------------------------------- sound kit

TEST_F(MainSequence, AFailingKitCallEndsWithItsMessageAndNoClosingScreen) {
  struct Case {
    const char* Call;
    int Error;
    const char* Message;
  };
  const Case cases[] = {
      {"KitInit", KitErrorDevice, "MIDAS Error: Sound Device hardware failure"},
      {"KitLoadModule", KitErrorOpenFile, "MIDAS Error: Unable to open file"},
      {"KitLoadModule", KitErrorInvalidModule, "MIDAS Error: Invalid module file"},
      {"KitStartTimer", KitErrorTimer, "MIDAS Error: Timer failure"},
      {"KitStopModule", KitErrorState, "MIDAS Error: Invalid state"},
      {"KitClose", KitErrorDevice,
       "FATAL MIDAS uninitialization failure: Sound Device hardware failure"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Call);
    ResetAllState();
    escPressed_ = false;
    Scripted().Files[DataFileName] = MakeFixtureDataFile();
    Scripted().KitFailures[c.Call] = c.Error;
    PlayShortGame();
    EXPECT_EQ(RunMainScripted(), SoundKitExitCode);
    EXPECT_NE(SoundKitExitCode, 0);
    EXPECT_EQ(Scripted().ErrorLines, Lines{c.Message});
    EXPECT_EQ(Scripted().ConsoleLines, Lines{});
    EXPECT_FALSE(Scripted().GraphicsMode);
    EXPECT_EQ(Scripted().Tick, nullptr) << "the timer still runs";
    // The kit closes itself once, except when the close is what failed.
    EXPECT_EQ(Count("KitClose"), std::string(c.Call) == "KitInit" ? 0u : 1u);
  }
}

// ---------------------------------------------------------------- quitting

TEST_F(MainSequence, AQuitOnTheTitleScreenEndsWithTheClosingScreen) {
  Scripted().OnKeyStarved = [] { Scripted().QuitRequested = true; };
  EXPECT_EQ(RunMainScripted(), 0);
  EXPECT_EQ(Count("KitInit"), 0u);
  EXPECT_FALSE(Scripted().GraphicsMode);
  ASSERT_GE(Scripted().ConsoleLines.size(), 9u);
  EXPECT_EQ(Scripted().ConsoleLines[8], "You scored 0");
}

TEST_F(MainSequence, AQuitDuringTheGameStopsTheKitAndPrintsTheScoreSoFar) {
  ScriptedPushChar(13);
  Scripted().OnPresent = [] {
    if (Scripted().Tick && Scripted().PresentCount > 20) Scripted().QuitRequested = true;
    ScriptedStepTicks(3);
  };
  Game.LinesCleared = 0;
  EXPECT_EQ(RunMainScripted(), 0);
  for (const char* call : {"KitStopTimer", "KitStopModule", "KitFreeModule", "KitClose"})
    EXPECT_EQ(Count(call), 1u) << call;
  EXPECT_LT(Find("KitClose"), Find("TextMode"));
  EXPECT_EQ(Scripted().Tick, nullptr);
  ASSERT_GE(Scripted().ConsoleLines.size(), 9u);
  EXPECT_EQ(Scripted().ConsoleLines[8], "You scored 0");
}

}  // namespace

namespace {

// A score past 16 bits: the frame shows the low half, the closing screen the
// whole count. With the fixture's piece set every piece is a single cell on
// its anchor, so the first piece falls into the one gap of a prepared row.
TEST_F(MainSequence, AScorePast65535IsPrintedInFull) {
  for (int c = 0; c < WellColumns; ++c)
    if (c != 5) Game.Playfield[c][WellRows - 1] = 1;
  Game.LinesCleared = 65535;
  ScriptedPushChar(13);
  Scripted().OnPresent = [] {
    if (!Scripted().Tick) return;
    if (Game.LinesCleared == 65536 && Scripted().Keys.empty()) ScriptedPushChar(27);
    ScriptedStepTicks(20);
  };
  EXPECT_EQ(RunMainScripted(), 0);
  EXPECT_EQ(Game.LinesCleared, 65536);
  ASSERT_GE(Scripted().ConsoleLines.size(), 11u);
  EXPECT_EQ(Scripted().ConsoleLines[8], "You scored 65536");
  EXPECT_EQ(Scripted().ConsoleLines[10], "Don't blame me if you got seasick. :)");
}

}  // namespace
