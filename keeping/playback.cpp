// Watching a kept game: the replay engine's driver for the window.
#include "keeping/playback.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "keeping/replay.h"
#include "keeping/watch_clock.h"
#include "keeping/watch_keys.h"
#include "platform/platform.h"
#include "platform/port_screen.h"
#include "platform/present_pacer.h"
#include "port/startup.h"

PlaybackProgress LastPlayback;
void (*PlaybackWait)() = nullptr;

namespace {

using Clock = std::chrono::steady_clock;

// Ticks of the real retrace timer and the time of the last one: the pace of
// the playback. The recorded ticks themselves are given to RetraceTick by
// the game's own flow, each turn's before its keyboard step, once the watch
// clock says they are due.
std::atomic<uint32_t> paceTicks{0};
std::atomic<int64_t> lastPaceNanos{0};

int64_t NowNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

// The longest single wait, so that the watcher's keys are read often enough.
constexpr int64_t kLongestWaitNanos = 50'000'000;

struct WindowDriver final : ReplayDriver {
  WatchClock Watch;
  uint32_t PaceAtStart = 0;
  bool AnchorAfterSeek = false;
  bool StepDue = false;
  bool MusicMuted = false;
  std::string Name;
  std::string Status;

  uint64_t Pace() const {
    return static_cast<uint32_t>(paceTicks.load(std::memory_order_relaxed) - PaceAtStart);
  }

  void ApplyMusic() {
    const bool mute = Watch.Paused || Watch.Speed != WatchNormalSpeed;
    if (mute == MusicMuted) return;
    MusicMuted = mute;
    KitSetVolume(mute || RunMuted() ? 0 : RunVolume());
  }

  void Seek(ReplayEngine& engine, uint64_t tick) {
    engine.SeekToTick(tick);
    AnchorAfterSeek = true;
  }

  void TogglePause(const ReplayEngine& engine) {
    const bool pause = !Watch.Paused;
    Watch.SetPaused(pause, Pace(), engine.TicksDone());
    KitPause(pause);
    ApplyMusic();
  }

  // The watcher's keys, as the keyboard gives them while the window is
  // marked (never through the game's bindings); Esc stops.
  void TakeKeys(ReplayEngine& engine) {
    while (::KeyWaiting()) {
      const uint8_t code = ::ReadKeyCode();
      const KeyEntry key =
          code == ExtendedKeyCode ? KeyEntry::Scan(::ReadKeyCode()) : KeyEntry::Char(code);
      const uint64_t tenSeconds = TicksInSeconds(10);
      switch (WatchControlOf(key)) {
        case WatchControl::Stop:
          throw QuitRequest{};
        case WatchControl::Faster:
          Watch.SetSpeed(Watch.Speed + 1, Pace());
          break;
        case WatchControl::Slower:
          Watch.SetSpeed(Watch.Speed - 1, Pace());
          break;
        case WatchControl::NormalSpeed:
          Watch.SetSpeed(WatchNormalSpeed, Pace());
          break;
        case WatchControl::Pause:
          TogglePause(engine);
          break;
        case WatchControl::Step:
          if (!Watch.Paused) TogglePause(engine);
          StepDue = true;
          break;
        case WatchControl::SkipOn:
          Seek(engine, engine.TicksDone() + tenSeconds);
          break;
        case WatchControl::SkipBack:
          Seek(engine, engine.TicksDone() > tenSeconds ? engine.TicksDone() - tenSeconds : 0);
          break;
        case WatchControl::ToStart:
          engine.SeekToTurn(0);
          AnchorAfterSeek = true;
          break;
        case WatchControl::ToEnd:
          // The last turn is played with its frame, so the final picture
          // shows before the end.
          engine.SeekToTurn(engine.TotalTurns() > 0 ? engine.TotalTurns() - 1 : 0);
          AnchorAfterSeek = true;
          break;
        case WatchControl::None:
          break;
      }
    }
    ApplyMusic();
  }

  // Sleeps until the timer's count reaches `pace`: the time of its last
  // tick and the period say when, at most kLongestWaitNanos from now.
  static void WaitForPace(uint64_t pace, uint64_t now) {
    if (PlaybackWait != nullptr) {
      PlaybackWait();
      return;
    }
    const int64_t at = NowNanos();
    int64_t deadline = at + kLongestWaitNanos;
    if (pace != UINT64_MAX && pace > now) {
      const uint64_t owed = pace - now;
      const int64_t last = lastPaceNanos.load(std::memory_order_relaxed);
      if (owed < 1000) {
        // A little past the tick itself, so that it has surely come.
        const int64_t due = last + static_cast<int64_t>(owed) * RetracePeriodNanos + 500'000;
        if (due < deadline) deadline = due;
      }
    }
    if (deadline < at + 500'000) deadline = at + 500'000;
    std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - at));
  }

  void ShowStatus(const ReplayEngine& engine) {
    std::string text =
        ClockText(engine.TicksDone()) + " / " + ClockText(engine.TotalTicks()) + "  " +
        (Watch.Paused ? std::string("PAUSED") : WatchSpeedNames[Watch.Speed]) + "  " +
        std::to_string(Game.LinesCleared) + (Game.LinesCleared == 1 ? " row" : " rows");
    if (text == Status) return;
    Status = text;
    PlatformStatusLine(text.c_str());
  }

  void Progress(const ReplayEngine& engine) {
    LastPlayback.Ticks = engine.TicksDone();
    LastPlayback.Lines = Game.LinesCleared;
  }

  void BeforeTurn(ReplayEngine& engine) override {
    if (AnchorAfterSeek) {
      AnchorAfterSeek = false;
      Watch.MoveTo(engine.TicksDone(), Pace());
    }
    const uint64_t due = engine.TicksDone() + engine.NextTurnTicks();
    for (;;) {
      TakeKeys(engine);
      ShowStatus(engine);
      Progress(engine);
      if (engine.Seeking() || AnchorAfterSeek) return;
      if (StepDue) {
        StepDue = false;
        return;
      }
      const uint64_t now = Pace();
      if (Watch.Due(now) >= due) return;
      WaitForPace(Watch.PaceFor(due), now);
    }
  }

  // Frames are skipped while the playback runs behind the clock: at a high
  // speed, or for a game recorded at a higher frame rate than this display
  // shows. Each frame the display shows is the game as it stands then.
  bool DrawsFrame(const ReplayEngine& engine) override {
    return Watch.Due(Pace()) <= engine.TicksDone() + 2;
  }

  void Restarted() override { AnchorAfterSeek = true; }
};

}  // namespace

void PlaybackPaceTick() {
  lastPaceNanos.store(NowNanos(), std::memory_order_relaxed);
  paceTicks.fetch_add(1, std::memory_order_relaxed);
}

bool PlayBackGame(const Recording& recording, const std::string& name, std::string& why) {
  WindowDriver driver;
  driver.Name = name;
  driver.PaceAtStart = paceTicks.load(std::memory_order_relaxed);
  LastPlayback = PlaybackProgress{};
  ReplayEngine engine(recording);
  LastPlayback.TotalTicks = engine.TotalTicks();
  PlatformWatching(name.c_str());
  struct EndMark {
    WindowDriver& Driver;
    ~EndMark() {
      PlatformStatusLine("");
      PlatformWatching(nullptr);
      if (Driver.MusicMuted) KitSetVolume(RunMuted() ? 0 : RunVolume());
      if (Driver.Watch.Paused) KitPause(false);
    }
  } endMark{driver};
  ReplayResult result;
  try {
    result = engine.Play(driver, RetraceTick);
  } catch (const QuitRequest&) {
    LastPlayback.Ticks = engine.TicksDone();
    LastPlayback.Lines = Game.LinesCleared;
    throw;
  }
  LastPlayback.Ticks = engine.TicksDone();
  LastPlayback.Lines = Game.LinesCleared;
  LastPlayback.Finished = true;
  // A recorded game that was cut short is watched to where it was.
  why = result.Why;
  return result.End != ReplayEnd::Mismatch;
}

std::string WatchedLine(const std::string& name, const PlaybackProgress& progress,
                        int32_t recordedLines) {
  auto rows = [](int32_t n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
  if (progress.Finished)
    return "You watched " + name + " to the end: " + rows(progress.Lines) + ".";
  return "You watched " + name + " to " + ClockText(progress.Ticks) + " of " +
         ClockText(progress.TotalTicks) + ": " + rows(progress.Lines) + " so far, " +
         std::to_string(recordedLines) + " at the end.";
}
