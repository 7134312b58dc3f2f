/*
 * Brings the program up and decides which value wins when the command line and the settings
 * differ. StartPort installs the backend, parses arguments, chooses folders, loads settings and
 * sends the first volume. The Run functions combine CommandLine and Settings afresh at each call,
 * so the Change functions need only update those records.
 */
#include "port/startup.h"

#include "morvelin_version.h"
#include "port/backend.h"
#include "port/file_lookup.h"
#include "port/folders.h"
#include "port/options.h"
#include "port/settings.h"

std::string VersionText() {
  return std::string("Morvelin ") + MorvelinVersion + "\n" +
         CurrentPortBackend().LibraryVersions() + "\n";
}

namespace {

// A final newline adds no blank line: "a\nb\n" gives two lines, and empty text gives none.
void WriteText(const std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    PortWriteLine(text.substr(start, end - start).c_str());
    start = end + 1;
  }
}

}  // namespace

void StartPort(int argc, const char* const* argv, const PortBackend& backend) {
  // Comes before parsing because VersionText asks the current backend for its library versions.
  UsePortBackend(backend);
  std::string error;
  switch (ParseCommandLine(argc, argv, CommandLine, error)) {
    case CommandLineOutcome::Error:
      PortWriteError(error.c_str());
      PortExit(CommandLineExitCode);
    case CommandLineOutcome::Help:
      WriteText(UsageText());
      PortExit(0);
    case CommandLineOutcome::Version:
      WriteText(VersionText());
      PortExit(0);
    case CommandLineOutcome::Run:
      break;
  }
  // A file named on the command line is opened from that path alone, never
  // looked for elsewhere.
  for (const std::string* given : {&CommandLine.DataFile, &CommandLine.ModuleFile}) {
    if (!given->empty()) SetGivenPath(given->c_str(), given->c_str());
  }
  ChooseRunFolders(CommandLine.ConfigDir, CommandLine.DataDir, ExecutableDirectory());
  // Rows must exist before LoadSettings, or their keys would be reported as unknown.
  backend.AddSettings();
  LoadSettings(SettingsFilePath(CommandLine.SettingsFile));
  backend.SettingsRead();
  backend.SetVolume(RunMuted() ? 0 : RunVolume());
}

bool RunFullscreen() { return CommandLine.Fullscreen.value_or(Settings.Fullscreen); }
int RunVolume() { return CommandLine.Volume.value_or(Settings.Volume); }
bool RunMuted() { return Settings.Mute; }
// The command line can only turn the text screen off, never on.
bool RunTextScreen() { return Settings.TextScreen && !CommandLine.NoTextScreen; }

void ChangeFullscreen(bool on) {
  CommandLine.Fullscreen.reset();
  if (Settings.Fullscreen == on) return;
  Settings.Fullscreen = on;
  SettingsChanged();
}

void ChangeVolume(int volume) {
  // Clamps to 0..100, so 130 is stored as 100.
  volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
  CommandLine.Volume.reset();
  if (Settings.Volume == volume) return;
  Settings.Volume = volume;
  SettingsChanged();
  CurrentPortBackend().SetVolume(RunMuted() ? 0 : RunVolume());
}

void ChangeMute(bool muted) {
  if (Settings.Mute == muted) return;
  Settings.Mute = muted;
  SettingsChanged();
  // Mute is sent as volume 0 while Settings.Volume stays untouched, so unmuting restores the
  // level.
  CurrentPortBackend().SetVolume(RunMuted() ? 0 : RunVolume());
}
