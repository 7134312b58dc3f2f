// The title screen: the two options drawn over the title picture, F1 / ";"
// and F2 / "<", the key that starts the game, and the black screen at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures.h"

namespace {

// Runs the title screen against scripted keys and a fixture data file, then checks what it showed
// and what it left behind. RunTitle does the setup and returns copies of the presented frames and
// the unread keys, while the chosen options are read from the global Game. ExpectedScreen redraws
// a reference image from the picture the run left in Display, so it has to come after RunTitle.
// The last test does its own setup, because it needs the data file to be absent.
struct TitleRun {
  std::vector<ScriptedFrame> Frames;
  std::vector<uint8_t> KeysLeft;
};

// All keys are queued before the title screen starts and none are added while it runs, so each
// list has to contain the key that starts the game.
TitleRun RunTitle(const std::vector<uint8_t>& keys) {
  ResetAllState();
  Scripted().Files[DataFileName] = MakeFixtureDataFile();
  OpenDataFile(DataFileName);
  InitGraphics();
  for (uint8_t k : keys) ScriptedPushChar(k);
  RunTitleScreen();
  TitleRun run;
  run.Frames = Scripted().Frames;
  run.KeysLeft.assign(Scripted().Keys.begin(), Scripted().Keys.end());
  return run;
}

// The screen as it should look: the title picture, the number at (23, 115)
// and the word at (220, 115).
std::vector<uint8_t> ExpectedScreen(int pieceSet, const char* word) {
  // This draws into the live back buffer and overwrites it. The frames under test are not
  // disturbed, because RunTitle has already copied them.
  CopyPictureToBackBuffer(Display.PictureBuffer);
  DrawText(23, 115, IntToText(static_cast<int16_t>(pieceSet)));
  DrawText(220, 115, MakeText(word));
  return std::vector<uint8_t>(Display.BackBuffer, Display.BackBuffer + BackBufferBytes);
}

TEST(TitleScreen, TheOptionsStepWithTheirKeys) {
  struct Shown {
    int PieceSet;
    const char* Word;
  };
  struct Case {
    const char* What;
    std::vector<uint8_t> Keys;
    std::vector<Shown> Screens;
    int16_t PieceSetChoice, DropInterval;
  };
  // A leading 0 marks an extended key, so F2 is the pair 0, 60. The last case sends ';' and '<',
  // which are 59 and 60 without the 0, and expects the same steps. F2 takes the drop interval from
  // 18 to 10, then 26, then back to 18.
  const Case cases[] = {
      {"at once", {' '}, {{0, "medium"}}, 0, 18},
      {"F2 once", {0, 60, 13}, {{0, "medium"}, {0, "hard"}}, 0, 10},
      {"F2 twice", {0, 60, 0, 60, 27}, {{0, "medium"}, {0, "hard"}, {0, "easy"}}, 0, 26},
      {"F2 three times",
       {0, 60, 0, 60, 0, 60, ' '},
       {{0, "medium"}, {0, "hard"}, {0, "easy"}, {0, "medium"}},
       0,
       18},
      {"F1 once", {0, 59, ' '}, {{0, "medium"}, {1, "medium"}}, 1, 18},
      {"F1 twice", {0, 59, 0, 59, ' '}, {{0, "medium"}, {1, "medium"}, {0, "medium"}}, 0, 18},
      {"semicolon and less-than",
       {';', '<', 'x'},
       {{0, "medium"}, {1, "medium"}, {1, "hard"}},
       1,
       10},
  };
  for (const Case& c : cases) {
    TitleRun run = RunTitle(c.Keys);
    // One frame per option state plus the black one: "F2 twice" shows three screens, so four
    // frames. It is an ASSERT because the loop below indexes Frames by screen.
    ASSERT_EQ(run.Frames.size(), c.Screens.size() + 1) << c.What;
    for (size_t i = 0; i < c.Screens.size(); ++i) {
      EXPECT_EQ(run.Frames[i].Pixels, ExpectedScreen(c.Screens[i].PieceSet, c.Screens[i].Word))
          << c.What << " screen " << i;
    }
    EXPECT_TRUE(std::all_of(run.Frames.back().Pixels.begin(), run.Frames.back().Pixels.end(),
                            [](uint8_t p) { return p == 0; }))
        << c.What;
    EXPECT_EQ(Game.PieceSetChoice, c.PieceSetChoice) << c.What;
    EXPECT_EQ(Game.DropInterval, c.DropInterval) << c.What;
    EXPECT_TRUE(run.KeysLeft.empty()) << c.What;
  }
}

TEST(TitleScreen, AnyOtherKeyStartsTheGameAndIsConsumed) {
  // 58 and 61 lie on either side of the two option codes, and are tried both with and without the
  // leading 0.
  const std::vector<std::vector<uint8_t>> starts = {
      {27}, {13}, {' '}, {0, 72}, {0, 75}, {0, 80}, {0, 61}, {'a'}, {0, 0}, {58}, {61}, {0, 58}};
  for (const auto& start : starts) {
    std::vector<uint8_t> keys = start;
    // An F2 press is queued behind the start key. Had the title screen read it too, the interval
    // would be 10 instead of 18 and the leftover keys would differ.
    keys.push_back(0);
    keys.push_back(60);  // left for the game, untouched
    TitleRun run = RunTitle(keys);
    EXPECT_EQ(run.Frames.size(), 2u) << int(start.back());
    EXPECT_EQ(run.KeysLeft, (std::vector<uint8_t>{0, 60})) << int(start.back());
    EXPECT_EQ(Game.DropInterval, 18);
    EXPECT_EQ(Game.PieceSetChoice, 0);
  }
}

TEST(TitleScreen, TheTextsSitAtTheirPlacesOverThePicture) {
  // F1 changes only the number and F2 only the word, so frames 0 and 1 differ by the number, and
  // frames 1 and 2 by the word. Frame 3 is the black one.
  TitleRun run = RunTitle({0, 59, 0, 60, ' '});
  ASSERT_EQ(run.Frames.size(), 4u);
  // Where do two screens differ? The number only left of the word, both
  // starting at their x and in the 22 rows from y = 115.
  auto differences = [](const ScriptedFrame& a, const ScriptedFrame& b) {
    // The bounds start inside out, so two equal frames return a right edge of -1, which the
    // ASSERT_GE on number[1] catches.
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int i = 0; i < 64000; ++i) {
      if (a.Pixels[i] == b.Pixels[i]) continue;
      left = std::min(left, i % 320), right = std::max(right, i % 320);
      top = std::min(top, i / 320), bottom = std::max(bottom, i / 320);
    }
    return std::vector<int>{left, right, top, bottom};
  };
  const std::vector<int> number = differences(run.Frames[0], run.Frames[1]);
  const std::vector<int> word = differences(run.Frames[1], run.Frames[2]);
  ASSERT_GE(number[1], 0) << "the piece-set number is not drawn";
  EXPECT_GE(number[0], 23);
  EXPECT_LT(number[1], 220);
  EXPECT_GE(number[2], 115);
  EXPECT_LE(number[3], 115 + 21);
  EXPECT_GE(word[0], 220);
  EXPECT_GE(word[2], 115);
  EXPECT_LE(word[3], 115 + 21);
  // Everything else is the title picture itself.
  const std::vector<uint8_t> picture(Display.PictureBuffer, Display.PictureBuffer + PictureBytes);
  for (int i = 0; i < 64000; ++i) {
    const int x = i % 320, y = i / 320;
    // Skips rows 115 to 136 from x = 23 to the right edge. Index 36822 (x 22, y 115) is still
    // compared, 36823 is not.
    if (y >= 115 && y < 115 + 22 && x >= 23) continue;
    ASSERT_EQ(run.Frames[0].Pixels[i], picture[i]) << x << "," << y;
  }
}

TEST(TitleScreen, ThePictureAndPaletteComeFromTheFirstTwoBlocks) {
  TitleRun run = RunTitle({' '});
  const std::vector<uint8_t> file = MakeFixtureDataFile();
  EXPECT_TRUE(std::equal(file.begin() + TitlePictureOffset,
                         file.begin() + TitlePictureOffset + TitlePictureSize,
                         Display.PictureBuffer));
  PaletteBlock palette;
  std::memcpy(&palette, &file[TitlePaletteOffset], sizeof palette);
  TitleFontColours(palette);
  // Frames hold three bytes per colour, each scaled down from 8 bits to 6: 255 becomes 63.
  for (int n = 0; n < 256; ++n) {
    EXPECT_EQ(run.Frames[0].Palette[n * 3], palette.Entries[n].Red >> 2) << n;
    EXPECT_EQ(run.Frames[0].Palette[n * 3 + 1], palette.Entries[n].Green >> 2) << n;
    EXPECT_EQ(run.Frames[0].Palette[n * 3 + 2], palette.Entries[n].Blue >> 2) << n;
  }
  // Read in one go each, and nothing else from the file.
  std::vector<std::string> reads;
  // rfind with position 0 can match only at the start of the string, so this keeps just the calls
  // that begin with "ReadFile", in call order.
  for (const std::string& call : Scripted().Calls)
    if (call.rfind("ReadFile", 0) == 0) reads.push_back(call);
  EXPECT_EQ(reads, (std::vector<std::string>{"ReadFile 1024", "ReadFile 64000"}));
}

TEST(TitleScreen, AMissingDataFileEndsWithError103BeforeAnyScreen) {
  ResetAllState();
  OpenDataFile(DataFileName);
  InitGraphics();
  // The start key is queued so that a title screen that wrongly ran would return and reach FAIL.
  ScriptedPushChar(' ');
  try {
    RunTitleScreen();
    FAIL() << "the title screen ran without its data";
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, 103);
  }
  EXPECT_EQ(Scripted().PresentCount, 0u);
}

}  // namespace
