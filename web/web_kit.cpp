// The sound kit in the browser: the same libxmp, built for WebAssembly,
// mixes the ProTracker module at the page's audio rate (44100 Hz where the
// browser allows it) into blocks that the page's audio node asks for
// (WebAudioFill, web/library.js). The retrace timer has no thread of its
// own: the ticks that came due are delivered whenever the game's flow wakes
// from a yield, on the same absolute deadlines as on the desktop
// (platform/retrace_clock.h), so the rate does not drift, and a stall (a
// hidden tab, a pause) starts the schedule afresh instead of firing a burst.
#include <emscripten.h>
#include <unistd.h>
#include <xmp.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "platform/module_check.h"
#include "platform/platform.h"
#include "platform/retrace_clock.h"
#include "platform/shutdown.h"
#include "port/file_lookup.h"
#include "port/options.h"
#include "port/read_file.h"
#include "web/web.h"

extern "C" {
int mv_web_audio_open();
void mv_web_audio_resume();
}

struct KitModule {
  std::vector<uint8_t> Image;  // the file, kept while libxmp holds the module
};

namespace {

constexpr int kMixingRate = 44100;
// The most frames the page's audio node asks for at once.
constexpr int kLargestBlock = 16384;
// The format name libxmp's ProTracker loader gives: the kit is a MOD player.
constexpr const char* kProTrackerFormat = "Amiga Protracker/Compatible";

struct KitState {
  bool Open = false;
  int Rate = 0;  // the page's audio rate; 0: no audio, the music is silent
  xmp_context Xmp = nullptr;
  KitModule* Module = nullptr;
  KitModule* Playing = nullptr;
};
int kitVolume = 100;
KitState kit;
int16_t block[kLargestBlock * 2];

struct WebTimer {
  RetraceRoutine Routine = nullptr;
  bool Paused = false;
  RetraceSchedule Schedule{0};
};
WebTimer timer;

RetraceNanos NowNanos() { return static_cast<RetraceNanos>(emscripten_get_now() * 1e6); }

int ReadModuleFile(const char* name, std::vector<uint8_t>& image) {
  const int fd = OpenGameFile(name);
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
      return KitErrorOpenFile;
  }
}

// For the end of a run with the kit still open (a run-time error, a module
// that cannot be played): everything closed, so that the next run, which
// starts at the title screen in the same page, finds the kit as new.
void EmergencyStop() {
  if (timer.Routine != nullptr) {
    timer = WebTimer{};
    WebEndPause();
  }
  if (!kit.Open) return;
  if (kit.Playing) xmp_end_player(kit.Xmp);
  if (kit.Module) xmp_release_module(kit.Xmp);
  xmp_free_context(kit.Xmp);
  delete kit.Module;
  const int rate = kit.Rate;
  kit = KitState{};
  kit.Rate = rate;
}

}  // namespace

// The page's audio node asks for `frames` frames of signed 16-bit stereo;
// the result is where they are, or 0 for silence (no music, or paused).
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* WebAudioFill(int frames) {
  if (!kit.Playing || timer.Paused || frames <= 0 || frames > kLargestBlock) return nullptr;
  // -XMP_END (after the last position) leaves the buffer alone: silence.
  if (xmp_play_buffer(kit.Xmp, block, frames * 4, 0) != 0) return nullptr;
  return block;
}

namespace {
uint32_t ticksDelivered = 0;
}  // namespace

void WebDeliverTicks() {
  if (timer.Routine == nullptr || timer.Paused) return;
  const RetraceNanos now = NowNanos();
  while (timer.Routine != nullptr && timer.Schedule.TakeDueTick(now)) {
    ++ticksDelivered;
    timer.Routine();
  }
}

// Every retrace tick delivered since the page loaded, for the page's tests
// and the measuring script.
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t WebRetraceTicks() { return ticksDelivered; }

void WebAudioUnlock() {
  if (kit.Rate != 0) mv_web_audio_resume();
}

int KitSetDefaults() { return kit.Open ? KitErrorState : KitOk; }

int KitInit() {
  if (kit.Open) return KitErrorState;
  kit.Xmp = xmp_create_context();
  if (kit.Xmp == nullptr) return KitErrorOutOfMemory;
  if (!CommandLine.NoSound) {
    kit.Rate = mv_web_audio_open();
    if (kit.Rate == 0)
      PlatformWriteError("morvelin: this browser has no Web Audio; the music is silent");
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
  if (result == KitOk) {
    const long size = static_cast<long>(loaded->Image.size());
    xmp_test_info info{};
    if (CheckProTrackerModule(loaded->Image.data(), loaded->Image.size()) != ModuleCheck::Ok ||
        xmp_test_module_from_memory(loaded->Image.data(), size, &info) != 0 ||
        std::strcmp(info.type, kProTrackerFormat) != 0) {
      result = KitErrorInvalidModule;
    } else {
      const int error = xmp_load_module_from_memory(kit.Xmp, loaded->Image.data(), size);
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
  // After the last position the song starts again from its first.
  xmp_module_info moduleInfo{};
  xmp_get_module_info(kit.Xmp, &moduleInfo);
  if (moduleInfo.mod) moduleInfo.mod->rst = 0;
  kit.Module = loaded;
  *module = loaded;
  return KitOk;
}

int KitPlayModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Module || kit.Playing) return KitErrorState;
  if (xmp_start_player(kit.Xmp, kit.Rate != 0 ? kit.Rate : kMixingRate, 0) != 0)
    return KitErrorDevice;
  // The same part-way blend of the Amiga's hard left/right split as on the
  // desktop.
  xmp_set_player(kit.Xmp, XMP_PLAYER_MIX, 60);
  xmp_set_player(kit.Xmp, XMP_PLAYER_VOLUME, kitVolume);
  kit.Playing = module;
  return KitOk;
}

int KitStartTimer(uint16_t, RetraceRoutine before, RetraceRoutine start, RetraceRoutine during) {
  if (!kit.Open || timer.Routine != nullptr || before != nullptr || start != nullptr ||
      during == nullptr)
    return KitErrorState;
  timer.Routine = during;
  timer.Paused = false;
  timer.Schedule = RetraceSchedule(NowNanos());
  return KitOk;
}

bool KitTimerRunning() { return timer.Routine != nullptr; }

bool KitPause(bool pause) {
  if (timer.Routine == nullptr) return false;
  if (timer.Paused == pause) return true;
  // Ticks up to now still belong to the time before the pause.
  if (pause) WebDeliverTicks();
  timer.Paused = pause;
  // After the pause the next tick comes one period after the resume.
  if (!pause) timer.Schedule = RetraceSchedule(NowNanos());
  return true;
}

int KitStopTimer() {
  if (timer.Routine == nullptr) return KitErrorState;
  timer = WebTimer{};
  WebEndPause();
  return KitOk;
}

int KitStopModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Playing) return KitErrorState;
  kit.Playing = nullptr;
  xmp_end_player(kit.Xmp);
  return KitOk;
}

int KitFreeModule(KitModule* module) {
  if (!kit.Open || module == nullptr || module != kit.Module || kit.Playing) return KitErrorState;
  xmp_release_module(kit.Xmp);
  delete kit.Module;
  kit.Module = nullptr;
  return KitOk;
}

int KitClose() {
  if (!kit.Open || kit.Module != nullptr || timer.Routine != nullptr) return KitErrorState;
  xmp_free_context(kit.Xmp);
  // The page's audio node stays for the next run; it plays silence.
  const int rate = kit.Rate;
  kit = KitState{};
  kit.Rate = rate;
  return KitOk;
}

const char* KitLibraryVersion() { return xmp_version; }

void KitSetVolume(int volume) {
  kitVolume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  if (kit.Playing) xmp_set_player(kit.Xmp, XMP_PLAYER_VOLUME, kitVolume);
}
