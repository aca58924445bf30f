// The item control base driven headless inside a test bar window: view
// levels, sizes from the test font's metrics, the hot part, hints, the click
// path and the glyph cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "tests/ui/bars/item_control_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxCore.h"

using namespace bartest;

namespace {

// These tests check how an item control answers for its view levels, sizes, hot part, hint, click
// and glyph cache, and what the painter draws for it. A test typically creates an item, gives it a
// caption or an image, puts a control for it on the toolbar, then sets a view level and compares
// the control's answers with values worked out from the font and glyph size. The drawing tests use
// a derived fixture that adds a bitmap, so their results are read back as pixels or as recorded
// rectangles. GoogleTest builds a new fixture for every test, so items, image lists and fonts set
// in one do not reach the next.
class ItemControlTest : public ItemControlFormTest {};

// ---------------------------------------------------------------- view levels

TEST_F(ItemControlTest, AClassWithoutPossibleLevelsNamesItselfInTheError) {
  TdxBarItem* item = NewItem<TdxBarItem>();
  auto* control = NewControl<TNoLevelsControl>(toolbar_, item);
  try {
    control->GetAllowedViewLevels();
    // FAIL returns from the test at once and, in GoogleTest's default mode, throws nothing, so the
    // handler below sees only the control's own exception.
    FAIL() << "no error";
  } catch (const EdxException& e) {
    EXPECT_EQ(std::string(e.Message()), "TNoLevelsControl.GetPossibleViewLevels = []");
  }
}

TEST_F(ItemControlTest, AWidthAtALevelThatIsNotAllowedIsRefused) {
  // Without an image only the small level with text is possible.
  auto* control = NewControl<TdxBarItemControl>(toolbar_, NewItem<TdxBarItem>());
  EXPECT_EQ(control->GetAllowedViewLevels(), ViewLevelBit(ivlSmallIconWithText));
  // These are refused because the control has no image, so the allowed set holds just the small
  // level with text.
  for (TdxBarItemViewLevel level : {ivlLargeIconWithText, ivlSmallIcon, ivlControlOnly}) {
    try {
      control->ViewInfo()->GetWidth(level);
      // ADD_FAILURE records the failure and lets the loop go on, so one wrongly accepted level
      // does not hide the others.
      ADD_FAILURE() << "level " << int(level) << " was measured";
    } catch (const EdxException& e) {
      EXPECT_EQ(std::string(e.Message()), "Testing! The level is not allowed");
    }
  }
  EXPECT_GT(control->ViewInfo()->GetWidth(ivlSmallIconWithText), 0);
  // The measuring leaves the control at its own level.
  EXPECT_EQ(control->ViewInfo()->ViewLevel(), ivlDefault);
}

TEST_F(ItemControlTest, AnImageAddsTheIconOnlyLevelAndTheIconToTheStructure) {
  TdxBarItem* item = NewItem<TdxBarItem>();
  item->SetImageIndex(1);
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  // An image index alone changes nothing: the icon-only level needs the manager's image list as
  // well, which is why the same question is asked before and after SetImages.
  EXPECT_EQ(control->GetPossibleViewLevels(), ViewLevelBit(ivlSmallIconWithText));  // no image list yet
  manager_->SetImages(images_);
  EXPECT_EQ(control->GetPossibleViewLevels(), ViewLevelBit(ivlSmallIconWithText) | ViewLevelBit(ivlSmallIcon));

  struct Case {
    TdxBarItemViewLevel level;
    TdxBarItemViewSize size;
    TdxBarItemViewStructure structure;
  } cases[] = {
      {ivlLargeIconWithText, ivsLarge, ivsText | ivsIcon},  // drawn from the small list
      {ivlSmallIconWithText, ivsSmall, ivsText | ivsIcon},
      {ivlSmallIcon, ivsSmall, ivsIcon},
      {ivlControlOnly, ivsSmall, 0},
      {ivlDefault, ivsSmall, 0},
  };
  for (const Case& c : cases) {
    // SetViewLevel takes levels outside the possible set, such as ivlLargeIconWithText here. That
    // lets the table cover size and structure for every listed level, whatever the item could
    // really show.
    control->ViewInfo()->SetViewLevel(c.level);
    EXPECT_EQ(control->GetViewSize(), c.size) << int(c.level);
    EXPECT_EQ(control->GetViewStructure(), c.structure) << int(c.level);
  }
}

// ---------------------------------------------------------------- sizes

TEST_F(ItemControlTest, TheGlyphAreaIsTheGlyphWithTheButtonBorders) {
  auto* item = NewItem<TdxBarItem>();
  item->SetImageIndex(0);
  manager_->SetImages(images_);
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->CalcDrawParams(true);
  // The glyphs in images_ are 16 x 16, so the borders add 7 to the width and 6 to the height: 16 +
  // 7 = 23 and 16 + 6 = 22.
  EXPECT_EQ(control->DrawParams()->GlyphAreaSize, (TSize{23, 22}));
  // The text height enters the small height separately.
  control->ViewInfo()->SetViewLevel(ivlSmallIconWithText);
  control->CalcDrawParams(true);
  // The taller of glyph area and text wins. A text height of 15 gives 21, so the glyph's 22
  // stands; a height of 18 gives 24 and takes over.
  EXPECT_EQ(control->GetSmallHeight(), std::max(22, TextHeight("Wg") + 6));
}

TEST_F(ItemControlTest, LargeSizesFollowTheGlyphLayout) {
  auto* item = NewItem<TdxBarLargeButton>();
  item->SetCaption("Caption wide");
  auto* control = NewControl<TStructureControl>(toolbar_, item);
  control->ViewInfo()->SetViewLevel(ivlLargeIconWithText);
  // No image at all: a 20 x 20 glyph.
  EXPECT_EQ(control->GetGlyphSize(ivsLarge), (TSize{20, 20}));
  // The expected sizes are formulas over the measured text, so they hold for whatever font the
  // test runs with. For example, with w = 70 and h = 15, glTop with text gives max(20, 76) + 10 =
  // 86 wide and 20 + 15 + 7 = 42 high, while glLeft gives 20 + 70 + 16 = 106 wide and max(20, 15)
  // + 6 = 26 high.
  const int32_t a = 20, w = TextWidth("Caption wide"), h = TextHeight("Qq");

  struct Case {
    TdxBarGlyphLayout layout;
    bool text;
    int32_t width, height;
  } cases[] = {
      {glTop, false, a + 10, a + 6},
      {glLeft, false, a + 10, a + 6},
      {glTop, true, std::max(a, w + 6) + 10, a + h + 7},
      {glBottom, true, std::max(a, w + 6) + 10, a + h + 7},
      {glLeft, true, a + w + 16, std::max(a, h) + 6},
      {glRight, true, a + w + 16, std::max(a, h) + 6},
  };
  // Without text the layout must not matter, so the first two cases expect the same size. With
  // text, opposite sides must agree: top with bottom, left with right.
  for (const Case& c : cases) {
    item->SetGlyphLayout(c.layout);
    control->Structure = c.text ? ivsText : 0;
    // The parameters are recalculated after both the layout and the structure have changed, so the
    // sizes read next belong to this case and not to the one before.
    control->CalcDrawParams(true);
    EXPECT_EQ(control->GetLargeWidth(), c.width) << int(c.layout) << " " << c.text;
    EXPECT_EQ(control->GetLargeHeight(), c.height) << int(c.layout) << " " << c.text;
  }
}

TEST_F(ItemControlTest, ASmallButtonMeasuresGlyphAreaAndCaptionWithTheCaptionMargin) {
  auto* item = NewItem<TdxBarItem>();
  item->SetCaption("Open");
  item->SetImageIndex(0);
  manager_->SetImages(images_);
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->ViewInfo()->SetViewLevel(ivlSmallIconWithText);
  // Glyph area 23 wide, then the caption after the left caption margin (4).
  EXPECT_EQ(control->GetWidth(), 23 + TextWidth("Open") + 4);
  control->ViewInfo()->SetViewLevel(ivlSmallIcon);
  // Without the caption the width falls back to the bare glyph area; the caption margin must go
  // together with the text.
  EXPECT_EQ(control->GetWidth(), 23);
  EXPECT_EQ(control->GetHeight(), 22);
}

// ---------------------------------------------------------------- hot part

TEST_F(ItemControlTest, TheHotPartFollowsTheParts) {
  auto* control = NewControl<TTwoPartControl>(toolbar_, NewItem<TdxBarItem>());
  // The rectangle is half open: it covers x from 10 to 49, so x = 50 in the table already counts
  // as outside.
  control->SetItemRect(TRect(10, 0, 50, 22));
  control->CalcParts();
  struct Case {
    TPoint at;
    int32_t part;
  } cases[] = {
      {{5, 5}, dxBarNoHotPart},         // outside
      {{12, 5}, dxBarMainHotPart},      // the main part
      {{45, 5}, dxBarArrowHotPart},     // the arrow part
      {{39, 5}, dxBarNonePartInside},   // the gap between them
      {{50, 5}, dxBarNoHotPart},        // the right edge is outside
  };
  for (const Case& c : cases) {
    control->MouseMove(TShiftState(), c.at.X, c.at.Y);
    EXPECT_EQ(control->HotPartIndex(), c.part) << c.at.X;
  }
  control->MouseLeave();
  EXPECT_EQ(control->HotPartIndex(), dxBarNoHotPart);
  // A disabled control is never hot.
  control->GetItem()->SetEnabled(false);
  // The same point gave dxBarMainHotPart in the table above, so only the disabled item can explain
  // the different answer.
  control->MouseMove(TShiftState(), 12, 5);
  EXPECT_EQ(control->HotPartIndex(), dxBarNoHotPart);
}

// ---------------------------------------------------------------- hint

TEST_F(ItemControlTest, TheHintIsTheShortHintAndTheShortCut) {
  auto* item = NewItem<TdxBarItem>();
  // The part before the bar is the short hint; the longer text after it must not turn up in the
  // result.
  item->SetHint("Open|Opens a file");
  item->SetShortCut(Ctrl('O'));
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  toolbar_->UnderMouse = control;

  // Starting with true shows that GetHintTexts writes the flag itself and does not merely leave it
  // alone.
  bool cancel = true;
  std::string hint, shortcut;
  ASSERT_TRUE(control->GetHintTexts(cancel, hint, shortcut));
  EXPECT_FALSE(cancel);
  // The two strings are compared joined, so the test does not fix which of them carries the space
  // and the brackets.
  EXPECT_EQ(hint + shortcut, "Open (Ctrl+O)");

  // Not over the control, or while the bar is active: nothing.
  toolbar_->UnderMouse = nullptr;
  EXPECT_FALSE(control->GetHintTexts(cancel, hint, shortcut));
  // Both strings still held text from the successful call, so this also checks that a refused call
  // empties them.
  EXPECT_EQ(hint + shortcut, "");
  toolbar_->UnderMouse = control;
  toolbar_->Active = true;
  EXPECT_FALSE(control->GetHintTexts(cancel, hint, shortcut));
  EXPECT_FALSE(cancel);
  toolbar_->Active = false;

  // An action's hint handler may refuse it.
  auto* action = new TAction(form_.get());
  item->SetAction(action);
  action->SetHint("Open|Opens a file");
  action->OnHint = [](std::string&, bool& CanShow) { CanShow = false; };
  EXPECT_FALSE(control->GetHintTexts(cancel, hint, shortcut));
  // The cancel flag tells the two kinds of refusal apart: it stays false when the mouse is
  // elsewhere or the bar is active, and turns true when the handler said no.
  EXPECT_TRUE(cancel);
  action->OnHint = [](std::string& HintStr, bool&) { HintStr = "Open now"; };
  ASSERT_TRUE(control->GetHintTexts(cancel, hint, shortcut));
  // The handler's text replaces the whole hint, although the action still has its own.
  EXPECT_EQ(hint, "Open now");
}

// ---------------------------------------------------------------- click

TEST_F(ItemControlTest, AClickReachesTheItemWithTheClickLinkSetAroundIt) {
  auto* item = NewItem<TdxBarButton>();
  TdxBarItemLink* seen = nullptr;
  bool pressedDuringClick = false;
  // Declared ahead of the handler because the lambda captures it by reference; it has to be
  // assigned before ControlClick runs the handler.
  TdxBarItemControl* control = nullptr;
  item->OnClick = [&](TObject*) {
    // ClickItemLink has to be copied during the click, since it is null again by the time
    // ControlClick returns.
    seen = item->ClickItemLink;
    pressedDuringClick = control->Pressed();
  };
  item->SetUnclickAfterDoing(true);
  control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->ControlClick(true);
  EXPECT_EQ(seen, control->ItemLink());
  EXPECT_EQ(item->ClickItemLink, nullptr);
  // A toolbar that does not keep the pressed look shows it only for a click that leaves it open.
  EXPECT_FALSE(pressedDuringClick);
  EXPECT_FALSE(control->Pressed());
}

TEST_F(ItemControlTest, AnItemFreedByItsOwnClickIsNotTouchedAgain) {
  auto* item = NewItem<TdxBarButton>();
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  // The item is destroyed while ControlClick is still on the stack, so after the handler returns
  // the click path must not use the item, its link or the control.
  item->OnClick = [&](TObject*) { delete item; };
  control->ControlClick(true);  // the control went with the item's link
  // Neither object exists any more, so nothing can be inspected; getting this far is the result.
  // Do not add checks on item or control here.
  SUCCEED();
}

// ---------------------------------------------------------------- glyph cache

TEST_F(ItemControlTest, TheGlyphCacheIsClearedByTheItemAndByAViewSizeChange) {
  auto* item = NewItem<TdxBarItem>();
  item->SetImageIndex(0);
  manager_->SetImages(images_);
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->ViewInfo()->SetViewLevel(ivlSmallIconWithText);
  control->CalcDrawParams(true);
  // The pointer is fetched once and used through both clearings, so the control has to empty this
  // object rather than replace it.
  TdxCachedImageOptions* cache = control->CachedImageOptions();
  auto fill = [&] { cache->CacheImage(TRect(0, 0, 16, 16), nullptr, false, false, clNone, idmNormal, 0, images_); };

  fill();
  // Asserted first, because the later checks for an empty cache would mean nothing if the fill had
  // not worked.
  ASSERT_TRUE(cache->HasCachedImage(idmNormal, nullptr, images_));
  // Kept as the baseline: a width remembered from here must not survive the longer caption set
  // below.
  const int32_t width = control->ViewInfo()->GetWidth(ivlSmallIconWithText);
  item->SetEnabled(false);  // the item clears the glyph, not the widths
  EXPECT_FALSE(cache->HasCachedImage(idmNormal, nullptr, images_));
  item->SetEnabled(true);
  item->SetCaption("A much longer caption than before");
  item->SetImageIndex(1);  // glyph and widths
  EXPECT_GT(control->ViewInfo()->GetWidth(ivlSmallIconWithText), width);

  // Disabling the item emptied the cache, so it has to be filled again before the second reason
  // for clearing can be tested.
  fill();
  control->ViewInfo()->SetViewLevel(ivlLargeIconWithText);
  control->CalcDrawParams(false);  // the view size changes to large
  EXPECT_FALSE(cache->HasCachedImage(idmNormal, nullptr, images_));
}

TEST_F(ItemControlTest, LinkViewLevelsNarrowThePossibleOnesButNeverToNothing) {
  TdxBarItem* item = NewItem<TdxBarItem>();
  item->SetImageIndex(0);
  manager_->SetImages(images_);
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  // What an item with an image can show. In the last case the link's levels share nothing with
  // this set, so the intersection is empty and the whole possible set comes back.
  const TdxBarItemViewLevels possible = ViewLevelBit(ivlSmallIconWithText) | ViewLevelBit(ivlSmallIcon);
  struct Case {
    TdxBarItemViewLevels link, allowed;
  } cases[] = {
      {AllViewLevels, possible},
      {ViewLevelBit(ivlSmallIcon), ViewLevelBit(ivlSmallIcon)},
      {ViewLevelBit(ivlLargeIconWithText) | ViewLevelBit(ivlControlOnly), possible},  // none possible
  };
  for (const Case& c : cases) {
    control->ItemLink()->SetViewLevels(c.link);
    EXPECT_EQ(control->GetAllowedViewLevels(), c.allowed) << int(c.link);
  }
}

// ---------------------------------------------------------------- drawing

// A painter that records where the check mark goes.
class TCheckRecordingPainter : public TdxBarPainter {
public:
  TCheckRecordingPainter() : TdxBarPainter(nullptr) {}
  // Nothing is painted: the override only keeps the rectangle and scale that ItemDrawCheck worked
  // out.
  void ItemDrawCheckAt(TdxBarItemControlDrawParams*, const TRect& R, int32_t ASize) override {
    CheckRect = R;
    CheckSize = ASize;
  }
  TRect CheckRect;
  // Keeps its last value when no mark is drawn, so it must be set to 0 before a call that is
  // expected to draw none.
  int32_t CheckSize = 0;
};

class ItemDrawingTest : public ItemControlTest {
protected:
  void SetUp() override {
    ItemControlTest::SetUp();
    surface_.SetSize(120, 40);
    // The brush stays black after SetUp, and later FillRect calls rely on that to wipe the surface
    // between drawings.
    surface_.Canvas()->Brush()->SetColor(clBlack);
    surface_.Canvas()->FillRect(TRect(0, 0, 120, 40));
    canvas_ = std::make_unique<TcxCanvas>(surface_.Canvas());
  }
  TColor Pixel(int32_t X, int32_t Y) { return surface_.Canvas()->Pixels(X, Y); }
  // Pixels of AColor inside R, and whether any lies outside it.
  int32_t CountIn(const TRect& R, TColor AColor) {
    int32_t n = 0;
    // Right and bottom are exclusive, as in the rectangles passed to the painter, so a fully
    // covered R counts exactly width times height.
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) n += Pixel(x, y) == AColor;
    return n;
  }
  // Declared before canvas_, which wraps this bitmap's canvas. Members are destroyed in reverse
  // order, so the wrapper goes first.
  TBitmap surface_;
  std::unique_ptr<TcxCanvas> canvas_;
};

TEST_F(ItemDrawingTest, TheGlyphIsCentredInItsAreaAndNeverLeavesIt) {
  TdxBarItem* item = NewItem<TdxBarItem>();
  item->SetImageIndex(0);  // plain red
  manager_->SetImages(images_);
  manager_->ImageOptions()->CacheGlyphs = false;
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  control->ViewInfo()->SetViewLevel(ivlSmallIcon);
  TdxBarItemControlDrawParams* params = control->DrawParams();
  control->CalcDrawParams(true);
  params->Canvas = canvas_.get();
  TdxBarPainter painter(nullptr);

  struct Case {
    TRect area;
  } cases[] = {{TRect(10, 5, 33, 27)}, {TRect(40, 10, 50, 20)}};  // 23 x 22, and smaller than the glyph
  for (const Case& c : cases) {
    painter.ItemDrawGlyph(params, c.area);
    // Halves rounded down: the glyph's left and top from the formula.
    const int32_t left = c.area.Left + (c.area.Width() - 16 >= 0 ? (c.area.Width() - 16) / 2 : -((16 - c.area.Width() + 1) / 2));
    // The two branches round towards minus infinity, where plain C++ division would round towards
    // zero. The first area gives left 10 + 7 / 2 = 13 and top 5 + 6 / 2 = 8. The second is 6 too
    // small each way, so the glyph starts 3 before it, at 37 and 7.
    const int32_t top = c.area.Top + (c.area.Height() - 16 >= 0 ? (c.area.Height() - 16) / 2 : -((16 - c.area.Height() + 1) / 2));
    // ImageBounds is the full 16 x 16 glyph even where the area cuts it off; clipping affects only
    // the pixels.
    EXPECT_EQ(control->ImageBounds, TRect(left, top, left + 16, top + 16));
    // The part of the glyph that may show: all 256 pixels in the first case, and the whole 10 x 10
    // area, 100 pixels, in the second.
    const TRect visible(std::max(left, c.area.Left), std::max(top, c.area.Top), std::min(left + 16, c.area.Right),
                        std::min(top + 16, c.area.Bottom));
    EXPECT_EQ(CountIn(visible, clRed), visible.Width() * visible.Height());
  }
  // Nothing red outside the two areas.
  EXPECT_EQ(CountIn(TRect(0, 0, 120, 40), clRed),
            CountIn(TRect(10, 5, 33, 27), clRed) + CountIn(TRect(40, 10, 50, 20), clRed));

  // An index outside the list draws nothing and raises nothing.
  item->SetImageIndex(7);
  // Wipes the red left by the cases above, so that a count of zero can only mean nothing new was
  // drawn.
  surface_.Canvas()->FillRect(TRect(0, 0, 120, 40));
  EXPECT_NO_THROW(painter.ItemDrawGlyph(params, TRect(10, 5, 33, 27)));
  EXPECT_EQ(CountIn(TRect(0, 0, 120, 40), clRed), 0);
}

TEST_F(ItemDrawingTest, ADisabledCaptionIsEmbossedUnlessSelected) {
  TdxBarPainter painter(nullptr);
  win::HDC dc = surface_.Canvas()->Handle();
  surface_.Canvas()->Font()->SetName("DejaVu Sans");
  surface_.Canvas()->Font()->SetSize(12);
  const win::COLORREF light = win::GetSysColor(win::COLOR_BTNHIGHLIGHT), dark = win::GetSysColor(win::COLOR_BTNSHADOW),
                 gray = win::GetSysColor(win::COLOR_GRAYTEXT);
  // With equal colours the two passes could not be told apart in the pixels.
  ASSERT_NE(light, dark);
  // One vertical stroke: "l" centred in its rectangle.
  auto strokeColumns = [&](win::COLORREF AColor) {
    std::vector<int32_t> xs;
    for (int32_t x = 0; x < 120; ++x)
      for (int32_t y = 0; y < 40; ++y)
        if (win::COLORREF(ColorToRGB(Pixel(x, y))) == AColor) {
          xs.push_back(x);
          // One matching pixel is enough for a column, so each x is listed once and in rising
          // order, which makes back() the rightmost column.
          break;
        }
    return xs;
  };
  painter.ItemDrawCaption(nullptr, dc, "l", TRect(0, 0, 120, 40), win::DT_SINGLELINE, false, false, false, false, 1,
                          false);
  const std::vector<int32_t> darkCols = strokeColumns(dark), lightCols = strokeColumns(light);
  ASSERT_FALSE(darkCols.empty());
  ASSERT_FALSE(lightCols.empty());
  // The light pass lies one pixel right of the dark one.
  EXPECT_EQ(lightCols.back(), darkCols.back() + 1);

  surface_.Canvas()->FillRect(TRect(0, 0, 120, 40));
  // Differs from the first call in one flag, the one that marks the caption as selected; it must
  // give a plain gray stroke with no light copy.
  painter.ItemDrawCaption(nullptr, dc, "l", TRect(0, 0, 120, 40), win::DT_SINGLELINE, false, true, false, false, 1,
                          false);
  EXPECT_FALSE(strokeColumns(gray).empty());
  // If the system's gray text and highlight colours are the same, the gray stroke itself would be
  // found as light, so the check applies only when they differ.
  if (gray != light) {
    EXPECT_TRUE(strokeColumns(light).empty());
  }
}

TEST_F(ItemDrawingTest, AMenuCheckMarkIsCentredAndDoublesWithALargeFont) {
  auto* item = NewItem<TdxBarButton>();
  auto* control = NewControl<TdxBarItemControl>(toolbar_, item);
  TdxBarButtonLikeControlDrawParams params(control);
  params.PaintType = ptMenu;
  params.Down = true;
  params.Canvas = canvas_.get();
  TCheckRecordingPainter painter;
  // The mark is 7 x 9 at size 1 and 14 x 18 at size 2, centred in a 22 x 22 square that starts at
  // x = 10. That gives (17, 6, 24, 15) for the 9 point font and (14, 2, 28, 20) for the 16 point
  // one.
  struct Case {
    int32_t fontSize, size;
    TRect expected;
  } cases[] = {
      {9, 1, TRect(10 + (22 - 7) / 2, 0 + (22 - 9) / 2, 10 + (22 - 7) / 2 + 7, (22 - 9) / 2 + 9)},
      {16, 2, TRect(10 + (22 - 14) / 2, (22 - 18) / 2, 10 + (22 - 14) / 2 + 14, (22 - 18) / 2 + 18)},
  };
  for (const Case& c : cases) {
    // The size follows the toolbar's font, not the canvas font, so this is the only input that
    // changes between the cases.
    toolbar_->Font()->SetSize(c.fontSize);
    painter.ItemDrawCheck(&params, TRect(10, 0, 32, 22));
    EXPECT_EQ(painter.CheckSize, c.size);
    EXPECT_EQ(painter.CheckRect, c.expected);
  }
  // Outside menus, or not checked: no mark.
  painter.CheckSize = 0;
  // PaintType is still ptMenu, so clearing Down is what suppresses the mark here.
  params.Down = false;
  painter.ItemDrawCheck(&params, TRect(10, 0, 32, 22));
  EXPECT_EQ(painter.CheckSize, 0);
}

}  // namespace
