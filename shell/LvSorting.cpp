/*
 * Orders a list view's groups and then each group's items, and ends an incremental search when its
 * timer runs out. SortAll hands one collection at a time to the chosen algorithm, which asks
 * CompareElements for the order and moves elements only through Exchange. Data objects compare
 * themselves where a whole collection supports it; otherwise the owner's callbacks decide. For the
 * search, StartSearchTimer arms a timer whose expiry runs through TimerExpired and EndSearch to
 * StopSearchTimer, so timer ID, flag and thunk are given up together.
 */
#include "shell/LvSorting.h"

#include <unordered_map>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/platformtexts.h"
#include "platform/win/winuser.h"
#include "shell/LvCollection.h"
#include "shell/LvGroups.h"
#include "shell/ShCommonUtilities.h"

using namespace win;

const IID IID_IListItemComparison{0x0761D4F5, 0xD451, 0x4A6D, {0xBF, 0xDC, 0xB3, 0x00, 0x0F, 0xFD, 0x02, 0x99}};

namespace {

constexpr TPlatformText kCannotKillSearchTimer{"Can not Destroy Incremental Search Timer",
                                               "Der Zeitgeber der inkrementellen Suche kann nicht beendet werden"};

TComPtr<IListItemComparison> ComparisonOf(TLvCollectionItem* element) {
  TComPtr<IListItemComparison> c;
  if (IUnknown* data = element->DataInterface()) data->QueryInterface(IID_IListItemComparison, c.put_void());
  return c;
}

}  // namespace

int32_t TLvSortAlgorithm::CompareElements(TLvCollectionItem* a, TLvCollectionItem* b, TLvColumn* column,
                                          const TLvElementCompare& compare, bool allSupport) {
  // allSupport stands for one check of the whole collection before the sort, so b is passed on
  // without a query of its own.
  if (allSupport) {
    if (TComPtr<IListItemComparison> c = ComparisonOf(a)) return c->Compare(b->DataInterface(), column);
  }
  return compare(a, b);
}

void TLvQuickSort::Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min,
                        int32_t max, bool allSupport) {
  // Hoare's partition around the middle element; recursion only into the
  // smaller part keeps the stack shallow.
  while (min < max) {
    // The element is kept, not its index, because Exchange may move it during the partition.
    // Halving the distance avoids overflow: min 2 and max 7 give index 4.
    TLvCollectionItem* pivot = collection->Items(min + (max - min) / 2);
    int32_t i = min, j = max;
    while (i <= j) {
      while (CompareElements(collection->Items(i), pivot, column, compare, allSupport) < 0) ++i;
      while (CompareElements(collection->Items(j), pivot, column, compare, allSupport) > 0) --j;
      // Both scans stop at elements equal to the pivot, so i and j must step even without an
      // exchange, or equal elements would loop forever.
      if (i <= j) {
        if (i != j) collection->Exchange(i, j);
        ++i;
        --j;
      }
    }
    // Now j < i, and an element left between them is in place. With min 0, j 1, i 3 and max 9, the
    // left part recurses (1 < 6) and the loop continues with 3 to 9.
    if (j - min < max - i) {
      Sort(collection, column, compare, min, j, allSupport);
      min = i;
    } else {
      Sort(collection, column, compare, i, max, allSupport);
      max = j;
    }
  }
}

void TLvBubbleSort::Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min,
                         int32_t max, bool allSupport) {
  // Each pass carries the greatest remaining element to last. Only a strictly greater left
  // neighbour is exchanged, so equal elements keep their order.
  for (int32_t last = max; last > min; --last) {
    bool swapped = false;
    for (int32_t i = min; i < last; ++i)
      if (CompareElements(collection->Items(i), collection->Items(i + 1), column, compare, allSupport) > 0) {
        collection->Exchange(i, i + 1);
        swapped = true;
      }
    if (!swapped) break;
  }
}

void TLvMergeSort::Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min,
                        int32_t max, bool allSupport) {
  if (min >= max) return;
  std::vector<TLvCollectionItem*> run, merged;
  // Comparisons work on this copy, so one that throws leaves the collection as it was.
  for (int32_t i = min; i <= max; ++i) run.push_back(collection->Items(i));
  merged.resize(run.size());
  // Bottom-up: runs of width 1, 2, 4 ... merged, the left run winning ties.
  for (size_t width = 1; width < run.size(); width *= 2) {
    // With five elements, width 1 leaves the fifth alone, width 2 gives runs of four and one, and
    // width 4 joins them.
    for (size_t lo = 0; lo < run.size(); lo += 2 * width) {
      size_t mid = std::min(lo + width, run.size()), hi = std::min(lo + 2 * width, run.size());
      size_t a = lo, b = mid, out = lo;
      while (a < mid && b < hi)
        merged[out++] = CompareElements(run[b], run[a], column, compare, allSupport) < 0 ? run[b++] : run[a++];
      while (a < mid) merged[out++] = run[a++];
      while (b < hi) merged[out++] = run[b++];
    }
    run.swap(merged);
  }
  // Only the finished order reaches the collection.
  std::unordered_map<TLvCollectionItem*, int32_t> at;
  for (int32_t i = min; i <= max; ++i) at[collection->Items(i)] = i;
  // Each step settles one index. To turn A, B, C into C, A, B, the first step exchanges 0 and 2
  // and records A at 2; the second exchanges 1 and 2.
  for (int32_t i = min; i <= max; ++i) {
    TLvCollectionItem* want = run[size_t(i - min)];
    int32_t j = at[want];
    if (j == i) continue;
    TLvCollectionItem* displaced = collection->Items(i);
    collection->Exchange(i, j);
    at[displaced] = j;
    at[want] = i;
  }
}

std::unique_ptr<TLvSortAlgorithm> LvCreateSortAlgorithm(const std::string& name) {
  if (name == "QuickSort") return std::make_unique<TLvQuickSort>();
  if (name == "BubbleSort") return std::make_unique<TLvBubbleSort>();
  if (name == "MergeSort") return std::make_unique<TLvMergeSort>();
  return nullptr;
}

bool AllSupportComparison(TLvCollection* collection) {
  for (int32_t i = 0; i < collection->Count(); ++i)
    if (!ComparisonOf(collection->Items(i))) return false;
  return true;
}

void TLvSortManager::SortAll(bool force) {
  if (!Algorithm || !Owner) return;
  if (!force && (LockCount != 0 || AutoSortDeferred)) return;
  Owner->BeginUpdate();
  try {
    TLvGroups* groups = Owner->Groups();
    Algorithm->Sort(groups, nullptr, CompareGroups, 0, groups->Count() - 1, AllSupportComparison(groups));
    for (int32_t g = 0; g < groups->Count(); ++g) {
      TLvItems* items = groups->Groups(g)->Items();
      // Support is tested per group, so one group may follow its data objects while another uses
      // CompareItems.
      Algorithm->Sort(items, SortColumn, CompareItems, 0, items->Count() - 1, AllSupportComparison(items));
    }
    if (!groups->Updating()) Owner->RebuildGroups(true);
  } catch (...) {
    // A failing comparison leaves the order it reached; sorting is never
    // worth an error in the middle of a user's action.
  }
  Owner->EndUpdate(true);
}

ULONG ReleaseReference(IUnknown* object) { return object->Release(); }

TLvIncrementalSearch::TLvIncrementalSearch() = default;

TLvIncrementalSearch::~TLvIncrementalSearch() {
  // StopSearchTimer is not used here because it can throw, which a destructor must not do. The
  // thunk goes after the timer that refers to it.
  if (Flags & LvSearchTimerRunning) KillTimer(nullptr, TimerID);
  FreeMethodThunk(timerThunk_);
}

uintptr_t TLvIncrementalSearch::TimerExpired(void* self, uintptr_t, uintptr_t, uintptr_t, uintptr_t) {
  static_cast<TLvIncrementalSearch*>(self)->EndSearch();
  return 0;
}

void TLvIncrementalSearch::StartSearchTimer(uint32_t elapse) {
  if (!timerThunk_) timerThunk_ = CreateMethodThunk(this, &TLvIncrementalSearch::TimerExpired);
  TimerID = SetTimerWithContext(nullptr, TimerID, elapse, &MethodThunkCall, timerThunk_);
  if (TimerID != 0) Flags |= LvSearchTimerRunning;
}

void TLvIncrementalSearch::StopSearchTimer() {
  if (!(Flags & LvSearchTimerRunning)) return;
  // Thrown before any state changes, so ID, flag and thunk still describe the timer.
  if (!KillTimer(nullptr, TimerID)) throw Exception(PlatformText(kCannotKillSearchTimer));
  TimerID = 0;
  Flags &= uint8_t(~LvSearchTimerRunning);
  FreeMethodThunk(timerThunk_);
  timerThunk_ = nullptr;
}

void TLvIncrementalSearch::EndSearch() {
  SearchBuffer.clear();
  // State 1 keeps the matched item; the buffer and the searching flag are cleared either way,
  // before StopSearchTimer can throw.
  if (SearchState != 1) ResetSearch();
  Flags &= uint8_t(~LvSearchSearching);
  StopSearchTimer();
}

void TLvIncrementalSearch::SetSearchItem(TLvItem* item) {
  if (item == SearchItem) return;
  // Must come before the assignment, because the reset sets SearchItem to null.
  ResetSearch();
  SearchItem = item;
}

void TLvIncrementalSearch::ResetSearch() {
  SearchItem = nullptr;
  SearchState = 0;
}
