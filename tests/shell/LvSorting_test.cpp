// Sorting of groups and items, and the end of an incremental search.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "lv_test_owner.h"
#include "platform/rtl/exceptions.h"
#include "platform/win/winuser.h"
#include "shell/LvSorting.h"

namespace {

// Keys live in the elements' Tag; ties are told apart by the creation order
// kept in a side table, so a test can see whether equal keys kept their order.
int32_t ByTag(TLvCollectionItem* a, TLvCollectionItem* b) { return a->Tag < b->Tag ? -1 : a->Tag > b->Tag ? 1 : 0; }

// Reads the keys in the collection's present order, so an order can be compared as a plain vector.
std::vector<int32_t> Tags(TLvCollection& c) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < c.Count(); ++i) out.push_back(c.Items(i)->Tag);
  return out;
}

class LvSortingTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  // Takes the owner's address, so it is declared after the owner and is destroyed before it.
  TLvSortManager sort{&owner};

  // One group is made with its own key, and one item for each entry of itemTags in the order
  // given, which is the unsorted start.
  TLvGroup* AddGroup(int32_t tag, const std::vector<int32_t>& itemTags) {
    auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
    group->Tag = tag;
    for (int32_t t : itemTags) group->Items()->Add(nullptr)->Tag = t;
    return group;
  }
  // The manager sorts nothing without an algorithm, so one is set for each test; a test that needs
  // another replaces it.
  void SetUp() override {
    sort.Algorithm = LvCreateSortAlgorithm("QuickSort");
    sort.CompareGroups = ByTag;
    sort.CompareItems = ByTag;
  }
};

// The expected order is built with the standard stable sort over the same elements, which covers
// empty, single, sorted, reversed and repeated keys.
TEST(LvSortAlgorithms, EachNamedAlgorithmSortsLikeStableSort) {
  const std::vector<std::vector<int32_t>> inputs = {
      {}, {7}, {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 1, 3, 2, 1, 3}, {2, 2, 2, 2},
      {9, -4, 0, 17, 3, 3, -4, 8, 1, 12, 5, 6, 0, 2, 11, 10, -1}};
  for (const char* name : {"QuickSort", "BubbleSort", "MergeSort"}) {
    std::unique_ptr<TLvSortAlgorithm> algorithm = LvCreateSortAlgorithm(name);
    ASSERT_NE(algorithm, nullptr) << name;
    for (const auto& input : inputs) {
      TLvTestOwner owner;
      auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
      TLvItems& items = *group->Items();
      std::vector<TLvCollectionItem*> made;
      for (int32_t t : input) {
        made.push_back(items.Add(nullptr));
        made.back()->Tag = t;
      }
      // Copied before sorting, since the creation order is what a stable sort must keep among
      // equal keys.
      std::vector<TLvCollectionItem*> expected = made;
      std::stable_sort(expected.begin(), expected.end(),
                       [](TLvCollectionItem* a, TLvCollectionItem* b) { return a->Tag < b->Tag; });
      // Both indexes are inclusive. For the empty input the last one is -1, and the algorithms
      // must take 0 to -1 as nothing to do.
      algorithm->Sort(&items, nullptr, ByTag, 0, items.Count() - 1, false);
      ASSERT_EQ(items.Count(), int32_t(input.size()));
      for (int32_t i = 0; i < items.Count(); ++i) {
        // Elements with equal keys may trade places except in the stable sort.
        if (std::string(name) == "MergeSort")
          EXPECT_EQ(items.Items(i), expected[size_t(i)]) << name << " at " << i;
        else
          EXPECT_EQ(items.Items(i)->Tag, expected[size_t(i)]->Tag) << name << " at " << i;
        // The cached index follows every exchange.
        EXPECT_EQ(items.Items(i)->Index(), i) << name;
      }
      // Matching keys alone could hide an element that was lost and another that appears twice, so
      // the pointers are compared as well.
      std::vector<TLvCollectionItem*> now;
      for (int32_t i = 0; i < items.Count(); ++i) now.push_back(items.Items(i));
      EXPECT_TRUE(std::is_permutation(now.begin(), now.end(), made.begin(), made.end())) << name;
    }
  }
  // An unknown name gives null rather than a default algorithm, so callers have to check the
  // result.
  EXPECT_EQ(LvCreateSortAlgorithm("HeapSort"), nullptr);
}

TEST(LvSortAlgorithms, SortsOnlyBetweenTheIndexes) {
  TLvTestOwner owner;
  auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  // The outer keys 9 and 0 are out of order themselves, so an algorithm that strays past index 1
  // or 3 would move them.
  for (int32_t t : {9, 5, 4, 3, 0}) group->Items()->Add(nullptr)->Tag = t;
  for (const char* name : {"QuickSort", "BubbleSort", "MergeSort"}) {
    // The previous pass left 3, 4, 5 here. Rewriting the keys restores the reverse order without
    // moving any element.
    group->Items()->Items(1)->Tag = 5;  // refill the middle in reverse
    group->Items()->Items(2)->Tag = 4;
    group->Items()->Items(3)->Tag = 3;
    LvCreateSortAlgorithm(name)->Sort(group->Items(), nullptr, ByTag, 1, 3, false);
    EXPECT_EQ(Tags(*group->Items()), (std::vector<int32_t>{9, 3, 4, 5, 0})) << name;
  }
}

TEST_F(LvSortingTest, SortAllSortsGroupsThenEachGroupsItemsInsideOneUpdate) {
  AddGroup(2, {3, 1, 2});
  AddGroup(1, {6, 5});
  int32_t deepest = 0;
  // The comparison runs in the middle of the sort, which makes it the place to see how deep the
  // owner's updates are nested.
  sort.CompareItems = [&](TLvCollectionItem* a, TLvCollectionItem* b) {
    deepest = std::max(deepest, owner.updateDepth);
    return ByTag(a, b);
  };
  sort.SortAll(false);
  EXPECT_EQ(Tags(owner.groups), (std::vector<int32_t>{1, 2}));
  // The groups have traded places by now, so index 0 is the group with key 1, which was added
  // second.
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Tags(*owner.groups.Groups(1)->Items()), (std::vector<int32_t>{1, 2, 3}));
  // Sorting several groups shares one update rather than nesting, and the 0 on the next line shows
  // that it was closed.
  EXPECT_EQ(deepest, 1);
  EXPECT_EQ(owner.updateDepth, 0);
  EXPECT_EQ(owner.forcedRebuilds, 1);
}

// A lock count above zero and deferred sorting each hold back an ordinary sort. The true argument
// overrides both.
TEST_F(LvSortingTest, LockCountAndDeferringWaitUnlessForced) {
  AddGroup(0, {2, 1});
  sort.LockCount = 1;
  sort.SortAll(false);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(owner.forcedRebuilds, 0);
  sort.SortAll(true);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{1, 2}));

  // Swaps the two items back to 2, 1, so the deferred case starts unsorted again.
  owner.groups.Groups(0)->Items()->Exchange(0, 1);
  sort.LockCount = 0;
  sort.AutoSortDeferred = true;
  sort.SortAll(false);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{2, 1}));
  sort.SortAll(true);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{1, 2}));
}

// Forcing overrides the waiting rules only. Without an algorithm the call still ends early, with
// no sorting and no rebuild.
TEST_F(LvSortingTest, NothingWithoutAnAlgorithmOrAnOwner) {
  AddGroup(0, {2, 1});
  sort.Algorithm.reset();
  sort.SortAll(true);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(owner.forcedRebuilds, 0);
  TLvSortManager ownerless(nullptr);
  ownerless.Algorithm = LvCreateSortAlgorithm("BubbleSort");
  ownerless.SortAll(true);  // must not reach for an owner
}

// An error in a comparison must not leave the owner stuck in an update, so the update is closed on
// that path too and the exception stops inside SortAll.
TEST_F(LvSortingTest, ARaisingComparisonLeavesThePartialOrderEndsTheUpdateAndReportsNothing) {
  sort.Algorithm = LvCreateSortAlgorithm("BubbleSort");
  AddGroup(0, {4, 3, 2, 1});
  int32_t calls = 0;
  sort.CompareItems = [&](TLvCollectionItem* a, TLvCollectionItem* b) {
    // 4, 3, 2, 1 becomes 3, 4, 2, 1 after the first call and 3, 2, 4, 1 after the second. The
    // third raises before it can cause an exchange.
    if (++calls == 3) throw EConvertError("no order");
    return ByTag(a, b);
  };
  EXPECT_NO_THROW(sort.SortAll(false));
  // Two bubble steps happened: 4 moved past 3 and 2.
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{3, 2, 4, 1}));
  EXPECT_EQ(owner.updateDepth, 0);
  // Even a foreign exception is kept inside.
  calls = 0;
  // This one does not derive from the library's own exception class, so it shows that the handler
  // is not limited to that family.
  sort.CompareItems = [&](TLvCollectionItem*, TLvCollectionItem*) -> int32_t { throw std::runtime_error("x"); };
  EXPECT_NO_THROW(sort.SortAll(false));
  EXPECT_EQ(owner.updateDepth, 0);
}

// An open update on the groups holds back only the rebuild; the items are sorted all the same.
TEST_F(LvSortingTest, GroupsAreNotRebuiltWhileTheirCollectionUpdates) {
  AddGroup(0, {2, 1});
  owner.groups.BeginUpdate();
  sort.SortAll(false);
  EXPECT_EQ(owner.forcedRebuilds, 0);
  EXPECT_EQ(Tags(*owner.groups.Groups(0)->Items()), (std::vector<int32_t>{1, 2}));
  owner.groups.EndUpdate(false);
  sort.SortAll(false);
  // The total of 1 also shows that ending the update with false did not rebuild by itself. The
  // last sort does, though the order was already right.
  EXPECT_EQ(owner.forcedRebuilds, 1);
}

// A data object that compares itself by a key, counting how often it was asked.
class TComparable : public win::TComObject<IListItemComparison> {
public:
  explicit TComparable(int32_t key, int32_t* asked) : Key(key), asked_(asked) {}
  // On refusal the out pointer is set to null, as COM requires, so a caller's smart pointer is
  // left empty.
  win::HRESULT QueryInterface(const win::IID& iid, void** out) override {
    if (iid == win::IID_IUnknown || iid == IID_IListItemComparison) return win::AnswerInterface(this, out);
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  int32_t Compare(win::IUnknown* other, TLvColumn*) override {
    ++*asked_;
    TComPtr<IListItemComparison> o;
    // Fetched through a smart pointer, so the reference this adds is released again on return.
    other->QueryInterface(IID_IListItemComparison, o.put_void());
    // The downcast holds because TComparable is the only class here that hands out this interface.
    int32_t k = static_cast<TComparable*>(o.get())->Key;
    return Key < k ? -1 : Key > k ? 1 : 0;
  }
  int32_t Key;

private:
  template <class T>
  using TComPtr = win::TComPtr<T>;
  int32_t* asked_;
};

// Answers for IUnknown only, so it is a data object that is present but cannot compare itself.
class TIncomparable : public win::TComObject<win::IUnknown> {
public:
  win::HRESULT QueryInterface(const win::IID& iid, void** out) override {
    if (iid == win::IID_IUnknown) return win::AnswerInterface(this, out);
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
};

TEST_F(LvSortingTest, DataObjectsThatCompareThemselvesAreUsedWhenAllOfferIt) {
  int32_t asked = 0;
  TLvGroup* group = AddGroup(0, {0, 0, 0});
  TLvItems& items = *group->Items();
  // An element without a data object counts as not supporting the comparison.
  EXPECT_FALSE(AllSupportComparison(&items));  // no data objects
  const int32_t keys[] = {30, 10, 20};
  for (int32_t i = 0; i < 3; ++i) items.Items(i)->SetDataInterface(new TComparable(keys[i], &asked));
  EXPECT_TRUE(AllSupportComparison(&items));
  // SortAll keeps exceptions inside, so a wrong use of this function would not surface as a throw;
  // it would show in the order checked below.
  sort.CompareItems = [](TLvCollectionItem*, TLvCollectionItem*) -> int32_t { throw std::logic_error("not used"); };
  sort.SortAll(false);
  EXPECT_GT(asked, 0);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < 3; ++i) order.push_back(static_cast<TComparable*>(items.Items(i)->DataInterface())->Key);
  EXPECT_EQ(order, (std::vector<int32_t>{10, 20, 30}));

  // One element without the interface: the owner's comparison decides.
  items.Items(1)->SetDataInterface(new TIncomparable);
  // A single element without the interface decides for the whole collection, since it would have
  // to be compared with the others.
  EXPECT_FALSE(AllSupportComparison(&items));
  TLvGroups empty(&owner);
  // With no element to object, the answer for an empty collection is true.
  EXPECT_TRUE(AllSupportComparison(&empty));
}

// ReleaseReference returns the count that remains, and the object is destroyed exactly when that
// reaches 0.
TEST(LvReleaseReference, TheLastReleaseDestroys) {
  struct TCounted : win::TComObject<win::IUnknown> {
    explicit TCounted(bool* gone) : gone_(gone) {}
    ~TCounted() override { *gone_ = true; }
    win::HRESULT QueryInterface(const win::IID&, void** out) override {
      *out = nullptr;
      return win::E_NOINTERFACE;
    }
    // Points at a flag outside the object, because the flag has to be read after the object is
    // gone.
    bool* gone_;
  };
  bool gone = false;
  auto* object = new TCounted(&gone);
  // A new object starts with a count of 0, so these two calls make it 2 and the releases return 1
  // and then 0.
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(ReleaseReference(object), 1u);
  EXPECT_FALSE(gone);
  EXPECT_EQ(ReleaseReference(object), 0u);
  EXPECT_TRUE(gone);
}

// The control's reset is observed through its override.
class TCountingSearch : public TLvIncrementalSearch {
public:
  int32_t resets = 0;
  // Counts the call and then runs the real reset, so the search still behaves normally.
  void ResetSearch() override {
    ++resets;
    TLvIncrementalSearch::ResetSearch();
  }
};

// Ending a search clears the text and the searching bit in either state, but calls the reset only
// in state 2. With no timer running there is nothing to kill and nothing is raised.
TEST(LvIncrementalSearch, EndSearchWithoutATimerClearsTextAndSearchingBit) {
  TCountingSearch search;
  search.SearchBuffer = "abc";
  search.Flags = LvSearchSearching;
  search.SearchState = 1;
  EXPECT_NO_THROW(search.EndSearch());
  EXPECT_EQ(search.SearchBuffer, "");
  EXPECT_EQ(search.Flags, 0);
  EXPECT_EQ(search.resets, 0);  // state 1 keeps its search
  search.SearchState = 2;
  search.EndSearch();
  EXPECT_EQ(search.resets, 1);
}

TEST(LvIncrementalSearch, StopSearchTimerKillsTheRunningTimer) {
  TCountingSearch search;
  // The interval is long enough that the timer does not fire while the test runs.
  search.StartSearchTimer(100000);
  ASSERT_NE(search.TimerID, 0u);
  ASSERT_TRUE(search.Flags & LvSearchTimerRunning);
  // Saved because EndSearch sets the member to 0, and the check at the end needs the old id.
  win::UINT_PTR id = search.TimerID;
  search.Flags |= LvSearchSearching;
  search.EndSearch();
  EXPECT_EQ(search.TimerID, 0u);
  EXPECT_EQ(search.Flags, 0);
  // The platform no longer knows the timer.
  EXPECT_FALSE(win::KillTimer(nullptr, id));
}

TEST(LvIncrementalSearch, ATimerThePlatformRefusesToKillRaisesTheText) {
  TCountingSearch search;
  search.StartSearchTimer(100000);
  // Killing the timer directly leaves the search believing it still runs, so its own attempt to
  // kill it must fail.
  ASSERT_TRUE(win::KillTimer(nullptr, search.TimerID));  // gone behind the search's back
  // Caught by hand because the test also checks the message, which EXPECT_THROW does not show.
  try {
    search.StopSearchTimer();
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Can not Destroy Incremental Search Timer");
  }
  // The bit stays set after the failure, which is why the EndSearch below tries to kill the timer
  // again and raises as well.
  EXPECT_TRUE(search.Flags & LvSearchTimerRunning);
  // EndSearch raises it too, after clearing the text.
  search.SearchBuffer = "x";
  EXPECT_THROW(search.EndSearch(), Exception);
  EXPECT_EQ(search.SearchBuffer, "");
  search.Flags = 0;  // nothing left to kill
}

TEST(LvIncrementalSearch, SetSearchItemResetsOnlyForAnotherItem) {
  TLvTestOwner owner;
  auto* group = static_cast<TLvGroup*>(owner.groups.Add(nullptr));
  auto* a = static_cast<TLvItem*>(group->Items()->Add(nullptr));
  auto* b = static_cast<TLvItem*>(group->Items()->Add(nullptr));
  TCountingSearch search;
  // Going from no item to the first one already counts as a change and resets once. Setting the
  // same item again does not.
  search.SetSearchItem(a);
  EXPECT_EQ(search.SearchItem, a);
  EXPECT_EQ(search.resets, 1);
  search.SetSearchItem(a);
  EXPECT_EQ(search.resets, 1);
  search.SetSearchItem(b);
  EXPECT_EQ(search.SearchItem, b);
  EXPECT_EQ(search.resets, 2);
}

}  // namespace
