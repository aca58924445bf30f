// Moving toolbars: the drag loop of TdxBars and its steps, the dock delay,
// the dock sites' zones and the docked and floating window handles of a
// toolbar window being dragged.
//
//   across   the coordinate across a dock site's rows (y on a top or bottom
//            dock, x on a left or right one), in its client coordinates
//   offsets  added to the cursor; a bar dragged out of a dock site has the
//            cursor taken across to the middle of its row, so that the
//            zones decide by the bar's place, not where it was grabbed
//   zones    row boundary b runs from -1 (before the first row) to the last
//            row; Z = DockingZoneSize (23):
//
//              b = -1    [-Z, 0) on near-side docks (left, top)
//              b = row   the row's extent across
//                        |-- zone 0 --|- band -|---- zone 2 ----|
//                           row b      new row     row b + 1
//                                      at b + 1
//            the band is 5 px and starts (Z - 5) div 2 = 9 px in (on
//            far-side docks it ends 9 px before the end), so a bar changes
//            rows once the cursor has moved 9 px across.
#include "ui/bars/windows/dxBarToolbarDrag.h"

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/rtl/intmath.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarWinControl.h"
#include "ui/lookandfeel/cxClasses.h"

namespace {

// Hosted windows cannot follow the bar between its two handles: they go when
// a move starts and are made anew when it ends.
void TellWinControlsMoving(TCustomdxBarControl* ABar, bool AMoving) {
  TdxBarItemLinks* links = ABar->ItemLinks();
  for (int32_t i = 0; links && i < links->Count(); ++i) {
    auto* control = dynamic_cast<TdxBarWinControl*>(links->GetItem(i)->Control());
    if (!control) continue;
    if (AMoving) control->DetachWindow();
    else control->AttachWindow();
  }
}

constexpr int32_t kNewRowBand = 5;

// The manager's DockingZoneSize; its default without bars.
int32_t DockingZoneOf(const TdxDockControl* ADock) {
  TdxBarManager* manager = ADock->BarManager();
  return manager && manager->Bars() ? manager->Bars()->DockingZoneSize : TdxBars::DefaultDockingZoneSize;
}

TPoint CursorPos() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return {p.X, p.Y};
}

// A manager that may be freed by whatever the drag's loop dispatches.
class TManagerWatch {
public:
  explicit TManagerWatch(TdxBarManager* AManager) : manager_(AManager), notificator_(nullptr) {
    notificator_.OnComponentFreed = [this](TComponent*) { manager_ = nullptr; };
    notificator_.Watch(AManager);
  }
  TdxBarManager* Manager() const { return manager_; }

private:
  TdxBarManager* manager_;
  TcxFreeNotificator notificator_;
};

struct TDockDelay {
  win::UINT_PTR Timer = 0;
  std::unique_ptr<TManagerWatch> Manager;
};

TDockDelay& DockDelay() {
  static TDockDelay delay;
  return delay;
}

// The cursor has rested: the step runs once more, allowed to dock now.
void DockDelayElapsed(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  TDockDelay& delay = DockDelay();
  if (delay.Timer) win::KillTimer(nullptr, std::exchange(delay.Timer, 0));
  const std::unique_ptr<TManagerWatch> watch = std::move(delay.Manager);
  TdxBarManager* manager = watch ? watch->Manager() : nullptr;
  TdxBars* bars = manager ? manager->Bars() : nullptr;
  if (!bars || !bars->Moving) return;
  auto* window = dynamic_cast<TdxBarControl*>(bars->MovingBarControl);
  if (!window || !IsLiveBarControl(window)) return;
  bars->TimerMoving = true;
  TScopeExit done([&] {
    if (watch->Manager()) bars->TimerMoving = false;
  });
  bars->MoveStep(window, CursorPos() + TPoint(bars->MovingOffsetX, bars->MovingOffsetY));
}

// The platform's CanFocus leaves the form itself out: a dock site on a
// hidden or disabled form must not take bars either.
bool CanTakeFocus(TdxDockControl* ADock) {
  TCustomForm* form = ADock->GetParentForm();
  return form && form->Visible() && form->Enabled() && ADock->CanFocus();
}

// A dock site covered at the point (its parent is not the visible child of
// the grandparent there) does not take bars.
bool IsUncoveredAt(TdxDockControl* ADock, TPoint AScreenPoint) {
  TWinControl* parent = ADock->Parent();
  TWinControl* grandparent = parent ? parent->Parent() : nullptr;
  if (!ADock->HandleAllocated() || !grandparent || !parent->HandleAllocated() || !grandparent->HandleAllocated())
    return true;
  const TPoint p = grandparent->ScreenToClient(AScreenPoint);
  return win::ChildWindowFromPointEx(grandparent->Handle(), win::POINT{p.X, p.Y}, win::CWP_SKIPINVISIBLE) ==
         parent->Handle();
}

TdxDockControl* DockSiteAt(TdxBarManager* AManager, TdxBar* ABar, TdxBarDockingStyle ASide, TPoint APoint) {
  for (int32_t i = 0; i < AManager->GetDockControlCount(); ++i) {
    TdxDockControl* dock = AManager->GetDockControl(i);
    if (dock->GetSide() != ASide || (!AManager->InDesigner() && !CanTakeFocus(dock))) continue;
    if (AManager->CanDockBar(ABar, ASide, dock) && dock->GetDockingRect().Contains(APoint) &&
        IsUncoveredAt(dock, APoint))
      return dock;
  }
  return nullptr;
}

void HideWithoutActivation(win::HWND AWnd) {
  constexpr win::UINT kFlags =
      win::SWP_HIDEWINDOW | win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_NOMOVE | win::SWP_NOSIZE;
  win::SetWindowPos(AWnd, nullptr, 0, 0, 0, 0, kFlags);
}

}  // namespace

// ---------------------------------------------------------------- the dock delay

void dxBarStartDockingTimer(TdxBarManager* AManager) {
  TDockDelay& delay = DockDelay();
  delay.Manager = std::make_unique<TManagerWatch>(AManager);
  const int32_t elapse = AManager->WaitForDockingTime();
  delay.Timer = win::SetTimer(nullptr, delay.Timer, win::UINT(elapse > 0 ? elapse : 0), &DockDelayElapsed);
}

void dxBarStopDockingTimer() {
  TDockDelay& delay = DockDelay();
  if (delay.Timer) win::KillTimer(nullptr, std::exchange(delay.Timer, 0));
  delay.Manager.reset();
}

bool dxBarDockingTimerRunning() { return DockDelay().Timer != 0; }

// ---------------------------------------------------------------- the dock sites' zones

TRect TdxDockControl::GetDockingRect() {
  const int32_t zone = DockingZoneOf(this);
  TRect r;
  if (HandleAllocated()) {
    win::GetWindowRect(Handle(), &r);
  } else {
    const TPoint origin = Parent() ? Parent()->ClientToScreen(TPoint(Left(), Top())) : TPoint(Left(), Top());
    r = Bounds(origin.X, origin.Y, Width(), Height());
  }
  TRect result(r.Left - zone, r.Top, r.Right + zone, r.Bottom);
  if (IsHorizontal()) {
    result.Top -= zone;
    result.Bottom += zone;
  }
  return result;
}

TdxDockZone TdxDockControl::GetRowZone(int32_t ABoundary, int32_t AZone) {
  const int32_t zone = DockingZoneOf(this);
  const TRect client = ClientRect();
  const int32_t extent = IsVertical() ? client.Width() : client.Height();
  TdxDockZone whole;
  if (ABoundary < 0) {
    whole.Start = IsNearSide() ? -zone : extent - GetRowsSize() - zone;
    whole.End = whole.Start + zone;
  } else if (ABoundary < GetRowCount()) {
    const TRect row = GetRowRect(ABoundary);
    whole = IsVertical() ? TdxDockZone{row.Left, row.Right} : TdxDockZone{row.Top, row.Bottom};
  } else {
    whole.Start = IsNearSide() ? GetRowsSize() : extent;
    whole.End = whole.Start + zone;
  }
  const int32_t inset = (zone - kNewRowBand) / 2;
  const int32_t bandStart = IsNearSide() ? whole.Start + inset : whole.End - inset - kNewRowBand;
  const int32_t bandEnd = bandStart + kNewRowBand;
  switch (AZone) {
    case 0: return {whole.Start, bandStart};
    case 1: return {bandStart, bandEnd};
    default: return {bandEnd, whole.End};
  }
}

int32_t TdxDockControl::RowIndexAtPoint(TPoint AScreenPoint, bool& ANewRow) {
  ANewRow = true;
  const int32_t rows = GetRowCount();
  if (rows == 0) return 0;
  const TPoint p = ScreenToClient(AScreenPoint);
  const int32_t across = IsVertical() ? p.X : p.Y;
  int32_t result = -1;
  for (int32_t b = -1; b < rows && result < 0; ++b)
    for (int32_t zone = 0; zone < 3; ++zone)
      if (GetRowZone(b, zone).Contains(across)) {
        result = zone == 0 ? b : b + 1;
        ANewRow = zone == 1;
        break;
      }
  if (result < 0) {
    ANewRow = true;
    return across < GetRowsSize() ? 0 : rows;
  }
  if (result >= rows) ANewRow = true;
  return result;
}

TPoint TdxDockControl::GetRowCenterPoint(int32_t ARow, bool AOneOnRow, TPoint AScreenPoint) {
  int32_t middle;
  if (AOneOnRow && ARow < GetRowCount()) {
    // Alone in its row: a new row there is the same place.
    const TdxDockZone band = GetRowZone(ARow - 1, 1);
    middle = (band.Start + band.End) / 2;
  } else {
    const TdxDockZone before = GetRowZone(ARow - 1, 2), inside = GetRowZone(ARow, 0);
    const int32_t insideLength = inside.End - inside.Start;
    const int32_t start = inside.Start - before.Start > insideLength ? inside.Start - insideLength : before.Start;
    middle = (start + inside.End) / 2;
  }
  TPoint p = ScreenToClient(AScreenPoint);
  (IsVertical() ? p.X : p.Y) = middle;
  return ClientToScreen(p);
}

// ---------------------------------------------------------------- the drag

TdxBarDockingStyle TdxBars::FindDockTarget(TdxBar* ABar, TPoint APoint, TdxDockControl*& ADock) {
  ADock = nullptr;
  if (!barManager_ || !ABar) return dsNone;
  if (Moving && win::GetKeyState(win::VK_CONTROL) < 0) return dsNone;
  static constexpr TdxBarDockingStyle kOrder[] = {dsLeft, dsRight, dsTop, dsBottom};
  // While dragging, the cursor itself is tried after the point that keeps it in its row.
  const TPoint points[] = {APoint, APoint - TPoint(MovingOffsetX, MovingOffsetY)};
  for (int32_t pass = 0; pass < (Moving ? 2 : 1); ++pass)
    for (TdxBarDockingStyle side : kOrder)
      if ((ADock = DockSiteAt(barManager_, ABar, side, points[pass]))) return side;
  return dsNone;
}

void TdxBars::DockBarControl(TdxBarDockingStyle ASide, TdxDockControl* ADock, TPoint APoint, TdxBarControl* AWindow) {
  if (!ADock) ADock = EdgeDock(ASide);
  if (ADock) ADock->DockBar(AWindow, APoint, true);
}

void TdxBars::UndockBarControl(TdxBarDockingStyle ASide, TdxDockControl* ADock, TdxBarControl* AWindow) {
  if (!ADock) ADock = EdgeDock(ASide);
  if (ADock) ADock->UndockBar(AWindow, nullptr, true);
}

void TdxBars::MoveStep(TdxBarControl* AWindow, TPoint APoint) {
  TdxBar* bar = AWindow ? AWindow->Bar() : nullptr;
  if (!bar || !barManager_) return;
  TdxDockControl* dock = nullptr;
  TdxBarDockingStyle side = FindDockTarget(bar, APoint, dock);
  if (!barManager_->CanDockBar(bar, side, dock)) return;
  if (!TimerMoving && AWindow->DockingStyle() == dsNone && side != dsNone) {
    dxBarStartDockingTimer(barManager_);
    side = dsNone;
    dock = nullptr;
  }
  if (side == dsNone) APoint = APoint - TPoint(MovingOffsetX, MovingOffsetY);
  TcxScopedObjectLink alive(AWindow);
  if (AWindow->DockingStyle() == side && AWindow->DockControl() == dock) {
    if (side != dsNone) {
      if (dock) dock->MoveBarInDock(AWindow, APoint);
    } else if (AWindow->HandleAllocated()) {
      const TPoint p = APoint - AWindow->GetDragOffset(dsNone);
      win::SetWindowPos(AWindow->Handle(), nullptr, p.X, p.Y, 0, 0,
                        win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_NOSIZE);
    }
    return;
  }
  // A toolbar window's FreeWindow frees it (the quick-customization popup
  // relies on that): the step hides it itself.
  if (AWindow->HandleAllocated()) HideWithoutActivation(AWindow->Handle());
  if (AWindow->DockingStyle() != dsNone) {
    // A bar going floating leaves its row as well; an emptied row goes.
    if (side == dsNone) bar->SetDockRow(nullptr);
    UndockBarControl(AWindow->DockingStyle(), AWindow->DockControl(), AWindow);
    if (!alive.Alive()) return;
    if (TdxBarItemLinks* links = AWindow->ItemLinks()) links->SetRecentCount(-1);
  }
  {
    AWindow->BeginUpdate();
    TScopeExit unlock([&] {
      if (alive.Alive()) AWindow->EndUpdate();
    });
    AWindow->ChangeDock(side, dock);
  }
  if (!alive.Alive()) return;
  if (side != dsNone) {
    DockBarControl(side, dock, APoint, AWindow);
  } else if (AWindow->HandleAllocated()) {
    const TSize size = AWindow->CalcBarSize(dsNone);
    const TPoint p = APoint - AWindow->GetDragOffset(dsNone);
    win::SetWindowPos(AWindow->Handle(), nullptr, p.X, p.Y, size.cx, size.cy, win::SWP_NOACTIVATE | win::SWP_NOZORDER);
  }
  if (alive.Alive() && AWindow->HandleAllocated()) win::ShowWindow(AWindow->Handle(), win::SW_SHOWNA);
}

namespace {

// Everything the drag set up is undone, on every way out. The manager (and
// these bars with it) or the window may be gone by now.
void FinishMove(TdxBars* ABars, const TManagerWatch& AManager, const TcxScopedObjectLink& AWindowAlive,
                TdxBarControl* AWindow, win::HWND ACapture) {
  dxBarStopDockingTimer();
  if (ACapture && win::GetCapture() == ACapture) win::ReleaseCapture();
  if (!AManager.Manager()) return;
  TScopeExit clear([&] {
    if (!AManager.Manager()) return;
    ABars->Moving = false;
    ABars->TimerMoving = false;
    ABars->MovingBarControl = nullptr;
  });
  if (!AWindowAlive.Alive()) return;
  AWindow->SetMoving(false);
  if (AWindowAlive.Alive() && AWindow->DockingStyle() != dsNone)
    if (TdxDockControl* dock = AWindow->DockControl()) dock->StoreAllPositions();
}

}  // namespace

void TdxBars::MoveBar(TdxBarControl* AWindow) {
  TdxBar* bar = AWindow ? AWindow->Bar() : nullptr;
  if (!bar || !barManager_ || Moving || !bar->IsMovable()) return;
  TdxBarManager* manager = barManager_;
  const TManagerWatch managerAlive(manager);
  const TcxScopedObjectLink windowAlive(AWindow);
  TdxDockControl* dock = AWindow->DockingStyle() != dsNone ? AWindow->DockControl() : nullptr;
  if (TdxDockCol* col = dock ? dock->FindCol(AWindow) : nullptr) col->Pos = TPoint(bar->DockedLeft(), bar->DockedTop());
  Moving = true;
  MovingOriginalDockingStyle = AWindow->DockingStyle();
  MovingOffsetX = MovingOffsetY = 0;
  MovingGrabPoint = TPoint();
  win::HWND capture = nullptr;
  try {
    AWindow->SetMoving(true);
    const TPoint start = CursorPos();
    if (TdxDockCol* col = dock ? dock->FindCol(AWindow) : nullptr) {
      const TPoint place = dock->ClientToScreen(col->Pos);
      dock->UndockBar(AWindow, nullptr, false);
      const TPoint center = dock->GetRowCenterPoint(bar->GetRow(), bar->OneOnRow(), start);
      if (dock->IsVertical())
        MovingOffsetX = center.X - start.X;
      else
        MovingOffsetY = center.Y - start.Y;
      AWindow->BeginUpdate();
      {
        TScopeExit unlock([&] {
          if (windowAlive.Alive()) AWindow->EndUpdate();
        });
        dock->DockBar(AWindow, place, false);
      }
      TRect r;
      win::GetWindowRect(AWindow->Handle(), &r);
      MovingGrabPoint = start - TPoint(r.Left, r.Top);
    }
    DispatchPendingPaints();
    capture = manager->GetCaptureWindow();
    win::SetCapture(capture);

    TPoint last = start;
    bool known = true;
    bool done = false;
    while (!done && managerAlive.Manager() && windowAlive.Alive() && MovingBarControl == AWindow &&
           win::GetCapture() == capture) {
      win::MSG msg;
      const win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        win::PostQuitMessage(int32_t(msg.wParam));
        break;
      }
      TPoint position;
      bool step = false;
      switch (msg.message) {
        case win::WM_KEYDOWN:
        case win::WM_KEYUP:
          if (msg.wParam == win::VK_CONTROL) {
            // Pressing or releasing it decides again at once.
            position = CursorPos();
            known = false;
            step = true;
          } else if (msg.wParam == win::VK_ESCAPE) {
            done = true;
          }
          break;
        case win::WM_MOUSEMOVE: {
          win::POINT p{win::GET_X_LPARAM(msg.lParam), win::GET_Y_LPARAM(msg.lParam)};
          win::ClientToScreen(msg.hwnd, &p);
          position = TPoint(p.X, p.Y);
          step = true;
          break;
        }
        case win::WM_LBUTTONUP:
          done = true;
          break;
        default:
          win::TranslateMessage(&msg);
          win::DispatchMessage(&msg);
          break;
      }
      if (!step || (known && position == last)) continue;
      last = position;
      known = true;
      MoveStep(AWindow, position + TPoint(MovingOffsetX, MovingOffsetY));
    }
  } catch (...) {
    FinishMove(this, managerAlive, windowAlive, AWindow, capture);
    throw;
  }
  FinishMove(this, managerAlive, windowAlive, AWindow, capture);
}

// ---------------------------------------------------------------- the window's two handles

void TdxBarControl::CreateWindowHandle(const TCreateParams& Params) {
  const bool docked = DockingStyle() != dsNone;
  win::HWND& prepared = docked ? dockedHandle_ : floatingHandle_;
  if (moving_ && UpdateCount() > 0 && prepared && win::IsWindow(prepared) && !FindControl(prepared)) {
    if (docked && Params.WndParent) win::SetParent(prepared, Params.WndParent);
    AdoptWindowHandle(prepared);
    return;
  }
  TCustomdxBarControl::CreateWindowHandle(Params);
  if (moving_ && handle_) prepared = handle_;
}

void TdxBarControl::SwapHandleFor(TdxBarDockingStyle ASide, TdxDockControl* ADock) {
  if (const win::HWND own = ReleaseWindowHandle()) (DockingStyle() == dsNone ? floatingHandle_ : dockedHandle_) = own;
  SetDockControl(ADock);
  SetDockingStyle(ASide);
  // Without a handle the parent change destroys nothing; joining a shown
  // parent may take the prepared handle already.
  SetParent(ASide == dsNone ? nullptr : ADock);
  HandleNeeded();
}

// The docked handle not in use hangs nowhere, so that a dock site may go
// meanwhile, and out of sight.
void TdxBarControl::DetachDockedHandle() {
  if (!dockedHandle_ || dockedHandle_ == handle_ || !win::IsWindow(dockedHandle_)) return;
  HideWithoutActivation(dockedHandle_);
  win::SetParent(dockedHandle_, nullptr);
}

void TdxBarControl::DropSpareHandle() {
  for (win::HWND* slot : {&dockedHandle_, &floatingHandle_}) {
    const win::HWND h = std::exchange(*slot, nullptr);
    // A released handle has the default window procedure: its end does not reach this window.
    if (h && h != handle_ && win::IsWindow(h) && !FindControl(h)) win::DestroyWindow(h);
  }
}

void TdxBarControl::SetMoving(bool Value) {
  if (moving_ == Value) return;
  TdxBarManager* manager = GetBarManager();
  TdxBars* bars = manager ? manager->Bars() : nullptr;
  {
    const bool rebuilding = HasState(bcsRebuilding);
    SetRebuildingState(true);
    TScopeExit rebuilt([&] { SetRebuildingState(rebuilding); });
    if (Value) TellWinControlsMoving(this, true);
    moving_ = Value;
    if (bars) bars->MovingBarControl = Value ? this : nullptr;
    if (Value) {
      BeginUpdate();
      TScopeExit unlock([&] { EndUpdate(); });
      const TdxBarDockingStyle side = DockingStyle();
      TdxDockControl* dock = DockControl();
      if (side != dsNone) {
        if (dock) {
          DestroyControls();
          SwapHandleFor(dsNone, nullptr);
          SwapHandleFor(side, dock);
        }
      } else if (TdxDockControl* left = bars ? bars->EdgeDock(dsLeft) : nullptr) {
        DestroyControls();
        SwapHandleFor(dsLeft, left);
        SwapHandleFor(dsNone, nullptr);
        DetachDockedHandle();
      }
    } else {
      DropSpareHandle();
      if (Bar()) Bar()->StoreBarPosition();
    }
  }
  if (!Value) TellWinControlsMoving(this, false);
  SetCursorKind(Value);
  if (Value) win::SetCursor(Screen->Cursors(crSizeAll));
  if (!HandleAllocated()) return;
  win::SendMessage(Handle(), win::WM_SIZE, win::SIZE_RESTORED,
                   win::MAKELPARAM(win::WORD(ClientWidth()), win::WORD(ClientHeight())));
  RebuildNow();
}

void TdxBarControl::ChangeDock(TdxBarDockingStyle ASide, TdxDockControl* ADock) {
  if (ASide == dsNone) {
    ADock = nullptr;
  } else if (!ADock) {
    // A docked window needs a dock site to be the child of: the edge dock of its side.
    TdxBarManager* manager = GetBarManager();
    ADock = manager && manager->Bars() ? manager->Bars()->EdgeDock(ASide) : nullptr;
    if (!ADock) return;
  }
  BeginUpdate();
  TScopeExit unlock([&] { EndUpdate(); });
  if (moving_) {
    if (ASide != DockingStyle() || ADock != DockControl()) SwapHandleFor(ASide, ADock);
    if (ASide == dsNone) DetachDockedHandle();
    RebuildNow();
    return;
  }
  DestroyHandle();
  SetDockControl(ADock);
  SetDockingStyle(ASide);
  SetParent(ASide == dsNone ? nullptr : ADock);
  HandleNeeded();
  RecalcNonClient();
}

TPoint TdxBarControl::GetDragOffset(TdxBarDockingStyle ASide) {
  TdxBarManager* manager = GetBarManager();
  TdxBars* bars = manager ? manager->Bars() : nullptr;
  if (bars && bars->MovingBarControl == this && ASide != dsNone && ASide == bars->MovingOriginalDockingStyle)
    return IsVerticalDockingStyle(ASide) ? TPoint(-bars->MovingOffsetX, bars->MovingGrabPoint.Y)
                                         : TPoint(bars->MovingGrabPoint.X, -bars->MovingOffsetY);
  // The cursor keeps its relative place on the bar when the bar's size changes.
  const TSize size = CalcBarSize(ASide);
  return {GrabSize.cx > 0 ? MulDiv(size.cx, GrabOffset.X, GrabSize.cx) : 0,
          GrabSize.cy > 0 ? MulDiv(size.cy, GrabOffset.Y, GrabSize.cy) : 0};
}
