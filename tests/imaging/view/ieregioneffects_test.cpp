// The region effects of the transition table: every row's frame against the
// outline worked out here from the effect's own numbers (rectangles computed
// directly, polygons and ellipses through the platform's region routines,
// read back with PtInRegion), the random families' repeatability and seed,
// and the awkward frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "imaging/view/ieXtraTransitions.h"
#include "imaging/view/ieregioneffects.h"
#include "imaging/view/ietransregions.h"
#include "imaging/view/ievision.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/intmath.h"
#include "tests/imaging/view/transitiontest.h"

using namespace transitiontest;
using win::HRGN;

namespace {

// Pictures uses black for the start picture and white for the end picture, so a white pixel in a
// frame is one the effect took from the end picture.
const TRGB kBlack{0, 0, 0}, kWhite{255, 255, 255};

// unique_ptr does not call its deleter on null, so an Rgn may hold nothing; Want and Rects use
// that as "no region".
struct RgnDeleter {
  void operator()(win::RegionObject* r) const { win::DeleteObject(r); }
};
using Rgn = std::unique_ptr<win::RegionObject, RgnDeleter>;

Rgn Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return Rgn(win::CreateRectRgn(l, t, r, b)); }
Rgn Empty() { return Rect(0, 0, 0, 0); }
// WINDING fills an area the outline runs round more than once, where the alternate rule would
// leave holes.
Rgn Poly(std::vector<win::POINT> pts) {
  return Rgn(win::CreatePolygonRgn(pts.data(), int(pts.size()), win::WINDING));
}
Rgn Tri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) {
  return Poly({{x1, y1}, {x2, y2}, {x3, y3}});
}
// The result is written into a's own region and handed back, while b is freed on return. The
// caller gives up both, which is why arguments are moved in.
Rgn Combine(Rgn a, Rgn b, int mode) {
  win::CombineRgn(a.get(), a.get(), b.get(), mode);
  return a;
}
Rgn Or(Rgn a, Rgn b) { return Combine(std::move(a), std::move(b), win::RGN_OR); }
// The predefined shape in the rectangle (l, t, r, b); nothing in an empty one.
Rgn ShapeIn(uint8_t shape, int32_t l, int32_t t, int32_t r, int32_t b) {
  if (r <= l || b <= t) return Empty();
  return Rgn(CreateShapeRegion(shape, l, t, r - l, b - t));
}

// a * b / c rounded, halves away from zero, for non-negative operands.
int32_t RoundedDiv(int64_t a, int64_t b, int64_t c) { return int32_t((2 * a * b + c) / (2 * c)); }

// W and H are the frame, X and Y how far the effect has come along the two sides, and cx and cy
// half the frame, cut down for odd sides: 23 x 17 gives 11 and 8.
struct Extents {
  int32_t W, H, X, Y, cx, cy;
};
// The percentage is applied to the longer side, and the shorter extent follows from that rounded
// value, so rounding happens twice. For 23 x 17 at 37 %, x is 9 (8.51 rounded) and y is 9 * 17 /
// 23 = 7, although 37 % of 17 would round to 6.
Extents Progress(int32_t w, int32_t h, int32_t percent) {
  int32_t x, y;
  if (w >= h) {
    x = RoundedDiv(w, percent, 100);
    y = RoundedDiv(x, h, w);
  } else {
    y = RoundedDiv(h, percent, 100);
    x = RoundedDiv(y, w, h);
  }
  return {w, h, x, y, w / 2, h / 2};
}

// Centres c, 3c, 5c, ... : the first always, the others while the centre
// before plus c stays below limit.
std::vector<int32_t> Centres(int32_t c, int32_t limit) {
  // Cells reaching c to both sides of these centres touch without gaps, and the list stops once a
  // cell reaches limit: c = 4 and limit = 30 give 4, 12, 20, 28. c must be at least 1, since with
  // 0 the loop would not end; the callers add 1 or use a maximum to keep that.
  std::vector<int32_t> v{c};
  while (v.back() + c < limit) v.push_back(v.back() + 2 * c);
  return v;
}

// Adds rectangles to an accumulated region; none added means "nothing".
struct Rects {
  // Stays null until the first Add, so a row that adds no rectangle returns a Want whose show is
  // null.
  Rgn all;
  void Add(int32_t l, int32_t t, int32_t r, int32_t b) {
    Rgn one = Rect(l, t, r, b);
    all = all ? Or(std::move(all), std::move(one)) : std::move(one);
  }
};

// The random rows are expected to seed themselves from the end picture's handle, cut to 32 bits.
// The same bitmap therefore gives the same scatter in every frame, and the outline here must be
// worked out with the very bitmap the effect drew from.
uint32_t SeedOf(TBitmap& end) { return uint32_t(reinterpret_cast<uintptr_t>(end.Handle())); }

// What a frame should show: the end picture where `show` holds, the start
// picture elsewhere; `show` null means the end picture nowhere.
struct Want {
  Rgn show;
  bool inverted = false;  // the end picture outside `show` (rows 190, 191)
};

// The outline of one row, from the effect's own description.
Want Expected(int32_t row, int32_t w, int32_t h, int32_t p, int32_t step, TBitmap& end) {
  const Extents e0 = Progress(w, h, p);
  const int32_t W = e0.W, H = e0.H, X = e0.X, Y = e0.Y, cx = e0.cx, cy = e0.cy;
  const long double pi = std::numbers::pi_v<long double>;
  // Turns a shape into the rest of the frame. Parts of the shape that lie outside the frame also
  // end up in the result, which does no harm because the tests ask about pixels inside the frame.
  auto frameXor = [&](Rgn a) { return Combine(Rect(0, 0, W, H), std::move(a), win::RGN_XOR); };

  // Bars and crisscross: (row, XE, YE, modes).
  struct BarRow {
    int32_t row, xe, ye, hm, vm;
  };
  // An extent and mode of 0 switch off the bars of that direction. The outline comes from
  // CreateBarsRegion itself, so this table checks that a row uses the right extents and modes;
  // what the bars look like is checked pixel by pixel in the bar tests further down.
  const BarRow bars[] = {
      {85, 2 * X, 0, 2, 0},    {86, 2 * X, 0, 1, 0},    {87, 0, 2 * Y, 0, 2},    {88, 0, 2 * Y, 0, 1},
      {89, 2 * X, 0, 4, 0},    {90, 2 * X, 0, 5, 0},    {91, 0, 2 * Y, 0, 4},    {92, 0, 2 * Y, 0, 5},
      {93, X, 0, 3, 0},        {94, 0, Y, 0, 3},        {119, 2 * X, 2 * Y, 2, 2}, {120, 2 * X, 2 * Y, 1, 2},
      {121, 2 * X, 2 * Y, 2, 1}, {122, 2 * X, 2 * Y, 1, 1}, {123, 2 * X, 2 * Y, 4, 4}, {124, 2 * X, 2 * Y, 5, 4},
      {125, 2 * X, 2 * Y, 4, 5}, {126, 2 * X, 2 * Y, 5, 5}, {127, X, Y, 3, 2},      {128, X, Y, 3, 1},
      {129, X, Y, 2, 3},       {130, X, Y, 3, 3},       {131, X, Y, 1, 3},
  };
  for (const BarRow& b : bars)
    if (b.row == row) return {Rgn(CreateBarsRegion(b.xe, b.ye, W, H, b.hm, b.vm))};
  // The two bar patterns grow from opposite corners and the end picture shows where both are set.
  if (row == 132)
    return {Combine(Rgn(CreateBarsRegion(2 * X, 2 * Y, W, H, 1, 1)), Rgn(CreateBarsRegion(2 * X, 2 * Y, W, H, 2, 2)),
                    win::RGN_AND)};

  Rects r;
  switch (row) {
    // Strips widen about fixed centres 2n apart until they touch. With a side of 40, n is 2; at 50
    // % a is 1, so strips 2 pixels wide stand at centres 2, 6, 10 and so on, and at 100 % they are
    // 4 wide and meet.
    case 159: case 160: {
      const int32_t side = row == 160 ? W : H, n = side / 40 + 1, a = RoundedDiv(n, p, 100);
      for (int32_t c : Centres(n, side)) row == 160 ? r.Add(c - a, 0, c + a, H) : r.Add(0, c - a, W, c + a);
      return {std::move(r.all)};
    }
    case 161: case 162: case 163: case 164: {
      const bool cols = row <= 162;
      const int32_t e = cols ? X : Y, side = cols ? W : H;
      // Besides meaning "nothing yet", this guards the loops below, which step by e and would not
      // end with 0.
      if (e == 0) return {};
      // Both the pitch and the filled part of it grow. Row 161 on a frame 40 wide at 50 % has X =
      // 20 and a = 10, so it fills columns 0 to 9 and 20 to 29.
      const int32_t a = RoundedDiv(e, p, 100);
      if (row == 161 || row == 163)
        for (int32_t x = 0; x < side; x += e) cols ? r.Add(x, 0, x + a, H) : r.Add(0, x, W, x + a);
      else
        for (int32_t x = side; x > 0; x -= e) cols ? r.Add(x - a, 0, x, H) : r.Add(0, x - a, W, x);
      return {std::move(r.all)};
    }
    case 165: case 166: {
      // A frame lower than 20 pixels gives n = 0, and the loop below would then step by 0; such
      // frames show nothing, which SmallFramesDrawNoRectanglesFromASide checks.
      const int32_t n = H / 20;
      if (X == 0 || n == 0) return {};
      const int32_t a = RoundedDiv(n, p, 100), o = RoundedDiv(X, p, 100);
      // Bands of height 2a sit 3n apart, starting at a centre above the frame. With H = 40, n is 2
      // and the centres are -2, 4, 10 and so on. Even at 100 % the bands fill just two thirds; the
      // column strips, then as wide as the frame, cover the rest.
      for (int32_t y = -n; y < H; y += 3 * n) r.Add(0, y - a, W, y + a);
      if (row == 165)
        for (int32_t x = 0; x < W; x += X) r.Add(x, 0, x + o, H);
      else
        for (int32_t x = W; x > 0; x -= X) r.Add(x - o, 0, x, H);
      return {std::move(r.all)};
    }
    // Rows 165 and 166 with the axes exchanged: fixed bands now run down the frame, and the strips
    // growing by Y cross it.
    case 167: case 168: {
      const int32_t n = W / 20;
      if (Y == 0 || n == 0) return {};
      const int32_t a = RoundedDiv(n, p, 100), o = RoundedDiv(Y, p, 100);
      for (int32_t x = -n; x < W; x += 3 * n) r.Add(x - a, 0, x + a, H);
      if (row == 167)
        for (int32_t y = 0; y < H; y += Y) r.Add(0, y, W, y + o);
      else
        for (int32_t y = H; y > 0; y -= Y) r.Add(0, y - o, W, y);
      return {std::move(r.all)};
    }
    case 113: {
      const int32_t n = std::min(W, H) / 10 + 1, a = RoundedDiv(n, p, 100);
      for (int32_t x : Centres(n, W))
        for (int32_t y : Centres(n, H)) r.Add(x - a, y - a, x + a, y + a);
      return {std::move(r.all)};
    }
    case 185: {
      // The caller's generator state is put back below, so working out an outline does not disturb
      // a test that watches RandSeed.
      const uint32_t saved = RandSeed;
      RandSeed = SeedOf(end);
      const int32_t c = std::min(W, H) / 20 + 1;
      // One number is drawn per box whatever p is, columns outside and rows inside. Swapping the
      // loops would give the numbers to other boxes. As the sequence is the same for each p, a box
      // shown at 20 % is still shown at 21 %.
      for (int32_t x : Centres(c, W))
        for (int32_t y : Centres(c, H))
          if (Random(100) < p) r.Add(x - c, y - c, x + c, y + c);
      RandSeed = saved;
      return {std::move(r.all)};
    }
    default: break;
  }

  // Centre wipes: (row, shape, inward, scale).
  struct ShapeRow {
    int32_t row;
    int32_t shape;
    bool inward;
    float scale;
  };
  const ShapeRow wipes[] = {{201, 15, false, 1.3f}, {202, 15, true, 1.3f}, {203, 0, false, 1.6f},
                            {204, 0, true, 1.6f},   {205, 1, false, 1.3f}, {206, 1, true, 1.3f},
                            {207, 8, false, 1.0f},  {208, 8, true, 1.0f},  {209, 10, false, 3.6f},
                            {210, 10, true, 3.5f}};
  // Rounds halves to the even neighbour, unlike RoundedDiv: 2.5 becomes 2 here and 3 there. The
  // scales stay floats for the same reason of exactness: 15 * 1.3f is just under 19.5 and gives
  // 19, while an exact 1.3 would give 20.
  auto round = [](long double v) { return int32_t(std::nearbyint(v)); };
  if (row == 117) return {Rgn(win::CreateRoundRectRgn(cx - X, cy - Y, cx + X, cy + Y, X * 9 / 5, Y * 9 / 5))};
  // The counterpart of row 117: the rounded box starts at twice the frame and shrinks to the
  // centre, and the end picture shows outside it.
  if (row == 118)
    return {frameXor(Rgn(win::CreateRoundRectRgn(X - cx, Y - cy, 3 * cx - X, 3 * cy - Y, (W - X) * 9 / 5,
                                                 (H - Y) * 9 / 5)))};
  for (const ShapeRow& s : wipes) {
    if (s.row != row) continue;
    const bool scaled = s.scale != 1.0f;
    // Outward wipes put the shape in a box of half size X by Y, enlarged by the scale, around the
    // centre. At 0 % the box is empty and ShapeIn returns an empty region.
    if (!s.inward) {
      const int32_t fx = scaled ? round(X * (long double)s.scale) : X, fy = scaled ? round(Y * (long double)s.scale) : Y;
      return {ShapeIn(uint8_t(s.shape), cx - fx, cy - fy, cx + fx, cy + fy)};
    }
    // Rounded first and then halved with truncation, an order that can move an edge by a pixel.
    // Row 202 on a frame 40 wide at 50 %: 20 * 1.3f rounds to 26, gx is 13, and the box runs from
    // -13 to 53.
    const int32_t gx = scaled ? round((W - X) * (long double)s.scale) / 2 : 0;
    const int32_t gy = scaled ? round((H - Y) * (long double)s.scale) / 2 : 0;
    // At 100 % the margins are 0 and the box closes on itself, or turns inside out for an odd side
    // (12 to 10 for W = 23). ShapeIn then yields nothing, and the XOR leaves the whole frame.
    return {frameXor(ShapeIn(uint8_t(s.shape), X - cx - gx, Y - cy - gy, 3 * cx - X + gx, 3 * cy - Y + gy))};
  }

  // In and out.
  const ShapeRow inOut[] = {{211, 15, false, 1.6f}, {212, 0, false, 2.4f}, {213, 1, false, 1.6f}, {214, 8, false, 1.1f}};
  // The in-and-out rows show a ring between an outline growing outwards from the frame and one
  // shrinking to its centre. At 0 % hx and hy are 0, the two outlines are equal, and the XOR
  // cancels them.
  const int32_t hx = X / 2, hy = Y / 2;
  if (row == 183)
    return {Combine(Poly({{-hx, cy}, {cx, -hy}, {2 * cx + hx, cy}, {cx, 2 * cy + hy}}),
                    Poly({{hx, cy}, {cx, hy}, {2 * cx - hx, cy}, {cx, 2 * cy - hy}}), win::RGN_XOR)};
  for (const ShapeRow& s : inOut) {
    if (s.row != row) continue;
    const int32_t l = round(s.scale * (long double)hx), m = round(s.scale * (long double)hy);
    return {Combine(ShapeIn(uint8_t(s.shape), -l, -m, 2 * cx + l, 2 * cy + m),
                    ShapeIn(uint8_t(s.shape), hx, hy, 2 * cx - hx, 2 * cy - hy), win::RGN_XOR)};
  }

  // Expanding shapes: (row, shape or -1 for the ellipse, scale).
  const ShapeRow expanding[] = {{115, -1, false, 3}, {196, 15, false, 3}, {197, 0, false, 4},
                                {198, 1, false, 4},  {199, 8, false, 4},  {200, 6, false, 6}};
  for (const ShapeRow& s : expanding) {
    if (s.row != row) continue;
    // rad is half the scaled size. For row 115 on 40 x 30, n is 4 and the size 12, so rad is 3 at
    // 50 % and 6 at 100 %. A cell's corner lies about 5.7 from its centre, so the full circles
    // close the gaps.
    const int32_t n = std::min(W, H) / 10 + 1, rad = RoundedDiv(round(n * (long double)s.scale), p, 200);
    Rgn all = Empty();
    for (int32_t x : Centres(n, W))
      for (int32_t y : Centres(n, H))
        all = Or(std::move(all), s.shape < 0 ? Rgn(win::CreateEllipticRgn(x - rad, y - rad, x + rad, y + rad))
                                             : ShapeIn(uint8_t(s.shape), x - rad, y - rad, x + rad, y + rad));
    return {std::move(all)};
  }

  // Random shapes: (row, shape, divisor, scale).
  struct RandomRow {
    int32_t row, shape, divisor;
    float scale;
  };
  const RandomRow randoms[] = {{192, 15, 12, 0.6f}, {193, 0, 14, 0.4f}, {194, 1, 14, 0.4f}, {195, 8, 18, 0.5f}};
  for (const RandomRow& s : randoms) {
    if (s.row != row) continue;
    // Row 195 swaps between shapes 8 and 9 with the parity of p, so two neighbouring percentages
    // differ in outline as well as in number.
    const int32_t shape = row == 195 ? (p % 2 == 0 ? 8 : 9) : s.shape;
    // a is half a shape's size and d half the distance between centres, kept at 1 or more so that
    // Centres ends. Row 192 on 60 x 50 has a = 5 and d = 3: shapes 10 wide on centres 6 apart,
    // which overlap.
    const int32_t a = std::min(W, H) / s.divisor + 1, d = std::max(1, int32_t(s.scale * (long double)a));
    const uint32_t saved = RandSeed;
    RandSeed = SeedOf(end);
    Rgn all;
    // As in row 185, the column-first order and the single draw per centre have to match the
    // effect's, or the scatter differs.
    for (int32_t x : Centres(d, W))
      for (int32_t y : Centres(d, H))
        if (Random(100) < p) {
          Rgn one = ShapeIn(uint8_t(shape), x - a, y - a, x + a, y + a);
          all = all ? Or(std::move(all), std::move(one)) : std::move(one);
        }
    RandSeed = saved;
    return {std::move(all)};
  }

  // Turns the points about (ox, oy). With y running downwards a positive angle turns clockwise on
  // the screen. The offset from the pivot is rounded, not the final coordinate's fraction alone,
  // so each corner lands on a whole pixel.
  auto rotated = [&](std::vector<win::POINT> pts, int32_t ox, int32_t oy, long double angle) {
    for (win::POINT& q : pts) {
      const long double dx = q.X - ox, dy = q.Y - oy;
      q = {ox + round(std::cos(angle) * dx - std::sin(angle) * dy), oy + round(std::sin(angle) * dx + std::cos(angle) * dy)};
    }
    return Poly(pts);
  };
  auto zigzag = [&](bool horizon, int32_t percent) {
    // The extents are worked out afresh because rows 190 and 191 pass 100 - p; the captured X and
    // Y belong to p.
    const auto e = Progress(w, h, percent);
    const int32_t s = (horizon ? e.W : e.H) / 10, n = (horizon ? e.H : e.W) / 10;
    // b is half the band's thickness. For 40 x 30 at 50 % and horizontal, s = 4, n = 3 and b = 2 +
    // 7 = 9 about the middle 15, so the top edge swings between 9 and 3 and the bottom edge
    // between 27 and 21. At 0 % the edges coincide and enclose nothing.
    const int32_t b = RoundedDiv(n, percent, 100) + (horizon ? e.Y : e.X) / 2, mid = horizon ? e.cy : e.cx;
    std::vector<win::POINT> top, bottom;
    for (int32_t k = 0; k <= 11; ++k) {
      const int32_t t = k % 2 == 0 ? mid - b + n : mid - b - n, u = k % 2 == 0 ? mid + b + n : mid + b - n;
      top.push_back(horizon ? win::POINT{k * s, t} : win::POINT{t, k * s});
      bottom.push_back(horizon ? win::POINT{k * s, u} : win::POINT{u, k * s});
    }
    // The bottom edge is added backwards so that the points run once round the band instead of
    // crossing it.
    top.insert(top.end(), bottom.rbegin(), bottom.rend());
    return Poly(top);
  };
  const std::vector<win::POINT> rect{{cx - hx, cy - hy}, {cx + hx, cy - hy}, {cx + hx, cy + hy}, {cx - hx, cy + hy}};
  const std::vector<win::POINT> star{{cx - 2 * X, cy}, {cx - hx, cy - hy}, {cx, cy - 2 * Y}, {cx + hx, cy - hy},
                                     {cx + 2 * X, cy}, {cx + hx, cy + hy}, {cx, cy + 2 * Y}, {cx - hx, cy + hy}};
  // A full turn over the whole run: 50 % gives pi and 100 % gives 2 pi.
  const long double turn = p * pi / 50;
  // Triangles standing on the middle of the four sides, ax or ay deep. They are returned as
  // functions because Combine uses up its arguments; the copies captured by [=] keep ax and ay
  // valid after this lambda returns.
  auto arrows = [&](int32_t ax, int32_t ay) {
    return std::vector<std::function<Rgn()>>{
        [=] { return Tri(0, cy - ay, ax, cy, 0, cy + ay); }, [=] { return Tri(W, cy - ay, W - ax, cy, W, cy + ay); },
        [=] { return Tri(cx - ax, 0, cx, ay, cx + ax, 0); }, [=] { return Tri(cx - ax, H, cx, H - ay, cx + ax, H); }};
  };
  switch (row) {
    // In rows 77 to 84 the box begins on or beyond the frame's edge, so what is seen moving is its
    // curved far side or corner. At 100 % that edge has passed out of the frame, which
    // EndsOfTheCentreSweepAndCurvedRows checks.
    case 77: return {Rgn(win::CreateRoundRectRgn(-2 * W, 0, 2 * X, H + 1, 2 * W, 2 * W))};
    case 78: return {Rgn(win::CreateRoundRectRgn(W - 2 * X, 0, 3 * W, H + 1, 2 * W, 2 * W))};
    case 79: return {Rgn(win::CreateRoundRectRgn(0, -2 * H, W + 1, 2 * Y, 2 * H, 2 * H))};
    case 80: return {Rgn(win::CreateRoundRectRgn(0, H - 2 * Y, W + 1, 3 * H, 2 * H, 2 * H))};
    case 81: return {Rgn(win::CreateRoundRectRgn(-W, -H, 3 * X / 2, 3 * Y / 2, 2 * W, 2 * H))};
    case 82: return {Rgn(win::CreateRoundRectRgn(W - 3 * X / 2, -H, 2 * W, 3 * Y / 2, 2 * W, 2 * H))};
    case 83: return {Rgn(win::CreateRoundRectRgn(-W, H - 3 * Y / 2, 3 * X / 2, 2 * H, 2 * W, 2 * H))};
    case 84: return {Rgn(win::CreateRoundRectRgn(W - 3 * X / 2, H - 3 * Y / 2, 2 * W, 2 * H, 2 * W, 2 * H))};
    // The legs are twice the extents so that the slanted side reaches the opposite corner at 100
    // %: the line from (2W, 0) to (0, 2H) passes through (W, H).
    case 133: return {Tri(0, 0, 2 * X, 0, 0, 2 * Y)};
    case 134: return {Tri(W, 0, W - 2 * X, 0, W, 2 * Y)};
    case 135: return {Tri(0, H, 2 * X, H, 0, H - 2 * Y)};
    case 136: return {Tri(W, H, W - 2 * X, H, W, H - 2 * Y)};
    // Two wedges open from opposite corners and meet along the diagonal at 100 %.
    case 137: return {Or(Tri(W, 0, 0, 0, W, Y), Tri(W, H, 0, H, 0, H - Y))};
    case 138: return {Or(Tri(0, H, 0, 0, X, H), Tri(W, H, W, 0, W - X, 0))};
    case 139: case 140: {
      // A fan starting at twelve o'clock, clockwise for row 139. The radius is rounded up to reach
      // the frame's corners. At least one step keeps the division below valid at 0 %.
      const int32_t steps = std::max(p, 1), radius = int32_t(std::ceil(std::hypot((long double)cx, (long double)cy)));
      const long double from = -pi / 2, to = (row == 139 ? turn : -turn) - pi / 2;
      std::vector<win::POINT> pts{{cx, cy}};
      // The angle "to" itself is never added; the fan stops one step short. At 1 % that leaves the
      // centre and one point, which enclose nothing.
      for (int32_t k = 0; k < steps; ++k) {
        const long double a = from + k * (to - from) / steps;
        pts.push_back({cx + round(radius * std::cos(a)), cy + round(radius * std::sin(a))});
      }
      return {Poly(pts)};
    }
    case 141:
      // Four triangles share the centre, and their bases grow clockwise along the sides from the
      // corners. Row 142 grows them the other way.
      return {Or(Or(Tri(cx, cy, 0, 0, X, 0), Tri(cx, cy, 0, H, 0, H - Y)),
                 Or(Tri(cx, cy, W, H, W - X, H), Tri(cx, cy, W, 0, W, Y)))};
    case 142:
      return {Or(Or(Tri(cx, cy, 0, 0, 0, Y), Tri(cx, cy, 0, H, X, H)),
                 Or(Tri(cx, cy, W, H, W, H - Y), Tri(cx, cy, W, 0, W - X, 0)))};
    case 143: return {rotated(rect, cx, cy, turn)};
    case 144: return {rotated(rect, cx, cy, -turn)};
    case 145: return {rotated(star, cx, cy, turn)};
    case 146: return {rotated(star, cx, cy, -turn)};
    // The pivot is (X, Y), not the centre, so it travels from the top left to the bottom right as
    // the rectangle turns.
    case 169: return {rotated(rect, X, Y, turn)};
    case 170: return {rotated(rect, X, Y, -turn)};
    case 171: return {Tri(0, cy - Y, 2 * X, cy, 0, cy + Y)};
    case 172: return {Tri(W, cy - Y, W - 2 * X, cy, W, cy + Y)};
    case 173: return {Tri(cx - X, 0, cx, 2 * Y, cx + X, 0)};
    case 174: return {Tri(cx - X, H, cx, H - 2 * Y, cx + X, H)};
    case 175: return {Or(Tri(0, cy - Y, X, cy, 0, cy + Y), Tri(W, cy - Y, W - X, cy, W, cy + Y))};
    case 176: return {Or(Tri(cx - X, 0, cx, 2 * Y, cx + X, 0), Tri(cx - X, H, cx, H - 2 * Y, cx + X, H))};
    case 177: {
      // The start picture stays in four arrows that shrink as X and Y grow. At 100 % they have no
      // depth and the XOR leaves the full frame.
      Rgn all = Rect(0, 0, W, H);
      for (auto& arrow : arrows((W - X) / 2, (H - Y) / 2)) all = Combine(std::move(all), arrow(), win::RGN_XOR);
      return {std::move(all)};
    }
    case 178: {
      Rgn all = Empty();
      for (auto& arrow : arrows(hx, hy)) all = Or(std::move(all), arrow());
      return {std::move(all)};
    }
    case 179: return {zigzag(true, p)};
    case 180: return {zigzag(false, p)};
    // The band narrows with progress and holds the start picture, so the outline is read inverted.
    case 190: return {zigzag(true, 100 - p), true};
    case 191: return {zigzag(false, 100 - p), true};
    case 181: return {Poly({{cx - X, cy}, {cx, cy - Y}, {cx + X, cy}, {cx, cy + Y}})};
    case 182: return {frameXor(Poly({{X - cx, cy}, {cx, Y - cy}, {3 * cx - X, cy}, {cx, 3 * cy - Y}}))};
    case 114: {
      const int32_t sx = W / 10 + 1, sy = H / 10 + 1, ax = RoundedDiv(sx, p, 50), ay = RoundedDiv(sy, p, 50);
      Rgn all = Empty();
      for (int32_t x : Centres(sx, W))
        for (int32_t y : Centres(sy, H + sy)) all = Or(std::move(all), Tri(x - ax, y - ay, x, y + ay, x + ax, y - ay));
      return {std::move(all)};
    }
    case 116: {
      // Twice n at 100 %. With n = 4 the diamond reaches 8 along the axes, just enough to touch
      // its cell's corner at (4, 4).
      const int32_t n = std::min(W, H) / 10 + 1, a = RoundedDiv(n, p, 50);
      Rgn all = Empty();
      for (int32_t x : Centres(n, W))
        for (int32_t y : Centres(n, H)) all = Or(std::move(all), Poly({{x - a, y}, {x, y - a}, {x + a, y}, {x, y + a}}));
      return {std::move(all)};
    }
    case 184: {
      // The number of bands follows step, not p. It is halved when above 1, then capped. 1000 x
      // 1000 at step 1024 gives 11378, halved 5689, capped to 64, so gw is 15. A side shorter than
      // b gives a band size of 0 and triangles without area.
      int32_t b = RoundedDiv(std::max(W, H), step, 90);
      b = b < 1 ? 1 : std::min(b > 1 ? b / 2 : b, kTriangularWipeMaxBands);
      const int32_t gw = W / b, gh = H / b, gx = X / b, gy = Y / b;
      Rgn all = Empty();
      for (int32_t n = 0; n <= b; ++n)
        for (int32_t m = 0; m <= b; ++m)
          all = Or(std::move(all), Tri(m * gw - gx, n * gh - gy, m * gw + gx, n * gh - gy, m * gw - gx, n * gh + gy));
      return {std::move(all)};
    }
    default: break;
  }
  // A region row that gets into OutlineRows without an outline above fails here instead of passing
  // unchecked.
  ADD_FAILURE() << "no outline for row " << row;
  return {};
}

// The rows whose outlines are fixed by Percent (the shredded and speckled
// rows draw fresh jitter on every frame).
std::vector<int32_t> OutlineRows() {
  std::vector<int32_t> rows;
  for (int32_t n = 1; n <= kEffectCount; ++n)
    if (IsRegionEffect(n) && !(n >= 95 && n <= 112) && !(n >= 147 && n <= 150)) rows.push_back(n);
  return rows;
}

// Runs a row on a black frame the engine's way: HALFTONE, R the whole frame.
void Draw(int32_t row, TBitmap& frame, TBitmap& start, TBitmap& end, int32_t percent, int32_t step) {
  win::SetStretchBltMode(frame.Canvas()->Handle(), win::HALFTONE);
  // Proc takes step before percent, the reverse of this function's own order.
  EffectRow(row)->Proc(*frame.Canvas(), start, end, TRect(0, 0, frame.Width(), frame.Height()), step, percent);
}
// Maps 0 to 100 onto the engine's 0 to 1024, rounding down: 37 gives 378.
int32_t StepOf(int32_t percent) { return percent * 1024 / 100; }

std::unique_ptr<TBitmap> Solid(int32_t w, int32_t h, TRGB c) {
  return Picture(w, h, [c](int32_t, int32_t) { return c; });
}

// Which pixels show the end picture; fails on any other colour.
std::vector<bool> Shown(TBitmap& frame, const std::string& what) {
  // Filled row by row, so pixel (x, y) is at y * width + x, the index the tests use.
  std::vector<bool> v;
  for (int32_t y = 0; y < frame.Height(); ++y)
    for (int32_t x = 0; x < frame.Width(); ++x) {
      const TRGB c = PixelOf(frame, x, y);
      EXPECT_TRUE(c == kWhite || c == kBlack) << what << " at " << x << "," << y;
      v.push_back(c == kWhite);
    }
  return v;
}

// Holds one pair of pictures for many runs. The end bitmap stays the same object, which the random
// rows rely on for their seed, while Run draws into a fresh black frame.
struct Pictures {
  std::unique_ptr<TBitmap> start, end;
  Pictures(int32_t w, int32_t h) : start(Solid(w, h, kBlack)), end(Solid(w, h, kWhite)) {}
  std::vector<bool> Run(int32_t row, int32_t percent, int32_t step, const std::string& what) {
    auto frame = Solid(start->Width(), start->Height(), kBlack);
    Draw(row, *frame, *start, *end, percent, step);
    return Shown(*frame, what);
  }
};

std::string Name(int32_t row, int32_t w, int32_t h, int32_t p) {
  return "row " + std::to_string(row) + " " + std::to_string(w) + "x" + std::to_string(h) + " at " +
         std::to_string(p) + "%";
}

// ---------------------------------------------------------------- outlines

TEST(RegionEffects, ShapesFillTheirRectangle) {
  // 40 x 60 with a negative left edge, so a shape that ignores the rectangle's origin falls
  // outside it.
  const TRect r(-7, 5, 33, 65);
  for (uint8_t shape : {0, 1, 6, 8, 9, 10, 15}) {
    Rgn rgn(CreateShapeRegionInRect(shape, r));
    ASSERT_TRUE(rgn) << int(shape);
    win::RECT box{};
    win::GetRgnBox(rgn.get(), &box);
    EXPECT_TRUE(box.Left >= r.Left && box.Top >= r.Top && box.Right <= r.Right && box.Bottom <= r.Bottom)
        << int(shape) << ": " << box.Left << "," << box.Top << "," << box.Right << "," << box.Bottom;
    EXPECT_GT(box.Right - box.Left, 20) << int(shape);
    EXPECT_GT(box.Bottom - box.Top, 20) << int(shape);
  }
  // The circle is the effects' own, not a predefined shape.
  EXPECT_EQ(CreateShapeRegionInRect(255, r), nullptr);
  // An empty rectangle holds no shape, not even the dot the outline's
  // scaling would leave.
  for (uint8_t shape : {0, 8, 10, 15})
    for (TRect empty : {TRect(20, 15, 20, 15), TRect(20, 15, 18, 40)}) {
      Rgn rgn(CreateShapeRegionInRect(shape, empty));
      ASSERT_TRUE(rgn);
      win::RECT box{};
      EXPECT_EQ(win::GetRgnBox(rgn.get(), &box), win::NULLREGION) << int(shape);
    }
}

TEST(RegionEffects, EveryRowShowsItsOutline) {
  // Wider than high, higher than wide, and both sides odd: these take both branches of Progress
  // and cut the halves down.
  const std::pair<int32_t, int32_t> sizes[] = {{40, 30}, {30, 40}, {23, 17}};
  for (auto [w, h] : sizes) {
    Pictures pics(w, h);
    for (int32_t row : OutlineRows())
      for (int32_t p : {0, 1, 37, 50, 51, 100}) {
        const std::string what = Name(row, w, h, p);
        const std::vector<bool> got = pics.Run(row, p, StepOf(p), what);
        Want want = Expected(row, w, h, p, StepOf(p), *pics.end);
        int32_t wrong = 0;
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x) {
            const bool in = want.show && win::PtInRegion(want.show.get(), x, y);
            // Comparing with inverted flips the expectation for rows 190 and 191. Reports stop
            // after three wrong pixels per frame, to keep a wholly wrong row readable.
            if (got[size_t(y * w + x)] != (in != want.inverted) && ++wrong <= 3)
              ADD_FAILURE() << what << " at " << x << "," << y << ": end picture " << (got[size_t(y * w + x)] ? "shown" : "not shown");
          }
      }
  }
}

// Pixel truths that need no region at all.
TEST(RegionEffects, BarsFillEveryOtherBarAtHalfAndAllAtTheEnd) {
  const int32_t w = 120, h = 100, e = 100 / 50 + 1;  // bars 3 pixels thick
  Pictures pics(w, h);
  for (int32_t row : {85, 86, 87, 88, 89, 90, 91, 92}) {
    // True for the rows whose bars lie across the frame and so alternate with y; the others
    // alternate with x.
    const bool rows = row <= 86 || row == 89 || row == 90;
    // 120 x 100 at 50 %: X = 60, Y = 50, so the extents reach the far side.
    const std::vector<bool> half = pics.Run(row, 50, 512, Name(row, w, h, 50));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        ASSERT_EQ(half[size_t(y * w + x)], ((rows ? y : x) / e) % 2 == 0) << Name(row, w, h, 50) << " " << x << "," << y;
    const std::vector<bool> full = pics.Run(row, 100, 1024, Name(row, w, h, 100));
    EXPECT_EQ(std::count(full.begin(), full.end(), true), w * h) << Name(row, w, h, 100);
  }
}

TEST(RegionEffects, CrossedBarsShowOnlyWhereBothPatternsMeet) {
  // Square 120 at 25 %: extents 60, half the side. From the bottom right the
  // even rows fill their right halves and the even columns their lower
  // halves; from the top left the opposite halves.
  const int32_t s = 120, e = 3;
  Pictures pics(s, s);
  const std::vector<bool> got = pics.Run(132, 25, 256, "row 132");
  for (int32_t y = 0; y < s; ++y)
    for (int32_t x = 0; x < s; ++x) {
      const bool evenRow = (y / e) % 2 == 0, evenCol = (x / e) % 2 == 0;
      const bool right = x >= s / 2, low = y >= s / 2;
      const bool a = (evenRow && right) || (evenCol && low), b = (evenRow && !right) || (evenCol && !low);
      // Shown are the crossings of an even row and an even column, in the top right and bottom
      // left quarters. In the top left a is false and in the bottom right b is false.
      ASSERT_EQ(got[size_t(y * s + x)], a && b) << x << "," << y;
    }
}

TEST(RegionEffects, EndsOfTheCentreSweepAndCurvedRows) {
  struct Case {
    std::vector<int32_t> rows;
    int32_t percent;
    bool all;  // the whole frame shows the end picture; else none of it
  };
  const Case cases[] = {
      {{117, 201, 203, 205, 207, 209}, 0, false},
      {{118}, 0, false},
      {{118, 202, 204, 206, 208, 210}, 100, true},
      {{77, 78, 79, 80, 81, 82, 83, 84}, 100, true},
      {{139, 140}, 1, false},
      {{161, 162, 163, 164, 165, 166, 167, 168}, 0, false},
  };
  Pictures pics(40, 30);
  for (const Case& c : cases)
    for (int32_t row : c.rows) {
      const std::vector<bool> got = pics.Run(row, c.percent, StepOf(c.percent), Name(row, 40, 30, c.percent));
      EXPECT_EQ(std::count(got.begin(), got.end(), true), c.all ? 40 * 30 : 0) << Name(row, 40, 30, c.percent);
    }
  // The cross rows paint the whole start picture before the cross.
  auto start = Picture(40, 30, [](int32_t x, int32_t) { return TRGB{uint8_t(x), 7, 9}; });
  auto end = Solid(40, 30, kWhite);
  for (int32_t row : {209, 210})
    for (int32_t p : {0, 30}) {
      // A colour found in neither picture, so a pixel the effect failed to paint is caught below.
      // The start picture varies with x, which also reveals a shifted copy.
      auto frame = Solid(40, 30, TRGB{1, 2, 3});
      Draw(row, *frame, *start, *end, p, StepOf(p));
      int32_t fromEnd = 0;
      for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          const TRGB c = PixelOf(*frame, x, y);
          fromEnd += c == kWhite;
          ASSERT_TRUE(c == kWhite || c == PixelOf(*start, x, y)) << row << " at " << x << "," << y;
        }
      if (row == 209 && p == 0) EXPECT_EQ(fromEnd, 0);
    }
}

TEST(RegionEffects, ZigzagToRowsNarrowTheStartsBandAway) {
  Pictures pics(40, 30);
  for (int32_t row : {190, 191}) {
    std::vector<int64_t> shown;
    for (int32_t p : {0, 50, 100}) {
      const std::vector<bool> got = pics.Run(row, p, StepOf(p), Name(row, 40, 30, p));
      shown.push_back(std::count(got.begin(), got.end(), true));
      // The middle keeps the start picture until the band is gone.
      if (p < 100) EXPECT_FALSE(got[size_t(15 * 40 + 20)]) << Name(row, 40, 30, p);
    }
    EXPECT_LT(shown[0], shown[1]) << row;
    EXPECT_EQ(shown[2], 40 * 30) << row;
  }
}

TEST(RegionEffects, SmallFramesDrawNoRectanglesFromASide) {
  // 19 / 20 is 0, so the fixed bands have no thickness and these rows draw nothing at any
  // progress.
  for (auto [w, h, rows] : {std::tuple{40, 19, std::vector<int32_t>{165, 166}},
                            std::tuple{19, 40, std::vector<int32_t>{167, 168}}}) {
    Pictures pics(w, h);
    for (int32_t row : rows)
      for (int32_t p : {1, 50, 100}) {
        const std::vector<bool> got = pics.Run(row, p, StepOf(p), Name(row, w, h, p));
        EXPECT_EQ(std::count(got.begin(), got.end(), true), 0) << Name(row, w, h, p);
      }
  }
}

// ---------------------------------------------------------------- the random families

TEST(RegionEffects, ShredsAndSpecklesAdvanceTheGeneratorAndEndStraight) {
  Pictures pics(40, 30);
  for (int32_t row = 95; row <= 150; ++row) {
    if (row > 112 && row < 147) continue;
    const uint32_t before = RandSeed;
    const std::vector<bool> a = pics.Run(row, 40, StepOf(40), Name(row, 40, 30, 40));
    // The jitter must come from the shared generator and leave it advanced, the opposite of what
    // the random rows are held to.
    EXPECT_NE(RandSeed, before) << "row " << row << " reseeded or drew no jitter";
    // At 100 the jitter is gone: every strip reaches the far side.
    const std::vector<bool> full = pics.Run(row, 100, 1024, Name(row, 40, 30, 100));
    EXPECT_EQ(std::count(full.begin(), full.end(), true), 40 * 30) << Name(row, 40, 30, 100);
  }
  // Without a reseed two frames at the same progress differ.
  RandSeed = 12345;
  const std::vector<bool> a = pics.Run(95, 40, StepOf(40), "shreds"), b = pics.Run(95, 40, StepOf(40), "shreds");
  EXPECT_NE(a, b);
}

TEST(RegionEffects, RandomRowsRepeatWithinARunAndKeepTheSeed) {
  Pictures pics(60, 50);
  for (int32_t row : {185, 192, 193, 194, 195}) {
    std::vector<bool> previous(60 * 50, false);
    for (int32_t p : {0, 1, 20, 21, 60, 100}) {
      // A different seed per percentage, then 31337 for the repeat: equal frames show that the
      // scatter ignores the caller's seed, and the checks on RandSeed show that it is restored.
      RandSeed = 777u + uint32_t(p);
      const uint32_t seed = RandSeed;
      const std::vector<bool> a = pics.Run(row, p, StepOf(p), Name(row, 60, 50, p));
      EXPECT_EQ(RandSeed, seed) << Name(row, 60, 50, p);
      RandSeed = 31337;
      EXPECT_EQ(pics.Run(row, p, StepOf(p), Name(row, 60, 50, p)), a) << Name(row, 60, 50, p);
      EXPECT_EQ(RandSeed, 31337u);
      // Boxes once shown stay shown; row 195 changes its outline with the
      // parity, so only the boxes and the same-shape rows grow monotonically.
      if (row != 195)
        for (size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(!previous[i] || a[i]) << Name(row, 60, 50, p) << " pixel " << i;
      previous = a;
    }
  }
  // Every box at 100.
  const std::vector<bool> all = pics.Run(185, 100, 1024, "boxes at 100");
  EXPECT_EQ(std::count(all.begin(), all.end(), true), 60 * 50);
}

TEST(RegionEffects, RandomExplosionsAlternateWithParity) {
  Pictures pics(90, 90);
  const std::vector<bool> even = pics.Run(195, 100, 1024, "100"), odd = pics.Run(195, 99, 1014, "99");
  EXPECT_NE(even, odd);
  for (int32_t p : {98, 99, 100}) {
    Want want = Expected(195, 90, 90, p, StepOf(p), *pics.end);
    const std::vector<bool> got = pics.Run(195, p, StepOf(p), "195");
    int32_t wrong = 0;
    for (int32_t i = 0; i < 90 * 90; ++i) wrong += got[size_t(i)] != bool(win::PtInRegion(want.show.get(), i % 90, i / 90));
    EXPECT_EQ(wrong, 0) << "at " << p;
  }
}

// ---------------------------------------------------------------- awkward frames

TEST(RegionEffects, AwkwardFramesStayInsideAndLeakNothing) {
  const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {4000, 1}, {1, 700}, {19, 19}, {7, 2}};
  for (auto [w, h] : sizes) {
    Pictures pics(w, h);
    for (int32_t row = 1; row <= kEffectCount; ++row) {
      if (!IsRegionEffect(row)) continue;
      pics.Run(row, 50, 512, Name(row, w, h, 50));  // the canvas makes its pens and brushes once
      // Counted after the warm-up run, so objects made once and kept are in the baseline. Run has
      // freed its frame by the time of the comparison, so a higher count means a region or other
      // object left behind.
      const win::DWORD objects = win::GetGuiResources(nullptr, win::GR_GDIOBJECTS);
      for (int32_t p : {0, 1, 100}) {
        const uint32_t seed = RandSeed;
        pics.Run(row, p, StepOf(p), Name(row, w, h, p));
        const bool advances = (row >= 95 && row <= 112) || (row >= 147 && row <= 150);
        if (!advances) EXPECT_EQ(RandSeed, seed) << Name(row, w, h, p);
      }
      EXPECT_EQ(win::GetGuiResources(nullptr, win::GR_GDIOBJECTS), objects) << "row " << row << " " << w << "x" << h;
    }
  }
}

TEST(RegionEffects, TriangularWipeAtFullStepStaysBounded) {
  Pictures pics(1000, 1000);
  // The counter keeps running across frames, so the test works with the difference.
  const int64_t before = RegionEffectCombines();
  const std::vector<bool> got = pics.Run(184, 100, 1024, "row 184 at Step 1024");
  const int64_t combined = RegionEffectCombines() - before;
  EXPECT_GT(combined, 0);
  // At most one combine per triangle: bands 0 to 64 in both directions make 65 * 65 = 4225.
  EXPECT_LE(combined, int64_t(kTriangularWipeMaxBands + 1) * (kTriangularWipeMaxBands + 1));
  // 64 bands of 15 pixels, each triangle's legs two bands long: the grid is
  // covered, and what lies past it waits for the engine's final copy.
  EXPECT_TRUE(got[size_t(500 * 1000 + 500)]);
  EXPECT_TRUE(got[size_t(10 * 1000 + 950)]);
  const int32_t shown = int32_t(std::count(got.begin(), got.end(), true));
  // 64 bands of 15 pixels end at 960.
  EXPECT_GE(shown, 960 * 960);
}

}  // namespace
