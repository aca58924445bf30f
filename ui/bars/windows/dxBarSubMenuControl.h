// The menu window: a topmost popup that is never activated, shows one
// column of item controls next to the item that opened it inside the work
// area of the monitor it opens on, and scrolls when that work area is too
// short for it.
//
//   +---------------------------+  <- window: non-client margins (the border)
//   | +-----------------------+ |  <- client margins, owner strip on the left
//   | | [^ up scroll button ] | |     (over the first shown entry)
//   | | entry FTopIndex       | |
//   | | ...                   | |
//   | | [v down scroll button]| |     (over the last shown entry)
//   | +-----------------------+ |
//   +---------------------------+
//
// The scroll buttons take no room of their own with this program's painters:
// the entries they cover are left out of the view info.
#pragma once

#include <cstdint>
#include <functional>

#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/windows/dxBarViewInfo.h"

class TCanvas;
class TdxBarAnimationThread;
class TdxBarSubMenuControl;
class TdxBarSubItemControl;

// The owner of a menu's links that paints a strip left of the entries (a
// popup menu's or a sub-item's side bar).
class IdxBarSubMenuOwner {
public:
  virtual ~IdxBarSubMenuOwner() = default;
  // The strip's width; 0 for none.
  virtual int32_t GetSubMenuBarSize() = 0;
  virtual void PaintSubMenuBar(TCanvas* ACanvas, const TRect& R) = 0;
};

// The layout pass of a menu: the entries from the first shown index to the
// last shown one, each bounded by the layout rectangle, and a separator
// record for each of them that begins a group.
class TdxBarSubMenuControlViewInfo : public TCustomdxBarControlViewInfo {
  DX_CLASS_WITH_FACTORY(TdxBarSubMenuControlViewInfo, TCustomdxBarControlViewInfo, &Make)
public:
  explicit TdxBarSubMenuControlViewInfo(TCustomdxBarControl* ABarControl) : TCustomdxBarControlViewInfo(ABarControl) {}
  void Calculate() override;

private:
  static TObject* Make(TObject* AOwner);
};

class TdxBarSubMenuControl : public TCustomdxBarControl {
  DX_COMPONENT_CLASS(TdxBarSubMenuControl, TCustomdxBarControl)
public:
  // Width 0 (the placement sizes the window); rightward and downward preferred.
  explicit TdxBarSubMenuControl(TComponent* ABarManager);
  // Stops its timers, frees its child menus and its window, calls
  // OnCloseMenu (once, also for a window that never got its handle), leaves
  // the active-bar stack and its links.
  ~TdxBarSubMenuControl() override;

  // ---- what the opener fills before ShowAnimated (besides Left, Top, the
  // owner rectangle and owner control of the base, and the parent bar)
  // Size of the owner item: a width means the menu opened beside it, a height below it.
  int32_t OwnerWidth = 0, OwnerHeight = 0;
  // The window the menu window belongs to; null: the manager's owner window.
  win::HWND OwnerWindow = nullptr;
  // Runs when the menu is about to show, and when its window goes.
  std::function<void()> OnShowMenu;
  std::function<void()> OnCloseMenu;
  // The next showing runs the open animation.
  bool Animated = true;
  bool RightwardPreferred = true;
  bool DownwardPreferred = true;

  // ---- showing and closing
  // OnShowMenu, then the animation is chosen from the manager of the root
  // toolbar and the window is made and shown without activation: at once,
  // faded in, or frame by frame by the animation thread (Unfold, Slide).
  virtual void ShowAnimated();
  // Closes this menu only: it is freed, its parent stays open.
  virtual void Close() { CloseMenu(); }
  void CloseMenu();
  // Stops a running open animation; the window is at its final bounds afterwards.
  void StopAnimation();
  TdxBarMenuAnimations AnimationKind() const { return animationKind_; }
  // The running open animation, null when none.
  TdxBarAnimationThread* AnimationThread() const { return animationThread_; }

  // ---- scrolling
  int32_t TopIndex() const { return topIndex_; }
  // Negative values become 0; a change invalidates the layout rectangle.
  void SetTopIndex(int32_t Value);
  bool CanScrollUp() const { return topIndex_ > 0; }
  bool CanScrollDown();
  // The cursor is over the up (False) or down (True) scroll button.
  bool IsMouseOverScrollButton(bool ADown);
  // 0 when no scroll timer runs.
  uintptr_t ScrollTimerId() const { return scrollTimerId_; }
  static constexpr uintptr_t ScrollTimer = 1;

  // ---- placement
  // The bounds the window took and whether the last placement flipped it.
  bool FlippedLeft() const { return flippedLeft_; }
  bool FlippedUp() const { return flippedUp_; }
  int32_t OriginalLeft() const { return originalLeft_; }
  int32_t OriginalTop() const { return originalTop_; }
  // Places the window with ASize (empty: CalcSize) inside the work area.
  void PlaceWindow(TSize ASize, bool& AFlippedLeft, bool& AFlippedUp);
  // The window size the entries from TopIndex ask for.
  void CalcSize(TSize& ASize);
  // The width of the strip the links' owner paints (a popup menu's side bar).
  int32_t GetOwnerBarSize();
  TRect GetOwnerBarRect();
  void PaintFrameParts();

  // ---- what the painter reads to draw the menu
  // The icon column's width: the painter's field metric of the font row height.
  virtual int32_t GetGlyphAreaWidth();
  // The tear-off caption (dxBarTearOff.cpp): shown, hot, and its height.
  virtual bool IsDetachable() { return HasTearOffCaption(); }
  virtual bool IsDetachBandHot() { return detachHot_; }
  virtual int32_t GetDetachCaptionHeight();
  // The expanded personalized menu shows its rarely used entries.
  virtual bool ShowsNonRecentItems() { return ShowAllItems() && UsesPersonalizedMenus(); }
  virtual int32_t GetSideBarWidth() { return GetOwnerBarSize(); }
  // The entries at the first and last shown index.
  virtual TdxBarItemControl* GetFirstVisibleItemControl();
  virtual TdxBarItemControl* GetLastVisibleItemControl();
  virtual bool IsNonRecentItemControl(TdxBarItemControl* AControl) { return AControl && AControl->NonRecent; }
  virtual bool BeginsNonRecentRun(TdxBarItemControl* AControl) { return AControl && AControl->ChangeRecentGroup; }
  // The scroll buttons sit at the ends of the client bounds; each shows
  // while the menu can scroll that way.
  virtual TRect GetScrollAreaRect() { return clientBounds_; }
  virtual bool IsScrollButtonVisible(bool AUp) { return AUp ? CanScrollUp() : CanScrollDown(); }

  // The first and last index of the visible links the view info takes.
  int32_t FirstShownIndex();
  int32_t LastShownIndex();
  // The links laid out from TopIndex by the last layout.
  int32_t LaidOutCount() const;

  // ---- personalized menus (dxBarMenuRecent.cpp)
  // The delay timers: 2 highlights the expand button, 3 expands the menu.
  static constexpr uintptr_t HighlightTimer = 2;
  static constexpr uintptr_t ExpandTimer = 3;
  static constexpr uint32_t MenuDelayTime = 4000;
  // One flag for the process: set by an expansion, reset to the customizing
  // state when a bar becomes active while none is.
  static bool ShowAllItems();
  static void SetShowAllItems(bool Value);
  // The manager shows recent items first (not with bmsStandard).
  bool UsesPersonalizedMenus();
  // Shows every entry: recreated at the opener's position with all of them.
  void Expand();
  bool IsExpanding() const { return expanding_; }
  // 0 when no delay timer runs; the elapse it was started with.
  uintptr_t DelayTimerId() const { return delayTimerId_; }
  uint32_t DelayTimerElapse() const { return delayTimerElapse_; }
  // The delay timers' procedure (a window timer with a procedure).
  static void DelayTimerProc(win::HWND AWnd, win::UINT AMsg, win::UINT_PTR AId, win::DWORD ATime);
  win::HBRUSH RarelyUsedBrush() const { return rarelyUsedBrush_; }
  win::HPALETTE RarelyUsedPalette() const { return rarelyUsedPalette_; }
  // The colour of the rarely used entries' background: button face, each channel 20 lighter.
  static TColor RarelyUsedColor();
  // Sets the links' recent boundary for this showing.
  void SetRecentBoundary();
  // The rarely-used and recent-group-start flags of the entries from TopIndex.
  void UpdateRecentFlags();

  // ---- tear-off (dxBarTearOff.cpp)
  // The sub-item control that opened the menu, null for another opener.
  TdxBarSubItemControl* OwnerSubItemControl() const;
  // While customizing, the sub-item control that opened the closing menu is
  // the manager's selected control again.
  void HandSelectionBack();
  bool HasTearOffCaption();
  bool CanTearOff();
  // In window coordinates.
  TRect GetTearOffCaptionRect();
  void SetTearOffHot(bool Value);

  // ---- new operations, in slot order
  virtual void DrawBorder(win::HDC DC, const TRect& R);
  virtual bool GetPlacementResize(TSize& /*ASize*/) { return false; }
  virtual bool RightButtonActsAsLeft();
  virtual void CalcItemsSize(TSize& ASize);
  virtual bool WantsFitWidth() { return false; }
  virtual bool SelectsFirstItemWhenOpened() { return true; }
  virtual uint32_t GetScrollInterval();
  virtual void CalcContentSize(TSize& ASize) { CalcItemsSize(ASize); }
  virtual void ShowWindowNow();
  virtual void PaintContents();
  virtual void FillBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush);
  virtual TRect GetNonClientMargins(bool AWithCaption);
  virtual TRect GetClientMargins();

  // ---- replaced operations of the bar window
  // A change of the links lays the menu out again.
  void RebuildBar() override { RebuildItems(true); }
  void Recalculate() override;
  void GetDropTarget(TPoint APoint, TdxBarItemLink*& ALink, bool& AVertical, bool& ABefore,
                     bool& AOnSeparator) override;
  void CalcMetrics() override;
  void CalcClientBounds() override;
  bool DoKeyDown(win::WORD& AKey, TShiftState AShift) override;
  bool CanActivate() override { return true; }
  bool AllowsCustomizing() override;
  bool AcceptsDrops() override { return AllowsCustomizing(); }
  // A sub-menu may not take a dragged sub-item that it belongs to.
  bool VetoesDropAt(TPoint AClientPoint) override;
  bool ShowsPartialItem(const TRect& AItemRect) override;
  bool ShowsItemHints() override { return (GetBehaviorFlags() & 0x4) != 0; }
  bool IsPaintLocked() override;
  bool ChildrenHaveShadows() override { return false; }
  void BeforeCalcLayout() override;
  void AfterCalcLayout() override;
  void DoMouseLeave() override;
  void DoMouseMove(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl) override;
  void DoCreateControls() override;
  void DoDestroyControls() override;
  void RestoreFocus() override;
  void DoHide() override;
  void DrawItem(TdxBarItemControl* AControl, TcxCanvas* ACanvas, const TRect& R) override;
  void Rebuild(bool ARecreate) override;
  void PaintItems() override;
  TBitmap* GetBackgroundBitmap() override;
  int32_t GetSeparatorSize() override;
  int32_t GetEntryHeight(TdxBarItemControl* AControl) override;
  TFont* GetFont() override;
  bool IsMainMenuBar() override { return false; }
  bool HasShadow() override;
  bool IsBorderlessBottomBar() override { return false; }
  int32_t GetSeparatorSizeBefore(TdxBarItemLink* ALink) override;
  TClass GetViewInfoClass() override { return TdxBarSubMenuControlViewInfo::StaticClass(); }
  void MakeItemVisible(TdxBarItemControl* AControl) override;
  int32_t GetItemBorderSize() override;
  int32_t GetDefaultItemHeight() override;
  int32_t GetMarkSize() override { return HasMark() ? markSize_ : 0; }
  bool HasMark() override;
  TRect GetMarkRect() override;
  void SetMarkState(uint8_t Value) override;
  void DoSetActive(bool Value) override;
  bool IsMenuLike() override { return true; }
  bool IsOwnerWindow(win::HWND AWnd) override { return AWnd && AWnd == OwnerWindow; }
  bool IsPopupWindow() override { return true; }
  bool IsVerticalLayout() override { return true; }
  bool IsVertical() const override { return true; }
  void UpdateFont() override;
  void SetSelectedControl(TdxBarItemControl* AControl) override;
  void RepaintItemControl(TdxBarItemControl* AControl) override;
  void ItemClicked(TdxBarItemControl* AControl) override;
  void DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) override;
  bool IsInternal() override;
  void DrawNonClient(win::HDC DC) override;
  void FreeWindow() override;
  int32_t GetBarKind() const override { return 2; }
  int32_t GetPaintType() override { return ptMenu; }
  TClass GetAccessibilityHelperClass() override;

protected:
  // Left in a second-level menu closes it the way Escape does.
  friend class TdxBarSubMenuControlAccessibilityHelper;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void AfterCreateHandle() override;
  void DestroyWindowHandle() override;
  void Dispatch(TMessage& m) override;
  void Paint() override;
  // The popup menu that owns the links, null for another owner.
  class TdxBarCustomPopupMenu* PopupMenuOfLinks() const;
  // Closes the menu through the control of the parent bar that opened it.
  void CloseThroughParentSelection();
  bool IsDestroyingWindow() const { return destroyingWindow_; }

private:
  // It paints the finished menu into its image and puts the window at its final bounds.
  friend class TdxBarAnimationThread;
  void AnimationThreadEnded(TObject* AThread);
  void StartAnimation(bool AFlippedLeft, bool AFlippedUp);
  void StopScrollTimer();
  void ScrollTimerTick();
  void NotifyClosed();
  // Personalized menus and tear-off.
  void StartDelayTimer(uintptr_t AId, uint32_t AElapse);
  void StopDelayTimer();
  void DelayTimerTick(uintptr_t AId);
  void RestartSelectionDelay();
  bool DelayTimersApply();
  void CreateRarelyUsedBrush();
  void DeleteRarelyUsedBrush();
  // Keys of the expand button, before the navigation; True when taken.
  bool MarkKeyDown(win::WORD AKey);
  // A left press on the expand button or the tear-off caption; True when taken.
  bool MarkButtonDown(TPoint AClientPoint);
  void RepaintTearOffCaption();
  // Mouse moves: the caption is hot while the mouse is over it.
  void TrackTearOffCaption(TPoint AClientPoint);
  TPoint ScreenToWindowPoint(TPoint AScreenPoint);
  // The press at AScreenPoint on the caption starts the drag.
  void TearOff(TPoint AScreenPoint);

  int32_t topIndex_ = 0;
  int32_t originalLeft_ = 0, originalTop_ = 0;
  int32_t markSize_ = 0;
  uintptr_t scrollTimerId_ = 0;
  bool placing_ = false;
  bool flippedLeft_ = false, flippedUp_ = false;
  bool destroyingWindow_ = false;
  bool closedNotified_ = false;
  TdxBarMenuAnimations animationKind_ = maNone;
  TdxBarAnimationThread* animationThread_ = nullptr;  // frees itself when it ends on its own
  TRect clientBounds_;
  uintptr_t delayTimerId_ = 0;
  uint32_t delayTimerElapse_ = 0;
  win::HBRUSH rarelyUsedBrush_ = nullptr;
  win::HPALETTE rarelyUsedPalette_ = nullptr;
  bool expanding_ = false;
  bool detachHot_ = false;
};

// A menu the library builds for itself: it owns its links and is their owner.
class TdxBarInternalSubMenuControl : public TdxBarSubMenuControl, public IdxBarLinksOwner {
  DX_COMPONENT_CLASS(TdxBarInternalSubMenuControl, TdxBarSubMenuControl)
public:
  explicit TdxBarInternalSubMenuControl(TComponent* ABarManager);
  ~TdxBarInternalSubMenuControl() override;
  TdxBarItemLinks* OwnLinks() const { return ownLinks_; }
  bool IsCustomizing() override { return false; }
  bool IsInternal() override { return true; }
  // IdxBarLinksOwner: every item may go in; the window is its own bar window.
  TdxBarItemLinks* GetItemLinks() override { return ownLinks_; }
  bool CanContainItem(TdxBarItem* /*AItem*/, std::string& AErrorText) override {
    AErrorText.clear();
    return true;
  }
  TCustomdxBarControl* CreateBarControl() override { return this; }

private:
  TdxBarItemLinks* ownLinks_ = nullptr;  // owned; a raw pointer so that the base destructor can still see it detached
};

// The popup of commands shown while customizing.
class TdxBarCustomizingPopup : public TdxBarInternalSubMenuControl {
  DX_COMPONENT_CLASS(TdxBarCustomizingPopup, TdxBarInternalSubMenuControl)
public:
  explicit TdxBarCustomizingPopup(TComponent* ABarManager);
  // The manager closes it as the active window on a click outside it.
  void CloseUp() override { Hide(); }
  // The manager's customizing commands fill the links (the design controller's).
  std::function<void(TdxBarItemLinks*)> FillItems;
  void ShowItemsForCustomizing();
};

class TCustomdxBarContainerItem;

// The menu of a container item: the item fills it when it opens and takes
// its generated links back before the window goes.
class TContainerItemSubMenuControl : public TdxBarSubMenuControl {
  DX_COMPONENT_CLASS(TContainerItemSubMenuControl, TdxBarSubMenuControl)
public:
  explicit TContainerItemSubMenuControl(TComponent* ABarManager, TCustomdxBarContainerItem* AItem = nullptr);
  ~TContainerItemSubMenuControl() override;
  TCustomdxBarContainerItem* ContainerItem() const { return item_; }
  // The item went first: nothing is handed back to it.
  void ForgetContainerItem() { item_ = nullptr; }
  bool IsCustomizing() override { return false; }

protected:
  void DestroyWindowHandle() override;

private:
  void ReleaseListedLinks();
  TCustomdxBarContainerItem* item_;
  bool released_ = false;
};
