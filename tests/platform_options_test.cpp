// The command line: every option's effect, the refused ones with the line
// that says why, and the help text made from the same table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/options.h"

namespace {

// One parse in full: what to do next, the values stored, and the error line, which stays empty
// when nothing was refused.
struct Parsed {
  CommandLineOutcome Outcome;
  CommandLineState Line;
  std::string Error;
};

// Puts a program name in front, since the parser expects the layout of argv. The list is taken by
// value, so the insertion does not alter the caller's table.
Parsed Parse(std::vector<const char*> args) {
  args.insert(args.begin(), "morvelin");
  // The braces give Outcome a definite value and leave Line at its defaults, so a field that a
  // test finds changed was set by the parser.
  Parsed p{};
  p.Outcome = ParseCommandLine(static_cast<int>(args.size()), args.data(), p.Line, p.Error);
  return p;
}

TEST(CommandLineTest, NoArgumentsChangeNothing) {
  Parsed p = Parse({});
  EXPECT_EQ(p.Outcome, CommandLineOutcome::Run);
  // Fullscreen and Volume can be unset, which differs from being false or 0: "--window" stores
  // false and "--volume 0" stores 0. A width of 0 stands for no size given.
  EXPECT_FALSE(p.Line.Fullscreen.has_value());
  EXPECT_FALSE(p.Line.Volume.has_value());
  EXPECT_EQ(p.Line.Width, 0);
  EXPECT_FALSE(p.Line.NoSound);
  EXPECT_FALSE(p.Line.NoTextScreen);
  EXPECT_TRUE(p.Line.DataFile.empty());
  EXPECT_TRUE(p.Error.empty());
}

TEST(CommandLineTest, EachOptionStoresItsValue) {
  struct Case {
    std::vector<const char*> Args;
    // A plain function pointer is enough, as the lambdas in the table capture nothing.
    bool (*Check)(const CommandLineState&);
  };
  // Values are given both as the next argument and after '='. The two rows with "--window" and
  // "--fullscreen" together show that the later one wins, and the size rows that 'x', 'X' and '*'
  // all separate width from height.
  const Case cases[] = {
      {{"--fullscreen"}, [](const CommandLineState& l) { return l.Fullscreen == true; }},
      {{"--window"}, [](const CommandLineState& l) { return l.Fullscreen == false; }},
      {{"--window", "--fullscreen"}, [](const CommandLineState& l) { return *l.Fullscreen; }},
      {{"--fullscreen", "--window"}, [](const CommandLineState& l) { return !*l.Fullscreen; }},
      {{"--size", "640x480"},
       [](const CommandLineState& l) { return l.Width == 640 && l.Height == 480; }},
      {{"--size=960X720"},
       [](const CommandLineState& l) { return l.Width == 960 && l.Height == 720; }},
      {{"--size", "320*240"},
       [](const CommandLineState& l) { return l.Width == 320 && l.Height == 240; }},
      {{"--nosound"}, [](const CommandLineState& l) { return l.NoSound; }},
      {{"--volume", "0"}, [](const CommandLineState& l) { return l.Volume == 0; }},
      {{"--volume=100"}, [](const CommandLineState& l) { return l.Volume == 100; }},
      {{"--data", "/tmp/x.dat"},
       [](const CommandLineState& l) { return l.DataFile == "/tmp/x.dat"; }},
      {{"--module=a b.mod"}, [](const CommandLineState& l) { return l.ModuleFile == "a b.mod"; }},
      {{"--no-text-screen"}, [](const CommandLineState& l) { return l.NoTextScreen; }},
      {{"--settings", "s.cfg"},
       [](const CommandLineState& l) { return l.SettingsFile == "s.cfg"; }},
      {{"--config-dir", "/media/card/cfg"},
       [](const CommandLineState& l) { return l.ConfigDir == "/media/card/cfg"; }},
      {{"--data-dir=saves"}, [](const CommandLineState& l) { return l.DataDir == "saves"; }},
      // A value may itself start with a dash when it follows its option.
      {{"--data", "-odd-name"},
       [](const CommandLineState& l) { return l.DataFile == "-odd-name"; }},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.Args);
    std::string shown;
    for (const char* a : c.Args) shown += std::string(a) + " ";
    EXPECT_EQ(p.Outcome, CommandLineOutcome::Run) << shown << p.Error;
    // Comparing an unset optional with a value gives false, so a row such as "--volume 0" fails if
    // nothing was stored.
    EXPECT_TRUE(c.Check(p.Line)) << shown;
  }
}

// The parser has to read the whole line before it settles the outcome: an error beats help, and
// help beats version in spite of coming after it.
TEST(CommandLineTest, HelpAndVersionWinOverOtherValidOptions) {
  EXPECT_EQ(Parse({"--help"}).Outcome, CommandLineOutcome::Help);
  EXPECT_EQ(Parse({"-h"}).Outcome, CommandLineOutcome::Help);
  EXPECT_EQ(Parse({"--fullscreen", "-h"}).Outcome, CommandLineOutcome::Help);
  EXPECT_EQ(Parse({"--version"}).Outcome, CommandLineOutcome::Version);
  EXPECT_EQ(Parse({"--version", "--help"}).Outcome, CommandLineOutcome::Help);
  // A bad option is still refused, wherever it stands.
  EXPECT_EQ(Parse({"--help", "--bogus"}).Outcome, CommandLineOutcome::Error);
}

TEST(CommandLineTest, BadArgumentsGiveOneLineNamingTheProblem) {
  struct Case {
    std::vector<const char*> Args;
    const char* Mentions;
  };
  // The rows mark borders between messages. "--volume -1" takes the dash as part of the value, so
  // it is out of range, not an unknown option. The 20-digit volume does not fit in 64 bits and
  // must be refused, not wrapped. A size that is malformed, zero or far too large gets the message
  // about its form, while a well-formed small one gets the minimum, with 319x240 one short in
  // width and 320x239 one short in height. An empty file name is told apart from a missing value.
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--bogus=1"}, "unknown option '--bogus'"},
      {{"game.dat"}, "unexpected argument 'game.dat'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--"}, "unexpected argument '--'"},
      {{"--volume"}, "--volume needs a value (N)"},
      {{"--volume", "101"}, "from 0 to 100"},
      {{"--volume", "-1"}, "from 0 to 100"},
      {{"--volume", "50%"}, "from 0 to 100"},
      {{"--volume", ""}, "from 0 to 100"},
      {{"--volume", "99999999999999999999"}, "from 0 to 100"},
      {{"--size", "640"}, "WIDTHxHEIGHT"},
      {{"--size", "640x"}, "WIDTHxHEIGHT"},
      {{"--size", "x480"}, "WIDTHxHEIGHT"},
      {{"--size", "0x480"}, "WIDTHxHEIGHT"},
      {{"--size", "-640x480"}, "WIDTHxHEIGHT"},
      {{"--size", "640x480x2"}, "WIDTHxHEIGHT"},
      {{"--size", "99999x480"}, "WIDTHxHEIGHT"},
      {{"--size", "+640x480"}, "WIDTHxHEIGHT"},
      {{"--size", "640x 480"}, "WIDTHxHEIGHT"},
      {{"--size", "100x100"}, "at least 320x240"},
      {{"--size", "319x240"}, "at least 320x240"},
      {{"--size=320x239"}, "at least 320x240"},
      {{"--data", ""}, "needs a file name"},
      {{"--config-dir="}, "needs a folder name"},
      {{"--data-dir"}, "--data-dir needs a value (DIR)"},
      {{"--data"}, "--data needs a value (FILE)"},
      {{"--fullscreen=1"}, "--fullscreen takes no value"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.Args);
    EXPECT_EQ(p.Outcome, CommandLineOutcome::Error) << c.Mentions;
    EXPECT_NE(p.Error.find(c.Mentions), std::string::npos) << p.Error;
    EXPECT_EQ(p.Error.find('\n'), std::string::npos) << p.Error;
    // With a start position of 0, rfind can match only at the very beginning, so this is a test
    // for a prefix.
    EXPECT_EQ(p.Error.rfind("morvelin: ", 0), 0u) << p.Error;
    EXPECT_NE(p.Error.find("morvelin --help"), std::string::npos) << p.Error;
  }
}

TEST(CommandLineTest, HelpListsEveryOptionWithItsValue) {
  const std::string usage = UsageText();
  // The rows come from the parser's own table, so an option added there is checked here without an
  // edit.
  for (const OptionRow& o : Options()) {
    // Value is null for an option that takes none. Otherwise the name, one space and the value
    // must stand together in the help.
    std::string shown = std::string(o.Name) + (o.Value ? std::string(" ") + o.Value : "");
    EXPECT_NE(usage.find(shown), std::string::npos) << shown;
    // The help of a row must appear unbroken, so wrapping a long one over two lines in UsageText
    // would fail here.
    EXPECT_NE(usage.find(o.Help), std::string::npos) << o.Help;
    if (o.Alias) {
      EXPECT_NE(usage.find(std::string(o.Alias) + ", "), std::string::npos);
    }
  }
  // Unlike an error line, which holds no newline, the help text ends with its own.
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace
