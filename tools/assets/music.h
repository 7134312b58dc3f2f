// The music module generator's shared records: synthesised instruments, the
// composed song as patterns of note cells, and the ProTracker file writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One of the module's 31 sample slots. Lengths and loop points are in bytes
// and always even, since the file stores them in 16-bit words.
struct ModSample {
  std::string Name;
  std::vector<int8_t> Data;
  uint8_t Volume = 0;
  uint32_t LoopStart = 0;
  uint32_t LoopLength = 0;  // 0 means the sample plays once
};

// Sample numbers (1-based, as a note cell stores them).
enum Instrument : uint8_t {
  InstKick = 1,
  InstSnare,
  InstKickSnare,
  InstKickCrash,
  InstClosedHat,
  InstOpenHat,
  InstCrash,
  InstTom,
  InstClap,
  InstBass,
  InstLead,
  InstPadMinor,
  InstPadMajor,
  InstStabMinor,
  InstStabMajor,
  InstPluck,
  InstChip,
  InstRiff,
  InstChipStab,
  InstrumentCount = InstChipStab
};

constexpr int ModChannels = 4;
constexpr int ModRows = 64;
constexpr int ModSampleSlots = 31;

// Note numbers run from 0 (C-1, period 856) to 35 (B-3, period 113).
constexpr int ModNoteCount = 36;
extern const std::array<uint16_t, ModNoteCount> ModPeriods;

struct ModCell {
  uint8_t Sample = 0;
  uint16_t Period = 0;
  uint8_t Effect = 0;
  uint8_t Param = 0;
};

struct ModPattern {
  std::array<std::array<ModCell, ModChannels>, ModRows> Rows{};
};

struct ModSong {
  std::string Title;
  std::array<ModSample, ModSampleSlots> Samples;
  std::vector<ModPattern> Patterns;
  std::vector<uint8_t> Order;
};

// Fills the instrument slots of `song` (the rest keep empty, named slots).
void MakeInstruments(ModSong& song);

// Writes the composition's patterns and order list into `song`.
void ComposeSong(ModSong& song);

// The whole module file, "M.K." layout, big-endian words.
std::vector<uint8_t> EncodeModule(const ModSong& song);
