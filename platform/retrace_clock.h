// The schedule of the retrace timer: one tick per frame of the 320 x 200
// mode, 70.086 times a second (25.175 MHz / (800 x 449)), on absolute
// deadlines counted from the timer's start, so the rate does not drift
// however late each wake-up comes. A wake-up a little late catches up the
// ticks it owes; after a long stall (the process was stopped, say) the
// schedule starts again from the moment it resumes instead of firing a burst
// of missed ticks. Platform-independent: the clock is injected, so the
// schedule can be checked without real time.
#pragma once

#include <cstdint>
#include <mutex>

// Time in nanoseconds on a monotonic clock.
using RetraceNanos = int64_t;

// The frame period is 14368000000 / 1007 ns (14.268 ms).
constexpr int64_t RetracePeriodNumerator = 14368000000;
constexpr int64_t RetracePeriodDenominator = 1007;
// Tick n (1, 2, ...) is due this long after the schedule's origin.
RetraceNanos RetraceTickOffset(int64_t n);

struct RetraceSchedule {
  // Lateness beyond which the schedule gives up the ticks it owes and starts
  // again from the time of the late wake-up.
  static constexpr RetraceNanos StallLimit = 3 * RetracePeriodNumerator / RetracePeriodDenominator;

  RetraceNanos Origin = 0;  // the start, or the last restart after a stall
  int64_t Fired = 0;        // ticks fired since the origin
  int64_t Restarts = 0;     // stalls survived

  explicit RetraceSchedule(RetraceNanos start) : Origin(start) {}
  RetraceNanos NextDeadline() const { return Origin + RetraceTickOffset(Fired + 1); }
  // Woken at `now`: true when a tick is due, which is then counted as fired
  // (after a stall it restarts the schedule at `now` and fires that one tick).
  bool TakeDueTick(RetraceNanos now);
};

// What the timer's flow of control needs of the machine.
struct RetraceClockSource {
  virtual ~RetraceClockSource() = default;
  virtual RetraceNanos Now() = 0;
  // Sleeps until `deadline` or until a stop is asked for; false when the
  // loop is to stop.
  virtual bool SleepUntil(RetraceNanos deadline) = 0;
  // True once after the timer was paused and has resumed: the schedule
  // starts afresh from now, so the paused time fires no ticks.
  virtual bool TakeResumed() { return false; }
};

// Where the timer stands, for the present to keep in step with it: the
// ticks fired since the timer started (never counted again from 0, not
// even after a stall or a pause) and when the next one is due.
struct RetracePhase {
  bool Running = false;  // a timer runs and has published its schedule
  int64_t Ticks = 0;
  RetraceNanos NextTick = 0;
};

// The phase as the timer's flow last published it, read by another flow.
class RetracePhaseBoard {
 public:
  void Publish(const RetracePhase& phase) {
    std::lock_guard<std::mutex> lock(Mutex);
    Phase = phase;
  }
  RetracePhase Read() const {
    std::lock_guard<std::mutex> lock(Mutex);
    return Phase;
  }

 private:
  mutable std::mutex Mutex;
  RetracePhase Phase;
};

// The timer's loop: sleeps to each deadline and calls `tick` once per due
// tick, until SleepUntil says stop; after a pause the next tick comes one
// period after the resume. With a board, the phase is published at the
// start, after every tick (once the routine has returned) and after every
// restart, and marked not running when the loop ends.
void RunRetraceLoop(RetraceClockSource& clock, void (*tick)(), RetracePhaseBoard* board = nullptr);
