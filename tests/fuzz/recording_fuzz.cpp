// Fuzzes the recording reader: any bytes are refused with a line number and
// a reason, or read into a recording that writes back to a text the reader
// takes again and that writes back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "keeping/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Recording recording;
  RecordingParseError error;
  if (!ParseRecording(text, recording, error)) {
    if (error.Line < 1 || error.Message.empty()) std::abort();
    return 0;
  }
  if (recording.TurnCount != CountRecordedTurns(recording)) std::abort();
  const std::string written = FormatRecording(recording);
  Recording again;
  if (!ParseRecording(written, again, error)) std::abort();
  if (FormatRecording(again) != written) std::abort();
  return 0;
}
