// Doubles for the toolbar mark and MDI-button tests: the design controller's
// quick-customization popup as the toolbar's own drop-down window,
// and an active MDI child whose system menu the test sets and which records
// the system commands it is sent.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/win/menu.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/designer_double.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarToolbarMark.h"

namespace bartest {

// The toolbar's own drop-down window, counting the windows that go.
class TQuickPopupDouble : public TdxBarOwnQuickControl {
public:
  explicit TQuickPopupDouble(TdxBarManager* AManager) : TdxBarOwnQuickControl(AManager) {}
  ~TQuickPopupDouble() override { ++Destroyed; }
  static inline int32_t Destroyed = 0;
};

// The design controller as the mark sees it: it makes the popups and
// remembers them. Installed for its lifetime.
class TQuickPopupDesigner : public TDesignerDouble {
public:
  TCustomdxBarControl* CreateQuickPopup(TCustomdxBarControl* ABar) override {
    auto* popup = new TQuickPopupDouble(ABar->GetBarManager());
    popup->SetPainter(ABar->Painter());
    Made.push_back(popup);
    return popup;
  }

  std::vector<TCustomdxBarControl*> Made;
};

// A maximized form standing in for the active MDI child; it keeps the system
// commands it is sent instead of carrying them out. Its system menu grays
// minimize without a minimize box and close with a class that may not
// close. The manager's slot answers it while the double lives.
class TActiveChildDouble : public TForm {
public:
  explicit TActiveChildDouble(bool AMinimizeBox = true, bool ACanClose = true)
      : TForm(nullptr), minimizeBox_(AMinimizeBox), canClose_(ACanClose) {
    SetBounds(0, 0, 200, 150);
    Show();
    win::ShowWindow(Handle(), win::SW_MAXIMIZE);
    current = this;
    dxBarManagerSlots().ActiveMdiChildHandle = [] { return current ? current->Handle() : win::HWND(nullptr); };
  }
  ~TActiveChildDouble() override {
    dxBarManagerSlots().ActiveMdiChildHandle = nullptr;
    current = nullptr;
  }
  std::vector<win::WPARAM> Commands;

protected:
  void CreateParams(TCreateParams& Params) override {
    TForm::CreateParams(Params);
    if (!minimizeBox_) Params.Style &= ~win::WS_MINIMIZEBOX;
    if (!canClose_) {
      // Class styles belong to the class: one of its own.
      Params.WinClassName = "TActiveChildDoubleNoClose";
      Params.WindowClassStyle |= win::CS_NOCLOSE;
    }
  }
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_SYSCOMMAND) {
      Commands.push_back(m.WParam & 0xFFF0);
      return;
    }
    TForm::WndProc(m);
  }

private:
  bool minimizeBox_, canClose_;
  static inline TActiveChildDouble* current = nullptr;
};

}  // namespace bartest
