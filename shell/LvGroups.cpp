/*
 * Keeps a list view's groups and items in step with the owning list view, through which
 * notifications, default images and paint data, and class choices pass. A state change on a group
 * is first put to the owner where it has a say, then spread to the items and reported back. Grids
 * and views are built on demand and rebuilt when the owner's answer about the class changes, so
 * pointers to them should not be held across calls. The collection's searches walk groups in index
 * order and hit-test the display rectangles stored on groups and items, so those must be laid out
 * beforehand. Most paths tolerate a group with no owner.
 */
#include "shell/LvGroups.h"

#include <algorithm>

#include "platform/classes/streams.h"
#include "platform/com/oleacc.h"
#include "platform/rtl/scopeexit.h"
#include "shell/LvGrids.h"
#include "shell/LvGroupViews.h"
#include "shell/LvLayoutParams.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvStreamIO.h"

// ---------------------------------------------------------------- TLvGroup

TLvGroup::TLvGroup(TLvCollection* collection)
    : TLvCollectionItem(collection), items_(std::make_unique<TLvItems>(OwnerListview(), this)) {
  // The item list already exists here, so a CheckGained set off by this call finds an empty list.
  // Virtual calls made during construction reach TLvGroup's overrides, not those of a derived
  // class.
  SetChecked(true);
}

// Defined here because the header only forward-declares the grid and view classes, and unique_ptr
// needs the complete types to delete them.
TLvGroup::~TLvGroup() = default;

// Selection and focus are dropped while the items still exist, and the items go before the base
// class does its part. The grid, the visible list and the view are released last.
void TLvGroup::BeforeDestruction() {
  MarkDestroying();
  SetSelected(false);
  SetFocused(false);
  items_.reset();
  TLvCollectionItem::BeforeDestruction();
  grid_.reset();
  visibleItems_.Clear();
  view_.reset();
}

TClass TLvGroup::GetGridClass() {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? LvGridClass(owner->ViewKind()) : nullptr;
}

TClass TLvGroup::GetViewClass() { return TLvViewGroup::StaticClass(); }

// A null class ends with a null result: an existing grid fails the comparison and is dropped, and
// no new one is made. Any pointer from an earlier call dies when the class changes.
TLvGridGroup* TLvGroup::Grid() {
  TLvOwnerListview* owner = OwnerListview();
  TClass cls = nullptr;
  if (owner) owner->CustomClass(lvnGroupCustomGrid, this, cls);
  // A custom answer must be a grid that can be made.
  if (!cls || !cls->InheritsFrom(TLvGridGroup::StaticClass()) || !cls->Create) cls = GetGridClass();
  if (grid_ && grid_->ClassType() != cls) grid_.reset();
  if (!grid_ && cls && cls->Create) {
    grid_.reset(static_cast<TLvGridGroup*>(cls->Create(this)));
    // The owner's own cell copied onto itself would only freeze an
    // auto-size pair into the stored size.
    TLvCellSize* cell = owner ? owner->CellSize(owner->ViewKind()) : nullptr;
    if (cell && cell != grid_->CellSize()) grid_->SetCellSize(cell);
  }
  return grid_.get();
}

// The hit tests below use the result without a null check, so whatever GetViewClass returns must
// have a Create function. As with the grid, a change of class destroys the earlier view.
TLvViewGroup* TLvGroup::View() {
  TClass cls = nullptr;
  if (TLvOwnerListview* owner = OwnerListview()) owner->CustomClass(lvnGroupCustomView, this, cls);
  if (!cls || !cls->InheritsFrom(TLvViewGroup::StaticClass()) || !cls->Create) cls = GetViewClass();
  if (view_ && view_->ClassType() != cls) view_.reset();
  if (!view_) view_.reset(static_cast<TLvViewGroup*>(cls->Create(this)));
  return view_.get();
}

bool TLvGroup::CaptionHitTest(TPoint viewportPoint) { return View()->ZeroQueryWithArgumentA(viewportPoint) != 0; }
bool TLvGroup::SelectionHitTestRect(const TRect& viewportRect) {
  return View()->ZeroQueryWithArgumentB(viewportRect) != 0;
}
bool TLvGroup::SelectionHitTestPoint(TPoint viewportPoint) {
  return View()->ZeroQueryWithArgumentA(viewportPoint) != 0;
}

// Null when the group sits in a collection that is not a TLvGroups.
TLvGroups* TLvGroup::OwnerGroups() const { return dynamic_cast<TLvGroups*>(Collection()); }

TLvPaintInfoBasic* TLvGroup::GetDefaultPaintInfo() {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? owner->GroupPaintInfo() : nullptr;
}

// Null when the paint info is of another kind; callers then work with zero margins and treat the
// group as expandable.
TLvPaintInfoBaseGroup* TLvGroup::GroupPaintInfo() { return dynamic_cast<TLvPaintInfoBaseGroup*>(PaintInfo()); }

TCustomImageList* TLvGroup::GetDefaultImageList(int32_t) {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? owner->GroupImageList() : nullptr;
}

// The index counts within the visible list, not within Items(); an index out of range gives null.
TLvItem* TLvGroup::VisibleItem(int32_t index) const {
  return index >= 0 && index < visibleItems_.Count() ? static_cast<TLvItem*>(visibleItems_.Items(index)) : nullptr;
}

TLvItem* TLvGroup::ItemByPoint(TPoint viewPoint) const {
  if (!items_) return nullptr;
  for (int32_t i = 0; i < items_->Count(); ++i)
    if (items_->Items(i)->DisplayRect.Contains(viewPoint)) return items_->Items(i);
  return nullptr;
}

namespace {
struct TMarginSizes {
  int32_t Top = 0, Bottom = 0, Left = 0, Right = 0;
};
TMarginSizes MarginSizesOf(TLvPaintInfoBaseGroup* info) {
  if (!info) return {};
  // The values fill the struct by position, so their order must match the declaration: top,
  // bottom, left, right.
  return {info->MarginTop()->EffectiveSize(), info->MarginBottom()->EffectiveSize(),
          info->MarginLeft()->EffectiveSize(), info->MarginRight()->EffectiveSize()};
}
}  // namespace

// Nothing is clamped here. A group from 0 to 30 with a top margin of 25 and a bottom margin of 10
// gives top 25 and bottom 20.
TRect TLvGroup::BackgroundRect() {
  const TMarginSizes m = MarginSizesOf(GroupPaintInfo());
  return TRect(DisplayRect.Left + m.Left, DisplayRect.Top + m.Top, DisplayRect.Right - m.Right,
               DisplayRect.Bottom - m.Bottom);
}

// Clamps by moving the bottom and right edges only. The 25 to 20 example of BackgroundRect becomes
// 25 to 25, an empty rectangle that keeps its top left corner.
TRect TLvGroup::ClientRect() {
  TRect r = BackgroundRect();
  r.Bottom = std::max(r.Bottom, r.Top);
  r.Right = std::max(r.Right, r.Left);
  return r;
}

TRect TLvGroup::HeaderRect() {
  const TMarginSizes m = MarginSizesOf(GroupPaintInfo());
  if (m.Top == 0) return TRect();
  return TRect(DisplayRect.Left + m.Left, DisplayRect.Top, DisplayRect.Right - m.Right, DisplayRect.Top + m.Top);
}

TRect TLvGroup::FooterRect() {
  const TMarginSizes m = MarginSizesOf(GroupPaintInfo());
  if (m.Bottom == 0) return TRect();
  return TRect(DisplayRect.Left + m.Left, DisplayRect.Bottom - m.Bottom, DisplayRect.Right - m.Right,
               DisplayRect.Bottom);
}

// Does nothing when the state is unchanged or the paint info forbids expanding, which blocks
// collapsing too. Without an owner only the flag changes, as there is nobody to notify or lay out.
void TLvGroup::SetExpanded(bool value) {
  TLvPaintInfoBaseGroup* info = GroupPaintInfo();
  if (value == expanded_ || (info && !info->Expandable)) return;
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) {
    expanded_ = value;
    return;
  }
  owner->BeginUpdate();
  // Ends the update on every way out of the function, so the BeginUpdate above stays paired even
  // if a notification throws.
  TScopeExit done([&] { owner->EndUpdate(true); });
  if (owner->HandleAllocated())
    win::NotifyWinEvent(win::EVENT_OBJECT_STATECHANGE, owner->Handle(), win::OBJID_CLIENT, win::CHILDID_SELF);
  // Set before the owner is notified and the groups are rebuilt, so both see the new state through
  // Expanded().
  expanded_ = value;
  owner->Notify(value ? lvnGroupExpand : lvnGroupCollapse, this);
  owner->RebuildGroups(true);
}

bool TLvGroup::MayChangeSelection(bool) { return AskOwner(lvnGroupSelectionChanging); }

bool TLvGroup::MayChangeVisibility(bool) { return AskOwner(lvnGroupVisibilityChanging); }

void TLvGroup::Freeing() { TellOwner(lvnGroupFreeing); }

// Checks only the visible items, whereas CheckLost unchecks hidden ones as well. Checking and then
// unchecking a group therefore also clears hidden items that were checked on their own.
void TLvGroup::CheckGained() {
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i)
      if (items_->Items(i)->Visible()) items_->Items(i)->SetChecked(true);
  Invalidate(false);
}

void TLvGroup::CheckLost() {
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i) items_->Items(i)->SetChecked(false);
  Invalidate(false);
}

void TLvGroup::EnableGained() {
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i) items_->Items(i)->SetEnabled(true);
  Invalidate(false);
}

void TLvGroup::EnableLost() {
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i) items_->Items(i)->SetEnabled(false);
  Invalidate(false);
}

void TLvGroup::HotTrackingGained(TPoint mousePos) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyHotTrack(lvnGroupHotTrack, this, true, mousePos);
  Invalidate(true);
}

void TLvGroup::HotTrackingLost(TPoint) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyHotTrack(lvnGroupHotTrack, this, false, TPoint{0, 0});
  Invalidate(true);
}

void TLvGroup::SelectionGained() { TellOwner(lvnGroupSelectionChanged); }

void TLvGroup::SelectionLost() { TellOwner(lvnGroupSelectionChanged); }

// The owner hears of the change before the items are shown; VisibilityLost runs the other way
// round and hides the items first.
void TLvGroup::VisibilityGained() {
  TellOwner(lvnGroupVisibilityChanged);
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i) items_->Items(i)->SetVisible(true);
}

void TLvGroup::VisibilityLost() {
  if (items_)
    for (int32_t i = 0; i < items_->Count(); ++i) items_->Items(i)->SetVisible(false);
  TellOwner(lvnGroupVisibilityChanged);
}

void TLvGroup::Initialize() { TellOwner(lvnGroupInitialize); }

// The base data comes first, then the items, then whatever the owner adds. LoadFromStream reads in
// this same order, so a change to one needs the same change in the other.
void TLvGroup::SaveToStream(TStream* stream, int32_t version) {
  TLvCollectionItem::SaveToStream(stream, version);
  items_->WriteItems(stream);
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnGroupSaveToStream, this, stream, version);
}

void TLvGroup::LoadFromStream(TStream* stream, int32_t& version) {
  TLvCollectionItem::LoadFromStream(stream, version);
  // Reading the items clears the old ones first.
  if (!items_) items_ = std::make_unique<TLvItems>(OwnerListview(), this);
  items_->ReadItems(stream);
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnGroupLoadFromStream, this, stream, version);
}

// ---------------------------------------------------------------- variants

void TLvGroupTaskPanel::SetExpanded(bool value) {
  TLvBaseGroupStored::SetExpanded(value);
  // Asks Expanded() instead of using value, because the base call may have refused the change. A
  // collapsed panel gets height 0 while height_ keeps the size to return to.
  if (TaskPanel && OnSizeControl) OnSizeControl(TaskPanel, Expanded() ? height_ : 0);
}

void TLvGroupTaskPanel::SetHeight(int32_t value) {
  if (value == height_) return;
  height_ = value;
  if (TLvOwnerListview* owner = OwnerListview()) owner->RebuildGroups(true);
}

void TLvGroupTaskPanel::LoadFromStream(TStream* stream, int32_t& version) {
  TLvBaseGroupStored::LoadFromStream(stream, version);
  // The height follows everything the base class reads, matching SaveToStream. It goes straight
  // into the field, so loading does not trigger the rebuild that SetHeight does.
  height_ = LvReadInteger(stream);
}

void TLvGroupTaskPanel::SaveToStream(TStream* stream, int32_t version) {
  TLvBaseGroupStored::SaveToStream(stream, version);
  LvWriteInteger(stream, height_);
}

// ---------------------------------------------------------------- TLvGroups

TLvGroups::TLvGroups(TLvOwnerListview* owner) : TLvCollection(owner) {
  SetElementClass(TLvGroupStored::StaticClass());
}

// Groups() casts elements to TLvGroup without checking, so each element class must derive from it.
TClass TLvGroups::ElementBaseClass() const { return TLvGroup::StaticClass(); }

TLvGroup* TLvGroups::FirstGroup(bool visibleOnly) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (!visibleOnly || Groups(i)->Visible()) return Groups(i);
  return nullptr;
}

TLvGroup* TLvGroups::LastGroup(bool visibleOnly) const {
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (!visibleOnly || Groups(i)->Visible()) return Groups(i);
  return nullptr;
}

// The search type is compared as a whole, not bit by bit. Combining visible (1) and initialized
// (2) gives 3, which lands in the default branch and matches every item.
bool TLvGroups::Matches(TLvItem* item, int32_t searchType) const {
  switch (searchType) {
    case LvSearchVisible:
      return item->Visible();
    case LvSearchInitialized:
      return item->Initialized();
    case LvSearchFiltered: {
      TLvOwnerListview* owner = OwnerListview();
      return item->Visible() && (!owner || owner->ItemFilter(item));
    }
    default:
      return true;
  }
}

// Looks into collapsed and disabled groups too, unlike NavigateItem, so the item found may be one
// that navigation would skip.
TLvItem* TLvGroups::FirstItem(int32_t searchType) const {
  for (int32_t g = 0; g < Count(); ++g) {
    TLvItems* items = Groups(g)->Items();
    for (int32_t i = 0; items && i < items->Count(); ++i)
      if (Matches(items->Items(i), searchType)) return items->Items(i);
  }
  return nullptr;
}

TLvItem* TLvGroups::LastItem(int32_t searchType) const {
  for (int32_t g = Count() - 1; g >= 0; --g) {
    TLvItems* items = Groups(g)->Items();
    // A group without an item list starts at -1, so the loop body never runs.
    for (int32_t i = items ? items->Count() - 1 : -1; i >= 0; --i)
      if (Matches(items->Items(i), searchType)) return items->Items(i);
  }
  return nullptr;
}

// Finds the next match after the item in the given direction, passing over collapsed or disabled
// groups, and does not wrap round. With groups of 3 and 2 items, going forward from index 2 of the
// first starts at 3, runs out, and continues at index 0 of the second. Going backwards from there
// starts at -1 and continues at index 2 of the first.
TLvItem* TLvGroups::NavigateItem(TLvItem* item, int32_t searchType, bool backwards) const {
  if (!item || !item->OwnerGroup()) return nullptr;
  const int32_t step = backwards ? -1 : 1;
  int32_t g = IndexOf(item->OwnerGroup());
  int32_t i = item->Index() + step;
  while (g >= 0 && g < Count()) {
    TLvGroup* group = Groups(g);
    TLvItems* items = group->Items();
    if (group->Expanded() && group->Enabled() && items) {
      for (; i >= 0 && i < items->Count(); i += step)
        if (Matches(items->Items(i), searchType)) return items->Items(i);
    }
    g += step;
    if (g >= 0 && g < Count()) {
      TLvItems* next = Groups(g)->Items();
      i = backwards ? (next ? next->Count() - 1 : -1) : 0;
    }
  }
  return nullptr;
}

// Skips hidden and disabled groups; GroupAtPoint tests the rectangle alone.
TLvGroup* TLvGroups::GroupByPoint(TPoint viewPoint) const {
  for (int32_t g = 0; g < Count(); ++g)
    if (Groups(g)->Visible() && Groups(g)->Enabled() && Groups(g)->DisplayRect.Contains(viewPoint))
      return Groups(g);
  return nullptr;
}

TLvGroup* TLvGroups::GroupAtPoint(TPoint viewPoint) const {
  for (int32_t g = 0; g < Count(); ++g)
    if (Groups(g)->DisplayRect.Contains(viewPoint)) return Groups(g);
  return nullptr;
}

// Only the first matching group is searched, so a point over its empty space gives null.
TLvItem* TLvGroups::ItemByPoint(TPoint viewPoint) const {
  TLvGroup* group = GroupByPoint(viewPoint);
  return group ? group->ItemByPoint(viewPoint) : nullptr;
}

int32_t TLvGroups::ItemCount() const {
  int32_t n = 0;
  for (int32_t g = 0; g < Count(); ++g) n += Groups(g)->Items() ? Groups(g)->Items()->Count() : 0;
  return n;
}

// Spans from the origin to the bottom right corner of the last visible group; the other groups'
// widths are not compared.
TRect TLvGroups::ViewRect() {
  auto* last = static_cast<TLvGroup*>(LastVisible());
  return last ? TRect(0, 0, last->DisplayRect.Right, last->DisplayRect.Bottom) : TRect();
}

// The index counts visible groups only, so it differs from the Groups() index once a group before
// it is hidden.
TLvGroup* TLvGroups::VisibleGroups(int32_t index) {
  return index >= 0 && index < VisibleCount() ? static_cast<TLvGroup*>(VisibleList().Items(index)) : nullptr;
}
