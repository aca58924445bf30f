// The toolbar hints of the running viewer: the mouse rests on a button of
// the General bar and, after the hint window's show delay, the button's hint
// with its shortcut appears below the cursor. The delay runs on the real
// timers of the message loop, polled with a generous limit.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/Main.h"
#include "platform/display/headless.h"
#include "platform/win/winuser.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/windows/dxBarHintViewInfo.h"
#include "ui/bars/windows/dxBarHints.h"

namespace {

class ViewerHintsTest : public ::testing::Test {
protected:
  void SetUp() override {
    driver = std::make_unique<ViewerDriver>();
    form = driver->Main();
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override { driver->Close(); }

  // The screen centre of a button's control in the General bar.
  TPoint CentreOf(TdxBarButton* AButton) { return BarButtonCentre(form->dxBarManager1Bar1, AButton); }
  void RestOn(TPoint P) {
    driver->Display()->MouseMove(P.X, P.Y);
    driver->Pump();
  }
  // Runs the loop until pred holds; false when ten seconds passed first.
  bool PumpUntil(const std::function<bool()>& pred) {
    const win::DWORD start = win::GetTickCount();
    for (;;) {
      driver->Pump();
      if (pred()) return true;
      if (win::GetTickCount() - start > 10000) return false;
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20, win::QS_ALLINPUT);
    }
  }
  static bool HintShowing() { return dxBarHintWindow() && dxBarHintWindow()->IsShowing(); }
  static std::string HintText() {
    auto* info = HintShowing() ? dynamic_cast<TdxBarHintViewInfo*>(dxBarHintWindow()->HintViewInfo()) : nullptr;
    return info ? info->Text() : std::string();
  }

  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
};

TEST_F(ViewerHintsTest, RestingOnOpenShowsItsHintWithTheShortcutAfterTheDelay) {
  const TPoint centre = CentreOf(form->btnOpen);
  RestOn(centre);
  EXPECT_FALSE(HintShowing()) << "not before the delay";
  EXPECT_EQ(dxBarHintState().HintTimerKind, htkShow);
  EXPECT_EQ(dxBarHintState().HintTimerElapse, TdxBarHintWindow::ShowDelay);
  ASSERT_TRUE(PumpUntil(HintShowing));
  EXPECT_EQ(HintText(), "Open (Ctrl+O)");
  const TRect shown = dxBarHintWindow()->BoundsRect();
  EXPECT_EQ(shown.Left, centre.X);
  EXPECT_EQ(shown.Top, centre.Y + 20);
  EXPECT_EQ(dxBarHintState().HintTimerKind, htkHide);
  // On to the neighbour while the hint shows: its hint at once.
  RestOn(CentreOf(form->btnFit));
  EXPECT_EQ(HintText(), "Fit (Ctrl+0)");
}

TEST_F(ViewerHintsTest, NoItemHintWhileTheBarIsActive) {
  TCustomdxBarControl* bar = form->dxBarManager1Bar1->GetControl();
  TdxBarItemLinks* links = form->dxBarManager1Bar1->GetItemLinks();
  bar->ActivateKeyboard(links->GetItem(0)->Control());
  ASSERT_TRUE(bar->IsActive());
  RestOn(CentreOf(form->btnFit));
  // Whatever the timers do, no hint comes while the bar is active.
  if (dxBarHintState().HintTimerKind == htkShow)
    DxBarHintTimerProc(nullptr, win::WM_TIMER, dxBarHintState().HintTimer, 0);
  driver->Pump();
  EXPECT_TRUE(bar->IsActive());
  EXPECT_FALSE(HintShowing());
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
}

}  // namespace
