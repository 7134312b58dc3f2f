// Where the game's files are looked for: the order of the places, each place
// once, the command line's path alone, and the report of the places looked
// at after the error line when a file is not found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime_error.h"
#include "tests/fixtures.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string Normal(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// A scratch directory as the current directory, with $XDG_DATA_DIRS under
// the test's control; both are put back afterwards.
class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAllState();
    char pattern[] = "/tmp/morvelin-lookup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldCwd_ = fs::current_path();
    fs::current_path(dir_);
    const char* xdg = std::getenv("XDG_DATA_DIRS");
    hadXdg_ = xdg != nullptr;
    if (hadXdg_) oldXdg_ = xdg;
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
    if (hadXdg_) {
      setenv("XDG_DATA_DIRS", oldXdg_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_DIRS");
    }
    ResetAllState();
  }

  static void Write(const std::string& path, size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  }
  // The size of the file that OpenGameFile finds, -1 when none is.
  static long SizeFound(const char* name) {
    int fd = OpenGameFile(name);
    if (fd < 0) return -1;
    struct stat st {};
    fstat(fd, &st);
    close(fd);
    return static_cast<long>(st.st_size);
  }
  static Lines Paths(const std::vector<FilePlace>& places) {
    Lines paths;
    for (const auto& p : places) paths.push_back(p.Path + " | " + p.What);
    return paths;
  }

  std::string dir_;
  fs::path oldCwd_;
  bool hadXdg_ = false;
  std::string oldXdg_;
};

TEST_F(FileLookupTest, PlacesComeInOrderEachOnce) {
  const std::string exe = ExecutableDirectory();
  ASSERT_FALSE(exe.empty());
  const std::string installed = Normal(exe + "../share/games/morvelin/morvelin.dat");
  struct Case {
    const char* Xdg;  // nullptr: unset
    Lines Tail;       // the places after the three fixed ones
  };
  const Case cases[] = {
      {nullptr,
       {"/usr/local/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS",
        "/usr/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS"}},
      {"",
       {"/usr/local/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS",
        "/usr/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS"}},
      // Relative and empty entries are ignored; a folder named twice, or
      // the one the install's data folder already stands for, counts once.
      {"/opt/a/share/:relative/share::/opt/a/share:/usr/share",
       {"/opt/a/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS",
        "/usr/share/games/morvelin/morvelin.dat | $XDG_DATA_DIRS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Xdg ? c.Xdg : "(unset)");
    if (c.Xdg) {
      setenv("XDG_DATA_DIRS", c.Xdg, 1);
    } else {
      unsetenv("XDG_DATA_DIRS");
    }
    Lines expected = {"morvelin.dat | the current directory",
                      exe + "morvelin.dat | beside the executable",
                      installed + " | the install's data folder"};
    for (const std::string& tail : c.Tail) {
      // An XDG folder that the install's data folder stands for already is
      // not looked at again: so it is when the program runs from /usr/bin
      // (as the wasm build of this test does, run by node).
      if (tail.substr(0, tail.find(" | ")) != installed) expected.push_back(tail);
    }
    EXPECT_EQ(Paths(FilePlaces("morvelin.dat")), expected);
  }

  // The XDG folder the install's data folder is under appears once.
  setenv("XDG_DATA_DIRS", Normal(exe + "../share").c_str(), 1);
  EXPECT_EQ(FilePlaces("morvelin.dat").size(), 3u);
  // Started from its own directory, the game looks there once.
  fs::current_path(exe);
  auto places = FilePlaces("morvelin.dat");
  ASSERT_FALSE(places.empty());
  EXPECT_EQ(places[0].Path, "morvelin.dat");
  EXPECT_EQ(places.size(), 2u);
}

TEST_F(FileLookupTest, AGivenPathOrADirectoryPartIsTheOnlyPlace) {
  EXPECT_EQ(Paths(FilePlaces("sub/morvelin.dat")), Lines{"sub/morvelin.dat | as given"});
  SetGivenPath("morvelin.mod", "/elsewhere/tune.mod");
  SetGivenPath("morvelin.mod", "music/tune.mod");  // the last one given counts
  EXPECT_EQ(Paths(FilePlaces("morvelin.mod")), Lines{"music/tune.mod | given on the command line"});
  EXPECT_GT(FilePlaces("morvelin.dat").size(), 1u) << "the other file is looked up as usual";

  // No other place is tried for a given path, not even the current directory.
  Write(dir_ + "/morvelin.mod", 3);
  EXPECT_EQ(SizeFound("morvelin.mod"), -1);
  Write(dir_ + "/music/tune.mod", 5);
  EXPECT_EQ(SizeFound("morvelin.mod"), 5);
}

TEST_F(FileLookupTest, TheFirstPlaceThatHasTheFileWins) {
  const std::string a = dir_ + "/a", b = dir_ + "/b";
  setenv("XDG_DATA_DIRS", (a + ":" + b).c_str(), 1);
  const std::string name = "lookup-" + std::to_string(getpid()) + ".dat";
  EXPECT_EQ(SizeFound(name.c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  Write(b + "/games/morvelin/" + name, 2);
  EXPECT_EQ(SizeFound(name.c_str()), 2);
  Write(a + "/games/morvelin/" + name, 3);
  EXPECT_EQ(SizeFound(name.c_str()), 3);
  Write(dir_ + "/" + name, 4);
  EXPECT_EQ(SizeFound(name.c_str()), 4);
}

TEST_F(FileLookupTest, AMissingFileIsReportedWithEveryPlaceAfterTheErrorLine) {
  setenv("XDG_DATA_DIRS", "/nonexistent-a:/nonexistent-b", 1);
  ASSERT_EQ(OpenGameFile("morvelin.dat"), -1);
  const size_t places = FilePlaces("morvelin.dat").size();
  try {
    RunTimeError(RunTimeFileNotOpen, "morvelin.dat");
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, 103);
  }
  const Lines& lines = Scripted().ErrorLines;
  ASSERT_EQ(lines.size(), 1 + places);
  EXPECT_EQ(lines[0], "Runtime error 103: file not open (morvelin.dat)");
  EXPECT_EQ(lines[1], "morvelin: looked for " + dir_ +
                          "/morvelin.dat (the current directory): No such file or directory");
  EXPECT_EQ(lines.back(),
            "morvelin: looked for /nonexistent-b/games/morvelin/morvelin.dat ($XDG_DATA_DIRS): "
            "No such file or directory");

  // The module: after the kit's message, its own places.
  Scripted().ErrorLines.clear();
  SetGivenPath("morvelin.mod", "gone.mod");
  ASSERT_EQ(OpenGameFile("morvelin.mod"), -1);
  Scripted().KitFailures["KitLoadModule"] = KitErrorOpenFile;
  try {
    StartMusicAndTimer("morvelin.mod", 0x8600, [] {});
  } catch (const ScriptedExit& e) {
    EXPECT_EQ(e.Code, SoundKitExitCode);
  }
  EXPECT_EQ(Scripted().ErrorLines,
            (Lines{"MIDAS Error: Unable to open file",
                   "morvelin: looked for " + dir_ +
                       "/gone.mod (given on the command line): No such file or directory"}));

  // Once found, a file has nothing to report.
  Write(dir_ + "/morvelin.dat", 1);
  ASSERT_EQ(SizeFound("morvelin.dat"), 1);
  Scripted().ErrorLines.clear();
  WritePlacesLooked("morvelin.dat");
  EXPECT_EQ(Scripted().ErrorLines, Lines{});
}

}  // namespace
