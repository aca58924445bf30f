// Sorting of the list view's groups and items, and the incremental search's
// end: the parts of the control's sort settings and incremental search that
// the model owns. The control keeps one TLvSortManager and one
// TLvIncrementalSearch; the sort algorithms are picked by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/com.h"
#include "platform/rtl/object.h"
#include "shell/LvOwner.h"

class TLvCollection;
class TLvCollectionItem;
struct TCommonMethodThunk;

extern const win::IID IID_IListItemComparison;

// Offered by an element's data object when it can compare itself with
// another element's data object: < 0, 0 or > 0; column is null for groups.
struct IListItemComparison : win::IUnknown {
  virtual int32_t Compare(win::IUnknown* other, TLvColumn* column) = 0;

protected:
  ~IListItemComparison() = default;
};

// < 0 when a goes before b, 0 when equal, > 0 after.
using TLvElementCompare = std::function<int32_t(TLvCollectionItem* a, TLvCollectionItem* b)>;

// Sorts a collection between two indexes (both included) through the
// collection's Exchange, so that cached indexes stay right whenever a
// comparison raises. When every element offers IListItemComparison
// (allSupport), the elements' data objects compare themselves for column.
class TLvSortAlgorithm : public TObject {
  DX_CLASS(TLvSortAlgorithm, TObject)
public:
  virtual void Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min,
                    int32_t max, bool allSupport) = 0;

protected:
  // The comparison the algorithms use: the data objects' own when allSupport.
  static int32_t CompareElements(TLvCollectionItem* a, TLvCollectionItem* b, TLvColumn* column,
                                 const TLvElementCompare& compare, bool allSupport);
};

class TLvQuickSort : public TLvSortAlgorithm {
  DX_CLASS(TLvQuickSort, TLvSortAlgorithm)
public:
  void Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min, int32_t max,
            bool allSupport) override;
};

class TLvBubbleSort : public TLvSortAlgorithm {
  DX_CLASS(TLvBubbleSort, TLvSortAlgorithm)
public:
  void Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min, int32_t max,
            bool allSupport) override;
};

// Stable: equal elements keep their order.
class TLvMergeSort : public TLvSortAlgorithm {
  DX_CLASS(TLvMergeSort, TLvSortAlgorithm)
public:
  void Sort(TLvCollection* collection, TLvColumn* column, const TLvElementCompare& compare, int32_t min, int32_t max,
            bool allSupport) override;
};

// The algorithm of a name of the sort-algorithm table ("QuickSort",
// "BubbleSort", "MergeSort"); null for any other name.
std::unique_ptr<TLvSortAlgorithm> LvCreateSortAlgorithm(const std::string& name);

// Whether every element's data object offers IListItemComparison (True for
// an empty collection); stops at the first that does not.
bool AllSupportComparison(TLvCollection* collection);

// The control's sort settings.
class TLvSortManager {
public:
  explicit TLvSortManager(TLvOwnerListview* owner) : Owner(owner) {}

  TLvOwnerListview* Owner;
  // Sorting waits while either is set, unless forced.
  bool AutoSortDeferred = false;
  int32_t LockCount = 0;
  std::unique_ptr<TLvSortAlgorithm> Algorithm;
  // The owner's comparisons; the items compare for SortColumn (null: none).
  TLvElementCompare CompareGroups, CompareItems;
  TLvColumn* SortColumn = nullptr;

  // Sorts the groups, then each group's items, inside one update of the
  // owner; an error stops the sort where it got to and is not passed on.
  void SortAll(bool force);
};

// The last Release of a list view's interfaced object destroys it; answers
// the count left.
win::ULONG ReleaseReference(win::IUnknown* object);

// Flags of the incremental search.
constexpr uint8_t LvSearchTimerRunning = 0x01, LvSearchSearching = 0x02;

// The control's incremental search: the typed text, the item it matched and
// the thread timer after which a search ends.
class TLvIncrementalSearch {
public:
  TLvIncrementalSearch();
  virtual ~TLvIncrementalSearch();
  TLvIncrementalSearch(const TLvIncrementalSearch&) = delete;
  TLvIncrementalSearch& operator=(const TLvIncrementalSearch&) = delete;

  uint8_t Flags = 0;
  win::UINT_PTR TimerID = 0;
  std::string SearchBuffer;
  TLvItem* SearchItem = nullptr;
  // 1 while the search waits for the next key; any other state is reset by EndSearch.
  int32_t SearchState = 0;

  // (Re)starts the thread timer whose expiry ends the search.
  void StartSearchTimer(uint32_t elapse);
  // Raises Exception when the platform refuses to kill the running timer.
  void StopSearchTimer();
  void EndSearch();
  void SetSearchItem(TLvItem* item);
  // Forgets the match; the control resets its own search state here too.
  virtual void ResetSearch();

private:
  static uintptr_t TimerExpired(void* self, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  TCommonMethodThunk* timerThunk_ = nullptr;
};
