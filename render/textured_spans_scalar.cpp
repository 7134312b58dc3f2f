// The textured spans pixel by pixel: the build every processor runs, and
// the one the others match.
#include "render/textured_spans.h"

void raster::WalkTexturedRowsScalar(RowWalk& w) {
  WalkRows(w, [&](uint8_t* row, int start, int end, uint32_t u, uint32_t v) {
    TextureSpanScalar(row, start, end, u, v, w.StepU, w.StepV, w.Texture);
  });
}
