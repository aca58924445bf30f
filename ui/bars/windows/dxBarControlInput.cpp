// The bar window's input: activation (menu mode), the mouse in the order the
// window system delivers it, hot tracking and keyboard selection, the keys
// that move among the links, accelerators, design-time selection and the
// customizing drag. Handlers here may free the window (an item click, a
// hidden menu): each holds a weak link and stops once it is cleared.
#include <utility>

#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

// Raises the manager's selection-change counter while both an old and a new
// control take part; lowered again on every path.
class TSelectionChange {
public:
  // Without both controls, or without a manager, manager_ stays null and the destructor has
  // nothing to lower, so raising and lowering stay paired.
  TSelectionChange(TdxBarManager* AManager, bool ABoth) : manager_(ABoth ? AManager : nullptr) {
    if (manager_) ++manager_->SharedState.SelectionChangeCount;
  }
  ~TSelectionChange() {
    if (manager_) --manager_->SharedState.SelectionChangeCount;
  }
  // A copy would lower the counter a second time for one raise.
  TSelectionChange(const TSelectionChange&) = delete;
  TSelectionChange& operator=(const TSelectionChange&) = delete;

private:
  TdxBarManager* manager_;
};

// The long part of a hint: after the first '|', or all of it.
std::string LongHintOf(const std::string& AHint) {
  // "Cut|Cuts the text" yields "Cuts the text", "Cut" yields "Cut", and "Cut|" yields an empty
  // string.
  const size_t bar = AHint.find('|');
  return bar == std::string::npos ? AHint : AHint.substr(bar + 1);
}

// Kind 2 is the menu and any other kind counts as a toolbar, so exactly one of these two tests
// holds for a given window.
bool IsToolbarWindow(const TCustomdxBarControl* ABar) { return ABar->GetBarKind() != 2; }
bool IsMenuWindow(const TCustomdxBarControl* ABar) { return ABar->GetBarKind() == 2; }

// Takes a null link, and callers must still expect null from a link that has no control.
TdxBarItemControl* ControlOf(TdxBarItemLink* ALink) { return ALink ? ALink->Control() : nullptr; }

}  // namespace

// Returns a reference to the one shared slot, so the same call both installs a designer and reads
// it. The slot starts as null, and callers here test it before use.
IdxBarControlDesigner*& dxBarControlDesigner() {
  static IdxBarControlDesigner* designer = nullptr;
  return designer;
}

// ---------------------------------------------------------------- activation

void TCustomdxBarControl::SetActive(bool Value) {
  // The pending hint goes even when the call changes nothing else.
  if (TdxBarManager* m = GetBarManager()) m->CancelHint();
  // The customizing bar keeps its state, but can always be made inactive.
  if ((Value == active_ || !CanActivate()) && (!IsCustomizing() || Value)) return;
  DoSetActive(Value);
}

// Activation pushes the window and then refreshes the actions of its items. Deactivation clears
// the flag, then the selection, then pops the window, and the pop is skipped if clearing the
// selection freed it.
void TCustomdxBarControl::DoSetActive(bool Value) {
  if (Value) {
    if (active_) return;
    active_ = true;
    PushActive();
    if (!IsCustomizing() && itemLinks_)
      for (int32_t i = 0; i < itemLinks_->Count(); ++i)
        if (TdxBarItem* item = itemLinks_->GetItem(i)->GetItem(); item && item->Action()) item->Action()->Update();
    return;
  }
  // Cleared before the selection goes, so whatever SelectControl sets off already finds the window
  // inactive.
  active_ = false;
  TWindowLink self(this);
  // In customizing the pointer is simply dropped, without the deactivation, repaint and notice to
  // the manager that SelectControl brings.
  if (IsCustomizing())
    selected_ = nullptr;
  else
    SelectControl(nullptr);
  if (self.Alive()) PopActive();
}

// Selects first, so the window already has its highlighted control when it becomes active.
// Selecting can free the window, hence the test in between.
void TCustomdxBarControl::ActivateKeyboard(TdxBarItemControl* AControl) {
  TWindowLink self(this);
  SelectControl(AControl);
  if (self.Alive()) SetActive(true);
}

void TCustomdxBarControl::Deactivate() {
  TWindowLink self(this);
  SelectControl(nullptr);
  if (self.Alive()) SetActive(false);
}

// ---------------------------------------------------------------- selection

void TCustomdxBarControl::SelectControl(TdxBarItemControl* AControl) {
  // Selection by keyboard or by code. Unlike HotTrackControl it does not activate the new control,
  // so moving through a menu with the arrows does not by itself open submenus here.
  if (!HandleAllocated() || IsDestroying() || HasState(bcsDestructionStarted)) return;
  if (AControl == selected_) return;
  // Going from one control to another keeps the counter raised until this method returns; going
  // from or to no control leaves it alone.
  TSelectionChange counting(GetBarManager(), selected_ && AControl);
  TWindowLink self(this);
  // The old control closes while selected_ still points to it. Its closing may run foreign code,
  // so the window is checked again before anything is stored.
  if (selected_ && selected_->IsActive()) selected_->Deactivate();
  if (!self.Alive() || !IsLiveBarControl(this)) return;
  if (AControl) {
    // What the keyboard opens does not animate.
    if (AControl->OpensSubMenu()) AControl->ShowAnimation = false;
    AControl->SetSelectedByMouse(false);
  }
  SetSelectedControl(AControl);
  if (self.Alive() && AControl) SelectedControlChanged(AControl);
}

// Selection by the mouse: does what SelectControl does, then also activates the new control, which
// is how a hovered entry can open. Null only clears the selection.
void TCustomdxBarControl::HotTrackControl(TdxBarItemControl* AControl) {
  if (!HandleAllocated() || IsDestroying() || HasState(bcsDestructionStarted)) return;
  // With flag 0x40 set, a bar that the navigation controller reports as navigated keeps its
  // selection whatever the mouse does.
  if (GetBehaviorFlags() & 0x40)
    if (TdxBarNavigationController* nav = NavigationControllerInstance(); nav && nav->IsNavigatedBar(this)) return;
  if (AControl == selected_) return;
  // Moving the pointer must not take the selection away from an edit that is being typed in.
  if (selected_ && selected_->IsEditWindowActive()) return;
  TdxBarManager* m = GetBarManager();
  TSelectionChange counting(m, selected_ && AControl);
  TWindowLink self(this);
  if (selected_ && selected_->IsActive()) selected_->Deactivate();
  if (!self.Alive() || !IsLiveBarControl(this)) return;
  if (AControl) AControl->SetSelectedByMouse(true);
  SetSelectedControl(AControl);
  // Stops here when the selection was cleared, as there is nothing to activate.
  if (!self.Alive() || !IsLiveBarControl(this) || !selected_) return;
  // While an item is dragged in customizing, a drop-down opens only when the item may go into it.
  bool allow = !m || !m->IsDragging() || !selected_->IsDropDown();
  if (!allow) {
    // The manager is not null here, since allow is false only while one is dragging. An item that
    // owns no links has nothing to drop into, so it may still open.
    IdxBarLinksOwner* owner = nullptr;
    QueryLinksOwner(selected_->GetItem(), owner);
    allow = !owner || m->CanDropInto(selected_->ItemLink());
  }
  if (!allow) return;
  selected_->ShowAnimation = true;
  selected_->Activate();
}

// SelectControl and HotTrackControl both end here. It swaps the pointer, tells the manager,
// repaints the old and the new control, and last updates the hint.
void TCustomdxBarControl::SetSelectedControl(TdxBarItemControl* AControl) {
  if (AControl == selected_) return;
  TdxBarManager* m = GetBarManager();
  if (IdxBarControlDesigner* designer = dxBarControlDesigner(); designer && AControl)
    if (TCustomdxBarControl* quick = designer->QuickControl(); quick && quick != this && !quick->IsActive())
      designer->StartQuickControlClosingTimer();
  // Swapped before the manager is told, so code called from there already sees the new selection
  // and a nested call for the same control returns at once.
  TdxBarItemControl* old = std::exchange(selected_, AControl);
  if (GetBehaviorFlags() & 0x40) NavigationFlag = false;
  if (m) {
    if (IsCustomizing()) {
      TWindowLink self(this);
      m->ChangeSelectedItemControl(AControl);
      if (!self.Alive()) return;
    } else {
      m->StoreSelectedItemControl(AControl);
    }
  }
  // The old control needs its own repaint, or its highlight would stay on screen.
  if (old) RepaintItemControl(old);
  if (selected_)
    RepaintItemControl(selected_);
  else
    SetCursor(crDefault);
  // A selected control always sets the hint state. Without one, a menu still does, but a toolbar
  // only when markState_ is 0.
  if (m && (selected_ || IsMenuWindow(this) || markState_ == 0)) m->SetHintState(true, "", selected_);
  // With nothing selected, or a disabled control whose hints are off, the hint is set to an empty
  // string, which replaces the previous control's text.
  const bool showHint = selected_ && (selected_->GetEnabled() || (m && m->ShowHintForDisabledItems()));
  SetHint(showHint ? LongHintOf(selected_->GetHint()) : std::string());
}

// The click travels as a Return key message, so it takes the same path through WMKeyDown and
// DoKeyDown as a real key press. With ASelectOnly the control is just highlighted.
void TCustomdxBarControl::SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly) {
  TWindowLink self(this);
  SelectControl(AControl);
  if (!ASelectOnly && self.Alive() && HandleAllocated()) win::SendMessage(Handle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
}

// A left press outside customizing. Disabled controls and those that do not accept the mouse leave
// the selection untouched.
void TCustomdxBarControl::PressItemControl(TdxBarItemControl* AControl) {
  if (!AControl || !AControl->GetEnabled() || !AControl->AcceptsMouse()) return;
  TWindowLink self(this);
  SelectControl(AControl);
  if (!self.Alive()) return;
  if (TdxBarManager* m = GetBarManager()) m->CancelHint();
  // What a pressed control opens shows with the menu animation.
  if (selected_) selected_->ShowAnimation = true;
  if (selected_ && selected_->AcceptsFocus()) MakeItemVisible(selected_);
  AControl->Press();
  // The press may have freed the window or rebuilt its controls, so the flag is taken back only
  // while the window still owns the pressed control.
  if (self.Alive() && OwnsItemControl(AControl) && selected_) selected_->ShowAnimation = false;
}

// ---------------------------------------------------------------- mouse

bool TCustomdxBarControl::IgnoresMouse(bool ACheckLastPos) {
  // In customizing the controls get no mouse events of their own; the design-time selection
  // handles the press instead.
  if (IsCustomizing()) return true;
  win::POINT p{};
  win::GetCursorPos(&p);
  // Windows also sends mouse moves when the pointer has not moved, for instance after a window
  // appears beneath it. With ACheckLastPos these are ignored, so they cannot undo a keyboard
  // selection. Both positions are in screen coordinates.
  return (ACheckLastPos && p == lastMousePos_) || !GetScreenBounds().Contains(p);
}

void TCustomdxBarControl::SetMouseInside(bool Value) {
  if (mouseInside_ == Value || IsCustomizing()) return;
  const bool old = mouseInside_;
  mouseInside_ = Value;
  MouseInsideChanged(old);
}

void TCustomdxBarControl::HandleMouseMove(TShiftState /*AShift*/, TPoint AClientPoint) {
  // The first test also catches a pointer that merely stands still. Only the second, which leaves
  // out the last position, shows that it is outside or that the window is customizing, and then
  // the leave is run.
  if (IgnoresMouse(true)) {
    if (IgnoresMouse(false)) MouseLeave();
    return;
  }
  // MouseMove and DoMouseMove compare the cursor with this value, so they must see a move before
  // it is stored here; otherwise they would take it for no movement.
  lastMousePos_ = ClientToScreen(AClientPoint);
}

void TCustomdxBarControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TWindowLink self(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (!self.Alive() || IsDestroying() || HasState(bcsDestructionStarted)) return;
  const TPoint p{X, Y};
  // A press in customizing becomes a drag only once the pointer leaves a small rectangle around
  // the start. With a drag width of 4 and a press at X 100, it spans 98 to 102.
  if (DragPending) {
    const int32_t cx = win::GetSystemMetrics(win::SM_CXDRAG), cy = win::GetSystemMetrics(win::SM_CYDRAG);
    const TRect still(DragStart.X - cx / 2, DragStart.Y - cy / 2, DragStart.X - cx / 2 + cx, DragStart.Y - cy / 2 + cy);
    if (still.Contains(p)) return;
    // Cleared before the release, because ReleaseCapture notifies the window at once and that code
    // must not find a drag still pending.
    DragPending = false;
    win::ReleaseCapture();
    if (!self.Alive()) return;
    TdxBarManager* m = GetBarManager();
    if (!m) return;
    // PrepareItemDrag left the link with the manager. Its control is closed first if it is active,
    // so no open menu stays behind during the drag.
    TdxBarItemLink* link = m->GetDraggedItemLink();
    if (TdxBarItemControl* c = ControlOf(link); c && c->IsActive()) c->Deactivate();
    if (self.Alive() && link) m->DragItem(link->GetItem(), link);
    return;
  }
  TdxBarItemControl* control = ItemControlAtPos(p);
  // A last position of -1, -1 stands for none yet, so this move is the first one and the enter
  // step comes before it.
  if (lastMousePos_ == TPoint{-1, -1} && !IgnoresMouse(true)) {
    MouseEnter(Shift, p, control);
    if (!self.Alive()) return;
    // Looked up again because the enter handlers may have rebuilt the controls.
    control = ItemControlAtPos(p);
  }
  DoMouseMove(Shift, p, control);
}

void TCustomdxBarControl::MouseEnter(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl) {
  TWindowLink self(this);
  if (TdxBarManager* m = GetBarManager()) m->StartMouseTracking(this);
  if (!self.Alive()) return;
  ItemMouseMove(AControl ? AControl->ItemLink() : nullptr, AClientPoint, AShift);
  if (self.Alive()) SetMouseInside(true);
}

void TCustomdxBarControl::DoMouseLeave() {
  SetMouseInside(false);
  TWindowLink self(this);
  // A null link tells the control last under the mouse that it left, and no control is entered in
  // its place.
  ItemMouseMove(nullptr, {-1, -1}, TShiftState());
  if (!self.Alive()) return;
  // Only state 1 falls back to 0 here; a mark in another state, such as the 2 set by ItemDblClick,
  // outlives the leave.
  if (markState_ == 1) SetMarkState(0);
  // The highlight stays while a control holds the mouse or its drop-down is open, so moving from
  // an entry into its submenu does not close that submenu.
  if (!CapturedControl && selected_ && !selected_->IsDroppedDown() && !IsCustomizing()) HotTrackControl(nullptr);
}

// Turns window moves into leave, enter and move calls on the controls, in that order. MouseLink
// remembers the link under the mouse between calls.
void TCustomdxBarControl::ItemMouseMove(TdxBarItemLink* ALink, TPoint AClientPoint, TShiftState AShift) {
  TWindowLink self(this);
  if (ALink != MouseLink) {
    // The old link may have gone since; only a link the window still holds hears its leave.
    TdxBarItemLink* old = std::exchange(MouseLink, ALink);
    // IndexOf only looks the pointer up in the list, so a link that has been freed is never
    // followed.
    if (itemLinks_ && old && itemLinks_->IndexOf(old) >= 0)
      if (TdxBarItemControl* c = ControlOf(old); c && c->Parent() == this) c->MouseLeave();
    if (!self.Alive()) return;
    if (TdxBarItemControl* c = ControlOf(ALink)) c->MouseEnter(AShift, AClientPoint.X, AClientPoint.Y);
    // If the enter handler caused another change of link, that nested call has already served the
    // newer one, and a move for this one would be out of date.
    if (!self.Alive() || MouseLink != ALink) return;
  }
  if (TdxBarItemControl* c = ControlOf(ALink)) c->MouseMove(AShift, AClientPoint.X, AClientPoint.Y);
}

void TCustomdxBarControl::DoMouseMove(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl) {
  if (IgnoresMouse(true)) return;
  TWindowLink self(this);
  ItemMouseMove(AControl ? AControl->ItemLink() : nullptr, AClientPoint, AShift);
  if (!self.Alive()) return;
  // An edit that holds the focus keeps the selection.
  if (TdxBarManager* m = GetBarManager(); m && m->SelectedItemControl() && m->SelectedItemControl()->IsEditWindowActive())
    return;
  // A control that cannot take focus counts as empty space from here on.
  if (AControl && !AControl->CanFocus()) AControl = nullptr;
  // Over empty space an active toolbar keeps its selection, as does a window with an open child;
  // an inactive toolbar or a menu without a child loses it. A captured control blocks hot tracking
  // altogether.
  if ((!IsToolbarWindow(this) || !IsActive() || AControl) && !CapturedControl && (AControl || !childBar_))
    HotTrackControl(AControl);
}

// A stored double click is the single click of the same button, unless the
// selected control handles double clicks.
void TCustomdxBarControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  const TPoint p{X, Y};
  TWindowLink self(this);
  TdxBarItemControl* control = ItemControlAtPos(p);
  // A press can arrive with no move before it, for example when the window opens under the
  // pointer, so the enter step is made up for here.
  if (lastMousePos_ == TPoint{-1, -1} && !IsCustomizing()) {
    MouseEnter(Shift, p, control);
    if (!self.Alive()) return;
    control = ItemControlAtPos(p);
  }
  // Tested before the message is rewritten below; on this path the ordinary press is not run at
  // all.
  if (Shift.Contains(ssDouble) && control && control == selected_ && control->HasDoubleClickHandling()) {
    ItemDblClick(control);
    return;
  }
  switch (CurrentMessage.Msg) {
    case win::WM_LBUTTONDBLCLK: CurrentMessage.Msg = win::WM_LBUTTONDOWN; break;
    case win::WM_RBUTTONDBLCLK: CurrentMessage.Msg = win::WM_RBUTTONDOWN; break;
    case win::WM_MBUTTONDBLCLK: CurrentMessage.Msg = win::WM_MBUTTONDOWN; break;
    default: break;
  }
  // The shift state must agree with the rewritten message, or the base class would still see a
  // double click.
  Shift.Exclude(ssDouble);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!self.Alive()) return;
  DoMouseDown(Button, Shift, ClientRect().Contains(p), ItemControlAtPos(p), p);
}

void TCustomdxBarControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TWindowLink self(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!self.Alive()) return;
  const TPoint p{X, Y};
  DoMouseUp(Button, Shift, ClientRect().Contains(p), ItemControlAtPos(p), p);
}

void TCustomdxBarControl::DoMouseDown(TMouseButton AButton, TShiftState AShift, bool /*AInside*/,
                                      TdxBarItemControl* AControl, TPoint AClientPoint) {
  // A control that belongs to another manager cannot be selected or dragged while customizing.
  if (IsCustomizing() && AControl && !AControl->BelongsToManager()) return;
  TWindowLink self(this);
  if (AControl && !IgnoresMouse(false)) {
    AControl->MouseDown(AButton, AShift, AClientPoint.X, AClientPoint.Y);
    if (!self.Alive()) return;
    // The control's own handler may have changed the layout, so the old pointer is not used again.
    AControl = ItemControlAtPos(AClientPoint);
  }
  // Read before DesignSelect, which may change it, so the comparison further down tells whether
  // the press hit the item already selected.
  TdxBarItemControl* designSelected = GetDesignSelectedControl();
  if (IsCustomizing()) {
    DesignSelect(AControl, AButton, AShift);
    if (!self.Alive()) return;
  }
  if (AButton == mbLeft) {
    if (IsCustomizing())
      PrepareItemDrag(AClientPoint, GetDesignSelectedControl() == designSelected);
    else
      PressItemControl(AControl);
  } else if (AButton == mbRight) {
    // A right press away from the selected control first ends the focused state, and that may free
    // the window.
    if (AControl != selected_) {
      DeactivateIfFocused();
      if (!self.Alive()) return;
    }
    // The customizing popup opens on either the press or the release; DoMouseUp asks the same
    // question with false for the release.
    if (CustomizingPopupOnButton(true)) ShowCustomizingPopup(AControl);
  }
}

void TCustomdxBarControl::DoMouseUp(TMouseButton AButton, TShiftState AShift, bool /*AInside*/,
                                    TdxBarItemControl* AControl, TPoint AClientPoint) {
  TWindowLink self(this);
  if (AControl && !IgnoresMouse(false)) {
    AControl->MouseUp(AButton, AShift, AClientPoint.X, AClientPoint.Y);
    if (!self.Alive()) return;
    AControl = ItemControlAtPos(AClientPoint);
  }
  if (AButton == mbRight && CustomizingPopupOnButton(false)) ShowCustomizingPopup(AControl);
}

void TCustomdxBarControl::WMLButtonUp(TMessage& m) {
  TWindowLink self(this);
  TCustomControl::WMLButtonUp(m);
  if (!self.Alive()) return;
  if (DragPending) {
    // Released inside the drag rectangle: no drag, only the capture goes.
    win::ReleaseCapture();
    return;
  }
  // Remembered before the release, since losing the capture may clear CapturedControl while the
  // end of this method still needs to know.
  const bool hadCapture = CapturedControl != nullptr;
  if (hadCapture) {
    win::ReleaseCapture();
    if (!self.Alive()) return;
  }
  // Each half is read as a signed 16-bit value, because with the mouse captured the pointer may
  // lie left of or above the window: 0xFFFF is -1, not 65535.
  const TPoint p{int16_t(m.LParam & 0xFFFF), int16_t((m.LParam >> 16) & 0xFFFF)};
  if (ClientRect().Contains(p) && IsActive() && !IsCustomizing()) {
    TdxBarItemControl* control = ItemControlAtPos(p);
    if (control && control->AcceptsMouse()) {
      // The click goes only to the control that is still selected, so releasing over a different
      // control than the highlighted one does not run it.
      if (control->GetEnabled() && control == selected_) {
        control->ControlClick(true);
        if (!self.Alive()) return;
      } else if (!control->GetEnabled() && control != selected_ && IsToolbarWindow(this) &&
                 !(selected_ && selected_->IsDroppedDown())) {
        // Releasing on a disabled toolbar control ends menu mode, unless the selected control has
        // its drop-down open.
        Hide();
        if (!self.Alive()) return;
      }
    }
  }
  // A press and release on a control that captured the mouse ends menu mode.
  if (hadCapture && IsLiveBarControl(this)) Hide();
}

void TCustomdxBarControl::ItemDblClick(TdxBarItemControl* AControl) {
  if (!AControl) return;
  TdxBarManager* m = GetBarManager();
  // In the designer a double click opens the item's default event, and the item itself is not run.
  if (m && m->InDesigner()) {
    m->OpenItemDefaultEvent(AControl->GetItem());
    return;
  }
  // A double click on a sub-item expands the menu it opened; the control may
  // act on it too (the system-menu entry runs the child's default command).
  if (AControl->OpensSubMenu() && childBar_ && IsLiveBarControl(childBar_) && childBar_->HasMark())
    childBar_->SetMarkState(2);
  AControl->DoubleClick();
}

// Only arms the drag. MouseMove starts it once the pointer has gone far enough, and WMLButtonUp
// ends the wait if the button comes up first.
void TCustomdxBarControl::PrepareItemDrag(TPoint AClientPoint, bool /*AUnchanged*/) {
  TdxBarItemControl* control = GetDesignSelectedControl();
  TdxBarManager* m = GetBarManager();
  if (!control || !m || !control->BelongsToManager()) return;
  DragStart = AClientPoint;
  m->SetDraggedItem(control->GetItem());
  m->SetDraggedItemLink(control->ItemLink());
  DragPending = true;
  // The capture keeps moves coming when the pointer leaves the window before the drag begins.
  if (HandleAllocated()) win::SetCapture(Handle());
}

void TCustomdxBarControl::ShowCustomizingPopup(TdxBarItemControl* AControl) {
  if (IdxBarControlDesigner* designer = dxBarControlDesigner())
    designer->ShowCustomizingPopupFor(this, AControl ? AControl->ItemLink() : nullptr);
}

// ---------------------------------------------------------------- design-time selection

void TCustomdxBarControl::DesignSelect(TdxBarItemControl* AControl, TMouseButton AButton, TShiftState AShift) {
  TdxBarManager* m = GetBarManager();
  TWindowLink self(this);
  IdxBarSelectableItem* item = nullptr;
  if (AControl) {
    // From here on AControl is normally the selected control, so the toggling below works on the
    // item just pressed.
    ActivateKeyboard(AControl);
    if (!self.Alive()) return;
    QuerySelectableItem(AControl->ItemLink(), item);
    if (AButton == mbLeft) {
      if (ViewInfo()->ItemControlInfoCount() == 0) return;
      if (AControl->BelongsToManager()) {
        // A left press opens the item if it is closed and closes it if it is open, so a second
        // press on a drop-down shuts it.
        if (AControl == selected_) {
          if (AControl->IsActive())
            AControl->Deactivate();
          else
            AControl->Activate();
          if (!self.Alive()) return;
          // The manager is told directly, because SetSelectedControl returns early when the
          // control is already selected and would not tell it.
          if (m) m->ChangeSelectedItemControl(AControl);
        }
        HotTrackControl(AControl);
        if (!self.Alive()) return;
      }
    } else if (AButton == mbRight) {
      if (AControl == selected_) {
        if (AControl->IsActive()) AControl->Deactivate();
        if (!self.Alive()) return;
        if (m) m->ChangeSelectedItemControl(AControl);
      }
      SelectControl(AControl);
      if (!self.Alive()) return;
    }
  } else {
    // A press on empty space selects the window's own selectable object instead of an item.
    item = GetSelectableObject();
  }
  IdxBarControlDesigner* designer = dxBarControlDesigner();
  if (!item || !designer) return;
  // The default is 2. Shift without Ctrl gives 1 for an item already selected and 0 for one that
  // is not. A right press on a selected item gives 0, unless the selection is complex, so it does
  // not pass the default.
  int32_t operation = 2;
  const bool selected = designer->IsItemSelected(item);
  if ((AButton == mbLeft || AButton == mbMiddle) && AShift.Contains(ssShift) && !AShift.Contains(ssCtrl))
    operation = selected ? 1 : 0;
  else if (AButton == mbRight && selected)
    operation = designer->IsSelectionComplex(m) ? 2 : 0;
  designer->SelectItem(item, operation);
}

// ---------------------------------------------------------------- keyboard

bool TCustomdxBarControl::SendKeyToSelectedControl(win::WORD& AKey) {
  // True means the control took the key, and WMKeyDown then skips DoKeyDown.
  if (!selected_ || !selected_->GetEnabled() || !selected_->WantsKey(AKey)) return false;
  selected_->KeyDown(AKey, TShiftState());
  return true;
}

bool TCustomdxBarControl::DoKeyDown(win::WORD& AKey, TShiftState /*AShift*/) {
  if (AKey != win::VK_RETURN || !selected_) return false;
  // Keyboard mode ends before the click. That can clear the selection, which is why selected_ is
  // tested again below.
  if (TdxBarNavigationController* nav = NavigationControllerInstance();
      nav && (nav->IsAltHoldWaiting() || nav->IsKeyTipScopeActive() || nav->NavigationMode()))
    nav->EndKeyboardMode();
  if (selected_) selected_->ClickByKeyboard();
  return true;
}

TdxBarItemLink* TCustomdxBarControl::FindAccelLink(win::WORD AKey, TShiftState AShift, TdxBarItemLink* AAfter) {
  return itemLinks_ ? itemLinks_->FindLinkByAccelerator(AKey, AShift, AAfter) : nullptr;
}

// Finds the link for an accelerator and reports whether a different link answers to the same key.
// If so, NavigateByKey only selects, so the user can press again to reach the next one; a sole
// match is clicked at once.
TdxBarItemLink* TCustomdxBarControl::FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother,
                                                     TdxBarItemLink* AAfter) {
  AAnother = false;
  TdxBarItemLink* found = FindAccelLink(AKey, AShift, AAfter);
  // A disabled first match ends the search with null, even if an enabled link further on has the
  // same key.
  if (!found || (found->GetItem() && !found->GetItem()->Enabled())) return nullptr;
  TdxBarItemLink* next = FindAccelLink(AKey, AShift, found);
  AAnother = next && next != found;
  return found;
}

void TCustomdxBarControl::WMKeyDown(TMessage& m) {
  TWindowLink self(this);
  TCustomControl::WMKeyDown(m);
  // The base class may have ended menu mode, and without a current bar the key has no one to go
  // to.
  if (!self.Alive() || !CurrentBarControl()) return;
  win::WORD key = win::WORD(m.WParam);
  const TShiftState shift = KeyboardStateToShiftState();
  // False means stop, as the window may be gone. True lets the key go on, even after the selection
  // has moved.
  if (!NavigateByKey(key, shift)) return;
  m.WParam = key;
  if (!self.Alive() || !CurrentBarControl()) return;
  if (!SendKeyToSelectedControl(key) && self.Alive()) DoKeyDown(key, shift);
}

// AKey is the key the caller goes on with, while nav is used only to choose the move. Down in a
// menu gives nav the value of Right, for the next link, and leaves AKey as Down.
bool TCustomdxBarControl::NavigateByKey(win::WORD& AKey, TShiftState AShift) {
  TWindowLink self(this);
  // Menus, and the drop-down whose entries are drawn as a menu's, move up
  // and down, leave Left and Right to DoKeyDown and take Space on a
  // highlighted entry for Return; vertical toolbars turn their arrows, in
  // the message too.
  win::WORD nav = AKey;
  if (IsMenuWindow(this) || HasMenuStyleItems()) {
    switch (AKey) {
      case win::VK_LEFT:
      case win::VK_RIGHT: nav = 0; break;
      case win::VK_SPACE:
        if (selected_) AKey = nav = win::VK_RETURN;
        break;
      case win::VK_UP: nav = win::VK_LEFT; break;
      case win::VK_DOWN: nav = win::VK_RIGHT; break;
      default: break;
    }
  } else if (IsVertical()) {
    switch (AKey) {
      case win::VK_LEFT: AKey = win::VK_UP; break;
      case win::VK_UP: AKey = win::VK_LEFT; break;
      case win::VK_RIGHT: AKey = win::VK_DOWN; break;
      case win::VK_DOWN: AKey = win::VK_RIGHT; break;
      default: break;
    }
    // On a vertical toolbar Down has become Right in both, so it moves to the next link and the
    // selected control also receives Right.
    nav = AKey;
  }
  bool tabMove = false;
  if (nav == win::VK_TAB) {
    if (AShift.Contains(ssCtrl)) {
      ActivateOtherBar(!AShift.Contains(ssShift));
      return self.Alive();
    }
    // Set after the menu mapping above, so Tab moves through a menu even though its Left and Right
    // are held back there.
    nav = AShift.Contains(ssShift) ? win::VK_LEFT : win::VK_RIGHT;
    tabMove = true;
  }
  TdxBarItemLink* current = selected_ ? selected_->ItemLink() : nullptr;
  TdxBarItemLink* target = nullptr;
  bool move = true;
  switch (nav) {
    case win::VK_END: target = itemLinks_ ? itemLinks_->GetLastSelectableLink() : nullptr; break;
    case win::VK_HOME: target = itemLinks_ ? itemLinks_->GetFirstSelectableLink() : nullptr; break;
    case win::VK_LEFT:
      // With nothing selected, Left starts at the first link just as Right does.
      if (itemLinks_) target = current ? itemLinks_->GetPrevSelectableLink(current, false) : itemLinks_->GetFirstSelectableLink();
      break;
    case win::VK_RIGHT:
      if (itemLinks_) target = current ? itemLinks_->GetNextSelectableLink(current, false) : itemLinks_->GetFirstSelectableLink();
      break;
    default: move = false; break;
  }
  if (move) {
    // If no link can be selected, target is null and this clears the selection.
    SelectControl(ControlOf(target));
    if (!self.Alive()) return false;
    if (tabMove && selected_ && selected_->AcceptsFocus()) {
      // A Tab onto an edit enters it.
      selected_->PressAndClick();
      if (!self.Alive()) return false;
    }
    return true;
  }
  TdxBarManager* manager = GetBarManager();
  // Alt with Ctrl is no menu key: it leaves the menu open.
  if ((AKey == win::VK_F10 && manager && manager->UseF10ForMenu()) ||
      (AKey == win::VK_MENU && !AShift.Contains(ssCtrl))) {
    // Zero goes back into the message, so nothing later acts on the key that closed the menu.
    AKey = 0;
    Hide();
    return self.Alive();
  }
  const std::string ch = KeyCharText(AKey);
  if (ch.empty() || ch == " ") return true;
  bool another = false;
  // The search starts after the selected link, so pressing a shared letter again moves on from the
  // current match.
  if (TdxBarItemLink* link = FindAccelLinkEx(AKey, AShift, another, current))
    if (TdxBarItemControl* control = ControlOf(link)) {
      SelectAndClick(control, another);
      return self.Alive();
    }
  return true;
}

// Ctrl+Tab: walks from the bar at the root of this menu chain to the next one that can take the
// keyboard, across the managers of the form, and moves keyboard mode there.
void TCustomdxBarControl::ActivateOtherBar(bool AForward) {
  TCustomdxBarControl* root = this;
  for (int32_t steps = 0; root->GetParentBarControl() && steps < 1000; ++steps) root = root->GetParentBarControl();
  TdxBar* start = root->Bar();
  TdxBarManager* manager = start ? start->GetBarManager() : nullptr;
  TdxBarManagerList* managers = dxBarManagerList();
  if (!manager || !managers) return;
  int32_t index = start->Index();
  // Bounded by every bar of every manager once, so that no cycle can hang the walk.
  int32_t budget = 1;
  for (int32_t i = 0; i < managers->Count(); ++i) budget += managers->Items(i)->Bars()->Count();
  for (; budget > 0; --budget) {
    // With three bars, going forward from index 2 gives 3, which is out of range, so the walk
    // enters the next manager at 0; going backward it enters at the last bar.
    index += AForward ? 1 : -1;
    if (index < 0 || index >= manager->Bars()->Count()) {
      // Into the next (or previous) manager of the form that has bars.
      TdxBarManager* next = manager;
      for (int32_t k = 0; k <= managers->Count(); ++k) {
        next = managers->NextManagerOfForm(next, AForward);
        if (!next || next->Bars()->Count() > 0) break;
      }
      if (!next || next->Bars()->Count() == 0) return;
      manager = next;
      index = AForward ? 0 : manager->Bars()->Count() - 1;
    }
    TdxBar* bar = manager->Bars()->GetItem(index);
    // Back at the start means no other bar qualifies, and the current one stays active.
    if (bar == start) return;
    TCustomdxBarControl* window = bar->GetControl();
    // Bars without a live window or links are passed over, each using up one step of the budget.
    if (!window || !IsLiveBarControl(window) || !window->HandleAllocated() || !bar->GetItemLinks()) continue;
    TdxBarItemLink* first = bar->GetItemLinks()->GetFirstSelectableLink();
    if (!first || !ControlOf(first)) continue;
    // Ending the old bar's focus can run code that frees the target window, so the target has its
    // own weak link.
    TWindowLink target(window);
    root->DeactivateIfFocused();
    if (!target.Alive()) return;
    window->ActivateKeyboardMode(ControlOf(first));
    if (target.Alive()) window->ActivateKeyboard(ControlOf(first));
    return;
  }
}
