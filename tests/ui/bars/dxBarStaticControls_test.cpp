// The label and separator controls in test toolbar and menu windows drawn by
// the base painter: what they show, their sizes, and their pixels compared
// with the system colours and with captions drawn straight by DrawText.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/vcl/graphics.h"
#include "tests/ui/bars/static_control_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarStaticControls.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/cxStyles.h"

using namespace bartest;

namespace {

// Asked at run time, so the expected colours are those in force while the test runs and no test
// depends on a fixed colour scheme.
win::COLORREF Sys(int AIndex) { return win::GetSysColor(AIndex); }
// The surface's own colour, none of the system colours drawn here.
constexpr win::COLORREF kBack = win::RGB(255, 0, 255);

// A toolbar window with a background of its own colour.
constexpr win::COLORREF kOwnBackground = win::RGB(10, 200, 30);
class TOwnBackgroundToolbar : public TSeparatorToolbar {
public:
  using TSeparatorToolbar::TSeparatorToolbar;
  // Ignores the colour and brush the caller passes and fills R with kOwnBackground, so a pixel of
  // that colour shows that the drawing went through this window. FillRect doesn't take over the
  // brush, so it is deleted here.
  void DrawBackground(win::HDC DC, const TRect& R, bool, TColor, win::HBRUSH) override {
    win::HBRUSH brush = win::CreateSolidBrush(kOwnBackground);
    win::RECT r = R;
    win::FillRect(DC, &r, brush);
    win::DeleteObject(brush);
  }
};

// A window that lays its items out as a menu does and shows a glyph band.
class TMenuLikeWindow : public TSeparatorMenu {
public:
  using TSeparatorMenu::TSeparatorMenu;
  // Overrides the answer for this window; the glyph area test compares it with a toolbar under the
  // same paint type.
  bool IsMenuLike() override { return true; }
};

// Holds a toolbar, a menu and a bitmap apart from both windows. Controls get their font and
// metrics from the windows but paint on the bitmap through canvas_, so the tests can read back
// exact pixels without showing anything.
class StaticControlTest : public ItemControlFormTest {
protected:
  // The base SetUp comes first because MakeBar needs the form and the manager. The surface gets
  // its size and colour before canvas_ is made on its canvas. At 160 by 60 pixels it bounds the
  // rectangles that the pixel tests may use.
  void SetUp() override {
    ItemControlFormTest::SetUp();
    bar_ = MakeBar<TSeparatorToolbar>(TRect(0, 60, 300, 100));
    menu_ = MakeBar<TSeparatorMenu>(TRect(0, 110, 300, 250));
    surface_.SetSize(160, 60);
    Clear();
    canvas_ = std::make_unique<TcxCanvas>(surface_.Canvas());
  }

  // Builds a window of type T on the form with the fixture's recording painter. The font is set
  // before the handle is made, so the window starts out with the font that the expected extents
  // are measured in.
  template <class T>
  T* MakeBar(const TRect& ABounds) {
    auto* bar = new T(manager_);
    bar->SetParent(form_.get());
    bar->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    // The window font, which the bar window's canvas takes.
    bar->Font()->SetName("DejaVu Sans");
    bar->Font()->SetSize(12);
    bar->HandleNeeded();
    bar->SetPainter(&painter_);
    return bar;
  }
  // Fills the whole surface with kBack, which the pixel checks read as "nothing was drawn here".
  // Tests that loop over cases call it at the start of a pass, so pixels from the previous case
  // can't satisfy the next one. The canvas brush stays at kBack afterwards.
  void Clear() {
    surface_.Canvas()->Brush()->SetColor(TColor(kBack));
    surface_.Canvas()->FillRect(TRect(0, 0, surface_.Width(), surface_.Height()));
  }
  // Goes through ColorToRGB so that the result can be compared directly with the plain RGB values
  // from Sys and the constants above.
  win::COLORREF At(int32_t X, int32_t Y) { return win::COLORREF(ColorToRGB(surface_.Canvas()->Pixels(X, Y))); }
  // Every pixel outside R still has the surface's colour.
  bool UntouchedOutside(const TRect& R) {
    // Scans the full surface and stops at the first changed pixel. Rectangles exclude their right
    // and bottom edges. With an empty TRect() no pixel is exempt, so the call then asks whether
    // the surface is wholly untouched.
    for (int32_t y = 0; y < surface_.Height(); ++y)
      for (int32_t x = 0; x < surface_.Width(); ++x)
        if (!R.Contains(TPoint(x, y)) && At(x, y) != kBack) return false;
    return true;
  }
  // ACaption drawn by DrawText into AText on button face in the bar font
  // (bold when asked), in the button text colour, clipped to AText.
  std::unique_ptr<TBitmap> ReferenceCaption(const std::string& ACaption, const TRect& AText, bool ABold,
                                           win::UINT AAlign = win::DT_LEFT) {
    // Has the size of the surface, so a pixel has the same coordinates in both bitmaps and
    // Differences needs no offset.
    auto reference = std::make_unique<TBitmap>();
    reference->SetSize(surface_.Width(), surface_.Height());
    TCanvas* c = reference->Canvas();
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, reference->Width(), reference->Height()));
    c->Font()->Assign(bar_->Font());
    // Set after Assign, which copies the bar font's style as well; the other way round the bold
    // would be overwritten.
    c->Font()->SetStyle(ABold ? TFontStyles{fsBold} : TFontStyles{});
    // Taken once the font is set up. The background mode and text colour are then set on the
    // device context itself, after the canvas has done its part, so they are what DrawText uses.
    win::HDC dc = c->Handle();
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, Sys(win::COLOR_BTNTEXT));
    // DrawText wants a RECT it may write to, so it gets a copy of AText.
    win::RECT r = AText;
    // DT_VCENTER works only together with DT_SINGLELINE. DT_NOCLIP is left out, so a caption that
    // is too long is cut at the edge of the rectangle, just as the label is expected to cut it.
    win::DrawText(dc, ACaption, -1, &r, win::DT_SINGLELINE | win::DT_VCENTER | AAlign);
    return reference;
  }
  // The pixels of R that differ from the reference.
  int32_t Differences(TBitmap& AReference, const TRect& R) {
    // Compares both bitmaps at the same coordinates, so R must lie inside them. Zero means that
    // background and letters agree to the pixel.
    int32_t n = 0;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x)
        n += At(x, y) != win::COLORREF(ColorToRGB(AReference.Canvas()->Pixels(x, y)));
    return n;
  }
  // Counts exact matches; a pixel blended from two colours doesn't count. The caption tests
  // therefore ask for more than zero pixels in the text colour and leave the exact shape to
  // Differences.
  int32_t CountIn(const TRect& R, win::COLORREF AColor) {
    int32_t n = 0;
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) n += At(x, y) == AColor;
    return n;
  }
  // A row of R is one colour from left to right.
  bool RowIs(const TRect& R, int32_t Y, win::COLORREF AColor) { return CountIn(TRect(R.Left, Y, R.Right, Y + 1), AColor) == R.Width(); }
  // The bar's default item height from the font: "Wg" + 6.
  int32_t DefaultItemHeight() { return Extent("Wg").cy + 6; }
  // The extent of AText in the bar font, bold when asked, measured on a DC of its own.
  TSize Extent(const std::string& AText, bool ABold = false) {
    // Measuring on a separate device context with a font copy leaves the bar's own canvas alone.
    // That matters because some tests check that the canvas font comes back without a style.
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    TFont font;
    font.Assign(bar_->Font());
    font.SetStyle(ABold ? TFontStyles{fsBold} : TFontStyles{});
    win::HGDIOBJ old = win::SelectObject(dc, font.Handle());
    TSize size;
    win::GetTextExtentPoint32W(dc, AText, -1, &size);
    // The old font goes back before the context is deleted and before the local TFont ends and
    // releases its handle, since a GDI object must not be released while it is selected.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    return size;
  }

  TSeparatorRecordingPainter painter_;
  TSeparatorToolbar* bar_ = nullptr;  // owned by the manager
  TSeparatorMenu* menu_ = nullptr;
  TBitmap surface_;
  // Declared after surface_, so it is destroyed first, while the canvas it was made on still
  // exists.
  std::unique_ptr<TcxCanvas> canvas_;
};

// ---------------------------------------------------------------- what they show and allow

TEST_F(StaticControlTest, NeitherClicksAndBothAreSelectableOnlyWhileCustomizing) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  auto* separator = NewControl<TdxBarSeparatorControl>(menu_, NewItem<TdxBarSeparator>());
  for (bool customizing : {false, true}) {
    // The same two controls are asked in both states, so the answers must follow the manager's
    // flag at the time of the call and not its value when the control was made.
    manager_->SetCustomizingFlag(customizing);
    for (TdxBarItemControl* control : {static_cast<TdxBarItemControl*>(label), static_cast<TdxBarItemControl*>(separator)}) {
      EXPECT_FALSE(control->CanClick());
      EXPECT_EQ(control->CanSelect(), customizing) << control->ClassName();
      EXPECT_EQ(control->CanFocus(), customizing) << control->ClassName();
    }
  }
  // The loop ends with customizing on, so the flag is put back before the fixture is taken down.
  manager_->SetCustomizingFlag(false);
}

// Caption and image are independent bits. The four cases give text, nothing, both, and icon alone;
// an image index of -1 stands for no image.
TEST_F(StaticControlTest, ALabelShowsItsCaptionWhenAskedAndItsImageWhenItHasOne) {
  struct Case {
    bool showCaption;
    int32_t imageIndex;
    TdxBarItemViewStructure expected;
  } cases[] = {
      {true, -1, ivsText}, {false, -1, 0}, {true, 0, ivsText | ivsIcon}, {false, 1, ivsIcon},
  };
  manager_->SetImages(images_);
  for (const Case& c : cases) {
    // A new item and control for each case, so no setting carries over from the case before.
    auto* item = NewItem<TdxBarLabel>();
    item->SetShowCaption(c.showCaption);
    item->SetImageIndex(c.imageIndex);
    auto* label = NewControl<TdxBarCustomStaticControl>(bar_, item);
    EXPECT_EQ(label->GetViewStructure(), c.expected) << c.showCaption << " " << c.imageIndex;
  }
}

// Text needs both a menu and ShowCaption, so one of the four combinations gives ivsText and the
// other three give 0. The items have an image index throughout, yet ivsIcon is not expected in any
// case.
TEST_F(StaticControlTest, ASeparatorShowsItsCaptionOnlyInAMenu) {
  struct Case {
    bool inMenu, showCaption;
    TdxBarItemViewStructure expected;
  } cases[] = {{true, true, ivsText}, {true, false, 0}, {false, true, 0}, {false, false, 0}};
  manager_->SetImages(images_);
  for (const Case& c : cases) {
    auto* item = NewItem<TdxBarSeparator>();
    item->SetShowCaption(c.showCaption);
    item->SetImageIndex(0);  // never shown
    // The cast gives both branches of the conditional a common type, because the menu and the
    // toolbar are different classes.
    auto* separator = NewControl<TdxBarSeparatorControl>(c.inMenu ? static_cast<TCustomdxBarControl*>(menu_) : bar_, item);
    EXPECT_EQ(separator->GetViewStructure(), c.expected) << c.inMenu << " " << c.showCaption;
  }
}

// Goes through the link's own CreateControl and not the fixture's NewControl, so it covers the
// choice of control class by item class. The label comes again after the separator to show that
// the choice depends on the item and not on what was made before.
TEST_F(StaticControlTest, LinksOfLabelsAndSeparatorsMakeTheirControlsThroughTheUnitsMaker) {
  // The links take the parent of the controls they make from here, so it has to be set before
  // CreateControl and is cleared again at the end.
  links_->BarControl = menu_;
  struct Case {
    TdxBarItem* item;
    TClass control;
  } cases[] = {{NewItem<TdxBarLabel>(), TdxBarCustomStaticControl::StaticClass()},
               {NewItem<TdxBarSeparator>(), TdxBarSeparatorControl::StaticClass()},
               {NewItem<TdxBarLabel>(), TdxBarCustomStaticControl::StaticClass()}};
  for (const Case& c : cases) {
    TdxBarItemLink* link = links_->Add();
    link->SetItem(c.item);
    link->CreateControl();
    ASSERT_NE(link->Control(), nullptr) << c.control->Name;
    // Compares the exact class, so a control of a derived class would fail as well.
    EXPECT_EQ(link->Control()->ClassType(), c.control);
    EXPECT_EQ(link->Control()->Parent(), menu_);
    EXPECT_EQ(link->Control()->ItemLink(), link);
  }
  links_->BarControl = nullptr;
}

// ---------------------------------------------------------------- sizes

TEST_F(StaticControlTest, ACaptionedMenuSeparatorIsTwoLinesHigherThanTheEntryUnlessItComesFirst) {
  // The order in which controls are made gives the visible indexes: separator 0, label 1,
  // separator 2, label 3. The two asserts below make sure of this before the heights are compared.
  auto* first = NewControl<TdxBarSeparatorControl>(menu_, NewItem<TdxBarSeparator>());
  NewControl<TdxBarCustomStaticControl>(menu_, NewItem<TdxBarLabel>());
  auto* later = NewControl<TdxBarSeparatorControl>(menu_, NewItem<TdxBarSeparator>());
  NewControl<TdxBarCustomStaticControl>(menu_, NewItem<TdxBarLabel>());
  ASSERT_EQ(first->ItemLink()->GetVisibleIndex(), 0);
  ASSERT_EQ(later->ItemLink()->GetVisibleIndex(), 2);
  // With a line of 2, the first separator is entry + 2 high, with a line below its caption, and
  // the later one entry + 4, with a line above as well.
  const int32_t entry = menu_->GetItemHeight(nullptr), line = painter_.SeparatorSize();
  ASSERT_EQ(line, 2);
  EXPECT_EQ(first->GetHeight(), 1 * line + entry);
  EXPECT_EQ(later->GetHeight(), 2 * line + entry);
  EXPECT_EQ(later->GetHeight() - first->GetHeight(), 2);

  // Without caption: the menu's separator thickness.
  later->GetItem()->SetShowCaption(false);
  EXPECT_EQ(later->GetHeight(), painter_.SubMenuSeparatorHeight());
  EXPECT_EQ(later->GetHeight(), 10);
}

// In a horizontal toolbar the length is the width and the thickness is the height, so the two
// pairs of getters must agree: 6 along, and the font's default item height across.
TEST_F(StaticControlTest, ASeparatorInAToolbarIsTheBarSeparatorAlongAndTheTextHeightAcross) {
  auto* separator = NewControl<TdxBarSeparatorControl>(bar_, NewItem<TdxBarSeparator>());
  EXPECT_EQ(separator->GetLength(), 6);  // the base painter's bar separator
  EXPECT_EQ(separator->GetThickness(), DefaultItemHeight());
  EXPECT_EQ(separator->GetWidth(), 6);
  EXPECT_EQ(separator->GetHeight(), DefaultItemHeight());
  // The minimum width is not the 6 pixels of the drawn separator; it is built from the painter's
  // metric for this bar plus the row height.
  EXPECT_EQ(separator->GetMinWidth(), painter_.SeparatorBarMetric(bar_) + bar_->GetRowHeight());
  EXPECT_EQ(separator->GetTextMargins(), TRect(6, 0, 0, 0));
  EXPECT_EQ(separator->GetGlyphPartWidth(), 0);
  // Large menu items are never separators.
  links_->ItemOptions()->SetAssignedValues(ItemOptionBit(ioSize));
  links_->ItemOptions()->SetSize(misLarge);
  auto* plain = NewControl<TdxBarItemControl>(bar_, NewItem<TdxBarItem>());
  ASSERT_EQ(plain->GetMenuItemSize(), misLarge);
  EXPECT_EQ(separator->GetMenuItemSize(), misNormal);
}

// A separator's caption is measured in bold, a label's in the plain font. The label is measured
// after the separator on the same menu, so a bold style left on the shared canvas would show in
// its width or in the final style check.
TEST_F(StaticControlTest, MeasuringTheSeparatorCaptionGivesTheBarFontBackUnstyled) {
  auto* separator = NewControl<TdxBarSeparatorControl>(menu_, NewItem<TdxBarSeparator>());
  auto* label = NewControl<TdxBarCustomStaticControl>(menu_, NewItem<TdxBarLabel>());
  separator->GetItem()->SetCaption("Group heading");
  label->GetItem()->SetCaption("Group heading");
  EXPECT_EQ(separator->GetCaptionWidth(), Extent("Group heading", true).cx);
  EXPECT_EQ(label->GetCaptionWidth(), Extent("Group heading").cx);
  EXPECT_TRUE(menu_->Canvas()->Font()->Style().Empty());
}

TEST_F(StaticControlTest, ACaptionedMenuSeparatorIsAsWideAsItsBoldCaption) {
  auto* separator = NewControl<TdxBarSeparatorControl>(menu_, NewItem<TdxBarSeparator>());
  separator->GetItem()->SetCaption("Group heading");
  // If bold and plain text were equally wide, the test could not tell which font had been
  // measured, so it stops here.
  ASSERT_NE(Extent("Group heading", true).cx, Extent("Group heading").cx);
  // No glyph part; the bold caption, the separator's text margins (6, 0)
  // and the painter's separator metric, the menu's font row height.
  const int32_t width = Extent("Group heading", true).cx + 6 + menu_->GetRowHeight();
  EXPECT_EQ(painter_.SeparatorBarMetric(menu_), menu_->GetRowHeight());
  EXPECT_EQ(separator->GetWidth(), width);
  // The bar and the view info must give the same width as the control itself, because all three
  // describe the same layout.
  EXPECT_EQ(separator->GetWidthInBar(), width);
  EXPECT_EQ(separator->ViewInfo()->GetWidth(ivlSmallIconWithText), width);
  EXPECT_TRUE(menu_->Canvas()->Font()->Style().Empty());
}

// ---------------------------------------------------------------- pixels

TEST_F(StaticControlTest, ALabelDrawsItsCaptionAQuarterEntryInOnTheBarBackground) {
  struct Case {
    std::string caption;
    TRect rect;
  } cases[] = {
      {"Label", TRect(10, 5, 150, 30)},
      // Far longer than its rectangle: cut at the far edge.
      {"A caption much longer than the room it is given", TRect(20, 20, 90, 45)},
  };
  for (const Case& c : cases) {
    Clear();
    auto* item = NewItem<TdxBarLabel>();
    item->SetCaption(c.caption);
    auto* label = NewControl<TdxBarCustomStaticControl>(bar_, item);
    label->Paint(canvas_.get(), c.rect, ptHorz);
    TRect text = c.rect;
    text.Left += DefaultItemHeight() / 4;
    auto reference = ReferenceCaption(c.caption, text, false);
    // The reference is button face everywhere outside the letters, so this checks the label's
    // background and its text in one go.
    EXPECT_EQ(Differences(*reference, c.rect), 0) << c.caption;
    // Guards against a pass with a blank label: two empty pictures would also have no differences.
    EXPECT_GT(CountIn(c.rect, Sys(win::COLOR_BTNTEXT)), 0) << c.caption;
    EXPECT_TRUE(UntouchedOutside(c.rect)) << c.caption;
  }
}

// iaClient is placed like iaLeft. iaRight keeps the left indent, although its text sits against
// the right edge. iaCenter centres between 10 and 148 instead of 10 and 150, which moves the
// caption one pixel to the left.
TEST_F(StaticControlTest, ALabelPlacesItsCaptionByTheItemsAlignment) {
  const TRect r(10, 5, 150, 30);
  struct Case {
    TdxBarItemAlign align;
    TRect text;  // where the caption is aligned in
    win::UINT flag;
  } cases[] = {
      {iaLeft, TRect(r.Left + DefaultItemHeight() / 4, r.Top, r.Right, r.Bottom), win::DT_LEFT},
      {iaClient, TRect(r.Left + DefaultItemHeight() / 4, r.Top, r.Right, r.Bottom), win::DT_LEFT},
      // Centred: no indent, two pixels off the far edge.
      {iaCenter, TRect(r.Left, r.Top, r.Right - 2, r.Bottom), win::DT_CENTER},
      {iaRight, TRect(r.Left + DefaultItemHeight() / 4, r.Top, r.Right, r.Bottom), win::DT_RIGHT},
  };
  for (const Case& c : cases) {
    Clear();
    auto* item = NewItem<TdxBarLabel>();
    item->SetCaption("Label");
    item->SetAlign(c.align);
    auto* label = NewControl<TdxBarCustomStaticControl>(bar_, item);
    label->Paint(canvas_.get(), r, ptHorz);
    auto reference = ReferenceCaption("Label", c.text, false, c.flag);
    EXPECT_EQ(Differences(*reference, r), 0) << int(c.align);
    EXPECT_GT(CountIn(r, Sys(win::COLOR_BTNTEXT)), 0) << int(c.align);
  }
}

// The surface's device context is shared by the controls painted on it, so a clip, text colour,
// background mode or brush left behind would leak into whatever is drawn next. The values are
// noted once and compared after each control.
TEST_F(StaticControlTest, DrawingLeavesTheDeviceContextAsItWasAndAnEmptyRectangleDrawsNothing) {
  auto* item = NewItem<TdxBarSeparator>();
  item->SetCaption("Heading");
  auto* separator = NewControl<TdxBarSeparatorControl>(menu_, item);
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  win::HDC dc = surface_.Canvas()->Handle();
  win::RECT clipBefore{}, clipAfter{};
  win::GetClipBox(dc, &clipBefore);
  const int bkModeBefore = win::GetBkMode(dc);
  const win::COLORREF textBefore = win::GetTextColor(dc);
  const TColor brushBefore = surface_.Canvas()->Brush()->Color();
  for (TdxBarItemControl* control : {static_cast<TdxBarItemControl*>(separator), static_cast<TdxBarItemControl*>(label)}) {
    control->Paint(canvas_.get(), TRect(10, 10, 100, 40), control == separator ? ptMenu : ptHorz);
    win::GetClipBox(dc, &clipAfter);
    EXPECT_EQ(TRect(clipAfter), TRect(clipBefore)) << control->ClassName();
    EXPECT_EQ(win::GetBkMode(dc), bkModeBefore) << control->ClassName();
    EXPECT_EQ(win::GetTextColor(dc), textBefore) << control->ClassName();
    EXPECT_EQ(surface_.Canvas()->Brush()->Color(), brushBefore) << control->ClassName();
  }
  // Removes what the first half painted, so the last check sees just the calls with empty
  // rectangles.
  Clear();
  // No width, no height, and right and bottom before left and top. The last one has to count as
  // empty too, not as a rectangle to be turned round.
  for (const TRect& empty : {TRect(10, 10, 10, 40), TRect(10, 10, 100, 10), TRect(50, 40, 20, 10)}) {
    separator->Paint(canvas_.get(), empty, ptMenu);
    label->Paint(canvas_.get(), empty, ptHorz);
    // Calls the painter directly as well, so the empty rectangle has to be handled there and not
    // only in the control's Paint.
    painter_.StaticDraw(static_cast<TdxBarStaticLikeControlDrawParams*>(label->DrawParams()), empty);
  }
  EXPECT_TRUE(UntouchedOutside(TRect()));
}

TEST_F(StaticControlTest, ACaptionedSeparatorDrawsEtchedLinesAroundItsBoldCaption) {
  for (bool isFirst : {true, false}) {
    Clear();
    // Drops the links of the previous pass so that visible indexes start at 0 again. Without this
    // the separator of a later pass would not stand where isFirst says.
    links_->Clear();
    if (!isFirst) NewControl<TdxBarCustomStaticControl>(menu_, NewItem<TdxBarLabel>());
    auto* item = NewItem<TdxBarSeparator>();
    item->SetCaption("Heading");
    auto* separator = NewControl<TdxBarSeparatorControl>(menu_, item);
    NewControl<TdxBarCustomStaticControl>(menu_, NewItem<TdxBarLabel>());
    // The height depends on the position: one line plus the entry when first, two lines plus the
    // entry otherwise. The rectangle is made to fit, so the lines fall on its outermost rows.
    const int32_t height = separator->GetHeight();
    const TRect r(10, 5, 150, 5 + height);
    separator->Paint(canvas_.get(), r, ptMenu);
    // An etched line: the shadow row, then the highlight row.
    EXPECT_TRUE(RowIs(r, r.Bottom - 2, Sys(win::COLOR_BTNSHADOW))) << isFirst;
    EXPECT_TRUE(RowIs(r, r.Bottom - 1, Sys(win::COLOR_BTNHIGHLIGHT))) << isFirst;
    // A first separator has nothing above it to divide off, so its top row is plain button face
    // and the caption area begins right there. Otherwise the two rows of the upper line come first
    // and the caption starts 2 pixels lower.
    if (isFirst) {
      EXPECT_TRUE(RowIs(r, r.Top, Sys(win::COLOR_BTNFACE)));
    } else {
      EXPECT_TRUE(RowIs(r, r.Top, Sys(win::COLOR_BTNSHADOW)));
      EXPECT_TRUE(RowIs(r, r.Top + 1, Sys(win::COLOR_BTNHIGHLIGHT)));
    }
    TRect caption(r.Left, r.Top + (isFirst ? 0 : 2), r.Right, r.Bottom - 2);
    TRect text = caption;
    text.Left += DefaultItemHeight() / 4;
    // Bold, unlike the reference for labels; the quarter entry indent is the same.
    auto reference = ReferenceCaption("Heading", text, true);
    EXPECT_EQ(Differences(*reference, caption), 0) << isFirst;
    EXPECT_GT(CountIn(caption, Sys(win::COLOR_BTNTEXT)), 0);
    EXPECT_TRUE(UntouchedOutside(r));
  }
}

// Checks which painter method each control reaches, and with what arguments, through the calls
// that the recording painter keeps. The separator in the toolbar has its caption setting left
// alone, since a toolbar doesn't show it anyway.
TEST_F(StaticControlTest, PlainSeparatorsAreTheBarSeparatorInToolbarsAndTheMenuSeparatorInMenus) {
  auto* item = NewItem<TdxBarSeparator>();
  item->SetShowCaption(false);
  auto* inMenu = NewControl<TdxBarSeparatorControl>(menu_, item);
  auto* inBar = NewControl<TdxBarSeparatorControl>(bar_, NewItem<TdxBarSeparator>());
  inMenu->Paint(canvas_.get(), TRect(0, 0, 120, 10), ptMenu);
  inBar->Paint(canvas_.get(), TRect(30, 2, 36, 28), ptHorz);
  // The size is asserted before the element is read, so a missing call ends the test here and
  // doesn't index into an empty vector.
  ASSERT_EQ(painter_.MenuCalls.size(), 1u);
  EXPECT_EQ(painter_.MenuCalls[0], TRect(0, 0, 120, 10));
  ASSERT_EQ(painter_.BarCalls.size(), 1u);
  EXPECT_EQ(painter_.BarCalls[0].Rect, TRect(30, 2, 36, 28));
  EXPECT_EQ(painter_.BarCalls[0].Brush, bar_->GetBackgroundBrush());
  EXPECT_TRUE(painter_.BarCalls[0].Horizontal);
}

TEST_F(StaticControlTest, StaticBordersFollowTheirStyleAndShrinkTheRectangle) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  auto* params = static_cast<TdxBarStaticLikeControlDrawParams*>(label->DrawParams());
  // The painter is called directly here, without the control's Paint, so the test has to supply
  // the canvas itself.
  params->Canvas = canvas_.get();
  using win::COLOR_3DDKSHADOW, win::COLOR_3DLIGHT, win::COLOR_BTNHIGHLIGHT, win::COLOR_BTNSHADOW;
  // Per ring from the outside in: the top-left colour and the bottom-right colour.
  struct Ring {
    int topLeft, bottomRight;
  };
  struct Case {
    TdxBarStaticBorderStyle style;
    std::vector<Ring> rings;
  } cases[] = {
      {sbsNone, {}},
      {sbsLowered, {{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}}},
      {sbsRaised, {{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}}},
      // A raised inner edge, then a sunken outer edge inside it.
      {sbsEtched, {{COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW}, {COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT}}},
      // DrawEdge's bump: a raised outer and a sunken inner ring.
      {sbsBump, {{COLOR_3DLIGHT, COLOR_3DDKSHADOW}, {COLOR_3DDKSHADOW, COLOR_3DLIGHT}}},
  };
  const TRect outer(10, 10, 60, 40);
  for (const Case& c : cases) {
    Clear();
    params->BorderStyle = c.style;
    TRect r = outer;
    // Draws the border and shrinks r in place by one pixel per ring on each side. For sbsEtched,
    // with two rings, (10, 10, 60, 40) becomes (12, 12, 58, 38).
    painter_.StaticDrawBorder(params, r);
    const int32_t n = int32_t(c.rings.size());
    EXPECT_EQ(r, TRect(outer.Left + n, outer.Top + n, outer.Right - n, outer.Bottom - n)) << int(c.style);
    EXPECT_EQ(n, painter_.StaticBorderMargins(c.style));
    for (int32_t i = 0; i < n; ++i) {
      // Samples are taken halfway along the edges, at x = 35 and y = 25, away from the corners
      // where the two colours of a ring meet.
      const int32_t mid = (outer.Left + outer.Right) / 2;
      EXPECT_EQ(At(mid, outer.Top + i), Sys(c.rings[size_t(i)].topLeft)) << int(c.style) << " ring " << i;
      EXPECT_EQ(At(outer.Left + i, 25), Sys(c.rings[size_t(i)].topLeft)) << int(c.style) << " ring " << i;
      EXPECT_EQ(At(mid, outer.Bottom - 1 - i), Sys(c.rings[size_t(i)].bottomRight)) << int(c.style) << " ring " << i;
      EXPECT_EQ(At(outer.Right - 1 - i, 25), Sys(c.rings[size_t(i)].bottomRight)) << int(c.style) << " ring " << i;
    }
    EXPECT_EQ(CountIn(r, kBack), r.Width() * r.Height()) << "the inside stays untouched";
    EXPECT_TRUE(UntouchedOutside(outer));
  }
}

// The border's margins, 0, 1, 1, 2, 2 by style, on both edges along the
// paint direction; across it the control's own measure stays.
TEST_F(StaticControlTest, AStaticMeasureAddsTheBorderMarginsOnBothEdgesAlongThePaintDirection) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  label->GetItem()->SetCaption("Status");
  auto* params = static_cast<TdxBarStaticLikeControlDrawParams*>(label->DrawParams());
  params->Canvas = canvas_.get();
  // Runs parallel to styles below: the margin at an index belongs to the style at the same index,
  // so both lists must change together.
  const int32_t margins[] = {0, 1, 1, 2, 2};
  const TdxBarStaticBorderStyle styles[] = {sbsNone, sbsLowered, sbsRaised, sbsEtched, sbsBump};
  // The size without any border, taken before the styles are changed, as the base for the expected
  // results.
  const TSize own(label->GetWidth(), label->GetHeight());
  ASSERT_GT(own.cx, 0);
  for (TdxBarPaintType place : {ptHorz, ptVert, ptMenu}) {
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(testing::Message() << "place " << int(place) << " style " << int(styles[i]));
      params->PaintType = place;
      params->BorderStyle = styles[i];
      // The margin counts at both ends. sbsBump with its margin of 2 adds 4: to the width for
      // ptHorz and ptMenu, to the height for ptVert.
      const int32_t grow = 2 * margins[i];
      EXPECT_EQ(painter_.StaticMeasure(params),
                place == ptVert ? TSize(own.cx, own.cy + grow) : TSize(own.cx + grow, own.cy));
    }
  }
  EXPECT_TRUE(UntouchedOutside(TRect())) << "measuring draws nothing";
  // Without parameters there is nothing to measure, and the result is a zero size.
  EXPECT_EQ(painter_.StaticMeasure(nullptr), TSize());
}

// The style's colour may change after the control has been painted. The second paint must follow
// the colour at that time, both when one is added and when it goes back to clDefault.
TEST_F(StaticControlTest, AColouredItemStylePaintsTheLabelBackgroundInItsColour) {
  constexpr win::COLORREF kStyleColor = win::RGB(30, 160, 90);
  struct Case {
    const char* name;
    TColor before, after;  // the style's colour when the control is made, and later
    win::COLORREF expected;
  } cases[] = {
      {"coloured from the start", TColor(kStyleColor), TColor(kStyleColor), kStyleColor},
      {"coloured later", clDefault, TColor(kStyleColor), kStyleColor},
      {"colour taken back", TColor(kStyleColor), clDefault, Sys(win::COLOR_BTNFACE)},
      {"no colour", clDefault, clDefault, Sys(win::COLOR_BTNFACE)},
  };
  const TRect r(10, 10, 90, 40);
  for (const Case& c : cases) {
    Clear();
    TcxStyle style(nullptr);
    style.SetColor(c.before);
    auto* item = NewItem<TdxBarLabel>();
    // Without a caption the whole rectangle is background, so all 80 * 30 = 2400 pixels can be
    // expected in one colour.
    item->SetShowCaption(false);
    item->SetStyle(&style);
    auto* label = NewControl<TdxBarCustomStaticControl>(bar_, item);
    label->Paint(canvas_.get(), r, ptHorz);  // the control is made with the first colour
    style.SetColor(c.after);
    // Clears again so that the count covers the second paint and not what the first one left.
    Clear();
    label->Paint(canvas_.get(), r, ptHorz);
    EXPECT_EQ(label->HasStyleBrush(), c.after != clDefault) << c.name;
    EXPECT_EQ(CountIn(r, c.expected), r.Width() * r.Height()) << c.name;
    EXPECT_TRUE(UntouchedOutside(r)) << c.name;
    // The style is a local of this pass while the item lives on, so the item has to let go of it
    // before it is destroyed.
    item->SetStyle(nullptr);
  }
}

// ---------------------------------------------------------------- item backgrounds and the dots glyph

TEST_F(StaticControlTest, TheBackgroundRingIsFramedByTheBrushOrTakenFromTheParent) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  TdxBarItemControlDrawParams* params = label->DrawParams();
  params->Canvas = canvas_.get();
  const TRect r(10, 10, 40, 30);
  // The first brush belongs to the system and so is not deleted. A null brush asks for the
  // parent's background, which for this toolbar is button face.
  struct Case {
    win::HBRUSH brush;
    win::COLORREF ring;
  } cases[] = {{win::GetSysColorBrush(win::COLOR_HIGHLIGHT), Sys(win::COLOR_HIGHLIGHT)},
               {nullptr, Sys(win::COLOR_BTNFACE)}};
  for (const Case& c : cases) {
    Clear();
    painter_.ItemDrawBackgroundBrush(params, r, c.brush);
    // The rows at top and bottom count in full and the two sides without their corners: 2 * 30 + 2
    // * 18 = 96. The 28 * 18 = 504 pixels inside stay untouched, which together makes the 600 of
    // the rectangle.
    const int32_t ringPixels = 2 * r.Width() + 2 * (r.Height() - 2);
    EXPECT_EQ(CountIn(r, c.ring), ringPixels);
    TRect inside = r;
    inside.Inflate(-1, -1);
    EXPECT_EQ(CountIn(inside, kBack), inside.Width() * inside.Height());
    EXPECT_TRUE(UntouchedOutside(r));
  }
}

// Without a brush an item stands on whatever its window shows there.
TEST_F(StaticControlTest, AnItemWithoutABrushGetsItsWindowsOwnBackground) {
  // A window with an unmistakable background: on the fixture's toolbar the result would be button
  // face, which could equally come from the painter itself.
  auto* own = MakeBar<TOwnBackgroundToolbar>(TRect(0, 260, 300, 300));
  auto* item = NewItem<TdxBarLabel>();
  item->SetShowCaption(false);
  auto* label = NewControl<TdxBarCustomStaticControl>(own, item);
  const TRect r(10, 10, 60, 40);
  label->Paint(canvas_.get(), r, ptHorz);
  EXPECT_EQ(CountIn(r, kOwnBackground), r.Width() * r.Height());
  EXPECT_TRUE(UntouchedOutside(r));
}

// The cases start from the one that wants the glyph area and change one condition at a time: the
// paint type, the non-recent flag, and the window. Each change alone is enough to turn the answer
// to false.
TEST_F(StaticControlTest, OnlyItemsBesideAMenusEntriesWantItsGlyphArea) {
  auto* menuLike = MakeBar<TMenuLikeWindow>(TRect(0, 260, 300, 400));
  struct Case {
    const char* what;
    TCustomdxBarControl* bar;
    TdxBarPaintType place;
    bool nonRecent, wanted;
  } cases[] = {
      {"an item in a menu-like window, not an entry", menuLike, ptHorz, false, true},
      {"an entry of that window", menuLike, ptMenu, false, false},
      {"a non-recent item there", menuLike, ptHorz, true, false},
      {"an item on a toolbar", bar_, ptHorz, false, false},
  };
  for (const Case& c : cases) {
    auto* label = NewControl<TdxBarCustomStaticControl>(c.bar, NewItem<TdxBarLabel>());
    label->NonRecent = c.nonRecent;
    TdxBarItemControlDrawParams* params = label->DrawParams();
    params->PaintType = c.place;
    EXPECT_EQ(painter_.ItemWantsGlyphArea(params), c.wanted) << c.what;
  }
}

// The text in the canvas's font and colour, on what is there, like DrawText.
TEST_F(StaticControlTest, TextDrawnByTheCanvasIsDrawTextsOnTheSurfaceAsItWas) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  TdxBarItemControlDrawParams* params = label->DrawParams();
  params->Canvas = canvas_.get();
  // The font is set before the handle is taken and the text colour after it, on the device
  // context, because the method under test is to use what it finds there.
  surface_.Canvas()->Font()->Assign(bar_->Font());
  win::HDC dc = surface_.Canvas()->Handle();
  win::SetTextColor(dc, win::RGB(0, 0, 160));
  const int bkMode = win::GetBkMode(dc);
  const TRect r(10, 10, 150, 40);
  const win::UINT flags = win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER;
  painter_.ItemDrawTextByCanvas(params, "Heading", r, flags);
  EXPECT_EQ(win::GetBkMode(dc), bkMode);
  // ReferenceCaption does not fit here: it fills with button face and draws in the button text
  // colour, while this text stands on the bare surface in a colour of its own.
  TBitmap reference;
  reference.SetSize(surface_.Width(), surface_.Height());
  TCanvas* c = reference.Canvas();
  c->Brush()->SetColor(TColor(kBack));
  c->FillRect(TRect(0, 0, reference.Width(), reference.Height()));
  c->Font()->Assign(bar_->Font());
  win::SetBkMode(c->Handle(), win::TRANSPARENT);
  win::SetTextColor(c->Handle(), win::RGB(0, 0, 160));
  win::RECT rr = r;
  win::DrawText(c->Handle(), "Heading", -1, &rr, flags);
  EXPECT_GT(CountIn(r, win::RGB(0, 0, 160)), 0);
  // Covers the whole surface, so it also shows that nothing was drawn outside the text rectangle.
  EXPECT_EQ(Differences(reference, TRect(0, 0, surface_.Width(), surface_.Height())), 0);
}

// The first part is 21 wide, so w = 3: the dots start at (21 - 15) / 2 = 3 and stand at x = 3, 9
// and 15, with their top at 20 - 6 = 14. That leaves 3 pixels free on either side and 3 below.
TEST_F(StaticControlTest, TheDotsAreThreeSquaresOfASeventhOfThePartTwoApartAndCentred) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  TdxBarItemControlDrawParams* params = label->DrawParams();
  params->Canvas = canvas_.get();
  struct Case {
    TRect part;
    bool enabled, pressed;
    int color;
  } cases[] = {
      {TRect(0, 0, 21, 20), true, false, win::COLOR_BTNTEXT},
      {TRect(30, 5, 60, 35), true, true, win::COLOR_BTNTEXT},  // w = 4, moved by (1, 1)
      {TRect(70, 0, 84, 12), false, false, win::COLOR_BTNSHADOW},
  };
  for (const Case& c : cases) {
    Clear();
    params->Enabled = c.enabled;
    params->IsPressed = c.pressed;
    painter_.DropDownDrawDots(params, c.part);
    const int32_t w = c.part.Width() / 7, shift = c.pressed ? 1 : 0;
    // Three dots and two gaps make 5 * w. In the pressed case w = 4, so left is 30 + (30 - 20) / 2
    // + 1 = 36 and top is 35 - 8 + 1 = 28.
    const int32_t left = c.part.Left + (c.part.Width() - 5 * w) / 2 + shift, top = c.part.Bottom - 2 * w + shift;
    int32_t inDots = 0;
    for (int32_t i = 0; i < 3; ++i) inDots += CountIn(TRect(left + 2 * w * i, top, left + 2 * w * i + w, top + w), Sys(c.color));
    EXPECT_EQ(inDots, 3 * w * w) << c.part.Left;
    // The same number over the whole surface as inside the three squares means that no pixel of
    // that colour lies elsewhere.
    EXPECT_EQ(CountIn(TRect(0, 0, surface_.Width(), surface_.Height()), Sys(c.color)), 3 * w * w) << c.part.Left;
  }
  params->Enabled = true;
  params->IsPressed = false;
}

TEST_F(StaticControlTest, FramesShowForDownItems) {
  auto* label = NewControl<TdxBarCustomStaticControl>(bar_, NewItem<TdxBarLabel>());
  // Made here from the label, because the frame question takes button-like parameters and the
  // label's own are of the static kind.
  TdxBarButtonLikeControlDrawParams params(label);
  struct Case {
    bool down, selected, droppedDown, expected;
  } cases[] = {
      {true, false, false, true}, {false, true, false, false}, {false, false, true, false}, {false, false, false, false},
  };
  // Each flag is set alone once, and then none. Down by itself gives a frame; being selected or
  // dropped down does not.
  for (const Case& c : cases) {
    params.Down = c.down;
    params.DrawSelected = c.selected;
    params.DroppedDown = c.droppedDown;
    EXPECT_EQ(painter_.ItemShowsFrame(&params), c.expected) << c.down << c.selected << c.droppedDown;
  }
}

}  // namespace
