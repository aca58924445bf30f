/*
 * Keeps an ordered list that owns its items, and a link from each item back to its list.
 * InsertItem and RemoveItem change the list and the link together, whether the call starts from
 * the item or from the collection. Changes pass through ItemChanged to the Update hook. Between
 * BeginUpdate and EndUpdate they are only noted, and the outermost EndUpdate reports them as one
 * Update(nullptr).
 */
#include "platform/classes/collection.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"

namespace {

[[noreturn]] void IndexError(int32_t index) {
  ListIndexError(index);
}

}  // namespace

// ---- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* collection) {
  // Not announced yet, because a derived item is still under construction here; Add sends the
  // notification once Create has returned.
  if (collection) collection->InsertItem(this, false);
}

TCollectionItem::~TCollectionItem() {
  // Lets an item be deleted directly. Delete and the collection's destructor clear the link first,
  // so nothing is removed twice.
  if (collection_) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (value == collection_) return;
  // Checked before the item leaves its old collection, so a refused move changes nothing.
  if (value && value->itemClass_.Class && !InheritsFrom(value->itemClass_.Class))
    throw EListError("Invalid property value");
  if (collection_) collection_->RemoveItem(this);
  if (value) value->InsertItem(this, true);
}

int32_t TCollectionItem::Index() const {
  if (!collection_) return -1;
  const auto& items = collection_->items_;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : int32_t(it - items.begin());
}

void TCollectionItem::SetIndex(int32_t value) {
  const int32_t current = Index();
  if (current < 0 || current == value) return;
  auto& items = collection_->items_;
  if (value < 0 || value >= int32_t(items.size())) IndexError(value);
  // The value is the final position, counted after the removal: moving A in A B C D to 2 gives B C
  // A D.
  items.erase(items.begin() + current);
  items.insert(items.begin() + value, this);
  Changed(true);
}

void TCollectionItem::SetDisplayName(const std::string&) { Changed(false); }

std::string TCollectionItem::GetDisplayName() { return ClassName(); }

TPersistent* TCollectionItem::GetOwner() { return collection_; }

std::string TCollectionItem::GetNamePath() {
  if (!collection_) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Changed(bool allItems) {
  // A null item tells Update that the whole collection may have changed, not just one item.
  if (collection_) collection_->ItemChanged(allItems ? nullptr : this);
}

// ---- TCollection

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(std::move(itemClass)) {
  if (!itemClass_.Create) itemClass_ = CollectionItemClassOf<TCollectionItem>();
}

TCollection::~TCollection() {
  // No Update calls reach a collection that is going away.
  ++updateCount_;
  while (!items_.empty()) {
    TCollectionItem* item = items_.back();
    items_.pop_back();
    // Clearing the link keeps the item's destructor from calling RemoveItem on this collection.
    item->collection_ = nullptr;
    delete item;
  }
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = itemClass_.Create(this);
  // An item whose constructor did not join this collection is inserted and announced by
  // SetCollection; otherwise that is done here. Either way cnAdded is sent once.
  if (item->collection_ != this) item->SetCollection(this);
  else {
    SetItemName(item);
    Notify(item, cnAdded);
    Changed();
  }
  return item;
}

TCollectionItem* TCollection::Insert(int32_t index) {
  // Tested before Add, so a bad index creates no item. An index equal to Count() appends.
  if (index < 0 || index > Count()) IndexError(index);
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(int32_t index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  // Take it out while it is still whole, so every notification sees a complete item.
  RemoveItem(item);
  delete item;
}

void TCollection::Clear() {
  if (items_.empty()) return;
  // Merges the updates of the single deletions into one.
  BeginUpdate();
  try {
    while (!items_.empty()) Delete(Count() - 1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Exchange(int32_t index1, int32_t index2) {
  if (index1 < 0 || index1 >= Count()) IndexError(index1);
  if (index2 < 0 || index2 >= Count()) IndexError(index2);
  if (index1 == index2) return;
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
  Changed();
}

void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (!other) {
    TPersistent::Assign(source);
    return;
  }
  // Without this test, Clear would destroy the very items about to be copied.
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::SetCapacity(int32_t v) {
  if (v > Count()) items_.reserve(size_t(v));
}

TCollectionItem* TCollection::Items(int32_t index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)];
}

void TCollection::SetItems(int32_t index, TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::FindItemID(int32_t id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  // A surplus EndUpdate is ignored, so the count cannot go negative.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && pendingUpdate_) {
    // Cleared before the call, so a BeginUpdate and EndUpdate pair inside Update does not trigger
    // it again.
    pendingUpdate_ = false;
    Update(nullptr);
  }
}

std::string TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (!owner) return ClassName();
  const std::string ownerPath = owner->GetNamePath();
  if (ownerPath.empty() || propName_.empty()) return ClassName();
  return ownerPath + "." + propName_;
}

void TCollection::Changed() { ItemChanged(nullptr); }

void TCollection::ItemChanged(TCollectionItem* item) {
  if (updateCount_ > 0) {
    pendingUpdate_ = true;
    return;
  }
  Update(item);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::SetItemName(TCollectionItem*) {}

void TCollection::InsertItem(TCollectionItem* item, bool announce) {
  items_.push_back(item);
  item->collection_ = this;
  // Ids come from a counter that removal does not wind back, so an item that moves away and
  // returns gets a new one.
  item->id_ = nextId_++;
  if (!announce) return;
  SetItemName(item);
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find(items_.rbegin(), items_.rend(), item);
  if (it == items_.rend()) return;
  // Sent while the item is still in the list and linked, so a handler can read its index.
  Notify(item, cnExtracting);
  // A reverse iterator's base() points one element further on, so it is advanced first: for the
  // last of three items this yields position 2, not the end.
  items_.erase(std::next(it).base());
  item->collection_ = nullptr;
  Changed();
}
