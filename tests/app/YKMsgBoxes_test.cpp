// The "do not show again" message box: its layout measured against the
// framework's plain message dialog for the same text, the record's rules,
// and the box answered by input injected while it runs modally.
#include "app/YKMsgBoxes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace {

// Each test that shows a box first calls WhenShown, then makes the modal call, which returns only
// once the box has closed. The activation handler is therefore the one place where a test can
// reach the live form, and what it keeps in shown_ and bounds_ is checked afterwards.
class MsgBoxesTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterStdCtrlsClasses();
    RegisterDialogsClasses();
  }
  void TearDown() override {
    // The handler set by WhenShown captures this fixture, and Screen would go on calling it, so it
    // is removed before the base class tears down and forms can change activation again.
    if (Screen) Screen->OnActiveFormChange = nullptr;
    VclTest::TearDown();
  }
  // The buttons come back in component order, which lets a test pair those of two dialogs by
  // index.
  static std::vector<TButton*> Buttons(TComponent* form) {
    std::vector<TButton*> out;
    for (int32_t i = 0; i < form->ComponentCount(); ++i)
      if (auto* b = dynamic_cast<TButton*>(form->Components(i))) out.push_back(b);
    return out;
  }
  static TLabel* FirstLabel(TComponent* form) {
    for (int32_t i = 0; i < form->ComponentCount(); ++i)
      if (auto* l = dynamic_cast<TLabel*>(form->Components(i))) return l;
    return nullptr;
  }
  // Measured on a fresh check box rather than written as a number, so the expected layouts follow
  // the control's own default height.
  static int32_t CheckBoxHeight() {
    TCheckBox probe(nullptr);
    return probe.Height();
  }
  // What the user does once the box is on the screen: queued input that its modal loop reads.
  void WhenShown(std::function<void(TCustomForm*)> act) {
    // Cleared on every call, because the handler ignores everything once shown_ is set; a test
    // that shows several boxes in a loop needs each one caught anew.
    shown_ = nullptr;
    Screen->OnActiveFormChange = [this, act](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      // Activation can change with no form active, for a form without the check box, or again for
      // the same box. Only the first form that has a component named CheckBox gets through, so act
      // runs once per WhenShown.
      if (!f || shown_ || !f->FindComponent("CheckBox")) return;
      shown_ = f;
      // Copied while the form is on the screen. After the modal call the tests compare shown_ with
      // null but never follow it, so the position has to be saved here.
      bounds_ = f->BoundsRect();
      act(f);
    };
  }
  void ClickCentre(TControl* c) { Click(c, c->Width() / 2, c->Height() / 2); }

  TCustomForm* shown_ = nullptr;
  TRect bounds_;
};

TEST_F(MsgBoxesTest, TheCheckBoxGoesWhereTheButtonsWereAndTheDialogGrows) {
  struct Row {
    std::string text;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
  };
  const Row rows[] = {
      {"Press ESC to exit the full screen mode.", mtInformation, {mbOK}},
      {"Replace the file?\nThe old one goes to the trash.\nThird line.", mtConfirmation, mbYesNoCancel},
      {"No icon here", mtCustom, {mbOK, mbHelp}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The framework's dialog for the same arguments is the reference.
    std::unique_ptr<TCustomForm> plain(CreateMessageDialog(row.text, row.type, row.buttons));
    std::unique_ptr<TCustomForm> dlg(CreateMessageWithCheckBox(row.text, row.type, row.buttons));
    TLabel* label = FirstLabel(plain.get());
    ASSERT_NE(label, nullptr);
    const int32_t L = label->Left(), T = label->Top();
    const std::vector<TButton*> before = Buttons(plain.get()), after = Buttons(dlg.get());
    ASSERT_EQ(before.size(), after.size());
    ASSERT_FALSE(before.empty());
    // The top of the first button in the plain dialog is where the check box must land; in the
    // other dialog the buttons have already moved down.
    const int32_t B = before.front()->Top();
    auto* check = dynamic_cast<TCheckBox*>(dlg->FindComponent("CheckBox"));
    ASSERT_NE(check, nullptr);
    const int32_t H = CheckBoxHeight();
    EXPECT_EQ(check->Owner(), dlg.get());
    EXPECT_EQ(check->Parent(), dlg.get());
    // The check box starts at the text's left edge and is 32 narrower than the client area,
    // whatever that left edge is.
    EXPECT_EQ(check->BoundsRect(), TRect(L, B, L + plain->ClientWidth() - 32, B + H));
    EXPECT_EQ(check->Caption(), "Do not show again");
    EXPECT_FALSE(check->Checked());
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i]->Name(), before[i]->Name());
      // The check box takes H from the buttons' old top, and the text's top margin T is repeated
      // as the gap beneath it, so each button drops by H + T and the dialog grows by the same
      // amount.
      EXPECT_EQ(after[i]->Top(), before[i]->Top() + H + T) << after[i]->Name();
      EXPECT_EQ(after[i]->Left(), before[i]->Left());
    }
    EXPECT_EQ(dlg->ClientHeight(), plain->ClientHeight() + T + H);
    EXPECT_EQ(dlg->ClientWidth(), plain->ClientWidth());
    // The text stays where it was, above the check box.
    EXPECT_EQ(FirstLabel(dlg.get())->BoundsRect(), label->BoundsRect());
    EXPECT_LE(label->Top() + label->Height(), check->Top());
  }
}

TEST_F(MsgBoxesTest, WithoutLabelOrButtonTheCheckBoxStartsAtZero) {
  const int32_t H = CheckBoxHeight();
  {
    // A dialog with buttons but no text: left and the extra gap are 0.
    TForm form(nullptr);
    form.SetClientWidth(300);
    form.SetClientHeight(80);
    // The form owns the button and frees it when it goes out of scope, so there is no delete here.
    auto* ok = new TButton(&form);
    ok->SetParent(&form);
    ok->SetBounds(110, 40, 75, 25);
    TCheckBox* check = AddDontShowAgainCheckBox(&form);
    // The width is 300 - 32 = 268. With no label the gap is 0, so the button moves from 40 to 40 +
    // H and the client height from 80 to 80 + H.
    EXPECT_EQ(check->BoundsRect(), TRect(0, 40, 268, 40 + H));
    EXPECT_EQ(ok->Top(), 40 + H);
    EXPECT_EQ(form.ClientHeight(), 80 + H);
  }
  {
    // Nothing at all on it, and narrower than the margin.
    TForm form(nullptr);
    form.SetClientWidth(20);
    form.SetClientHeight(30);
    TCheckBox* check = AddDontShowAgainCheckBox(&form);
    // 20 - 32 would give -12; the width is expected to stop at 0 instead.
    EXPECT_EQ(check->BoundsRect(), TRect(0, 0, 0, H));
    EXPECT_EQ(form.ClientHeight(), 30 + H);
  }
  // The framework's dialog without buttons: the text's left and top, top 0.
  std::unique_ptr<TCustomForm> plain(CreateMessageDialog("Only text", mtWarning, {}));
  std::unique_ptr<TCustomForm> dlg(CreateMessageWithCheckBox("Only text", mtWarning, {}));
  TLabel* label = FirstLabel(plain.get());
  ASSERT_NE(label, nullptr);
  auto* check = dynamic_cast<TCheckBox*>(dlg->FindComponent("CheckBox"));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->Left(), label->Left());
  EXPECT_EQ(check->Top(), 0);
  // The label still supplies the gap although there is no button to move, so the height grows by
  // the label's top plus H.
  EXPECT_EQ(dlg->ClientHeight(), plain->ClientHeight() + label->Top() + H);
}

TEST_F(MsgBoxesTest, OkAndTheCheckBoxStateComeBack) {
  struct Row {
    bool tick;
    bool pressOkByKey;
  };
  for (const Row row : {Row{true, false}, Row{false, false}, Row{false, true}, Row{true, true}}) {
    SCOPED_TRACE(std::to_string(row.tick) + std::to_string(row.pressOkByKey));
    TDontShowAgainRec rec;
    // 7 differs from the mrOk that the call returns, so a write to the result field would show.
    InitDontShowAgainRecord(rec, false, 7);
    WhenShown([&](TCustomForm* f) {
      // The tick has to be queued ahead of the input that closes the box, since the modal loop
      // reads them in order.
      if (row.tick) ClickCentre(dynamic_cast<TControl*>(f->FindComponent("CheckBox")));
      if (row.pressOkByKey)
        backend_->Key(win::VK_RETURN);
      else
        ClickCentre(dynamic_cast<TControl*>(f->FindComponent("OK")));
    });
    EXPECT_EQ(ShowMessageWithCheckBox("Press ESC to exit the full screen mode.", mtInformation, {mbOK}, -1, rec), mrOk);
    EXPECT_NE(shown_, nullptr);
    EXPECT_EQ(GetDontShowAgain(rec), row.tick);
    EXPECT_EQ(rec.Result, 7) << "the result field is left alone when the box was shown";
  }
  // Closed without OK: the modal result says so, and the state still comes back.
  TDontShowAgainRec rec;
  InitDontShowAgainRecord(rec, false, 1);
  WhenShown([&](TCustomForm* f) {
    ClickCentre(dynamic_cast<TControl*>(f->FindComponent("CheckBox")));
    backend_->Key(win::VK_ESCAPE);
  });
  // The record started as false, so the true read below can only come from the check box, even
  // though the box was cancelled.
  EXPECT_EQ(ShowMessageWithCheckBox("Sure?", mtConfirmation, mbYesNoCancel, 0, rec), mrCancel);
  EXPECT_TRUE(GetDontShowAgain(rec));
}

TEST_F(MsgBoxesTest, PlacedAtTheGivenPositionOrCentredOnTheScreen) {
  backend_->SetScreen({1000, 700});
  Pump();
  const TRect work = Screen->WorkAreaRect();
  struct Row {
    int32_t top, left;
  };
  // The top comes first in each row, as in the call's arguments. A negative value means that
  // coordinate is not given.
  for (const Row row : {Row{-1, -1}, Row{40, 30}, Row{50, -1}, Row{-1, 60}}) {
    SCOPED_TRACE(std::to_string(row.top) + "," + std::to_string(row.left));
    // Built from the same text and buttons but never shown, it supplies the expected size and the
    // position a box has before any placing.
    std::unique_ptr<TCustomForm> reference(CreateMessageWithCheckBox("Where am I?", mtInformation, {mbOK}));
    TDontShowAgainRec rec;
    WhenShown([&](TCustomForm*) { backend_->Key(win::VK_RETURN); });
    EXPECT_EQ(ShowMessageWithCheckBoxAt("Where am I?", mtInformation, {mbOK}, "viewer.hlp", row.top, row.left, 12, rec),
              mrOk);
    ASSERT_NE(shown_, nullptr);
    EXPECT_EQ(bounds_.Width(), reference->Width());
    EXPECT_EQ(bounds_.Height(), reference->Height());
    if (row.top < 0 && row.left < 0) {
      // Centring needs both coordinates negative. In a work area 1000 wide starting at 0, a box
      // 300 wide would have its left at (1000 - 300) / 2 = 350.
      EXPECT_EQ(bounds_.Left, work.Left + (work.Width() - bounds_.Width()) / 2);
      EXPECT_EQ(bounds_.Top, work.Top + (work.Height() - bounds_.Height()) / 2);
      continue;
    }
    // With just one coordinate given, the other keeps its value from creation and is not centred:
    // the row 50, -1 expects top 50 and the reference's left.
    EXPECT_EQ(bounds_.Left, row.left >= 0 ? row.left : reference->Left());
    EXPECT_EQ(bounds_.Top, row.top >= 0 ? row.top : reference->Top());
  }
}

TEST_F(MsgBoxesTest, ATickedRecordSkipsTheBoxWithoutMakingAWindow) {
  struct Row {
    int32_t result, expected;
  };
  // A stored 0 counts as no answer and becomes mrOk, both as the return value and in the record;
  // the other stored results come back unchanged.
  for (const Row row : {Row{0, mrOk}, Row{mrOk, mrOk}, Row{mrCancel, mrCancel}, Row{mrNo, mrNo}}) {
    TDontShowAgainRec rec;
    InitDontShowAgainRecord(rec, true, row.result);
    const std::vector<win::HWND> windows = win::TopLevelWindows();
    const int32_t forms = Screen->FormCount();
    bool activated = false;
    // The counts below would match again if a box had opened and closed during the call; this flag
    // would still catch its activation.
    Screen->OnActiveFormChange = [&](TObject*) { activated = true; };
    EXPECT_EQ(ShowMessageWithCheckBox("Never seen", mtInformation, {mbOK}, -1, rec), row.expected);
    EXPECT_EQ(rec.Result, row.expected);
    EXPECT_TRUE(GetDontShowAgain(rec));
    EXPECT_FALSE(activated);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(win::TopLevelWindows(), windows);
  }
}

TEST_F(MsgBoxesTest, InitClearsAndSetsTheRecord) {
  // Both fields start with values other than those passed to the first call, so the checks fail if
  // either is left unwritten.
  TDontShowAgainRec rec{true, 99};
  InitDontShowAgainRecord(rec, false, 0);
  EXPECT_FALSE(GetDontShowAgain(rec));
  EXPECT_EQ(rec.Result, 0);
  InitDontShowAgainRecord(rec, true, mrYes);
  EXPECT_TRUE(GetDontShowAgain(rec));
  EXPECT_EQ(rec.Result, mrYes);
}

}  // namespace
