// TcxControl and its helpers: the scroll bars it owns, the size grip, child
// components, and the in-control drag and drop.
//
// The framework's own drag and drop (BeginDrag, drag objects, the automatic
// drag mode) lives in the platform layer, which begins an automatic drag
// itself once a left press has been handled; the in-control protocol here
// is separate from it and works on its own.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/menus.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/cxLookAndFeels.h"
#include "ui/lookandfeel/dxCore.h"

// Gives a windowed control its own scroll bars and size grip, a mouse-driven drag protocol, focus
// on click and popup menus. A layout change goes through BoundsChanged to UpdateScrollBars, which
// has the descendant describe its ranges, stores them as pending data in the bars, and then
// applies them and places the bars. A left press may arm a drag, moving past the threshold starts
// it, and releasing the button, a cancel message or a key press ends it through FinishDragAndDrop.
// Much of this calls out to handlers that may free the control, so methods take an AliveToken
// first and return without touching members once it has expired.
IcxPopupMenuHook* cxPopupMenuHook = nullptr;

namespace {

// The mouse position of a mouse message: its coordinates are 16 bits, so a
// control larger than that reads the cursor instead.
TPoint MessagePoint(TcxControl* Control, const TMessage& Message) {
  // The sign bit of a 16-bit coordinate leaves 32767 as the largest positive value, so a position
  // beyond it would come back negative from LParam.
  if (Control->Width() > 32768 || Control->Height() > 32768) {
    win::POINT p{};
    win::GetCursorPos(&p);
    return Control->ScreenToClient(p);
  }
  return {win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
}

bool IsPopupMenu(TComponent* Menu) {
  return dynamic_cast<TPopupMenu*>(Menu) || dynamic_cast<IcxExternalPopupMenu*>(Menu);
}

}  // namespace

// ---------------------------------------------------------------- the control's scroll bars

TcxControlScrollBar::TcxControlScrollBar(TComponent* AOwner) : TcxScrollBar(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Exclude(csFramed);
  // With this style the hidden bar stays hidden in a designer too, where invisible controls are
  // otherwise still displayed.
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  SetTabStop(false);
  // The bar starts hidden; ApplyData shows it once the owning control has worked out that it is
  // needed.
  SetVisible(false);
}

// Moves the pending Data into the live bar. The range is copied just for a bar that is to be
// visible, and before it is shown, so that it does not appear with an old thumb. CM_SHOWINGCHANGED
// is performed when the visibility really changes, not on each call.
void TcxControlScrollBar::ApplyData() {
  if (Data.Visible) {
    SetScrollParams(Data.Min, Data.Max, Data.Position, Data.PageSize, true);
    SetSmallChange(Data.SmallChange);
    SetLargeChange(Data.LargeChange);
  }
  SetEnabled(Data.Enabled);
  if (Visible() != Data.Visible) {
    SetVisible(Data.Visible);
    Perform(CM_SHOWINGCHANGED);
  }
}

void TcxControlScrollBar::WMLButtonDown(TMessage& Message) {
  // The click should focus the owning control rather than the bar. A TcxControl decides for itself
  // through FocusWhenChildIsClicked; another kind of parent is asked whether it can take the
  // focus.
  if (TWinControl* parent = Parent()) {
    auto* cxParent = dynamic_cast<TcxControl*>(parent);
    const bool focus = cxParent ? cxParent->FocusWhenChildIsClicked(this) : parent->CanFocus();
    if (focus) {
      auto alive = AliveToken();
      parent->SetFocus();
      // Focus handlers can free the parent and this bar with it, so the press is dropped if the
      // bar has gone.
      if (alive.expired()) return;
    }
  }
  TcxScrollBar::WMLButtonDown(Message);
}

void TcxControlScrollBar::Dispatch(TMessage& Message) {
  // The designer lets the bar handle the mouse itself.
  if (Message.Msg == CM_DESIGNHITTEST) {
    Message.Result = 1;
    return;
  }
  TcxScrollBar::Dispatch(Message);
}

// ---------------------------------------------------------------- size grip

TcxSizeGrip::TcxSizeGrip(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  TControlStyle style = ControlStyle();
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  lookAndFeel_ = std::make_unique<TcxLookAndFeel>(this);
  // The grip paints with a painter colour, so a change of look has to repaint it.
  lookAndFeel_->OnChanged = [this](TcxLookAndFeel*, TcxLookAndFeelValues) { Invalidate(); };
}

TcxSizeGrip::~TcxSizeGrip() = default;

void TcxSizeGrip::Paint() {
  Canvas()->Brush()->SetColor(lookAndFeel_->GetPainter()->DefaultColor21());
  Canvas()->FillRect(ClientRect());
}

// ---------------------------------------------------------------- child components

TcxControlChildComponent::TcxControlChildComponent(TcxControl* AControl, bool AAssignOwner)
    : TcxComponent(AAssignOwner && AControl ? AControl->Owner() : nullptr) {
  SetControl(AControl);
}

TcxControlChildComponent::~TcxControlChildComponent() {
  // Unregisters from the control so that it keeps no pointer to a freed component.
  if (control_) control_->RemoveChildComponent(this);
}

TComponent* TcxControlChildComponent::GetParentComponent() { return control_; }

void TcxControlChildComponent::SetParentComponent(TComponent* Value) {
  // A parent that is null or not a TcxControl is ignored, and the present link stays as it was.
  if (auto* control = dynamic_cast<TcxControl*>(Value)) control->AddChildComponent(this);
}

// ---------------------------------------------------------------- drag and drop object

TcxDragAndDropObject::TcxDragAndDropObject(TcxControl* AControl)
    : control_(AControl), canvas_(AControl ? AControl->cxCanvas() : nullptr) {}

void TcxDragAndDropObject::SetDirty(bool Value) {
  // NotifyDirtyChanged runs on a real change, not when the same value is set again.
  if (dirty_ == Value) return;
  dirty_ = Value;
  NotifyDirtyChanged();
}

TCursor TcxDragAndDropObject::GetDragAndDropCursor(bool Accepted) { return Accepted ? crDrag : crNoDrop; }

// Reads Accepted as it stands on entry to choose the cursor, so an override that calls this must
// decide Accepted first. TcxControl::MouseMove passes in false, which gives the crNoDrop cursor
// when nobody accepts.
void TcxDragAndDropObject::DragAndDrop(TPoint, bool& Accepted) {
  SetDirty(false);
  Screen->SetCursor(GetDragAndDropCursor(Accepted));
}

void TcxDragAndDropObject::DoBeginDragAndDrop() {
  // Both positions start at the present cursor, not at the point of the press, so the first step
  // measures its movement from here.
  curMousePos_ = control_->ScreenToClient(SafeCursorPos());
  prevMousePos_ = curMousePos_;
  BeginDragAndDrop();
}

void TcxDragAndDropObject::DoDragAndDrop(TPoint P, bool& Accepted) {
  // The old position is saved before the new one replaces it, so DragAndDrop can work with the
  // difference. After a start at (10, 10), a move to (14, 12) leaves previous (10, 10) and current
  // (14, 12).
  prevMousePos_ = curMousePos_;
  curMousePos_ = P;
  DragAndDrop(P, Accepted);
}

void TcxDragAndDropObject::DoEndDragAndDrop(bool Accepted) {
  BeforeEndDragAndDrop(Accepted);
  EndDragAndDrop(Accepted);
}

// ---------------------------------------------------------------- TcxControl: life

TcxControl::TcxControl(TComponent* AOwner) : TCustomControl(AOwner) {
  canvas_ = std::make_unique<TcxCanvas>(Canvas());
  defaultCursor_ = Cursor();
  lookAndFeel_ = std::make_unique<TcxLookAndFeel>(this);
  lookAndFeel_->OnChanged = [this](TcxLookAndFeel* Sender, TcxLookAndFeelValues Values) {
    // Changes that arrive while the control or the application is being destroyed are dropped,
    // because LookAndFeelChanged would then run on a half-dismantled object.
    if (!ComponentState().Contains(csDestroying) && Application &&
        !Application->ComponentState().Contains(csDestroying))
      LookAndFeelChanged(Sender, Values);
  };
  // A constructor's virtual calls stay in this class: a descendant without
  // scroll bars loses them in CreateWnd, and one that may not take the focus
  // must clear TabStop in its own constructor.
  if (HasScrollBars()) CreateScrollBars();
  SetTabStop(MayFocus());
  TControlStyle style = ControlStyle();
  style.Include(csParentBackground);
  SetControlStyle(style);
  if (TdxResourceStringsRepository* repository = ResourceStringsRepository()) repository->AddListener(this);
}

TcxControl::~TcxControl() {
  if (TdxResourceStringsRepository* repository = ResourceStringsRepository()) repository->RemoveListener(this);
  // The order matters. An unfinished drag is cancelled first, while the canvas its object was
  // given still exists. The scroll bars go before lookAndFeel_, which is the parent of their own
  // look and feel.
  FinishDragAndDrop(false);
  DestroyScrollBars();
  fontListeners_.clear();
  dragImages_.reset();
  canvas_.reset();
  lookAndFeel_.reset();
  ClearObjectLinks(this);
}

void TcxControl::CreateScrollBars() {
  // The bars and the grip are made without an owner or a parent. InitScrollBars parents them once
  // the window has been created, and DestroyScrollBars frees them.
  hScrollBar_ = new TcxControlScrollBar(nullptr);
  hScrollBar_->SetKind(sbHorizontal);
  vScrollBar_ = new TcxControlScrollBar(nullptr);
  vScrollBar_->SetKind(sbVertical);
  hScrollBar_->OnScroll = [this](TObject*, TScrollCode Code, int32_t& Pos) { Scroll(sbHorizontal, Code, Pos); };
  vScrollBar_->OnScroll = [this](TObject*, TScrollCode Code, int32_t& Pos) { Scroll(sbVertical, Code, Pos); };
  sizeGrip_ = new TcxSizeGrip(nullptr);
  for (TControl* c : {static_cast<TControl*>(hScrollBar_), static_cast<TControl*>(vScrollBar_),
                      static_cast<TControl*>(sizeGrip_)}) {
    TControlStyle style = c->ControlStyle();
    style.Include(csReplicatable);
    c->SetControlStyle(style);
  }
  hScrollBar_->LookAndFeel()->SetParentLookAndFeel(lookAndFeel_.get());
  vScrollBar_->LookAndFeel()->SetParentLookAndFeel(lookAndFeel_.get());
  sizeGrip_->LookAndFeel()->SetParentLookAndFeel(lookAndFeel_.get());
  // Registers for changes of the system settings; DestroyScrollBars must undo this, or the
  // controller would keep a pointer to a freed control.
  SettingsController()->Add(this);
}

void TcxControl::DestroyScrollBars() {
  if (!hScrollBar_) return;
  if (TcxSettingsController* controller = SettingsController()) controller->Remove(this);
  // Ownerless children: the control frees them whether or not they are parented.
  delete sizeGrip_;
  delete vScrollBar_;
  delete hScrollBar_;
  sizeGrip_ = nullptr;
  // The null pointers mark a control without scroll bars. The other methods test hScrollBar_
  // alone, so the three must be created and cleared together.
  vScrollBar_ = hScrollBar_ = nullptr;
}

void TcxControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Keeps the control's own painting from drawing over its child windows, the scroll bars among
  // them.
  Params.Style |= win::WS_CLIPCHILDREN;
}

void TcxControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // HasScrollBars is virtual and answers for the real class here, unlike in the constructor, so
  // bars are added or removed to match it.
  if (HasScrollBars() != (hScrollBar_ != nullptr)) {
    if (HasScrollBars())
      CreateScrollBars();
    else
      DestroyScrollBars();
  }
  InitScrollBars();
}

void TcxControl::DestroyWindowHandle() {
  TControlState state = ControlState();
  // A press that was under way belongs to the old window; with the flag left set, a later release
  // could still count as a click.
  state.Exclude(csClicked);
  SetControlState(state);
  TCustomControl::DestroyWindowHandle();
}

void TcxControl::InitScrollBars() {
  if (!hScrollBar_) return;
  hScrollBar_->SetParent(this);
  vScrollBar_->SetParent(this);
  sizeGrip_->SetParent(this);
}

void TcxControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // Clears the pointer when the menu is freed. The message arrives because SetPopupMenu asked for
  // a free notification.
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

// ---------------------------------------------------------------- properties

void TcxControl::SetBorderStyle(TcxControlBorderStyle Value) {
  if (borderStyle_ == Value) return;
  borderStyle_ = Value;
  // The frame width is part of the client bounds, so the scroll ranges and the bar positions have
  // to be worked out again.
  BoundsChanged();
  Invalidate();
}

void TcxControl::SetLookAndFeel(TcxLookAndFeel* Value) { lookAndFeel_->Assign(Value); }

void TcxControl::SetScrollBars(TScrollStyle Value) {
  if (scrollBars_ == Value) return;
  scrollBars_ = Value;
  UpdateScrollBars();
}

void TcxControl::SetPopupMenu(TComponent* Value) {
  // A component that is not a popup menu counts as null: it clears the present menu instead of
  // leaving it in place.
  if (!IsPopupMenu(Value)) Value = nullptr;
  if (popupMenu_ == Value) return;
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = Value;
  if (popupMenu_) popupMenu_->FreeNotification(this);
}

void TcxControl::AddFontListener(IcxFontListener* Listener) {
  // Null and duplicate listeners are ignored, so a listener added twice is told once and one
  // removal is enough.
  if (Listener && std::find(fontListeners_.begin(), fontListeners_.end(), Listener) == fontListeners_.end())
    fontListeners_.push_back(Listener);
}

void TcxControl::RemoveFontListener(IcxFontListener* Listener) { std::erase(fontListeners_, Listener); }

TcxLookAndFeelPainterClass TcxControl::GetPainter() { return lookAndFeel_->GetPainter(); }

// ---------------------------------------------------------------- geometry

int32_t TcxControl::GetBorderSize() { return borderStyle_ == cxcbsNone ? 0 : GetPainter()->ControlFrameWidth(); }

void TcxControl::GetBounds(TRect& R) {
  // An explicit bounds_ wins. Without one the window's client area is used, and before there is a
  // window, the plain width and height.
  if (!bounds_.IsEmpty())
    R = bounds_;
  else if (HandleAllocated())
    R = ClientRect();
  else
    R = TRect(0, 0, Width(), Height());
}

// The area left inside the frame and the visible bars. With bounds of 200 by 100, a border of 2
// and both bars 17 thick, it is (2, 2, 181, 81). During a calculation "visible" means the pending
// state, which is how one bar's presence reaches the other's page size.
void TcxControl::GetClientBounds(TRect& R) {
  GetBounds(R);
  const int32_t border = GetBorderSize();
  R.Inflate(-border, -border);
  if (IsHScrollBarVisible()) R.Bottom -= hScrollBar_->Height();
  if (IsVScrollBarVisible()) R.Right -= vScrollBar_->Width();
}

void TcxControl::GetHScrollBarBounds(TRect& R) {
  GetClientBounds(R);
  // For a visible bar the client bounds already leave out its height, so it starts where they end.
  // In the example at GetClientBounds it covers (2, 81, 181, 98), inside the lower border. The
  // bars must exist when this is called.
  R.Top = R.Bottom;
  R.Bottom = R.Top + hScrollBar_->Height();
}

void TcxControl::GetVScrollBarBounds(TRect& R) {
  GetClientBounds(R);
  R.Left = R.Right;
  R.Right = R.Left + vScrollBar_->Width();
}

void TcxControl::GetSizeGripBounds(TRect& R) {
  TRect h, v;
  GetHScrollBarBounds(h);
  GetVScrollBarBounds(v);
  // The corner that neither bar covers: its left comes from the vertical bar and its top from the
  // horizontal one. With the same numbers it is (181, 81, 198, 98).
  R = TRect(v.Left, h.Top, v.Left + vScrollBar_->Width(), h.Top + hScrollBar_->Height());
}

bool TcxControl::IsInternalControl(TControl* AControl) {
  return AControl && (AControl == hScrollBar_ || AControl == vScrollBar_ || AControl == sizeGrip_);
}

void TcxControl::BringInternalControlsToFront() {
  if (!hScrollBar_) return;
  hScrollBar_->BringToFront();
  vScrollBar_->BringToFront();
  sizeGrip_->BringToFront();
}

void TcxControl::SetInternalControlsBounds() {
  if (!hScrollBar_) return;
  TRect r;
  // Hidden parts keep their old bounds; they are placed by the update that shows them.
  if (hScrollBar_->Visible()) {
    GetHScrollBarBounds(r);
    hScrollBar_->SetBoundsRect(r);
  }
  if (vScrollBar_->Visible()) {
    GetVScrollBarBounds(r);
    vScrollBar_->SetBoundsRect(r);
  }
  if (sizeGrip_->Visible()) {
    GetSizeGripBounds(r);
    sizeGrip_->SetBoundsRect(r);
  }
}

void TcxControl::UpdateInternalControlsState() {
  if (!hScrollBar_) return;
  if (hScrollBar_->Visible()) hScrollBar_->UpdateControlState();
  if (vScrollBar_->Visible()) vScrollBar_->UpdateControlState();
  if (sizeGrip_->Visible()) sizeGrip_->UpdateControlState();
}

// ---------------------------------------------------------------- scroll model

TcxScrollBarData& TcxControl::PendingData(TScrollBarKind Kind) {
  return (Kind == sbHorizontal ? hScrollBar_ : vScrollBar_)->Data;
}

bool TcxControl::GetScrollBarVisibility(TcxControlScrollBar* Bar) {
  if (!Bar) return false;
  // While parameters are being calculated the live bars still show the previous result, so the
  // pending flag is read. At other times what counts is what is on screen.
  return calculatingScrollBarsParams_ ? Bar->Data.Visible : Bar->Visible();
}

bool TcxControl::IsHScrollBarVisible() { return GetScrollBarVisibility(hScrollBar_); }
bool TcxControl::IsVScrollBarVisible() { return GetScrollBarVisibility(vScrollBar_); }

// Records what a descendant says about one bar, as pending data for ApplyData. Nothing on screen
// changes here. InitScrollBarsParameters is the place to call it during a calculation.
void TcxControl::SetScrollBarInfo(TScrollBarKind Kind, int32_t Min, int32_t Max, int32_t Step, int32_t Page,
                                  int32_t Position, bool AllowShow, bool AllowHide) {
  if (!hScrollBar_) return;
  TcxScrollBarData& d = PendingData(Kind);
  const TScrollStyle own = Kind == sbHorizontal ? ssHorizontal : ssVertical;
  // The caller's wish is limited by the scrollBars_ property: a direction that it leaves out stays
  // hidden, whatever the range.
  d.AllowShow = AllowShow && (scrollBars_ == own || scrollBars_ == ssBoth);
  d.AllowHide = AllowHide;
  // The bar counts as disabled until a usable range is found below.
  d.Enabled = false;
  // Max is inclusive, so the range holds Max - Min + 1 units. For 0 to 99 a page of 100 covers
  // everything and the bar is not needed, while a page of 99 still needs it. The sum is done in 64
  // bits because a wide range would overflow 32.
  if (!d.AllowShow) {
    d.Visible = false;
  } else if (Min > Max || int64_t(Page) >= int64_t(Max) - Min + 1 || Position < Min) {
    // Not needed: gone when it may hide, else shown disabled.
    d.Visible = !AllowHide;
  } else {
    d.Min = Min;
    d.Max = Max;
    d.Position = Position;
    d.PageSize = Page;
    d.SmallChange = uint16_t(Step);
    d.LargeChange = uint16_t(Page);
    d.Enabled = true;
    d.Visible = true;
  }
}

// Settles which bars are needed, in pending data alone. The bars must exist; UpdateScrollBars
// checks that. The flag stops a nested call from restarting the calculation and makes the geometry
// methods read the pending visibility.
void TcxControl::CalculateScrollBarsParameters() {
  if (calculatingScrollBarsParams_) return;
  calculatingScrollBarsParams_ = true;
  // Starts with no bars, so the first pass describes the content with the whole area free.
  hScrollBar_->Data.Visible = vScrollBar_->Data.Visible = false;
  // Each bar narrows the other's room; repeat until neither visibility moves.
  // Two bars have four visibility pairs: a description still moving after
  // visiting them all cycles for ever and is cut off.
  for (int32_t pass = 0; pass < 5; ++pass) {
    const bool h = IsHScrollBarVisible(), v = IsVScrollBarVisible();
    InitScrollBarsParameters();
    if (h == IsHScrollBarVisible() && v == IsVScrollBarVisible()) break;
  }
  // Both bars there only because of each other: hide them together.
  const TcxScrollBarData& hd = hScrollBar_->Data;
  const TcxScrollBarData& vd = vScrollBar_->Data;
  auto coveredWith = [](const TcxScrollBarData& d, int32_t extra) {
    // Tells whether the page would cover the range if the other bar gave back its thickness. For a
    // range of 0 to 94, a page of 83 and a bar of 17, 83 + 17 = 100 is at least 95, so the bar is
    // not needed.
    return int64_t(d.PageSize) + extra >= int64_t(d.Max) - d.Min + 1;
  };
  if (hd.Visible && vd.Visible && hd.Enabled && vd.Enabled && hd.AllowHide && vd.AllowHide &&
      CanHideScrollBarPair(sbHorizontal) && CanHideScrollBarPair(sbVertical) &&
      coveredWith(hd, vScrollBar_->Width()) && coveredWith(vd, hScrollBar_->Height())) {
    const TcxScrollBarData h = hd, v = vd;
    // Passing the enlarged page sends SetScrollBarInfo down its "not needed" path, and as both
    // bars may hide, both become invisible.
    SetScrollBarInfo(sbHorizontal, h.Min, h.Max, h.SmallChange, h.PageSize + vScrollBar_->Width(), h.Position,
                     h.AllowShow, h.AllowHide);
    SetScrollBarInfo(sbVertical, v.Min, v.Max, v.SmallChange, v.PageSize + hScrollBar_->Height(), v.Position,
                     v.AllowShow, v.AllowHide);
  }
  calculatingScrollBarsParams_ = false;
}

// Recalculates and applies the bars. When a bar appears or disappears, BoundsChanged calls this
// method again, so the outermost call remembers the visibility it began with and nested calls
// compare against it. The call that changes no visibility is the one that places the bars.
void TcxControl::UpdateScrollBars() {
  if (!hScrollBar_) return;
  // Under a lock the request is just noted; UnlockScrollBars runs one update for however many were
  // asked for.
  if (scrollBarsLockCount_ > 0) {
    scrollBarsUpdateNeeded_ = true;
    return;
  }
  const bool outermost = !updatingScrollBars_;
  if (outermost) {
    initialHScrollBarVisible_ = hScrollBar_->Visible();
    initialVScrollBarVisible_ = vScrollBar_->Visible();
  }
  updatingScrollBars_ = true;
  auto alive = AliveToken();
  const bool hBefore = hScrollBar_->Visible(), vBefore = vScrollBar_->Visible();
  if (!isInitialScrollBarsParams_) {
    CalculateScrollBarsParameters();
    // Back where the outermost call began: the bars would flip for ever.
    isInitialScrollBarsParams_ = !outermost && hScrollBar_->Data.Visible == initialHScrollBarVisible_ &&
                                 vScrollBar_->Data.Visible == initialVScrollBarVisible_;
    if (isInitialScrollBarsParams_) {
      for (TcxControlScrollBar* bar : {hScrollBar_, vScrollBar_}) {
        const bool initial = bar == hScrollBar_ ? initialHScrollBarVisible_ : initialVScrollBarVisible_;
        if (bar->Visible() != initial) {
          bar->SetEnabled(false);
          bar->SetVisible(true);
        }
      }
    } else {
      hScrollBar_->ApplyData();
      vScrollBar_->ApplyData();
    }
  }
  if (hBefore != hScrollBar_->Visible() || vBefore != vScrollBar_->Visible()) {
    // A new visibility changes the client area, so the whole update runs again; that nested call
    // does the placing below.
    BoundsChanged();
  } else {
    sizeGrip_->SetVisible(hScrollBar_->Visible() && vScrollBar_->Visible());
    SetInternalControlsBounds();
    if (NeedsInternalControlsOnTop()) BringInternalControlsToFront();
  }
  if (alive.expired()) return;
  // A nested call leaves the flag set for its callers. The outermost one clears it together with
  // the flip guard, so the next update starts afresh.
  updatingScrollBars_ = !outermost;
  if (outermost) isInitialScrollBarsParams_ = false;
}

void TcxControl::UnlockScrollBars() {
  // An unlock without a lock stays at zero instead of going negative, which would leave the next
  // lock without effect.
  scrollBarsLockCount_ = std::max(scrollBarsLockCount_ - 1, 0);
  if (scrollBarsLockCount_ == 0 && scrollBarsUpdateNeeded_) {
    scrollBarsUpdateNeeded_ = false;
    UpdateScrollBars();
  }
}

void TcxControl::BoundsChanged() {
  UpdateScrollBars();
  if (InvalidateChildrenToo()) Invalidate();
}

void TcxControl::Resize() {
  TCustomControl::Resize();
  BoundsChanged();
}

void TcxControl::SettingsChanged() {
  if (!hScrollBar_) return;
  const int32_t h = win::GetSystemMetrics(win::SM_CYHSCROLL), w = win::GetSystemMetrics(win::SM_CXVSCROLL);
  // Without a new size there is nothing to do. This keeps the settings message, posted after each
  // WM_NCCALCSIZE, from causing a fresh layout every time.
  if (hScrollBar_->Height() == h && vScrollBar_->Width() == w) return;
  hScrollBar_->SetHeight(h);
  vScrollBar_->SetWidth(w);
  BoundsChanged();
}

void TcxControl::ScrollInDirection(uint8_t Direction) {
  if (Direction == dirNone) return;
  if (!hScrollBar_ && !CanScrollWithoutScrollBars(Direction)) return;
  const TScrollBarKind kind = Direction == dirLeft || Direction == dirRight ? sbHorizontal : sbVertical;
  const TScrollCode code = Direction == dirLeft || Direction == dirUp ? scLineUp : scLineDown;
  // Scroll receives a local copy of the position by reference, and what it writes back is not used
  // here. A control without bars starts from 0.
  int32_t position = hScrollBar_ ? (kind == sbHorizontal ? hScrollBar_ : vScrollBar_)->Position() : 0;
  auto alive = AliveToken();
  Scroll(kind, code, position);
  // Paints at once, so a wheel turn of several lines shows its steps instead of one jump.
  if (!alive.expired()) Update();
}

bool TcxControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  auto alive = AliveToken();
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // The control was freed by a handler, so the message is reported as handled and no further work
  // is done with it.
  if (alive.expired()) return true;
  const TcxWheelScrollKind kind = GetWheelScrollKind();
  if (kind == wskNone) return false;
  const uint8_t direction = kind == wskVertical ? (WheelDelta > 0 ? dirUp : dirDown)
                                                : (WheelDelta > 0 ? dirLeft : dirRight);
  for (int32_t i = 0; i < Mouse->WheelScrollLines(); ++i) {
    ScrollInDirection(direction);
    if (alive.expired()) break;
  }
  return true;
}

// ---------------------------------------------------------------- focus and mouse

bool TcxControl::CanFocusOnClick() { return !IsDesigning() && focusOnClick_ && MayFocus() && CanFocus(); }

bool TcxControl::CanFocusEx() {
  if (!CanFocus()) return false;
  TCustomForm* form = GetParentForm();
  // A control with no form is judged by itself; otherwise the form must also be able to take the
  // focus, enabled and visible.
  return !form || (form->CanFocus() && form->Enabled() && form->Visible());
}

bool TcxControl::IsNearMouseDownPoint(int32_t X, int32_t Y) {
  // In manual drag mode any point counts as near; otherwise the distance from the last press
  // decides.
  return DragMode() == dmManual || IsWithinDragThreshold(mouseDownPos_, X, Y);
}

bool TcxControl::IsCopyDragDrop() { return IsCtrlPressed(); }

// Called from WndProc once the base class has handled the press, so MouseDown has normally run by
// then.
void TcxControl::BeforeMouseDown(TMouseButton Button, int32_t, int32_t) {
  // An automatic drag mode is begun by the platform once the press has been
  // handled, not here.
  if (Button == mbMiddle) RunAutoScroll();
}

// Takes the focus, then arms or starts a drag, and then passes the press on. Each of these steps
// can run code that frees the control, hence the repeated checks.
void TcxControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  mouseDownPos_ = {X, Y};
  auto alive = AliveToken();
  if (CanFocusOnClickAt(X, Y) && !Shift.Contains(ssDouble)) {
    const TRect before = BoundsRect();
    SetFocus();
    if (alive.expired()) return;
    TCustomForm* form = GetParentForm();
    // The form may already list this control as active while the window lacks the focus, in which
    // case the window is focused directly.
    if (form && form->ActiveControl() == this && !Focused()) win::SetFocus(Handle());
    if (!Focused() && !AllowMouseDownWithoutFocus()) {
      SetMouseCapture(false);
      return;
    }
    if (FollowMoveOnFocus()) {
      // If taking the focus moved the control, the point is shifted to keep the same place on
      // screen. With Left going from 50 to 30, an X of 10 becomes 30, and both lie at 60 in the
      // parent.
      X += before.Left - Left();
      Y += before.Top - Top();
    }
  }
  if (Button == mbLeft && !Shift.Contains(ssDouble) && StartDragAndDrop({X, Y})) {
    if (alive.expired()) return;
    // An object with an immediate start begins dragging on the press. Otherwise the drag is armed
    // and MouseMove starts it once the threshold is passed.
    if (DragAndDropObject()->GetImmediateStart())
      BeginDragAndDrop();
    else
      SetDragAndDropState(ddsStarting);
  } else {
    if (alive.expired()) return;
    // A press that starts no drag clears whatever an earlier one left behind.
    FinishDragAndDrop(false);
  }
  if (alive.expired()) return;
  InternalMouseDown(Button, Shift, X, Y);
  if (alive.expired()) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (!alive.expired() && MouseCapture()) mouseButtonPressed_ = true;
}

void TcxControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The hook's cursor shows without becoming the default.
  const TCursor keep = defaultCursor_;
  SetCursor(GetCursorAt(X, Y));
  defaultCursor_ = keep;
  auto alive = AliveToken();
  TCustomControl::MouseMove(Shift, X, Y);
  if (alive.expired()) return;
  // The move that crosses the threshold also delivers the first drag step below, because
  // BeginDragAndDrop has set ddsInProcess by then.
  if (dragAndDropState_ == ddsStarting && !IsWithinDragThreshold(mouseDownPos_, X, Y)) BeginDragAndDrop();
  if (alive.expired()) return;
  if (dragAndDropState_ == ddsInProcess) {
    bool accepted = false;
    DragAndDrop({X, Y}, accepted);
  }
}

void TcxControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  mouseButtonPressed_ = false;
  auto alive = AliveToken();
  EndMouseOperation();
  if (alive.expired()) return;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TcxControl::EndMouseOperation() {
  // Releasing the button completes a running drag as accepted; one that was just armed is dropped
  // without an end call to its object.
  FinishDragAndDrop(true);
  SetMouseCaptureObject(nullptr);
}

void TcxControl::CancelMouseOperations() {
  mouseButtonPressed_ = false;
  SetMouseCaptureObject(nullptr);
}

void TcxControl::SetMouseCaptureObject(TObject* Value) {
  if (mouseCaptureObject_ == Value) return;
  // The previous holder is told that it is losing the capture before the new one is stored.
  if (auto* previous = dynamic_cast<IcxMouseCaptureObject*>(mouseCaptureObject_)) previous->DoCancelMode();
  mouseCaptureObject_ = Value;
  const bool wasCaptured = MouseCapture();
  SetMouseCapture(Value != nullptr);
  // Losing the mouse while a drag is waiting for its threshold cancels it, since the moves that
  // would start it may no longer arrive.
  if (wasCaptured && !MouseCapture() && dragAndDropState_ == ddsStarting) Perform(win::WM_CANCELMODE);
}

void TcxControl::MouseEnter(TControl*) {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TcxControl::MouseLeave(TControl*) {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TcxControl::FocusChanged() {
  if (OnFocusChanged) OnFocusChanged(this);
}

void TcxControl::FontChanged() {
  // A listener may unregister itself while hearing of the change.
  const std::vector<IcxFontListener*> listeners = fontListeners_;
  // Looks each listener up again before the call, because an earlier one may have removed it and
  // the copied pointer could then refer to a freed object.
  for (IcxFontListener* l : listeners)
    if (std::find(fontListeners_.begin(), fontListeners_.end(), l) != fontListeners_.end()) l->FontChanged(this, Font());
  Invalidate();
}

// ---------------------------------------------------------------- drag and drop

TcxDragAndDropObjectClass TcxControl::GetDragAndDropObjectClass() {
  if (dragAndDropObjectClass_) return dragAndDropObjectClass_;
  return [](TcxControl* Control) { return new TcxDragAndDropObject(Control); };
}

TcxDragAndDropObject* TcxControl::DragAndDropObject() {
  // Created on first use and kept until FinishDragAndDrop, so the steps of one drag share the same
  // object and its state.
  if (!dragAndDropObject_) dragAndDropObject_.reset(GetDragAndDropObjectClass()(this));
  return dragAndDropObject_.get();
}

void TcxControl::SetDragAndDropState(TcxDragAndDropState Value) {
  if (dragAndDropState_ == Value) return;
  dragAndDropState_ = Value;
  // The state is stored before the mouse is released, so SetMouseCaptureObject no longer sees an
  // armed drag and sends no cancel message. During FinishDragAndDrop the release is left to
  // EndDragAndDrop.
  if (Value == ddsNone && !finishingDragAndDrop_) CancelMouseOperations();
}

void TcxControl::BeginDragAndDrop() {
  DragAndDropObject()->DoBeginDragAndDrop();
  SetMouseCapture(true);
  // Remembers the cursor before the first drag step replaces it, for EndDragAndDrop to restore.
  dragAndDropPrevCursor_ = Screen->Cursor();
  SetDragAndDropState(ddsInProcess);
}

void TcxControl::DragAndDrop(TPoint P, bool& Accepted) { DragAndDropObject()->DoDragAndDrop(P, Accepted); }

void TcxControl::EndDragAndDrop(bool Accepted) {
  // The state, the cursor and the capture are put back before the object hears of the end, so its
  // handlers find the control out of drag mode.
  SetDragAndDropState(ddsNone);
  Screen->SetCursor(dragAndDropPrevCursor_);
  SetMouseCapture(false);
  SetMouseCaptureObject(nullptr);
  DragAndDropObject()->DoEndDragAndDrop(Accepted);
}

void TcxControl::FinishDragAndDrop(bool Accepted) {
  // Releasing the capture or ending the drag can lead back here through WM_CANCELMODE; the flag
  // makes such a nested call do nothing.
  if (finishingDragAndDrop_) return;
  finishingDragAndDrop_ = true;
  auto alive = AliveToken();
  if (dragAndDropState_ == ddsInProcess)
    EndDragAndDrop(Accepted);
  else
    SetDragAndDropState(ddsNone);
  if (alive.expired()) return;
  // The object serves one drag. Dropping it makes the next one start with a new object from
  // GetDragAndDropObjectClass.
  dragAndDropObject_.reset();
  finishingDragAndDrop_ = false;
}

void TcxControl::InitDragImages(TcxDragImageList* List) {
  TPoint size;
  GetDragImagesSize(size);
  List->SetSize(size.X, size.Y);
  // An empty size leaves the list without images, which GetDragImages reports as null.
  if (size.X == 0 || size.Y == 0) return;
  TBitmap bitmap;
  bitmap.SetSize(size.X, size.Y);
  TcxCanvas canvas(bitmap.Canvas());
  DrawDragImage(&canvas, TRect(0, 0, size.X, size.Y));
  // Pixels in the bitmap's transparent colour are masked out, so the drawing need not be
  // rectangular.
  List->AddMasked(&bitmap, bitmap.TransparentColor());
}

TcxDragImageList* TcxControl::GetDragImages() {
  if (!HasDragImages()) return nullptr;
  // The list is built once and kept, even when empty, so the image is not drawn again for a later
  // drag.
  if (!dragImages_) {
    dragImages_.reset(CreateDragImages());
    InitDragImages(dragImages_.get());
  }
  return dragImages_->Count() > 0 ? dragImages_.get() : nullptr;
}

// ---------------------------------------------------------------- popup menus

bool TcxControl::ShowPopupMenu(TComponent* Menu, int32_t X, int32_t Y) { return ShowPopupMenuAt(this, Menu, X, Y); }

void TcxControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  auto alive = AliveToken();
  TCustomControl::DoContextPopup(MousePos, Handled);
  if (Handled || alive.expired()) return;
  // A keyboard request opens at the client origin.
  if (MousePos.X == -1 && MousePos.Y == -1) MousePos = {0, 0};
  const TPoint p = ClientToScreen(MousePos);
  // The global hook gets the first chance at the menu; the control's own display runs if there is
  // no hook or it declines.
  Handled = (cxPopupMenuHook && cxPopupMenuHook->Popup(popupMenu_, p)) || ShowPopupMenu(popupMenu_, p.X, p.Y);
}

void TcxControl::WMContextMenu(TMessage& Message) {
  // A result other than 0 means that someone has already dealt with the request.
  if (Message.Result != 0) return;
  TPoint p{win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam)};
  // The point (-1, -1) marks a keyboard request and must stay unconverted for DoContextPopup to
  // recognise it. A mouse point outside the client area, on a window border for example, goes to
  // the default handling.
  if (!(p.X == -1 && p.Y == -1)) {
    p = ScreenToClient(p);
    if (!ClientRect().Contains(p)) {
      DefaultHandler(Message);
      return;
    }
  }
  bool handled = false;
  auto alive = AliveToken();
  DoContextPopup(p, handled);
  if (alive.expired()) return;
  Message.Result = handled ? 1 : 0;
  // The framework's handler would ask DoContextPopup again; the window's
  // default passes the request on to the parent.
  if (!handled) DefaultHandler(Message);
}

bool TcxControl::IsPopupMenuKey(TMessage& Message) {
  if (IsDesigning()) return false;
  TWMKey key = TWMKey::From(Message);
  // Searches this control and then its parents, so a shortcut in a container's menu also works
  // while a child has the focus. Parents that are not TcxControl are passed over.
  for (TControl* c = this; c; c = c->Parent()) {
    auto* cx = dynamic_cast<TcxControl*>(c);
    if (cx && cx->popupMenu_ && IsPopupMenuShortCut(cx->popupMenu_, key)) return true;
  }
  return false;
}

// ---------------------------------------------------------------- painting

void TcxControl::Paint() {
  if (borderStyle_ != cxcbsNone) {
    TRect r;
    GetBounds(r);
    GetPainter()->PaintControlFrame(canvas_.get(), r);
    TRect client;
    GetClientBounds(client);
    // Confines the painting that follows to the client bounds, so content cannot run over the
    // frame or the bars.
    win::IntersectClipRect(Canvas()->Handle(), client.Left, client.Top, client.Right, client.Bottom);
  }
  TCustomControl::Paint();
  UpdateInternalControlsState();
}

void TcxControl::InvalidateWithChildren(TMessage& Message) {
  if (!HandleAllocated() || ComponentState().Contains(csDestroying)) return;
  // Tells the parent with WParam 1, which marks a notice from a child. A TcxControl that gets such
  // a notice passes it further up and stops at the next line, so its own surface is not
  // invalidated.
  if (Parent()) Parent()->Perform(CM_INVALIDATE, 1, 0);
  if (Message.WParam != 0) return;
  // An opaque control paints its whole surface itself, so its background is not erased first.
  win::InvalidateRect(Handle(), nullptr, !ControlStyle().Contains(csOpaque));
  if (!InvalidateChildrenToo()) return;
  for (int32_t i = 0; i < ControlCount(); ++i) {
    auto* child = dynamic_cast<TWinControl*>(Controls(i));
    // Children that let the background show through must repaint with it; opaque ones that do not
    // use the parent's background can keep their pixels.
    if (child && (!child->ControlStyle().Contains(csOpaque) || child->ParentBackground())) child->Invalidate();
  }
}

// ---------------------------------------------------------------- messages

void TcxControl::WndProc(TMessage& Message) {
  auto alive = AliveToken();
  TPoint p;
  const win::UINT msg = Message.Msg;
  // The point is taken before the base class runs, because handling the press may move or resize
  // the control.
  if (msg == win::WM_LBUTTONDOWN || msg == win::WM_RBUTTONDOWN || msg == win::WM_MBUTTONDOWN)
    p = MessagePoint(this, Message);
  // Set for as long as the base class handles the release, so code called from there can tell that
  // the right button is coming up.
  if (msg == win::WM_RBUTTONUP) rightButtonReleasing_ = true;
  TCustomControl::WndProc(Message);
  if (alive.expired() || ComponentState().Contains(csDestroying)) return;
  switch (msg) {
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS: FocusChanged(); break;
    case win::WM_PAINT:
      // A change of the parent background setting is noticed at the next paint, by comparing it
      // with the last value seen.
      if (ParentBackground() != lastParentBackground_) {
        lastParentBackground_ = ParentBackground();
        ParentBackgroundChanged();
      }
      break;
    case win::WM_RBUTTONUP: rightButtonReleasing_ = false; break;
    case win::WM_LBUTTONDOWN: BeforeMouseDown(mbLeft, p.X, p.Y); break;
    case win::WM_RBUTTONDOWN: BeforeMouseDown(mbRight, p.X, p.Y); break;
    case win::WM_MBUTTONDOWN: BeforeMouseDown(mbMiddle, p.X, p.Y); break;
    default: break;
  }
}

void TcxControl::WMCancelMode(TMessage& Message) {
  auto alive = AliveToken();
  TCustomControl::WMCancelMode(Message);
  if (alive.expired()) return;
  FinishDragAndDrop(false);
  // Ending the drag can free the control, so the mouse state is touched after this check and not
  // before.
  if (alive.expired()) return;
  CancelMouseOperations();
}

// Answers the control's window and framework messages. Cases that return are finished here; cases
// that break go on to the base class afterwards.
void TcxControl::Dispatch(TMessage& Message) {
  auto alive = AliveToken();
  switch (Message.Msg) {
    case win::WM_ERASEBKGND:
      if (HasBackground())
        TCustomControl::Dispatch(Message);
      else
        Message.Result = 0;
      return;
    case win::WM_GETDLGCODE: {
      win::LRESULT code = 0;
      if (keys_.Contains(kAll)) code += win::DLGC_WANTALLKEYS;
      if (keys_.Contains(kArrows)) code += win::DLGC_WANTARROWS;
      if (keys_.Contains(kChars)) code += win::DLGC_WANTCHARS;
      // With Ctrl held the control does not ask for Tab, which leaves Ctrl+Tab free for
      // navigation.
      if (keys_.Contains(kTab) && !IsCtrlPressed()) code += win::DLGC_WANTTAB;
      Message.Result = code;
      return;
    }
    case win::WM_NCCALCSIZE:
      TCustomControl::Dispatch(Message);
      // Posted, not sent, so SettingsChanged runs after the present size calculation instead of
      // resizing the bars in the middle of it.
      if (!alive.expired() && HandleAllocated()) win::PostMessage(Handle(), CM_CXSETTINGSCHANGED, 0, 0);
      return;
    case win::WM_SETCURSOR:
      if (IsDesigning() && dragAndDropState_ == ddsNone) {
        const TPoint p = ScreenToClient(SafeCursorPos());
        // While designing, a point that the control claims as its own shows the control's cursor;
        // elsewhere the usual handling decides.
        if (GetDesignHitTest(p.X, p.Y, {ssLeft})) {
          Screen->SetCursor(GetCursorAt(p.X, p.Y));
          Message.Result = 1;
          return;
        }
      }
      break;
    case CM_COLORCHANGED:
      ColorChanged();
      break;
    case CM_CURSORCHANGED:
      CursorChanged();
      break;
    case CM_DESIGNHITTEST:
      TCustomControl::Dispatch(Message);
      if (!alive.expired() && Message.Result == 0)
        Message.Result = GetDesignHitTest(win::GET_X_LPARAM(Message.LParam), win::GET_Y_LPARAM(Message.LParam),
                                          KeysToShiftState(win::WORD(Message.WParam)));
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      if (!alive.expired()) FontChanged();
      return;
    case CM_INVALIDATE: InvalidateWithChildren(Message); return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      TCustomControl::Dispatch(Message);
      if (alive.expired()) return;
      // LParam names the child that the mouse entered or left; zero means the control itself.
      TControl* c = Message.LParam ? reinterpret_cast<TControl*>(Message.LParam) : this;
      if (Message.Msg == CM_MOUSEENTER)
        MouseEnter(c);
      else
        MouseLeave(c);
      return;
    }
    case CM_CXSETTINGSCHANGED: SettingsChanged(); return;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      if (!alive.expired()) TextChanged();
      return;
    case CM_VISIBLECHANGED:
      TCustomControl::Dispatch(Message);
      if (!alive.expired()) VisibleChanged();
      return;
    case CN_KEYDOWN:
      if (IsPopupMenuKey(Message)) {
        Message.Result = 1;
        return;
      }
      // Any key pressed during a drag, armed or running, cancels it and is swallowed. Menu
      // shortcuts are tested first and take precedence.
      if (dragAndDropState_ != ddsNone) {
        FinishDragAndDrop(false);
        Message.Result = 1;
        return;
      }
      break;
    case CN_SYSKEYDOWN:
      if (IsPopupMenuKey(Message)) {
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// Designers are not part of this program; a control being designed has no
// form designer to tell.
void TcxControl::NotifyDesigner() {
  if (!IsDesigning()) return;
  // No change is reported while this control or one of its parents is being loaded, saved or
  // destroyed.
  for (TControl* c = this; c; c = c->Parent())
    if (c->ComponentState().Contains(csLoading) || c->ComponentState().Contains(csWriting) ||
        c->ComponentState().Contains(csDestroying))
      return;
  NotifyDesignerModified(this);
}
