// Writes "morvelin.mod", the game's music: a four-channel ProTracker module
// ("M.K.") whose instruments are synthesised and whose song is composed in
// music_song.cpp. Usage: make_module <output path>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "tools/assets/music.h"

// Halving a period raises the note an octave, so each row is about half the one above: 856, 428,
// 214.
const std::array<uint16_t, ModNoteCount> ModPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // C-1 .. B-1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // C-2 .. B-2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // C-3 .. B-3
};

namespace {

// Stores the low 16 bits with the high byte first, as the module format wants; the buffer must
// already reach at + 1.
void PutWord(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

// Longer text is cut at the width, and shorter text leaves the rest of the field as it was, which
// is zero in a fresh buffer.
void PutText(std::vector<uint8_t>& out, size_t at, const std::string& text, size_t width) {
  for (size_t i = 0; i < width && i < text.size(); ++i) out[at + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

std::vector<uint8_t> EncodeModule(const ModSong& song) {
  constexpr size_t HeaderSize = 1084, PatternSize = ModRows * ModChannels * 4;
  // The file holds no pattern count; players take it from the highest number in the order table.
  // An order of 0, 2, 1 writes three patterns, so song.Patterns must reach the highest number
  // used.
  uint8_t highest = 0;
  for (uint8_t p : song.Order) highest = std::max(highest, p);
  size_t patterns = static_cast<size_t>(highest) + 1;

  std::vector<uint8_t> out(HeaderSize + patterns * PatternSize, 0);
  PutText(out, 0, song.Title, 20);
  for (int i = 0; i < ModSampleSlots; ++i) {
    const ModSample& s = song.Samples[i];
    size_t at = 20 + 30 * static_cast<size_t>(i);
    PutText(out, at, s.Name, 22);
    // Lengths and loop points are stored in words of two bytes, so sample data needs an even size
    // to match its header.
    PutWord(out, at + 22, static_cast<uint32_t>(s.Data.size() / 2));
    out[at + 24] = 0;  // finetune
    out[at + 25] = s.Volume;
    // A sample that does not loop still gets a repeat length of one word;
    // a zero there marks a file from an older tracker.
    PutWord(out, at + 26, s.LoopLength ? s.LoopStart / 2 : 0);
    PutWord(out, at + 28, s.LoopLength ? s.LoopLength / 2 : 1);
  }
  // The length is a single byte and the order table has 128 places, from 952 up to the tag at
  // 1080, so the order must not be longer.
  out[950] = static_cast<uint8_t>(song.Order.size());
  out[951] = 0x7F;
  for (size_t i = 0; i < song.Order.size(); ++i) out[952 + i] = song.Order[i];
  std::memcpy(&out[1080], "M.K.", 4);

  for (size_t p = 0; p < patterns; ++p) {
    for (int r = 0; r < ModRows; ++r) {
      for (int c = 0; c < ModChannels; ++c) {
        const ModCell& cell = song.Patterns[p].Rows[r][c];
        size_t at = HeaderSize + p * PatternSize + (static_cast<size_t>(r) * ModChannels + c) * 4;
        // A cell packs into four bytes, the sample number split around the 12-bit period. Sample
        // 0x12, period 428 (0x1AC), effect 0xC and parameter 0x20 give 11 AC 2C 20.
        out[at] = static_cast<uint8_t>((cell.Sample & 0xF0) | (cell.Period >> 8));
        out[at + 1] = static_cast<uint8_t>(cell.Period & 0xFF);
        out[at + 2] = static_cast<uint8_t>(((cell.Sample & 0x0F) << 4) | (cell.Effect & 0x0F));
        out[at + 3] = cell.Param;
      }
    }
  }
  // Sample data follows in slot order with no offsets stored; a player finds each one by adding up
  // the lengths before it.
  for (const ModSample& s : song.Samples) {
    for (int8_t v : s.Data) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_module <output path>\n");
    return 2;
  }
  ModSong song;
  song.Title = "morvelin";
  // The empty slots' names carry the module's credits, as trackers show them.
  static const char* const credits[] = {
      "--------------------", "morvelin theme",      "a minor, 135 bpm",     "4 channels, 31 slots",
      "every sound here is",  "made by make_module", "from sines, squares",  "and fixed noise",
      "--------------------", "keep the well clear", "and the slab swaying",
  };
  // The credits are aligned to the end: eleven lines in 31 slots fill indices 20 to 30, leaving
  // the lower ones for instruments.
  for (size_t i = 0; i < std::size(credits); ++i) {
    song.Samples[ModSampleSlots - std::size(credits) + i].Name = credits[i];
  }
  MakeInstruments(song);
  ComposeSong(song);
  std::vector<uint8_t> bytes = EncodeModule(song);

  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing flushes buffered bytes and can fail too, so fclose comes first in the test and runs
  // even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
