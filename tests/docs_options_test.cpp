// The options table of the README, the game's --help and the manual page
// list exactly the options the parser knows, the README's settings table
// every setting of the file, and the README's and the manual page's exit
// codes every code the game ends with; neither sends a player to a
// developer's program, which is not installed. Each check reads the text a
// player reads (the README from the sources, --help from the real binary, the
// manual page as the build makes it) and names what a text lacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "platform/exit_codes.h"
#include "port/options.h"
#include "port/settings.h"
#include "tests/docs_text.h"

namespace {

// What a command prints on standard output.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    pclose(pipe);
  }
  return text;
}

std::set<std::string> KnownOptions() {
  std::set<std::string> known;
  for (const OptionRow& row : Options()) {
    known.insert(row.Name);
    if (row.Alias) known.insert(row.Alias);
  }
  return known;
}

// The README's table under "## Command line": the options in the first
// column's code spans.
std::set<std::string> ReadmeOptions() {
  const std::string section =
      Section(ReadText(MORVELIN_SOURCE_DIR "/README.md"), "## Command line", "## ");
  return Collect(section, std::regex(R"(^\| ([^|]*)\|)"), std::regex(R"(`(--?[a-z][a-z-]*))"));
}

// --help: the option lines, indented by two spaces.
std::set<std::string> HelpOptions() {
  const std::string help = Output("'" MORVELIN_BINARY_DIR "/morvelin' --help");
  return Collect(help, std::regex(R"(^  (-[^ ].*?)(  |$))"), std::regex(R"((--?[a-z][a-z-]*))"));
}

// The manual page's OPTIONS: the line after each .TP names the option, with
// its hyphens escaped.
std::set<std::string> ManPageOptions() {
  const std::string page = ReadText(MORVELIN_BINARY_DIR "/morvelin.6");
  std::string section = Section(page, ".SH OPTIONS", ".SH ");
  section = std::regex_replace(section, std::regex(R"(\\-)"), "-");
  std::set<std::string> found;
  std::istringstream in(section);
  std::string line;
  bool named = false;
  while (std::getline(in, line)) {
    if (named) {
      static const std::regex option(R"((--?[a-z][a-z-]*))");
      for (std::sregex_iterator it(line.begin(), line.end(), option), end; it != end; ++it)
        found.insert((*it)[1].str());
    }
    named = line == ".TP";
  }
  return found;
}

struct OptionText {
  const char* Name;
  std::set<std::string> (*Read)();
};

TEST(OptionDocs, EveryTextListsExactlyTheParsersOptions) {
  const std::set<std::string> known = KnownOptions();
  ASSERT_FALSE(known.empty());
  const OptionText texts[] = {
      {"the README's options table", ReadmeOptions},
      {"--help", HelpOptions},
      {"the manual page", ManPageOptions},
  };
  for (const OptionText& text : texts) {
    const std::set<std::string> listed = text.Read();
    EXPECT_FALSE(listed.empty()) << text.Name << " lists no option at all";
    for (const std::string& option : known)
      EXPECT_TRUE(listed.count(option)) << text.Name << " lacks " << option;
    for (const std::string& option : listed)
      EXPECT_TRUE(known.count(option))
          << text.Name << " lists " << option << ", which the game does not know";
  }
}

TEST(OptionDocs, TheReadmesSettingsTableHasEverySetting) {
  const std::string section =
      Section(ReadText(MORVELIN_SOURCE_DIR "/README.md"), "## Settings", "## ");
  const std::set<std::string> listed =
      Collect(section, std::regex(R"(^\| ([^|]*)\|)"), std::regex(R"(`([a-z_]+)`)"));
  const std::vector<SettingRow> rows = SettingKeys();
  ASSERT_FALSE(rows.empty());
  for (const SettingRow& row : rows)
    EXPECT_TRUE(listed.count(row.Key)) << "the README's settings table lacks " << row.Key;
}

TEST(ExitCodeDocs, TheReadmeAndTheManualPageExplainEveryExitCode) {
  const int codes[] = {0,
                       SoundKitExitCode,
                       CommandLineExitCode,
                       NoDisplayExitCode,
                       PlaybackUnreadableExitCode,
                       DisplayLostExitCode,
                       PlaybackMismatchExitCode,
                       RunTimeDiskRead,
                       RunTimeDiskWrite,
                       RunTimeFileNotOpen,
                       RunTimeHeapOverflow};
  // The README's table under "## Exit codes": the code in the first column.
  const std::string readme =
      Section(ReadText(MORVELIN_SOURCE_DIR "/README.md"), "## Exit codes", "## ");
  const std::set<std::string> inReadme =
      Collect(readme, std::regex(R"(^\| ([0-9]+) \|)"), std::regex(R"(([0-9]+))"));
  // The manual page's EXIT STATUS: ".B N" after each ".TP".
  const std::string page =
      Section(ReadText(MORVELIN_BINARY_DIR "/morvelin.6"), ".SH EXIT STATUS", ".SH ");
  const std::set<std::string> inManPage =
      Collect(page, std::regex(R"(^\.B ([0-9]+)$)"), std::regex(R"(([0-9]+))"));
  for (int code : codes) {
    EXPECT_TRUE(inReadme.count(std::to_string(code))) << "the README's exit codes lack " << code;
    EXPECT_TRUE(inManPage.count(std::to_string(code)))
        << "the manual page's exit status lacks " << code;
  }
}

TEST(PlayerDocs, NoDevelopersProgramIsNamed) {
  // The programs of tools/dev/, which cmake --install leaves out.
  const std::set<std::string> programs =
      Collect(ReadText(MORVELIN_SOURCE_DIR "/tools/dev/CMakeLists.txt"),
              std::regex(R"(^add_executable\(([^ )]+))"), std::regex(R"((.+))"));
  ASSERT_FALSE(programs.empty());
  const struct {
    const char* Name;
    std::string Text;
  } texts[] = {
      {"the README", ReadText(MORVELIN_SOURCE_DIR "/README.md")},
      {"the manual page",
       std::regex_replace(ReadText(MORVELIN_BINARY_DIR "/morvelin.6"), std::regex(R"(\\-)"), "-")},
  };
  for (const auto& text : texts)
    for (const std::string& program : programs)
      EXPECT_EQ(text.Text.find(program), std::string::npos) << text.Name << " names " << program;
}

}  // namespace
