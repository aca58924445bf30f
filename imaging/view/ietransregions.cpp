/*
 * Builds GDI regions and mirrored copies from frame sizes and progress values. The bar, shred and
 * speckle builders each run one routine twice, for rows and for columns, and gather the rectangles
 * in a TComplexRegion that turns them into one region. Both directions go into the same list, so
 * they show as a union. The polygon, triangle and sector builders hand their points to
 * CreatePolygonRgn instead. No region returned is kept or deleted here; that is left to the
 * caller.
 */
#include "imaging/view/ietransregions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "imaging/view/ievision.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"

using namespace win;

// ---------------------------------------------------------------- TComplexRegion

void TComplexRegion::Clear() {
  // An empty block is how CreateRegion recognises that nothing was added, so the bytes must go
  // along with the counters.
  data_.clear();
  data_.shrink_to_fit();
  capacity_ = count_ = 0;
  nextRect_ = 0;
  // The low edges start at -2147483647, one above the least integer.
  bounds_ = TRect(INT32_MAX, INT32_MAX, -INT32_MAX, -INT32_MAX);
}

void TComplexRegion::AddRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (count_ == capacity_) {
    capacity_ += kGrowth;
    // The first growth makes 500 * 16 + 32 + 4 = 8036 bytes and moves the next slot from 0 to 32,
    // behind the header. Later growths keep the stored rectangles and the slot's place.
    data_.resize(size_t(capacity_) * sizeof(RECT) + kHeaderBytes + 4);
    nextRect_ = kHeaderBytes + size_t(count_) * sizeof(RECT);
  }
  const RECT r{left, top, right, bottom};
  std::memcpy(data_.data() + nextRect_, &r, sizeof r);
  nextRect_ += sizeof r;
  ++count_;
  bounds_.Left = std::min(bounds_.Left, left);
  bounds_.Top = std::min(bounds_.Top, top);
  bounds_.Right = std::max(bounds_.Right, right);
  bounds_.Bottom = std::max(bounds_.Bottom, bottom);
}

// An index out of range gives a rectangle of zeros.
TRect TComplexRegion::Rect(int32_t i) const {
  RECT r{};
  if (i >= 0 && i < count_) std::memcpy(&r, data_.data() + kHeaderBytes + size_t(i) * sizeof(RECT), sizeof r);
  return r;
}

HRGN TComplexRegion::CreateRegion() {
  if (data_.empty()) return nullptr;
  // The header is written at this point because count and bounds change with each AddRect; a later
  // call overwrites it with the new values. The 4 bytes beyond the rectangles lie inside the
  // block, as AddRect allocates them with every growth.
  const RGNDATAHEADER h{kHeaderBytes, RDH_RECTANGLES, DWORD(count_), DWORD(sizeof(RECT)), bounds_};
  std::memcpy(data_.data(), &h, sizeof h);
  return ExtCreateRegion(nullptr, DWORD(size_t(count_) * sizeof(RECT) + kHeaderBytes + 4),
                         reinterpret_cast<const RGNDATA*>(data_.data()));
}

// ---------------------------------------------------------------- extents, copies, points

TProgressExtents ProgressExtents(const TRect& r, int32_t percent) {
  TProgressExtents e;
  e.W = r.Right - r.Left;
  e.H = r.Bottom - r.Top;
  // A 400 x 300 frame at 50 percent gives X = 200 and then Y = 200 * 300 / 400 = 150. A square
  // frame takes this branch too.
  if (e.W >= e.H) {
    e.X = MulDiv(e.W, percent, 100);
    e.Y = MulDiv(e.X, e.H, e.W);
  } else {
    e.Y = MulDiv(e.H, percent, 100);
    e.X = MulDiv(e.Y, e.W, e.H);
  }
  return e;
}

void StretchRectFlipped(TCanvas& canvas, TRect dest, TBitmap& bitmap, TRect source, bool flipX, bool flipY) {
  // Cutting the source leaves dest as it is, so what remains of the source is stretched over the
  // whole of dest.
  source.Left = std::max(source.Left, 0);
  source.Top = std::max(source.Top, 0);
  source.Right = std::min(source.Right, bitmap.Width());
  source.Bottom = std::min(source.Bottom, bitmap.Height());
  if (flipX) {
    // Edges 0 and 100 become 101 and -1, an extent of -102, and StretchBlt mirrors when the signs
    // of the extents differ.
    const int32_t left = dest.Left;
    dest.Left = dest.Right + 1;
    dest.Right = left - 1;
  }
  if (flipY) {
    const int32_t top = dest.Top;
    dest.Top = dest.Bottom + 1;
    dest.Bottom = top - 1;
  }
  SetStretchBltMode(canvas.Handle(), HALFTONE);
  StretchBlt(canvas.Handle(), dest.Left, dest.Top, dest.Right - dest.Left, dest.Bottom - dest.Top,
             bitmap.Canvas()->Handle(), source.Left, source.Top, source.Right - source.Left,
             source.Bottom - source.Top, SRCCOPY);
}

void RotatePoints(TPoint* points, int32_t high, int32_t cx, int32_t cy, long double angle) {
  const long double c = std::cos(angle), s = std::sin(angle);
  for (int32_t i = 0; i <= high; ++i) {
    // Both differences are taken before X is overwritten, since the new Y needs the old X. With y
    // growing downward, (10, 0) turned by a quarter about the origin goes to (0, 10).
    const long double dx = points[i].X - cx, dy = points[i].Y - cy;
    points[i].X = cx + int32_t(std::llrint(c * dx - s * dy));
    points[i].Y = cy + int32_t(std::llrint(s * dx + c * dy));
  }
}

HRGN CreateShapeRegionInRect(uint8_t shape, const TRect& r) {
  // The shapes scale their outline by the side less one pixel, so an empty
  // box would still give a pixel or two: a wipe at its start or end would
  // leave a dot.
  if ((shape & 0x7F) < 16)
    if (r.Right <= r.Left || r.Bottom <= r.Top) return CreateRectRgn(0, 0, 0, 0);
  // Codes whose low seven bits are 16 or more come here even with an empty box.
  return CreateShapeRegion(shape, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

HRGN CreatePolygonRegion(std::span<const int32_t> coords) {
  // An odd coordinate at the end is dropped: 7 values give 3 points.
  std::vector<POINT> pts(coords.size() / 2);
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = {coords[2 * i], coords[2 * i + 1]};
  return CreatePolygonRgn(pts.data(), int(pts.size()), WINDING);
}

HRGN CreateTriangleRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  const POINT pts[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
  return CreatePolygonRgn(pts, 3, WINDING);
}

// ---------------------------------------------------------------- region builders

namespace {

// The builders run the same code for rows and for columns: Add takes the
// coordinates along the moving axis (a0, a1) and across it (b0, b1).
struct AxisAdder {
  TComplexRegion& region;
  bool columns;
  void operator()(int32_t a0, int32_t b0, int32_t a1, int32_t b1) const {
    // For columns a is the y axis and b the x axis, so each pair is swapped back into left, top,
    // right, bottom.
    if (columns) region.AddRect(b0, a0, b1, a1);
    else region.AddRect(a0, b0, a1, b1);
  }
};

// Bars along one axis: extent xe of length w, bars across a length of h.
void AddBars(const AxisAdder& add, int32_t xe, int32_t w, int32_t h, int32_t e, int32_t mode) {
  if (mode == 0) return;
  // Up to w every second bar grows; beyond w those bars stay full and the ones between them grow.
  // With w 100 and xe 130 in mode 1, the bars between cover 70 to 100. The loop runs on to h + e
  // because the second phase also adds the full bar before y.
  for (int32_t y = xe > w ? e : 0; y < h + e; y += 2 * e) {
    if (xe <= w) {
      switch (mode) {
        case 1: case 5: add(w - xe, y, w, y + e); break;
        case 2: case 4: add(0, y, xe, y + e); break;
        case 3:
          add(0, y + e, xe, y + 2 * e);
          add(w - xe, y, w, y + e);
          break;
        default: break;
      }
    } else {
      if (mode == 1 || mode == 4) add(2 * w - xe, y, w, y + e);
      else if (mode == 2 || mode == 5) add(0, y, xe - w, y + e);
      add(0, y - e, w, y);
    }
  }
}

void AddShreds(const AxisAdder& add, int32_t xe, int32_t w, int32_t h, int32_t f, int32_t mode) {
  if (mode == 0) return;
  // The ragged edge varies by a tenth of w to either side and becomes straight once xe reaches w.
  // For w 200 and xe 90, r lies between 70 and 109.
  const int32_t l = xe < w ? w / 10 : 0, c = w / 2;
  for (int32_t y = 0; y < h; y += f) {
    int32_t r = Random(2 * l) - l + xe;
    // With h 103 and f 4 a strip is 7 deep and overlaps the next by 3; a shared row shows the
    // longer of the two.
    const int32_t bottom = y + f + h % f;
    switch (mode) {
      case 1: add(w - r, y, w, bottom); break;
      case 2: add(0, y, r, bottom); break;
      case 3:
        r /= 2;
        add(c - r, y, c, bottom);
        add(c, y, c + r, bottom);
        break;
      default:
        r /= 2;
        add(w - r, y, w, bottom);
        add(0, y, r, bottom);
        break;
    }
  }
}

void AddSpeckles(const AxisAdder& add, int32_t xe, int32_t w, int32_t h, int32_t mode) {
  if (mode == 0) return;
  const int32_t g = xe < w ? w / 10 : 0;
  // For w 800, g is 80, s is 4, n is 20 cells and l is 15. The minimum of 2 keeps the row step s /
  // 2 above zero, or the loop would not end.
  const int32_t s = std::max(2, g / 20), n = g / s, l = 3 * g / (4 * s);
  for (int32_t y = 0; y < h; y += s / 2) {
    if (mode == 1) add(w - xe, y, w, y + s);
    else add(0, y, xe, y + s);
    for (int32_t j = n; j >= 1; --j) {
      const int32_t pick = Random(j);
      // Specks thin out away from the edge: cell 20 is drawn once in 20, cell 10 twice in 10,
      // cells 1 and 2 every time.
      if (!(j <= l ? pick <= 1 : pick == 0)) continue;
      if (mode == 1) add(w - xe - j * s, y, w - xe - j * s + s, y + s);
      else add(xe + j * s - s, y, xe + j * s, y + s);
    }
  }
}

template <class Fill>
HRGN BuildRegion(Fill fill) {
  TComplexRegion region;
  fill(region);
  // With both modes 0 no rectangle was added, and the result is null.
  return region.CreateRegion();
}

}  // namespace

HRGN CreateBarsRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode) {
  return BuildRegion([&](TComplexRegion& region) {
    // The shorter side sets the thickness for both directions, 10 for 640 x 480; the added 1 keeps
    // the loop in AddBars moving on tiny frames.
    const int32_t e = std::min(w, h) / 50 + 1;
    AddBars({region, false}, xe, w, h, e, hMode);
    AddBars({region, true}, ye, h, w, e, vMode);
  });
}

HRGN CreateShredRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode) {
  return BuildRegion([&](TComplexRegion& region) {
    const int32_t f = std::min(w, h) / 200 + 1;
    AddShreds({region, false}, xe, w, h, f, hMode);
    AddShreds({region, true}, ye, h, w, f, vMode);
  });
}

HRGN CreateSpeckleRegion(int32_t xe, int32_t ye, int32_t w, int32_t h, int32_t hMode, int32_t vMode) {
  return BuildRegion([&](TComplexRegion& region) {
    AddSpeckles({region, false}, xe, w, h, hMode);
    AddSpeckles({region, true}, ye, h, w, vMode);
  });
}

HRGN CreateSectorRegion(int32_t cx, int32_t cy, int32_t radius, long double startAngle, long double endAngle,
                        int32_t steps) {
  // Guards the division below. A single step gives just the centre and one arc point, a polygon
  // without area.
  steps = std::max(steps, 1);
  std::vector<POINT> pts(size_t(steps) + 1);
  pts[0] = {cx, cy};
  for (int32_t k = 0; k < steps; ++k) {
    const long double a = startAngle + k * (endAngle - startAngle) / steps;
    pts[size_t(k) + 1] = {cx + int32_t(std::llrint(radius * std::cos(a))), cy + int32_t(std::llrint(radius * std::sin(a)))};
  }
  return CreatePolygonRgn(pts.data(), steps + 1, WINDING);
}
