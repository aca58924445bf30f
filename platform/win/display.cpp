// The display backend seam: registration, native window state, presenting.
// Changes are collected on any thread and handed to the backend by
// FlushDisplay on the display thread, so a backend sees one thread only.
#include <algorithm>
#include <set>
#include <utility>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/system.h"
#include "platform/win/internal.h"
#include "platform/win/surfaceaccess.h"

namespace win {
namespace detail {

namespace {

struct DisplayState {
  DisplayBackend* Backend = nullptr;
  std::set<HWND> Pending;         // top-level windows whose native state may have changed
  std::vector<HWND> Gone;         // native windows to destroy
  HWND ActivatePending = nullptr;
  bool CursorPending = false;
  RECT Work;
  HWND ReadyWindow = nullptr;  // TellReadyWhenShown's window, until told
};
DisplayState& D() {
  static auto* d = new DisplayState;
  return *d;
}

// No part of the window or of its visible children waits for a paint.
bool NothingToPaint(const Window* w) {
  if (!w->Update.IsEmpty() || w->InternalPaint || w->NcPaint) return false;
  for (const Window* c : w->Children)
    if ((c->Style & WS_VISIBLE) && !NothingToPaint(c)) return false;
  return true;
}

NativeWindowState Compute(Window* w) {
  NativeWindowState st;
  st.Visible = (w->Style & WS_VISIBLE) && !w->MessageOnly && !w->Rect.IsEmpty();
  st.Decorated = (w->Style & WS_CAPTION) == WS_CAPTION;
  st.Popup = (w->Style & WS_POPUP) && !st.Decorated;
  st.Resizable = st.Decorated && (w->Style & WS_THICKFRAME);
  st.Topmost = (w->ExStyle & WS_EX_TOPMOST) != 0;
  st.NoActivate = (w->ExStyle & WS_EX_NOACTIVATE) != 0;
  st.Minimized = (w->Style & WS_MINIMIZE) != 0;
  st.Maximized = st.Decorated && (w->Style & WS_MAXIMIZE);
  st.Alpha = (w->ExStyle & WS_EX_LAYERED) ? w->LayeredAlpha : 255;
  st.PerPixelAlpha = (w->ExStyle & WS_EX_LAYERED) && w->LayeredPerPixel;
  const RECT wr = w->Rect;
  if (st.Decorated) {
    st.Source = w->Client;
    st.Bounds = w->Client;
    st.Bounds.Offset(wr.Left, wr.Top);
  } else {
    st.Source = {0, 0, wr.Width(), wr.Height()};
    st.Bounds = wr;
  }
  st.Normal = st.Bounds;
  if (st.Maximized) {
    // The restore rectangle less the same frame.
    const RECT& n = w->RestoreRect;
    st.Normal = {n.Left + st.Source.Left, n.Top + st.Source.Top, n.Right - (wr.Width() - st.Source.Right),
                 n.Bottom - (wr.Height() - st.Source.Bottom)};
  }
  // Full screen: undecorated over the whole screen or over one whole monitor.
  SIZE s = ScreenSizeNow();
  st.FullScreen = st.Visible && !st.Decorated && wr == RECT{0, 0, s.cx, s.cy};
  if (st.Visible && !st.Decorated && !st.FullScreen)
    for (const MonitorArea& m : MonitorsNow())
      if (wr == m.Bounds) st.FullScreen = true;
  st.Owner = w->Owner ? w->Owner->Handle : nullptr;
  // A window is modal for its owner while the owner waits for it, as a
  // message box's or a modal form's owner does; popups (a floating toolbar)
  // merely stay above it.
  st.Modal = w->Owner && !st.Popup && (w->Owner->Style & WS_DISABLED) && !(w->Style & WS_DISABLED);
  st.Dialog = st.Decorated && !(w->Style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
  st.Title = w->Text;
  return st;
}

void WakeDisplayQueue() {
  TThreadID t = 0;
  for (const QueuePtr& q : AllQueues())
    if (IsDisplayThreadId(q->Id)) {
      std::lock_guard lk(q->M);
      q->Woken = true;
      q->Cv.notify_all();
      t = q->Id;
    }
  (void)t;
}

}  // namespace

RECT BackendWorkArea() {
  Lock lock;
  DisplayState& d = D();
  if (d.Backend && !d.Work.IsEmpty()) return d.Work;
  SIZE s = ScreenSizeNow();
  return {0, 0, s.cx, s.cy};
}

void SetBackendWorkArea(const RECT& work) {
  Lock lock;
  D().Work = work;
}

void WakeDisplay() {
  DisplayBackend* b;
  {
    Lock lock;
    b = D().Backend;
    WakeDisplayQueue();
  }
  if (b) b->Wake();
}

bool BackendOffersExport(const std::string& module, const std::string& name) {
  if (module != "user32" || name != "UpdateLayeredWindow") return true;
  Lock lock;
  DisplayBackend* b = D().Backend;
  return b && b->ShowsPerPixelAlpha();
}

void NativeStateChanged(Window* top) {
  if (!top || !top->IsTopLevel() || top->MessageOnly) return;
  D().Pending.insert(top->Handle);
  if (D().Backend && !IsDisplayThread()) WakeDisplay();
}

void NativeWindowGone(Window* top) {
  DisplayState& d = D();
  d.Pending.erase(top->Handle);
  if (d.ActivatePending == top->Handle) d.ActivatePending = nullptr;
  if (top->NativeKnown) {
    d.Gone.push_back(top->Handle);
    top->NativeKnown = false;
    if (d.Backend && !IsDisplayThread()) WakeDisplay();
  }
}

void ActivateNative(HWND hwnd) { D().ActivatePending = hwnd; }

void ApplyCursor(HCURSOR) {
  D().CursorPending = true;
  if (D().Backend && !IsDisplayThread()) WakeDisplay();
}

}  // namespace detail

using namespace detail;

void SetDisplayBackend(DisplayBackend* backend) {
  Lock lock;
  DisplayState& d = D();
  if (d.Backend) {
    DisplayBackend* old = d.Backend;
    std::vector<HWND> known;
    for (Window* t : Desktop()->Children)
      if (t->NativeKnown) {
        known.push_back(t->Handle);
        t->NativeKnown = false;
      }
    for (HWND h : d.Gone) known.push_back(h);
    d.Gone.clear();
    CallOut([&] {
      for (HWND h : known) old->WindowDestroyed(h);
      return 0;
    });
  }
  d.Backend = backend;
  d.Pending.clear();
  d.ActivatePending = nullptr;
  SetDisplayThread(backend ? TThread::CurrentThreadID() : 0);
  SetMonitorsNow(std::nullopt);
  if (!backend) return;
  CurrentQueue();
  SIZE s = CallOut([&] { return backend->ScreenSize(); });
  RECT work = CallOut([&] { return backend->WorkArea(); });
  std::vector<MonitorArea> monitors = CallOut([&] { return backend->Monitors(); });
  SetScreenSize(s.cx, s.cy);
  d.Work = work;
  SetMonitorsNow(std::move(monitors));
  for (Window* t : Desktop()->Children)
    if (!t->MessageOnly) d.Pending.insert(t->Handle);
  d.CursorPending = true;
}

void InputMonitorsChanged(std::vector<MonitorArea> monitors) {
  Lock lock;
  if (!monitors.empty()) D().Work = monitors.front().Work;
  SetMonitorsNow(std::move(monitors));
}

DisplayBackend* GetDisplayBackend() {
  Lock lock;
  return D().Backend;
}

void FlushDisplay() {
  Lock lock;
  DisplayState& d = D();
  DisplayBackend* b = d.Backend;
  if (!b || !IsDisplayThread()) return;
  std::vector<HWND> gone;
  gone.swap(d.Gone);
  for (HWND h : gone) CallOut([&] {
    b->WindowDestroyed(h);
    return 0;
  });
  std::vector<HWND> pending(d.Pending.begin(), d.Pending.end());
  d.Pending.clear();
  // The activated window is raised in its turn of the pass below: a window
  // above it shown in the same flush (its menu) stays above it.
  HWND activate = std::exchange(d.ActivatePending, nullptr);
  const auto activateNow = [&] {
    if (HWND a = std::exchange(activate, nullptr))
      if (Window* w = FindRaw(a); w && w->NativeKnown)
        CallOut([&] {
          b->Activate(a);
          return 0;
        });
  };
  if (std::find(pending.begin(), pending.end(), activate) == pending.end()) activateNow();
  // Bottom of the z-order first, so that the backend stacks them as we do.
  auto& tops = Desktop()->Children;
  std::sort(pending.begin(), pending.end(), [&](HWND a, HWND c) {
    auto ia = std::find_if(tops.begin(), tops.end(), [&](Window* w) { return w->Handle == a; });
    auto ic = std::find_if(tops.begin(), tops.end(), [&](Window* w) { return w->Handle == c; });
    return ia > ic;
  });
  for (HWND h : pending) {
    WindowPtr w = Find(h);
    if (!w || !w->IsTopLevel() || w->MessageOnly) continue;
    NativeWindowState st = Compute(w.get());
    if (!w->NativeKnown) {
      w->NativeKnown = true;
      w->NativeApplied = st;
      w->Dirty = {0, 0, w->Rect.Width(), w->Rect.Height()};
      CallOut([&] {
        b->WindowCreated(h, st);
        return 0;
      });
    } else if (!(st == w->NativeApplied)) {
      w->NativeApplied = st;
      CallOut([&] {
        b->WindowChanged(h, st);
        return 0;
      });
    }
    if (h == activate) activateNow();
  }
  if (d.CursorPending) {
    d.CursorPending = false;
    HCURSOR c = Input().CurrentCursor;
    const bool show = Input().CursorCount >= 0;
    const int id = StandardCursorId(c);
    CallOut([&] {
      b->SetCursorShape(c, id);
      b->ShowCursor(show);
      return 0;
    });
  }
  std::vector<std::pair<WindowPtr, RECT>> present;
  for (Window* t : Desktop()->Children) {
    if (!t->NativeKnown || t->Dirty.IsEmpty() || !t->Buffer || !(t->Style & WS_VISIBLE)) continue;
    RECT r;
    if (IntersectRect(r, t->Dirty, RECT{0, 0, t->Buffer->Width, t->Buffer->Height})) present.push_back({Ref(t), r});
    t->Dirty = {};
  }
  for (auto& [w, r] : present) {
    std::shared_ptr<SurfaceBuffer> buf = w->Buffer;
    if (!buf) continue;
    Surface s = buf->Get();
    HWND h = w->Handle;
    RECT dirty = r;
    CallOut([&] {
      b->Present(h, s, dirty);
      return 0;
    });
  }
  if (HWND h = d.ReadyWindow) {
    Window* w = FindRaw(h);
    if (!w) {
      d.ReadyWindow = nullptr;
    } else if (w->NativeKnown && w->Buffer && (w->Style & WS_VISIBLE) && w->Dirty.IsEmpty() && NothingToPaint(w) &&
               CallOut([&] { return b->ShownOnScreen(h); })) {
      // Known to the backend with nothing left to present: all it shows was presented.
      d.ReadyWindow = nullptr;
      TellReady();
    }
  }
}

void TellReadyWhenShown(HWND hwnd) {
  Lock lock;
  D().ReadyWindow = hwnd;
}

bool CopyWindowSurface(HWND topLevel, SurfacePixels& out) {
  Lock lock;
  Window* w = FindRaw(topLevel);
  if (!w || !w->IsTopLevel()) return false;
  if (!w->Buffer) {
    // Hidden and never painted at this size: nothing drawn yet.
    out.Width = std::max(w->Rect.Width(), 0);
    out.Height = std::max(w->Rect.Height(), 0);
    out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0);
    return true;
  }
  out.Width = w->Buffer->Width;
  out.Height = w->Buffer->Height;
  out.Pixels.assign(w->Buffer->Pixels, w->Buffer->Pixels + w->Buffer->Count());
  return true;
}

bool WithWindowSurface(HWND topLevel, const std::function<void(const Surface&)>& use) {
  Lock lock;
  Window* w = FindRaw(topLevel);
  if (!w || !w->IsTopLevel()) return false;
  if (w->Buffer) {
    use(w->Buffer->Get());
    return true;
  }
  // Hidden and never painted at this size: nothing drawn yet.
  SurfaceBuffer blank;  // lent the vector's pixels, owns none
  blank.Width = std::max(w->Rect.Width(), 0);
  blank.Height = std::max(w->Rect.Height(), 0);
  std::vector<uint32_t> zeros(std::max<size_t>(blank.Count(), 1), 0);
  blank.Pixels = zeros.data();
  use(blank.Get());
  return true;
}

int SurfacesMade(HWND topLevel) {
  Lock lock;
  Window* w = FindRaw(topLevel);
  return w && w->IsTopLevel() ? w->SurfacesMade : 0;
}

std::vector<HWND> TopLevelWindows() {
  Lock lock;
  std::vector<HWND> out;
  for (Window* t : Desktop()->Children)
    if (!t->MessageOnly) out.push_back(t->Handle);
  return out;
}

bool GetNativeWindowState(HWND topLevel, NativeWindowState& out) {
  Lock lock;
  Window* w = FindRaw(topLevel);
  if (!w || !w->IsTopLevel()) return false;
  out = Compute(w);
  return true;
}

}  // namespace win
