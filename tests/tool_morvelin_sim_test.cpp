// The replay tool: one whole game from a script of turns, its printout, its
// options and its refusals.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/game_fixtures.h"

namespace {

// Plays whole games through the built replay tool in a separate process and checks what it prints.
// The fixture writes a data file, each test writes a script of tick counts and key codes, and Run
// collects the exit code, the output lines and the errors. The output is the closing screen, then
// four lines of counters, then the 20 rows of the well. Tail cuts off the closing screen, whose
// expected text comes from the game's own code running inside the test, and Field builds the
// expected rows.
struct SimResult {
  // Stays -1 when the tool could not be started or did not exit normally.
  int Code = -1;
  std::vector<std::string> Lines;  // standard output
  std::string Errors;              // standard error
};

class SimTest : public ::testing::Test {
 protected:
  std::string Dir;

  void SetUp() override {
    // Named after the test, so tests do not overwrite each other's data file and script.
    Dir = ::testing::TempDir() + "morvelin_sim_" +
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::system(("mkdir -p '" + Dir + "'").c_str());
    const std::array<uint8_t, 224> set0 = StandardPieceSet();
    // The second set's kind 0 is the square.
    std::array<uint8_t, 224> set1 = set0;
    // A kind takes 32 bytes, 4 rotations of 4 cells with 2 bytes each, so this copies the whole of
    // kind 1 over kind 0. The two sets then differ for kind 0, which lets a test see which set was
    // used.
    std::memcpy(&set1[0], &set0[32], 32);
    WriteFile("morvelin.dat", MakeFixtureDataFile(set0.data(), set1.data()));
  }

  std::string PathOf(const std::string& name) const { return Dir + "/" + name; }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WriteScript(const std::string& text) const {
    WriteFile("script.txt", std::vector<uint8_t>(text.begin(), text.end()));
  }

  SimResult Run(const std::string& arguments) const {
    // Paths stand in single quotes for the shell. Standard error goes to a file because popen
    // passes on only standard output.
    const std::string command = std::string("'") + MORVELIN_BINARY_DIR + "/tools/morvelin-sim' " +
                                arguments + " 2>'" + PathOf("stderr.txt") + "'";
    SimResult result;
    // The pipe is read to its end before pclose waits for the tool; waiting first could hang once
    // the output filled the pipe.
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return result;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, n);
    const int status = pclose(out);
    // pclose gives a wait status, from which the exit code has to be taken.
    result.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) result.Lines.push_back(line);
    std::ifstream errors(PathOf("stderr.txt"));
    result.Errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return result;
  }
  // `more` goes last, so a test can add options such as --kinds and --speed.
  std::string Game(const std::string& more = "") const {
    return "--data '" + PathOf("morvelin.dat") + "' --script '" + PathOf("script.txt") + "' " +
           more;
  }

  // The closing screen for a score, as the game writes it.
  static std::vector<std::string> ClosingScreen(int32_t score) {
    // The reset comes first so that the console holds the lines of this closing screen alone.
    ResetScripted();
    WriteClosingScreen(score);
    return Scripted().ConsoleLines;
  }
  // The lines after the closing screen.
  static std::vector<std::string> Tail(const SimResult& r, size_t closingLines) {
    // Output shorter than the closing screen gives an empty tail instead of an iterator past the
    // end.
    return std::vector<std::string>(r.Lines.begin() + std::min(closingLines, r.Lines.size()),
                                    r.Lines.end());
  }
  // An empty string, or a row left out at the end, stands for an empty row; at most 20 rows may be
  // given. {"", ".....1111."} is a well with one bar in row 1.
  static std::vector<std::string> Field(const std::vector<std::string>& rows) {
    std::vector<std::string> field(20, "..........");
    for (size_t i = 0; i < rows.size(); ++i)
      if (!rows[i].empty()) field[i] = rows[i];
    return field;
  }
};

TEST_F(SimTest, EscAtOnceEndsWithTheFirstPieceOneRowDown) {
  WriteScript("# Esc in the first turn\n0 27\n");
  const SimResult r = Run(Game("--kinds 0"));
  ASSERT_EQ(r.Code, 0) << r.Errors;
  const std::vector<std::string> closing = ClosingScreen(0);
  // Makes sure the ranges taken below exist: four counter lines and 20 rows follow the closing
  // screen.
  ASSERT_GE(r.Lines.size(), closing.size() + 24);
  EXPECT_EQ(std::vector<std::string>(r.Lines.begin(), r.Lines.begin() + closing.size()), closing);
  // No speed is given and the numbers are those of medium: 2 * 18 + 8 = 44 turns and tick 18 + 1 =
  // 19. The digit in the well is the kind plus one, so kind 0 shows as 1.
  std::vector<std::string> expected = {"turns 44", "lines 0", "wobble 1", "tick 19"};
  for (const std::string& row : Field({"", ".....1111."})) expected.push_back(row);
  EXPECT_EQ(Tail(r, closing.size()), expected);
}

TEST_F(SimTest, TheSpeedSetsTheClock) {
  // {speed, ticks per row}: the game ends at the first gravity step.
  for (auto [speed, interval] :
       std::vector<std::pair<std::string, int>>{{"hard", 10}, {"medium", 18}, {"easy", 26}}) {
    WriteScript("0 27\n");
    const SimResult r = Run(Game("--kinds 0 --speed " + speed));
    ASSERT_EQ(r.Code, 0) << r.Errors;
    const std::vector<std::string> tail = Tail(r, ClosingScreen(0).size());
    ASSERT_GE(tail.size(), 4u);
    // Hard gives 2 * 10 + 8 = 28 turns and tick 11, easy 60 turns and tick 27.
    EXPECT_EQ(tail[0], "turns " + std::to_string(2 * interval + 8)) << speed;
    EXPECT_EQ(tail[3], "tick " + std::to_string(interval + 1)) << speed;
  }
}

TEST_F(SimTest, TheSetPicksThePieceSet) {
  WriteScript("0 27\n");
  // In set 1 kind 0 has the square's shape but is still kind 0, so its cells show as 1, not 2.
  for (auto [set, rows] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"0", {"", ".....1111."}}, {"1", {"", ".....11...", ".....11..."}}}) {
    const SimResult r = Run(Game("--kinds 0 --set " + set));
    ASSERT_EQ(r.Code, 0) << r.Errors;
    const std::vector<std::string> tail = Tail(r, ClosingScreen(0).size());
    ASSERT_EQ(tail.size(), 24u);
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 4, tail.end()), Field(rows)) << set;
  }
}

TEST_F(SimTest, AScriptedGameClearsRowsAndStacksUpAfterTheScript) {
  // Five squares side by side fill rows 18 and 19; the first gravity step
  // needs 43 ticks, every later one 18 after a spawn. Then nobody plays:
  // squares stack at the spawn column until one settles above row 4.
  std::string script;
  int firstSettle = 43;
  for (int column : {0, 2, 4, 6, 8}) {
    // The piece starts at column 5, so column 0 takes five left keys (75) and column 8 three right
    // keys (77). The leading 0 is the tick count, the second 0 marks an extended key.
    for (int c = 5; c > column; --c) script += "0 0 75\n";
    for (int c = 5; c < column; ++c) script += "0 0 77\n";
    // A square needs 18 steps to go from row 0 to rows 18 and 19, so 19 down keys are enough.
    for (int i = 0; i < 19; ++i) script += "0 0 80\n";
    script += std::to_string(firstSettle) + "\n";
    firstSettle = 18;
  }
  WriteScript(script);
  const SimResult r = Run(Game("--kinds 1 --final-frame '" + PathOf("frame.raw") + "'"));
  ASSERT_EQ(r.Code, 0) << r.Errors;
  // Five squares two cells wide fill all ten columns of two rows, which makes the score 2 and
  // leaves the well empty for the pieces that follow.
  const std::vector<std::string> closing = ClosingScreen(2);
  EXPECT_EQ(std::vector<std::string>(r.Lines.begin(), r.Lines.begin() + closing.size()), closing);
  const std::vector<std::string> tail = Tail(r, closing.size());
  ASSERT_EQ(tail.size(), 24u);
  EXPECT_EQ(tail[1], "lines 2");
  EXPECT_EQ(tail[2], "wobble 3");
  std::vector<std::string> rows(2, "");
  // Rows 2 to 19 hold nine squares. The one resting on rows 4 and 5 does not end the game; the
  // next, on rows 2 and 3, does.
  rows.resize(20, ".....22...");
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 4, tail.end()), Field(rows));

  // The same run again gives the same printout and the same last frame.
  std::ifstream in(PathOf("frame.raw"), std::ios::binary);
  const std::vector<uint8_t> frame((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  ASSERT_EQ(frame.size(), 64000u);
  // The bottom-right corner shows the game picture.
  EXPECT_EQ(frame[63999], static_cast<uint8_t>(63999 * 13 + 1));
  const SimResult again = Run(Game("--kinds 1 --final-frame '" + PathOf("frame2.raw") + "'"));
  EXPECT_EQ(again.Lines, r.Lines);
  std::ifstream in2(PathOf("frame2.raw"), std::ios::binary);
  EXPECT_EQ(
      std::vector<uint8_t>((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>()),
      frame);
}

TEST_F(SimTest, TheKindsAreTakenInOrderAndOverAgain) {
  // Four pieces pushed down to the stack, kinds 0, 1, 0, 1; Esc comes with
  // the fourth, which still moves down until the gravity step.
  std::string script;
  for (int piece = 0; piece < 4; ++piece) {
    // Esc takes the place of the fourth piece's first down key. The 18 left are still more than
    // the 14 steps it needs to reach rows 14 and 15.
    for (int i = 0; i < 19; ++i) script += piece == 3 && i == 0 ? "0 27\n" : "0 0 80\n";
    script += piece == 0 ? "43\n" : "18\n";
  }
  WriteScript(script);
  const SimResult r = Run(Game("--kinds 0,1"));
  ASSERT_EQ(r.Code, 0) << r.Errors;
  const std::vector<std::string> tail = Tail(r, ClosingScreen(0).size());
  ASSERT_EQ(tail.size(), 24u);
  std::vector<std::string> rows(20, "");
  // From the bottom up: a bar in row 19, a square in 17 and 18, a bar in 16, a square in 14 and
  // 15. No row is full, so nothing is cleared.
  rows[14] = rows[15] = ".....22...";
  rows[16] = ".....1111.";
  rows[17] = rows[18] = ".....22...";
  rows[19] = ".....1111.";
  EXPECT_EQ(std::vector<std::string>(tail.begin() + 4, tail.end()), Field(rows));
  EXPECT_EQ(tail[0], "turns 80");
}

TEST_F(SimTest, BadArgumentsAndScriptsAreRefused) {
  struct Case {
    std::string Arguments;
    std::string Script;
    std::string Message;
  };
  const std::string data = "--data '" + PathOf("morvelin.dat") + "' ";
  const std::string script = "--script '" + PathOf("script.txt") + "' ";
  const Case cases[] = {
      {"", "0\n", "--data is needed"},
      {data + script, "0\n", "--kinds is needed"},
      {data + "--kinds 0", "0\n", "--script is needed"},
      {data + script + "--kinds 7", "0\n", "not a piece kind"},
      {data + script + "--kinds 0,,1", "0\n", "not a piece kind"},
      {data + script + "--kinds", "0\n", "needs a value"},
      {data + script + "--kinds 0 --set 2", "0\n", "--set"},
      {data + script + "--kinds 0 --speed fast", "0\n", "--speed"},
      {data + script + "--kinds 0 --turbo 1", "0\n", "unknown option"},
      {data + script + "--kinds 0", "1 0\n", "script line 1: an extended key"},
      {data + script + "--kinds 0", "# fine\n3 0 75\n-1\n", "script line 3:"},
      {data + script + "--kinds 0", "2 256\n", "not a key code"},
      {data + script + "--kinds 0", "two\n", "not a tick count"},
      {"--data '" + PathOf("missing.dat") + "' " + script + "--kinds 0", "0\n", "missing.dat"},
      {data + "--script '" + PathOf("missing.txt") + "' --kinds 0", "0\n", "missing.txt"},
  };
  for (const Case& c : cases) {
    WriteScript(c.Script);
    const SimResult r = Run(c.Arguments);
    EXPECT_NE(r.Code, 0) << c.Arguments;
    EXPECT_NE(r.Errors.find(c.Message), std::string::npos) << c.Arguments << "\n" << r.Errors;
    // A refused run must print nothing on standard output, not even part of a game.
    EXPECT_TRUE(r.Lines.empty()) << c.Arguments;
  }
}

TEST_F(SimTest, AShortDataFileEndsWithTheRunTimeError) {
  std::vector<uint8_t> file = MakeFixtureDataFile();
  // One missing byte is enough: the tool has to stop with error 100 and name that number in its
  // message.
  file.resize(DataFileSize - 1);
  WriteFile("short.dat", file);
  WriteScript("0 27\n");
  const SimResult r =
      Run("--data '" + PathOf("short.dat") + "' --script '" + PathOf("script.txt") + "' --kinds 0");
  EXPECT_EQ(r.Code, 100);
  EXPECT_NE(r.Errors.find("100"), std::string::npos) << r.Errors;
}

}  // namespace
