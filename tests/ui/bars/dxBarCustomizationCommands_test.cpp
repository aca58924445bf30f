// The commands list of the Customize dialog over the viewer's toolbars, as the
// screen shows it and as the mouse uses it: each row is drawn by its item
// through the dialog's painter, and a command pressed there and dragged onto
// an empty bar becomes that bar's link.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/backend.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/drag_script.h"
#include "tests/ui/bars/screen_input.h"
#include "tests/ui/bars/viewer_bars_form.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace bartest {
namespace {

using dragtest::TDragScript;

class CustomizationCommandsTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = TViewerBarsForm::Create();
    form->Show();
    Pump();
  }
  void TearDown() override {
    if (form && form->dxBarManager1->IsCustomizing()) form->dxBarManager1->SetCustomizing(false);
    Pump();
    form.reset();
    VclTest::TearDown();
  }
  // The dialog on its commands page, the first category chosen.
  TdxBarCustomizationForm* OpenCommands() {
    form->dxBarManager1->SetCustomizing(true);
    Pump();
    auto* d = dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm());
    if (!d) return nullptr;
    d->PageControl->SetActivePage(d->tsItems);
    Pump();
    return d;
  }
  static int32_t RowOf(TListBox* AList, TdxBarItem* AItem) {
    for (int32_t i = 0; i < AList->Count(); ++i)
      if (AList->Items()->Objects(i) == AItem) return i;
    return -1;
  }

  std::unique_ptr<TViewerBarsForm> form;
};

// btnFit's row shows its picture (the stand-in glyph's navy frame of 36
// pixels) once and its caption in the menu's text colour; the row clicked on
// turns to the Office 2003 selection colour, and the picture stays.
TEST_F(CustomizationCommandsTest, ACommandRowShowsItsPictureAndCaptionAndTheSelectedRowTheSelectionColour) {
  TdxBarCustomizationForm* d = OpenCommands();
  ASSERT_NE(d, nullptr);
  TListBox* list = d->lbItems;
  const int32_t row = RowOf(list, form->btnFit);
  ASSERT_GE(row, 0) << "btnFit is listed";
  const TRect r = list->ItemRect(row);
  ASSERT_GT(r.Width(), 60);
  const uint32_t navy = vcltest::Rgb(clNavy);
  const TPoint middle(r.Right - 6, (r.Top + r.Bottom) / 2);
  struct State {
    const char* what;
    TColor background;
  } states[] = {{"not selected", Office11MenuColor}, {"selected", Office11SelectedColor}};
  for (const State& s : states) {
    SCOPED_TRACE(s.what);
    if (s.background == Office11SelectedColor) {
      Click(list, (r.Left + r.Right) / 2, middle.Y);
      Pump();
      ASSERT_EQ(list->ItemIndex(), row);
    } else if (list->ItemIndex() == row) {
      list->SetItemIndex(row == 0 ? 1 : 0);
      Pump();
    }
    const std::vector<uint32_t> px = ClientPixels(list, r);
    ASSERT_EQ(px.size(), size_t(r.Width() * r.Height()));
    EXPECT_EQ(std::count(px.begin(), px.end(), navy), 36) << "the picture, once";
    // The caption lies right of the square icon column.
    const TRect caption(r.Left + r.Height() + 2, r.Top + 2, r.Left + r.Height() + 60, r.Bottom - 2);
    const std::vector<uint32_t> ink = ClientPixels(list, caption);
    // Smoothed text: its ink is whatever differs from the row's background.
    const uint32_t background = vcltest::Rgb(ColorToRGB(s.background));
    EXPECT_GT(std::count_if(ink.begin(), ink.end(), [&](uint32_t c) { return c != background; }), 20)
        << "the caption";
    EXPECT_EQ(ClientPixels(list, TRect(middle.X, middle.Y, middle.X + 1, middle.Y + 1)).at(0), background);
  }
}

// A command pressed in the list and dragged onto an empty floating bar
// becomes that bar's only link; the viewer's own bars keep theirs.
TEST_F(CustomizationCommandsTest, ACommandDraggedFromTheListOntoAnEmptyBarBecomesItsLink) {
  TdxBarManager* m = form->dxBarManager1;
  TdxBar* empty = m->Bars()->Add();
  empty->SetCaption("Empty");
  empty->SetDockingStyle(dsNone);
  empty->SetFloatLeft(700);
  empty->SetFloatTop(500);
  empty->SetVisible(true);
  Pump();
  const int32_t generalLinks = form->dxBarManager1Bar1->GetItemLinks()->Count();
  TdxBarCustomizationForm* d = OpenCommands();
  ASSERT_NE(d, nullptr);
  TCustomdxBarControl* target = empty->GetControl();
  ASSERT_NE(target, nullptr);
  ASSERT_TRUE(target->HandleAllocated() && win::IsWindowVisible(target->Handle()));
  TListBox* list = d->lbItems;
  const int32_t row = RowOf(list, form->btnFit);
  ASSERT_GE(row, 0);
  const TRect r = list->ItemRect(row);
  const TPoint press = list->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  const TRect client = target->ClientRect();
  const TPoint onBar = target->ClientToScreen({client.Left + 10, (client.Top + client.Bottom) / 2});
  backend_->MouseMove(press.X, press.Y);
  Pump();
  // The steps run inside the list's drag detection and then the manager's drag loop.
  TDragScript script({dragtest::MoveStep(backend_, TPoint(press.X + 20, press.Y + 20)),
                      dragtest::MoveStep(backend_, onBar), dragtest::MoveStep(backend_, TPoint(onBar.X + 2, onBar.Y)),
                      dragtest::ReleaseStep(backend_)});
  script.Start();
  backend_->MouseDown(0, press.X, press.Y);
  ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
  Pump();
  EXPECT_FALSE(script.TimedOut());
  EXPECT_FALSE(m->IsDragging());
  TdxBarItemLinks* links = empty->GetItemLinks();
  ASSERT_EQ(links->Count(), 1);
  EXPECT_EQ(links->GetItem(0)->GetItem(), form->btnFit);
  EXPECT_EQ(form->dxBarManager1Bar1->GetItemLinks()->Count(), generalLinks) << "a copy, not a move";
  EXPECT_TRUE(form->Calls.empty()) << "the command did not run";
}

}  // namespace
}  // namespace bartest
