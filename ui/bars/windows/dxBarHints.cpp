// Item hints: the shared hint window, the hint requests of the bar windows
// and the two thread timers that delay, end and chain the hints.
#include "ui/bars/windows/dxBarHints.h"

#include <memory>

#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarHintViewInfo.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/dxCore.h"

namespace {

TdxBarHintState g_hint;
std::unique_ptr<TdxBarHintWindow> g_hintWindow;

void StopHintTimer() {
  if (g_hint.HintTimer) win::KillTimer(nullptr, g_hint.HintTimer);
  g_hint.HintTimer = 0;
  g_hint.HintTimerKind = htkNone;
  g_hint.HintTimerElapse = 0;
}

void StartHintTimer(TdxBarHintTimerKind AKind, uint32_t AElapse) {
  StopHintTimer();
  g_hint.HintTimer = win::SetTimer(nullptr, 0, AElapse, &DxBarHintTimerProc);
  g_hint.HintTimerKind = AKind;
  g_hint.HintTimerElapse = AElapse;
}

void StopHiddenHintTimer() {
  if (g_hint.HiddenHintTimer) win::KillTimer(nullptr, g_hint.HiddenHintTimer);
  g_hint.HiddenHintTimer = 0;
}

bool HintWindowShowing() { return g_hintWindow && g_hintWindow->IsShowing(); }

// The hint manager, when it still exists and is not being destroyed.
TdxBarManager* LiveHintManager() {
  TdxBarManager* m = g_hint.HintManager;
  if (!m) return nullptr;
  TdxBarManagerList* list = dxBarManagerList();
  for (int32_t i = 0; i < list->Count(); ++i)
    if (list->Items(i) == m) return m->InDestruction() ? nullptr : m;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- hint window

TdxBarHintWindow::TdxBarHintWindow(TComponent* AOwner) : TcxBaseHintWindow(AOwner) {
  SetColor(clInfoBk);
  EraseBackground = true;
  AnimationStyle = 9;
}

TdxBarHintWindow::~TdxBarHintWindow() = default;

bool TdxBarHintWindow::GetHintProvider(TdxBarManager* AManager, IdxBarItemHint*& AIntf) {
  AIntf = AManager ? dynamic_cast<IdxBarItemHint*>(AManager->HintObject()) : nullptr;
  return AIntf != nullptr;
}

uint32_t TdxBarHintWindow::GetDisplayTime() { return screenTipMode_ ? ScreenTipDisplayTime : DisplayTime; }

uint32_t TdxBarHintWindow::GetShowDelay() { return screenTipMode_ ? ScreenTipShowDelay : ShowDelay; }

void TdxBarHintWindow::RecreateWindow() {
  if (!IsWindowsXP) {
    RecreateWnd();
    return;
  }
  // XP keeps a class's styles (the drop shadow) until the class is registered again.
  DestroyHandle();
  TCreateParams params;
  CreateParams(params);
  win::WNDCLASS registered;
  if (win::GetClassInfo(nullptr, params.WinClassName.c_str(), &registered))
    win::UnregisterClass(params.WinClassName.c_str(), nullptr);
  HandleNeeded();
}

void TdxBarHintWindow::SetScreenTipMode(bool Value) {
  if (screenTipMode_ == Value) return;
  if (IsShowing()) win::ShowWindow(Handle(), win::SW_HIDE);
  screenTipMode_ = Value;
  SetDoubleBuffered(Value);
  RecreateWindow();
}

bool TdxBarHintWindow::ShowHint(TdxBarManager* AManager, const std::string& AText, const std::string& AShortCutText) {
  hintViewInfo_.reset();
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  IdxBarItemHint* provider = nullptr;
  GetHintProvider(AManager, provider);
  auto* barControl = AManager ? dynamic_cast<TCustomdxBarControl*>(AManager->HintObject()) : nullptr;
  // Held here until it is applied and measured: a change of mode hides the
  // window, and hiding frees the window's view info.
  std::unique_ptr<TdxBarCustomHintViewInfo> viewInfo;
  if (provider)
    viewInfo.reset(provider->CreateHintViewInfo(AText, AShortCutText));
  else if (barControl)
    viewInfo.reset(barControl->CreateHintViewInfo(AText, AShortCutText, nullptr));
  if (!viewInfo) viewInfo = std::make_unique<TdxBarHintViewInfo>(AManager, AText, AShortCutText, cursor);
  viewInfo->ApplyTo(this);
  viewInfo->CalculateBounds(Canvas());
  const TRect bounds = viewInfo->GetBoundsRect();
  if (bounds.IsEmpty()) return false;
  hintViewInfo_ = std::move(viewInfo);
  TPoint pos = cursor;
  if (provider)
    pos = provider->GetHintPosition(cursor, bounds.Height());
  else if (barControl)
    pos = barControl->CalcHintPosition(cursor, bounds.Height(), barControl->GetMarkRect());
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
  ActivateHint(TRect(pos.X, pos.Y, pos.X + bounds.Width(), pos.Y + bounds.Height()), AText);
  return true;
}

void TdxBarHintWindow::Paint() {
  if (!hintViewInfo_) return;
  const TRect bounds = hintViewInfo_->GetBoundsRect();
  if (ClientWidth() != bounds.Width()) SetClientWidth(bounds.Width());
  if (ClientHeight() != bounds.Height()) SetClientHeight(bounds.Height());
  hintViewInfo_->Paint(Canvas());
}

void TdxBarHintWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case win::WM_SHOWWINDOW:
      if (!Message.WParam) hintViewInfo_.reset();
      break;
    case win::WM_SIZE:
      TcxBaseHintWindow::Dispatch(Message);
      if (screenTipMode_ && HandleAllocated()) {
        const int width = win::LOWORD(uintptr_t(Message.LParam)), height = win::HIWORD(uintptr_t(Message.LParam));
        win::SetWindowRgn(Handle(), win::CreateRoundRectRgn(0, 0, width + 1, height + 1, 2, 2), win::TRUE);
      }
      return;
  }
  TcxBaseHintWindow::Dispatch(Message);
}

// ---------------------------------------------------------------- shared state

TdxBarHintWindow* dxBarHintWindow() { return g_hintWindow.get(); }

void CreateBarHintWindow() {
  if (!g_hintWindow) g_hintWindow = std::make_unique<TdxBarHintWindow>(nullptr);
}

void FreeBarHintWindow() {
  StopHintTimer();
  StopHiddenHintTimer();
  g_hint = TdxBarHintState();
  g_hintWindow.reset();
}

const TdxBarHintState& dxBarHintState() { return g_hint; }

void DxBarHintTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  const TdxBarHintTimerKind kind = g_hint.HintTimerKind;
  StopHintTimer();
  TdxBarManager* m = LiveHintManager();
  if (!m) return;
  if (kind == htkShow)
    m->ShowHintNow();
  else
    m->CancelHint();
}

void DxBarHiddenHintTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
  StopHiddenHintTimer();
  g_hint.HintJustHidden = false;
}

void ForgetHintManager(TdxBarManager* AManager) {
  if (g_hint.HintManager != AManager) return;
  StopHintTimer();
  StopHiddenHintTimer();
  g_hint.HintJustHidden = false;
  if (HintWindowShowing()) win::ShowWindow(g_hintWindow->Handle(), win::SW_HIDE);
  g_hint.HintRequested = g_hint.HintShown = false;
  g_hint.HintText.clear();
  g_hint.HintManager = nullptr;
}

// ---------------------------------------------------------------- manager

void TdxBarManager::SetHintState(bool AShow, const std::string& AText, TObject* AObject) {
  if (IsCustomizingOrDesigning() || !ShowHint()) return;
  if (!AShow && !g_hint.HintRequested) return;
  g_hint.HintRequested = AShow;
  g_hint.HintText = AText;
  g_hint.HintShown = false;
  StopHintTimer();
  hintObject_ = AObject;
  const bool something = (selectedItemControl_ && selectedItemControl_->Parent() &&
                          !selectedItemControl_->Parent()->ItemHintsSuppressed) ||
                         !AText.empty() || AObject;
  if (AShow && something) {
    if (HintWindowShowing() || g_hint.HintJustHidden) {
      ShowHintNow();
    } else {
      g_hint.HintManager = this;
      StartHintTimer(htkShow, g_hintWindow ? g_hintWindow->GetShowDelay() : TdxBarHintWindow::ShowDelay);
    }
  } else if (HintWindowShowing()) {
    win::ShowWindow(g_hintWindow->Handle(), win::SW_HIDE);
    if (AShow) {
      StopHiddenHintTimer();
      g_hint.HintJustHidden = true;
      g_hint.HiddenHintTimer = win::SetTimer(nullptr, 0, dxBarHiddenHintTime, &DxBarHiddenHintTimerProc);
    }
  }
}

void TdxBarManager::ShowHintNow() {
  if (!g_hint.HintText.empty()) {
    ShowHintText(g_hint.HintText, "");
    return;
  }
  auto* hint = dynamic_cast<IdxBarItemHint*>(hintObject_);
  std::string text, shortCut;
  if (hint && hint->GetHintText(text, shortCut) && (hint->IsHintEnabled() || ShowHintForDisabledItems())) {
    if (!ShowShortCutInHint() && !(Application && Application->HintShortCuts())) shortCut.clear();
    ShowHintText(text, shortCut);
    return;
  }
  CancelHint();
}

void TdxBarManager::ShowHintText(const std::string& AText, const std::string& AShortCut) {
  if (g_hintWindow && g_hintWindow->ShowHint(this, AText, AShortCut)) {
    g_hint.HintShown = true;
    g_hint.HintManager = this;
    StartHintTimer(htkHide, g_hintWindow->GetDisplayTime());
    return;
  }
  CancelHint();
}

// ---------------------------------------------------------------- bar window

TdxBarCustomHintViewInfo* TCustomdxBarControl::CreateHintViewInfo(const std::string& AText,
                                                                  const std::string& AShortCut,
                                                                  TdxBarScreenTip* /*AScreenTip*/) {
  TdxBarPainter* painter = GetPainter();
  return painter ? painter->CreateHintViewInfo(GetBarManager(), AText, AShortCut) : nullptr;
}

TPoint TCustomdxBarControl::CalcHintPosition(TPoint ACursorPos, int32_t AHeight, const TRect& AItemRect) {
  TdxBarPainter* painter = GetPainter();
  return painter ? painter->HintPositionCalc(this, AItemRect, AHeight, ACursorPos) : ACursorPos;
}
