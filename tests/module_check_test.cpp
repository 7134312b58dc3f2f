// The ProTracker check that stands before the music library: the game's own
// module and a minimal one pass; each field out of its range is refused with
// its own reason; so is every input kept in the fuzzers' regression corpus.
#include "platform/module_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// One C-2 of instrument 1 (a looped square wave of 32 words), four
// channels, one pattern, one position.
std::vector<uint8_t> MinimalModule() {
  std::vector<uint8_t> m(1084 + 1024 + 64, 0);
  std::memcpy(m.data(), "check test", 10);
  for (int i = 0; i < 31; ++i) m[20 + 30 * i + 29] = 1;  // repeat length 1: no loop
  uint8_t* first = &m[20];
  first[23] = 32;  // length in words
  first[25] = 64;  // volume
  first[29] = 32;  // repeat the whole sample
  m[950] = 1;
  m[951] = 0x7F;
  std::memcpy(&m[1080], "M.K.", 4);
  m[1084] = 0x01, m[1085] = 0xAC, m[1086] = 0x10;  // period 428, instrument 1
  return m;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

ModuleCheck Check(const std::vector<uint8_t>& m) {
  return CheckProTrackerModule(m.data(), m.size());
}

TEST(ModuleCheck, TheGamesOwnModuleAndAMinimalOnePass) {
  const std::vector<uint8_t> own = ReadBytes(std::string(MORVELIN_BINARY_DIR) + "/morvelin.mod");
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(Check(own), ModuleCheck::Ok);
  EXPECT_EQ(Check(MinimalModule()), ModuleCheck::Ok);
  // Bytes after the sample data, a restart position and a song of no
  // positions are all still ProTracker.
  std::vector<uint8_t> m = MinimalModule();
  m.resize(m.size() + 100);
  m[951] = 0;
  m[950] = 0;
  EXPECT_EQ(Check(m), ModuleCheck::Ok);
}

TEST(ModuleCheck, EachFieldOutOfRangeIsRefused) {
  struct Case {
    const char* What;
    std::function<void(std::vector<uint8_t>&)> Spoil;
    ModuleCheck Expected;
  };
  const Case cases[] = {
      {"empty", [](auto& m) { m.clear(); }, ModuleCheck::TooShort},
      {"header cut", [](auto& m) { m.resize(1083); }, ModuleCheck::TooShort},
      {"another tag", [](auto& m) { std::memcpy(&m[1080], "M!K!", 4); },
       ModuleCheck::NotProTracker},
      {"6CHN", [](auto& m) { std::memcpy(&m[1080], "6CHN", 4); }, ModuleCheck::NotProTracker},
      {"FastTracker's mark", [](auto& m) { std::memcpy(m.data(), "Extended Module: ", 17); },
       ModuleCheck::NotProTracker},
      {"finetune 16", [](auto& m) { m[20 + 30 * 5 + 24] = 0x10; }, ModuleCheck::BadInstrument},
      {"finetune 0x20", [](auto& m) { m[20 + 24] = 0x20; }, ModuleCheck::BadInstrument},
      {"volume 65", [](auto& m) { m[20 + 30 * 30 + 25] = 65; }, ModuleCheck::BadInstrument},
      {"repeat past the end", [](auto& m) { m[20 + 27] = 1; }, ModuleCheck::BadInstrument},
      {"song length 129", [](auto& m) { m[950] = 129; }, ModuleCheck::BadSongLength},
      {"order 128", [](auto& m) { m[952 + 127] = 128; }, ModuleCheck::BadOrder},
      {"order 255 after the song", [](auto& m) { m[952 + 5] = 255; }, ModuleCheck::BadOrder},
      {"pattern 1 missing", [](auto& m) { m[953] = 1; }, ModuleCheck::PatternsCut},
      {"pattern cut", [](auto& m) { m.resize(1084 + 1000); }, ModuleCheck::PatternsCut},
      {"instrument 32", [](auto& m) { m[1084 + 40] = 0x20; }, ModuleCheck::BadNote},
      {"period 107", [](auto& m) { m[1084 + 1020] = 0, m[1084 + 1021] = 107; },
       ModuleCheck::BadNote},
      {"period 908", [](auto& m) { m[1084 + 4] = 0x03, m[1084 + 5] = 0x8C; }, ModuleCheck::BadNote},
      {"samples cut", [](auto& m) { m.pop_back(); }, ModuleCheck::SamplesCut},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> m = MinimalModule();
    c.Spoil(m);
    EXPECT_EQ(Check(m), c.Expected) << c.What << ": " << ModuleCheckText(Check(m));
  }
}

// The inputs that made the music library fault in its other loaders' tests
// never pass.
TEST(ModuleCheck, TheFuzzersRegressionInputsAreRefused) {
  const std::filesystem::path folder =
      std::filesystem::path(MORVELIN_SOURCE_DIR) / "tests/fuzz/regressions/module";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::vector<uint8_t> bytes = ReadBytes(entry.path());
    EXPECT_NE(Check(bytes), ModuleCheck::Ok) << entry.path();
    ++seen;
  }
  EXPECT_GT(seen, 0);
}

}  // namespace
