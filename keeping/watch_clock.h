// The clock a kept game is watched by: how many of the recording's ticks
// are due after a number of ticks of the real retrace timer, at a speed of
// 1/2x to 8x, paused or not. Every speed gives a whole number of half ticks
// per timer tick, so tick k of the recording is due at an exact timer tick
// and a change of speed or a pause goes on from exactly where the clock
// stood: the recording's ticks keep their grid, and no burst or stall
// follows a change. Platform-independent: the timer's count is handed in.
#pragma once

#include <cstdint>

constexpr int WatchSpeedCount = 5;
constexpr int WatchNormalSpeed = 1;
// Half ticks of the recording per tick of the timer: 1/2x, 1x, 2x, 4x, 8x.
constexpr uint32_t WatchHalfTicksPerTick[WatchSpeedCount] = {1, 2, 4, 8, 16};
constexpr const char* WatchSpeedNames[WatchSpeedCount] = {"1/2x", "1x", "2x", "4x", "8x"};

struct WatchClock {
  int Speed = WatchNormalSpeed;
  bool Paused = false;
  uint64_t AnchorPace = 0;    // the timer's count at the last change
  uint64_t AnchorHalves = 0;  // half ticks of the recording due then

  uint64_t Halves(uint64_t pace) const {
    if (Paused || pace <= AnchorPace) return AnchorHalves;
    return AnchorHalves + (pace - AnchorPace) * WatchHalfTicksPerTick[Speed];
  }
  // The recording's ticks due at the timer's count `pace`.
  uint64_t Due(uint64_t pace) const { return Halves(pace) / 2; }
  // The first count of the timer at which `ticks` are due; UINT64_MAX while
  // paused (and not yet due).
  uint64_t PaceFor(uint64_t ticks) const {
    const uint64_t need = 2 * ticks;
    if (need <= AnchorHalves) return AnchorPace;
    if (Paused) return UINT64_MAX;
    const uint64_t rate = WatchHalfTicksPerTick[Speed];
    return AnchorPace + (need - AnchorHalves + rate - 1) / rate;
  }
  // The clock goes on from where it stands at `pace` with another speed
  // (clamped to the steps).
  void SetSpeed(int speed, uint64_t pace) {
    Anchor(pace);
    Speed = speed < 0 ? 0 : speed >= WatchSpeedCount ? WatchSpeedCount - 1 : speed;
  }
  // Paused or going on; a resume goes on from the ticks given meanwhile
  // (`given`, a turn at a time while paused) when they are ahead.
  void SetPaused(bool paused, uint64_t pace, uint64_t given) {
    Anchor(pace);
    if (!paused && AnchorHalves < 2 * given) AnchorHalves = 2 * given;
    Paused = paused;
  }
  // The clock stands at `ticks` from `pace` on (after a seek).
  void MoveTo(uint64_t ticks, uint64_t pace) {
    AnchorPace = pace;
    AnchorHalves = 2 * ticks;
  }

 private:
  void Anchor(uint64_t pace) {
    AnchorHalves = Halves(pace);
    if (pace > AnchorPace) AnchorPace = pace;
  }
};
