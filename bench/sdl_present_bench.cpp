// The cost of handing a frame to the display: converting 64000 palette
// indices through the colour table straight into SDL's locked streaming
// texture (and keeping the indices for a later re-show), next to a plain
// copy of the 256000 bytes that the converted frame occupies, in the same
// run. The aim is at most 1.5 times the copy.
//
// SDL runs on a headless video driver (dummy unless SDL_VIDEODRIVER is set
// before the run, offscreen for example), chosen here before SDL starts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/colour_table.h"
#include "platform/platform.h"
#include "platform/sdl_platform.h"

namespace {

std::vector<uint8_t> TestFrame() {
  std::vector<uint8_t> frame(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) frame[i] = static_cast<uint8_t>((i * 13) ^ (i >> 7));
  return frame;
}

void StartHeadlessDisplay() {
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // an explicit choice wins
    PlatformGraphicsMode();
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i % 64);
    PlatformSetPalette(rgb.data());
    return true;
  }();
  (void)started;
}

// The yardstick: one 256000-byte copy (a converted frame's size).
void BM_Memcpy256000(benchmark::State& state) {
  std::vector<uint8_t> from(ScreenBytes * 4, 7), to(ScreenBytes * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Memcpy256000);

// The conversion loop alone, into plain memory.
void BM_ConvertFrame(benchmark::State& state) {
  std::vector<uint8_t> frame = TestFrame(), keep(ScreenBytes);
  std::vector<uint32_t> out(ScreenBytes);
  uint32_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = ArgbFromDac(i & 63, (i >> 1) & 63, (i >> 2) & 63);
  for (auto _ : state) {
    ConvertFrame(frame.data(), table, out.data(), ScreenWidth * 4, keep.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * ScreenBytes * 4);
}
BENCHMARK(BM_ConvertFrame);

// What PlatformPresent does before rendering: lock the streaming texture,
// convert the frame into it in one pass, unlock.
void BM_UploadFrameToSdl(benchmark::State& state) {
  StartHeadlessDisplay();
  std::vector<uint8_t> frame = TestFrame();
  for (auto _ : state) {
    SdlVideoUploadFrame(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * ScreenBytes * 4);
  state.SetLabel(SdlVideoRendererName());
}
BENCHMARK(BM_UploadFrameToSdl);

}  // namespace

BENCHMARK_MAIN();
