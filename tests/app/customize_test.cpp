// The Customize dialog of the running viewer, reached as a user reaches it:
// a right click on a toolbar, then the customize entry of the toolbars popup.
// The bars list shows both toolbars checked, unticking one hides it, and once
// the dialog is closed the buttons work again. In English and in German.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarElements.h"

namespace {

TdxBarCustomizationForm* Dialog() { return dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm()); }

// Runs the loop until done holds; false when ten seconds passed first.
bool PumpUntil(ViewerDriver& driver, const std::function<bool()>& done) {
  const win::DWORD start = win::GetTickCount();
  for (;;) {
    driver.Pump();
    if (done()) return true;
    if (win::GetTickCount() - start > 10000) return false;
    win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20, win::QS_ALLINPUT);
  }
}

TEST(ViewerCustomizeTest, TheToolbarsPopupOpensTheDialogAndFitWorksAfterItCloses) {
  struct Row {
    const char* lang;
    const char* customize;
    std::vector<std::string> bars;
  } rows[] = {
      {"en_US.UTF-8", "&Customize...", {"General", "Navigation"}},
      {"de_DE.UTF-8", "&Anpassen...", {"Allgemein", "Navigation"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    ViewerDriverOptions o;
    o.settings = "[Default]\r\nFastMode=0\r\n";
    o.env = {{"LANG", r.lang}};
    ViewerDriver driver(std::move(o));
    TViewerMain* form = driver.Main();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(driver.LoadImage(testsupport::DataFile("parallax_pair.mpo")));
    ASSERT_TRUE(form->ShowsPicture());
    display::HeadlessBackend* screen = driver.Display();
    TdxBarManager* m = form->dxBarManager1;
    TdxBar* general = form->dxBarManager1Bar1;
    TdxBar* navigation = form->dxBarManager1Bar2;

    // The right click at the end of "General", past its buttons.
    TCustomdxBarControl* bar = general->GetControl();
    ASSERT_NE(bar, nullptr);
    const TPoint onBar = bar->ClientToScreen({bar->ClientWidth() - 4, bar->ClientHeight() / 2});
    screen->MouseMove(onBar.X, onBar.Y);
    driver.Pump();
    screen->Click(onBar.X, onBar.Y, 1);
    driver.Pump();
    TCustomdxBarControl* popup = m->FocusedBarControl();
    ASSERT_NE(popup, nullptr) << "the toolbars popup is open";
    TdxBarItemLink* customize = nullptr;
    for (int32_t i = 0; i < popup->ItemLinks()->Count(); ++i)
      if (popup->ItemLinks()->GetItem(i)->GetItem()->Caption() == r.customize) customize = popup->ItemLinks()->GetItem(i);
    ASSERT_NE(customize, nullptr);
    ASSERT_NE(customize->Control(), nullptr);
    const TRect entry = popup->GetItemRect(customize->Control());
    const TPoint onEntry = popup->ClientToScreen({(entry.Left + entry.Right) / 2, (entry.Top + entry.Bottom) / 2});
    screen->MouseMove(onEntry.X, onEntry.Y);
    driver.Pump();
    screen->Click(onEntry.X, onEntry.Y);
    ASSERT_TRUE(PumpUntil(driver, [] { return Dialog() != nullptr; }));
    TdxBarCustomizationForm* d = Dialog();
    TListBox* list = d->lbBarsList;
    std::vector<std::string> listed;
    for (int32_t i = 0; i < list->Count(); ++i) listed.push_back(list->Items()->Strings(i));
    EXPECT_EQ(listed, r.bars);
    EXPECT_TRUE(general->GetVisible());
    EXPECT_TRUE(navigation->GetVisible());

    // A click on the check box of the second row hides "Navigation".
    const TRect row1 = list->ItemRect(1);
    const int32_t h = list->ItemHeight();
    const TPoint onBox = list->ClientToScreen({row1.Left + h / 2, row1.Top + h / 2});
    screen->MouseMove(onBox.X, onBox.Y);
    screen->Click(onBox.X, onBox.Y);
    driver.Pump();
    EXPECT_FALSE(navigation->GetVisible());
    TCustomdxBarControl* navigationWindow = navigation->GetControl();
    EXPECT_TRUE(!navigationWindow || !navigationWindow->HandleAllocated() ||
                !win::IsWindowVisible(navigationWindow->Handle()))
        << "its window left the screen";
    EXPECT_TRUE(general->GetVisible());

    const TPoint onClose = d->BClose->ClientToScreen({d->BClose->Width() / 2, d->BClose->Height() / 2});
    screen->MouseMove(onClose.X, onClose.Y);
    screen->Click(onClose.X, onClose.Y);
    ASSERT_TRUE(PumpUntil(driver, [] { return Dialog() == nullptr; }));
    EXPECT_FALSE(m->IsCustomizing());

    // Zoomed in, then btnFit clicked on the bar: the picture fits again.
    TVovidErView* view = form->VovidErView1;
    TIEBitmap* b = view->GetIEBitmap();
    const double fit =
        std::min(view->ClientWidth() * 100.0 / b->GetWidth(), view->ClientHeight() * 100.0 / b->GetHeight());
    view->SetZoom(fit * 3);
    driver.Pump();
    ASSERT_GT(view->ZoomPercentX(), fit * 2);
    const TPoint onFit = BarButtonCentre(general, form->btnFit);
    screen->MouseMove(onFit.X, onFit.Y);
    driver.Pump();
    screen->Click(onFit.X, onFit.Y);
    driver.Pump();
    EXPECT_NEAR(view->ZoomPercentX(), fit, 1e-9);
    driver.Close();
  }
}

}  // namespace
