// A long game on the scripted platform: more than ten simulated minutes of
// retrace ticks and thousands of pieces, played by a small greedy player with
// random keys mixed in, through the real main program, data file and
// renderer. After start-up the game must not allocate, and memory stays flat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>

#include "port/options.h"
#include "tests/fixtures.h"

namespace {
// Allocations made by the game itself: the test's own player switches the
// count off while it runs inside a present.
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
}  // namespace

// The replacement pair forwards to malloc and free, which GCC cannot see
// through when it inlines them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr int kTenMinutesOfTicks = 42052;  // 600 s at 70.086 Hz
constexpr int kPiecesWanted = 2000;

// The memory the program holds, in KiB. Natively the kernel's count of
// resident memory, which it gives in kB itself (no page size to assume: the
// C library's page size need not be the kernel's). Built to WebAssembly,
// the module's linear memory, the only memory it has.
long ResidentKilobytes() {
#if defined(__wasm__)
  return static_cast<long>(__builtin_wasm_memory_size(0)) * 64;
#else
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
#endif
}

bool Fits(const CellCode (&well)[WellColumns][WellRows], int kind, int rotation, int column,
          int row) {
  for (int i = 0; i < 4; ++i) {
    int x = column + PieceDx(kind, rotation, i), y = row + PieceDy(kind, rotation, i);
    if (x < 0 || x > 9 || y > 19 || (y >= 0 && well[x][y] != 0)) return false;
  }
  return true;
}

// Where a greedy player puts a piece: the rotation and column whose landing
// leaves the lowest, least holed stack, full rows counting in its favour.
struct Plan {
  int Rotation = 0, Column = 5;
};

// Plans from the settled blocks alone: the player looks at the well while a
// frame is shown, when the falling piece is stamped into it.
Plan ChoosePlan(const FallingPieceState& piece) {
  CellCode settled[WellColumns][WellRows];
  std::memcpy(settled, Game.Playfield, sizeof settled);
  const int kind = piece.Kind;
  for (int i = 0; i < 4; ++i)
    settled[piece.Column + PieceDx(kind, piece.Rotation, i)]
           [piece.Row + PieceDy(kind, piece.Rotation, i)] = 0;
  Plan best;
  double bestScore = -1e18;
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int column = -3; column < 10; ++column) {
      if (!Fits(settled, kind, rotation, column, 0)) continue;
      int row = 0;
      while (Fits(settled, kind, rotation, column, row + 1)) ++row;
      CellCode well[WellColumns][WellRows];
      std::memcpy(well, settled, sizeof well);
      for (int i = 0; i < 4; ++i)
        well[column + PieceDx(kind, rotation, i)][row + PieceDy(kind, rotation, i)] = 1;
      // Full rows go first, then the stack is judged by its height, its
      // holes and how uneven its top is.
      int full = 0;
      CellCode kept[WellColumns][WellRows] = {};
      for (int r = WellRows - 1, to = WellRows - 1; r >= 0; --r) {
        int filled = 0;
        for (auto& c : well) filled += c[r] != 0;
        if (filled == WellColumns) {
          ++full;
          continue;
        }
        for (int c = 0; c < WellColumns; ++c) kept[c][to] = well[c][r];
        --to;
      }
      int holes = 0, heights = 0, bumps = 0, previous = -1;
      for (auto& c : kept) {
        int top = 0;
        while (top < WellRows && c[top] == 0) ++top;
        int height = WellRows - top;
        for (int r = top; r < WellRows; ++r) holes += c[r] == 0;
        heights += height;
        if (previous >= 0) bumps += std::abs(height - previous);
        previous = height;
      }
      double score = full * 0.76 - heights * 0.51 - holes * 0.36 - bumps * 0.18;
      if (score > bestScore) bestScore = score, best = {rotation, column};
    }
  }
  return best;
}

// The square and the bar of the piece set in use: kinds a simple player can
// stack for ever, so that the game lasts as long as the test wants it to.
bool IsSquareOrBar(int kind) {
  int minX = 9, maxX = 0, minY = 9, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    minX = std::min<int>(minX, PieceDx(kind, 0, i)),
    maxX = std::max<int>(maxX, PieceDx(kind, 0, i));
    minY = std::min<int>(minY, PieceDy(kind, 0, i)),
    maxY = std::max<int>(maxY, PieceDy(kind, 0, i));
  }
  int w = maxX - minX + 1, h = maxY - minY + 1;
  return (w == 2 && h == 2) || (w == 4 && h == 1) || (w == 1 && h == 4);
}

int SquareOrBarKind() {
  static std::mt19937 kinds(7);
  for (;;) {
    int kind = static_cast<int>(kinds() % 7);
    if (IsSquareOrBar(kind)) return kind;
  }
}

TEST(Soak, TenMinutesAndThousandsOfPiecesWithFlatMemory) {
  std::ifstream in(MORVELIN_BINARY_DIR "/morvelin.dat", std::ios::binary);
  ASSERT_TRUE(in) << "the game's data file is built beside the tests";
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  ResetAllState();
  Scripted().LogCalls = false;
  Scripted().FrameLimit = 0;
  Scripted().Files[DataFileName] = file;
  NextKind = SquareOrBarKind;
  ScriptedPushExtended(60);  // F2: hard, the fastest fall
  ScriptedPushChar(13);

  std::mt19937 random(20261223);
  static int ticks, pieces;
  static long turnsInGame, allocationsAtStart, allocationsAtEnd, residentAtStart;
  static Plan plan;
  static FallingPieceState last;
  ticks = pieces = 0;
  turnsInGame = allocationsAtStart = allocationsAtEnd = 0;
  last = {-1, -1, -1, -1};
  Scripted().OnPresent = [&random] {
    counting = false;
    if (!Scripted().Tick) return;  // the title screen
    ++turnsInGame;
    if (turnsInGame == 200) {
      allocationsAtStart = allocations;
      residentAtStart = ResidentKilobytes();
    }
    const FallingPieceState& piece = Game.FallingPiece;
    if (piece.Row < last.Row || (piece.Row == 0 && last.Row != 0) || last.Kind < 0) {
      ++pieces;
      plan = ChoosePlan(piece);
    }
    last = piece;
    if (ticks >= kTenMinutesOfTicks && pieces >= kPiecesWanted) {
      if (!allocationsAtEnd) allocationsAtEnd = allocations;
      ScriptedPushChar(27);
    } else if (random() % 100 < 3) {
      static const uint8_t scans[] = {72, 75, 77, 80, 59, 71, 1};
      ScriptedPushExtended(scans[random() % std::size(scans)]);
      // Any character but Esc, which would end the game.
      uint8_t c = static_cast<uint8_t>(random());
      if (random() % 2 && c != 27) ScriptedPushChar(c);
    } else if (piece.Rotation != plan.Rotation) {
      ScriptedPushExtended(72);
    } else if (piece.Column > plan.Column) {
      ScriptedPushExtended(75);
    } else if (piece.Column < plan.Column) {
      ScriptedPushExtended(77);
    } else {
      ScriptedPushExtended(80);
    }
    ScriptedStepTicks(1);
    ++ticks;
    counting = !allocationsAtEnd;
  };

  // The game's own memory must stay flat; a recording grows with the game by
  // design (into room reserved at the start, so still without allocating),
  // and its pages filling up would hide a leak of the game's in the figure.
  CommandLine.NoRecord = true;
  EXPECT_EQ(RunMainScripted(), 0);
  counting = false;
  CommandLine.NoRecord = false;
  NextKind = RandomKind;
  EXPECT_GE(ticks, kTenMinutesOfTicks) << "the game ended early, after " << pieces << " pieces";
  EXPECT_GE(pieces, kPiecesWanted);
  EXPECT_GT(Game.LinesCleared, 500);
  EXPECT_EQ(allocationsAtEnd - allocationsAtStart, 0) << "the game allocated while it ran";
  EXPECT_LT(ResidentKilobytes() - residentAtStart, 2048) << "memory grew while the game ran";
  ASSERT_GE(Scripted().ConsoleLines.size(), 9u);
  EXPECT_EQ(Scripted().ConsoleLines[8], "You scored " + std::to_string(Game.LinesCleared));
}

}  // namespace
