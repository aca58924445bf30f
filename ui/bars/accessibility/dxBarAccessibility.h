// The navigation helpers of the toolbars: one helper per object that the
// keyboard can reach (a dock site, a toolbar or menu window, a toolbar's mark,
// caption buttons, each item control). A helper is at once its owner's
// accessible object (TcxAccessibilityHelper) and its node in the tree that the
// navigation controller walks:
//
//   dock site ─ toolbar window ─ item control ...
//                              └ caption buttons ─ caption button ...
//   menu window ─ item control ...            (no parent: menus stand alone)
//
// "Selectable" nodes are the ones the selection can rest on (item controls,
// the mark, caption buttons); the windows above them only order them. A
// helper's owner tells it when it goes (NotifyOwnerDestroyed): from then on
// the helper answers as gone (no children, no parent, invisible, empty
// bounds) and the navigation controller no longer holds it. Helpers are
// counted objects: the owner holds one reference, and a collected key tip or
// a call that may free the owner (TdxBarHelperKeeper) holds another.
//
// Directions: 0 left, 1 up, 2 right, 3 down. Tab order: bit 0 of the
// direction set means backward.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/types.h"
#include "ui/bars/manager/dxBarTypes.h"
#include "ui/lookandfeel/cxAccessibility.h"

class TList;
class TWinControl;
class TCustomdxBarControl;
class TdxBarControl;
class TdxBarSubMenuControl;
class TdxBarItemControl;
class TdxBarItemLink;
class TdxBarItemLinks;
class TdxBarCaptionButton;
class TdxBarCaptionButtons;
class TdxBarKeyTipData;
class TdxBarNavigationController;
class TdxDockControl;

// What the class registry calls to make a helper for its owner.
template <class THelper>
TObject* MakeBarAccessibilityHelper(TObject* AOwner) {
  return new THelper(AOwner);
}

// The common base; its descendants describe their owners.
class TdxBarAccessibilityHelper : public TcxAccessibilityHelper, public IdxBarAccessibilityHelper {
  DX_CLASS(TdxBarAccessibilityHelper, TcxAccessibilityHelper)
public:
  explicit TdxBarAccessibilityHelper(TObject* AOwnerObject) : TcxAccessibilityHelper(AOwnerObject) {}

  // ---- the tree, as the navigation reads it
  TdxBarAccessibilityHelper* GetParentHelper();
  TdxBarAccessibilityHelper* GetChildHelper(int32_t AIndex);
  TdxBarAccessibilityHelper* GetRootHelper();
  bool CanBeSelected() { return IsSelectable(); }
  TRect BoundsOnScreen();
  // Null when invisible; this helper when selectable; else the first
  // selectable descendant (ALast: the last one).
  TdxBarAccessibilityHelper* FirstSelectable(bool ALast = false);
  // The next selectable helper after the child at AStartIndex, going up the
  // tree and wrapping at its top; null when the tree has none.
  TdxBarAccessibilityHelper* FindNextSelectable(int32_t AStartIndex, bool AForward);
  // The navigation controller has this helper selected.
  bool IsNavigationSelected();
  // The key tip this helper shows: assigned, else default, at most 3 characters.
  std::string EffectiveKeyTip();

  // ---- new virtual operations, in slot order
  // The key-tip label windows; False when the chain offers none.
  virtual bool SupportsKeyTips(TdxBarKeyTipWindows*& AWindows);
  virtual bool AllowsChildNavigation(uint16_t AKey);
  virtual TdxBarManager* GetOwnerBarManager();  // EdxException unless a descendant answers
  virtual TdxBarAccessibilityHelper* GetDefaultTarget();  // EdxException unless a descendant answers
  virtual TdxBarAccessibilityHelper* GetNeighbour(int32_t ADirection);
  bool ProcessNavKey(uint16_t& AKey) override { (void)AKey; return false; }
  bool AcceptsNavKey(uint16_t AKey) override { (void)AKey; return false; }
  virtual TdxBarAccessibilityHelper* GetNextInTabOrder(int32_t ADirection);
  // The controller's stored selection becomes this helper and its parent.
  virtual void MakeSelected(bool ASetFocus);
  // The controller's stored selection is cleared; ANext is selected next.
  virtual void ClearSelected(IdxBarAccessibilityHelper* ANext);
  virtual std::string GetAssignedKeyTip() { return {}; }
  virtual std::string GetDefaultKeyTip() { return {}; }
  virtual TdxBarKeyTipData* CreateKeyTipData();
  virtual void GetKeyTipInfo(TdxBarKeyTipInfo& AInfo);
  virtual void AddKeyTipData(TdxObjectList* AList);
  virtual void CollectChildKeyTips(TdxObjectList* AList);
  TdxBarAccessibilityHelper* GetKeyTipParent() override { return GetParentHelper(); }
  bool IsKeyTipContainer() override { return CanBeSelected(); }
  virtual void ExecuteKeyTip() {}
  virtual void LeaveKeyTipScope();
  virtual TdxBarAccessibilityHelper* GetNavChild(int32_t AIndex) { return GetChildHelper(AIndex); }
  virtual int32_t GetNavChildCount() { return ChildTotal(); }
  virtual int32_t GetNavChildIndex(TdxBarAccessibilityHelper* AChild) { return IndexOfChild(AChild); }

  // ---- IdxBarAccessibilityHelper
  TdxBarKeyTipWindows* GetKeyTipWindowsManager() final;
  // The key tips of the children, made unique.
  void CollectKeyTips(TdxObjectList* AList) final;
  IdxBarAccessibilityHelper* GetNextAccessibleObject(int32_t ADirection) final { return GetNeighbour(ADirection); }
  IdxBarAccessibilityHelper* GetNextTabObject(bool ABackward) final { return GetNextInTabOrder(ABackward ? 1 : 0); }
  bool CanNavigateToChildren(uint16_t AKey) final { return AllowsChildNavigation(AKey); }
  void Select(bool AByTab) final { MakeSelected(AByTab); }
  void Unselect(IdxBarAccessibilityHelper* ANext) final { ClearSelected(ANext); }
  IdxBarAccessibilityHelper* FirstSelectableElement() final { return FirstSelectable(); }
  TCustomdxBarControl* GetBarControl() override { return nullptr; }
  TdxBarManager* GetBarManager() final { return GetOwnerBarManager(); }
  IdxBarAccessibilityHelper* GetDefaultSelectableChild() final { return GetDefaultTarget(); }
  TRect GetScreenBounds() final { return BoundsOnScreen(); }
  // The owner is gone: the base marks it, then the controller forgets this helper.
  void NotifyOwnerDestroyed() override;
  IdxBarAccessibilityHelper* GetBarHelper() final { return this; }
  void EscapeKeyTipScope() final { LeaveKeyTipScope(); }

  // Key tips that are equal, or a lone one that begins another, get numbered
  // suffixes until every key tip of the list is unique.
  static void MakeKeyTipsUnique(TdxObjectList* AList);

protected:
  // Candidates of a spatial move from ASource, from the tree below ARoot
  // (invisible subtrees left out).
  // ABoundsOf: the rectangle a helper counts with (null: its bounds on the screen).
  static void CollectNeighbourCandidates(TdxBarAccessibilityHelper* ARoot, TdxBarAccessibilityHelper* ASource,
                                         int32_t ADirection, TList* AList,
                                         const std::function<TRect(TdxBarAccessibilityHelper*)>& ABoundsOf = {});
  // The nearest candidate, measured from AFrom (null: ASource).
  static TdxBarAccessibilityHelper* NearestNeighbour(
      TdxBarAccessibilityHelper* ARoot, TdxBarAccessibilityHelper* ASource, TdxBarAccessibilityHelper* AFrom,
      int32_t ADirection, bool AWrap, const std::function<TRect(TdxBarAccessibilityHelper*)>& ABoundsOf = {});
  // The helper of an owner's object; null without one.
  static TdxBarAccessibilityHelper* BarHelperOfObject(TObject* AObject);
  static TdxBarAccessibilityHelper* HelperOfItemControl(TdxBarItemControl* AControl);
  static TdxBarNavigationController* Navigation();
  // A key tip's handler: it keeps this helper and runs AAction on it while the owner lives.
  std::function<void(bool)> KeyTipHandler(std::function<void(TdxBarAccessibilityHelper*)> AAction);
  // The window of AControl, null without one.
  static win::HWND HandleOf(TWinControl* AControl);
  // R in AWindow's client coordinates, on the screen.
  static TRect ClientRectOnScreen(TWinControl* AWindow, const TRect& R);
  // The answers of a helper that stands for a whole window (OwnerWindow): its
  // state by the window's visibility and its bounds by the window rectangle.
  uint32_t WindowState();
  TRect WindowBounds();
  // The keys that act on a button-like element: Enter, Escape and Space.
  static bool IsButtonKey(uint16_t AKey);
};

// Holds a helper, and so keeps it in memory, for the length of a call that
// may free its owner (and with it the owner's reference).
class TdxBarHelperKeeper {
public:
  explicit TdxBarHelperKeeper(TcxAccessibilityHelper* AHelper) : helper_(AHelper) { helper_->AddRef(); }
  ~TdxBarHelperKeeper() { helper_->Release(); }
  TdxBarHelperKeeper(const TdxBarHelperKeeper&) = delete;
  TdxBarHelperKeeper& operator=(const TdxBarHelperKeeper&) = delete;

private:
  TcxAccessibilityHelper* helper_;
};

// A dock site: its children are the bar windows of its rows.
class TdxDockControlAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxDockControlAccessibilityHelper, TdxBarAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxDockControlAccessibilityHelper>)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TdxDockControl* DockControl() const;
  TdxBarManager* GetOwnerBarManager() override;

protected:
  TcxAccessibilityHelper* ChildAt(int32_t AIndex) override;
  int32_t ChildTotal() override;
  int32_t IndexOfChild(TcxAccessibilityHelper* AChild) override;
  win::HWND OwnerWindow() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
};

// Any bar window: its children are its item controls in layout order.
class TCustomdxBarControlAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS(TCustomdxBarControlAccessibilityHelper, TdxBarAccessibilityHelper)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TCustomdxBarControl* BarControl() const;
  TCustomdxBarControl* GetBarControl() override { return GetBarWindow(); }
  // False while the selected control's own edit window has the focus.
  bool AllowsChildNavigation(uint16_t AKey) override;

  // ---- new virtual operations, in slot order
  virtual TdxBarAccessibilityHelper* GetLinkedBarHelper();  // EdxException: no window here has one
  virtual TCustomdxBarControl* GetBarWindow() { return BarControl(); }
  // Where AControl's key tip stands and how it sits there.
  virtual void GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint, uint8_t& AVertAlign,
                                 uint8_t& AHorzAlign);
  // The spatial neighbour of AControl among this window's helpers, without wrapping.
  virtual TdxBarAccessibilityHelper* GetNeighbourOfControl(TdxBarItemControl* AControl, int32_t ADirection);
  virtual bool HidesChildren() { return false; }
  // The selection leaves this window: a focused window is deactivated, any other selects nothing.
  virtual void ReleaseSelection();

protected:
  TcxAccessibilityHelper* ChildAt(int32_t AIndex) override;
  int32_t ChildTotal() override;
  int32_t IndexOfChild(TcxAccessibilityHelper* AChild) override;
  win::HWND OwnerWindow() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
  // The item controls' part of the children.
  int32_t ItemControlCount();
  // The child after the item controls; null when none.
  virtual TdxBarAccessibilityHelper* TrailingChild() { return nullptr; }
};

// A toolbar window: a child of its dock site while docked; its caption
// buttons follow its item controls.
class TdxBarControlAccessibilityHelper : public TCustomdxBarControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarControlAccessibilityHelper, TCustomdxBarControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarControlAccessibilityHelper>)
public:
  using TCustomdxBarControlAccessibilityHelper::TCustomdxBarControlAccessibilityHelper;
  TdxBarControl* Toolbar() const;
  TdxBarManager* GetOwnerBarManager() override;
  TdxBarAccessibilityHelper* GetDefaultTarget() override { return this; }
  // A vertical bar turns the arrows; then the selected control may take the key.
  bool ProcessNavKey(uint16_t& AKey) override;
  // The window takes the keyboard, with its first selectable control.
  void MakeSelected(bool ASetFocus) override;
  void ClearSelected(IdxBarAccessibilityHelper* ANext) override;
  // Left and right step through the links (wrapping), up and down search the window.
  TdxBarAccessibilityHelper* GetNeighbourOfControl(TdxBarItemControl* AControl, int32_t ADirection) override;
  // Where the key tips of the caption row stand: the middle of the caption buttons.
  virtual void GetKeyTipRowPosition(int32_t& AY, uint8_t& AVertAlign);

protected:
  TcxAccessibilityHelper* ParentHelper() override;
  // The helper of the bar's caption buttons.
  TdxBarAccessibilityHelper* TrailingChild() override;
};

// A menu window: arrows move inside it, Left and Right also across the
// chain of menus and into the neighbouring menus of the main-menu bar.
class TdxBarSubMenuControlAccessibilityHelper : public TCustomdxBarControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarSubMenuControlAccessibilityHelper, TCustomdxBarControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarSubMenuControlAccessibilityHelper>)
public:
  using TCustomdxBarControlAccessibilityHelper::TCustomdxBarControlAccessibilityHelper;
  TdxBarSubMenuControl* Menu() const;
  TdxBarManager* GetOwnerBarManager() override;
  // Every key ends here as handled.
  bool ProcessNavKey(uint16_t& AKey) override;
  // The selected control of the window that opened the menu.
  TdxBarAccessibilityHelper* GetKeyTipParent() override;
  bool IsKeyTipContainer() override { return true; }
  void LeaveKeyTipScope() override;
  TCustomdxBarControl* GetBarWindow() override;
  void GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint, uint8_t& AVertAlign,
                         uint8_t& AHorzAlign) override;
  void ReleaseSelection() override;

  // ---- new virtual operations, in slot order
  // The link after (before) ALink in the keyboard's order; null ALink: the first.
  virtual TdxBarItemLink* GetAdjacentLink(TdxBarItemLink* ALink, bool AForward);
  virtual void MoveHorizontally(bool ALeft);
  virtual void MoveVertically(bool AUp, bool AByTab);
};

// What the helpers ask of an application menu window: the links of its
// extra pane (null while customizing or without a pane), of its bottom
// buttons, and the pane's dock site, a child window of the menu.
class IdxBarApplicationMenuWindow {
public:
  virtual ~IdxBarApplicationMenuWindow() = default;
  virtual TdxBarItemLinks* GetExtraPaneLinks() = 0;
  virtual TdxBarItemLinks* GetButtonLinks() = 0;
  virtual TdxDockControl* GetExtraPaneDockControl() = 0;
};

// An application menu window (a menu window that is an
// IdxBarApplicationMenuWindow): its own column of links, the extra pane and
// the bottom buttons, which the keyboard walks as three groups in turn.
class TdxBarApplicationMenuControlAccessibilityHelper : public TdxBarSubMenuControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarApplicationMenuControlAccessibilityHelper, TdxBarSubMenuControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarApplicationMenuControlAccessibilityHelper>)
public:
  using TdxBarSubMenuControlAccessibilityHelper::TdxBarSubMenuControlAccessibilityHelper;
  IdxBarApplicationMenuWindow* Parts() const;
  // A bottom button's key tip stands on its middle, the others as in a menu.
  void GetKeyTipPosition(TdxBarItemControl* AControl, TPoint& APoint, uint8_t& AVertAlign,
                         uint8_t& AHorzAlign) override;
  // The menu's owner offers no key-tip parent in this system.
  TdxBarAccessibilityHelper* GetKeyTipParent() override { return nullptr; }
  TdxBarItemLink* GetAdjacentLink(TdxBarItemLink* ALink, bool AForward) override;
  // Up and down through the extra pane's links; left and right across the
  // whole menu, the column's entries counting as tall as the column.
  TdxBarAccessibilityHelper* GetNeighbourOfControl(TdxBarItemControl* AControl, int32_t ADirection) override;

protected:
  // The extra pane's dock site.
  TdxBarAccessibilityHelper* TrailingChild() override;
  // The groups in their cyclic order, each only when it has something to show.
  std::vector<TdxBarItemLinks*> LinkGroups();
  // The link after (before) ALink within AGroup, going on into the next
  // (previous) group from the group's end; AFirstIndex is the first visible
  // index that counts as the group's start.
  TdxBarItemLink* AdjacentInGroups(TdxBarItemLinks* AGroup, TdxBarItemLink* ALink, bool AForward,
                                   int32_t AFirstIndex);
};

// The dock site of the extra pane, a child of the application menu window.
class TdxBarExtraPaneDockControlAccessibilityHelper : public TdxDockControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarExtraPaneDockControlAccessibilityHelper, TdxDockControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarExtraPaneDockControlAccessibilityHelper>)
public:
  using TdxDockControlAccessibilityHelper::TdxDockControlAccessibilityHelper;

protected:
  TcxAccessibilityHelper* ParentHelper() override;
};

// The toolbar window of the extra pane.
class TdxBarExtraPaneControlAccessibilityHelper : public TdxBarControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarExtraPaneControlAccessibilityHelper, TdxBarControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarExtraPaneControlAccessibilityHelper>)
public:
  using TdxBarControlAccessibilityHelper::TdxBarControlAccessibilityHelper;
  // Tab is left to the controller's move; other keys as in a toolbar.
  bool ProcessNavKey(uint16_t& AKey) override;
  // The pane's entries show no key tips of their own.
  void CollectChildKeyTips(TdxObjectList*) override {}
  TdxBarAccessibilityHelper* GetNeighbourOfControl(TdxBarItemControl* AControl, int32_t ADirection) override;
  // The application menu's helper: the menu window holds the pane's dock site.
  TdxBarApplicationMenuControlAccessibilityHelper* ApplicationMenuHelper();
};

// A toolbar's mark (the button that drops the links the bar cannot show).
class TdxBarControlMarkAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarControlMarkAccessibilityHelper, TdxBarAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarControlMarkAccessibilityHelper>)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TdxBarControl* Toolbar() const;
  TCustomdxBarControl* GetBarControl() override;
  TdxBarManager* GetOwnerBarManager() override;
  // Enter and Space drop the mark.
  bool ProcessNavKey(uint16_t& AKey) override;
  bool AcceptsNavKey(uint16_t AKey) override;
  void MakeSelected(bool ASetFocus) override;
  void ClearSelected(IdxBarAccessibilityHelper* ANext) override;

protected:
  win::HWND OwnerWindow() override;
  TcxAccessibilityHelper* ParentHelper() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
  bool IsSelectable() override { return IsVisible(); }
};

// A toolbar's caption buttons; its children are the buttons, last first.
class TdxBarCaptionButtonsAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarCaptionButtonsAccessibilityHelper, TdxBarAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarCaptionButtonsAccessibilityHelper>)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TdxBarCaptionButtons* CaptionButtons() const;
  // The window of the buttons' toolbar; null while it has none.
  TdxBarControl* Toolbar() const;
  TCustomdxBarControl* GetBarControl() override;
  TdxBarManager* GetOwnerBarManager() override;
  // The buttons' hot states follow the mouse again.
  void ClearSelected(IdxBarAccessibilityHelper* ANext) override;
  // The buttons' states from the mouse (and the keyboard's selection).
  void UpdateButtonStates();

protected:
  TcxAccessibilityHelper* ChildAt(int32_t AIndex) override;
  int32_t ChildTotal() override;
  int32_t IndexOfChild(TcxAccessibilityHelper* AChild) override;
  win::HWND OwnerWindow() override;
  TcxAccessibilityHelper* ParentHelper() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
};

// One caption button.
class TdxBarCaptionButtonAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarCaptionButtonAccessibilityHelper, TdxBarAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarCaptionButtonAccessibilityHelper>)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TdxBarCaptionButton* Button() const;
  TCustomdxBarControl* GetBarControl() override;
  TdxBarManager* GetOwnerBarManager() override;
  // Enter and Space click the button, Escape closes the bar's level.
  bool ProcessNavKey(uint16_t& AKey) override;
  bool AcceptsNavKey(uint16_t AKey) override;
  void MakeSelected(bool ASetFocus) override;
  void ClearSelected(IdxBarAccessibilityHelper* ANext) override;
  std::string GetAssignedKeyTip() override;
  std::string GetDefaultKeyTip() override { return "Y"; }
  void GetKeyTipInfo(TdxBarKeyTipInfo& AInfo) override;
  void ExecuteKeyTip() override;

protected:
  win::HWND OwnerWindow() override;
  TcxAccessibilityHelper* ParentHelper() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
  bool IsSelectable() override { return IsVisible(); }
  TdxBarCaptionButtonsAccessibilityHelper* ButtonsHelper();
  void Click();
};

// The on-screen control of one item link.
class TdxBarItemControlAccessibilityHelper : public TdxBarAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarItemControlAccessibilityHelper, TdxBarAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarItemControlAccessibilityHelper>)
public:
  using TdxBarAccessibilityHelper::TdxBarAccessibilityHelper;
  TdxBarItemControl* ItemControl() const;
  TCustomdxBarControl* GetBarControl() override;
  TdxBarManager* GetOwnerBarManager() override;
  TdxBarAccessibilityHelper* GetNeighbour(int32_t ADirection) override;
  // The helper's own answer, else its window's.
  bool ProcessNavKey(uint16_t& AKey) override;
  void MakeSelected(bool ASetFocus) override;
  void ClearSelected(IdxBarAccessibilityHelper* ANext) override;
  std::string GetAssignedKeyTip() override;
  // Ctrl+A..Ctrl+Z gives the letter, else the caption's accelerator, else "Y".
  std::string GetDefaultKeyTip() override;
  void GetKeyTipInfo(TdxBarKeyTipInfo& AInfo) override;

  // ---- new virtual operations
  // A key tip typed for this control acts on the control at the same place of a linked window.
  virtual bool UsesLinkedControl() { return false; }

protected:
  win::HWND OwnerWindow() override;
  TcxAccessibilityHelper* ParentHelper() override;
  void ScreenBoundsOf(int32_t AElementId, TRect& ABounds) override;
  uint32_t StateOf(int32_t AElementId) override;
  bool IsSelectable() override;
  TCustomdxBarControlAccessibilityHelper* ParentBarHelper();
  // The key tip's handler of an invisible control.
  void ExecuteLinkedKeyTip();
};

// Controls that can be pressed and may open a drop-down.
class TdxBarButtonLikeControlAccessibilityHelper : public TdxBarItemControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarButtonLikeControlAccessibilityHelper, TdxBarItemControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarButtonLikeControlAccessibilityHelper>)
public:
  using TdxBarItemControlAccessibilityHelper::TdxBarItemControlAccessibilityHelper;
  void ExecuteKeyTip() override;
  bool UsesLinkedControl() override { return OpensDropDown(); }

  // ---- new virtual operations, in slot order
  // Keyboard mode ends, then the control is clicked as once, without staying down.
  virtual void ClickControl();
  virtual bool OpensDropDown() { return false; }
  // True when the drop-down is open afterwards.
  virtual bool OpenDropDown() { return false; }

protected:
  // The control enters menu mode, which opens its drop-down; whether it is open then.
  bool DropDownInMenuMode(bool AByKey);
};

class TdxBarButtonControlAccessibilityHelper : public TdxBarButtonLikeControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarButtonControlAccessibilityHelper, TdxBarButtonLikeControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarButtonControlAccessibilityHelper>)
public:
  using TdxBarButtonLikeControlAccessibilityHelper::TdxBarButtonLikeControlAccessibilityHelper;
  // Drop-down styles.
  bool OpensDropDown() override;
  bool OpenDropDown() override;
};

class TdxBarSubItemControlAccessibilityHelper : public TdxBarButtonLikeControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarSubItemControlAccessibilityHelper, TdxBarButtonLikeControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarSubItemControlAccessibilityHelper>)
public:
  using TdxBarButtonLikeControlAccessibilityHelper::TdxBarButtonLikeControlAccessibilityHelper;
  bool OpensDropDown() override { return true; }
  bool OpenDropDown() override;
};

// A control that hosts an edit window: its key tip enters the edit.
class TdxBarWinControlAccessibilityHelper : public TdxBarItemControlAccessibilityHelper {
  DX_CLASS_WITH_FACTORY(TdxBarWinControlAccessibilityHelper, TdxBarItemControlAccessibilityHelper,
                        &MakeBarAccessibilityHelper<TdxBarWinControlAccessibilityHelper>)
public:
  using TdxBarItemControlAccessibilityHelper::TdxBarItemControlAccessibilityHelper;
  void ExecuteKeyTip() override;
  bool UsesLinkedControl() override { return true; }
};
