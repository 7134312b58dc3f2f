// The 3D renderer: the slab's model, the trigonometric tables, rotation and
// perspective projection in fixed point, the composition of a game frame, and
// the rasterisers (flat and textured triangles, lines) that write the
// BackBuffer.
#pragma once

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------- code paths

// The renderer's inner loops come in several builds that draw exactly the
// same pixels: plain C++, SSE2 (every x86-64 processor) and AVX2. Best, the
// default, takes the widest one that the processor runs; tests choose each
// in turn.
enum class RenderPath { Best, Scalar, Sse2, Avx2 };
// False, with nothing changed, when this build or processor lacks the path.
bool SelectRenderPath(RenderPath path);

// ---------------------------------------------------------------- records

struct Vertex3 {
  int16_t X, Y, Z;
};
struct TriangleFace {
  int16_t I1, I2, I3;
};
struct TexCoord {
  int16_t U, V, W;  // W is always 0 and never read
};
struct ScreenVertex {
  int16_t X, Y, Z;
};

struct SceneObject {
  int16_t VertexCount = 0;
  int16_t FaceCount = 0;
  Vertex3* Vertices = nullptr;
  TriangleFace* Faces = nullptr;
};

// The record through which a textured triangle is handed to its filler,
// and in which the filler keeps its edge state. Fields in this order.
//
// FillTexturedTriangle reads X1..Y3, U1..V3 and Texture, and PixelStepU and
// PixelStepV too: where the triangle's two edges have the same step it keeps
// the previous triangle's pixel steps. It leaves behind the corners sorted
// by row, each with its U and V, Y1 moved past the rows it walked,
// RowsLeft 0, and the edge state of the last part it set up: LeftPos,
// RightPos, LeftStep, RightStep, LeftU, LeftV, RowStepU, RowStepV and the
// pixel steps. A triangle off the screen leaves the record untouched, a too
// tall one only sorted. It never reads or writes Colour.
//
// FillFlatTriangle and DrawLine take their corners and colour as arguments
// and leave the record alone.
struct TriangleSetupRecord {
  int16_t X1, Y1;
  int16_t X2, Y2;
  int16_t X3, Y3;
  uint16_t Colour;
  const uint8_t* Texture;  // the BoardTexture, set once at start-up
  int16_t U1, V1;
  int16_t U2, V2;
  int16_t U3, V3;
  uint16_t LeftPos, RightPos;  // 1/128 pixel
  int16_t LeftStep, RightStep;
  int16_t RowsLeft;
  uint16_t LeftU, LeftV;  // 8.8
  uint16_t PixelStepU, PixelStepV;
  uint16_t RowStepU, RowStepV;
};
extern TriangleSetupRecord TriangleSetup;

// ---------------------------------------------------------------- geometry

// The slab's orientation in 1024ths of a full turn: alpha about z, beta about
// y, gamma about x. The retrace callback publishes all three together in one
// atomic word, so a reader's copy is never torn.
struct AngleTripleValue {
  int16_t Alpha, Beta, Gamma;
};
void PublishAngleTriple(AngleTripleValue angles);
AngleTripleValue CopyAngleTriple();
// Back to the slab at rest (0, 0, 0).
void ResetAngleTriple();

struct TransformStateRecord {
  const Vertex3* Source = nullptr;
  ScreenVertex* Target = nullptr;
  int16_t Count = 0;
  int16_t Matrix[9] = {};  // RotationMatrix, Q15, row by row
  int16_t ProjectionCentreX = 0;
  int16_t ProjectionCentreY = 0;
  int16_t CameraDistance = 0;
};
extern TransformStateRecord TransformState;

extern int16_t SineTable[1024];
extern int16_t CosineTable[1024];

void BuildTrigTables();
void BuildRotationMatrix();
void RotateVertices();
void ProjectVertices();
void AllocSceneObject(int16_t vertexCount, int16_t faceCount, SceneObject& object);

// ---------------------------------------------------------------- scene

constexpr int SlabVertexCount = 482;
constexpr int SlabFaceCount = 16;
constexpr int SlabArrayEntries = 501;

extern SceneObject SlabObject;
extern TexCoord SlabTexCoords[SlabArrayEntries];
extern ScreenVertex SlabScreenVertices[SlabArrayEntries];

// Builds the slab model: its vertices, faces and texture coordinates.
void BuildSlabModel();

// ---------------------------------------------------------------- rasterisers

// The triangle with these corners filled in the low byte of `colour`, each
// row clipped to the screen.
void FillFlatTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3,
                      uint16_t colour);
// The triangle of TriangleSetup textured from its Texture (see the record).
void FillTexturedTriangle();
// A one-pixel line, both ends included, clipped to the screen.
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour);

// ---------------------------------------------------------------- frame

// Draws one complete game frame into the BackBuffer and shows it.
void ComposeFrame();
// The frame's steps after the background and the score: the slab rotated by
// the angle triple and projected into SlabScreenVertices, then from those
// screen points the exposed side faces of the blocks, the textured front
// face, and the outline of the well. ComposeFrame runs them in this order.
void RotateAndProjectSlab();
void DrawSideFaces();
void DrawFrontFace();
void DrawOutline();

// Hands the BoardTexture to everything that holds it: the display's record,
// the board painter (Game.BoardTexture) and the textured filler
// (TriangleSetup.Texture).
void SetBoardTexture(uint8_t* texture);

// Back to the state at program start (tables rebuilt by BuildTrigTables).
void ResetRenderState();
