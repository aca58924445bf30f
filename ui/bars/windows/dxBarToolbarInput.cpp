// The toolbar window's mouse, cursor, focus and keyboard mode, the double
// click that docks or floats the bar, and the drop target while customizing.
// The toolbar never keeps the keyboard focus: keyboard mode selects its
// links while the focus stays with the form.
#include <cstdint>
#include <utility>

#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSystemMenu.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

// The manager's cursor while an item control is dragged at design time.
constexpr TCursor kDesignDragCursor = 1044;

// The halves are cast to signed 16 bits, because a captured mouse can be left of or above the
// window: a low word of 0xFFFF is X = -1, not 65535.
TPoint PointOf(win::LPARAM AParam) { return {int16_t(AParam & 0xFFFF), int16_t((AParam >> 16) & 0xFFFF)}; }

// Null when there is no manager or its owner is not a windowed control, so callers test the result
// before taking its handle.
TWinControl* ManagerOwner(TdxBarManager* AManager) {
  return AManager ? dynamic_cast<TWinControl*>(AManager->Owner()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- messages

void TdxBarControl::WndProc(TMessage& m) {
  // While a menu chain is open, bars outside it get no mouse messages (the base drops them).
  const bool mouse = m.Msg >= win::WM_MOUSEMOVE && m.Msg <= win::WM_MOUSEWHEEL;
  // WM_SETCURSOR and WM_CAPTURECHANGED lie outside this numeric range and reach the switch below
  // even for a bar outside the chain.
  if (mouse && !IsInActiveChain()) {
    TCustomdxBarControl::WndProc(m);
    return;
  }
  // Many calls below can free this window. After such a call no member may be touched until Alive
  // has been checked.
  TWindowLink self(this);
  switch (m.Msg) {
    case win::WM_SETFOCUS: {
      // Swallowed: the focus goes back where it came from.
      const auto previous = reinterpret_cast<win::HWND>(m.WParam);
      // WParam of WM_SETFOCUS is the window losing the focus and may be null. A hidden or
      // destroyed window cannot take it back, so RestoreFocus steps in for those cases.
      if (previous && previous != Handle() && win::IsWindow(previous) && win::IsWindowVisible(previous))
        win::SetFocus(previous);
      else
        RestoreFocus();
      return;
    }
    case win::WM_CANCELMODE:
      CancelMDIButtons();
      if (!self.Alive()) return;
      break;
    case win::WM_TIMER:
      if (m.WParam == MarkHintTimerId) {
        MarkHintTimer();
        return;
      }
      break;
    case win::WM_LBUTTONDBLCLK:
      // A caption double click ends here in either case. In the designer it is swallowed without
      // docking or floating the bar.
      if (HitCode() == win::HTCAPTION) {
        TdxBarManager* manager = GetBarManager();
        if (!manager || !manager->InDesigner()) ToggleDocking();  // may free the window
        return;
      }
      // A double click in the mark toggles it once, here.
      if (!IgnoreNextButton && IsPointInMark(PointOf(m.LParam))) {
        // State 2 means the drop-down is open. From 2 the mark goes to 1, which closes the
        // drop-down and leaves the mark highlighted; from 0 or 1 it goes to 2, which opens it.
        SetMarkState(GetMarkState() == 2 ? 1 : 2);
        if (!self.Alive()) return;
      }
      // DoMouseDown reads this flag and then skips its own mark toggle and the forwarded
      // non-client press. Without it a double click in the mark could toggle twice and end where
      // it began. The reset is a member write, hence the check that the window survived.
      inDoubleClick_ = true;
      TCustomdxBarControl::WndProc(m);
      if (self.Alive()) inDoubleClick_ = false;
      return;
    case win::WM_LBUTTONUP:
      if (IgnoreNextButton) break;  // the base swallows it
      if (DesignDragging) {
        DesignDragging = false;
        win::ReleaseCapture();
        return;
      }
      // True whenever an MDI button press was in progress, even if the release came outside the
      // button, so the base does not see the end of a press it was not given.
      if (HandleMDIButtonUp(PointOf(m.LParam))) return;
      break;
    case win::WM_CAPTURECHANGED:
      DesignDragging = false;
      break;
    case win::WM_SETCURSOR: {
      // WParam names the window under the cursor, and child windows pass this message up to their
      // parent. Only the client area of this very window is handled here.
      if ((m.LParam & 0xFFFF) != win::HTCLIENT || reinterpret_cast<win::HWND>(m.WParam) != Handle()) break;
      win::POINT p{};
      win::GetCursorPos(&p);
      const TPoint client = ScreenToClient(p);
      TdxBarItemControl* designSelected = GetDesignSelectedControl();
      if (DesignDragging || (designSelected && ItemControlAtPos(client) == designSelected)) {
        win::SetCursor(Screen->Cursors(kDesignDragCursor));
        // A nonzero result with an early return keeps the default handling from replacing the drag
        // cursor.
        m.Result = 1;
        return;
      }
      TdxBars* bars = Bar() ? Bar()->GetBars() : nullptr;
      if (!(bars && bars->Moving && bars->MovingBarControl == this) && CanMove())
        SetCursorKind(GetGripRect().Contains(client));
      break;
    }
    default:
      break;
  }
  TCustomdxBarControl::WndProc(m);
}

// The rectangle covers the border before the client area, where client coordinates are negative.
// On a horizontal bar the point (-3, 10) is in it; on a vertical bar (10, -3) is. Floating and
// borderless bars get an empty rectangle.
TRect TdxBarControl::GetGripRect() {
  if (DockingStyle() == dsNone || !HasBorder()) return {};
  return IsVertical() ? TRect(-100, -100, 100, 0) : TRect(-100, -100, 0, 100);
}

// ---------------------------------------------------------------- mouse

void TdxBarControl::DoMouseDown(TMouseButton AButton, TShiftState AShift, bool AInside, TdxBarItemControl* AControl,
                                TPoint AClientPoint) {
  TdxBarManager* manager = GetBarManager();
  TWindowLink self(this);
  if (AButton == mbLeft) {
    // A press on a floating bar activates the manager's owner window, unless the manager hides
    // floating bars when inactive.
    if (DockingStyle() == dsNone && !IsInternal() && manager && !manager->HideFloatingBarsWhenInactive())
      if (TWinControl* owner = ManagerOwner(manager); owner && owner->HandleAllocated())
        win::SetActiveWindow(owner->Handle());
  } else if (AButton == mbRight) {
    win::ReleaseCapture();
  }
  // SetActiveWindow and ReleaseCapture both send messages before they return, and a handler of
  // those may free this window.
  if (!self.Alive()) return;
  TCustomdxBarControl::DoMouseDown(AButton, AShift, AInside, AControl, AClientPoint);
  if (!self.Alive() || AButton != mbLeft || !IsLiveBarControl(this)) return;
  // The MDI buttons come before the caption and the mark. An accepted press takes the capture and
  // ends in the WM_LBUTTONUP case of WndProc.
  if (HandleMDIButtonDown(AClientPoint)) return;
  if (HitCode() == win::HTCAPTION) {
    // Where the bar was grabbed; the drag keeps the cursor there.
    const TPoint cursor = ClientToScreen(AClientPoint);
    // With the window at (200, 100) and the cursor at (230, 108), GrabOffset becomes (30, 8).
    // Without a handle the rectangle stays zero.
    win::RECT r{};
    if (HandleAllocated()) win::GetWindowRect(Handle(), &r);
    GrabOffset = TPoint(cursor.X - r.Left, cursor.Y - r.Top);
    GrabSize = TSize(r.Right - r.Left, r.Bottom - r.Top);
    if (TdxBars* bars = Bar() ? Bar()->GetBars() : nullptr) bars->MoveBar(this);  // may free the window
    return;
  }
  // A double click in the mark toggled it already.
  if (!inDoubleClick_ && IsPointInMark(AClientPoint)) {
    SetMarkState(GetMarkState() == 2 ? 1 : 2);
    if (!self.Alive()) return;
  }
  // The close button and the caption buttons answer through the non-client path.
  const win::LRESULT code = HitCode();
  // WM_NCLBUTTONDOWN takes the hit code in WParam and screen coordinates in LParam, hence the
  // conversion. Caption presses have already returned above.
  if (!IsCustomizing() && !inDoubleClick_ && code != 0 && code != win::HTCLIENT && HandleAllocated()) {
    const TPoint screen = ClientToScreen(AClientPoint);
    win::SendMessage(Handle(), win::WM_NCLBUTTONDOWN, win::WPARAM(code),
                     win::MAKELPARAM(win::WORD(screen.X), win::WORD(screen.Y)));
  }
}

void TdxBarControl::DoMouseMove(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl) {
  TWindowLink self(this);
  // Runs before the IgnoresMouse test, so the MDI buttons update their hot look even when the rest
  // of the bar ignores the move.
  HandleMDIButtonMove(AClientPoint);
  if (!self.Alive()) return;
  if (IgnoresMouse(true)) {
    TCustomdxBarControl::DoMouseMove(AShift, AClientPoint, AControl);
    return;
  }
  // Decided once, before the base call, and used on both sides of it: entering the mark sets state
  // 1 before the base runs, leaving it sets 0 afterwards. State 2 is excluded so that moving the
  // mouse does not close an open drop-down.
  const bool markTracks = !CurrentBarControl() && HasMark() && GetMarkState() != 2;
  if (markTracks && IsPointInMark(AClientPoint)) {
    SetMarkState(1);
    if (!self.Alive()) return;
  }
  TCustomdxBarControl::DoMouseMove(AShift, AClientPoint, AControl);
  if (!self.Alive()) return;
  if (markTracks && !IsPointInMark(AClientPoint) && GetMarkState() == 1) SetMarkState(0);
  if (!self.Alive()) return;
  TrackCloseButtonLook(AClientPoint);
  if (self.Alive() && HasCaptionButtons()) Bar()->CaptionButtons()->UpdateStates(AClientPoint, false);
}

// A press is what starts menu mode on a toolbar: an inactive bar becomes
// active with the pressed control selected, so that the release over it
// clicks it.
void TdxBarControl::PressItemControl(TdxBarItemControl* AControl) {
  // A press on nothing, on a disabled control or on one that refuses the mouse ends menu mode, but
  // the base still gets it.
  if (!AControl || !AControl->GetEnabled() || !AControl->AcceptsMouse()) {
    SetActive(false);
    TCustomdxBarControl::PressItemControl(AControl);
    return;
  }
  TWindowLink self(this);
  TdxBarManager* manager = GetBarManager();
  // An active bar just moves its selection. With behavior flag 0x20 set, it must also be the
  // manager's focused bar; otherwise it goes through ActivateKeyboard, which makes it so.
  if (IsActive() && (!(GetBehaviorFlags() & 0x20) || (manager && manager->FocusedBarControl() == this)))
    AControl->SelectFromMouse();
  else
    ActivateKeyboard(AControl);
  // Selecting or activating can rebuild the bar, so ownership is confirmed before AControl is
  // dereferenced again.
  if (!self.Alive() || !OwnsItemControl(AControl)) return;
  if (IsActive()) {
    // SelectedControlChanged reads this flag to open submenus as the selection moves.
    if (!AControl->ActivatesOnKeyboardSelect()) NavigationFlag = true;
    if (GetSelectedControl() == AControl && AControl->CapturesMouse()) {
      CapturedControl = AControl;
      // The capture brings the button release to this window even if the pointer has left it by
      // then.
      if (HandleAllocated()) win::SetCapture(Handle());
      if (!self.Alive()) return;
      AControl->Invalidate();
    }
  }
  TCustomdxBarControl::PressItemControl(AControl);
}

// ---------------------------------------------------------------- docking toggle

void TdxBarControl::ToggleDocking() {
  // A docked bar keeps side at dsNone and floats. A floating bar returns to its remembered side
  // and dock control, or to the top edge if it has no remembered side.
  TdxBar* bar = Bar();
  TdxBarManager* manager = GetBarManager();
  if (!bar || !manager) return;
  TdxBarDockingStyle side = dsNone;
  TdxDockControl* dock = nullptr;
  if (DockingStyle() == dsNone) {
    side = bar->GetDockedDockingStyle();
    dock = bar->DockedDockControl();
    if (side == dsNone) {
      side = dsTop;
      dock = nullptr;
    }
    if (!dock && manager->Bars()) dock = manager->Bars()->EdgeDock(side);
  }
  // Asked before anything changes, so a refusal leaves the bar visible and in place.
  if (!manager->CanDockBar(bar, side, dock)) return;
  // Hiding frees this window: only locals from here on.
  bar->SetVisible(false);
  if (side == dsNone) {
    bar->SetDockingStyle(dsNone);
  } else {
    bar->SetDockingStyleAndControl(side, dock);
    // With no docked side on record there is no row to return to, so the bar gets a row to itself
    // at the end. Rows count from zero: a row count of 2 gives row 2, after rows 0 and 1.
    if (bar->GetDockedDockingStyle() == dsNone) {
      TdxDockControl* real = bar->GetRealDockControl();
      bar->SetOneOnRow(true);
      bar->SetRow(real ? real->GetRowCount() : 0);
    }
  }
  bar->SetVisible(true);
}

// ---------------------------------------------------------------- focus and keyboard mode

TCustomdxBarControl* TdxBarControl::PreviousFocusedBar() const {
  // The remembered bar may have gone in the meantime, so it is held through a link and must also
  // pass the live check. The result is null if either fails.
  auto* bar = previousFocusedBar_ ? static_cast<TCustomdxBarControl*>(previousFocusedBar_->Target) : nullptr;
  return bar && IsLiveBarControl(bar) ? bar : nullptr;
}

void TdxBarControl::ActivateKeyboard(TdxBarItemControl* AControl) {
  TWindowLink self(this);
  TdxBarManager* manager = GetBarManager();
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  // Another bar under the pointer is told that the mouse has left before this one takes over. Its
  // handler may free this window.
  if (auto* other = dynamic_cast<TCustomdxBarControl*>(FindControl(win::WindowFromPoint(cursor)));
      other && other != this && IsLiveBarControl(other)) {
    other->MouseLeave();
    if (!self.Alive()) return;
  }
  if (HandleAllocated()) win::UpdateWindow(Handle());
  // Recorded before the base activates anything; Deactivate hands the focus back to this window.
  focusedWindow_ = win::GetFocus();
  TWinControl* owner = ManagerOwner(manager);
  auto* focusedBar = dynamic_cast<TCustomdxBarControl*>(FindControl(focusedWindow_));
  const bool focusedPopup = focusedBar && focusedBar->IsPopupWindow();
  const bool insideOtherBar = HandleAllocated() && win::GetParent(Handle()) &&
                              dynamic_cast<TCustomdxBarControl*>(FindControl(win::GetParent(Handle())));
  // The owner form is raised without being activated. This is skipped while customizing, when the
  // focus is in a popup bar, and for a bar nested in another bar, where raising the form could
  // disturb the window order.
  if (!IsCustomizing() && !focusedPopup && !insideOtherBar && owner && owner->HandleAllocated()) {
    win::HWND top = owner->Handle();
    if (auto* form = dynamic_cast<TCustomForm*>(owner)) top = form->HandleAllocated() ? form->Handle() : top;
    win::SetWindowPos(top, win::HWND_TOP, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  }
  // Without a given control, the first visible one that has room and can be selected is taken. If
  // none qualifies, the base is called with null.
  if (!AControl && ItemLinks()) {
    TdxBarItemLinks* links = ItemLinks();
    for (int32_t i = 0; i < links->GetVisibleItemCount() && !AControl; ++i) {
      TdxBarItemControl* c = links->VisibleItems(i)->Control();
      // The maximized child's system menu is never where the keyboard starts.
      if (c && !c->ItemLink()->ItemRect().IsEmpty() && c->CanSelect() && !dynamic_cast<TSystemMenuSubItemControl*>(c))
        AControl = c;
    }
  }
  TCustomdxBarControl::ActivateKeyboard(AControl);
  if (self.Alive()) BecomeFocusedBar();
}

// Used for the mark's drop-down. Unlike ActivateKeyboard it picks no first control: with nothing
// selected the base gets null, and Return then closes the drop-down in DoKeyDown.
void TdxBarControl::HoldKeyboard() {
  TWindowLink self(this);
  focusedWindow_ = win::GetFocus();
  TCustomdxBarControl::ActivateKeyboard(GetSelectedControl());
  if (self.Alive()) BecomeFocusedBar();
}

void TdxBarControl::BecomeFocusedBar() {
  TdxBarManager* manager = GetBarManager();
  // Without this test a bar that is already focused would record itself as its own predecessor,
  // and Deactivate would hand the role back to it.
  if (!manager || manager->FocusedBarControl() == this) return;
  // The predecessor is recorded before the next line replaces it in the manager. The exchange also
  // releases the link from an earlier activation.
  RemoveObjectLink(std::exchange(previousFocusedBar_, AddObjectLink(manager->FocusedBarControl())));
  manager->SetFocusedBarControl(this);
}

void TdxBarControl::SelectedControlChanged(TdxBarItemControl* AControl) {
  // Moving along a menu bar while one of its menus is open opens the next menu.
  if (NavigationFlag && IsActive())
    if (auto* sub = dynamic_cast<TdxBarSubItemControl*>(AControl); sub && !sub->IsDroppedDown()) sub->EnterMenuMode(true);
}

// Undoes BecomeFocusedBar. If bar A was focused when drop-down B took over, B's deactivation makes
// A the focused bar again; a predecessor that has gone leaves none.
void TdxBarControl::Deactivate() {
  TWindowLink self(this);
  TdxBarManager* manager = GetBarManager();
  TCustomdxBarControl* previous = PreviousFocusedBar();
  RemoveObjectLink(std::exchange(previousFocusedBar_, nullptr));
  if (manager && manager->FocusedBarControl() == this) manager->SetFocusedBarControl(previous);
  TCustomdxBarControl::Deactivate();
  if (!self.Alive()) return;
  MousePos = {-1, -1};
  // Taken out of the field, so a second Deactivate has no stale window to focus.
  const win::HWND focus = std::exchange(focusedWindow_, nullptr);
  TWinControl* owner = ManagerOwner(manager);
  // The focus returns only while the application is active and the owner is its active window.
  // Otherwise ending menu mode would pull the focus away from another window.
  if (dxBarAppActivation().Active && owner && owner->HandleAllocated() && win::GetActiveWindow() == owner->Handle() &&
      focus && win::IsWindow(focus) && win::IsWindowVisible(focus))
    win::SetFocus(focus);
}

bool TdxBarControl::DoKeyDown(win::WORD& AKey, TShiftState AShift) {
  auto* parent = dynamic_cast<TdxBarControl*>(GetParentBarControl());
  // Return closes the level only in a drop-down opened from a parent's mark and with nothing
  // selected. Other keys, and Return on a selected entry, go to the base.
  const bool dropDown = parent && parent->quickPopup_ == this;
  if (AKey != win::VK_ESCAPE && !(AKey == win::VK_RETURN && dropDown && !GetSelectedControl()))
    return TCustomdxBarControl::DoKeyDown(AKey, AShift);
  AKey = 0;
  // The keys come to the focused toolbar while a menu it opened shows: that
  // menu goes first, alone, and the toolbar stays in menu mode.
  TCustomdxBarControl* current = CurrentBarControl();
  if (current && current != this && current == ChildBar() && IsLiveBarControl(current) &&
      current->HandleAllocated()) {
    // Perform calls the menu's window procedure directly, so the menu needs no keyboard focus to
    // handle Escape.
    current->Perform(win::WM_KEYDOWN, win::VK_ESCAPE, 0);
    return true;
  }
  CloseThisLevel();
  return true;
}

// A toolbar that leaves menu mode (a click on one of its buttons ends it)
// gives the keyboard back: it stops being the manager's focused bar.
void TdxBarControl::DoSetActive(bool Value) {
  TWindowLink self(this);
  TCustomdxBarControl::DoSetActive(Value);
  if (!Value && self.Alive()) DeactivateIfFocused();
}

bool TdxBarControl::IgnoresMouse(bool ACheckLastPos) {
  if (TCustomdxBarControl::IgnoresMouse(ACheckLastPos)) return true;
  TdxBarManager* manager = GetBarManager();
  // A docked bar ignores the mouse unless the active window is the manager's owner or lies inside
  // it. GetActiveWindow gives null when another application is active, which also counts as
  // ignoring.
  if (DockingStyle() != dsNone) {
    TWinControl* owner = ManagerOwner(manager);
    if (owner && owner->HandleAllocated()) {
      const win::HWND active = win::GetActiveWindow();
      const bool ownerActive = active == owner->Handle();
      const bool insideOwner = active && (active == owner->Handle() || win::IsChild(owner->Handle(), active));
      if (!ownerActive && !insideOwner) return true;
    }
  }
  // While the designer's quick window is live, other bars ignore the mouse, except those that
  // descend from it.
  if (IdxBarControlDesigner* designer = dxBarControlDesigner())
    if (TCustomdxBarControl* quick = designer->QuickControl();
        quick && IsLiveBarControl(quick) && quick != this && !quick->IsAncestorOf(this))
      return true;
  return false;
}

// ---------------------------------------------------------------- customizing drop target

void TdxBarControl::GetDropTarget(TPoint APoint, TdxBarItemLink*& ALink, bool& AVertical, bool& ABefore,
                                  bool& AOnSeparator) {
  // The base result stands if it found a link. The rest handles points in the client area that hit
  // no link.
  TCustomdxBarControl::GetDropTarget(APoint, ALink, AVertical, ABefore, AOnSeparator);
  TdxBarItemLinks* links = ItemLinks();
  if (ALink || !links || !ClientRect().Contains(APoint)) return;
  const bool vertical = IsVertical();
  const int32_t count = links->GetVisibleItemCount();
  // The row under the point, found by its last control.
  int32_t lastIndex = -1;
  // The comparison runs across the row: by Y on a horizontal bar, by X on a vertical one. The
  // ranges are half-open, so a point on the border between two rows matches the later row.
  for (int32_t i = 0; i < count && lastIndex < 0; ++i) {
    TdxBarItemControl* c = links->VisibleItems(i)->Control();
    if (!c || !c->LastInRow) continue;
    const TRect r = GetItemPaintRect(c);
    if (r.IsEmpty()) continue;
    if (vertical ? (APoint.X >= r.Left && APoint.X < r.Right) : (APoint.Y >= r.Top && APoint.Y < r.Bottom))
      lastIndex = i;
  }
  if (lastIndex < 0) return;
  TdxBarItemLink* last = links->VisibleItems(lastIndex);
  const TRect r = last->ItemRect();
  // Past the start of the row's last control the drop goes to that control, with ABefore as the
  // base left it. With its left edge at 120, a point at X = 200 lands here.
  if ((vertical ? APoint.Y : APoint.X) >= (vertical ? r.Top : r.Left)) {
    ALink = last;
    return;
  }
  ABefore = true;
  const TdxBarItemAlign align = last->Control()->GetAlign();
  // Space before a centered or right-aligned last control belongs to that control, so the drop
  // goes directly before it.
  if (align == iaCenter || align == iaRight) {
    ALink = last;
    return;
  }
  int32_t first = lastIndex;
  // Walks back to the row's first link. With rows 0 to 2 and 3 to 5 and lastIndex 5, first drops
  // to 4 and 3, then stops because control 2 ends the previous row.
  while (first > 0) {
    TdxBarItemControl* c = links->VisibleItems(first - 1)->Control();
    if (!c || c->LastInRow) break;
    --first;
  }
  ALink = links->VisibleItems(first);
}
