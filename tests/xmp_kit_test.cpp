// The sound kit on libxmp and SDL audio: which module files it refuses and
// with which error, silent play without an audio device (the retrace timer
// still ticking), real playback through SDL's dummy and disk drivers, the
// song looping from its start, and the retrace timer's rate and stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "sdl/sdl_platform.h"

namespace {

// ---------------------------------------------------------------- modules

struct Cell {
  int Sample = 0, Period = 0, Effect = 0, Param = 0;
};
struct ModuleLayout {
  int Orders = 1;
  uint8_t OrderTable[128] = {};
  int Restart = 0x7F;  // ProTracker's mark: no restart position
  int Patterns = 1;
  bool LoopSample = true;
  int SampleWords = 32;
  std::vector<std::vector<Cell>> Cells;  // [pattern][row * 4 + channel]
};

// A four-channel "M.K." module in the ProTracker layout (1084-byte header,
// 1024-byte patterns, then the sample data): sample 1 is a square wave, the
// other 30 are empty.
std::vector<uint8_t> MakeModule(const ModuleLayout& s) {
  std::vector<uint8_t> m(1084 + 1024 * s.Patterns + 2 * s.SampleWords, 0);
  std::memcpy(m.data(), "morvelin test", 13);
  for (int i = 0; i < 31; ++i) {
    uint8_t* h = &m[20 + 30 * i];
    if (i == 0) {
      h[22] = static_cast<uint8_t>(s.SampleWords >> 8);
      h[23] = static_cast<uint8_t>(s.SampleWords);
      h[25] = 64;
      int repeatLength = s.LoopSample ? s.SampleWords : 1;
      h[28] = static_cast<uint8_t>(repeatLength >> 8);
      h[29] = static_cast<uint8_t>(repeatLength);
    } else {
      h[29] = 1;
    }
  }
  m[950] = static_cast<uint8_t>(s.Orders);
  m[951] = static_cast<uint8_t>(s.Restart);
  std::memcpy(&m[952], s.OrderTable, 128);
  std::memcpy(&m[1080], "M.K.", 4);
  for (int p = 0; p < static_cast<int>(s.Cells.size()) && p < s.Patterns; ++p) {
    for (int c = 0; c < static_cast<int>(s.Cells[p].size()) && c < 256; ++c) {
      const Cell& x = s.Cells[p][c];
      uint8_t* b = &m[1084 + 1024 * p + 4 * c];
      b[0] = static_cast<uint8_t>((x.Sample & 0xF0) | (x.Period >> 8));
      b[1] = static_cast<uint8_t>(x.Period);
      b[2] = static_cast<uint8_t>(((x.Sample & 15) << 4) | x.Effect);
      b[3] = static_cast<uint8_t>(x.Param);
    }
  }
  uint8_t* sample = &m[1084 + 1024 * s.Patterns];
  for (int i = 0; i < 2 * s.SampleWords; ++i) sample[i] = (i % 16) < 8 ? 100 : 156;
  return m;
}

// One C-2 on channel 1 in row 0, held by a looped sample.
std::vector<uint8_t> ValidModule() {
  ModuleLayout s;
  s.Cells.assign(1, std::vector<Cell>(256));
  s.Cells[0][0] = {1, 428, 0, 0};
  return MakeModule(s);
}

// A short unlooped note in row 0 and a pattern break in row `rows - 1` at
// speed 1 (20 ms a row): the song lasts rows x 20 ms, then starts again.
// With `silentSecondOrder`, a silent second position follows and the file
// names position 1 as the restart position (as Noisetracker files do).
std::vector<uint8_t> PingModule(int rows, bool silentSecondOrder) {
  ModuleLayout s;
  s.LoopSample = false;
  s.Cells.assign(silentSecondOrder ? 2 : 1, std::vector<Cell>(256));
  s.Cells[0][0] = {1, 428, 0, 0};
  s.Cells[0][1] = {0, 0, 0xF, 1};  // speed 1
  s.Cells[0][(rows - 1) * 4 + 1] = {0, 0, 0xD, 0};
  if (silentSecondOrder) {
    s.Orders = 2;
    s.Patterns = 2;
    s.OrderTable[1] = 1;
    s.Restart = 1;
    s.Cells[1][(rows - 1) * 4 + 1] = {0, 0, 0xD, 0};
  }
  return MakeModule(s);
}

// A FastTracker II module that libxmp loads: another format, not a MOD.
std::vector<uint8_t> XmModule() {
  std::vector<uint8_t> xm(60 + 276 + 9, 0);
  std::memcpy(xm.data(), "Extended Module: ", 17);
  std::memcpy(&xm[17], "xm test", 7);
  xm[37] = 0x1A;
  std::memcpy(&xm[38], "FastTracker v2.00   ", 20);
  xm[58] = 0x04, xm[59] = 0x01;           // version 1.04
  xm[60] = 276 & 255, xm[61] = 276 >> 8;  // header size
  xm[64] = 1;                             // song length
  xm[68] = 4;                             // channels
  xm[70] = 1;                             // patterns
  xm[74] = 1;                             // linear frequencies
  xm[76] = 6, xm[78] = 125;               // speed, tempo
  xm[336] = 9, xm[341] = 64;              // one empty pattern of 64 rows
  return xm;
}

// A Scream Tracker 3 module that libxmp loads.
std::vector<uint8_t> S3mModule() {
  std::vector<uint8_t> s3(0x60 + 4, 0);
  std::memcpy(s3.data(), "s3m test", 8);
  s3[0x1C] = 0x1A, s3[0x1D] = 16, s3[0x20] = 2, s3[0x24] = 1;
  s3[0x28] = 0x20, s3[0x29] = 0x13, s3[0x2A] = 2;
  std::memcpy(&s3[0x2C], "SCRM", 4);
  s3[0x30] = 64, s3[0x31] = 6, s3[0x32] = 125, s3[0x33] = 0xB0;
  for (int i = 0; i < 32; ++i) s3[0x40 + i] = static_cast<uint8_t>(i < 4 ? i : 255);
  s3[0x61] = 255;
  return s3;
}

// A 15-instrument Soundtracker module: libxmp has a loader of its own for
// these, and the kit's ProTracker player does not take them.
std::vector<uint8_t> SoundtrackerModule() {
  std::vector<uint8_t> mk = ValidModule();
  std::vector<uint8_t> st(mk.begin(), mk.begin() + 20 + 15 * 30);
  st.push_back(1);
  st.push_back(120);
  st.insert(st.end(), 128, 0);
  st.insert(st.end(), mk.begin() + 1084, mk.end());
  return st;
}

// ---------------------------------------------------------------- fixture

std::atomic<int> ticks{0};
void CountTick() { ticks.fetch_add(1, std::memory_order_relaxed); }

class Kit : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvelin-kit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ticks = 0;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Opens the kit on the given SDL audio driver and loads the file.
  int Load(const std::string& path, const char* driver = "dummy") {
    setenv("SDL_AUDIODRIVER", driver, 1);
    EXPECT_EQ(KitSetDefaults(), KitOk);
    EXPECT_EQ(KitInit(), KitOk);
    module_ = nullptr;
    return KitLoadModule(path.c_str(), &module_);
  }
  void CloseAfterFailedLoad() {
    EXPECT_EQ(module_, nullptr);
    EXPECT_EQ(KitClose(), KitOk);
  }
  void PlayAndClose(std::chrono::milliseconds playing) {
    ASSERT_EQ(KitPlayModule(module_), KitOk);
    ASSERT_EQ(KitStartTimer(0x8600, nullptr, nullptr, CountTick), KitOk);
    std::this_thread::sleep_for(playing);
    auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(KitStopTimer(), KitOk);
    stopTook_ = std::chrono::steady_clock::now() - before;
    ASSERT_EQ(KitStopModule(module_), KitOk);
    ASSERT_EQ(KitFreeModule(module_), KitOk);
    ASSERT_EQ(KitClose(), KitOk);
  }
  std::string dir_;
  KitModule* module_ = nullptr;
  std::chrono::steady_clock::duration stopTook_{};
};

TEST(KitMessages, TheKitsWording) {
  EXPECT_STREQ(KitErrorMessage(KitErrorOpenFile), "Unable to open file");
  EXPECT_STREQ(KitErrorMessage(KitErrorInvalidModule), "Invalid module file");
}

// The retrace timer's tests (a suite of their own, which tests/CMakeLists.txt
// labels threaded for the thread sanitizer's run).
class KitTimer : public Kit {};

TEST_F(Kit, MissingModuleIsUnableToOpenFile) {
  EXPECT_EQ(Load(dir_ + "/morvelin.mod"), KitErrorOpenFile);
  CloseAfterFailedLoad();
}

TEST_F(Kit, DirectoryInsteadOfModuleIsUnableToOpenFile) {
  std::string path = dir_ + "/morvelin.mod";
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  EXPECT_EQ(Load(path), KitErrorOpenFile);
  CloseAfterFailedLoad();
}

// Files whose read could wait for ever are refused at once: a FIFO with or
// without a writer, a character device.
TEST_F(Kit, FilesThatCouldBlockAreUnableToOpenFile) {
  std::string lonely = dir_ + "/lonely.mod", written = dir_ + "/written.mod";
  ASSERT_EQ(mkfifo(lonely.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(written.c_str(), 0600), 0);
  int writer = open(written.c_str(), O_RDWR | O_NONBLOCK);  // holds it open, writes nothing
  ASSERT_GE(writer, 0);
  std::string device = dir_ + "/device.mod";
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  for (const std::string& path : {lonely, written, device}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Load(path), KitErrorOpenFile) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
    CloseAfterFailedLoad();
  }
  close(writer);
}

// Beyond the kit's 16 MiB a file is not a module, and it is not read at all.
TEST_F(Kit, ModulesOverSixteenMebibytesAreInvalid) {
  std::string path = Write("huge.mod", ValidModule());
  ASSERT_EQ(truncate(path.c_str(), 16L * 1024 * 1024 + 1), 0);
  EXPECT_EQ(Load(path), KitErrorInvalidModule);
  CloseAfterFailedLoad();
  ASSERT_EQ(truncate(path.c_str(), 4L * 1024 * 1024 * 1024 * 1024), 0);  // 4 TiB, sparse
  EXPECT_EQ(Load(path), KitErrorInvalidModule);
  CloseAfterFailedLoad();
}

// A module that names no song positions loads and plays nothing: one line
// says so.
TEST_F(Kit, SongLengthZeroIsSaidOnce) {
  ModuleLayout song;
  song.Orders = 0;
  song.Cells.assign(1, std::vector<Cell>(256));
  song.Cells[0][0] = {1, 428, 0, 0};
  std::string path = Write("empty-song.mod", MakeModule(song));
  testing::internal::CaptureStderr();
  int loaded = Load(path);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(loaded, KitOk);
  EXPECT_EQ(err, "morvelin: the module " + path + " has a song length of 0; the music is silent\n");
  PlayAndClose(std::chrono::milliseconds(50));
  // A module with positions says nothing.
  testing::internal::CaptureStderr();
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule())), KitOk);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  PlayAndClose(std::chrono::milliseconds(50));
}

TEST_F(Kit, EmptyFileIsInvalid) {
  EXPECT_EQ(Load(Write("morvelin.mod", {})), KitErrorInvalidModule);
  CloseAfterFailedLoad();
}

TEST_F(Kit, TruncatedModulesAreInvalid) {
  std::vector<uint8_t> good = ValidModule();
  for (size_t length : {size_t{1}, size_t{600}, size_t{1080}, size_t{1084}, size_t{1084 + 500}}) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<long>(length));
    EXPECT_EQ(Load(Write("cut.mod", cut)), KitErrorInvalidModule) << length << " bytes";
    CloseAfterFailedLoad();
  }
}

TEST_F(Kit, RandomBytesAreInvalid) {
  std::mt19937 random(1996);
  for (size_t size : {size_t{17}, size_t{5000}, size_t{70000}}) {
    std::vector<uint8_t> noise(size);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    EXPECT_EQ(Load(Write("noise.mod", noise)), KitErrorInvalidModule) << size << " bytes";
    CloseAfterFailedLoad();
  }
}

TEST_F(Kit, OtherFormatsThatLibxmpKnowsAreInvalid) {
  EXPECT_EQ(Load(Write("xm.mod", XmModule())), KitErrorInvalidModule);
  CloseAfterFailedLoad();
  EXPECT_EQ(Load(Write("s3m.mod", S3mModule())), KitErrorInvalidModule);
  CloseAfterFailedLoad();
  EXPECT_EQ(Load(Write("st.mod", SoundtrackerModule())), KitErrorInvalidModule);
  CloseAfterFailedLoad();
}

TEST_F(KitTimer, ValidModuleLoadsAndPlaysOnTheDummyDevice) {
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule()), "dummy"), KitOk);
  ASSERT_NE(module_, nullptr);
  PlayAndClose(std::chrono::milliseconds(300));
  EXPECT_GT(ticks.load(), 5);
}

TEST_F(Kit, TheBuildsOwnModuleLoads) {
  std::string path = std::string(MORVELIN_BINARY_DIR) + "/morvelin.mod";
  ASSERT_EQ(access(path.c_str(), R_OK), 0) << "no " << path << " was built";
  ASSERT_EQ(Load(path), KitOk);
  PlayAndClose(std::chrono::milliseconds(50));
}

TEST_F(Kit, ModuleIsFoundBesideTheExecutableToo) {
  // The test runs in its build directory's tests/; a name that is not in the
  // current directory is looked up beside the executable, never elsewhere.
  EXPECT_EQ(Load("morvelin-no-such-module.mod"), KitErrorOpenFile);
  CloseAfterFailedLoad();
}

TEST_F(KitTimer, WithoutAnyAudioDeviceTheMusicIsSilentAndTheTimerTicks) {
  testing::internal::CaptureStderr();
  int loaded = Load(Write("morvelin.mod", ValidModule()), "morvelin-no-such-driver");
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(loaded, KitOk);
  EXPECT_NE(err.find("no sound device"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  PlayAndClose(std::chrono::milliseconds(500));
  // 70.086 a second: about 35 in half a second (loose bounds for busy machines).
  EXPECT_GE(ticks.load(), 20);
  EXPECT_LE(ticks.load(), 45);
}

// The audio libraries' own messages while no device can be opened (ALSA
// prints several lines on a machine without sound hardware) stay off
// standard error: the kit's one line is all.
TEST_F(Kit, NoDeviceIsOneLineWhateverTheDriverSays) {
  for (const char* driver : {"alsa", "pulseaudio", "morvelin-no-such-driver"}) {
    testing::internal::CaptureStderr();
    int loaded = Load(Write("morvelin.mod", ValidModule()), driver);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(loaded, KitOk) << driver;
    EXPECT_EQ(KitFreeModule(module_), KitOk);
    EXPECT_EQ(KitClose(), KitOk);
    if (err.empty()) continue;  // a device of this kind opened here
    EXPECT_EQ(err.rfind("morvelin: no sound device (", 0), 0) << driver << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << driver << ": " << err;
  }
}

TEST_F(Kit, WithoutAnyAudioDeviceModuleErrorsStillCount) {
  testing::internal::CaptureStderr();
  int loaded = Load(Write("morvelin.mod", XmModule()), "morvelin-no-such-driver");
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(loaded, KitErrorInvalidModule);
  CloseAfterFailedLoad();
}

TEST_F(KitTimer, RateAndPromptStop) {
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule())), KitOk);
  PlayAndClose(std::chrono::milliseconds(1000));
  EXPECT_GE(ticks.load(), 55);
  EXPECT_LE(ticks.load(), 80);
  EXPECT_LT(stopTook_, std::chrono::milliseconds(100));
  int after = ticks.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks.load(), after);  // no tick once KitStopTimer has returned
}

TEST_F(KitTimer, PauseStopsTheTicksAndResumesWithoutABurst) {
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule())), KitOk);
  EXPECT_FALSE(KitPause(true)) << "no timer runs yet";
  ASSERT_EQ(KitPlayModule(module_), KitOk);
  ASSERT_EQ(KitStartTimer(0x8600, nullptr, nullptr, CountTick), KitOk);
  EXPECT_TRUE(KitTimerRunning());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(KitPause(true));
  const int paused = ticks.load();
  EXPECT_GT(paused, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(ticks.load(), paused) << "the routine was called while paused";
  ASSERT_TRUE(KitPause(false));
  // The 700 ms owed would be about 50 ticks; the schedule starts afresh.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const int soon = ticks.load() - paused;
  EXPECT_LE(soon, 12);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_GE(ticks.load() - paused, 20) << "the ticks did not come back";
  // A pause can be ended by the stop as well.
  ASSERT_TRUE(KitPause(true));
  ASSERT_EQ(KitStopTimer(), KitOk);
  EXPECT_FALSE(KitTimerRunning());
  EXPECT_FALSE(KitPause(false));
  ASSERT_EQ(KitStopModule(module_), KitOk);
  ASSERT_EQ(KitFreeModule(module_), KitOk);
  ASSERT_EQ(KitClose(), KitOk);
}

// The present fires the ticks it waits for in step at their deadlines, one
// each; once it stops, the timer's thread goes on with them by itself.
TEST_F(KitTimer, ThePresentFiresTicksInStepAndTheThreadGoesOnWithoutIt) {
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule())), KitOk);
  ASSERT_EQ(KitPlayModule(module_), KitOk);
  ASSERT_EQ(KitStartTimer(0x8600, nullptr, nullptr, CountTick), KitOk);
  ASSERT_TRUE(SdlTicksFiredInStep());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const RetracePhase first = SdlRetracePhase();
  ASSERT_TRUE(first.Running);
  int firedHere = 0;
  for (int i = 0; i < 35; ++i) {
    const RetracePhase phase = SdlRetracePhase();
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(phase.NextTick)));
    const RetraceNanos now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (SdlFireDueTick(now)) ++firedHere;
    // Whichever flow fired it, the tick waited for has come, and only it.
    const RetracePhase after = SdlRetracePhase();
    ASSERT_GE(after.Ticks, phase.Ticks + 1) << i;
  }
  EXPECT_GT(firedHere, 0);
  const RetracePhase stepped = SdlRetracePhase();
  EXPECT_LE(stepped.Ticks - first.Ticks, 37);
  EXPECT_EQ(ticks.load(), stepped.Ticks) << "the routine ran once a tick counted";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GE(SdlRetracePhase().Ticks - stepped.Ticks, 15) << "the thread did not go on";
  // Not while paused.
  ASSERT_TRUE(KitPause(true));
  const int paused = ticks.load();
  EXPECT_FALSE(SdlFireDueTick(SdlRetracePhase().NextTick + 100 * 1'000'000));
  EXPECT_EQ(ticks.load(), paused);
  ASSERT_TRUE(KitPause(false));
  ASSERT_EQ(KitStopTimer(), KitOk);
  EXPECT_FALSE(SdlFireDueTick(0));
  ASSERT_EQ(KitStopModule(module_), KitOk);
  ASSERT_EQ(KitFreeModule(module_), KitOk);
  ASSERT_EQ(KitClose(), KitOk);
}

TEST_F(Kit, CallsOutOfOrderAreInvalidState) {
  KitModule* none = nullptr;
  EXPECT_EQ(KitLoadModule("morvelin.mod", &none), KitErrorState);  // before KitInit
  EXPECT_EQ(KitStopTimer(), KitErrorState);
  ASSERT_EQ(Load(Write("morvelin.mod", ValidModule())), KitOk);
  EXPECT_EQ(KitStartTimer(0x8600, CountTick, nullptr, CountTick), KitErrorState);
  EXPECT_EQ(KitStartTimer(0x8600, nullptr, nullptr, nullptr), KitErrorState);
  EXPECT_EQ(KitClose(), KitErrorState);  // the module is still loaded
  EXPECT_EQ(KitFreeModule(module_), KitOk);
  EXPECT_EQ(KitClose(), KitOk);
}

TEST_F(Kit, LoadsAgainAfterAFree) {
  ASSERT_EQ(Load(Write("a.mod", ValidModule())), KitOk);
  EXPECT_EQ(KitFreeModule(module_), KitOk);
  KitModule* second = nullptr;
  EXPECT_EQ(KitLoadModule(Write("b.mod", PingModule(16, false)).c_str(), &second), KitOk);
  EXPECT_EQ(KitPlayModule(second), KitOk);
  EXPECT_EQ(KitStopModule(second), KitOk);
  EXPECT_EQ(KitFreeModule(second), KitOk);
  EXPECT_EQ(KitClose(), KitOk);
}

// ---------------------------------------------------------------- the disk driver

// The mixed output of a whole run through SDL's disk driver, as fast as the
// machine goes (SDL_DISKAUDIODELAY=0).
std::vector<int16_t> RecordRun(Kit& kit, const std::string& dir, const std::vector<uint8_t>& mod,
                               double seconds) {
  std::string raw = dir + "/out.raw";
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  std::ofstream(dir + "/m.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(mod.data()), static_cast<std::streamsize>(mod.size()));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  EXPECT_EQ(KitSetDefaults(), KitOk);
  EXPECT_EQ(KitInit(), KitOk);
  KitModule* module = nullptr;
  EXPECT_EQ(KitLoadModule((dir + "/m.mod").c_str(), &module), KitOk);
  EXPECT_EQ(KitPlayModule(module), KitOk);
  // The disk driver writes as fast as it can; on a busy machine that can be
  // slower than real time, so wait for the audio rather than for a time.
  struct stat st {};
  stat(raw.c_str(), &st);  // the silence written while the device was paused
  const off_t wanted = st.st_size + static_cast<off_t>(seconds * 44100 * 4);
  for (int i = 0; i < 600; ++i) {
    if (stat(raw.c_str(), &st) == 0 && st.st_size >= wanted) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(KitStopModule(module), KitOk);
  EXPECT_EQ(KitFreeModule(module), KitOk);
  EXPECT_EQ(KitClose(), KitOk);
  (void)kit;
  std::ifstream in(raw, std::ios::binary | std::ios::ate);
  size_t bytes = static_cast<size_t>(in.tellg());
  bytes = std::min<size_t>(bytes, 44100 * 4 * 40);  // 40 s are plenty
  std::vector<int16_t> samples(bytes / 2);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()),
          static_cast<std::streamsize>(samples.size() * 2));
  return samples;
}

// Where sound starts after silence, in milliseconds from the first start:
// 5 ms windows of stereo frames, loud when a sample exceeds 1000.
std::vector<double> Onsets(const std::vector<int16_t>& samples) {
  constexpr size_t kWindow = 44100 / 200;  // frames
  std::vector<double> onsets;
  bool wasLoud = false;
  double first = -1;
  for (size_t start = 0; start + kWindow * 2 <= samples.size(); start += kWindow * 2) {
    bool loud = false;
    for (size_t i = start; i < start + kWindow * 2; ++i) loud |= std::abs(samples[i]) > 1000;
    if (loud && !wasLoud) {
      double ms = static_cast<double>(start / 2) * 1000.0 / 44100.0;
      if (first < 0) first = ms;
      onsets.push_back(ms - first);
    }
    wasLoud = loud;
  }
  return onsets;
}

TEST_F(Kit, DiskDriverRecordsTheMusic) {
  std::vector<int16_t> samples = RecordRun(*this, dir_, ValidModule(), 2.0);
  ASSERT_GT(samples.size(), 44100u);
  size_t loud = 0;
  for (int16_t s : samples) loud += std::abs(s) > 1000;
  EXPECT_GT(loud, samples.size() / 10);
}

TEST_F(Kit, VolumeScalesTheMusicAndZeroIsSilent) {
  struct Case {
    int Volume;
    double Low, High;  // the peak against the full volume's
  };
  std::vector<int16_t> full = RecordRun(*this, dir_, ValidModule(), 1.0);
  int fullPeak = 0;
  for (int16_t v : full) fullPeak = std::max(fullPeak, std::abs(int(v)));
  ASSERT_GT(fullPeak, 1000);
  const Case cases[] = {{50, 0.3, 0.7}, {0, 0.0, 0.0}};
  for (const Case& c : cases) {
    KitSetVolume(c.Volume);
    std::vector<int16_t> samples = RecordRun(*this, dir_, ValidModule(), 1.0);
    int peak = 0;
    for (int16_t v : samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GE(peak, c.Low * fullPeak) << c.Volume;
    EXPECT_LE(peak, c.High * fullPeak) << c.Volume;
  }
  KitSetVolume(100);
}

TEST_F(Kit, SongStartsAgainAfterItsLastPosition) {
  // 16 rows of 20 ms: a new start every 320 ms.
  std::vector<double> onsets = Onsets(RecordRun(*this, dir_, PingModule(16, false), 3.0));
  ASSERT_GE(onsets.size(), 5u);
  for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(onsets[i], 320.0 * i, 10.0) << i;
}

TEST_F(Kit, SongStartsAgainFromItsFirstPositionWhateverTheRestartByte) {
  // Position 0 pings, position 1 is silent, the file's restart byte names
  // position 1: the song still starts again at position 0, every 640 ms.
  std::vector<double> onsets = Onsets(RecordRun(*this, dir_, PingModule(16, true), 4.0));
  ASSERT_GE(onsets.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(onsets[i], 640.0 * i, 10.0) << i;
}

}  // namespace
