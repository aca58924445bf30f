// MessageBox: a small modal dialog drawn with gdi.
#include <algorithm>
#include <mutex>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/text.h"
#include "platform/win/internal.h"

namespace win {

namespace {

// Shows a modal message box and returns the id of the button that answered it. MessageBox passes
// the call to an installed hook if there is one; otherwise it fits and measures the text, creates
// the box and its buttons, and runs its own message loop until Finish sets Done. Both window
// procedures find their state through GWLP_USERDATA, which is filled in only after the window is
// created, so they cope with a null state. Keys reach Finish through DialogKey before dispatch,
// clicks through ButtonProc.
std::mutex g_hookMutex;
MessageBoxHook g_hook;

const char* const kBoxClass = "#MessageBox";
const char* const kButtonClass = "#MessageBoxButton";

// Lives on the stack of MessageBox for one call. The box window holds a bare pointer to it, which
// is cleared before the window is destroyed.
struct BoxState {
  std::string Text;
  UINT Type = 0;
  std::vector<HWND> Buttons;
  // What Escape, the title bar's close button and the end of the program
  // answer: Cancel, else No, else the OK of a box with nothing else; 0 where
  // the box has none of them (Abort, Retry, Ignore), which Escape leaves open.
  int CancelId = 0;
  // Stays 0 if the box is destroyed from outside before an answer, and MessageBox then returns
  // that 0.
  int Result = 0;
  bool Done = false;
  RECT TextRect;
  // Created and deleted by MessageBox; the buttons borrow it through WM_GETFONT.
  HFONT Font = nullptr;
};

// Allocated by MessageBox for each button and deleted by ButtonProc on WM_NCDESTROY.
struct ButtonState {
  std::string Label;
  bool Pressed = false;
  // Affects only the drawing: Enter goes by the focus, which MessageBox first gives to this same
  // button.
  bool Default = false;
};

ButtonState* ButtonStateOf(HWND button) {
  return reinterpret_cast<ButtonState*>(GetWindowLongPtr(button, GWLP_USERDATA));
}

// The platform's own captions, in the language it speaks (platformtexts.h).
std::string Label(int id) {
  using namespace platformtext;
  switch (id) {
    case IDOK: return PlatformText(SMsgDlgOK);
    case IDCANCEL: return PlatformText(SMsgDlgCancel);
    case IDABORT: return PlatformText(SMsgDlgAbort);
    case IDRETRY: return PlatformText(SMsgDlgRetry);
    case IDIGNORE: return PlatformText(SMsgDlgIgnore);
    case IDYES: return PlatformText(SMsgDlgYes);
    case IDNO: return PlatformText(SMsgDlgNo);
    case IDTRYAGAIN: return PlatformText(SMsgDlgTryAgain);
    case IDCONTINUE: return PlatformText(SMsgDlgContinue);
    default: return {};
  }
}

// An unknown type falls back to a lone OK, so the list is never empty. MessageBox and DialogKey
// rely on that when they take a front element or divide by the count.
std::vector<int> ButtonsFor(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    case MB_CANCELTRYCONTINUE: return {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
    default: return {IDOK};
  }
}

// Cancel is looked for before No: Yes/No/Cancel gives IDCANCEL, while Yes/No gives IDNO.
int CancelAnswer(const std::vector<int>& ids) {
  for (int id : {IDCANCEL, IDNO})
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) return id;
  return ids.size() == 1 && ids.front() == IDOK ? IDOK : 0;
}

BoxState* StateOf(HWND box) { return reinterpret_cast<BoxState*>(GetWindowLongPtr(box, GWLP_USERDATA)); }

// Only records the answer. The loop in MessageBox sees Done once the current message is handled,
// and takes the window down there.
void Finish(HWND box, int result) {
  if (BoxState* s = StateOf(box)) {
    s->Result = result;
    s->Done = true;
  }
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ButtonState* st = ButtonStateOf(hwnd);
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      const bool focused = GetFocus() == hwnd;
      // The dark ring takes one pixel on each side, so the button face drawn next must shrink to
      // leave it visible.
      if (st && (st->Default || focused)) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        r.Inflate(-1, -1);
      }
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (st && st->Pressed ? DFCS_PUSHED : 0));
      if (st) {
        // The button keeps no font of its own; BoxProc answers WM_GETFONT with the one in
        // BoxState.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(GetParent(hwnd), WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT t = r;
        if (st->Pressed) t.Offset(1, 1);
        DrawText(dc, st->Label, -1, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
      }
      if (focused) {
        RECT f = r;
        f.Inflate(-4, -4);
        DrawFocusRect(dc, &f);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFOCUS:
    // The ring and the focus rectangle depend on the focus, so both gaining and losing it need a
    // repaint.
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN:
    // With CS_DBLCLKS the second press of a quick pair arrives as this message; treating it as a
    // press keeps fast clicks from being lost.
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      // With the capture, the release comes here even when the pointer has left the button.
      SetCapture(hwnd);
      if (st) st->Pressed = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP:
      // Without the capture the press did not start here or was taken away, so the release does
      // not count.
      if (GetCapture() == hwnd) {
        ReleaseCapture();
        if (st) st->Pressed = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT r;
        GetClientRect(hwnd, &r);
        // Letting go outside the button calls the press off and leaves the box open.
        if (r.Contains(MAKEPOINT(lParam))) Finish(GetParent(hwnd), int(GetWindowLongPtr(hwnd, GWLP_ID)));
      }
      return 0;
    case WM_NCDESTROY:
      // The state is freed here with its window; the pointer is then zeroed so that a later
      // message finds null.
      delete st;
      SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  BoxState* s = StateOf(hwnd);
  switch (msg) {
    case WM_GETFONT: return s ? reinterpret_cast<LRESULT>(s->Font) : 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (s) {
        RECT r = s->TextRect;
        // The 32 pixel disc at (12, 12) must agree with the margin of 12 and the 44 pixels that
        // MessageBox adds to the left of the text.
        if (s->Type & MB_ICONMASK) {
          const UINT icon = s->Type & MB_ICONMASK;
          const COLORREF c = icon == MB_ICONHAND ? RGB(200, 0, 0) : icon == MB_ICONEXCLAMATION ? RGB(230, 180, 0)
                                                                                                : RGB(0, 80, 200);
          HBRUSH b = CreateSolidBrush(c);
          HGDIOBJ oldB = SelectObject(dc, b);
          HGDIOBJ oldP = SelectObject(dc, GetStockObject(NULL_PEN));
          Ellipse(dc, 12, 12, 44, 44);
          // The brush has to be out of the DC before DeleteObject can free it.
          SelectObject(dc, oldP);
          SelectObject(dc, oldB);
          DeleteObject(b);
          RECT ir{12, 12, 44, 44};
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, RGB(255, 255, 255));
          const char* glyph = icon == MB_ICONHAND ? "x" : icon == MB_ICONQUESTION ? "?" : icon == MB_ICONEXCLAMATION ? "!" : "i";
          DrawText(dc, glyph, -1, &ir, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        HGDIOBJ old = SelectObject(dc, s->Font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        // These flags match the DT_CALCRECT call in MessageBox; with others the lines could break
        // differently from the measured rectangle.
        DrawText(dc, s->Text, -1, &r, DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CLOSE:
      // Closing never destroys the window from here, it only gives the cancel answer. With a
      // CancelId of 0 the request is ignored.
      if (s && s->CancelId) Finish(hwnd, s->CancelId);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void RegisterClasses() {
  static std::once_flag once;
  // Boxes may be opened from several threads, but the classes are registered once. Both use the
  // same wc, so the button class inherits the cursor set for the box.
  std::call_once(once, [] {
    WNDCLASSEX wc;
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kBoxClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_3DFACE + 1));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassEx(&wc);
    wc.lpfnWndProc = ButtonProc;
    wc.lpszClassName = kButtonClass;
    wc.style = CS_DBLCLKS;
    wc.hbrBackground = nullptr;
    RegisterClassEx(&wc);
  });
}

// The button whose underlined letter the character is, with or without Alt.
HWND ButtonForCharacter(const BoxState& s, WPARAM ch) {
  // Codes below 32 are control characters such as Enter, Tab and Escape, which DialogKey handles
  // as keys.
  if (ch < 32) return nullptr;
  const char32_t want = CpUpperChar(char32_t(ch));
  for (HWND b : s.Buttons)
    if (const ButtonState* bs = ButtonStateOf(b); bs && detail::Accelerator(bs->Label) == want) return b;
  return nullptr;
}

// Keyboard of the dialog, handled before dispatch as a dialog manager would.
bool DialogKey(HWND box, BoxState& s, const MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_CHAR && m.message != WM_SYSCHAR) return false;
  // The loop also receives messages for other windows; their keys must pass through untouched.
  if (m.hwnd != box && !IsChild(box, m.hwnd)) return false;
  if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
    if (HWND b = ButtonForCharacter(s, m.wParam)) {
      Finish(box, int(GetWindowLongPtr(b, GWLP_ID)));
      return true;
    }
    // These keys are dealt with at WM_KEYDOWN, so their characters are swallowed here.
    return m.message == WM_CHAR && (m.wParam == '\r' || m.wParam == 27 || m.wParam == '\t');
  }
  HWND focus = GetFocus();
  auto it = std::find(s.Buttons.begin(), s.Buttons.end(), focus);
  switch (m.wParam) {
    case VK_RETURN:
    case VK_SPACE: {
      // Falls back to the first button when the focus is on none of them.
      HWND b = it != s.Buttons.end() ? *it : s.Buttons.front();
      Finish(box, int(GetWindowLongPtr(b, GWLP_ID)));
      return true;
    }
    case VK_ESCAPE:
      if (s.CancelId) Finish(box, s.CancelId);
      // Escape is consumed even if the box has no cancel answer.
      return true;
    case VK_TAB:
    case VK_RIGHT:
    case VK_LEFT: {
      const bool back = m.wParam == VK_LEFT || (m.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
      size_t i = it == s.Buttons.end() ? 0 : size_t(it - s.Buttons.begin());
      // Wraps around at both ends. Adding size - 1 steps back without an unsigned underflow: with
      // three buttons, going back from 0 gives (0 + 2) % 3 = 2.
      i = back ? (i + s.Buttons.size() - 1) % s.Buttons.size() : (i + 1) % s.Buttons.size();
      SetFocus(s.Buttons[i]);
      return true;
    }
    // A letter key is left to TranslateMessage and comes back as WM_CHAR, where it is matched
    // against the captions.
    default: return false;
  }
}

bool IsMessageBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int TextWidth(HDC dc, std::string_view text) {
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text, &size);
  return size.cx;
}

// As many characters of the word as fit, half from its start and half from
// its end, around an ellipsis.
std::string ShortenInMiddle(HDC dc, std::string_view word, int width) {
  // Cutting only at these offsets never splits a UTF-8 sequence. The extra end entry makes an
  // empty tail valid when no character is kept from the end.
  std::vector<size_t> starts;  // of each character, then the end
  for (size_t pos = 0; pos < word.size();) {
    starts.push_back(pos);
    Utf8NextCodePoint(word, pos);
  }
  starts.push_back(word.size());
  const size_t count = starts.size() - 1;
  auto keeping = [&](size_t n) {
    // The start gets the odd character: of 10 characters with n = 5, the first 3 and the last 2
    // stay.
    std::string out(word.substr(0, starts[(n + 1) / 2]));
    out += "\u2026";
    out += word.substr(starts[count - n / 2]);
    return out;
  };
  // The width grows with the characters kept: the most that fit.
  size_t lo = 0, hi = count == 0 ? 0 : count - 1;
  // Binary search from 0 to count - 1, as the caller has already found the whole word too wide.
  // The midpoint rounds up so that lo = mid makes progress: with lo 3 and hi 4, rounding down
  // would give 3 for ever.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (TextWidth(dc, keeping(mid)) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // With lo at 0 this is the ellipsis alone, returned even if that is wider than the room.
  return keeping(lo);
}

}  // namespace

std::string FitMessageText(HDC dc, std::string_view text, int width) {
  std::string out;
  out.reserve(text.size());
  // Blanks are copied as they stand, so line breaks and tabs survive. A pass consumes a word, a
  // run of blanks or both, so the loop moves on even when the text starts with a blank.
  for (size_t i = 0; i < text.size();) {
    size_t end = i;
    while (end < text.size() && !IsMessageBlank(text[end])) ++end;
    const std::string_view word = text.substr(i, end - i);
    out += TextWidth(dc, word) > width ? ShortenInMiddle(dc, word, width) : std::string(word);
    for (i = end; i < text.size() && IsMessageBlank(text[i]); ++i) out += text[i];
  }
  return out;
}

int CaptionFitWidth(const std::string& caption) {
  NONCLIENTMETRICS ncm;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  // A window manager draws the title in a face of its own, often a size
  // larger and wider than the platform's caption font: room for that.
  LOGFONT lf = ncm.lfCaptionFont;
  // Works for negative heights too: -12 becomes -72 / 5 = -14.
  lf.lfHeight = lf.lfHeight * 6 / 5;
  HFONT font = CreateFontIndirect(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE text{0, 0};
  GetTextExtentPoint32(dc, caption, &text);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  // Room for three caption buttons, each half of SM_CXSIZE plus a gap of 2.
  const int button = GetSystemMetrics(SM_CXSIZE) / 2 + 2, pad = 8;
  return 2 * GetSystemMetrics(SM_CXDLGFRAME) + pad + GetSystemMetrics(SM_CXSMICON) + pad + text.cx + pad + 3 * button;
}

// Setting an empty hook brings back the built-in dialog.
void SetMessageBoxHook(MessageBoxHook hook) {
  std::lock_guard lk(g_hookMutex);
  g_hook = std::move(hook);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  {
    MessageBoxHook hook;
    {
      // The hook is copied under the lock and called after it is released, so it may call
      // MessageBox or SetMessageBoxHook itself without deadlocking on the mutex.
      std::lock_guard lk(g_hookMutex);
      hook = g_hook;
    }
    if (hook) return hook(owner, text ? text : "", caption ? caption : PlatformText(platformtext::SMsgDlgError), type);
  }
  // A stale owner handle is treated as no owner.
  if (owner && !IsWindow(owner)) owner = nullptr;
  RegisterClasses();
  BoxState s;
  s.Text = text ? text : "";
  s.Type = type;
  const std::vector<int> ids = ButtonsFor(type);
  s.CancelId = CancelAnswer(ids);
  NONCLIENTMETRICS ncm;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  s.Font = CreateFontIndirect(&ncm.lfMessageFont);

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD ex = WS_EX_DLGMODALFRAME | ((type & (MB_TOPMOST | MB_SYSTEMMODAL)) ? WS_EX_TOPMOST : 0);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  RECT frame{0, 0, 0, 0};
  // Adjusting an empty rectangle yields the thickness of the frame, which is then taken off the
  // work area to get the room for text.
  AdjustWindowRectEx(&frame, style, FALSE, ex);

  // Measure the text, then lay out: icon, text, a row of buttons. The box
  // stays within the work area: what is wider than that loses its middle.
  const bool icon = (type & MB_ICONMASK) != 0;
  const int margin = 12, bw = 75, bh = 23, gap = 6;
  const int textLeft = margin + (icon ? 44 : 0);
  const int textRoom = std::max(work.Width() - frame.Width() - textLeft - margin, 1);
  RECT tr{0, 0, std::min(420, textRoom), 0};
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, s.Font);
    // Fitted to textRoom, not to the 420 pixel wrapping width, so a word between the two stays
    // whole. The result replaces s.Text because WM_PAINT must draw what was measured.
    s.Text = FitMessageText(dc, s.Text, textRoom);
    DrawText(dc, s.Text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  // Short text is centred beside the icon: 16 pixels high, it starts at 12 + (32 - 16) / 2 = 20.
  s.TextRect = {textLeft, margin + (icon && tr.Height() < 32 ? (32 - tr.Height()) / 2 : 0),
                textLeft + tr.Width(), 0};
  s.TextRect.Bottom = s.TextRect.Top + tr.Height();
  // Three buttons take 3 * 75 + 2 * 6 = 237 pixels.
  const int buttonsWidth = int(ids.size()) * bw + int(ids.size() - 1) * gap;
  int clientW = std::max(textLeft + tr.Width() + margin, buttonsWidth + 2 * margin);
  const int bodyH = std::max(s.TextRect.Bottom, icon ? margin + 32 : 0);
  const int clientH = bodyH + margin + bh + margin;
  const std::string title = caption ? std::string(caption) : PlatformText(platformtext::SMsgDlgError);
  RECT wr{0, 0, clientW, clientH};
  AdjustWindowRectEx(&wr, style, FALSE, ex);
  // Wide enough for its own title: a short message under a long title; a
  // title wider than the work area is the window manager's to cut.
  if (const int more = std::min(CaptionFitWidth(title), work.Width()) - wr.Width(); more > 0) {
    // The client width grows by the same amount, as the button row is centred in it below.
    clientW += more;
    wr.Right += more;
  }
  RECT around = work;
  // The top-level ancestor is what gets centred on and disabled, even if owner is a child control.
  HWND root = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
  if (root) GetWindowRect(root, &around);
  // Centred on its owner, but never past the work area's edges.
  const int x = std::max(work.Left, std::min(around.Left + (around.Width() - wr.Width()) / 2, work.Right - wr.Width()));
  const int y =
      std::max(work.Top, std::min(around.Top + (around.Height() - wr.Height()) / 2, work.Bottom - wr.Height()));
  HWND box = CreateWindowEx(ex, kBoxClass, title.c_str(), style, x, y, wr.Width(), wr.Height(), root,
                            nullptr, nullptr, nullptr);
  if (!box) {
    DeleteObject(s.Font);
    return 0;
  }
  SetWindowLongPtr(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
  // The default button is stored as an index from bit 8 up: MB_DEFBUTTON3 gives 2, which a lone OK
  // clamps to 0.
  const int defIndex = std::min(int((type & MB_DEFMASK) >> 8), int(ids.size()) - 1);
  int bx = (clientW - buttonsWidth) / 2;
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string label = Label(ids[i]);
    // The menu argument carries the child id, read back through GWLP_ID as the answer.
    HWND b = CreateWindowEx(0, kButtonClass, label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, bx,
                            bodyH + margin, bw, bh, box, reinterpret_cast<HMENU>(uintptr_t(ids[i])), nullptr, nullptr);
    auto* bs = new ButtonState;
    bs->Label = label;
    bs->Default = int(i) == defIndex;
    SetWindowLongPtr(b, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(bs));
    s.Buttons.push_back(b);
    bx += bw + gap;
  }

  // An owner that was already disabled, perhaps by another modal window, must stay so afterwards.
  const bool disableOwner = root && IsWindowEnabled(root);
  if (disableOwner) EnableWindow(root, FALSE);
  ShowWindow(box, SW_SHOW);
  SetFocus(s.Buttons[size_t(defIndex)]);
  MSG m;
  // IsWindow ends the loop when the box is destroyed without an answer.
  while (!s.Done && IsWindow(box)) {
    // A box without a CancelId then answers its first id, which is Abort for Abort, Retry, Ignore.
    if (!GetModalMessage(&m)) {
      // The program ends: never with a Yes nobody gave.
      s.Result = s.CancelId ? s.CancelId : ids.front();
      break;
    }
    // A handled key skips TranslateMessage, so it makes no character message.
    if (DialogKey(box, s, m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Enabled before the box goes, since a disabled window could not take the activation back.
  if (disableOwner) EnableWindow(root, TRUE);
  if (IsWindow(box)) {
    // Messages sent during destruction must not reach s, so they find null instead.
    SetWindowLongPtr(box, GWLP_USERDATA, 0);
    DestroyWindow(box);
  }
  if (root && IsWindow(root)) SetActiveWindow(root);
  DeleteObject(s.Font);
  return s.Result;
}

}  // namespace win
