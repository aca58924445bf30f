// The toolbar window's frame: how its window is made docked or floating,
// the non-client area (sizes, hit testing, the floating caption with its
// close button, the size grip of status-like bars), the limits on sizing
// and placing a floating bar, and the painting order of client and frame.
//
//   floating window (window coordinates)
//   +--------------------------------------+
//   | FrameHeight band                     |
//   |  +--------------------------[mark][x]|  caption: FloatingBarClientRect,
//   |  |                                   |  SmallCaptionHeight high; [x] the
//   |  |  client                           |  close button at its right end
//   |  +-----------------------------------+
//   +--------------------------------------+
//    FrameWidth bands left and right
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

// Behaviour flag: the default hit test stands (the window keeps no code of its own).
constexpr uint16_t kDefaultHitTest = 0x80;
// A floating bar's top may not be dragged further up than this.
constexpr int32_t kTopLimit = -15;
// Every track limit the window reports in WM_GETMINMAXINFO comes from these two numbers, so a bar
// may shrink to 10 pixels and grow to 30000 along either axis.
constexpr int32_t kMinTrackSize = 10;
constexpr int32_t kMaxTrackSize = 30000;
// SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE although neither size nor place changes.
// The other flags make it ignore the zero position and size that RecalcNonClient passes along.
constexpr win::UINT kFrameChanged =
    win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED;

// Reads where the cursor is now, in screen coordinates, which can differ from the point a queued
// message carries. The point stays (0, 0) if the call fails.
TPoint CursorPos() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return {p.X, p.Y};
}

// AData carries the address of the vector that WorkAreas fills. A monitor whose info can't be read
// is left out, and TRUE is returned even then so that the enumeration goes on to the next one.
win::BOOL CollectWorkArea(win::HMONITOR AMonitor, win::HDC, win::RECT*, win::LPARAM AData) {
  win::MONITORINFO info;
  if (win::GetMonitorInfo(AMonitor, &info)) reinterpret_cast<std::vector<TRect>*>(AData)->push_back(info.rcWork);
  return win::TRUE;
}

// The enumeration calls back before it returns, so handing it the address of a local vector is
// valid.
std::vector<TRect> WorkAreas() {
  std::vector<TRect> areas;
  win::EnumDisplayMonitors(nullptr, nullptr, &CollectWorkArea, reinterpret_cast<win::LPARAM>(&areas));
  return areas;
}

}  // namespace

// ---------------------------------------------------------------- what the painter reads

bool TdxBarControl::CanMove() { return !Bar() || Bar()->IsMovable(); }
// Without a bar the window counts as bordered. DrawFrame asks this for docked bars only, since a
// floating bar gets its border regardless.
bool TdxBarControl::HasBorder() { return !Bar() || Bar()->BorderStyle() == bbsSingle; }

bool TdxBarControl::IsBorderlessBottomBar() { return Bar() && Bar()->IsStatusBar(); }

win::HBRUSH TdxBarControl::GetBackgroundBrush() { return Painter()->ToolbarBrushFor(this); }

// There is a frame to paint only where the client area is smaller than the window. A window on its
// way to destruction answers false whatever its sizes.
bool TdxBarControl::PaintsNonClient() {
  return !HasState(bcsDestructionStarted) && !IsDestroying() && (ClientWidth() != Width() || ClientHeight() != Height());
}

TRect TdxBarControl::GetMarkRect() { return Painter()->BarMarkRectEx(this); }

TPoint TdxBarControl::GetCaptionOffset() { return HandleAllocated() ? ClientOrigin() : TPoint{}; }

// R is where to paint, source the matching place in the background image. With AFlag the source
// moves by the client's screen origin: with the client at (200, 100), R (0, 0, 50, 20) reads from
// (200, 100, 250, 120). An explicit AColor wins over the bar's colour, and clDefault serves when
// there is no bar.
void TdxBarControl::DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) {
  TRect source = R;
  if (AFlag) {
    const TPoint offset = GetCaptionOffset();
    source.Offset(offset.X, offset.Y);
  }
  const TColor color = AColor != clNone ? AColor : Bar() ? Bar()->Color() : clDefault;
  Painter()->BarDrawBackgroundBitmap(this, DC, R, source, ABrush, color);
}

// ---------------------------------------------------------------- window creation

void TdxBarControl::CreateParams(TCreateParams& Params) {
  // The base goes first because the styles below replace its own outright instead of adding to
  // them.
  TCustomdxBarControl::CreateParams(Params);
  Params.Style = win::WS_CLIPCHILDREN | win::WS_CLIPSIBLINGS;
  Params.ExStyle = 0;
  Params.WindowClassStyle = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
  // A docked bar is a child of its dock site. If there is no dock control, the parent the base has
  // set stays.
  if (DockingStyle() != dsNone) {
    Params.Style |= win::WS_CHILD;
    if (TdxDockControl* dock = DockControl()) Params.WndParent = dock->Handle();
    return;
  }
  // A floating bar is a popup, for which WndParent names the owner and not a parent: the system
  // keeps the popup above its owner and hides it when the owner is minimized.
  Params.Style |= win::WS_POPUP;
  TdxBarManager* m = GetBarManager();
  TWinControl* owner = m ? m->OwnerControl() : nullptr;
  Params.WndParent = owner ? owner->Handle() : nullptr;
}

void TdxBarControl::CreateWnd() {
  TCustomdxBarControl::CreateWnd();
  if (!HandleAllocated()) return;
  win::SetWindowText(Handle(), (Bar() ? Bar()->Caption() : Caption()).c_str());
  // Puts the frame into its active look without activating the window.
  win::SendMessage(Handle(), win::WM_NCACTIVATE, 1, 0);
}

void TdxBarControl::AfterCreateHandle() {
  TCustomdxBarControl::AfterCreateHandle();
  TdxBar* bar = Bar();
  TdxBars* bars = bar ? bar->GetBars() : nullptr;
  const bool dragged = bars && bars->Moving && bars->MovingBarControl == this;
  // Only a dragged or floating bar takes the bar's alpha value; a docked or internal one is set to
  // 255, fully opaque.
  const bool floating = DockingStyle() == dsNone && !IsInternal();
  // While dragged, the floating handle is the one that is seen floating.
  SetWindowAlpha(dragged && floatingHandle_ ? floatingHandle_ : Handle(),
                 bar && (dragged || floating) ? bar->AlphaBlendValue() : 255);
}

void TdxBarControl::RecalcNonClient() {
  if (HandleAllocated()) win::SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, kFrameChanged);
}

// A visible bar whose window goes without the bar asking for it (its dock
// site's window goes) is recorded for restoring and hidden. Hiding frees the
// window, which may not happen inside its own destruction: a thread timer
// hides the bar once the message is over, unless the window has come back
// with its dock site by then.
void TdxBarControl::HandleDestroy(TMessage& m) {
  // The base dispatch below may free this object or the dock site, so both are linked first and
  // checked before they are touched again.
  TcxScopedObjectLink self(this);
  // A timer of this window ends with it.
  StopMarkHintTimer();
  TdxDockControl* dock = DockControl();
  TcxScopedObjectLink dockAlive(dock);
  // Raised for the whole teardown and lowered by the scope exit on every return path, unless the
  // dock site has gone in the meantime.
  if (dock) dock->BarDestroying = true;
  TScopeExit clear([&] {
    if (dockAlive.Alive()) dock->BarDestroying = false;
  });
  TCustomdxBarControl::Dispatch(m);
  if (!self.Alive() || HasState(bcsDestructionStarted) || IsDestroying()) return;
  TdxBar* bar = Bar();
  TdxBarManager* manager = GetBarManager();
  // What remains after these checks is a bar that still counts as visible and still has this
  // window as its control. Update-locked and internal windows, and a manager being destroyed, need
  // no restoring.
  if (!bar || bar->GetControl() != this || UpdateCount() > 0 || IsInternal() || !bar->GetVisible() || !manager ||
      manager->InDestruction())
    return;
  manager->AddRestoringBar(bar);
  // The timer belongs to no window, since this one is going. The object link lets the callback
  // notice that the control was freed before the timer ran.
  win::SetTimerWithContext(nullptr, 0, 0, &HideAfterDestroy, AddObjectLink(this));
}

// Thread timers repeat until killed, so the timer is killed first and this runs once. The target
// is read before the link is removed. A null target means the control is gone, and an allocated
// handle means the window has come back; both leave the bar as it is.
uintptr_t TdxBarControl::HideAfterDestroy(void* AContext, uintptr_t, uintptr_t, uintptr_t AId, uintptr_t) {
  win::KillTimer(nullptr, win::UINT_PTR(AId));
  auto* link = static_cast<TcxObjectLink*>(AContext);
  auto* window = static_cast<TdxBarControl*>(link->Target);
  RemoveObjectLink(link);
  if (!window || window->HandleAllocated()) return 0;
  TdxBar* bar = window->Bar();
  if (bar && bar->GetControl() == window && bar->GetVisible()) bar->SetVisible(false);
  return 0;
}

// ---------------------------------------------------------------- non-client area

TRect TdxBarControl::GetCaptionRect() { return Painter()->FloatingBarClientRect(TRect(0, 0, Width(), Height())); }

// In window coordinates, as is the caption. The button is centred in a square of the caption's
// height at the right end and never exceeds it. With a caption ending at 200, top 3, height 15 and
// a button of 11 by 9, the square is (185, 3, 200, 18) and the result (187, 6, 198, 15). Without a
// close button the rectangle is empty, so callers may test a point against it without asking
// first.
TRect TdxBarControl::GetCloseButtonRect() {
  if (!HasCloseButton()) return {};
  TdxBarPainter* painter = Painter();
  const TRect caption = GetCaptionRect();
  const int32_t side = painter->SmallCaptionHeight();
  TRect r(caption.Right - side, caption.Top, caption.Right, caption.Top + side);
  const TSize button = painter->CloseButtonSize();
  const int32_t w = std::min(button.cx, side), h = std::min(button.cy, side);
  r.Left += (side - w) / 2;
  r.Top += (side - h) / 2;
  r.Right = r.Left + w;
  r.Bottom = r.Top + h;
  return r;
}

// In client coordinates, yet outside the client: the grip starts at the client's right edge and is
// aligned with its bottom. A client of 300 by 20 with a 14 by 14 grip gives (300, 6, 314, 20).
TRect TdxBarControl::GetSizeGripRect() {
  const TSize grip = Painter()->SizeGripSize();
  const int32_t w = ClientWidth(), h = ClientHeight();
  return TRect(w, h - grip.cy, w + grip.cx, h);
}

bool TdxBarControl::IsStandalone() { return !IsPopupWindow() && !GetParentBarControl(); }

// Hiding a child can run foreign code, so a caller that goes on using this window must check
// afterwards that it still exists, as the WM_NCLBUTTONDOWN case does.
void TdxBarControl::CloseSubMenus() {
  TCustomdxBarControl* child = ChildBar();
  if (child && IsLiveBarControl(child)) child->Hide();
}

void TdxBarControl::TrackCloseButtonLook(TPoint AClientPoint) {
  if (!HandleAllocated() || !HasCloseButton() || !Painter()->HasFlatLook()) return;
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  // The point goes from client to screen to window coordinates because GetCloseButtonRect is
  // measured from the window's corner, not the client's.
  const TPoint p = ClientToScreen(AClientPoint);
  SetCloseButtonState(GetCloseButtonRect().Contains(TPoint{p.X - window.Left, p.Y - window.Top}) ? 1 : 0);
}

void TdxBarControl::DoMouseLeave() {
  TcxScopedObjectLink self(this);
  TCustomdxBarControl::DoMouseLeave();
  // While there is a current bar control the looks stay as they are.
  if (!self.Alive() || CurrentBarControl()) return;
  SetCloseButtonState(0);
  // No caption button lies at this point either; during a press the press loop owns their look.
  if (HasCaptionButtons() && !(HandleAllocated() && win::GetCapture() == Handle()))
    Bar()->CaptionButtons()->UpdateStates(TPoint{INT16_MIN, INT16_MIN}, false);
  // No button lies at this point: the hot button is cleared and the buttons repainted.
  HandleMDIButtonMove(TPoint{INT16_MIN, INT16_MIN});
}

// 0 is normal, 1 hot and 2 pressed. An unchanged value returns early, so calling this on each
// mouse move does not redraw the button. The value is kept even when there is no window to draw
// on.
void TdxBarControl::SetCloseButtonState(uint8_t Value) {
  if (closeButtonState_ == Value) return;
  closeButtonState_ = Value;
  if (!HandleAllocated() || !HasCloseButton()) return;
  // The button lies outside the client area, so it is drawn at once through a window DC instead of
  // waiting for a client paint.
  const win::HDC dc = win::GetWindowDC(Handle());
  Painter()->BarDrawCaptionCloseButton(this, dc, GetCloseButtonRect(), Value);
  win::ReleaseDC(Handle(), dc);
}

// Gives two answers. The return value tells the system how to route the mouse, while hitCode_
// keeps what the point means to the bar. Over an empty part of a docked bar hitCode_ becomes
// HTCAPTION but HTCLIENT is returned, so the press arrives as an ordinary client message and not
// as a system caption drag.
win::LRESULT TdxBarControl::NonClientHitTest(TPoint AScreenPoint, win::LRESULT ADefault) {
  if ((GetBehaviorFlags() & kDefaultHitTest) != 0) return hitCode_ = ADefault;
  // Zero remains for the paths below that return the default without a code of their own: the mark
  // and MDI buttons of a docked bar, and the items and MDI buttons of a floating one.
  hitCode_ = 0;
  const TPoint p = ScreenToClient(AScreenPoint);
  if (DockingStyle() != dsNone) {
    if (ADefault == win::HTCLIENT)
      if (TdxBarItemControl* c = ItemControlAtPos(p); c && (IsCustomizing() || c->AcceptsMouse()))
        return hitCode_ = win::HTCLIENT;
    // The mark and the MDI buttons count only from the client's origin onwards along the bar's
    // length: y for a vertical bar, x for a horizontal one.
    const bool pastOrigin = IsVertical() ? p.Y >= 0 : p.X >= 0;
    if (pastOrigin && ((HasMark() && IsPointInMark(p)) || MDIButtonAt(p) >= 0)) return ADefault;
    if (sizeGrip_ && GetSizeGripRect().Contains(p)) return hitCode_ = win::HTBOTTOMRIGHT;
    hitCode_ = win::HTCAPTION;
    return win::HTCLIENT;
  }
  // The platform answers HTBORDER where a frame has no frame styles of its own.
  if (ADefault == win::HTNOWHERE || ADefault == win::HTBORDER) {
    win::RECT window{};
    win::GetWindowRect(Handle(), &window);
    const int32_t fw = Painter()->FrameWidth(), fh = Painter()->FrameHeight();
    const TPoint q = AScreenPoint;
    win::LRESULT band = win::HTNOWHERE;
    // The order decides the corners, which never give a diagonal code. With a 3 pixel frame and a
    // window at (100, 100, 300, 200), the point (299, 101) is HTTOP, (299, 199) is HTRIGHT and
    // (101, 199) is HTBOTTOM. Sizing by these bands therefore moves a single edge, which is what
    // HandleSizing lays out for.
    if (q.Y < window.Top + fh)
      band = win::HTTOP;
    else if (q.X >= window.Right - fw)
      band = win::HTRIGHT;
    else if (q.Y >= window.Bottom - fh)
      band = win::HTBOTTOM;
    else if (q.X < window.Left + fw)
      band = win::HTLEFT;
    if (band != win::HTNOWHERE) return hitCode_ = band;
    // The mark and the close button are compared in window coordinates, but the caption buttons in
    // client coordinates (p), because CaptionButtonsChanged stores their rectangles that way.
    const TPoint w{q.X - window.Left, q.Y - window.Top};
    if (!IsCustomizing() && HasMark() && GetMarkRect().Contains(w)) {
      hitCode_ = win::HTCLIENT;
      return win::HTCLIENT;
    }
    if (TdxBarCaptionButtons* buttons = Bar() ? Bar()->CaptionButtons() : nullptr;
        buttons && buttons->ButtonAtPos(p) >= 0) {
      hitCode_ = win::HTOBJECT;
      return win::HTCLIENT;
    }
    if (GetCloseButtonRect().Contains(w)) {
      // With HTCLOSE returned the press arrives as WM_NCLBUTTONDOWN, with HTCLIENT as
      // WM_LBUTTONDOWN. In both cases hitCode_ holds the other of the two codes.
      if (Painter()->StandardFloatingQuery()) {
        hitCode_ = win::HTCLIENT;
        return win::HTCLOSE;
      }
      hitCode_ = win::HTCLOSE;
      return win::HTCLIENT;
    }
    hitCode_ = win::HTCAPTION;
    return win::HTCLIENT;
  }
  // Inside the client of a floating bar only items that accept the mouse and MDI buttons keep the
  // default; any other spot acts as caption, so the bar can be dragged by its empty areas.
  if (ADefault == win::HTCLIENT) {
    if (TdxBarItemControl* c = ItemControlAtPos(p); c && c->AcceptsMouse()) return ADefault;
    if (MDIButtonAt(p) >= 0) return ADefault;
    hitCode_ = win::HTCAPTION;
    return win::HTCLIENT;
  }
  return hitCode_ = ADefault;
}

// Only widths (heights) that give a valid wrapped layout; a corner keeps the bounds.
void TdxBarControl::HandleSizing(win::WPARAM AEdge, win::RECT& R) {
  // What the frame adds to the client in each direction. The layout functions work on client sizes
  // while R is a window rectangle, so this is taken off before the call and added back after it.
  const int32_t fw = Width() - ClientWidth(), fh = Height() - ClientHeight();
  switch (AEdge) {
    case win::WMSZ_LEFT:
    case win::WMSZ_RIGHT: {
      // The edge opposite the dragged one stays put. With fw 6 and fh 20, dragging the right edge
      // to a width of 250 asks for a layout 244 wide; if that comes back as 230 by 44, the window
      // becomes 236 by 64. The height follows at the bottom edge.
      const TSize size = CalcSizeForWidth(dsNone, R.Width() - fw);
      if (AEdge == win::WMSZ_LEFT)
        R.Left = R.Right - size.cx - fw;
      else
        R.Right = R.Left + size.cx + fw;
      R.Bottom = R.Top + size.cy + fh;
      break;
    }
    case win::WMSZ_TOP:
    case win::WMSZ_BOTTOM: {
      // The same with the height leading: the width that the layout needs is always taken up at
      // the right edge, even when the top edge is dragged.
      const TSize size = CalcSizeForHeight(dsNone, R.Height() - fh);
      R.Right = R.Left + size.cx + fw;
      if (AEdge == win::WMSZ_TOP)
        R.Top = R.Bottom - size.cy - fh;
      else
        R.Bottom = R.Top + size.cy + fh;
      break;
    }
    default:
      win::GetWindowRect(Handle(), &R);
      break;
  }
  // Shifts the whole rectangle and keeps its size: a top of -20 moves everything down by 5.
  if (R.Top < kTopLimit) R.Offset(0, kTopLimit - R.Top);
}

// A floating bar that would lie on no work area is brought back onto the
// work area of the monitor under the cursor; each axis is corrected on its own.
void TdxBarControl::HandleWindowPosChanging(win::WINDOWPOS& AWindowPos) {
  const bool noMove = (AWindowPos.flags & win::SWP_NOMOVE) != 0, noSize = (AWindowPos.flags & win::SWP_NOSIZE) != 0;
  if (noMove && noSize) return;
  win::RECT current{};
  win::GetWindowRect(Handle(), &current);
  // Under SWP_NOMOVE or SWP_NOSIZE the matching fields of the structure mean nothing, so the
  // window's current values stand in for them.
  const int32_t x = noMove ? current.Left : AWindowPos.x, y = noMove ? current.Top : AWindowPos.y;
  const int32_t cx = noSize ? current.Width() : AWindowPos.cx, cy = noSize ? current.Height() : AWindowPos.cy;
  // A window without size still takes a pixel's room, so that it ends on a work area.
  const int32_t width = std::max(cx, 1), height = std::max(cy, 1);
  const TRect bounds(x, y, x + width, y + height);
  const std::vector<TRect> areas = WorkAreas();
  // Any overlap with any work area, however small, is enough to leave the request untouched.
  for (const TRect& area : areas) {
    TRect common;
    if (IntersectRect(common, bounds, area)) return;
  }
  const win::POINT cursor = CursorPos();
  win::MONITORINFO info;
  if (!win::GetMonitorInfo(win::MonitorFromPoint(cursor, win::MONITOR_DEFAULTTONEAREST), &info)) return;
  const TRect work = info.rcWork;
  int32_t left = x, top = y;
  // On a work area of (0, 0, 1920, 1040), a bar of 200 by 50 asked to go to (2000, 100) lands at
  // (1720, 100): only the x axis is outside, so y stays.
  if (bounds.Right <= work.Left) left = work.Left;
  if (bounds.Bottom <= work.Top) top = work.Top;
  if (bounds.Left >= work.Right) left = work.Right - width;
  if (bounds.Top >= work.Bottom) top = work.Bottom - height;
  if (left == x && top == y) return;
  AWindowPos.x = left;
  AWindowPos.y = top;
  // A change that only sizes the window carries SWP_NOMOVE, and the corrected position would be
  // ignored if the flag stayed.
  AWindowPos.flags &= ~win::SWP_NOMOVE;
  if (noMove) {
    // The size the flags kept must stay what it is.
    AWindowPos.cx = cx;
    AWindowPos.cy = cy;
  }
}

void TdxBarControl::ActivateOwnerForCaptionPress() {
  // The form is activated only for a manager that keeps its floating bars shown while inactive,
  // and only if the form already has a window.
  TdxBarManager* manager = GetBarManager();
  if (manager && !manager->HideFloatingBarsWhenInactive())
    if (TCustomForm* form = ::GetParentForm(manager->OwnerControl()); form && form->HandleAllocated())
      win::SetActiveWindow(form->Handle());
}

// Runs its own message loop from press to release. AOver tells whether the cursor is over the
// button and ALook draws the matching look, starting as pressed. The result is true only for a
// release over the button; lost capture, a quit message or a failed GetMessage all give false.
// This object may be freed inside, so callers must check their own link before going on.
bool TdxBarControl::RunPressLoop(const std::function<bool()>& AOver, const std::function<void(bool)>& ALook) {
  TcxScopedObjectLink self(this);
  // Held in a local so that the loop compares the capture with the window that took it, even if
  // this object's handle changes meanwhile.
  const win::HWND wnd = Handle();
  ALook(true);
  if (!self.Alive()) return false;
  win::SetCapture(wnd);
  bool clicked = false;
  win::MSG msg;
  // Capture brings in mouse moves from outside the window, and losing it to another window ends
  // the press as a cancel.
  while (win::GetCapture() == wnd) {
    const win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
    if (got == 0) {
      // The quit belongs to the loop that runs this one.
      win::PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got < 0) break;
    // Moves over this window are consumed here and not dispatched, so the normal hover handling
    // doesn't compete with ALook over the button's look.
    if (msg.message == win::WM_MOUSEMOVE && msg.hwnd == wnd) {
      ALook(AOver());
      if (!self.Alive()) return false;
      continue;
    }
    // The release is consumed as well, and AOver is asked at this moment, so a press dragged off
    // the button and let go there is no click.
    if (msg.message == win::WM_LBUTTONUP || msg.message == win::WM_NCLBUTTONUP) {
      clicked = AOver();
      break;
    }
    win::TranslateMessage(&msg);
    // Dispatching runs arbitrary handlers, which may destroy this object; the link is checked
    // before the loop touches anything again.
    win::DispatchMessage(&msg);
    if (!self.Alive()) return false;
  }
  if (win::GetCapture() == wnd) win::ReleaseCapture();
  return clicked;
}

// The press on the close button, held until the release: pressed while the
// cursor is over it, hot while it is not; only a release over it closes the bar.
void TdxBarControl::TrackCloseButton() {
  // Fetched before the loop because it is still needed after the bar has been hidden and this
  // window may be gone.
  TdxBarManager* manager = GetBarManager();
  ActivateOwnerForCaptionPress();
  TcxScopedObjectLink self(this);
  if (!self.Alive() || !HandleAllocated()) return;
  auto overButton = [this] {
    win::RECT window{};
    win::GetWindowRect(Handle(), &window);
    const TPoint p = CursorPos();
    return GetCloseButtonRect().Contains(TPoint{p.X - window.Left, p.Y - window.Top});
  };
  const bool clicked = RunPressLoop(overButton, [this](bool AOver) { SetCloseButtonState(AOver ? 2 : 1); });
  if (!self.Alive()) return;
  SetCloseButtonState(0);
  TdxBar* bar = Bar();
  if (!clicked || !bar || !manager) return;
  // Hiding the bar frees this window; only locals are used from here on. The
  // hiding's own notices (the stored position, the bars' change) make one.
  manager->LockDesignerNotifications(true);
  {
    // The inner scope ends before NotifyDesignerModified, so the lock is off when the single
    // notice goes out. It is also released if SetVisible throws.
    TScopeExit unlock([manager] { manager->LockDesignerNotifications(false, false); });
    bar->SetVisible(false);
  }
  manager->NotifyDesignerModified();
  manager->DoBarClose(bar);
}

// ---------------------------------------------------------------- caption buttons

bool TdxBarControl::HasCaptionButtons() { return Bar() && Bar()->CaptionButtons() && Bar()->CaptionButtons()->Count() > 0; }

// The left and top thickness of the frame: a client starting at (103, 118) on screen in a window
// at (100, 100) gives (3, 18). Subtracting it turns window coordinates into client ones.
TPoint TdxBarControl::ClientOriginInWindow() {
  if (!HandleAllocated()) return {};
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  const TPoint origin = ClientToScreen(TPoint(0, 0));
  return TPoint(origin.X - window.Left, origin.Y - window.Top);
}

// Right to left from the last button, so that the collection's order reads
// left to right; a button that would pass the caption's left edge and all
// before it are not shown.
void TdxBarControl::CaptionButtonsChanged() {
  // With a caption of (3, 3, 103, 18), a 15 pixel side, a close button, no mark and the client at
  // (3, 18), the last button takes 73 to 88 in the window and is stored as (70, -15, 85, 0). The
  // one before it is stored as (55, -15, 70, 0). The negative tops are right, since the caption
  // lies above the client.
  TdxBarCaptionButtons* buttons = Bar() ? Bar()->CaptionButtons() : nullptr;
  if (!buttons) return;
  // A docked bar, or one without a window, has no caption to place buttons in, so the loop gives
  // each button an empty rectangle.
  const bool shown = DockingStyle() == dsNone && HandleAllocated();
  TdxBarPainter* painter = Painter();
  const TRect caption = shown ? GetCaptionRect() : TRect();
  const int32_t side = shown ? painter->SmallCaptionHeight() : 0;
  int32_t right = caption.Right;
  if (shown && HasCloseButton()) right -= side;
  if (shown && HasMark()) right = std::min(right, painter->BarMarkRect(this).Left);
  const TPoint origin = ClientOriginInWindow();
  for (int32_t i = buttons->Count() - 1; i >= 0; --i) {
    TRect r;
    if (shown && side > 0 && right - side >= caption.Left) {
      r = TRect(right - side - origin.X, caption.Top - origin.Y, right - origin.X, caption.Top + side - origin.Y);
      right -= side;
    } else {
      // Once one button has failed to fit, this keeps the test above false for the rest of the
      // loop, so the buttons before it stay hidden too.
      right = caption.Left - 1;
    }
    buttons->GetItem(i)->SetRect(r);
  }
}

void TdxBarControl::TrackCaptionButton(int32_t AIndex) {
  ActivateOwnerForCaptionPress();
  TcxScopedObjectLink self(this);
  TdxBarCaptionButtons* buttons = Bar() ? Bar()->CaptionButtons() : nullptr;
  if (!self.Alive() || !HandleAllocated() || !buttons || AIndex < 0 || AIndex >= buttons->Count()) return;
  TdxBarCaptionButton* button = buttons->GetItem(AIndex);
  // A handler run inside the loop may take the button or the whole set away.
  auto stillThere = [this, buttons, button, AIndex] {
    // The count is compared before GetItem so that the index is valid, and the pointer is compared
    // because another button may have moved into this index.
    return Bar() && Bar()->CaptionButtons() == buttons && AIndex < buttons->Count() &&
           buttons->GetItem(AIndex) == button;
  };
  auto overButton = [this, &stillThere, button] {
    return stillThere() && button->Rect().Contains(ScreenToClient(CursorPos()));
  };
  const bool clicked = RunPressLoop(overButton, [&stillThere, button](bool AOver) {
    if (stillThere()) button->SetState(AOver ? dxbcbsPressed : dxbcbsHot);
  });
  if (!self.Alive() || !stillThere()) return;
  button->SetState(dxbcbsNormal);
  // The index can still be used because stillThere has just confirmed that it names the pressed
  // button.
  if (clicked) ClickCaptionButton(AIndex);
}

void TdxBarControl::ClickCaptionButton(int32_t AIndex) {
  TdxBarCaptionButtons* buttons = Bar() ? Bar()->CaptionButtons() : nullptr;
  if (!buttons || AIndex < 0 || AIndex >= buttons->Count()) return;
  TdxBarCaptionButton* button = buttons->GetItem(AIndex);
  if (!IsStandalone()) ResetParentMark();
  // The click comes last: its handler may hide the bar or free this window, and nothing of either
  // is touched afterwards.
  button->Click();
}

// ---------------------------------------------------------------- moves and sizes

void TdxBarControl::WindowPosChanged(const win::WINDOWPOS& AWindowPos) {
  TCustomdxBarControl::WindowPosChanged(AWindowPos);
  TdxBar* bar = Bar();
  // Moves made under an update lock, or by a window that is no longer the bar's control, must not
  // overwrite the position stored for the bar.
  if (UpdateCount() > 0 || !bar || bar->GetControl() != this) return;
  bar->SetDockingStyleAndControl(DockingStyle(), DockControl());
  bar->StoreBarPosition();
  const bool sized = (AWindowPos.flags & win::SWP_NOSIZE) == 0, moved = (AWindowPos.flags & win::SWP_NOMOVE) == 0;
  // A pure resize can change whether the bar has a size grip. The frame is then recalculated, and
  // the WM_NCCALCSIZE case refreshes sizeGrip_. That recalculation carries SWP_NOSIZE, so it
  // doesn't come back here as another resize.
  if (sized && !moved && bar->HasSizeGrip() != sizeGrip_) RecalcNonClient();
}

// ---------------------------------------------------------------- painting

void TdxBarControl::FillBackground() { Painter()->BarFillClient(this, GetCanvas()->Handle(), ClientRect()); }

void TdxBarControl::DrawSeparator(const TRect& R, bool AHorizontal) {
  Painter()->BarDrawSeparator(this, GetCanvas()->Handle(), R, GetBackgroundBrush(), AHorizontal);
}

// An item's own window (an in-place editor) would stay on screen over a link
// the bar no longer shows.
void TdxBarControl::NotifyHiddenLinks() {
  TdxBarManager* manager = GetBarManager();
  TdxBarItemLinks* links = ItemLinks();
  if (!links || (manager && manager->InDesigner())) return;
  TcxScopedObjectLink self(this);
  // LinkHiddenNotify runs item code that may remove links or free the bar, so the link to this
  // object and the count are checked again on each turn.
  for (int32_t i = 0; self.Alive() && i < links->Count(); ++i) {
    TdxBarItemLink* link = links->GetItem(i);
    TdxBarItemControl* c = link->Control();
    TdxBarItem* item = link->GetItem();
    if (!c || !item || !item->WantsLinkHiddenNotify()) continue;
    // A link counts as shown only if it has both a visible index and a non-empty rectangle.
    if (link->GetVisibleIndex() >= 0 && !link->ItemRect().IsEmpty()) continue;
    item->LinkHiddenNotify(c);
  }
}

void TdxBarControl::DrawContent() {
  if (HasState(bcsDestructionStarted) || IsDestroying()) return;
  {
    TcxScopedObjectLink self(this);
    NotifyHiddenLinks();
    if (!self.Alive()) return;
  }
  TcxCanvas* canvas = GetCanvas();
  TdxBarPainter* painter = Painter();
  // Decides when the background is painted. A painter with its own frames gets it first, under the
  // items. Otherwise it comes last, and the areas excluded from the clip region on the way keep it
  // from covering the separators, MDI buttons and mark already drawn.
  const bool ownFrames = painter->PaintsOwnFrames();
  canvas->PushClipRegion();
  {
    // Undoes the exclusions at the end of the block, so the designer's selection frame below can
    // be drawn over the whole client.
    TScopeExit restore([canvas] { canvas->PopClipRegion(); });
    if (ownFrames) FillBackground();
    PaintItems();
    TCustomdxBarControlViewInfo* info = ViewInfo();
    for (int32_t i = 0; i < info->SeparatorCount(); ++i) {
      TdxBarSeparatorInfo separator;
      info->SeparatorAt(i, separator);
      DrawSeparator(separator.Bounds, separator.Kind == 0);
      canvas->ExcludeClipRect(separator.Bounds);
    }
    if (HasMDIButtons()) {
      PaintMDIButtons(canvas->Handle());
      for (int32_t i = 0; i <= 2; ++i) canvas->ExcludeClipRect(GetMDIButtonRect(i));
    }
    // Only a docked bar has its mark painted with the client; a floating bar's mark belongs to the
    // caption.
    if (DockingStyle() != dsNone && HasMark()) {
      const TRect mark = painter->BarMarkRect(this);
      painter->BarDrawMarkFaded(this, canvas->Handle(), mark);
      canvas->ExcludeClipRect(mark);
    }
    if (!ownFrames) FillBackground();
  }
  TdxBar* bar = Bar();
  if (!bar || !bar->IsDesignSelected()) return;
  IdxBarItemDesigner* designer = dxBarItemDesigner();
  if (designer && designer->ShouldSelectByDefault(bar))
    DrawDoubleFrame(canvas->Handle(), ClientRect(), win::COLOR_WINDOWTEXT);
  else
    DrawDoubleFocusRect(canvas->Handle(), ClientRect());
}

// The base paint would lay the items out and paint them; here that is
// Recalculate and DrawContent, in the painting order.
void TdxBarControl::Paint() {
  TcxCanvas* canvas = GetCanvas();
  canvas->PushClipRegion();
  TScopeExit restore([canvas] { canvas->PopClipRegion(); });
  Recalculate();
  DrawContent();
  TdxBarManager* manager = GetBarManager();
  if (!manager || !manager->IsAnotherManagerActive()) return;
  // Popping and pushing drops any clipping left over from the content, so the hatching covers the
  // full client. The new push balances the pop that the scope exit will do.
  canvas->PopClipRegion();
  canvas->PushClipRegion();
  HatchDisabledArea(canvas->Handle(), ClientRect());
}

void TdxBarControl::RepaintFrameAfterRebuild() {
  if (!HandleAllocated()) return;
  TdxBarManager* manager = GetBarManager();
  // The wParam of 1 stands for the whole frame. With another manager active that repaint goes
  // through the hatched, buffered path of GetNonClientDC; if neither condition holds, nothing is
  // sent.
  if (manager && manager->IsAnotherManagerActive())
    win::SendMessage(Handle(), win::WM_NCPAINT, 1, 0);
  else if (DoubleBuffered())
    win::SendMessage(Handle(), win::WM_NCPAINT, 0, 0);
}

// The bar's background in the ring between an outer rectangle and the content it frames.
void TdxBarControl::DrawBackgroundAround(win::HDC DC, const TRect& AOuter, const TRect& AContent) {
  win::HRGN region = win::CreateRectRgn(AOuter.Left, AOuter.Top, AOuter.Right, AOuter.Bottom);
  win::HRGN content = win::CreateRectRgn(AContent.Left, AContent.Top, AContent.Right, AContent.Bottom);
  // CombineRgn may write into one of its sources, so region itself becomes the ring. Both regions
  // are owned here and deleted after painting.
  win::CombineRgn(region, region, content, win::RGN_DIFF);
  DrawBackgroundClipped(DC, region, false, GetBackgroundBrush());
  win::DeleteObject(content);
  win::DeleteObject(region);
}

void TdxBarControl::DrawFrame(win::HDC DC) {
  TdxBarPainter* painter = Painter();
  if (painter->PaintsOwnFrames()) {
    painter->BarPaintOwnFrame(this, DC);
    return;
  }
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  const TPoint origin = ClientOrigin();
  // Everything below is in window coordinates, with the window's corner at (0, 0); the client
  // rectangle is shifted to match.
  const TRect whole(0, 0, window.Width(), window.Height());
  TRect client = ClientRect();
  client.Offset(origin.X - window.Left, origin.Y - window.Top);
  const bool floating = DockingStyle() == dsNone;
  if (floating || HasBorder()) {
    if (!floating) {
      // For a docked bar the background fills only the ring between the border's margins and the
      // client.
      const TRect m = painter->BarContentMargins();
      const TRect inner(whole.Left + m.Left, whole.Top + m.Top, whole.Right - m.Right, whole.Bottom - m.Bottom);
      DrawBackgroundAround(DC, inner, client);
    } else {
      painter->BarDrawFloatingBorder(this, DC, whole);
      TRect inner = whole;
      // For a floating bar the border is painted first, then the background in the ring between
      // the frame and the painter's extra margins inside it, and the caption last, on top.
      inner.Inflate(-painter->FrameWidth(), -painter->FrameHeight());
      if (HasFloatingCaption()) {
        const int32_t ew = painter->FloatingFrameExtraWidth();
        const TRect content(inner.Left + ew, inner.Top + painter->FloatingFrameExtraTop(), inner.Right - ew,
                            inner.Bottom - painter->FloatingFrameExtraBottom());
        DrawBackgroundAround(DC, inner, content);
      }
    }
    if (!floating)
      painter->BarDrawDockedBorder(this, DC, whole);
    else if (HasFloatingCaption()) {
      // The button rectangles depend on the window's width, the close button and the mark, so they
      // are worked out afresh before the caption is painted.
      if (HasCaptionButtons()) CaptionButtonsChanged();
      painter->BarDrawFloatingCaption(this, DC, GetCaptionRect(), GetBackgroundBrush());
    }
    return;
  }
  // A docked bar without a border has nothing to paint unless it is a status bar, which gets the
  // strip above its client and, with a grip, the area to the right of it.
  if (!IsBorderlessBottomBar()) return;
  painter->BarDrawSizeGripGap(this, DC, TRect(whole.Left, whole.Top, whole.Right, client.Top));
  if (sizeGrip_) painter->BarDrawSizeGripArea(this, DC, TRect(client.Right, client.Top, whole.Right, client.Bottom));
}

win::HDC TdxBarControl::GetNonClientDC() {
  TdxBarManager* manager = GetBarManager();
  // While another manager is active the frame is drawn into a bitmap, so that it can be hatched
  // before it shows. DrawNonClient recognises this DC and copies it to the window. If the buffer
  // is already in use, a nested request gets the base's DC.
  if (!manager || !manager->IsAnotherManagerActive() || inactiveDC_) return TCustomdxBarControl::GetNonClientDC();
  const int32_t w = Width(), h = Height();
  const win::HDC windowDC = win::GetWindowDC(Handle());
  inactiveDC_ = win::CreateCompatibleDC(windowDC);
  // Made from the window DC because a fresh memory DC would give a monochrome bitmap.
  inactiveBitmap_ = win::CreateCompatibleBitmap(windowDC, w, h);
  win::ReleaseDC(Handle(), windowDC);
  inactivePrevious_ = win::SelectObject(inactiveDC_, inactiveBitmap_);
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  const TPoint origin = ClientOrigin();
  const int32_t cl = origin.X - window.Left, ct = origin.Y - window.Top;
  inactiveRegion_ = win::CreateRectRgn(0, 0, w, h);
  win::HRGN client = win::CreateRectRgn(cl, ct, cl + ClientWidth(), ct + ClientHeight());
  // The region is the window less its client. Selecting it as the clip only copies it, so
  // inactiveRegion_ stays owned here, serves DrawNonClient again and is deleted in
  // ReleaseNonClientDC.
  win::CombineRgn(inactiveRegion_, inactiveRegion_, client, win::RGN_DIFF);
  win::DeleteObject(client);
  win::SelectClipRgn(inactiveDC_, inactiveRegion_);
  return inactiveDC_;
}

void TdxBarControl::ReleaseNonClientDC(win::HDC DC) {
  if (!DC || DC != inactiveDC_) {
    TCustomdxBarControl::ReleaseNonClientDC(DC);
    return;
  }
  // A bitmap can't be deleted while it is selected into a DC, so the previous one goes back first.
  // The fields are cleared at the end because GetNonClientDC takes a non-null inactiveDC_ to mean
  // that the buffer is in use.
  win::SelectObject(inactiveDC_, inactivePrevious_);
  win::DeleteObject(inactiveBitmap_);
  win::DeleteDC(inactiveDC_);
  win::DeleteObject(inactiveRegion_);
  inactiveDC_ = nullptr;
  inactiveBitmap_ = nullptr;
  inactivePrevious_ = nullptr;
  inactiveRegion_ = nullptr;
}

void TdxBarControl::DrawNonClient(win::HDC DC) {
  if (!DC) return;
  DrawFrame(DC);
  if (DC != inactiveDC_) return;
  HatchDisabledArea(DC, TRect(0, 0, Width(), Height()));
  const win::HDC windowDC = win::GetWindowDC(Handle());
  // The client part of the bitmap was never painted; without this clip the copy would put it over
  // the client's content.
  win::SelectClipRgn(windowDC, inactiveRegion_);
  win::BitBlt(windowDC, 0, 0, Width(), Height(), DC, 0, 0, win::SRCCOPY);
  win::ReleaseDC(Handle(), windowDC);
}

// ---------------------------------------------------------------- messages

// The sizes follow the new font; the layout is made again unless the window is update-locked.
void TdxBarControl::HandleFontChanged(TMessage& m) {
  TcxScopedObjectLink self(this);
  UpdateCanvasFont();
  if (HandleAllocated()) {
    CalcMetrics();
    // Under an update lock only the metrics follow the font. Both HideAll and RebuildNow may free
    // this object, hence the check after each.
    if (UpdateCount() == 0) {
      HideAll();
      if (!self.Alive()) return;
      RebuildNow();
      if (!self.Alive()) return;
    }
  }
  TCustomdxBarControl::Dispatch(m);
}

void TdxBarControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_NCCALCSIZE: {
      // The grip is kept as it was while the bar rebuilds, so the frame doesn't change size in the
      // middle of a layout.
      if (!HasState(bcsRebuilding)) sizeGrip_ = Bar() && Bar()->HasSizeGrip();
      // With a non-zero WParam the rectangle is the first of three in a structure, otherwise
      // LParam points to it directly. Either way it comes in as the window and must go out as the
      // client.
      win::RECT* r = m.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                              : reinterpret_cast<win::RECT*>(m.LParam);
      if (r) {
        const TRect frame = Painter()->BarCalcNonClient(this, HasFloatingCaption(), sizeGrip_);
        r->Left += frame.Left;
        r->Top += frame.Top;
        // Keeps the client from turning inside out in a tiny window: from 0 to 4 with 3 pixel
        // bands on both sides, left becomes 3 and right stays at 3 instead of 1.
        r->Right = std::max(r->Left, r->Right - frame.Right);
        r->Bottom = std::max(r->Top, r->Bottom - frame.Bottom);
      }
      m.Result = 0;
      return;
    }
    case win::WM_NCHITTEST: {
      TCustomdxBarControl::Dispatch(m);
      // The default answer is fetched first because NonClientHitTest refines it. The coordinates
      // are read as signed, since monitors left of or above the primary one have negative
      // positions.
      m.Result = NonClientHitTest(TPoint{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)}, m.Result);
      return;
    }
    case win::WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<win::MINMAXINFO*>(m.LParam);
      if (info) {
        info->ptMinTrackSize = {kMinTrackSize, kMinTrackSize};
        info->ptMaxTrackSize = {kMaxTrackSize, kMaxTrackSize};
        info->ptMaxSize = {kMaxTrackSize, kMaxTrackSize};
        info->ptMaxPosition = {kMaxTrackSize, kMaxTrackSize};
      }
      m.Result = 0;
      return;
    }
    case win::WM_SIZING:
      // A docked bar is left to the base; the wrapped layouts of HandleSizing are for floating
      // bars.
      if (DockingStyle() != dsNone || !m.LParam) break;
      HandleSizing(m.WParam, *reinterpret_cast<win::RECT*>(m.LParam));
      m.Result = 1;
      return;
    case win::WM_WINDOWPOSCHANGING:
      // The base may change the request, so the work area check comes after it and judges the
      // final values.
      TCustomdxBarControl::Dispatch(m);
      if (DockingStyle() == dsNone && m.LParam && HandleAllocated())
        HandleWindowPosChanging(*reinterpret_cast<win::WINDOWPOS*>(m.LParam));
      return;
    case win::WM_NCLBUTTONDOWN: {
      // An open submenu is closed before the press is handled, which may free this window. A bar
      // under a parent bar, or a popup, leaves its submenus alone.
      if (IsStandalone()) {
        TcxScopedObjectLink self(this);
        CloseSubMenus();
        if (!self.Alive() || !HandleAllocated()) return;
      }
      win::RECT window{};
      win::GetWindowRect(Handle(), &window);
      const TPoint p = CursorPos();
      if (HasCloseButton() && GetCloseButtonRect().Contains(TPoint{p.X - window.Left, p.Y - window.Top})) {
        TrackCloseButton();
        m.Result = 0;
        return;
      }
      // Where the press was, not where the cursor has gone since.
      const TPoint press{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
      // Only a floating bar shows caption buttons. Presses that hit neither these nor the close
      // button fall through to the base.
      if (TdxBarCaptionButtons* buttons = Bar() ? Bar()->CaptionButtons() : nullptr; buttons && DockingStyle() == dsNone)
        if (const int32_t index = buttons->ButtonAtPos(ScreenToClient(press)); index >= 0) {
          TrackCaptionButton(index);
          m.Result = 0;
          return;
        }
      break;
    }
    case win::WM_MOUSEACTIVATE: {
      TcxScopedObjectLink self(this);
      TCustomdxBarControl::Dispatch(m);
      // Brings a floating bar to the front on a click without activating it, so the form keeps the
      // focus.
      if (self.Alive() && DockingStyle() == dsNone && HandleAllocated() && win::GetActiveWindow() != Handle())
        win::SetWindowPos(Handle(), win::HWND_TOP, 0, 0, 0, 0,
                          win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
      return;
    }
    case win::WM_DESTROY:
      HandleDestroy(m);
      return;
    case CM_FONTCHANGED:
      HandleFontChanged(m);
      return;
    default:
      break;
  }
  TCustomdxBarControl::Dispatch(m);
}
