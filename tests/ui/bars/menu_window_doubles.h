// A shown viewer form with its docked toolbars for the menu-window and
// sub-item tests, popup menus of numbered buttons, the menu sounds heard,
// and the two monitor layouts the placement is checked on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/viewer_bars_form.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace bartest {

// A screen layout: its monitors, and the work area the menus open in.
struct TMonitorLayout {
  const char* Name;
  std::vector<win::MonitorArea> Monitors;
  TRect Work;
};

// One screen with a task bar at the bottom; two screens side by side, the
// menus opening on the second one, whose work area leaves a strip at the top.
inline std::vector<TMonitorLayout> MonitorLayouts() {
  return {
      {"one screen", {{{0, 0, 1024, 768}, {0, 0, 1024, 740}}}, TRect(0, 0, 1024, 740)},
      {"second screen",
       {{{0, 0, 1024, 768}, {0, 0, 1024, 768}}, {{1024, 0, 1824, 600}, {1024, 24, 1824, 600}}},
       TRect(1024, 24, 1824, 600)},
  };
}

class MenuWindowFormTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    win::SetSoundHook([this](const std::string& s, win::DWORD) { Sounds.push_back(s); });
    form = TViewerBarsForm::Create();
    form->Show();
    Pump();
  }
  void TearDown() override {
    if (TCustomdxBarControl* bar = CurrentBarControl(); bar && IsLiveBarControl(bar)) bar->Hide();
    form.reset();
    Pump();
    win::SetSoundHook(nullptr);
    VclTest::TearDown();
  }

  TdxBarManager* Manager() { return form->dxBarManager1; }
  TdxBar* General() { return form->dxBarManager1Bar1; }
  static TdxBarControl* Toolbar(TdxBar* ABar) { return dynamic_cast<TdxBarControl*>(ABar->GetControl()); }

  TdxBarButton* NewButton(const std::string& ACaption) {
    auto* b = new TdxBarButton(form.get());
    b->SetBarManager(Manager());
    b->SetCaption(ACaption);
    return b;
  }
  // A popup menu of AEntries buttons "Entry 1", "Entry 2", ...
  TdxBarPopupMenu* NewMenu(int AEntries) {
    auto* menu = new TdxBarPopupMenu(form.get());
    for (int i = 1; i <= AEntries; ++i) menu->ItemLinks()->Add()->SetItem(NewButton("Entry " + std::to_string(i)));
    return menu;
  }
  static TdxBarSubMenuControl* WindowOf(TdxBarItemLinks* ALinks) {
    return dynamic_cast<TdxBarSubMenuControl*>(ALinks ? ALinks->BarControl : nullptr);
  }
  // Shows the menu at (X, Y) for an owner of the given extent, without a loop of its own.
  TdxBarSubMenuControl* Open(TdxBarPopupMenu* AMenu, int32_t X, int32_t Y, int32_t AOwnerWidth = 0,
                             int32_t AOwnerHeight = 0) {
    AMenu->PopupEx(X, Y, AOwnerWidth, AOwnerHeight, false, nullptr, false, nullptr);
    Pump();
    return WindowOf(AMenu->ItemLinks());
  }
  // The screen point of a client point of a bar window, and input there.
  static TPoint ScreenOf(TCustomdxBarControl* ABar, TPoint AClient) { return ABar->ClientToScreen(AClient); }
  void MoveTo(TPoint P) {
    backend_->MouseMove(P.X, P.Y);
    Pump();
  }
  void ClickAt(TPoint P, int AButton = 0) {
    backend_->MouseMove(P.X, P.Y);
    backend_->MouseDown(AButton, P.X, P.Y);
    Pump();
    backend_->MouseUp(AButton, P.X, P.Y);
    Pump();
  }
  // The centre of a link's rectangle on screen.
  static TPoint CentreOf(TdxBarItemLink* ALink) {
    TCustomdxBarControl* bar = ALink->GetBarControl();
    const TRect r = ALink->ItemRect();
    return bar->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  // A key sent to the window that has the toolbars' keyboard, as the hook delivers it.
  static void KeyTo(TCustomdxBarControl* ABar, win::WORD AKey) {
    win::SendMessage(ABar->Handle(), win::WM_KEYDOWN, AKey, 0);
    Pump();
  }

  std::unique_ptr<TViewerBarsForm> form;
  std::vector<std::string> Sounds;
};

}  // namespace bartest
