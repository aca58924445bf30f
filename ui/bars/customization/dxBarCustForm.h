// The Customize dialog as it is shown: the bottom panel with Close and Help,
// and the pages Toolbars, Commands and Options over the logic of
// TdxBarCustomCustomizationForm. The form designer also gets the pages All
// commands and Groups (and a Key Tips tree on a tab that stays hidden).
#pragma once

#include <memory>

#include "platform/vcl/stdctrls.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"

// Declares the dialog in which a bar manager's toolbars, commands and options are edited, together
// with the pages that list every command and the groups at design time. Its published pointers and
// handlers carry the same names as the stored form description, which is how controls and events
// find their members. Three design-time lists run on replaced window procedures: a message asks
// for rows, selection or action states, the matching procedure answers it and then passes it on.
// While the dialog is open it also sits in the manager's group-list event and, in the designer, in
// its link events, so RestoreManagerHandlers must run while the manager still exists.
class TAction;
class TActionList;
class TBevel;
class TdxBarComponentList;
class TGroupBox;
class TBitBtn;
class TButton;
class TCheckableButton;
class TCheckBox;
class TComboBox;
class TControl;
class TLabel;
class TListBox;
class TPageControl;
class TPanel;
class TSpeedButton;
class TTabSheet;
class TToolBar;
class TTreeView;

// The base class supplies the manager, the shared list helpers and the message protocol; this
// class supplies the actual controls and the design-time pages. Its raw control pointers start as
// null, so code that touches them has to run after the form description has been read.
class TdxBarCustomizationForm : public TdxBarCustomCustomizationForm {
  DX_CLASS(TdxBarCustomizationForm, TdxBarCustomCustomizationForm)
public:
  explicit TdxBarCustomizationForm(TdxBarManager* ABarManager);
  ~TdxBarCustomizationForm() override;
  void AfterConstruction() override;

  // ---- overrides
  TCustomListBox* BarsListBox() override;
  TCustomListBox* CategoriesListBox() override;
  TCustomListBox* ItemsListBox() override;
  void ItemsListChanged(TObject* Sender, TComponent* AComponent, TcxItemNotification AAction) override;
  void RefreshLists() override;
  void InitControls() override;
  // Gives back what InitDesignPages and InstallItemLinkHandlers took from the manager, after the
  // base class has restored its own share. Flags make a second call harmless to handlers that are
  // already back.
  void RestoreManagerHandlers() override;
  void ShowDescription(const std::string& AText) override;
  void SelectionChanged(TObject* Sender, TComponent* AComponent) override;
  void ActivatePageByIndex(int32_t AIndex) override;
  void ShowCommandsPage() override;
  void UpdateHelpButton() override;
  void UpdateOptions() override;

  // ---- design-time pages
  // The All commands list's four column widths, and its horizontal extent.
  void RecalcCommandColumns();
  // Enables Add from the selection in lbGroups and the other member actions from the selection in
  // lbGroupItems, so it has to run after a change in either list.
  void UpdateGroupItemActions();
  // The members selected in lbGroupItems: the dialog keeps them, not the designer.
  TdxBarComponentList* SelectedGroupItems() const { return selectedGroupItems_.get(); }
  // The four widths are in pixels, hold only the text without padding, and are current as of the
  // last RecalcCommandColumns. They are 0 while the list has no commands.
  int32_t CaptionColumnWidth() const { return captionWidth_; }
  int32_t NameColumnWidth() const { return nameWidth_; }
  int32_t LinksColumnWidth() const { return linksWidth_; }
  int32_t ShortCutColumnWidth() const { return shortCutWidth_; }

  // ---- published fields
  TPanel* Panel1 = nullptr;
  TButton* BClose = nullptr;
  TBitBtn* BHelp = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TPageControl* PageControl = nullptr;
  TTabSheet* tsToolbars = nullptr;
  TLabel* LabelToobars = nullptr;
  TListBox* lbBarsList = nullptr;
  TButton* BBarNew = nullptr;
  TButton* BBarRename = nullptr;
  TButton* BBarDelete = nullptr;
  TButton* BBarReset = nullptr;
  TTabSheet* tsItems = nullptr;
  TPanel* Panel6 = nullptr;
  TLabel* LabelCategories = nullptr;
  TLabel* LabelCommands = nullptr;
  TSpeedButton* CategoriesPopupButtonPlace = nullptr;
  TSpeedButton* CommandsPopupButtonPlace = nullptr;
  // The form designer's "Modify" buttons in place of the two placeholders; null at run time.
  TCheckableButton* CategoriesPopupButton = nullptr;
  TCheckableButton* CommandsPopupButton = nullptr;
  TPanel* Panel7 = nullptr;
  TListBox* lbCategories = nullptr;
  TListBox* lbItems = nullptr;
  TPanel* Panel9 = nullptr;
  TLabel* LabelDescription = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* DescriptionLabel = nullptr;
  TTabSheet* tsOptions = nullptr;
  TPanel* StandardOptionsPanel = nullptr;
  TCheckBox* CBLargeIcons = nullptr;
  TCheckBox* CBHint1 = nullptr;
  TCheckBox* CBHint2 = nullptr;
  TLabel* LabelMenuAnimations = nullptr;
  TComboBox* ComboBoxMenuAnimations = nullptr;
  // Fills the same client area of tsOptions as StandardOptionsPanel and repeats its options in
  // controls whose names end in Ex, below the settings for recently used commands.
  TPanel* EnhancedOptionsPanel = nullptr;
  TLabel* Label3 = nullptr;
  TBevel* Bevel3 = nullptr;
  TCheckBox* CBMenusShowRecentItemsFirst = nullptr;
  TCheckBox* CBShowFullMenusAfterDelay = nullptr;
  TButton* BResetUsageData = nullptr;
  TLabel* Label2 = nullptr;
  TBevel* Bevel2 = nullptr;
  TCheckBox* CBLargeIconsEx = nullptr;
  TCheckBox* CBHint1Ex = nullptr;
  TCheckBox* CBHint2Ex = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* ComboBoxMenuAnimationsEx = nullptr;
  TTabSheet* tsCommands = nullptr;
  TListBox* LAllCommands = nullptr;
  TCheckBox* CBShowCommandsWithShortCut = nullptr;
  TTabSheet* tsGroups = nullptr;
  TGroupBox* gbGroups = nullptr;
  TToolBar* tbGroups = nullptr;
  TListBox* lbGroups = nullptr;
  TBevel* Bevel4 = nullptr;
  TGroupBox* gpGroupItems = nullptr;
  TToolBar* tbGroupItems = nullptr;
  TListBox* lbGroupItems = nullptr;
  TTabSheet* TabSheet1 = nullptr;
  TTreeView* tvKeyTips = nullptr;
  TActionList* alGroupCustomize = nullptr;
  TAction* aAddGroup = nullptr;
  TAction* aDeleteGroup = nullptr;
  // The Tag in the form description gives the direction, -1 for up and 1 for down, so each pair of
  // move actions can share one handler.
  TAction* aMoveUpGroup = nullptr;
  TAction* aMoveDownGroup = nullptr;
  TAction* aAddGroupItem = nullptr;
  TAction* aDeleteGroupItem = nullptr;
  TAction* aMoveUpGroupItem = nullptr;
  TAction* aMoveDownGroupItem = nullptr;

  // ---- published handlers
  void BCloseClick(TObject* Sender);
  void BHelpClick(TObject* Sender);
  void lbItemsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void CBMenusShowRecentItemsFirstClick(TObject* Sender);
  void CBShowFullMenusAfterDelayClick(TObject* Sender);
  void BResetUsageDataClick(TObject* Sender);
  // Serves both CBLargeIcons and CBLargeIconsEx, so the handler can't assume which of the two was
  // clicked. CBHint2Click and ComboBoxMenuAnimationsClick are shared in the same way, while
  // CBHint1 and CBHint1Ex have a handler each.
  void CBLargeIconsClick(TObject* Sender);
  void CBHint1Click(TObject* Sender);
  void CBHint1ExClick(TObject* Sender);
  void CBHint2Click(TObject* Sender);
  void ComboBoxMenuAnimationsClick(TObject* Sender);
  void LAllCommandsClick(TObject* Sender);
  void LAllCommandsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void LAllCommandsKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);
  void CBShowCommandsWithShortCutClick(TObject* Sender);
  void lbGroupsClick(TObject* Sender);
  void lbGroupsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void lbGroupsKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);
  // The form description binds this to lbGroupItems as well as lbGroups; it tells them apart by
  // the Control argument.
  void lbGroupsMeasureItem(TWinControl* Control, int32_t Index, int32_t& Height);
  void lbGroupItemsClick(TObject* Sender);
  void lbGroupItemsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void lbGroupItemsKeyDown(TObject* Sender, win::WORD& Key, TShiftState Shift);
  void aAddGroupExecute(TObject* Sender);
  void aDeleteGroupExecute(TObject* Sender);
  void aMoveGroupExecute(TObject* Sender);
  void aAddGroupItemExecute(TObject* Sender);
  void aDeleteGroupItemExecute(TObject* Sender);
  void aMoveGroupItemExecute(TObject* Sender);

  static void RegisterClasses();

protected:
  // Adds the three design-time lists to those the base class accepts for refreshing. A further
  // list with its own window procedure needs an entry here too.
  bool IsRefreshableList(TCustomListBox* AListBox) override;

private:
  TCheckableButton* PlaceModifyButton(TControl* APlace, TLabel* ALabel, TdxBarPopupMenu* AMenu);
  void FillAnimations(TComboBox* ACombo);
  bool updatingOptions_ = false;

  // ---- design-time pages (dxBarCustFormPages.cpp)
  static void RegisterPageClasses();
  // Replaces window procedures and the group-list event, so it has to run once per dialog: a
  // second run would save the dialog's own handlers as the previous ones.
  void InitDesignPages();
  void InstallItemLinkHandlers();
  void AllCommandsWindowProc(TMessage& Message);
  void GroupsWindowProc(TMessage& Message);
  void GroupItemsWindowProc(TMessage& Message);
  void GroupsListChanged(TObject* Sender, TComponent* AComponent, TcxItemNotification AAction);
  // Shared keyboard handling of the two group lists; the caller passes the actions that belong to
  // its list.
  void ListKeyDown(win::WORD& Key, TShiftState Shift, TAction* AAdd, TAction* ADelete, TAction* AMoveUp,
                   TAction* AMoveDown);
  // Returns null unless exactly one row of lbGroups is selected, so callers must handle null.
  TdxBarGroup* SelectedGroup();
  // selectedGroupItems_ takes the members of the selected rows of lbGroupItems.
  void KeepSelectedGroupItems();
  void DrawNameRow(TCustomListBox* AList, int32_t Index, TRect Rect, bool ABold);
  void FillKeyTips();

  int32_t captionWidth_ = 0;
  int32_t nameWidth_ = 0;
  int32_t linksWidth_ = 0;
  int32_t shortCutWidth_ = 0;
  // The window procedures as they were before replacement. Each replacement ends by calling its
  // saved one, so messages it doesn't handle still reach the list box.
  std::function<void(TMessage&)> allCommandsPrevious_;
  std::function<void(TMessage&)> groupItemsPrevious_;
  std::function<void(TMessage&)> groupsPrevious_;
  // The group list's earlier change handler, possibly empty. GroupsListChanged calls it first, so
  // its owner keeps hearing of changes while the dialog is open.
  std::function<void(TObject*, TComponent*, TcxItemNotification)> savedGroupsHandler_;
  std::unique_ptr<TdxBarComponentList> selectedGroupItems_;
  // The manager's own link handlers, given back when the dialog goes.
  TdxBarItemLinkEvent savedLinkAdd_, savedLinkChange_, savedLinkDelete_;
  // True while the manager's group list calls this dialog; it tells RestoreManagerHandlers that
  // savedGroupsHandler_ is worth giving back.
  bool pageHandlersInstalled_ = false;
  // Set only in the designer, since link events are left alone at run time.
  bool linkHandlersInstalled_ = false;
  bool listProcsInstalled_ = false;
};

// Makes, reads and initializes a dialog for AManager (the unit's dialog class).
TdxBarCustomCustomizationForm* CreateCustomizationForm(TdxBarManager* AManager);
