// The generated music module: its ProTracker layout byte by byte, how libxmp
// loads and plays it, and that the generator makes the same file every time.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The macro must expand to a string literal, because the path is built by joining adjacent
// literals at compile time.
const char* const ModulePath = MORVELIN_BINARY_DIR "/morvelin.mod";
const char* const GeneratorPath = MORVELIN_BINARY_DIR "/tools/make_module";
constexpr int Rate = 44100;

// A file that can't be opened gives an empty vector and no error, so callers check the size before
// they index into the result.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a big-endian 16-bit value without a bounds check, relying on the minimum size that SetUp
// asserts.
unsigned Word(const std::vector<uint8_t>& f, size_t at) { return f[at] << 8 | f[at + 1]; }

class ModuleFile : public ::testing::Test {
 protected:
  // 1084 is the fixed part of the layout: 20 bytes of title, 31 sample headers of 30 bytes, the
  // length, the restart byte, 128 orders and the 4-byte tag. A fatal failure here keeps the test
  // body from running, so the header offsets used below exist.
  void SetUp() override {
    file = ReadFile(ModulePath);
    ASSERT_GE(file.size(), 1084u) << ModulePath;
  }
  std::vector<uint8_t> file;
};

TEST_F(ModuleFile, HeaderFollowsProTrackerRules) {
  EXPECT_EQ(std::string(file.begin() + 1080, file.begin() + 1084), "M.K.");
  EXPECT_EQ(file[951], 0x7F) << "restart byte";
  int length = file[950];
  ASSERT_GE(length, 1);
  ASSERT_LE(length, 128);
  int highest = 0;
  // The highest pattern number among the played orders decides how many patterns the file must
  // hold.
  for (int i = 0; i < 128; ++i) {
    if (i < length) {
      highest = std::max<int>(highest, file[952 + i]);
    } else {
      EXPECT_EQ(file[952 + i], 0) << "unused order entry " << i;
    }
  }
  size_t sampleBytes = 0;
  int withData = 0;
  for (int i = 0; i < 31; ++i) {
    // Sample headers run from offset 20 to 949; the last, i = 30, starts at 920. Length, loop
    // start and loop length count 16-bit words, hence the doubling when bytes are summed.
    size_t at = 20 + 30 * static_cast<size_t>(i);
    unsigned words = Word(file, at + 22), start = Word(file, at + 26), repeat = Word(file, at + 28);
    SCOPED_TRACE("sample " + std::to_string(i + 1));
    EXPECT_EQ(file[at + 24], 0) << "finetune";
    EXPECT_LE(file[at + 25], 64) << "volume";
    EXPECT_GE(repeat, 1u) << "a repeat length of 0 makes the file a clone's";
    // A repeat length of 1 word means no loop, so only longer ones are held against the sample's
    // end.
    if (repeat > 1) {
      EXPECT_LE(start + repeat, words) << "loop past the sample's end";
    }
    sampleBytes += 2 * static_cast<size_t>(words);
    if (words > 0) ++withData;
  }
  EXPECT_GE(withData, 6);
  // Patterns count from 0, so a highest number of 15 means 16 patterns. Each takes 64 rows x 4
  // channels x 4 bytes = 1024, and the exact size check rules out both missing and trailing bytes.
  size_t patterns = static_cast<size_t>(highest) + 1;
  EXPECT_EQ(file.size(), 1084 + patterns * 1024 + sampleBytes);

  // Every note cell: a known period and an instrument that has a sample.
  std::set<unsigned> periods = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  for (size_t cell = 0; cell < patterns * 256; ++cell) {
    const uint8_t* c = &file[1084 + cell * 4];
    // The 12-bit period sits in the low nibble of byte 0 and in byte 1, while the sample number is
    // split over the high nibbles of bytes 0 and 2. Bytes 11 AC 2C 40 (hex) give period 0x1AC =
    // 428, sample 0x12 = 18, effect C and volume 64.
    unsigned period = (c[0] & 0x0F) << 8 | c[1];
    unsigned sample = (c[0] & 0xF0) | c[2] >> 4;
    unsigned effect = c[2] & 0x0F;
    SCOPED_TRACE("pattern " + std::to_string(cell / 256) + " row " +
                 std::to_string(cell % 256 / 4) + " channel " + std::to_string(cell % 4));
    if (period) {
      EXPECT_TRUE(periods.count(period)) << "period " << period;
      // Fatal, because sample 0 has no header: the unsigned offset computed below would come out
      // as 12, inside the title.
      ASSERT_GE(sample, 1u);
      ASSERT_LE(sample, 31u);
      EXPECT_GT(Word(file, 20 + 30 * (sample - 1) + 22), 0u) << "note on an empty sample";
    }
    if (effect == 0xC) {
      EXPECT_LE(c[3], 64) << "volume effect";
    }
    if (effect == 0xB || effect == 0xD) ADD_FAILURE() << "jumps would change the song's length";
  }
}

TEST_F(ModuleFile, LibxmpLoadsItAsProTracker) {
  xmp_test_info test;
  ASSERT_EQ(xmp_test_module(const_cast<char*>(ModulePath), &test), 0);
  EXPECT_STREQ(test.type, "Amiga Protracker/Compatible");

  xmp_context ctx = xmp_create_context();
  // Loading has to succeed before the module info is read, since info.mod describes the loaded
  // module.
  ASSERT_EQ(xmp_load_module(ctx, const_cast<char*>(ModulePath)), 0);
  xmp_module_info info;
  xmp_get_module_info(ctx, &info);
  EXPECT_STREQ(info.mod->type, "Protracker M.K.");
  EXPECT_EQ(info.mod->chn, 4);
  EXPECT_EQ(info.mod->ins, 31);
  EXPECT_GE(info.mod->pat, 16);
  EXPECT_GE(info.seq_data[0].duration, 120000) << "milliseconds before the song loops";
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

// Plays the whole song and a little past its end, as the game does (loop 0),
// in windows of one second.
class ModulePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx = xmp_create_context();
    ASSERT_EQ(xmp_load_module(ctx, const_cast<char*>(ModulePath)), 0);
    xmp_get_module_info(ctx, &info);
    ASSERT_EQ(xmp_start_player(ctx, Rate, 0), 0);
  }
  // Undoes SetUp in reverse: player, module, then the context that holds both.
  void TearDown() override {
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
  }
  // One second of audio; false once the player has nothing more to give.
  bool PlaySecond(std::vector<int16_t>& audio) {
    // Stereo takes two values per frame, so a second is 88200 values; libxmp wants the size in
    // bytes, 176400. The last argument, 0, lets the song run on past its end.
    audio.assign(2 * Rate, 0);
    return xmp_play_buffer(ctx, audio.data(), static_cast<int>(audio.size() * 2), 0) == 0;
  }
  xmp_context ctx = nullptr;
  xmp_module_info info{};
};

// Averages over the values of both channels; the buffer must not be empty.
double Rms(const std::vector<int16_t>& audio) {
  double sum = 0;
  for (int16_t v : audio) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / audio.size());
}

TEST_F(ModulePlayback, SoundsThroughoutWithoutClippingAndLoopsToItsStart) {
  // Dividing drops the fraction of a second, and the 10 seconds added below carry playback safely
  // over the loop point.
  int songSeconds = info.seq_data[0].duration / 1000;
  std::vector<int16_t> audio;
  int peak = 0;
  long clipped = 0;
  bool looped = false;
  for (int second = 0; second < songSeconds + 10; ++second) {
    SCOPED_TRACE("second " + std::to_string(second));
    ASSERT_TRUE(PlaySecond(audio));
    for (int16_t v : audio) {
      // The magnitude of -32768 is 32768, which does not fit int16_t, so the peak is kept as an
      // int.
      peak = std::max(peak, std::abs(static_cast<int>(v)));
      if (v == 32767 || v == -32768) ++clipped;
    }
    // About -50 dBFS: no second of the song is silent, the loop included.
    EXPECT_GT(Rms(audio), 100.0);
    xmp_frame_info frame;
    xmp_get_frame_info(ctx, &frame);
    // Once set, this stays set, so each later second must also end in position 0 or 1.
    if (frame.loop_count > 0) looped = true;
    if (looped) {
      EXPECT_LT(frame.pos, 2) << "playback goes on from the first positions";
    }
  }
  EXPECT_TRUE(looped);
  EXPECT_EQ(clipped, 0);
  // A healthy level: peaks above -6 dBFS but below full scale.
  EXPECT_GT(peak, 16384);
  EXPECT_LT(peak, 32767);
}

TEST_F(ModulePlayback, FirstTwentySecondsAreLoudEnoughAndDoNotClip) {
  std::vector<int16_t> audio;
  double sum = 0;
  long clipped = 0;
  for (int second = 0; second < 20; ++second) {
    ASSERT_TRUE(PlaySecond(audio));
    // The windows are equally long, so the mean of their squared RMS values is the mean power of
    // the whole 20 seconds.
    sum += Rms(audio) * Rms(audio);
    for (int16_t v : audio) clipped += v == 32767 || v == -32768;
  }
  EXPECT_GT(std::sqrt(sum / 20), 1000.0) << "about -30 dBFS RMS at the least";
  EXPECT_EQ(clipped, 0);
}

TEST(ModuleGenerator, WritesTheSameBytesEveryRun) {
  // The process id keeps test runs at the same time from writing to each other's files.
  std::string base = ::testing::TempDir() + "morvelin-module-" + std::to_string(getpid());
  std::string a = base + "-a.mod", b = base + "-b.mod";
  ASSERT_EQ(std::system((std::string(GeneratorPath) + " " + a).c_str()), 0);
  ASSERT_EQ(std::system((std::string(GeneratorPath) + " " + b).c_str()), 0);
  std::vector<uint8_t> first = ReadFile(a), second = ReadFile(b);
  // Both files are already in memory, so they go before the comparisons and a mismatch leaves
  // nothing behind.
  std::remove(a.c_str());
  std::remove(b.c_str());
  // Without this, two unreadable outputs would compare as equal empty vectors.
  ASSERT_GT(first.size(), 1084u);
  EXPECT_TRUE(first == second);
  EXPECT_TRUE(first == ReadFile(ModulePath)) << "the build's module is the generator's";
}

TEST(ModuleGenerator, FailsWithoutAnOutputPath) {
  // The command goes through a shell, which handles the redirect that keeps the generator's
  // message out of the test output.
  EXPECT_NE(std::system((std::string(GeneratorPath) + " 2>/dev/null").c_str()), 0);
}

}  // namespace
