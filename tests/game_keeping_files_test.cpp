// The kept games on disk against many games ending at once and against
// whatever stands where a file should: every game keeps its recording and
// its entry, the recording is written before the table is read, a table that
// cannot be read is left as it is, a missing one is rebuilt from the
// recordings, names the player gave survive the table, moved and deleted
// recordings are said so, and what a killed game left behind is taken up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "keeping/keeping.h"
#include "keeping/kept_files.h"
#include "keeping/recording.h"
#include "port/folders.h"
#include "port/options.h"
#include "tests/game_fixtures.h"

namespace {

class KeptFilesTest : public ::testing::Test {
 protected:
  std::string Folder;  // the data folder
  std::string Games;
  std::string Table;

  void SetUp() override {
    char pattern[] = "/tmp/morvelin-kept-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    Games = Folder + "/games";
    Table = Folder + "/best.txt";
    Reset();
  }
  void TearDown() override {
    std::system(("rm -rf '" + Folder + "'").c_str());
    ResetAllState();
  }
  void Reset() {
    ResetAllState();
    ResetCommandLine();
    Folders.DataOverride = Folder;
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The end of a game of `rows` rows, kept as the main program keeps it.
  static void EndGame(int rows) {
    BeginRecording();
    Recorder.GameStarted = true;
    NextKind();  // the first piece
    Game.LinesCleared = rows;
    KeepFinishedGame(false);
  }
  // A recording of `rows` rows, as its file's text.
  static std::string RecordingText(int rows, const std::string& date = "2026-12-24 11:43:05") {
    Recording r;
    r.Date = date;
    r.Kinds = {1};
    r.LinesCleared = rows;
    return FormatRecording(r);
  }
  size_t RecordingsKept() const {
    size_t n = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Games, ignored))
      n += entry.path().extension() == ".txt";
    return n;
  }
  std::vector<BestGame> TableOnDisk() const {
    std::vector<BestGame> table;
    std::string error;
    EXPECT_TRUE(ParseBestGames(Slurp(Table), table, error)) << error;
    return table;
  }
  template <typename Call>
  static bool ReturnsWithin(double seconds, Call call) {
    const pid_t child = fork();
    if (child == 0) {
      call();
      _exit(0);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (waitpid(child, &status, WNOHANG) == child) return true;
      usleep(5000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
};

TEST_F(KeptFilesTest, GamesEndingTogetherEachKeepTheirRecordingAndTheirEntry) {
  // Eight games of different rows ending in the same second.
  constexpr int kGames = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kGames; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      EndGame(i + 1);
      _exit(Scripted().ErrorLines.empty() ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(RecordingsKept(), static_cast<size_t>(kGames));
  const std::vector<BestGame> table = TableOnDisk();
  ASSERT_EQ(table.size(), static_cast<size_t>(kGames));
  std::set<std::string> files;
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i].Lines, kGames - static_cast<int>(i));
    files.insert(table[i].File);
    EXPECT_TRUE(std::filesystem::exists(Games + "/" + table[i].File)) << table[i].File;
  }
  EXPECT_EQ(files.size(), static_cast<size_t>(kGames));
}

TEST_F(KeptFilesTest, ATableThatCannotBeReadIsLeftAsItIsAndTheGameStillKept) {
  struct Case {
    const char* What;
    std::function<void(const std::string&)> Make;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0644); }},
      {"a link to /dev/zero", [](const std::string& p) { symlink("/dev/zero", p.c_str()); }},
      {"a folder", [](const std::string& p) { mkdir(p.c_str(), 0755); }},
      {"over 1 MiB", [](const std::string& p) { Put(p, std::string((1 << 20) + 1, '#')); }},
  };
  for (const Case& c : cases) {
    std::system(("rm -rf '" + Folder + "'/*").c_str());
    mkdir(Folder.c_str(), 0755);
    c.Make(Table);
    struct stat before {};
    ASSERT_EQ(lstat(Table.c_str(), &before), 0);
    // In a child: a hang there costs the test only its wait.
    EXPECT_TRUE(ReturnsWithin(10, [this] {
      Reset();
      EndGame(3);
      _exit(Scripted().ErrorLines.size() == 1 ? 0 : 1);
    })) << c.What;
    Reset();
    EndGame(4);
    EXPECT_EQ(RecordingsKept(), 2u) << c.What << ": the recordings are written first";
    ASSERT_EQ(Scripted().ErrorLines.size(), 1u) << c.What;
    EXPECT_NE(Scripted().ErrorLines[0].find("cannot be read"), std::string::npos)
        << Scripted().ErrorLines[0];
    EXPECT_NE(Scripted().ErrorLines[0].find("it is left as it is"), std::string::npos);
    struct stat after {};
    ASSERT_EQ(lstat(Table.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.What;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.What;
  }
}

TEST_F(KeptFilesTest, AMissingTableIsRebuiltFromTheRecordingsCountingTheFolder) {
  mkdir(Games.c_str(), 0755);
  for (int rows = 1; rows <= 12; ++rows)
    Put(Games + "/game-" + std::to_string(rows) + ".txt", RecordingText(rows));
  Put(Games + "/damaged.txt", "morvelin-recording 1\nnot much more\n");
  const std::vector<BestGame> table = LoadBestGames();
  ASSERT_EQ(table.size(), BestGamesKept);
  EXPECT_EQ(table[0].Lines, 12);
  EXPECT_EQ(table[9].Lines, 3);
  ASSERT_EQ(Scripted().ErrorLines.size(), 1u);
  EXPECT_EQ(Scripted().ErrorLines[0], "morvelin: the table of best games " + Table +
                                          " is missing; it is rebuilt from the 12 recordings in " +
                                          Games);
  EXPECT_EQ(TableOnDisk().size(), BestGamesKept);
  // Said once a run; read as it is afterwards.
  LoadBestGames();
  EXPECT_EQ(Scripted().ErrorLines.size(), 1u);
  // A damaged table says so, counting the folder likewise.
  Put(Table, "not a table\n");
  Reset();
  EXPECT_EQ(LoadBestGames().size(), BestGamesKept);
  ASSERT_EQ(Scripted().ErrorLines.size(), 1u);
  EXPECT_NE(Scripted().ErrorLines[0].find("is damaged (line 1: not a table of best games); it is "
                                          "rebuilt from the 12 recordings in "),
            std::string::npos)
      << Scripted().ErrorLines[0];
  // The first game of all says nothing.
  std::system(("rm -rf '" + Folder + "'/*").c_str());
  Reset();
  EndGame(2);
  EXPECT_EQ(Scripted().ErrorLines, std::vector<std::string>{});
  EXPECT_EQ(TableOnDisk().size(), 1u);
}

TEST_F(KeptFilesTest, ANameThePlayerGaveStaysOnItsLineWhateverItHolds) {
  for (const std::string name :
       {"a\nb.txt", "100%25 sure.txt", "tab\there.txt", "esc\x1b[2J.txt"}) {
    std::system(("rm -rf '" + Folder + "'/*").c_str());
    Reset();
    CommandLine.RecordFile = Folder + "/" + name;
    EndGame(5);
    EXPECT_EQ(Scripted().ErrorLines, std::vector<std::string>{}) << name;
    EXPECT_EQ(Slurp(CommandLine.RecordFile).rfind("morvelin-recording 1\n", 0), 0u) << name;
    const std::vector<BestGame> table = TableOnDisk();
    ASSERT_EQ(table.size(), 1u) << name;
    EXPECT_EQ(table[0].File, CommandLine.RecordFile) << name;
    // And it plays back from the table.
    Recording r;
    std::string error;
    EXPECT_TRUE(LoadPlayback("best:1", r, error)) << error;
  }
}

TEST_F(KeptFilesTest, ARecordingMovedInTheFolderIsFoundAndADeletedOneIsSaidSo) {
  EndGame(6);
  const std::vector<BestGame> table = TableOnDisk();
  ASSERT_EQ(table.size(), 1u);
  const std::string kept = Games + "/" + table[0].File;
  // Renamed within the games folder: found by its date, rows, speed and set.
  ASSERT_EQ(rename(kept.c_str(), (Games + "/my best.txt").c_str()), 0);
  Recording r;
  std::string error;
  EXPECT_TRUE(LoadPlayback("best:1", r, error)) << error;
  EXPECT_EQ(r.LinesCleared, 6);
  // Deleted: the table keeps the game and says the recording is gone.
  ASSERT_EQ(unlink((Games + "/my best.txt").c_str()), 0);
  EXPECT_FALSE(LoadPlayback("best:1", r, error));
  EXPECT_EQ(error, "--playback best:1: the recording " + table[0].File +
                       " of that game is gone; the table keeps only its rows, speed, set and date");
  ResetScripted();
  PrintBestGames();
  ASSERT_EQ(Scripted().ConsoleLines.size(), 2u);
  EXPECT_NE(Scripted().ConsoleLines[1].find(table[0].File + "  (the recording is gone)"),
            std::string::npos)
      << Scripted().ConsoleLines[1];
  EXPECT_EQ(TableOnDisk().size(), 1u);
}

TEST_F(KeptFilesTest, WhatAKilledGameLeftBehindIsTakenUpOrRemoved) {
  mkdir(Games.c_str(), 0755);
  auto aged = [](const std::string& path) {
    struct timeval times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    utimes(path.c_str(), times);
  };
  // Killed between its flush and its rename: a whole recording.
  const std::string whole = Games + "/2026-12-24_114305_7-rows.txt.a1B2c3";
  Put(whole, RecordingText(7));
  // Killed while writing: half of one; and a table half written.
  const std::string half = Games + "/2026-12-24_114306_2-rows.txt.Zz9Yy8";
  Put(half, RecordingText(2).substr(0, 40));
  Put(Table + ".Qw3Er4", "morvelin-best 1\n1 3");
  // A file of the player's that only looks like one.
  Put(Games + "/notes.md.a1B2c3", "mine");
  for (const std::string& path : {whole, half, Table + ".Qw3Er4", Games + "/notes.md.a1B2c3"})
    aged(path);
  TidyKeptGames();
  EXPECT_FALSE(std::filesystem::exists(whole));
  EXPECT_FALSE(std::filesystem::exists(half));
  EXPECT_FALSE(std::filesystem::exists(Table + ".Qw3Er4"));
  EXPECT_TRUE(std::filesystem::exists(Games + "/notes.md.a1B2c3"));
  EXPECT_EQ(Slurp(Games + "/2026-12-24_114305_7-rows.txt"), RecordingText(7));
  const std::vector<BestGame> table = TableOnDisk();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].File, "2026-12-24_114305_7-rows.txt");
  EXPECT_EQ(table[0].Lines, 7);
}

TEST_F(KeptFilesTest, ARecordingIsReadOnlyFromARegularFileAndWithinItsBounds) {
  // What --playback and the replay tool are given.
  const std::string fifo = Folder + "/fifo.txt";
  mkfifo(fifo.c_str(), 0644);
  const std::string huge = Folder + "/huge.txt";
  Put(huge, std::string((16 << 20) + 1, '\n'));
  struct FileCase {
    std::string Path, Why;
  };
  const FileCase files[] = {
      {"/dev/zero", "it is not a regular file"},
      {fifo, "it is not a regular file"},
      {Folder, "it is a folder"},
      {huge, "it is larger than 16 MiB"},
  };
  for (const FileCase& c : files) {
    EXPECT_TRUE(ReturnsWithin(5, [&c] {
      Recording r;
      std::string error;
      LoadPlayback(c.Path, r, error);
    })) << c.Path;
    Recording r;
    std::string error;
    EXPECT_FALSE(LoadPlayback(c.Path, r, error));
    EXPECT_EQ(error, "cannot read the recording " + c.Path + ": " + c.Why);
  }
  // Lines and counts are checked as they are read, before they cost memory
  // or a replay's time.
  const std::string start = "morvelin-recording 1\nset 0\ninterval 18\nkinds 1\nplay\n";
  std::string manyCodes = "1 0";
  for (int i = 0; i < 1000000; ++i) manyCodes += " 75";
  struct TextCase {
    std::string Play;
    std::string Message;
  };
  const TextCase texts[] = {
      {manyCodes, "more than 4096 key codes in one turn"},
      {"0 x10000001", "\"x10000001\": a repeat (x2 and up) ends a line of ticks without key codes"},
      {"0 x6000000\n0 x5000000", "more than 10000000 turns"},
      {"10000000 x11", "more than 100000000 ticks in the play"},
  };
  for (const TextCase& c : texts) {
    Recording r;
    RecordingParseError error;
    EXPECT_FALSE(ParseRecording(start + c.Play + "\nafter 0\n", r, error));
    EXPECT_EQ(error.Message, c.Message);
  }
  // A million keyless lines of one tick are one line's repeats in memory.
  std::string lines, well;
  for (int i = 0; i < 1000000; ++i) lines += "1\n";
  for (int row = 0; row < WellRows; ++row) well += "..........\n";
  Recording r;
  RecordingParseError error;
  ASSERT_TRUE(ParseRecording(start + lines +
                                 "1 0 75\nafter 0\nending quit\nturns 1000001\nlines 0\n"
                                 "wobble 0\ntick 0\nwell\n" +
                                 well,
                             r, error))
      << error.Line << ": " << error.Message;
  EXPECT_EQ(r.Turns.size(), 2u);
  EXPECT_EQ(r.Turns[0].Repeat, 1000000u);
  EXPECT_EQ(CountRecordedTurns(r), 1000001u);
}

}  // namespace
