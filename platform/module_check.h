// The music is a four-channel ProTracker module with 31 instruments, and
// nothing else: a file is checked for that layout here before the music
// library sees it, so strictly that the library's format probe, which tries
// its loaders in turn (FastTracker II's first, ProTracker's second, dozens
// of others after), stops at its ProTracker loader and no other loader ever
// reads the file. Pure: it looks only at the bytes it is given.
//
// The layout, big-endian: a 20-byte title; 31 instrument headers of 30
// bytes (22 of name, the length in words, the finetune 0..15, the volume
// 0..64, the repeat start and the repeat length in words); the song length
// (0..128) at 950; the restart byte at 951; 128 order entries (patterns
// 0..127) at 952; "M.K." at 1080; the patterns from 1084, 1024 bytes each,
// as many as the highest order entry plus one, every note naming an
// instrument of the 31 (or none) and a period of 0 or 108..907; then the
// instruments' sample data.
#pragma once

#include <cstddef>
#include <cstdint>

enum class ModuleCheck {
  Ok,
  TooShort,       // shorter than the header and its "M.K." tag
  NotProTracker,  // no "M.K." at 1080, or another tracker's mark at the start
  BadInstrument,  // a finetune over 15, a volume over 64, a repeat past the end
  BadSongLength,  // more than 128 positions
  BadOrder,       // an order entry over 127
  PatternsCut,    // the file ends inside its patterns
  BadNote,        // an instrument over 31 or a period out of range
  SamplesCut,     // the file ends inside its sample data
};

// Whether `bytes` is a module the game plays; the first problem found.
ModuleCheck CheckProTrackerModule(const uint8_t* bytes, size_t size);

// The problem in a few words, for tests and tools ("the file ends inside its
// patterns").
const char* ModuleCheckText(ModuleCheck check);
