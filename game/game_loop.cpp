// One whole game: spawn, keys, gravity under the retrace clock, settling,
// row clearing and the score.
#include "game/game.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "render/render.h"

namespace {

// A piece that settles with its anchor above this row ends the game.
constexpr int16_t LowestEndingRow = 4;

// The game loop's share of TickCounter: one atomic read-modify-write, so no
// tick of the retrace callback is lost; the 16-bit value wraps.
void SpendDropInterval() {
  Game.TickCounter.fetch_sub(Game.DropInterval, std::memory_order_relaxed);
}

// The keyboard, through the recording or playback hooks when they are set.
bool TurnKeyWaiting() { return LoopHooks ? LoopHooks->KeyWaiting() : KeyWaiting(); }
uint8_t TurnReadKeyCode(bool flushing) {
  return LoopHooks ? LoopHooks->ReadKeyCode(flushing) : ReadKeyCode();
}

// At most one key acts per turn; everything else typed meanwhile is dropped.
void HandleKeys(bool& gameOver) {
  if (!TurnKeyWaiting()) return;
  const FallingPieceState piece = Game.FallingPiece;
  const uint8_t key = TurnReadKeyCode(false);
  if (key == CharCode::Escape) {
    // The piece stays in play until the next gravity step.
    gameOver = true;
  } else if (key == ExtendedKeyCode) {
    switch (TurnReadKeyCode(false)) {
      case ScanCode::Left:
        MovePiece(true, static_cast<int16_t>(piece.Column - 1), piece.Row, piece.Rotation);
        break;
      case ScanCode::Right:
        MovePiece(true, static_cast<int16_t>(piece.Column + 1), piece.Row, piece.Rotation);
        break;
      case ScanCode::Up:
        MovePiece(true, piece.Column, piece.Row,
                  static_cast<int16_t>(piece.Rotation == 3 ? 0 : piece.Rotation + 1));
        break;
      case ScanCode::Down:
        MovePiece(true, piece.Column, static_cast<int16_t>(piece.Row + 1), piece.Rotation);
        break;
      default:
        break;
    }
  }
  while (TurnKeyWaiting()) TurnReadKeyCode(true);
}

// The piece's cells become settled blocks; the BoardTexture already shows
// them, drawn by the piece's last move.
void SettlePiece() {
  const FallingPieceState& piece = Game.FallingPiece;
  for (int i = 0; i < 4; ++i) {
    const int x = piece.Column + PieceDx(piece.Kind, piece.Rotation, i);
    const int y = piece.Row + PieceDy(piece.Kind, piece.Rotation, i);
    Game.Playfield[x][y] = static_cast<CellCode>(piece.Kind + 1);
  }
}

bool RowFull(int row) {
  for (int c = 0; c < WellColumns; ++c) {
    if (Game.Playfield[c][row] == 0) return false;
  }
  return true;
}

// Every full row vanishes and the rows above it drop by one, each moved cell
// repainted. Row 0 is copied down but itself left as it is.
void ClearFullRows() {
  for (int r = 0; r < WellRows; ++r) {
    if (!RowFull(r)) continue;
    Game.LinesCleared = static_cast<int32_t>(static_cast<uint32_t>(Game.LinesCleared) + 1u);
    Game.WobbleLevel.store(static_cast<uint16_t>(Game.WobbleLevel.load() + 1u));
    for (int n = r; n >= 1; --n) {
      for (int c = 0; c < WellColumns; ++c) {
        const CellCode code = Game.Playfield[c][n - 1];
        Game.Playfield[c][n] = code;
        if (code != 0) {
          DrawCell(static_cast<int16_t>(c), static_cast<int16_t>(n),
                   static_cast<int16_t>(code - 1));
        } else {
          DrawEmptyCell(static_cast<int16_t>(c), static_cast<int16_t>(n));
        }
      }
    }
    // The same row again, now holding the row that was above it. Row 0 holds
    // at most one piece's cells and so never fills; the test only keeps the
    // scan finite whatever the board.
    if (r > 0) --r;
  }
}

// A new piece at the top. It fits unless the piece set reaches into taken
// cells or beyond the walls from the spawn place; then the game is over at
// once (block out) and the piece in play stays the one that just settled.
bool SpawnPiece() {
  const int16_t settledKind = Game.FallingPiece.Kind;
  Game.FallingPiece.Kind = static_cast<int16_t>(NextKind());
  if (MovePiece(false, 5, 0, 0)) return true;
  Game.FallingPiece.Kind = settledKind;
  return false;
}

}  // namespace

const GameLoopHooks* LoopHooks = nullptr;

void RunGame() {
  Game.WobbleLevel.store(1);
  Game.TickCounter.store(-6);
  if (LoopHooks) LoopHooks->GameStarts();
  for (;;) {
    if (!SpawnPiece()) return;
    bool gameOver = false;
    SpendDropInterval();
    for (;;) {
      if (!LoopHooks || LoopHooks->FrameWanted()) ComposeFrame();
      if (LoopHooks) LoopHooks->KeysDue();
      HandleKeys(gameOver);
      const int16_t ticks = Game.TickCounter.load(std::memory_order_relaxed);
      if (LoopHooks) LoopHooks->GravityTest(ticks);
      if (ticks <= Game.DropInterval) continue;
      const FallingPieceState& piece = Game.FallingPiece;
      if (!MovePiece(true, piece.Column, static_cast<int16_t>(piece.Row + 1), piece.Rotation) ||
          gameOver) {
        break;
      }
      SpendDropInterval();
    }
    if (Game.FallingPiece.Row < LowestEndingRow) gameOver = true;
    SettlePiece();
    ClearFullRows();
    if (gameOver) return;
  }
}
