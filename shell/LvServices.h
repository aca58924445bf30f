// The services a list-view owner holds for its model: the selection manager
// (focus, anchor, selected count and the batching of SelectionChanged), the
// scroll manager (view rectangle, offsets, the window's scroll bars) and the
// queries about the view kind and the header that views and layouts ask.
//
// Offsets are view coordinates of the window's top-left below the header.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/types.h"
#include "shell/LvOwner.h"

class TBitmap;
class TCanvas;

class TLvSelectionManager {
public:
  explicit TLvSelectionManager(TLvOwnerListview* owner) : owner_(owner) {}
  virtual ~TLvSelectionManager() = default;
  TLvSelectionManager(const TLvSelectionManager&) = delete;
  TLvSelectionManager& operator=(const TLvSelectionManager&) = delete;

  TLvOwnerListview* OwnerListview() const { return owner_; }
  // Whether anything may be selected at all.
  bool Enabled = true;
  // Selections are drawn as groupings spanning items.
  bool GroupSelections = false;
  bool MultiSelect = false;

  int32_t SelectedCount() const { return count_; }
  // Made the header's first column when none is focused yet.
  TLvColumn* FocusedColumn();
  void SetFocusedColumn(TLvColumn* column);
  TLvItem* FocusedItem() const { return focused_; }
  void SetFocusedItem(TLvItem* item);
  TLvItem* AnchorItem() const { return anchor_; }
  // Only a visible, enabled item (or null) becomes the anchor.
  void SetAnchorItem(TLvItem* item);

  // The selected items in the order of the owner's visible-item walk.
  TLvItem* FirstSelected();
  TLvItem* NextSelected(TLvItem* item);
  void CollectSelectedItems(std::vector<TLvItem*>& items);

  // Each acts on every item but the given one (null: all) as one batch.
  void ClearAllExcept(TLvItem* item);
  void SelectAllExcept(TLvItem* item);
  void InvertExcept(TLvItem* item);
  void ClearAll() { ClearAllExcept(nullptr); }
  void SelectAll() { SelectAllExcept(nullptr); }

  // A batch sends one SelectionChanged when it closes with changes counted.
  void BeginBatch();
  void EndBatch();
  // Holds RebuildGroupLayout off until the lock falls to 0.
  void BeginRebuildLock() { ++rebuildLock_; }
  void EndRebuildLock();

  // Called by items as they gain or lose Selected.
  void ItemSelected(TLvItem* item);
  void ItemUnselected(TLvItem* item);

protected:
  virtual void RebuildGroupLayout() {}

private:
  enum TWalk : uint8_t { wClear, wSelect, wInvert };
  void Walk(TLvItem* except, TWalk walk);
  void CountChange();

  TLvOwnerListview* owner_;
  int32_t count_ = 0;
  TLvColumn* focusedColumn_ = nullptr;
  TLvItem* focused_ = nullptr;
  TLvItem* anchor_ = nullptr;
  int32_t rebuildLock_ = 0;
  int32_t batchLock_ = 0;
  int32_t batchChanges_ = 0;
};

class TLvScrollManager {
public:
  explicit TLvScrollManager(TLvOwnerListview* owner) : owner_(owner) {}
  TLvScrollManager(const TLvScrollManager&) = delete;
  TLvScrollManager& operator=(const TLvScrollManager&) = delete;

  bool HorizontalAllowed = true;
  bool VerticalAllowed = true;
  // The list and film-strip kinds scroll horizontally by whole cells.
  bool SnapToCells = false;

  int32_t OffsetX() const { return offsetX_; }
  int32_t OffsetY() const { return offsetY_; }
  void SetOffsetX(int32_t value);
  void SetOffsetY(int32_t value);

  const TRect& ViewRect() const { return viewRect_; }
  int32_t ViewWidth() const { return viewRect_.Width(); }
  int32_t ViewHeight() const { return viewRect_.Height(); }
  // Stores the laid-out content's extent and fits the bars to it.
  void SetViewRect(const TRect& rect, bool forceInvalidate);

  bool HorizontalScrollBarShown() const;
  bool VerticalScrollBarShown() const;
  int32_t MaxScrollOffsetX() const;
  int32_t MaxScrollOffsetY() const;

  TPoint ViewPointToClient(TPoint point, bool belowHeader) const;
  TRect ViewRectToClient(const TRect& rect, bool belowHeader) const;
  TPoint ClientPointToView(TPoint point, bool belowHeader) const;
  TRect ClientRectToView(const TRect& rect, bool belowHeader) const;

  void UpdateScrollBarsFromView(bool redraw, bool force);
  // Moves the offsets; the owner hears of it only when one really moved.
  void Scroll(int32_t deltaX, int32_t deltaY);

private:
  void ValidateOffsets();
  int32_t HeaderHeight() const;

  TLvOwnerListview* owner_;
  int32_t offsetX_ = 0;
  int32_t offsetY_ = 0;
  bool recalculating_ = false;
  TRect viewRect_;
};

// The owner's hot-tracking settings that the views read.
class TLvHotTrackSettings {
public:
  bool Enabled = false;
  TColor Color = 0;
  bool Underline = false;
  // The element under the mouse, and the one whose check box is.
  TLvCollectionItem* Item = nullptr;
  TLvCollectionItem* CheckItem() const { return checkItem_; }
  // The old element loses CheckHot and the new one gains it, each repainting itself.
  void SetCheckItem(TLvCollectionItem* element);

private:
  TLvCollectionItem* checkItem_ = nullptr;
};

// ---- queries about the owner's view kind and header
bool LvScrollsVertically(TLvOwnerListview* owner);
bool LvViewIsThumbnailLike(TLvOwnerListview* owner);
bool LvViewSupportsHeader(TLvOwnerListview* owner);
// Whether a mouse message at position (window coordinates) belongs to the
// header. While a drag runs only a forced question can say yes.
bool LvMouseMessageIsForHeader(TLvOwnerListview* owner, TPoint position, bool force);
// Keeps painting off the header strip (window coordinates, whatever the
// canvas's window origin); resetClip first drops the canvas's clip region.
void LvExcludeHeaderFromClip(TLvOwnerListview* owner, TCanvas* canvas, bool resetClip);
// The owner's bitmap replacing the default group glyph; null when it is empty.
TBitmap* LvGroupGlyphBitmap(TLvOwnerListview* owner, bool expanded);

// ---- pixel routines of the item views
// (a * weightA + b * weightB) div (weightA + weightB); the weights must not both be 0.
uint32_t WeightedAverage(uint32_t a, uint32_t b, uint32_t weightA, uint32_t weightB);
// Blends the 32-bit source into the 32-bit destination of the same size,
// keeping the destination's alpha; smooth first softens each interior pixel
// of the destination with its eight neighbours.
void BlendBitmaps(TBitmap* source, TBitmap* destination, uint32_t sourceWeight, bool smooth,
                  uint32_t destinationWeight);
