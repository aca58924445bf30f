// The Standard and Enhanced painters: their answers side by side, the marks,
// grips, tick, chevrons, floating frame, caption and MDI buttons, and the
// item faces. Expected pixels come from the system colours and the classic
// edge rule (a raised edge: highlight on top and left, shadow on the right
// and bottom, each top-left line a pixel short of the far corner), evaluated
// here; frame-control pieces are compared with the platform's own drawing of
// the call the look prescribes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/bar_painter_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace bartest;
using painter_surface::kPaper;
using painter_surface::Surface;

namespace {

TColor Sys(int index) { return SysColor(index); }

// The expected colour goes through ColorToRGB before the comparison, so callers may pass a
// symbolic system colour as readily as a plain one. The check is an EXPECT, so a wrong shape
// reports each bad pixel with its coordinates instead of stopping at the first.
void ExpectPixel(Surface& s, int32_t x, int32_t y, TColor want, const std::string& what) {
  EXPECT_EQ(s.At(x, y), ColorToRGB(want)) << what << " at " << x << "," << y;
}

// Right and Bottom are excluded, as in GDI: TRect(9, 19, 81, 20) is one row, y 19, from x 9 to x
// 80. An empty or inverted rectangle runs no iteration and passes, so a caller that computes a
// bound must make sure the rectangle has some area.
void ExpectRect(Surface& s, const TRect& R, TColor want, const std::string& what) {
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) ExpectPixel(s, x, y, want, what);
}

// A 1-pixel edge: top-left lines stop a pixel short of the far corners.
void ExpectEdge(Surface& s, const TRect& R, TColor topLeft, TColor bottomRight, const std::string& what) {
  // For R = (5, 5, 20, 20) the top line covers x 5 to 18 and the left line y 5 to 18. The right
  // and bottom lines run the full 5 to 19, so the corners (19, 5) and (5, 19) take the
  // bottom-right colour, and no pixel is expected in two colours.
  ExpectRect(s, TRect(R.Left, R.Top, R.Right - 1, R.Top + 1), topLeft, what + " top");
  ExpectRect(s, TRect(R.Left, R.Top, R.Left + 1, R.Bottom - 1), topLeft, what + " left");
  ExpectRect(s, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), bottomRight, what + " right");
  ExpectRect(s, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), bottomRight, what + " bottom");
}

void ExpectRaised(Surface& s, const TRect& R, const std::string& what) {
  ExpectEdge(s, R, Sys(win::COLOR_BTNHIGHLIGHT), Sys(win::COLOR_BTNSHADOW), what + " (raised)");
}

void ExpectSunken(Surface& s, const TRect& R, const std::string& what) {
  ExpectEdge(s, R, Sys(win::COLOR_BTNSHADOW), Sys(win::COLOR_BTNHIGHLIGHT), what + " (sunken)");
}

// With one colour on both sides the question of who owns the corners drops out, and what is
// checked is a closed ring one pixel wide.
void ExpectFrame(Surface& s, const TRect& R, TColor want, const std::string& what) {
  ExpectEdge(s, R, want, want, what);
}

// Turns a brush handle into a colour by filling a small scratch surface and reading one pixel in
// its middle. That stands for the whole brush only if the brush is one solid colour; for a pattern
// it would be a single sample.
TColor BrushColorOn(win::HBRUSH ABrush) {
  Surface s(4, 4);
  const TRect r(0, 0, 4, 4);
  win::FillRect(s.bmp.Canvas()->Handle(), &r, ABrush);
  return s.At(2, 2);
}

// Sets system colours for the test's lifetime and puts the old ones back.
class SysColorsOverride {
public:
  // AIndexes and AColors are parallel and must be equally long, since SetSysColors reads as many
  // colours as there are indexes. AIndexes has been moved from by the time the body runs, so the
  // body uses indexes_.
  SysColorsOverride(std::vector<int> AIndexes, std::vector<win::COLORREF> AColors) : indexes_(std::move(AIndexes)) {
    // The old values have to be read before the set below, or the destructor would put the
    // override itself back.
    for (int i : indexes_) saved_.push_back(win::GetSysColor(i));
    win::SetSysColors(int(indexes_.size()), indexes_.data(), AColors.data());
  }
  // saved_ was filled in the order of indexes_, so the two arrays pair up again here. Being a
  // destructor, it also runs when an ASSERT leaves the test early.
  ~SysColorsOverride() { win::SetSysColors(int(indexes_.size()), indexes_.data(), saved_.data()); }

private:
  std::vector<int> indexes_;
  std::vector<win::COLORREF> saved_;
};

// Shared fixture for the painters: toolbar_ is the bar that items are created on and uses the
// Standard painter, while docked_ is a bare bar passed explicitly to whichever painter is under
// test. docked_ keeps the docking style and Movable value last given to it within a test, so a
// test sets what it depends on before painting.
class StdPainterTest : public ItemControlFormTest {
protected:
  // The base SetUp goes first because toolbar_ and manager_ belong to the base fixture and are
  // used straight after it.
  void SetUp() override {
    ItemControlFormTest::SetUp();
    toolbar_->SetPainter(&standard_);
    docked_ = new TTestToolbar(manager_);
    docked_->SetBounds(0, 0, 120, 26);
  }
  // Reverse order of SetUp: docked_ was built on manager_, so it goes before the base fixture
  // takes its own objects down.
  void TearDown() override {
    delete docked_;
    ItemControlFormTest::TearDown();
  }
  // What the window paints as its own background in R, on a fresh surface.
  void ExpectWindowBackground(Surface& s, const TRect& R, const std::string& what,
                              TCustomdxBarControl* AWindow = nullptr) {
    // Without a window the comparison is against docked_; item tests pass toolbar_, the bar their
    // control lives on.
    if (!AWindow) AWindow = docked_;
    // The reference surface has the size of the painted one and the window draws the same R on it,
    // so both are read at equal coordinates. Asking the window to paint, rather than assuming a
    // flat colour, keeps the check valid for a background that varies with position.
    Surface want(s.bmp.Width(), s.bmp.Height());
    AWindow->DrawBackground(want.bmp.Canvas()->Handle(), R, false, clNone, AWindow->GetBackgroundBrush());
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        EXPECT_EQ(s.At(x, y), want.At(x, y)) << what << " at " << x << "," << y;
  }

  // The painters are members, not locals of a test, so the pointer given to toolbar_ in SetUp is
  // still good when TearDown runs; gtest destroys the fixture only afterwards.
  TdxBarStandardPainter standard_{nullptr};
  TdxBarEnhancedPainter enhanced_{nullptr};
  TTestToolbar* docked_ = nullptr;
};

// ---------------------------------------------------------------- answers

TEST_F(StdPainterTest, AnswersOfStandardAndEnhancedSideBySide) {
  // One question and the answer expected from each painter. Bools, sizes and packed rectangles are
  // all widened to int64_t so that one table can hold them; a bool appears as 0 or 1.
  struct Row {
    const char* What;
    std::function<int64_t(TdxBarPainter&)> Ask;
    int64_t Standard, Enhanced;
  };
  // Packs four sides into one number, 16 bits each, so a rectangle fits the table: {2, 1, 2, 1}
  // becomes 0x0002000100020001. This is unambiguous only for small non-negative sides; a negative
  // one would spread its sign bits over the fields above it.
  auto rect = [](TRect r) { return int64_t(r.Left) << 48 | int64_t(r.Top) << 32 | r.Right << 16 | r.Bottom; };
  TTestToolbar* bar = docked_;
  // The painters differ in four rows: grip indent, grip area, submenu group indent and whether a
  // mark is shown. The grip areas are written as sums to show their parts: two fingers of 3, the
  // indent 2 and 1 more give 9 for Standard, one finger of 3, the indent 1 and 2 more give 6 for
  // Enhanced.
  const Row rows[] = {
      {"IsStandardStyle", [](auto& p) { return p.IsStandardStyle(); }, 1, 1},
      {"BarIsNarrow of a low bar", [](auto& p) { return p.BarIsNarrow(TRect(0, 0, 40, 10)); }, 0, 0},
      {"BarItemIndent", [&](auto& p) { return p.BarItemIndent(toolbar_); }, 2, 2},
      {"CaptionOffsets", [&](auto& p) { return rect(p.CaptionOffsets()); }, rect({2, 1, 2, 1}), rect({2, 1, 2, 1})},
      {"ItemGlyphDownShift", [](auto& p) { return p.ItemGlyphDownShift(); }, 1, 1},
      {"ItemGlyphPressedShift", [](auto& p) { return p.ItemGlyphPressedShift(false); }, 1, 1},
      {"ItemGapWidth", [](auto& p) { return p.ItemGapWidth(); }, 1, 1},
      {"BarGripIndent", [&](auto& p) { return p.BarGripIndent(bar); }, 2, 1},
      {"BarGripAreaSize", [&](auto& p) { return p.BarGripAreaSize(bar); }, 2 * 3 + 2 + 1, 3 + 1 + 2},
      {"SubMenuGroupIndent", [](auto& p) { return p.SubMenuGroupIndent(); }, 2, 12},
      {"BarBorderSizes",
       [](auto& p) {
         // Both sizes start at -1 so that one left unwritten cannot pass. They are folded as width
         // * 100 + height, so the expected 2 means width 0 and height 2 for a bar docked at the
         // top.
         int32_t w = -1, h = -1;
         p.BarBorderSizes(nullptr, dsTop, w, h);
         return int64_t(w) * 100 + h;
       },
       2, 2},
      {"HasFlatLook", [](auto& p) { return p.HasFlatLook(); }, 0, 0},
      {"BarShowsMark", [](auto& p) { return p.BarShowsMark(); }, 0, 1},
      {"FloatingFrameExtraWidth", [](auto& p) { return p.FloatingFrameExtraWidth(); }, 4, 4},
      {"FloatingFrameExtraTop", [](auto& p) { return p.FloatingFrameExtraTop(); }, 2, 2},
      {"FloatingFrameExtraBottom", [](auto& p) { return p.FloatingFrameExtraBottom(); }, 1, 1},
      {"StandardFloatingQuery", [](auto& p) { return p.StandardFloatingQuery(); }, 1, 1},
      {"StandardMarkQuery", [](auto& p) { return p.StandardMarkQuery(); }, 1, 1},
      {"SubMenuOffsetRecentGroup", [](auto& p) { return p.SubMenuOffsetRecentGroup(); }, 1, 1},
      {"SubMenuBorderWidth", [](auto& p) { return p.SubMenuBorderWidth(); }, 2, 2},
      {"SubMenuClientMargins", [&](auto& p) { return rect(p.SubMenuClientMargins(nullptr)); }, rect({2, 2, 2, 2}),
       rect({2, 2, 2, 2})},
      {"ProgressStyleFlag", [](auto& p) { return p.ProgressStyleFlag(); }, 1, 1},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.Ask(standard_), r.Standard) << "Standard " << r.What;
    EXPECT_EQ(r.Ask(enhanced_), r.Enhanced) << "Enhanced " << r.What;
  }
}

// The brush behind a glyph by the item's state.
TEST_F(StdPainterTest, GlyphBackgroundBrushByState) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  // Want is called with the same params the painter gets, which lets the idle row demand agreement
  // with ItemBrushFor instead of naming a brush. Brush handles are compared, not colours, so an
  // equal-looking but different brush fails.
  const struct {
    const char* What;
    bool Selected, Enabled, Dropped, Down, Menu;
    std::function<win::HBRUSH(TdxBarItemControlDrawParams*)> Want;
  } cases[] = {
      {"selected", true, true, false, false, false, [&](auto*) { return toolbar_->GetDownItemBrush(); }},
      {"selected, dropped down", true, true, true, false, false,
       [&](auto*) { return toolbar_->GetDownSelectedItemBrush(); }},
      {"selected, disabled, down in a menu", true, false, false, true, true,
       [&](auto*) { return toolbar_->GetSelectedItemBrush(); }},
      {"idle", false, true, false, false, false, [&](auto* p) { return standard_.ItemBrushFor(p); }},
  };
  for (const auto& c : cases) {
    // New params for each case, so no flag carries over from the row before.
    TdxBarButtonLikeControlDrawParams params(control);
    params.DrawSelected = c.Selected;
    params.Enabled = c.Enabled;
    params.DroppedDown = c.Dropped;
    params.Down = c.Down;
    params.PaintType = c.Menu ? ptMenu : ptHorz;
    EXPECT_EQ(standard_.GlyphBackgroundBrush(&params), c.Want(&params)) << c.What;
  }
}

// ---------------------------------------------------------------- marks

TEST_F(StdPainterTest, StandardShowsNoMarkEnhancedShowsItsTriangle) {
  // A mark 11 wide and 22 high, set away from every border of the 60 by 30 surface, so paint
  // spilling over any side lands on paper and is found by FirstOutside.
  const TRect mark(40, 2, 51, 24);
  docked_->SetDockingStyle(dsTop);
  // Standard has no mark, so the three states must look alike: the bar's own background, with
  // BarDrawMark adding nothing on top. The check covers both calls together because they paint on
  // the same surface.
  for (int32_t state : {0, 1, 2}) {
    ClippedSurface s(60, 30);
    // The DC state is taken before and compared after painting, so whatever a painter selects or
    // clips it has to put back. The clip is removed only after that comparison, since removing it
    // changes the DC; the same order is kept in the later tests that compare state.
    const DcState before = StateOf(s.DC());
    standard_.BarDrawMarkBackground(docked_, s.DC(), mark, state);
    standard_.BarDrawMark(s.DC(), mark, false, false, 60);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(mark), "");
    ExpectWindowBackground(s, mark, "Standard mark, state " + std::to_string(state));
  }
  // Enhanced: the base triangle in COLOR_BTNTEXT, 3 in and 7 above the bottom.
  Surface s(60, 30);
  // Painted on a fresh surface without a background, so only the triangle is looked at. With the
  // mark's left at 40 and its bottom at 24 the rows are x 43 to 47 at y 17, x 44 to 46 at y 18,
  // and x 45 alone at y 19.
  enhanced_.BarDrawMark(s.bmp.Canvas()->Handle(), mark, false, false, 60);
  for (int32_t k = 0; k < 3; ++k)
    ExpectRect(s, TRect(mark.Left + 3 + k, mark.Bottom - 7 + k, mark.Left + 8 - k, mark.Bottom - 6 + k),
               Sys(win::COLOR_BTNTEXT), "Enhanced triangle row " + std::to_string(k));
}

// State 1 is the hot mark, 2 the pressed one and 0 the normal one. Whatever the edge, the area
// within it must be the bar's background, so the state shows in the one-pixel ring alone.
TEST_F(StdPainterTest, EnhancedMarkIsRaisedWhenHotSunkenWhenPressedFramedWhenNormal) {
  const TRect mark(40, 2, 51, 24);
  docked_->SetDockingStyle(dsTop);
  for (int32_t state : {0, 1, 2}) {
    ClippedSurface s(60, 30);
    const DcState before = StateOf(s.DC());
    enhanced_.BarDrawMarkBackground(docked_, s.DC(), mark, state);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = "state " + std::to_string(state);
    EXPECT_EQ(s.FirstOutside(mark), "") << what;
    if (state == 1) ExpectRaised(s, mark, what);
    if (state == 2) ExpectSunken(s, mark, what);
    // The normal frame is drawn in the toolbar brush, and its colour is sampled from the brush, so
    // the expectation follows the painter's choice of brush.
    if (state == 0) ExpectFrame(s, mark, BrushColorOn(enhanced_.ToolbarBrushFor(docked_)), what);
    // Shrunk by one on each side to leave the edge out: (40, 2, 51, 24) becomes (41, 3, 50, 23).
    TRect inside = mark;
    inside.Inflate(-1, -1);
    ExpectWindowBackground(s, inside, what + " inside");
  }
}

//   horizontal, chevron at x:   h highlight, s shadow (LineTo leaves out each end)
TEST_F(StdPainterTest, StandardChevronsAreTwoToneEnhancedOnesTheBase) {
  // x is the position along the bar and w its extent across. A horizontal chevron uses x as its
  // column and starts near the top; a vertical one uses x as its row and is measured back from w,
  // the right side.
  const int32_t x = 20, w = 40;
  const TColor h = Sys(win::COLOR_BTNHIGHLIGHT), sh = Sys(win::COLOR_BTNSHADOW);
  struct Px {
    int32_t X, Y;
    TColor C;
  };
  // A stroke of 45-degree or straight legs, its end left out.
  auto stroke = [](std::vector<Px>& out, std::vector<TPoint> pts, TColor c) {
    // Each leg omits its end, but the next leg starts there, so joints are covered once and only
    // the last point of the stroke stays open. (19, 1) to (22, 4) gives (19, 1), (20, 2), (21, 3).
    // Dividing by n yields steps of -1, 0 or 1 only for straight or 45-degree legs; a leg of no
    // length is skipped before any division.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const TPoint a = pts[i], b = pts[i + 1];
      const int32_t n = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
      for (int32_t j = 0; j < n; ++j)
        out.push_back({a.X + (b.X - a.X) / n * j, a.Y + (b.Y - a.Y) / n * j, c});
    }
  };
  for (bool vertical : {false, true}) {
    std::vector<Px> want;
    if (vertical) {
      // With w = 40 and x = 20 the dark strokes start at (32, 20) and run down to (35, 23), then
      // up through (36, 21) and (37, 20). The light one lies beside them, from (33, 20) down to
      // the level of y 22 and up again to (38, 20).
      stroke(want, {{w - 8, x}, {w - 4, x + 4}}, sh);
      stroke(want, {{w - 4, x + 1}, {w - 2, x - 1}}, sh);
      stroke(want, {{w - 7, x}, {w - 5, x + 2}, {w - 4, x + 2}, {w - 1, x - 1}}, h);
    } else {
      // For x = 20 the light pixels are (19, 1), (20, 2), (21, 3), then (23, 4) back down to (20,
      // 7). The dark stroke follows the same bend one pixel beside them, from (20, 1) through (22,
      // 3) and (22, 4) to (20, 6).
      stroke(want, {{x - 1, 1}, {x + 2, 4}}, h);
      stroke(want, {{x + 3, 4}, {x - 1, 8}}, h);
      stroke(want, {{x, 1}, {x + 2, 3}, {x + 2, 4}, {x - 1, 7}}, sh);
    }
    ClippedSurface s(w, 40);
    const DcState before = StateOf(s.DC());
    standard_.BarDrawMarkChevron(s.DC(), x, vertical, false, w);
    EXPECT_EQ(StateOf(s.DC()), before);
    // The set of painted pixels is compared first, which catches strays and gaps anywhere on the
    // surface; the colours are compared pixel by pixel after that.
    PixelSet expected;
    for (const Px& p : want) expected.insert({p.X, p.Y});
    const std::string what = vertical ? "vertical" : "horizontal";
    EXPECT_EQ(Describe(PaintedPixels(s)), Describe(expected)) << what;
    // Later strokes win where two meet.
    std::map<std::pair<int32_t, int32_t>, TColor> last;
    for (const Px& p : want) last[{p.X, p.Y}] = p.C;
    for (const auto& [p, c] : last) ExpectPixel(s, p.first, p.second, c, what);

    // Enhanced is held to the base painter's own output over the whole surface, not to a list of
    // pixels, so a change to the base chevron passes here as long as both change together.
    Surface base(w, 40), enhanced(w, 40);
    TdxBarPainter plain(nullptr);
    plain.BarDrawMarkChevron(base.bmp.Canvas()->Handle(), x, vertical, false, w);
    enhanced_.BarDrawMarkChevron(enhanced.bmp.Canvas()->Handle(), x, vertical, false, w);
    EXPECT_TRUE(enhanced.SameAs(base)) << what;
  }
}

// ---------------------------------------------------------------- grips

TEST_F(StdPainterTest, GripHasTwoFingersForStandardAndOneShortenedForEnhanced) {
  // Each painter is tried on a bar docked at the top and one docked at the left. The grip lies
  // across the bar in both, so the vertical case is the horizontal one with the axes exchanged.
  const TColor h = Sys(win::COLOR_BTNHIGHLIGHT), face = Sys(win::COLOR_BTNFACE);
  for (TdxBarPainter* p : std::vector<TdxBarPainter*>{&standard_, &enhanced_})
    for (TdxBarDockingStyle side : {dsTop, dsLeft}) {
      const bool enhanced = p == &enhanced_, vertical = side == dsLeft;
      docked_->SetDockingStyle(side);
      // The grip depends on this flag: the end of the test clears it and expects bare paper in the
      // same place.
      docked_->Movable = true;
      const TRect R = vertical ? TRect(0, 0, 20, 40) : TRect(0, 0, 40, 20);
      ClippedSurface s(50, 50);
      const DcState before = StateOf(s.DC());
      p->BarDrawDockedBorder(docked_, s.DC(), R);
      EXPECT_EQ(StateOf(s.DC()), before);
      win::SelectClipRgn(s.DC(), nullptr);
      const std::string what = std::string(enhanced ? "Enhanced " : "Standard ") + (vertical ? "left" : "top");
      EXPECT_EQ(s.FirstOutside(R), "") << what;
      ExpectRaised(s, R, what + " bar");
      // The fingers are placed from two pixels inside the bar's rectangle, clear of the raised
      // border checked above.
      const TRect inner(2, 2, R.Right - 2, R.Bottom - 2);
      // Width and indent are asked of the painter, so this test follows them; the fixed indents
      // are pinned in the table of answers.
      const int32_t grip = p->BarGripWidth(), indent = p->BarGripIndent(docked_);
      // cut takes a pixel off both ends of the Enhanced finger. With a grip width of 3 on the top
      // bar, Standard has fingers at x 4 to 6 and 7 to 9 over y 2 to 17, and Enhanced has one at x
      // 3 to 5 over y 3 to 16.
      const int32_t fingers = enhanced ? 1 : 2, cut = enhanced ? 1 : 0;
      for (int32_t i = 0; i < fingers; ++i) {
        const int32_t from = indent + i * grip;
        const TRect f =
            vertical ? TRect(inner.Left + cut, inner.Top + from, inner.Right - cut, inner.Top + from + grip)
                     : TRect(inner.Left + from, inner.Top + cut, inner.Left + from + grip, inner.Bottom - cut);
        const std::string finger = what + " finger " + std::to_string(i);
        const TColor sh = Sys(win::COLOR_BTNSHADOW);
        // A raised edge whose one corner (lower-left across a horizontal bar,
        // upper-right across a vertical one) turns light; the face inside.
        ExpectRect(s, TRect(f.Left, f.Top, f.Right - 1, f.Top + 1), h, finger + " top");
        ExpectRect(s, TRect(f.Left, f.Top, f.Left + 1, f.Bottom - 1), h, finger + " left");
        // The right line of a vertical bar's finger starts one pixel down, and the bottom line of
        // a horizontal bar's finger one pixel in. That leaves the corner tested below to the
        // highlight alone.
        ExpectRect(s, TRect(f.Right - 1, f.Top + (vertical ? 1 : 0), f.Right, f.Bottom), sh, finger + " right");
        ExpectRect(s, TRect(f.Left + (vertical ? 0 : 1), f.Bottom - 1, f.Right, f.Bottom), sh, finger + " bottom");
        const TPoint corner = vertical ? TPoint(f.Right - 1, f.Top) : TPoint(f.Left, f.Bottom - 1);
        ExpectPixel(s, corner.X, corner.Y, h, finger + " corner");
        ExpectRect(s, TRect(f.Left + 1, f.Top + 1, f.Right - 1, f.Bottom - 1), face, finger + " inside");
      }
      // Nothing after the last finger.
      const int32_t after = indent + fingers * grip + 2;
      ExpectPixel(s, vertical ? 10 : after, vertical ? after : 10, kPaper, what + " after the grip");
    }
  docked_->Movable = false;
  docked_->SetDockingStyle(dsTop);
  // The pixel (5, 10) would fall inside the first Standard finger, so paper there shows that the
  // grip was left out.
  Surface s(50, 50);
  standard_.BarDrawDockedBorder(docked_, s.bmp.Canvas()->Handle(), {0, 0, 40, 20});
  EXPECT_EQ(s.At(5, 10), kPaper) << "no grip on a bar that cannot move";
}

// ---------------------------------------------------------------- the tick

// One stroke: (x + s, y + k + 2s) -> (x + 3s, y + k + 4s) -> (x + 8s, y + k - s),
// its end left out, at (x, y) = (left - s, top + s).
void AddTickStroke(std::map<std::pair<int32_t, int32_t>, TColor>& out, int32_t x, int32_t y, int32_t s, int32_t k,
                   TColor c) {
  // With x = y = 0, s = 1 and k = 0 this adds (1, 2) and (2, 3), and the next line adds (3, 4) up
  // to (7, 0). A greater k shifts the whole stroke down. Plain assignment into the map lets a
  // later stroke replace an earlier one, as painting does.
  for (int32_t i = 0; i < 2 * s; ++i) out[{x + s + i, y + k + 2 * s + i}] = c;
  for (int32_t i = 0; i < 5 * s; ++i) out[{x + 3 * s + i, y + k + 4 * s - i}] = c;
}

// A straight or 45-degree line from a to b, b left out.
void AddLine(std::map<std::pair<int32_t, int32_t>, TColor>& out, TPoint a, TPoint b, TColor c) {
  // n is the longer of the two distances, so the step is one pixel per turn only when the line is
  // straight or at 45 degrees. If a equals b nothing is added.
  const int32_t n = std::max(std::abs(b.X - a.X), std::abs(b.Y - a.Y));
  for (int32_t j = 0; j < n; ++j) out[{a.X + (b.X - a.X) / n * j, a.Y + (b.Y - a.Y) / n * j}] = c;
}

// The enabled tick is a stack of strokes in grey, body and light colours; body and light change
// places when the button face is black, since a black tick would vanish there. The disabled tick
// is built from the shadow and highlight colours instead. Each form is tried at scales 1 and 2.
TEST_F(StdPainterTest, TickIsThreeDimensionalAndSwapsOnABlackFace) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  for (bool blackFace : {false, true}) {
    // Held by pointer because only the second pass needs the override. It lives until the end of
    // that pass, so the face colour is restored before the test ends.
    std::unique_ptr<SysColorsOverride> black;
    if (blackFace) black = std::make_unique<SysColorsOverride>(std::vector<int>{win::COLOR_BTNFACE},
                                                                std::vector<win::COLORREF>{0});
    for (int32_t s : {1, 2})
      for (bool enabled : {true, false}) {
        Surface surface(60, 60);
        TcxCanvas canvas(surface.bmp.Canvas());
        TdxBarItemControlDrawParams params(control);
        params.Canvas = &canvas;
        params.Enabled = enabled;
        // The mark is 7s wide and 9s high, and the stroke origin is shifted left and down from its
        // corner: s = 1 gives (19, 21), s = 2 gives (18, 22).
        const TRect mark(20, 20, 20 + 7 * s, 20 + 9 * s);
        const int32_t x = mark.Left - s, y = mark.Top + s;
        standard_.ItemDrawCheckAt(&params, mark, s);
        std::map<std::pair<int32_t, int32_t>, TColor> want;
        const TColor white = 0xFFFFFF, black0 = 0;
        if (enabled) {
          const TColor body = blackFace ? white : black0, light = blackFace ? black0 : white;
          // k runs on through the three loops, so the 4s strokes lie one pixel below each other:
          // for s = 1 stroke 0 is grey, 1 and 2 the body and 3 light; for s = 2 they are 0 to 1, 2
          // to 5 and 6 to 7. The order matters, because later strokes overwrite earlier ones.
          int32_t k = 0;
          for (int32_t i = 0; i < s; ++i) AddTickStroke(want, x, y, s, k++, 0xC0C0C0);
          for (int32_t i = 0; i < 2 * s; ++i) AddTickStroke(want, x, y, s, k++, body);
          for (int32_t i = 0; i < s; ++i) AddTickStroke(want, x, y, s, k++, light);
          // The two light verticals stand just beyond the strokes: for s = 1 at x 19 and 27, where
          // the mark covers 20 to 26. This is why the test compares the full set of painted pixels
          // and does not demand that everything stay within the mark.
          AddLine(want, {x + s - 1, y + 2 * s + 1}, {x + s - 1, y + 6 * s - 1}, light);
          AddLine(want, {x + 8 * s, y - s + 2}, {x + 8 * s, y + 3 * s}, light);
        } else {
          // For s = 1 two shadow strokes, k = 1 and 2, form the tick. The highlight lines below
          // take the next two diagonals under its rising leg, which gives the engraved look; for s
          // = 2 there are four of each.
          for (int32_t k = 1; k <= 2 * s; ++k) AddTickStroke(want, x, y, s, k, Sys(win::COLOR_BTNSHADOW));
          for (int32_t i = 0; i < s; ++i) {
            AddLine(want, {x + 3 * s + 1, y + 7 * s - i - 1}, {x + 9 * s, y + s - i}, Sys(win::COLOR_BTNHIGHLIGHT));
            AddLine(want, {x + 4 * s, y + 7 * s - i}, {x + 9 * s, y + 2 * s - i}, Sys(win::COLOR_BTNHIGHLIGHT));
          }
        }
        const std::string what = std::string(blackFace ? "black face, " : "") + "s = " + std::to_string(s) +
                                 (enabled ? " enabled" : " disabled");
        PixelSet expected;
        for (const auto& [p, c] : want) expected.insert(p);
        EXPECT_EQ(Describe(PaintedPixels(surface)), Describe(expected)) << what;
        for (const auto& [p, c] : want) ExpectPixel(surface, p.first, p.second, c, what);
      }
  }
}

// The light part is the 3 by 3 dot moved one pixel right and down, to (6, 6, 9, 9), of which the
// dark dot leaves only the column x 8 and the row y 8 in sight.
TEST_F(StdPainterTest, DisabledDotsAreEmbossed) {
  Surface s(20, 20);
  standard_.ItemDrawDisabledShadow(s.bmp.Canvas()->Handle(), {5, 5, 8, 8});
  ExpectRect(s, {5, 5, 8, 8}, Sys(win::COLOR_BTNSHADOW), "the dot");
  ExpectRect(s, {8, 6, 9, 9}, Sys(win::COLOR_BTNHIGHLIGHT), "light right");
  ExpectRect(s, {6, 8, 9, 9}, Sys(win::COLOR_BTNHIGHLIGHT), "light below");
  EXPECT_EQ(s.FirstOutside({5, 5, 9, 9}), "");
}

// ---------------------------------------------------------------- item faces

TEST_F(StdPainterTest, GlyphFrameIsRaisedWhenHotAndSunkenWhenPressedOrDown) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  // The cases put the flags in order of strength: selection alone raises the frame, but pressed,
  // down or dropped down makes it sunken even when the item is selected as well.
  const TRect R(5, 5, 25, 25);
  const struct {
    const char* What;
    bool Selected, Pressed, Down, Dropped;
    int Want;  // 1 raised, 2 sunken, 0 the idle ring
  } cases[] = {
      {"hot", true, false, false, false, 1},         {"pressed", false, true, false, false, 2},
      {"hot and down", true, false, true, false, 2}, {"hot and open", true, false, false, true, 2},
      {"idle", false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    ClippedSurface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.DrawSelected = c.Selected;
    params.IsPressed = c.Pressed;
    params.Down = c.Down;
    params.DroppedDown = c.Dropped;
    const DcState before = StateOf(s.DC());
    standard_.ItemDrawGlyphFrame(&params, R);
    EXPECT_EQ(StateOf(s.DC()), before) << c.What;
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(R), "") << c.What;
    if (c.Want == 1) ExpectRaised(s, R, c.What);
    if (c.Want == 2) ExpectSunken(s, R, c.What);
    // An idle item draws no edge but still wipes the ring, so that a frame left by an earlier hot
    // state disappears.
    if (c.Want == 0) {
      // The window's background in the 1-pixel ring.
      ExpectWindowBackground(s, TRect(R.Left, R.Top, R.Right, R.Top + 1), c.What, toolbar_);
      ExpectWindowBackground(s, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), c.What, toolbar_);
      // Guards the comparison above: if the background helper painted nothing, both surfaces would
      // be bare paper and still match.
      EXPECT_NE(s.At(R.Left, R.Top), kPaper) << c.What;
    }
    // The frame must leave its middle alone, because the glyph is painted there separately.
    EXPECT_EQ(s.At(15, 15), kPaper) << c.What << ": the inside is the glyph's";
  }
}

// DrawButtonFace numbers its states from 1: 1 is a flat frame in the face colour, 2 raised and 3
// sunken. The mark tests count from 0, so the same number means a different look there. In each
// state the area inside the edge is filled with the toolbar brush.
TEST_F(StdPainterTest, ButtonFaceComboButtonAndDropDownBorder) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TColor face = BrushColorOn(standard_.ToolbarBrushFor(toolbar_));
  const TRect R(5, 5, 20, 20), inside(6, 6, 19, 19);
  for (int32_t state : {1, 2, 3}) {
    Surface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarItemControlDrawParams params(control);
    params.Canvas = &canvas;
    standard_.DrawButtonFace(&params, R, state);
    const std::string what = "button face, state " + std::to_string(state);
    if (state == 1) ExpectFrame(s, R, face, what);
    if (state == 2) ExpectRaised(s, R, what);
    if (state == 3) ExpectSunken(s, R, what);
    ExpectRect(s, inside, face, what + " inside");
    EXPECT_EQ(s.FirstOutside(R), "") << what;
  }
  for (bool dropped : {false, true}) {
    Surface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarItemControlDrawParams params(control);
    params.Canvas = &canvas;
    // The item stays selected in both passes, so the sunken edge comes from DroppedDown overriding
    // the hot look.
    params.DrawSelected = true;
    params.DroppedDown = dropped;
    standard_.ComboDrawPlainButton(&params, R);
    const std::string what = dropped ? "dropped combo button" : "hot combo button";
    if (dropped)
      ExpectSunken(s, R, what);
    else
      ExpectRaised(s, R, what);
    // The allowed area reaches one column left of R, to x 4, since the combo button may paint
    // there; on the other three sides R is the limit.
    EXPECT_EQ(s.FirstOutside(TRect(R.Left - 1, R.Top, R.Right, R.Bottom)), "") << what;
  }
  Surface s(30, 30);
  // clRed is passed as the colour, yet both edges are expected in system colours: light and dark
  // shadow outside, the ordinary raised edge one pixel in. Red in either ring would fail.
  standard_.DropDownDrawBorder(s.bmp.Canvas()->Handle(), clRed, R);
  ExpectEdge(s, R, Sys(win::COLOR_3DLIGHT), Sys(win::COLOR_3DDKSHADOW), "drop-down outer");
  ExpectRaised(s, inside, "drop-down inner");
  EXPECT_EQ(s.At(10, 10), kPaper) << "the list's own area";
}

// A selected split part carries a full edge, sunken once dropped down. An unselected one is set
// off only in a menu, by a dark column beside a light one.
TEST_F(StdPainterTest, SplitPartShowsAnEdgeWhenSelectedAndAnEtchedLineInIdleMenus) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TRect R(10, 4, 22, 24);
  const TColor h = Sys(win::COLOR_BTNHIGHLIGHT), sh = Sys(win::COLOR_BTNSHADOW);
  const struct {
    const char* What;
    bool Selected, Dropped, Menu;
  } cases[] = {{"hot", true, false, false},
               {"dropped down", true, true, false},
               {"idle in a menu", false, false, true},
               {"idle in a bar", false, false, false}};
  for (const auto& c : cases) {
    Surface s(40, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.DrawSelected = c.Selected;
    params.DroppedDown = c.Dropped;
    params.PaintType = c.Menu ? ptMenu : ptHorz;
    standard_.ButtonDrawDropDownFace(&params, R);
    if (c.Selected && !c.Dropped) ExpectRaised(s, R, c.What);
    if (c.Dropped) ExpectSunken(s, R, c.What);
    if (c.Menu) {
      // The dark column lies at x 9, outside R, and the light one at x 10, its first column, so
      // the pair straddles the boundary with the main part of the button.
      ExpectRect(s, TRect(R.Left - 1, R.Top, R.Left, R.Bottom), sh, std::string(c.What) + " dark column");
      ExpectRect(s, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), h, std::string(c.What) + " light column");
    }
    // In a bar an idle split part has neither column: the pixel left of R stays paper and the
    // first one inside is not the highlight.
    if (!c.Selected && !c.Menu) {
      EXPECT_EQ(s.At(R.Left - 1, 10), kPaper) << c.What;
      EXPECT_NE(s.At(R.Left, 10), ColorToRGB(h)) << c.What;
    }
  }
}

// The entry's row round its icon in one brush: the selected brush while
// selected (not dropped down), else the item's.
TEST_F(StdPainterTest, MenuEntryBackgroundLeavesTheIconToTheGlyph) {
  auto* menu = new TTestSubMenu(manager_);
  menu->SetPainter(&standard_);
  // The icon takes the first 22 pixels of the entry: starting at x 2 it covers x 2 to 23, and the
  // row's own background begins at x 24.
  menu->GlyphAreaWidth = 22;
  auto* control = NewControl<TdxBarItemControl>(menu, NewItem<TdxBarButton>());
  const TRect entry(2, 3, 100, 25);
  // ItemBeforePaint is given no rectangle, so the entry's place is set on the item link before
  // painting.
  control->ItemLink()->SetItemRect(entry);
  for (bool selected : {false, true}) {
    ClippedSurface s(110, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.PaintType = ptMenu;
    params.DrawSelected = selected;
    const DcState before = StateOf(s.DC());
    standard_.ItemBeforePaint(&params);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = selected ? "selected" : "idle";
    EXPECT_EQ(s.FirstOutside(entry), "") << what;
    // The selected colour is read from the menu and the idle one from the painter, each through a
    // scratch surface, so neither is fixed here.
    const TColor want = BrushColorOn(selected ? menu->GetSelectedItemBrush() : standard_.ItemBrushFor(&params));
    ExpectRect(s, TRect(24, 3, 100, 25), want, what + " column and text");
    ExpectRect(s, TRect(2, 3, 24, 25), kPaper, what + " icon");
  }
  delete menu;
}

// A menu showing its rarely used entries sets them off: a line where the
// recent group changes, columns and the area below in the menu's brush.
class TStripMenu : public TTestSubMenu {
public:
  using TTestSubMenu::TTestSubMenu;
  bool ShowsNonRecentItems() override { return true; }
};

// SubMenuDrawItemSelection paints round an entry, not in it: the separating line above, the strips
// at both sides and, for the last visible entry, the rest of the window below. The first half
// takes the entry as rarely used, the second as recent.
TEST_F(StdPainterTest, RecentGroupStripOfANonRecentRun) {
  // A menu colour unlike the paper, so that strips painted with the menu's brush can be told from
  // untouched surface.
  constexpr TColor kMenu = 0x906030;
  win::HBRUSH menuBrush = win::CreateSolidBrush(win::COLORREF(kMenu));
  auto* menu = new TStripMenu(manager_);
  menu->SetPainter(&standard_);
  menu->BackgroundBrush = menuBrush;
  menu->SetBounds(0, 0, 100, 60);
  auto* recent = NewControl<TdxBarItemControl>(menu, NewItem<TdxBarButton>());
  auto* rare = NewControl<TdxBarItemControl>(menu, NewItem<TdxBarButton>());
  menu->NonRecent = {rare};
  // Marks the entry as the one where the group changes, which calls for a line above it. Whether
  // the entry is in NonRecent then decides if the line is dark, for the start of the run, or
  // light, for its end.
  rare->ChangeRecentGroup = true;
  menu->FirstVisible = recent;
  menu->LastVisible = rare;
  const TRect R(10, 20, 80, 38);
  const int32_t bottom = menu->ClientHeight();
  // Without this the area below the entry could be empty, and the check on it would pass without
  // looking at a pixel.
  ASSERT_GT(bottom, R.Bottom);
  Surface s(110, 80);
  TcxCanvas canvas(s.bmp.Canvas());
  TdxBarButtonLikeControlDrawParams params(rare);
  params.Canvas = &canvas;
  params.PaintType = ptMenu;
  standard_.SubMenuDrawItemSelection(&params, R);
  const TColor h = Sys(win::COLOR_BTNHIGHLIGHT), sh = Sys(win::COLOR_BTNSHADOW);
  // R is (10, 20, 80, 38), so the line sits on the row above it, y 19, and overhangs by a pixel at
  // each end, x 9 to 80.
  ExpectRect(s, TRect(9, 19, 81, 20), sh, "the line where the run begins");
  ExpectRect(s, TRect(9, 20, 10, 38), kMenu, "left column, 1 wide without a side bar");
  ExpectRect(s, TRect(80, 20, 82, 38), kMenu, "right column");
  ExpectRect(s, TRect(9, 38, 82, bottom), kMenu, "below the last entry");
  ExpectPixel(s, 8, bottom - 1, h, "the light corner");
  EXPECT_EQ(s.At(40, 30), kPaper) << "the entry itself";

  // The first recent entry after the run: a light line above it.
  menu->NonRecent.clear();
  Surface after(110, 80);
  TcxCanvas afterCanvas(after.bmp.Canvas());
  params.Canvas = &afterCanvas;
  standard_.SubMenuDrawItemSelection(&params, R);
  ExpectRect(after, TRect(9, 19, 81, 20), h, "the line where the run ends");
  EXPECT_EQ(after.FirstOutside(TRect(9, 19, 81, 20)), "");
  delete menu;
  // The brush goes after the menu, which still held its handle.
  win::DeleteObject(menuBrush);
}

// The menu window lays its items out inside the margins its painter gives;
// a detachable Standard menu's tear-off band stands where its top margin was.
TEST_F(StdPainterTest, DetachableMenusHaveNoTopClientMargin) {
  // The local painters are declared before the menu is used and outlive it, because the menu is
  // deleted at the end of the test while it still has the last painter set.
  TdxBarPainter base(nullptr);
  TdxBarFlatPainter flat(nullptr);
  struct Row {
    const char* What;
    TdxBarPainter* Painter;
    bool Detachable;
    TRect Want;
  };
  // The right, bottom and left margins do not depend on Detachable. Only Standard and Enhanced
  // drop the top one, from 2 to 0; the base and Flat painters keep 1 on every side.
  const Row rows[] = {
      {"Standard", &standard_, false, {2, 2, 2, 2}}, {"Standard detachable", &standard_, true, {2, 0, 2, 2}},
      {"Enhanced", &enhanced_, false, {2, 2, 2, 2}}, {"Enhanced detachable", &enhanced_, true, {2, 0, 2, 2}},
      {"base", &base, false, {1, 1, 1, 1}},          {"base detachable", &base, true, {1, 1, 1, 1}},
      {"Flat detachable", &flat, true, {1, 1, 1, 1}},
  };
  auto* menu = new TTestSubMenu(manager_);
  for (const Row& r : rows) {
    menu->SetPainter(r.Painter);
    menu->Detachable = r.Detachable;
    // Asked of the painter first and of the window after, so a failure shows whether the painter's
    // answer or the window's use of it is wrong.
    EXPECT_EQ(r.Painter->SubMenuClientMargins(menu), r.Want) << r.What;
    // The window's own margins add the owner bar's width on the left.
    TRect want = r.Want;
    want.Left += menu->GetOwnerBarSize();
    EXPECT_EQ(menu->GetClientMargins(), want) << r.What << " (the window's margins)";
  }
  delete menu;
  // A null menu must be accepted and gives the margins of one that is not detachable.
  EXPECT_EQ(standard_.SubMenuClientMargins(nullptr), TRect(2, 2, 2, 2)) << "no window";
}

// ---------------------------------------------------------------- floating frame and caption

TEST_F(StdPainterTest, FloatingFrameIsRaisedWithTwoFaceFramesInside) {
  docked_->SetDockingStyle(dsNone);
  // The border is four rings, one pixel each: an outer edge on R itself, the raised edge one pixel
  // in, then face-coloured frames two and three pixels in. The client area from (4, 4) on stays
  // unpainted.
  const TRect R(0, 0, 40, 30);
  ClippedSurface s(50, 40);
  const DcState before = StateOf(s.DC());
  standard_.BarDrawFloatingBorder(docked_, s.DC(), R);
  EXPECT_EQ(StateOf(s.DC()), before);
  win::SelectClipRgn(s.DC(), nullptr);
  EXPECT_EQ(s.FirstOutside(R), "");
  ExpectEdge(s, R, Sys(win::COLOR_3DLIGHT), Sys(win::COLOR_3DDKSHADOW), "outer");
  ExpectRaised(s, TRect(1, 1, 39, 29), "inner");
  ExpectFrame(s, TRect(2, 2, 38, 28), Sys(win::COLOR_BTNFACE), "first face frame");
  ExpectFrame(s, TRect(3, 3, 37, 27), Sys(win::COLOR_BTNFACE), "second face frame");
  EXPECT_EQ(s.At(20, 15), kPaper);
}

// The painter leaves a one-pixel frame in the inactive caption colour and puts the system close
// button inside it, so R = (4, 4, 20, 18) gives a button of (5, 5, 19, 17). Hot, state 1, looks
// the same as normal; only state 2 adds the pushed flag.
TEST_F(StdPainterTest, CaptionCloseButtonIsTheSystemButtonInACaptionFrame) {
  docked_->SetDockingStyle(dsNone);
  const TRect R(4, 4, 20, 18);
  for (int32_t state : {0, 1, 2}) {
    ClippedSurface s(30, 30);
    const DcState before = StateOf(s.DC());
    standard_.BarDrawCaptionCloseButton(docked_, s.DC(), R, state);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = "state " + std::to_string(state);
    EXPECT_EQ(s.FirstOutside(R), "") << what;
    ExpectFrame(s, R, Sys(win::COLOR_INACTIVECAPTION), what);
    Surface want(30, 30);
    TRect button(5, 5, 19, 17);
    win::DrawFrameControl(want.bmp.Canvas()->Handle(), &button, win::DFC_CAPTION,
                          win::DFCS_CAPTIONCLOSE | (state == 2 ? win::DFCS_PUSHED : 0));
    for (int32_t y = 5; y < 17; ++y)
      for (int32_t x = 5; x < 19; ++x) EXPECT_EQ(s.At(x, y), want.At(x, y)) << what << " at " << x << "," << y;
  }
}

// ---------------------------------------------------------------- MDI buttons

class StdMdiButtonTest : public StdPainterTest {
protected:
  // The painted button against the frame control the look prescribes.
  void ExpectButton(int32_t AButton, int32_t AState, win::UINT AWant, const std::string& what) {
    // AWant is the complete set of state flags for the platform call, so an extra or absent flag
    // in the painter shows up as a pixel difference. The pixel loop uses ASSERT, which leaves this
    // helper at the first mismatch while the calling test goes on to its next button.
    const TRect R(4, 4, 22, 20);
    ClippedSurface s(30, 30);
    const DcState before = StateOf(s.DC());
    standard_.BarPaintMDIButton(docked_, s.DC(), R, AButton, AState);
    EXPECT_EQ(StateOf(s.DC()), before) << what;
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(R), "") << what;
    Surface want(30, 30);
    TRect r = R;
    win::DrawFrameControl(want.bmp.Canvas()->Handle(), &r, win::DFC_CAPTION, AWant);
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        ASSERT_EQ(s.At(x, y), want.At(x, y)) << what << " at " << x << "," << y;
  }
};

// The button number indexes kinds: 0 minimizes, 1 restores, 2 closes. State 0 adds no flag, 1 adds
// the inactive one and 4 the pushed one.
TEST_F(StdMdiButtonTest, CaptionButtonsInactiveInStateOneAndPushedInStateFour) {
  const win::UINT kinds[] = {win::DFCS_CAPTIONMIN, win::DFCS_CAPTIONRESTORE, win::DFCS_CAPTIONCLOSE};
  for (int32_t button = 0; button < 3; ++button) {
    ExpectButton(button, 0, kinds[button], "button " + std::to_string(button) + " normal");
    ExpectButton(button, 1, kinds[button] | win::DFCS_INACTIVE, "button " + std::to_string(button) + " state 1");
    ExpectButton(button, 4, kinds[button] | win::DFCS_PUSHED, "button " + std::to_string(button) + " state 4");
  }
}

// With both manager options on, the close button changes from a plain frame control to a flat one
// with the painter's own edge round it, raised normally and sunken in state 4. The other buttons
// must not be affected by the options.
TEST_F(StdMdiButtonTest, TheManagersLoneCloseButtonIsFlatWithAnEdgeOfItsOwn) {
  manager_->SetFlatCloseButton(true);
  manager_->SetShowCloseButton(true);
  const TRect R(4, 4, 22, 20);
  for (int32_t state : {0, 4}) {
    ClippedSurface s(30, 30);
    standard_.BarPaintMDIButton(docked_, s.DC(), R, 2, state);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = "flat close, state " + std::to_string(state);
    EXPECT_EQ(s.FirstOutside(R), "") << what;
    if (state == 4)
      ExpectSunken(s, R, what);
    else
      ExpectRaised(s, R, what);
    // Inside the edge: the flat frame control, cut to the button less 1.
    Surface want(30, 30);
    // The reference is drawn over the whole of R but compared only from (5, 5) to (20, 18),
    // because the outermost ring belongs to the edge checked above.
    TRect r = R;
    win::DrawFrameControl(want.bmp.Canvas()->Handle(), &r, win::DFC_CAPTION,
                          win::DFCS_CAPTIONCLOSE | win::DFCS_FLAT | (state == 4 ? win::DFCS_PUSHED : 0));
    for (int32_t y = R.Top + 1; y < R.Bottom - 1; ++y)
      for (int32_t x = R.Left + 1; x < R.Right - 1; ++x)
        ASSERT_EQ(s.At(x, y), want.At(x, y)) << what << " at " << x << "," << y;
  }
  // Minimize and restore stay the plain system buttons.
  ExpectButton(0, 0, win::DFCS_CAPTIONMIN, "minimize beside a flat close button");
}

// ---------------------------------------------------------------- degenerate rectangles

TEST_F(StdPainterTest, NothingIsDrawnOutsideDegenerateRectangles) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  docked_->SetDockingStyle(dsTop);
  // Builds params for a selected item, so the frame is on a path that draws an edge. The result is
  // a temporary unique_ptr whose get() is passed on below; it lives until the end of that full
  // expression, and so through the painter call.
  auto params = [control](TcxCanvas* c) {
    auto p = std::make_unique<TdxBarButtonLikeControlDrawParams>(control);
    p->Canvas = c;
    p->DrawSelected = true;
    return p;
  };
  // Each entry wraps one drawing method so that the helper can feed it degenerate rectangles. The
  // states chosen are ones that draw something, such as 3 for a sunken button face or 4 for a
  // pushed MDI button. The last entry passes button 7, beyond the known 0 to 2, which must not
  // paint outside its rectangle either.
  for (TdxBarPainter* p : std::vector<TdxBarPainter*>{&standard_, &enhanced_})
    ExpectNothingOutsideDegenerateRects({
        {"glyph frame", [&](auto* c, const auto& r) { p->ItemDrawGlyphFrame(params(c).get(), r); }},
        {"button face", [&](auto* c, const auto& r) { p->DrawButtonFace(params(c).get(), r, 3); }},
        {"mark background", [&](auto* c, const auto& r) { p->BarDrawMarkBackground(docked_, c->Handle(), r, 1); }},
        {"docked border", [&](auto* c, const auto& r) { p->BarDrawDockedBorder(docked_, c->Handle(), r); }},
        {"floating border", [&](auto* c, const auto& r) { p->BarDrawFloatingBorder(docked_, c->Handle(), r); }},
        {"close button", [&](auto* c, const auto& r) { p->BarDrawCaptionCloseButton(docked_, c->Handle(), r, 2); }},
        {"MDI button", [&](auto* c, const auto& r) { p->BarPaintMDIButton(docked_, c->Handle(), r, 2, 4); }},
        {"drop-down border", [&](auto* c, const auto& r) { p->DropDownDrawBorder(c->Handle(), clRed, r); }},
        {"MDI button of no kind", [&](auto* c, const auto& r) { p->BarPaintMDIButton(docked_, c->Handle(), r, 7, 0); }},
    });
}

}  // namespace
