// Fixed-point geometry: the sine and cosine tables, the rotation matrix built
// from the slab's three angles, the rotation of a vertex array and its
// perspective projection onto the screen, and the allocation of a model's
// arrays.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/runtime_error.h"
#include "render/raster.h"
#include "render/render.h"

using raster::Wrap16;

TransformStateRecord TransformState;
int16_t SineTable[1024];
int16_t CosineTable[1024];

namespace {

// The three angles side by side in one word (alpha in bits 0..15, beta in
// 16..31, gamma in 32..47), so the retrace thread replaces all three at once
// and a reader never sees a mix of two triples.
std::atomic<uint64_t> AngleTripleWord{0};

}  // namespace

void PublishAngleTriple(AngleTripleValue angles) {
  uint64_t word = static_cast<uint64_t>(static_cast<uint16_t>(angles.Alpha)) |
                  static_cast<uint64_t>(static_cast<uint16_t>(angles.Beta)) << 16 |
                  static_cast<uint64_t>(static_cast<uint16_t>(angles.Gamma)) << 32;
  AngleTripleWord.store(word, std::memory_order_release);
}

AngleTripleValue CopyAngleTriple() {
  uint64_t word = AngleTripleWord.load(std::memory_order_acquire);
  return {Wrap16(static_cast<int64_t>(word & 0xFFFF)), Wrap16(static_cast<int64_t>(word >> 16)),
          Wrap16(static_cast<int64_t>(word >> 32))};
}

void ResetAngleTriple() { AngleTripleWord.store(0, std::memory_order_release); }

void BuildTrigTables() {
  // Extended precision throughout; the step is 2 pi / 1024 to 11 significant
  // digits, and the conversion rounds to nearest with ties to even (the
  // default rounding mode).
  const long double step = 0.0061359231515L;
  for (int i = 0; i < 1024; ++i) {
    long double angle = static_cast<long double>(i) * step;
    SineTable[i] = Wrap16(std::llrint(std::sin(angle) * 32767.0L));
    CosineTable[i] = Wrap16(std::llrint(std::cos(angle) * 32767.0L));
  }
}

void BuildRotationMatrix() {
  // One copy of the triple, so each angle's sine and cosine belong together.
  AngleTripleValue angles = CopyAngleTriple();
  // The angles are ten bits wide; masking keeps a stray value inside the
  // tables.
  int64_t sa = SineTable[angles.Alpha & 1023], ca = CosineTable[angles.Alpha & 1023];
  int64_t sb = SineTable[angles.Beta & 1023], cb = CosineTable[angles.Beta & 1023];
  int64_t sg = SineTable[angles.Gamma & 1023], cg = CosineTable[angles.Gamma & 1023];

  // With table values of at most 32767 in magnitude every product and sum
  // below fits in 32 bits; they are formed wider only so that no input can
  // overflow. Quotients truncate toward zero.
  int64_t casb = ca * sb / 32768;
  int64_t sasb = sa * sb / 32768;
  int16_t* m = TransformState.Matrix;
  m[0] = Wrap16(ca * cb / 32768);
  m[1] = Wrap16(-sa * cb / 32768);
  m[2] = Wrap16(-sb);
  m[3] = Wrap16((sa * cg - sg * casb) / 32768);
  m[4] = Wrap16((ca * cg + sg * sasb) / 32768);
  m[5] = Wrap16(-cb * sg / 32768);
  m[6] = Wrap16((sa * sg + cg * casb) / 32768);
  m[7] = Wrap16((ca * sg - cg * sasb) / 32768);
  m[8] = Wrap16(cb * cg / 32768);
}

namespace {

// Upper 16 bits of the 32-bit product of two 16-bit values: floor(p / 65536).
inline int32_t HighProduct(int16_t a, int16_t b) {
  return (static_cast<int32_t>(a) * static_cast<int32_t>(b)) >> 16;
}

// One output coordinate for every vertex: the three upper halves summed in
// 16 bits (wrapping), then an arithmetic shift by 3.
template <int16_t ScreenVertex::*Out>
void RotateCoordinate(const Vertex3* source, ScreenVertex* target, int count, int16_t m0,
                      int16_t m1, int16_t m2) {
  for (int i = 0; i < count; ++i) {
    const Vertex3& p = source[i];
    uint16_t sum =
        static_cast<uint16_t>(HighProduct(p.X, m0) + HighProduct(p.Y, m1) + HighProduct(p.Z, m2));
    target[i].*Out = static_cast<int16_t>(static_cast<int16_t>(sum) >> 3);
  }
}

// The projection of every target entry: divisions as the rule has them, or
// through the reciprocals, which give the same quotients.
template <bool Reciprocal>
void ProjectEntries(ScreenVertex* target, int count, int16_t d, int32_t cx, int32_t cy) {
  const int16_t nearLimit = Wrap16(-static_cast<int32_t>(d));
  for (int i = 0; i < count; ++i) {
    ScreenVertex& v = target[i];
    // At or behind the eye: left as rotated, and no division.
    if (v.Z <= nearLimit) continue;
    // Formed in 16 bits; it cannot wrap to 0 since Z > -D in 16 bits.
    const int32_t w = Wrap16(static_cast<int32_t>(v.Z) + d);
    const int32_t ax = static_cast<int32_t>(v.X) * 520, ay = static_cast<int32_t>(v.Y) * 400;
    int32_t qx, qy;
    // Both dividends lie below 32768 x 520 < 2^25 in magnitude.
    if (Reciprocal && w > 0 && w < raster::ReciprocalLimit) {
      qx = raster::DivideByReciprocal(ax, raster::Reciprocals.M[w]);
      qy = raster::DivideByReciprocal(ay, raster::Reciprocals.M[w]);
    } else {
      qx = ax / w;
      qy = ay / w;
    }
    v.X = Wrap16(qx + cx);
    v.Y = Wrap16(qy + cy);
  }
}

}  // namespace

void RotateVertices() {
  const Vertex3* source = TransformState.Source;
  ScreenVertex* target = TransformState.Target;
  int count = TransformState.Count;
  if (count <= 0 || source == nullptr || target == nullptr) return;
  const int16_t* m = TransformState.Matrix;
#if MV_RENDER_X86
  if (raster::Path() == RenderPath::Avx2) {
    const int done = raster::RotateVerticesAvx2(source, target, count, m);
    source += done, target += done, count -= done;
  }
#endif
  // One sweep per output coordinate, the matrix row held for the sweep.
  RotateCoordinate<&ScreenVertex::X>(source, target, count, m[0], m[1], m[2]);
  RotateCoordinate<&ScreenVertex::Y>(source, target, count, m[3], m[4], m[5]);
  RotateCoordinate<&ScreenVertex::Z>(source, target, count, m[6], m[7], m[8]);
}

void ProjectVertices() {
  ScreenVertex* target = TransformState.Target;
  int count = TransformState.Count;
  if (count <= 0 || target == nullptr) return;
  const int16_t d = TransformState.CameraDistance;
  const int32_t cx = TransformState.ProjectionCentreX;
  const int32_t cy = TransformState.ProjectionCentreY;
#if MV_RENDER_X86
  if (raster::Path() == RenderPath::Avx2) {
    const int done = raster::ProjectVerticesAvx2(target, count, d, cx, cy);
    target += done, count -= done;
  }
#endif
  if (raster::Path() == RenderPath::Scalar)
    ProjectEntries<false>(target, count, d, cx, cy);
  else
    ProjectEntries<true>(target, count, d, cx, cy);
}

void AllocSceneObject(int16_t vertexCount, int16_t faceCount, SceneObject& object) {
  if (vertexCount < 0 || faceCount < 0) RunTimeError(RunTimeHeapOverflow, "scene object arrays");
  object.VertexCount = vertexCount;
  object.FaceCount = faceCount;
  object.Vertices = new (std::nothrow) Vertex3[static_cast<size_t>(vertexCount)];
  if (object.Vertices == nullptr) RunTimeError(RunTimeHeapOverflow, "scene object vertices");
  object.Faces = new (std::nothrow) TriangleFace[static_cast<size_t>(faceCount)];
  if (object.Faces == nullptr) RunTimeError(RunTimeHeapOverflow, "scene object faces");
}
