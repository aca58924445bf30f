// The grid layouts: where each kind puts groups and cells, the neighbours of
// an item for the keyboard, the drop position and the cells' auto size.
// Expected geometry is worked out here from the layout rules.
#include <gtest/gtest.h>

#include "lv_test_owner.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/exceptions.h"
#include "shell/LvGrids.h"
#include "shell/LvListview.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShCommonUtilities.h"

namespace {

// Checks the rectangles, counts and indexes that the grid layouts give to groups and items, and
// the lookups built on them. A test sets the view kind, cell size and client on the owner, fills
// groups through AddGroup, runs Layout and then reads DisplayRect, the grid's counts or
// AdjacentItem. All of this state sits in the one owner, so the fields must be set before Layout
// runs and loops clear the groups between cases. The constructor gives the groups uneven margins,
// so that a mixed-up side shows in the numbers; tests that need plain multiples of the cell size
// call NoMargins first.
class LvGridsTest : public ::testing::Test {
protected:
  LvGridsTest() {
    // With this on, a change such as SetExpanded lays the groups out at once, without a call to
    // Layout.
    owner.layOut = true;
    // Margins of the groups: left 5, right 7, top 30, bottom 11.
    TLvPaintInfoBaseGroup& info = owner.groupPaintInfo;
    info.MarginLeft()->SetSize(5);
    info.MarginLeft()->SetVisible(true);
    info.MarginRight()->SetSize(7);
    info.MarginRight()->SetVisible(true);
    info.MarginBottom()->SetSize(11);
    info.MarginBottom()->SetVisible(true);
  }

  TLvTestOwner owner;

  // Items are hidden after all have been added, so the indexes in hidden count from 0 within the
  // group and must be below items.
  TLvGroup* AddGroup(int32_t items, const std::vector<int32_t>& hidden = {}) {
    auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
    for (int32_t i = 0; i < items; ++i) group->Items()->Add(nullptr)->SetCaption("Item " + std::to_string(i));
    for (int32_t i : hidden) group->Items()->Items(i)->SetVisible(false);
    return group;
  }
  // The index counts hidden items too, so it differs from VisibleIndexInGroup once an earlier item
  // is hidden.
  TLvItem* Item(TLvGroup* group, int32_t i) { return group->Items()->Items(i); }
  // Needed after assigning owner fields such as viewKind or client, since a plain assignment
  // triggers no layout.
  void Layout() { LvRebuildGroupLayouts(&owner); }
  // Switches the margins off but leaves their sizes alone. The casts give the list one element
  // type, which the loop over a braced list needs.
  void NoMargins() {
    TLvPaintInfoBaseGroup& info = owner.groupPaintInfo;
    for (TLvMargin* m : {static_cast<TLvMargin*>(info.MarginLeft()), static_cast<TLvMargin*>(info.MarginRight()),
                         static_cast<TLvMargin*>(info.MarginTop()), static_cast<TLvMargin*>(info.MarginBottom())})
      m->SetVisible(false);
  }
  // Bar sizes come from the system, so expected values are built from them instead of fixed
  // pixels.
  static int32_t VBar() { return win::GetSystemMetrics(win::SM_CXVSCROLL); }
  static int32_t HBar() { return win::GetSystemMetrics(win::SM_CYHSCROLL); }
};

// ---------------------------------------------------------------- rows

TEST_F(LvGridsTest, RowsFillFourColumnsAndCountHiddenItemsInTheRowCount) {
  owner.viewKind = lvkIcon;
  owner.iconCell.SetSize(78, 70);
  // W = client width - 1 - the bar's width; 4 cells and both margins fit with 20 to spare.
  const int32_t w = 5 + 7 + 4 * 78 + 20;
  owner.client = TRect(0, 0, w + 1 + VBar(), 300);
  struct Case {
    std::vector<int32_t> hidden;
    int32_t rowsUsed;
  } cases[] = {{{}, 3}, {{2, 7}, 2}};
  for (const Case& c : cases) {
    owner.groups.Clear(true);
    TLvGroup* group = AddGroup(10, c.hidden);
    TLvGroup* next = AddGroup(1);
    Layout();
    TLvGridGroup* grid = group->Grid();
    EXPECT_EQ(grid->ColumnCount, 4);
    EXPECT_EQ(grid->RowCount, 3) << "hidden items count in the rows";
    int32_t visible = 0;
    for (int32_t i = 0; i < 10; ++i) {
      TLvItem* item = Item(group, i);
      // The place follows the number of visible items so far. With 2 and 7 hidden, item 5 is the
      // fifth visible one and goes to x 5, y 100.
      const int32_t x = 5 + (visible % 4) * 78, y = 30 + (visible / 4) * 70;
      const bool isHidden = !item->Visible();
      // A hidden item gets zero width but full row height, at the place the next visible item
      // takes: item 2 lies at x 161, and so does item 3.
      EXPECT_EQ(item->DisplayRect, TRect(x, y, isHidden ? x : x + 78, y + 70)) << i;
      EXPECT_EQ(item->VisibleIndexInGroup, isHidden ? -1 : visible) << i;
      EXPECT_EQ(item->VisibleIndex, isHidden ? -1 : visible) << i;
      if (!isHidden) ++visible;
    }
    EXPECT_EQ(group->VisibleCount(), visible);
    // The height follows the rows in use, not RowCount: 30 + 210 + 11 = 251 with nothing hidden,
    // 30 + 140 + 11 = 181 with two hidden.
    EXPECT_EQ(group->DisplayRect, TRect(0, 0, w, 30 + c.rowsUsed * 70 + 11));
    // The next group starts below and goes on counting.
    EXPECT_EQ(next->DisplayRect.Top, group->DisplayRect.Bottom);
    EXPECT_EQ(Item(next, 0)->DisplayRect.Top, group->DisplayRect.Bottom + 30);
    // VisibleIndex runs on across groups, while VisibleIndexInGroup starts again in each one.
    EXPECT_EQ(Item(next, 0)->VisibleIndex, visible);
    EXPECT_EQ(owner.groups.VisibleCount(), 2);
  }
}

TEST_F(LvGridsTest, TheBarsRoomIsKeptOnlyWhileTheBarIsHidden) {
  owner.viewKind = lvkIcon;
  owner.iconCell.SetSize(78, 70);
  owner.client = TRect(0, 0, 400, 300);
  TLvGroup* group = AddGroup(1);
  Layout();
  EXPECT_EQ(group->DisplayRect.Right, 400 - 1 - VBar());
  // The client stays 400 wide and just the flag changes, so the group grows by the bar's width, to
  // 399.
  owner.verticalBarShown = true;
  Layout();
  EXPECT_EQ(group->DisplayRect.Right, 400 - 1);
}

TEST_F(LvGridsTest, ANarrowClientStillGivesOneColumnOneCellAndBothMarginsWide) {
  owner.viewKind = lvkThumbnail;
  owner.thumbnailCell.SetSize(78, 70);
  // 40 is less than the 90 that one cell and the side margins take, so the group ends up wider
  // than the client.
  owner.client = TRect(0, 0, 40, 300);
  TLvGroup* group = AddGroup(3);
  Layout();
  EXPECT_EQ(group->Grid()->ColumnCount, 1);
  EXPECT_EQ(group->Grid()->RowCount, 3);
  EXPECT_EQ(group->DisplayRect, TRect(0, 0, 5 + 78 + 7, 30 + 3 * 70 + 11));
  EXPECT_EQ(Item(group, 2)->DisplayRect, TRect(5, 30 + 140, 83, 30 + 210));
}

TEST_F(LvGridsTest, CollapsedAndHiddenGroupsInRows) {
  owner.viewKind = lvkSmallIcon;
  owner.smallIconCell.SetSize(78, 20);
  owner.client = TRect(0, 0, 400, 300);
  TLvGroup* a = AddGroup(3);
  TLvGroup* b = AddGroup(2);
  TLvGroup* c = AddGroup(2);
  Layout();
  // The focus leaves a group that collapses, for the next visible item.
  Item(a, 1)->SetFocused(true);
  // No call to Layout follows, so the checks below also show that collapsing lays the groups out
  // by itself.
  a->SetExpanded(false);
  EXPECT_EQ(owner.FocusedItem(), Item(b, 0));
  EXPECT_EQ(a->DisplayRect.Height(), 30 + 11) << "a collapsed group keeps its margins";
  EXPECT_EQ(a->Grid()->ColumnCount, 0);
  EXPECT_EQ(a->Grid()->RowCount, 0);
  EXPECT_TRUE(Item(a, 0)->DisplayRect.IsEmpty()) << "no stale cell to hit";
  // Before the collapse this point lay in the first cell of a, 5 to 83 by 30 to 50. It is still
  // above the new bottom of 41, so a stale rectangle would be hit.
  EXPECT_EQ(owner.groups.ItemByPoint(TPoint{10, 35}), nullptr);
  EXPECT_EQ(b->DisplayRect.Top, a->DisplayRect.Bottom);
  // A hidden group takes no room.
  b->SetVisible(false);
  Layout();
  EXPECT_EQ(b->DisplayRect.Height(), 0);
  EXPECT_EQ(c->DisplayRect.Top, a->DisplayRect.Bottom);
  // The collapsed group a still counts as visible; b, being hidden, does not.
  EXPECT_EQ(owner.groups.VisibleCount(), 2);
  EXPECT_EQ(Item(c, 0)->VisibleIndex, 0) << "collapsed and hidden groups number nothing";
}

TEST_F(LvGridsTest, ALayoutOfAHiddenGroupDeselectsItsItemsAndTakesTheFocus) {
  owner.viewKind = lvkIcon;
  TLvGroup* a = AddGroup(3);
  AddGroup(1);
  Layout();
  Item(a, 0)->SetSelected(true);
  Item(a, 2)->SetSelected(true);
  Item(a, 2)->SetFocused(true);
  // The owner keeps the items shown, so hiding the group leaves them selected.
  owner.answers[lvnItemVisibilityChanging] = false;
  // Automatic layout is off so that hiding and laying out can be checked apart.
  owner.layOut = false;
  a->SetVisible(false);
  // Without two items still selected here, the count of 0 after Layout would prove nothing.
  ASSERT_EQ(owner.SelectedCount(), 2);
  Layout();
  EXPECT_EQ(owner.SelectedCount(), 0);
  EXPECT_FALSE(Item(a, 0)->Selected());
  // The second group has a visible item, but the focus does not move on to it as it does when a
  // group collapses.
  EXPECT_EQ(owner.FocusedItem(), nullptr);
}

TEST_F(LvGridsTest, TheFocusedCaptionMayHangBelowTheLastGroup) {
  owner.viewKind = lvkIcon;
  owner.UseSurface(400, 300);
  owner.client = TRect(0, 0, 400, 300);
  owner.focusedOwner = true;
  owner.iconCell.SetSize(78, 40);
  TLvGroup* a = AddGroup(1);
  TLvGroup* b = AddGroup(1);
  const std::string longCaption = "one two three four five six seven eight nine ten";
  Item(a, 0)->SetCaption(longCaption);
  Item(b, 0)->SetCaption(longCaption);
  Layout();
  // Heights taken before any item has the focus are the base for the comparisons below.
  const int32_t plainA = a->DisplayRect.Height(), plainB = b->DisplayRect.Height();
  // How far the item's full caption reaches below its own cell.
  auto overhang = [&](TLvItem* item) {
    return item->View()->AreaOf(item, nullptr, laFullCaption).Bottom - item->DisplayRect.Bottom;
  };
  // The focused item of the first group does not grow it ...
  Item(a, 0)->SetFocused(true);
  Layout();
  // The group's one row is followed by a footer of 11, so an overhang above 11 really leaves the
  // group.
  EXPECT_GT(overhang(Item(a, 0)), 11) << "the caption reaches below the footer";
  EXPECT_EQ(a->DisplayRect.Height(), plainA);
  // ... unless every group grows for it; the last group always does.
  owner.growAllGroups = true;
  Layout();
  // The whole overhang is added to a height that already includes the footer, so the footer's room
  // stays below the caption.
  EXPECT_EQ(a->DisplayRect.Height(), plainA + overhang(Item(a, 0)));
  // Off again, so that b can grow just because it is the last group, and a has to fall back to its
  // plain height.
  owner.growAllGroups = false;
  Item(b, 0)->SetFocused(true);
  Layout();
  EXPECT_EQ(a->DisplayRect.Height(), plainA);
  EXPECT_EQ(b->DisplayRect.Height(), plainB + overhang(Item(b, 0)));
}

// ---------------------------------------------------------------- columns

TEST_F(LvGridsTest, ColumnsFillDownAndGroupsStandSideBySide) {
  owner.viewKind = lvkList;
  owner.listCell.SetSize(60, 20);
  // H = client height - the bar's height; room for 3 rows between the margins.
  const int32_t h = 30 + 11 + 3 * 20 + 5;
  owner.client = TRect(0, 0, 400, h + HBar());
  TLvGroup* a = AddGroup(7, {1});
  TLvGroup* b = AddGroup(2);
  Layout();
  EXPECT_EQ(a->Grid()->RowCount, 3);
  EXPECT_EQ(a->Grid()->ColumnCount, 2);
  // Visible items 0..5 go down the columns; the hidden one takes no room.
  const int32_t visibleOf[] = {0, -1, 1, 2, 3, 4, 5};
  for (int32_t i = 0; i < 7; ++i) {
    TLvItem* item = Item(a, i);
    // The hidden item 1 takes place 1, the one the next visible item gets. It lies at x 5, y 50
    // with zero width, on the left edge of item 2.
    const int32_t v = visibleOf[i] < 0 ? 1 : visibleOf[i];
    const int32_t x = 5 + (v / 3) * 60, y = 30 + (v % 3) * 20;
    EXPECT_EQ(item->DisplayRect, TRect(x, y, visibleOf[i] < 0 ? x : x + 60, y + 20)) << i;
  }
  // The group is as high as the room in the client, 106, not just the 101 that its margins and
  // three rows need.
  EXPECT_EQ(a->DisplayRect, TRect(0, 0, 5 + 60 + 60 + 7, h));
  EXPECT_EQ(b->DisplayRect.Left, a->DisplayRect.Right);
  EXPECT_EQ(Item(b, 0)->DisplayRect.Left, a->DisplayRect.Right + 5);
  // Six visible items in a take the numbers 0 to 5, so b starts at 6.
  EXPECT_EQ(Item(b, 1)->VisibleIndex, 7);
  EXPECT_EQ(Item(a, 5)->ColumnPos(), 0);
  EXPECT_EQ(Item(a, 5)->RowPos(), 1);
  EXPECT_EQ(Item(a, 1)->RowPos(), -1) << "hidden";
}

TEST_F(LvGridsTest, AShortClientStillGivesOneRow) {
  owner.viewKind = lvkFilmStrip;
  owner.filmStripCell.SetSize(60, 50);
  owner.client = TRect(0, 0, 400, 10);
  TLvGroup* group = AddGroup(3);
  Layout();
  EXPECT_EQ(group->Grid()->RowCount, 1);
  EXPECT_EQ(group->Grid()->ColumnCount, 3);
  // Margins plus one row make 91, far more than the client height of 10.
  const int32_t h = 30 + 11 + 50;
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Item(group, i)->DisplayRect, TRect(5 + i * 60, 30, 65 + i * 60, 80));
  EXPECT_EQ(group->DisplayRect, TRect(0, 0, 5 + 3 * 60 + 7, h));
}

TEST_F(LvGridsTest, ACollapsedColumnGroupIsAsWideAsItsHeader) {
  owner.viewKind = lvkList;
  owner.listCell.SetSize(60, 20);
  owner.client = TRect(0, 0, 400, 200);
  TLvGroup* group = AddGroup(2);
  group->SetCaption("Shelf");
  group->SetExpanded(false);
  Layout();
  // Expand button at left margin + indent 4, as wide as the glyph + 1 at 96 DPI.
  const int32_t imageRight = 5 + 4 + 10;
  TLvScreenCanvas screen;
  // Measured with the group font, so the expected width follows whatever font is in use.
  screen.Canvas()->Font()->Assign(&owner.groupFont);
  const int32_t text = screen.Canvas()->TextWidth("Shelf");
  // 5 + 7 + 19 + 4 is 35 plus the text. The left margin counts twice, once beside the right one
  // and once inside imageRight.
  EXPECT_EQ(group->DisplayRect.Right, 5 + 7 + imageRight + 4 + text);
  EXPECT_EQ(group->Grid()->ColumnCount, 0);
}

// ---------------------------------------------------------------- report rows and table

TEST_F(LvGridsTest, ReportRowsStartAt2AndTheLastGroupEnds4BelowItsLastRow) {
  owner.viewKind = lvkReport;
  // The height of 20 sets the rows; their width comes from the columns, 50 + 80 = 130 less the
  // side margins, and not from the 100 here.
  owner.reportCell.SetSize(100, 20);
  owner.AddColumns({50, 80});
  TLvGroup* a = AddGroup(2);
  TLvGroup* b = AddGroup(3, {1});
  TLvGroup* c = AddGroup(2);
  c->SetVisible(false);
  Layout();
  // The top is 2, and 30 for the header, 40 for two rows and 11 for the footer end the group at
  // 83.
  EXPECT_EQ(a->DisplayRect, TRect(0, 2, 130, 2 + 30 + 40 + 11));
  EXPECT_EQ(Item(a, 0)->DisplayRect, TRect(5, 32, 130 - 7, 52));
  const int32_t bTop = a->DisplayRect.Bottom;
  EXPECT_EQ(Item(b, 1)->DisplayRect, TRect(5, bTop + 30 + 20, 123, bTop + 30 + 20)) << "zero height when hidden";
  EXPECT_EQ(Item(b, 2)->DisplayRect, TRect(5, bTop + 50, 123, bTop + 70));
  // b is the last shown group: 4 below its last row, not its footer of 11.
  EXPECT_EQ(b->DisplayRect.Bottom, bTop + 70 + 4);
  // A report row spans the header's columns, so the grid counts one column although the header has
  // two.
  EXPECT_EQ(b->Grid()->ColumnCount, 1);
  b->SetExpanded(false);
  Layout();
  // Once collapsed, the last shown group gets its footer of 11 back instead of the 4: 83 + 41 =
  // 124.
  EXPECT_EQ(b->DisplayRect, TRect(0, bTop, 130, bTop + 30 + 11));
}

TEST_F(LvGridsTest, ATableTakesOneCellPerColumnInIndexOrder) {
  owner.viewKind = lvkGrid;
  owner.gridCell.SetSize(100, 25);
  owner.AddColumns({40, 60, 30});
  TLvGroup* group = AddGroup(5);
  Layout();
  const int32_t lefts[] = {0, 40, 100}, widths[] = {40, 60, 30};
  for (int32_t i = 0; i < 5; ++i) {
    // Item 4 falls in column 1 of row 1, so it spans x 45 to 105 and y 55 to 80. The cell's own
    // width of 100 plays no part.
    const int32_t col = i % 3, y = 30 + (i / 3) * 25;
    EXPECT_EQ(Item(group, i)->DisplayRect, TRect(5 + lefts[col], y, 5 + lefts[col] + widths[col], y + 25)) << i;
  }
  EXPECT_EQ(group->Grid()->ColumnCount, 3);
  EXPECT_EQ(group->Grid()->RowCount, 2);
  EXPECT_EQ(group->DisplayRect, TRect(0, 0, 130, 30 + 50 + 11));
}

TEST_F(LvGridsTest, BadInputStillGivesOneColumnOrOneRow) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<int32_t> columns;
    int32_t cell, clientWidth, clientHeight, items;
    bool hideAll;
  } cases[] = {
      {"groups without items", lvkIcon, {}, 78, 400, 300, 0, false},
      {"only hidden items", lvkIcon, {}, 78, 400, 300, 3, true},
      {"one huge item", lvkSmallIcon, {}, 100000, 400, 300, 1, false},
      {"huge item in a list", lvkList, {}, 100000, 400, 300, 2, false},
      {"no client", lvkTile, {}, 78, 0, 0, 3, false},
      {"report without columns", lvkReport, {}, 78, 400, 300, 2, false},
      {"table without columns", lvkGrid, {}, 78, 400, 300, 2, false},
      {"table of zero-wide columns", lvkGrid, {0, 0}, 78, 400, 300, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    owner.groups.Clear(true);
    // Columns outlive the groups, so without this the cases with no columns would run with those
    // of an earlier one.
    owner.header.Columns().Clear(true);
    owner.viewKind = c.kind;
    owner.CellSize(c.kind)->SetSize(c.cell, c.cell);
    owner.client = TRect(0, 0, c.clientWidth, c.clientHeight);
    owner.AddColumns(c.columns);
    TLvGroup* g = AddGroup(c.items);
    if (c.hideAll)
      for (int32_t i = 0; i < c.items; ++i) Item(g, i)->SetVisible(false);
    // A hidden group behind g means the neighbour searches below also run into a group that shows
    // nothing.
    AddGroup(1)->SetVisible(false);
    Layout();
    TLvGridGroup* grid = g->Grid();
    EXPECT_GE(grid->ColumnCount, 0);
    EXPECT_GE(grid->RowCount, 0);
    EXPECT_GE(g->DisplayRect.Bottom, g->DisplayRect.Top);
    for (int32_t i = 0; i < c.items; ++i) {
      TLvItem* item = Item(g, i);
      // AdjacentItem raises an assertion for an invisible item, so hidden ones must not reach the
      // loop below.
      if (!item->Visible()) continue;
      // A cell 100000 wide in a client of 400, or a tile with no client at all, still has to leave
      // one column.
      if (c.kind == lvkSmallIcon || c.kind == lvkTile) EXPECT_EQ(grid->ColumnCount, 1);
      if (c.kind == lvkList) EXPECT_EQ(grid->RowCount, 1);
      EXPECT_LE(item->DisplayRect.Bottom, g->DisplayRect.Bottom);
      // The results are not compared; the search just has to come back for every value from
      // ladLeft to ladPageUp.
      for (int32_t d = ladLeft; d <= ladPageUp; ++d) grid->AdjacentItem(item, d);
    }
  }
}

// ---------------------------------------------------------------- neighbours

TEST_F(LvGridsTest, AdjacentItemAcrossGroups) {
  NoMargins();
  // Without margins this is exactly four cells wide, once the 1 and the bar's room are taken off.
  owner.client = TRect(0, 0, 4 * 78 + 1 + VBar(), 100);
  owner.iconCell.SetSize(78, 78);
  owner.listCell.SetSize(60, 20);
  owner.reportCell.SetSize(100, 20);
  owner.AddColumns({200});
  // Group sizes per kind; the list's client gives two rows per column.
  struct Layouts {
    int32_t kind;
    std::vector<int32_t> sizes;
    int32_t clientHeight;
  } layouts[] = {{lvkIcon, {6, 3, 5}, 100}, {lvkList, {5, 2, 3}, 40 + HBar()}, {lvkReport, {3, 2}, 100}};
  // Along the run of items a step crosses into the next group and stops at either end on the item
  // itself. Across the run it keeps the row or column, skips groups too short to have it, and
  // gives nil at the end: c3 up passes b, which has three items, and lands on a3. In the list the
  // two axes swap, so Up and Down follow the run.
  struct Case {
    int32_t layout;
    const char* from;
    int32_t direction;
    const char* to;  // "" for nil
  } cases[] = {
      // rows: a0 a1 a2 a3 / a4 a5 | b0 b1 b2 | c0 c1 c2 c3 / c4
      {0, "a0", ladLeft, "a0"},  {0, "b0", ladLeft, "a5"},  {0, "c0", ladLeft, "b2"},  {0, "a3", ladLeft, "a2"},
      {0, "a5", ladRight, "b0"}, {0, "c4", ladRight, "c4"}, {0, "b2", ladRight, "c0"}, {0, "a1", ladUp, ""},
      {0, "a4", ladUp, "a0"},    {0, "b0", ladUp, "a4"},    {0, "b2", ladUp, "a2"},    {0, "c3", ladUp, "a3"},
      {0, "c4", ladUp, "c0"},    {0, "a0", ladDown, "a4"},  {0, "a2", ladDown, "b2"},  {0, "a3", ladDown, "c3"},
      {0, "b1", ladDown, "c1"},  {0, "c4", ladDown, ""},    {0, "c1", ladDown, ""},
      // columns of two: [a0 a1][a2 a3][a4] | [b0 b1] | [c0 c1][c2]
      {1, "a0", ladUp, "a0"},    {1, "b0", ladUp, "a4"},    {1, "a4", ladDown, "b0"},  {1, "c2", ladDown, "c2"},
      {1, "a2", ladLeft, "a0"},  {1, "a0", ladLeft, ""},    {1, "b1", ladLeft, "a3"},  {1, "b0", ladLeft, "a4"},
      {1, "c1", ladLeft, "b1"},  {1, "a3", ladRight, "b1"}, {1, "a4", ladRight, "b0"}, {1, "c1", ladRight, ""},
      {1, "a1", ladRight, "a3"}, {1, "a0", ladPageDown, "a1"}, {1, "a4", ladPageDown, "a4"},
      {1, "a3", ladPageUp, "a2"}, {1, "c1", ladPageUp, "c0"},
      // report: a0 a1 a2 | b0 b1
      {2, "b0", ladUp, "a2"},    {2, "a2", ladDown, "b0"},  {2, "a0", ladUp, ""},      {2, "b1", ladDown, ""},
      {2, "b0", ladLeft, "a2"},  {2, "b1", ladRight, "b1"}, {2, "a1", ladLeft, "a0"},
  };
  for (size_t l = 0; l < std::size(layouts); ++l) {
    owner.groups.Clear(true);
    owner.viewKind = layouts[l].kind;
    // Just the height changes between layouts; the width stays at four cells.
    owner.client.Bottom = layouts[l].clientHeight;
    std::vector<TLvGroup*> groups;
    for (int32_t n : layouts[l].sizes) groups.push_back(AddGroup(n));
    Layout();
    // Turns a name into an item: the letter picks the group and the digit the index, so b2 is the
    // third item of the second group.
    auto find = [&](const std::string& name) -> TLvItem* {
      return name.empty() ? nullptr : Item(groups[size_t(name[0] - 'a')], name[1] - '0');
    };
    for (const Case& c : cases) {
      if (c.layout != int32_t(l)) continue;
      TLvItem* from = find(c.from);
      EXPECT_EQ(from->OwnerGroup()->Grid()->AdjacentItem(from, c.direction), find(c.to))
          << "layout " << l << " from " << c.from << " direction " << c.direction;
    }
  }
}

TEST_F(LvGridsTest, PageUpAndDownInRowsAndReport) {
  NoMargins();
  owner.iconCell.SetSize(78, 78);
  owner.client = TRect(0, 0, 4 * 78 + 1 + VBar(), 100);
  owner.viewKind = lvkIcon;
  TLvGroup* g = AddGroup(12);
  Layout();
  TLvGridGroup* grid = g->Grid();
  // The client is 100 high and holds one whole row of 78, so a page is one row of four items: 1
  // goes to 5.
  EXPECT_EQ(grid->AdjacentItem(Item(g, 1), ladPageDown), Item(g, 5));
  EXPECT_EQ(grid->AdjacentItem(Item(g, 9), ladPageUp), Item(g, 5));
  EXPECT_EQ(grid->AdjacentItem(Item(g, 1), ladPageUp), Item(g, 1)) << "already on the first row";

  // Report: a header of 20 above 80 pixels of rows of 20.
  owner.groups.Clear(true);
  owner.viewKind = lvkReport;
  owner.reportCell.SetSize(100, 20);
  owner.AddColumns({200});
  owner.client = TRect(0, 0, 200, 100);
  TLvGroup* a = AddGroup(3);
  TLvGroup* b = AddGroup(2);
  Layout();
  // Fetched anew, because the grid above belonged to a group that has since been cleared. It is
  // also asked about items of b below.
  TLvGridGroup* report = a->Grid();
  // Rows start at 2, so b's first row is at 62, still within the 80 pixels, while its second
  // starts at 82.
  EXPECT_EQ(report->AdjacentItem(Item(a, 0), ladPageDown), Item(b, 0));
  EXPECT_EQ(report->AdjacentItem(Item(b, 0), ladPageDown), Item(b, 1)) << "from the last visible row, a page on";
  EXPECT_EQ(report->AdjacentItem(Item(b, 1), ladPageUp), Item(a, 0));
  // Here the first row gives nil, while the icon kind above returned the item itself.
  EXPECT_EQ(report->AdjacentItem(Item(a, 0), ladPageUp), nullptr) << "nothing above the first row";
}

TEST_F(LvGridsTest, PageProbesEndAndRowsStartAtTheMargin) {
  // With a left margin the report's rows start right of x 0.
  owner.viewKind = lvkReport;
  owner.reportCell.SetSize(100, 20);
  owner.AddColumns({200});
  owner.client = TRect(0, 0, 200, 100);
  TLvGroup* a = AddGroup(8);
  Layout();
  ASSERT_EQ(Item(a, 0)->DisplayRect.Left, 5);
  EXPECT_NE(a->Grid()->AdjacentItem(Item(a, 0), ladPageDown), nullptr);
  // Nil, an empty list and an invisible item.
  EXPECT_EQ(a->Grid()->AdjacentItem(nullptr, ladPageDown), nullptr);
  EXPECT_EQ(a->Grid()->AdjacentItem(nullptr, ladPageUp), nullptr);
  Item(a, 3)->SetVisible(false);
  // One kind for each layout direction: rows, columns and report.
  for (int32_t kind : {lvkIcon, lvkList, lvkReport}) {
    owner.viewKind = kind;
    Layout();
    try {
      a->Grid()->AdjacentItem(Item(a, 3), ladLeft);
      // Reached when the call returns normally, so a missing exception fails the test instead of
      // passing unnoticed.
      ADD_FAILURE() << "no assertion for kind " << kind;
    } catch (const EAssertionFailed& e) {
      EXPECT_STREQ(e.what(), "Can not find TLvGroups.AdjacentItem of an Invisible Item");
    }
  }
}

// ---------------------------------------------------------------- drop position, auto size, cell sizes

TEST_F(LvGridsTest, InsertionIndexByTheHalfOfTheCell) {
  NoMargins();
  owner.viewKind = lvkIcon;
  owner.iconCell.SetSize(78, 78);
  owner.client = TRect(0, 0, 4 * 78 + 1 + VBar(), 300);
  TLvGroup* g = AddGroup(6);
  Layout();
  // Item 4 stands at row 1, column 0: (0, 78, 78, 156).
  struct Case {
    TPoint p;
    // The cell's middle is 39: x 38 inserts before item 4 and x 39 after it. At x 250 the row has
    // no item, so the group is found but the index is -1; y 500 is below the group, so both come
    // back empty.
    int32_t index;
  } cases[] = {{{50, 100}, 5}, {{39, 100}, 5}, {{38, 100}, 4}, {{10, 100}, 4}, {{250, 100}, -1}, {{10, 500}, -1}};
  for (const Case& c : cases) {
    // Both start with values the call could not produce here, so an output it forgets to set shows
    // up. The pointer is just compared.
    TLvGroup* group = reinterpret_cast<TLvGroup*>(1);
    int32_t index = 99;
    g->Grid()->InsertionIndexAt(c.p, group, index);
    EXPECT_EQ(index, c.index) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(group, c.p.Y < 300 ? g : nullptr);
  }
  // The tile kind leaves both untouched.
  owner.viewKind = lvkTile;
  TLvGroup* group = g;
  int32_t index = 99;
  g->Grid()->InsertionIndexAt(TPoint{10, 100}, group, index);
  EXPECT_EQ(index, 99);
}

// Length is counted in characters, not pixels or bytes. Six narrow letters win over six wide ones
// that come later, and three two-byte characters lose to abcd.
TEST_F(LvGridsTest, AutoSizeTakesTheLongestCaptionInCharactersTheFirstOnTies) {
  owner.viewKind = lvkSmallIcon;
  owner.smallIconCell.SetAutoSizeCaption(true);
  auto textWidth = [&](const std::string& text) {
    TLvScreenCanvas screen;
    screen.Canvas()->Font()->Assign(&owner.font);
    return screen.Canvas()->TextWidth(text);
  };
  struct Case {
    std::vector<std::string> captions;
    std::string widest;
  } cases[] = {
      {{"ab", "iiiiii", "WWWWWW", "xyz"}, "iiiiii"},  // a tie: the first
      {{"\xC3\xA4\xC3\xA4\xC3\xA4", "abcd"}, "abcd"},  // three characters in six bytes
      {{"W", "hidden and long"}, "W"},
  };
  for (const Case& c : cases) {
    owner.groups.Clear(true);
    auto* g = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
    for (const std::string& caption : c.captions) g->Items()->Add(nullptr)->SetCaption(caption);
    // This caption marks the case whose second item must not count although it is the longest.
    // Reading captions[1] requires at least two captions in each case.
    if (c.captions[1] == "hidden and long") g->Items()->Items(1)->SetVisible(false);
    Layout();
    // The cell is 18 wider than the text it was sized for.
    EXPECT_EQ(owner.smallIconCell.Width(), textWidth(c.widest) + 18) << c.widest;
  }
  // The icon kind does not auto-size.
  owner.iconCell.SetAutoSizeCaption(true);
  owner.iconCell.SetSize(50, 50);
  owner.viewKind = lvkIcon;
  Layout();
  EXPECT_EQ(owner.iconCell.Width(), 50);
}

TEST_F(LvGridsTest, TheGridFollowsTheKindAndTakesTheCellSize) {
  TLvGroup* g = AddGroup(1);
  // Both tables are indexed by the kind's number, 0 to 7, so their order must follow the kind
  // constants.
  const char* names[] = {"TLvGridIconGroup",      "TLvGridSmallIconGroup", "TLvGridListGroup",
                         "TLvGridReportGroup",    "TLvGridThumbnailGroup", "TLvGridTileGroup",
                         "TLvGridFilmStripGroup", "TLvGridGridGroup"};
  const TLvLayoutDirection directions[] = {lldRows, lldRows, lldColumns, lldReport,
                                           lldRows, lldRows, lldColumns, lldReport};
  for (int32_t kind = 0; kind < 8; ++kind) {
    // No layout is run: Grid() itself follows the owner's current kind.
    owner.viewKind = kind;
    ASSERT_NE(g->Grid(), nullptr);
    EXPECT_EQ(g->Grid()->ClassName(), names[kind]);
    EXPECT_EQ(g->Grid()->LayoutDirection(), directions[kind]);
    // Compares pointers: the grid uses the owner's own cell size object, so a size set through
    // either is seen by both.
    EXPECT_EQ(g->Grid()->CellSize(), owner.CellSize(kind));
  }
  owner.viewKind = 9;
  EXPECT_EQ(g->Grid(), nullptr);
  // A custom grid of another kind takes the view kind's cell size at creation.
  owner.viewKind = lvkReport;
  owner.reportCell.SetSize(120, 33);
  owner.customGrid = TLvGridIconGroup::StaticClass();
  // Grid() has to be called before the sizes are read, since creating the custom grid is what
  // copies 120 by 33 into iconCell.
  EXPECT_EQ(g->Grid()->ClassName(), "TLvGridIconGroup");
  EXPECT_EQ(owner.iconCell.Width(), 120);
  EXPECT_EQ(owner.iconCell.Height(), 33);
}

TEST_F(LvGridsTest, TheTableGridAcceptsOnlyAGridCell) {
  owner.viewKind = lvkGrid;
  TLvGroup* g = AddGroup(1);
  TLvCellSize plain(&owner);
  plain.SetSize(10, 10);
  try {
    g->Grid()->SetCellSize(&plain);
    ADD_FAILURE() << "no EInvalidCast";
  } catch (const EInvalidCast& e) {
    EXPECT_STREQ(e.what(), "Invalid class typecast");
  }
  TLvCellGrid cell(&owner);
  cell.SetSize(44, 21);
  g->Grid()->SetCellSize(&cell);
  // The values arrive in the owner's own gridCell, so the local cell need not outlive the call.
  EXPECT_EQ(owner.gridCell.Width(), 44);
  EXPECT_EQ(owner.gridCell.Height(), 21);
  // Other kinds take any cell size.
  owner.viewKind = lvkIcon;
  // The same plain object that the table kind refused above.
  g->Grid()->SetCellSize(&plain);
  EXPECT_EQ(owner.iconCell.Width(), 10);
}

}  // namespace
