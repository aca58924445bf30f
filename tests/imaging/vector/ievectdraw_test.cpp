// Drawing vector objects: geometry checked on the destination's pixels
// against the drawing formulas, the work-bitmap road, supersampling, texts
// measured with the platform's own text measurement, and bad input.
#include <algorithm>
#include <cmath>
#include <limits>

#include "imaging/core/iebitmap.h"
#include "imaging/vector/ievect.h"
#include "imaging/view/iegdiplus.h"
#include "imaging/view/ietextc.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/text.h"
#include "tests/imaging/vector/vecttest.h"

namespace {

using vecttest::VectTest;

constexpr double kPi = 3.14159265358979323846;
// A TColor keeps red in its lowest byte, while a TRGB is written blue, green, red, so this pen
// reads back as TRGB{0, 0, 255}.
constexpr TColor kRed = 0x0000FF;

// The helpers share one scheme: a record drawn into a white bitmap of known size, then probed
// pixel by pixel or compared with a second drawing made by the test itself. That works only while
// ink is unsmoothed, hence the engine switched off here and object antialiasing switched off in
// View().
class VectDrawTest : public VectTest {
protected:
  void SetUp() override {
    VectTest::SetUp();
    // Plain platform drawing: crisp pixels that the formulas predict.
    SetIEGDIPlusAllowed(false);
  }
  // The engine switch is a free function and not a property of a view, so it would carry over into
  // later tests if it were not set back here.
  void TearDown() override {
    SetIEGDIPlusAllowed(true);
    VectTest::TearDown();
  }
  static std::unique_ptr<TVovidErVect> View() {
    auto v = NewView();
    v->SetObjAntialias(false);
    return v;
  }
  // Ink() and the comparisons rely on this exact white; on another background every untouched
  // pixel would count as ink.
  static std::unique_ptr<TIEBitmap> White(int32_t w, int32_t h) {
    auto b = std::make_unique<TIEBitmap>();
    b->Allocate(w, h, ie24RGB);
    b->Fill(double(0xFFFFFF));
    return b;
  }
  // Gives an opaque, visible object with a one-pixel red outline and no filling. Tests change just
  // the fields they are about. The font is set because they write through r.LogFont directly; its
  // height is left alone, which the test of a stored height of zero uses.
  static TIEVObjectRecord Rec(uint8_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    TIEVObjectRecord r;
    r.Kind = kind;
    r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    r.Flags = ievfSelectable | ievfMovable | ievfResizable | ievfVisible;
    r.Transparency = 255;
    r.PenColor = kRed;
    r.PenWidth = 1;
    r.PenStyle = psSolid;
    r.BrushColor = kRed;
    r.BrushStyle = bsClear;
    r.BitmapIndex = -1;
    r.CharAngle = -10;
    TIEVLogFont f;
    f.SetFaceName("Arial");
    r.LogFont = f;
    return r;
  }
  // Any departure from pure white counts, so a faint grey is ink just as full red is.
  static bool Ink(TIEBitmap& b, int32_t x, int32_t y) { return !(b.GetPixel24(x, y) == TRGB{255, 255, 255}); }
  static bool Same(TIEBitmap& a, TIEBitmap& b) {
    // The sizes go first: the loops below run over the size of a, and its coordinates could lie
    // outside a smaller b.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
      for (int32_t x = 0; x < a.GetWidth(); ++x)
        if (!(a.GetPixel24(x, y) == b.GetPixel24(x, y))) return false;
    return true;
  }
  // Columns holding ink inside the rows [top, bottom).
  static std::vector<int32_t> InkColumns(TIEBitmap& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<int32_t> cols;
    for (int32_t x = left; x < right; ++x)
      for (int32_t y = top; y < bottom; ++y)
        if (Ink(b, x, y)) {
          // One inked pixel settles the column, and the break keeps it from being listed twice.
          // The result is therefore ascending without duplicates, which the grouping into letters
          // in the path text test depends on.
          cols.push_back(x);
          break;
        }
    return cols;
  }
  // One object drawn into a white bitmap, unmapped at 100 %.
  std::unique_ptr<TIEBitmap> Draw(TIEVObjectRecord r, int32_t w = 140, int32_t h = 120) {
    // The view lives only for this call. Tests that need the record afterwards, for cached points
    // or label bounds, keep a view of their own instead.
    auto v = View();
    v->AddObjectCopy(r);
    auto b = White(w, h);
    v->DrawObjectsToBitmap(*b, false);
    return b;
  }
  // Our own drawing of a text with a font of that height, for comparison.
  static std::unique_ptr<TIEBitmap> OwnText(int32_t w, int32_t h, int32_t height, const std::string& text,
                                            int32_t x, int32_t y, const TRect& clip) {
    auto b = White(w, h);
    TBitmap* pb = nullptr;
    // The text is drawn on a canvas, so the pixels have to sit in a TBitmap first.
    // SyncFromVclBitmap() at the end brings the result back before anyone reads it with
    // GetPixel24.
    b->SetLocation(ieTBitmap);
    pb = b->GetVclBitmap();
    win::LOGFONT lf;
    win::SetFaceName(lf, "Arial");
    // A positive height in a LOGFONT is the height of the character cell, not of the letters
    // alone. TextWidthOf() fills its LOGFONT the same way, so its measurements fit the text drawn
    // here.
    lf.lfHeight = height;
    lf.lfQuality = 4;
    pb->Canvas()->Font()->SetHandle(win::CreateFontIndirect(&lf));
    pb->Canvas()->Font()->SetColor(kRed);
    pb->Canvas()->Brush()->SetStyle(bsClear);
    pb->Canvas()->TextRect(clip, x, y, text);
    b->SyncFromVclBitmap();
    return b;
  }
  static int32_t TextWidthOf(int32_t height, const std::string& text, int32_t* textHeight = nullptr) {
    // The single pixel is there only to have a canvas that can measure; nothing is drawn on it.
    TBitmap b(1, 1);
    win::LOGFONT lf;
    win::SetFaceName(lf, "Arial");
    lf.lfHeight = height;
    lf.lfQuality = 4;
    b.Canvas()->Font()->SetHandle(win::CreateFontIndirect(&lf));
    if (textHeight) *textHeight = b.Canvas()->TextHeight(text);
    return b.Canvas()->TextWidth(text);
  }
};

// ---------------------------------------------------------------- geometry

TEST_F(VectDrawTest, ArrowsOfBothShapesAreTheTrianglesOfTheFormula) {
  // A line from (10, 50) to (110, 50), base width 10, length 20.
  struct Row {
    uint8_t shape;
    TPoint inside[2];
    TPoint outside[2];
  };
  // Half the width of the triangle grows by 5 over its 20 pixels. For shape 2 at x = 92, 18 from
  // the apex, it is 5 * 18 / 20 = 4.5, so y = 54 is inside and 57 outside. At x = 108 it is 0.5,
  // so y = 53 is already outside. Shape 1 gives the same numbers with the two columns exchanged.
  const Row rows[] = {
      // Shape 2: apex on the end point, base at 90 from 45 to 55.
      {2, {{92, 54}, {108, 50}}, {{92, 57}, {108, 53}}},
      // Shape 1: base on the end point from 45 to 55, apex at 90.
      {1, {{108, 54}, {92, 50}}, {{108, 57}, {92, 53}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.shape));
    TIEVObjectRecord r = Rec(ieskLine, 10, 50, 110, 50);
    r.EndArrow = row.shape;
    r.ArrowWidth = 10;
    r.ArrowHeight = 20;
    // The probes at y = 54 lie within the triangle, away from its outline, so they need the
    // filling.
    r.BrushStyle = bsSolid;
    auto b = Draw(r);
    for (const TPoint& p : row.inside) EXPECT_TRUE(Ink(*b, p.X, p.Y)) << p.X << "," << p.Y;
    for (const TPoint& p : row.outside) EXPECT_FALSE(Ink(*b, p.X, p.Y)) << p.X << "," << p.Y;
    // Nothing at the start, which has no arrow.
    EXPECT_FALSE(Ink(*b, 12, 53));
  }
}

TEST_F(VectDrawTest, BoxesAndEllipsesReachTheSecondCornerInclusive) {
  struct Row {
    uint8_t kind;
    std::vector<TPoint> on, off;
  };
  // The platform's own rectangle and ellipse calls stop one pixel before the right and bottom
  // coordinates. A box to (30, 20) must still have ink at x = 30 and y = 20, and none at 31 or 21.
  // The points in the middle stay white because the brush is clear, and (11, 11) lies in the
  // ellipse's box but outside its curve.
  const Row rows[] = {
      {ieskBox, {{10, 10}, {30, 20}, {10, 20}, {30, 10}, {20, 10}, {20, 20}}, {{31, 15}, {20, 21}, {20, 15}, {9, 15}}},
      {ieskEllipse, {{10, 20}, {50, 20}, {30, 10}, {30, 30}}, {{11, 11}, {49, 29}, {30, 20}, {51, 20}, {30, 31}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(int(row.kind));
    auto b = Draw(Rec(row.kind, 10, 10, row.kind == ieskBox ? 30 : 50, row.kind == ieskBox ? 20 : 30));
    for (const TPoint& p : row.on) EXPECT_TRUE(Ink(*b, p.X, p.Y)) << p.X << "," << p.Y;
    for (const TPoint& p : row.off) EXPECT_FALSE(Ink(*b, p.X, p.Y)) << p.X << "," << p.Y;
  }
}

TEST_F(VectDrawTest, ArcsRunFromArcStartToArcEnd) {
  // Box (10, 10)-(110, 110): centre (60, 60), half sizes 50.
  struct Row {
    double start, end;
    std::vector<TPoint> on, off;
  };
  // Angles are in radians and grow clockwise on screen, since y points down, while the arc is
  // drawn the other way round. Exchanging start and end therefore gives the complementary piece.
  // The diagonal probe comes from 60 + 50 * cos(pi/4) = 95.4, taken as 95.
  const Row rows[] = {
      // Counter-clockwise on screen from the right (0) to the bottom (pi/2):
      // over the top and the left, not through the lower right quarter.
      {0, kPi / 2, {{60, 10}, {10, 60}, {110, 60}}, {{95, 95}}},
      // From the bottom to the right: only the lower right quarter.
      {kPi / 2, 0, {{95, 95}}, {{60, 10}, {10, 60}}},
      // The whole turn is the whole outline.
      {0, 2 * kPi, {{60, 10}, {10, 60}, {110, 60}, {60, 110}, {95, 95}, {25, 25}}, {{60, 60}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    TIEVObjectRecord r = Rec(ieskArc, 10, 10, 110, 110);
    r.ArcStart = row.start;
    r.ArcEnd = row.end;
    auto b = Draw(r);
    // Looks at the 3 x 3 pixels around a point, because the curve may be rounded to a neighbouring
    // pixel. For the points that must stay off this is the stricter reading: the whole block has
    // to be white.
    auto near = [&](TPoint p) {
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (Ink(*b, p.X + dx, p.Y + dy)) return true;
      return false;
    };
    for (const TPoint& p : row.on) EXPECT_TRUE(near(p)) << p.X << "," << p.Y;
    for (const TPoint& p : row.off) EXPECT_FALSE(near(p)) << p.X << "," << p.Y;
  }
}

TEST_F(VectDrawTest, RulerTicksFallEveryTenthOfAUnit) {
  // 100 pixels to the unit (MeasureScale 0.01): a tick every 10 pixels from
  // x = 10, 6 long, 8 at every 5th, 12 at every 10th, below the line.
  auto v = View();
  v->SetMeasureScale(0.01);
  TIEVObjectRecord r = Rec(ieskRuler, 10, 50, 110, 50);
  r.RulerStyle = 0;
  r.RulerUnit = ieuPIXELS;
  v->AddObjectCopy(r);
  auto b = White(140, 120);
  v->DrawObjectsToBitmap(*b, false);
  // The ticks at both ends are left out, being the long ones.
  for (int32_t k = 1; k < 10; ++k) {
    SCOPED_TRACE(k);
    const int32_t x = 10 + 10 * k, len = k == 5 ? 8 : 6;
    // A tick of length len covers the rows 50 to 50 + len - 1. At k = 1 that is x = 20 with ink at
    // y = 55 and none at 57; at k = 5 it is x = 60 with ink at 57 and none at 59.
    EXPECT_TRUE(Ink(*b, x, 50 + len - 1));
    EXPECT_FALSE(Ink(*b, x, 50 + len + 1));
    EXPECT_FALSE(Ink(*b, x + 5, 53));  // between ticks
  }
  EXPECT_TRUE(Ink(*b, 10, 50 + 11));  // the first, labelled tick
}

TEST_F(VectDrawTest, AFineRulerScaleDrawsAtMostOneTickPerTwoPixels) {
  // In pixels at 100 % a tenth of a unit is 0.1 pixel; a huge scale makes it
  // smaller still. Drawing ends, and ticks stay apart.
  for (double scale : {1.0, 1e6, 1e15}) {
    SCOPED_TRACE(scale);
    auto v = View();
    v->SetMeasureScale(scale);
    TIEVObjectRecord r = Rec(ieskRuler, 10, 50, 110, 50);
    r.RulerStyle = 0;
    v->AddObjectCopy(r);
    auto b = White(140, 120);
    v->DrawObjectsToBitmap(*b, false);
    EXPECT_TRUE(Ink(*b, 60, 50));  // the line itself
    int32_t run = 0, longest = 0;
    for (int32_t x = 12; x < 108; ++x) {
      // Row 53 lies below the line and within even the shortest tick. Two inked neighbours there
      // would make a run of 2, so a longest run of 1 means that at least one white column
      // separates any two ticks.
      run = Ink(*b, x, 53) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 1);
  }
}

TEST_F(VectDrawTest, EdgeCasesThatDrawNothing) {
  struct Row {
    const char* name;
    TIEVObjectRecord r;
  };
  TIEVObjectRecord flat = Rec(ieskPolyline, 10, 10, 60, 60);
  // Equal points span a box without width or height, so a scale computed as object size over
  // points size would have zero as its divisor.
  flat.Points = {{5, 5}, {5, 5}, {5, 5}};
  flat.PointsBox = TRect{5, 5, 5, 5};
  TIEVObjectRecord ruler = Rec(ieskRuler, 40, 40, 40, 40);
  TIEVObjectRecord nanArc = Rec(ieskArc, 10, 10, 60, 60);
  nanArc.ArcStart = std::numeric_limits<double>::quiet_NaN();
  TIEVObjectRecord hidden = Rec(ieskBox, 10, 10, 60, 60);
  // Leaves out ievfVisible, which Rec() sets.
  hidden.Flags = ievfSelectable;
  TIEVObjectRecord path = Rec(ieskText, 10, 10, 110, 40);
  path.Text = "abc";
  // A single point gives a path of no length, along which no character can be placed.
  path.PathPoints = {{0.5, 0.5}};
  const Row rows[] = {{"polyline of equal points", flat},
                      {"ruler of length 0", ruler},
                      {"arc with a NaN angle", nanArc},
                      {"invisible box", hidden},
                      {"path text of one point", path}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto b = Draw(row.r);
    auto white = White(140, 120);
    EXPECT_TRUE(Same(*b, *white));
  }
}

TEST_F(VectDrawTest, PolylinesScaleTheirPointsIntoTheBoxAndCacheClientPoints) {
  auto v = View();
  TIEVObjectRecord r = Rec(ieskPolyline, 20, 20, 60, 40);
  // Points in their own coordinates, box (0, 0)-(10, 10): scaled by 4 and 2.
  r.Points = {{0, 0}, {10, 0}, {10, 10}};
  // The point (10, 0) lands on 20 + 10 * 4 = 60, 20 + 0 * 2 = 20, and (10, 10) on (60, 40). The
  // trace thus runs along the top of the object's box and down its right side.
  r.PointsBox = TRect{0, 0, 10, 10};
  const int32_t h = v->AddObjectCopy(r);
  auto b = White(140, 120);
  v->DrawObjectsToBitmap(*b, false);
  EXPECT_TRUE(Ink(*b, 40, 20));
  EXPECT_TRUE(Ink(*b, 60, 30));
  // This is the middle between the last point (60, 40) and the first (20, 20), so ink here would
  // mean that the polyline had been closed.
  EXPECT_FALSE(Ink(*b, 40, 30));
  // Read after the drawing, which fills the cache. Drawn unmapped at 100 %, the cached points
  // equal the bitmap's coordinates.
  const auto& cache = v->GetObjectRecord(h)->ClientPoints;
  ASSERT_EQ(cache.size(), 3u);
  EXPECT_EQ(cache[2], (TPoint{60, 40}));
}

TEST_F(VectDrawTest, AnAngleWritesItsDegreesAtTheVertex) {
  // Arms up and left from the vertex (60, 60): a right angle, whichever way
  // round it is measured once the reflex value is folded back.
  auto v = View();
  v->AngleReflex = true;
  TIEVObjectRecord r = Rec(ieskAngle, 0, 0, 0, 0);
  // The vertex is the middle one of the three points; the outer two are the ends of the arms.
  r.AnglePoints = {TPoint{60, 10}, TPoint{60, 60}, TPoint{10, 60}};
  r.LogFont->SetHeight(14);
  v->AddObjectCopy(r);
  auto b = White(140, 120);
  v->DrawObjectsToBitmap(*b, false);
  // The text starts at the vertex itself. The two bytes after the number are the degree sign in
  // UTF-8.
  auto own = OwnText(140, 120, 14, "90.00\xC2\xB0", 60, 60, TRect{0, 0, 140, 120});
  // Right of and below the vertex only the text lies.
  for (int32_t y = 61; y < 100; ++y)
    for (int32_t x = 61; x < 140; ++x) ASSERT_EQ(Ink(*b, x, y), Ink(*own, x, y)) << x << "," << y;
  // Two blank areas would pass the comparison above as well, so the expected text must have left
  // ink there.
  EXPECT_FALSE(InkColumns(*own, 61, 61, 140, 100).empty());
  EXPECT_TRUE(Ink(*b, 60, 30));  // an arm
}

TEST_F(VectDrawTest, AHandledBeforeEventReplacesTheDrawing) {
  for (bool handled : {false, true}) {
    SCOPED_TRACE(handled);
    auto v = View();
    TIEVObjectRecord r = Rec(ieskBox, 10, 10, 30, 20);
    const int32_t h = v->AddObjectCopy(r);
    int32_t before = 0, after = 0;
    TRect seen{};
    // The last argument is the handler's answer: set to true, it suppresses the object's own
    // drawing. The same value then reaches the after event, which is raised in both cases.
    v->OnBeforeDrawObject = [&](TObject*, int32_t hobj, TBitmap*, TRect& box, bool, bool& done) {
      ++before;
      seen = box;
      EXPECT_EQ(hobj, h);
      done = handled;
    };
    v->OnAfterDrawObject = [&](TObject*, int32_t, TBitmap*, TRect&, bool, bool& done) {
      ++after;
      EXPECT_EQ(done, handled);
    };
    auto b = White(60, 40);
    v->DrawObjectsToBitmap(*b, false);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    // The event receives the plain corners of the object, without the extra pixel that makes the
    // second corner inclusive on screen.
    EXPECT_EQ(seen, (TRect{10, 10, 30, 20}));
    EXPECT_EQ(Ink(*b, 10, 15), !handled);
  }
}

// ---------------------------------------------------------------- translucency

TEST_F(VectDrawTest, ATranslucentTextGoesThroughTheWorkBitmapAndBlends) {
  // In the order blue, green, red: blue 40, green 200, red 90.
  const TRGB under{40, 200, 90};
  for (int32_t transparency : {128, 255}) {
    SCOPED_TRACE(transparency);
    auto v = View();
    TIEVObjectRecord r = Rec(ieskText, 10, 10, 110, 40);
    r.Text = "W";
    r.Transparency = transparency;
    r.BrushStyle = bsSolid;
    r.BrushColor = 0x204060;  // red 0x60, green 0x40, blue 0x20
    r.PenStyle = psClear;
    v->AddObjectCopy(r);
    auto b = std::make_unique<TIEBitmap>();
    b->Allocate(140, 60, ie24RGB);
    b->SetLocation(ieTBitmap);
    for (int32_t y = 0; y < 60; ++y)
      for (int32_t x = 0; x < 140; ++x) b->SetPixel24(x, y, under);
    v->DrawObjectsToBitmap(*b, false);
    const TRGB p = b->GetPixel24(105, 12);  // inside the box, away from the letter
    // At 128 the green channel is (64 * 128 + 200 * 127) / 255 = 131.7, which integer division
    // makes 131; the tolerance of 1 allows for a blend that rounds up to 132. At 255 the formula
    // returns the brush colour unchanged.
    auto blend = [&](int32_t s, int32_t d) { return (s * transparency + d * (255 - transparency)) / 255; };
    EXPECT_NEAR(p.r, blend(0x60, under.r), 1);
    EXPECT_NEAR(p.g, blend(0x40, under.g), 1);
    EXPECT_NEAR(p.b, blend(0x20, under.b), 1);
    // Only the translucent one needed the work bitmap.
    EXPECT_EQ(v->WorkBitmap() != nullptr, transparency == 128);
    // Outside the object's box the background must come through exactly, also when the work bitmap
    // was copied back.
    EXPECT_TRUE(b->GetPixel24(120, 50) == under);
  }
}

TEST_F(VectDrawTest, WithoutTheEngineAntialiasingDrawsTwiceTheSizeAndHalves) {
  // The test's own drawing: the object at twice its coordinates and pen,
  // in plain pixels, averaged over 2 x 2 blocks.
  TIEVObjectRecord r = Rec(ieskEllipse, 10, 12, 50, 40);
  auto v = View();
  v->AddObjectCopy(r);
  auto b = White(70, 60);
  v->DrawObjectsToBitmap(*b, true);

  TIEVObjectRecord big = Rec(ieskEllipse, 20, 24, 100, 80);
  big.PenWidth = 2;
  // The canvas is doubled along with the object, so each pixel of the 70 x 60 bitmap has exactly
  // one 2 x 2 block here.
  auto twice = Draw(big, 140, 120);
  int32_t differing = 0, inked = 0;
  for (int32_t y = 0; y < 60; ++y)
    for (int32_t x = 0; x < 70; ++x) {
      int32_t sum[3] = {0, 0, 0};
      for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 2; ++i) {
          const TRGB q = twice->GetPixel24(2 * x + i, 2 * y + j);
          sum[0] += q.r, sum[1] += q.g, sum[2] += q.b;
        }
      const TRGB p = b->GetPixel24(x, y);
      if (std::abs(p.r - sum[0] / 4) > 2 || std::abs(p.g - sum[1] / 4) > 2 || std::abs(p.b - sum[2] / 4) > 2)
        ++differing;
      if (!(p == TRGB{255, 255, 255})) ++inked;
    }
  EXPECT_EQ(differing, 0);
  // Two blank bitmaps would agree everywhere, so a minimum of ink is required too.
  EXPECT_GT(inked, 50);
  // Grey levels show that it was reduced, not drawn at the size.
  bool partial = false;
  // Green is 0 in the red pen and 255 in the white ground. A block with one red pixel averages to
  // 3 * 255 / 4 = 191, a value that only the reduction can produce here.
  for (int32_t x = 0; x < 70 && !partial; ++x)
    for (int32_t y = 0; y < 60 && !partial; ++y) partial = b->GetPixel24(x, y).g > 0 && b->GetPixel24(x, y).g < 255;
  EXPECT_TRUE(partial);
}

// ---------------------------------------------------------------- text

TEST_F(VectDrawTest, AStoredHeightOfZeroDrawsAsTheBoxHeight) {
  TIEVObjectRecord zero = Rec(ieskText, 10, 10, 130, 40);
  zero.Text = "Hig";
  zero.PenStyle = psClear;
  TIEVObjectRecord thirty = zero;
  // The box runs from y = 10 to 40, hence 30.
  thirty.LogFont->SetHeight(30);
  auto a = Draw(zero), b = Draw(thirty);
  EXPECT_TRUE(Same(*a, *b));
  // Guards against both drawings being equal because both are empty.
  EXPECT_FALSE(Same(*a, *White(140, 120)));
}

TEST_F(VectDrawTest, ZoomTwoHundredDoublesTheFontHeight) {
  // Drawn at F = 2 the zoom is 2: a stored 12 draws as our own 24.
  auto v = View();
  TIEVObjectRecord r = Rec(ieskText, 5, 5, 65, 25);
  r.Text = "Hallo";
  r.PenStyle = psClear;
  r.LogFont->SetHeight(12);
  const int32_t h = v->AddObjectCopy(r);
  auto b = White(140, 60);
  // DrawObject() takes a TBitmap, so the pixels are moved into one before the call and read back
  // with SyncFromVclBitmap() after it.
  b->SetLocation(ieTBitmap);
  ASSERT_TRUE(v->DrawObject(*v->GetObjectRecord(h), h, -1, false, 2, nullptr, false, false, *b->GetVclBitmap()));
  b->SyncFromVclBitmap();
  int32_t H = 0;
  const int32_t W = TextWidthOf(24, "Hallo", &H);
  // At F = 2 the box (5, 5)-(65, 25) becomes (10, 10)-(130, 50). Its height of 40 is what the text
  // is centred in, and the clip ends at 131 and 51 so that the second corner is still included.
  const int32_t vOff = (40 - H) / 2;
  auto own = OwnText(140, 60, 24, "Hallo", 10, 10 + vOff, TRect{10, 10, 131, 51});
  EXPECT_TRUE(Same(*b, *own));
  // Glyph widths need not double exactly with the height, so it is enough that the text is clearly
  // wider than at 12.
  EXPECT_GT(W, TextWidthOf(12, "Hallo") * 3 / 2);
}

TEST_F(VectDrawTest, RightAlignedTextEndsThePenMarginEarly) {
  // Pen width 2 at 100 %: the margin is round(1 * (2 + 1)) = 3 pixels.
  TIEVObjectRecord r = Rec(ieskText, 10, 10, 130, 40);
  r.Text = "Ende";
  r.TextAlign = 1;
  r.PenWidth = 2;
  r.PenColor = kRed;
  r.LogFont->SetHeight(16);
  auto b = Draw(r);
  int32_t H = 0;
  const int32_t W = TextWidthOf(16, "Ende", &H);
  // The box is 120 wide and 30 high: the text is pushed right by the space left over, then back by
  // the margin of 3, and centred vertically.
  const int32_t x = 10 + (120 - W) - 3, y = 10 + (30 - H) / 2;
  auto own = OwnText(140, 120, 16, "Ende", x, y, TRect{10, 10, 131, 41});
  // Compare the glyphs inside the frame.
  const auto got = InkColumns(*b, 13, 13, 128, 38), want = InkColumns(*own, 13, 13, 128, 38);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got, want);
  EXPECT_EQ(want.back() < 130 - 3, true);
}

TEST_F(VectDrawTest, PathTextPlacesCharactersByArcLength) {
  // A straight path of length 100 along y = 25: four characters every 25
  // pixels, the first at the path's start, each centred on its point.
  TIEVObjectRecord r = Rec(ieskText, 10, 10, 110, 40);
  r.Text = "IIII";
  // Path points are fractions of the box: 0 and 1 across become x = 10 and 110, and 0.5 down
  // becomes 10 + 0.5 * 30 = 25.
  r.PathPoints = {{0, 0.5}, {1, 0.5}};
  r.PenStyle = psClear;
  r.LogFont->SetHeight(16);
  auto b = Draw(r);
  std::vector<int32_t> centres;
  // The first letter is centred on x = 10 and so reaches out of the box to the left; the search
  // therefore starts at column 0.
  const auto cols = InkColumns(*b, 0, 0, 140, 60);
  for (size_t i = 0; i < cols.size();) {
    size_t j = i;
    while (j + 1 < cols.size() && cols[j + 1] == cols[j] + 1) ++j;
    centres.push_back((cols[i] + cols[j]) / 2);
    i = j + 1;
  }
  ASSERT_EQ(centres.size(), 4u);
  // The spacing is the length divided by the number of characters, 100 / 4, giving 10, 35, 60 and
  // 85. The end of the path at 110 gets no letter.
  for (int32_t k = 0; k < 4; ++k) EXPECT_NEAR(centres[size_t(k)], 10 + 25 * k, 1) << k;
}

TEST_F(VectDrawTest, LabelsStoreTheirBoundsInObjectCoordinates) {
  auto v = View();
  TIEVObjectRecord r = Rec(ieskLabelLine, 20, 20, 100, 80);
  r.Text = "Label";
  r.LabelPosition = 1;
  r.LabelShape = 1;
  r.LabelBrushColor = 0xFFFF00;
  r.LabelBrushStyle = bsSolid;
  r.LogFont->SetHeight(14);
  const int32_t h = v->AddObjectCopy(r);
  auto b = White(200, 140);
  // The bounds are worked out while drawing, so the record is checked only afterwards.
  v->DrawObjectsToBitmap(*b, false);
  int32_t H = 0;
  const int32_t W = TextWidthOf(14, "Label", &H);
  // Anchored at the second point, which lies right of and below the first.
  EXPECT_EQ(v->GetObjectRecord(h)->LabelBounds, (TRect{100, 80, 100 + W, 80 + H}));
  // The last pixel inside the bounds may show the cyan label brush or the red pen of the label's
  // frame.
  EXPECT_TRUE(b->GetPixel24(100 + W - 1, 80 + H - 1) == (TRGB{255, 255, 0}) ||
              b->GetPixel24(100 + W - 1, 80 + H - 1) == (TRGB{0, 0, 255}));
}

// ---------------------------------------------------------------- images and layers

TEST_F(VectDrawTest, DrawingIntoAGreyImageKeepsItsFormat) {
  auto v = View();
  TIEBitmap* image = v->GetIEBitmap();
  ASSERT_TRUE(image->Allocate(60, 40, ie8g));
  image->Fill(200);
  TIEVObjectRecord r = Rec(ieskBox, 10, 10, 30, 20);
  r.PenColor = 0;
  r.BrushColor = 0;
  r.BrushStyle = bsSolid;
  v->AddObjectCopy(r);
  v->DrawObjectsIntoImage(false);
  // Asked for again after the drawing, so that the checks do not rest on the pointer taken before
  // it.
  image = v->GetIEBitmap();
  EXPECT_EQ(image->GetPixelFormat(), ie8g);
  // With one byte to a pixel the index into the row is x itself: (20, 15) lies in the filled black
  // box, (5, 5) outside it.
  EXPECT_EQ(static_cast<uint8_t*>(image->GetScanline(15))[20], 0);
  EXPECT_EQ(static_cast<uint8_t*>(image->GetScanline(5))[5], 200);
}

TEST_F(VectDrawTest, AnObjectOnALayerIsCoveredByLaterLayers) {
  TForm* form = MakeForm(Rect(20, 20, 220, 180), clBlack);
  // This test needs a shown window, because the covering of layers is checked on the pixels of the
  // control and not on a bitmap.
  auto* v = new TVovidErVect(form);
  v->SetBorderStyle(bsNone);
  v->SetScrollBars(ssNone);
  v->SetLegacyBitmap(false);
  v->SetBackground(clBlack);
  v->SetBounds(0, 0, 200, 160);
  v->SetParent(form);
  v->SetObjAntialias(false);
  form->Show();
  Pump();
  // Each FillSolid() fills the layer added just before it, so the calls must keep alternating with
  // AddLayer().
  FillSolid(v, 100, 100, TRGB{0, 255, 0});       // layer 0: green
  v->AddLayer();
  FillSolid(v, 100, 100, TRGB{255, 0, 0});       // layer 1: blue
  v->AddLayer();
  FillSolid(v, 50, 100, TRGB{0, 0, 0});          // layer 2: the object's layer, black
  v->AddLayer();
  FillSolid(v, 20, 100, TRGB{255, 255, 255});    // layer 3: white, over the left part
  v->ObjectsOnLayers = true;
  TIEVObjectRecord r = Rec(ieskBox, 0, 40, 40, 60);
  r.BrushStyle = bsSolid;
  // The box covers x from 0 to 40 and layer 3 only x below 20. The object is thus half covered,
  // and one drawing shows both outcomes.
  r.Layer = 2;
  v->AddObjectCopy(r);
  v->Update();
  v->Invalidate();
  Pump();
  // The image is smaller than the control, so its offset inside the control is added to reach
  // image coordinates.
  const int32_t ox = v->ImageOffsetX(), oy = v->ImageOffsetY();
  // Right of layer 3 the red box is drawn over layers 0 to 2.
  EXPECT_EQ(Pixel(v, ox + 30, oy + 50), 0xFF0000u);
  // Under layer 3 the white layer covers it.
  EXPECT_EQ(Pixel(v, ox + 10, oy + 50), 0xFFFFFFu);
  // Off the object, layer 2 shows.
  EXPECT_EQ(Pixel(v, ox + 30, oy + 20), 0x000000u);
}

// ---------------------------------------------------------------- grips

TEST_F(VectDrawTest, GripGeometryByKind) {
  auto v = View();
  v->SetBounds(0, 0, 200, 200);
  FillSolid(v.get(), 100, 100, TRGB{0, 0, 0});
  // At 100 % a side from 10 to 31 has no whole middle, so the midpoints expected below also fix
  // the integer halving.
  const int32_t box = v->AddObjectCopy(Rec(ieskBox, 10, 20, 31, 41));
  const int32_t line = v->AddObjectCopy(Rec(ieskLine, 10, 20, 31, 41));
  TIEVObjectRecord a = Rec(ieskAngle, 0, 0, 0, 0);
  // The third point is unset, as in an angle still being drawn, and gets no grip.
  a.AnglePoints = {TPoint{1, 2}, TPoint{3, 4}, TPoint{IEV_UNSET_POINT, IEV_UNSET_POINT}};
  const int32_t angle = v->AddObjectCopy(a);
  auto codes = [&](int32_t h) {
    std::vector<int32_t> c;
    for (auto& g : v->ObjectGripPoints(h)) c.push_back(g.Grip);
    return c;
  };
  EXPECT_EQ(codes(box), (std::vector<int32_t>{1, 2, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(codes(line), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(codes(angle), (std::vector<int32_t>{10, 11}));
  v->CenterGrip = true;
  EXPECT_EQ(codes(line), (std::vector<int32_t>{1, 2, 3}));
  const TRect c = v->ObjectClientBox(box);
  const auto grips = v->ObjectGripPoints(box);
  // Index 4 holds grip 6, the middle of the left edge. Switching on CenterGrip adds grip 3 at the
  // end of the list, so the earlier indexes do not shift.
  EXPECT_EQ(grips[4].Center, (TPoint{c.Left, (c.Top + c.Bottom) / 2}));
  EXPECT_EQ(grips.back().Center, (TPoint{(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2}));
}

// ---------------------------------------------------------------- bad input

TEST_F(VectDrawTest, BadInputDrawsSomethingDefinedOrNothing) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  std::vector<std::pair<const char*, TIEVObjectRecord>> rows;
  for (uint8_t kind : {ieskLine, ieskBox, ieskEllipse, ieskArc, ieskText, ieskRuler, ieskMemo, ieskLabelLine,
                       ieskBitmap}) {
    // The width here is kMax - kMin = 4294967295, which does not fit into 32 bits, so sizes and
    // middles computed in int32_t would overflow.
    TIEVObjectRecord r = Rec(kind, kMin, kMin + 1, kMax, kMax - 1);
    r.Text = "far";
    r.EndArrow = 2;
    r.ArrowWidth = kMax;
    r.ArrowHeight = kMax;
    rows.emplace_back("near the limits", r);
  }
  for (int32_t w : {0, 1000000}) {
    TIEVObjectRecord r = Rec(ieskLine, 10, 10, 50, 50);
    r.PenWidth = w;
    rows.emplace_back("pen width", r);
    // The row before holds its own copy of the record, so changing the kind now leaves that line
    // as it was.
    r.Kind = ieskBox;
    rows.emplace_back("pen width box", r);
  }
  rows.emplace_back("zero-size box", Rec(ieskBox, 20, 20, 20, 20));
  TIEVObjectRecord many = Rec(ieskPolyline, 0, 0, 100, 100);
  // A long wavy trace of short steps, as a hand-drawn outline would be.
  for (int32_t i = 0; i < 100000; ++i) many.Points.push_back(TPoint{i / 100, (i * 7) % 10});
  many.PointsBox = TRect{0, 0, 999, 9};
  rows.emplace_back("polyline of 10^5 points", many);
  TIEVObjectRecord memo = Rec(ieskMemo, 10, 10, 100, 60);
  memo.Text = "abc";
  // One index for each of the three characters. The record is given no formats, so even index 0
  // points past the list.
  memo.CharFormats = std::vector<int32_t>{0, 7, 1000000};
  rows.emplace_back("memo formats past the list", memo);
  TIEVObjectRecord nofont = Rec(ieskText, 10, 10, 100, 40);
  nofont.Text = "no font";
  nofont.LogFont.reset();
  rows.emplace_back("text without a font", nofont);
  TIEVObjectRecord nanArc = Rec(ieskArc, 10, 10, 60, 60);
  nanArc.ArcEnd = std::numeric_limits<double>::infinity();
  rows.emplace_back("arc with an infinite angle", nanArc);
  for (auto& [name, r] : rows) {
    SCOPED_TRACE(name);
    auto v = View();
    const int32_t h = v->AddObjectCopy(r);
    auto b = White(140, 120);
    v->DrawObjectsToBitmap(*b, false);
    // Supersampled too, except the long trace: the platform's wide strokes
    // take their time per segment, which is no question of bad input.
    if (r.Points.size() < 1000) v->DrawObjectsToBitmap(*b, true);
    EXPECT_EQ(b->GetWidth(), 140);
    // What was drawn lies in a rectangle that is ordered or still empty.
    const TRect d = v->GetObjectRecord(h)->DrawnBounds;
    EXPECT_TRUE((d.Left <= d.Right && d.Top <= d.Bottom) || d.Left == 2000000000);
  }
}

}  // namespace

// ---------------------------------------------------------------- editing in place

namespace {

// The editors need a window that can take the focus and receive keys, so these tests work on a
// view in a shown form. The engine setting stays as the base fixture leaves it.
class VectEditTest : public VectTest {
protected:
  TVovidErVect* MakeVect() {
    TForm* form = MakeForm(Rect(20, 20, 320, 220), clBlack);
    auto* v = new TVovidErVect(form);
    v->SetBorderStyle(bsNone);
    v->SetScrollBars(ssNone);
    v->SetLegacyBitmap(false);
    v->SetBounds(0, 0, 300, 200);
    v->SetParent(form);
    form->Show();
    Pump();
    FillSolid(v, 200, 150, TRGB{255, 255, 255});
    return v;
  }
  static int32_t AddText(TVovidErVect* v, const std::string& text, uint8_t autoSize, uint8_t editable = 1) {
    TIEVObjectRecord r;
    r.Kind = ieskText;
    r.X1 = 10, r.Y1 = 10, r.X2 = 110, r.Y2 = 30;
    r.Flags = 15;
    r.Transparency = 255;
    r.Text = text;
    r.AutoSize = autoSize;
    r.Editable = editable;
    TIEVLogFont f;
    f.SetFaceName("Arial");
    f.SetHeight(14);
    r.LogFont = f;
    return v->AddObjectCopy(r);
  }
  // Takes the font from the editor in use, so that the widths are those of the font the user is
  // typing in, whatever zoom it was made for.
  static int32_t Width(TFont* font, const std::string& s) {
    TBitmap b(1, 1);
    b.Canvas()->Font()->Assign(font);
    return b.Canvas()->TextWidth(s);
  }
};

TEST_F(VectEditTest, EnterConfirmsTheTypedText) {
  TVovidErVect* v = MakeVect();
  const int32_t h = AddText(v, "", 0);
  int32_t activated = 0, deactivated = 0, changed = 0;
  v->OnActivateTextEdit = [&](TObject*) { ++activated; };
  v->OnDeactivateTextEdit = [&](TObject*) { ++deactivated; };
  v->OnVectorialChanged = [&](TObject*) { ++changed; };
  v->StartTextEdit(h);
  Pump();
  ASSERT_TRUE(v->IsEditingText());
  EXPECT_TRUE(v->TextEditor()->Visible());
  EXPECT_TRUE(v->TextEditor()->Focused());
  // The keys go to the focused window, which is why the focus is checked first, and Pump() then
  // lets the editor process them.
  backend_->Type("Hallo");
  Pump();
  Press(win::VK_RETURN);
  EXPECT_FALSE(v->IsEditingText());
  EXPECT_FALSE(v->TextEditor()->Visible());
  EXPECT_EQ(v->GetObjectRecord(h)->Text, std::optional<std::string>("Hallo"));
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(deactivated, 1);
  // A lower bound, since the number of notifications during typing is left open.
  EXPECT_GE(changed, 1);
  EXPECT_TRUE(v->Focused());
}

TEST_F(VectEditTest, EscapeRestoresTheTextOfBeforeTheEdit) {
  TVovidErVect* v = MakeVect();
  const int32_t h = AddText(v, "Start", 0);
  v->StartTextEdit(h);
  Pump();
  backend_->Type("XY");
  Pump();
  // Shows that the keys did arrive; without a change Escape would have nothing to undo.
  EXPECT_NE(v->TextEditor()->Text(), "Start");
  Press(win::VK_ESCAPE);
  EXPECT_FALSE(v->IsEditingText());
  EXPECT_EQ(v->GetObjectRecord(h)->Text, std::optional<std::string>("Start"));
}

TEST_F(VectEditTest, AutoSizeWidensWhileTypingAndFitsAtTheEnd) {
  TVovidErVect* v = MakeVect();
  const int32_t h = AddText(v, "", 1);
  v->StartTextEdit(h);
  Pump();
  backend_->Type("Breit");
  Pump();
  TFont* font = v->TextEditor()->Font();
  const int32_t W = Width(font, "Breit"), M = Width(font, "M");
  const double zoom = v->ZoomFactorX();
  // While typing, the object keeps room for one more M. Widths are in pixels and are divided by
  // the zoom to get object units. With W = 40, M = 12 and a zoom of 1 the right edge is 10 + 52 =
  // 62, and after Enter it is 50.
  EXPECT_EQ(v->GetObjectRecord(h)->X2, 10 + int32_t(std::trunc((W + M) / zoom)));
  Press(win::VK_RETURN);
  EXPECT_EQ(v->GetObjectRecord(h)->X2, 10 + int32_t(std::trunc(W / zoom)));
}

TEST_F(VectEditTest, AnObjectThatIsNotEditableOpensNoEditor) {
  TVovidErVect* v = MakeVect();
  const int32_t h = AddText(v, "fest", 0, 0);
  int32_t activated = 0;
  v->OnActivateTextEdit = [&](TObject*) { ++activated; };
  v->StartTextEdit(h);
  Pump();
  EXPECT_FALSE(v->IsEditingText());
  EXPECT_FALSE(v->TextEditor()->Visible());
  // The refusal comes before the activation event, so a listener does not hear of an edit that was
  // not opened.
  EXPECT_EQ(activated, 0);
}

TEST_F(VectEditTest, AMemoLendsItsBuffersToTheEditorAndGetsThemBack) {
  TVovidErVect* v = MakeVect();
  TIEVObjectRecord r;
  r.Kind = ieskMemo;
  r.X1 = 10, r.Y1 = 10, r.X2 = 150, r.Y2 = 80;
  r.Flags = 15;
  r.Transparency = 255;
  r.Editable = 1;
  r.Text = "Zeile";
  TIEVLogFont f;
  f.SetFaceName("Arial");
  f.SetHeight(14);
  r.LogFont = f;
  const int32_t h = v->AddObjectCopy(r);
  v->StartTextEdit(h);
  Pump();
  ASSERT_TRUE(v->IsEditingText());
  // During the edit the text is in the editor's buffer and the record's own is empty, so code that
  // reads the record in this state must cope with a text that is not there.
  EXPECT_FALSE(v->GetObjectRecord(h)->Text.has_value());
  EXPECT_EQ(v->MemoEditor()->TextBuffer(), "Zeile");
  Press(win::VK_ESCAPE);
  EXPECT_FALSE(v->IsEditingText());
  // Escape has to hand the buffers back too; otherwise a cancelled edit would leave the object
  // without its text.
  EXPECT_EQ(v->GetObjectRecord(h)->Text, std::optional<std::string>("Zeile"));
  // The record was added without format runs; after the edit it has some.
  EXPECT_FALSE(v->GetObjectRecord(h)->FormatRuns.empty());
}

}  // namespace
