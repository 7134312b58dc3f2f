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

  // Whether another flow can move the end of SleepUntil's sleep later
  // without waking the sleeper (RetraceTimerFlow::FireDue needs it).
  virtual bool CanMoveWake() const { return false; }
  // The sleep under way, or the next one, ends no earlier than `deadline`
  // (nor than its own deadline).
  virtual void MoveWake(RetraceNanos /*deadline*/) {}
  // True while no tick may fire: the timer is paused or stopping.
  virtual bool Holding() { return false; }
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

// How long after a tick is due the timer's flow fires it when the game's
// flow said it would and has not come: room for the game's flow to wake a
// little late.
constexpr RetraceNanos RetraceClaimMargin = 2'000'000;

// The timer: its schedule, fired by the timer's own flow (Run) and, while
// the game's flow waits for each tick in step with the present, by that
// flow at the tick's deadline (FireDue). Then the timer's flow sleeps on
// through every tick the game's flow fires, and a tick costs one wake-up
// instead of two (one per flow). A tick the game's flow does not come for
// (its turn ran long, or it stopped waiting) the timer's flow fires
// RetraceClaimMargin after its deadline, and every later one on time until
// the game's flow comes again. Either way each tick fires once, from one
// flow at a time, in the order of the schedule.
class RetraceTimerFlow {
 public:
  RetraceTimerFlow(RetraceClockSource& clock, void (*tick)(), RetracePhaseBoard* board = nullptr)
      : Clock(clock), Tick(tick), Board(board), Schedule(0) {}
  // The timer's loop: sleeps to each deadline and calls `tick` once per
  // due tick, until SleepUntil says stop; after a pause the next tick comes
  // one period after the resume. With a board, the phase is published at
  // the start, after every tick (once the routine has returned) and after
  // every restart, and marked not running when the loop ends.
  void Run();
  // From the game's flow, at `now`: fires the tick (or ticks) due, unless
  // the timer is not running or is held, and takes the next tick on itself
  // (the timer's flow sleeps until RetraceClaimMargin after it). True when
  // a tick was fired here. Does nothing with a clock whose sleeps cannot be
  // moved.
  bool FireDue(RetraceNanos now);

 private:
  bool FireDueLocked(RetraceNanos now);
  void PublishLocked();

  RetraceClockSource& Clock;
  void (*Tick)();
  RetracePhaseBoard* Board;
  std::mutex Mutex;  // the schedule and the count; held while the routine runs
  RetraceSchedule Schedule;
  int64_t Ticks = 0;
  bool Running = false;
};

// The timer's loop alone (RetraceTimerFlow::Run), for a timer no other
// flow fires.
void RunRetraceLoop(RetraceClockSource& clock, void (*tick)(), RetracePhaseBoard* board = nullptr);
