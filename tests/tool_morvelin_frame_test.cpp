// The frame tool: one frame written as palette indices and as a PPM through
// the game palette, and clear refusals of bad arguments and bad boards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/fixtures.h"

namespace {

// Runs the built frame tool as a separate process on small files written for the purpose, and
// judges it by its exit code, its standard error and the files it leaves. The fixture gives each
// test a fresh directory holding a data file and a board, and removes it afterwards. Standard
// builds arguments the tool accepts, a test adds outputs or replaces parts, and Run starts the
// tool. Run overwrites err, so a test has to look at it before the next run.
const std::string Tool = MORVELIN_BINARY_DIR "/tools/morvelin-frame";

// A file that cannot be opened reads as an empty string, so a missing output shows up as a wrong
// size.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream closes on return, so the bytes are in the file before the tool is started.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class FrameTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(Tool.c_str(), X_OK), 0) << Tool << " is not built";
    // The process number keeps test programs that run at the same time out of each other's files.
    dir = ::testing::TempDir() + "frame_tool_" + std::to_string(getpid()) + "/";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    uint8_t set[224] = {};
    // Only rotation 0 gets a shape, cells (0, 0) to (3, 0). The other rotations stay zero, all
    // four cells on one spot, so the tests ask for rotation 0.
    for (int k = 0; k < 7; ++k)
      for (int i = 0; i < 4; ++i) set[k * 32 + i * 2] = static_cast<uint8_t>(i);  // bars across
    std::vector<uint8_t> file = MakeFixtureDataFile(set, set);
    WriteAll(dir + "morvelin.dat", std::string(file.begin(), file.end()));
    std::string board;
    // The gap at column 7 keeps the five lower rows from being full.
    for (int r = 0; r < 20; ++r) board += r < 15 ? "..........\n" : "1234567.12\n";
    WriteAll(dir + "board.txt", board);
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

  // Runs the tool; the result is its exit code, its standard error in `err`.
  int Run(const std::string& arguments) {
    int status = std::system((Tool + " " + arguments + " 2>" + dir + "err.txt").c_str());
    err = ReadAll(dir + "err.txt");
    // std::system gives a wait status, not an exit code. A run ended by a signal becomes -1, which
    // no exit code equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Kind 3, rotation 0, column 2, row 3: the bar covers columns 2 to 5, clear of the filled rows
  // from 15 down. No output is named here, so a run that should succeed must add one through
  // `extra`.
  std::string Standard(const std::string& extra = "") {
    return "--data " + dir + "morvelin.dat --set 0 --board " + dir + "board.txt --piece 3,0,2,3 " +
           "--angles 0,0,0 --lines 7 " + extra;
  }
  std::string dir, err;
};

TEST_F(FrameTool, WritesTheIndicesAndTheImageThroughTheGamePalette) {
  ASSERT_EQ(Run(Standard("--indices " + dir + "f.raw --ppm " + dir + "f.ppm")), 0) << err;
  std::string raw = ReadAll(dir + "f.raw");
  std::string ppm = ReadAll(dir + "f.ppm");
  ASSERT_EQ(raw.size(), 64000u);
  const std::string header = "P6\n320 200\n255\n";
  ASSERT_EQ(ppm.size(), header.size() + 64000u * 3);
  EXPECT_EQ(ppm.substr(0, header.size()), header);

  // Far from the slab the game picture shows, through the file's palette
  // (entry n is red n, green 255 - n, blue n ^ 0x55, sent as 6 bits).
  int i = 5 * 320 + 5;
  // Here i is 1605, and 1605 * 13 + 1 = 20866, which is 130 modulo 256.
  uint8_t index = static_cast<uint8_t>(raw[i]);
  EXPECT_EQ(index, static_cast<uint8_t>(i * 13 + 1));
  // The game puts its own colours below 49, where the file's palette would not give the expected
  // values.
  ASSERT_GE(index, 49);
  // Repeating the top two bits at the bottom makes 63 come out as 255, not 252. Index 130 gives
  // red 130, green 125 and blue 215.
  auto expand = [](int eight) {
    int v = eight >> 2;
    return (v << 2) | (v >> 4);
  };
  EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + i * 3]), expand(index));
  EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + i * 3 + 1]), expand(255 - index));
  EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + i * 3 + 2]), expand(index ^ 0x55));

  // The slab is drawn: block colours (1..21) appear in the frame.
  int blockPixels = 0;
  for (char c : raw) blockPixels += static_cast<uint8_t>(c) >= 1 && static_cast<uint8_t>(c) <= 21;
  EXPECT_GT(blockPixels, 1000);

  // The same frame again gives the same bytes; other angles another frame.
  ASSERT_EQ(Run(Standard("--indices " + dir + "g.raw")), 0) << err;
  EXPECT_EQ(ReadAll(dir + "g.raw"), raw);
  // Both piece sets in the fixture's file are the same, so the change of set cannot alter the
  // frame and the angles must.
  ASSERT_EQ(
      Run("--data " + dir + "morvelin.dat --set 1 --board " + dir +
          "board.txt --piece 3,0,2,3 --angles 30,990,20 --lines 7 --indices " + dir + "h.raw"),
      0)
      << err;
  EXPECT_NE(ReadAll(dir + "h.raw"), raw);
}

TEST_F(FrameTool, RefusesBadArgumentsAndBoardsWithAMessage) {
  WriteAll(dir + "short.txt", "..........\n");
  WriteAll(dir + "narrow.txt", std::string(19 * 11, '.') + "\n");
  std::string wrongChar;
  for (int r = 0; r < 20; ++r) wrongChar += r == 7 ? "....x.....\n" : "..........\n";
  WriteAll(dir + "char.txt", wrongChar);
  const std::string data = "--data " + dir + "morvelin.dat ";
  const std::string rest = " --piece 3,0,2,3 --angles 0,0,0 --lines 7 --indices " + dir + "x.raw";
  struct Case {
    std::string Arguments, Message;
  };
  // In the last case the bar starts at column 8 and would reach column 11, past the last column,
  // 9.
  const Case cases[] = {
      {"", "--data"},
      {data + "--set 2 --board " + dir + "board.txt" + rest, "--set"},
      {data + "--set 0 --board " + dir + "board.txt --piece 3,0,2 --angles 0,0,0 --lines 7",
       "--piece"},
      {data + "--set 0 --board " + dir + "board.txt --piece 9,0,2,3 --angles 0,0,0 --lines 7",
       "--piece"},
      {data + "--set 0 --board " + dir + "board.txt --piece 3,0,2,3 --angles 0,0,1024 --lines 7",
       "--angles"},
      {data + "--set 0 --board " + dir + "board.txt --piece 3,0,2,3 --angles 0,0,0 --lines x",
       "--lines"},
      {data + "--set 0 --board " + dir + "board.txt --piece 3,0,2,3 --angles 0,0,0 --lines 7",
       "nothing to write"},
      {data + "--set 0 --board " + dir + "board.txt" + rest + " --colour 3", "unknown option"},
      {data + "--set 0 --board " + dir + "short.txt" + rest, "20 lines"},
      {data + "--set 0 --board " + dir + "char.txt" + rest, "line 8, column 5"},
      {data + "--set 0 --board " + dir + "missing.txt" + rest, "missing.txt"},
      {"--data " + dir + "none.dat --set 0 --board " + dir + "board.txt" + rest, "none.dat"},
      {data + "--set 0 --board " + dir +
           "board.txt --piece 3,0,8,3 --angles 0,0,0 --lines 7 --indices " + dir + "x.raw",
       "outside the well"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Run(c.Arguments), 0) << c.Arguments;
    // A non-zero exit alone would not tell which check refused, so the message must point at the
    // cause.
    EXPECT_NE(err.find(c.Message), std::string::npos) << c.Arguments << "\n" << err;
  }
}

TEST_F(FrameTool, AShortDataFileEndsWithTheRunTimesErrorNumber) {
  std::string file = ReadAll(dir + "morvelin.dat");
  // The whole file has 130496 bytes, so the data ends about half way.
  WriteAll(dir + "morvelin.dat", file.substr(0, 65024));
  EXPECT_EQ(Run(Standard("--indices " + dir + "x.raw")), 100);
  EXPECT_NE(err.find("100"), std::string::npos) << err;
}

}  // namespace
