// Screenshots: an indexed PNG that keeps every palette index and shows each
// 6-bit register the way the display does; named by the time, never over an
// older file; a folder that cannot be made is one line, not a stop.
#include "sdl/sdl_screenshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/unprivileged.h"

namespace {

// Builds a made-up frame and register set, has the screenshot code encode or save them, and checks
// the result. The PNG is read back through libpng itself, so the encoder is judged by a separate
// reader that copies the stored indices and palette without converting them. The saving tests work
// in temporary folders that vanish with the test. The folder test changes environment variables
// through a guard that restores them when its scope ends, so the order in which guards are made
// and dropped matters.
struct Decoded {
  int Width = 0, Height = 0, ColourType = -1, Depth = 0;
  std::vector<uint8_t> Indices;
  std::vector<png_color> Palette;
};

// Cursor over bytes it does not own; the vector has to outlive the decoding.
struct Reader {
  const std::vector<uint8_t>* Bytes;
  size_t At;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp in Decode, so a truncated file ends
  // there before the copy can run past the vector.
  if (r->At + length > r->Bytes->size()) png_error(png, "short");
  std::memcpy(out, r->Bytes->data() + r->At, length);
  r->At += length;
}

// The PNG as stored: its header, its palette and its rows of indices.
Decoded Decode(const std::vector<uint8_t>& bytes) {
  Decoded d;
  Reader reader{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    // A width no image can have marks a failed decode, so the size check fails.
    d.Width = -1;
    return d;
  }
  png_set_read_fn(png, &reader, ReadBytes);
  png_read_info(png, info);
  d.Width = static_cast<int>(png_get_image_width(png, info));
  d.Height = static_cast<int>(png_get_image_height(png, info));
  d.ColourType = png_get_color_type(png, info);
  d.Depth = png_get_bit_depth(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The palette belongs to info, so it is copied before the read struct is destroyed.
  if (png_get_PLTE(png, info, &palette, &count)) d.Palette.assign(palette, palette + count);
  // One byte a pixel, as 8-bit indexed rows are stored: 320 x 200 gives 64000.
  d.Indices.resize(static_cast<size_t>(d.Width) * d.Height);
  for (int y = 0; y < d.Height; ++y) png_read_row(png, d.Indices.data() + y * d.Width, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return d;
}

std::vector<uint8_t> Frame() {
  std::vector<uint8_t> f(ScreenBytes);
  // The step of 7 is odd, so 256 neighbouring pixels go through all 256 indices. Adding the row
  // number shifts the rows: pixel 320 gives 2240 + 1, which is 193 after the mask.
  for (int i = 0; i < ScreenBytes; ++i) f[i] = static_cast<uint8_t>((i * 7 + i / 320) & 0xFF);
  return f;
}

std::vector<uint8_t> Registers() {
  std::vector<uint8_t> r(768);
  // 5 shares no factor with 64, so all values from 0 to 63 occur; entry 13 gives 65 % 64 = 1.
  for (int i = 0; i < 768; ++i) r[i] = static_cast<uint8_t>((i * 5) % 64);
  r[0] = 0, r[1] = 63, r[2] = 1;  // the extremes and the smallest step
  return r;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct TempFolder {
  std::string Path;
  TempFolder() {
    // A writable array, because mkdtemp puts the real name over the X's in place.
    char pattern[] = "/tmp/morvelin-shot-XXXXXX";
    Path = mkdtemp(pattern);
  }
  ~TempFolder() { std::filesystem::remove_all(Path); }
};

// Sets (or, for nullptr, unsets) an environment variable for one test.
struct EnvSetting {
  std::string Name;
  std::string Old;
  // Tells a variable that was unset from one set to an empty string, so the destructor restores
  // the right one.
  bool Had;
  EnvSetting(const char* name, const char* value) : Name(name) {
    const char* old = std::getenv(name);
    Had = old != nullptr;
    // Copied now, since the setenv below may invalidate the pointer from getenv.
    if (old) Old = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvSetting() {
    if (Had) {
      setenv(Name.c_str(), Old.c_str(), 1);
    } else {
      unsetenv(Name.c_str());
    }
  }
};

TEST(Screenshot, IndexedPngKeepsIndicesAndShowsRegistersAsTheDisplayDoes) {
  const std::vector<uint8_t> frame = Frame(), registers = Registers();
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(EncodeScreenshotPng(frame.data(), registers.data(), bytes, error)) << error;
  const Decoded d = Decode(bytes);
  EXPECT_EQ(d.Width, 320);
  EXPECT_EQ(d.Height, 200);
  EXPECT_EQ(d.ColourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(d.Depth, 8);
  EXPECT_EQ(d.Indices, frame);
  // An assertion that stops the test, because the loop below indexes 256 entries.
  ASSERT_EQ(d.Palette.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* r = &registers[3 * i];
    // Widens 6 bits to 8 by repeating the top two bits at the bottom: 63 becomes 252 | 3 = 255,
    // and 1 becomes 4 | 0 = 4. A plain shift would leave white at 252.
    EXPECT_EQ(d.Palette[i].red, (r[0] << 2) | (r[0] >> 4)) << i;
    EXPECT_EQ(d.Palette[i].green, (r[1] << 2) | (r[1] >> 4)) << i;
    EXPECT_EQ(d.Palette[i].blue, (r[2] << 2) | (r[2] >> 4)) << i;
  }
  EXPECT_EQ(d.Palette[0].green, 255);
  EXPECT_EQ(d.Palette[0].blue, 4);
}

TEST(Screenshot, NamedByTheTimeAndNeverOverAnOlderFile) {
  TempFolder temp;
  const std::string folder = temp.Path + "/Pictures/morvelin";
  const std::vector<uint8_t> frame = Frame(), registers = Registers();
  // Fixes the zone so that the expected file name holds on a machine set to another one.
  setenv("TZ", "UTC", 1);
  tzset();
  const std::time_t when = 1798112700;  // 2026-12-24 11:45:00 UTC
  std::string first, second;
  ASSERT_TRUE(SaveScreenshot(folder, when, frame.data(), registers.data(), first)) << first;
  // Same folder and same second, so the plain name is already taken and the second file gets "-2".
  ASSERT_TRUE(SaveScreenshot(folder, when, frame.data(), registers.data(), second)) << second;
  EXPECT_EQ(first, folder + "/morvelin-2026-12-24-114500.png");
  EXPECT_EQ(second, folder + "/morvelin-2026-12-24-114500-2.png");
  EXPECT_EQ(Decode(ReadFile(first)).Indices, frame);
  EXPECT_EQ(ReadFile(first), ReadFile(second));
}

TEST(Screenshot, AFolderThatCannotBeMadeIsOneLine) {
  TempFolder temp;
  const std::string file = temp.Path + "/taken";
  // A plain file where a folder is needed: nothing can be made beneath it, and the message names
  // this file, not the path below it.
  std::ofstream(file) << "x";
  const std::vector<uint8_t> frame = Frame(), registers = Registers();
  std::string outcome;
  EXPECT_FALSE(SaveScreenshot(file + "/morvelin", 0, frame.data(), registers.data(), outcome));
  EXPECT_EQ(outcome, "screenshot not saved: cannot use " + file + ": Not a directory");
  // A folder that cannot be written, as a player's game meets it: as root,
  // in a child that has given up root.
  const std::string locked = temp.Path + "/locked";
  // The owner may list and enter the folder but not write in it.
  mkdir(locked.c_str(), 0500);
  outcome = RunUnprivileged({temp.Path, locked}, [&] {
    std::string said;
    return SaveScreenshot(locked, 0, frame.data(), registers.data(), said) ? "saved " + said : said;
  });
  EXPECT_NE(outcome.find("Permission denied"), std::string::npos) << outcome;
  EXPECT_EQ(outcome.find('\n'), std::string::npos);
}

TEST(Screenshot, FolderFromThePicturesSettingOrTheFallback) {
  TempFolder temp;
  const std::string home = temp.Path + "/home";
  std::filesystem::create_directories(home + "/.config");
  // Points the lookup at the temporary home, so the settings of whoever runs the tests play no
  // part.
  EnvSetting homeSetting("HOME", home.c_str());
  EnvSetting configHome("XDG_CONFIG_HOME", nullptr);
  {
    EnvSetting pictures("XDG_PICTURES_DIR", "/srv/pics/");
    EXPECT_EQ(ScreenshotFolder("/data"), "/srv/pics/morvelin");
  }
  EnvSetting pictures("XDG_PICTURES_DIR", nullptr);
  // There is no user-dirs.dirs yet, and the fallback comes back as given, without "/morvelin"
  // added.
  EXPECT_EQ(ScreenshotFolder("/data"), "/data");
  // The last three rows fall back: the home folder itself, a relative path and a commented line do
  // not count as a pictures folder.
  struct {
    const char* Line;
    std::string Folder;
  } const table[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"", home + "/Bilder/morvelin"},
      {"XDG_PICTURES_DIR=\"/mnt/shots\"", "/mnt/shots/morvelin"},
      {"XDG_PICTURES_DIR=\"$HOME/\"", "/data"},
      {"XDG_PICTURES_DIR=\"relative\"", "/data"},
      {"# XDG_PICTURES_DIR=\"/mnt/shots\"", "/data"},
  };
  for (const auto& row : table) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup, and each opening empties the file of the previous row.
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/Music\"\n"
                                                    << row.Line << "\n";
    EXPECT_EQ(ScreenshotFolder("/data"), row.Folder) << row.Line;
  }
}

}  // namespace
