// Cursors and the caret.
#include <algorithm>
#include <cmath>
#include <map>

#include "platform/gdi/syscolors.h"
#include "platform/win/internal.h"

namespace win {
namespace detail {

namespace {

constexpr int kStandardIds[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

// The cursor shapes a backend cannot show itself: a small mark at the hot
// spot. Backends with their own standard cursors show those instead.
HCURSOR MakeStandardCursor(int id) {
  const int size = 32;
  std::vector<uint32_t> px(size * size, 0);
  std::vector<uint8_t> mask(size * size, 1);
  // Three ids have their hot spot in the top-left corner, the others at 16,16.
  const int hx = id == 32512 || id == 32650 || id == 32651 ? 0 : 16, hy = hx;
  // Nine steps draw both arms at once: around 16 they run from 12 to 20 and make a plus, from 0
  // they run to 8 and make a corner.
  for (int i = 0; i < 9; ++i) {
    int x = hx + (hx ? i - 4 : i), y = hy;
    mask[size_t(y * size + x)] = 0;
    x = hx;
    y = hy + (hy ? i - 4 : i);
    mask[size_t(y * size + x)] = 0;
  }
  HCURSOR c = CreateIconFromPixels(size, size, px.data(), mask.data());
  if (c) {
    c->IsIcon = false;
    c->HotX = hx;
    c->HotY = hy;
  }
  return c;
}

// Standard keeps one handle per id, so repeated loads give the same cursor and StandardCursorId
// can map it back.
struct CursorTables {
  std::map<int, HCURSOR> Standard;
  std::map<std::pair<HINSTANCE, std::string>, HCURSOR> Registered;
};
CursorTables& Cursors() {
  static auto* t = new CursorTables;
  return *t;
}

// One caret serves all windows. OnScreen says whether its inverted pixels are there now, HideCount
// must reach 0 before it shows, and PaintHidden marks a caret taken away for the length of a
// paint.
struct Caret {
  HWND Hwnd = nullptr;
  int Width = 0, Height = 0;
  POINT Pos;
  int HideCount = 1;
  bool OnScreen = false;
  bool PaintHidden = false;
  HBITMAP Bitmap = nullptr;
  UINT_PTR Timer = 0;
};
Caret g_caret;
UINT g_blink = 530;

// Inverting the same pixels twice restores them, so one routine both draws and erases. Position,
// size and bitmap must therefore stay unchanged while OnScreen is true; erase first, then change
// them. An early return leaves OnScreen as it was.
void InvertCaret() {
  if (!g_caret.Hwnd) return;
  HDC dc = GetDC(g_caret.Hwnd);
  if (!dc) return;
  const RECT r{g_caret.Pos.X, g_caret.Pos.Y, g_caret.Pos.X + g_caret.Width, g_caret.Pos.Y + g_caret.Height};
  if (g_caret.Bitmap && g_caret.Bitmap != reinterpret_cast<HBITMAP>(1) && IsValidGdiObject(g_caret.Bitmap, OBJ_BITMAP)) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, g_caret.Bitmap);
    BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), mem, 0, 0, SRCINVERT);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else if (g_caret.Bitmap == reinterpret_cast<HBITMAP>(1)) {
    HGDIOBJ old = SelectObject(dc, GetSysColorBrush(COLOR_GRAYTEXT));
    PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
    SelectObject(dc, old);
  } else {
    PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), DSTINVERT);
  }
  ReleaseDC(g_caret.Hwnd, dc);
  g_caret.OnScreen = !g_caret.OnScreen;
}

void EraseCaret() {
  if (g_caret.OnScreen) InvertCaret();
}

// A new period gives a caret that was just drawn its full time before the first blink. The timer
// also runs while the caret is hidden, and the callback then draws nothing.
void RestartBlink() {
  if (g_caret.Timer) KillInternalTimer(g_caret.Timer);
  g_caret.Timer = 0;
  if (!g_caret.Hwnd) return;
  g_caret.Timer = SetInternalTimer(g_caret.Hwnd, g_blink, [] {
    Lock lock;
    if (g_caret.Hwnd && g_caret.HideCount == 0 && !g_caret.PaintHidden) InvertCaret();
  });
}

}  // namespace

// If a paint replaced the inverted pixels, the next inversion would draw a caret where it meant to
// remove one, so it is taken off first. Windows above and below the caret's window in the tree
// count as well.
void CaretBeforePaint(HWND hwnd) {
  Window* w = FindRaw(hwnd);
  Window* cw = FindRaw(g_caret.Hwnd);
  if (!w || !cw || !(cw == w || IsDescendant(w, cw) || IsDescendant(cw, w))) return;
  if (g_caret.OnScreen) {
    InvertCaret();
    g_caret.PaintHidden = true;
  }
}

// Puts back what CaretBeforePaint took away, at the current position, unless HideCaret was called
// in between.
void CaretAfterPaint(HWND) {
  if (!g_caret.PaintHidden) return;
  g_caret.PaintHidden = false;
  if (g_caret.Hwnd && g_caret.HideCount == 0 && !g_caret.OnScreen) InvertCaret();
}

void CaretWindowGone(HWND hwnd) {
  if (g_caret.Hwnd != hwnd) return;
  if (g_caret.Timer) KillInternalTimer(g_caret.Timer);
  g_caret = Caret{};
}

}  // namespace detail

using namespace detail;

namespace {

// The stop sign of error messages: a red disc with a white cross, its edge
// antialiased through the alpha channel.
HICON MakeHandIcon() {
  const int size = 32;
  std::vector<uint32_t> px(size * size, 0);
  const double c = (size - 1) / 2.0, r = 14.5;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double dx = x - c, dy = y - c;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Coverage falls from 1 to 0 across the rim: at distance 14.5 it is 0.5, which gives alpha
      // 128, and from 15 outwards the pixel stays transparent.
      const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
      if (cover <= 0) continue;
      // The two distances are nearly equal along either diagonal, which gives both bars of the
      // cross; the second test cuts off their ends.
      const bool cross = std::abs(std::abs(dx) - std::abs(dy)) < 2.2 && std::abs(dx) < 7.5;
      const uint32_t rgb = cross ? 0xFFFFFF : 0xD42020;
      px[size_t(y * size + x)] = uint32_t(std::lround(cover * 255)) << 24 | rgb;
    }
  return CreateIconFromPixels(size, size, px.data(), nullptr);
}

}  // namespace

HICON LoadIcon(HINSTANCE inst, LPCSTR name) {
  if (inst || name != IDI_HAND) return nullptr;
  static HICON hand = MakeHandIcon();
  return hand;
}

HCURSOR LoadCursor(HINSTANCE inst, LPCSTR name) {
  if (!name) return nullptr;
  Lock lock;
  CursorTables& t = Cursors();
  if (!inst && IS_INTRESOURCE(name)) {
    const int id = int(reinterpret_cast<uintptr_t>(name));
    bool known = false;
    for (int s : kStandardIds) known = known || s == id;
    if (!known) return nullptr;
    auto it = t.Standard.find(id);
    if (it != t.Standard.end()) return it->second;
    HCURSOR c = MakeStandardCursor(id);
    if (c) t.Standard[id] = c;
    return c;
  }
  auto it = t.Registered.find({inst, CopyName(name)});
  return it == t.Registered.end() ? nullptr : it->second;
}

BOOL RegisterModuleCursor(HINSTANCE inst, LPCSTR name, HCURSOR cursor) {
  if (!name || !cursor) return FALSE;
  Lock lock;
  Cursors().Registered[{inst, CopyName(name)}] = cursor;
  return TRUE;
}

int StandardCursorId(HCURSOR cursor) {
  if (!cursor) return 0;
  Lock lock;
  for (auto& [id, c] : Cursors().Standard)
    if (c == cursor) return id;
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  Lock lock;
  InputState& in = Input();
  HCURSOR old = in.CurrentCursor;
  // Null passes this test and is applied as no cursor; an invalid handle changes nothing.
  if (cursor && !IsValidGdiObject(cursor)) return old;
  if (old != cursor) {
    in.CurrentCursor = cursor;
    ApplyCursor(cursor);
  }
  return old;
}

HCURSOR GetCursor() {
  Lock lock;
  return Input().CurrentCursor;
}

int ShowCursor(BOOL show) {
  Lock lock;
  InputState& in = Input();
  const bool before = in.CursorCount >= 0;
  in.CursorCount += show ? 1 : -1;
  // The cursor counts as shown at 0 or more, so it is applied again just when the count crosses
  // that border. From 0, two hides lead to -2 and need two shows.
  if (before != (in.CursorCount >= 0)) ApplyCursor(in.CurrentCursor);
  return in.CursorCount;
}

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  Lock lock;
  Window* w = FindRaw(hwnd);
  if (!w || w->Thread != TThread::CurrentThreadID()) return FALSE;
  if (g_caret.Hwnd) DestroyCaret();
  // The value 1 is no real bitmap but asks for the grey caret drawn by InvertCaret. A real bitmap
  // sets the size itself, whatever the caller passed.
  if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
    BITMAP bm;
    if (!GetObject(bitmap, sizeof bm, &bm)) return FALSE;
    width = bm.bmWidth;
    height = bm.bmHeight;
  }
  g_caret = Caret{};
  g_caret.Hwnd = hwnd;
  g_caret.Width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  g_caret.Height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  g_caret.Bitmap = bitmap;
  // A new caret is hidden and needs one ShowCaret before it appears.
  g_caret.HideCount = 1;
  RestartBlink();
  return TRUE;
}

BOOL DestroyCaret() {
  Lock lock;
  if (!g_caret.Hwnd) return FALSE;
  EraseCaret();
  if (g_caret.Timer) KillInternalTimer(g_caret.Timer);
  g_caret = Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  Lock lock;
  if (!g_caret.Hwnd || (hwnd && hwnd != g_caret.Hwnd)) return FALSE;
  // The count stops at 0, so extra calls are not saved up against a later HideCaret.
  if (g_caret.HideCount > 0 && --g_caret.HideCount == 0) {
    if (!g_caret.OnScreen && !g_caret.PaintHidden) InvertCaret();
    RestartBlink();
  }
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  Lock lock;
  if (!g_caret.Hwnd || (hwnd && hwnd != g_caret.Hwnd)) return FALSE;
  EraseCaret();
  ++g_caret.HideCount;
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  Lock lock;
  if (!g_caret.Hwnd) return FALSE;
  const bool was = g_caret.OnScreen;
  // Erased while Pos still holds the old place; otherwise the old caret would stay behind. During
  // a paint the drawing at the new place is left to CaretAfterPaint.
  EraseCaret();
  g_caret.Pos = {x, y};
  if (was || (g_caret.HideCount == 0 && !g_caret.PaintHidden)) InvertCaret();
  RestartBlink();
  return TRUE;
}

BOOL GetCaretPos(POINT* pt) {
  Lock lock;
  if (!pt || !g_caret.Hwnd) return FALSE;
  *pt = g_caret.Pos;
  return TRUE;
}

UINT GetCaretBlinkTime() {
  Lock lock;
  return g_blink;
}

BOOL SetCaretBlinkTime(UINT ms) {
  Lock lock;
  // The blink time is shared, and an existing caret takes the new period at once.
  g_blink = std::max(ms, USER_TIMER_MINIMUM);
  RestartBlink();
  return TRUE;
}

}  // namespace win
