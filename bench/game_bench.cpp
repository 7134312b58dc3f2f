// The game's own per-tick and per-move work: the retrace callback, which runs
// about 70 times a second on the timer thread, a piece move with its repaint
// of up to eight cells, and one bevelled cell.
#include <benchmark/benchmark.h>

#include <cstring>

#include "tests/game_fixtures.h"

namespace {

void BM_RetraceTick(benchmark::State& state) {
  ResetAllState();
  Game.WobbleLevel = 12;
  for (auto _ : state) {
    RetraceTick();
    benchmark::DoNotOptimize(Game.AngleAccumulator);
  }
}
BENCHMARK(BM_RetraceTick);

void BM_MovePieceSideways(benchmark::State& state) {
  ResetAllState();
  Game.BoardTexture = AllocBlock64K();
  ClearBlock64K(Game.BoardTexture);
  const std::array<uint8_t, 224> set = StandardPieceSet();
  std::memcpy(Game.PieceSet, set.data(), set.size());
  Game.FallingPiece.Kind = 2;
  MovePiece(false, 4, 10, 0);
  int16_t step = 1;
  for (auto _ : state) {
    if (!MovePiece(true, static_cast<int16_t>(Game.FallingPiece.Column + step), 10, 0)) {
      step = static_cast<int16_t>(-step);
    }
    benchmark::DoNotOptimize(Game.BoardTexture[0]);
  }
}
BENCHMARK(BM_MovePieceSideways);

void BM_DrawCell(benchmark::State& state) {
  ResetAllState();
  Game.BoardTexture = AllocBlock64K();
  int16_t cell = 0;
  for (auto _ : state) {
    DrawCell(static_cast<int16_t>(cell % 10), static_cast<int16_t>(cell / 10), 3);
    cell = static_cast<int16_t>((cell + 1) % 200);
    benchmark::DoNotOptimize(Game.BoardTexture[0]);
  }
}
BENCHMARK(BM_DrawCell);

}  // namespace

BENCHMARK_MAIN();
