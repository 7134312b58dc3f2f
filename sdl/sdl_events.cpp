// The real platform's event pump: the one place that takes SDL's events.
// Window events go to the video side, the window's close to the process
// side, keys and controllers to the input side, which maps them and queues
// the game's keys. The platform's own keys are acted on here, before the
// game's key buffer: Alt+Enter, pause, volume and mute.
#include <SDL.h>

#include <chrono>
#include <string>

#include "platform/pause.h"
#include "platform/platform.h"
#include "platform/text_screen.h"
#include "port/settings.h"
#include "port/startup.h"
#include "sdl/sdl_input.h"
#include "sdl/sdl_platform.h"
#include "sdl/sdl_screenshot.h"
#include "sdl/sdl_settings.h"
#include "sdl/sdl_setup.h"

namespace {

// One volume key press moves the volume this far (out of 100).
constexpr int kVolumeStep = 10;

// A change of the settings is written once it has stood this long (a held
// volume key or a window being dragged larger makes many), and at the end.
constexpr uint64_t kSettingsQuiet = 500;

// How long the volume notice stays over the picture.
constexpr uint64_t kNoticeMs = 1500;

// The shortest time between two pumps of the display's events, but for the
// present's own: half a retrace period.
constexpr std::chrono::microseconds kPollSpacing{7134};

struct EventsState {
  std::chrono::steady_clock::time_point LastPoll{};
  PauseState Pause;
  uint64_t SettingsPendingSince = 0;  // 0: nothing waits
  uint64_t Presses = 0;
  std::string Notice;  // the volume's, shown until NoticeUntil
  uint64_t NoticeUntil = 0;
  std::string Shown;  // the overlay's text now, empty for none
};
EventsState events;

bool EventsRunning() { return SDL_WasInit(SDL_INIT_EVENTS) != 0; }

void ApplyPause(PauseChange change) {
  if (change == PauseChange::None) return;
  const bool pause = change == PauseChange::Pause;
  if (!KitPause(pause)) {
    events.Pause.Paused = false;  // no game to pause
    return;
  }
  // Keys pressed to pause and resume, or while paused, never reach the game.
  SdlInputDropKeys();
}

void Step(PauseInput input) {
  ApplyPause(StepPause(events.Pause, input, KitTimerRunning(), Settings.PauseOnFocusLoss));
}

// The overlay: the volume notice while it lasts, else "PAUSED" while paused.
void UpdateOverlay() {
  std::string want;
  if (!events.Notice.empty() && SDL_GetTicks64() < events.NoticeUntil) {
    want = events.Notice;
  } else if (events.Pause.Paused) {
    want = "PAUSED";
  } else if (!SdlStatusText().empty()) {
    want = "\n" + SdlStatusText();  // the status line, at the bottom
  }
  if (want == events.Shown || SdlVideoWindow() == nullptr) return;
  events.Shown = want;
  if (want.empty()) {
    SdlVideoSetOverlay(nullptr, 0, 0);
    return;
  }
  const OverlayMask mask =
      want[0] == '\n' ? SdlStatusMask(want.substr(1)) : RenderOverlayText(want);
  SdlVideoSetOverlay(mask.Values.data(), mask.Width, mask.Height);
}

void ShowVolume() {
  events.Notice = RunMuted() ? std::string("MUTE") : "VOLUME " + std::to_string(RunVolume()) + "%";
  events.NoticeUntil = SDL_GetTicks64() + kNoticeMs;
}

void OnPlatformKeys(const InputAction& action) {
  if (action.Press) ++events.Presses;
  if (action.ToggleFullscreen) {
    SdlVideoToggleFullscreen();
  }
  if (action.Screenshot) SdlTakeScreenshot();
  if (action.Volume != 0) {
    ChangeVolume(RunVolume() + action.Volume * kVolumeStep);
    if (RunMuted()) ChangeMute(false);
  }
  if (action.Mute) ChangeMute(!RunMuted());
  if (action.Volume != 0 || action.Mute) ShowVolume();
  if (action.Pause) {
    Step(PauseInput::PauseKey);
  } else if (action.Press) {
    Step(PauseInput::Press);
  }
}

void HandleEvent(const SDL_Event& event) {
  // A page of setup or the list of kept games takes the player's input.
  if (SdlPortScreenEvent(event)) return;
  switch (event.type) {
    case SDL_QUIT:
      SdlRequestQuit();
      return;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          SdlRequestQuit();
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          Step(PauseInput::FocusLost);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Step(PauseInput::FocusGained);
          break;
        default:
          break;
      }
      SdlVideoWindowEvent(event.window);
      return;
    case SDL_MOUSEBUTTONDOWN:
      ++events.Presses;
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      SdlVideoRenderReset(event.type == SDL_RENDER_DEVICE_RESET);
      return;
    default:
      break;
  }
  // A key pressed while paused is not the game's, even when it resumes.
  const bool paused = events.Pause.Paused;
  InputAction action = SdlInputEvent(event, !paused);
  OnPlatformKeys(action);
}

// One pump of the display's events (unless `askDisplay` is false), then
// everything queued, taken without pumping again (SDL_PollEvent pumps at
// every call).
void PollAll(bool askDisplay = true) {
  if (!EventsRunning()) return;
  if (askDisplay) {
    events.LastPoll = std::chrono::steady_clock::now();
    SDL_PumpEvents();
  }
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    HandleEvent(event);
  }
}

}  // namespace

void SdlPumpEvents(bool mayWait, bool now) {
  PollAll(now || std::chrono::steady_clock::now() - events.LastPoll >= kPollSpacing);
  // The game stopped: a pause cannot outlive it.
  if (events.Pause.Paused && !KitTimerRunning()) events.Pause = PauseState{};
  UpdateOverlay();
  while (mayWait && events.Pause.Paused && !PlatformQuitRequested()) {
    SdlVideoFlushReshow();
    SdlWaitForEvents();
    PollAll();
    UpdateOverlay();
  }
  UpdateOverlay();
  if (!events.Pause.Paused) SdlInputRepeat();
  SdlVideoFlushReshow();
  SdlVideoFlushFrameLog(false);
  SdlRememberPlacement();
  if (SettingsFile.Dirty) {
    const uint64_t now = SDL_GetTicks64();
    if (events.SettingsPendingSince == 0) {
      events.SettingsPendingSince = now;
    } else if (now - events.SettingsPendingSince >= kSettingsQuiet) {
      events.SettingsPendingSince = 0;
      SaveSettings();
    }
  }
}

void SdlWaitForEvents(uint64_t longest) {
  uint64_t wait = longest;
  if (uint64_t w = SdlInputRepeatWait(); w < wait) wait = w;
  if (uint64_t w = SdlVideoReshowWait(); w < wait) wait = w;
  SdlVideoFlushFrameLog(true);
  if (EventsRunning()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, static_cast<int>(wait))) HandleEvent(event);
  } else {
    SDL_Delay(static_cast<Uint32>(wait));
  }
}

bool SdlPaused() { return events.Pause.Paused; }

uint64_t SdlPresses() { return events.Presses; }
