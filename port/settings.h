// The settings file: plain "key = value" lines, '#' starts a comment. Every
// key is one row of a table (its name, a comment written above it, a reader
// and a writer over a program-wide record), so a new setting is one row; a
// part of the platform with settings of its own adds its rows with
// AddSettingKeys. Reading and writing the text is pure; LoadSettings and
// SaveSettings add the file and the reports on standard error.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The values the file holds. A window size of 0 means the built-in default;
// a position of SettingsNoPosition lets the system place the window.
constexpr int SettingsNoPosition = -32768;
struct SettingsState {
  bool Fullscreen = false;
  int WindowWidth = 0;
  int WindowHeight = 0;
  int WindowX = SettingsNoPosition;
  int WindowY = SettingsNoPosition;
  int Display = 0;
  int Volume = 100;  // 0..100
  bool Mute = false;
  bool PauseOnFocusLoss = true;
  bool TextScreen = true;
  bool Record = true;  // every game kept as a recording
};
extern SettingsState Settings;
void ResetSettings();

struct SettingRow {
  const char* Key;
  const char* Comment;  // written on the line above, after "# "
  // Takes the value (trimmed); false when it is not one the key accepts.
  bool (*Read)(std::string_view value);
  std::string (*Write)();
};
// The built-in rows followed by the added ones.
std::vector<SettingRow> SettingKeys();
// Adds rows (a key already known is left as it is). Call before
// LoadSettings.
void AddSettingKeys(std::span<const SettingRow> rows);

// Applies every line it understands; the result lists one problem per line
// that was not used ("line 3: unknown setting 'speed'"), a key set twice
// included (the later line wins). Bytes that are not printable text are
// shown escaped ("\x1b"), so a report never sends control codes to the
// terminal.
std::vector<std::string> ParseSettings(std::string_view text);
// The most problems reported for one file; the rest are counted in one line.
constexpr size_t SettingsReportsShown = 10;
// Text from a file as it may be shown on a terminal: printable ASCII as it
// is, every other byte as "\xHH", and at most `longest` bytes of it
// (then "...").
std::string PrintableText(std::string_view text, size_t longest = 60);
// The whole file: a heading, then every key with its comment.
std::string FormatSettings();
// Only the settings whose value differs from their default (as
// SettingsFile.Defaults has them), each with its comment: the file setup
// writes, which reads the same as the whole one.
std::string FormatChangedSettings();

// Shared readers for rows (a number's is ReadNumber, port/numbers.h).
bool ReadSettingBool(std::string_view value, bool& out);

// Where the file lives for this run (set by LoadSettings).
struct SettingsFileState {
  std::string Path;            // empty: no usable place, nothing is written
  bool Dirty = false;          // a change waits to be written
  bool ReportedWrite = false;  // a failed write was reported already
  // The file is there but could not be read (no permission, too large, not
  // a regular file): the player's file is never replaced by the defaults.
  bool Unreadable = false;
  // Every setting's value before the file was read: the defaults, as the
  // file would write them (what setup restores and leaves out of the file).
  std::vector<std::pair<std::string, std::string>> Defaults;
};
extern SettingsFileState SettingsFile;

// Reads the file at `path` (empty: no file), through the capped reader that
// takes only a regular file. A missing file is no problem; an unreadable
// one gives one line on standard error and is never written over; each
// bad line gives one line, up to SettingsReportsShown, and one more line
// counts the rest. Returns the lines it wrote there.
std::vector<std::string> LoadSettings(const std::string& path);
// Marks a change for writing (by the next SaveSettings).
void SettingsChanged();
// Writes the file atomically when a change waits. A failure gives one line
// on standard error for the whole run; false then.
// `onlyChanged` writes FormatChangedSettings in place of the whole file.
bool SaveSettings(bool onlyChanged = false);
