// A stand-in for the list-view control: it records what the model tells it,
// answers permission requests from a table and holds real selection and
// scroll managers. Unlike the control it allows several selected items
// unless a test says otherwise.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "shell/LvGlyphs.h"
#include "shell/LvGrids.h"
#include "shell/LvListview.h"
#include "shell/LvServices.h"

// One recorded call. Element is the pointer as the model passed it and isn't owned; after the
// element is freed it is good for nothing but comparing addresses.
struct LvEvent {
  std::string Name;
  TLvCollectionItem* Element;
};

// Most overrides simply return a public field, so a test steers the model by assigning fields and
// reads the outcome from the recorded events and counters. Selection, focus, scrolling and
// coordinate mapping are the exception: they go to the real managers held here.
class TLvTestOwner : public TLvOwnerListview {
public:
  // Members are built in the order of their declaration, so groups and header receive an owner
  // whose selection and scroll managers don't exist yet. Anything that needs those managers
  // belongs in the body.
  TLvTestOwner() : groups(this), header(this) {
    selection.MultiSelect = true;
    // The control gives its default group footer a paint info of its own.
    groupPaintInfo.MarginBottom()->SetPaintInfo(std::make_unique<TLvPaintInfoBasic>(this));
    // Room to scroll unless a test lays out a smaller view.
    scroll.SetViewRect(TRect(0, 0, 1 << 20, 1 << 20), false);
  }
  // The elements have to go here and not in the members' own destructors: selection and scroll are
  // declared after groups and header and so die before them, and a call back from an element would
  // reach a dead manager. While this body runs, virtual calls also still arrive at this class.
  ~TLvTestOwner() override {
    // The model calls back while it is torn down; keep the owner whole until then.
    groups.Clear(true);
    header.Columns().Clear(true);
  }

  // ---- what the test sets
  std::map<TLvNotify, bool> answers;  // missing: allowed
  // True pretends that a window exists. Code that only asks whether there is a handle then
  // proceeds, but no window call can work with the value Handle() returns.
  bool handle = false;
  bool designing = false, accessibility = false, editing = false;
  win::IUnknown* accessible = nullptr;
  // Used as the client area only while window is null.
  TRect client{0, 0, 200, 100};
  bool updating = false, keepChecks = false, drawsGroupSelections = false, autoSort = false;
  int32_t viewKind = lvkReport;
  TLvPaintInfoItem itemPaintInfo{this};
  TLvPaintInfoColumn columnPaintInfo{this};
  TLvPaintInfoGroup groupPaintInfo{this};
  // A real window in place of the fake handle; its client area then counts.
  win::HWND window = nullptr;
  // Returned as it is by ListCellWidth; nothing here recomputes it from the items.
  int32_t listCellWidth = 80;
  bool dragging = false, mouseHeldForHeader = false, showGroupMargins = true;
  // What the item views read.
  TCanvas* canvas = nullptr;
  TFont font;
  bool showImages = true, drawsDisabled = false, keepsActiveColors = false, fullRowSelect = false;
  TColor focusedTextColor = 0x0000FF, unfocusedTextColor = 0x00FF00;
  bool usesThemes = false;
  uintptr_t buttonTheme = 0;
  // Set by the test and returned unchanged. It doesn't follow hotTrack, which answers the
  // hot-tracking queries.
  TLvItem* trackedItem = nullptr;
  TClass customItemView = nullptr, customGrid = nullptr;
  TCustomImageList* itemImages = nullptr;
  int32_t captionPaintings = 0;
  TBitmap expandBitmap, collapseBitmap;
  bool focusedOwner = false;
  int32_t inactiveAlpha = 64, selectionAlpha = 128;
  TColor disabledColor = 0x808080, focusedColor = 0xFF0000, unfocusedColor = 0x00FF00;
  // Items whose image the owner draws itself, at this size.
  bool customImages = false;
  TSize customImageSize{0, 0};

  // What the grid layouts read. With layOut set, a rebuild lays the groups out.
  bool layOut = false;
  TLvCellSize iconCell{this}, smallIconCell{this}, listCell{this}, thumbnailCell{this}, tileCell{this},
      filmStripCell{this};
  TLvCellSizeReport reportCell{this};
  TLvCellGrid gridCell{this};
  // growAllGroups is the answer to GrowGroupsForFocusedCaption, and verticalBarShown is
  // independent of what the scroll manager holds.
  bool verticalBarShown = false, growAllGroups = false;
  TFont groupFont;
  TLvGlyphs glyphs;
  // What item painting reads.
  TLvSelectionLook look;
  TColor color = clWindow;
  TLvCollectionItem* checkPressing = nullptr;
  TLvItem* editedItem = nullptr;
  TLvColumn* editedColumn = nullptr;
  uintptr_t treeViewTheme = 0, headerTheme = 0, comboBoxTheme = 0;
  int32_t columnCaptionPaintings = 0;
  // Selection groupings: the item's grouping rectangle and first item.
  std::map<TLvItem*, std::pair<TRect, TLvItem*>> selectionGroups;

  // ---- what the model did
  std::vector<LvEvent> events;
  std::vector<TRect> invalidated;
  // forcedRebuilds counts a subset of rebuilds: two rebuilds of which one was forced give 2 and 1.
  int32_t windowInvalidations = 0, checkedCount = 0, rebuilds = 0, forcedRebuilds = 0, sorts = 0;
  // Both return to 0 when every begin has its end, and a negative value means one end too many.
  // Neither influences Updating(), which answers from its own field.
  int32_t updateDepth = 0, selectionUpdateDepth = 0;
  // SelectionChanged is counted here, not among the events.
  int32_t selectionChanges = 0;
  int32_t forgottenDragObjects = 0;
  std::vector<TPoint> scrolledBy;
  TLvHotTrackSettings hotTrack;

  // The order of these four matters. Groups and header are built first and destroyed last, which
  // is why the destructor empties them by hand.
  TLvGroups groups;
  TLvHeader header;
  TLvSelectionManager selection{this};
  TLvScrollManager scroll{this};

  // Gives the owner a window whose canvas paints into a 32-bit surface of that size.
  void UseSurface(int32_t width, int32_t height) {
    surface.SetPixelFormat(pf32bit);
    surface.SetSize(width, height);
    handle = true;
    canvas = surface.Canvas();
  }
  // The canvas pointer set by UseSurface belongs to this bitmap.
  TBitmap surface;
  // Fills the whole surface with one colour.
  void FillSurface(TColor color) {
    // Paints through the bitmap directly, so it works whatever canvas and handle are set to. The
    // size comes from UseSurface, which therefore goes first.
    TCanvas* c = surface.Canvas();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(color);
    c->FillRect(TRect(0, 0, surface.Width(), surface.Height()));
  }
  // Header columns of these widths side by side in index order, 20 high.
  void AddColumns(const std::vector<int32_t>& widths) {
    int32_t x = 0;
    for (int32_t w : widths) {
      auto* column = static_cast<TLvColumn*>(header.Columns().Add(nullptr));
      column->SetWidth(w);
      column->DisplayRect = TRect(x, 0, x + w, 20);
      x += w;
    }
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const LvEvent& e : events) out.push_back(e.Name);
    return out;
  }
  // Looks for the exact name and ignores the element, so a test that cares which element it was
  // has to search events itself.
  bool Saw(const std::string& name) const {
    return std::any_of(events.begin(), events.end(), [&](const LvEvent& e) { return e.Name == name; });
  }

  bool HandleAllocated() override { return handle || window; }
  win::HWND Handle() override {
    // A real window takes precedence. The made-up value is merely something other than null and
    // must not reach a function that expects a living window.
    if (window) return window;
    return handle ? reinterpret_cast<win::HWND>(0x1234) : nullptr;
  }
  TRect ClientRect() override {
    // Without a window the preset rectangle applies, by default 200 by 100; with one, the size is
    // asked for on each call and client is ignored.
    if (!window) return client;
    win::RECT r{};
    win::GetClientRect(window, &r);
    return r;
  }
  bool Designing() override { return designing; }
  bool Loading() override { return false; }
  bool AccessibilityEnabled() override { return accessibility; }
  win::IUnknown* AccessibleObject() override { return accessible; }
  bool EditingEnabled() override { return editing; }
  void CollectSelectedItems(std::vector<TLvItem*>& items) override { selection.CollectSelectedItems(items); }
  bool Updating() override { return updating; }
  void BeginUpdate() override { ++updateDepth; }
  // Only the depth changes. No repaint or rebuild follows the last end, so a test sees just what
  // the model asked for.
  void EndUpdate(bool) override { --updateDepth; }
  // Each rectangle is kept separately, without merging or clipping, so repeated requests show as
  // repeated entries.
  void InvalidateRect(const TRect& rect, bool) override { invalidated.push_back(rect); }
  void InvalidateWindow() override { ++windowInvalidations; }
  // Setting canvas alone isn't enough: null is returned until handle or window is set.
  TCanvas* Canvas() override { return HandleAllocated() ? canvas : nullptr; }

  bool Focused() override { return focusedOwner; }
  // Goes through the real scroll manager, so a test that scrolls gets matching coordinates in both
  // directions.
  TRect ViewToClientRect(const TRect& r) override { return scroll.ViewRectToClient(r, false); }
  TRect ClientToViewRect(const TRect& r) override { return scroll.ClientRectToView(r, false); }
  int32_t ImagesInactiveBlendAlpha() override { return inactiveAlpha; }
  TColor ImagesDisabledBlendColor() override { return disabledColor; }
  int32_t SelectionImageBlendAlpha() override { return selectionAlpha; }
  TColor SelectionFocusedColor() override { return focusedColor; }
  TColor SelectionUnfocusedColor() override { return unfocusedColor; }

  bool KeepHiddenItemsChecked() override { return keepChecks; }
  int32_t ViewKind() override { return viewKind; }
  TLvPaintInfoBasic* ItemPaintInfo() override { return &itemPaintInfo; }
  TLvPaintInfoBaseGroup* GroupPaintInfo() override { return &groupPaintInfo; }
  TLvPaintInfoBasic* ColumnPaintInfo() override { return &columnPaintInfo; }
  // The same list is given for every kind asked for.
  TCustomImageList* ItemImageList(int32_t) override { return itemImages; }
  TCustomImageList* GroupImageList() override { return nullptr; }
  TCustomImageList* StateImageList() override { return nullptr; }
  TLvGroups* Groups() override { return &groups; }
  TLvHeader* Header() override { return &header; }

  TLvItem* FocusedItem() override { return selection.FocusedItem(); }
  void SetFocusedItem(TLvItem* item) override { selection.SetFocusedItem(item); }
  TLvItem* AnchorItem() override { return selection.AnchorItem(); }
  void SetAnchorItem(TLvItem* item) override { selection.SetAnchorItem(item); }
  TLvColumn* FocusedColumn() override { return selection.FocusedColumn(); }
  void SetFocusedColumn(TLvColumn* column) override { selection.SetFocusedColumn(column); }
  // Passes each change on to the selection manager, which keeps the count that SelectedCount()
  // returns.
  void CountSelection(TLvItem* item, bool selected) override {
    if (selected)
      selection.ItemSelected(item);
    else
      selection.ItemUnselected(item);
  }
  void LeaveSelectionGroup(TLvItem*) override {}
  bool DrawsGroupSelections() override { return drawsGroupSelections; }
  void RebuildGroupSelections() override {}
  // Opens a batch and then a rebuild lock. EndSelectionUpdate closes them in the reverse order, so
  // each begin needs exactly one end.
  void BeginSelectionUpdate() override {
    ++selectionUpdateDepth;
    selection.BeginBatch();
    selection.BeginRebuildLock();
  }
  void EndSelectionUpdate() override {
    --selectionUpdateDepth;
    selection.EndRebuildLock();
    selection.EndBatch();
  }

  int32_t OffsetX() override { return scroll.OffsetX(); }
  int32_t OffsetY() override { return scroll.OffsetY(); }
  void SetOffsetX(int32_t v) override { scroll.SetOffsetX(v); }
  void SetOffsetY(int32_t v) override { scroll.SetOffsetY(v); }
  // Ignored: the view keeps the extent set in the constructor or by the test.
  void SetViewRight(int32_t) override {}
  int32_t ListCellWidth() override { return listCellWidth; }
  // The shift is only recorded; no pixels are moved.
  void ContentScrolled(int32_t dx, int32_t dy) override { scrolledBy.push_back(TPoint{dx, dy}); }

  void ChangeCheckedCount(int32_t delta) override { checkedCount += delta; }
  // Taken from the same settings object as HotTrackElement, but as a separate value: clearing one
  // leaves the other in place.
  TLvCollectionItem* HotTrackCheckElement() override { return hotTrack.CheckItem(); }
  void ClearHotTrackCheckElement() override { hotTrack.SetCheckItem(nullptr); }
  TLvCollectionItem* HotTrackElement() override { return hotTrack.Item; }
  void ClearHotTrackElement() override { hotTrack.Item = nullptr; }
  void ResetIncrementalSearch() override {}
  bool AutoSort() override { return autoSort; }
  void SortItems(bool) override { ++sorts; }
  // Normally a request is just counted, which keeps layouts written by a test intact. With layOut
  // set, the real layout code runs as well and overwrites them.
  void RebuildGroups(bool force) override {
    ++rebuilds;
    if (force) ++forcedRebuilds;
    if (layOut) LvRebuildGroupLayouts(this);
  }
  bool ShowGroupMargins() override { return showGroupMargins; }
  void MarkItemStructureChanged() override {}
  // Does nothing, so pointers a test has stored in fields such as trackedItem or editedItem stay
  // until the test clears them.
  void ReleaseReferences(TLvCollectionItem*) override {}
  void ForgetPendingDragObject() override { ++forgottenDragObjects; }
  bool DragInProgress() override { return dragging; }
  bool MouseHeldForHeader() override { return mouseHeldForHeader; }
  TBitmap* GroupExpandBitmap() override { return &expandBitmap; }
  TBitmap* GroupCollapseBitmap() override { return &collapseBitmap; }

  bool NotifyChanging(TLvNotify n, TLvCollectionItem* e) override {
    // Recorded before the answer is looked up, so refused requests appear too. With answers[n] set
    // to false, the event is listed and the call returns false.
    events.push_back({LvNotifyName(n), e});
    auto it = answers.find(n);
    return it == answers.end() || it->second;
  }
  void Notify(TLvNotify n, TLvCollectionItem* e) override {
    // Kept out of events so that tests can compare the exact list of names without counting
    // selection changes in it.
    if (n == lvnSelectionChanged)
      ++selectionChanges;
    else
      events.push_back({LvNotifyName(n), e});
  }
  void NotifyHotTrack(TLvNotify n, TLvCollectionItem* e, bool, TPoint) override {
    // The flag and the point are dropped; just the name and the element are kept.
    events.push_back({LvNotifyName(n), e});
  }
  void NotifyStream(TLvNotify n, TLvCollectionItem* e, TStream*, int32_t) override {
    events.push_back({LvNotifyName(n), e});
  }
  void CustomClass(TLvNotify n, TLvCollectionItem*, TClass& cls) override {
    // For these two requests cls is overwritten even when the field is null. For any other request
    // it keeps the value it came with.
    if (n == lvnItemCustomView) cls = customItemView;
    if (n == lvnGroupCustomGrid) cls = customGrid;
  }
  TLvCellSize* CellSize(int32_t kind) override {
    // The position in this array is the kind number, so its order must not change: 0 gives the
    // icon cell, 3 the report cell and 7 the grid cell. A number outside 0 to 7, such as -1 or 8,
    // gives null.
    TLvCellSize* cells[] = {&iconCell, &smallIconCell, &listCell, &reportCell,
                            &thumbnailCell, &tileCell, &filmStripCell, &gridCell};
    return kind >= 0 && kind < 8 ? cells[kind] : nullptr;
  }
  bool VerticalScrollBarShown() override { return verticalBarShown; }
  int32_t SelectedCount() override { return selection.SelectedCount(); }
  bool GrowGroupsForFocusedCaption() override { return growAllGroups; }
  TFont* GroupFont() override { return &groupFont; }
  void GroupCaptionPainting(TLvGroup*, TCanvas*) override {}
  TLvGlyphs* Glyphs() override { return &glyphs; }
  const TLvSelectionLook& SelectionLook() override { return look; }
  uintptr_t TreeViewTheme() override { return treeViewTheme; }
  uintptr_t HeaderTheme() override { return headerTheme; }
  uintptr_t ComboBoxTheme() override { return comboBoxTheme; }
  void ColumnCaptionPainting(TLvColumn*, TCanvas*) override { ++columnCaptionPaintings; }
  TColor Color() override { return color; }
  TLvCollectionItem* CheckPressingItem() override { return checkPressing; }
  TLvItem* EditedItem() override { return editedItem; }
  TLvColumn* EditedColumn() override { return editedColumn; }
  bool ItemSelectionGroup(TLvItem* item, TRect& rect, TLvItem*& first) override {
    // An item without an entry belongs to no grouping: the result is false and both output
    // parameters stay untouched.
    auto it = selectionGroups.find(item);
    if (it == selectionGroups.end()) return false;
    rect = it->second.first;
    first = it->second.second;
    return true;
  }
  TFont* Font() override { return &font; }
  bool ShowImages() override { return showImages; }
  bool DrawsDisabled() override { return drawsDisabled; }
  bool KeepsActiveColors() override { return keepsActiveColors; }
  bool FullRowSelect() override { return fullRowSelect; }
  // Depends solely on the argument, not on focusedOwner.
  TColor SelectionTextColor(bool focused) override { return focused ? focusedTextColor : unfocusedTextColor; }
  bool HotTrackEnabled() override { return hotTrack.Enabled; }
  TColor HotTrackColor() override { return hotTrack.Color; }
  bool HotTrackUnderlines() override { return hotTrack.Underline; }
  TLvItem* TrackedItem() override { return trackedItem; }
  bool UsesThemes() override { return usesThemes; }
  uintptr_t ButtonTheme() override { return buttonTheme; }
  void ItemCaptionPainting(TLvItem*, TLvColumn*, TCanvas*) override { ++captionPaintings; }
  // Lets every item through, so filtering never hides one here.
  bool ItemFilter(TLvItem*) override { return true; }

  // Virtual elements get no answers: every value stays at its preset.
  void DataGetCaption(TLvCollectionItem*, int32_t, std::string&) override {}
  void DataSetCaption(TLvCollectionItem*, int32_t, const std::string&) override {}
  void DataGetImageIndex(TLvCollectionItem*, int32_t, int32_t, int32_t&) override {}
  void DataSetImageIndex(TLvCollectionItem*, int32_t, int32_t, int32_t) override {}
  void DataGetImageList(TLvCollectionItem*, int32_t, int32_t, TCustomImageList*&) override {}
  void DataGetStateImageList(TLvCollectionItem*, int32_t, TCustomImageList*&) override {}
  void DataGetGroupKey(TLvCollectionItem*, int32_t, int32_t&) override {}
  void DataSetGroupKey(TLvCollectionItem*, int32_t, int32_t) override {}
  void DataGetDetailCount(TLvCollectionItem*, int32_t&) override {}
  void DataSetDetailCount(TLvCollectionItem*, int32_t) override {}
  void DataGetDetail(TLvCollectionItem*, int32_t, int32_t&) override {}
  void DataSetDetail(TLvCollectionItem*, int32_t, int32_t) override {}
  // Unlike the empty overrides above, this always writes its answer, by default false. With
  // customImages set, DataImageGetSize supplies the size and DataImageDraw accepts the call
  // without painting.
  void DataImageIsCustom(TLvCollectionItem*, int32_t, bool& custom) override { custom = customImages; }
  void DataImageGetSize(TLvCollectionItem*, int32_t, int32_t& width, int32_t& height) override {
    width = customImageSize.cx;
    height = customImageSize.cy;
  }
  void DataImageDraw(TLvCollectionItem*, int32_t, TCanvas*, const TRect&, TLvAlphaBlender*) override {}
  void DataThumbnailDraw(TLvCollectionItem*, TCanvas*, const TRect&, TLvAlphaBlender*, bool&) override {}
};
