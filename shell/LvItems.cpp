/*
 * Gives list-view items their shared behaviour and the three data variants their less trivial
 * accessors. An item leaves areas, painting and hit tests to a view object that it owns and
 * exchanges when the wanted class changes. A state change passes through a MayChange method for
 * permission and a Gained or Lost method for its effects: owner bookkeeping, notification and
 * repainting. Repainting and scrolling both start from ViewBounds, so they agree on how far an
 * item reaches. Once destruction is marked, ViewBounds and the Lost methods that repaint avoid
 * measuring or painting through the view.
 */
#include "shell/LvItems.h"

#include "platform/classes/streams.h"
#include "shell/LvColumns.h"
#include "shell/LvGrids.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvStreamIO.h"

// ---------------------------------------------------------------- TLvItem

TLvItem::TLvItem(TLvCollection* collection) : TLvCollectionItem(collection) {}

// Defined here because view_ is a unique_ptr to a class the header only declares; deleting it
// needs the full type from LvItemViews.h.
TLvItem::~TLvItem() = default;

// Without an owner the kind is passed as -1, so LvItemViewClass still supplies a class for View to
// make.
TClass TLvItem::GetViewClass() {
  TLvOwnerListview* owner = OwnerListview();
  return LvItemViewClass(owner ? owner->ViewKind() : -1);
}

// The item keeps ownership of the result. A later call may replace the object when the owner's
// view kind or custom answer changes, so callers should not hold the pointer.
TLvViewItem* TLvItem::View() {
  TClass cls = nullptr;
  if (TLvOwnerListview* owner = OwnerListview()) owner->CustomClass(lvnItemCustomView, this, cls);
  // A custom answer must be a view that can be made.
  if (!cls || !cls->InheritsFrom(TLvViewItem::StaticClass()) || !cls->Create) cls = GetViewClass();
  // The comparison is for the exact class: a view of an ancestor or descendant class is replaced
  // too.
  if (view_ && view_->ClassType() != cls) view_.reset();
  // The cast needs a class descending from TLvViewItem. A custom answer was checked for that
  // above; an override of GetViewClass has to keep to it.
  if (!view_) view_.reset(static_cast<TLvViewItem*>(cls->Create(this)));
  return view_.get();
}

// The record is cleared first, so nothing from an earlier use of areas survives. The caption that
// the view fills in is dropped here.
void TLvItem::ItemRectArray(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas) {
  areas = TLvRectArrayObject{};
  std::string caption;
  if (TLvViewItem* view = View()) view->ComputeAreas(this, column, areas, caption, canvas);
}

bool TLvItem::HitTestPoint(TPoint viewportPoint) { return View()->HitsPoint(this, viewportPoint, false); }
bool TLvItem::CaptionHitTest(TPoint viewportPoint) { return View()->HitsCaption(this, viewportPoint); }
bool TLvItem::SelectionHitTestRect(const TRect& viewportRect, bool strict) {
  return View()->HitsRect(this, viewportRect, strict);
}
bool TLvItem::SelectionHitTestPoint(TPoint viewportPoint, bool strict) {
  return View()->HitsPoint(this, viewportPoint, strict);
}

namespace {
// With 3 columns, visible index 7 gives 7 % 3 = 1. The test of count also keeps the modulo from
// dividing by zero.
int32_t PosIn(TLvItem* item, int32_t count) {
  if (!item->Visible() || count < 1 || item->VisibleIndexInGroup < 0) return -1;
  return item->VisibleIndexInGroup % count;
}
}  // namespace

// A missing group or grid counts as 0 columns, which PosIn turns into -1.
int32_t TLvItem::ColumnPos() {
  TLvGridGroup* grid = OwnerGroup() ? OwnerGroup()->Grid() : nullptr;
  return PosIn(this, grid ? grid->ColumnCount : 0);
}

int32_t TLvItem::RowPos() {
  TLvGridGroup* grid = OwnerGroup() ? OwnerGroup()->Grid() : nullptr;
  return PosIn(this, grid ? grid->RowCount : 0);
}

void TLvItem::Paint(TCanvas* canvas, const TRect& rect, bool forceHighlight, TLvColumn* column) {
  View()->Draw(this, column, forceHighlight, rect, canvas);
}

// The cast gives null when the collection is not a TLvItems, and OwnerGroup then returns null as
// well.
TLvItems* TLvItem::OwnerItems() const { return dynamic_cast<TLvItems*>(Collection()); }

TLvGroup* TLvItem::OwnerGroup() const { return OwnerItems() ? OwnerItems()->OwnerGroup() : nullptr; }

TLvPaintInfoBasic* TLvItem::GetDefaultPaintInfo() {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? owner->ItemPaintInfo() : nullptr;
}

TCustomImageList* TLvItem::StateImageList() {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? owner->StateImageList() : nullptr;
}

// The order matters. Marking comes first, so the Lost methods set off by later steps see
// Destroying. The owner then drops its references, anchor and focus, and the item is hidden before
// the inherited teardown. The view goes last.
void TLvItem::BeforeDestruction() {
  MarkDestroying();
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->ReleaseReferences(this);
    if (owner->AnchorItem() == this) owner->SetAnchorItem(nullptr);
    if (owner->FocusedItem() == this) owner->SetFocusedItem(nullptr);
  }
  SetVisible(false);
  TLvCollectionItem::BeforeDestruction();
  if (TLvOwnerListview* owner = OwnerListview()) owner->LeaveSelectionGroup(this);
  view_.reset();
}

// A disabled item refuses without the owner being asked.
bool TLvItem::MayChangeCheck(bool) { return Enabled() && AskOwner(lvnItemCheckChanging); }

bool TLvItem::MayChangeEnable(bool) { return AskOwner(lvnItemEnableChanging); }

bool TLvItem::MayChangeFocus(bool) { return AskOwner(lvnItemFocusChanging); }

bool TLvItem::MayChangeSelection(bool) { return AskOwner(lvnItemSelectionChanging); }

// An item cannot be shown while its group is hidden. Hiding it is left to the owner's answer
// alone.
bool TLvItem::MayChangeVisibility(bool value) {
  TLvGroup* group = OwnerGroup();
  if (value && group && !group->Visible()) return false;
  return AskOwner(lvnItemVisibilityChanging);
}

void TLvItem::Freeing() { TellOwner(lvnItemFreeing); }

void TLvItem::GhostedGained() {
  if (!Destroying()) Invalidate(false);
}

void TLvItem::GhostedLost() {
  if (!Destroying()) Invalidate(false);
}

// The count changes before the notification, so a handler reads the new total. CheckLost takes
// back the same 1; the two must stay paired.
void TLvItem::CheckGained() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->ChangeCheckedCount(1);
    owner->Notify(lvnItemCheckChanged, this);
  }
  Invalidate(false);
}

void TLvItem::CheckLost() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->ChangeCheckedCount(-1);
    owner->Notify(lvnItemCheckChanged, this);
  }
  if (!Destroying()) Invalidate(false);
}

void TLvItem::EnableGained() {
  TellOwner(lvnItemEnableChanged);
  Invalidate(false);
}

// Besides repainting, a disabled item gives up its place in its selection group.
void TLvItem::EnableLost() {
  TellOwner(lvnItemEnableChanged);
  Invalidate(false);
  if (TLvOwnerListview* owner = OwnerListview()) owner->LeaveSelectionGroup(this);
}

// Where group selections are drawn, a focus change can alter more than this item, so they are
// rebuilt and the whole window is repainted.
void TLvItem::FocusGained() {
  TLvOwnerListview* owner = OwnerListview();
  if (owner) {
    owner->Notify(lvnItemFocusChanged, this);
    owner->SetFocusedItem(this);
  }
  Invalidate(false);
  if (owner && owner->DrawsGroupSelections()) {
    owner->RebuildGroupSelections();
    owner->InvalidateWindow();
  }
}

void TLvItem::FocusLost() {
  TLvOwnerListview* owner = OwnerListview();
  if (owner) {
    // Cleared only while it still names this item; focus that has already moved to another item
    // must not be lost.
    if (owner->FocusedItem() == this) owner->SetFocusedItem(nullptr);
    owner->Notify(lvnItemFocusChanged, this);
  }
  if (Destroying()) return;
  // Painted once more as focused, so the old focus frame's area is repainted.
  Put(lsFocused, true);
  // The bounds are taken during this call, so the flag has to be set now and can be dropped
  // directly afterwards.
  Invalidate(false);
  Put(lsFocused, false);
  if (owner && owner->DrawsGroupSelections()) owner->InvalidateWindow();
}

void TLvItem::HotTrackingGained(TPoint mousePos) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyHotTrack(lvnItemHotTrack, this, true, mousePos);
  Invalidate(true);
}

// The position is ignored; the owner gets 0, 0 along with false for the lost state.
void TLvItem::HotTrackingLost(TPoint) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyHotTrack(lvnItemHotTrack, this, false, TPoint{0, 0});
  Invalidate(true);
}

void TLvItem::InvalidateSelection() {
  TLvOwnerListview* owner = OwnerListview();
  if (owner && owner->DrawsGroupSelections()) {
    owner->RebuildGroupSelections();
    owner->InvalidateWindow();
  } else {
    Invalidate(false);
  }
}

// The selection is counted before the owner is notified, so handlers see the updated count.
void TLvItem::SelectionGained() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->CountSelection(this, true);
    owner->Notify(lvnItemSelectionChanged, this);
  }
  InvalidateSelection();
}

void TLvItem::SelectionLost() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->CountSelection(this, false);
    owner->Notify(lvnItemSelectionChanged, this);
  }
  if (!Destroying()) InvalidateSelection();
}

// The groups are rebuilt before the notification, so a handler finds the layout with the item
// already in place.
void TLvItem::VisibilityGained() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->RebuildGroups(false);
    owner->Notify(lvnItemVisibilityChanged, this);
  }
}

void TLvItem::VisibilityLost() {
  if (TLvOwnerListview* owner = OwnerListview()) {
    owner->RebuildGroups(false);
    owner->Notify(lvnItemVisibilityChanged, this);
    owner->LeaveSelectionGroup(this);
  }
}

// The owner is told first; during its handler the item does not yet carry lsInitialized.
void TLvItem::Initialize() {
  TellOwner(lvnItemInitialize);
  Put(lsInitialized, true);
}

// Gives the area to repaint or scroll to, in view coordinates. Without an owner, the view is asked
// with a null column and canvas.
TRect TLvItem::ViewBounds() {
  // An item being torn down makes no new view.
  if (Destroying()) return DisplayRect;
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  TLvRectArrayObject areas;
  ItemRectArray(header ? header->FirstVisibleColumn() : nullptr, owner ? owner->Canvas() : nullptr, areas);
  // A focused icon caption shows every line and may reach past the cell.
  TRect bounds;
  // With a display rectangle from 0 to 80 vertically and a repaint area from 0 to 120, the result
  // reaches 120. An empty repaint area leaves the display rectangle as it is.
  UnionRect(bounds, areas.FocusRepaintArea, DisplayRect);
  return bounds;
}

// The display rectangle is tested against the client area before ViewBounds is called, so an item
// outside it costs no measuring.
void TLvItem::Invalidate(bool immediateUpdate) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !owner->CanInvalidate()) return;
  TRect meet;
  if (!IntersectRect(meet, LvClientRectToView(owner, owner->ClientRect(), true), DisplayRect)) return;
  owner->InvalidateRect(LvViewRectToClient(owner, ViewBounds(), true), immediateUpdate);
}

// Nothing scrolls when the bounds already lie wholly in view. Otherwise position picks the edge to
// align: 0 top left, 1 centre, 2 bottom right, 3 a shorter vertical move to the nearer edge.
void TLvItem::MakeVisible(int32_t position) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !Visible()) return;
  const TRect bounds = ViewBounds();
  const TRect view = LvClientRectInViewCoordinates(owner);
  if (bounds.Left >= view.Left && bounds.Right <= view.Right && bounds.Top >= view.Top &&
      bounds.Bottom <= view.Bottom)
    return;
  switch (position) {
    case 0:
      owner->SetOffsetY(bounds.Top);
      owner->SetOffsetX(bounds.Left);
      break;
    case 1:
      // The item's centre on the centre of the area below the header.
      owner->SetOffsetY((bounds.Top + bounds.Bottom) / 2 - view.Height() / 2);
      // Bounds from 300 to 400 in a view 200 wide give 350 - 100 = 250.
      owner->SetOffsetX((bounds.Left + bounds.Right) / 2 - view.Width() / 2);
      break;
    case 2:
      // A bottom at 900 in a view 400 high gives offset 500, which puts the item's last line on
      // the view's lower edge.
      owner->SetOffsetY(bounds.Bottom - view.Height());
      owner->SetOffsetX(bounds.Right - view.Width());
      break;
    case 3:
      // With the view at 100 to 500 and the item at 480 to 560, the offset becomes 160. The bottom
      // is tested first, so an item reaching past both edges is aligned by its bottom.
      if (bounds.Bottom > view.Bottom)
        owner->SetOffsetY(bounds.Bottom - view.Height());
      else if (bounds.Top < view.Top)
        owner->SetOffsetY(bounds.Top);
      // Sideways the left edge is aligned whichever side sticks out, so the start of a wide item
      // shows.
      if (bounds.Right > view.Right || bounds.Left < view.Left) owner->SetOffsetX(bounds.Left);
      break;
    default:
      break;
  }
}

// The owner's data follows the item's own, in the order SaveToStream writes it. A handler must
// read exactly what it wrote, or whatever comes next in the stream is misread.
void TLvItem::LoadFromStream(TStream* stream, int32_t& version) {
  TLvCollectionItem::LoadFromStream(stream, version);
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnItemLoadFromStream, this, stream, version);
}

void TLvItem::SaveToStream(TStream* stream, int32_t version) {
  TLvCollectionItem::SaveToStream(stream, version);
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnItemSaveToStream, this, stream, version);
}

// Without an owner, doDefault keeps the caller's value.
void TLvItem::ThumbnailDraw(TCanvas* canvas, const TRect& rect, TLvAlphaBlender* blender, bool& doDefault) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->DataThumbnailDraw(this, canvas, rect, blender, doDefault);
}

// ---------------------------------------------------------------- variants

void TLvItemStored::SetStateImageIndexes(int32_t column, int32_t value) {
  helper_.SetStateImageIndex(column, value);
  Invalidate(false);
}

// The key stays 0 without an owner or when the owner's answer leaves it untouched.
int32_t TLvItemVirtual::GetGroupKey(int32_t column) {
  int32_t key = 0;
  if (TLvOwnerListview* owner = OwnerListview()) owner->DataGetGroupKey(this, column, key);
  return key;
}

void TLvItemVirtual::SetGroupKey(int32_t column, int32_t value) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->DataSetGroupKey(this, column, value);
}

// A null answer for the column falls back to the owner's common state image list.
TCustomImageList* TLvItemVirtual::GetStateImageList(int32_t column) {
  TCustomImageList* list = nullptr;
  if (TLvOwnerListview* owner = OwnerListview()) owner->DataGetStateImageList(this, column, list);
  return list ? list : StateImageList();
}

// A data object without IListChecksSource reads as unchecked.
bool TLvItemInterfaced::GetChecked() {
  auto source = LvQuery<IListChecksSource>(DataInterface(), IID_IListChecksSource);
  return source && source->GetChecked(0);
}

// Writes straight to the source, so the repaint has to be requested here. Without the interface
// nothing is stored or repainted.
void TLvItemInterfaced::SetChecked(bool value) {
  auto source = LvQuery<IListChecksSource>(DataInterface(), IID_IListChecksSource);
  if (!source) return;
  source->SetChecked(0, value);
  Invalidate(false);
}

int32_t TLvItemInterfaced::GetGroupKey(int32_t column) {
  auto source = LvQuery<IListGroupKeySource>(DataInterface(), IID_IListGroupKeySource);
  return source ? int32_t(source->GetGroupKey(column)) : 0;
}

// Writing uses a separate interface, so a source can offer keys without accepting them. The key
// travels unsigned: -1 goes out as 0xFFFFFFFF, and the cast in GetGroupKey makes it -1 again.
void TLvItemInterfaced::SetGroupKey(int32_t column, int32_t value) {
  if (auto target = LvQuery<IListGroupKeyTarget>(DataInterface(), IID_IListGroupKeyTarget))
    target->SetGroupKey(column, uint32_t(value));
}

TCustomImageList* TLvItemInterfaced::GetStateImageList(int32_t column) {
  auto source = LvQuery<IListStateImageListSource>(DataInterface(), IID_IListStateImageListSource);
  TCustomImageList* list = source ? source->GetStateImageList(column) : nullptr;
  return list ? list : StateImageList();
}

// Replaces the inherited method, so the owner is not asked to draw. Without a thumbnail source,
// doDefault stays as the caller set it.
void TLvItemInterfaced::ThumbnailDraw(TCanvas* canvas, const TRect& rect, TLvAlphaBlender* blender,
                                      bool& doDefault) {
  if (auto source = LvQuery<IListThumbnailSource>(DataInterface(), IID_IListThumbnailSource))
    source->ThumbnailDraw(canvas, rect, blender, doDefault);
}
