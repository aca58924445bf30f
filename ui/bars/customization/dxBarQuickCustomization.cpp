/*
 * Lets the user show and hide a toolbar's buttons from a check list. When the sub-menu opens,
 * DoPopup empties it and FillQuickCustomizeList adds one entry per toolbar button, all served by a
 * single TdxBarQuickCustItem, with the toolbar's link kept in each entry's Data. The entry
 * controls read captions, pictures and the check state through RepresentedLink, which trusts that
 * pointer only while the source bar still holds it. A click flips the link's visibility and
 * refreshes the quick window. TdxBarQuickControl is that window, with a timer that hides it once
 * the selection has moved elsewhere.
 */
#include "ui/bars/customization/dxBarQuickCustomization.h"

#include "platform/rtl/exceptions.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/cxGraphics.h"

// ---------------------------------------------------------------- the check entries

void TdxBarQuickCustItem::SetSourceBar(TdxBar* ABar) {
  if (sourceBar_ == ABar) return;
  if (sourceBar_) sourceBar_->RemoveFreeNotification(this);
  sourceBar_ = ABar;
  if (sourceBar_) sourceBar_->FreeNotification(this);
}

void TdxBarQuickCustItem::Notification(TComponent* AComponent, TOperation Operation) {
  TdxBarButton::Notification(AComponent, Operation);
  // With the bar gone, RepresentedLink answers null for each entry, so the controls fall back to
  // empty values instead of following links that died with the bar.
  if (Operation == opRemove && AComponent == sourceBar_) sourceBar_ = nullptr;
}

TdxBarItemLink* TdxBarQuickCustItem::RepresentedLink(TdxBarItemLink* AEntry) const {
  if (!AEntry || !sourceBar_) return nullptr;
  // Data may name a link the bar has freed since: only a link it still holds counts.
  auto* represented = static_cast<TdxBarItemLink*>(AEntry->Data);
  TdxBarItemLinks* links = sourceBar_->GetItemLinks();
  return links && links->IndexOf(represented) >= 0 ? represented : nullptr;
}

void TdxBarQuickCustItem::Click() {
  // Taken before the inherited click, whose handlers may change ClickItemLink or destroy this
  // item; hence also the Alive() test before a member is used again.
  TdxBarItemLink* entry = ClickItemLink;
  TcxScopedObjectLink self(this);
  TdxBarButton::Click();
  if (!self.Alive()) return;
  TdxBarItemLink* represented = RepresentedLink(entry);
  if (!represented) return;
  represented->SetVisible(!represented->Visible());
  // The bar's layout changed: the quick window's copies of its hidden buttons follow.
  if (!self.Alive() || RepresentedLink(entry) != represented) return;
  TdxBarItemLinks* shownIn = represented->GetOwnerLinks();
  auto* toolbar = shownIn ? dynamic_cast<TdxBarControl*>(shownIn->BarControl) : nullptr;
  if (toolbar && IsLiveBarControl(toolbar)) toolbar->RefreshQuickPopup();
}

// The square at the left is the check box: a tick while the button shows.
// The button's picture belongs to the menu entry after it, once.
void TdxCustomQuickCustItemControl::Draw(const TRect& ARect, TdxBarPaintType AFlag) {
  TdxBarPainter* painter = GetPainter();
  TCustomdxBarControl* bar = Parent();
  TdxBarButtonLikeControlDrawParams* params = ButtonDrawParams();
  TcxCanvas* canvas = params ? params->Canvas : nullptr;
  if (!painter || !bar || !canvas || !canvas->Handle()) {
    TdxBarButtonControl::Draw(ARect, AFlag);
    return;
  }
  TRect square = ARect;
  // split is the x where the check column ends. For an entry from 0 to 200 and a split of 22, the
  // inherited drawing covers 22 to 200 and the background fill below covers 0 to 22.
  const int32_t split = painter->QuickCustButtonRect(square);
  TdxBarButtonControl::Draw(TRect(split, ARect.Top, ARect.Right, ARect.Bottom), AFlag);
  const TRect box(ARect.Left, ARect.Top, split, ARect.Bottom);
  bar->DrawBackground(canvas->Handle(), box, false, clNone, bar->GetBackgroundBrush());
  const bool checked = IsChecked();
  if (checked) {
    // The painter ticks a menu entry that is down.
    const bool down = params->Down;
    // Down is borrowed for the tick and then put back, since QuickCustDrawButton receives the same
    // params afterwards.
    params->Down = true;
    painter->ItemDrawCheck(params, square);
    params->Down = down;
  }
  painter->QuickCustDrawButton(params, square, checked);
}

int32_t TdxCustomQuickCustItemControl::GetWidth() { return TdxBarButtonControl::GetWidth() + GetHeight(); }

// Null when the entry's item is of another class or its link is gone. The getters below ask anew
// on each call and then fall back to the inherited caption, an empty hint, no picture, index -1
// and unchecked.
TdxBarItemLink* TdxBarQuickCustItemControl::Represented() const {
  auto* item = dynamic_cast<TdxBarQuickCustItem*>(GetItem());
  return item ? item->RepresentedLink(ItemLink()) : nullptr;
}

std::string TdxBarQuickCustItemControl::GetCaption() const {
  TdxBarItemLink* r = Represented();
  return r ? r->GetCaption() : TdxCustomQuickCustItemControl::GetCaption();
}
std::string TdxBarQuickCustItemControl::GetHint() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->Hint() : std::string();
}
TShortCut TdxBarQuickCustItemControl::GetShortCut() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->ShortCut() : TShortCut(0);
}
TBitmap* TdxBarQuickCustItemControl::GetGlyph() const {
  TdxBarItemLink* r = Represented();
  return r ? r->GetGlyph() : nullptr;
}
TBitmap* TdxBarQuickCustItemControl::GetLargeGlyph() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->LargeGlyph() : nullptr;
}
int32_t TdxBarQuickCustItemControl::GetImageIndex() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->ImageIndex() : -1;
}
int32_t TdxBarQuickCustItemControl::GetLargeImageIndex() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->LargeImageIndex() : -1;
}
TCustomImageList* TdxBarQuickCustItemControl::GetSmallImages() const {
  TdxBarItemLink* r = Represented();
  return r && r->GetItem() ? r->GetItem()->GetImages() : nullptr;
}
bool TdxBarQuickCustItemControl::IsChecked() {
  TdxBarItemLink* r = Represented();
  return r && r->Visible();
}

void TdxBarQuickCustItemControl::ControlClick(bool AByMouse) {
  TcxScopedObjectLink self(this);
  TdxCustomQuickCustItemControl::ControlClick(AByMouse);
  // The menu stays open: the check follows the button's new state.
  if (self.Alive()) Invalidate();
}

int32_t TdxBarQuickCustExtButtonControl::GetItemIndent() {
  return TdxCustomQuickCustItemControl::GetItemIndent() + GetHeight();
}

// ---------------------------------------------------------------- "&Add or Remove Buttons"

TdxBarQuickAccessItem::TdxBarQuickAccessItem(TComponent* AOwner) : TdxBarSubItem(AOwner) {
  ItemLinks()->Internal = true;
}

TdxBarSubMenuControl* TdxBarQuickAccessItem::CreateSubMenuWindow() {
  TdxBarItemLink* click = ClickItemLink;
  TdxBarManager* owner = click && click->GetBarManager() ? click->GetBarManager() : BarManager();
  auto* menu = new TdxBarQuickAccessSubControl(owner);
  if (click)
    if (TCustomdxBarControl* bar = click->GetBarControl(); bar && bar->HandleAllocated()) menu->OwnerWindow = bar->Handle();
  return menu;
}

void TdxBarQuickAccessItem::DoPopup() {
  TdxBarItemLinks* links = ItemLinks();
  // The entries of the last opening go with their items.
  while (links->Count() > 0) {
    TdxBarItemLink* link = links->GetItem(links->Count() - 1);
    TdxBarItem* item = link->GetItem();
    if (item && item != this) delete item;
    // Deleting an item can take its links along, so link may already be freed and is only compared
    // by address. If it is still the last one, it is deleted itself; without that, a link with no
    // item, or with this item, would keep the loop from ending.
    if (links->Count() > 0 && links->GetItem(links->Count() - 1) == link) delete link;
  }
  // The list is filled before the inherited call, so whatever runs there finds the new entries.
  // With no live toolbar it stays empty.
  if (Toolbar && IsLiveBarControl(Toolbar)) Toolbar->FillQuickCustomizeList(links);
  TdxBarSubItem::DoPopup();
}

void TdxBarControl::FillQuickCustomizeList(TdxBarItemLinks* ALinks) {
  TdxBarDesignController* c = DesignControllerInstance();
  TdxBarManager* m = GetBarManager();
  TdxBar* bar = Bar();
  TdxBarItemLinks* source = ItemLinks();
  if (!c || !m || !bar || !ALinks || !source) return;
  auto* check = new TdxBarQuickCustItem(m);
  check->SetBarManager(m);
  check->SetSourceBar(bar);
  // Handing the item to the controller puts it among the internal items, which ClearInternalItems
  // removes when the next quick window is made.
  c->AddInternalItem(check);
  for (int32_t i = 0; i < source->Count(); ++i) {
    TdxBarItemLink* link = source->GetItem(i);
    TdxBarItem* item = link->GetItem();
    if (!item) continue;
    // A button another manager brought (merging) is not this toolbar's to hide.
    if (link->Control() && item->BarManager() && item->BarManager() != m) continue;
    TdxBarItemLink* entry = ALinks->Add();
    entry->SetItem(check);
    entry->Data = link;
  }
  // Exactly one of the two command calls below passes true as its third argument: the reset
  // command when it is offered, otherwise the customize command, which then comes first after the
  // check entries.
  if (m->CanResetBars() && bar->CanReset()) {
    TdxBarItemLink* reset = c->AddPopupCommand(
        ALinks, TdxBarQuickCustExtButton::StaticClass(), true, 0,
        [bar](TObject*) {
          // The command runs at a later click, so the controller is looked up at that time. The
          // quick window is closed before the bar asks its question.
          if (TdxBarDesignController* controller = DesignControllerInstance()) controller->CloseQuickControl();
          bar->AskAndReset();
        },
        GetResourceString(dxSBAR_RESETTOOLBAR));
    (void)reset;
  }
  c->AddCustomizeCommand(ALinks, TdxBarQuickCustExtButton::StaticClass(), !m->CanResetBars() || !bar->CanReset());
}

// ---------------------------------------------------------------- the window

namespace {
// The items of the last customization popup go before a new window is made.
TdxBarManager* ClearingInternalItems(TdxBarManager* AManager) {
  if (TdxBarDesignController* c = DesignControllerInstance()) c->ClearInternalItems();
  return AManager;
}
}  // namespace

TdxBarQuickControl::TdxBarQuickControl(TdxBarManager* AManager)
    : TdxBarOwnQuickControl(ClearingInternalItems(AManager)), closeTimer_(std::make_unique<TcxTimer>(nullptr)) {
  closeTimer_->SetEnabled(false);
  closeTimer_->SetInterval(200);
  closeTimer_->SetOnTimer([this](TObject*) { CloseTimerTick(); });
}

// The timer's callback holds this, so the timer goes before the rest of the window is torn down.
TdxBarQuickControl::~TdxBarQuickControl() { closeTimer_.reset(); }

TObject* TdxBarQuickControl::Make(TObject* AOwner) { return new TdxBarQuickControl(dynamic_cast<TdxBarManager*>(AOwner)); }

TClass TdxBarControl::GetQuickControlClass() { return TdxBarQuickControl::StaticClass(); }

TSize TdxBarQuickControl::GetPopupSize() {
  // Menu entries take their height from the window's metrics, which come with its handle.
  HandleNeeded();
  const TSize content = CalcSizeForWidth(dsNone, 0);
  // The frame is what the window's size exceeds its client size by: content of 120 by 80, in a
  // window now 106 by 56 with a client area of 100 by 50, gives 126 by 86.
  return TSize(content.cx + Width() - ClientWidth(), content.cy + Height() - ClientHeight());
}

void TdxBarQuickControl::StartCloseTimer() { closeTimer_->SetEnabled(true); }

void TdxBarQuickControl::CloseTimerTick() {
  // Turned off first, so each StartCloseTimer gives one check. With nothing selected, or a
  // selection that leads back to this window, it stays open and no further check follows until the
  // timer is started again.
  closeTimer_->SetEnabled(false);
  TdxBarManager* m = GetBarManager();
  TdxBarItemControl* selected = m ? m->SelectedItemControl() : nullptr;
  if (!selected || ParentNonMenuBarOfItemControl(selected) == this) return;
  try {
    Hide();
  } catch (const Exception&) {
    // Closing is a courtesy: a failure leaves the window open, nothing more.
  }
}

TWinControl* TdxBarQuickControl::GetOwnerControl() { return GetParentBarControl(); }

win::HBRUSH TdxBarQuickControl::GetBackgroundBrush() { return Painter()->ToolbarBrushEx(this); }

TCustomForm* TdxBarQuickControl::GetBarForm() {
  TCustomdxBarControl* parent = GetParentBarControl();
  // The test against this stops the call from recursing without end when the parent is the window
  // itself.
  return parent && parent != this ? parent->GetBarForm() : TdxBarOwnQuickControl::GetBarForm();
}

bool TdxBarQuickControl::PlacesPopupOnRight() {
  auto* parent = dynamic_cast<TdxBarControl*>(GetParentBarControl());
  return parent && parent->DockingStyle() == dsNone && Painter()->QuickPopupOnRight();
}

void TdxBarQuickControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_NCHITTEST: {
      // The toolbar's own test keeps its hit state; what it would drag or size is border here.
      TdxBarOwnQuickControl::Dispatch(m);
      // The coordinates are on the screen and signed, as a monitor left of the primary one gives
      // negative x. With a client origin of 300, 200 and a size of 100 by 50, the point 350, 220
      // gives HTCLIENT and 299, 220 gives HTBORDER, on which Windows starts neither a move nor a
      // resize.
      const TPoint at{win::GET_X_LPARAM(m.LParam), win::GET_Y_LPARAM(m.LParam)};
      const TPoint origin = ClientOrigin();
      const TRect client(origin.X, origin.Y, origin.X + ClientWidth(), origin.Y + ClientHeight());
      m.Result = client.Contains(at) ? win::HTCLIENT : win::HTBORDER;
      return;
    }
    case win::WM_NCPAINT: {
      TcxScopedObjectLink self(this);
      TdxBarOwnQuickControl::Dispatch(m);
      // The edge the window shares with the mark is left open, so the two read as one.
      if (!self.Alive() || !HandleAllocated()) return;
      const win::HDC dc = win::GetWindowDC(Handle());
      Painter()->BarDrawOwnerFrame(this, dc);
      win::ReleaseDC(Handle(), dc);
      return;
    }
    default:
      TdxBarOwnQuickControl::Dispatch(m);
  }
}

void TdxBarQuickControl::WndProc(TMessage& m) {
  // No toolbar context menu from inside the quick window.
  if (m.Msg == win::WM_RBUTTONDOWN) {
    m.Result = win::DefWindowProc(Handle(), m.Msg, m.WParam, m.LParam);
    return;
  }
  TdxBarOwnQuickControl::WndProc(m);
}
