// The data file "morvelin.dat": six fixed blocks read front to back exactly
// once during start-up, with no header, no seeking and no checks on what the
// blocks hold.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr const char* DataFileName = "morvelin.dat";

// Block sizes and offsets, in the order the blocks are read.
constexpr size_t TitlePaletteSize = 1024;
constexpr size_t TitlePictureSize = 64000;
constexpr size_t PieceSetSize = 224;
constexpr size_t GamePaletteSize = 1024;
constexpr size_t GamePictureSize = 64000;

constexpr size_t TitlePaletteOffset = 0;
constexpr size_t TitlePictureOffset = TitlePaletteOffset + TitlePaletteSize;    // 1024
constexpr size_t PieceSet0Offset = TitlePictureOffset + TitlePictureSize;       // 65024
constexpr size_t PieceSet1Offset = PieceSet0Offset + PieceSetSize;              // 65248
constexpr size_t GamePaletteOffset = PieceSet1Offset + PieceSetSize;            // 65472
constexpr size_t GamePictureOffset = GamePaletteOffset + GamePaletteSize;       // 66496
constexpr size_t DataFileSize = GamePictureOffset + GamePictureSize;            // 130496

struct DataFileState {
  int Handle = -1;           // the platform's handle; -1 while not open
  const char* Name = DataFileName;
};
extern DataFileState DataFile;
void ResetDataFileState();

// Binds DataFile to the name and opens it read-only. The open never stops the
// program: a file that failed to open stays closed and the first read fails.
void OpenDataFile(const char* name);
// Reads exactly `size` bytes at the current position; any failure ends the
// program with the run-time error report (103 not open, 100 too short, or the
// system's error number).
void ReadDataBlock(void* destination, size_t size);
// Closes the file; a failure ends the program like a failed read.
void CloseDataFile();
