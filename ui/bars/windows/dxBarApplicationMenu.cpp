/*
 * Sizes, fills, shows and paints a popup window made of a column of entries, a side pane that
 * hosts a toolbar and a bottom row of buttons. Showing runs in a fixed order: links are filled
 * from the owning component, the handle is made, the layout is computed, and the pane is docked
 * into the rectangle just found. Layout travels through fields: CalcContentSize sets the pane
 * width, and CalcClientBounds turns it into the pane and button rectangles that button layout,
 * sub-menu placement and painting read. The pane's window passes clicks, accelerators and closing
 * on to the menu around it.
 */
#include "ui/bars/windows/dxBarApplicationMenu.h"

#include <algorithm>
#include <cmath>

#include "platform/classes/complist.h"
#include "platform/classes/strings.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

// Pascal's Round: a half goes to the even neighbour. Anything that is not a
// positive width (0, negative, NaN) is none, and no pane is wider than the
// widest any setting may ask for.
int32_t PaneWidthOf(double AValue) {
  // Written as a negated comparison because NaN fails every comparison: AValue <= 0 would let it
  // through to the conversion below.
  if (!(AValue > 0)) return 0;
  // The cap comes before the conversion, so a huge or infinite value does not reach the int32_t
  // cast, where it would be undefined. Below it, 2.5 gives 2 and 3.5 gives 4.
  if (AValue >= TdxBarApplicationMenuControl::MaxExtraPaneWidth) return TdxBarApplicationMenuControl::MaxExtraPaneWidth;
  return int32_t(std::nearbyint(AValue));
}

// Halves go to the even neighbour here too, under the default rounding mode: 3 at 1.5 is 4.5 and
// gives 4, 5 at 1.5 is 7.5 and gives 8.
int32_t RoundScaled(int32_t AValue, double AScale) { return int32_t(std::nearbyint(AValue * AScale)); }

// AMargins is four separate distances, not a rectangle. Nothing is clamped, so margins larger than
// R give a result whose right lies left of its left edge.
TRect Deflated(const TRect& R, const TRect& AMargins) {
  return TRect(R.Left + AMargins.Left, R.Top + AMargins.Top, R.Right - AMargins.Right, R.Bottom - AMargins.Bottom);
}

// The menu is filled every time it shows: an item already linked stays as it is.
bool HasLinkTo(TdxBarItemLinks* ALinks, TdxBarItem* AItem) {
  // Items are compared by pointer, so two items with equal captions still count as different.
  for (int32_t i = 0; i < ALinks->Count(); ++i)
    if (ALinks->GetItem(i)->GetItem() == AItem) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- bottom buttons

TdxBarApplicationMenuButton::TdxBarApplicationMenuButton(TCollection* ACollection)
    : TCollectionItem(ACollection),
      notifyList_(std::make_unique<TdxBarComponentList>()),
      internalList_(std::make_unique<TComponentList>(false)) {
  // A collection of another class, or one without a menu, leaves the internal item without an
  // owner; the destructor below then frees it.
  auto* buttons = dynamic_cast<TdxBarApplicationMenuButtons*>(ACollection);
  IdxBarApplicationMenu* menu = buttons ? buttons->ApplicationMenu() : nullptr;
  internalItem_ = new TdxBarApplicationMenuButtonItem(menu ? menu->GetOwnerComponent() : nullptr);
  // Hidden until Synchronize copies the visibility of an external button, so a button with no Item
  // takes no place in the row.
  internalItem_->SetVisible(ivNever);
  // The external button is looked up at the moment of the click, so SetItem needs no rewiring. Its
  // handler receives the external button as sender, not the internal one.
  internalItem_->OnClick = [this](TObject*) {
    if (externalItem_ && externalItem_->OnClick) externalItem_->OnClick(externalItem_);
  };
  // The list only watches: when the item's owner frees it first, the list
  // forgets it and the destructor leaves it alone.
  internalList_->Add(internalItem_);
  if (TdxBarDesignController* controller = DesignControllerInstance())
    controller->AddInternalItem(internalItem_, internalList_.get());
  notifyList_->OnListChanged = [this](TObject*, TComponent* AComponent, TcxItemNotification AAction) {
    ListChanged(AComponent, AAction);
  };
}

TdxBarApplicationMenuButton::~TdxBarApplicationMenuButton() {
  // The handler captures this, so it is cleared before the list goes: a change reported during the
  // list's destruction would otherwise run Synchronize on a half-destroyed button.
  notifyList_->OnListChanged = nullptr;
  notifyList_.reset();
  // Membership in internalList_ is the test of whether internalItem_ still points to a live
  // object; the pointer itself is not nulled. The same test guards Width, SetWidth and
  // Synchronize, and new code that touches the item needs it as well.
  if (internalList_->IndexOf(internalItem_) >= 0) {
    internalList_->Extract(internalItem_);
    delete internalItem_;
  }
}

// Copies the width and the reference to the external button. The mirrored properties are not
// copied from the source's internal item; they follow from the external button through SetItem.
void TdxBarApplicationMenuButton::Assign(TPersistent* Source) {
  if (auto* source = dynamic_cast<TdxBarApplicationMenuButton*>(Source)) {
    SetWidth(source->Width());
    SetItem(source->Item());
    return;
  }
  TCollectionItem::Assign(Source);
}

// The width is stored in the internal item and nowhere else, so it reads as 0 once that item has
// been freed.
int32_t TdxBarApplicationMenuButton::Width() const {
  return internalList_->IndexOf(internalItem_) >= 0 ? internalItem_->Width() : 0;
}

void TdxBarApplicationMenuButton::SetWidth(int32_t Value) {
  if (internalList_->IndexOf(internalItem_) >= 0) internalItem_->SetWidth(Value);
}

// Swaps the watched button inside one update of the list. externalItem_ is already the new value
// when EndUpdate runs, so a notification sent from there makes ListChanged mirror the new button,
// or reset the internal item when Value is null.
void TdxBarApplicationMenuButton::SetItem(TdxBarButton* Value) {
  if (externalItem_ == Value) return;
  notifyList_->BeginUpdate();
  if (externalItem_) notifyList_->Extract(externalItem_);
  if (Value) notifyList_->Add(Value);
  externalItem_ = Value;
  notifyList_->EndUpdate();
}

void TdxBarApplicationMenuButton::ListChanged(TComponent* AComponent, uint8_t AAction) {
  // A freed external button leaves the list as extracted.
  if ((AAction == inExtracted || AAction == inDeleted) && AComponent && AComponent == externalItem_)
    externalItem_ = nullptr;
  // Runs after the pointer has been cleared, so a removed external button leads to the reset
  // branch instead of a read from a dying object.
  Synchronize();
}

// Copies one way, from the external button to the internal one, and leaves the width alone because
// that belongs to the bottom row. A property that is mirrored above must also be reset below, or
// it would outlive its source.
void TdxBarApplicationMenuButton::Synchronize() {
  if (internalList_->IndexOf(internalItem_) < 0) return;
  TdxBarApplicationMenuButtonItem* item = internalItem_;
  if (TdxBarButton* source = externalItem_) {
    item->SetCaption(source->Caption());
    item->SetEnabled(source->Enabled());
    item->SetGlyph(source->Glyph());
    item->SetHint(source->Hint());
    item->SetImageIndex(source->ImageIndex());
    item->SetScreenTip(source->ScreenTip());
    item->SetVisible(source->Visible());
    return;
  }
  item->SetCaption("");
  item->SetEnabled(true);
  TBitmap none;
  item->SetGlyph(&none);
  item->SetHint("");
  item->SetImageIndex(-1);
  item->SetScreenTip(nullptr);
  item->SetVisible(ivNever);
}

// The menu pointer is borrowed, not owned. The constructor of a button reads it through
// ApplicationMenu() to find the owner of its internal item.
TdxBarApplicationMenuButtons::TdxBarApplicationMenuButtons(IdxBarApplicationMenu* AApplicationMenu)
    : TCollection(CollectionItemClassOf<TdxBarApplicationMenuButton>()), applicationMenu_(AApplicationMenu) {}

// Works in two passes, since the shift is known only after the last fitting button. With R from 0
// to 200 and widths 80, 60 and 70, the first two land at 0-80 and 86-146; the third would reach
// 222 and ends the pass. The shift is 200 - 146 = 54, giving 54-134 and 140-200.
void TdxBarApplicationMenuButtonItemLinks::LayoutButtons(const TRect& R) {
  // Covers hidden links as well, so a button that had a place in an earlier layout does not keep
  // its old rectangle. Calculate takes an empty rectangle to mean unplaced.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->SetItemRect(TRect());
  int32_t x = R.Left, lastRight = R.Left;
  bool placedAny = false;
  std::vector<TdxBarItemLink*> placed;
  for (int32_t i = 0; i < GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = VisibleItems(i);
    // The width comes from the control, so a visible link without one gets it here; a link that
    // still has none is passed over.
    if (!link->Control()) link->CreateControl();
    TdxBarItemControl* control = link->Control();
    if (!control) continue;
    const int32_t width = std::max(control->GetWidth(), 0);
    // A button that ends exactly on R.Right still fits.
    if (x + width > R.Right) break;
    link->SetItemRect(TRect(x, R.Top, x + width, R.Bottom));
    placed.push_back(link);
    placedAny = true;
    // Taken before the gap is added to x, so the row ends flush with R.Right and not 6 px short of
    // it.
    lastRight = x + width;
    x += width + ButtonGap;
  }
  if (!placedAny) return;
  const int32_t shift = R.Right - lastRight;
  for (TdxBarItemLink* link : placed) {
    TRect r = link->ItemRect();
    r.Offset(shift, 0);
    link->SetItemRect(r);
  }
}

// ---------------------------------------------------------------- view infos

TObject* TdxBarApplicationMenuControlViewInfo::Make(TObject* AOwner) {
  auto* bar = dynamic_cast<TCustomdxBarControl*>(AOwner);
  return bar ? new TdxBarApplicationMenuControlViewInfo(bar) : nullptr;
}

// The inherited pass collects the entries of the column, then the bottom buttons are appended with
// the rectangles that LayoutButtons stored in their links. Buttons that got no place are left out.
void TdxBarApplicationMenuControlViewInfo::Calculate() {
  TdxBarSubMenuControlViewInfo::Calculate();
  auto* menu = dynamic_cast<TdxBarApplicationMenuControl*>(BarControl());
  TdxBarItemLinks* buttons = menu ? menu->GetButtonLinks() : nullptr;
  // Without a single entry in the column nothing is appended, even if buttons have been placed.
  if (!buttons || ItemControlInfoCount() == 0) return;
  for (int32_t i = 0; i < buttons->Count(); ++i) {
    TdxBarItemLink* link = buttons->GetItem(i);
    TdxBarItemControl* control = link->Control();
    if (!control || link->ItemRect().IsEmpty()) continue;
    AppendItemControlInfo(control->ViewInfo());
    control->ViewInfo()->SetBounds(link->ItemRect());
  }
}

TObject* TdxBarExtraPaneControlViewInfo::Make(TObject* AOwner) {
  auto* bar = dynamic_cast<TCustomdxBarControl*>(AOwner);
  return bar ? new TdxBarExtraPaneControlViewInfo(bar) : nullptr;
}

// The strip lies directly above the entry, outside its rectangle: with an entry top of 40 and a
// separator size of 5 it covers 35 to 40.
void TdxBarExtraPaneControlViewInfo::CalcSeparator(TdxBarItemLink* ALink) {
  TCustomdxBarControl* window = BarControl();
  if (!window || !ALink) return;
  const TRect r = ALink->ItemRect();
  const int32_t s = window->GetSeparatorSize();
  AppendSeparator(TRect(r.Left, r.Top - s, r.Right, r.Top), 0, ALink->Control());
}

// ---------------------------------------------------------------- the extra pane

TdxBarExtraPaneDockControl::TdxBarExtraPaneDockControl(TComponent* AOwner) : TdxBarDockControl(AOwner) {
  SetAllowDocking(false);
}

// Names the window class for bars docked here, which is how the hidden toolbar gets a window that
// knows about the menu.
TClass TdxBarExtraPaneDockControl::GetBarControlClass() { return TdxBarExtraPaneControl::StaticClass(); }

TClass TdxBarExtraPaneDockControl::GetAccessibilityHelperClass() {
  return TdxBarExtraPaneDockControlAccessibilityHelper::StaticClass();
}

// Looks at the first column of the first row and nothing else, as the site is meant for one bar.
// An empty site is left alone.
void TdxBarExtraPaneDockControl::ArrangeRows() {
  TdxDockRow* row = GetRowCount() > 0 ? GetRow(0) : nullptr;
  TdxDockCol* col = row && row->GetColCount() > 0 ? row->GetCol(0) : nullptr;
  TdxBarControl* window = col ? col->BarControl() : nullptr;
  if (!window) return;
  const TRect client = ClientRect();
  // Stops here when the bounds already match, which saves a move and a repaint.
  if (window->BoundsRect() == client) return;
  if (window->HandleAllocated()) {
    // An existing window is moved without being activated or changing its place in the z-order, so
    // the menu keeps its state; the message after it repaints the non-client part at once.
    win::SetWindowPos(window->Handle(), nullptr, client.Left, client.Top, client.Width(), client.Height(),
                      win::SWP_NOACTIVATE | win::SWP_NOZORDER);
    win::SendMessage(window->Handle(), win::WM_NCPAINT, 0, 0);
  } else {
    window->SetBounds(client.Left, client.Top, client.Width(), client.Height());
  }
}

// Walks from the bar to its dock site and on to that site's parent, checking each step, since the
// bar may be undocked. The result is looked up afresh on each call and can change with docking.
TdxBarApplicationMenuControl* TdxBarExtraPaneControl::GetApplicationMenu() const {
  TdxBar* bar = Bar();
  TdxDockControl* dock = bar ? bar->GetDockControl() : nullptr;
  return dock ? dynamic_cast<TdxBarApplicationMenuControl*>(dock->Parent()) : nullptr;
}

TdxBarExtraPaneControl::~TdxBarExtraPaneControl() {
  // Must happen in this destructor: once it has finished, virtual calls no longer reach this
  // class's DoDestroyControls and the expanded entries would not be collapsed.
  if (controlsExist_) DestroyControls();
}

// Controls are made first because the layout that follows works on them.
void TdxBarExtraPaneControl::Recalculate() {
  if (!controlsExist_) CreateControls();
  TdxBarControl::Recalculate();
  CalcLayout(1, 0);
}

void TdxBarExtraPaneControl::CalcClientBounds() {
  TdxBarControl::CalcClientBounds();
  TRect r = LayoutRect();
  // Keeps 2 px free at the left. The clamp matters for a pane narrower than that: at a width of 1
  // the rectangle becomes empty instead of inverted.
  r.Left = std::min(r.Left + 2, r.Right);
  SetLayoutRect(r);
}

// The flag is set first, so a Recalculate reached from inside the expansion would not create the
// controls a second time. Expansion precedes the inherited call so that the entries it yields get
// controls too.
void TdxBarExtraPaneControl::DoCreateControls() {
  controlsExist_ = true;
  if (!IsCustomizing()) ExpandContainerItems();
  TdxBarControl::DoCreateControls();
}

// Undoes DoCreateControls in reverse: controls go while their expanded entries still exist, then
// the entries are collapsed, and the flag drops last.
void TdxBarExtraPaneControl::DoDestroyControls() {
  TdxBarControl::DoDestroyControls();
  if (!IsCustomizing()) CollapseContainerItems();
  controlsExist_ = false;
}

// The pane counts as active along with its menu, so working in the column does not make the pane
// inactive.
bool TdxBarExtraPaneControl::IsInActiveChain() {
  if (TdxBarControl::IsInActiveChain()) return true;
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  return menu && menu->IsInActiveChain();
}

// This and the overrides below follow one pattern: the menu answers when the pane is docked in
// one, and the inherited version serves a pane without a menu.
uint16_t TdxBarExtraPaneControl::GetBehaviorFlags() {
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  return menu ? menu->GetBehaviorFlags() : TdxBarControl::GetBehaviorFlags();
}

TdxBarPainter* TdxBarExtraPaneControl::GetPainter() {
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  return menu ? menu->GetPainter() : TdxBarControl::GetPainter();
}

// Handing the search to the menu makes column, pane and buttons one sequence, so an accelerator
// shared between them is found whichever window has the key.
TdxBarItemLink* TdxBarExtraPaneControl::FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother,
                                                       TdxBarItemLink* AAfter) {
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  return menu ? menu->FindAccelLinkEx(AKey, AShift, AAnother, AAfter)
              : TdxBarControl::FindAccelLinkEx(AKey, AShift, AAnother, AAfter);
}

void TdxBarExtraPaneControl::CloseThisLevel() {
  if (TdxBarApplicationMenuControl* menu = GetApplicationMenu()) menu->CloseThisLevel();
  else TdxBarControl::CloseThisLevel();
}

void TdxBarExtraPaneControl::SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly) {
  if (TdxBarApplicationMenuControl* menu = GetApplicationMenu()) menu->SelectAndClick(AControl, ASelectOnly);
  else TdxBarControl::SelectAndClick(AControl, ASelectOnly);
}

bool TdxBarExtraPaneControl::CustomizingPopupOnButton(bool ADown) {
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  return menu ? menu->CustomizingPopupOnButton(ADown) : TdxBarControl::CustomizingPopupOnButton(ADown);
}

void TdxBarExtraPaneControl::ItemClicked(TdxBarItemControl* AControl) {
  if (TdxBarApplicationMenuControl* menu = GetApplicationMenu()) menu->ItemClicked(AControl);
  else TdxBarControl::ItemClicked(AControl);
}

void TdxBarExtraPaneControl::ShowCustomizingPopup(TdxBarItemControl* AControl) {
  if (TdxBarApplicationMenuControl* menu = GetApplicationMenu()) menu->ShowCustomizingPopup(AControl);
  else TdxBarControl::ShowCustomizingPopup(AControl);
}

// The menu is fetched before the inherited hide, which may change the docking that
// GetApplicationMenu relies on. The scoped link watches the menu, not this window, so Hide is not
// called on a menu freed in the meantime.
void TdxBarExtraPaneControl::DoHide() {
  TdxBarApplicationMenuControl* menu = GetApplicationMenu();
  TcxScopedObjectLink self(menu);
  TdxBarControl::DoHide();
  if (menu && self.Alive()) menu->Hide();
}

// Horizontal lines go to the painter as captions; vertical ones, and calls made while there is no
// canvas, keep the inherited drawing.
void TdxBarExtraPaneControl::DrawSeparator(const TRect& R, bool AHorizontal) {
  TcxCanvas* canvas = GetCanvas();
  if (!AHorizontal || !canvas) {
    TdxBarControl::DrawSeparator(R, AHorizontal);
    return;
  }
  GetPainter()->ExtraPaneDrawCaption(this, canvas->Handle(), R, GetBackgroundBrush());
}

// A brush passed by the caller takes precedence; the window's own background brush fills in when
// it is null.
void TdxBarExtraPaneControl::DrawBackground(win::HDC DC, const TRect& R, bool, TColor, win::HBRUSH ABrush) {
  GetPainter()->ExtraPaneFillBackground(this, DC, R, GetBackgroundBitmap(), ABrush ? ABrush : GetBackgroundBrush());
}

void TdxBarExtraPaneControl::Dispatch(TMessage& m) {
  // No frame: the whole window is client area.
  if (m.Msg == win::WM_NCCALCSIZE && m.WParam != 0) {
    // For a nonzero WParam, Windows reads a result of 0 as leaving the proposed window rectangle
    // unchanged, and uses it as the client area.
    m.Result = 0;
    return;
  }
  TdxBarControl::Dispatch(m);
}

// ---------------------------------------------------------------- the menu window

TdxBarApplicationMenuControl::TdxBarApplicationMenuControl(TComponent* ABarManager)
    : TdxBarSubMenuControl(ABarManager) {
  TdxBarManager* m = GetBarManager();
  // While customizing, or without a manager, neither dock site nor bar is made. Both pointers stay
  // null then, which is why their users test them.
  if (m && !m->IsCustomizing()) {
    extraPaneDock_ = new TdxBarExtraPaneDockControl(Owner());
    extraPaneDock_->SetAlign(dalNone);
    extraPaneDock_->SetBarManager(m);
    extraPaneDock_->SetParent(this);
    // Asks for word of the site's destruction, on which Notification nulls the pointer; the bar
    // gets the same below. Without it the destructor could delete an object the manager had
    // already freed.
    extraPaneDock_->FreeNotification(this);
    m->BeginBarsUpdate();
    // Declared right after BeginBarsUpdate so the update is closed on leaving the block, even by
    // an exception.
    TScopeExit end([m] { m->EndBarsUpdate(); });
    extraPaneBar_ = m->Bars()->Add();
    extraPaneBar_->SetAllowQuickCustomizing(false);
    extraPaneBar_->SetAllowCustomizing(false);
    // The set is a bit mask; this one has the single member dsNone.
    extraPaneBar_->SetNotDocking(TdxBarDockingStyles(1u << dsNone));
    extraPaneBar_->SetHidden(true);
    extraPaneBar_->SetFont(Font());
    extraPaneBar_->SetUseOwnFont(false);
    extraPaneBar_->FreeNotification(this);
  }
  buttonLinks_ = std::make_unique<TdxBarApplicationMenuButtonItemLinks>(m, nullptr);
  buttonLinks_->BarControl = this;
}

TdxBarApplicationMenuControl::~TdxBarApplicationMenuControl() {
  // The links would free their window, which is this one.
  if (buttonLinks_) {
    // Controls are destroyed while this window and the links are both still whole; the links
    // themselves go afterwards.
    for (int32_t i = 0; i < buttonLinks_->Count(); ++i) buttonLinks_->GetItem(i)->DestroyControl();
    buttonLinks_->BarControl = nullptr;
  }
  buttonLinks_.reset();
  if (accelLinks_) accelLinks_->BarControl = nullptr;
  accelLinks_.reset();
  // Deleting null does nothing, so this also holds when the manager freed the bar or site earlier.
  // The bar goes before the site it is docked in.
  delete extraPaneBar_;
  extraPaneBar_ = nullptr;
  delete extraPaneDock_;
  extraPaneDock_ = nullptr;
}

void TdxBarApplicationMenuControl::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarSubMenuControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == extraPaneBar_) extraPaneBar_ = nullptr;
  if (AComponent == extraPaneDock_) extraPaneDock_ = nullptr;
}

// The cast crosses from the owner's component class to the interface, so it gives null for links
// owned by something that is not an application menu. Callers must expect that.
IdxBarApplicationMenu* TdxBarApplicationMenuControl::ApplicationMenu() const {
  TdxBarItemLinks* links = ItemLinks();
  return links ? dynamic_cast<IdxBarApplicationMenu*>(links->Owner()) : nullptr;
}

TdxBarItemLinks* TdxBarApplicationMenuControl::GetExtraPaneLinks() {
  return !IsCustomizing() && extraPaneBar_ ? extraPaneBar_->GetItemLinks() : nullptr;
}

TdxBarItemLinks* TdxBarApplicationMenuControl::GetButtonLinks() { return buttonLinks_.get(); }

TdxDockControl* TdxBarApplicationMenuControl::GetExtraPaneDockControl() { return extraPaneDock_; }

// Settles the pane width and adds it to the column's width. A nonzero fixed width is used first,
// scaled by the entry height: 200 with entries 33 high and a minimum of 22 gives 300. With a fixed
// width of 0 the ratio decides: 1.5 of a 100 px column gives 150.
void TdxBarApplicationMenuControl::CalcContentSize(TSize& ASize) {
  TdxBarSubMenuControl::CalcContentSize(ASize);
  // An empty column counts as 100 px wide, which also gives the ratio something to multiply.
  if (ASize.cx == 0) ASize.cx = 100;
  // Reset before the early return, so a width from an earlier pass does not reach
  // CalcClientBounds.
  extraPaneWidth_ = 0;
  IdxBarApplicationMenu* menu = ApplicationMenu();
  if (IsCustomizing() || !menu) return;
  const int32_t width = menu->GetExtraPaneWidth();
  if (width != 0) {
    // MulDiv: a half rounds away from zero; computed wide, so no setting overflows.
    const int32_t minHeight = Painter()->SubMenuItemMinHeight();
    // A negative setting also comes through this branch, and PaneWidthOf turns it into no pane.
    // The test on minHeight prevents a division by zero.
    extraPaneWidth_ = minHeight > 0 ? PaneWidthOf(std::round(double(width) * ItemHeight() / minHeight)) : 0;
  } else {
    extraPaneWidth_ = PaneWidthOf(menu->GetExtraPaneWidthRatio() * ASize.cx);
  }
  ASize.cx += extraPaneWidth_;
}

// Divides the area in two steps: the button row is taken below the full layout rectangle, then the
// pane is cut from its right part. With a layout from 0 to 300 and a pane width of 120, the column
// gets 0-180 and the pane 180-300.
void TdxBarApplicationMenuControl::CalcClientBounds() {
  TdxBarSubMenuControl::CalcClientBounds();
  TRect layout = LayoutRect();
  const TRect inner = Deflated(ClientRect(), Painter()->SubMenuClientMargins(this));
  // Uses the layout width from before the pane is cut off, so the buttons can run under column and
  // pane alike.
  buttonsRect_ = TRect(layout.Left, layout.Bottom + 4, layout.Right + 1, inner.Bottom - 1);
  // Without room below the layout the row gets height 0 instead of a negative one.
  if (buttonsRect_.Bottom < buttonsRect_.Top) buttonsRect_.Bottom = buttonsRect_.Top;
  if (IsCustomizing()) {
    extraPaneRect_ = TRect();
    return;
  }
  extraPaneRect_ = layout;
  // A pane wider than the layout takes the whole of it and leaves the column empty, not inverted.
  layout.Right = std::max(layout.Right - extraPaneWidth_, layout.Left);
  extraPaneRect_.Left = layout.Right;
  SetLayoutRect(layout);
}

void TdxBarApplicationMenuControl::CalcLayout(int32_t AKind, int32_t AStartIndex) {
  TdxBarSubMenuControl::CalcLayout(AKind, AStartIndex);
  // Places the buttons in the rectangle CalcClientBounds last stored.
  if (buttonLinks_) buttonLinks_->LayoutButtons(buttonsRect_);
}

// Only the painter's extra margins are scaled here; the inherited ones are added as they come. A
// scale that is not positive counts as 1.
TRect TdxBarApplicationMenuControl::GetClientMargins() {
  const TRect base = TdxBarSubMenuControl::GetClientMargins();
  const TRect extra = Painter()->AppMenuMargins();
  const double s = ScaleFactor() > 0 ? ScaleFactor() : 1.0;
  return TRect(base.Left + RoundScaled(extra.Left, s), base.Top + RoundScaled(extra.Top, s),
               base.Right + RoundScaled(extra.Right, s), base.Bottom + RoundScaled(extra.Bottom, s));
}

bool TdxBarApplicationMenuControl::GetPopupPlacementRect(TRect& R) {
  // Without a pane to cover, a sub-menu is placed as any other.
  if (IsCustomizing() || extraPaneRect_.IsEmpty()) return false;
  // The pane's rectangle is in client coordinates, while the caller gets it in screen coordinates.
  // R is left untouched when the method returns false.
  const TPoint topLeft = ClientToScreen(extraPaneRect_.TopLeft());
  R = TRect(topLeft.X, topLeft.Y, topLeft.X + extraPaneRect_.Width(), topLeft.Y + extraPaneRect_.Height());
  return true;
}

// The two halves differ: button links are only added to, so repeated showing makes no duplicates,
// while the list's strings are cleared and rebuilt from the current entries.
void TdxBarApplicationMenuControl::FillButtonsAndPane() {
  IdxBarApplicationMenu* menu = ApplicationMenu();
  if (!menu) return;
  if (TdxBarApplicationMenuButtons* buttons = menu->GetButtons()) {
    for (int32_t i = 0; i < buttons->Count(); ++i) {
      TdxBarApplicationMenuButtonItem* item = buttons->GetItem(i)->InternalItem();
      if (!HasLinkTo(buttonLinks_.get(), item)) buttonLinks_->AddExistingItem(item);
    }
  }
  TdxBarExtraPaneListItem* list = menu->GetExtraPaneListItem();
  if (!list || !extraPaneBar_) return;
  TStrings* strings = list->Items();
  strings->BeginUpdate();
  // Runs at the end of the method, so the list is already linked to the toolbar when its strings
  // leave the update.
  TScopeExit end([strings] { strings->EndUpdate(); });
  strings->Clear();
  // Null entries are skipped, so a position in the strings can differ from the entry's index. The
  // entry stored beside its text is the reliable way back.
  for (int32_t i = 0; i < menu->GetExtraPaneItemCount(); ++i)
    if (TdxBarExtraPaneEntry* entry = menu->GetExtraPaneItem(i)) strings->AddObject(entry->DisplayText, entry);
  TdxBarItemLinks* paneLinks = extraPaneBar_->GetItemLinks();
  if (!HasLinkTo(paneLinks, list)) paneLinks->AddExistingItem(list);
}

// Needs extraPaneRect_ from a finished layout and the list from FillButtonsAndPane. Does nothing
// when either the bar or the site is gone.
void TdxBarApplicationMenuControl::ShowExtraPane() {
  if (!extraPaneBar_ || !extraPaneDock_) return;
  extraPaneBar_->SetDockControl(extraPaneDock_);
  extraPaneBar_->SetBorderStyle(bbsNone);
  extraPaneBar_->SetVisible(true);
  extraPaneDock_->SetBounds(extraPaneRect_.Left, extraPaneRect_.Top, extraPaneRect_.Width(), extraPaneRect_.Height());
  // A menu window is no form: nothing makes the windows of its children when
  // it shows, and without them the pane shows and takes nothing.
  if (HandleAllocated()) {
    // The site's handle comes first because the toolbar window is its child.
    extraPaneDock_->HandleNeeded();
    if (TCustomdxBarControl* paneWindow = extraPaneBar_->GetControl()) {
      paneWindow->HandleNeeded();
      // Shows the toolbar without activating it, so the menu does not lose activation to its own
      // pane.
      if (paneWindow->HandleAllocated()) win::ShowWindow(paneWindow->Handle(), win::SW_SHOWNA);
      paneWindow->Recalculate();
    }
  }
  // Position, size, z-order and activation are all held by the flags; the call just makes the site
  // visible.
  if (extraPaneDock_->HandleAllocated())
    win::SetWindowPos(extraPaneDock_->Handle(), nullptr, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_NOZORDER | win::SWP_SHOWWINDOW);
}

// The order matters: filling comes before the layout that measures the links, and the pane is
// shown after Recalculate has set its rectangle. The scoped link is tested after the handle is
// made and again before the inherited call, as those steps may end with this window destroyed.
void TdxBarApplicationMenuControl::ShowWindowNow() {
  TcxScopedObjectLink self(this);
  if (!IsCustomizing()) FillButtonsAndPane();
  HandleNeeded();
  if (!self.Alive() || !HandleAllocated()) return;
  Recalculate();
  if (!IsCustomizing()) ShowExtraPane();
  if (self.Alive()) TdxBarSubMenuControl::ShowWindowNow();
}

void TdxBarApplicationMenuControl::PaintContents() {
  TdxBarSubMenuControl::PaintContents();
  PaintFrame();
}

void TdxBarApplicationMenuControl::FillBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor,
                                                  win::HBRUSH ABrush) {
  TdxBarSubMenuControl::FillBackground(DC, R, AFlag, AColor, ABrush);
  // Follows the inherited fill, which would otherwise cover the frame.
  PaintFrame();
}

void TdxBarApplicationMenuControl::DrawBorder(win::HDC DC, const TRect& R) {
  Painter()->AppMenuDrawBorder(this, DC, R);
}

void TdxBarApplicationMenuControl::PaintFrame() {
  TcxCanvas* canvas = GetCanvas();
  if (!canvas) return;
  TRect r;
  // The area handed to the painter joins column, pane and owner bar rectangle, while the button
  // row goes along separately.
  UnionRect(r, LayoutRect(), extraPaneRect_);
  UnionRect(r, r, GetOwnerBarRect());
  const TRect inner = Deflated(ClientRect(), Painter()->SubMenuClientMargins(this));
  win::HDC dc = canvas->Handle();
  // The clip keeps the painter inside the client margins; saving and restoring the context stops
  // it from limiting later drawing on the same canvas.
  const int32_t saved = win::SaveDC(dc);
  win::IntersectClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
  Painter()->AppMenuFillBackground(this, dc, r, buttonsRect_, GetBackgroundBrush());
  win::RestoreDC(dc, saved);
}

// ---------------------------------------------------------------- accelerators and selection

TdxBarItemLinks* TdxBarApplicationMenuControl::GetAccelLinks() {
  if (!accelLinks_) accelLinks_ = std::make_unique<TdxBarSubMenuControlItemLinks>(GetBarManager(), nullptr);
  return accelLinks_.get();
}

// Starts from scratch for each search, so changes in the three sources are picked up. Earlier
// copies are gone afterwards: a copy must not be kept across a call, and AccelCopyOf has to run
// after it.
void TdxBarApplicationMenuControl::RebuildAccelLinks() {
  TdxBarItemLinks* copies = GetAccelLinks();
  copies->BeginUpdate();
  TScopeExit end([copies] { copies->EndUpdate(); });
  copies->Clear();
  // The order here is the search order. The cast gives the three elements the single type a braced
  // list needs.
  for (TdxBarItemLinks* source : {ItemLinks(), GetExtraPaneLinks(), static_cast<TdxBarItemLinks*>(buttonLinks_.get())}) {
    if (!source) continue;
    for (int32_t i = 0; i < source->Count(); ++i) {
      TdxBarItemLink* original = source->GetItem(i);
      TdxBarItemLink* copy = copies->Add();
      copy->Assign(original);
      // The way back from a copy to the link that callers know; set after Assign so that it holds
      // whatever Assign does.
      copy->Data = original;
    }
  }
}

TdxBarItemLink* TdxBarApplicationMenuControl::AccelCopyOf(TdxBarItemLink* ALink) {
  if (!ALink || !accelLinks_) return nullptr;
  for (int32_t i = 0; i < accelLinks_->Count(); ++i)
    if (accelLinks_->GetItem(i)->Data == ALink) return accelLinks_->GetItem(i);
  return nullptr;
}

// Translates both ways: AAfter is an original link and is turned into its copy for the search, and
// the match is turned back into its original.
TdxBarItemLink* TdxBarApplicationMenuControl::FindAccelLink(win::WORD AKey, TShiftState AShift,
                                                           TdxBarItemLink* AAfter) {
  RebuildAccelLinks();
  TdxBarItemLink* found = GetAccelLinks()->FindLinkByAccelerator(AKey, AShift, AccelCopyOf(AAfter));
  return found ? static_cast<TdxBarItemLink*>(found->Data) : nullptr;
}

TdxBarItemLink* TdxBarApplicationMenuControl::FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother,
                                                             TdxBarItemLink* AAfter) {
  AAnother = false;
  RebuildAccelLinks();
  TdxBarItemLinks* copies = GetAccelLinks();
  TdxBarItemLink* found = copies->FindLinkByAccelerator(AKey, AShift, AccelCopyOf(AAfter));
  // A disabled match gives null and leaves AAnother false. A link without an item passes this
  // test.
  if (!found || (found->GetItem() && !found->GetItem()->Enabled())) return nullptr;
  TdxBarItemLink* next = copies->FindLinkByAccelerator(AKey, AShift, found);
  // Comparing with found covers a search that comes round to the same link, which does not count
  // as another match.
  AAnother = next && next != found;
  return static_cast<TdxBarItemLink*>(found->Data);
}

// Moves the selection to AControl and, unless ASelectOnly is set, clicks it by way of the
// keyboard. The old selection is released first and is told which helper takes over.
void TdxBarApplicationMenuControl::SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly) {
  if (!AControl) return;
  IdxBarAccessibilityHelper* helper = AControl->GetIAccessibilityHelper();
  if (TdxBarNavigationController* nav = NavigationControllerInstance()) {
    if (IdxBarAccessibilityHelper* selected = nav->GetSelectedObject(); selected && selected != helper)
      selected->Unselect(helper);
  }
  if (helper) helper->Select(false);
  if (ASelectOnly) return;
  TCustomdxBarControl* window = AControl->Parent();
  // The key goes to the control's own parent window, which for an entry of the pane is the toolbar
  // and not this menu. SendMessage returns after the key has been handled.
  if (window && window->HandleAllocated()) win::SendMessage(window->Handle(), win::WM_KEYDOWN, win::VK_RETURN, 0);
}

// Controls with a paint type other than ptMenu are ignored, as is null.
void TdxBarApplicationMenuControl::MakeItemVisible(TdxBarItemControl* AControl) {
  if (AControl && AControl->GetPaintType() == ptMenu) TdxBarSubMenuControl::MakeItemVisible(AControl);
}

// Looks in the column and the bottom row; controls of the pane are not searched, as they sit in
// the toolbar's own window.
bool TdxBarApplicationMenuControl::OwnsItemControl(TdxBarItemControl* AControl) {
  if (!AControl) return false;
  if (ItemLinks() && ItemLinks()->HasControl(AControl)) return true;
  return buttonLinks_ && buttonLinks_->HasControl(AControl);
}

TClass TdxBarApplicationMenuControl::GetAccessibilityHelperClass() {
  return TdxBarApplicationMenuControlAccessibilityHelper::StaticClass();
}

void TdxBarApplicationMenuControl::DoDestroyControls() {
  TdxBarSubMenuControl::DoDestroyControls();
  if (!buttonLinks_) return;
  // The links stay and lose just their controls; LayoutButtons makes new ones when it next runs.
  for (int32_t i = 0; i < buttonLinks_->Count(); ++i) buttonLinks_->GetItem(i)->DestroyControl();
}
