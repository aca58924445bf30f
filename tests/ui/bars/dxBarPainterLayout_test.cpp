// The spin control's layout of the base and Flat painters, and where a glyph
// smaller than its glyph area lands, with its frame on the area's edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/bar_painter_doubles.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"

using namespace bartest;
using painter_surface::kPaper;

namespace {

// ---------------------------------------------------------------- spin layout

// The layout from the document's rules: rows r = (h div 2 - 2) div 2, arrow
// width 2r - 1, buttons 2r - 1 + 2r - (1 + 1) + 4 wide, at the right end one
// pixel in, unless they would take half the control; up the upper half.
TdxBarSpinParts ExpectedSpin(const TRect& R, bool AFlat) {
  TdxBarSpinParts p{R, TRect(), TRect()};
  const int32_t h = R.Height(), rows = (h / 2 - 2) / 2, width = (2 * rows - 1) + 2 * rows - 2 + 4;
  if (rows < 1 || width >= R.Width() / 2) return p;
  const TRect buttons(R.Right - 1 - width, R.Top, R.Right - 1, R.Bottom);
  p.Content.Right = buttons.Left - 1;
  const int32_t middle = buttons.Top + buttons.Height() / 2;
  p.Up = TRect(buttons.Left, buttons.Top, buttons.Right, middle + (AFlat ? 1 : 0));
  p.Down = TRect(buttons.Left, middle, buttons.Right, buttons.Bottom);
  return p;
}

TEST(SpinLayout, ButtonsTakeTheRightEndAndFlatButtonsShareARow) {
  TdxBarPainter base(nullptr);
  TdxBarFlatPainter flat(nullptr);
  TdxBarOffice11Painter office11(nullptr);
  const TRect cases[] = {
      {0, 0, 100, 20},  // 4 rows, 7 wide: 17-pixel buttons
      {10, 5, 70, 35},  // 6 rows
      {0, 0, 60, 21},   // odd height: the down button is the taller
      {0, 0, 34, 20},   // buttons would take half: none
      {0, 0, 100, 5},   // too low for an arrow row: none
  };
  for (const TRect& r : cases) {
    const std::string what = std::to_string(r.Width()) + "x" + std::to_string(r.Height());
    for (bool isFlat : {false, true}) {
      TdxBarPainter& painter = isFlat ? static_cast<TdxBarPainter&>(flat) : base;
      TdxBarSpinParts got;
      painter.SpinCalcParts(nullptr, r, got);
      const TdxBarSpinParts want = ExpectedSpin(r, isFlat);
      EXPECT_EQ(got.Content, want.Content) << what << (isFlat ? " flat" : " base");
      EXPECT_EQ(got.Up, want.Up) << what << (isFlat ? " flat" : " base");
      EXPECT_EQ(got.Down, want.Down) << what << (isFlat ? " flat" : " base");
    }
    TdxBarSpinParts viaOffice11, viaFlat;
    office11.SpinCalcParts(nullptr, r, viaOffice11);
    flat.SpinCalcParts(nullptr, r, viaFlat);
    EXPECT_EQ(viaOffice11.Up, viaFlat.Up) << what << ": Office11 keeps the flat layout";
  }
  // A spin edit 20 pixels high: arrows of 4 rows, 7 pixels wide.
  int32_t half = 0, rows = 0, width = 0;
  base.SpinArrowSize(20, half, rows, width);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(width, 7);
}

TEST(SpinLayout, EmptyAndNegativeRectanglesGiveNoParts) {
  TdxBarFlatPainter flat(nullptr);
  for (const TRect& r : {TRect(10, 10, 10, 30), TRect(40, 40, 10, 10), TRect(0, 20, 100, 0)}) {
    TdxBarSpinParts got{TRect(1, 1, 2, 2), TRect(1, 1, 2, 2), TRect(1, 1, 2, 2)};
    flat.SpinCalcParts(nullptr, r, got);
    EXPECT_TRUE(got.Content.IsEmpty());
    EXPECT_TRUE(got.Up.IsEmpty());
    EXPECT_TRUE(got.Down.IsEmpty());
  }
  EXPECT_EQ(flat.SpinButtonsWidth(-8), 0);
}

// ---------------------------------------------------------------- glyph placement

class GlyphAreaTest : public ItemControlFormTest {};

// A hot 16 x 16 glyph in a larger area (the Office 2003 look, whose hot
// glyphs cast no shadow): the glyph sits centred (halves rounded down) and
// whole; the selection frame runs round the area's edge, the hot face fills
// between.
TEST_F(GlyphAreaTest, ASmallGlyphSitsCentredInsideTheFramedArea) {
  TdxBarOffice11Painter painter(nullptr);
  toolbar_->SetPainter(&painter);
  TdxBarItem* item = NewItem<TdxBarItem>();
  item->SetImageIndex(0);  // plain red
  manager_->SetImages(images_);
  manager_->ImageOptions()->CacheGlyphs = false;
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->ViewInfo()->SetViewLevel(ivlSmallIcon);
  control->CalcDrawParams(true);
  TdxBarItemControlDrawParams* params = control->DrawParams();
  const TColor highlight = ColorToRGB(SysColor(win::COLOR_HIGHLIGHT));
  for (const TRect area : {TRect(4, 3, 34, 29), TRect(40, 2, 63, 24), TRect(70, 4, 88, 22)}) {
    const std::string what = std::to_string(area.Width()) + "x" + std::to_string(area.Height());
    ClippedSurface s(100, 32);
    TcxCanvas canvas(s.bmp.Canvas());
    params->Canvas = &canvas;
    params->DrawSelected = true;
    const DcState before = StateOf(s.DC());
    painter.ItemDrawGlyph(params, area);
    EXPECT_EQ(StateOf(s.DC()), before) << what;
    params->Canvas = nullptr;
    const int32_t left = area.Left + (area.Width() - 16) / 2, top = area.Top + (area.Height() - 16) / 2;
    EXPECT_EQ(control->ImageBounds, TRect(left, top, left + 16, top + 16)) << what;
    EXPECT_EQ(s.Where(clRed).size(), 256u) << what << ": the glyph is whole";
    for (int32_t y = top; y < top + 16; ++y)
      for (int32_t x = left; x < left + 16; ++x) ASSERT_EQ(s.At(x, y), ColorToRGB(clRed)) << what << " " << x << "," << y;
    // The frame on the area's edge, never on the glyph.
    for (TPoint p : {TPoint(area.Left, area.Top + 5), TPoint(area.Right - 1, area.Bottom - 5),
                     TPoint(area.Left + 5, area.Top), TPoint(area.Right - 5, area.Bottom - 1)})
      EXPECT_EQ(s.At(p.X, p.Y), highlight) << what << " at " << p.X << "," << p.Y;
    if (left - area.Left >= 2) {
      const TColor between = s.At(area.Left + 1, top + 8);
      EXPECT_NE(between, kPaper) << what;
      EXPECT_NE(between, highlight) << what;
      EXPECT_NE(between, ColorToRGB(clRed)) << what;
    }
    EXPECT_EQ(s.FirstOutside(area), "") << what;
  }
}

}  // namespace
