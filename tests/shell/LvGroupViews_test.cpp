// Group and column views: the areas of a group's margins, its glyphs, band
// and captions, and a column's areas, face, drop mark and drop-down button.
// Expected colours come from the blend formula evaluated here and from the
// system colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lv_test_owner.h"
#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "shell/LvGlyphs.h"
#include "shell/LvGroupViews.h"
#include "shell/LvListview.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"

namespace {

// Binds a fake visual-styles library for the life of the object.
template <class Fake>
struct BoundThemes : Fake {
  // Binds the object's own address, so it must not move while bound; that is why copying and copy
  // assignment are deleted. The Fake base is complete before the binding starts and is still alive
  // when the destructor body takes it away again.
  BoundThemes() { dxBindThemeProvider(this); }
  ~BoundThemes() { dxBindThemeProvider(nullptr); }
  BoundThemes(const BoundThemes&) = delete;
  BoundThemes& operator=(const BoundThemes&) = delete;
};

class LvGroupViewsTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  TLvGroup* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  TLvPaintInfoBaseGroup& info = owner.groupPaintInfo;
  const TColor background = 0xE0E0E0;

  // The surface is 20 rows taller than the group's rectangle, which leaves rows 100 to 119 where
  // paint that strays below the group can be counted. Its size is repeated as the loop limits of
  // ChangedOutside and must change together with them.
  void SetUp() override {
    owner.UseSurface(300, 120);
    owner.client = TRect(0, 0, 300, 120);
    group->DisplayRect = TRect(0, 0, 300, 100);
    Clear();
  }
  void Clear() { owner.FillSurface(background); }
  TColor Pixel(int32_t x, int32_t y) { return owner.surface.Canvas()->Pixels(x, y); }
  TLvRectArrayObject Areas(int32_t edge, const TRect& rect) {
    TLvRectArrayObject a;
    group->View()->ComputeAreas(group, edge, a, rect);
    return a;
  }
  // Counts painted pixels over the whole 300 x 120 surface except those in r. An empty r contains
  // no point, so ChangedOutside(TRect()) counts the entire surface. A pixel painted in exactly the
  // background colour goes uncounted.
  int32_t ChangedOutside(const TRect& r) {
    int32_t n = 0;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 300; ++x) n += !r.Contains(TPoint{x, y}) && Pixel(x, y) != background;
    return n;
  }
  int32_t ChangedInside(const TRect& r) {
    int32_t n = 0;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) n += Pixel(x, y) != background;
    return n;
  }
  static void Solid(TBitmap& b, int32_t w, int32_t h, TColor color) {
    b.SetPixelFormat(pf24bit);
    b.SetSize(w, h);
    b.Canvas()->Brush()->SetColor(color);
    b.Canvas()->FillRect(TRect(0, 0, w, h));
  }
};

TEST_F(LvGroupViewsTest, ExpandButtonWidthIsTheGlyphPlusDpiOver96RoundedToEven) {
  const int32_t saved = win::ScreenLogPixels();
  // The dpi setting outlives a test, so the saved value goes back in a destructor, which also runs
  // when the test is left early by an exception.
  struct Restore {
    int32_t dpi;
    ~Restore() { win::SetScreenLogPixels(dpi); }
  } restore{saved};
  struct Case {
    int32_t dpi, glyph;  // 0: the default 9 x 9 glyphs
  } cases[] = {{96, 0}, {120, 0}, {120, 8}, {144, 0}, {144, 8}, {192, 9}};
  for (const Case& c : cases) {
    win::SetScreenLogPixels(c.dpi);
    if (c.glyph) {
      Solid(owner.expandBitmap, c.glyph, c.glyph, clRed);
      Solid(owner.collapseBitmap, c.glyph, c.glyph, clRed);
    }
    const int32_t glyph = c.glyph ? c.glyph : 9;
    // The dpi share is 1 at 96, 1.25 at 120 and 2 at 192. An 8-pixel glyph gives 9.25, so 9, at
    // 120 dpi and 9.5, so 10, at 144; nearbyint sends halves to the even neighbour under the
    // default rounding mode.
    const int32_t expected = int32_t(std::nearbyint(glyph + c.dpi / 96.0));
    const TLvRectArrayObject a = Areas(lmeTop, group->HeaderRect());
    EXPECT_EQ(a.ExpandButtonArea.Width(), expected) << c.dpi << " dpi, glyph " << glyph;
    EXPECT_EQ(a.ExpandButtonArea.Left, info.ExpandImageIndent);
  }
  win::SetScreenLogPixels(96);
  EXPECT_EQ(Areas(lmeTop, group->HeaderRect()).ExpandButtonArea.Width(), 10);
}

TEST_F(LvGroupViewsTest, WithoutBandAndExpandButtonTheHeaderStartsAtTheLeftEdge) {
  info.BandEnabled = false;
  info.Expandable = false;
  info.CheckType = ectBox;
  info.CheckIndent = 0;
  info.SetImageIndent(0);
  info.SetCaptionIndent(0);
  group->SetCaption("Holiday");
  const TRect rect(20, 0, 280, 30);
  const TLvRectArrayObject a = Areas(lmeTop, rect);
  EXPECT_EQ(a.ExpandButtonArea, TRect(20, 0, 20, 30));
  EXPECT_EQ(a.CheckArea.Left, 20);
  EXPECT_EQ(a.ImageArea.Left, a.CheckArea.Right);
  EXPECT_EQ(a.LabelArea.Left, a.CheckArea.Right) << "no image";
  EXPECT_EQ(a.CaptionArea.Left, a.LabelArea.Left);
  EXPECT_TRUE(a.BandArea.IsEmpty());
  // With the band, the expand button and the indents back, all move right.
  info.Expandable = true;
  info.BandEnabled = true;
  const TLvRectArrayObject b = Areas(lmeTop, rect);
  EXPECT_EQ(b.ExpandButtonArea.Left, 20 + info.ExpandImageIndent);
  EXPECT_EQ(b.ExpandButtonArea.Bottom, 30 - (info.BandThickness + 2 * info.BandMargin));
  // CheckIndent was set to 0 above and stays so, therefore the check area touches the button's
  // right side without a gap.
  EXPECT_EQ(b.CheckArea.Left, b.ExpandButtonArea.Right);
}

TEST_F(LvGroupViewsTest, PlusAndMinusByStateAlsoWithOneCustomGlyph) {
  info.BandEnabled = false;
  const TRect rect = group->HeaderRect();
  // Pixels of the 9 x 9 box relative to its corner: the bar's middle, and the plus's upright.
  auto glyphAt = [&]() {
    // The areas are asked for again at each call because the button's width follows the glyph in
    // use. The spare space is halved in whole pixels: in an area 10 wide, a 9-pixel glyph starts
    // (10 - 9) / 2 = 0 from the left.
    const TRect area = Areas(lmeTop, rect).ExpandButtonArea;
    return TPoint{area.Left + (area.Width() - 9) / 2, area.Top + (area.Height() - 9) / 2};
  };
  struct Case {
    bool expanded, customExpand;
    TColor middle, upright;
  } cases[] = {
      {true, false, clBlack, clWhite},   // minus
      {false, false, clBlack, clBlack},  // plus
      {true, true, clBlack, clWhite},    // a custom plus leaves the default minus
      {false, true, clRed, clRed},       // the custom glyph for the collapsed group
  };
  for (const Case& c : cases) {
    Clear();
    owner.expandBitmap.SetSize(0, 0);
    if (c.customExpand) Solid(owner.expandBitmap, 9, 9, clRed);
    owner.layOut = false;
    group->SetExpanded(c.expanded);
    group->View()->Draw(group, lmeTop, owner.canvas, rect);
    const TPoint g = glyphAt();
    // In a box with offsets 0 to 8, (4, 4) is the centre, black in both default glyphs. (4, 2)
    // lies two rows higher, on the upright of the plus but on the white ground of the minus, so
    // this second pixel tells the two apart.
    EXPECT_EQ(Pixel(g.X + 4, g.Y + 4), c.middle) << c.expanded << c.customExpand;
    EXPECT_EQ(Pixel(g.X + 4, g.Y + 2), c.upright) << c.expanded << c.customExpand;
  }
}

TEST_F(LvGroupViewsTest, TheThemedExpandButtonIsATreeViewGlyph) {
  BoundThemes<FakeThemeProvider> fake;
  owner.usesThemes = true;
  owner.treeViewTheme = 5;
  for (bool expanded : {true, false}) {
    fake.Backgrounds.clear();
    owner.layOut = false;
    group->SetExpanded(expanded);
    group->View()->Draw(group, lmeTop, owner.canvas, group->HeaderRect());
    ASSERT_EQ(fake.Backgrounds.size(), 1u);
    EXPECT_EQ(fake.Backgrounds[0].Part, 2);
    EXPECT_EQ(fake.Backgrounds[0].State, expanded ? 2 : 1);
    const TRect area = Areas(lmeTop, group->HeaderRect()).ExpandButtonArea;
    EXPECT_EQ(fake.Backgrounds[0].Rect.Width(), area.Width());
    EXPECT_EQ(fake.Backgrounds[0].Rect.Height(), area.Width());
  }
  // A custom glyph turns the theme off.
  Solid(owner.collapseBitmap, 9, 9, clRed);
  fake.Backgrounds.clear();
  // The loop ended with the group collapsed, and a collapsed group shows the expand bitmap, which
  // is empty here. The collapse bitmap alone is therefore enough to stop the themed drawing, even
  // while the other glyph is the one on show.
  group->View()->Draw(group, lmeTop, owner.canvas, group->HeaderRect());
  EXPECT_TRUE(fake.Backgrounds.empty());
}

TEST_F(LvGroupViewsTest, AFooterCaptionShowsOnlyWithTheGroupsOwnCaption) {
  info.MarginBottom()->SetVisible(true);
  info.MarginBottom()->SetCaption("Twelve pairs");
  // With the band and the expand button off, a count above zero in the footer comes from the
  // caption.
  info.BandEnabled = false;
  info.Expandable = false;
  const TRect footer = group->FooterRect();
  // The bottom margin must be visible before FooterRect is read; an empty footer would make the
  // zero count below pass without proving anything.
  ASSERT_FALSE(footer.IsEmpty());
  group->View()->Draw(group, lmeBottom, owner.canvas, footer);
  EXPECT_EQ(ChangedInside(footer), 0);
  group->SetCaption("Venice");
  group->View()->Draw(group, lmeBottom, owner.canvas, footer);
  EXPECT_GT(ChangedInside(footer), 0);
  EXPECT_EQ(ChangedOutside(footer), 0);
}

TEST_F(LvGroupViewsTest, ABlendedBandFadesOverNPlusOneLines) {
  info.Expandable = false;
  info.BandColor = 0xFF0000;
  info.BandColorFade = 0x00FF00;
  info.BandLength = 4;
  const TRect rect = group->HeaderRect();
  const TRect band = Areas(lmeTop, rect).BandArea;
  group->View()->Draw(group, lmeTop, owner.canvas, rect);
  const int32_t y = band.Top + info.BandMargin;
  // With n = 4 there are five lines, k = 0 to 4. Blue falls from 255 while green rises from 0: k =
  // 1 gives 191.25 and 63.75, so 191 and 64, and the colour 0xBF4000; k = 2 gives 127.5 in both,
  // so 128, and 0x808000.
  for (int32_t k = 0; k <= 4; ++k) {
    // round(k x (fade - band) / n + band) per channel, halves to even.
    auto channel = [&](int shift) {
      const double b = (0xFF0000 >> shift) & 0xFF, f = (0x00FF00 >> shift) & 0xFF;
      return uint32_t(std::nearbyint(k * (f - b) / 4.0 + b)) << shift;
    };
    const TColor expected = TColor(channel(0) | channel(8) | channel(16));
    for (int32_t i = 0; i < info.BandThickness; ++i) EXPECT_EQ(Pixel(band.Left + k, y + i), expected) << k;
  }
  EXPECT_EQ(Pixel(band.Left + 5, y), background) << "n + 1 lines, no more";
  EXPECT_EQ(LvBandLineColor(0xFF0000, 0x00FF00, 2, 4), TColor(0x808000)) << "127.5 rounds to 128";
}

TEST_F(LvGroupViewsTest, BandEndsStayInsideTheirMargin) {
  info.MarginLeft()->SetVisible(true);
  info.MarginLeft()->SetSize(12);
  info.MarginRight()->SetVisible(true);
  info.MarginRight()->SetSize(12);
  info.MarginBottom()->SetVisible(true);
  // The cases cover a radius that fits the 12-pixel margins, one of 60 that is five times as wide
  // as they are, and a band length of 0.
  struct Case {
    int32_t radius, length;
  } cases[] = {{4, 300}, {60, 300}, {4, 0}};
  for (const Case& c : cases) {
    info.BandRadius = uint8_t(c.radius);
    info.BandLength = c.length;
    for (int32_t edge : {int32_t(lmeLeft), int32_t(lmeRight)}) {
      Clear();
      const TRect margin = edge == lmeLeft ? TRect(0, 0, 12, 100) : TRect(288, 0, 300, 100);
      group->View()->Draw(group, edge, owner.canvas, margin);
      EXPECT_EQ(ChangedOutside(margin), 0) << c.radius << " edge " << edge;
      if (c.radius == 4) EXPECT_GT(ChangedInside(margin), 0);
    }
    Clear();
    group->View()->Draw(group, lmeTop, owner.canvas, group->HeaderRect());
    EXPECT_EQ(ChangedOutside(group->HeaderRect()), 0);
  }
}

// ---------------------------------------------------------------- columns

class LvColumnViewsTest : public LvGroupViewsTest {
protected:
  TLvColumn* AddColumn(const TRect& display, const std::string& caption = "Name") {
    auto* column = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
    column->DisplayRect = display;
    column->SetCaption(caption);
    return column;
  }
  TLvRectArrayObject Areas(TLvColumn* column) {
    TLvRectArrayObject a;
    column->View()->ComputeAreas(column, a);
    return a;
  }
};

// The cell is 16 high at a column height of 20, which puts the limit at 26. Width 30 leaves a cell
// of 26, not more than the limit, so no button; width 31 leaves 27 and the button appears, if it
// is always shown or the column is hot.
TEST_F(LvColumnViewsTest, NoDropDownButtonUnlessTheLabelIsWiderThanTheCellHeightPlus10) {
  struct Case {
    int32_t width;
    bool alwaysShow, hot, shown;
  } cases[] = {{30, true, false, false}, {31, true, false, true}, {31, false, false, false},
               {31, false, true, true},  {200, true, false, true}};
  for (const Case& c : cases) {
    TLvColumn* column = AddColumn(TRect(0, 0, c.width, 20));
    column->DropDownButton().SetVisible(true);
    column->DropDownButton().SetAlwaysShow(c.alwaysShow);
    column->SetHotTracking(TPoint{0, 0}, c.hot);
    const TLvRectArrayObject a = Areas(column);
    // The cell is the display rectangle less 2 all round: 16 high.
    EXPECT_EQ(a.DropDownArea.Width(), c.shown ? 16 : 0) << c.width;
    if (c.shown) EXPECT_EQ(a.DropDownArea.Right, c.width - 2);
  }
}

TEST_F(LvColumnViewsTest, ARightAlignedSortGlyphFollowsTheCaption) {
  TLvColumn* column = AddColumn(TRect(0, 0, 200, 24));
  column->SetSortDirection(esdAscending);
  owner.columnPaintInfo.SortGlyphAlign = taRightJustify;
  const TLvRectArrayObject a = Areas(column);
  EXPECT_EQ(a.SortGlyphArea.Left, a.CaptionArea.Right);
  EXPECT_EQ(a.SortGlyphArea.Width(), 16);
  EXPECT_EQ(a.CaptionArea.Width(), owner.canvas->TextWidth("Name"));
  // The glyph is painted there: light grey in its upper rows for the up arrow.
  column->View()->Draw(column, owner.canvas, false);
  EXPECT_EQ(Pixel(a.SortGlyphArea.Left + 7, a.SortGlyphArea.Top + 5), TColor(LvSortArrowColor));
  EXPECT_NE(Pixel(a.SortGlyphArea.Left + 7, a.SortGlyphArea.Top + 12), TColor(LvSortArrowColor));
}

TEST_F(LvColumnViewsTest, TheDropMarkIsATwoPixelBlueBarAtTheLeftEdge) {
  TLvColumn* column = AddColumn(TRect(40, 0, 140, 24));
  column->SetDropMark(true);
  column->View()->Draw(column, owner.canvas, false);
  for (int32_t y = 0; y < 24; ++y) {
    EXPECT_EQ(Pixel(40, y), clBlue) << y;
    EXPECT_EQ(Pixel(41, y), clBlue) << y;
    EXPECT_NE(Pixel(42, y), clBlue) << y;
  }
  EXPECT_EQ(ChangedOutside(TRect(40, 0, 140, 24)), 0) << "clipped to the column";
}

TEST_F(LvColumnViewsTest, AColumnOfWidthZeroPaintsNothing) {
  TLvColumn* column = AddColumn(TRect(50, 0, 50, 24));
  // Sort glyph, button and drop mark are all switched on, so each has the chance to paint outside
  // a column that has no width.
  column->SetSortDirection(esdDescending);
  column->DropDownButton().SetVisible(true);
  column->DropDownButton().SetAlwaysShow(true);
  column->SetDropMark(true);
  column->View()->Draw(column, owner.canvas, false);
  EXPECT_EQ(ChangedOutside(TRect()), 0);
  EXPECT_TRUE(Areas(column).CaptionArea.IsEmpty());
}

TEST_F(LvColumnViewsTest, ClassicEdgesByHeaderStyleAndState) {
  using namespace win;
  // Style 0 keeps its edge and adds BF_FLAT when pressed. Styles 1 and 2 change to a sunken outer
  // edge instead, and style 2 also drops BF_SOFT when pressed or highlighted. The last row has
  // both states set and must equal the pressed row.
  struct Case {
    int32_t style;
    bool pressed, highlighted;
    UINT edge, flags;
  } cases[] = {
      {0, false, false, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST},
      {0, true, false, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | BF_FLAT},
      {0, false, true, EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST},
      {1, false, false, BDR_RAISEDINNER, BF_RECT | BF_ADJUST},
      {1, true, false, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST},
      {1, false, true, BDR_RAISEDINNER, BF_RECT | BF_ADJUST},
      {2, false, false, BDR_RAISEDINNER, BF_RECT | BF_SOFT | BF_ADJUST},
      {2, true, false, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST},
      {2, false, true, BDR_RAISEDINNER, BF_RECT | BF_ADJUST},
      {2, true, true, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST},  // pressed first
  };
  for (const Case& c : cases) {
    const TLvHeaderEdge e = LvClassicHeaderEdge(c.style, c.pressed, c.highlighted);
    EXPECT_EQ(e.Edge, c.edge) << c.style << c.pressed << c.highlighted;
    EXPECT_EQ(e.Flags, c.flags) << c.style << c.pressed << c.highlighted;
  }
  // Style 1 pressed: a sunken outer edge, shadow at the top left, highlight at the bottom right.
  owner.columnPaintInfo.HeaderStyle = ehsFlat;
  TLvColumn* column = AddColumn(TRect(0, 0, 100, 24), "");
  column->SetPressed(true);
  TLvRectArrayObject a;
  column->View()->DrawBackground(column, owner.canvas, a, false);
  // Pixels returns resolved colours, so the system colour indexes go through ColorToRGB first. Row
  // 10 avoids the corners, and x = 99 is the last column, as Right is exclusive.
  EXPECT_EQ(Pixel(0, 10), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Pixel(99, 10), ColorToRGB(clBtnHighlight));
}

// Paints the left half of a themed face red and the right half green, so a flip shows.
class TwoToneThemes : public FakeThemeProvider {
public:
  // The base call keeps the record that the test counts and paints its own face. The left third is
  // then painted red over it, 30 of the 90 pixels of the column below, so the face is no longer
  // symmetric and a mirrored copy differs from the plain one.
  win::HRESULT DrawThemeBackground(HTHEME theme, win::HDC dc, int32_t part, int32_t state, const TRect& rect,
                                   const TRect* clip) override {
    FakeThemeProvider::DrawThemeBackground(theme, dc, part, state, rect, clip);
    win::RECT half{rect.Left, rect.Top, rect.Left + rect.Width() / 3, rect.Bottom};
    win::HBRUSH red = win::CreateSolidBrush(0x0000FF);
    win::FillRect(dc, &half, red);
    win::DeleteObject(red);
    return win::S_OK;
  }
};

TEST_F(LvColumnViewsTest, ThemedFacesBySortedStateAndMirroredEqualsFlipped) {
  BoundThemes<TwoToneThemes> fake;
  owner.usesThemes = true;
  owner.headerTheme = 9;
  TLvColumn* column = AddColumn(TRect(10, 0, 100, 24), "");
  // Unsorted faces use states 1 to 3 for normal, hot and pressed, and a sorted column adds 3 in
  // either direction: hot and descending gives 2 + 3 = 5. Pressed wins over hot, as the third row
  // shows.
  struct Case {
    bool pressed, hot;
    TLvSortDirection sort;
    int32_t state;
  } cases[] = {{false, false, esdNone, 1}, {false, true, esdNone, 2}, {true, true, esdNone, 3},
               {false, false, esdAscending, 4}, {false, true, esdDescending, 5}, {true, false, esdAscending, 6}};
  for (const Case& c : cases) {
    column->SetPressed(c.pressed);
    column->SetHotTracking(TPoint{0, 0}, c.hot);
    column->SetSortDirection(c.sort);
    fake.Backgrounds.clear();
    TLvRectArrayObject a;
    column->View()->DrawBackground(column, owner.canvas, a, false);
    ASSERT_EQ(fake.Backgrounds.size(), 1u);
    EXPECT_EQ(fake.Backgrounds[0].Part, 1);
    EXPECT_EQ(fake.Backgrounds[0].State, c.state);
  }
  // Pressed stays true from the last case, so the plain and the mirrored painting below both show
  // state 3 and differ only in the mirror flag.
  column->SetSortDirection(esdNone);
  TLvRectArrayObject a;
  Clear();
  column->View()->DrawBackground(column, owner.canvas, a, false);
  std::vector<TColor> plain;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 10; x < 100; ++x) plain.push_back(Pixel(x, y));
  Clear();
  column->View()->DrawBackground(column, owner.canvas, a, true);
  // The vector plain holds 24 rows of 90 pixels, left to right. The mirrored pixel x is compared
  // with column 99 - x of the same row: x = 10 with index 89, x = 99 with index 0.
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 10; x < 100; ++x)
      ASSERT_EQ(Pixel(x, y), plain[size_t(y * 90 + (99 - x))]) << x << "," << y;
  EXPECT_EQ(ChangedOutside(TRect(10, 0, 100, 24)), 0);
}

TEST_F(LvColumnViewsTest, DropDownButtonsThemedAndClassic) {
  BoundThemes<FakeThemeProvider> fake;
  owner.usesThemes = true;
  owner.comboBoxTheme = 4;
  TLvColumn* column = AddColumn(TRect(0, 0, 200, 24));
  TLvColumnDropDownButton& button = column->DropDownButton();
  button.SetVisible(true);
  button.SetAlwaysShow(true);
  // Button states 0, 1 and 2 map to theme states 1, 2 and 3; 5 also maps to 3, and a disabled
  // button gives 4 even with its state at 7.
  struct Case {
    bool enabled;
    uint8_t state;
    int32_t theme;
  } cases[] = {{true, 0, 1}, {true, 1, 2}, {true, 2, 3}, {true, 5, 3}, {false, 7, 4}};
  for (const Case& c : cases) {
    button.SetEnabled(c.enabled);
    button.State = c.state;
    fake.Backgrounds.clear();
    column->View()->Draw(column, owner.canvas, false);
    auto it = std::find_if(fake.Backgrounds.begin(), fake.Backgrounds.end(),
                           [&](const FakeThemeProvider::Drawn& d) { return d.Rect == Areas(column).DropDownArea; });
    ASSERT_NE(it, fake.Backgrounds.end());
    EXPECT_EQ(it->State, c.theme);
  }
  // Classic: a flat combo-box arrow inside the area less one pixel.
  owner.usesThemes = false;
  button.SetEnabled(true);
  button.State = 0;
  Clear();
  column->View()->Draw(column, owner.canvas, false);
  const TRect area = Areas(column).DropDownArea;
  TBitmap expected;
  expected.SetPixelFormat(pf32bit);
  expected.SetSize(area.Width() - 2, area.Height() - 2);
  win::RECT r{0, 0, area.Width() - 2, area.Height() - 2};
  // The reference is drawn by the platform itself at the origin, then compared pixel by pixel with
  // the area shifted by 1 in both directions, so the test does not depend on how the arrow looks.
  win::DrawFrameControl(expected.Canvas()->Handle(), &r, win::DFC_SCROLL, win::DFCS_SCROLLCOMBOBOX | win::DFCS_FLAT);
  for (int32_t y = 0; y < area.Height() - 2; ++y)
    for (int32_t x = 0; x < area.Width() - 2; ++x)
      ASSERT_EQ(Pixel(area.Left + 1 + x, area.Top + 1 + y), expected.Canvas()->Pixels(x, y)) << x << "," << y;
}

}  // namespace
