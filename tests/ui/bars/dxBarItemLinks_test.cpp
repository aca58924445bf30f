// Item links and link collections driven headless: the derived lists with
// separator pruning, effective group starts, the user-value protocol,
// recent-use counts, shortcuts, the two accelerator searches, merging,
// loading and the inherited menu options. A links owner and a bar window
// stand-in record what the collection asks of them.
#include "ui/bars/manager/dxBarElements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarItemStylesData.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxStyles.h"
#include "ui/lookandfeel/dxCore.h"

using namespace bartest;

namespace {

// Owns a collection the way a popup menu or sub-item does; refuses items when told to.
class TTestLinksOwner : public TComponent, public IdxBarLinksOwner {
public:
  // The collection is created with this object as its owner, so when a link is given an item the
  // collection can ask CanContainItem here. It belongs to this object and goes with it.
  TTestLinksOwner(TComponent* AOwner, TdxBarManager* AManager) : TComponent(AOwner) {
    links_ = std::make_unique<TdxBarSubMenuControlItemLinks>(AManager, this);
  }
  TdxBarItemLinks* GetItemLinks() override { return links_.get(); }
  // The text must be filled in before false is returned, because SetItem raises it as the
  // exception's message. While Refused is null, any real item is accepted.
  bool CanContainItem(TdxBarItem* AItem, std::string& AErrorText) override {
    if (AItem != Refused) return true;
    AErrorText = "You cannot create recursive menus";
    return false;
  }
  TCustomdxBarControl* CreateBarControl() override { return nullptr; }
  TdxBarItem* Refused = nullptr;

private:
  std::unique_ptr<TdxBarItemLinks> links_;
};

// An item whose links show a control in bar windows.
class TControlledItem : public TdxBarItem {
public:
  using TdxBarItem::TdxBarItem;
  // Returning a class is what makes a link to this item need a control. The visibility tests rely
  // on it: their links get a control when shown, and raise an error when there is no maker to
  // build one.
  TClass GetControlClass(bool) override { return TdxBarItemControl::StaticClass(); }
};

class ItemLinksTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    // The form is the component owner and frees this object with itself, so TearDown has no delete
    // for it.
    owner_ = new TTestLinksOwner(form_.get(), manager_);
  }
  // The order matters. The merging bar is global state and must not leak into the next test if an
  // assertion ended this one early. The links have to let go of the window before it is destroyed,
  // and both steps come before the base class takes down its part.
  void TearDown() override {
    SetdxBarMergingBar(nullptr);
    if (shownLinks_) shownLinks_->BarControl = nullptr;
    toolbarWindow_.reset();
    BarManagerFormTest::TearDown();
  }
  TdxBarItemLinks* Menu() { return owner_->GetItemLinks(); }
  // The item belongs to the form, so callers never delete it. The click handler keeps its own copy
  // of the caption, so it logs the caption given here even if the item's caption changes later.
  template <class T = TdxBarItem>
  T* NewItem(const std::string& ACaption, const std::string& AName = {}) {
    auto* item = new T(form_.get());
    if (!AName.empty()) item->SetName(AName);
    item->SetCaption(ACaption);
    item->OnClick = [this, ACaption](TObject*) { log_.push_back("click " + ACaption); };
    return item;
  }
  TdxBarItemLink* AddLink(TdxBarItemLinks* ALinks, TdxBarItem* AItem) {
    // The link joins the collection without an item and gets it in a second step. SetItem
    // therefore runs on a link that is already a member, which is the path the owner's check and
    // the control creation depend on.
    TdxBarItemLink* link = ALinks->Add();
    link->SetItem(AItem);
    return link;
  }
  // "name" per link: the item's caption, "-" for a separator.
  static std::vector<std::string> Captions(TdxBarItemLinks* ALinks, int32_t (TdxBarItemLinks::*ACount)() const,
                                           TdxBarItemLink* (TdxBarItemLinks::*AAt)(int32_t) const) {
    // The two member pointers must belong to the same derived list, since the count of one bounds
    // the index into the other. Separators are told by their class and not by their caption, so a
    // separator captioned "s1" still comes out as "-".
    std::vector<std::string> out;
    for (int32_t i = 0; i < (ALinks->*ACount)(); ++i) {
      TdxBarItemLink* link = (ALinks->*AAt)(i);
      out.push_back(dynamic_cast<TdxBarSeparator*>(link->GetItem()) ? "-" : link->GetCaption());
    }
    return out;
  }
  static std::vector<std::string> VisibleCaptions(TdxBarItemLinks* ALinks) {
    return Captions(ALinks, &TdxBarItemLinks::GetVisibleItemCount, &TdxBarItemLinks::VisibleItems);
  }
  // A toolbar with links to "a" and "b" (whose item makes controls), shown
  // by a window that logs as "toolbar".
  TdxBarItemLinks* ShownToolbar() {
    TdxBar* bar = BarWith({NewItem("a"), NewItem<TControlledItem>("b")});
    toolbarWindow_ = std::make_unique<TKindBarControl>(manager_, "toolbar", log_, 0);
    // Remembered so that TearDown can detach the window from these links. A second call in one
    // test would replace both the window and this pointer.
    shownLinks_ = bar->GetItemLinks();
    shownLinks_->BarControl = toolbarWindow_.get();
    return shownLinks_;
  }
  TTestLinksOwner* owner_ = nullptr;
  TLog log_;
  std::unique_ptr<TKindBarControl> toolbarWindow_;
  TdxBarItemLinks* shownLinks_ = nullptr;
};

using Names = std::vector<std::string>;

// ---------------------------------------------------------------- derived lists

TEST_F(ItemLinksTest, SeparatorRunsKeepTheirLastAndTrailingSeparatorsGo) {
  struct Case {
    const char* what;
    bool designing, customizing;
    Names expected;
  } cases[] = {
      {"running", false, false, {"a", "-", "b"}},
      {"in the designer", true, false, {"a", "-", "-", "b", "-"}},
      {"while customizing", false, true, {"a", "-", "-", "b", "-"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's manager is shared by the three cases, so both flags are set each time and
    // nothing is carried over from the case before.
    manager_->SetDesigning(c.designing, false);
    manager_->SetCustomizingFlag(c.customizing);
    TdxBarItemLinks* links = Menu();
    links->Clear();
    // The links are a, s1, s2, b, s3. When running, s1 goes because s2 follows it, s2 stays
    // because b follows it, and s3 goes because nothing does, which leaves 3 of 5. Designing and
    // customizing keep all 5 so that each separator can be reached.
    AddLink(links, NewItem("a"));
    AddLink(links, NewItem<TdxBarSeparator>("s1"));
    AddLink(links, NewItem<TdxBarSeparator>("s2"));
    AddLink(links, NewItem("b"));
    AddLink(links, NewItem<TdxBarSeparator>("s3"));
    EXPECT_EQ(VisibleCaptions(links), c.expected);
    // Pruning works on the candidates and not on the available items, so this count is 5 in each
    // of the three modes.
    EXPECT_EQ(links->GetAvailableCount(), 5);
    if (c.designing || c.customizing) {
      EXPECT_EQ(links->CandidateItemCount(), 5);
      continue;
    }
    // The kept separator is the last of its run.
    EXPECT_EQ(links->VisibleItems(1), links->GetItem(2));
    EXPECT_EQ(links->CandidateItemCount(), 3);
  }
  // The last case leaves customizing switched on, so both flags are put back before the fixture is
  // torn down.
  manager_->SetDesigning(false, false);
  manager_->SetCustomizingFlag(false);
}

TEST_F(ItemLinksTest, HiddenLinksAndUnavailableItemsLeaveTheirLists) {
  TdxBarItemLinks* links = Menu();
  AddLink(links, NewItem("a"));
  TdxBarItemLink* hidden = AddLink(links, NewItem("hidden"));
  TdxBarItem* never = NewItem("never");
  AddLink(links, never);
  AddLink(links, NewItem("b"));
  links->Add();  // no item: in no list
  // The two kinds of hiding act at different levels. A hidden link drops out of the candidate and
  // visible lists but stays available, while an item set to ivNever drops out of the available
  // list too.
  hidden->SetVisible(false);
  never->SetVisible(ivNever);
  EXPECT_EQ(Captions(links, &TdxBarItemLinks::GetAvailableCount, &TdxBarItemLinks::AvailableItems),
            (Names{"a", "hidden", "b"}));
  EXPECT_EQ(Captions(links, &TdxBarItemLinks::CandidateItemCount, &TdxBarItemLinks::CandidateItems),
            (Names{"a", "b"}));
  EXPECT_EQ(VisibleCaptions(links), (Names{"a", "b"}));
  // A link outside a derived list answers -1. The link to "b" is at position 3 in the collection
  // but has candidate index 1, because "hidden" and "never" are passed over and the index counts
  // only the links in that list.
  EXPECT_EQ(hidden->GetVisibleIndex(), -1);
  EXPECT_EQ(links->GetItem(3)->GetCandidateIndex(), 1);
}

TEST_F(ItemLinksTest, TheEffectiveGroupStartFollowsSeparatorsAndHiddenLinks) {
  struct Case {
    const char* what;
    std::vector<const char*> links;  // "-" separator, "*" begins a group, "~" hidden
    std::vector<bool> expected;      // per link
  } cases[] = {
      {"first visible link", {"*a", "b"}, {false, false}},
      {"plain group start", {"a", "*b"}, {false, true}},
      {"after a separator item", {"a", "-", "*b"}, {false, false, false}},
      {"hidden group start carried over", {"a", "~*h", "b"}, {false, true, true}},
      {"hidden link without group start", {"a", "~h", "b"}, {false, false, false}},
      {"first visible after a hidden first link", {"~*h", "a"}, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TdxBarItemLinks* links = Menu();
    links->Clear();
    // The marker characters stay in the item's caption. That does no harm, because this test reads
    // group starts and never captions.
    for (const char* row : c.links) {
      std::string s = row;
      const bool hidden = s.find('~') != std::string::npos;
      const bool group = s.find('*') != std::string::npos;
      TdxBarItemLink* link = AddLink(links, s == "-" ? NewItem<TdxBarSeparator>("-") : NewItem(s));
      link->SetBeginGroup(group);
      if (hidden) link->SetVisible(false);
    }
    // GetBeginGroup gives the computed answer, not the stored flag. In {"a", "~*h", "b"} the
    // hidden h keeps its own true and b takes it over. In {"~*h", "a"} nothing visible precedes a,
    // so a line there would separate nothing and a answers false.
    for (int32_t i = 0; i < links->Count(); ++i) EXPECT_EQ(links->GetItem(i)->GetBeginGroup(), c.expected[size_t(i)]) << i;
  }
}

// A bar window whose behaviour flags the test picks and that lets every
// control take its item's alignment (as a toolbar does for its last link).
class TAligningBar : public TKindBarControl {
public:
  using TKindBarControl::TKindBarControl;
  uint16_t GetBehaviorFlags() override { return Flags; }
  bool CanAlignItem(TdxBarItemControl*) override { return true; }
  // The default has bit 0x10 set. The case with 0x03 differs from it in that bit alone, so a
  // changed result can be put down to that option.
  uint16_t Flags = 0x13;
};

// A hidden group start carries over to the next visible link, except to a
// centred or right-aligned control on a bar window with option 0x10.
TEST_F(ItemLinksTest, AHiddenGroupStartDoesNotCarryOverToAnAlignedControlUnderOption0x10) {
  struct Case {
    const char* what;
    TdxBarItemAlign align;
    uint16_t flags;
    bool ownGroupStart;
    bool expected;
  } cases[] = {
      {"left aligned", iaLeft, 0x13, false, true},
      {"centred", iaCenter, 0x13, false, false},
      {"right aligned", iaRight, 0x13, false, false},
      {"client aligned", iaClient, 0x13, false, true},
      {"right aligned without option 0x10", iaRight, 0x03, false, true},
      {"right aligned with its own group start", iaRight, 0x13, true, true},
  };
  // One window serves all the cases. Each pass destroys the control it made before the next pass
  // clears the links.
  TAligningBar window(manager_, "toolbar", log_, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TdxBarItemLinks* links = Menu();
    links->Clear();
    AddLink(links, NewItem("a"));
    TdxBarItemLink* hidden = AddLink(links, NewItem("h"));
    hidden->SetBeginGroup(true);
    hidden->SetVisible(false);
    TdxBarItemLink* last = AddLink(links, NewItem("b"));
    last->SetBeginGroup(c.ownGroupStart);
    last->GetItem()->SetAlign(c.align);
    window.Flags = c.flags;
    // Creating the control attaches it to both the window and the link, so the pointer needs no
    // keeping. GetBeginGroup needs this control, because alignment and window options are looked
    // up through it.
    new TRecordingItemControl(&window, last, "b", log_);
    // Only the carried-over group start is suppressed. In the last row the right-aligned link has
    // its own flag, and that still counts under option 0x10.
    EXPECT_EQ(last->GetBeginGroup(), c.expected);
    last->DestroyControl();
  }
}

// ---------------------------------------------------------------- setting the item

// A link added to a shown toolbar gets its control in the toolbar's window
// as soon as it is given its item, the last one too.
TEST_F(ItemLinksTest, ALinkGivenItsItemOnAShownToolbarGetsItsControlAtOnce) {
  TdxBar* bar = BarWith({});
  // The bar gets its real window only once it is docked, visible and on a shown form whose
  // messages have been handled. The assertion below stops the test here if that did not happen,
  // since the loop would otherwise test nothing.
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  form_->Show();
  Pump();
  ASSERT_NE(bar->GetControl(), nullptr);
  for (const char* caption : {"one", "two"}) {
    SCOPED_TRACE(caption);
    TdxBarItemLink* link = bar->GetItemLinks()->Add();
    // Without an item there is no control class to ask for, so the added link has no control yet.
    // SetItem is the step that makes it.
    EXPECT_EQ(link->Control(), nullptr);
    link->SetItem(NamedButton(caption));
    EXPECT_NE(link->Control(), nullptr);
  }
  EXPECT_EQ(bar->GetControl()->ViewInfo()->ItemControlInfoCount(), 2);
}

TEST_F(ItemLinksTest, AnItemTheOwnerRefusesRaisesItsTextAndANullItemFreesTheLink) {
  TdxBarItem* refused = NewItem("menu");
  owner_->Refused = refused;
  TdxBarItemLink* link = Menu()->Add();
  std::vector<TdxBarItemLink*> changed;
  manager_->OnItemLinkChange = [&](TdxBarManager*, TdxBarItemLink* L) { changed.push_back(L); };
  // The exception is caught by hand because its text matters as well as its type: it must be the
  // string the owner put into AErrorText.
  try {
    link->SetItem(refused);
    FAIL() << "no exception";
  } catch (const EdxException& e) {
    EXPECT_STREQ(e.what(), "You cannot create recursive menus");
  }
  // A refusal leaves both ends untouched: the link has no item and the item has not registered the
  // link.
  EXPECT_EQ(link->GetItem(), nullptr);
  EXPECT_EQ(refused->GetLinkCount(), 0);
  EXPECT_EQ(changed, std::vector<TdxBarItemLink*>{link});  // the change is still announced
  // The update lock taken during the change must be released on the exception path too. A count
  // left above zero would hold back later updates of this collection.
  EXPECT_EQ(Menu()->UpdateCount(), 0);

  TdxBarItem* other = NewItem("other");
  // The same link accepts another item after the refusal, so a failed SetItem does not spoil it.
  link->SetItem(other);
  EXPECT_EQ(other->GetLink(0), link);
  // Giving a null item frees the link itself, so the pointer dangles after this line and must not
  // be used again.
  link->SetItem(nullptr);
  EXPECT_EQ(Menu()->Count(), 0);
  EXPECT_EQ(other->GetLinkCount(), 0);
}

// ---------------------------------------------------------------- user values

TEST_F(ItemLinksTest, UserValuesSwitchTheirFlagOnAndClearingAFlagResetsItsValue) {
  TdxBar* bar = BarWith({NewItem("Item")});
  TKindBarControl window(manager_, "toolbar", log_, 0);
  TdxBarItemLink* link = bar->GetItemLinks()->GetItem(0);
  // The recording control logs each notice under the name "link", which shows both which values
  // were announced and in what order.
  new TRecordingItemControl(&window, link, "link", log_);

  link->SetUserCaption("Mine");
  EXPECT_EQ(link->UserDefine(), UserDefineBit(udCaption));
  EXPECT_EQ(link->GetCaption(), "Mine");
  link->SetUserWidth(40);
  link->SetUserPaintStyle(psCaptionGlyph);
  // The flags add up: each user value sets its own bit and leaves the ones set earlier alone.
  EXPECT_EQ(link->UserDefine(), UserDefineBit(udCaption) | UserDefineBit(udWidth) | UserDefineBit(udPaintStyle));
  EXPECT_EQ(link->GetWidth(), 40);
  EXPECT_EQ(link->GetPaintStyle(), psCaptionGlyph);
  EXPECT_EQ(log_, (TLog{"link caption", "link width", "link paint style"}));
  log_.clear();

  // Flags going off reset their values; the item's show again.
  link->SetUserDefine(UserDefineBit(udWidth) | 0xF0);
  EXPECT_EQ(link->UserDefine(), UserDefineBit(udWidth));  // bits outside the set are masked
  EXPECT_EQ(link->UserCaption(), "");
  EXPECT_EQ(link->GetCaption(), "Item");
  EXPECT_EQ(link->UserPaintStyle(), psStandard);
  // The width flag stayed on, so its value survives and no "link width" notice is logged below.
  // Just the two flags that went off reset their values and tell the control.
  EXPECT_EQ(link->UserWidth(), 40);
  EXPECT_EQ(log_, (TLog{"link caption", "link paint style"}));

  // A link without item shows its own values.
  TdxBarItemLink* bare = bar->GetItemLinks()->Add();
  // Clearing flags on a link without an item must not reach for that item. The getters then fall
  // back to the link's own values, the standard style and width 0.
  bare->SetUserDefine(0);
  EXPECT_EQ(bare->GetPaintStyle(), psStandard);
  EXPECT_EQ(bare->GetWidth(), 0);
}

// ---------------------------------------------------------------- visibility and loading

TEST_F(ItemLinksTest, VisibleIsHeldBackWhileLoadingAndAppliedWithTheLoadedData) {
  TdxBarItemLinks* links = Menu();
  TdxBarItemLink* link = AddLink(links, NewItem("a"));
  manager_->SetLoading(true);
  // During loading the setter only records the wish in LoadedVisible. Visible and the derived
  // lists keep their old state, and the end of loading alone does not change that: ApplyLoadedData
  // is the step that carries the value over.
  link->SetVisible(false);
  EXPECT_TRUE(link->Visible());
  EXPECT_FALSE(link->LoadedVisible);
  manager_->SetLoading(false);
  EXPECT_EQ(links->GetVisibleItemCount(), 1);
  links->ApplyLoadedData(true);
  EXPECT_FALSE(link->Visible());
  EXPECT_EQ(links->GetVisibleItemCount(), 0);
}

TEST_F(ItemLinksTest, StoredItemNamesResolveAfterLoadingAndUnknownNamesLeaveNoItem) {
  TdxBarItem* save = NewItem("Save", "SaveItem");
  TdxBarItemLinks* links = Menu();
  // These two lines stand for what a loader leaves behind: links with a stored name and no item
  // yet. ResolveItemNames then looks the names up among the named items.
  links->Add()->LoadedItemName = "saveitem";  // names compare case-insensitively
  links->Add()->LoadedItemName = "NoSuchItem";
  links->ResolveItemNames();
  // A link whose name matches nothing is kept in the collection without an item, so the count
  // stays 2 and only the visible list skips it. Its stored name is cleared all the same.
  EXPECT_EQ(links->Count(), 2);
  EXPECT_EQ(links->GetItem(0)->GetItem(), save);
  EXPECT_EQ(links->GetItem(1)->GetItem(), nullptr);
  EXPECT_EQ(links->GetItem(1)->LoadedItemName, "");
  EXPECT_EQ(VisibleCaptions(links), (Names{"Save"}));
}

TEST_F(ItemLinksTest, AVisibilityChangeRebuildsTheBarWindowAndFreesOrMakesTheControl) {
  TdxBarItemLinks* links = ShownToolbar();
  TdxBarItemLink* b = links->GetItem(1);
  new TRecordingItemControl(toolbarWindow_.get(), b, "b", log_);
  b->SetVisible(false);
  // The whole log is compared, so hiding the link must cause exactly one rebuild and no other
  // logged notice.
  EXPECT_EQ(log_, TLog{"toolbar rebuild"});
  EXPECT_EQ(b->Control(), nullptr);
  EXPECT_EQ(links->GetVisibleItemCount(), 1);
  // Shown again: the item control unit's maker makes the control.
  const TdxBarCreateItemControlProc installed = dxBarCreateItemControlProc();
  static TLog* made = &log_;
  SetdxBarCreateItemControlProc([](TClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) -> TdxBarItemControl* {
    return new TRecordingItemControl(AWindow, ALink, "made", *made);
  });
  log_.clear();
  b->SetVisible(true);
  EXPECT_NE(b->Control(), nullptr);
  // Without a maker a link that needs a control raises an error that names the slot.
  SetdxBarCreateItemControlProc(nullptr);
  // The existing control has to go first, or CreateControl would not need the maker. With the
  // maker set to null it must raise an error and not leave the link silently without a control.
  b->DestroyControl();
  EXPECT_THROW(b->CreateControl(), EdxException);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "toolbar rebuild"), log_.end());
  EXPECT_EQ(links->GetVisibleItemCount(), 2);
  // The maker is global and not held by the manager, so the installed one is put back for the
  // tests that follow.
  SetdxBarCreateItemControlProc(installed);
}

// A freed link leaves nothing of itself in its bar window.
TEST_F(ItemLinksTest, AFreedLinkIsForgottenAsTheWindowsSelectionAndMouseLink) {
  TdxBarItemLinks* links = ShownToolbar();
  TKindBarControl& window = *toolbarWindow_;
  TdxBarItemLink* b = links->GetItem(1);
  auto* control = new TRecordingItemControl(&window, b, "b", log_);
  // The window now refers to the link in two ways, through its selected control and through the
  // link under the mouse. Both would dangle after the delete if the link did not clear them on its
  // way out.
  window.SetSelectedControl(control);
  window.MouseLink = b;
  delete b;
  EXPECT_EQ(window.GetSelectedControl(), nullptr);
  EXPECT_EQ(window.MouseLink, nullptr);
  // Another link under the mouse stays.
  window.MouseLink = links->GetItem(0);
  // The counterpart: freeing a link that is not under the mouse must leave MouseLink alone, so the
  // clearing has to compare the links first.
  delete AddLink(links, NewItem("c"));
  EXPECT_EQ(window.MouseLink, links->GetItem(0));
}

// ---------------------------------------------------------------- recent items

TEST_F(ItemLinksTest, TheInitialUseCountFollowsTheRecentPercentage) {
  struct Case {
    int32_t percents, expected;
  } cases[] = {{95, 20}, {100, 0}, {90, 10}, {70, 4}};
  // At 70 percent, 3 * 30 div 100 is 0 and 4 * 30 div 100 is 1, so the answer is 4. At 95 percent
  // 20 * 5 is the first product to reach 100. At 100 percent the product is zero for any n, so the
  // result is 0 and a search for n would not end.
  for (const Case& c : cases) {
    manager_->SetMostRecentItemsPercents(c.percents);
    // The smallest n >= 1 with n * (100 - p) div 100 > 0.
    EXPECT_EQ(manager_->InitialUseCount(), c.expected) << c.percents;
    // The percentage must be set before the link is added, because a new link takes its starting
    // count at creation.
    TdxBarItemLink* link = Menu()->Add();
    EXPECT_EQ(link->UseCount, c.expected) << c.percents;
  }
}

TEST_F(ItemLinksTest, TheRecentCountEndsAtTheLastRecentLinkAboveTheThreshold) {
  struct Case {
    const char* what;
    TdxBarManagerStyle style;
    int32_t percents;
    std::vector<int32_t> useCounts;  // per link, in recent order
    int32_t expected;
  } cases[] = {
      // Threshold 0 + (100 - 0) * 5 / 100 = 5: the link with 7 is the last at or above it.
      {"95 %", bmsOffice11, 95, {100, 7, 50, 3, 0, 4}, 3},
      {"95 %, the last candidate qualifies", bmsOffice11, 95, {3, 0, 100, 5}, -1},
      {"95 %, exactly the threshold", bmsOffice11, 95, {100, 5, 4, 0}, 2},
      // 50 * 5 / 100 = 2.5 rounds to the even 2, not 3.
      {"half rounds to even, down", bmsOffice11, 95, {50, 2, 0}, 2},
      // 70 * 5 / 100 = 3.5 rounds to 4.
      {"half rounds to even, up", bmsOffice11, 95, {70, 4, 3, 0}, 2},
      {"100 % shows everything", bmsOffice11, 100, {100, 7, 50, 3, 0, 4}, -1},
      {"standard style uses no recent items", bmsStandard, 95, {100, 7, 50, 3, 0, 4}, -1},
  };
  // The search looks for the last link that reaches the threshold, not the first that misses it.
  // With 100, 7, 50, 3, 0, 4 and threshold 5 the third link is the last to qualify, so the count
  // is 3. With 3, 0, 100, 5 the fourth qualifies, which would show everything, and that is
  // reported as -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager_->SetStyle(c.style);
    manager_->SetMostRecentItemsPercents(c.percents);
    TdxBarItemLinks* links = Menu();
    links->Clear();
    for (size_t i = 0; i < c.useCounts.size(); ++i) AddLink(links, NewItem("i" + std::to_string(i)));
    for (int32_t i = 0; i < links->Count(); ++i) {
      links->GetItem(i)->UseCount = c.useCounts[size_t(i)];
      // Indexes are handed out in ascending order, so the recent order ends up the same as the
      // collection order and the use counts in the table can be read from left to right.
      links->GetItem(i)->SetRecentIndex(i);
    }
    ASSERT_EQ(links->RecentItems(0), links->GetItem(0));
    EXPECT_EQ(links->ComputeRecentCount(), c.expected);
  }
}

TEST_F(ItemLinksTest, ARecentCountShowsTheFrontOfTheRecentListInCollectionOrder) {
  manager_->SetStyle(bmsOffice11);
  TdxBarItemLinks* links = Menu();
  for (const char* c : {"a", "b", "c", "d"}) AddLink(links, NewItem(c));
  links->GetItem(3)->SetRecentIndex(0);  // d, a, b, c
  links->GetItem(1)->SetRecentIndex(0);  // b, d, a, c
  links->SetRecentCount(2);
  // The recent list is b, d, a, c and its first two entries are shown. Restoring the count brings
  // all four back in collection order, so the recent order never rearranges the menu.
  EXPECT_EQ(VisibleCaptions(links), (Names{"b", "d"}));
  links->RestoreRecentCount();
  EXPECT_EQ(VisibleCaptions(links), (Names{"a", "b", "c", "d"}));
  // Without recent items the count stays -1.
  manager_->SetStyle(bmsStandard);
  links->SetRecentCount(2);
  EXPECT_EQ(links->RecentCount(), -1);
}

TEST_F(ItemLinksTest, RunningACommandMovesItsLinkToTheFrontAndCountsIt) {
  manager_->SetStyle(bmsOffice11);
  TdxBarItemLinks* links = Menu();
  for (const char* c : {"a", "b", "c"}) AddLink(links, NewItem(c));
  TdxBarItemLink* c = links->GetItem(2);
  // The link is put at the end first, so that the move to the front by MarkUsed can be seen.
  c->MoveToRecentEnd();
  const int32_t before = c->UseCount;
  c->MarkUsed();
  EXPECT_EQ(c->GetRecentIndex(), 0);
  EXPECT_EQ(c->UseCount, before + 1);
  // With false the link counts as recent but not as used again, so the count stays where it was.
  c->MarkUsed(false);
  EXPECT_EQ(c->UseCount, before + 1);
  // MostRecentlyUsed off: no uses, to the end.
  c->SetMostRecentlyUsed(false);
  // Switching the property off resets the count to 0 and sends the link to the last place, index 2
  // of three. Switching it on again does not bring the old count back: the link starts afresh with
  // the initial count, at the front.
  EXPECT_EQ(c->UseCount, 0);
  EXPECT_EQ(c->GetRecentIndex(), 2);
  c->SetMostRecentlyUsed(true);
  EXPECT_EQ(c->UseCount, manager_->InitialUseCount());
  EXPECT_EQ(c->GetRecentIndex(), 0);
}

// ---------------------------------------------------------------- shortcuts

TEST_F(ItemLinksTest, ShortCutsReachHiddenLinksButNeverAZeroShortCut) {
  TdxBarItemLinks* links = Menu();
  TdxBarItem* open = NewItem("Open");
  open->SetShortCut(Ctrl('O'));
  TdxBarItem* none = NewItem("None");
  AddLink(links, none);
  // This hides the link and not the item. A shortcut belongs to the command, so it still works
  // when this menu does not show it.
  AddLink(links, open)->SetVisible(false);
  // The item "None" has no shortcut, so a plain comparison with 0 would match it and run its
  // click. The empty log proves that nothing ran.
  EXPECT_FALSE(links->DispatchShortCut(0));
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(links->DispatchShortCut(Ctrl('O')));
  EXPECT_EQ(log_, TLog{"click Open"});
  EXPECT_FALSE(links->DispatchShortCut(Ctrl('P')));
  open->SetVisible(ivNever);  // an unavailable item does not take part
  EXPECT_FALSE(links->DispatchShortCut(Ctrl('O')));
}

// ---------------------------------------------------------------- accelerators

class ToolbarAcceleratorTest : public ItemLinksTest {
protected:
  void SetUp() override {
    ItemLinksTest::SetUp();
    window_ = new TKindBarControl(manager_, "toolbar", log_, 0);
    // The width of 400 is what decides which links fit. The five links of the longest test end at
    // 5 * 40 = 200, so they all fit until a test moves one.
    window_->SetBounds(0, 0, 400, 30);
    window_->SetVisible(true);
    bar_ = manager_->Bars()->Add();
    bar_->GetItemLinks()->BarControl = window_;
  }
  void TearDown() override {
    // The bar's links must drop the window before it is deleted, and the window has to go before
    // the base class tears down the rest.
    bar_->GetItemLinks()->BarControl = nullptr;
    delete window_;
    ItemLinksTest::TearDown();
  }
  TdxBarItemLink* Add(const std::string& ACaption) {
    TdxBarItemLink* link = AddLink(bar_->GetItemLinks(), NewItem(ACaption));
    // The link needs both a control and a rectangle to take part in the walks below: the control
    // makes it selectable, the rectangle shows that it fits in the window.
    new TRecordingItemControl(window_, link, ACaption, log_);
    const int32_t left = 40 * link->Index();
    link->SetItemRect(TRect(left, 0, left + 40, 20));
    return link;
  }
  TdxBarItemLink* Find(win::WORD AKey, TShiftState AShift, TdxBarItemLink* AStart) {
    return bar_->GetItemLinks()->FindLinkByAccelerator(AKey, AShift, AStart);
  }
  TKindBarControl* window_ = nullptr;
  TdxBar* bar_ = nullptr;
};

TEST_F(ToolbarAcceleratorTest, AltLetterSelectsTheNextMatchingLinkWithWrapAround) {
  TdxBarItemLink* save = Add("&Save");
  TdxBarItemLink* open = Add("&Open");
  TdxBarItemLink* send = Add("&Send");
  TdxBarItemLink* digit = Add("Item &1");
  TdxBarItemLink* literal = Add("R&&D");
  const TShiftState alt{ssAlt};
  struct Case {
    const char* what;
    win::WORD key;
    TShiftState shift;
    TdxBarItemLink* start;
    TdxBarItemLink* expected;
  } cases[] = {
      {"no start: the first match", 'S', alt, nullptr, save},
      {"after the current link", 'S', alt, save, send},
      {"wraps around", 'S', alt, send, save},
      {"from a link that does not match", 'S', alt, open, send},
      {"a unique match from itself: none other", 'O', alt, open, nullptr},
      {"Shift does not matter for letters", 'S', TShiftState{ssAlt, ssShift}, nullptr, save},
      {"Ctrl never", 'S', TShiftState{ssAlt, ssCtrl}, nullptr, nullptr},
      {"a digit", '1', alt, nullptr, digit},
      {"a digit with Shift does not match", '1', TShiftState{ssAlt, ssShift}, nullptr, nullptr},
      {"a doubled ampersand is no accelerator", 'D', alt, nullptr, nullptr},
  };
  // The search starts behind the given link and wraps round, so from "&Send" the next S is
  // "&Save". The start link itself is not a result, which is why "&Open" searched from itself
  // gives null. With a null start the search begins at the first link.
  for (const Case& c : cases) EXPECT_EQ(Find(c.key, c.shift, c.start), c.expected) << c.what;
  (void)literal;
  // Links that overflowed the window, and a hidden window, take no part.
  save->SetItemRect(TRect(390, 0, 430, 20));
  // The moved link ends at 430, beyond the window's 400. Counting stops at the first link that
  // does not fit, so "&Send" is not found either, although its own rectangle is inside.
  EXPECT_EQ(Find('S', alt, nullptr), nullptr);  // the fitting links end before the first
  // The rectangle is put back first, so that the null result below can come only from the hidden
  // window.
  save->SetItemRect(TRect(0, 0, 40, 20));
  window_->SetVisible(false);
  EXPECT_EQ(Find('S', alt, nullptr), nullptr);
}

TEST_F(ToolbarAcceleratorTest, TheSelectableWalkWrapsAndSkipsLinksWithoutControls) {
  TdxBarItemLink* a = Add("a");
  TdxBarItemLink* b = Add("b");
  TdxBarItemLink* c = Add("c");
  // The item still has a control but refuses selection. The walk passes over it when the second
  // argument is false and returns it when that argument is true, as the two calls starting from a
  // show.
  b->GetItem()->CanSelect = false;
  TdxBarItemLinks* links = bar_->GetItemLinks();
  EXPECT_EQ(links->GetFittingCount(), 3);
  EXPECT_EQ(links->GetFirstSelectableLink(), a);
  EXPECT_EQ(links->GetLastSelectableLink(), c);
  EXPECT_EQ(links->GetNextSelectableLink(a, false), c);
  EXPECT_EQ(links->GetNextSelectableLink(a, true), b);
  EXPECT_EQ(links->GetNextSelectableLink(c, false), a);
  EXPECT_EQ(links->GetPrevSelectableLink(a, false), c);
  EXPECT_EQ(links->GetPrevSelectableLink(c, false), a);
  EXPECT_EQ(links->GetNextSelectableLink(nullptr, false), a);
  a->GetItem()->CanSelect = false;
  c->GetItem()->CanSelect = false;
  // Nothing can be selected any more, so the walk has to stop after one round and return null.
  // Without that limit it would circle for ever.
  EXPECT_EQ(links->GetNextSelectableLink(a, false), nullptr);
}

TEST_F(ItemLinksTest, ASubMenuWalkWithoutStartVisitsTheFirstCandidateLast) {
  TdxBarItemLinks* links = Menu();
  TdxBarItemLink* apple = AddLink(links, NewItem("&Apple"));
  TdxBarItemLink* avocado = AddLink(links, NewItem("A&vocado"));
  TdxBarItemLink* almond = AddLink(links, NewItem("&Almond"));
  TdxBarItemLink* hidden = AddLink(links, NewItem("&Apricot"));
  hidden->SetVisible(false);
  const TShiftState alt{ssAlt};
  struct Case {
    const char* what;
    win::WORD key;
    TdxBarItemLink* start;
    TdxBarItemLink* expected;
  } cases[] = {
      {"no start: the first candidate comes last", 'A', nullptr, almond},
      {"after the start", 'A', apple, almond},
      {"round to the first", 'A', almond, apple},
      {"a single match from itself: none", 'V', avocado, nullptr},
      {"a single match without start", 'V', nullptr, avocado},
      {"a start that is no candidate: the candidates after it", 'A', hidden, apple},
  };
  // The candidates are Apple, Avocado, Almond. A null start behaves as if Apple were the start, so
  // the order is Avocado, Almond, Apple. Avocado answers to V, which makes Almond the first hit
  // for A. The toolbar search above differs here, as it begins with the first link.
  for (const Case& c : cases) EXPECT_EQ(links->FindLinkByAccelerator(c.key, alt, c.start), c.expected) << c.what;
  links->Clear();
  // The collection is empty now and the link pointers above are dead, so only a null start may be
  // passed.
  EXPECT_EQ(links->FindLinkByAccelerator('A', alt, nullptr), nullptr);
}

// ---------------------------------------------------------------- editing

TEST_F(ItemLinksTest, MoveIgnoresBadIndexesAndPassBeginGroupToNextKeepsTheGroupLine) {
  TdxBarItemLinks* links = Menu();
  for (const char* c : {"a", "b", "c"}) AddLink(links, NewItem(c));
  // Index 5 is past the end and -1 is before the start. Both calls must leave the order alone and
  // raise nothing.
  links->Move(0, 5);
  links->Move(-1, 0);
  EXPECT_EQ(VisibleCaptions(links), (Names{"a", "b", "c"}));
  // The target is the final index: "a" ends up at position 2 and the two others move up.
  links->Move(0, 2);
  EXPECT_EQ(VisibleCaptions(links), (Names{"b", "c", "a"}));

  // The dragged link began a group: the next one takes it.
  links->GetItem(1)->SetBeginGroup(true);
  links->GetItem(1)->PassBeginGroupToNext();
  // The stored flag is read because GetBeginGroup also looks at the neighbouring links and could
  // hide what was really passed on.
  EXPECT_TRUE(links->GetItem(2)->StoredBeginGroup());
  // The first link leaving: the next one would become first, its group start goes.
  links->GetItem(0)->PassBeginGroupToNext();
  EXPECT_FALSE(links->GetItem(1)->StoredBeginGroup());
}

// ---------------------------------------------------------------- merging

TEST_F(ItemLinksTest, MergingPlacesLinksByMergeOrderAndUnmergeTakesThemOut) {
  TdxBar* target = BarWith({NewItem("t0"), NewItem("t5"), NewItem("t9")});
  // The merge order belongs to the item and not to the link. t0 and s0 keep the default, which has
  // to be equal for both and below 5 for the expected places to hold.
  target->GetItemLinks()->GetItem(1)->GetItem()->SetMergeOrder(5);
  target->GetItemLinks()->GetItem(2)->GetItem()->SetMergeOrder(9);
  TdxBar* source = BarWith({NewItem("s5"), NewItem("s0"), NewItem("skip"), NewItem("s7")});
  TdxBarItemLinks* src = source->GetItemLinks();
  src->GetItem(0)->GetItem()->SetMergeOrder(5);
  // An item of this kind is left out before the event is raised, so "skip" does not appear among
  // the asked captions.
  src->GetItem(2)->GetItem()->SetMergeKind(mkNone);
  src->GetItem(3)->GetItem()->SetMergeOrder(7);
  // The user caption sits on the source link, so finding "seven" in the target shows that the copy
  // carries user values and not just the item.
  src->GetItem(3)->SetUserCaption("seven");
  std::vector<std::string> asked;
  manager_->OnMergeItemLink = [&](TdxBarManager*, TdxBarItemLinks*, TdxBarItemLinks*, TdxBarItemLink* ALink,
                                  TdxBarItemMergeKind&, int32_t& AIndex) {
    asked.push_back(ALink->GetCaption() + "@" + std::to_string(AIndex));
  };
  // Merge marks each copy with the bar set here, and Unmerge later finds the copies by that mark.
  // The bar is cleared right after the merge, so that links added later are not marked as well.
  SetdxBarMergingBar(source);
  target->GetItemLinks()->Merge(src);
  SetdxBarMergingBar(nullptr);
  // s5 after t5 (equal orders: the later link), s0 after t0, s7 after s5.
  EXPECT_EQ(asked, (std::vector<std::string>{"s5@2", "s0@1", "seven@4"}));
  EXPECT_EQ(VisibleCaptions(target->GetItemLinks()), (Names{"t0", "s0", "t5", "s5", "seven", "t9"}));
  EXPECT_EQ(target->GetItemLinks()->GetItem(1)->CreatedByMerging, source);

  target->GetItemLinks()->Unmerge(source);
  EXPECT_EQ(VisibleCaptions(target->GetItemLinks()), (Names{"t0", "t5", "t9"}));
}

TEST_F(ItemLinksTest, TheMergeEventCanMoveOrSkipALink) {
  TdxBar* target = BarWith({NewItem("t0"), NewItem("t1")});
  TdxBar* source = BarWith({NewItem("first"), NewItem("dropped"), NewItem("beyond")});
  manager_->OnMergeItemLink = [&](TdxBarManager*, TdxBarItemLinks*, TdxBarItemLinks*, TdxBarItemLink* ALink,
                                  TdxBarItemMergeKind&, int32_t& AIndex) {
    const std::string c = ALink->GetCaption();
    // The index is passed by reference and the handler's value is the one used. 0 puts the copy in
    // front, while both -1 and 99 lie outside the target, so those links are dropped and not moved
    // to the nearest end.
    if (c == "first") AIndex = 0;
    if (c == "dropped") AIndex = -1;
    if (c == "beyond") AIndex = 99;
  };
  target->GetItemLinks()->Merge(source->GetItemLinks());
  EXPECT_EQ(VisibleCaptions(target->GetItemLinks()), (Names{"first", "t0", "t1"}));
  // Without a bar being merged the copies count as merged by no bar; Unmerge(null) takes every merged link.
  target->GetItemLinks()->GetItem(0)->CreatedByMerging = source;
  target->GetItemLinks()->Unmerge(nullptr);
  EXPECT_EQ(VisibleCaptions(target->GetItemLinks()), (Names{"t0", "t1"}));
}

// ---------------------------------------------------------------- copying

TEST_F(ItemLinksTest, AssignCopiesUserValuesPlacementAndVisibility) {
  TdxBar* from = BarWith({NewItem("a"), NewItem("b")});
  TdxBarItemLink* b = from->GetItemLinks()->GetItem(1);
  b->SetUserCaption("bee");
  b->SetBeginGroup(true);
  b->SetPosition(ipContinuesRow);
  b->SetViewLevels(3);
  b->SetVisible(false);
  // Only the address is copied, so the variable's value plays no part. It has to outlive the links
  // that point at it within this test.
  int data = 0;
  b->Data = &data;
  TdxBar* to = BarWith({NewItem("old")});
  // Assign replaces the contents: the link to "old" is gone and the count is 2, not 3.
  to->GetItemLinks()->Assign(from->GetItemLinks());
  TdxBarItemLinks* links = to->GetItemLinks();
  ASSERT_EQ(links->Count(), 2);
  TdxBarItemLink* copy = links->GetItem(1);
  // The copy refers to the same item. Only the link and its own settings are duplicated, so a
  // change to the item shows in both bars.
  EXPECT_EQ(copy->GetItem(), b->GetItem());
  EXPECT_EQ(copy->GetCaption(), "bee");
  EXPECT_TRUE(copy->StoredBeginGroup());
  EXPECT_EQ(copy->Position(), ipContinuesRow);
  EXPECT_EQ(copy->ViewLevels(), 3);
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->Data, &data);
  EXPECT_EQ(copy->CreatedByMerging, nullptr);
}

// ---------------------------------------------------------------- menu options

TEST_F(ItemLinksTest, MenuOptionsComeFromTheParentMenuUnlessAssigned) {
  TdxBarItemLinks* parent = Menu();
  TTestLinksOwner child(form_.get(), manager_);
  TKindBarControl parentWindow(manager_, "parent", log_, 2);
  TKindBarControl childWindow(manager_, "child", log_, 2);
  // The parent is found through windows and not through the collections. The child's links lead to
  // their window, that one to its parent window, and that one to the parent's links, so each
  // connection set here is needed for the inheritance below.
  parentWindow.SetItemLinks(parent);
  childWindow.SetItemLinks(child.GetItemLinks());
  childWindow.SetParentBarControl(&parentWindow);
  parent->BarControl = &parentWindow;
  child.GetItemLinks()->BarControl = &childWindow;
  TdxBarItemLinks* links = child.GetItemLinks();

  EXPECT_FALSE(links->GetShowDescriptions());
  EXPECT_TRUE(links->GetShowShortCuts());
  EXPECT_EQ(links->GetItemSize(), misNormal);
  parent->ItemOptions()->SetSize(misLarge);
  parent->ItemOptions()->SetShowShortCuts(false);
  EXPECT_EQ(links->GetItemSize(), misLarge);
  EXPECT_FALSE(links->GetShowShortCuts());
  // Setting a value marks it as assigned, and from then on it wins over the parent's. The size was
  // never assigned on the child, so the mask holds a single bit and the size is still inherited.
  links->ItemOptions()->SetShowShortCuts(true);
  EXPECT_TRUE(links->GetShowShortCuts());
  EXPECT_EQ(links->ItemOptions()->AssignedValues(), ItemOptionBit(ioShowShortCuts));

  TdxBarItemOptions copy(nullptr);
  copy.Assign(parent->ItemOptions());
  // Assign copies the mask along with the values. Without it the copy could not tell a size that
  // was chosen from one that is merely the default.
  EXPECT_EQ(copy.AssignedValues(), ItemOptionBit(ioSize) | ItemOptionBit(ioShowShortCuts));
  EXPECT_EQ(copy.Size(), misLarge);
  // The windows are local and are destroyed before the child, while the parent's collection
  // outlives them. Both collections must let go of them here.
  parent->BarControl = nullptr;
  child.GetItemLinks()->BarControl = nullptr;
}

// ---------------------------------------------------------------- styles data

// Kinds the styles data reported, as text: "drawing" or "structure".
std::vector<std::string> KindsOf(const std::vector<TdxBarItemStyleChangeKind>& AKinds) {
  std::vector<std::string> out;
  // Any kind other than sckStructure is reported as "drawing".
  for (TdxBarItemStyleChangeKind k : AKinds) out.push_back(k == sckStructure ? "structure" : "drawing");
  return out;
}

TEST_F(ItemLinksTest, StyleChangesReportOnlyWhatTheSnapshotSawChange) {
  TcxStyle style(nullptr);
  std::vector<TdxBarItemStyleChangeKind> kinds;
  // There are two slots, so 0 and 1 are valid and index 2 in the last row is the first one
  // outside.
  TdxBarItemStylesData data(nullptr, 2);
  data.OnChanged = [&](TdxBarItemStyleChangeKind k) { kinds.push_back(k); };
  struct Case {
    const char* what;
    std::function<void()> change;
    Names expected;
  } cases[] = {
      {"an empty style enters a slot", [&] { data.SetStyle(0, &style); }, {}},
      {"the same style again", [&] { data.SetStyle(0, &style); }, {}},
      {"a colour appears", [&] { style.SetColor(clRed); }, {"drawing"}},
      {"another colour", [&] { style.SetColor(clBlue); }, {"drawing"}},
      {"the same RGB as a system colour",
       [&] {
         style.SetColor(clBtnFace);
         kinds.clear();
         style.SetColor(ColorToRGB(clBtnFace));
       },
       {}},
      {"a text colour appears", [&] { style.SetTextColor(clGreen); }, {"drawing"}},
      {"the font's height", [&] { style.Font()->SetHeight(-20); }, {"structure"}},
      {"the font's colour is no font change", [&] { style.Font()->SetColor(clRed); }, {}},
      {"the font's name", [&] { style.Font()->SetName("DejaVu Serif"); }, {"structure"}},
      {"the font's style", [&] { style.Font()->SetStyle({fsBold}); }, {"structure"}},
      {"the style leaves the slot: everything it had goes", [&] { data.SetStyle(0, nullptr); }, {"structure"}},
      {"an index outside the slots", [&] { data.SetStyle(2, &style); }, {}},
  };
  // The rows build on each other: each change starts from the style and the slots as the previous
  // row left them, so their order must be kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before each change, so that a row sees only its own reports. The system colour row
    // clears once more in the middle, because its first step is only preparation. Its second step
    // sets the same resolved RGB, so nothing visible changes and nothing is reported.
    kinds.clear();
    c.change();
    EXPECT_EQ(KindsOf(kinds), c.expected);
  }
  EXPECT_EQ(data.GetStyle(2), nullptr);
}

TEST_F(ItemLinksTest, UnderTheLockAStructuralChangeWinsAndFiresOnce) {
  TcxStyle style(nullptr);
  std::vector<TdxBarItemStyleChangeKind> kinds;
  TdxBarItemStylesData data(nullptr, 1);
  data.SetStyle(0, &style);
  data.OnChanged = [&](TdxBarItemStyleChangeKind k) { kinds.push_back(k); };
  struct Case {
    const char* what;
    std::function<void()> changes;
    Names expected;
  } cases[] = {
      {"nothing", [] {}, {}},
      {"colours only", [&] { style.SetColor(clRed); style.SetTextColor(clBlue); }, {"drawing"}},
      {"colour, font, colour",
       [&] { style.SetColor(clYellow); style.Font()->SetHeight(-30); style.SetColor(clLime); },
       {"structure"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kinds.clear();
    // The lock is taken twice to show that it nests: the first EndUpdate must stay silent. At the
    // last one the collected changes become one report, "structure" if a font change was among
    // them, even when a colour change came after it.
    data.BeginUpdate();
    data.BeginUpdate();
    c.changes();
    data.EndUpdate();
    EXPECT_TRUE(kinds.empty());  // only the last unlock reports
    data.EndUpdate();
    EXPECT_EQ(KindsOf(kinds), c.expected);
  }
}

TEST_F(ItemLinksTest, AStyleListensWhileAnySlotHoldsItAndAFreedStyleLeavesEverySlot) {
  auto style = std::make_unique<TcxStyle>(nullptr);
  // The font has to differ from the default, because losing it later is what makes the report a
  // structural one.
  style->Font()->SetHeight(-15);
  std::vector<TdxBarItemStyleChangeKind> kinds;
  {
    TdxBarItemStylesData data(nullptr, 2);
    data.OnChanged = [&](TdxBarItemStyleChangeKind k) { kinds.push_back(k); };
    data.SetStyle(0, style.get());
    data.SetStyle(1, style.get());
    // The data registers with a style once, however many slots hold it. Emptying one slot must
    // therefore keep the registration while the other slot still needs it.
    EXPECT_EQ(style->UserCount(), 1);
    data.SetStyle(0, nullptr);
    EXPECT_EQ(style->UserCount(), 1);
    data.SetStyle(0, style.get());
    // The slot changes above may have reported, so the list is emptied to leave only what freeing
    // the style causes.
    kinds.clear();
    // Freed: both slots empty, one structural report for the lost font.
    style.reset();
    EXPECT_EQ(data.GetStyle(0), nullptr);
    EXPECT_EQ(data.GetStyle(1), nullptr);
    EXPECT_EQ(KindsOf(kinds), (Names{"structure"}));
    // Destroying the data with a style in a slot: the style stops hearing of it, no report.
    style = std::make_unique<TcxStyle>(nullptr);
    style->SetColor(clRed);
    data.SetStyle(0, style.get());
    kinds.clear();
  }
  // The data was destroyed at the end of the block while the style lives on. A registration left
  // behind would have the style notify an object that is gone.
  EXPECT_EQ(style->UserCount(), 0);
  EXPECT_TRUE(kinds.empty());
}

// The item's Style is slot 0: a font change gives its links new controls and
// lays their bar windows out again, a colour change repaints.
TEST_F(ItemLinksTest, TheItemStyleSitsInSlotZeroAndItsChangesReachTheControls) {
  // Link 1 is used because its item has a control class. The changes below can only be seen on a
  // link that has a control.
  TdxBarItemLink* link = ShownToolbar()->GetItem(1);
  TdxBarItem* item = link->GetItem();
  const TdxBarCreateItemControlProc installed = dxBarCreateItemControlProc();
  static TLog* made = &log_;
  SetdxBarCreateItemControlProc([](TClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) -> TdxBarItemControl* {
    made->push_back("made");
    return new TRecordingItemControl(AWindow, ALink, "b", *made);
  });
  link->CreateControl();
  TcxStyle style(nullptr);
  item->SetStyle(&style);
  EXPECT_EQ(item->StylesData()->GetStyle(0), &style);
  EXPECT_EQ(item->Style(), &style);
  EXPECT_EQ(item->StylesData()->Count(), item->GetStyleCount());

  log_.clear();
  style.SetColor(clRed);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "b invalidate"), log_.end());
  // A colour does not affect the layout, so the existing control is repainted and must not be
  // replaced.
  EXPECT_EQ(std::find(log_.begin(), log_.end(), "made"), log_.end());
  EXPECT_EQ(item->GetStyleViewParams(0).Color, clRed);

  log_.clear();
  style.Font()->SetHeight(-25);
  // Exactly one new control: the font change reaches the link once, and the window is laid out
  // again with the new control in place.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "made"), 1);
  EXPECT_NE(std::find(log_.begin(), log_.end(), "toolbar rebuild"), log_.end());
  EXPECT_NE(link->Control(), nullptr);

  // While the bar updates are locked the controls stay; the bars are still asked.
  log_.clear();
  // The lock spans the font change, so no new control may be made at the change or when the lock
  // is released.
  manager_->BeginBarsUpdate();
  style.Font()->SetHeight(-26);
  manager_->EndBarsUpdate();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "made"), 0);

  // The style is a local object, so the item has to drop it before the test ends. The user count
  // of 0 shows that it no longer listens, and the colour falls back to clDefault.
  item->SetStyle(nullptr);
  EXPECT_EQ(style.UserCount(), 0);
  EXPECT_EQ(item->GetStyleViewParams(0).Color, clDefault);
  link->DestroyControl();
  SetdxBarCreateItemControlProc(installed);
}

}  // namespace
