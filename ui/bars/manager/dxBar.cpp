// The bar manager's life: construction with its owner checks, the lists and
// lookups, the categories, selection and tracking, streaming and Loaded, and
// the destruction order. Look, update lock and options: dxBarManagerLook.cpp.
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"

#include <algorithm>
#include <utility>

#include "platform/classes/filer.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/customization/dxBarDragInfo.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/customization/dxBarPopupMenuEd.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxLookAndFeels.h"
#include "ui/lookandfeel/dxThemeManager.h"

// ---------------------------------------------------------------- manager list

TdxBarManagerList::~TdxBarManagerList() { RemoveToolbarHooks(); }

void TdxBarManagerList::Add(TdxBarManager* AManager) { managers_.push_back(AManager); }

// Erasing keeps the order of the managers that remain, which is the order NextManagerOfForm cycles
// through. A manager that is not in the list is ignored.
void TdxBarManagerList::Remove(TdxBarManager* AManager) {
  auto it = std::find(managers_.begin(), managers_.end(), AManager);
  if (it == managers_.end()) return;
  managers_.erase(it);
}

// CheckedOwner relies on this search to refuse a second manager on the same owner.
TdxBarManager* TdxBarManagerList::FindManagerOfOwner(const TComponent* AOwner) const {
  for (TdxBarManager* m : managers_)
    if (m->Owner() == AOwner) return m;
  return nullptr;
}

TdxBarManager* TdxBarManagerList::CustomizingManager() const {
  for (TdxBarManager* m : managers_)
    if (m->IsCustomizing()) return m;
  return nullptr;
}

// Steps cyclically from AManager to the next manager that IsManagerOfForm accepts. The answer is
// AManager itself when it is not in the list, has no form or is the only match. A caller that
// walks the cycle therefore stops when it gets its starting manager back.
TdxBarManager* TdxBarManagerList::NextManagerOfForm(TdxBarManager* AManager, bool AForward) const {
  const auto it = std::find(managers_.begin(), managers_.end(), AManager);
  if (it == managers_.end()) return AManager;
  TCustomForm* form = AManager->GetMainForm();
  if (!form) return AManager;
  const int32_t start = int32_t(it - managers_.begin());
  int32_t n = start;
  do {
    // Count() is added before the step back so that the remainder never turns negative: with three
    // managers and n = 0, (0 + 3 - 1) % 3 gives 2, the last one.
    n = AForward ? (n + 1) % Count() : (n + Count() - 1) % Count();
  } while (n != start && !IsManagerOfForm(managers_[size_t(n)], form));
  return managers_[size_t(n)];
}

// True when AWnd is the owner control's window or one of the windows around it, up to and
// including the first one that is not a child window. An owner without a handle answers False, and
// no handle is created for the test.
bool IsBarManagerOwnerWindow(TdxBarManager* AManager, win::HWND AWnd) {
  TWinControl* owner = AManager->OwnerControl();
  if (!owner || !owner->HandleAllocated()) return false;
  win::HWND wnd = owner->Handle();
  // The style test ends the climb at the top-level window. GetParent would answer the owner window
  // of a popup, and the climb would then pass into another form.
  while (wnd && wnd != AWnd && (win::GetWindowLong(wnd, win::GWL_STYLE) & win::WS_CHILD) != 0)
    wnd = win::GetParent(wnd);
  return wnd == AWnd;
}

// A manager for which the slot reports an MDI child form counts only while that child is the
// active one. When MdiChildFormOfManager is not set, the owner window test alone decides.
bool IsManagerOfForm(TdxBarManager* AManager, TCustomForm* AForm) {
  if (!IsBarManagerOwnerWindow(AManager, AForm->Handle())) return false;
  const TdxBarManagerSlots& slots = dxBarManagerSlots();
  const win::HWND mdiChild = slots.MdiChildFormOfManager ? slots.MdiChildFormOfManager(AManager) : nullptr;
  if (!mdiChild) return true;
  // Without the ActiveMdiChildHandle slot no child can be matched, so a manager in an MDI child is
  // then refused.
  return slots.ActiveMdiChildHandle && slots.ActiveMdiChildHandle() == mdiChild;
}

namespace {
TdxUnitSingleton<TdxBarManagerList>& ManagerListHolder() {
  static TdxUnitSingleton<TdxBarManagerList> holder;
  return holder;
}
}  // namespace

// CheckedOwner and IsAnotherManagerActive test the result for null before they use it.
TdxBarManagerList* dxBarManagerList() { return ManagerListHolder().Get(); }

void FreeBarManagerList() { ManagerListHolder().Free(); }

// The slots are optional hooks, so each one has to be tested before it is called, as
// IsManagerOfForm does.
TdxBarManagerSlots& dxBarManagerSlots() {
  static TdxBarManagerSlots slots;
  return slots;
}

// ---------------------------------------------------------------- construction

namespace {

// Steps 1 and 2 of the constructor, run before the component exists so that
// a refused owner leaves nothing behind: a null owner means the main form.
TComponent* CheckedOwner(TComponent* AOwner) {
  // With no main form AOwner stays null. The cast below then yields null too, so the case ends in
  // the same bad-owner exception as an owner that is not a window control.
  if (!AOwner && Application) AOwner = Application->MainForm();
  if (!dynamic_cast<TWinControl*>(AOwner))
    throw EdxException(GetResourceString(dxSBAR_BARMANAGERBADOWNER));
  // At this point the new manager is not registered yet, so any match is another manager on the
  // same owner.
  if (TdxBarManagerList* managers = dxBarManagerList(); managers && managers->FindManagerOfOwner(AOwner))
    throw EdxException(GetResourceString(dxSBAR_BARMANAGERMORETHANONE));
  return AOwner;
}

}  // namespace

// CheckedOwner runs before the base constructor, and registration comes before any part is built.
// Each later failure has to pass through the catch block at the end, which takes the half-built
// manager out of the list again.
TdxBarManager::TdxBarManager(TComponent* AOwner) : TComponent(CheckedOwner(AOwner)) {
  RegisterManager(this);
  try {
    backgrounds_ = std::make_unique<TdxBarBackgrounds>(this);
    lookAndFeel_ = std::make_unique<TcxLookAndFeel>(this);
    // The handler can still be called while the manager is being taken down, when the parts a
    // style change needs may be gone. The InDestruction test keeps it quiet then.
    lookAndFeel_->OnChanged = [this](TcxLookAndFeel*, TcxLookAndFeelValues) {
      if (!InDestruction()) StyleChanged();
    };
    style_ = bmsStandard;  // so that the setter below sees a change
    SetStyle(bmsEnhanced);
    allowReset_ = true;
    autoDockColor_ = true;
    mdiSystemMenuItems_ = std::make_unique<TComponentList>(true);
    items_ = std::make_unique<TdxBarComponentList>();
    categories_ = std::make_unique<TdxBarManagerCategories>(this);
    // Unlike mdiSystemMenuItems_, this list does not own its entries while the manager lives. The
    // destructor turns ownership on just before it drops the list.
    popupMenus_ = std::make_unique<TComponentList>(false);
    bars_ = std::make_unique<TdxBars>(this);
    iniReadHandlers_ = std::make_unique<TcxEventHandlerCollection>();
    iniWriteHandlers_ = std::make_unique<TcxEventHandlerCollection>();
    mdiStateHandlers_ = std::make_unique<TcxEventHandlerCollection>();
    systemFontHandlers_ = std::make_unique<TcxEventHandlerCollection>();
    canCustomize_ = true;
    dockColor_ = clBtnFace;
    barCaptionFont_ = std::make_unique<TFont>();
    editFont_ = std::make_unique<TFont>();
    font_ = std::make_unique<TFont>();
    // The font reports its changes to the manager from here on, so FontChanged must cope with
    // being called before the rest of the constructor has run.
    font_->OnChange = [this](TObject*) { FontChanged(); };
    groups_ = std::make_unique<TdxBarComponentList>();
    helpButtonGlyph_ = std::make_unique<TBitmap>();
    hideFloatingBarsWhenInactive_ = true;
    themeNotificator_ = std::make_unique<TdxThemeChangedNotificator>();
    themeNotificator_->OnThemeChanged = [this] { StyleChanged(); };
    buttonArrowWidth_ = 11;
    largeButtonArrowWidth_ = 13;
    menusShowRecentItemsFirst_ = true;
    mostRecentItemsPercents_ = 95;
    CalcInitialUseCount();
    popupMenuLinks_ = std::make_unique<TdxBarPopupMenuLinks>(this);
    scaled_ = showFullMenusAfterDelay_ = showHint_ = showHintForDisabledItems_ = useF10ForMenu_ = true;
    SetUseSystemFont(true);
    waitForDockingTime_ = 21;
    CreateColorResources();
    imageOptions_ = std::make_unique<TdxBarImageOptions>(this);
    // Made at run time only, in step with Loaded, which calls StoreInitialLayout only outside the
    // designer.
    if (!InDesigner()) initialLayout_ = std::make_unique<TMemIniFile>("");
  } catch (...) {
    // A constructor that throws gets no destructor call, so the registration has to be undone by
    // hand. The parts already built are freed by their unique_ptr members.
    UnregisterManager(this);
    throw;
  }
}

TdxBarManager::~TdxBarManager() {
  // An open Customize dialog closes while the manager is still whole.
  // At design time too: a dialog left open would edit a freed manager.
  if (customizing_) SetCustomizing(false);
  // Marks the component as being destroyed before its parts go, so that code testing for
  // destruction, such as the look-and-feel handler, does nothing from here on.
  Destroying();
  // The items made for the manager's own menus go while the manager, its
  // bars and its lists are still whole: none is in the manager's item list.
  if (mdiSystemMenuItems_) mdiSystemMenuItems_->Clear();
  if (TdxBarDesignController* controller = DesignControllerInstance()) controller->ClearInternalItemsOf(this);
  ForgetHintManager(this);
  // Leaves the manager list before the parts are freed, so a search through the managers no longer
  // meets this one half taken down.
  UnregisterManager(this);
  initialLayout_.reset();
  imageOptions_.reset();
  // The look-and-feel and the theme notificator both hold handlers that call StyleChanged on this
  // manager, so they go before the fonts, bars and items.
  lookAndFeel_.reset();
  themeNotificator_.reset();
  customizing_ = false;
  ReleaseColorResources();
  // The lists own what is still registered with them from here on; a
  // component that dies leaves its list first, so each dies once.
  if (popupMenus_) {
    // The list was created without ownership. Turning it on here makes the reset free the popup
    // menus that are still registered.
    popupMenus_->SetOwnsObjects(true);
    popupMenus_.reset();
  }
  helpButtonGlyph_.reset();
  groups_->SetOwnsObjects(true);
  groups_.reset();
  font_.reset();
  editFont_.reset();
  barCaptionFont_.reset();
  {
    // RemoveDockControl, reached from the edge docks' destructors, finds no bars.
    std::unique_ptr<TdxBars> bars = std::move(bars_);
  }
  iniReadHandlers_.reset();
  iniWriteHandlers_.reset();
  mdiStateHandlers_.reset();
  systemFontHandlers_.reset();
  // Dock sites that outlive the manager forget it.
  for (TdxDockControl* dock : std::vector<TdxDockControl*>(dockControls_)) dock->SetBarManager(nullptr);
  dockControls_.clear();
  mdiSystemMenuItems_.reset();
  // The items go after the popup menus, groups and bars, so those are taken down while the item
  // list still stands.
  items_->SetOwnsObjects(true);
  items_.reset();
  categories_.reset();
  popupMenuLinks_.reset();
  backgrounds_.reset();
  painter_.reset();
}

// ---------------------------------------------------------------- streaming

void TdxBarManager::ReadState(TReader* Reader) {
  TComponent::ReadState(Reader);
  // Counts the states read rather than marking one as done, because a component on an inherited
  // form can be read more than once.
  ++streamedCount_;
}

// Bars, then items, then groups; items of a negative category are never stored.
void TdxBarManager::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  TComponent::GetChildren(Proc, Root);
  // Only parts owned by Root are handed to Proc, here and in the two loops below. Parts with
  // another owner are left to that owner's own streaming.
  for (int32_t i = 0; i < bars_->Count(); ++i) {
    TdxBar* bar = bars_->GetItem(i);
    if (bar->Owner() == Root) Proc(bar);
  }
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (TdxBarItem* item = GetItem(i); item->Owner() == Root && item->Category() >= 0) Proc(item);
  for (int32_t i = 0; i < GetGroupCount(); ++i)
    if (GetGroup(i)->Owner() == Root) Proc(GetGroup(i));
}

// The inverse of GetChildren's order.
void TdxBarManager::SetChildOrder(TComponent* Child, int32_t Order) {
  // Order counts through one sequence of bars, items and groups. The collection test keeps a bar
  // of another manager from being moved by an index meant for this one.
  if (auto* bar = dynamic_cast<TdxBar*>(Child); bar && bar->Collection() == bars_.get()) {
    bar->SetIndex(Order);
  } else if (auto* item = dynamic_cast<TdxBarItem*>(Child)) {
    // The bars come first in the sequence: with 2 bars, an item of Order 4 belongs at item index
    // 2. Results outside the list are ignored.
    const int32_t from = items_->IndexOf(item), to = Order - bars_->Count();
    if (from >= 0 && to >= 0 && to < GetItemCount() && from != to) MoveItem(from, to);
  } else if (auto* group = dynamic_cast<TdxBarGroup*>(Child)) {
    // Bars and items both come before the groups: with 2 bars and 5 items, Order 8 gives group
    // index 1.
    const int32_t to = Order - bars_->Count() - GetItemCount();
    if (groups_->IndexOf(group) >= 0 && to >= 0 && to < GetGroupCount()) group->SetIndex(to);
  }
}

void TdxBarManager::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  // Read only: there is no writer and the property is declared as having no data. Bars are written
  // as child components through GetChildren, and this reader takes in forms that hold them as a
  // collection.
  Filer->DefineProperty("Bars", [this](TReader& r) { ReadBars(r); }, nullptr, false);
  Filer->DefineProperty(
      "DockControlHeights", [this](TReader& r) { ReadDockControlHeights(r); },
      [this](TWriter& w) { WriteDockControlHeights(w); }, true);
}

// A collection of property lists, one per bar (an item's optional [n] is
// read and dropped); entries past the bars add bars.
void TdxBarManager::ReadBars(TReader& Reader) {
  // Consumes the value that opens the collection and leaves the reader at the first entry.
  Reader.ReadValue();
  for (int32_t i = 0; !Reader.EndOfList(); ++i) {
    TdxBar* bar = i < bars_->Count() ? bars_->GetItem(i) : bars_->Add();
    Reader.ReadListBegin();
    // Restoring covers the reading of this bar's properties. The scope exit clears it even when a
    // property throws.
    bar->Restoring = true;
    TScopeExit clear([bar] { bar->Restoring = false; });
    while (!Reader.EndOfList()) Reader.ReadProperty(bar);
    Reader.ReadListEnd();
  }
  Reader.ReadListEnd();
}

namespace {
// Left, right, top, bottom: the order of the stored list.
constexpr TdxBarDockingStyle kHeightOrder[4] = {dsLeft, dsRight, dsTop, dsBottom};
}  // namespace

// Assigns what the list holds, in its order; entries past the fourth and
// values that are not integers are skipped.
void TdxBarManager::ReadDockControlHeights(TReader& Reader) {
  // The list 0, 0, 26, 0 gives the top dock a height of 26, because top is third in kHeightOrder.
  // For the left and right docks the number is a width.
  Reader.ReadListBegin();
  for (int32_t i = 0; !Reader.EndOfList(); ++i) {
    TValueType t = Reader.NextValue();
    if (t != vaInt8 && t != vaInt16 && t != vaInt32) {
      // The position still advances past a skipped value. A non-integer in second place leaves the
      // right dock as it is, and the third value still goes to the top dock.
      Reader.SkipValue();
      continue;
    }
    int32_t v = Reader.ReadInteger();
    // The test comes after the read, because an extra integer must still be consumed for the loop
    // to reach the end of the list.
    if (i >= 4) continue;
    TdxBarDockingStyle side = kHeightOrder[i];
    if (TdxDockControl* dock = bars_->EdgeDock(side)) {
      if (IsVerticalDockingStyle(side))
        dock->SetWidth(v);
      else
        dock->SetHeight(v);
    }
  }
  Reader.ReadListEnd();
}

void TdxBarManager::WriteDockControlHeights(TWriter& Writer) {
  Writer.WriteListBegin();
  for (TdxBarDockingStyle side : kHeightOrder) {
    TdxDockControl* dock = bars_->EdgeDock(side);
    // A side without a dock is written as 0, so the list keeps four entries and each side keeps
    // its position.
    int32_t v = !dock ? 0 : IsVerticalDockingStyle(side) ? dock->Width() : dock->Height();
    Writer.WriteInteger(v);
  }
  Writer.WriteListEnd();
}

// Turns the streamed values into the live state in fixed stages: item names, the form's own
// layout, the stored user layout, category visibility, and last the docks. While the bars are
// update-locked only the inherited part runs. Each state flag is cleared on the normal path and on
// the exception path.
void TdxBarManager::Loaded() {
  TComponent::Loaded();
  if (IsBarsUpdateLocked()) return;
  SetState(bmsfLoadedProcessing, true);
  try {
    // Links are stored by item name, so the names are resolved before visibility and docking are
    // applied to the items and bars that use them.
    for (int32_t i = 0; i < GetItemCount(); ++i)
      if (TdxBarItemLinks* links = GetItem(i)->GetItemLinks()) links->ResolveItemNames();
    for (int32_t i = 0; i < bars_->Count(); ++i) bars_->GetItem(i)->GetItemLinks()->ResolveItemNames();
    if (InDesigner()) {
      // A stable sort by category: neighbours swap while a pass moves something.
      for (bool moved = true; moved;) {
        // Categories 2, 0, 2, 1 become 0, 2, 1, 2 in the first pass and 0, 1, 2, 2 in the second;
        // the third moves nothing and ends the loop. The strict comparison leaves items of equal
        // category in their order.
        moved = false;
        for (int32_t i = 1; i < GetItemCount(); ++i)
          if (GetItem(i)->Category() < GetItem(i - 1)->Category()) {
            // Moves within the list directly and not through MoveItem, which would report the form
            // as modified merely for being loaded.
            items_->Move(i, i - 1);
            moved = true;
          }
      }
    }
    SetState(bmsfRestoringBars, true);
    try {
      for (int32_t i = 0; i < GetItemCount(); ++i) GetItem(i)->SetVisible(GetItem(i)->LoadedVisible());
      for (int32_t i = 0; i < bars_->Count(); ++i) {
        TdxBar* bar = bars_->GetItem(i);
        bar->Predefined = true;
        bar->Restoring = true;
        // A stored dock control decides the bar's place; the stored docking style is applied only
        // when there is none. Visibility follows once the place is set.
        bar->SetDockControl(bar->LoadedDockControl());
        if (!bar->LoadedDockControl()) bar->SetDockingStyle(bar->LoadedDockingStyle());
        bar->SetVisible(bar->LoadedVisible());
        bar->Restoring = false;
      }
      if (!InDesigner()) {
        // Must come before the stored layouts are read, so that what it keeps is the form's own
        // layout and not the user's.
        StoreInitialLayout();
        // A stored layout that cannot be read is reported, and the form
        // still loads with the layout it holds itself.
        try {
          // When both stores are on, the ini file is read second and has the last word. An
          // exception from the registry skips the ini file as well.
          if (StoreInRegistry()) LoadFromRegistry(RegistryPath());
          if (StoreInIniFile()) LoadFromIniFile(IniFileName());
        } catch (const Exception&) {
          // With no application object there is nobody to report to, so the exception goes on to
          // the outer handlers, which clear the state flags.
          if (!Application) throw;
          Application->HandleException(this);
        }
      }
    } catch (...) {
      SetState(bmsfRestoringBars, false);
      throw;
    }
    SetState(bmsfRestoringBars, false);
    // One update lock spans all the categories. Both paths out call EndBarsUpdate, since a lock
    // left open would make a later Loaded return early.
    BeginBarsUpdate();
    try {
      for (int32_t i = 0; i < categories_->Count(); ++i)
        if (TdxBarCategoryData* data = categories_->Data(i)) SetCategoryItemsVisible(i, data->LoadedItemsVisible);
    } catch (...) {
      EndBarsUpdate(true);
      throw;
    }
    EndBarsUpdate(true);
    // Walks a copy, so a dock that joins or leaves dockControls_ during its update does not
    // disturb the loop.
    for (TdxDockControl* dock : std::vector<TdxDockControl*>(dockControls_)) dock->UpdateDock();
  } catch (...) {
    SetState(bmsfLoadedProcessing, false);
    throw;
  }
  SetState(bmsfLoadedProcessing, false);
  if (InDesigner()) CheckBrokenLinks();
}

void TdxBarManager::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Notifications can arrive before the constructor has made popupMenuLinks_ and after the
  // destructor has reset it, hence the null test.
  if (Operation == opRemove && popupMenuLinks_) popupMenuLinks_->ComponentFreed(AComponent);
}

// ---------------------------------------------------------------- virtual operations and events

void TdxBarManager::DoClickItem(TdxBarItem* AItem) {
  if (OnClickItem) OnClickItem(this, AItem);
}

void TdxBarManager::DoBarAfterReset(TdxBar* ABar) {
  if (OnBarAfterReset) OnBarAfterReset(this, ABar);
}
void TdxBarManager::DoBarBeforeReset(TdxBar* ABar) {
  if (OnBarBeforeReset) OnBarBeforeReset(this, ABar);
}
void TdxBarManager::DoBarClose(TdxBar* ABar) {
  if (OnBarClose) OnBarClose(this, ABar);
}
void TdxBarManager::DoBarDockingStyleChange(TdxBar* ABar) {
  // Placing bars while a layout is restored is not a change by the user: it raises no event and
  // does not mark the bar as changed.
  if (IsRestoringBars()) return;
  if (OnBarDockingStyleChange) OnBarDockingStyleChange(this, ABar);
  if (ABar) ABar->MarkChanged();
}
void TdxBarManager::DoCloseButtonClick() { CallNotifyEvent(this, OnCloseButtonClick); }
void TdxBarManager::DoHelpButtonClick() { CallNotifyEvent(this, OnHelpButtonClick); }
void TdxBarManager::DoShowCustomizingPopup(TdxBarItemLinks* PopupItemLinks) {
  if (OnShowCustomizingPopup) OnShowCustomizingPopup(this, PopupItemLinks);
}
void TdxBarManager::DoShowToolbarsPopup(TdxBarItemLinks* PopupItemLinks) {
  if (OnShowToolbarsPopup) OnShowToolbarsPopup(this, PopupItemLinks);
}
void TdxBarManager::DoItemLinkChange(TdxBarItemLink* AItemLink) {
  if (!InLoading() && OnItemLinkChange) OnItemLinkChange(this, AItemLink);
}
void TdxBarManager::DoMergeItemLink(TdxBarItemLinks* ADstItemLinks, TdxBarItemLinks* ASrcItemLinks,
                                    TdxBarItemLink* ASrcItemLink, TdxBarItemMergeKind& AMergeKind,
                                    int32_t& AMergeIndex) {
  // AMergeKind and AMergeIndex are passed by reference so that the handler can replace them.
  // Without a handler the caller's values stand.
  if (OnMergeItemLink) OnMergeItemLink(this, ADstItemLinks, ASrcItemLinks, ASrcItemLink, AMergeKind, AMergeIndex);
}

// ---------------------------------------------------------------- lists and lookups

TdxBarItem* TdxBarManager::GetItem(int32_t Index) const {
  // An index out of range answers null instead of raising an exception.
  if (Index < 0 || Index >= GetItemCount()) return nullptr;
  return static_cast<TdxBarItem*>(items_->Items(Index));
}

// Compares without regard to case, whereas FindBarByName and FindBarByCaption need an exact match.
// MakeItemName therefore treats "button1" as taken when "Button1" exists.
TdxBarItem* TdxBarManager::FindItemByName(const std::string& AName) const {
  for (int32_t i = 0; i < GetItemCount(); ++i)
    if (CompareText(GetItem(i)->Name(), AName) == 0) return GetItem(i);
  return nullptr;
}

void TdxBarManager::MoveItem(int32_t CurIndex, int32_t NewIndex) {
  items_->Move(CurIndex, NewIndex);
  NotifyDesignerModified();
}

int32_t TdxBarManager::GetItemsOfCategory(int32_t ACategory, TList* AList) const {
  // The list is cleared before the range check, so a category out of range leaves it empty and
  // answers 0 rather than old entries.
  AList->Clear();
  if (ACategory >= 0 && ACategory < categories_->Count())
    for (int32_t i = 0; i < GetItemCount(); ++i)
      if (GetItem(i)->Category() == ACategory) AList->Add(GetItem(i));
  return AList->Count();
}

int32_t TdxBarManager::GetShownItemsOfCategory(int32_t ACategory, TList* AList) const {
  // The designer shows every item of the category. At run time, unavailable items and those hidden
  // from customization are left out.
  if (InDesigner()) return GetItemsOfCategory(ACategory, AList);
  AList->Clear();
  if (ACategory >= 0 && ACategory < categories_->Count())
    for (int32_t i = 0; i < GetItemCount(); ++i) {
      TdxBarItem* item = GetItem(i);
      if (item->Category() == ACategory && item->IsItemAvailable() && !item->IsHiddenFromCustomization()) AList->Add(item);
    }
  return AList->Count();
}

TdxBarGroup* TdxBarManager::AddGroup() {
  // The group belongs to the manager's owner, not to the manager, so GetChildren finds it when
  // that owner is the root being written.
  auto* group = new TdxBarGroup(Owner());
  group->SetBarManager(this);
  return group;
}

void TdxBarManager::AddDockControl(TdxDockControl* ADock) {
  // The list holds plain pointers and owns no dock. The destructor tells each remaining dock to
  // forget the manager.
  dockControls_.push_back(ADock);
}

TdxBar* TdxBarManager::FindBarByName(const std::string& AName) const {
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (bars_->GetItem(i)->Name() == AName) return bars_->GetItem(i);
  return nullptr;
}

TdxBar* TdxBarManager::FindBarByCaption(const std::string& ACaption) const {
  for (int32_t i = 0; i < bars_->Count(); ++i)
    if (bars_->GetItem(i)->Caption() == ACaption) return bars_->GetItem(i);
  return nullptr;
}

namespace {
// APrefix followed by the first number from 1 on that Taken refuses.
template <class F>
std::string FirstFreeName(const std::string& APrefix, F Taken) {
  // The count starts at 1 each time, so gaps are filled: with Bar1 and Bar3 taken, the prefix
  // "Bar" gives Bar2.
  for (int32_t n = 1;; ++n)
    if (std::string name = APrefix + std::to_string(n); !Taken(name)) return name;
}
}  // namespace

void TdxBarManager::MakeBarCaption(const std::string& APrefix, std::string& ACaption) const {
  ACaption = FirstFreeName(APrefix, [this](const std::string& s) { return FindBarByCaption(s) != nullptr; });
}

void TdxBarManager::MakeBarName(const std::string& APrefix, std::string& AName) const {
  AName = FirstFreeName(APrefix, [this](const std::string& s) { return FindBarByName(s) != nullptr; });
}

void TdxBarManager::MakeItemName(TClass AItemClass, std::string& AName) const {
  // The first letter of the class name is dropped: TdxBarQuickAccessItem gives
  // dxBarQuickAccessItem1 when that name is free.
  AName = FirstFreeName(std::string(AItemClass->Name).substr(1),
                        [this](const std::string& s) { return FindItemByName(s) != nullptr; });
}

TCustomdxBarControl* TdxBarManager::GetMainMenuBarControl() const {
  return mainMenuBar_ ? mainMenuBar_->GetControl() : nullptr;
}

// The unchecked cast holds because CheckedOwner refuses every owner that is not a TWinControl.
TWinControl* TdxBarManager::OwnerControl() const { return static_cast<TWinControl*>(Owner()); }

TCustomForm* TdxBarManager::GetMainForm() const {
  TCustomForm* form = nullptr;
  // The climb goes on past the first form and keeps the last one found, so a form embedded in
  // another answers the outer one.
  for (TWinControl* c = dynamic_cast<TWinControl*>(Owner()); c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) form = f;
  return form;
}

// ---------------------------------------------------------------- categories

TdxBarItemVisible TdxBarManager::GetCategoryItemsVisible(int32_t Index) const {
  TdxBarCategoryData* data = categories_->Data(Index);
  return data ? data->ItemsVisible : ivAlways;
}

bool TdxBarManager::GetCategoryVisible(int32_t Index) const {
  TdxBarCategoryData* data = categories_->Data(Index);
  return data ? data->Visible : true;
}

void TdxBarManager::SetCategoryVisible(int32_t Index, bool Value) {
  // A category without a record counts as visible, and setting it to visible again changes
  // nothing. NeedData is therefore reached only for a real change.
  if (Index < 0 || Index >= categories_->Count() || GetCategoryVisible(Index) == Value) return;
  categories_->NeedData(Index)->Visible = Value;
  NotifyDesignerModified();
}

int32_t TdxBarManager::GetRealCategoryIndex(int32_t VisibleIndex) const {
  if (InDesigner()) return VisibleIndex;
  // The && counts visible categories only. With three categories and the second hidden, visible
  // index 1 answers real index 2; an index past the visible ones answers -1.
  for (int32_t i = 0, seen = 0; i < categories_->Count(); ++i)
    if (GetCategoryVisible(i) && seen++ == VisibleIndex) return i;
  return -1;
}

// ---------------------------------------------------------------- selection and tracking

void TdxBarManager::ChangeSelectedItemControl(TdxBarItemControl* AControl) {
  // While customizing or designing, moving the selection to another chain of windows, or to
  // nothing, closes the chain it leaves. A move within one chain, say from a toolbar into its own
  // sub-menu, closes nothing.
  if (AControl == selectedItemControl_) return;
  if (IsCustomizingOrDesigning() && selectedItemControl_) {
    TCustomdxBarControl* stored = selectedItemControl_->Parent();
    TCustomdxBarControl* next = AControl ? AControl->Parent() : nullptr;
    // Climbs to the window that is not a menu (the toolbar the chain opened from).
    auto root = [](TCustomdxBarControl* c) {
      while (c && c->GetParentBarControl()) c = c->GetParentBarControl();
      return c;
    };
    if (!AControl || root(next) != root(stored)) {
      TdxBarSubMenuEditor* editor = SubMenuEditor();
      TdxBarItemLinks* edited = editor ? editor->EditedLinks() : nullptr;
      TCustomdxBarControl* r = root(stored);
      if (r && edited && r == edited->BarControl && dynamic_cast<TdxBarSubMenuControl*>(r)) {
        // The editor's menu closes with the selection leaving it; the editor keeps its caption.
        edited->FreeBarControl();
      } else if (r) {
        r->HideAll();
      }
    }
  }
  // Set last, so selectedItemControl_ still names the old control while its windows close.
  selectedItemControl_ = AControl;
}

// At most one bar window is tracked at a time. The previous one stops being watched and gets its
// MouseLeave before the new one is recorded; passing null only ends the tracking.
void TdxBarManager::StartMouseTracking(TCustomdxBarControl* ABarControl) {
  if (trackedBarControl_ == ABarControl) return;
  if (TCustomdxBarControl* old = trackedBarControl_) {
    StopMouseLeaveTracking(old);
    old->MouseLeave();
  }
  trackedBarControl_ = ABarControl;
  // Over the window's whole bounds: a menu's tear-off caption lies outside its client area.
  if (ABarControl) {
    const TRect screen = ABarControl->GetScreenBounds();
    // In client coordinates the window's bounds can start below zero: a caption 20 pixels high
    // above the client area gives a top of -20.
    const TRect bounds(ABarControl->ScreenToClient(screen.TopLeft()),
                       ABarControl->ScreenToClient(screen.BottomRight()));
    StartMouseLeaveTracking(ABarControl, bounds, ABarControl);
  }
}

void TdxBarManager::StopMouseTracking(TCustomdxBarControl* ABarControl) {
  // A request from a window that is no longer the tracked one is ignored, so it cannot end the
  // tracking of its successor.
  if (!ABarControl || trackedBarControl_ != ABarControl) return;
  trackedBarControl_ = nullptr;
  StopMouseLeaveTracking(ABarControl);
}

void TdxBarManager::RefreshHotTrackAtCursor(TCustomdxBarControl* ABarControl) {
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  auto* c = dynamic_cast<TCustomdxBarControl*>(FindControl(win::WindowFromPoint(cursor)));
  if (!c || (ABarControl && c != ABarControl)) return;
  // No point inside the client area equals (-1, -1), so the remembered position differs from the
  // cursor's even when the mouse has not moved.
  c->MousePos = TPoint{-1, -1};
  const TPoint p = c->ScreenToClient(cursor);
  // The move is posted, not sent, so it is handled only after the current code has returned to the
  // message loop. The casts keep the low 16 bits: -5 travels as 65531 and reads as -5 again when
  // taken as signed.
  win::PostMessage(c->Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(uint16_t(p.X), uint16_t(p.Y)));
}

void TdxBarManager::CloseActiveBarWindow() {
  // Kept in a local because CloseUp may change focusedBarControl_. If it has moved the focus to
  // another bar window, that new value is left alone below.
  TCustomdxBarControl* closing = focusedBarControl_;
  if (!closing) return;
  closing->CloseUp();
  // A closed window holds no focus, whether or not it gave it up itself.
  if (focusedBarControl_ == closing) focusedBarControl_ = nullptr;
}

// Prefers the open customization dialog, then the visible application window, and falls back to
// the owner control's window.
win::HWND TdxBarManager::GetCaptureWindow() const {
  if (customizing_)
    if (TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm(); dialog && dialog->HandleAllocated())
      return dialog->Handle();
  if (Application && Application->Handle() && win::IsWindowVisible(Application->Handle()))
    return Application->Handle();
  return OwnerControl()->Handle();
}

void TdxBarManager::ForEachItem(const std::function<void(TdxBarManager*, TdxBarItem*)>& Callback) {
  // Callbacks are held back while the item list is being loaded or taken down.
  if (InLoading() || InDestruction()) return;
  BeginBarsUpdate();
  try {
    // The count is read afresh on each turn, so items the callback adds are visited too. The
    // callback must not remove items, because the later ones would move down and one would be
    // passed over.
    for (int32_t i = 0; i < GetItemCount(); ++i) Callback(this, GetItem(i));
  } catch (...) {
    EndBarsUpdate(true);
    throw;
  }
  EndBarsUpdate(true);
}

// Leaves this manager out of the search, unlike CustomizingManager, which may answer any manager
// in the list.
bool TdxBarManager::IsAnotherManagerActive() const {
  const TdxBarManagerList* list = dxBarManagerList();
  if (!list) return false;
  for (int32_t i = 0; i < list->Count(); ++i)
    if (list->Items(i) != this && list->Items(i)->IsCustomizing()) return true;
  return false;
}

bool TdxBarManager::IsHintShowing() const {
  TdxBarHintWindow* hint = dxBarHintWindow();
  return hint && hint->IsShowing();
}
