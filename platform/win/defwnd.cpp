// DefWindowProc: the default handling the code above relies on, and the
// modal move and size loop behind SC_MOVE and SC_SIZE.
#include <algorithm>
#include <cstring>

#include "platform/gdi/syscolors.h"
#include "platform/win/internal.h"

namespace win {

using namespace detail;

namespace {

// The lock covers the lookup alone. The returned reference keeps the object alive afterwards, but
// its fields can still change, so callers lock again to read those that must agree with each
// other.
WindowPtr Get(HWND hwnd) {
  Lock lock;
  return Find(hwnd);
}

// Null for a top-level window as well as for an unknown handle, so the callers below use it as the
// test for whether there is a parent to ask.
HWND ParentOfChild(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && w->IsChildWindow() ? w->Parent->Handle : nullptr;
}

// A new caption or activation state changes the frame only: it is drawn at
// once, and the client keeps its pixels instead of painting again. A frame
// still waiting for its first paint gets the new state then.
void RedrawFrameNow(HWND hwnd) {
  {
    // The lock ends with this block, before the message is sent: the window may belong to another
    // thread, whose procedure needs the lock to answer.
    Lock lock;
    Window* w = FindRaw(hwnd);
    if (!w || w->NcPaint) return;
  }
  if (IsWindowVisible(hwnd)) SendMessage(hwnd, WM_NCPAINT, 1, 0);
}

// Converts a screen rectangle to the coordinates SetWindowPos takes.
RECT ToParent(HWND hwnd, RECT r) {
  // Child windows are placed relative to the parent's client area. With that area at 100,50 on the
  // screen, a rectangle starting at 130,90 becomes one starting at 30,40. Top-level rectangles
  // stay as they are.
  if (HWND p = ParentOfChild(hwnd)) {
    POINT o{0, 0};
    ClientToScreen(p, &o);
    r.Offset(-o.X, -o.Y);
  }
  return r;
}

void MoveSizeLoop(HWND hwnd, WPARAM cmd, LPARAM pressPt) {
  // The low four bits of the command carry extra data, here the edge being dragged, and must be
  // masked off before comparing.
  const bool move = (cmd & 0xFFF0) == SC_MOVE;
  const UINT edge = UINT(cmd & 0x0F);
  // Measured from the press and each move message's own point: the cursor
  // may already be further on when input was queued ahead.
  const POINT start = MAKEPOINT(pressPt);
  RECT orig;
  GetWindowRect(hwnd, &orig);
  SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  SetCapture(hwnd);
  MSG m;
  RECT cur = orig;
  // Messages dispatched in the loop can destroy the window or move the capture elsewhere, and
  // either one ends the drag.
  while (IsWindow(hwnd) && GetCapture() == hwnd) {
    if (!GetModalMessage(&m)) break;
    // Input queued before the capture was taken arrives as non-client
    // messages of the frame; it belongs to the drag all the same.
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      const POINT p = m.pt;
      const int dx = p.X - start.X, dy = p.Y - start.Y;
      // Each step starts from the original rectangle, not the last one, so clamping does not add
      // up. Dragging the right edge of 100 to 300 by -250 gives 101, and moving back by 200 gives
      // 250 again.
      RECT r = orig;
      if (move) {
        r.Offset(dx, dy);
        // The window may change the rectangle through the pointer, so it is compared and applied
        // after this call.
        SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
      } else {
        if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT)
          r.Left = std::min(r.Left + dx, r.Right - 1);
        if (edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT)
          r.Right = std::max(r.Right + dx, r.Left + 1);
        if (edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT)
          r.Top = std::min(r.Top + dy, r.Bottom - 1);
        if (edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT)
          r.Bottom = std::max(r.Bottom + dy, r.Top + 1);
        SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
      }
      // Skips moves that change nothing, such as when the window's own handler holds the rectangle
      // in place.
      if (r != cur) {
        cur = r;
        RECT pr = ToParent(hwnd, r);
        SetWindowPos(hwnd, nullptr, pr.Left, pr.Top, pr.Width(), pr.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | (move ? SWP_NOSIZE : 0u));
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) break;
    // Escape puts back the original place and size. Both are passed, so this serves moving and
    // sizing alike.
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      RECT pr = ToParent(hwnd, orig);
      SetWindowPos(hwnd, nullptr, pr.Left, pr.Top, pr.Width(), pr.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // The capture may already belong to another window, which must keep it.
  if (GetCapture() == hwnd) ReleaseCapture();
  if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

// Waits for the button to come up over the same caption button.
bool TrackCaptionButton(HWND hwnd, LRESULT hit) {
  SetCapture(hwnd);
  bool inside = true;
  MSG m;
  while (IsWindow(hwnd) && GetCapture() == hwnd) {
    if (!GetModalMessage(&m)) break;
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      // The hit test is repeated where the cursor is now, so sliding off the button before letting
      // go cancels the command.
      POINT p;
      GetCursorPos(&p);
      inside = SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y)) == hit;
      break;
    }
    // Moves are swallowed here, so the window does not see them as ordinary mouse input while the
    // button is held.
    if (m.message == WM_MOUSEMOVE) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  return inside && IsWindow(hwnd);
}

// The low four bits are masked off because NcLeftButtonDown puts the hit code or edge there.
// MoveSizeLoop gets the unmasked value, as it still needs the edge.
LRESULT SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (wParam & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: MoveSizeLoop(hwnd, wParam, lParam); return 0;
    case SC_CLOSE: SendMessage(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_HSCROLL:
    case SC_VSCROLL:
      TrackWindowScrollBar(hwnd, (wParam & 0xFFF0) == SC_HSCROLL ? SB_HORZ : SB_VERT, MAKEPOINT(lParam));
      return 0;
    default: return 0;
  }
}

// Null means the hit code is no sizing edge, and SetCursorFor then falls back to the arrow.
HCURSOR SizeCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTSIZE: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return nullptr;
  }
}

// The WMSZ codes start at 1, which leaves 0 free to mean no edge; NcLeftButtonDown relies on that
// to tell sizing from other hits.
WPARAM SizeEdge(LRESULT hit) {
  switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT:
    case HTSIZE: return WMSZ_BOTTOMRIGHT;
    default: return 0;
  }
}

void PrintWindowInto(HWND hwnd, HDC dc, LPARAM flags) {
  WindowPtr w = Get(hwnd);
  if (!w) return;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return;
  RECT client;
  {
    Lock lock;
    client = w->Client;
  }
  if (flags & PRF_NONCLIENT) DrawDefaultFrame(hwnd, dc, w->NcActive);
  POINT old;
  // Moves the origin to the client area, so the window and its children draw in client
  // coordinates. The old origin is put back at the end.
  OffsetViewportOrgEx(dc, client.Left, client.Top, &old);
  if (flags & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  if (flags & PRF_CLIENT) SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  if (flags & PRF_CHILDREN) {
    std::vector<std::pair<HWND, POINT>> kids;
    {
      Lock lock;
      // Walked from the back, so the first child in the list is drawn last and ends up on top.
      // Handles and positions are copied, because the messages below are sent without the lock and
      // may change the list.
      for (auto it = w->Children.rbegin(); it != w->Children.rend(); ++it)
        if ((*it)->Style & WS_VISIBLE) kids.push_back({(*it)->Handle, (*it)->Rect.TopLeft()});
    }
    for (auto& [k, pos] : kids) {
      POINT o2;
      OffsetViewportOrgEx(dc, pos.X, pos.Y, &o2);
      // A child's rectangle includes its frame, so the frame is asked for even if the caller left
      // it out. The default handling of this message comes back here for the child's own children.
      SendMessage(k, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags | PRF_NONCLIENT);
      SetViewportOrgEx(dc, o2.X, o2.Y, nullptr);
    }
  }
  SetViewportOrgEx(dc, old.X, old.Y, nullptr);
}

// ---------------------------------------------------------------- the handlers

// What a message's default handling needs: the window is known to be alive.
struct Call {
  HWND hwnd;
  // Refers to the pointer held by DefWindowProc, so a Call must not be kept beyond the handler.
  const WindowPtr& w;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

LRESULT NcCreate(const Call& c) {
  auto* cs = reinterpret_cast<CREATESTRUCT*>(c.lParam);
  // A name that is really a small integer must not be read as a string.
  if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) {
    Lock lock;
    c.w->Text = cs->lpszName;
  }
  return TRUE;
}

LRESULT NcCalcSize(const Call& c) {
  Lock lock;
  RECT m = FrameMetrics(c.w->Style, c.w->ExStyle);
  // With a non-zero wParam the rectangle is the first one in a larger structure, otherwise lParam
  // points to it directly.
  RECT* r = c.wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam)->rgrc[0] : reinterpret_cast<RECT*>(c.lParam);
  if (!r) return 0;
  r->Left += m.Left;
  r->Top += m.Top;
  // A window smaller than its frame gets an empty client area, not a negative one: 0 to 100 with
  // margins of 60 on both sides gives 60 to 60.
  r->Right = std::max(r->Left, r->Right - m.Right);
  r->Bottom = std::max(r->Top, r->Bottom - m.Bottom);
  return 0;
}

LRESULT NcHitTest(const Call& c) {
  Lock lock;
  // The point arrives in screen coordinates and is made relative to the window. The signed macros
  // keep points left of or above the screen origin negative.
  POINT o = ScreenOrigin(c.w.get());
  return DefaultHitTest(c.w.get(), {GET_X_LPARAM(c.lParam) - o.X, GET_Y_LPARAM(c.lParam) - o.Y});
}

LRESULT NcPaint(const Call& c) {
  HDC dc = GetWindowDC(c.hwnd);
  DrawDefaultFrame(c.hwnd, dc, c.w->NcActive);
  ReleaseDC(c.hwnd, dc);
  return 0;
}

LRESULT NcActivate(const Call& c) {
  bool repaint;
  {
    Lock lock;
    // Compared before the new state is stored. WS_CAPTION consists of two bits, so both must be
    // set; a plain border alone does not count.
    repaint = c.w->NcActive != (c.wParam != 0) && (c.w->Style & WS_CAPTION) == WS_CAPTION;
    c.w->NcActive = c.wParam != 0;
  }
  if (repaint) RedrawFrameNow(c.hwnd);
  return TRUE;
}

LRESULT Paint(const Call& c) {
  PAINTSTRUCT ps;
  // Beginning and ending the paint marks the area as painted even though nothing is drawn;
  // otherwise the message would keep coming.
  if (BeginPaint(c.hwnd, &ps)) EndPaint(c.hwnd, &ps);
  return 0;
}

LRESULT EraseBackground(const Call& c) {
  HBRUSH brush;
  {
    Lock lock;
    brush = c.w->Class ? c.w->Class->Background : nullptr;
  }
  // The answer 0 says that the background was not erased.
  if (!brush) return 0;
  RECT r;
  GetClientRect(c.hwnd, &r);
  FillRect(reinterpret_cast<HDC>(c.wParam), &r, brush);
  return 1;
}

LRESULT Print(const Call& c) {
  PrintWindowInto(c.hwnd, reinterpret_cast<HDC>(c.wParam), c.lParam);
  return 0;
}

LRESULT SetText(const Call& c) {
  {
    Lock lock;
    c.w->Text = c.lParam ? reinterpret_cast<const char*>(c.lParam) : "";
    if (c.w->IsTopLevel()) NativeStateChanged(c.w.get());
  }
  // Drawn after the lock is released, since redrawing the frame sends a message.
  if ((c.w->Style & WS_CAPTION) == WS_CAPTION) RedrawFrameNow(c.hwnd);
  return TRUE;
}

LRESULT GetText(const Call& c) {
  auto* buf = reinterpret_cast<char*>(c.lParam);
  if (!buf || c.wParam == 0) return 0;
  std::string t;
  {
    Lock lock;
    t = c.w->Text;
  }
  // The buffer size includes the closing zero. The loop below backs out of a split UTF-8
  // character: "aé" is three bytes, so a buffer of 3 allows 2, which would cut the second letter,
  // and just "a" is copied.
  size_t n = std::min(t.size(), size_t(c.wParam) - 1);
  while (n > 0 && n < t.size() && (uint8_t(t[n]) & 0xC0) == 0x80) --n;  // whole characters only
  std::memcpy(buf, t.data(), n);
  buf[n] = 0;
  return LRESULT(n);
}

// Counts bytes without the closing zero, so a buffer needs one more than this.
LRESULT GetTextLength(const Call& c) {
  Lock lock;
  return LRESULT(c.w->Text.size());
}

LRESULT SetRedraw(const Call& c) {
  // As on the platform: drawing is switched off by hiding the window from
  // painting without hiding it from the screen.
  Lock lock;
  // Changes the style bit directly, without ShowWindow. Nothing is invalidated when drawing comes
  // back on, so the caller asks for the repaint.
  if (c.wParam)
    c.w->Style |= WS_VISIBLE;
  else
    c.w->Style &= ~WS_VISIBLE;
  return 0;
}

LRESULT SetCursorFor(const Call& c) {
  // The cast through SHORT keeps negative codes: HTERROR is -2 and arrives as 0xFFFE, which would
  // otherwise read as 65534.
  const LRESULT hit = LRESULT(SHORT(LOWORD(uintptr_t(c.lParam))));
  if (HWND p = ParentOfChild(c.hwnd))
    if (SendMessage(p, WM_SETCURSOR, c.wParam, c.lParam)) return TRUE;
  if (hit == HTCLIENT) {
    HCURSOR cursor;
    {
      Lock lock;
      cursor = c.w->Class ? c.w->Class->Cursor : nullptr;
    }
    if (cursor) SetCursor(cursor);
    return cursor ? TRUE : FALSE;
  }
  if (hit == HTERROR) {
    // The high word is the mouse message behind this one. The beep is for button presses, so
    // merely moving over a disabled window stays silent.
    UINT m = HIWORD(uintptr_t(c.lParam));
    if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN) MessageBeep(0);
    return FALSE;
  }
  if (HCURSOR cursor = SizeCursor(hit)) {
    SetCursor(cursor);
    return TRUE;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return TRUE;
}

LRESULT MouseActivate(const Call& c) {
  if (HWND p = ParentOfChild(c.hwnd)) {
    // A non-zero answer from the parent decides; 0 leaves the choice to this window's own style.
    LRESULT r = SendMessage(p, WM_MOUSEACTIVATE, c.wParam, c.lParam);
    if (r) return r;
  }
  return (c.w->ExStyle & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
}

// Wheel, help and context menu go up to the parent of a child window.
LRESULT ForwardToParent(const Call& c) {
  // If the parent leaves the message to the default handling too, it climbs on until a top-level
  // window answers 0.
  if (HWND p = ParentOfChild(c.hwnd)) return SendMessage(p, c.msg, c.wParam, c.lParam);
  return 0;
}

LRESULT Activate(const Call& c) {
  // The high word is set for a minimised window, which gets no focus. Focus already inside the
  // window stays where it is.
  if (LOWORD(c.wParam) != WA_INACTIVE && !HIWORD(c.wParam)) {
    HWND f = GetFocus();
    if (!f || (f != c.hwnd && !IsChild(c.hwnd, f))) SetFocus(c.hwnd);
  }
  return 0;
}

LRESULT WindowPosChanging(const Call& c) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(c.lParam);
  const WindowPtr& w = c.w;
  if (wp && !(wp->flags & SWP_NOSIZE) && w->IsTopLevel() && (w->Style & WS_THICKFRAME) &&
      !(w->Style & (WS_MAXIMIZE | WS_MINIMIZE))) {
    MINMAXINFO mmi;
    SIZE s = ScreenSizeNow();
    mmi.ptMaxSize = {s.cx, s.cy};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    // The window may change the limits before they are applied.
    SendMessage(c.hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // std::clamp needs its lower limit not to exceed the upper. If the window sets a minimum of
    // 500 and a maximum of 400, the maximum wins and the width becomes 400.
    wp->cx = std::clamp(wp->cx, std::min(mmi.ptMinTrackSize.X, mmi.ptMaxTrackSize.X), mmi.ptMaxTrackSize.X);
    wp->cy = std::clamp(wp->cy, std::min(mmi.ptMinTrackSize.Y, mmi.ptMaxTrackSize.Y), mmi.ptMaxTrackSize.Y);
  }
  return 0;
}

LRESULT WindowPosChanged(const Call& c) {
  auto* wp = reinterpret_cast<WINDOWPOS*>(c.lParam);
  if (!wp) return 0;
  RECT rect, client;
  DWORD style;
  {
    Lock lock;
    // Copied before sending, so WM_MOVE and WM_SIZE describe the same state even if the first
    // handler moves the window again. A window that handles this message without passing it on
    // gets neither from here.
    rect = c.w->Rect;
    client = c.w->Client;
    style = c.w->Style;
  }
  if (!(wp->flags & SWP_NOCLIENTMOVE))
    SendMessage(c.hwnd, WM_MOVE, 0, MAKELPARAM(rect.Left + client.Left, rect.Top + client.Top));
  if (!(wp->flags & SWP_NOCLIENTSIZE)) {
    WPARAM kind = (style & WS_MINIMIZE) ? SIZE_MINIMIZED : (style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(c.hwnd, WM_SIZE, kind, MAKELPARAM(client.Width(), client.Height()));
  }
  return 0;
}

// Presses on the frame become WM_SYSCOMMAND messages sent to the window itself, so its procedure
// can change or refuse the action before SysCommand carries it out.
LRESULT NcLeftButtonDown(const Call& c) {
  const HWND hwnd = c.hwnd;
  const LRESULT hit = LRESULT(c.wParam);
  if (hit == HTCAPTION) {
    if (!(c.w->ExStyle & WS_EX_NOACTIVATE) && c.w->IsTopLevel()) SetActiveWindow(hwnd);
    SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, c.lParam);
  } else if (WPARAM edge = SizeEdge(hit); edge) {
    // The hit code decides, not the style: a frameless floating bar
    // answers the edge codes itself and is sized like a framed window.
    SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | edge, c.lParam);
  } else if (hit == HTHSCROLL || hit == HTVSCROLL) {
    SendMessage(hwnd, WM_SYSCOMMAND, (hit == HTHSCROLL ? SC_HSCROLL : SC_VSCROLL) | WPARAM(hit), c.lParam);
  } else if (hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON) {
    // Runs until the mouse button is released, so the state for the maximise button is read
    // afterwards.
    if (TrackCaptionButton(hwnd, hit)) {
      WPARAM cmd = hit == HTCLOSE       ? SC_CLOSE
                   : hit == HTMINBUTTON ? SC_MINIMIZE
                                        : (IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE);
      SendMessage(hwnd, WM_SYSCOMMAND, cmd, c.lParam);
    }
  }
  return 0;
}

LRESULT NcLeftButtonDoubleClick(const Call& c) {
  // A second quick press on a scroll bar is just another press.
  if (c.wParam == WPARAM(HTHSCROLL) || c.wParam == WPARAM(HTVSCROLL))
    return DefWindowProc(c.hwnd, WM_NCLBUTTONDOWN, c.wParam, c.lParam);
  if (c.wParam == HTCAPTION && (c.w->Style & WS_MAXIMIZEBOX))
    SendMessage(c.hwnd, WM_SYSCOMMAND, IsZoomed(c.hwnd) ? SC_RESTORE : SC_MAXIMIZE, c.lParam);
  return 0;
}

LRESULT SystemCommand(const Call& c) { return SysCommand(c.hwnd, c.wParam, c.lParam); }

LRESULT SysKeyDown(const Call& c) {
  // 0x2000 in the high word is bit 29 of lParam, set while Alt is held. The command is posted, so
  // the key message is finished before the window closes.
  if (c.wParam == VK_F4 && c.w->IsTopLevel() && (HIWORD(uintptr_t(c.lParam)) & 0x2000))
    PostMessage(c.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

LRESULT Close(const Call& c) {
  // Closing destroys the window unless its procedure handles WM_CLOSE itself, which is where it
  // can ask the user or refuse.
  DestroyWindow(c.hwnd);
  return 0;
}

LRESULT CancelMode(const Call& c) {
  if (GetCapture() == c.hwnd) ReleaseCapture();
  return 0;
}

// Control colours: text in the window text colour on the given background.
LRESULT ControlColours(const Call& c, int background) {
  // The control draws with this device context after the answer, so the colours set here stay in
  // force, and the returned brush fills its background.
  SetTextColor(reinterpret_cast<HDC>(c.wParam), GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(reinterpret_cast<HDC>(c.wParam), GetSysColor(background));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}
LRESULT FaceColours(const Call& c) { return ControlColours(c, COLOR_3DFACE); }
LRESULT WindowColours(const Call& c) { return ControlColours(c, COLOR_WINDOW); }
LRESULT ScrollBarColours(const Call&) { return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR)); }

LRESULT Allow(const Call&) { return TRUE; }

struct Handler {
  UINT msg;
  LRESULT (*handle)(const Call&);
};

// Every message not here (WM_GETDLGCODE, WM_GETICON, WM_GETOBJECT, WM_GETFONT
// among them) answers 0.
constexpr Handler kHandlers[] = {
    {WM_NCCREATE, NcCreate},
    {WM_NCCALCSIZE, NcCalcSize},
    {WM_NCHITTEST, NcHitTest},
    {WM_NCPAINT, NcPaint},
    {WM_NCACTIVATE, NcActivate},
    {WM_PAINT, Paint},
    {WM_ERASEBKGND, EraseBackground},
    {WM_PRINT, Print},
    {WM_SETTEXT, SetText},
    {WM_GETTEXT, GetText},
    {WM_GETTEXTLENGTH, GetTextLength},
    {WM_SETREDRAW, SetRedraw},
    {WM_SETCURSOR, SetCursorFor},
    {WM_MOUSEACTIVATE, MouseActivate},
    {WM_MOUSEWHEEL, ForwardToParent},
    {WM_MOUSEHWHEEL, ForwardToParent},
    {WM_HELP, ForwardToParent},
    {WM_CONTEXTMENU, ForwardToParent},
    {WM_ACTIVATE, Activate},
    {WM_WINDOWPOSCHANGING, WindowPosChanging},
    {WM_WINDOWPOSCHANGED, WindowPosChanged},
    {WM_NCLBUTTONDOWN, NcLeftButtonDown},
    {WM_NCLBUTTONDBLCLK, NcLeftButtonDoubleClick},
    {WM_SYSCOMMAND, SystemCommand},
    {WM_SYSKEYDOWN, SysKeyDown},
    {WM_CLOSE, Close},
    {WM_CANCELMODE, CancelMode},
    {WM_CTLCOLORMSGBOX, FaceColours},
    {WM_CTLCOLORBTN, FaceColours},
    {WM_CTLCOLORDLG, FaceColours},
    {WM_CTLCOLORSTATIC, FaceColours},
    {WM_CTLCOLOREDIT, WindowColours},
    {WM_CTLCOLORLISTBOX, WindowColours},
    {WM_CTLCOLORSCROLLBAR, ScrollBarColours},
    {WM_QUERYENDSESSION, Allow},
    {WM_QUERYOPEN, Allow},
};

}  // namespace

// Holds a reference for the whole call, so a handler can still use the window object after its
// handle is destroyed. The user lock is not held here; handlers take it for short stretches and
// send messages outside it.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = Get(hwnd);
  if (!w) return 0;
  for (const Handler& h : kHandlers)
    if (h.msg == msg) return h.handle(Call{hwnd, w, msg, wParam, lParam});
  return 0;
}

}  // namespace win
