// The cost of showing a frame on the processor: 64000 palette indices
// through the colour table and scaled into a window's 32-bit pixels in one
// pass (1280 x 960, the default window, 1920 x 1080 and 3840 x 2160,
// fullscreen desktops with their letterbox bars), in microseconds a frame
// and as a multiple of a plain copy of as many bytes as the 1280 x 960
// picture holds (4.9 MB), timed in the same run (bench/yardstick.h). The
// aim: the 1280 x 960 frame at most twice that copy. Also the frames of
// late play (what changed found as boxes, only they drawn), and the check
// for what changed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "keeping/recording.h"
#include "keeping/replay.h"
#include "main/main_program.h"
#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "platform/surface_scaler.h"
#include "scripted/scripted.h"
#include "sound/sound.h"

namespace {

std::vector<uint8_t> TestFrame() {
  std::vector<uint8_t> frame(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) frame[i] = static_cast<uint8_t>((i * 13) ^ (i >> 7));
  return frame;
}

struct Output {
  std::vector<uint32_t> Pixels;
  PixelTarget Target;
  ScalePlan Plan;
  Output(int w, int h) : Pixels(static_cast<size_t>(w) * h) {
    Target = PixelTarget{Pixels.data(), static_cast<size_t>(w) * 4, w, h};
    Plan = PlanPictureScale(ScreenWidth, ScreenHeight, w, h, FitOptions{});
  }
};

void Table(uint32_t table[256]) {
  for (int i = 0; i < 256; ++i) table[i] = ArgbFromDac(i & 63, (i >> 1) & 63, (i >> 2) & 63);
}

// A whole frame drawn: bars, lookup, scaling.
void BM_DrawFrame(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint8_t> frame = TestFrame();
  uint32_t table[256];
  Table(table);
  Output out(w, h);
  ScaleScratch scratch;
  IndexedPicture picture{frame.data(), ScreenWidth, ScreenHeight, table};
  TimeFrames(state, [&] {
    FillLetterbox(out.Plan, out.Target, 0xFF000000u);
    DrawPicture(picture, out.Plan, out.Target, scratch);
    benchmark::DoNotOptimize(out.Pixels.data());
  });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w) * h * 4);
}
BENCHMARK(BM_DrawFrame)
    ->Args({1280, 960})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

// A game frame after one tick whose slab's part of the picture (its middle
// 180 x 150) changed whole: what changed found as boxes, only they drawn,
// as the game does.
void BM_DrawChangedPart(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  std::vector<uint8_t> before = TestFrame(), after = before;
  for (int y = 25; y < 175; ++y) {
    for (int x = 70; x < 250; ++x) after[y * ScreenWidth + x] ^= 1;
  }
  uint32_t table[256];
  Table(table);
  Output out(w, h);
  ScaleScratch scratch;
  IndexedPicture picture{after.data(), ScreenWidth, ScreenHeight, table};
  ScreenRect boxes[MaxChangedBoxes];
  const BoxGrain grain = BoxGrainFor(out.Plan);
  TimeFrames(state, [&] {
    const int n =
        ChangedBoxes(before.data(), after.data(), ScreenWidth, ScreenHeight, grain, boxes);
    for (int i = 0; i < n; ++i) DrawPicture(picture, out.Plan, out.Target, scratch, boxes[i]);
    benchmark::DoNotOptimize(out.Pixels.data());
  });
}
BENCHMARK(BM_DrawChangedPart)->Args({1280, 960})->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- late play

// Frames of late play, where the slab wobbles the most and only its outline
// moves: the game of 150 rows that tools/dev/measure_play.sh measures
// (tests/data/late_game.txt) played through the game's own code on the
// scripted platform with the build's data file, and pairs of frames one
// tick apart taken from the stretch that script measures (97 s to 114 s
// into the game), spread evenly over it.
struct LatePlay {
  std::vector<std::vector<uint8_t>> Before, After;
  std::vector<std::array<uint32_t, 256>> Tables;  // each After's colours
  std::string Problem;                            // why there are none
};

constexpr int kLatePairs = 48;

// The source tree (this file's folder's parent) and the build directory
// (this program's folder's parent).
std::string SourceDirectory() {
  std::string file = __FILE__;
  const size_t slash = file.rfind("/bench/");
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}
std::string BuildDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, static_cast<size_t>(n));
  exe = exe.substr(0, exe.rfind('/'));
  return exe.substr(0, exe.rfind('/'));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every turn's frame drawn, the ticks given so far noted before each turn.
struct LateDriver final : ReplayDriver {
  uint64_t Ticks = 0;
  void BeforeTurn(ReplayEngine& engine) override { Ticks = engine.TicksDone(); }
  bool DrawsFrame(const ReplayEngine&) override { return true; }
};

LatePlay PlayLateFrames() {
  LatePlay late;
  const std::string recordingPath = SourceDirectory() + "/tests/data/late_game.txt";
  const std::string dataPath = BuildDirectory() + "/morvelin.dat";
  const std::vector<uint8_t> text = FileBytes(recordingPath);
  std::vector<uint8_t> data = FileBytes(dataPath);
  Recording recording;
  RecordingParseError error;
  if (data.empty()) {
    late.Problem = "no data file at " + dataPath;
    return late;
  }
  if (text.empty() ||
      !ParseRecording(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                      recording, error)) {
    late.Problem = "no recording at " + recordingPath;
    return late;
  }
  Scripted().Files[DataFileName] = std::move(data);
  Scripted().LogCalls = false;
  Scripted().FrameLimit = 0;
  // All the frames of the stretch, then the pairs picked from them.
  const uint64_t from = TicksInSeconds(97), to = TicksInSeconds(114);
  std::vector<std::vector<uint8_t>> frames;
  std::vector<std::array<uint8_t, 768>> palettes;
  LateDriver driver;
  Scripted().OnPresent = [&] {
    if (driver.Ticks < from || driver.Ticks >= to) return;
    frames.push_back(Scripted().LastFrame.Pixels);
    palettes.push_back(Scripted().LastFrame.Palette);
  };
  BeginMainSequence();
  InitGraphics();
  if (recording.PieceSetChoice == 1) ScriptedPushExtended(ScanCode::F1);
  for (int i = 0; i < SpeedOfWord(SpeedWord(recording.DropInterval))->F2Presses; ++i) {
    ScriptedPushExtended(ScanCode::F2);
  }
  ScriptedPushChar(CharCode::Enter);
  RunTitleScreen();
  SetUpGameScreen();
  StartGameMusicAndTimer(RetraceTick);
  ReplayEngine engine(recording);
  engine.Play(driver, RetraceTick);
  StopMusicAndTimer();
  Scripted().OnPresent = nullptr;
  if (frames.size() < 2 * kLatePairs) {
    late.Problem = "the recording's game has no late play";
    return late;
  }
  for (int i = 0; i < kLatePairs; ++i) {
    const size_t at = static_cast<size_t>(i) * (frames.size() - 1) / kLatePairs;
    late.Before.push_back(frames[at]);
    late.After.push_back(frames[at + 1]);
    std::array<uint32_t, 256> table;
    for (int c = 0; c < 256; ++c) {
      const uint8_t* dac = &palettes[at + 1][static_cast<size_t>(c) * 3];
      table[static_cast<size_t>(c)] = ArgbFromDac(dac[0], dac[1], dac[2]);
    }
    late.Tables.push_back(table);
  }
  return late;
}

const LatePlay& LateFrames() {
  static const LatePlay late = PlayLateFrames();
  return late;
}

// A frame of late play: what changed since the frame before found as boxes
// and only they drawn, as the game does, the pairs in turn; also the boxes
// a frame and the output pixels they cover ("pixels"). Arguments: the
// output's size, and the boxes' grain (band rows, group columns), 0 for the
// output's own (BoxGrainFor), 4 x 4 the grain that was used for every
// output before.
void BM_DrawLateFrame(benchmark::State& state) {
  const LatePlay& late = LateFrames();
  if (!late.Problem.empty()) {
    state.SkipWithError(late.Problem.c_str());
    return;
  }
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  Output out(w, h);
  ScaleScratch scratch;
  ScreenRect boxes[MaxChangedBoxes];
  const BoxGrain grain = state.range(2) == 0 ? BoxGrainFor(out.Plan)
                                             : BoxGrain{static_cast<int>(state.range(2)),
                                                        static_cast<int>(state.range(3))};
  // The figures of the boxes, over every pair once.
  double boxCount = 0, pixels = 0;
  for (size_t p = 0; p < late.Before.size(); ++p) {
    const int n = ChangedBoxes(late.Before[p].data(), late.After[p].data(), ScreenWidth,
                               ScreenHeight, grain, boxes);
    boxCount += n;
    for (int i = 0; i < n; ++i) {
      const ScreenRect r = OutputRegion(out.Plan, boxes[i]);
      pixels += static_cast<double>(r.W) * r.H;
    }
  }
  size_t p = 0;
  TimeFrames(state, [&] {
    IndexedPicture picture{late.After[p].data(), ScreenWidth, ScreenHeight, late.Tables[p].data()};
    const int n = ChangedBoxes(late.Before[p].data(), late.After[p].data(), ScreenWidth,
                               ScreenHeight, grain, boxes);
    for (int i = 0; i < n; ++i) DrawPicture(picture, out.Plan, out.Target, scratch, boxes[i]);
    benchmark::DoNotOptimize(out.Pixels.data());
    p = (p + 1) % late.Before.size();
  });
  const double pairs = static_cast<double>(late.Before.size());
  state.counters["boxes"] = boxCount / pairs;
  state.counters["pixels"] = pixels / pairs;
}
BENCHMARK(BM_DrawLateFrame)
    ->Args({1280, 960, 0, 0})
    ->Args({1280, 960, 4, 4})
    ->Args({3840, 2160, 0, 0})
    ->Args({3840, 2160, 4, 4})
    ->Unit(benchmark::kMicrosecond);

// What changed in a frame of late play found as boxes, alone (the default
// window's grain).
void BM_ChangedBoxesOfLateFrame(benchmark::State& state) {
  const LatePlay& late = LateFrames();
  if (!late.Problem.empty()) {
    state.SkipWithError(late.Problem.c_str());
    return;
  }
  ScreenRect boxes[MaxChangedBoxes];
  const BoxGrain grain = BoxGrainFor(Output(1280, 960).Plan);
  size_t p = 0;
  TimeFrames(state, [&] {
    benchmark::DoNotOptimize(ChangedBoxes(late.Before[p].data(), late.After[p].data(), ScreenWidth,
                                          ScreenHeight, grain, boxes));
    p = (p + 1) % late.Before.size();
  });
}
BENCHMARK(BM_ChangedBoxesOfLateFrame)->Unit(benchmark::kMicrosecond);

// The check alone on a frame that did not change (the title screen).
void BM_ChangedBoxesOfSameFrame(benchmark::State& state) {
  std::vector<uint8_t> a = TestFrame(), b = a;
  ScreenRect boxes[MaxChangedBoxes];
  TimeFrames(state, [&] {
    benchmark::DoNotOptimize(ChangedBoxes(a.data(), b.data(), ScreenWidth, ScreenHeight, boxes));
  });
}
BENCHMARK(BM_ChangedBoxesOfSameFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

YARDSTICK_MAIN();
