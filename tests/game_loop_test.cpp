// The game loop played turn by turn on the scripted machine: the clock of
// the first fall and of slow frames, the keys and their flush, Esc and its
// extra row, the end by a piece settling too high, row clearing, and the end
// of a game whose next piece does not fit.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game_fixtures.h"

namespace {

// Plays whole games through the game loop and checks the state they leave behind. Each test calls
// Prepare, may then lay blocks and replace the kind queue, and hands a GameDriver its list of
// turns. The driver feeds one entry per presented frame, so PieceAtPresent[i] is the piece after i
// turns, before input i takes effect. Afterwards the tests compare the global Game with text rows
// and its texture with an independent painting. Because Game, the kind queue and the scripted
// machine are global, nothing set before Prepare survives it, apart from the Set it is given.
class GameLoopTest : public ::testing::Test {
 protected:
  // A new fixture object is built for each test, so a test may overwrite shapes here without
  // affecting the others. Such edits must come before Prepare, which builds the data file from
  // these bytes.
  std::array<uint8_t, 224> Set = StandardPieceSet();

  // Resets everything and queues only bars, so blocks, other kinds and the driver's run must
  // follow this call.
  void Prepare(int16_t dropInterval = 18) { PrepareGameScreen(Set.data(), dropInterval); }

  // Filled cells of one Playfield row as a string of cell codes, "." empty.
  static std::string Row(int r) { return WellRowText(Game.Playfield, r); }
  // Takes one character per column, WellColumns in all. A digit is the cell code itself: '7'
  // becomes kind 6, which PlaceBlock stores as 7 again. It also paints the cell, which keeps the
  // later texture comparisons valid.
  static void FillRow(int r, const std::string& cells) {
    for (int c = 0; c < WellColumns; ++c)
      if (cells[c] != '.') PlaceBlock(c, r, cells[c] - '1');
  }
  // Copies all 65536 bytes, so a comparison with PaintBoard also catches stray pixels outside the
  // board.
  static std::vector<uint8_t> Texture() {
    return std::vector<uint8_t>(Game.BoardTexture, Game.BoardTexture + 65536);
  }
};

// With interval 18 the counter starts at -24, and gravity fires once it exceeds 18. That takes 43
// ticks, 2 * 18 + 7. The step then takes 18 off the 19 reached, leaving 1, so the next fall is
// only 18 ticks away.
TEST_F(GameLoopTest, TheFirstFallComesTwoDropIntervalsAndSevenTicksAfterTheStart) {
  for (int16_t interval : {10, 18, 26}) {
    Prepare(interval);
    GameDriver game;
    // One tick per turn makes the frame index equal the ticks elapsed. The list outlasts the
    // second fall at 3 * interval + 7, so the driver's closing Esc cannot disturb the frames
    // checked.
    game.Turns.assign(4 * interval + 20, Ticks(1));
    std::vector<int16_t> counter;
    game.AtPresent = [&] { counter.push_back(Game.TickCounter.load()); };
    game.Run();
    // Present n comes after n - 1 ticks.
    EXPECT_EQ(counter[0], -6 - interval);
    EXPECT_EQ(Game.WobbleLevel.load(), 1);
    const int first = 2 * interval + 7;
    EXPECT_EQ(game.PieceAtPresent[first - 1].Row, 0) << interval;
    EXPECT_EQ(game.PieceAtPresent[first].Row, 1) << interval;
    EXPECT_EQ(game.PieceAtPresent[first + interval - 1].Row, 1) << interval;
    EXPECT_EQ(game.PieceAtPresent[first + interval].Row, 2) << interval;
    EXPECT_EQ(counter[first], 1) << interval;
  }
}

// 97 ticks in one turn lift the counter from -24 to 73. Each turn takes at most one step of 18:
// 73, 55, 37 and 19 all exceed 18 and give four rows, then 1 remains and the piece rests.
TEST_F(GameLoopTest, SlowFramesFallOneRowPerTurnUntilTheClockCatchesUp) {
  Prepare(18);
  GameDriver game;
  game.Turns = {Ticks(5 * 18 + 7)};
  // Fills up to eight turns without ticks, since a shorter list would bring in the default Esc and
  // gravity step.
  game.Turns.resize(8, Ticks(0));
  game.Run();
  std::vector<int> rows;
  for (size_t i = 0; i < 8; ++i) rows.push_back(game.PieceAtPresent[i].Row);
  EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 4, 4, 4}));
}

TEST_F(GameLoopTest, CursorDownMovesWithoutTouchingTheClock) {
  Prepare(18);
  GameDriver game;
  // The two cursor-down turns pass no ticks. The next 42 bring the counter from -24 to exactly 18,
  // which is not yet enough; one more makes 19 and the piece falls from row 2 to 3.
  game.Turns = {Key(ScanDown), Key(ScanDown), Ticks(2 * 18 + 6), Ticks(1), Ticks(0)};
  std::vector<int16_t> counter;
  game.AtPresent = [&] { counter.push_back(Game.TickCounter.load()); };
  game.Run();
  EXPECT_EQ(game.PieceAtPresent[2].Row, 2);
  EXPECT_EQ(counter[2], counter[0]);
  EXPECT_EQ(game.PieceAtPresent[3].Row, 2);  // 43 ticks: the first fall is not early
  EXPECT_EQ(game.PieceAtPresent[4].Row, 3);
}

TEST_F(GameLoopTest, OnlyTheFirstKeyOfATurnActs) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Keys;
    int Column, Rotation;
    bool EndsAtGravity;
  };
  // The letters K, M, H and P have the character codes 75, 77, 72 and 80, equal to the scan codes
  // of the cursor keys. Without the leading 0 they must not move or turn the piece.
  const Case cases[] = {
      {"two lefts", {0, 75, 0, 75}, 4, 0, false},
      {"right, then lefts", {0, 77, 0, 75, 0, 75}, 6, 0, false},
      {"up, then up", {0, 72, 0, 72}, 5, 1, false},
      {"left, then Esc", {0, 75, 27}, 4, 0, false},
      {"Esc, then left", {27, 0, 75}, 5, 0, true},
      {"K", {'K'}, 5, 0, false},
      {"M", {'M'}, 5, 0, false},
      {"H", {'H'}, 5, 0, false},
      {"P", {'P'}, 5, 0, false},
      {"F1", {0, 59}, 5, 0, false},
      {"an extended Esc scan code", {0, 1}, 5, 0, false},
  };
  for (const Case& c : cases) {
    Prepare(18);
    GameDriver game;
    game.Turns = {TurnInput{0, false, c.Keys}, Ticks(2 * 18 + 7)};
    // No Esc here, so a game that goes on ends by itself: flat bars pile up at the spawn column
    // until one settles above row 4.
    game.Afterwards = Gravity();
    std::vector<size_t> waiting;
    // Sampled before the turn's own keys are pushed, so a count of 0 at the second frame shows
    // that the first turn's surplus keys were discarded.
    game.AtPresent = [&] { waiting.push_back(Scripted().Keys.size()); };
    game.Run();
    ASSERT_GE(game.PieceAtPresent.size(), 2u) << c.What;
    EXPECT_EQ(waiting[1], 0u) << c.What;
    EXPECT_EQ(game.PieceAtPresent[1].Column, c.Column) << c.What;
    EXPECT_EQ(game.PieceAtPresent[1].Rotation, c.Rotation) << c.What;
    if (c.EndsAtGravity) {
      EXPECT_EQ(game.PieceAtPresent.size(), 2u) << c.What;
      EXPECT_EQ(KindsDrawn(), 1u) << c.What;
    } else {
      ASSERT_GE(game.PieceAtPresent.size(), 3u) << c.What;
      EXPECT_EQ(game.PieceAtPresent[2].Row, 1) << c.What;
    }
  }
}

// The flat bar needs four columns from its anchor. Moved right once it covers 6 to 9 and fits;
// moved twice it would reach column 10, outside the well, so the turn is refused and rotation 3
// stays.
TEST_F(GameLoopTest, TurningFromRotationThreeAsksForRotationZero) {
  // {columns moved right while upright, rotation after the fourth turn}
  for (auto [rights, rotation] : std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 3}}) {
    Prepare();
    GameDriver game;
    game.Turns = {Key(ScanUp), Key(ScanUp), Key(ScanUp)};
    for (int i = 0; i < rights; ++i) game.Turns.push_back(Key(ScanRight));
    game.Turns.push_back(Key(ScanUp));
    game.Turns.push_back(Ticks(0));
    game.Run();
    // Three turns and the moves right come first, so this frame precedes the fourth turn key and
    // the next one shows its result.
    const FallingPieceState& before = game.PieceAtPresent[3 + rights];
    const FallingPieceState& after = game.PieceAtPresent[4 + rights];
    EXPECT_EQ(before.Rotation, 3);
    EXPECT_EQ(before.Column, 5 + rights);
    EXPECT_EQ(after.Rotation, rotation) << rights;
    EXPECT_EQ(after.Column, 5 + rights) << rights;
  }
}

TEST_F(GameLoopTest, EscEndsTheGameAtTheNextGravityStep) {
  struct Case {
    const char* What;
    int Downs;
    std::vector<TurnInput> AfterEsc;
    int FinalColumn, FinalRow;
  };
  const Case cases[] = {
      // In open space the bar drops one more row, then settles.
      {"in open space", 10, {}, 5, 11},
      // The piece stays in play until the gravity step and still moves.
      {"moved after Esc", 10, {Key(ScanLeft), Key(ScanLeft)}, 3, 11},
      {"a second Esc", 10, {Escape()}, 5, 11},
      // On the floor it settles where it is, below row 4 all the same.
      {"on the floor", 25, {}, 5, 19},
  };
  for (const Case& c : cases) {
    Prepare();
    GameDriver game;
    for (int i = 0; i < c.Downs; ++i) game.Turns.push_back(Key(ScanDown));
    game.Turns.push_back(Escape());
    for (const TurnInput& in : c.AfterEsc) game.Turns.push_back(in);
    // Single ticks without keys leave the piece in play for many turns after Esc, until the clock
    // itself makes gravity fire.
    game.Afterwards = Ticks(1);
    game.Run();
    // A settled piece at row 4 or below would normally bring a second one, so a single draw shows
    // that Esc ended the game.
    EXPECT_EQ(KindsDrawn(), 1u) << c.What;
    EXPECT_EQ(Game.FallingPiece.Column, c.FinalColumn) << c.What;
    EXPECT_EQ(Game.FallingPiece.Row, c.FinalRow) << c.What;
    std::string expected(10, '.');
    for (int x = c.FinalColumn; x < c.FinalColumn + 4; ++x) expected[x] = '1';
    EXPECT_EQ(Row(c.FinalRow), expected) << c.What;
    EXPECT_EQ(Game.LinesCleared, 0);
    CellCode field[WellColumns][WellRows];
    std::memcpy(field, Game.Playfield, sizeof field);
    EXPECT_EQ(Texture(), PaintBoard(field)) << c.What;
  }
}

TEST_F(GameLoopTest, RowsThatTheEscPieceCompletesAreCountedBeforeTheEnd) {
  Prepare();
  FillRow(18, "33333333..");
  FillRow(19, "44444444..");
  UseKinds({SquareKind});
  GameDriver game;
  // Three moves put the square in columns 8 and 9, and 18 downs bring its anchor from row 0 to row
  // 18, into the gap of both rows.
  game.Turns = {Key(ScanRight), Key(ScanRight), Key(ScanRight)};
  for (int i = 0; i < 18; ++i) game.Turns.push_back(Key(ScanDown));
  game.Turns.push_back(Escape());
  game.Afterwards = Ticks(1);
  game.Run();
  EXPECT_EQ(KindsDrawn(), 1u);
  EXPECT_EQ(Game.LinesCleared, 2);
  EXPECT_EQ(Game.WobbleLevel.load(), 3);
  for (int r = 0; r < WellRows; ++r) EXPECT_EQ(Row(r), "..........") << r;
  EXPECT_EQ(Texture(), std::vector<uint8_t>(65536, 0));
}

TEST_F(GameLoopTest, APieceSettlingWithItsAnchorAboveRowFourEndsTheGame) {
  // Column 5 is filled from row a + 4 down; rows a..a+3 are full but for
  // column 5, so an upright bar dropped there settles with its anchor at
  // row a and completes four rows.
  struct Case {
    int Anchor;
    bool Ends;
  };
  // Anchors 3 and 4 lie on either side of the limit. With 16 the bar stands on the floor, as no
  // row is left for the filling below it.
  for (const Case& c : {Case{3, true}, Case{4, false}, Case{16, false}}) {
    Prepare();
    for (int r = c.Anchor + 4; r < WellRows; ++r) PlaceBlock(5, r, 6);
    for (int r = c.Anchor; r < c.Anchor + 4; ++r) FillRow(r, "22222.2222");
    UseKinds({BarKind});
    GameDriver game;
    game.Turns = {Key(ScanUp)};
    for (int i = 0; i < 20; ++i) game.Turns.push_back(Key(ScanDown));
    game.Turns.push_back(Gravity());
    game.Afterwards = TurnInput{0, true, {27}};
    game.Run();
    EXPECT_EQ(KindsDrawn(), c.Ends ? 1u : 2u) << c.Anchor;
    // The four rows count in the ending case too, so clearing comes before the game is over.
    EXPECT_EQ(Game.LinesCleared, 4) << c.Anchor;
    EXPECT_EQ(Game.WobbleLevel.load(), 5) << c.Anchor;
    // What is left: the column below the cleared rows, and the next piece
    // when the game went on (flat, settled one row down after Esc).
    for (int r = 0; r < WellRows; ++r) {
      std::string expected = r >= c.Anchor + 4 ? ".....7...." : "..........";
      if (!c.Ends && r == 1) expected = ".....1111.";
      EXPECT_EQ(Row(r), expected) << c.Anchor << " row " << r;
    }
    CellCode field[WellColumns][WellRows];
    std::memcpy(field, Game.Playfield, sizeof field);
    EXPECT_EQ(Texture(), PaintBoard(field)) << c.Anchor;
  }
}

TEST_F(GameLoopTest, TwoFullRowsWithAPartialRowBetweenAreBothCleared) {
  Prepare();
  FillRow(14, "..5.......");
  FillRow(15, "6.......6.");
  FillRow(16, "333333333.");
  FillRow(17, "4.4.4.4...");
  FillRow(18, "555555555.");
  FillRow(19, "77777777..");
  UseKinds({BarKind});
  GameDriver game;
  // The turn must come first: a flat bar cannot pass column 6, while an upright one reaches column
  // 9. There it fills rows 16 to 19, completing only 16 and 18.
  game.Turns = {Key(ScanUp), Key(ScanRight), Key(ScanRight), Key(ScanRight), Key(ScanRight)};
  for (int i = 0; i < 20; ++i) game.Turns.push_back(Key(ScanDown));
  game.Turns.push_back(Gravity());
  game.Run();
  EXPECT_EQ(Game.LinesCleared, 2);
  EXPECT_EQ(Game.WobbleLevel.load(), 3);
  // Row 17 sinks by one, for the cleared row 18, and rows 14 and 15 by two. The bar's cells in
  // rows 17 and 19 remain. Row 1 holds the next bar, settled by the driver's closing Esc.
  const std::vector<std::string> expected = {
      "..........", ".....1111.", "..........", "..........", "..........",
      "..........", "..........", "..........", "..........", "..........",
      "..........", "..........", "..........", "..........", "..........",
      "..........", "..5.......", "6.......6.", "4.4.4.4..1", "77777777.1",
  };
  for (int r = 0; r < WellRows; ++r) EXPECT_EQ(Row(r), expected[r]) << r;
  CellCode field[WellColumns][WellRows];
  std::memcpy(field, Game.Playfield, sizeof field);
  EXPECT_EQ(Texture(), PaintBoard(field));
}

TEST_F(GameLoopTest, ANextPieceThatDoesNotFitEndsTheGameAtOnce) {
  // Kind 2 reaches beyond the right wall from the spawn place; kind 3 lies
  // in rows 16..19 of column 5, where the first bar settles.
  const uint8_t beyondWall[8] = {5, 0, 5, 1, 6, 0, 6, 1};
  const uint8_t lowColumn[8] = {0, 16, 0, 17, 0, 18, 0, 19};
  // A kind takes 32 bytes, 8 for each rotation. All four get the same cells, so the outcome does
  // not depend on the rotation at spawn.
  for (int t = 0; t < 4; ++t) {
    std::memcpy(&Set[2 * 32 + t * 8], beyondWall, 8);
    std::memcpy(&Set[3 * 32 + t * 8], lowColumn, 8);
  }
  struct Case {
    const char* What;
    std::vector<int> Kinds;
    bool FirstPieceSettles;
  };
  for (const Case& c :
       {Case{"beyond the wall at once", {2}, false}, Case{"onto the first piece", {0, 3}, true},
        Case{"beyond the wall later", {0, 2}, true}}) {
    Prepare();
    UseKinds(c.Kinds);
    GameDriver game;
    if (c.FirstPieceSettles) DropAt(game.Turns, 5, 1);
    // Without Esc in the input, only the misfit can end the game; if it went on, the turn limit
    // would stop it with an exception.
    game.Afterwards = Ticks(1);
    game.TurnLimit = 1000;
    bool pieceInWell = true;
    // Notes whether a frame ever shows a kind other than the bar, meaning that a piece that did
    // not fit was put into play.
    game.AtPresent = [&] {
      const FallingPieceState& p = Game.FallingPiece;
      if (p.Kind != 0) pieceInWell = false;
    };
    game.Run();
    EXPECT_TRUE(pieceInWell) << c.What;
    EXPECT_EQ(KindsDrawn(), c.Kinds.size()) << c.What;
    EXPECT_EQ(Game.LinesCleared, 0);
    CellCode expected[WellColumns][WellRows] = {};
    if (c.FirstPieceSettles) {
      for (int r = 16; r < 20; ++r) expected[5][r] = 1;
    } else {
      EXPECT_EQ(game.TurnsPlayed, 0u) << c.What;
    }
    EXPECT_EQ(std::memcmp(expected, Game.Playfield, sizeof expected), 0) << c.What;
    EXPECT_EQ(Texture(), PaintBoard(expected)) << c.What;
    EXPECT_EQ(std::memcmp(Game.PieceSet, Set.data(), 224), 0) << c.What;
  }
}

// The first bar clears rows 16 to 19 and row 15 sinks to 19. The second completes that row, and
// its three other cells sink to rows 17 to 19.
TEST_F(GameLoopTest, TheScoreAndTheWobbleCountEveryClearedRow) {
  // Four rows at once, then one more with the next piece: 5 rows, level 6.
  Prepare();
  for (int r = 15; r < 20; ++r) FillRow(r, "111111111.");
  UseKinds({BarKind});
  GameDriver game;
  DropAt(game.Turns, 9, 1);
  std::vector<int32_t> lines;
  game.AtPresent = [&] { lines.push_back(Game.LinesCleared); };
  DropAt(game.Turns, 9, 1);
  game.Run();
  EXPECT_EQ(Game.LinesCleared, 5);
  EXPECT_EQ(Game.WobbleLevel.load(), 6);
  // The last frame, with the third bar, already shows 5 and is left out. The highest count before
  // it must be 4, from the first bar alone.
  EXPECT_EQ(*std::max_element(lines.begin(), lines.end() - 1), 4);
  for (int r = 0; r < WellRows; ++r) {
    const char* expected = r >= 17 ? ".........1" : r == 1 ? ".....1111." : "..........";
    EXPECT_EQ(Row(r), expected) << r;
  }
  CellCode field[WellColumns][WellRows];
  std::memcpy(field, Game.Playfield, sizeof field);
  EXPECT_EQ(Texture(), PaintBoard(field));
}

}  // namespace
