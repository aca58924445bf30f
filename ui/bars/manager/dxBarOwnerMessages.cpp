// What a bar manager does with the messages of its owner window, which reach
// it through the call-window-procedure hook: activation of the form and of
// the application (floating bars follow), colour and setting changes, F1 over
// items, cancel mode, re-creation of the owner window (bars wait in the
// restoring list) and the layout write when the owner window goes away.
#include <algorithm>

#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

// The messages that HandleOwnerMessage passes to HandleOwnerNotice, and that DispatchOwnerMessage
// also forwards to managers inside the window. A case added to HandleOwnerNotice's switch has to
// be listed here too, or the message ends up in HandleOtherMessage.
bool IsOwnerMessage(win::UINT Msg) {
  switch (Msg) {
    case win::WM_ACTIVATE: case win::WM_SYSCOLORCHANGE: case win::WM_SETTINGCHANGE: case win::WM_ACTIVATEAPP:
    case win::WM_CHILDACTIVATE: case win::WM_WINDOWPOSCHANGING: case win::WM_WINDOWPOSCHANGED:
    case win::WM_SYSCOMMAND: case win::WM_MDIACTIVATE:
      return true;
    default:
      return false;
  }
}

// Null stands for no form as well as for a form without a window, so callers test one value and no
// window is asked for before it exists.
win::HWND FormWindow(TCustomForm* AForm) { return AForm && AForm->HandleAllocated() ? AForm->Handle() : nullptr; }

template <class F>
void ForFloatingBarWindows(TdxBarManager* AManager, F&& AFn) {
  TdxBars* bars = AManager->Bars();
  if (!bars) return;
  for (int32_t i = 0; i < bars->Count(); ++i)
    if (bars->GetItem(i)->IsFloating()) AFn(bars->GetItem(i), bars->GetItem(i)->GetControl());
}

// Closes the bar windows that hold the toolbar system's focus.
void CloseFocusedBarWindows() {
  // The focused bar control may belong to another manager than the one showing help, so each
  // registered manager is asked to close.
  TdxBarManagerList* list = dxBarManagerList();
  for (int32_t i = 0; i < list->Count(); ++i) list->Items(i)->CloseActiveBarWindow();
}

}  // namespace

// ---------------------------------------------------------------- dispatch from the hook

void DispatchOwnerMessage(win::UINT Msg, win::WPARAM wParam, win::LPARAM lParam, win::HWND Wnd) {
  // lParam names the window at the other end of the activation. When it is the direct parent,
  // owner or child of Wnd in the same process, no manager hears of the change, so passing
  // activation between a form and a window it owns does not deactivate the bars.
  if (Msg == win::WM_ACTIVATE) {
    auto other = reinterpret_cast<win::HWND>(lParam);
    if (other && (win::GetParent(Wnd) == other || win::GetParent(other) == Wnd) && !IsOtherProcessWindow(Wnd) &&
        !IsOtherProcessWindow(other))
      return;
  }
  TdxBarHookState& state = dxBarHookState();
  // The flag stays up while the handlers below run, and the scope exit lowers it on each return
  // path.
  state.WindowLookup = true;
  TScopeExit clear([&] { state.WindowLookup = false; });
  // Help goes to the manager whose bar holds the focus. If Wnd lies on another form, it is
  // replaced by that manager's main form window, so that the lookup below finds a manager there.
  if (Msg == win::WM_HELP) {
    if (TCustomdxBarControl* focused = FocusedBarControlOfAnyManager()) {
      TdxBarManager* fm = focused->GetBarManager();
      TCustomForm* formOfWnd = dynamic_cast<TCustomForm*>(FindControl(win::GetAncestor(Wnd, win::GA_ROOT)));
      const bool sameForm = fm && formOfWnd && fm->GetMainForm() == formOfWnd;
      if (!sameForm && fm && FormWindow(fm->GetMainForm())) Wnd = fm->GetMainForm()->Handle();
    }
  }
  TdxBarManager* m = BarManagerOfWindow(Wnd);
  // An activated window without a manager of its own is answered by its parent's manager, provided
  // the parent is visible.
  if (!m && Msg == win::WM_ACTIVATE) {
    win::HWND parent = win::GetParent(Wnd);
    if (parent && win::IsWindowVisible(parent)) m = BarManagerOfWindow(parent);
  }
  // The manager found for the window itself hears any message, and hears it first. Only the
  // messages of IsOwnerMessage go on to the managers nested deeper.
  if (m) m->HandleOwnerMessage(Wnd, Msg, wParam, lParam);
  if (!IsOwnerMessage(Msg)) return;
  TdxBarManagerList* list = dxBarManagerList();
  std::vector<TdxBarManager*> inside;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TdxBarManager* other = list->Items(i);
    // An owner in destruction is no window control any more.
    if (other->InDestruction() || (other->Owner() && other->Owner()->InState(csDestroying))) continue;
    TWinControl* owner = other->OwnerControl();
    // A manager whose owner is Wnd itself is left out, since the nested pass is for owners further
    // down. For example, when a form is activated, a manager owned by a frame on that form is
    // collected here.
    if (!owner || !owner->HandleAllocated() || owner->Handle() == Wnd) continue;
    if (win::IsChild(Wnd, owner->Handle()) && other->GetMainForm()) inside.push_back(other);
  }
  // A handler may free managers: only those still registered hear the message.
  for (TdxBarManager* other : inside) {
    // The pointer is only compared, not followed, until it turns up in the list, because it may
    // belong to a manager that is already gone.
    bool live = false;
    for (int32_t i = 0; i < list->Count() && !live; ++i) live = list->Items(i) == other;
    if (live) other->HandleOwnerMessage(Wnd, Msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------- manager

void TdxBarManager::HandleOwnerMessage(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  // The Customize dialog has a manager of its own, which stays out of the dialog's activation and moves.
  const win::HWND dialog = CustomizeDialogWindow();
  TWinControl* owner = OwnerControl();
  const bool ownerIsDialog = dialog && owner && owner->HandleAllocated() && owner->Handle() == dialog;
  // A manager without an owner counts as live here. During re-creation of the owner window the
  // owner is not in csDestroying, so its WM_DESTROY takes this branch, where nothing handles it,
  // and no layout is written.
  if ((!Owner() || !Owner()->InState(csDestroying)) && !ownerIsDialog) {
    if (!bars_) return;
    if (IsOwnerMessage(Msg))
      HandleOwnerNotice(Wnd, Msg, WParam, LParam);
    else
      HandleOtherMessage(Msg, LParam);
    return;
  }
  // Reached when the owner is being destroyed or is the Customize dialog. Registry and ini file
  // are independent settings, so the layout may go to both, to one or to neither.
  if (Msg != win::WM_DESTROY || InDesigner()) return;
  if (StoreInRegistry()) SaveToRegistry(RegistryPath());
  if (StoreInIniFile()) SaveToIniFile(IniFileName());
}

void TdxBarManager::HandleOwnerNotice(win::HWND Wnd, win::UINT Msg, win::WPARAM WParam, win::LPARAM LParam) {
  switch (Msg) {
    case win::WM_ACTIVATE:
      HandleActivate(win::LOWORD(WParam), win::HIWORD(WParam), Wnd, reinterpret_cast<win::HWND>(LParam));
      break;
    case win::WM_SYSCOLORCHANGE:
      // Colour depth, brush and colour resources are renewed before the floating windows refresh
      // their shadows, so that the refresh comes after the new resources are in place.
      ReadScreenColorDepth();
      BuildDitherBrush();
      RefreshColorResources();
      ForFloatingBarWindows(this, [](TdxBar*, TCustomdxBarControl* c) { c->RefreshShadow(); });
      break;
    case win::WM_SETTINGCHANGE:
      // WParam names the system parameter that changed; a change of any other parameter is
      // ignored.
      if (WParam == win::SPI_SETNONCLIENTMETRICS) ApplySystemFont();
      if (WParam == win::SPI_SETWORKAREA) KeepFloatingBarsInWorkArea();
      break;
    case win::WM_ACTIVATEAPP:
      HandleActivateApp(WParam != 0);
      break;
    case win::WM_CHILDACTIVATE:
      SetActive(true, false, nullptr);
      break;
    case win::WM_WINDOWPOSCHANGING:
      // The hide is caught while it is still pending. It is forced, so floating bars go even if
      // the manager is already inactive or is set to keep them when inactive.
      if (auto* pos = reinterpret_cast<win::WINDOWPOS*>(LParam); pos && (pos->flags & win::SWP_HIDEWINDOW))
        SetActive(false, true, nullptr);
      break;
    case win::WM_WINDOWPOSCHANGED: {
      auto* pos = reinterpret_cast<win::WINDOWPOS*>(LParam);
      if (!pos) break;
      IdxBarHookCustomizing* dialog = dxBarHookPartners().Customizing;
      if (IsCustomizing() && dialog && dialog->DialogWindow()) {
        // While customizing, the dialog is told of each position change, but its sub-menu editor
        // only follows showing and hiding. SW_SHOWNA shows the editor without taking the
        // activation.
        dialog->OwnerWindowPosChanged();
        if (win::HWND editor = dialog->SubMenuEditorWindow()) {
          if (pos->flags & win::SWP_SHOWWINDOW) win::ShowWindow(editor, win::SW_SHOWNA);
          if (pos->flags & win::SWP_HIDEWINDOW) win::ShowWindow(editor, win::SW_HIDE);
        }
      }
      // Forced, because active_ may already be true while the floating windows are still hidden.
      // Managers inside an MDI child are left to the MDI activation messages.
      if (!IsOwnerInMdiChild(true) && (pos->flags & win::SWP_SHOWWINDOW)) SetActive(true, true, nullptr);
      break;
    }
    case win::WM_SYSCOMMAND:
      // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
      // becomes 0xF060, which is SC_CLOSE.
      if (InDesigner() && (WParam & 0xFFF0) == win::SC_CLOSE) CloseActiveBarWindow();
      break;
    case win::WM_MDIACTIVATE:
      // The losing and the gaining child both get this message, with the gaining one in lParam, so
      // the comparison yields false for the first and true for the second.
      SetActive(reinterpret_cast<win::HWND>(LParam) == Wnd, false, nullptr);
      break;
    default:
      break;
  }
}

void TdxBarManager::HandleOtherMessage(win::UINT Msg, win::LPARAM LParam) {
  switch (Msg) {
    case win::WM_CREATE:
      HandleOwnerCreated();
      break;
    case win::WM_CANCELMODE:
      HandleCancelMode();
      break;
    case win::WM_HELP:
      if (!InDesigner() && LParam) ShowItemHelp(*reinterpret_cast<const win::HELPINFO*>(LParam));
      break;
    case win::WM_DISPLAYCHANGE:
      KeepFloatingBarsInWorkArea();
      break;
    default:
      break;
  }
}

void TdxBarManager::HandleActivate(win::WORD State, win::WORD Minimized, win::HWND Wnd, win::HWND OtherWnd) {
  SetState(bmsfActivating, true);
  TScopeExit clear([&] { SetState(bmsfActivating, false); });
  const TdxBarManagerSlots& slots = dxBarManagerSlots();
  // A manager inside an MDI child reacts only while that child is the active one; otherwise the
  // activation of the frame would wake the bars of every child.
  if (win::HWND child = slots.MdiChildFormOfManager ? slots.MdiChildFormOfManager(this) : nullptr)
    if (!slots.ActiveMdiChildHandle || slots.ActiveMdiChildHandle() != child) return;
  const win::HWND formWnd = FormWindow(GetMainForm());
  const bool activeNow = State != win::WA_INACTIVE;
  // Activation that moves to a bar control under the same main form is no deactivation, so
  // clicking a floating bar leaves everything as it is.
  if (!activeNow && OtherWnd) {
    auto* bar = dynamic_cast<TCustomdxBarControl*>(FindControl(OtherWnd));
    TdxBarManager* barManager = bar ? bar->GetBarManager() : nullptr;
    if (barManager && barManager->GetMainForm() == GetMainForm()) return;
  }
  // The selected item may claim the other window as its own, in which case the activation state
  // stays untouched.
  if (TCustomdxBarControl* focused = FocusedBarControlOfAnyManager())
    if (TdxBarItemControl* selected = focused->GetSelectedControl(); selected && selected->ClaimsWindow(OtherWnd))
      return;
  // A modal dialog of the form disables it: the bars stay active meanwhile.
  const bool keep = activeNow || (OtherWnd && OtherWnd == formWnd) ||
                    (active_ && formWnd && !win::IsWindowEnabled(formWnd) && !InDesigner());
  // The call is unforced, so with keep and active_ both true it returns at once. When a modal
  // dialog opens, State is WA_INACTIVE but the form is disabled and active_ is set, so keep is
  // true and the floating bars stay.
  SetActive(keep, false, OtherWnd);
  // The form, disabled by the customizing, passes its activation on to the Customize dialog.
  const win::HWND dialog = CustomizeDialogWindow();
  // Not relayed while an activation is being applied further up the stack, nor when the message
  // came from the dialog or a window inside it, since that would send the activation back to where
  // it began.
  if (!HasState(bmsfApplyingActivation) && activeNow && dialog && IsCustomizing() && formWnd &&
      !win::IsWindowEnabled(formWnd) && Wnd != dialog && !win::IsChild(dialog, Wnd))
    win::SendMessage(dialog, win::WM_ACTIVATE, win::MAKEWPARAM(State, Minimized), win::LPARAM(formWnd));
  if (!activeNow && OtherWnd != formWnd && trackedBarControl_) trackedBarControl_->MouseLeave();
}

void TdxBarManager::HandleActivateApp(bool AActive) {
  // Closing bar windows in HandleCancelMode can bring this message in nested, and it must not
  // deactivate the bars then.
  if (HasState(bmsfCancelMode)) return;
  if (!AActive) {
    const win::HWND formWnd = FormWindow(GetMainForm());
    // Has to be noted before SetActive clears active_. On return the activation goes to the modal
    // dialog and not to the disabled form, so this flag is what makes the bars active again.
    if (active_ && formWnd && !win::IsWindowEnabled(formWnd)) SetState(bmsfDeactivatedWhileDisabled, true);
    SetActive(false, false, nullptr);
    CloseActiveBarWindow();
    if (selectedItemControl_ && selectedItemControl_->Parent())
      selectedItemControl_->Parent()->Perform(win::WM_MOUSELEAVE, 0, 0);
  } else if (HasState(bmsfDeactivatedWhileDisabled)) {
    SetActive(true, false, nullptr);
    SetState(bmsfDeactivatedWhileDisabled, false);
  }
}

// An unchanged state is skipped unless forced; AForce applies it again and also hides floating
// bars that would otherwise stay.
void TdxBarManager::SetActive(bool AActive, bool AForce, win::HWND AOtherWnd) {
  if (!AForce && AActive == active_) return;
  active_ = AActive;
  ApplyActivation(AActive, AForce, AOtherWnd);
}

void TdxBarManager::ApplyActivation(bool AActive, bool AForce, win::HWND AOtherWnd) {
  // Showing or hiding windows can send activation messages back here. A nested call has already
  // stored its value in active_ through SetActive, but it moves no windows.
  if (HasState(bmsfApplyingActivation)) return;
  SetState(bmsfApplyingActivation, true);
  TScopeExit clear([&] { SetState(bmsfApplyingActivation, false); });
  // If floating bars stay visible while inactive, only their frames are recalculated to match the
  // new state; otherwise they are shown or hidden below.
  const bool hide = HideFloatingBarsWhenInactive() || AForce;
  if (!hide) ForFloatingBarWindows(this, [](TdxBar*, TCustomdxBarControl* c) { c->RecalcNonClient(); });
  if (AActive) {
    if (IsOwnerShowing() || IsOwnerInMdiChild(true))
      ForFloatingBarWindows(this, [](TdxBar* b, TCustomdxBarControl* c) {
        if (b->GetVisible()) c->ShowFloating();
      });
    return;
  }
  const win::HWND formWnd = FormWindow(GetMainForm());
  // A window of the form itself (a floating bar) took the activation.
  if (AOtherWnd && formWnd &&
      (win::GetParent(AOtherWnd) == formWnd || win::GetWindow(AOtherWnd, win::GW_OWNER) == formWnd))
    return;
  // This comes before the test of hide, so a focused menu closes on deactivation even when the
  // floating bars themselves stay.
  if (TCustomdxBarControl* focused = FocusedBarControlOfAnyManager(); focused && focused->ClosesOnActivationOf(AOtherWnd)) {
    focused->GetBarManager()->CloseActiveBarWindow();
    if (IdxBarHookNavigation* nav = dxBarHookPartners().Navigation) nav->EndKeyboardMode();
  }
  if (!hide) {
    if (IdxBarHookDesigner* d = dxBarHookPartners().Designer; d && d->QuickControl()) d->CloseQuickControl();
    return;
  }
  const bool customizeDialog = IsCustomizing() && AOtherWnd == CustomizeDialogWindow();
  // Bars stay for a window of this process that is not a form, and for the Customize dialog. They
  // are hidden when AOtherWnd is null, belongs to another process, is another form or is the
  // application window.
  if (AOtherWnd && !IsOtherProcessWindow(AOtherWnd) &&
      (!dynamic_cast<TCustomForm*>(FindControl(AOtherWnd)) || customizeDialog) &&
      !(Application && AOtherWnd == Application->Handle()))
    return;
  ForFloatingBarWindows(this, [](TdxBar*, TCustomdxBarControl* c) {
    if (c->IsWindowShowing()) c->HideFloating();
  });
  // Makes the form draw its caption as inactive. A forced call skips it.
  if (!AForce && formWnd) win::SendMessage(formWnd, win::WM_NCACTIVATE, 0, 0);
}

// A minimized window still counts as visible to Windows, so the parents are climbed as well: for
// an owner on a minimized form the climb stops at that form and the answer is false.
bool TdxBarManager::IsOwnerShowing() const {
  TWinControl* owner = OwnerControl();
  if (!owner || !owner->HandleAllocated() || !win::IsWindowVisible(owner->Handle())) return false;
  win::HWND w = owner->Handle();
  while (!win::IsIconic(w) && HasChildStyle(w) && win::GetParent(w)) w = win::GetParent(w);
  return !win::IsIconic(w);
}

// With AFormLevel, being anywhere inside an MDI child is enough; without it, the owner has to be
// the child form itself.
bool TdxBarManager::IsOwnerInMdiChild(bool AFormLevel) const {
  const TdxBarManagerSlots& slots = dxBarManagerSlots();
  const win::HWND child = slots.MdiChildFormOfManager ? slots.MdiChildFormOfManager(const_cast<TdxBarManager*>(this)) : nullptr;
  if (!child) return false;
  if (AFormLevel) return true;
  TWinControl* owner = OwnerControl();
  return dynamic_cast<TCustomForm*>(owner) && owner->HandleAllocated() && owner->Handle() == child;
}

void TdxBarManager::KeepFloatingBarsInWorkArea() {
  TWinControl* owner = OwnerControl();
  if (!owner || !bars_) return;
  TRect ob = owner->BoundsRect();
  // BoundsRect of a control with a parent is relative to that parent, while the work area is in
  // screen coordinates, so the window rectangle replaces it.
  if (owner->Parent() && owner->HandleAllocated()) {
    win::GetWindowRect(owner->Handle(), &ob);
  }
  win::MONITORINFO mi;
  mi.cbSize = sizeof mi;
  // The monitor nearest the owner's centre decides the work area for all floating bars, even one
  // lying on a different monitor.
  const TPoint centre(ob.Left + ob.Width() / 2, ob.Top + ob.Height() / 2);
  if (!win::GetMonitorInfo(win::MonitorFromPoint(centre, win::MONITOR_DEFAULTTONEAREST), &mi)) return;
  const TRect work = mi.rcWork;
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    if (bar->GetDockingStyle() != dsNone) continue;
    TCustomdxBarControl* window = bar->GetControl();
    TRect r;
    if (window) {
      r = window->BoundsRect();
    } else {
      // Without a window the rectangle is built from the stored position and client size, then
      // widened by the frame, so that the whole future window fits and not just its client area.
      r = TRect(bar->FloatLeft(), bar->FloatTop(), bar->FloatLeft() + bar->FloatClientWidth(),
                bar->FloatTop() + bar->FloatClientHeight());
      const TSize frame = bar->FloatingNonClientSize();
      r.Right += frame.cx;
      r.Bottom += frame.cy;
    }
    // Bottom and right first, so a bar larger than the area keeps its top-left corner in it.
    if (r.Bottom > work.Bottom) r.Offset(0, work.Bottom - r.Bottom);
    // In a work area from 0 to 1040, a bar 1200 high at top 0 is first moved up to -160, then
    // brought back to 0 here. One 100 high at top 1000 moves to 940 and stays there.
    if (r.Top < work.Top) r.Offset(0, work.Top - r.Top);
    if (r.Right > work.Right) r.Offset(work.Right - r.Right, 0);
    if (r.Left < work.Left) r.Offset(work.Left - r.Left, 0);
    if (window) {
      window->SetBoundsRect(r);
    } else {
      // The lock is a counter, so it nests with locks held elsewhere, and the scope exit releases
      // it after each bar.
      ++designerNotificationLock_;
      TScopeExit unlock([&] { --designerNotificationLock_; });
      bar->SetFloatLeft(r.Left);
      bar->SetFloatTop(r.Top);
    }
  }
}

// Returns the help context shown, or 0 if there was none. The item comes from the focused bar
// control if there is one, otherwise from the mouse position over the bar in hItemHandle.
int32_t TdxBarManager::ShowItemHelp(const win::HELPINFO& AInfo) {
  if (AInfo.iContextType != win::HELPINFO_WINDOW) return 0;
  TCustomForm* form = GetMainForm();
  const bool helpIcon = form && form->BorderIcons().Contains(biHelp);
  TdxBarItemControl* control = nullptr;
  auto contextOf = [](TdxBarItemControl* c) { return c && c->GetItem() ? c->GetItem()->HelpContext() : 0; };
  if (TCustomdxBarControl* focused = FocusedBarControlOfAnyManager()) {
    control = focused->GetSelectedControl();
    // No selected item counts as context 0 too. If the item has none but the item that opened its
    // menu has 120, then 120 is shown.
    if (contextOf(control) == 0) {
      // Up the menu chain: the item that opened each level, else the last window's own context.
      TCustomdxBarControl* level = focused;
      control = nullptr;
      while (TdxBarItemControl* opener = level->OpeningItemControl) {
        if (contextOf(opener) != 0) {
          control = opener;
          break;
        }
        if (!opener->Parent()) break;
        level = opener->Parent();
      }
      if (!control) {
        // Read before the windows are closed, as level is one of them. They close even when the
        // context is 0 and no help follows.
        const int32_t context = level->HelpContext;
        CloseFocusedBarWindows();
        if (context == 0) return 0;
        if (helpIcon)
          Application->HelpCommand(int32_t(win::HELP_CONTEXTPOPUP), context);
        else
          Application->HelpContext(context);
        return context;
      }
    }
  } else if (auto* bar = dynamic_cast<TCustomdxBarControl*>(FindControl(static_cast<win::HWND>(AInfo.hItemHandle)))) {
    win::POINT p = AInfo.MousePos;
    if (bar->HandleAllocated()) win::ScreenToClient(bar->Handle(), &p);
    control = bar->ItemControlAtPos(p);
  }
  if (!control) return 0;
  const TRect r = control->GetBounds();
  // The popup is anchored at the middle of the item's bottom edge: bounds from 10 to 50 with
  // bottom 20 give (30, 20), then converted to screen coordinates.
  TPoint p((r.Left + r.Right) / 2, r.Bottom);
  if (control->Parent() && control->Parent()->HandleAllocated()) p = control->Parent()->ClientToScreen(p);
  const int32_t context = contextOf(control);
  CloseFocusedBarWindows();
  if (context == 0) return 0;
  if (helpIcon) {
    // The position applies to the popup that follows, so it has to be sent first.
    Application->HelpCommand(int32_t(win::HELP_SETPOPUP_POS), intptr_t(win::MAKELPARAM(p.X, p.Y)));
    Application->HelpCommand(int32_t(win::HELP_CONTEXTPOPUP), context);
  } else {
    Application->HelpContext(context);
  }
  return context;
}

void TdxBarManager::HandleCancelMode() {
  if (IdxBarHookNavigation* nav = dxBarHookPartners().Navigation; nav && nav->IsAltHoldWaiting())
    nav->EndAltHoldWait(false);
  // While this state is set, HandleActivateApp ignores messages that closing the window may cause.
  SetState(bmsfCancelMode, true);
  TScopeExit clear([&] { SetState(bmsfCancelMode, false); });
  if (focusedBarControl_ && focusedBarControl_->ClosesOnCancelMode()) CloseActiveBarWindow();
}

void TdxBarManager::HandleOwnerCreated() {
  // The list exists only while bars wait for a re-created window, so the first creation of the
  // owner window does nothing here.
  if (!restoringBars_) return;
  SetState(bmsfRecreatingHandles, true);
  TScopeExit clear([&] { SetState(bmsfRecreatingHandles, false); });
  // Dock windows come first, because RestoreBarsOfDock(nullptr) passes over bars whose dock has no
  // window yet. Those stay in the list, which is dropped only once it is empty.
  for (TdxDockControl* dock : dockControls_)
    if (CanAllocateHandle(dock)) dock->HandleNeeded();
  RestoreBarsOfDock(nullptr);
  if (restoringBars_ && restoringBars_->empty()) restoringBars_.reset();
}

// ---------------------------------------------------------------- restoring list

void TdxBarManager::BeginRestoringBars() {
  // A list already begun is kept with its bars. Null means that nothing is being restored, and
  // AddRestoringBar then ignores its bar.
  if (!restoringBars_) restoringBars_ = std::make_unique<std::vector<TdxBar*>>();
}

void TdxBarManager::AddRestoringBar(TdxBar* ABar) {
  if (restoringBars_ && ABar && IndexOfRestoringBar(ABar) < 0) restoringBars_->push_back(ABar);
}

void TdxBarManager::ForgetRestoringBar(TdxBar* ABar) {
  if (restoringBars_) std::erase(*restoringBars_, ABar);
}

int32_t TdxBarManager::IndexOfRestoringBar(TdxBar* ABar) const {
  if (!restoringBars_) return -1;
  auto it = std::find(restoringBars_->begin(), restoringBars_->end(), ABar);
  return it == restoringBars_->end() ? -1 : int32_t(it - restoringBars_->begin());
}

void TdxBarManager::RestoreBarsOfDock(TdxDockControl* ADock) {
  if (!restoringBars_) return;
  for (int32_t i = int32_t(restoringBars_->size()) - 1; i >= 0; --i) {
    // Showing a bar can take others off the list or drop the list itself. If three bars shrink to
    // one after i was 2, then i = 1 is skipped and i = 0 is still handled.
    if (!restoringBars_ || i >= int32_t(restoringBars_->size())) continue;
    TdxBar* bar = (*restoringBars_)[size_t(i)];
    bool restore;
    if (ADock) {
      // For a given dock only the bars docked in it are shown. With null, those without a dock or
      // with a dock that has its window are.
      restore = bar->GetDockControl() == ADock && bar->GetDockingStyle() != dsNone;
    } else {
      TdxDockControl* site = bar->GetRealDockControl();
      restore = !site || site->HandleAllocated();
    }
    if (!restore) continue;
    // The bar is still in the list while it is being shown and leaves it only afterwards.
    // ForgetRestoringBar merely compares the pointer.
    bar->SetVisible(true);
    ForgetRestoringBar(bar);
  }
}
