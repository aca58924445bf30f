// The Office 2003 painter's floating caption line, mark repaint, the darker
// band behind rarely used menu entries, the solid faces inside a menu chain,
// edit frames and indents, the side band of menu entries and captioned
// separators; colours computed here from the system colours, the scheme rows
// and the colour formulas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/ui/bars/bar_painter_doubles.h"
#include "tests/ui/bars/office11_painter_doubles.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxOffice11.h"

using namespace bartest;
using namespace office11test;
using painter_surface::kPaper;
using painter_surface::Surface;

namespace {

// ---------------------------------------------------------------- floating caption and mark

// A toolbar window that counts the non-client repaints it is sent.
class TCountingToolbar : public TTestToolbar {
public:
  using TTestToolbar::TTestToolbar;
  int32_t NcPaints = 0;

protected:
  void WndProc(TMessage& m) override {
    // The message is counted and then still passed on, so the window handles it as usual.
    if (m.Msg == win::WM_NCPAINT) ++NcPaints;
    TTestToolbar::WndProc(m);
  }
};

// Each test gets a fresh toolbar with the Office 2003 painter, without a window handle until a
// test asks for one. The painter is a member of the fixture and so outlives the toolbar that
// points to it.
class Office11BarWindowTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    toolbar_ = new TCountingToolbar(manager_);
    toolbar_->SetPainter(&painter_);
    toolbar_->SetBounds(0, 0, 120, 26);
  }
  void TearDown() override {
    // The toolbar is detached from its dock control and its bar before it is deleted, and all that
    // before the base class tears down what the toolbar was created with.
    toolbar_->SetDockControl(nullptr);
    toolbar_->SetBar(nullptr);
    delete toolbar_;
    BarManagerFormTest::TearDown();
  }
  TdxBarOffice11Painter painter_{nullptr};
  TCountingToolbar* toolbar_ = nullptr;
};

TEST_F(Office11BarWindowTest, FloatingCaptionLineIsTheLightBarColourAndTheTextBackTheCaptionColour) {
  toolbar_->SetDockingStyle(dsNone);
  toolbar_->SetCaption("Tools");
  ClippedSurface s(100, 30);
  const TRect caption(4, 4, 90, 20);
  // The caller's brush gives way to the painter's own.
  win::HBRUSH callers = win::CreateSolidBrush(win::COLORREF(RGBColor(1, 2, 3)));
  const DcState before = StateOf(s.DC());
  painter_.BarDrawFloatingCaption(toolbar_, s.DC(), caption, callers);
  // The painter must leave the device context as it found it. A brush still selected there could
  // not be deleted in the next step.
  EXPECT_EQ(StateOf(s.DC()), before);
  win::DeleteObject(callers);
  // Bottom is exclusive, so the line at row 20 lies just below the caption rectangle of rows 4 to
  // 19. The check for stray pixels further down therefore allows one row more than the rectangle.
  for (int32_t x = caption.Left; x < caption.Right; ++x)
    ASSERT_EQ(s.At(x, caption.Bottom), ColorToRGB(Office11BarColor1())) << x;
  // The text goes opaque on the caption colour: the button shadow without a style.
  EXPECT_EQ(s.At(caption.Left + 2, caption.Top), ColorToRGB(Sys(win::COLOR_BTNSHADOW)));
  EXPECT_EQ(s.FirstOutside({caption.Left, caption.Top, caption.Right, caption.Bottom + 1}), "");

  // An empty caption draws nothing at all, not even the line.
  ClippedSurface empty(100, 30);
  // Left and Right are both 40, so the caption has no width although it still has a height of 16.
  painter_.BarDrawFloatingCaption(toolbar_, empty.DC(), {40, 4, 40, 20}, nullptr);
  EXPECT_TRUE(PaintedPixels(empty).empty());
}

TEST_F(Office11BarWindowTest, RepaintingTheMarkOfADockedBarRepaintsItsBorderToo) {
  toolbar_->SetParent(form_.get());
  // The border repaint is a message to the window, so the toolbar needs a real handle before
  // anything can be counted.
  toolbar_->HandleNeeded();
  ASSERT_TRUE(toolbar_->HandleAllocated());
  TdxBarFlatPainter flat(nullptr);
  const struct {
    const char* What;
    TdxBarPainter* Painter;
    TdxBarDockingStyle Side;
    bool NcPaint;
  } cases[] = {
      {"Office11, docked at the top", &painter_, dsTop, true},
      {"Office11, docked at the left", &painter_, dsLeft, true},
      {"Office11, floating: the caption mark only", &painter_, dsNone, false},
      {"Flat, docked: the mark only", &flat, dsTop, false},
  };
  for (const auto& c : cases) {
    toolbar_->SetDockingStyle(c.Side);
    // Reset after the docking style is set, so that messages caused by the change of style itself
    // are not counted for the mark.
    toolbar_->NcPaints = 0;
    c.Painter->BarRepaintMark(toolbar_);
    // Only whether a border repaint came is compared, not how many, since one call may lead to
    // more than one message.
    EXPECT_EQ(toolbar_->NcPaints > 0, c.NcPaint) << c.What;
  }
  // A window without a handle is left alone.
  TCountingToolbar bare(manager_);
  bare.SetDockingStyle(dsTop);
  EXPECT_NO_THROW(painter_.BarRepaintMark(&bare));
  EXPECT_FALSE(bare.HandleAllocated());
  EXPECT_NO_THROW(painter_.BarRepaintMark(nullptr));
}

// ---------------------------------------------------------------- menus

class Office11MenuItemTest : public ItemControlFormTest {
protected:
  void SetUp() override {
    ItemControlFormTest::SetUp();
    menu_ = new TTestSubMenu(manager_);
    menu_->SetPainter(&painter_);
    menu_->SetBounds(0, 0, 80, 40);
  }
  void TearDown() override {
    // The test may have lent the menu the fixture's item links, so they are taken back before the
    // menu is deleted.
    menu_->SetItemLinks(nullptr);
    delete menu_;
    ItemControlFormTest::TearDown();
  }
  // Gives the entry its rectangle by hand instead of running a menu layout, so tests know exactly
  // which rows belong to which entry.
  TdxBarButtonControl* MenuEntry(const TRect& R) {
    auto* control = NewControl<TdxBarButtonControl>(menu_, NewItem<TdxBarButton>());
    control->ItemLink()->SetItemRect(R);
    return control;
  }
  TdxBarOffice11Painter painter_{nullptr};
  TTestSubMenu* menu_ = nullptr;
};

TEST_F(Office11MenuItemTest, TheBandIsDarkerBehindRarelyUsedEntries) {
  menu_->GlyphAreaWidth = 20;
  MenuEntry({1, 0, 79, 10});
  TdxBarItemControl* rare = MenuEntry({1, 10, 79, 20});
  MenuEntry({1, 20, 79, 30});
  // Only the middle entry is marked as rarely used, so the darker stretch must cover rows 10 to 19
  // and have normal band above and below it.
  menu_->NonRecent.insert(rare);
  menu_->SetItemLinks(links_.get());
  links_->Refresh();
  ASSERT_EQ(links_->GetVisibleItemCount(), 3);
  const int32_t band = painter_.SubMenuRecentAreaWidth(menu_, 20, 0);
  const TColor dark1 = Mix(Office11BarColor1(), clBlack, 92), dark2 = Mix(Office11BarColor2(), clBlack, 92);
  // Two reference pictures hold the band once in the normal and once in the darkened colours, both
  // over its full width. Comparing pixel by pixel also catches a gradient that starts or ends at
  // the wrong column.
  Surface recent(80, 40), darker(80, 40);
  FillTwoPhaseGradientRect(recent.bmp.Canvas()->Handle(), {0, 0, band, 40}, Office11BarColor1(), true,
                           Office11BarColor2());
  FillTwoPhaseGradientRect(darker.bmp.Canvas()->Handle(), {0, 0, band, 40}, dark1, true, dark2);

  ClippedSurface s(80, 40);
  // The rectangle begins inside the first entry and ends inside the third, so rows 0 to 4 and 35
  // to 39 have to stay untouched.
  const TRect dest(0, 5, 80, 35);
  const DcState before = StateOf(s.DC());
  painter_.SubMenuFillBackground(menu_, s.DC(), dest, nullptr);
  EXPECT_EQ(StateOf(s.DC()), before);
  EXPECT_EQ(s.FirstOutside(dest), "");
  // The rows sit on both sides of each change, 9 and 10, 19 and 20, and include the first and last
  // painted rows, 5 and 34. An entry rectangle taken one row too far would show up here.
  for (int32_t y : {5, 9, 10, 15, 19, 20, 25, 34}) {
    Surface& want = y >= 10 && y < 20 ? darker : recent;
    for (int32_t x = 0; x < band; ++x) ASSERT_EQ(s.At(x, y), want.At(x, y)) << x << "," << y;
    // The column at the band's width is the first one past it and already has the window colour.
    EXPECT_EQ(s.At(band, y), ColorToRGB(Window())) << y;
  }
  // The darker band starts at the mix of the light bar colour with black.
  EXPECT_EQ(s.At(0, 15), ColorToRGB(dark1));
  EXPECT_NE(s.At(0, 15), s.At(0, 5));
}

// Inside a window of a menu chain, an item drawn outside the menu layout
// gets a solid face; a menu entry keeps the entry look.
TEST_F(Office11MenuItemTest, ActiveItemsInsideAMenuChainAreSolid) {
  ScopedBlueScheme blue;
  auto* control = MenuEntry({0, 0, 30, 30});
  // The last row sets both hot and pressed and expects the same face as "down": being pressed
  // takes precedence over being hot.
  const struct {
    const char* What;
    bool Selected, Down, Pressed;
    TColor Face;
  } cases[] = {
      {"hot", true, false, false, Row(0xFFF4CC)},
      {"down", false, true, false, Office11FaceLightColor()},
      {"pressed and hot", true, false, true, Office11FaceLightColor()},
  };
  const TRect r(2, 2, 26, 24);
  for (const auto& c : cases) {
    ClippedSurface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    // The control's parent is a menu, but the paint type is that of a horizontal bar; this
    // combination is what asks for the solid face.
    params.PaintType = ptHorz;
    params.DrawSelected = c.Selected;
    params.Down = c.Down;
    params.IsPressed = c.Pressed;
    const DcState before = StateOf(s.DC());
    painter_.ItemDrawGlyphFrame(&params, r);
    EXPECT_EQ(StateOf(s.DC()), before) << c.What;
    // Solid: the first and last inner rows are one colour.
    for (int32_t y : {r.Top + 1, r.Top + 11, r.Bottom - 2}) EXPECT_EQ(s.At(12, y), ColorToRGB(c.Face)) << c.What;
    EXPECT_EQ(s.FirstOutside(r), "") << c.What;

    // The same item as a menu entry shows no such face.
    ClippedSurface e(30, 30);
    TcxCanvas entryCanvas(e.bmp.Canvas());
    // Only the canvas and the paint type change, so a different face can come only from the menu
    // layout and not from another item state.
    params.Canvas = &entryCanvas;
    params.PaintType = ptMenu;
    painter_.ItemDrawGlyphFrame(&params, r);
    EXPECT_NE(e.At(12, r.Top + 11), ColorToRGB(c.Face)) << c.What;
  }
}

TEST_F(Office11MenuItemTest, MenuEntriesReachOverTheBandExceptEditWindows) {
  menu_->GlyphAreaWidth = 24;
  auto* entry = MenuEntry({0, 0, 60, 20});
  // The expected width comes from the painter's own band calculation for the same glyph area. The
  // side bar counts as 0 until it is set to 10 below.
  EXPECT_EQ(painter_.ItemSideBandWidth(entry), painter_.SubMenuRecentAreaWidth(menu_, 24, 0));
  menu_->SideBarWidth = 10;
  EXPECT_EQ(painter_.ItemSideBandWidth(entry), painter_.SubMenuRecentAreaWidth(menu_, 24, 10));
  // Outside a menu, and without a control, there is no band.
  auto* onBar = NewControl<TdxBarButtonControl>(toolbar_, NewItem<TdxBarButton>());
  EXPECT_EQ(painter_.ItemSideBandWidth(onBar), 0);
  EXPECT_EQ(painter_.ItemSideBandWidth(nullptr), 0);
  TdxBarFlatPainter flat(nullptr);
  EXPECT_EQ(flat.ItemSideBandWidth(entry), 0);
}

// ---------------------------------------------------------------- edits

TEST_F(Office11MenuItemTest, EditIndentsFollowTheMenuTextColumn) {
  menu_->GlyphAreaWidth = 20;
  const int32_t column = painter_.SubMenuTextIndent(20);
  // The caption width of 10 used below must be less than the column, otherwise the first row would
  // already fall into the case that is cut off at zero.
  ASSERT_GT(column, 20);
  TdxBarFlatPainter flat(nullptr);
  // Inside a menu the left offset is the column less the caption width, but not below zero. A
  // caption 30 wider than the column would give -30 and yields 0, so the edit is not pulled to the
  // left.
  const struct {
    const char* What;
    TRect Got, Want;
  } offsets[] = {
      {"menu, short caption", painter_.EditTextOffset(menu_, 10), TRect(column - 10, 0, 0, 0)},
      {"menu, no caption", painter_.EditTextOffset(menu_, 0), TRect(column, 0, 0, 0)},
      {"menu, caption past the column", painter_.EditTextOffset(menu_, column + 30), TRect(0, 0, 0, 0)},
      {"bar: the flat offset", painter_.EditTextOffset(toolbar_, 10), TRect(7, 0, 0, 0)},
      {"flat in a menu", flat.EditTextOffset(menu_, 10), TRect(7, 0, 0, 0)},
  };
  for (const auto& c : offsets) EXPECT_EQ(c.Got, c.Want) << c.What;
  EXPECT_EQ(painter_.EditIndent(menu_), column);
  EXPECT_EQ(painter_.EditIndent(toolbar_), 6);
  EXPECT_EQ(painter_.EditIndent(nullptr), 6);

  // The third row is where the painters differ: an entry in a menu that is only rarely used is
  // active for the flat painter but not for this one. Being down switches all three answers off,
  // even together with other states, as the fourth row shows outside a menu.
  const struct {
    bool InMenu, Selected, Down, NonRecent, Office11Selected, Office11Active, FlatActive;
  } states[] = {
      {true, true, false, false, true, true, true},    {true, false, true, false, false, false, false},
      {true, false, false, true, false, false, true},  {false, true, true, true, false, false, false},
      {true, false, false, false, false, false, false},
  };
  for (const auto& c : states) {
    const std::string what = std::to_string(c.InMenu) + std::to_string(c.Selected) + std::to_string(c.Down) +
                             std::to_string(c.NonRecent);
    EXPECT_EQ(painter_.EditSelectedInMenu(c.InMenu, c.Selected, c.Down), c.Office11Selected) << what;
    EXPECT_EQ(painter_.EditActiveInMenu(c.InMenu, c.Selected, c.Down, c.NonRecent), c.Office11Active) << what;
    EXPECT_EQ(flat.EditActiveInMenu(c.InMenu, c.Selected, c.Down, c.NonRecent), c.FlatActive) << what;
  }
}

TEST_F(Office11MenuItemTest, EditFramesByState) {
  ScopedBlueScheme blue;
  auto* bar = new TTestBarWindow(manager_);
  bar->SetPainter(&painter_);
  auto* control = NewControl<TdxBarButtonControl>(bar, NewItem<TdxBarButton>());
  const TRect r(4, 4, 26, 20);
  // The bar's background behind the edit: the ring of an idle part shows it.
  ClippedSurface behind(30, 30);
  const win::RECT all = r;
  win::FillRect(behind.DC(), &all, painter_.ToolbarBrushFor(bar));
  // If the bar's background were the same as the untouched paper, the idle case could not tell a
  // painted ring from none at all.
  ASSERT_NE(behind.At(r.Left, 10), kPaper);
  // clNone marks the row whose ring has no fixed colour and is compared with the reference
  // background at the same pixel. The "down" row is also in a menu, which shows that the state's
  // colour wins over the separator colour used there.
  const struct {
    const char* What;
    bool Selected, Down, InMenu;
    TColor Ring;
  } cases[] = {
      {"idle in a bar: the bar behind the ring", false, false, false, clNone},
      {"selected", true, false, false, Row(0x000080)},
      {"down", false, true, true, Row(0x000080)},
      {"in a menu, not selected", false, false, true, Office11SeparatorDarkColor()},
  };
  for (const auto& c : cases) {
    ClippedSurface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    const DcState before = StateOf(s.DC());
    painter_.FlatDrawEditFrame(&params, r, c.Selected, c.Down, c.InMenu);
    EXPECT_EQ(StateOf(s.DC()), before) << c.What;
    // One point near the middle of each side, here (4,10), (25,10), (12,4) and (12,19), because
    // right and bottom are exclusive.
    for (TPoint p : {TPoint(r.Left, 10), TPoint(r.Right - 1, 10), TPoint(12, r.Top), TPoint(12, r.Bottom - 1)})
      EXPECT_EQ(s.At(p.X, p.Y), c.Ring == clNone ? behind.At(p.X, p.Y) : ColorToRGB(c.Ring))
          << c.What << " at " << p.X << "," << p.Y;
    EXPECT_EQ(s.At(12, 10), kPaper) << c.What << ": the inside is the edit's";
    EXPECT_EQ(s.FirstOutside(r), "") << c.What;
  }
  delete bar;
}

// ---------------------------------------------------------------- separators and date buttons

TEST_F(Office11MenuItemTest, CaptionedSeparatorIsABandInTheDarkBarColour) {
  auto* separator = NewItem<TdxBarSeparator>();
  separator->SetCaption("Group");
  auto* control = NewControl<TdxBarItemControl>(menu_, separator);
  ClippedSurface s(80, 30);
  TcxCanvas canvas(s.bmp.Canvas());
  TdxBarSeparatorControlDrawParams params(control);
  params.Canvas = &canvas;
  params.PaintType = ptMenu;
  const TRect r(2, 4, 70, 22);
  const DcState before = StateOf(s.DC());
  painter_.SeparatorDrawCaption(&params, r);
  EXPECT_EQ(StateOf(s.DC()), before);
  // The two opposite corners are sampled because the caption text does not reach them, so they
  // show the plain band colour.
  EXPECT_EQ(s.At(r.Left, r.Top), ColorToRGB(Office11BarColor2()));
  EXPECT_EQ(s.At(r.Right - 1, r.Bottom - 1), ColorToRGB(Office11BarColor2()));
  EXPECT_EQ(s.FirstOutside(r), "");
  // The temporary brush does not stay with the item.
  EXPECT_FALSE(control->HasStyleBrush());
}

// No visual styles here: the flat date button, a shadow frame and a face
// frame round the centred caption.
TEST(Office11DateButton, IsTheFlatButtonWithoutVisualStyles) {
  TdxBarOffice11Painter painter(nullptr);
  for (bool pressed : {false, true}) {
    ClippedSurface s(40, 24);
    const TRect r(3, 2, 35, 20);
    const DcState before = StateOf(s.DC());
    // The caption is empty so that no text can cover the sampled pixels. The same colours are
    // expected pressed or not.
    painter.DateDrawButton(s.DC(), r, "", pressed);
    EXPECT_EQ(StateOf(s.DC()), before);
    // The outer frame is one pixel wide, at column 3 on the left and row 19 at the bottom. The
    // face frame lies directly inside it, at column 4 and row 3.
    EXPECT_EQ(s.At(r.Left, 10), ColorToRGB(Sys(win::COLOR_BTNSHADOW)));
    EXPECT_EQ(s.At(20, r.Bottom - 1), ColorToRGB(Sys(win::COLOR_BTNSHADOW)));
    EXPECT_EQ(s.At(r.Left + 1, 10), ColorToRGB(Face()));
    EXPECT_EQ(s.At(20, r.Top + 1), ColorToRGB(Face()));
    EXPECT_EQ(s.FirstOutside(r), "");
  }
}

// ---------------------------------------------------------------- bad input

TEST_F(Office11MenuItemTest, DegenerateRectanglesDrawNothingOutside) {
  auto* control = MenuEntry({0, 0, 30, 20});
  auto* separator = NewItem<TdxBarSeparator>();
  separator->SetCaption("Group");
  auto* separatorControl = NewControl<TdxBarItemControl>(menu_, separator);
  TdxBarButtonLikeControlDrawParams params(control);
  TdxBarSeparatorControlDrawParams separatorParams(separatorControl);
  separatorParams.PaintType = ptMenu;
  // The operations share the parameter objects by reference, and each sets its own canvas before
  // painting, because the canvas of an earlier call need not exist any more.
  const std::vector<TPaintOp> ops = {
      {"edit frame idle", [&](TcxCanvas* c, const TRect& r) { params.Canvas = c; painter_.FlatDrawEditFrame(&params, r, false, false, false); }},
      {"edit frame in a menu", [&](TcxCanvas* c, const TRect& r) { params.Canvas = c; painter_.FlatDrawEditFrame(&params, r, false, false, true); }},
      {"date button", [&](TcxCanvas* c, const TRect& r) { painter_.DateDrawButton(c->Handle(), r, "31", true); }},
      {"captioned separator", [&](TcxCanvas* c, const TRect& r) { separatorParams.Canvas = c; painter_.SeparatorDrawCaption(&separatorParams, r); }},
      {"menu background", [&](TcxCanvas* c, const TRect& r) { painter_.SubMenuFillBackground(menu_, c->Handle(), r, nullptr); }},
      {"chain face", [&](TcxCanvas* c, const TRect& r) {
         params.Canvas = c;
         params.PaintType = ptHorz;
         params.DrawSelected = true;
         painter_.ItemDrawGlyphFrame(&params, r);
       }},
  };
  ExpectNothingOutsideDegenerateRects(ops);
  // Gradients between equal colours: the fallbacks make both hot colours one.
  ASSERT_EQ(ColorToRGB(Office11HotColor1()), ColorToRGB(Office11HotColor2()));
  ClippedSurface s(30, 30);
  TcxCanvas canvas(s.bmp.Canvas());
  params.Canvas = &canvas;
  params.PaintType = ptHorz;
  params.DrawSelected = true;
  // This button belongs to a toolbar and not to the menu, so it is not inside a menu chain and
  // does not take the solid face checked earlier.
  auto* onBar = NewControl<TdxBarButtonControl>(toolbar_, NewItem<TdxBarButton>());
  TdxBarButtonLikeControlDrawParams barParams(onBar);
  barParams.Canvas = &canvas;
  barParams.DrawSelected = true;
  painter_.ItemDrawGlyphFrame(&barParams, {2, 2, 26, 24});
  // The rectangle is 24 by 22 pixels. A frame of one pixel on each side leaves 22 by 20, so all
  // 440 inner pixels must have the hot colour, with no gap where the gradient has no steps.
  EXPECT_EQ(s.Where(Office11HotColor1()).size(), size_t(22 * 20));
  EXPECT_EQ(s.FirstOutside({2, 2, 26, 24}), "");
}

}  // namespace
