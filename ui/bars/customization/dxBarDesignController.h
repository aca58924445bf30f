// The one object through which the bar windows take part in editing, in the
// form designer and while a manager customizes: the element selected last,
// deleting the selection, the customization popup of a right-clicked link,
// the toolbars popup and the quick-customization window of a toolbar's mark.
//
// The items the library makes for itself (popup commands, the MDI child's
// system-menu entries, the application menu's buttons) live beside the
// manager's own items: no item list of the manager shows them, so they are
// neither offered for customizing nor stored with a layout.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/object.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

class TComponent;
class TComponentList;
class TList;
class TcxFreeNotificator;
class TcxRegisteredClassList;
class TdxBarItem;
class TdxBarManager;
class TdxBarPainter;

// Bit n stands for action n (bcaReset 0 .. bcaMostRecentlyUsed 12).
enum : TdxBarCustomizationAction {
  bcaReset, bcaDelete, bcaDeleteItem, bcaDeleteLink, bcaRename, bcaPaintStyle, bcaPosition, bcaViewLevels,
  bcaButtonGroup, bcaDistributed, bcaBeginGroup, bcaVisible, bcaMostRecentlyUsed
};
constexpr TdxBarCustomizationActions CustomizationActionBit(TdxBarCustomizationAction A) {
  return TdxBarCustomizationActions(1u << A);
}
// A popup command's Tag: the action in the high word, the entry in the low one.
constexpr intptr_t CustomizationCommandTag(TdxBarCustomizationAction AAction, int32_t ASubIndex) {
  return intptr_t((uint32_t(AAction) << 16) | (uint32_t(ASubIndex) & 0xFFFF));
}

// Adds a command for new items to the customization popup at design time.
// Each kind is one shared object standing for its class.
class TdxBarControlEditor : public TObject {
  DX_CLASS(TdxBarControlEditor, TObject)
public:
  virtual TClass ItemClassToAdd(const std::string& /*AName*/) const { return nullptr; }
  virtual std::string GetCommandCaption() const { return {}; }
  virtual void PrepareCommandLink(TdxBarItemLink* /*ALink*/) const {}
  virtual TClass CommandItemClass() const { return nullptr; }
  virtual void InitAddedLink(TdxBarItemLink* /*ALink*/, const std::string& /*ACaption*/) const {}
  void AddToCustomizationPopup(TdxBarItemLinks* ALinks) const;
  // The click of a command: a new link with an item of the class the caption names.
  void CommandClick(TObject* Sender) const;
};

class TdxAddSubItemEditor : public TdxBarControlEditor {
  DX_CLASS(TdxAddSubItemEditor, TdxBarControlEditor)
public:
  TClass ItemClassToAdd(const std::string& AName) const override;
  std::string GetCommandCaption() const override;
  void PrepareCommandLink(TdxBarItemLink* ALink) const override;
  TClass CommandItemClass() const override;
  static const TdxAddSubItemEditor* Instance();
};
class TdxAddButtonEditor : public TdxAddSubItemEditor {
  DX_CLASS(TdxAddButtonEditor, TdxAddSubItemEditor)
public:
  TClass ItemClassToAdd(const std::string& AName) const override;
  std::string GetCommandCaption() const override;
  static const TdxAddButtonEditor* Instance();
};
class TdxAddLargeButtonEditor : public TdxAddSubItemEditor {
  DX_CLASS(TdxAddLargeButtonEditor, TdxAddSubItemEditor)
public:
  TClass ItemClassToAdd(const std::string& AName) const override;
  std::string GetCommandCaption() const override;
  static const TdxAddLargeButtonEditor* Instance();
};
class TdxAddSeparatorEditor : public TdxAddSubItemEditor {
  DX_CLASS(TdxAddSeparatorEditor, TdxAddSubItemEditor)
public:
  TClass ItemClassToAdd(const std::string& AName) const override;
  std::string GetCommandCaption() const override;
  static const TdxAddSeparatorEditor* Instance();
};
// "Add &Item": a sub-menu listing every item class offered in customizing.
class TdxItemsEditorEx : public TdxBarControlEditor {
  DX_CLASS(TdxItemsEditorEx, TdxBarControlEditor)
public:
  // The registered class of that name; null when none is.
  TClass ItemClassToAdd(const std::string& AName) const override;
  std::string GetCommandCaption() const override;
  void PrepareCommandLink(TdxBarItemLink* ALink) const override;
  TClass CommandItemClass() const override;
  void FillItemClasses(TdxBarItemLinks* ALinks) const;
  static const TdxItemsEditorEx* Instance();
};

// Which commands a kind of bar window offers. One shared object per kind.
class TCustomdxBarControlDesignHelper : public TObject {
  DX_CLASS(TCustomdxBarControlDesignHelper, TObject)
public:
  void RemoveUnsupportedActions(TdxBarCustomizationActions& AActions) const {
    AActions = TdxBarCustomizationActions(AActions & ~UnsupportedActions());
  }
  virtual void GetControlEditors(std::vector<const TdxBarControlEditor*>& AList) const;
  virtual TdxBarCustomizationActions UnsupportedActions() const { return 0x13E0; }
  static const TCustomdxBarControlDesignHelper* Instance();
};
class TdxBarControlDesignHelper : public TCustomdxBarControlDesignHelper {
  DX_CLASS(TdxBarControlDesignHelper, TCustomdxBarControlDesignHelper)
public:
  TdxBarCustomizationActions UnsupportedActions() const override { return 0x13C0; }
  static const TdxBarControlDesignHelper* Instance();
};
class TdxBarSubMenuControlDesignHelper : public TCustomdxBarControlDesignHelper {
  DX_CLASS(TdxBarSubMenuControlDesignHelper, TCustomdxBarControlDesignHelper)
public:
  void GetControlEditors(std::vector<const TdxBarControlEditor*>& AList) const override;
  TdxBarCustomizationActions UnsupportedActions() const override { return 0x03E0; }
  static const TdxBarSubMenuControlDesignHelper* Instance();
};
// The application menu takes what a toolbar takes.
class TdxBarApplicationMenuControlDesignHelper : public TdxBarControlDesignHelper {
  DX_CLASS(TdxBarApplicationMenuControlDesignHelper, TdxBarControlDesignHelper)
public:
  static const TdxBarApplicationMenuControlDesignHelper* Instance();
};

// The toolbars popup: one check entry per bar and "&Customize...".
class TdxBarToolbarsPopup : public TdxBarCustomizingPopup {
  DX_COMPONENT_CLASS(TdxBarToolbarsPopup, TdxBarCustomizingPopup)
public:
  explicit TdxBarToolbarsPopup(TComponent* ABarManager);
};

class TdxBarDesignController : public TObject,
                               public IdxBarControlDesigner,
                               public IdxBarHookDesigner,
                               public IdxBarItemDesigner {
  DX_CLASS(TdxBarDesignController, TObject)
public:
  TdxBarDesignController();
  // Frees the internal items that are still alive.
  ~TdxBarDesignController() override;
  TdxBarDesignController(const TdxBarDesignController&) = delete;
  TdxBarDesignController& operator=(const TdxBarDesignController&) = delete;

  // ---- selection; operations: 0 add, 1 remove, 2 exclusive
  void SelectElement(IdxBarSelectableItem* AElement, int32_t AOperation);
  void SelectPersistent(TPersistent* AObject, int32_t AOperation);
  void SetLastSelected(IdxBarSelectableItem* AElement);
  IdxBarSelectableItem* LastSelected() const { return lastSelected_; }
  // Clears the last selected element when it is AElement.
  void ForgetElement(IdxBarSelectableItem* AElement) override;
  void ComponentFreed(TComponent* AComponent);
  void DropStaleLastSelection() override;
  bool ShouldSelectByDefault(IdxBarSelectableItem* AElement) override;
  bool SelectionHasComplexElement(TdxBarManager* AManager);
  bool SelectionHasOneElement(TdxBarManager* AManager);
  // The manager's design selection without the objects that are no elements.
  void GetCleanedSelection(TdxBarManager* AManager, TdxObjectList* AList);
  bool IsCustomizedLink(IdxBarSelectableItem* AElement) const;
  bool IsLastSelected(IdxBarSelectableItem* AElement) const { return AElement && AElement == lastSelected_; }
  bool HasCustomizedLink() const { return popup_ && customizedLink_; }
  bool IsCustomizationPopupOpen() const { return popup_ != nullptr; }
  // Customizing of AManager ended: its last selected element is let go.
  void CustomizingEnded(TdxBarManager* AManager);

  // ---- deleting
  // True when something was deleted.
  bool DeleteSelection(bool ADestruction, bool AByKeyboard) override;
  bool SelectParentOfSelection() override;
  TdxBarManager* ResolveCustomizingManager();
  bool CanActOn(TdxBarManager* AManager, bool AByKeyboard);
  bool HasDeletableSelection();

  // ---- customization popup
  void ShowItemCustomizationPopup(TCustomdxBarControl* ABarWindow, TdxBarItemLink* ALink);
  void ShowCustomizationPopup(TdxBarManager* AManager, TdxBarPainter* APainter, TdxBarItemLink* ALink,
                              TCustomdxBarControl* ABarWindow, const std::function<void(TdxBarItemLinks*)>& AFill);
  void BuildItemCommands(TdxBarItemLinks* ALinks);
  TdxBarCustomizationActions SupportedCustomizationActions();
  void CustomizationCommandClick(TObject* Sender);
  void RenameFromPopup(TObject* Sender);
  void ArrangeCustomizationPopup(bool AOnTop);
  TdxBarItemLink* AddPopupCommand(TdxBarItemLinks* ALinks, TClass AItemClass, bool ABeginGroup, intptr_t ABar,
                                  TNotifyEvent AOnClick, const std::string& ACaption);
  TdxBarItemLink* AddNewItemLink(TClass AItemClass);
  TdxBarCustomizingPopup* CustomizationPopup() const { return popup_; }
  TdxBarItemLink* CustomizedLink() const { return customizedLink_; }
  TdxBarItemLinks* CustomizedLinks() const { return customizedLinks_; }
  TCustomdxBarControl* CustomizedBarWindow() const { return customizedBarWindow_; }
  TdxBarManager* CustomizingManager() const { return customizingManager_; }

  // ---- toolbars popup
  void ShowToolbarsPopup(TdxBarManager* AManager, TdxBarPainter* APainter);
  void FillToolbarsPopup(TdxBarManager* AManager, TdxBarItemLinks* ALinks);
  // "&Customize..." when the links' manager may customize and a Customize dialog can open.
  void AddCustomizeCommand(TdxBarItemLinks* ALinks, TClass AItemClass, bool ABeginGroup);

  // ---- quick customization
  void ShowQuickCustomization(TCustomdxBarControl* ABarWindow, const TRect& ARect);
  void QuickControlClosed(TCustomdxBarControl* AControl);

  // ---- registries
  void RegisterDesignHelper(TClass ABarWindowClass, const TCustomdxBarControlDesignHelper* AHelper);
  void RegisterControlEditor(const TdxBarControlEditor* AEditor);
  // The helper registered for the class of ABarWindow or its nearest ancestor.
  const TCustomdxBarControlDesignHelper* DesignHelperOf(TCustomdxBarControl* ABarWindow) const;
  const std::vector<const TdxBarControlEditor*>& ControlEditors() const { return controlEditors_; }

  // ---- internal items
  // Takes AItem out of its manager's item list and puts it into AList, or
  // into the controller's own list (which frees it with the next
  // ClearInternalItems) when AList is null. A list given watches the item for
  // destruction but decides itself whether it owns it.
  void AddInternalItem(TdxBarItem* AItem, TComponentList* AList = nullptr);
  void ClearInternalItems();
  // Frees the items of the controller's own list that belong to AManager
  // (the manager is going: they would outlive it).
  void ClearInternalItemsOf(TdxBarManager* AManager);
  TComponentList* InternalItems() const { return internalItems_.get(); }

  // ---- IdxBarControlDesigner
  void SelectItem(IdxBarSelectableItem* AItem, int32_t AOperation) override { SelectElement(AItem, AOperation); }
  bool IsItemSelected(IdxBarSelectableItem* AItem) override { return AItem && AItem->IsDesignSelected(); }
  bool IsSelectionComplex(TdxBarManager* AManager) override { return SelectionHasComplexElement(AManager); }
  TdxBarItemLink* DesignSelectedLink(TdxBarManager* AManager) override;
  bool IsDragging(TdxBarManager* AManager) override;
  void SetDragging(TdxBarManager* AManager, bool AValue) override;
  void ShowCustomizingPopupFor(TCustomdxBarControl* ABar, TdxBarItemLink* ALink) override;
  TCustomdxBarControl* QuickControl() override { return quickControl_; }
  void StartQuickControlClosingTimer() override;
  TCustomdxBarControl* CreateQuickPopup(TCustomdxBarControl* ABar) override;

  // ---- IdxBarHookDesigner
  void CloseQuickControl() override;

  // ---- IdxBarItemDesigner
  bool IsItemLinkCustomized() override { return HasCustomizedLink(); }
  TObject* LastSelectedElement() override;
  void SelectBarControl(TCustomdxBarControl* ABarControl) override;
  void ShowDefaultEventHandler(TdxBarItem* AItem) override;
  TdxBarItemLink* CustomizingLink() override;

private:
  bool NoMasterSelected(IdxBarSelectableItem* AElement, TdxObjectList* ASelection, int32_t ADepth = 0);
  void FilterDeletable(TdxObjectList* ASelection, bool ADestruction);
  TPersistent* FindNextSelection(TdxObjectList* ASelection);
  void ApplyActionToSelection(TdxBarCustomizationAction AAction);
  void AddActionCommands(TdxBarItemLinks* ALinks, TdxBarCustomizationActions AActions);
  void GroupLinks(bool AGroup);
  void PopupClosed();
  void PopupDestroyed(TdxBarCustomizingPopup* APopup);
  void NotifyModified();

  TCustomdxBarControl* customizedBarWindow_ = nullptr;
  TdxBarManager* customizingManager_ = nullptr;
  TdxBarItemLink* customizedLink_ = nullptr;
  TdxBarItemLinks* customizedLinks_ = nullptr;
  std::unique_ptr<TComponentList> internalItems_;  // owns its items
  std::unique_ptr<TcxRegisteredClassList> designHelpers_;
  std::vector<const TCustomdxBarControlDesignHelper*> helperObjects_;
  std::vector<const TdxBarControlEditor*> controlEditors_;
  IdxBarSelectableItem* lastSelected_ = nullptr;
  TdxBarCustomizingPopup* popup_ = nullptr;
  TCustomdxBarControl* quickControl_ = nullptr;
  std::unique_ptr<TcxFreeNotificator> freeNotificator_;
  std::vector<TdxBarManager*> dragging_;
};

// Made on first use; null once the toolbar unit has stopped.
TdxBarDesignController* DesignControllerInstance();
// The toolbar unit's start-up: the controller answers the bar windows, the
// hooks and the items, with its editors and helpers registered.
void InstallDesignController();
// The toolbar unit's stop frees it.
void FreeDesignControllerInstance();
