// The real platform's process side and a headless run of its display and
// keyboard: the data file's read results, the console, the time of day, the
// stop signals and QuitRequest, no display at all, and the window on SDL's
// dummy video driver (palette writes shown at once, letterbox, keys from
// real SDL events through the 16-key buffer).
#include "sdl/sdl_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/text_screen.h"
#include "port/file_lookup.h"
#include "port/options.h"

namespace {

using namespace std::chrono_literals;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/morvelin-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    home_ = here;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_.c_str()), 0);
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void Write(const std::string& path, size_t bytes) {
    std::vector<char> data(bytes);
    for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<char>(i * 31);
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(bytes));
  }
  std::string dir_, home_;
};

// ---------------------------------------------------------------- files

TEST_F(TempDir, ReadsExactlyAndReportsTheEndOfTheFile) {
  Write("morvelin.dat", 1500);
  int h = PlatformOpenFile("morvelin.dat");
  ASSERT_GE(h, 0);
  std::vector<uint8_t> buffer(2000);
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 1024), 0);
  EXPECT_EQ(buffer[1], 31);
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 400), 0);
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 400), 100);  // ends inside the block
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 1), 100);    // and stays at its end
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 0), 0);
  EXPECT_EQ(PlatformCloseFile(h), 0);
  EXPECT_EQ(PlatformCloseFile(h), 103);
  EXPECT_EQ(PlatformReadExact(h, buffer.data(), 1), 103);
}

TEST_F(TempDir, MissingFileIsNotOpen) {
  EXPECT_EQ(PlatformOpenFile("morvelin-missing.dat"), -1);
  uint8_t b;
  EXPECT_EQ(PlatformReadExact(-1, &b, 1), 103);
  EXPECT_EQ(PlatformCloseFile(-1), 103);
  // Descriptors the platform did not open are not its files.
  EXPECT_EQ(PlatformReadExact(0, &b, 1), 103);
  EXPECT_EQ(PlatformCloseFile(2), 103);
}

TEST_F(TempDir, DirectoryReadsAsEisdir) {
  ASSERT_EQ(mkdir("morvelin.dat", 0755), 0);
  int h = PlatformOpenFile("morvelin.dat");
  ASSERT_GE(h, 0);
  uint8_t b[16];
  EXPECT_EQ(PlatformReadExact(h, b, sizeof b), EISDIR);
  EXPECT_EQ(EISDIR, 21);
  EXPECT_EQ(PlatformCloseFile(h), 0);
}

TEST_F(TempDir, ReadOnlyFileOpens) {
  Write("morvelin.dat", 10);
  ASSERT_EQ(chmod("morvelin.dat", 0444), 0);
  int h = PlatformOpenFile("morvelin.dat");
  ASSERT_GE(h, 0);
  EXPECT_EQ(fcntl(h, F_GETFL) & O_ACCMODE, O_RDONLY);
  uint8_t b[10];
  EXPECT_EQ(PlatformReadExact(h, b, 10), 0);
  EXPECT_EQ(PlatformCloseFile(h), 0);
}

TEST_F(TempDir, CurrentDirectoryFirstThenBesideTheExecutable) {
  std::string name = "morvelin-beside-" + std::to_string(getpid()) + ".dat";
  std::string beside = ExecutableDirectory() + name;
  ASSERT_FALSE(ExecutableDirectory().empty());
  Write(beside, 7);
  uint8_t b[8];
  int h = PlatformOpenFile(name.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(PlatformReadExact(h, b, 8), 100);  // the 7-byte file beside the executable
  EXPECT_EQ(PlatformCloseFile(h), 0);
  Write(name, 8);  // now one in the current directory too
  h = PlatformOpenFile(name.c_str());
  ASSERT_GE(h, 0);
  EXPECT_EQ(PlatformReadExact(h, b, 8), 0);
  EXPECT_EQ(PlatformCloseFile(h), 0);
  // A name with a directory part is only looked up where it says.
  EXPECT_EQ(PlatformOpenFile(("./nowhere/" + name).c_str()), -1);
  std::remove(beside.c_str());
}

// Files whose open or read could wait for ever are refused at once, the way
// a file that cannot be opened is: a FIFO with or without a writer, a
// character device, a socket.
TEST_F(TempDir, FilesThatCouldBlockAreRefusedAtOnce) {
  ASSERT_EQ(mkfifo("lonely.fifo", 0600), 0);
  ASSERT_EQ(mkfifo("written.fifo", 0600), 0);
  int writer = open("written.fifo", O_RDWR | O_NONBLOCK);  // a writer that never writes
  ASSERT_GE(writer, 0);
  ASSERT_EQ(symlink("/dev/zero", "device"), 0);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket");
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  for (const char* name : {"lonely.fifo", "written.fifo", "device", "socket"}) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenGameFile(name), -1) << name;
    int h = PlatformOpenFile(name);
    EXPECT_EQ(h, -1) << name;
    uint8_t b;
    EXPECT_EQ(PlatformReadExact(h, &b, 1), 103) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << name;
  }
  close(listener);
  close(writer);
  // A regular file is opened in blocking mode as usual.
  Write("regular", 4);
  int fd = OpenGameFile("regular");
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  close(fd);
}

// ---------------------------------------------------------------- console and time

TEST(SdlConsole, WriteLineGoesToStandardOutput) {
  testing::internal::CaptureStdout();
  EXPECT_TRUE(PlatformWriteLine("You scored 0"));
  EXPECT_TRUE(PlatformWriteLine(""));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "You scored 0\n\n");
  testing::internal::CaptureStderr();
  PlatformWriteError("Runtime error 103: file not open (morvelin.dat)");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Runtime error 103: file not open (morvelin.dat)\n");
}

TEST(SdlConsole, FailedWriteIsReported) {
  std::fflush(stdout);
  int saved = dup(1);
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, 1);
  bool written = PlatformWriteLine("lost");
  std::clearerr(stdout);
  dup2(saved, 1);
  close(full);
  close(saved);
  EXPECT_FALSE(written);
}

TEST(SdlTime, TimeOfDayIsTheLocalClock) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  TimeOfDay t = PlatformTimeOfDay();
  EXPECT_LT(t.Hours, 24);
  EXPECT_LT(t.Minutes, 60);
  EXPECT_LT(t.Seconds, 61);
  EXPECT_LT(t.Hundredths, 100);
  int a = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  int b = t.Hours * 3600 + t.Minutes * 60 + t.Seconds;
  EXPECT_LE(std::abs(b - a) % (24 * 3600), 2);
}

// ---------------------------------------------------------------- signals

bool Ignored(int signalNumber) {
  struct sigaction current {};
  sigaction(signalNumber, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

TEST(SdlSignals, HandlersAreInstalledBeforeMain) {
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction current {};
    sigaction(s, nullptr, &current);
    // Our handler, unless the parent had the signal ignored (then it stays so).
    EXPECT_NE(current.sa_handler, SIG_DFL) << s;
    // A blocked call is interrupted, not restarted behind the stop's back.
    EXPECT_EQ(current.sa_flags & SA_RESTART, 0) << s;
  }
  struct sigaction pipe {};
  sigaction(SIGPIPE, nullptr, &pipe);
  EXPECT_EQ(pipe.sa_handler, SIG_IGN);
}

// The window closes in text mode, as it does without the closing screen in
// the window (one test below turns that on).
void UseDummyVideo() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  CommandLine.NoTextScreen = true;
}

// Each of these runs in a child process of its own: the quit flag is for
// the whole process and is never cleared.
TEST(SdlSignalsDeathTest, SignalDuringStartUpMakesTheFirstPresentThrow) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UseDummyVideo();
        raise(SIGTERM);  // before the window exists
        if (!PlatformQuitRequested()) std::_Exit(3);
        PlatformGraphicsMode();
        uint8_t frame[ScreenBytes] = {};
        try {
          PlatformPresent(frame);
        } catch (const QuitRequest&) {
          std::_Exit(0);
        }
        std::_Exit(4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SdlSignalsDeathTest, InterruptThrowsFromKeyWaiting) {
  if (Ignored(SIGINT)) GTEST_SKIP() << "SIGINT was ignored by the parent process";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UseDummyVideo();
        PlatformGraphicsMode();
        if (KeyWaiting()) std::_Exit(5);
        raise(SIGINT);
        try {
          KeyWaiting();
        } catch (const QuitRequest&) {
          std::_Exit(0);
        }
        std::_Exit(4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SdlSignalsDeathTest, SignalEndsAWaitForAKeyWithinAFractionOfASecond) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UseDummyVideo();
        PlatformGraphicsMode();
        std::thread stopper([] {
          std::this_thread::sleep_for(300ms);
          kill(getpid(), SIGTERM);
        });
        auto start = std::chrono::steady_clock::now();
        int code = 4;
        try {
          ReadKeyCode();
        } catch (const QuitRequest&) {
          auto waited = std::chrono::steady_clock::now() - start;
          code = waited >= 300ms && waited < 500ms ? 0 : 6;
        }
        stopper.join();
        std::_Exit(code);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SdlSignalsDeathTest, SecondSignalEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        raise(SIGTERM);
        raise(SIGTERM);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGTERM), "");
}

TEST(SdlSignalsDeathTest, ClosingTheWindowThrowsFromTheNextPresent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UseDummyVideo();
        PlatformGraphicsMode();
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(SdlVideoWindow());
        SDL_PushEvent(&close);
        uint8_t frame[ScreenBytes] = {};
        try {
          PlatformPresent(frame);
        } catch (const QuitRequest&) {
          std::_Exit(PlatformQuitRequested() ? 0 : 7);
        }
        std::_Exit(4);
      },
      testing::ExitedWithCode(0), "");
}

TEST(SdlDisplayDeathTest, NoDisplayIsOneClearLineAndExitCodeTwo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        PlatformGraphicsMode();
        std::_Exit(0);
      },
      testing::ExitedWithCode(NoDisplayExitCode),
      "^morvelin: cannot open the game's window, "
      "no graphical display is available \\(.*\\)\n$");
}

// A named X display that cannot be opened: the line names it and the real
// cause, and nothing else (no other video driver's complaints) comes first.
TEST(SdlDisplayDeathTest, BadDisplayIsNamedWithItsCause) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* Display;
    const char* Cause;
  };
  for (Case c :
       {Case{":64999", "no X server answers there"}, Case{"bogus", "not a display name"}}) {
    EXPECT_EXIT(
        {
          setenv("DISPLAY", c.Display, 1);
          unsetenv("WAYLAND_DISPLAY");
          unsetenv("SDL_VIDEODRIVER");
          PlatformGraphicsMode();
          std::_Exit(0);
        },
        testing::ExitedWithCode(NoDisplayExitCode),
        std::string("^morvelin: cannot open the game's window on the display ") + c.Display +
            " \\(" + c.Cause + "[^\n]*\\)\n$")
        << c.Display;
  }
}

TEST(SdlDisplay, TooFewDescriptorsAreNamed) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // A limit of exactly the descriptors in use: not one more can be opened.
  int highest = dup(0);
  ASSERT_GE(highest, 0);
  close(highest);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(highest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  char cause[200];
  SdlDescribeDisplayFailure(":64999", "", cause, sizeof cause);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(std::string(cause).rfind("too few file descriptors: at most ", 0), 0) << cause;
  EXPECT_NE(std::string(cause).find(std::to_string(highest)), std::string::npos) << cause;
}

// ---------------------------------------------------------------- a headless window

struct Rgb {
  int R, G, B;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.R << ", " << c.G << ", " << c.B << ")";
}

// The colour shown at (x, y) of the window's last present.
Rgb ShownAt(int x, int y) {
  const uint32_t pixel = SdlVideoShownPixel(x, y);
  return Rgb{static_cast<int>(pixel >> 16 & 255), static_cast<int>(pixel >> 8 & 255),
             static_cast<int>(pixel & 255)};
}

void PushKeyDown(SDL_Scancode sc, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

void PushText(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

// Every headless window test runs on both ways of showing frames.
class HeadlessWindow : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    UseDummyVideo();
    setenv("MORVELIN_PRESENT", GetParam(), 1);
    PlatformGraphicsMode();
    ASSERT_STREQ(SdlVideoPath(), GetParam());
    ASSERT_NE(SdlVideoWindow(), nullptr);
    // The gpu path has a renderer, the cpu path none.
    EXPECT_EQ(SdlVideoRenderer() != nullptr, std::string(SdlVideoPath()) == "gpu");
  }
  void TearDown() override {
    PlatformTextMode();
    EXPECT_EQ(SdlVideoWindow(), nullptr);
    SdlVideoSetOverlay(nullptr, 0, 0);
    SdlVideoSetOptions(VideoOptions{});
    SdlVideoSetPlacement(WindowPlacement{});
    unsetenv("MORVELIN_PRESENT");
  }
  // Lets a waiting re-show through: a refresh later, the next key check.
  static void LetAFrameGoBy() {
    std::this_thread::sleep_for(30ms);
    KeyWaiting();
  }
};

TEST_P(HeadlessWindow, StartsBlackAndTitledMorvelin) {
  EXPECT_STREQ(SDL_GetWindowTitle(SdlVideoWindow()), "Morvelin");
  EXPECT_TRUE(SDL_GetWindowFlags(SdlVideoWindow()) & SDL_WINDOW_RESIZABLE);
  int w, h;
  SDL_GetWindowSize(SdlVideoWindow(), &w, &h);
  EXPECT_EQ(w * 3, h * 4);  // 4:3, a whole multiple of 320 x 240
  EXPECT_EQ(w % 320, 0);
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{0, 0, 0}));
}

TEST_P(HeadlessWindow, FrameShowsThroughThePalette) {
  std::vector<uint8_t> rgb(768, 0);
  rgb[5 * 3] = 63;  // index 5 red
  rgb[6 * 3 + 1] = 32, rgb[6 * 3 + 2] = 16;
  PlatformSetPalette(rgb.data());
  std::vector<uint8_t> frame(ScreenBytes, 5);
  for (int x = 0; x < 160; ++x) frame[x] = 6;  // top row, left half
  PlatformPresent(frame.data());
  int w, h;
  SdlVideoOutputSize(&w, &h);
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{255, 0, 0}));
  EXPECT_EQ(ShownAt(2, 0), (Rgb{0, 130, 65}));
}

TEST_P(HeadlessWindow, PaletteWriteIsShownWithoutANewFrame) {
  std::vector<uint8_t> frame(ScreenBytes, 9);
  PlatformSetColour(9, 0, 0, 63);
  PlatformPresent(frame.data());
  int w, h;
  SdlVideoOutputSize(&w, &h);
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{0, 0, 255}));
  PlatformSetColour(9, 63, 63, 0);
  LetAFrameGoBy();
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{255, 255, 0}));
  // A burst of writes right after a present ends shown too.
  for (int v = 0; v < 64; ++v) PlatformSetColour(9, static_cast<uint8_t>(v), 0, 0);
  LetAFrameGoBy();
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{255, 0, 0}));
}

TEST_P(HeadlessWindow, WideWindowIsLetterboxed) {
  std::vector<uint8_t> frame(ScreenBytes, 1);
  PlatformSetColour(1, 63, 63, 63);
  PlatformPresent(frame.data());
  SDL_SetWindowSize(SdlVideoWindow(), 1600, 900);
  LetAFrameGoBy();
  int w, h;
  SdlVideoOutputSize(&w, &h);
  ASSERT_EQ(w, 1600);
  ASSERT_EQ(h, 900);
  // The picture is 1200 x 900 from x = 200: black bars left and right.
  EXPECT_EQ(ShownAt(100, 450), (Rgb{0, 0, 0}));
  EXPECT_EQ(ShownAt(1500, 450), (Rgb{0, 0, 0}));
  EXPECT_EQ(ShownAt(201, 1), (Rgb{255, 255, 255}));
  EXPECT_EQ(ShownAt(1398, 898), (Rgb{255, 255, 255}));
}

TEST_P(HeadlessWindow, KeysFromSdlEventsReachReadKeyCode) {
  PushKeyDown(SDL_SCANCODE_LEFT);
  PushKeyDown(SDL_SCANCODE_A);
  PushText("a");
  PushText("ä");
  PushKeyDown(SDL_SCANCODE_ESCAPE);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKeyCode(), 0);
  EXPECT_EQ(ReadKeyCode(), 75);
  EXPECT_EQ(ReadKeyCode(), 'a');
  EXPECT_EQ(ReadKeyCode(), 0x84);
  EXPECT_EQ(ReadKeyCode(), 27);
  EXPECT_FALSE(KeyWaiting());
}

TEST_P(HeadlessWindow, SixteenKeysWaitAndTheRestAreDropped) {
  for (int i = 0; i < 20; ++i) PushText(std::string(1, static_cast<char>('a' + i)).c_str());
  int codes = 0;
  while (KeyWaiting()) {
    EXPECT_EQ(ReadKeyCode(), 'a' + codes);
    ++codes;
  }
  EXPECT_EQ(codes, 16);
}

TEST_P(HeadlessWindow, AltEnterTogglesFullscreenAndIsNotAKey) {
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_TRUE(SDL_GetWindowFlags(SdlVideoWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
  PushKeyDown(SDL_SCANCODE_RETURN, KMOD_LALT);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_FALSE(SDL_GetWindowFlags(SdlVideoWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

TEST_P(HeadlessWindow, PresentsArePacedNotSpun) {
  // The dummy driver has no vertical sync: presents are paced to the
  // display's refresh (or 70 Hz), so 30 of them take at least 0.35 s.
  // A small window keeps the software renderer's own work well below the
  // frame period, even in a sanitizer build.
  SDL_SetWindowSize(SdlVideoWindow(), 320, 240);
  std::vector<uint8_t> frame(ScreenBytes, 0);
  PlatformPresent(frame.data());
  auto start = std::chrono::steady_clock::now();
  std::clock_t cpuStart = std::clock();
  for (int i = 0; i < 30; ++i) PlatformPresent(frame.data());
  auto took = std::chrono::steady_clock::now() - start;
  double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  if (!SdlVideoHasVSync()) {
    EXPECT_GE(took, 350ms);
    EXPECT_LE(took, 1500ms);
  }
  // Far from a core's worth of the time: the waits sleep.
  EXPECT_LT(cpu, std::chrono::duration<double>(took).count() * 0.6);
}

TEST_P(HeadlessWindow, ImageShowsUntilTheNextPresent) {
  // A 640 x 400 image (a text screen) in its own colours at the picture's
  // place, shown again after a resize, gone at the next present.
  std::vector<uint8_t> image(640 * 400, 1);
  for (int x = 0; x < 640; ++x) image[x] = 2;  // the top row
  std::vector<uint32_t> colours(256, 0);
  colours[1] = 0x0000AA;
  colours[2] = 0xFFFF55;
  SdlVideoShowImage(image.data(), 640, 400, colours.data());
  int w, h;
  SdlVideoOutputSize(&w, &h);
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{0, 0, 170}));
  EXPECT_EQ(ShownAt(w / 2, 0), (Rgb{255, 255, 85}));
  SDL_SetWindowSize(SdlVideoWindow(), 1000, 500);
  LetAFrameGoBy();
  SdlVideoOutputSize(&w, &h);
  ASSERT_EQ(w, 1000);
  EXPECT_EQ(ShownAt(500, 250), (Rgb{0, 0, 170}));
  EXPECT_EQ(ShownAt(100, 250), (Rgb{0, 0, 0}));  // the bar: the picture is 666 x 500 from 167
  // Palette writes do not touch it.
  PlatformSetColour(1, 63, 0, 0);
  LetAFrameGoBy();
  EXPECT_EQ(ShownAt(500, 250), (Rgb{0, 0, 170}));
  std::vector<uint8_t> frame(ScreenBytes, 1);
  PlatformPresent(frame.data());
  EXPECT_EQ(ShownAt(500, 250), (Rgb{255, 0, 0}));
}

// Every pixel of the window's last present, 0x00RRGGBB, row by row.
std::vector<uint32_t> ShownPixels() {
  int w, h;
  SdlVideoOutputSize(&w, &h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  if (SDL_Renderer* renderer = SdlVideoRenderer()) {
    EXPECT_EQ(
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), 4 * w), 0);
    for (uint32_t& p : pixels) p &= 0x00FFFFFFu;
  } else {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = SdlVideoShownPixel(x, y);
    }
  }
  return pixels;
}

TEST_P(HeadlessWindow, TextScreenDrawnInPartsLooksAsDrawnWhole) {
  // The closing screen's cursor blinking and a line added below, each drawn
  // as the part that changed, end as the same window as the last screen
  // drawn whole (new colours and back make it drawn whole). At 1600 x 1200
  // the picture is upscaled by 3, at 1000 x 700 by 2 to 933 x 700.
  std::vector<uint32_t> colours(256), other(256, 0x123456);
  TextScreenColours(colours.data());
  std::vector<uint8_t> pixels(TextScreenWidth * TextScreenHeight);
  for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{1000, 700}}) {
    SDL_SetWindowSize(SdlVideoWindow(), w, h);
    LetAFrameGoBy();
    ResetTextScreen();
    TextScreenWriteLine("You scored 3");
    TextScreenWriteLine("in 2 rows");
    auto show = [&](bool cursor) {
      RenderTextScreen(pixels.data(), cursor);
      SdlVideoShowImage(pixels.data(), TextScreenWidth, TextScreenHeight, colours.data());
    };
    show(true);
    show(false);
    show(true);
    show(false);
    TextScreenAppendLine("Press a key");
    show(false);
    show(true);
    const std::vector<uint32_t> parts = ShownPixels();
    ASSERT_EQ(parts.size(), static_cast<size_t>(w) * h);
    EXPECT_NE(std::count(parts.begin(), parts.end(), 0xAAAAAAu), 0) << "no light grey text";
    SdlVideoShowImage(pixels.data(), TextScreenWidth, TextScreenHeight, other.data());
    SdlVideoShowImage(pixels.data(), TextScreenWidth, TextScreenHeight, colours.data());
    const std::vector<uint32_t> whole = ShownPixels();
    ASSERT_EQ(whole.size(), parts.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
      if (parts[i] != whole[i] && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << w << " x " << h << ": first at (" << first % w << ", " << first / w
                          << "), " << std::hex << parts[first] << " instead of " << whole[first];
  }
  ResetTextScreen();
}

TEST_P(HeadlessWindow, OverlayDrawsOverThePictureAndLeavesTheFrameAlone) {
  std::vector<uint8_t> rgb(768, 0);
  rgb[3 * 4] = 40, rgb[3 * 4 + 1] = 20, rgb[3 * 4 + 2] = 60;
  PlatformSetPalette(rgb.data());
  std::vector<uint8_t> frame(ScreenBytes, 4);
  PlatformPresent(frame.data());
  // 100 x 50 picture pixels in the middle: darkened, with a bright block
  // at its left end.
  std::vector<uint8_t> mask(100 * 50, 1);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 10; ++x) mask[y * 100 + x] = 2;
  }
  SdlVideoSetOverlay(mask.data(), 100, 50);  // shown at once, with no present
  int w, h;
  SdlVideoOutputSize(&w, &h);
  const int px = w / 320, py = h / 200;  // at least a whole output pixel per picture pixel
  const Rgb plain{162, 81, 243};
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{81, 40, 121}));          // darkened
  EXPECT_EQ(ShownAt(115 * px, 100 * py), (Rgb{255, 255, 255}));  // bright
  EXPECT_EQ(ShownAt(5 * px, 5 * py), plain);                     // outside it
  EXPECT_EQ(ShownAt(w / 2, 80 * py), plain);
  EXPECT_EQ(std::vector<uint8_t>(SdlVideoLastFrame(), SdlVideoLastFrame() + ScreenBytes), frame);
  // It stays over new frames until removed, which shows the picture at once.
  PlatformPresent(frame.data());
  EXPECT_EQ(ShownAt(w / 2, h / 2), (Rgb{81, 40, 121}));
  SdlVideoSetOverlay(nullptr, 0, 0);
  EXPECT_EQ(ShownAt(w / 2, h / 2), plain);
  EXPECT_EQ(SdlVideoColourRegisters()[3 * 4], 40);
  EXPECT_EQ(SdlVideoColourRegisters()[3 * 4 + 2], 60);
}

TEST_P(HeadlessWindow, OptionsChangeThePicturesPlace) {
  std::vector<uint8_t> frame(ScreenBytes, 1);
  PlatformSetColour(1, 63, 63, 63);
  SDL_SetWindowSize(SdlVideoWindow(), 1000, 800);
  PlatformPresent(frame.data());
  LetAFrameGoBy();
  // Standard: 1000 x 750 from y = 25.
  EXPECT_EQ(ShownAt(500, 30), (Rgb{255, 255, 255}));
  VideoOptions integer;
  integer.IntegerScaling = true;  // 960 x 720 at (20, 40)
  SdlVideoSetOptions(integer);
  LetAFrameGoBy();
  EXPECT_EQ(ShownAt(500, 30), (Rgb{0, 0, 0}));
  EXPECT_EQ(ShownAt(10, 400), (Rgb{0, 0, 0}));
  EXPECT_EQ(ShownAt(21, 41), (Rgb{255, 255, 255}));
  VideoOptions square;
  square.AspectCorrection = false;  // 1000 x 625 at y = 87
  SdlVideoSetOptions(square);
  LetAFrameGoBy();
  EXPECT_EQ(ShownAt(500, 80), (Rgb{0, 0, 0}));
  EXPECT_EQ(ShownAt(500, 90), (Rgb{255, 255, 255}));
  EXPECT_EQ(ShownAt(500, 715), (Rgb{0, 0, 0}));
}

TEST_P(HeadlessWindow, PlacementFollowsThePlayer) {
  const uint32_t serial = SdlVideoPlacementSerial();
  WindowPlacement p = SdlVideoPlacement();
  EXPECT_FALSE(p.Fullscreen);
  EXPECT_EQ(p.Width % 320, 0);
  SDL_SetWindowSize(SdlVideoWindow(), 900, 700);
  LetAFrameGoBy();
  EXPECT_GT(SdlVideoPlacementSerial(), serial);
  p = SdlVideoPlacement();
  EXPECT_EQ(p.Width, 900);
  EXPECT_EQ(p.Height, 700);
  // Fullscreen keeps the windowed size to remember.
  const uint32_t before = SdlVideoPlacementSerial();
  SdlVideoToggleFullscreen();
  LetAFrameGoBy();
  EXPECT_EQ(SdlVideoPlacementSerial(), before + 1);
  p = SdlVideoPlacement();
  EXPECT_TRUE(p.Fullscreen);
  EXPECT_EQ(p.Width, 900);
  EXPECT_EQ(p.Height, 700);
}

TEST_P(HeadlessWindow, RememberedPlacementIsMadeToFit) {
  struct Case {
    WindowPlacement Wanted;
    int W, H;  // the window it gives
    bool Fullscreen;
  };
  const Case cases[] = {
      {{false, 800, 600, -1, -1, -1}, 800, 600, false},
      {{false, 100, 100, -1, -1, -1}, 320, 240, false},  // at least 320 x 240
      {{false, 30000, 30000, -1, -1, 7},
       1024,
       768,
       false},  // the dummy display's size; gone display
      {{false, 640, 480, 50000, 50000, -1}, 640, 480, false},  // off every display: centred
      {{true, 800, 600, -1, -1, 0}, 800, 600, true},
  };
  PlatformTextMode();
  for (const Case& c : cases) {
    SdlVideoSetPlacement(c.Wanted);
    PlatformGraphicsMode();
    WindowPlacement p = SdlVideoPlacement();
    EXPECT_EQ(p.Width, c.W) << c.Wanted.Width;
    EXPECT_EQ(p.Height, c.H) << c.Wanted.Height;
    EXPECT_EQ(p.Fullscreen, c.Fullscreen);
    EXPECT_EQ(p.Display, 0);
    int x, y;
    SDL_GetWindowPosition(SdlVideoWindow(), &x, &y);
    EXPECT_LT(x, 1024);
    EXPECT_LT(y, 768);
    PlatformTextMode();
  }
  SdlVideoSetPlacement(WindowPlacement{});
  PlatformGraphicsMode();
}

TEST_P(HeadlessWindow, TextModeKeepsTheWindowForTheClosingScreen) {
  CommandLine.NoTextScreen = false;
  PlatformTextMode();
  ASSERT_NE(SdlVideoWindow(), nullptr) << "the text screen closed the window";
  EXPECT_TRUE(PlatformWriteLine("You scored 3"));
  PlatformTextScreenLine("only in the window");
  EXPECT_EQ(TextScreen.Lines, (std::vector<std::string>{"You scored 3", "only in the window"}));
  // A quit asked for ends the wait at once (nothing here presses a key).
  CommandLine.NoTextScreen = true;
  SdlVideoClose();
  SdlTextScreenWait();
  EXPECT_EQ(SdlVideoWindow(), nullptr);
  PlatformGraphicsMode();
}

INSTANTIATE_TEST_SUITE_P(BothPaths, HeadlessWindow, ::testing::Values("cpu", "gpu"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
