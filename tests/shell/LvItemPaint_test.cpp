// Item painting: which steps run, the selection's colours, rectangles and
// blends, image placement and the canvas kept as it was. Expected pixels come
// from the owner's colours and from the blend formula evaluated here.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lv_test_owner.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/imglist.h"
#include "shell/LvListview.h"

namespace {

// A report view that records the steps of Draw and can fail in one.
class TRecordingView : public TLvViewReportItem {
  DX_CLASS_WITH_FACTORY(TRecordingView, TLvViewReportItem, &LvMakeView<TRecordingView>)
public:
  using TLvViewReportItem::TLvViewReportItem;
  // Static because the view is created from its class, which is what the tests hand to the owner,
  // and they hold no view object to ask. Both members therefore outlive a test, and SetUp has to
  // reset them.
  static inline std::vector<std::string> steps;
  static inline bool failInImages = false;
  // Each override records its step before calling the base class, so a step counts as run even
  // when the base paints nothing.
  void DrawHighlight(TLvItem* i, TLvColumn* c, bool f, const TRect& r, TCanvas* cv, TLvRectArrayObject& a,
                     bool s) override {
    steps.push_back("highlight");
    TLvViewReportItem::DrawHighlight(i, c, f, r, cv, a, s);
  }
  void DrawImages(TLvItem* i, TLvColumn* c, TCanvas* cv, TLvRectArrayObject& a, std::string& t) override {
    steps.push_back("images");
    // Leaves a foreign font colour on the canvas before it may throw, so that the test of the
    // restored canvas has a change to undo; without it an unrestored canvas could pass.
    cv->Font()->SetColor(0x123456);
    if (failInImages) throw std::runtime_error("images failed");
    TLvViewReportItem::DrawImages(i, c, cv, a, t);
  }
  void DrawCaption(TLvItem* i, TLvColumn* c, int32_t l, TCanvas* cv, TLvRectArrayObject& a, std::string& t) override {
    steps.push_back("caption");
    TLvViewReportItem::DrawCaption(i, c, l, cv, a, t);
  }
  void DrawFocusFrame(TLvItem* i, TLvColumn* c, TCanvas* cv, TLvRectArrayObject& a, bool s) override {
    steps.push_back("focus");
    TLvViewReportItem::DrawFocusFrame(i, c, cv, a, s);
  }
  void DrawCheck(TLvItem* i, TLvColumn* c, TCanvas* cv, TLvRectArrayObject& a) override {
    steps.push_back("check");
    TLvViewReportItem::DrawCheck(i, c, cv, a);
  }
};

// A small-icon view on a processor without MMX.
class TNoMMXView : public TLvViewSmallIconItem {
  DX_CLASS_WITH_FACTORY(TNoMMXView, TLvViewSmallIconItem, &LvMakeView<TNoMMXView>)
public:
  using TLvViewSmallIconItem::TLvViewSmallIconItem;
  // Denies the blend, which sends the selection painting to its plain filled rectangle although
  // AlphaBlend is on.
  bool BlendsWithMMX() override { return false; }
};

class LvItemPaintTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  TLvGroup* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  const TColor background = 0xE0E0E0;

  void SetUp() override {
    owner.UseSurface(300, 120);
    owner.client = TRect(0, 0, 300, 120);
    owner.viewKind = lvkSmallIcon;
    owner.focusedOwner = true;
    owner.look.FocusedBorderColor = 0x0000C0;
    owner.look.UnfocusedBorderColor = 0x00C000;
    TRecordingView::steps.clear();
    TRecordingView::failInImages = false;
    Clear();
  }
  void Clear() { owner.FillSurface(background); }
  TColor Pixel(int32_t x, int32_t y) { return owner.surface.Canvas()->Pixels(x, y); }
  TLvItem* AddItem(const TRect& display, const std::string& caption = "Stereo pair") {
    auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
    item->DisplayRect = display;
    item->SetCaption(caption);
    return item;
  }
  TLvRectArrayObject Areas(TLvItem* item, TLvColumn* column = nullptr) {
    TLvRectArrayObject a;
    item->ItemRectArray(column, owner.canvas, a);
    return a;
  }
  void Paint(TLvItem* item, TLvColumn* column = nullptr, bool force = false) {
    item->Paint(owner.canvas, item->DisplayRect, force, column);
  }
  int32_t ChangedPixels() {
    int32_t n = 0;
    for (int32_t y = 0; y < 120; ++y)
      for (int32_t x = 0; x < 300; ++x) n += Pixel(x, y) != background;
    return n;
  }
};

TEST_F(LvItemPaintTest, AHiddenItemPaintsNothingNotEvenItsCheckBox) {
  owner.itemPaintInfo.CheckType = ectBox;
  TLvItem* item = AddItem(TRect(10, 10, 200, 40));
  item->SetSelected(true);
  item->SetFocused(true);
  // The first painting proves that this item does leave pixels, so the zero after hiding it comes
  // from the visibility and not from an item that had nothing to show.
  Paint(item);
  EXPECT_GT(ChangedPixels(), 0) << "shown, it paints";
  Clear();
  item->SetVisible(false);
  Paint(item);
  EXPECT_EQ(ChangedPixels(), 0);
}

TEST_F(LvItemPaintTest, StepsOfDrawForTheEditedItem) {
  owner.viewKind = lvkReport;
  owner.customItemView = TRecordingView::StaticClass();
  owner.itemPaintInfo.CheckType = ectBox;
  owner.AddColumns({100, 100});
  TLvItem* item = AddItem(TRect(0, 30, 200, 50));
  // Selected and focused, so that the highlight and focus steps have a reason to run; their
  // absence below then comes from editing or from FocusRect.
  item->SetSelected(true);
  item->SetFocused(true);
  TLvColumn* c0 = owner.header.Columns().Columns(0);
  TLvColumn* c1 = owner.header.Columns().Columns(1);
  using Steps = std::vector<std::string>;
  // Editing the painted cell drops highlight, caption and focus frame and keeps images and check
  // box. Editing the item in another column drops the highlight alone. The order counts too: the
  // vectors must match element by element, with the check box last.
  struct Case {
    TLvItem* edited;
    TLvColumn* editedColumn;
    TLvColumn* painted;
    bool focusRect;
    Steps steps;
  } cases[] = {
      {nullptr, nullptr, c0, true, {"highlight", "images", "caption", "focus", "check"}},
      {nullptr, nullptr, c0, false, {"highlight", "images", "caption", "check"}},
      {item, c0, c0, true, {"images", "check"}},
      // The report view's other columns keep their captions and focus frame, but no highlight.
      {item, c0, c1, true, {"images", "caption", "focus", "check"}},
  };
  for (const Case& c : cases) {
    owner.editedItem = c.edited;
    owner.editedColumn = c.editedColumn;
    owner.look.FocusRect = c.focusRect;
    TRecordingView::steps.clear();
    Paint(item, c.painted);
    EXPECT_EQ(TRecordingView::steps, c.steps);
  }
}

TEST_F(LvItemPaintTest, TheCanvasComesBackAlsoWhenAStepFails) {
  owner.viewKind = lvkReport;
  owner.customItemView = TRecordingView::StaticClass();
  TLvItem* item = AddItem(TRect(0, 30, 200, 50));
  TCanvas* canvas = owner.canvas;
  canvas->Font()->SetColor(0x010203);
  canvas->Pen()->SetColor(0x040506);
  canvas->Brush()->SetColor(0x070809);
  TRecordingView::failInImages = true;
  EXPECT_THROW(Paint(item), std::runtime_error);
  EXPECT_EQ(canvas->Font()->Color(), TColor(0x010203));
  EXPECT_EQ(canvas->Pen()->Color(), TColor(0x040506));
  EXPECT_EQ(canvas->Brush()->Color(), TColor(0x070809));
}

TEST_F(LvItemPaintTest, SelectionColoursByFocusKeepActiveAndHighlight) {
  TLvItem* item = AddItem(TRect(10, 10, 200, 40));
  // The owner's focus picks both the fill and the border; keepsActiveColors or the highlighted
  // state gives the focused pair without it. The pen turns to clSilver just where the item is
  // focused and the focus rectangle is on, as the second and third rows show.
  struct Case {
    const char* name;
    bool ownerFocused, keepActive, selected, highlighted, focused, focusRect;
    TColor brush, pen;
  } cases[] = {
      {"focused owner", true, false, true, false, false, true, owner.focusedColor, 0x0000C0},
      {"focused item, focus rectangle", true, false, true, false, true, true, owner.focusedColor, clSilver},
      {"focused item, no focus rectangle", true, false, true, false, true, false, owner.focusedColor, 0x0000C0},
      {"unfocused owner", false, false, true, false, false, true, owner.unfocusedColor, 0x00C000},
      {"keeps active colours", false, true, true, false, false, true, owner.focusedColor, 0x0000C0},
      {"highlighted in an unfocused owner", false, false, false, true, false, true, owner.focusedColor, 0x0000C0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    owner.focusedOwner = c.ownerFocused;
    owner.keepsActiveColors = c.keepActive;
    owner.look.FocusRect = c.focusRect;
    item->SetSelected(c.selected);
    item->SetHighlighted(c.highlighted);
    item->SetFocused(c.focused);
    Paint(item);
    // Without whole-cell selection the highlight of the focused item is its
    // full caption, of the others the caption; both are the caption grown by 2 here.
    const TRect r = Areas(item).HighlightArea;
    EXPECT_EQ(Pixel(r.Left, r.Top + 1), c.pen);
    EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), c.brush);
  }
}

TEST_F(LvItemPaintTest, WithGroupSelectionOnlyTheGroupsFirstItemPaintsItsRectangle) {
  owner.viewKind = lvkReport;
  owner.drawsGroupSelections = true;
  owner.AddColumns({200});
  TLvItem* a = AddItem(TRect(0, 30, 200, 50));
  TLvItem* b = AddItem(TRect(0, 50, 200, 70));
  a->SetSelected(true);
  b->SetSelected(true);
  const TRect grouping(0, 30, 200, 70);
  owner.selectionGroups[a] = {grouping, a};
  owner.selectionGroups[b] = {grouping, a};
  owner.look.WholeCell = true;  // the grouping from its left edge
  Paint(b);
  EXPECT_EQ(Pixel(100, 60), background) << "b paints no highlight";
  Paint(a);
  // Row 60 lies below a's own rectangle, which ends at 50, so the colour there can come only from
  // the grouping. The painting of b left this row as it was, hence no clearing in between.
  EXPECT_EQ(Pixel(1, 60), owner.focusedColor) << "a paints the grouping's rectangle";
  EXPECT_EQ(Pixel(0, 30), TColor(0x0000C0));
}

TEST_F(LvItemPaintTest, AColumnOtherThanTheFirstGetsNoHighlightUnlessForced) {
  owner.viewKind = lvkReport;
  owner.AddColumns({100, 150});
  TLvItem* item = AddItem(TRect(0, 30, 250, 50));
  item->SetCaptions(1, "second");
  item->SetSelected(true);
  TLvColumn* second = owner.header.Columns().Columns(1);
  const TRect r = Areas(item, second).HighlightArea;
  // The two probes below read the same pixel, first without force and then with it, so the area
  // must exist for the difference to mean anything.
  ASSERT_FALSE(r.IsEmpty());
  Paint(item, second);
  EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), background);
  Paint(item, second, true);
  EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), owner.focusedColor);
}

TEST_F(LvItemPaintTest, ThePlainBlendFollowsTheAlphaFormula) {
  owner.look.AlphaBlend = true;
  // With A = 96 the background keeps 160 of 256 parts. Its channels are 0xE0 = 224: with a
  // selection channel of 0 that gives 224 * 160 >> 8 = 140, with one of 255 it gives 60320 >> 8 =
  // 235, the fraction being cut off.
  owner.look.Alpha = 96;
  TLvItem* item = AddItem(TRect(10, 10, 200, 40));
  item->SetSelected(true);
  Paint(item);
  const TRect r = Areas(item).HighlightArea;
  // (D * (256 - A) + K * A) >> 8 per channel, the selection colour over the background.
  auto channel = [&](int shift) {
    const uint32_t d = (uint32_t(background) >> shift) & 0xFF, k = (uint32_t(owner.focusedColor) >> shift) & 0xFF;
    return (d * (256 - 96) + k * 96) >> 8;
  };
  const TColor expected = TColor(channel(0) | (channel(8) << 8) | (channel(16) << 16));
  EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), expected);
  EXPECT_EQ(Pixel(r.Left, r.Top + 1), TColor(0x0000C0)) << "framed with the pen";
  // Without MMX the same selection is a plain rectangle.
  Clear();
  // The replacement is still a small-icon view, so r, measured before the change, is still the
  // highlight's place.
  owner.customItemView = TNoMMXView::StaticClass();
  Paint(item);
  EXPECT_EQ(Pixel(r.Left + 1, r.Top + 1), owner.focusedColor);
}

TEST_F(LvItemPaintTest, ImagesStretchKeepingTheirAspectRatio) {
  // The scale is the smaller of the two side ratios and never above 1, and the result is centred
  // in whole pixels. 100 x 50 in 30 x 30 becomes 30 x 15 and starts (30 - 15) / 2 = 7 from the
  // top, ending at 22. An image without width gives an empty rectangle.
  struct Case {
    TRect area;
    TSize image;
    TRect placed;
  } cases[] = {
      {TRect(10, 10, 42, 50), {48, 48}, TRect(10, 14, 42, 46)},  // 32 x 32, 4 from the top
      {TRect(0, 0, 32, 32), {16, 16}, TRect(8, 8, 24, 24)},      // fits: centred, not grown
      {TRect(0, 0, 30, 30), {100, 50}, TRect(0, 7, 30, 22)},
      {TRect(0, 0, 5, 5), {10, 5}, TRect(0, 1, 5, 3)},  // 2.5 rounds to 2
      {TRect(0, 0, 7, 7), {10, 5}, TRect(0, 1, 7, 5)},  // 3.5 rounds to 4
      {TRect(0, 0, 10, 10), {0, 16}, TRect()},
  };
  for (const Case& c : cases) EXPECT_EQ(LvImageRect(c.area, c.image), c.placed) << c.image.cx << "x" << c.image.cy;

  // A 48 x 48 red image drawn into a 32 x 40 image area.
  TCustomImageList images(48, 48);
  TBitmap red;
  red.SetPixelFormat(pf24bit);
  red.SetSize(48, 48);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(TRect(0, 0, 48, 48));
  images.Add(&red, nullptr);
  owner.itemImages = &images;
  TLvItem* item = AddItem(TRect(0, 0, 300, 120));
  item->SetImageIndex(0);
  // The areas are filled in by hand so that DrawImages runs alone, without a layout.
  TLvRectArrayObject areas;
  areas.CellArea = TRect(0, 0, 300, 120);
  areas.ImageArea = TRect(10, 10, 42, 50);
  std::string caption;
  item->View()->DrawImages(item, nullptr, owner.canvas, areas, caption);
  // The placed image is 10, 14 to 42, 46, with right and bottom exclusive: (10, 14) and (41, 45)
  // are its first and last pixels, while rows 13 and 46 lie just outside.
  EXPECT_EQ(Pixel(20, 13), background);
  EXPECT_EQ(Pixel(10, 14), clRed);
  EXPECT_EQ(Pixel(41, 45), clRed);
  EXPECT_EQ(Pixel(20, 46), background);
}

TEST_F(LvItemPaintTest, MissingImagesAndEmptyListsPaintNothing) {
  TBitmap one;
  one.SetPixelFormat(pf24bit);
  one.SetSize(16, 16);
  TCustomImageList list16(16, 16), list0(0, 0);
  list16.Add(&one, nullptr);
  // The first list holds one image, so index 5 is past its end and -1 names none; the second list
  // has an image size of 0 x 0, which leaves nothing to place.
  struct Case {
    TCustomImageList* list;
    int32_t index;
  } cases[] = {{&list16, 5}, {&list16, -1}, {&list0, 0}};
  TLvItem* item = AddItem(TRect(0, 0, 300, 120));
  for (const Case& c : cases) {
    owner.itemImages = c.list;
    item->SetImageIndex(c.index);
    TLvRectArrayObject areas;
    areas.CellArea = TRect(0, 0, 300, 120);
    areas.ImageArea = TRect(10, 10, 42, 50);
    std::string caption;
    item->View()->DrawImages(item, nullptr, owner.canvas, areas, caption);
    EXPECT_EQ(ChangedPixels(), 0) << c.index;
  }
}

TEST_F(LvItemPaintTest, SelectedThumbnailsGetThreeFramesInTheSelectionColour) {
  owner.viewKind = lvkThumbnail;
  TLvItem* item = AddItem(TRect(10, 10, 110, 110));
  item->SetSelected(true);
  const TRect image = Areas(item).ImageArea;
  Paint(item);
  // The three frames grow outwards: the first lies on the image's left column and the others 1 and
  // 2 pixels to the left of it, so column Left + 1 must stay free of the selection colour.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Pixel(image.Left - i, image.Top + 20), owner.focusedColor) << i;
  EXPECT_NE(Pixel(image.Left + 1, image.Top + 20), owner.focusedColor);
  Clear();
  item->SetSelected(false);
  Paint(item);
  // The border colour may be a system colour index, which is resolved before comparing, since
  // Pixels returns plain RGB. Unselected, there is a single frame, hence the background one pixel
  // further left.
  EXPECT_EQ(Pixel(image.Left, image.Top + 20), owner.itemPaintInfo.BorderColor == clHighlight
                                                   ? ColorToRGB(clHighlight)
                                                   : owner.itemPaintInfo.BorderColor);
  EXPECT_EQ(Pixel(image.Left - 1, image.Top + 20), background);
}

}  // namespace
