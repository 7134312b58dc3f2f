// Recordings: a game captured through the real loop while ticks come at
// awkward moments, replayed by morvelin-sim to the same figures; the file's
// reader against damaged files; the table of best games.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keeping/keeping.h"
#include "keeping/recording.h"
#include "port/folders.h"
#include "port/options.h"
#include "port/settings.h"
#include "tests/game_fixtures.h"

namespace {

// ---------------------------------------------------------------- helpers

struct ToolResult {
  // Stays -1 when the tool could not be started or was ended by a signal, so neither can pass for
  // an exit code of 0, 1 or 2.
  int Code = -1;
  std::string Out;
  std::string Errors;
};

// Gives a path in a directory that belongs to this process and this test, so tests run side by
// side don't share files. It needs a running test, because current_test_info() is null outside
// one; a fixture's SetUp is late enough. Only the directory is created, not the last part of the
// path, and KeptGames relies on that.
std::string TempPath(const std::string& name) {
  const std::string dir = ::testing::TempDir() + "morvelin_recording_" + std::to_string(getpid()) +
                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::system(("mkdir -p '" + dir + "'").c_str());
  return dir + "/" + name;
}

// The stream is a temporary, so the file is flushed and closed before the function returns and
// another process can read it at once. Binary mode keeps the line ends as given.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened reads as an empty string, with no error raised.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell. The pipe carries only standard output, so standard error goes
// to a file and is read afterwards. The arguments are pasted in as they are: callers put quotes
// around their paths.
ToolResult RunSim(const std::string& arguments) {
  const std::string errors = TempPath("stderr.txt");
  const std::string command = std::string("'") + MORVELIN_BINARY_DIR + "/tools/morvelin-sim' " +
                              arguments + " 2>'" + errors + "'";
  ToolResult result;
  FILE* out = popen(command.c_str(), "r");
  if (out == nullptr) return result;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) result.Out.append(buffer, n);
  // pclose waits for the tool to end, so the error file is complete when it is read below.
  const int status = pclose(out);
  result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.Errors = ReadText(errors);
  return result;
}

// The figures as morvelin-sim prints them after the closing screen.
std::string FiguresOf(const Recording& r) {
  // The order and the line ends matter: the replay test compares this text with the last
  // characters of the tool's output, character by character.
  std::string text = "turns " + std::to_string(r.TurnCount) + "\nlines " +
                     std::to_string(r.LinesCleared) + "\nwobble " + std::to_string(r.WobbleLevel) +
                     "\ntick " + std::to_string(r.TickCounter) + "\n";
  return text + WellText(r.Playfield);
}

// ---------------------------------------------------------------- a game with uneven ticks

// How the recorded game ends.
enum class Ending { Landed, QuitAtPresent, QuitAfterExtendedPrefix, QuitWhileFlushing };

// The tick source runs beside the turns: besides the ticks that come with a
// frame, a tick may come just before the gravity test (after the keyboard
// step's last look) and just after it, between the loop's read of
// TickCounter and the recorder's read of its own counter. Keys come in
// bursts, so that turns flush some.
struct UnevenGame {
  // The one state behind every random choice of keys and ticks. The seed therefore fixes the whole
  // game, and an added or removed call of Next changes all choices after it.
  uint32_t Random = 12345;
  size_t Turn = 0;
  // The turn in which the three quitting endings act. The game has to last that long, or it ends
  // by landing instead.
  size_t QuitTurn = 400;
  Ending End = Ending::Landed;
  size_t CodesReadInQuitTurn = 0;
  // The hooks that BeginRecording installed. The Uneven functions below call through to them, so
  // the recorder still sees every look, read and gravity test.
  const GameLoopHooks* Recorder = nullptr;

  // A linear congruential step whose unsigned product simply wraps. The result comes from the
  // upper 16 bits, because the low bits of such a generator repeat after short periods. The range
  // must not be 0.
  uint32_t Next(uint32_t range) {
    Random = Random * 1103515245u + 12345u;
    return (Random >> 16) % range;
  }

  void AtPresent() {
    // The first present makes this 1, so the keys pushed here and the codes read before the next
    // present belong to the turn of this number.
    ++Turn;
    ScriptedStepTicks(static_cast<int>(Next(4)));  // 0..3 with the frame
    // In three turns out of ten 1 to 3 keys arrive, otherwise none. From turn 3000 on exactly one
    // key comes each turn, and no random number is drawn for it.
    const uint32_t keys = Turn >= 3000 ? 1 : Next(10) < 3 ? 1 + Next(3) : 0;
    for (uint32_t i = 0; i < keys; ++i) {
      // ScanDown stands here twice, so two of five extended keys push the piece down.
      static constexpr uint8_t Scans[] = {ScanLeft, ScanRight, ScanUp, ScanDown, ScanDown};
      if (Turn >= 3000) {
        ScriptedPushChar(27);  // a long game is ended by Esc
      } else if (Next(8) == 0) {
        // One key in eight is a plain letter, a single code, so the recording holds keys of one
        // code as well as extended ones of two.
        ScriptedPushChar(static_cast<uint8_t>('a' + Next(26)));
      } else {
        ScriptedPushExtended(Scans[Next(5)]);
      }
    }
    // The quitting endings count the codes read in the quit turn, and the random keys above may be
    // none. These extra keys make sure there are enough: one extended key gives the first code,
    // two give four codes, of which the third is needed.
    if (End == Ending::QuitAfterExtendedPrefix && Turn == QuitTurn) {
      ScriptedPushExtended(ScanLeft);
    } else if (End == Ending::QuitWhileFlushing && Turn == QuitTurn) {
      ScriptedPushExtended(ScanRight);
      ScriptedPushExtended(ScanLeft);
    }
  }
};
// The hook functions take no argument that could carry the game, so they find it here. It must be
// set for as long as they are installed and RunGame runs.
UnevenGame* Uneven = nullptr;

// The answer is taken before the tick and returned unchanged. The tick comes only after a "no",
// the look that ends the keyboard step, and then once in three times.
bool UnevenKeyWaiting() {
  const bool waiting = Uneven->Recorder->KeyWaiting();
  if (!waiting && Uneven->Next(3) == 0) RetraceTick();  // just before the test
  return waiting;
}

// The recorder reads first, so the code is already noted when the quit is requested and counts in
// the turn that is cut short.
uint8_t UnevenReadKeyCode(bool flushing) {
  const uint8_t code = Uneven->Recorder->ReadKeyCode(flushing);
  if (Uneven->Turn == Uneven->QuitTurn) {
    ++Uneven->CodesReadInQuitTurn;
    // After the first code an extended key is only half read: the 0 is there, its scan code is
    // not. The third code is past the turn's first key, which has at most two codes, so the quit
    // falls among the flushed ones.
    if ((Uneven->End == Ending::QuitAfterExtendedPrefix && Uneven->CodesReadInQuitTurn == 1) ||
        (Uneven->End == Ending::QuitWhileFlushing && Uneven->CodesReadInQuitTurn == 3))
      Scripted().QuitRequested = true;
  }
  return code;
}

// The argument holds what the loop read earlier. A tick here moves Game.TickCounter on but not the
// argument, so the recorder sees two counts that differ by one.
void UnevenGravityTest(int16_t tickCounter) {
  if (Uneven->Next(3) == 0) RetraceTick();  // after the loop's read, before the recorder's
  Uneven->Recorder->GravityTest(tickCounter);
  if (Uneven->End == Ending::QuitAtPresent && Uneven->Turn == Uneven->QuitTurn)
    Scripted().QuitRequested = true;  // the next frame's present throws
}

// A finished recording together with a copy on disk of the data file it was played with. The copy
// is needed because the tool is a process of its own and can't see the scripted machine's files.
struct RecordedGame {
  Recording Kept;
  std::string DataPath;
};

// Plays one game through RunGame with the recorder on and the uneven hooks around it. The seed
// steers keys and ticks, the ending says how the game stops. Game keeps its final state
// afterwards, and the callers compare the recording with it.
RecordedGame RecordUnevenGame(Ending end, uint32_t seed) {
  const std::array<uint8_t, 224> set = StandardPieceSet();
  PrepareGameScreen(set.data(), 10);
  ResetRecorder();
  UseKinds({0, 1, 2, 3, 4, 5, 6, 2, 4, 6, 3});

  UnevenGame game;
  game.Random = seed;
  game.End = end;
  Uneven = &game;
  BeginRecording();
  // This has to follow BeginRecording and come before LoopHooks is changed below. Taken later,
  // Recorder would point to the wrappers themselves and they would call each other without end.
  game.Recorder = LoopHooks;
  // Starting from a copy keeps the recorder's other hooks in force; only the three set below are
  // wrapped.
  GameLoopHooks hooks = *LoopHooks;
  hooks.KeyWaiting = UnevenKeyWaiting;
  hooks.ReadKeyCode = UnevenReadKeyCode;
  hooks.GravityTest = UnevenGravityTest;
  LoopHooks = &hooks;

  Scripted().OnPresent = [&game] { game.AtPresent(); };
  bool quit = false;
  // A quit leaves RunGame as an exception, while a game that ends by landing returns normally.
  // FinishRecording is told which of the two it was.
  try {
    RunGame();
  } catch (const QuitRequest&) {
    quit = true;
  }
  // The callback refers to the local game, so it must not outlive this function. The quit request
  // is withdrawn as well, or it would still stand for whatever uses the scripted machine next.
  Scripted().OnPresent = nullptr;
  Scripted().QuitRequested = false;
  // These ticks belong to no turn but still move TickCounter. The recording has to account for
  // them to end on the same tick figure, and they must come before the callback is taken away.
  ScriptedStepTicks(3);  // until the timer stops
  Scripted().Tick = nullptr;
  Uneven = nullptr;

  RecordedGame recorded;
  recorded.Kept = FinishRecording(quit);
  recorded.DataPath = TempPath("morvelin.dat");
  const std::vector<uint8_t>& data = Scripted().Files[DataFileName];
  WriteText(recorded.DataPath, std::string(data.begin(), data.end()));
  return recorded;
}

// Each case records a game, writes it as text, reads it back and lets the tool replay it. The tool
// gets nothing from this process but the two files, so equal figures mean that the recording alone
// carries the game.
TEST(RecordingTest, AGameWithUnevenTicksReplaysInTheToolToTheSameFigures) {
  struct Case {
    Ending End;
    uint32_t Seed;
    RecordingEnding Kept;
  };
  for (const Case& c : {Case{Ending::Landed, 1, RecordingEnding::Landed},
                        Case{Ending::Landed, 77, RecordingEnding::Landed},
                        Case{Ending::QuitAtPresent, 5, RecordingEnding::Quit},
                        Case{Ending::QuitAfterExtendedPrefix, 9, RecordingEnding::Quit},
                        Case{Ending::QuitWhileFlushing, 11, RecordingEnding::Quit}}) {
    SCOPED_TRACE("seed " + std::to_string(c.Seed));
    const RecordedGame game = RecordUnevenGame(c.End, c.Seed);
    const Recording& r = game.Kept;
    // This also guards the seeds: a game that lands before turn 400 never reaches its quit and
    // fails here, not in a later check.
    ASSERT_EQ(r.Ending, c.Kept);
    EXPECT_EQ(r.LinesCleared, Game.LinesCleared);
    EXPECT_EQ(r.TickCounter, Game.TickCounter.load());
    EXPECT_EQ(r.DropInterval, 10);
    // Only these two endings stop in the middle of the key reads. QuitAtPresent raises its request
    // in the gravity test, when the turn's keys have been read.
    if (c.End == Ending::QuitAfterExtendedPrefix || c.End == Ending::QuitWhileFlushing) {
      ASSERT_FALSE(r.Turns.empty());
      EXPECT_TRUE(r.Turns.back().Partial);
      // Both counts are in codes, not keys: 1 for the lone prefix, 3 for the quit at the third
      // code.
      EXPECT_EQ(r.Turns.back().Taken + r.Turns.back().Flushed,
                c.End == Ending::QuitAfterExtendedPrefix ? 1 : 3);
    }
    // Uneven ticks and bursts of keys did happen.
    bool flushed = false, repeated = false;
    // Both must occur at least once, or the seed exercised neither the flushing nor the joining of
    // equal turns into one entry.
    for (const RecordedTurn& t : r.Turns) {
      flushed |= t.Flushed > 0;
      repeated |= t.Repeat > 1;
    }
    EXPECT_TRUE(flushed);
    EXPECT_TRUE(repeated);

    const std::string text = FormatRecording(r);
    Recording reread;
    RecordingParseError error;
    ASSERT_TRUE(ParseRecording(text, reread, error)) << error.Line << ": " << error.Message;
    // Comparing the two texts covers every field that is written, without naming them one by one.
    EXPECT_EQ(FormatRecording(reread), text);

    const std::string path = TempPath("game.txt");
    WriteText(path, text);
    const ToolResult replay = RunSim("--data '" + game.DataPath + "' --replay '" + path + "'");
    ASSERT_EQ(replay.Code, 0) << replay.Errors;
    // Without this check a shorter output would make the unsigned difference below wrap, and
    // substr would throw.
    ASSERT_GE(replay.Out.size(), FiguresOf(r).size());
    EXPECT_EQ(replay.Out.substr(replay.Out.size() - FiguresOf(r).size()), FiguresOf(r));
    EXPECT_NE(replay.Out.find("You scored " + std::to_string(r.LinesCleared)), std::string::npos);
  }
}

// The changed files can still be read, so the tool gets as far as replaying them and answers with
// exit code 1. A file it can't parse gives 2, as a later test shows.
TEST(RecordingTest, ATamperedRecordingFailsItsReplayWithOneLine) {
  const RecordedGame game = RecordUnevenGame(Ending::Landed, 3);
  // {what is changed, what the line names}
  struct Case {
    std::string From, To, Named;
  };
  const Recording& r = game.Kept;
  const std::string tick = "tick " + std::to_string(r.TickCounter);
  const std::string lines = "lines " + std::to_string(r.LinesCleared);
  for (const Case& c :
       {Case{tick + "\n", "tick " + std::to_string(r.TickCounter + 1) + "\n", "tick"},
        Case{lines + "\n", "lines " + std::to_string(r.LinesCleared + 1) + "\n", "lines"},
        Case{"\nplay\n", "\nplay\n40\n", ""},
        Case{"\nending landed\n", "\nending quit\n", "cut short"}}) {
    std::string text = FormatRecording(r);
    // A change in the format that moves or renames a line stops the test here, so no case can run
    // on an unchanged recording.
    const size_t at = text.find(c.From);
    ASSERT_NE(at, std::string::npos) << c.From;
    text.replace(at, c.From.size(), c.To);
    if (c.Named.empty()) {
      // The extra turn is counted in the closing figures, so only the replay
      // can tell.
      const std::string turns = "turns " + std::to_string(r.TurnCount) + "\n";
      // The reader checks this figure against the turns in the file and would refuse the recording
      // before any replay if it stayed as it was.
      text.replace(text.find(turns), turns.size(),
                   "turns " + std::to_string(r.TurnCount + 1) + "\n");
    }
    const std::string path = TempPath("tampered.txt");
    WriteText(path, text);
    const ToolResult replay = RunSim("--data '" + game.DataPath + "' --replay '" + path + "'");
    EXPECT_EQ(replay.Code, 1) << c.To;
    EXPECT_NE(replay.Errors.find(path), std::string::npos) << replay.Errors;
    EXPECT_NE(replay.Errors.find(c.Named), std::string::npos) << replay.Errors;
    EXPECT_EQ(std::count(replay.Errors.begin(), replay.Errors.end(), '\n'), 1) << replay.Errors;
  }
}

// ---------------------------------------------------------------- damaged files

std::string SmallRecording() {
  std::string text =
      "morvelin-recording 1\n"
      "date 2026-12-24 11:43:05\n"
      "set 1\n"
      "interval 26\n"
      "kinds 4 3\n"
      "play\n"
      "1\n"
      "2 0 75\n"
      "1 27 / 0 77 0 77\n"
      "1 x40\n"
      "quit 0\n"
      "after 3\n"
      "ending quit\n"
      "turns 44\n"
      "lines 0\n"
      "wobble 1\n"
      "tick 5\n"
      "well\n";
  for (int row = 0; row < 19; ++row) text += "..........\n";
  text += "5555......\n";
  return text;
}

TEST(RecordingFileTest, ASmallRecordingReadsBackAsWritten) {
  Recording r;
  RecordingParseError error;
  ASSERT_TRUE(ParseRecording(SmallRecording(), r, error)) << error.Line << ": " << error.Message;
  EXPECT_EQ(r.PieceSetChoice, 1);
  EXPECT_EQ(r.DropInterval, 26);
  EXPECT_EQ(r.Kinds, (std::vector<uint8_t>{4, 3}));
  // Five entries stand for 44 turns, because the forty equal ones are a single entry with a repeat
  // count.
  ASSERT_EQ(r.Turns.size(), 5u);
  EXPECT_EQ(r.Turns[2].Taken, 1);
  EXPECT_EQ(r.Turns[2].Flushed, 4);
  EXPECT_EQ(r.Turns[3].Repeat, 40u);
  EXPECT_TRUE(r.Turns[4].Partial);
  // The codes of all turns lie in one list in reading order, and each turn holds only its counts:
  // 2 taken, then 1 taken and 4 flushed, then the single 0 of the cut-off turn, 8 in all.
  EXPECT_EQ(r.Codes, (std::vector<uint8_t>{0, 75, 27, 0, 77, 0, 77, 0}));
  EXPECT_EQ(r.Ending, RecordingEnding::Quit);
  EXPECT_EQ(r.TurnCount, 44u);
  // The column comes first and the row second, with row 19 at the bottom.
  EXPECT_EQ(r.Playfield[0][19], 5);
  EXPECT_EQ(FormatRecording(r), SmallRecording());
  // Line ends of another system and no date are taken too.
  std::string crlf;
  for (char c : SmallRecording()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  // Takes out the whole date line, from its first letter up to the "set" that begins the next
  // line.
  crlf.erase(crlf.find("date"), crlf.find("set") - crlf.find("date"));
  ASSERT_TRUE(ParseRecording(crlf, r, error)) << error.Line << ": " << error.Message;
  EXPECT_EQ(r.Date, "");
}

TEST(RecordingFileTest, DamagedFilesNameTheLineAndWhy) {
  // {the line replaced (1-based), its new text or "" to cut the file there,
  //  the line reported, words of the message}
  struct Case {
    int Line;
    std::string Text;
    int Reported;
    std::string Says;
  };
  const std::vector<Case> cases = {
      {1, "morvelin-recording 2", 1, "version"},
      {1, "P6 320 200", 1, "not a Morvelin recording"},
      {3, "set 2", 3, "\"set\" needs one number from 0 to 1"},
      {4, "interval 17", 4, "10, 18 or 26"},
      {4, "interval", 4, "needs one number"},
      {5, "kinds 4 7", 5, "\"7\" is not a piece kind"},
      {5, "kinds", 5, "first spawn"},
      {5, "kinds 4 -1", 5, "not a piece kind"},
      {7, "99999999999", 7, "not a tick count"},
      {7, "10000001", 7, "not a tick count"},
      {7, "-1", 7, "not a tick count"},
      {8, "2 0 75 0 77", 8, "takes one key"},
      {8, "2 0", 8, "takes one key"},
      {8, "2 / 0 75", 8, "took no whole key"},
      {8, "2 0 256", 8, "not a key code"},
      {8, "2 0 75 / 1 / 2", 8, "one \"/\""},
      {10, "1 x1", 10, "repeat"},
      {10, "1 27 x4", 10, "repeat"},
      {10, "1 x99999999999", 10, "repeat"},
      {10, "", 10, "empty line"},
      {11, "quit 0\n1", 12, "after the one that was cut short"},
      {13, "ending landed", 13, "cut short"},
      {13, "ending maybe", 13, "\"landed\" or \"quit\""},
      {14, "turns 45", 14, "holds 44 turns"},
      {16, "wobble 65536", 16, "from 0 to 65535"},
      {17, "tick 40000", 17, "from -32768 to 32767"},
      {19, ".........8", 19, "10 cells"},
      {38, "5555.......", 38, "10 cells"},
      {38, "5555......\nmore", 39, "more after the well"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    std::stringstream in(SmallRecording());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_LE(c.Line, static_cast<int>(lines.size()));
    lines[c.Line - 1] = c.Text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    Recording r;
    RecordingParseError error;
    EXPECT_FALSE(ParseRecording(text, r, error)) << c.Text;
    EXPECT_EQ(error.Line, c.Reported) << c.Text << ": " << error.Message;
    EXPECT_NE(error.Message.find(c.Says), std::string::npos) << c.Text << ": " << error.Message;
  }
  // Cut anywhere, the file is refused and the line is the one after the end.
  const std::string whole = SmallRecording();
  // The bound leaves out the whole text and the text that lacks only its last line end. Steps of 7
  // make the cuts fall at varying places within the lines.
  for (size_t cut = 0; cut + 1 < whole.size(); cut += 7) {
    const std::string part = whole.substr(0, cut);
    Recording r;
    RecordingParseError error;
    EXPECT_FALSE(ParseRecording(part, r, error)) << cut;
    EXPECT_GE(error.Line, 1) << cut;
  }
}

TEST(RecordingFileTest, TheToolRefusesADamagedFileWithOneLineNamingFileAndLine) {
  std::string text = SmallRecording();
  text.replace(text.find("kinds 4 3"), 9, "kinds 4 9");
  const std::string path = TempPath("damaged.txt");
  WriteText(path, text);
  const ToolResult r = RunSim("--data '" + std::string(MORVELIN_BINARY_DIR) +
                              "/morvelin.dat' --replay '" + path + "'");
  // Code 2 tells a file that can't be read from a replay that disagrees, which gives 1. Nothing
  // may have been printed on standard output by then.
  EXPECT_EQ(r.Code, 2);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(r.Errors, "morvelin-sim: " + path + " line 5: \"9\" is not a piece kind 0 to 6\n");
}

// ---------------------------------------------------------------- kept by the main program

// Whole runs of the main program on the scripted machine, each a game ended
// by Esc in its first turn, kept in a data folder of the test's own.
class KeptGames : public ::testing::Test {
 protected:
  std::string Folder;

  // The folder itself does not exist yet, so a run that keeps a game has to create it. The test of
  // the unwritable folder needs the name to be free, to put a file there.
  void SetUp() override { Folder = TempPath("data"); }

  // One run of the main program from a reset state; it returns the exit code. What the run wrote
  // stays in Scripted() for the test to look at until the next reset.
  int Run() {
    ResetAllState();
    Folders.DataOverride = Folder;
    Scripted().Files[DataFileName] = MakeFixtureDataFile();
    ScriptedPushChar(13);
    bool escPressed = false;
    Scripted().OnPresent = [&escPressed] {
      // Until the program has installed its tick callback no game is running, and an Esc pushed
      // then would go to some other screen.
      if (!Scripted().Tick) return;
      // Esc is pushed once only, so none is left over for what follows the game. The ticks below
      // go on with every present.
      if (!escPressed) ScriptedPushChar(27);
      escPressed = true;
      ScriptedStepTicks(5);
    };
    const int code = RunMainScripted();
    // The callback refers to the local escPressed, which is gone after the return.
    Scripted().OnPresent = nullptr;
    return code;
  }

  size_t RecordingsKept() const {
    std::error_code ignored;
    size_t n = 0;
    // With the error code overload a missing folder gives an empty range instead of an exception,
    // so it counts as no recordings.
    for (const auto& entry : std::filesystem::directory_iterator(Folder + "/games", ignored)) {
      n += entry.path().extension() == ".txt";
    }
    return n;
  }

  // The console lines expected after a game of no rows, produced by the closing screen's own code.
  // The reset before it keeps out lines of earlier runs, and the result is a copy that outlasts
  // the next one.
  static std::vector<std::string> ClosingScreen() {
    ResetScripted();
    WriteClosingScreen(0);
    return Scripted().ConsoleLines;
  }
};

TEST_F(KeptGames, EveryGameIsKeptAndABestGameHasARow) {
  const std::vector<std::string> closing = ClosingScreen();
  // Games of no rows are kept, and the hint names each one's own recording
  // with the program as it was started; none of them is a best game.
  const std::string hint = "Watch it again: morvelin --playback " + Folder + "/games/";
  // Both games have no rows, and the second is expected under the first one's kind of name with
  // "-2" added. The growing count shows that the first file was not overwritten.
  for (size_t game = 0; game < 2; ++game) {
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Scripted().ConsoleLines, closing);
    EXPECT_EQ(Scripted().ErrorLines, std::vector<std::string>{});
    ASSERT_EQ(Scripted().TextScreenLines.size(), 1u);
    const std::string& line = Scripted().TextScreenLines[0];
    EXPECT_EQ(line.substr(0, hint.size()), hint);
    EXPECT_NE(line.find(game == 0 ? "_0-rows.txt" : "_0-rows-2.txt"), std::string::npos) << line;
    EXPECT_EQ(RecordingsKept(), game + 1);
  }
  {
    std::vector<BestGame> none;
    std::string ignored;
    // The result is left unchecked on purpose: with no table or with an empty one, the list has to
    // stay empty either way.
    ParseBestGames(ReadText(Folder + "/best.txt"), none, ignored);
    EXPECT_TRUE(none.empty());
  }

  // Two recordings with rows beside them and a damaged table: reported
  // once, made again from the recordings with a row only.
  std::string kept;
  for (const auto& entry : std::filesystem::directory_iterator(Folder + "/games"))
    kept = ReadText(entry.path().string());
  ASSERT_NE(kept.find("\nlines 0\n"), std::string::npos);
  // The last recording found serves as a pattern. Only its lines figure is changed, and the new
  // file's name states the same number of rows.
  for (const char* rows : {"5", "3"}) {
    std::string text = kept;
    text.replace(text.find("\nlines 0\n"), 9, std::string("\nlines ") + rows + "\n");
    WriteText(Folder + "/games/2026-01-01_000000_" + rows + "-rows.txt", text);
  }
  WriteText(Folder + "/best.txt", "morvelin-best 1\n1 x\n");
  ASSERT_EQ(Run(), 0);
  ASSERT_GE(Scripted().ErrorLines.size(), 1u);
  EXPECT_NE(Scripted().ErrorLines[0].find("is damaged (line 2: "), std::string::npos)
      << Scripted().ErrorLines[0];
  std::vector<BestGame> table;
  std::string error;
  ASSERT_TRUE(ParseBestGames(ReadText(Folder + "/best.txt"), table, error)) << error;
  // Three recordings of no rows lie in the folder too, the two from above and the one of this run,
  // and none of them may get a place.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Lines, 5);
  EXPECT_EQ(table[1].Lines, 3);
  EXPECT_EQ(Scripted().ConsoleLines, closing);
}

TEST_F(KeptGames, NoRecordAndAnUnwritableFolderKeepNothingAndChangeNothingElse) {
  const std::vector<std::string> closing = ClosingScreen();
  // --no-record, and the setting.
  for (int way = 0; way < 2; ++way) {
    // Both are reset each time so that one switch alone is tested: the first way sets NoRecord to
    // true, the second sets Record to false.
    ResetCommandLine();
    ResetSettings();
    (way == 0 ? CommandLine.NoRecord : Settings.Record) = way == 0;
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(Scripted().ConsoleLines, closing);
    EXPECT_EQ(Scripted().ErrorLines, std::vector<std::string>{});
    EXPECT_EQ(Scripted().TextScreenLines, std::vector<std::string>{});
    EXPECT_EQ(RecordingsKept(), 0u);
  }
  // A switch still set to not recording would hide the failure that the next run is meant to meet.
  ResetCommandLine();
  ResetSettings();
  // A file where the data folder should be.
  WriteText(Folder, "not a folder\n");
  // The exit code stays 0: a recording that can't be kept does not make the run a failed one.
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Scripted().ConsoleLines, closing);
  ASSERT_EQ(Scripted().ErrorLines.size(), 1u);
  EXPECT_NE(Scripted().ErrorLines[0].find("cannot keep the recording of this game"),
            std::string::npos);
  // ... and the closing text screen says so where the player looks.
  ASSERT_FALSE(Scripted().TextScreenLines.empty());
  EXPECT_EQ(
      Scripted().TextScreenLines[0],
      "The recording of this game could not be kept: cannot use " + Folder + ": Not a directory");
}

// ---------------------------------------------------------------- best games

BestGame Best(int32_t lines, const std::string& file,
              const std::string& date = "2026-12-24 10:00:00") {
  // The interval and the piece set keep their defaults, as the order of the table is tested by
  // rows, date and file only.
  BestGame g;
  g.Lines = lines;
  g.File = file;
  g.Date = date;
  return g;
}

std::vector<std::string> FilesOf(const std::vector<BestGame>& table) {
  std::vector<std::string> files;
  for (const BestGame& g : table) files.push_back(g.File);
  return files;
}

// Places count from 0, and BestGamesKept as an answer means the game got none. In the rebuilt
// table equal rows are ordered by date and then by file, but a plain comparison of names would not
// do: "-" sorts before ".", which would put "c-2.txt" ahead of "c.txt".
TEST(BestGamesTest, MoreRowsGoHigherAndTiesKeepTheEarlierGameFirst) {
  std::vector<BestGame> table;
  // {rows, place it takes}
  // A game of no rows is no best game, even in a table with room.
  const std::vector<std::pair<int32_t, size_t>> games = {{10, 0}, {20, 0}, {10, 2},
                                                         {15, 1}, {20, 1}, {0, BestGamesKept}};
  char name = 'a';
  // The table grows from a to b a, b a c, b d a c and b e d a c. The name moves on for the game of
  // no rows too, though that one is not entered.
  for (auto [lines, place] : games) {
    EXPECT_EQ(InsertBestGame(table, Best(lines, std::string(1, name++))), place) << lines;
  }
  EXPECT_EQ(FilesOf(table), (std::vector<std::string>{"b", "e", "d", "a", "c"}));
  EXPECT_EQ(BestGamePlace({}, 0), BestGamesKept);
  EXPECT_EQ(BestGamePlace({}, 1), 0u);

  // A full table: a game below the last, or level with it, stays out.
  for (int i = 0; i < 5; ++i) InsertBestGame(table, Best(30, "top" + std::to_string(i)));
  ASSERT_EQ(table.size(), BestGamesKept);
  EXPECT_EQ(table.back().File, "c");
  // Above 11 rows stand five games of 30, two of 20 and one of 15, hence place 8. The table was
  // full, so its last game, "c", drops out and "a" becomes the last.
  EXPECT_EQ(InsertBestGame(table, Best(11, "g")), 8u);
  EXPECT_EQ(table.back().File, "a");
  EXPECT_EQ(table.size(), BestGamesKept);
  EXPECT_EQ(InsertBestGame(table, Best(10, "h")), BestGamesKept);

  // The same order when rebuilt from the recordings, whatever order they
  // are found in.
  std::vector<BestGame> found = {
      Best(10, "c-2.txt", "2026-12-24 10:03:00"), Best(10, "c.txt", "2026-12-24 10:03:00"),
      Best(20, "e", "2026-12-24 10:05:00"), Best(10, "a", "2026-12-24 10:01:00"),
      Best(20, "b", "2026-12-24 10:02:00")};
  // (Two games of the same second: the file without the "-2" came first.)
  EXPECT_EQ(FilesOf(RebuildBestGames(found)),
            (std::vector<std::string>{"b", "e", "a", "c.txt", "c-2.txt"}));
}

TEST(BestGamesTest, TheTableReadsBackAndACorruptOneIsRefused) {
  std::vector<BestGame> table;
  // The path has spaces in it, and a row of the table separates its fields by spaces, so this
  // checks that the file name is taken to the end of the line.
  BestGame spaced = Best(37, "/home/a player/games/my game.txt", "2026-12-24 11:43:05");
  spaced.DropInterval = 10;
  spaced.PieceSetChoice = 1;
  InsertBestGame(table, spaced);
  InsertBestGame(table, Best(4, "2026-12-24_100000_4.txt"));
  const std::string text = FormatBestGames(table);
  std::vector<BestGame> reread;
  std::string error;
  ASSERT_TRUE(ParseBestGames(text, reread, error)) << error;
  EXPECT_EQ(FormatBestGames(reread), text);
  EXPECT_EQ(reread[0].File, spaced.File);
  EXPECT_EQ(reread[0].DropInterval, 10);

  // Among these are a place number given twice, a second place with more rows than the first, an
  // unknown word for the speed, a date in another form and a control character as the file name.
  for (const std::string& bad : {
           std::string(""),
           std::string("morvelin-best 2\n"),
           text + "3 1 medium 0 2026-12-24 10:00:00 x.txt\n3 1 medium 0 2026-12-24 10:00:00 y\n",
           std::string("morvelin-best 1\n1 4 medium 0 2026-12-24 10:00:00 a\n2 5 hard 0 "
                       "2026-12-24 10:00:00 b\n"),
           std::string("morvelin-best 1\n1 4 fast 0 2026-12-24 10:00:00 a\n"),
           std::string("morvelin-best 1\n1 4 medium 0 24.12.2026 a\n"),
           std::string("morvelin-best 1\n1 4 medium 0 2026-12-24 10:00:00 \x01\n"),
       }) {
    EXPECT_FALSE(ParseBestGames(bad, reread, error)) << bad;
    // On the first pass reread still holds the good table from above, so a refused text must also
    // clear what was there before.
    EXPECT_TRUE(reread.empty());
  }
}

// The place counts from 0, so 1 gives "2nd". The number of rows shows only in the line for a new
// best, and place 10 is the answer for a game outside the table.
TEST(BestGamesTest, ThePlaceLine) {
  EXPECT_EQ(BestPlaceLine(0, 37), "A new best: 37 rows");
  EXPECT_EQ(BestPlaceLine(0, 1), "A new best: 1 row");
  EXPECT_EQ(BestPlaceLine(1, 5), "2nd of your best ten");
  EXPECT_EQ(BestPlaceLine(2, 5), "3rd of your best ten");
  EXPECT_EQ(BestPlaceLine(3, 5), "4th of your best ten");
  EXPECT_EQ(BestPlaceLine(9, 5), "10th of your best ten");
  EXPECT_EQ(BestPlaceLine(10, 5), "");
}

}  // namespace
