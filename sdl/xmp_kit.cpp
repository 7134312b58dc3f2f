// The sound kit on libxmp and SDL audio: the ProTracker module plays through
// an SDL audio callback at 44100 Hz, signed 16-bit stereo, looping from the
// start after its last position; the retrace timer is a thread of its own
// that calls the game's routine 70.086 times a second on absolute deadlines
// (platform/retrace_clock.h), except for the ticks the present fires itself
// while it waits for them in step: the thread then sleeps on a timerfd
// whose expiry the present moves on, and is not woken at all. No audio device at all is not a
// failure: like the kit's "No Sound" device, the music is then silent and one line on standard
// error says so.
#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#if defined(__linux__)
#include <sys/timerfd.h>
#endif
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/module_check.h"
#include "platform/platform.h"
#include "platform/retrace_clock.h"
#include "platform/shutdown.h"
#include "port/file_lookup.h"
#include "port/options.h"
#include "port/read_file.h"
#include "sdl/sdl_platform.h"

struct KitModule {
  std::vector<uint8_t> Image;  // the file, kept while libxmp holds the module
};

namespace {

constexpr int kMixingRate = 44100;
constexpr int kBufferFrames = 1024;  // 23 ms at 44100 Hz
// The format name libxmp's ProTracker loader gives: the kit is a MOD player,
// so modules that other loaders recognise (S3M, XM, IT, ...) are refused.
constexpr const char* kProTrackerFormat = "Amiga Protracker/Compatible";

struct KitState {
  bool Open = false;
  bool AudioSubsystem = false;
  SDL_AudioDeviceID Device = 0;  // 0: no device, the music is silent
  xmp_context Xmp = nullptr;
  KitModule* Module = nullptr;  // loaded into Xmp
  KitModule* Playing = nullptr;
  // Read by the audio callback, which SDL runs with the device locked;
  // written only with the device locked.
  bool CallbackPlays = false;
  // While the game is paused the main flow holds the device's lock, so
  // that SDL's audio thread waits for it instead of waking for every
  // buffer to write silence.
  bool Held = false;
};
// Outlives the kit's open and close, like the player's choice it holds.
int kitVolume = 100;
KitState kit;

void AudioCallback(void*, Uint8* stream, int length) {
  if (!kit.CallbackPlays || xmp_play_buffer(kit.Xmp, stream, length, 0) != 0) {
    // Not playing, or the player ended (-XMP_END leaves the buffer alone).
    std::memset(stream, 0, static_cast<size_t>(length));
  }
}

// Lets SDL's audio thread go on again (before the device may be closed,
// which waits for that thread).
void ReleaseAudioThread() {
  if (!kit.Held) return;
  kit.Held = false;
  SDL_UnlockAudioDevice(kit.Device);
}

void SetCallbackPlays(bool plays) {
  if (kit.Device == 0) return;
  SDL_LockAudioDevice(kit.Device);
  kit.CallbackPlays = plays;
  SDL_UnlockAudioDevice(kit.Device);
}

// While the audio device is looked for, the audio libraries' own messages
// (ALSA prints eight lines on a machine without sound hardware) go into a
// file in memory instead of standard error. When a device opens they are
// passed on as they came; when none does, the kit's one line says it all and
// they are dropped.
struct HeldMessages {
  int Saved = -1;  // the real standard error
  int Held = -1;   // the file in memory that stands in for it

  void Start() {
    std::fflush(stderr);
    Held = memfd_create("morvelin-audio-messages", MFD_CLOEXEC);
    if (Held < 0) return;
    Saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (Saved < 0 || dup2(Held, STDERR_FILENO) < 0) {
      if (Saved >= 0) close(Saved);
      close(Held);
      Saved = Held = -1;
    }
  }
  void End(bool passOn) {
    if (Held < 0) return;
    std::fflush(stderr);
    dup2(Saved, STDERR_FILENO);
    close(Saved);
    if (passOn && lseek(Held, 0, SEEK_SET) == 0) {
      char chunk[4096];
      ssize_t n;
      while ((n = read(Held, chunk, sizeof chunk)) > 0) {
        if (write(STDERR_FILENO, chunk, static_cast<size_t>(n)) != n) break;
      }
    }
    close(Held);
    Saved = Held = -1;
  }
};

// Opens the SDL audio device; false (and the music stays silent) when there
// is none.
bool OpenAudio(const char*& reason) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the platform's own, see sdl_process.cpp
  HeldMessages messages;
  messages.Start();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    messages.End(false);
    reason = SDL_GetError();
    return false;
  }
  kit.AudioSubsystem = true;
  SDL_AudioSpec want{};
  want.freq = kMixingRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kBufferFrames;
  want.callback = AudioCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts if the hardware wants another format.
  kit.Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  messages.End(kit.Device != 0);
  if (kit.Device == 0) {
    reason = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    kit.AudioSubsystem = false;
    return false;
  }
  return true;
}

void CloseAudio() {
  ReleaseAudioThread();
  if (kit.Device != 0) SDL_CloseAudioDevice(kit.Device);  // waits for the callback to finish
  kit.Device = 0;
  kit.CallbackPlays = false;
  if (kit.AudioSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  kit.AudioSubsystem = false;
}

// ---------------------------------------------------------------- the timer

struct RetraceTimer {
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stop = false;
  // A pause: the thread waits in SleepUntil until it ends. Firing is true
  // while the thread is between two sleeps (calling the routine), so that
  // a pause can wait until no call is under way.
  bool Paused = false;
  bool Resumed = false;
  bool Firing = false;
  std::condition_variable Idle;
  // The thread sleeps on a timer of the system whose expiry the game's flow
  // can move later without waking it (-1: none to be had, the sleeps are
  // timed waits and the game's flow never fires ticks).
  int TimerFd = -1;
  RetraceNanos Moved = 0;  // the latest end of sleep the game's flow asked for
  RetraceClockSource* Clock = nullptr;
  RetraceTimerFlow* Flow = nullptr;
  std::thread Thread;
};
RetraceTimer* timer = nullptr;  // while it runs; never a static object, so exit() finds no thread
// Where the timer's schedule stands, for the present to keep in step.
RetracePhaseBoard timerPhase;

// Sets the timer's expiry to `at` (absolute, monotonic clock); 0 or less:
// at once.
void ArmTimerFd(int fd, RetraceNanos at) {
#if defined(__linux__)
  itimerspec expiry{};
  if (at <= 0) {
    expiry.it_value.tv_nsec = 1;
    timerfd_settime(fd, 0, &expiry, nullptr);
    return;
  }
  expiry.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  expiry.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
  timerfd_settime(fd, TFD_TIMER_ABSTIME, &expiry, nullptr);
#else
  (void)fd;
  (void)at;
#endif
}

// Ends the timer's sleep at once (a stop or a pause was asked for).
void WakeTimerNow(RetraceTimer& t) {
  if (t.TimerFd >= 0) ArmTimerFd(t.TimerFd, 0);
  t.Wake.notify_all();
}

struct SteadyClock final : RetraceClockSource {
  explicit SteadyClock(RetraceTimer& t) : Timer(t) {}
  RetraceNanos Now() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  bool SleepUntil(RetraceNanos deadline) override {
    std::unique_lock<std::mutex> lock(Timer.Mutex);
    Timer.Firing = false;
    Timer.Idle.notify_all();
    if (Timer.TimerFd >= 0) {
      if (!Timer.Stop && !Timer.Paused) {
        ArmTimerFd(Timer.TimerFd, std::max(deadline, Timer.Moved));
        lock.unlock();
        // Returns at the expiry, however often it was moved meanwhile.
        uint64_t expiries = 0;
        while (read(Timer.TimerFd, &expiries, sizeof expiries) < 0 && errno == EINTR) {
        }
        lock.lock();
      }
    } else {
      std::chrono::steady_clock::time_point at{std::chrono::nanoseconds(deadline)};
      Timer.Wake.wait_until(lock, at, [this] { return Timer.Stop || Timer.Paused; });
    }
    if (Timer.Paused) Timer.Wake.wait(lock, [this] { return Timer.Stop || !Timer.Paused; });
    Timer.Firing = !Timer.Stop;
    return !Timer.Stop;
  }
  bool TakeResumed() override {
    std::lock_guard<std::mutex> lock(Timer.Mutex);
    bool resumed = Timer.Resumed;
    Timer.Resumed = false;
    return resumed;
  }
  bool CanMoveWake() const override { return Timer.TimerFd >= 0; }
  void MoveWake(RetraceNanos deadline) override {
    std::lock_guard<std::mutex> lock(Timer.Mutex);
    if (Timer.Stop || Timer.Paused) return;
    Timer.Moved = deadline;
    ArmTimerFd(Timer.TimerFd, deadline);
  }
  bool Holding() override {
    std::lock_guard<std::mutex> lock(Timer.Mutex);
    return Timer.Stop || Timer.Paused;
  }
  RetraceTimer& Timer;
};

void StopTimerThread() {
  if (timer == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(timer->Mutex);
    timer->Stop = true;
    WakeTimerNow(*timer);
  }
  timer->Thread.join();
  delete timer->Flow;
  delete timer->Clock;
  if (timer->TimerFd >= 0) close(timer->TimerFd);
  delete timer;
  timer = nullptr;
}

// For PlatformExit while the kit is still open (a run-time error, say).
void EmergencyStop() {
  StopTimerThread();
  if (kit.Open) {
    CloseAudio();
    if (kit.Playing) xmp_end_player(kit.Xmp);
    if (kit.Module) xmp_release_module(kit.Xmp);
    xmp_free_context(kit.Xmp);
    delete kit.Module;
    kit = KitState{};
  }
}

// Reads the whole module file, looked up like the data file (only a regular
// file is taken, at most LargestGameFile of it); memory that cannot be had
// is the kit's "Not enough memory".
int ReadModuleFile(const char* name, std::vector<uint8_t>& image) {
  int fd = -1;
  try {
    fd = OpenGameFile(name);
  } catch (const std::bad_alloc&) {
    return KitErrorOutOfMemory;
  }
  if (fd < 0) return KitErrorOpenFile;
  const FileReadResult read = ReadWholeDescriptor(fd, LargestGameFile, image);
  close(fd);
  switch (read.Status) {
    case ReadStatus::Ok:
      return KitOk;
    case ReadStatus::TooLarge:
      return KitErrorInvalidModule;
    case ReadStatus::OutOfMemory:
      return KitErrorOutOfMemory;
    default:
      return KitErrorOpenFile;  // a directory, say: the kit cannot read it
  }
}

}  // namespace

int KitSetDefaults() {
  if (kit.Open) return KitErrorState;
  return KitOk;
}

int KitInit() {
  if (kit.Open) return KitErrorState;
  kit.Xmp = xmp_create_context();
  if (kit.Xmp == nullptr) return KitErrorOutOfMemory;
  const char* reason = "";
  if (CommandLine.NoSound) {
    // Asked for: no device, no report; the timer runs as always.
  } else if (!OpenAudio(reason)) {
    char line[512];
    std::snprintf(line, sizeof line, "morvelin: no sound device (%s); the music is silent",
                  reason && *reason ? reason : "none found");
    PlatformWriteError(line);
  }
  kit.Open = true;
  AddShutdownStep(EmergencyStop);
  return KitOk;
}

int KitLoadModule(const char* name, KitModule** module) {
  if (module) *module = nullptr;
  if (!kit.Open || module == nullptr || kit.Module != nullptr) return KitErrorState;
  auto* loaded = new (std::nothrow) KitModule;
  if (loaded == nullptr) return KitErrorOutOfMemory;
  int result = ReadModuleFile(name, loaded->Image);
  xmp_test_info info{};
  if (result == KitOk) {
    long size = static_cast<long>(loaded->Image.size());
    // Only a file laid out as a 31-instrument ProTracker module reaches
    // libxmp, whose probe then stops at its ProTracker loader: the other
    // loaders' tests never read a file of the player's.
    if (CheckProTrackerModule(loaded->Image.data(), loaded->Image.size()) != ModuleCheck::Ok ||
        xmp_test_module_from_memory(loaded->Image.data(), size, &info) != 0 ||
        std::strcmp(info.type, kProTrackerFormat) != 0) {
      result = KitErrorInvalidModule;
    } else {
      int error = xmp_load_module_from_memory(kit.Xmp, loaded->Image.data(), size);
      if (error == -XMP_ERROR_SYSTEM) {
        result = KitErrorOutOfMemory;
      } else if (error != 0) {
        result = KitErrorInvalidModule;
      }
    }
  }
  if (result != KitOk) {
    delete loaded;
    return result;
  }
  // After the last position the song starts again from its first, whatever
  // restart position the file names (Noisetracker files carry one).
  xmp_module_info moduleInfo{};
  xmp_get_module_info(kit.Xmp, &moduleInfo);
  if (moduleInfo.mod) moduleInfo.mod->rst = 0;
  if (moduleInfo.mod && moduleInfo.mod->len == 0) {
    // A valid module that names no positions plays nothing at all.
    char line[512];
    std::snprintf(line, sizeof line,
                  "morvelin: the module %s has a song length of 0; the music is silent", name);
    PlatformWriteError(line);
  }
  kit.Module = loaded;
  *module = loaded;
  return KitOk;
}

int KitPlayModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Module || kit.Playing) return KitErrorState;
  if (xmp_start_player(kit.Xmp, kMixingRate, 0) != 0) return KitErrorDevice;
  // The Amiga's hard left/right channel split is tiring on headphones: blend
  // the two sides part-way, as players of these modules usually do.
  xmp_set_player(kit.Xmp, XMP_PLAYER_MIX, 60);
  xmp_set_player(kit.Xmp, XMP_PLAYER_VOLUME, kitVolume);
  kit.Playing = module;
  SetCallbackPlays(true);
  if (kit.Device != 0) SDL_PauseAudioDevice(kit.Device, 0);
  return KitOk;
}

int KitStartTimer(uint16_t, RetraceRoutine before, RetraceRoutine start, RetraceRoutine during) {
  // The sync value stands for the display's frame period; the thread keeps
  // to the 320 x 200 mode's 70.086 Hz itself.
  if (!kit.Open || timer != nullptr || before != nullptr || start != nullptr || during == nullptr)
    return KitErrorState;
  timer = new (std::nothrow) RetraceTimer;
  if (timer == nullptr) return KitErrorOutOfMemory;
#if defined(__linux__)
  timer->TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
#endif
  auto* clock = new (std::nothrow) SteadyClock(*timer);
  timer->Clock = clock;
  timer->Flow = clock ? new (std::nothrow) RetraceTimerFlow(*clock, during, &timerPhase) : nullptr;
  int result = timer->Flow ? KitOk : KitErrorOutOfMemory;
  if (result == KitOk) {
    try {
      timer->Thread = std::thread([t = timer] { t->Flow->Run(); });
    } catch (const std::bad_alloc&) {
      result = KitErrorOutOfMemory;
    } catch (...) {
      result = KitErrorTimer;  // no thread to be had
    }
  }
  if (result != KitOk) {
    delete timer->Flow;
    delete clock;
    if (timer->TimerFd >= 0) close(timer->TimerFd);
    delete timer;
    timer = nullptr;
  }
  return result;
}

bool KitTimerRunning() { return timer != nullptr; }

RetracePhase SdlRetracePhase() { return timerPhase.Read(); }

bool SdlFireDueTick(RetraceNanos now) {
  return timer != nullptr && timer->Flow != nullptr && timer->Flow->FireDue(now);
}

bool SdlTicksFiredInStep() { return timer != nullptr && timer->TimerFd >= 0; }

bool KitPause(bool pause) {
  if (timer == nullptr) return false;
  {
    std::unique_lock<std::mutex> lock(timer->Mutex);
    if (timer->Paused == pause) return true;
    timer->Paused = pause;
    // The schedule starts afresh from the resume, whichever flow comes first.
    if (!pause) timer->Resumed = true;
    WakeTimerNow(*timer);
    // No call of the routine is under way once this returns.
    if (pause) timer->Idle.wait(lock, [] { return !timer->Firing; });
  }
  if (kit.Device != 0 && kit.Playing) {
    if (pause) {
      // Silence from the next buffer on, then the audio thread is held at
      // its next one: the music stops where it stood, as before, and the
      // device simply runs dry of silence.
      SDL_PauseAudioDevice(kit.Device, 1);
      SDL_LockAudioDevice(kit.Device);
      kit.Held = true;
    } else {
      ReleaseAudioThread();
      SDL_PauseAudioDevice(kit.Device, 0);
    }
  }
  return true;
}

int KitStopTimer() {
  if (timer == nullptr) return KitErrorState;
  StopTimerThread();
  return KitOk;
}

int KitStopModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Playing) return KitErrorState;
  ReleaseAudioThread();
  SetCallbackPlays(false);
  if (kit.Device != 0) SDL_PauseAudioDevice(kit.Device, 1);
  xmp_end_player(kit.Xmp);
  kit.Playing = nullptr;
  return KitOk;
}

int KitFreeModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Module || kit.Playing) return KitErrorState;
  xmp_release_module(kit.Xmp);
  delete kit.Module;
  kit.Module = nullptr;
  return KitOk;
}

const char* KitLibraryVersion() { return xmp_version; }

void KitSetVolume(int volume) {
  kitVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  if (!kit.Playing) return;
  if (kit.Device != 0) SDL_LockAudioDevice(kit.Device);
  xmp_set_player(kit.Xmp, XMP_PLAYER_VOLUME, kitVolume);
  if (kit.Device != 0) SDL_UnlockAudioDevice(kit.Device);
}

int KitClose() {
  if (!kit.Open || kit.Module != nullptr || timer != nullptr) return KitErrorState;
  CloseAudio();
  xmp_free_context(kit.Xmp);
  kit = KitState{};
  return KitOk;
}
