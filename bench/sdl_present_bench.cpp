// The cost of handing a frame to the real window, on both ways of showing
// it, each really on its way: "cpu" converts the 64000 palette indices
// through the colour table and scales them straight into the window's
// pixels (the default 1280 x 960 window, and 1920 x 1080, a fullscreen
// desktop); "gpu" converts them into SDL's locked streaming texture (the
// scaling is then the renderer's), its label naming the renderer. Each
// reports microseconds a frame and the multiple of a plain copy of the
// 1280 x 960 surface's bytes (4.9 MB) timed in the same run
// (bench/yardstick.h): the aim for the cpu path at 1280 x 960 is at most
// twice that.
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

// A headless window on the given path (closed and opened again when the
// path changes: the text mode would keep the window for its text screen).
bool OpenWindow(benchmark::State& state, const char* path, int width, int height) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);  // an explicit choice wins
  if (std::string(SdlVideoPath()) != path) {
    SdlVideoClose();
    setenv("MORVELIN_PRESENT", path, 1);
    PlatformGraphicsMode();
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 768; ++i) rgb[i] = static_cast<uint8_t>(i % 64);
    PlatformSetPalette(rgb.data());
  }
  SDL_SetWindowSize(SdlVideoWindow(), width, height);
  SDL_PumpEvents();
  SdlPumpEvents(false, true);  // takes the resize
  if (std::string(SdlVideoPath()) != path) {
    state.SkipWithError((std::string("no window on the ") + path + " path").c_str());
    return false;
  }
  return true;
}

// A whole new frame into the window surface, bars included.
void BM_CpuFrameIntoWindowSurface(benchmark::State& state) {
  if (!OpenWindow(state, "cpu", static_cast<int>(state.range(0)),
                  static_cast<int>(state.range(1)))) {
    return;
  }
  std::vector<uint8_t> frame = TestFrame();
  TimeFrames(state, [&] { SdlVideoUploadFrame(frame.data()); });
  int w, h;
  SdlVideoOutputSize(&w, &h);
  state.SetLabel(std::to_string(w) + " x " + std::to_string(h) + ", " + SdlVideoRendererName());
}
BENCHMARK(BM_CpuFrameIntoWindowSurface)
    ->Args({1280, 960})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMicrosecond);

// What the gpu path does before rendering: lock the streaming texture,
// convert the frame into it in one pass, unlock.
void BM_GpuFrameIntoTexture(benchmark::State& state) {
  if (!OpenWindow(state, "gpu", 1280, 960)) return;
  std::vector<uint8_t> frame = TestFrame();
  TimeFrames(state, [&] { SdlVideoUploadFrame(frame.data()); });
  state.SetBytesProcessed(state.iterations() * ScreenBytes * 4);
  state.SetLabel(std::string("renderer ") + SdlVideoRendererName());
}
BENCHMARK(BM_GpuFrameIntoTexture)->Unit(benchmark::kMicrosecond);

}  // namespace

YARDSTICK_MAIN();
