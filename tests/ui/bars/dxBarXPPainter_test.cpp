// The XP painter through the fake visual-styles provider: the metrics it
// measures from the theme's part sizes and content margins (shared by every
// painter in the process), its fixed answers, and the parts and states it
// draws, read from the provider's record of DrawThemeBackground calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/text.h"
#include "tests/ui/bars/bar_painter_doubles.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxThemeManager.h"
#include "ui/lookandfeel/dxUxTheme.h"

using namespace bartest;
using painter_surface::kPaper;
using painter_surface::Surface;

namespace {

TColor Sys(int index) { return SysColor(index); }

// Paints a 4 x 4 surface with the brush and reads one pixel back, so tests compare colours as they
// come out on a surface. This also works for a handle whose colour can't be asked for directly.
TColor BrushColorOnOf(win::HBRUSH ABrush) {
  Surface s(4, 4);
  const TRect r(0, 0, 4, 4);
  win::FillRect(s.bmp.Canvas()->Handle(), &r, ABrush);
  return s.At(2, 2);
}

// The provider is exchanged only while the theme manager unit is stopped, and the restart runs
// with the new one in place. Tests that switch the fake's Active flag bind it again for the same
// reason; null leaves no test provider bound.
void Bind(TdxThemeProvider* provider) {
  dxThemeManagerUnitStop();
  dxBindThemeProvider(provider);
  dxThemeManagerUnitStart();
}

// A theme whose every class has sizes and margins of its own, so that a
// metric read from the wrong class or part shows.
void FillTheme(FakeThemeProvider& f, int32_t d = 0) {
  // Both assignments replace the whole map, so calling this again also undoes sizes or margins a
  // test has overwritten. The delta d is added only to the dimension a metric reads, or to one of
  // the two where both are read; for example the separator becomes 9 x 20 with d = 2, and its 20
  // would show up if the height were taken by mistake.
  f.ClassPartSizes = {
      {{u"ToolBar", 5}, {7 + d, 20}},     // separator: its width
      {{u"Window", 19}, {14 + d, 13}},    // small close button
      {{u"ComboBox", 1}, {15 + d, 20}},   // drop-down button: its width
      {{u"Rebar", 1}, {5 + d, 22}},       // gripper: its width
      {{u"Progress", 3}, {9, 11 + d}},    // chunk: its height
      {{u"ToolBar", 6}, {20, 4 + d}},     // vertical separator: its height
      {{u"Status", 3}, {16 + d, 17}},     // status grip
      {{u"ScrollBar", 10}, {12, 12 + d}}, // size box
  };
  // Margins are left, top, right, bottom. For the split button, top 4 and bottom 5 leave 91 of a
  // height of 100, so the border height is 9. The progress bar's top and bottom of 1 differ from
  // its left 2 and right 3, so that a height built from the wrong pair would give 13 rather than
  // 16.
  f.ClassMargins = {
      {{u"ToolBar", 3}, {3, 4, 3, 5 + d}},  // split button: 100 less its content height
      {{u"Edit", 1}, {1, 2, 3, 4 + d}},     // edit border offsets
      {{u"Progress", 1}, {2, 1, 3 + d, 1}}, // bar: left and right margins
  };
}

// Runs a TdxBarXPPainter against a fake theme provider that records what is drawn. Two bars share
// the painter: toolbar_ from the base fixture holds the item controls, while docked_ is the one
// whose docking style and mobility the tests change.
class XPPainterTest : public ItemControlFormTest {
protected:
  // The theme is filled and bound before the painter is built, so the first measures already come
  // from the fake's sizes. The bars get the painter last, once it exists.
  void SetUp() override {
    ItemControlFormTest::SetUp();
    FillTheme(fake_);
    Bind(&fake_);
    painter_ = std::make_unique<TdxBarXPPainter>(nullptr);
    toolbar_->SetPainter(painter_.get());
    docked_ = new TTestToolbar(manager_);
    docked_->SetPainter(painter_.get());
    docked_->SetBounds(0, 0, 120, 26);
  }
  // The order matters: both bars let go of the painter before it is destroyed, since they were
  // given a bare pointer to it. The provider is then unbound while fake_ is still alive, and the
  // base fixture goes last because docked_ was made with its manager.
  void TearDown() override {
    delete docked_;
    toolbar_->SetPainter(nullptr);
    painter_.reset();
    Bind(nullptr);
    ItemControlFormTest::TearDown();
  }
  // The calls recorded since the last Clear, as "Class part state".
  std::vector<std::string> Drawn() {
    // Only class, part and state go into the text. Tests that care about the position read the
    // Rect of the records in fake_.Backgrounds themselves.
    std::vector<std::string> out;
    for (const auto& d : fake_.Backgrounds)
      out.push_back(Utf16ToUtf8(d.ClassList) + " " + std::to_string(d.Part) + " " + std::to_string(d.State));
    return out;
  }
  // An empty string means that no theme part was drawn, which some tables use as the expected
  // answer. Earlier calls are ignored, so a background drawn beneath the part under test does not
  // disturb the comparison.
  std::string Last() {
    const auto v = Drawn();
    return v.empty() ? "" : v.back();
  }
  // Empties the drawing record only. The provider's list of function names in Calls is separate
  // and has to be cleared on its own.
  void Clear() { fake_.Backgrounds.clear(); }

  // Declared before painter_ so that it is destroyed after it.
  FakeThemeProvider fake_;
  std::unique_ptr<TdxBarXPPainter> painter_;
  // Owned by the fixture: created in SetUp and deleted in TearDown.
  TTestToolbar* docked_ = nullptr;
};

// ---------------------------------------------------------------- metrics and answers

TEST_F(XPPainterTest, MetricsComeFromTheThemesPartSizesAndMargins) {
  TdxBarXPPainter& p = *painter_;
  // The answers are collected when the table is built, before the first comparison, and widened to
  // 64 bits so that sizes, margins and sums share one column.
  const struct {
    const char* What;
    int64_t Got, Want;
  } cases[] = {
      {"BarGripWidth: gripper width", p.BarGripWidth(), 5},
      {"BarGripAreaSize: gripper + 0 + 2", p.BarGripAreaSize(docked_), 7},
      {"BarSeparatorSize: separator width", p.BarSeparatorSize(), 7},
      {"BarSeparatorIndent: (7 - 1) div 2", p.BarSeparatorIndent(), 3},
      {"CloseButtonSize cx", p.CloseButtonSize().cx, 14},
      {"CloseButtonSize cy", p.CloseButtonSize().cy, 13},
      {"ButtonBorderHeight: 100 - content height", p.ButtonBorderHeight(), 9},
      {"ButtonBorderWidth: the same", p.ButtonBorderWidth(), 9},
      {"ComboDropDownButtonWidth", p.ComboDropDownButtonWidth(8), 15},
      {"SubMenuSeparatorHeight", p.SubMenuSeparatorHeight(), 4},
      {"SeparatorSize", p.SeparatorSize(), 4},
      {"EditBorderRect left", p.EditBorderRect().Left, 1},
      {"EditBorderRect top", p.EditBorderRect().Top, 2},
      {"EditBorderRect right", p.EditBorderRect().Right, 3},
      {"EditBorderRect bottom", p.EditBorderRect().Bottom, 4},
      {"ProgressBarHeight: chunk 11 + margins 2 + 3", p.ProgressBarHeight(), 16},
      {"ThemedGripSize cx", TdxBarXPPainter::ThemedGripSize().cx, 16},
      {"ThemedGripSize cy", TdxBarXPPainter::ThemedGripSize().cy, 17},
      {"DropDownBottomPanelHeight: max(13 + 4, 12 + 2 + 1)", p.DropDownBottomPanelHeight(), 17},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

TEST_F(XPPainterTest, FixedAnswersAndFlags) {
  TdxBarXPPainter& p = *painter_;
  // The arrow widths are expected relative to this plain painter, so the test holds the difference
  // of 3 and not the base's own numbers.
  TdxBarPainter base(nullptr);
  int32_t glyphArea = 20;
  // The width is changed in place, so the call has to come before the table copies the variable:
  // 20 goes in and 21 is compared.
  p.AdjustGlyphAreaWidth(toolbar_, glyphArea);
  // Flags and rectangle comparisons become 0 or 1 in the integer columns. The menu brush is
  // compared as a number too, because Win32 accepts a system colour index plus one in place of a
  // brush handle. The separator rectangle is a strip 4 high that ends at the entry's top: 30 - 4 =
  // 26.
  const struct {
    const char* What;
    int64_t Got, Want;
  } cases[] = {
      {"UseFadedImages", p.UseFadedImages(toolbar_), 1},
      {"HasNativeBackground", p.HasNativeBackground(), 1},
      {"BarContentMargin", p.BarContentMargin(), 0},
      {"QuickPopupOnRight", p.QuickPopupOnRight(), 1},
      {"ButtonArrowFlat", p.ButtonArrowFlat(), 1},
      {"ButtonArrowWidthOf: base + 3", p.ButtonArrowWidthOf(manager_), base.ButtonArrowWidthOf(manager_) + 3},
      {"LargeButtonArrowWidthOf: base + 3", p.LargeButtonArrowWidthOf(manager_),
       base.LargeButtonArrowWidthOf(manager_) + 3},
      {"AdjustGlyphAreaWidth: + 1", glyphArea, 21},
      {"DropDownArrowIndent", p.DropDownArrowIndent(), 0},
      {"SubMenuScrollArrowsOffset", p.SubMenuScrollArrowsOffset(), 1},
      {"SubMenuDetachCaptionSize: + 1", p.SubMenuDetachCaptionSize(5), 6},
      {"SubMenuInnerRect: deflated by 2", p.SubMenuInnerRect({0, 0, 50, 40}) == TRect(2, 2, 48, 38), 1},
      {"EditIndent", p.EditIndent(toolbar_), 6},
      {"EditGlyphIndent", p.EditGlyphIndent(), 5},
      {"EditTextOffset", p.EditTextOffset(toolbar_, 30) == TRect(5, 0, 0, 0), 1},
      {"DropDownButtonIndents", p.DropDownButtonIndents() == TRect(1, 1, 1, 1), 1},
      {"DateIsFlat", p.DateIsFlat(), 1},
      {"SpinButtonIndents empty", p.SpinButtonIndents() == TRect(), 1},
      {"ItemGlyphDownShift", p.ItemGlyphDownShift(), 1},
      {"UsesFlatGlyphShadow", p.UsesFlatGlyphShadow(), 1},
      {"BarGripIndent", p.BarGripIndent(docked_), 0},
      {"FillsCaptionBackground", p.FillsCaptionBackground(), 1},
      {"SubMenuItemBrush: COLOR_MENU", reinterpret_cast<intptr_t>(p.SubMenuItemBrush()), win::COLOR_MENU + 1},
      {"EditActiveInMenu non-recent", p.EditActiveInMenu(true, false, false, true), 1},
      {"EditActiveInMenu outside menus", p.EditActiveInMenu(false, true, true, true), 0},
      {"SubMenuSeparatorRect: above the entry",
       p.SubMenuSeparatorRect({0, 30, 80, 50}, true, 4) == TRect(0, 26, 80, 30), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Got, c.Want) << c.What;
}

// An entry whose bar window the test calls a main menu or not.
class TMainMenuEntry : public TdxBarItemControl {
public:
  using TdxBarItemControl::TdxBarItemControl;
  // Answers from the field, so that the same entry can be tried as both kinds without a real main
  // menu around it.
  bool IsInMainMenu() override { return InMainMenu; }
  bool InMainMenu = false;
};

// Main-menu entries keep their caption and glyph in place while pressed;
// the others move them by a pixel, as the base painter never does.
TEST_F(XPPainterTest, PressedContentStaysInPlaceOnlyInTheMainMenu) {
  TdxBarPainter base(nullptr);
  auto* entry = NewControl<TMainMenuEntry>(toolbar_, NewItem<TdxBarButton>());
  for (bool mainMenu : {false, true}) {
    entry->InMainMenu = mainMenu;
    const std::string what = mainMenu ? "main menu" : "other bars";
    // The answer is passed on to ItemGlyphPressedShift below, as the two work as a pair: true
    // gives a shift of 0 and false a shift of 1. The base painter returns 0 even when it is handed
    // false.
    const bool keep = painter_->KeepsPressedContentInPlace(entry);
    EXPECT_EQ(keep, mainMenu) << what;
    EXPECT_EQ(painter_->ItemGlyphPressedShift(keep), mainMenu ? 0 : 1) << what;
    EXPECT_FALSE(base.KeepsPressedContentInPlace(entry)) << what;
    EXPECT_EQ(base.ItemGlyphPressedShift(keep), 0) << what;

    // A small pressed button's caption follows the same answer.
    TdxBarButtonLikeControlDrawParams params(entry);
    params.IsPressed = true;
    params.PaintType = ptHorz;
    TRect glyph, caption;
    int32_t alignment = -1;
    TdxBarPainter* painter = painter_.get();
    // LargeButtonLayout takes its rectangles by reference and works them out from what they hold
    // on entry, so both start as the whole button. The second, unpressed run gets fresh copies of
    // the same rectangle.
    glyph = caption = TRect(10, 10, 60, 30);
    painter->LargeButtonLayout(&params, glyph, caption, alignment);
    TRect still = TRect(10, 10, 60, 30), stillGlyph = still;
    int32_t stillAlignment = -1;
    // Nothing but the pressed flag changes between the two layouts, so a difference between the
    // captions can come only from it. The captions must be equal in the main menu and differ
    // elsewhere.
    params.IsPressed = false;
    painter->LargeButtonLayout(&params, stillGlyph, still, stillAlignment);
    EXPECT_EQ(caption == still, mainMenu) << what << ": the pressed caption at " << caption.Left << ","
                                          << caption.Top << ", unpressed at " << still.Left << "," << still.Top;
  }
}

// The three dots of an edit's drop-down part stand twice their width above
// its bottom; a part too low for them shows none.
TEST_F(XPPainterTest, DropDownDotsAreLiftedByTwiceTheirWidth) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  TdxBarPainter base(nullptr);
  // This call supplies the lift of the dots checked below: from a dot width of 3 the XP painter
  // makes 6, while the base leaves it at 3.
  EXPECT_EQ(painter_->AdjustDrawParams(3), 6);
  EXPECT_EQ(base.AdjustDrawParams(3), 3);
  const TColor text = Sys(win::COLOR_BTNTEXT);
  for (TdxBarPainter* p : {static_cast<TdxBarPainter*>(painter_.get()), &base}) {
    const bool xp = p == painter_.get();
    const std::string what = xp ? "XP" : "base";
    const TRect R(10, 5, 31, 25);  // dots 3 wide: 31 - 10 = 21 = 7 x 3
    // Three dots and the two gaps between them take five dot widths, 15 of the 21 pixels, so the
    // first dot starts at 10 + (21 - 15) / 2 = 13 and the others at 19 and 25. With the part's
    // bottom at 25, the dots cover rows 16 to 18 for the XP painter and 19 to 21 for the base.
    const int32_t w = 3, lift = xp ? 2 * w : w, left = R.Left + (R.Width() - 5 * w) / 2;
    Surface s(50, 40);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    p->DropDownDrawDots(&params, R);
    for (int32_t i = 0; i < 3; ++i) {
      const TRect dot(left + 2 * w * i, R.Bottom - lift - w, left + 2 * w * i + w, R.Bottom - lift);
      for (int32_t y = dot.Top; y < dot.Bottom; ++y)
        for (int32_t x = dot.Left; x < dot.Right; ++x)
          EXPECT_EQ(s.At(x, y), ColorToRGB(text)) << what << " dot " << i << " at " << x << "," << y;
      // The pixels just below and just above each dot must still be paper, which pins the dot's
      // height as well as its place.
      EXPECT_EQ(s.At(dot.Left, dot.Bottom), kPaper) << what << " below dot " << i;
      EXPECT_EQ(s.At(dot.Left, dot.Top - 1), kPaper) << what << " above dot " << i;
    }
    // Room for the dots but not for their lift.
    Surface low(50, 40);
    TcxCanvas lowCanvas(low.bmp.Canvas());
    params.Canvas = &lowCanvas;
    // One pixel lower than the dots need: 8 high for the XP painter, which needs 6 + 3, and 5 for
    // the base, which needs 3 + 3. The width is unchanged, so only the missing height can suppress
    // the dots.
    const TRect lowPart(10, 5, 31, 5 + lift + w - 1);
    p->DropDownDrawDots(&params, lowPart);
    // With an empty rectangle every pixel counts as outside, so the empty answer means that the
    // whole surface is untouched.
    EXPECT_EQ(low.FirstOutside(TRect()), "") << what << ": a part too low";
  }
}

TEST_F(XPPainterTest, TwoPaintersShareTheLaterOnesMetrics) {
  // The sizes change after the fixture's painter was built, and the cached themes are closed
  // before another painter is made. The first painter must then report the new numbers as well,
  // since the measures are shared and not kept in each instance.
  FillTheme(fake_, 2);
  CloseCachedThemes();
  TdxBarXPPainter later(nullptr);
  for (TdxBarXPPainter* p : {painter_.get(), &later}) {
    EXPECT_EQ(p->BarGripWidth(), 7);
    EXPECT_EQ(p->BarSeparatorSize(), 9);
    // The delta of 2 enters twice, once in the chunk's height and once in the right margin: 13 + 2
    // + 5 = 18.
    EXPECT_EQ(p->ProgressBarHeight(), 11 + 2 + 2 + 3 + 2);
    EXPECT_EQ(p->EditBorderRect(), TRect(1, 2, 3, 6));
  }
}

// A theme that fails a size query, a zero-size part or no theme at all: the
// base painter's answers.
TEST_F(XPPainterTest, WithoutThemeMetricsTheBaseAnswers) {
  TdxBarPainter base(nullptr);
  // Builds a new painter for each case, after the theme has been changed, so that the answers
  // don't rest on what the fixture's painter measured in SetUp. Expected values come from the
  // plain base painter.
  auto expectBase = [&](const std::string& what) {
    TdxBarXPPainter p(nullptr);
    EXPECT_EQ(p.BarGripWidth(), base.BarGripWidth()) << what;
    EXPECT_EQ(p.BarSeparatorSize(), base.BarSeparatorSize()) << what;
    EXPECT_EQ(p.CloseButtonSize(), base.CloseButtonSize()) << what;
    EXPECT_EQ(p.ComboDropDownButtonWidth(8), base.ComboDropDownButtonWidth(8)) << what;
    EXPECT_EQ(p.ProgressBarHeight(), base.ProgressBarHeight()) << what;
    EXPECT_EQ(p.SubMenuSeparatorHeight(), base.SubMenuSeparatorHeight()) << what;
  };
  fake_.FailingSizeClasses = {u"ToolBar", u"Window", u"ComboBox", u"Rebar", u"Progress"};
  expectBase("failing size queries");
  fake_.FailingSizeClasses.clear();
  // Here the size queries succeed but yield nothing, which must count as no metric at all. The
  // progress bar's margins are still in place, so its height must be the base's and not the
  // margins alone, 2 + 3 = 5.
  for (auto& [key, size] : fake_.ClassPartSizes) size = TSize(0, 0);
  expectBase("zero-size parts");
  // Good sizes are put back before the theme is switched off, so that the fallback in this last
  // case is due to the inactive theme and not to the zero sizes left by the one before.
  FillTheme(fake_);
  fake_.Active = false;
  Bind(&fake_);
  expectBase("no visual style");
  // The grip size has no base answer to fall back on and comes out as an empty size.
  EXPECT_EQ(TdxBarXPPainter::ThemedGripSize(), TSize());
}

TEST_F(XPPainterTest, ThemeColoursWithTheirFallbacks) {
  fake_.ClassColors[{u"Progress", 3, 3802}] = 0x123456;
  EXPECT_EQ(painter_->ProgressBarColor(), TColor(0x123456));
  // The same painter is asked again after the colour is gone and has to change its answer, so the
  // colour must not be remembered from the first call.
  fake_.ClassColors.clear();
  EXPECT_EQ(painter_->ProgressBarColor(), TdxBarPainter(nullptr).ProgressBarColor()) << "the base colour";
  // Both sides are compared as plain RGB, because the painter may answer with a system colour
  // index instead of a colour value.
  EXPECT_EQ(ColorToRGB(painter_->EditBackColor()), Sys(win::COLOR_WINDOW));
}

// The caption is filled in the caption colour of the manager's activity.
TEST_F(XPPainterTest, CaptionFillIsTheCaptionColour) {
  Surface s(20, 20);
  painter_->BarFillCaption(s.bmp.Canvas()->Handle(), {2, 2, 18, 10});
  // Whether the manager is active can depend on how the test run is started, so the expected
  // colour follows its present state instead of assuming one.
  const int caption = manager_->IsActive() ? win::COLOR_ACTIVECAPTION : win::COLOR_INACTIVECAPTION;
  EXPECT_EQ(s.At(10, 5), ColorToRGB(Sys(caption)));
  EXPECT_EQ(s.FirstOutside({2, 2, 18, 10}), "");
}

// ---------------------------------------------------------------- glyph frames

TEST_F(XPPainterTest, GlyphFrameStatesByDisabledPressedCheckedDownSelected) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TRect R(4, 4, 28, 26);
  // The rows fix which flag wins when several are set. Disabled (4) beats pressed (3), pressed
  // beats checked or dropped down (5), and these beat hot (2). A split button uses part 3 instead
  // of 1 and ignores being dropped down: that row is also selected and gives the hot state 2, not
  // 5.
  const struct {
    const char* What;
    bool Split, Enabled, Pressed, Checked, Dropped, Selected;
    const char* Want;
  } cases[] = {
      {"normal", false, true, false, false, false, false, "ToolBar 1 1"},
      {"hot", false, true, false, false, false, true, "ToolBar 1 2"},
      {"checked", false, true, false, true, false, true, "ToolBar 1 5"},
      {"checked and pressed", false, true, true, true, false, true, "ToolBar 1 3"},
      {"dropped down", false, true, false, false, true, false, "ToolBar 1 5"},
      {"disabled", false, false, true, true, false, true, "ToolBar 1 4"},
      {"split, dropped down and hot", true, true, false, false, true, true, "ToolBar 3 2"},
      {"split, checked", true, true, false, true, false, false, "ToolBar 3 5"},
      {"split, pressed", true, true, true, false, false, false, "ToolBar 3 3"},
  };
  for (const auto& c : cases) {
    Surface s(40, 40);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.IsDropDown = c.Split;
    params.Enabled = c.Enabled;
    params.IsPressed = c.Pressed;
    params.Down = c.Checked;
    params.DroppedDown = c.Dropped;
    params.DrawSelected = c.Selected;
    Clear();
    painter_->ItemDrawGlyphFrame(&params, R);
    EXPECT_EQ(Last(), c.Want) << c.What;
    // Stops the test here when nothing was recorded, as back() on an empty vector is undefined.
    ASSERT_FALSE(fake_.Backgrounds.empty()) << c.What;
    EXPECT_EQ(fake_.Backgrounds.back().Rect, R) << c.What;
    EXPECT_EQ(s.FirstOutside(R), "") << c.What;
  }
}

// A selected menu entry with an image: its glyph area is the selection
// brush alone, no theme part; an idle one keeps the menu's brush.
TEST_F(XPPainterTest, SelectedMenuEntrysImageStandsOnTheSelectionBrush) {
  manager_->SetImages(images_);
  auto* menu = new TTestSubMenu(manager_);
  menu->SetPainter(painter_.get());
  auto* button = NewItem<TdxBarButton>();
  button->SetImageIndex(0);
  auto* control = NewControl<TdxBarItemControl>(menu, button);
  // Without an image the frame would be drawn by another road and the test would say nothing about
  // this one, so it stops if the image list or index did not take.
  ASSERT_TRUE(control->HasImage(ivsSmall));
  const TRect R(3, 3, 25, 25);
  // The expected colours are taken from the brushes themselves, so they hold under any system
  // colour scheme.
  const TColor selection = BrushColorOnOf(menu->GetSelectedItemBrush());
  const TColor idle = BrushColorOnOf(painter_->ToolbarBrushFor(menu));
  for (bool selected : {false, true}) {
    Surface s(30, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.PaintType = ptMenu;
    params.DrawSelected = selected;
    control->NonRecent = !selected;  // an idle entry reaches the fill as a rarely used one
    Clear();
    painter_->ItemDrawGlyphFrame(&params, R);
    const std::string what = selected ? "selected" : "idle non-recent";
    EXPECT_TRUE(fake_.Backgrounds.empty()) << what;
    EXPECT_EQ(s.At(R.Left, R.Top), ColorToRGB(selected ? selection : idle)) << what;
    // The right and bottom edges of a rectangle are exclusive, so the last pixel that must be
    // filled is one less in both directions.
    EXPECT_EQ(s.At(R.Right - 1, R.Bottom - 1), ColorToRGB(selected ? selection : idle)) << what;
    EXPECT_EQ(s.FirstOutside(R), "") << what;
  }
  control->NonRecent = false;
  delete menu;
}

// ---------------------------------------------------------------- bars

TEST_F(XPPainterTest, GripIsTheRebarGripperAtTheLeadingEnd) {
  // The same 5 pixel gripper is used in both directions. On a horizontal bar it is the width,
  // giving 2 to 7 across and the bar's height less 2 at each end; on a vertical bar it is the
  // height, with part 2 in place of part 1.
  for (TdxBarDockingStyle side : {dsTop, dsLeft}) {
    docked_->SetDockingStyle(side);
    const bool vertical = side == dsLeft;
    const TRect R = vertical ? TRect(0, 0, 26, 60) : TRect(0, 0, 60, 26);
    Surface s(70, 70);
    Clear();
    painter_->BarDrawDockedBorder(docked_, s.bmp.Canvas()->Handle(), R);
    EXPECT_EQ(Drawn(), std::vector<std::string>{vertical ? "Rebar 2 1" : "Rebar 1 1"});
    EXPECT_EQ(fake_.Backgrounds.back().Rect, vertical ? TRect(2, 2, 24, 7) : TRect(2, 2, 7, 24));
  }
  // The docking style is still the vertical one from the last round. Only the grip is tied to
  // being movable, and with no grip the docked border draws no theme part at all.
  docked_->Movable = false;
  Clear();
  Surface s(70, 70);
  painter_->BarDrawDockedBorder(docked_, s.bmp.Canvas()->Handle(), {0, 0, 60, 26});
  EXPECT_TRUE(Drawn().empty()) << "no grip on a bar that cannot move";
}

TEST_F(XPPainterTest, MdiButtonsMarkCloseButtonAndSeparators) {
  docked_->SetDockingStyle(dsTop);
  const TRect R(2, 2, 20, 18);
  Surface s(30, 30);
  win::HDC dc = s.bmp.Canvas()->Handle();
  // The button number picks the part and the state number picks the look: 1 gives pushed-in state
  // 4, 2 gives 2 and 4 gives 3. State 3 is not told apart from 0, and both end as state 1.
  const struct {
    int32_t Button, State;
    const char* Want;
  } mdi[] = {{0, 0, "Window 16 1"}, {1, 1, "Window 22 4"}, {2, 2, "Window 20 2"}, {2, 4, "Window 20 3"},
             {0, 3, "Window 16 1"}};
  for (const auto& c : mdi) {
    Clear();
    painter_->BarPaintMDIButton(docked_, dc, R, c.Button, c.State);
    EXPECT_EQ(Last(), c.Want) << "MDI button " << c.Button << " state " << c.State;
  }
  // States 0, 1 and 2 map to 1, 2 and 3, while 3 is drawn like 1, as state 2 of the part.
  for (int32_t state : {0, 1, 2, 3}) {
    Clear();
    painter_->BarDrawMarkBackground(docked_, dc, R, state);
    EXPECT_EQ(Last(), "ToolBar 1 " + std::to_string(state == 2 ? 3 : state == 0 ? 1 : 2)) << "mark " << state;
  }
  for (int32_t state : {0, 1, 2}) {
    Clear();
    painter_->BarDrawCaptionCloseButton(docked_, dc, R, state);
    EXPECT_EQ(Last(), "Window 19 " + std::to_string(state + 1)) << "close " << state;
  }
  Clear();
  // The flag selects the part: true draws part 6, whose height the painter measures, and false
  // part 5, whose width it measures. The separator inside a submenu uses part 6 as well.
  painter_->BarDrawSeparator(docked_, dc, R, nullptr, true);
  painter_->BarDrawSeparator(docked_, dc, R, nullptr, false);
  painter_->SubMenuDrawSeparator(dc, R);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"ToolBar 6 1", "ToolBar 5 1", "ToolBar 6 1"}));
}

// The dock's background with its row lines: highlight on each row's leading
// edge, shadow on its trailing one, less the first highlight of top and left
// docks and the last shadow of top, bottom and right docks.
class XPDockTest : public XPPainterTest {
protected:
  // Builds a dock whose rows are 10 pixels thick and 60 long, with one bar in each row. The caller
  // deletes the dock; the bars are kept in windows_ and outlive it.
  TdxDockControl* NewDock(TdxBarDockingStyle ASide, int32_t ARows) {
    auto* dock = new TdxDockControl(form_.get());
    dock->SetEdgeSide(ASide);
    // Indexed by the docking style, so the entries have to stay in the order of that enumeration.
    static constexpr TAlign kAligns[] = {alNone, alLeft, alTop, alRight, alBottom};
    dock->SetAlign(kAligns[ASide]);
    const bool vertical = ASide == dsLeft || ASide == dsRight;
    dock->SetBounds(0, 0, vertical ? 10 * ARows : 60, vertical ? 60 : 10 * ARows);
    for (int32_t i = 0; i < ARows; ++i) {
      auto* window = new TTestToolbar(manager_);
      window->SetBounds(0, 0, 10, 10);
      windows_.push_back(window);
      dock->AddRow()->AddBarControl(window);
    }
    return dock;
  }
  // The bars were made with the manager, so they go before the base fixture is torn down.
  void TearDown() override {
    for (TTestToolbar* w : windows_) delete w;
    XPPainterTest::TearDown();
  }
  // Holds the bars in the order their rows were added, so in a test with a single dock windows_[0]
  // is the bar of the first row. A test that makes several docks adds to the same list.
  std::vector<TTestToolbar*> windows_;
};

TEST_F(XPDockTest, RowLinesOfTopBottomLeftAndRightDocks) {
  const TColor light = Sys(win::COLOR_BTNHIGHLIGHT), dark = Sys(win::COLOR_BTNSHADOW);
  // The colour the fake paints for part 0 in state 1, the dock's background. A pixel that still
  // shows it carries no row line.
  const TColor rebar = TColor(FakeThemeProvider::FillOf(0, 1));
  // Only the outermost lines depend on the side. With two rows of 10, the lines can lie at 0, 9,
  // 10 and 19; the pair at 9 and 10 between the rows is present for each side, while a top dock,
  // for example, has neither the one at 0 nor the one at 19.
  const struct {
    TdxBarDockingStyle Side;
    bool FirstLight, LastDark;
  } cases[] = {{dsTop, false, false}, {dsBottom, true, false}, {dsLeft, false, true}, {dsRight, true, false}};
  for (const auto& c : cases) {
    TdxDockControl* dock = NewDock(c.Side, 2);
    const bool vertical = c.Side == dsLeft || c.Side == dsRight;
    const TRect whole(0, 0, dock->Width(), dock->Height());
    // A new, empty cache for each side, so that the first fill has to render and the second can be
    // seen to copy.
    TBitmap cache;
    Surface s(whole.Right, whole.Bottom);
    Clear();
    painter_->DockFillBackground(dock, s.bmp.Canvas()->Handle(), whole, whole, &cache, clNone);
    const std::string what = "side " + std::to_string(int(c.Side));
    EXPECT_EQ(Drawn(), std::vector<std::string>{"Rebar 0 1"}) << what;
    // A point on a row's leading or trailing line, in the middle of the dock's length.
    auto at = [&](int32_t across) { return vertical ? s.At(across, 30) : s.At(30, across); };
    EXPECT_EQ(at(0), ColorToRGB(c.FirstLight ? light : rebar)) << what << " first row's leading edge";
    EXPECT_EQ(at(9), ColorToRGB(dark)) << what << " first row's trailing edge";
    EXPECT_EQ(at(10), ColorToRGB(light)) << what << " second row's leading edge";
    EXPECT_EQ(at(19), ColorToRGB(c.LastDark ? dark : rebar)) << what << " last row's trailing edge";
    EXPECT_EQ(at(5), ColorToRGB(rebar)) << what << " inside a row";
    // Rendered once: a second fill copies the cache.
    Clear();
    Surface again(whole.Right, whole.Bottom);
    painter_->DockFillBackground(dock, again.bmp.Canvas()->Handle(), whole, whole, &cache, clNone);
    EXPECT_TRUE(Drawn().empty()) << what;
    EXPECT_TRUE(again.SameAs(s)) << what;
    delete dock;
  }
}

TEST_F(XPDockTest, ARowOfBorderlessBarsHasNoLines) {
  // A bottom dock is used because its first row normally starts with a highlight line. In a top
  // dock that line is absent anyway, and its absence would prove nothing about the border style.
  TdxDockControl* dock = NewDock(dsBottom, 2);
  TdxBar* bar = manager_->Bars()->Add();
  bar->SetBorderStyle(bbsNone);
  // Only the first row's bar becomes borderless, which leaves the second row as the control case.
  windows_[0]->SetBar(bar);
  const TRect whole(0, 0, dock->Width(), dock->Height());
  TBitmap cache;
  Surface s(whole.Right, whole.Bottom);
  painter_->DockFillBackground(dock, s.bmp.Canvas()->Handle(), whole, whole, &cache, clNone);
  const TColor rebar = TColor(FakeThemeProvider::FillOf(0, 1));
  EXPECT_EQ(s.At(30, 0), ColorToRGB(rebar));
  EXPECT_EQ(s.At(30, 9), ColorToRGB(rebar));
  EXPECT_EQ(s.At(30, 10), ColorToRGB(Sys(win::COLOR_BTNHIGHLIGHT))) << "the second row keeps its line";
  // The bar belongs to the manager's collection, not to the window, so the window is detached from
  // it before the dock and the windows are deleted.
  windows_[0]->SetBar(nullptr);
  delete dock;
}

// ---------------------------------------------------------------- items

TEST_F(XPPainterTest, ComboSpinProgressAndDateParts) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  Surface s(60, 40);
  TcxCanvas canvas(s.bmp.Canvas());
  TdxBarEditLikeControlDrawParams params(control);
  params.Canvas = &canvas;
  const TRect R(2, 2, 20, 18);
  // The rows overlap on purpose to show the order of the tests: disabled wins over dropped down,
  // which wins over selected, and with none of them the state is 1.
  const struct {
    bool Enabled, Dropped, Selected;
    int32_t State;
  } combo[] = {{false, true, true, 4}, {true, true, true, 3}, {true, false, true, 2}, {true, false, false, 1}};
  for (const auto& c : combo) {
    params.Enabled = c.Enabled;
    params.DroppedDown = c.Dropped;
    params.DrawSelected = c.Selected;
    Clear();
    painter_->ComboDrawButton(&params, R);
    EXPECT_EQ(Last(), "ComboBox 1 " + std::to_string(c.State));
  }
  // A partly transparent button stands on the edit's background.
  fake_.PartiallyTransparent.insert({u"ComboBox", 1});
  params.Enabled = true;
  params.DrawSelected = false;
  params.DroppedDown = false;
  // Cleared separately, so that a transparency query made by the earlier combo drawings cannot
  // satisfy the search below.
  fake_.Calls.clear();
  Clear();
  painter_->ComboDrawButton(&params, R);
  EXPECT_EQ(Last(), "ComboBox 1 1");
  EXPECT_NE(std::find(fake_.Calls.begin(), fake_.Calls.end(), "IsThemeBackgroundPartiallyTransparent"),
            fake_.Calls.end());
  params.Enabled = true;
  // State 0 is drawn like state 1, and the others keep their number. The direction flag alternates
  // with the state, even ones taking part 1 and odd ones part 2.
  for (int32_t state = 0; state <= 4; ++state) {
    static constexpr int32_t kWant[] = {1, 1, 2, 3, 4};
    Clear();
    painter_->SpinDrawButton(&params, R, state % 2 == 0, state);
    EXPECT_EQ(Last(), std::string("Spin ") + (state % 2 == 0 ? "1 " : "2 ") + std::to_string(kWant[state]));
  }
  // Four different margins replace the fixture's, so a mixed-up side would show. The frame narrows
  // its rectangle in place from (2, 2, 20, 18) to (2 + 2, 2 + 3, 20 - 4, 18 - 5), and the chunks
  // are then drawn into the result.
  fake_.ClassMargins[{u"Progress", 1}] = TRect(2, 3, 4, 5);
  TRect bar = R;
  Clear();
  painter_->ProgressDrawFrame(&params, bar);
  EXPECT_EQ(Last(), "Progress 1 0");
  EXPECT_EQ(bar, TRect(4, 5, 16, 13)) << "the frame's content rectangle";
  Clear();
  painter_->ProgressDrawChunks(&params, bar, false);
  painter_->ProgressDrawChunks(&params, bar, true);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Progress 3 0", "Progress 4 0"}));
  EXPECT_EQ(fake_.Backgrounds.back().Rect, bar);
  // An unpressed date button is already drawn in the hot state 2, not in the normal state 1.
  for (bool pressed : {false, true}) {
    Surface d(60, 40);
    Clear();
    painter_->DateDrawButton(d.bmp.Canvas()->Handle(), R, "7", pressed);
    EXPECT_EQ(Last(), std::string("ToolBar 1 ") + (pressed ? "3" : "2"));
    EXPECT_EQ(d.FirstOutside(R), "");
  }
}

// Themed for a disabled or selected edit; an enabled one outside menus keeps
// the bar's background in its border.
TEST_F(XPPainterTest, EditBorderIsThemedWhenDisabledOrSelected) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  // An empty expected string stands for a border drawn without any theme part. The pixel check at
  // the corner still requires that something was painted there.
  const struct {
    bool Enabled, Selected;
    const char* Want;
  } cases[] = {{false, false, "Edit 1 4"}, {true, true, "Edit 1 1"}, {true, false, ""}};
  for (const auto& c : cases) {
    ClippedSurface s(60, 40);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarEditLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.Enabled = c.Enabled;
    params.DrawSelected = c.Selected;
    TRect R(2, 2, 40, 22);
    // The painter has to leave the device context as it found it, whichever branch it takes,
    // because the caller goes on drawing with it.
    const DcState before = StateOf(s.DC());
    Clear();
    painter_->EditDrawBorderByState(&params, R);
    EXPECT_EQ(StateOf(s.DC()), before) << c.Want;
    EXPECT_EQ(Last(), c.Want);
    // The content (margins 1, 2, 3, 4) stays untouched.
    EXPECT_EQ(s.At(20, 12), kPaper) << c.Want;
    EXPECT_NE(s.At(2, 2), kPaper) << c.Want << ": the border is painted";
  }
}

TEST_F(XPPainterTest, Office11DateButtonIsTheThemedHotButtonWhileThemesAreOn) {
  TdxBarOffice11Painter office11(nullptr);
  const TRect R(2, 2, 30, 18);
  Surface s(40, 30);
  Clear();
  office11.DateDrawButton(s.bmp.Canvas()->Handle(), R, "9", true);
  EXPECT_EQ(Drawn(), std::vector<std::string>{"ToolBar 1 3"});
  EXPECT_EQ(s.At(R.Left, R.Top), ColorToRGB(TColor(FakeThemeProvider::FillOf(1, 3))));
  // Switching the flag alone is not enough; the provider is bound again so that the theme manager
  // restarts with the theme inactive.
  fake_.Active = false;
  Bind(&fake_);
  Clear();
  // A new surface, so that the frame's pixel cannot be one left over from the themed drawing.
  Surface flat(40, 30);
  office11.DateDrawButton(flat.bmp.Canvas()->Handle(), R, "9", true);
  EXPECT_TRUE(Drawn().empty());
  EXPECT_EQ(flat.At(R.Left, R.Top), ColorToRGB(Sys(win::COLOR_BTNSHADOW))) << "the flat button's frame";
}

TEST_F(XPPainterTest, SplitArrowPartStates) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  const TRect R(20, 2, 32, 24);
  // Outside menus the order is: disabled, whether the button or only its drop-down (4), then
  // dropped down or pressed (3), down (5), selected (2) and normal (1). Inside a menu pressed and
  // down are ignored and only the selection counts, giving part 1 in state 2 or 1.
  const struct {
    const char* What;
    bool Menu, Enabled, DropDownEnabled, Dropped, Pressed, Down, Selected;
    const char* Want;
  } cases[] = {
      {"disabled", false, false, true, false, false, false, true, "ToolBar 4 4"},
      {"drop-down disabled", false, true, false, false, false, false, true, "ToolBar 4 4"},
      {"dropped down", false, true, true, true, false, false, true, "ToolBar 4 3"},
      {"pressed", false, true, true, false, true, false, true, "ToolBar 4 3"},
      {"down", false, true, true, false, false, true, false, "ToolBar 4 5"},
      {"hot", false, true, true, false, false, false, true, "ToolBar 4 2"},
      {"normal", false, true, true, false, false, false, false, "ToolBar 4 1"},
      {"pressed in a menu", true, true, true, false, true, false, true, "ToolBar 1 2"},
      {"down in a menu", true, true, true, false, false, true, false, "ToolBar 1 1"},
  };
  for (const auto& c : cases) {
    Surface s(40, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.PaintType = c.Menu ? ptMenu : ptHorz;
    params.Enabled = c.Enabled;
    params.DropDownEnabled = c.DropDownEnabled;
    params.DroppedDown = c.Dropped;
    params.IsPressed = c.Pressed;
    params.Down = c.Down;
    params.DrawSelected = c.Selected;
    Clear();
    painter_->ButtonDrawDropDownFace(&params, R);
    EXPECT_EQ(Last(), c.Want) << c.What;
    // Menus keep the base arrow; outside them the theme's part shows it.
    Surface arrow(40, 30), base(40, 30);
    TcxCanvas arrowCanvas(arrow.bmp.Canvas()), baseCanvas(base.bmp.Canvas());
    params.Canvas = &arrowCanvas;
    painter_->ButtonDrawDropDownArrow(&params, R);
    params.Canvas = &baseCanvas;
    if (c.Menu) TdxBarPainter(nullptr).ButtonDrawDropDownArrow(&params, R);
    EXPECT_TRUE(arrow.SameAs(base)) << c.What;
  }
  // The base arrow does show outside menus, so its absence there is the painter's.
  Surface s(40, 30);
  TcxCanvas canvas(s.bmp.Canvas());
  TdxBarButtonLikeControlDrawParams params(control);
  params.Canvas = &canvas;
  TdxBarPainter(nullptr).ButtonDrawDropDownArrow(&params, R);
  EXPECT_NE(s.FirstOutside(TRect()), "");
}

TEST_F(XPPainterTest, MenuEntryBackgroundSelectsTheGlyphColumnOnlyWithoutAnImage) {
  auto* menu = new TTestSubMenu(manager_);
  menu->SetPainter(painter_.get());
  // With the entry starting at 2, the glyph column covers 2 to 23. Of the points read below, 10
  // lies inside it, 24 is the first pixel to its right and 60 is in the text.
  menu->GlyphAreaWidth = 22;
  auto* control = NewControl<TdxBarItemControl>(menu, NewItem<TdxBarButton>());
  const TRect entry(2, 3, 100, 25);
  // ItemBeforePaint is given no rectangle, so the entry's place has to be set on its link
  // beforehand.
  control->ItemLink()->SetItemRect(entry);
  const TColor selectedColor = BrushColorOnOf(menu->GetSelectedItemBrush());
  for (bool selected : {false, true}) {
    ClippedSurface s(110, 30);
    TcxCanvas canvas(s.bmp.Canvas());
    TdxBarButtonLikeControlDrawParams params(control);
    params.Canvas = &canvas;
    params.PaintType = ptMenu;
    params.DrawSelected = selected;
    const DcState before = StateOf(s.DC());
    painter_->ItemBeforePaint(&params);
    EXPECT_EQ(StateOf(s.DC()), before);
    // The clip region is removed only after the states have been compared, as this call changes
    // the state. The pixel checks that follow are then no longer limited by it.
    win::SelectClipRgn(s.DC(), nullptr);
    const std::string what = selected ? "selected" : "idle";
    EXPECT_EQ(s.FirstOutside(entry), "") << what;
    // The menu's own background brush comes first, and the painter's brush for the menu is
    // expected only when there is none.
    const TColor idle = BrushColorOnOf(menu->GetBackgroundBrush() ? menu->GetBackgroundBrush()
                                                                   : painter_->ToolbarBrushFor(menu));
    EXPECT_EQ(s.At(24, 10), ColorToRGB(selected ? selectedColor : idle)) << what << " column";
    EXPECT_EQ(s.At(60, 10), ColorToRGB(selected ? selectedColor : idle)) << what << " text";
    EXPECT_EQ(s.At(10, 10), kPaper) << what << " icon";
  }
  delete menu;
}

// With the manager's themes on, the base's roads for bars with a native
// background take the themed status background, grip and grip size.
TEST_F(XPPainterTest, TheBaseDrawsStatusLikeBarsThroughTheThemedRoutines) {
  manager_->SetStyle(bmsXP);
  // The themed road is taken only while the manager reports visual styles, so the test stops here
  // if the style did not bring them in.
  ASSERT_TRUE(manager_->VisualStylesAvailable());
  auto* window = new TTestBarWindow(manager_);
  window->SetPainter(painter_.get());
  window->SetBounds(0, 0, 50, 20);
  Surface s(60, 30);
  Clear();
  painter_->BarDrawBackgroundPart(window, s.bmp.Canvas()->Handle(), {0, 0, 50, 20}, nullptr);
  // The rectangle is the themed grip's size, 16 x 17, in the bar's lower right corner: 50 - 16 =
  // 34 and 20 - 17 = 3.
  painter_->BarDrawSizeGripGlyph(window, s.bmp.Canvas()->Handle(), {34, 3, 50, 20});
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Status 0 0", "Status 3 0"}));
  EXPECT_EQ(painter_->SizeGripSize(), TSize(16, 17));
  delete window;
  // Returns the manager to the standard style after the bar that used the themed one is gone.
  manager_->SetStyle(bmsStandard);
}

// The panel of a resizable list: the grip in the corner ALeft names, the
// close button at the other end, a shadow line towards the list.
TEST_F(XPPainterTest, DropDownPanelHasTheGripAndTheCloseButtonAtOppositeEnds) {
  const TRect panel(0, 40, 100, 60);
  for (bool above : {false, true})
    for (bool left : {false, true}) {
      Surface s(110, 70);
      Clear();
      painter_->DropDownDrawGripArea(s.bmp.Canvas()->Handle(), panel, above, left);
      const std::string what = std::string(above ? "above" : "below") + (left ? ", grip left" : ", grip right");
      EXPECT_EQ(s.FirstOutside(panel), "") << what;
      TRect close;
      // The close button is picked from the record by its class and part, since other parts are
      // drawn in the same call. If it was not drawn, the rectangle stays empty and the check below
      // ends the test.
      for (const auto& d : fake_.Backgrounds)
        if (d.ClassList == u"Window" && d.Part == 19) close = d.Rect;
      ASSERT_FALSE(close.IsEmpty()) << what;
      EXPECT_EQ(close.Left < 50, !left) << what;
      // The grip is drawn off screen and copied: found by the size box's fill.
      const auto grip = s.Where(TColor(FakeThemeProvider::FillOf(10, 1)));
      ASSERT_FALSE(grip.empty()) << what;
      // The panel is 100 wide, so 50 divides it: each pixel of the grip has to lie in the half
      // that the flag names, and the close button starts in the other.
      for (const TPoint& p : grip) ASSERT_EQ(p.X < 50, left) << what << " at " << p.X << "," << p.Y;
      // The line lies on the edge that faces the list: the panel's last row, 59, when the panel is
      // above it and its first row, 40, when it is below.
      EXPECT_EQ(s.At(50, above ? 59 : 40), ColorToRGB(Sys(win::COLOR_BTNSHADOW))) << what << ": the line";
    }
}

// ---------------------------------------------------------------- class-level routines

TEST_F(XPPainterTest, ThemedBarBackgroundIsRenderedOnceIntoTheWindowsCache) {
  auto* window = new TTestBarWindow(manager_);
  window->SetBounds(0, 0, 50, 20);
  Surface s(60, 30);
  Clear();
  // Each call asks for one half of the window, but the record must show a single drawing of the
  // whole 50 x 20 background. The right half, read at x = 40 below, therefore comes from what the
  // first call rendered.
  TdxBarXPPainter::PaintThemedBarBackground(window, s.bmp.Canvas()->Handle(), {0, 0, 25, 20}, {0, 0, 25, 20});
  TdxBarXPPainter::PaintThemedBarBackground(window, s.bmp.Canvas()->Handle(), {25, 0, 50, 20}, {25, 0, 50, 20});
  EXPECT_EQ(Drawn(), std::vector<std::string>{"Status 0 0"});
  EXPECT_EQ(fake_.Backgrounds.back().Rect, TRect(0, 0, 50, 20));
  EXPECT_EQ(s.At(40, 10), ColorToRGB(TColor(FakeThemeProvider::FillOf(0, 0))));
  EXPECT_EQ(s.FirstOutside({0, 0, 50, 20}), "");
  Clear();
  // The grip is painted straight from the theme and leaves one record of its own.
  TdxBarXPPainter::PaintThemedGrip(s.bmp.Canvas()->Handle(), {30, 5, 45, 20});
  EXPECT_EQ(Drawn(), std::vector<std::string>{"Status 3 0"});
  delete window;
}

TEST_F(XPPainterTest, NothingIsDrawnOutsideDegenerateRectangles) {
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarButton>());
  docked_->SetDockingStyle(dsTop);
  // Makes fresh, selected parameters for each drawing. The returned pointer is a temporary in the
  // calls below, so the parameters live exactly until the drawing routine has returned.
  auto params = [control](TcxCanvas* c) {
    auto p = std::make_unique<TdxBarButtonLikeControlDrawParams>(control);
    p->Canvas = c;
    p->DrawSelected = true;
    return p;
  };
  TdxBarXPPainter& p = *painter_;
  // Each routine is wrapped as a function of a canvas and a rectangle, so that one helper can run
  // them all over the same degenerate rectangles. The mark's state 7 and the MDI button's state 9
  // are not among the values tried in the tests above, so states without a case of their own are
  // exercised here too.
  ExpectNothingOutsideDegenerateRects({
      {"glyph frame", [&](auto* c, const auto& r) { p.ItemDrawGlyphFrame(params(c).get(), r); }},
      {"mark", [&](auto* c, const auto& r) { p.BarDrawMarkBackground(docked_, c->Handle(), r, 7); }},
      {"docked border", [&](auto* c, const auto& r) { p.BarDrawDockedBorder(docked_, c->Handle(), r); }},
      {"close button", [&](auto* c, const auto& r) { p.BarDrawCaptionCloseButton(docked_, c->Handle(), r, 2); }},
      {"MDI button", [&](auto* c, const auto& r) { p.BarPaintMDIButton(docked_, c->Handle(), r, 2, 9); }},
      {"combo button", [&](auto* c, const auto& r) { p.ComboDrawButton(params(c).get(), r); }},
      {"date button", [&](auto* c, const auto& r) { p.DateDrawButton(c->Handle(), r, "1", false); }},
      {"separator", [&](auto* c, const auto& r) { p.SubMenuDrawSeparator(c->Handle(), r); }},
      {"grip", [&](auto* c, const auto& r) { TdxBarXPPainter::PaintThemedGrip(c->Handle(), r); }},
  });
}

}  // namespace
