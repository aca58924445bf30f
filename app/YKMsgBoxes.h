// The framework's message dialog with a "Do not show again" check box below
// the text. A small record carries the check box's state in and out, so that
// the caller can keep it and skip the box the next time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/classes/resstrings.h"
#include "platform/vcl/dialogs.h"

class TCheckBox;

// Looked up by its text when the program's language differs from the resource language.
DX_RESOURCESTRING(rsDoNotShowAgain, 0, "Do not show again");

struct TDontShowAgainRec {
  // In: true skips the box. Out: the check box's state once the box was shown.
  bool DontShow = false;
  // The modal result a skipped box returns (0 stands for 1, OK).
  int32_t Result = 0;
};

void InitDontShowAgainRecord(TDontShowAgainRec& Rec, bool DontShow, int32_t Result);
bool GetDontShowAgain(const TDontShowAgainRec& Rec);

// ShowMessageWithCheckBoxAt without help file, centred on the screen.
int32_t ShowMessageWithCheckBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                                TDontShowAgainRec& Rec);
// Returns the record's result (0 made 1) without building anything when its
// flag is set; otherwise shows the box modally, stores the check box's state
// in the record's flag and returns the modal result. A negative left or top
// leaves that coordinate as the dialog has it; both negative centre the box.
int32_t ShowMessageWithCheckBoxAt(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                  const std::string& HelpFileName, int32_t Top, int32_t Left, int32_t HelpCtx,
                                  TDontShowAgainRec& Rec);
// The message dialog with the check box "CheckBox"; the caller owns it.
TCustomForm* CreateMessageWithCheckBox(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons);
// The check box's step on any dialog: the check box goes at the left of the
// dialog's first label, where its first button was; the buttons move down by
// the check box's height plus the label's top, and the dialog grows by as
// much. Without a label the left and that top are 0; without a button the
// check box's top is 0. Returns the check box (owned by the dialog).
TCheckBox* AddDontShowAgainCheckBox(TCustomForm* Dialog);
