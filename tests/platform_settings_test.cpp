// The settings file: reading every key, the lines it refuses, writing it
// back, its place on disk, and the atomic write with its failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "port/atomic_file.h"
#include "port/folders.h"
#include "port/options.h"
#include "port/settings.h"
#include "port/startup.h"
#include "scripted/scripted.h"
#include "tests/unprivileged.h"

namespace {

// Fixture that gives each test a fresh temporary folder and puts the process-wide state (settings,
// command line, folder overrides, scripted backend) back to its start. That state is global, so
// without the resets one test's values would leak into the next.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScripted();
    ResetSettings();
    ResetCommandLine();
    ResetFolders();
    // mkdtemp writes the generated name over the six X's, so this must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/morvelin-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Dir = pattern;
  }
  void TearDown() override {
    // AtomicWriteFailuresSayWhy leaves the folder read-only; without write permission restored, rm
    // could not remove its contents for an ordinary user.
    chmod(Dir.c_str(), 0755);
    std::string command = "rm -rf '" + Dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ResetSettings();
    ResetCommandLine();
  }
  // Returns the whole file as text. A file that cannot be opened gives an empty string, so a
  // missing file looks the same as an empty one.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string Dir;
};

TEST_F(SettingsTest, ReadsEveryKindOfValue) {
  // The lines differ in form on purpose: blanks around the line, no blanks at the '=', a CRLF
  // ending, a negative number, and truth values as yes, TRUE, off and 0.
  auto problems = ParseSettings(
      "# a comment\n"
      "\n"
      "fullscreen = yes\n"
      "  window_width=800  \n"
      "window_height = 600\r\n"
      "window_x = -20\n"
      "volume = 35\n"
      "mute = TRUE\n"
      "pause_on_focus_loss = off\n"
      "text_screen = 0\n");
  EXPECT_TRUE(problems.empty()) << problems.front();
  EXPECT_TRUE(Settings.Fullscreen);
  EXPECT_EQ(Settings.WindowWidth, 800);
  EXPECT_EQ(Settings.WindowHeight, 600);
  EXPECT_EQ(Settings.WindowX, -20);
  EXPECT_EQ(Settings.Volume, 35);
  EXPECT_TRUE(Settings.Mute);
  EXPECT_FALSE(Settings.PauseOnFocusLoss);
  EXPECT_FALSE(Settings.TextScreen);
}

TEST_F(SettingsTest, BadLinesAreReportedOnceEachAndTheRestIsUsed) {
  struct Case {
    const char* Line;
    const char* Problem;
  };
  // Each problem quotes the value or key with the blanks around it removed, so "volume =" reports
  // ''. 101 is refused here and not clamped, unlike in ChangeVolume.
  const Case cases[] = {
      {"volume = 101", "'101' is not a value for volume"},
      {"volume = loud", "'loud' is not a value for volume"},
      {"volume =", "'' is not a value for volume"},
      {"fullscreen = maybe", "'maybe' is not a value for fullscreen"},
      {"window_width = 12abc", "'12abc' is not a value for window_width"},
      {"speed = hard", "unknown setting 'speed'"},
      {"= 3", "unknown setting ''"},
      {"just words", "not of the form 'key = value'"},
      {"\x01\xff\xfe", "not of the form 'key = value'"},
  };
  for (const Case& c : cases) {
    ResetSettings();
    std::string text = std::string("mute = true\n") + c.Line + "\nvolume = 7\n";
    auto problems = ParseSettings(text);
    ASSERT_EQ(problems.size(), 1u) << c.Line;
    EXPECT_EQ(problems[0], std::string("line 2: ") + c.Problem);
    EXPECT_TRUE(Settings.Mute) << c.Line;
    EXPECT_EQ(Settings.Volume, 7) << c.Line;
  }
}

TEST_F(SettingsTest, WrittenTextReadsBackTheSame) {
  Settings.Fullscreen = true;
  Settings.WindowWidth = 1024;
  Settings.WindowHeight = 768;
  Settings.WindowX = 3;
  Settings.Volume = 0;
  Settings.Mute = true;
  Settings.PauseOnFocusLoss = false;
  const std::string text = FormatSettings();
  SettingsState written = Settings;
  ResetSettings();
  EXPECT_TRUE(ParseSettings(text).empty());
  // Comparing the two texts covers every key that is written, but a writer that printed a fixed
  // value would pass it too; the field checks below catch that.
  EXPECT_EQ(FormatSettings(), text);
  EXPECT_EQ(Settings.WindowWidth, written.WindowWidth);
  EXPECT_TRUE(Settings.Fullscreen);
  // The leading newline ties the key to the start of a line, so a key that ends in another key's
  // name cannot match. It also means that the text may not open with a key.
  for (const SettingRow& k : SettingKeys())
    EXPECT_NE(text.find(std::string("\n") + k.Key + " = "), std::string::npos) << k.Key;
}

// The row's lambdas use this flag without capturing it, which works only because it has static
// storage.
bool extraSeen = false;
TEST_F(SettingsTest, AddedKeysAreReadAndWritten) {
  static const SettingRow rows[] = {
      {"extra_switch", "an added key",
       [](std::string_view v) { return ReadSettingBool(v, extraSeen); },
       [] { return std::string(extraSeen ? "true" : "false"); }},
  };
  AddSettingKeys(rows);
  AddSettingKeys(rows);  // known already: no second row
  EXPECT_TRUE(ParseSettings("extra_switch = on\n").empty());
  EXPECT_TRUE(extraSeen);
  const std::string text = FormatSettings();
  // First and last match at the same place means a single row. Both searches would also agree if
  // the key were absent, which the next check rules out.
  EXPECT_EQ(text.find("extra_switch = true"), text.rfind("extra_switch = true"));
  EXPECT_NE(text.find("# an added key\nextra_switch = true\n"), std::string::npos);
}

TEST_F(SettingsTest, FoldersFollowTheXdgRules) {
  struct Case {
    const char* Xdg;
    const char* Home;
    const char* Want;
  };
  // An absolute XDG path wins; an unset, empty or relative one falls back to the home folder. A
  // slash at the end of the home path is not doubled, and without an absolute home the result is
  // empty.
  const Case cases[] = {
      {"/x/cfg", "/home/p", "/x/cfg/morvelin"},
      {nullptr, "/home/p", "/home/p/.config/morvelin"},
      {"", "/home/p/", "/home/p/.config/morvelin"},
      {"relative", "/home/p", "/home/p/.config/morvelin"},
      {nullptr, "/", "/.config/morvelin"},
      {nullptr, nullptr, ""},
      {nullptr, "not-absolute", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseFolder(c.Xdg, c.Home, ".config"), c.Want) << (c.Xdg ? c.Xdg : "(unset)");
  EXPECT_EQ(ChooseFolder(nullptr, "/h", ".local/share"), "/h/.local/share/morvelin");

  // An override is used as it stands, with no "morvelin" folder added, and a file named by the
  // caller goes before the override.
  Folders.ConfigOverride = Dir + "/c";
  EXPECT_EQ(SettingsFilePath(""), Dir + "/c/morvelin.cfg");
  EXPECT_EQ(SettingsFilePath("given.cfg"), "given.cfg");
  Folders.DataOverride = Dir + "/d";
  EXPECT_EQ(DataFolder(), Dir + "/d");
}

TEST_F(SettingsTest, PortableFileKeepsEverythingBesideTheExecutableUnlessAFolderIsGiven) {
  const std::string beside = Dir + "/game";
  mkdir(beside.c_str(), 0755);
  struct Case {
    bool Marker;
    const char* ConfigDir;
    const char* DataDir;
    std::string WantConfig, WantData;
    bool WantPortable;
  };
  // The marker fills in only the folders that were not given: in the third row the config folder
  // is the given one while the data stays beside the executable, and the run still counts as
  // portable.
  const Case cases[] = {
      {false, "", "", "", "", false},
      {true, "", "", beside, beside, true},
      {true, "/card/cfg", "", "/card/cfg", beside, true},
      {false, "/card/cfg", "/card/data", "/card/cfg", "/card/data", false},
  };
  for (const Case& c : cases) {
    ResetFolders();
    if (c.Marker) {
      std::ofstream(beside + "/portable");
    } else {
      // Removes the marker left by the case before; in the first case there is none and the failed
      // call does not matter.
      unlink((beside + "/portable").c_str());
    }
    // The directory is passed with a trailing slash, yet the expected folders have none, so the
    // slash must be dropped.
    ChooseRunFolders(c.ConfigDir, c.DataDir, beside + "/");
    EXPECT_EQ(Folders.ConfigOverride, c.WantConfig) << c.Marker << c.ConfigDir;
    EXPECT_EQ(Folders.DataOverride, c.WantData) << c.Marker << c.DataDir;
    EXPECT_EQ(PortableRun(), c.WantPortable);
  }
  // Relies on the overrides left by the last case of the loop.
  EXPECT_EQ(SettingsFilePath(""), "/card/cfg/morvelin.cfg");
  // A folder named "portable" is not the marker; no executable directory is
  // no marker either.
  unlink((beside + "/portable").c_str());
  mkdir((beside + "/portable").c_str(), 0755);
  ResetFolders();
  ChooseRunFolders("", "", beside);
  EXPECT_FALSE(PortableRun());
  ChooseRunFolders("", "", "");
  EXPECT_TRUE(Folders.ConfigOverride.empty());
}

TEST_F(SettingsTest, AtomicWriteCreatesFoldersAndReplacesWhole) {
  const std::string path = Dir + "/a/b/c.cfg";
  AtomicWriteResult r = WriteFileAtomically(path, "one\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(Slurp(path), "one\n");
  // An unusual mode, so that the check below shows the replacement file taking over the old file's
  // permissions.
  chmod(path.c_str(), 0600);
  r = WriteFileAtomically(path, "two\n");
  ASSERT_TRUE(r.Ok) << r.Error;
  EXPECT_EQ(Slurp(path), "two\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Nothing else is left in the folder: the temporary file was renamed.
  std::string list = "ls -A '" + Dir + "/a/b' > '" + Dir + "/list'";
  // The listing goes to a file outside a/b so that it does not list itself, and -A would show a
  // temporary file with a dot name too.
  ASSERT_EQ(std::system(list.c_str()), 0);
  EXPECT_EQ(Slurp(Dir + "/list"), "c.cfg\n");
}

TEST_F(SettingsTest, AtomicWriteFailuresSayWhy) {
  // A file where a folder should be stops everyone, root too.
  std::ofstream(Dir + "/file") << "x";
  AtomicWriteResult r = WriteFileAtomically(Dir + "/file/sub/x.cfg", "x");
  EXPECT_FALSE(r.Ok);
  EXPECT_NE(r.Error.find("Not a directory"), std::string::npos) << r.Error;

  // A read-only folder stops a player's game: as root, the writes run in a
  // child that has given up root.
  chmod(Dir.c_str(), 0555);
  // Both results come back as one text, a line each, because a check that failed inside a child
  // process would not be counted here. A write that succeeds against expectation shows up as
  // "written".
  const std::string outcomes = RunUnprivileged({Dir}, [this] {
    const AtomicWriteResult inside = WriteFileAtomically(Dir + "/x.cfg", "x");
    const AtomicWriteResult below = WriteFileAtomically(Dir + "/new/x.cfg", "x");
    return (inside.Ok ? std::string("written") : inside.Error) + "\n" +
           (below.Ok ? std::string("written") : below.Error);
  });
  const std::string inside = outcomes.substr(0, outcomes.find('\n'));
  // The min keeps substr in range when there is no newline: for "abc", inside has 3 characters,
  // the start is min(3, 4) = 3 and below is empty instead of an exception.
  const std::string below = outcomes.substr(std::min(outcomes.size(), inside.size() + 1));
  EXPECT_NE(inside.find("Permission denied"), std::string::npos) << inside;
  EXPECT_NE(below.find("cannot create " + Dir + "/new"), std::string::npos) << below;
}

TEST_F(SettingsTest, LoadReportsAndKeepsDefaultsSaveWritesOnlyChanges) {
  const std::string path = Dir + "/cfg/morvelin.cfg";
  // Missing: silent, defaults.
  EXPECT_TRUE(LoadSettings(path).empty());
  // Saving with nothing changed counts as success. SaveSettings takes no path: it uses the one
  // given to LoadSettings.
  EXPECT_TRUE(SaveSettings());
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing changed, nothing written";
  // A change is written.
  ChangeVolume(40);
  // This save also creates the cfg folder, which the ofstream below needs, as it does not create
  // folders itself.
  EXPECT_TRUE(SaveSettings());
  EXPECT_NE(Slurp(path).find("volume = 40\n"), std::string::npos);
  // A corrupt file: one report a bad line, the good lines used.
  std::ofstream(path) << "volume = 55\nvolume = lots\n\x89PNG\x1a\nmute = yes\n";
  ResetSettings();
  auto reports = LoadSettings(path);
  ASSERT_EQ(reports.size(), 2u) << reports.back();
  EXPECT_EQ(reports[0], "morvelin: settings file " + path +
                            ", line 2: 'lots' is not a value for volume; ignored");
  // Counted since SetUp, so this also shows that loading the missing file printed nothing.
  EXPECT_EQ(Scripted().ErrorLines.size(), 2u);
  EXPECT_EQ(Settings.Volume, 55);
  EXPECT_TRUE(Settings.Mute);
  // A folder in place of the file: one line, defaults.
  ResetSettings();
  reports = LoadSettings(Dir);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("cannot read the settings file"), std::string::npos);
  // No home at all: one line, and nothing is written later.
  ResetSettings();
  reports = LoadSettings("");
  ASSERT_EQ(reports.size(), 1u);
  // A change is needed here, since saving unchanged settings returns true without writing; false
  // then means that there is no file to write to.
  ChangeMute(true);
  EXPECT_FALSE(SaveSettings());
}

TEST_F(SettingsTest, CommandLineOverridesForTheRunUntilThePlayerChangesIt) {
  Settings.Volume = 80;
  Settings.Fullscreen = true;
  CommandLine.Volume = 20;
  // A false given on the command line must beat the stored true, so it has to be distinct from an
  // option not given.
  CommandLine.Fullscreen = false;
  EXPECT_EQ(RunVolume(), 20);
  EXPECT_FALSE(RunFullscreen());
  // A change by the player is stored and also ends the command line's hold on that value.
  ChangeVolume(30);
  EXPECT_EQ(RunVolume(), 30);
  EXPECT_EQ(Settings.Volume, 30);
  ChangeVolume(300);
  EXPECT_EQ(RunVolume(), 100);
  ChangeFullscreen(true);
  EXPECT_TRUE(RunFullscreen());
  EXPECT_TRUE(RunTextScreen());
  CommandLine.NoTextScreen = true;
  EXPECT_FALSE(RunTextScreen());
}

TEST_F(SettingsTest, StartAnswersHelpVersionAndBadOptions) {
  struct Case {
    std::vector<const char*> Args;
    int Code;
    const char* FirstLine;
  };
  const Case cases[] = {
      {{"morvelin", "--help"}, 0, "Usage: morvelin [OPTION]..."},
      {{"morvelin", "--version"}, 0, "Morvelin "},
      {{"morvelin", "--volume", "x"}, CommandLineExitCode, nullptr},
  };
  for (const Case& c : cases) {
    ResetScripted();
    ResetCommandLine();
    try {
      // The scripted backend ends the program by throwing ScriptedExit, so StartPort should not
      // return and FAIL is reached only if it does.
      StartPort(static_cast<int>(c.Args.size()), c.Args.data(), ScriptedPortBackend());
      FAIL() << c.Args[1] << " did not end the program";
    } catch (const ScriptedExit& e) {
      EXPECT_EQ(e.Code, c.Code);
    }
    if (c.FirstLine) {
      ASSERT_FALSE(Scripted().ConsoleLines.empty());
      // rfind with position 0 is a prefix test, which leaves the text after "Morvelin " open.
      EXPECT_EQ(Scripted().ConsoleLines[0].rfind(c.FirstLine, 0), 0u);
      EXPECT_TRUE(Scripted().ErrorLines.empty());
    } else {
      EXPECT_TRUE(Scripted().ConsoleLines.empty());
      EXPECT_EQ(Scripted().ErrorLines.size(), 1u);
    }
    // The whole list is compared, so any other call recorded before the exit fails the case.
    EXPECT_EQ(Scripted().Calls, std::vector<std::string>{"Exit " + std::to_string(c.Code)});
  }
}

}  // namespace
