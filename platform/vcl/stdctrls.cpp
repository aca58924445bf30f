// Labels, push buttons, check boxes, radio buttons and group boxes, and the
// helpers every standard control shares (accelerators, the clipboard).
#include "platform/vcl/stdctrls.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {

// Binds the control's font to its canvas and returns the DC, ready for text.
HDC CanvasDC(TCanvas* canvas, TFont* font) {
  canvas->Font()->Assign(font);
  // The font is assigned before csFontValid is asked for, so what ends up selected in the DC is
  // the control's current font and not the one left from an earlier paint.
  HDC dc = canvas->Handle();
  canvas->RequiredState({csHandleValid, csFontValid});
  return dc;
}

}  // namespace

// ---------------------------------------------------------------- helpers
bool IsAccel(WORD key, const std::string& caption) {
  // Works on code points, so a non-ASCII accelerator is compared whole. A doubled '&' is skipped
  // as a literal, and a later single '&' overrides an earlier one: "Save && E&xit" gives x, "&Open
  // &File" gives F. The bound i + 1 < size() ignores a trailing '&' and also holds for an empty
  // caption, where size() - 1 would wrap.
  const std::u32string s = Utf8ToUtf32(caption);
  char32_t hot = 0;
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != U'&') continue;
    if (s[i + 1] == U'&') {
      ++i;
      continue;
    }
    hot = s[i + 1];
  }
  // A caption without an accelerator matches nothing, and neither does key 0.
  if (!hot || key == 0) return false;
  return CpUpperChar(hot) == CpUpperChar(char32_t(key));
}

// ---------------------------------------------------------------- TCustomLabel
TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  controlStyle_.Include(csReplicatable);
  controlStyle_.Include(csOpaque);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  AdjustBounds();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (layout_ == v) return;
  layout_ = v;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (showAccelChar_ == v) return;
  showAccelChar_ = v;
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  // csOpaque has to agree with Paint, which fills the background only when the label is not
  // transparent.
  if (v) controlStyle_.Exclude(csOpaque);
  else controlStyle_.Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
  SetComponentReference(focusControl_, v);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation operation) {
  TGraphicControl::Notification(AComponent, operation);
  // The label does not own this control. Dropping the pointer here keeps CMDialogChar from calling
  // a control that is already gone.
  if (operation == opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

UINT TCustomLabel::DrawTextFlags() const {
  UINT f = DT_EXPANDTABS;
  if (wordWrap_) f |= DT_WORDBREAK;
  if (!showAccelChar_) f |= DT_NOPREFIX;
  switch (alignment_) {
    case taLeftJustify: f |= DT_LEFT; break;
    case taRightJustify: f |= DT_RIGHT; break;
    case taCenter: f |= DT_CENTER; break;
  }
  return f;
}

void TCustomLabel::DoDrawText(HDC dc, TRect& rect, UINT flags) {
  std::string text = Caption();
  // An empty caption (or a lone '&') still measures one line.
  if ((flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += " ";
  // Measuring calls DrawText directly because the result is written back into rect, which Paint
  // and AdjustBounds then read. Colour and enabled state matter only to the drawing branch below.
  if (flags & DT_CALCRECT) {
    DrawText(dc, text, -1, &rect, flags);
    return;
  }
  DrawControlText(dc, text, rect, flags, Font()->Color(), Enabled());
}

void TCustomLabel::Paint() {
  HDC dc = CanvasDC(Canvas(), Font());
  TRect client = ClientRect();
  if (!transparent_) FillColorRect(dc, client, Color());
  TRect r = client;
  const UINT flags = DrawTextFlags();
  // DT_VCENTER and DT_BOTTOM work only on single-line text, so the block is measured and its top
  // moved instead. With a client height of 40 and text 16 high, tlCenter starts at 12 and tlBottom
  // at 24. Text taller than the label gets a negative offset and starts above it.
  if (layout_ != tlTop) {
    TRect calc = client;
    DoDrawText(dc, calc, flags | DT_CALCRECT);
    const int32_t h = calc.Height();
    if (layout_ == tlBottom) r.Top = client.Bottom - h;
    else r.Top = client.Top + (client.Height() - h) / 2;
  }
  DoDrawText(dc, r, flags);
}

void TCustomLabel::AdjustBounds() {
  // While loading, the properties that decide the size may not all be set yet, so Loaded calls
  // this again once they are. It is also why SetAutoSize(false) leaves the size as it is.
  if (Loading() || !autoSize_) return;
  TMeasureDC m(Font());
  TRect r{0, 0, Width(), 0};
  UINT flags = DrawTextFlags() | DT_CALCRECT;
  if (!wordWrap_) flags &= ~UINT(DT_WORDBREAK);
  DoDrawText(m.Handle(), r, flags);
  int32_t x = Left();
  // Keeps the edge or centre the text is aligned to in place. With Left 100, Width 65 and text 40
  // wide, right alignment moves Left to 125, so the right edge stays at 165; centring moves it to
  // 112.
  if (alignment_ == taRightJustify) x += Width() - r.Right;
  else if (alignment_ == taCenter) x += (Width() - r.Right) / 2;
  SetBounds(x, Top(), r.Right, r.Bottom);
}

void TCustomLabel::Loaded() {
  TGraphicControl::Loaded();
  AdjustBounds();
}

void TCustomLabel::CMTextChanged(TMessage&) {
  Invalidate();
  AdjustBounds();
}

void TCustomLabel::CMFontChanged(TMessage& m) {
  TGraphicControl::CMFontChanged(m);
  AdjustBounds();
}

void TCustomLabel::CMDialogChar(TMessage& m) {
  // A label takes no focus itself, so its accelerator is passed on to focusControl_. Result stays
  // untouched when nothing matched, which leaves the character free for other controls.
  if (focusControl_ && Enabled() && showAccelChar_ && IsAccel(WORD(m.WParam), Caption()) && focusControl_->CanFocus()) {
    focusControl_->SetFocus();
    m.Result = 1;
  }
}

void TCustomLabel::Dispatch(TMessage& message) {
  // The label's CMDialogChar is not an override, unlike the one in TButtonControl, so the message
  // has to be routed to it here.
  if (message.Msg == CM_DIALOGCHAR) {
    CMDialogChar(message);
    return;
  }
  TGraphicControl::Dispatch(message);
}

// ---------------------------------------------------------------- TButtonControl
TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
  // Two quick clicks are two clicks; the release decides, not the framework's click event.
  controlStyle_ = {csSetCaption, csCaptureMouse};
  SetTabStop(true);
}

void TButtonControl::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  Invalidate();
}

void TButtonControl::SetPressed(bool v) {
  if (pressed_ == v) return;
  pressed_ = v;
  Invalidate();
}

void TButtonControl::DrawCaption(HDC dc, TRect r, UINT format) {
  // DT_SINGLELINE would suppress the word breaks, and DT_VCENTER has no effect without it, so both
  // are removed. A wrapped caption therefore starts at the top of r.
  if (wordWrap_) format = (format & ~UINT(DT_SINGLELINE | DT_VCENTER)) | DT_WORDBREAK;
  DrawControlText(dc, Caption(), r, format, Font()->Color(), Enabled());
}

void TButtonControl::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_BUTTON;
    return;
  }
  TCustomControl::Dispatch(message);
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && Enabled()) {
    if (CanFocus() && !Focused()) SetFocus();
    mouseDown_ = true;
    SetPressed(true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // mouseDown_ lasts for the whole drag while pressed_ follows the pointer: leaving the control
  // pops it up, and coming back pushes it in again.
  if (mouseDown_) SetPressed(ClientRect().Contains({X, Y}));
  TCustomControl::MouseMove(Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // ButtonPressed can run a handler that destroys this control. Once the token has expired, no
  // member may be touched and the base method may not be called.
  auto alive = AliveToken();
  if (Button == mbLeft && mouseDown_) {
    // The press is ended before the action runs, so a handler that opens a dialog or pumps
    // messages finds the button released, and a stray mouse move cannot push it in again.
    mouseDown_ = false;
    SetPressed(false);
    if (ClientRect().Contains({X, Y})) ButtonPressed();
    if (alive.expired()) return;
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButtonControl::KeyDown(WORD& Key, TShiftState Shift) {
  // The base runs first and gets Key by reference, so it can clear the key and keep Space from
  // pressing the button. Space with a modifier held is ignored as well.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_SPACE && Shift.Empty()) {
    spaceDown_ = true;
    SetPressed(true);
  }
}

void TButtonControl::KeyUp(WORD& Key, TShiftState Shift) {
  auto alive = AliveToken();
  TCustomControl::KeyUp(Key, Shift);
  if (alive.expired()) return;
  // spaceDown_ ties the release to a press that began here. A Space pressed in another control and
  // released after the focus arrived does nothing.
  if (Key == VK_SPACE && spaceDown_) {
    spaceDown_ = false;
    SetPressed(false);
    ButtonPressed();
  }
}

void TButtonControl::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  Invalidate();
}

void TButtonControl::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  // The release of Space will go to whichever control has the focus next, so the press is
  // abandoned here without running the action.
  spaceDown_ = false;
  SetPressed(false);
  Invalidate();
}

void TButtonControl::WMCancelMode(TMessage& m) {
  // Both kinds of press are forgotten without calling ButtonPressed, so the release that follows
  // does not click.
  mouseDown_ = false;
  spaceDown_ = false;
  SetPressed(false);
  TCustomControl::WMCancelMode(m);
}

void TButtonControl::CMDialogChar(TMessage& m) {
  if (IsAccel(WORD(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // SetFocus can run code that sends the focus elsewhere, so the action runs only if the focus
    // really arrived. The character counts as used either way.
    if (Focused()) ButtonPressed();
    m.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(m);
}

void TButtonControl::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  Invalidate();
}

void TButtonControl::CMEnabledChanged(TMessage& m) {
  TCustomControl::CMEnabledChanged(m);
  Invalidate();
}

// ---------------------------------------------------------------- TButton
TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 75, 25);
  SetParentColor(false);
  SetColor(clBtnFace);
}

void TButton::SetDefault(bool v) {
  if (default_ == v) return;
  default_ = v;
  Invalidate();
}

bool TButton::IsActive() {
  TCustomForm* form = GetParentForm();
  TWinControl* focused = form ? form->ActiveControl() : nullptr;
  // A focused push button takes Enter from the default one: with OK as default and the focus on
  // Cancel, only Cancel is active. With the focus on another kind of control, or with no form,
  // default_ decides.
  if (dynamic_cast<TButton*>(focused)) return focused == this;
  return default_;
}

void TButton::Click() {
  // The result is set before the inherited Click, so a handler run from there can still replace
  // it, and the form is not needed afterwards if that handler destroys the button.
  if (TCustomForm* form = GetParentForm()) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::Paint() {
  HDC dc = CanvasDC(Canvas(), Font());
  // The caption is passed empty because DrawCaption draws it below, where WordWrap is honoured.
  DrawPushButton(dc, ClientRect(), "", Pressed(), IsActive(), false, Enabled());
  TRect text = ClientRect();
  // At the initial 75 by 25 the caption gets x 4 to 71 and y 3 to 22; a pressed button shifts it
  // one pixel right and down so that it moves with the face.
  text.Inflate(-4, -3);
  if (Pressed()) text.Offset(1, 1);
  DrawCaption(dc, text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (Focused()) {
    TRect fr = ClientRect();
    fr.Inflate(-4, -4);
    DrawFocusRectangle(dc, fr);
  }
}

void TButton::CMDialogKey(TMessage& m) {
  const WORD key = WORD(m.WParam);
  // Enter depends on where the focus is, through IsActive, while Escape depends only on cancel_.
  // With a modifier held, as in Ctrl+Enter, the key goes on to the base class.
  if (((key == VK_RETURN && IsActive()) || (key == VK_ESCAPE && cancel_)) &&
      KeyDataToShiftState(int32_t(m.LParam)).Empty() && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  TButtonControl::CMDialogKey(m);
}

void TButton::CMDialogChar(TMessage& m) {
  // A push button's accelerator clicks it where the focus is.
  if (IsAccel(WORD(m.WParam), Caption()) && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  // Calls past TButtonControl::CMDialogChar, whose test is the one that has just failed.
  TCustomControl::CMDialogChar(m);
}

void TButton::CMFocusChanged(TMessage& m) {
  // The default frame moves to whichever button has the focus.
  Invalidate();
  TButtonControl::CMFocusChanged(m);
}

void TButton::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_BUTTON | (IsActive() ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    return;
  }
  TButtonControl::Dispatch(message);
}

// ---------------------------------------------------------------- TCustomCheckBox
TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
}

void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (state_ == v) return;
  state_ = v;
  Invalidate();
  // Changes made by code click too, not just those made by the user. state_ is already updated, so
  // a handler reads the new state, and setting that same state again from the handler ends at the
  // check above.
  if (!ClicksDisabled() && !Loading()) Click();
}

void TCustomCheckBox::SetAllowGrayed(bool v) {
  allowGrayed_ = v;
  // Going through SetState means that losing the grayed state repaints and clicks like any other
  // change.
  if (!v && state_ == cbGrayed) SetState(cbUnchecked);
}

void TCustomCheckBox::SetAlignment(TLeftRight v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TCustomCheckBox::Toggle() {
  // The click comes from SetState; calling Click here as well would run the handler twice.
  switch (state_) {
    case cbUnchecked: SetState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

namespace {

// A check box or radio button: the glyph on one side, the caption beside it.
void PaintCheckLike(TButtonControl* self, TCanvas* canvas, TFont* font, TColor color, int state, bool radio,
                    bool pressed, TLeftRight alignment, bool focused,
                    const std::function<void(HDC, TRect, UINT)>& drawCaption) {
  HDC dc = CanvasDC(canvas, font);
  const TRect client = self->ClientRect();
  FillColorRect(dc, client, color);
  const int32_t top = (client.Height() - CheckGlyphSize) / 2;
  TRect box, text;
  // The alignment names the side the text is on, so taRightJustify puts the glyph at the left
  // edge. Either way, 4 pixels separate glyph and text.
  if (alignment == taRightJustify) {
    box = Bounds(0, top, CheckGlyphSize, CheckGlyphSize);
    text = TRect{CheckGlyphSize + 4, 0, client.Right, client.Bottom};
  } else {
    box = Bounds(client.Right - CheckGlyphSize, top, CheckGlyphSize, CheckGlyphSize);
    text = TRect{0, 0, client.Right - CheckGlyphSize - 4, client.Bottom};
  }
  DrawCheckGlyph(dc, box, state, radio, pressed, self->Enabled());
  // DrawCaption is protected in TButtonControl and out of reach of this free function, so the
  // callers hand it in as a callback.
  drawCaption(dc, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (focused) {
    // The focus rectangle surrounds the measured caption, not the whole text area, with one pixel
    // to spare. In a client 17 high with text 13 high it runs from y 1 to 16. A caption too long
    // for the control would push it outside, hence the intersection with client.
    TRect calc{0, 0, text.Width(), 0};
    DrawText(dc, self->Caption(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    TRect fr{text.Left - 1, (client.Height() - calc.Height()) / 2 - 1, text.Left + calc.Width() + 1,
             (client.Height() + calc.Height()) / 2 + 1};
    IntersectRect(fr, fr, client);
    DrawFocusRectangle(dc, fr);
  }
}

}  // namespace

void TCustomCheckBox::Paint() {
  PaintCheckLike(this, Canvas(), Font(), Color(), int(state_), false, Pressed(), alignment_, Focused(),
                 [this](HDC dc, TRect r, UINT f) { DrawCaption(dc, r, f); });
}

// ---------------------------------------------------------------- TRadioButton
TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  // Tab reaches the checked button of a group and skips those that were unchecked. Buttons that
  // have never been checked keep the tab stop set by the TButtonControl constructor, so a group
  // with no check can still be reached.
  SetTabStop(v);
  Invalidate();
  // Unchecking ends here: it fires no click and leaves the siblings alone, which also keeps the
  // loop below from recursing through the group.
  if (!v) return;
  if (TWinControl* p = Parent()) {
    for (int32_t i = 0; i < p->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r && r != this) r->SetChecked(false);
  }
  // Clicks last, when the siblings are already unchecked, so a handler sees the group with its new
  // check.
  if (!ClicksDisabled() && !Loading()) Click();
}

void TRadioButton::SetAlignment(TLeftRight v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

// Pressing a button that is already checked changes nothing and fires no click, because SetChecked
// returns early.
void TRadioButton::ButtonPressed() { SetChecked(true); }

void TRadioButton::Paint() {
  PaintCheckLike(this, Canvas(), Font(), Color(), checked_ ? 1 : 0, true, Pressed(), alignment_, Focused(),
                 [this](HDC dc, TRect r, UINT f) { DrawCaption(dc, r, f); });
}

void TRadioButton::KeyDown(WORD& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  const bool next = Key == VK_DOWN || Key == VK_RIGHT, prev = Key == VK_UP || Key == VK_LEFT;
  if (!(next || prev) || !Parent()) return;
  // The arrows move the check around the group, in the parent's order.
  std::vector<TRadioButton*> group;
  for (int32_t i = 0; i < Parent()->ControlCount(); ++i)
    if (auto* r = dynamic_cast<TRadioButton*>(Parent()->Controls(i)); r && r->Visible() && r->Enabled())
      group.push_back(r);
  auto it = std::find(group.begin(), group.end(), this);
  // This button is missing from the group when it is itself hidden or disabled, and a group of one
  // has nowhere to move to. Key is left as it is in both cases.
  if (it == group.end() || group.size() < 2) return;
  size_t i = size_t(it - group.begin());
  // Adding size() - 1 steps back without taking the unsigned index below zero. In a group of
  // three, Up from index 0 gives 2, and Down from 2 gives 0.
  i = next ? (i + 1) % group.size() : (i + group.size() - 1) % group.size();
  TRadioButton* target = group[i];
  // Marks the key as used before the focus and the check move, since both can run handlers.
  Key = 0;
  if (target->CanFocus()) target->SetFocus();
  target->SetChecked(true);
}

void TRadioButton::Dispatch(TMessage& message) {
  if (message.Msg == WM_GETDLGCODE) {
    // DLGC_WANTARROWS claims the arrow keys for this control; otherwise dialog navigation could
    // take them before KeyDown moves the check.
    message.Result = DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_WANTARROWS;
    return;
  }
  TButtonControl::Dispatch(message);
}

// ---------------------------------------------------------------- TCustomGroupBox
TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  TMeasureDC m(Font());
  const int32_t h = m.LineHeight();
  // Reserves the caption's line at the top and then 2 pixels on every side. With a line height of
  // 13, {0, 0, 185, 105} becomes {2, 15, 183, 103}. The line is reserved even when the caption is
  // empty.
  Rect.Top += h;
  Rect.Inflate(-2, -2);
}

void TCustomGroupBox::Paint() {
  HDC dc = CanvasDC(Canvas(), Font());
  TRect client = ClientRect();
  FillColorRect(dc, client, Color());
  const std::string caption = Caption();
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The frame starts at half the text height, so its top edge runs through the middle of the
  // caption: at a height of 16 it lies at y 8.
  TRect frame{0, tm.tmHeight / 2, client.Right, client.Bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (!caption.empty()) {
    TRect calc{0, 0, client.Width(), 0};
    DrawText(dc, caption, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    // Filling this box wipes out the piece of the edge behind the caption, so it has to come after
    // DrawEdge. It leaves a pixel on each side of the text: a caption 40 wide clears x 8 to 50 and
    // is drawn from 9.
    TRect text = Bounds(8, 0, calc.Width() + 2, tm.tmHeight);
    FillColorRect(dc, text, Color());
    text.Left += 1;
    DrawControlText(dc, caption, text, DT_LEFT | DT_SINGLELINE, Font()->Color(), Enabled());
  }
}

void TCustomGroupBox::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  Invalidate();
  Realign();
}

void TCustomGroupBox::CMFontChanged(TMessage& m) {
  TCustomControl::CMFontChanged(m);
  // AdjustClientRect depends on the font's line height, so aligned children have to be placed
  // again when the font changes.
  Realign();
}

void TCustomGroupBox::CMDialogChar(TMessage& m) {
  if (IsAccel(WORD(m.WParam), Caption()) && CanFocus()) {
    SelectFirst();
    m.Result = 1;
    return;
  }
  TCustomControl::CMDialogChar(m);
}
