// The game's own per-tick and per-move work: the retrace callback, which runs
// about 70 times a second on the timer thread, a piece move with its repaint
// of up to eight cells, one bevelled cell, and what recording a game adds
// to one turn of the game loop.
#include <benchmark/benchmark.h>

#include <cstring>

#include "keeping/recording.h"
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

// The recorder's share of a turn without a key: the turn opened, the key
// buffer asked, and the gravity test's ticks counted and the turn closed
// (mostly into the repeat of the line before). A turn itself composes a
// whole frame, some 20 microseconds.
void BM_RecorderTurn(benchmark::State& state) {
  ResetAllState();
  ResetRecorder();
  BeginRecording();
  LoopHooks->GameStarts();
  int16_t counter = static_cast<int16_t>(-6 - Game.DropInterval);
  uint32_t turn = 0;
  for (auto _ : state) {
    if (++turn % 3 == 0) {  // a tick now and then, as RetraceTick counts it
      Game.TickCounter.fetch_add(1);
      RetraceTicksCounted.fetch_add(1);
    }
    LoopHooks->KeysDue();
    benchmark::DoNotOptimize(LoopHooks->KeyWaiting());
    counter = Game.TickCounter.load();
    LoopHooks->GravityTest(counter);
    if (counter > Game.DropInterval) Game.TickCounter.fetch_sub(Game.DropInterval);
  }
  FinishRecording(false);
}
BENCHMARK(BM_RecorderTurn);

}  // namespace

BENCHMARK_MAIN();
