// Shared test fixtures: a small data file built in memory, and a way to run
// the main program on the scripted platform and get its exit code.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "game/well_text.h"
#include "keeping/keeping.h"
#include "main/main_program.h"
#include "port/file_lookup.h"
#include "port/folders.h"
#include "render/render.h"
#include "scripted/scripted.h"
#include "sound/sound.h"

// A data file of the full size whose every block is recognisable: palette
// entry n of block b is (b, n, 255 - n, n ^ 0x55), picture byte i of the
// title is (i * 7) & 255 and of the game (i * 13 + 1) & 255; the piece sets
// are the given 224-byte tables (all zero, every cell on the anchor, when
// none are given).
inline std::vector<uint8_t> MakeFixtureDataFile(const uint8_t* pieceSet0 = nullptr,
                                                const uint8_t* pieceSet1 = nullptr) {
  std::vector<uint8_t> file(DataFileSize, 0);
  for (int n = 0; n < 256; ++n) {
    uint8_t* title = &file[TitlePaletteOffset + n * 4];
    uint8_t* game = &file[GamePaletteOffset + n * 4];
    title[0] = 1, title[1] = n, title[2] = 255 - n, title[3] = n ^ 0x55;
    game[0] = 5, game[1] = n, game[2] = 255 - n, game[3] = n ^ 0x55;
  }
  for (size_t i = 0; i < TitlePictureSize; ++i)
    file[TitlePictureOffset + i] = static_cast<uint8_t>(i * 7);
  for (size_t i = 0; i < GamePictureSize; ++i)
    file[GamePictureOffset + i] = static_cast<uint8_t>(i * 13 + 1);
  if (pieceSet0) std::memcpy(&file[PieceSet0Offset], pieceSet0, PieceSetSize);
  if (pieceSet1) std::memcpy(&file[PieceSet1Offset], pieceSet1, PieceSetSize);
  return file;
}

// The data folder of a test program's games: its own, removed when the
// program ends.
struct TestDataFolder {
  std::string Path =
      (std::filesystem::temp_directory_path() / ("morvelin_test_data_" + std::to_string(getpid())))
          .string();
  ~TestDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
};
inline TestDataFolder TestData;

// Every program-wide record back to its state at program start.
inline void ResetAllState() {
  ResetScripted();
  ResetProgramState();
  ResetFileLookup();
  // Games that the main program keeps go to a folder of the tests' own.
  ResetFolders();
  Folders.DataOverride = TestData.Path;
}

// Runs the main program to its end; the result is its exit code.
inline int RunMainScripted() {
  try {
    RunMainProgram();
  } catch (const ScriptedExit& e) {
    return e.Code;
  }
  return -1;  // not reached: the main program always ends through PlatformExit
}
