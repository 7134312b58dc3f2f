// The browser's input and the game's yields. Keys, focus and visibility
// come through html5.h callbacks, which the browser runs between two yields
// of the game's flow, and controllers are read once a frame; keys go into
// the same 16-key buffer as on the desktop, the platform's own keys
// (Alt+Enter, Pause, volume, mute) are acted on here, and the pause follows
// the desktop's rules (platform/pause.h): a hidden tab or a window without
// focus pauses the game, PAUSED shows over the picture, and any key resumes
// it once the page is back.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <string>
#include <string_view>

#include "platform/key_buffer.h"
#include "platform/pause.h"
#include "platform/platform.h"
#include "platform/text_screen.h"
#include "port/settings.h"
#include "port/startup.h"
#include "web/web.h"

extern "C" {
void mv_web_wait_frame();
void mv_web_wait_time(int ms);
void mv_web_toggle_fullscreen();
}

namespace {

// One volume key press moves the volume this far (out of 100).
constexpr int kVolumeStep = 10;
// How long the volume notice stays over the picture.
constexpr double kNoticeMs = 1500;
// A change of the settings is written once it has stood this long.
constexpr double kSettingsQuietMs = 500;
// The longest the game's flow may run without letting the browser run.
constexpr double kLongestBusyMs = 8;

struct InputState {
  bool Started = false;
  KeyBuffer Keys;
  PauseState Pause;
  uint64_t Presses = 0;
  double LastYield = 0;
  std::string Notice;
  double NoticeUntil = 0;
  std::string Shown;  // the overlay's text now, empty for none
  double SettingsPendingSince = 0;
};
InputState input;

void ApplyPause(PauseChange change) {
  if (change == PauseChange::None) return;
  if (!KitPause(change == PauseChange::Pause)) {
    input.Pause.Paused = false;  // no game to pause
    return;
  }
  // Keys pressed to pause and resume, or while paused, never reach the game.
  input.Keys.Clear();
}

void Step(PauseInput what) {
  ApplyPause(StepPause(input.Pause, what, KitTimerRunning(), Settings.PauseOnFocusLoss));
}

void UpdateOverlay() {
  std::string want;
  if (!input.Notice.empty() && emscripten_get_now() < input.NoticeUntil) {
    want = input.Notice;
  } else if (input.Pause.Paused) {
    want = "PAUSED";
  }
  if (want == input.Shown || !WebGraphicsOpen()) return;
  input.Shown = want;
  if (want.empty()) {
    WebSetOverlay(nullptr, 0, 0);
    return;
  }
  const OverlayMask mask = RenderOverlayText(want);
  WebSetOverlay(mask.Values.data(), mask.Width, mask.Height);
}

void ShowVolume() {
  input.Notice = RunMuted() ? std::string("MUTE") : "VOLUME " + std::to_string(RunVolume()) + "%";
  input.NoticeUntil = emscripten_get_now() + kNoticeMs;
  UpdateOverlay();
}

// One key's or controller button's meaning, acted on.
void Act(const WebKeyAction& a) {
  if (a.Press) {
    ++input.Presses;
    WebAudioUnlock();
  }
  if (a.ToggleFullscreen) mv_web_toggle_fullscreen();
  if (a.Volume != 0) {
    ChangeVolume(RunVolume() + a.Volume * kVolumeStep);
    if (RunMuted()) ChangeMute(false);
  }
  if (a.Mute) ChangeMute(!RunMuted());
  if (a.Volume != 0 || a.Mute) ShowVolume();
  // A key pressed while paused is not the game's, even when it resumes.
  const bool paused = input.Pause.Paused;
  if (a.Pause) {
    Step(PauseInput::PauseKey);
  } else if (a.Press) {
    Step(PauseInput::Press);
  }
  if (a.HasKey && !paused && !input.Pause.Paused) input.Keys.Push(a.Key);
  UpdateOverlay();
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* event, void*) {
  const WebKeyAction a = MapWebKey(event->key, event->code, event->ctrlKey, event->altKey,
                                   event->metaKey, event->repeat);
  if (a.Browser) return EM_FALSE;
  Act(a);
  return EM_TRUE;
}

// Controllers are read once a frame (the browser sends no events for their
// buttons); a held direction repeats as a held key does.
constexpr int kPads = 4;
constexpr double kRepeatDelayMs = 250;
constexpr double kRepeatIntervalMs = 60;
struct PadsState {
  WebPadState Last[kPads];
  uint8_t Held = 0;  // the direction held on any controller, 0 for none
  double NextRepeat = 0;
};
PadsState pads;

void PollPads() {
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  uint8_t held = 0;
  for (int i = 0; i < count && i < kPads; ++i) {
    EmscriptenGamepadEvent g;
    WebPadState now;
    if (emscripten_get_gamepad_status(i, &g) == EMSCRIPTEN_RESULT_SUCCESS && g.connected &&
        std::string_view(g.mapping) == "standard") {
      for (int b = 0; b < g.numButtons && b < 32; ++b)
        if (g.digitalButton[b]) now.Buttons |= 1u << b;
      if (g.numAxes >= 2) {
        now.StickX = WebStickDirection(g.axis[0], pads.Last[i].StickX);
        now.StickY = WebStickDirection(g.axis[1], pads.Last[i].StickY);
      }
    }
    const WebPadStep step = StepWebPad(pads.Last[i], now);
    pads.Last[i] = now;
    for (int a = 0; a < step.Count; ++a) Act(step.Actions[a]);
    if (step.Held != 0) held = step.Held;
  }
  const double time = emscripten_get_now();
  if (held != pads.Held) {
    pads.Held = held;
    pads.NextRepeat = time + kRepeatDelayMs;
  } else if (held != 0 && time >= pads.NextRepeat) {
    pads.NextRepeat = time + kRepeatIntervalMs;
    if (!input.Pause.Paused) input.Keys.Push(KeyEntry::Scan(held));
  }
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
  Step(PauseInput::FocusLost);
  UpdateOverlay();
  return EM_FALSE;
}

EM_BOOL OnFocus(int, const EmscriptenFocusEvent*, void*) {
  Step(PauseInput::FocusGained);
  return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (event->hidden) {
    Step(PauseInput::FocusLost);
    UpdateOverlay();
  } else if (EM_ASM_INT({ return document.hasFocus() ? 1 : 0; })) {
    Step(PauseInput::FocusGained);
  }
  return EM_FALSE;
}

// A settings change (the volume keys) is written once it has stood a while.
void SaveSettingsWhenQuiet() {
  if (!SettingsFile.Dirty) return;
  const double now = emscripten_get_now();
  if (input.SettingsPendingSince == 0) {
    input.SettingsPendingSince = now;
  } else if (now - input.SettingsPendingSince >= kSettingsQuietMs) {
    input.SettingsPendingSince = 0;
    if (SaveSettings()) WebSyncFiles();
  }
}

void Woke() {
  input.LastYield = emscripten_get_now();
  WebDeliverTicks();
}

}  // namespace

void WebStartInput() {
  if (input.Started) return;
  input.Started = true;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnKeyDown);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnBlur);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, OnFocus);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
}

void WebWaitFrame() {
  mv_web_wait_frame();
  Woke();
  PollPads();
  UpdateOverlay();
  // While paused the game's flow stays here; the browser keeps running.
  while (input.Pause.Paused) {
    mv_web_wait_frame();
    input.LastYield = emscripten_get_now();
    PollPads();
    UpdateOverlay();
    SaveSettingsWhenQuiet();
  }
  UpdateOverlay();
  WebFlushReshow();
  SaveSettingsWhenQuiet();
}

void WebYieldIfBusy() {
  if (emscripten_get_now() - input.LastYield < kLongestBusyMs) return;
  mv_web_wait_time(0);
  Woke();
  UpdateOverlay();
}

uint64_t WebPresses() { return input.Presses; }

void WebDropKeys() { input.Keys.Clear(); }

bool WebPaused() { return input.Pause.Paused; }

void WebEndPause() {
  input.Pause = PauseState{false, false, input.Pause.Away};
  UpdateOverlay();
}

bool KeyWaiting() {
  WebYieldIfBusy();
  WebDeliverTicks();
  return input.Keys.HasCode();
}

uint8_t ReadKeyCode() {
  while (!input.Keys.HasCode()) WebWaitFrame();
  return input.Keys.TakeCode();
}

// A page is never asked to stop: closing the tab ends everything at once.
bool PlatformQuitRequested() { return false; }
