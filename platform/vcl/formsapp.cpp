// TApplication: the message loop with the framework's pre-processing, idle
// work, exception reporting, the control under the mouse and hints.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "platform/display/display.h"
#include "platform/win/backend.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"

namespace {
// Pulls messages off the queue one at a time and offers them to OnMessage, the hint logic and the
// focused control before normal dispatch; with an empty queue it updates the forms' actions and
// sleeps. The mouse position is checked after mouse messages and on idle, and a change of control
// drives the hints: a show delay, the popup, then a hide delay, sharing one timer on the
// application's own window. The control under the mouse is a raw pointer paired with a weak alive
// token, because handlers may free it. Exceptions from message and idle handlers end in
// HandleException, so the loop goes on.
constexpr win::UINT_PTR kHintTimer = 1;
enum : int { kHintNone = 0, kHintShow = 1, kHintHide = 2 };

// "Save|Saves the file" gives "Save" here and "Saves the file" in LongHint; without a bar both
// return the whole text. "|Saves the file" gives an empty short part, which TrackMouse takes as no
// popup wanted.
std::string ShortHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}
std::string LongHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}
}  // namespace

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) { icon_ = std::make_unique<TIcon>(); }

TApplication::~TApplication() {
  Destroying();
  CancelHint();
  // The hint window is created without an owner, so DestroyComponents would not free it.
  delete hintWindow_;
  hintWindow_ = nullptr;
  for (int32_t i = ComponentCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TCustomForm*>(Components(i))) f->BeforeDestruction();
  DestroyComponents();
  if (handle_) DeallocateHWnd(handle_);
}

void TApplication::Initialize() {
  if (initialized_) return;
  // Set before the work below, so a call made from the start-up procedure returns at once.
  initialized_ = true;
  if (!win::GetDisplayBackend()) display::InitDisplay();
  RegisterControlsClasses();
  if (TInitProc proc = InitProc()) proc();
}

TInitProc& InitProc() {
  static TInitProc head = nullptr;
  return head;
}

std::string TApplication::ExeName() const {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the length comes from its result.
  return std::string(buf, size_t(n));
}

win::HWND TApplication::Handle() {
  if (!handle_) handle_ = AllocateHWnd([this](TMessage& m) { AppWndProc(m); });
  return handle_;
}

void TApplication::AppWndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_APPKEYDOWN: {
      TWMKey k = TWMKey::From(m);
      // Result 1 tells the sender that the key was used up.
      m.Result = IsShortCut(k) ? 1 : 0;
      return;
    }
    case win::WM_TIMER:
      if (m.WParam == kHintTimer) {
        HintTimerExpired();
        return;
      }
      break;
  }
  m.Result = win::DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

bool TApplication::IsShortCut(TWMKey& msg) {
  bool handled = false;
  if (OnShortCut) OnShortCut(msg, handled);
  if (handled) return true;
  // The main form's shortcuts work from its other (non-modal) forms too.
  TCustomForm* main = mainForm_;
  // A main form disabled by a modal form gets no shortcuts. When the main form itself has the
  // focus this returns false.
  if (main && main->HandleAllocated() && win::IsWindowEnabled(main->Handle())) {
    TCustomForm* focused = Screen->FocusedForm();
    if (focused != main) return main->IsShortCut(msg);
  }
  return false;
}

// ---------------------------------------------------------------- the loop
void TApplication::Run() {
  if (mainForm_ && showMainForm_) {
    if (mainForm_->WindowState() == wsMinimized) Minimize();
    mainForm_->SetVisible(true);
    // The program that started this one may wait to see the window.
    if (mainForm_->HandleAllocated()) win::TellReadyWhenShown(mainForm_->Handle());
  }
  do {
    try {
      HandleMessage();
    } catch (...) {
      // DispatchOne and Idle catch most exceptions themselves; this one takes the rest, such as
      // those from the TrackMouse call in Idle, which stands outside its try block.
      HandleException(this);
    }
  } while (!terminated_);
}

// terminated_ changes later, when ProcessMessage takes the quit message from the queue, so the
// calling handler still runs to its end.
void TApplication::Terminate() { win::PostQuitMessage(0); }

void TApplication::HandleMessage() {
  win::MSG msg;
  if (!ProcessMessage(msg)) Idle(true);
}

void TApplication::ProcessMessages() {
  win::MSG msg;
  while (ProcessMessage(msg)) {
  }
}

bool TApplication::ProcessMessage(win::MSG& msg) {
  if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) return false;
  if (msg.message == win::WM_QUIT) {
    terminated_ = true;
    // True even for the quit message: false would send HandleMessage into Idle, which could block
    // in WaitMessage while the program is meant to end.
    return true;
  }
  DispatchOne(msg);
  return true;
}

void TApplication::DispatchOne(win::MSG& msg) {
  try {
    bool handled = false;
    if (OnMessage) OnMessage(msg, handled);
    if (!handled && !IsHintMsg(msg) && !IsKeyMsg(msg)) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    if (msg.message >= win::WM_MOUSEFIRST && msg.message <= win::WM_MOUSELAST) TrackMouse(msg.hwnd, msg.pt);
  } catch (...) {
    HandleException(this);
  }
}

// Keys go first to the focused control as CN_ messages (shortcuts, dialog
// keys); only what it leaves becomes WM_KEYDOWN and WM_CHAR.
bool TApplication::IsKeyMsg(win::MSG& msg) {
  if (msg.message < win::WM_KEYFIRST || msg.message > win::WM_KEYLAST) return false;
  win::HWND wnd = win::GetCapture();
  if (!wnd) wnd = msg.hwnd;
  TWinControl* c = nullptr;
  while (wnd && !(c = TWinControl::FindControl(wnd))) wnd = win::GetParent(wnd);
  if (!c) return false;
  // A nonzero result means the control used the key. DispatchOne then skips TranslateMessage, so
  // no WM_CHAR follows.
  return c->Perform(CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

bool TApplication::IsHintMsg(win::MSG& msg) {
  if (!hintActive_ && hintTimerKind_ == kHintNone) return false;
  switch (msg.message) {
    case win::WM_KEYDOWN: case win::WM_SYSKEYDOWN:
    case win::WM_LBUTTONDOWN: case win::WM_RBUTTONDOWN: case win::WM_MBUTTONDOWN:
    case win::WM_NCLBUTTONDOWN: case win::WM_NCRBUTTONDOWN:
    case win::WM_MOUSEWHEEL: case win::WM_ACTIVATE: case win::WM_ACTIVATEAPP:
      CancelHint();
      break;
  }
  // The message is not swallowed; a click that removes the hint still reaches its target.
  return false;
}

void TApplication::Idle(bool wait) {
  win::POINT p;
  win::GetCursorPos(&p);
  // A window can open, close or move under a resting mouse without a mouse message, so the
  // position is checked here too.
  TrackMouse(nullptr, p);
  bool done = true;
  try {
    // OnIdle sets done to false to be called again soon: that skips both the action updates and
    // the wait.
    if (OnIdle) OnIdle(this, done);
    if (done)
      for (int32_t i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        if (f->Visible()) f->UpdateActions();
      }
  } catch (...) {
    HandleException(this);
  }
  if (done && wait) win::WaitMessage();
}

// ---------------------------------------------------------------- exceptions
void TApplication::HandleException(TObject* Sender) {
  // Works only inside a catch block; elsewhere there is no current exception and it returns.
  // Rethrowing it lets the clauses below sort it by type: EAbort ends silently, and what is not an
  // Exception is wrapped in one, so OnException receives a single type.
  std::exception_ptr ex = std::current_exception();
  if (!ex) return;
  auto report = [&](Exception& e) {
    if (OnException) {
      try {
        OnException(Sender, e);
      } catch (const std::exception& inner) {
        ShowException(inner);
      }
    } else {
      ShowException(e);
    }
  };
  try {
    std::rethrow_exception(ex);
  } catch (EAbort&) {
  } catch (Exception& e) {
    report(e);
  } catch (const std::exception& e) {
    Exception wrapped(e.what());
    report(wrapped);
  } catch (...) {
    Exception wrapped("Unknown exception");
    report(wrapped);
  }
}

// The cast picks the other overload; without it this one would call itself without end.
void TApplication::ShowException(const Exception& E) { ShowException(static_cast<const std::exception&>(E)); }

void TApplication::ShowException(const std::exception& E) {
  std::string text = E.what();
  // The framework ends the message with a full stop unless it has one.
  if (!text.empty() && uint8_t(text.back()) > '.') text += '.';
  MessageBox(text, Title(), win::MB_OK | win::MB_ICONSTOP);
}

void TApplication::Guard(TObject* Sender, const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    HandleException(Sender);
  }
}

int32_t TApplication::MessageBox(const std::string& text, const std::string& caption, win::UINT flags) {
  win::HWND owner = win::GetActiveWindow();
  if (!owner && mainForm_ && mainForm_->HandleAllocated()) owner = mainForm_->Handle();
  return win::MessageBox(owner, text.c_str(), caption.c_str(), flags);
}

void TApplication::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (!active) CancelHint();
  if (active && OnActivate) OnActivate(this);
  if (!active && OnDeactivate) OnDeactivate(this);
}

// ---------------------------------------------------------------- window state
void TApplication::Minimize() {
  if (mainForm_ && mainForm_->HandleAllocated()) win::ShowWindow(mainForm_->Handle(), win::SW_MINIMIZE);
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  // The IsIconic test matters because SW_RESTORE would also shrink a maximized window to its
  // normal size.
  if (mainForm_ && mainForm_->HandleAllocated() && win::IsIconic(mainForm_->Handle()))
    win::ShowWindow(mainForm_->Handle(), win::SW_RESTORE);
  if (OnRestore) OnRestore(this);
}

void TApplication::BringToFront() {
  if (mainForm_) mainForm_->BringToFront();
}

// ---------------------------------------------------------------- the control under the mouse
void TApplication::ControlDestroyed(TControl* control) {
  if (control == mouseControl_) {
    mouseControl_ = nullptr;
    mouseControlAlive_.reset();
  }
  if (control == hintControl_) {
    hintControl_ = nullptr;
    HideHint();
    StopHintTimer();
  }
  if (control == hintWindow_) hintWindow_ = nullptr;
}

// CM_MOUSELEAVE to the control the mouse left and CM_MOUSEENTER to the one
// it is over now; while a control holds the mouse only that one hears them.
void TApplication::TrackMouse(win::HWND, TPoint screenPos) {
  TControl* control = FindDragTarget(screenPos, true);
  if (control && control == hintWindow_) control = nullptr;
  TControl* old = mouseControlAlive_.expired() ? nullptr : mouseControl_;
  if (control == old) return;
  TControl* capture = vcl_detail::GetCaptureControl();
  // The new state is stored before either message goes out, so a nested TrackMouse call from a
  // handler compares against the new control.
  mouseControl_ = control;
  mouseControlAlive_ = control ? control->AliveToken() : std::weak_ptr<bool>();
  auto alive = mouseControlAlive_;
  if (old && (!capture || old == capture)) old->Perform(CM_MOUSELEAVE, 0, 0);
  // A handler may have freed the control or moved the tracking on.
  if (!control || alive.expired() || mouseControl_ != control) {
    if (!control) {
      SetHint({});
      if (hintActive_) HideHint();
      StopHintTimer();
    }
    return;
  }
  if (!capture || control == capture) control->Perform(CM_MOUSEENTER, 0, 0);
  if (alive.expired() || mouseControl_ != control) return;
  SetHint(LongHint(control->Hint()));
  // A popup needs the application switch, the control's own switch and a nonempty short part. If
  // another hint is showing, the new one waits hintShortPause_ instead of hintPause_.
  const bool wants = showHint_ && control->ShowHint() && !ShortHint(control->Hint()).empty();
  if (hintActive_) {
    HideHint();
    if (wants) StartHintTimer(hintShortPause_, kHintShow);
    else StopHintTimer();
  } else if (wants) {
    StartHintTimer(hintPause_, kHintShow);
  } else {
    StopHintTimer();
  }
}

// ---------------------------------------------------------------- hints
void TApplication::SetShowHint(bool v) {
  if (showHint_ == v) return;
  showHint_ = v;
  if (!v) CancelHint();
}

void TApplication::SetHint(const std::string& v) {
  if (hint_ == v) return;
  hint_ = v;
  if (OnHint) {
    OnHint(this);
    return;
  }
  THintAction action(nullptr);
  action.SetHint(v);
  action.Execute();
}

bool TApplication::DispatchAction(TBasicAction* Action) {
  TCustomForm* active = Screen ? Screen->ActiveForm() : nullptr;
  if (active && active->DispatchAction(Action)) return true;
  return mainForm_ && mainForm_ != active && mainForm_->DispatchAction(Action);
}

void TApplication::StartHintTimer(int32_t ms, int kind) {
  hintTimerKind_ = kind;
  // Showing and hiding share one timer id, so a new start replaces the pending one and
  // hintTimerKind_ says what the tick means. Shorter delays, such as 0, are raised to the system
  // minimum.
  win::SetTimer(Handle(), kHintTimer, win::UINT(std::max(ms, int32_t(win::USER_TIMER_MINIMUM))), nullptr);
}

void TApplication::StopHintTimer() {
  if (hintTimerKind_ == kHintNone) return;
  hintTimerKind_ = kHintNone;
  if (handle_) win::KillTimer(handle_, kHintTimer);
}

void TApplication::HintTimerExpired() {
  const int kind = hintTimerKind_;
  // Stopped before acting, because the timer would repeat and because ActivateHint may start the
  // hide timer, which a later stop would kill. The kind is copied first, as stopping resets it.
  StopHintTimer();
  if (kind == kHintShow) {
    win::POINT p;
    win::GetCursorPos(&p);
    ActivateHint(p);
  } else if (kind == kHintHide) {
    HideHint();
  }
}

void TApplication::ActivateHint(TPoint cursorPos) {
  TControl* control = mouseControlAlive_.expired() ? nullptr : mouseControl_;
  if (!control || !showHint_) return;
  THintInfo info;
  info.HintControl = control;
  info.HintWindowClass = hintWindowClass_;
  // Places the hint below the pointer: a cursor height of 32 moves it down by 24 pixels.
  info.HintPos = {cursorPos.X, cursorPos.Y + win::GetSystemMetrics(win::SM_CYCURSOR) * 3 / 4};
  info.HintMaxWidth = Screen->Width();
  info.HintColor = hintColor_;
  info.CursorRect = control->ClientRect();
  info.CursorPos = control->ScreenToClient(cursorPos);
  info.HintStr = ShortHint(control->Hint());
  info.HideTimeout = hintHidePause_;
  auto alive = control->AliveToken();
  // The control may change any field of info through the pointer, and answers 0 to allow the hint.
  // It may also be freed meanwhile, hence the token test that follows.
  bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<win::LPARAM>(&info)) == 0;
  if (alive.expired()) return;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  if (!canShow || info.HintStr.empty() || alive.expired()) return;
  TClass cls = info.HintWindowClass ? info.HintWindowClass : THintWindow::StaticClass();
  if (hintWindow_ && hintWindow_->ClassType() != cls) {
    delete hintWindow_;
    hintWindow_ = nullptr;
  }
  if (!hintWindow_) {
    TObject* made = cls->Create ? cls->Create(nullptr) : nullptr;
    hintWindow_ = dynamic_cast<THintWindow*>(made);
    // A class without a Create function, or one that makes something other than a THintWindow,
    // falls back to the plain hint window.
    if (!hintWindow_) {
      delete made;
      hintWindow_ = new THintWindow(nullptr);
    }
  }
  hintWindow_->SetColor(info.HintColor);
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r.Offset(info.HintPos.X, info.HintPos.Y);
  hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
  hintActive_ = true;
  hintControl_ = control;
  hintCursorRect_ = info.CursorRect;
  if (info.HideTimeout > 0) StartHintTimer(info.HideTimeout, kHintHide);
}

void TApplication::HideHint() {
  // Only the window handle goes; the object stays for the next hint.
  if (hintWindow_ && hintWindow_->HandleAllocated()) hintWindow_->ReleaseHandle();
  hintActive_ = false;
}

// mouseControl_ is left alone, so TrackMouse sees no change while the mouse stays on the same
// control and the hint does not come straight back.
void TApplication::CancelHint() {
  HideHint();
  StopHintTimer();
  hintControl_ = nullptr;
}
