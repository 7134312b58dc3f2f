// The files of the player's that the game reads and writes: the one capped
// reader that takes only a regular file, the atomic write that goes through
// a symlink and never replaces what is not a regular file, new files under
// names of their own, stale temporaries, and the settings file that is never
// replaced when it could not be read, with reports that are safe to print.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "port/atomic_file.h"
#include "port/read_file.h"
#include "port/settings.h"
#include "scripted/scripted.h"
#include "tests/unprivileged.h"

namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScripted();
    ResetSettings();
    char pattern[] = "/tmp/morvelin-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override {
    chmod(Dir.c_str(), 0755);
    std::string command = "rm -rf '" + Dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ResetSettings();
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Whether `call` returned within `seconds` (it runs in a child process,
  // so a hang costs the test nothing but the wait).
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
      if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status);
      usleep(5000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
  }
  std::string Dir;
};

TEST_F(FilesTest, TheReaderTakesOnlyARegularFileAndNoMoreThanItsCap) {
  Put(Dir + "/small", "four");
  Put(Dir + "/large", std::string(2000, 'x'));
  mkfifo((Dir + "/fifo").c_str(), 0644);
  symlink("/dev/zero", (Dir + "/zero").c_str());
  mkdir((Dir + "/folder").c_str(), 0755);
  struct Case {
    const char* Name;
    size_t Largest;
    ReadStatus Expected;
    const char* Reason;
  };
  const Case cases[] = {
      {"small", 1000, ReadStatus::Ok, ""},
      {"large", 2000, ReadStatus::Ok, ""},
      {"large", 1999, ReadStatus::TooLarge, "it is larger than 1999 bytes"},
      {"large", 1024, ReadStatus::TooLarge, "it is larger than 1 KiB"},
      {"missing", 1000, ReadStatus::CannotOpen, "No such file or directory"},
      {"small/below", 1000, ReadStatus::CannotOpen, "Not a directory"},
      {"fifo", 1000, ReadStatus::NotRegularFile, "it is not a regular file"},
      {"zero", 1000, ReadStatus::NotRegularFile, "it is not a regular file"},
      {"folder", 1000, ReadStatus::IsFolder, "it is a folder"},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    const FileReadResult read = ReadWholeFile(Dir + "/" + c.Name, c.Largest, text);
    EXPECT_EQ(read.Status, c.Expected) << c.Name;
    EXPECT_EQ(read.Reason(), c.Reason) << c.Name;
    if (read.Ok()) {
      EXPECT_EQ(text, Slurp(Dir + "/" + c.Name));
    } else {
      EXPECT_TRUE(text.empty()) << c.Name;
    }
  }
  // A file whose size says nothing (/proc) is still cut at the cap.
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile("/proc/self/maps", 16, bytes).Status, ReadStatus::TooLarge);
  EXPECT_TRUE(bytes.empty());
  // A FIFO with no writer never holds the reader up.
  EXPECT_TRUE(ReturnsWithin(5, [this] {
    std::string text;
    ReadWholeFile(Dir + "/fifo", 1000, text);
  }));
}

TEST_F(FilesTest, AWriteGoesThroughASymlinkAndNeverReplacesWhatIsNotARegularFile) {
  // The dotfiles way: the settings file a link into another folder.
  mkdir((Dir + "/dotfiles").c_str(), 0755);
  Put(Dir + "/dotfiles/morvelin.cfg", "old\n");
  symlink("dotfiles/morvelin.cfg", (Dir + "/link.cfg").c_str());
  symlink("link.cfg", (Dir + "/link-to-link.cfg").c_str());
  AtomicWriteResult r = WriteFileAtomically(Dir + "/link-to-link.cfg", "new\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(Slurp(Dir + "/dotfiles/morvelin.cfg"), "new\n");
  struct stat info {};
  ASSERT_EQ(lstat((Dir + "/link.cfg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(lstat((Dir + "/link-to-link.cfg").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // A link to a file not there yet makes the file.
  symlink("dotfiles/new.cfg", (Dir + "/dangling.cfg").c_str());
  ASSERT_TRUE(WriteFileAtomically(Dir + "/dangling.cfg", "made\n").Ok);
  EXPECT_EQ(Slurp(Dir + "/dotfiles/new.cfg"), "made\n");
  // A FIFO, a folder, a link to a device or a loop of links: refused, left as they are.
  mkfifo((Dir + "/fifo").c_str(), 0644);
  mkdir((Dir + "/folder").c_str(), 0755);
  symlink("/dev/null", (Dir + "/null").c_str());
  symlink("loop-b", (Dir + "/loop-a").c_str());
  symlink("loop-a", (Dir + "/loop-b").c_str());
  for (const char* name : {"fifo", "folder", "null", "loop-a"}) {
    r = WriteFileAtomically(Dir + "/" + name, "x");
    EXPECT_FALSE(r.Ok) << name;
    EXPECT_FALSE(r.Error.empty()) << name;
  }
  EXPECT_NE(WriteFileAtomically(Dir + "/fifo", "x").Error.find("not a regular file"),
            std::string::npos);
  ASSERT_EQ(lstat((Dir + "/fifo").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  ASSERT_EQ(lstat((Dir + "/null").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // Nothing was left behind beside them.
  EXPECT_TRUE(StaleTemporaries(Dir, [](std::string_view) { return true; }).empty());
}

TEST_F(FilesTest, NewFilesWrittenAtOnceEachGetANameOfTheirOwn) {
  // Eight writers at once, each asking for the same first name.
  constexpr int kWriters = 8;
  std::vector<pid_t> children;
  for (int i = 0; i < kWriters; ++i) {
    const pid_t child = fork();
    if (child == 0) {
      std::string name;
      const AtomicWriteResult r = WriteNewFileAtomically(
          Dir + "/games", [](int n) { return "game-" + std::to_string(n) + ".txt"; }, 100,
          "writer " + std::to_string(i) + "\n", name);
      _exit(r.Ok ? 0 : 1);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> contents;
  for (int n = 1; n <= kWriters; ++n)
    contents.insert(Slurp(Dir + "/games/game-" + std::to_string(n) + ".txt"));
  EXPECT_EQ(contents.size(), static_cast<size_t>(kWriters)) << "a file was written over";
  EXPECT_EQ(contents.count(""), 0u);
  // A name already there is never replaced; with no free name, nothing is written.
  std::string name;
  AtomicWriteResult r = WriteNewFileAtomically(
      Dir + "/games", [](int) { return std::string("game-1.txt"); }, 3, "x", name);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(name.empty());
  EXPECT_NE(Slurp(Dir + "/games/game-1.txt"), "x");
  EXPECT_TRUE(StaleTemporaries(Dir + "/games", [](std::string_view) { return true; }).empty());
}

TEST_F(FilesTest, StaleTemporariesAreThoseOfOurPatternThatNoWriterHolds) {
  auto age = [](const std::string& path, int seconds) {
    struct timeval times[2] = {{time(nullptr) - seconds, 0}, {time(nullptr) - seconds, 0}};
    utimes(path.c_str(), times);
  };
  for (const char* name : {"morvelin.cfg.a1B2c3", "morvelin.cfg.new", "other.txt.a1B2c3",
                           "morvelin.cfg.young1", "morvelin.cfg.held12"}) {
    Put(Dir + "/" + name, "x");
    age(Dir + "/" + name, 3600);
  }
  age(Dir + "/morvelin.cfg.young1", 0);
  // A writer still holds this one.
  const int held = open((Dir + "/morvelin.cfg.held12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  std::vector<std::string> stale =
      StaleTemporaries(Dir, [](std::string_view base) { return base == "morvelin.cfg"; });
  EXPECT_EQ(stale, std::vector<std::string>{Dir + "/morvelin.cfg.a1B2c3"});
  close(held);
}

TEST_F(FilesTest, ASettingsFileThatCouldNotBeReadIsNeverReplaced) {
  const std::string path = Dir + "/morvelin.cfg";
  const std::string keys = "volume = 40\nkey_left = a\n";
  struct Case {
    const char* What;
    std::function<void()> Make;
  };
  const Case cases[] = {
      {"over 1 MiB", [&] { Put(path, keys + std::string(LargestTextFile, '#')); }},
      {"a FIFO", [&] { mkfifo(path.c_str(), 0644); }},
      {"a folder", [&] { mkdir(path.c_str(), 0755); }},
      {"no permission",
       [&] {
         Put(path, keys);
         chmod(path.c_str(), 0);
       }},
  };
  for (const Case& c : cases) {
    std::system(("rm -rf '" + path + "'").c_str());
    c.Make();
    struct stat before {};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    ResetScripted();
    ResetSettings();
    // As a player's game meets the file: as root (who reads a file without
    // permission), in a child that has given up root. Its outcome comes back
    // as lines: the reports, whether it saved, the lines it said.
    const std::string outcome = RunUnprivileged({Dir, path}, [&] {
      if (!ReturnsWithin(5, [&] { LoadSettings(path); })) return std::string("hangs");
      const std::vector<std::string> reports = LoadSettings(path);
      SettingsChanged();
      const bool saved = SaveSettings();
      return std::to_string(reports.size()) + "\n" + (reports.empty() ? "" : reports[0]) + "\n" +
             (saved ? "saved" : "kept") + "\n" + std::to_string(Scripted().ErrorLines.size());
    });
    std::istringstream lines(outcome);
    std::string count, report, saved, said;
    std::getline(lines, count);
    std::getline(lines, report);
    std::getline(lines, saved);
    std::getline(lines, said);
    ASSERT_EQ(count, "1") << c.What << ": " << outcome;
    EXPECT_NE(report.find("leaves the file as it is"), std::string::npos) << report;
    EXPECT_EQ(saved, "kept") << c.What;
    EXPECT_EQ(said, "1") << c.What << ": said once";
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << c.What << ": replaced";
    EXPECT_EQ(after.st_size, before.st_size) << c.What;
    chmod(path.c_str(), 0644);
  }
}

TEST_F(FilesTest, AReadOnlySettingsFileIsKeptAndSaidOnce) {
  const std::string path = Dir + "/morvelin.cfg";
  Put(path, "volume = 40\n");
  chmod(path.c_str(), 0444);
  // As a player's game meets it: as root (who writes read-only files), in a
  // child that has given up root. Its outcome comes back as lines: what went
  // wrong, then every line it said.
  const std::string outcome = RunUnprivileged({Dir, path}, [&] {
    std::string result = LoadSettings(path).empty() ? "" : "reports on loading ";
    for (int i = 0; i < 3; ++i) {
      SettingsChanged();
      if (SaveSettings()) result += "saved ";
    }
    for (const std::string& line : Scripted().ErrorLines) result += "\n" + line;
    return result;
  });
  EXPECT_EQ(Slurp(path), "volume = 40\n");
  EXPECT_EQ(outcome.substr(0, outcome.find('\n')), "") << outcome;
  ASSERT_EQ(std::count(outcome.begin(), outcome.end(), '\n'), 1) << "said once: " << outcome;
  EXPECT_NE(outcome.find("is read-only"), std::string::npos) << outcome;
}

TEST_F(FilesTest, SettingsReportsAreSafeToPrintCappedAndNameKeysSetTwice) {
  const std::string path = Dir + "/morvelin.cfg";
  // Control codes, an escape sequence and a NUL in a key and a value.
  Put(path, std::string("vol\x1b[2Jume = 3\nvolume = \x07loud\0er\nmute = yes\nmute = no\n", 53));
  std::vector<std::string> reports = LoadSettings(path);
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0], "morvelin: settings file " + path +
                            ", line 1: unknown setting 'vol\\x1b[2Jume'; ignored");
  EXPECT_EQ(reports[1], "morvelin: settings file " + path +
                            ", line 2: '\\x07loud\\x00er' is not a value for volume; ignored");
  EXPECT_EQ(reports[2],
            "morvelin: settings file " + path + ", line 3: mute is set again on line 4; ignored");
  EXPECT_FALSE(Settings.Mute) << "the later line wins";
  for (const std::string& line : reports)
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), ' ') << line;
  // A binary file: the first reports, then one line for the rest.
  std::string binary;
  for (int i = 0; i < 65536; ++i) binary += static_cast<char>((i * 7919) % 251);
  Put(path, binary);
  ResetSettings();
  reports = LoadSettings(path);
  ASSERT_EQ(reports.size(), SettingsReportsShown + 1);
  EXPECT_NE(reports.back().find(" more lines not used"), std::string::npos) << reports.back();
  for (const std::string& line : reports) EXPECT_LT(line.size(), 400u);
}

}  // namespace
