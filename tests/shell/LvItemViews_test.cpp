// The item views: which view an item gets, the areas of the small-icon
// family, the hit tests and the check-box painter.
#include <gtest/gtest.h>

#include <cmath>

#include "lv_test_owner.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/imglist.h"
#include "shell/LvListview.h"
#include "shell/ShCommonObjects.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"
#include "tests/ui/lookandfeel/pixel_quads.h"

namespace {

class LvViewsTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  TLvGroup* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  TLvItem* AddItem(const TRect& display) {
    auto* item = static_cast<TLvItem*>(group->Items()->Add(nullptr));
    item->DisplayRect = display;
    return item;
  }
};

TEST_F(LvViewsTest, TheViewFollowsTheKindAndACustomAnswerWins) {
  TLvItem* item = AddItem(TRect(0, 0, 10, 10));
  const char* names[] = {"TLvViewIconItem",      "TLvViewSmallIconItem", "TLvViewListItem",
                         "TLvViewReportItem",    "TLvViewThumbnailItem", "TLvViewTileItem",
                         "TLvViewFilmStripItem", "TLvViewGridItem",      "TLvViewItem"};
  // The array names is indexed by the kind, so its order must follow the kind values; 8 answers
  // with the base class TLvViewItem.
  for (int kind = 0; kind <= 8; ++kind) {
    owner.viewKind = kind;
    TLvViewItem* view = item->View();
    EXPECT_EQ(view->ClassName(), names[kind]) << kind;
    EXPECT_EQ(item->View(), view) << "kept while the kind stays";
    EXPECT_EQ(view->OwnerGroup(), group);
  }
  owner.viewKind = lvkReport;
  owner.customItemView = TLvViewTileItem::StaticClass();
  EXPECT_EQ(item->View()->ClassName(), "TLvViewTileItem");
  // The kind is still report, so the tile view above could come from the custom class alone, and
  // an unsuitable class falls back to the kind's own view.
  owner.customItemView = TLvItemStored::StaticClass();  // not a view: ignored
  EXPECT_EQ(item->View()->ClassName(), "TLvViewReportItem");
}

// The answer follows reading order with the row deciding first: above the item is 1 and below it
// -1 whatever the x, and in the item's own rows left is 1, inside 0 and right -1. So (60, 5) gives
// 1 though it lies to the right, and (5, 40) gives -1.
TEST_F(LvViewsTest, ComparePointOverTheNineRegions) {
  TLvItem* item = AddItem(TRect(10, 10, 50, 30));
  struct Case {
    TPoint p;
    int32_t answer;
  } cases[] = {{{5, 5}, 1},   {{20, 5}, 1},   {{60, 5}, 1},   {{5, 20}, 1},  {{20, 20}, 0},
               {{60, 20}, -1}, {{5, 40}, -1}, {{20, 40}, -1}, {{60, 40}, -1}};
  for (const Case& c : cases) EXPECT_EQ(item->View()->ComparePoint(item, c.p), c.answer) << c.p.X << "," << c.p.Y;
}

// With no columns the array keeps its single record. Three columns grow it to three: record 0
// keeps its contents and the new ones start empty.
TEST_F(LvViewsTest, FitColumnAreasKeepsOneRecordPerColumn) {
  TLvItem* item = AddItem(TRect(0, 0, 10, 10));
  TLvRectArrayObjectArray areas(1);
  areas[0].CellArea = TRect(1, 2, 3, 4);
  item->View()->FitColumnAreas(areas);
  EXPECT_EQ(areas.size(), 1u);
  for (int i = 0; i < 3; ++i) owner.header.Columns().Add(nullptr);
  item->View()->FitColumnAreas(areas);
  ASSERT_EQ(areas.size(), 3u);
  EXPECT_EQ(areas[0].CellArea, TRect(1, 2, 3, 4));
  EXPECT_TRUE(areas[2].CellArea.IsEmpty());
}

TEST_F(LvViewsTest, ADisabledItemIsNeverHit) {
  owner.UseSurface(100, 100);
  for (int kind = 0; kind <= 8; ++kind) {  // 8: the base view
    owner.viewKind = kind;
    TLvItem* item = AddItem(TRect(0, 0, 80, 60));
    item->SetCaption("Photo");
    const TRect whole(0, 0, 80, 60);
    // Checked while enabled first, so that the misses below come from the disabled state and not
    // from a rectangle that would miss anyway. The 4-pixel grid then samples the whole display
    // rectangle, wherever the kind places its image and caption.
    EXPECT_TRUE(item->SelectionHitTestRect(whole, false)) << kind;
    item->SetEnabled(false);
    for (int x = 0; x < 80; x += 4)
      for (int y = 0; y < 60; y += 4) {
        EXPECT_FALSE(item->CaptionHitTest(TPoint{x, y})) << kind;
        EXPECT_FALSE(item->SelectionHitTestPoint(TPoint{x, y}, false)) << kind;
      }
    EXPECT_FALSE(item->SelectionHitTestRect(whole, false)) << kind;
  }
}

TEST_F(LvViewsTest, TheStrictThumbnailTestShrinksTheImageByATenthOfItsWidth) {
  owner.viewKind = lvkThumbnail;
  owner.itemPaintInfo.HideCaption = true;  // the image takes the whole cell
  // Image widths 25 and 35: a tenth is 2.5 and 3.5, which round to 2 and 4.
  struct Case {
    int32_t width, shrink;
  } cases[] = {{25, 2}, {35, 4}, {40, 4}};
  for (const Case& c : cases) {
    const int32_t border = owner.itemPaintInfo.Border;
    TLvItem* item = AddItem(TRect(0, 0, c.width + 2 * border, 60));
    const int32_t left = border, mid = 30;
    EXPECT_TRUE(item->SelectionHitTestPoint(TPoint{left + 1, mid}, false)) << c.width;
    EXPECT_FALSE(item->SelectionHitTestPoint(TPoint{left + c.shrink - 1, mid}, true)) << c.width;
    EXPECT_TRUE(item->SelectionHitTestPoint(TPoint{left + c.shrink, mid}, true)) << c.width;
    // Rectangles exclude their right side: one ending at left + shrink stops just short of the
    // shrunken image, and one pixel more overlaps its first column. For width 25 that is an offset
    // of 2 against 3.
    EXPECT_FALSE(item->SelectionHitTestRect(TRect(0, 0, left + c.shrink, 60), true)) << c.width;
    EXPECT_TRUE(item->SelectionHitTestRect(TRect(0, 0, left + c.shrink + 1, 60), true)) << c.width;
  }
}

// ---------------------------------------------------------------- small-icon areas

class LvSmallIconAreas : public LvViewsTest {
protected:
  TCustomImageList images{16, 16};
  void SetUp() override {
    owner.UseSurface(400, 100);
    owner.viewKind = lvkSmallIcon;
    owner.itemImages = &images;
  }
};

struct SmallIconCase {
  const char* caption;
  uint8_t checkType;
  int32_t imageIndex;
  bool showImages;
  int32_t cellWidth;
};

// The expected areas are built up from left to right: check box, image, label, then the caption
// within the label, and from these the highlight, click and drag areas. Each of the first three
// starts from the right side of the one before.
TEST_F(LvSmallIconAreas, AreasFollowTheSteps) {
  const SmallIconCase cases[] = {
      {"Photo", ectNone, -1, true, 200},  {"Photo", ectBox, 0, true, 200},     {"", ectBox, 0, true, 200},
      {"Photo", ectRadio, 0, false, 200}, {"Anaglyphically", ectNone, 0, true, 60},
      {"Photo", ectBox, 0, true, 30},  // the label would start past the cell's right edge - 1
  };
  TLvPaintInfoBasic& info = owner.itemPaintInfo;
  info.Border = 0;
  const TSize box{CheckBoundManager->Bound(info.CheckSize).Width(), CheckBoundManager->Bound(info.CheckSize).Height()};
  for (const SmallIconCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.caption << "\" check " << int(c.checkType) << " image "
                                      << c.imageIndex << " show " << c.showImages << " width " << c.cellWidth);
    info.CheckType = c.checkType;
    owner.showImages = c.showImages;
    const TRect cell(10, 20, 10 + c.cellWidth, 44);
    TLvItem* item = AddItem(cell);
    item->SetCaption(c.caption);
    item->SetImageIndex(c.imageIndex);
    TLvRectArrayObject a;
    item->ItemRectArray(nullptr, owner.canvas, a);

    EXPECT_EQ(a.CellArea, cell);
    // Without a check box the area is a strip of no width but full height at the cell's left; the
    // image starts from its right side in both cases.
    TRect check(cell.Left, cell.Top, cell.Left, cell.Bottom);
    if (c.checkType != ectNone) {
      const int32_t top = cell.Top + (cell.Height() - box.cy) / 2;
      check = TRect(cell.Left + info.CheckIndent, top, cell.Left + info.CheckIndent + box.cx, top + box.cy);
    }
    EXPECT_EQ(a.CheckArea, check);
    // Hidden images and a missing index differ: with index 0 and images off the size is 0 but the
    // image indent still counts, while index -1 takes no indent and leaves a strip of no width.
    const TSize image = c.showImages && c.imageIndex >= 0 ? TSize{16, 16} : TSize{0, 0};
    TRect img(check.Right, cell.Top, check.Right, cell.Bottom);  // no state image in this kind
    if (c.imageIndex >= 0) {
      const int32_t left = check.Right + info.ImageIndent(), top = cell.Top + (cell.Height() - image.cy) / 2;
      img = TRect(left, top, left + image.cx, top + image.cy);
    }
    EXPECT_EQ(a.ImageArea, img);
    const int32_t labelLeft = img.Right + info.CaptionIndent();
    // A label must be more than one pixel wide, otherwise it is empty, and the caption and
    // highlight with it.
    const TRect label = labelLeft < cell.Right - 1 ? TRect(labelLeft, cell.Top, cell.Right, cell.Bottom) : TRect();
    EXPECT_EQ(a.LabelArea, label);

    // An empty caption is measured as one space, which gives it the height of a line.
    const TSize text = owner.canvas->TextExtent(*c.caption ? c.caption : " ");
    TRect inner = label;
    inner.Inflate(-2, -2);
    // The text is centred in the label less 2 on each side, cut to the label and then moved to its
    // left edge. A text wider than the label sticks out on both sides before the cut, so what
    // stays is the label's width.
    TRect centred(inner.Left + (inner.Width() - text.cx) / 2, inner.Top + (inner.Height() - text.cy) / 2, 0, 0);
    centred.Right = centred.Left + text.cx;
    centred.Bottom = centred.Top + text.cy;
    TRect caption;
    IntersectRect(caption, centred, label);
    if (!caption.IsEmpty()) caption.Offset(label.Left - caption.Left, 0);  // left-aligned without a column
    EXPECT_EQ(a.CaptionArea, caption);
    EXPECT_EQ(a.FullCaptionArea, caption);
    TRect highlight;  // none around an empty caption
    if (!caption.IsEmpty()) {
      highlight = caption;
      highlight.Inflate(2, 2);
    }
    EXPECT_EQ(a.HighlightArea, highlight);
    TRect click;
    // UnionRect leaves out an empty rectangle, so without a highlight the click area is the image,
    // and without an image it is the highlight.
    UnionRect(click, img, highlight);
    EXPECT_EQ(a.ClickArea, click);
    // The drag area loses 15 % on each side, rounded to the nearest pixel with halves to even: a
    // click area 44 wide gives 6.6, so 7, and a drag area of 30.
    const int32_t narrow = int32_t(std::nearbyint(click.Width() * 0.15));
    EXPECT_EQ(a.DragSelectArea, TRect(click.Left + narrow, click.Top, click.Right - narrow, click.Bottom));
  }
}

TEST_F(LvSmallIconAreas, RightAlignedColumnsEndEightPixelsShortOfTheLabel) {
  auto* column = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  // No column is passed to ItemRectArray below, yet this alignment applies: the header's column
  // stands in for the missing one.
  column->SetAlignment(taRightJustify);
  TLvItem* item = AddItem(TRect(0, 0, 200, 24));
  item->SetCaption("Depth");
  TLvRectArrayObject a;
  item->ItemRectArray(nullptr, owner.canvas, a);
  EXPECT_EQ(a.CaptionArea.Right, a.LabelArea.Right - 8);
  EXPECT_EQ(a.CaptionArea.Width(), owner.canvas->TextWidth("Depth"));
}

TEST_F(LvSmallIconAreas, CaptionFontTakesTheSelectionAndHotColours) {
  TLvItem* item = AddItem(TRect(0, 0, 200, 24));
  item->SetSelected(true);
  TCanvas* canvas = owner.canvas;
  // Disabled drawing wins over the selection, and keepsActiveColors gives the focused text colour
  // to an owner without focus.
  struct Case {
    bool focused, keepActive, disabled;
    TColor colour;
  } cases[] = {{true, false, false, owner.focusedTextColor},
               {false, false, false, owner.unfocusedTextColor},
               {false, true, false, owner.focusedTextColor},
               {true, false, true, clGrayText}};
  for (const Case& c : cases) {
    owner.focusedOwner = c.focused;
    owner.keepsActiveColors = c.keepActive;
    owner.drawsDisabled = c.disabled;
    item->View()->PrepareCaptionFont(item, nullptr, true, canvas);
    EXPECT_EQ(canvas->Font()->Color(), c.colour);
  }
  owner.drawsDisabled = false;
  item->SetSelected(false);
  item->SetBold(true);
  owner.hotTrack.Enabled = owner.hotTrack.Underline = true;
  owner.hotTrack.Color = 0xFF0000;
  owner.hotTrack.Item = item;
  // PrepareCaptionFont must reach the owner exactly once per call, which this counter shows. The
  // hot colour and the underline join the item's bold style rather than replace it.
  const int32_t paintings = owner.captionPaintings;
  item->View()->PrepareCaptionFont(item, nullptr, false, canvas);
  EXPECT_EQ(canvas->Font()->Color(), TColor(0xFF0000));
  EXPECT_TRUE(canvas->Font()->Style().Contains(fsUnderline));
  EXPECT_TRUE(canvas->Font()->Style().Contains(fsBold));
  EXPECT_EQ(owner.captionPaintings, paintings + 1);
}

TEST_F(LvSmallIconAreas, TileLinesStopAtTheFirstLineThatDoesNotFit) {
  owner.viewKind = lvkTile;
  owner.itemPaintInfo.Border = 0;
  owner.itemPaintInfo.DetailCount = 3;
  // Top alignment puts line i at i * h, without an offset that would depend on the number of
  // lines.
  owner.itemPaintInfo.SetVAlignment(cvaTop);
  const int32_t h = owner.canvas->TextHeight("Wg");
  // A line is kept only when it fits whole: h + h / 2 has room for one, 3 * h for exactly three,
  // and h - 1 for none, not even a cut one.
  struct Case {
    int32_t cellHeight;
    size_t lines;
  } cases[] = {{h + h / 2, 1}, {3 * h, 3}, {h - 1, 0}};
  for (const Case& c : cases) {
    TLvItem* item = AddItem(TRect(0, 0, 300, c.cellHeight));
    for (int32_t i = 0; i < 3; ++i) {
      item->SetDetails(i, i);
      item->SetCaptions(i, "Detail");
    }
    TLvRectArrayObject a;
    item->ItemRectArray(nullptr, owner.canvas, a);
    ASSERT_EQ(a.CaptionLineAreas.size(), c.lines) << c.cellHeight;
    // Image room: 0 + 4 after the image indent; the label starts after the caption indent, less 2 on each side.
    const int32_t labelLeft = owner.itemPaintInfo.ImageIndent() + 4 + owner.itemPaintInfo.CaptionIndent() + 2;
    EXPECT_EQ(a.LabelArea, TRect(labelLeft, 0, 298, c.cellHeight));
    for (size_t i = 0; i < c.lines; ++i) {
      EXPECT_EQ(a.CaptionLineAreas[i].Top, int32_t(i) * h);
      EXPECT_EQ(a.CaptionLineAreas[i].Bottom, int32_t(i + 1) * h);
    }
    if (c.lines > 0) EXPECT_EQ(a.CaptionArea.Bottom, int32_t(c.lines) * h);
  }
}

TEST_F(LvSmallIconAreas, IconCaptionsShowTwoLinesUnlessFocusedInAFocusedControl) {
  owner.viewKind = lvkIcon;
  owner.itemPaintInfo.Border = 0;
  const int32_t h = owner.canvas->TextHeight("Wg");
  TLvItem* item = AddItem(TRect(0, 0, 60, 200));
  item->SetCaption("one two three four five six seven eight");
  struct Case {
    bool itemFocused, ownerFocused, allLines;
  } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
  for (const Case& c : cases) {
    item->SetFocused(c.itemFocused);
    owner.focusedOwner = c.ownerFocused;
    TLvRectArrayObject a;
    item->ItemRectArray(nullptr, owner.canvas, a);
    // If the caption wrapped into two lines or fewer, the short and the full caption would be
    // equal and the cases could not be told apart.
    ASSERT_GT(a.FullCaptionArea.Height(), 2 * h) << "the caption needs more than two lines";
    EXPECT_EQ(a.CaptionArea.Height(), c.allLines ? a.FullCaptionArea.Height() : 2 * h)
        << c.itemFocused << c.ownerFocused;
    // The image room: cell top + 2, no image, 4 more; the label starts one below.
    EXPECT_EQ(a.ImageArea.Bottom, 2 + 0 + 4);
    EXPECT_EQ(a.LabelArea.Top, 7);
  }
}

TEST_F(LvSmallIconAreas, AnImageLargerThanItsCellLeavesNoRoomForTheCaption) {
  owner.itemPaintInfo.CheckType = ectNone;
  const int32_t indent = owner.itemPaintInfo.ImageIndent();
  TCustomImageList big{48, 48};
  // The 48-wide image already passes the 40-wide cell, so the label has nowhere to start and is
  // empty; the 16-wide one leaves room.
  struct Case {
    TCustomImageList* list;
    bool captionShown;
  } cases[] = {{&images, true}, {&big, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list->Width());
    owner.itemImages = c.list;
    // A row far from the view's origin: nothing may reach back there.
    TLvItem* item = AddItem(TRect(0, 100, 40, 120));
    item->SetCaption("Photo");
    item->SetImageIndex(0);
    TLvRectArrayObject a;
    item->ItemRectArray(nullptr, owner.canvas, a);
    // Vertically centred in the 20-pixel cell, even when that overhangs it.
    const int32_t top = 100 + (20 - c.list->Height()) / 2;
    EXPECT_EQ(a.ImageArea, TRect(indent, top, indent + c.list->Width(), top + c.list->Height()));
    EXPECT_EQ(!a.LabelArea.IsEmpty(), c.captionShown);
    EXPECT_EQ(!a.CaptionArea.IsEmpty(), c.captionShown);
    EXPECT_EQ(!a.HighlightArea.IsEmpty(), c.captionShown);
    if (c.captionShown) continue;
    // Without a caption only the image is clicked; the band keeps 15 % off each side.
    EXPECT_EQ(a.ClickArea, a.ImageArea);
    const int32_t narrow = int32_t(std::nearbyint(48 * 0.15));
    EXPECT_EQ(a.DragSelectArea, TRect(a.ImageArea.Left + narrow, a.ImageArea.Top, a.ImageArea.Right - narrow,
                                      a.ImageArea.Bottom));
    EXPECT_EQ(a.FocusRepaintArea, a.ImageArea);
  }
}

// A focused icon caption of a focused control shows every line, below its cell.
class LvFocusedIconCaption : public LvSmallIconAreas {
protected:
  TLvItem* item = nullptr;
  TLvRectArrayObject areas;
  void SetUp() override {
    LvSmallIconAreas::SetUp();
    owner.viewKind = lvkIcon;
    owner.itemPaintInfo.Border = 0;
    owner.focusedOwner = true;
    item = AddItem(TRect(0, 40, 60, 80));
    item->SetCaption("one two three four five six seven eight");
    item->SetFocused(true);
    // The caption shows all its lines only for a focused item in a focused owner, so both flags
    // have to be set before the areas are taken. The tests derive their expected values from this
    // one record.
    item->ItemRectArray(nullptr, owner.canvas, areas);
    // The image room ends at 40 + 2 + 4; the label starts one below, the caption 2 inside it.
    ASSERT_EQ(areas.FullCaptionArea.Top, 40 + 7 + 2);
    ASSERT_GT(areas.FullCaptionArea.Bottom, item->DisplayRect.Bottom) << "the caption must overhang the cell";
    // Drops whatever setting up the item may have invalidated, so the test counts its own request
    // alone.
    owner.invalidated.clear();
  }
};

TEST_F(LvFocusedIconCaption, InvalidateCoversTheCaptionBelowTheCell) {
  // A scrolled view tells view coordinates from window coordinates; with an offset of 0 both would
  // agree and a missing shift would pass.
  owner.scroll.SetOffsetY(10);
  item->Invalidate(false);
  ASSERT_EQ(owner.invalidated.size(), 1u);
  // The display rectangle joined with the full caption grown by 2, 10 pixels up in the window.
  const TRect& r = owner.invalidated[0];
  EXPECT_EQ(r.Top, 40 - 10);
  EXPECT_EQ(r.Bottom, areas.FullCaptionArea.Bottom + 2 - 10);
  EXPECT_EQ(r.Left, std::min(0, areas.FullCaptionArea.Left - 2));
  EXPECT_EQ(r.Right, std::max(60, areas.FullCaptionArea.Right + 2));
}

TEST_F(LvFocusedIconCaption, MakeVisibleBringsTheWholeCaptionIntoView) {
  // The cell lies inside the 200 x 100 client; its caption's last lines do not.
  ASSERT_GT(areas.FullCaptionArea.Bottom + 2, 100);
  item->MakeVisible(3);
  // Scrolls by just enough: the caption's bottom plus the 2 pixels of its highlight land on the
  // client's lower edge. A caption ending at 130 would give 132 - 100 = 32.
  EXPECT_EQ(owner.OffsetY(), areas.FullCaptionArea.Bottom + 2 - 100);
  EXPECT_EQ(owner.OffsetX(), 0);
}

TEST_F(LvSmallIconAreas, AutoSizeToFitTakesTheWidestItem) {
  owner.viewKind = lvkReport;
  auto* column = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  // The widest caption is neither first nor last, so a width taken from either end of the list
  // would fail.
  const char* captions[] = {"L", "A longer caption", "Mid"};
  for (const char* c : captions) {
    TLvItem* item = AddItem(TRect(0, 0, 100, 20));
    item->SetCaption(c);
    item->SetImageIndex(0);
  }
  TLvPaintInfoBasic& info = owner.columnPaintInfo;
  struct Case {
    uint8_t checkType;
    bool showImages;
  } cases[] = {{ectNone, false}, {ectBox, false}, {ectNone, true}, {ectBox, true}};
  for (const Case& c : cases) {
    info.CheckType = c.checkType;
    owner.showImages = c.showImages;
    owner.events.clear();
    column->AutoSizeToFit();
    // The widest text plus 8 is the base; a shown image adds its indent and 16, and a check box
    // its bound and indent. The items' own display width of 100 plays no part.
    int32_t expected = owner.canvas->TextWidth("A longer caption") + 8;
    if (c.showImages) expected += info.ImageIndent() + 16;
    if (c.checkType != ectNone) expected += CheckBoundManager->Bound(info.CheckSize).Width() + info.CheckIndent;
    EXPECT_EQ(column->Width(), expected) << int(c.checkType) << c.showImages;
    EXPECT_EQ(std::count_if(owner.events.begin(), owner.events.end(),
                            [](const LvEvent& e) { return e.Name == "ItemMeasure"; }),
              3);
  }
}

TEST_F(LvSmallIconAreas, ReportCellsRowHitsAndDrags) {
  owner.viewKind = lvkReport;
  owner.itemPaintInfo.Border = 0;
  TLvPaintInfoBaseGroup& gi = owner.groupPaintInfo;
  gi.MarginLeft()->SetSize(6);
  gi.MarginLeft()->SetVisible(true);
  gi.MarginRight()->SetSize(4);
  gi.MarginRight()->SetVisible(true);
  auto* c0 = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  auto* c1 = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  c0->DisplayRect = TRect(0, 0, 100, 20);
  c1->DisplayRect = TRect(100, 0, 250, 20);
  TLvItem* item = AddItem(TRect(0, 0, 250, 20));
  item->SetCaption("A");
  auto* view = dynamic_cast<TLvViewReportItem*>(item->View());
  ASSERT_NE(view, nullptr);
  // The first column starts at the left margin, the last ends short of the right one.
  EXPECT_EQ(view->ColumnCell(item, c0), TRect(6, 0, 100, 20));
  EXPECT_EQ(view->ColumnCell(item, c1), TRect(100, 0, 246, 20));

  // Both points lie in the first cell, x = 8 just past the 6-pixel margin and x = 90 near its end,
  // and both miss the one-letter caption. They are hit only through full-row selection, and
  // tracking the item takes that away again.
  const TPoint inMargin{8, 10}, farRight{90, 10};
  struct Case {
    bool fullRow, tracking, hitsMargin;
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    owner.fullRowSelect = c.fullRow;
    owner.trackedItem = c.tracking ? item : nullptr;
    EXPECT_EQ(item->SelectionHitTestPoint(inMargin, false), c.hitsMargin) << c.fullRow << c.tracking;
    EXPECT_EQ(item->SelectionHitTestPoint(farRight, false), c.hitsMargin) << c.fullRow << c.tracking;
  }
  EXPECT_FALSE(item->SelectionHitTestRect(TRect(), false)) << "an empty rectangle meets nothing";

  owner.trackedItem = nullptr;
  owner.fullRowSelect = false;
  // Without full-row selection a drag is allowed even off the caption. With it, the item has to be
  // selected and the point on its caption.
  EXPECT_TRUE(view->AllowsDragAt(item, farRight));
  owner.fullRowSelect = true;
  TLvRectArrayObject a;
  item->ItemRectArray(nullptr, owner.canvas, a);
  const TPoint onCaption{a.CaptionArea.Left + 1, a.CaptionArea.Top + 1};
  EXPECT_FALSE(view->AllowsDragAt(item, onCaption)) << "only a selected item drags";
  item->SetSelected(true);
  EXPECT_TRUE(view->AllowsDragAt(item, onCaption));
  EXPECT_FALSE(view->AllowsDragAt(item, farRight));
}

TEST_F(LvSmallIconAreas, ThumbnailCaptionsTakeTwoLinesBelowTheImage) {
  owner.viewKind = lvkThumbnail;
  TLvPaintInfoBasic& info = owner.itemPaintInfo;
  info.CheckType = ectBox;
  const int32_t h = owner.canvas->TextHeight("Wg"), border = info.Border;
  const TSize box{CheckBoundManager->Bound(info.CheckSize).Width(), CheckBoundManager->Bound(info.CheckSize).Height()};
  TLvItem* item = AddItem(TRect(0, 0, 120, 140));
  item->SetCaption("left.mpo");
  TLvRectArrayObject a;
  item->ItemRectArray(nullptr, owner.canvas, a);
  const TRect cell(border, border, 120 - border, 140 - border);
  EXPECT_EQ(a.CellArea, cell);
  // The image gives up two text lines at the bottom. Check box and label start one pixel below it,
  // and the label takes what is right of the check box.
  EXPECT_EQ(a.ImageArea, TRect(cell.Left, cell.Top, cell.Right, cell.Bottom - 2 * h));
  const int32_t checkLeft = cell.Left + info.CheckIndent;
  EXPECT_EQ(a.CheckArea, TRect(checkLeft, a.ImageArea.Bottom + 1, checkLeft + box.cx, a.ImageArea.Bottom + 1 + box.cy));
  EXPECT_EQ(a.LabelArea,
            TRect(a.CheckArea.Right + info.CaptionIndent(), a.ImageArea.Bottom + 1, cell.Right, cell.Bottom));
  // Unlike the small-icon view, which narrows the click area, this view uses the caption itself
  // for the drag selection.
  EXPECT_EQ(a.DragSelectArea, a.CaptionArea);
  TRect click;
  UnionRect(click, a.ImageArea, a.HighlightArea);
  EXPECT_EQ(a.ClickArea, click);

  // Hidden captions: the image keeps the cell less the check box's height.
  owner.itemPaintInfo.HideCaption = true;
  item->ItemRectArray(nullptr, owner.canvas, a);
  EXPECT_EQ(a.ImageArea.Bottom, cell.Bottom - box.cy - 2);
  EXPECT_TRUE(a.CaptionArea.IsEmpty());
  EXPECT_EQ(a.ClickArea, a.ImageArea);
}

TEST_F(LvSmallIconAreas, ImageSizesFollowTheSwitchIndexAndList) {
  TLvItem* item = AddItem(TRect(0, 0, 100, 60));
  TLvViewItem* view = item->View();
  // Different from the list's 16 x 16 and not square, so the source of a size and a swapped width
  // and height both show.
  owner.customImageSize = TSize{40, 30};
  // A size needs three things: images switched on, an index of 0 or more, and a source for kind 0,
  // where the owner's custom size wins over the list. Kind 2 gives nothing here even with custom
  // images.
  struct Case {
    bool show;
    int32_t index;
    bool list, custom;
    int32_t kind;
    TSize size;
  } cases[] = {{true, 0, true, false, 0, {16, 16}},  {false, 0, true, false, 0, {0, 0}},
               {true, -1, true, false, 0, {0, 0}},   {true, 0, false, false, 0, {0, 0}},
               {true, 0, true, false, 2, {0, 0}},    // no state image list
               // An item whose owner draws its image: the owner's size, with or without a list.
               {true, 0, true, true, 0, {40, 30}},   {true, 0, false, true, 0, {40, 30}},
               {false, 0, true, true, 0, {0, 0}},    {true, -1, true, true, 0, {0, 0}},
               {true, 0, true, true, 2, {0, 0}}};    // state images come from their list only
  for (const Case& c : cases) {
    owner.showImages = c.show;
    owner.itemImages = c.list ? &images : nullptr;
    owner.customImages = c.custom;
    item->SetImageIndex(c.index);
    const TSize got = view->ImageSizeFor(item, nullptr, c.kind);
    EXPECT_EQ(got.cx, c.size.cx) << c.show << c.index << c.list << c.custom << c.kind;
    EXPECT_EQ(got.cy, c.size.cy) << c.show << c.index << c.list << c.custom << c.kind;
  }
  // The image area takes the owner's size too.
  owner.showImages = owner.customImages = true;
  item->SetImageIndex(0);
  TLvRectArrayObject a;
  item->ItemRectArray(nullptr, owner.canvas, a);
  EXPECT_EQ(a.ImageArea.Width(), 40);
  EXPECT_EQ(a.ImageArea.Height(), 30);
}

// ---------------------------------------------------------------- check boxes

TEST_F(LvViewsTest, ThemedCheckBoxesPickPartAndState) {
  FakeThemeProvider fake;
  dxBindThemeProvider(&fake);
  // Declared after fake and so destroyed before it, which unbinds the provider while it still
  // exists, also when an ASSERT leaves the test early.
  struct Unbind {
    ~Unbind() { dxBindThemeProvider(nullptr); }
  } unbind;
  owner.usesThemes = true;
  owner.buttonTheme = 77;
  TBitmap surface;
  surface.SetPixelFormat(pf32bit);
  surface.SetSize(20, 20);
  TLvItem* item = AddItem(TRect(0, 0, 10, 10));
  // Disabled wins over hot, and hot over pressed: the second row has both set and gives 2. A
  // checked box adds 4, so the states run from 1 to 8.
  struct Case {
    bool enabled, hot, pressed;
    int32_t state;
  } cases[] = {{false, true, true, 4}, {true, true, true, 2}, {true, false, true, 3}, {true, false, false, 1}};
  for (uint8_t type : {uint8_t(ectBox), uint8_t(ectRadio)})
    for (const Case& c : cases)
      for (bool checked : {false, true}) {
        fake.Backgrounds.clear();
        item->View()->DrawCheckBox(type, 12, c.pressed, c.hot, false, false, checked, c.enabled,
                                   TRect(2, 3, 15, 16), surface.Canvas());
        ASSERT_EQ(fake.Backgrounds.size(), 1u);
        EXPECT_EQ(fake.Backgrounds[0].Part, type == ectBox ? 3 : 2);
        EXPECT_EQ(fake.Backgrounds[0].State, c.state + (checked ? 4 : 0));
        const win::COLORREF fill = FakeThemeProvider::FillOf(fake.Backgrounds[0].Part, fake.Backgrounds[0].State);
        // (8, 9) is the middle of the rectangle 2, 3 to 15, 16. The fill is a COLORREF with red in
        // the low byte, while the bitmap's pixel has blue there, so the two are swapped before
        // comparing.
        const uint32_t px = pixel_quads::Pixel(surface, 8, 9);
        EXPECT_EQ(px & 0xFFFFFF, (fill & 0xFF) << 16 | (fill & 0xFF00) | (fill >> 16 & 0xFF));
      }
  fake.Backgrounds.clear();
  item->View()->DrawCheckBox(ectNoneWithSpace, 12, false, false, false, false, true, true, TRect(0, 0, 12, 12),
                             surface.Canvas());
  EXPECT_TRUE(fake.Backgrounds.empty());
}

TEST_F(LvViewsTest, TheHotCheckItemMovesCheckHotAndRepaints) {
  owner.handle = true;
  owner.client = TRect(0, 0, 300, 300);
  TLvItem* a = AddItem(TRect(0, 0, 40, 20));
  TLvItem* b = AddItem(TRect(0, 20, 40, 40));
  owner.hotTrack.SetCheckItem(a);
  EXPECT_TRUE(a->CheckHot());
  // Forgets the request from the first hot item; the two counted below are for the item that loses
  // the state and the one that gains it.
  owner.invalidated.clear();
  owner.hotTrack.SetCheckItem(b);
  EXPECT_FALSE(a->CheckHot());
  EXPECT_TRUE(b->CheckHot());
  EXPECT_EQ(owner.invalidated.size(), 2u);
  // Clearing the reference, as a dying element does, takes CheckHot away too.
  owner.ClearHotTrackCheckElement();
  EXPECT_EQ(owner.hotTrack.CheckItem(), nullptr);
  EXPECT_FALSE(b->CheckHot());
}

TEST_F(LvViewsTest, ClassicCheckBoxesUseTheSystemColours) {
  TBitmap surface;
  surface.SetPixelFormat(pf32bit);
  surface.SetSize(40, 40);
  TLvItem* item = AddItem(TRect(0, 0, 10, 10));
  const TRect glyph = CheckBoundManager->Bound(12);
  // Turns the bitmap's pixel, with red in its high byte, into a TColor, which keeps red in the low
  // byte, so it can be compared with the resolved system colours.
  auto rgb = [&](int x, int y) {
    const uint32_t p = pixel_quads::Pixel(surface, x, y);
    return RGBColor(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
  };
  auto sys = [](TColor c) { return TColor(win::ColorToColorRef(c)); };
  struct Case {
    bool flat, enabled;
    TColor inside, outerEdge;
  } cases[] = {{false, true, clWhite, cl3DLight}, {true, true, clWhite, clBlack}, {true, false, clBtnFace, clBtnShadow}};
  for (const Case& c : cases) {
    // Red is none of the expected colours, so a pixel that was not painted cannot pass.
    surface.Canvas()->Brush()->SetColor(clRed);
    surface.Canvas()->FillRect(TRect(0, 0, 40, 40));
    // Unchecked, so that no mark covers the middle pixel that is read as the inside. The expected
    // positions take the glyph to start at the area's top left, 4, 4.
    item->View()->DrawCheckBox(ectBox, 12, false, false, c.flat, false, false, c.enabled, TRect(4, 4, 30, 30),
                               surface.Canvas());
    // The middle of the box is its inside; some pixel of the frame has the first edge colour.
    EXPECT_EQ(rgb(4 + glyph.Width() / 2, 4 + glyph.Height() / 2), sys(c.inside)) << c.flat << c.enabled;
    bool edgeSeen = false;
    for (int x = 4; x < 4 + glyph.Width(); ++x)
      for (int y = 4; y < 4 + glyph.Height(); ++y) edgeSeen = edgeSeen || rgb(x, y) == sys(c.outerEdge);
    EXPECT_TRUE(edgeSeen) << c.flat << c.enabled;
  }
}

}  // namespace
