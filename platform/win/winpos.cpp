// Geometry: window and client rectangles, coordinate mapping, hit testing,
// visible regions, SetWindowPos and ShowWindow, window regions and layered
// windows.
#include <algorithm>

#include "platform/gdi/syscolors.h"
#include "platform/win/internal.h"

namespace win {
namespace detail {

// Climbs until it meets a window that is not a child. A null argument, or a chain that runs out,
// gives null.
Window* TopLevelOf(Window* w) {
  while (w && w->IsChildWindow()) w = w->Parent;
  return w;
}

// A child's Rect is relative to its parent's client area, while a top-level Rect is already in
// screen coordinates. Each step therefore adds the parent's corner and its client offset: a child
// at (10,20) in a top-level window at (100,100) whose client area starts at (4,24) lands at
// (114,144).
POINT ScreenOrigin(const Window* w) {
  POINT p{w->Rect.Left, w->Rect.Top};
  for (const Window* c = w; c->IsChildWindow(); c = c->Parent) {
    const Window* par = c->Parent;
    p.X += par->Rect.Left + par->Client.Left;
    p.Y += par->Rect.Top + par->Client.Top;
  }
  return p;
}

POINT ClientScreenOrigin(const Window* w) {
  POINT p = ScreenOrigin(w);
  return {p.X + w->Client.Left, p.Y + w->Client.Top};
}

// Same walk as ScreenOrigin, but the top-level window's own position is left out, so the result is
// an offset from its window corner. The child at (10,20) under a client offset of (4,24) gives
// (14,44); a top-level window gives (0,0).
POINT OriginInTop(const Window* w) {
  POINT p{0, 0};
  for (const Window* c = w; c->IsChildWindow(); c = c->Parent) {
    p.X += c->Rect.Left + c->Parent->Client.Left;
    p.Y += c->Rect.Top + c->Parent->Client.Top;
  }
  return p;
}

// Every window from w up to its first non-child ancestor must have WS_VISIBLE. One hidden ancestor
// hides the whole subtree, even though the children keep their own style bit.
bool IsVisibleChain(const Window* w) {
  for (const Window* c = w; c && !c->IsDesktop; c = c->Parent) {
    if (!(c->Style & WS_VISIBLE)) return false;
    if (!c->IsChildWindow()) break;
  }
  return true;
}

bool IsEnabledWindow(const Window* w) { return !(w->Style & WS_DISABLED); }

// Strict test: w is not its own descendant. The climb follows child links only and ends at the
// top-level window, so an owner does not count as an ancestor.
bool IsDescendant(const Window* ancestor, const Window* w) {
  for (const Window* c = w; c && c->IsChildWindow(); c = c->Parent)
    if (c->Parent == ancestor) return true;
  return false;
}

RECT ClientRectLocal(const Window* w) { return {0, 0, w->Client.Width(), w->Client.Height()}; }

RECT WindowRectScreen(const Window* w) {
  POINT o = ScreenOrigin(w);
  return {o.X, o.Y, o.X + w->Rect.Width(), o.Y + w->Rect.Height()};
}

namespace {
// The shape is in the window's own coordinates, with its corner at (0,0). A window region can only
// cut from the rectangle, never extend it.
Region WindowShape(const Window* w) {
  Region r(RECT{0, 0, w->Rect.Width(), w->Rect.Height()});
  if (w->WindowRgn) r = Region::Combine(r, *w->WindowRgn, Region::Op::And);
  return r;
}
}  // namespace

// Works in w's window coordinates throughout: it starts from the window or client rectangle, cuts
// it by each ancestor's client area and by the siblings in front, then takes out the children.
// Only the last step moves a client result to client coordinates. A hidden window yields an empty
// region.
Region VisibleRegion(Window* w, bool client, bool clipChildren, bool clipSiblings) {
  if (!IsVisibleChain(w)) return {};
  Region r = client ? Region(w->Client) : Region(RECT{0, 0, w->Rect.Width(), w->Rect.Height()});
  if (w->WindowRgn) r = Region::Combine(r, *w->WindowRgn, Region::Op::And);
  POINT off{0, 0};  // from w's window coordinates to the current ancestor's
  for (Window* c = w; c->IsChildWindow(); c = c->Parent) {
    Window* p = c->Parent;
    // After this, off is where w's corner lies in p's window coordinates. Shapes known in p's
    // coordinates are shifted by -off to line up with r.
    off.X += p->Client.Left + c->Rect.Left;
    off.Y += p->Client.Top + c->Rect.Top;
    Region pc(p->Client);
    if (p->WindowRgn) pc = Region::Combine(pc, *p->WindowRgn, Region::Op::And);
    pc.Offset(-off.X, -off.Y);
    r = Region::Combine(r, pc, Region::Op::And);
    // The style is tested on the window at each level, so a sibling lying over an ancestor of w
    // can clip w too.
    if (clipSiblings && (c->Style & WS_CLIPSIBLINGS)) {
      for (Window* s : p->Children) {
        // Children are kept front to back. Those before c lie over it; those from c on cannot
        // cover it.
        if (s == c) break;
        if (!(s->Style & WS_VISIBLE)) continue;
        Region sr = WindowShape(s);
        sr.Offset(p->Client.Left + s->Rect.Left - off.X, p->Client.Top + s->Rect.Top - off.Y);
        r = Region::Combine(r, sr, Region::Op::Diff);
      }
    }
    // The remaining steps only intersect or subtract, so an empty region can never grow again.
    if (r.IsEmpty()) return r;
  }
  if (clipChildren) {
    for (Window* ch : w->Children) {
      if (!(ch->Style & WS_VISIBLE)) continue;
      Region cr = WindowShape(ch);
      cr.Offset(w->Client.Left + ch->Rect.Left, w->Client.Top + ch->Rect.Top);
      r = Region::Combine(r, cr, Region::Op::Diff);
    }
  }
  // Must come last: the window region and the child shapes above are in window coordinates.
  if (client) r.Offset(-w->Client.Left, -w->Client.Top);
  return r;
}

// The result is a thickness for each side, not a rectangle on screen. The border kinds exclude
// each other, with WS_THICKFRAME winning, while the edge styles add to whichever was chosen.
// WS_CAPTION is WS_BORDER and WS_DLGFRAME together, hence the comparisons with the full mask:
// testing for a nonzero result would take a plain border for a title bar.
RECT FrameMetrics(DWORD style, DWORD exStyle) {
  int b = 0;
  if (style & WS_THICKFRAME)
    b = GetSystemMetrics(SM_CXFRAME);
  else if ((style & WS_CAPTION) == WS_DLGFRAME || (style & WS_CAPTION) == WS_CAPTION || (exStyle & WS_EX_DLGMODALFRAME))
    b = GetSystemMetrics(SM_CXDLGFRAME);
  else if (style & WS_BORDER)
    b = GetSystemMetrics(SM_CXBORDER);
  if (exStyle & WS_EX_CLIENTEDGE) b += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) b += GetSystemMetrics(SM_CXBORDER);
  RECT m{b, b, b, b};
  if ((style & WS_CAPTION) == WS_CAPTION)
    m.Top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
  if (style & WS_VSCROLL) m.Right += GetSystemMetrics(SM_CXVSCROLL);
  if (style & WS_HSCROLL) m.Bottom += GetSystemMetrics(SM_CYHSCROLL);
  return m;
}

// Caption buttons from the right: close, maximize, minimize (each SM_CXSIZE wide).
LRESULT CaptionButtonAt(const Window* w, const RECT& caption, POINT pt) {
  // Without a system menu there are no buttons, so the whole strip acts as caption.
  if (!(w->Style & WS_SYSMENU)) return HTCAPTION;
  const bool tool = (w->ExStyle & WS_EX_TOOLWINDOW) != 0;
  // A normal caption gives each button half of SM_CXSIZE; a tool window uses the full SM_CXSMSIZE.
  // With a metric of 36 and a caption ending at 300, close starts at 282, maximize covers 262 to
  // 279 and minimize 244 to 261. The two pixels between close and maximize still count as caption.
  const int bw = GetSystemMetrics(tool ? SM_CXSMSIZE : SM_CXSIZE) / (tool ? 1 : 2);
  int right = caption.Right;
  if (pt.X >= right - bw) return HTCLOSE;
  right -= bw + 2;
  // Either style opens both slots, so a window with just one of the two boxes still answers for
  // both positions. Tool windows have the close button alone.
  if (!tool && (w->Style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
    if (pt.X >= right - bw && pt.X < right) return HTMAXBUTTON;
    right -= bw;
    if (pt.X >= right - bw && pt.X < right) return HTMINBUTTON;
  }
  return HTCAPTION;
}

// Takes pt in window coordinates, with (0,0) at the window's corner. The tests run from the most
// decisive to the least: outside, client, resizing edges, caption, scroll bars. Changing their
// order changes the answer where areas overlap.
LRESULT DefaultHitTest(Window* w, POINT pt) {
  const RECT all{0, 0, w->Rect.Width(), w->Rect.Height()};
  if (!all.Contains(pt)) return HTNOWHERE;
  if (w->WindowRgn && !w->WindowRgn->Contains(pt.X, pt.Y)) return HTNOWHERE;
  if (w->Client.Contains(pt)) return HTCLIENT;
  // A minimized window answers as caption everywhere outside its client area, so it offers no
  // resizing edges.
  if (w->Style & WS_MINIMIZE) return HTCAPTION;
  RECT inner = all;
  int b = 0;
  if (w->Style & WS_THICKFRAME) {
    b = GetSystemMetrics(SM_CXFRAME);
    // Corners stretch along the edges by the caption height, well past the border's thickness, and
    // are tested before the plain edges, which would also match. With a border of 4 and a corner
    // of 20, (2,15) is HTTOPLEFT, while (2,50) in a tall window is HTLEFT.
    const int corner = GetSystemMetrics(SM_CYCAPTION);
    const bool left = pt.X < b, right = pt.X >= all.Right - b, top = pt.Y < b, bottom = pt.Y >= all.Bottom - b;
    if (left || right || top || bottom) {
      const bool nearTop = pt.Y < corner, nearBottom = pt.Y >= all.Bottom - corner;
      const bool nearLeft = pt.X < corner, nearRight = pt.X >= all.Right - corner;
      if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
      if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
      if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
      if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
      if (left) return HTLEFT;
      if (right) return HTRIGHT;
      if (top) return HTTOP;
      return HTBOTTOM;
    }
  } else if ((w->Style & WS_CAPTION) == WS_DLGFRAME || (w->Style & WS_CAPTION) == WS_CAPTION ||
             (w->ExStyle & WS_EX_DLGMODALFRAME)) {
    b = GetSystemMetrics(SM_CXDLGFRAME);
  } else if (w->Style & WS_BORDER) {
    b = GetSystemMetrics(SM_CXBORDER);
  }
  // The caption begins inside the border, so the border has to come off before the strip is
  // measured.
  inner.Inflate(-b, -b);
  if ((w->Style & WS_CAPTION) == WS_CAPTION) {
    const int ch = GetSystemMetrics((w->ExStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    RECT cap{inner.Left, inner.Top, inner.Right, inner.Top + ch};
    if (cap.Contains(pt)) return CaptionButtonAt(w, cap, pt);
  }
  // Scroll bars sit outside the client area, right of it and below it. The test runs from the
  // client edge outward; on a resizable window the outer border has already been answered above.
  if ((w->Style & WS_VSCROLL) && pt.X >= w->Client.Right && pt.Y >= w->Client.Top && pt.Y < w->Client.Bottom)
    return HTVSCROLL;
  if ((w->Style & WS_HSCROLL) && pt.Y >= w->Client.Bottom && pt.X >= w->Client.Left && pt.X < w->Client.Right)
    return HTHSCROLL;
  if ((w->Style & WS_VSCROLL) && (w->Style & WS_HSCROLL) && pt.X >= w->Client.Right && pt.Y >= w->Client.Bottom)
    return HTSIZE;
  // What remains is border without a function, such as a dialog frame or the client edge.
  return HTBORDER;
}

namespace {

// The rectangle a maximized window takes on the monitor that holds it: the
// work area with the frame outside it, or the whole monitor for a window
// without caption.
RECT MaximizedRect(Window* w) {
  // The primary screen's values serve as a fallback when no monitor information can be had.
  SIZE s = ScreenSizeNow();
  RECT whole{0, 0, s.cx, s.cy};
  RECT work = WorkAreaNow();
  MONITORINFO mi;
  if (GetMonitorInfo(MonitorFromRect(&w->Rect, MONITOR_DEFAULTTONEAREST), &mi)) {
    whole = mi.rcMonitor;
    work = mi.rcWork;
  }
  if ((w->Style & WS_CAPTION) != WS_CAPTION) return whole;
  RECT fm = FrameMetrics(w->Style, w->ExStyle);
  // FrameMetrics counts the sunken client edge into each side; it is taken off again so that only
  // the outer frame hangs over the work area. With a frame of 4 and an edge of 2, Left is 6 and b
  // is 4, so a work area of (0,0,1920,1040) becomes (-4,-4,1924,1044).
  int b = fm.Left - ((w->ExStyle & WS_EX_CLIENTEDGE) ? GetSystemMetrics(SM_CXEDGE) : 0);
  return {work.Left - b, work.Top - b, work.Right + b, work.Bottom + b};
}

// Moves the windows that w owns directly in front of it, so that raising or lowering an owner does
// not leave them behind it. It goes one level deep: windows owned by those owned windows are not
// moved.
void PlaceOwnedAbove(Window* w) {
  if (!w->IsTopLevel()) return;
  Window* desk = w->Parent;
  // Gathered first, because the second loop erases from and inserts into the list being searched.
  std::vector<Window*> owned;
  for (Window* d : desk->Children)
    if (d->Owner == w) owned.push_back(d);
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    Window* o = *it;
    // An owned window of the other topmost band stays put, since moving it next to w would mix the
    // bands.
    if ((o->ExStyle & WS_EX_TOPMOST) != (w->ExStyle & WS_EX_TOPMOST)) continue;
    auto& v = desk->Children;
    std::erase(v, o);
    // Looked up afresh each time: the erase may have shifted w, and an insert can invalidate
    // iterators.
    auto pos = std::find(v.begin(), v.end(), w);
    v.insert(pos, o);
  }
}

// Rewrites the parent's Children list, where index 0 is the front. Among the desktop's children
// the topmost windows form a band at the start.
void ApplyZOrder(Window* w, HWND after) {
  Window* p = w->Parent;
  if (!p) return;
  if (w->IsTopLevel()) {
    // These two values change the band rather than name a neighbour. The style must be set before
    // pos is computed below, because that reads it to find where the band starts.
    if (after == HWND_TOPMOST) {
      w->ExStyle |= WS_EX_TOPMOST;
      after = HWND_TOP;
    } else if (after == HWND_NOTOPMOST) {
      w->ExStyle &= ~WS_EX_TOPMOST;
      after = HWND_TOP;
    } else if (Window* a = FindRaw(after); a && a->Parent == p) {
      // Placed after a window of the other band: it joins that band.
      if ((a->ExStyle & WS_EX_TOPMOST) && !(w->ExStyle & WS_EX_TOPMOST)) after = HWND_TOP;
    }
  } else if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
    after = HWND_TOP;
  }
  auto& v = p->Children;
  // Removing w first means the indices below count only the other windows.
  std::erase(v, w);
  // Starts as the front slot of w's band: 0 for a child or a topmost window, and just past the
  // topmost ones for a normal top-level window.
  size_t pos = 0;
  if (p->IsDesktop && !(w->ExStyle & WS_EX_TOPMOST))
    while (pos < v.size() && (v[pos]->ExStyle & WS_EX_TOPMOST)) ++pos;
  if (after == HWND_BOTTOM) {
    // The bottom for a topmost window is the end of its own band, not the end of the list.
    pos = v.size();
    if (p->IsDesktop && (w->ExStyle & WS_EX_TOPMOST)) {
      pos = 0;
      while (pos < v.size() && (v[pos]->ExStyle & WS_EX_TOPMOST)) ++pos;
    }
  } else if (after && after != HWND_TOP) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i]->Handle == after) {
        // Taking the maximum keeps a normal window out of the topmost band. With T topmost
        // followed by A and B, placing w after B gives slot 3. A handle that is not in the list
        // leaves w at the front of its band.
        pos = std::max(pos, i + 1);
        break;
      }
  }
  v.insert(v.begin() + ptrdiff_t(std::min(pos, v.size())), w);
  PlaceOwnedAbove(w);
}

// Must run on the window's own thread. The order matters: WM_WINDOWPOSCHANGING may alter the
// request, WM_NCCALCSIZE fixes the client area, then the new state is stored, repaints are queued,
// activation follows, and WM_WINDOWPOSCHANGED reports the result. Handlers can destroy the window
// during a message, hence the Dead checks; w keeps the object itself alive.
BOOL SetWindowPosOwnThread(const WindowPtr& w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  HWND hwnd = w->Handle;
  // Showing a visible window or hiding a hidden one is dropped here, so it causes no repaint or
  // change of focus further down.
  if (w->Style & WS_VISIBLE)
    flags &= ~SWP_SHOWWINDOW;
  else
    flags &= ~SWP_HIDEWINDOW;
  if (!w->IsTopLevel()) flags |= SWP_NOACTIVATE;
  // The current values replace ignored arguments, so the handler of WM_WINDOWPOSCHANGING sees real
  // geometry, and clearing the flag there starts from sensible numbers.
  if (flags & SWP_NOMOVE) {
    x = w->Rect.Left;
    y = w->Rect.Top;
  }
  if (flags & SWP_NOSIZE) {
    cx = w->Rect.Width();
    cy = w->Rect.Height();
  }
  WINDOWPOS wp{hwnd, after, x, y, cx, cy, flags};
  if (!(flags & SWP_NOSENDCHANGING)) {
    SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    if (w->Dead) return FALSE;
  }
  // The handler may have rewritten the structure, so flags, position and size are taken from wp
  // from here on.
  flags = wp.flags;
  const RECT oldRect = w->Rect, oldClient = w->Client;
  RECT newRect = oldRect;
  if (!(flags & SWP_NOMOVE)) newRect = {wp.x, wp.y, wp.x + oldRect.Width(), wp.y + oldRect.Height()};
  if (!(flags & SWP_NOSIZE)) {
    // A negative size becomes zero, which keeps Right and Bottom from passing Left and Top.
    newRect.Right = newRect.Left + std::max(wp.cx, 0);
    newRect.Bottom = newRect.Top + std::max(wp.cy, 0);
  }
  const bool sized = newRect.Width() != oldRect.Width() || newRect.Height() != oldRect.Height();
  const bool moved = newRect.Left != oldRect.Left || newRect.Top != oldRect.Top;
  RECT newClient = oldClient;
  // A pure move skips this: Client is relative to the window's corner and stays valid.
  if (sized || (flags & SWP_FRAMECHANGED)) {
    NCCALCSIZE_PARAMS p;
    p.rgrc[0] = newRect;
    p.rgrc[1] = oldRect;
    p.rgrc[2] = oldClient;
    // The stored client rectangle is relative to the window, while the message wants all three in
    // the coordinates of Rect.
    p.rgrc[2].Offset(oldRect.Left, oldRect.Top);
    p.lppos = &wp;
    SendMessage(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    if (w->Dead) return FALSE;
    // The handler's answer comes back in Rect's coordinates and is made relative again: for a
    // window at (100,100,400,300), the reply (104,124,396,296) becomes (4,24,296,196). Clamping
    // then holds the client area inside the window with no negative extent, whatever was answered.
    RECT c = p.rgrc[0];
    c.Offset(-newRect.Left, -newRect.Top);
    c.Left = std::clamp(c.Left, 0, newRect.Width());
    c.Top = std::clamp(c.Top, 0, newRect.Height());
    c.Right = std::clamp(c.Right, c.Left, newRect.Width());
    c.Bottom = std::clamp(c.Bottom, c.Top, newRect.Height());
    newClient = c;
  }
  Window* parent = w->Parent;
  // Visibility, the old area and the sibling order must be captured before the new state is
  // stored, since WindowShape and IsVisibleChain read the live fields.
  const bool wasVisible = IsVisibleChain(w.get());
  Region oldArea;
  if (wasVisible && w->IsChildWindow()) {
    oldArea = WindowShape(w.get());
    oldArea.Offset(parent->Client.Left + oldRect.Left, parent->Client.Top + oldRect.Top);
  }
  std::vector<Window*> oldOrder = parent ? parent->Children : std::vector<Window*>{};

  w->Rect = newRect;
  w->Client = newClient;
  if (!(flags & SWP_NOZORDER)) ApplyZOrder(w.get(), after);
  const bool zChanged = parent && parent->Children != oldOrder;
  if (flags & SWP_SHOWWINDOW) w->Style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) w->Style &= ~WS_VISIBLE;
  const bool nowVisible = IsVisibleChain(w.get());
  const bool clientChanged = newClient != oldClient || sized;

  if (w->IsTopLevel()) {
    if (sized) SurfaceAfterResize(w.get());
    NativeStateChanged(w.get());
  }
  if (!(flags & SWP_NOREDRAW)) {
    // A child that moved, shrank, hid or changed order uncovers parts of its parent, which must
    // repaint the old area. That area is in the parent's window coordinates.
    if (w->IsChildWindow() && wasVisible && (moved || sized || (flags & SWP_HIDEWINDOW) || zChanged))
      InvalidateWindow(parent, oldArea, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    // A top-level window that merely moved is not repainted, whereas a child in the same case is.
    const bool exposed = (flags & SWP_SHOWWINDOW) || sized || (w->IsChildWindow() && (moved || zChanged)) ||
                         (flags & SWP_FRAMECHANGED) || clientChanged;
    // A window showing an UpdateLayeredWindow image keeps it: a paint would draw over it.
    if (nowVisible && exposed && !w->LayeredImage)
      InvalidateWindow(w.get(), Region(RECT{0, 0, newRect.Width(), newRect.Height()}),
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  } else if (flags & SWP_FRAMECHANGED) {
    // With redrawing suppressed, the changed frame is only noted as due for painting.
    w->NcPaint = true;
  }

  // Activation and focus follow visibility.
  InputState& in = Input();
  if (flags & SWP_HIDEWINDOW) {
    // Focus must not stay on or beneath a hidden child, so it goes to the parent. A hidden
    // top-level window hands on activation instead.
    if (Window* f = FindRaw(in.Focus); f && w->IsChildWindow() && (f == w.get() || IsDescendant(w.get(), f)))
      SetFocus(parent->Handle);
    if (w->IsTopLevel() && in.Active == hwnd) ActivateOther(hwnd);
    if (w->Dead) return TRUE;
  } else if (!(flags & SWP_NOACTIVATE) && nowVisible && w->IsTopLevel() && !(w->ExStyle & WS_EX_NOACTIVATE)) {
    SetActiveInternal(hwnd, false, false);
    // The change is already in effect here, so a window destroyed during activation still counts
    // as success, unlike in the earlier checks.
    if (w->Dead) return TRUE;
  }

  // The structure is refilled with the result, because the request may differ from it, for
  // instance after a negative size. The flags below mark what did not really change, even if the
  // caller had asked for it.
  wp.hwnd = hwnd;
  wp.x = newRect.Left;
  wp.y = newRect.Top;
  wp.cx = newRect.Width();
  wp.cy = newRect.Height();
  wp.flags = flags;
  if (!moved) wp.flags |= SWP_NOMOVE;
  if (!sized) wp.flags |= SWP_NOSIZE;
  if (!(flags & SWP_FRAMECHANGED)) {
    if (!clientChanged) wp.flags |= SWP_NOCLIENTSIZE;
    if (!moved && newClient.Left == oldClient.Left && newClient.Top == oldClient.Top) wp.flags |= SWP_NOCLIENTMOVE;
  }
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
  return TRUE;
}

}  // namespace

}  // namespace detail

using namespace detail;

// Calls from another thread are passed to the window's own thread, where this same function then
// takes the direct path. FALSE covers a bad handle, the desktop and a call that could not be
// delivered.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return FALSE;
  if (w->Thread != TThread::CurrentThreadID()) {
    LRESULT r = 0;
    if (!RunOnWindowThread(hwnd, [=] { return LRESULT(SetWindowPos(hwnd, insertAfter, x, y, cx, cy, flags)); }, &r))
      return FALSE;
    return BOOL(r);
  }
  return SetWindowPosOwnThread(w, insertAfter, x, y, cx, cy, flags);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// The return value tells whether the window was visible before, not whether the call worked. An
// unknown command changes nothing and returns the same.
BOOL ShowWindow(HWND hwnd, int cmd) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return FALSE;
  if (w->Thread != TThread::CurrentThreadID()) {
    LRESULT r = 0;
    RunOnWindowThread(hwnd, [=] { return LRESULT(ShowWindow(hwnd, cmd)); }, &r);
    return BOOL(r);
  }
  const BOOL wasVisible = (w->Style & WS_VISIBLE) ? TRUE : FALSE;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
  RECT target = w->Rect;
  bool show = true;
  // Only a window in its normal state records its rectangle. Maximizing one at (100,100,400,300)
  // and then minimizing it keeps that rectangle, not the maximized one.
  auto saveRestore = [&] {
    if (!(w->Style & (WS_MAXIMIZE | WS_MINIMIZE))) w->RestoreRect = w->Rect;
  };
  switch (cmd) {
    case SW_HIDE:
      if (!wasVisible) return FALSE;
      show = false;
      flags |= SWP_HIDEWINDOW | SWP_NOACTIVATE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      saveRestore();
      // Minimizing changes the style but not Rect: SWP_NOSIZE and SWP_NOMOVE stay set, and
      // SWP_FRAMECHANGED makes the client area be computed anew.
      w->Style = (w->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
      flags |= SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOACTIVATE;
      if (Input().Active == hwnd) ActivateOther(hwnd);
      break;
    case SW_SHOWMAXIMIZED:
      saveRestore();
      w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
      target = MaximizedRect(w.get());
      // Assigned, not OR-ed: the initial SWP_NOSIZE and SWP_NOMOVE have to go or target would be
      // ignored. A top-level window also loses SWP_NOZORDER and comes to the front.
      flags = SWP_SHOWWINDOW | SWP_FRAMECHANGED | (w->IsTopLevel() ? 0u : SWP_NOZORDER);
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE:
      // Both states lead straight back to the saved normal rectangle, even for a window minimized
      // while maximized. In the normal state only the visibility flags matter.
      if (w->Style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        w->Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        target = w->RestoreRect;
        flags = SWP_NOZORDER | SWP_FRAMECHANGED;
      }
      flags |= SWP_SHOWWINDOW;
      if (cmd == SW_SHOWNOACTIVATE) flags |= SWP_NOACTIVATE;
      break;
    case SW_SHOW: flags |= SWP_SHOWWINDOW; break;
    case SW_SHOWNA: flags |= SWP_SHOWWINDOW | SWP_NOACTIVATE; break;
    default: return wasVisible;
  }
  if (w->IsChildWindow()) flags |= SWP_NOACTIVATE | SWP_NOZORDER;
  // Sent only when visibility really changes, and before the style does, so the handler still sees
  // the old state.
  if (bool(wasVisible) != show) {
    SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (w->Dead) return wasVisible;
  }
  if (!(flags & SWP_NOACTIVATE) && (w->ExStyle & WS_EX_NOACTIVATE)) flags |= SWP_NOACTIVATE;
  SetWindowPosOwnThread(w, HWND_TOP, target.Left, target.Top, target.Width(), target.Height(), flags);
  return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp) {
  if (!wp) return FALSE;
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || w->IsDesktop) return FALSE;
  const bool parked = w->Style & (WS_MAXIMIZE | WS_MINIMIZE);
  wp->flags = 0;
  // Minimized is tested first and takes precedence.
  wp->showCmd = (w->Style & WS_MINIMIZE)   ? SW_SHOWMINIMIZED
                : (w->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                           : SW_SHOWNORMAL;
  wp->ptMinPosition = {-1, -1};
  wp->ptMaxPosition = {-1, -1};
  // A maximized window's Rect is its enlarged one, so the saved rectangle is reported in its
  // place.
  wp->rcNormalPosition = parked ? w->RestoreRect : w->Rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp) {
  if (!wp) return FALSE;
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return FALSE;
  const RECT r = wp->rcNormalPosition;
  // A maximized or minimized window only notes the rectangle, to be used when ShowWindow restores
  // it; moving it now would disturb its present state. A normal window moves at once.
  if (w->Style & (WS_MAXIMIZE | WS_MINIMIZE))
    w->RestoreRect = r;
  else
    SetWindowPos(hwnd, nullptr, r.Left, r.Top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (w->Dead) return FALSE;
  ShowWindow(hwnd, int(wp->showCmd));
  return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
  // Without SWP_NOACTIVATE, a visible top-level window is normally activated as well as raised.
  return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Nothing is animated and the duration is ignored: the window appears or disappears in one step.
// AW_ACTIVATE decides only whether showing may activate it.
BOOL AnimateWindow(HWND hwnd, DWORD, DWORD flags) {
  if (!IsWindow(hwnd)) return FALSE;
  if (flags & AW_HIDE) {
    ShowWindow(hwnd, SW_HIDE);
  } else {
    ShowWindow(hwnd, (flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA);
    UpdateWindow(hwnd);
  }
  return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* r) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !r) return FALSE;
  *r = w->IsDesktop ? w->Rect : WindowRectScreen(w);
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* r) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !r) return FALSE;
  *r = ClientRectLocal(w);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !pt) return FALSE;
  // The desktop's client coordinates are the screen's, so the point stays as it is.
  if (w->IsDesktop) return TRUE;
  POINT o = ClientScreenOrigin(w);
  pt->X += o.X;
  pt->Y += o.Y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !pt) return FALSE;
  if (w->IsDesktop) return TRUE;
  POINT o = ClientScreenOrigin(w);
  pt->X -= o.X;
  pt->Y -= o.Y;
  return TRUE;
}

// A null handle or the desktop stands for the screen, with origin (0,0). All points get one shared
// shift: from a client origin of (114,144) to one of (100,100), each moves by (14,44).
int MapWindowPoints(HWND from, HWND to, POINT* pts, UINT count) {
  Lock lock;
  POINT a{0, 0}, b{0, 0};
  if (from) {
    Window* w = FindRaw(from);
    if (!w) return 0;
    if (!w->IsDesktop) a = ClientScreenOrigin(w);
  }
  if (to) {
    Window* w = FindRaw(to);
    if (!w) return 0;
    if (!w->IsDesktop) b = ClientScreenOrigin(w);
  }
  const int dx = a.X - b.X, dy = a.Y - b.Y;
  // A null array is allowed and simply yields the offset.
  for (UINT i = 0; pts && i < count; ++i) {
    pts[i].X += dx;
    pts[i].Y += dy;
  }
  // The low word holds dx and the high word dy, each cut to 16 bits; a caller reads them as signed
  // shorts. Zero is ambiguous: a bad handle, or two equal origins.
  return int(MAKELONG(WORD(dx), WORD(dy)));
}

BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
  if (!r) return FALSE;
  // Scroll bar styles are masked out, so the caller must add room for them. With a frame of 4, a
  // caption of 20 and a menu of 19, the client rectangle (0,0,200,100) becomes (-4,-43,204,104).
  RECT m = FrameMetrics(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle);
  r->Left -= m.Left;
  r->Top -= m.Top;
  r->Right += m.Right;
  r->Bottom += m.Bottom;
  if (menu) r->Top -= GetSystemMetrics(SM_CYMENU);
  return TRUE;
}

namespace detail {
// Deepest window under a screen point among the children of p (client origin at porg).
Window* DeepestAt(Window* p, POINT porg, POINT pt, bool throughTransparent, TThreadID me, int depth) {
  // A copy, because a WM_NCHITTEST handler may reorder, add or remove children while the loop
  // runs.
  std::vector<Window*> kids = p->Children;
  for (Window* c : kids) {
    if (c->MessageOnly || !(c->Style & WS_VISIBLE)) continue;
    POINT o{porg.X + c->Rect.Left, porg.Y + c->Rect.Top};
    POINT local{pt.X - o.X, pt.Y - o.Y};
    if (local.X < 0 || local.Y < 0 || local.X >= c->Rect.Width() || local.Y >= c->Rect.Height()) continue;
    if (c->WindowRgn && !c->WindowRgn->Contains(local.X, local.Y)) continue;
    // A disabled child ends the search and its parent takes the hit; siblings behind it are not
    // tried.
    if (c->IsChildWindow() && (c->Style & WS_DISABLED)) return p->IsDesktop ? nullptr : p;
    // Only windows of the calling thread are asked. One that answers HTTRANSPARENT is passed over
    // in favour of what lies behind it; windows of other threads are taken as hit.
    if (throughTransparent && c->Thread == me) {
      WindowPtr keep = Ref(c);
      LRESULT ht = SendMessage(c->Handle, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y));
      if (keep->Dead) continue;
      if (ht == HTTRANSPARENT) continue;
    }
    // Outside the client area no child can be hit, so c itself is the answer. The depth limit
    // bounds the recursion.
    if (c->Client.Contains(local) && depth < 64) {
      POINT corg{o.X + c->Client.Left, o.Y + c->Client.Top};
      if (Window* d = DeepestAt(c, corg, pt, throughTransparent, me, depth + 1)) return d;
    }
    return c;
  }
  return nullptr;
}
}  // namespace detail

HWND WindowFromPoint(POINT pt) {
  Lock lock;
  Window* w = DeepestAt(Desktop(), {0, 0}, pt, true, TThread::CurrentThreadID());
  return w ? w->Handle : nullptr;
}

// Looks at direct children only, front to back, with pt in the parent's client coordinates. A
// point inside the parent but on no accepted child gives the parent itself; one outside gives
// null.
HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags) {
  Lock lock;
  Window* p = FindRaw(parent);
  if (!p) return nullptr;
  if (!ClientRectLocal(p).Contains(pt) && !p->IsDesktop) return nullptr;
  std::vector<Window*> kids = p->Children;
  for (Window* c : kids) {
    if (c->MessageOnly) continue;
    if (!c->Rect.Contains(pt)) continue;
    POINT local{pt.X - c->Rect.Left, pt.Y - c->Rect.Top};
    if (c->WindowRgn && !c->WindowRgn->Contains(local.X, local.Y)) continue;
    if ((flags & CWP_SKIPINVISIBLE) && !(c->Style & WS_VISIBLE)) continue;
    if ((flags & CWP_SKIPDISABLED) && (c->Style & WS_DISABLED)) continue;
    if ((flags & CWP_SKIPTRANSPARENT) && (c->ExStyle & WS_EX_TRANSPARENT)) continue;
    return c->Handle;
  }
  return p->Handle;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }

// On success the window keeps a copy of the region and the caller's handle is deleted, so it must
// not be used again. When 0 is returned the handle still belongs to the caller. A null rgn
// restores the full rectangle.
int SetWindowRgn(HWND hwnd, HRGN rgn, BOOL redraw) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return 0;
  RegionObject* ro = rgn ? CheckedHandle<RegionObject>(rgn, OBJ_REGION) : nullptr;
  if (rgn && !ro) return 0;
  // Taken before the region changes, since the parent must repaint what the old shape covered.
  Region before = WindowShape(w.get());
  if (ro) {
    w->WindowRgn = ro->Rgn;
    DeleteObject(rgn);
  } else {
    w->WindowRgn.reset();
  }
  if (w->IsChildWindow() && IsVisibleChain(w.get())) {
    before.Offset(w->Parent->Client.Left + w->Rect.Left, w->Parent->Client.Top + w->Rect.Top);
    InvalidateWindow(w->Parent, before, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  if (redraw) InvalidateWindow(w.get(), WindowShape(w.get()), RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  if (w->IsTopLevel()) NativeStateChanged(w.get());
  return 1;
}

int GetWindowRgn(HWND hwnd, HRGN rgn) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  RegionObject* ro = CheckedHandle<RegionObject>(rgn, OBJ_REGION);
  // A window without a region is reported as ERROR too, and the caller's region is left untouched.
  if (!w || !ro || !w->WindowRgn) return ERROR;
  ro->Rgn = *w->WindowRgn;
  return ro->Rgn.Complexity();
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !(w->ExStyle & WS_EX_LAYERED)) return FALSE;
  w->LayeredKey = key;
  w->LayeredFlags = flags;
  // Without LWA_ALPHA the given alpha is ignored and full opacity stored, which is also what
  // GetLayeredWindowAttributes then reports.
  w->LayeredAlpha = (flags & LWA_ALPHA) ? alpha : 255;
  w->LayeredPerPixel = false;  // back to a window painted the usual way
  w->LayeredImage = false;
  if (w->IsTopLevel()) NativeStateChanged(w);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !(w->ExStyle & WS_EX_LAYERED)) return FALSE;
  if (key) *key = w->LayeredKey;
  if (alpha) *alpha = w->LayeredAlpha;
  if (flags) *flags = w->LayeredFlags;
  return TRUE;
}

namespace {
// Whether src holds a bitmap covering size pixels from sp on.
bool SourceCovers(HDC src, POINT sp, SIZE size) {
  BITMAP bm;
  HGDIOBJ bmp = GetCurrentObject(src, OBJ_BITMAP);
  if (!bmp || GetObject(bmp, sizeof bm, &bm) != int(sizeof bm)) return false;
  // A top-down bitmap has a negative height. Widening to 64 bits keeps the negation and the sums
  // below from overflowing. For a height of -200 and a start at 50, 150 rows fit and 151 do not.
  const int64_t bh = bm.bmHeight < 0 ? -int64_t(bm.bmHeight) : bm.bmHeight;
  return sp.X >= 0 && sp.Y >= 0 && size.cx >= 0 && size.cy >= 0 && int64_t(sp.X) + size.cx <= bm.bmWidth &&
         int64_t(sp.Y) + size.cy <= bh;
}
}  // namespace

BOOL UpdateLayeredWindow(HWND hwnd, HDC, const POINT* pos, const SIZE* size, HDC src, const POINT* srcPos, COLORREF,
                         const BLENDFUNCTION* blend, DWORD flags) {
  const POINT sp = srcPos ? *srcPos : POINT{0, 0};
  {
    Lock lock;
    Window* w = FindRaw(hwnd);
    if (!w || !w->IsTopLevel() || !(w->ExStyle & WS_EX_LAYERED)) return FALSE;
    // Checked before anything moves: a source that cannot fill the window
    // would leave it half updated.
    const SIZE target = size ? *size : SIZE{w->Rect.Width(), w->Rect.Height()};
    if (src && !CallOut([&] { return SourceCovers(src, sp, target); })) return FALSE;
    // Without a source there are no pixels for a new size, so only a move or new blend values are
    // accepted.
    if (!src && size && (size->cx != w->Rect.Width() || size->cy != w->Rect.Height())) return FALSE;
  }
  // No repaint is requested, because the content comes from src rather than from WM_PAINT.
  UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;
  if (!pos) swp |= SWP_NOMOVE;
  if (!size) swp |= SWP_NOSIZE;
  if (pos || size) {
    RECT r;
    GetWindowRect(hwnd, &r);
    SetWindowPos(hwnd, nullptr, pos ? pos->X : r.Left, pos ? pos->Y : r.Top, size ? size->cx : r.Width(),
                 size ? size->cy : r.Height(), swp);
  }
  Lock lock;
  // Looked up again, as handlers run by SetWindowPos may have destroyed the window.
  WindowPtr w = Find(hwnd);
  if (!w) return FALSE;
  w->LayeredAlpha = (blend && !(flags & ULW_OPAQUE)) ? blend->SourceConstantAlpha : 255;
  // Per-pixel alpha needs ULW_ALPHA, a blend that declares source alpha, and no ULW_OPAQUE, which
  // overrides both.
  w->LayeredPerPixel = (flags & ULW_ALPHA) && !(flags & ULW_OPAQUE) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  if (src) {
    // The new image replaces the surface outright, alpha included.
    EnsureSurface(w.get());
    // Holding a share keeps the buffer alive through the copy, even if the window's own Buffer is
    // replaced meanwhile.
    std::shared_ptr<SurfaceBuffer> buf = w->Buffer;
    HDC mem = CreateSurfaceDC(buf->Get(), {0, 0}, nullptr);
    CallOut([&] { return BitBlt(mem, 0, 0, buf->Width, buf->Height, src, sp.X, sp.Y, SRCCOPY); });
    DeleteDC(mem);
    MarkDirty(w.get(), {0, 0, w->Rect.Width(), w->Rect.Height()});
    // Pending paints are dropped so they cannot draw over the new image. LayeredImage then keeps
    // later SetWindowPos calls from queuing more, until SetLayeredWindowAttributes clears it.
    w->Update.Clear();
    w->Erase = w->NcPaint = false;
    w->LayeredImage = true;
  }
  NativeStateChanged(w.get());
  return TRUE;
}

}  // namespace win
