// The yardstick the present benchmarks measure against: one plain copy of a
// 1280 x 960 picture's 32-bit pixels, about 4.9 MB.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_Copy1280x960(benchmark::State& state) {
  std::vector<uint8_t> from(1280 * 960 * 4, 7), to(1280 * 960 * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_Copy1280x960);
