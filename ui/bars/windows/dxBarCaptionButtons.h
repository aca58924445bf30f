// The extra buttons in the caption of a toolbar (TdxBar::CaptionButtons) and
// the record of toolbars merged from another manager. The toolbar window lays
// the buttons out (Rect), draws them by State and hit-tests them; the buttons
// keep their state, their hint and their keyboard-navigation helper.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/persistent.h"
#include "ui/bars/manager/dxBarTypes.h"
#include "ui/lookandfeel/cxClasses.h"

class TBitmap;
class TComponent;
class TdxBar;
class TdxBarCaptionButtons;
class TdxBarScreenTip;

// A caption button's State: one value at a time.
constexpr int32_t dxbcbsNormal = 0, dxbcbsDisabled = 1, dxbcbsHot = 2, dxbcbsPressed = 4;

class TdxBarCaptionButton : public TcxInterfacedCollectionItem, public IdxBarItemHint, public IdxBarAccessibleObject {
  DX_CLASS(TdxBarCaptionButton, TcxInterfacedCollectionItem)
public:
  explicit TdxBarCaptionButton(TCollection* ACollection);
  // The navigation helper learns that its owner is gone first.
  ~TdxBarCaptionButton() override;
  // From another caption button: Enabled, Glyph, Hint, KeyTip, Rect,
  // ScreenTip and OnClick; anything else is the inherited assignment.
  void Assign(TPersistent* Source) override;

  // ---- published properties
  bool Enabled() const { return enabled_; }
  // Normal when enabled, disabled otherwise.
  void SetEnabled(bool Value);
  // Any change of the image marks the button changed.
  TBitmap* Glyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* Value);
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& Value) { hint_ = Value; }
  const std::string& KeyTip() const { return keyTip_; }
  void SetKeyTip(const std::string& Value) { keyTip_ = Value; }
  // Watched: freeing the tip clears the reference.
  TdxBarScreenTip* ScreenTip() const { return screenTip_; }
  void SetScreenTip(TdxBarScreenTip* Value);
  const TNotifyEvent& OnClick() const { return onClick_; }
  // Marks the button and the whole collection changed.
  void SetOnClick(TNotifyEvent Value);

  // ---- what the toolbar window sets and reads
  // In the toolbar window's client coordinates; empty while not shown.
  const TRect& Rect() const { return rect_; }
  void SetRect(const TRect& Value) { rect_ = Value; }
  int32_t State() const { return state_; }
  // A change is stored, shows the Hint while hot (hides it otherwise) through
  // the toolbar window, and marks the button changed.
  void SetState(int32_t Value);
  // OnClick with the button as sender.
  void Click();

  TdxBarCaptionButtons* GetCaptionButtons() const;
  TdxBar* GetBar() const;
  // The window of the owning toolbar; null while the toolbar is hidden.
  TCustomdxBarControl* GetBarControl() const;
  // Made on first request from GetAccessibilityHelperClass and kept.
  IdxBarAccessibilityHelper* GetIAccessibilityHelper() override;
  // The class of the button's keyboard-navigation helper; null for none.
  virtual TClass GetAccessibilityHelperClass();

  // ---- the hint the shared hint window shows for the button
  // The Hint, only while the button is hot.
  bool GetHintText(std::string& AHint, std::string& AShortCut) override;
  bool IsHintEnabled() override { return state_ != dxbcbsDisabled; }
  // The toolbar window's hint layout with the ScreenTip.
  TdxBarCustomHintViewInfo* CreateHintViewInfo(const std::string& AText, const std::string& AShortCut) override;
  // The toolbar window's placement for the button's rectangle.
  TPoint GetHintPosition(TPoint ACursorPos, int32_t AHeight) override;

private:
  void GlyphChanged();

  bool enabled_ = true;
  std::unique_ptr<TBitmap> glyph_;
  std::string hint_;
  TdxBarAccessibilityHelperRef accessibilityHelper_;
  std::string keyTip_;
  TRect rect_;
  TdxBarScreenTip* screenTip_ = nullptr;
  int32_t state_ = dxbcbsNormal;
  std::unique_ptr<TcxFreeNotificator> freeNotifier_;
  TNotifyEvent onClick_;
};

// The caption buttons of one toolbar; the bar owns the collection.
class TdxBarCaptionButtons : public TcxOwnedInterfacedCollection, public IdxBarAccessibleObject {
  DX_CLASS(TdxBarCaptionButtons, TcxOwnedInterfacedCollection)
public:
  explicit TdxBarCaptionButtons(TdxBar* ABar,
                                TCollectionItemClass AItemClass = CollectionItemClassOf<TdxBarCaptionButton>());
  // The navigation helper is detached before the buttons go.
  ~TdxBarCaptionButtons() override;

  TdxBar* GetBar() const { return bar_; }
  TdxBarCaptionButton* GetItem(int32_t Index) const { return static_cast<TdxBarCaptionButton*>(Items(Index)); }
  TdxBarCaptionButton* Add() { return static_cast<TdxBarCaptionButton*>(TcxOwnedInterfacedCollection::Add()); }
  // The first enabled button whose rectangle holds APoint; -1 when none.
  int32_t ButtonAtPos(TPoint APoint) const;
  // The union of the buttons' non-empty rectangles.
  TRect GetBoundsRect() const;
  // Every enabled button under APoint, or selected by the keyboard, turns
  // pressed (APressed) or hot; every other enabled one normal.
  void UpdateStates(TPoint APoint, bool APressed);
  IdxBarAccessibilityHelper* GetIAccessibilityHelper() override;
  virtual TClass GetAccessibilityHelperClass();
  // Called with the collection whenever a button or the whole set changes.
  TNotifyEvent OnChange;

protected:
  void Update(TCollectionItem* Item) override;

private:
  TdxBar* bar_;
  TdxBarAccessibilityHelperRef accessibilityHelper_;
};

// A bar's merge bookkeeping: the bars merged into it, a saved copy of that
// list that forgets a bar when it is destroyed, and on the merged bar the bar
// it is merged into with the visibility it had before.
class TdxBarMergeData : public TObject {
  DX_CLASS(TdxBarMergeData, TObject)
public:
  TdxBarMergeData();
  ~TdxBarMergeData() override;

  std::vector<TdxBar*>& MergedBars() { return mergedBars_; }
  // Appends the merged bars to AList; without a list they are saved here,
  // each watched so that its destruction removes it.
  void SaveMergedBars(std::vector<TdxBar*>* AList);
  // Stops watching the saved bars and forgets them.
  void ClearSaved();
  int32_t SavedCount() const { return int32_t(savedMergedBars_.size()); }
  TdxBar* SavedBar(int32_t Index) const;
  // The first saved bar, no longer saved; null when none is.
  TdxBar* TakeSavedBar();

  // The bar this one is merged into; null when none.
  TdxBar* MergedWith = nullptr;
  // Visible before the merge, given back by the unmerge.
  bool VisibleBeforeMerge = false;
  // The bar exists only to receive merged bars: emptied, it goes (or hides
  // when it was restored while merged, keeping its visibility here).
  bool CreatedForMerge = false;
  bool SavedVisibility = false;

private:
  void BarFreed(TComponent* AComponent);

  std::unique_ptr<TcxFreeNotificator> freeNotifier_;
  std::vector<TdxBar*> mergedBars_;
  std::vector<TdxBar*> savedMergedBars_;
};
