// The cost of handing a frame to the real window, on both ways of showing
// it: "cpu" converts the 64000 palette indices through the colour table and
// scales them straight into the window surface (the default 1280 x 960
// window, and 1920 x 1080, a fullscreen desktop); "gpu" converts them into
// SDL's locked streaming texture (the scaling is then the renderer's). Next
// to them, in the same run, a plain copy of the 1280 x 960 surface's bytes
// (4.9 MB): the aim for the cpu path at 1280 x 960 is at most twice that.
//
// SDL runs on a headless video driver (dummy unless SDL_VIDEODRIVER is set
// before the run, offscreen for example), chosen here before SDL starts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/yardstick.h"
#include "platform/platform.h"
#include "sdl/sdl_platform.h"

namespace {

std::vector<uint8_t> TestFrame() {
  std::vector<uint8_t> frame(ScreenBytes);
  for (int i = 0; i < ScreenBytes; ++i) frame[i] = static_cast<uint8_t>((i * 13) ^ (i >> 7));
  return frame;
}

// A headless window on the given path (reopened when the path changes).
void OpenWindow(const char* path, int width, int height) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);  // an explicit choice wins
  if (std::string(SdlVideoPath()) != path) {
    PlatformTextMode();
    setenv("MORVELIN_PRESENT", path, 1);
    PlatformGraphicsMode();
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i % 64);
    PlatformSetPalette(rgb.data());
  }
  SDL_SetWindowSize(SdlVideoWindow(), width, height);
  SDL_PumpEvents();
  KeyWaiting();  // takes the resize
}

// A whole new frame into the window surface, bars included.
void BM_CpuFrameIntoWindowSurface(benchmark::State& state) {
  OpenWindow("cpu", static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<uint8_t> frame = TestFrame();
  for (auto _ : state) {
    SdlVideoUploadFrame(frame.data());
    benchmark::ClobberMemory();
  }
  int w, h;
  SdlVideoOutputSize(&w, &h);
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h));
}
BENCHMARK(BM_CpuFrameIntoWindowSurface)->Args({1280, 960})->Args({1920, 1080});

// What the gpu path does before rendering: lock the streaming texture,
// convert the frame into it in one pass, unlock.
void BM_GpuFrameIntoTexture(benchmark::State& state) {
  OpenWindow("gpu", 1280, 960);
  std::vector<uint8_t> frame = TestFrame();
  for (auto _ : state) {
    SdlVideoUploadFrame(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * ScreenBytes * 4);
  state.SetLabel(SdlVideoRendererName());
}
BENCHMARK(BM_GpuFrameIntoTexture);

}  // namespace

BENCHMARK_MAIN();
