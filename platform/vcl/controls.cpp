// TControl: bounds, alignment bookkeeping, anchors, visual properties,
// mouse handling and the message dispatcher shared by every control.
#include "platform/vcl/controls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/classes/resstrings.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/controls_internal.h"
#include "platform/vcl/forms.h"

// Implements the base behaviour of controls, with or without a window of their own: geometry,
// inherited look, text, mouse input, actions and messages. Property setters store a value and
// announce it through Perform, which runs WindowProc or WndProc at once; Dispatch then picks the
// handler that repaints or reacts. Drawing, alignment and stacking are passed to the parent. Font,
// colour, hint and reading direction can follow the parent, guarded by flags that setting an own
// value clears. While loading, setters hold back much of their side effects, and Loaded catches up
// on them.
DX_RESOURCESTRING(SNotAnAncestor, 0, "Control '%s' is not an ancestor of '%s'");

using vcl_detail::CaptureControl;

namespace {

// Links a control to its action: the action's changes reach ActionChange.
class TControlActionLink : public TBasicActionLink {
public:
  // The link does not own the control; the control owns the link, so the pointer stays good as
  // long as the link lives.
  explicit TControlActionLink(TControl* c) : control_(c) {}
  // Passes false, so a later change of the action overwrites the control's own values too.
  void ActionChanged(TBasicAction* action) override { control_->ActionChange(action, false); }
  // Called from the action's destructor while its lists still work.
  void ActionFreed(TBasicAction*) override { control_->SetAction(nullptr); }

private:
  // Not owned.
  TControl* control_;
};

}  // namespace

// ---------------------------------------------------------------- TSizeConstraints
void TSizeConstraints::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<TSizeConstraints*>(source)) {
    // Copies the fields directly, so that the four values arrive together with one change notice
    // and no setter adjusts one against a stale other.
    maxHeight_ = s->maxHeight_;
    maxWidth_ = s->maxWidth_;
    minHeight_ = s->minHeight_;
    minWidth_ = s->minWidth_;
    Change();
    return;
  }
  TPersistent::Assign(source);
}

// 0 means no limit, and negative values become 0. A maximum below the minimum pulls the minimum
// down with it: with a minimum of 100, setting 80 makes both 80.
void TSizeConstraints::SetMaxHeight(int32_t v) {
  v = std::max(v, 0);
  if (v == maxHeight_) return;
  maxHeight_ = v;
  if (v > 0 && v < minHeight_) minHeight_ = v;
  Change();
}
void TSizeConstraints::SetMaxWidth(int32_t v) {
  v = std::max(v, 0);
  if (v == maxWidth_) return;
  maxWidth_ = v;
  if (v > 0 && v < minWidth_) minWidth_ = v;
  Change();
}
// The mirror of SetMaxHeight: a minimum above an existing maximum raises that maximum. A maximum
// of 0 is no limit and stays 0.
void TSizeConstraints::SetMinHeight(int32_t v) {
  v = std::max(v, 0);
  if (v == minHeight_) return;
  minHeight_ = v;
  if (maxHeight_ > 0 && v > maxHeight_) maxHeight_ = v;
  Change();
}
void TSizeConstraints::SetMinWidth(int32_t v) {
  v = std::max(v, 0);
  if (v == minWidth_) return;
  minWidth_ = v;
  if (maxWidth_ > 0 && v > maxWidth_) maxWidth_ = v;
  Change();
}
void TSizeConstraints::Change() {
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------- construction
TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  font_ = std::make_unique<TFont>();
  // Any change to the font object, even of a single attribute, arrives in FontChanged.
  font_->OnChange = [this](TObject* s) { FontChanged(s); };
  constraints_ = std::make_unique<TSizeConstraints>(this);
  // New limits are applied to the present size straight away, except while loading.
  constraints_->OnChange = [this](TObject* s) { DoConstraintsChange(s); };
}

TControl::~TControl() {
  *alive_ = false;
  vcl_detail::DragSourceDestroyed(this);
  if (Application) Application->ControlDestroyed(this);
  // Otherwise mouse messages would still be sent to a destroyed control.
  if (CaptureControl == this) CaptureControl = nullptr;
  // Unregisters the link from the action before the link itself is destroyed as a member.
  SetAction(nullptr);
  if (parent_) parent_->RemoveControl(this);
}

// ---------------------------------------------------------------- parent
void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // Walks up from the new parent to find a loop. This is done before anything changes, so a
  // refused call leaves the old parent in place.
  for (TWinControl* p = AParent; p; p = p->Parent())
    if (p == this) throw EInvalidOperation("A control cannot have one of its children as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

TComponent* TControl::GetParentComponent() { return parent_; }

void TControl::SetParentComponent(TComponent* value) {
  // A component that is not a windowed control is ignored without an error.
  if (auto* w = dynamic_cast<TWinControl*>(value)) SetParent(w);
}

TCustomForm* TControl::GetParentForm() const { return ::GetParentForm(const_cast<TControl*>(this)); }

// Gives the nearest form, counting the control itself, or with topForm the outermost one in the
// parent chain. Null if there is none.
TCustomForm* GetParentForm(TControl* control, bool topForm) {
  if (!control) return nullptr;
  TCustomForm* found = nullptr;
  for (TControl* c = control; c; c = c->Parent()) {
    if (auto* f = dynamic_cast<TCustomForm*>(c)) {
      found = f;
      if (!topForm) return f;
    }
  }
  return found;
}

// ---------------------------------------------------------------- bounds
TRect TControl::ClientRect() { return {0, 0, width_, height_}; }

// Adds up positions along the parent chain. Without a parent the control's own position is taken
// as it is.
TPoint TControl::ClientOrigin() {
  if (!parent_) return {left_, top_};
  TPoint p = parent_->ClientOrigin();
  return {p.X + left_, p.Y + top_};
}

// Adds the offsets on the way up to AParent, or to the direct parent if null is passed. A control
// at (10, 5) turns its point (3, 3) into (13, 8) there. Throws if AParent is not above the
// control, or if there is no parent at all.
TPoint TControl::ClientToParent(TPoint p, TWinControl* AParent) {
  if (!AParent) AParent = parent_;
  TControl* c = this;
  while (c && c != AParent) {
    p = p + TPoint{c->Left(), c->Top()};
    c = c->Parent();
  }
  if (!c || !AParent)
    throw EInvalidOperation(Format(LoadResString(SNotAnAncestor), AParent ? AParent->Name() : "", Name()));
  return p;
}

TPoint TControl::ParentToClient(TPoint p, TWinControl* AParent) {
  // The origin's offset is all that is needed, since the mapping is a plain shift.
  TPoint zero = ClientToParent({0, 0}, AParent);
  return p - zero;
}

void TControl::SetClientWidth(int32_t v) { SetClientSize(v, ClientHeight()); }
void TControl::SetClientHeight(int32_t v) { SetClientSize(ClientWidth(), v); }
void TControl::SetClientSize(int32_t w, int32_t h) {
  TRect c = ClientRect();
  // The difference between outer and client size is the frame, and it is kept: 100 wide with a
  // client width of 96 and a wish for 200 gives 204.
  SetBounds(left_, top_, width_ - c.Width() + w, height_ - c.Height() + h);
}

void TControl::ApplyConstraints(int32_t& w, int32_t& h) {
  int32_t minW = constraints_->MinWidth(), minH = constraints_->MinHeight();
  int32_t maxW = constraints_->MaxWidth(), maxH = constraints_->MaxHeight();
  // Gets the limits by reference, so an override can tighten or loosen them for this call.
  ConstrainedResize(minW, minH, maxW, maxH);
  if (maxW > 0 && w > maxW) w = maxW;
  if (maxH > 0 && h > maxH) h = maxH;
  // The minimum comes last and therefore wins if an override leaves it above the maximum.
  if (w < minW) w = minW;
  if (h < minH) h = minH;
}

// The handler may change the wanted size as well as refuse it.
bool TControl::CanResize(int32_t& NewWidth, int32_t& NewHeight) {
  bool resize = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, resize);
  return resize;
}

// The central way to move or size a control. Negative sizes become 0, limits are applied unless
// loading, and CanResize is asked only if the size would change.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (!Loading()) ApplyConstraints(AWidth, AHeight);
  if ((AWidth != width_ || AHeight != height_) && !CanResize(AWidth, AHeight)) {
    // A refusal keeps the old size, but the new position still takes effect.
    AWidth = width_;
    AHeight = height_;
  }
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  const bool sized = AWidth != width_ || AHeight != height_;
  // Marks the old place for repainting while the fields still hold it; the Invalidate further down
  // marks the new one.
  InvalidateControl(visible_, false);
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  // A move made by the anchoring itself must not become the new reference, or rounding would add
  // up over repeated resizes.
  if (!anchoring_) UpdateAnchorRules();
  Invalidate();
  Perform(win::WM_WINDOWPOSCHANGED, 0, 0);
  RequestAlign();
  if (sized && !Loading()) Resize();
}

// For windowed controls: the window moved; takes the new bounds without side effects.
void TControl::UpdateBoundsRect(const TRect& r) {
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
  if (!anchoring_) UpdateAnchorRules();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// Passes the control itself along, so a receiver can tell who changed.
void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<win::LPARAM>(this)); }

void TControl::RequestAlign() {
  if (parent_) parent_->AlignControl(this);
}

bool TControl::AlignDisabled() const { return parent_ && parent_->AlignDisabledHere(); }

void TControl::SetAlign(TAlign v) {
  if (align_ == v) return;
  TAlign old = align_;
  align_ = v;
  // Docking to a side resets the anchors that alignment owns.
  if (!Loading()) {
    switch (v) {
      case alTop: anchors_ = {akLeft, akTop, akRight}; break;
      case alBottom: anchors_ = {akLeft, akRight, akBottom}; break;
      case alLeft: anchors_ = {akLeft, akTop, akBottom}; break;
      case alRight: anchors_ = {akRight, akTop, akBottom}; break;
      case alClient: anchors_ = {akLeft, akTop, akRight, akBottom}; break;
      // Leaving a docked state for an undocked one goes back to left and top; anchors that were
      // chosen while undocked are kept.
      default: if (old != alNone && old != alCustom) anchors_ = {akLeft, akTop}; break;
    }
  }
  RequestAlign();
}

// The present bounds become the reference for the new anchors, so the control does not jump when
// they change.
void TControl::SetAnchors(TAnchors v) {
  if (anchors_ == v) return;
  anchors_ = v;
  if (!Loading()) UpdateAnchorRules();
}

// The rules remember the control's bounds and its parent's client size; an
// anchored control is placed from them, so repeated resizes do not drift.
void TControl::UpdateAnchorRules() {
  // Without a parent there is no size to measure from, and AnchorToParent does nothing until the
  // rules are taken again.
  if (!parent_) {
    anchorRulesValid_ = false;
    return;
  }
  TRect pc = parent_->ClientRect();
  anchorRules_ = BoundsRect();
  anchorParentSize_ = {pc.Width(), pc.Height()};
  anchorRulesValid_ = true;
}

// Places the control from the remembered bounds and the parent's growth. Take left 10 and width 80
// in a parent going from 200 to 260: anchored on both sides the width becomes 140, on the right
// alone left becomes 70, and with neither the centre moves from 50 to 65, so left is 25.
void TControl::AnchorToParent(const TSize& origParent, const TSize& newParent) {
  if (!anchorRulesValid_) return;
  const TRect& o = anchorRules_;
  int32_t l = o.Left, t = o.Top, w = o.Width(), h = o.Height();
  const int32_t dx = newParent.cx - origParent.cx, dy = newParent.cy - origParent.cy;
  const bool aL = anchors_.Contains(akLeft), aR = anchors_.Contains(akRight);
  const bool aT = anchors_.Contains(akTop), aB = anchors_.Contains(akBottom);
  if (aL && aR) w = o.Width() + dx;
  else if (aR) l = o.Left + dx;
  else if (!aL && origParent.cx > 0)
    l = int32_t(std::lround((o.Left + o.Width() / 2.0) * newParent.cx / origParent.cx - o.Width() / 2.0));
  if (aT && aB) h = o.Height() + dy;
  else if (aB) t = o.Top + dy;
  else if (!aT && origParent.cy > 0)
    t = int32_t(std::lround((o.Top + o.Height() / 2.0) * newParent.cy / origParent.cy - o.Height() / 2.0));
  // Tells SetBounds to leave the anchor rules alone. Also cleared on an exception, or later moves
  // by hand would no longer update them.
  anchoring_ = true;
  try {
    SetBounds(l, t, std::max(w, 0), std::max(h, 0));
  } catch (...) {
    anchoring_ = false;
    throw;
  }
  anchoring_ = false;
}

void TControl::DoConstraintsChange(TObject*) {
  // While loading, the bounds may not be complete yet, so the limits wait.
  if (Loading()) return;
  SetBounds(left_, top_, width_, height_);
}

// ---------------------------------------------------------------- visibility and state
bool TControl::Showing() { return visible_ && parent_ && parent_->Showing(); }

void TControl::SetVisible(bool v) {
  if (visible_ == v) return;
  // Runs before the field changes, so an override that throws leaves the control as it was.
  VisibleChanging();
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0, 0);
  RequestAlign();
}

void TControl::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetShowHint(bool v) {
  // Setting the same value still goes on if the hint state follows the parent, because the call
  // has to end that.
  if (showHint_ == v && !parentShowHint_) return;
  showHint_ = v;
  parentShowHint_ = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool v) {
  if (parentShowHint_ == v) return;
  parentShowHint_ = v;
  // Switching the flag on takes the parent's value at once; switching it off keeps the value last
  // inherited.
  if (v && parent_) {
    showHint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED, 0, 0);
  }
}

void TControl::SetBiDiMode(TBiDiMode v) {
  if (biDiMode_ == v) return;
  biDiMode_ = v;
  // An own value ends the following of the parent. Dispatch sets the flag again after it has
  // copied the parent's mode through this setter.
  parentBiDiMode_ = false;
  Perform(CM_BIDIMODECHANGED, 0, 0);
}

void TControl::SetParentBiDiMode(bool v) {
  if (parentBiDiMode_ == v) return;
  parentBiDiMode_ = v;
  if (parent_ && !Loading()) Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
}

void TControl::SetCursor(TCursor v) {
  if (cursor_ == v) return;
  cursor_ = v;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TComponent* v) {
  SetComponentReference(popupMenu_, v);
}

void TControl::Notification(TComponent* AComponent, TOperation operation) {
  TComponent::Notification(AComponent, operation);
  // Drops references to a component that is going away. Clearing the action also unregisters the
  // link.
  if (operation == opRemove) {
    if (AComponent == popupMenu_) popupMenu_ = nullptr;
    if (AComponent == action_) SetAction(nullptr);
  }
}

// ---------------------------------------------------------------- text
std::string TControl::GetText() { return text_; }

// The same text sends no messages. SetTextBuf has no such check and announces the text each time.
void TControl::SetTextValue(const std::string& value) {
  if (text_ == value) return;
  SetTextBuf(value.c_str());
}

// bufSize includes the terminating zero; the result does not.
int32_t TControl::GetTextBuf(char* buffer, int32_t bufSize) {
  return int32_t(Perform(win::WM_GETTEXT, win::WPARAM(bufSize), reinterpret_cast<win::LPARAM>(buffer)));
}

int32_t TControl::GetTextLen() { return int32_t(Perform(win::WM_GETTEXTLENGTH, 0, 0)); }

void TControl::SetTextBuf(const char* buffer) {
  // A null buffer counts as empty text. The store comes first, so whoever handles CM_TEXTCHANGED
  // reads the new text.
  Perform(win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(buffer ? buffer : ""));
  Perform(CM_TEXTCHANGED, 0, 0);
}

// Text messages on the stored text; TWinControl passes them on to its window too.
void TControl::TextMessage(TMessage& m) {
  TControl* c = this;
  switch (m.Msg) {
    case win::WM_SETTEXT: c->text_ = m.LParam ? reinterpret_cast<const char*>(m.LParam) : ""; m.Result = 1; break;
    case win::WM_GETTEXTLENGTH: m.Result = win::LRESULT(c->text_.size()); break;
    case win::WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(m.LParam);
      if (!buf || m.WParam == 0) {
        m.Result = 0;
        break;
      }
      // One byte is kept for the terminator. If the cut falls inside a UTF-8 character, the next
      // line steps back to its start: for "aé", the bytes 61 C3 A9, a buffer of 3 gives n = 2,
      // byte 2 is a continuation, and n becomes 1, so just "a" is copied.
      size_t n = std::min(c->text_.size(), size_t(m.WParam) - 1);
      while (n > 0 && n < c->text_.size() && (uint8_t(c->text_[n]) & 0xC0) == 0x80) --n;
      std::memcpy(buf, c->text_.data(), n);
      buf[n] = 0;
      m.Result = win::LRESULT(n);
      break;
    }
  }
}

// ---------------------------------------------------------------- font and colour
void TControl::FontChanged(TObject*) {
  // A change from outside means an own font. During a copy of the parent's font the flag is set
  // and the control goes on following.
  if (!parentFontUpdate_) parentFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool v) {
  if (parentFont_ == v) return;
  parentFont_ = v;
  // Switching back to the parent's font copies it now; while loading, Loaded does it.
  if (parent_ && v && !Loading()) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetColor(TColor v) {
  if (color_ == v) return;
  color_ = v;
  // An own colour ends the following of the parent's.
  parentColor_ = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool v) {
  if (parentColor_ == v) return;
  parentColor_ = v;
  if (parent_ && v && !Loading()) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& m) {
  if (!parentFont_ || !parent_) return;
  // The sender may supply the font in LParam, marked by a nonzero WParam; otherwise it is the
  // parent's present one.
  TFont* src = m.WParam ? reinterpret_cast<TFont*>(m.LParam) : parent_->Font();
  if (!src) return;
  // Assign ends up in FontChanged, which would take the copy for an own font without this flag. It
  // is cleared on both ways out.
  parentFontUpdate_ = true;
  try {
    font_->Assign(src);
  } catch (...) {
    parentFontUpdate_ = false;
    throw;
  }
  parentFontUpdate_ = false;
}

void TControl::CMParentColorChanged(TMessage& m) {
  if (!parentColor_ || !parent_) return;
  TColor c = m.WParam ? TColor(m.LParam) : parent_->Color();
  if (c == color_) return;
  // Written directly, because SetColor would clear parentColor_.
  color_ = c;
  Perform(CM_COLORCHANGED, 0, 0);
  // Set again in case a handler of the message used SetColor, which clears it.
  parentColor_ = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (parentShowHint_ && parent_) {
    // An unchanged value sends no message.
    if (showHint_ == parent_->ShowHint()) return;
    showHint_ = parent_->ShowHint();
    Perform(CM_SHOWHINTCHANGED, 0, 0);
  }
}

void TControl::CMSysColorChange(TMessage&) { Invalidate(); }

// Passes true for visible because a control that has just been hidden must still have its old area
// repainted.
void TControl::CMVisibleChanged(TMessage&) { InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque)); }

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }

// The whole area counts as hit; an override can let the mouse through in places.
void TControl::CMHitTest(TMessage& m) { m.Result = win::HTCLIENT; }

void TControl::CMMouseEnter(TMessage& m) {
  // Goes up the chain with the control that started it in LParam. A parent that gets such a
  // forwarded message passes it on but does not fire its own event.
  if (parent_) parent_->Perform(CM_MOUSEENTER, 0, m.LParam ? m.LParam : reinterpret_cast<win::LPARAM>(this));
  if (m.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& m) {
  if (parent_) parent_->Perform(CM_MOUSELEAVE, 0, m.LParam ? m.LParam : reinterpret_cast<win::LPARAM>(this));
  if (m.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::CMHintShow(TMessage& m) {
  // Action hints are already in Hint; nothing more to do by default.
  (void)m;
}

void TControl::CMMouseWheel(TMessage& m) {
  TShiftState shift = KeysToShiftState(m.WParamLo());
  TPoint pos{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
  // The upper word of WParam is a signed 16-bit number: 0xFF88 is -120, a turn towards the user.
  // Without the int16_t step it would read as a large positive value.
  if (DoMouseWheel(shift, int32_t(int16_t(m.WParamHi())), pos)) m.Result = 1;
}

// ---------------------------------------------------------------- painting
void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::InvalidateControl(bool isVisible, bool isOpaque) {
  (void)isOpaque;
  // The control draws on its parent's window, so without that window there is nothing to mark.
  if (!isVisible || !parent_ || !parent_->HandleAllocated()) return;
  TRect r = BoundsRect();
  win::InvalidateRect(parent_->Handle(), &r, win::TRUE);
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

// Unlike Invalidate alone, this has the parent paint without waiting.
void TControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  Invalidate();
  parent_->Update();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

void TControl::SetZOrder(bool topMost) {
  if (!parent_) return;
  // Asks for the highest or the lowest position in the parent's order; position 0 is the back.
  SetZOrderPosition(topMost ? INT32_MAX : 0);
}

void TControl::SetZOrderPosition(int32_t position) {
  if (parent_) parent_->MoveControl(this, position);
  Invalidate();
}

// ---------------------------------------------------------------- mouse
bool TControl::MouseCapture() { return vcl_detail::GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool v) {
  // Releasing does nothing if another control holds the capture, so one control cannot take it
  // from another by passing false.
  if (MouseCapture() == v) return;
  vcl_detail::SetCaptureControl(v ? this : nullptr);
}

// Each form up the chain tells its active control to end what it was
// doing (a dropped-down list closes when the user clicks elsewhere).
void TControl::SendCancelMode(TControl* sender) {
  for (TControl* c = this; c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) f->SendCancelMode(sender);
}

// A handler replaces the action: the action runs only if OnClick is empty, and not in the
// designer.
void TControl::Click() {
  if (OnClick) OnClick(this);
  else if (action_ && !Designing()) action_->Execute();
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState shift) {
  // Such a control gets no standard mouse events; WMMouseMove makes the same test.
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TWMMouse w = TWMMouse::From(m);
  MouseDown(button, KeysToShiftState(w.Keys) + shift, w.XPos, w.YPos);
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TWMMouse w = TWMMouse::From(m);
  MouseUp(button, KeysToShiftState(w.Keys), w.XPos, w.YPos);
}

// Order matters: open drop-downs elsewhere are closed first, then the mouse is captured and the
// click noted, and only then do handlers run.
void TControl::WMLButtonDown(TMessage& m) {
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  // Remembers that the press began here. WMLButtonUp turns it into a click.
  if (controlStyle_.Contains(csClickEvents)) controlState_.Include(csClicked);
  auto alive = AliveToken();
  DoMouseDown(m, mbLeft, {});
  // The press's own handlers may switch the drag mode on (a list that lets
  // its rows be reordered decides per press).
  if (alive.expired() || dragMode_ != dmAutomatic || Designing()) return;
  const TPoint p{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
  if (!CanAutoDrag(p)) return;
  BeginDrag(false);
  // The threshold counts from the press, not from where the mouse is by now.
  vcl_detail::SetDragStart(this, ClientToScreen(p));
}

void TControl::WMLButtonDblClk(TMessage& m) {
  SendCancelMode(this);
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
  auto alive = AliveToken();
  // csClicked is not set here, so releasing the button after a double click does not fire another
  // Click.
  if (controlStyle_.Contains(csClickEvents)) DblClick();
  if (alive.expired()) return;
  DoMouseDown(m, mbLeft, {ssDouble});
}

void TControl::WMRButtonDown(TMessage& m) { DoMouseDown(m, mbRight, {}); }
void TControl::WMMButtonDown(TMessage& m) { DoMouseDown(m, mbMiddle, {}); }
void TControl::WMRButtonDblClk(TMessage& m) { DoMouseDown(m, mbRight, {ssDouble}); }
void TControl::WMMButtonDblClk(TMessage& m) { DoMouseDown(m, mbMiddle, {ssDouble}); }

void TControl::WMMouseMove(TMessage& m) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TWMMouse w = TWMMouse::From(m);
  MouseMove(KeysToShiftState(w.Keys), w.XPos, w.YPos);
}

void TControl::WMLButtonUp(TMessage& m) {
  // Given back before Click runs, so a handler that opens a window or menu does not work under a
  // held mouse.
  if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
  auto alive = AliveToken();
  if (controlState_.Contains(csClicked)) {
    // Cleared before the handler, so that a nested button-up message cannot click again.
    controlState_.Exclude(csClicked);
    TWMMouse w = TWMMouse::From(m);
    // Letting go outside the control cancels the click. A click comes before the OnMouseUp event.
    if (ClientRect().Contains(w.Pos())) Click();
    // A click handler may free the control (closing a form, for one).
    if (alive.expired()) return;
  }
  DoMouseUp(m, mbLeft);
}

void TControl::WMRButtonUp(TMessage& m) {
  auto alive = AliveToken();
  DoMouseUp(m, mbRight);
  // A nonzero result from the handler means the button was dealt with, and no menu is asked for.
  if (alive.expired() || m.Result != 0) return;
  // The context menu request, as the platform sends it after the button comes up.
  TWMMouse w = TWMMouse::From(m);
  TPoint s = ClientToScreen(w.Pos());
  if (auto* wc = dynamic_cast<TWinControl*>(this); wc && wc->HandleAllocated())
    win::SendMessage(wc->Handle(), win::WM_CONTEXTMENU, reinterpret_cast<win::WPARAM>(wc->Handle()),
                     win::MAKELPARAM(s.X, s.Y));
  else
    Perform(win::WM_CONTEXTMENU, 0, win::MAKELPARAM(s.X, s.Y));
}

void TControl::WMMButtonUp(TMessage& m) { DoMouseUp(m, mbMiddle); }

namespace vcl_detail {

// Offers the wheel message to the form first and returns true if the form handled it.
bool FormWheelStep(TControl* control, TMessage& m) {
  static int depth = 0;
  // The form's handler may pass the message back to a control, which would ask the form again
  // without end. The nested call returns false and lets the control handle it itself.
  if (depth > 0) return false;
  TCustomForm* form = control->GetParentForm();
  if (!form) return false;
  ++depth;
  // Lowers the count on leaving, also when the handler throws; otherwise later wheel messages
  // would skip the form.
  struct Leave {
    ~Leave() { --depth; }
  } leave;
  return form->MouseWheelHandler(m);
}

}  // namespace vcl_detail

void TControl::WMMouseWheel(TMessage& m) {
  // Three stages: the form, this control's events, then the parent through CM_MOUSEWHEEL.
  if (vcl_detail::FormWheelStep(this, m)) return;
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TShiftState shift = KeysToShiftState(m.WParamLo());
  TPoint pos{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
  if (DoMouseWheel(shift, int32_t(int16_t(m.WParamHi())), pos)) m.Result = 1;
  else if (parent_) m.Result = parent_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

// The general event comes first, and the up or down event follows only if it was not handled. A
// delta of 0 calls neither.
bool TControl::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (!handled) {
    if (WheelDelta < 0) handled = DoMouseWheelDown(Shift, MousePos);
    else if (WheelDelta > 0) handled = DoMouseWheelUp(Shift, MousePos);
  }
  return handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::WMCancelMode(TMessage&) {
  if (MouseCapture()) {
    SetMouseCapture(false);
    // Without this a later button-up would still count as a click after the press was called off.
    controlState_.Exclude(csClicked);
  }
}

void TControl::WMWindowPosChanged(TMessage&) {}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

// LParam: screen point, or (-1, -1) for the keyboard; the menu then opens at
// the control's centre.
void TControl::WMContextMenu(TMessage& m) {
  // Already answered by someone earlier, so no second menu.
  if (m.Result != 0) return;
  TPoint screen{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
  // The keyboard mark is passed on unconverted, so a handler can tell it from a mouse position.
  TPoint client = screen.X == -1 && screen.Y == -1 ? TPoint{-1, -1} : ScreenToClient(screen);
  bool handled = false;
  auto alive = AliveToken();
  DoContextPopup(client, handled);
  // The popup handler may have freed the control, and the members below would then be gone.
  if (alive.expired()) return;
  m.Result = handled ? 1 : 0;
  if (handled) return;
  if (auto* menu = dynamic_cast<IControlPopupMenu*>(GetPopupMenu()); menu && menu->AutoPopup()) {
    // Only the menu position is replaced here; the handler has already seen the keyboard mark.
    if (client.X == -1 && client.Y == -1) screen = ClientToScreen({width_ / 2, height_ / 2});
    menu->PopupFor(this, screen.X, screen.Y);
    m.Result = 1;
    return;
  }
  // Up the chain: a graphic control asks its parent directly.
  if (!dynamic_cast<TWinControl*>(this) && parent_) m.Result = parent_->Perform(win::WM_CONTEXTMENU, 0, m.LParam);
}

// ---------------------------------------------------------------- actions
void TControl::SetAction(TBasicAction* v) {
  if (action_ == v) return;
  if (action_) {
    // The old action lets go of the link first, because the same link object is used again for the
    // new one.
    action_->UnRegisterLink(actionLink_.get());
    action_->RemoveFreeNotification(this);
  }
  action_ = v;
  if (v) {
    if (!actionLink_) actionLink_ = std::make_unique<TControlActionLink>(this);
    // Asks to be told when the action is freed; Notification then clears the pointer.
    v->FreeNotification(this);
    v->RegisterLink(actionLink_.get());
    // While loading, values read from the stream win over those of the action.
    ActionChange(v, Loading());
  }
}

// Copies the action's properties to the control. With checkDefaults a property is taken only if
// the control still has its default: empty caption or hint, enabled, visible. A control loaded
// with the caption "Go" keeps it.
void TControl::ActionChange(TBasicAction* sender, bool checkDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  if (!checkDefaults || Caption().empty()) SetCaption(a->Caption());
  if (!checkDefaults || enabled_) SetEnabled(a->Enabled());
  if (!checkDefaults || hint_.empty()) SetHint(a->Hint());
  if (!checkDefaults || visible_) SetVisible(a->Visible());
}

bool TControl::ExecuteAction(TBasicAction* Action) {
  // Returns false if the action has no use for this control, so the caller can try another target.
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

// ---------------------------------------------------------------- messages
win::LRESULT TControl::Perform(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  if (WindowProc) WindowProc(m);
  else WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& m) {
  // A running drag gets first pick, and messages it uses up do not reach the handlers.
  if (vcl_detail::DragMessage(this, m)) return;
  if (m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSELAST) {
    if (!controlStyle_.Contains(csDoubleClicks)) {
      switch (m.Msg) {
        case win::WM_LBUTTONDBLCLK: case win::WM_RBUTTONDBLCLK: case win::WM_MBUTTONDBLCLK:
          // Controls that do not want double clicks see a second press. The distance is 2 for each
          // of the three buttons, so one subtraction fits them all: 0x206 becomes 0x204 for the
          // right one.
          m.Msg -= win::WM_LBUTTONDBLCLK - win::WM_LBUTTONDOWN;
          break;
      }
    }
    switch (m.Msg) {
      case win::WM_LBUTTONDOWN: case win::WM_LBUTTONDBLCLK: controlState_.Include(csLButtonDown); break;
      case win::WM_LBUTTONUP: controlState_.Exclude(csLButtonDown); break;
    }
  }
  Dispatch(m);
}

// Calls the handler for a message. An override handles its own messages and passes the rest here;
// what has no case ends in DefaultHandler, which does nothing in this class.
void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_LBUTTONDOWN: WMLButtonDown(m); return;
    case win::WM_RBUTTONDOWN: WMRButtonDown(m); return;
    case win::WM_MBUTTONDOWN: WMMButtonDown(m); return;
    case win::WM_LBUTTONDBLCLK: WMLButtonDblClk(m); return;
    case win::WM_RBUTTONDBLCLK: WMRButtonDblClk(m); return;
    case win::WM_MBUTTONDBLCLK: WMMButtonDblClk(m); return;
    case win::WM_MOUSEMOVE: WMMouseMove(m); return;
    case win::WM_LBUTTONUP: WMLButtonUp(m); return;
    case win::WM_RBUTTONUP: WMRButtonUp(m); return;
    case win::WM_MBUTTONUP: WMMButtonUp(m); return;
    case win::WM_MOUSEWHEEL: WMMouseWheel(m); return;
    case win::WM_CANCELMODE: WMCancelMode(m); return;
    case win::WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case win::WM_CONTEXTMENU: WMContextMenu(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
    case CM_PARENTBIDIMODECHANGED:
      if (parentBiDiMode_ && parent_) {
        SetBiDiMode(parent_->BiDiMode());
        // SetBiDiMode has just cleared the flag as if the mode had been set by hand.
        parentBiDiMode_ = true;
      }
      return;
    case CM_SYSCOLORCHANGE: CMSysColorChange(m); return;
    case CM_HITTEST: CMHitTest(m); return;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_HINTSHOW: CMHintShow(m); return;
    case CM_TEXTCHANGED: CMTextChanged(m); return;
    case CM_CURSORCHANGED: CMCursorChanged(m); return;
    case CM_MOUSEWHEEL: CMMouseWheel(m); return;
    case CM_CANCELMODE: CMCancelMode(m); return;
    case CM_ACTIONUPDATE: CMActionUpdate(m); return;
    case win::WM_SETTEXT: case win::WM_GETTEXT: case win::WM_GETTEXTLENGTH:
      TextMessage(m);
      return;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage&) {}

// ---------------------------------------------------------------- streaming
void TControl::Loaded() {
  TComponent::Loaded();
  if (parent_) {
    if (parentColor_) {
      TColor c = parent_->Color();
      // The message is sent only for a real change, and the field is written directly so that the
      // control goes on following.
      if (c != color_) {
        color_ = c;
        Perform(CM_COLORCHANGED, 0, 0);
      }
    }
    if (parentFont_) {
      // Keeps FontChanged from taking this copy for an own font.
      parentFontUpdate_ = true;
      font_->Assign(parent_->Font());
      parentFontUpdate_ = false;
    }
    if (parentShowHint_) showHint_ = parent_->ShowHint();
    if (parentBiDiMode_) biDiMode_ = parent_->BiDiMode();
  }
  // Taken last, from the final bounds and the parent's client size, and before aligning may move
  // the control.
  UpdateAnchorRules();
  RequestAlign();
}
