// The message dialog family and InputQuery, built from a form and standard
// controls with the framework's layout in dialog units.
#include "platform/vcl/dialogs.h"

#include <algorithm>

#include "platform/classes/resstrings.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/intmath.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "platform/win/backend.h"

using namespace win;

// The Close caption has a string of its own because ButtonCaption does not take it from the shared
// MsgDlgResourceStrings table.
DX_PLATFORM_RESOURCESTRING(SMsgDlgClose, 0);

namespace {

// Layout of the message dialog in dialog units (horizontal: quarters of the
// average character width; vertical: eighths of the character height).
constexpr int32_t mcHorzMargin = 8, mcVertMargin = 8, mcHorzSpacing = 10, mcVertSpacing = 10, mcButtonWidth = 50,
                  mcButtonHeight = 14, mcButtonSpacing = 4;
// In pixels, unlike the mc constants: the icon does not grow with the font. The coordinates in
// DrawDialogIcon are written for this size.
constexpr int32_t kIconSize = 32;

// Component names, indexed by TMsgDlgBtn, so the order must follow that enum. They stay fixed
// while the visible captions come from ButtonCaption.
const char* const kButtonNames[] = {"Yes",   "No",  "OK",      "Cancel",   "Abort", "Retry",
                                    "Ignore", "All", "NoToAll", "YesToAll", "Help",  "Close"};

// The shared table holds four dialog titles first, then the captions in TMsgDlgBtn order: mbYes
// (0) reads entry 4 and mbHelp (10) reads entry 14. mbClose must branch off before the lookup.
std::string ButtonCaption(TMsgDlgBtn b) {
  if (b == mbClose) return LoadResString(SMsgDlgClose);
  return LoadResString(MsgDlgResourceStrings[4 + int(b)]);
}

// The first four dialog types index the title table directly. mtCustom is 4, the entry
// ButtonCaption reads for mbYes, so it has to return before the lookup. It takes the application's
// title, else the program's file name without its extension, else nothing when there is no
// Application.
std::string DialogTitle(TMsgDlgType t) {
  if (t == mtCustom) {
    if (!Application) return {};
    if (!Application->Title().empty()) return Application->Title();
    return ChangeFileExt(ExtractFileName(Application->ExeName()), "");
  }
  return LoadResString(MsgDlgResourceStrings[int(t)]);
}

// The average character size of the font, as the framework measures it.
TSize AveCharSize(TFont* font) {
  TMeasureDC m(font);
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  const TSize s = m.TextExtent(letters);
  // The width is the whole run of 52 letters divided by 52, with the fraction dropped: a run 420
  // wide gives 8. The height is that of the line, undivided.
  return {s.cx / 52, s.cy};
}

// The dialog's icons, drawn in the classic style on the dialog's face colour.
void DrawDialogIcon(TCanvas* c, TMsgDlgType type) {
  const TColor face = ColorToRGB(clBtnFace);
  // The whole square gets the form's face colour first, so the corners outside the disc or
  // triangle blend into the dialog.
  c->Brush()->SetColor(face);
  c->FillRect({0, 0, kIconSize, kIconSize});
  c->Pen()->SetColor(clBlack);
  TFont mark;
  mark.SetName("DejaVu Sans");
  mark.SetHeight(-22);
  mark.SetStyle(TFontStyles{fsBold});
  std::string glyph;
  TColor ink = clWhite;
  switch (type) {
    case mtWarning: {
      c->Brush()->SetColor(clYellow);
      const TPoint tri[] = {{16, 1}, {31, 29}, {1, 29}};
      c->Polygon(tri);
      glyph = "!";
      ink = clBlack;
      break;
    }
    case mtError:
      c->Brush()->SetColor(clRed);
      c->Ellipse(1, 1, 31, 31);
      glyph = "X";
      break;
    case mtInformation:
      c->Brush()->SetColor(clBlue);
      c->Ellipse(1, 1, 31, 31);
      glyph = "i";
      break;
    case mtConfirmation:
      c->Brush()->SetColor(clBlue);
      c->Ellipse(1, 1, 31, 31);
      glyph = "?";
      break;
    // A custom dialog has no icon. CreateMessageDialog does not call this function for that type,
    // and a direct call would leave just the background.
    case mtCustom: return;
  }
  // The colour is set after Assign, because Assign brings over the colour of the temporary font as
  // well.
  c->Font()->Assign(&mark);
  c->Font()->SetColor(ink);
  // With a solid brush the text would paint a box over the shape just drawn. The brush is made
  // solid again afterwards.
  c->Brush()->SetStyle(bsClear);
  // The triangle is widest at its base, so its mark is centred between 5 and 32, at about 18,
  // instead of at 16.
  TRect r{0, type == mtWarning ? 5 : 0, kIconSize, kIconSize};
  std::string text = glyph;
  c->TextRect(r, text, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine});
  c->Brush()->SetStyle(bsSolid);
}

// Without a Screen object the system is asked directly, so a dialog can be laid out even then.
int32_t WorkAreaWidth() {
  if (Screen) return Screen->WorkAreaWidth();
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  return work.Width();
}

// The dialog's form: Ctrl+C copies its text, as the framework's does.
class TMessageForm : public TForm {
public:
  explicit TMessageForm(TComponent* owner) : TForm(owner) {}
  // The message whole: its label may show a long path shortened, a copy takes it all.
  std::string FullText;

protected:
  void KeyDown(WORD& Key, TShiftState Shift) override {
    // The shift state must be exactly Ctrl; Ctrl+Shift+C goes on to the inherited handler. The
    // form sees the key while a button has the focus because CreateMessageDialog turns key preview
    // on.
    if (Shift == TShiftState{ssCtrl} && (Key == 'C' || Key == VK_INSERT)) {
      const std::string sep = "---------------------------\r\n";
      std::string text = sep + Caption() + "\r\n" + sep;
      std::string buttons;
      // Button captions are gathered apart from the label texts, so they end up together on one
      // line after the message. The label is recognised by the name "Message", so renaming it
      // would copy the shortened text instead of FullText.
      for (int32_t i = 0; i < ComponentCount(); ++i) {
        if (auto* l = dynamic_cast<TLabel*>(Components(i)))
          text += (l->Name() == "Message" ? FullText : l->Caption()) + "\r\n" + sep;
        if (auto* b = dynamic_cast<TButton*>(Components(i))) buttons += b->Caption() + "   ";
      }
      text += buttons + "\r\n" + sep;
      ClipboardSetText(HandleAllocated() ? Handle() : nullptr, text);
      // Zeroing the key marks it as handled.
      Key = 0;
      return;
    }
    TForm::KeyDown(Key, Shift);
  }
};

}  // namespace

TModalResult MsgDlgButtonResult(TMsgDlgBtn button) {
  static const TModalResult results[] = {mrYes,   mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                         mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone,  mrClose};
  // Indexed by the enum value, so a new button kind needs an entry here, in kButtonNames and in
  // the caption lookup. Help gives mrNone, which does not end the modal loop, so the dialog stays
  // open.
  return results[int(button)];
}

TCustomForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
  // mbRetry stands even when the set lacks it. For {mbNo, mbCancel} no button then becomes the
  // default, and the overload below gives the focus to the first button, No.
  TMsgDlgBtn def = mbRetry;
  if (Buttons.Contains(mbOK)) def = mbOK;
  else if (Buttons.Contains(mbYes)) def = mbYes;
  return CreateMessageDialog(Msg, DlgType, Buttons, def);
}

TCustomForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                 TMsgDlgBtn DefaultButton) {
  // The form is held by a raw pointer until it is returned, so the catch block below must delete
  // it. Deleting it also frees the controls created so far, since the form owns them.
  auto* form = new TMessageForm(Application);
  try {
    form->SetBorderStyle(bsDialog);
    form->SetBorderIcons({biSystemMenu});
    // The font has to be in place before anything is measured: the dialog units, the button
    // captions and the message text all depend on it.
    if (Screen) form->Font()->Assign(Screen->MessageFont());
    form->SetKeyPreview(true);
    // Keeps the bounds computed below. Callers that want the dialog centred when it is shown
    // change this afterwards.
    form->SetPosition(poDesigned);
    // With an average character of 8 by 16, the margins are 16 each way, a button is 100 by 28,
    // the gap between buttons is 8 and the other spacings are 20.
    const TSize du = AveCharSize(form->Font());
    const int32_t horzMargin = MulDiv(mcHorzMargin, du.cx, 4);
    const int32_t vertMargin = MulDiv(mcVertMargin, du.cy, 8);
    const int32_t horzSpacing = MulDiv(mcHorzSpacing, du.cx, 4);
    const int32_t vertSpacing = MulDiv(mcVertSpacing, du.cy, 8);
    int32_t buttonWidth = MulDiv(mcButtonWidth, du.cx, 4);
    const int32_t buttonHeight = MulDiv(mcButtonHeight, du.cy, 8);
    const int32_t buttonSpacing = MulDiv(mcButtonSpacing, du.cx, 4);

    TMeasureDC m(form->Font());
    int32_t buttonCount = 0;
    // This loop and the one that creates the buttons both walk the enum from mbYes to mbClose, so
    // its values must stay contiguous and their order is the order on screen.
    for (int b = mbYes; b <= mbClose; ++b) {
      if (!Buttons.Contains(TMsgDlgBtn(b))) continue;
      ++buttonCount;
      TRect calc{0, 0, 0, 0};
      DrawText(m.Handle(), ButtonCaption(TMsgDlgBtn(b)), -1, &calc, DT_CALCRECT | DT_LEFT | DT_SINGLELINE);
      // All buttons share one width: the standard one, or the widest caption plus 8 if that is
      // larger.
      buttonWidth = std::max(buttonWidth, calc.Width() + 8);
    }
    const int32_t screenWidth = Screen ? Screen->Width() : GetSystemMetrics(SM_CXSCREEN);
    const bool hasIcon = DlgType != mtCustom;
    // The dialog stays within the work area: what is wider than that loses its middle.
    const int32_t workWidth = WorkAreaWidth();
    // The room left for text after the window frame, both margins and the icon with its gap. The
    // border style must already be set for the frame to count correctly, and the lower limit of 1
    // keeps the width positive on a tiny work area.
    const int32_t textRoom = std::max(
        workWidth - (form->Width() - form->ClientWidth()) - horzMargin * 2 - (hasIcon ? kIconSize + horzSpacing : 0),
        1);
    form->FullText = Msg;
    const std::string shown = FitMessageText(m.Handle(), Msg, textRoom);
    // Text wraps at half the screen width, or sooner if the work area leaves less room.
    // DT_CALCRECT draws nothing and writes the measured size back into the rectangle.
    TRect textRect{0, 0, std::min(screenWidth / 2, textRoom), 0};
    DrawText(m.Handle(), shown, -1, &textRect, DT_EXPANDTABS | DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int32_t iconTextWidth = textRect.Right;
    int32_t iconTextHeight = textRect.Bottom;
    if (hasIcon) {
      iconTextWidth += kIconSize + horzSpacing;
      iconTextHeight = std::max(iconTextHeight, kIconSize);
    }
    const int32_t groupWidth = buttonCount ? buttonWidth * buttonCount + buttonSpacing * (buttonCount - 1) : 0;
    // With the sizes above, an icon, a text of 150 by 16 and two buttons: the icon and text take
    // 150 + 32 + 20 = 202, the buttons 2 * 100 + 8 = 208, so the client width is 208 + 32 = 240.
    // The height is 32 + 28 + 20 + 32 = 112.
    form->SetClientSize(std::max(iconTextWidth, groupWidth) + horzMargin * 2,
                        iconTextHeight + buttonHeight + vertSpacing + vertMargin * 2);
    const std::string title = DialogTitle(DlgType);
    // Wide enough for its own title: a short message under a long title; a
    // title wider than the work area is the window manager's to cut.
    if (const int32_t more = std::min(CaptionFitWidth(title), workWidth) - form->Width(); more > 0)
      form->SetClientWidth(form->ClientWidth() + more);
    const int32_t screenHeight = Screen ? Screen->Height() : GetSystemMetrics(SM_CYSCREEN);
    // Centring comes after the last change of width, as it uses the final outer size.
    form->SetBounds(screenWidth / 2 - form->Width() / 2, screenHeight / 2 - form->Height() / 2, form->Width(),
                    form->Height());
    form->SetCaption(title);

    if (hasIcon) {
      auto* image = new TImage(form);
      image->SetName("Image");
      image->SetParent(form);
      image->SetBounds(horzMargin, vertMargin, kIconSize, kIconSize);
      TBitmap bmp(kIconSize, kIconSize);
      bmp.SetPixelFormat(pf24bit);
      DrawDialogIcon(bmp.Canvas(), DlgType);
      image->Picture()->SetBitmap(&bmp);
    }
    auto* message = new TLabel(form);
    message->SetName("Message");
    message->SetParent(form);
    // The label must keep the size measured above instead of resizing itself.
    message->SetAutoSize(false);
    message->SetWordWrap(true);
    // Matches DT_NOPREFIX in the measurement: an ampersand in the message shows as itself and
    // takes its own width.
    message->SetShowAccelChar(false);
    message->SetCaption(shown);
    // The left edge is the margin plus whatever the icon added: 16 + 52 = 68 with an icon, 16
    // without.
    message->SetBounds(iconTextWidth - textRect.Right + horzMargin, vertMargin, textRect.Right, textRect.Bottom);

    // Escape goes to one button at most. If the set has none of these three, as with
    // mbAbortRetryIgnore, no button is marked.
    const TMsgDlgBtn cancel = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
    // Starts from the actual client width, which the title may have widened, so the row stays
    // centred.
    int32_t x = (form->ClientWidth() - groupWidth) / 2;
    TButton* first = nullptr;
    TButton* defaultButton = nullptr;
    for (int b = mbYes; b <= mbClose; ++b) {
      if (!Buttons.Contains(TMsgDlgBtn(b))) continue;
      auto* button = new TButton(form);
      button->SetName(kButtonNames[b]);
      button->SetParent(form);
      button->SetCaption(ButtonCaption(TMsgDlgBtn(b)));
      button->SetModalResult(MsgDlgButtonResult(TMsgDlgBtn(b)));
      if (TMsgDlgBtn(b) == DefaultButton) {
        button->SetDefault(true);
        defaultButton = button;
      }
      if (TMsgDlgBtn(b) == cancel) button->SetCancel(true);
      button->SetBounds(x, iconTextHeight + vertMargin + vertSpacing, buttonWidth, buttonHeight);
      x += buttonWidth + buttonSpacing;
      if (!first) first = button;
    }
    form->SetActiveControl(defaultButton ? defaultButton : first);
  } catch (...) {
    delete form;
    throw;
  }
  return form;
}

int32_t MessageDlgPosHelp(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                          int32_t X, int32_t Y, const std::string& HelpFileName) {
  // The dialog is freed on return, also when ShowModal throws.
  std::unique_ptr<TCustomForm> dlg(CreateMessageDialog(Msg, DlgType, Buttons));
  (void)HelpFileName;
  dlg->SetHelpContext(HelpCtx);
  // A negative coordinate means "not given", and the computed position stays for that axis. Just
  // when both are negative is the form centred on showing.
  if (X >= 0) dlg->SetLeft(X);
  if (Y >= 0) dlg->SetTop(Y);
  if (X < 0 && Y < 0) dlg->SetPosition(poScreenCenter);
  return dlg->ShowModal();
}

int32_t MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx, int32_t X,
                      int32_t Y) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, X, Y, {});
}

int32_t MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, {});
}

int32_t MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                   TMsgDlgBtn DefaultButton) {
  // Builds the dialog itself because MessageDlgPosHelp has no parameter for the default button.
  std::unique_ptr<TCustomForm> dlg(CreateMessageDialog(Msg, DlgType, Buttons, DefaultButton));
  dlg->SetHelpContext(HelpCtx);
  dlg->SetPosition(poScreenCenter);
  return dlg->ShowModal();
}

// mtCustom leaves out the icon and selects the application's title.
void ShowMessagePos(const std::string& Msg, int32_t X, int32_t Y) { MessageDlgPos(Msg, mtCustom, {mbOK}, 0, X, Y); }

void ShowMessage(const std::string& Msg) { ShowMessagePos(Msg, -1, -1); }

// ---------------------------------------------------------------- InputQuery
bool InputQuery(const std::string& ACaption, const std::string& APrompt, std::string& Value) {
  std::unique_ptr<TForm> form(new TForm(Application));
  form->SetBorderStyle(bsDialog);
  form->SetBorderIcons({biSystemMenu});
  if (Screen) form->Font()->Assign(Screen->MessageFont());
  const TSize du = AveCharSize(form->Font());
  form->SetCaption(ACaption);
  // The columns add up in dialog units: 8 + 164 + 8 = 180 for the edit, and 38 + 50 + 4 + 50 + 38
  // = 180 for the button row.
  form->SetClientWidth(MulDiv(180, du.cx, 4));
  form->SetPosition(poScreenCenter);

  auto* prompt = new TLabel(form.get());
  prompt->SetName("Prompt");
  prompt->SetParent(form.get());
  prompt->SetWordWrap(true);
  prompt->SetBounds(MulDiv(8, du.cx, 4), MulDiv(8, du.cy, 8), MulDiv(164, du.cx, 4), prompt->Height());
  prompt->SetCaption(APrompt);

  auto* edit = new TEdit(form.get());
  edit->SetName("Edit");
  edit->SetParent(form.get());
  // Reads the prompt's height after its caption is set, so a taller prompt pushes the edit, the
  // buttons and the form's bottom edge down.
  edit->SetBounds(prompt->Left(), prompt->Top() + prompt->Height() + 5, MulDiv(164, du.cx, 4), edit->Height());
  edit->SetMaxLength(255);
  edit->SetText(Value);
  // With the old value selected, typing replaces it.
  edit->SelectAll();

  const int32_t buttonTop = edit->Top() + edit->Height() + 15;
  const int32_t buttonWidth = MulDiv(50, du.cx, 4), buttonHeight = MulDiv(14, du.cy, 8);
  auto* ok = new TButton(form.get());
  ok->SetName("OK");
  ok->SetParent(form.get());
  ok->SetCaption(LoadResString(SMsgDlgOK));
  ok->SetModalResult(mrOk);
  ok->SetDefault(true);
  ok->SetBounds(MulDiv(38, du.cx, 4), buttonTop, buttonWidth, buttonHeight);
  auto* cancel = new TButton(form.get());
  cancel->SetName("Cancel");
  cancel->SetParent(form.get());
  cancel->SetCaption(LoadResString(SMsgDlgCancel));
  cancel->SetModalResult(mrCancel);
  cancel->SetCancel(true);
  cancel->SetBounds(MulDiv(92, du.cx, 4), buttonTop, buttonWidth, buttonHeight);
  form->SetClientHeight(cancel->Top() + cancel->Height() + 13);
  form->SetActiveControl(edit);

  const bool accepted = form->ShowModal() == mrOk;
  // The text must be read before the form is destroyed, as the form owns the edit. On cancel,
  // Value is left untouched.
  if (accepted) Value = edit->Text();
  // The box leaves the screen, and the window behind takes the keyboard back,
  // now rather than when the loop next runs out of messages: what the caller
  // does with the answer (a picture that takes seconds to load) would keep the
  // box up and the desktop's keys (Alt+F4) going to it. Destroyed, not only
  // hidden, before the window behind is activated: while the box is up, a
  // window manager may give the window behind's keyboard to its modal box.
  form.reset();
  win::FlushDisplay();
  return accepted;
}

std::string InputBox(const std::string& ACaption, const std::string& APrompt, const std::string& ADefault) {
  std::string value = ADefault;
  // Accepting an empty edit returns an empty string; ADefault comes back just on cancel.
  if (!InputQuery(ACaption, APrompt, value)) return ADefault;
  return value;
}

// ---------------------------------------------------------------- TCommonDialog
TCommonDialog::TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}

void TCommonDialog::DoShow() {
  if (OnShow) OnShow(this);
}

void TCommonDialog::DoClose() {
  if (OnClose) OnClose(this);
}
