// The renderer's speed against the floor that every frame pays anyway (the
// picture copied in and the finished frame copied out): whole frames on a
// busy board at several orientations, and the parts (rotation and
// projection, flat side faces, textured front face, one large textured
// triangle) on each build of the inner loops. Heap allocations are counted; a frame should make
// none. A summary of every figure as a multiple of the floor is printed at the end.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tests/fixtures.h"

// ---------------------------------------------------------------- allocation count

// The replacements below hand out and take back malloc blocks; the compiler
// cannot see that they pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<uint64_t> Allocations{0};
}

void* operator new(std::size_t size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// ---------------------------------------------------------------- the scene

// Orientations: at rest, and wobbled three ways.
constexpr int16_t Orientations[4][3] = {{0, 0, 0}, {30, 990, 20}, {1000, 60, 990}, {12, 1010, 40}};

std::vector<uint8_t> DisplayMemory(BackBufferBytes);

void BuildScene() {
  static bool built = false;
  if (built) return;
  built = true;
  ResetAllState();
  uint8_t set[224];
  // Every kind an L of four cells in every rotation.
  const uint8_t shape[8] = {0, 0, 0, 1, 0, 2, 1, 2};
  for (int k = 0; k < 28; ++k) std::memcpy(set + k * 8, shape, 8);
  Scripted().Files[DataFileName] = MakeFixtureDataFile(set, set);
  Scripted().LogCalls = false;
  Scripted().FrameLimit = 0;
  BeginMainSequence();
  InitGraphics();
  SkipTitleScreen();
  SetUpGameScreen();
  for (size_t i = 0; i < PictureBytes; ++i)
    Display.PictureBuffer[i] = static_cast<uint8_t>(49 + i % 200);
  // A half-filled well with a ragged top and a few holes.
  const int tops[10] = {9, 11, 10, 8, 12, 13, 10, 9, 11, 14};
  for (int c = 0; c < WellColumns; ++c)
    for (int r = tops[c]; r < WellRows; ++r)
      if ((c * 7 + r * 3) % 13 != 0) {
        Game.Playfield[c][r] = static_cast<CellCode>(1 + (c + r) % 7);
        DrawCell(static_cast<int16_t>(c), static_cast<int16_t>(r),
                 static_cast<int16_t>((c + r) % 7));
      }
  Game.FallingPiece = {4, 2, 0, 3};
  DrawPiece(4, 2, 3, 0);
  Game.LinesCleared = 57;
  PublishAngleTriple({30, 990, 20});
  ComposeFrame();  // once, so the captured frame's storage exists
}

void Orient(int which) {
  PublishAngleTriple({Orientations[which][0], Orientations[which][1], Orientations[which][2]});
}

// ---------------------------------------------------------------- benchmarks

void BM_Floor(benchmark::State& state) {
  BuildScene();
  for (auto _ : state) {
    std::memcpy(Display.BackBuffer, Display.PictureBuffer, PictureBytes);
    benchmark::ClobberMemory();
    std::memcpy(DisplayMemory.data(), Display.BackBuffer, BackBufferBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Floor);

void BM_ComposeFrame(benchmark::State& state) {
  BuildScene();
  Orient(static_cast<int>(state.range(0)));
  uint64_t before = Allocations.load();
  for (auto _ : state) {
    ComposeFrame();
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(Allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ComposeFrame)->DenseRange(0, 3);

// The parts below run on the build of the inner loops named by their
// argument (1 scalar, 2 SSE2, 3 AVX2), the frames on the best one.
bool UsePath(benchmark::State& state) {
  if (SelectRenderPath(static_cast<RenderPath>(state.range(0)))) return true;
  state.SkipWithError("this processor lacks the path");
  return false;
}

struct BestPathAfterwards {
  ~BestPathAfterwards() { SelectRenderPath(RenderPath::Best); }
};

void BM_RotateProject(benchmark::State& state) {
  BuildScene();
  Orient(1);
  BestPathAfterwards restore;
  if (!UsePath(state)) return;
  for (auto _ : state) {
    RotateAndProjectSlab();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RotateProject)->DenseRange(1, 3);

// Leaves the screen points of one orientation in place, with the piece
// stamped as a frame has it.
void PrepareParts(int which) {
  BuildScene();
  Orient(which);
  ComposeFrame();
}

void BM_FlatFaces(benchmark::State& state) {
  PrepareParts(1);
  BestPathAfterwards restore;
  if (!UsePath(state)) return;
  for (auto _ : state) {
    DrawSideFaces();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FlatFaces)->DenseRange(1, 3);

void BM_TexturedFront(benchmark::State& state) {
  PrepareParts(1);
  BestPathAfterwards restore;
  if (!UsePath(state)) return;
  for (auto _ : state) {
    DrawFrontFace();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TexturedFront)->DenseRange(1, 3);

// The largest triangle within the filler's limits: 255 columns wide, all
// 200 rows high, the texture's board area mapped over it.
void BM_LargeTexturedTriangle(benchmark::State& state) {
  BuildScene();
  BestPathAfterwards restore;
  if (!UsePath(state)) return;
  for (auto _ : state) {
    TriangleSetupRecord& t = TriangleSetup;
    t.X1 = 10, t.Y1 = 0, t.X2 = 265, t.Y2 = 100, t.X3 = 10, t.Y3 = 200;
    t.U1 = 0, t.V1 = 0, t.U2 = 120, t.V2 = 90, t.U3 = 0, t.V3 = 180;
    FillTexturedTriangle();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 25500);
}
BENCHMARK(BM_LargeTexturedTriangle)->DenseRange(1, 3);

// ---------------------------------------------------------------- summary

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        results.push_back(
            {run.benchmark_name(),
             run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit)});
  }
  struct Result {
    std::string Name;
    double Seconds;
  };
  std::vector<Result> results;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double floor = 0;
  for (const auto& r : reporter.results)
    if (r.Name == "BM_Floor") floor = r.Seconds;
  if (floor > 0) {
    std::printf("\nAs multiples of the floor (two 64000-byte copies, %.2f us):\n", floor * 1e6);
    for (const auto& r : reporter.results)
      std::printf("  %-32s %8.2f us  %6.2fx\n", r.Name.c_str(), r.Seconds * 1e6, r.Seconds / floor);
  }
  benchmark::Shutdown();
  return 0;
}
