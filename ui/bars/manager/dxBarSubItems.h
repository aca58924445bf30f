// Items that open a menu of their own (sub-items) and items that expand
// into several entries where they are shown (container items): a container
// of other links, a numbered list of strings, and the extra pane's list of
// files. Their controls open the menu window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

class TComponentList;
class TCustomIniFile;
class TStringList;
class TStrings;
class TdxBarButton;

class TCustomdxBarSubItem : public TdxBarItem, public IdxBarLinksOwner, public IdxBarSubMenuOwner {
  DX_COMPONENT_CLASS(TCustomdxBarSubItem, TdxBarItem)
public:
  explicit TCustomdxBarSubItem(TComponent* AOwner);
  // DetachingBar := -1, then the links (and a menu window of theirs) go.
  ~TCustomdxBarSubItem() override;

  TdxBarItemLinks* ItemLinks() const { return itemLinks_.get(); }
  void SetItemLinks(TdxBarItemLinks* Value);
  int32_t BarSize() const { return barSize_; }
  // Negative values become 0.
  void SetBarSize(int32_t Value) { barSize_ = Value < 0 ? 0 : Value; }
  bool Detachable() const { return detachable_; }
  void SetDetachable(bool Value) { detachable_ = Value; }
  // The index of the bar among the manager's bars; -1 for none.
  int32_t DetachingBar() const;
  // Outside -1..bar count - 1 (or any value without bars) becomes -1.
  void SetDetachingBar(int32_t Value);
  bool Internal() const { return internal_; }
  // Mirrored into the links.
  void SetInternal(bool Value);

  TNotifyEvent OnCloseUp, OnDetaching, OnPopup;
  TdxBarPaintSubMenuBarEvent OnPaintBar;

  // ---- new operations
  // A new menu window for the links, owned by the bar manager (by the click
  // link's manager, parented to the click link's bar window, when there is one).
  virtual TdxBarSubMenuControl* CreateSubMenuWindow();
  virtual void DoPaintBar(TCanvas* ACanvas, const TRect& R);
  virtual void DoCloseUp();
  virtual void DoDetaching();
  virtual void DoPopup();

  // ---- item overrides
  void BarManagerChanged() override;
  bool CanClick() const override { return false; }
  void BarChanged(int32_t AOperation, TdxBar* ABar) override;
  uint32_t GetDesignActions() const override;
  TdxBarItemLinks* GetItemLinks() override { return itemLinks_.get(); }
  void Notification(TComponent* AComponent, TOperation Operation) override;

  // ---- layout: the section ASection (the manager's base, ending in its delimiter) + "SubItem_" + Name
  std::string LayoutSection(const std::string& ASection, TdxBarStoringKind AKind) const;
  void RestoreLayout(TCustomIniFile* AIniFile, const std::string& ASection) override;
  void ReadLayout(TCustomIniFile* AIniFile, const std::string& ASection, TdxBarStoringKind AKind);
  void ReadRecentUse(TCustomIniFile* AIniFile, const std::string& ASection);
  void WriteLayout(TCustomIniFile* AIniFile, const std::string& ASection, TdxBarStoringKind AKind);

  // The drop test of customizing: a menu may not end up inside itself;
  // False with "You cannot create recursive menus".
  bool CanAccept(TdxBarItemLinks* ATarget, std::string& AMessage);

  // IdxBarLinksOwner
  bool CanContainItem(TdxBarItem* AItem, std::string& AErrorText) override;
  TCustomdxBarControl* CreateBarControl() override { return CreateSubMenuWindow(); }
  // IdxBarSubMenuOwner
  int32_t GetSubMenuBarSize() override { return barSize_; }
  void PaintSubMenuBar(TCanvas* ACanvas, const TRect& R) override { DoPaintBar(ACanvas, R); }

protected:
  bool CaptionSetsHint() const override { return false; }

private:
  std::unique_ptr<TdxBarItemLinks> itemLinks_;
  int32_t barSize_ = 0;
  bool detachable_ = false;
  TdxBar* detachingBar_ = nullptr;  // told by the bar when it goes
  bool internal_ = false;
};

class TdxBarSubItem : public TCustomdxBarSubItem {
  DX_COMPONENT_CLASS(TdxBarSubItem, TCustomdxBarSubItem)
public:
  explicit TdxBarSubItem(TComponent* AOwner);
  bool AllowCustomizing() const { return allowCustomizing_; }
  void SetAllowCustomizing(bool Value) { allowCustomizing_ = Value; }
  TdxBarItemOptions* ItemOptions() const { return ItemLinks()->ItemOptions(); }
  std::string GetDefaultCaption() const override;
  bool IsMergeCompatible(TdxBarItem* AItem) const override;

private:
  bool allowCustomizing_ = true;
};

// An item whose links are made when it is shown.
class TCustomdxBarContainerItem : public TCustomdxBarSubItem {
  DX_COMPONENT_CLASS(TCustomdxBarContainerItem, TCustomdxBarSubItem)
public:
  explicit TCustomdxBarContainerItem(TComponent* AOwner) : TCustomdxBarSubItem(AOwner) {}
  // A menu window of its own that is still open forgets it.
  ~TCustomdxBarContainerItem() override;

  TNotifyEvent OnGetData;
  bool InGetData() const { return inGetData_; }
  bool NeedsClear() const { return needClear_; }

  // ---- new operations, in slot order
  // Inserts the item's entries into ALinks from AIndex on, for ASourceLink
  // (the link that stands for them); ACallGetData runs OnGetData first.
  virtual void AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                              bool ACallGetData);
  // Takes the entries AddListedLinks put at AIndex out again.
  virtual void RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex);
  virtual void ClearItemList() { needClear_ = false; }
  virtual bool FirstLinkBeginsGroup() { return true; }
  // The entries changed: the bar windows showing the item lay themselves out again.
  virtual void ItemsChanged();

  bool IsAvailable() const override { return bool(OnGetData); }
  // The Customize dialog's command list shows the caption in parentheses, as
  // a stand-in for the entries the item makes, and no sub-menu arrow.
  virtual bool ShowsCaptionInParentheses() const { return true; }
  // Its menu window went: the entries are made afresh next time.
  void SubMenuGone(TContainerItemSubMenuControl* AMenu);
  void SubMenuOpened(TContainerItemSubMenuControl* AMenu) { subMenu_ = AMenu; }

protected:
  // Runs OnGetData with InGetData set (cleared on every path).
  void CallGetData();

private:
  bool inGetData_ = false;
  bool needClear_ = false;
  TContainerItemSubMenuControl* subMenu_ = nullptr;
};

// Its own links, shown in line where the item stands.
class TdxBarContainerItem : public TCustomdxBarContainerItem {
  DX_COMPONENT_CLASS(TdxBarContainerItem, TCustomdxBarContainerItem)
public:
  explicit TdxBarContainerItem(TComponent* AOwner);
  void AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                      bool ACallGetData) override;
  void RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) override;
  bool IsAvailable() const override { return bool(OnGetData) || HasAvailableItems(); }
  bool IsMergeCompatible(TdxBarItem* AItem) const override;
  virtual bool HasAvailableItems() const;
};

// A numbered series of generated buttons, one per entry of Items; the entry
// "-" makes the next button begin a group.
class TdxBarListItem : public TCustomdxBarContainerItem {
  DX_COMPONENT_CLASS(TdxBarListItem, TCustomdxBarContainerItem)
public:
  explicit TdxBarListItem(TComponent* AOwner);
  ~TdxBarListItem() override;

  TStrings* Items() const;
  void SetItems(TStrings* Value);
  int32_t ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int32_t Value) { itemIndex_ = Value; }
  // The index among the entries that are not separators; -1 for none.
  int32_t DataIndex() const;
  void SetDataIndex(int32_t Value);
  bool ShowCheck() const { return showCheck_; }
  void SetShowCheck(bool Value) { showCheck_ = Value; }
  bool ShowNumbers() const { return showNumbers_; }
  void SetShowNumbers(bool Value) { showNumbers_ = Value; }
  // The buttons made for the entries (in entry order, separators left out).
  TComponentList* GeneratedItems() const { return generated_.get(); }

  // ---- new operations
  virtual std::string GetItemHint(const std::string& AText) { (void)AText; return {}; }
  virtual std::string GetDisplayTextOf(const std::string& AText) { return AText; }
  virtual std::string GetDisplayText(int32_t AIndex);

  void AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                      bool ACallGetData) override;
  void RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) override;
  void ClearItemList() override;
  bool IsAvailable() const override;
  void Click() override;
  // The caption of an entry's button: with numbers "&" + number + " " + text,
  // the number 1..9 in decimal and from the tenth entry on "A", "B", ...
  static std::string NumberedCaption(int32_t ANumber, const std::string& AText);

protected:
  // The number of entries that are not separators.
  int32_t DataCount() const;
  // Generates the buttons (when none are kept) and links them into ALinks.
  void ListLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink);
  virtual void EntryClicked(TObject* Sender);

private:
  std::unique_ptr<TStringList> items_;
  std::unique_ptr<TComponentList> generated_;
  int32_t itemIndex_ = -1;
  bool showCheck_ = false;
  bool showNumbers_ = true;
};

// One entry of the extra pane: a file with its text and image.
class TdxBarExtraPaneEntry : public TObject {
  DX_CLASS(TdxBarExtraPaneEntry, TObject)
public:
  std::string DisplayText;
  int32_t ImageIndex = -1;
  std::string FileName;
};

using TdxBarExtraPaneGetDisplayTextEvent = std::function<void(TObject* Sender, int32_t AIndex, std::string& AText)>;

// The application menu's list of recent files: a caption label and one
// button per file.
class TdxBarExtraPaneListItem : public TdxBarListItem {
  DX_COMPONENT_CLASS(TdxBarExtraPaneListItem, TdxBarListItem)
public:
  using TdxBarListItem::TdxBarListItem;
  TdxBarExtraPaneGetDisplayTextEvent OnGetDisplayText;

  // Items becomes one entry per file name, with the entry as its object.
  void FillFrom(const std::vector<TdxBarExtraPaneEntry*>& AEntries);

  std::string GetItemHint(const std::string& AText) override { return AText; }
  std::string GetDisplayText(int32_t AIndex) override;
  void AddListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex, TdxBarItemLink* ASourceLink,
                      bool ACallGetData) override;
  void RemoveListedLinks(TdxBarItemLinks* ALinks, int32_t AIndex) override;
  bool IsAvailable() const override;
};

// The control of a sub-item: a button-like entry that opens the menu window.
class TdxBarSubItemControl : public TdxBarButtonLikeControl {
  DX_CLASS(TdxBarSubItemControl, TdxBarButtonLikeControl)
public:
  using TdxBarButtonLikeControl::TdxBarButtonLikeControl;
  // Inactive first, then an open menu window closes.
  ~TdxBarSubItemControl() override;

  TCustomdxBarSubItem* SubItem() const;

  bool IsDroppedDown() override;
  void CalcDrawParams(bool AFull = true) override;
  bool CanDropDown() override;
  bool CanClick() override { return false; }
  bool ClickFromSubMenuCloses() override { return false; }
  bool IsDropDown() override { return true; }
  bool OpensSubMenu() override { return true; }
  // A menu entry, caption and all, in a window of menu-style items.
  TdxBarPaintType GetPaintType() const override;
  bool IsInMainMenu() override;
  void Activate(bool AImmediate, bool AByKey) override;
  void Deactivate(bool AImmediate) override;
  void Press(bool AByMouse) override;
  void EnterMenuMode(bool AByKey) override;
  TdxBarItemViewLevels GetPossibleViewLevels() override;
  TdxBarItemViewStructure GetDefaultViewStructure() override;
  bool UsesPlainFrame() override;
  bool UsesPressedFrame() override;
  int32_t GetTextPartWidth() override;
  bool WantsKey(uint16_t AKey) override;
  bool HasDoubleClickHandling() override;
  TCustomdxBarControl* GetSubMenuControl() override { return GetDropDownBarControl(); }
  TCustomdxBarControl* GetDropDownBarControl() override;
  void DropDown(bool AByKey) override;
  void CloseUp(bool ACloseBar) override;
  TClass GetAccessibilityHelperClass() override;

  // ---- new operations
  virtual TdxBarSubMenuControl* CreateSubMenuWindow();
  virtual void PrepareSubMenu();
  // Where the menu opens (screen) and the owner's extent it opens beside or below.
  virtual void GetSubMenuPosition(TPoint& APoint, int32_t& AOwnerWidth, int32_t& AOwnerHeight);
  virtual bool UsesActivation() { return true; }

private:
  bool openedByKey_ = false;
};

class TdxBarContainerItemControl : public TdxBarSubItemControl {
  DX_CLASS(TdxBarContainerItemControl, TdxBarSubItemControl)
public:
  using TdxBarSubItemControl::TdxBarSubItemControl;
  bool IsSelected() override;
  std::string GetCaption() const override;
  bool OpensSubMenu() override;
  TdxBarSubMenuControl* CreateSubMenuWindow() override;
};
