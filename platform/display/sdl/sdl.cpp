#include "platform/display/sdl/sdl.h"

#include "platform/display/display.h"
#include "platform/display/nativekeys.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/rtl/text.h"
#include "platform/win/surfaceaccess.h"

namespace display {

using namespace win;

namespace {

// A title as the window manager takes it: X refuses a title that is not
// UTF-8 and leaves the old one, so bytes that are not become U+FFFD.
std::string WindowTitleText(const std::string& title) {
  if (IsValidUtf8(title)) return title;
  std::string out;
  for (size_t pos = 0; pos < title.size();) out += CodePointToUtf8(Utf8NextCodePoint(title, pos));
  return out;
}

struct NativeWindow {
  SDL_Window* Window = nullptr;
  NativeWindowState State;
  // Shown with a frame and not yet placed: the window manager put the frame
  // where the content was asked for (north-west gravity), so the first move
  // it reports is answered by placing the content again.
  bool PlacePending = false;
  // Shown maximized: the window manager keeps as the place to restore to
  // the one it made of the content's asked for place, its frame's corner
  // there. On the first restore the content is put where it belongs.
  bool RestorePlacePending = false;
  // The content's place then: SDL learns the restored frame from the window
  // manager's word, which may come after the first move, and the window
  // manager's own move of the restore may come after it too, so a move that
  // lands elsewhere is asked again (a few times at most).
  std::optional<POINT> RestoreTarget;
  int RestoreTries = 0;
  // The window manager's moves and sizes of this batch, handed on after its
  // maximize or restore (which may come after them).
  std::optional<POINT> MovedTo;
  std::optional<SIZE> SizedTo;
  // The server has shown the window since it was last hidden: what is
  // presented now can be seen.
  bool Exposed = false;
};

// ---------------------------------------------------------------- X11
// What SDL does not offer: transient-for owners, the dialog window type, the
// modal state, the frame's buttons, and the keysym of a dead key. Only for
// windows on an X server; elsewhere SDL's own calls do what they can.

struct XWin {
  Display* Dpy = nullptr;
  ::Window Win = 0;
};

XWin X11Of(SDL_Window* w) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return {};
  return {info.info.x11.display, info.info.x11.window};
}

Atom AtomOf(Display* d, const char* name) { return XInternAtom(d, name, False); }

bool IsMapped(const XWin& x) {
  XWindowAttributes a;
  return XGetWindowAttributes(x.Dpy, x.Win, &a) && a.map_state != IsUnmapped;
}

// Adds or removes one _NET_WM_STATE atom: in the property before the window
// is mapped, by asking the window manager afterwards.
void SetNetWmState(const XWin& x, const char* state, bool on) {
  const Atom netState = AtomOf(x.Dpy, "_NET_WM_STATE"), atom = AtomOf(x.Dpy, state);
  if (IsMapped(x)) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = x.Win;
    e.xclient.message_type = netState;
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0;
    e.xclient.data.l[1] = long(atom);
    e.xclient.data.l[3] = 1;
    XSendEvent(x.Dpy, DefaultRootWindow(x.Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    return;
  }
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(x.Dpy, x.Win, netState, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (format == 32)
      for (unsigned long i = 0; i < count; ++i) atoms.push_back(reinterpret_cast<Atom*>(data)[i]);
    XFree(data);
  }
  std::erase(atoms, atom);
  if (on) atoms.push_back(atom);
  XChangeProperty(x.Dpy, x.Win, netState, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
}

// Owner, window type, modality and the frame's buttons of a top-level window.
void ApplyX11Hints(const XWin& x, const XWin& owner, const NativeWindowState& st) {
  if (owner.Win) XSetTransientForHint(x.Dpy, x.Win, owner.Win);
  else XDeleteProperty(x.Dpy, x.Win, XA_WM_TRANSIENT_FOR);
  if (st.Decorated && (st.Dialog || st.Modal)) {
    const Atom dialog = AtomOf(x.Dpy, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(x.Dpy, x.Win, AtomOf(x.Dpy, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
  }
  if (st.Decorated && st.Dialog) {
    // Motif hints: functions and decorations without minimise and maximise.
    constexpr long kFunctions = 1, kDecorations = 2;
    constexpr long kFuncResize = 2, kFuncMove = 4, kFuncClose = 32;
    constexpr long kDecorBorder = 2, kDecorResize = 4, kDecorTitle = 8, kDecorMenu = 16;
    long hints[5] = {kFunctions | kDecorations, kFuncMove | kFuncClose | (st.Resizable ? kFuncResize : 0),
                     kDecorBorder | kDecorTitle | kDecorMenu | (st.Resizable ? kDecorResize : 0), 0, 0};
    const Atom motif = AtomOf(x.Dpy, "_MOTIF_WM_HINTS");
    XChangeProperty(x.Dpy, x.Win, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(hints),
                    5);
  }
  SetNetWmState(x, "_NET_WM_STATE_MODAL", st.Modal && owner.Win);
  XFlush(x.Dpy);
}

// The character a dead key stands for, from its X keysym (0 when the keysym
// is no dead key).
char32_t DeadKeyChar(KeySym sym) {
  switch (sym) {
    case 0xFE50: return U'`';       // dead_grave
    case 0xFE51: return U'\u00B4';  // dead_acute
    case 0xFE52: return U'^';       // dead_circumflex
    case 0xFE53: return U'~';       // dead_tilde
    case 0xFE57: return U'\u00A8';  // dead_diaeresis
    case 0xFE58: return U'\u00B0';  // dead_abovering
    case 0xFE5B: return U'\u00B8';  // dead_cedilla
    default: return 0;
  }
}

// Evdev codes (X key codes less 8) of the digit and punctuation keys, by USB
// HID usage. SDL gives no character for a dead key, and knows no key's
// shifted one.
struct TypingKey {
  SDL_Scancode Sc;
  int Evdev;
};
constexpr TypingKey kTypingKeys[] = {
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
};

// The X key code of a typing key or of the right Alt key (which may be AltGr).
int X11KeycodeOf(SDL_Scancode sc) {
  constexpr int kRightAltEvdev = 100;
  if (sc == SDL_SCANCODE_RALT) return kRightAltEvdev + 8;
  for (const TypingKey& k : kTypingKeys)
    if (k.Sc == sc) return k.Evdev + 8;
  return 0;
}

// The character an X keysym types: Latin-1 and Unicode keysyms, and dead keys.
char32_t KeysymChar(KeySym sym) {
  if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return char32_t(sym);
  if (sym >= 0x1000100 && sym <= 0x110FFFF) return char32_t(sym - 0x1000000);
  return DeadKeyChar(sym);
}

int LayoutGroup(Display* d) {
  XkbStateRec state;
  return XkbGetState(d, XkbUseCoreKbd, &state) == Success ? state.group : 0;
}

// The unshifted character of a key on the active layout: SDL's key code for
// a key that types a character, the X keysym's for a dead key.
char32_t LayoutCharOf(const SDL_Keysym& k, SDL_Window* w) {
  if (k.sym >= 0x20 && k.sym < SDLK_SCANCODE_MASK && k.sym != SDLK_DELETE) return char32_t(k.sym);
  const int code = X11KeycodeOf(k.scancode);
  const XWin x = X11Of(w);
  if (!code || !x.Dpy) return 0;
  return DeadKeyChar(XkbKeycodeToKeysym(x.Dpy, KeyCode(code), LayoutGroup(x.Dpy), 0));
}

// Whether the right Alt key chooses the layout's third level (German,
// French ...) rather than acting as Alt (US).
bool IsAltGr(const SDL_Keysym& k, SDL_Window* w) {
  if (k.scancode != SDL_SCANCODE_RALT) return false;
  const XWin x = X11Of(w);
  if (!x.Dpy) return false;
  const KeySym sym = XkbKeycodeToKeysym(x.Dpy, KeyCode(X11KeycodeOf(k.scancode)), LayoutGroup(x.Dpy), 0);
  return sym == 0xFE03 || sym == 0xFF7E;  // ISO_Level3_Shift, Mode_switch
}

int SdlButton(uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

SDL_SystemCursor SystemCursorFor(int id) {
  switch (id) {
    case 32513: return SDL_SYSTEM_CURSOR_IBEAM;
    case 32514: return SDL_SYSTEM_CURSOR_WAIT;
    case 32515: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case 32642: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case 32643: return SDL_SYSTEM_CURSOR_SIZENESW;
    case 32644: return SDL_SYSTEM_CURSOR_SIZEWE;
    case 32645: return SDL_SYSTEM_CURSOR_SIZENS;
    case 32640:
    case 32646: return SDL_SYSTEM_CURSOR_SIZEALL;
    case 32648: return SDL_SYSTEM_CURSOR_NO;
    case 32649: return SDL_SYSTEM_CURSOR_HAND;
    case 32650: return SDL_SYSTEM_CURSOR_WAITARROW;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Set once the connection to the X server is gone (the session ended, the
// server died). Xlib then ends the process, and the backend's end must not
// talk to the dead connection: SDL would wait on it for ever.
std::atomic<bool> gDisplayLost{false};
XIOErrorHandler gPreviousIOErrorHandler = nullptr;

int OnDisplayLost(Display* display) {
  gDisplayLost.store(true);
  // Xlib's own handler reports the loss and ends the process.
  if (gPreviousIOErrorHandler) return gPreviousIOErrorHandler(display);
  std::_Exit(1);
}

// Xlib's default handler of protocol errors ends the process. A request for
// a window that has just gone is normal on a desktop (the server destroyed it
// before a request naming it arrived, or another client's window went), so
// the errors are recorded and the program goes on.
constexpr size_t kXErrorsKept = 64;
std::mutex gXErrorsMutex;
std::deque<XProtocolError> gXErrors;    // guarded by gXErrorsMutex
std::set<unsigned long> gLiveXWindows;  // the native windows the backend holds; the same mutex
XErrorHandler gPreviousErrorHandler = nullptr;

void NoteLiveXWindow(SDL_Window* w, bool live) {
  const XWin x = X11Of(w);
  if (!x.Win) return;
  std::lock_guard lock(gXErrorsMutex);
  if (live)
    gLiveXWindows.insert(x.Win);
  else
    gLiveXWindows.erase(x.Win);
}

// Called by Xlib with its display lock held: no requests here.
int OnXError(Display* display, XErrorEvent* e) {
  XProtocolError r;
  r.ErrorCode = e->error_code;
  r.RequestCode = e->request_code;
  r.MinorCode = e->minor_code;
  r.ResourceId = e->resourceid;
  {
    std::lock_guard lock(gXErrorsMutex);
    const bool windowGone =
        (r.ErrorCode == BadWindow || r.ErrorCode == BadDrawable) && !gLiveXWindows.contains(r.ResourceId);
    r.Told = !windowGone;
    gXErrors.push_back(r);
    if (gXErrors.size() > kXErrorsKept) gXErrors.pop_front();
  }
  if (!r.Told) return 0;
  char text[160] = {}, request[80] = {};
  XGetErrorText(display, r.ErrorCode, text, sizeof text);
  if (r.RequestCode < 128) {
    const std::string major = std::to_string(r.RequestCode);
    XGetErrorDatabaseText(display, "XRequest", major.c_str(), "", request, sizeof request);
  }
  std::fprintf(stderr, "duplexion: X error, going on: %s; request %d.%d%s%s%s, resource id 0x%lx, serial %lu\n", text,
               r.RequestCode, r.MinorCode, *request ? " (" : "", request, *request ? ")" : "", r.ResourceId, e->serial);
  return 0;
}

}  // namespace

std::vector<XProtocolError> XProtocolErrors() {
  std::lock_guard lock(gXErrorsMutex);
  return {gXErrors.begin(), gXErrors.end()};
}

struct SdlBackend::Impl {
  Uint32 WakeEvent = 0;
  std::atomic<bool> WakePending{false};
  // Wake's signal while the backend waits on the X connection itself (see WaitX).
  int WakeFd = -1;
  Display* XDisplay = nullptr;  // SDL's connection, known from the first native window
  std::atomic<bool> WaitsOnX{false};
  std::map<HWND, NativeWindow> Windows;
  std::map<Uint32, HWND> ById;
  std::map<int, SDL_Cursor*> SystemCursors;
  SDL_Cursor* Custom = nullptr;
  bool CursorShown = true;
  bool HaveCursor = true;
  bool FocusLostPending = false;
  // NumLock as the X server had it for the key event SDL is about to hand
  // over (from the raw event before it); none when no raw event came.
  std::optional<bool> KeyNumLock;

  HWND HwndOf(Uint32 windowId) const {
    auto it = ById.find(windowId);
    return it == ById.end() ? nullptr : it->second;
  }
  SDL_Window* WindowOf(HWND h) const {
    auto it = Windows.find(h);
    return it == Windows.end() ? nullptr : it->second.Window;
  }
  POINT ToScreen(Uint32 windowId, int x, int y) const {
    SDL_Window* w = SDL_GetWindowFromID(windowId);
    int wx = 0, wy = 0;
    if (w) SDL_GetWindowPosition(w, &wx, &wy);
    return {wx + x, wy + y};
  }

  // Menus and hints are override-redirect: the window manager never sees them.
  static bool menuLike(const NativeWindowState& st) { return st.Popup && (st.NoActivate || st.Topmost); }

  void Apply(NativeWindow& nw, const NativeWindowState& st, bool first) {
    SDL_Window* w = nw.Window;
    const NativeWindowState& old = nw.State;
    if (first || st.Title != old.Title) SDL_SetWindowTitle(w, WindowTitleText(st.Title).c_str());
    if (first || st.Decorated != old.Decorated) SDL_SetWindowBordered(w, st.Decorated ? SDL_TRUE : SDL_FALSE);
    if (first || st.Resizable != old.Resizable) SDL_SetWindowResizable(w, st.Resizable ? SDL_TRUE : SDL_FALSE);
    if (first || st.Topmost != old.Topmost) SDL_SetWindowAlwaysOnTop(w, st.Topmost ? SDL_TRUE : SDL_FALSE);
    if (first || st.Alpha != old.Alpha) SDL_SetWindowOpacity(w, float(st.Alpha) / 255.0f);
    if (!first && old.FullScreen && !st.FullScreen) SDL_SetWindowFullscreen(w, 0);
    // A maximized window is the window manager's to place (it knows its
    // frame); made anew, it starts on its normal rectangle, for the window
    // manager to restore it to.
    if (!st.FullScreen && (first || !st.Maximized)) {
      const RECT b = st.Maximized ? st.Normal : st.Bounds;
      if (first || b.Width() != old.Bounds.Width() || b.Height() != old.Bounds.Height() || old.FullScreen)
        SDL_SetWindowSize(w, std::max(b.Width(), 1), std::max(b.Height(), 1));
      if (first || b.Left != old.Bounds.Left || b.Top != old.Bounds.Top || old.FullScreen)
        SDL_SetWindowPosition(w, b.Left, b.Top);
    }
    const bool show = st.Visible && !st.Bounds.IsEmpty();
    const bool wasShown = !first && old.Visible && !old.Bounds.IsEmpty();
    if ((first || st.Owner != old.Owner || st.Modal != old.Modal || st.Dialog != old.Dialog) && !menuLike(st)) {
      if (const XWin x = X11Of(w); x.Dpy) {
        ApplyX11Hints(x, X11Of(WindowOf(st.Owner)), st);
      } else if (SDL_Window* owner = WindowOf(st.Owner); owner && st.Modal) {
        SDL_SetWindowModalFor(w, owner);
      }
    }
    if (show && !wasShown) {
      nw.PlacePending = st.Decorated && !st.FullScreen && !st.Maximized;
      nw.RestorePlacePending = st.Decorated && !st.FullScreen && st.Maximized;
      SDL_ShowWindow(w);
    }
    if (!show && wasShown) {
      SDL_HideWindow(w);
      nw.Exposed = false;
    }
    if (st.FullScreen && (first || !old.FullScreen)) {
      // SDL takes the display the window is on: the one whose bounds it covers.
      SDL_SetWindowPosition(w, st.Bounds.Left, st.Bounds.Top);
      SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (show && st.Minimized && (first || !old.Minimized)) SDL_MinimizeWindow(w);
    if (show && !st.Minimized && !first && old.Minimized) SDL_RestoreWindow(w);
    if (show && st.Maximized && (!wasShown || !old.Maximized)) SDL_MaximizeWindow(w);
    if (show && !st.Maximized && wasShown && old.Maximized) SDL_RestoreWindow(w);
    nw.State = st;
  }

  // Copies the window's whole surface again (after a resize or an expose).
  void PresentAll(HWND h) {
    auto it = Windows.find(h);
    if (it == Windows.end()) return;
    // Straight from the window's surface: a copy would be fresh memory as
    // large as the window, touched once more at every resize.
    WithWindowSurface(h, [&](const Surface& s) {
      if (s.Width > 0 && s.Height > 0) Blit(it->second, s, {0, 0, s.Width, s.Height});
    });
  }

  void Blit(NativeWindow& nw, const Surface& surface, const RECT& dirty) {
    SDL_Surface* ws = SDL_GetWindowSurface(nw.Window);
    if (!ws) return;
    const RECT src = nw.State.Source;
    RECT part;
    if (!IntersectRect(part, dirty, src)) return;
    // Destination in the native window: the part's offset from the source's corner.
    int x0 = part.Left - src.Left, y0 = part.Top - src.Top;
    int w = std::min(part.Width(), ws->w - x0), h = std::min(part.Height(), ws->h - y0);
    if (w <= 0 || h <= 0 || x0 < 0 || y0 < 0) return;
    const uint8_t* from = surface.Bits + ptrdiff_t(part.Top) * surface.Stride + ptrdiff_t(part.Left) * 4;
    if (SDL_MUSTLOCK(ws)) SDL_LockSurface(ws);
    uint8_t* to = static_cast<uint8_t*>(ws->pixels) + ptrdiff_t(y0) * ws->pitch + ptrdiff_t(x0) * ws->format->BytesPerPixel;
    if (ws->format->format == SDL_PIXELFORMAT_RGB888 || ws->format->format == SDL_PIXELFORMAT_ARGB8888) {
      for (int y = 0; y < h; ++y) std::memcpy(to + ptrdiff_t(y) * ws->pitch, from + ptrdiff_t(y) * surface.Stride, size_t(w) * 4);
    } else {
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, from, int(surface.Stride), ws->format->format, to, ws->pitch);
    }
    if (SDL_MUSTLOCK(ws)) SDL_UnlockSurface(ws);
    SDL_Rect r{x0, y0, w, h};
    SDL_UpdateWindowSurfaceRects(nw.Window, &r, 1);
  }

  // A raw X key event, which SDL hands over just before its own key event.
  void NoteRawKey(const SDL_SysWMmsg& m) {
    if (m.subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = m.msg.x11.event;
    if (x.type != KeyPress && x.type != KeyRelease) return;
    // The modifier that NumLock locks, usually Mod2.
    const unsigned numLockMask = XkbKeysymToModifiers(x.xkey.display, XK_Num_Lock);
    KeyNumLock = numLockMask != 0 && (x.xkey.state & numLockMask) != 0;
  }

  void HandleKey(const SDL_KeyboardEvent& k) {
    SDL_Window* const w = SDL_GetWindowFromID(k.windowID);
    // On X11 a number-pad key comes as its digit's scan code and key code
    // whatever NumLock says. SDL's KMOD_NUM flips on each press of the
    // NumLock key, where X holds the lock on while that key is down (as a
    // tool that types the pad's keysyms holds it): the X server's own state
    // at the event decides, and KMOD_NUM only where there is none.
    const bool numLock = KeyNumLock ? *KeyNumLock : (k.keysym.mod & KMOD_NUM) != 0;
    KeyNumLock.reset();
    const NativeKey key{uint32_t(k.keysym.scancode), LayoutCharOf(k.keysym, w), k.type == SDL_KEYDOWN,
                        IsAltGr(k.keysym, w), numLock};
    // The text a key typed is the event straight after it; one further on
    // belongs to a later key of the same batch.
    SDL_Event next;
    const bool text = k.type == SDL_KEYDOWN &&
                      SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
                      next.type == SDL_TEXTINPUT;
    const std::string typed = text ? std::string(next.text.text) : std::string();
    if (InputNativeKey(key, text ? &typed : nullptr))
      SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
  }

  void Handle(const SDL_Event& e) {
    if (e.type == WakeEvent) {
      WakePending = false;
      return;
    }
    switch (e.type) {
      case SDL_MOUSEMOTION: InputMouseMove(ToScreen(e.motion.windowID, e.motion.x, e.motion.y)); break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int b = SdlButton(e.button.button);
        if (b >= 0) InputMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN, ToScreen(e.button.windowID, e.button.x, e.button.y));
        break;
      }
      case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        POINT p = ToScreen(e.wheel.windowID, x, y);
        const int flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        if (e.wheel.y) InputMouseWheel(flip * e.wheel.y * WHEEL_DELTA, p, false);
        if (e.wheel.x) InputMouseWheel(flip * e.wheel.x * WHEEL_DELTA, p, true);
        break;
      }
      case SDL_SYSWMEVENT: NoteRawKey(*e.syswm.msg); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: HandleKey(e.key); break;
      case SDL_TEXTINPUT: InputText(e.text.text); break;
      case SDL_WINDOWEVENT: {
        HWND h = HwndOf(e.window.windowID);
        if (!h) break;
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MOVED: {
            auto it = Windows.find(h);
            if (it == Windows.end() || it->second.State.FullScreen) break;
            NativeWindow& nw = it->second;
            if (nw.RestoreTarget) {
              const POINT at{e.window.data1, e.window.data2}, target = *nw.RestoreTarget;
              if (at != target && nw.RestoreTries++ < 3) {
                SDL_SetWindowPosition(nw.Window, target.X, target.Y);
                break;
              }
              nw.RestoreTarget.reset();
            }
            const RECT b = nw.State.Bounds;
            if (std::exchange(nw.PlacePending, false) && (e.window.data1 != b.Left || e.window.data2 != b.Top)) {
              // SDL knows the frame by now and puts the content where it belongs.
              SDL_SetWindowPosition(nw.Window, b.Left, b.Top);
              break;
            }
            nw.MovedTo = POINT{e.window.data1, e.window.data2};
            break;
          }
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (auto it = Windows.find(h); it != Windows.end() && !it->second.State.FullScreen)
              it->second.SizedTo = SIZE{e.window.data1, e.window.data2};
            PresentAll(h);
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            if (auto it = Windows.find(h); it != Windows.end()) {
              SDL_UpdateWindowSurface(it->second.Window);
              it->second.Exposed = true;
            }
            break;
          case SDL_WINDOWEVENT_CLOSE: InputCloseRequest(h); break;
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            // The frame's buttons: the window system follows (a restore from
            // minimized is no maximize change and is ignored there).
            if (auto it = Windows.find(h); it != Windows.end() && it->second.State.Decorated) {
              NativeWindow& nw = it->second;
              if (e.window.event == SDL_WINDOWEVENT_RESTORED && nw.State.Maximized &&
                  !(SDL_GetWindowFlags(nw.Window) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) &&
                  std::exchange(nw.RestorePlacePending, false)) {
                // SDL knows the frame by now: the content goes where it was.
                const RECT n = nw.State.Normal;
                nw.RestoreTarget = POINT{n.Left, n.Top};
                nw.RestoreTries = 0;
                SDL_SetWindowPosition(nw.Window, n.Left, n.Top);
                nw.MovedTo.reset();
              }
              InputWindowMaximized(h, e.window.event == SDL_WINDOWEVENT_MAXIMIZED);
            }
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            FocusLostPending = false;
            InputFocusChanged(h, true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST: FocusLostPending = true; break;
          case SDL_WINDOWEVENT_LEAVE: {
            // The mouse left our windows: a move to where it is now lets
            // mouse-leave tracking notice.
            int x = 0, y = 0;
            SDL_GetGlobalMouseState(&x, &y);
            InputMouseMove({x, y});
            break;
          }
          default: break;
        }
        break;
      }
      case SDL_DISPLAYEVENT: {
        SDL_DisplayMode mode;
        SDL_Rect usable;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0)
          InputScreenChanged({mode.w, mode.h}, {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h});
        break;
      }
      default: break;
    }
  }

  // SDL's own wait is left alone on X: while it waits, every event SDL
  // queues (a key that ends the wait included) sends its wake-up, an X event
  // for the newest window, through a second connection, which the server may
  // take after that window's destruction on the first (a dialog closed by
  // that very key): BadWindow. Here the wait watches the connection and
  // Wake's descriptor.
  void WaitX(int timeoutMs) {
    // What a round trip since the last pump read waits in Xlib's queue, not on the socket.
    if (XEventsQueued(XDisplay, QueuedAfterFlush) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(XDisplay), POLLIN, 0}, {WakeFd, POLLIN, 0}};
    while (poll(fds, 2, timeoutMs) < 0 && errno == EINTR) {
    }
  }

  void TakeWake() {
    WakePending = false;
    uint64_t count = 0;
    if (WakeFd >= 0) (void)!read(WakeFd, &count, sizeof count);
  }

  void AfterBatch() {
    for (auto& [h, nw] : Windows) {
      if (nw.SizedTo) InputWindowResized(h, *std::exchange(nw.SizedTo, std::nullopt));
      if (nw.MovedTo) InputWindowMoved(h, *std::exchange(nw.MovedTo, std::nullopt));
    }
    // Focus moving between two of our windows is not a deactivation.
    if (FocusLostPending && !SDL_GetKeyboardFocus()) InputFocusChanged(nullptr, false);
    FocusLostPending = false;
  }
};

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string* error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  gPreviousIOErrorHandler = XSetIOErrorHandler(&OnDisplayLost);
  gPreviousErrorHandler = XSetErrorHandler(&OnXError);
  auto impl = std::make_unique<Impl>();
  impl->WakeEvent = SDL_RegisterEvents(1);
  impl->WakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  SDL_StartTextInput();
  // The raw X key events carry the X server's NumLock state (see HandleKey).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlBackend::~SdlBackend() {
  if (impl_->WakeFd >= 0) close(impl_->WakeFd);
  if (gDisplayLost.load()) return;
  for (auto& [h, nw] : impl_->Windows) {
    NoteLiveXWindow(nw.Window, false);
    SDL_DestroyWindow(nw.Window);
  }
  impl_->Windows.clear();
  for (auto& [id, c] : impl_->SystemCursors) SDL_FreeCursor(c);
  if (impl_->Custom) SDL_FreeCursor(impl_->Custom);
  SDL_StopTextInput();
  SDL_Quit();
  XSetErrorHandler(gPreviousErrorHandler);
}

SIZE SdlBackend::ScreenSize() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {1024, 768};
  return {mode.w, mode.h};
}

RECT SdlBackend::WorkArea() {
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) {
    SIZE s = ScreenSize();
    return {0, 0, s.cx, s.cy};
  }
  return {r.x, r.y, r.x + r.w, r.y + r.h};
}

std::vector<MonitorArea> SdlBackend::Monitors() {
  std::vector<MonitorArea> list;
  const int n = SDL_GetNumVideoDisplays();
  for (int i = 0; i < n; ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    list.push_back({{b.x, b.y, b.x + b.w, b.y + b.h}, {u.x, u.y, u.x + u.w, u.y + u.h}});
  }
  if (list.empty()) return DisplayBackend::Monitors();
  return list;
}

void SdlBackend::WindowCreated(HWND hwnd, const NativeWindowState& state) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (!state.Decorated) flags |= SDL_WINDOW_BORDERLESS;
  if (state.Popup) flags |= SDL_WINDOW_SKIP_TASKBAR | (state.NoActivate || state.Topmost ? SDL_WINDOW_POPUP_MENU : 0);
  const RECT b = state.Bounds;
  SDL_Window* w = SDL_CreateWindow(state.Title.c_str(), b.Left, b.Top, std::max(b.Width(), 1), std::max(b.Height(), 1),
                                   flags);
  if (!w) return;
  NoteLiveXWindow(w, true);
  if (!impl_->XDisplay && (impl_->XDisplay = X11Of(w).Dpy)) impl_->WaitsOnX = impl_->WakeFd >= 0;
  NativeWindow& nw = impl_->Windows[hwnd];
  nw.Window = w;
  impl_->ById[SDL_GetWindowID(w)] = hwnd;
  impl_->Apply(nw, state, true);
}

void SdlBackend::WindowChanged(HWND hwnd, const NativeWindowState& state) {
  auto it = impl_->Windows.find(hwnd);
  if (it == impl_->Windows.end()) return;
  impl_->Apply(it->second, state, false);
}

void SdlBackend::WindowDestroyed(HWND hwnd) {
  auto it = impl_->Windows.find(hwnd);
  if (it == impl_->Windows.end()) return;
  impl_->ById.erase(SDL_GetWindowID(it->second.Window));
  NoteLiveXWindow(it->second.Window, false);
  SDL_DestroyWindow(it->second.Window);
  impl_->Windows.erase(it);
}

void SdlBackend::Present(HWND hwnd, const Surface& surface, const RECT& dirty) {
  auto it = impl_->Windows.find(hwnd);
  if (it == impl_->Windows.end()) return;
  impl_->Blit(it->second, surface, dirty);
}

bool SdlBackend::ShownOnScreen(HWND hwnd) const {
  auto it = impl_->Windows.find(hwnd);
  return it != impl_->Windows.end() && it->second.Exposed;
}

void SdlBackend::Activate(HWND hwnd) {
  auto it = impl_->Windows.find(hwnd);
  // A frameless window the window manager knows (the full-screen one) is
  // activated like any: left alone, the window manager's focus stays where
  // a closed dialog left it. Override-redirect popups it never sees.
  if (it == impl_->Windows.end() || Impl::menuLike(it->second.State) || it->second.State.NoActivate) return;
  SDL_RaiseWindow(it->second.Window);
}

void SdlBackend::SetCursorShape(HCURSOR cursor, int standardId) {
  impl_->HaveCursor = cursor != nullptr;
  if (cursor && standardId == 0 && IsValidGdiObject(cursor)) {
    const IconObject* ic = cursor;
    std::vector<uint32_t> px(ic->Color.size());
    for (size_t i = 0; i < px.size(); ++i) {
      const bool clear = i < ic->And.size() && ic->And[i];
      px[i] = ic->HasAlpha ? ic->Color[i] : ((ic->Color[i] & 0xFFFFFF) | (clear ? 0 : 0xFF000000u));
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), ic->Width, ic->Height, 32, ic->Width * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s) {
      SDL_Cursor* c = SDL_CreateColorCursor(s, ic->HotX, ic->HotY);
      SDL_FreeSurface(s);
      if (c) {
        SDL_SetCursor(c);
        if (impl_->Custom) SDL_FreeCursor(impl_->Custom);
        impl_->Custom = c;
      }
    }
  } else if (cursor) {
    SDL_Cursor*& c = impl_->SystemCursors[standardId];
    if (!c) c = SDL_CreateSystemCursor(SystemCursorFor(standardId));
    if (c) SDL_SetCursor(c);
  }
  SDL_ShowCursor(impl_->CursorShown && impl_->HaveCursor ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::ShowCursor(bool show) {
  impl_->CursorShown = show;
  SDL_ShowCursor(impl_->CursorShown && impl_->HaveCursor ? SDL_ENABLE : SDL_DISABLE);
}

void SdlBackend::WarpCursor(POINT screen) { SDL_WarpMouseGlobal(screen.X, screen.Y); }

void SdlBackend::WaitEvents(int timeoutMs) {
  SDL_Event e;
  bool any = false;
  while (SDL_PollEvent(&e)) {
    impl_->Handle(e);
    any = true;
  }
  if (!any && timeoutMs > 0) {
    if (impl_->WaitsOnX)
      impl_->WaitX(timeoutMs);
    else if (SDL_WaitEventTimeout(&e, timeoutMs))
      impl_->Handle(e);
    while (SDL_PollEvent(&e)) impl_->Handle(e);
  }
  impl_->TakeWake();
  impl_->AfterBatch();
}

void SdlBackend::Wake() {
  if (impl_->WakePending.exchange(true)) return;
  const uint64_t one = 1;
  if (impl_->WakeFd >= 0) (void)!write(impl_->WakeFd, &one, sizeof one);
  if (impl_->WaitsOnX) return;
  SDL_Event e;
  SDL_zero(e);
  e.type = impl_->WakeEvent;
  if (SDL_PushEvent(&e) != 1) impl_->WakePending = false;
}

std::vector<LayoutKey> SdlBackend::LayoutKeys() {
  Display* const d = impl_->XDisplay;
  if (!d) return {};
  const int group = LayoutGroup(d);
  std::vector<LayoutKey> keys;
  for (const TypingKey& k : kTypingKeys) {
    const KeyCode code = KeyCode(k.Evdev + 8);
    const char32_t plain = KeysymChar(XkbKeycodeToKeysym(d, code, group, 0));
    KeyMapping m;
    if (KeyFromHidUsage(uint32_t(k.Sc), plain, m))
      keys.push_back({m.Vk, plain, KeysymChar(XkbKeycodeToKeysym(d, code, group, 1)), m.Scan});
  }
  return keys;
}

bool SdlBackend::SetClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::optional<std::string> SdlBackend::ClipboardText() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  std::string s = t;
  SDL_free(t);
  return s;
}

void UseSdlDisplay() {
  UseScreenDisplay([](std::string* error) -> std::unique_ptr<win::DisplayBackend> { return SdlBackend::Create(error); });
}

}  // namespace display
