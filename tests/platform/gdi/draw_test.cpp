// Lines, figures, brushes and rectangle fills against the platform's pixel rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "tests/support/surface_png.h"

using namespace win;
using testsupport::RawOf;
using testsupport::TestCanvas;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                   kBlack = RGB(0, 0, 0), kGreen = RGB(0, 255, 0);

// Selects a pen and a brush for the life of the object and deletes them after.
struct Tools {
  // The constructor keeps the objects that were selected before, so the DC can be handed back as
  // it was found. The pen and brush passed in belong to this object from then on, and callers must
  // not delete them.
  HDC dc;
  HGDIOBJ oldPen, oldBrush;
  HPEN pen;
  HBRUSH brush;
  Tools(HDC d, HPEN p, HBRUSH b) : dc(d), pen(p), brush(b) {
    oldPen = SelectObject(dc, pen);
    oldBrush = SelectObject(dc, brush);
  }
  ~Tools() {
    // The old objects go back before the deletes because GDI expects an object to be out of every
    // DC when it is deleted. Some tests pass a stock pen, and deleting a stock object is harmless
    // in GDI.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
};

}  // namespace

TEST(Draw, RectangleCoversLeftTopInclusiveRightBottomExclusive) {
  TestCanvas c(12, 12);
  // Declared after the canvas, so it is destroyed first and its destructor still has a live DC to
  // restore.
  Tools t(c.Dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
  ASSERT_TRUE(Rectangle(c.Dc(), 0, 0, 10, 10));
  testsupport::SavePngIfAsked(c.Bitmap(), "rectangle");
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // With right and bottom at 10 the last covered column and row are 9: (9, 5) is border, (5,
      // 5) is fill and (10, 5) is still background.
      bool inFigure = x < 10 && y < 10;
      bool edge = inFigure && (x == 0 || y == 0 || x == 9 || y == 9);
      uint32_t want = !inFigure ? RawOf(kWhite) : edge ? RawOf(kBlack) : RawOf(kRed);
      ASSERT_EQ(c.Rgb(x, y), want) << x << "," << y;
    }
}

TEST(Draw, NullPenShrinksFiguresByOnePixelAtRightAndBottom) {
  TestCanvas c(12, 12);
  Tools t(c.Dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(kRed));
  ASSERT_TRUE(Rectangle(c.Dc(), 0, 0, 10, 10));
  // Column 9 and row 9, which hold the border when there is a real pen, must stay white here, so
  // the fill ends at 8.
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) ASSERT_EQ(c.Rgb(x, y), (x < 9 && y < 9) ? RawOf(kRed) : RawOf(kWhite)) << x << "," << y;
}

TEST(Draw, LineToDrawsStartExcludesEndAndOnePixelPerMajorStep) {
  // The cases cover both directions along each axis, exact diagonals, and a shallow and a steep
  // slope. The two ends of a case must differ, because the slope formulas below divide by the
  // longer distance.
  struct Case {
    TPoint a, b;
  } cases[] = {{{0, 0}, {9, 0}}, {{9, 4}, {0, 4}}, {{3, 0}, {3, 9}}, {{0, 0}, {7, 7}},
               {{1, 1}, {11, 4}}, {{10, 9}, {2, 1}}, {{2, 11}, {5, 0}}};
  for (const Case& k : cases) {
    // A fresh canvas for each case keeps the pixel count to one line. No pen is selected, so the
    // DC's default black pen draws and a value of 0 means a drawn pixel.
    TestCanvas c(14, 14);
    MoveToEx(c.Dc(), k.a.X, k.a.Y, nullptr);
    ASSERT_TRUE(LineTo(c.Dc(), k.b.X, k.b.Y));
    int dx = std::abs(k.b.X - k.a.X), dy = std::abs(k.b.Y - k.a.Y);
    int drawn = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) drawn += c.Rgb(x, y) == 0;
    // For (1,1) to (11,4) dx is 10 and dy is 3, so ten pixels are expected: one for each column
    // from 1 to 10, with the end point left out.
    EXPECT_EQ(drawn, std::max(dx, dy)) << k.a.X << "," << k.a.Y << " -> " << k.b.X << "," << k.b.Y;
    EXPECT_EQ(c.Rgb(k.a.X, k.a.Y), 0u);
    EXPECT_EQ(c.Rgb(k.b.X, k.b.Y), RawOf(kWhite));
    // Every pixel lies within half a pixel of the ideal line, measured across the major axis.
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 14; ++x) {
        if (c.Rgb(x, y)) continue;
        if (dx >= dy) {
          // The cast makes the whole expression floating point. On the line (1,1) to (11,4),
          // column 6 gives 1 + 5 * 3 / 10 = 2.5, so row 2 and row 3 are both accepted.
          double ideal = k.a.Y + double(x - k.a.X) * (k.b.Y - k.a.Y) / (k.b.X - k.a.X);
          EXPECT_LE(std::abs(y - ideal), 0.5) << x << "," << y;
        } else {
          // Steep lines swap the roles of x and y. The divisor can't be zero here, since dy is
          // greater than dx.
          double ideal = k.a.X + double(y - k.a.Y) * (k.b.X - k.a.X) / (k.b.Y - k.a.Y);
          EXPECT_LE(std::abs(x - ideal), 0.5) << x << "," << y;
        }
      }
    POINT cur;
    GetCurrentPositionEx(c.Dc(), &cur);
    // The current position moves to the end point although that pixel is not painted, so a
    // following LineTo would start there and fill it.
    EXPECT_EQ(cur, k.b);
  }
}

TEST(Draw, NotRopTwiceRestoresEveryPixel) {
  TestCanvas c(40, 40);
  // The gradient gives neighbouring pixels different values, so a misplaced write shows up. x ^ y
  // reaches 63, and 63 << 19 is 0x01F80000, so some pixels have a bit set in the top byte too.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) c.At(x, y) = uint32_t(x * 6 + (y * 5 << 8) + ((x ^ y) << 19));
  const auto before = c.Pixels();
  Tools t(c.Dc(), CreatePen(PS_SOLID, 1, kRed), CreateHatchBrush(HS_DIAGCROSS, kBlue));
  // R2_NOT inverts the destination whatever the pen or brush colour. Figures may overlap within a
  // pass: a pixel flipped n times by the first pass is flipped n times again by the second, and 2n
  // flips cancel out.
  SetROP2(c.Dc(), R2_NOT);
  POINT star[] = {{20, 2}, {30, 36}, {2, 14}, {38, 14}, {9, 36}};
  auto drawAll = [&] {
    Rectangle(c.Dc(), 1, 1, 15, 12);
    Ellipse(c.Dc(), 18, 3, 37, 17);
    RoundRect(c.Dc(), 3, 20, 17, 38, 6, 6);
    Polygon(c.Dc(), star, 5);
    // The start point is set on every pass because LineTo moves it; without this the second pass
    // would draw a different line and not undo the first.
    MoveToEx(c.Dc(), 0, 39, nullptr);
    LineTo(c.Dc(), 39, 21);
  };
  drawAll();
  // Pixels are stored row by row, 40 to a row, so (1, 1) is index 41. It is the rectangle's
  // top-left corner and no other figure reaches it, so one pass flips it once.
  EXPECT_EQ(c.At(1, 1), ~before[size_t(1 * 40 + 1)]);  // a pen pixel is inverted, alpha included
  // Without this check, drawing nothing at all would pass the comparison after the second pass.
  EXPECT_NE(c.Pixels(), before);
  drawAll();
  EXPECT_EQ(c.Pixels(), before);
}

TEST(Draw, EllipseIsSymmetricAndTouchesItsBounds) {
  const TSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {8, 8}, {9, 4}, {16, 11}, {25, 25}, {30, 7}};
  for (TSize sz : sizes) {
    TestCanvas c(40, 40);
    Tools t(c.Dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kRed));
    // r and b are exclusive, as in the Ellipse call, so a width of 8 covers columns 3 to 10.
    const int l = 3, tp = 4, r = l + sz.cx, b = tp + sz.cy;
    ASSERT_TRUE(Ellipse(c.Dc(), l, tp, r, b));
    bool touchesLeft = false, touchesTop = false;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        uint32_t v = c.Rgb(x, y);
        if (x < l || x >= r || y < tp || y >= b) {
          ASSERT_EQ(v, RawOf(kWhite)) << sz.cx << "x" << sz.cy << " at " << x << "," << y;
          continue;
        }
        // The mirror of column x is l + r - 1 - x; the -1 is there because r is exclusive. With l
        // = 3 and r = 11, column 3 pairs with 10.
        ASSERT_EQ(v, c.Rgb(l + r - 1 - x, y)) << "mirror x, " << sz.cx << "x" << sz.cy;
        ASSERT_EQ(v, c.Rgb(x, tp + b - 1 - y)) << "mirror y, " << sz.cx << "x" << sz.cy;
        touchesLeft |= x == l && v == 0;
        touchesTop |= y == tp && v == 0;
      }
    EXPECT_TRUE(touchesLeft && touchesTop) << sz.cx << "x" << sz.cy;
    // Smaller sizes are left out because the outline may take up the centre pixel.
    if (sz.cx >= 5 && sz.cy >= 5) {
      EXPECT_EQ(c.Rgb(l + sz.cx / 2, tp + sz.cy / 2), RawOf(kRed));
    }
  }
}

namespace {

// Winding number of point (x, y) for a closed polygon, by signed crossings.
int Winding(const POINT* p, int n, double x, double y) {
  int w = 0;
  for (int i = 0; i < n; ++i) {
    POINT a = p[i], b = p[(i + 1) % n];
    // The half-open test a.Y <= y < b.Y counts a vertex shared by two edges once and skips
    // horizontal edges. The cross product is positive when the point lies left of a downward edge:
    // for (5,0) to (5,10) and point (2,5) it is 30, so w goes up.
    if (a.Y <= y && b.Y > y && (b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y) > 0) ++w;
    if (a.Y > y && b.Y <= y && (b.X - a.X) * (y - a.Y) - (x - a.X) * (b.Y - a.Y) < 0) --w;
  }
  return w;
}
double DistToSegment(POINT a, POINT b, double x, double y) {
  double dx = b.X - a.X, dy = b.Y - a.Y;
  // Projects the point onto the line and clamps it to the segment, so beyond an end the distance
  // is to that end. For (0,0) to (10,0) and point (13,4), t is 1.3, clamped to 1, and the result
  // is 5. The two ends must differ, or this divides by zero.
  double t = std::clamp(((x - a.X) * dx + (y - a.Y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(a.X + t * dx - x, a.Y + t * dy - y);
}

}  // namespace

TEST(Draw, PolygonAlternateLeavesTheStarCentreEmptyWindingFillsIt) {
  // The vertices are listed in the order that makes the edges cross. At (30, 32) two downward
  // edges pass to the right, so the winding number is 2: nonzero for WINDING, even for ALTERNATE.
  POINT star[] = {{30, 2}, {48, 56}, {2, 22}, {58, 22}, {12, 56}};
  for (int mode : {ALTERNATE, WINDING}) {
    TestCanvas c(60, 60);
    Tools t(c.Dc(), static_cast<HPEN>(GetStockObject(NULL_PEN)), CreateSolidBrush(kRed));
    // The call returns the previous mode, which is the default ALTERNATE on both passes because
    // each has a new canvas.
    EXPECT_EQ(SetPolyFillMode(c.Dc(), mode), ALTERNATE);
    ASSERT_TRUE(Polygon(c.Dc(), star, 5));
    testsupport::SavePngIfAsked(c.Bitmap(), mode == WINDING ? "star_winding" : "star_alternate");
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        double d = 1e9;
        for (int i = 0; i < 5; ++i) d = std::min(d, DistToSegment(star[i], star[(i + 1) % 5], x, y));
        if (d < 1.0) continue;  // edge pixels follow the fill convention, checked elsewhere
        int w = Winding(star, 5, x, y);
        bool inside = mode == WINDING ? w != 0 : (w & 1);
        ASSERT_EQ(c.Rgb(x, y), inside ? RawOf(kRed) : RawOf(kWhite)) << x << "," << y;
      }
    EXPECT_EQ(c.Rgb(30, 32), mode == WINDING ? RawOf(kRed) : RawOf(kWhite));
  }
}

TEST(Draw, HatchBrushesDrawTheirLinesEightPixelsApart) {
  struct Case {
    int style;
    bool horizontal, vertical, fdiag, bdiag;
  } cases[] = {{HS_HORIZONTAL, true, false, false, false}, {HS_VERTICAL, false, true, false, false},
               {HS_FDIAGONAL, false, false, true, false},  {HS_BDIAGONAL, false, false, false, true},
               {HS_CROSS, true, true, false, false},       {HS_DIAGCROSS, false, false, true, true}};
  for (const Case& k : cases) {
    TestCanvas c(24, 24);
    HBRUSH br = CreateHatchBrush(k.style, kRed);
    // The background mode stays at its default, opaque, so the gaps between hatch lines are
    // painted blue.
    SetBkColor(c.Dc(), kBlue);
    RECT r{0, 0, 24, 24};
    ASSERT_TRUE(FillRect(c.Dc(), &r, br));
    // Find the line offsets from the first 8 x 8 cell, then demand the structure everywhere.
    auto on = [&](int x, int y) { return c.Rgb(x, y) == RawOf(kRed); };
    int hRow = -1, vCol = -1, fOff = -1, bOff = -1;
    // Each i is tried as the offset of all four line kinds at once. A falling diagonal has x - y =
    // i and a rising one x + y = i, both modulo 8.
    for (int i = 0; i < 8; ++i) {
      bool fullRow = true, fullCol = true, fdiag = true, bdiag = true;
      for (int j = 0; j < 8; ++j) {
        fullRow &= on(j, i);
        fullCol &= on(i, j);
        fdiag &= on((i + j) % 8, j);
        // The second modulo is needed because % keeps the sign of its left side: for i = 2, j = 5,
        // -3 % 8 is -3, and adding 8 gives column 5.
        bdiag &= on(((i - j) % 8 + 8) % 8, j);
      }
      if (fullRow) hRow = i;
      if (fullCol) vCol = i;
      if (fdiag) fOff = i;
      if (bdiag) bOff = i;
    }
    EXPECT_EQ(hRow >= 0, k.horizontal) << k.style;
    EXPECT_EQ(vCol >= 0, k.vertical) << k.style;
    EXPECT_EQ(fOff >= 0, k.fdiag) << k.style;
    EXPECT_EQ(bOff >= 0, k.bdiag) << k.style;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        // The offsets come from the drawn cell, so the test fixes the spacing but not where in the
        // cell a line sits.
        bool want = (k.horizontal && y % 8 == hRow) || (k.vertical && x % 8 == vCol) ||
                    (k.fdiag && ((x - y) % 8 + 8) % 8 == fOff) || (k.bdiag && (x + y) % 8 == bOff);
        ASSERT_EQ(c.Rgb(x, y), want ? RawOf(kRed) : RawOf(kBlue)) << k.style << " at " << x << "," << y;
      }
    DeleteObject(br);
  }
}

TEST(Draw, HatchGapsKeepTheDestinationInTransparentModeAndFollowTheBrushOrigin) {
  TestCanvas ref(16, 16, RawOf(kGreen)), shifted(16, 16, RawOf(kGreen));
  HBRUSH br = CreateHatchBrush(HS_CROSS, kRed);
  RECT r{0, 0, 16, 16};
  SetBkMode(ref.Dc(), TRANSPARENT);
  SetBkMode(shifted.Dc(), TRANSPARENT);
  FillRect(ref.Dc(), &r, br);
  // The origin must be set before the fill, since the pattern is placed when it is drawn.
  SetBrushOrgEx(shifted.Dc(), 3, 2, nullptr);
  FillRect(shifted.Dc(), &r, br);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      uint32_t v = ref.Rgb(x, y);
      EXPECT_TRUE(v == RawOf(kRed) || v == RawOf(kGreen));
      // The pattern moves with the origin, so (x, y) matches (x - 3, y - 2) in the reference.
      // Wrapping by 16 works because 16 is a multiple of the 8-pixel period: (0, 0) compares with
      // (13, 14).
      EXPECT_EQ(shifted.Rgb(x, y), ref.Rgb((x - 3 + 16) % 16, (y - 2 + 16) % 16)) << x << "," << y;
    }
  DeleteObject(br);
}

TEST(Draw, MonochromePatternBrushUsesTextAndBackgroundColours) {
  // Each row one byte and a pad byte: rows of device bitmaps are even-length.
  const uint8_t rows[16] = {0xAA, 0, 0x55, 0, 0xF0, 0, 0x0F, 0, 0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0};
  HBITMAP bmp = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH br = CreatePatternBrush(bmp);
  TestCanvas c(16, 16);
  SetTextColor(c.Dc(), kRed);
  SetBkColor(c.Dc(), kBlue);
  RECT r{0, 0, 16, 16};
  FillRect(c.Dc(), &r, br);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // The leftmost pixel is the high bit, and * 2 steps over the pad byte. Row 0 is 0xAA, so x =
      // 0 reads 1 and takes the background colour, while x = 1 reads 0 and takes the text colour.
      bool bit = (rows[(y % 8) * 2] >> (7 - x % 8)) & 1;
      ASSERT_EQ(c.Rgb(x, y), bit ? RawOf(kBlue) : RawOf(kRed)) << x << "," << y;
    }
  DeleteObject(br);
  DeleteObject(bmp);
}

TEST(Draw, DottedPenAlternatesThreeOnThreeOffAndFillsGapsOnlyWhenOpaque) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    // Green differs from both the pen and the background colour, so an untouched gap can be told
    // from a filled one.
    TestCanvas c(20, 1, RawOf(kGreen));
    HPEN pen = CreatePen(PS_DOT, 1, kRed);
    HGDIOBJ old = SelectObject(c.Dc(), pen);
    SetBkMode(c.Dc(), mode);
    SetBkColor(c.Dc(), kBlue);
    MoveToEx(c.Dc(), 0, 0, nullptr);
    LineTo(c.Dc(), 20, 0);
    for (int x = 0; x < 20; ++x) {
      // Pixels 0 to 2 are on, 3 to 5 off, and so on; 18 and 19 begin another dash. The line's
      // excluded end, 20, lies just past the canvas, so each pixel is covered.
      bool dash = (x / 3) % 2 == 0;
      uint32_t gap = mode == OPAQUE ? RawOf(kBlue) : RawOf(kGreen);
      EXPECT_EQ(c.Rgb(x, 0), dash ? RawOf(kRed) : gap) << x;
    }
    SelectObject(c.Dc(), old);
    DeleteObject(pen);
  }
}

TEST(Draw, WidePenIsCentredOnTheLine) {
  TestCanvas c(20, 10);
  HPEN pen = CreatePen(PS_SOLID, 3, kRed);
  HGDIOBJ old = SelectObject(c.Dc(), pen);
  MoveToEx(c.Dc(), 5, 5, nullptr);
  LineTo(c.Dc(), 15, 5);
  // The loop stays between the line's ends, so the shape of the caps is not tested. A width of 3
  // around row 5 gives rows 4 to 6.
  for (int x = 6; x < 15; ++x)
    for (int y = 0; y < 10; ++y) EXPECT_EQ(c.Rgb(x, y), (y >= 4 && y <= 6) ? RawOf(kRed) : RawOf(kWhite)) << x << "," << y;
  SelectObject(c.Dc(), old);
  DeleteObject(pen);
}

TEST(Draw, FocusRectInvertsEveryOtherFramePixelAndUndoesItself) {
  TestCanvas c(12, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) c.At(x, y) = uint32_t(0x102030 * (x + 1) + y);
  const auto before = c.Pixels();
  RECT r{1, 1, 11, 9};
  ASSERT_TRUE(DrawFocusRect(c.Dc(), &r));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x) {
      bool frame = x >= 1 && x < 11 && y >= 1 && y < 9 && (x == 1 || x == 10 || y == 1 || y == 8);
      // Parity counts from the rectangle's own corner, so (1, 1) is a dot and (2, 1) is not.
      bool dot = frame && ((x - 1) + (y - 1)) % 2 == 0;
      uint32_t was = before[size_t(y * 12 + x)];
      // The mask flips the three colour bytes and leaves the top byte alone, unlike R2_NOT above.
      EXPECT_EQ(c.At(x, y), dot ? (was ^ 0x00FFFFFFu) : was) << x << "," << y;
    }
  DrawFocusRect(c.Dc(), &r);
  EXPECT_EQ(c.Pixels(), before);
}

TEST(Draw, FrameRectFillRectAndInvertRect) {
  TestCanvas c(10, 10);
  HBRUSH red = CreateSolidBrush(kRed);
  RECT r{2, 2, 8, 7};
  ASSERT_EQ(FrameRect(c.Dc(), &r, red), 1);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      bool frame = x >= 2 && x < 8 && y >= 2 && y < 7 && (x == 2 || x == 7 || y == 2 || y == 6);
      ASSERT_EQ(c.Rgb(x, y), frame ? RawOf(kRed) : RawOf(kWhite));
    }
  // A system colour index + 1 stands for that colour's brush.
  RECT all{0, 0, 10, 10};
  ASSERT_EQ(FillRect(c.Dc(), &all, reinterpret_cast<HBRUSH>(uintptr_t(5 + 1))), 1);  // COLOR_WINDOW: white
  // This pixel was a red frame corner, so white shows that the fill really ran.
  EXPECT_EQ(c.Rgb(2, 2), RawOf(kWhite));
  ASSERT_TRUE(InvertRect(c.Dc(), &r));
  EXPECT_EQ(c.Rgb(3, 3), 0u);
  EXPECT_EQ(c.Rgb(1, 1), RawOf(kWhite));
  DeleteObject(red);
}

TEST(Draw, SetPixelAndGetPixelRespectTheSurfaceAndClip) {
  TestCanvas c(4, 4);
  EXPECT_EQ(SetPixel(c.Dc(), 1, 2, RGB(10, 20, 30)), RGB(10, 20, 30));
  EXPECT_EQ(GetPixel(c.Dc(), 1, 2), RGB(10, 20, 30));
  // A COLORREF holds red in its low byte, while the surface holds it in bits 16 to 23: 10, 20, 30
  // become 0A, 14, 1E from the high end down.
  EXPECT_EQ(c.At(1, 2), 0x000A141Eu);
  const TPoint outside[] = {{-1, 0}, {0, -1}, {4, 0}, {0, 4}, {100000, 3}};
  for (TPoint p : outside) {
    EXPECT_EQ(GetPixel(c.Dc(), p.X, p.Y), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.Dc(), p.X, p.Y, 0), CLR_INVALID);
  }
  IntersectClipRect(c.Dc(), 0, 0, 2, 2);
  // (3, 3) is on the surface but outside the 2 x 2 clip, so it reads as invalid as well.
  EXPECT_EQ(GetPixel(c.Dc(), 3, 3), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.Dc(), 1, 1), kWhite);
}

TEST(Draw, AngleArcKeepsToItsCircleAndJoinsFromThePen) {
  struct Case {
    int radius;
    float start, sweep;
  } cases[] = {{20, 90, 90}, {20, 180, 90}, {13, 0, 90}, {13, 270, 90}, {7, 30, 290}, {17, 45, -135}, {0, 0, 90}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.radius);
    TestCanvas c(80, 80);
    Tools t(c.Dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kWhite));
    const int cx = 40, cy = 40;
    // First the arc alone, from a pen standing at its own start.
    const double a0 = k.start * 3.14159265358979 / 180, a1 = (k.start + k.sweep) * 3.14159265358979 / 180;
    // Angles run counter-clockwise from the positive x axis while y grows downward, so the sine is
    // subtracted: radius 20 at 90 degrees is (40, 20).
    const int sx = cx + int(std::lround(k.radius * std::cos(a0))), sy = cy - int(std::lround(k.radius * std::sin(a0)));
    // With the pen already at the start, the joining line has no length and can't add pixels off
    // the circle.
    MoveToEx(c.Dc(), sx, sy, nullptr);
    ASSERT_TRUE(AngleArc(c.Dc(), cx, cy, DWORD(k.radius), k.start, k.sweep));
    int drawn = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x) {
        if (c.Rgb(x, y) != RawOf(kBlack)) continue;
        ++drawn;
        const double d = std::hypot(x - cx, y - cy);
        EXPECT_LE(std::fabs(d - k.radius), 1.0) << x << "," << y;
      }
    // A zero radius may leave nothing drawn, but the pen position is still checked for it.
    if (k.radius > 0) EXPECT_GT(drawn, 0);
    // The pen ends at the arc's end.
    POINT end{};
    GetCurrentPositionEx(c.Dc(), &end);
    EXPECT_EQ(end.X, cx + int(std::lround(k.radius * std::cos(a1))));
    EXPECT_EQ(end.Y, cy - int(std::lround(k.radius * std::sin(a1))));
  }
  // From a pen elsewhere, a line joins it to the arc's start.
  TestCanvas c(80, 80);
  Tools t(c.Dc(), CreatePen(PS_SOLID, 1, kBlack), CreateSolidBrush(kWhite));
  MoveToEx(c.Dc(), 5, 20, nullptr);
  ASSERT_TRUE(AngleArc(c.Dc(), 40, 40, 20, 90, 90));  // starts at (40, 20)
  // The joining line runs along row 20, and its excluded end at x = 40 is painted by the arc that
  // starts there.
  for (int x = 5; x <= 40; ++x) EXPECT_EQ(c.Rgb(x, 20), RawOf(kBlack)) << x;
  EXPECT_EQ(c.Rgb(4, 20), RawOf(kWhite));
}
