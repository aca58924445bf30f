/*
 * Builds the framework's message dialog, makes room in it for a check box and shows it modally,
 * unless the caller's record says to skip it. The record is the only state kept between calls, and
 * the caller holds it.
 */
#include "app/YKMsgBoxes.h"

#include <algorithm>
#include <memory>

#include "platform/vcl/stdctrls.h"

void InitDontShowAgainRecord(TDontShowAgainRec& Rec, bool DontShow, int32_t Result) {
  Rec = {};
  Rec.DontShow = DontShow;
  Rec.Result = Result;
}

bool GetDontShowAgain(const TDontShowAgainRec& Rec) { return Rec.DontShow; }

int32_t ShowMessageWithCheckBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                                TDontShowAgainRec& Rec) {
  return ShowMessageWithCheckBoxAt(Msg, DlgType, Buttons, {}, -1, -1, HelpCtx, Rec);
}

int32_t ShowMessageWithCheckBoxAt(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                  const std::string& HelpFileName, int32_t Top, int32_t Left, int32_t HelpCtx,
                                  TDontShowAgainRec& Rec) {
  if (Rec.DontShow) {
    // The replacement is also written back, so the record holds mrOk from then on.
    if (Rec.Result == 0) Rec.Result = mrOk;
    return Rec.Result;
  }
  std::unique_ptr<TCustomForm> dialog(CreateMessageWithCheckBox(Msg, DlgType, Buttons));
  dialog->SetHelpContext(HelpCtx);
  dialog->SetHelpFile(HelpFileName);
  if (Left >= 0) dialog->SetLeft(Left);
  if (Top >= 0) dialog->SetTop(Top);
  if (Left < 0 && Top < 0) dialog->SetPosition(poScreenCenter);
  // Found by the name that AddDontShowAgainCheckBox gives it.
  auto* check = dynamic_cast<TCheckBox*>(dialog->FindComponent("CheckBox"));
  const int32_t result = dialog->ShowModal();
  // Read while the dialog still exists. Rec.Result is left alone, so a caller that wants a later
  // skipped box to repeat this answer must store the returned value there itself.
  if (check) Rec.DontShow = check->Checked();
  return result;
}

TCheckBox* AddDontShowAgainCheckBox(TCustomForm* Dialog) {
  auto* check = new TCheckBox(Dialog);
  check->SetParent(Dialog);
  int32_t left = 0, top = 0, buttonTop = 0;
  bool haveLabel = false, haveButton = false;
  for (int32_t i = 0; i < Dialog->ComponentCount(); ++i) {
    TComponent* c = Dialog->Components(i);
    if (auto* label = dynamic_cast<TLabel*>(c); label && !haveLabel) {
      haveLabel = true;
      left = label->Left();
      top = label->Top();
    }
  }
  for (int32_t i = 0; i < Dialog->ComponentCount(); ++i) {
    auto* button = dynamic_cast<TButton*>(Dialog->Components(i));
    if (!button) continue;
    // The first button's top is noted before that button moves, since the check box takes its
    // place.
    if (!haveButton) {
      haveButton = true;
      buttonTop = button->Top();
    }
    // With a label top of 8, a check box height of 17 and a button at 60, the button moves to 85.
    // The check box covers 60 to 77, which leaves a gap of 8.
    button->SetTop(button->Top() + check->Height() + top);
  }
  // A dialog narrower than the margin gets an empty check box rather than a negative width.
  check->SetBounds(left, buttonTop, std::max(Dialog->ClientWidth() - 32, 0), check->Height());
  check->SetCaption(LoadResString(rsDoNotShowAgain));
  check->SetName("CheckBox");
  Dialog->SetClientHeight(Dialog->ClientHeight() + top + check->Height());
  return check;
}

TCustomForm* CreateMessageWithCheckBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // The dialog stays owned here until release, so it is freed if adding the check box throws.
  std::unique_ptr<TCustomForm> dialog(CreateMessageDialog(Msg, DlgType, Buttons));
  AddDontShowAgainCheckBox(dialog.get());
  return dialog.release();
}
