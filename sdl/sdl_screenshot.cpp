// Screenshots as indexed PNG files, through libpng.
#include "sdl/sdl_screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/platform.h"
#include "port/atomic_file.h"
#include "port/folders.h"
#include "port/read_file.h"
#include "sdl/sdl_platform.h"

namespace {

// One object serves libpng both as its output pointer and as its error pointer, so the callbacks
// below need no globals. Bytes is the caller's vector and is not owned here. Error stays empty
// until OnError fills it.
struct PngOutput {
  std::vector<uint8_t>* Bytes;
  char Error[200];
};

// libpng calls this once for each piece of the file, so the pieces must be added in order at the
// end.
void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  out->Bytes->insert(out->Bytes->end(), data, data + length);
}

// Nothing is buffered here, but a null in its place would make libpng use its default, which takes
// the output pointer for a FILE*.
void Flush(png_structp) {}

// libpng requires that an error handler never returns. This one keeps the message, cut to fit, and
// jumps back to the setjmp in EncodeScreenshotPng.
void OnError(png_structp png, png_const_charp message) {
  auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(out->Error, sizeof out->Error, "%s", message);
  png_longjmp(png, 1);
}

// Without this handler libpng would print its warnings on standard error.
void OnWarning(png_structp, png_const_charp) {}

// The 8-bit value the display shows for a 6-bit register value.
uint8_t Widened(uint8_t v) {
  v &= 63;
  // The top two bits are repeated at the bottom so that the full range is reached: 0 stays 0, 32
  // becomes 128 + 2 = 130, and 63 becomes 252 + 3 = 255.
  return static_cast<uint8_t>((v << 2) | (v >> 4));
}

// The pictures folder named in user-dirs.dirs, or empty.
std::string PicturesFromUserDirs() {
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  std::string config;
  if (configHome && configHome[0] == '/') {
    config = configHome;
  } else if (home && home[0] == '/') {
    config = std::string(home) + "/.config";
  } else {
    return "";
  }
  // Through the capped reader: a FIFO there never holds up a screenshot.
  std::string text;
  if (!ReadWholeFile(config + "/user-dirs.dirs", LargestTextFile, text).Ok()) return "";
  std::istringstream file(text);
  const std::string key = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    // The key ends with the opening quote, so the size test keeps that quote from passing as the
    // closing one when the line stops right after it.
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    // For XDG_PICTURES_DIR="$HOME/Pictures" the key takes 18 characters and the closing quote one,
    // which leaves $HOME/Pictures.
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      if (!home || home[0] != '/') return "";
      value = std::string(home) + value.substr(5);
    }
    if (value.empty() || value[0] != '/') return "";
    // A pictures folder equal to the home folder means none is set.
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (home && value == home) return "";
    return value;
  }
  return "";
}

}  // namespace

bool EncodeScreenshotPng(const uint8_t* indices, const uint8_t* registers,
                         std::vector<uint8_t>& bytes, std::string& error) {
  PngOutput out{&bytes, {}};
  bytes.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnError, OnWarning);
  if (!png) {
    error = "the PNG encoder could not start";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // A libpng error in any call below lands here a second time with a nonzero setjmp. png and info
  // are set before it and not changed until the final destroy, so their values still hold after
  // the jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    error = out.Error[0] ? out.Error : "the PNG encoder failed";
    png_destroy_write_struct(&png, info ? &info : nullptr);
    bytes.clear();
    return false;
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, ScreenWidth, ScreenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[256];
  for (int i = 0; i < 256; ++i) {
    palette[i].red = Widened(registers[3 * i]);
    palette[i].green = Widened(registers[3 * i + 1]);
    palette[i].blue = Widened(registers[3 * i + 2]);
  }
  // The palette must be set before png_write_info, which writes it out ahead of the pixel rows.
  png_set_PLTE(png, info, palette, 256);
  png_write_info(png, info);
  for (int y = 0; y < ScreenHeight; ++y) {
    png_write_row(png, const_cast<png_bytep>(indices + y * ScreenWidth));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string ScreenshotFolder(const std::string& fallback) {
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  std::string folder = pictures && pictures[0] == '/' ? pictures : PicturesFromUserDirs();
  // The fallback is returned as it is, without a "morvelin" folder added.
  if (folder.empty()) return fallback;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/morvelin";
}

std::string ScreenshotName(const std::tm& t, int attempt) {
  char name[64];
  // tm counts years from 1900 and months from 0, so 126 and 11 give 2026-12.
  std::snprintf(name, sizeof name, "morvelin-%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string out = name;
  if (attempt > 0) out += "-" + std::to_string(attempt + 1);
  return out + ".png";
}

bool SaveScreenshot(const std::string& folder, std::time_t now, const uint8_t* indices,
                    const uint8_t* registers, std::string& outcome) {
  std::vector<uint8_t> png;
  std::string error;
  // Encoding comes before any folder or file is made, so a failure here leaves nothing on disk.
  if (!EncodeScreenshotPng(indices, registers, png, error)) {
    outcome = "screenshot not saved: " + error;
    return false;
  }
  if (folder.empty()) {
    outcome = "screenshot not saved: no folder to put it in";
    return false;
  }
  if (std::string why; !MakeFolders(folder, why)) {
    outcome = "screenshot not saved: " + why;
    return false;
  }
  std::tm local{};
  localtime_r(&now, &local);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = folder + "/" + ScreenshotName(local, attempt);
    // O_EXCL makes the test for an existing file and its creation one step, so no earlier
    // screenshot is overwritten. Only a taken name leads to the next attempt; any other error ends
    // the save.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      outcome = "screenshot not saved: " + path + ": " + std::strerror(errno);
      return false;
    }
    size_t done = 0;
    while (done < png.size()) {
      const ssize_t n = write(fd, png.data() + done, png.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Read before close, which may replace errno.
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    // A failed close can report a write error that came late, so it counts as a failure too, and
    // the incomplete file is removed.
    if (done < png.size() || !closed) {
      unlink(path.c_str());
      outcome = "screenshot not saved: " + path + ": " +
                std::strerror(done < png.size() ? (writeErrno ? writeErrno : ENOSPC) : errno);
      return false;
    }
    outcome = path;
    return true;
  }
  outcome = "screenshot not saved: " + folder + " already holds screenshots of this second";
  return false;
}

void SdlTakeScreenshot() {
  // The last frame is there to save only while a window is open; otherwise the key does nothing.
  if (SdlVideoWindow() == nullptr) return;
  const std::string data = DataFolder();
  const std::string folder = PortableRun() ? data : ScreenshotFolder(data);
  std::string outcome;
  if (!SaveScreenshot(folder, std::time(nullptr), SdlVideoLastFrame(), SdlVideoColourRegisters(),
                      outcome)) {
    PlatformWriteError(("morvelin: " + outcome).c_str());
  }
}
