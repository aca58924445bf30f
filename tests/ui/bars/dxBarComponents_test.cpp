// The manager's component lists and groups: the non-owning object list, the
// change listeners that keep components and their lists in step, and groups
// with their recursion check and switching under one bars update.
#include "ui/bars/manager/dxBarComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/classes/filer.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarHooks.h"

using namespace bartest;

namespace {

// A suite name of its own over the shared form fixture, whose form_ owns most components made
// here. The category and manager-list fixtures below build on it.
class BarComponentsTest : public BarFormTest {};

// An item that refreshes the bars on its own when its visibility changes,
// as the real items do.
class TRefreshingItem : public TdxBarItem {
public:
  using TdxBarItem::TdxBarItem;

protected:
  // Outside any other update this pair would refresh the bars once per item. Nested in the update
  // a group opens, it must add no redraw of its own, which is what the group test counts.
  void VisibleChanged() override {
    BarManager()->BeginBarsUpdate();
    BarManager()->EndBarsUpdate();
  }
};

TEST(DxObjectList, CopyToDropsNullAndDuplicatesOnlyForAnObjectList) {
  // The list does not own its entries, so objects on the stack are fine. They are declared before
  // the lists and therefore outlive them.
  TObject a, b;
  TdxObjectList source;
  source.Add(&a);
  source.Add(nullptr);
  source.Add(&b);
  source.Add(&a);

  TdxObjectList once;
  once.Add(&b);  // replaced, not kept
  // The source holds a, null, b, a. Copying into an object list empties it first, then skips the
  // null and the second a, leaving a, b in the order of first appearance.
  source.CopyTo(&once);
  ASSERT_EQ(once.Count(), 2);
  EXPECT_EQ(once.Items(0), &a);
  EXPECT_EQ(once.Items(1), &b);

  TList plain;
  // For a plain list the copy is literal: all four entries arrive, the null and the repeated a
  // included, in the same positions.
  source.CopyTo(&plain);
  ASSERT_EQ(plain.Count(), 4);
  EXPECT_EQ(plain.Items(0), &a);
  EXPECT_EQ(plain.Items(1), nullptr);
  EXPECT_EQ(plain.Items(2), &b);
  EXPECT_EQ(plain.Items(3), &a);
}

TEST(DxObjectList, LookupsOutsideTheListAnswerNull) {
  TdxObjectList list;
  EXPECT_EQ(list.Last(), nullptr);
  EXPECT_EQ(list.GetItem(0), nullptr);
  TObject a, b;
  list.Add(&a);
  list.Add(&b);
  // With two entries, 2 is the first index past the end and -1 the one before the start. Both
  // answer null instead of raising, unlike the record lookup of the item-class registry.
  for (int32_t index : {-1, 2, 100}) EXPECT_EQ(list.GetItem(index), nullptr) << index;
  EXPECT_EQ(list.GetItem(1), &b);
  EXPECT_EQ(list.Last(), &b);
  // a is already in the list and null is refused, so neither call changes the count of 2.
  TdxObjectList::AddToListOnce(&list, &a);
  TdxObjectList::AddToListOnce(&list, nullptr);
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(BarComponentsTest, ListsHearOfChangesAndForgetFreedMembers) {
  TdxBarManager m(form_.get());
  TdxBarComponentList first, second;
  std::vector<const TComponent*> heard;
  // Only change notices are recorded. The list also reports through this event when members come
  // and go, so the filter keeps such notices from the Add and delete steps out of the expected
  // sequence.
  first.OnListChanged = [&](TObject*, TComponent* c, TcxItemNotification n) {
    if (n == inChanged) heard.push_back(c);
  };
  auto* item = new TdxBarItem(form_.get());
  // A manager's item list listens to its items as well. Taking the item away from any manager
  // leaves exactly the two local lists, so the listener counts of 2 and then 1 are exact.
  item->SetBarManager(nullptr);  // only in the two lists
  first.Add(item);
  second.Add(item);
  EXPECT_EQ(item->ChangeListeners()->Count(), 2);

  // The flag decides what the listeners are handed: false passes the item itself, true passes
  // null, so a handler of this event must be ready for a null component.
  item->NotifyChangeListeners(false);
  item->NotifyChangeListeners(true);
  EXPECT_EQ(heard, (std::vector<const TComponent*>{item, nullptr}));

  second.Remove(item);
  EXPECT_EQ(item->ChangeListeners()->Count(), 1);
  // Only first still listens at this point. The dying item must take itself out of that list, or
  // the list would keep a pointer to freed memory.
  delete item;
  EXPECT_EQ(first.Count(), 0);
}

TEST_F(BarComponentsTest, ListsRefuseComponentsThatAreNotBarComponents) {
  TdxBarComponentList list;
  // The refused component still belongs to the form, so it is freed with the form though no list
  // took it.
  auto* plain = new TComponent(form_.get());
  list.Add(plain);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(BarComponentsTest, GroupsRefuseRecursionAtAnyDepth) {
  TdxBarManager m(form_.get());
  TdxBarGroup* outer = m.AddGroup();
  TdxBarGroup* middle = m.AddGroup();
  TdxBarGroup* inner = m.AddGroup();
  outer->Add(middle);
  middle->Add(inner);
  const std::string message = "You cannot create recursive groups";

  struct Case {
    TdxBarGroup* group;
    TdxBarGroup* added;
  };
  // The chain is outer, middle, inner. The cases add a group to itself, to its direct child, to
  // its grandchild (inner reaches outer only through middle) and again to a direct child one level
  // down, so a check that looked a single level deep would miss the third.
  for (const Case& c : {Case{outer, outer}, Case{middle, outer}, Case{inner, outer}, Case{inner, middle}}) {
    const int32_t before = c.group->GetCount();
    try {
      c.group->Add(c.added);
      ADD_FAILURE() << "no error";
    } catch (const EdxException& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // The refusal must come before the member is stored: an entry left behind by a failed Add
    // would create the very loop that the error reports.
    EXPECT_EQ(c.group->GetCount(), before);
  }

  // A group that sits below another but does not hold this one is fine.
  TdxBarGroup* side = m.AddGroup();
  // inner is already a member of middle. Belonging to two groups is allowed, since only a path
  // from the added group back to the receiving one counts as recursion.
  side->Add(inner);
  EXPECT_EQ(side->GetCount(), 1);
}

TEST_F(BarComponentsTest, GroupKeepsOneEntryPerMemberAndForgetsFreedOnes) {
  TdxBarManager m(form_.get());
  TdxBarGroup* group = m.AddGroup();
  auto* item = new TdxBarItem(form_.get());
  item->SetBarManager(&m);
  auto* other = new TdxBarItem(form_.get());
  other->SetBarManager(&m);
  group->Add(item);
  group->Add(item);
  group->Add(nullptr);
  group->Add(other);
  // Four calls leave two members: the second item and the null are dropped without an error.
  ASSERT_EQ(group->GetCount(), 2);
  delete item;
  ASSERT_EQ(group->GetCount(), 1);
  EXPECT_EQ(group->GetItem(0), other);
  // Freeing the group first leaves the member with no dangling listener.
  delete group;
  // Before the deletion other had two listeners, the group and the manager's item list. If the
  // group did not withdraw, a later change of other would call into freed memory.
  EXPECT_EQ(other->ChangeListeners()->Count(), 1);  // the manager's item list
  EXPECT_EQ(m.GetGroupCount(), 0);
}

TEST_F(BarComponentsTest, HidingAGroupHidesEveryMemberWithOneRedraw) {
  TLog log;
  TdxBarManager m(form_.get());
  form_->Show();
  auto* dock = new TRecordingDock(form_.get(), "dock", log);
  dock->SetBarManager(&m);
  dock->HandleNeeded();
  TdxBar* bar = m.Bars()->Add();
  dock->AddRow()->Bars.push_back(bar);

  TdxBarGroup* outer = m.AddGroup();
  TdxBarGroup* inner = m.AddGroup();
  std::vector<TdxBarItem*> items;
  for (int i = 0; i < 3; ++i) {
    // These items open and close a bars update whenever their visibility changes. With plain items
    // the single redraw below would prove little.
    items.push_back(new TRefreshingItem(form_.get()));
    items.back()->SetBarManager(&m);
  }
  outer->Add(items[0]);
  // Items 1 and 2 are reached only through inner, so hiding outer has to pass down two levels,
  // still under one update.
  outer->Add(inner);
  inner->Add(items[1]);
  inner->Add(items[2]);
  // Building the manager, dock and groups may have logged entries too; only those caused by
  // SetVisible are to be counted.
  log.clear();

  outer->SetVisible(ivNever);
  for (TdxBarItem* item : items) EXPECT_EQ(item->Visible(), ivNever);
  EXPECT_EQ(inner->Visible(), ivNever);
  // One update covers the whole tree: the dock logs a single redraw 0 and a single redraw 1
  // although three items each ran an update pair of their own.
  EXPECT_EQ(std::count(log.begin(), log.end(), "dock redraw 0"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "dock redraw 1"), 1);

  outer->SetEnabled(false);
  for (TdxBarItem* item : items) EXPECT_FALSE(item->Enabled());
  EXPECT_FALSE(inner->Enabled());
  // Each update begun must have been ended. A lock left open would hold back later bar refreshes.
  EXPECT_FALSE(m.IsBarsUpdateLocked());
  // The dock writes to the local log and is tied to the local manager, while the form that owns it
  // outlives both. It is therefore freed here, while they still exist.
  delete dock;
}

TEST_F(BarComponentsTest, GroupIndexFollowsTheManagersGroupList) {
  TdxBarManager m(form_.get());
  TdxBarGroup* a = m.AddGroup();
  TdxBarGroup* b = m.AddGroup();
  TdxBarGroup* c = m.AddGroup();
  // Moving c to the front turns a, b, c into c, a, b, so b goes from index 1 to 2 without being
  // touched itself: the index is a position in the manager's list.
  c->SetIndex(0);
  EXPECT_EQ(m.GetGroup(0), c);
  EXPECT_EQ(m.GetGroup(1), a);
  EXPECT_EQ(m.GetGroup(2), b);
  EXPECT_EQ(b->GetIndex(), 2);
  EXPECT_EQ(b->GetParentComponent(), &m);

  TdxBarGroup loose(form_.get());
  EXPECT_FALSE(loose.HasParent());
  // Setting the parent is the same as joining the manager. The group goes to the end of the list,
  // index 3 after the three made above. As a local declared after the manager, it is destroyed
  // before it.
  loose.SetParentComponent(&m);
  EXPECT_EQ(loose.BarManager(), &m);
  EXPECT_EQ(loose.GetIndex(), 3);
}

}  // namespace

namespace {

// ---- categories

class CategoriesTest : public BarComponentsTest {
protected:
  // The manager starts with its built-in category; most tests then lay out their own names before
  // creating items, since an item refers to its category by index.
  void SetUp() override {
    BarComponentsTest::SetUp();
    m_ = new TdxBarManager(form_.get());
  }
  // One category name per entry after "Default" is replaced by the first.
  void Names(std::initializer_list<const char*> names) {
    TStrings* c = m_->Categories();
    c->Clear();
    for (const char* n : names) c->Add(n);
  }
  // An item of each given category, in order.
  std::vector<TdxBarItem*> ItemsIn(std::initializer_list<int32_t> categories) {
    std::vector<TdxBarItem*> items;
    for (int32_t c : categories) {
      items.push_back(new TdxBarItem(form_.get()));
      // The category is set before the item joins the manager, and joining keeps it. A test that
      // replaces the names afterwards would leave these indexes pointing at other categories, so
      // Names has to run first.
      items.back()->SetCategory(c);
      items.back()->SetBarManager(m_);
    }
    return items;
  }
  // The result follows the order of the items given, not that of the categories, so an expected
  // list can be read entry by entry against the one passed to ItemsIn.
  static std::vector<int32_t> CategoriesOf(const std::vector<TdxBarItem*>& items) {
    std::vector<int32_t> out;
    for (TdxBarItem* i : items) out.push_back(i->Category());
    return out;
  }
  std::vector<std::string> CategoryNames() const {
    std::vector<std::string> out;
    for (int32_t i = 0; i < m_->Categories()->Count(); ++i) out.push_back(m_->Categories()->Strings(i));
    return out;
  }
  TdxBarManager* m_ = nullptr;  // owned by the form
};

TEST_F(CategoriesTest, AManagerStartsWithDefault) {
  EXPECT_EQ(CategoryNames(), std::vector<std::string>{"Default"});
}

TEST_F(CategoriesTest, DeletingTheOnlyCategoryDestroysItsItemsAndLeavesDefault) {
  Names({"File"});
  int destroyed = 0;
  auto* item = new TCountedItem(form_.get(), destroyed);
  item->SetBarManager(m_);
  item->SetCategory(0);
  // The list never stays empty: removing its last name frees the items filed under it and puts
  // "Default" back in the same step.
  m_->Categories()->Delete(0);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(m_->GetItemCount(), 0);
  EXPECT_EQ(CategoryNames(), std::vector<std::string>{"Default"});
}

TEST_F(CategoriesTest, DeletingMovesLaterItemsDownAndBadIndexesDoNothing) {
  Names({"File", "Edit", "View"});
  int destroyed = 0;
  auto* doomed = new TCountedItem(form_.get(), destroyed);
  doomed->SetCategory(1);
  doomed->SetBarManager(m_);
  std::vector<TdxBarItem*> kept = ItemsIn({0, 2, 2});
  // Removing "Edit" at index 1 frees its item, and every item above it drops by one, so 0, 2, 2
  // becomes 0, 1, 1 and the last two still belong to "View".
  m_->Categories()->Delete(1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CategoriesOf(kept), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"File", "View"}));

  // Two names are left, so -1 and 2 lie just outside on either side. Delete, Exchange and Move
  // ignore them without touching names or items, whereas the Insert at 5 below raises an error.
  for (int32_t bad : {-1, 2}) {
    m_->Categories()->Delete(bad);
    m_->Categories()->Exchange(bad, 0);
    m_->Categories()->Move(0, bad);
  }
  EXPECT_EQ(CategoriesOf(kept), (std::vector<int32_t>{0, 1, 1}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"File", "View"}));
  EXPECT_THROW(m_->Categories()->Insert(5, "Far"), EStringListError);
}

TEST_F(CategoriesTest, InsertingMovesItemsUpExceptAtTheEnd) {
  Names({"File", "Edit"});
  std::vector<TdxBarItem*> items = ItemsIn({0, 1});
  // Index 2 equals the count, so this is an append and no item has a category at or after it. The
  // insert at 0 that follows pushes both items up, and they stay with "File" and "Edit".
  m_->Categories()->Insert(2, "Help");
  EXPECT_EQ(CategoriesOf(items), (std::vector<int32_t>{0, 1}));
  m_->Categories()->Insert(0, "Start");
  EXPECT_EQ(CategoriesOf(items), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"Start", "File", "Edit", "Help"}));
}

TEST_F(CategoriesTest, MovingCarriesItemsAndDataWithTheName) {
  Names({"A", "B", "C"});
  std::vector<TdxBarItem*> items = ItemsIn({0, 1, 2, 0});
  m_->SetCategoryVisible(0, false);
  // Taking A from 0 to 2 shifts B to 0 and C to 1, so the items in 0, 1, 2, 0 become 2, 0, 1, 2.
  // The hidden flag belongs to A and must travel with it rather than stay at position 0.
  m_->Categories()->Move(0, 2);
  EXPECT_EQ(CategoriesOf(items), (std::vector<int32_t>{2, 0, 1, 2}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_FALSE(m_->GetCategoryVisible(2));
  EXPECT_TRUE(m_->GetCategoryVisible(0));

  // The opposite direction shifts the names in between up instead of down, and restores both the
  // names and the item indexes exactly.
  m_->Categories()->Move(2, 0);
  EXPECT_EQ(CategoriesOf(items), (std::vector<int32_t>{0, 1, 2, 0}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(CategoriesTest, ExchangingSwapsTheItemsOfBoth) {
  Names({"A", "B", "C"});
  std::vector<TdxBarItem*> items = ItemsIn({0, 2, 1});
  // Only indexes 0 and 2 trade places, so items in 0, 2, 1 end in 2, 0, 1 and the one in the
  // middle category is left alone.
  m_->Categories()->Exchange(0, 2);
  EXPECT_EQ(CategoriesOf(items), (std::vector<int32_t>{2, 0, 1}));
  EXPECT_EQ(CategoryNames(), (std::vector<std::string>{"C", "B", "A"}));
}

// ---- item-class registry

// Stand-ins of the sixteen item kinds, registered in the toolbar unit's order.
#define STAND_IN(Name)                      \
  class Name : public TdxBarItem {          \
    DX_COMPONENT_CLASS(Name, TdxBarItem)    \
  public:                                   \
    using TdxBarItem::TdxBarItem;           \
  };
// Each expansion defines a class with its own class reference and its own name. The tests need
// both: the registry compares references, and GetClass finds a registered class by its name as
// text.
STAND_IN(TStandInButton)
STAND_IN(TStandInLargeButton)
STAND_IN(TStandInEdit)
STAND_IN(TStandInCustomCombo)
STAND_IN(TStandInCombo)
STAND_IN(TStandInSubItem)
STAND_IN(TStandInListItem)
STAND_IN(TStandInContainerItem)
STAND_IN(TStandInExtraPaneListItem)
STAND_IN(TStandInLabel)
STAND_IN(TStandInSeparator)
STAND_IN(TStandInAppMenuButton)
STAND_IN(TStandInQuickCustExtButton)
STAND_IN(TStandInQuickCustItem)
STAND_IN(TStandInQuickAccessItem)
STAND_IN(TStandInSystemMenuSubItem)
#undef STAND_IN

class TStandInButtonSubclass : public TStandInButton {
  // Derived from a registered class but not registered itself, it shows that the control lookup
  // does not climb to the base class.
  DX_COMPONENT_CLASS(TStandInButtonSubclass, TStandInButton)
public:
  using TStandInButton::TStandInButton;
};

// There are two control classes so that a lookup result tells which of two records for the same
// item class gave the answer.
class TStandInControl : public TdxBarItemControl {
  DX_CLASS(TStandInControl, TdxBarItemControl)
};
class TStandInOtherControl : public TdxBarItemControl {
  DX_CLASS(TStandInOtherControl, TdxBarItemControl)
};

// The flag says whether the kind is to be offered among the visible item classes; a record with
// false is still kept and still registers its class.
struct Registration {
  TClass item;
  bool visible;
};
// Nine of the sixteen rows are visible: the first eight and the separator. The row order matters,
// because the offered classes must come out in the order they were registered.
const Registration kStartUp[] = {
    {TStandInButton::StaticClass(), true},          {TStandInLargeButton::StaticClass(), true},
    {TStandInEdit::StaticClass(), true},            {TStandInCustomCombo::StaticClass(), true},
    {TStandInCombo::StaticClass(), true},           {TStandInSubItem::StaticClass(), true},
    {TStandInListItem::StaticClass(), true},        {TStandInContainerItem::StaticClass(), true},
    {TStandInExtraPaneListItem::StaticClass(), false}, {TStandInLabel::StaticClass(), false},
    {TStandInSeparator::StaticClass(), true},       {TStandInAppMenuButton::StaticClass(), false},
    {TStandInQuickCustExtButton::StaticClass(), false}, {TStandInQuickCustItem::StaticClass(), false},
    {TStandInQuickAccessItem::StaticClass(), false}, {TStandInSystemMenuSubItem::StaticClass(), false},
};

TEST(ItemClassRegistry, StartUpRegistrationsOfferNineKinds) {
  {
    // The inner scope ends the registry's life before the last two checks, which look at what its
    // destructor leaves registered.
    TdxBarItemList registry;
    for (const Registration& r : kStartUp) registry.AddRegistration(r.item, TStandInControl::StaticClass(), r.visible);
    EXPECT_EQ(GetClass("TStandInSeparator"), TStandInSeparator::StaticClass());
    ASSERT_EQ(registry.VisibleItemCount(), 9);
    std::vector<TClass> offered, expected;
    for (int32_t i = 0; i < registry.VisibleItemCount(); ++i) offered.push_back(registry.VisibleItemClass(i));
    for (const Registration& r : kStartUp)
      if (r.visible) expected.push_back(r.item);
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(registry.VisibleItemClass(0), TStandInButton::StaticClass());
    // Two index ranges are in play here. The visible lookup counts the nine offered kinds and
    // answers null outside 0 to 8; the record lookup counts all sixteen and raises an error
    // outside 0 to 15.
    for (int32_t bad : {-1, 9}) EXPECT_EQ(registry.VisibleItemClass(bad), nullptr) << bad;
    for (int32_t bad : {-1, 16}) EXPECT_THROW(registry.RecordAt(bad), EListError) << bad;
    EXPECT_THROW(registry.RemoveRegistration(16), EListError);
  }
  // Freeing the registry unregisters every class.
  EXPECT_EQ(GetClass("TStandInSeparator"), nullptr);
  EXPECT_EQ(GetClass("TStandInButton"), nullptr);
}

TEST(ItemClassRegistry, ControlLookupIsByExactClassAndTheFirstRecordWins) {
  TdxBarItemList registry;
  registry.AddRegistration(TStandInButton::StaticClass(), TStandInControl::StaticClass(), true);
  // A second record for a class already present is kept, not merged. The lookup stops at the first
  // match, so this one comes into play only once record 0 is removed.
  registry.AddRegistration(TStandInButton::StaticClass(), TStandInOtherControl::StaticClass(), true);
  EXPECT_EQ(registry.ItemControlClassOf(TStandInButton::StaticClass()), TStandInControl::StaticClass());
  // The subclass and the common base both answer null, so each item class needs a record of its
  // own to get a control.
  EXPECT_EQ(registry.ItemControlClassOf(TStandInButtonSubclass::StaticClass()), nullptr);
  EXPECT_EQ(registry.ItemControlClassOf(TdxBarItem::StaticClass()), nullptr);
  registry.RemoveRegistration(0);
  EXPECT_EQ(registry.ItemControlClassOf(TStandInButton::StaticClass()), TStandInOtherControl::StaticClass());
  // Still registered for streaming while a record names it.
  EXPECT_EQ(GetClass("TStandInButton"), TStandInButton::StaticClass());
}

// ---- manager list

// Two managers on one form (one owned by a panel on it) and a third on
// another form.
class ManagerListTest : public BarComponentsTest {
protected:
  void SetUp() override {
    BarComponentsTest::SetUp();
    other_ = std::make_unique<TForm>(nullptr);
    panel_ = new TPanel(form_.get());
    panel_->SetParent(form_.get());
    first_ = new TdxBarManager(form_.get());
    // The panel owns this manager, not the form, so its form has to be found by way of the panel.
    // That is what makes first_ and second_ managers of the same form.
    second_ = new TdxBarManager(panel_);
    elsewhere_ = new TdxBarManager(other_.get());
    panel_->HandleNeeded();
    other_->HandleNeeded();
  }
  // The two slots are global, so doubles left in them would answer for managers of later tests.
  // The second form is freed before the base tears down, taking the manager it owns with it.
  void TearDown() override {
    dxBarManagerSlots().MdiChildFormOfManager = nullptr;
    dxBarManagerSlots().ActiveMdiChildHandle = nullptr;
    other_.reset();
    BarComponentsTest::TearDown();
  }
  std::unique_ptr<TForm> other_;
  TPanel* panel_ = nullptr;
  TdxBarManager *first_ = nullptr, *second_ = nullptr, *elsewhere_ = nullptr;
};

TEST_F(ManagerListTest, NextManagerOfFormCyclesBetweenTheManagersOfOneForm) {
  TdxBarManagerList* list = dxBarManagerList();
  EXPECT_EQ(second_->GetMainForm(), form_.get());
  struct Case {
    TdxBarManager* from;
    bool forward;
    TdxBarManager* expected;
  };
  // With two managers on the form, going forward and going back both wrap round to the other one.
  // The manager alone on its form gets itself back, not null and not a manager of another form.
  for (const Case& c : {Case{first_, true, second_}, Case{second_, true, first_}, Case{first_, false, second_},
                        Case{second_, false, first_}, Case{elsewhere_, true, elsewhere_},
                        Case{elsewhere_, false, elsewhere_}})
    EXPECT_EQ(list->NextManagerOfForm(c.from, c.forward), c.expected);
  EXPECT_FALSE(IsManagerOfForm(elsewhere_, form_.get()));
  EXPECT_TRUE(IsManagerOfForm(second_, form_.get()));
}

// The platform has no MDI yet: its two answers come from doubles.
TEST_F(ManagerListTest, AManagerOnAnInactiveMdiChildIsNotOfItsForm) {
  // Static locals can be read by lambdas that capture nothing, so the test can change the active
  // window after the doubles are in place.
  static win::HWND mdiChild, active;
  mdiChild = form_->Handle();
  dxBarManagerSlots().MdiChildFormOfManager = [](TdxBarManager*) { return mdiChild; };
  dxBarManagerSlots().ActiveMdiChildHandle = [] { return active; };
  // While the active child is some other window, the manager does not count as one of its form's,
  // though it is still owned by it. Making the form's own handle active is all that changes the
  // answer.
  active = other_->Handle();
  EXPECT_FALSE(IsManagerOfForm(first_, form_.get()));
  active = form_->Handle();
  EXPECT_TRUE(IsManagerOfForm(first_, form_.get()));
}

TEST_F(ManagerListTest, NoManagerIsCustomizingAtFirst) {
  EXPECT_EQ(dxBarManagerList()->CustomizingManager(), nullptr);
}

// ---- image options

TEST_F(BarComponentsTest, ImageOptionsDefaults) {
  TdxBarManager m(form_.get());
  TdxBarImageOptions* o = m.ImageOptions();
  // Defaults matter beyond a fresh manager: a value equal to its default is left out of the form
  // description, as the streaming test below shows for StretchGlyphs, so changing one here changes
  // what stored forms load as.
  EXPECT_EQ(o->ImageListBkColor(), TColor(0xFF00FF));
  EXPECT_TRUE(o->StretchGlyphs);
  EXPECT_TRUE(o->CacheGlyphs);
  EXPECT_TRUE(o->UseLeftBottomPixelAsTransparent());
  EXPECT_FALSE(o->SmoothGlyphs);
  EXPECT_FALSE(o->LargeIcons());
  EXPECT_FALSE(o->IsLoading());
  EXPECT_EQ(o->GetOwner(), &m);
}

TEST_F(BarComponentsTest, GlyphSizeFollowsLargeIconsAndLargeImages) {
  TdxBarManager m(form_.get());
  TImageList large(form_.get());
  large.SetSize(48, 48);
  struct Case {
    bool largeIcons, useLarge, withList;
    int32_t size;
  };
  // The base size is 16, or 32 with large icons. The size of the large image list counts only when
  // large icons are on, a list is set and its use is switched on, which is the last row with 48;
  // each other row lacks at least one of the three.
  for (const Case& c : {Case{false, false, false, 16}, Case{false, true, true, 16}, Case{true, false, false, 32},
                        Case{true, true, false, 32}, Case{true, false, true, 32}, Case{true, true, true, 48}}) {
    m.SetLargeImages(c.withList ? &large : nullptr);
    m.SetLargeIcons(c.largeIcons);
    m.SetUseLargeImagesForLargeIcons(c.useLarge);
    EXPECT_EQ(m.GetGlyphSize(), c.size) << c.largeIcons << c.useLarge << c.withList;
  }
}

TEST_F(BarComponentsTest, FreeingAUsedImageListClearsItAndTheItemsReact) {
  TLog log;
  TdxBarManager m(form_.get());
  auto* item = new TGlyphItem(form_.get(), "item", log, false, false);
  item->SetImageIndex(0);
  item->SetBarManager(&m);
  auto* images = new TImageList(form_.get());
  m.SetImages(images);
  // The same list fills two properties, so its deletion has to clear both. Clearing just the first
  // match would leave the other pointing at freed memory.
  m.SetDisabledImages(images);
  log.clear();
  delete images;
  EXPECT_EQ(m.Images(), nullptr);
  EXPECT_EQ(m.DisabledImages(), nullptr);
  // The item hears once for each property cleared, which is why the entry appears twice.
  EXPECT_EQ(log, (TLog{"item glyph", "item glyph"}));
}

TEST_F(BarComponentsTest, AssigningImageOptionsCopiesAllButCacheGlyphs) {
  TdxBarManager m(form_.get());
  TForm otherForm(nullptr);
  TdxBarManager source(&otherForm);
  // Different lists go into the first four properties so that a copy into the wrong one would
  // show. The fifth reuses a, which still differs from its neighbour d.
  TImageList a(form_.get()), b(form_.get()), c(form_.get()), d(form_.get());
  TdxBarImageOptions* s = source.ImageOptions();
  s->SetImages(&a);
  s->SetHotImages(&b);
  s->SetDisabledImages(&c);
  s->SetLargeImages(&d);
  s->SetDisabledLargeImages(&a);
  s->SetImageListBkColor(clRed);
  s->SetLargeIcons(true);
  s->SetMakeDisabledImagesFaded(true);
  s->SmoothGlyphs = true;
  s->StretchGlyphs = false;
  // This and the other flags are set against their defaults, so a value that was not copied shows
  // up. For CacheGlyphs the target must still hold its own True afterwards.
  s->CacheGlyphs = false;
  s->SetUseLargeImagesForLargeIcons(true);
  s->SetUseLeftBottomPixelAsTransparent(false);

  TdxBarImageOptions* o = m.ImageOptions();
  o->Assign(s);
  EXPECT_EQ(o->Images(), &a);
  EXPECT_EQ(o->HotImages(), &b);
  EXPECT_EQ(o->DisabledImages(), &c);
  EXPECT_EQ(o->LargeImages(), &d);
  EXPECT_EQ(o->DisabledLargeImages(), &a);
  EXPECT_EQ(o->ImageListBkColor(), clRed);
  EXPECT_TRUE(o->LargeIcons());
  EXPECT_TRUE(o->MakeDisabledImagesFaded());
  EXPECT_TRUE(o->SmoothGlyphs);
  EXPECT_FALSE(o->StretchGlyphs);
  EXPECT_TRUE(o->CacheGlyphs);
  EXPECT_TRUE(o->UseLargeImagesForLargeIcons());
  EXPECT_FALSE(o->UseLeftBottomPixelAsTransparent());
  // An object of a foreign class is refused with a conversion error, and not ignored.
  EXPECT_THROW(o->Assign(m.Backgrounds()), EConvertError);
}

}  // namespace

namespace {

// ---- selection defaults

TEST_F(BarComponentsTest, APlainComponentAnswersTheSelectionDefaults) {
  TdxBarManager m(form_.get());
  int destroyed = 0;
  auto* group = new TCountedGroup(form_.get(), destroyed);
  group->SetBarManager(&m);
  IdxBarSelectableItem* element = group;
  EXPECT_TRUE(element->CanBeDeleted(false));
  EXPECT_EQ(element->GetBarManager(), &m);
  EXPECT_EQ(element->ImplementingObject(), group);
  // A group has no visual parent here, so the form that owns it stands in as the parent, and it is
  // also the one owner collected below.
  EXPECT_EQ(element->SelectableParentObject(), form_.get());
  EXPECT_EQ(element->ElementActions(), TdxBarCustomizationActions(1u << 1));  // the set {1}
  EXPECT_FALSE(element->IsComplexElement());
  EXPECT_FALSE(element->IsDesignSelected());
  EXPECT_EQ(element->GetDesignSelectionState(), 0);
  EXPECT_FALSE(element->SelectOwnParent());
  IdxBarSelectableItem* next = element;
  // The argument is passed by reference and serves as the result: null means there is nothing
  // further to select.
  element->NextSelectable(next);
  EXPECT_EQ(next, nullptr);
  TdxObjectList owners;
  element->CollectOwners(&owners);
  // Collecting twice into the same list must still give one entry, because selections that share
  // an owner are gathered into one list.
  element->CollectOwners(&owners);
  ASSERT_EQ(owners.Count(), 1);
  EXPECT_EQ(owners.GetItem(0), form_.get());

  // The call frees the group and sets the pointer it was given to null. The variable group still
  // holds the old address, so it must not be used from here on.
  element->DeleteIfAllowed(element, false);
  EXPECT_EQ(element, nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(m.GetGroupCount(), 0);
}

// ---- groups in form descriptions

constexpr const char* kGroupForm = R"(object Form1: TForm
  object M: TdxBarManager
    object G: TdxBarGroup
      Items = (
        'B2'
        'Nope'
        'B1')
    end
  end
  object B1: TdxBarItem
  end
  object B2: TdxBarItem
  end
end
)";

TEST_F(BarComponentsTest, GroupMembersAreFoundByNameOnceTheFormIsLoaded) {
  // G lists its members before B1 and B2 exist, so the names can only be looked up after the whole
  // form has been read. The order of the names is kept, and the unknown one is dropped without an
  // error.
  ReadComponentText(kGroupForm, form_.get());
  auto* group = dynamic_cast<TdxBarGroup*>(form_->FindComponent("G"));
  ASSERT_NE(group, nullptr);
  // The members come after the group in the description; "Nope" names nothing.
  ASSERT_EQ(group->GetCount(), 2);
  EXPECT_EQ(group->GetItem(0), form_->FindComponent("B2"));
  EXPECT_EQ(group->GetItem(1), form_->FindComponent("B1"));

  // Members are written by name from the resolved list, so 'Nope' does not come back.
  const std::string text = WriteComponentText(group);
  EXPECT_NE(text.find("  Items = (\n    'B2'\n    'B1')\n"), std::string::npos) << text;

  // Against an ancestor naming the same members nothing is written.
  TForm ancestorForm(nullptr);
  // The ancestor's items are different objects on another form, so the two groups can match only
  // by the names of their members.
  ReadComponentText(kGroupForm, &ancestorForm);
  auto* ancestor = dynamic_cast<TdxBarGroup*>(ancestorForm.FindComponent("G"));
  ASSERT_NE(ancestor, nullptr);
  EXPECT_EQ(WriteComponentText(group, ancestor).find("Items"), std::string::npos);
  ancestor->Remove(ancestor->GetItem(1));
  // Once the lists differ, the full list is written and not just the added B1, so reading it does
  // not depend on what the ancestor holds.
  EXPECT_NE(WriteComponentText(group, ancestor).find("Items = (\n    'B2'\n    'B1')"), std::string::npos);
}

TEST_F(BarComponentsTest, AGroupNamingItselfIsARecursiveGroup) {
  std::string text = kGroupForm;
  // The 6 characters replaced are the name with its two quotes. Resolving the name then adds G to
  // itself, which must meet the same recursion check as a direct Add.
  text.replace(text.find("'Nope'"), 6, "'G'");
  try {
    ReadComponentText(text, form_.get());
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    // The test looks for the message inside the text of any library exception, so the reader may
    // add its own details around the original error.
    EXPECT_NE(std::string(e.what()).find("You cannot create recursive groups"), std::string::npos) << e.what();
  }
}

// ---- backgrounds

TEST_F(BarComponentsTest, ABarBackgroundRestylesOnceAndTheSubMenuOneNever) {
  TLog log;
  TdxBarManager m(form_.get());
  auto* dock = new TRecordingDock(form_.get(), "dock", log);
  dock->SetBarManager(&m);
  TdxBarBackgrounds* b = m.Backgrounds();
  EXPECT_EQ(b->GetOwner(), &m);
  TBitmap picture;
  picture.SetSize(4, 2);
  TBitmap empty;
  // Clears the log before running the change, so the count covers the restyling notices of that
  // one change alone.
  auto restyles = [&](const std::function<void()>& change) {
    log.clear();
    change();
    return std::count(log.begin(), log.end(), "dock color");
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    long restyles;
  };
  // The rows build on one another. Null onto nothing is no change, yet null after a picture
  // restyles once. The empty picture is then set where nothing is left and still restyles, so an
  // object given counts as a change even without content.
  const Case cases[] = {
      {"nothing onto nothing", [&] { b->SetBar(nullptr); }, 0},
      {"a picture", [&] { b->SetBar(&picture); }, 1},
      {"in place", [&] { b->Bar()->SetSize(8, 8); }, 1},
      {"nothing onto a picture", [&] { b->SetBar(nullptr); }, 1},
      {"an empty picture", [&] { b->SetBar(&empty); }, 1},
      {"the sub-menu", [&] { b->SetSubMenu(&picture); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(restyles(c.change), c.restyles) << c.what;
  // After being set to null or to an empty picture, the property still returns an object, so
  // callers test Empty rather than compare with null.
  EXPECT_TRUE(b->Bar()->Empty());
  EXPECT_EQ(b->SubMenu()->Width(), 4);

  TForm otherForm(nullptr);
  TdxBarManager other(&otherForm);
  other.Backgrounds()->SetBar(&picture);
  // Both pictures are replaced but the bars are restyled once, for the bar picture. The sub-menu
  // picture of the source is empty, and that emptiness is copied over the earlier 4 by 2 one.
  EXPECT_EQ(restyles([&] { b->Assign(other.Backgrounds()); }), 1);
  // Width 4 also shows that the pictures are copied: the 8 by 8 resize above changed the manager's
  // own bitmap and left the local one as it was.
  EXPECT_EQ(b->Bar()->Width(), 4);
  EXPECT_TRUE(b->SubMenu()->Empty());
  EXPECT_THROW(b->Assign(m.ImageOptions()), EConvertError);
  // As in the group test, the dock refers to the local log and manager and must go before them.
  delete dock;
}

// ---- the manager's sub-objects in form descriptions

TEST_F(BarComponentsTest, ImageOptionsAndBackgroundsStreamWithTheManager) {
  TdxBarManager m(form_.get());
  TdxBarImageOptions* o = m.ImageOptions();
  // Each value set here differs from its default, since only such values reach the text; the names
  // checked as absent further down were left alone.
  o->CacheGlyphs = false;
  o->SetImageListBkColor(clRed);
  o->SetLargeIcons(true);
  o->SmoothGlyphs = true;
  o->SetUseLeftBottomPixelAsTransparent(false);
  TBitmap picture;
  picture.SetSize(3, 2);
  m.Backgrounds()->SetSubMenu(&picture);
  const std::string text = WriteComponentText(&m);
  for (const char* line : {"  ImageOptions.CacheGlyphs = False\n", "  ImageOptions.ImageListBkColor = clRed\n",
                           "  ImageOptions.LargeIcons = True\n", "  ImageOptions.SmoothGlyphs = True\n",
                           "  ImageOptions.UseLeftBottomPixelAsTransparent = False\n", "  Backgrounds.SubMenu.Data = {"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  // Defaults are not written.
  for (const char* name : {"StretchGlyphs", "MakeDisabledImagesFaded", "Backgrounds.Bar"})
    EXPECT_EQ(text.find(name), std::string::npos) << name << text;

  TForm otherForm(nullptr);
  auto* copy = new TdxBarManager(&otherForm);
  // The description is read into a manager on another form, so what the checks see comes from the
  // text and not from the first manager.
  ReadComponentText(text, copy);
  TdxBarImageOptions* c = copy->ImageOptions();
  EXPECT_FALSE(c->CacheGlyphs);
  EXPECT_EQ(c->ImageListBkColor(), clRed);
  EXPECT_TRUE(c->LargeIcons());
  EXPECT_TRUE(c->SmoothGlyphs);
  EXPECT_TRUE(c->StretchGlyphs);
  EXPECT_FALSE(c->UseLeftBottomPixelAsTransparent());
  EXPECT_EQ(copy->Backgrounds()->SubMenu()->Width(), 3);
  EXPECT_EQ(copy->Backgrounds()->SubMenu()->Height(), 2);
  // Large icons came across but no large image list is set, so the size is the fixed 32.
  EXPECT_EQ(copy->GetGlyphSize(), 32);
}

TEST_F(BarComponentsTest, ImageOptionsFindTheFormsImageLists) {
  ReadComponentText(R"(object Form1: TForm
  object Images1: TImageList
  end
  object M: TdxBarManager
    ImageOptions.HotImages = Images1
    ImageOptions.Images = Images1
  end
end
)",
                    form_.get());
  auto* m = dynamic_cast<TdxBarManager*>(form_->FindComponent("M"));
  ASSERT_NE(m, nullptr);
  TComponent* images = form_->FindComponent("Images1");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(m->Images(), images);
  EXPECT_EQ(m->HotImages(), images);
  // Both properties were filled by name from one list, and both must be cleared when it goes, just
  // as when they are set in code.
  delete images;
  EXPECT_EQ(m->Images(), nullptr);
  EXPECT_EQ(m->HotImages(), nullptr);
}

// ---- category lists in form descriptions

TEST_F(CategoriesTest, VisibilityListsStreamAfterTheNames) {
  Names({"A", "B", "C"});
  // Set per category: 0 stands for ivNever, 1 for ivInCustomizing and 2 for ivAlways in the stored
  // text. C is left alone and is written as 2 and True, since the lists carry one entry for each
  // name.
  m_->SetCategoryItemsVisible(0, ivNever);
  m_->SetCategoryItemsVisible(1, ivInCustomizing);
  m_->SetCategoryVisible(1, false);
  const std::string text = WriteComponentText(m_);
  EXPECT_NE(text.find("  Categories.Strings = (\n    'A'\n    'B'\n    'C')\n"
                      "  Categories.ItemsVisibles = (\n    0\n    1\n    2)\n"
                      "  Categories.Visibles = (\n    True\n    False\n    True)\n"),
            std::string::npos)
      << text;

  TForm otherForm(nullptr);
  auto* copy = new TdxBarManager(&otherForm);
  // The names have to be read before the two lists: the entries go by position, and a list longer
  // than the names is an error, as the next test shows.
  ReadComponentText(text, copy);
  ASSERT_EQ(copy->Categories()->Count(), 3);
  const TdxBarItemVisible itemsVisible[] = {ivNever, ivInCustomizing, ivAlways};
  const bool visible[] = {true, false, true};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copy->GetCategoryItemsVisible(i), itemsVisible[i]) << i;
    EXPECT_EQ(copy->GetCategoryVisible(i), visible[i]) << i;
  }
}

TEST_F(CategoriesTest, StoredListsApplyWhatFitsOrNothing) {
  struct Case {
    const char* property;
    bool fails;
    std::vector<bool> visible;
  };
  // Each row starts from True, True, False. Two entries for three categories set the first two and
  // leave the third hidden; an empty list changes nothing. Too many entries, a wrong type or a
  // number outside the visibility values raises an error, and even the valid entries before the
  // bad one must not be applied.
  const Case cases[] = {
      {"Categories.Visibles = (\n False\n True)", false, {false, true, false}},
      {"Categories.Visibles = ()", false, {true, true, false}},
      {"Categories.Visibles = (\n False\n False\n False\n False)", true, {true, true, false}},
      {"Categories.Visibles = (\n False\n 'x')", true, {true, true, false}},
      {"Categories.ItemsVisibles = (\n 2\n 7)", true, {true, true, false}},
  };
  for (const Case& c : cases) {
    // Rebuilding the names also drops the flags left by the row before. The first row hides A, for
    // instance, and the second expects it visible again.
    Names({"A", "B", "C"});
    m_->SetCategoryVisible(2, false);
    const std::string text = std::string("object M: TdxBarManager\n  ") + c.property + "\nend\n";
    if (c.fails)
      EXPECT_THROW(ReadComponentText(text, m_), EReadError) << c.property;
    else
      EXPECT_NO_THROW(ReadComponentText(text, m_)) << c.property;
    std::vector<bool> visible;
    for (int32_t i = 0; i < m_->Categories()->Count(); ++i) visible.push_back(m_->GetCategoryVisible(i));
    EXPECT_EQ(visible, c.visible) << c.property;
    // The second entry of the last row is the invalid 7, so this checks that the failed list left
    // that category at its default.
    EXPECT_EQ(m_->GetCategoryItemsVisible(1), ivAlways) << c.property;
  }
}

// ---- the manager list's end

TEST_F(ManagerListTest, FreeingTheListReleasesTheHooksWhateverManagersRemain) {
  InstallToolbarHooks();
  ASSERT_NE(dxBarHookState().KeyboardHook, nullptr);
  {
    // A second list that also holds first_, while the global list goes on existing. Its destructor
    // releases all three hooks though managers are still alive, and it does not free the manager
    // it holds.
    TdxBarManagerList list;
    list.Add(first_);
  }
  EXPECT_EQ(dxBarHookState().KeyboardHook, nullptr);
  EXPECT_EQ(dxBarHookState().MouseHook, nullptr);
  EXPECT_EQ(dxBarHookState().CallWndProcHook, nullptr);
  InstallToolbarHooks();  // the managers of the fixture still live
}

}  // namespace
