/*
 * Lays out, paints and drives a strip of status panels whose content is drawn by replaceable style
 * objects. A change in a style or panel goes up to the panel collection, whose Update makes the
 * control recalculate its widths and invalidate. The layout leaves a list of visible panels and a
 * list of widths that alternates panel and separator; painting and hit testing both walk these
 * from the left, so they must be current before either runs. A painter picked from the paint
 * style, the look and feel and the theme supplies the metrics and the drawing. A counted start and
 * stop pair registers the style classes.
 */
#include "ui/bars/statusbar/dxStatusBar.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGeometry.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxCore.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

namespace {

constexpr TdxThemedObjectTypes kStatusTheme = ThemedTypes({totStatus});

// Made by the first StatusBarPanelStyleRegistry call and deleted by the last dxStatusBarUnitStop.
TcxRegisteredClasses* registry = nullptr;
// Starts not yet matched by a stop: classes are registered when this goes from 0 to 1 and dropped
// when it returns to 0.
int32_t unitUsers = 0;

// Runs f between BeginUpdate and EndUpdate of panels (when there is one);
// EndUpdate also when an exception passes.
template <class F>
void WithinUpdate(TCollection* panels, F f) {
  // Between the two calls the collection holds back its Update, so a run of setters costs one
  // relayout rather than one for each setter.
  if (panels) panels->BeginUpdate();
  try {
    f();
  } catch (...) {
    if (panels) panels->EndUpdate();
    throw;
  }
  if (panels) panels->EndUpdate();
}

}  // namespace

TcxRegisteredClasses& StatusBarPanelStyleRegistry() {
  // A call after the last unit stop makes a new registry without the classes that
  // dxStatusBarUnitStart had added, and references taken before the stop are dangling by then.
  if (!registry) registry = new TcxRegisteredClasses();
  return *registry;
}

// ---- panel styles

TdxStatusBarPanelStyle::TdxStatusBarPanelStyle(TdxStatusBarPanel* AOwner) : owner_(AOwner) {
  font_ = std::make_unique<TFont>();
  // Installed before SetParentFont, so that the first copy of the bar's font is already reported
  // through FontChanged. The handler captures this, which ties the font to this one style object.
  font_->OnChange = [this](TObject* sender) { FontChanged(sender); };
  SetParentFont(true);
}

TdxStatusBarPanelStyle::~TdxStatusBarPanelStyle() { owner_ = nullptr; }

// Null for a style without a panel and for a panel outside a status bar; callers need a check, or
// a condition that implies a bar.
TdxCustomStatusBar* TdxStatusBarPanelStyle::GetStatusBar() const { return owner_ ? owner_->StatusBar() : nullptr; }

void TdxStatusBarPanelStyle::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxStatusBarPanelStyle*>(Source);
  if (!source) {
    TPersistent::Assign(Source);
    return;
  }
  WithinUpdate(owner_ ? owner_->Collection() : nullptr, [&] { DoAssign(source); });
}

void TdxStatusBarPanelStyle::DoAssign(TdxStatusBarPanelStyle* Source) {
  // The call is virtual, so a derived style's own fields are reset too before its DoAssign copies
  // them. Nothing set earlier on this style survives where the source holds a default.
  RestoreDefaults();
  SetAlignment(Source->Alignment());
  // An unset colour is not copied as a value: this style then goes on following its own bar's
  // colour instead of freezing the one of the source's bar.
  if (Source->ColorAssigned()) SetColor(Source->Color());
  if (!Source->ParentFont())
    font_->Assign(Source->Font());
  else
    SyncParentFont();
}

void TdxStatusBarPanelStyle::SetAlignment(TAlignment V) {
  if (alignment_ == V) return;
  alignment_ = V;
  Changed();
}

TColor TdxStatusBarPanelStyle::Color() const { return colorAssigned_ ? color_ : GetDefaultColor(); }

// Compared with the effective colour, not the stored one: the stored value
// starts at clBlack, so assigning clBlack to a never-set colour must count.
void TdxStatusBarPanelStyle::SetColor(TColor V) {
  if (V == Color()) return;
  color_ = V;
  colorAssigned_ = true;
  Changed();
}

void TdxStatusBarPanelStyle::SetFont(TFont* V) { font_->Assign(V); }

void TdxStatusBarPanelStyle::SetParentFont(bool V) {
  if (parentFont_ == V) return;
  parentFont_ = V;
  // With V false this returns at once: the font keeps its present look and merely stops following
  // the bar.
  SyncParentFont();
}

void TdxStatusBarPanelStyle::SyncParentFont() {
  if (!parentFont_) return;
  if (TdxCustomStatusBar* bar = GetStatusBar()) {
    // Assigning the font runs FontChanged, which takes the change for a user's own font and clears
    // parentFont_; the next line therefore sets the flag again. Without it the style would follow
    // the bar's font just once.
    font_->Assign(bar->Font());
    parentFont_ = true;
  }
}

void TdxStatusBarPanelStyle::FontChanged(TObject*) {
  // Reached by any reported change of the font object, also one made directly on Font() without
  // SetFont.
  parentFont_ = false;
  if (owner_) owner_->PanelChanged(false);
}

void TdxStatusBarPanelStyle::CorrectTextColor(TColor& AColor, bool AActive) const {
  // An explicitly chosen colour is left alone; clDefault alone is open to replacement by the bar.
  if (AColor != clDefault) return;
  if (TdxCustomStatusBar* bar = GetStatusBar()) bar->CorrectTextColor(AColor, AActive);
}

void TdxStatusBarPanelStyle::Changed() {
  if (owner_) owner_->StyleChanged();
}

void TdxStatusBarPanelStyle::TrimForSizeGrip(TRect& R) const {
  // HoldsSizeGrip is true only when there is a bar, so GetStatusBar needs no check here. With the
  // default 16 wide grip, a right edge of 400 becomes 384.
  if (owner_ && owner_->HoldsSizeGrip()) R.Right -= GetStatusBar()->Painter()->GetGripSize().cx;
}

TColor TdxStatusBarPanelStyle::GetDefaultColor() const {
  TdxCustomStatusBar* bar = GetStatusBar();
  return bar ? bar->Color() : clBtnFace;
}

void TdxStatusBarPanelStyle::PaintContent(TcxCanvas* ACanvas, const TRect& R, TdxStatusBarPainterClass APainter) {
  APainter->PaintPanelBackground(GetStatusBar(), owner_, R, ACanvas);
}

void TdxStatusBarPanelStyle::RestoreDefaults() {
  // Alignment and colour are reset without their setters, and the PanelChanged at the end reports
  // both. The old value in color_ may stay, as it is not read while colorAssigned_ is false.
  alignment_ = taLeftJustify;
  colorAssigned_ = false;
  SetParentFont(true);
  if (owner_) owner_->PanelChanged(false);
}

TObject* TdxStatusBarTextPanelStyle::Make(TObject* owner) {
  return new TdxStatusBarTextPanelStyle(dynamic_cast<TdxStatusBarPanel*>(owner));
}

void TdxStatusBarTextPanelStyle::SetAutoHint(bool V) {
  if (autoHint_ == V) return;
  if (Owner() && Owner()->Collection()) {
    TCollection* panels = Owner()->Collection();
    // Writes the fields directly: the setter would start this same loop again on a style whose
    // flag is still set and never come to an end. The loop also clears this style, which gets its
    // value after it. Nothing is repainted, since the flag has no part in drawing.
    for (int32_t i = 0; i < panels->Count(); ++i)
      if (auto* text = dynamic_cast<TdxStatusBarTextPanelStyle*>(
              static_cast<TdxStatusBarPanel*>(panels->Items(i))->PanelStyle()))
        text->autoHint_ = false;
  }
  autoHint_ = V;
}

void TdxStatusBarTextPanelStyle::SetEllipsisType(TdxStatusBarEllipsisType V) {
  if (ellipsisType_ == V) return;
  ellipsisType_ = V;
  Changed();
}

void TdxStatusBarTextPanelStyle::SetImageIndex(int32_t V) {
  if (imageIndex_ == V) return;
  imageIndex_ = V;
  Changed();
}

void TdxStatusBarTextPanelStyle::RestoreDefaults() {
  // The own fields go first because the inherited call reports the change, and by then they must
  // hold their final values.
  autoHint_ = false;
  imageIndex_ = -1;
  ellipsisType_ = dxetNone;
  TdxStatusBarPanelStyle::RestoreDefaults();
}

void TdxStatusBarTextPanelStyle::DoAssign(TdxStatusBarPanelStyle* Source) {
  TdxStatusBarPanelStyle::DoAssign(Source);
  if (auto* text = dynamic_cast<TdxStatusBarTextPanelStyle*>(Source)) {
    // When the source sits in the same collection and has the flag, it loses it here: the hint
    // role moves to this style rather than being doubled.
    SetAutoHint(text->AutoHint());
    SetImageIndex(text->ImageIndex());
    SetEllipsisType(text->EllipsisType());
  }
}

void TdxStatusBarTextPanelStyle::PaintContent(TcxCanvas* ACanvas, const TRect& ARect,
                                              TdxStatusBarPainterClass APainter) {
  TRect R = ARect;
  TdxStatusBarPanelStyle::PaintContent(ACanvas, R, APainter);
  TdxCustomStatusBar* bar = GetStatusBar();
  // A bar can only be reached through the owner, so past this line Owner() is not null either.
  if (!bar) return;
  TCustomImageList* images = bar->Images();
  // The index is checked on every paint because the image list can be swapped or shrink after it
  // was set. A 16 high image in a panel from 2 to 20 is drawn at 11 - 8 = 3, and a 16 wide one
  // moves the text start by 18.
  if (images && imageIndex_ >= 0 && imageIndex_ < images->Count()) {
    images->Draw(ACanvas->Canvas(), R.Left + 1, (R.Top + R.Bottom) / 2 - images->Height() / 2, imageIndex_,
                 bar->Enabled());
    R.Left += images->Width() + 2;
  }
  // With a clear brush the text does not fill its background and the panel fill stays visible; the
  // brush is set back to solid at the end for whoever draws next.
  ACanvas->Brush()->SetStyle(bsClear);
  TColor color = Font()->Color();
  // The painter has the first say. The style asks the bar only if the colour is still clDefault
  // afterwards.
  APainter->CorrectTextColor(bar, color, true);
  CorrectTextColor(color, true);
  ACanvas->Font()->Assign(Font());
  ACanvas->Font()->SetColor(color);
  R.Left += 2;
  R.Right -= 2;
  std::string text = Owner()->Text();
  R = APainter->GetTextRect(bar, Owner(), R);
  // The handler gets the final text rectangle for information and can change only the text, and
  // only for this paint: the panel's own text stays as it is.
  if (OnGetText) OnGetText(this, R, text);
  // Both tables are indexed by enum value, so their order must match TAlignment and
  // TdxStatusBarEllipsisType.
  static constexpr uint16_t kAlign[] = {cxAlignLeft, cxAlignRight, cxAlignHCenter};
  static constexpr uint16_t kEllipsis[] = {0, cxShowEndEllipsis, cxShowPathEllipsis};
  ACanvas->DrawText(text, R, kAlign[Alignment()] | cxAlignVCenter | cxSingleLine | kEllipsis[ellipsisType_],
                    bar->Enabled());
  ACanvas->Brush()->SetStyle(bsSolid);
}

// ---- panels

TdxStatusBarPanel::TdxStatusBarPanel(TCollection* Collection) : TCollectionItem(Collection) {
  SetDefaults();
  ParentBiDiModeChanged();
  TdxCustomStatusBar* bar = StatusBar();
  // While the bar is loading or being read, the panel starts without a style; otherwise it gets a
  // text style at once.
  if (bar && !bar->ComponentState().Contains(csLoading) && !bar->ComponentState().Contains(csReading))
    SetPanelStyleClass(TdxCustomStatusBar::DefaultPanelStyleClass());
}

TdxStatusBarPanel::~TdxStatusBarPanel() {
  // The style is freed without the refusal check: a destructor must not throw.
  panelStyle_.reset();
}

TdxCustomStatusBar* TdxStatusBarPanel::StatusBar() const {
  // Answers null when the panel is in no collection or in one of another type, which the methods
  // below allow for.
  auto* panels = dynamic_cast<TdxStatusBarPanels*>(Collection());
  return panels ? panels->StatusBar() : nullptr;
}

void TdxStatusBarPanel::SetDefaults() {
  // Text, BiDiMode, the panel style and the events are not among the defaults, so RestoreDefaults
  // leaves them alone.
  visible_ = true;
  minWidth_ = 20;
  width_ = 50;
  fixed_ = true;
  parentBiDiMode_ = true;
  bevel_ = dxpbLowered;
  minWidthAssigned_ = widthAssigned_ = false;
}

void TdxStatusBarPanel::RestoreDefaults() {
  SetDefaults();
  Changed(true);
}

void TdxStatusBarPanel::Click() {
  if (OnClick) OnClick(this);
}

void TdxStatusBarPanel::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

int32_t TdxStatusBarPanel::GetDefaultMinWidth() const { return panelStyle_ ? panelStyle_->ContentWidth() : 20; }

// A style that sizes itself gets one and the same value for minimum and width: with a content
// width of 90 both are 90 and the stored numbers are ignored.
int32_t TdxStatusBarPanel::GetDefaultWidth() const { return StyleAllowsSizing() ? 50 : GetDefaultMinWidth(); }

bool TdxStatusBarPanel::Fixed() const { return StyleAllowsSizing() ? fixed_ : true; }

int32_t TdxStatusBarPanel::MinWidth() const {
  return minWidthAssigned_ && StyleAllowsSizing() ? minWidth_ : GetDefaultMinWidth();
}

int32_t TdxStatusBarPanel::Width() const { return widthAssigned_ && StyleAllowsSizing() ? width_ : GetDefaultWidth(); }

int32_t TdxStatusBarPanel::ViewMinWidth() const {
  int32_t w = MinWidth();
  AdjustViewWidth(w);
  return w;
}

int32_t TdxStatusBarPanel::ViewWidth() const {
  int32_t w = Width();
  AdjustViewWidth(w);
  return w;
}

bool TdxStatusBarPanel::HoldsSizeGrip() const {
  TdxCustomStatusBar* bar = StatusBar();
  // Goes by the index in the collection, with hidden panels counted, not by the place on screen.
  return bar && Index() == Collection()->Count() - 1 && bar->SizeGripShown();
}

void TdxStatusBarPanel::AdjustViewWidth(int32_t& AWidth) const {
  if (!panelStyle_) return;
  // Adds 2 for the bevel the painter draws unless the style draws its own. A text panel 50 wide
  // thus asks for 52, and for 68 when it also holds a 16 wide grip.
  if (!panelStyle_->HasOwnBevels()) AWidth += 2;
  if (HoldsSizeGrip()) AWidth += StatusBar()->Painter()->GetGripSize().cx;
}

void TdxStatusBarPanel::SetMinWidth(int32_t V) {
  minWidth_ = std::max(V, 0);
  minWidthAssigned_ = true;
  // Raises the width along with the minimum: from a default width of 50, a minimum of 80 also
  // stores a width of 80 and marks it as assigned.
  if (Width() < minWidth_) SetWidth(minWidth_);
  Changed(false);
}

void TdxStatusBarPanel::SetWidth(int32_t V) {
  // Clamped to the stored minimum, assigned or not: asking for 10 on a fresh panel gives 20.
  width_ = std::max(V, minWidth_);
  widthAssigned_ = true;
  Changed(false);
}

void TdxStatusBarPanel::SetText(const std::string& V) {
  if (text_ == V) return;
  text_ = V;
  Changed(false);
}

void TdxStatusBarPanel::SetVisible(bool V) {
  if (visible_ == V) return;
  visible_ = V;
  // The style hears of it before the collection relayouts, so it can react while the old layout
  // still stands.
  if (panelStyle_) panelStyle_->PanelVisibleChanged();
  Changed(false);
}

void TdxStatusBarPanel::SetBevel(TdxStatusBarPanelBevel V) {
  if (bevel_ == V) return;
  bevel_ = V;
  Changed(false);
}

void TdxStatusBarPanel::SetBiDiMode(TBiDiMode V) {
  // Setting the mode already in force changes nothing, and parentBiDiMode_ then keeps its value
  // too.
  if (biDiMode_ == V) return;
  biDiMode_ = V;
  parentBiDiMode_ = false;
  Changed(false);
}

void TdxStatusBarPanel::SetParentBiDiMode(bool V) {
  if (parentBiDiMode_ == V) return;
  parentBiDiMode_ = V;
  ParentBiDiModeChanged();
}

void TdxStatusBarPanel::ParentBiDiModeChanged() {
  TdxCustomStatusBar* bar = StatusBar();
  if (!parentBiDiMode_ || !bar) return;
  SetBiDiMode(bar->BiDiMode());
  // SetBiDiMode clears the flag whenever the mode really changes; without this line the panel
  // would follow the bar's mode only once.
  parentBiDiMode_ = true;
}

void TdxStatusBarPanel::SetFixed(bool V) {
  if (fixed_ == V) return;
  fixed_ = V;
  Changed(false);
}

void TdxStatusBarPanel::SetPanelStyle(TdxStatusBarPanelStyle* V) {
  if (panelStyle_ && V) panelStyle_->Assign(V);
}

std::string TdxStatusBarPanel::PanelStyleClassName() const {
  return panelStyle_ ? panelStyle_->ClassName() : std::string();
}

void TdxStatusBarPanel::SetPanelStyleClassName(const std::string& Name) {
  SetPanelStyleClass(StatusBarPanelStyleRegistry().FindClassByName(Name));
}

void TdxStatusBarPanel::SetPanelStyleClass(TClass AClass) {
  if (AClass == panelStyleClass_) return;
  TdxCustomStatusBar* bar = StatusBar();
  if (bar && !bar->AcceptsPanelStyleClass(AClass)) return;
  // May throw, so it comes before the new class is stored: after a refusal the panel still has its
  // old class and style together.
  FreePanelStyle();
  panelStyleClass_ = AClass;
  BuildPanelStyle();
}

void TdxStatusBarPanel::BuildPanelStyle() {
  if (panelStyleClass_ && panelStyleClass_->Create) {
    TObject* made = panelStyleClass_->Create(this);
    auto* style = dynamic_cast<TdxStatusBarPanelStyle*>(made);
    // A class whose factory makes something other than a panel style leaves the panel without a
    // style, and the object is deleted here because nothing else holds it.
    if (!style) {
      delete made;
    } else {
      panelStyle_.reset(style);
    }
  }
  if (TdxCustomStatusBar* bar = StatusBar()) bar->Invalidate();
}

// A style that refuses deletion is refused before anything changes (the class
// change or the collection's Delete asks first), so the panel keeps its style;
// the destructor never comes this way.
void TdxStatusBarPanel::CheckPanelStyleDeletable() const {
  TdxCustomStatusBar* bar = StatusBar();
  // The check passes when there is no style, no bar or no objection from the style. An objection
  // is overruled while the bar loads, updates or is being destroyed.
  if (!panelStyle_ || !bar || panelStyle_->MayBeDeleted()) return;
  if (!bar->IsLoadingOrUpdating(true)) throw EdxException(LoadResString(cxSStatusBarCantDeleteAncestor));
}

void TdxStatusBarPanel::FreePanelStyle() {
  CheckPanelStyleDeletable();
  panelStyle_.reset();
}

std::string TdxStatusBarPanel::GetDisplayName() {
  return text_.empty() ? TCollectionItem::GetDisplayName() : text_;
}

void TdxStatusBarPanel::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TdxStatusBarPanel*>(Source);
  if (!source) {
    TCollectionItem::Assign(Source);
    return;
  }
  WithinUpdate(Collection(), [&] {
    RestoreDefaults();
    // The class comes before the style's contents, as SetPanelStyle copies into an existing style
    // object and does nothing without one.
    SetPanelStyleClassName(source->PanelStyleClassName());
    SetPanelStyle(source->PanelStyle());
    SetVisible(source->Visible());
    SetBevel(source->Bevel());
    // This may clear ParentBiDiMode, which is why SetParentBiDiMode follows further down; with
    // true it takes the mode of this panel's own bar again.
    SetBiDiMode(source->BiDiMode());
    SetFixed(source->Fixed());
    // The minimum goes before the width because SetWidth clamps to it. With a source of minimum 5
    // and width 10, the other order would store 20 instead of 10.
    if (source->MinWidthAssigned()) SetMinWidth(source->MinWidth());
    SetParentBiDiMode(source->ParentBiDiMode());
    SetText(source->Text());
    if (source->WidthAssigned()) SetWidth(source->Width());
    OnClick = source->OnClick;
    OnDblClick = source->OnDblClick;
    OnDrawPanel = source->OnDrawPanel;
  });
}

TdxStatusBarPanels::TdxStatusBarPanels(TdxCustomStatusBar* AOwner)
    : TCollection(CollectionItemClassOf<TdxStatusBarPanel>()), statusBar_(AOwner) {
  SetPropName("Panels");
}

TPersistent* TdxStatusBarPanels::GetOwner() { return statusBar_; }

void TdxStatusBarPanels::NotifyStylesLoaded() {
  for (int32_t i = 0; i < Count(); ++i)
    if (TdxStatusBarPanelStyle* style = GetItem(i)->PanelStyle()) style->Loaded();
}

void TdxStatusBarPanels::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  // The style goes while the panel is still in the collection, so it can
  // still reach the status bar (a container style frees its control).
  if (Action == cnDeleting) static_cast<TdxStatusBarPanel*>(Item)->FreePanelStyle();
  TCollection::Notify(Item, Action);
}

void TdxStatusBarPanels::Update(TCollectionItem*) {
  if (statusBar_) statusBar_->RefreshPanels();
}

// ---- view info

void TdxStatusBarViewInfo::Calculate(const TRect& Bounds) {
  visiblePanels_.clear();
  widths_.clear();
  gripOverlapped_ = false;
  TdxStatusBarPanels* panels = statusBar_->Panels();
  for (int32_t i = 0; i < panels->Count(); ++i)
    if (panels->GetItem(i)->Visible()) visiblePanels_.push_back(panels->GetItem(i));
  const int32_t n = int32_t(visiblePanels_.size());
  if (n == 0) return;
  // Room for n panels and the n - 1 separators between them: three visible panels give five items,
  // the panels at 0, 2 and 4.
  TcxAutoWidthObject auto_(2 * n - 1);
  const int32_t separator = statusBar_->Painter()->GetSeparatorWidth(statusBar_);
  bool stretching = false;
  for (int32_t i = 0; i < n; ++i) {
    TdxStatusBarPanel* panel = visiblePanels_[size_t(i)];
    TcxAutoWidthItem* item = auto_.NewItem();
    item->MinimumWidth = panel->ViewMinWidth();
    item->PreferredWidth = panel->ViewWidth();
    if (!panel->Fixed()) {
      item->IsFixed = false;
      stretching = true;
    } else {
      // With every panel fixed, the last one absorbs what is left.
      item->IsFixed = stretching || i != n - 1;
    }
    if (i != n - 1) {
      TcxAutoWidthItem* sep = auto_.NewItem();
      sep->MinimumWidth = sep->PreferredWidth = separator;
      sep->IsFixed = true;
    }
  }
  auto_.WidthToFill = Bounds.Right - Bounds.Left;
  auto_.DistributeWidth();
  // An exact fit counts as overlapped. Panels asking for 52 and 68 with a separator of 2 need 122,
  // which overlaps in a bar 100 wide but not in one 400 wide.
  gripOverlapped_ = auto_.TotalPreferredWidth() >= auto_.WidthToFill;
  for (int32_t i = 0; i < auto_.Count(); ++i) widths_.push_back(auto_.Items(i)->CalculatedWidth);
}

int32_t TdxStatusBarViewInfo::Width(int32_t Index) const {
  return Index >= 0 && Index < int32_t(widths_.size()) ? widths_[size_t(Index)] : 0;
}

TdxStatusBarPanel* TdxStatusBarViewInfo::PanelAtPoint(const TRect& Bounds, int32_t X, int32_t Y) const {
  int32_t x = Bounds.Left;
  for (int32_t j = 0; j < VisiblePanelCount(); ++j) {
    const TRect r{x, Bounds.Top, x + Width(2 * j), Bounds.Bottom};
    if (r.Contains({X, Y})) return VisiblePanel(j);
    // After the last panel the separator index lies past the list and Width answers 0. With widths
    // 52, 2 and 68, panel 1 starts at 54, and a point on the separator matches no panel.
    x = r.Right + Width(2 * j + 1);
  }
  return nullptr;
}

// ---- the control

TdxCustomStatusBar::TdxCustomStatusBar(TComponent* AOwner) : TcxControl(AOwner) {
  viewInfo_ = std::make_unique<TdxStatusBarViewInfo>(this);
  TControlStyle style = ControlStyle();
  style.Exclude(csSetCaption);
  style.Include(csCaptureMouse);
  style.Include(csClickEvents);
  style.Include(csOpaque);
  style.Include(csDoubleClicks);
  SetControlStyle(style);
  // The base's constructor asked its own MayFocus (the virtual call does not
  // reach this class yet): the status bar is never a tab stop.
  SetTabStop(MayFocus());
  SetDoubleBuffered(true);
  // Property setters from here on may cause a relayout before panels_ exists; Recalculate checks
  // for that and returns.
  SetColor(clBtnFace);
  SetHeight(20);
  SetAlign(alBottom);
  SetParentFont(false);
  sizeGrip_ = true;
  panels_ = std::make_unique<TdxStatusBarPanels>(this);
  imageChangeLink_ = std::make_unique<TChangeLink>();
  imageChangeLink_->OnChange = [this](TObject*) { RefreshPanels(); };
  themeNotificator_ = std::make_unique<TdxThemeChangedNotificator>();
  themeNotificator_->OnThemeChanged = [this] { ApplyPaintStyle(); };
  // Gives painter_ its first value. It must come before any panel is added, since the layout asks
  // the painter for separator and grip sizes.
  ApplyPaintStyle();
  AcquireOffice11Colors();
}

TdxCustomStatusBar::~TdxCustomStatusBar() {
  Destroying();  // styles must not free their containers from here on
  FreeOffice11Colors();
  // The list outlives the bar and would keep a pointer to the link, so it is unregistered before
  // the link is freed.
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
  themeNotificator_.reset();
  imageChangeLink_.reset();
  // Panels go while the bar is still whole, because their styles reach back to it.
  panels_.reset();
  viewInfo_.reset();
}

TClass TdxCustomStatusBar::DefaultPanelStyleClass() { return TdxStatusBarTextPanelStyle::StaticClass(); }

void TdxCustomStatusBar::SetBorderWidth(int32_t V) {
  if (V == borderWidth_) return;
  borderWidth_ = std::max(V, 0);
  RefreshPanels();
}

void TdxCustomStatusBar::SetImages(TCustomImageList* V) {
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
  images_ = V;
  if (images_) {
    images_->RegisterChanges(imageChangeLink_.get());
    // Asks to be told when the list is destroyed; Notification then drops the pointer.
    images_->FreeNotification(this);
  }
  RefreshPanels();
}

void TdxCustomStatusBar::SetPaintStyle(TdxStatusBarPaintStyle V) {
  if (paintStyle_ == V) return;
  paintStyle_ = V;
  ApplyPaintStyle();
}

void TdxCustomStatusBar::SetPanels(TdxStatusBarPanels* V) { panels_->Assign(V); }

void TdxCustomStatusBar::SetSizeGrip(bool V) {
  if (sizeGrip_ == V) return;
  sizeGrip_ = V;
  RefreshPanels();
}

bool TdxCustomStatusBar::FireOnHint() {
  if (!OnHint) return false;
  OnHint(this);
  return true;
}

TdxStatusBarPaintStyle TdxCustomStatusBar::ResolvePaintStyle() {
  if (paintStyle_ != stpsUseLookAndFeel) return paintStyle_;
  TcxLookAndFeel* lf = LookAndFeel();
  if (lf->NativeStyle() && statusThemeAvailable_) return stpsXP;
  switch (lf->Kind()) {
    case lfUltraFlat: return stpsFlat;
    case lfOffice11: return stpsOffice11;
    default: return stpsStandard;
  }
}

TdxStatusBarPainterClass TdxCustomStatusBar::GetPainterClass() {
  switch (ResolvePaintStyle()) {
    case stpsFlat: return dxStatusBarFlatPainter();
    case stpsOffice11: return dxStatusBarOffice11Painter();
    // Without the "Status" visual style (always so on this platform) stpsXP
    // draws as the standard painter.
    case stpsXP: return statusThemeAvailable_ ? dxStatusBarXPPainter() : dxStatusBarStandardPainter();
    default: return dxStatusBarStandardPainter();
  }
}

void TdxCustomStatusBar::UpdatePainter() {
  // Must precede GetPainterClass, which reads this flag both when resolving the look and feel and
  // when choosing the themed painter.
  statusThemeAvailable_ = AreVisualStylesAvailable(kStatusTheme);
  painter_ = GetPainterClass();
}

void TdxCustomStatusBar::ApplyPaintStyle() {
  UpdatePainter();
  RefreshPanels();
}

void TdxCustomStatusBar::LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues ChangedValues) {
  TcxControl::LookAndFeelChanged(Sender, ChangedValues);
  ApplyPaintStyle();
}

void TdxCustomStatusBar::RefreshPanels() {
  Recalculate();
  Invalidate();
}

bool TdxCustomStatusBar::AcceptsPanelStyleClass(TClass AClass) {
  // No registered style class is restricted (IsRestricted answers False for all).
  (void)AClass;
  return true;
}

void TdxCustomStatusBar::Recalculate() {
  // Covers calls during construction, when the parts are not made yet, and during destruction,
  // when the panels are going away.
  if (ComponentState().Contains(csDestroying) || !panels_ || !viewInfo_) return;
  CalculateLayout();
}

bool TdxCustomStatusBar::IsLoadingOrUpdating(bool ADestroyingCounts) const {
  const TComponentState state = ComponentState();
  return state.Contains(csLoading) || state.Contains(csReading) || state.Contains(csUpdating) ||
         (ADestroyingCounts && state.Contains(csDestroying));
}

TRect TdxCustomStatusBar::ClientBounds() {
  TRect r;
  GetClientBounds(r);
  return r;
}

void TdxCustomStatusBar::CalculateLayout() { viewInfo_->Calculate(ClientBounds()); }

TRect TdxCustomStatusBar::GetContentBounds() {
  // Hit testing uses this rectangle while painting uses the one PaintFrame leaves, so for each
  // painter the two must agree or clicks land beside the drawn panels.
  return RectContent(ClientBounds(), painter_->GetFrameWidths(this));
}

TdxStatusBarPanel* TdxCustomStatusBar::PanelAtPoint(int32_t X, int32_t Y) {
  return viewInfo_->PanelAtPoint(GetContentBounds(), X, Y);
}

bool TdxCustomStatusBar::ExecuteAction(TBasicAction* Action) {
  TdxStatusBarPanel* hintPanel = nullptr;
  for (int32_t i = 0; i < panels_->Count(); ++i)
    if (auto* text = dynamic_cast<TdxStatusBarTextPanelStyle*>(panels_->GetItem(i)->PanelStyle());
        text && text->AutoHint())
      hintPanel = panels_->GetItem(i);
  auto* hint = dynamic_cast<THintAction*>(Action);
  // FireOnHint stands last on purpose: OnHint runs only for a hint action, outside the designer
  // and with a panel to receive it. If a handler took the hint, the action goes on to the
  // inherited method.
  if (!IsDesigning() && hintPanel && hint && !FireOnHint()) {
    hintPanel->SetText(hint->Hint());
    return true;
  }
  return TcxControl::ExecuteAction(Action);
}

bool TdxCustomStatusBar::SizeGripShown() {
  if (!sizeGrip_) return false;
  TCustomForm* form = GetParentForm();
  if (!form) return false;
  if (form->BorderStyle() != bsSizeable && form->BorderStyle() != bsSizeToolWin) return false;
  if (form->WindowState() != wsNormal) return false;
  // The grip makes sense only in the form's own corner. In a form with a 400 by 300 client area,
  // the bar's lower right corner must be at x 400 and at y 300 or below.
  const TPoint corner = form->ScreenToClient(ClientToScreen({Width(), Height()}));
  return corner.X == form->ClientWidth() && corner.Y >= form->ClientHeight();
}

void TdxCustomStatusBar::Paint() {
  TcxControl::Paint();
  TcxCanvas* canvas = cxCanvas();
  TRect R = ClientBounds();
  painter_->PaintFrame(this, canvas, R);
  // PaintFrame has shrunk R to the content area, so panels too wide for the bar cannot draw over
  // the frame.
  canvas->IntersectClipRect(R);
  const bool overlapped = viewInfo_->VisiblePanelCount() > 0 && viewInfo_->GripOverlapped();
  auto paintGrip = [&] {
    if (SizeGripShown()) painter_->PaintSizeGrip(this, canvas, overlapped, R);
  };
  // A painter chooses whether the panels are drawn over the grip or the grip over the panels;
  // exactly one of the two calls paints it.
  if (painter_->PaintsGripBeforePanels()) paintGrip();
  const int32_t n = viewInfo_->VisiblePanelCount();
  if (n == 0) {
    painter_->PaintNoPanels(this, canvas, R);
  } else {
    int32_t x = R.Left;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t w = viewInfo_->Width(2 * j);
      painter_->PaintPanel(this, viewInfo_->VisiblePanel(j), {x, R.Top, x + w, R.Bottom}, canvas);
      x += w;
      if (j != n - 1) {
        const int32_t s = viewInfo_->Width(2 * j + 1);
        painter_->PaintSeparator(this, canvas, {x, R.Top, x + s, R.Bottom});
        x += s;
      }
    }
  }
  if (!painter_->PaintsGripBeforePanels()) paintGrip();
}

void TdxCustomStatusBar::Loaded() {
  TcxControl::Loaded();
  panels_->NotifyStylesLoaded();
  Recalculate();
}

void TdxCustomStatusBar::Notification(TComponent* AComponent, TOperation Operation) {
  TcxControl::Notification(AComponent, Operation);
  if (Operation == opRemove && images_ && AComponent == images_) SetImages(nullptr);
}

void TdxCustomStatusBar::Resize() {
  TcxControl::Resize();
  Recalculate();
  Invalidate();
}

void TdxCustomStatusBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseDown(Button, Shift, X, Y);
  // A double click arrives as a press with ssDouble in the shift state, so it is handled here and
  // not on release.
  if (Button == mbLeft && Shift.Contains(ssDouble))
    if (TdxStatusBarPanel* panel = PanelAtPoint(X, Y)) panel->DblClick();
}

void TdxCustomStatusBar::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TcxControl::MouseUp(Button, Shift, X, Y);
  // Counts the panel under the release point, wherever the button went down. The release that ends
  // a double click calls Click as well.
  if (Button == mbLeft)
    if (TdxStatusBarPanel* panel = PanelAtPoint(X, Y)) panel->Click();
}

void TdxCustomStatusBar::FontChanged() {
  TcxControl::FontChanged();
  // Styles with a font of their own ignore the call.
  for (int32_t i = 0; i < panels_->Count(); ++i)
    if (TdxStatusBarPanelStyle* style = panels_->GetItem(i)->PanelStyle()) style->SyncParentFont();
}

void TdxCustomStatusBar::Dispatch(TMessage& Message) {
  TcxControl::Dispatch(Message);
  switch (Message.Msg) {
    case CM_BIDIMODECHANGED:
      if (HandleAllocated())
        for (int32_t i = 0; i < panels_->Count(); ++i) panels_->GetItem(i)->ParentBiDiModeChanged();
      RefreshPanels();
      break;
    case CM_COLORCHANGED:
    case CM_PARENTFONTCHANGED:
    case CM_WININICHANGE:
      RefreshPanels();
      break;
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    case CM_SYSCOLORCHANGE:
      RefreshOffice11Colors();
      RefreshPanels();
      break;
    case win::WM_NCHITTEST: {
      if (IsDesigning() || !SizeGripShown()) break;
      // The message carries screen coordinates as two signed 16-bit halves; the casts keep
      // positions left of or above the primary screen negative, so 0xFFF6 reads as -10.
      const TPoint p = ScreenToClient({int16_t(Message.LParamLo()), int16_t(Message.LParamHi())});
      const TRect R = ClientBounds();
      const TSize grip = painter_->GetGripSize();
      // The sensitive corner is 2 larger than the grip each way: 18 by 18 for a 16 by 16 grip. The
      // inherited Dispatch has already run, so this result replaces its answer.
      if (TRect{R.Right - grip.cx - 2, R.Bottom - grip.cy - 2, R.Right, R.Bottom}.Contains(p))
        Message.Result = win::HTBOTTOMRIGHT;
      break;
    }
    default:
      break;
  }
}

// ---- unit start-up

void dxStatusBarUnitStart() {
  if (unitUsers++ > 0) return;
  dxStatusBarRegisterProperties();
  RegisterClass(TdxStatusBarContainerControl::StaticClass());
  RegisterResourceStrings({&cxSStatusBarTextPanelStyle, &cxSStatusBarContainerPanelStyle,
                           &cxSStatusBarKeyboardStatePanelStyle, &cxSStatusBarStateIndicatorPanelStyle,
                           &cxSStatusBarCantDeleteAncestor});
  TcxRegisteredClasses& reg = StatusBarPanelStyleRegistry();
  reg.AddClass(TdxStatusBarTextPanelStyle::StaticClass(), LoadResString(cxSStatusBarTextPanelStyle));
  reg.AddClass(TdxStatusBarContainerPanelStyle::StaticClass(), LoadResString(cxSStatusBarContainerPanelStyle));
  reg.AddClass(TdxStatusBarKeyboardStatePanelStyle::StaticClass(), LoadResString(cxSStatusBarKeyboardStatePanelStyle));
  reg.AddClass(TdxStatusBarStateIndicatorPanelStyle::StaticClass(),
               LoadResString(cxSStatusBarStateIndicatorPanelStyle));
}

void dxStatusBarUnitStop() {
  // A stop without a start is ignored, so the count cannot go below 0.
  if (unitUsers == 0 || --unitUsers > 0) return;
  UnRegisterClass(TdxStatusBarContainerControl::StaticClass());
  delete registry;
  registry = nullptr;
}
