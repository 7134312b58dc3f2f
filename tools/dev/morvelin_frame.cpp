// morvelin-frame: renders one game frame through the game's own code on the
// scripted platform and writes it out as palette indices and/or a PPM image.
//
//   morvelin-frame --data morvelin.dat --set 0|1 --board FILE
//                  --piece KIND,ROTATION,COLUMN,ROW --angles ALPHA,BETA,GAMMA
//                  --lines N [--ppm OUT.ppm] [--indices OUT.raw]
//
//   morvelin-frame --data morvelin.dat --title [--set 0|1]
//                  [--speed hard|medium|easy] [--ppm OUT.ppm] [--indices OUT.raw]
//
// The board file holds 20 lines of 10 characters, top row first: "." for an
// empty cell, "1" to "7" for a cell code. With --title the frame is the title
// screen as it shows the piece set and the speed, reached with the F1 and F2
// presses a player would make.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/data.h"
#include "display/display.h"
#include "game/game.h"
#include "game/well_text.h"
#include "main/main_program.h"
#include "platform/scan_codes.h"
#include "port/arguments.h"
#include "port/numbers.h"
#include "port/read_file.h"
#include "render/render.h"
#include "scripted/scripted.h"

namespace {

const char* const Usage =
    "usage: morvelin-frame --data morvelin.dat --set 0|1 --board FILE\n"
    "                      --piece KIND,ROTATION,COLUMN,ROW --angles ALPHA,BETA,GAMMA\n"
    "                      --lines N [--ppm OUT.ppm] [--indices OUT.raw]\n"
    "       morvelin-frame --data morvelin.dat --title [--set 0|1]\n"
    "                      [--speed hard|medium|easy] [--ppm OUT.ppm] [--indices OUT.raw]\n";

struct Options {
  std::string Data, Board, Ppm, Indices;
  bool Title = false;
  int SpeedPresses = 0;  // F2 presses from the title screen's first speed
  int64_t Set = -1;
  int64_t Piece[4] = {};
  int64_t Angles[3] = {};
  int64_t Lines = 0;
  bool HavePiece = false, HaveAngles = false, HaveLines = false;
  bool Help = false;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "morvelin-frame: %s\n", message.c_str());
  std::exit(2);
}

// A list of `count` comma-separated integers, each within its bounds; empty,
// or why the list is refused.
std::string ParseList(const std::string& text, int count, const int64_t* low, const int64_t* high,
                      int64_t* out) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
  if (!text.empty() && text.back() == ',') parts.push_back("");
  if (static_cast<int>(parts.size()) != count)
    return "wants " + std::to_string(count) + " comma-separated numbers";
  for (int i = 0; i < count; ++i)
    if (!ReadNumber(parts[i], low[i], high[i], out[i]))
      return "\"" + parts[i] + "\" is not a number from " + std::to_string(low[i]) + " to " +
             std::to_string(high[i]);
  return "";
}

// Stores a file name given with an option.
template <std::string Options::*Field>
std::string Path(Options& o, const char* value) {
  o.*Field = value;
  return "";
}

constexpr ArgumentRow<Options> Rows[] = {
    {"--help", "-h", nullptr, "show this help and exit",
     [](Options& o, const char*) -> std::string {
       o.Help = true;
       return "";
     }},
    {"--data", nullptr, "FILE", "the game's data file", Path<&Options::Data>},
    {"--title", nullptr, nullptr, "the title screen instead of the game's frame",
     [](Options& o, const char*) -> std::string {
       o.Title = true;
       return "";
     }},
    {"--set", nullptr, "0|1", "the piece set",
     [](Options& o, const char* v) -> std::string {
       if (!ReadNumber(v, 0, 1, o.Set)) return "must be 0 or 1";
       return "";
     }},
    {"--speed", nullptr, "hard|medium|easy", "the title screen's speed",
     [](Options& o, const char* v) -> std::string {
       const GameSpeed* speed = SpeedOfWord(v);
       if (speed == nullptr) return "must be hard, medium or easy";
       o.SpeedPresses = speed->F2Presses;
       return "";
     }},
    {"--board", nullptr, "FILE", "the well: 20 lines of 10 cells, top row first",
     Path<&Options::Board>},
    {"--piece", nullptr, "KIND,ROTATION,COLUMN,ROW", "the falling piece",
     [](Options& o, const char* v) -> std::string {
       const int64_t low[4] = {0, 0, -32768, -32768}, high[4] = {6, 3, 32767, 32767};
       o.HavePiece = true;
       return ParseList(v, 4, low, high, o.Piece);
     }},
    {"--angles", nullptr, "ALPHA,BETA,GAMMA", "the slab's three angles, 0 to 1023",
     [](Options& o, const char* v) -> std::string {
       const int64_t low[3] = {0, 0, 0}, high[3] = {1023, 1023, 1023};
       o.HaveAngles = true;
       return ParseList(v, 3, low, high, o.Angles);
     }},
    {"--lines", nullptr, "N", "the score shown",
     [](Options& o, const char* v) -> std::string {
       if (!ReadNumber(v, INT32_MIN, INT32_MAX, o.Lines)) return "must be a 32-bit number";
       o.HaveLines = true;
       return "";
     }},
    {"--ppm", nullptr, "OUT.ppm", "write the frame as a PPM image", Path<&Options::Ppm>},
    {"--indices", nullptr, "OUT.raw", "write the frame's 64000 palette indices",
     Path<&Options::Indices>},
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  if (const std::string problem = ReadArguments<Options>(argc, argv, Rows, o); !problem.empty())
    Fail(problem + "\n" + Usage);
  if (o.Help) {
    std::fputs((std::string(Usage) + "\n" + ArgumentHelp<Options>(Rows)).c_str(), stdout);
    std::exit(0);
  }
  if (o.Data.empty()) Fail(std::string("--data is missing\n") + Usage);
  if (o.Ppm.empty() && o.Indices.empty()) Fail("nothing to write: give --ppm and/or --indices");
  if (o.Title) {
    if (!o.Board.empty() || o.HavePiece || o.HaveAngles || o.HaveLines)
      Fail(std::string("--title takes no board, piece, angles or lines\n") + Usage);
    if (o.Set < 0) o.Set = 0;
    return o;
  }
  if (o.Set < 0) Fail(std::string("--set is missing\n") + Usage);
  if (o.Board.empty()) Fail(std::string("--board is missing\n") + Usage);
  if (!o.HavePiece) Fail(std::string("--piece is missing\n") + Usage);
  if (!o.HaveAngles) Fail(std::string("--angles is missing\n") + Usage);
  if (!o.HaveLines) Fail(std::string("--lines is missing\n") + Usage);
  return o;
}

// Through the game's one capped reader: only a regular file is taken.
std::vector<uint8_t> ReadWholeFile(const std::string& path, const char* what) {
  std::vector<uint8_t> bytes;
  const FileReadResult read = ::ReadWholeFile(path, LargestGameFile, bytes);
  if (!read.Ok())
    Fail(std::string("cannot open the ") + what + " \"" + path + "\": " + read.Reason());
  return bytes;
}

// The board: 20 lines of 10 characters, "." or "1".."7"; a final newline
// and carriage returns are allowed.
void ParseBoard(const std::string& path, WellCells& cells) {
  std::vector<uint8_t> bytes = ReadWholeFile(path, "board file");
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != WellRows)
    Fail(path + ": the board needs 20 lines of 10 cells, found " + std::to_string(lines.size()) +
         " lines");
  for (int r = 0; r < WellRows; ++r) {
    const std::string& line = lines[r];
    int c = 0;
    switch (ReadWellRow(line, r, cells, c)) {
      case WellRowRead::Taken:
        break;
      case WellRowRead::WrongLength:
        Fail(path + ": line " + std::to_string(r + 1) + " has " + std::to_string(line.size()) +
             " characters, not 10");
      case WellRowRead::BadCell:
        Fail(path + ": line " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
             ": '" + std::string(1, line[c]) + "' is neither '.' nor a cell code 1 to 7");
    }
  }
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) Fail("cannot write \"" + path + "\"");
}

// A scripted machine as at program start, with the data file to serve.
void FreshMachine(const Options& o) {
  ResetScripted();
  ResetProgramState();
  Scripted().LogCalls = false;
  Scripted().Files[DataFileName] = ReadWholeFile(o.Data, "data file");
}

// Runs the game's own start-up steps on the scripted machine, far enough to
// compose a game frame, then composes it. Returns the exit code of a
// run-time error, or 0.
int Render(const Options& o, const uint8_t (&board)[WellColumns][WellRows]) {
  FreshMachine(o);

  try {
    BeginMainSequence();
    InitGraphics();
    SkipTitleScreen();
    Game.PieceSetChoice = static_cast<int16_t>(o.Set);
    SetUpGameScreen();

    // The board, painted cell by cell as the game paints it.
    for (int c = 0; c < WellColumns; ++c)
      for (int r = 0; r < WellRows; ++r) {
        Game.Playfield[c][r] = board[c][r];
        if (board[c][r] != 0)
          DrawCell(static_cast<int16_t>(c), static_cast<int16_t>(r),
                   static_cast<int16_t>(board[c][r] - 1));
      }
    Game.FallingPiece.Kind = static_cast<int16_t>(o.Piece[0]);
    Game.FallingPiece.Rotation = static_cast<int16_t>(o.Piece[1]);
    Game.FallingPiece.Column = static_cast<int16_t>(o.Piece[2]);
    Game.FallingPiece.Row = static_cast<int16_t>(o.Piece[3]);
    // Only the cells inside the well are painted, as a move would leave them.
    for (int i = 0; i < 4; ++i) {
      int64_t c =
          o.Piece[2] + PieceDx(static_cast<int>(o.Piece[0]), static_cast<int>(o.Piece[1]), i);
      int64_t r =
          o.Piece[3] + PieceDy(static_cast<int>(o.Piece[0]), static_cast<int>(o.Piece[1]), i);
      if (c < 0 || c >= WellColumns || r < 0 || r >= WellRows)
        Fail("the piece reaches outside the well at cell (" + std::to_string(c) + ", " +
             std::to_string(r) + ")");
    }
    DrawPiece(Game.FallingPiece.Column, Game.FallingPiece.Row, Game.FallingPiece.Kind,
              Game.FallingPiece.Rotation);

    PublishAngleTriple({static_cast<int16_t>(o.Angles[0]), static_cast<int16_t>(o.Angles[1]),
                        static_cast<int16_t>(o.Angles[2])});
    Game.LinesCleared = static_cast<int32_t>(o.Lines);
    ComposeFrame();
  } catch (const ScriptedExit& e) {
    for (const std::string& line : Scripted().ErrorLines)
      std::fprintf(stderr, "%s\n", line.c_str());
    return e.Code != 0 ? e.Code : 1;
  }
  return 0;
}

// The title screen through the game's own start-up steps, with the F1 and
// F2 presses that choose the piece set and the speed; the frame is the last
// one shown while the title screen waits for its next key.
int RenderTitle(const Options& o) {
  FreshMachine(o);
  if (o.Set == 1) ScriptedPushExtended(ScanCode::F1);
  for (int i = 0; i < o.SpeedPresses; ++i) ScriptedPushExtended(ScanCode::F2);
  try {
    BeginMainSequence();
    InitGraphics();
    RunTitleScreen();
    Fail("the title screen ended without a key");
  } catch (const ScriptedKeysExhausted&) {
    return 0;
  } catch (const ScriptedExit& e) {
    for (const std::string& line : Scripted().ErrorLines)
      std::fprintf(stderr, "%s\n", line.c_str());
    return e.Code != 0 ? e.Code : 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options o = ParseOptions(argc, argv);
  int code = 0;
  if (o.Title) {
    code = RenderTitle(o);
  } else {
    uint8_t board[WellColumns][WellRows];
    ParseBoard(o.Board, board);
    code = Render(o, board);
  }
  if (code != 0) return code;

  const ScriptedFrame& frame = Scripted().LastFrame;
  if (frame.Pixels.size() != BackBufferBytes) Fail("no frame was shown");
  if (!o.Indices.empty())
    WriteFile(o.Indices, std::string(frame.Pixels.begin(), frame.Pixels.end()));
  if (!o.Ppm.empty()) {
    std::string ppm = "P6\n320 200\n255\n";
    ppm.reserve(ppm.size() + BackBufferBytes * 3);
    for (uint8_t index : frame.Pixels)
      for (int k = 0; k < 3; ++k) {
        uint8_t v = static_cast<uint8_t>(frame.Palette[index * 3 + k] & 63);
        ppm.push_back(static_cast<char>((v << 2) | (v >> 4)));
      }
    WriteFile(o.Ppm, ppm);
  }
  return 0;
}
