/*
 * Walks a module from its fixed header to its sample data and returns at the first problem. The
 * size check comes first, since every header read relies on it. The highest order entry then gives
 * the number of patterns, which bounds the scan of the notes. The sample bytes summed from the
 * instrument headers are compared last with what remains after the patterns.
 */
#include "platform/module_check.h"

#include <cstring>

namespace {

constexpr size_t kHeaderSize = 1084;
constexpr size_t kPatternSize = 1024;
constexpr size_t kInstruments = 31;
constexpr size_t kFirstInstrument = 20;
constexpr size_t kInstrumentSize = 30;
constexpr size_t kSongLength = 950;
constexpr size_t kOrders = 952;
constexpr size_t kTag = 1080;

// High byte first: the bytes 01h 02h give 258.
uint32_t Word(const uint8_t* p) { return (uint32_t{p[0]} << 8) | p[1]; }

}  // namespace

ModuleCheck CheckProTrackerModule(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr || size < kHeaderSize) return ModuleCheck::TooShort;
  if (std::memcmp(bytes + kTag, "M.K.", 4) != 0) return ModuleCheck::NotProTracker;
  // The FastTracker II loader, tried before ProTracker's, takes any file
  // that starts with its mark.
  if (std::memcmp(bytes, "Extended Module: ", 17) == 0) return ModuleCheck::NotProTracker;

  uint64_t sampleBytes = 0;
  for (size_t i = 0; i < kInstruments; ++i) {
    const uint8_t* h = bytes + kFirstInstrument + kInstrumentSize * i;
    const uint32_t length = Word(h + 22);
    const uint8_t finetune = h[24];
    const uint8_t volume = h[25];
    const uint32_t repeatStart = Word(h + 26);
    const uint32_t repeatLength = Word(h + 28);
    if (finetune > 15 || volume > 64) return ModuleCheck::BadInstrument;
    // A repeat (longer than the one-word "no loop") lies within the sample.
    if (repeatLength > 1 && repeatStart + repeatLength > length) return ModuleCheck::BadInstrument;
    // Lengths count words of two bytes: a length of 100 adds 200.
    sampleBytes += 2 * uint64_t{length};
  }
  if (bytes[kSongLength] > 128) return ModuleCheck::BadSongLength;
  uint32_t highest = 0;
  // All 128 entries count, even those past the song length, so an entry that is not played can
  // still raise the number of patterns.
  for (size_t i = 0; i < 128; ++i) {
    const uint8_t entry = bytes[kOrders + i];
    if (entry > 127) return ModuleCheck::BadOrder;
    if (entry > highest) highest = entry;
  }
  // Patterns are numbered from 0: a highest entry of 3 means 4 patterns, ending at 1084 + 4 * 1024
  // = 5180.
  const size_t patterns = highest + 1;
  const size_t patternEnd = kHeaderSize + kPatternSize * patterns;
  if (size < patternEnd) return ModuleCheck::PatternsCut;
  for (size_t at = kHeaderSize; at < patternEnd; at += 4) {
    const uint8_t* note = bytes + at;
    // The instrument's high bits share the first byte with the period's.
    if ((note[0] >> 4) > 1) return ModuleCheck::BadNote;
    // Twelve bits, the first byte's low four on top: 01h ACh gives 428.
    const uint32_t period = (uint32_t{note[0] & 0x0Fu} << 8) | note[1];
    if (period != 0 && (period < 108 || period > 907)) return ModuleCheck::BadNote;
  }
  // The subtraction cannot wrap, as size was checked against patternEnd above; extra bytes after
  // the samples are accepted.
  if (size - patternEnd < sampleBytes) return ModuleCheck::SamplesCut;
  return ModuleCheck::Ok;
}

const char* ModuleCheckText(ModuleCheck check) {
  switch (check) {
    case ModuleCheck::Ok:
      return "a ProTracker module";
    case ModuleCheck::TooShort:
      return "shorter than a ProTracker module's header";
    case ModuleCheck::NotProTracker:
      return "not a 31-instrument ProTracker module (\"M.K.\" at 1080)";
    case ModuleCheck::BadInstrument:
      return "an instrument header out of range";
    case ModuleCheck::BadSongLength:
      return "a song length over 128";
    case ModuleCheck::BadOrder:
      return "an order entry over 127";
    case ModuleCheck::PatternsCut:
      return "the file ends inside its patterns";
    case ModuleCheck::BadNote:
      return "a note out of range";
    case ModuleCheck::SamplesCut:
      return "the file ends inside its sample data";
  }
  return "";
}
