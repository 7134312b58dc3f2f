// The yardstick the present benchmarks measure against: one plain copy of a
// 1280 x 960 picture's 32-bit pixels, about 4.9 MB. Whether it stays in the
// last-level cache depends on the machine, so it moves from one processor
// to another far more than the scaling does: each present benchmark reports
// its own microseconds a frame first, and beside them the multiple of this
// copy timed in the same run ("copies"), and the program names the
// processor it ran on. Instructions a frame, which do not depend on the
// machine, come from callgrind (docs/performance.md has the command).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

constexpr size_t YardstickBytes = 1280 * 960 * 4;

inline void BM_Copy1280x960(benchmark::State& state) {
  std::vector<uint8_t> from(YardstickBytes, 7), to(YardstickBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Copy1280x960)->Unit(benchmark::kMicrosecond);

// The copy's time in microseconds, the best of a few, timed now.
inline double YardstickMicroseconds() {
  static double best = 0;
  if (best > 0) return best;
  std::vector<uint8_t> from(YardstickBytes, 7), to(YardstickBytes);
  best = 1e30;
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Times the loop of `state` around `body` and reports microseconds a frame
// ("us") and the multiple of the yardstick ("copies").
template <typename Body>
void TimeFrames(benchmark::State& state, Body body) {
  const double copy = YardstickMicroseconds();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  const double perFrame =
      took.count() / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["us"] = perFrame;
  state.counters["copies"] = perFrame / copy;
}

// The processor's name, into the benchmark's context.
inline void NameTheProcessor() {
  std::ifstream info("/proc/cpuinfo");
  std::string line;
  while (std::getline(info, line)) {
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      benchmark::AddCustomContext("processor",
                                  colon == std::string::npos ? line : line.substr(colon + 2));
      return;
    }
  }
}

// BENCHMARK_MAIN with the processor named.
#define YARDSTICK_MAIN()                                              \
  int main(int argc, char** argv) {                                   \
    benchmark::Initialize(&argc, argv);                               \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    NameTheProcessor();                                               \
    benchmark::RunSpecifiedBenchmarks();                              \
    benchmark::Shutdown();                                            \
    return 0;                                                         \
  }                                                                   \
  static_assert(true, "")
