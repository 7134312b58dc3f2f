// One game frame: the background picture, the score, the slab rotated and
// projected, the exposed side faces of the blocks as flat triangles behind
// the textured front face, and the outline of the well.
#include <cstring>

#include "data/game_state.h"
#include "display/display.h"
#include "render/raster.h"
#include "render/render.h"

using raster::Wrap16;

namespace {

// The cells the falling piece was stamped into, so exactly those are cleared
// again at the end of the frame.
struct StampedCells {
  int Count = 0;
  int Column[4];
  int Row[4];
};

StampedCells StampFallingPiece() {
  StampedCells stamped;
  const FallingPieceState& piece = Game.FallingPiece;
  // A kind or rotation outside the piece table has no shape to stamp.
  if (piece.Kind < 0 || piece.Kind >= PieceKinds || piece.Rotation < 0 ||
      piece.Rotation >= PieceRotations)
    return stamped;
  for (int i = 0; i < 4; ++i) {
    int column = piece.Column + PieceDx(piece.Kind, piece.Rotation, i);
    int row = piece.Row + PieceDy(piece.Kind, piece.Rotation, i);
    // Cells outside the well do not exist; they are left out.
    if (column < 0 || column >= WellColumns || row < 0 || row >= WellRows) continue;
    Game.Playfield[column][row] = static_cast<CellCode>(piece.Kind + 1);
    stamped.Column[stamped.Count] = column;
    stamped.Row[stamped.Count] = row;
    ++stamped.Count;
  }
  return stamped;
}

// Corner offsets from b = 20 + 2 (11 Y + X), the back top-left corner of
// cell (X, Y), in the order of each face's two triangles, and the one-pixel
// move of every point toward the inside of the cell.
struct FaceShape {
  int Triangle1[3];
  int Triangle2[3];
  int16_t MoveX, MoveY;
};
constexpr FaceShape TopFace = {{0, 2, 3}, {0, 1, 3}, 0, 1};
constexpr FaceShape BottomFace = {{22, 24, 25}, {22, 23, 25}, 0, -1};
constexpr FaceShape RightFace = {{2, 3, 25}, {2, 24, 25}, -1, 0};
constexpr FaceShape LeftFace = {{0, 1, 23}, {0, 22, 23}, 1, 0};

// One triangle of a face: the three corners from the screen points, each
// moved one pixel toward the inside of the cell, filled in `colour`.
inline void FillFaceTriangle(const int (&corners)[3], int b, const FaceShape& face,
                             uint8_t colour) {
  const ScreenVertex& p1 = SlabScreenVertices[b + corners[0]];
  const ScreenVertex& p2 = SlabScreenVertices[b + corners[1]];
  const ScreenVertex& p3 = SlabScreenVertices[b + corners[2]];
  FillFlatTriangle(Wrap16(p1.X + face.MoveX), Wrap16(p1.Y + face.MoveY), Wrap16(p2.X + face.MoveX),
                   Wrap16(p2.Y + face.MoveY), Wrap16(p3.X + face.MoveX), Wrap16(p3.Y + face.MoveY),
                   colour);
}

inline void DrawFace(int column, int row, const FaceShape& face) {
  const CellCode code = Game.Playfield[column][row];
  int b = 20 + 2 * (11 * row + column);
  // The kind's middle shade, for both triangles.
  const uint8_t colour = static_cast<uint8_t>(code * 3 - 1);
  FillFaceTriangle(face.Triangle1, b, face, colour);
  FillFaceTriangle(face.Triangle2, b, face, colour);
}

// The exposed faces of one line of cells, given as a bit mask: from the
// lowest bit up, or from the highest down. `draw`(i) draws the face of
// cell i of the line.
template <typename Draw>
inline void EachBitUpward(uint32_t bits, Draw draw) {
  for (; bits != 0; bits &= bits - 1) draw(__builtin_ctz(bits));
}
template <typename Draw>
inline void EachBitDownward(uint32_t bits, Draw draw) {
  while (bits != 0) {
    int i = 31 - __builtin_clz(bits);
    draw(i);
    bits &= ~(1u << i);
  }
}

}  // namespace

// A face of a filled cell is drawn when the next cell in the face's
// direction is empty or outside the well. With the well as bit masks (per
// column a bit per row, per row a bit per column) the exposed faces of a
// whole line are one shift and mask; drawing them from the lowest or the
// highest bit gives each pass its scan order: tops down each column,
// bottoms up each column, right sides leftward along each row, left sides
// rightward.
void DrawSideFaces() {
  uint32_t columnCells[WellColumns] = {}, rowCells[WellRows] = {};
  for (int x = 0; x < WellColumns; ++x)
    for (int y = 0; y < WellRows; ++y)
      if (Game.Playfield[x][y] != 0) {
        columnCells[x] |= 1u << y;
        rowCells[y] |= 1u << x;
      }
  for (int x = 0; x < WellColumns; ++x)
    EachBitUpward(columnCells[x] & ~(columnCells[x] << 1), [x](int y) { DrawFace(x, y, TopFace); });
  for (int x = 0; x < WellColumns; ++x)
    EachBitDownward(columnCells[x] & ~(columnCells[x] >> 1),
                    [x](int y) { DrawFace(x, y, BottomFace); });
  for (int y = 0; y < WellRows; ++y)
    EachBitDownward(rowCells[y] & ~(rowCells[y] >> 1), [y](int x) { DrawFace(x, y, RightFace); });
  for (int y = 0; y < WellRows; ++y)
    EachBitUpward(rowCells[y] & ~(rowCells[y] << 1), [y](int x) { DrawFace(x, y, LeftFace); });
}

void DrawFrontFace() {
  TriangleSetupRecord& t = TriangleSetup;
  auto inRange = [](int16_t index) { return index >= 0 && index < SlabArrayEntries; };
  for (int f = 0; f < SlabObject.FaceCount; ++f) {
    const TriangleFace& face = SlabObject.Faces[f];
    if (!inRange(face.I1) || !inRange(face.I2) || !inRange(face.I3)) continue;
    const ScreenVertex &p1 = SlabScreenVertices[face.I1], &p2 = SlabScreenVertices[face.I2],
                       &p3 = SlabScreenVertices[face.I3];
    const TexCoord &c1 = SlabTexCoords[face.I1], &c2 = SlabTexCoords[face.I2],
                   &c3 = SlabTexCoords[face.I3];
    t.X1 = p1.X, t.Y1 = p1.Y, t.X2 = p2.X, t.Y2 = p2.Y, t.X3 = p3.X, t.Y3 = p3.Y;
    t.U1 = c1.U, t.V1 = c1.V, t.U2 = c2.U, t.V2 = c2.V, t.U3 = c3.U, t.V3 = c3.V;
    FillTexturedTriangle();
  }
}

void DrawOutline() {
  const ScreenVertex* v = SlabScreenVertices;
  DrawLine(v[65].X, v[65].Y, v[12].X, v[12].Y, 1);  // left edge, from the top of row 2
  DrawLine(v[85].X, v[85].Y, v[14].X, v[14].Y, 1);  // right edge, from the top of row 2
  DrawLine(v[12].X, v[12].Y, v[14].X, v[14].Y, 1);  // bottom edge
}

void RotateAndProjectSlab() {
  BuildRotationMatrix();
  TransformState.Count = SlabObject.VertexCount > SlabArrayEntries
                             ? static_cast<int16_t>(SlabArrayEntries)
                             : SlabObject.VertexCount;
  TransformState.Source = SlabObject.Vertices;
  TransformState.Target = SlabScreenVertices;
  RotateVertices();
  TransformState.ProjectionCentreX = 106;
  TransformState.ProjectionCentreY = 92;
  ProjectVertices();
}

void ComposeFrame() {
  StampedCells stamped = StampFallingPiece();

  CopyPictureToBackBuffer(Display.PictureBuffer);
  // The frame shows the low 16 bits of the score, read as signed.
  DrawText(232, 155, IntToText(Wrap16(Game.LinesCleared)));

  RotateAndProjectSlab();
  DrawSideFaces();
  DrawFrontFace();
  DrawOutline();

  ShowBackBuffer();

  for (int i = 0; i < stamped.Count; ++i) Game.Playfield[stamped.Column[i]][stamped.Row[i]] = 0;
}

void SetBoardTexture(uint8_t* texture) {
  Display.BoardTexture = texture;
  Game.BoardTexture = texture;
  TriangleSetup.Texture = texture;
}

void ResetRenderState() {
  TriangleSetup = TriangleSetupRecord{};
  TransformState = TransformStateRecord{};
  ResetAngleTriple();
  delete[] SlabObject.Vertices;
  delete[] SlabObject.Faces;
  SlabObject = SceneObject{};
  std::memset(SlabTexCoords, 0, sizeof SlabTexCoords);
  std::memset(SlabScreenVertices, 0, sizeof SlabScreenVertices);
  // The tables as the program's start leaves them, and the widest build of
  // the inner loops.
  BuildTrigTables();
  SelectRenderPath(RenderPath::Best);
}
