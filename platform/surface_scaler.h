// The picture drawn by the processor straight into a window's 32-bit pixels:
// the palette lookup and the scaling in one pass, with the letterbox bars
// and the platform's overlay. The scaling looks exactly like the GPU's
// (a whole-number nearest upscale sampled linearly into the picture's place):
// sharp pixels all of one size, only the rows and columns on the border of
// two source pixels blended. Pure functions over plain memory, so tests and
// benchmarks can run them without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/screen_fit.h"

// The largest picture the platform shows (an 80 x 25 text screen of 9 x 16
// character cells is 720 x 400).
constexpr int MaxPictureWidth = 720;
constexpr int MaxPictureHeight = 400;

// What an overlay mask value does to the picture under it.
enum OverlayValue : uint8_t {
  OverlayClear = 0,   // the picture shows through
  OverlayDark = 1,    // the picture at half brightness: a backdrop
  OverlayBright = 2,  // bright white
};

// An indexed picture as shown: `Width` x `Height` indices through `Table`
// (256 opaque 32-bit colours in the destination's byte order, alpha in the
// top byte), with an optional overlay of `MaskWidth` x `MaskHeight` values
// in the game picture's 320 x 200 pixels, centred on the picture.
struct IndexedPicture {
  const uint8_t* Indices = nullptr;
  int Width = 0, Height = 0;
  const uint32_t* Table = nullptr;
  const uint8_t* Mask = nullptr;
  int MaskWidth = 0, MaskHeight = 0;
};

// Row `y` of the picture as 32-bit pixels (`Width` of them), overlay applied.
void ComposePictureRow(const IndexedPicture& picture, int y, uint32_t* out);
// The same for columns [x0, x1) only, into out[x0] to out[x1 - 1].
void ComposePictureColumns(const IndexedPicture& picture, int y, uint32_t* out, int x0, int x1);

// The colour between `a` and `b`, `weight` / 256 of the way, per byte.
inline uint32_t BlendPixels(uint32_t a, uint32_t b, unsigned weight) {
  const uint32_t wa = 256 - weight;
  uint32_t rb = ((a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
  uint32_t ag = ((a >> 8 & 0x00FF00FFu) * wa + (b >> 8 & 0x00FF00FFu) * weight + 0x00800080u);
  return (rb & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// A stretch of output pixels along one axis that shows one source pixel
// whole (`Weight` 0), or the one output pixel that blends source pixels
// `Source` and `Source + 1`.
struct ScaleSpan {
  int Start = 0, Length = 0;
  int16_t Source = 0;
  uint8_t Weight = 0;
};

// How a picture of one size goes into an output of another.
struct ScalePlan {
  int PictureWidth = 0, PictureHeight = 0;
  int OutputWidth = 0, OutputHeight = 0;
  ScreenRect Place;  // where the picture goes; W = 0 when the output is empty
  Upscale Factors;
  std::vector<ScaleTap> Columns;  // Place.W taps
  std::vector<ScaleTap> Rows;     // Place.H taps
  // Looked up when a part is drawn: picture columns [s0, s1) reach the
  // place's output columns [ColumnFrom[s0], ColumnTo[s1]) (PictureWidth + 1
  // of each), and the rows likewise.
  std::vector<int> ColumnFrom, ColumnTo, RowFrom, RowTo;
  // The taps as spans, and the span each output column or row lies in.
  std::vector<ScaleSpan> ColumnSpans, RowSpans;
  std::vector<int> ColumnSpanAt, RowSpanAt;  // Place.W, Place.H
};
ScalePlan PlanPictureScale(int pictureWidth, int pictureHeight, int outputWidth, int outputHeight,
                           const FitOptions& options);

// A destination of 32-bit pixels; `Pitch` in bytes.
struct PixelTarget {
  void* Pixels = nullptr;
  size_t Pitch = 0;
  int Width = 0, Height = 0;
};

// Row buffers reused from frame to frame.
struct ScaleScratch {
  std::vector<uint32_t> Composed;  // one picture row
  std::vector<uint32_t> Scaled[2];
  int ScaledRow[2] = {-1, -1};  // the picture row each holds, -1 none
  int LastUsed = 0;
};

// Fills everything outside the picture's place with `black`.
void FillLetterbox(const ScalePlan& plan, const PixelTarget& target, uint32_t black);

// The output pixels that picture pixels in `region` (picture coordinates)
// reach, as a rectangle of the output; W = 0 when none.
ScreenRect OutputRegion(const ScalePlan& plan, const ScreenRect& region);

// Draws the picture's pixels of `region` (picture coordinates; the whole
// picture when W = 0) into their output pixels. Returns the output
// rectangle written.
ScreenRect DrawPicture(const IndexedPicture& picture, const ScalePlan& plan,
                       const PixelTarget& target, ScaleScratch& scratch,
                       const ScreenRect& region = {});

// The smallest rectangle holding every pixel in which two pictures of
// `width` x `height` indices differ; W = 0 when they are equal.
ScreenRect ChangedRegion(const uint8_t* before, const uint8_t* after, int width, int height);

// The most rectangles ChangedBoxes gives.
constexpr int MaxChangedBoxes = 250;

// How finely ChangedBoxes looks at what changed: in bands of `BandRows`
// rows, and columns `GroupColumns` at a time.
struct BoxGrain {
  int BandRows = 4;
  int GroupColumns = 4;
  friend bool operator==(const BoxGrain&, const BoxGrain&) = default;
};

// The grain for a frame drawn through `plan` and shown: bands of about 5
// rows (the number nearest 5 whose bands start where no blended output row
// straddles two picture rows, so that no output row is drawn or shown
// twice) and groups of 5 columns. The default grain for an empty plan.
BoxGrain BoxGrainFor(const ScalePlan& plan);

// What changed as a few rectangles that hold every changed pixel and little
// else: in each band of rows, a box around each run of changed columns
// (runs whose groups of columns touch share one), tight around the changed
// pixels, top to bottom and left to right, no two overlapping. The slab's
// moving edges, far apart on the same rows, thus cost their own pixels and
// not the unchanged middle between them. A frame that would take more than
// MaxChangedBoxes is looked at with a coarser grain until it fits. Returns
// the number written to `out`, which has room for MaxChangedBoxes; 0 when
// the pictures are equal.
int ChangedBoxes(const uint8_t* before, const uint8_t* after, int width, int height,
                 const BoxGrain& grain, ScreenRect* out);
// The same with the default grain (bands of 4 rows, groups of 4 columns).
int ChangedBoxes(const uint8_t* before, const uint8_t* after, int width, int height,
                 ScreenRect* out);
