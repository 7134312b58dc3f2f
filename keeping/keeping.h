// Keeping games: where recordings and the table of best games live, writing
// them when a game ends, reading them for --best and --playback, and the
// playback of a recording in the window at the game's own pace.
#pragma once

#include <string>
#include <vector>

#include "keeping/recording.h"
#include "platform/exit_codes.h"

struct KeepingState {
  // Lines for the window's text screen below the closing screen: the place
  // the game took and how to watch it again.
  std::vector<std::string> TextScreenLines;
  bool TableReported = false;  // a damaged table is reported once per run
};
extern KeepingState Keeping;
void ResetKeeping();

// The folder of recordings and the table's file; empty without a data folder.
std::string GamesFolder();
std::string BestGamesPath();

// Whether this run keeps its game (the setting, --no-record, not a playback).
bool KeepingGames();
// After the game and the timer's stop: the recording written (atomically,
// to --record's file or into the games folder), the table updated and the
// lines for the text screen set. A failure costs the recording and one line
// on standard error, never the game.
void KeepFinishedGame(bool quit);

// The table as it stands: read, or rebuilt from the recordings when it is
// damaged (then reported once and written again).
std::vector<BestGame> LoadBestGames();
// At the start of a run: what a game killed while it was being kept left
// behind. A whole recording is kept under a name of its own and entered in
// the table; other temporaries are removed.
void TidyKeptGames();
// --best: the table on standard output; "No games kept yet." when empty.
void PrintBestGames();

// The program as it was started (argv[0]), for the hints that name it.
std::string ProgramName();

// --playback's argument as a recording: a path, or "best:N". False with one
// line of the form "FILE line N: why" (or why best:N names nothing).
// `path`, when given, receives the recording's file.
bool LoadPlayback(const std::string& given, Recording& recording, std::string& error,
                  std::string* path = nullptr);
// A kept game on the list of games: an entry of the best table or a
// recording in the games folder. One that cannot be read is listed with
// what is wrong with it, never played.
struct KeptGame {
  std::string Path;  // the recording's file
  std::string Name;  // its file name
  bool Damaged = false;
  std::string Problem;  // why it cannot be played
  size_t Place = 0;     // 1 to 10 in the best ten, 0 for a recent game
  std::string Date;
  int32_t Lines = 0;
  int16_t DropInterval = 18;
  int16_t PieceSetChoice = 0;
  uint64_t Ticks = 0;  // its length on the retrace clock
};
struct KeptGames {
  std::vector<KeptGame> Best;    // in the table's order
  std::vector<KeptGame> Recent;  // the newest first, at most `recent`
};
KeptGames ListKeptGames(size_t recent = 10);
// A recording read whole; false with one line saying why not.
bool ReadRecordingFile(const std::string& path, Recording& recording, std::string& error);
