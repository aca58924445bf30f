/*
 * Implements the element and collection behaviour that the list-view's items, groups and columns
 * build on. State changes run through the element's setters, which check the change, store the bit
 * and call a gain or loss hook; the order of those steps matters wherever one flag depends on
 * another. Collections create elements through a class record, number them, and tear them down in
 * two phases: first all are marked as dying and lose focus and selection, then each is unlinked
 * and freed. Streaming replays stored flags through the same setters, so a loaded element follows
 * the same rules as a live one.
 */
#include "shell/LvCollection.h"

#include <algorithm>

#include "platform/classes/filer.h"
#include "platform/classes/streams.h"
#include "platform/com/oleacc.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"
#include "shell/LvColumns.h"
#include "shell/LvGroups.h"
#include "shell/LvItems.h"
#include "shell/LvListviewAccessible.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvStreamIO.h"
#include "shell/ShCommonUtilities.h"

// The table is indexed by the enum's value, so its order must follow TLvNotify exactly. A name
// left out would not fail to compile; it would shift the later names and leave a null pointer at
// the end.
const char* LvNotifyName(TLvNotify n) {
  static const char* const names[LvNotifyCount] = {
      "ItemCheckChanging", "ItemCheckChanged", "ItemEnableChanging", "ItemEnableChanged", "ItemFocusChanging",
      "ItemFocusChanged", "ItemSelectionChanging", "ItemSelectionChanged", "ItemVisibilityChanging",
      "ItemVisibilityChanged", "ItemFreeing", "ItemInitialize", "ItemHotTrack", "ItemLoadFromStream",
      "ItemSaveToStream", "ItemCustomView", "ItemStructureChange", "ItemMeasure", "ItemFilter",
      "GroupSelectionChanging", "GroupSelectionChanged", "GroupVisibilityChanging", "GroupVisibilityChanged",
      "GroupFreeing", "GroupInitialize", "GroupHotTrack", "GroupLoadFromStream", "GroupSaveToStream",
      "GroupCustomView", "GroupCustomGrid", "GroupExpand", "GroupCollapse", "ColumnCheckChanging",
      "ColumnCheckChanged", "ColumnEnableChanging", "ColumnEnableChanged", "ColumnFocusChanging",
      "ColumnFocusChanged", "ColumnSelectionChanging", "ColumnSelectionChanged", "ColumnVisibilityChanging",
      "ColumnVisibilityChanged", "ColumnFreeing", "ColumnInitialize", "ColumnLoadFromStream",
      "ColumnSaveToStream", "ColumnCustomView", "SelectionChanged"};
  return int32_t(n) < LvNotifyCount ? names[n] : "";
}

// ---------------------------------------------------------------- coordinates

namespace {
int32_t HeaderLiveHeight(TLvOwnerListview* owner) {
  TLvHeader* header = owner->Header();
  return header ? header->LiveHeight() : 0;
}
}  // namespace

// With OffsetY 100 and a header of 20, a view top of 150 becomes 150 - 100 + 20 = 70 in the client
// area.
TRect LvViewRectToClient(TLvOwnerListview* owner, const TRect& r, bool belowHeader) {
  const int32_t dy = belowHeader ? HeaderLiveHeight(owner) : 0;
  TRect out = r;
  out.Offset(-owner->OffsetX(), -owner->OffsetY() + dy);
  return out;
}

// Exact inverse of LvViewRectToClient for the same belowHeader: client 70 goes back to 70 + 100 -
// 20 = 150.
TRect LvClientRectToView(TLvOwnerListview* owner, const TRect& r, bool belowHeader) {
  const int32_t dy = belowHeader ? HeaderLiveHeight(owner) : 0;
  TRect out = r;
  out.Offset(owner->OffsetX(), owner->OffsetY() - dy);
  return out;
}

TRect LvClientRectInViewCoordinates(TLvOwnerListview* owner) {
  TRect client = owner->ClientRect();
  // The header is cut off the top here and subtracted again by the mapping. With a header of 20,
  // OffsetY 100 and a client height of 300, the result runs from 100 to 380, so an unscrolled view
  // starts at 0.
  client.Top += HeaderLiveHeight(owner);
  return LvClientRectToView(owner, client, true);
}

// ---------------------------------------------------------------- TLvCollectionItem

TLvCollectionItem::TLvCollectionItem(TLvCollection* collection) : collection_(collection) {}

TLvCollectionItem::~TLvCollectionItem() {
  if (ownsPaintInfo_) delete paintInfo_;
}

// The tear-down makes virtual calls, and from the base destructor these would no longer reach the
// derived overrides. It therefore runs here, while the object is still whole.
void TLvCollectionItem::Free(TLvCollectionItem* element) {
  if (!element) return;
  if (!element->tornDown_) {
    element->tornDown_ = true;
    element->BeforeDestruction();
  }
  delete element;
}

void TLvCollectionItem::BeforeDestruction() {
  // Marked first, so that a flag setter reached from the steps below can only take a flag away and
  // asks nobody.
  MarkDestroying();
  LvDetachAccessible(AccessibleObject);
  SetDataInterface(nullptr);
  if (TLvOwnerListview* owner = OwnerListview()) {
    // The owner holds plain pointers to its hot elements; they are cleared here so that none
    // outlives this element. The bit is cleared with Put, which avoids the repaint SetCheckHot
    // would request.
    if (owner->HotTrackCheckElement() == this) {
      owner->ClearHotTrackCheckElement();
      Put(lsCheckHot, false);
    }
    if (owner->HotTrackElement() == this) owner->ClearHotTrackElement();
  }
  Freeing();
}

TLvOwnerListview* TLvCollectionItem::OwnerListview() const {
  return collection_ ? collection_->OwnerListview() : nullptr;
}

win::HRESULT TLvCollectionItem::QueryInterface(const win::IID&, void** out) {
  if (out) *out = nullptr;
  return win::E_NOINTERFACE;
}

void TLvCollectionItem::SetDataInterface(win::IUnknown* value) {
  if (value == dataInterface_.get()) return;
  // The old source is told to forget this sink while dataInterface_ still holds it; otherwise it
  // could go on calling an element that has moved to another source or died. A source without the
  // registry interface is kept, but gets no sink.
  if (auto registry = LvQuery<IListNotifierRegistry>(dataInterface_.get(), IID_IListNotifierRegistry))
    registry->UnregisterSink(this);
  if (value) value->AddRef();
  dataInterface_ = win::TComPtr<win::IUnknown>(value);
  if (auto registry = LvQuery<IListNotifierRegistry>(value, IID_IListNotifierRegistry))
    registry->RegisterSink(this);
}

void TLvCollectionItem::SetPaintInfo(TLvPaintInfoBasic* info, bool owns) {
  // Passing the current pointer again does not delete it and only updates ownership. A null info
  // is never marked as owned.
  if (ownsPaintInfo_ && paintInfo_ != info) delete paintInfo_;
  paintInfo_ = info;
  ownsPaintInfo_ = info && owns;
}

TLvPaintInfoBasic* TLvCollectionItem::PaintInfo() { return paintInfo_ ? paintInfo_ : GetDefaultPaintInfo(); }

TCustomImageList* TLvCollectionItem::GetDefaultImageList(int32_t imageSize) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || imageSize < 0 || imageSize > 2) return nullptr;
  return owner->ItemImageList(imageSize);
}

std::string TLvCollectionItem::GetDisplayName() {
  std::string caption = Caption();
  return caption.empty() ? ClassName() : caption;
}

bool TLvCollectionItem::AskOwner(TLvNotify n) {
  TLvOwnerListview* owner = OwnerListview();
  return !owner || owner->NotifyChanging(n, this);
}

void TLvCollectionItem::TellOwner(TLvNotify n) {
  if (TLvOwnerListview* owner = OwnerListview()) owner->Notify(n, this);
}

int32_t TLvCollectionItem::GetIndex() { return collection_ ? collection_->IndexOf(this) : -1; }

// ---- the flag protocol

bool TLvCollectionItem::MayChange(uint16_t flag, bool value, bool (TLvCollectionItem::*ask)(bool)) {
  // Past this test value differs from the flag, so !value below means a loss. On a dying, selected
  // element SetSelected(false) goes through, while SetSelected(true) on an unselected one is
  // refused.
  if (Has(flag) == value) return false;
  return Destroying() ? !value : (this->*ask)(value);
}

void TLvCollectionItem::SetBold(bool value) {
  if (!MayChange(lsBold, value, &TLvCollectionItem::MayChangeBold)) return;
  Put(lsBold, value);
  value ? BoldGained() : BoldLost();
}

void TLvCollectionItem::SetChecked(bool value) {
  if (!MayChange(lsChecked, value, &TLvCollectionItem::MayChangeCheck)) return;
  // The event names the control's client object as a whole, not this element, and is raised only
  // when a window exists and the element is not dying.
  if (TLvOwnerListview* owner = OwnerListview(); !Destroying() && owner && owner->HandleAllocated())
    win::NotifyWinEvent(win::EVENT_OBJECT_STATECHANGE, owner->Handle(), win::OBJID_CLIENT, win::CHILDID_SELF);
  Put(lsChecked, value);
  value ? CheckGained() : CheckLost();
}

void TLvCollectionItem::SetEnabled(bool value) {
  if (!MayChange(lsEnabled, value, &TLvCollectionItem::MayChangeEnable)) return;
  // Must come before lsEnabled is cleared: SetFocused and SetSelected return at once on a disabled
  // element, even for a loss, and the flags would stay set.
  if (!value && !Destroying()) {
    SetFocused(false);
    SetSelected(false);
  }
  Put(lsEnabled, value);
  value ? EnableGained() : EnableLost();
}

void TLvCollectionItem::SetFocused(bool value) {
  if (!(Visible() && Enabled()) || !MayChange(lsFocused, value, &TLvCollectionItem::MayChangeFocus)) return;
  Put(lsFocused, value);
  value ? FocusGained() : FocusLost();
}

void TLvCollectionItem::SetGhosted(bool value) {
  // Ghosting needs no permission, but as with the other flags a dying element cannot gain it.
  if (Ghosted() == value || (value && Destroying())) return;
  Put(lsGhosted, value);
  value ? GhostedGained() : GhostedLost();
}

void TLvCollectionItem::SetHotTracking(TPoint mousePos, bool value) {
  if (!MayChange(lsHotTracking, value, &TLvCollectionItem::MayChangeHotTracking)) return;
  Put(lsHotTracking, value);
  value ? HotTrackingGained(mousePos) : HotTrackingLost(mousePos);
}

void TLvCollectionItem::SetSelected(bool value) {
  if (!(Visible() && Enabled()) || !MayChange(lsSelected, value, &TLvCollectionItem::MayChangeSelection)) return;
  Put(lsSelected, value);
  value ? SelectionGained() : SelectionLost();
}

void TLvCollectionItem::SetVisible(bool value) {
  if (!MayChange(lsVisible, value, &TLvCollectionItem::MayChangeVisibility)) return;
  // Focus and selection go while the element still counts as visible, for the same reason as in
  // SetEnabled. The check goes too unless the owner keeps hidden items checked; without an owner
  // it is dropped.
  if (!value && !Destroying()) {
    SetFocused(false);
    SetSelected(false);
    TLvOwnerListview* owner = OwnerListview();
    if (!owner || !owner->KeepHiddenItemsChecked()) SetChecked(false);
  }
  Put(lsVisible, value);
  value ? VisibilityGained() : VisibilityLost();
}

void TLvCollectionItem::SetInitialized(bool value) {
  // There is no test for the current value, so each call with true runs Initialize again. The flag
  // is set first, so Initialize already sees Initialized() as true.
  if (value) {
    Put(lsInitialized, true);
    Initialize();
  } else {
    Put(lsInitialized, false);
  }
}

void TLvCollectionItem::SetCut(bool value) {
  Put(lsCut, value);
  Invalidate(false);
}

void TLvCollectionItem::SetCheckHot(bool value) {
  Put(lsCheckHot, value);
  Invalidate(false);
}

void TLvCollectionItem::SetHighlighted(bool value) {
  if (Highlighted() == value) return;
  Put(lsHighlighted, value);
  value ? HighlightGained() : HighlightLost();
}

void TLvCollectionItem::Invalidate(bool immediateUpdate) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !owner->CanInvalidate()) return;
  TRect r;
  // DisplayRect is in view coordinates. With OffsetY 500 and a header of 20, a row at 100 to 117
  // maps to -380 to -363, misses the client area and causes no repaint.
  if (IntersectRect(r, LvViewRectToClient(owner, DisplayRect, true), owner->ClientRect()))
    owner->InvalidateRect(r, immediateUpdate);
}

// ---- the element record

void TLvCollectionItem::LoadFromStream(TStream* stream, int32_t& version) {
  if (uint32_t(LvReadInteger(stream)) == LvStreamMarker) {
    version = LvReadInteger(stream);
  } else {
    // Written before the marker existed: the record starts with the state.
    stream->Seek(-4, soCurrent);
    version = 2;
  }
  const uint16_t state = LvReadWord(stream);
  // The order matters. A new element is enabled and visible, so selection can be applied first,
  // and a stored disabled or hidden state then takes it away again. The check comes after
  // visibility because hiding may clear it; a record that is hidden and checked thus asks for its
  // check last.
  SetSelected(state & lsSelected);
  SetEnabled(state & lsEnabled);
  SetVisible(state & lsVisible);
  SetChecked(state & lsChecked);
  SetBold(state & lsBold);
}

void TLvCollectionItem::SaveToStream(TStream* stream, int32_t version) {
  LvWriteInteger(stream, int32_t(LvStreamMarker));
  LvWriteInteger(stream, version);
  // Transient bits are masked out: enabled, visible and focused is 0x0980, and 0x0980 & 0x2C81
  // stores 0x0880.
  LvWriteWord(stream, uint16_t(state_ & LvStreamStateMask));
}

// ---------------------------------------------------------------- TLvCollection

TLvCollection::TLvCollection(TLvOwnerListview* owner)
    : TLvOwnedPersistent(owner), elementClass_(TLvCollectionItem::StaticClass()) {}

// A virtual call from a destructor cannot reach a derived Clear, so a derived class that needs its
// own must call it in its own destructor. This call then finds the list empty and returns.
TLvCollection::~TLvCollection() { TLvCollection::Clear(true); }

TClass TLvCollection::ElementBaseClass() const { return TLvCollectionItem::StaticClass(); }

TLvCollectionItem* TLvCollection::Add(TObject* data) {
  if (!elementClass_ || !elementClass_->Create) return nullptr;
  auto* element = static_cast<TLvCollectionItem*>(elementClass_->Create(this));
  if (!element) return nullptr;
  // The element is listed and numbered before the hooks run, so ItemAdded can look it up.
  // StructureChanged comes last, when data and accessible object are in place.
  list_.Add(element);
  RenumberItems(false);
  ItemAdded(element, Count() - 1);
  element->SetData(data);
  // Made now, so that clients see the element from its start.
  LvElementAccessible(element);
  StructureChanged();
  return element;
}

void TLvCollection::RenumberItems(bool force) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGroups* groups = owner ? owner->Groups() : nullptr;
  // The lock consulted is that of the owner's groups, not this collection's own ReIndexLock. While
  // it is held, cached indexes go stale and a new element keeps -1 until a later or forced
  // renumbering.
  if (!force && groups && groups->ReIndexLock > 0) return;
  for (int32_t i = 0; i < Count(); ++i) Items(i)->index_ = i;
}

// First and last come from the list the layout filled, whereas NextVisible and PrevVisible walk
// all elements and test their Visible flag, so they also work before a layout.
TLvCollectionItem* TLvCollection::FirstVisible() {
  return visibleList_.Count() ? static_cast<TLvCollectionItem*>(visibleList_.First()) : nullptr;
}

TLvCollectionItem* TLvCollection::LastVisible() {
  return visibleList_.Count() ? static_cast<TLvCollectionItem*>(visibleList_.Last()) : nullptr;
}

TLvCollectionItem* TLvCollection::NextVisible(TLvCollectionItem* element) {
  if (!element) return nullptr;
  // An element with index -1 would start at 0; the test i >= 1 ends the loop at once, giving null
  // instead of the first element.
  for (int32_t i = element->Index() + 1; i >= 1 && i < Count(); ++i)
    if (Items(i)->Visible()) return Items(i);
  return nullptr;
}

TLvCollectionItem* TLvCollection::PrevVisible(TLvCollectionItem* element) {
  if (!element) return nullptr;
  // A cached index beyond the end is cut to Count(), so the search starts at the last element at
  // most; index -1 starts at -2 and finds nothing.
  for (int32_t i = std::min(element->Index(), Count()) - 1; i >= 0; --i)
    if (Items(i)->Visible()) return Items(i);
  return nullptr;
}

void TLvCollection::Exchange(int32_t index1, int32_t index2) {
  list_.Exchange(index1, index2);
  Items(index1)->index_ = index1;
  Items(index2)->index_ = index2;
}

void TLvCollection::BeginUpdate() {
  ++updateCount_;
  if (TLvOwnerListview* owner = OwnerListview()) owner->BeginUpdate();
}

void TLvCollection::EndUpdate(bool invalidate) {
  // The collection's own counter stops at zero, but the owner is told every time, so calls must be
  // paired with BeginUpdate.
  if (updateCount_ > 0) --updateCount_;
  if (TLvOwnerListview* owner = OwnerListview()) owner->EndUpdate(invalidate);
}

void TLvCollection::Clear(bool freeItems) {
  if (Count() == 0) return;
  BeginUpdate();
  // Runs on an exception as well, so the owner's update count is balanced and both lists end up
  // empty. With freeItems false this is what empties the list; the elements live on, still marked
  // as destroying.
  TScopeExit done([&] {
    list_.Clear();
    visibleList_.Clear();
    TLvOwnerListview* owner = OwnerListview();
    if (owner && owner->HandleAllocated()) {
      owner->SetOffsetX(0);
      owner->SetOffsetY(0);
    }
    EndUpdate(true);
  });
  // All elements lose focus and selection while every one is still alive and listed, so code
  // called by these losses meets no freed neighbour.
  for (int32_t i = 0; i < Count(); ++i) {
    TLvCollectionItem* element = Items(i);
    element->MarkDestroying();
    element->SetFocused(false);
    element->SetSelected(false);
  }
  if (freeItems) {
    // Taken out of the list one by one, so that a failing tear-down never
    // leaves a freed element behind in it.
    while (Count() > 0) {
      auto* element = Items(Count() - 1);
      list_.Delete(Count() - 1);
      visibleList_.Remove(element);
      TLvCollectionItem::Free(element);
    }
  }
}

void TLvCollection::MakeAllVisible() {
  for (int32_t i = 0; i < Count(); ++i) Items(i)->SetVisible(true);
}

void TLvCollection::WriteItems(TStream* stream) {
  LvWriteInteger(stream, LvStreamVersion);
  LvWriteInteger(stream, Count());
  for (int32_t i = 0; i < Count(); ++i) {
    TLvCollectionItem* element = Items(i);
    const std::string name = Utf8ToCodePage(element->ClassName(), CP_ACP);
    // The length counts bytes in the ANSI code page, and no terminator is written. A 13-byte class
    // name and a bare base record take 4 + 13 + 10 = 27 bytes.
    LvWriteInteger(stream, int32_t(name.size()));
    if (!name.empty()) stream->WriteBuffer(name.data(), int64_t(name.size()));
    element->SaveToStream(stream, LvStreamVersion);
  }
}

void TLvCollection::ReadItems(TStream* stream) {
  Clear(true);
  const int32_t version = LvReadInteger(stream);
  const int32_t count = LvReadInteger(stream);
  // Every element takes at least its 2-byte state, and from version 5 on a
  // 4-byte class-name length too.
  LvCheckCount(stream, count, version < 5 ? 2 : 6);
  for (int32_t i = 0; i < count; ++i) {
    // Older streams carry no class names, so their elements are made from the current element
    // class.
    if (version >= 5) {
      const int32_t length = LvReadInteger(stream);
      LvCheckCount(stream, length, 1);
      std::string name(size_t(length), '\0');
      if (length) stream->ReadBuffer(name.data(), length);
      TClass cls = GetClass(CodePageToUtf8(name, CP_ACP));
      if (!cls)
        throw EAssertionFailed(
            "If using custom item types for Item, Groups or Columns you must register them with the streaming "
            "system with RegisterClass(TMyLvClassItemType)");
      // Only an element of this collection's kind can live in it.
      if (!cls->InheritsFrom(ElementBaseClass()) || !cls->Create)
        throw EReadError("Class " + std::string(cls->Name) + " cannot be read into this collection");
      // This outlasts the read: a later Add makes elements of the last class read.
      elementClass_ = cls;
    }
    // Added before its record is read, so the setters in LoadFromStream already have the
    // collection and its owner to work with.
    TLvCollectionItem* element = Add(nullptr);
    if (!element) throw EReadError("Stream read error");
    int32_t elementVersion = 0;
    element->LoadFromStream(stream, elementVersion);
  }
}

void TLvCollection::DefineProperties(TFiler* filer) {
  TLvOwnedPersistent::DefineProperties(filer);
  filer->DefineBinaryProperty(
      "Items", [this](TStream& s) { ReadItems(&s); }, [this](TStream& s) { WriteItems(&s); },
      Count() > 0 && !HideFromFormFile);
}

// ---------------------------------------------------------------- TLvItems

TLvItems::TLvItems(TLvOwnerListview* owner, TLvGroup* group) : TLvCollection(owner), group_(group) {
  // The default kind is narrower than ElementBaseClass, which lets a stream bring in other TLvItem
  // descendants. The unchecked cast in Items relies on every element being a TLvItem.
  SetElementClass(TLvItemStored::StaticClass());
}

// Called here so that the clearing still runs inside the owner's selection update, which the base
// destructor would leave out.
TLvItems::~TLvItems() { TLvItems::Clear(true); }

TClass TLvItems::ElementBaseClass() const { return TLvItem::StaticClass(); }

TLvItem* TLvItems::Items(int32_t index) const { return static_cast<TLvItem*>(TLvCollection::Items(index)); }

void TLvItems::Clear(bool freeItems) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return TLvCollection::Clear(freeItems);
  // Clearing can send one selection loss per element; the bracket lets the owner treat them as one
  // change, and the scope exit closes it even when Clear throws.
  owner->BeginSelectionUpdate();
  TScopeExit done([&] { owner->EndSelectionUpdate(); });
  TLvCollection::Clear(freeItems);
}

void TLvItems::StructureChanged() {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return;
  // This runs for each Add, so a bulk load outside an update rebuilds the groups, and with
  // AutoSort sorts, once per item. During an update the notification is only marked as due, while
  // the rebuild and sort calls are still made.
  owner->ResetIncrementalSearch();
  owner->RebuildGroups(false);
  if (owner->AutoSort()) owner->SortItems(false);
  if (owner->Updating())
    owner->MarkItemStructureChanged();
  else
    owner->Notify(lvnItemStructureChange, nullptr);
}
