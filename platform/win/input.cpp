// Input: routing the backend's mouse and keyboard events to windows, key
// state, capture, mouse tracking, focus and activation.
#include <algorithm>
#include <cstdlib>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/text.h"
#include "platform/win/internal.h"

namespace win {
namespace detail {

namespace {

// Indexed by button number: 0 left, 1 right, 2 middle, 3 and 4 the X buttons. The X buttons share
// one message and are told apart by 1 or 2 in the high word of wParam. The code that uses this
// table relies on the message numbering: down + 1 is the release and down + 2 the double click.
constexpr UINT kButtonDown[5] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN, WM_XBUTTONDOWN};
// Must stay in the same order as kButtonDown, since one index picks from both tables.
constexpr UINT kButtonVk[5] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2};

// The client range takes in the wheel messages too, so callers that treat the wheel apart must
// test for it themselves.
bool IsMouseMessage(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK);
}
// Double clicks count as presses, because the second press of a pair arrives as a double-click
// message with no plain button-down before it.
bool IsButtonDown(UINT m) {
  switch (m) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: case WM_XBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_XBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN: case WM_NCXBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK: case WM_NCXBUTTONDBLCLK:
      return true;
    default: return false;
  }
}

// A key going down or up; not the characters it makes.
bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// Messages carry the generic code and the key arrays hold the sided ones as well; SidedVk goes the
// other way.
UINT GenericVk(UINT vk) {
  switch (vk) {
    case VK_LSHIFT: case VK_RSHIFT: return VK_SHIFT;
    case VK_LCONTROL: case VK_RCONTROL: return VK_CONTROL;
    case VK_LMENU: case VK_RMENU: return VK_MENU;
    default: return vk;
  }
}

// Bit 0x80 means held and bit 0x01 is the toggle. From 0x00, a press gives 0x81, the release 0x01,
// the next press 0x80 and its release 0x00. A repeated down finds 0x80 already set and leaves the
// toggle alone.
void SetKey(BYTE* keys, UINT vk, bool down) {
  vk &= 0xFF;
  if (down) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;  // the toggle flips on each new press
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= 0x7F;
  }
}

// Updates a key and, for sided modifiers, the generic key from both sides.
void SetKeyBoth(BYTE* keys, UINT vk, bool down) {
  SetKey(keys, vk, down);
  UINT g = GenericVk(vk);
  if (g == vk) return;
  UINT l = g == VK_SHIFT ? VK_LSHIFT : g == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
  // The right-hand code directly follows the left-hand one, hence l + 1. With both Shift keys
  // held, letting one go still leaves VK_SHIFT down.
  bool any = (keys[l] & 0x80) || (keys[l + 1] & 0x80);
  SetKey(keys, g, any);
}

// Works on either key array: AsyncKeys gives the state as events arrive, Keys the state as of the
// messages already taken.
WPARAM FlagsFrom(const BYTE* keys) {
  WPARAM f = 0;
  if (keys[VK_LBUTTON] & 0x80) f |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) f |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) f |= MK_MBUTTON;
  if (keys[VK_XBUTTON1] & 0x80) f |= MK_XBUTTON1;
  if (keys[VK_XBUTTON2] & 0x80) f |= MK_XBUTTON2;
  if (keys[VK_SHIFT] & 0x80) f |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) f |= MK_CONTROL;
  return f;
}

// Alt rides along with the MK_ flags of a key event (as seen when it happened).
constexpr WPARAM kAltFlag = 0x10000;

// Zero until SetDisplayThread is called; input with no window then goes to the main thread.
TThreadID g_displayThread = 0;

// Finds the queue of the window's thread, then that of the display thread or the main thread, and
// last the caller's own. A stale or null handle therefore still yields a place for the event.
QueuePtr QueueForWindow(HWND hwnd) {
  if (Window* w = FindRaw(hwnd)) {
    if (QueuePtr q = QueueOf(w->Thread)) return q;
  }
  TThreadID t = g_displayThread ? g_displayThread : TThread::MainThreadID();
  if (QueuePtr q = QueueOf(t)) return q;
  return CurrentQueue();
}

// WasDown is read before the key state changes, so a first press is not taken for a repeat.
bool IsKeyRepeat(const RawInput& r) { return r.What == RawInput::Key && r.Down && r.WasDown; }

// Adds an event to the raw queue, merging where nothing is lost by it. The raw queue is shared
// between threads and guarded by q->M; the wake comes after that lock is released, so the woken
// thread does not run straight into it.
void Enqueue(const QueuePtr& q, RawInput r) {
  {
    std::lock_guard lk(q->M);
    // Looks at the last entry alone, so a move is not merged across a click: move, press, move,
    // move becomes move, press, move, and the press keeps its place on the path.
    if (r.What == RawInput::MouseMove && !q->Raw.empty() && q->Raw.back().What == RawInput::MouseMove) {
      q->Raw.back() = r;  // moves coalesce, as on the platform
    } else if (IsKeyRepeat(r) && !q->Raw.empty() && IsKeyRepeat(q->Raw.back()) && q->Raw.back().Vk == r.Vk) {
      // A held key's repeats that the program has not taken yet fold into
      // one, counted in the message as on the platform: a program busy with
      // each (a picture loading) takes one step per turn of its loop.
      RawInput& last = q->Raw.back();
      // The count ends up in the low 16 bits of lParam, so it stops at 0xFFFF instead of wrapping.
      // Waiting counts of 2 and 1 give 3.
      const WORD count = WORD(std::min(int(last.Repeat) + int(r.Repeat), 0xFFFF));
      // The newer event replaces the older one, so its time and flags are what the message shows;
      // the summed count was worked out first because this overwrites it.
      last = std::move(r);
      last.Repeat = count;
    } else {
      if (r.What == RawInput::Key && !r.Down)
        // Let go, the key stops: repeats still waiting would carry the
        // program on past where the user stopped it.
        std::erase_if(q->Raw, [&](const RawInput& e) { return IsKeyRepeat(e) && e.Vk == r.Vk; });
      // A full queue drops the new event. Merged moves and repeats take no extra slot, so they
      // still get in.
      if (q->Raw.size() < MESSAGE_QUEUE_LIMIT) q->Raw.push_back(std::move(r));
    }
  }
  q->Wake();
}

// The focus window comes first, then the active one. Both handles may be stale, so each is looked
// up before use, and null means no window takes keys.
HWND KeyTarget() {
  InputState& in = Input();
  if (FindRaw(in.Focus)) return in.Focus;
  if (FindRaw(in.Active)) return in.Active;
  return nullptr;
}

// The event was queued for one thread, but the window it ends up with may belong to another. Such
// a message is posted to the owner's queue, so that a window gets its input on its own thread.
void PushCooked(const QueuePtr& q, const MSG& m) {
  Window* w = FindRaw(m.hwnd);
  if (w && w->Thread != q->Id) {
    PostToQueue(QueueOf(w->Thread), m);
    return;
  }
  q->Cooked.push_back(m);
}

// Ends a leave request once the mouse is outside the tracked area. With TME_NONCLIENT that area is
// the frame, so moving from the frame into the client area of the same window counts as leaving.
void LeaveTracking(HWND now, LRESULT hit) {
  InputState& in = Input();
  if (!in.TrackHwnd || !(in.TrackFlags & TME_LEAVE)) return;
  const bool nc = (in.TrackFlags & TME_NONCLIENT) != 0;
  const bool inside = now == in.TrackHwnd && (nc ? hit != HTCLIENT && hit != HTNOWHERE : hit == HTCLIENT);
  if (inside) return;
  HWND h = in.TrackHwnd;
  // The request is good for one leave: it is cleared here, along with a pending hover, and the
  // window must call TrackMouseEvent again for another.
  in.TrackHwnd = nullptr;
  in.TrackFlags = 0;
  in.HoverArmed = false;
  PostMessage(h, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Turns one raw mouse event into a message. The target and hit code are worked out now, not when
// the event arrived, so a capture or window change made by an earlier message already applies.
void CookMouse(const QueuePtr& q, const RawInput& r) {
  InputState& in = Input();
  const POINT pt = r.Pt;
  MSG m;
  m.time = r.Time;
  m.pt = pt;
  if (r.What == RawInput::Wheel) {
    // The wheel turns the window under the mouse when that is in the active
    // window, as the desktop scrolls what the user points at; otherwise, and
    // while the mouse is captured, the focus window's.
    HWND t = KeyTarget();
    if (!FindRaw(in.Capture) && FindRaw(in.Active))
      if (Window* under = DeepestAt(Desktop(), {0, 0}, pt, true, q->Id)) {
        Window* top = TopLevelOf(under);
        if (under->Thread == q->Id && top && top->Handle == in.Active && IsEnabledWindow(top)) t = under->Handle;
      }
    if (!t) return;
    m.hwnd = t;
    m.message = r.Horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
    // The delta sits in the high word with its sign kept: -120 becomes 0xFF88. The position in
    // lParam is in screen coordinates, unlike that of client button and move messages.
    m.wParam = MAKEWPARAM(WORD(r.KeyFlags), WORD(SHORT(r.Delta)));
    m.lParam = MAKELPARAM(pt.X, pt.Y);
    // lPrivate carries the hit code to PrepareInputMessage, so wheel messages need one too, or a
    // stale value would be read there.
    m.lPrivate = DWORD(HTCLIENT);
    PushCooked(q, m);
    return;
  }
  WindowPtr target;
  // With capture this value stands: no hit test is made and the window gets client messages even
  // when the pointer is outside it.
  LRESULT hit = HTCLIENT;
  if (WindowPtr cap = Find(in.Capture)) {
    target = cap;
  } else {
    Window* w = DeepestAt(Desktop(), {0, 0}, pt, true, q->Id);
    if (w) {
      target = Ref(w);
      // WM_NCHITTEST runs the window's own code, which may destroy it; target holds a reference so
      // that Dead can still be read afterwards. A window of another thread gets the default test
      // on window-relative coordinates, with no message sent.
      hit = w->Thread == q->Id ? SendMessage(w->Handle, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y))
                               : DefaultHitTest(w, {pt.X - ScreenOrigin(w).X, pt.Y - ScreenOrigin(w).Y});
      if (target->Dead) return;
      // A window under a disabled top-level window still gets its message queued, marked HTERROR;
      // PrepareInputMessage later gives it WM_SETCURSOR on a press and drops it.
      if (!IsEnabledWindow(TopLevelOf(target.get()))) hit = HTERROR;
    }
  }
  // Must come before the early return below, so that moving off every window also produces the
  // leave.
  LeaveTracking(target ? target->Handle : nullptr, hit);
  if (!target || hit == HTNOWHERE) {
    in.MouseWindow = nullptr;
    return;
  }
  // TrackMouseEvent compares against these two to tell whether the mouse is already in the area
  // asked for.
  in.MouseWindow = target->Handle;
  in.MouseHit = hit;
  // Small jitter does not restart the hover wait: a shift of 2 on either axis is ignored, 3 starts
  // the time again from the new point.
  if (in.HoverArmed && (std::abs(pt.X - in.HoverPt.X) > 2 || std::abs(pt.Y - in.HoverPt.Y) > 2)) {
    in.HoverPt = pt;
    in.HoverStart = Now();
  }
  const bool client = hit == HTCLIENT;
  m.hwnd = target->Handle;
  m.lPrivate = DWORD(hit);
  if (r.What == RawInput::MouseMove) {
    m.message = client ? WM_MOUSEMOVE : WM_NCMOUSEMOVE;
  } else {
    const int b = std::clamp(r.Button, 0, 4);
    // The release message is one above the press in the Win32 numbering.
    UINT msg = kButtonDown[b] + (r.Down ? 0 : 1);
    if (r.Down) {
      // Frame clicks double without CS_DBLCLKS; in the client area the window class has to ask for
      // it.
      const bool dblAllowed = !client || (target->Class && (target->Class->Style & CS_DBLCLKS));
      const int cx = GetSystemMetrics(SM_CXDOUBLECLK), cy = GetSystemMetrics(SM_CYDOUBLECLK);
      // LastWasDouble keeps a third quick press from forming another pair: four fast clicks give
      // single, double, single, double. The metrics are full widths centred on the first click, so
      // a width of 4 allows 2 to each side.
      const bool dbl = !in.LastWasDouble && in.LastClickHwnd == target->Handle && in.LastClickMsg == msg &&
                       r.Time - in.LastClickTime <= GetDoubleClickTime() &&
                       std::abs(pt.X - in.LastClickPt.X) <= cx / 2 && std::abs(pt.Y - in.LastClickPt.Y) <= cy / 2;
      in.LastClickHwnd = target->Handle;
      // Keeps the plain press message, before 2 is added for a double click, so that the next
      // press can be compared with it.
      in.LastClickMsg = msg;
      in.LastClickTime = r.Time;
      in.LastClickPt = pt;
      in.LastWasDouble = dbl && dblAllowed;
      if (dbl && dblAllowed) msg += 2;
    }
    // Client and frame messages run in the same order, so one offset maps them all: WM_RBUTTONUP,
    // 0x205, becomes WM_NCRBUTTONUP, 0xA5.
    if (!client) msg = msg - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
    m.message = msg;
  }
  if (client) {
    POINT o = ClientScreenOrigin(target.get());
    // The flags were captured with the event, so they describe the keys at the time of the click
    // even if it waited in the queue.
    WPARAM flags = r.KeyFlags;
    if (r.What == RawInput::MouseButton && r.Button >= 3) flags |= WPARAM(r.Button == 3 ? 1 : 2) << 16;
    m.wParam = flags;
    // Client coordinates are packed as 16-bit values and can be negative, for example while a
    // captured mouse is left of or above the window.
    m.lParam = MAKELPARAM(pt.X - o.X, pt.Y - o.Y);
  } else {
    // Frame messages put the hit code where client messages have the key flags, and keep screen
    // coordinates.
    m.wParam = WPARAM(hit);
    if (r.What == RawInput::MouseButton && r.Button >= 3) m.wParam |= WPARAM(r.Button == 3 ? 1 : 2) << 16;
    m.lParam = MAKELPARAM(pt.X, pt.Y);
  }
  PushCooked(q, m);
}

// Builds the key message for a raw key event: picks the target, chooses between the normal and the
// system form, and packs lParam in the Win32 layout.
void CookKey(const QueuePtr& q, const RawInput& r) {
  InputState& in = Input();
  const UINT vk = GenericVk(r.Vk);
  HWND target = KeyTarget();
  // kAltFlag reflects the state after the key was applied, so it is normally clear when Alt itself
  // is released; the last term of sys covers that case.
  const bool alt = (r.KeyFlags & kAltFlag) || (vk == VK_MENU && r.Down);
  const bool ctrl = (r.KeyFlags & MK_CONTROL) != 0;
  // Alt+F4 gives WM_SYSKEYDOWN, while Ctrl+Alt with a letter gives WM_KEYDOWN, which keeps AltGr
  // combinations out of the system keys. F10 is a system key even without Alt.
  bool sys = (alt && !ctrl) || vk == VK_F10 || (vk == VK_MENU && !r.Down && !ctrl);
  // With no focus window the active window gets the keys as system messages. Bit 29 stays clear
  // unless Alt is really held, which is how a receiver can tell the two apart.
  if (!FindRaw(in.Focus) && target) sys = true;
  MSG m;
  m.hwnd = target;
  m.message = r.Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  m.wParam = vk;
  // Bits 0-15 hold the repeat count, 16-23 the scan code, 24 extended, 29 Alt, 30 was down before,
  // 31 released. A first press with scan code 0x1E and count 1 is 0x001E0001; its release is
  // 0xC01E0001.
  LPARAM l = LPARAM(r.Repeat) | LPARAM((r.Scan & 0xFF) << 16);
  if (r.Extended) l |= LPARAM(1) << 24;
  if (sys && alt) l |= LPARAM(1) << 29;
  if (r.WasDown || !r.Down) l |= LPARAM(1) << 30;
  if (!r.Down) l |= LPARAM(1u) << 31;
  // Sign-extends from 32 bits, so a release has a negative lParam in 64-bit builds as well.
  m.lParam = LPARAM(int32_t(uint32_t(l)));
  m.time = r.Time;
  m.pt = in.Cursor;
  // The character travels with the key in lPrivate. PrepareInputMessage clears that field for
  // mouse messages but leaves it for keys.
  m.lPrivate = DWORD(r.Ch);
  PushCooked(q, m);
}

// Recovers the side that GenericVk removed. The two Shift keys differ by scan code, 0x36 being the
// right one; Control and Alt differ by the extended bit.
UINT SidedVk(const MSG& m) {
  const UINT scan = (UINT(m.lParam) >> 16) & 0xFF;
  const bool ext = (UINT(m.lParam) >> 24) & 1;
  switch (m.wParam) {
    case VK_SHIFT: return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return ext ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return ext ? VK_RMENU : VK_LMENU;
    default: return UINT(m.wParam);
  }
}

void SendActivateApp(bool active, HWND except) {
  // Handles are collected first because a handler may create, destroy or reorder windows, which
  // would break a walk over Children.
  std::vector<HWND> tops;
  for (Window* t : Desktop()->Children)
    if (!t->MessageOnly && t->Handle != except) tops.push_back(t->Handle);
  for (HWND h : tops) SendMessage(h, WM_ACTIVATEAPP, active ? TRUE : FALSE, 0);
}

}  // namespace

bool IsKeyRepeat(const MSG& m) {
  // Bit 30 is set on releases too, so the message has to be a key-down for the bit to mean a
  // repeat.
  return (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && (m.lParam & (LPARAM(1) << 30));
}

// The zero test keeps an id of 0 from matching while no display thread is set.
bool IsDisplayThreadId(TThreadID id) { return g_displayThread != 0 && id == g_displayThread; }
bool IsDisplayThread() { return IsDisplayThreadId(TThread::CurrentThreadID()); }
void SetDisplayThread(TThreadID id) { g_displayThread = id; }

// Uses the state as events arrive, which may be ahead of the messages the program has taken.
DWORD KeyFlagsNow() { return DWORD(FlagsFrom(Input().AsyncKeys)); }

// Moves events from Raw to Cooked until a message satisfies wanted or Raw is empty; without wanted
// it drains the queue. The result tells whether at least one raw event was handled, even if it
// produced no message.
bool CookRawInput(const QueuePtr& q, const std::function<bool(const MSG&)>& wanted) {
  bool cooked = false;
  for (;; cooked = true) {
    // One event at a time, and only until something the caller can take is
    // there: the messages it handles first (a press that starts a drag loop
    // and takes the capture) decide where the later events go.
    if (wanted && std::any_of(q->Cooked.begin(), q->Cooked.end(), wanted)) return cooked;
    RawInput r;
    {
      // The lock covers just taking the event out. Handling it can send messages and run window
      // code, which may queue more input on this same queue.
      std::lock_guard lk(q->M);
      if (q->Raw.empty()) return cooked;
      r = std::move(q->Raw.front());
      q->Raw.pop_front();
    }
    switch (r.What) {
      case RawInput::MouseMove:
      case RawInput::MouseButton:
      case RawInput::Wheel: CookMouse(q, r); break;
      case RawInput::Key: CookKey(q, r); break;
      case RawInput::Text: {
        HWND t = KeyTarget();
        // One WM_CHAR per UTF-16 unit, so a character beyond the basic plane arrives as two
        // messages, high surrogate first. The target is chosen once, so both halves go to the same
        // window.
        for (char16_t u : Utf8ToUtf16(r.Chars)) {
          MSG m;
          m.hwnd = t;
          m.message = WM_CHAR;
          m.wParam = u;
          m.lParam = 1;
          m.time = r.Time;
          m.pt = Input().Cursor;
          PushCooked(q, m);
        }
        break;
      }
      case RawInput::WindowMoved:
      case RawInput::WindowResized: {
        WindowPtr w = Find(r.Hwnd);
        if (!w || !w->IsTopLevel()) break;
        NativeWindowState st;
        if (!GetNativeWindowState(r.Hwnd, st)) break;
        const bool decorated = st.Decorated;
        // Holds the frame's thickness on each side, not a rectangle: a window 100 wide whose
        // client area runs from 4 to 96 gives 4 left and 4 right.
        RECT nc{w->Client.Left, w->Client.Top, w->Rect.Width() - w->Client.Right,
                w->Rect.Height() - w->Client.Bottom};
        if (r.What == RawInput::WindowMoved) {
          POINT o = r.Pt;
          // For a decorated window the backend reports the client area, so the frame is taken off
          // the origin: a report of 104,130 with a frame of 4 and 30 puts the window at 100,100.
          if (decorated) o = {o.X - nc.Left, o.Y - nc.Top};
          // NativeApplied follows the backend's own figures, without the frame added, and is
          // updated even when the window already matches and the next line ends the case.
          w->NativeApplied.Bounds.Offset(r.Pt.X - w->NativeApplied.Bounds.Left, r.Pt.Y - w->NativeApplied.Bounds.Top);
          // A report that matches the window's position, such as the echo of a move the program
          // made, ends here and causes no further move.
          if (o == w->Rect.TopLeft()) break;
          SetWindowPos(r.Hwnd, nullptr, o.X, o.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
          SIZE s = r.Size;
          // The reported size is the client size here too, so both sides of the frame are added to
          // get the window size.
          if (decorated) s = {s.cx + nc.Left + nc.Right, s.cy + nc.Top + nc.Bottom};
          w->NativeApplied.Bounds.Right = w->NativeApplied.Bounds.Left + r.Size.cx;
          w->NativeApplied.Bounds.Bottom = w->NativeApplied.Bounds.Top + r.Size.cy;
          if (s.cx == w->Rect.Width() && s.cy == w->Rect.Height()) break;
          SetWindowPos(r.Hwnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
      }
      case RawInput::Close:
        // Posted, not sent, so the program handles it in its turn and the window can still decline
        // to close.
        if (FindRaw(r.Hwnd)) PostMessage(r.Hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
      // Down carries the maximized state; a window already in that state is sent nothing.
      case RawInput::Maximize:
        // At once, before the new frame's moves and sizes that follow it:
        // maximizing keeps the rectangle from before as the one to restore.
        if (Window* w = FindRaw(r.Hwnd); w && bool(w->Style & WS_MAXIMIZE) != r.Down)
          SendMessage(r.Hwnd, WM_SYSCOMMAND, r.Down ? SC_MAXIMIZE : SC_RESTORE, 0);
        break;
      case RawInput::Focus: {
        InputState& in = Input();
        if (r.Down) {
          Window* w = FindRaw(r.Hwnd);
          // A disabled or non-activating window is left inactive even though the backend gave it
          // the focus.
          if (w && !(w->ExStyle & WS_EX_NOACTIVATE) && IsEnabledWindow(w)) {
            if (!in.AppActive || in.Active != r.Hwnd) SetActiveInternal(r.Hwnd, false, true);
          }
        } else if (in.AppActive) {
          // Losing the native focus deactivates the whole application, whichever window the event
          // names. The last argument marks the change as coming from the backend, so it is not
          // sent back there.
          SetActiveInternal(nullptr, false, true);
        }
        break;
      }
      case RawInput::Screen: {
        // The size and work area are set before any window is told, so that handlers of
        // WM_DISPLAYCHANGE read the new values.
        SetScreenSize(r.Size.cx, r.Size.cy);
        SetBackendWorkArea(r.Work);
        // A single monitor is the screen; a list of several stays until the backend replaces it.
        if (MonitorsNow().size() <= 1) SetMonitorsNow(std::nullopt);
        std::vector<HWND> tops;
        for (Window* t : Desktop()->Children) tops.push_back(t->Handle);
        for (HWND h : tops) SendMessage(h, WM_DISPLAYCHANGE, 32, MAKELPARAM(r.Size.cx, r.Size.cy));
        break;
      }
    }
  }
}

// Keeps Keys in step with the messages as they are taken, which is what GetKeyState answers from;
// AsyncKeys has already moved on when the event arrived.
void TrackKeyState(const MSG& m) {
  InputState& in = Input();
  if (IsKeyMessage(m.message)) {
    SetKeyBoth(in.Keys, SidedVk(m), m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN);
    return;
  }
  if (!IsMouseMessage(m.message)) return;
  for (int b = 0; b < 5; ++b) {
    const UINT base = kButtonDown[b];
    // Maps frame messages back to their client counterparts, the reverse of the offset used in
    // CookMouse, so that one comparison serves both.
    UINT rel = m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCXBUTTONDBLCLK
                   ? m.message - WM_NCLBUTTONDOWN + WM_LBUTTONDOWN
                   : m.message;
    if (b >= 3) {
      // Both X buttons match the same message numbers; the high word of wParam, 1 or 2, decides
      // which key changes.
      const int which = int(HIWORD(m.wParam));
      if ((b == 3 && which != 1) || (b == 4 && which != 2)) continue;
    }
    if (rel == base || rel == base + 2) SetKey(in.Keys, kButtonVk[b], true);
    if (rel == base + 1) SetKey(in.Keys, kButtonVk[b], false);
  }
}

// The last step before a message reaches the program: runs hooks, updates Keys, and for the mouse
// handles activation and the cursor. False means the message must be dropped. With remove false it
// is a mere look, so it calls the hooks but changes no state.
bool PrepareInputMessage(MSG& m, bool remove) {
  if (IsMouseMessage(m.message)) {
    InputState& in = Input();
    // Goes through int32_t to bring back the sign, since HTERROR is negative. The field is then
    // cleared so the hit code does not leak into the program's message.
    const LRESULT hit = LRESULT(int32_t(m.lPrivate));
    m.lPrivate = 0;
    if (HasHooks(WH_MOUSE)) {
      MOUSEHOOKSTRUCT mh{m.pt, m.hwnd, UINT(hit), 0};
      LRESULT r = CallHooks(WH_MOUSE, remove ? HC_ACTION : HC_NOREMOVE, m.message, reinterpret_cast<LPARAM>(&mh));
      if (r && remove) return false;
    }
    // A peeked message will come through again when it is removed; activating or setting the
    // cursor now would do it twice.
    if (!remove) return true;
    TrackKeyState(m);
    WindowPtr w = Find(m.hwnd);
    if (!w) return false;
    // The wheel neither activates a window nor sets the cursor.
    if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL) return true;
    // Input for a disabled window stops here; a press still sends WM_SETCURSOR, which lets the
    // window react to the blocked click.
    if (hit == HTERROR) {
      if (IsButtonDown(m.message)) SendMessage(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd),
                                               MAKELPARAM(int(HTERROR), int(m.message)));
      return false;
    }
    // While the mouse is captured, clicks do not change the active window and WM_SETCURSOR is not
    // sent.
    if (!in.Capture) {
      if (IsButtonDown(m.message)) {
        Window* top = TopLevelOf(w.get());
        if (top && top->Handle != in.Active) {
          // The window may refuse activation, swallow the click, or both. An answer of 0 counts as
          // MA_ACTIVATE, and the two EAT answers drop the click after any activation is done.
          LRESULT ma = SendMessage(m.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->Handle),
                                   MAKELPARAM(int(hit), int(m.message)));
          if (w->Dead) return false;
          if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && !(top->ExStyle & WS_EX_NOACTIVATE) &&
              !top->Dead && IsEnabledWindow(top))
            SetActiveInternal(top->Handle, true, false);
          if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) return false;
          // Activation runs handlers that may have destroyed the window under the click.
          if (w->Dead) return false;
        }
      }
      SendMessage(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(int(hit), int(m.message)));
      if (w->Dead) return false;
    }
    return true;
  }
  if (IsKeyMessage(m.message)) {
    if (HasHooks(WH_KEYBOARD)) {
      LRESULT r = CallHooks(WH_KEYBOARD, remove ? HC_ACTION : HC_NOREMOVE, m.wParam, m.lParam);
      if (r && remove) {
        // The state follows the key even when a hook swallows the message, so a swallowed release
        // does not leave the key looking held.
        TrackKeyState(m);
        return false;
      }
    }
    if (remove) TrackKeyState(m);
  }
  return true;
}

// Clears every input reference to a window that is going away or to a window inside it. With
// notify, messages are sent and focus and activation pass on to another window; without it, the
// references are simply dropped.
void OnWindowGone(Window* w, bool notify) {
  InputState& in = Input();
  auto inside = [&](HWND h) {
    Window* x = FindRaw(h);
    return x && (x == w || IsDescendant(w, x));
  };
  if (inside(in.Capture)) {
    HWND c = in.Capture;
    // Cleared before the message goes out, so a handler that asks for the capture finds none.
    in.Capture = nullptr;
    if (notify) SendMessage(c, WM_CAPTURECHANGED, 0, 0);
  }
  if (inside(in.Focus)) {
    // Focus moves to the parent unless the parent is itself being destroyed, in which case it
    // would have to move again at once.
    if (notify && w->IsChildWindow() && !w->Parent->Destroying)
      SetFocus(w->Parent->Handle);
    else
      in.Focus = nullptr;
  }
  if (in.Active == w->Handle) {
    if (notify)
      ActivateOther(w->Handle);
    // ActivateOther can end without a change, for example when a hook refuses, so a handle still
    // pointing here is cleared.
    if (in.Active == w->Handle) in.Active = nullptr;
  }
  if (inside(in.TrackHwnd)) {
    in.TrackHwnd = nullptr;
    in.TrackFlags = 0;
    in.HoverArmed = false;
  }
  if (inside(in.MouseWindow)) in.MouseWindow = nullptr;
  if (inside(in.LastClickHwnd)) in.LastClickHwnd = nullptr;
}

// Changes the active top-level window, in a fixed order: hook, old window, application, new
// window, backend. A null hwnd deactivates the application. Each message can run code that
// destroys windows or activates another, so the state is checked again between the steps.
void SetActiveInternal(HWND hwnd, bool mouse, bool fromBackend) {
  InputState& in = Input();
  Window* w = FindRaw(hwnd);
  if (w) w = TopLevelOf(w);
  const HWND newA = w ? w->Handle : nullptr;
  const HWND old = FindRaw(in.Active) ? in.Active : nullptr;
  // Compares AppActive too: the same window still needs the full sequence if the application was
  // inactive.
  if (newA == old && in.AppActive == (newA != nullptr)) return;
  if (newA) {
    CBTACTIVATESTRUCT cs{mouse ? TRUE : FALSE, old};
    // A nonzero answer refuses the change; nothing has been altered or sent yet, so returning
    // leaves a consistent state.
    if (CallHooks(WH_CBT, HCBT_ACTIVATE, reinterpret_cast<WPARAM>(newA), reinterpret_cast<LPARAM>(&cs)) != 0) return;
  }
  if (old && old != newA) {
    // The old window hears of it while in.Active still names it.
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(newA));
  }
  // A handler of the old window may have destroyed the new one.
  if (newA && !FindRaw(newA)) return;
  in.Active = newA;
  const bool appWas = in.AppActive;
  in.AppActive = newA != nullptr;
  // WM_ACTIVATEAPP is for crossing between active and inactive as an application; switching
  // between two of its windows does not send it.
  if (appWas != in.AppActive) SendActivateApp(in.AppActive, nullptr);
  if (!newA) {
    if (HWND f = in.Focus; FindRaw(f)) {
      // Cleared first, so that the handler of WM_KILLFOCUS already sees no focus window.
      in.Focus = nullptr;
      SendMessage(f, WM_KILLFOCUS, 0, 0);
    }
    return;
  }
  // A handler may have activated another window through a nested call. That later change wins, and
  // the rest of this one is skipped.
  if (in.Active != newA) return;
  // The front of Children is the top of the stacking order, so a window already there is not
  // raised again.
  if (Window* a = FindRaw(newA); a && a->Parent && !a->Parent->Children.empty() && a->Parent->Children.front() != a)
    SetWindowPos(newA, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (in.Active != newA) return;
  SendMessage(newA, WM_NCACTIVATE, TRUE, 0);
  SendMessage(newA, WM_ACTIVATE, MAKEWPARAM(mouse ? WA_CLICKACTIVE : WA_ACTIVE, IsIconic(newA) ? 1 : 0),
              reinterpret_cast<LPARAM>(old));
  // A change that came from the backend is already in effect there; passing it back could set off
  // another focus event.
  if (!fromBackend) {
    if (Window* a = FindRaw(newA)) NativeStateChanged(a);
    ActivateNative(newA);
  }
}

// Prefers the leaving window's owner, so closing a dialog returns to the window behind it, then
// the topmost usable window of the same thread. If neither exists, null is passed on and the
// application becomes inactive.
void ActivateOther(HWND leaving) {
  Window* l = FindRaw(leaving);
  Window* next = nullptr;
  auto usable = [&](Window* c) {
    return c && c != l && !c->MessageOnly && !c->Dead && !c->Destroying && (c->Style & WS_VISIBLE) &&
           !(c->Style & WS_MINIMIZE) && IsEnabledWindow(c) && !(c->ExStyle & WS_EX_NOACTIVATE);
  };
  if (l && usable(l->Owner)) next = l->Owner;
  if (!next)
    for (Window* c : Desktop()->Children)
      if (usable(c) && (!l || c->Thread == l->Thread)) {
        next = c;
        break;
      }
  SetActiveInternal(next ? next->Handle : nullptr, false, false);
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- backend input
namespace {
RawInput MakeRaw(RawInput::Kind k) {
  RawInput r;
  r.What = k;
  // Stamped on arrival, so the double-click test measures the user's timing and not how long the
  // event waited.
  r.Time = Now();
  return r;
}
}  // namespace

void InputMouseMove(POINT screen) {
  Lock lock;
  InputState& in = Input();
  // Updated at once, so GetCursorPos can be ahead of the move messages still queued.
  in.Cursor = screen;
  RawInput r = MakeRaw(RawInput::MouseMove);
  r.Pt = screen;
  r.KeyFlags = FlagsFrom(in.AsyncKeys);
  // This choice settles which thread's queue gets the event; CookMouse looks for the actual window
  // again when the event is handled.
  HWND target = in.Capture;
  if (!FindRaw(target))
    if (Window* w = DeepestAt(Desktop(), {0, 0}, screen, false, 0)) target = w->Handle;
  Enqueue(QueueForWindow(target), r);
}

void InputMouseButton(int button, bool down, POINT screen) {
  Lock lock;
  InputState& in = Input();
  button = std::clamp(button, 0, 4);
  // Swaps 0 and 1 and leaves the other buttons alone. From here on, the state and messages use the
  // swapped numbers; GetAsyncKeyState undoes this.
  if (in.SwapButtons && button < 2) button ^= 1;
  in.Cursor = screen;
  // Set before the flags are taken, so a press includes its own button in them and a release does
  // not.
  SetKey(in.AsyncKeys, kButtonVk[button], down);
  RawInput r = MakeRaw(RawInput::MouseButton);
  r.Pt = screen;
  r.Button = button;
  r.Down = down;
  r.KeyFlags = FlagsFrom(in.AsyncKeys);
  HWND target = in.Capture;
  if (!FindRaw(target))
    if (Window* w = DeepestAt(Desktop(), {0, 0}, screen, false, 0)) target = w->Handle;
  Enqueue(QueueForWindow(target), r);
}

void InputMouseWheel(int delta, POINT screen, bool horizontal) {
  Lock lock;
  InputState& in = Input();
  in.Cursor = screen;
  RawInput r = MakeRaw(RawInput::Wheel);
  r.Pt = screen;
  r.Delta = delta;
  r.Horizontal = horizontal;
  r.KeyFlags = FlagsFrom(in.AsyncKeys);
  // Goes to the thread that has the keyboard, because CookMouse falls back to that window when the
  // one under the mouse does not qualify.
  Enqueue(QueueForWindow(KeyTarget()), r);
}

void InputKey(UINT vk, UINT scanCode, bool extended, bool down, char32_t ch) {
  Lock lock;
  InputState& in = Input();
  RawInput r = MakeRaw(RawInput::Key);
  r.Vk = vk;
  r.Scan = scanCode;
  r.Extended = extended;
  r.Down = down;
  r.Ch = ch;
  // Has to be read before SetKeyBoth changes it; afterwards each press would look like a repeat.
  r.WasDown = (in.AsyncKeys[vk & 0xFF] & 0x80) != 0;
  SetKeyBoth(in.AsyncKeys, vk, down);
  r.KeyFlags = FlagsFrom(in.AsyncKeys) | ((in.AsyncKeys[VK_MENU] & 0x80) ? kAltFlag : 0);
  // The cooked list is touched below just when the queue belongs to the calling thread, since it
  // is used without q->M.
  const QueuePtr q = QueueForWindow(KeyTarget());
  // A repeat already routed but not yet taken goes too when the key is let go.
  if (!down && q->Id == TThread::CurrentThreadID())
    std::erase_if(q->Cooked, [&](const MSG& m) { return IsKeyRepeat(m) && m.wParam == GenericVk(vk); });
  Enqueue(q, r);
}

void InputText(const std::string& utf8) {
  if (utf8.empty()) return;
  Lock lock;
  // Text changes no key state; it stands apart from the key events and turns into WM_CHAR
  // messages.
  RawInput r = MakeRaw(RawInput::Text);
  r.Chars = utf8;
  Enqueue(QueueForWindow(KeyTarget()), r);
}

void InputWindowMoved(HWND hwnd, POINT nativeOrigin) {
  Lock lock;
  // The window may be gone by the time the backend reports on it; such reports are ignored.
  if (!FindRaw(hwnd)) return;
  RawInput r = MakeRaw(RawInput::WindowMoved);
  r.Hwnd = hwnd;
  r.Pt = nativeOrigin;
  Enqueue(QueueForWindow(hwnd), r);
}

void InputWindowResized(HWND hwnd, SIZE nativeSize) {
  Lock lock;
  if (!FindRaw(hwnd)) return;
  RawInput r = MakeRaw(RawInput::WindowResized);
  r.Hwnd = hwnd;
  r.Size = nativeSize;
  Enqueue(QueueForWindow(hwnd), r);
}

void InputCloseRequest(HWND hwnd) {
  Lock lock;
  if (!FindRaw(hwnd)) return;
  RawInput r = MakeRaw(RawInput::Close);
  r.Hwnd = hwnd;
  Enqueue(QueueForWindow(hwnd), r);
}

void InputWindowMaximized(HWND hwnd, bool maximized) {
  Lock lock;
  if (!FindRaw(hwnd)) return;
  RawInput r = MakeRaw(RawInput::Maximize);
  r.Hwnd = hwnd;
  // Down is reused to carry the new state.
  r.Down = maximized;
  Enqueue(QueueForWindow(hwnd), r);
}

void InputFocusChanged(HWND hwnd, bool focused) {
  Lock lock;
  RawInput r = MakeRaw(RawInput::Focus);
  r.Hwnd = hwnd;
  r.Down = focused;
  // Without a window the event goes to the active window's thread, which is the one that must
  // handle the deactivation.
  Enqueue(QueueForWindow(hwnd ? hwnd : Input().Active), r);
}

void InputScreenChanged(SIZE screen, RECT workArea) {
  Lock lock;
  RawInput r = MakeRaw(RawInput::Screen);
  r.Size = screen;
  r.Work = workArea;
  // A null window picks the display thread, or the main thread when none is set.
  Enqueue(QueueForWindow(nullptr), r);
}

// ---------------------------------------------------------------- key state
SHORT GetKeyState(int vk) {
  Lock lock;
  BYTE k = Input().Keys[vk & 0xFF];
  // A held key gives a negative value through the top bit; the low bit is the toggle, as used for
  // Caps Lock.
  return SHORT(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk) {
  Lock lock;
  // The mouse buttons answer for the physical buttons, as on the platform:
  // with swapped buttons the left one is what the messages call right.
  if (Input().SwapButtons && (vk == VK_LBUTTON || vk == VK_RBUTTON)) vk ^= VK_LBUTTON | VK_RBUTTON;
  BYTE k = Input().AsyncKeys[vk & 0xFF];
  // Reports just whether the key is down: neither the toggle nor an earlier press shows up in the
  // low bit.
  return SHORT((k & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* keys256) {
  if (!keys256) return FALSE;
  Lock lock;
  std::copy(Input().Keys, Input().Keys + 256, keys256);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* keys256) {
  if (!keys256) return FALSE;
  Lock lock;
  // Changes what GetKeyState reports; AsyncKeys, and with it GetAsyncKeyState, stays as it was.
  std::copy(keys256, keys256 + 256, Input().Keys);
  return TRUE;
}

// ---------------------------------------------------------------- capture and tracking
HWND SetCapture(HWND hwnd) {
  Lock lock;
  InputState& in = Input();
  Window* w = FindRaw(hwnd);
  HWND old = FindRaw(in.Capture) ? in.Capture : nullptr;
  // A null, stale or other thread's window changes nothing, and the caller gets the present
  // capture back.
  if (!w || w->Thread != TThread::CurrentThreadID()) return old;
  // Set before the old window is told, so its handler already sees the new capture.
  in.Capture = hwnd;
  if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return old;
}

BOOL ReleaseCapture() {
  Lock lock;
  InputState& in = Input();
  HWND old = in.Capture;
  // Cleared before the message, for the same reason as in SetCapture; with no capture held the
  // call still succeeds.
  in.Capture = nullptr;
  if (FindRaw(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  Lock lock;
  return FindRaw(Input().Capture) ? Input().Capture : nullptr;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme || tme->cbSize != sizeof(TRACKMOUSEEVENT)) return FALSE;
  Lock lock;
  InputState& in = Input();
  // A query fills in the caller's structure from the current request and starts nothing.
  if (tme->dwFlags & TME_QUERY) {
    tme->dwFlags = in.TrackHwnd ? (in.TrackFlags | (in.HoverArmed ? TME_HOVER : 0)) : 0;
    tme->hwndTrack = in.TrackHwnd;
    tme->dwHoverTime = in.HoverTime;
    return TRUE;
  }
  if (!FindRaw(tme->hwndTrack)) return FALSE;
  if (tme->dwFlags & TME_CANCEL) {
    if (in.TrackHwnd == tme->hwndTrack) {
      if (tme->dwFlags & TME_LEAVE) in.TrackFlags &= ~TME_LEAVE;
      if (tme->dwFlags & TME_HOVER) in.HoverArmed = false;
      // Leave and hover are cancelled separately; the request ends once neither remains.
      if (!(in.TrackFlags & TME_LEAVE) && !in.HoverArmed) in.TrackHwnd = nullptr;
    }
    return TRUE;
  }
  const bool nc = (tme->dwFlags & TME_NONCLIENT) != 0;
  // Relies on the window and hit code of the last mouse event handled, not on a fresh hit test.
  const bool inside = in.MouseWindow == tme->hwndTrack &&
                      (nc ? in.MouseHit != HTCLIENT : in.MouseHit == HTCLIENT);
  if (!inside) {
    // The mouse is elsewhere already: the leave comes at once, as on the platform.
    if (tme->dwFlags & TME_LEAVE) PostMessage(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  in.TrackHwnd = tme->hwndTrack;
  // Hover is kept apart in HoverArmed, since it ends on its own while the leave request goes on.
  in.TrackFlags = tme->dwFlags & (TME_LEAVE | TME_NONCLIENT);
  if (tme->dwFlags & TME_HOVER) {
    // The default wait is 400 ms, and a given time of 0 becomes 1.
    in.HoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : std::max<DWORD>(tme->dwHoverTime, 1);
    in.HoverArmed = true;
    in.HoverStart = Now();
    in.HoverPt = in.Cursor;
    HWND h = tme->hwndTrack;
    // The callback needs the timer's id to stop it, but the id is known just after the timer is
    // made; the shared value is filled in then and read by the callback.
    auto id = std::make_shared<UINT_PTR>(0);
    *id = SetInternalTimer(h, std::min<DWORD>(in.HoverTime, 50), [h, id, nc] {
      InputState& s = Input();
      // The mouse left, the request was cancelled or another window took it over, so this timer
      // has nothing to wait for.
      if (!s.HoverArmed || s.TrackHwnd != h) {
        KillInternalTimer(*id);
        return;
      }
      // The timer checks at most every 50 ms instead of running once for the full wait, because
      // CookMouse moves HoverStart forward whenever the mouse strays. With 400 ms that is about
      // eight checks if the mouse rests.
      if (Now() - s.HoverStart < s.HoverTime) return;
      // A hover is reported once; the window has to ask again for the next.
      s.HoverArmed = false;
      KillInternalTimer(*id);
      POINT p = s.Cursor;
      if (nc) {
        PostMessage(h, WM_NCMOUSEHOVER, WPARAM(s.MouseHit), MAKELPARAM(p.X, p.Y));
      } else {
        ScreenToClient(h, &p);
        PostMessage(h, WM_MOUSEHOVER, FlagsFrom(s.Keys), MAKELPARAM(p.X, p.Y));
      }
    });
  }
  return TRUE;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  if (const DisplayBackend* b = GetDisplayBackend(); b && !b->InputDesktopActive()) return FALSE;
  Lock lock;
  *pt = Input().Cursor;
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Takes the same path as a real move, so the program also gets a mouse message for it.
  InputMouseMove({x, y});
  // The native pointer is moved just from the display thread; other threads change the position
  // kept here.
  if (IsDisplayThread())
    if (DisplayBackend* b = GetDisplayBackend()) b->WarpCursor({x, y});
  return TRUE;
}

BOOL SwapMouseButton(BOOL swap) {
  Lock lock;
  BOOL old = Input().SwapButtons ? TRUE : FALSE;
  // Applies to buttons pressed or released from now on; events already queued keep their numbers.
  Input().SwapButtons = swap != FALSE;
  SetSwapButtonMetric(swap != FALSE);
  return old;
}

// Takes the capture and runs its own message loop until the mouse leaves a small area around pt,
// which means a drag, or the attempt ends through a release, Escape, a lost capture or a failed
// read.
BOOL DragDetect(HWND hwnd, POINT pt) {
  if (!IsWindow(hwnd)) return FALSE;
  const int cx = GetSystemMetrics(SM_CXDRAG), cy = GetSystemMetrics(SM_CYDRAG);
  // The right and bottom edges of a RECT lie outside it, hence the + 1: with a drag width of 4 and
  // x = 100 it spans 96 to 105, so 104 is still inside and 105 starts a drag.
  RECT r{pt.X - cx, pt.Y - cy, pt.X + cx + 1, pt.Y + cy + 1};
  SetCapture(hwnd);
  BOOL result = FALSE;
  MSG m;
  while (GetCapture() == hwnd) {
    if (!GetModalMessage(&m)) break;
    if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
      POINT p = MAKEPOINT(m.lParam);
      // Messages carry client coordinates, while pt and the area around it are in screen
      // coordinates.
      ClientToScreen(hwnd, &p);
      if (!r.Contains(p)) {
        result = TRUE;
        break;
      }
      continue;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP) break;
    if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // A handler may have given the capture to another window, which must keep it.
  if (GetCapture() == hwnd) ReleaseCapture();
  return result;
}

// ---------------------------------------------------------------- focus and activation
HWND SetFocus(HWND hwnd) {
  Lock lock;
  InputState& in = Input();
  HWND old = FindRaw(in.Focus) ? in.Focus : nullptr;
  if (!hwnd) {
    if (!old) return nullptr;
    // A nonzero answer from the hook keeps the focus where it is.
    if (CallHooks(WH_CBT, HCBT_SETFOCUS, 0, reinterpret_cast<LPARAM>(old)) != 0) return nullptr;
    in.Focus = nullptr;
    SendMessage(old, WM_KILLFOCUS, 0, 0);
    return old;
  }
  Window* w = FindRaw(hwnd);
  if (!w || w->IsDesktop || w->Thread != TThread::CurrentThreadID()) return nullptr;
  if (hwnd == old) return old;
  if (CallHooks(WH_CBT, HCBT_SETFOCUS, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(old)) != 0)
    return nullptr;
  // The hook may have destroyed the window, so the pointer from before the call cannot be used.
  w = FindRaw(hwnd);
  if (!w) return nullptr;
  Window* top = TopLevelOf(w);
  // The focus window must lie in the active top-level window, so that one is activated first; if
  // activation is refused, the focus does not move.
  if (top->Handle != in.Active || !in.AppActive) {
    SetActiveInternal(top->Handle, false, false);
    if (in.Active != top->Handle || !FindRaw(hwnd)) return nullptr;
  }
  // Handlers run during activation may have set the focus themselves, so the old value is read
  // again, and the request may already be met.
  old = FindRaw(in.Focus) ? in.Focus : nullptr;
  if (old == hwnd) return old;
  in.Focus = hwnd;
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  // The window losing focus may have moved it elsewhere; sending WM_SETFOCUS now would tell the
  // wrong window.
  if (in.Focus != hwnd || !FindRaw(hwnd)) return old;
  SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  Lock lock;
  return FindRaw(Input().Focus) ? Input().Focus : nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
  Lock lock;
  InputState& in = Input();
  HWND old = FindRaw(in.Active) ? in.Active : nullptr;
  if (hwnd) {
    Window* w = FindRaw(hwnd);
    if (!w || !w->IsTopLevel() || w->Thread != TThread::CurrentThreadID()) return nullptr;
  }
  // A null handle deactivates. The previous window is returned whether or not the change went
  // through, so callers that need to know must ask GetActiveWindow.
  SetActiveInternal(hwnd, false, false);
  return old;
}

HWND GetActiveWindow() {
  Lock lock;
  return FindRaw(Input().Active) ? Input().Active : nullptr;
}

HWND GetForegroundWindow() {
  Lock lock;
  // Also needs AppActive, which sets it apart from GetActiveWindow.
  return Input().AppActive && FindRaw(Input().Active) ? Input().Active : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w) return FALSE;
  // A child window stands for its top-level window here, whereas SetActiveWindow refuses it.
  w = TopLevelOf(w);
  if (w->Thread != TThread::CurrentThreadID()) return FALSE;
  SetActiveInternal(w->Handle, false, false);
  // Reads the outcome back, because a hook or a handler may have stopped or redirected the
  // activation.
  return Input().Active == w->Handle ? TRUE : FALSE;
}

}  // namespace win
