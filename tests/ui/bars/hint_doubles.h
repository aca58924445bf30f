// Doubles of the objects whose hints the shared hint window shows: a hint
// provider that lays its hint out itself (as a plain hint or as a screen
// tip) and places it where the test says, and the screen-tip view info that
// stands for the screen tips still to come.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/windows/dxBarHintViewInfo.h"
#include "ui/bars/windows/dxBarHints.h"

namespace bartest {

// A plain hint's layout that asks for screen-tip mode.
class TScreenTipViewInfo : public TdxBarHintViewInfo {
public:
  using TdxBarHintViewInfo::TdxBarHintViewInfo;
  bool IsScreenTip() override { return true; }
};

class THintProvider : public TObject, public IdxBarItemHint {
public:
  THintProvider(TdxBarManager* AManager, std::string AHint, std::string AShortCut = "")
      : manager_(AManager), hint_(std::move(AHint)), shortCut_(std::move(AShortCut)) {}
  bool GetHintText(std::string& AHint, std::string& AShortCut) override {
    AHint = hint_;
    AShortCut = shortCut_;
    return true;
  }
  bool IsHintEnabled() override { return true; }
  TdxBarCustomHintViewInfo* CreateHintViewInfo(const std::string& AText, const std::string& AShortCut) override {
    Log.push_back("layout " + AText + AShortCut);
    if (NoLayout) return nullptr;
    if (ScreenTip) return new TScreenTipViewInfo(manager_, AText, AShortCut, {});
    return new TdxBarHintViewInfo(manager_, AText, AShortCut, {});
  }
  TPoint GetHintPosition(TPoint ACursorPos, int32_t AHeight) override {
    Log.push_back("place " + std::to_string(AHeight));
    return Position.value_or(ACursorPos);
  }

  bool ScreenTip = false;
  // Leaves the layout to the hint window.
  bool NoLayout = false;
  std::optional<TPoint> Position;
  TLog Log;

private:
  TdxBarManager* manager_;
  std::string hint_, shortCut_;
};

// The shown hint's text; empty while no hint shows.
inline std::string ShownHintText() {
  TdxBarHintWindow* w = dxBarHintWindow();
  auto* info = w && w->IsShowing() ? dynamic_cast<TdxBarHintViewInfo*>(w->HintViewInfo()) : nullptr;
  return info ? info->Text() : std::string();
}

// Runs the hint timer's procedure as its time would.
inline void FireBarHintTimer() {
  ASSERT_NE(dxBarHintState().HintTimer, 0u);
  DxBarHintTimerProc(nullptr, win::WM_TIMER, dxBarHintState().HintTimer, 0);
}

}  // namespace bartest
