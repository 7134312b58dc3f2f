// Setup and the list of kept games in the window: the pages shown through
// the platform's port screen, the player's input fed to their models, the
// music playing while the sound page is open, and the settings saved.
#include <cstring>

#include "game/game.h"
#include "platform/platform.h"
#include "port/atomic_file.h"
#include "port/folders.h"
#include "port/numbers.h"
#include "port/options.h"
#include "port/settings.h"
#include "port/startup.h"
#include "setup/setup.h"
#include "sound/sound.h"

namespace {

void Report(const std::string& line) { PlatformWriteError(("morvelin: " + line).c_str()); }

PortScreen* ScreenOrReport(const char* what) {
  PortScreen* screen = PlatformPortScreen();
  if (screen == nullptr) Report(std::string(what) + " needs the game's window, and none can open");
  return screen;
}

// The module playing under the sound page, so that the volume is heard as
// it changes. A module that cannot be played leaves the page silent.
struct SetupMusic {
  KitModule* Module = nullptr;
  bool KitUp = false;

  void Start() {
    if (Module != nullptr || CommandLine.NoSound) return;
    if (KitSetDefaults() != KitOk || KitInit() != KitOk) return;
    KitUp = true;
    const char* name =
        CommandLine.ModuleFile.empty() ? ModuleFileName : CommandLine.ModuleFile.c_str();
    if (KitLoadModule(name, &Module) != KitOk) {
      Module = nullptr;
      return;
    }
    if (KitPlayModule(Module) != KitOk) {
      KitFreeModule(Module);
      Module = nullptr;
    }
  }
  void Stop() {
    if (Module != nullptr) {
      KitStopModule(Module);
      KitFreeModule(Module);
      Module = nullptr;
    }
    if (KitUp) KitClose();
    KitUp = false;
  }
  ~SetupMusic() { Stop(); }
};

// The volume as the sound page stands, heard at once.
void HearVolume(const SetupModel& model) {
  int volume = RunVolume();
  bool mute = RunMuted();
  ReadNumber(model.Value("volume"), 0, 100, volume);
  ReadSettingBool(model.Value("mute"), mute);
  KitSetVolume(mute ? 0 : volume);
}

// The kept changes: the program's records read back from every value, so
// that nothing later writes the file another way, then the file written by
// the settings writer with only what differs from the defaults.
void Keep(const SetupModel& model) {
  const SettingsFileState file = SettingsFile;
  ResetSettings();
  ParseSettings(model.AllValuesText());
  PlatformSettingsRead();
  SettingsFile = file;
  if (file.Path.empty()) {
    Report("the settings are not saved: there is no home folder to keep them in");
    return;
  }
  std::string error;
  const size_t slash = file.Path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(file.Path.substr(0, slash), error)) {
    Report("the settings are not saved: " + error);
    return;
  }
  SettingsChanged();
  SaveSettings(true);
}

}  // namespace

SetupContext CurrentSetupContext(PortScreen* screen) {
  SetupContext context;
  for (const SettingRow& row : SettingKeys()) {
    context.Keys.push_back(row.Key);
    context.Values[row.Key] = row.Write();
  }
  for (const auto& [key, value] : SettingsFile.Defaults) context.Defaults[key] = value;
  if (screen != nullptr) {
    context.Pads = screen->Pads();
    context.Displays = screen->Displays();
    context.ScreenshotFolder = screen->ScreenshotFolder();
  }
  context.SettingsPath = SettingsFile.Path;
  context.GamesFolder = GamesFolder();
  return context;
}

bool RunSetup() {
  PortScreen* screen = ScreenOrReport("setup");
  if (screen == nullptr) return false;
  SetupModel model(CurrentSetupContext(screen));
  SetupMusic music;
  TextPage page;
  while (model.CurrentMode() != SetupModel::Mode::Done) {
    if (model.PageIndex() == SetupPages::Sound) {
      music.Start();
    } else {
      music.Stop();
    }
    DrawSetup(model, page);
    screen->Show(page);
    const PortInput input = screen->NextInput(250);
    if (input.What == PortInput::Kind::Nothing) continue;
    model.Input(input);
    HearVolume(model);
  }
  music.Stop();
  screen->Leave();
  if (model.Result() == SetupModel::Outcome::Keep) {
    Keep(model);
  } else {
    KitSetVolume(RunMuted() ? 0 : RunVolume());
  }
  return model.ToGames() && !PlatformQuitRequested();
}

std::string RunGamesList() {
  PortScreen* screen = ScreenOrReport("the list of kept games");
  if (screen == nullptr) return "";
  GamesList list(ListKeptGames());
  TextPage page;
  while (list.Result() == GamesList::Outcome::Running) {
    DrawGamesList(list, page);
    screen->Show(page);
    const PortInput input = screen->NextInput(250);
    if (input.What != PortInput::Kind::Nothing) list.Input(input);
  }
  screen->Leave();
  const KeptGame* chosen = list.Chosen();
  return chosen ? chosen->Path : "";
}
