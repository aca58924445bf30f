/*
 * Runs the selection, focus and scrolling of a list view and answers questions about its view kind
 * and header. Items report a gained or lost selection to the selection manager, which counts them
 * and holds the change notice back while a batch is open. The scroll manager takes the laid-out
 * extent, clamps the offsets to it and fits the window's scroll bars, which can make the owner lay
 * out again; a flag stops that from recursing. Batches and rebuild locks are counters, so a begin
 * must be paired with its end. The remaining functions keep painting off the header and blend
 * bitmaps.
 */
#include "shell/LvServices.h"

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "platform/vcl/graphics.h"
#include "shell/LvColumns.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvItems.h"

// ---------------------------------------------------------------- TLvSelectionManager

TLvColumn* TLvSelectionManager::FocusedColumn() {
  // The query can therefore change state: the first call may set the focus on a column and repaint
  // it.
  if (!focusedColumn_)
    if (TLvHeader* header = owner_->Header()) SetFocusedColumn(header->FirstColumn());
  return focusedColumn_;
}

void TLvSelectionManager::SetFocusedColumn(TLvColumn* column) {
  if (column == focusedColumn_) return;
  // The field changes before the columns are told, so code they call back into already sees the
  // new column. The new column gains its focus before the old one loses it.
  TLvColumn* old = std::exchange(focusedColumn_, column);
  if (column) {
    column->SetFocused(true);
    column->Invalidate(true);
  }
  if (old) {
    old->SetFocused(false);
    old->Invalidate(true);
  }
}

void TLvSelectionManager::SetFocusedItem(TLvItem* item) {
  if (!item) {
    // Clearing does not ask whether the old item agreed: the manager has no focused item from here
    // on.
    if (TLvItem* old = std::exchange(focused_, nullptr)) old->SetFocused(false);
    return;
  }
  // A hidden or disabled item is ignored and the present focus stays.
  if (!item->Visible() || !item->Enabled() || item == focused_) return;
  if (TLvItem* old = focused_) {
    old->SetFocused(false);
    // The old item's owner refused to let it lose the focus.
    if (old->Focused()) return;
  }
  focused_ = item;
  item->SetFocused(true);
  // Setting the focus may have started the item's destruction; its rectangles are then no longer
  // asked for.
  if (item->Destroying()) return;
  // A focused icon caption shows all its lines and may reach past its group.
  TLvRectArrayObject areas;
  item->ItemRectArray(nullptr, owner_->HandleAllocated() ? owner_->Canvas() : nullptr, areas);
  TLvGroup* group = item->OwnerGroup();
  // With a caption ending at 130 and a group background ending at 120, the groups are laid out
  // again to make room.
  if (group && areas.FullCaptionArea.Bottom > group->BackgroundRect().Bottom) owner_->RebuildGroups(true);
}

void TLvSelectionManager::SetAnchorItem(TLvItem* item) {
  if (!item || (item->Visible() && item->Enabled())) anchor_ = item;
}

// The search follows the visible items, so a selected item that is hidden is not found here,
// although SelectedCount includes it.
TLvItem* TLvSelectionManager::FirstSelected() {
  TLvGroups* groups = owner_->Groups();
  if (!groups) return nullptr;
  TLvItem* item = groups->FirstVisibleItem();
  while (item && !item->Selected()) item = groups->NextVisibleItem(item);
  return item;
}

TLvItem* TLvSelectionManager::NextSelected(TLvItem* item) {
  TLvGroups* groups = owner_->Groups();
  if (!groups || !item) return nullptr;
  do item = groups->NextVisibleItem(item);
  while (item && !item->Selected());
  return item;
}

void TLvSelectionManager::CollectSelectedItems(std::vector<TLvItem*>& items) {
  // The size comes from the count, with a negative count taken as 0 so that it does not turn into
  // a huge unsigned size. If the walk meets fewer items, the tail stays null: with 3 selected and
  // one of them hidden, the last entry is null. Callers must expect that.
  items.assign(size_t(std::max(count_, 0)), nullptr);
  TLvItem* item = FirstSelected();
  for (size_t i = 0; i < items.size() && item; ++i, item = NextSelected(item)) items[i] = item;
}

// Goes through the items of the groups whether visible or not. Changes go through SetSelected, so
// the items report back and the count follows during the loop.
void TLvSelectionManager::Walk(TLvItem* except, TWalk walk) {
  if (!Enabled) return;
  TLvGroups* groups = owner_->Groups();
  BeginBatch();
  BeginRebuildLock();
  // Runs on each way out, including the early returns below. The rebuild lock is released before
  // the batch, so a group layout rebuild comes ahead of the selection notice.
  TScopeExit done([&] {
    EndRebuildLock();
    EndBatch();
    owner_->ForgetPendingDragObject();
  });
  if (!groups) return;
  for (int32_t g = 0; g < groups->Count(); ++g) {
    TLvItems* items = groups->Groups(g)->Items();
    for (int32_t i = 0; i < items->Count(); ++i) {
      // Once nothing is selected the remaining items need no visit, which keeps clearing a small
      // selection in a long list short.
      if (walk == wClear && count_ <= 0) return;
      TLvItem* item = items->Items(i);
      if (item == except) continue;
      switch (walk) {
        case wClear: item->SetSelected(false); break;
        case wSelect: item->SetSelected(true); break;
        case wInvert: item->SetSelected(!item->Selected()); break;
      }
    }
  }
}

void TLvSelectionManager::ClearAllExcept(TLvItem* item) { Walk(item, wClear); }
void TLvSelectionManager::SelectAllExcept(TLvItem* item) { Walk(item, wSelect); }
void TLvSelectionManager::InvertExcept(TLvItem* item) { Walk(item, wInvert); }

void TLvSelectionManager::BeginBatch() {
  // Only the outermost batch resets the counter; a nested one adds to the changes already counted.
  if (batchLock_ == 0) batchChanges_ = 0;
  ++batchLock_;
}

void TLvSelectionManager::EndBatch() {
  if (--batchLock_ > 0) return;
  // A surplus EndBatch would leave the lock at -1; setting it to 0 lets the next BeginBatch work
  // normally.
  batchLock_ = 0;
  if (batchChanges_ == 0) return;
  // Zeroed before the notice goes out, so changes made by a listener are counted afresh.
  batchChanges_ = 0;
  owner_->Notify(lvnSelectionChanged, nullptr);
}

void TLvSelectionManager::EndRebuildLock() {
  if (--rebuildLock_ > 0) return;
  rebuildLock_ = 0;
  RebuildGroupLayout();
}

// Inside a batch the change is only counted and EndBatch sends the notice; outside one the notice
// goes out at once.
void TLvSelectionManager::CountChange() {
  ++batchChanges_;
  if (batchLock_ > 0) return;
  batchChanges_ = 0;
  owner_->Notify(lvnSelectionChanged, nullptr);
}

void TLvSelectionManager::ItemSelected(TLvItem* item) {
  // One batch, so that clearing the others and selecting this item are one
  // change to whoever listens.
  BeginBatch();
  TScopeExit done([&] { EndBatch(); });
  // The others are cleared before this item is counted. With one other item selected the count
  // falls from 1 to 0 and the walk can stop there; counting first would keep it at 1 and send the
  // walk through the whole list.
  if (!MultiSelect) ClearAllExcept(item);
  ++count_;
  if (!MultiSelect) SetFocusedItem(item);
  CountChange();
}

void TLvSelectionManager::ItemUnselected(TLvItem* item) {
  --count_;
  // The item leaves its selection group before listeners hear of the change.
  owner_->LeaveSelectionGroup(item);
  CountChange();
}

// ---------------------------------------------------------------- TLvScrollManager

int32_t TLvScrollManager::HeaderHeight() const {
  TLvHeader* header = owner_ ? owner_->Header() : nullptr;
  return header ? header->LiveHeight() : 0;
}

void TLvScrollManager::SetOffsetX(int32_t value) {
  // Goes through Scroll so that the value is clamped, the bars follow and the owner is told. The
  // offset afterwards may differ from the value passed in.
  if (value != offsetX_) Scroll(value - offsetX_, 0);
}

void TLvScrollManager::SetOffsetY(int32_t value) {
  if (value != offsetY_) Scroll(0, value - offsetY_);
}

namespace {
// Asks the window itself instead of keeping a flag, so the answer follows what Windows currently
// shows. Without a window handle the answer is false.
bool HasStyle(TLvOwnerListview* owner, uint32_t style) {
  if (!owner || !owner->HandleAllocated()) return false;
  return (uint32_t(win::GetWindowLong(owner->Handle(), win::GWL_STYLE)) & style) != 0;
}
}  // namespace

bool TLvScrollManager::HorizontalScrollBarShown() const { return HasStyle(owner_, win::WS_HSCROLL); }
bool TLvScrollManager::VerticalScrollBarShown() const { return HasStyle(owner_, win::WS_VSCROLL); }

int32_t TLvScrollManager::MaxScrollOffsetX() const {
  int32_t width = ViewWidth();
  if (!LvScrollsVertically(owner_) && HorizontalScrollBarShown()) {
    // Whole cells, so the last column is never cut at the right edge.
    const int32_t cell = owner_->ListCellWidth();
    // Extends the width to the next cell boundary: 450 with cells of 100 becomes 500, and a client
    // width of 300 then allows an offset of 200 instead of 150.
    if (cell > 0) width += cell - width % cell;
  }
  return std::max(width - owner_->ClientWidth(), 0);
}

int32_t TLvScrollManager::MaxScrollOffsetY() const {
  // The header takes part of the client height, so it counts as content: a view of 980 with a
  // header of 20 and a client height of 300 scrolls up to 700.
  return std::max(ViewHeight() + HeaderHeight() - owner_->ClientHeight(), 0);
}

TPoint TLvScrollManager::ViewPointToClient(TPoint p, bool belowHeader) const {
  // With a vertical offset of 50 and a header of 20, view Y 100 lands at client Y 70.
  // ClientPointToView is the exact inverse for the same belowHeader value.
  return TPoint{p.X - offsetX_, p.Y - offsetY_ + (belowHeader ? HeaderHeight() : 0)};
}

TRect TLvScrollManager::ViewRectToClient(const TRect& r, bool belowHeader) const {
  TRect out = r;
  out.Offset(-offsetX_, -offsetY_ + (belowHeader ? HeaderHeight() : 0));
  return out;
}

TPoint TLvScrollManager::ClientPointToView(TPoint p, bool belowHeader) const {
  return TPoint{p.X + offsetX_, p.Y + offsetY_ - (belowHeader ? HeaderHeight() : 0)};
}

TRect TLvScrollManager::ClientRectToView(const TRect& r, bool belowHeader) const {
  TRect out = r;
  out.Offset(offsetX_, offsetY_ - (belowHeader ? HeaderHeight() : 0));
  return out;
}

// Snapping comes first and clamping last, so a snapped offset still ends within the limits.
void TLvScrollManager::ValidateOffsets() {
  if (!owner_) {
    offsetX_ = offsetY_ = 0;
    return;
  }
  const int32_t cell = owner_->ListCellWidth();
  if (SnapToCells && !LvScrollsVertically(owner_) && cell > 0) {
    const int32_t unrounded = offsetX_;
    offsetX_ -= offsetX_ % cell;
    // The nearer whole cell: past half a cell the offset goes to the next.
    if (unrounded - offsetX_ > cell / 2 || unrounded > ViewWidth() - cell) offsetX_ += cell;
  }
  offsetY_ = std::max(std::min(offsetY_, MaxScrollOffsetY()), 0);
  offsetX_ = std::max(std::min(offsetX_, MaxScrollOffsetX()), 0);
}

void TLvScrollManager::Scroll(int32_t deltaX, int32_t deltaY) {
  const int32_t oldX = offsetX_, oldY = offsetY_;
  offsetX_ += deltaX;
  offsetY_ += deltaY;
  ValidateOffsets();
  // A scroll past the end is clamped back to the old offset and causes no repaint or notice.
  if (offsetX_ == oldX && offsetY_ == oldY) return;
  UpdateScrollBarsFromView(true, true);
  // Sent after the bars were updated, since that can adjust the offsets again. The deltas tell how
  // the content moves: an offset going from 0 to 40 gives -40.
  owner_->ContentScrolled(oldX - offsetX_, oldY - offsetY_);
  owner_->InvalidateWindow();
}

void TLvScrollManager::UpdateScrollBarsFromView(bool redraw, bool force) {
  if (recalculating_ || !owner_ || !owner_->HandleAllocated() || (owner_->Updating() && !force)) return;
  const win::HWND wnd = owner_->Handle();
  // Showing or hiding a bar resizes the client area, and the rebuild below may report a new view
  // rectangle; both can lead back here. The flag makes such nested calls return at once.
  recalculating_ = true;
  const bool hadH = HorizontalScrollBarShown(), hadV = VerticalScrollBarShown();
  // Clears the flag on leaving, then has the window redraw its frame if a bar has appeared since
  // entry.
  TScopeExit done([&] {
    recalculating_ = false;
    if ((!hadH && HorizontalScrollBarShown()) || (!hadV && VerticalScrollBarShown()))
      win::RedrawWindow(wnd, nullptr, nullptr, win::RDW_INVALIDATE | win::RDW_ERASENOW | win::RDW_FRAME);
  });
  ValidateOffsets();
  bool hShown = HorizontalScrollBarShown(), vShown = VerticalScrollBarShown();
  win::RECT frame{};
  win::GetWindowRect(wnd, &frame);
  // Widths compare with the vertical bar's width and heights with the
  // horizontal bar's height.
  const bool needH = owner_->ClientWidth() < ViewWidth() - 1 &&
                     frame.Height() > win::GetSystemMetrics(win::SM_CYHSCROLL);
  // One pixel of excess is tolerated: a client height of 300 takes content of 301 without a bar
  // and gets one at 302. A window no larger than the bar itself gets none.
  const bool needV = owner_->ClientHeight() < ViewHeight() + HeaderHeight() - 1 &&
                     frame.Width() > win::GetSystemMetrics(win::SM_CXVSCROLL);
  bool changed = false;
  auto fit = [&](int bar, bool allowed, bool need, bool& shown) {
    const bool want = allowed && need;
    // Windows is called only for a real change, so an unchanged bar does not trigger a rebuild.
    if (want == shown) return;
    win::ShowScrollBar(wnd, bar, want);
    shown = want;
    changed = true;
  };
  fit(win::SB_HORZ, HorizontalAllowed, needH, hShown);
  fit(win::SB_VERT, VerticalAllowed, needV, vShown);
  // The client size has changed with the bars, so the layout is redone before the ranges below are
  // read; they then use the newly stored extent.
  if (changed) owner_->RebuildGroups(true);

  auto info = [&](int bar, bool on, int32_t max, int32_t pos, int32_t page) {
    win::SCROLLINFO si;
    si.fMask = win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS;
    if (on) {
      si.nMax = max;
      si.nPos = pos;
      si.nPage = win::UINT(std::max(page, 0));
    }
    win::SetScrollInfo(wnd, bar, &si, redraw);
  };
  // The range's upper end is inclusive, hence the -1. Content of 1000 with a page of 300 gives a
  // range up to 999 and a last thumb position of 999 - 300 + 1 = 700, the same as
  // MaxScrollOffsetY.
  info(win::SB_VERT, VerticalAllowed && VerticalScrollBarShown(), ViewHeight() + HeaderHeight() - 1,
       std::abs(offsetY_), owner_->ClientHeight());
  info(win::SB_HORZ, HorizontalAllowed && HorizontalScrollBarShown(), ViewWidth() - 1, offsetX_,
       owner_->ClientWidth());
  // The bars and the rebuild may have moved the limits since the first check.
  ValidateOffsets();
}

void TLvScrollManager::SetViewRect(const TRect& rect, bool forceInvalidate) {
  if (rect == viewRect_) {
    if (forceInvalidate && owner_) owner_->InvalidateWindow();
    return;
  }
  const bool hadH = HorizontalScrollBarShown(), hadV = VerticalScrollBarShown();
  viewRect_ = rect;
  // Not forced, so while the owner is updating, the rectangle is stored but the bars are left
  // alone.
  UpdateScrollBarsFromView(true, false);
  // A bar that vanished uncovers client area, which must be painted even when the caller did not
  // ask for it.
  const bool lost = (hadH && !HorizontalScrollBarShown()) || (hadV && !VerticalScrollBarShown());
  if ((forceInvalidate || lost) && owner_) owner_->InvalidateWindow();
}

// ---------------------------------------------------------------- hot tracking

void TLvHotTrackSettings::SetCheckItem(TLvCollectionItem* element) {
  if (element == checkItem_) return;
  // The new element is stored before the old one is told, so a repaint it triggers already sees
  // the new state.
  if (TLvCollectionItem* old = std::exchange(checkItem_, element)) old->SetCheckHot(false);
  if (element) element->SetCheckHot(true);
}

// ---------------------------------------------------------------- owner queries

bool LvScrollsVertically(TLvOwnerListview* owner) {
  // Without an owner the answer is the one for lvkIcon.
  const int32_t kind = owner ? owner->ViewKind() : lvkIcon;
  return kind != lvkList && kind != lvkFilmStrip && kind <= lvkGrid;
}

bool LvViewIsThumbnailLike(TLvOwnerListview* owner) {
  const int32_t kind = owner->ViewKind();
  return kind == lvkThumbnail || kind == lvkFilmStrip;
}

bool LvViewSupportsHeader(TLvOwnerListview* owner) {
  const int32_t kind = owner->ViewKind();
  TLvHeader* header = owner->Header();
  // Report and grid say yes even when the owner has no header, so a yes does not promise that
  // Header() is non-null.
  return kind == lvkReport || kind == lvkGrid || (header && header->ShowInAllViews());
}

bool LvMouseMessageIsForHeader(TLvOwnerListview* owner, TPoint position, bool force) {
  if (owner->DragInProgress() && !force) return false;
  TLvHeader* header = owner->Header();
  if (!header) return false;
  const TRect strip = header->ViewRect();
  if (header->LiveHeight() > 0 && position.X >= strip.Left && position.X < strip.Right && position.Y >= strip.Top &&
      position.Y < strip.Bottom)
    return true;
  // Outside the strip the message still belongs to the header while it holds the mouse or has a
  // hot column, so it can finish that interaction.
  return owner->MouseHeldForHeader() || header->HotTrackColumn() != nullptr;
}

void LvExcludeHeaderFromClip(TLvOwnerListview* owner, TCanvas* canvas, bool resetClip) {
  if (!canvas) return;
  const win::HDC dc = canvas->Handle();
  if (resetClip) win::SelectClipRgn(dc, nullptr);
  TLvHeader* header = owner->Header();
  if (!header || !header->Visible()) return;
  const int32_t height = header->LiveHeight();
  if (height < 1) return;
  win::POINT origin{};
  // ExcludeClipRect takes logical coordinates. With a window origin of (0, 50), a strip from 0 to
  // 20 would land 50 pixels above the window, so the origin is set to zero for the call and then
  // restored.
  win::SetWindowOrgEx(dc, 0, 0, &origin);
  win::ExcludeClipRect(dc, 0, 0, owner->ClientWidth(), height);
  win::SetWindowOrgEx(dc, origin.X, origin.Y, nullptr);
}

TBitmap* LvGroupGlyphBitmap(TLvOwnerListview* owner, bool expanded) {
  TBitmap* bitmap = expanded ? owner->GroupExpandBitmap() : owner->GroupCollapseBitmap();
  return bitmap && !bitmap->Empty() ? bitmap : nullptr;
}

// ---------------------------------------------------------------- pixel routines

uint32_t WeightedAverage(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB) {
  // The division truncates: 200 and 100 with weights 1 and 3 give 500 / 4 = 125. The products are
  // 32-bit and wrap for very large weights.
  return (a * weightA + b * weightB) / (weightA + weightB);
}

void BlendBitmaps(TBitmap* source, TBitmap* destination, uint32_t sourceWeight, bool smooth,
                  uint32_t destinationWeight) {
  // Bitmaps that are missing, empty, of different size or not 32-bit leave the destination
  // untouched, as do two zero weights, which would divide by zero.
  if (!source || !destination || source->Height() <= 0 || source->Width() <= 0) return;
  if (source->Width() != destination->Width() || source->Height() != destination->Height()) return;
  if (source->PixelFormat() != pf32bit || destination->PixelFormat() != pf32bit) return;
  if (sourceWeight + destinationWeight == 0) return;
  const int32_t w = destination->Width(), h = destination->Height();
  auto row = [](TBitmap* b, int32_t y) { return static_cast<uint8_t*>(b->ScanLine(y)); };
  // The destination is changed in place, downwards and to the right. A softened pixel therefore
  // reads neighbours above and to its left that are already blended, and those to its right and
  // below as they were.
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = row(source, y);
    uint8_t* dst = row(destination, y);
    const bool interiorRow = smooth && y > 0 && y + 1 < h;
    const uint8_t* above = interiorRow ? row(destination, y - 1) : nullptr;
    const uint8_t* below = interiorRow ? row(destination, y + 1) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = dst + 4 * x;
      // Edge pixels lack some neighbours, so they are blended without softening.
      if (interiorRow && x > 0 && x + 1 < w) {
        for (int c = 0; c < 3; ++c) {
          uint32_t sum = 0;
          for (int32_t dx = -1; dx <= 1; ++dx) sum += above[4 * (x + dx) + c] + below[4 * (x + dx) + c];
          // Eight neighbours count in full and the pixel itself by half, over 9: an even area of
          // 100 gives 850 / 9 = 94. The largest result, 2167 / 9 = 240, fits a byte.
          sum += dst[4 * (x - 1) + c] + dst[4 * (x + 1) + c] + px[c] / 2;
          px[c] = uint8_t(sum / 9);
        }
      }
      for (int c = 0; c < 3; ++c)
        px[c] = uint8_t(WeightedAverage(src[4 * x + c], px[c], sourceWeight, destinationWeight));
    }
  }
}
