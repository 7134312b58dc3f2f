// The recording file: its text, and a strict reader of it.
#include "keeping/recording.h"

#include <charconv>
#include <string>
#include <vector>

#include "game/well_text.h"
#include "port/numbers.h"

namespace {

// No terminator is written by to_chars, so the text ends at result.ptr. The largest 64-bit value
// has 20 digits, so 24 bytes always suffice and the error code needs no check.
void AppendNumber(std::string& out, uint64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Each code brings its own leading space, so a caller writes the head of the line without a
// trailing one, and a count of 0 adds nothing: a keyless turn is just its tick count.
void AppendCodes(std::string& out, const uint8_t* codes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    out += ' ';
    AppendNumber(out, codes[i]);
  }
}

// "10, 18 or 26": the speeds' intervals, as the reader names them.
std::string IntervalList() {
  std::string list;
  for (int i = 0; i < SpeedCount; ++i) {
    if (i > 0) list += i + 1 == SpeedCount ? " or " : ", ";
    list += std::to_string(GameSpeeds[i].DropInterval);
  }
  return list;
}

// ---------------------------------------------------------------- reading

struct Reader {
  // A view, like LastLine and the words cut from it: the text must outlive the reader, and
  // whatever is to be kept has to be copied out.
  std::string_view Text;
  size_t Position = 0;
  // Lines handed out so far, so after a successful NextLine it is the one-based number of that
  // line, the number Fail reports.
  int LineNumber = 0;
  RecordingParseError* Error = nullptr;
  // The whole of the line read last. ParseRecording needs it for the kinds, because the word list
  // ReadWord gives back stops after five words.
  std::string_view LastLine;
  uint64_t Ticks = 0;  // of the play so far, repeats counted out

  bool AtEnd() const { return Position >= Text.size(); }

  // The next line without its line break (and a carriage return before it).
  bool NextLine(std::string_view& line) {
    if (AtEnd()) return false;
    const size_t end = Text.find('\n', Position);
    const size_t stop = end == std::string_view::npos ? Text.size() : end;
    line = Text.substr(Position, stop - Position);
    // Stepping past the line break means that text ending in one yields no extra empty line: "a\n"
    // is a single line, and then AtEnd holds.
    Position = end == std::string_view::npos ? Text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++LineNumber;
    LastLine = line;
    return true;
  }

  // Always returns false, so that a check can record its message and leave in one statement.
  bool Fail(std::string message) {
    Error->Line = LineNumber;
    Error->Message = std::move(message);
    return false;
  }
};

// The next word of `rest` (words are split on spaces or tabs), cut off its
// front; false when no word is left.
bool NextWord(std::string_view& rest, std::string_view& word) {
  size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
  const size_t start = i;
  while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t') ++i;
  word = rest.substr(start, i - start);
  // The word is still a view into the original text, so cutting the front off `rest` leaves it
  // valid. Blanks at the end of a line are consumed here and give an empty word, hence false.
  rest.remove_prefix(i);
  return !word.empty();
}

// The words of a line, at most `most` of them and one more when there are
// more: a line of a million words costs no more than the few a line may
// hold. The kinds, the one long line, are read word by word instead.
std::vector<std::string_view> Words(std::string_view line, size_t most = 4) {
  std::vector<std::string_view> words;
  std::string_view word;
  while (words.size() <= most && NextWord(line, word)) words.push_back(word);
  return words;
}

// Makes a piece of the file fit for a message: bytes outside printable ASCII become '?', and a
// word of 45 bytes shows its first 40 followed by "...".
std::string Quoted(std::string_view word) {
  std::string text = "\"";
  for (char c : word.substr(0, 40)) text += (c >= ' ' && c < 127) ? c : '?';
  if (word.size() > 40) text += "...";
  return text + "\"";
}

// "NAME VALUE" with VALUE a number in [low, high].
bool ReadItem(Reader& in, const char* name, int64_t low, int64_t high, int64_t& value) {
  std::string_view line;
  if (!in.NextLine(line)) {
    ++in.LineNumber;
    return in.Fail(std::string("the file ends where \"") + name + "\" was expected");
  }
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || words[0] != name)
    return in.Fail(std::string("\"") + name + "\" expected, not " + Quoted(line));
  if (words.size() != 2 || !ReadNumber(words[1], low, high, value))
    return in.Fail(std::string("\"") + name + "\" needs one number from " + std::to_string(low) +
                   " to " + std::to_string(high));
  return true;
}

// For lines whose remainder the caller judges: only the first word is checked here. `words` holds
// five at most, enough to tell one or two words from too many.
bool ReadWord(Reader& in, const char* name, std::vector<std::string_view>& words) {
  std::string_view line;
  if (!in.NextLine(line)) {
    ++in.LineNumber;
    return in.Fail(std::string("the file ends where \"") + name + "\" was expected");
  }
  words = Words(line);
  if (words.empty() || words[0] != name)
    return in.Fail(std::string("\"") + name + "\" expected, not " + Quoted(line));
  return true;
}

// The codes a keyboard step takes: nothing, one character code, or 0 and a
// scan code; a partial turn may stop after the 0.
bool TakenShapeValid(const std::vector<uint8_t>& taken, bool partial) {
  // The shapes by example: {} and {65} pass, {65, 66} does not; {0, 72} passes, and {0} alone
  // passes only in a turn that was cut short between the two codes.
  if (taken.empty()) return true;
  if (taken[0] != 0) return taken.size() == 1;
  return taken.size() == 2 || (partial && taken.size() == 1);
}

// Reads one line of the play; `words` must not be empty. "2 65 / 66" is a turn of 2 ticks that
// took code 65 and flushed 66. All checks come before `r` is touched, so a refused line adds no
// turn and no codes, though `turns` and the reader's ticks may already have grown.
bool ReadTurn(Reader& in, const std::vector<std::string_view>& words, Recording& r,
              uint64_t& turns) {
  RecordedTurn turn;
  size_t i = 0;
  if (words[0] == "quit") {
    turn.Partial = true;
  } else {
    int64_t ticks;
    if (!ReadNumber(words[0], 0, MaxRecordedTicksPerTurn, ticks))
      return in.Fail(Quoted(words[0]) + " is not a tick count from 0 to " +
                     std::to_string(MaxRecordedTicksPerTurn));
    turn.Ticks = static_cast<uint32_t>(ticks);
  }
  ++i;
  std::vector<uint8_t> taken, flushed;
  bool afterSlash = false;
  for (; i < words.size(); ++i) {
    const std::string_view w = words[i];
    if (w == "/") {
      if (afterSlash) return in.Fail("a turn has one \"/\" at most");
      afterSlash = true;
      continue;
    }
    // Words are never empty, so w[0] exists. A repeat must be the last word of a whole, keyless
    // turn, and "x1" is refused because a single turn carries no suffix.
    if (w[0] == 'x') {
      int64_t repeat;
      if (i + 1 != words.size() || turn.Partial || afterSlash || !taken.empty() ||
          !ReadNumber(w.substr(1), 2, MaxRecordedTurns, repeat))
        return in.Fail(Quoted(w) + ": a repeat (x2 and up) ends a line of ticks without key codes");
      turn.Repeat = static_cast<uint32_t>(repeat);
      continue;
    }
    int64_t code;
    if (!ReadNumber(w, 0, 255, code)) return in.Fail(Quoted(w) + " is not a key code 0 to 255");
    (afterSlash ? flushed : taken).push_back(static_cast<uint8_t>(code));
  }
  if (taken.size() + flushed.size() > MaxCodesPerTurn)
    return in.Fail("more than " + std::to_string(MaxCodesPerTurn) + " key codes in one turn");
  if (!TakenShapeValid(taken, turn.Partial))
    return in.Fail("a turn takes one key: a character code, or 0 and a scan code");
  if (!flushed.empty() && (taken.empty() || (taken[0] == 0 && taken.size() < 2)))
    return in.Fail("keys flushed by a turn that took no whole key");
  // The total is tested after each line, and one repeat is itself at most MaxRecordedTurns, so the
  // sum cannot grow far past the limit before it is caught.
  turns += turn.Repeat;
  if (turns > MaxRecordedTurns)
    return in.Fail("more than " + std::to_string(MaxRecordedTurns) + " turns");
  // Widened before multiplying, since ticks times repeats can pass 4294967295 and would wrap in 32
  // bits, slipping under the limit below.
  in.Ticks += uint64_t{turn.Ticks} * turn.Repeat;
  if (in.Ticks > MaxRecordedTicks)
    return in.Fail("more than " + std::to_string(MaxRecordedTicks) + " ticks in the play");
  // Keyless turns of the same ticks on lines of their own are one line's
  // repeats, as the recorder writes them: a file of a million such lines
  // costs one entry, not a million.
  if (taken.empty() && flushed.empty() && !turn.Partial && !r.Turns.empty()) {
    RecordedTurn& last = r.Turns.back();
    if (last.Taken + last.Flushed == 0 && !last.Partial && last.Ticks == turn.Ticks &&
        uint64_t{last.Repeat} + turn.Repeat <= MaxRecordedTurns) {
      // "5 x3" followed by "5" becomes one entry with a repeat of 4. The turn and tick totals were
      // raised above, so they come out the same whether or not lines are joined.
      last.Repeat += turn.Repeat;
      return true;
    }
  }
  // Must be taken before the codes are added. With 3 codes stored, taken {0, 72} and flushed {13}
  // give FirstCode 3: the taken codes sit at 3 and 4, the flushed one at 5. FormatRecording relies
  // on the flushed codes following the taken ones directly.
  turn.FirstCode = static_cast<uint32_t>(r.Codes.size());
  turn.Taken = static_cast<uint16_t>(taken.size());
  turn.Flushed = static_cast<uint16_t>(flushed.size());
  r.Codes.insert(r.Codes.end(), taken.begin(), taken.end());
  r.Codes.insert(r.Codes.end(), flushed.begin(), flushed.end());
  r.Turns.push_back(turn);
  return true;
}

}  // namespace

// The sections go out in exactly the order ParseRecording demands them, so a change to one has to
// be made in the other as well.
std::string FormatRecording(const Recording& r) {
  std::string out;
  out.reserve(256 + r.Kinds.size() * 2 + r.Turns.size() * 4 + r.Codes.size() * 4);
  out += RecordingMagic;
  out += ' ';
  AppendNumber(out, RecordingVersion);
  out += '\n';
  // The recorder leaves the date empty when the clock cannot be turned into text; the line is then
  // left out, which the reader accepts.
  if (!r.Date.empty()) out += "date " + r.Date + "\n";
  out += "set " + std::to_string(r.PieceSetChoice) + "\n";
  out += "interval " + std::to_string(r.DropInterval) + "\n";
  out += "kinds";
  AppendCodes(out, r.Kinds.data(), r.Kinds.size());
  out += "\nplay\n";
  for (const RecordedTurn& t : r.Turns) {
    if (t.Partial) {
      // No tick count is lost here: the recorder closes a cut-short turn with 0 ticks, and the
      // ticks since the last gravity test go into "after".
      out += "quit";
    } else {
      AppendNumber(out, t.Ticks);
    }
    AppendCodes(out, r.Codes.data() + t.FirstCode, t.Taken);
    if (t.Flushed > 0) {
      out += " /";
      AppendCodes(out, r.Codes.data() + t.FirstCode + t.Taken, t.Flushed);
    }
    if (t.Repeat > 1) {
      out += " x";
      AppendNumber(out, t.Repeat);
    }
    out += '\n';
  }
  out += "after ";
  AppendNumber(out, r.TicksAfter);
  out += r.Ending == RecordingEnding::Quit ? "\nending quit\n" : "\nending landed\n";
  out += "turns ";
  AppendNumber(out, r.TurnCount);
  out += "\nlines " + std::to_string(r.LinesCleared);
  out += "\nwobble " + std::to_string(r.WobbleLevel);
  out += "\ntick " + std::to_string(r.TickCounter);
  out += "\nwell\n";
  out += WellText(r.Playfield);
  return out;
}

// `r` is cleared first and filled as the lines are read, so after false it holds a part of a
// recording and must not be used. `error` is written only on failure.
bool ParseRecording(std::string_view text, Recording& r, RecordingParseError& error) {
  r = Recording{};
  // The values are given by position and must follow the order of Reader's fields.
  Reader in{text, 0, 0, &error, {}, 0};
  std::string_view line;
  std::vector<std::string_view> words;
  int64_t value;

  if (!in.NextLine(line)) {
    in.LineNumber = 1;
    return in.Fail("the file is empty, not a Morvelin recording");
  }
  words = Words(line);
  if (words.size() != 2 || words[0] != RecordingMagic)
    return in.Fail("not a Morvelin recording (the first line is not \"" +
                   std::string(RecordingMagic) + " " + std::to_string(RecordingVersion) + "\")");
  if (!ReadNumber(words[1], 1, 1000000, value) || value != RecordingVersion)
    return in.Fail("a recording of version " + Quoted(words[1]) + "; this game reads version " +
                   std::to_string(RecordingVersion));

  // The date is optional and free-form within a line of printable text.
  const size_t beforeDate = in.Position;
  // The line read next may already be "set". Without putting back both the position and the count,
  // that line would be lost and later errors would name the wrong line.
  const int lineBeforeDate = in.LineNumber;
  if (in.NextLine(line) && line.substr(0, 5) == "date ") {
    r.Date = std::string(line.substr(5));
    if (r.Date.size() > 40) return in.Fail("the date is longer than a date");
    for (char c : r.Date)
      if (c < ' ' || c > '~') return in.Fail("the date holds a character that is not text");
  } else {
    in.Position = beforeDate;
    in.LineNumber = lineBeforeDate;
  }

  if (!ReadItem(in, "set", 0, 1, value)) return false;
  r.PieceSetChoice = static_cast<int16_t>(value);
  if (!ReadItem(in, "interval", FastestDropInterval, SlowestDropInterval, value)) return false;
  // The range alone is not enough: a value between two of the speeds' intervals passes ReadItem
  // and is refused here. The range check comes first so that the cast to 16 bits loses nothing.
  if (SpeedOfInterval(static_cast<int16_t>(value)) == nullptr)
    return in.Fail("the interval is " + IntervalList() + " ticks, not " + std::to_string(value));
  r.DropInterval = static_cast<int16_t>(value);

  if (!ReadWord(in, "kinds", words)) return false;
  // Read again from the whole line, as `words` holds only its beginning.
  std::string_view rest = in.LastLine, kind;
  NextWord(rest, kind);  // "kinds"
  while (NextWord(rest, kind)) {
    if (r.Kinds.size() >= MaxRecordedKinds)
      return in.Fail("more than " + std::to_string(MaxRecordedKinds) + " kinds");
    if (!ReadNumber(kind, 0, PieceKinds - 1, value))
      return in.Fail(Quoted(kind) + " is not a piece kind 0 to 6");
    r.Kinds.push_back(static_cast<uint8_t>(value));
  }
  if (r.Kinds.empty()) return in.Fail("the first spawn's kind is missing");

  if (!ReadWord(in, "play", words)) return false;
  if (words.size() != 1) return in.Fail("\"play\" stands alone on its line");
  // Counts repeats, not lines, to be held against the "turns" figure further down.
  uint64_t turns = 0;
  for (;;) {
    if (!in.NextLine(line)) {
      ++in.LineNumber;
      return in.Fail("the file ends inside the play, before \"after\"");
    }
    // A turn's line: its ticks, its codes, a "/" and a repeat at most.
    words = Words(line, MaxCodesPerTurn + 3);
    if (words.empty()) return in.Fail("an empty line inside the play");
    if (words.size() > MaxCodesPerTurn + 3)
      return in.Fail("more than " + std::to_string(MaxCodesPerTurn) + " key codes in one turn");
    // Leaves `words` holding the "after" line, whose number is read just past the loop.
    if (words[0] == "after") break;
    if (!r.Turns.empty() && r.Turns.back().Partial)
      return in.Fail("a turn after the one that was cut short");
    if (!ReadTurn(in, words, r, turns)) return false;
  }
  if (words.size() != 2 || !ReadNumber(words[1], 0, MaxRecordedTicksPerTurn, value))
    return in.Fail("\"after\" needs one tick count from 0 to " +
                   std::to_string(MaxRecordedTicksPerTurn));
  r.TicksAfter = static_cast<uint32_t>(value);
  // The play's own ticks were kept within the limit line by line; the ticks after the last turn
  // count towards the same limit.
  if (in.Ticks + r.TicksAfter > MaxRecordedTicks)
    return in.Fail("more than " + std::to_string(MaxRecordedTicks) + " ticks in the play");

  if (!ReadWord(in, "ending", words)) return false;
  if (words.size() == 2 && words[1] == "landed") {
    r.Ending = RecordingEnding::Landed;
  } else if (words.size() == 2 && words[1] == "quit") {
    r.Ending = RecordingEnding::Quit;
  } else {
    return in.Fail("\"ending\" is \"landed\" or \"quit\"");
  }
  // Only this direction is an error. "quit" without a cut-short turn is valid, because a stop can
  // come while no turn is open, and the recorder then adds none.
  if (r.Ending == RecordingEnding::Landed && !r.Turns.empty() && r.Turns.back().Partial)
    return in.Fail("a game cut short ends by \"quit\", not by landing");

  if (!ReadItem(in, "turns", 0, static_cast<int64_t>(MaxRecordedTurns), value)) return false;
  // Catches turns lost or added in the play: "5 x3", "7 65" and "quit" make 3 + 1 + 1 = 5.
  if (static_cast<uint64_t>(value) != turns)
    return in.Fail("the play holds " + std::to_string(turns) + " turns, not " +
                   std::to_string(value));
  r.TurnCount = static_cast<uint64_t>(value);
  // From here on the bounds are those of the fields' own types, so the casts cannot change a
  // value.
  if (!ReadItem(in, "lines", 0, INT32_MAX, value)) return false;
  r.LinesCleared = static_cast<int32_t>(value);
  if (!ReadItem(in, "wobble", 0, UINT16_MAX, value)) return false;
  r.WobbleLevel = static_cast<uint16_t>(value);
  if (!ReadItem(in, "tick", INT16_MIN, INT16_MAX, value)) return false;
  r.TickCounter = static_cast<int16_t>(value);

  if (!ReadWord(in, "well", words)) return false;
  if (words.size() != 1) return in.Fail("\"well\" stands alone on its line");
  for (int row = 0; row < WellRows; ++row) {
    if (!in.NextLine(line)) {
      ++in.LineNumber;
      return in.Fail("the file ends inside the well");
    }
    int column = 0;
    if (ReadWellRow(line, row, r.Playfield, column) != WellRowRead::Taken)
      return in.Fail("a row of the well is 10 cells, '.' or 1 to 7");
  }
  // Blank lines may follow the well; any word there is refused.
  while (in.NextLine(line)) {
    if (!Words(line).empty()) return in.Fail("more after the well");
  }
  return true;
}

uint64_t CountRecordedTurns(const Recording& r) {
  uint64_t turns = 0;
  for (const RecordedTurn& t : r.Turns) turns += t.Repeat;
  return turns;
}

// Hands out a stored line once for each of its repeats: with a repeat of 3, three calls return the
// same turn and the fourth moves to the next line. The copy still carries the line's full Repeat,
// so a caller must not multiply by it. At the end `turn` is left as it was.
bool ReplayCursor::Next(RecordedTurn& turn) {
  while (Line < Source->Turns.size()) {
    const RecordedTurn& t = Source->Turns[Line];
    if (RepeatDone < t.Repeat) {
      ++RepeatDone;
      turn = t;
      return true;
    }
    ++Line;
    RepeatDone = 0;
  }
  return false;
}

// Compares with the live Game, so it has to run after the replay and before anything else changes
// that state. Returns the first difference found, or an empty string when all figures agree; the
// turn count comes first, as Game does not supply it.
std::string CompareClosingFigures(const Recording& r, uint64_t turns) {
  auto differs = [](const char* what, int64_t recorded, int64_t replayed) {
    return std::string("the recording closes with ") + what + " " + std::to_string(recorded) +
           ", the replay ended with " + std::to_string(replayed);
  };
  if (turns != r.TurnCount)
    return differs("turns", static_cast<int64_t>(r.TurnCount), static_cast<int64_t>(turns));
  if (Game.LinesCleared != r.LinesCleared)
    return differs("lines", r.LinesCleared, Game.LinesCleared);
  if (Game.WobbleLevel.load() != r.WobbleLevel)
    return differs("wobble", r.WobbleLevel, Game.WobbleLevel.load());
  if (Game.TickCounter.load() != r.TickCounter)
    return differs("tick", r.TickCounter, Game.TickCounter.load());
  for (int row = 0; row < WellRows; ++row)
    for (int c = 0; c < WellColumns; ++c)
      if (Game.Playfield[c][row] != r.Playfield[c][row])
        return "the recording's final well differs from the replay's in row " +
               std::to_string(row + 1);
  return "";
}
