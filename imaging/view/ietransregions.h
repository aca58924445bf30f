// The regions and copies that transition effects reveal the end picture
// through: rectangle lists turned into one region, progress extents, bar,
// shred, speckle and sector regions, polygons, point rotation and the
// mirrored stretch.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"

class TBitmap;
class TCanvas;

// Collects rectangles in one growing RGNDATA block and makes a single region
// of them, far cheaper than combining hundreds of regions one by one.
class TComplexRegion {
public:
  static constexpr int32_t kGrowth = 500;
  static constexpr int32_t kHeaderBytes = 32;

  TComplexRegion() { Clear(); }

  void Clear();
  // Stored as given: not normalized, not merged, empty ones included.
  void AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A new region of every rectangle so far (the caller owns it); null when
  // nothing was ever added. The rectangles stay for another call.
  win::HRGN CreateRegion();

  int32_t Count() const { return count_; }
  int32_t Capacity() const { return capacity_; }
  // Bytes of the block: Capacity * 16 + 36 once anything was added, else 0.
  size_t DataSize() const { return data_.size(); }
  const TRect& Bounds() const { return bounds_; }
  TRect Rect(int32_t i) const;

private:
  std::vector<uint8_t> data_;
  int32_t capacity_ = 0;
  int32_t count_ = 0;
  TRect bounds_;
  size_t nextRect_ = 0;  // offset of the next free slot in data_
};

// A table effect's frame size and how far it has progressed, the longer side
// deciding so that X : Y keeps the frame's aspect ratio.
struct TProgressExtents {
  int32_t W = 0, H = 0, X = 0, Y = 0;
};
TProgressExtents ProgressExtents(const TRect& r, int32_t percent);

// Stretches source (cut to the bitmap) into dest with HALFTONE; a flip swaps
// dest's edges one pixel outward, so the negative extent mirrors the copy.
void StretchRectFlipped(TCanvas& canvas, TRect dest, TBitmap& bitmap, TRect source, bool flipX, bool flipY);

// Turns points [0, high] about (cx, cy) by angle radians (clockwise on
// screen), rounding halves to even.
void RotatePoints(TPoint* points, int32_t high, int32_t cx, int32_t cy, long double angle);

// One of the view library's predefined shapes filling r (see
// CreateShapeRegion): 0 and 1 stars, 6 bolt, 8 and 9 bursts, 10 cross, 15
// heart. Code 255, the circle, is not a predefined shape: the effects build
// it themselves. An empty rectangle gives an empty region.
win::HRGN CreateShapeRegionInRect(uint8_t shape, const TRect& r);

// Polygons filled WINDING; coords is x0, y0, x1, y1, ...
win::HRGN CreatePolygonRegion(std::span<const int32_t> coords);
win::HRGN CreateTriangleRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);

// Modes of the row (h) and column (v) builders: 0 nothing in that direction;
// bars 1 from the right/bottom, 2 from the left/top, 3 both at once, 4 and 5
// bounce; shreds and speckles 1 and 2 likewise, shreds 3 from the centre and
// any other mode from both sides. XE and YE run to 2W and 2H for the bars'
// second phase. Shreds and speckles advance the framework's Random.
win::HRGN CreateBarsRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode);
win::HRGN CreateShredRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode);
win::HRGN CreateSpeckleRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode);
// A fan of steps (at least 1) arc points from startAngle, the last one step
// short of endAngle, around (cx, cy).
win::HRGN CreateSectorRegion(int32_t cx, int32_t cy, int32_t radius, long double startAngle, long double endAngle,
                             int32_t steps);
