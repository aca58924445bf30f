// Merging toolbars: the refusals with their texts and nothing changed, the
// visibility kept across a merge, bars freed while merged or saved, a bar
// made only for merging, the manager's unmerge and re-merge around
// customizing, the MDI child's main menu joining the main form's, and the
// MDI child form keeping its bounds while its bars change.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/item_doubles.h"
#include "tests/ui/bars/mark_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarItems.h"

using namespace bartest;

namespace {

using Names = std::vector<std::string>;

// Bars are built on the manager_ that the base fixture supplies and read back as lists of item
// names, so the result of a merge can be compared as one value, in link order.
class BarMergingTest : public BarManagerFormTest {
protected:
  // Links are added in the order of AItems, which is the order LinkNames reports later. The items
  // and the bar both belong to AManager, so a test can pass a second manager to get a foreign bar.
  // Visibility is set last, once the links are there.
  TdxBar* Bar(TdxBarManager* AManager, const std::string& ACaption, std::initializer_list<const char*> AItems,
              bool AVisible) {
    TdxBar* bar = AManager->Bars()->Add();
    bar->SetCaption(ACaption);
    for (const char* name : AItems) {
      auto* item = new TdxBarItem(AManager->Owner());
      item->SetName(name);
      item->SetBarManager(AManager);
      bar->GetItemLinks()->Add()->SetItem(item);
    }
    bar->SetVisible(AVisible);
    return bar;
  }
  TdxBar* Bar(const std::string& ACaption, std::initializer_list<const char*> AItems, bool AVisible = true) {
    return Bar(manager_, ACaption, AItems, AVisible);
  }
  // A link without an item yields "-" instead of being skipped, so a stray empty link still shows
  // up as a difference.
  static Names LinkNames(TdxBar* ABar) {
    Names v;
    for (int32_t i = 0; i < ABar->GetItemLinks()->Count(); ++i) {
      TdxBarItem* item = ABar->GetItemLinks()->GetItem(i)->GetItem();
      v.push_back(item ? item->Name() : "-");
    }
    return v;
  }
  // Returns the message of the EdxException that AProc raises, or an empty string if it raises
  // none, so a refusal that does not happen shows as a text mismatch. An exception of another type
  // passes through and fails the test.
  static std::string ErrorOf(const std::function<void()>& AProc) {
    try {
      AProc();
    } catch (const EdxException& e) {
      return e.Message();
    }
    return "";
  }
};

TEST_F(BarMergingTest, RefusalsChangeNothing) {
  TdxBar* target = Bar("Main", {"Open"});
  TdxBar* merged = Bar("Child", {"Save"});
  TdxBar* other = Bar("Other", {"Print"});
  TdxBar* host = Bar("Host", {"Copy"});
  // Two separate pairs are needed: Child inside Main, and Other inside Host. They supply a bar
  // that is already merged, a bar that has merges of its own, and a bar merged with somebody else.
  TdxBar::Merge(target, merged, true);
  TdxBar::Merge(host, other, true);
  // The cases run one after another on the same four bars, so each relies on the one before having
  // left the state alone.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"into itself", [&] { target->MergeWith(target); }, "You cannot merge with the specified toolbar"},
      {"nothing", [&] { target->MergeWith(nullptr); }, "You cannot merge with the specified toolbar"},
      {"twice", [&] { target->MergeWith(merged); }, "The 'Child' toolbar is already merged with the 'Main' toolbar"},
      {"into a merged bar", [&] { merged->MergeWith(other); },
       "You cannot merge a toolbar with a toolbar that is already merged"},
      {"a bar with merged bars", [&] { target->MergeWith(host); }, "The 'Host' toolbar has merged toolbars"},
      {"unmerge itself", [&] { target->UnmergeFrom(target); }, "You cannot unmerge the specified toolbar"},
      {"unmerge another's", [&] { target->UnmergeFrom(other); },
       "The 'Other' toolbar is not merged with the 'Main' toolbar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.call), c.text);
    // The whole state is checked after each call, not once at the end, so a change is reported
    // under the case that made it.
    EXPECT_EQ(LinkNames(target), (Names{"Open", "Save"}));
    EXPECT_EQ(target->MergeData()->MergedBars(), std::vector<TdxBar*>{merged});
    EXPECT_EQ(merged->MergeData()->MergedWith, target);
    EXPECT_EQ(host->MergeData()->MergedBars(), std::vector<TdxBar*>{other});
    EXPECT_FALSE(merged->GetVisible());
    EXPECT_TRUE(host->GetVisible());
  }
  // Unmerging what was never merged, or nothing from a bar without merges, does nothing.
  target->UnmergeFrom(host);
  // With null, UnmergeFrom takes all merged bars, and here there are none. The Host call above is
  // ignored because Host is merged with nothing, whereas Other was refused because it is merged
  // with a different bar.
  Bar("Empty", {})->UnmergeFrom(nullptr);
  EXPECT_EQ(LinkNames(target), (Names{"Open", "Save"}));
  EXPECT_TRUE(host->GetVisible());
}

// Merging hides a bar but remembers whether it was visible, and unmerging puts that value back.
// One bar starts visible and one hidden, so simply showing everything on unmerge would fail.
TEST_F(BarMergingTest, UnmergingGivesTheSavedVisibilityBack) {
  TdxBar* target = Bar("Main", {"Open"});
  TdxBar* shown = Bar("Shown", {"Save"}, true);
  TdxBar* hidden = Bar("Hidden", {"Print"}, false);
  target->MergeWith(shown);
  target->MergeWith(hidden);
  EXPECT_EQ(LinkNames(target), (Names{"Open", "Save", "Print"}));
  EXPECT_FALSE(shown->GetVisible());
  target->UnmergeFrom(nullptr);
  EXPECT_EQ(LinkNames(target), Names{"Open"});
  EXPECT_TRUE(target->MergeData()->MergedBars().empty());
  EXPECT_EQ(shown->MergeData()->MergedWith, nullptr);
  EXPECT_TRUE(shown->GetVisible());
  EXPECT_FALSE(hidden->GetVisible());

  // Merged from one bar into another, the first visibility is kept.
  TdxBar* second = Bar("Second", {});
  target->MergeWith(shown);
  // Second takes the bar away from Main without an explicit unmerge. The bar is already hidden at
  // this point, so saving its current state would record false. The value from before the first
  // merge, true, has to survive for the bar to show again below.
  second->MergeWith(shown);
  EXPECT_EQ(LinkNames(target), Names{"Open"});
  EXPECT_EQ(LinkNames(second), Names{"Save"});
  second->UnmergeFrom(shown);
  EXPECT_TRUE(shown->GetVisible());
  // Without restoring, the bar stays hidden.
  TdxBar::Merge(target, shown, true);
  TdxBar::Unmerge(target, shown, false);
  EXPECT_FALSE(shown->GetVisible());
}

// Merged and saved lists refer to bars by pointer, so a bar that is destroyed has to be dropped
// from both, along with the links its merge created.
TEST_F(BarMergingTest, ADestroyedBarLeavesEveryMergedAndSavedList) {
  TdxBar* target = Bar("Main", {"Open"});
  TdxBar* child = Bar("Child", {"Save"});
  TdxBar* kept = Bar("Kept", {"Print"});
  target->MergeWith(child);
  target->MergeWith(kept);
  // Records the two bars now merged, so Child stands in both lists when it is deleted.
  target->SaveMergedBars();
  ASSERT_EQ(target->MergeData()->SavedCount(), 2);
  delete child;
  EXPECT_EQ(target->MergeData()->MergedBars(), std::vector<TdxBar*>{kept});
  EXPECT_EQ(target->MergeData()->SavedCount(), 1);
  // With Child gone the saved list closes up: Kept moves from index 1 to index 0.
  EXPECT_EQ(target->MergeData()->SavedBar(0), kept);
  EXPECT_EQ(LinkNames(target), (Names{"Open", "Print"}));

  // The target going gives the merged bar back its visibility.
  delete target;
  EXPECT_EQ(kept->MergeData()->MergedWith, nullptr);
  EXPECT_TRUE(kept->GetVisible());

  // A manager freed with a bar merged into another manager's bar.
  TForm* childForm = new TForm(nullptr);
  auto* childManager = new TdxBarManager(childForm);
  TdxBar* foreign = Bar(childManager, "Foreign", {"Cut"}, true);
  kept->MergeWith(foreign);
  kept->SaveMergedBars();
  // Kept's own Print link plus the Cut link merged from the other manager's bar.
  EXPECT_EQ(kept->GetItemLinks()->Count(), 2);
  // The form owns childManager, so the manager and its Foreign bar go with it while Foreign is
  // still merged into Kept and saved there.
  delete childForm;
  EXPECT_TRUE(kept->MergeData()->MergedBars().empty());
  EXPECT_EQ(kept->MergeData()->SavedCount(), 0);
  EXPECT_EQ(LinkNames(kept), Names{"Print"});
  // The saved list is empty by now, so restoring must do nothing. An entry left behind would lead
  // it to a freed bar.
  kept->RestoreMergedBars();
  EXPECT_EQ(LinkNames(kept), Names{"Print"});
}

// Shown again, a merged bar's handler frees another merged bar and the
// target: the unmerge goes on with what is left and stops with the target.
TEST_F(BarMergingTest, BarsFreedWhileTheirVisibilityComesBackAreSkipped) {
  TdxBar* target = Bar("Main", {"Open"});
  TdxBar* first = Bar("First", {"Save"});
  TdxBar* second = Bar("Second", {"Print"});
  TdxBar* third = Bar("Third", {"Cut"});
  for (TdxBar* bar : {first, second, third}) target->MergeWith(bar);
  // Called in the middle of the unmerge, at the moment Third becomes visible again. It frees
  // Second, which was merged into the same target, so the unmerge cannot rely on a list of bars it
  // took at the start.
  manager_->OnBarVisibleChange = [&](TdxBarManager*, TdxBar* ABar) {
    if (ABar == third && ABar->GetVisible()) delete second;
  };
  target->UnmergeFrom(nullptr);
  // Four bars were made and Second was freed, which leaves Main, First and Third.
  EXPECT_EQ(manager_->Bars()->Count(), 3);
  EXPECT_TRUE(first->GetVisible());
  EXPECT_TRUE(third->GetVisible());
  EXPECT_EQ(LinkNames(target), Names{"Open"});

  // The first handler is still installed during these merges. Its GetVisible() test keeps it from
  // deleting Second a second time when Third gets hidden.
  for (TdxBar* bar : {first, third}) target->MergeWith(bar);
  manager_->OnBarVisibleChange = [&](TdxBarManager*, TdxBar* ABar) {
    // This time the bar that holds the merges is freed while the manager is still unmerging it, so
    // nothing may touch the target after the handler returns.
    if (ABar == third && ABar->GetVisible()) delete target;
  };
  manager_->UnmergeBars(nullptr, false);
  // The handler captures this test's local pointers by reference, so it has to be removed before
  // they go out of scope and the fixture is torn down.
  manager_->OnBarVisibleChange = nullptr;
  EXPECT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_EQ(first->MergeData()->MergedWith, nullptr);
  // First is out of the merge and visible although its target was freed midway.
  EXPECT_TRUE(first->GetVisible());
}

// A bar with CreatedForMerge set has served its purpose when its last merged bar leaves. It is
// then freed, or only hidden if RestoredWhileMerged is set as well.
TEST_F(BarMergingTest, ABarMadeForMergingGoesOrHidesWhenEmptied) {
  TdxBar* source = Bar("Source", {"Open"});
  TdxBar* holder = Bar("Holder", {});
  holder->MergeData()->CreatedForMerge = true;
  holder->MergeWith(source);
  holder->UnmergeFrom(source);
  // Source and Holder made two bars. Holder was freed inside UnmergeFrom, so its pointer must not
  // be used from here on.
  EXPECT_EQ(manager_->Bars()->Count(), 1);
  EXPECT_TRUE(source->GetVisible());

  TdxBar* kept = Bar("Kept", {});
  kept->MergeData()->CreatedForMerge = true;
  kept->RestoredWhileMerged = true;
  kept->MergeWith(source);
  kept->UnmergeFrom(nullptr);
  // Still Source and Kept: RestoredWhileMerged turned the freeing into hiding.
  EXPECT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_FALSE(kept->GetVisible());
  EXPECT_TRUE(kept->Hidden());
  EXPECT_TRUE(kept->MergeData()->SavedVisibility);
}

TEST_F(BarMergingTest, TheManagerUnmergesAroundCustomizingAndMergesAgain) {
  TdxBar* target = Bar("Main", {"Open"});
  TdxBar* child = Bar("Child", {"Save"}, true);
  target->MergeWith(child);
  // With true the merged bars are saved before they are unmerged, so RestoreMergedBars can merge
  // them again. Until then the child is an ordinary visible bar.
  manager_->UnmergeBars(nullptr, true);
  EXPECT_EQ(LinkNames(target), Names{"Open"});
  EXPECT_TRUE(child->GetVisible());
  EXPECT_EQ(target->MergeData()->SavedCount(), 1);
  // Restoring uses up the saved list: its count goes from 1 to 0, and the child is hidden again as
  // in any merge.
  manager_->RestoreMergedBars();
  EXPECT_EQ(LinkNames(target), (Names{"Open", "Save"}));
  EXPECT_FALSE(child->GetVisible());
  EXPECT_EQ(target->MergeData()->SavedCount(), 0);
  // Unmerged for good: visibility back at once, nothing saved.
  manager_->UnmergeBars(nullptr, false);
  EXPECT_TRUE(child->GetVisible());
  manager_->RestoreMergedBars();
  EXPECT_EQ(LinkNames(target), Names{"Open"});

  // Only the bars of the manager named go.
  TForm childForm(nullptr);
  auto* childManager = new TdxBarManager(&childForm);
  TdxBar* foreign = Bar(childManager, "Foreign", {"Cut"}, true);
  target->MergeWith(child);
  target->MergeWith(foreign);
  // The target belongs to manager_, but the argument selects by the merged bar's manager: Foreign
  // leaves, while Child, a bar of manager_ itself, stays merged.
  manager_->UnmergeBars(childManager, false);
  EXPECT_EQ(target->MergeData()->MergedBars(), std::vector<TdxBar*>{child});
  EXPECT_TRUE(foreign->GetVisible());
}

// ---------------------------------------------------------------- MDI

class MdiMenuMergeTest : public BarMergingTest {
protected:
  // Each form's manager gets a main menu with one item, so the link counts in the tests are easy
  // to follow. Nothing is merged yet: that happens when a test calls ActiveMdiChildChanged, which
  // leaves room to set handlers first.
  void SetUp() override {
    BarMergingTest::SetUp();
    mainMenu_ = Bar("Main Menu", {"File"});
    mainMenu_->SetIsMainMenu(true);
    child_ = std::make_unique<TActiveChildDouble>();
    childManager_ = new TdxBarManager(child_.get());
    childMenu_ = Bar(childManager_, "Child Menu", {"Window"}, true);
    childMenu_->SetIsMainMenu(true);
  }
  void TearDown() override {
    // The child form goes first, with its manager and menu, so a menu that is still merged leaves
    // the main menu while the main manager exists.
    child_.reset();
    BarMergingTest::TearDown();
  }
  // The main menu's links that came from the child's menu.
  int32_t MergedLinks() {
    int32_t n = 0;
    // CreatedByMerging holds the bar a link came from, which tells merged links from the main
    // menu's own and from the system menu's.
    for (int32_t i = 0; i < mainMenu_->GetItemLinks()->Count(); ++i)
      n += mainMenu_->GetItemLinks()->GetItem(i)->CreatedByMerging == childMenu_;
    return n;
  }
  // The window state is changed before the manager is notified, because ActiveMdiChildChanged
  // merges or unmerges according to that state.
  void Maximized(bool AValue) {
    win::ShowWindow(child_->Handle(), AValue ? win::SW_MAXIMIZE : win::SW_RESTORE);
    manager_->ActiveMdiChildChanged();
  }
  TdxBar* mainMenu_ = nullptr;
  std::unique_ptr<TActiveChildDouble> child_;
  TdxBarManager* childManager_ = nullptr;
  TdxBar* childMenu_ = nullptr;
};

TEST_F(MdiMenuMergeTest, AMaximizedChildsMenuJoinsTheMainMenu) {
  manager_->ActiveMdiChildChanged();
  // The maximized child's system menu, File and the merged link.
  EXPECT_TRUE(manager_->HasSystemMenuItems());
  EXPECT_EQ(mainMenu_->GetItemLinks()->Count(), 3);
  EXPECT_EQ(MergedLinks(), 1);
  EXPECT_EQ(childMenu_->MergeData()->MergedWith, mainMenu_);
  EXPECT_FALSE(childMenu_->GetVisible());
  Maximized(false);
  // Both additions are gone, the merged link and the child's system menu, and only the menu's own
  // link is left.
  EXPECT_EQ(LinkNames(mainMenu_), Names{"File"});
  EXPECT_TRUE(mainMenu_->MergeData()->MergedBars().empty());
  EXPECT_TRUE(childMenu_->GetVisible());
  Maximized(true);
  EXPECT_EQ(MergedLinks(), 1);
  EXPECT_FALSE(childMenu_->GetVisible());
}

TEST_F(MdiMenuMergeTest, OnMenuMergeMergesTheLinksTheBarsAreRecordedAllTheSame) {
  Names log;
  // With a handler assigned, merging the links is left to it. This one only logs, so no link
  // arrives, yet the manager still records the bars as merged and hides the child's menu. The log
  // also fixes the order: the handler runs before the menu is hidden on a merge, and before it is
  // shown again on an unmerge.
  manager_->OnMenuMerge = [&](TdxBarManager*, TdxBarManager* AChild, bool AMerge) {
    log.push_back(std::string(AMerge ? "merge " : "unmerge ") + (AChild == childManager_ ? "child" : "?") +
                  (childMenu_->GetVisible() ? " shown" : " hidden"));
  };
  manager_->ActiveMdiChildChanged();
  EXPECT_EQ(log, Names{"merge child shown"});
  EXPECT_EQ(MergedLinks(), 0);
  EXPECT_EQ(mainMenu_->MergeData()->MergedBars(), std::vector<TdxBar*>{childMenu_});
  EXPECT_FALSE(childMenu_->GetVisible());
  Maximized(false);
  EXPECT_EQ(log, (Names{"merge child shown", "unmerge child hidden"}));
  EXPECT_TRUE(childMenu_->GetVisible());
  EXPECT_EQ(childMenu_->MergeData()->MergedWith, nullptr);
}

TEST_F(MdiMenuMergeTest, TheChildFormKeepsItsBoundsWhileItsBarChanges) {
  TdxBar* bar = Bar(childManager_, "Tools", {}, false);
  // The slot's lambda captures nothing, so the handle sits in a static that it can read.
  static win::HWND mdiChild;
  mdiChild = child_->Handle();
  dxBarManagerSlots().MdiChildFormOfManager = [](TdxBarManager*) { return mdiChild; };
  const TRect recorded(1, 2, 30, 40);
  // Makes the form's BoundsRect differ from the real bounds of its window. The assertion below
  // ensures they do differ, as otherwise the test could not tell which of the two the handler saw.
  child_->RecordBounds(recorded);
  const TRect window = child_->WindowBounds();
  ASSERT_NE(window, recorded);
  TRect seen;
  // Samples the bounds in the middle of the change. At that moment the form must report its
  // window's bounds, and once the call is over the recorded ones again.
  childManager_->OnBarVisibleChange = [&](TdxBarManager*, TdxBar*) { seen = child_->BoundsRect(); };
  bar->SetVisibleKeepingFormBounds(true);
  // Clearing the slot keeps it from affecting other tests and also sets up the last case, where no
  // MDI child form is reported and the handler sees the recorded bounds.
  dxBarManagerSlots().MdiChildFormOfManager = nullptr;
  EXPECT_EQ(seen, window);
  EXPECT_EQ(child_->BoundsRect(), recorded);
  EXPECT_EQ(child_->WindowBounds(), window);
  // Outside an MDI child the bar is shown or hidden as it is.
  bar->SetVisibleKeepingFormBounds(false);
  EXPECT_EQ(seen, recorded);
}

}  // namespace
