// The Customize dialog on the headless display, opened over the viewer's
// toolbars the way the program opens it: through the manager's customizing
// switch. Clicks, keys and the wheel are injected at the dialog's controls;
// widths are measured here with the platform's text measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/actnlist.h"
#include "platform/vcl/buttons.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/list_reading.h"
#include "tests/ui/bars/viewer_bars_form.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace bartest {
namespace {

// Hands a message on to what a test's spy replaced.
void Forward(TControl* AControl, const std::function<void(TMessage&)>& APrevious, TMessage& m) {
  // An empty APrevious means the control had no procedure installed, so the message goes to its
  // WndProc. Without this branch a spied control would stop handling its messages.
  if (APrevious)
    APrevious(m);
  else
    AControl->WndProc(m);
}

// Finds the button through the bar's links and returns its centre in screen coordinates, the form
// the injected mouse takes. When no link matches, the test is marked failed but goes on, with a
// default point.
TPoint BarButtonCentreOf(TdxBar* ABar, TdxBarButton* AButton) {
  TCustomdxBarControl* control = ABar->GetControl();
  TdxBarItemLinks* links = ABar->GetItemLinks();
  for (int32_t i = 0; control && i < links->Count(); ++i) {
    TdxBarItemLink* link = links->GetItem(i);
    // A link without a control has no rectangle to ask for, so it is passed over even when it
    // carries the right item.
    if (link->GetItem() != AButton || !link->Control()) continue;
    const TRect r = control->GetItemRect(link->Control());
    return control->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  ADD_FAILURE() << "no control for the button";
  return {};
}

// Shared setting of the tests: one viewer form with its manager, an optional second window, and
// hooks that stand in for the message box and the sound. Open() turns customizing on and hands out
// the dialog; TearDown turns it off again if a test has left it on.
class CustomizationFormTest : public vcltest::VclTest {
public:
  // These three wrappers are public because the closing table passes the fixture as a
  // CustomizationFormTest&, through which a test's lambdas cannot reach protected members.
  void ClickAt(TControl* c, int x, int y) { Click(c, x, y); }
  void PressKey(win::UINT vk) { Press(vk); }
  void PumpAll() { Pump(); }

protected:
  // The hooks are set before the form is created, so a question or beep during its creation is
  // recorded too.
  void SetUp() override {
    VclTest::SetUp();
    // Nothing waits for a user: the question is stored and answered at once with the current value
    // of answer, so a test sets answer before it triggers the question.
    win::SetMessageBoxHook([this](win::HWND, const std::string& text, const std::string&, win::UINT flags) {
      questions.push_back({text, flags});
      return answer;
    });
    win::SetSoundHook([this](const std::string&, win::DWORD) { ++beeps; });
    form = TViewerBarsForm::Create();
    form->Show();
    Pump();
  }
  // Customizing ends while both windows still exist, and the pump lets the closing finish before
  // they are freed. The sound hook captures this fixture, so it is removed before the fixture goes
  // away.
  void TearDown() override {
    if (Manager() && Manager()->IsCustomizing()) Manager()->SetCustomizing(false);
    Pump();
    other.reset();
    form.reset();
    win::SetSoundHook(nullptr);
    VclTest::TearDown();
  }

  // Null once the form is gone. TearDown relies on this after a test that destroys the form
  // itself.
  TdxBarManager* Manager() { return form ? form->dxBarManager1 : nullptr; }
  TdxBar* General() { return form->dxBarManager1Bar1; }
  TdxBar* Navigation() { return form->dxBarManager1Bar2; }
  // The pump after the switch delivers what opening has queued, so the tests see a settled dialog.
  // The result is null if no dialog came up.
  TdxBarCustomizationForm* Open() {
    Manager()->SetCustomizing(true);
    Pump();
    return Dialog();
  }
  // Static, so that lambdas without a capture can wait on it. The cast gives null both when no
  // form is active and when the active one is of another class.
  static TdxBarCustomizationForm* Dialog() { return dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm()); }
  // A second window with a manager of its own and one visible bar.
  void MakeOther() {
    // The manager gets the window as its owner, so resetting other takes the manager with it;
    // otherManager may be used only while other lives.
    other = std::make_unique<TForm>(nullptr);
    other->SetBounds(600, 100, 300, 200);
    otherManager = new TdxBarManager(other.get());
    otherManager->SetName("OtherManager");
    TdxBar* bar = otherManager->Bars()->Add();
    bar->SetCaption("Other");
    bar->SetDockingStyle(dsTop);
    bar->SetVisible(true);
    other->Show();
    Pump();
  }

  struct Question {
    std::string Text;
    win::UINT Flags;
  };
  // In the order asked, so a test can check by index which question came at which step.
  std::vector<Question> questions;
  // The default confirms; a test that wants a refusal sets IDCANCEL first.
  int answer = win::IDOK;
  int beeps = 0;
  // The pointers from Manager(), General() and Navigation() come out of this form and end with it.
  std::unique_ptr<TViewerBarsForm> form;
  std::unique_ptr<TForm> other;
  // Not owned here: the window in other is its owner.
  TdxBarManager* otherManager = nullptr;
};

// ---------------------------------------------------------------- opening and closing

TEST_F(CustomizationFormTest, CustomizingOpensOneDialogAndASecondRequestLeavesItAlone) {
  // The dialog must be reachable both as the active customization form and through the hook
  // partners, since the closing tests check that both are cleared.
  TdxBarCustomizationForm* dialog = Open();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsCustomizationFormOpen());
  EXPECT_TRUE(dialog->Visible());
  EXPECT_EQ(dialog->BarManager(), Manager());
  EXPECT_EQ(dxBarHookPartners().Customizing, dialog);

  MakeOther();
  // Three further requests: one through the second manager's switch, then two straight to the
  // function, for the manager already served and for the other one. None may replace the dialog or
  // move it to another manager.
  otherManager->SetCustomizing(true);
  SwitchCustomizationForm(Manager(), true);
  SwitchCustomizationForm(otherManager, true);
  Pump();
  EXPECT_EQ(ActiveCustomizationForm(), dialog);
  // A refused request must also leave the second manager out of customizing, or it would be in
  // that state with no dialog to end it.
  EXPECT_FALSE(otherManager->IsCustomizing());
  EXPECT_EQ(dialog->BarManager(), Manager());
}

// Each round opens the dialog anew, so besides the closing itself the loop shows that every way
// leaves the manager able to customize again.
TEST_F(CustomizationFormTest, EveryWayOfClosingFreesTheDialogAndEndsCustomizing) {
  struct Row {
    const char* What;
    std::function<void(CustomizationFormTest&, TdxBarCustomizationForm*)> Close;
  } rows[] = {
      {"close box", [](CustomizationFormTest&, TdxBarCustomizationForm* d) {
         win::SendMessage(d->Handle(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
       }},
      {"Close button", [](CustomizationFormTest& t, TdxBarCustomizationForm* d) {
         t.ClickAt(d->BClose, 5, 5);
       }},
      {"Escape", [](CustomizationFormTest& t, TdxBarCustomizationForm* d) {
         // Escape goes to the window with the focus, so the focus is first put inside the dialog
         // and the pump lets the change take effect.
         d->lbBarsList->SetFocus();
         t.PumpAll();
         t.PressKey(win::VK_ESCAPE);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // New counters and handlers for each round: the totals of 1 then belong to this way of closing
    // alone, and a second event for the same closing would fail. The sender is compared, so an
    // event raised for another object does not count.
    int shown = 0, hidden = 0;
    Manager()->OnShowCustomizingForm = [&](TObject* s) { shown += s == Manager(); };
    Manager()->OnHideCustomizingForm = [&](TObject* s) { hidden += s == Manager(); };
    TdxBarCustomizationForm* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    r.Close(*this, dialog);
    Pump();
    // Closing has to clear every trace: the active form, the manager's state, the hook partner and
    // the designer. From here on the dialog pointer must not be used.
    EXPECT_EQ(ActiveCustomizationForm(), nullptr);
    EXPECT_FALSE(Manager()->IsCustomizing());
    EXPECT_EQ(dxBarHookPartners().Customizing, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(Manager()->Designer, nullptr);
  }
}

TEST_F(CustomizationFormTest, TheManagerDestroyedWhileTheDialogIsOpenClosesIt) {
  ASSERT_NE(Open(), nullptr);
  // Destroys the manager together with its form while the dialog still refers to it. Manager() is
  // null afterwards, so TearDown does not try to end customizing again.
  form.reset();
  Pump();
  EXPECT_EQ(ActiveCustomizationForm(), nullptr);
  EXPECT_EQ(dxBarHookPartners().Customizing, nullptr);
}

TEST_F(CustomizationFormTest, OtherManagersBarsGetTheirFrameRepaintedOnOpeningAndClosing) {
  MakeOther();
  // The bar's control is there to be watched because MakeOther has already shown the window and
  // pumped.
  TCustomdxBarControl* bar = otherManager->Bars()->GetItem(0)->GetControl();
  ASSERT_NE(bar, nullptr);
  int frames = 0;
  auto previous = bar->WindowProc;
  // Only frame paints with WParam 1 are counted, so paints that carry a region handle do not
  // disturb the totals. Every message is still passed on, and the bar paints as usual.
  bar->WindowProc = [&](TMessage& m) {
    if (m.Msg == win::WM_NCPAINT && m.WParam == 1) ++frames;
    Forward(bar, previous, m);
  };
  Open();
  // One repaint for opening, then a second for closing: the counter runs on, hence 1 and then 2.
  EXPECT_EQ(frames, 1);
  Manager()->SetCustomizing(false);
  Pump();
  EXPECT_EQ(frames, 2);
  // The spy refers to the local counter, so it must be off before the test returns; TearDown still
  // sends messages to this bar.
  bar->WindowProc = previous;
}

// ---------------------------------------------------------------- window

TEST_F(CustomizationFormTest, TheWindowHasTheDialogsStylesAndTheOwnersWindowAsParent) {
  TdxBarCustomizationForm* dialog = Open();
  const win::HWND wnd = dialog->Handle();
  // WS_VISIBLE is masked out because it tells whether the dialog is showing, not how it was
  // created.
  const auto style = win::DWORD(win::GetWindowLong(wnd, win::GWL_STYLE)) & ~win::DWORD(win::WS_VISIBLE);
  // The style must match bit for bit, so an extra bit fails as well as a missing one. Of the
  // extended style only the bits in 0x101 are looked at.
  EXPECT_EQ(style, 0x84CC0000u);
  EXPECT_EQ(win::DWORD(win::GetWindowLong(wnd, win::GWL_EXSTYLE)) & 0x101u, 0x101u);
  EXPECT_EQ(win::GetWindow(wnd, win::GW_OWNER), form->Handle());
}

// The window answers hit tests itself. The side edges count as client area, and a corner reports
// the plain top or bottom edge, so a drag that starts at a corner changes the height but not the
// width.
TEST_F(CustomizationFormTest, OnlyTheHeightCanBeDraggedAndNeverBelowTheFirstHeight) {
  TdxBarCustomizationForm* dialog = Open();
  const win::HWND wnd = dialog->Handle();
  win::RECT r{};
  win::GetWindowRect(wnd, &r);
  // Screen coordinates, as WM_NCHITTEST expects. Right and bottom of a window rectangle lie just
  // outside the window, which is why the rows below subtract 1 there.
  const int32_t midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
  struct Row {
    const char* What;
    int32_t X, Y;
    win::LRESULT Expected;
  } rows[] = {
      {"left", r.Left, midY, win::HTCLIENT},          {"right", r.Right - 1, midY, win::HTCLIENT},
      {"top", midX, r.Top, win::HTTOP},               {"bottom", midX, r.Bottom - 1, win::HTBOTTOM},
      {"top left", r.Left, r.Top, win::HTTOP},        {"top right", r.Right - 1, r.Top, win::HTTOP},
      {"bottom left", r.Left, r.Bottom - 1, win::HTBOTTOM},
      {"bottom right", r.Right - 1, r.Bottom - 1, win::HTBOTTOM},
      {"client", midX, midY, win::HTCLIENT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    EXPECT_EQ(win::SendMessage(wnd, win::WM_NCHITTEST, 0, win::MAKELPARAM(row.X, row.Y)), row.Expected);
  }
  // The height at opening becomes the lower limit. With a height of 400, asking for 350 leaves
  // 400, while asking for 440 is granted.
  const int32_t height = dialog->Height();
  EXPECT_EQ(dialog->Constraints()->MinHeight(), height);
  dialog->SetBounds(dialog->Left(), dialog->Top(), dialog->Width(), height - 50);
  EXPECT_EQ(dialog->Height(), height);
  dialog->SetBounds(dialog->Left(), dialog->Top(), dialog->Width(), height + 40);
  EXPECT_EQ(dialog->Height(), height + 40);
}

// The two messages are sent directly to the dialog, so the outcome does not hang on which window
// is really active. Only the LParam, the other window involved, differs between them.
TEST_F(CustomizationFormTest, ActivationReachesTheManagersFormUnlessItComesFromIt) {
  TdxBarCustomizationForm* dialog = Open();
  MakeOther();
  std::vector<win::LPARAM> seen;
  auto previous = form->WindowProc;
  // Installed after the windows are up, so the activations caused by opening them are not
  // recorded.
  form->WindowProc = [&](TMessage& m) {
    if (m.Msg == win::WM_ACTIVATE) seen.push_back(m.LParam);
    Forward(form.get(), previous, m);
  };
  const auto otherWnd = reinterpret_cast<win::LPARAM>(other->Handle());
  const auto formWnd = reinterpret_cast<win::LPARAM>(form->Handle());
  win::SendMessage(dialog->Handle(), win::WM_ACTIVATE, win::WA_INACTIVE, otherWnd);
  win::SendMessage(dialog->Handle(), win::WM_ACTIVATE, win::WA_INACTIVE, formWnd);
  form->WindowProc = previous;
  // Messages are counted by LParam rather than in total, so an unrelated activation of the form
  // does not upset the test. The one naming the form itself must not come back to it.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), otherWnd), 1);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), formWnd), 0);
}

TEST_F(CustomizationFormTest, TheDialogFollowsTheVisibilityOfTheManagersForm) {
  TdxBarCustomizationForm* dialog = Open();
  ASSERT_TRUE(win::IsWindowVisible(dialog->Handle()));
  // The form is hidden through the window call, and the dialog has to go with it without being
  // closed: the same pointer is used for all the checks.
  win::ShowWindow(form->Handle(), win::SW_HIDE);
  Pump();
  EXPECT_FALSE(win::IsWindowVisible(dialog->Handle()));
  win::ShowWindow(form->Handle(), win::SW_SHOW);
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(dialog->Handle()));
}

TEST_F(CustomizationFormTest, OtherFormsAreDisabledWhileTheDialogShowsAndComeBackOnlyWhileTheyExist) {
  // The second window has to exist before the dialog opens, since the disabling takes place at
  // opening.
  MakeOther();
  TdxBarCustomizationForm* dialog = Open();
  EXPECT_FALSE(win::IsWindowEnabled(other->Handle()));
  EXPECT_FALSE(win::IsWindowEnabled(form->Handle()));
  EXPECT_TRUE(win::IsWindowEnabled(dialog->Handle()));
  // Closing then has to enable the manager's form again while passing over a window that no longer
  // exists.
  other.reset();  // gone while disabled
  Pump();
  Manager()->SetCustomizing(false);
  Pump();
  EXPECT_TRUE(win::IsWindowEnabled(form->Handle()));
}

TEST_F(CustomizationFormTest, TheWheelOverAListScrollsItWhileACheckBoxHasTheFocus) {
  TdxBarCustomizationForm* dialog = Open();
  // Thirty more bars make the list longer than its visible part; otherwise there would be nothing
  // to scroll.
  for (int32_t i = 0; i < 30; ++i) {
    TdxBar* bar = Manager()->Bars()->Add();
    bar->SetCaption("Extra " + std::to_string(i));
  }
  Pump();
  TListBox* list = dialog->lbBarsList;
  ASSERT_GT(list->Count(), list->VisibleCount());
  uint32_t lines = 0;
  // The expected distance comes from the system setting. At zero lines the wheel would move
  // nothing and the check below would prove nothing, hence the assertion.
  win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  ASSERT_GT(lines, 0u);

  // The focus on a check box of another page: the list under the cursor scrolls.
  dialog->PageControl->SetActivePage(dialog->tsToolbars);
  // What matters here is that the focus lies outside the list while the cursor is over it.
  dialog->BBarNew->SetFocus();
  Pump();
  list->SetTopIndex(0);
  TPoint p = At(list, 20, 20);
  // One notch of the wheel is 120, negative towards the user. Starting at row 0, a setting of 3
  // lines makes row 3 the top one.
  backend_->Wheel(-120, p.X, p.Y);
  Pump();
  EXPECT_EQ(list->TopIndex(), int32_t(lines));

  // With the focus in the list, the list handles the wheel itself as usual.
  list->SetFocus();
  Pump();
  list->SetTopIndex(0);
  backend_->Wheel(-120, p.X, p.Y);
  Pump();
  // Only the direction is checked here, as the distance is the list's own business when it handles
  // the wheel itself.
  EXPECT_GT(list->TopIndex(), 0);
}

// ---------------------------------------------------------------- options

TEST_F(CustomizationFormTest, TheStandardStyleShowsTheStandardPanelEveryOtherTheEnhancedOne) {
  // The style is set while no dialog is open, and each round closes its dialog again, so every
  // style is tested on a newly opened one.
  for (TdxBarManagerStyle style : {bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11}) {
    SCOPED_TRACE(int(style));
    Manager()->SetStyle(style);
    TdxBarCustomizationForm* dialog = Open();
    ASSERT_NE(dialog, nullptr);
    // The expectation follows the effective style, not the requested one, as the two need not be
    // the same.
    const bool standard = Manager()->GetEffectiveStyle() == bmsStandard;
    EXPECT_EQ(dialog->StandardOptionsPanel->Visible(), standard);
    EXPECT_EQ(dialog->EnhancedOptionsPanel->Visible(), !standard);
    TComboBox* combo = standard ? dialog->ComboBoxMenuAnimations : dialog->ComboBoxMenuAnimationsEx;
    ASSERT_EQ(combo->Items()->Count(), 5);
    EXPECT_EQ(combo->Items()->Strings(4), "Fade");
    // The combo box is sized to its longest entry plus a fixed 54. If the widest text measures 60,
    // the width is 114, whatever entry is selected.
    int32_t widest = 0;
    for (int32_t i = 0; i < 5; ++i) widest = std::max(widest, TextWidth(combo->Font(), combo->Items()->Strings(i)));
    EXPECT_EQ(combo->Width(), widest + 54);
    Manager()->SetCustomizing(false);
    Pump();
  }
}

TEST_F(CustomizationFormTest, BothPanelsShowTheSameValuesAfterEveryChange) {
  Manager()->SetStyle(bmsOffice11);
  TdxBarCustomizationForm* d = Open();
  // Compares the controls of both panels with the manager, not with each other, so two controls
  // that agree on a stale value still fail.
  auto check = [&](const char* what) {
    SCOPED_TRACE(what);
    TdxBarManager* m = Manager();
    EXPECT_EQ(d->CBLargeIcons->Checked(), m->LargeIcons());
    EXPECT_EQ(d->CBLargeIconsEx->Checked(), m->LargeIcons());
    EXPECT_EQ(d->CBHint1->Checked(), m->ShowHint());
    EXPECT_EQ(d->CBHint1Ex->Checked(), m->ShowHint());
    EXPECT_EQ(d->CBHint2->Checked(), m->ShowShortCutInHint());
    EXPECT_EQ(d->CBHint2Ex->Checked(), m->ShowShortCutInHint());
    // Shortcuts appear inside tool tips, so their box is usable only while tool tips are on. The
    // same holds below for full menus after a delay, which depend on recent items coming first.
    EXPECT_EQ(d->CBHint2Ex->Enabled(), m->ShowHint());
    EXPECT_EQ(d->CBMenusShowRecentItemsFirst->Checked(), m->MenusShowRecentItemsFirst());
    EXPECT_EQ(d->CBShowFullMenusAfterDelay->Checked(), m->ShowFullMenusAfterDelay());
    EXPECT_EQ(d->CBShowFullMenusAfterDelay->Enabled(), m->MenusShowRecentItemsFirst());
    EXPECT_EQ(d->ComboBoxMenuAnimations->ItemIndex(), int32_t(m->MenuAnimations()));
    EXPECT_EQ(d->ComboBoxMenuAnimationsEx->ItemIndex(), int32_t(m->MenuAnimations()));
  };
  check("opened");
  // Each step inverts the current value instead of setting a fixed one, so it is a real change
  // whatever the form started with.
  d->CBLargeIconsEx->SetChecked(!d->CBLargeIconsEx->Checked());
  check("large icons through the control");
  d->CBHint1Ex->SetChecked(!d->CBHint1Ex->Checked());
  check("tool tips through the control");
  // The change is made on the standard panel although an enhanced style was asked for: the
  // controls of both panels have to work, shown or not.
  d->CBHint2->SetChecked(!d->CBHint2->Checked());
  check("shortcuts through the standard panel's control");
  d->CBMenusShowRecentItemsFirst->SetChecked(!d->CBMenusShowRecentItemsFirst->Checked());
  check("recent items through the control");
  d->ComboBoxMenuAnimationsEx->SetItemIndex(4);
  // Assigning the index in code does not raise the combo box's click event, so Click is called to
  // act as the user's choice. Index 4 is "Fade", the last of the five entries.
  d->ComboBoxMenuAnimationsEx->Click();
  EXPECT_EQ(Manager()->MenuAnimations(), maFade);
  check("animation through the combo box");
  // From here the change starts in the manager, and the open dialog has to pick it up without
  // being reopened.
  Manager()->SetShowHint(!Manager()->ShowHint());
  check("tool tips through the manager");
  Manager()->SetLargeIcons(!Manager()->LargeIcons());
  check("large icons through the manager");
  Manager()->SetMenuAnimations(maSlide);
  check("animation through the manager");
  Manager()->SetShowFullMenusAfterDelay(!Manager()->ShowFullMenusAfterDelay());
  check("full menus through the manager");
}

TEST_F(CustomizationFormTest, ButtonWidthsFollowTheirCaptions) {
  Manager()->SetStyle(bmsOffice11);
  TdxBarCustomizationForm* d = Open();
  // The width is the measured caption plus a fixed margin: a "Close" 30 wide gives a button of 79.
  EXPECT_EQ(d->BClose->Width(), TextWidth(d->BClose->Font(), "Close") + 49);
  // The right edge stays put, Panel3's width away from the parent's edge, so a wider caption moves
  // the button's left side. With a parent of 400 and a Panel3 of 10, the button ends at 390.
  EXPECT_EQ(d->BClose->Left() + d->BClose->Width(), d->BClose->Parent()->Width() - d->Panel3->Width());
  EXPECT_EQ(d->BResetUsageData->Width(), TextWidth(d->BResetUsageData->Font(), "Reset my usage data") + 17);
  EXPECT_TRUE(d->BResetUsageData->Enabled());
}

TEST_F(CustomizationFormTest, ResetIsShownOnlyWhenTheManagerCanResetBars) {
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    // Set before opening; the button is compared with CanResetBars, and that in turn with the
    // value set here.
    Manager()->SetAllowReset(allow);
    TdxBarCustomizationForm* d = Open();
    EXPECT_EQ(d->BBarReset->Visible(), Manager()->CanResetBars());
    EXPECT_EQ(Manager()->CanResetBars(), allow);
    Manager()->SetCustomizing(false);
    Pump();
  }
}

// ---------------------------------------------------------------- Toolbars page

TEST_F(CustomizationFormTest, TheDeleteQuestionNamesOneBarAndCancelDeletesNothing) {
  // Bars read from the form stay at run time; these two count as made by the user.
  General()->Predefined = false;
  Navigation()->Predefined = false;
  TdxBarCustomizationForm* d = Open();
  // Setting the index only moves the current row. ListClicked then tells the dialog about it, as a
  // click would; later tests use the same pair of calls.
  d->lbBarsList->SetItemIndex(1);
  d->ListClicked(d->lbBarsList);
  // Refuses both questions of this test, so the two bars must still be there after each.
  answer = win::IDCANCEL;
  d->aDeleteToolBar->Execute();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].Text, "Are you sure you want to delete the 'Navigation' toolbar?");
  EXPECT_EQ(questions[0].Flags, 0x31u);
  EXPECT_EQ(Manager()->Bars()->Count(), 2);

  // Two selected rows (the design-time list is multi-select) ask the general question.
  d->lbBarsList->SetMultiSelect(true);
  // With two rows selected no single caption can be named, so the text changes to the general
  // form.
  d->lbBarsList->SetSelected(0, true);
  d->lbBarsList->SetSelected(1, true);
  d->aDeleteToolBar->Execute();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1].Text, "Are you sure you want to delete selected toolbars?");
  EXPECT_EQ(Manager()->Bars()->Count(), 2);
}

TEST_F(CustomizationFormTest, DeletingEveryToolbarLeavesAnEmptyListAndDisabledActions) {
  General()->Predefined = false;
  Navigation()->Predefined = false;
  TdxBarCustomizationForm* d = Open();
  // The guard ends the loop after five rounds, so a deletion that does nothing leads to failed
  // checks below instead of an endless loop. The default answer confirms every question.
  for (int32_t guard = 0; guard < 5 && Manager()->Bars()->Count() > 0; ++guard) {
    // Row 0 serves each time, because the remaining bars move up after a deletion.
    d->lbBarsList->SetItemIndex(0);
    d->ListClicked(d->lbBarsList);
    d->aDeleteToolBar->Execute();
    Pump();
  }
  EXPECT_EQ(Manager()->Bars()->Count(), 0);
  EXPECT_EQ(d->lbBarsList->Count(), 0);
  EXPECT_FALSE(d->aDeleteToolBar->Enabled());
  EXPECT_FALSE(d->aRenameToolBar->Enabled());
  d->ToggleBarVisible(d->lbBarsList->ItemIndex());  // no bar: nothing
  EXPECT_EQ(beeps, 0);
}

TEST_F(CustomizationFormTest, RenameIsForBarsMadeInTheDialogAndResetForFormBarsThatAllowIt) {
  // Reset needs three things together: the manager's permission, a bar from the form, and that
  // bar's own permission. General has all three, Navigation lacks the last, and the bar made here
  // does not come from a form.
  Manager()->SetAllowReset(true);
  TdxBar* made = Manager()->Bars()->Add();
  made->SetCaption("Made");
  made->Predefined = false;
  General()->Predefined = true;
  General()->SetAllowReset(true);
  Navigation()->Predefined = true;
  Navigation()->SetAllowReset(false);
  TdxBarCustomizationForm* d = Open();
  struct Row {
    TdxBar* Bar;
    bool Rename, Reset;
    bool Delete;
  } rows[] = {{General(), false, true, false}, {Navigation(), false, false, false}, {made, true, false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Bar->Caption());
    // The row is looked up by the bar it stands for, so the test does not depend on the order of
    // the list.
    d->lbBarsList->SetItemIndex(d->lbBarsList->Items()->IndexOfObject(r.Bar));
    d->ListClicked(d->lbBarsList);
    EXPECT_EQ(d->aRenameToolBar->Enabled(), r.Rename);
    EXPECT_EQ(d->aResetToolBar->Enabled(), r.Reset);
    EXPECT_EQ(d->aDeleteToolBar->Enabled(), r.Delete);
    EXPECT_TRUE(d->aNewToolBar->Enabled());
  }
}

// A bar made while the dialog is open is the selected row, so Rename acts on it.
TEST_F(CustomizationFormTest, ANewBarIsTheSelectedRowOfTheBarsList) {
  TdxBarCustomizationForm* d = Open();
  // Added while the dialog is open, so the list has to take up the new bar and move the selection
  // to it without a click.
  TdxBar* made = Manager()->AddBar(false, false);
  ASSERT_NE(made, nullptr);
  Pump();
  TListBox* list = d->lbBarsList;
  const int32_t row = list->Items()->IndexOfObject(made);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(list->Selected(row));
  // Selecting the new row is not enough: the row selected at opening must have been given up, or
  // Rename would face two bars.
  for (int32_t i = 0; i < list->Items()->Count(); ++i)
    if (i != row) EXPECT_FALSE(list->Selected(i)) << i;
  EXPECT_EQ(made->GetDockingStyle(), dsTop);
  EXPECT_TRUE(d->aRenameToolBar->Enabled());
}

// ---------------------------------------------------------------- lists

TEST_F(CustomizationFormTest, TheBarsListShowsTheBarsCheckedAndClicksToggleThem) {
  TdxBarCustomizationForm* d = Open();
  TListBox* list = d->lbBarsList;
  ASSERT_EQ(RowTexts(list), (std::vector<std::string>{"General", "Navigation"}));
  // The check box fills a square as wide as a row is high. With rows of 16, a click at 8 hits its
  // centre and one at 36 lands on the text.
  const int32_t h = list->ItemHeight();
  const TRect row1 = list->ItemRect(1);
  // A click on the check box toggles; a click on the text only selects.
  Click(list, row1.Left + h / 2, row1.Top + h / 2);
  Pump();
  EXPECT_FALSE(Navigation()->GetVisible());
  EXPECT_EQ(list->ItemIndex(), 1);
  // This click also serves as the first half of the double click that follows at the same point.
  Click(list, row1.Left + h + 20, row1.Top + h / 2);
  Pump();
  EXPECT_FALSE(Navigation()->GetVisible());
  // A double click on the text toggles.
  Click(list, row1.Left + h + 20, row1.Top + h / 2);
  Pump();
  EXPECT_TRUE(Navigation()->GetVisible());
  // Space toggles the current row.
  list->SetFocus();
  // The key goes to the window with the focus, so the change of focus is delivered first.
  Pump();
  Press(win::VK_SPACE);
  EXPECT_FALSE(Navigation()->GetVisible());
  EXPECT_EQ(beeps, 0);
}

TEST_F(CustomizationFormTest, AnUnclosableBarOnlyBeeps) {
  Navigation()->SetAllowClose(false);
  TdxBarCustomizationForm* d = Open();
  // Row 1 is Navigation. The refusal leaves the bar visible and is told by one beep, not by a
  // question.
  d->ToggleBarVisible(1);
  EXPECT_TRUE(Navigation()->GetVisible());
  EXPECT_EQ(beeps, 1);
}

TEST_F(CustomizationFormTest, AtRunTimeOnlyVisibleCategoriesAreListedAndRowNShowsTheNthOne) {
  TdxBarManager* m = Manager();
  // The form already has "Default" as category 0, so "Hidden" becomes 1 and "Third" becomes 2, the
  // numbers given to the items below.
  m->Categories()->Add("Hidden");
  m->Categories()->Add("Third");
  auto* hiddenItem = new TdxBarButton(form.get());
  hiddenItem->SetBarManager(m);
  hiddenItem->SetCaption("In hidden");
  hiddenItem->SetCategory(1);
  auto* thirdItem = new TdxBarButton(form.get());
  thirdItem->SetBarManager(m);
  thirdItem->SetCaption("In third");
  thirdItem->SetCategory(2);
  m->SetCategoryVisible(1, false);
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  EXPECT_EQ(RowTexts(d->lbCategories), (std::vector<std::string>{"Default", "Third"}));
  EXPECT_EQ(d->lbCategories->ItemIndex(), 0);
  EXPECT_EQ(d->lbItems->Count(), 16);
  // Row 1 stands for category 2, since the hidden category 1 takes no row. Using the row number as
  // the category number would list "In hidden" instead.
  const TRect row1 = d->lbCategories->ItemRect(1);
  Click(d->lbCategories, row1.Left + 5, row1.Top + 3);
  Pump();
  EXPECT_EQ(RowTexts(d->lbItems), (std::vector<std::string>{"In third"}));
}

TEST_F(CustomizationFormTest, AnEmptyCategoryListLeavesTheCommandsEmpty) {
  // Without a category there is nothing whose commands could be listed, although the manager still
  // has its items.
  Manager()->Categories()->Clear();
  TdxBarCustomizationForm* d = Open();
  EXPECT_EQ(d->lbCategories->Count(), 0);
  EXPECT_EQ(d->lbItems->Count(), 0);
  EXPECT_FALSE(d->aClearItemList->Enabled());
  EXPECT_FALSE(d->aDeleteItem->Enabled());
}

TEST_F(CustomizationFormTest, AFullRefreshKeepsTheScrollPositionAndShowsTheFirstSelectedRow) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TListBox* list = d->lbItems;
  // The number of whole rows that fit. The list has to be longer than that by more than 2, so that
  // the row selected further down exists and starts out of view.
  const int32_t visible = list->ClientHeight() / list->ItemHeight();
  ASSERT_GT(list->Count(), visible + 2);
  // Selected row inside the visible part: the scroll position stays.
  list->SetTopIndex(2);
  list->SetItemIndex(3);
  d->ListClicked(list);
  // Set again because selecting a row may itself scroll the list; the refresh has to start from a
  // known position.
  list->SetTopIndex(2);
  d->FullRefresh(list);
  EXPECT_EQ(list->TopIndex(), 2);
  EXPECT_EQ(list->ItemIndex(), 3);
  // Selected row below it: scrolled just far enough.
  list->SetItemIndex(visible + 2);
  d->ListClicked(list);
  list->SetTopIndex(0);
  d->FullRefresh(list);
  // The selected row becomes the last visible one. With 10 visible rows, row 12 is selected and
  // the top becomes 12 - 10 + 1 = 3, showing rows 3 to 12.
  EXPECT_EQ(list->TopIndex(), visible + 2 - visible + 1);
}

// Multi-select is the form designer's mode; the shared operations serve both.
TEST_F(CustomizationFormTest, MovingUpGathersTheSelectionIntoOneBlockAndStopsAtTheTop) {
  TdxBarCustomizationForm* d = Open();
  TListBox* list = d->lbItems;
  list->SetMultiSelect(true);
  auto names = [&] {
    std::string s;
    for (int32_t i = 0; i < 5; ++i) s += Manager()->GetItem(i)->Name() + " ";
    return s;
  };
  // Both items are held by pointer before the move, because their indices change with it.
  TdxBarItem* a = Manager()->GetItem(2);
  TdxBarItem* b = Manager()->GetItem(4);
  list->SetSelected(2, true);
  list->SetSelected(4, true);
  // The first selected item moves up by one and the second closes up behind it: rows 2 and 4 end
  // at 1 and 2, so A B C D E becomes A C E B D.
  d->MoveSelected(list, Manager()->ItemList(), -1);
  EXPECT_EQ(Manager()->GetItem(1), a);
  EXPECT_EQ(Manager()->GetItem(2), b);

  // The list was refilled from the manager; select the top two and move up again.
  d->FullRefresh(list);
  list->ClearSelection();
  list->SetSelected(0, true);
  list->SetSelected(1, true);
  const std::string before = names();
  // The selection was changed in code, so the action states are brought up to date by hand before
  // they are read.
  d->UpdateCommandActions();
  EXPECT_FALSE(d->aMoveUpItem->Enabled());
  EXPECT_TRUE(d->aMoveDownItem->Enabled());
  // Called directly although the action is disabled: the operation has to stop at the top by
  // itself and must not swap the two selected items.
  d->MoveSelected(list, Manager()->ItemList(), -1);
  EXPECT_EQ(names(), before);
}

TEST_F(CustomizationFormTest, DeletingRowsSelectsTheNextUnselectedRowOrTheNearestBefore) {
  TdxBarCustomizationForm* d = Open();
  TListBox* list = d->lbItems;
  const int32_t count = list->Count();
  ASSERT_GE(count, 4);
  // Remembered as an object, since the item of row 3 is found in row 2 once the row before it is
  // gone.
  TObject* after = list->Items()->Objects(3);
  list->SetItemIndex(2);
  d->ListClicked(list);
  d->DeleteSelectedRows(list, true);
  Pump();
  EXPECT_EQ(list->Count(), count - 1);
  EXPECT_EQ(d->SelectedObject(list), after);
  // The list and the dialog's own notion of the selected item must agree, as the item actions work
  // on what is selected.
  EXPECT_EQ(d->SelectedItem(), after);

  // Deleting the last row leaves none after it, so the selection falls back to the one before.
  // With 15 rows, row 14 is deleted and the item of row 13 is expected.
  TObject* before = list->Items()->Objects(list->Count() - 2);
  list->SetItemIndex(list->Count() - 1);
  d->ListClicked(list);
  d->DeleteSelectedRows(list, true);
  Pump();
  EXPECT_EQ(d->SelectedObject(list), before);
}

TEST_F(CustomizationFormTest, TheCommandActionStatesFollowTheSelection) {
  TdxBarCustomizationForm* d = Open();
  TListBox* list = d->lbItems;
  // Added last, so it gives the bottom row and at the same time the one item that has a submenu to
  // edit and a description to show.
  auto* sub = new TdxBarSubItem(form.get());
  sub->SetBarManager(Manager());
  sub->SetCaption("Sub");
  sub->SetDescription("Opens more");
  sub->SetCategory(0);
  Pump();
  d->FullRefresh(list);
  const int32_t last = list->Count() - 1;
  ASSERT_EQ(list->Items()->Objects(last), sub);
  // Up fails on the first row, Down on the last, and Delete needs some selection. Clearing the
  // list depends on its having items, not on the selection, and so is expected in every row.
  struct Row {
    const char* What;
    int32_t Index;
    bool Up, Down, Delete, SubMenu;
    const char* Description;
  } rows[] = {
      {"none", -1, false, false, false, false, ""},
      {"first", 0, false, true, true, false, ""},
      {"middle", 3, true, true, true, false, ""},
      {"last, a sub-item", last, true, false, true, true, "Opens more"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    list->SetItemIndex(r.Index);
    d->ListClicked(list);
    d->UpdateCommandActions();
    EXPECT_EQ(d->aMoveUpItem->Enabled(), r.Up);
    EXPECT_EQ(d->aMoveDownItem->Enabled(), r.Down);
    EXPECT_EQ(d->aDeleteItem->Enabled(), r.Delete);
    EXPECT_EQ(d->aSubMenuEditor->Enabled(), r.SubMenu);
    EXPECT_TRUE(d->aClearItemList->Enabled());
    EXPECT_EQ(d->DescriptionLabel->Caption(), r.Description);
  }
}

TEST_F(CustomizationFormTest, DeferredRefreshesCollapsePerList) {
  TdxBarCustomizationForm* d = Open();
  int bars = 0, items = 0;
  // Puts a counting spy on a list and returns the procedure it replaced. The spy holds the counter
  // by reference, so the caller has to put the old procedure back before the counters go out of
  // scope.
  auto count = [](TListBox* list, int& n) {
    auto previous = list->WindowProc;
    list->WindowProc = [list, previous, &n](TMessage& m) {
      if (m.Msg == dxWM_LB_SYNCHRONIZE() && m.WParam == 0) ++n;
      Forward(list, previous, m);
    };
    return previous;
  };
  auto barsPrevious = count(d->lbBarsList, bars);
  auto itemsPrevious = count(d->lbItems, items);
  for (int i = 0; i < 5; ++i) d->PostListRefresh(d->lbItems);
  Pump();
  EXPECT_EQ(items, 1);
  EXPECT_EQ(bars, 0);
  // Two lists in one burst: each is refreshed once.
  d->PostListRefresh(d->lbItems);
  d->PostListRefresh(d->lbBarsList);
  d->PostListRefresh(d->lbItems);
  Pump();
  EXPECT_EQ(items, 2);
  EXPECT_EQ(bars, 1);
  d->lbBarsList->WindowProc = barsPrevious;
  d->lbItems->WindowProc = itemsPrevious;
}

TEST_F(CustomizationFormTest, ABarFreedAfterTheRefreshLeavesItsRowHarmless) {
  TdxBarCustomizationForm* d = Open();
  TListBox* list = d->lbBarsList;
  // The bar is freed directly, not through the dialog's Delete, so the list learns of it only by
  // the manager's notice.
  delete Navigation();
  Pump();
  // The change notice refilled the list: the freed bar has no row left.
  EXPECT_EQ(RowTexts(list), (std::vector<std::string>{"General"}));
  // Aims 10 below the one row left, in the check box column, where the freed bar's row used to be.
  // The click must neither toggle the remaining bar nor beep.
  const TRect row = list->ItemRect(0);
  Click(list, row.Left + 3, row.Bottom + 10);
  Pump();
  EXPECT_TRUE(General()->GetVisible());
  EXPECT_EQ(beeps, 0);
}

TEST_F(CustomizationFormTest, TheListHelpersGiveTheWindowProceduresBack) {
  TdxBarCustomizationForm* d = Open();
  EXPECT_TRUE(bool(d->lbBarsList->WindowProc));
  // A registered message reaches the helper: the bars list refills itself.
  d->lbBarsList->Items()->Clear();
  // Perform calls the window procedure at once, so no pump is needed. The rows were emptied
  // before, so their return shows that the helper handled the message.
  d->lbBarsList->Perform(dxWM_LB_SYNCHRONIZE(), 0, 0);
  EXPECT_EQ(RowTexts(d->lbBarsList), (std::vector<std::string>{"General", "Navigation"}));
}

// ---------------------------------------------------------------- selection

TEST_F(CustomizationFormTest, TheRunTimeSelectionHoldsOneBarAndOneItemAndIsHandedBack) {
  // A designer with a selection already stands in the manager before the dialog opens. The dialog
  // then works with a controller of its own, which the checks below tell apart from this one.
  auto saved = std::make_unique<TdxBarRunTimeSelectionController>();
  saved->AddToSelection(form->btnFit);
  Manager()->Designer = saved.get();
  TdxBarCustomizationForm* d = Open();
  auto* controller = dynamic_cast<TdxBarRunTimeSelectionController*>(Manager()->Designer);
  ASSERT_NE(controller, nullptr);
  ASSERT_NE(controller, saved.get());
  // The first bar is selected at opening.
  EXPECT_TRUE(controller->HoldsSelected(General()));
  d->lbItems->SetItemIndex(1);
  d->ListClicked(d->lbItems);
  d->lbBarsList->SetItemIndex(1);
  d->ListClicked(d->lbBarsList);
  // Two bars and one item have been selected by now, but the second bar has taken the place of
  // General, which leaves one bar and one item.
  EXPECT_EQ(controller->Selection()->Count(), 2);
  EXPECT_TRUE(controller->HoldsSelected(Navigation()));
  EXPECT_FALSE(controller->HoldsSelected(General()));
  Manager()->SetCustomizing(false);
  Pump();
  // The selection held at opening is the designer's again.
  EXPECT_EQ(Manager()->Designer, nullptr);
  Manager()->Designer = nullptr;
}

TEST(RunTimeSelectionController, AddingFollowsTheKindRules) {
  // A plain component plays the manager here: the controller only has to see that it is not an
  // item. The owner on the stack frees what is left at the end.
  TComponent owner(nullptr);
  auto* manager = new TComponent(&owner);
  auto* item1 = new TdxBarButton(&owner);
  auto* item2 = new TdxBarButton(&owner);
  TdxBarRunTimeSelectionController c;
  int changes = 0;
  c.OnSelectionChanged = [&](TObject*, TComponent*) { ++changes; };
  c.AddToSelection(manager);
  c.AddToSelection(item1);
  // A second item replaces the first, while the component of the other kind stays: the count is 2,
  // not 3.
  c.AddToSelection(item2);
  EXPECT_EQ(c.Selection()->Count(), 2);
  EXPECT_TRUE(c.HoldsSelected(manager));
  EXPECT_TRUE(c.HoldsSelected(item2));
  EXPECT_FALSE(c.HoldsSelected(item1));
  c.AddToSelection(nullptr);  // clears the items only
  EXPECT_EQ(c.Selection()->Count(), 1);
  EXPECT_TRUE(c.HoldsSelected(manager));
  c.DesignSelect(item1, 1);  // toggling is not a run-time operation
  EXPECT_FALSE(c.HoldsSelected(item1));
  // The same call with 2 does select the item, so the refusal above is due to the value 1 and not
  // to the item.
  c.DesignSelect(item1, 2);
  EXPECT_TRUE(c.HoldsSelected(item1));
  delete item1;  // a freed component leaves the selection
  EXPECT_EQ(c.Selection()->Count(), 1);
  EXPECT_GT(changes, 0);
  TList list;
  c.GetDesignSelection(&list);
  EXPECT_EQ(list.Count(), 1);
  // Starts out non-empty, so that a call which leaves the name untouched is noticed.
  std::string name = "x";
  c.MakeUniqueName("Button", name);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace bartest

namespace bartest {
namespace {

// The way a user reaches the dialog: a right click on a toolbar, then
// "&Customize..." of the toolbars popup; afterwards the buttons work again.
TEST_F(CustomizationFormTest, TheToolbarsPopupOpensTheDialogAndTheButtonsWorkAfterClosingIt) {
  TdxBarControl* w = dynamic_cast<TdxBarControl*>(General()->GetControl());
  ASSERT_NE(w, nullptr);
  // A point near the right end of the bar, halfway down, so that the click is meant for the
  // toolbar and not for one of its buttons.
  const TPoint onBar = At(w, w->ClientWidth() - 4, w->ClientHeight() / 2);
  backend_->MouseMove(onBar.X, onBar.Y);
  Pump();
  backend_->MouseDown(1, onBar.X, onBar.Y);
  Pump();
  backend_->MouseUp(1, onBar.X, onBar.Y);
  Pump();
  // The popup is found as the bar control that holds the manager's focus once the right button is
  // up.
  TCustomdxBarControl* popup = Manager()->FocusedBarControl();
  ASSERT_NE(popup, nullptr);
  TdxBarItemLink* customize = nullptr;
  for (int32_t i = 0; i < popup->ItemLinks()->Count(); ++i)
    if (popup->ItemLinks()->GetItem(i)->GetItem()->Caption() == "&Customize...") customize = popup->ItemLinks()->GetItem(i);
  ASSERT_NE(customize, nullptr);
  const TRect r = popup->GetItemRect(customize->Control());
  const TPoint p = At(popup, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  backend_->MouseMove(p.X, p.Y);
  Pump();
  backend_->Click(p.X, p.Y);
  // The dialog need not be there as soon as the click returns, so the messages are pumped until it
  // appears.
  ASSERT_TRUE(PumpUntil([] { return Dialog() != nullptr; }));
  TdxBarCustomizationForm* d = Dialog();
  EXPECT_EQ(RowTexts(d->lbBarsList), (std::vector<std::string>{"General", "Navigation"}));
  EXPECT_TRUE(General()->GetVisible());
  EXPECT_TRUE(Navigation()->GetVisible());

  // Unticking "Navigation" hides that bar.
  const TRect row1 = d->lbBarsList->ItemRect(1);
  const int32_t h = d->lbBarsList->ItemHeight();
  Click(d->lbBarsList, row1.Left + h / 2, row1.Top + h / 2);
  Pump();
  EXPECT_FALSE(Navigation()->GetVisible());

  Click(d->BClose, 5, 5);
  // The dialog is gone after this, and d must not be used any more.
  ASSERT_TRUE(PumpUntil([] { return Dialog() == nullptr; }));
  EXPECT_FALSE(Manager()->IsCustomizing());
  EXPECT_TRUE(win::IsWindowEnabled(form->Handle()));
  // Empties the record of handler calls, so that the final comparison sees just the click that
  // follows.
  form->Calls.clear();
  const TPoint fit = BarButtonCentreOf(General(), form->btnFit);
  backend_->MouseMove(fit.X, fit.Y);
  Pump();
  backend_->Click(fit.X, fit.Y);
  Pump();
  // Exactly one call: a form left disabled or a manager still customizing would keep the click
  // from reaching the button's handler.
  EXPECT_EQ(form->Calls, (std::vector<std::string>{"btnFitClick btnFit"}));
}

}  // namespace
}  // namespace bartest
