// The Customize dialog's logic: the form that edits one bar manager's
// toolbars, categories, commands and options while the manager customizes.
// It owns the actions, an internal bar manager with two popup menus, the
// helpers of its three lists and the hooks into the edited manager; the
// concrete controls are the dialog's (dxBarCustForm.h), reached through the
// abstract operations below. At most one dialog exists in the program.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "ui/bars/customization/dxBarDesigner.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/lookandfeel/cxClasses.h"

class TAction;
class TActionList;
class TCustomAction;
class TCustomListBox;
class TImageList;
class TdxBar;
class TdxBarButton;
class TdxBarCombo;
class TdxBarItem;
class TdxBarManager;
class TdxBarPopupMenu;
class TdxBarCustomizationFormBarListHelper;
class TdxBarCustomizationFormCategoryListHelper;
class TdxBarCustomizationFormItemsListHelper;
class TdxBarRunTimeSelectionController;
class TcxComponentCollectionItem;

// The deferred list refresh the dialog posts to itself; WParam is the list box.
constexpr win::UINT WM_DX_REFRESHLIST = win::WM_APP + 0x68;

// The list protocol, registered when the unit starts (0 before).
win::UINT dxWM_LB_SYNCHRONIZE();
win::UINT dxWM_LB_SYNCHRONIZESELECTION();
win::UINT dxWM_LB_UPDATEEVENTS();

class TdxBarCustomCustomizationForm;
// Makes the dialog for a manager; the unit's start-up sets the real dialog.
using TdxBarCustomizationFormClass = TdxBarCustomCustomizationForm* (*)(TdxBarManager* AManager);
TdxBarCustomizationFormClass& CustomizationFormClass();

// Signature of the designer-change methods that the dialog replaces on the manager.
using TdxBarObjectDeleter = std::function<void(TObject* AObject)>;
using TdxBarObjectCanDelete = std::function<bool(TObject* AObject)>;

class TdxBarCustomCustomizationForm : public TForm, public IdxBarHookCustomizing {
  DX_CLASS(TdxBarCustomCustomizationForm, TForm)
public:
  // Construction alone; AfterConstruction reads the descriptions and runs
  // the creation steps (the derived class is whole only then).
  explicit TdxBarCustomCustomizationForm(TdxBarManager* ABarManager);
  ~TdxBarCustomCustomizationForm() override;
  void AfterConstruction() override;

  TdxBarManager* BarManager() const { return barManager_; }

  // ---- virtual operations
  virtual void RunHelp();
  virtual TColor ItemsListColor();
  virtual TdxBar* BarAtIndex(int32_t Index);
  virtual TCustomListBox* BarsListBox() = 0;
  virtual TCustomListBox* CategoriesListBox() = 0;
  virtual TCustomListBox* ItemsListBox() = 0;
  // The customization painter that matches the manager's bar painter.
  virtual TdxBarCustomizationFormPainterClass PainterClass();
  virtual void ItemsListChanged(TObject* Sender, TComponent* AComponent, TcxItemNotification AAction);
  virtual void RefreshLists() = 0;
  virtual void InitControls() {}
  virtual void RestoreManagerHandlers();
  virtual void ShowDescription(const std::string& /*AText*/) {}
  virtual void UpdateAppearance();
  virtual void SelectionChanged(TObject* Sender, TComponent* AComponent) = 0;
  virtual void ActivatePageByIndex(int32_t AIndex) = 0;
  virtual void ShowCommandsPage() = 0;
  virtual void UpdateHelpButton() = 0;
  virtual void UpdateOptions() = 0;

  // The manager's form moved, was shown or hidden: the dialog follows its visibility.
  void OwnerWindowPosChanged(win::UINT AFlags);

  // ---- IdxBarHookCustomizing
  win::HWND DialogWindow() override;
  TdxBarManager* DialogManager() override { return barManager_; }
  void OwnerWindowPosChanged() override;
  win::HWND SubMenuEditorWindow() override;
  TCustomListBox* CategoryList() override { return CategoriesListBox(); }

  // ---- the list operations
  void RefreshList(TCustomListBox* AListBox, TObject* AObject, TcxItemNotification AAction);
  void FullRefresh(TCustomListBox* AListBox) { RefreshList(AListBox, nullptr, inChanged); }
  void SyncListSelection(TCustomListBox* AListBox);
  void ListClicked(TCustomListBox* AListBox);
  void SelectObjects(TCustomListBox* AListBox, const std::vector<TObject*>& AList);
  void SelectOnlyObject(TCustomListBox* AListBox, TObject* AObject);
  void EnsureSelectionVisible(TCustomListBox* AListBox);
  std::vector<TObject*> SelectedObjects(TCustomListBox* AListBox);
  int32_t SelectedCount(TCustomListBox* AListBox);
  TObject* SelectedObject(TCustomListBox* AListBox);
  TObject* ObjectAtRow(TCustomListBox* AListBox, int32_t ARow);
  TObject* NextFocusObject(TCustomListBox* AListBox);
  void DeleteSelectedRows(TCustomListBox* AListBox, bool AHandOver, const TdxBarObjectDeleter& ADeleter = {});
  void MoveSelected(TCustomListBox* AListBox, TcxComponentList* ATargetList, int32_t ADirection);
  void UpdateActionStates(TCustomListBox* AListBox, TCustomAction* AAddAction, const TdxBarObjectCanDelete& ACanDelete,
                          TCustomAction* AMoveDownAction, TCustomAction* AMoveUpAction, TCustomAction* ADeleteAction);
  void PostListRefresh(TCustomListBox* AListBox);
  void ToggleBarVisible(int32_t ARow);
  TdxBar* SelectedBar();
  TdxBarItem* SelectedItem();
  bool CanDeleteAllItems();
  bool CanDeleteCategory();
  // The toolbar action states, recomputed on the bars list's update message.
  void UpdateToolbarActions();
  // The commands list's action states and the description.
  void UpdateCommandActions();

  // ---- published fields (from the description)
  TAction* aAddItem = nullptr;
  TAction* aClearItemList = nullptr;
  TAction* aDeleteItem = nullptr;
  TAction* aDeleteToolBar = nullptr;
  TActionList* alCustomize = nullptr;
  TAction* aMoveDownItem = nullptr;
  TAction* aMoveUpItem = nullptr;
  TAction* aNewToolBar = nullptr;
  TAction* aRenameToolBar = nullptr;
  TAction* aResetToolBar = nullptr;
  TAction* aSubMenuEditor = nullptr;
  TdxBarManager* BarManager1 = nullptr;
  TdxBarButton* CategoriesAdd = nullptr;
  TdxBarButton* CategoriesDelete = nullptr;
  TdxBarButton* CategoriesInsert = nullptr;
  TdxBarCombo* CategoriesItemsVisible = nullptr;
  TdxBarPopupMenu* CategoriesPopupMenu = nullptr;
  TdxBarButton* CategoriesRename = nullptr;
  TdxBarButton* CategoriesVisible = nullptr;
  TdxBarButton* CommandsAdd = nullptr;
  TdxBarButton* CommandsClear = nullptr;
  TdxBarButton* CommandsDelete = nullptr;
  TdxBarButton* CommandsMoveDown = nullptr;
  TdxBarButton* CommandsMoveUp = nullptr;
  TdxBarPopupMenu* CommandsPopupMenu = nullptr;
  TdxBarButton* CommandsSubMenuEditor = nullptr;
  TImageList* imgGroups = nullptr;

  // ---- published handlers
  void aNewToolBarExecute(TObject* Sender);
  void aRenameToolBarExecute(TObject* Sender);
  void aDeleteToolBarExecute(TObject* Sender);
  void aResetToolBarExecute(TObject* Sender);
  void aAddItemExecute(TObject* Sender);
  void aDeleteItemExecute(TObject* Sender);
  void aMoveItemExecute(TObject* Sender);
  void aSubMenuEditorExecute(TObject* Sender);
  void aClearItemListExecute(TObject* Sender);
  void CategoriesAddClick(TObject* Sender);
  void CategoriesInsertClick(TObject* Sender);
  void CategoriesRenameClick(TObject* Sender);
  void CategoriesDeleteClick(TObject* Sender);
  void CategoriesVisibleClick(TObject* Sender);
  void CategoriesItemsVisibleChange(TObject* Sender);
  void CategoriesPopupMenuPopup(TObject* Sender);
  void CommandsPopupMenuPopup(TObject* Sender);
  void CommandsAddClick(TObject* Sender);
  void CommandsDeleteClick(TObject* Sender);
  void CommandsClearClick(TObject* Sender);
  void CommandsMoveUpClick(TObject* Sender);
  void CommandsMoveDownClick(TObject* Sender);
  void CommandsSubMenuEditorClick(TObject* Sender);

  // Registers the published fields and handlers and the base description.
  static void RegisterClasses();

  // Test view of the windows disabled while the dialog shows.
  const std::vector<win::HWND>& DisabledWindows() const { return disabledWindows_; }
  bool DisabledWindowsKept() const { return disabledKept_; }

protected:
  void CreateParams(TCreateParams& Params) override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  void Loaded() override;

  bool MouseWheelHandler(TMessage& message) override;
  // The mouse wheel over a list box that has not the focus scrolls it;
  // false when the default handling is to run.
  bool ListBoxWheel(win::WPARAM AWParam, win::LPARAM ALParam);

  // The edited manager or its owner is being destroyed.
  bool ManagerGoing() const;
  // The category row that is selected; -1 when none.
  int32_t SelectedCategoryRow();
  // The name dialog in its category form; False when cancelled or left empty.
  bool AskCategoryName(std::string& AName, int32_t AMode);
  // A deferred refresh reaches only the dialog's own lists.
  virtual bool IsRefreshableList(TCustomListBox* AListBox);

private:
  void FormClose(TObject* Sender, TCloseAction& Action);
  void FormDestroy(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void BarsChanged(TObject* Sender, TcxComponentCollectionItem* AItem, TcxItemNotification AAction);
  void DisableOtherWindows();
  void EnableOtherWindows();
  void RefreshDeferred(TCustomListBox* AFirst);
  void FocusList(TCustomListBox* AListBox);

  TCustomListBox* handledListBox_ = nullptr;
  std::unique_ptr<TdxBarCustomizationFormBarListHelper> barListHelper_;
  std::function<void(TObject*, TcxComponentCollectionItem*, TcxItemNotification)> savedBarsHandler_;
  std::unique_ptr<TdxBarCustomizationFormCategoryListHelper> categoryListHelper_;
  std::vector<win::HWND> disabledWindows_;
  bool disabledKept_ = false;
  std::unique_ptr<TdxBarCustomizationFormItemsListHelper> itemsListHelper_;
  std::function<void(TObject*, TComponent*, TcxItemNotification)> savedItemsHandler_;
  std::unique_ptr<TcxComponentList> savedSelection_;
  TdxBarManager* barManager_;
  std::unique_ptr<TdxBarRunTimeSelectionController> selectionController_;
  bool handlersInstalled_ = false;
};

// ---- program-wide routines
TdxBarCustomCustomizationForm* ActiveCustomizationForm();
bool IsCustomizationFormOpen();
void SwitchCustomizationForm(TdxBarManager* AManager, bool AShow);
void RepaintOtherManagersBars(TdxBarManager* AManager);
void ApplyManagerFont(TCustomForm* AForm, TdxBarManager* AManager);
// A row of the dialogs' name lists: a line of AFont and a pixel above and below.
int32_t NameListRowHeight(TFont* AFont);
void RefreshCustomizationForm();
void RefreshCustomizationHelpButton();
void RefreshCustomizationOptions();

// The unit's start-up and shut-down (the dxBarCustomCustomizationForm row).
void dxBarCustomCustomizationFormUnitStart();
void dxBarCustomCustomizationFormUnitStop();

// The designer a running program has while the dialog is open: it holds at
// most one bar and one item, and reports every change to the dialog.
class TdxBarRunTimeSelectionController : public IdxBarDesigner {
public:
  TdxBarRunTimeSelectionController();
  ~TdxBarRunTimeSelectionController() override;

  void AddToSelection(TComponent* AComponent);
  TcxComponentList* Selection() const { return selection_.get(); }
  std::function<void(TObject* Sender, TComponent* AComponent)> OnSelectionChanged;

  // IdxBarDesigner
  bool MayDeleteComponent(TComponent*) override { return true; }
  void GetDesignSelection(TList* AList) override;
  int32_t GetDesignSelectionState(TPersistent* APersistent) override { return HoldsSelected(APersistent) ? 1 : 0; }
  bool HoldsSelected(TPersistent* APersistent) override;
  void DesignSelect(TPersistent* APersistent, int32_t AMode) override;
  void SetDesignSelectionMode(int32_t) override {}
  void AssignSelection(TList* AList) override;
  void OpenItemDefaultEvent(TdxBarItem*) override {}
  void MakeUniqueName(const std::string&, std::string& AName) override { AName.clear(); }

private:
  void HandleSelectionNotice(TComponent* AComponent);
  void HandleSelectionChange(TComponent* AComponent);
  std::unique_ptr<TcxComponentList> selection_;
};
