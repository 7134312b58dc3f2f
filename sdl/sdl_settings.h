// The real platform's rows of the settings file: the display options and
// the key and controller bindings.
#pragma once

#include <string>

#include "sdl/sdl_bindings.h"

struct SdlSettingsState {
  bool IntegerScaling = false;
  bool AspectCorrection = true;
  bool VSync = true;
  // The binding settings as the file gave them (empty: no line), at
  // [pad * BindActionCount + action], and the order they came in.
  std::string Binding[2 * BindActionCount];
  int BindingOrder[2 * BindActionCount] = {};
  int BindingsRead = 0;
};
extern SdlSettingsState SdlSettings;
void ResetSdlSettings();

// The display options as the video side takes them.
struct VideoOptions;
VideoOptions SdlVideoOptionsFromSettings();

// Called from the event pump: when the player has moved, resized or
// switched the window (to fullscreen or to another display) since the last
// call, the settings take the new placement, to be written to the file.
// Nothing is remembered while the window stays as it opened.
void SdlRememberPlacement();
