// TWinControl: the window behind a control, its creation and destruction,
// child lists, showing, painting and the mapping of window messages to the
// control's handlers.
#include <algorithm>
#include <unordered_map>

#include "platform/classes/resstrings.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"

// Ties controls to windows: a handle is made on demand, and a map from window to control lets the
// shared window procedure find its target. Creation runs from HandleNeeded through CreateHandle,
// CreateWnd and CreateWindowHandle, with parents made first. An incoming message passes from
// InitWndProc to the control's WindowProc or WndProc, and Dispatch picks the handler;
// DefaultHandler gives it to the system while a window exists. The handle, the map entry and the
// showing flag must change together, because painting, bounds and visibility code trust them.
// Graphic children have no window, so their parent paints them, forwards their mouse messages and
// holds the mouse capture for them.
DX_RESOURCESTRING(SParentRequired, 0, "Control '%s' has no parent window");
DX_RESOURCESTRING(SWindowCreateFailed, 0, "Error creating window of class %s");

namespace vcl_detail {

TControl* CaptureControl = nullptr;

// The system knows capture by window alone, so a graphic control counts as the holder while its
// parent's window has the capture. If the capture has moved elsewhere, the remembered pointer is
// ignored.
TControl* GetCaptureControl() {
  TWinControl* w = TWinControl::FindControl(win::GetCapture());
  if (w && CaptureControl && CaptureControl->Parent() == w) return CaptureControl;
  return w;
}

void SetCaptureControl(TControl* control) {
  // The old capture ends before the new one is recorded, so passing null is simply a release. A
  // graphic control borrows its parent's window; without a parent nothing is captured.
  win::ReleaseCapture();
  CaptureControl = nullptr;
  if (!control) return;
  if (!dynamic_cast<TWinControl*>(control)) {
    if (!control->Parent()) return;
    CaptureControl = control;
    control = control->Parent();
  }
  win::SetCapture(static_cast<TWinControl*>(control)->Handle());
}

// GetKeyState sets the high bit of a 16-bit result for a pressed key, which makes the value
// negative. It reflects the messages this thread has taken from its queue, not the keyboard at
// this instant.
bool KeyDown(int vk) { return win::GetKeyState(vk) < 0; }

// The window system is asked every time: a class may have been unregistered
// since (a window that changes its class style registers it afresh).
void EnsureWindowClass(const TCreateParams& params, win::WNDPROC proc) {
  win::WNDCLASSEX wc;
  wc.style = params.WindowClassStyle;
  wc.lpfnWndProc = proc;
  wc.hCursor = params.WindowClassCursor;
  wc.hbrBackground = params.WindowClassBackground;
  wc.lpszClassName = params.WinClassName.c_str();
  win::WNDCLASS existing;
  // Registering a name twice would fail, hence the query. A class already known under this name is
  // used as it stands: its style, cursor and background then win over those in params.
  if (!win::GetClassInfo(nullptr, wc.lpszClassName, &existing) && !win::RegisterClassEx(&wc))
    throw EOSError(Format(LoadResString(SWindowCreateFailed), params.WinClassName));
}

}  // namespace vcl_detail

using vcl_detail::CaptureControl;

namespace {

// Windows of this thread's controls. Windows are made and used on the
// thread that runs the message loop; other threads only send messages.
std::unordered_map<win::HWND, TWinControl*>& Bindings() {
  // Built at the first call, so the order in which other static objects are set up does not
  // matter. No lock guards the map, so lookups and changes have to stay on the message loop's
  // thread.
  static std::unordered_map<win::HWND, TWinControl*> map;
  return map;
}

// The control whose window is being made: it is bound to the first message.
thread_local TWinControl* t_creating = nullptr;
// Nesting of InitWndProc; device contexts of canvases are given back when
// the outermost message is done.
thread_local int t_depth = 0;

}  // namespace

void vcl_FreeDeviceContexts();  // controlsmisc.cpp

// Returns null for a null handle and for a window not in the map, so results of calls such as
// GetCapture can be passed in unchecked.
TWinControl* TWinControl::FindControl(win::HWND hwnd) {
  if (!hwnd) return nullptr;
  auto it = Bindings().find(hwnd);
  return it == Bindings().end() ? nullptr : it->second;
}

TWinControl* FindControl(win::HWND hwnd) { return TWinControl::FindControl(hwnd); }

win::LRESULT TWinControl::InitWndProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  TWinControl* c = FindControl(hwnd);
  if (!c) {
    if (!t_creating) return win::DefWindowProc(hwnd, msg, wParam, lParam);
    // CreateWindowEx sends messages before it returns, and their handlers need handle_. The first
    // one binds the window; clearing t_creating at once keeps a second unknown window from being
    // bound to the same control.
    c = t_creating;
    t_creating = nullptr;
    c->handle_ = hwnd;
    Bindings()[hwnd] = c;
  }
  TMessage m{msg, wParam, lParam, 0};
  // A handler may free its own control. The token then expires, and the error path below passes
  // null instead of a dangling pointer; after the call nothing else here touches c.
  auto alive = c->AliveToken();
  ++t_depth;
  try {
    if (c->WindowProc) c->WindowProc(m);
    else c->WndProc(m);
  } catch (...) {
    // Exceptions end here because they must not travel through the system's code that called this
    // procedure. The depth has to drop on this path too: a message sent from within another runs
    // at depth 2, and contexts are freed only when the count is back at 0.
    --t_depth;
    if (t_depth == 0) vcl_FreeDeviceContexts();
    if (Application) Application->HandleException(alive.expired() ? nullptr : c);
    return m.Result;
  }
  --t_depth;
  if (t_depth == 0) vcl_FreeDeviceContexts();
  return m.Result;
}

// ---------------------------------------------------------------- construction
TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while this is still a windowed control to it.
  if (Parent()) Parent()->RemoveControl(this);
  if (Screen->ActiveControl() == this) Screen->SetActiveControl(nullptr);
  // When there was a parent, RemoveControl has already destroyed the window. This covers a control
  // without one, for example a control placed in a foreign parentWindow_.
  if (handle_) DestroyWindowHandle();
  // Children this control does not own live on without a parent; owned ones
  // are freed by TComponent afterwards.
  while (!controls_.empty() || !winControls_.empty()) {
    // RemoveControl takes the child out of its list, which is what lets the loop end. Taking from
    // the back avoids shifting the remaining entries.
    TControl* c = !controls_.empty() ? controls_.back() : winControls_.back();
    RemoveControl(c);
  }
}

// ---------------------------------------------------------------- window creation
void TWinControl::CreateParams(TCreateParams& p) {
  // Everything is reset first, so settings put into p before this call are lost; additions belong
  // after it.
  p = TCreateParams{};
  p.Caption = TextField();
  p.Style = win::WS_CHILD | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;
  if (controlStyle_.Contains(csAcceptsControls)) p.ExStyle |= win::WS_EX_CONTROLPARENT;
  if (!Enabled()) p.Style |= win::WS_DISABLED;
  if (tabStop_) p.Style |= win::WS_TABSTOP;
  p.X = Left();
  p.Y = Top();
  p.Width = Width();
  p.Height = Height();
  // Asking for the parent's Handle() creates that window if need be. With neither a parent nor a
  // parentWindow_ the field is null, and CreateWnd rejects that for a child style.
  if (Parent()) p.WndParent = Parent()->Handle();
  else p.WndParent = parentWindow_;
  // The redraw styles repaint the whole window when its size changes, and CS_DBLCLKS is needed for
  // the system to send double-click messages at all.
  p.WindowClassStyle = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
  p.WindowClassCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
  p.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // A window without WS_CHILD may have a null parent, so the check applies to child styles alone.
  // It comes before registration and creation, so failing here leaves nothing to undo.
  if ((p.Style & win::WS_CHILD) && !p.WndParent) throw EInvalidOperation(Format(LoadResString(SParentRequired), Name()));
  vcl_detail::EnsureWindowClass(p, &TWinControl::InitWndProc);
  CreateWindowHandle(p);
  if (!handle_) throw EOSError(Format(LoadResString(SWindowCreateFailed), p.WinClassName));
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  // The previous value is put back afterwards, so one creation can run inside another. It also
  // stops this control from staying marked as being created when the call fails before any message
  // arrived.
  TWinControl* saved = t_creating;
  t_creating = this;
  win::HWND h = win::CreateWindowEx(p.ExStyle, p.WinClassName.c_str(), p.Caption.c_str(), p.Style, p.X, p.Y,
                                    p.Width, p.Height, p.WndParent, nullptr, nullptr, p.Param);
  t_creating = saved;
  // No message came through InitWndProc, as happens when the class has another window procedure,
  // so the binding is made here.
  if (h && !handle_) {
    handle_ = h;
    Bindings()[h] = this;
  }
  // Creation failed after an early message had bound the window. If WM_NCDESTROY has already
  // undone that, handle_ is null and nothing is left to do.
  if (!h && handle_) {
    Bindings().erase(handle_);
    handle_ = nullptr;
  }
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  // Throws if no window results, so the steps after it can count on handle_.
  CreateWnd();
  // Keep the window's z-position in line with the control list.
  if (Parent() && Parent()->HandleAllocated()) Parent()->PlaceWindowInZOrder(this);
  // The client area may differ from the bounds now that the window exists.
  for (TControl* c : controls_) c->UpdateAnchorRules();
  for (TWinControl* c : winControls_) c->UpdateAnchorRules();
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  // A child window needs its parent's window, so the request climbs to the top first. CreateHandle
  // tests handle_ again, in case making the parent's window has already led to this one.
  if (Parent()) Parent()->HandleNeeded();
  CreateHandle();
}

win::HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

// Goes one level down; HandleNeeded looks upwards to parents and does not ask for windows of
// grandchildren.
void TWinControl::CreateChildHandles() {
  for (TWinControl* c : winControls_) c->HandleNeeded();
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  // The system would destroy child windows along with this one. Going through them first gives
  // each child control its own DestroyWnd while its window still exists.
  for (TWinControl* c : winControls_) c->DestroyHandle();
  DestroyWnd();
}

void TWinControl::DestroyWnd() { DestroyWindowHandle(); }

void TWinControl::DestroyWindowHandle() {
  if (!handle_) return;
  controlState_.Include(csDestroyingHandle);
  // WM_NCDESTROY arrives during DestroyWindow and sets handle_ to null, so the value is kept here
  // for the erase below. Erasing an entry that has already gone does no harm.
  win::HWND h = handle_;
  // Canvas contexts belong to the window and must be given back before it disappears.
  vcl_FreeDeviceContexts();
  win::DestroyWindow(h);
  controlState_.Exclude(csDestroyingHandle);
  Bindings().erase(h);
  handle_ = nullptr;
  showing_ = false;
}

// Hands the living window to the caller, who becomes responsible for it. The window procedure is
// swapped for the default one, so later messages no longer reach this control.
win::HWND TWinControl::ReleaseWindowHandle() {
  if (!handle_) return nullptr;
  const win::HWND h = handle_;
  // Canvases must not keep drawing into a window that is no longer ours.
  vcl_FreeDeviceContexts();
  win::SetWindowLongPtr(h, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&win::DefWindowProc));
  Bindings().erase(h);
  handle_ = nullptr;
  showing_ = false;
  return h;
}

void TWinControl::AdoptWindowHandle(win::HWND AWnd) {
  if (!AWnd) return;
  // Refuses when this control already has a window, when another control is bound to that one, or
  // when the handle names no window. Otherwise two controls could share one map entry.
  if (handle_ || FindControl(AWnd) || !win::IsWindow(AWnd))
    throw EInvalidOperation(Format("Control '%s' cannot take that window", Name()));
  win::SetWindowLongPtr(AWnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&TWinControl::InitWndProc));
  handle_ = AWnd;
  Bindings()[AWnd] = this;
  // The window may already be visible. Taking its real state keeps UpdateShowing from comparing
  // against a stale false, and UpdateBounds then copies the position and size in the same way.
  showing_ = win::IsWindowVisible(AWnd);
  UpdateBounds();
}

void TWinControl::RecreateWnd() {
  if (handle_) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  // Must be read before the window goes, because destroying it takes the focus away. The focus is
  // given back at the end, if there is a window again.
  const bool wasFocused = Focused();
  controlState_.Include(csRecreating);
  try {
    DestroyHandle();
    // Destruction reset showing_ to false, so for a visible control this makes the window, visits
    // the windowed children and shows it again.
    UpdateShowing();
    // A control that is not showing gets its window back on demand.
    if (Parent() && Parent()->HandleAllocated() && !handle_) HandleNeeded();
    if (!Parent() && !handle_) HandleNeeded();
  } catch (...) {
    controlState_.Exclude(csRecreating);
    throw;
  }
  controlState_.Exclude(csRecreating);
  if (handle_ && wasFocused) win::SetFocus(handle_);
}

void TWinControl::SetParentWindow(win::HWND v) {
  if (parentWindow_ == v) return;
  // The existing window sits inside the old foreign parent and cannot be kept. A control with a
  // Parent() does not use parentWindow_, so its window stays.
  if (handle_ && !Parent()) DestroyHandle();
  parentWindow_ = v;
  if (v && !Parent()) UpdateShowing();
}

// ---------------------------------------------------------------- children
TControl* TWinControl::Controls(int32_t index) const {
  // Indexes run through the graphic controls first and then the windowed ones. With 2 graphic and
  // 3 windowed children, index 3 is winControls_[1] and index 5 is an error.
  if (index < 0 || index >= ControlCount()) ListIndexError(index);
  if (size_t(index) < controls_.size()) return controls_[size_t(index)];
  return winControls_[size_t(index) - controls_.size()];
}

// A control contains itself, and null is contained nowhere.
bool TWinControl::ContainsControl(TControl* control) const {
  while (control && control != this) control = control->Parent();
  return control != nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  if (!control || control->parent_ == this) return;
  // The two notices enclose the change: CM_CONTROLLISTCHANGE comes before the control is in a
  // list, CM_CONTROLCHANGE when everything is done. RemoveControl sends them in the reverse order,
  // with 0 instead of 1.
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<win::WPARAM>(control), 1);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(w);
    tabList_.push_back(w);
  } else {
    controls_.push_back(control);
  }
  // Has to be set before the notices and UpdateControlState below, since the latter climbs through
  // Parent() to decide whether the control may show.
  control->parent_ = this;
  if (!control->InState(csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    control->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
      w->UpdateControlState();
    } else if (HandleAllocated()) {
      control->Invalidate();
    }
    control->UpdateAnchorRules();
    AlignControl(control);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
  if (!control || control->parent_ != this) return;
  Perform(CM_CONTROLCHANGE, reinterpret_cast<win::WPARAM>(control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // The focus and the window are dealt with while parent_ is still set: RemoveFocus finds the
    // form through the parent chain, and a control cut off first would no longer reach it.
    w->RemoveFocus(true);
    w->DestroyHandle();
    winControls_.erase(std::remove(winControls_.begin(), winControls_.end(), w), winControls_.end());
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
  } else {
    // The area is invalidated before the control leaves the list, while it still has a parent
    // whose window can be repainted.
    if (HandleAllocated()) control->InvalidateControl(control->Visible(), false);
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
    // The global pointer would otherwise outlive the control, and mouse messages would be sent to
    // it.
    if (CaptureControl == control) CaptureControl = nullptr;
  }
  control->parent_ = nullptr;
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<win::WPARAM>(control), 0);
  // While this control is being destroyed, laying out the remaining children would be wasted, as
  // they are about to be removed as well.
  if (!InState(csDestroying)) Realign();
}

void TWinControl::MoveControl(TControl* control, int32_t position) {
  auto move = [](auto& list, auto* item, int32_t pos) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    // The position is counted after the item has been taken out, then limited to the list. In A B
    // C, moving A to 2 leaves B C and inserts at the end, giving B C A.
    size_t p = pos < 0 ? 0 : std::min(size_t(pos), list.size());
    list.insert(list.begin() + ptrdiff_t(p), item);
    return true;
  };
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    // Positions count the graphic controls first.
    int32_t pos = position == INT32_MAX ? INT32_MAX : std::max(position - int32_t(controls_.size()), 0);
    // With 2 graphic controls, position 3 becomes index 1 among the windows, and positions below 2
    // become 0. The window itself is moved as well, so that the screen agrees with the list.
    if (!move(winControls_, w, pos)) return;
    PlaceWindowInZOrder(w);
  } else {
    if (!move(controls_, control, position)) return;
  }
  Realign();
}

// The list runs from the bottom up: a window goes just below the first
// window above it in the list, or on top.
void TWinControl::PlaceWindowInZOrder(TWinControl* w) {
  if (!w->handle_) return;
  auto it = std::find(winControls_.begin(), winControls_.end(), w);
  // SetWindowPos puts a window directly behind the one named. For A, B, C with no window yet for
  // B, placing A skips B and uses C; placing C finds nothing after it and goes to the top.
  win::HWND after = win::HWND_TOP;
  if (it != winControls_.end())
    for (auto j = it + 1; j != winControls_.end(); ++j)
      if ((*j)->handle_) {
        after = (*j)->handle_;
        break;
      }
  win::SetWindowPos(w->handle_, after, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

// Both lists are searched from the back because later entries lie on top, and windows come first
// because they cover graphic controls. A hit must also pass CM_HITTEST in the control's own
// coordinates: position (25, 12) over a control at (20, 10) is asked as (5, 2).
TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    if (!c->Visible() || (!c->Enabled() && !allowDisabled)) return false;
    TRect r = c->BoundsRect();
    if (!r.Contains(pos)) return false;
    return c->Perform(CM_HITTEST, 0, win::MAKELPARAM(pos.X - r.Left, pos.Y - r.Top)) != 0;
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

// The same message goes to the children in turn until one sets a non-zero Result. The count is
// read again each round, since a handler may add or remove children.
void TWinControl::Broadcast(TMessage& message) {
  for (int32_t i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->WindowProc) c->WindowProc(message);
    else c->WndProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(win::UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

// ---------------------------------------------------------------- showing
bool TWinControl::Showing() { return showing_; }

void TWinControl::UpdateShowing() {
  // Looks at this control alone; whether the ancestors are showing is checked by
  // UpdateControlState.
  const bool show = Visible() && !controlState_.Contains(csReadingState);
  if (show) {
    if (!handle_) CreateHandle();
    // Children are brought up to date before this window is shown, so they appear together with
    // it. Indexes are used because the calls can change the list, which would invalidate
    // iterators.
    for (size_t i = 0; i < winControls_.size(); ++i) winControls_[i]->UpdateShowing();
  }
  if (handle_ && showing_ != show) {
    // CMShowingChanged reads the flag to choose between showing and hiding, so it is set first. If
    // the handler throws, the old value returns and a later call tries again.
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      showing_ = !show;
      throw;
    }
    if (!showing_)
      for (size_t i = 0; i < winControls_.size(); ++i) winControls_[i]->UpdateShowing();
  }
}

// A single ancestor that is not showing stops the update; that ancestor's own UpdateShowing visits
// this control later. The topmost control must be a form or live in a foreign window, otherwise
// there is nowhere to show it.
void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->Parent()) {
    c = c->Parent();
    if (!c->Showing()) return;
  }
  if (dynamic_cast<TCustomForm*>(c) || c->parentWindow_) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  // The zero position and size passed below are ignored because of these flags. Showing a control
  // this way does not activate its window.
  const win::UINT flags = win::SWP_NOSIZE | win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE |
                          (showing_ ? win::SWP_SHOWWINDOW : win::SWP_HIDEWINDOW);
  win::SetWindowPos(handle_, nullptr, 0, 0, 0, 0, flags);
}

void TWinControl::CMVisibleChanged(TMessage&) {
  // The focus moves away before the window is hidden, so that typing does not go to a control
  // nobody can see.
  if (!Visible() && Parent()) RemoveFocus(false);
  UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& m) {
  if (!Enabled() && Parent()) RemoveFocus(false);
  if (handle_) win::EnableWindow(handle_, Enabled());
  TControl::CMEnabledChanged(m);
}

void TWinControl::RemoveFocus(bool removing) {
  if (TCustomForm* f = GetParentForm()) f->DefocusControl(this, removing);
}

// ---------------------------------------------------------------- bounds
void TWinControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (!Loading()) ApplyConstraints(AWidth, AHeight);
  // A refused size falls back to the current one, but a new position is still carried out.
  if ((AWidth != Width() || AHeight != Height()) && !CanResize(AWidth, AHeight)) {
    AWidth = Width();
    AHeight = Height();
  }
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  const bool sized = AWidth != Width() || AHeight != Height();
  if (handle_ && !win::IsIconic(handle_)) {
    // WM_MOVE and WM_SIZE read back what the window took (it may refuse part).
    win::SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  } else {
    // A minimised window keeps these bounds for when it is restored.
    UpdateBoundsRect(Bounds(ALeft, ATop, AWidth, AHeight));
    // Without SetWindowPos no WM_SIZE arrives, so the layout and the resize notice that WMSize
    // would give are done here.
    if (sized) {
      Realign();
      if (!Loading()) Resize();
    }
  }
  if (!anchoring_) UpdateAnchorRules();
  RequestAlign();
}

TRect TWinControl::CurrentWindowBounds() {
  win::RECT r;
  win::GetWindowRect(handle_, &r);
  if (win::GetWindowLong(handle_, win::GWL_STYLE) & win::WS_CHILD) {
    win::HWND parent = win::GetParent(handle_);
    // GetWindowRect answers in screen coordinates, while a child's bounds are relative to its
    // parent's client area. With that area starting at (100, 50), a window at (110, 70)-(160, 95)
    // becomes (10, 20)-(60, 45).
    win::POINT pts[2] = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    win::MapWindowPoints(nullptr, parent, pts, 2);
    return {pts[0].X, pts[0].Y, pts[1].X, pts[1].Y};
  }
  return r;
}

void TWinControl::UpdateBounds() {
  // A minimised window reports a place that is not its real one, so the stored bounds are left
  // alone.
  if (!handle_ || win::IsIconic(handle_)) return;
  TRect r = CurrentWindowBounds();
  if (r != BoundsRect()) UpdateBoundsRect(r);
}

TRect TWinControl::ClientRect() {
  if (handle_) {
    win::RECT r;
    win::GetClientRect(handle_, &r);
    return r;
  }
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
  if (handle_) {
    win::POINT p{0, 0};
    win::ClientToScreen(handle_, &p);
    return p;
  }
  return TControl::ClientOrigin();
}

void TWinControl::WMSize(TMessage& m) {
  // The new size must be stored before Realign lays out the children, and the resize notice comes
  // last, when they are in place.
  UpdateBounds();
  DefaultHandler(m);
  Realign();
  if (!Loading()) Resize();
}

void TWinControl::WMMove(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::Resize() { TControl::Resize(); }

// ---------------------------------------------------------------- painting
void TWinControl::Invalidate() {
  // An opaque control covers its whole area itself; erasing first would only add flicker.
  if (handle_) win::InvalidateRect(handle_, nullptr, !controlStyle_.Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) win::UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

void TWinControl::WMPaint(TMessage& m) {
  // A context in WParam means the caller has chosen where to draw, possibly into a buffer of its
  // own, so no second buffer is made.
  if (!doubleBuffered_ || m.WParam != 0) {
    PaintHandler(m);
    return;
  }
  // Paint everything into a bitmap first so the window never shows a half-drawn state.
  TRect cr = ClientRect();
  win::PAINTSTRUCT ps;
  win::HDC dc = win::BeginPaint(handle_, &ps);
  if (!dc) return;
  win::HDC screen = win::GetDC(nullptr);
  // The bitmap is matched to the screen because a fresh memory context holds a monochrome one,
  // which would lose the colours. The size is at least 1 by 1, since an empty client area would
  // give no usable bitmap.
  win::HBITMAP bmp = win::CreateCompatibleBitmap(screen, std::max(cr.Right, 1), std::max(cr.Bottom, 1));
  win::ReleaseDC(nullptr, screen);
  win::HDC mem = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(mem, bmp);
  // Used on both the normal and the failing path. The bitmap is deselected before it is deleted,
  // and EndPaint has to answer BeginPaint even after an exception.
  auto cleanup = [&] {
    win::SelectObject(mem, old);
    win::DeleteDC(mem);
    win::DeleteObject(bmp);
    win::EndPaint(handle_, &ps);
  };
  try {
    // The window's own clip (the update region) applies to the final copy only.
    Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(mem), reinterpret_cast<win::LPARAM>(mem));
    // The memory context in WParam makes PaintHandler draw there without calling BeginPaint a
    // second time.
    TMessage inner{win::WM_PAINT, reinterpret_cast<win::WPARAM>(mem), 0, 0};
    PaintHandler(inner);
    win::BitBlt(dc, 0, 0, cr.Right, cr.Bottom, mem, 0, 0, win::SRCCOPY);
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

void TWinControl::PaintHandler(TMessage& m) {
  win::PAINTSTRUCT ps;
  win::HDC dc = reinterpret_cast<win::HDC>(m.WParam);
  const bool own = dc == nullptr;
  if (own) {
    dc = win::BeginPaint(handle_, &ps);
    if (!dc) return;
  }
  try {
    if (controls_.empty()) {
      PaintWindow(dc);
    } else {
      // Opaque graphic children cover their part: the window need not paint it.
      int saved = win::SaveDC(dc);
      // Starts as non-empty so that the window is painted when no visible child is opaque.
      int clip = win::SIMPLEREGION;
      for (TControl* c : controls_)
        if (c->Visible() && c->ControlStyle().Contains(csOpaque)) {
          clip = win::ExcludeClipRect(dc, c->Left(), c->Top(), c->Left() + c->Width(), c->Top() + c->Height());
          if (clip == win::NULLREGION) break;
        }
      if (clip != win::NULLREGION) PaintWindow(dc);
      // Brings back the full clip region; with the cut-outs still in force, the opaque children
      // could not draw themselves in PaintControls.
      win::RestoreDC(dc, saved);
    }
    PaintControls(dc, nullptr);
  } catch (...) {
    if (own) win::EndPaint(handle_, &ps);
    throw;
  }
  if (own) win::EndPaint(handle_, &ps);
}

void TWinControl::PaintWindow(win::HDC dc) {
  TMessage m{win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(win::HDC dc, TControl* first) {
  size_t start = 0;
  if (first) {
    auto it = std::find(controls_.begin(), controls_.end(), first);
    // A null or unknown first control means starting with the lowest one. Later controls are drawn
    // over earlier ones.
    start = it == controls_.end() ? 0 : size_t(it - controls_.begin());
  }
  for (size_t i = start; i < controls_.size(); ++i) {
    TControl* c = controls_[i];
    if (!c->Visible()) continue;
    TRect r = c->BoundsRect();
    if (!win::RectVisible(dc, &r)) continue;
    int saved = win::SaveDC(dc);
    win::POINT org;
    win::GetWindowOrgEx(dc, &org);
    // Moves the origin so that the child draws from (0, 0). For a child at (20, 10) and an origin
    // of (0, 0) the new origin is (-20, -10), which puts its corner at (20, 10) of the parent. The
    // clip below is therefore given in the child's coordinates.
    win::SetWindowOrgEx(dc, org.X - r.Left, org.Y - r.Top, nullptr);
    win::IntersectClipRect(dc, 0, 0, r.Width(), r.Height());
    try {
      c->Perform(win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0);
    } catch (...) {
      win::RestoreDC(dc, saved);
      throw;
    }
    win::RestoreDC(dc, saved);
  }
}

void TWinControl::EraseBackground(win::HDC dc) {
  TColor color = Color();
  // Takes over the parent's plain colour; anything else the parent paints is not copied.
  if (controlStyle_.Contains(csParentBackground) && Parent()) color = Parent()->Color();
  win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(ColorToRGB(color)));
  TRect r = ClientRect();
  win::FillRect(dc, &r, brush);
  win::DeleteObject(brush);
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  EraseBackground(reinterpret_cast<win::HDC>(m.WParam));
  // A non-zero result tells the system that the background is done.
  m.Result = 1;
}

void TWinControl::WMPrintClient(TMessage& m) {
  win::HDC dc = reinterpret_cast<win::HDC>(m.WParam);
  if (!dc) return;
  if (m.LParam & win::PRF_ERASEBKGND) Perform(win::WM_ERASEBKGND, m.WParam, 0);
  // The flag lets painting code tell this request from ordinary painting, so it has to be cleared
  // when an exception passes through too.
  controlState_.Include(csPrintClient);
  TMessage p{win::WM_PAINT, m.WParam, 0, 0};
  try {
    PaintHandler(p);
  } catch (...) {
    controlState_.Exclude(csPrintClient);
    throw;
  }
  controlState_.Exclude(csPrintClient);
}

void TWinControl::PaintTo(win::HDC dc, int32_t X, int32_t Y) {
  int saved = win::SaveDC(dc);
  win::POINT org;
  win::GetWindowOrgEx(dc, &org);
  // Shifts add up through the recursion below: with X at 100 and a child's Left at 10, the child
  // appears at 110. Child windows are drawn after their parent's content, in list order from the
  // bottom up.
  win::SetWindowOrgEx(dc, org.X - X, org.Y - Y, nullptr);
  TRect cr = ClientRect();
  win::IntersectClipRect(dc, 0, 0, cr.Width(), cr.Height());
  Perform(win::WM_ERASEBKGND, reinterpret_cast<win::WPARAM>(dc), 0);
  TMessage p{win::WM_PAINT, reinterpret_cast<win::WPARAM>(dc), 0, 0};
  PaintHandler(p);
  for (TWinControl* c : winControls_)
    if (c->Visible()) c->PaintTo(dc, c->Left(), c->Top());
  win::RestoreDC(dc, saved);
}

void TWinControl::ScrollBy(int32_t DeltaX, int32_t DeltaY) {
  if (handle_) win::ScrollWindowEx(handle_, DeltaX, DeltaY, nullptr, nullptr, nullptr, nullptr,
                                   win::SW_SCROLLCHILDREN | win::SW_INVALIDATE | win::SW_ERASE);
  // Graphic controls have no window for the system to move, so their bounds are shifted by hand.
  // Child windows are moved by the scroll call, and their bounds are then read back; without a
  // window here, they too are shifted by hand.
  for (TControl* c : controls_) c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
  if (!handle_)
    for (TWinControl* c : winControls_) c->SetBounds(c->Left() + DeltaX, c->Top() + DeltaY, c->Width(), c->Height());
  else
    for (TWinControl* c : winControls_) c->UpdateBounds();
  Realign();
}

// ---------------------------------------------------------------- properties
void TWinControl::SetParentBackground(bool v) {
  if (ParentBackground() == v) return;
  if (v) controlStyle_.Include(csParentBackground);
  else controlStyle_.Exclude(csParentBackground);
  Invalidate();
}

void TWinControl::SetCtl3D(bool v) {
  if (ctl3D_ == v) return;
  ctl3D_ = v;
  // A value set directly ends the link to the parent's setting.
  parentCtl3D_ = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::CMColorChanged(TMessage& m) {
  // The inherited handling runs before the children are told, so they react once this control has
  // dealt with its own change.
  TControl::CMColorChanged(m);
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged(TMessage& m) {
  TControl::CMFontChanged(m);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMParentFontChanged(TMessage& m) { TControl::CMParentFontChanged(m); }

void TWinControl::CMSysColorChange(TMessage& m) {
  TControl::CMSysColorChange(m);
  NotifyControls(CM_SYSCOLORCHANGE);
}

void TWinControl::CMShowHintChanged(TMessage&) { NotifyControls(CM_PARENTSHOWHINTCHANGED); }

void TWinControl::CMTextChanged(TMessage&) {}

void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }

void TWinControl::CMCursorChanged(TMessage&) {
  if (!handle_) return;
  win::POINT p;
  win::GetCursorPos(&p);
  // Asks for the cursor again at once if the pointer is over this window; otherwise the old shape
  // would stay until the mouse moves.
  if (win::WindowFromPoint(p) == handle_)
    win::SendMessage(handle_, win::WM_SETCURSOR, reinterpret_cast<win::WPARAM>(handle_), win::HTCLIENT);
}

// ---------------------------------------------------------------- text
void TWinControl::WMSetText(TMessage& m) {
  TextMessage(m);
  // The window's own caption is set by the default processing, whose result is then replaced by 1.
  if (handle_) DefaultHandler(m);
  m.Result = 1;
}
void TWinControl::WMGetText(TMessage& m) { TextMessage(m); }
void TWinControl::WMGetTextLength(TMessage& m) { TextMessage(m); }

// ---------------------------------------------------------------- cursor
void TWinControl::WMSetCursor(TMessage& m) {
  // Borders and title bars keep the system's cursors, and a message passed up from a child window
  // carries another handle, so both go to the default handling.
  if (reinterpret_cast<win::HWND>(m.WParam) == handle_ && m.LParamLo() == win::HTCLIENT) {
    // A cursor set on the Screen beats all others. Otherwise the graphic child under the pointer
    // decides, and this control's own cursor is used if that child has none.
    TCursor cursor = Screen ? Screen->Cursor() : crDefault;
    if (cursor == crDefault) {
      win::POINT p;
      win::GetCursorPos(&p);
      TPoint client = ScreenToClient(p);
      TControl* c = ControlAtPos(client, false);
      cursor = c && c->Cursor() != crDefault ? c->Cursor() : Cursor();
      // The parent's answer comes first only when it sets a cursor of its own choosing.
      if (c == nullptr && cursor == crDefault) {
        DefaultHandler(m);
        return;
      }
    }
    if (cursor != crDefault && Screen) {
      win::SetCursor(Screen->Cursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// ---------------------------------------------------------------- reflection
void TWinControl::WMCommand(TMessage& m) {
  // The system sends a control's notices to its parent window, so they are turned back to the
  // control they concern. Menu commands have no window in LParam and take the default route.
  if (TWinControl* c = FindControl(reinterpret_cast<win::HWND>(m.LParam)); c && c != this) {
    m.Result = c->Perform(CN_COMMAND, m.WParam, m.LParam);
    return;
  }
  DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMNCDestroy(TMessage& m) {
  // The default handling still needs handle_, so the binding is removed after it. This is the last
  // message a window gets, and it also covers windows destroyed by the system rather than by
  // DestroyWindowHandle.
  DefaultHandler(m);
  if (handle_) Bindings().erase(handle_);
  handle_ = nullptr;
  showing_ = false;
}

// ---------------------------------------------------------------- dispatch
void TWinControl::DefaultHandler(TMessage& m) {
  // Messages can also be performed on a control that has no window yet; the inherited handler
  // answers those.
  if (handle_) m.Result = win::DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
  else TControl::DefaultHandler(m);
}

// Mouse messages over a graphic child (or while one holds the mouse) go to it.
static bool IsControlMouseMsg(TWinControl* self, std::vector<TControl*>& controls, TMessage& m) {
  // Wheel messages carry screen coordinates, which cannot be compared with the children's bounds.
  if (m.Msg == win::WM_MOUSEWHEEL || m.Msg == win::WM_MOUSEHWHEEL) return false;
  TControl* control = nullptr;
  TPoint pos{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
  if (self->HandleAllocated() && win::GetCapture() == self->Handle()) {
    // While this window holds the mouse, the position no longer matters: the recorded graphic
    // child gets the message, or the window itself if none is recorded.
    if (CaptureControl && CaptureControl->Parent() == self) control = CaptureControl;
  } else if (!controls.empty()) {
    control = self->ControlAtPos(pos, false);
  }
  if (!control) return false;
  // Converted to the child's coordinates, which may be negative during capture: x 5 for a child at
  // Left 20 becomes -15 and survives the 16-bit packing, because readers treat it as signed.
  m.Result = control->Perform(m.Msg, m.WParam, win::MAKELPARAM(pos.X - control->Left(), pos.Y - control->Top()));
  return true;
}

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case win::WM_SETFOCUS: {
      TCustomForm* form = GetParentForm();
      // The form has to accept the new focus first; if it declines, handling stops here. The next
      // line makes the same request when the form itself is the window receiving the focus.
      if (form && form != this && !form->SetFocusedControl(this)) return;
      if (form == this && !form->SetFocusedControl(this)) return;
      break;
    }
    case win::WM_KILLFOCUS:
      // While csFocusing is set, the loss of focus is swallowed, so the handlers below see nothing
      // of it.
      if (controlState_.Contains(csFocusing)) return;
      break;
    case win::WM_CANCELMODE:
      // The system cancels the window's capture, so the graphic child on whose behalf it was held
      // is told too.
      if (handle_ && win::GetCapture() == handle_ && CaptureControl && CaptureControl->Parent() == this)
        CaptureControl->Perform(win::WM_CANCELMODE, 0, 0);
      break;
    default:
      if (m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSELAST && IsControlMouseMsg(this, controls_, m)) {
        // The window still gets the system's default treatment when the child left Result at 0,
        // but that answer is dropped and the child's result stands.
        if (m.Result == 0 && handle_) win::DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
        return;
      }
  }
  TControl::WndProc(m);
}

// A message listed here does not go on to TControl::Dispatch by itself. A handler that needs the
// inherited or system behaviour has to call it, as CMColorChanged and WMSize do.
void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_PAINT: WMPaint(m); return;
    case win::WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case win::WM_SIZE: WMSize(m); return;
    case win::WM_MOVE: WMMove(m); return;
    case win::WM_SETFOCUS: WMSetFocus(m); return;
    case win::WM_KILLFOCUS: WMKillFocus(m); return;
    case win::WM_SETCURSOR: WMSetCursor(m); return;
    case win::WM_KEYDOWN: WMKeyDown(m); return;
    case win::WM_SYSKEYDOWN: WMSysKeyDown(m); return;
    case win::WM_KEYUP: WMKeyUp(m); return;
    case win::WM_SYSKEYUP: WMSysKeyUp(m); return;
    case win::WM_CHAR: WMChar(m); return;
    case win::WM_SYSCHAR: WMSysChar(m); return;
    case win::WM_NCDESTROY: WMNCDestroy(m); return;
    case win::WM_PRINTCLIENT: WMPrintClient(m); return;
    case win::WM_COMMAND: WMCommand(m); return;
    case win::WM_NOTIFY: WMNotify(m); return;
    case win::WM_MOUSEWHEEL: WMMouseWheel(m); return;
    case win::WM_TIMER: WMTimer(m); return;
    case win::WM_CAPTURECHANGED: WMCaptureChanged(m); return;
    case win::WM_SETTEXT: WMSetText(m); return;
    case win::WM_GETTEXT: WMGetText(m); return;
    case win::WM_GETTEXTLENGTH: WMGetTextLength(m); return;
    case CN_KEYDOWN: CNKeyDown(m); return;
    case CN_KEYUP: CNKeyUp(m); return;
    case CN_CHAR: CNChar(m); return;
    case CN_SYSKEYDOWN: CNSysKeyDown(m); return;
    case CN_SYSCHAR: CNSysChar(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_CHILDKEY: CMChildKey(m); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(m); return;
    case CM_FOCUSCHANGED: CMFocusChanged(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_SHOWINGCHANGED: CMShowingChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_SYSCOLORCHANGE: CMSysColorChange(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_TEXTCHANGED: CMTextChanged(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    case CM_INVALIDATE: CMInvalidate(m); return;
    case CM_CURSORCHANGED: CMCursorChanged(m); return;
    case CM_SHOWHINTCHANGED: CMShowHintChanged(m); return;
    case CM_BIDIMODECHANGED: NotifyControls(CM_PARENTBIDIMODECHANGED); return;
    case CM_TABSTOPCHANGED: CMTabStopChanged(m); return;
    case CM_CONTROLLISTCHANGE: CMControlListChange(m); return;
    case CM_CONTROLCHANGE: CMControlChange(m); return;
  }
  TControl::Dispatch(m);
}
