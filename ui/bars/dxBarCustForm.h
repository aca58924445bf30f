// The Customize dialog as it is shown: the bottom panel with Close and Help,
// and the pages Toolbars, Commands and Options over the logic of
// TdxBarCustomCustomizationForm.
#pragma once

#include "platform/vcl/stdctrls.h"
#include "ui/bars/dxBarCustomCustomizationForm.h"

class TBevel;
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

// The control pointers start null, so code that runs before the form has been read, the
// constructor included, must not use them.
class TdxBarCustomizationForm : public TdxBarCustomCustomizationForm {
  DX_CLASS(TdxBarCustomizationForm, TdxBarCustomCustomizationForm)
public:
  explicit TdxBarCustomizationForm(TdxBarManager* ABarManager);
  void AfterConstruction() override;

  // ---- overrides
  TCustomListBox* BarsListBox() override;
  // Like the other two list getters it returns the general list type, so the inherited logic can
  // work on the lists without knowing the fields that hold them here.
  TCustomListBox* CategoriesListBox() override;
  TCustomListBox* ItemsListBox() override;
  void RefreshLists() override;
  void InitControls() override;
  void ShowDescription(const std::string& AText) override;
  void SelectionChanged(TObject* Sender, TComponent* AComponent) override;
  void ActivatePageByIndex(int32_t AIndex) override;
  void ShowCommandsPage() override;
  void UpdateHelpButton() override;
  void UpdateOptions() override;

  // ---- published fields
  TPanel* Panel1 = nullptr;
  TButton* BClose = nullptr;
  TBitBtn* BHelp = nullptr;
  TPanel* Panel2 = nullptr;
  TPanel* Panel3 = nullptr;
  TPanel* Panel4 = nullptr;
  TPageControl* PageControl = nullptr;
  TTabSheet* tsToolbars = nullptr;
  // Form reading binds published fields to components by name, as in the VCL, so the spelling of
  // this and the other fields has to match the form's.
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
  TPanel* EnhancedOptionsPanel = nullptr;
  TLabel* Label3 = nullptr;
  TBevel* Bevel3 = nullptr;
  TCheckBox* CBMenusShowRecentItemsFirst = nullptr;
  TCheckBox* CBShowFullMenusAfterDelay = nullptr;
  TButton* BResetUsageData = nullptr;
  TLabel* Label2 = nullptr;
  TBevel* Bevel2 = nullptr;
  // The Ex controls repeat the large-icons, hint and animation choices of the standard panel, so a
  // change to one of these options concerns both sets.
  TCheckBox* CBLargeIconsEx = nullptr;
  TCheckBox* CBHint1Ex = nullptr;
  TCheckBox* CBHint2Ex = nullptr;
  TLabel* Label1 = nullptr;
  TComboBox* ComboBoxMenuAnimationsEx = nullptr;

  // ---- published handlers
  void BCloseClick(TObject* Sender);
  void BHelpClick(TObject* Sender);
  // An owner-drawn list calls this for one line at a time: Index is the line, Rect its area in the
  // list, and State tells whether it is selected, focused or disabled.
  void lbItemsDrawItem(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  void CBMenusShowRecentItemsFirstClick(TObject* Sender);
  void CBShowFullMenusAfterDelayClick(TObject* Sender);
  void BResetUsageDataClick(TObject* Sender);
  // Of the Ex controls only CBHint1Ex has a click handler declared for itself; a handler shared by
  // a pair has to look at Sender to learn which of the two was clicked.
  void CBLargeIconsClick(TObject* Sender);
  void CBHint1Click(TObject* Sender);
  void CBHint1ExClick(TObject* Sender);
  void CBHint2Click(TObject* Sender);
  void ComboBoxMenuAnimationsClick(TObject* Sender);

  static void RegisterClasses();

private:
  TCheckableButton* PlaceModifyButton(TControl* APlace, TLabel* ALabel, TdxBarPopupMenu* AMenu);
  void FillAnimations(TComboBox* ACombo);
  // In the VCL, setting a check box from code raises OnClick just as the user does, so code that
  // fills the options needs a way to tell its own changes from the user's.
  bool updatingOptions_ = false;
};

// Makes, reads and initializes a dialog for AManager (the unit's dialog class).
TdxBarCustomCustomizationForm* CreateCustomizationForm(TdxBarManager* AManager);
