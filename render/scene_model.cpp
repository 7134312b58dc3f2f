// The slab: one rigid box as wide and high as the well, whose front face
// carries the board texture on a 3 x 5 mesh and whose cell-grid crossings
// give the corners of the blocks' side faces.
#include "render/render.h"

SceneObject SlabObject;
TexCoord SlabTexCoords[SlabArrayEntries];
ScreenVertex SlabScreenVertices[SlabArrayEntries];

namespace {

inline int16_t I16(int value) { return static_cast<int16_t>(value); }

}  // namespace

void BuildSlabModel() {
  AllocSceneObject(SlabVertexCount, SlabFaceCount, SlabObject);
  Vertex3* v = SlabObject.Vertices;
  TriangleFace* f = SlabObject.Faces;

  // Front-face mesh: 5 rows x 3 columns, the texture's board rectangle
  // spread over it.
  for (int q = 0; q <= 4; ++q) {
    for (int s = 0; s <= 2; ++s) {
      v[3 * q + s] = {I16(1320 * s - 1320), I16(1260 * q - 2520), -140};
      SlabTexCoords[3 * q + s] = {I16(60 * s), I16(45 * q), 0};
    }
  }
  // Entries 15..19 belong to no face; they are rotated with the rest.
  for (int i = 15; i < 20; ++i) v[i] = {0, 0, 0};

  // Grid crossings, line by line from the top, left to right: back corner
  // then front corner.
  for (int q = 0; q <= 20; ++q) {
    for (int s = 0; s <= 10; ++s) {
      int b = 20 + 2 * (11 * q + s);
      v[b] = {I16(264 * s - 1320), I16(252 * q - 2520), 140};
      v[b + 1] = {I16(264 * s - 1320), I16(252 * q - 2520), -140};
    }
  }

  // Each mesh quad split along its top-left to bottom-right diagonal.
  for (int q = 0; q <= 3; ++q) {
    for (int s = 0; s <= 1; ++s) {
      int k = 3 * q + s;
      f[2 * (2 * q + s)] = {I16(k), I16(k + 1), I16(k + 4)};
      f[2 * (2 * q + s) + 1] = {I16(k), I16(k + 3), I16(k + 4)};
    }
  }
}
