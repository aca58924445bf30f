// What the list-view model needs of the list-view control that owns it. The
// control itself is not part of this library; it implements TLvOwnerListview,
// and every model object reaches it through its collection.
//
// Vocabulary. An element is an item, a group or a column. View coordinates
// place elements in the laid-out content; window (client) coordinates are the
// control's, with the header strip at the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/win/winuser.h"

class TStream;
class TBitmap;
class TCanvas;
class TFont;
class TCustomImageList;
class TLvCollectionItem;
class TLvItem;
class TLvGroup;
class TLvColumn;
class TLvGroups;
class TLvHeader;
class TLvAlphaBlender;
class TLvPaintInfoBasic;
class TLvPaintInfoBaseGroup;
class TLvCellSize;
class TLvGlyphs;

// The owner's notifications. Those ending in Changing decide a change; the
// owner answers through NotifyChanging.
enum TLvNotify : uint8_t {
  lvnItemCheckChanging, lvnItemCheckChanged, lvnItemEnableChanging, lvnItemEnableChanged,
  lvnItemFocusChanging, lvnItemFocusChanged, lvnItemSelectionChanging, lvnItemSelectionChanged,
  lvnItemVisibilityChanging, lvnItemVisibilityChanged, lvnItemFreeing, lvnItemInitialize, lvnItemHotTrack,
  lvnItemLoadFromStream, lvnItemSaveToStream, lvnItemCustomView, lvnItemStructureChange, lvnItemMeasure,
  lvnItemFilter,
  lvnGroupSelectionChanging, lvnGroupSelectionChanged, lvnGroupVisibilityChanging, lvnGroupVisibilityChanged,
  lvnGroupFreeing, lvnGroupInitialize, lvnGroupHotTrack, lvnGroupLoadFromStream, lvnGroupSaveToStream,
  lvnGroupCustomView, lvnGroupCustomGrid, lvnGroupExpand, lvnGroupCollapse,
  lvnColumnCheckChanging, lvnColumnCheckChanged, lvnColumnEnableChanging, lvnColumnEnableChanged,
  lvnColumnFocusChanging, lvnColumnFocusChanged, lvnColumnSelectionChanging, lvnColumnSelectionChanged,
  lvnColumnVisibilityChanging, lvnColumnVisibilityChanged, lvnColumnFreeing, lvnColumnInitialize,
  lvnColumnLoadFromStream, lvnColumnSaveToStream, lvnColumnCustomView,
  lvnSelectionChanged
};
constexpr int32_t LvNotifyCount = int32_t(lvnSelectionChanged) + 1;
// "ItemCheckChanging" for lvnItemCheckChanging, and so on.
const char* LvNotifyName(TLvNotify n);

// Image kinds of the image requests.
constexpr int32_t LvImageKindImage = 0, LvImageKindOverlay = 1, LvImageKindState = 2;

// View kinds.
enum TLvViewKind : uint8_t { lvkIcon, lvkSmallIcon, lvkList, lvkReport, lvkThumbnail, lvkTile, lvkFilmStrip, lvkGrid };

// How selections are painted: the selection manager's settings that item
// painting reads besides its colours.
struct TLvSelectionLook {
  TColor FocusedBorderColor = clHighlight, UnfocusedBorderColor = clBtnFace;
  // Blends the selection colour over the item with Alpha (0..255).
  bool AlphaBlend = false;
  int32_t Alpha = 70;
  bool RoundRect = false;
  int32_t RoundRectRadius = 4;
  // A vertical gradient from GradientTop to GradientBottom, smoothed when blended.
  bool Gradient = false;
  TColor GradientTop = clHighlight, GradientBottom = clWindow;
  bool GradientSmooth = false;
  // The highlight takes the whole cell; it covers the image too.
  bool WholeCell = false, CoversImage = false;
  // Selected images are blended 50 % with the highlight colour (SystemColor)
  // or the focused selection colour.
  bool BlendIcon = true, BlendIconSystemColor = false;
  // The focused item gets the platform's focus rectangle.
  bool FocusRect = true;
};

class TLvOwnerListview {
public:
  virtual ~TLvOwnerListview() = default;

  // ---- window
  virtual bool HandleAllocated() = 0;
  virtual win::HWND Handle() = 0;
  virtual TRect ClientRect() = 0;
  int32_t ClientWidth() { return ClientRect().Width(); }
  int32_t ClientHeight() { return ClientRect().Height(); }
  virtual bool Designing() = 0;
  virtual bool Loading() = 0;
  virtual bool AccessibilityEnabled() = 0;
  // The control's own accessible object (the root of the tree); null while it has none.
  virtual win::IUnknown* AccessibleObject() = 0;
  // Captions may be edited in place.
  virtual bool EditingEnabled() = 0;
  virtual bool Updating() = 0;
  // Whether an invalidation would reach a window now.
  bool CanInvalidate() { return !Updating() && HandleAllocated(); }
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate(bool invalidate) = 0;
  // A window rectangle to repaint; at once when immediate.
  virtual void InvalidateRect(const TRect& rect, bool immediate) = 0;
  virtual void InvalidateWindow() = 0;
  // The canvas of the window; null while there is no window.
  virtual TCanvas* Canvas() = 0;

  // ---- image blending (the alpha blender reads these)
  virtual bool Focused() = 0;
  // Between view coordinates (the whole scrolled area) and client coordinates.
  virtual TRect ViewToClientRect(const TRect& rect) = 0;
  virtual TRect ClientToViewRect(const TRect& rect) = 0;
  // Alpha 0..255 and colour of images in an inactive list view or of disabled items.
  virtual int32_t ImagesInactiveBlendAlpha() = 0;
  virtual TColor ImagesDisabledBlendColor() = 0;
  // The selection's image alpha and its colours with and without the focus.
  virtual int32_t SelectionImageBlendAlpha() = 0;
  virtual TColor SelectionFocusedColor() = 0;
  virtual TColor SelectionUnfocusedColor() = 0;

  // ---- options and shared settings
  virtual bool KeepHiddenItemsChecked() = 0;
  virtual int32_t ViewKind() = 0;
  virtual TLvPaintInfoBasic* ItemPaintInfo() = 0;
  virtual TLvPaintInfoBaseGroup* GroupPaintInfo() = 0;
  virtual TLvPaintInfoBasic* ColumnPaintInfo() = 0;
  // imageSize 0, 1 or 2.
  virtual TCustomImageList* ItemImageList(int32_t imageSize) = 0;
  virtual TCustomImageList* GroupImageList() = 0;
  virtual TCustomImageList* StateImageList() = 0;
  virtual TLvGroups* Groups() = 0;
  virtual TLvHeader* Header() = 0;

  // ---- selection manager
  virtual TLvItem* FocusedItem() = 0;
  virtual void SetFocusedItem(TLvItem* item) = 0;
  virtual TLvItem* AnchorItem() = 0;
  virtual void SetAnchorItem(TLvItem* item) = 0;
  virtual TLvColumn* FocusedColumn() = 0;
  virtual void SetFocusedColumn(TLvColumn* column) = 0;
  // The item joins (counted in) or leaves the count of selected items.
  virtual void CountSelection(TLvItem* item, bool selected) = 0;
  virtual void LeaveSelectionGroup(TLvItem* item) = 0;
  virtual bool DrawsGroupSelections() = 0;
  virtual void RebuildGroupSelections() = 0;
  // Both update counters of the selection manager.
  virtual void BeginSelectionUpdate() = 0;
  virtual void EndSelectionUpdate() = 0;

  // ---- scroll manager: offsets are view coordinates of the window's
  // top-left below the header; setting them clamps and scrolls.
  virtual int32_t OffsetX() = 0;
  virtual int32_t OffsetY() = 0;
  virtual void SetOffsetX(int32_t value) = 0;
  virtual void SetOffsetY(int32_t value) = 0;
  // Report view: the view rectangle takes this right edge, the bars update with a repaint.
  virtual void SetViewRight(int32_t right) = 0;
  // The width of a list-view cell, the step of horizontal scrolling in the list kinds.
  virtual int32_t ListCellWidth() = 0;
  // The window's content moved by (dx, dy) pixels.
  virtual void ContentScrolled(int32_t dx, int32_t dy) = 0;

  // ---- other managers
  virtual void ChangeCheckedCount(int32_t delta) = 0;
  virtual TLvCollectionItem* HotTrackCheckElement() = 0;
  virtual void ClearHotTrackCheckElement() = 0;
  virtual TLvCollectionItem* HotTrackElement() = 0;
  virtual void ClearHotTrackElement() = 0;
  virtual void ResetIncrementalSearch() = 0;
  virtual bool AutoSort() = 0;
  virtual void SortItems(bool force) = 0;
  virtual void RebuildGroups(bool force) = 0;
  // Whether group margins take room at all.
  virtual bool ShowGroupMargins() = 0;
  // Records the item structure change (state bit 0x40000) for after the update.
  virtual void MarkItemStructureChanged() = 0;
  // The drag, edit and incremental-search references to an item or column that dies.
  virtual void ReleaseReferences(TLvCollectionItem* element) = 0;
  // The drag manager forgets the object a press left pending.
  virtual void ForgetPendingDragObject() = 0;
  // Any of the owner's or the header's drag operations runs.
  virtual bool DragInProgress() = 0;
  // The owner holds the mouse on the header's behalf.
  virtual bool MouseHeldForHeader() = 0;
  // Bitmaps replacing the default group glyphs; empty ones do not.
  virtual TBitmap* GroupExpandBitmap() = 0;
  virtual TBitmap* GroupCollapseBitmap() = 0;
  // The four glyph bitmaps (sort arrows, default expand boxes), made on first use.
  virtual TLvGlyphs* Glyphs() = 0;

  // ---- what the grid layouts read
  // The cell size of a view kind; null for a kind the owner does not know.
  virtual TLvCellSize* CellSize(int32_t viewKind) = 0;
  virtual bool VerticalScrollBarShown() = 0;
  virtual int32_t SelectedCount() = 0;
  // The selected items in the order of the visible-item walk.
  virtual void CollectSelectedItems(std::vector<TLvItem*>& items) = 0;
  // Every group grows for the focused item's overhanging caption, not only the last one.
  virtual bool GrowGroupsForFocusedCaption() = 0;
  virtual TFont* GroupFont() = 0;
  // The group caption painting event: the last word on the group's caption font.
  virtual void GroupCaptionPainting(TLvGroup* group, TCanvas* canvas) = 0;

  // ---- what the item views read
  virtual TFont* Font() = 0;
  virtual bool ShowImages() = 0;
  // The whole control is drawn disabled.
  virtual bool DrawsDisabled() = 0;
  // Selection colours stay those of a focused control without the focus.
  virtual bool KeepsActiveColors() = 0;
  // Report view: a click anywhere on the row selects the item.
  virtual bool FullRowSelect() = 0;
  virtual TColor SelectionTextColor(bool focused) = 0;
  virtual bool HotTrackEnabled() = 0;
  virtual TColor HotTrackColor() = 0;
  virtual bool HotTrackUnderlines() = 0;
  // The item a mouse drag is tracking, if any.
  virtual TLvItem* TrackedItem() = 0;
  // Check boxes are drawn with the button theme (a theme handle) when set.
  virtual bool UsesThemes() = 0;
  virtual uintptr_t ButtonTheme() = 0;
  // The item caption painting event: the last word on the caption font.
  virtual void ItemCaptionPainting(TLvItem* item, TLvColumn* column, TCanvas* canvas) = 0;

  // ---- what item painting reads
  virtual const TLvSelectionLook& SelectionLook() = 0;
  // The control's background colour.
  virtual TColor Color() = 0;
  // The item whose check box the mouse holds down.
  virtual TLvCollectionItem* CheckPressingItem() = 0;
  // The item and column of the in-place editor; null while nothing is edited.
  virtual TLvItem* EditedItem() = 0;
  virtual TLvColumn* EditedColumn() = 0;
  // The selection grouping an item belongs to: its rectangle (view
  // coordinates) and first item; false for an item in none.
  virtual bool ItemSelectionGroup(TLvItem* item, TRect& rect, TLvItem*& first) = 0;

  // ---- what group and column painting reads: the theme handles of the
  // tree view (expand buttons), the header and the combo box (drop-down buttons)
  virtual uintptr_t TreeViewTheme() = 0;
  virtual uintptr_t HeaderTheme() = 0;
  virtual uintptr_t ComboBoxTheme() = 0;
  // The column caption painting event: the last word on a column's caption font.
  virtual void ColumnCaptionPainting(TLvColumn* column, TCanvas* canvas) = 0;

  // ---- notifications (element first)
  virtual bool NotifyChanging(TLvNotify n, TLvCollectionItem* element) = 0;
  virtual void Notify(TLvNotify n, TLvCollectionItem* element) = 0;
  virtual void NotifyHotTrack(TLvNotify n, TLvCollectionItem* element, bool enter, TPoint mouse) = 0;
  virtual void NotifyStream(TLvNotify n, TLvCollectionItem* element, TStream* stream, int32_t version) = 0;
  // The class to use instead of the default; preset null.
  virtual void CustomClass(TLvNotify n, TLvCollectionItem* element, TClass& cls) = 0;
  virtual bool ItemFilter(TLvItem* item) = 0;

  // ---- data requests of the virtual variants. Items pass their column;
  // groups and columns pass -1. The value arrives preset with the default.
  virtual void DataGetCaption(TLvCollectionItem* element, int32_t column, std::string& caption) = 0;
  virtual void DataSetCaption(TLvCollectionItem* element, int32_t column, const std::string& caption) = 0;
  virtual void DataGetImageIndex(TLvCollectionItem* element, int32_t column, int32_t kind, int32_t& index) = 0;
  virtual void DataSetImageIndex(TLvCollectionItem* element, int32_t column, int32_t kind, int32_t index) = 0;
  virtual void DataGetImageList(TLvCollectionItem* element, int32_t column, int32_t imageSize,
                                TCustomImageList*& list) = 0;
  virtual void DataGetStateImageList(TLvCollectionItem* element, int32_t column, TCustomImageList*& list) = 0;
  virtual void DataGetGroupKey(TLvCollectionItem* element, int32_t column, int32_t& key) = 0;
  virtual void DataSetGroupKey(TLvCollectionItem* element, int32_t column, int32_t key) = 0;
  virtual void DataGetDetailCount(TLvCollectionItem* element, int32_t& count) = 0;
  virtual void DataSetDetailCount(TLvCollectionItem* element, int32_t count) = 0;
  virtual void DataGetDetail(TLvCollectionItem* element, int32_t index, int32_t& value) = 0;
  virtual void DataSetDetail(TLvCollectionItem* element, int32_t index, int32_t value) = 0;
  virtual void DataImageIsCustom(TLvCollectionItem* element, int32_t column, bool& isCustom) = 0;
  virtual void DataImageGetSize(TLvCollectionItem* element, int32_t column, int32_t& width, int32_t& height) = 0;
  virtual void DataImageDraw(TLvCollectionItem* element, int32_t column, TCanvas* canvas, const TRect& rect,
                             TLvAlphaBlender* blender) = 0;
  virtual void DataThumbnailDraw(TLvCollectionItem* element, TCanvas* canvas, const TRect& rect,
                                 TLvAlphaBlender* blender, bool& doDefault) = 0;
};
