// The native painter: its fallbacks without visual styles, and what it asks of
// the theme (parts, states, sizes, text flags) through the fake provider.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeels.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

namespace {

using painter_surface::Surface;

// Turns a system colour constant into the plain RGB value that a pixel read returns. Comparing a
// pixel with the constant itself would fail, because the constant holds an index and not a colour.
TColor Rgb(TColor c) { return ColorToRGB(c); }

// Gives the tests the concrete type, so they can call what the base class pointer may not offer.
// The cast is unchecked and relies on Class() returning an object of exactly this type.
const TcxWinXPLookAndFeelPainter& Native() {
  return static_cast<const TcxWinXPLookAndFeelPainter&>(*TcxWinXPLookAndFeelPainter::Class());
}
TcxLookAndFeelPainterClass Standard() { return TcxStandardLookAndFeelPainter::Class(); }
TcxLookAndFeelPainterClass Office11() { return TcxOffice11LookAndFeelPainter::Class(); }

using PaintOp = std::function<void(TcxLookAndFeelPainterClass, TcxCanvas*)>;
// One drawing call in a form that can be replayed through different painters. The name goes into
// failure messages and is also matched as text in NothingOutsideTheRect, so a renamed row must be
// renamed there too.
struct PaintRow {
  const char* name;
  PaintOp op;
  // The painter whose pixels the native one must reproduce when there are no visual styles. It is
  // the standard painter unless a row says otherwise; IndicatorHeader names the flat one.
  TcxLookAndFeelPainterClass fallback = TcxStandardLookAndFeelPainter::Class();
};

// Every drawing override of the native painter, on one 40 x 40 surface.
std::vector<PaintRow> PaintRows() {
  // Leaves free pixels on all four sides of the 40 x 40 surface (4 left, 5 above, 10 right, 13
  // below), so a stroke that leaves the rectangle lands where a comparison can see it.
  const TRect r(4, 5, 30, 27);
  TcxPainterContent content;
  content.Text = "Ab";
  content.TextRect = TRect(6, 7, 28, 25);
  // The lambdas capture by value because the rows outlive this function: r and content are locals
  // and would dangle if captured by reference.
  return {
      {"NavigationButton", [=](auto p, auto c) { p->PaintNavigationButton(c, r, TRect(10, 10, 17, 17), true, bpsHot); }},
      {"ArrowButton", [=](auto p, auto c) { p->PaintArrowButton(c, r, true, adLeft, bpsPressed); }},
      {"ArrowButtonFace", [=](auto p, auto c) { p->PaintArrowButtonFace(c, r, bpsHot); }},
      {"ControlFrame", [=](auto p, auto c) { p->PaintControlFrame(c, r); }},
      {"Button", [=](auto p, auto c) { p->PaintButton(c, r, {}, bpsNormal); }},
      {"ExpandBox", [=](auto p, auto c) { p->PaintExpandBox(c, TRect(4, 4, 16, 16), clDefault, false); }},
      {"GroupExpandButton", [=](auto p, auto c) { p->PaintGroupExpandButton(c, TRect(4, 4, 19, 19), bpsHot, true); }},
      {"SmallExpandBox",
       [=](auto p, auto c) { p->PaintSmallExpandBox(c, TRect(4, 4, 13, 13), clWindow, clBtnShadow, true); }},
      {"CheckBox checked", [=](auto p, auto c) { p->PaintCheckBox(c, TRect(4, 4, 17, 17), bpsNormal, cbsChecked); }},
      {"CheckMark", [=](auto p, auto c) { p->PaintCheckMark(c, TRect(4, 4, 17, 17), bpsHot, true, clBtnText); }},
      {"CheckFrame", [=](auto p, auto c) { p->PaintCheckFrame(c, r, bpsNormal); }},
      {"RadioButton", [=](auto p, auto c) { p->PaintRadioButton(c, 4, 4, bpsNormal, true, false, clDefault, false); }},
      {"Header", [=](auto p, auto c) { p->PaintHeader(c, r, 0, 1, content, bpsNormal, cxBordersAll, 0); }},
      {"PanelCell", [=](auto p, auto c) { p->PaintPanelCell(c, r, content); }},
      {"PanelFrame", [=](auto p, auto c) { p->PaintPanelFrame(c, r); }},
      {"CloseButton", [=](auto p, auto c) { p->PaintCloseButton(c, r, bpsHot); }},
      {"DropDownButton", [=](auto p, auto c) { p->PaintDropDownButton(c, r, bpsPressed, true); }},
      {"Tab", [=](auto p, auto c) { p->PaintTab(c, r, false, clBtnFace, clBtnText, nullptr, false, bpsPressed, "T", {}); }},
      {"TabFrame", [=](auto p, auto c) { p->PaintTabFrame(c, r, false, cxBordersAll, bTop); }},
      {"TabsRoot", [=](auto p, auto c) { p->PaintTabsRoot(c, r, false, cxBordersAll); }},
      {"IndicatorHeader", [=](auto p, auto c) { p->PaintIndicatorHeader(c, r, nullptr, clBtnFace, 1); },
       TcxFlatLookAndFeelPainter::Class()},
      {"ScrollBar line", [=](auto p, auto c) { p->PaintScrollBarPart(c, true, bpsHot, sbpLineUp, r); }},
      {"ScrollBar thumb", [=](auto p, auto c) { p->PaintScrollBarPart(c, false, bpsDisabled, sbpThumbnail, r); }},
      {"ScrollBar page", [=](auto p, auto c) { p->PaintScrollBarPart(c, false, bpsPressed, sbpPageDown, r); }},
      {"SizeGrip", [=](auto p, auto c) { p->PaintSizeGrip(c, r, clBtnFace); }},
      {"ProgressBar", [=](auto p, auto c) { p->PaintProgressBar(c, r, false, {}, TRect(7, 8, 18, 24)); }},
      {"ToolButton", [=](auto p, auto c) { p->PaintToolButton(c, r, bpsHot); }},
      {"SplitterFrame", [=](auto p, auto c) { p->PaintSplitterFrame(c, r, true, TcxViewParams{nullptr, clBtnFace}); }},
      {"CaptionBar", [=](auto p, auto c) {
         // The captured r is const inside the lambda, so the call gets a local copy that it may
         // modify. The next replay of the row then starts from the same rectangle.
         TRect bar = r;
         p->PaintCaptionBar(c, bar);
       }},
      {"GroupBoxFrame", [=](auto p, auto c) { p->PaintGroupBoxFrame(c, r, cxBordersAll, 0, true); }},
  };
}

// Replays each row twice on fresh surfaces, once through the native painter and once through the
// row's fallback, and compares the whole surfaces. Pixels outside the painted rectangle therefore
// count as well.
TEST(NativePainterWithoutVisualStyles, EveryPartIsTheStandardPaintersPixels) {
  // A precondition for the whole comparison: with a theme active the native painter would draw
  // themed parts, and each mismatch below would say nothing about the fallbacks.
  ASSERT_FALSE(AreVisualStylesAvailable(0));
  for (const PaintRow& row : PaintRows()) {
    Surface got(40, 40), want(40, 40);
    row.op(TcxWinXPLookAndFeelPainter::Class(), &got.canvas);
    row.op(row.fallback, &want.canvas);
    EXPECT_TRUE(got.SameAs(want)) << row.name;
  }
}

// The expected picture is built in two steps, and their order matters: the button face goes down
// first and the standard header over it. Filling afterwards would wipe out the header.
TEST(NativePainterWithoutVisualStyles, HeaderSectionIsTheFaceUnderTheHeader) {
  const TRect r(4, 5, 30, 27);
  TcxPainterContent content;
  content.TextRect = TRect(6, 7, 28, 25);
  Surface got(40, 40), want(40, 40);
  Native().PaintHeaderSection(&got.canvas, r, content.TextRect, bpsPressed, cxBordersAll, content);
  want.canvas.FillRect(r, clBtnFace);
  // Set again so that the standard header starts from the same text rectangle, whatever the native
  // call did with the content it was given.
  content.TextRect = TRect(6, 7, 28, 25);
  Standard()->PaintHeader(&want.canvas, r, 0, 0, content, bpsPressed, cxBordersAll, 0);
  EXPECT_TRUE(got.SameAs(want));
}

// Most measures are pinned as literal numbers, so a changed fallback constant shows up here. The
// check box extent is instead compared with the standard painter's answer and follows it if that
// changes.
TEST(NativePainterWithoutVisualStyles, MeasuresAreTheFallbacks) {
  EXPECT_EQ(Native().ControlFrameWidth(), 2);
  EXPECT_EQ(Native().CheckFrameWidth(), 2);
  EXPECT_EQ(Native().ButtonFrameWidth(bpsNormal), 2);
  EXPECT_EQ(Native().ButtonFaceColor(bpsHot), clBtnFace);
  EXPECT_EQ(Native().ExpandBoxSize(), 12);
  EXPECT_EQ(Native().SmallExpandBoxSize(), 9);
  EXPECT_EQ(Native().GroupExpandButtonExtent(), 15);
  EXPECT_EQ(Native().HeaderFrameWidth(), 1);
  EXPECT_EQ(Native().PanelCellFrameWidth(), 1);
  EXPECT_EQ(Native().ScrollThumbMinSize(true), 8);
  EXPECT_EQ(Native().CloseButtonExtent().X, 16);
  EXPECT_EQ(Native().CloseButtonExtent().Y, 14);
  EXPECT_EQ(Native().ActivateButtonExtent().X, 13);
  EXPECT_EQ(Native().CheckBoxExtent().cx, Standard()->CheckBoxExtent().cx);
  EXPECT_FALSE(Native().TabPaintedByPainter(false));
  EXPECT_FALSE(Native().UsesNativeDrawing());
}

// Asking for the native style is not enough without visual styles: the look and feel goes on
// answering with the painter of its kind. Flat is used because it differs from both the native and
// the standard painter, so neither of those could pass by accident.
TEST(NativePainterWithoutVisualStyles, NativeStyleStillGetsTheKindsPainter) {
  TcxLookAndFeel laf(nullptr);
  laf.SetKind(lfFlat);
  laf.SetNativeStyle(true);
  EXPECT_EQ(laf.GetPainterClass(0), TcxFlatLookAndFeelPainter::Class());
  EXPECT_EQ(laf.GetPainterClassForType(totScrollBar), TcxFlatLookAndFeelPainter::Class());
}

// The theme manager restarted with the fake bound as the loaded library.
class NativePainterWithTheme : public ::testing::Test {
protected:
  // The order matters. The provider must be bound before the theme manager starts, so that the
  // start finds it, and the Office 2003 colours are refreshed last because their scheme depends on
  // the theme then in force.
  void SetUp() override {
    dxBindThemeProvider(&fake);
    dxThemeManagerUnitStart();
    RefreshOffice11Colors();
  }
  // Undoes SetUp in the order stop, unbind, refresh. The fake is a member and dies with the
  // fixture, so a binding left behind would point at a destroyed object, and later tests that
  // expect no visual styles would find a theme.
  void TearDown() override {
    dxThemeManagerUnitStop();
    dxBindThemeProvider(nullptr);
    RefreshOffice11Colors();
  }
  // The (part, state) pairs drawn into the themes of one class.
  std::vector<std::pair<int32_t, int32_t>> Drawn(const std::u16string& cls) const {
    // Keeps the drawing order and covers everything recorded since the test began. A second call
    // for the same class would return the earlier pairs again in front of the new ones.
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const auto& d : fake.Backgrounds)
      if (d.ClassList == cls) v.emplace_back(d.Part, d.State);
    return v;
  }
  // Googletest builds a new fixture object for each test, so the recorded calls and the configured
  // sizes, colours and failures start afresh and do not leak from one test into the next.
  FakeThemeProvider fake;
};

using PartStates = std::vector<std::pair<int32_t, int32_t>>;
// The state map test lists its expected pairs in this order, so reordering or extending this array
// means changing those lists as well.
const TcxButtonPaintState kStates[] = {bpsDefault, bpsNormal, bpsHot, bpsPressed, bpsDisabled};

// Follows the choice through three stages: kind only, native style on, and native style on with
// one theme class refused. The refusal affects only the element type that needs the class; the
// native painter still reports native drawing afterwards.
TEST_F(NativePainterWithTheme, NativeStyleChoosesTheNativePainter) {
  TcxLookAndFeel laf(nullptr);
  laf.SetKind(lfFlat);
  EXPECT_EQ(laf.GetPainterClass(0), TcxFlatLookAndFeelPainter::Class());
  laf.SetNativeStyle(true);
  EXPECT_EQ(laf.GetPainterClass(0), TcxWinXPLookAndFeelPainter::Class());
  EXPECT_EQ(laf.GetPainterClassForType(totScrollBar), TcxWinXPLookAndFeelPainter::Class());
  fake.Refused = {u"TRACKBAR"};
  // Drops theme handles that are already open, so that the next query has to open its theme again
  // and meets the refusal set just before. A cached handle could hide it.
  CloseCachedThemes();
  EXPECT_EQ(laf.GetPainterClassForType(totTrackBar), TcxFlatLookAndFeelPainter::Class());
  EXPECT_TRUE(Native().UsesNativeDrawing());
}

// Pins how the five button states become theme states. Read the lists in kStates order: a tool
// button uses state 2 for both default and normal, then 5 for hot, 3 for pressed and 4 for
// disabled. A header item uses 1 for default, normal and disabled alike, 2 for hot and 3 for
// pressed.
TEST_F(NativePainterWithTheme, ToolButtonAndHeaderStateMaps) {
  Surface s(40, 40);
  for (TcxButtonPaintState st : kStates) Native().PaintToolButton(&s.canvas, TRect(2, 2, 20, 20), st);
  EXPECT_EQ(Drawn(u"ToolBar"), (PartStates{{1, 2}, {1, 2}, {1, 5}, {1, 3}, {1, 4}}));
  for (TcxButtonPaintState st : kStates)
    Native().PaintHeader(&s.canvas, TRect(2, 2, 30, 20), 0, 0, TcxPainterContent{}, st, cxBordersAll, 0);
  EXPECT_EQ(Drawn(u"Header"), (PartStates{{1, 1}, {1, 1}, {1, 2}, {1, 3}, {1, 1}}));
}

TEST_F(NativePainterWithTheme, RightHeaderItemOnlyForTheBlueOrOliveSchemeInTheNormalState) {
  // Part 3 in the list below depends on the colour scheme, so the test stops here if the fake
  // theme does not yield the expected one.
  ASSERT_EQ(CurrentOffice11Scheme(), 1);  // Luna's normal colour: blue
  Surface s(40, 40);
  Native().PaintHeader(&s.canvas, TRect(2, 2, 30, 20), 0, 1, TcxPainterContent{}, bpsNormal, cxBordersAll, 0);
  Native().PaintHeader(&s.canvas, TRect(2, 2, 30, 20), 0, 1, TcxPainterContent{}, bpsHot, cxBordersAll, 0);
  Native().PaintHeader(&s.canvas, TRect(2, 2, 30, 20), 1, 0, TcxPainterContent{}, bpsNormal, cxBordersAll, 0);
  // One pair per call. With 0, 1 after the rectangle and the normal state the header takes part 3.
  // The same numbers in the hot state go back to part 1 with state 2, and 1, 0 in the normal state
  // gives part 1 with state 1.
  EXPECT_EQ(Drawn(u"Header"), (PartStates{{3, 1}, {1, 2}, {1, 1}}));
}

TEST_F(NativePainterWithTheme, ThemedTextFlags) {
  struct Row {
    TAlignment horz;
    TcxAlignmentVert vert;
    bool multiLine, ellipsis, prefix;
    uint32_t flags;
  };
  using namespace win;
  // Left and top add nothing to the flags, because DT_LEFT and DT_TOP are zero. Multi-line text
  // trades DT_SINGLELINE for DT_WORDBREAK, and DT_NOPREFIX appears when prefix is false. Note the
  // numbering of TAlignment: 1 is right and 2 is centre.
  const Row rows[] = {
      {TAlignment(0), vaTop, false, false, true, DT_EDITCONTROL | DT_SINGLELINE},
      {TAlignment(1), vaBottom, false, true, false, DT_EDITCONTROL | DT_RIGHT | DT_BOTTOM | DT_END_ELLIPSIS |
                                                       DT_NOPREFIX | DT_SINGLELINE},
      {TAlignment(2), vaCenter, true, false, true, DT_EDITCONTROL | DT_CENTER | DT_VCENTER | DT_WORDBREAK},
  };
  Surface s(60, 40);
  const HTHEME theme = OpenThemeOfType(totHeader);
  for (const Row& row : rows)
    Native().PaintThemedText(&s.canvas, theme, 1, 2, TRect(), TRect(0, 0, 60, 40), row.horz, row.vert, row.multiLine,
                             row.ellipsis, row.prefix, "Text", nullptr, clBtnText, clDefault);
  // A fourth call with an empty string. It must not reach the theme, so the number of recorded
  // texts stays at three, one per row.
  Native().PaintThemedText(&s.canvas, theme, 1, 2, TRect(), TRect(0, 0, 60, 40), TAlignment(0), vaTop, false, false,
                           false, "", nullptr, clBtnText, clDefault);
  ASSERT_EQ(fake.Texts.size(), std::size(rows));  // no text, no call
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(fake.Texts[i].Flags, rows[i].flags) << i;
    EXPECT_EQ(fake.Texts[i].Part, 1);
    EXPECT_EQ(fake.Texts[i].State, 2);
  }
}

// With a theme the mark includes its own frame. The frame width therefore drops from the fallback
// 2 to 0, painting the frame alone leaves the surface untouched, and the box is a single
// background over the full rectangle, not one shrunk by a frame.
TEST_F(NativePainterWithTheme, CheckBoxIsTheThemedMarkOverTheWholeRect) {
  EXPECT_EQ(Native().CheckFrameWidth(), 0);
  Surface s(40, 40), untouched(40, 40);
  Native().PaintCheckFrame(&s.canvas, TRect(2, 2, 20, 20), bpsNormal);
  EXPECT_TRUE(s.SameAs(untouched));
  Native().PaintCheckBox(&s.canvas, TRect(2, 2, 15, 15), bpsHot, cbsChecked);
  ASSERT_EQ(fake.Backgrounds.size(), 1u);
  EXPECT_EQ(fake.Backgrounds[0].Rect, TRect(2, 2, 15, 15));
  EXPECT_EQ(Drawn(u"Button"), (PartStates{{3, 6}}));
}

TEST_F(NativePainterWithTheme, CloseButtonExtentIsTheSmallCloseButtonPlusFour) {
  // 11 x 9 gives 15 x 13 after adding 4 to each side. Both numbers differ from the fallback 16 x
  // 14, so the test cannot pass on the fallback.
  fake.PartSizes[19] = {11, 9};
  EXPECT_EQ(Native().CloseButtonExtent().X, 15);
  EXPECT_EQ(Native().CloseButtonExtent().Y, 13);
}

// Six calls give seven pairs. A thumb yields two, its body and then its gripper: 3 and 9 when
// vertical, 2 and 8 when horizontal. The gripper's state is 0 whatever the button state. The page
// and line parts yield one pair each, and the last call yields none.
TEST_F(NativePainterWithTheme, DisabledThumbIsDrawnWithItsGripper) {
  Surface s(40, 40);
  Native().PaintScrollBarPart(&s.canvas, false, bpsDisabled, sbpThumbnail, TRect(2, 2, 18, 30));
  Native().PaintScrollBarPart(&s.canvas, true, bpsHot, sbpThumbnail, TRect(2, 2, 30, 18));
  Native().PaintScrollBarPart(&s.canvas, true, bpsNormal, sbpPageUp, TRect(2, 2, 30, 18));
  Native().PaintScrollBarPart(&s.canvas, false, bpsPressed, sbpPageDown, TRect(2, 2, 18, 30));
  Native().PaintScrollBarPart(&s.canvas, false, bpsPressed, sbpLineDown, TRect(2, 2, 18, 18));
  // Left and right are both 2, so the width is zero and the painter must return before asking the
  // theme. Otherwise an eighth pair would appear.
  Native().PaintScrollBarPart(&s.canvas, false, bpsPressed, sbpLineDown, TRect(2, 2, 2, 18));  // empty
  EXPECT_EQ(Drawn(u"ScrollBar"), (PartStates{{3, 4}, {9, 0}, {2, 2}, {8, 0}, {4, 1}, {7, 3}, {1, 7}}));
}

TEST_F(NativePainterWithTheme, ScrollThumbMinSizeFromTheGripper) {
  // One set of answers from the fake: least is returned for TS_MIN and full for TS_TRUE, while a
  // size kind listed in failing makes the request fail.
  struct Row {
    bool horizontal;
    TSize least, full;
    std::vector<int32_t> failing;
    int32_t expected;
  };
  // The result is the largest of the minimum plus 4, the true size and 8. Row one: 8 + 4 = 12
  // beats 8. Row two: 6 + 4 = 10 loses to 20. Row four: 6 and 3 both lie under 8. When the true
  // size fails, the minimum counts without the 4, hence 9. When the minimum fails, the true size
  // of 30 is ignored and 8 remains.
  const Row rows[] = {
      {false, {8, 8}, {8, 8}, {}, 12},       // minimum + 4 beats the true size
      {false, {6, 3}, {20, 4}, {}, 20},      // the true size beats it
      {true, {3, 6}, {4, 20}, {}, 20},       // horizontal reads the heights
      {false, {2, 2}, {3, 3}, {}, 8},        // never below 8
      {false, {9, 9}, {1, 1}, {TS_TRUE}, 9}, // no true size: the minimum
      {false, {9, 9}, {30, 30}, {TS_MIN}, 8},
  };
  for (const Row& row : rows) {
    // The same gripper parts that the thumb drawing uses: 8 for horizontal and 9 for vertical.
    const int32_t gripper = row.horizontal ? 8 : 9;
    // Replaces the whole map, so sizes from the previous row cannot answer for this one.
    fake.KindSizes = {{{gripper, TS_MIN}, row.least}, {{gripper, TS_TRUE}, row.full}};
    fake.FailingSizeKinds = row.failing;
    EXPECT_EQ(Native().ScrollThumbMinSize(row.horizontal), row.expected) << row.least.cx << "," << row.full.cx;
  }
}

TEST_F(NativePainterWithTheme, ButtonFaceColorWithoutAThemeColourIsTheFace) {
  EXPECT_EQ(Native().ButtonFaceColor(bpsNormal), clBtnFace);  // the call fails
  // The second query must see this entry, so the failed first answer may not be remembered between
  // calls.
  fake.Colors[{1, 204}] = 0x123456;
  EXPECT_EQ(Native().ButtonFaceColor(bpsNormal), TColor(0x123456));
}

// Two kinds of bad answer are covered. First the size and content calls fail outright, and each
// measure returns the same number as without a theme. Then the content call succeeds but delivers
// an unusable rectangle.
TEST_F(NativePainterWithTheme, FailingOrEmptyMeasuresFallBack) {
  fake.FailingSizeKinds = {TS_TRUE, TS_MIN};
  fake.FailContentRect = true;
  EXPECT_EQ(Native().CloseButtonExtent().X, 16);
  EXPECT_EQ(Native().ExpandBoxSize(), 12);
  EXPECT_EQ(Native().RadioButtonExtent().cx, Standard()->RadioButtonExtent().cx);
  EXPECT_EQ(Native().ButtonFrameWidth(bpsNormal), 2);
  EXPECT_EQ(Native().HeaderFrameWidth(), 1);
  EXPECT_EQ(Native().ScrollThumbMinSize(false), 8);
  fake.FailContentRect = false;
  // On the 28 x 18 rectangle below, insets of 60 put the left edge at 62 and the right edge at
  // -30. The focus rectangle must detect this and use the standard one.
  fake.Margins = TRect(60, 60, 60, 60);  // a content rect turned inside out
  const TRect r(2, 2, 30, 20);
  EXPECT_EQ(Native().FocusRectOfButton(nullptr, r), Standard()->FocusRectOfButton(nullptr, r));
  // The fallback is not taken here, since the call itself succeeded: the width is 50, neither the
  // 2 of a failed call nor the 60 of the margin.
  EXPECT_EQ(Native().ButtonFrameWidth(bpsNormal), 50);
}

TEST_F(NativePainterWithTheme, NothingOutsideTheRect) {
  for (const PaintRow& row : PaintRows()) {
    // The name is a char pointer, so it is wrapped in std::string to compare the text and not the
    // addresses. The skipped rows use positions starting at 4, 4, which is already above the
    // rectangle checked below.
    if (std::string(row.name) == "RadioButton" ||
        std::string(row.name) == "ExpandBox" || std::string(row.name) == "GroupExpandButton" ||
        std::string(row.name) == "SmallExpandBox" || std::string(row.name) == "CheckBox checked" ||
        std::string(row.name) == "CheckMark")
      continue;  // drawn at their own positions
    Surface s(40, 40);
    row.op(TcxWinXPLookAndFeelPainter::Class(), &s.canvas);
    // This rectangle repeats the r of PaintRows; the two must be changed together.
    EXPECT_EQ(s.FirstOutside(TRect(4, 5, 30, 27)), "") << row.name;
  }
}

TEST_F(NativePainterWithTheme, TabItemRunsOnUnderOpenEndsAndOnlyTheSelectedOneReachesTheBottom) {
  const TRect r(10, 5, 30, 25);
  // The fake fills a background with a colour made from its part and state, so a single pixel
  // reveals which item was drawn there.
  const TColor hot = TColor(FakeThemeProvider::FillOf(1, 2)), pressed = TColor(FakeThemeProvider::FillOf(1, 3));
  Surface s(40, 40);
  Native().PaintTab(&s.canvas, r, false, clBtnFace, clBtnText, nullptr, false, bpsHot, "A", {bTop, bRight});
  ASSERT_EQ(fake.Backgrounds.size(), 1u);
  EXPECT_EQ(fake.Backgrounds[0].Rect, TRect(8, 5, 30, 25));  // no left border: 2 further left
  EXPECT_EQ(s.FirstOutside(TRect(10, 5, 30, 24)), "");         // the last row stays for the pane
  // The leftmost column already shows the tab's colour: the item was started at 8 and cut off at
  // 10, so its left edge falls outside the visible part.
  EXPECT_EQ(s.At(10, 23), Rgb(hot));
  Surface sel(40, 40);
  Native().PaintTab(&sel.canvas, r, false, clBtnFace, clBtnText, nullptr, false, bpsPressed, "A", cxBordersAll);
  // The selected tab has all borders, so its left side stays at 10, but its bottom goes one past
  // the rectangle, to 26. Clipping then ends it at 25, which leaves row 24 filled where the
  // unselected tab stopped short.
  EXPECT_EQ(fake.Backgrounds[1].Rect, TRect(10, 5, 30, 26));
  EXPECT_EQ(sel.At(20, 24), Rgb(pressed));
  EXPECT_EQ(sel.FirstOutside(r), "");
  ASSERT_EQ(fake.Texts.size(), 2u);
  EXPECT_EQ(fake.Texts[1].Rect, TRect(10, 7, 30, 25));  // the selected text loses 2 at the top
  // Masked to the two centring flags, so that the test does not depend on the other text flags.
  EXPECT_EQ(fake.Texts[1].Flags & (win::DT_CENTER | win::DT_VCENTER), win::DT_CENTER | win::DT_VCENTER);
}

// The root is only a narrow strip, so a pane drawn at its exact size would show its far border
// inside it. The pane is made longer instead: the first one ends at 57, and with a right margin of
// 4 its border starts at 53, beyond the clip at 50.
TEST_F(NativePainterWithTheme, PaneEdgeIsALargerPaneClippedToTheRoot) {
  fake.Margins = TRect(3, 2, 4, 5);
  Surface s(60, 60);
  Native().PaintTabsRoot(&s.canvas, TRect(5, 40, 50, 44), false, cxBordersAll);
  Native().PaintTabsRoot(&s.canvas, TRect(5, 5, 9, 50), true, cxBordersAll);
  EXPECT_EQ(Drawn(u"Tab"), (PartStates{{9, 0}, {9, 0}}));
  EXPECT_EQ(fake.Backgrounds[0].Rect, TRect(5, 40, 57, 54));  // right + 3 + 4, bottom + 10
  EXPECT_EQ(fake.Backgrounds[1].Rect, TRect(5, 5, 19, 57));   // bottom + 2 + 5, right + 10
  EXPECT_EQ(s.At(49, 43), Rgb(TColor(FakeThemeProvider::FillOf(9, 0))));
  // The first pixel to the right of the root is still bare, although the pane's rectangle reaches
  // 57. This is what shows the clipping.
  EXPECT_EQ(s.At(50, 43), painter_surface::kPaper);
}

// The pairs are those the native painter asks for: a hot vertical thumb with its gripper, and a
// normal tool button with state 2. The group box comes from the Button class, and its caption
// colour is looked up at the call, so an entry added after the painting still counts.
TEST_F(NativePainterWithTheme, Office11BorrowsTheNativeScrollBarToolButtonAndGroupBox) {
  Surface s(40, 40);
  Office11()->PaintScrollBarPart(&s.canvas, false, bpsHot, sbpThumbnail, TRect(2, 2, 18, 30));
  Office11()->PaintToolButton(&s.canvas, TRect(2, 2, 20, 20), bpsNormal);
  Office11()->PaintGroupBoxFrame(&s.canvas, TRect(2, 2, 30, 30), cxBordersAll, 0, false);
  EXPECT_EQ(Drawn(u"ScrollBar"), (PartStates{{3, 2}, {9, 0}}));
  EXPECT_EQ(Drawn(u"ToolBar"), (PartStates{{1, 2}}));
  EXPECT_EQ(Drawn(u"Button"), (PartStates{{4, 2}}));
  fake.Colors[{4, 3803}] = 0x0A0B0C;
  EXPECT_EQ(Office11()->GroupBoxCaptionColor(true), TColor(0x0A0B0C));
}

// Runs outside the fixture, so no theme is bound. The two halves have different fallbacks: scroll
// bar parts match the standard painter, while the group box frame matches the ultra flat one.
TEST(Office11PainterWithoutVisualStyles, ScrollBarIsTheStandardOne) {
  for (TcxScrollBarPaintPart part : {sbpLineUp, sbpThumbnail, sbpPageDown}) {
    Surface got(40, 40), want(40, 40);
    Office11()->PaintScrollBarPart(&got.canvas, false, bpsHot, part, TRect(2, 2, 18, 30));
    Standard()->PaintScrollBarPart(&want.canvas, false, bpsHot, part, TRect(2, 2, 18, 30));
    EXPECT_TRUE(got.SameAs(want)) << int(part);
  }
  Surface got(40, 40), want(40, 40);
  Office11()->PaintGroupBoxFrame(&got.canvas, TRect(2, 2, 30, 30), cxBordersAll, 0, true);
  TcxUltraFlatLookAndFeelPainter::Class()->PaintGroupBoxFrame(&want.canvas, TRect(2, 2, 30, 30), cxBordersAll, 0, true);
  EXPECT_TRUE(got.SameAs(want));
}

}  // namespace
