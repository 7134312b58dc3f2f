// The cost of showing a frame on the processor: 64000 palette indices
// through the colour table and scaled into a window's 32-bit pixels in one
// pass (1280 x 960, the default window, 1920 x 1080 and 3840 x 2160,
// fullscreen desktops with their letterbox bars), in microseconds a frame
// and as a multiple of a plain copy of as many bytes as the 1280 x 960
// picture holds (4.9 MB), timed in the same run (bench/yardstick.h). The
// aim: the 1280 x 960 frame at most twice that copy. Also the frame whose
// slab moved (what changed found as boxes, only they drawn) and the check
// for what changed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/yardstick.h"
#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/surface_scaler.h"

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

// A game frame after one tick: what changed found as boxes, only they
// drawn, as the game does. Argument 0: the slab's part of the picture (its
// middle 180 x 150) changes whole; 1: only its outline moves, a band two
// pixels wide along its four edges (about 2.3 % of the picture, as in late
// play, where the wobble is widest).
void BM_DrawChangedPart(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const bool outline = state.range(2) != 0;
  std::vector<uint8_t> before = TestFrame(), after = before;
  for (int y = 25; y < 175; ++y) {
    for (int x = 70; x < 250; ++x) {
      const bool edge = y < 27 || y >= 173 || x < 72 || x >= 248;
      if (!outline || edge) after[y * ScreenWidth + x] ^= 1;
    }
  }
  uint32_t table[256];
  Table(table);
  Output out(w, h);
  ScaleScratch scratch;
  IndexedPicture picture{after.data(), ScreenWidth, ScreenHeight, table};
  ScreenRect boxes[MaxChangedBoxes];
  TimeFrames(state, [&] {
    const int n = ChangedBoxes(before.data(), after.data(), ScreenWidth, ScreenHeight, boxes);
    for (int i = 0; i < n; ++i) DrawPicture(picture, out.Plan, out.Target, scratch, boxes[i]);
    benchmark::DoNotOptimize(out.Pixels.data());
  });
}
BENCHMARK(BM_DrawChangedPart)
    ->Args({1280, 960, 0})
    ->Args({1280, 960, 1})
    ->Args({3840, 2160, 1})
    ->Unit(benchmark::kMicrosecond);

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
