// The real platform's rows of the settings file: the display options and
// the key and controller bindings.
#pragma once

#include <string>

#include "platform/sdl_bindings.h"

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
