/*
 * Moves the settings between the global Settings and a text file of 'key = value' lines, driven by
 * a table of rows that each know how to read and write one key. LoadSettings notes the defaults,
 * parses the file over them and reports what it could not use. SettingsChanged marks the state
 * dirty, and SaveSettings then writes the file if nothing forbids it. SettingsFile carries the
 * path, the defaults and the flags from load to save, so a load has to come first. Rows from
 * AddSettingKeys must be added before the load, or their lines count as unknown.
 */
#include "port/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "port/atomic_file.h"
#include "port/backend.h"
#include "port/numbers.h"
#include "port/read_file.h"

SettingsState Settings;
SettingsFileState SettingsFile;

// Keys added through AddSettingKeys stay; only the values and the file's state go back to their
// starting point.
void ResetSettings() {
  Settings = SettingsState{};
  SettingsFile = SettingsFileState{};
}

// Capitals do not matter, so "Yes" and "ON" are read as true. Any other word returns false and
// leaves `out` alone.
bool ReadSettingBool(std::string_view value, bool& out) {
  std::string v(value);
  // The character is taken as unsigned because std::tolower is undefined for negative values,
  // which a plain char above 127 may have.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "1" || v == "true" || v == "yes" || v == "on") {
    out = true;
    return true;
  }
  if (v == "0" || v == "false" || v == "no" || v == "off") {
    out = false;
    return true;
  }
  return false;
}

namespace {

// Writes words that ReadSettingBool reads back, so a saved file loads to the same value.
std::string BoolText(bool b) { return b ? "true" : "false"; }

// The order of the rows is the order of the keys in the written file. A null comment, as for
// window_height, puts the key straight below the one before it, under the same comment. Each
// reader returns false for a value outside its range and leaves the setting unchanged; each writer
// must give text its reader accepts.
const SettingRow kBuiltIn[] = {
    {"fullscreen", "true: fullscreen; false: in a window (Alt+Enter switches)",
     [](std::string_view v) { return ReadSettingBool(v, Settings.Fullscreen); },
     [] { return BoolText(Settings.Fullscreen); }},
    {"window_width", "the window's size in pixels; 0 for the usual size",
     [](std::string_view v) { return ReadNumber(v, 0, 65535, Settings.WindowWidth); },
     [] { return std::to_string(Settings.WindowWidth); }},
    {"window_height", nullptr,
     [](std::string_view v) { return ReadNumber(v, 0, 65535, Settings.WindowHeight); },
     [] { return std::to_string(Settings.WindowHeight); }},
    {"window_x", "the window's place on the desktop; -32768 lets the system choose",
     [](std::string_view v) { return ReadNumber(v, -32768, 32767, Settings.WindowX); },
     [] { return std::to_string(Settings.WindowX); }},
    {"window_y", nullptr,
     [](std::string_view v) { return ReadNumber(v, -32768, 32767, Settings.WindowY); },
     [] { return std::to_string(Settings.WindowY); }},
    {"display", "the monitor the game opens on, counted from 0",
     [](std::string_view v) { return ReadNumber(v, 0, 63, Settings.Display); },
     [] { return std::to_string(Settings.Display); }},
    {"volume", "music volume from 0 to 100",
     [](std::string_view v) { return ReadNumber(v, 0, 100, Settings.Volume); },
     [] { return std::to_string(Settings.Volume); }},
    {"mute", "true: no music", [](std::string_view v) { return ReadSettingBool(v, Settings.Mute); },
     [] { return BoolText(Settings.Mute); }},
    {"pause_on_focus_loss", "true: the game pauses when its window loses focus or is minimised",
     [](std::string_view v) { return ReadSettingBool(v, Settings.PauseOnFocusLoss); },
     [] { return BoolText(Settings.PauseOnFocusLoss); }},
    {"text_screen", "true: after the game the closing screen stays in the window until a key",
     [](std::string_view v) { return ReadSettingBool(v, Settings.TextScreen); },
     [] { return BoolText(Settings.TextScreen); }},
    {"record", "true: every game is kept as a recording, and the best ten are remembered",
     [](std::string_view v) { return ReadSettingBool(v, Settings.Record); },
     [] { return BoolText(Settings.Record); }},
};

// Made on first use, so a file that adds keys while static objects are still being set up finds
// the list ready.
std::vector<SettingRow>& Added() {
  static std::vector<SettingRow> rows;
  return rows;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A '\r' is also dropped at the end, so files with Windows line endings read the same.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// Built anew on each call, with the built-in keys first, so a later AddSettingKeys does not change
// a list already handed out.
std::vector<SettingRow> SettingKeys() {
  std::vector<SettingRow> rows(std::begin(kBuiltIn), std::end(kBuiltIn));
  rows.insert(rows.end(), Added().begin(), Added().end());
  return rows;
}

void AddSettingKeys(std::span<const SettingRow> rows) {
  for (const SettingRow& row : rows) {
    bool known = false;
    // Asks for the full list again for each row, so a key that appears twice within `rows` is
    // added once, and a built-in key cannot be replaced.
    for (const SettingRow& k : SettingKeys()) known = known || std::strcmp(k.Key, row.Key) == 0;
    if (!known) Added().push_back(row);
  }
}

// Makes text from a file or a path fit for one line of a report. Bytes outside printable ASCII
// become \x and two hex digits: a tab shows as \x09. The backslash is escaped too, as \x5c, so
// shown escapes cannot be confused with the text's own. `longest` counts bytes of the input, and
// "..." marks a cut.
std::string PrintableText(std::string_view text, size_t longest) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (size_t i = 0; i < text.size() && i < longest; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= ' ' && c < 127 && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  if (text.size() > longest) shown += "...";
  return shown;
}

// Puts each good value into Settings as soon as its line is read, and returns one text for each
// problem. A bad line does not stop the rest, and its setting keeps the value it had.
std::vector<std::string> ParseSettings(std::string_view text) {
  std::vector<std::string> problems;
  const std::vector<SettingRow> keys = SettingKeys();
  // The line each key was last set on, to report a key set twice.
  std::vector<int> setOn(keys.size(), 0);
  std::vector<std::pair<int, std::string>> found;  // line, problem
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // With no '\n' left, `end` is npos: the line is all the remaining text, and emptying `text`
    // ends the loop. Otherwise the rest starts just after the break.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    line = Trim(line);
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first '=', so a value may itself contain one.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      found.emplace_back(number, "not of the form 'key = value'");
      continue;
    }
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    // One past the last index stands for "no such key".
    size_t row = keys.size();
    for (size_t k = 0; k < keys.size(); ++k) {
      if (key == keys[k].Key) row = k;
    }
    if (row == keys.size()) {
      found.emplace_back(number, "unknown setting '" + PrintableText(key) + "'");
    } else if (!keys[row].Read(value)) {
      found.emplace_back(number, "'" + PrintableText(value) + "' is not a value for " +
                                     std::string(keys[row].Key));
    } else {
      if (setOn[row] != 0)
        found.emplace_back(setOn[row], std::string(keys[row].Key) + " is set again on line " +
                                           std::to_string(number));
      setOn[row] = number;
    }
  }
  // A repeated key is noted under its earlier line, so the list may be out of order by now. The
  // stable sort keeps problems of the same line in the order they were found.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, problem] : found)
    problems.push_back("line " + std::to_string(line) + ": " + problem);
  return problems;
}

// Writes every key with its current value, including added ones; text from the old file, such as
// the player's own comments, is not carried over.
std::string FormatSettings() {
  std::string text =
      "# Morvelin's settings, written by the game when one changes.\n"
      "# One 'key = value' a line; a line starting with '#' is a comment.\n";
  for (const SettingRow& k : SettingKeys()) {
    if (k.Comment) text += std::string("\n# ") + k.Comment + "\n";
    text += std::string(k.Key) + " = " + k.Write() + "\n";
  }
  return text;
}

std::string FormatChangedSettings() {
  std::string text =
      "# Morvelin's settings, written by setup: only what differs from the defaults.\n"
      "# One 'key = value' a line; a line starting with '#' is a comment.\n";
  for (const SettingRow& k : SettingKeys()) {
    const std::string value = k.Write();
    bool standard = false;
    // A key is left out when its text equals the one noted in LoadSettings. With volume 100 noted
    // as the default, 100 is skipped and 80 is written. A key without a noted default is written.
    for (const auto& [key, defaultValue] : SettingsFile.Defaults)
      standard = standard || (key == k.Key && defaultValue == value);
    if (standard) continue;
    if (k.Comment) text += std::string("\n# ") + k.Comment + "\n";
    text += std::string(k.Key) + " = " + value + "\n";
  }
  return text;
}

// Expects Settings to hold the defaults when called. Each row's current text is noted as its
// default before the file is parsed; taken afterwards, the player's own values would pass for
// defaults and FormatChangedSettings would drop them.
std::vector<std::string> LoadSettings(const std::string& path) {
  std::vector<std::string> reports;
  SettingsFile.Path = path;
  SettingsFile.Dirty = false;
  SettingsFile.Unreadable = false;
  SettingsFile.Defaults.clear();
  for (const SettingRow& row : SettingKeys())
    SettingsFile.Defaults.push_back({row.Key, row.Write()});
  if (path.empty()) {
    reports.push_back(
        "morvelin: no home folder for the settings file; the game runs with its defaults");
  } else {
    // What a save killed before its rename left beside the file.
    const size_t slash = path.find_last_of('/');
    // A path without a slash, such as "morvelin.cfg", is looked for in the current directory, ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string& stale :
         StaleTemporaries(folder, [&name](std::string_view base) { return base == name; }))
      unlink(stale.c_str());
    std::string text;
    const FileReadResult read = ReadWholeFile(path, LargestTextFile, text);
    // A missing file is normal and goes unreported, as on a first run. Any other failure sets
    // Unreadable, which keeps SaveSettings from replacing a file whose contents were not seen.
    if (!read.Ok() && !read.Missing()) {
      SettingsFile.Unreadable = true;
      reports.push_back("morvelin: cannot read the settings file " + PrintableText(path, 4096) +
                        ": " + read.Reason() +
                        "; the game runs with its defaults and leaves the file as it is");
    } else if (read.Ok()) {
      const std::vector<std::string> problems = ParseSettings(text);
      const std::string where = "morvelin: settings file " + PrintableText(path, 4096) + ", ";
      // A file full of bad lines gives at most SettingsReportsShown reports, then one line with
      // the number left over.
      for (size_t i = 0; i < problems.size() && i < SettingsReportsShown; ++i)
        reports.push_back(where + problems[i] + "; ignored");
      if (problems.size() > SettingsReportsShown)
        reports.push_back(where + "and " + std::to_string(problems.size() - SettingsReportsShown) +
                          " more lines not used");
    }
  }
  // The reports go to the error output here, so a caller that prints the returned list would show
  // them twice.
  for (const std::string& line : reports) PortWriteError(line.c_str());
  return reports;
}

void SettingsChanged() { SettingsFile.Dirty = true; }

// Returns true when there was nothing to save or the file was written, and false when the change
// is not on disk. With `onlyChanged` the file holds just the keys that differ from the defaults.
bool SaveSettings(bool onlyChanged) {
  if (!SettingsFile.Dirty) return true;
  // Cleared before the attempt, so a save that fails is not tried again until SettingsChanged is
  // called once more.
  SettingsFile.Dirty = false;
  if (SettingsFile.Path.empty() || SettingsFile.Unreadable) return false;
  // A file the player made read-only is theirs: it is not replaced.
  if (access(SettingsFile.Path.c_str(), F_OK) == 0 &&
      access(SettingsFile.Path.c_str(), W_OK) != 0 && errno == EACCES) {
    // ReportedWrite is shared with the failed write below, so the player is told once that saving
    // does not work, not after each change. LoadSettings leaves it set; ResetSettings clears it.
    if (!SettingsFile.ReportedWrite) {
      SettingsFile.ReportedWrite = true;
      const std::string line =
          "morvelin: the settings are not saved: " + PrintableText(SettingsFile.Path, 4096) +
          " is read-only";
      PortWriteError(line.c_str());
    }
    return false;
  }
  AtomicWriteResult result = WriteFileAtomically(
      SettingsFile.Path, onlyChanged ? FormatChangedSettings() : FormatSettings());
  if (!result.Ok && !SettingsFile.ReportedWrite) {
    SettingsFile.ReportedWrite = true;
    std::string line = "morvelin: the settings are not saved: " + PrintableText(result.Error, 4096);
    PortWriteError(line.c_str());
  }
  return result.Ok;
}
