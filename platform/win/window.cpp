// Window classes, creation and destruction, window data, properties, text,
// relations and enumeration.
#include <algorithm>
#include <cstring>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/text.h"
#include "platform/win/internal.h"

namespace win {
namespace detail {

namespace {

// Keeps the window classes and the tree of windows under the desktop, and carries windows through
// creation, change and destruction. A window holds a shared reference to its class but raw
// pointers to parent, owner and children, so Unlink must clear every such link before the handle
// goes. Messages and hooks run application code that may destroy the window at hand; methods that
// send them hold a WindowPtr and test Dead afterwards. Sibling order in Children is the z-order,
// topmost first, and lookups and enumeration follow it. The class list is allocated once and never
// freed, so it outlasts static destruction.
std::vector<std::shared_ptr<WndClass>>& Classes() {
  static auto* classes = new std::vector<std::shared_ptr<WndClass>>;
  return *classes;
}

// Negative extra sizes are refused because they would turn huge in the size_t casts that size the
// extra bytes. A name already taken, by a system class too, gives 0.
ATOM RegisterClassCommon(const WNDCLASSEX& wc, bool system) {
  if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) return 0;
  Lock lock;
  std::string name = CopyName(wc.lpszClassName);
  for (auto& c : Classes())
    if (SameNameAscii(c->Name, name.c_str())) return 0;
  auto c = std::make_shared<WndClass>();
  c->Name = name;
  // A class named by an integer uses that integer as its atom; a string name is registered to get
  // one.
  c->Atom = ATOM(IS_INTRESOURCE(wc.lpszClassName) ? reinterpret_cast<uintptr_t>(wc.lpszClassName)
                                                   : RegisterAtomName(wc.lpszClassName));
  c->Style = wc.style;
  c->Proc = wc.lpfnWndProc;
  c->ClsExtra = wc.cbClsExtra;
  c->WndExtra = wc.cbWndExtra;
  c->Instance = wc.hInstance;
  c->Icon = wc.hIcon;
  c->IconSm = wc.hIconSm;
  c->Cursor = wc.hCursor;
  c->Background = wc.hbrBackground;
  c->MenuName = CopyName(wc.lpszMenuName);
  c->Extra.assign(size_t(wc.cbClsExtra), 0);
  c->System = system;
  Classes().push_back(c);
  return c->Atom;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Keeps top-level windows with WS_EX_TOPMOST above the others.
void LinkChild(Window* parent, Window* w, HWND insertAfter) {
  // A re-parented window leaves its old parent's list, or that parent would
  // still reach it (and, once it is destroyed, reach freed memory).
  if (w->Parent && w->Parent != parent) std::erase(w->Parent->Children, w);
  auto& v = parent->Children;
  // Taken out before the position is worked out, so the indexes below don't count the window
  // itself.
  std::erase(v, w);
  w->Parent = parent;
  size_t pos = 0;
  // Index 0 is the top. A plain window starts below the topmost group: with T1, T2, A on the
  // desktop it goes to index 2.
  if (parent->IsDesktop && !(w->ExStyle & WS_EX_TOPMOST)) {
    while (pos < v.size() && (v[pos]->ExStyle & WS_EX_TOPMOST)) ++pos;
  }
  if (insertAfter == HWND_BOTTOM) {
    pos = v.size();
    // The bottom for a topmost window is the end of the topmost group, not of the whole list.
    if (parent->IsDesktop && (w->ExStyle & WS_EX_TOPMOST)) {
      pos = 0;
      while (pos < v.size() && (v[pos]->ExStyle & WS_EX_TOPMOST)) ++pos;
    }
  } else if (insertAfter && insertAfter != HWND_TOP && insertAfter != HWND_TOPMOST &&
             insertAfter != HWND_NOTOPMOST) {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i]->Handle == insertAfter) {
        // The larger of the two keeps a plain window out of the topmost group: placed after T1 in
        // T1, T2, A it still lands at 2, not 1.
        pos = std::max(pos, i + 1);
        break;
      }
  }
  v.insert(v.begin() + ptrdiff_t(std::min(pos, v.size())), w);
}

// Takes a window and its descendants out of everything, without messages.
void Unlink(Window* w) {
  // Walks a copy, since each call erases its window from this very list.
  for (Window* c : std::vector<Window*>(w->Children)) Unlink(c);
  if (w->Parent) std::erase(w->Parent->Children, w);
  if (w->IsTopLevel() && !w->MessageOnly) NativeWindowGone(w);
  OnWindowGone(w, false);
  KillWindowTimers(w->Handle);
  DestroySystemMenu(w->Handle);
  PurgeWindowMessages(w);
  ForgetWindowDCs(w);
  CaretWindowGone(w->Handle);
  // Windows owned by this one would otherwise keep a raw pointer to it.
  for (Window* d : Desktop()->Children)
    if (d->Owner == w) d->Owner = nullptr;
  // Takes back the count made at creation; UnregisterClass refuses while it is above zero.
  if (w->Class) --w->Class->Windows;
  w->Props.clear();
  w->Buffer.reset();
  w->Parent = nullptr;
  w->Owner = nullptr;
  w->Children.clear();
  // Last, because the steps above still need w->Handle and w may not outlive its handle.
  DropHandle(w);
}

// Sends WM_DESTROY from the parent down. The children are listed only after the parent's handler
// has run, as it may have destroyed some, and are held by reference while their siblings' handlers
// run. Setting Destroying makes a nested DestroyWindow return at once.
void SendDestroyTree(const WindowPtr& w) {
  w->Destroying = true;
  SendMessage(w->Handle, WM_DESTROY, 0, 0);
  std::vector<WindowPtr> kids;
  for (Window* c : w->Children) kids.push_back(Ref(c));
  for (auto& c : kids)
    if (c && !c->Dead) SendDestroyTree(c);
}

// Sends WM_NCDESTROY from the children up and unlinks each window after its message. For a parent
// P with child C, the two passes give WM_DESTROY to P, then C, and WM_NCDESTROY to C, then P.
void FreeTree(const WindowPtr& w) {
  std::vector<WindowPtr> kids;
  for (Window* c : w->Children) kids.push_back(Ref(c));
  for (auto& c : kids)
    if (c && !c->Dead) FreeTree(c);
  // A child's handler may already have brought this window down.
  if (w->Dead) return;
  SendMessage(w->Handle, WM_NCDESTROY, 0, 0);
  if (!w->Dead) Unlink(w.get());
}

// Maps an atom to its registered name, so a property set by string is found by its atom and the
// other way round. An atom without a name falls back to CopyName.
std::string PropKey(LPCSTR name) {
  if (name && IS_INTRESOURCE(name)) {
    auto id = UINT(reinterpret_cast<uintptr_t>(name));
    std::string atom = AtomName(id);
    return atom.empty() ? CopyName(name) : atom;
  }
  return CopyName(name);
}

}  // namespace

// Accepts an atom or a string, as class names do on the platform. The shared pointer keeps the
// class valid even after it is unregistered.
std::shared_ptr<WndClass> FindClass(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : Classes()) {
    if (IS_INTRESOURCE(name)) {
      if (c->Atom == ATOM(reinterpret_cast<uintptr_t>(name))) return c;
    } else if (SameNameAscii(c->Name, name)) {
      return c;
    }
  }
  return nullptr;
}

// Runs its body once. The flag has no guard of its own, so callers take Lock first. One WNDCLASSEX
// serves all the registrations, so a field set for one class carries over to the next unless it is
// overwritten.
void EnsureSystemClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSEX wc;
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "#32769";
  // A system color passes as a brush by its index plus one, which keeps color 0 apart from a null
  // brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_DESKTOP + 1));
  RegisterClassCommon(wc, true);
  wc.lpszClassName = "Message";
  // Clears the desktop's brush, which would otherwise carry over.
  wc.hbrBackground = nullptr;
  RegisterClassCommon(wc, true);
  wc.lpfnWndProc = StaticProc;
  wc.lpszClassName = "STATIC";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1));
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassCommon(wc, true);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = EditClassProc;
  // Room for one pointer-sized value in every edit window.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.lpszClassName = "EDIT";
  wc.hbrBackground = nullptr;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  RegisterClassCommon(wc, true);
}

// Removes a thread's windows without sending messages. Each round picks a window whose parent is
// not on this thread, or a top-level one, and unlinks it with its whole subtree. The list is
// fetched anew each time, since that subtree may have held other entries of the old one.
void DestroyThreadWindows(TThreadID thread) {
  for (;;) {
    Window* victim = nullptr;
    for (Window* w : AllWindowsOfThread(thread))
      if (w->IsTopLevel() || !w->Parent || w->Parent->Thread != thread) {
        victim = w;
        break;
      }
    if (!victim) break;
    Unlink(victim);
  }
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- classes
ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  if (!wc) return 0;
  Lock lock;
  // System classes come first, so an application can't claim a name such as EDIT before them.
  EnsureSystemClasses();
  return RegisterClassCommon(*wc, false);
}

// Widens the structure and hands it on. WNDCLASS has no small icon, so hIconSm is not set here.
ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) return 0;
  WNDCLASSEX ex;
  ex.style = wc->style;
  ex.lpfnWndProc = wc->lpfnWndProc;
  ex.cbClsExtra = wc->cbClsExtra;
  ex.cbWndExtra = wc->cbWndExtra;
  ex.hInstance = wc->hInstance;
  ex.hIcon = wc->hIcon;
  ex.hCursor = wc->hCursor;
  ex.hbrBackground = wc->hbrBackground;
  ex.lpszMenuName = wc->lpszMenuName;
  ex.lpszClassName = wc->lpszClassName;
  return RegisterClassEx(&ex);
}

// Refuses system classes and classes that still have windows. The instance is ignored: names are
// unique across all instances.
BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  Lock lock;
  auto c = FindClass(className);
  if (!c || c->System || c->Windows > 0) return FALSE;
  std::erase(Classes(), c);
  return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, WNDCLASSEX* out) {
  Lock lock;
  EnsureSystemClasses();
  auto c = FindClass(className);
  if (!c || !out) return FALSE;
  out->style = c->Style;
  out->lpfnWndProc = c->Proc;
  out->cbClsExtra = c->ClsExtra;
  out->cbWndExtra = c->WndExtra;
  out->hInstance = c->Instance;
  out->hIcon = c->Icon;
  out->hIconSm = c->IconSm;
  out->hCursor = c->Cursor;
  out->hbrBackground = c->Background;
  out->lpszMenuName = nullptr;
  // The caller's own pointer, not one into the class, which could go stale when the class is
  // unregistered.
  out->lpszClassName = className;
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE inst, LPCSTR className, WNDCLASS* out) {
  WNDCLASSEX ex;
  if (!out || !GetClassInfoEx(inst, className, &ex)) return FALSE;
  out->style = ex.style;
  out->lpfnWndProc = ex.lpfnWndProc;
  out->cbClsExtra = ex.cbClsExtra;
  out->cbWndExtra = ex.cbWndExtra;
  out->hInstance = ex.hInstance;
  out->hIcon = ex.hIcon;
  out->hCursor = ex.hCursor;
  out->hbrBackground = ex.hbrBackground;
  out->lpszMenuName = nullptr;
  out->lpszClassName = className;
  return TRUE;
}

// Returns a copy, which stays valid once the lock is released. An unknown window gives an empty
// string.
std::string GetClassNameStr(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && w->Class ? w->Class->Name : std::string();
}

int GetClassName(HWND hwnd, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  std::string n = GetClassNameStr(hwnd);
  if (n.empty()) {
    buf[0] = 0;
    return 0;
  }
  // One byte is kept for the terminator: "STATIC" into a buffer of 5 gives "STAT" and returns 4.
  size_t len = std::min(n.size(), size_t(size - 1));
  std::memcpy(buf, n.data(), len);
  buf[len] = 0;
  return int(len);
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !w->Class) return 0;
  WndClass& c = *w->Class;
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.Background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.Cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.Icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.IconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.Instance);
    case GCL_CBWNDEXTRA: return ULONG_PTR(c.WndExtra);
    case GCL_CBCLSEXTRA: return ULONG_PTR(c.ClsExtra);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.Proc);
    case GCL_STYLE: return c.Style;
    case GCW_ATOM: return c.Atom;
    default:
      // Other indexes are byte offsets into the class's extra bytes, and the whole value must fit:
      // with 16 extra bytes and 8-byte values, offset 8 is accepted and 9 is not.
      if (index >= 0 && size_t(index) + sizeof(ULONG_PTR) <= c.Extra.size()) {
        ULONG_PTR v;
        // Copied bytewise, as the offset need not be aligned.
        std::memcpy(&v, c.Extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !w->Class) return 0;
  WndClass& c = *w->Class;
  // Takes Lock a second time on this thread, so Lock must stay re-entrant.
  ULONG_PTR old = GetClassLongPtr(hwnd, index);
  switch (index) {
    case GCLP_HBRBACKGROUND: c.Background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.Cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.Icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.IconSm = reinterpret_cast<HICON>(value); break;
    // Existing windows keep the procedure they copied at creation.
    case GCLP_WNDPROC: c.Proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.Style = UINT(value); break;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= c.Extra.size()) {
        std::memcpy(c.Extra.data() + index, &value, sizeof value);
        break;
      }
      // The atom, instance and extra sizes can be read but not set; they end up here and give 0.
      return 0;
  }
  return old;
}

// ---------------------------------------------------------------- creation
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE inst, void* param) {
  // The window gets its handle and its place in the tree first, so hooks and handlers can already
  // use it. Then come the CBT hook, WM_GETMINMAXINFO for sizable top-level windows, WM_NCCREATE,
  // WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE and, if asked for, showing. Any of these may
  // destroy it, hence the Dead test after each; the local shared pointer keeps the object itself
  // alive for that test.
  Lock lock;
  EnsureSystemClasses();
  auto cls = FindClass(className);
  if (!cls) return nullptr;
  Window* parentW = Desktop();
  Window* ownerW = nullptr;
  bool messageOnly = false;
  if (parent == HWND_MESSAGE) {
    // Message-only windows hang under the desktop like top-level ones, told apart by this mark,
    // and never start visible.
    messageOnly = true;
    style &= ~(WS_CHILD | WS_VISIBLE);
  } else if (style & WS_CHILD) {
    parentW = FindRaw(parent);
    // A parent already being destroyed may have passed the point where it would take a new child
    // down with it.
    if (!parentW || parentW->Destroying) return nullptr;
  } else if (parent) {
    Window* p = FindRaw(parent);
    if (!p) return nullptr;
    // An owner is always a top-level window: naming a button in a dialog as parent makes the
    // dialog the owner.
    if (!p->IsDesktop) ownerW = TopLevelOf(p);
  }
  // WS_CHILD with the desktop as parent is handled as a top-level window.
  const bool child = (style & WS_CHILD) && !parentW->IsDesktop;
  const bool overlapped = !child && !(style & WS_POPUP);
  if (overlapped) {
    style |= WS_CAPTION | WS_CLIPSIBLINGS;
    SIZE s = ScreenSizeNow();
    // A default x decides y too, and a default width decides the height. On a 1920 by 1080 screen
    // the window gets 1440 by 810 at 40, 40.
    if (x == CW_USEDEFAULT) x = y = 40;
    if (width == CW_USEDEFAULT) {
      width = s.cx * 3 / 4;
      height = s.cy * 3 / 4;
    }
  } else {
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;
  }
  if (!child) style |= WS_CLIPSIBLINGS;
  if (!child) exStyle &= ~WS_EX_MDICHILD;
  if (child) exStyle &= ~WS_EX_TOPMOST;
  // A negative size would give a rectangle with its right edge left of its left one.
  width = std::max(width, 0);
  height = std::max(height, 0);

  auto w = std::make_shared<Window>();
  w->Class = cls;
  w->Thread = TThread::CurrentThreadID();
  // These bits are held back until the window is complete; the local style still has them for the
  // ShowWindow call at the end.
  w->Style = style & ~(WS_VISIBLE | WS_MAXIMIZE | WS_MINIMIZE);
  w->ExStyle = exStyle;
  w->Proc = cls->Proc;
  w->Instance = inst;
  // The same argument is a control id for a child and a menu otherwise.
  w->Id = child ? reinterpret_cast<LONG_PTR>(menuOrId) : 0;
  w->Extra.assign(size_t(cls->WndExtra), 0);
  w->MessageOnly = messageOnly;
  w->Owner = ownerW;
  // Rect is in the parent's coordinates and Client is relative to Rect. Until WM_NCCALCSIZE has
  // answered, the client area fills the window.
  w->Rect = {x, y, x + width, y + height};
  w->Client = {0, 0, width, height};
  w->RestoreRect = w->Rect;
  NewHandle(w);
  HWND hwnd = w->Handle;
  LinkChild(parentW, w.get(), HWND_TOP);
  // From here on, a failure has to go through Unlink to restore the count and the tree.
  ++cls->Windows;
  CurrentQueue();

  // Handlers get a real string even when the name is null or an integer resource.
  std::string nameCopy = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
  CREATESTRUCT cs;
  cs.lpCreateParams = param;
  cs.hInstance = inst;
  cs.hMenu = menuOrId;
  cs.hwndParent = messageOnly ? HWND_MESSAGE : parent;
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.style = LONG(style);
  cs.lpszName = nameCopy.c_str();
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;

  CBT_CREATEWND cbt{&cs, HWND_TOP};
  // A nonzero answer vetoes the creation. The window has had no message yet, so it is unlinked
  // without any.
  if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(hwnd), reinterpret_cast<LPARAM>(&cbt)) != 0) {
    if (!w->Dead) Unlink(w.get());
    return nullptr;
  }
  if (w->Dead) return nullptr;

  if (w->IsTopLevel() && (style & WS_THICKFRAME)) {
    MINMAXINFO mmi;
    SIZE s = ScreenSizeNow();
    mmi.ptMaxSize = {s.cx, s.cy};
    mmi.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = {GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    if (w->Dead) return nullptr;
    // The lower bound is capped by the upper, as std::clamp requires: a minimum of 200 with a
    // maximum of 150 gives 150.
    cs.cx = std::clamp(cs.cx, std::min(mmi.ptMinTrackSize.X, mmi.ptMaxTrackSize.X), mmi.ptMaxTrackSize.X);
    cs.cy = std::clamp(cs.cy, std::min(mmi.ptMinTrackSize.Y, mmi.ptMaxTrackSize.Y), mmi.ptMaxTrackSize.Y);
    w->Rect = {x, y, x + cs.cx, y + cs.cy};
    w->Client = {0, 0, cs.cx, cs.cy};
  }

  // A zero answer refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, since WM_CREATE
  // was never sent.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (!w->Dead) {
      SendMessage(hwnd, WM_NCDESTROY, 0, 0);
      if (!w->Dead) Unlink(w.get());
    }
    return nullptr;
  }
  if (w->Dead) return nullptr;

  RECT rc = w->Rect;
  SendMessage(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&rc));
  if (w->Dead) return nullptr;
  {
    RECT c = rc;
    // The handler answers in the parent's coordinates. With Rect at 100, 100 and 400 by 300 in
    // size, an answer of 104, 130, 496, 396 becomes the client area 4, 30, 396, 296.
    c.Offset(-w->Rect.Left, -w->Rect.Top);
    c.Left = std::clamp(c.Left, 0, w->Rect.Width());
    c.Top = std::clamp(c.Top, 0, w->Rect.Height());
    // Bounded below by Left, so the client width can't turn negative, whatever the handler
    // answers.
    c.Right = std::clamp(c.Right, c.Left, w->Rect.Width());
    c.Bottom = std::clamp(c.Bottom, c.Top, w->Rect.Height());
    w->Client = c;
  }

  // By now the handler may have set things up, so a refusal takes the full DestroyWindow path with
  // its messages.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (!w->Dead) DestroyWindow(hwnd);
    return nullptr;
  }
  if (w->Dead) return nullptr;
  w->Creating = false;

  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(w->Client.Width(), w->Client.Height()));
  if (w->Dead) return nullptr;
  // The position sent is that of the client area's corner, in the parent's coordinates.
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->Rect.Left + w->Client.Left, w->Rect.Top + w->Client.Top));
  if (w->Dead) return nullptr;

  if (w->IsTopLevel() && !messageOnly) NativeStateChanged(w.get());
  if (style & WS_VISIBLE) {
    // With both bits set, maximized wins.
    int cmd = (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW;
    ShowWindow(hwnd, cmd);
  }
  return w->Dead ? nullptr : hwnd;
}

// Works only on the calling thread's windows. The order is hook, hiding, owned windows, WM_DESTROY
// down the tree, then WM_NCDESTROY up it. TRUE is also the answer when the window is already on
// its way out, so a handler may call this again without starting a second teardown.
BOOL DestroyWindow(HWND hwnd) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return FALSE;
  if (w->Thread != TThread::CurrentThreadID()) return FALSE;
  if (w->Destroying) return TRUE;
  if (CallHooks(WH_CBT, HCBT_DESTROYWND, reinterpret_cast<WPARAM>(hwnd), 0) != 0) return FALSE;
  // The hook may itself have destroyed the window.
  if (w->Dead || w->Destroying) return TRUE;
  w->Destroying = true;

  if (w->Style & WS_VISIBLE) {
    if (w->IsChildWindow())
      ShowWindow(hwnd, SW_HIDE);
    else
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (w->Dead) return TRUE;
  }
  // Owned windows go before their owner.
  for (;;) {
    WindowPtr owned;
    for (Window* d : Desktop()->Children)
      if (d->Owner == w.get() && !d->Destroying) {
        owned = Ref(d);
        break;
      }
    if (!owned) break;
    // Another thread's window can't be destroyed from here, so it only loses its owner.
    if (owned->Thread == TThread::CurrentThreadID())
      DestroyWindow(owned->Handle);
    else
      owned->Owner = nullptr;
  }
  if (w->Dead) return TRUE;
  OnWindowGone(w.get());
  SendDestroyTree(w);
  FreeTree(w);
  return TRUE;
}

// ---------------------------------------------------------------- state
BOOL IsWindowVisible(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && IsVisibleChain(w) ? TRUE : FALSE;
}

// Tests the window's own bit only; a disabled parent does not count.
BOOL IsWindowEnabled(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && !(w->Style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && (w->Style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  return w && (w->Style & WS_MAXIMIZE) ? TRUE : FALSE;
}

// Follows parents only as long as the window is a child, so an owned popup is no child of its
// owner. A window is not its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
  Lock lock;
  Window* p = FindRaw(parent);
  Window* w = FindRaw(hwnd);
  if (!p || !w || p == w) return FALSE;
  for (Window* c = w; c && c->IsChildWindow(); c = c->Parent)
    if (c->Parent == p) return TRUE;
  return FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->Style & WS_DISABLED) ? TRUE : FALSE;
  // No change, so no messages. The result is always the earlier state: nonzero if the window was
  // disabled.
  if (bool(enable) == !wasDisabled) return wasDisabled;
  if (!enable) {
    // Sent while the window is still enabled, so it can end a drag or a menu loop first.
    SendMessage(hwnd, WM_CANCELMODE, 0, 0);
    if (w->Dead) return wasDisabled;
    w->Style |= WS_DISABLED;
    InputState& in = Input();
    // Focus must not stay in a disabled window, nor in anything inside it.
    if (Window* f = FindRaw(in.Focus); f && (f == w.get() || IsDescendant(w.get(), f))) SetFocus(nullptr);
    if (in.Capture == hwnd) ReleaseCapture();
  } else {
    w->Style &= ~WS_DISABLED;
  }
  SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  if (!w->Dead && w->IsTopLevel()) {
    NativeStateChanged(w.get());
    // The windows it owns become modal for it, or stop being so.
    for (Window* t : Desktop()->Children)
      if (t->Owner == w.get()) NativeStateChanged(t);
  }
  return wasDisabled;
}

// ---------------------------------------------------------------- window data
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWLP_HWNDPARENT: {
      // The same index means the parent for a child and the owner for other windows.
      Window* p = w->IsChildWindow() ? w->Parent : w->Owner;
      return p ? reinterpret_cast<LONG_PTR>(p->Handle) : 0;
    }
    case GWLP_ID: return w->Id;
    // Sign-extended, as a 32-bit LONG would be: the style 0x80000000 reads as a negative number.
    case GWL_STYLE: return LONG_PTR(int32_t(w->Style));
    case GWL_EXSTYLE: return LONG_PTR(int32_t(w->ExStyle));
    case GWLP_USERDATA: return w->UserData;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->Extra.size()) {
        LONG_PTR v;
        std::memcpy(&v, w->Extra.data() + index, sizeof v);
        return v;
      }
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return 0;
  LONG_PTR old = GetWindowLongPtr(hwnd, index);
  switch (index) {
    case GWLP_WNDPROC: w->Proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_ID: w->Id = value; break;
    case GWLP_USERDATA: w->UserData = value; break;
    case GWLP_HWNDPARENT:
      // Changes the owner, never the parent, and leaves child windows alone. The desktop or the
      // window itself as value means no owner.
      if (w->IsTopLevel()) {
        Window* o = FindRaw(reinterpret_cast<HWND>(value));
        w->Owner = o && !o->IsDesktop && o != w.get() ? TopLevelOf(o) : nullptr;
        NativeStateChanged(w.get());
      }
      break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
      STYLESTRUCT ss;
      ss.styleOld = DWORD(old);
      ss.styleNew = DWORD(value);
      // The handler may edit styleNew, so what is stored below is taken from ss and not from
      // value.
      SendMessage(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
      if (w->Dead) return 0;
      if (index == GWL_STYLE) {
        w->Style = ss.styleNew;
      } else {
        // Topmost changes only through SetWindowPos, as on the platform.
        w->ExStyle = (ss.styleNew & ~WS_EX_TOPMOST) | (w->ExStyle & WS_EX_TOPMOST);
        // Without the layered bit, opacity and image state go back to their defaults, so they
        // don't reappear if the bit is set again.
        if (!(w->ExStyle & WS_EX_LAYERED)) {
          w->LayeredAlpha = 255;
          w->LayeredPerPixel = false;
          w->LayeredImage = false;
        }
      }
      SendMessage(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
      if (!w->Dead && w->IsTopLevel()) NativeStateChanged(w.get());
      break;
    }
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->Extra.size()) {
        std::memcpy(w->Extra.data() + index, &value, sizeof value);
        break;
      }
      return 0;
  }
  return old;
}

// ---------------------------------------------------------------- properties
BOOL SetProp(HWND hwnd, LPCSTR name, HANDLE data) {
  // A window has one entry per key: setting a property again replaces its value, and the old one
  // is neither freed nor returned.
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !name) return FALSE;
  std::string key = PropKey(name);
  for (auto& [k, v] : w->Props)
    if (SameNameAscii(k, key.c_str())) {
      v = data;
      return TRUE;
    }
  w->Props.emplace_back(key, data);
  return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCSTR name) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  // Null means either no such property or one stored as null.
  if (!w || !name) return nullptr;
  std::string key = PropKey(name);
  for (auto& [k, v] : w->Props)
    if (SameNameAscii(k, key.c_str())) return v;
  return nullptr;
}

HANDLE RemoveProp(HWND hwnd, LPCSTR name) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || !name) return nullptr;
  std::string key = PropKey(name);
  for (auto it = w->Props.begin(); it != w->Props.end(); ++it)
    if (SameNameAscii(it->first, key.c_str())) {
      // Ownership of the value goes back to the caller; destroying a window just clears the list.
      HANDLE v = it->second;
      w->Props.erase(it);
      return v;
    }
  return nullptr;
}

// ---------------------------------------------------------------- text
BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  // Text goes through messages, so a window procedure can keep its text in its own way.
  if (!IsWindow(hwnd)) return FALSE;
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, char* buf, int size) {
  if (!buf || size <= 0) return 0;
  // The buffer holds an empty string even if the window is unknown.
  buf[0] = 0;
  if (!IsWindow(hwnd)) return 0;
  return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLength(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::string GetWindowTextStr(HWND hwnd) {
  int n = GetWindowTextLength(hwnd);
  if (n <= 0) return {};
  // One more byte for the terminator: "Save" needs 5. The text may change between the two
  // messages, so the string is then cut to what was really copied.
  std::string s(size_t(n) + 1, '\0');
  int got = GetWindowText(hwnd, s.data(), n + 1);
  s.resize(size_t(std::max(got, 0)));
  return s;
}

// ---------------------------------------------------------------- relations
HWND GetParent(HWND hwnd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w) return nullptr;
  if (w->IsChildWindow()) return w->Parent->Handle;
  // An owner is reported as the parent only for popups; an overlapped window with an owner gives
  // null.
  if ((w->Style & WS_POPUP) && w->Owner) return w->Owner->Handle;
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
  Lock lock;
  WindowPtr w = Find(hwnd);
  if (!w || w->IsDesktop) return nullptr;
  Window* p = newParent ? FindRaw(newParent) : Desktop();
  // Moving a window under itself or one of its descendants would make a loop in the tree.
  if (!p || p == w.get() || IsDescendant(w.get(), p)) return nullptr;
  Window* oldParent = w->Parent;
  HWND oldHandle = oldParent ? oldParent->Handle : nullptr;
  const bool wasTop = w->IsTopLevel();
  const bool visible = (w->Style & WS_VISIBLE) != 0;
  // Done while the old parent is still known. Rect counts from the parent's client corner, so with
  // that corner at 4, 30 a child at 10, 10 uncovers the area from 14, 40.
  if (visible && oldParent && !wasTop) {
    Region old(w->Rect);
    old.Offset(oldParent->Client.Left, oldParent->Client.Top);
    InvalidateWindow(oldParent, old, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  LinkChild(p, w.get(), HWND_TOP);
  const bool isTop = w->IsTopLevel();
  // Only top-level windows have a native window and a buffer of their own, so these go or come as
  // the window changes level.
  if (wasTop && !isTop) {
    NativeWindowGone(w.get());
    w->Buffer.reset();
  } else if (!wasTop && isTop) {
    w->Owner = nullptr;
    EnsureSurface(w.get());
    NativeStateChanged(w.get());
  }
  if (visible) InvalidateWindow(w.get(), Region(RECT{0, 0, w->Rect.Width(), w->Rect.Height()}),
                                RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return oldHandle && oldParent->IsDesktop ? GetDesktopWindow() : oldHandle;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w) return nullptr;
  // Front of the list is the top of the z-order, so GW_CHILD gives the topmost child and
  // GW_HWNDNEXT the sibling just below.
  if (cmd == GW_CHILD) return w->Children.empty() ? nullptr : w->Children.front()->Handle;
  if (cmd == GW_OWNER) return w->Owner ? w->Owner->Handle : nullptr;
  if (cmd == GW_ENABLEDPOPUP) return nullptr;
  if (!w->Parent) return nullptr;
  auto& v = w->Parent->Children;
  auto it = std::find(v.begin(), v.end(), w);
  if (it == v.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return v.front()->Handle;
    case GW_HWNDLAST: return v.back()->Handle;
    case GW_HWNDNEXT: return it + 1 == v.end() ? nullptr : (*(it + 1))->Handle;
    case GW_HWNDPREV: return it == v.begin() ? nullptr : (*(it - 1))->Handle;
    default: return nullptr;
  }
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || w->IsDesktop) return nullptr;
  switch (flags) {
    // The real parent, never the owner, unlike GetParent.
    case GA_PARENT: return w->Parent ? w->Parent->Handle : nullptr;
    case GA_ROOT: return TopLevelOf(w)->Handle;
    case GA_ROOTOWNER: {
      // For a button in a popup dialog owned by a main window, this climbs to the dialog, then
      // through its owner to the main window.
      Window* r = TopLevelOf(w);
      while (r->Owner && (r->Style & WS_POPUP)) r = TopLevelOf(r->Owner);
      return r->Handle;
    }
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  Lock lock;
  Window* w = hwnd ? FindRaw(hwnd) : Desktop();
  if (!w || w->Children.empty()) return nullptr;
  return w->Children.front()->Handle;
}

namespace {
// Lists each child directly before its own descendants. Handles are kept instead of pointers,
// since they can still be checked after the lock is gone.
void CollectDescendants(Window* w, std::vector<HWND>& out) {
  for (Window* c : w->Children) {
    out.push_back(c->Handle);
    CollectDescendants(c, out);
  }
}
BOOL CallEnum(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND h : list) {
    // An earlier callback may have destroyed this window.
    if (!IsWindow(h)) continue;
    if (!proc(h, lParam)) return FALSE;
  }
  return TRUE;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Lock lock;
    Window* w = parent ? FindRaw(parent) : Desktop();
    if (!w) return FALSE;
    if (w->IsDesktop) {
      for (Window* c : w->Children)
        if (!c->MessageOnly) {
          list.push_back(c->Handle);
          CollectDescendants(c, list);
        }
    } else {
      CollectDescendants(w, list);
    }
  }
  CallEnum(list, proc, lParam);
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Lock lock;
    for (Window* c : Desktop()->Children)
      if (!c->MessageOnly) list.push_back(c->Handle);
  }
  CallEnum(list, proc, lParam);
  return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  std::vector<HWND> list;
  {
    Lock lock;
    for (Window* c : Desktop()->Children)
      if (!c->MessageOnly && c->Thread == threadId) list.push_back(c->Handle);
  }
  // A thread without windows gives FALSE, and the callback is not run.
  if (list.empty()) return FALSE;
  CallEnum(list, proc, lParam);
  return TRUE;
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  Lock lock;
  const bool messageOnly = parent == HWND_MESSAGE;
  Window* p = (parent && !messageOnly) ? FindRaw(parent) : Desktop();
  if (!p) return nullptr;
  auto cls = className ? FindClass(className) : nullptr;
  if (className && !cls) return nullptr;
  // The search starts just behind childAfter. If that is not a child of the parent, nothing is
  // found.
  bool started = childAfter == nullptr;
  for (Window* c : p->Children) {
    if (!started) {
      started = c->Handle == childAfter;
      continue;
    }
    // Message-only windows are found only when HWND_MESSAGE is the parent, and then only they are.
    if (p->IsDesktop && c->MessageOnly != messageOnly) continue;
    if (cls && c->Class != cls) continue;
    // Compares the stored text exactly and sends no WM_GETTEXT, so no window procedure runs during
    // the search. A null name accepts any text.
    if (windowName && c->Text != windowName) continue;
    return c->Handle;
  }
  return nullptr;
}

HWND FindWindow(LPCSTR className, LPCSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

}  // namespace win
