// The tear-off of a menu: a menu opened from a detachable sub-item shows a
// caption at its top. Dragging the caption out of the menu closes the menu
// and floats the sub-item's detaching bar under the cursor; dragging it back
// hides the bar again and reopens the menu.
//
//   +--------------------------+   zone: the caption on screen, 15 px more
//   | ######## caption ####### |   on every side. Outside it the detaching
//   | entries ...              |   bar floats at (X - 100, Y - caption / 2)
//   +--------------------------+   and its caption follows the cursor.
//
// The loop runs on the parent bar's window, which holds the capture: the
// menu itself goes as soon as the bar floats.
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxControls.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

constexpr int32_t kZoneMargin = 15;
// Where a bar that starts to float has its left edge, left of the cursor.
constexpr int32_t kFloatLeftOffset = 100;

TdxBar* DetachingBarOf(TCustomdxBarSubItem* AItem) {
  TdxBarManager* m = AItem ? AItem->BarManager() : nullptr;
  const int32_t index = AItem ? AItem->DetachingBar() : -1;
  return m && index >= 0 && index < m->Bars()->Count() ? m->Bars()->GetItem(index) : nullptr;
}

// The drag after the press on the caption. Everything it holds may be freed
// by what it dispatches; it stops once the bar, the opening control or the
// capture is gone.
class TTearOffLoop {
public:
  // AStart: where the press was, on screen.
  TTearOffLoop(TdxBarSubItemControl* AOwner, TdxBar* ABar, TCustomdxBarControl* ACaptureBar, TdxBarManager* AManager,
               const TRect& AZone, TPoint AStart)
      : owner_(AOwner), bar_(ABar), manager_(AManager), zone_(AZone), wnd_(ACaptureBar->Handle()),
        ownerLink_(AOwner), watcher_(nullptr), last_(AStart) {
    // Bars and managers are plain components: their going is told by free notification.
    watcher_.OnComponentFreed = [this](TComponent* AComponent) {
      if (AComponent == bar_) bar_ = nullptr;
      if (AComponent == manager_) manager_ = nullptr;
    };
    watcher_.Watch(bar_);
    watcher_.Watch(manager_);
    TdxBarPainter* painter = AManager ? AManager->DefaultPainter() : nullptr;
    captionHeight_ = painter ? painter->FloatingCaptionHeightPlus1() : 0;
  }

  void Run() {
    IdxBarControlDesigner* designer = dxBarControlDesigner();
    if (designer) designer->SetDragging(manager_, true);
    TScopeExit dragged([&] {
      if (designer && designer == dxBarControlDesigner() && manager_) designer->SetDragging(manager_, false);
    });
    // The keys are the loop's (Escape ends it): the keyboard hook leaves them
    // alone, though the toolbar that opened the menu still holds the focus.
    TcxDesignController& controller = DesignController();
    const bool notifying = controller.Notifying();
    controller.SetNotifying(true);
    TScopeExit notified([&controller, notifying] { controller.SetNotifying(notifying); });
    win::SetCapture(wnd_);
    win::MSG msg;
    while (!done_ && win::GetCapture() == wnd_ && Alive()) {
      const win::BOOL got = win::GetMessage(&msg, nullptr, 0, 0);
      if (got == 0) {
        // The quit belongs to the loop that runs this one.
        win::PostQuitMessage(int(msg.wParam));
        break;
      }
      if (got < 0) break;
      switch (msg.message) {
        case win::WM_KEYDOWN:
        case win::WM_KEYUP:
          if (msg.message == win::WM_KEYDOWN && msg.wParam == win::VK_ESCAPE) {
            reopen_ = true;
            done_ = true;
          }
          break;
        case win::WM_LBUTTONUP:
          released_ = true;
          done_ = true;
          break;
        case win::WM_MOUSEMOVE:
          MouseMove(TPoint(msg.pt.X, msg.pt.Y));
          break;
        default:
          win::TranslateMessage(&msg);
          win::DispatchMessage(&msg);
          break;
      }
    }
    Finish();
  }

private:
  bool Alive() const { return ownerLink_.Alive() && bar_; }

  void MouseMove(TPoint P) {
    if (P == last_) return;
    if (!floated_) {
      if (!zone_.Contains(P)) StartFloating(P);
    } else if (zone_.Contains(P)) {
      // Back over the menu: no tear-off after all.
      bar_->SetVisible(false);
      reopen_ = true;
      done_ = true;
      return;
    } else {
      FollowCursor(P);
    }
    last_ = P;
  }

  void StartFloating(TPoint P) {
    if (owner_->GetDropDownBarControl()) owner_->CloseUp(true);
    if (!Alive()) return;
    if (bar_->GetDockingStyle() != dsNone) {
      bar_->SetVisible(false);
      if (!Alive()) return;
      bar_->SetDockingStyle(dsNone);
      if (!Alive()) return;
    }
    if (bar_->GetVisible()) return;
    bar_->SetFloatLeft(P.X - kFloatLeftOffset);
    bar_->SetFloatTop(P.Y - captionHeight_ / 2);
    bar_->SetVisible(true);
    floated_ = true;
  }

  void FollowCursor(TPoint P) {
    TCustomdxBarControl* window = bar_->GetControl();
    if (!window) return;
    // A bar floated while its form is inactive has a window that does not show yet: it moves all the same.
    window->HandleNeeded();
    if (!window->HandleAllocated()) return;
    win::RECT r{};
    win::GetWindowRect(window->Handle(), &r);
    win::SetWindowPos(window->Handle(), nullptr, P.X - (r.Right - r.Left) / 2, P.Y - captionHeight_ / 2, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }

  void Finish() {
    if (win::GetCapture() == wnd_) win::ReleaseCapture();
    if (floated_ && bar_) {
      if (!released_)
        bar_->SetVisible(false);
      else if (manager_)
        manager_->HideActiveBar();
    }
    if (reopen_ && ownerLink_.Alive()) owner_->DropDown(false);
  }

  TdxBarSubItemControl* owner_;
  TdxBar* bar_;
  TdxBarManager* manager_;
  TRect zone_;
  win::HWND wnd_;
  TWindowLink ownerLink_;
  TcxFreeNotificator watcher_;
  TPoint last_;
  int32_t captionHeight_ = 0;
  bool floated_ = false, released_ = false, reopen_ = false, done_ = false;
};

}  // namespace

void TdxBarManager::HideActiveBar() {
  if (TCustomdxBarControl* bar = CurrentBarControl()) bar->Hide();
}

TdxBarSubItemControl* TdxBarSubMenuControl::OwnerSubItemControl() const {
  return dynamic_cast<TdxBarSubItemControl*>(OpeningItemControl);
}

bool TdxBarSubMenuControl::HasTearOffCaption() {
  if (!(GetBehaviorFlags() & 0x1)) return false;
  TdxBarSubItemControl* owner = OwnerSubItemControl();
  TCustomdxBarSubItem* item = owner ? owner->SubItem() : nullptr;
  return item && item->Detachable();
}

// The bar the menu was opened from cannot be torn off its own item.
bool TdxBarSubMenuControl::CanTearOff() {
  if (!HasTearOffCaption()) return false;
  TdxBarSubItemControl* owner = OwnerSubItemControl();
  TdxBar* bar = DetachingBarOf(owner->SubItem());
  if (!bar) return false;
  TCustomdxBarControl* ownerBar = owner->Parent();
  return !ownerBar || bar->GetControl() != RootBarControl(ownerBar);
}

// Half the height of "Qq", made odd.
int32_t TdxBarSubMenuControl::GetDetachCaptionHeight() {
  TcxCanvas* canvas = GetCanvas();
  const int32_t half = canvas ? canvas->MeasureTextHeight("Qq") / 2 : 0;
  return half % 2 == 0 ? half + 1 : half;
}

TRect TdxBarSubMenuControl::GetTearOffCaptionRect() {
  TRect r = Painter()->SubMenuInnerRect(TRect(0, 0, Width(), Height()));
  r.Bottom = r.Top + GetDetachCaptionHeight();
  return r;
}

TPoint TdxBarSubMenuControl::ScreenToWindowPoint(TPoint AScreenPoint) {
  if (!HandleAllocated()) return AScreenPoint;
  win::RECT r{};
  win::GetWindowRect(Handle(), &r);
  return TPoint(AScreenPoint.X - r.Left, AScreenPoint.Y - r.Top);
}

void TdxBarSubMenuControl::TrackTearOffCaption(TPoint AClientPoint) {
  if (!HandleAllocated()) return;
  const TPoint p = ScreenToWindowPoint(ClientToScreen(AClientPoint));
  SetTearOffHot(HasTearOffCaption() && GetTearOffCaptionRect().Contains(p));
}

void TdxBarSubMenuControl::SetTearOffHot(bool Value) {
  if (IsCustomizing() || win::GetCapture() || Value == detachHot_) return;
  detachHot_ = Value;
  RepaintTearOffCaption();
  SetCursorKind(Value);
  TdxBarManager* m = GetBarManager();
  if (!m) return;
  if (Value)
    m->SetHintState(true, GetResourceString(dxSBAR_DRAGTOMAKEMENUFLOAT), this);
  else if (!GetSelectedControl())
    m->CancelHint();
}

void TdxBarSubMenuControl::RepaintTearOffCaption() {
  if (!HandleAllocated() || !HasTearOffCaption()) return;
  const win::HDC dc = GetNonClientDC();
  if (!dc) return;
  TScopeExit release([this, dc] { ReleaseNonClientDC(dc); });
  Painter()->SubMenuDrawDetachBand(this, dc, GetTearOffCaptionRect(), detachHot_);
}

bool TdxBarSubMenuControl::MarkButtonDown(TPoint AClientPoint) {
  if (detachHot_) {
    TearOff(ClientToScreen(AClientPoint));
    return true;
  }
  if (!HasMark() || !IsPointInMark(AClientPoint)) return false;
  if (GetMarkState() != 0) {
    IgnoreNextButton = true;
    SetMarkState(2);
  } else {
    TWindowLink self(this);
    SelectControl(nullptr);
    if (self.Alive()) SetMarkState(1);
  }
  return true;
}

void TdxBarSubMenuControl::TearOff(TPoint AScreenPoint) {
  TdxBarSubItemControl* owner = OwnerSubItemControl();
  TCustomdxBarSubItem* item = owner ? owner->SubItem() : nullptr;
  if (!item) return;
  TWindowLink self(this), ownerLink(owner), itemLink(item);
  item->DoDetaching();
  if (!self.Alive() || !ownerLink.Alive() || !itemLink.Alive() || !CanTearOff()) return;
  TCustomdxBarControl* parent = GetParentBarControl();
  if (!parent || parent == this || !IsLiveBarControl(parent) || !parent->HandleAllocated()) return;
  TRect zone = GetTearOffCaptionRect();
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  zone.Offset(window.Left, window.Top);
  zone.Inflate(kZoneMargin, kZoneMargin);
  TTearOffLoop(owner, DetachingBarOf(item), parent, GetBarManager(), zone, AScreenPoint).Run();
}
