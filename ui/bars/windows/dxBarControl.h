// The bar window base that toolbar and sub-menu windows share.
#pragma once

#include "ui/bars/windows/dxBarItemControl.h"

class TBitmap;
class TcxCanvas;
class TcxScreenCanvas;
class TdxBarShadow;
class TdxFader;
class TCustomdxBarControlViewInfo;

// An item control with an edit window of its own (edits and combos): the bar
// window answers that window's colour requests (WM_CTLCOLOREDIT and
// WM_CTLCOLORSTATIC) from it.
class IdxBarEditWindowControl {
public:
  virtual ~IdxBarEditWindowControl() = default;
  // Null while the control has no edit window.
  virtual win::HWND GetEditWindow() = 0;
  // What the painter's EditColors needs: whether the control is enabled,
  // the style's text and background colours (clDefault for none) and the
  // colour of the bar window's brush.
  virtual void GetEditColorInputs(bool& AEnabled, TColor& AStyleTextColor, TColor& AStyleColor,
                                  TColor& ABarBrushColor) = 0;
  // The brush the edit window's background is painted with; not deleted by the bar.
  virtual win::HBRUSH GetEditBackgroundBrush() = 0;
  // Set once EditGlassRepaintMessage was posted to the edit window on a glass frame.
  bool GlassRepaintPosted = false;
};

// What bar windows ask of the design controller while customizing. Its unit
// installs the object in dxBarControlDesigner(); as with the hooks'
// partners, while none is installed these steps are skipped (no customizing
// session can select or drag then).
class IdxBarControlDesigner {
public:
  virtual ~IdxBarControlDesigner() = default;
  // Selects AItem: operation 0, 1 or 2 as the design controller defines them.
  virtual void SelectItem(IdxBarSelectableItem* AItem, int32_t AOperation) = 0;
  virtual bool IsItemSelected(IdxBarSelectableItem* AItem) = 0;
  virtual bool IsSelectionComplex(TdxBarManager* AManager) = 0;
  // The last selected element when it is a link of AManager; null otherwise.
  virtual TdxBarItemLink* DesignSelectedLink(TdxBarManager* AManager) = 0;
  // A menu's tear-off drags for AManager (its own loop); the customizing
  // drag of items is the manager's own.
  virtual bool IsDragging(TdxBarManager* AManager) = 0;
  virtual void SetDragging(TdxBarManager* /*AManager*/, bool /*AValue*/) {}
  // The customizing popup for ALink at the cursor.
  virtual void ShowCustomizingPopupFor(TCustomdxBarControl* ABar, TdxBarItemLink* ALink) = 0;
  // The open quick-customizing toolbar (null when none) and its closing timer.
  virtual TCustomdxBarControl* QuickControl() = 0;
  virtual void StartQuickControlClosingTimer() = 0;
  // A new quick-customization popup window for the toolbar window ABar: its
  // quick-control class with ABar's painter, empty and hidden; null when none.
  virtual TCustomdxBarControl* CreateQuickPopup(TCustomdxBarControl* ABar) = 0;
};
IdxBarControlDesigner*& dxBarControlDesigner();

// The base of bar windows (toolbar windows and menu windows): a custom-drawn
// window that shows one link collection through item controls, asks the
// painter for every size, brush and drawing step, and takes part in its
// manager's menu mode (the active-bar stack, the selected item, tracking).
class TCustomdxBarControl : public TCustomControl, public IcxMouseTrackingCaller, public IdxBarAccessibleObject {
  DX_COMPONENT_CLASS(TCustomdxBarControl, TCustomControl)
public:
  // Hidden at (100, 100, 50, 30) in clBtnFace; enters the live bar-window list.
  explicit TCustomdxBarControl(TComponent* AOwner);
  // Leaves the manager's tracking and selection, its links, the active-bar
  // stack and the live bar-window list; weak links to it are cleared.
  ~TCustomdxBarControl() override;
  void BeforeDestruction();

  // FState bits.
  enum : uint16_t {
    bcsCreatingControls = 0x1, bcsDestroyingControls = 0x2, bcsMenuDestroying = 0x4,
    bcsDestructionStarted = 0x8, bcsDestroyed = 0x10, bcsHiding = 0x20, bcsPaintingItem = 0x40,
    bcsRebuilding = 0x80, bcsUpdatingCanvasFont = 0x100
  };
  // Posted by the manager and the toolbar windows to rebuild a bar later.
  static constexpr win::UINT BarRebuildMessage = 0x8065;
  // Posted to an item edit on a glass frame so that it repaints.
  static constexpr win::UINT EditGlassRepaintMessage = 0x8081;

  // The manager is the window's owner.
  TdxBarManager* GetBarManager() const;
  // GetPainter.
  TdxBarPainter* Painter() { return GetPainter(); }
  // A painter for this window only; null lets GetPainter resolve it.
  void SetPainter(TdxBarPainter* Value);
  TdxBar* Bar() const { return bar_; }
  void SetBar(TdxBar* Value) { bar_ = Value; }
  TdxBarItemLinks* ItemLinks() const { return itemLinks_; }
  TCustomdxBarControl* GetParentBarControl() const { return parentBar_; }
  // Both windows point at each other afterwards; the old partners forget them.
  void SetParentBarControl(TCustomdxBarControl* Value);
  TCustomdxBarControl* ChildBar() const { return childBar_; }
  void SetChildBar(TCustomdxBarControl* Value);
  TdxBarItemControl* GetSelectedControl() const { return selected_; }
  TdxBarDockingStyle DockingStyle() const { return dockingStyle_; }
  void SetDockingStyle(TdxBarDockingStyle Value) { dockingStyle_ = Value; }
  TdxDockControl* DockControl() const { return dockControl_; }
  // Recomputes double buffering.
  void SetDockControl(TdxDockControl* Value);
  // The window's keyboard-navigation helper, made on first request from
  // GetAccessibilityHelperClass; null when that names none.
  IdxBarAccessibilityHelper* GetIAccessibilityHelper() override;
  // The window belongs to a quick-customization chain (False in the base).
  virtual bool IsInQuickChain() { return false; }
  // Repaints one of its item controls (RepaintItemControl).
  virtual void InvalidateItemControl(TdxBarItemControl* AControl) { RepaintItemControl(AControl); }
  // In menu mode: keyboard and mouse belong to the window.
  virtual bool IsActive() const { return active_; }
  void SetActive(bool Value);
  uint16_t State() const { return state_; }
  bool HasState(uint16_t AMask) const { return (state_ & AMask) != 0; }

  // Remembered mouse position; (-1, -1) forces hot-tracking to be worked out again.
  TPoint MousePos{-1, -1};

  // Notices of the manager.
  virtual void CloseUp() {}
  // Rebuilds the item controls and recalculates.
  virtual void RebuildBar() {}
  virtual void CustomizingChanged() {}
  // Recalculates the window's size; during a bars update lock it only marks its bar.
  virtual void RecalcSize();
  virtual void RecalcNonClient() {}
  // Updates the window's position without moving it.
  virtual void UpdateWithoutMoving() {}
  // Repaints frame and client after a refresh.
  virtual void RepaintBar() { Invalidate(); }
  // Another painter draws the window from now on: sizes and brushes are taken afresh.
  virtual void PainterChanged();
  // Resets the last mouse position; stops the manager's tracking and runs
  // DoMouseLeave unless IgnoresMouseLeave.
  void MouseLeave() override;
  // Clears the selection.
  void HideAll() { SetSelectedControl(nullptr); }
  // Changes between BeginUpdate and the last EndUpdate repaint once, then.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  int32_t UpdateCount() const { return updateCount_; }

  // ---- what keyboard and mouse routing and activation ask
  // Keys of the keyboard hook go past the window (it lets the form have them).
  virtual bool IgnoresHookKeys() { return false; }
  // The window scrolls with the mouse wheel (AllowsMouseWheel).
  virtual bool WantsMouseWheel() { return AllowsMouseWheel(); }
  virtual bool AcceptsShortCuts() { return true; }
  // Activating AOtherWnd makes the window close.
  virtual bool ClosesOnActivationOf(win::HWND /*AOtherWnd*/) { return true; }
  // A click on AWnd belongs to the window's menu chain.
  virtual bool TakesClickOn(win::HWND /*AWnd*/) { return false; }
  // A click outside the menu chain closes the window.
  virtual bool ClosedByOutsideClicks() { return true; }
  virtual bool ClosesOnCancelMode() { return true; }
  // AWnd is the window itself or one of its child windows.
  virtual bool OwnsWindow(win::HWND AWnd);
  // Handles a mouse message that the mouse hook took from another window.
  virtual void HandleOutsideMouseMessage(win::UINT /*AMsg*/, TPoint /*AScreenPoint*/) {}
  // Its WM_MOUSEMOVE handling at a client point.
  virtual void MouseMoveMessage(TPoint /*AClientPoint*/) {}
  // The first laid-out item control whose bounds hold the client point;
  // null while customizing a bar that does not allow it, or when the
  // control found is being edited then.
  virtual TdxBarItemControl* ItemControlAtPos(TPoint AClientPoint);
  TdxBarItemControl* GetControlUnderMouse();
  // Makes the window the focused bar window with AItemControl selected.
  virtual void ActivateKeyboardMode(TdxBarItemControl* AItemControl);
  // The floating window: whether it shows, show it again, hide it, its drop shadow.
  virtual bool IsWindowShowing() { return HandleAllocated() && win::IsWindowVisible(Handle()); }
  virtual void ShowFloating() {}
  virtual void HideFloating() {}
  virtual void RefreshShadow() { UpdateShadow(); }
  // The item control that opened this window (a sub-menu's), null for a toolbar.
  TdxBarItemControl* OpeningItemControl = nullptr;
  // Opened by the keyboard (a sub-menu then selects its first item).
  bool KeyboardOpened = false;
  // No item hints over this window while set.
  bool ItemHintsSuppressed = false;
  int32_t HelpContext = 0;

  // ---- the extension points, in slot order
  // APoint moved 20 px (at 96 dpi) down, or above the window when the hint
  // would leave the work area.
  virtual TPoint CalcHintWindowPosition(TPoint APoint, int32_t AHintHeight);
  virtual void SelectOrCloseLevel(TdxBarItemControl* AControl);
  // Leaves when the mouse is ignored, else remembers the screen point.
  virtual void HandleMouseMove(TShiftState AShift, TPoint AClientPoint);
  virtual bool IgnoresMouseLeave() { return false; }
  virtual bool AllowsMouseWheel() { return false; }
  virtual void OwnerWindowMouseDown(win::HWND /*AWnd*/) {}
  // After a move or resize: the shadow follows, the cached background goes.
  virtual void WindowPosChanged(const win::WINDOWPOS& AWindowPos);
  virtual bool GetPopupPlacementRect(TRect& /*R*/) { return false; }
  virtual void Recalculate();
  // The link under a client point while items are dragged in customizing.
  virtual void GetDropTarget(TPoint APoint, TdxBarItemLink*& ALink, bool& AVertical, bool& ABefore,
                             bool& AOnSeparator);
  // Whether the customizing drag may drop here at all: a toolbar whose bar
  // may not be customized takes nothing.
  virtual bool AcceptsDrops();
  // A drop that the window refuses at a client point although it takes drops.
  virtual bool VetoesDropAt(TPoint /*AClientPoint*/) { return false; }
  virtual void CalcMetrics();
  virtual void CalcClientBounds();
  // Stacks the visible links from AStartIndex downward; ABottom is where the stack ends.
  virtual void CalcItemRectsVertical(int32_t AStartIndex, int32_t& ABottom);
  virtual void CalcItemRects() {}
  // AKind 1 stacks vertically, 0 and 2 run CalcItemRects.
  virtual void CalcLayout(int32_t AKind, int32_t AStartIndex);
  virtual void CalcViewInfo();
  // Re-entry (while either runs) does nothing.
  virtual void CreateControls();
  virtual void DestroyControls();
  virtual void CheckMaximizedState() {}
  using TWinControl::DoKeyDown;
  // Key handling after navigation: Enter clicks the selected item control.
  virtual bool DoKeyDown(win::WORD& AKey, TShiftState AShift);
  // An enabled selected control that wants AKey gets it (empty shift); whether it did.
  virtual bool SendKeyToSelectedControl(win::WORD& AKey);
  virtual bool CanActivate();
  virtual bool IsDockedHorizontally() { return false; }
  virtual bool CanShowMark() { return true; }
  virtual bool CanPaintItemControl(TdxBarItemControl* AControl);
  virtual bool AllowsCustomizing();
  // Whether the window stays active while the focus goes to AFocusWnd: not
  // when its selected control may not be visited.
  virtual bool CanKeepActive(TdxBarManager* AManager, win::HWND AFocusWnd);
  // The selected controls of this window and its open sub-menus may all be visited.
  bool CanKeepActiveChain();
  virtual bool ShowsPartialItem(const TRect& /*AItemRect*/) { return false; }
  // No bar is active, or this one is in the active chain.
  virtual bool IsInActiveChain();
  virtual bool CustomizingPopupOnButton(bool ADown);
  virtual bool ShowsItemHints() { return !IsActive(); }
  virtual bool IsPaintLocked();
  virtual bool ChildrenHaveShadows();
  virtual void BeforeCalcLayout() {}
  virtual void AfterCalcLayout() {}
  // Customizing: the design-selected control of this bar becomes the dragged
  // one; the drag starts once the mouse leaves the system drag rectangle.
  virtual void PrepareItemDrag(TPoint AClientPoint, bool AUnchanged);
  virtual void ActivateKeyboard(TdxBarItemControl* AControl);
  virtual void Deactivate();
  // Starts the manager's mouse-leave tracking, feeds the item handlers, marks the mouse inside.
  virtual void MouseEnter(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl);
  virtual void DoMouseDown(TMouseButton AButton, TShiftState AShift, bool AInside, TdxBarItemControl* AControl,
                           TPoint AClientPoint);
  virtual void DoMouseLeave();
  virtual void DoMouseMove(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl);
  virtual void DoMouseUp(TMouseButton AButton, TShiftState AShift, bool AInside, TdxBarItemControl* AControl,
                         TPoint AClientPoint);
  // The link under the mouse changes: leave and enter events, then the move event.
  void ItemMouseMove(TdxBarItemLink* ALink, TPoint AClientPoint, TShiftState AShift);
  // A double click on the selected control that handles double clicks.
  virtual void ItemDblClick(TdxBarItemControl* AControl);
  virtual void DoCreateControls();
  virtual void DoDestroyEvent();
  virtual void DoDestroyControls();
  virtual void RestoreFocus();
  virtual void DoHide();
  // Paints one item control clipped to its bounds, then its design frame.
  virtual void DrawItem(TdxBarItemControl* AControl, TcxCanvas* ACanvas, const TRect& R);
  virtual void Rebuild(bool ARecreate);
  // Sets Active and pushes onto or pops off the process-wide active-bar stack.
  virtual void DoSetActive(bool Value);
  virtual void PaintItems();
  virtual void ScrollMouseMove() {}
  // The link whose accelerator AKey is, searched after AAfter.
  virtual TdxBarItemLink* FindAccelLink(win::WORD AKey, TShiftState AShift, TdxBarItemLink* AAfter);
  // As FindAccelLink, but null for a disabled item; AAnother: a further
  // search finds a different link (the accelerator is shared).
  virtual TdxBarItemLink* FindAccelLinkEx(win::WORD AKey, TShiftState AShift, bool& AAnother, TdxBarItemLink* AAfter);
  // Left button outside customizing: selects and presses an enabled control that wants the mouse.
  virtual void PressItemControl(TdxBarItemControl* AControl);
  // The window kinds answer these; the base gives neutral answers.
  virtual TClass GetAccessibilityHelperClass() { return nullptr; }
  virtual TBitmap* GetBackgroundBitmap() { return nullptr; }
  virtual int32_t GetSeparatorSize() { return 0; }
  // Inherited from the parent bar; 0x13 for a root.
  virtual uint16_t GetBehaviorFlags();
  // The control's own height when it has one, else the default item height.
  int32_t GetItemHeight(TdxBarItemControl* AControl);
  // The height an entry of AControl's kind takes in this window, which the
  // control builds its own height on: the default item height here.
  virtual int32_t GetEntryHeight(TdxBarItemControl* AControl);
  virtual TBitmap* GetItemBackgroundBitmap() { return nullptr; }
  virtual TFont* GetFont() { return Font(); }
  virtual TdxFader* GetFader();
  virtual TRect GetItemRect(TdxBarItemControl* AControl);
  virtual bool IsCustomizing();
  virtual bool IsMainMenuBar() { return false; }
  virtual bool HasShadow();
  virtual bool IsBorderlessBottomBar() { return false; }
  virtual int32_t GetItemIndent() { return 4; }
  virtual int32_t GetSeparatorSizeBefore(TdxBarItemLink* ALink);
  virtual TRect GetItemRectEx(TdxBarItemControl* AControl, bool AWithSeparator);
  // A new region the caller deletes.
  virtual win::HRGN CreateItemRegion(const TRect& R);
  virtual uint8_t GetMarkState() { return markState_; }
  // The painter's, whether or not the window has its metrics yet.
  virtual int32_t GetMarkSize();
  virtual int32_t GetMinItemHeight();
  virtual TWinControl* GetOwnerControl();
  // The form the window belongs to: its dock site's, else the manager's.
  virtual TCustomForm* GetBarForm();
  // Whether the window frees what it shows when it goes (a drop-down that
  // made its own links does).
  virtual bool OwnsBar() { return false; }
  // Own painter, then the parent bar's, the dock site's, the manager's default.
  virtual TdxBarPainter* GetPainter();
  virtual int32_t GetPaintType() { return IsTextRotated() ? 2 : 0; }
  virtual IdxBarSelectableItem* GetSelectableObject() { return nullptr; }
  virtual win::HBRUSH GetBackgroundBrush();
  virtual win::HBRUSH GetDownItemBrush();
  virtual win::HBRUSH GetDownSelectedItemBrush();
  virtual win::HBRUSH GetSelectedItemBrush();
  virtual TClass GetViewInfoClass();
  virtual void MakeItemVisible(TdxBarItemControl* /*AControl*/) {}
  // The links know the window that shows them.
  virtual void SetItemLinks(TdxBarItemLinks* Value);
  virtual win::HDC GetNonClientDC();
  virtual void ReleaseNonClientDC(win::HDC DC);
  virtual int32_t GetItemBorderSize();
  virtual int32_t GetRowHeight();
  virtual int32_t GetDefaultItemHeight();
  virtual TRect GetScreenBounds();
  virtual bool PainterGivesShadow();
  virtual void CloseThisLevel();
  virtual bool IsMenuLike() { return false; }
  virtual bool IsAncestorOf(TCustomdxBarControl* ABar);
  virtual bool OwnsItemControl(TdxBarItemControl* AControl);
  virtual bool IsOwnerRectAdjacent();
  virtual bool IsOwnerWindow(win::HWND /*AWnd*/) { return false; }
  virtual bool IsPopupWindow() { return false; }
  virtual bool IsVerticalLayout() { return IsVertical(); }
  virtual bool IsEnabledWindow();
  virtual void SelectedControlChanged(TdxBarItemControl* /*AControl*/) {}
  virtual bool HasMark() { return false; }
  virtual TRect GetMarkRect() { return {}; }
  virtual void SetMarkState(uint8_t Value) { markState_ = Value; }
  virtual bool HidesItemArrows() { return false; }
  // Whether AControl may take its item's alignment: never in the base (a
  // toolbar window allows it for its last visible link with UseRestSpace).
  virtual bool CanAlignItem(TdxBarItemControl* /*AControl*/) { return false; }
  // Customizing or the cursor outside the window; with ACheckLastPos also
  // when the cursor is still where the window last saw it.
  virtual bool IgnoresMouse(bool ACheckLastPos);
  // With the background brush, FState 0x40 held meanwhile.
  virtual void PaintItemControl(TcxCanvas* ACanvas, TdxBarItemControl* AControl);
  virtual void SetOrientation(uint8_t Value);
  // Takes the font from the owner.
  virtual void UpdateFont() {}
  virtual void AfterCreateHandle() {}
  // Customizing: the designer selects the control's link (or the bar) with
  // the operation number that the button and shift give.
  virtual void DesignSelect(TdxBarItemControl* AControl, TMouseButton AButton, TShiftState AShift);
  // SelectControl, then unless ASelectOnly an Enter key-down that clicks it.
  virtual void SelectAndClick(TdxBarItemControl* AControl, bool ASelectOnly);
  // Keyboard selection.
  virtual void SelectControl(TdxBarItemControl* AControl);
  // Mouse selection: the new control is activated as from the mouse.
  virtual void HotTrackControl(TdxBarItemControl* AControl);
  // The common core: manager's selection, repaint, hint state and Hint.
  virtual void SetSelectedControl(TdxBarItemControl* AControl);
  virtual void RepaintItemControl(TdxBarItemControl* /*AControl*/) { Invalidate(); }
  virtual void MouseInsideChanged(bool /*AOldValue*/) {}
  virtual void ItemClicked(TdxBarItemControl* /*AControl*/) {}
  // The customizing popup for the control's link (the design controller's).
  virtual void ShowCustomizingPopup(TdxBarItemControl* AControl);
  virtual bool PaintsNonClient() { return true; }
  // The window's background in R through the painter (BarDrawBackgroundBitmap), from the caption offset with AFlag.
  virtual void DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush);
  void DrawBackgroundClipped(win::HDC DC, win::HRGN ARegion, bool AFlag, win::HBRUSH ABrush);
  virtual bool IsInternal() { return false; }
  virtual bool DockHasBackground() { return false; }
  virtual bool NeedsDoubleBuffer() { return false; }
  virtual TPoint GetCaptionOffset() { return {}; }
  virtual void DrawNonClient(win::HDC /*DC*/) {}
  virtual void ResetCachedBackground();
  virtual void UpdateDoubleBuffered();
  // Frees the window object (the base deletes it).
  virtual void FreeWindow();
  // Re-entry guarded; the window may be gone afterwards.
  virtual void Hide();
  virtual bool IsOnGlass() { return false; }
  virtual bool IsVertical() const { return false; }
  virtual bool IsTextRotated() { return false; }
  // 0 toolbar, 1 quick-customizing toolbar, 2 menu.
  virtual int32_t GetBarKind() const { return 0; }
  // Sub-item and drop-down button entries are drawn as menu entries.
  virtual bool HasMenuStyleItems() { return false; }
  // Answer to BarRebuildMessage.
  virtual void RebuildNow() { RebuildItems(true); }

  // ---- chains, layout and painting that callers use
  // The next bar of the active chain: the parent, unless this bar is
  // internal and the parent is not.
  TCustomdxBarControl* NextInActiveChain();
  // The item controls are destroyed and created again; hot tracking refreshed.
  void RecreateControls();
  // Nothing during destruction, without a handle, while controls are made,
  // freed or rebuilt, or while painting is locked.
  void RebuildItems(bool ARecreate);
  // Inserts and removes the links of container items expanded into this bar:
  // each container item's own link steps aside for its entries.
  void ExpandContainerItems();
  void CollapseContainerItems();
  // The line that joins the window to the item that opened it, relative to
  // the window (screen: moved one pixel outward and in screen coordinates);
  // empty when the owner rectangle does not touch the window.
  TRect GetOwnerJoinRect(bool AScreen);
  // Where the window meets what opened it, in window coordinates; empty for none.
  virtual TRect GetOwnerGapRect() { return GetOwnerJoinRect(false); }
  win::HBRUSH GetOwnerBrush();
  void UpdateShadow();
  TdxBarShadow* Shadow() const { return shadow_.get(); }
  // The canvas: the window's with a handle, a screen canvas without one.
  TcxCanvas* GetCanvas();
  // Re-entry guarded; rotated text turns the window font 90 degrees clockwise.
  void UpdateCanvasFont();
  void SetCursorKind(bool ASizing) { SetCursor(ASizing ? crSizeAll : crDefault); }
  void UpdateControlStyle();
  void ShowNoActivate();
  void RefreshFrame();
  void RefreshAll();
  bool ContainsWindow(win::HWND AWnd);
  bool IsUnderMouse();
  bool IsDestroying() const { return InState(csDestroying); }
  bool IsFocusedBar();
  void DeactivateIfFocused();
  // Whether the client point lies in the mark, in whatever coordinates GetMarkRect answers.
  virtual bool IsPointInMark(TPoint AClientPoint) { return GetMarkRect().Contains(AClientPoint); }
  bool IsMouseInMark();
  void SetHintState(bool AShow, const std::string& AText, TObject* AObject);
  // The painter's hint layout (a new view info the caller owns) and its
  // placement of a hint AHeight pixels high for AItemRect.
  TdxBarCustomHintViewInfo* CreateHintViewInfo(const std::string& AText, const std::string& AShortCut,
                                               TdxBarScreenTip* AScreenTip);
  TPoint CalcHintPosition(TPoint ACursorPos, int32_t AHeight, const TRect& AItemRect);
  // The control of the design controller's selected link when this window shows it.
  TdxBarItemControl* GetDesignSelectedControl();
  // The top of the process-wide active-bar stack was pushed while customizing.
  static bool ActiveStackBeganInCustomizing();

  // ---- the layout and metrics of the last pass
  // Made on first use from GetViewInfoClass.
  TCustomdxBarControlViewInfo* ViewInfo();
  const TRect& LayoutRect() const { return layoutRect_; }
  void SetLayoutRect(const TRect& R) { layoutRect_ = R; }
  const TRect& LayoutBounds() const { return layoutBounds_; }
  int32_t ItemHeight() const { return itemHeight_; }
  int32_t RowHeight() const { return rowHeight_; }
  int32_t SmallStep() const { return smallStep_; }
  int32_t MenuMetric() const { return menuMetric_; }
  int32_t ComboButtonWidth() const { return comboButtonWidth_; }
  int32_t FontRowHeight() const { return fontRowHeight_; }
  double ScaleFactor() const { return scaleFactor_; }
  TPoint LastMousePos() const { return lastMousePos_; }
  bool MouseInside() const { return mouseInside_; }
  TBitmap* BackgroundCache() const { return backgroundCache_.get(); }
  win::HBRUSH ItemBrush() const { return itemBrush_; }
  uint8_t Orientation() const { return orientation_; }
  TWinControl* OwnerControl() const { return ownerControl_; }
  void SetOwnerControl(TWinControl* Value) { ownerControl_ = Value; }
  const TRect& OwnerRect() const { return ownerRect_; }
  void SetOwnerRect(const TRect& Value) { ownerRect_ = Value; }
  TCustomdxBarControl* PrevActiveBar() const { return prevActiveBar_; }
  bool CloseThisLevelOnly = false;
  bool IgnoreNextButton = false;
  bool NavigationFlag = false;
  bool DragPending = false;
  TPoint DragStart;
  TdxBarItemControl* CapturedControl = nullptr;
  TdxBarItemLink* MouseLink = nullptr;
  // The link the customizing drag last made current here; forgotten when the link goes.
  TdxBarItemLink* LastSelectedLink = nullptr;
  // The last message of the toolbar window's procedure; a double click
  // stored here is handled as the single click of the same button.
  TMessage CurrentMessage;
  std::function<void(TObject*)> OnDestroy;

protected:
  void CreateWnd() override;
  void CreateHandle() override;
  void DestroyWindowHandle() override;
  void WndProc(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  // After the default handling: releases, clicks the selected control under
  // the point, and ends menu mode after a press on a capturing control.
  void WMLButtonUp(TMessage& m) override;
  // The default handling, navigation among the links, accelerators, then
  // the selected control and DoKeyDown.
  void WMKeyDown(TMessage& m) override;
  // Each showable link's control hears that the bar window goes away.
  void LeaveItems();
  void SetMouseInside(bool Value);
  void SetLastMousePos(TPoint Value) { lastMousePos_ = Value; }
  void SetMenuMetric(int32_t AMenuMetric) { menuMetric_ = AMenuMetric; }
  // Before and after the layout pass a window may narrow where its items go.
  void SetLayoutBounds(const TRect& R) { layoutBounds_ = R; }
  void SetItemBrush(win::HBRUSH ABrush) { itemBrush_ = ABrush; }
  // No rebuild happens while set (a toolbar window changes its handles meanwhile).
  void SetRebuildingState(bool AOn) { SetState(bcsRebuilding, AOn); }

private:
  void SetState(uint16_t AMask, bool AOn) { state_ = AOn ? uint16_t(state_ | AMask) : uint16_t(state_ & ~AMask); }
  // The navigation keys of WM_KEYDOWN; False when the window died.
  bool NavigateByKey(win::WORD& AKey, TShiftState AShift);
  // Ctrl+Tab: the next (or previous) bar of the form's managers with a selectable link.
  void ActivateOtherBar(bool AForward);
  void RemoveFromActiveStack();
  // Onto and off the process-wide active-bar stack.
  void PushActive();
  void PopActive();
  void DetachItemLinks();
  // Answers an edit window's colour request; False when no item control owns AEditWnd.
  bool AnswerEditColors(win::HDC DC, win::HWND AEditWnd, win::LRESULT& AResult);

  std::unique_ptr<TcxScreenCanvas> screenCanvas_;
  std::unique_ptr<TBitmap> backgroundCache_;
  win::HBRUSH itemBrush_ = nullptr;
  std::unique_ptr<TcxCanvas> canvasWrapper_;
  TCustomdxBarControl* childBar_ = nullptr;
  TdxDockControl* dockControl_ = nullptr;
  uint8_t orientation_ = 0;
  // A container item's link expanded in place: the item is watched, since
  // it may go while the window shows its entries.
  struct TExpandedContainerLink {
    TdxBarItemLink* Link;
    TcxObjectLink* Item;
    int32_t Index;
  };
  std::vector<TExpandedContainerLink> expandedContainerLinks_;
  TdxBarAccessibilityHelperRef accessibilityHelper_;
  bool active_ = false;
  TdxBarItemLinks* itemLinks_ = nullptr;
  TRect ownerRect_;
  TWinControl* ownerControl_ = nullptr;
  TCustomdxBarControl* parentBar_ = nullptr;
  TCustomdxBarControl* prevActiveBar_ = nullptr;
  TdxBarItemControl* selected_ = nullptr;
  std::unique_ptr<TdxBarShadow> shadow_;
  int32_t itemHeight_ = 0, rowHeight_ = 0, smallStep_ = 4, menuMetric_ = 0;
  int32_t comboButtonWidth_ = 0, fontRowHeight_ = 0;
  double scaleFactor_ = 1.0;
  TRect layoutRect_;
  TPoint lastMousePos_{-1, -1};
  uint8_t markState_ = 0;
  TdxBarPainter* painter_ = nullptr;
  uint16_t state_ = 0;
  std::unique_ptr<TCustomdxBarControlViewInfo> viewInfo_;
  bool mouseInside_ = false;
  TRect layoutBounds_;
  TdxBar* bar_ = nullptr;
  TdxBarDockingStyle dockingStyle_ = dsNone;
  int32_t updateCount_ = 0;
};
