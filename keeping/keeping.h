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
// --best: the table on standard output; "No games kept yet." when empty.
void PrintBestGames();

// --playback's argument as a recording: a path, or "best:N". False with one
// line of the form "FILE line N: why" (or why best:N names nothing).
bool LoadPlayback(const std::string& given, Recording& recording, std::string& error);
// The game of the recording, in place of PlayOneGame: the music and the
// timer started, the game played with the recording's kinds, ticks and keys,
// paced by the timer. Game.PieceSetChoice and DropInterval must be set from
// it before the game screen was set up. Throws QuitRequest when the player
// stops it (Esc, the window closed); returns false when the game went
// another way than the recording, with the reason in `why`.
bool PlayBackGame(const Recording& recording, std::string& why);
