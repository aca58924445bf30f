/*
 * Turns a shape number and a box into a GDI region, and holds the reference to an optional
 * plug-in's library object. CreateShapeRegion first fits the box to the shape, then either scales
 * a unit outline through Polygon or lets Cross and Heart merge simple regions into one. The
 * plug-in half shares only gVision: IEVisionInitialize fills it, IEVisionLibrary lends out its
 * pointer, and its destructor releases the object at program end.
 */
#include "imaging/view/ievision.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/win/winuser.h"

namespace {

struct TShapePoint {
  long double x, y;
};

// Outlines in 0..1 of their box, y downwards; each closes on its first point.
constexpr TShapePoint kStar5[] = {{0.5L, 0}, {0.62L, 0.36L}, {1, 0.36L}, {0.7L, 0.59L}, {0.81L, 0.95L}, {0.5L, 0.73L},
                                  {0.19L, 0.95L}, {0.31L, 0.59L}, {0, 0.36L}, {0.39L, 0.36L}, {0.5L, 0}};
// Spans only 0.1 to 0.9 across, so a tenth of the box stays empty on either side.
constexpr TShapePoint kStar6[] = {{0.5L, 0},     {0.625L, 0.25L}, {0.9L, 0.25L},  {0.75L, 0.5L}, {0.9L, 0.75L},
                                  {0.625L, 0.75L}, {0.5L, 1},     {0.375L, 0.75L}, {0.1L, 0.75L}, {0.25L, 0.5L},
                                  {0.1L, 0.25L}, {0.375L, 0.25L}, {0.5L, 0}};
// Unmirrored, the head points to the top left; the mirror flags of Polygon produce the other three
// corners.
constexpr TShapePoint kArrow[] = {{0, 0}, {0.4L, 0}, {0.3L, 0.1L}, {1, 0.8L}, {0.8L, 1}, {0.1L, 0.3L}, {0, 0.4L}, {0, 0}};
constexpr TShapePoint kFeatheredArrow[] = {
    {0.85L, 1},      {0.8L, 0.95L},    {0.8L, 0.85L},   {0.775L, 0.825L}, {0.775L, 0.925L}, {0.725L, 0.875L},
    {0.725L, 0.775L}, {0.7L, 0.75L},   {0.7L, 0.85L},   {0.65L, 0.8L},    {0.65L, 0.7L},    {0.15L, 0.2L},
    {0.15L, 0.3L},   {0, 0.15L},       {0, 0},          {0.15L, 0},       {0.3L, 0.15L},    {0.2L, 0.15L},
    {0.7L, 0.65L},   {0.8L, 0.65L},    {0.85L, 0.7L},   {0.75L, 0.7L},    {0.775L, 0.725L}, {0.875L, 0.725L},
    {0.925L, 0.775L}, {0.825L, 0.775L}, {0.85L, 0.8L},  {0.95L, 0.8L},    {1, 0.85L},       {0.85L, 0.85L},
    {0.85L, 1}};
constexpr TShapePoint kBolt[] = {{1, 0.19L},     {0.61L, 0.01L}, {0.41L, 0.29L}, {0.49L, 0.31L},
                                 {0.23L, 0.55L}, {0.33L, 0.6L},  {0, 1},         {0.51L, 0.69L},
                                 {0.46L, 0.65L}, {0.78L, 0.45L}, {0.66L, 0.39L}, {1, 0.19L}};
constexpr TShapePoint kBurst[] = {
    {0.33L, 0},     {0.5L, 0.26L},  {0.62L, 0.11L}, {0.67L, 0.28L}, {0.99L, 0.1L},  {0.78L, 0.35L}, {1, 0.39L},
    {0.84L, 0.54L}, {0.99L, 0.66L}, {0.75L, 0.64L}, {0.78L, 0.81L}, {0.65L, 0.71L}, {0.61L, 1},     {0.51L, 0.69L},
    {0.38L, 0.89L}, {0.35L, 0.66L}, {0.17L, 0.83L}, {0.22L, 0.59L}, {0, 0.61L},     {0.19L, 0.48L}, {0.04L, 0.37L},
    {0.22L, 0.34L}, {0.16L, 0.2L},  {0.35L, 0.25L}, {0.33L, 0.01L}};

// Rounds halves to even, as every coordinate of these shapes does.
int32_t RoundEven(long double v) { return int32_t(std::nearbyintl(v)); }

struct TBox {
  int32_t x, y, w, h;
};

// Centres the largest square in the box: 100 x 60 at (0, 0) becomes 60 x 60 at (20, 0). An odd
// leftover pixel falls to the right or bottom.
TBox Square(TBox b) {
  const int32_t side = std::min(b.w, b.h);
  return {b.x + (b.w - side) / 2, b.y + (b.h - side) / 2, side, side};
}

win::HRGN Polygon(std::span<const TShapePoint> outline, TBox b, bool mirrorX, bool mirrorY) {
  std::vector<win::POINT> pts;
  pts.reserve(outline.size());
  for (const TShapePoint& p : outline) {
    const long double tx = mirrorX ? 1 - p.x : p.x;
    const long double ty = mirrorY ? 1 - p.y : p.y;
    // Scaling by size - 1 puts coordinate 1 on the box's last pixel, not one past it: with x = 0
    // and w = 101, 0.62 gives 62 and 1 gives 100.
    pts.push_back({RoundEven((b.w - 1) * tx) + b.x, RoundEven((b.h - 1) * ty) + b.y});
  }
  // Mirroring one axis reverses the outline's direction; WINDING fills for either direction.
  return win::CreatePolygonRgn(pts.data(), int(pts.size()), win::WINDING);
}

// Adds src to dst and deletes src.
void Merge(win::HRGN dst, win::HRGN src) {
  win::CombineRgn(dst, dst, src, win::RGN_OR);
  // CombineRgn copies the area and leaves src alive, so without this each merged part would leak a
  // handle.
  win::DeleteObject(src);
}

// A 200 x 100 box at (0, 0) is narrowed to 75 and moved to x = 62; the bars are 15 thick, the
// upright at x 92 to 107, the crossbar at y 28 to 43.
win::HRGN Cross(TBox b) {
  const int32_t narrow = RoundEven(b.h * 0.75L);
  if (b.w > narrow) {
    b.x += (b.w - narrow) / 2;
    b.w = narrow;
  }
  const int32_t g = std::min(RoundEven(b.w * 0.2L), RoundEven(b.h * 0.22L));
  const int32_t vx = b.x + (b.w - g) / 2;
  win::HRGN r = win::CreateRectRgn(vx, b.y, vx + g, b.y + b.h);
  const int32_t hy = b.y + RoundEven((b.h - g) * 0.33L);
  Merge(r, win::CreateRectRgn(b.x, hy, b.x + b.w, hy + g));
  return r;
}

// Needs a square box, since only the width is read. For s = 100 at (0, 0) the lobes are 52 wide
// and overlap by 4 in the middle.
win::HRGN Heart(TBox b) {
  const int32_t s = b.w, d = s / 2, q = s / 4, c = d + 2, r = c / 2 - 1;
  win::HRGN rgn = win::CreateEllipticRgn(b.x, b.y, b.x + c, b.y + c);
  Merge(rgn, win::CreateEllipticRgn(b.x + s - c, b.y, b.x + s, b.y + c));
  constexpr long double kDegree = 3.14159265358979323846264338327950288L / 180;
  // At these angles the triangle's sides leave the lobes as tangents, giving a smooth outline: for
  // s = 100 the corners are (5, 40), (95, 40) and (50, 100).
  const long double a1 = (233.14L - 90) * kDegree, a2 = (126.86L - 90) * kDegree;
  const win::POINT tri[3] = {
      {b.x + RoundEven(std::cos(a1) * r + q), b.y + RoundEven(std::sin(a1) * r + q)},
      {b.x + RoundEven(std::cos(a2) * r + s - q), b.y + RoundEven(std::sin(a2) * r + q)},
      {b.x + d, b.y + s},
  };
  Merge(rgn, win::CreatePolygonRgn(tri, 3, win::WINDING));
  // Fills the gap between the lobes below their centres, above the triangle's top edge.
  Merge(rgn, win::CreateRectRgn(b.x + c / 2, b.y + c / 2, b.x + s - c / 2, b.y + c));
  return rgn;
}

// The plug-in's library object, released when the program ends. Its module
// stays loaded for the process: the object's code lives there.
struct TVisionReference {
  win::IUnknown* library = nullptr;
  void Clear() {
    // The pointer is nulled before Release runs, so a repeated Clear does nothing.
    if (library) std::exchange(library, nullptr)->Release();
  }
  ~TVisionReference() { Clear(); }
} gVision;

}  // namespace

win::HRGN CreateShapeRegion(uint8_t shape, int32_t x, int32_t y, int32_t width, int32_t height) {
  const TBox box{x, y, width, height};
  switch (shape & 0x7F) {
    case 0: return Polygon(kStar5, Square(box), false, false);
    case 1: return Polygon(kStar6, Square(box), false, false);
    case 2: case 3: case 4: case 5: {
      // Bit 0 of v mirrors left to right, bit 1 top to bottom: shape 4 gives v = 2, a vertical
      // flip only.
      const int v = (shape & 0x7F) - 2;
      return Polygon(kArrow, Square(box), v & 1, v & 2);
    }
    case 6: case 7: {
      TBox b = box;
      // Only a wide box is narrowed to a square; a tall one keeps its height and stretches the
      // bolt.
      if (b.h < b.w) {
        b.x += (b.w - b.h) / 2;
        b.w = b.h;
      }
      return Polygon(kBolt, b, (shape & 0x7F) == 7, false);
    }
    case 8: return Polygon(kBurst, box, false, false);
    // Mirroring both axes amounts to a half turn.
    case 9: return Polygon(kBurst, box, true, true);
    case 10: return Cross(box);
    case 11: case 12: case 13: case 14: {
      const int v = (shape & 0x7F) - 11;
      return Polygon(kFeatheredArrow, Square(box), v & 1, v & 2);
    }
    case 15: return Heart(Square(box));
    default: return nullptr;
  }
}

// The pointer is borrowed: no reference is added, so the caller must not release it.
win::IUnknown* IEVisionLibrary() { return gVision.library; }

void IEVisionInitialize() {
  win::HMODULE module = win::LoadLibraryW(IEVisionModuleName);
  if (!module) return;
  using TCreate = void (*)(win::IUnknown** library);
  auto create = reinterpret_cast<TCreate>(win::GetProcAddress(module, IEVisionCreateExport));
  if (!create) return;
  // Drops the object of an earlier call, whose reference create would otherwise overwrite, and
  // leaves null in place should create store nothing.
  gVision.Clear();
  create(&gVision.library);
}

// The library object outlives the library's shut-down: it goes with the program.
void IEVisionFinalize() {}
