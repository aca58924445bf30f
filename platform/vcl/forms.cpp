// TCustomForm: border and window styles, showing and positioning, the modal
// loop, closing, activation and the focus bookkeeping of its controls.
#include <algorithm>
#include <utility>

#include "platform/classes/formres.h"
#include "platform/classes/resstrings.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"

DX_RESOURCESTRING(SCannotShowModal, 0, "Cannot make a visible window modal");
DX_RESOURCESTRING(SCannotFocus, 0, "Cannot focus a disabled or invisible window");

// ---------------------------------------------------------------- construction
TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  // A form starts hidden and appears through Show or through a Visible value that
  // AfterConstruction applies.
  TControl::SetVisible(false);
  SetParentColor(false);
  SetParentFont(false);
  SetColor(clBtnFace);
  TControl::SetBounds(0, 0, 320, 240);
  icon_ = std::make_unique<TIcon>();
  canvas_ = std::make_unique<TControlCanvas>();
  canvas_->SetControl(this);
  // ShowModal keeps its own reference to this flag and can still read it after the form object is
  // gone.
  modalAlive_ = std::make_shared<bool>(true);
  Screen->AddForm(this);
}

// The order matters: a running modal loop is told first, then OnDestroy runs while the components
// still exist, and the window and the components follow.
TCustomForm::~TCustomForm() {
  *modalAlive_ = false;
  // Does nothing when CMRelease has already fired the event.
  BeforeDestruction();
  Destroying();
  // The window goes before the components, so that they see the WM_DESTROY of
  // their destroyed owner (a bar manager writes its layout then).
  DestroyHandle();
  // The controls die while the form is still a form: they reach it through
  // GetParentForm and the focus bookkeeping.
  DestroyComponents();
  // canvas_ is a member and outlives this body, so it lets go of the control here.
  canvas_->SetControl(nullptr);
  // The form leaves Screen after its controls have died, because their focus bookkeeping can still
  // lead there.
  Screen->RemoveForm(this);
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
}

// Loads the form's resource, fires OnCreate and then shows the form if that was asked for. While
// fsCreating is set, SetVisible(true) merely records fsVisible; that is how a form loaded as
// visible appears after OnCreate has run and not in the middle of loading.
void TCustomForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  formState_.Include(fsCreating);
  try {
    InitInheritedComponent(this, TCustomForm::StaticClass());
  } catch (...) {
    formState_.Exclude(fsCreating);
    throw;
  }
  formState_.Exclude(fsCreating);
  DoCreate();
  if (formState_.Contains(fsVisible)) {
    // SetVisible no longer stores this flag, so it is taken out before the real call.
    formState_.Exclude(fsVisible);
    SetVisible(true);
  }
}

// Fires OnDestroy once, whether the form goes through Release or a plain delete. Exceptions are
// reported here because they must not leave the destructor.
void TCustomForm::BeforeDestruction() {
  if (destroyFired_) return;
  destroyFired_ = true;
  try {
    DoDestroy();
  } catch (...) {
    Application->HandleException(this);
  }
}

void TCustomForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Loaded() {
  TWinControl::Loaded();
  // While loading, SetActiveControl does not ask whether a control can take the focus; the
  // reference is checked here, and one that lies outside the form is dropped.
  if (activeControl_ && !ContainsControl(activeControl_)) activeControl_ = nullptr;
}

void TCustomForm::Notification(TComponent* AComponent, TOperation operation) {
  TWinControl::Notification(AComponent, operation);
  if (operation != opRemove) return;
  // These pointers do not own their targets, so a component being removed must be cleared from
  // them here.
  if (AComponent == activeControl_) activeControl_ = nullptr;
  if (AComponent == focusedControl_) focusedControl_ = nullptr;
  if (AComponent == popupParent_) popupParent_ = nullptr;
}

void TCustomForm::SetPopupMode(TPopupMode v) {
  if (popupMode_ == v) return;
  popupMode_ = v;
  // The mode is read in CreateParams when the owner window is picked, so an existing window has to
  // be made anew.
  if (HandleAllocated() && !ComponentState().Contains(csDesigning)) RecreateWnd();
}

// A form cannot be its own popup parent, so that counts as none. The free notification lets
// Notification clear the pointer when the parent dies. Setting a parent also switches the mode to
// pmExplicit, without which CreateParams would not look at it; clearing the parent leaves the mode
// as it is.
void TCustomForm::SetPopupParent(TCustomForm* v) {
  if (v == this) v = nullptr;
  if (popupParent_ == v) return;
  if (popupParent_) popupParent_->RemoveFreeNotification(this);
  popupParent_ = v;
  if (v) {
    v->FreeNotification(this);
    popupMode_ = pmExplicit;
  }
  if (HandleAllocated()) RecreateWnd();
}

bool TCustomForm::MouseWheelHandler(TMessage&) { return false; }

// ---------------------------------------------------------------- window styles
void TCustomForm::StyleFlags(win::DWORD& style, win::DWORD& ex) const {
  using namespace win;
  style = WS_CLIPCHILDREN;
  ex = 0;
  TBorderIcons icons = borderIcons_;
  switch (borderStyle_) {
    case bsNone: style |= WS_POPUP; icons = {}; break;
    case bsSingle: style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable: style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      // The product of two sets is their intersection: a dialog asking for system menu, minimize
      // and maximize keeps just the system menu.
      icons = icons * TBorderIcons{biSystemMenu, biHelp};
      break;
    case bsToolWindow:
      style |= WS_CAPTION;
      ex |= WS_EX_TOOLWINDOW;
      icons = icons * TBorderIcons{biSystemMenu};
      break;
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      ex |= WS_EX_TOOLWINDOW;
      icons = icons * TBorderIcons{biSystemMenu};
      break;
  }
  // The title bar buttons depend on WS_SYSMENU, so without the system menu the other icons are
  // ignored.
  if (icons.Contains(biSystemMenu)) {
    style |= WS_SYSMENU;
    if (icons.Contains(biMinimize)) style |= WS_MINIMIZEBOX;
    if (icons.Contains(biMaximize)) style |= WS_MAXIMIZEBOX;
    // Windows does not show the help button next to a minimize or maximize box, so the style is
    // set only when both are absent.
    if (icons.Contains(biHelp) && !icons.Contains(biMinimize) && !icons.Contains(biMaximize))
      ex |= WS_EX_CONTEXTHELP;
  }
  if (formStyle_ == fsStayOnTop) ex |= WS_EX_TOPMOST;
  if (alphaBlend_) ex |= WS_EX_LAYERED;
}

void TCustomForm::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  StyleFlags(p.Style, p.ExStyle);
  if (!Enabled()) p.Style |= win::WS_DISABLED;
  // For a top-level window this is the owner, above which Windows keeps it. The first match wins:
  // real parent, foreign parent window, active form for pmAuto, explicit popup parent, and last
  // the main form. The forms are tested with HandleAllocated, so that choosing an owner does not
  // create a window as a side effect.
  p.WndParent = nullptr;
  if (Parent()) {
    // WS_POPUP and WS_CHILD exclude each other, so an embedded form drops the first.
    p.Style = (p.Style & ~win::DWORD(win::WS_POPUP)) | win::WS_CHILD | win::WS_CLIPSIBLINGS;
    p.WndParent = Parent()->Handle();
  } else if (ParentWindow()) {
    p.WndParent = ParentWindow();
  } else if (TCustomForm* active = Screen->ActiveForm();
             popupMode_ == pmAuto && active && active != this && active->HandleAllocated()) {
    p.WndParent = active->handle_;
  } else if (popupMode_ == pmExplicit && popupParent_ && popupParent_->HandleAllocated()) {
    p.WndParent = popupParent_->handle_;
  } else if (TCustomForm* main = Application->MainForm(); main && main != this && main->HandleAllocated()) {
    // Secondary forms stay above the main form.
    p.WndParent = main->handle_;
  }
  p.WindowClassStyle = win::CS_DBLCLKS;
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  // A layered window stays invisible until its attributes are set, so this belongs to its
  // creation.
  if (alphaBlend_) win::SetLayeredWindowAttributes(handle_, 0, alphaBlendValue_, win::LWA_ALPHA);
  // The flag is used up here, so that a later ordinary creation does not pick up an old rectangle.
  // SW_HIDE keeps the placement call from showing the window early.
  if (std::exchange(recreateNormalKept_, false)) {
    // The new window starts on the old one's normal rectangle, so that
    // maximizing it again keeps that as the size to restore to.
    win::WINDOWPLACEMENT wp;
    wp.showCmd = win::SW_HIDE;
    wp.rcNormalPosition = recreateNormal_;
    win::SetWindowPlacement(handle_, &wp);
  }
}

void TCustomForm::DestroyWnd() {
  active_ = false;
  win::WINDOWPLACEMENT wp;
  // Kept only for a top-level window that is being recreated while minimized or maximized; in the
  // normal state the bounds already say the same. It must be read before the inherited call
  // destroys the handle.
  recreateNormalKept_ = controlState_.Contains(csRecreating) && !Parent() && win::GetWindowPlacement(handle_, &wp) &&
                        wp.showCmd != win::SW_SHOWNORMAL;
  if (recreateNormalKept_) recreateNormal_ = wp.rcNormalPosition;
  TWinControl::DestroyWnd();
}

TRect TCustomForm::ClientRect() {
  if (HandleAllocated()) return TWinControl::ClientRect();
  // Without a window, what the styles would leave of the bounds.
  win::DWORD style, ex;
  StyleFlags(style, ex);
  if (Parent()) style = (style & ~win::DWORD(win::WS_POPUP)) | win::WS_CHILD;
  win::RECT frame{0, 0, 0, 0};
  // Adjusting an empty rectangle yields the frame alone. If it came out as {-8,-31,8,8}, it would
  // take 16 by 39 pixels, and bounds of 320x240 would leave a client area of 304x201.
  win::AdjustWindowRectEx(&frame, style, win::FALSE, ex);
  return {0, 0, std::max(Width() - frame.Width(), 0), std::max(Height() - frame.Height(), 0)};
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // During loading the value is just stored; the window picks it up when it is created.
  if (!Loading()) RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (borderIcons_ == v) return;
  borderIcons_ = v;
  if (!Loading()) RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (formStyle_ == v) return;
  formStyle_ = v;
  // Staying on top can be switched on a living window, so nothing is recreated; without a window,
  // StyleFlags supplies the style later.
  if (HandleAllocated())
    win::SetWindowPos(handle_, v == fsStayOnTop ? win::HWND_TOPMOST : win::HWND_NOTOPMOST, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
}

void TCustomForm::SetAlphaBlend(bool v) {
  if (alphaBlend_ == v) return;
  alphaBlend_ = v;
  if (Loading() || !HandleAllocated()) return;
  win::LONG ex = win::GetWindowLong(handle_, win::GWL_EXSTYLE);
  win::SetWindowLong(handle_, win::GWL_EXSTYLE, v ? (ex | win::WS_EX_LAYERED) : (ex & ~win::LONG(win::WS_EX_LAYERED)));
  // The style alone is not enough: the window becomes visible again as a layered one once its
  // opacity is given.
  if (v) win::SetLayeredWindowAttributes(handle_, 0, alphaBlendValue_, win::LWA_ALPHA);
}

void TCustomForm::SetAlphaBlendValue(uint8_t v) {
  alphaBlendValue_ = v;
  // Without a window or with blending off the value waits for CreateWnd or SetAlphaBlend.
  if (alphaBlend_ && HandleAllocated()) win::SetLayeredWindowAttributes(handle_, 0, v, win::LWA_ALPHA);
}

// ---------------------------------------------------------------- window state
void TCustomForm::SetWindowState(TWindowState v) {
  if (windowState_ == v) return;
  windowState_ = v;
  // A hidden form just remembers the state; CMShowingChanged applies it when the form appears.
  if (HandleAllocated() && Showing()) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
  // Indexed by the enum value, so the order has to stay normal, minimized, maximized.
  static const int kCommands[] = {win::SW_SHOWNORMAL, win::SW_SHOWMINIMIZED, win::SW_SHOWMAXIMIZED};
  win::ShowWindow(handle_, kCommands[windowState_]);
}

void TCustomForm::SetFullScreen(bool v) {
  if (fullScreen_ == v) return;
  if (v) {
    // Border, state and bounds are saved before the first change. The window then returns to the
    // normal state, because the steps below give it the monitor's bounds as an ordinary,
    // borderless window.
    beforeFullScreen_ = {borderStyle_, windowState_, BoundsRect()};
    fullScreen_ = true;
    if (windowState_ != wsNormal) SetWindowState(wsNormal);
    SetBorderStyle(bsNone);
    TMonitor* m = Monitor();
    TRect r = m ? m->BoundsRect() : TRect{0, 0, Screen->Width(), Screen->Height()};
    SetBounds(r.Left, r.Top, r.Width(), r.Height());
  } else {
    fullScreen_ = false;
    // The state comes last: the bounds are then set on a normal window and become the size that a
    // restored maximized window returns to.
    SetBorderStyle(beforeFullScreen_.border);
    SetBoundsRect(beforeFullScreen_.bounds);
    SetWindowState(beforeFullScreen_.state);
  }
}

TMonitor* TCustomForm::Monitor() {
  if (HandleAllocated()) return Screen->MonitorFromWindow(handle_);
  return Screen->MonitorFromRect(BoundsRect());
}

void TCustomForm::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// ---------------------------------------------------------------- showing
void TCustomForm::SetVisible(bool v) {
  // While the resource is loading the wish is only noted; AfterConstruction carries it out.
  if (formState_.Contains(fsCreating)) {
    if (v) formState_.Include(fsVisible);
    else formState_.Exclude(fsVisible);
    return;
  }
  TWinControl::SetVisible(v);
}

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::BringToFront() {
  if (!HandleAllocated() || !Showing()) return;
  // A minimized form has to be restored first, or raising it would bring nothing into view.
  if (windowState_ == wsMinimized) SetWindowState(wsNormal);
  win::SetWindowPos(handle_, formStyle_ == fsStayOnTop ? win::HWND_TOPMOST : win::HWND_TOP, 0, 0, 0, 0,
                    win::SWP_NOMOVE | win::SWP_NOSIZE);
  win::SetForegroundWindow(handle_);
  win::SetActiveWindow(handle_);
}

void TCustomForm::CMVisibleChanged(TMessage& m) {
  if (Parent()) {
    TWinControl::CMVisibleChanged(m);
    return;
  }
  UpdateControlState();
}

TPoint TCustomForm::CenteredOn(const TRect& area) const {
  // On an area of 1920x1040 at the origin, a 320x240 form lands at (800, 400).
  return {area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2};
}

// Centring positions are applied each time the form appears; the window is
// kept on its monitor's work area. A window made anew (a border change) is
// no new appearance: it keeps its place.
void TCustomForm::ApplyPosition() {
  if (Parent() || fullScreen_ || controlState_.Contains(csRecreating)) return;
  TRect work = Screen->WorkAreaRect();
  if (TMonitor* m = Screen->MonitorFromRect(BoundsRect())) work = m->WorkareaRect();
  TPoint p{Left(), Top()};
  auto centreOver = [&](TCustomForm* f) {
    // A reference form that is missing, hidden or this form itself gives no useful centre, so the
    // work area takes its place.
    if (f && f != this && f->Visible()) p = CenteredOn(f->BoundsRect());
    else p = CenteredOn(work);
  };
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter: p = CenteredOn(work); break;
    case poMainFormCenter: centreOver(Application->MainForm()); break;
    case poOwnerFormCenter: {
      auto* owner = dynamic_cast<TCustomForm*>(Owner());
      centreOver(owner ? owner : Application->MainForm());
      break;
    }
    // Other positions leave here and are neither centred nor pushed into the work area.
    default: return;
  }
  // The outer max wins for a form that does not fit: with a work area from 0 to 1000 and a width
  // of 1200, min gives -200 and max brings it back to 0, which keeps the left edge in view.
  p.X = std::max(work.Left, std::min(p.X, work.Right - Width()));
  p.Y = std::max(work.Top, std::min(p.Y, work.Bottom - Height()));
  SetBounds(p.X, p.Y, Width(), Height());
}

void TCustomForm::CMShowingChanged(TMessage& m) {
  if (Parent()) {
    TWinControl::CMShowingChanged(m);
    return;
  }
  // OnShow runs before the window is displayed, so what the handler changes about size or position
  // counts in ApplyPosition and ApplyWindowState below. An exception from the handler is reported
  // and the form still appears.
  if (Showing()) {
    formState_.Include(fsShowing);
    try {
      DoShow();
    } catch (...) {
      formState_.Exclude(fsShowing);
      Application->HandleException(this);
    }
    formState_.Exclude(fsShowing);
    // The handler may have destroyed the window.
    if (!HandleAllocated()) return;
    ApplyPosition();
    if (formStyle_ == fsStayOnTop)
      win::SetWindowPos(handle_, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
    ApplyWindowState();
    if (windowState_ != wsMinimized) win::SetActiveWindow(handle_);
  } else {
    try {
      DoHide();
    } catch (...) {
      Application->HandleException(this);
    }
    if (!HandleAllocated()) return;
    // The form gives up its place as active form before its window is hidden.
    if (Screen->ActiveForm() == this) Screen->SetActiveForm(nullptr);
    win::ShowWindow(handle_, win::SW_HIDE);
  }
}

// ---------------------------------------------------------------- closing
bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  // A modal form is closed by its loop: the result set here makes ShowModal call CloseModal, which
  // asks CloseQuery and OnClose.
  if (formState_.Contains(fsModal)) {
    modalResult_ = mrCancel;
    return;
  }
  // Both CloseQuery and OnClose run user code that can delete the form, so the token is checked
  // after each before a member is touched.
  auto alive = AliveToken();
  if (!CloseQuery() || alive.expired()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (alive.expired() || action == caNone) return;
  // Closing the main form ends the application, whatever action other than caNone the handler
  // chose.
  if (Application->MainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    default: Release(); break;
  }
}

void TCustomForm::CloseModal() {
  // Starting from caNone means that a refused CloseQuery resets modalResult_ to mrNone, and the
  // modal loop goes on. With another action the result stays and ends the loop; caFree also posts
  // the release.
  TCloseAction action = caNone;
  auto alive = AliveToken();
  if (CloseQuery() && !alive.expired()) {
    action = caHide;
    DoClose(action);
  }
  if (alive.expired()) return;
  switch (action) {
    case caNone: modalResult_ = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

// Posted and not carried out at once, so that a form can release itself from one of its own event
// handlers.
void TCustomForm::Release() { win::PostMessage(Handle(), CM_RELEASE, 0, 0); }

void TCustomForm::CMRelease(TMessage&) {
  // Called while the object still has its full type; inside ~TCustomForm the derived part is
  // already gone.
  BeforeDestruction();
  delete this;
}

void TCustomForm::WMClose(TMessage&) { Close(); }

void TCustomForm::WMSysCommand(TMessage& m) {
  // Windows uses the low four bits of the command internally, so they are masked off before
  // comparing.
  const win::WPARAM cmd = m.WParam & 0xFFF0;
  if (cmd == win::SC_MINIMIZE && Application->MainForm() == this) {
    DefaultHandler(m);
    if (Application->OnMinimize) Application->OnMinimize(Application);
    return;
  }
  DefaultHandler(m);
}

void TCustomForm::WMShowWindow(TMessage& m) { DefaultHandler(m); }

void TCustomForm::WMActivateApp(TMessage& m) {
  Application->SetActive(m.WParam != 0);
  DefaultHandler(m);
}

void TCustomForm::WMGetMinMaxInfo(TMessage& m) {
  // The system defaults are filled in first and then overridden; a constraint of 0 means no limit
  // and leaves the default.
  DefaultHandler(m);
  auto* mmi = reinterpret_cast<win::MINMAXINFO*>(m.LParam);
  if (!mmi) return;
  TSizeConstraints* c = Constraints();
  if (c->MinWidth() > 0) mmi->ptMinTrackSize.X = c->MinWidth();
  if (c->MinHeight() > 0) mmi->ptMinTrackSize.Y = c->MinHeight();
  if (c->MaxWidth() > 0) mmi->ptMaxTrackSize.X = c->MaxWidth();
  if (c->MaxHeight() > 0) mmi->ptMaxTrackSize.Y = c->MaxHeight();
}

void TCustomForm::WMSize(TMessage& m) {
  if (!Parent()) {
    switch (m.WParam) {
      case win::SIZE_MINIMIZED: windowState_ = wsMinimized; break;
      case win::SIZE_MAXIMIZED: windowState_ = wsMaximized; break;
      default:
        // A hidden window is also told about restored sizes; ignoring those keeps a state such as
        // wsMaximized that was set before the form is shown.
        if (win::IsWindowVisible(handle_)) windowState_ = wsNormal;
        break;
    }
  }
  TWinControl::WMSize(m);
}

// ---------------------------------------------------------------- modal runs
TModalResult TCustomForm::ShowModal() {
  // The form must be hidden, enabled and not already modal, since the run shows it itself and
  // hides it at the end.
  if (Visible() || !Enabled() || formState_.Contains(fsModal)) throw EInvalidOperation(LoadResString(SCannotShowModal));
  // A control that still holds the mouse capture would go on receiving the mouse input meant for
  // the modal form.
  win::ReleaseCapture();
  std::shared_ptr<bool> alive = modalAlive_;
  formState_.Include(fsModal);
  win::HWND previouslyActive = win::GetActiveWindow();

  // The other windows of the thread wait while the form runs.
  std::vector<win::HWND> disabled;
  // The enumeration callback is a plain function pointer and cannot capture, so the list and the
  // form travel through the LPARAM.
  struct Ctx {
    std::vector<win::HWND>* list;
    TCustomForm* self;
  } ctx{&disabled, this};
  win::EnumThreadWindows(
      win::GetCurrentThreadId(),
      [](win::HWND h, win::LPARAM l) -> win::BOOL {
        auto* c = reinterpret_cast<Ctx*>(l);
        // Windows that were already disabled are left out, so a nested modal run does not
        // re-enable what an outer one has disabled.
        if (h != c->self->handle_ && win::IsWindowVisible(h) && win::IsWindowEnabled(h)) c->list->push_back(h);
        return win::TRUE;
      },
      reinterpret_cast<win::LPARAM>(&ctx));
  for (win::HWND h : disabled) win::EnableWindow(h, win::FALSE);
  auto restoreWindows = [&] {
    for (win::HWND h : disabled)
      if (win::IsWindow(h)) win::EnableWindow(h, win::TRUE);
    if (previouslyActive && win::IsWindow(previouslyActive)) win::SetActiveWindow(previouslyActive);
  };

  // This value stands if the form is deleted during the run, when modalResult_ can no longer be
  // read.
  TModalResult result = mrCancel;
  try {
    modalResult_ = mrNone;
    Show();
    // If a button sets modalResult_ to mrOk, the next round calls CloseModal: consent leaves mrOk
    // and ends the loop, while refusal puts back mrNone and the loop continues. Handlers run in
    // several of these steps and may delete the form, hence the repeated tests of the flag.
    for (;;) {
      if (!*alive) break;
      // When the application is terminating, the run ends without asking CloseQuery.
      if (Application->Terminated()) modalResult_ = mrCancel;
      else if (modalResult_ != mrNone) CloseModal();
      if (!*alive) break;
      if (modalResult_ != mrNone) break;
      win::MSG msg;
      // PM_NOREMOVE leaves a waiting message for GetModalMessage; idle work runs when the queue is
      // empty.
      if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE)) Application->Idle(false);
      if (!*alive) break;
      if (!win::GetModalMessage(&msg)) {
        // WM_QUIT went back to the outer loop; the run ends as cancelled.
        modalResult_ = mrCancel;
        continue;
      }
      Application->DispatchOne(msg);
    }
    if (*alive) result = modalResult_;
  } catch (...) {
    if (*alive) {
      formState_.Exclude(fsModal);
      Hide();
    }
    restoreWindows();
    throw;
  }
  // Re-enable first so that activation can go back to the window that had it.
  if (*alive) {
    formState_.Exclude(fsModal);
    for (win::HWND h : disabled)
      if (win::IsWindow(h)) win::EnableWindow(h, win::TRUE);
    // With the list empty, restoreWindows below only gives the activation back.
    disabled.clear();
    Hide();
  }
  restoreWindows();
  return result;
}

// ---------------------------------------------------------------- activation and focus
void TCustomForm::WMActivate(TMessage& m) { SetActive(m.WParamLo() != win::WA_INACTIVE); }

void TCustomForm::SetActive(bool value) {
  active_ = value;
  if (value) {
    // On first activation without a chosen control, the form looks for one itself; a form being
    // designed does not.
    if (!activeControl_ && !Designing()) activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
  }
}

void TCustomForm::SetWindowFocus() {
  // Falls back to the form's own window when the active control is absent or cannot take the
  // focus.
  win::HWND h = activeControl_ && activeControl_->CanFocus() ? activeControl_->Handle() : Handle();
  if (h && win::GetFocus() != h) win::SetFocus(h);
}

void TCustomForm::SetFocus() {
  if (active_ && HandleAllocated() && win::GetActiveWindow() == handle_) return;
  if (!Visible() || !Enabled()) throw EInvalidOperation(LoadResString(SCannotFocus));
  // Activating the window sends WM_ACTIVATE, which reaches SetWindowFocus through SetActive; the
  // call below then finds the focus in place and does nothing more.
  if (HandleAllocated() && win::GetActiveWindow() != handle_) win::SetActiveWindow(handle_);
  SetWindowFocus();
}

void TCustomForm::WMSetFocus(TMessage& m) {
  DefaultHandler(m);
  // The form hands the keyboard on to its active control.
  if (activeControl_ && activeControl_ != this && activeControl_->CanFocus() && active_)
    win::SetFocus(activeControl_->Handle());
}

namespace {

// Searches depth first, offering the action to a visible control before its children, and stops at
// the first that takes it. A container that is not showing is skipped with its whole subtree.
bool OfferToClients(TWinControl* container, TBasicAction* action) {
  if (!container->Showing()) return false;
  for (int32_t i = 0; i < container->ControlCount(); ++i) {
    TControl* c = container->Controls(i);
    if (c->Visible() && c->ExecuteAction(action)) return true;
    if (auto* w = dynamic_cast<TWinControl*>(c); w && OfferToClients(w, action)) return true;
  }
  return false;
}

}  // namespace

bool TCustomForm::DispatchAction(TBasicAction* Action) {
  // The active control has the first say, then the form, then the other controls.
  if (activeControl_ && activeControl_->ExecuteAction(Action)) return true;
  return ExecuteAction(Action) || OfferToClients(this, Action);
}

void TCustomForm::SetActiveControl(TWinControl* v) {
  if (activeControl_ == v) return;
  // Null is allowed and clears the choice. During loading CanFocus is not asked, as the control
  // may not be able to take the focus yet.
  if (v && (v == this || v->GetParentForm() != this || (!Loading() && !v->CanFocus())))
    throw EInvalidOperation(LoadResString(SCannotFocus));
  activeControl_ = v;
  // An inactive form just remembers the control; SetActive moves the focus there later.
  if (!Loading() && active_) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
  const bool wasActive = active_;
  SetActiveControl(control);
  // On an active form SetActiveControl has already moved the focus; an inactive one must be
  // activated as well.
  if (!wasActive) SetFocus();
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  // When a control is being removed, the record moves up to its parent, so the next focus walk
  // starts from a control that remains.
  if (removing && focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = control->Parent();
  if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

// Records the control that received the keyboard focus and tells the
// controls on the way: CM_EXIT up from the old focus to the common parent,
// CM_ENTER down to the new one. A handler that moves the focus elsewhere
// ends the walk (the later SetFocusedControl call did the rest).
bool TCustomForm::SetFocusedControl(TWinControl* control) {
  // One counter per thread, shared by the forms: a nested call, even on another form, raises it,
  // and the outer call sees that its number is out of date.
  static thread_local int focusCount = 0;
  const int count = ++focusCount;
  if (control != this) activeControl_ = control;
  else activeControl_ = nullptr;
  Screen->SetActiveControl(control);
  Screen->SetActiveForm(this);
  // The control is already in the middle of receiving the focus further up the call stack, so the
  // walk is not started again.
  if (control->ControlState().Contains(csFocusing)) return true;
  control->SetControlState(control->ControlState() + TControlState{csFocusing});
  auto controlAlive = control->AliveToken();
  auto formAlive = AliveToken();
  auto unfocus = [&] {
    if (!controlAlive.expired()) control->SetControlState(control->ControlState() - TControlState{csFocusing});
  };
  auto send = [&](TWinControl* target, win::UINT msg) {
    target->Perform(msg, 0, 0);
    // A message handler may move the focus or delete the control or the form; in each case the
    // caller must stop without touching members.
    return count == focusCount && !formAlive.expired() && !controlAlive.expired();
  };
  try {
    if (Screen->FocusedForm() != this) {
      if (TCustomForm* old = Screen->FocusedForm()) {
        // Cleared before the message, so that a nested focus change does not deactivate the old
        // form a second time.
        Screen->focusedForm_ = nullptr;
        if (!send(old, CM_DEACTIVATE)) {
          unfocus();
          return false;
        }
      }
      Screen->focusedForm_ = this;
      if (!send(this, CM_ACTIVATE)) {
        unfocus();
        return false;
      }
    }
    if (!focusedControl_) focusedControl_ = this;
    if (focusedControl_ != control) {
      // Moving from an edit on one panel to an edit on another sends CM_EXIT to the old edit and
      // its panel, stops at the form, which contains both, and then sends CM_ENTER to the new
      // panel and the new edit.
      while (focusedControl_ && !focusedControl_->ContainsControl(control)) {
        TWinControl* leaving = focusedControl_;
        // The record advances before the message goes out, so a handler that changes the focus
        // starts its own walk from the right place.
        focusedControl_ = focusedControl_->Parent();
        if (!send(leaving, CM_EXIT)) {
          unfocus();
          return false;
        }
      }
      while (focusedControl_ != control) {
        // Climbs from the target to the child directly below focusedControl_, because controls
        // know their parent and the way down has to be found from the bottom.
        TWinControl* next = control;
        while (next->Parent() != focusedControl_) next = next->Parent();
        focusedControl_ = next;
        if (!send(next, CM_ENTER)) {
          unfocus();
          return false;
        }
      }
      Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<win::LPARAM>(control));
    }
  } catch (...) {
    unfocus();
    throw;
  }
  unfocus();
  return true;
}

void TCustomForm::SendCancelMode(TControl* sender) {
  if (active_ && activeControl_) activeControl_->Perform(CM_CANCELMODE, 0, reinterpret_cast<win::LPARAM>(sender));
}

void TCustomForm::CMActivate(TMessage&) { Activate(); }
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

// ---------------------------------------------------------------- keys
void TCustomForm::CMDialogKey(TMessage& m) {
  // Combinations with Alt go to the inherited handling, as does Ctrl+Tab below.
  if (!vcl_detail::KeyDown(win::VK_MENU)) {
    switch (m.WParam) {
      case win::VK_TAB:
        if (!vcl_detail::KeyDown(win::VK_CONTROL)) {
          SelectNext(activeControl_, !vcl_detail::KeyDown(win::VK_SHIFT), true);
          m.Result = 1;
          return;
        }
        break;
      case win::VK_LEFT: case win::VK_RIGHT: case win::VK_UP: case win::VK_DOWN:
        if (activeControl_ && activeControl_->Parent()) {
          // Arrow keys move among the siblings of the active control, whereas Tab starts its
          // search from the form.
          activeControl_->Parent()->SelectNext(activeControl_, m.WParam == win::VK_RIGHT || m.WParam == win::VK_DOWN,
                                               false);
          m.Result = 1;
          return;
        }
        break;
    }
  }
  TWinControl::CMDialogKey(m);
}

bool TCustomForm::IsShortCut(TWMKey& message) {
  bool handled = false;
  // The event handler goes first and can claim the key; after it the action lists owned by the
  // form are asked in component order until one accepts.
  if (OnShortCut) OnShortCut(message, handled);
  if (handled) return true;
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)))
      if (list->IsShortCut(message)) return true;
  return false;
}

void TCustomForm::UpdateActions() {
  for (int32_t i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TCustomActionList*>(Components(i))) list->UpdateActions();
}

// ---------------------------------------------------------------- painting
void TCustomForm::PaintWindow(win::HDC dc) {
  vcl_detail::PaintOnCanvas(*canvas_, dc, [this] { Paint(); });
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::WMEraseBkgnd(TMessage& m) { TWinControl::WMEraseBkgnd(m); }

// ---------------------------------------------------------------- dispatch
void TCustomForm::Dispatch(TMessage& m) {
  // The cases return at once; after CM_RELEASE this is essential, since the form has been deleted
  // by then.
  switch (m.Msg) {
    case win::WM_ACTIVATE: WMActivate(m); return;
    case win::WM_CLOSE: WMClose(m); return;
    case win::WM_SYSCOMMAND: WMSysCommand(m); return;
    case win::WM_SHOWWINDOW: WMShowWindow(m); return;
    case win::WM_GETMINMAXINFO: WMGetMinMaxInfo(m); return;
    case win::WM_ACTIVATEAPP: WMActivateApp(m); return;
    case CM_ACTIVATE: CMActivate(m); return;
    case CM_DEACTIVATE: CMDeactivate(m); return;
    case CM_RELEASE: CMRelease(m); return;
  }
  TWinControl::Dispatch(m);
}

// ---------------------------------------------------------------- data modules
TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { Screen->dataModules_.push_back(this); }

TDataModule::~TDataModule() {
  // The event fires while the components still exist, and an exception from it is reported here
  // because it must not leave the destructor.
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (...) {
      Application->HandleException(this);
    }
  }
  Destroying();
  DestroyComponents();
  auto& list = Screen->dataModules_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void TDataModule::AfterConstruction() {
  if (created_) return;
  created_ = true;
  // The components are loaded before OnCreate fires, so its handler can use them; created_ keeps a
  // second call from loading again.
  InitInheritedComponent(this, TDataModule::StaticClass());
  if (OnCreate) OnCreate(this);
}
