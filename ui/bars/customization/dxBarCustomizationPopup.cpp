// The design controller's popups: the customization popup of a right-clicked
// link (with the control editors and design helpers that shape it), the
// toolbars popup, and the hosting of the quick-customization window.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/windows/dxBarToolbarMark.h"
#include "ui/lookandfeel/cxClasses.h"

namespace {

TdxBarDesignController* Controller() { return DesignControllerInstance(); }

// A popup command's tag holds two numbers: the action in bits 16 to 31 and a sub-index in bits 0
// to 15. A tag of 0x00050002 gives action value 5 and sub-index 2. The cast to uint32_t drops the
// upper half of a 64-bit tag before the shift.
TdxBarCustomizationAction ActionOfTag(intptr_t ATag) { return TdxBarCustomizationAction((uint32_t(ATag) >> 16) & 0xFFFF); }
int32_t SubIndexOfTag(intptr_t ATag) { return int32_t(uint32_t(ATag) & 0xFFFF); }

bool MayAddComponents(TdxBarManager* AManager) { return AManager && AManager->CanEditOwnerInDesigner(); }

// A Customize dialog can open: at design time, or with the dialog's unit there.
bool CustomizeDialogCanOpen(TdxBarManager* AManager) {
  return AManager && (AManager->InDesigner() || dxBarManagerSlots().SwitchCustomizationForm);
}

TPoint CursorPos() {
  win::POINT p{0, 0};
  win::GetCursorPos(&p);
  return TPoint(p.X, p.Y);
}

}  // namespace

// ---------------------------------------------------------------- control editors

void TdxBarControlEditor::AddToCustomizationPopup(TdxBarItemLinks* ALinks) const {
  // The command is added with no click handler and no tag; PrepareCommandLink then gives the new
  // item its handler or its sub-entries. Without a controller or a link collection nothing is
  // added.
  TdxBarDesignController* c = Controller();
  if (!c || !ALinks) return;
  TdxBarItemLink* command = c->AddPopupCommand(ALinks, CommandItemClass(), false, 0, nullptr, GetCommandCaption());
  if (command) PrepareCommandLink(command);
}

// Runs when an "add" entry is clicked. The entry's caption is passed to ItemClassToAdd, which
// matters for TdxItemsEditorEx, where the caption is the name of the class to create. A null class
// makes AddNewItemLink return null, and the click then does nothing.
void TdxBarControlEditor::CommandClick(TObject* Sender) const {
  TdxBarDesignController* c = Controller();
  auto* item = dynamic_cast<TdxBarItem*>(Sender);
  if (!c || !item) return;
  // The caption is copied before anything is added, since both the class lookup and InitAddedLink
  // use it and neither should depend on the clicked item after that.
  const std::string caption = item->Caption();
  TdxBarItemLink* link = c->AddNewItemLink(ItemClassToAdd(caption));
  if (!link) return;
  InitAddedLink(link, caption);
  // The new link is selected in its bar window only if it already has a control there; a link
  // without one stays added but unselected.
  if (TCustomdxBarControl* window = link->GetBarControl(); window && link->Control())
    window->SetSelectedControl(link->Control());
}

TClass TdxAddSubItemEditor::ItemClassToAdd(const std::string&) const { return TdxBarSubItem::StaticClass(); }
std::string TdxAddSubItemEditor::GetCommandCaption() const { return GetResourceString(dxSBAR_CP_ADDSUBITEM); }
TClass TdxAddSubItemEditor::CommandItemClass() const { return TdxBarButton::StaticClass(); }
void TdxAddSubItemEditor::PrepareCommandLink(TdxBarItemLink* ALink) const {
  TdxBarItem* item = ALink ? ALink->GetItem() : nullptr;
  if (!item) return;
  // The handler keeps a plain pointer to the editor. That holds because Instance() returns a
  // function-local static, which outlives the popup's items.
  item->OnClick = [this](TObject* Sender) { CommandClick(Sender); };
  TdxBarDesignController* c = Controller();
  // The entry stays visible but disabled when the manager's owner cannot be edited in the
  // designer, because the click would add a component to that owner.
  item->SetEnabled(c && MayAddComponents(c->CustomizingManager()));
}
const TdxAddSubItemEditor* TdxAddSubItemEditor::Instance() {
  static const TdxAddSubItemEditor editor;
  return &editor;
}

TClass TdxAddButtonEditor::ItemClassToAdd(const std::string&) const { return TdxBarButton::StaticClass(); }
std::string TdxAddButtonEditor::GetCommandCaption() const { return GetResourceString(dxSBAR_CP_ADDBUTTON); }
const TdxAddButtonEditor* TdxAddButtonEditor::Instance() {
  static const TdxAddButtonEditor editor;
  return &editor;
}

TClass TdxAddLargeButtonEditor::ItemClassToAdd(const std::string&) const { return TdxBarLargeButton::StaticClass(); }
std::string TdxAddLargeButtonEditor::GetCommandCaption() const { return GetResourceString(dxSBAR_CP_ADDLARGEBUTTON); }
const TdxAddLargeButtonEditor* TdxAddLargeButtonEditor::Instance() {
  static const TdxAddLargeButtonEditor editor;
  return &editor;
}

TClass TdxAddSeparatorEditor::ItemClassToAdd(const std::string&) const { return TdxBarSeparator::StaticClass(); }
std::string TdxAddSeparatorEditor::GetCommandCaption() const { return GetResourceString(dxSBAR_CP_ADDSEPARATOR); }
const TdxAddSeparatorEditor* TdxAddSeparatorEditor::Instance() {
  static const TdxAddSeparatorEditor editor;
  return &editor;
}

TClass TdxItemsEditorEx::ItemClassToAdd(const std::string& AName) const {
  // An unknown name adds nothing rather than failing inside a menu click.
  TClass c = GetClass(AName);
  // The name may belong to a registered class that is no bar item, so descent from TdxBarItem is
  // checked too. The null result travels through CommandClick to AddNewItemLink, which refuses it.
  return c && c->InheritsFrom(TdxBarItem::StaticClass()) ? c : nullptr;
}
std::string TdxItemsEditorEx::GetCommandCaption() const { return GetResourceString(dxSBAR_CP_ADDDXITEM); }
TClass TdxItemsEditorEx::CommandItemClass() const { return TdxBarSubItem::StaticClass(); }
// This entry is a sub-menu rather than a button: its own click does nothing, and its links are
// filled here, when the popup is built, with one button per visible item class. When components
// may not be added, it is disabled and left empty.
void TdxItemsEditorEx::PrepareCommandLink(TdxBarItemLink* ALink) const {
  auto* sub = ALink ? dynamic_cast<TdxBarSubItem*>(ALink->GetItem()) : nullptr;
  if (!sub) return;
  TdxBarDesignController* c = Controller();
  const bool enabled = c && MayAddComponents(c->CustomizingManager());
  sub->SetEnabled(enabled);
  sub->SetInternal(true);
  if (!enabled) return;
  TdxBarItemLinks* links = sub->ItemLinks();
  links->BeginUpdate();
  // The scope exit pairs EndUpdate with BeginUpdate on every way out, so the links cannot stay
  // locked if filling stops early.
  TScopeExit end([links] { links->EndUpdate(); });
  FillItemClasses(links);
}
void TdxItemsEditorEx::FillItemClasses(TdxBarItemLinks* ALinks) const {
  TdxBarDesignController* c = Controller();
  TdxBarItemList* registry = ItemClassRegistry();
  if (!c || !registry) return;
  for (int32_t i = 0; i < registry->VisibleItemCount(); ++i) {
    TClass itemClass = registry->VisibleItemClass(i);
    // The class name serves as the caption, and CommandClick hands that caption back to GetClass
    // through ItemClassToAdd. Translating or decorating it here would break the lookup, and the
    // click would add nothing.
    c->AddPopupCommand(ALinks, TdxBarButton::StaticClass(), false, 0,
                       [this](TObject* Sender) { CommandClick(Sender); }, itemClass->Name);
  }
}
const TdxItemsEditorEx* TdxItemsEditorEx::Instance() {
  static const TdxItemsEditorEx editor;
  return &editor;
}

// ---------------------------------------------------------------- design helpers

void TCustomdxBarControlDesignHelper::GetControlEditors(std::vector<const TdxBarControlEditor*>& AList) const {
  // The editors are those registered with the controller, in its order. They are appended to
  // AList, so an override can call this first and add its own after them; with no controller the
  // list is left as it was.
  if (TdxBarDesignController* c = Controller())
    for (const TdxBarControlEditor* editor : c->ControlEditors()) AList.push_back(editor);
}
const TCustomdxBarControlDesignHelper* TCustomdxBarControlDesignHelper::Instance() {
  static const TCustomdxBarControlDesignHelper helper;
  return &helper;
}
const TdxBarControlDesignHelper* TdxBarControlDesignHelper::Instance() {
  static const TdxBarControlDesignHelper helper;
  return &helper;
}
// Sub-menus offer everything the base helper does, with the separator command as the last editor
// entry.
void TdxBarSubMenuControlDesignHelper::GetControlEditors(std::vector<const TdxBarControlEditor*>& AList) const {
  TCustomdxBarControlDesignHelper::GetControlEditors(AList);
  AList.push_back(TdxAddSeparatorEditor::Instance());
}
const TdxBarSubMenuControlDesignHelper* TdxBarSubMenuControlDesignHelper::Instance() {
  static const TdxBarSubMenuControlDesignHelper helper;
  return &helper;
}
const TdxBarApplicationMenuControlDesignHelper* TdxBarApplicationMenuControlDesignHelper::Instance() {
  static const TdxBarApplicationMenuControlDesignHelper helper;
  return &helper;
}

// ---------------------------------------------------------------- customization popup

TdxBarItemLink* TdxBarDesignController::AddPopupCommand(TdxBarItemLinks* ALinks, TClass AItemClass, bool ABeginGroup,
                                                        intptr_t ABar, TNotifyEvent AOnClick,
                                                        const std::string& ACaption) {
  // Shared by the item popup, the toolbars popup and the control editors. The item is created
  // without an owner and handed to AddInternalItem, so that the controller keeps track of it. ABar
  // is stored as the tag: FillToolbarsPopup passes a bar's address, the other callers pass 0, and
  // action commands overwrite it later.
  if (!ALinks || !AItemClass) return nullptr;
  TdxBarItemLink* link = ALinks->AddItem(AItemClass, nullptr);
  TdxBarItem* item = link ? link->GetItem() : nullptr;
  // A link that came without an item is still returned, so callers test GetItem() or cast it
  // before use.
  if (!item) return link;
  AddInternalItem(item);
  item->SetCaption(ACaption);
  item->OnClick = std::move(AOnClick);
  item->SetTag(ABar);
  link->SetBeginGroup(ABeginGroup);
  return link;
}

void TdxBarDesignController::ShowCustomizingPopupFor(TCustomdxBarControl* ABar, TdxBarItemLink* ALink) {
  TdxBarManager* m = ABar ? ABar->GetBarManager() : nullptr;
  if (!m) return;
  // While customizing or designing, the popup is about the clicked link and may open on any bar
  // window. Otherwise the link is ignored and the bar list is shown, and a window with a parent
  // bar control, such as an opened sub-menu, shows nothing.
  if (m->IsCustomizingOrDesigning()) {
    ShowItemCustomizationPopup(ABar, ALink);
    return;
  }
  // Outside customizing only a toolbar of a bar offers its popup: the toolbars.
  auto* toolbar = dynamic_cast<TdxBarControl*>(ABar);
  if (toolbar && toolbar->Bar() && !ABar->GetParentBarControl()) ShowToolbarsPopup(m, ABar->Painter());
}

void TdxBarDesignController::ShowItemCustomizationPopup(TCustomdxBarControl* ABarWindow, TdxBarItemLink* ALink) {
  if (!ABarWindow) return;
  // Set before the call because ShowCustomizationPopup falls back to the link's own collection
  // only when this is null. AddNewItemLink and GroupLinks work on this collection.
  customizedLinks_ = ABarWindow->ItemLinks();
  ShowCustomizationPopup(ABarWindow->GetBarManager(), ABarWindow->Painter(), ALink, ABarWindow,
                         [this](TdxBarItemLinks* ALinks) { BuildItemCommands(ALinks); });
}

// Replaces a popup that is still open, records what is being customized, lets AFill add the
// commands and shows the result at the cursor. The recorded manager, link, links and window are
// what the command handlers read later, so they must be set before AFill runs.
void TdxBarDesignController::ShowCustomizationPopup(TdxBarManager* AManager, TdxBarPainter* APainter,
                                                    TdxBarItemLink* ALink, TCustomdxBarControl* ABarWindow,
                                                    const std::function<void(TdxBarItemLinks*)>& AFill) {
  if (!AManager) return;
  if (popup_) {
    // popup_ is emptied before the old popup closes, so code run by the closing does not find it
    // there. The closing must also come before customizedBarWindow_ is set below, since the old
    // popup's OnCloseMenu handler resets that field to null.
    TdxBarCustomizingPopup* old = std::exchange(popup_, nullptr);
    if (IsLiveBarControl(old)) old->CloseMenu();
  }
  // The previous popup's command items are dropped before new ones are registered through
  // AddPopupCommand.
  ClearInternalItems();
  customizedBarWindow_ = ABarWindow;
  customizedLink_ = ALink;
  if (!customizedLinks_ && ALink) customizedLinks_ = ALink->GetOwnerLinks();
  customizingManager_ = AManager;
  freeNotificator_->Watch(AManager);
  if (ABarWindow) freeNotificator_->Watch(ABarWindow);
  auto* popup = new TdxBarCustomizingPopup(AManager);
  popup_ = popup;
  freeNotificator_->Watch(popup);
  if (APainter) popup->SetPainter(APainter);
  if (ABarWindow && ABarWindow->HandleAllocated()) popup->OwnerWindow = ABarWindow->Handle();
  // Closing forgets just the bar window. The customized link, its collection and the manager stay
  // set, so a command handler that runs after the menu has closed still finds its target.
  popup->OnCloseMenu = [this] { customizedBarWindow_ = nullptr; };
  // Filling and showing the menu can run code that destroys the popup, so it is tracked from here
  // on and tested before each later group of uses.
  TcxScopedObjectLink popupAlive(popup);
  if (AFill) AFill(popup->OwnLinks());
  if (!popupAlive.Alive()) return;
  // With no commands there is nothing to show, for instance when no control editor applied and no
  // action was supported. The popup is then deleted without ever being displayed.
  if (popup->OwnLinks()->Count() == 0) {
    delete popup;
    customizedBarWindow_ = nullptr;
    return;
  }
  const TPoint at = CursorPos();
  popup->SetLeft(at.X);
  popup->SetTop(at.Y);
  popup->ShowAnimated();
  // The manager's focused window is what a click elsewhere or Escape closes.
  if (popupAlive.Alive()) popup->ActivateKeyboardMode(nullptr);
}

// Starts from the actions of the last selected element, or of the customized link when nothing was
// selected last, or from none. In the designer the set is cut down to what the whole selection
// supports: with bits 0111 for one element and 0101 for another, 0101 remains. The bar window's
// design helper then removes what its kind of window cannot do.
TdxBarCustomizationActions TdxBarDesignController::SupportedCustomizationActions() {
  TdxBarCustomizationActions actions = lastSelected_ ? lastSelected_->ElementActions() : 0;
  if (!lastSelected_ && customizedLink_) actions = customizedLink_->ElementActions();
  if (customizingManager_ && customizingManager_->InDesigner()) {
    TdxObjectList selection;
    GetCleanedSelection(customizingManager_, &selection);
    for (int32_t i = 0; i < selection.Count(); ++i) {
      IdxBarSelectableItem* e = nullptr;
      QuerySelectable(selection.GetItem(i), e);
      // Elements that are not selectable through the interface are skipped instead of clearing the
      // set.
      if (e) actions = TdxBarCustomizationActions(actions & e->ElementActions());
    }
  }
  DesignHelperOf(customizedBarWindow_)->RemoveUnsupportedActions(actions);
  return actions;
}

void TdxBarDesignController::BuildItemCommands(TdxBarItemLinks* ALinks) {
  if (!ALinks || !customizingManager_) return;
  ALinks->BeginUpdate();
  TScopeExit end([ALinks] { ALinks->EndUpdate(); });
  TdxBarComponentList* items = customizingManager_->ItemList();
  if (items) items->BeginUpdate();
  // The item list's lock is ended with CancelUpdate, unlike in AddNewItemLink, which uses
  // EndUpdate: the items made here are the popup's own commands, not a change to the manager's
  // items. Scope exits run in reverse order, so this one runs before the links' EndUpdate.
  TScopeExit unlock([items] {
    if (items) items->CancelUpdate();
  });
  // The "add" entries need one clear place for the new link, so they appear just in the designer
  // with a single element selected. They come before the action commands.
  if (customizingManager_->InDesigner() && SelectionHasOneElement(customizingManager_)) {
    std::vector<const TdxBarControlEditor*> editors;
    DesignHelperOf(customizedBarWindow_)->GetControlEditors(editors);
    for (const TdxBarControlEditor* editor : editors) editor->AddToCustomizationPopup(ALinks);
  }
  AddActionCommands(ALinks, SupportedCustomizationActions());
}

// Turns the action set into menu entries that show the customized link's current state. Buttons
// share one click handler and differ by tag, so CustomizationCommandClick must understand each
// sub-index given out here. Without a link that has an item, no entries are added.
void TdxBarDesignController::AddActionCommands(TdxBarItemLinks* ALinks, TdxBarCustomizationActions AActions) {
  TdxBarItemLink* link = customizedLink_;
  TdxBarItem* item = link ? link->GetItem() : nullptr;
  if (!link || !item) return;
  const bool design = customizingManager_->InDesigner();
  const auto has = [AActions](TdxBarCustomizationAction A) { return (AActions & CustomizationActionBit(A)) != 0; };
  const TNotifyEvent click = [this](TObject* Sender) { CustomizationCommandClick(Sender); };
  const auto addAction = [&](TdxBarItemLinks* ALinksTo, const std::string& ACaption, TdxBarCustomizationAction AAction,
                             int32_t ASub, int32_t AGroupIndex, bool AEnabled, bool ADown, TdxBarButtonStyle AStyle,
                             bool ABeginGroup) {
    TdxBarItemLink* command = AddPopupCommand(ALinksTo, TdxBarButton::StaticClass(), false, 0, click, ACaption);
    auto* button = command ? dynamic_cast<TdxBarButton*>(command->GetItem()) : nullptr;
    if (!button) return button;
    command->SetBeginGroup(ABeginGroup);
    // Replaces the 0 given to AddPopupCommand. CustomizationCommandClick unpacks this value with
    // ActionOfTag and SubIndexOfTag.
    button->SetTag(CustomizationCommandTag(AAction, ASub));
    button->SetButtonStyle(AStyle);
    button->SetGroupIndex(AGroupIndex);
    button->SetDown(ADown);
    button->SetEnabled(AEnabled);
    return button;
  };
  const auto addSubMenu = [&](const std::string& ACaption, TdxBarCustomizationAction AAction) {
    // Sub-menus always begin a group and have no click handler of their own; the tag marks which
    // action they belong to, and their entries carry the sub-index.
    TdxBarItemLink* command = AddPopupCommand(ALinks, TdxBarSubItem::StaticClass(), true, 0, nullptr, ACaption);
    auto* sub = command ? dynamic_cast<TdxBarSubItem*>(command->GetItem()) : nullptr;
    if (sub) {
      sub->SetInternal(true);
      sub->SetTag(CustomizationCommandTag(AAction, 0));
    }
    return sub;
  };

  if (has(bcaReset)) addAction(ALinks, GetResourceString(dxSBAR_CP_RESET), bcaReset, 0, 0, true, false, bsDefault, true);
  if (has(bcaDelete))
    if (TdxBarButton* b = addAction(ALinks, GetResourceString(dxSBAR_CP_DELETE), bcaDelete, 0, 0,
                                    HasDeletableSelection(), false, bsDefault, true))
      b->SetShortCut(TShortCut(win::VK_DELETE));
  if (has(bcaDeleteItem))
    if (TdxBarButton* b = addAction(ALinks, GetResourceString(dxSBAR_CP_DELETEITEM), bcaDeleteItem, 0, 0,
                                    item->CanBeDeleted(true), false, bsDefault, false))
      b->SetShortCut(TShortCut(scCtrl | win::VK_DELETE));
  // In the designer, deleting the link is distinct from deleting the item, so it gets its own
  // caption. At run time it is labelled with the plain delete text.
  if (has(bcaDeleteLink))
    addAction(ALinks, GetResourceString(design ? dxSBAR_CP_DELETELINK : dxSBAR_CP_DELETE), bcaDeleteLink, 0, 0, true,
              false, bsDefault, false);
  if (has(bcaRename)) {
    TdxBarItemLink* command =
        AddPopupCommand(ALinks, TdxBarEdit::StaticClass(), true, 0, nullptr,
                        GetResourceString(design ? dxSBAR_CP_CAPTION : dxSBAR_CP_NAME));
    if (auto* edit = command ? dynamic_cast<TdxBarEdit*>(command->GetItem()) : nullptr) {
      edit->SetTag(CustomizationCommandTag(bcaRename, 0));
      // The field starts with the link's own caption if the user gave it one, and with the item's
      // caption otherwise. OnChange is assigned after SetText, so filling the field does not run
      // the rename.
      edit->SetText(link->UserCaption().empty() ? item->Caption() : link->UserCaption());
      edit->OnChange = [this](TObject* Sender) { RenameFromPopup(Sender); };
    }
  }
  if (has(bcaPaintStyle)) {
    const std::string captions[] = {GetResourceString(dxSBAR_CP_DEFAULTSTYLE),
                                    GetResourceString(dxSBAR_CP_TEXTONLYALWAYS),
                                    GetResourceString(dxSBAR_CP_TEXTONLYINMENUS),
                                    GetResourceString(dxSBAR_CP_IMAGEANDTEXT)};
    // Paint style belongs to buttons; for other items the four entries are shown but disabled. The
    // loop index is the sub-index and is compared directly with the link's paint style, so the
    // captions must stay in the order of the enumeration.
    const bool allowed = dynamic_cast<TdxBarButton*>(item) != nullptr;
    for (int32_t i = 0; i < 4; ++i)
      addAction(ALinks, captions[i], bcaPaintStyle, i, -1000, allowed, link->UserPaintStyle() == i, bsChecked, i == 0);
  }
  if (has(bcaPosition))
    if (TdxBarSubItem* sub = addSubMenu(GetResourceString(dxSBAR_CP_POSITIONMENU), bcaPosition)) {
      static const char* const kNames[] = {"ipBeginsNewRow", "ipBeginsNewColumn", "ipContinuesRow"};
      // The index serves as name index, tag sub-index and position value at once, so kNames must
      // follow the order of the position enumeration.
      for (int32_t i = 0; i < 3; ++i)
        addAction(sub->ItemLinks(), kNames[i], bcaPosition, i, 0, true, link->Position() == i, bsChecked, false);
    }
  if (has(bcaViewLevels))
    if (TdxBarSubItem* sub = addSubMenu(GetResourceString(dxSBAR_CP_VIEWLEVELSMENU), bcaViewLevels)) {
      static const char* const kNames[] = {"ivlLargeIconWithText", "ivlSmallIconWithText", "ivlSmallIcon",
                                           "ivlControlOnly"};
      const std::string only = GetResourceString(dxSBAR_CP_SINGLEVIEWLEVELITEMSUFFIX);
      // Nine entries share the sub-index: 0 to 3 toggle one level, 4 selects all levels, and 5 to
      // 8 select a single level. Entry 6, for example, is captioned kNames[1] plus the suffix,
      // "ivlSmallIconWithText" followed by the text of "only". New groups begin at 4 and 5.
      for (int32_t i = 0; i < 9; ++i) {
        std::string caption = i < 4 ? kNames[i] : i == 4 ? GetResourceString(dxSBAR_CP_ALLVIEWLEVELS)
                                                         : std::string(kNames[i - 5]) + only;
        const bool down = i < 4 && (link->ViewLevels() & (1u << i)) != 0;
        // The menu stays open after a click so several levels can be switched in one go; the click
        // handler therefore has to refresh the check marks itself.
        if (TdxBarButton* b = addAction(sub->ItemLinks(), caption, bcaViewLevels, i, 0, true, down,
                                        i < 4 ? bsChecked : bsDefault, i == 4 || i == 5))
          b->SetCloseSubMenuOnClick(false);
      }
    }
  if (has(bcaButtonGroup))
    if (TdxBarSubItem* sub = addSubMenu(GetResourceString(dxSBAR_CP_BUTTONGROUPMENU), bcaButtonGroup)) {
      const std::string names[] = {"bgpNone", "bgpStart", "bgpMember", GetResourceString(dxSBAR_CP_BUTTONGROUP),
                                   GetResourceString(dxSBAR_CP_BUTTONUNGROUP)};
      // Entries 0 to 2 set the link's group position and show it as a check mark. Entries 3 and 4
      // are plain commands that group or ungroup the selected links through GroupLinks.
      for (int32_t i = 0; i < 5; ++i)
        addAction(sub->ItemLinks(), names[i], bcaButtonGroup, i, 0, true, i < 3 && link->ButtonGroup() == i,
                  i < 3 ? bsChecked : bsDefault, i == 3);
    }
  if (has(bcaDistributed))
    addAction(ALinks, GetResourceString(dxSBAR_CP_DISTRIBUTED), bcaDistributed, 0, 0, true, link->Distributed(),
              bsChecked, false);
  if (has(bcaBeginGroup)) {
    // A separator before the first link would divide nothing, so the entry is disabled at index 0.
    const bool first = link->GetOwnerLinks() && link->Index() == 0;
    addAction(ALinks, GetResourceString(dxSBAR_CP_BEGINAGROUP), bcaBeginGroup, 0, 0, !first, link->GetBeginGroup(),
              bsChecked, true);
  }
  // Begins a group itself only when the begin-group entry, which normally opens this block, is
  // absent.
  if (has(bcaVisible))
    addAction(ALinks, GetResourceString(dxSBAR_CP_VISIBLE), bcaVisible, 0, 0, true, link->Visible(), bsChecked,
              !has(bcaBeginGroup));
  if (has(bcaMostRecentlyUsed))
    addAction(ALinks, GetResourceString(dxSBAR_CP_MOSTRECENTLYUSED), bcaMostRecentlyUsed, 0, 0, true,
              link->MostRecentlyUsed(), bsChecked, false);
}

// Spreads a setting already made on the customized link to the other selected elements. The
// customized link is left out because it is the source; for a toggle, the others therefore take
// over its new state instead of each flipping their own.
void TdxBarDesignController::ApplyActionToSelection(TdxBarCustomizationAction AAction) {
  if (!customizingManager_) return;
  TdxObjectList selection;
  GetCleanedSelection(customizingManager_, &selection);
  // Copying a setting may destroy other selected elements, so each gets a lifetime tracker before
  // the first copy is made. The trackers stay index-aligned with the selection list.
  std::vector<std::unique_ptr<TcxScopedObjectLink>> alive;
  for (int32_t i = 0; i < selection.Count(); ++i)
    alive.push_back(std::make_unique<TcxScopedObjectLink>(selection.GetItem(i)));
  for (int32_t i = 0; i < selection.Count(); ++i) {
    if (!alive[size_t(i)]->Alive()) continue;
    IdxBarSelectableItem* e = nullptr;
    QuerySelectable(selection.GetItem(i), e);
    if (e && e != static_cast<IdxBarSelectableItem*>(customizedLink_)) e->CopyActionSetting(AAction);
  }
}

// Grouping makes the first selected link the start of a button group and the other selected ones
// its members; ungrouping sets them to bgpNone. It works inside one collection, so the customized
// link must still belong to customizedLinks_.
void TdxBarDesignController::GroupLinks(bool AGroup) {
  TdxBarItemLinks* links = customizedLinks_;
  if (!links || !customizedLink_ || customizedLink_->GetOwnerLinks() != links) return;
  links->BeginUpdate();
  TScopeExit end([links] { links->EndUpdate(); });
  TdxBarItemLink* lowest = nullptr;
  // Setting a group position may re-lay the bar out, never free its links;
  // the collection is read afresh each step all the same.
  for (int32_t i = links->Count() - 1; i >= 0; --i) {
    TdxBarItemLink* link = links->GetItem(i);
    if (!link || !link->IsDesignSelected()) continue;
    link->SetButtonGroup(AGroup ? bgpMember : bgpNone);
    // The walk runs from the last index to the first, so the final assignment leaves the selected
    // link with the lowest index. With links 2, 3 and 5 selected, all three become members and
    // link 2 is then changed to bgpStart.
    lowest = link;
  }
  if (!AGroup) return;
  // With nothing selected in this collection, the customized link alone becomes the start of a
  // group.
  if (!lowest) lowest = customizedLink_;
  lowest->SetButtonGroup(bgpStart);
}

// Common handler of the action buttons. It decodes the tag, changes the customized link, and
// finally copies the setting to the rest of the selection. Cases that delete the link or deal with
// the selection themselves return before that last step.
void TdxBarDesignController::CustomizationCommandClick(TObject* Sender) {
  auto* command = dynamic_cast<TdxBarItem*>(Sender);
  if (!command) return;
  const TdxBarCustomizationAction action = ActionOfTag(command->Tag());
  const int32_t sub = SubIndexOfTag(command->Tag());
  TdxBarItemLink* link = customizedLink_;
  // Both delete actions work on the selection and not on the customized link, so they are handled
  // before the check that the link exists.
  if (action == bcaDelete) {
    DeleteSelection(false, false);
    return;
  }
  if (action == bcaDeleteItem) {
    DeleteSelection(true, false);
    return;
  }
  if (!link) return;
  switch (action) {
    case bcaReset: link->SetUserDefine(0); break;
    case bcaDeleteLink:
      // The controller's references to the link are dropped while it still exists. The return then
      // skips ApplyActionToSelection, as there is no setting left to copy.
      ForgetElement(link);
      delete link;
      return;
    case bcaPaintStyle:
      if (sub >= psStandard && sub <= psCaptionGlyph) link->SetUserPaintStyle(TdxBarPaintStyle(sub));
      // The entries are internal items, outside the manager's radio groups:
      // the check is moved here.
      if (TdxBarItemLinks* entries = command->GetLinkCount() > 0 ? command->GetLink(0)->GetOwnerLinks() : nullptr)
        for (int32_t i = 0; i < entries->Count(); ++i)
          if (auto* entry = dynamic_cast<TdxBarButton*>(entries->GetItem(i)->GetItem());
              entry && ActionOfTag(entry->Tag()) == bcaPaintStyle) {
            entry->SetAllowAllUp(true);
            // The check follows the style read back from the link, not the clicked index, so the
            // menu shows what the link really holds.
            entry->SetDown(SubIndexOfTag(entry->Tag()) == link->UserPaintStyle());
          }
      break;
    case bcaPosition:
      if (sub >= ipBeginsNewRow && sub <= ipContinuesRow) link->SetPosition(TdxBarItemPosition(sub));
      break;
    case bcaViewLevels: {
      TdxBarItemViewLevels levels = link->ViewLevels();
      // Exclusive-or flips one level: with levels 0011, sub-index 1 gives 0001, and a second click
      // restores 0011. Sub-index 7 sets the mask to 1 << 2, or 0100, which leaves that level
      // alone. Values above 8 change nothing.
      if (sub < 4) levels = TdxBarItemViewLevels(levels ^ (1u << sub));
      else if (sub == 4) levels = AllViewLevels;
      else if (sub <= 8) levels = TdxBarItemViewLevels(1u << (sub - 5));
      link->SetViewLevels(levels);
      // The sub-menu stays open: its check marks follow the new levels.
      if (auto* button = dynamic_cast<TdxBarButton*>(command))
        if (TdxBarItemLinks* entries = button->GetLinkCount() > 0 ? button->GetLink(0)->GetOwnerLinks() : nullptr)
          for (int32_t i = 0; i < 4 && i < entries->Count(); ++i)
            if (auto* entry = dynamic_cast<TdxBarButton*>(entries->GetItem(i)->GetItem()))
              entry->SetDown((link->ViewLevels() & (1u << i)) != 0);
      break;
    }
    // Returns instead of breaking, because a position is copied to the selection right here, while
    // GroupLinks writes to the selected links itself. Copying afterwards would overwrite the start
    // and member roles with one value.
    case bcaButtonGroup:
      if (sub < 3) {
        link->SetButtonGroup(TdxBarButtonGroupPosition(sub));
        ApplyActionToSelection(bcaButtonGroup);
      } else {
        GroupLinks(sub == 3);
      }
      return;
    case bcaDistributed: link->SetDistributed(!link->Distributed()); break;
    case bcaBeginGroup: link->SetBeginGroup(!link->GetBeginGroup()); break;
    case bcaVisible: link->SetVisible(!link->Visible()); break;
    case bcaMostRecentlyUsed: link->SetMostRecentlyUsed(!link->MostRecentlyUsed()); break;
    default: return;
  }
  // Reached after the customized link has its new value, which is the order ApplyActionToSelection
  // relies on.
  ApplyActionToSelection(action);
}

// Applies the text of the popup's edit. In the designer it becomes the caption of the item, which
// its other links share, and the owner is marked as modified; at run time it is kept as the user
// caption of this one link.
void TdxBarDesignController::RenameFromPopup(TObject* Sender) {
  auto* edit = dynamic_cast<TdxBarEdit*>(Sender);
  TdxBarItemLink* link = customizedLink_;
  if (!edit || !link || !link->GetItem()) return;
  const std::string text = edit->Text();
  if (text.empty()) {
    // A blank name is refused and the old caption stays. The popup is closed before the modal
    // message box is shown, so the menu is not left open beneath it.
    if (popup_ && IsLiveBarControl(popup_)) popup_->CloseMenu();
    win::MessageBox(nullptr, GetResourceString(dxSBAR_COMMANDNAMECANNOTBEBLANK).c_str(), dxBarProductName,
                    win::MB_OK | win::MB_ICONERROR);
    return;
  }
  if (customizingManager_ && customizingManager_->InDesigner()) {
    link->GetItem()->SetCaption(text);
    ApplyActionToSelection(bcaRename);
    NotifyModified();
  } else {
    link->SetUserCaption(text);
  }
}

// Creates an item of the given class, owned by the manager's owner, and links it into the
// customized collection. The item gets a category, a generated name and its default caption here,
// while both lists are locked, so observers see it complete. Returns null for a missing target or
// a class that is no bar item.
TdxBarItemLink* TdxBarDesignController::AddNewItemLink(TClass AItemClass) {
  TdxBarManager* m = customizingManager_;
  TdxBarItemLinks* links = customizedLinks_;
  if (!m || !links || !AItemClass || !AItemClass->InheritsFrom(TdxBarItem::StaticClass())) return nullptr;
  TdxBarComponentList* items = m->ItemList();
  if (items) items->BeginUpdate();
  links->BeginUpdate();
  // The locks are released in the reverse order of taking them: links first, then the item list.
  TScopeExit end([&] {
    links->EndUpdate();
    if (items) items->EndUpdate();
  });
  TdxBarItemLink* link = links->AddItem(AItemClass, m->Owner());
  TdxBarItem* item = link ? link->GetItem() : nullptr;
  if (!item) return link;
  int32_t category = m->Categories() ? m->Categories()->IndexOf(GetResourceString(dxSBAR_DEFAULTCATEGORYNAME)) : -1;
  // IndexOf gives -1 when the default category is missing, or when there is no category list; max
  // turns that into category 0.
  item->SetCategory(std::max(category, 0));
  std::string name;
  m->MakeItemName(AItemClass, name);
  if (!name.empty()) item->SetName(name);
  item->SetCaption(item->GetDefaultCaption());
  // The new link goes directly after the customized one: if it was created at index 7 and the
  // customized link is at 2, it moves to 3. The collection is compared first because indexes from
  // another collection would mean nothing here.
  if (customizedLink_ && customizedLink_->GetOwnerLinks() == links) links->Move(link->Index(), customizedLink_->Index() + 1);
  return link;
}

// Raises the popup, and the chain of bar windows it belongs to, above other windows, or returns
// them to the normal layer. Without a control for the customized link, just the popup is moved.
void TdxBarDesignController::ArrangeCustomizationPopup(bool AOnTop) {
  if (!popup_ || !popup_->HandleAllocated()) return;
  const bool hasControl = customizedLink_ && customizedLink_->Control();
  if (AOnTop) {
    PlaceWindowInZOrder(popup_->Handle(), win::HWND_TOPMOST, false);
    if (!hasControl) return;
    win::HWND after = popup_->Handle();
    // Each window is placed right behind the one before it, giving the order popup, customized
    // window, its parent, and so on outwards. The walk stops at a window that has no handle, as
    // nothing can be placed behind it.
    for (TCustomdxBarControl* w = customizedBarWindow_; w && IsLiveBarControl(w); w = w->GetParentBarControl()) {
      if (!w->HandleAllocated()) break;
      PlaceWindowInZOrder(w->Handle(), after, false);
      after = w->Handle();
    }
    return;
  }
  if (hasControl) {
    std::vector<TCustomdxBarControl*> chain;
    for (TCustomdxBarControl* w = customizedBarWindow_; w && IsLiveBarControl(w); w = w->GetParentBarControl())
      chain.push_back(w);
    // HWND_NOTOPMOST puts a window above the other non-topmost ones, so the last one placed ends
    // up in front. The chain is therefore walked from the outermost parent inwards, and the popup
    // comes last, which keeps the same stacking as before.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      if ((*it)->HandleAllocated()) PlaceWindowInZOrder((*it)->Handle(), win::HWND_NOTOPMOST, false);
  }
  PlaceWindowInZOrder(popup_->Handle(), win::HWND_NOTOPMOST, false);
}

// ---------------------------------------------------------------- toolbars popup

TdxBarToolbarsPopup::TdxBarToolbarsPopup(TComponent* ABarManager) : TdxBarCustomizingPopup(ABarManager) {}

void TdxBarDesignController::FillToolbarsPopup(TdxBarManager* AManager, TdxBarItemLinks* ALinks) {
  if (!AManager || !ALinks) return;
  // Earlier entries are removed from the end. The loop relies on a deleted item taking its link
  // out of ALinks; otherwise Count() would not fall.
  while (ALinks->Count() > 0) {
    TdxBarItemLink* link = ALinks->GetItem(ALinks->Count() - 1);
    if (TdxBarItem* item = link->GetItem())
      delete item;
    else
      delete link;
  }
  TdxBars* bars = AManager->Bars();
  for (int32_t i = 0; bars && i < bars->Count(); ++i) {
    TdxBar* bar = bars->GetItem(i);
    // Bars that the user may not close, hidden ones, and bars currently merged into another are
    // not offered.
    if (!bar->CanClose() || bar->Hidden() || (bar->MergeData() && bar->MergeData()->MergedWith)) continue;
    // The bar's address is stored as a number in the tag. The handler compares it with the bars
    // still listed and does not dereference it, so an entry for a deleted bar does nothing.
    TdxBarItemLink* command = AddPopupCommand(
        ALinks, TdxBarButton::StaticClass(), false, reinterpret_cast<intptr_t>(bar),
        [AManager](TObject* Sender) {
          auto* button = dynamic_cast<TdxBarItem*>(Sender);
          TdxBars* list = AManager->Bars();
          if (!button || !list) return;
          // The bar may have gone while the popup was open: only a bar still listed flips.
          for (int32_t j = 0; j < list->Count(); ++j)
            if (reinterpret_cast<intptr_t>(list->GetItem(j)) == button->Tag()) {
              TdxBar* target = list->GetItem(j);
              target->SetVisible(!target->GetVisible());
              return;
            }
        },
        bar->Caption());
    if (auto* button = command ? dynamic_cast<TdxBarButton*>(command->GetItem()) : nullptr) {
      button->SetButtonStyle(bsChecked);
      // The check mark is set once, when the popup is filled, from the bar's visibility at that
      // moment.
      button->SetDown(bar->GetVisible());
    }
  }
  AddCustomizeCommand(ALinks, TdxBarButton::StaticClass(), true);
}

void TdxBarDesignController::AddCustomizeCommand(TdxBarItemLinks* ALinks, TClass AItemClass, bool ABeginGroup) {
  TdxBarManager* m = ALinks ? ALinks->BarManager() : nullptr;
  // Without a dialog that can open the entry would do nothing.
  if (!m || !m->CanCustomize() || !CustomizeDialogCanOpen(m)) return;
  TdxBarItemLink* command = AddPopupCommand(
      ALinks, AItemClass ? AItemClass : TdxBarButton::StaticClass(), ABeginGroup, 0,
      [](TObject* Sender) {
        auto* item = dynamic_cast<TdxBarItem*>(Sender);
        if (TdxBarManager* manager = item ? item->BarManager() : nullptr) manager->SetCustomizing(true);
      },
      GetResourceString(dxSBAR_CUSTOMIZE));
  // While the Customize dialog is already open the entry stays visible but disabled.
  if (TdxBarItem* item = command ? command->GetItem() : nullptr) item->SetEnabled(!CustomizeDialogWindow());
}

// Builds the list of bars, lets the manager's DoShowToolbarsPopup adjust it, and shows it at the
// cursor. An empty list at that point cancels the popup, so removing the entries there is a way to
// suppress it. Unlike the customization popup, this one is not stored in popup_.
void TdxBarDesignController::ShowToolbarsPopup(TdxBarManager* AManager, TdxBarPainter* APainter) {
  if (!AManager) return;
  ClearInternalItems();
  customizingManager_ = AManager;
  freeNotificator_->Watch(AManager);
  auto* popup = new TdxBarToolbarsPopup(AManager);
  if (APainter) popup->SetPainter(APainter);
  TcxScopedObjectLink popupAlive(popup);
  FillToolbarsPopup(AManager, popup->OwnLinks());
  AManager->DoShowToolbarsPopup(popup->OwnLinks());
  // The popup is tested after each step that can run other code: the manager's notification,
  // closing the active bar window, and showing the menu.
  if (!popupAlive.Alive()) return;
  if (popup->OwnLinks()->Count() == 0) {
    delete popup;
    return;
  }
  AManager->CloseActiveBarWindow();
  if (!popupAlive.Alive()) return;
  const TPoint at = CursorPos();
  popup->SetLeft(at.X);
  popup->SetTop(at.Y);
  popup->ShowAnimated();
  // The manager's focused window is what a click elsewhere or Escape closes.
  if (popupAlive.Alive()) popup->ActivateKeyboardMode(nullptr);
}

// ---------------------------------------------------------------- quick customization

TCustomdxBarControl* TdxBarDesignController::CreateQuickPopup(TCustomdxBarControl* ABar) {
  TdxBarManager* m = ABar ? ABar->GetBarManager() : nullptr;
  if (!m) return nullptr;
  customizingManager_ = m;
  freeNotificator_->Watch(m);
  auto* toolbar = dynamic_cast<TdxBarControl*>(ABar);
  const TClass kind = toolbar ? toolbar->GetQuickControlClass() : TdxBarQuickControl::StaticClass();
  // The class is created through its generic factory, which may be absent, and the result is
  // checked by the cast below. Deleting a null result is harmless.
  TObject* made = kind && kind->Create ? kind->Create(m) : nullptr;
  auto* popup = dynamic_cast<TdxBarQuickControl*>(made);
  if (!popup) {
    // A class that makes no quick window opens nothing.
    delete made;
    return nullptr;
  }
  popup->SetPainter(ABar->Painter());
  if (toolbar) popup->SetOwnerRect(toolbar->GetMarkScreenRect());
  // Must be set before returning: ShowQuickCustomization looks at quickControl_ afterwards to
  // decide whether to play the menu sound.
  quickControl_ = popup;
  freeNotificator_->Watch(popup);
  return popup;
}

void TdxBarDesignController::ShowQuickCustomization(TCustomdxBarControl* ABarWindow, const TRect& /*ARect*/) {
  // The toolbar makes the window through CreateQuickPopup, fills and places it.
  auto* toolbar = dynamic_cast<TdxBarControl*>(ABarWindow);
  if (!toolbar) return;
  toolbar->SetMarkState(2);
  if (quickControl_) PlayMenuSound(dxMenuSoundPopup);
}

void TdxBarDesignController::QuickControlClosed(TCustomdxBarControl* AControl) {
  // The comparison keeps a late notice from an older window from clearing the reference to a newer
  // one.
  if (AControl == quickControl_) quickControl_ = nullptr;
}

void TdxBarDesignController::StartQuickControlClosingTimer() {
  if (auto* quick = dynamic_cast<TdxBarQuickControl*>(quickControl_); quick && IsLiveBarControl(quick))
    quick->StartCloseTimer();
}

void TdxBarDesignController::CloseQuickControl() {
  // Works on a local copy, because QuickControlClosed clears quickControl_ and may be reached
  // while the window is hiding.
  TCustomdxBarControl* quick = quickControl_;
  if (!quick || !IsLiveBarControl(quick)) return;
  // Its own hiding resets the mark and keeps the closing click over the mark
  // from opening it again.
  quick->Hide();
}
