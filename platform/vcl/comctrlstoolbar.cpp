// TToolBar and TToolButton.
#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/platformtexts.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {
// Lays out a row of buttons on a bar and paints them. The bar's buttons_ list, filled and emptied
// by CMControlChange as children come and go, sets the order, and ArrangeButtons walks it to give
// every visible button its place. Changes to the bar's sizes or captions, or to a button's style,
// visibility or parent, lead back to that one method. Buttons hold only their own state and ask
// the bar for the flat look, the images and whether captions show. While the form loads nothing is
// arranged; Loaded does it once at the end.
constexpr int32_t kSeparatorWidth = 8;
constexpr int32_t kCaptionPadding = 8;  // beside a caption that widens its button
}  // namespace

// ---------------------------------------------------------------- TToolButton
TToolButton::TToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // No double clicks: two quick presses are two clicks.
  controlStyle_ = {csCaptureMouse, csClickEvents, csSetCaption};
  SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton() {
  // The bar must hear it while this is still a tool button.
  if (Parent()) Parent()->RemoveControl(this);
}

// Null when there is no parent or the parent is some other kind of control, so callers have to
// test it.
TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(Parent()); }

// CMControlChange only appends an arriving button, so the new bar is arranged from here, once the
// base has set the parent. A bar that loses a button closes the gap itself.
void TToolButton::SetParent(TWinControl* AParent) {
  TGraphicControl::SetParent(AParent);
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

// Gives the place in the bar's list, hidden buttons included, or -1 without a bar.
int32_t TToolButton::Index() const {
  TToolBar* bar = ToolBar();
  if (!bar) return -1;
  auto it = std::find(bar->buttons_.begin(), bar->buttons_.end(), this);
  return it == bar->buttons_.end() ? -1 : int32_t(it - bar->buttons_.begin());
}

void TToolButton::SetStyle(TToolButtonStyle v) {
  if (style_ == v) return;
  style_ = v;
  // Set before arranging, because ArrangeButtons takes a separator's own width. A width being
  // loaded is kept.
  if (v == tbsSeparator && !Loading()) SetWidth(kSeparatorWidth);
  // Only check buttons stay down, so a button changed from that style must not remain sunken.
  if (v != tbsCheck) down_ = false;
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
  Invalidate();
}

void TToolButton::SetImageIndex(int32_t v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  Invalidate();
}

void TToolButton::SetDown(bool v) {
  if (down_ == v) return;
  down_ = v;
  Invalidate();
}

void TToolButton::Click() {
  if (style_ == tbsSeparator) return;
  // A check button bound to an action shows the action's Checked instead.
  if (style_ == tbsCheck && !Action()) SetDown(!down_);
  TGraphicControl::Click();
}

// With checkDefaults, only values still at their defaults are taken from the action: an image
// index of 3 stays, while -1 is replaced. Without it the action's values win.
void TToolButton::ActionChange(TBasicAction* sender, bool checkDefaults) {
  TGraphicControl::ActionChange(sender, checkDefaults);
  auto* a = dynamic_cast<TCustomAction*>(sender);
  if (!a) return;
  if (!checkDefaults || imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  if (!checkDefaults || !down_) SetDown(a->Checked());
}

void TToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || style_ == tbsSeparator) return;
  pressed_ = true;
  mouseInside_ = true;
  Invalidate();
}

void TToolButton::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!pressed_) return;
  // Held down, the button shows pressed only while the mouse is over it.
  const bool inside = ClientRect().Contains({X, Y});
  if (inside != mouseInside_) {
    mouseInside_ = inside;
    Invalidate();
  }
}

// The press ends before the base call, so whatever that runs finds the button released.
void TToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft && pressed_) {
    pressed_ = false;
    mouseInside_ = ClientRect().Contains({X, Y});
    Invalidate();
  }
  TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TToolButton::CMMouseEnter(TMessage& m) {
  TGraphicControl::CMMouseEnter(m);
  mouseInside_ = true;
  Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& m) {
  TGraphicControl::CMMouseLeave(m);
  mouseInside_ = false;
  Invalidate();
}

void TToolButton::CMVisibleChanged(TMessage& m) {
  TGraphicControl::CMVisibleChanged(m);
  // A hidden button leaves no gap.
  if (TToolBar* bar = ToolBar()) bar->ArrangeButtons();
}

void TToolButton::CMEnabledChanged(TMessage& m) {
  TGraphicControl::CMEnabledChanged(m);
  Invalidate();
}

// Without visible captions the text has no effect on widths, so the row stays as it is.
void TToolButton::CMTextChanged(TMessage& m) {
  TGraphicControl::CMTextChanged(m);
  TToolBar* bar = ToolBar();
  if (bar && bar->ShowCaptions()) bar->ArrangeButtons();
  Invalidate();
}

// Draws the frame first, then the image and caption as one block centred vertically. In a button
// 36 high, an image of 16, a gap of 1 and text of 13 make 30, so the image starts at 3 and the
// caption at 20. A pressed or down button moves its content by one pixel right and down. On a flat
// bar a raised edge appears only while the button is hot.
void TToolButton::Paint() {
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  TToolBar* bar = ToolBar();
  const bool flat = bar && bar->Flat();
  TRect r = ClientRect();
  if (style_ == tbsSeparator) {
    if (flat) {
      // The groove is 2 pixels wide in the middle: at a width of 8 it covers 3 and 4. On a bar
      // that isn't flat a separator is just a gap.
      TRect line{r.Width() / 2 - 1, 0, r.Width() / 2 + 1, r.Height()};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    }
    return;
  }
  const bool sunken = Pressed() || down_;
  if (down_ && !Pressed()) FillColorRect(dc, r, clBtnHighlight);  // a check button at rest, down
  TRect edge = r;
  if (sunken) DrawEdge(dc, &edge, flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, BF_RECT);
  else if (!flat) DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
  else if (Hot()) DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  const int32_t shift = sunken ? 1 : 0;
  TCustomImageList* images = bar ? bar->Images() : nullptr;
  const bool captions = bar && bar->ShowCaptions();
  // An index outside the image list leaves the picture out and takes no height, so a caption is
  // centred alone.
  const bool image = images && imageIndex_ >= 0 && imageIndex_ < images->Count();
  int32_t textHeight = 0;
  if (captions) {
    // Measured on the paint canvas once it holds the button's font: the
    // same font the caption is drawn in below.
    c->Font()->Assign(Font());
    dc = c->Handle();
    TEXTMETRIC tm;
    textHeight = GetTextMetrics(dc, &tm) ? tm.tmHeight : 13;
  }
  const int32_t contentHeight = (image ? images->Height() : 0) + (image && captions ? 1 : 0) + textHeight;
  int32_t y = (r.Height() - contentHeight) / 2 + shift;
  if (image) {
    images->Draw(c, (r.Width() - images->Width()) / 2 + shift, y, imageIndex_, Enabled());
    y += images->Height() + 1;
  }
  if (captions) {
    DrawControlText(dc, Caption(), TRect{shift, y, r.Width() + shift, y + textHeight},
                    DT_CENTER | DT_SINGLELINE | DT_NOPREFIX, Font()->Color(), Enabled());
  }
}

// ---------------------------------------------------------------- TToolBar
TToolBar::TToolBar(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
  imageLink_ = std::make_unique<TChangeLink>();
  imageLink_->OnChange = [this](TObject* s) { ImagesChanged(s); };
  SetBounds(0, 0, 150, 29);
  SetAlign(alTop);
  SetParentColor(false);
  SetColor(clBtnFace);
}

// The image list can outlive the bar, so the link is taken off it before imageLink_ is destroyed.
TToolBar::~TToolBar() {
  if (images_) images_->UnRegisterChanges(imageLink_.get());
  // The buttons outlive the bar's list while the owner frees them.
  buttons_.clear();
}

TToolButton* TToolBar::Buttons(int32_t index) const {
  if (index < 0 || index >= ButtonCount()) ListIndexError(index);
  return buttons_[size_t(index)];
}

// The link moves with the reference: off the old list, onto the new one. Either may be null.
void TToolBar::SetImages(TCustomImageList* v) {
  if (images_ == v) return;
  if (images_) images_->UnRegisterChanges(imageLink_.get());
  SetComponentReference(images_, v);
  if (images_) images_->RegisterChanges(imageLink_.get());
  ImagesChanged(this);
}

void TToolBar::ImagesChanged(TObject*) {
  for (TToolButton* b : buttons_) b->Invalidate();
}

void TToolBar::Notification(TComponent* AComponent, TOperation operation) {
  TCustomControl::Notification(AComponent, operation);
  if (operation == opRemove && AComponent == images_) {
    // No unregistering here, as the list itself is going away; clearing the pointer keeps the
    // destructor and Paint from using it.
    images_ = nullptr;
    ImagesChanged(this);
  }
}

void TToolBar::SetFlat(bool v) {
  if (flat_ == v) return;
  flat_ = v;
  Invalidate();
  for (TToolButton* b : buttons_) b->Invalidate();
}

void TToolBar::SetButtonWidth(int32_t v) {
  if (v < 1 || buttonWidth_ == v) return;
  buttonWidth_ = v;
  ArrangeButtons();
}

void TToolBar::SetButtonHeight(int32_t v) {
  if (v < 1 || buttonHeight_ == v) return;
  buttonHeight_ = v;
  ArrangeButtons();
}

void TToolBar::SetShowCaptions(bool v) {
  if (showCaptions_ == v) return;
  showCaptions_ = v;
  ArrangeButtons();
}

void TToolBar::SetIndent(int32_t v) {
  if (indent_ == v) return;
  indent_ = v;
  ArrangeButtons();
}

// A nonzero LParam means the control arrives, zero that it leaves. The leaving branch only
// compares pointers, since the control may already be partly destroyed. Arriving controls that
// aren't tool buttons, or are already listed, are not added.
void TToolBar::CMControlChange(TMessage& m) {
  TCustomControl::CMControlChange(m);
  auto* control = reinterpret_cast<TControl*>(m.WParam);
  auto it = std::find_if(buttons_.begin(), buttons_.end(), [control](TToolButton* b) { return b == control; });
  if (!m.LParam) {
    if (it == buttons_.end()) return;
    // Told before the button leaves: the others close up without it.
    buttons_.erase(it);
    ArrangeButtons();
    return;
  }
  auto* b = dynamic_cast<TToolButton*>(control);
  if (b && it == buttons_.end()) buttons_.push_back(b);
}

void TToolBar::Loaded() {
  TCustomControl::Loaded();
  ArrangeButtons();
}

// Places the buttons left to right from indent_, in list order. All but the separators share one
// width: buttonWidth_, or more if a caption needs it. With buttonWidth_ 23 and a longest caption
// of 40 pixels, each becomes 48 wide. Hidden buttons take no room, though their captions still
// count towards that width. There is no wrapping, so a long row runs past the bar's right end.
void TToolBar::ArrangeButtons() {
  // SetBounds below can cause calls back into this method; arranging_ turns those away.
  if (arranging_ || Loading() || ComponentState().Contains(csDestroying)) return;
  arranging_ = true;
  int32_t widest = buttonWidth_;
  if (showCaptions_) {
    TMeasureDC m(Font());
    for (TToolButton* b : buttons_)
      if (b->Style() != tbsSeparator) widest = std::max(widest, m.TextExtent(b->Caption()).cx + kCaptionPadding);
  }
  int32_t x = indent_;
  for (TToolButton* b : buttons_) {
    if (!b->Visible()) continue;
    const int32_t w = b->Style() == tbsSeparator ? b->Width() : widest;
    b->SetBounds(x, 0, w, buttonHeight_);
    x += w;
  }
  arranging_ = false;
  Invalidate();
}

// Paints the background only; the buttons draw themselves over it.
void TToolBar::Paint() {
  FillColorRect(Canvas()->Handle(), ClientRect(), Color());
}
