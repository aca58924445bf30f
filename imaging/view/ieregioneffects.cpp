/*
 * Draws one frame of a picture transition by turning an effect number and a percentage into a clip
 * region and copying a picture through it. DrawRegionEffect packs its arguments into a Frame,
 * finds the row in the tables or by its range, and calls the function of that family. The family
 * builds its region from the frame size and the progress extents X and Y, then clips, copies and
 * lifts the clip again. Rgn owns the handles on the way, RegionUnion merges large numbers of them,
 * and the random families borrow the global RandSeed while they pick cells.
 */
#include "imaging/view/ieregioneffects.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "imaging/view/ietransregions.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"

using namespace win;

namespace {

std::atomic<int64_t> gCombines{0};

// Owns one region handle and deletes it on every path.
class Rgn {
public:
  Rgn() = default;
  explicit Rgn(HRGN h) : h_(h) {}
  Rgn(Rgn&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Rgn& operator=(Rgn&& o) noexcept {
    if (this != &o) Reset(std::exchange(o.h_, nullptr));
    return *this;
  }
  Rgn(const Rgn&) = delete;
  Rgn& operator=(const Rgn&) = delete;
  ~Rgn() { Reset(nullptr); }

  HRGN Get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  // Takes ownership of h and deletes the handle held before. Passing the handle already held would
  // delete it and then keep the dead value.
  void Reset(HRGN h) {
    if (h_) DeleteObject(h_);
    h_ = h;
  }
  // Combines other into this one and deletes other.
  void Combine(Rgn other, int mode) {
    // With no region on either side this one stays as it was, even for RGN_OR, and other is still
    // deleted on return. Code that starts from an empty Rgn must therefore move the first part in,
    // as RegionUnion::Take does.
    if (!h_ || !other) return;
    CombineRgn(h_, h_, other.Get(), mode);
    ++gCombines;
  }

private:
  HRGN h_ = nullptr;
};

// The union of many regions. Merging each new one into one growing region
// costs the square of their number; merging equal-sized partial unions, as a
// binary counter carries, costs n log n and keeps log n regions alive.
class RegionUnion {
public:
  // Takes ownership of h; a null handle is ignored. Levels fall strictly from the front of parts_
  // to the back, and a part of level k holds 2^k added regions. The fourth region meets a level 0
  // part, merges to level 1, meets the level 1 part and ends as a single part of level 2; a fifth
  // then waits beside it at level 0.
  void Add(HRGN h) {
    Rgn r(h);
    if (!r) return;
    int32_t level = 0;
    while (!parts_.empty() && parts_.back().second == level) {
      Rgn lower = std::move(parts_.back().first);
      parts_.pop_back();
      lower.Combine(std::move(r), RGN_OR);
      r = std::move(lower);
      ++level;
    }
    parts_.emplace_back(std::move(r), level);
  }
  // The union, or none when nothing was added.
  Rgn Take() {
    // Folds from the back, so the smallest parts merge first and the largest is touched last:
    // after seven regions, level 0 goes into level 1 and the result into level 2. The list is
    // empty afterwards.
    Rgn all;
    while (!parts_.empty()) {
      Rgn part = std::move(parts_.back().first);
      parts_.pop_back();
      if (all) part.Combine(std::move(all), RGN_OR);
      all = std::move(part);
    }
    return all;
  }

private:
  std::vector<std::pair<Rgn, int32_t>> parts_;
};

// Sets the framework's seed from the end picture for the life of the guard,
// so every frame of one run draws the same sequence, and puts the caller's
// seed back on every path.
class SeedFromPicture {
public:
  // The seed is the bitmap's handle value cut to 32 bits, so frames repeat their draws as long as
  // the end picture keeps its handle during the run.
  explicit SeedFromPicture(TBitmap& b) : saved_(RandSeed) {
    RandSeed = uint32_t(reinterpret_cast<uintptr_t>(b.Handle()));
  }
  ~SeedFromPicture() { RandSeed = saved_; }
  SeedFromPicture(const SeedFromPicture&) = delete;
  SeedFromPicture& operator=(const SeedFromPicture&) = delete;

private:
  uint32_t saved_;
};

// What the effect functions share for one frame. The canvas and pictures are references, so a
// Frame must not outlive the call that made it. X and Y are the progress extents, which the
// families use as lengths and not as a position; cx and cy are half of W and H, rounded down.
struct Frame {
  TCanvas& c;
  TBitmap& start;
  TBitmap& end;
  int32_t step, percent;
  int32_t W, H, X, Y, cx, cy;
};

Frame MakeFrame(TCanvas& c, TBitmap& start, TBitmap& end, const TRect& r, int32_t step, int32_t percent) {
  const TProgressExtents e = ProgressExtents(r, percent);
  return Frame{c, start, end, step, percent, e.W, e.H, e.X, e.Y, e.W / 2, e.H / 2};
}

// Copies without scaling from the top left corner of both sides. The clip selected in the target
// decides which pixels change, and parts of a region outside W by H have no effect.
void CopyWhole(const Frame& f, TBitmap& src) {
  BitBlt(f.c.Handle(), 0, 0, f.W, f.H, src.Canvas()->Handle(), 0, 0, SRCCOPY);
}

// Selects rgn as the clip (none removes clipping, so the whole frame is
// copied), copies src through it, takes the clip away and deletes rgn.
void CopyThrough(const Frame& f, Rgn rgn, TBitmap& src) {
  HDC dc = f.c.Handle();
  // The device context keeps its own copy of the region, so rgn stays ours to delete. Unclip
  // leaves the canvas with no clip at all, also when the copy throws; it does not bring back a
  // clip that was set before.
  SelectClipRgn(dc, rgn.Get());
  struct Unclip {
    HDC dc;
    ~Unclip() { SelectClipRgn(dc, nullptr); }
  } unclip{dc};
  CopyWhole(f, src);
}
void Reveal(const Frame& f, Rgn rgn) { CopyThrough(f, std::move(rgn), f.end); }
// For the families that draw nothing when their region came out empty.
void RevealIfAny(const Frame& f, Rgn rgn) {
  // A null region given to Reveal would lift the clip and show the whole end picture, for example
  // on a first frame where no cell has been picked yet.
  if (rgn) Reveal(f, std::move(rgn));
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundF(long double v) { return int32_t(std::nearbyint(v)); }

Rgn Poly(std::initializer_list<int32_t> coords) {
  return Rgn(CreatePolygonRegion(std::span<const int32_t>(coords.begin(), coords.size())));
}
Rgn Triangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  return Rgn(CreateTriangleRegion(x1, y1, x2, y2, x3, y3));
}
Rgn Shape(uint8_t shape, int32_t l, int32_t t, int32_t r, int32_t b) {
  return Rgn(CreateShapeRegionInRect(shape, TRect(l, t, r, b)));
}
Rgn FrameRect(const Frame& f) { return Rgn(CreateRectRgn(0, 0, f.W, f.H)); }
// The frame with a combines each of parts in turn by exclusive or.
template <class... Parts>
Rgn FrameXor(const Frame& f, Parts... parts) {
  // A part lying inside the frame is cut out of it, so the result is the frame with holes. Where
  // two parts overlap the frame comes back, and what sticks out of the frame is added but not
  // copied by CopyWhole.
  Rgn all = FrameRect(f);
  (all.Combine(std::move(parts), RGN_XOR), ...);
  return all;
}
template <class... Parts>
Rgn Union(Rgn first, Parts... rest) {
  (first.Combine(std::move(rest), RGN_OR), ...);
  return first;
}

// Centres c, 3c, 5c, ...: the first always, each further one while the
// centre before it plus c is below limit.
template <class Fn>
void GridWalk(int32_t c, int32_t limit, Fn fn) {
  // A half-size of 0 would make the step 0 and the loop endless. With c 11 and limit 100 the
  // centres are 11, 33, 55, 77 and 99, so cells of plus or minus 11 cover 0 to 110 without gaps.
  // The 64-bit counter keeps the step past limit from overflowing.
  c = std::max(c, 1);
  for (int64_t x = c;; x += 2 * int64_t(c)) {
    fn(int32_t(x));
    if (x + c >= limit) break;
  }
}

// ---------------------------------------------------------------- bars, shreds, speckles

struct Builder {
  int32_t row;
  int8_t xe, ye;  // multiples of X and Y for the extents
  int8_t hMode, vMode;
};

// Rows with mode 3 on an axis take the extents once, the others twice; an axis with multiple 0
// also has mode 0. With X 40, row 85 asks for extents 80 and 0, row 93 for 40 and 0. Row 132 needs
// two regions and is drawn by CrossedBars.
constexpr Builder kBars[] = {
    {85, 2, 0, 2, 0},  {86, 2, 0, 1, 0},  {87, 0, 2, 0, 2},  {88, 0, 2, 0, 1},  {89, 2, 0, 4, 0},
    {90, 2, 0, 5, 0},  {91, 0, 2, 0, 4},  {92, 0, 2, 0, 5},  {93, 1, 0, 3, 0},  {94, 0, 1, 0, 3},
    {119, 2, 2, 2, 2}, {120, 2, 2, 1, 2}, {121, 2, 2, 2, 1}, {122, 2, 2, 1, 1}, {123, 2, 2, 4, 4},
    {124, 2, 2, 5, 4}, {125, 2, 2, 4, 5}, {126, 2, 2, 5, 5}, {127, 1, 1, 3, 2}, {128, 1, 1, 3, 1},
    {129, 1, 1, 2, 3}, {130, 1, 1, 3, 3}, {131, 1, 1, 1, 3},
};

// Extents are not doubled here: an axis is either on with multiple 1 or off with multiple 0 and
// mode 0.
constexpr Builder kShreds[] = {
    {95, 1, 0, 2, 0},  {96, 1, 0, 1, 0},  {97, 0, 1, 0, 2},  {98, 0, 1, 0, 1},  {99, 1, 1, 2, 2},
    {100, 1, 1, 1, 2}, {101, 1, 1, 2, 1}, {102, 1, 1, 1, 1}, {103, 1, 1, 2, 3}, {104, 1, 1, 1, 3},
    {105, 1, 1, 3, 2}, {106, 1, 1, 3, 1}, {107, 1, 1, 3, 3}, {108, 1, 1, 4, 4}, {109, 0, 1, 0, 4},
    {110, 1, 0, 4, 0}, {111, 0, 1, 0, 3}, {112, 1, 0, 3, 0},
};

// Speckles pass both extents and set one mode.
constexpr Builder kSpeckles[] = {
    {147, 1, 1, 2, 0}, {148, 1, 1, 1, 0}, {149, 1, 1, 0, 2}, {150, 1, 1, 0, 1},
};

// Null means that the row belongs to another family, and DrawRegionEffect goes on to its next
// test.
template <size_t N>
const Builder* Find(const Builder (&table)[N], int32_t row) {
  for (const Builder& b : table)
    if (b.row == row) return &b;
  return nullptr;
}

void Bars(const Frame& f, const Builder& b) {
  Reveal(f, Rgn(CreateBarsRegion(b.xe * f.X, b.ye * f.Y, f.W, f.H, b.hMode, b.vMode)));
}

// Row 132: where the bars from the bottom right and those from the top left
// overlap.
void CrossedBars(const Frame& f) {
  Rgn a(CreateBarsRegion(2 * f.X, 2 * f.Y, f.W, f.H, 1, 1));
  a.Combine(Rgn(CreateBarsRegion(2 * f.X, 2 * f.Y, f.W, f.H, 2, 2)), RGN_AND);
  Reveal(f, std::move(a));
}

void Shreds(const Frame& f, const Builder& b) {
  Reveal(f, Rgn(CreateShredRegion(b.xe * f.X, b.ye * f.Y, f.W, f.H, b.hMode, b.vMode)));
}

void Speckles(const Frame& f, const Builder& b) {
  Reveal(f, Rgn(CreateSpeckleRegion(f.X, f.Y, f.W, f.H, b.hMode, b.vMode)));
}

// ---------------------------------------------------------------- blinds and rectangles

// Builds a rectangle list and shows it, or nothing when no rectangle was added.
template <class Fill>
void RevealRects(const Frame& f, Fill fill) {
  Rgn rgn;
  {
    // The inner block ends the list's life before the picture is copied, as the region alone is
    // needed from there on.
    TComplexRegion list;
    fill(list);
    rgn.Reset(list.CreateRegion());
  }
  RevealIfAny(f, std::move(rgn));
}

// Bands at x, x + period, ... below limit (or x, x - period, ... above 0 when
// falling), the period never below one pixel.
template <class Fn>
void Periods(int32_t period, int32_t from, int32_t limit, bool falling, Fn fn) {
  // A period of 0 or less would keep the loops from ending. With period 30 and limit 100 the
  // rising walk gives 0, 30, 60 and 90; the falling one from 100 gives 100, 70, 40 and 10.
  if (period <= 0) return;
  if (falling)
    for (int64_t x = from; x > 0; x -= period) fn(int32_t(x));
  else
    for (int64_t x = from; x < limit; x += period) fn(int32_t(x));
}

// Slats open from their middle lines. A width of 400 gives n 11 and centres 11, 33, 55 and so on;
// at 100 percent a is 11 as well, so each slat meets its neighbour and no gap is left.
void Blinds(const Frame& f, bool vertical) {
  RevealRects(f, [&](TComplexRegion& list) {
    const int32_t n = (vertical ? f.W : f.H) / 40 + 1, a = MulDiv(n, f.percent, 100);
    GridWalk(n, vertical ? f.W : f.H, [&](int32_t x) {
      if (vertical) list.AddRect(x - a, 0, x + a, f.H);
      else list.AddRect(0, x - a, f.W, x + a);
    });
  });
}

// Rows 161 to 164: period X (or Y), openings of that times Percent.
void UnevenBlinds(const Frame& f, int32_t row) {
  // Both the period and the opening grow with progress. With W 200, X 100 and 50 percent, a is 50:
  // the rising row opens 0 to 50 and 100 to 150, the falling one 150 to 200 and 50 to 100.
  const bool vertical = row <= 162, falling = row == 162 || row == 164;
  const int32_t p = vertical ? f.X : f.Y, side = vertical ? f.W : f.H;
  if (p == 0) return;
  RevealRects(f, [&](TComplexRegion& list) {
    const int32_t a = MulDiv(p, f.percent, 100);
    Periods(p, falling ? side : 0, side, falling, [&](int32_t x) {
      const int32_t lo = falling ? x - a : x, hi = falling ? x : x + a;
      if (vertical) list.AddRect(lo, 0, hi, f.H);
      else list.AddRect(0, lo, f.W, hi);
    });
  });
}

// Rows 165 to 168: fixed cross bands, then the uneven blinds across them.
void RectanglesFromSide(const Frame& f, int32_t row) {
  const bool horizontalBands = row <= 166, falling = row == 166 || row == 168;
  const int32_t n = (horizontalBands ? f.H : f.W) / 20, p = horizontalBands ? f.X : f.Y;
  // A side under 20 pixels makes n 0, and the band loop below, which steps by 3n, would not end;
  // such a frame draws nothing.
  if (n == 0 || p == 0) return;
  RevealRects(f, [&](TComplexRegion& list) {
    const int32_t a = MulDiv(n, f.percent, 100), open = MulDiv(p, f.percent, 100);
    const int32_t across = horizontalBands ? f.H : f.W, along = horizontalBands ? f.W : f.H;
    // Bands are at most 2n thick but lie 3n apart. With n 10 the centres are -10, 20, 50 and on,
    // so at full size 10 to 30 and 40 to 60 are open and 30 to 40 is left for the crossing blinds
    // to fill.
    for (int64_t y = -n; y < across; y += 3 * int64_t(n)) {
      const int32_t v = int32_t(y);
      if (horizontalBands) list.AddRect(0, v - a, f.W, v + a);
      else list.AddRect(v - a, 0, v + a, f.H);
    }
    Periods(p, falling ? along : 0, along, falling, [&](int32_t x) {
      const int32_t lo = falling ? x - open : x, hi = falling ? x : x + open;
      if (horizontalBands) list.AddRect(lo, 0, hi, f.H);
      else list.AddRect(0, lo, f.W, hi);
    });
  });
}

void ExpandingRectangles(const Frame& f) {
  RevealRects(f, [&](TComplexRegion& list) {
    // Squares grow from the centres of a grid of cells 2n wide. A smaller side of 200 gives n 21,
    // and at 100 percent a is 21 too, so the squares tile the frame.
    const int32_t n = std::min(f.W, f.H) / 10 + 1, a = MulDiv(n, f.percent, 100);
    GridWalk(n, f.W, [&](int32_t x) { GridWalk(n, f.H, [&](int32_t y) { list.AddRect(x - a, y - a, x + a, y + a); }); });
  });
}

void RandomBigBoxes(const Frame& f) {
  RevealRects(f, [&](TComplexRegion& list) {
    // The guard must stand before the first draw. One number is drawn for each cell whatever the
    // percentage, so a cell gets the same number in each frame, and a box once shown stays shown
    // as Percent rises.
    SeedFromPicture seed(f.end);
    const int32_t c = std::min(f.W, f.H) / 20 + 1;
    GridWalk(c, f.W, [&](int32_t x) {
      GridWalk(c, f.H, [&](int32_t y) {
        if (Random(100) < f.percent) list.AddRect(x - c, y - c, x + c, y + c);
      });
    });
  });
}

// ---------------------------------------------------------------- shapes

constexpr uint8_t kCircle = 255, kCross = 10;

// One row of the shape families. With inward the shape is a closing hole in the end picture;
// without it the shape itself shows that picture. The scale enlarges the box in which the shape is
// built, not the frame.
struct ShapeRow {
  int32_t row;
  uint8_t shape;
  bool inward;
  float scale;
};
// kCircle is a mark of this code and not a shape number for CreateShapeRegionInRect, so a function
// that can receive it must branch on it first, as ShapeWipe does with a rounded rectangle.
constexpr ShapeRow kShapeWipes[] = {
    {117, kCircle, false, 1.0f}, {118, kCircle, true, 1.0f}, {201, 15, false, 1.3f}, {202, 15, true, 1.3f},
    {203, 0, false, 1.6f},       {204, 0, true, 1.6f},       {205, 1, false, 1.3f},  {206, 1, true, 1.3f},
    {207, 8, false, 1.0f},       {208, 8, true, 1.0f},       {209, kCross, false, 3.6f}, {210, kCross, true, 3.5f},
};
// Row 183 carries kCircle, but ShapeInOut draws it as a pair of four-point polygons.
constexpr ShapeRow kInOut[] = {
    {183, kCircle, false, 1.0f}, {211, 15, false, 1.6f}, {212, 0, false, 2.4f},
    {213, 1, false, 1.6f},       {214, 8, false, 1.1f},
};
constexpr ShapeRow kExpanding[] = {
    {115, kCircle, false, 3.0f}, {196, 15, false, 3.0f}, {197, 0, false, 4.0f},
    {198, 1, false, 4.0f},       {199, 8, false, 4.0f},  {200, 6, false, 6.0f},
};
struct RandomShapeRow {
  int32_t row;
  uint8_t shape;
  int32_t divisor;
  float scale;
};
constexpr RandomShapeRow kRandomShapes[] = {
    {192, 15, 12, 0.6f}, {193, 0, 14, 0.4f}, {194, 1, 14, 0.4f}, {195, 8, 18, 0.5f},
};

template <class T, size_t N>
const T* FindRow(const T (&table)[N], int32_t row) {
  for (const T& t : table)
    if (t.row == row) return &t;
  return nullptr;
}

void ShapeWipe(const Frame& f, uint8_t shape, bool inward, float scale) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  Rgn rgn;
  if (!inward) {
    // Outward, the shape sits in a box around the centre with half-sizes fx and fy: X 50 at scale
    // 1.3 gives 65.
    const int32_t fx = scale != 1.0f ? RoundF((long double)X * scale) : X;
    const int32_t fy = scale != 1.0f ? RoundF((long double)Y * scale) : Y;
    if (shape == kCircle)
      rgn.Reset(CreateRoundRectRgn(cx - fx, cy - fy, cx + fx, cy + fy, X * 9 / 5, Y * 9 / 5));
    else
      rgn = Shape(shape, cx - fx, cy - fy, cx + fx, cy + fy);
  } else {
    const int32_t gx = scale != 1.0f ? RoundF((long double)(W - X) * scale) / 2 : 0;
    const int32_t gy = scale != 1.0f ? RoundF((long double)(H - Y) * scale) / 2 : 0;
    // The hole starts at twice the frame and closes on the centre. With W 200 and scale 1, X 0
    // gives -100 to 300, X 50 gives -50 to 250, and X 200 gives 100 to 100. A larger scale pushes
    // the edges out by gx and gy, which also reach 0 at the end.
    const int32_t l = X - cx - gx, t = Y - cy - gy, r = 3 * cx - X + gx, b = 3 * cy - Y + gy;
    Rgn hole = shape == kCircle ? Rgn(CreateRoundRectRgn(l, t, r, b, (W - X) * 9 / 5, (H - Y) * 9 / 5))
                                : Shape(shape, l, t, r, b);
    rgn = FrameXor(f, std::move(hole));
  }
  // The cross leaves parts of the last frame's cross uncovered otherwise.
  if (shape == kCross) CopyWhole(f, start);
  Reveal(f, std::move(rgn));
}

void ShapeInOut(const Frame& f, uint8_t shape, float scale) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  // The revealed ring lies between an outer outline that grows and an inner one that shrinks. With
  // cx 100 and X 50, hx is 25 and the polygons span -25 to 225 and 25 to 175. At X and Y 0 both
  // outlines coincide and the exclusive or leaves nothing.
  const int32_t hx = X / 2, hy = Y / 2;
  Rgn a, b;
  if (shape == kCircle) {
    a = Poly({-hx, cy, cx, -hy, 2 * cx + hx, cy, cx, 2 * cy + hy});
    b = Poly({hx, cy, cx, hy, 2 * cx - hx, cy, cx, 2 * cy - hy});
  } else {
    // The scale applies to the growth of the outer outline; the inner one shrinks by the plain hx
    // and hy.
    const int32_t l = RoundF((long double)scale * hx), m = RoundF((long double)scale * hy);
    a = Shape(shape, -l, -m, 2 * cx + l, 2 * cy + m);
    b = Shape(shape, hx, hy, 2 * cx - hx, 2 * cy - hy);
  }
  a.Combine(std::move(b), RGN_XOR);
  Reveal(f, std::move(a));
}

void ExpandingShapes(const Frame& f, uint8_t shape, float scale) {
  const int32_t n = std::min(f.W, f.H) / 10 + 1;
  // Dividing by 200 makes r half of the scaled size at 100 percent. With n 20 and scale 3 the
  // circles end at radius 30, past the 28.3 from a cell's centre to its corner, so neighbouring
  // circles leave no gap.
  const int32_t r = MulDiv(RoundF((long double)n * scale), f.percent, 200);
  RegionUnion all;
  GridWalk(n, f.W, [&](int32_t x) {
    GridWalk(n, f.H, [&](int32_t y) {
      all.Add(shape == kCircle ? CreateEllipticRgn(x - r, y - r, x + r, y + r)
                               : CreateShapeRegionInRect(shape, TRect(x - r, y - r, x + r, y + r)));
    });
  });
  RevealIfAny(f, all.Take());
}

void RandomShapes(const Frame& f, uint8_t shape, int32_t divisor, float scale) {
  RegionUnion all;
  {
    // The seed is put back at the end of this block, before anything is drawn. Percent does not
    // change the number of draws, so shapes already shown keep their places in later frames.
    SeedFromPicture seed(f.end);
    // a is the half-size of a shape and d that of a grid cell. For row 192 a smaller side of 228
    // gives a 20 and d 12: centres are 24 apart and boxes 40 wide, so neighbours overlap.
    const int32_t a = std::min(f.W, f.H) / divisor + 1;
    // A small frame makes the step 0, which would walk forever.
    const int32_t d = std::max(1, int32_t((long double)scale * a));
    GridWalk(d, f.W, [&](int32_t x) {
      GridWalk(d, f.H, [&](int32_t y) {
        if (Random(100) < f.percent) all.Add(CreateShapeRegionInRect(shape, TRect(x - a, y - a, x + a, y + a)));
      });
    });
  }
  RevealIfAny(f, all.Take());
}

// ---------------------------------------------------------------- curves and polygons

void CurvedWipe(const Frame& f, int32_t row) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  HRGN h = nullptr;
  // The box reaches far outside the frame, so that just its rounded leading end is seen. Rows 77
  // to 80 move in from a side, 81 to 84 from a corner. In row 77 at X equal to W the right edge is
  // at 2W and the rounding begins at W, which leaves the frame fully covered.
  switch (row) {
    case 77: h = CreateRoundRectRgn(-2 * W, 0, 2 * X, H + 1, 2 * W, 2 * W); break;
    case 78: h = CreateRoundRectRgn(W - 2 * X, 0, 3 * W, H + 1, 2 * W, 2 * W); break;
    case 79: h = CreateRoundRectRgn(0, -2 * H, W + 1, 2 * Y, 2 * H, 2 * H); break;
    case 80: h = CreateRoundRectRgn(0, H - 2 * Y, W + 1, 3 * H, 2 * H, 2 * H); break;
    case 81: h = CreateRoundRectRgn(-W, -H, 3 * X / 2, 3 * Y / 2, 2 * W, 2 * H); break;
    case 82: h = CreateRoundRectRgn(W - 3 * X / 2, -H, 2 * W, 3 * Y / 2, 2 * W, 2 * H); break;
    case 83: h = CreateRoundRectRgn(-W, H - 3 * Y / 2, 3 * X / 2, 2 * H, 2 * W, 2 * H); break;
    default: h = CreateRoundRectRgn(W - 3 * X / 2, H - 3 * Y / 2, 2 * W, 2 * H, 2 * W, 2 * H); break;
  }
  Reveal(f, Rgn(h));
}

// The four arrows from the middles of the sides, pointing in by hx and hy.
void SideArrows(const Frame& f, int32_t hx, int32_t hy, Rgn (&out)[4]) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  out[0] = Triangle(0, cy - hy, hx, cy, 0, cy + hy);
  out[1] = Triangle(W, cy - hy, W - hx, cy, W, cy + hy);
  out[2] = Triangle(cx - hx, 0, cx, hy, cx + hx, 0);
  out[3] = Triangle(cx - hx, H, cx, H - hy, cx + hx, H);
}

void Polygons(const Frame& f, int32_t row) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  switch (row) {
    // The legs are 2X and 2Y long because the slanted side must pass the opposite corner: at full
    // extents it runs from (2W, 0) to (0, 2H), through (W, H). Rows 134 to 136 mirror this.
    case 133: Reveal(f, Triangle(0, 0, 2 * X, 0, 0, 2 * Y)); return;
    case 134: Reveal(f, Triangle(W, 0, W - 2 * X, 0, W, 2 * Y)); return;
    case 135: Reveal(f, Triangle(0, H, 2 * X, H, 0, H - 2 * Y)); return;
    case 136: {
      // Selected, deleted at once, and the end picture drawn by the canvas.
      {
        Rgn rgn = Triangle(W, H, W - 2 * X, H, W, H - 2 * Y);
        // The region can be deleted before the drawing because the selected clip is a copy; Unclip
        // below then removes that copy.
        SelectClipRgn(c.Handle(), rgn.Get());
      }
      struct Unclip {
        TCanvas& c;
        ~Unclip() { SelectClipRgn(c.Handle(), nullptr); }
      } unclip{c};
      c.Draw(0, 0, &end);
      return;
    }
    // Two wedges, one along the top and one along the bottom, open from opposite corners. At Y
    // equal to H their slanted sides meet on the diagonal and they fill the frame.
    case 137: Reveal(f, Union(Triangle(W, 0, 0, 0, W, Y), Triangle(W, H, 0, H, 0, H - Y))); return;
    case 138: Reveal(f, Union(Triangle(0, H, 0, 0, X, H), Triangle(W, H, W, 0, W - X, 0))); return;
    // Four wedges share the centre as their tip. One edge of each stays on a corner while the
    // other runs along a side, clockwise here and the other way round in row 142.
    case 141:
      Reveal(f, Union(Triangle(cx, cy, 0, 0, X, 0), Triangle(cx, cy, 0, H, 0, H - Y),
                      Triangle(cx, cy, W, H, W - X, H), Triangle(cx, cy, W, 0, W, Y)));
      return;
    case 142:
      Reveal(f, Union(Triangle(cx, cy, 0, 0, 0, Y), Triangle(cx, cy, 0, H, X, H),
                      Triangle(cx, cy, W, H, W, H - Y), Triangle(cx, cy, W, 0, W - X, 0)));
      return;
    // The base has to be 2Y high and the tip 2X away: at full extents the triangle still has
    // height H where it crosses the far side, just enough to cover it.
    case 171: Reveal(f, Triangle(0, cy - Y, 2 * X, cy, 0, cy + Y)); return;
    case 172: Reveal(f, Triangle(W, cy - Y, W - 2 * X, cy, W, cy + Y)); return;
    case 173: Reveal(f, Triangle(cx - X, 0, cx, 2 * Y, cx + X, 0)); return;
    case 174: Reveal(f, Triangle(cx - X, H, cx, H - 2 * Y, cx + X, H)); return;
    case 175:
      Reveal(f, Union(Triangle(0, cy - Y, X, cy, 0, cy + Y), Triangle(W, cy - Y, W - X, cy, W, cy + Y)));
      return;
    case 176:
      Reveal(f, Union(Triangle(cx - X, 0, cx, 2 * Y, cx + X, 0), Triangle(cx - X, H, cx, H - 2 * Y, cx + X, H)));
      return;
    case 177: {
      Rgn arrows[4];
      // The arrows are what is left of the start picture. At X and Y 0 they meet in the centre and
      // fill the frame, so nothing is revealed; they shrink back to the sides as the extents grow.
      SideArrows(f, (W - X) / 2, (H - Y) / 2, arrows);
      Reveal(f, FrameXor(f, std::move(arrows[0]), std::move(arrows[1]), std::move(arrows[2]), std::move(arrows[3])));
      return;
    }
    case 178: {
      Rgn arrows[4];
      SideArrows(f, X / 2, Y / 2, arrows);
      Reveal(f, Union(std::move(arrows[0]), std::move(arrows[1]), std::move(arrows[2]), std::move(arrows[3])));
      return;
    }
    case 181: Reveal(f, Poly({cx - X, cy, cx, cy - Y, cx + X, cy, cx, cy + Y})); return;
    // The diamond is a closing hole: at X and Y 0 its points lie a full W and H from the centre,
    // so it holds the whole frame, and at the end it shrinks to the centre.
    case 182: Reveal(f, FrameXor(f, Poly({X - cx, cy, cx, Y - cy, 3 * cx - X, cy, cx, 3 * cy - Y}))); return;
    default: return;
  }
}

void Sweep(const Frame& f, bool clockwise) {
  const long double pi = std::numbers::pi_v<long double>;
  // 100 percent is a full turn of 2 pi and 25 percent a quarter. As y grows downward, -pi / 2
  // points straight up and a rising angle runs clockwise.
  const long double turn = f.percent * pi / 50;
  // The sector must reach the corners: a frame of 200 by 150 has half-sides 100 and 75 and gets
  // radius 125. Rounding up keeps the corner pixels inside.
  const int32_t radius = int32_t(std::ceil(std::hypot((long double)f.cx, (long double)f.cy)));
  Reveal(f, Rgn(CreateSectorRegion(f.cx, f.cy, radius, -pi / 2, (clockwise ? turn : -turn) - pi / 2, f.percent)));
}

void Rotating(const Frame& f, int32_t row) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  const int32_t hx = X / 2, hy = Y / 2;
  const bool clockwise = row == 143 || row == 145 || row == 169;
  // The shape makes one full turn over the run, so at 100 percent it is upright again and the
  // rectangle, grown to W by H, fills the frame.
  const long double a = (clockwise ? 1 : -1) * percent * std::numbers::pi_v<long double> / 50;
  std::vector<TPoint> pts;
  if (row == 145 || row == 146)
    pts = {{cx - 2 * X, cy}, {cx - hx, cy - hy}, {cx, cy - 2 * Y}, {cx + hx, cy - hy},
           {cx + 2 * X, cy}, {cx + hx, cy + hy}, {cx, cy + 2 * Y}, {cx - hx, cy + hy}};
  else
    pts = {{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
  // The spiral rows turn the rectangle about the point (X, Y), which itself moves with progress,
  // instead of about the frame's centre.
  const bool spiral = row == 169 || row == 170;
  RotatePoints(pts.data(), int32_t(pts.size()) - 1, spiral ? X : cx, spiral ? Y : cy, a);
  Reveal(f, Rgn(CreatePolygonRgn(pts.data(), int(pts.size()), WINDING)));
}

// The band of rows 179 and 180 at f's progress: teeth of a tenth of the
// frame, the band's half-size growing with Percent.
Rgn ZigzagBand(const Frame& f, bool horizon) {
  const auto [c, start, end, step, percent, W, H, X, Y, cx, cy] = f;
  const int32_t s = (horizon ? W : H) / 10, n = (horizon ? H : W) / 10;
  // The teeth swing by n, so the band needs n more than half the frame to cover it at the end.
  // With H and Y 200 and 100 percent, n is 20 and b 120: the near edge lies at -40 or 0 and the
  // far edge at 200 or 240.
  const int32_t b = MulDiv(n, percent, 100) + (horizon ? Y : X) / 2;
  const int32_t mid = horizon ? cy : cx;
  TPoint pts[24];
  // Twelve points for ten teeth make up for the rounded-down spacing: a width of 205 gives s 20,
  // and the last point lies at 220.
  for (int32_t k = 0; k <= 11; ++k) {
    const int32_t along = k * s, tooth = k % 2 == 0 ? n : -n;
    const int32_t near = mid - b + tooth, far = mid + b + tooth;
    pts[k] = horizon ? TPoint(along, near) : TPoint(near, along);
    // The far edge is stored backwards, from 23 down to 12, so that the outline runs along one
    // edge and returns along the other without crossing itself.
    pts[23 - k] = horizon ? TPoint(along, far) : TPoint(far, along);
  }
  return Rgn(CreatePolygonRgn(pts, 24, WINDING));
}

void Zigzag(const Frame& f, int32_t row) {
  const bool horizon = row == 179 || row == 190;
  if (row == 179 || row == 180) {
    Reveal(f, ZigzagBand(f, horizon));
    return;
  }
  // The start picture survives in a band narrowing as the end picture comes.
  const Frame back = MakeFrame(f.c, f.start, f.end, TRect(0, 0, f.W, f.H), f.step, 100 - f.percent);
  // The end picture must go first, since the band of the start picture is laid over it; in the
  // other order this copy would wipe the band out.
  CopyWhole(f, f.end);
  CopyThrough(f, ZigzagBand(back, horizon), f.start);
}

void ExpandingTriangles(const Frame& f) {
  const int32_t sx = f.W / 10 + 1, sy = f.H / 10 + 1;
  const int32_t hx = MulDiv(sx, f.percent, 50), hy = MulDiv(sy, f.percent, 50);
  RegionUnion all;
  GridWalk(sx, f.W, [&](int32_t x) {
    // Triangles narrow toward a lower tip, and the gaps beside it are closed by the row below. The
    // walk therefore goes one sy further: with H 100 and sy 11 the centres run from 11 to 99 and
    // then to 121.
    GridWalk(sy, f.H + sy, [&](int32_t y) { all.Add(CreateTriangleRegion(x - hx, y - hy, x, y + hy, x + hx, y - hy)); });
  });
  RevealIfAny(f, all.Take());
}

void ExpandingDiamonds(const Frame& f) {
  // At 100 percent a is 2n, which is what a diamond needs to reach the corners of its cell, n
  // across and n down from the centre.
  const int32_t n = std::min(f.W, f.H) / 10 + 1, a = MulDiv(n, f.percent, 50);
  RegionUnion all;
  GridWalk(n, f.W, [&](int32_t x) {
    GridWalk(n, f.H, [&](int32_t y) {
      const int32_t p[] = {x - a, y, x, y - a, x + a, y, x, y + a};
      all.Add(CreatePolygonRegion(p));
    });
  });
  RevealIfAny(f, all.Take());
}

// Row 184. Step makes the grid finer as the run goes on; past a few dozen
// bands per side the cells are a pixel or less and the triangles vanish, so
// the grid stops growing there and the frame costs at most (64 + 1)^2
// triangles.
void TriangularWipe(const Frame& f) {
  int32_t b = MulDiv(std::max(f.W, f.H), std::clamp(f.step, 0, 1024), 90);
  // The count is halved above 1 and kept at 1 or more, as the sizes below are divided by it. A
  // longer side of 360 at step 10 gives 40 and so 20 bands.
  b = b < 1 ? 1 : b > 1 ? b / 2 : b;
  b = std::min(b, kTriangularWipeMaxBands);
  // w and h are the grid spacing, x and y the growth of a triangle about its grid point. At full
  // extents x equals w and y equals h, and the slanted side passes through the grid point.
  const int32_t w = f.W / b, h = f.H / b, x = f.X / b, y = f.Y / b;
  RegionUnion all;
  for (int32_t n = b; n >= 0; --n)
    for (int32_t m = b; m >= 0; --m)
      all.Add(CreateTriangleRegion(m * w - x, n * h - y, m * w + x, n * h - y, m * w - x, n * h + y));
  {
    Rgn rgn = all.Take();
    SelectClipRgn(f.c.Handle(), rgn.Get());
  }
  struct Unclip {
    TCanvas& c;
    ~Unclip() { SelectClipRgn(c.Handle(), nullptr); }
  } unclip{f.c};
  f.c.Draw(0, 0, &f.end);
}

bool In(int32_t row, int32_t first, int32_t last) { return row >= first && row <= last; }

}  // namespace

// DrawRegionEffect returns at once for a row outside these ranges, so a row added to a table or to
// the switch must also be let in here.
bool IsRegionEffect(int32_t row) {
  return In(row, 77, 150) || In(row, 159, 185) || In(row, 190, 214);
}

// Counts the merges done by Rgn::Combine since the program started; the count is not reset between
// frames.
int64_t RegionEffectCombines() { return gCombines.load(); }

// Draws nothing for a foreign row or an empty rectangle. The tables are searched before the range
// tests and the switch, so a row number put in two places goes to the first match.
void DrawRegionEffect(int32_t row, TCanvas& canvas, TBitmap& startBitmap, TBitmap& endBitmap, const TRect& r,
                      int32_t step, int32_t percent) {
  if (!IsRegionEffect(row) || r.Right - r.Left <= 0 || r.Bottom - r.Top <= 0) return;
  const Frame f = MakeFrame(canvas, startBitmap, endBitmap, r, step, percent);
  if (const Builder* b = Find(kBars, row)) return Bars(f, *b);
  if (row == 132) return CrossedBars(f);
  if (const Builder* b = Find(kShreds, row)) return Shreds(f, *b);
  if (const Builder* b = Find(kSpeckles, row)) return Speckles(f, *b);
  if (const ShapeRow* s = FindRow(kShapeWipes, row)) return ShapeWipe(f, s->shape, s->inward, s->scale);
  if (const ShapeRow* s = FindRow(kInOut, row)) return ShapeInOut(f, s->shape, s->scale);
  if (const ShapeRow* s = FindRow(kExpanding, row)) return ExpandingShapes(f, s->shape, s->scale);
  if (const RandomShapeRow* s = FindRow(kRandomShapes, row)) {
    // Row 195 switches its shape with the parity of the percentage, 8 at 42 and 9 at 41, while the
    // seeded draws keep the places the same.
    const uint8_t shape = row == 195 && percent % 2 != 0 ? 9 : s->shape;
    return RandomShapes(f, shape, s->divisor, s->scale);
  }
  if (In(row, 77, 84)) return CurvedWipe(f, row);
  if (row == 159 || row == 160) return Blinds(f, row == 160);
  if (In(row, 161, 164)) return UnevenBlinds(f, row);
  if (In(row, 165, 168)) return RectanglesFromSide(f, row);
  switch (row) {
    case 113: return ExpandingRectangles(f);
    case 114: return ExpandingTriangles(f);
    case 116: return ExpandingDiamonds(f);
    case 139: case 140: return Sweep(f, row == 139);
    case 143: case 144: case 145: case 146: case 169: case 170: return Rotating(f, row);
    case 179: case 180: case 190: case 191: return Zigzag(f, row);
    case 184: return TriangularWipe(f);
    case 185: return RandomBigBoxes(f);
    // What is left are the rows that Polygons lists itself: 133 to 138, 141, 142, 171 to 178, 181
    // and 182.
    default: return Polygons(f, row);
  }
}
