// The toolbar system's thread hooks: their installation with the manager
// list, the keyboard routing (navigation keys, menu keys, shortcuts,
// accelerators), the mouse hook's outside clicks and wheel, and the
// call-window-procedure hook that hands owner-window messages to managers.
#include "ui/bars/manager/dxBarHooks.h"

#include <utility>

#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

TdxBarHookState g_state;

bool KeyDown(int vk) { return win::GetKeyState(vk) < 0; }

TShiftState ShiftNow() {
  TShiftState s;
  if (KeyDown(win::VK_SHIFT)) s.Include(ssShift);
  if (KeyDown(win::VK_CONTROL)) s.Include(ssCtrl);
  if (KeyDown(win::VK_MENU)) s.Include(ssAlt);
  return s;
}

bool IsKeyDownMessage(win::LPARAM lParam) { return (uint32_t(lParam) & 0x80000000u) == 0; }

IdxBarHookNavigation* Navigation() { return dxBarHookPartners().Navigation; }
IdxBarHookDesigner* Designer() { return dxBarHookPartners().Designer; }
IdxBarHookCustomizing* Customizing() { return dxBarHookPartners().Customizing; }

void EndAltHoldWait(bool AShowKeyTips) {
  g_state.MenuKeyPending = false;
  if (IdxBarHookNavigation* n = Navigation()) n->EndAltHoldWait(AShowKeyTips);
}

void RememberKey(win::WORD AKey) {
  g_state.HandledKeyKept = true;
  g_state.HandledKey = AKey;
}

void ForgetKey() {
  g_state.HandledKeyKept = false;
  g_state.HandledKey = 0;
}

bool IsRememberedKey(win::WORD AKey) { return g_state.HandledKeyKept && g_state.HandledKey == AKey; }

// A hook reports what a handler threw and goes on: the message loop it runs
// in must not be unwound by a toolbar fault.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    if (Application) {
      try {
        Application->HandleException(nullptr);
      } catch (...) {
      }
    }
  }
}

// ---------------------------------------------------------------- keyboard

// The menu that the focused bar window opened, or the one that menu opened,
// and so on: the keys are the innermost open menu's, so that Return chooses
// in it and a letter finds its entries. The focused window itself when it
// opened none.
TCustomdxBarControl* InnermostOpenMenu(TCustomdxBarControl* focused) {
  TCustomdxBarControl* current = CurrentBarControl();
  if (!current || current == focused || !IsLiveBarControl(current)) return focused;
  TCustomdxBarControl* c = current->GetParentBarControl();
  for (int32_t steps = 0; c && c != focused && steps < 1000; ++steps) c = c->GetParentBarControl();
  return c == focused ? current : focused;
}

bool ActiveBarKeys(win::WORD key, win::LPARAM lParam) {
  const bool down = IsKeyDownMessage(lParam);
  if (IsRememberedKey(key) && !down) {
    ForgetKey();
    return true;
  }
  if (DesignController().Notifying()) return false;
  const TShiftState shift = ShiftNow();
  IdxBarHookNavigation* nav = Navigation();
  if (nav && nav->ClaimsKey(key, shift)) {
    if (down) {
      RememberKey(key);
      nav->ProcessNavigationKey(key, shift);
    }
    return true;
  }
  if (nav && IsKeyTipTextKey(key) && (nav->IsAltHoldWaiting() || nav->IsKeyTipScopeActive())) nav->EndKeyboardMode();
  TCustomdxBarControl* focused = FocusedBarControlOfAnyManager();
  if (!focused || focused->IgnoresHookKeys()) {
    IdxBarHookDesigner* designer = Designer();
    switch (key) {
      case win::VK_MENU:
        if (focused || !designer || !designer->QuickControl()) return false;
        RememberKey(key);
        designer->CloseQuickControl();
        if (!KeyDown(win::VK_MENU)) ForgetKey();
        return true;
      case win::VK_ESCAPE:
        if (focused && focused->HandleAllocated() && win::GetCapture() == focused->Handle()) {
          win::ReleaseCapture();
          return true;
        }
        // The quick window opened by the mouse holds no keyboard focus: Escape
        // closes it as Alt and a click elsewhere do, and its release is eaten.
        if (down && !focused && designer && designer->QuickControl()) {
          RememberKey(key);
          designer->CloseQuickControl();
          if (!KeyDown(win::VK_ESCAPE)) ForgetKey();
          return true;
        }
        return down && designer && designer->SelectParentOfSelection();
      case win::VK_DELETE:
        return down && designer && designer->DeleteSelection(KeyDown(win::VK_CONTROL), true);
      default:
        return false;
    }
  }
  TCustomdxBarControl* target = InnermostOpenMenu(focused);
  TdxBarItemControl* selected = target->GetSelectedControl();
  if (selected && selected->IsEditWindowActive()) return false;
  if (down) RememberKey(key);
  target->Perform(down ? win::WM_KEYDOWN : win::WM_KEYUP, key, lParam);
  if (FocusedBarControlOfAnyManager() || !KeyDown(key)) ForgetKey();
  return true;
}

// The key-down of a key that is no menu key for AManager: its shortcut, or
// with Alt its accelerator.
bool DispatchKeyShortCut(TdxBarManager* AManager, win::WORD key, win::LPARAM lParam) {
  // With Ctrl held the key data carries no Alt bit: Ctrl+Alt+0 must not pass for Ctrl+0.
  TShortCut shortCut = ShortCutFromKey(uint8_t(key), int32_t(lParam));
  if (KeyDown(win::VK_MENU)) shortCut |= scAlt;
  if (AManager->IsShortCut(shortCut)) return true;
  TShiftState shift = ShiftNow();
  if (!shift.Contains(ssAlt)) return false;
  shift.Exclude(ssAlt);
  TdxBarItemLink* link = AManager->FindLinkByAccelerator(key, shift);
  if (!link || !link->GetItem() || !link->GetItem()->Enabled()) return false;
  TdxBarItemControl* control = link->Control();
  if (!control || !control->Parent()) return false;
  // A search from the link that finds another link: the accelerator is shared.
  TdxBarItemLink* next = link->GetOwnerLinks()->FindLinkByAccelerator(key, shift, link);
  if (!control->CanTriggerByAccelerator() || (next && next != link)) {
    control->Parent()->ActivateKeyboardMode(control);
  } else {
    if (control->OpensSubMenu()) control->Parent()->KeyboardOpened = true;
    control->ClickByKeyboard();
  }
  return true;
}

bool MenuKeysAndShortcuts(win::WORD key, win::LPARAM lParam) {
  const bool menuKey = key == win::VK_F10 || key == win::VK_MENU;
  IdxBarAccessibilityHelper* accessible = nullptr;
  TdxBarManager* m = FindActiveBarManager(menuKey, accessible);
  if (!m) return false;
  const TShiftState shift = ShiftNow();
  const bool plainF10 = key == win::VK_F10 && m->UseF10ForMenu() && shift.Empty();
  const bool isMenuKey = (key == win::VK_MENU && !shift.Contains(ssCtrl)) || plainF10;
  IdxBarHookNavigation* nav = Navigation();
  if (IsKeyDownMessage(lParam)) {
    if (!isMenuKey || IsRememberedKey(key)) {
      EndAltHoldWait(false);
      if (!DispatchKeyShortCut(m, key, lParam)) return false;
      RememberKey(key);
      return true;
    }
    m->CancelHint();
    g_state.MenuKeyPending = true;
    if (nav && accessible && accessible->GetDefaultSelectableChild()) nav->BeginAltHoldWait(accessible);
    return false;
  }
  if ((key == win::VK_MENU && g_state.MenuKeyPending) || plainF10) {
    g_state.MenuKeyPending = false;
    if (nav) nav->SelectRootDefault(accessible);
    if (accessible && accessible->GetDefaultSelectableChild()) EndAltHoldWait(true);
    return true;
  }
  EndAltHoldWait(false);
  return false;
}

// ---------------------------------------------------------------- mouse

// The bar window under the screen point, when it is a live bar window.
TCustomdxBarControl* BarControlAt(win::POINT pt) {
  win::HWND w = win::WindowFromPoint(pt);
  return dynamic_cast<TCustomdxBarControl*>(FindVclControlUpwards(w));
}

// A bar window of the focused window's chain owns AWnd or takes a click on
// it: the menus the focused window opened count as well as the windows it
// was opened from, so that a click on an entry of an open menu (a button
// ticked in the list of a toolbar's drop-down) leaves the keyboard with the
// chain.
bool InsideMenuChain(TCustomdxBarControl* focused, win::HWND AWnd, bool& taken) {
  taken = false;
  for (TCustomdxBarControl* c = InnermostOpenMenu(focused); c; c = c->GetParentBarControl()) {
    if (c->TakesClickOn(AWnd)) {
      taken = true;
      return true;
    }
    if (c->OwnsWindow(AWnd)) return true;
  }
  return false;
}

bool CloseMenusOnClick(int Code, win::UINT msg, const win::MOUSEHOOKSTRUCT& mh) {
  if (g_state.MouseReentry || Code < 0 || !FocusedBarControlOfAnyManager()) return false;
  g_state.MouseReentry = true;
  struct Clear {
    ~Clear() { g_state.MouseReentry = false; }
  } clear;
  if (msg == win::WM_RBUTTONUP || msg == win::WM_NCRBUTTONUP || msg == win::WM_MBUTTONUP || msg == win::WM_NCMBUTTONUP) {
    TCustomdxBarControl* under = BarControlAt(mh.pt);
    bool taken = false;
    if (!(under && under->GetSelectedControl()) && !InsideMenuChain(FocusedBarControlOfAnyManager(), mh.hwnd, taken))
      return true;
  }
  if (!IsButtonDownMessage(msg)) return false;
  for (;;) {
    TCustomdxBarControl* focused = FocusedBarControlOfAnyManager();
    if (!focused) return false;
    TdxBarManager* m = focused->GetBarManager();
    bool taken = false;
    const bool inChain = InsideMenuChain(focused, mh.hwnd, taken);
    const bool inside = (!focused->ClosedByOutsideClicks() && !(m && m->IsCustomizing())) || inChain;
    if (inside) {
      if (taken) focused->HandleOutsideMouseMessage(msg, mh.pt);
      return false;
    }
    if (m)
      m->CloseActiveBarWindow();
    else
      focused->CloseUp();
    if (!mh.hwnd || !win::IsWindowVisible(mh.hwnd)) return true;
  }
}

void CloseQuickControlOnClick(win::UINT msg, const win::MOUSEHOOKSTRUCT& mh) {
  IdxBarHookDesigner* designer = Designer();
  TCustomdxBarControl* quick = designer ? designer->QuickControl() : nullptr;
  if (!quick || !IsButtonDownMessage(msg)) return;
  // A click in the quick window or in a menu it opened (its list of buttons)
  // is inside. The message may go to a window that holds the capture: the
  // window under the point counts too.
  auto inside = [quick](win::HWND AWnd) {
    if (!AWnd) return false;
    if (quick->OwnsWindow(AWnd)) return true;
    auto* bar = dynamic_cast<TCustomdxBarControl*>(FindControl(AWnd));
    return bar && IsLiveBarControl(bar) && RootBarControl(bar) == quick;
  };
  if (inside(mh.hwnd) || inside(win::WindowFromPoint(mh.pt))) return;
  if (msg != win::WM_RBUTTONDOWN && msg != win::WM_NCRBUTTONDOWN) {
    if (TCustomdxBarControl* owner = quick->GetParentBarControl()) {
      if (owner->HandleAllocated()) {
        win::POINT p = mh.pt;
        win::ScreenToClient(owner->Handle(), &p);
        if (owner->ItemControlAtPos(p)) return;
      }
    }
  }
  designer->CloseQuickControl();
}

// ---------------------------------------------------------------- customizing redirects

constexpr win::UINT kNonClientOffset = win::WM_MOUSEMOVE - win::WM_NCMOUSEMOVE;

bool IsClientMouseMessage(win::UINT msg) { return msg >= win::WM_MOUSEMOVE && msg <= win::WM_MBUTTONDBLCLK; }
bool IsNonClientMouseMessage(win::UINT msg) { return msg >= win::WM_NCMOUSEMOVE && msg <= win::WM_NCMBUTTONDBLCLK; }

win::LPARAM PointParam(win::POINT p) { return win::MAKELPARAM(uint16_t(p.X), uint16_t(p.Y)); }

// The deepest child window under the screen point, searched downward from AWnd.
win::HWND DeepestChildAt(win::HWND AWnd, win::POINT pt) {
  win::HWND w = AWnd;
  for (;;) {
    win::POINT p = pt;
    win::ScreenToClient(w, &p);
    win::HWND child = win::ChildWindowFromPoint(w, p);
    if (!child || child == w) return w;
    w = child;
  }
}

// While the Customize dialog edits a manager whose owner is a child window,
// a client message over that owner becomes a non-client one with the error
// hit code, so that the cursor redirect hands it to the bars.
void RedirectToCustomizingOwner(win::UINT& msg, win::MOUSEHOOKSTRUCT& mh) {
  IdxBarHookCustomizing* c = Customizing();
  if (!c || !c->DialogWindow() || !IsClientMouseMessage(msg) || !mh.hwnd) return;
  TdxBarManager* m = c->DialogManager();
  TWinControl* owner = m ? m->OwnerControl() : nullptr;
  if (!owner || !owner->HandleAllocated() || !HasChildStyle(owner->Handle())) return;
  if (DeepestChildAt(mh.hwnd, mh.pt) != owner->Handle()) return;
  msg -= kNonClientOffset;
  mh.hwnd = owner->Handle();
  mh.wHitTestCode = win::UINT(win::HTERROR);
}

// The customizing manager counts as active while its dialog is the active
// window or the active window holds its owner.
bool IsCustomizingManagerActive(TdxBarManager* AManager) {
  const win::HWND active = win::GetActiveWindow();
  if (!active) return false;
  if (active == CustomizeDialogWindow()) return true;
  TWinControl* owner = AManager->OwnerControl();
  return owner && owner->HandleAllocated() && (owner->Handle() == active || win::IsChild(active, owner->Handle()));
}

TCustomdxBarControl* FirstBarWindowAt(TdxBarManager* AManager, win::POINT pt) {
  TdxBars* bars = AManager->Bars();
  for (int32_t i = 0; bars && i < bars->Count(); ++i) {
    TCustomdxBarControl* c = bars->GetItem(i)->GetControl();
    if (!c || !c->HandleAllocated() || !win::IsWindowVisible(c->Handle())) continue;
    TRect r;
    win::GetWindowRect(c->Handle(), &r);
    if (r.Contains(pt)) return c;
  }
  return nullptr;
}

// A message with the error hit code over an application window (a window the
// customizing disabled) goes to the customizing manager's bar window under
// the mouse, which first sets the cursor. True when redirected.
bool CursorRedirect(win::UINT msg, win::MOUSEHOOKSTRUCT& mh) {
  if (int32_t(mh.wHitTestCode) != win::HTERROR || !mh.hwnd || !FindControl(mh.hwnd)) return false;
  TdxBarManager* m = dxBarManagerList()->CustomizingManager();
  if (!m || !IsCustomizingManagerActive(m)) return false;
  TCustomdxBarControl* bar = FirstBarWindowAt(m, mh.pt);
  if (!bar) return false;
  mh.hwnd = bar->Handle();
  const win::LRESULT hit = win::SendMessage(mh.hwnd, win::WM_NCHITTEST, 0, PointParam(mh.pt));
  mh.wHitTestCode = win::UINT(hit);
  win::SendMessage(mh.hwnd, win::WM_SETCURSOR, win::WPARAM(mh.hwnd), win::MAKELPARAM(uint16_t(hit), uint16_t(msg)));
  return true;
}

win::WPARAM AsyncMouseKeyState() {
  win::WPARAM keys = 0;
  const std::pair<int, win::WPARAM> map[] = {{win::VK_LBUTTON, win::MK_LBUTTON}, {win::VK_RBUTTON, win::MK_RBUTTON},
                                             {win::VK_SHIFT, win::MK_SHIFT},     {win::VK_CONTROL, win::MK_CONTROL},
                                             {win::VK_MBUTTON, win::MK_MBUTTON}};
  for (const auto& [vk, mk] : map)
    if (win::GetAsyncKeyState(vk) < 0) keys |= mk;
  return keys;
}

// Sends the redirected message to the bar window in its client form.
void ForwardToBarWindow(win::UINT msg, const win::MOUSEHOOKSTRUCT& mh) {
  win::LPARAM pos = PointParam(mh.pt);
  if (IsNonClientMouseMessage(msg)) {
    msg += kNonClientOffset;
    win::POINT p = mh.pt;
    win::ScreenToClient(mh.hwnd, &p);
    pos = PointParam(p);
  }
  if (msg != win::WM_MOUSEMOVE)
    if (win::HWND dialog = CustomizeDialogWindow()) win::SetForegroundWindow(dialog);
  win::SendMessage(mh.hwnd, msg, AsyncMouseKeyState(), pos);
}

}  // namespace

win::HWND CustomizeDialogWindow() {
  IdxBarHookCustomizing* c = Customizing();
  return c ? c->DialogWindow() : nullptr;
}

TdxBarHookPartners& dxBarHookPartners() {
  static TdxBarHookPartners partners;
  return partners;
}

TdxBarHookState& dxBarHookState() { return g_state; }

bool HasChildStyle(win::HWND AWnd) { return (win::GetWindowLong(AWnd, win::GWL_STYLE) & win::WS_CHILD) != 0; }

TCustomdxBarControl* FocusedBarControlOfAnyManager() {
  TdxBarManagerList* list = dxBarManagerList();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (TCustomdxBarControl* c = list->Items(i)->FocusedBarControl()) return c;
  return nullptr;
}

namespace {
TInitProc g_savedInitProc = nullptr;
}  // namespace

void DxBarInitProcHook() {
  if (g_savedInitProc) g_savedInitProc();
  PlayMenuSound(dxMenuSoundStop);
}

void JoinBarInitProc() {
  if (InitProc() == &DxBarInitProcHook) return;
  g_savedInitProc = InitProc();
  InitProc() = &DxBarInitProcHook;
}

void LeaveBarInitProc() {
  if (InitProc() == &DxBarInitProcHook) InitProc() = g_savedInitProc;
  g_savedInitProc = nullptr;
}

void InstallToolbarHooks() {
  if (g_state.KeyboardHook) return;
  SetThreadHook(g_state.KeyboardHook, win::WH_KEYBOARD, &DxBarKeyboardHook);
  SetThreadHook(g_state.MouseHook, win::WH_MOUSE, &DxBarMouseHook);
  SetThreadHook(g_state.CallWndProcHook, win::WH_CALLWNDPROC, &DxBarCallWndProcHook);
}

void RemoveToolbarHooks() {
  ReleaseThreadHook(g_state.CallWndProcHook);
  ReleaseThreadHook(g_state.MouseHook);
  ReleaseThreadHook(g_state.KeyboardHook);
  FreeBarHintWindow();
}

void TdxBarManager::RegisterManager(TdxBarManager* AManager) {
  TdxBarManagerList* list = dxBarManagerList();
  if (!list) return;  // the toolbar unit has shut down
  bool listed = false;
  for (int32_t i = 0; i < list->Count() && !listed; ++i) listed = list->Items(i) == AManager;
  if (!listed) {
    if (list->Count() == 0) InstallToolbarHooks();
    list->Add(AManager);
  }
  if (!AManager->InDesigner()) CreateBarHintWindow();
}

void TdxBarManager::UnregisterManager(TdxBarManager* AManager) {
  TdxBarManagerList* list = dxBarManagerList();
  if (!list) return;
  list->Remove(AManager);
  if (list->Count() == 0) RemoveToolbarHooks();
}

// ---------------------------------------------------------------- finding the manager

namespace {

// From AWnd up through its parents while they are child windows.
TdxBarManager* ManagerUpFrom(win::HWND AWnd, bool AMenuKey, IdxBarAccessibilityHelper*& AAccessible) {
  for (win::HWND w = AWnd; w; w = win::GetParent(w)) {
    TdxBarManager* m = nullptr;
    if (AMenuKey) {
      IdxBarAccessibilityHelper* h = nullptr;
      RootAccessibleOfWindow(w, h);
      if (h) {
        m = h->GetBarManager();
        AAccessible = h;
      }
    } else {
      m = BarManagerOfWindow(w);
    }
    if (m) return m;
    if (!HasChildStyle(w)) break;
  }
  return nullptr;
}

}  // namespace

TdxBarManager* FindActiveBarManager(bool AMenuKey, IdxBarAccessibilityHelper*& AAccessible) {
  AAccessible = nullptr;
  TdxBarManager* m = nullptr;
  if (win::HWND focus = win::GetFocus()) m = ManagerUpFrom(focus, AMenuKey, AAccessible);
  // The active form stays the one behind a message box that is no form of
  // its own; that box disables it, and a disabled form takes no keys.
  if (!m && Screen && Screen->ActiveForm() && Screen->ActiveForm()->HandleAllocated() &&
      win::IsWindowEnabled(Screen->ActiveForm()->Handle()))
    m = ManagerUpFrom(Screen->ActiveForm()->Handle(), AMenuKey, AAccessible);
  if (!m && Application && Application->MainForm() && Application->MainForm()->HandleAllocated() &&
      win::IsWindowEnabled(Application->MainForm()->Handle())) {
    IdxBarAccessibilityHelper* h = nullptr;
    TdxBarManager* main = ManagerUpFrom(Application->MainForm()->Handle(), AMenuKey, h);
    if (main && main->AllowCallFromAnotherForm()) {
      m = main;
      AAccessible = h;
    }
  }
  if (!m && !AMenuKey) {
    win::HWND active = win::GetActiveWindow();
    TWinControl* c = active && win::IsWindowEnabled(active) ? FindControl(active) : nullptr;
    if (auto* form = dynamic_cast<TCustomForm*>(c)) {
      TdxBarManagerList* list = dxBarManagerList();
      for (int32_t i = 0; i < list->Count() && !m; ++i)
        if (list->Items(i)->GetMainForm() == form) m = list->Items(i);
    }
  }
  if (m && (m->IsCustomizingOrDesigning() || FocusedBarControlOfAnyManager())) m = nullptr;
  if (!m) AAccessible = nullptr;
  return m;
}

// ---------------------------------------------------------------- hooks

win::LRESULT DxBarKeyboardHook(int Code, win::WPARAM wParam, win::LPARAM lParam) {
  bool consumed = false;
  if (Code != win::HC_NOREMOVE && Code >= 0 && wParam != win::VK_PROCESSKEY) {
    Guarded([&] {
      const auto key = win::WORD(wParam);
      if (g_state.KeySwallow) {
        consumed = true;
        return;
      }
      consumed = ActiveBarKeys(key, lParam);
      if (!consumed && !win::GetCapture()) consumed = MenuKeysAndShortcuts(key, lParam);
    });
  }
  // An in-place editor asking: the answer says whether the toolbars took the key.
  if (g_state.KeyTest) return consumed ? 1 : 0;
  const win::LRESULT next = win::CallNextHookEx(g_state.KeyboardHook, Code, wParam, lParam);
  return consumed ? 1 : next;
}

win::LRESULT DxBarMouseHook(int Code, win::WPARAM wParam, win::LPARAM lParam) {
  win::LRESULT result = 0;
  Guarded([&] {
    auto* given = reinterpret_cast<win::MOUSEHOOKSTRUCT*>(lParam);
    if (!given) return;
    win::UINT msg = win::UINT(wParam);
    IdxBarHookNavigation* nav = Navigation();
    if (Code == win::HC_ACTION && IsButtonDownMessage(msg) && nav) nav->ClearNavigationMode();
    TCustomdxBarControl* focused = FocusedBarControlOfAnyManager();
    if (msg == win::WM_MOUSEWHEEL && Code >= 0 && focused) {
      TdxBarItemControl* selected = focused->GetSelectedControl();
      if (!(selected && selected->IsEditWindowActive()) && !focused->WantsMouseWheel()) {
        result = 1;
        return;
      }
    }
    if (win::GetCapture() == given->hwnd && msg != win::WM_RBUTTONUP) return;
    // The redirects change the message and its window for the steps below, not for the system.
    win::MOUSEHOOKSTRUCT mh = *given;
    RedirectToCustomizingOwner(msg, mh);
    const bool redirected = CursorRedirect(msg, mh);
    if (CloseMenusOnClick(Code, msg, mh)) {
      result = 1;
      return;
    }
    CloseQuickControlOnClick(msg, mh);
    if (nav && IsButtonDownMessage(msg) && (nav->HasSelectedElement() || nav->IsAltHoldWaiting() || nav->IsKeyTipScopeActive()))
      nav->EndKeyboardMode();
    if (redirected) {
      ForwardToBarWindow(msg, mh);
      result = 1;
    }
    if (msg == win::WM_MOUSEMOVE) {
      auto* bar = dynamic_cast<TCustomdxBarControl*>(FindVclControlUpwards(mh.hwnd));
      if (bar && bar->HandleAllocated() && bar->Handle() != mh.hwnd) {
        win::POINT p = mh.pt;
        win::ScreenToClient(bar->Handle(), &p);
        bar->MouseMoveMessage(p);
      }
    }
  });
  const win::LRESULT next = win::CallNextHookEx(g_state.MouseHook, Code, wParam, lParam);
  return result ? result : next;
}

win::LRESULT DxBarCallWndProcHook(int Code, win::WPARAM wParam, win::LPARAM lParam) {
  auto* cwp = reinterpret_cast<win::CWPSTRUCT*>(lParam);
  if (Code >= 0 && cwp) {
    Guarded([&] {
      TdxBarAppActivation& app = dxBarAppActivation();
      if (cwp->message == win::WM_ACTIVATE && win::LOWORD(cwp->wParam) == win::WA_INACTIVE &&
          IsOtherProcessWindow(reinterpret_cast<win::HWND>(cwp->lParam)))
        app.DeactivatedByOtherApp = true;
      if (cwp->message == win::WM_ACTIVATEAPP) {
        app.DeactivatedByOtherApp = false;
        app.Active = cwp->wParam != 0;
        if (IdxBarHookDesigner* d = Designer()) d->DropStaleLastSelection();
      }
      if (g_state.WindowLookup) return;
      DispatchOwnerMessage(cwp->message, cwp->wParam, cwp->lParam, cwp->hwnd);
      // The Customize dialog follows an MDI main form, whose bars sit on its client area.
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      if (main && main->FormStyle() == fsMDIForm && main->HandleAllocated() &&
          cwp->message == win::WM_WINDOWPOSCHANGED && cwp->hwnd == main->Handle() && !AnyPopupMenuShowing() &&
          CustomizeDialogWindow())
        Customizing()->OwnerWindowPosChanged();
    });
  }
  const win::LRESULT next = win::CallNextHookEx(g_state.CallWndProcHook, Code, wParam, lParam);
  if (Code >= 0 && cwp) {
    Guarded([&] {
      if (cwp->message != win::WM_DESTROY && cwp->message != win::WM_CHILDACTIVATE &&
          cwp->message != win::WM_MDIACTIVATE)
        return;
      win::HWND parent = win::GetParent(cwp->hwnd);
      if (!parent || !SameText(win::GetClassNameStr(parent), "MDICLIENT")) return;
      TCustomForm* main = Application ? Application->MainForm() : nullptr;
      if (!main || !main->HandleAllocated()) return;
      TdxBarManager* m = BarManagerOfWindow(main->Handle());
      if (m && !m->InDestruction()) m->ActiveMdiChildChanged();
    });
  }
  return next;
}
