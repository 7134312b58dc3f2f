// Screenshots: the 320 x 200 frame as it was last shown, written as a PNG
// with the colour registers in force, every palette index kept (an indexed
// PNG whose 256 colours are the registers scaled from 6 to 8 bits the way
// the display shows them).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// 64000 palette indices and 768 6-bit components (red, green, blue per
// index) as the bytes of a PNG file; false with the reason in `error` when
// the encoder fails.
bool EncodeScreenshotPng(const uint8_t* indices, const uint8_t* registers,
                         std::vector<uint8_t>& png, std::string& error);

// The folder screenshots go to: "morvelin" in the pictures folder of the
// desktop ($XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of
// user-dirs.dirs in the configuration home), or `fallback` when neither
// names one.
std::string ScreenshotFolder(const std::string& fallback);

// "morvelin-2026-12-24-114500.png" for that local time; "-2", "-3" and so on
// before ".png" when `attempt` is 1, 2, ...
std::string ScreenshotName(const std::tm& local, int attempt);

// Writes the frame into `folder` (made when missing) under a name of the
// local time `now` that no file has yet. Result: true with the file's path in
// `outcome`, or false with one line saying what failed.
bool SaveScreenshot(const std::string& folder, std::time_t now, const uint8_t* indices,
                    const uint8_t* registers, std::string& outcome);

// The screenshot key: the frame last shown and the colour registers in force
// into ScreenshotFolder (the data folder when the game runs portable, or
// when no pictures folder is set). A failure is one line on standard error;
// the game goes on either way.
void SdlTakeScreenshot();
