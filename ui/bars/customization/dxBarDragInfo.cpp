/*
 * Carries out the dragging of a bar item or of one of its links while the bars are customized. The
 * manager starts the drag, which then runs its own message loop for as long as the mouse capture
 * holds, and is ended on every way out. Each mouse move looks up the bar, link and part of the
 * link under the cursor and turns them into a drag state; the cursor and the insertion mark follow
 * from that state in one refresh. Releasing the button acts on the last state: delete, toggle a
 * separator, change the category, or insert a link. Links and items freed meanwhile must be
 * reported through the manager, as they are held by plain pointers.
 */
#include "ui/bars/customization/dxBarDragInfo.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

// A move of this many pixels or less inside the dragged link's own place is no group toggle.
constexpr int32_t kGroupToggleSlack = 3;

TPoint CursorPos() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return p;
}

bool WindowContains(win::HWND AWnd, TPoint P) {
  TRect r;
  return AWnd && win::GetWindowRect(AWnd, &r) && r.Contains(P);
}

// Null unless the Customize dialog is open and works for this very manager, so a dialog of another
// manager's bars never takes the drop.
TCustomListBox* CategoryListOf(TdxBarManager* AManager) {
  IdxBarHookCustomizing* dialog = dxBarHookPartners().Customizing;
  return dialog && dialog->DialogWindow() && dialog->DialogManager() == AManager ? dialog->CategoryList() : nullptr;
}

}  // namespace

// The bars are held through object links, not plain pointers, and each link taken has to be
// released.
TdxBarDragInfo::~TdxBarDragInfo() {
  ReleaseObjectLink(dropBarControl_);
  ReleaseObjectLink(markBarControl_);
}

// ---------------------------------------------------------------- queries

TdxBarItemControl* TdxBarDragInfo::GetDraggedControl() const { return draggedLink_ ? draggedLink_->Control() : nullptr; }

TCustomdxBarControl* TdxBarDragInfo::GetDropBarControl() const {
  return static_cast<TCustomdxBarControl*>(ObjectOfLink(dropBarControl_));
}

TCustomdxBarControl* TdxBarDragInfo::GetMarkBarControl() const {
  return static_cast<TCustomdxBarControl*>(ObjectOfLink(markBarControl_));
}

TdxBarItemLinks* TdxBarDragInfo::GetDropItemLinks() const {
  TCustomdxBarControl* bar = GetDropBarControl();
  return bar ? bar->ItemLinks() : nullptr;
}

TdxBarItemControl* TdxBarDragInfo::GetDropControl() const { return dropLink_ ? dropLink_->Control() : nullptr; }

// A drop needs a link with a control under the cursor, or a bar without any links. A bar holding
// three links with none of them hit therefore refuses the drop.
bool TdxBarDragInfo::CanDropHere() const {
  if (GetDropControl()) return true;
  TdxBarItemLinks* links = GetDropItemLinks();
  return GetDropBarControl() && links && links->Count() == 0;
}

// The high bit tells that Ctrl is down at this moment. An item dragged without a link has no place
// to be moved from, so it counts as a copy.
bool TdxBarDragInfo::IsCopy() const { return (win::GetAsyncKeyState(win::VK_CONTROL) & 0x8000) != 0 || !draggedLink_; }

// True when a move would leave the link where it is, or when there is no place to drop. With links
// A, B, C and no separators, dragging B gives true over B itself, over the second part of A and
// over the first part of C. Separators change this: a place on the other side of one is a real
// move even between the same neighbours.
bool TdxBarDragInfo::NoMove() const {
  if (!CanDropHere()) return true;
  if (!draggedLink_) return false;
  // The first part of the link's own separator lies in the group before it, so dropping there does
  // change something.
  if (dropLink_ == draggedLink_) return !(overBeginGroup_ && overFirstPart_);
  TdxBarItemLinks* links = draggedLink_->GetOwnerLinks();
  const int32_t index = draggedLink_->Index();
  if (index > 0 && links->GetItem(index - 1) == dropLink_ && !draggedLink_->GetBeginGroup() && !overBeginGroup_ &&
      !overFirstPart_)
    return true;
  // The last link has no successor, and the line below would read past the end of the list.
  if (index == links->Count() - 1) return false;
  return links->GetItem(index + 1) == dropLink_ && overFirstPart_ && (overBeginGroup_ || !dropLink_->GetBeginGroup());
}

// ---------------------------------------------------------------- setters that refresh

void TdxBarDragInfo::SetState(TdxBarDragState Value) {
  if (state_ == Value) return;
  state_ = Value;
  Refresh();
}

void TdxBarDragInfo::SetOverBeginGroup(bool Value) {
  if (overBeginGroup_ == Value) return;
  overBeginGroup_ = Value;
  Refresh();
}

void TdxBarDragInfo::SetOverFirstPart(bool Value) {
  if (overFirstPart_ == Value) return;
  overFirstPart_ = Value;
  Refresh();
}

void TdxBarDragInfo::SetOverVertical(bool Value) {
  if (overVertical_ == Value) return;
  overVertical_ = Value;
  Refresh();
}

// Unlike the setters above, this one does not refresh; the mouse move that calls it does so when
// it unlocks.
void TdxBarDragInfo::SetDropBarControl(TCustomdxBarControl* Value) {
  if (GetDropBarControl() == Value) return;
  ReleaseObjectLink(dropBarControl_);
  dropBarControl_ = AddObjectLink(Value);
}

// The bar the mark was drawn on is kept apart from the drop bar, because the mark has to be erased
// there after the cursor has gone on to another bar.
void TdxBarDragInfo::SetMarkBarControl(TCustomdxBarControl* Value) {
  ReleaseObjectLink(markBarControl_);
  markBarControl_ = AddObjectLink(Value);
}

void TdxBarDragInfo::SetDropLink(TdxBarItemLink* ALink) {
  if (dropLink_ == ALink) return;
  dropLink_ = ALink;
  if (ALink) {
    // The mark is erased before the selection changes: it is drawn by inverting pixels, and
    // inverting a place that was repainted meanwhile would leave a mark instead of removing it.
    ShowMark(false);
    TCustomdxBarControl* bar = GetDropBarControl();
    TdxBarItemControl* control = ALink->Control();
    TdxBarItemControl* selected = bar ? bar->GetSelectedControl() : nullptr;
    // Passing over a sub-menu opens it, so that the drop can go inside.
    if (bar && ((control && control->OpensSubMenu()) || (selected && selected->OpensSubMenu())))
      bar->HotTrackControl(control);
    else {
      manager_->ChangeSelectedItemControl(control);
      if (bar) bar->LastSelectedLink = ALink;
    }
    // Paints caused by the new selection are handled now, before the refresh below may invert
    // pixels for the mark again.
    DispatchPendingPaints();
  }
  Refresh();
}

// ---------------------------------------------------------------- marks and cursors

void TdxBarDragInfo::Unlock() {
  // Reaching zero refreshes without asking whether a setter was called, so a change of the drop
  // bar alone is covered too.
  if (--lockCount_ == 0) Refresh();
}

void TdxBarDragInfo::Refresh() {
  if (lockCount_ > 0) {
    refreshPending_ = true;
    return;
  }
  int32_t cursor = crdxBarDrag;
  switch (state_) {
    // The drop link is forgotten here as well, so coming back to the same link counts as a change
    // and selects it again.
    case bdsNoDrop:
      ShowMark(false);
      dropLink_ = nullptr;
      cursor = crdxBarDragNoDrop;
      break;
    case bdsGroupToggle:
      ShowMark(false);
      break;
    case bdsCategory:
      break;
    case bdsCopy:
      // Hiding first is what moves the mark: showing a mark that is already visible does nothing,
      // and its place is computed only on showing.
      ShowMark(false);
      ShowMark(true);
      cursor = crdxBarDragCopy;
      break;
    case bdsMove:
      ShowMark(false);
      if (!NoMove()) ShowMark(true);
      break;
    case bdsNone:
      ShowMark(false);
      cursor = 0;
      break;
  }
  // No drag cursor means the one that was set when the drag started.
  win::SetCursor(cursor ? Screen->Cursors(cursor) : defaultCursor_);
  refreshPending_ = false;
}

// Showing and hiding both draw, since the second inversion restores the pixels. Without a drop bar
// the mark stays recorded as hidden; if the marked bar is gone there is nothing to erase and just
// the flag is cleared.
void TdxBarDragInfo::ShowMark(bool AVisible) {
  if (markVisible_ == AVisible) return;
  if (AVisible) {
    TCustomdxBarControl* bar = GetDropBarControl();
    if (!bar) return;
    SetMarkBarControl(bar);
    CalcMarkPlace();
    DrawMark();
  } else if (GetMarkBarControl()) {
    DrawMark();
    SetMarkBarControl(nullptr);
  }
  markVisible_ = AVisible;
}

// Turns the drop place into a rectangle and one of its ends. The result is stored, so that erasing
// hits the same pixels even after the drop link or its layout has changed.
void TdxBarDragInfo::CalcMarkPlace() {
  markVertical_ = overVertical_;
  TdxBarItemLink* link = dropLink_;
  // An empty bar has no link to point at, so the mark goes to the start of its client area.
  if (!link) {
    markAtFirstPart_ = true;
    markRect_ = GetMarkBarControl()->ClientRect();
    return;
  }
  markAtFirstPart_ = overFirstPart_;
  TdxBarItemLinks* links = link->GetOwnerLinks();
  const int32_t index = link->Index();
  if (overBeginGroup_) {
    // In front of a separator the new link would close the previous group, so the mark goes to the
    // far end of the previous link.
    if (overFirstPart_ && index > 0) {
      link = links->GetItem(index - 1);
      markAtFirstPart_ = !markAtFirstPart_;
    }
  } else if (!overFirstPart_) {
    TdxBarItemControl* control = link->Control();
    TdxBarItemLink* next = index + 1 < links->Count() ? links->GetItem(index + 1) : nullptr;
    // The second part of a link and the first part of its neighbour are the same place and get the
    // same mark. This does not hold when the neighbour is in the next row or behind a separator;
    // then the mark stays at the end of this link.
    if (next && !(control && control->LastInRow) && !next->GetBeginGroup()) {
      link = next;
      markAtFirstPart_ = true;
    }
  }
  markRect_ = link->ItemRect();
}

// Six two-point lines: two short bars at the ends joined by a double line.
void TdxBarDragInfo::DrawMark() {
  TCustomdxBarControl* bar = GetMarkBarControl();
  if (!bar || !bar->HandleAllocated()) return;
  const TRect& r = markRect_;
  win::POINT pts[12];
  if (markVertical_) {
    const int32_t a = markAtFirstPart_ ? r.Top : r.Bottom - 6;
    const win::POINT v[12] = {{r.Left, a},          {r.Left, a + 6},         {r.Left + 1, a + 1}, {r.Left + 1, a + 5},
                              {r.Left + 2, a + 2},  {r.Right - 2, a + 2},    {r.Left + 2, a + 3}, {r.Right - 2, a + 3},
                              {r.Right - 2, a + 1}, {r.Right - 2, a + 5},    {r.Right - 1, a},    {r.Right - 1, a + 6}};
    std::copy(std::begin(v), std::end(v), pts);
  } else {
    const int32_t a = markAtFirstPart_ ? r.Left : r.Right - 6;
    const win::POINT h[12] = {{a, r.Top},          {a + 6, r.Top},         {a + 1, r.Top + 1}, {a + 5, r.Top + 1},
                              {a + 2, r.Top + 2},  {a + 2, r.Bottom - 2},  {a + 3, r.Top + 2}, {a + 3, r.Bottom - 2},
                              {a + 1, r.Bottom - 2}, {a + 5, r.Bottom - 2}, {a, r.Bottom - 1}, {a + 6, r.Bottom - 1}};
    std::copy(std::begin(h), std::end(h), pts);
  }
  const win::DWORD counts[6] = {2, 2, 2, 2, 2, 2};
  win::HDC dc = win::GetDC(bar->Handle());
  if (!dc) return;
  const int old = win::SetROP2(dc, win::R2_NOT);
  win::PolyPolyline(dc, pts, counts, 6);
  win::SetROP2(dc, old == 0 ? win::R2_COPYPEN : old);
  win::ReleaseDC(bar->Handle(), dc);
}

// ---------------------------------------------------------------- the drag

void TdxBarDragInfo::StartDrag(TdxBarItem* AItem, TdxBarItemLink* ALink) {
  draggedItem_ = AItem;
  draggedLink_ = ALink;
  // Kept relative to the link, so that the drop can measure how far the mouse went along the bar.
  if (ALink) downPoint_ = ALink->ScreenToItemPoint(CursorPos());
  defaultCursor_ = win::GetCursor();
  // The capture is also the drag's lifetime: the loop runs while this window holds it.
  captureWindow_ = manager_->GetCaptureWindow();
  win::SetCapture(captureWindow_);
  DispatchPendingMouseMessages();
}

void TdxBarDragInfo::RunDragLoop() {
  // The keyboard hook leaves keys alone and designer notices are dropped while the loop runs.
  TcxDesignController& controller = DesignController();
  const bool notifying = controller.Notifying();
  controller.SetNotifying(true);
  TScopeExit restore([&controller, notifying] { controller.SetNotifying(notifying); });
  // Losing the capture to another window ends the loop without a drop, just as Escape does.
  while (captureWindow_ && win::GetCapture() == captureWindow_) {
    win::MSG msg{};
    const int r = win::GetMessage(&msg, nullptr, 0, 0);
    if (r == -1) return;
    if (r == 0) {
      // The quit message was taken from the queue here, so it is posted again for the outer
      // message loop.
      win::PostQuitMessage(int(msg.wParam));
      return;
    }
    switch (msg.message) {
      case win::WM_KEYDOWN:
      case win::WM_KEYUP:
        if (!HandleKey(msg.message, msg.wParam)) return;
        break;
      case win::WM_MOUSEMOVE:
        HandleMouseMove();
        break;
      case win::WM_LBUTTONUP:
        Drop();
        return;
      default:
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
  }
}

// False ends the drag without a drop. Pressing or releasing Ctrl switches between copy and move at
// once, without waiting for the mouse; the next mouse move works the state out anew.
bool TdxBarDragInfo::HandleKey(win::UINT AMsg, win::WPARAM AKey) {
  if (AMsg == win::WM_KEYDOWN && AKey == win::VK_ESCAPE) return false;
  if (AKey == win::VK_CONTROL && CanDropHere() && state_ != bdsCategory)
    SetState(AMsg == win::WM_KEYDOWN ? bdsCopy : bdsMove);
  return true;
}

// At design time an item dragged from the dialog may go onto its category list.
bool TdxBarDragInfo::HandleCategoryList(TPoint P, win::HWND AWnd) {
  TCustomListBox* list = manager_->InDesigner() && !draggedLink_ && draggedItem_ ? CategoryListOf(manager_) : nullptr;
  if (!list) return false;
  if (!list->HandleAllocated() || AWnd != list->Handle()) {
    // Away from the list its selection goes back to the item's own category, and the search for a
    // bar goes on.
    list->SetItemIndex(draggedItem_->Category());
    return false;
  }
  const int32_t index = list->ItemAtPos(list->ScreenToClient(P), true);
  list->SetItemIndex(index >= 0 ? index : draggedItem_->Category());
  // Inside the list but below its last entry there is no category to take, so nothing can be
  // dropped.
  SetState(index >= 0 ? bdsCategory : bdsNoDrop);
  return true;
}

void TdxBarDragInfo::HandleMouseMove() {
  const TPoint p = CursorPos();
  const win::HWND wnd = win::WindowFromPoint(p);
  if (HandleCategoryList(p, wnd)) return;
  // Several setters below would each refresh; locked, they lead to a single refresh once the state
  // is settled.
  Lock();
  TScopeExit unlock([this] { Unlock(); });
  IdxBarHookCustomizing* dialog = dxBarHookPartners().Customizing;
  if (win::HWND editor = dialog ? dialog->SubMenuEditorWindow() : nullptr; WindowContains(editor, p))
    win::SendMessage(editor, CM_ACTIVATE, 0, 0);
  FindDropTarget(p);
  TCustomdxBarControl* bar = GetDropBarControl();
  // The order decides: a refused place comes first, then Ctrl, so a link held over itself with
  // Ctrl down is copied and not toggled. Only a move that would change nothing becomes a separator
  // toggle.
  if ((bar && bar->VetoesDropAt(bar->ScreenToClient(p))) || !CanDropHere())
    SetState(bdsNoDrop);
  else if (IsCopy())
    SetState(bdsCopy);
  else if (GetDropControl() && draggedLink_ && (dropLink_ == draggedLink_ || NoMove()))
    SetState(bdsGroupToggle);
  else
    SetState(bdsMove);
}

void TdxBarDragInfo::FindDropTarget(TPoint P) {
  auto ofManager = [this](TCustomdxBarControl* ABar) {
    return ABar && IsLiveBarControl(ABar) && ABar->GetBarManager() == manager_ && ABar->HandleAllocated() &&
                   win::IsWindowVisible(ABar->Handle()) && ABar->AcceptsDrops()
               ? ABar
               : nullptr;
  };
  TCustomdxBarControl* bar = ofManager(dynamic_cast<TCustomdxBarControl*>(FindControl(win::WindowFromPoint(P))));
  // The window under the cursor may not be a bar that takes drops, for example when something else
  // lies over the bar. The manager's bars are then tried by their screen rectangles.
  if (!bar)
    for (int32_t i = 0; i < manager_->Bars()->Count() && !bar; ++i) {
      TCustomdxBarControl* candidate = ofManager(manager_->Bars()->GetItem(i)->GetControl());
      if (candidate && WindowContains(candidate->Handle(), P)) bar = candidate;
    }
  // The bar has to be set before the link, because setting the link selects it in the current drop
  // bar. Without a bar the link becomes null and the flags false.
  SetDropBarControl(bar);
  TdxBarItemLink* link = nullptr;
  bool vertical = false, firstPart = false, beginGroup = false;
  if (bar) bar->GetDropTarget(bar->ScreenToClient(P), link, vertical, firstPart, beginGroup);
  SetDropLink(link);
  SetOverBeginGroup(beginGroup);
  SetOverFirstPart(firstPart);
  SetOverVertical(vertical);
}

void TdxBarDragInfo::DeleteDraggedLink() {
  if (!draggedLink_) return;
  // The member is cleared before the link is touched, so nothing called during its removal can
  // reach it through the drag.
  TdxBarItemLink* link = std::exchange(draggedLink_, nullptr);
  if (dropLink_ == link) dropLink_ = nullptr;
  // The separator in front of it stays where it was.
  link->PassBeginGroupToNext();
  delete link;
  manager_->NotifyDesignerModified();
}

void TdxBarDragInfo::Drop() {
  switch (state_) {
    case bdsNoDrop:
      // Dropping a link where nothing accepts it removes it from its bar. An item dragged without
      // a link stays as it is.
      DeleteDraggedLink();
      break;
    case bdsGroupToggle: {
      if (!draggedLink_) break;
      const TPoint p = draggedLink_->ScreenToItemPoint(CursorPos());
      TCustomdxBarControl* bar = GetDropBarControl();
      const bool vertical = bar && bar->IsVerticalLayout();
      // The shift along the bar decides: 3 pixels either way do nothing, 4 to the right (or down
      // on a vertical bar) put a separator in front of the link, 4 back take it away.
      const int32_t d = vertical ? p.Y - downPoint_.Y : p.X - downPoint_.X;
      if (std::abs(d) <= kGroupToggleSlack) break;
      // The separator is already as the shift asks for, so a repaint of the control is enough.
      if ((d > 0) == draggedLink_->GetBeginGroup()) {
        if (TCustomdxBarControl* own = draggedLink_->GetBarControl(); own && GetDraggedControl())
          own->RepaintItemControl(GetDraggedControl());
        break;
      }
      if (TCustomdxBarControl* own = draggedLink_->GetBarControl()) own->LastSelectedLink = draggedLink_;
      manager_->StoreSelectedItemControl(GetDraggedControl());
      draggedLink_->SetBeginGroup(d > 0);
      break;
    }
    case bdsCategory:
      // The list's selected entry is the one the last mouse move put there.
      if (TCustomListBox* list = CategoryListOf(manager_); list && draggedItem_ &&
                                                             list->ItemIndex() != draggedItem_->Category())
        draggedItem_->SetCategory(list->ItemIndex());
      break;
    case bdsCopy:
    case bdsMove: {
      // Read before the state is reset. The reset erases the mark while the bar still has the
      // layout it was drawn on.
      const bool copy = state_ == bdsCopy;
      SetState(bdsNone);
      InsertLink(copy);
      break;
    }
    case bdsNone:
      break;
  }
}

void TdxBarDragInfo::CopyDraggedInto(TdxBarItemLink* ANew, bool ACopy) {
  if (!draggedLink_) {
    ANew->SetItem(draggedItem_);
    return;
  }
  // A moved link is on its way out while its copy is made.
  TdxBarItemLink* dragged = draggedLink_;
  dragged->MarkedForDeletion = !ACopy;
  {
    // Forget() clears draggedLink_ should the link be freed meanwhile.
    TScopeExit unmark([this, dragged] {
      if (draggedLink_ == dragged) dragged->MarkedForDeletion = false;
    });
    ANew->Assign(dragged);
  }
  // Whatever the copy brought along, the place of the drop decides about the separator, and that
  // is settled by the insertion.
  ANew->SetBeginGroup(false);
}

void TdxBarDragInfo::InsertLink(bool ACopy) {
  TdxBarItemLinks* links = GetDropItemLinks();
  if (!links) return;
  // The updates opened here close in reverse order, the links first and the designer's lock last,
  // also when the item is refused with an exception.
  manager_->LockDesignerNotifications(true);
  TScopeExit unlockDesigner([this] { manager_->LockDesignerNotifications(false, true); });
  manager_->BeginBarsUpdate();
  TScopeExit endBars([this] { manager_->EndBarsUpdate(true); });
  TdxBarComponentList* items = manager_->ItemList();
  items->BeginUpdate();
  TScopeExit cancelItems([items] { items->CancelUpdate(); });
  links->BeginUpdate();
  TScopeExit endLinks([links] { links->EndUpdate(); });

  TdxBarItemLink* n = links->Add();
  // A place that refuses the item keeps no empty link.
  try {
    CopyDraggedInto(n, ACopy);
  } catch (...) {
    delete n;
    throw;
  }
  if (TdxBarItemLink* o = dropLink_) {
    // A moved link is still in its old place at this point. With A, B, C and A dropped on the
    // second part of B, the new link gets index 1 + 1 = 2, giving A, B, A, C; deleting the old one
    // leaves B, A, C.
    n->SetIndex(o->Index() + (!overBeginGroup_ && !overFirstPart_ ? 1 : 0));
    // Behind the separator, or on the first part of a link that begins a group, the new link
    // becomes the first of that group and takes the separator over. In front of the separator it
    // joins the previous group and the separator stays.
    if ((overBeginGroup_ && !overFirstPart_) || (!overBeginGroup_ && overFirstPart_ && o->GetBeginGroup())) {
      n->SetBeginGroup(true);
      o->SetBeginGroup(false);
    }
  }
  n->SetVisible(true);
  manager_->StoreSelectedItemControl(n->Control());
  if (TCustomdxBarControl* bar = GetDropBarControl()) bar->LastSelectedLink = n;
  // The old link goes last: it was the source of the copy and may itself be the drop link whose
  // index was needed above.
  if (!ACopy) DeleteDraggedLink();
  // The keyboard follows the link to another toolbar.
  TCustomdxBarControl* focused = FocusedBarControlOfAnyManager();
  if (auto* target = dynamic_cast<TdxBarControl*>(GetDropBarControl()); focused && target && focused != target) {
    // Deactivating the focused bar can close other bar windows, so the target is checked before it
    // gets the keyboard.
    TcxScopedObjectLink alive(target);
    focused->Deactivate();
    if (alive.Alive()) target->ActivateKeyboardMode(n->Control());
  }
  if (IdxBarControlDesigner* designer = dxBarControlDesigner()) designer->SelectItem(n, 0);
}

void TdxBarDragInfo::EndDrag() {
  if (captureWindow_ && win::GetCapture() == captureWindow_) win::ReleaseCapture();
  captureWindow_ = nullptr;
  // The default cursor comes back even when the drop already ended the state.
  state_ = bdsNone;
  // A lock still held would only postpone the refresh, and the mark and cursor would stay.
  lockCount_ = 0;
  Refresh();
  if (LeftoverWindow) win::DestroyWindow(std::exchange(LeftoverWindow, nullptr));
  // A moved link took its control with it; a copied, toggled or kept one is told.
  if (TdxBarItemControl* dragging = GetDraggedControl()) dragging->DragEnded();
  draggedItem_ = nullptr;
  draggedLink_ = nullptr;
  dropLink_ = nullptr;
  overBeginGroup_ = overFirstPart_ = overVertical_ = false;
  // The bars are let go after the refresh, which needs the marked bar to erase the mark.
  SetDropBarControl(nullptr);
  SetMarkBarControl(nullptr);
}

// Compares addresses and never uses the object, so it can be called while the object is being
// destroyed. Bars need no entry here, as they are held by object links.
void TdxBarDragInfo::Forget(const TObject* AObject) {
  if (!AObject) return;
  if (draggedItem_ == AObject) draggedItem_ = nullptr;
  if (draggedLink_ == AObject) draggedLink_ = nullptr;
  if (dropLink_ == AObject) dropLink_ = nullptr;
}

// ---------------------------------------------------------------- the manager's side

void TdxBarManager::DragItem(TdxBarItem* AItem, TdxBarItemLink* ALink) {
  TdxBarDragInfo* drag = DragInfo();
  TScopeExit end([drag] { drag->EndDrag(); });
  drag->StartDrag(AItem, ALink);
  drag->RunDragLoop();
}

// The questions below answer without creating the drag object; the setters create it on first
// need.
bool TdxBarManager::IsDragging() const { return dragInfo_ && dragInfo_->State() != bdsNone; }
TdxBarItem* TdxBarManager::GetDraggedItem() const { return dragInfo_ ? dragInfo_->DraggedItem() : nullptr; }
TdxBarItemLink* TdxBarManager::GetDraggedItemLink() const { return dragInfo_ ? dragInfo_->DraggedLink() : nullptr; }
void TdxBarManager::SetDraggedItem(TdxBarItem* AItem) { DragInfo()->SetDraggedItem(AItem); }
void TdxBarManager::SetDraggedItemLink(TdxBarItemLink* ALink) { DragInfo()->SetDraggedLink(ALink); }

void TdxBarManager::ForgetDraggedObject(const TObject* AObject) {
  if (dragInfo_) dragInfo_->Forget(AObject);
}

TdxBarDragInfo* TdxBarManager::DragInfo() {
  if (!dragInfo_) dragInfo_ = std::make_unique<TdxBarDragInfo>(this);
  return dragInfo_.get();
}

// Only a dragged sub-item aimed at a link whose item has links of its own is put to the test;
// other combinations are accepted. The message explaining a refusal is dropped.
bool TdxBarManager::CanDropInto(TdxBarItemLink* ALink) const {
  auto* sub = dynamic_cast<TCustomdxBarSubItem*>(GetDraggedItem());
  TdxBarItemLinks* target = ALink && ALink->GetItem() ? ALink->GetItem()->GetItemLinks() : nullptr;
  std::string message;
  return !sub || !target || sub->CanAccept(target, message);
}
