// Random games, thousands of pieces with random keys and clock steps, checked
// at every frame and every spawn: the Playfield holds only settled blocks
// between frames, the BoardTexture is always the painting of the board and
// the falling piece, and nothing outside the well or the board is written.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/game_fixtures.h"

namespace {

struct Invariants {
  std::array<uint8_t, 224> Set;
  size_t Settled = 0;  // pieces settled so far in this game
  size_t Frames = 0;
  bool Broken = false;

  void Fail(const std::string& what) {
    if (!Broken)
      ADD_FAILURE() << what << " (after " << Settled << " pieces, frame " << Frames << ")";
    Broken = true;
  }

  static int FilledCells() {
    int n = 0;
    for (auto& column : Game.Playfield)
      for (CellCode cell : column) n += cell != 0;
    return n;
  }

  void CheckCommon() {
    if (std::memcmp(Game.PieceSet, Set.data(), Set.size()) != 0) Fail("the PieceSet was written");
    for (auto& column : Game.Playfield)
      for (CellCode cell : column)
        if (cell > 7) Fail("a cell code out of range");
  }

  // At a frame the falling piece is stamped into the Playfield for the
  // length of the frame.
  void AtFrame() {
    ++Frames;
    CheckCommon();
    const FallingPieceState& p = Game.FallingPiece;
    int pieceCells = 0;
    bool seen[WellColumns][WellRows] = {};
    for (int i = 0; i < 4; ++i) {
      const int x = p.Column + PieceDx(p.Kind, p.Rotation, i);
      const int y = p.Row + PieceDy(p.Kind, p.Rotation, i);
      if (x < 0 || x >= WellColumns || y < 0 || y >= WellRows) return Fail("piece off the well");
      if (Game.Playfield[x][y] != p.Kind + 1) Fail("piece not stamped with its code");
      if (!seen[x][y]) ++pieceCells;
      seen[x][y] = true;
    }
    // The settled blocks and the piece are all there is; rows 0..3 hold
    // nothing but the piece.
    if (FilledCells() != static_cast<int>(4 * Settled) - 10 * Game.LinesCleared + pieceCells)
      Fail("filled cells do not add up");
    for (int c = 0; c < WellColumns; ++c)
      for (int r = 0; r < 4; ++r)
        if (Game.Playfield[c][r] != 0 && !seen[c][r]) Fail("a settled block in rows 0..3");
    if (!std::equal(Game.BoardTexture, Game.BoardTexture + 65536,
                    PaintBoard(Game.Playfield).begin()))
      Fail("the texture is not the painting of the board and the piece");
  }

  // At a spawn the last piece has settled and its rows are cleared.
  void AtSpawn() {
    CheckCommon();
    if (FallingPieceKnown) ++Settled;
    FallingPieceKnown = true;
    if (FilledCells() != static_cast<int>(4 * Settled) - 10 * Game.LinesCleared)
      Fail("filled cells after settling do not add up");
    for (int r = 0; r < WellRows; ++r) {
      int filled = 0;
      for (int c = 0; c < WellColumns; ++c) filled += Game.Playfield[c][r] != 0;
      if (filled == WellColumns) Fail("a full row was left");
      if (r < 4 && filled) Fail("a settled block in rows 0..3 while the game goes on");
    }
    if (!std::equal(Game.BoardTexture, Game.BoardTexture + 65536,
                    PaintBoard(Game.Playfield).begin()))
      Fail("the texture is not the painting of the settled board");
  }
  bool FallingPieceKnown = false;
};

// A plain player that gives the games full rows to clear: for a new piece it
// tries every rotation and column, drops it on a copy of the board, and aims
// for the place with the most full rows, the fewest holes and the lowest top.
struct Plan {
  int Rotation = 0;
  int Column = 5;
};

using Board = CellCode[WellColumns][WellRows];

bool FitsOn(const Board& board, int kind, int rotation, int column, int row) {
  for (int i = 0; i < 4; ++i) {
    const int x = column + PieceDx(kind, rotation, i), y = row + PieceDy(kind, rotation, i);
    if (x < 0 || x >= WellColumns || y < 0 || y >= WellRows || board[x][y]) return false;
  }
  return true;
}

Plan ChoosePlace(const Board& board, int kind) {
  Plan best;
  int bestScore = -1000000;
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int column = 0; column < WellColumns; ++column) {
      if (!FitsOn(board, kind, rotation, column, 0)) continue;
      int row = 0;
      while (FitsOn(board, kind, rotation, column, row + 1)) ++row;
      Board after;
      std::memcpy(after, board, sizeof after);
      for (int i = 0; i < 4; ++i)
        after[column + PieceDx(kind, rotation, i)][row + PieceDy(kind, rotation, i)] = 1;
      int full = 0, holes = 0, top = WellRows;
      for (int r = 0; r < WellRows; ++r) {
        int filled = 0;
        for (int c = 0; c < WellColumns; ++c) filled += after[c][r] != 0;
        full += filled == WellColumns;
        if (filled) top = std::min(top, r);
      }
      for (int c = 0; c < WellColumns; ++c) {
        bool roof = false;
        for (int r = 0; r < WellRows; ++r) {
          roof = roof || after[c][r];
          holes += roof && !after[c][r];
        }
      }
      const int score = full * 100 - holes * 40 + top * 3;
      if (score > bestScore) bestScore = score, best = Plan{rotation, column};
    }
  }
  return best;
}

Invariants* Checking = nullptr;
int CheckedRandomKind() {
  Checking->AtSpawn();
  return RandomKind();
}

TEST(RandomGames, NeverBreakTheBoardsInvariants) {
  std::mt19937 random(20240611);
  size_t pieces = 0, games = 0, lines = 0;
  while (pieces < 3000) {
    Invariants check;
    check.Set = StandardPieceSet();
    PrepareGameScreen(check.Set.data(), std::array<int16_t, 3>{10, 18, 26}[games % 3]);
    SeedRandom(static_cast<uint32_t>(games * 7919 + 13));
    Checking = &check;
    NextKind = CheckedRandomKind;

    // The player heads for its chosen place, with stray keys, characters and
    // uneven clock steps mixed in; Esc only now and then, so games last.
    GameDriver game;
    game.TurnLimit = 400000;
    size_t plannedFor = static_cast<size_t>(-1);
    Plan plan;
    game.AtPresent = [&] {
      check.AtFrame();
      const FallingPieceState& p = Game.FallingPiece;
      if (plannedFor != check.Settled) {
        Board board;
        std::memcpy(board, Game.Playfield, sizeof board);
        for (int i = 0; i < 4; ++i)
          board[p.Column + PieceDx(p.Kind, p.Rotation, i)][p.Row + PieceDy(p.Kind, p.Rotation, i)] =
              0;
        plan = ChoosePlace(board, p.Kind);
        plannedFor = check.Settled;
      }
      TurnInput& next = game.Afterwards;
      next = TurnInput{};
      next.Ticks = static_cast<int>(random() % 6);
      if (random() % 60 == 0) next.Ticks = static_cast<int>(random() % 150);
      if (p.Rotation != plan.Rotation)
        next.Keys = {0, 72};
      else if (p.Column < plan.Column)
        next.Keys = {0, 77};
      else if (p.Column > plan.Column)
        next.Keys = {0, 75};
      else if (random() % 3 != 0)
        next.Keys = {0, 80};
      const int extra = random() % 4 == 0 ? static_cast<int>(random() % 3) : 0;
      for (int k = 0; k < extra; ++k) {
        const int pick = static_cast<int>(random() % 100);
        if (pick < 80) {
          const uint8_t scans[] = {75, 77, 72, 80, 59, 1};
          next.Keys.insert(next.Keys.end(), {0, scans[random() % 6]});
        } else if (pick < 99) {
          const uint8_t code = static_cast<uint8_t>(random() % 256);
          if (code != 0 && code != 27) next.Keys.push_back(code);
        } else if (random() % 10 == 0) {
          next.Keys.push_back(27);
        }
      }
    };
    game.Run();
    Checking = nullptr;
    ASSERT_FALSE(check.Broken) << "game " << games;
    pieces += check.Settled + 1;
    lines += static_cast<size_t>(Game.LinesCleared);
    ++games;
    // After the end nothing outside the board is written either.
    for (int i = 0; i < 65536; ++i) {
      if (i % 256 >= 120 || i / 256 >= 180) {
        ASSERT_EQ(Game.BoardTexture[i], 0) << i;
      }
    }
  }
  // The games were real ones: rows did get cleared.
  EXPECT_GT(lines, 500u) << games << " games";
}

}  // namespace
