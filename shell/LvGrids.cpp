/*
 * Places the items of each group for the different view kinds and finds the item a navigation key
 * leads to. LvRebuildGroupLayouts calls the groups' Rebuild in order, passing the previous group
 * and one running index, so a group starts where the one before it ended. Rebuild writes the
 * cells, the visible numbering and the row and column counts. The AdjacentItem methods read these
 * back, so they need a finished layout. Cell sizes come from the owner, one object for each view
 * kind.
 */
#include "shell/LvGrids.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "shell/LvColumns.h"
#include "shell/LvGroupViews.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvItems.h"
#include "shell/LvLayoutParams.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShCommonUtilities.h"

// Both casts are unchecked, so the object must really be a TLvGroup; this one also needs it to be
// non-null.
TLvOwnerListview* LvGridOwnerOf(TObject* group) { return static_cast<TLvGroup*>(group)->OwnerListview(); }
TLvGroup* LvGridGroupOf(TObject* group) { return static_cast<TLvGroup*>(group); }

namespace {

struct TMargins {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TMargins MarginsOf(TLvGroup* group) {
  TLvPaintInfoBaseGroup* info = group ? group->GroupPaintInfo() : nullptr;
  // Without a group or paint info all margins are zero, so callers can subtract them without a
  // test.
  if (!info) return {};
  return {info->MarginLeft()->EffectiveSize(), info->MarginTop()->EffectiveSize(),
          info->MarginRight()->EffectiveSize(), info->MarginBottom()->EffectiveSize()};
}

int32_t CodePointCount(const std::string& text) {
  int32_t count = 0;
  // Utf8NextCodePoint moves pos on, so a two-byte letter counts once; the loop ends only because
  // each call advances.
  for (size_t pos = 0; pos < text.size(); ++count) Utf8NextCodePoint(text, pos);
  return count;
}

TLvGroups* GroupsOf(TLvOwnerListview* owner) { return owner ? owner->Groups() : nullptr; }

// The nearest group before (step -1) or after (step 1) group with more than
// minVisible visible items; null when none.
TLvGroup* NearestGroup(TLvGroup* group, int32_t step, int32_t minVisible) {
  TLvGroups* groups = group ? group->OwnerGroups() : nullptr;
  if (!groups) return nullptr;
  // minVisible serves as a position: asking for place 2 needs more than 2 visible items, so item 2
  // is sure to exist there.
  for (int32_t g = groups->IndexOf(group) + step; g >= 0 && g < groups->Count(); g += step)
    if (groups->Groups(g)->VisibleCount() > minVisible) return groups->Groups(g);
  return nullptr;
}

// The bottom of the lowest shown group.
int32_t AllGroupsBottom(TLvGroups* groups) {
  int32_t bottom = 0;
  for (int32_t g = 0; groups && g < groups->Count(); ++g)
    if (groups->Groups(g)->Visible()) bottom = std::max(bottom, groups->Groups(g)->DisplayRect.Bottom);
  return bottom;
}

// The right edge of the header column that stands last; 0 without columns.
int32_t LastColumnRight(TLvOwnerListview* owner) {
  TLvHeader* header = owner ? owner->Header() : nullptr;
  TLvColumn* last = header ? header->LastColumnByPosition() : nullptr;
  return last ? last->DisplayRect.Right : 0;
}

// Items are counted whether visible or not, so an expanded group with only hidden items is still
// open and gets its cells written.
bool IsOpen(TLvGroup* group) { return group->Visible() && group->Expanded() && group->Items()->Count() > 0; }

// A group's list of visible items starts again empty; items that the layout
// leaves out keep no cell, so hit tests cannot find a stale one.
void ResetVisibleItems(TLvGroup* group) {
  group->VisibleItems().Clear();
  // Room for all items at once, so that listing them does not have to grow the list step by step.
  group->VisibleItems().SetCapacity(group->Items()->Count());
  // An open group's Rebuild writes a cell and numbers for each item itself, so clearing them here
  // would be wasted.
  if (IsOpen(group)) return;
  for (int32_t i = 0; i < group->Items()->Count(); ++i) {
    TLvItem* item = group->Items()->Items(i);
    item->DisplayRect = TRect();
    item->VisibleIndex = item->VisibleIndexInGroup = -1;
  }
}

// Numbers a visible item and lists it.
void Number(TLvGroup* group, TLvItem* item, int32_t& inGroup, int32_t& running) {
  // The first number restarts at 0 in each group and the second runs on through the whole list; -1
  // in both marks an item without a place.
  item->VisibleIndexInGroup = inGroup++;
  item->VisibleIndex = running++;
  group->VisibleItems().Add(item);
}

void Unnumber(TLvItem* item) { item->VisibleIndex = item->VisibleIndexInGroup = -1; }

// (count div per) plus one for a remainder; 0 when per is below 1.
int32_t Rows(int32_t count, int32_t per) { return per < 1 ? 0 : count / per + (count % per ? 1 : 0); }

void AssertVisible(TLvItem* item) {
  if (!item->Visible()) throw EAssertionFailed("Can not find TLvGroups.AdjacentItem of an Invisible Item");
}

}  // namespace

// ---------------------------------------------------------------- TLvGridGroup

int32_t TLvGridGroup::CellWidth() {
  TLvCellSize* cell = CellSize();
  // At least 1, because the width is a divisor in ColumnsForWidth; the same floor on the height
  // lets the page probes advance.
  return std::max(cell ? cell->Width() : 1, 1);
}

int32_t TLvGridGroup::CellHeight() {
  TLvCellSize* cell = CellSize();
  return std::max(cell ? cell->Height() : 1, 1);
}

int32_t TLvGridGroup::ColumnsForWidth(TLvGroup* group, int32_t width) {
  const TMargins m = MarginsOf(group);
  // With width 500, side margins of 10 each and cells of 100, 480 / 100 gives 4 columns. Rebuild
  // widens its width first so that at least one fits.
  return (width - m.Left - m.Right) / CellWidth();
}

void TLvGridGroup::SetCellSize(TLvCellSize* cell) {
  // Assigns into the owner's cell object; the argument itself is not kept.
  if (TLvCellSize* own = CellSize()) own->Assign(cell);
}

void TLvGridGroup::AutoSizeCells() {
  TLvCellSize* cell = CellSize();
  if (!cell || !cell->AutoSizeCaption() || !group_) return;
  TLvItem* longest = nullptr;
  // Starts below zero so that an item with an empty caption can still be chosen; of equally long
  // captions the first stays.
  int32_t longestLength = -1;
  for (int32_t i = 0; i < group_->Items()->Count(); ++i) {
    TLvItem* item = group_->Items()->Items(i);
    if (!item->Visible()) continue;
    // Characters stand in for pixels here: only the longest caption is measured on a canvas, which
    // spares measuring each one.
    const int32_t length = CodePointCount(item->Caption());
    if (length > longestLength) {
      longest = item;
      longestLength = length;
    }
  }
  if (!longest) return;
  TLvScreenCanvas screen;
  TCanvas* canvas = screen.Canvas();
  if (!canvas) return;
  TLvViewItem* view = longest->View();
  TLvRectArrayObject areas;
  std::string caption;
  view->ComputeAreas(longest, nullptr, areas, caption, canvas);
  // The font has to be selected before TextWidth below, or the caption would be measured in
  // whatever font the canvas has.
  view->PrepareCaptionFont(longest, nullptr, true, canvas);
  // An unused area may have a negative width and must not shrink the cell.
  auto width = [](const TRect& r) { return std::max(r.Width(), 0); };
  // A check box of 16, an image of 32, no state image and a caption of 100 give 16 + 32 + 0 + 100
  // + 18 = 166.
  cell->SetWidth(width(areas.CheckArea) + width(areas.ImageArea) + width(areas.StateImageArea) +
                 canvas->TextWidth(longest->Caption()) + 18);
}

void TLvGridGroup::InsertionIndexAt(TPoint viewPoint, TLvGroup*& group, int32_t& index) {
  // Stays -1 when the point lies in a group but on no item, so group and index have to be checked
  // separately.
  index = -1;
  TLvGroups* groups = GroupsOf(OwnerListview());
  group = groups ? groups->GroupByPoint(viewPoint) : nullptr;
  if (!group) return;
  for (int32_t i = 0; i < group->Items()->Count(); ++i) {
    TLvItem* item = group->Items()->Items(i);
    const TRect& cell = item->DisplayRect;
    if (!cell.Contains(viewPoint)) continue;
    // The cell's middle divides before from after: in a cell from 100 to 200, X 149 gives the
    // item's own index and X 150 the next.
    index = item->Index() + (viewPoint.X >= cell.Left + cell.Width() / 2 ? 1 : 0);
    return;
  }
}

// For a group that is shown but not open: focus moves forward to the next visible item. It relies
// on the caller having checked the owner.
void TLvGridGroup::PassFocusOn() {
  TLvOwnerListview* owner = OwnerListview();
  TLvItem* focused = owner->FocusedItem();
  if (focused && focused->OwnerGroup() == group_) owner->SetFocusedItem(GroupsOf(owner)->NextVisibleItem(focused));
}

void TLvGridGroup::ReleaseHiddenGroup() {
  TLvOwnerListview* owner = OwnerListview();
  // Stops as soon as nothing is selected any more, so a large group is not walked without need.
  for (int32_t i = 0; i < group_->Items()->Count() && owner->SelectedCount() >= 1; ++i)
    group_->Items()->Items(i)->SetSelected(false);
  TLvItem* focused = owner->FocusedItem();
  // A hidden group drops the focus altogether, whereas a collapsed one hands it on through
  // PassFocusOn.
  if (focused && focused->OwnerGroup() == group_) owner->SetFocusedItem(nullptr);
}

// A focused caption may need more lines than its cell holds. Only an open
// group's items have cells of this layout, so a collapsed group never grows.
void TLvGridGroup::GrowForCaptionOverhang() {
  TLvOwnerListview* owner = OwnerListview();
  TLvItem* focused = owner->FocusedItem();
  if (!focused || focused->OwnerGroup() != group_ || !focused->Visible() || !IsOpen(group_)) return;
  TLvGroups* groups = GroupsOf(owner);
  // Unless the owner lets any group grow, only the last one does, so groups further down do not
  // move with the focus.
  if (!owner->GrowGroupsForFocusedCaption() && group_ != groups->LastGroup(true)) return;
  TLvRectArrayObject areas;
  focused->ItemRectArray(nullptr, owner->HandleAllocated() ? owner->Canvas() : nullptr, areas);
  const int32_t bottom = areas.FullCaptionArea.Bottom;
  // If the cell ends at 100 and the full caption at 130, the group grows by 30, but only when the
  // caption passes the group's bottom margin.
  if (bottom > group_->DisplayRect.Bottom - MarginsOf(group_).Bottom)
    group_->DisplayRect.Bottom += bottom - focused->DisplayRect.Bottom;
}

void TLvGridGroup::Rebuild(TLvGroup* previous, int32_t& runningIndex) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGroup* group = group_;
  if (!owner || !group) return;
  // Has to run before CellWidth is read below, since it may change the width.
  AutoSizeCells();
  const TMargins m = MarginsOf(group);
  const int32_t cw = CellWidth(), ch = CellHeight(), lead = LeadingSpace(), inner = InnerSpace();
  // Keep the room of a vertical bar whether or not it shows, so that showing
  // it does not change the layout.
  int32_t width = owner->ClientWidth() - 1;
  // With a bar 17 wide, a client width of 600 without it gives 600 - 1 - 17 = 582; with it the
  // client width is 583 and the result is again 582.
  if (!owner->VerticalScrollBarShown()) width -= win::GetSystemMetrics(win::SM_CXVSCROLL);
  width = std::max(width, cw + m.Left + m.Right);
  // Begins with no height at the leading space; the height is added below and the whole moved
  // under the previous group at the end.
  group->DisplayRect = TRect(0, lead, width, lead);
  ResetVisibleItems(group);
  const int32_t previousBottom = previous ? previous->DisplayRect.Bottom : 0;
  const bool shown = group->Visible();
  int32_t lastCellBottom = 0;

  if (IsOpen(group)) {
    ColumnCount = ColumnsForWidth(group, width);
    int32_t x = 0, y = 0, inGroup = 0;
    for (int32_t i = 0; i < group->Items()->Count(); ++i) {
      TLvItem* item = group->Items()->Items(i);
      // Tested before placing, so a full row wraps only when another item follows. With 4 columns
      // of 100, x 300 still fits and x 400 starts a new row. The 64-bit sums keep large cell sizes
      // from overflowing.
      if (int64_t(x) + cw > int64_t(ColumnCount) * cw) {
        x = 0;
        y += ch;
      }
      if (item->Visible()) {
        Number(group, item, inGroup, runningIndex);
        item->DisplayRect = TRect(x, y, x + cw, y + ch);
        // Taken from visible items only, so hidden items wrapped onto a new row at the end do not
        // add an empty row.
        lastCellBottom = y + ch;
        x += cw;
      } else {
        Unnumber(item);
        // A hidden item gets a cell of no width and x stays, so the next visible item takes its
        // place.
        item->DisplayRect = TRect(x, y, x, y + ch);
      }
      // Cells are worked out from the origin and moved here past the margins, spacing and previous
      // group.
      item->DisplayRect.Offset(m.Left, m.Top + lead + inner + previousBottom);
    }
  } else if (shown) {
    PassFocusOn();
  }
  if (shown) {
    RowCount = Rows(group->Items()->Count(), ColumnCount);
    // With margins of 20 and 10, an inner space of 5 and two rows of 50, an expanded group adds 10
    // + 20 + 100 + 10 = 140; a collapsed one adds just the 30 of its margins.
    group->DisplayRect.Bottom +=
        group->Expanded() ? m.Bottom + m.Top + lastCellBottom + 2 * inner : m.Bottom + m.Top;
  } else {
    ReleaseHiddenGroup();
  }
  if (group->VisibleCount() == 0) ColumnCount = RowCount = 0;
  // The cells already include previousBottom, so only the group's own rectangle is moved.
  group->DisplayRect.Offset(0, previousBottom);
  // Must come last: it compares the caption with the group's bottom, and both have to be in final
  // coordinates.
  GrowForCaptionOverhang();
}

TLvItem* TLvGridGroup::AdjacentItem(TLvItem* item, int32_t direction) {
  if (!item) return nullptr;
  // Hidden items carry the index -1, from which no neighbour can be worked out, so this throws
  // instead.
  AssertVisible(item);
  return RowsAdjacent(item, direction);
}

TLvItem* TLvGridGroup::SideStep(TLvItem* item, bool forward) {
  TLvGroup* group = item->OwnerGroup();
  const int32_t index = item->VisibleIndexInGroup + (forward ? 1 : -1);
  // Relies on VisibleItem giving null for an index outside the group, which is how both ends are
  // noticed.
  if (TLvItem* next = group->VisibleItem(index)) return next;
  TLvGroup* other = NearestGroup(group, forward ? 1 : -1, 0);
  // At either end of the list the item itself comes back, not null; StepAcross gives null there.
  if (!other) return item;
  return other->VisibleItem(forward ? 0 : other->VisibleCount() - 1);
}

// The visible items are numbered in lines of per items (rows of the rows
// layout, columns of the columns layout): one line back or on, else into the
// nearest group that has an item at the same place in its line (its last
// line going back, of the one before when that is shorter), trying places
// nearer the start of the line while none has it.
TLvItem* TLvGridGroup::StepAcross(TLvItem* item, int32_t per, bool forward) {
  TLvGroup* group = item->OwnerGroup();
  const int32_t index = item->VisibleIndexInGroup;
  // With 4 per line, forward from index 6 tries 10 and back tries 2.
  if (TLvItem* next = group->VisibleItem(forward ? index + per : index - per)) return next;
  // The remainder is the place within the line: index 6 with 4 per line is place 2, then 1, then 0
  // are tried.
  for (int32_t place = index % per; place >= 0; --place) {
    TLvGroup* other = NearestGroup(group, forward ? 1 : -1, place);
    if (!other) continue;
    if (forward) return other->VisibleItem(place);
    const int32_t count = other->VisibleCount();
    // Going back into 6 items at 4 per line, place 1 lands on item 5. Place 3 would be 7, past the
    // end, so the line before gives item 3. NearestGroup guarantees more items than place, so line
    // cannot fall below 0.
    int32_t line = count / per;
    if (place + line * per >= count) --line;
    return other->VisibleItem(place + line * per);
  }
  return nullptr;
}

TLvItem* TLvGridGroup::RowsAdjacent(TLvItem* item, int32_t direction) {
  TLvGroup* group = item->OwnerGroup();
  TLvOwnerListview* owner = OwnerListview();
  const int32_t index = item->VisibleIndexInGroup;
  // At least 1, as a group without visible items has a count of 0 and the value is used as a
  // divisor.
  const int32_t columns = std::max(group->Grid() ? group->Grid()->ColumnCount : 1, 1);
  switch (direction) {
    case ladLeft: return SideStep(item, false);
    case ladRight: return SideStep(item, true);
    case ladUp: return StepAcross(item, columns, false);
    case ladDown: return StepAcross(item, columns, true);
    case ladPageDown:
    case ladPageUp: {
      if (!owner) return nullptr;
      TLvGroups* groups = GroupsOf(owner);
      const int32_t cw = CellWidth(), ch = CellHeight(), bottom = AllGroupsBottom(groups);
      // The number of cells to the left of the item in its row, and so the number of extra probes
      // made leftwards.
      const int32_t steps = index % columns;
      const bool down = direction == ladPageDown;
      // The right edge is exclusive, so the last pixel inside the cell is one less.
      const int32_t x0 = down ? item->DisplayRect.Left : item->DisplayRect.Right - 1;
      int32_t y;
      if (down) {
        // One client height down from the item's top: top 300 and height 400 probe at 700. The cap
        // below keeps the probe on the last visible item when the list ends sooner.
        y = item->DisplayRect.Top + owner->ClientHeight();
        if (TLvItem* last = groups->LastItem(LvSearchVisible))
          y = std::min(y, last->View()->AreaOf(last, nullptr, laLabel).Bottom - 1);
      } else {
        // One client height up from the item's bottom; above the first visible group the probe
        // moves to that group's first row.
        y = item->DisplayRect.Bottom - owner->ClientHeight();
        if (TLvGroup* first = groups->FirstVisibleGroup(); first && y < first->DisplayRect.Top + InnerSpace())
          y = first->DisplayRect.Top + MarginsOf(first).Top + InnerSpace();
      }
      // Both probes move down a row at a time; page up stops at its own item's
      // row, where the item itself is found, and both stop below the groups.
      for (; y < bottom && (down || y < item->DisplayRect.Bottom); y += ch) {
        // Starts in the item's own column and moves left a cell at a time, so a row shorter than
        // this one yields its last item.
        int32_t x = x0;
        for (int32_t k = 0; k <= steps; ++k, x -= cw)
          if (TLvItem* found = groups->ItemByPoint(TPoint{x, y})) return found;
      }
      return nullptr;
    }
    default: return nullptr;
  }
}

TLvItem* TLvGridGroup::ColumnsAdjacent(TLvItem* item, int32_t direction) {
  TLvGroup* group = item->OwnerGroup();
  // Numbers run down the columns here, so up and down are one apart while left and right are a
  // whole column apart.
  const int32_t index = item->VisibleIndexInGroup;
  const int32_t rows = std::max(group->Grid() ? group->Grid()->RowCount : 1, 1);
  const int32_t visible = group->VisibleCount();
  switch (direction) {
    case ladUp: return SideStep(item, false);
    case ladDown: return SideStep(item, true);
    case ladLeft: return StepAcross(item, rows, false);
    case ladRight: return StepAcross(item, rows, true);
    // Goes to the foot of the item's own column, or to the last visible item: with 5 rows, index 6
    // leads to 9. An item already there is returned itself.
    case ladPageDown: {
      int32_t i = index;
      while (i < visible - 1 && i % rows != rows - 1) ++i;
      return group->VisibleItem(i);
    }
    // Goes to the head of the item's column: with 5 rows, index 7 leads to 5.
    case ladPageUp: {
      int32_t i = index;
      while (i > 0 && i % rows != 0) --i;
      return group->VisibleItem(i);
    }
    default: return nullptr;
  }
}

TLvItem* TLvGridGroup::ReportAdjacent(TLvItem* item, int32_t direction) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGroups* groups = GroupsOf(owner);
  switch (direction) {
    case ladLeft: return SideStep(item, false);
    case ladRight: return SideStep(item, true);
    case ladUp: return groups ? groups->PrevVisibleItem(item) : nullptr;
    case ladDown: return groups ? groups->NextVisibleItem(item) : nullptr;
    case ladPageDown:
    case ladPageUp: {
      if (!owner) return nullptr;
      const TRect view = LvClientRectInViewCoordinates(owner);
      // Page down searches upwards from the bottom of the view and page up downwards from its top,
      // so the first hit is the row furthest away.
      const int32_t ch = CellHeight(), step = direction == ladPageDown ? -ch : ch;
      // Probe along the item's own left edge: rows start at the group's left
      // margin, which x 0 misses once margins take room.
      const int32_t x = item->DisplayRect.Left;
      auto probe = [&](int32_t y, auto inside) {
        for (; inside(y); y += step)
          if (TLvItem* found = groups->ItemByPoint(TPoint{x, y})) return found;
        // The cast gives both returns the same type, which a lambda with a deduced result needs.
        return static_cast<TLvItem*>(nullptr);
      };
      auto inView = [&](int32_t y) { return y >= view.Top && y < view.Bottom; };
      const TRect& cell = item->DisplayRect;
      TLvItem* found;
      if (direction == ladPageDown) {
        found = probe(view.Bottom - 2, inView);
        // The item is already the lowest row in view, so the search starts one page below its top
        // instead. A cell at 380 in a view 400 high starts at 779 and works back up to the cell.
        if (found == item) found = probe(cell.Top + view.Height() - 1, [&](int32_t y) { return y >= cell.Top; });
      } else {
        found = probe(view.Top + 1, inView);
        if (found == item)
          found = probe(cell.Bottom - view.Height() - 1, [&](int32_t y) { return y < cell.Bottom; });
      }
      // Null tells the caller that there is nowhere further to go.
      return found == item ? nullptr : found;
    }
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- kinds

TLvCellSize* TLvGridGroup::OwnerCell(int32_t viewKind) {
  return OwnerListview() ? OwnerListview()->CellSize(viewKind) : nullptr;
}

TLvCellSize* TLvGridIconGroup::CellSize() { return OwnerCell(lvkIcon); }
TLvCellSize* TLvGridSmallIconGroup::CellSize() { return OwnerCell(lvkSmallIcon); }
TLvCellSize* TLvGridThumbnailGroup::CellSize() { return OwnerCell(lvkThumbnail); }
TLvCellSize* TLvGridTileGroup::CellSize() { return OwnerCell(lvkTile); }
TLvCellSize* TLvGridListGroup::CellSize() { return OwnerCell(lvkList); }
TLvCellSize* TLvGridFilmStripGroup::CellSize() { return OwnerCell(lvkFilmStrip); }
TLvCellSize* TLvGridReportGroup::CellSize() { return OwnerCell(lvkReport); }
TLvCellSize* TLvGridGridGroup::CellSize() { return OwnerCell(lvkGrid); }

void TLvGridGridGroup::SetCellSize(TLvCellSize* cell) {
  // A null pointer fails this cast too, so it throws as well; the test comes before anything is
  // assigned.
  if (!dynamic_cast<TLvCellGrid*>(cell)) throw EInvalidCast(PlatformText(platformtext::SInvalidCast));
  TLvGridGroup::SetCellSize(cell);
}

TLvItem* TLvGridListGroup::AdjacentItem(TLvItem* item, int32_t direction) {
  if (!item) return nullptr;
  AssertVisible(item);
  // Cells fill columns first in this view, so the arrow keys swap their roles compared with the
  // row layout.
  return ColumnsAdjacent(item, direction);
}

TLvItem* TLvGridReportGroup::AdjacentItem(TLvItem* item, int32_t direction) {
  if (!item) return nullptr;
  AssertVisible(item);
  return ReportAdjacent(item, direction);
}

// Columns: down from the top margin, a new column where a cell would reach
// below the bottom margin.
void TLvGridListGroup::Rebuild(TLvGroup* previous, int32_t& runningIndex) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGroup* group = OwnerGroup();
  if (!owner || !group) return;
  AutoSizeCells();
  const TMargins m = MarginsOf(group);
  const int32_t cw = CellWidth(), ch = CellHeight();
  TLvHeader* header = owner->Header();
  // The horizontal bar's height is taken off whether or not it shows, so its appearing does not
  // change the rows.
  int32_t height = owner->ClientHeight() - win::GetSystemMetrics(win::SM_CYHSCROLL);
  height -= header ? header->LiveHeight() : 0;
  // Room for at least one cell, so a very low window still gets one row.
  height = std::max(height, m.Bottom + m.Top + ch);
  // Groups stand side by side here: each begins at the right edge of the previous one.
  const int32_t x0 = previous ? previous->DisplayRect.Right : 0;
  group->DisplayRect = TRect(x0, 0, x0, height);
  ResetVisibleItems(group);
  if (!group->Visible()) {
    ReleaseHiddenGroup();
    return;
  }
  if (IsOpen(group)) {
    // As many rows as cells fit, so that the numbering down the columns
    // matches where the cells stand.
    RowCount = std::max((height - m.Bottom - m.Top) / ch, 1);
    ColumnCount = 1;
    int32_t x = x0 + m.Left, y = m.Top, inGroup = 0;
    for (int32_t i = 0; i < group->Items()->Count(); ++i) {
      TLvItem* item = group->Items()->Items(i);
      const bool visible = item->Visible();
      if (visible)
        Number(group, item, inGroup, runningIndex);
      else
        Unnumber(item);
      // A hidden item's cell has no width, so a point cannot fall inside it.
      TRect cell(x, y, visible ? x + cw : x, y + ch);
      // With height 220, margins of 10 and cells of 50, cells start at 10, 60, 110 and 160. The
      // fifth would end at 260, past 210, and so opens a new column; this agrees with the 200 / 50
      // = 4 rows above.
      if (cell.Bottom > height - m.Bottom) {
        x += cw;
        // Moves the finished cell to the top of the next column; y is reset with it so that the
        // following cell goes on from there.
        cell.Offset(cw, m.Top - cell.Top);
        y = m.Top;
        ++ColumnCount;
      }
      // A hidden item takes no room: the next cell stands where its would.
      if (visible) y += ch;
      item->DisplayRect = cell;
    }
    // x is the left edge of the last column used, so one more cell width closes the group.
    group->DisplayRect.Right = x + cw + m.Right;
  } else {
    PassFocusOn();
  }
  if (group->VisibleCount() > 0) return;
  ColumnCount = RowCount = 0;
  TLvViewGroup* view = group->View();
  TLvRectArrayObject areas;
  view->ComputeAreas(group, lmeTop, areas, group->HeaderRect());
  int32_t captionWidth = 0;
  TLvScreenCanvas screen;
  if (TCanvas* canvas = screen.Canvas()) {
    // Selects the caption's font before its width is taken.
    view->PrepareCaptionFont(group, canvas);
    captionWidth = canvas->TextWidth(group->Caption());
  }
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  group->DisplayRect.Right =
      m.Left + m.Right + areas.ImageArea.Right + (info ? info->CaptionIndent() : 0) + captionWidth;
}

// Report rows and the table start alike: the group spans the header's width
// from the previous group's bottom (firstTop for the first group), a shown
// group that is not open keeps its margins, and only an open group goes on.
bool TLvGridGroup::StartHeaderRows(TLvGroup* previous, int32_t firstTop) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGroup* group = group_;
  if (!owner || !group) return false;
  AutoSizeCells();
  const int32_t top = previous ? previous->DisplayRect.Bottom : firstTop;
  // Starts with no height; the callers push the bottom down as they place rows.
  group->DisplayRect = TRect(0, top, LastColumnRight(owner), top);
  ResetVisibleItems(group);
  if (!group->Visible()) {
    ReleaseHiddenGroup();
    return false;
  }
  if (IsOpen(group)) return true;
  const TMargins m = MarginsOf(group);
  // The items were already cleared by ResetVisibleItems, so only the margins give the group
  // height.
  group->DisplayRect.Bottom = top + m.Top + m.Bottom;
  PassFocusOn();
  return false;
}

// Report rows: one item per row across the header's width.
void TLvGridReportGroup::Rebuild(TLvGroup* previous, int32_t& runningIndex) {
  // Set before the early return, so a group that is not open also has one column.
  ColumnCount = 1;
  if (!StartHeaderRows(previous, 2)) return;
  TLvOwnerListview* owner = OwnerListview();
  TLvGroup* group = OwnerGroup();
  const TMargins m = MarginsOf(group);
  const int32_t ch = CellHeight();
  // The last group of the list ends just below its last row, whatever its footer.
  const bool last = group == owner->Groups()->LastGroup(true);
  // Without a header column the cells end at 0 and so have no usable width.
  const int32_t cellRight =
      owner->Header() && owner->Header()->LastColumnByPosition() ? LastColumnRight(owner) - m.Right : 0;
  int32_t y = group->DisplayRect.Top + m.Top, inGroup = 0;
  for (int32_t i = 0; i < group->Items()->Count(); ++i) {
    TLvItem* item = group->Items()->Items(i);
    if (item->Visible()) {
      Number(group, item, inGroup, runningIndex);
      item->DisplayRect = TRect(m.Left, y, cellRight, y + ch);
      y += ch;
    } else {
      Unnumber(item);
      // No height and y unchanged, so the following row closes the gap.
      item->DisplayRect = TRect(m.Left, y, cellRight, y);
    }
    // Rewritten for each item, so the last one decides. In the list's last group with top 2, a top
    // margin of 20 and three rows of 18, the rows end at 76 and the group at 80.
    group->DisplayRect.Bottom = item->DisplayRect.Bottom + (last ? 4 : m.Bottom);
  }
}

// Table: rows of one cell per header column, the columns taken in index order.
void TLvGridGridGroup::Rebuild(TLvGroup* previous, int32_t& runningIndex) {
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  const int32_t columns = header ? header->Columns().Count() : 0;
  TLvGroup* group = OwnerGroup();
  if (StartHeaderRows(previous, 0)) {
    const TMargins m = MarginsOf(group);
    const int32_t ch = CellHeight();
    int32_t y = group->DisplayRect.Top + m.Top, inGroup = 0, column = 0;
    // The column moves on for visible items only, so a hidden item leaves no gap and the next one
    // takes its column.
    for (int32_t i = 0; i < group->Items()->Count(); ++i) {
      TLvItem* item = group->Items()->Items(i);
      if (item->Visible() && columns > 0) {
        Number(group, item, inGroup, runningIndex);
        TLvColumn* c = header->Columns().Columns(column);
        // Cells follow the header column's own position and width, so moved columns carry their
        // cells along although they are filled in index order.
        const int32_t left = m.Left + c->DisplayRect.Left;
        item->DisplayRect = TRect(left, y, left + c->Width(), y + ch);
        // y goes down only when a row is full, so a partly filled row shares one y across its
        // cells.
        if (++column == columns) {
          column = 0;
          y += ch;
        }
      } else {
        // Without columns a visible item has no cell to stand in either.
        if (item->Visible())
          Number(group, item, inGroup, runningIndex);
        else
          Unnumber(item);
        item->DisplayRect = TRect(m.Left, y, m.Left, y);
      }
      // A hidden item in the middle of a row must not lift the group's bottom above that row.
      group->DisplayRect.Bottom = std::max(group->DisplayRect.Bottom, item->DisplayRect.Bottom + m.Bottom);
    }
  }
  ColumnCount = columns;
  // 7 visible items in 3 columns make 3 rows; without columns Rows answers 0 instead of dividing.
  RowCount = group ? Rows(group->VisibleCount(), columns) : 0;
}

TClass LvGridClass(int32_t viewKind) {
  switch (viewKind) {
    case lvkIcon: return TLvGridIconGroup::StaticClass();
    case lvkSmallIcon: return TLvGridSmallIconGroup::StaticClass();
    case lvkList: return TLvGridListGroup::StaticClass();
    case lvkReport: return TLvGridReportGroup::StaticClass();
    case lvkThumbnail: return TLvGridThumbnailGroup::StaticClass();
    case lvkTile: return TLvGridTileGroup::StaticClass();
    case lvkFilmStrip: return TLvGridFilmStripGroup::StaticClass();
    case lvkGrid: return TLvGridGridGroup::StaticClass();
    // An unknown view kind has no grid class, so callers have to be ready for null.
    default: return nullptr;
  }
}

void LvRebuildGroupLayouts(TLvOwnerListview* owner) {
  // Focus moves inside a rebuild may ask for another; the one running covers it.
  static thread_local bool running = false;
  TLvGroups* groups = GroupsOf(owner);
  if (!groups || running) return;
  running = true;
  // Clears the flag on any way out, exceptions included; left set, it would turn each later
  // rebuild on this thread into a no-op.
  TScopeExit done([] { running = false; });
  groups->VisibleList().Clear();
  TLvGroup* previous = nullptr;
  // One counter for all groups, which makes VisibleIndex unique across the list.
  int32_t runningIndex = 0;
  for (int32_t g = 0; g < groups->Count(); ++g) {
    TLvGroup* group = groups->Groups(g);
    if (TLvGridGroup* grid = group->Grid()) grid->Rebuild(previous, runningIndex);
    if (group->Visible()) groups->VisibleList().Add(group);
    // Hidden groups count as previous too: their rectangles are still placed and so hand the
    // starting position on.
    previous = group;
  }
}
