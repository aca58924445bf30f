// The flat painter: its brushes and metrics from the system colours and the
// formulas of the flat look, the item states with their 1-pixel frame, the
// striped grip, separators, the tick and the sub-menu frame and entries; each
// pixel computed in the test, never taken from the painter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/bar_painter_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace bartest;
using painter_surface::kPaper;
using painter_surface::Surface;

namespace {

// Checks a painter of flat-styled toolbars and menus by drawing into small bitmaps and comparing
// pixels with colours and coordinates worked out here. The helpers derive the expected colours
// from the current system colours, so the expectations follow whatever scheme the machine uses.
// The fixture attaches one painter to a toolbar, a second bar and a sub-menu, and the tests set
// the state of these windows before calling a drawing or measuring method. Tests on a clipped
// surface follow one order: record the DC state, paint, compare the state, drop the clip, then
// read pixels inside and outside the target rectangle.
constexpr TColor kMenuColor = 0x906030;  // the test menu's brush, unlike every system colour

// Red sits in the low byte, green in the next and blue in the third, the COLORREF order. For
// 0x906030 this gives red 0x30, green 0x60 and blue 0x90.
int32_t R(TColor c) { return int32_t(c & 0xFF); }
int32_t G(TColor c) { return int32_t((c >> 8) & 0xFF); }
int32_t B(TColor c) { return int32_t((c >> 16) & 0xFF); }
// The inverse of the three functions above. The channels are not masked, so they must already lie
// in 0..255; a larger or negative value would spill into its neighbours.
TColor Rgb(int32_t r, int32_t g, int32_t b) { return TColor(r | (g << 8) | (b << 16)); }
// x * n / d rounded half away from zero.
int32_t MulDivRound(int32_t x, int32_t n, int32_t d) { return int32_t(std::lround(double(x) * n / d)); }

// Each channel c of BTNFACE becomes c + (255 - c) x 16 / 100.
TColor FlatFace() {
  // A channel of 192 gains 63 x 16 / 100 = 10.08, rounded to 10, and becomes 202; a channel of 255
  // stays 255, so no clipping is needed.
  const TColor f = SysColor(win::COLOR_BTNFACE);
  auto ch = [](int32_t c) { return c + MulDivRound(255 - c, 16, 100); };
  return Rgb(ch(R(f)), ch(G(f)), ch(B(f)));
}

// Each channel of BTNSHADOW x 8 / 10.
TColor FlatBorder() {
  // A channel of 128 becomes 102.4, rounded to 102. The factor is below one, so the result cannot
  // leave 0..255.
  const TColor s = SysColor(win::COLOR_BTNSHADOW);
  auto ch = [](int32_t c) { return MulDivRound(c, 8, 10); };
  return Rgb(ch(R(s)), ch(G(s)), ch(B(s)));
}

// a% of the button face, b% of the highlight and c% of the window colour,
// each channel clipped; the highlight itself when the face is black or white.
TColor Light(int32_t a, int32_t b, int32_t c) {
  const TColor f = SysColor(win::COLOR_BTNFACE), h = SysColor(win::COLOR_HIGHLIGHT), w = SysColor(win::COLOR_WINDOW);
  if (f == 0 || f == 0xFFFFFF) return h;
  // The three products are rounded one by one before they are added, which can differ by one from
  // rounding the sum. With weights -2, 30, 72 and channels 200 (face), 0 (highlight) and 255
  // (window) the terms are -4, 0 and 184, so the channel is 180. The negative weight can push a
  // dark mix below zero, as with 255, 0, 0, which gives -5 and is clipped to 0.
  auto ch = [&](int32_t (*of)(TColor)) {
    return std::clamp(MulDivRound(of(f), a, 100) + MulDivRound(of(h), b, 100) + MulDivRound(of(w), c, 100), 0, 255);
  };
  return Rgb(ch(R), ch(G), ch(B));
}

// Finds a brush's colour by filling a 4 x 4 surface and reading a pixel from it, so a brush is
// judged by what it paints. The brush is borrowed: it is not deleted here and stays with the
// caller.
TColor BrushColorOn(win::HBRUSH ABrush) {
  Surface s(4, 4);
  const TRect r(0, 0, 4, 4);
  win::FillRect(s.bmp.Canvas()->Handle(), &r, ABrush);
  return s.At(2, 2);
}

// The painter is a member of the fixture, so it outlives the windows that point to it: those are
// deleted in TearDown, which runs before the members are destroyed.
class FlatPainterTest : public ItemControlFormTest {
protected:
  void SetUp() override {
    // The base comes first because toolbar_ and manager_, used right below, belong to it.
    ItemControlFormTest::SetUp();
    toolbar_->SetPainter(&painter_);
    menuBrush_ = win::CreateSolidBrush(win::COLORREF(kMenuColor));
    menu_ = new TTestSubMenu(manager_);
    menu_->SetPainter(&painter_);
    // The menu is handed the plain handle of a brush the fixture owns. Its unusual colour lets a
    // test tell the menu's own background from the flat face.
    menu_->BackgroundBrush = menuBrush_;
    docked_ = new TTestToolbar(manager_);
    docked_->SetPainter(&painter_);
    docked_->SetBounds(0, 0, 120, 26);
  }
  void TearDown() override {
    // Teardown runs backwards: the windows go first, then the brush that the menu's
    // BackgroundBrush still refers to, and the base with the manager last.
    delete docked_;
    delete menu_;
    win::DeleteObject(menuBrush_);
    ItemControlFormTest::TearDown();
  }

  TdxBarFlatPainter painter_{nullptr};
  win::HBRUSH menuBrush_ = nullptr;
  TTestSubMenu* menu_ = nullptr;
  TTestToolbar* docked_ = nullptr;
};

// Right and Bottom are exclusive, so an empty rectangle passes without reading a pixel. ASSERT_EQ
// leaves this helper at the first wrong pixel, which keeps the output to one message per
// rectangle; the calling test carries on with its next check.
void ExpectRect(Surface& s, const TRect& R, TColor AWant, const std::string& what) {
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x)
      ASSERT_EQ(s.At(x, y), ColorToRGB(AWant)) << what << " at " << x << "," << y;
}

// Checks a ring one pixel thick as four strips that share their corner pixels. It says nothing
// about the interior, so callers test that separately with ExpectRect or a single pixel.
void ExpectFrame(Surface& s, const TRect& R, TColor AWant, const std::string& what) {
  ExpectRect(s, TRect(R.Left, R.Top, R.Right, R.Top + 1), AWant, what + ", top");
  ExpectRect(s, TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom), AWant, what + ", bottom");
  ExpectRect(s, TRect(R.Left, R.Top, R.Left + 1, R.Bottom), AWant, what + ", left");
  ExpectRect(s, TRect(R.Right - 1, R.Top, R.Right, R.Bottom), AWant, what + ", right");
}

// ---------------------------------------------------------------- brushes and metrics

TEST_F(FlatPainterTest, BrushesAreTheFlatColoursOfTheSystemColours) {
  const TColor window = SysColor(win::COLOR_WINDOW), face = SysColor(win::COLOR_BTNFACE);
  // The one window here with StatusLike set; ToolbarBrushFor must answer the plain button face for
  // it and the lightened face for the ordinary toolbar.
  auto* statusLike = new TTestBarWindow(manager_);
  statusLike->StatusLike = true;
  const struct {
    const char* What;
    std::function<win::HBRUSH()> Brush;
    TColor Want;
  } cases[] = {
      {"toolbar", [&] { return painter_.ToolbarBrush(); }, FlatFace()},
      {"toolbar of a window", [&] { return painter_.ToolbarBrushFor(toolbar_); }, FlatFace()},
      {"status-like window", [&] { return painter_.ToolbarBrushFor(statusLike); }, face},
      {"item band", [&] { return painter_.FlatItemBrush(toolbar_); }, FlatFace()},
      {"down", [&] { return painter_.DownItemBrush(); }, Light(11, 9, 73)},
      {"down and selected", [&] { return painter_.DownSelectedItemBrush(); }, Light(14, 44, 40)},
      {"selected", [&] { return painter_.SelectedItemBrush(); }, Light(-2, 30, 72)},
      {"menu entries", [&] { return painter_.SubMenuItemBrush(); }, window},
      {"quick customization", [&] { return painter_.ToolbarBrushEx(toolbar_); }, window},
      {"static border", [&] { return painter_.FlatStaticBorderBrush(); }, SysColor(win::COLOR_BTNSHADOW)},
  };
  // The brushes are fetched here, through lambdas that capture by reference, so statusLike must
  // stay alive until this loop has ended.
  for (const auto& c : cases) EXPECT_EQ(BrushColorOn(c.Brush()), ColorToRGB(c.Want)) << c.What;
  delete statusLike;
  // The owner frame is the flat border brush.
  Surface s(10, 10);
  // The rectangle keeps one pixel clear of the surface's edge. The pixel at (4, 4) must still be
  // paper afterwards, since the method strokes a ring and does not fill.
  painter_.FlatDrawOwnerFrame(toolbar_, s.bmp.Canvas()->Handle(), {1, 1, 9, 9});
  ExpectFrame(s, {1, 1, 9, 9}, FlatBorder(), "owner frame");
  EXPECT_EQ(s.At(4, 4), kPaper);
}

// Plain numbers, with yes/no answers stored as 0 or 1 so that one table serves both. The
// expressions in the expected column show how a number comes about: the separator's indent (5 - 1)
// / 2 = 2 is the offset of its middle line, and the text indent for a glyph area of 20 is 20 + 3 +
// 6 = 29.
TEST_F(FlatPainterTest, MetricsOfTheFlatLook) {
  const struct {
    const char* What;
    int32_t Got, Want;
  } cases[] = {
      {"bar separator size", painter_.BarSeparatorSize(), 5},
      {"bar separator indent", painter_.BarSeparatorIndent(), (5 - 1) / 2},
      {"grip indent", painter_.BarGripIndent(docked_), 1},
      {"grip area: width 3 + indent 1 + 2", painter_.BarGripAreaSize(docked_), 3 + 1 + 2},
      {"item indent", painter_.BarItemIndent(toolbar_), 1},
      {"item gap", painter_.ItemGapWidth(), 1},
      {"band indent in the menu fashion", painter_.ItemBandIndent(true, 18), 18 + 3},
      {"band indent otherwise", painter_.ItemBandIndent(false, 18), 0},
      {"group indent", painter_.SubMenuGroupIndent(), 8},
      {"sub-menu separator height", painter_.SubMenuSeparatorHeight(), 5},
      {"entry minimum height", painter_.SubMenuItemMinHeight(), 20},
      {"detach caption", painter_.SubMenuDetachCaptionSize(5), 6},
      {"text indent: glyph area + 3 + 6", painter_.SubMenuTextIndent(20), 29},
      {"scroll arrows offset", painter_.SubMenuScrollArrowsOffset(), 1},
      {"container sub-menu offset", painter_.ContainerSubMenuOffset(), 9},
      {"flat style", painter_.IsFlatStyle(), 1},
      {"glyph shadows", painter_.UsesGlyphShadow() && painter_.UsesFlatGlyphShadow(), 1},
      {"child shadows", painter_.BarChildShadows(), 1},
      {"quick popup on the right", painter_.QuickPopupOnRight(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
  // These checks compare the symbolic colour constants themselves, not the RGB values they stand
  // for, so they hold under any colour scheme.
  EXPECT_EQ(painter_.BarCaptionBackColor(true), clInactiveCaption);
  EXPECT_EQ(painter_.BarMarkArrowColorOf(0), clCaptionText);
  EXPECT_EQ(painter_.BarMarkArrowColorOf(1), clBtnText);
  EXPECT_EQ(painter_.BarMarkArrowColorOf(2), clBtnText);
  EXPECT_EQ(painter_.SubMenuSeparatorRect({0, 30, 80, 50}, true, 10), TRect(0, 25, 80, 30))
      << "5 pixels above the entry, no extra pixel for a non-recent run";
  // The icon rectangle is inset by 1 and is the glyph area less 2 wide: from 1 to 1 + 20 - 2 = 19.
  // The text rectangle starts at the text indent, 29, and is inset by 1 on its other three sides.
  EXPECT_EQ(painter_.SubMenuIconRect({0, 30, 80, 50}, 20), TRect(1, 31, 19, 49));
  EXPECT_EQ(painter_.SubMenuTextRect({0, 30, 80, 50}, 20), TRect(29, 31, 79, 49));
  EXPECT_EQ(painter_.SubMenuInnerRect({0, 0, 80, 50}), TRect(2, 2, 78, 48));
}

// An edit's caption in a menu starts at the entries' text column (glyph
// area + 3 + 6), whatever the glyph column before its caption part.
TEST_F(FlatPainterTest, EditCaptionInAMenuStartsAtTheEntriesTextColumn) {
  auto* item = NewItem<TdxBarEdit>();
  item->SetCaption("Find");
  auto* control = NewControl<TdxBarEditControl>(menu_, item);
  // Two widths prove that the text column moves with the glyph area: the sums must be 29 and 39.
  for (int32_t glyphArea : {20, 30}) {
    menu_->GlyphAreaWidth = glyphArea;
    control->ItemLink()->SetItemRect({0, 0, 160, 22});
    control->CalcDrawParams(true);
    // The view structure is forced after CalcDrawParams and before CalcParts, so that the parts
    // are laid out for an icon followed by text.
    control->DrawParams()->ViewStructure = ivsIcon | ivsText;
    control->CalcParts();
    const int32_t captionPart = control->Parts()[1].Left;
    // The indent is relative to the caption part, so it has to make up the distance to the text
    // column. Were the part to start at 22 with a glyph area of 20, the indent would have to be 7
    // to reach 29.
    EXPECT_EQ(captionPart + painter_.EditCaptionIndent(menu_, true, true), glyphArea + 9) << glyphArea;
  }
  // Without a glyph the flat edit indent; outside menus the base indent.
  EXPECT_EQ(painter_.EditCaptionIndent(menu_, true, false), 6);
  EXPECT_EQ(painter_.EditIndentInMenu(toolbar_), 2);
  EXPECT_EQ(painter_.EditIndentInMenu(nullptr), 2);
}

TEST_F(FlatPainterTest, ArrowWidthsAreOneLessThanTheBase) {
  manager_->SetButtonArrowWidth(11);
  manager_->SetLargeIcons(false);
  EXPECT_EQ(painter_.ButtonArrowWidthOf(manager_), 10);
  manager_->SetLargeIcons(true);
  // Made odd, 22 becomes 23, and less 1 it is 22 again. With small icons the configured 11 is
  // already odd and gives 10.
  EXPECT_EQ(painter_.ButtonArrowWidthOf(manager_), 22) << "22 made odd, less 1";
  manager_->SetLargeIcons(false);
  // The expected value is taken relative to the manager's own width, so this fixes the difference
  // of one pixel and not the width itself.
  EXPECT_EQ(painter_.LargeButtonArrowWidthOf(manager_), manager_->LargeButtonArrowWidth() - 1);
}

TEST_F(FlatPainterTest, NonClientSizesHoldTheFlatGripArea) {
  // The wanted TRect holds four margins, not a position: left, top, right and bottom. The 6 of the
  // grip area is 3 + 1 + 2 as in the metrics, and it is added on the side where the bar begins,
  // giving 8 on the left of a bar docked at the top.
  const struct {
    const char* What;
    TdxBarDockingStyle Side;
    bool Movable;
    TRect Want;
  } cases[] = {
      {"top: margins and the grip area 6 on the left", dsTop, true, {2 + 6, 2, 2, 2}},
      {"left: the grip area on top", dsLeft, true, {2, 2 + 6, 2, 2}},
      {"not movable: no grip area", dsBottom, false, {2, 2, 2, 2}},
  };
  for (const auto& c : cases) {
    // Side and movability are both set for each row, because the same bar is reused and would
    // otherwise keep the values of the row before.
    docked_->SetDockingStyle(c.Side);
    docked_->Movable = c.Movable;
    EXPECT_EQ(painter_.BarCalcNonClient(docked_, false, false), c.Want) << c.What;
  }
}

// ---------------------------------------------------------------- items

TEST_F(FlatPainterTest, ItemStatesShowAOnePixelFrameAndTheStateBrushNeverARaisedEdge) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TColor highlight = SysColor(win::COLOR_HIGHLIGHT);
  // Pressed shares its brush with down and hot. For idle and disabled items the frame and the
  // inside are both the bar's own face, which amounts to no visible frame.
  const struct {
    const char* What;
    bool Selected, Down, Pressed, Enabled;
    TColor Frame, Inside;
  } cases[] = {
      {"hot", true, false, false, true, highlight, Light(-2, 30, 72)},
      {"down, not hot", false, true, false, true, highlight, Light(11, 9, 73)},
      {"down and hot", true, true, false, true, highlight, Light(14, 44, 40)},
      {"pressed", true, false, true, true, highlight, Light(14, 44, 40)},
      {"idle", false, false, false, true, FlatFace(), FlatFace()},
      {"disabled", false, false, false, false, FlatFace(), FlatFace()},
  };
  // The area lies away from the surface's edges on all sides, so paint that strays outside it
  // lands on pixels that can be checked.
  const TRect area(10, 5, 34, 27);  // a button's glyph area, 24 x 22
  for (const auto& c : cases) {
    ClippedSurface s(60, 40);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.DrawSelected = c.Selected;
    params.Down = c.Down;
    params.IsPressed = c.Pressed;
    params.Enabled = c.Enabled;
    const DcState before = StateOf(s.DC());
    painter_.ItemDrawGlyphEx(&params, area, TSize(16, 16));
    // The state is compared while the DC is still as the painter left it. The clip is removed only
    // afterwards, since SelectClipRgn with a null region changes the DC itself.
    EXPECT_EQ(StateOf(s.DC()), before) << c.What;
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(area), "") << c.What;
    ExpectFrame(s, area, c.Frame, c.What);
    // The inside is expected in a single colour right up to the frame, so the button is given no
    // image.
    ExpectRect(s, TRect(11, 6, 33, 26), c.Inside, c.What);
    // No raised or sunken edge: the 3-D colours appear nowhere.
    for (int edge : {win::COLOR_BTNHIGHLIGHT, win::COLOR_3DDKSHADOW}) {
      const TColor e = ColorToRGB(SysColor(edge));
      // Under some colour schemes an edge colour equals the expected frame or fill. Searching for
      // it then would report a false edge, so that comparison is skipped.
      if (e != ColorToRGB(c.Frame) && e != ColorToRGB(c.Inside)) {
        EXPECT_TRUE(s.Where(e).empty()) << c.What << " shows an edge colour";
      }
    }
  }
}

// Changes two system colours for the whole desktop session, so the order matters: save the old
// values, set the scheme, draw, restore, and only then check. A failing check therefore cannot
// leave the colours changed.
TEST_F(FlatPainterTest, HighContrastBlackFramesInTheHighlightText) {
  const int elements[2] = {win::COLOR_BTNFACE, win::COLOR_HIGHLIGHTTEXT};
  const win::COLORREF scheme[2] = {0x000000, 0x00FFFF};
  const win::COLORREF saved[2] = {win::GetSysColor(elements[0]), win::GetSysColor(elements[1])};
  // If the colours cannot be set, the test stops here, before anything has to be restored.
  ASSERT_TRUE(win::SetSysColors(2, elements, scheme));
  Surface s(20, 20);
  painter_.ItemFrameSelection(toolbar_, s.bmp.Canvas()->Handle(), {2, 2, 18, 18});
  win::SetSysColors(2, elements, saved);
  // The literal is used in place of SysColor because the old scheme is back by now. 0x00FFFF is
  // yellow, with red and green full and blue zero.
  ExpectFrame(s, {2, 2, 18, 18}, 0x00FFFF, "frame");
  EXPECT_EQ(s.At(5, 5), kPaper);
}

TEST_F(FlatPainterTest, TickIsTwoSStrokesOfTheFormulaBlackOrShadowOneRowLower) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  for (int32_t size : {1, 2})
    for (bool enabled : {true, false}) {
      Surface s(40, 40);
      TcxCanvas canvas(s.bmp.Canvas());
      TdxBarItemControlDrawParams params(control);
      params.Canvas = &canvas;
      params.Enabled = enabled;
      // The tick at (x, y) = (left - s, top + s) fills the 7s columns of its rectangle.
      const TRect mark(10, 12, 10 + 7 * size, 12 + 9 * size);
      // This reverses the placement given above. For size 1 the mark is (10, 12, 17, 21), so x = 9
      // and y = 13; the first stroke goes (10, 15), (11, 16), then up from (12, 17) to (16, 13),
      // which covers columns 10 to 16.
      const int32_t x = mark.Left - size, y = mark.Top + size;
      painter_.ItemDrawCheckAt(&params, mark, size);
      // Both legs of each stroke are diagonals, so their pixels are exact:
      // (x + s, y + k + 2s) .. (x + 3s, y + k + 4s) .. (x + 8s, y + k - s), the end left out.
      std::vector<std::pair<int32_t, int32_t>> want;
      // A disabled tick has the same shape moved down by one row: for size 1 the strokes are k =
      // 0, 1 when enabled and k = 1, 2 when disabled.
      const int32_t first = enabled ? 0 : 1;
      for (int32_t k = first; k < first + 2 * size; ++k) {
        for (int32_t i = 0; i < 2 * size; ++i) want.push_back({x + size + i, y + k + 2 * size + i});
        for (int32_t i = 0; i < 5 * size; ++i) want.push_back({x + 3 * size + i, y + k + 4 * size - i});
      }
      const TColor color = enabled ? clBlack : SysColor(win::COLOR_BTNSHADOW);
      const std::string what = std::to_string(size) + (enabled ? " enabled" : " disabled");
      PixelSet expected(want.begin(), want.end());
      // Comparing the whole set of painted pixels catches both a missing pixel and an extra one;
      // the colour is checked separately below.
      EXPECT_EQ(Describe(PaintedPixels(s)), Describe(expected)) << what;
      for (const auto& [px, py] : expected) EXPECT_EQ(s.At(px, py), ColorToRGB(color)) << what;
      EXPECT_EQ(s.FirstOutside(mark), "") << what;
    }
}

TEST_F(FlatPainterTest, FramesOfEditPartsStaticsAndButtonFaces) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TColor highlight = SysColor(win::COLOR_HIGHLIGHT), shadow = SysColor(win::COLOR_BTNSHADOW);
  const TRect R(4, 4, 30, 20);
  // The rows also fix which state wins. An edit part in a menu has a shadow frame, but one that is
  // down in a menu has the highlight frame, so the down state takes precedence over the menu. The
  // last argument of DrawButtonFace is 0 for idle, 1 for hot and 2 for pressed.
  const struct {
    const char* What;
    std::function<void(TdxBarButtonLikeControlDrawParams*)> Draw;
    TColor Frame, Inside;  // kPaper: left as it was
  } cases[] = {
      {"edit part, idle: the parent's brush", [&](auto* p) { painter_.FlatDrawEditFrame(p, R, false, false, false); },
       FlatFace(), kPaper},
      {"edit part, selected", [&](auto* p) { painter_.FlatDrawEditFrame(p, R, true, false, false); }, highlight,
       kPaper},
      {"edit part, down", [&](auto* p) { painter_.FlatDrawEditFrame(p, R, false, true, true); }, highlight, kPaper},
      {"edit part in a menu", [&](auto* p) { painter_.FlatDrawEditFrame(p, R, false, false, true); }, shadow, kPaper},
      {"button face, hot", [&](auto* p) { p->DrawSelected = true; painter_.DrawButtonFace(p, R, 1); }, highlight,
       Light(-2, 30, 72)},
      {"button face, pressed", [&](auto* p) { p->DrawSelected = true; painter_.DrawButtonFace(p, R, 2); },
       highlight, Light(14, 44, 40)},
      {"button face, idle", [&](auto* p) { painter_.DrawButtonFace(p, R, 0); }, FlatFace(), FlatFace()},
      {"lowered frame", [&](auto* p) { TRect r = R; painter_.DrawLoweredFrame(p->Canvas->Handle(), r); }, shadow,
       kPaper},
  };
  for (const auto& c : cases) {
    ClippedSurface s(40, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    // Fresh parameters for each row, so the DrawSelected that some of the lambdas set does not
    // carry over into the next one.
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    const DcState before = StateOf(s.DC());
    c.Draw(&params);
    EXPECT_EQ(StateOf(s.DC()), before) << c.What;
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(R), "") << c.What;
    ExpectFrame(s, R, c.Frame, c.What);
    ExpectRect(s, TRect(5, 5, 29, 19), c.Inside, c.What);
  }
  // A static border: the ring of its margins in COLOR_BTNSHADOW, the rectangle becomes the inside.
  for (TdxBarStaticBorderStyle style : {sbsLowered, sbsRaised, sbsEtched, sbsBump}) {
    ClippedSurface s(40, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarStaticLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.BorderStyle = style;
    // A copy for each style, because StaticDrawBorder shrinks the rectangle it is given to the
    // inside of the border.
    TRect r = R;
    painter_.StaticDrawBorder(&params, r);
    // The margin is read from the painter and then ties two results together: the rectangle must
    // shrink by m on each side, and exactly those m rings must be in the shadow colour. With m = 1
    // the rectangle (4, 4, 30, 20) becomes (5, 5, 29, 19).
    const int32_t m = painter_.StaticBorderMargins(style);
    EXPECT_EQ(r, TRect(R.Left + m, R.Top + m, R.Right - m, R.Bottom - m)) << int(style);
    win::SelectClipRgn(s.DC(), nullptr);
    for (int32_t i = 0; i < m; ++i)
      ExpectFrame(s, TRect(R.Left + i, R.Top + i, R.Right - i, R.Bottom - i), shadow, "static");
    ExpectRect(s, r, kPaper, "static inside");
  }
}

TEST_F(FlatPainterTest, FloatingBorderIsTheFlatBorderThenAHighlightRingThenTheBarBrush) {
  docked_->SetDockingStyle(dsNone);
  const TRect R(0, 0, 40, 30);
  ClippedSurface s(40, 30);
  const DcState before = StateOf(s.DC());
  painter_.BarDrawFloatingBorder(docked_, s.DC(), R);
  EXPECT_EQ(StateOf(s.DC()), before);
  win::SelectClipRgn(s.DC(), nullptr);
  ExpectFrame(s, R, FlatBorder(), "outer");
  ExpectFrame(s, TRect(1, 1, 39, 29), SysColor(win::COLOR_BTNHIGHLIGHT), "highlight");
  // The border's thickness comes from the system's window frame metrics, so the number of rings
  // varies between machines. A width of 4 leaves rings 2 and 3 for the bar brush; a width of 2 or
  // less leaves none, and the loop does nothing.
  const int32_t width = std::max(win::GetSystemMetrics(win::SM_CXFRAME), win::GetSystemMetrics(win::SM_CYFRAME));
  for (int32_t i = 2; i < width; ++i) ExpectFrame(s, TRect(i, i, 40 - i, 30 - i), FlatFace(), "bar brush");
  // The middle must stay paper: the method paints the border and leaves the client area alone.
  EXPECT_EQ(s.At(20, 15), kPaper);
}

// ---------------------------------------------------------------- bars

TEST_F(FlatPainterTest, BarSeparatorIsAShadowLineBetweenStripsOfTheBarBrush) {
  // The bar colour is an arbitrary one, passed in as a brush, so the strips prove that the painter
  // uses the caller's brush and not one of its own.
  const TColor shadow = SysColor(win::COLOR_BTNSHADOW), bar = 0x804020;
  win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(bar));
  for (bool horizontal : {false, true}) {
    ClippedSurface s(40, 40);
    const DcState before = StateOf(s.DC());
    const TRect slot = horizontal ? TRect(4, 10, 30, 15) : TRect(10, 4, 15, 30);  // 5 across
    painter_.BarDrawSeparator(toolbar_, s.DC(), slot, brush, horizontal);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(slot), "");
    // Of the five rows or columns the middle one, at offset 2, is the shadow line: 12 in both
    // orientations. The samples along the line lie near its start, in its middle and on its last
    // pixel, 29, which shows that it runs to the slot's end.
    for (int32_t across = 0; across < 5; ++across)
      for (int32_t along : {5, 17, 29}) {
        const int32_t px = horizontal ? along : 10 + across, py = horizontal ? 10 + across : along;
        EXPECT_EQ(s.At(px, py), ColorToRGB(across == 2 ? shadow : bar)) << horizontal << " " << px << "," << py;
      }
  }
  // The test owns this brush and deletes it after both orientations are drawn; the painter merely
  // borrows it.
  win::DeleteObject(brush);
}

TEST_F(FlatPainterTest, DockedBorderHasRoundedCornersAndAStripedGrip) {
  const TColor face = SysColor(win::COLOR_BTNFACE), shadow = SysColor(win::COLOR_BTNSHADOW);
  for (TdxBarDockingStyle side : {dsTop, dsLeft}) {
    const bool vertical = side == dsLeft;
    docked_->SetDockingStyle(side);
    docked_->Movable = true;
    // The grip 10 long: 2 of frame and corners, 3 of indent at each end.
    const TRect R = vertical ? TRect(0, 0, 20, 30) : TRect(0, 0, 30, 20);
    ClippedSurface s(40, 40);
    const DcState before = StateOf(s.DC());
    painter_.BarDrawDockedBorder(docked_, s.DC(), R);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = vertical ? "left" : "top";
    EXPECT_EQ(s.FirstOutside(R), "") << what;
    // The frame and the corner pixels are the plain button face, while the gaps between the grip's
    // stripes further down are the lightened FlatFace.
    ExpectFrame(s, R, face, what);
    for (TPoint p : {TPoint{1, 1}, TPoint{R.Right - 2, 1}, TPoint{1, R.Bottom - 2}, TPoint{R.Right - 2, R.Bottom - 2}})
      EXPECT_EQ(s.At(p.X, p.Y), ColorToRGB(face)) << what << " corner " << p.X << "," << p.Y;
    // Across the grip: from 2 + 1, 3 wide; along it: from 2 + 3 to the end less 2 + 3.
    int32_t shadowLines = 0;
    for (int32_t along = 5; along < 15; ++along) {
      // The stripes begin with a dark one and alternate: dark at 5, 7, 9, 11 and 13, which makes
      // the five counted below.
      const bool dark = (along - 5) % 2 == 0;
      shadowLines += dark;
      for (int32_t across = 3; across < 6; ++across) {
        const int32_t px = vertical ? along : across, py = vertical ? across : along;
        EXPECT_EQ(s.At(px, py), ColorToRGB(dark ? shadow : FlatFace())) << what << " at " << px << "," << py;
      }
    }
    EXPECT_EQ(shadowLines, 5);
    EXPECT_EQ(s.At(vertical ? 4 : 2, vertical ? 2 : 4), kPaper) << what << ": nothing before the grip";
    EXPECT_EQ(s.At(vertical ? 15 : 4, vertical ? 4 : 15), kPaper) << what << ": nothing after the grip";
  }
  docked_->Movable = false;
  docked_->SetDockingStyle(dsTop);
  Surface s(40, 40);
  painter_.BarDrawDockedBorder(docked_, s.bmp.Canvas()->Handle(), {0, 0, 30, 20});
  // On the movable bar this pixel, 3 across and 5 along, is the first dark pixel of the grip, so
  // paper here shows that the grip is gone.
  EXPECT_EQ(s.At(3, 5), kPaper) << "no grip on a bar that cannot move";
}

TEST_F(FlatPainterTest, MarkBackgroundByState) {
  docked_->SetDockingStyle(dsTop);
  // The mark is 11 wide and 22 high. Its hot state must look like a hot item, with the highlight
  // frame round the selected brush; for the normal state the ring alone is checked.
  const TRect mark(40, 2, 51, 24);
  for (int32_t state : {0, 1}) {
    ClippedSurface s(60, 30);
    const DcState before = StateOf(s.DC());
    painter_.BarDrawMarkBackground(docked_, s.DC(), mark, state);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(mark), "");
    if (state == 1) {
      ExpectFrame(s, mark, SysColor(win::COLOR_HIGHLIGHT), "hot");
      ExpectRect(s, TRect(41, 3, 50, 23), Light(-2, 30, 72), "hot inside");
    } else {
      ExpectFrame(s, mark, FlatFace(), "normal");
    }
  }
}

TEST_F(FlatPainterTest, CloseButtonCrossIsTwoLinesPerDiagonalInASquare) {
  docked_->SetDockingStyle(dsNone);
  const TRect button(10, 10, 26, 26);  // less 3 across and 4 down: 10 wide, square 10 x 10 from (13, 14)
  ClippedSurface s(40, 40);
  const DcState before = StateOf(s.DC());
  painter_.BarDrawCaptionCloseButton(docked_, s.DC(), button, 0);
  EXPECT_EQ(StateOf(s.DC()), before);
  win::SelectClipRgn(s.DC(), nullptr);
  EXPECT_EQ(s.FirstOutside(button), "");
  const TColor cross = SysColor(win::COLOR_CAPTIONTEXT);
  // Nine steps in a square of ten: the falling diagonal goes from (13, 14) to (21, 22) and the
  // rising one from (13, 23) to (21, 15). The second line of each lies one pixel to the right, so
  // column 22 is the last one used.
  for (int32_t i = 0; i < 9; ++i)
    for (int32_t dx : {0, 1}) {
      EXPECT_EQ(s.At(13 + i + dx, 14 + i), ColorToRGB(cross)) << "down " << i;
      EXPECT_EQ(s.At(13 + i + dx, 23 - i), ColorToRGB(cross)) << "up " << i;
    }
  EXPECT_EQ(s.At(10, 10), ColorToRGB(SysColor(win::COLOR_INACTIVECAPTION))) << "the face around it";
}

TEST_F(FlatPainterTest, OpenMenuPaintsItsLinkOnTheOwnerInTheOwnersCoordinates) {
  // A menu window right under the toolbar, opened from the item at (20, 40) .. (50, 60).
  auto* child = new TTestBarWindow(manager_);
  child->SetParent(form_.get());
  child->SetBounds(20, 60, 80, 40);
  // The window needs a real handle here, because the link is drawn only for a child that has one,
  // as the second half of the test shows.
  child->HandleNeeded();
  TPoint itemTopLeft{20, 40}, itemBottomRight{50, 60};
  // The owner rectangle is stored in screen coordinates, while the item's corners are known in the
  // toolbar's client coordinates, so both corners are converted first. The painter has to undo
  // this, since the link is expected in the toolbar's coordinates again.
  win::ClientToScreen(toolbar_->Handle(), &itemTopLeft);
  win::ClientToScreen(toolbar_->Handle(), &itemBottomRight);
  child->SetOwnerRect(TRect(itemTopLeft, itemBottomRight));
  ClippedSurface s(80, 70);
  const DcState before = StateOf(s.DC());
  painter_.FlatDrawBarShadow(toolbar_, child, s.DC());
  EXPECT_EQ(StateOf(s.DC()), before);
  win::SelectClipRgn(s.DC(), nullptr);
  // The link: the owner's bottom row over the common width less a pixel at each end.
  const TRect link(21, 59, 49, 60);
  EXPECT_EQ(s.FirstOutside(link), "");
  ExpectRect(s, link, FlatFace(), "link");
  // Without a handle the child has no link to show.
  delete child;
  ClippedSurface none(80, 70);
  // This window gets neither a parent nor a handle. The empty rectangle passed below as the
  // permitted area means that the whole surface must be untouched.
  auto* closed = new TTestBarWindow(manager_);
  painter_.FlatDrawBarShadow(toolbar_, closed, none.DC());
  win::SelectClipRgn(none.DC(), nullptr);
  EXPECT_EQ(none.FirstOutside(TRect()), "");
  delete closed;
}

TEST_F(FlatPainterTest, MdiButtonIsTheFlatCaptionGlyphOverTheFaceOfItsState) {
  docked_->SetDockingStyle(dsTop);
  const TRect R(4, 4, 22, 20);
  const struct {
    int32_t State;
    // The three button states map to the item brushes: 2 is the selected one, 3 the down one and 4
    // the down and selected one. The frame is the highlight in each of them.
    TColor Inside;
  } cases[] = {{2, Light(-2, 30, 72)}, {3, Light(11, 9, 73)}, {4, Light(14, 44, 40)}};
  for (const auto& c : cases) {
    ClippedSurface s(30, 30);
    const DcState before = StateOf(s.DC());
    painter_.BarPaintMDIButton(docked_, s.DC(), R, 2, c.State);
    EXPECT_EQ(StateOf(s.DC()), before) << c.State;
    win::SelectClipRgn(s.DC(), nullptr);
    EXPECT_EQ(s.FirstOutside(R), "") << c.State;
    ExpectFrame(s, R, SysColor(win::COLOR_HIGHLIGHT), "MDI button " + std::to_string(c.State));
    // Inside: the state's brush and the glyph, never the frame control's own face or border.
    int32_t glyph = 0;
    for (int32_t y = R.Top + 1; y < R.Bottom - 1; ++y)
      for (int32_t x = R.Left + 1; x < R.Right - 1; ++x) {
        const TColor p = s.At(x, y);
        // A pixel inside may be the state's brush or the glyph's text colour and nothing else. The
        // count of glyph pixels keeps a face without a glyph from passing.
        if (p == ColorToRGB(c.Inside)) continue;
        EXPECT_EQ(p, ColorToRGB(SysColor(win::COLOR_BTNTEXT))) << c.State << " at " << x << "," << y;
        ++glyph;
      }
    EXPECT_GT(glyph, 0) << c.State;
  }
}

// The bar numbers its buttons 0, 1, 2 (minimize, restore, close): each must
// show its own caption glyph, the one the frame control draws for that kind.
TEST_F(FlatPainterTest, MdiButtonsShowTheGlyphOfTheirOwnKind) {
  docked_->SetDockingStyle(dsTop);
  const TRect R(4, 4, 22, 20);
  const win::UINT kinds[] = {win::DFCS_CAPTIONMIN, win::DFCS_CAPTIONRESTORE, win::DFCS_CAPTIONCLOSE};
  // Reduces a button to a yes/no mask of its text-coloured pixels, row by row and without the
  // frame ring: 16 x 14 = 224 entries. The painted face and the reference face have different
  // backgrounds, so the glyph is what can be compared.
  auto glyphOf = [&](ClippedSurface& s) {
    std::vector<bool> mask;
    for (int32_t y = R.Top + 1; y < R.Bottom - 1; ++y)
      for (int32_t x = R.Left + 1; x < R.Right - 1; ++x)
        mask.push_back(s.At(x, y) == ColorToRGB(SysColor(win::COLOR_BTNTEXT)));
    return mask;
  };
  std::vector<std::vector<bool>> painted;
  for (int32_t button = 0; button < 3; ++button) {
    ClippedSurface s(30, 30);
    painter_.BarPaintMDIButton(docked_, s.DC(), R, button, 2);
    win::SelectClipRgn(s.DC(), nullptr);
    painted.push_back(glyphOf(s));
    // The frame control's own glyph of that kind, drawn as the painter places it.
    ClippedSurface want(30, 30);
    // DrawFrameControl takes a pointer to a modifiable rectangle, so it gets a copy of the
    // constant R.
    TRect frame(R.Left, R.Top, R.Right, R.Bottom);
    win::DrawFrameControl(want.DC(), &frame, win::DFC_CAPTION, kinds[button] | win::DFCS_FLAT);
    EXPECT_EQ(painted.back(), glyphOf(want)) << "button " << button;
  }
  // Equality with the reference proves little if the references look alike, as they would if no
  // glyph were drawn at all. These checks make sure that the three masks differ.
  EXPECT_NE(painted[0], painted[1]);
  EXPECT_NE(painted[1], painted[2]);
  EXPECT_NE(painted[0], painted[2]);
}

// ---------------------------------------------------------------- sub-menus

TEST_F(FlatPainterTest, EntryArrowWidthIsLoweredToTwoBPlusFourWhenBIsOdd) {
  // Halves the height less 4 and lowers an odd result of 5 or more to the even number below it.
  // Odd results therefore remain only for small heights, as 1 or 3, and these trigger the
  // corrections below.
  auto base = [](int32_t h) {
    int32_t b = (h - 4) / 2;
    if (b >= 5 && b % 2 != 0) --b;
    return b;
  };
  for (int32_t zero = 6; zero <= 24; ++zero) {
    for (int32_t d : {18, 22}) {
      // The second test works on the height the first may have lowered. For a digit height of 10,
      // h is 11, its base 3 is odd, and h becomes 10; base(8) = 2 then leaves it. For 12, h is 13
      // with an even base of 4, but base(11) = 3 is odd, so h drops to 10 as well.
      int32_t h = zero + 1;
      if (base(h) % 2 != 0) h = 2 * base(h) + 4;
      if (base(h - 2) % 2 != 0) h = 2 * base(h - 2) + 4;
      int32_t expand = 0, arrow = 0;
      painter_.SubMenuCalcItemMetrics(d, zero, expand, arrow);
      EXPECT_EQ(arrow, h) << "height of 0: " << zero;
      // Integer division comes first, so 18 gives 4 x 3 + 1 = 13 and 22 gives 5 x 3 + 1 = 16.
      EXPECT_EQ(expand, d / 4 * 3 + 1) << d;
    }
  }
}

TEST_F(FlatPainterTest, MenuFrameIsTheFlatBorderAndTheDetachBandIsStriped) {
  const TRect R(0, 0, 60, 40);
  for (bool detachable : {false, true})
    for (bool hot : {false, true}) {
      // A menu that cannot be detached has no band to be hot, which leaves three combinations.
      if (!detachable && hot) continue;
      menu_->Detachable = detachable;
      menu_->DetachBandHot = hot;
      menu_->DetachCaptionHeight = 5;
      ClippedSurface s(60, 40);
      const DcState before = StateOf(s.DC());
      painter_.SubMenuDrawBorder(menu_, s.DC(), R);
      EXPECT_EQ(StateOf(s.DC()), before);
      win::SelectClipRgn(s.DC(), nullptr);
      const std::string what = !detachable ? "plain" : hot ? "hot band" : "band";
      ExpectFrame(s, R, FlatBorder(), what);
      EXPECT_EQ(s.At(30, 20), kPaper) << what;
      if (!detachable) continue;
      // COLOR_WINDOW round the detach area (1, 1) .. (59, 1 + 6 + 1), the band inside it.
      ExpectFrame(s, TRect(1, 1, 59, 8), SysColor(win::COLOR_WINDOW), what);
      // The band is 5 high, the DetachCaptionHeight set above, and lies one pixel inside the
      // window-coloured ring. When hot, its own frame takes rows 2 and 6, so the rows 3 to 5
      // tested below are free of it.
      const TRect band(2, 2, 58, 7);
      const TColor inside = hot ? Light(-2, 30, 72) : FlatFace();
      const TColor stripe = SysColor(hot ? win::COLOR_BTNTEXT : win::COLOR_BTNSHADOW);
      if (hot) ExpectFrame(s, band, SysColor(win::COLOR_HIGHLIGHT), what);
      // A grip 33 wide, centred: from 2 + (56 - 33) / 2 = 13; every other row from the band's top + 1.
      for (int32_t y = 3; y < 6; ++y) {
        // Rows 3 and 5 are stripes and row 4 shows the band. The grip covers columns 13 to 45, so
        // 13 and 45 must be striped while their neighbours 12 and 46 must not.
        const TColor want = (y - 3) % 2 == 0 ? stripe : inside;
        EXPECT_EQ(s.At(13, y), ColorToRGB(want)) << what << " row " << y;
        EXPECT_EQ(s.At(45, y), ColorToRGB(want)) << what << " row " << y;
        EXPECT_EQ(s.At(12, y), ColorToRGB(inside)) << what << " row " << y;
        EXPECT_EQ(s.At(46, y), ColorToRGB(inside)) << what << " row " << y;
      }
    }
}

TEST_F(FlatPainterTest, SeparatorEntryKeepsTheBandColourAndItsLineStaysInside) {
  auto* control = NewControl<TdxBarItemControl>(menu_, NewItem<TdxBarSeparator>());
  menu_->GlyphAreaWidth = 20;
  // The entry is listed as non-recent on purpose: its icon column must still come out in the
  // normal band colour.
  menu_->NonRecent = {control};
  ClippedSurface s(80, 20);
  TcxCanvas canvas(s.bmp.Canvas());
  TdxBarItemControlDrawParams params(control);
  params.Canvas = &canvas;
  params.PaintType = ptMenu;
  const TRect entry(5, 2, 70, 12);
  const DcState before = StateOf(s.DC());
  painter_.SubMenuDrawSeparatorItem(&params, entry);
  EXPECT_EQ(StateOf(s.DC()), before);
  win::SelectClipRgn(s.DC(), nullptr);
  EXPECT_EQ(s.FirstOutside(entry), "");
  ExpectRect(s, TRect(5, 2, 25, 12), FlatFace(), "icon column");
  // The line at the middle row 7 from the column's right + 8 to the entry's right.
  ExpectRect(s, TRect(33, 7, 70, 8), SysColor(win::COLOR_BTNSHADOW), "line");
  EXPECT_NE(s.At(32, 7), ColorToRGB(SysColor(win::COLOR_BTNSHADOW)));
}

TEST_F(FlatPainterTest, MenuEntryBackgroundHasTheBandColumnAndTheSelectionFrame) {
  auto* control = NewControl<TdxBarItemControl>(menu_, NewItem<TdxBarButton>());
  const TRect entry(2, 3, 100, 25);
  // ItemBeforePaint receives no rectangle, so the entry's position has to be on the item link
  // before it is called.
  control->ItemLink()->SetItemRect(entry);
  menu_->GlyphAreaWidth = 22;
  const int32_t column = 22;
  for (bool selected : {false, true}) {
    ClippedSurface s(110, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.PaintType = ptMenu;
    params.DrawSelected = selected;
    const DcState before = StateOf(s.DC());
    painter_.ItemBeforePaint(&params);
    EXPECT_EQ(StateOf(s.DC()), before);
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = selected ? "selected" : "idle";
    EXPECT_EQ(s.FirstOutside(entry), "") << what;
    // The icon rectangle: the entry less 1, the column less 2 wide: its right is 2 + 1 + column - 2.
    const int32_t iconRight = entry.Left + 1 + column - 2;
    // A selected entry has one brush over its whole width, so the gap column takes the selection's
    // colour instead of the band's.
    const TColor band = selected ? Light(-2, 30, 72) : FlatFace();
    if (selected) {
      ExpectFrame(s, entry, SysColor(win::COLOR_HIGHLIGHT), what);
    } else {
      EXPECT_EQ(s.At(entry.Left, 10), ColorToRGB(FlatFace())) << "ring over the icon column";
      // An idle entry has no frame of its own: its outer ring continues what lies beneath it, the
      // band over the icon column and the menu's BackgroundBrush over the text.
      EXPECT_EQ(s.At(entry.Right - 1, 10), ColorToRGB(kMenuColor)) << "ring over the text";
    }
    ExpectRect(s, TRect(iconRight, entry.Top + 1, iconRight + 2, entry.Bottom - 1), band, what + " gap column");
    // The text part in the item's brush (the window's while it paints its items).
    ExpectRect(s, TRect(iconRight + 2, entry.Top + 1, entry.Right - 1, entry.Bottom - 1),
               selected ? Light(-2, 30, 72) : BrushColorOn(painter_.ItemBrushFor(&params)), what + " text part");
  }
}

TEST_F(FlatPainterTest, NothingIsDrawnOutsideDegenerateRectangles) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  docked_->SetDockingStyle(dsTop);
  // Builds the parameters anew for each drawing, selected so that the state with a frame is
  // exercised. The returned pointer is a temporary that lives until the end of the full call
  // expression, which is long enough for the painter to use it.
  auto params = [control](TcxCanvas* c) {
    auto p = std::make_unique<TdxBarButtonLikeControlDrawParams>(control);
    p->Canvas = c;
    p->DrawSelected = true;
    return p;
  };
  // Each entry pairs a label with a drawing call that takes a canvas and a rectangle, so the same
  // set of awkward rectangles can be run through all of them. A new drawing method is covered by
  // adding a row here.
  ExpectNothingOutsideDegenerateRects({
      {"selection frame", [&](auto* c, const auto& r) { painter_.ItemFrameSelection(toolbar_, c->Handle(), r); }},
      {"glyph frame", [&](auto* c, const auto& r) { painter_.ItemDrawGlyphFrame(params(c).get(), r); }},
      {"tick", [&](auto* c, const auto& r) { painter_.ItemDrawCheckAt(params(c).get(), r, 1); }},
      {"separator",
       [&](auto* c, const auto& r) { painter_.BarDrawSeparator(toolbar_, c->Handle(), r, nullptr, false); }},
      {"docked border", [&](auto* c, const auto& r) { painter_.BarDrawDockedBorder(docked_, c->Handle(), r); }},
      {"floating border", [&](auto* c, const auto& r) { painter_.BarDrawFloatingBorder(docked_, c->Handle(), r); }},
      {"close button", [&](auto* c, const auto& r) { painter_.BarDrawCaptionCloseButton(docked_, c->Handle(), r, 1); }},
      {"mark", [&](auto* c, const auto& r) { painter_.BarDrawMarkBackground(docked_, c->Handle(), r, 1); }},
      {"menu border", [&](auto* c, const auto& r) { painter_.SubMenuDrawBorder(menu_, c->Handle(), r); }},
      {"detach band", [&](auto* c, const auto& r) { painter_.SubMenuDrawDetachBand(menu_, c->Handle(), r, true); }},
      {"menu separator", [&](auto* c, const auto& r) { painter_.SubMenuDrawSeparator(c->Handle(), r); }},
      {"button face", [&](auto* c, const auto& r) { painter_.DrawButtonFace(params(c).get(), r, 2); }},
  });
}

}  // namespace
