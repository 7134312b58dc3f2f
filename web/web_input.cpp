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

#include <deque>
#include <string>
#include <string_view>

#include "platform/key_buffer.h"
#include "platform/pause.h"
#include "platform/platform.h"
#include "platform/port_screen.h"
#include "platform/scan_codes.h"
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
  std::string LastPressed;  // the settings name of the last key pressed
  double LastYield = 0;
  std::string Notice;
  double NoticeUntil = 0;
  std::string Shown;  // the overlay's text now, empty for none
  double SettingsPendingSince = 0;
  // A recorded game is watched: keys give their own codes, not the bindings'.
  bool Watching = false;
  // A port page is up: keys, buttons and the mouse are its input.
  bool PortReading = false;
  std::deque<PortInput> PortInputs;
};
InputState input;

void QueuePort(PortInput in) {
  if (input.PortInputs.size() < 64) input.PortInputs.push_back(std::move(in));
}

void PortPadStep(const WebPadStep& step);

PortKey NavigationOf(std::string_view key) {
  static constexpr struct {
    std::string_view Key;
    PortKey Port;
  } kKeys[] = {
      {"ArrowUp", PortKey::Up},          {"ArrowDown", PortKey::Down},
      {"ArrowLeft", PortKey::Left},      {"ArrowRight", PortKey::Right},
      {"PageUp", PortKey::PageUp},       {"PageDown", PortKey::PageDown},
      {"Home", PortKey::Home},           {"End", PortKey::End},
      {"Enter", PortKey::Enter},         {"Escape", PortKey::Escape},
      {"Backspace", PortKey::Backspace}, {"Tab", PortKey::Tab},
  };
  for (const auto& k : kKeys)
    if (k.Key == key) return k.Port;
  return PortKey::None;
}

// A key on a port page: its navigating meaning, and (not for a repeat) its
// settings name, for binding it.
void PortKeyDown(const EmscriptenKeyboardEvent& event) {
  PortInput in;
  in.What = PortInput::Kind::Key;
  in.Key = NavigationOf(event.key);
  if (!event.repeat) in.Name = std::string(WebKeyName(event.code));
  const std::string_view key = event.key;
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= 'A' && key[0] <= 'Z')))
    in.Character = static_cast<uint8_t>(key[0] | 0x20);
  if (event.repeat && in.Key == PortKey::None) return;
  QueuePort(in);
}

// The text cell under a point of the canvas, which shows the page whole.
void PortMouse(const EmscriptenMouseEvent& event, PortInput::Kind what) {
  double width = 0, height = 0;
  if (emscripten_get_element_css_size("#screen", &width, &height) != EMSCRIPTEN_RESULT_SUCCESS ||
      width <= 0 || height <= 0)
    return;
  PortInput in;
  in.What = what;
  if (event.targetX >= 0 && event.targetY >= 0 && event.targetX < width && event.targetY < height) {
    in.Column = static_cast<int>(event.targetX * TextColumns / width);
    in.Row = static_cast<int>(event.targetY * TextRows / height);
  }
  QueuePort(in);
}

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
  const WebKeyAction a =
      MapWebKey(event->key, event->code, event->ctrlKey, event->altKey, event->metaKey,
                event->repeat, input.Watching ? nullptr : &ActiveWebBindings);
  if (a.Browser) return EM_FALSE;
  if (a.Press) input.LastPressed = std::string(WebKeyName(event->code));
  // Alt+Enter stays the page's own on a port page too.
  if (input.PortReading && !a.ToggleFullscreen) {
    if (a.Press) WebAudioUnlock();
    PortKeyDown(*event);
    return EM_TRUE;
  }
  Act(a);
  return EM_TRUE;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* event, void*) {
  if (input.PortReading) PortMouse(*event, PortInput::Kind::MouseMove);
  return EM_FALSE;
}

EM_BOOL OnClick(int, const EmscriptenMouseEvent* event, void*) {
  if (input.PortReading) PortMouse(*event, PortInput::Kind::MouseClick);
  return EM_FALSE;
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
    if (input.PortReading) {
      PortPadStep(step);
      continue;
    }
    for (int a = 0; a < step.Count; ++a) {
      // A button is no key with a name: it chooses nothing on the closing
      // screen, whatever key was typed before it.
      if (step.Actions[a].Press) input.LastPressed.clear();
      Act(step.Actions[a]);
    }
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

// A controller on a port page: its keys' navigating meanings.
void PortPadStep(const WebPadStep& step) {
  for (int a = 0; a < step.Count; ++a) {
    const WebKeyAction& action = step.Actions[a];
    if (!action.HasKey) continue;
    PortInput in;
    in.What = PortInput::Kind::PadButton;
    if (action.Key == KeyEntry::Scan(ScanCode::Up)) in.Key = PortKey::Up;
    if (action.Key == KeyEntry::Scan(ScanCode::Down)) in.Key = PortKey::Down;
    if (action.Key == KeyEntry::Scan(ScanCode::Left)) in.Key = PortKey::Left;
    if (action.Key == KeyEntry::Scan(ScanCode::Right)) in.Key = PortKey::Right;
    if (action.Key == KeyEntry::Char(CharCode::Enter)) in.Key = PortKey::Enter;
    if (action.Key == KeyEntry::Char(CharCode::Escape)) in.Key = PortKey::Escape;
    QueuePort(in);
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
  emscripten_set_mousemove_callback("#screen", nullptr, EM_FALSE, OnMouseMove);
  emscripten_set_click_callback("#screen", nullptr, EM_FALSE, OnClick);
}

void WebPortReading(bool on) {
  input.PortReading = on;
  input.PortInputs.clear();
  input.Keys.Clear();
}

bool WebTakePortInput(PortInput& out) {
  if (input.PortInputs.empty()) return false;
  out = std::move(input.PortInputs.front());
  input.PortInputs.pop_front();
  return true;
}

void WebSetWatching(bool on) {
  input.Watching = on;
  input.Keys.Clear();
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

const std::string& WebLastPressed() { return input.LastPressed; }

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
