/*
 * Hosts a real window, such as an edit, inside a bar item by replacing its window procedure and
 * storing the control in a window property. Messages enter at HostedProc and go to WindowProc,
 * which lets the control and its item see focus, keys, characters and mouse first; what they leave
 * goes to the window's former procedure through DefaultWindowProc. SetFocused switches between the
 * drawn item and the live window, and the manager's SharedState remembers where the focus has to
 * return. Item events and focus changes can free the control, so methods hold a
 * TcxScopedObjectLink and test it before touching members again.
 */
#include "ui/bars/windows/dxBarWinControl.h"

#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxContainer.h"
#include "ui/lookandfeel/cxControls.h"

using namespace win;

namespace {

// The window property that binds a hosted window to its control.
constexpr const char* kControlProp = "dxBarWinControl";

// Feeds the bars' keyboard hook one key as a hosted window does: with the
// key-test flag set, so the hook answers whether it took the key.
bool HookTakesKey(WORD AKey, bool ADown) {
  // The flag is put back to its earlier value, not simply cleared, on the normal and the exception
  // path alike, so a call made while a key test is already running leaves that test intact.
  TdxBarHookState& state = dxBarHookState();
  const bool wasTesting = state.KeyTest;
  state.KeyTest = true;
  // Laid out like the lParam of a Windows key message: a repeat count of 1 for a press, and for a
  // release also bits 30 and 31, meaning the key was down and is now going up.
  const LPARAM data = ADown ? 1 : LPARAM(0xC0000001u);
  LRESULT taken = 0;
  try {
    taken = DxBarKeyboardHook(HC_ACTION, AKey, data);
  } catch (...) {
    state.KeyTest = wasTesting;
    throw;
  }
  state.KeyTest = wasTesting;
  return taken != 0;
}

// The MK_ flags of a mouse message for a shift state.
WPARAM ShiftStateToKeyFlags(TShiftState AShift) {
  // Shift with the left button gives MK_SHIFT | MK_LBUTTON, 4 | 1 = 5. Alt has no MK_ flag and is
  // dropped.
  WPARAM flags = 0;
  if (AShift.Contains(ssShift)) flags |= MK_SHIFT;
  if (AShift.Contains(ssCtrl)) flags |= MK_CONTROL;
  if (AShift.Contains(ssLeft)) flags |= MK_LBUTTON;
  if (AShift.Contains(ssRight)) flags |= MK_RBUTTON;
  if (AShift.Contains(ssMiddle)) flags |= MK_MBUTTON;
  return flags;
}

bool IsToolbarWindow(HWND AWnd) { return dynamic_cast<TdxBarControl*>(FindControl(AWnd)) != nullptr; }

}  // namespace

// The descendant destroys its window; a window still bound here is unbound
// so that it never calls into a freed control.
TdxBarWinControl::~TdxBarWinControl() { ReleaseWindow(); }

void TdxBarWinControl::ReleaseWindow() {
  // The window may already be destroyed, hence the IsWindow test. The old procedure goes back
  // before the property is removed, because HostedProc without the property falls back to
  // DefWindowProc and would bypass the window's own behaviour.
  if (attached_ && IsWindow(attached_)) {
    SetWindowLongPtr(attached_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prevProc_));
    RemoveProp(attached_, kControlProp);
  }
  attached_ = nullptr;
  prevProc_ = nullptr;
  focused_ = false;
}

TdxBarWindowItem* TdxBarWinControl::GetWindowItem() const { return dynamic_cast<TdxBarWindowItem*>(GetItem()); }

// ---------------------------------------------------------------- item control overrides

void TdxBarWinControl::EnabledChanged() {
  SetFocused(false);
  TdxBarItemControl::EnabledChanged();
}

bool TdxBarWinControl::CanClick() { return Parent()->IsTextRotated(); }

// Only an MDI frame's bars may keep a child form's edit selected, and not
// while the edit takes the focus itself.
bool TdxBarWinControl::CanVisit(TdxBarManager* AManager) {
  if (!TdxBarItemControl::CanVisit(AManager)) return false;
  TdxBarManager* own = GetBarManager();
  if (AManager == own) return true;
  if (!AManager || !own || focusing_) return false;
  TCustomForm* frame = FormOfBarManager(AManager, dxFormNearest);
  TCustomForm* child = FormOfBarManager(own, dxFormNearest);
  return frame && child && frame->FormStyle() == fsMDIForm && child->FormStyle() == fsMDIChild;
}

bool TdxBarWinControl::CanSelect() { return TdxBarItemControl::CanSelect() && GetItem() && GetItem()->CanSelect; }

void TdxBarWinControl::Deactivate(bool AImmediate) {
  TdxBarItemControl::Deactivate(AImmediate);
  SetFocused(false);
}

void TdxBarWinControl::ParentShownChanged(bool AShown) {
  if (!AShown) SetFocused(false);
}

void TdxBarWinControl::Press(bool AByMouse) {
  // The focus is taken before the base reacts, and the click is handed on last, once the window
  // has had its chance to appear. Either earlier step may free the control, so the link is tested
  // after both.
  TcxScopedObjectLink alive(this);
  SetFocused(true);
  if (!alive.Alive()) return;
  TdxBarItemControl::Press(AByMouse);
  if (alive.Alive()) ForwardMouseDown(AByMouse);
}

void TdxBarWinControl::SelectFromMouse() {
  const HWND w = GetWindowHandle();
  if (focused_ && w && Parent()->HandleAllocated()) {
    POINT cursor{};
    GetCursorPos(&cursor);
    const TPoint inBar = Parent()->ScreenToClient({cursor.X, cursor.Y});
    if (!GetWindowRect().Contains(inBar)) {
      // Dragging a selection out of the edit part keeps it going.
      const TPoint p = BarToWindowPoint(inBar);
      // The point may be negative. If the window's client area starts at x 40 in the bar and the
      // cursor is at x 30, p.X is -10; WORD packs it as 0xFFF6, which a receiver reading signed
      // coordinates sees as -10 again.
      SendMessage(w, WM_MOUSEMOVE, ShiftStateToKeyFlags(GetShiftState()), MAKELPARAM(WORD(p.X), WORD(p.Y)));
      return;
    }
  }
  TdxBarItemControl::SelectFromMouse();
}

TClass TdxBarWinControl::GetAccessibilityHelperClass() { return TdxBarWinControlAccessibilityHelper::StaticClass(); }

bool TdxBarWinControl::ClaimsWindow(HWND AWnd) {
  if (TdxBarItemControl::ClaimsWindow(AWnd)) return true;
  const HWND w = GetWindowHandle();
  // Children count too: in a combo box the inner edit holds the focus, not the window itself.
  return w && AWnd && (AWnd == w || IsChild(w, AWnd));
}

// ---------------------------------------------------------------- keys

void TdxBarWinControl::KeyDown(uint16_t& AKey, TShiftState AShift) {
  // Special keys bypass the item's event. Any other key goes to the item first, which may change
  // or zero it, and the switch acts on what the item left. A key of 0 on return tells WindowProc
  // to stop, so the window never receives it.
  if (IsSpecialKeyDown(AKey, AShift)) {
    HandleSpecialKeyDown(AKey, AShift);
    return;
  }
  TcxScopedObjectLink alive(this);
  WORD key = AKey;
  if (TdxBarWindowItem* item = GetWindowItem()) item->KeyDown(key, AShift);
  // The item's handler may have freed the control or taken its window away; there is then nothing
  // left to type into, and the key ends here.
  if (!alive.Alive() || !HasWindow()) {
    AKey = 0;
    return;
  }
  AKey = key;
  TCustomdxBarControl* bar = Parent();
  TcxScopedObjectLink barAlive(bar);
  switch (AKey) {
    case VK_TAB:
      // Saving can run code that frees the control or hides its window, so navigation goes on only
      // if both are still there.
      SaveText();
      if (alive.Alive() && IsWindowVisible(GetWindowHandle())) {
        DiscardPendingChars();
        if (TdxBarNavigationController* nav = NavigationControllerInstance())
          nav->ProcessNavigationKey(VK_TAB, AShift);
      }
      AKey = 0;
      break;
    case VK_RETURN:
      // Done before SaveText, after which this control and its link may be gone.
      ItemLink()->GetSourceLink()->MarkUsed(true);
      SaveText();
      if (alive.Alive() && IsWindowVisible(GetWindowHandle())) {
        DiscardPendingChars();
        bar->SelectControl(nullptr);
        if (barAlive.Alive()) bar->Hide();
      }
      AKey = 0;
      break;
    case VK_ESCAPE:
      // The text is not saved on this path. SetFocused(false), when it runs with Escape still held
      // down, also hides the window without saving.
      DiscardPendingChars();
      bar->SelectControl(nullptr);
      // The bar can outlive the control, so it gets null in place of a freed pointer.
      if (barAlive.Alive()) bar->SelectOrCloseLevel(alive.Alive() ? this : nullptr);
      AKey = 0;
      break;
    default: break;
  }
}

void TdxBarWinControl::KeyUp(uint16_t& AKey, TShiftState AShift) {
  if (IsSpecialKeyUp(AKey, AShift)) {
    HandleSpecialKeyUp(AKey, AShift);
  } else if (AShift.Contains(ssAlt)) {
    keyPressedInside_ = 0;  // Alt served as a modifier: its key-up stays in the edit
  }
  WORD key = AKey;
  if (TdxBarWindowItem* item = GetWindowItem()) item->KeyUp(key, AShift);
  AKey = key;
}

void TdxBarWinControl::KeyPress(char32_t& AKey) {
  // The key stays nonzero, so WindowProc still hands it to the window.
  if (AKey > 0xFFFF) return;  // beyond what the item's event carries
  auto key = char16_t(AKey);
  if (TdxBarWindowItem* item = GetWindowItem()) item->KeyPress(key);
  AKey = key;
}

bool TdxBarWinControl::IsSpecialKeyDown(uint16_t AKey, TShiftState) { return AKey == VK_F10 || AKey == VK_MENU; }

bool TdxBarWinControl::IsSpecialKeyUp(uint16_t AKey, TShiftState) { return AKey == VK_MENU; }

void TdxBarWinControl::HandleSpecialKeyDown(uint16_t& AKey, TShiftState AShift) {
  // Counts special keys that went down while the window had the keyboard; HandleSpecialKeyUp uses
  // it to tell a lone Alt from an Alt used with another key. Alt's press is zeroed and so does not
  // reach the window's own procedure.
  ++keyPressedInside_;
  if (AKey == VK_MENU) {
    AKey = 0;
    return;
  }
  if (AKey != VK_F10) return;
  keyPressedInside_ = 0;
  const WORD key = AKey;
  Parent()->Hide();
  // Shift+F10 is dropped without asking the hook. Nothing of this control is used after Hide, so
  // it need not survive the call.
  if (AShift.Contains(ssShift) || HookTakesKey(key, true)) AKey = 0;
}

void TdxBarWinControl::HandleSpecialKeyUp(uint16_t& AKey, TShiftState) {
  // Alt pressed and released alone leaves the count at 1, so the bar hides and the hook gets the
  // key. With Alt+F, the release of F while Alt is down has KeyUp set the count to 0, and Alt's
  // own release is swallowed here.
  if (keyPressedInside_ <= 0) {
    AKey = 0;
    return;
  }
  keyPressedInside_ = 0;
  if (AKey != VK_MENU) return;
  const WORD key = AKey;
  Parent()->Hide();
  // The Alt went down inside the edit, where the hook did not see it as a menu key.
  dxBarHookState().MenuKeyPending = true;
  if (HookTakesKey(key, false)) AKey = 0;
}

// ---------------------------------------------------------------- the hosted window

void TdxBarWinControl::AttachWindow() {
  const HWND w = GetWindowHandle();
  // Binding the same window twice would store HostedProc as its own previous procedure, and
  // DefaultWindowProc would then call itself without end.
  if (!w || attached_ == w) return;
  // The property must exist before the procedure is replaced, since HostedProc looks the control
  // up there from its first message on.
  SetProp(w, kControlProp, this);
  prevProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TdxBarWinControl::HostedProc)));
  attached_ = w;
}

void TdxBarWinControl::DetachWindow() {
  if (!attached_) return;
  // The focus is given up while the window is still bound, so HideWindow can work with it; only
  // then is the binding undone.
  SetFocused(false);
  ReleaseWindow();
}

void TdxBarWinControl::GetWindowText(std::string& AText) {
  const HWND w = GetWindowHandle();
  if (!w) return;
  // Asked for its length first, so no text is cut whatever MaxLength allows.
  const auto length = size_t(SendMessage(w, WM_GETTEXTLENGTH, 0, 0));
  // One character more than the text, for the terminating null: "abc" reports 3, the buffer takes
  // 4, and the resize cuts it back to 3. The smaller of the two counts is used in case the text
  // changed between the calls.
  std::string buffer(length + 1, '\0');
  const auto got = size_t(SendMessage(w, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data())));
  buffer.resize(std::min(got, length));
  AText = std::move(buffer);
}

void TdxBarWinControl::LoadText() {
  if (TdxBarWindowItem* item = GetWindowItem()) SetWindowText(item->GetText());
}

void TdxBarWinControl::SetWindowText(const std::string& AText) {
  if (const HWND w = GetWindowHandle()) ::win::SetWindowText(w, AText.c_str());
  // With EmptyWindow the window has an empty rectangle, so the item itself has to be repainted
  // after a text change.
  if (TdxBarWindowItem* item = GetWindowItem(); item && item->EmptyWindow()) Invalidate();
}

// The base only notes whether the bar is on glass; it neither shows nor focuses the window.
void TdxBarWinControl::ShowAndFocus() { onGlass_ = Parent()->IsOnGlass(); }

void TdxBarWinControl::SaveText() {
  std::string text;
  GetWindowText(text);
  if (TdxBarWindowItem* item = GetWindowItem()) item->SetText(text);
}

void TdxBarWinControl::SetFocused(bool AValue) {
  // focused_ is set before the calls that follow in both directions, so when activation, selection
  // or hiding leads back here with the same value, this line ends the recursion.
  if (focused_ == AValue) return;
  TdxBarManager* m = GetBarManager();
  TcxScopedObjectLink alive(this);
  if (AValue) {
    // Recorded before the window can take the focus; afterwards GetFocus would name the hosted
    // window instead of the one to return to.
    if (m && !m->SharedState.SuppressFocusRestore) m->SharedState.RememberedFocus = GetFocus();
    focused_ = true;
    if (!IsActive()) Activate(true, false);
    if (!alive.Alive()) return;
    if (Parent()->GetSelectedControl() != this) Parent()->SelectControl(this);
    else Parent()->SelectedControlChanged(this);
    if (alive.Alive()) ShowAndFocus();
    return;
  }
  // A negative state means the key is down. Escape held alone cancels the save that AlwaysSaveText
  // asks for; together with Ctrl or Alt it does not count as a cancel.
  const bool escDown = GetKeyState(VK_ESCAPE) < 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
  const bool save = m && m->AlwaysSaveText() && !escDown;
  focused_ = false;
  HideWindow(save);
  if (!alive.Alive() || !m) return;
  // Moving the focus can run code that destroys the manager, so it has a link of its own. The
  // remembered window is forgotten even when restoring was skipped, so that a later round does not
  // return to an outdated handle.
  TcxScopedObjectLink managerAlive(m);
  if (!m->SharedState.SuppressFocusRestore && !m->SharedState.LayoutUpdating && !m->InDestruction()) RestoreFocus();
  if (managerAlive.Alive()) m->SharedState.RememberedFocus = nullptr;
}

void TdxBarWinControl::RestoreFocus() {
  TdxBarManager* m = GetBarManager();
  const HWND remembered = m->SharedState.RememberedFocus;
  // The window may have been destroyed or hidden since it was remembered. A manager must exist
  // here, which SetFocused has checked.
  if (remembered && IsWindow(remembered) && IsWindowVisible(remembered)) {
    // The Customize dialog's hooks leave the focus coming back to it alone.
    const HWND dialog = CustomizeDialogWindow();
    if (dialog && (remembered == dialog || IsChild(dialog, remembered))) {
      TcxDesignController& designer = DesignController();
      const bool wasNotifying = designer.Notifying();
      designer.SetNotifying(true);
      TScopeExit restore([&] { designer.SetNotifying(wasNotifying); });
      win::SetFocus(remembered);
    } else {
      win::SetFocus(remembered);
    }
    return;
  }
  // Without a usable remembered window the focus goes to the owner control, or, when that is
  // hidden, to the window after it in the Z order.
  TWinControl* owner = m->OwnerControl();
  if (!owner || !owner->HandleAllocated()) return;
  if (owner->Showing()) win::SetFocus(owner->Handle());
  else if (HWND next = GetWindow(owner->Handle(), GW_HWNDNEXT)) win::SetFocus(next);
}

TRect TdxBarWinControl::GetWindowRect() {
  TdxBarWindowItem* item = GetWindowItem();
  // An empty rectangle contains no point, so for a disabled item or one with EmptyWindow the hit
  // tests treat the cursor as outside the window.
  if (!GetEnabled() || (item && item->EmptyWindow())) return TRect();
  return windowRect_;
}

void TdxBarWinControl::SetWindowRect(const TRect& R) {
  // Stored before the early returns, so the rectangle is current even while the window is hidden
  // or absent.
  windowRect_ = R;
  const HWND w = GetWindowHandle();
  if (!w || !IsWindowVisible(w)) return;
  RECT now{};
  ::win::GetWindowRect(w, &now);
  // Two points turn both corners from screen into bar coordinates. With the bar's client origin at
  // 100,200, a window at 110,220 becomes 10,20 and can be compared with the target.
  MapWindowPoints(nullptr, Parent()->Handle(), reinterpret_cast<POINT*>(&now), 2);
  const TRect target = GetWindowRect();
  if (TRect(now) == target) return;
  SetWindowPos(w, nullptr, target.Left, target.Top, target.Width(), target.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
  WindowRectChanged();
}

TPoint TdxBarWinControl::WindowToBarPoint(TPoint P) {
  POINT p{P.X, P.Y};
  MapWindowPoints(GetWindowHandle(), Parent()->Handle(), &p, 1);
  return {p.X, p.Y};
}

TPoint TdxBarWinControl::BarToWindowPoint(TPoint P) {
  POINT p{P.X, P.Y};
  MapWindowPoints(Parent()->Handle(), GetWindowHandle(), &p, 1);
  return {p.X, p.Y};
}

void TdxBarWinControl::ForwardMouseDown(bool AForward) {
  const HWND w = GetWindowHandle();
  if (!AForward || !w) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  if (GetWindowRect().Contains(Parent()->ScreenToClient({cursor.X, cursor.Y}))) return;
  ScreenToClient(w, &cursor);
  SendMessage(w, WM_LBUTTONDOWN, ShiftStateToKeyFlags(GetShiftState()),
              MAKELPARAM(WORD(cursor.X), WORD(cursor.Y)));
}

void TdxBarWinControl::DiscardPendingChars() {
  // A key's WM_CHAR is already queued when its key-down is being handled. Left there, the Tab,
  // Enter or Escape character would still reach the window after the key had been dealt with.
  const HWND w = GetWindowHandle();
  if (!w) return;
  MSG m;
  while (PeekMessage(&m, w, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

// ---------------------------------------------------------------- the window procedure

LRESULT TdxBarWinControl::HostedProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
  auto* self = static_cast<TdxBarWinControl*>(GetProp(AWnd, kControlProp));
  if (!self) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
  if (AMsg == WM_NCDESTROY) {
    // The window goes before its control let go of it.
    const WNDPROC prev = self->prevProc_;
    RemoveProp(AWnd, kControlProp);
    SetWindowLongPtr(AWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(prev));
    self->attached_ = nullptr;
    self->focused_ = false;
    return CallWindowProc(prev, AWnd, AMsg, AWParam, ALParam);
  }
  LRESULT result = 0;
  // With an Application present the exception is handled here and does not unwind through the
  // system code that called this procedure. The control may be freed by now, so only the local
  // result is used afterwards.
  try {
    self->WindowProc(AMsg, AWParam, ALParam, result);
  } catch (...) {
    if (!Application) throw;
    Application->HandleException(nullptr);
  }
  return result;
}

LRESULT TdxBarWinControl::DefaultWindowProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam) {
  // A handler may have unbound the window while its message was still being processed.
  if (!attached_) return 0;
  return CallWindowProc(prevProc_, attached_, AMsg, AWParam, ALParam);
}

void TdxBarWinControl::KillFocusMessage(WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  TdxBarWindowItem* item = GetWindowItem();
  TcxScopedObjectLink itemAlive(item);
  TcxScopedObjectLink alive(this);
  try {
    // WindowKillFocus receives the window that gains the focus. Whether focused_ is still set
    // afterwards picks the branch: still set, the bar is hidden; already cleared, the new focus
    // decides for a toolbar.
    WindowKillFocus(reinterpret_cast<HWND>(AWParam));
    if (alive.Alive()) {
      if (focused_) {
        AResult = DefaultWindowProc(WM_KILLFOCUS, AWParam, ALParam);
        if (alive.Alive()) Parent()->Hide();
      } else if (auto* toolbar = dynamic_cast<TdxBarControl*>(Parent())) {
        // Where the focus went decides: inside this toolbar nothing more happens.
        HWND owner = GetFocus();
        // Climbs at most two levels from the focused window. For an edit inside a combo box on
        // this toolbar the first parent is the combo box, the second the toolbar, so it stays
        // open. A null focus does not match the toolbar's handle and hides it.
        if (owner && owner != toolbar->Handle()) {
          owner = GetParent(owner);
          if (owner && !IsToolbarWindow(owner)) owner = GetParent(owner);
        }
        AResult = DefaultWindowProc(WM_KILLFOCUS, AWParam, ALParam);
        if (alive.Alive() && owner != toolbar->Handle()) {
          DiscardPendingChars();
          toolbar->Hide();
        }
      } else {
        AResult = DefaultWindowProc(WM_KILLFOCUS, AWParam, ALParam);
      }
    }
  } catch (...) {
    // The item has its own link, as it may outlive the control, and it is told of the exit on the
    // exception path too.
    if (itemAlive.Alive()) item->DoExit();
    throw;
  }
  if (itemAlive.Alive()) item->DoExit();
}

bool TdxBarWinControl::MouseMessage(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  const HWND w = GetWindowHandle();
  POINT p = MAKEPOINT(ALParam);
  if (AMsg == WM_MOUSEWHEEL || AMsg == WM_MOUSEHWHEEL) ScreenToClient(w, &p);  // wheels carry screen points
  const TPoint inBar = WindowToBarPoint({p.X, p.Y});
  if (AMsg == WM_RBUTTONDOWN) {
    TcxScopedObjectLink alive(this);
    const TShiftState shift = KeysToShiftState(WORD(AWParam));
    // The press goes to the control and then to the bar, both in bar coordinates; the window
    // itself does not get it.
    MouseDown(mbRight, shift, inBar.X, inBar.Y);
    if (alive.Alive())
      SendMessage(Parent()->Handle(), WM_RBUTTONDOWN, AWParam, MAKELPARAM(WORD(inBar.X), WORD(inBar.Y)));
    AResult = 0;
    return true;
  }
  // While the window holds the capture, as during a text selection, it keeps getting the mouse
  // even over the caption, so this test comes before the item rectangle.
  if (GetCapture() == w || GetWindowRect().Contains(inBar)) return false;
  if (GetItemRect().Contains(inBar)) {
    AResult = 0;  // the caption part of the item is no place for the edit's mouse
    return true;
  }
  return false;
}

void TdxBarWinControl::WindowProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam, LRESULT& AResult) {
  // A return ends the message here; a break passes it on to the window's former procedure with
  // whatever AWParam has become.
  TcxScopedObjectLink alive(this);
  switch (AMsg) {
    case WM_SETFOCUS:
      if (TdxBarWindowItem* item = GetWindowItem()) item->DoEnter();
      break;
    case WM_KILLFOCUS: KillFocusMessage(AWParam, ALParam, AResult); return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      auto key = uint16_t(AWParam);
      const TShiftState shift = KeyDataToShiftState(int32_t(ALParam));
      if (AMsg == WM_KEYDOWN || AMsg == WM_SYSKEYDOWN) KeyDown(key, shift);
      else KeyUp(key, shift);
      if (!alive.Alive()) return;
      if (key == 0) {
        AResult = 0;
        return;
      }
      // The window gets the key as the item left it, which may differ from the one pressed.
      AWParam = key;
      break;
    }
    case WM_CHAR: {
      auto ch = char32_t(AWParam);
      KeyPress(ch);
      if (!alive.Alive()) return;
      if (ch == 0) {
        AResult = 0;
        return;
      }
      // If the item turned "a" into "A", 0x61 becomes 0x41 here and the window inserts the
      // capital.
      AWParam = ch;
      break;
    }
    case WM_COMMAND:
      // An edit sends EN_CHANGE to its parent, so this one comes from a child of the hosted
      // window. Changes made while focusing_ is set are not reported to the item.
      if (HIWORD(AWParam) == EN_CHANGE && !focusing_)
        if (TdxBarWindowItem* item = GetWindowItem()) item->CurChange();
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      if (MouseMessage(AMsg, AWParam, ALParam, AResult)) return;
      break;
    default: break;
  }
  if (alive.Alive()) AResult = DefaultWindowProc(AMsg, AWParam, ALParam);
}
