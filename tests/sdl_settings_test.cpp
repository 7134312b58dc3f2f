// The real platform's display settings: what the settings file and the
// command line give the video side before the window opens.
#include "sdl/sdl_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/options.h"
#include "platform/platform.h"
#include "sdl/sdl_platform.h"
#include "port/settings.h"

namespace {

// Runs each case along the path of a real start: command line, settings file, then the hand-over
// to the video side, whose options and window placement are compared with the expected ones. All
// of this is shared global state, so it is reset before each case and again at the end.
TEST(DisplaySettings, FromTheFileAndTheCommandLineToTheVideoSide) {
  struct Case {
    const char* File;
    std::vector<const char*> Args;
    // In order: integer scaling, aspect correction, vsync.
    VideoOptions Options;
    // In order: fullscreen, width, height, x, y, display. With nothing set, the size is 0 x 0 and
    // the position -1, -1.
    WindowPlacement Placement;
    // How many complaints the file text gives; a value that is refused leaves its default in
    // place.
    size_t Problems;
  };
  const Case cases[] = {
      {"", {}, {false, true, true}, {false, 0, 0, -1, -1, 0}, 0},
      {"integer_scaling = yes\naspect_correction = false\nvsync = off\n",
       {},
       {true, false, false},
       {false, 0, 0, -1, -1, 0},
       0},
      {"integer_scaling = maybe\nvsync = 2\n",
       {},
       {false, true, true},
       {false, 0, 0, -1, -1, 0},
       2},
      {"window_width = 1000\nwindow_height = 700\nwindow_x = 40\nwindow_y = -20\ndisplay = 1\n"
       "fullscreen = true\n",
       {},
       {false, true, true},
       {true, 1000, 700, 40, -20, 1},
       0},
      // A position needs both coordinates.
      {"window_x = 40\n", {}, {false, true, true}, {false, 0, 0, -1, -1, 0}, 0},
      // The command line's size and fullscreen win for the run.
      {"window_width = 1000\nwindow_height = 700\nfullscreen = true\n",
       {"--size", "640x400", "--window"},
       {false, true, true},
       {false, 640, 400, -1, -1, 0},
       0},
  };
  // Done once, before any text is parsed; later cases still rely on these settings after the
  // resets.
  PlatformAddSettings();
  for (const Case& c : cases) {
    ResetSettings();
    ResetSdlSettings();
    ResetCommandLine();
    // The first argument is the program's name, as in main.
    std::vector<const char*> argv = {"morvelin"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    std::string error;
    ASSERT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), CommandLine, error),
              CommandLineOutcome::Run)
        << error;
    EXPECT_EQ(ParseSettings(c.File).size(), c.Problems) << c.File;
    // Comes after both parsers, as it needs both results: in the last case 640x400 replaces
    // 1000x700 and --window undoes the file's fullscreen.
    PlatformSettingsRead();
    EXPECT_EQ(SdlVideoOptionsFromSettings(), c.Options) << c.File;
    const WindowPlacement p = SdlVideoPlacement();  // the window is not open: what was set
    EXPECT_EQ(p, c.Placement) << c.File << " gave " << p.Fullscreen << " " << p.Width << "x"
                              << p.Height << " at " << p.X << "," << p.Y << " on " << p.Display;
  }
  ResetSettings();
  ResetSdlSettings();
  ResetCommandLine();
  SdlVideoSetOptions(VideoOptions{});
  SdlVideoSetPlacement(WindowPlacement{});
}

}  // namespace
