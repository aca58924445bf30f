// Items, their data sources and scrolling into view; groups and the walks
// over them.
#include <gtest/gtest.h>

#include "lv_bytes.h"
#include "lv_test_owner.h"
#include "shell/LvListview.h"

namespace {

// Exercises list items and groups against a fake owner that holds the group collection, scroll
// manager, header and selection, and logs notifications by name. Google Test builds a fresh
// fixture per test, so a test starts with its own owner and no state carries over. Elements are
// created through the owner's collections, never directly, and the raw pointers handed back are
// valid only until the collection is cleared. Tests that check notifications empty the log after
// their setup, so that what remains comes from the call under test.
class LvItemsTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  TLvGroup* AddGroup() { return static_cast<TLvGroup*>(owner.groups.Add(nullptr)); }
  // The element class is set before each Add, so one group can hold different item variants side
  // by side.
  TLvItem* AddItem(TLvGroup* g, TClass cls = TLvItemStored::StaticClass()) {
    g->Items()->SetElementClass(cls);
    return static_cast<TLvItem*>(g->Items()->Add(nullptr));
  }
};

// A data source with captions, checks and the sink registry.
class CaptionSource : public win::TComObject<IListCaptionsSource, IListChecksSource, IListNotifierRegistry> {
public:
  bool checked = false;
  // A plain pointer without a reference: the element must unregister before it dies, or this would
  // dangle.
  IListElementSink* sink = nullptr;
  int registrations = 0;
  // Three interface bases mean three possible IUnknown pointers. COM identity needs one answer, so
  // IUnknown goes through the captions interface.
  win::HRESULT QueryInterface(const win::IID& iid, void** out) override {
    if (iid == win::IID_IUnknown || iid == IID_IListCaptionsSource)
      return win::AnswerInterface<IListCaptionsSource>(this, out);
    if (iid == IID_IListChecksSource) return win::AnswerInterface<IListChecksSource>(this, out);
    if (iid == IID_IListNotifierRegistry) return win::AnswerInterface<IListNotifierRegistry>(this, out);
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  // The alternatives differ by column on purpose: text passes through, the integer 42 must come
  // out as "42", and further columns give an empty value.
  TLvCaptionValue GetCaption(int32_t column) override {
    if (column == 0) return std::string("Name");
    if (column == 1) return int64_t(42);
    return {};
  }
  bool GetChecked(int32_t) override { return checked; }
  void SetChecked(int32_t, bool value) override { checked = value; }
  void RegisterSink(IListElementSink* s) override {
    sink = s;
    ++registrations;
  }
  // Clears the pointer only for the sink currently registered, so a late call from an earlier
  // element cannot drop its successor.
  void UnregisterSink(IListElementSink* s) override {
    if (sink == s) sink = nullptr;
  }
};

// ---------------------------------------------------------------- data

TEST_F(LvItemsTest, StoredCaptionsGrowWithEmptyColumns) {
  TLvItem* item = AddItem(AddGroup());
  EXPECT_EQ(item->GetCaptions(5), "");
  // Writing column 3 first leaves columns 0 to 2 as gaps, which must read as empty text.
  item->SetCaptions(3, "d");
  for (int c = 0; c < 3; ++c) EXPECT_EQ(item->GetCaptions(c), "") << c;
  EXPECT_EQ(item->GetCaptions(3), "d");
  EXPECT_EQ(item->GetCaptions(4), "");
  // -1 means no image; the same value must fill the gap at column 0 once column 2 is set.
  EXPECT_EQ(item->GetImageIndexes(2), -1);
  item->SetImageIndexes(2, 7);
  EXPECT_EQ(item->GetImageIndexes(0), -1);
  EXPECT_EQ(item->GetImageIndexes(2), 7);
  item->SetStateImageIndexes(1, 3);
  EXPECT_EQ(item->GetStateImageIndexes(0), -1);
  EXPECT_EQ(item->GetStateImageIndexes(1), 3);
  EXPECT_EQ(item->GetDisplayName(), "TLvItemStored") << "an empty caption shows the class";
}

TEST_F(LvItemsTest, GroupKeyWithoutAnswerByVariant) {
  TLvGroup* g = AddGroup();
  struct Case {
    TClass cls;
    // The expected key when nothing supplies one: 65535 for stored items, as a positive 32-bit
    // value, but 0 for the other two variants.
    int32_t key;
  } cases[] = {{TLvItemStored::StaticClass(), 65535},
               {TLvItemVirtual::StaticClass(), 0},
               {TLvItemInterfaced::StaticClass(), 0}};
  for (const Case& c : cases) EXPECT_EQ(AddItem(g, c.cls)->GetGroupKey(0), c.key) << c.cls->Name;
}

TEST_F(LvItemsTest, InterfacedItemReadsItsSourceAndKeepsItsOwnCheckFlag) {
  TLvItem* item = AddItem(AddGroup(), TLvItemInterfaced::StaticClass());
  EXPECT_EQ(item->Caption(), "") << "no source yet";
  EXPECT_EQ(item->GetDetailCount(), 1);
  auto* source = new CaptionSource;
  // The test's own reference keeps the source alive after the element lets go, so its count can
  // still be read.
  source->AddRef();
  // Only the captions pointer is passed in; the registration and check expected below go through
  // the source's other interfaces.
  item->SetDataInterface(static_cast<IListCaptionsSource*>(source));
  EXPECT_EQ(source->registrations, 1);
  EXPECT_EQ(source->sink, item->Sink());
  EXPECT_EQ(item->Caption(), "Name");
  EXPECT_EQ(item->GetCaptions(1), "42");
  EXPECT_EQ(item->GetImageIndexes(0), -1) << "no image source";

  // Taken after the source is attached, so the later comparison isolates what SetChecked does to
  // the item's own flags.
  const uint16_t state = item->State();
  owner.events.clear();
  item->SetChecked(true);
  EXPECT_TRUE(source->checked);
  EXPECT_TRUE(item->Checked());
  EXPECT_EQ(item->State(), state) << "the flag stays as it was";
  EXPECT_TRUE(owner.events.empty());

  // The source going away drops the element's reference.
  source->sink->ReleaseDataInterface();
  EXPECT_EQ(item->DataInterface(), nullptr);
  // The one reference left is the test's, so the element has released exactly what it took.
  EXPECT_EQ(source->RefCount(), 1);
  source->Release();
}

TEST_F(LvItemsTest, ReplacingTheDataInterfaceUnregistersTheSink) {
  TLvItem* item = AddItem(AddGroup(), TLvItemInterfaced::StaticClass());
  auto* source = new CaptionSource;
  source->AddRef();
  item->SetDataInterface(static_cast<IListCaptionsSource*>(source));
  item->SetDataInterface(nullptr);
  EXPECT_EQ(source->sink, nullptr);
  EXPECT_EQ(source->RefCount(), 1);
  // Attached a second time so that destruction, not an explicit null, has to undo it.
  item->SetDataInterface(static_cast<IListCaptionsSource*>(source));
  owner.groups.Clear(true);  // destruction drops the interface through the setter
  EXPECT_EQ(source->sink, nullptr);
  EXPECT_EQ(source->RefCount(), 1);
  source->Release();
}

TEST_F(LvItemsTest, ShowingAnItemOfAHiddenGroupIsRefusedWithoutAskingTheOwner) {
  TLvGroup* g = AddGroup();
  TLvItem* item = AddItem(g);
  g->SetVisible(false);
  EXPECT_FALSE(item->Visible()) << "hiding a group hides its items";
  // Hiding the group may log events of its own; clearing here leaves only those of the refused
  // call.
  owner.events.clear();
  item->SetVisible(true);
  EXPECT_FALSE(item->Visible());
  EXPECT_FALSE(owner.Saw("ItemVisibilityChanging"));
  g->SetVisible(true);
  EXPECT_TRUE(item->Visible());
}

TEST_F(LvItemsTest, DestroyingTheFocusedItemClearsTheOwnersReferences) {
  TLvItem* item = AddItem(AddGroup());
  item->SetSelected(true);
  item->SetFocused(true);
  // Focus, selection and anchor are separate references to the same item, and destruction must
  // clear all three.
  owner.SetAnchorItem(item);
  owner.events.clear();
  owner.groups.Clear(true);
  EXPECT_EQ(owner.FocusedItem(), nullptr);
  EXPECT_EQ(owner.AnchorItem(), nullptr);
  EXPECT_EQ(owner.selection.SelectedCount(), 0);
  EXPECT_TRUE(owner.Saw("ItemFreeing"));
  EXPECT_TRUE(owner.Saw("GroupFreeing"));
}

// ---------------------------------------------------------------- MakeVisible

struct MakeVisibleCase {
  // 0 aligns left and top, 2 aligns right and bottom, 3 scrolls only if needed; 1 centres and has
  // its own test.
  int32_t position;
  TRect item;
  int32_t offsetX, offsetY;
};

TEST_F(LvItemsTest, MakeVisibleMovesTheViewByPosition) {
  // A 200 x 100 client with a 20-pixel header: 80 rows of items below it.
  owner.header.Height = 20;
  ASSERT_EQ(owner.header.LiveHeight(), 20);
  // For position 2, x is 540 - 200 = 340 and y is 320 - 100 + 20 = 240, the header taking 20 rows
  // from the view. Position 3 reaches the same y but puts the left edge at x = 500.
  const MakeVisibleCase cases[] = {
      {0, {500, 300, 540, 320}, 500, 300},
      {2, {500, 300, 540, 320}, 540 - 200, 320 - 100 + 20},
      {3, {500, 300, 540, 320}, 500, 320 - 100 + 20},
      {3, {10, 30, 50, 50}, 0, 0},  // already in view: nothing moves
  };
  TLvItem* item = AddItem(AddGroup());
  for (const MakeVisibleCase& c : cases) {
    // Position 3 depends on where the view already is, so each case starts from the origin.
    owner.scroll.SetOffsetX(0);
  owner.scroll.SetOffsetY(0);
    item->DisplayRect = c.item;
    item->MakeVisible(c.position);
    EXPECT_EQ(owner.OffsetX(), c.offsetX) << c.position;
    EXPECT_EQ(owner.OffsetY(), c.offsetY) << c.position;
  }
}

TEST_F(LvItemsTest, MakeVisibleCentreCentresTheItemBelowTheHeader) {
  owner.header.Height = 20;
  TLvItem* item = AddItem(AddGroup());
  item->DisplayRect = TRect(500, 300, 540, 320);
  item->MakeVisible(1);
  // The item's centre, in window coordinates, is the centre of the area below the header.
  const int32_t centreX = (500 + 540) / 2 - owner.OffsetX();
  // The item's middle is row 310 and the target is 60, so the vertical offset must be 310 + 20 -
  // 60 = 270. Horizontally it is 520 - 100 = 420.
  const int32_t centreY = (300 + 320) / 2 - owner.OffsetY() + 20;
  EXPECT_EQ(centreX, 200 / 2);
  EXPECT_EQ(centreY, 20 + (100 - 20) / 2);

  // Near the origin the scroll manager's clamp keeps the offsets at 0.
  owner.scroll.SetOffsetX(0);
  owner.scroll.SetOffsetY(0);
  // Centring this item would need offsets of -110 and -40, both below the minimum.
  item->DisplayRect = TRect(-30, -10, 10, 10);
  item->MakeVisible(1);
  EXPECT_EQ(owner.OffsetX(), 0);
  EXPECT_EQ(owner.OffsetY(), 0);

  // A hidden item does not move the view.
  item->DisplayRect = TRect(500, 300, 540, 320);
  // The same rectangle moved the view to x = 420 while the item was visible, so an offset still at
  // 0 shows the call was ignored.
  item->SetVisible(false);
  item->MakeVisible(1);
  EXPECT_EQ(owner.OffsetX(), 0);
}

// ---------------------------------------------------------------- groups

TEST_F(LvItemsTest, NewGroupIsCheckedAndExpanded) {
  TLvGroup* g = AddGroup();
  EXPECT_TRUE(g->Checked());
  EXPECT_TRUE(g->Expanded());
  EXPECT_EQ(g->Items()->Count(), 0);
  EXPECT_EQ(g->Items()->OwnerGroup(), g);
}

TEST_F(LvItemsTest, CheckingAGroupChecksVisibleItemsAndUncheckingClearsAll) {
  TLvGroup* g = AddGroup();
  // New groups start checked, so this makes the later SetChecked(true) a real change.
  g->SetChecked(false);
  TLvItem* shown = AddItem(g);
  TLvItem* hidden = AddItem(g);
  hidden->SetVisible(false);
  g->SetChecked(true);
  EXPECT_TRUE(shown->Checked());
  EXPECT_FALSE(hidden->Checked());
  // With this set, an item keeps its check when hidden, which gives the hidden but checked item
  // needed below.
  owner.keepChecks = true;
  hidden->SetVisible(true);
  hidden->SetChecked(true);
  hidden->SetVisible(false);
  ASSERT_TRUE(hidden->Checked());
  g->SetChecked(false);
  EXPECT_FALSE(shown->Checked());
  EXPECT_FALSE(hidden->Checked());
  // The owner's running total must also drop the hidden item, not just the visible one.
  EXPECT_EQ(owner.checkedCount, 0);
}

TEST_F(LvItemsTest, DisablingAGroupDisablesItsItemsAndRefusesItsCheck) {
  TLvGroup* g = AddGroup();
  TLvItem* item = AddItem(g);
  g->SetEnabled(false);
  EXPECT_FALSE(item->Enabled());
  // The group starts checked, so a request to uncheck it would show if it were let through.
  g->SetChecked(false);
  EXPECT_TRUE(g->Checked()) << "a disabled group keeps its check";
  g->SetFocused(true);
  EXPECT_FALSE(g->Focused());
}

TEST_F(LvItemsTest, ExpandingAsksNothingButReportsAndIsBracketed) {
  TLvGroup* g = AddGroup();
  owner.events.clear();
  g->SetExpanded(false);
  EXPECT_FALSE(g->Expanded());
  // Comparing the whole list proves that no asking event came before the report.
  EXPECT_EQ(owner.Names(), std::vector<std::string>{"GroupCollapse"});
  // Back at zero, so each begin of an update was matched by an end.
  EXPECT_EQ(owner.updateDepth, 0);
  // A group that is not expandable ignores the change and stays collapsed, without an event.
  owner.groupPaintInfo.Expandable = false;
  owner.events.clear();
  g->SetExpanded(true);
  EXPECT_FALSE(g->Expanded());
  EXPECT_TRUE(owner.events.empty());
}

TEST_F(LvItemsTest, NavigationSkipsCollapsedGroups) {
  TLvGroup* first = AddGroup();
  TLvGroup* collapsed = AddGroup();
  TLvGroup* third = AddGroup();
  TLvItem* a0 = AddItem(first);
  TLvItem* a1 = AddItem(first);
  AddItem(collapsed);
  TLvItem* c0 = AddItem(third);
  TLvItem* c1 = AddItem(third);
  collapsed->SetExpanded(false);
  EXPECT_EQ(owner.groups.PrevVisibleItem(c0), a1);
  EXPECT_EQ(owner.groups.NextVisibleItem(a1), c0);
  EXPECT_EQ(owner.groups.NextVisibleItem(c1), nullptr);
  EXPECT_EQ(owner.groups.PrevVisibleItem(a0), nullptr);
  // With a1 hidden, the walk back from c0 must pass both the collapsed group and a1 to reach a0.
  a1->SetVisible(false);
  EXPECT_EQ(owner.groups.PrevVisibleItem(c0), a0);
  EXPECT_EQ(owner.groups.NavigateItem(nullptr, LvSearchVisible, false), nullptr);

  EXPECT_EQ(owner.groups.FirstItem(LvSearchInitialized), nullptr);
  // Marked in reverse order, so finding a0 first shows that the search follows list position.
  c0->SetInitialized(true);
  a0->SetInitialized(true);
  EXPECT_EQ(owner.groups.FirstItem(LvSearchInitialized), a0);
  EXPECT_EQ(owner.groups.LastItem(LvSearchInitialized), c0);
  EXPECT_EQ(owner.groups.LastItem(LvSearchAny), c1);
  // 2 + 1 + 2: the count includes the hidden a1 and the item in the collapsed group.
  EXPECT_EQ(owner.groups.ItemCount(), 5);
}

TEST_F(LvItemsTest, PointLookupsRespectGroupState) {
  TLvGroup* g = AddGroup();
  g->DisplayRect = TRect(0, 0, 100, 100);
  TLvItem* item = AddItem(g);
  item->DisplayRect = TRect(10, 10, 20, 20);
  EXPECT_EQ(owner.groups.ItemByPoint({15, 15}), item);
  // Inside the group's rectangle but outside the item's, so no item is found.
  EXPECT_EQ(owner.groups.ItemByPoint({50, 50}), nullptr);
  g->SetEnabled(false);
  // GroupByPoint passes over a disabled group, while GroupAtPoint looks at the same point and
  // still returns it.
  EXPECT_EQ(owner.groups.GroupByPoint({15, 15}), nullptr);
  EXPECT_EQ(owner.groups.GroupAtPoint({15, 15}), g);
}

TEST_F(LvItemsTest, TaskPanelGroupStoresItsHeightAfterTheGroup) {
  // Must come before Add, since the downcast below is unchecked and relies on this class being
  // created.
  owner.groups.SetElementClass(TLvGroupTaskPanel::StaticClass());
  auto* panel = static_cast<TLvGroupTaskPanel*>(owner.groups.Add(nullptr));
  EXPECT_EQ(panel->Height(), 200);
  panel->SetHeight(321);
  TMemoryStream s;
  panel->SaveToStream(&s, 6);
  const LvBytes bytes = StreamBytes(s);
  const LvBytes tail(bytes.end() - 4, bytes.end());
  // 321 is 0x141, stored as four bytes with the lowest first: 41 01 00 00.
  EXPECT_EQ(tail, (LvBytes{0x41, 0x01, 0, 0}));
  auto* back = static_cast<TLvGroupTaskPanel*>(owner.groups.Add(nullptr));
  // Saving leaves the position at the end, so loading needs a rewind. The new panel starts at 200,
  // so reading 321 proves the value came from the stream.
  s.SetPosition(0);
  int32_t version = 0;
  back->LoadFromStream(&s, version);
  EXPECT_EQ(back->Height(), 321);
}

}  // namespace
