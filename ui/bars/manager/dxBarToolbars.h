// Bars (toolbars and the main menu) and the manager's collection of them.
#pragma once

#include "ui/bars/windows/dxBarDockControl.h"

// ---------------------------------------------------------------- bars

class TdxBars;

enum TdxBarBorderStyle : uint8_t { bbsNone, bbsSingle };

// A toolbar or the main menu: the persistent description of one bar of a
// manager, a component collection item of its TdxBars owned by the manager's
// owner. It owns no window while hidden; showing it makes the window through
// its item links and docks it or lets it float.
class TdxBar : public TcxComponentCollectionItem, public IdxBarLinksOwner, public IdxBarSelectableItem {
  DX_COMPONENT_CLASS(TdxBar, TcxComponentCollectionItem)
public:
  explicit TdxBar(TComponent* AOwner);
  // Hides the bar, leaves its dock row, tells the sub-items waiting for it and
  // drops the manager's main-menu reference; OnDestroy fires first.
  ~TdxBar() override;

  // Copies another bar's settings in the order the setters rely on (the
  // docking place before Visible); anything else is the inherited assignment.
  void Assign(TPersistent* Source) override;
  // While the manager reads a bar list, a name read for the bar goes to OldName.
  void SetName(const std::string& Value) override;

  TdxBarManager* GetBarManager() override;
  TdxBars* GetBars() const;

  // ---- published properties
  bool AllowClose() const { return allowClose_; }
  void SetAllowClose(bool Value);
  bool AllowCustomizing() const { return allowCustomizing_; }
  void SetAllowCustomizing(bool Value) { allowCustomizing_ = Value; }
  bool AllowQuickCustomizing() const { return allowQuickCustomizing_; }
  void SetAllowQuickCustomizing(bool Value);
  bool AllowReset() const { return allowReset_; }
  void SetAllowReset(bool Value) { allowReset_ = Value; }
  uint8_t AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(uint8_t Value);
  TBitmap* BackgroundBitmap() const { return backgroundBitmap_.get(); }
  // Null clears it; the window's frame is recalculated unless nothing changed.
  void SetBackgroundBitmap(TBitmap* Value);
  TdxBarBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TdxBarBorderStyle Value);
  const std::string& Caption() const { return caption_; }
  // Refused silently when another bar of the manager has the caption.
  virtual void SetCaption(const std::string& Value);
  TdxBarCaptionButtons* CaptionButtons() const { return captionButtons_.get(); }
  // Copies the buttons of Value.
  void SetCaptionButtons(TdxBarCaptionButtons* Value);
  // A change of the caption buttons reaches the window's frame.
  void CaptionButtonsChanged();
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  TdxBarDockControl* GetDockControl() const;
  // A dock site of another manager is refused; while the manager loads only
  // the value is kept. A bar leaving a form dock site goes to the edge dock
  // of the same side.
  virtual void SetDockControl(TdxBarDockControl* Value);
  TdxDockControl* DockedDockControl() const { return dockedDockControl_; }
  // A dock site of another manager is refused.
  virtual void SetDockedDockControl(TdxDockControl* Value);
  // The side of DockedDockControl when there is one, else the stored value.
  TdxBarDockingStyle GetDockedDockingStyle() const;
  void SetDockedDockingStyle(TdxBarDockingStyle Value) { dockedDockingStyle_ = Value; }
  int32_t DockedLeft() const { return dockedLeft_; }
  void SetDockedLeft(int32_t Value) { SetDockedValue(1, Value); }
  int32_t DockedTop() const { return dockedTop_; }
  void SetDockedTop(int32_t Value) { SetDockedValue(2, Value); }
  // Index 1 DockedLeft, 2 DockedTop; negative becomes 0.
  void SetDockedValue(int32_t Index, int32_t Value);
  // The side of DockControl when there is one, else the stored style.
  TdxBarDockingStyle GetDockingStyle() const;
  // While the manager loads only the value is kept.
  virtual void SetDockingStyle(TdxBarDockingStyle Value);
  int32_t FloatLeft() const { return floatLeft_; }
  void SetFloatLeft(int32_t Value) { SetFloatValue(1, Value); }
  int32_t FloatTop() const { return floatTop_; }
  void SetFloatTop(int32_t Value) { SetFloatValue(2, Value); }
  int32_t FloatClientWidth() const { return floatClientWidth_; }
  void SetFloatClientWidth(int32_t Value) { SetFloatValue(3, Value); }
  int32_t FloatClientHeight() const { return floatClientHeight_; }
  void SetFloatClientHeight(int32_t Value) { SetFloatValue(4, Value); }
  // Index 1 FloatLeft, 2 FloatTop, 3 FloatClientWidth, 4 FloatClientHeight.
  void SetFloatValue(int32_t Index, int32_t Value);
  TFont* Font() const { return font_.get(); }
  // Assigning a font makes it the bar's own unless the manager passes its font on.
  virtual void SetFont(TFont* Value);
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  bool Hidden() const { return hidden_; }
  void SetHidden(bool Value);
  bool IsMainMenu() const { return isMainMenu_; }
  // At most one main-menu bar per manager; a main menu is whole-row and multi-line.
  virtual void SetIsMainMenu(bool Value);
  const std::string& KeyTip() const { return keyTip_; }
  void SetKeyTip(const std::string& Value) { keyTip_ = Value; }
  bool MultiLine() const { return multiLine_; }
  // False is refused on the main menu.
  void SetMultiLine(bool Value);
  TdxBarDockingStyles GetNotDocking() const { return notDocking_; }
  void SetNotDocking(TdxBarDockingStyles Value);
  const std::string& OldName() const { return oldName_; }
  void SetOldName(const std::string& Value) { oldName_ = Value; }
  bool OneOnRow() const { return oneOnRow_; }
  // Refused while a bar window of the bar's dock site is being destroyed.
  virtual void SetOneOnRow(bool Value);
  bool RotateWhenVertical() const { return rotateWhenVertical_; }
  void SetRotateWhenVertical(bool Value);
  // The index of the bar's dock row in its dock site, else the stored Row.
  int32_t GetRow() const;
  // Negative becomes 0; a row beyond the last is appended.
  virtual void SetRow(int32_t Value);
  bool ShowMark() const { return showMark_; }
  void SetShowMark(bool Value);
  bool SizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool Value);
  bool UseOwnFont() const { return useOwnFont_; }
  // True keeps Font as the bar's own; False takes the manager's font back.
  void SetUseOwnFont(bool Value);
  bool UseRecentItems() const;
  void SetUseRecentItems(bool Value);
  bool UseRestSpace() const { return useRestSpace_; }
  void SetUseRestSpace(bool Value);
  bool GetVisible() const;
  // Hiding stores the window's position first, then frees the window;
  // showing makes and places it. Showing while the manager is destroyed is refused.
  virtual void SetVisible(bool Value);
  bool WholeRow() const { return wholeRow_; }
  // A docked bar with a window is hidden and shown again.
  void SetWholeRow(bool Value);
  // Style when Dock is null or an edge dock and Style differs from the present one, else Dock.
  void SetDockingStyleAndControl(TdxBarDockingStyle Style, TdxDockControl* Dock);

  // ---- values recorded while the manager loads; its Loaded applies them
  bool LoadedVisible() const { return loadedVisible_; }
  TdxBarDockingStyle LoadedDockingStyle() const { return loadedDockingStyle_; }
  TdxBarDockControl* LoadedDockControl() const { return loadedDockControl_; }

  // ---- derived state
  // The bar's window, null while the bar is hidden.
  TCustomdxBarControl* GetControl() const { return control_; }
  // The window shows this bar from now on.
  void SetControl(TCustomdxBarControl* Value);
  // DockControl; else the manager's edge dock of DockingStyle; else null.
  TdxDockControl* GetRealDockControl() const;
  TdxDockRow* DockRow() const { return dockRow_; }
  // Leaves the old row (freed when emptied) and joins ARow.
  void SetDockRow(TdxDockRow* ARow);
  bool IsFloating() const;
  // AllowClose and not the main menu.
  bool CanClose() const;
  // False when the bar's or the manager's NotDocking holds all five styles.
  bool IsMovable() const;
  // No border, docked at the bottom, whole row.
  bool IsStatusBar() const;
  // A status-bar-like bar with SizeGrip whose window reaches the bottom-right
  // of the owner, which is not maximized.
  bool HasSizeGrip() const;
  TdxBarPainter* GetPainter() const;
  // Left+right and top+bottom of the frame the painter gives for the side.
  int32_t GetNonClientWidth(TdxBarDockingStyle Style) const;
  int32_t GetNonClientHeight(TdxBarDockingStyle Style) const;
  // The frame a floating window adds to its client size.
  TSize FloatingNonClientSize() const;
  // AllowReset and the bar came from the form.
  bool CanReset() const { return allowReset_ && Predefined; }
  bool IsShortCut(TShortCut AKey);
  // The class the window is made of: TdxBarControl until the dock sites name theirs.
  virtual TClass GetBarControlClass();
  // Copies the window's docked or floating position into the bar's properties.
  void StoreBarPosition();
  bool StoringPosition() const { return storingPosition_; }
  void SetRowMateHidden(bool Value) { rowMateHidden_ = Value; }
  // Places a freshly made window in its dock site or as a floating window.
  void ShowBarControl();
  // Re-places the window after a position property changed.
  void UpdateBarControlPosition();
  // Rebuilds the window now, when there is one.
  void RebuildBarControl();
  // Recalculates the window's frame, when there is one.
  void RebuildFrame();
  // Sub-items that want to hear when the bar goes; not owned.
  void AddFreeNotification(TdxBarItem* AItem);
  void RemoveFreeNotification(TdxBarItem* AItem);
  // The manager's font changed: an own font derives the edit font again.
  virtual void RefreshOwnFont();
  TFont* EditFont() const { return editFont_.get(); }
  // The whole collection hears that this bar changed.
  void MarkChanged();

  // ---- stored layout (dxBarLayout.cpp): one section per bar below the
  // manager's section base, read and written through the manager's INI file
  // The section of bar number AIndex: the base (which ends in its delimiter), "Bar" and the number.
  static std::string GetIniSection(const std::string& ABaseSection, int32_t AIndex);
  // The bar's keys, then its item links.
  void WriteLayout(TCustomIniFile* AIniFile, const std::string& ABaseSection, TdxBarStoringKind AKind,
                   int32_t AIndex);
  // The item links, then (with AReadBarSettings) the bar's keys; a key that
  // cannot be applied leaves the bar visible and the rest of the layout read.
  void ReadLayout(TCustomIniFile* AIniFile, const std::string& ABaseSection, bool AReadBarSettings,
                  TdxBarStoringKind AKind, int32_t AIndex);
  // The links' second pass: their recent-use flags.
  void ReadLayoutLinkData(TCustomIniFile* AIniFile, const std::string& ABaseSection, int32_t AIndex);
  // Back to the layout the manager kept when the form was loaded; nothing
  // when that layout holds no bar of this caption.
  void Reset();
  // Resets when the user confirms.
  void AskAndReset();
  // Shows or hides the bar; an MDI child form holding the manager keeps its bounds meanwhile.
  void SetVisibleKeepingFormBounds(bool Value);

  // ---- merging (dxBarMerging.cpp): the links of ASource shown in ATarget,
  // ASource hidden meanwhile. Refusals raise EdxException before anything changes.
  static void Merge(TdxBar* ATarget, TdxBar* ASource, bool ASaveVisibility);
  // Null ASource unmerges every merged bar, the last merged first.
  static void Unmerge(TdxBar* ATarget, TdxBar* ASource, bool ARestoreVisibility);
  // Every bar of AManager merged into ATarget (every merged bar when null), the last merged first.
  static void UnmergeManager(TdxBar* ATarget, TdxBarManager* AManager, bool ARestoreVisibility);
  void MergeWith(TdxBar* ASource) { Merge(this, ASource, true); }
  void UnmergeFrom(TdxBar* ASource) { Unmerge(this, ASource, true); }
  // Remembers the merged bars, and merges them again.
  void SaveMergedBars();
  void RestoreMergedBars();
  TdxBarMergeData* MergeData() const { return mergeData_.get(); }

  // ---- IdxBarLinksOwner
  TdxBarItemLinks* GetItemLinks() override { return itemLinks_.get(); }
  // A window of GetBarControlClass owned by the manager, with the bar's font.
  TCustomdxBarControl* CreateBarControl() override;

  // ---- IdxBarSelectableItem
  bool CanBeDeleted(bool Destruction) override;
  void DeleteIfAllowed(IdxBarSelectableItem*& AReference, bool Destruction) override;
  void CopyActionSetting(TdxBarCustomizationAction) override {}
  TPersistent* ImplementingObject() override { return this; }
  void CollectOwners(TdxObjectList* AList) override;
  // The next bar; after the last the first, unless this is the first.
  void NextSelectable(IdxBarSelectableItem*& AElement) override;
  TPersistent* SelectableParentObject() override;
  int32_t GetDesignSelectionState() override;
  TdxBarCustomizationActions ElementActions() override { return 2; }
  bool IsComplexElement() override { return false; }
  bool IsDesignSelected() override;
  void DesignSelect(int32_t AOperation) override;
  bool SelectOwnParent() override;
  void RefreshSelectionMark() override;

  // Marks the manager and the bar windows set and clear.
  // Set around reading a bar list and applying loaded values: names go to OldName.
  bool Restoring = false;
  bool InternallyHidden = false;
  // The window wanted to re-layout while the bars update was locked.
  bool DeferredRecalc = false;
  bool InternalFontChange = false;
  // Came from the form (set by the manager's Loaded).
  bool Predefined = false;
  bool RestoredWhileMerged = false;
  TNotifyEvent OnDestroy;

  // Makes the bar's item links with the collection's manager.
  void SetCollection(TcxComponentCollection* Value) override;

protected:
  bool IsLoading() const;
  TcxComponentCollection* CollectionForParent(TComponent* AParent) override;
  void Updating() override;
  void Updated() override;
  void FontChanged();

private:
  TdxBarManager* Manager() const;
  bool ManagerDestroying() const;
  bool SameManager(TdxDockControl* ADock) const;
  bool DockWindowBeingDestroyed() const;
  void DockWindow();
  void FloatWindow();
  void RefreshCaption();
  void ApplyFontToControl();

  bool allowClose_ = true, allowCustomizing_ = true, allowQuickCustomizing_ = true, allowReset_ = true;
  uint8_t alphaBlendValue_ = 255;
  std::unique_ptr<TBitmap> backgroundBitmap_;
  TdxBarBorderStyle borderStyle_ = bbsSingle;
  std::string caption_;
  std::unique_ptr<TdxBarCaptionButtons> captionButtons_;
  TColor color_ = clDefault;
  TdxBarDockControl* dockControl_ = nullptr;
  TdxDockControl* dockedDockControl_ = nullptr;
  TdxBarDockingStyle dockedDockingStyle_ = dsTop;
  int32_t dockedLeft_ = 0, dockedTop_ = 0;
  TdxBarDockingStyle dockingStyle_ = dsNone;
  int32_t floatLeft_ = 0, floatTop_ = 0, floatClientWidth_ = 0, floatClientHeight_ = 0;
  std::unique_ptr<TFont> editFont_;
  std::unique_ptr<TFont> font_;
  std::unique_ptr<TBitmap> glyph_;
  bool hidden_ = false, isMainMenu_ = false;
  std::string keyTip_;
  bool multiLine_ = false;
  TdxBarDockingStyles notDocking_ = 0;
  std::string oldName_;
  bool oneOnRow_ = false, rotateWhenVertical_ = true;
  int32_t row_ = 0;
  bool showMark_ = true, sizeGrip_ = true, useOwnFont_ = false, useRestSpace_ = false;
  bool visible_ = false, wholeRow_ = false;

  TdxDockRow* dockRow_ = nullptr;
  std::vector<TdxBarItem*> freeNotifications_;
  bool changingDockingStyle_ = false;
  bool loadedVisible_ = false;
  TdxBarDockingStyle loadedDockingStyle_ = dsNone;
  TdxBarDockControl* loadedDockControl_ = nullptr;
  bool positionPending_ = false;
  bool storingPosition_ = false;
  // A row-mate left this bar's row by being hidden: the bar is alone there
  // only until that bar comes back, so hiding it must not claim a row of its own.
  bool rowMateHidden_ = false;
  TCustomdxBarControl* control_ = nullptr;
  std::unique_ptr<TdxBarMergeData> mergeData_;
  std::unique_ptr<TdxBarItemLinks> itemLinks_;
};

// The manager's bars, the four edge dock sites it makes on the owner control
// (left, top, right, bottom) and the state of a bar being dragged.
class TdxBars : public TcxComponentCollection {
  DX_CLASS(TdxBars, TcxComponentCollection)
public:
  explicit TdxBars(TdxBarManager* ABarManager);
  // Frees the bars, then the edge docks.
  ~TdxBars() override;

  TdxBarManager* BarManager() const { return barManager_; }
  TdxBar* GetItem(int32_t Index) const { return static_cast<TdxBar*>(Items(Index)); }
  // A bar owned by the manager's owner, named by SetItemName.
  TdxBar* Add() { return static_cast<TdxBar*>(TcxComponentCollection::Add()); }
  // Null once that dock site is gone.
  TdxDockControl* EdgeDock(TdxBarDockingStyle Side) const;
  // Forgets ADock when it is one of the edge docks.
  void ForgetEdgeDock(TdxDockControl* ADock);
  // Every existing bar window rebuilds its item controls.
  void RebuildBarControls();

  // Pixels of the docking zone around a dock site.
  static constexpr int32_t DefaultDockingZoneSize = 23;
  int32_t DockingZoneSize = DefaultDockingZoneSize;
  // Set while the delayed-docking timer re-runs a drag step.
  bool TimerMoving = false;
  // A bar window being dragged by the user.
  bool Moving = false;
  TCustomdxBarControl* MovingBarControl = nullptr;
  TdxBarDockingStyle MovingOriginalDockingStyle = dsNone;
  // Added to the cursor: they take it across to the middle of the row of a
  // bar dragged from a dock site.
  int32_t MovingOffsetX = 0, MovingOffsetY = 0;
  // The cursor inside the window when the drag started.
  TPoint MovingGrabPoint;

  // ---- the user's drag of a toolbar window
  // The drag loop, from the press on the window's drag area until the
  // release, Escape, a lost capture, WM_QUIT or the window's end.
  void MoveBar(TdxBarControl* AWindow);
  // One step of the drag; APoint is the cursor plus the offsets.
  void MoveStep(TdxBarControl* AWindow, TPoint APoint);
  // The side to dock on near APoint and its dock site; dsNone and null: floating.
  TdxBarDockingStyle FindDockTarget(TdxBar* ABar, TPoint APoint, TdxDockControl*& ADock);
  // Through the dock site, or the edge dock of ASide when ADock is null.
  void DockBarControl(TdxBarDockingStyle ASide, TdxDockControl* ADock, TPoint APoint, TdxBarControl* AWindow);
  void UndockBarControl(TdxBarDockingStyle ASide, TdxDockControl* ADock, TdxBarControl* AWindow);

protected:
  // The manager's Name + "Bar" + the first free number.
  void AssignItemName(TcxComponentCollectionItem* AItem) override;
  // A change report tells the manager that the design changed.
  void Update(TcxComponentCollectionItem* AItem, TcxItemNotification AAction) override;

private:
  TdxBarManager* barManager_;
  TdxDockControl* edgeDocks_[4] = {};
};
