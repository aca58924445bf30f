// TCustomEdit: the single-line edit (typing, selection by keys and mouse,
// the caret, the clipboard), drawn and hit-tested through virtual steps that
// the memo replaces for many lines.
#include <algorithm>

#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/text.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {

// The side margins come out of TextRect. The same amount above and below is only added to the
// height in AdjustHeight; TextRect does not trim top or bottom.
constexpr int32_t kTextMargin = 2;

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner, false) {}

// multiLine is handed to editor_, and AdjustHeight reads it back from the buffer, so the 21 pixels
// of SetBounds are only a starting height for a single-line edit that sizes itself.
TCustomEdit::TCustomEdit(TComponent* AOwner, bool multiLine) : TCustomControl(AOwner), editor_(multiLine) {
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  if (!multiLine) controlStyle_.Include(csFixedHeight);
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetCursor(crIBeam);
  AdjustHeight();
}

TCustomEdit::~TCustomEdit() {
  // The system keeps one caret per message queue, so it is destroyed here only if this edit is the
  // one showing it.
  if (caretShown_) HideCaretNow();
}

// ---------------------------------------------------------------- properties
void TCustomEdit::SetReadOnly(bool v) {
  if (readOnly_ == v) return;
  readOnly_ = v;
  Invalidate();
}

void TCustomEdit::SetPasswordChar(char16_t v) {
  if (passwordChar_ == v) return;
  passwordChar_ = v;
  // Mask characters have other widths than the text, so the scroll offset and the caret position
  // must be worked out again, not just the picture.
  ScrollCaret();
}

void TCustomEdit::SetCharCase(TEditCharCase v) {
  if (charCase_ == v) return;
  charCase_ = v;
  // Going back to ecNormal leaves the text as it stands, since the letters before the conversion
  // are not kept.
  if (v != ecNormal) {
    const TTextPos caret = editor_.Caret(), anchor = editor_.Anchor();
    editor_.SetText(ApplyCase(editor_.Text()));
    // The anchor goes down first and the caret is then extended from it, so a selection made
    // backwards stays backwards.
    editor_.SetCaret(anchor, false);
    editor_.SetCaret(caret, true);
    Change();
  }
  Invalidate();
}

std::string TCustomEdit::ApplyCase(const std::string& s) const {
  switch (charCase_) {
    case ecUpperCase: return CpUpperCase(s);
    case ecLowerCase: return CpLowerCase(s);
    default: return s;
  }
}

void TCustomEdit::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  AdjustHeight();
}

void TCustomEdit::SetHideSelection(bool v) {
  if (hideSelection_ == v) return;
  hideSelection_ = v;
  Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // The border is a window style read in CreateParams, so the window has to be made anew. The
  // height follows because the frame counts in it.
  RecreateWnd();
  AdjustHeight();
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// Zero means not measured yet. CMFontChanged sets it back to zero, and the next call measures the
// new font.
int32_t TCustomEdit::LineHeight() {
  if (lineHeight_ <= 0) {
    TMeasureDC m(Font());
    lineHeight_ = m.LineHeight();
  }
  return lineHeight_;
}

void TCustomEdit::AdjustHeight() {
  // While loading, the font and border may still change, so the work is left to Loaded. With a
  // line of 13 pixels and edges of 2, the height comes to 13 + 4 + 4 = 21.
  if (!autoSize_ || editor_.Buffer().MultiLine() || Loading()) return;
  const int32_t frame = borderStyle_ == bsSingle ? 2 * GetSystemMetrics(SM_CXEDGE) : 0;
  SetHeight(LineHeight() + 2 * kTextMargin + frame);
}

void TCustomEdit::Loaded() {
  TCustomControl::Loaded();
  AdjustHeight();
}

// ---------------------------------------------------------------- text and selection
std::string TCustomEdit::GetText() { return editor_.Text(); }

void TCustomEdit::SetTextValue(const std::string& value) {
  // Setting the text it already has does nothing, so modified_, the undo text and the scroll
  // position survive.
  if (value == editor_.Text()) return;
  SetTextBuf(value.c_str());
}

void TCustomEdit::WMSetText(TMessage& m) {
  const char* s = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
  editor_.SetText(ApplyCase(s));
  // A text set as a whole becomes the state that WM_UNDO goes back to; typing does not touch
  // undoText_.
  undoText_ = editor_.Text();
  scrollX_ = 0;
  TCustomControl::WMSetText(m);
}

void TCustomEdit::WMGetText(TMessage& m) {
  auto* buf = reinterpret_cast<char*>(m.LParam);
  if (!buf || m.WParam == 0) {
    m.Result = 0;
    return;
  }
  const std::string text = editor_.Text();
  // WParam counts the closing zero, hence the minus one. A cut inside a UTF-8 sequence moves back
  // to its start: for the bytes 61 C3 A9 and a WParam of 3, n starts at 2, meets A9 and drops to
  // 1, so only "a" is copied.
  size_t n = std::min(text.size(), size_t(m.WParam) - 1);
  while (n > 0 && n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  std::copy_n(text.data(), n, buf);
  buf[n] = 0;
  m.Result = LRESULT(n);
}

// The length is in bytes, as in WMGetText, so a caller needs this plus one for its buffer.
void TCustomEdit::WMGetTextLength(TMessage& m) { m.Result = LRESULT(editor_.Text().size()); }

void TCustomEdit::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  // A text set from code is not the user's edit, so the flag is cleared here, while UserChanged
  // sets it.
  modified_ = false;
  ScrollCaret();
  if (!Loading()) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// The flag, the scroll offset and the caret are brought up to date before Change, so an OnChange
// handler sees the finished state.
void TCustomEdit::UserChanged() {
  modified_ = true;
  ScrollCaret();
  Change();
}

void TCustomEdit::SetSelStart(int32_t v) {
  // The length of 0 drops the selection, so code that wants a range sets the start first and the
  // length after it.
  editor_.SetSelection(v, 0);
  ScrollCaret();
}

void TCustomEdit::SetSelLength(int32_t v) {
  editor_.SetSelection(editor_.SelStart(), v);
  ScrollCaret();
}

void TCustomEdit::SetSelText(const std::string& v) {
  // readOnly_ is not asked here or in ClearSelection: it stops the user's keys and clipboard, not
  // changes made by code.
  if (editor_.ReplaceSelection(ApplyCase(v))) UserChanged();
}

void TCustomEdit::SelectAll() {
  editor_.SelectAll();
  ScrollCaret();
}

void TCustomEdit::ClearSelection() {
  if (editor_.HasSelection() && editor_.ReplaceSelection({})) UserChanged();
}

void TCustomEdit::Clear() { SetText(""); }

void TCustomEdit::CopyToClipboard() {
  // A password is never copied out.
  if (passwordChar_ || !editor_.HasSelection()) return;
  ClipboardSetText(HandleAllocated() ? Handle() : nullptr, editor_.SelText());
}

void TCustomEdit::CutToClipboard() {
  // The password test has to be repeated here. CopyToClipboard would just return, and
  // ClearSelection would then delete text that was never copied.
  if (readOnly_ || passwordChar_ || !editor_.HasSelection()) return;
  CopyToClipboard();
  ClearSelection();
}

void TCustomEdit::PasteFromClipboard() {
  if (readOnly_) return;
  std::string text;
  if (!ClipboardGetText(HandleAllocated() ? Handle() : nullptr, text)) return;
  // One character that is not a digit refuses the whole paste: "12a" inserts nothing, not "12".
  if (numbersOnly_) {
    for (char c : text)
      if (!IsDigit(char32_t(c))) return;
  }
  if (editor_.ReplaceSelection(ApplyCase(text))) UserChanged();
}

// ---------------------------------------------------------------- geometry
TRect TCustomEdit::TextRect() {
  TRect r = ClientRect();
  r.Left += kTextMargin;
  r.Right -= kTextMargin;
  return r;
}

// A password shows one mask character for each character of the text, not for each byte, so a
// column means the same in both and the measuring methods need no special case.
std::string TCustomEdit::DisplayLine(int32_t line) const {
  const std::string& s = editor_.Buffer().Line(line);
  if (!passwordChar_) return s;
  std::string one = CodePointToUtf8(char32_t(passwordChar_));
  std::string out;
  const int32_t n = CpLength(s);
  out.reserve(size_t(n) * one.size());
  for (int32_t i = 0; i < n; ++i) out += one;
  return out;
}

int32_t TCustomEdit::ColumnX(HDC dc, int32_t line, int32_t col) const {
  if (col <= 0) return 0;
  // Measures what is shown, not what is stored, so caret and mouse also fit a masked password.
  const std::string s = DisplayLine(line);
  SIZE sz;
  GetTextExtentPoint32(dc, std::string_view(s).substr(0, CpByteOffset(s, col)), -1, &sz);
  return sz.cx;
}

int32_t TCustomEdit::ColumnAtX(HDC dc, int32_t line, int32_t x) const {
  const std::string s = DisplayLine(line);
  const int32_t n = CpLength(s);
  if (n == 0 || x <= 0) return 0;
  // One entry for each character, holding the width from the start of the line through that
  // character.
  std::vector<int> dx(static_cast<size_t>(n));
  SIZE sz;
  int fit = 0;
  GetTextExtentExPoint(dc, s, -1, 0, &fit, dx.data(), &sz);
  // The nearest boundary between characters.
  int prev = 0;
  for (int32_t i = 0; i < n; ++i) {
    // With dx = {6, 14}, x = 9 is 3 from the left edge of the second character and 5 from its
    // right, giving column 1. At x = 10 the distances are equal and the right one wins, giving
    // column 2.
    if (x < dx[size_t(i)]) return (x - prev < dx[size_t(i)] - x) ? i : i + 1;
    prev = dx[size_t(i)];
  }
  return n;
}

TTextPos TCustomEdit::PosAtPoint(TPoint p) {
  TMeasureDC m(Font());
  const TRect tr = TextRect();
  // Adding scrollX_ turns a window position into one within the whole text; PointOfPos subtracts
  // it for the way back, and the two must stay in step.
  return {0, ColumnAtX(m.Handle(), 0, p.X - tr.Left + scrollX_)};
}

TPoint TCustomEdit::PointOfPos(TTextPos p) {
  TMeasureDC m(Font());
  const TRect tr = TextRect();
  const int32_t lh = m.LineHeight();
  return {tr.Left - scrollX_ + ColumnX(m.Handle(), 0, p.Col), tr.Top + (tr.Height() - lh) / 2};
}

// The common last step after the text, the caret, the font or the size has changed. It also moves
// the system caret and repaints, so callers need not.
void TCustomEdit::ScrollCaret() {
  if (!editor_.Buffer().MultiLine()) {
    TMeasureDC m(Font());
    const TRect tr = TextRect();
    const int32_t x = ColumnX(m.Handle(), 0, editor_.Caret().Col);
    // The scroll limit leaves one pixel for a caret behind the last character: a text of 130 in a
    // width of 100 scrolls by at most 31, which puts the caret at 99, the last visible pixel.
    const int32_t full = ColumnX(m.Handle(), 0, editor_.Buffer().LineLength(0));
    const int32_t width = std::max(1, tr.Width());
    if (x - scrollX_ < 0) scrollX_ = x;
    else if (x - scrollX_ >= width) scrollX_ = x - width + 1;
    // Do not leave empty room on the right when the text got shorter.
    scrollX_ = std::clamp(scrollX_, 0, std::max(0, full - width + 1));
  }
  UpdateCaret();
  Invalidate();
}

// ---------------------------------------------------------------- caret
void TCustomEdit::ShowCaretNow() {
  if (!HandleAllocated()) return;
  // A new caret replaces the old one, which is how CMFontChanged gets the new height. It starts
  // hidden, so it is placed before ShowCaret, and caretShown_ must be set first or UpdateCaret
  // would return early.
  CreateCaret(Handle(), nullptr, 1, LineHeight());
  caretShown_ = true;
  UpdateCaret();
  ShowCaret(Handle());
}

void TCustomEdit::HideCaretNow() {
  caretShown_ = false;
  DestroyCaret();
}

void TCustomEdit::UpdateCaret() {
  // SetCaretPos moves whatever caret the queue has, so an edit that does not show one must keep
  // out.
  if (!caretShown_ || !HandleAllocated()) return;
  const TPoint p = PointOfPos(editor_.Caret());
  SetCaretPos(p.X, p.Y);
}

void TCustomEdit::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  ShowCaretNow();
  // mouseFocus_ is set while MouseDown takes the focus: a click then places the caret instead of
  // selecting everything, as tabbing in does.
  if (autoSelect_ && !mouseFocus_ && !editor_.Buffer().MultiLine()) editor_.SelectAll();
  ScrollCaret();
}

void TCustomEdit::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  HideCaretNow();
  // With hideSelection_ the highlight depends on the focus, so it has to be painted again.
  Invalidate();
}

void TCustomEdit::CMFontChanged(TMessage& m) {
  // Dropped before anything else, so that whatever asks for the height from here on measures the
  // new font.
  lineHeight_ = 0;
  TCustomControl::CMFontChanged(m);
  AdjustHeight();
  if (caretShown_) ShowCaretNow();
  ScrollCaret();
}

void TCustomEdit::CMEnabledChanged(TMessage& m) {
  TCustomControl::CMEnabledChanged(m);
  Invalidate();
}

void TCustomEdit::Resize() {
  TCustomControl::Resize();
  ScrollCaret();
}

// ---------------------------------------------------------------- painting
void TCustomEdit::Paint() {
  Canvas()->Font()->Assign(Font());
  HDC dc = Canvas()->Handle();
  // PaintText measures and draws through the bare dc, so the font must be selected into it first.
  Canvas()->RequiredState({csHandleValid, csFontValid});
  FillColorRect(dc, ClientRect(), Enabled() ? Color() : clBtnFace);
  const int saved = SaveDC(dc);
  const TRect tr = TextRect();
  IntersectClipRect(dc, tr.Left, tr.Top, tr.Right, tr.Bottom);
  PaintText(dc);
  RestoreDC(dc, saved);
}

void TCustomEdit::PaintText(HDC dc) {
  const TRect tr = TextRect();
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  const int32_t y = tr.Top + (tr.Height() - tm.tmHeight) / 2;
  const std::string line = DisplayLine(0);
  const int32_t len = CpLength(line);
  const bool showSel = editor_.HasSelection() && (Focused() || !hideSelection_);
  // Without a visible selection both ends are len: the first piece is the whole line, the second
  // is empty and the highlight is skipped. With columns 1 to 3 of 5 selected, the pieces are 0-1,
  // 3-5 and then 1-3 highlighted.
  const int32_t a = showSel ? editor_.SelBegin().Col : len, b = showSel ? editor_.SelEnd().Col : len;
  const int32_t x0 = tr.Left - scrollX_;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ColorToColorRef(Enabled() ? Font()->Color() : clGrayText));
  auto piece = [&](int32_t from, int32_t to) {
    const size_t bf = CpByteOffset(line, from), bt = CpByteOffset(line, to);
    return std::string_view(line).substr(bf, bt - bf);
  };
  TextOut(dc, x0, y, piece(0, a));
  TextOut(dc, x0 + ColumnX(dc, 0, b), y, piece(b, len));
  if (a < b) {
    const int32_t xa = x0 + ColumnX(dc, 0, a), xb = x0 + ColumnX(dc, 0, b);
    TRect sel{xa, y, xb, y + tm.tmHeight};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(dc, xa, y, piece(a, b));
  }
}

// ---------------------------------------------------------------- keyboard
bool TCustomEdit::AcceptsChar(char32_t ch) const {
  if (ch < 32 || ch == 127) return false;
  if (numbersOnly_ && !IsDigit(ch)) return false;
  return true;
}

void TCustomEdit::Dispatch(TMessage& message) {
  // Asks the dialog handling to leave arrows and characters to the edit instead of using them to
  // move between controls.
  if (message.Msg == WM_GETDLGCODE) {
    message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    return;
  }
  if (message.Msg == WM_UNDO) {
    message.Result = 0;
    if (!modified_ || readOnly_) return;
    // A single level that swaps: after "abc" was set and "d" typed, undo shows "abc" and keeps
    // "abcd", so the next undo brings "abcd" back. UserChanged leaves modified_ set, which that
    // second step needs.
    std::string before = std::move(undoText_);
    undoText_ = editor_.Text();
    editor_.SetText(before);
    Invalidate();
    UserChanged();
    message.Result = 1;
    return;
  }
  TCustomControl::Dispatch(message);
}

void TCustomEdit::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0) return;
  const bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl);
  if (NavigateKey(Key, Shift)) {
    Key = 0;
    return;
  }
  bool handled = true;
  // Caret moves are done inside the call and come back as ekaDone. Whatever needs readOnly_ or the
  // clipboard comes back as an action to carry out here.
  switch (ApplyEditKey(editor_, Key, shift, ctrl, Shift.Contains(ssAlt))) {
    case ekaNone: handled = false; break;
    case ekaDone: break;
    case ekaDelete:
      if (!readOnly_ && editor_.DeleteForward(ctrl)) UserChanged();
      break;
    case ekaCut: CutToClipboard(); break;
    case ekaCopy: CopyToClipboard(); break;
    case ekaPaste: PasteFromClipboard(); break;
  }
  if (handled) {
    // Needed for ekaDone above all, where the caret has moved but nothing has scrolled or
    // repainted yet.
    ScrollCaret();
    Key = 0;
  }
}

void TCustomEdit::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 0) return;
  char32_t ch = Key;
  // A character beyond the first plane arrives as two halves.
  if (Key >= 0xD800 && Key < 0xDC00) {
    pendingHigh_ = Key;
    return;
  }
  if (Key >= 0xDC00 && Key < 0xE000) {
    // A second half without a first one is dropped. For D83D and DE00 the sum below is 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    if (!pendingHigh_) return;
    ch = 0x10000 + ((char32_t(pendingHigh_) - 0xD800) << 10) + (char32_t(Key) - 0xDC00);
    pendingHigh_ = 0;
  }
  // Has to come before AcceptsChar, which refuses both codes.
  if (ch == 8 || ch == 127) {
    // Backspace; Ctrl+Backspace (127) takes the word.
    if (!readOnly_ && editor_.Backspace(ch == 127)) UserChanged();
    return;
  }
  if (readOnly_ || !AcceptsChar(ch)) return;
  // AcceptsChar as written in this class refuses Enter, since 13 is below 32, so the line break is
  // for a descendant that lets it through.
  std::string text = ch == '\r' ? std::string("\r\n") : CodePointToUtf8(ch);
  if (editor_.ReplaceSelection(ApplyCase(text))) UserChanged();
}

// ---------------------------------------------------------------- mouse
void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    if (!Focused() && CanFocus()) {
      mouseFocus_ = true;
      SetFocus();
      mouseFocus_ = false;
    }
    // The first press of a double click has already placed the caret, and DblClick selects the
    // word there; placing it again would undo that.
    if (!Shift.Contains(ssDouble)) {
      editor_.SetCaret(PosAtPoint({X, Y}), Shift.Contains(ssShift));
      selecting_ = true;
      ScrollCaret();
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (selecting_ && MouseCapture()) {
    const TTextPos p = PosAtPoint({X, Y});
    // Repaints only when the mouse has reached another column. The anchor stays where MouseDown
    // put it, so the selection grows from there.
    if (!(p == editor_.Caret())) {
      editor_.SetCaret(p, true);
      ScrollCaret();
    }
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) selecting_ = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TCustomEdit::DblClick() {
  // A double click selects the word under the caret.
  auto alive = AliveToken();
  TCustomControl::DblClick();
  // The handler may have freed this edit, so no member may be touched before the token is checked.
  if (alive.expired()) return;
  editor_.SelectWordAt(editor_.Caret());
  // Ends the drag, or the next small mouse move would replace the word by a range up to the mouse.
  selecting_ = false;
  ScrollCaret();
}
