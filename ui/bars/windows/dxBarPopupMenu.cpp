/*
 * Shows a manager's item links as a popup menu window and keeps the menu listed with its bar
 * manager. Popup clears competing input modes, lets the links create the window, hands it the
 * owner settings and callbacks, shows it and, by default, pumps messages until menuShowing_ drops.
 * MenuShown and MenuClosed switch that flag, so the loop depends on the callbacks. PopupEx passes
 * its options through the same fields Popup reads. The font follows the manager's until it is
 * changed from outside, and internalFontChange_ tells the two kinds of change apart.
 */
#include "ui/bars/windows/dxBarPopupMenu.h"

#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxControls.h"

using namespace win;

namespace {

TComponentList* PopupMenusOf(TdxBarManager* m) { return m->PopupMenuList(); }

// The focused window is one of the open menu chain: the current bar window
// or a bar window it was opened from.
bool FocusInMenuChain(TCustomdxBarControl* ACurrent) {
  const HWND focus = GetFocus();
  if (!focus) return false;
  // IsChild also accepts the focus in a control inside a bar window, not just on the bar window
  // itself.
  for (TCustomdxBarControl* c = ACurrent; c; c = c->GetParentBarControl())
    if (c->HandleAllocated() && (c->Handle() == focus || IsChild(c->Handle(), focus))) return true;
  return false;
}

// A window that shows a sub-menu or popup menu.
bool IsMenuWindow(HWND AWnd) {
  return dynamic_cast<TdxBarSubMenuControl*>(TWinControl::FindControl(AWnd)) != nullptr;
}

}  // namespace

TdxBarCustomPopupMenu::TdxBarCustomPopupMenu(TComponent* AOwner) : TdxBarComponent(AOwner) {
  // Tested first because the fallback below takes Items(0), which needs a list with at least one
  // manager.
  if (!dxBarManagerList() || dxBarManagerList()->Count() == 0)
    throw EdxException(GetResourceString(dxSBAR_NOBARMANAGERS));
  backgroundBitmap_ = std::make_unique<TBitmap>();
  TdxBarManager* manager = ManagerOfComponent(AOwner);
  if (!manager) manager = dxBarManagerList()->Items(0);
  // Must come before CreateItemLinks, which passes BarManager() to the new links.
  MoveToManager(manager, PopupMenusOf);
  editFont_ = std::make_unique<TFont>();
  font_ = std::make_unique<TFont>();
  font_->Assign(manager->Font());
  // Set after the assignment, so UseOwnFont stays False.
  font_->OnChange = [this](TObject*) { FontChanged(); };
  // A virtual call in a constructor runs this class's version, so a descendant's override is not
  // used here.
  itemLinks_.reset(CreateItemLinks());
}

TdxBarCustomPopupMenu::~TdxBarCustomPopupMenu() {
  // A menu freed while it shows takes its window along, which must not call back.
  if (auto* window = dynamic_cast<TdxBarSubMenuControl*>(itemLinks_ ? itemLinks_->BarControl : nullptr)) {
    window->OnShowMenu = nullptr;
    window->OnCloseMenu = nullptr;
    window->Close();
  }
  LeaveManager(PopupMenusOf);
  itemLinks_.reset();
  font_.reset();
  editFont_.reset();
  backgroundBitmap_.reset();
}

TdxBarItemLinks* TdxBarCustomPopupMenu::CreateItemLinks() { return new TdxBarSubMenuControlItemLinks(BarManager(), this); }

TdxBarSubMenuControl* TdxBarCustomPopupMenu::CreateSubMenuControl() { return new TdxBarSubMenuControl(BarManager()); }

TCustomdxBarControl* TdxBarCustomPopupMenu::CreateBarControl() { return CreateSubMenuControl(); }

void TdxBarCustomPopupMenu::DoPaintBar(TCanvas* ACanvas, const TRect& R) {
  if (OnPaintBar) OnPaintBar(this, ACanvas, R);
}

void TdxBarCustomPopupMenu::Loaded() {
  TdxBarComponent::Loaded();
  // Resolving names while the form loads must not count as an edit of the form. The scope exit
  // releases the lock even when resolving throws.
  DesignController().LockDesignerModified();
  TScopeExit unlock([] { DesignController().UnlockDesignerModified(); });
  itemLinks_->ResolveItemNames();
}

// ---------------------------------------------------------------- properties

void TdxBarCustomPopupMenu::SetBarManager(TdxBarManager* Value) {
  if (!Value || Value == BarManager()) return;
  MoveToManager(Value, PopupMenusOf);
  // The links were created with the earlier manager, so they have to be told of the new one too.
  if (itemLinks_) itemLinks_->SetBarManager(Value);
}

void TdxBarCustomPopupMenu::SetBackgroundBitmap(TBitmap* Value) { backgroundBitmap_->Assign(Value); }

void TdxBarCustomPopupMenu::SetFont(TFont* Value) { font_->Assign(Value); }

void TdxBarCustomPopupMenu::SetItemLinks(TdxBarItemLinks* Value) { itemLinks_->Assign(Value); }

// Runs on each change of font_. A change outside a guarded section is taken as the user's and
// turns UseOwnFont on; EditFont is rebuilt only while it is on.
void TdxBarCustomPopupMenu::FontChanged() {
  if (!internalFontChange_) useOwnFont_ = true;
  if (useOwnFont_) CopyFontWithSystemSize(font_.get(), editFont_.get(), false);
}

void TdxBarCustomPopupMenu::SetUseOwnFont(bool Value) {
  if (useOwnFont_ == Value) return;
  useOwnFont_ = Value;
  // Copying the manager's font fires FontChanged. Without this guard, switching to False would set
  // useOwnFont_ straight back to True.
  TValueScope internal(internalFontChange_, true);
  if (Value) FontChanged();
  else SetFont(BarManager()->Font());
}

void TdxBarCustomPopupMenu::BarManagerFontChanged() {
  TValueScope internal(internalFontChange_, true);
  // With an own font, font_ stays as it is and only EditFont is rebuilt from it.
  if (useOwnFont_) FontChanged();
  else SetFont(BarManager()->Font());
}

// ---------------------------------------------------------------- notices

void TdxBarCustomPopupMenu::NotifyCloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TdxBarCustomPopupMenu::NotifyPopup() {
  if (OnPopup) OnPopup(this);
}

void TdxBarCustomPopupMenu::MenuClosed() {
  // Cleared before the event, so an OnCloseUp handler already sees IsShowing as False.
  menuShowing_ = false;
  NotifyCloseUp();
}

void TdxBarCustomPopupMenu::MenuShown() {
  menuShowing_ = true;
  NotifyPopup();
}

void TdxBarCustomPopupMenu::NotifyBarDesignerOfChange(TComponent* AComponent) {
  if (!AComponent || !AComponent->Designing()) return;
  // Changes made while a component is read, freed or updated are not edits by the designer's user.
  if (AComponent->Loading() || AComponent->ComponentState().Contains(csDestroying) ||
      AComponent->ComponentState().Contains(csUpdating))
    return;
  if (TCustomForm* form = FormOfComponent(AComponent)) DesignController().DesignerModified(form);
}

bool TdxBarCustomPopupMenu::ExecuteShortCut(const TMessage& AMessage) {
  const TShortCut s = ShortCutFromKey(uint8_t(AMessage.WParam), int32_t(AMessage.LParam));
  // Zero means the key forms no shortcut, so it is never matched against the items.
  return s != 0 && ExecuteShortCut(s);
}

bool TdxBarCustomPopupMenu::ExecuteShortCut(TShortCut AShortCut) { return itemLinks_->DispatchShortCut(AShortCut); }

bool TdxBarCustomPopupMenu::ValidateLinksOwner(TObject* AObject, std::string& AError) {
  // If this menu is already in the links of item B, adding B here would close a circle. An object
  // without links of its own passes.
  TdxBarItemLinks* own = OwnedItemLinks(AObject);
  if (own && own->ContainsLinksOwner(this)) {
    AError = GetResourceString(dxSBAR_RECURSIVEMENUS);
    return false;
  }
  return true;
}

bool TdxBarCustomPopupMenu::CanContainItem(TdxBarItem* AItem, std::string& AErrorText) {
  return AItem->CanPlaceOn(1, this, &AErrorText) && ValidateLinksOwner(AItem, AErrorText);
}

// ---------------------------------------------------------------- showing

void TdxBarCustomPopupMenu::Popup(int32_t X, int32_t Y) {
  if (itemLinks_->BarControl) return;
  CancelModeOfActiveForm();
  if (!BarManager()->IsCustomizingOrDesigning())
    if (HWND capture = GetCapture()) {
      // SendMessage returns only after the holder has handled the cancel, so it can finish before
      // it loses the capture.
      SendMessage(capture, CM_CANCELMODE, 0, 0);
      ReleaseCapture();
    }
  if (!ownerControl_)
    if (TCustomdxBarControl* current = CurrentBarControl(); current && !FocusInMenuChain(current)) current->CloseUp();

  // The cast is unchecked: the links must create a TdxBarSubMenuControl or a descendant.
  auto* menu = static_cast<TdxBarSubMenuControl*>(itemLinks_->CreateBarControl());
  if (!menu) return;
  menu->SetLeft(X);
  menu->SetTop(Y);
  if (ownerItemControl_) menu->SetParentBarControl(ownerItemControl_->Parent());
  if (ownerBounds_) menu->SetOwnerRect(*ownerBounds_);
  menu->SetOwnerControl(ownerControl_);
  menu->OwnerWidth = ownerWidth_;
  menu->OwnerHeight = ownerHeight_;
  if (auto* owner = dynamic_cast<TWinControl*>(Owner())) menu->OwnerWindow = owner->Handle();
  // Both callbacks must be in place before ShowAnimated: MenuShown sets menuShowing_, and the
  // message loop would end at once without it.
  menu->OnCloseMenu = [this] { MenuClosed(); };
  menu->OnShowMenu = [this] { MenuShown(); };
  menu->Animated = showAnimation_;
  try {
    menu->ShowAnimated();
  } catch (...) {
    // A failed show may already have detached the window, so it is closed only while the links
    // still hold it.
    if (itemLinks_->BarControl == menu) menu->Close();
    throw;
  }
  if (useOwnMessageLoop_) RunOwnMessageLoop();
}

void TdxBarCustomPopupMenu::RunOwnMessageLoop() {
  MSG msg;
  while (menuShowing_) {
    const BOOL got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // WM_QUIT is meant for the whole thread, so it is posted again with its exit code for the
      // outer loop to end as well.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    // GetMessage delivers sent messages while it waits, so the menu can close inside that call.
    if (!menuShowing_) {
      // It was read for a window after the menu closed (a click outside, say): it still gets it.
      PostMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
      break;
    }
    // Commands for the menu windows are dropped while they track; any other
    // window's command is its own business.
    if (msg.message == WM_COMMAND && IsMenuWindow(msg.hwnd)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

void TdxBarCustomPopupMenu::PopupEx(int32_t X, int32_t Y, int32_t AOwnerWidth, int32_t AOwnerHeight,
                                    bool AShowAnimation, const TRect* AOwnerBounds, bool AUseOwnMessageLoop,
                                    TWinControl* AOwnerControl) {
  ownerWidth_ = AOwnerWidth;
  ownerHeight_ = AOwnerHeight;
  showAnimation_ = AShowAnimation;
  if (AOwnerBounds) ownerBounds_ = *AOwnerBounds;
  else ownerBounds_.reset();
  ownerControl_ = AOwnerControl;
  useOwnMessageLoop_ = AUseOwnMessageLoop;
  // Also runs when Popup throws. Without the own loop, Popup returns while the menu is still open,
  // and the fields are reset then; the window keeps the values it was given.
  TScopeExit reset([this] {
    useOwnMessageLoop_ = true;
    ownerControl_ = nullptr;
    ownerWidth_ = 0;
    ownerHeight_ = 0;
    showAnimation_ = true;
  });
  Popup(X, Y);
}

void TdxBarCustomPopupMenu::PopupFromCursorPos() {
  // If GetCursorPos fails, the menu opens at the screen point 0, 0.
  POINT p{0, 0};
  GetCursorPos(&p);
  Popup(p.X, p.Y);
}
