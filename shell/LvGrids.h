// The grid layouts of list-view groups: each group owns one, of the kind of
// the owner's view, which places the group and its items (the cells),
// numbers the visible items, counts columns and rows, finds an item's
// neighbour for the keyboard and the drop position for a point.
//
// The owner lays its groups out in order (LvRebuildGroupLayouts), handing each
// grid the group laid out before it: groups stack downwards, except in the
// list and film-strip kinds, where they stand side by side.
//
//   rows (icon, small icon,      columns (list,        report rows     table (grid)
//   thumbnail, tile)             film strip)
//   +--+--+--+--+                +--+--+--+             +-----------+   +---+-----+--+
//   | 0| 1| 2| 3|                | 0| 3| 6|             | 0         |   | 0 |  1  | 2|
//   | 4| 5| 6| 7|                | 1| 4|  |             | 1         |   | 3 |  4  |  |
//   | 8| 9|                      | 2| 5|  |             | 2         |   +---+-----+--+
//
// Margins are the group margins' effective sizes. A hidden item keeps a cell
// at the pen position, of zero width (zero height in report rows), so hit
// tests never find it, and its index in the group is -1.
#pragma once

#include <cstdint>

#include "shell/LvCollection.h"

class TLvCellSize;
class TLvGroup;
class TLvGroups;
class TLvItem;

// Directions of AdjacentItem.
enum TLvAdjacent : int32_t { ladLeft, ladRight, ladUp, ladDown, ladPageDown, ladPageUp };
// Layout directions: columns filled top to bottom, rows left to right, one item or cell row per row.
enum TLvLayoutDirection : uint8_t { lldColumns, lldRows, lldReport };

class TLvGridGroup : public TLvOwnedPersistent {
  DX_CLASS(TLvGridGroup, TLvOwnedPersistent)
public:
  TLvGridGroup(TLvOwnerListview* owner, TLvGroup* group, TLvLayoutDirection direction = lldRows)
      : TLvOwnedPersistent(owner), direction_(direction), group_(group) {}

  int32_t ColumnCount = 0;
  int32_t RowCount = 0;
  TLvLayoutDirection LayoutDirection() const { return direction_; }
  TLvGroup* OwnerGroup() const { return group_; }

  // The neighbour of a visible item (null for null); an invisible item fails
  // the assertion "Can not find TLvGroups.AdjacentItem of an Invisible Item".
  virtual TLvItem* AdjacentItem(TLvItem* item, int32_t direction);
  // The owner's cell size of the grid's kind.
  virtual TLvCellSize* CellSize() = 0;
  // The columns of cells that fit in width between the group's side margins.
  virtual int32_t ColumnsForWidth(TLvGroup* group, int32_t width);
  virtual int32_t InnerSpace() { return 0; }
  virtual int32_t LeadingSpace() { return 0; }
  // With the cell's auto-size flag: its auto-size width fits the visible item
  // with the longest caption (the first of equal length).
  virtual void AutoSizeCells();
  // Copies the cell size into the owner's cell of the grid's kind.
  virtual void SetCellSize(TLvCellSize* cell);
  // The drop position for a point: the group under it and the collection
  // index before which a dragged item goes (-1 over no item).
  virtual void InsertionIndexAt(TPoint viewPoint, TLvGroup*& group, int32_t& index);
  // Lays the group out after previous (null for the first group) and moves
  // runningIndex past the group's visible items.
  virtual void Rebuild(TLvGroup* previous, int32_t& runningIndex);

protected:
  // The owner's cell size of a view kind.
  TLvCellSize* OwnerCell(int32_t viewKind);
  int32_t CellWidth();
  int32_t CellHeight();
  // The kinds' neighbour searches.
  TLvItem* RowsAdjacent(TLvItem* item, int32_t direction);
  TLvItem* ColumnsAdjacent(TLvItem* item, int32_t direction);
  TLvItem* ReportAdjacent(TLvItem* item, int32_t direction);
  // One line of per items back or on, across groups.
  TLvItem* StepAcross(TLvItem* item, int32_t per, bool forward);
  // Left and right along the visible items, across groups.
  TLvItem* SideStep(TLvItem* item, bool forward);
  // The common start of report rows and the table; true for an open group.
  bool StartHeaderRows(TLvGroup* previous, int32_t firstTop);
  // The caption of the focused item may hang below its cell.
  void GrowForCaptionOverhang();
  // A hidden group's items lose the selection and the focus.
  void ReleaseHiddenGroup();
  // A shown group that is not open passes the focus on.
  void PassFocusOn();

private:
  TLvLayoutDirection direction_;
  TLvGroup* group_;
};

// The makers the group uses for its grid classes.
TLvOwnerListview* LvGridOwnerOf(TObject* group);
TLvGroup* LvGridGroupOf(TObject* group);
template <class T>
TObject* LvMakeGrid(TObject* group) {
  return new T(LvGridOwnerOf(group), LvGridGroupOf(group));
}

#define DX_LV_GRID(Self, Parent)                          \
  DX_CLASS_WITH_FACTORY(Self, Parent, &LvMakeGrid<Self>) \
public:                                                   \
  using Parent::Parent;

class TLvGridIconGroup : public TLvGridGroup {
  DX_LV_GRID(TLvGridIconGroup, TLvGridGroup)
  TLvCellSize* CellSize() override;
  void AutoSizeCells() override {}
};

class TLvGridSmallIconGroup : public TLvGridGroup {
  DX_LV_GRID(TLvGridSmallIconGroup, TLvGridGroup)
  TLvCellSize* CellSize() override;
};

class TLvGridThumbnailGroup : public TLvGridGroup {
  DX_LV_GRID(TLvGridThumbnailGroup, TLvGridGroup)
  TLvCellSize* CellSize() override;
  void AutoSizeCells() override {}
};

class TLvGridTileGroup : public TLvGridGroup {
  DX_LV_GRID(TLvGridTileGroup, TLvGridGroup)
  TLvCellSize* CellSize() override;
  void InsertionIndexAt(TPoint, TLvGroup*&, int32_t&) override {}
};

class TLvGridListGroup : public TLvGridGroup {
  DX_CLASS_WITH_FACTORY(TLvGridListGroup, TLvGridGroup, &LvMakeGrid<TLvGridListGroup>)
public:
  TLvGridListGroup(TLvOwnerListview* owner, TLvGroup* group) : TLvGridGroup(owner, group, lldColumns) {}
  TLvCellSize* CellSize() override;
  TLvItem* AdjacentItem(TLvItem* item, int32_t direction) override;
  void InsertionIndexAt(TPoint, TLvGroup*&, int32_t&) override {}
  void Rebuild(TLvGroup* previous, int32_t& runningIndex) override;
};

class TLvGridFilmStripGroup : public TLvGridListGroup {
  DX_LV_GRID(TLvGridFilmStripGroup, TLvGridListGroup)
  TLvCellSize* CellSize() override;
  void AutoSizeCells() override {}
};

class TLvGridReportGroup : public TLvGridGroup {
  DX_CLASS_WITH_FACTORY(TLvGridReportGroup, TLvGridGroup, &LvMakeGrid<TLvGridReportGroup>)
public:
  TLvGridReportGroup(TLvOwnerListview* owner, TLvGroup* group) : TLvGridGroup(owner, group, lldReport) {}
  TLvCellSize* CellSize() override;
  TLvItem* AdjacentItem(TLvItem* item, int32_t direction) override;
  void InsertionIndexAt(TPoint, TLvGroup*&, int32_t&) override {}
  void Rebuild(TLvGroup* previous, int32_t& runningIndex) override;
};

class TLvGridGridGroup : public TLvGridGroup {
  DX_CLASS_WITH_FACTORY(TLvGridGridGroup, TLvGridGroup, &LvMakeGrid<TLvGridGridGroup>)
public:
  TLvGridGridGroup(TLvOwnerListview* owner, TLvGroup* group) : TLvGridGroup(owner, group, lldReport) {}
  TLvCellSize* CellSize() override;
  // Only a TLvCellGrid; anything else raises EInvalidCast.
  void SetCellSize(TLvCellSize* cell) override;
  void Rebuild(TLvGroup* previous, int32_t& runningIndex) override;
};

#undef DX_LV_GRID

// The grid class of a view kind; null for any other value.
TClass LvGridClass(int32_t viewKind);

// Lays out every group of the owner in order, each after the one before,
// numbering the visible items across groups, and refills the collection's
// list of visible groups. A rebuild asked for while one runs is left out.
void LvRebuildGroupLayouts(TLvOwnerListview* owner);
