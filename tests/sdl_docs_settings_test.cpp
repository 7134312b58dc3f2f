// The README and the manual page explain every line the desktop game's
// settings file can hold: the port's settings and the desktop's own (the
// display settings, a line of keys and one of controller buttons for each
// action). Each check names the setting or the action a text lacks.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "port/settings.h"
#include "tests/docs_text.h"

namespace {

struct DesktopSettings {
  std::set<std::string> Plain;    // integer_scaling, volume, ...
  std::set<std::string> Actions;  // left, screenshot, ... (of key_left, pad_screenshot, ...)
};

DesktopSettings Desktop() {
  PlatformAddSettings();
  DesktopSettings found;
  for (const SettingRow& row : SettingKeys()) {
    const std::string key = row.Key;
    if (key.rfind("key_", 0) == 0 || key.rfind("pad_", 0) == 0)
      found.Actions.insert(key.substr(4));
    else
      found.Plain.insert(key);
  }
  return found;
}

TEST(DesktopSettingsDocs, TheReadmeExplainsEverySettingAndAction) {
  const DesktopSettings desktop = Desktop();
  ASSERT_FALSE(desktop.Plain.empty());
  ASSERT_FALSE(desktop.Actions.empty());
  const std::string readme = ReadText(MORVELIN_SOURCE_DIR "/README.md");
  // The settings' tables under "## Settings", the display settings' among them.
  const std::set<std::string> tabled =
      Collect(Section(readme, "## Settings", "## "), std::regex(R"(^\| ([^|]*)\|)"),
              std::regex(R"(`([a-z_]+)`)"));
  for (const std::string& key : desktop.Plain)
    EXPECT_TRUE(tabled.count(key)) << "the README's settings tables lack " << key;
  // The actions, each in a code span, where the README tells how to bind keys.
  const std::string binding = Section(readme, "### Your own keys and buttons", "#");
  for (const std::string& action : desktop.Actions)
    EXPECT_NE(binding.find("`" + action + "`"), std::string::npos)
        << "the README's keys and buttons lack the action " << action;
}

TEST(DesktopSettingsDocs, TheManualPageExplainsEverySettingAndAction) {
  const DesktopSettings desktop = Desktop();
  const std::string page =
      std::regex_replace(ReadText(MORVELIN_BINARY_DIR "/morvelin.6"), std::regex(R"(\\-)"), "-");
  for (const std::string& key : desktop.Plain)
    EXPECT_TRUE(std::regex_search(page, std::regex("(^|[^a-z_])" + key + "([^a-z_]|$)")))
        << "the manual page lacks the setting " << key;
  // The table of actions and their defaults: one line each, the action first.
  const std::set<std::string> tabled =
      Collect(Section(page, ".SH KEYS AND CONTROLLER BUTTONS", ".SH "),
              std::regex(R"(^([a-z_]+)\t)"), std::regex(R"((.+))"));
  for (const std::string& action : desktop.Actions)
    EXPECT_TRUE(tabled.count(action)) << "the manual page's table of actions lacks " << action;
}

}  // namespace
