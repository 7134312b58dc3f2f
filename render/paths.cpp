// The choice among the builds of the renderer's inner loops: plain C++,
// SSE2 (every x86-64 processor) and AVX2 (asked of the processor at run
// time). All of them draw the same pixels; only their speed differs.
#include "render/raster.h"
#include "render/render.h"

namespace {

bool Available(RenderPath path) {
  switch (path) {
    case RenderPath::Scalar:
      return true;
    case RenderPath::Sse2:
      return raster::HaveSse2Build;
    case RenderPath::Avx2:
#if MV_RENDER_X86
      __builtin_cpu_init();  // safe to call early, even from static initialisers
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
    case RenderPath::Best:
      return true;
  }
  return false;
}

RenderPath Widest() {
  if (Available(RenderPath::Avx2)) return RenderPath::Avx2;
  if (Available(RenderPath::Sse2)) return RenderPath::Sse2;
  return RenderPath::Scalar;
}

}  // namespace

namespace raster {

RenderPath CurrentPath = RenderPath::Best;

RenderPath ResolvePath() {
  CurrentPath = Widest();
  return CurrentPath;
}

}  // namespace raster

bool SelectRenderPath(RenderPath path) {
  if (!Available(path)) return false;
  raster::CurrentPath = path == RenderPath::Best ? Widest() : path;
  return true;
}
