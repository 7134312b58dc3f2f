// "Morvelin", the game's theme: A minor, 135 BPM, four channels.
//
// Channel 1 plays the drums, 2 the bass, 3 the lead melody and 4 the harmony
// (pads, chord stabs and arpeggios). Each pattern is four bars of sixteen
// rows, one chord per bar, written below in a small text notation:
//
//   Drums, one character per row:
//     K kick   S kick+snare   X kick+crash   s snare   r soft snare
//     H hat    h soft hat     O open hat     C crash   P clap
//     T high tom   M mid tom   L low tom     . nothing
//   Bass, one character per row, played from the bar's chord:
//     R root   O root an octave up   5 fifth   F fifth an octave up
//     3 third  7 minor seventh       . hold    ^ stop
//   Harmony, one character per row, from the bar's chord:
//     P pad chord   S chord stab   1 3 5 8 0 plucked root, third, fifth,
//     octave, tenth   A chip arpeggio (root, third, fifth)   B the same,
//     struck louder   = keep the arpeggio going   . hold   ^ stop
//   Lead, one token per row: a note such as A-2 or G#3, "." to hold it
//     (long notes get a vibrato), "^" to stop it.
//
// A rhythm of sixteen rows is repeated for all four bars. Row 0 of the
// first position sets speed 6 and 135 BPM; the song loops to its start.
//
// Form, one pattern each (7.1 s), 128 s in all: intro, intro 2, verse 1
// (two), chorus (two), break and build, verse 2 (two), chorus 2 (two),
// bridge (two), breakdown, final chorus (two), outro back into the intro.
// The verse runs Am F C G, the chorus F G Em Am / F G C E with its hook in
// a 3-3-4-2 rhythm that the chord stabs share, the break Dm Am F E.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/assets/music.h"

namespace {

// --- The score -----------------------------------------------------------------

// Drum bars.
const std::string Intro = "K.H.K.H.K.H.K.HH";
const std::string IntroSoft = "K.HhK.HhK.HhK.Hh";
const std::string IntroFill = "K.HhK.HhS.s.SsSs";
const std::string Beat = "K.H.S.H.K.H.S.HH";
const std::string Beat2 = "K.HhS.HhK.HhS.Hh";
const std::string BeatCrash = "X...S.H.K.H.S.HH";
const std::string Drive = "K.O.S.O.K.O.S.OH";
const std::string DriveCrash = "X...S.O.K.O.S.OH";
const std::string Bridge = "K.HhS.HKK.HhS.Hh";
const std::string BridgeCrash = "X...S.HKK.HhS.Hh";
const std::string FillSnare = "K.H.S.H.K.HsS.ss";
const std::string FillToms = "K.H.S.H.K.TTMMLL";
const std::string FillBig = "K.s.S.s.SsSsssss";
const std::string BreakCrash = "C.......H.......";
const std::string BreakHats = "....H.......H...";
const std::string BreakClaps = "..H.P.H...H.P.H.";
const std::string Roll8 = "r.r.r.r.s.s.s.s.";
const std::string Roll16 = "rrrrssssssssSSSS";
const std::string Roll4 = "r...r...r...r...";

// Bass rhythms.
const std::string BassNone = "................";
const std::string BassOffbeat = "..O...O...O...O.";
const std::string BassOctaves = "R.O.R.O.R.O.R.O.";
const std::string BassRolling = "R.ORR.ORR.ORR.OR";
const std::string BassBounce = "R.RO.RR.O.RO.RRO";
const std::string BassLong = "R...............";
const std::string BassPulse = "R...R...R...R...";
const std::string BassBuild = "R.O.R.O.RORORORO";
const std::string BassTurn = "R.O.R.O.5.O.7.O.";

// Harmony rhythms.
const std::string Pad = "P...............";
const std::string StabHook = "S..S..S...S.S...";
const std::string ArpUp = "1358135813581358";
const std::string ArpUpDown = "1358853113588531";
const std::string ChipHold = "A===============";
const std::string ChipOffbeat = "..B^..B^..B^..B^";

std::string Bars(const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
  return a + b + c + d;
}

// The melodies, one bar per line.
const char* const VerseA =
    "A-2 . . C-3 . . E-3 . . . D-3 . C-3 . B-2 . |"
    "C-3 . . . . . A-2 . . . . . ^ . . .         |"
    "G-2 . . C-3 . . E-3 . . . G-3 . E-3 . D-3 . |"
    "D-3 . . . . . B-2 . . . . . ^ . . .         |";
const char* const VerseB =
    "A-2 . . C-3 . . E-3 . . . D-3 . C-3 . B-2 . |"
    "C-3 . . . . . A-2 . . . C-3 . D-3 . . .     |"
    "E-3 . . D-3 . . C-3 . . . G-2 . C-3 . D-3 . |"
    "B-2 . . . . . . . G-2 . . . A-2 . B-2 .     |";
const char* const Verse2A =
    "A-2 . . C-3 . . E-3 . . . D-3 . C-3 . B-2 . |"
    "C-3 . . . A-2 . . . F-3 . E-3 . C-3 . A-2 . |"
    "G-2 . . C-3 . . E-3 . . . G-3 . E-3 . D-3 . |"
    "D-3 . . . B-2 . . . G-3 . F-3 . D-3 . B-2 . |";
const char* const Verse2B =
    "A-2 . . C-3 . . E-3 . . . A-3 . G-3 . E-3 . |"
    "F-3 . . E-3 . . C-3 . . . A-2 . C-3 . D-3 . |"
    "E-3 . . G-3 . . E-3 . . . D-3 . C-3 . D-3 . |"
    "D-3 . . . . . . . B-2 . . . A-2 . B-2 .     |";
const char* const ChorusA =
    "A-2 . . C-3 . . F-3 . . . E-3 . C-3 . . .   |"
    "B-2 . . D-3 . . G-3 . . . F-3 . D-3 . . .   |"
    "G-2 . . B-2 . . E-3 . . . D-3 . B-2 . . .   |"
    "C-3 . . . B-2 . . . A-2 . . . . . ^ .       |";
const char* const ChorusB =
    "A-2 . . C-3 . . F-3 . . . E-3 . C-3 . . .   |"
    "B-2 . . D-3 . . G-3 . . . A-3 . G-3 . . .   |"
    "G-3 . . E-3 . . C-3 . . . D-3 . E-3 . . .   |"
    "E-3 . . . . . D-3 . . . C-3 . B-2 . G#2 .   |";
const char* const Chorus2A =
    "A-2 . . C-3 . . F-3 . . . E-3 . C-3 . A-2 C-3 |"
    "B-2 . . D-3 . . G-3 . . . F-3 . D-3 . B-2 D-3 |"
    "G-2 . . B-2 . . E-3 . . . G-3 . E-3 . D-3 B-2 |"
    "C-3 . . . B-2 . . . A-2 . . . E-3 . C-3 .     |";
const char* const Chorus2B =
    "A-2 . . C-3 . . F-3 . . . E-3 . C-3 . A-2 C-3 |"
    "B-2 . . D-3 . . G-3 . . . A-3 . B-3 . . .     |"
    "A-3 . . G-3 . . E-3 . . . D-3 . E-3 . G-3 .   |"
    "E-3 . . . D-3 . . . C-3 . . . B-2 . . .       |";
const char* const FinalB =
    "A-2 . . C-3 . . F-3 . . . E-3 . C-3 . A-2 C-3 |"
    "B-2 . . D-3 . . G-3 . . . A-3 . B-3 . . .     |"
    "A-3 . . G-3 . . E-3 . . . D-3 . E-3 . G-3 .   |"
    "B-2 . . . . . . . G#2 . . . . . . .           |";
const char* const BreakA =
    "F-3 . . . . . . . . . . . E-3 . D-3 .       |"
    "E-3 . . . . . . . . . . . C-3 . . .         |"
    "C-3 . . . . . . . A-2 . . . C-3 . . .       |"
    "B-2 . . . . . . . . . . . G#2 . . .         |";
const char* const BreakB =
    "A-2 . . . . . . . D-3 . . . F-3 . . .       |"
    "E-3 . . . . . . . . . . . A-3 . . .         |"
    "F-3 . . . . . . . D-3 . . . . . . .         |"
    "E-3 . . . . . . . . . . . ^ . . .           |";
const char* const RiffA =
    "D-3 . A-2 . F-3 . A-2 . E-3 . A-2 . D-3 . A-2 . |"
    "E-3 . B-2 . G-3 . B-2 . D-3 . B-2 . E-3 . B-2 . |"
    "F-3 . C-3 . A-3 . C-3 . G-3 . C-3 . F-3 . C-3 . |"
    "G-3 . D-3 . B-3 . D-3 . A-3 . D-3 . G-3 . D-3 . |";
const char* const RiffB =
    "D-3 . A-2 . F-3 . A-2 . E-3 . A-2 . D-3 . A-2 .  |"
    "E-3 . B-2 . G-3 . B-2 . D-3 . B-2 . E-3 . B-2 .  |"
    "F-3 . C-3 . A-3 . C-3 . G-3 . C-3 . E-3 . C-3 .  |"
    "E-3 . B-2 . G#3 . B-2 . E-3 . D-3 . C-3 . B-2 .  |";
const char* const Outro =
    "A-2 . . C-3 . . E-3 . . . . . . . . .       |"
    "D-3 . . C-3 . . A-2 . . . . . . . . .       |"
    ". . . . . . . . ^ . . . . . . .             |"
    ". . . . . . . . . . . . . . . .             |";
const char* const Silent =
    "^ . . . . . . . . . . . . . . . |"
    ". . . . . . . . . . . . . . . . |"
    ". . . . . . . . . . . . . . . . |"
    ". . . . . . . . . . . . . . . . |";

struct Section {
  const char* Name;
  const char* Chords;  // one chord per bar
  std::string Drums;
  std::string Bass;
  std::string Harmony;
  const char* Lead;
  uint8_t LeadSample = InstLead;
};

// The patterns, in the order they are played.
std::vector<Section> Score() {
  return {
      {"intro", "Am F C G", Bars(Intro, Intro, Intro, "K.H.K.H.K.H.s.ss"), BassNone, Pad, Silent},
      {"intro 2", "Am F C G", Bars(IntroSoft, IntroSoft, IntroSoft, IntroFill), BassOffbeat, ArpUp,
       Silent},
      {"verse 1a", "Am F C G", Bars(BeatCrash, Beat, Beat, FillSnare), BassRolling, ArpUpDown,
       VerseA},
      {"verse 1b", "Am F C G", Bars(Beat, Beat, Beat, FillBig),
       Bars(BassRolling, BassRolling, BassRolling, BassTurn), ArpUpDown, VerseB},
      {"chorus 1a", "F G Em Am", Bars(DriveCrash, Drive, Drive, Drive), BassOctaves, StabHook,
       ChorusA},
      {"chorus 1b", "F G C E", Bars(Drive, Drive, Drive, FillToms),
       Bars(BassOctaves, BassOctaves, BassOctaves, BassTurn), StabHook, ChorusB},
      {"break 1a", "Dm Am F E", Bars(BreakCrash, BreakHats, BreakHats, BreakHats), BassLong, Pad,
       BreakA},
      {"break 1b", "Dm Am Bb E", Bars(BreakClaps, BreakClaps, Roll8, Roll16),
       Bars(BassLong, BassLong, BassPulse, BassBuild), Bars(Pad, Pad, ChipHold, ChipHold), BreakB},
      {"verse 2a", "Am F C G", Bars(BeatCrash, Beat2, Beat2, FillSnare), BassBounce, ChipOffbeat,
       Verse2A},
      {"verse 2b", "Am F C G", Bars(Beat2, Beat2, Beat2, FillBig),
       Bars(BassBounce, BassBounce, BassBounce, BassTurn), ChipOffbeat, Verse2B},
      {"chorus 2a", "F G Em Am", Bars(DriveCrash, Drive, Drive, Drive), BassRolling, StabHook,
       Chorus2A},
      {"chorus 2b", "F G C E", Bars(Drive, Drive, Drive, FillToms),
       Bars(BassRolling, BassRolling, BassRolling, BassTurn), StabHook, Chorus2B},
      {"bridge a", "Dm Em F G", Bars(BridgeCrash, Bridge, Bridge, FillSnare), BassOctaves, Pad,
       RiffA, InstRiff},
      {"bridge b", "Dm Em F E", Bars(Bridge, Bridge, Bridge, FillBig),
       Bars(BassOctaves, BassOctaves, BassOctaves, BassTurn), Pad, RiffB, InstRiff},
      {"breakdown", "F G Em Am", Bars(BreakCrash, BreakHats, Roll4, Roll16),
       Bars(BassLong, BassLong, BassPulse, BassBuild), ChipHold, ChorusA},
      {"chorus 3a", "F G Em Am", Bars(DriveCrash, Drive, Drive, Drive), BassRolling, StabHook,
       Chorus2A},
      {"chorus 3b", "F G C E", Bars(Drive, Drive, Drive, FillBig),
       Bars(BassRolling, BassRolling, BassRolling, BassTurn), StabHook, FinalB},
      {"outro", "Am F C G", Bars(BeatCrash, Intro, Intro, FillToms),
       Bars(BassOctaves, BassOctaves, BassLong, BassLong), Pad, Outro},
  };
}

// --- Turning the notation into note cells -----------------------------------------

constexpr int DrumChannel = 0, BassChannel = 1, LeadChannel = 2, HarmonyChannel = 3;
constexpr uint8_t SpeedTicks = 6, TempoBpm = 135;
constexpr uint8_t VibratoParam = 0x52;  // speed 5, depth 2
constexpr int VibratoAfterRows = 4;

[[noreturn]] void Fail(const char* section, const std::string& what) {
  std::fprintf(stderr, "make_module: section \"%s\": %s\n", section, what.c_str());
  std::exit(1);
}

struct Chord {
  int Root = 0;  // pitch class, C = 0
  bool Minor = false;
};

int PitchClass(char letter) {
  static const int classes[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return classes[letter - 'A'];
}

std::vector<Chord> ParseChords(const Section& s) {
  std::vector<Chord> chords;
  std::istringstream in(s.Chords);
  std::string name;
  while (in >> name) {
    if (name[0] < 'A' || name[0] > 'G') Fail(s.Name, "bad chord " + name);
    Chord c;
    c.Root = PitchClass(name[0]);
    size_t i = 1;
    if (i < name.size() && name[i] == '#') c.Root += 1, ++i;
    if (i < name.size() && name[i] == 'b') c.Root += 11, ++i;
    c.Root %= 12;
    if (i < name.size() && name[i] == 'm') c.Minor = true, ++i;
    if (i != name.size()) Fail(s.Name, "bad chord " + name);
    chords.push_back(c);
  }
  if (chords.size() != 4) Fail(s.Name, "needs four chords");
  return chords;
}

// A rhythm of 16 rows stands for all four bars; 64 rows are taken as they are.
std::string Rows(const Section& s, const std::string& text, const char* part) {
  std::string rows;
  for (char ch : text) {
    if (ch != ' ' && ch != '|') rows += ch;
  }
  if (rows.size() == 16) rows = rows + rows + rows + rows;
  if (rows.size() != ModRows) Fail(s.Name, std::string(part) + " needs 16 or 64 rows");
  return rows;
}

// "C-2", "G#3": note number 0..35, or -1 when the token is not a note.
int ParseNote(const std::string& token) {
  if (token.size() != 3 || token[0] < 'A' || token[0] > 'G') return -1;
  int pc = PitchClass(token[0]);
  if (token[1] == '#') {
    pc += 1;
  } else if (token[1] != '-') {
    return -1;
  }
  if (token[2] < '1' || token[2] > '3') return -1;
  int note = (token[2] - '1') * 12 + pc;
  return note < ModNoteCount ? note : -1;
}

// The note of pitch class `pc` in the octave starting at note `low`.
int NoteFrom(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

void PutNote(ModCell& cell, uint8_t sample, int note, const Section& s) {
  while (note >= ModNoteCount) note -= 12;
  if (note < 0) Fail(s.Name, "note below C-1");
  cell.Sample = sample;
  cell.Period = ModPeriods[note];
}

void PutEffect(ModCell& cell, uint8_t effect, uint8_t param, const Section& s) {
  if (cell.Effect != 0 || cell.Param != 0) Fail(s.Name, "two effects in one cell");
  cell.Effect = effect;
  cell.Param = param;
}

void Stop(ModCell& cell, const Section& s) { PutEffect(cell, 0xC, 0, s); }

void WriteDrums(ModPattern& p, const Section& s) {
  std::string rows = Rows(s, s.Drums, "drums");
  for (int r = 0; r < ModRows; ++r) {
    ModCell& cell = p.Rows[r][DrumChannel];
    struct Hit {
      char Code;
      uint8_t Sample;
      int Note;
      int Volume;  // -1: the sample's own
    };
    static const Hit hits[] = {
        {'K', InstKick, 24, -1},      {'S', InstKickSnare, 24, -1}, {'X', InstKickCrash, 24, -1},
        {'s', InstSnare, 24, -1},     {'r', InstSnare, 24, 30},     {'H', InstClosedHat, 24, -1},
        {'h', InstClosedHat, 24, 20}, {'O', InstOpenHat, 24, -1},   {'C', InstCrash, 24, -1},
        {'P', InstClap, 24, -1},      {'T', InstTom, 24, -1},       {'M', InstTom, 19, -1},
        {'L', InstTom, 14, -1},
    };
    char code = rows[r];
    if (code == '.') continue;
    const Hit* hit = nullptr;
    for (const Hit& h : hits) {
      if (h.Code == code) hit = &h;
    }
    if (!hit) Fail(s.Name, std::string("unknown drum ") + code);
    PutNote(cell, hit->Sample, hit->Note, s);
    if (hit->Volume >= 0) PutEffect(cell, 0xC, static_cast<uint8_t>(hit->Volume), s);
  }
}

void WriteBass(ModPattern& p, const Section& s, const std::vector<Chord>& chords) {
  std::string rows = Rows(s, s.Bass, "bass");
  for (int r = 0; r < ModRows; ++r) {
    ModCell& cell = p.Rows[r][BassChannel];
    const Chord& chord = chords[r / 16];
    int root = NoteFrom(chord.Root, 4);  // E-1 .. D#2
    int third = chord.Minor ? 3 : 4;
    switch (rows[r]) {
      case '.':
        break;
      case '^':
        Stop(cell, s);
        break;
      case 'R':
        PutNote(cell, InstBass, root, s);
        break;
      case 'O':
        PutNote(cell, InstBass, root + 12, s);
        break;
      case '5':
        PutNote(cell, InstBass, root + 7, s);
        break;
      case 'F':
        PutNote(cell, InstBass, root + 19, s);
        break;
      case '3':
        PutNote(cell, InstBass, root + third, s);
        break;
      case '7':
        PutNote(cell, InstBass, root + 10, s);
        break;
      default:
        Fail(s.Name, std::string("unknown bass step ") + rows[r]);
    }
  }
}

void WriteHarmony(ModPattern& p, const Section& s, const std::vector<Chord>& chords) {
  std::string rows = Rows(s, s.Harmony, "harmony");
  for (int r = 0; r < ModRows; ++r) {
    ModCell& cell = p.Rows[r][HarmonyChannel];
    const Chord& chord = chords[r / 16];
    int third = chord.Minor ? 3 : 4;
    int chordRoot = NoteFrom(chord.Root, 7);  // G-1 .. F#2
    int arpRoot = NoteFrom(chord.Root, 7);    // G-1 .. F#2
    uint8_t arp = static_cast<uint8_t>(third << 4 | 7);
    switch (rows[r]) {
      case '.':
        break;
      case '^':
        Stop(cell, s);
        break;
      case 'P':
        PutNote(cell, chord.Minor ? InstPadMinor : InstPadMajor, chordRoot, s);
        break;
      case 'S':
        PutNote(cell, chord.Minor ? InstStabMinor : InstStabMajor, chordRoot, s);
        break;
      case '1':
        PutNote(cell, InstPluck, arpRoot, s);
        break;
      case '3':
        PutNote(cell, InstPluck, arpRoot + third, s);
        break;
      case '5':
        PutNote(cell, InstPluck, arpRoot + 7, s);
        break;
      case '8':
        PutNote(cell, InstPluck, arpRoot + 12, s);
        break;
      case '0':
        PutNote(cell, InstPluck, arpRoot + 12 + third, s);
        break;
      case 'A':
        PutNote(cell, InstChip, arpRoot, s);
        PutEffect(cell, 0x0, arp, s);
        break;
      case 'B':
        PutNote(cell, InstChipStab, arpRoot, s);
        PutEffect(cell, 0x0, arp, s);
        break;
      case '=':
        PutEffect(cell, 0x0, arp, s);
        break;
      default:
        Fail(s.Name, std::string("unknown harmony step ") + rows[r]);
    }
  }
}

void WriteLead(ModPattern& p, const Section& s) {
  std::vector<std::string> tokens;
  std::string text = s.Lead;
  for (char& ch : text) {
    if (ch == '|') ch = ' ';
  }
  std::istringstream in(text);
  std::string token;
  while (in >> token) tokens.push_back(token);
  if (tokens.size() != ModRows) Fail(s.Name, "lead needs 64 rows");
  int age = VibratoAfterRows;  // a note held over from the last pattern
  bool sounding = false;
  for (int r = 0; r < ModRows; ++r) {
    ModCell& cell = p.Rows[r][LeadChannel];
    const std::string& t = tokens[r];
    if (t == ".") {
      ++age;
      if (sounding && s.LeadSample == InstLead && age >= VibratoAfterRows) {
        PutEffect(cell, 0x4, VibratoParam, s);
      }
    } else if (t == "^") {
      Stop(cell, s);
      sounding = false;
    } else {
      int note = ParseNote(t);
      if (note < 0) Fail(s.Name, "bad lead note " + t);
      PutNote(cell, s.LeadSample, note, s);
      age = 0;
      sounding = true;
    }
  }
}

}  // namespace

void ComposeSong(ModSong& song) {
  std::vector<Section> score = Score();
  song.Patterns.clear();
  song.Order.clear();
  for (const Section& s : score) {
    ModPattern p;
    std::vector<Chord> chords = ParseChords(s);
    WriteDrums(p, s);
    WriteBass(p, s, chords);
    WriteHarmony(p, s, chords);
    WriteLead(p, s);
    song.Order.push_back(static_cast<uint8_t>(song.Patterns.size()));
    song.Patterns.push_back(p);
  }
  // Speed and tempo at the song's start, which is also where it loops to.
  ModPattern& first = song.Patterns[song.Order[0]];
  PutEffect(first.Rows[0][DrumChannel], 0xF, SpeedTicks, score[0]);
  PutEffect(first.Rows[0][BassChannel], 0xF, TempoBpm, score[0]);
}
