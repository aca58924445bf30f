// The transition regions and blits: rectangle lists, progress extents, the
// region builders against pixels worked out from their formulas, polygons,
// rotation and the mirrored stretch.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "imaging/view/ietransregions.h"
#include "platform/rtl/intmath.h"
#include "tests/imaging/view/transitiontest.h"

using namespace win;
using transitiontest::Picture;
using transitiontest::PixelOf;

namespace {

// Pixels of a frame as the expected membership says; the region and the
// expectation must agree on every one.
using Mask = std::function<bool(int32_t x, int32_t y)>;
void ExpectRegion(HRGN rgn, int32_t w, int32_t h, const Mask& inside, const std::string& what) {
  ASSERT_NE(rgn, nullptr) << what;
  int32_t wrong = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (bool(PtInRegion(rgn, x, y)) != inside(x, y) && ++wrong <= 3)
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " should be " << (inside(x, y) ? "in" : "out");
  DeleteObject(rgn);
}

TEST(ProgressExtents, TheLongerSideLeads) {
  struct Case {
    int32_t w, h, percent;
  } cases[] = {{400, 300, 50}, {300, 400, 50}, {333, 101, 33}, {101, 333, 67}, {7, 7, 100}, {640, 1, 3}, {1, 9, 0}};
  for (const Case& c : cases) {
    const TProgressExtents e = ProgressExtents(TRect(10, 20, 10 + c.w, 20 + c.h), c.percent);
    EXPECT_EQ(e.W, c.w);
    EXPECT_EQ(e.H, c.h);
    // Halves away from zero, as the platform's multiply-divide rounds.
    if (c.w >= c.h) {
      const int32_t x = int32_t(std::round((long double)c.w * c.percent / 100));
      EXPECT_EQ(e.X, x) << c.w << "x" << c.h;
      EXPECT_EQ(e.Y, int32_t(std::round((long double)x * c.h / c.w))) << c.w << "x" << c.h;
    } else {
      const int32_t y = int32_t(std::round((long double)c.h * c.percent / 100));
      EXPECT_EQ(e.Y, y) << c.w << "x" << c.h;
      EXPECT_EQ(e.X, int32_t(std::round((long double)y * c.w / c.h))) << c.w << "x" << c.h;
    }
  }
  const TProgressExtents land = ProgressExtents(TRect(0, 0, 400, 300), 50);
  EXPECT_EQ(land.X, 200);
  EXPECT_EQ(land.Y, 150);
  const TProgressExtents port = ProgressExtents(TRect(0, 0, 300, 400), 50);
  EXPECT_EQ(port.X, 150);
  EXPECT_EQ(port.Y, 200);
}

TEST(ComplexRegion, GrowsBy500AndKeepsWhatItHas) {
  TComplexRegion r;
  EXPECT_EQ(r.CreateRegion(), nullptr);
  EXPECT_EQ(r.Bounds(), TRect(2147483647, 2147483647, -2147483647, -2147483647));
  for (int32_t i = 0; i < 500; ++i) r.AddRect(i, 0, i + 1, 1 + i % 3);
  EXPECT_EQ(r.Capacity(), 500);
  EXPECT_EQ(r.DataSize(), 500u * 16 + 36);
  r.AddRect(-5, -6, 600, 2);
  EXPECT_EQ(r.Count(), 501);
  EXPECT_EQ(r.Capacity(), 1000);
  EXPECT_EQ(r.DataSize(), 1000u * 16 + 36);
  for (int32_t i = 0; i < 500; ++i) ASSERT_EQ(r.Rect(i), TRect(i, 0, i + 1, 1 + i % 3)) << i;
  EXPECT_EQ(r.Bounds(), TRect(-5, -6, 600, 3));
  r.Clear();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r.Capacity(), 0);
  EXPECT_EQ(r.Bounds(), TRect(2147483647, 2147483647, -2147483647, -2147483647));
  EXPECT_EQ(r.CreateRegion(), nullptr);
}

TEST(ComplexRegion, EachCallMakesAnIndependentEqualRegion) {
  TComplexRegion r;
  r.AddRect(0, 0, 4, 4);
  r.AddRect(10, 10, 10, 30);  // empty, kept as given
  r.AddRect(6, 0, 2, 4);      // inverted, adds nothing
  r.AddRect(3, 2, 8, 6);
  HRGN a = r.CreateRegion(), b = r.CreateRegion();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, b);
  EXPECT_TRUE(EqualRgn(a, b));
  EXPECT_EQ(r.Count(), 4);
  DeleteObject(a);
  ExpectRegion(b, 12, 12, [](int32_t x, int32_t y) { return (x < 4 && y < 4) || (x >= 3 && x < 8 && y >= 2 && y < 6); },
               "after deleting the first");
}

TEST(RegionBuilders, BarsFollowTheirModesAndPhases) {
  // W 100, H 60: bars 60 div 50 + 1 = 2 thick; bar k covers [2k, 2k + 2).
  const int32_t w = 100, h = 60;
  auto even = [](int32_t v) { return (v / 2) % 2 == 0; };
  struct Case {
    const char* what;
    int32_t xe, ye, hMode, vMode;
    Mask inside;
  } cases[] = {
      {"from the left", 30, 0, 2, 0, [&](int32_t x, int32_t y) { return even(y) && x < 30; }},
      {"from the right", 30, 0, 1, 0, [&](int32_t x, int32_t y) { return even(y) && x >= 70; }},
      {"both sides", 30, 0, 3, 0,
       [&](int32_t x, int32_t y) { return even(y) ? x >= 70 : x < 30; }},
      {"left, second phase", 130, 0, 2, 0, [&](int32_t x, int32_t y) { return even(y) || x < 30; }},
      {"bounce from the left", 130, 0, 4, 0, [&](int32_t x, int32_t y) { return even(y) || x >= 70; }},
      {"bounce from the right", 130, 0, 5, 0, [&](int32_t x, int32_t y) { return even(y) || x < 30; }},
      {"full at 2W", 200, 0, 1, 0, [](int32_t, int32_t) { return true; }},
      {"from the top", 0, 20, 0, 2, [&](int32_t x, int32_t y) { return even(x) && y < 20; }},
      {"from the bottom", 0, 20, 0, 1, [&](int32_t x, int32_t y) { return even(x) && y >= 40; }},
      {"columns bounce, second phase", 0, 100, 0, 5, [&](int32_t x, int32_t y) { return even(x) || y < 40; }},
      {"columns both ends", 0, 20, 0, 3, [&](int32_t x, int32_t y) { return even(x) ? y >= 40 : y < 20; }},
      {"crisscross", 30, 20, 2, 1,
       [&](int32_t x, int32_t y) { return (even(y) && x < 30) || (even(x) && y >= 40); }},
  };
  for (const Case& c : cases)
    ExpectRegion(CreateBarsRegion(c.xe, c.ye, w, h, c.hMode, c.vMode), w, h, c.inside, c.what);
}

// The strips' reaches, drawn from the generator as the builder draws them.
std::vector<int32_t> Reaches(uint32_t seed, int32_t count, int32_t jitter, int32_t extent) {
  RandSeed = seed;
  std::vector<int32_t> r;
  for (int32_t i = 0; i < count; ++i) r.push_back(Random(2 * jitter) - jitter + extent);
  return r;
}

TEST(RegionBuilders, ShredsJitterByTheSeededSequence) {
  // W 420, H 250: strips 250 div 200 + 1 = 2 thick, 125 of them; jitter 42.
  const int32_t w = 420, h = 250, f = 2;
  const uint32_t seed = 0xC0FFEE;
  const std::vector<int32_t> rows = Reaches(seed, (h + f - 1) / f, w / 10, 200);
  auto reach = [&](int32_t y) { return rows[size_t(std::min(y / f, int32_t(rows.size()) - 1))]; };
  struct Case {
    const char* what;
    int32_t mode;
    Mask inside;
  } cases[] = {
      {"from the left", 2, [&](int32_t x, int32_t y) { return x < reach(y); }},
      {"from the right", 1, [&](int32_t x, int32_t y) { return x >= w - reach(y); }},
      {"from the centre", 3, [&](int32_t x, int32_t y) { return x >= 210 - reach(y) / 2 && x < 210 + reach(y) / 2; }},
      {"from both sides", 7, [&](int32_t x, int32_t y) { return x < reach(y) / 2 || x >= w - reach(y) / 2; }},
  };
  for (const Case& c : cases) {
    RandSeed = seed;
    ExpectRegion(CreateShredRegion(200, 0, w, h, c.mode, 0), w, h, c.inside, c.what);
  }
  // Columns: jitter H div 10 = 25; strips over x; H mod f = 0 here.
  const std::vector<int32_t> cols = Reaches(seed, w / f, h / 10, 100);
  RandSeed = seed;
  ExpectRegion(CreateShredRegion(0, 100, w, h, 0, 1), w, h,
               [&](int32_t x, int32_t y) { return y >= h - cols[size_t(x / f)]; }, "columns from the bottom");
  // Reaching the far side: no jitter, straight edges.
  ExpectRegion(CreateShredRegion(w, 0, w, h, 2, 0), w, h, [](int32_t, int32_t) { return true; }, "complete");
}

TEST(RegionBuilders, SpecklesFringeTheSolidPart) {
  // W 400, H 40, XE 150: fringe 40, specks 2 wide (max(2, 40 div 20)), 20 per band,
  // near limit 3 * 40 div 8 = 15; bands every 1 row, 2 rows high.
  const int32_t w = 400, h = 40, xe = 150, s = 2, n = 20, l = 15;
  for (int32_t mode : {2, 1}) {
    RandSeed = 77;
    std::vector<std::vector<bool>> mask(static_cast<size_t>(h), std::vector<bool>(static_cast<size_t>(w)));
    auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
      for (int32_t y = std::max(y0, 0); y < std::min(y1, h); ++y)
        for (int32_t x = std::max(x0, 0); x < std::min(x1, w); ++x) mask[size_t(y)][size_t(x)] = true;
    };
    for (int32_t y = 0; y < h; y += s / 2) {
      if (mode == 1) fill(w - xe, y, w, y + s);
      else fill(0, y, xe, y + s);
      for (int32_t j = n; j >= 1; --j) {
        const int32_t pick = Random(j);
        if (j <= l ? pick > 1 : pick != 0) continue;
        if (mode == 1) fill(w - xe - j * s, y, w - xe - j * s + s, y + s);
        else fill(xe + (j - 1) * s, y, xe + j * s, y + s);
      }
    }
    RandSeed = 77;
    ExpectRegion(CreateSpeckleRegion(xe, 0, w, h, mode, 0), w, h,
                 [&](int32_t x, int32_t y) { return bool(mask[size_t(y)][size_t(x)]); },
                 mode == 1 ? "from the right" : "from the left");
  }
}

TEST(RegionBuilders, SectorsPolygonsAndTriangles) {
  HRGN one = CreateSectorRegion(50, 50, 40, 0, std::numbers::pi_v<long double>, 1);
  ASSERT_NE(one, nullptr);
  RECT box;
  EXPECT_EQ(GetRgnBox(one, &box), NULLREGION);
  DeleteObject(one);
  // A quarter from 3 o'clock clockwise to 6 o'clock (screen y grows down):
  // pixels well inside the arc are in, those in the other quarters or past
  // the radius are out.
  HRGN quarter = CreateSectorRegion(50, 50, 40, 0, std::numbers::pi_v<long double> / 2, 64);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      const double dx = x + 0.5 - 50, dy = y + 0.5 - 50, d = std::hypot(dx, dy);
      if (dx > 2 && dy > 2 && d < 37) EXPECT_TRUE(PtInRegion(quarter, x, y)) << x << "," << y;
      if (dx < -1 || dy < -1 || d > 41) EXPECT_FALSE(PtInRegion(quarter, x, y)) << x << "," << y;
    }
  DeleteObject(quarter);
  // A five-pointed star drawn in one stroke overlaps itself: WINDING fills its centre.
  const int32_t star[] = {50, 0, 79, 90, 2, 34, 98, 34, 21, 90};
  HRGN s = CreatePolygonRegion(star);
  EXPECT_TRUE(PtInRegion(s, 50, 45));
  EXPECT_TRUE(PtInRegion(s, 50, 10));
  EXPECT_FALSE(PtInRegion(s, 5, 80));
  DeleteObject(s);
  ExpectRegion(CreateTriangleRegion(0, 0, 10, 0, 0, 10), 10, 10, [](int32_t x, int32_t y) { return x + y < 10; },
               "triangle");
}

TEST(RotatePoints, TurnsClockwiseOnScreen) {
  TPoint pts[] = {{15, 10}, {10, 3}, {13, 14}};
  RotatePoints(pts, 2, 10, 10, std::numbers::pi_v<long double> / 2);
  EXPECT_EQ(pts[0], TPoint(10, 15));
  EXPECT_EQ(pts[1], TPoint(17, 10));
  EXPECT_EQ(pts[2], TPoint(6, 13));
  // 30 degrees of (20, 0): (17.32, 10) rounds to (17, 10); the last point is left alone.
  TPoint more[] = {{20, 0}, {7, 7}};
  RotatePoints(more, 0, 0, 0, std::numbers::pi_v<long double> / 6);
  EXPECT_EQ(more[0], TPoint(17, 10));
  EXPECT_EQ(more[1], TPoint(7, 7));
}

TEST(StretchRectFlipped, ClipsTheSourceAndMirrors) {
  const TRGB black{0, 0, 0}, white{255, 255, 255}, grey{9, 9, 9};
  auto source = Picture(4, 2, [&](int32_t x, int32_t) { return x < 2 ? black : white; });
  // A source past the bitmap's right edge: only columns 2 and 3 come.
  auto frame = Picture(6, 2, [&](int32_t, int32_t) { return grey; });
  StretchRectFlipped(*frame->Canvas(), TRect(0, 0, 2, 2), *source, TRect(2, 0, 10, 2), false, false);
  for (int32_t x = 0; x < 6; ++x) EXPECT_TRUE(PixelOf(*frame, x, 1) == (x < 2 ? white : grey)) << x;
  // Flipped across: the right half of the source lands on the left.
  auto mirrored = Picture(6, 2, [&](int32_t, int32_t) { return grey; });
  StretchRectFlipped(*mirrored->Canvas(), TRect(0, 0, 4, 2), *source, TRect(0, 0, 4, 2), true, false);
  EXPECT_TRUE(PixelOf(*mirrored, 0, 0) == white);
  EXPECT_TRUE(PixelOf(*mirrored, 1, 1) == white);
  EXPECT_TRUE(PixelOf(*mirrored, 2, 0) == black);
  EXPECT_TRUE(PixelOf(*mirrored, 4, 1) == black);
  EXPECT_TRUE(PixelOf(*mirrored, 5, 1) == grey);
}

}  // namespace
