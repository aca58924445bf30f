// The system "EDIT" class: a plain edit window over the shared text model.
// It draws classic (no frame of its own) in the colours and brush its parent
// hands out for WM_CTLCOLOREDIT, scrolls sideways to keep the caret in view,
// and tells its parent of every change of the text with EN_CHANGE, also of
// changes made through WM_SETTEXT.
#include <algorithm>
#include <climits>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/text.h"
#include "platform/win/internal.h"
#include "platform/win/texteditor.h"

namespace win {
namespace detail {

namespace {

// Runs a text edit window as one window procedure over a TTextEditor that holds the text, caret
// and selection. EditProc allocates the per-window state at WM_NCCREATE, keeps its pointer in
// window slot 0 and frees it at WM_NCDESTROY. Input messages change the editor model first; Edited
// or Refresh then scrolls the caret into view and invalidates the window, and Paint later draws
// from the model. Hit testing, caret placement and painting share ScrollX and the formatting
// rectangle, so they must apply both the same way. Sending EN_CHANGE can destroy the window, so it
// has to be the last use of the state.
struct EditState {
  explicit EditState(bool multiLine) : Editor(multiLine) {}
  TTextEditor Editor;
  HFONT Font = nullptr;
  RECT Format{};          // the formatting rectangle, when set
  bool FormatSet = false;
  int ScrollX = 0;        // pixels of the text scrolled out at the left
  bool Selecting = false;  // the left button drags a selection
};

EditState* StateOf(HWND hwnd) { return reinterpret_cast<EditState*>(GetWindowLongPtr(hwnd, 0)); }

// A null Font means the stock system font is used for drawing and measuring, while WM_GETFONT
// still answers null.
HFONT FontOf(const EditState& s) {
  return s.Font ? s.Font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Until EM_SETRECT or EM_SETRECTNP supplies a rectangle, the current client area is used, so the
// text area follows a resize by itself.
RECT FormatRect(HWND hwnd, const EditState& s) {
  if (s.FormatSet) return s.Format;
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

// A DC with the edit's font, for measuring.
class MeasureDC {
public:
  MeasureDC(HWND hwnd, const EditState& s) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    old_ = SelectObject(dc_, FontOf(s));
  }
  // The old font goes back in before the release, so the edit's font is no longer selected in the
  // DC.
  ~MeasureDC() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  // A copy would release the same DC a second time.
  MeasureDC(const MeasureDC&) = delete;
  MeasureDC& operator=(const MeasureDC&) = delete;
  int Width(std::string_view text) const {
    SIZE sz{};
    GetTextExtentPoint32(dc_, text, &sz);
    return sz.cx;
  }
  int LineHeight() const {
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    // At least 1, because PosAt divides by this height.
    return std::max<int>(1, tm.tmHeight);
  }

private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

// Where the text of a position starts, in client coordinates.
POINT PointOf(const MeasureDC& m, const EditState& s, const RECT& fmt, TTextPos p) {
  const std::string& line = s.Editor.Buffer().Line(p.Line);
  // Col counts code points, so it is turned into a byte offset before the line is cut. With
  // fmt.Left 4, ScrollX 30 and a prefix 50 pixels wide, the result is x = 4 - 30 + 50 = 24.
  const int x = m.Width(std::string_view(line).substr(0, CpByteOffset(line, p.Col)));
  return {fmt.Left - s.ScrollX + x, fmt.Top + p.Line * m.LineHeight()};
}

TTextPos PosAt(HWND hwnd, const EditState& s, POINT pt) {
  const MeasureDC m(hwnd, s);
  const RECT fmt = FormatRect(hwnd, s);
  const TTextBuffer& b = s.Editor.Buffer();
  // Points above the first line or below the last are clamped to those lines, which lets a drag
  // outside the text go on selecting. The clamp needs a buffer with at least one line.
  const int line = std::clamp<int>((pt.Y - fmt.Top) / m.LineHeight(), 0, b.LineCount() - 1);
  const std::string& text = b.Line(line);
  const int x = pt.X - fmt.Left + s.ScrollX;
  // The column whose left edge is nearest to x.
  int32_t col = 0, prev = 0;
  // Each step measures the prefix up to the next code point and stops when x lies left of the
  // middle between the two edges. With edges at 0, 8 and 16, x = 11 passes the midpoint 4 but not
  // 12 and gives column 1; x = 12 gives column 2. Past the end of the line, col is the line's full
  // length.
  for (size_t pos = 0; pos < text.size();) {
    Utf8NextCodePoint(text, pos);
    const int w = m.Width(std::string_view(text).substr(0, pos));
    if (x < (prev + w) / 2) break;
    prev = w;
    ++col;
  }
  return {line, col};
}

// Scrolls so the caret is inside the formatting rectangle, then places it.
void CaretIntoView(HWND hwnd, EditState& s) {
  const MeasureDC m(hwnd, s);
  const RECT fmt = FormatRect(hwnd, s);
  const int width = std::max<int>(1, fmt.Right - fmt.Left);
  POINT c = PointOf(m, s, fmt, s.Editor.Caret());
  // The caret's distance from the start of its line, independent of the current scroll.
  const int inText = c.X - fmt.Left + s.ScrollX;
  // Puts the caret on the last visible pixel: with width 100 and inText 120, ScrollX becomes 21
  // and the caret shows at 99.
  if (inText - s.ScrollX >= width) s.ScrollX = inText - width + 1;
  // Going left, a third of the width is kept visible before the caret, so that it doesn't scroll
  // again at every step. With width 100, ScrollX 80 and inText 50, ScrollX becomes 17.
  if (inText < s.ScrollX) s.ScrollX = std::max(0, inText - width / 3);
  // The caret exists between WM_SETFOCUS and WM_KILLFOCUS, so without the focus only the scroll
  // offset is updated.
  if (GetFocus() == hwnd) {
    c = PointOf(m, s, fmt, s.Editor.Caret());
    SetCaretPos(c.X, c.Y);
  }
}

void Refresh(HWND hwnd, EditState& s) {
  CaretIntoView(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void NotifyChange(HWND hwnd) {
  const HWND parent = GetParent(hwnd);
  if (!parent) return;
  const auto id = WORD(GetWindowLongPtr(hwnd, GWLP_ID));
  // SendMessage returns after the parent has handled the notice, so the parent's code runs inside
  // this call and may change or destroy the edit.
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
}

bool ReadOnly(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & ES_READONLY) != 0; }

// After an edit of the model: repaint, and tell the parent when the text changed.
// The window may be gone once the parent has heard of it.
void Edited(HWND hwnd, EditState& s, bool changed) {
  // Refresh needs s, which may already be deleted when NotifyChange returns.
  Refresh(hwnd, s);
  if (changed) NotifyChange(hwnd);
}

void Paint(HWND hwnd, EditState& s, HDC dc) {
  // The matching RestoreDC undoes the clip, font, colours and background mode, which matters for
  // WM_PRINTCLIENT, where the DC belongs to the caller.
  const int saved = SaveDC(dc);
  // The parent may also set the text colour on dc here, so this comes before GetTextColor below. A
  // window without a parent asks itself.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessage(GetParent(hwnd) ? GetParent(hwnd) : hwnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                  reinterpret_cast<LPARAM>(hwnd)));
  if (!brush) brush = GetSysColorBrush(COLOR_WINDOW);
  RECT client;
  GetClientRect(hwnd, &client);
  // Filled before clipping, so the margin outside the formatting rectangle gets the brush too.
  FillRect(dc, &client, brush);
  const RECT fmt = FormatRect(hwnd, s);
  IntersectClipRect(dc, fmt.Left, fmt.Top, fmt.Right, fmt.Bottom);
  SelectObject(dc, FontOf(s));
  SetBkMode(dc, TRANSPARENT);
  const MeasureDC m(hwnd, s);
  const int lh = m.LineHeight();
  const bool showSel = s.Editor.HasSelection() &&
                       (GetFocus() == hwnd || (GetWindowLongPtr(hwnd, GWL_STYLE) & ES_NOHIDESEL));
  const TTextPos b = s.Editor.SelBegin(), e = s.Editor.SelEnd();
  const TTextBuffer& buf = s.Editor.Buffer();
  const COLORREF text = GetTextColor(dc);
  for (int32_t i = 0; i < buf.LineCount(); ++i) {
    const std::string& line = buf.Line(i);
    const int y = fmt.Top + i * lh;
    TextOut(dc, fmt.Left - s.ScrollX, y, line);
    if (!showSel || i < b.Line || i > e.Line) continue;
    // The selected run drawn over again, highlighted.
    const int32_t from = i == b.Line ? b.Col : 0;
    const int32_t to = i == e.Line ? e.Col : buf.LineLength(i);
    const size_t fromByte = CpByteOffset(line, from), toByte = CpByteOffset(line, to);
    const int x0 = fmt.Left - s.ScrollX + m.Width(std::string_view(line).substr(0, fromByte));
    const int x1 = fmt.Left - s.ScrollX + m.Width(std::string_view(line).substr(0, toByte));
    // A selected line that continues on the next one is marked at least 4 pixels wide, so an empty
    // line inside the selection still shows.
    const RECT sel{x0, y, std::max(x1, x0 + (i < e.Line ? 4 : 0)), y + lh};
    FillRect(dc, &sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(dc, x0, y, std::string_view(line).substr(fromByte, toByte - fromByte));
    SetTextColor(dc, text);
  }
  RestoreDC(dc, saved);
}

void CopySelection(HWND hwnd, const EditState& s) {
  if (s.Editor.HasSelection()) ClipboardSetText(hwnd, s.Editor.SelText());
}

bool Paste(HWND hwnd, EditState& s) {
  std::string text;
  // The order of the tests matters: a read-only edit stops before the clipboard is read.
  return !ReadOnly(hwnd) && ClipboardGetText(hwnd, text) && s.Editor.ReplaceSelection(text);
}

LRESULT KeyDown(HWND hwnd, EditState& s, WPARAM vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  bool changed = false;
  switch (ApplyEditKey(s.Editor, uint16_t(vk), shift, ctrl, alt)) {
    // The key was not an editing key: nothing is repainted and the parent hears nothing.
    case ekaNone: return 0;
    case ekaDone: break;
    case ekaDelete: changed = !ReadOnly(hwnd) && s.Editor.DeleteForward(ctrl); break;
    // A read-only edit still copies on a cut; only the removal is held back.
    case ekaCut:
      CopySelection(hwnd, s);
      changed = !ReadOnly(hwnd) && s.Editor.HasSelection() && s.Editor.ReplaceSelection({});
      break;
    case ekaCopy: CopySelection(hwnd, s); break;
    case ekaPaste: changed = Paste(hwnd, s); break;
  }
  Edited(hwnd, s, changed);
  return 0;
}

LRESULT Char(HWND hwnd, EditState& s, WPARAM wParam) {
  const auto ch = char32_t(wParam);
  if (ReadOnly(hwnd)) return 0;
  bool changed;
  // Tested ahead of the control-character range, since 8 and '\r' lie below 0x20 and would be
  // dropped there. 127 is what Ctrl+Backspace sends, and passes true to Backspace.
  if (ch == 8 || ch == 127) {
    changed = s.Editor.Backspace(ch == 127);
  } else if (ch == '\r' && s.Editor.Buffer().MultiLine()) {
    changed = s.Editor.ReplaceSelection("\r\n");
  } else if (ch < 0x20 || (ch >= 0xD800 && ch < 0xE000)) {
    return 0;  // control characters (the clipboard keys arrive as key-downs)
  } else {
    changed = s.Editor.ReplaceSelection(CodePointToUtf8(ch));
  }
  Edited(hwnd, s, changed);
  return 0;
}

LRESULT GetText(const EditState& s, WPARAM size, LPARAM lParam) {
  auto* buf = reinterpret_cast<char*>(lParam);
  if (!buf || size == 0) return 0;
  const std::string t = s.Editor.Text();
  // size includes the terminating zero. For the 4 bytes of "abé" and size 4, n starts at 3; byte 3
  // is a continuation byte, so n falls to 2 and "ab" is returned with length 2.
  size_t n = std::min(t.size(), size_t(size) - 1);
  while (n > 0 && n < t.size() && (uint8_t(t[n]) & 0xC0) == 0x80) --n;  // whole characters only
  std::copy_n(t.data(), n, buf);
  buf[n] = 0;
  return LRESULT(n);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  EditState* s = StateOf(hwnd);
  // Covers messages that come before WM_NCCREATE and after WM_NCDESTROY has cleared the slot.
  if (!s) {
    if (msg != WM_NCCREATE) return DefWindowProc(hwnd, msg, wParam, lParam);
    const bool multi = (reinterpret_cast<const CREATESTRUCT*>(lParam)->style & ES_MULTILINE) != 0;
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(new EditState(multi)));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case WM_NCDESTROY: {
      std::unique_ptr<EditState> gone(s);
      // Cleared before the default handling, so a message arriving from there finds no state. The
      // state itself is freed when this block returns.
      SetWindowLongPtr(hwnd, 0, 0);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_SETTEXT: {
      s->Editor.SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
      s->ScrollX = 0;
      // Reports a change even when the new text equals the old one.
      Edited(hwnd, *s, true);
      return TRUE;
    }
    case WM_GETTEXT: return GetText(*s, wParam, lParam);
    case WM_GETTEXTLENGTH: return LRESULT(s->Editor.Text().size());
    case EM_LIMITTEXT:
      // Capped before the cast, as a larger WPARAM could turn into a negative limit.
      s->Editor.SetMaxLength(int32_t(std::min<WPARAM>(wParam, WPARAM(INT_MAX))));
      return 0;
    case EM_GETLIMITTEXT: return s->Editor.MaxLength() ? s->Editor.MaxLength() : INT_MAX;
    case EM_GETSEL: {
      const auto a = DWORD(s->Editor.SelStart()), b = DWORD(a + DWORD(s->Editor.SelLength()));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
      // The return value has 16 bits for each end, so a selection from 70000 to 70010 comes back
      // as 65535 twice; the pointers receive the full values.
      return MAKELRESULT(int(std::min<DWORD>(a, 0xFFFF)), int(std::min<DWORD>(b, 0xFFFF)));
    }
    case EM_SETSEL: {
      const auto start = int32_t(wParam), end = int32_t(lParam);
      if (start < 0) {
        s->Editor.SetCaret(s->Editor.Caret(), false);  // -1 drops the selection
      } else {
        // A negative end means the end of the text, so 0 and -1 select everything.
        const int32_t stop = end < 0 ? s->Editor.Buffer().TextLength() : end;
        s->Editor.SetSelection(start, stop - start);
      }
      Refresh(hwnd, *s);
      return 0;
    }
    case EM_SETREADONLY: {
      const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
      // The style bit is the only record of the mode; ReadOnly reads it at each edit, so the
      // change takes effect at once.
      SetWindowLongPtr(hwnd, GWL_STYLE, wParam ? style | ES_READONLY : style & ~LONG_PTR(ES_READONLY));
      return TRUE;
    }
    case EM_SETRECT:
    case EM_SETRECTNP: {
      // A null rectangle goes back to using the client area.
      s->FormatSet = lParam != 0;
      if (lParam) s->Format = *reinterpret_cast<const RECT*>(lParam);
      if (msg == EM_SETRECT) Refresh(hwnd, *s);
      else CaretIntoView(hwnd, *s);
      return 0;
    }
    case EM_GETRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, *s);
      return 0;
    case WM_SETFONT:
      // The handle is only borrowed: the caller keeps ownership, and it must stay valid while the
      // edit uses it.
      s->Font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(uintptr_t(lParam))) Refresh(hwnd, *s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->Font);
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // In a dialog this lets Enter reach the edit as a new line instead of pressing the default
      // button.
      if (s->Editor.Buffer().MultiLine()) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETFOCUS: {
      const MeasureDC m(hwnd, *s);
      // The caret must exist before CaretIntoView positions it, and a new caret stays hidden until
      // ShowCaret.
      CreateCaret(hwnd, nullptr, 1, m.LineHeight());
      CaretIntoView(hwnd, *s);
      ShowCaret(hwnd);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_KILLFOCUS:
      DestroyCaret();
      // The highlight depends on the focus, so a selection has to be redrawn unless ES_NOHIDESEL
      // is set.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN: return KeyDown(hwnd, *s, wParam);
    case WM_CHAR: return Char(hwnd, *s, wParam);
    case WM_CUT:
    case WM_CLEAR: {
      if (msg == WM_CUT) CopySelection(hwnd, *s);
      const bool changed = !ReadOnly(hwnd) && s->Editor.HasSelection() && s->Editor.ReplaceSelection({});
      Edited(hwnd, *s, changed);
      return 0;
    }
    case WM_COPY: CopySelection(hwnd, *s); return 0;
    case WM_PASTE: Edited(hwnd, *s, Paste(hwnd, *s)); return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (StateOf(hwnd) != s) return 0;  // gone while taking the focus
      s->Editor.SetCaret(PosAt(hwnd, *s, MAKEPOINT(lParam)), (wParam & MK_SHIFT) != 0);
      s->Selecting = true;
      // With the capture, moves and the button release arrive even when the pointer leaves the
      // window.
      SetCapture(hwnd);
      Refresh(hwnd, *s);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (s->Selecting && GetCapture() == hwnd) {
        s->Editor.SetCaret(PosAt(hwnd, *s, MAKEPOINT(lParam)), true);
        Refresh(hwnd, *s);
      }
      return 0;
    case WM_LBUTTONUP:
      if (s->Selecting) {
        // Cleared first, as ReleaseCapture sends WM_CAPTURECHANGED back into this procedure.
        s->Selecting = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    // Losing the capture to another window ends the drag, so later moves don't extend the
    // selection.
    case WM_CAPTURECHANGED: s->Selecting = false; return 0;
    case WM_LBUTTONDBLCLK:
      s->Editor.SelectWordAt(PosAt(hwnd, *s, MAKEPOINT(lParam)));
      Refresh(hwnd, *s);
      return 0;
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills the whole client area
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, *s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT: Paint(hwnd, *s, reinterpret_cast<HDC>(wParam)); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// EditProc has internal linkage; this wrapper is the name other source files can link to.
LRESULT EditClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return EditProc(hwnd, msg, wParam, lParam);
}

}  // namespace detail
}  // namespace win
