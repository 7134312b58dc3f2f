// The real platform's settings: their rows in the settings file, and what
// the platform takes from them once the file has been read.
#include "sdl/sdl_settings.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "port/folders.h"
#include "port/options.h"
#include "port/read_file.h"
#include "port/settings.h"
#include "port/startup.h"
#include "sdl/sdl_platform.h"

SdlSettingsState SdlSettings;

namespace {

struct PlacementMemory {
  bool Open = false;  // the window was open at the last call
  uint32_t Serial = 0;
  WindowPlacement Stored;
};
PlacementMemory memory;

// The settings' "no position" and "the usual size" in the video side's terms.
WindowPlacement PlacementFromSettings() {
  WindowPlacement p;
  p.Fullscreen = RunFullscreen();
  p.Width = CommandLine.Width > 0 ? CommandLine.Width : Settings.WindowWidth;
  p.Height = CommandLine.Width > 0 ? CommandLine.Height : Settings.WindowHeight;
  if (Settings.WindowX != SettingsNoPosition && Settings.WindowY != SettingsNoPosition) {
    p.X = Settings.WindowX;
    p.Y = Settings.WindowY;
  }
  p.Display = Settings.Display;
  return p;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

// The lines the file gave, in the order it gave them.
std::vector<BindingLine> BindingLines() {
  std::vector<std::pair<int, BindingLine>> read;
  for (int pad = 0; pad < 2; ++pad) {
    for (int a = 0; a < BindActionCount; ++a) {
      const int i = pad * BindActionCount + a;
      if (SdlSettings.BindingOrder[i] == 0) continue;
      read.push_back(
          {SdlSettings.BindingOrder[i],
           {BindingSettingName(static_cast<BindAction>(a), pad), SdlSettings.Binding[i]}});
    }
  }
  std::sort(read.begin(), read.end(),
            [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<BindingLine> lines;
  for (auto& [order, line] : read) lines.push_back(std::move(line));
  return lines;
}

template <int Index>
bool ReadBinding(std::string_view value) {
  const std::string name = BindingSettingName(static_cast<BindAction>(Index % BindActionCount),
                                              Index >= BindActionCount);
  std::string error;
  if (!CheckBindingValue(name, value, error)) return false;
  SdlSettings.Binding[Index] = value;
  SdlSettings.BindingOrder[Index] = ++SdlSettings.BindingsRead;
  return true;
}

// What the setting ends up with after every line has been weighed, so that
// the file written back reads the same and names no key twice.
template <int Index>
std::string WriteBinding() {
  std::vector<std::string> reports, effective;
  ResolveBindings(BindingLines(), reports, &effective);
  return effective[Index];
}

// "key_left" ... "pad_screenshot", made once from the actions' names.
const char* BindingName(int index) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int i = 0; i < 2 * BindActionCount; ++i)
      all.push_back(
          BindingSettingName(static_cast<BindAction>(i % BindActionCount), i >= BindActionCount));
    return all;
  }();
  return names[index].c_str();
}

template <int Index>
SettingRow BindingRow() {
  const char* comment = nullptr;
  if (Index == 0)
    comment =
        "the keys of each action, by name (the key's place, whatever the layout: A, Left, KP4, "
        "F1, Space, ...) or as a character in quotes (\";\", \"a\"); none for no key; the list "
        "of names is in the manual page";
  if (Index == BindActionCount)
    comment =
        "the controller buttons of each action (A, B, X, Y, Back, Start, LeftShoulder, "
        "DPadUp, LeftStickLeft, RightTrigger, ...); none for no button";
  return {BindingName(Index), comment, ReadBinding<Index>, WriteBinding<Index>};
}

template <int... I>
std::vector<SettingRow> BindingRows(std::integer_sequence<int, I...>) {
  return {BindingRow<I>()...};
}

}  // namespace

void PlatformAddSettings() {
  std::vector<SettingRow> rows = {
      {"integer_scaling",
       "true: the picture only at whole multiples of its size, letterboxed (the sharpest pixels)",
       [](std::string_view v) { return ReadSettingBool(v, SdlSettings.IntegerScaling); },
       [] { return Bool(SdlSettings.IntegerScaling); }},
      {"aspect_correction",
       "true: the picture at 4:3, as on the monitors of its day; false: square pixels (8:5)",
       [](std::string_view v) { return ReadSettingBool(v, SdlSettings.AspectCorrection); },
       [] { return Bool(SdlSettings.AspectCorrection); }},
      {"vsync", "true: frames follow the display's refresh where the driver allows",
       [](std::string_view v) { return ReadSettingBool(v, SdlSettings.VSync); },
       [] { return Bool(SdlSettings.VSync); }},
  };
  for (const SettingRow& row : BindingRows(std::make_integer_sequence<int, 2 * BindActionCount>()))
    rows.push_back(row);
  AddSettingKeys(rows);
}

void ResetSdlSettings() {
  SdlSettings = SdlSettingsState{};
  memory = PlacementMemory{};
  ResetBindings();
}

VideoOptions SdlVideoOptionsFromSettings() {
  return VideoOptions{SdlSettings.IntegerScaling, SdlSettings.AspectCorrection, SdlSettings.VSync};
}

void SdlRememberPlacement() {
  if (SdlVideoWindow() == nullptr) {
    memory.Open = false;
    return;
  }
  if (!memory.Open) {
    memory.Open = true;
    memory.Serial = SdlVideoPlacementSerial();
    memory.Stored = SdlVideoPlacement();
    return;
  }
  if (SdlVideoPlacementSerial() == memory.Serial) return;
  memory.Serial = SdlVideoPlacementSerial();
  const WindowPlacement now = SdlVideoPlacement();
  if (now == memory.Stored) return;
  memory.Stored = now;
  ChangeFullscreen(now.Fullscreen);
  Settings.WindowWidth = now.Width;
  Settings.WindowHeight = now.Height;
  Settings.WindowX = now.X;
  Settings.WindowY = now.Y;
  Settings.Display = now.Display < 0 ? 0 : now.Display;
  SettingsChanged();
}

void PlatformSettingsRead() {
  // More controllers than SDL's own database knows: a gamecontrollerdb.txt
  // in the config folder (SDL_GAMECONTROLLERCONFIG_FILE, when set, wins),
  // read here through the capped reader, so that a FIFO there never holds
  // up the start and a huge file costs no time; SDL gets its lines.
  const std::string folder = ConfigFolder();
  if (!folder.empty() && SDL_getenv("SDL_GAMECONTROLLERCONFIG_FILE") == nullptr) {
    const std::string database = folder + "/gamecontrollerdb.txt";
    std::string mappings;
    const FileReadResult read = ReadWholeFile(database, LargestControllerFile, mappings);
    if (read.Ok()) {
      SDL_SetHint(SDL_HINT_GAMECONTROLLERCONFIG, mappings.c_str());
    } else if (!read.Missing()) {
      const std::string line = "morvelin: the controller list " + PrintableText(database, 4096) +
                               " is not used: " + read.Reason();
      PlatformWriteError(line.c_str());
    }
  }
  SdlVideoSetOptions(SdlVideoOptionsFromSettings());
  SdlVideoSetPlacement(PlacementFromSettings());
  std::vector<std::string> reports;
  ActiveBindings = ResolveBindings(BindingLines(), reports);
  const std::string where = SettingsFile.Path.empty()
                                ? std::string("morvelin: settings: ")
                                : "morvelin: settings file " + SettingsFile.Path + ", ";
  for (const std::string& report : reports) PlatformWriteError((where + report).c_str());
}
