// Item hints: the delayed tooltips over bar items. One hint window serves
// every manager; one thread timer serves both the delay before a hint shows
// (1,000 ms) and the time after which it hides again (10,000 ms); a second
// timer keeps, for 400 ms after a hint was hidden, the mark that lets the
// next hint show at once.
//
//   idle --SetHintState(show)--> waiting --show timer--> shown --hide timer--> idle
//                                                  shown --mouse to no hint--> just hidden --400 ms--> idle
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/bars/manager/dxBarTypes.h"
#include "ui/lookandfeel/cxControls.h"

class TdxBarManager;
class TdxBarCustomHintViewInfo;

// The shared hint window of the bar system. Each hint gets a view info
// (TdxBarCustomHintViewInfo) that lays it out and paints it; hiding the
// window frees it. A view info may ask for screen-tip mode: a rounded,
// double-buffered window, made afresh whenever the mode changes.
class TdxBarHintWindow : public TcxBaseHintWindow {
  DX_COMPONENT_CLASS(TdxBarHintWindow, TcxBaseHintWindow)
public:
  // In clInfoBk, erasing its background, without animation.
  explicit TdxBarHintWindow(TComponent* AOwner);
  ~TdxBarHintWindow() override;

  // The manager's current hint object as a hint provider, when it is one.
  virtual bool GetHintProvider(TdxBarManager* AManager, IdxBarItemHint*& AIntf);
  // How long a shown hint stays: 10 s, 200 s for a screen tip.
  virtual uint32_t GetDisplayTime();
  // How long the mouse rests before a hint shows: 1 s, 0.9 s for a screen tip.
  virtual uint32_t GetShowDelay();
  // Destroys and makes the window again so that its class takes the mode's
  // settings; on XP and Server 2003 the class itself is registered afresh.
  virtual void RecreateWindow();
  using TControl::ShowHint;
  // Lays out AText followed by AShortCutText (" (Ctrl+O)") for AManager's
  // hint object, places and shows the window; False when there is nothing to
  // show.
  virtual bool ShowHint(TdxBarManager* AManager, const std::string& AText, const std::string& AShortCutText);

  bool ScreenTipMode() const { return screenTipMode_; }
  // A change hides the window and recreates it in the new mode.
  void SetScreenTipMode(bool Value);
  // The current hint's view info; null while no hint shows.
  TdxBarCustomHintViewInfo* HintViewInfo() const { return hintViewInfo_.get(); }
  bool IsShowing() { return HandleAllocated() && win::IsWindowVisible(Handle()); }

  static constexpr uint32_t DisplayTime = 10000, ScreenTipDisplayTime = 200000;
  static constexpr uint32_t ShowDelay = 1000, ScreenTipShowDelay = 900;

protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;

private:
  bool screenTipMode_ = false;
  std::unique_ptr<TdxBarCustomHintViewInfo> hintViewInfo_;
};

// The hint window; null while no manager runs outside design time.
TdxBarHintWindow* dxBarHintWindow();
void CreateBarHintWindow();
void FreeBarHintWindow();

enum TdxBarHintTimerKind : uint8_t { htkNone, htkShow, htkHide };

// The hint state shared by all managers (main thread only).
struct TdxBarHintState {
  win::UINT_PTR HintTimer = 0;
  TdxBarHintTimerKind HintTimerKind = htkNone;
  uint32_t HintTimerElapse = 0;
  win::UINT_PTR HiddenHintTimer = 0;
  bool HintJustHidden = false;
  TdxBarManager* HintManager = nullptr;
  bool HintRequested = false;
  std::string HintText;
  bool HintShown = false;
};
const TdxBarHintState& dxBarHintState();

// The timers' procedures (thread timers without a window).
void DxBarHintTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);
void DxBarHiddenHintTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD);
constexpr uint32_t dxBarHiddenHintTime = 400;

// Stops the timers that serve AManager (it is being destroyed).
void ForgetHintManager(TdxBarManager* AManager);
