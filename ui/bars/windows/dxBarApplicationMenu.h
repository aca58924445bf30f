// The application menu's window: the usual column of entries on the left, an
// extra pane on the right that shows a hidden toolbar (typically a list of
// recent documents), and a row of buttons along the bottom.
//
//   +--------------------------------------------+
//   | +--------------+-------------------------+ |
//   | | column       | extra pane: a toolbar   | |  <- layout rectangle, its right
//   | | (entries)    | docked in a dock site   | |     part ExtraPaneRect
//   | |              | (sub-menus open here)   | |
//   | +--------------+-------------------------+ |
//   |           [Options]      [Exit]            |  <- ButtonsRect, right-aligned
//   +--------------------------------------------+
//
// The component that owns such a menu is not part of this program; the
// window reaches it as the owner of its links (IdxBarApplicationMenu).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/classes/collection.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

class TComponentList;
class TcxComponentList;
class TdxBarApplicationMenuButtons;
class TdxBarApplicationMenuControl;
class TdxBarExtraPaneEntry;
class TdxBarExtraPaneListItem;

// What the application menu component answers its window: its Buttons, its
// ExtraPane settings (a Width in pixels at the painter's minimal entry
// height, else a WidthRatio of the column's width) and the pane's list item
// and entries.
class IdxBarApplicationMenu {
public:
  virtual ~IdxBarApplicationMenu() = default;
  virtual TdxBarApplicationMenuButtons* GetButtons() = 0;
  virtual int32_t GetExtraPaneWidth() = 0;
  virtual double GetExtraPaneWidthRatio() = 0;
  // Null: the pane shows nothing.
  virtual TdxBarExtraPaneListItem* GetExtraPaneListItem() = 0;
  virtual int32_t GetExtraPaneItemCount() = 0;
  virtual TdxBarExtraPaneEntry* GetExtraPaneItem(int32_t AIndex) = 0;
  // The component that owns the internal items of the buttons.
  virtual TComponent* GetOwnerComponent() = 0;
};

// The button of the bottom row that stands for an external button.
class TdxBarApplicationMenuButtonItem : public TdxBarButton {
  DX_COMPONENT_CLASS(TdxBarApplicationMenuButtonItem, TdxBarButton)
public:
  explicit TdxBarApplicationMenuButtonItem(TComponent* AOwner) : TdxBarButton(AOwner) {}
};

// One button of the bottom row: an internal item that mirrors the external
// button of Item (caption, state, glyph, hint, visibility) and clicks it.
class TdxBarApplicationMenuButton : public TCollectionItem {
  DX_CLASS(TdxBarApplicationMenuButton, TCollectionItem)
public:
  explicit TdxBarApplicationMenuButton(TCollection* ACollection);
  ~TdxBarApplicationMenuButton() override;
  void Assign(TPersistent* Source) override;
  TdxBarButton* Item() const { return externalItem_; }
  void SetItem(TdxBarButton* Value);
  int32_t Width() const;
  void SetWidth(int32_t Value);
  TdxBarApplicationMenuButtonItem* InternalItem() const { return internalItem_; }

private:
  void ListChanged(TComponent* AComponent, uint8_t AAction);
  void Synchronize();

  TdxBarApplicationMenuButtonItem* internalItem_ = nullptr;  // owned
  TdxBarButton* externalItem_ = nullptr;
  std::unique_ptr<TcxComponentList> notifyList_;  // watches the external item
  std::unique_ptr<TComponentList> internalList_;  // the internal item, for the design controller
};

class TdxBarApplicationMenuButtons : public TCollection {
  DX_CLASS(TdxBarApplicationMenuButtons, TCollection)
public:
  explicit TdxBarApplicationMenuButtons(IdxBarApplicationMenu* AApplicationMenu);
  IdxBarApplicationMenu* ApplicationMenu() const { return applicationMenu_; }
  TdxBarApplicationMenuButton* Add() { return static_cast<TdxBarApplicationMenuButton*>(TCollection::Add()); }
  TdxBarApplicationMenuButton* GetItem(int32_t AIndex) const {
    return static_cast<TdxBarApplicationMenuButton*>(Items(AIndex));
  }

private:
  IdxBarApplicationMenu* applicationMenu_;
};

// The links of the bottom buttons.
class TdxBarApplicationMenuButtonItemLinks : public TdxBarSubMenuControlItemLinks {
  DX_CLASS(TdxBarApplicationMenuButtonItemLinks, TdxBarSubMenuControlItemLinks)
public:
  using TdxBarSubMenuControlItemLinks::TdxBarSubMenuControlItemLinks;
  // From R's left, each visible link's control with its own width and R's
  // height, 6 px apart; the first that would pass R's right edge and all
  // after it stay unplaced (empty rectangle). The placed row is then moved
  // to end at R's right edge.
  void LayoutButtons(const TRect& R);
  static constexpr int32_t ButtonGap = 6;
};

// The menu's entries, then the bottom buttons that have a place.
class TdxBarApplicationMenuControlViewInfo : public TdxBarSubMenuControlViewInfo {
  DX_CLASS_WITH_FACTORY(TdxBarApplicationMenuControlViewInfo, TdxBarSubMenuControlViewInfo, &Make)
public:
  using TdxBarSubMenuControlViewInfo::TdxBarSubMenuControlViewInfo;
  void Calculate() override;

private:
  static TObject* Make(TObject* AOwner);
};

// The pane's entries in one column: a group begins under a horizontal
// separator as wide as its entry.
class TdxBarExtraPaneControlViewInfo : public TdxBarControlViewInfo {
  DX_CLASS_WITH_FACTORY(TdxBarExtraPaneControlViewInfo, TdxBarControlViewInfo, &Make)
public:
  using TdxBarControlViewInfo::TdxBarControlViewInfo;
  void CalcSeparator(TdxBarItemLink* ALink) override;

private:
  static TObject* Make(TObject* AOwner);
};

// The dock site of the extra pane's toolbar, a child window of the menu.
class TdxBarExtraPaneDockControl : public TdxBarDockControl {
  DX_COMPONENT_CLASS(TdxBarExtraPaneDockControl, TdxBarDockControl)
public:
  explicit TdxBarExtraPaneDockControl(TComponent* AOwner);
  TClass GetBarControlClass() override;
  TClass GetAccessibilityHelperClass() override;
  // The single bar window covers the client rectangle exactly.
  void ArrangeRows() override;
};

// The toolbar window of the extra pane: one column of entries, no frame;
// its behaviour and painter are the application menu's.
class TdxBarExtraPaneControl : public TdxBarControl {
  DX_COMPONENT_CLASS(TdxBarExtraPaneControl, TdxBarControl)
public:
  explicit TdxBarExtraPaneControl(TComponent* AOwner) : TdxBarControl(AOwner) {}
  // Its own DoDestroyControls hands the expanded entries back to the list item.
  ~TdxBarExtraPaneControl() override;
  // The parent window of its dock site; null when it has none.
  TdxBarApplicationMenuControl* GetApplicationMenu() const;
  bool ControlsExist() const { return controlsExist_; }

  void Recalculate() override;
  void CalcClientBounds() override;
  void DoCreateControls() override;
  void DoDestroyControls() override;
  bool IsInActiveChain() override;
  uint16_t GetBehaviorFlags() override;
  TdxBarPainter* GetPainter() override;
  TdxBarItemLink* FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother, TdxBarItemLink* AAfter) override;
  void CloseThisLevel() override;
  void SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly) override;
  bool CustomizingPopupOnButton(bool ADown) override;
  void ItemClicked(TdxBarItemControl* AControl) override;
  void ShowCustomizingPopup(TdxBarItemControl* AControl) override;
  void DoHide() override;
  void CheckMaximizedState() override {}
  void DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) override;
  // The lines across the pane, under its caption label and between its
  // groups, are the look's caption lines.
  void DrawSeparator(const TRect& R, bool AHorizontal) override;
  TClass GetAccessibilityHelperClass() override {
    return TdxBarExtraPaneControlAccessibilityHelper::StaticClass();
  }
  TClass GetViewInfoClass() override { return TdxBarExtraPaneControlViewInfo::StaticClass(); }

protected:
  void Dispatch(TMessage& m) override;

private:
  bool controlsExist_ = false;
};

class TdxBarApplicationMenuControl : public TdxBarSubMenuControl, public IdxBarApplicationMenuWindow {
  DX_COMPONENT_CLASS(TdxBarApplicationMenuControl, TdxBarSubMenuControl)
public:
  // Outside customizing the pane's dock site and hidden toolbar are made too.
  explicit TdxBarApplicationMenuControl(TComponent* ABarManager);
  ~TdxBarApplicationMenuControl() override;

  // The owner of the links, when it is an application menu.
  IdxBarApplicationMenu* ApplicationMenu() const;
  TdxBar* ExtraPaneBar() const { return extraPaneBar_; }
  TdxBarExtraPaneDockControl* ExtraPaneDock() const { return extraPaneDock_; }
  const TRect& ButtonsRect() const { return buttonsRect_; }
  const TRect& ExtraPaneRect() const { return extraPaneRect_; }
  int32_t ExtraPaneWidth() const { return extraPaneWidth_; }
  // Copies of the links of the column, the pane and the buttons, in that
  // order, for the accelerator search; made on first use.
  TdxBarItemLinks* GetAccelLinks();
  // Every button's internal item joins the button links; the pane's list
  // item is refilled from the entries and shown by the pane's toolbar.
  void FillButtonsAndPane();
  void ShowExtraPane();
  void PaintFrame();
  // The widest pane any setting can ask for.
  static constexpr int32_t MaxExtraPaneWidth = 16384;

  // ---- IdxBarApplicationMenuWindow
  TdxBarItemLinks* GetExtraPaneLinks() override;
  TdxBarItemLinks* GetButtonLinks() override;
  TdxDockControl* GetExtraPaneDockControl() override;

  // ---- replaced operations
  void CalcContentSize(TSize& ASize) override;
  void CalcClientBounds() override;
  void CalcLayout(int32_t AKind, int32_t AStartIndex) override;
  TRect GetClientMargins() override;
  bool GetPopupPlacementRect(TRect& R) override;
  void ShowWindowNow() override;
  void PaintContents() override;
  void FillBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) override;
  void DrawBorder(win::HDC DC, const TRect& R) override;
  TdxBarItemLink* FindAccelLink(win::WORD AKey, TShiftState AShift, TdxBarItemLink* AAfter) override;
  TdxBarItemLink* FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother, TdxBarItemLink* AAfter) override;
  void SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly) override;
  void MakeItemVisible(TdxBarItemControl* AControl) override;
  bool OwnsItemControl(TdxBarItemControl* AControl) override;
  uint16_t GetBehaviorFlags() override { return 0x9E; }
  TClass GetAccessibilityHelperClass() override;
  TClass GetViewInfoClass() override { return TdxBarApplicationMenuControlViewInfo::StaticClass(); }

protected:
  void DoDestroyControls() override;
  // The manager may free the pane's bar or dock site first (its own destruction).
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  // The copy in the accelerator links that stands for ALink; null for none.
  TdxBarItemLink* AccelCopyOf(TdxBarItemLink* ALink);
  void RebuildAccelLinks();

  TdxBar* extraPaneBar_ = nullptr;                       // owned (an item of the manager's bars)
  TdxBarExtraPaneDockControl* extraPaneDock_ = nullptr;  // owned
  std::unique_ptr<TdxBarSubMenuControlItemLinks> accelLinks_;
  std::unique_ptr<TdxBarApplicationMenuButtonItemLinks> buttonLinks_;
  TRect buttonsRect_;
  TRect extraPaneRect_;
  int32_t extraPaneWidth_ = 0;
};
