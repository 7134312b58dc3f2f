// Recordings of games: what makes one game exact (the options, the kinds in
// the order they came, and for every turn the retrace ticks that came before
// its gravity test and the keys it took and flushed), kept as a small text
// file, captured from the game loop while it plays, and fed back to it.
//
// The file, one item a line:
//
//   morvelin-recording 1
//   date 2026-12-24 11:43:05        when the game ended (optional)
//   set 0                           the piece set, 0 or 1
//   interval 18                     ticks per row: 10, 18 or 26
//   kinds 4 3 0 6 ...               every spawn's kind, 0..6, in order
//   play                            then one line per turn:
//   1                               ticks before the gravity test
//   2 0 75                          ... then the key codes the turn took
//   1 27 / 0 77 0 77                ... and, after "/", those it flushed
//   1 x40                           forty turns of one tick and no key
//   quit 0 72                       a turn cut short by a stop request
//   after 3                         ticks between the last test and the end
//   ending landed                   or "quit"
//   turns 1234                      the closing figures, as the replay tool
//   lines 12                        prints them
//   wobble 13
//   tick 5
//   well                            and the final well, top row first
//   ..........                      (20 rows of '.' or a cell code 1..7)
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

constexpr int RecordingVersion = 1;
constexpr const char* RecordingMagic = "morvelin-recording";
// The most ticks one turn may hold (about 40 hours of the clock), the most
// ticks and turns the whole play may hold (about 16 days of the clock, and
// 46 hours of turns at 60 frames a second) and the most kinds: far beyond
// any real game, and a bound on what a damaged file can make the reader or
// a replay do (a replay tool gets through 10 million turns in about 90 s).
constexpr uint32_t MaxRecordedTicksPerTurn = 10000000;
constexpr uint64_t MaxRecordedTicks = 100000000;
constexpr uint64_t MaxRecordedTurns = 10000000;
constexpr size_t MaxRecordedKinds = 10000000;
constexpr size_t MaxCodesPerTurn = 4096;

// One line of the play: `Repeat` equal turns, or one turn's keys. A partial
// turn is the last one of a game that a stop request cut short after it had
// begun its keyboard step: it had no gravity test, so it holds no ticks.
struct RecordedTurn {
  uint32_t Ticks = 0;
  uint32_t Repeat = 1;
  uint32_t FirstCode = 0;  // into Recording::Codes
  uint16_t Taken = 0;      // codes the turn acted on (0, 1, or 2 for 0 + a scan code)
  uint16_t Flushed = 0;    // codes dropped after them
  bool Partial = false;
};

enum class RecordingEnding { Landed, Quit };

struct Recording {
  std::string Date;  // "YYYY-MM-DD HH:MM:SS", or empty
  int16_t PieceSetChoice = 0;
  int16_t DropInterval = StartingSpeed().DropInterval;
  std::vector<uint8_t> Kinds;
  std::vector<RecordedTurn> Turns;
  std::vector<uint8_t> Codes;  // every turn's taken then flushed codes, in order
  uint32_t TicksAfter = 0;
  RecordingEnding Ending = RecordingEnding::Landed;
  // The closing figures.
  uint64_t TurnCount = 0;
  int32_t LinesCleared = 0;
  uint16_t WobbleLevel = 0;
  int16_t TickCounter = 0;
  CellCode Playfield[WellColumns][WellRows] = {};
};

// The text of the file.
std::string FormatRecording(const Recording& recording);

struct RecordingParseError {
  int Line = 0;  // 1-based; 0 for the file as a whole
  std::string Message;
};
// Reads a whole file's text; false with the first problem found. Everything
// is checked: the version, every value's range, the shape of every turn's
// keys, the order of the items and that the closing turn count is the sum
// of the play's.
bool ParseRecording(std::string_view text, Recording& recording, RecordingParseError& error);

// The turns of the play with their repeats counted out.
uint64_t CountRecordedTurns(const Recording& recording);

// ---------------------------------------------------------------- capture

struct RecorderState {
  bool Active = false;
  bool GameStarted = false;  // RunGame has begun
  Recording Current;
  int16_t ExpectedCounter = 0;  // TickCounter had no tick come since the last test
  uint32_t TicksAtLastTest = 0;
  bool TurnOpen = false;  // the turn has begun its keyboard step
  uint32_t OpenTaken = 0;
  uint32_t OpenFlushed = 0;
  bool AnyGravityTest = false;
  bool LastTestFired = false;
  int16_t LastCounter = 0;        // the value of the last gravity test
  int (*KindSource)() = nullptr;  // NextKind before the recorder wrapped it
};
extern RecorderState Recorder;
void ResetRecorder();

// Starts capturing the next RunGame: the options in force now, the kinds
// NextKind gives, every turn. Call before RunGame.
void BeginRecording();
// Once RunGame has returned (or a stop request ended it) and the retrace
// timer has stopped: the closing figures from the game state and `turns`,
// and the finished recording; capture stops and NextKind is put back.
// `quit` tells a game cut short by a stop request.
Recording FinishRecording(bool quit);

// ---------------------------------------------------------------- replay

// The recording as the lines of a morvelin-sim script, for the tools that
// feed a game turn by turn: one entry per turn with its ticks and all of its
// codes, the repeats counted out lazily by the caller.
struct ReplayCursor {
  const Recording* Source = nullptr;
  size_t Line = 0;
  uint32_t RepeatDone = 0;
  // The next turn; false when the play is over.
  bool Next(RecordedTurn& turn);
};

// The figures a replayed game ended with, compared with the recording's.
// Empty when they agree, otherwise one line saying what differs first.
std::string CompareClosingFigures(const Recording& recording, uint64_t turns);

// ---------------------------------------------------------------- best games

struct BestGame {
  int32_t Lines = 0;
  int16_t DropInterval = StartingSpeed().DropInterval;
  int16_t PieceSetChoice = 0;
  std::string Date;  // "YYYY-MM-DD HH:MM:SS"
  std::string File;  // the recording's file name, in the games folder
};
constexpr size_t BestGamesKept = 10;

// Where a new game goes: 0-based place, or BestGamesKept when it does not
// make the table (a game of no rows never does). More rows is better; a tie
// goes below the games already there, so the earlier game keeps its place.
size_t BestGamePlace(const std::vector<BestGame>& table, int32_t lines);
// Puts the game into its place and drops what falls off the end; the place
// as BestGamePlace gives it.
size_t InsertBestGame(std::vector<BestGame>& table, const BestGame& game);
std::string FormatBestGames(const std::vector<BestGame>& table);
// False when the text is not a well-formed table (then `table` is empty and
// `error` says which line and why).
bool ParseBestGames(std::string_view text, std::vector<BestGame>& table, std::string& error);
// The table rebuilt from recordings: each one's rows, speed, set, date and
// file name, ordered as if they had been added in the order of their dates.
std::vector<BestGame> RebuildBestGames(std::vector<BestGame> games);
// The line the text screen shows for a place: "A new best: 37 rows",
// "4th of your best ten"; empty when the game did not make the table.
std::string BestPlaceLine(size_t place, int32_t lines);
