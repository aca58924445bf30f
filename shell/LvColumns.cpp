/*
 * Implements list-view columns, the small button each carries, and the header that holds them:
 * widths, display order, sort state, streaming and repainting. A column reaches its header through
 * the collection it belongs to, and the code here checks for a missing header or owner before
 * using either. A typical setter ignores an unchanged value, stores a new one, then asks the
 * header or the owner to repaint. The header keeps raw pointers to its hot, pressed and hovered
 * columns, so a dying column must clear them before it goes. Loading writes the fields directly
 * and must follow the byte order of saving.
 */
#include "shell/LvColumns.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "platform/classes/streams.h"
#include "platform/vcl/graphics.h"
#include "shell/LvGroupViews.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvItems.h"
#include "shell/LvStreamIO.h"
#include "shell/ShCommonObjects.h"

// ---------------------------------------------------------------- TLvColumnDropDownButton

void TLvColumnDropDownButton::SetAlwaysShow(bool value) {
  if (value == alwaysShow_) return;
  alwaysShow_ = value;
  owner_->Invalidate(false);
}

void TLvColumnDropDownButton::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  owner_->Invalidate(false);
}

void TLvColumnDropDownButton::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  owner_->Invalidate(false);
}

// Five single bytes in a fixed order, with no length or version in front; LoadFromStream has to
// consume the same five.
void TLvColumnDropDownButton::SaveToStream(TStream* stream) {
  LvWriteByte(stream, alwaysShow_);
  LvWriteByte(stream, enabled_);
  LvWriteByte(stream, alwaysShow_);
  LvWriteByte(stream, State);
  LvWriteByte(stream, visible_);
}

void TLvColumnDropDownButton::LoadFromStream(TStream* stream) {
  // The third byte is AlwaysShow once more; the record has always been read so.
  alwaysShow_ = LvReadByte(stream) != 0;
  enabled_ = LvReadByte(stream) != 0;
  alwaysShow_ = LvReadByte(stream) != 0;
  State = LvReadByte(stream);
  visible_ = LvReadByte(stream) != 0;
}

// ---------------------------------------------------------------- TLvColumn

TLvColumn::TLvColumn(TLvCollection* collection) : TLvCollectionItem(collection) {
  position_ = collection ? collection->Count() : 0;
}

TLvColumn::~TLvColumn() = default;

// The cast gives null when the column has no collection or sits in one of another class, and
// OwnerHeader passes that null on.
TLvColumns* TLvColumn::OwnerColumns() const { return dynamic_cast<TLvColumns*>(Collection()); }

TLvHeader* TLvColumn::OwnerHeader() const { return OwnerColumns() ? OwnerColumns()->Header() : nullptr; }

// Drops outside references while the column is still whole, because clearing the hot or hovered
// column calls back into this object. The view goes last, after the base class has finished its
// own step.
void TLvColumn::BeforeDestruction() {
  MarkDestroying();
  TLvOwnerListview* owner = OwnerListview();
  if (owner && owner->FocusedColumn() == this) owner->SetFocusedColumn(nullptr);
  if (TLvHeader* header = OwnerHeader()) {
    if (header->HotTrackColumn() == this) header->SetHotTrackColumn(nullptr);
    if (header->PressedColumn == this) header->PressedColumn = nullptr;
    if (header->DropDownHoverColumn() == this) header->SetDropDownHoverColumn(nullptr);
  }
  if (owner) owner->ReleaseReferences(this);
  TLvCollectionItem::BeforeDestruction();
  view_.reset();
}

TClass TLvColumn::GetViewClass() { return TLvViewColumn::StaticClass(); }

TLvViewColumn* TLvColumn::View() {
  TClass cls = nullptr;
  if (TLvOwnerListview* owner = OwnerListview()) owner->CustomClass(lvnColumnCustomView, this, cls);
  // The class proposed by the owner is accepted only if it descends from TLvViewColumn and has a
  // factory; otherwise the static_cast below would be invalid or there would be nothing to call. A
  // refused or absent class falls back to GetViewClass.
  if (!cls || !cls->InheritsFrom(TLvViewColumn::StaticClass()) || !cls->Create) cls = GetViewClass();
  if (view_ && view_->ClassType() != cls) view_.reset();
  if (!view_) view_.reset(static_cast<TLvViewColumn*>(cls->Create(this)));
  return view_.get();
}

bool TLvColumn::CaptionHitTest(TPoint viewportPoint) { return View()->ColumnZeroQueryA(viewportPoint) != 0; }
bool TLvColumn::SelectionHitTestRect(const TRect& viewportRect) {
  return View()->ColumnZeroQueryB(viewportRect) != 0;
}
bool TLvColumn::SelectionHitTestPoint(TPoint viewportPoint) { return View()->ColumnZeroQueryA(viewportPoint) != 0; }

// The proposed value is not passed on here or in the four methods below; the owner only learns
// which kind of change is about to happen, and to which column.
bool TLvColumn::MayChangeCheck(bool) { return AskOwner(lvnColumnCheckChanging); }

bool TLvColumn::MayChangeEnable(bool) { return AskOwner(lvnColumnEnableChanging); }

bool TLvColumn::MayChangeFocus(bool) { return AskOwner(lvnColumnFocusChanging); }

bool TLvColumn::MayChangeSelection(bool) { return AskOwner(lvnColumnSelectionChanging); }

bool TLvColumn::MayChangeVisibility(bool) { return AskOwner(lvnColumnVisibilityChanging); }

void TLvColumn::Freeing() { TellOwner(lvnColumnFreeing); }
// Gained and lost send the same notification, here and in the pairs below, so a handler has to
// read the new state from the column itself.
void TLvColumn::CheckGained() { TellOwner(lvnColumnCheckChanged); }
void TLvColumn::CheckLost() { TellOwner(lvnColumnCheckChanged); }
void TLvColumn::EnableGained() { TellOwner(lvnColumnEnableChanged); }
void TLvColumn::EnableLost() { TellOwner(lvnColumnEnableChanged); }
void TLvColumn::FocusGained() { TellOwner(lvnColumnFocusChanged); }
void TLvColumn::FocusLost() { TellOwner(lvnColumnFocusChanged); }
void TLvColumn::SelectionGained() { TellOwner(lvnColumnSelectionChanged); }
void TLvColumn::SelectionLost() { TellOwner(lvnColumnSelectionChanged); }
void TLvColumn::Initialize() { TellOwner(lvnColumnInitialize); }

void TLvColumn::TellVisibility() {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return;
  // The notification runs inside an update bracket, so whatever the handler changes falls within
  // one update of the owner.
  owner->BeginUpdate();
  owner->Notify(lvnColumnVisibilityChanged, this);
  owner->EndUpdate(false);
}

void TLvColumn::VisibilityGained() { TellVisibility(); }
void TLvColumn::VisibilityLost() { TellVisibility(); }

TLvPaintInfoBasic* TLvColumn::GetDefaultPaintInfo() {
  TLvOwnerListview* owner = OwnerListview();
  return owner ? owner->ColumnPaintInfo() : nullptr;
}

TCustomImageList* TLvColumn::GetDefaultImageList(int32_t) {
  TLvHeader* header = OwnerHeader();
  return header ? header->Images : nullptr;
}

// There is no repaint of a single column: the request goes to the header, which invalidates its
// whole strip.
void TLvColumn::Invalidate(bool immediateUpdate) {
  if (TLvHeader* header = OwnerHeader()) header->Invalidate(immediateUpdate);
}

void TLvColumn::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate(false);
}

void TLvColumn::SetBkGndColor(TColor value) {
  if (value == bkGndColor_) return;
  bkGndColor_ = value;
  // The whole window is invalidated here, not just the header strip as for the alignment.
  if (TLvOwnerListview* owner = OwnerListview()) owner->InvalidateWindow();
}

void TLvColumn::SetPosition(int32_t value) {
  TLvColumns* columns = OwnerColumns();
  const int32_t count = columns ? columns->Count() : 1;
  // With four columns a request for 9 becomes 3 and one for -2 becomes 0.
  value = std::clamp(value, 0, std::max(count - 1, 0));
  // A column without a collection counts as one, so this return also guarantees that columns is
  // not null further down.
  if (count <= 1) {
    position_ = 0;
    return;
  }
  // The columns between the old and the new place shift by one to close the gap and open another.
  // With positions 0, 1, 2, 3, moving the last column to 1 turns the old 1 and 2 into 2 and 3;
  // moving the first to 2 turns the old 1 and 2 into 0 and 1.
  if (value != position_) {
    const int32_t from = position_;
    // Positions read from a stream may lie anywhere; the shifts saturate.
    for (int32_t i = 0; i < count; ++i) {
      TLvColumn* c = columns->Columns(i);
      if (c == this) continue;
      if (from < value && c->position_ >= from && c->position_ <= value && c->position_ > INT32_MIN)
        --c->position_;
      else if (from > value && c->position_ >= value && c->position_ <= from && c->position_ < INT32_MAX)
        ++c->position_;
    }
    position_ = value;
  }
  columns->StructureChanged();
}

void TLvColumn::SetWidth(int32_t value) {
  value = std::max(value, 0);
  if (value == width_) return;
  width_ = value;
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = OwnerHeader();
  if (header) header->Invalidate();
  // Only the report view takes its right edge from the columns. TotalWidth must be read after
  // width_ is stored, or the edge would lag one change behind.
  if (owner && header && owner->ViewKind() == lvkReport) owner->SetViewRight(header->TotalWidth());
}

void TLvColumn::SetSortDirection(TLvSortDirection value) {
  if (value == sortDirection_) return;
  sortDirection_ = value;
  if (TLvHeader* header = OwnerHeader()) header->Invalidate();
  TLvOwnerListview* owner = OwnerListview();
  // Clearing the direction ends here with just a repaint. A real direction also focuses this
  // column, and that happens before any sort starts. Sorting then needs both the owner's AutoSort
  // and this column's AutoSortOnClick.
  if (value == esdNone || !owner) return;
  owner->SetFocusedColumn(this);
  if (owner->AutoSort() && AutoSortOnClick) owner->SortItems(true);
}

// Measures every item of every group, hidden columns and groups included, and takes the largest
// sum of text, images and check box. With no items the width becomes 0.
void TLvColumn::AutoSizeToFit() {
  TLvOwnerListview* owner = OwnerListview();
  TCanvas* canvas = owner && owner->HandleAllocated() ? owner->Canvas() : nullptr;
  TLvGroups* groups = owner ? owner->Groups() : nullptr;
  if (!canvas || !groups) return;
  // Text extents depend on the canvas font, so the list's own font is set before anything is
  // measured.
  if (TFont* font = owner->Font()) canvas->Font()->Assign(font);
  TLvPaintInfoBasic* info = PaintInfo();
  const int32_t index = Index();
  int32_t widest = 0;
  for (int32_t g = 0; g < groups->Count(); ++g) {
    TLvItems* items = groups->Groups(g)->Items();
    for (int32_t i = 0; items && i < items->Count(); ++i) {
      TLvItem* item = items->Items(i);
      TLvViewItem* view = item->View();
      TLvRectArrayObject areas;
      std::string caption;
      view->ComputeAreas(item, this, areas, caption, canvas);
      owner->Notify(lvnItemMeasure, item);
      // Captions are looked up by the column's index, not its display position, so a moved column
      // still measures its own text. A text 60 wide gives 68; an image 16 wide with an indent of 2
      // raises that to 86.
      int32_t width = canvas->TextExtent(item->GetCaptions(index)).cx + 8;
      const TSize image = view->ImageSizeFor(item, this, 0);
      if (image.cx > 0) width += (info ? info->ImageIndent() : 0) + image.cx;
      if (view->HasStateImage()) width += view->ImageSizeFor(item, this, 2).cx;
      if (info && info->CheckType != ectNone && CheckBoundManager)
        width += CheckBoundManager->Bound(info->CheckSize).Width() + info->CheckIndent;
      widest = std::max(widest, width);
    }
  }
  // The new width and the rebuild share one update bracket.
  groups->BeginUpdate();
  SetWidth(widest);
  owner->RebuildGroups(true);
  groups->EndUpdate(true);
}

void TLvColumn::MakeVisible(int32_t position) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !Visible()) return;
  const int32_t left = DisplayRect.Left, right = DisplayRect.Right;
  const TRect view = LvClientRectInViewCoordinates(owner);
  // A column already wholly in view causes no scrolling, whatever position was asked for.
  if (left >= view.Left && right <= view.Right) return;
  switch (position) {
    case 0:
    case 3:
      if (left > view.Left) owner->SetOffsetX(left);
      break;
    case 1:
      // Centres a column narrower than the view. For a view 400 wide and a column from 600 to 700,
      // the offset is 600 - 150 = 450, which leaves 150 on either side. A wider column is left
      // where it is.
      if (right - left < view.Width()) owner->SetOffsetX(left - (view.Width() - (right - left)) / 2);
      break;
    case 2:
      owner->SetOffsetX(right - view.Width());
      break;
    default:
      break;
  }
}

void TLvColumn::SaveToStream(TStream* stream, int32_t version) {
  TLvCollectionItem::SaveToStream(stream, version);
  LvWriteByte(stream, alignment_);
  LvWriteByte(stream, AutoSizeOnDblClk);
  LvWriteByte(stream, AutoSortOnClick);
  LvWriteByte(stream, autoSpring_);
  LvWriteByte(stream, AutoToggleSortGlyph);
  LvWriteInteger(stream, position_);
  LvWriteByte(stream, sortDirection_);
  LvWriteByte(stream, StreamByte);
  LvWriteByte(stream, Clickable);
  LvWriteInteger(stream, width_);
  LvWriteInteger(stream, bkGndColor_);
  dropDown_.SaveToStream(stream);
  // The owner is called after the column's own fields, so anything it writes follows them; loading
  // calls it at the same point.
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnColumnSaveToStream, this, stream, version);
}

void TLvColumn::LoadFromStream(TStream* stream, int32_t& version) {
  TLvCollectionItem::LoadFromStream(stream, version);
  // Enumerations outside their range read as their first value.
  const uint8_t alignment = LvReadByte(stream);
  alignment_ = alignment <= taCenter ? TAlignment(alignment) : taLeftJustify;
  AutoSizeOnDblClk = LvReadByte(stream) != 0;
  if (version > 1) AutoSortOnClick = LvReadByte(stream) != 0;
  autoSpring_ = LvReadByte(stream) != 0;
  AutoToggleSortGlyph = LvReadByte(stream) != 0;
  position_ = LvReadInteger(stream);
  const uint8_t sort = LvReadByte(stream);
  sortDirection_ = sort <= esdDescending ? TLvSortDirection(sort) : esdNone;
  StreamByte = LvReadByte(stream);
  Clickable = LvReadByte(stream) != 0;
  width_ = std::max(LvReadInteger(stream), 0);
  // Streams of version 5 or lower are read without the colour and the button record, and both then
  // keep their present values.
  if (version > 5) {
    bkGndColor_ = LvReadInteger(stream);
    dropDown_.LoadFromStream(stream);
  }
  if (TLvOwnerListview* owner = OwnerListview()) owner->NotifyStream(lvnColumnLoadFromStream, this, stream, version);
}

// ---------------------------------------------------------------- variants

void TLvColumnStored::SetDetailCount(int32_t value) {
  // The count is stored in the owner's column paint info, which is not private to this column, so
  // other columns using that default see the change too.
  if (TLvPaintInfoModelData* data = LvModelData(GetDefaultPaintInfo())) data->DetailCount = value;
}

// ---------------------------------------------------------------- TLvColumns, TLvHeader

TLvColumns::TLvColumns(TLvOwnerListview* owner, TLvHeader* header) : TLvCollection(owner), header_(header) {
  SetElementClass(TLvColumnStored::StaticClass());
}

TClass TLvColumns::ElementBaseClass() const { return TLvColumn::StaticClass(); }

TLvColumn* TLvHeader::FirstColumn() const { return columns_.Count() ? columns_.Columns(0) : nullptr; }

TLvColumn* TLvHeader::FirstVisibleColumn() const {
  for (int32_t i = 0; i < columns_.Count(); ++i)
    if (columns_.Columns(i)->Visible()) return columns_.Columns(i);
  return nullptr;
}

// Steps by index, not by display position. A null column, one not in this header, and the last one
// all give null.
TLvColumn* TLvHeader::NextColumn(TLvColumn* column) const {
  const int32_t i = column ? columns_.IndexOf(column) : -1;
  return i >= 0 && i + 1 < columns_.Count() ? columns_.Columns(i + 1) : nullptr;
}

std::vector<TLvColumn*> TLvHeader::PositionList() const {
  std::vector<TLvColumn*> list;
  for (int32_t i = 0; i < columns_.Count(); ++i) list.push_back(columns_.Columns(i));
  // The list starts in index order and the sort is stable, so equal positions stay in index order.
  // Positions 5, 0, 5 give the columns with indexes 1, 0, 2.
  std::stable_sort(list.begin(), list.end(),
                   [](TLvColumn* a, TLvColumn* b) { return a->Position() < b->Position(); });
  return list;
}

TLvColumn* TLvHeader::LastColumnByPosition() const {
  const std::vector<TLvColumn*> list = PositionList();
  return list.empty() ? nullptr : list.back();
}

int32_t TLvHeader::CalculatedHeight() const {
  // With a Height of 20, a text height of 13 and a margin of 8, the automatic height is 21; a text
  // height of 10 leaves it at 20.
  return AutoSizeHeight ? std::max(Height, FontTextHeight + SizeMargin) : Height;
}

int32_t TLvHeader::LiveHeight() const {
  if (!visible_ || !owner_) return 0;
  const int32_t kind = owner_->ViewKind();
  const bool shown = kind == lvkReport || kind == lvkGrid || showInAllViews_;
  return shown ? CalculatedHeight() : 0;
}

TRect TLvHeader::ViewRect() const { return TRect(0, 0, owner_ ? owner_->ClientWidth() : 0, LiveHeight()); }

int32_t TLvHeader::TotalWidth() const {
  int32_t total = 0;
  for (int32_t i = 0; i < columns_.Count(); ++i)
    if (columns_.Columns(i)->Visible()) total += columns_.Columns(i)->Width();
  return total;
}

void TLvHeader::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  if (owner_) owner_->RebuildGroups(false);
}

bool TLvHeader::ShowInAllViews() {
  if (showInAllViews_) visible_ = true;
  return showInAllViews_;
}

void TLvHeader::SetHotTrackColumn(TLvColumn* column) {
  if (column == hotTrack_) return;
  // The field changes before either column is told, so code run by those calls already reads the
  // new hot column.
  TLvColumn* old = std::exchange(hotTrack_, column);
  if (old) old->SetHotTracking(TPoint{0, 0}, false);
  if (column) column->SetHotTracking(TPoint{0, 0}, true);
}

void TLvHeader::SetDropDownHoverColumn(TLvColumn* column) {
  if (column == dropDownHover_) return;
  TLvColumn* old = std::exchange(dropDownHover_, column);
  if (old) {
    // Clears the hover bit and both pressed bits but keeps the higher ones: 0x0B becomes 0x08.
    old->DropDownButton().State &= uint8_t(~0x07);
    old->Invalidate(true);
  }
  if (column) {
    column->DropDownButton().State |= 0x01;
    column->Invalidate(true);
  }
}

void TLvHeader::Invalidate(bool immediateUpdate) {
  if (!owner_ || !owner_->CanInvalidate()) return;
  owner_->InvalidateRect(TRect(0, 0, owner_->ClientWidth(), CalculatedHeight()), immediateUpdate);
}
