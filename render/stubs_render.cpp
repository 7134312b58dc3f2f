// Placeholders until the renderer is written; each does nothing.
#include "render/render.h"

TriangleSetupRecord TriangleSetup;
TransformStateRecord TransformState;
int16_t SineTable[1024];
int16_t CosineTable[1024];
SceneObject SlabObject;
TexCoord SlabTexCoords[SlabArrayEntries];
ScreenVertex SlabScreenVertices[SlabArrayEntries];

void PublishAngleTriple(AngleTripleValue) {}
// Gives zeros whatever was passed to PublishAngleTriple, which stores nothing.
AngleTripleValue CopyAngleTriple() { return {0, 0, 0}; }
void BuildTrigTables() {}
void BuildRotationMatrix() {}
void RotateVertices() {}
void ProjectVertices() {}
void AllocSceneObject(int16_t, int16_t, SceneObject&) {}
void BuildSlabModel() {}
void FillFlatTriangle() {}
void FillFlatSpans() {}
void FillTexturedTriangle() {}
void FillTexturedSpans() {}
void DrawLine(int16_t, int16_t, int16_t, int16_t, int16_t) {}
void ComposeFrame() {}
void ResetRenderState() {}
