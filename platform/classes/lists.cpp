/*
 * Stores untyped pointers in a vector and reports joining and leaving items through the virtual
 * Notify, which the owning list overrides to free its objects. Removing, shrinking and clearing
 * all end in Delete and so reach that hook, while moving and sorting only reorder and skip it. The
 * locked list guards the same operations with one mutex.
 */
#include "platform/classes/lists.h"

#include <algorithm>

#include "platform/rtl/platformtexts.h"

namespace classes_detail {

// Merges runs of 1, 2, 4 and so on positions until one run covers all. Keys 5, 3, 3 start as 0, 1,
// 2, become 1, 0, 2 at width 1 and 1, 2, 0 at width 2.
std::vector<int32_t> StableOrder(int32_t n, const std::function<bool(int32_t, int32_t)>& less) {
  std::vector<int32_t> order(size_t(std::max(n, 0)));
  for (int32_t i = 0; i < n; ++i) order[size_t(i)] = i;
  std::vector<int32_t> scratch(order.size());
  // Bottom-up merge sort: every index stays inside its run whatever less says.
  for (size_t width = 1; width < order.size(); width *= 2) {
    for (size_t lo = 0; lo < order.size(); lo += 2 * width) {
      // Both ends are capped at the size. A last run without a partner gets mid equal to hi and is
      // merely copied, which the swap below relies on.
      const size_t mid = std::min(lo + width, order.size());
      const size_t hi = std::min(lo + 2 * width, order.size());
      // The right run's item goes first only when it is strictly less, so equal items keep their
      // order.
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi) scratch[out++] = less(order[b], order[a]) ? order[b++] : order[a++];
      while (a < mid) scratch[out++] = order[a++];
      while (b < hi) scratch[out++] = order[b++];
    }
    order.swap(scratch);
  }
  return order;
}

}  // namespace classes_detail

void TList::Error(const std::string& msg, int64_t data) {
  std::string text = msg;
  const size_t p = text.find("%d");
  if (p != std::string::npos) text.replace(p, 2, std::to_string(data));
  throw EListError(text);
}

// Error does not return, so code after this check can index without testing again.
void TList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= Count()) Error(PlatformText(platformtext::SListIndexError), index);
}

int32_t TList::Add(void* item) {
  items_.push_back(item);
  if (item) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(int32_t index, void* item) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) Error(PlatformText(platformtext::SListIndexError), index);
  items_.insert(items_.begin() + index, item);
  if (item) Notify(item, lnAdded);
}

void TList::Delete(int32_t index) {
  CheckIndex(index);
  // The pointer is taken out of the vector before Notify runs, so an object being freed there is
  // no longer found in the list.
  void* item = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* item) {
  const int32_t index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

// Null comes back both when the item is absent and when a null entry was taken out.
void* TList::Extract(void* item) {
  const int32_t index = IndexOf(item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  if (item) Notify(item, lnExtracted);
  return item;
}

int32_t TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : int32_t(it - items_.begin());
}

void TList::Exchange(int32_t index1, int32_t index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[size_t(index1)], items_[size_t(index2)]);
}

// newIndex is the position after the item has been removed: moving 0 to 2 in A, B, C, D gives B,
// C, A, D.
void TList::Move(int32_t curIndex, int32_t newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(newIndex);
  CheckIndex(curIndex);
  void* item = items_[size_t(curIndex)];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void TList::Sort(const TListSortCompare& compare) {
  if (Count() < 2) return;
  // Positions refer to this copy, so writing back into items_ cannot overwrite an entry still to
  // be read.
  const std::vector<void*> old = items_;
  const auto order = classes_detail::StableOrder(
      Count(), [&](int32_t a, int32_t b) { return compare(old[size_t(a)], old[size_t(b)]) < 0; });
  for (size_t i = 0; i < order.size(); ++i) items_[i] = old[size_t(order[i])];
}

void TList::Pack() {
  // Null entries are never announced, so they can go without Notify.
  items_.erase(std::remove(items_.begin(), items_.end(), nullptr), items_.end());
}

void TList::Clear() {
  SetCount(0);
  items_.shrink_to_fit();
}

void TList::Assign(const TList& source, TListAssignOp op) {
  if (&source == this && op != laCopy && op != laAnd && op != laOr) {
    // Set difference or symmetric difference with itself: empty.
    Clear();
    return;
  }
  const std::vector<void*> src = source.items_;
  switch (op) {
    case laCopy:
      if (&source == this) return;
      Clear();
      SetCapacity(int32_t(src.size()));
      for (void* p : src) Add(p);
      break;
    case laAnd:
      // Runs downwards because Delete shifts the later items, which have already been visited.
      for (int32_t i = Count() - 1; i >= 0; --i)
        if (std::find(src.begin(), src.end(), items_[size_t(i)]) == src.end()) Delete(i);
      break;
    case laOr:
      // IndexOf also sees items added by this loop, so a duplicate in source joins once.
      for (void* p : src)
        if (IndexOf(p) < 0) Add(p);
      break;
    case laXor: {
      // Collected before the deletions, since afterwards the shared items would look absent too.
      // A, B with source B, C gives A, C.
      std::vector<void*> onlySource;
      for (void* p : src)
        if (IndexOf(p) < 0) onlySource.push_back(p);
      for (int32_t i = Count() - 1; i >= 0; --i)
        if (std::find(src.begin(), src.end(), items_[size_t(i)]) != src.end()) Delete(i);
      for (void* p : onlySource) Add(p);
      break;
    }
    case laSrcUnique: {
      // Clear empties the list, so its old items are kept here for the comparison.
      std::vector<void*> mine = items_;
      Clear();
      for (void* p : src)
        if (std::find(mine.begin(), mine.end(), p) == mine.end()) Add(p);
      break;
    }
    case laDestUnique:
      for (int32_t i = Count() - 1; i >= 0; --i)
        if (std::find(src.begin(), src.end(), items_[size_t(i)]) != src.end()) Delete(i);
      break;
  }
}

void TList::SetCount(int32_t newCount) {
  if (newCount < 0) Error(PlatformText(platformtext::SListCountError), newCount);
  if (newCount > Count()) {
    items_.resize(size_t(newCount), nullptr);
    return;
  }
  for (int32_t i = Count() - 1; i >= newCount; --i) Delete(i);
}

void TList::SetCapacity(int32_t newCapacity) {
  if (newCapacity < Count()) Error(PlatformText(platformtext::SListCapacityError), newCapacity);
  if (size_t(newCapacity) > items_.capacity()) items_.reserve(size_t(newCapacity));
  else if (size_t(newCapacity) < items_.capacity()) {
    // reserve never shrinks a vector, so a smaller one is filled and swapped in.
    std::vector<void*> copy;
    copy.reserve(size_t(newCapacity));
    copy.assign(items_.begin(), items_.end());
    items_.swap(copy);
  }
}

TList* TList::Expand() {
  // Capacity grows from 0 to 4, 8, 10, 12, then on by a quarter each time.
  if (Count() == Capacity()) SetCapacity(Capacity() < 4 ? 4 : Capacity() < 8 ? 8 : Capacity() + Capacity() / 4);
  return this;
}

void* TList::Items(int32_t index) const {
  CheckIndex(index);
  return items_[size_t(index)];
}

void TList::SetItems(int32_t index, void* item) {
  CheckIndex(index);
  void* old = items_[size_t(index)];
  // Without this return an owning list would free the very object it is asked to keep.
  if (old == item) return;
  items_[size_t(index)] = item;
  if (old) Notify(old, lnDeleted);
  if (item) Notify(item, lnAdded);
}

void TList::Notify(void*, TListNotification) {}

// Clearing has to happen here: once this destructor is done, the Notify that frees objects can no
// longer be reached.
TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(void* ptr, TListNotification action) {
  // Extracted items are left alone, so their ownership passes to the caller.
  if (ownsObjects_ && action == lnDeleted) delete static_cast<TObject*>(ptr);
  TList::Notify(ptr, action);
}

int32_t TObjectList::FindInstanceOf(TClass c, bool exact, int32_t startAt) const {
  for (int32_t i = std::max(startAt, 0); i < Count(); ++i) {
    TObject* obj = Items(i);
    if (obj && (exact ? obj->ClassType() == c : obj->InheritsFrom(c))) return i;
  }
  return -1;
}

void TThreadList::Add(void* item) {
  // The mutex is recursive, so a thread that holds LockList can still call this.
  std::lock_guard guard(lock_);
  if (duplicates_ == dupAccept || list_.IndexOf(item) < 0) list_.Add(item);
  else if (duplicates_ == dupError) throw EListError(PlatformText(platformtext::SDuplicateItem));
}

void TThreadList::Remove(void* item) {
  std::lock_guard guard(lock_);
  list_.Remove(item);
}

void TThreadList::Clear() {
  std::lock_guard guard(lock_);
  list_.Clear();
}

// The lock stays held on return; the same thread must call UnlockList and stop using the pointer
// then.
TList* TThreadList::LockList() {
  lock_.lock();
  return &list_;
}

void TThreadList::UnlockList() { lock_.unlock(); }
