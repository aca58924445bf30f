// The state indicator and keyboard state panel styles.
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/win/winuser.h"
#include "ui/bars/statusbar/dxStatusBar.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

// Our own lamps, 17 x 8: a rounded bar in the type's colour with a dark
// outline and a lighter top row, so lit lamps read as lit at a glance.
constexpr TColor kLampColors[] = {clSilver, clYellow, clBlue, clLime, clRed, clTeal, clPurple};

// Draws into a bitmap the caller owns, from the outside in, so each fill covers part of the one
// before. The type indexes kLampColors directly, so a new indicator type needs a colour at the
// matching position in that table.
void PaintLamp(TBitmap& lamp, TdxStatusBarStateIndicatorType type) {
  lamp.SetSize(17, 8);
  TCanvas* c = lamp.Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect({0, 0, 17, 8});
  c->Brush()->SetColor(clGray);
  // These two overlapping rectangles miss just the four corner pixels, which keep the button face
  // colour and make the lamp look rounded. The colour fill below is one pixel smaller on each
  // side, so a grey outline remains.
  c->FillRect({1, 0, 16, 8});
  c->FillRect({0, 1, 17, 7});
  c->Brush()->SetColor(kLampColors[type]);
  c->FillRect({1, 1, 16, 7});
  c->Brush()->SetColor(clWhite);
  c->FillRect({3, 2, 14, 3});
}

}  // namespace

// ---- state indicators

TdxStatusBarStateIndicatorItem::TdxStatusBarStateIndicatorItem(TCollection* Collection)
    : TCollectionItem(Collection), lamp_(std::make_unique<TBitmap>()) {
  // The bitmap starts out empty and SetIndicatorType returns early for an unchanged type, so the
  // lamp for the default type has to be painted here.
  PaintLamp(*lamp_, indicatorType_);
}

TdxStatusBarStateIndicatorItem::~TdxStatusBarStateIndicatorItem() = default;

// Copies through the setters, so this item redraws its own lamp from the type instead of taking
// over the source's bitmap.
void TdxStatusBarStateIndicatorItem::Assign(TPersistent* Source) {
  if (auto* item = dynamic_cast<TdxStatusBarStateIndicatorItem*>(Source)) {
    SetIndicatorType(item->IndicatorType());
    SetVisible(item->Visible());
  } else {
    TCollectionItem::Assign(Source);
  }
}

void TdxStatusBarStateIndicatorItem::SetIndicatorType(TdxStatusBarStateIndicatorType V) {
  if (indicatorType_ == V) return;
  indicatorType_ = V;
  PaintLamp(*lamp_, V);
  Changed(false);
}

void TdxStatusBarStateIndicatorItem::SetVisible(bool V) {
  if (visible_ == V) return;
  visible_ = V;
  Changed(false);
}

// The cast yields null for an owner that is not a panel. The style then exists without an owner,
// which is why the change handlers test Owner() before using it.
TObject* TdxStatusBarStateIndicatorPanelStyle::Make(TObject* owner) {
  return new TdxStatusBarStateIndicatorPanelStyle(dynamic_cast<TdxStatusBarPanel*>(owner));
}

TdxStatusBarStateIndicatorPanelStyle::TdxStatusBarStateIndicatorPanelStyle(TdxStatusBarPanel* AOwner)
    : TdxStatusBarPanelStyle(AOwner), indicators_(std::make_unique<TdxStatusBarStateIndicators>()) {
  // The handler captures this without owning it. That holds because the collection is a member of
  // the style and is destroyed with it.
  indicators_->OnChange = [this](TObject*) {
    if (Owner()) Owner()->PanelChanged(false);
  };
}

void TdxStatusBarStateIndicatorPanelStyle::SetSpacing(int32_t V) {
  if (spacing_ == V) return;
  spacing_ = V;
  Changed();
}

// One gap comes before the first lamp and one after each visible lamp: three 17-pixel lamps with
// spacing 4 need 4 + 3 x 21 = 67 pixels. The fallback of 20 applies to an empty collection; if
// items exist but all are hidden, the result is just the spacing.
int32_t TdxStatusBarStateIndicatorPanelStyle::ContentWidth() {
  if (indicators_->Count() == 0) return 20;
  int64_t width = spacing_;
  for (int32_t i = 0; i < indicators_->Count(); ++i) {
    TdxStatusBarStateIndicatorItem* item = indicators_->GetItem(i);
    if (item->Visible() && !item->Lamp()->Empty()) width += item->Lamp()->Width() + spacing_;
  }
  // The sum is kept in 64 bits so that large spacings cannot overflow on the way, and a negative
  // total from a negative spacing becomes 0.
  return int32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
}

void TdxStatusBarStateIndicatorPanelStyle::PaintContent(TcxCanvas* ACanvas, const TRect& R,
                                                        TdxStatusBarPainterClass APainter) {
  TdxStatusBarPanelStyle::PaintContent(ACanvas, R, APainter);
  int32_t x = R.Left + spacing_;
  for (int32_t i = 0; i < indicators_->Count(); ++i) {
    TdxStatusBarStateIndicatorItem* item = indicators_->GetItem(i);
    TBitmap* lamp = item->Lamp();
    // Skips the same items as ContentWidth, so a hidden lamp leaves no gap. The two loops must
    // stay in step or the lamps no longer fit the measured width.
    if (!item->Visible() || lamp->Empty()) continue;
    // Centres the lamp vertically: in a rectangle from 0 to 20 an 8-pixel lamp starts at 10 - 4 =
    // 6.
    ACanvas->Draw(x, (R.Top + R.Bottom) / 2 - lamp->Height() / 2, lamp);
    x += lamp->Width() + spacing_;
  }
}

void TdxStatusBarStateIndicatorPanelStyle::RestoreDefaults() {
  spacing_ = 4;
  TdxStatusBarPanelStyle::RestoreDefaults();
}

// A source of another style kind passes on only what the base class copies; spacing and indicators
// need a source of this kind.
void TdxStatusBarStateIndicatorPanelStyle::DoAssign(TdxStatusBarPanelStyle* Source) {
  TdxStatusBarPanelStyle::DoAssign(Source);
  if (auto* source = dynamic_cast<TdxStatusBarStateIndicatorPanelStyle*>(Source)) {
    SetSpacing(source->Spacing());
    indicators_->Assign(source->Indicators());
  }
}

// ---- keyboard states

TdxStatusBarKeyStateAppearance::TdxStatusBarKeyStateAppearance(TdxStatusBarKeyboardState AState, int32_t ACode,
                                                               TColor AActiveFontColor,
                                                               const std::string& AActiveCaption,
                                                               const std::string& AInactiveCaption,
                                                               TNotifyEvent AOnChange)
    : keyState_(AState),
      keyCode_(ACode),
      activeFontColor_(AActiveFontColor),
      activeCaption_(AActiveCaption),
      inactiveCaption_(AInactiveCaption),
      onChange_(std::move(AOnChange)) {}

// Colours and captions are copied, but the key state and key code are not: they say which key this
// object stands for. Each setter calls Changed, even for an equal value, so one Assign calls it
// four times.
void TdxStatusBarKeyStateAppearance::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TdxStatusBarKeyStateAppearance*>(Source)) {
    SetActiveFontColor(source->ActiveFontColor());
    SetInactiveFontColor(source->InactiveFontColor());
    SetActiveCaption(source->ActiveCaption());
    SetInactiveCaption(source->InactiveCaption());
  } else {
    TPersistent::Assign(Source);
  }
}

void TdxStatusBarKeyStateAppearance::SetActiveFontColor(TColor V) {
  activeFontColor_ = V;
  Changed();
}

void TdxStatusBarKeyStateAppearance::SetInactiveFontColor(TColor V) {
  inactiveFontColor_ = V;
  Changed();
}

void TdxStatusBarKeyStateAppearance::SetActiveCaption(const std::string& V) {
  activeCaption_ = V;
  Changed();
}

void TdxStatusBarKeyStateAppearance::SetInactiveCaption(const std::string& V) {
  inactiveCaption_ = V;
  Changed();
}

// Takes the wider of the two captions so that the cell keeps its width when the key toggles. With
// widths of 24 and 20 the result is 28. The canvas measures with its current font, so callers must
// assign the panel's font first.
int32_t TdxStatusBarKeyStateAppearance::MaxCaptionWidth(TcxCanvas* ACanvas) const {
  return std::max(ACanvas->MeasureTextWidth(activeCaption_), ACanvas->MeasureTextWidth(inactiveCaption_)) + 4;
}

TdxStatusBarKeyboardStateNotifier::TdxStatusBarKeyboardStateNotifier(TdxCustomStatusBar* AStatusBar)
    : statusBar_(AStatusBar), timer_(std::make_unique<TTimer>(nullptr)) {
  // The timer polls ten times a second. It is owned by the notifier, so the captured this stays
  // valid for as long as the timer exists.
  timer_->SetInterval(100);
  timer_->SetOnTimer([this](TObject*) { Poll(); });
  timer_->SetEnabled(true);
}

TdxStatusBarKeyboardStateNotifier::~TdxStatusBarKeyboardStateNotifier() = default;

// Removing the code first keeps one entry per key when it is added twice. The current state is
// stored at once, so the first poll reports only what changed after this call.
void TdxStatusBarKeyboardStateNotifier::AddKey(int32_t ACode) {
  RemoveKey(ACode);
  keys_.push_back({ACode, win::GetKeyState(ACode) & 0xFF});
}

void TdxStatusBarKeyboardStateNotifier::RemoveKey(int32_t ACode) {
  auto it = std::find_if(keys_.begin(), keys_.end(), [&](const TWatchedKey& k) { return k.Code == ACode; });
  if (it != keys_.end()) keys_.erase(it);
}

// Goes through all keys without stopping at the first change, so every stored state is current and
// several changes in one tick cause a single refresh.
void TdxStatusBarKeyboardStateNotifier::Poll() {
  bool changed = false;
  for (TWatchedKey& key : keys_) {
    const int32_t state = win::GetKeyState(key.Code) & 0xFF;
    if (state == key.State) continue;
    key.State = state;
    changed = true;
  }
  if (changed && statusBar_) statusBar_->RefreshPanels();
}

namespace {

struct TKeyRow {
  TdxStatusBarKeyboardState state;
  int32_t code;
  const char* active;
  const char* inactive;
};
// The row order is the order in which the cells are measured, painted and listed. The first three
// keys show the same text in both states and differ only by colour, while Insert also switches
// between OVR and INS.
constexpr TKeyRow kKeys[] = {{dxksCapsLock, win::VK_CAPITAL, "CAPS", "CAPS"},
                             {dxksNumLock, win::VK_NUMLOCK, "NUM", "NUM"},
                             {dxksScrollLock, win::VK_SCROLL, "SCRL", "SCRL"},
                             {dxksInsert, win::VK_INSERT, "OVR", "INS"}};

}  // namespace

TObject* TdxStatusBarKeyboardStatePanelStyle::Make(TObject* owner) {
  return new TdxStatusBarKeyboardStatePanelStyle(dynamic_cast<TdxStatusBarPanel*>(owner));
}

TdxStatusBarKeyboardStatePanelStyle::TdxStatusBarKeyboardStatePanelStyle(TdxStatusBarPanel* AOwner)
    : TdxStatusBarPanelStyle(AOwner) {
  auto changed = [this](TObject*) {
    if (Owner()) Owner()->PanelChanged(false);
  };
  // The active colour is the font's colour at this moment, stored as a value; a later change of
  // the font does not reach it.
  for (const TKeyRow& row : kKeys)
    appearances_[row.state] = std::make_unique<TdxStatusBarKeyStateAppearance>(row.state, row.code, Font()->Color(),
                                                                               row.active, row.inactive, changed);
  notifier_ = std::make_unique<TdxStatusBarKeyboardStateNotifier>(GetStatusBar());
  // All four keys are watched whatever keyboardStates_ contains, so changing that set needs no new
  // registration with the notifier.
  for (const TKeyRow& row : kKeys) notifier_->AddKey(row.code);
}

// The notifier goes first (the last member) and takes its timer and keys along.
TdxStatusBarKeyboardStatePanelStyle::~TdxStatusBarKeyboardStatePanelStyle() = default;

void TdxStatusBarKeyboardStatePanelStyle::SetFullRect(bool V) {
  if (fullRect_ == V) return;
  fullRect_ = V;
  if (Owner()) Owner()->PanelChanged(true);
}

void TdxStatusBarKeyboardStatePanelStyle::SetKeyboardStates(TdxStatusBarKeyboardStates V) {
  if (keyboardStates_ == V) return;
  keyboardStates_ = V;
  Changed();
}

// In the designer every key counts as inactive, so the panel does not follow the developer's
// keyboard. Otherwise the low byte of the key state must be exactly 1; its lowest bit is the
// toggle state.
bool TdxStatusBarKeyboardStatePanelStyle::IsActive(TdxStatusBarKeyboardState AState) const {
  TdxCustomStatusBar* bar = GetStatusBar();
  if (bar && bar->ComponentState().Contains(csDesigning)) return false;
  return (win::GetKeyState(appearances_[AState]->KeyCode()) & 0xFF) == 1;
}

std::vector<std::string> TdxStatusBarKeyboardStatePanelStyle::Captions() const {
  std::vector<std::string> out;
  for (const TKeyRow& row : kKeys) {
    if (!keyboardStates_.Contains(row.state)) continue;
    const TdxStatusBarKeyStateAppearance* a = appearances_[row.state].get();
    out.push_back(IsActive(row.state) ? a->ActiveCaption() : a->InactiveCaption());
  }
  return out;
}

// The width is the sum of the cells that PaintContent draws, with separators between them but none
// after the last. Without FullRect, captions measuring 28 and 32 with a separator of 2 give 30 + 2
// + 34 = 66.
int32_t TdxStatusBarKeyboardStatePanelStyle::ContentWidth() {
  if (keyboardStates_.Empty()) return 50;
  TdxCustomStatusBar* bar = GetStatusBar();
  // Text is measured on the bar's canvas, which needs a window; until there is one, the same
  // fallback is used as for an empty set of states.
  if (!bar || !bar->HandleAllocated()) return 50;
  TcxCanvas* canvas = bar->cxCanvas();
  // MaxCaptionWidth measures with whatever font the canvas holds, so this must come before the
  // loop.
  canvas->Font()->Assign(Font());
  const int32_t separator = bar->Painter()->GetSeparatorWidth(bar);
  int32_t width = 0;
  bool first = true;
  for (const TKeyRow& row : kKeys) {
    if (!keyboardStates_.Contains(row.state)) continue;
    if (!first) width += separator;
    first = false;
    width += appearances_[row.state]->MaxCaptionWidth(canvas) + (fullRect_ ? 0 : 2);
  }
  return width;
}

void TdxStatusBarKeyboardStatePanelStyle::PaintContent(TcxCanvas* ACanvas, const TRect& R,
                                                       TdxStatusBarPainterClass APainter) {
  TdxStatusBarPanelStyle::PaintContent(ACanvas, R, APainter);
  TdxCustomStatusBar* bar = GetStatusBar();
  if (!bar) return;
  ACanvas->Font()->Assign(Font());
  int32_t left = R.Left;
  for (const TKeyRow& row : kKeys) {
    if (!keyboardStates_.Contains(row.state)) continue;
    const TdxStatusBarKeyStateAppearance* a = appearances_[row.state].get();
    const bool active = IsActive(row.state);
    TColor color = active ? a->ActiveFontColor() : a->InactiveFontColor();
    APainter->CorrectTextColor(bar, color, active);
    CorrectTextColor(color, active);
    ACanvas->Font()->SetColor(color);
    // The cell width must follow the same formula as ContentWidth, including the 2 extra pixels
    // when a bevel is drawn.
    TRect cell{left, R.Top, left + a->MaxCaptionWidth(ACanvas) + (fullRect_ ? 0 : 2), R.Bottom};
    // The right edge is saved before the cell is handed to the painting calls, so the position of
    // the next cell cannot depend on what they do with the rectangle.
    const int32_t right = cell.Right;
    if (!fullRect_) APainter->PaintBevel(bar, Owner()->Bevel(), cell, ACanvas);
    // A clear brush keeps the text from filling its background over the bevel. The solid style is
    // put back afterwards for the next cell and for later users of the canvas.
    ACanvas->Brush()->SetStyle(bsClear);
    ACanvas->DrawText(active ? a->ActiveCaption() : a->InactiveCaption(), cell,
                      cxAlignHCenter | cxAlignVCenter | cxSingleLine, bar->Enabled());
    ACanvas->Brush()->SetStyle(bsSolid);
    left = right + APainter->GetSeparatorWidth(bar);
  }
}

void TdxStatusBarKeyboardStatePanelStyle::RestoreDefaults() {
  keyboardStates_ = dxAllKeyboardStates;
  TdxStatusBarPanelStyle::RestoreDefaults();
}

void TdxStatusBarKeyboardStatePanelStyle::DoAssign(TdxStatusBarPanelStyle* Source) {
  TdxStatusBarPanelStyle::DoAssign(Source);
  if (auto* source = dynamic_cast<TdxStatusBarKeyboardStatePanelStyle*>(Source)) {
    SetKeyboardStates(source->KeyboardStates());
    SetFullRect(source->FullRect());
    // Appearances are paired by key state, so each key receives the colours and captions of the
    // same key in the source.
    for (const TKeyRow& row : kKeys) appearances_[row.state]->Assign(source->Appearance(row.state));
  }
}

// ---- container

TdxStatusBarContainerControl::TdxStatusBarContainerControl(TComponent* AOwner) : TcxControl(AOwner) {
  TControlStyle style = ControlStyle();
  style.Include(csAcceptsControls);
  style.Include(csNoDesignVisible);
  SetControlStyle(style);
  // The base's constructor asked its own MayFocus (the virtual call does not
  // reach this class yet): a panel's container is never a tab stop.
  SetTabStop(MayFocus());
}

TdxStatusBarContainerControl::~TdxStatusBarContainerControl() {
  if (TdxStatusBarContainerPanelStyle* style = style_) {
    // Both links are cut before the panel drops its style. If the style is destroyed by that, its
    // destructor calls SetContainer(nullptr), finds no container and returns, so this object is
    // not deleted a second time.
    style->container_ = nullptr;
    style_ = nullptr;
    if (TdxStatusBarPanel* panel = style->Owner()) panel->SetPanelStyleClass(nullptr);
  }
}

void TdxStatusBarContainerControl::Paint() {
  TcxControl::Paint();
  const TRect R = ClientRect();
  TdxCustomStatusBar* bar = style_ ? style_->GetStatusBar() : nullptr;
  if (bar) {
    bar->Painter()->PaintContainerBackground(style_);
  } else {
    cxCanvas()->FillRect(R, clBtnFace);
  }
  // In the designer a hatched frame marks the container's area, and the brush then returns to
  // solid so that later fills are not hatched.
  if (IsDesigning()) {
    TCanvas* c = cxCanvas()->Canvas();
    c->Pen()->SetColor(clBtnShadow);
    c->Brush()->SetColor(clBtnShadow);
    c->Brush()->SetStyle(bsBDiagonal);
    c->Rectangle(R);
    c->Brush()->SetStyle(bsSolid);
  }
}

TObject* TdxStatusBarContainerPanelStyle::Make(TObject* owner) {
  return new TdxStatusBarContainerPanelStyle(dynamic_cast<TdxStatusBarPanel*>(owner));
}

TdxStatusBarContainerPanelStyle::TdxStatusBarContainerPanelStyle(TdxStatusBarPanel* AOwner)
    : TdxStatusBarPanelStyle(AOwner) {
  TdxCustomStatusBar* bar = GetStatusBar();
  // While the bar is loading or updating, the style starts without a container; SetContainer can
  // attach one later.
  if (!bar || bar->IsLoadingOrUpdating(false)) return;
  // Without an owner of its own the bar owns it, so it never outlives both.
  auto* container = new TdxStatusBarContainerControl(bar->Owner() ? bar->Owner() : bar);
  // Both directions are linked before the container gets its parent, so anything that parenting
  // sets off, such as Paint, already finds the style.
  container->style_ = this;
  container_ = container;
  container->SetParent(bar);
  if (bar->ComponentState().Contains(csDesigning)) {
    // Searches for a free name, starting at the panel's ID. For a bar named Bar and ID 2 it tries
    // BarContainer2, then BarContainer3; SetName raises EComponentError for a name already taken,
    // and the empty handler lets the loop go on.
    for (int32_t n = AOwner->ID();; ++n) {
      try {
        container->SetName(bar->Name() + "Container" + std::to_string(n));
        break;
      } catch (const EComponentError&) {
      }
    }
  }
}

TdxStatusBarContainerPanelStyle::~TdxStatusBarContainerPanelStyle() { SetContainer(nullptr); }

// A container inherited from an ancestor form cannot be removed in the descendant, so its panel
// style has to stay too.
bool TdxStatusBarContainerPanelStyle::MayBeDeleted() const {
  return !(container_ && container_->ComponentState().Contains(csAncestor));
}

void TdxStatusBarContainerPanelStyle::SetAlignControl(bool V) {
  if (alignControl_ == V) return;
  alignControl_ = V;
  Changed();
}

// A non-null value only links the two objects. Null releases the current container, which is
// non-null here because equal values have already returned.
void TdxStatusBarContainerPanelStyle::SetContainer(TdxStatusBarContainerControl* V) {
  if (V == container_) return;
  if (V) {
    container_ = V;
    V->style_ = this;
    return;
  }
  TdxStatusBarContainerControl* old = container_;
  // Both links are cleared before the delete, so the container's destructor finds no style and
  // does not reset the panel's style class.
  container_ = nullptr;
  old->style_ = nullptr;
  TdxCustomStatusBar* bar = GetStatusBar();
  // During loading or updating, or without a bar, the container is only detached and stays alive.
  if (bar && !bar->IsLoadingOrUpdating(true)) delete old;
  PanelVisibleChanged();
}

void TdxStatusBarContainerPanelStyle::PanelVisibleChanged() {
  if (container_ && Owner()) container_->SetVisible(Owner()->Visible());
}

void TdxStatusBarContainerPanelStyle::PaintContent(TcxCanvas* ACanvas, const TRect& ARect,
                                                   TdxStatusBarPainterClass APainter) {
  TdxStatusBarPanelStyle::PaintContent(ACanvas, ARect, APainter);
  if (!container_) return;
  TRect R = ARect;
  // Layout happens as part of painting: the container follows the panel's rectangle, less the part
  // kept free for the size grip.
  TrimForSizeGrip(R);
  container_->SetBoundsRect(R);
  // In the designer the children stay where they were placed. At run time each child is stretched
  // over the whole container, so alignment suits a container with a single child.
  if (!alignControl_ || container_->IsDesigning()) return;
  for (int32_t i = 0; i < container_->ControlCount(); ++i)
    container_->Controls(i)->SetBounds(0, 0, container_->Width(), container_->Height());
}

void TdxStatusBarContainerPanelStyle::RestoreDefaults() {
  alignControl_ = true;
  TdxStatusBarPanelStyle::RestoreDefaults();
}

void TdxStatusBarContainerPanelStyle::DoAssign(TdxStatusBarPanelStyle* Source) {
  TdxStatusBarPanelStyle::DoAssign(Source);
  auto* source = dynamic_cast<TdxStatusBarContainerPanelStyle*>(Source);
  if (!source) return;
  SetAlignControl(source->AlignControl());
  // A source without a container leaves the current one in place.
  if (!source->Container()) return;
  TdxCustomStatusBar* bar = GetStatusBar();
  TdxStatusBarContainerControl* found = nullptr;
  // The container is not copied. One with the same name, ignoring case, is looked for among this
  // bar's own controls.
  for (int32_t i = 0; bar && i < bar->ControlCount() && !found; ++i) {
    auto* c = dynamic_cast<TdxStatusBarContainerControl*>(bar->Controls(i));
    if (c && SameText(c->Name(), source->Container()->Name())) found = c;
  }
  // With no match this passes null, which detaches the current container and, outside loading and
  // updating, deletes it.
  SetContainer(found);
}
