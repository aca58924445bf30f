// The toolbar item driven headless with recording item controls and bar
// windows: the caption's hint rule, the three click layers, actions,
// categories, availability, the notices to the item controls, destruction
// and the design-time answers.
#include "ui/bars/manager/dxBarItems.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/classes/filer.h"
#include "platform/classes/lists.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/forms.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarScreenTip.h"
#include "ui/lookandfeel/cxStyles.h"

using namespace bartest;

namespace {

// Fixture for the item tests. Items are created on the base fixture's form, and recording controls
// and windows write into one shared log, so a test can check the order of notices across several
// of them.
class BarItemTest : public BarManagerFormTest {
protected:
  // The Application is shared by the tests, and a test's OnException handler captures that test's
  // locals by reference. It is cleared before the base tears the form down, so nothing raised
  // there can reach a dead vector.
  void TearDown() override {
    Application->OnException = nullptr;
    BarManagerFormTest::TearDown();
  }
  template <class T = TdxBarItem>
  T* NewItem(const std::string& AName = {}) {
    // The form owns the item, so a test deletes it only when its destruction is the subject.
    auto* item = new T(form_.get());
    if (!AName.empty()) item->SetName(AName);
    return item;
  }
  // The link owns the control.
  TRecordingItemControl* ControlFor(TdxBarItemLink* ALink, TCustomdxBarControl* AWindow, const std::string& AName) {
    return new TRecordingItemControl(AWindow, ALink, AName, log_);
  }

  // Passed to each control from ControlFor and each TKindBarControl. Tests clear it before the
  // step they check, because creating and attaching windows may write to it as well.
  TLog log_;
};

// ---------------------------------------------------------------- construction

TEST_F(BarItemTest, ANewItemTakesTheManagerOfItsFormAndTheDefaultsOfItsClass) {
  TdxBarItem* item = NewItem();
  EXPECT_EQ(item->BarManager(), manager_);
  EXPECT_EQ(manager_->GetItem(manager_->GetItemCount() - 1), item);
  EXPECT_EQ(item->Category(), -1);
  EXPECT_EQ(item->ImageIndex(), -1);
  EXPECT_EQ(item->LargeImageIndex(), -1);
  EXPECT_EQ(item->Visible(), ivAlways);
  EXPECT_EQ(item->LoadedVisible(), ivAlways);
  EXPECT_EQ(item->GlyphLayout(), glTop);
  EXPECT_EQ(item->MergeKind(), mkAdd);
  EXPECT_TRUE(item->Enabled());
  EXPECT_TRUE(item->CanSelect);
  EXPECT_FALSE(item->HasParent());  // a parent only while it has a category
  item->SetCategory(0);
  EXPECT_TRUE(item->HasParent());
  EXPECT_EQ(item->GetParentComponent(), manager_);

  // NewItem<T>() is called while the table is built, so each row holds a live item of a different
  // class. The large button shares its caption with the plain button.
  struct Case {
    TdxBarItem* item;
    const char* caption;
  } cases[] = {
      {NewItem<TdxBarItem>(), "New Item"},
      {NewItem<TdxBarButton>(), "New Button"},
      {NewItem<TdxBarLargeButton>(), "New Button"},
      {NewItem<TdxBarSeparator>(), "New Separator"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.item->GetDefaultCaption(), c.caption) << c.item->ClassName();
}

// ---------------------------------------------------------------- caption and hint

TEST_F(BarItemTest, TheHintFollowsTheCaptionWhileItWasTakenFromIt) {
  // The part of the hint before '|' is compared with the old caption after '&' and '...' are
  // dropped. In row two "&Open..." gives "Open", which matches, so it becomes "Save" and "|Long
  // text" stays. In row three "Other" does not match and the hint is kept. In row one both are
  // empty, which counts as a match.
  struct Case {
    const char* oldCaption;
    const char* hint;
    const char* newCaption;
    const char* expected;
  } cases[] = {
      {"", "", "&Open...", "Open"},
      {"&Open...", "Open|Long text", "&Save...", "Save|Long text"},
      {"&Open...", "Other", "&Save...", "Other"},
      {"&Open...", "Other|Long text", "&Save...", "Other|Long text"},
      {"Fit", "Fit", "&Actual Size", "Actual Size"},
  };
  for (const Case& c : cases) {
    TdxBarItem* item = NewItem();
    item->SetCaption(c.oldCaption);
    // Set after the old caption on purpose: on a new item the caption change fills the empty hint,
    // and this call then replaces it with the hint of the row.
    item->SetHint(c.hint);
    item->SetCaption(c.newCaption);
    EXPECT_EQ(item->Hint(), c.expected) << c.oldCaption << " -> " << c.newCaption << " with hint " << c.hint;
    EXPECT_EQ(item->Caption(), c.newCaption);
  }
}

TEST_F(BarItemTest, TheCleanCaptionDropsOnlyTheFirstAmpersandAndEllipsis) {
  TdxBarItem* item = NewItem();
  // In "A&&B......" one of the two ampersands goes and three of the six dots go, which leaves
  // "A&B...". A doubled ampersand therefore comes out as a literal one.
  struct Case {
    const char* caption;
    const char* clean;
  } cases[] = {{"&Open...", "Open"}, {"A&&B......", "A&B..."}, {"Plain", "Plain"}, {"", ""}};
  for (const Case& c : cases) {
    item->SetCaption(c.caption);
    EXPECT_EQ(item->GetCleanCaption(), c.clean) << c.caption;
  }
}

TEST_F(BarItemTest, ACaptionReadWhileLoadingLeavesTheHint) {
  TdxBarItem* item = NewItem();
  // Outside loading the same caption on a new item would set the hint to "Open". While loading,
  // the hint must stay as it is, since the stream carries its own value for it.
  manager_->SetLoading(true);
  item->SetCaption("&Open...");
  manager_->SetLoading(false);
  EXPECT_EQ(item->Caption(), "&Open...");
  EXPECT_EQ(item->Hint(), "");
}

// ---------------------------------------------------------------- clicks

TEST_F(BarItemTest, AClickTellsTheManagerFirstAndADisabledItemIgnoresEveryWayIn) {
  auto* item = NewItem<TdxBarItem>("item");
  item->SetShortCut(Ctrl('O'));
  TLog log;
  // Both handlers write to one local log, so the expected list proves the order: for each click
  // the manager's entry stands before the item's.
  manager_->OnClickItem = [&](TdxBarManager*, TdxBarItem* clicked) { log.push_back("manager " + clicked->Name()); };
  item->OnClick = [&](TObject* sender) { log.push_back("click " + static_cast<TComponent*>(sender)->Name()); };
  item->Click();
  item->PerformClick();
  // DispatchShortCut returns whether the item took the key. Ctrl+O matches and clicks, Ctrl+P
  // returns false and adds nothing. Three successful ways in with two entries each make the six
  // expected entries.
  EXPECT_TRUE(item->DispatchShortCut(Ctrl('O')));
  EXPECT_FALSE(item->DispatchShortCut(Ctrl('P')));
  EXPECT_EQ(log, (TLog{"manager item", "click item", "manager item", "click item", "manager item", "click item"}));

  log.clear();
  item->SetEnabled(false);
  item->Click();
  item->PerformClick();
  // A disabled item also refuses its own shortcut: the result is false, so the caller can see that
  // the key was not used.
  EXPECT_FALSE(item->DispatchShortCut(Ctrl('O')));
  EXPECT_TRUE(log.empty());
}

TEST_F(BarItemTest, WhatAClickRaisesGoesToTheApplicationWithTheItemAsSender) {
  auto* item = NewItem<TdxBarItem>("item");
  std::vector<std::pair<TObject*, std::string>> reported;
  // Copies the message out during the call, because the exception object does not outlive its
  // handling. The sender is kept as a pointer for the comparison below.
  Application->OnException = [&](TObject* sender, Exception& e) { reported.emplace_back(sender, e.Message()); };
  item->OnClick = [](TObject*) { throw EdxException("from OnClick"); };
  EXPECT_NO_THROW(item->Click());
  EXPECT_NO_THROW(item->PerformClick());
  // The manager is told before OnClick runs, so an exception here ends the click: it is reported
  // once and the item's own handler is skipped, which is what the clicked flag shows.
  manager_->OnClickItem = [](TdxBarManager*, TdxBarItem*) { throw Exception("from the manager"); };
  bool clicked = false;
  item->OnClick = [&](TObject*) { clicked = true; };
  EXPECT_NO_THROW(item->Click());
  EXPECT_FALSE(clicked);
  // Two reports come from the throwing OnClick, one for Click and one for PerformClick, and the
  // third from the manager's handler. An ASSERT is used because the entries are indexed next.
  ASSERT_EQ(reported.size(), 3u);
  EXPECT_EQ(reported[0], std::make_pair(static_cast<TObject*>(item), std::string("from OnClick")));
  EXPECT_EQ(reported[1].second, "from OnClick");
  EXPECT_EQ(reported[2], std::make_pair(static_cast<TObject*>(item), std::string("from the manager")));
}

TEST_F(BarItemTest, AnItemFreedByItsOwnClickIsNotTouchedAgain) {
  int destroyed = 0;
  auto* item = new TCountedItem(form_.get(), destroyed);
  // Two links to the same item, so its destruction in the middle of the click also has links to
  // remove.
  BarWith({item, item});
  // Captures the pointer by value. After the delete, Click must return without reading the item
  // again, and the count of one shows that it was destroyed exactly once.
  item->OnClick = [item](TObject*) { delete item; };
  item->Click();
  EXPECT_EQ(destroyed, 1);

  // Freed by the manager's notice: DoClick no longer runs.
  auto* second = new TCountedItem(form_.get(), destroyed);
  bool clicked = false;
  second->OnClick = [&](TObject*) { clicked = true; };
  // Frees the item one layer earlier, between the manager's notice and the item's own handler. The
  // click has to notice this before it goes on to OnClick.
  manager_->OnClickItem = [](TdxBarManager*, TdxBarItem* i) { delete i; };
  second->PerformClick();
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(clicked);
}

// ---------------------------------------------------------------- actions

TEST_F(BarItemTest, AnOnClickThatIsTheActionsOwnHandlerRunsTheActionWithTheItemAsTarget) {
  auto* action = new TAction(form_.get());
  TLog log;
  TdxBarItem* item = NewItem("item");
  // Tells the two routes apart. Run through the action, the sender is the action and
  // ActionComponent is the item; a direct call of the copied handler would pass the item as sender
  // and log "other".
  action->OnExecute = [&, item](TObject* sender) {
    log.push_back(sender == action ? "action" : "other");
    if (action->ActionComponent() == item) log.push_back("target item");
  };
  item->SetAction(action);
  ASSERT_TRUE(SameEventCode(item->OnClick, action->OnExecute));  // copied by the action change
  item->Click();
  EXPECT_EQ(log, (TLog{"action", "target item"}));
  // The target is set only for the length of the execution, so a later execution from elsewhere
  // does not find this item in it.
  EXPECT_EQ(action->ActionComponent(), nullptr);

  // A handler of its own runs instead of the action.
  log.clear();
  // This handler no longer has the same code as the action's OnExecute, so the click calls it
  // directly with the item as sender, although the action is still assigned.
  item->OnClick = [&](TObject* sender) { log.push_back(sender == item ? "own" : "other"); };
  item->Click();
  EXPECT_EQ(log, TLog{"own"});
}

TEST_F(BarItemTest, ActionsFreedDuringTheirExecutionAreLeftAlone) {
  TAction* action = new TAction(form_.get());
  TdxBarItem* item = NewItem();
  // Captures the local pointer by reference, so the handler can null it after the delete. The copy
  // held in the item's OnClick refers to the same variable and sees null as well.
  action->OnExecute = [&action](TObject*) {
    delete action;
    action = nullptr;
  };
  item->SetAction(action);
  item->Click();
  EXPECT_EQ(action, nullptr);
  EXPECT_EQ(item->Action(), nullptr);
  // The second run does delete on a null pointer, which has no effect.
  item->Click();  // the handler copied from the action now runs as the item's own

  auto* second = new TAction(form_.get());
  int destroyed = 0;
  auto* doomed = new TCountedItem(form_.get(), destroyed);
  // The reverse case: the item dies while its action executes. The action survives and must drop
  // the item as its target, or ActionComponent would dangle.
  second->OnExecute = [doomed](TObject*) { delete doomed; };
  doomed->SetAction(second);
  doomed->Click();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(second->ActionComponent(), nullptr);
}

TEST_F(BarItemTest, CheckDefaultsCopyOnlyWhereTheItemStillHasItsDefault) {
  // Each value set here differs from the default of a new item, so a copied value can be told from
  // one that was left alone.
  auto* action = new TAction(form_.get());
  action->SetCaption("&Theirs");
  action->SetChecked(true);
  action->SetEnabled(false);
  action->SetHelpContext(12);
  action->SetHint("Their hint");
  action->SetImageIndex(4);
  action->SetShortCut(Ctrl('T'));
  action->SetVisible(false);
  action->OnExecute = [](TObject*) {};

  auto* fresh = NewItem<TdxBarButton>();
  // Down is taken from Checked only by a button that can be checked. The second button below has
  // no such style and stays up under the same action.
  fresh->SetButtonStyle(bsChecked);
  // Called directly with check defaults on, without SetAction, so values are copied once and no
  // link to the action remains.
  fresh->ActionChange(action, true);
  EXPECT_EQ(fresh->Caption(), "&Theirs");
  // Copying "&Theirs" into an empty caption would by the hint rule give the hint "Theirs", which
  // would then no longer be a default and would block the action's own hint.
  EXPECT_EQ(fresh->Hint(), "Their hint");  // the caption did not carry the hint along
  EXPECT_TRUE(fresh->Down());
  EXPECT_FALSE(fresh->Enabled());
  EXPECT_EQ(fresh->HelpContext(), 12);
  EXPECT_EQ(fresh->ImageIndex(), 4);
  EXPECT_EQ(fresh->ShortCut(), Ctrl('T'));
  // An action knows only visible or not, and its false becomes ivNever rather than
  // ivInCustomizing.
  EXPECT_EQ(fresh->Visible(), ivNever);
  EXPECT_TRUE(SameEventCode(fresh->OnClick, action->OnExecute));

  auto* own = NewItem<TdxBarButton>();
  own->SetCaption("Mine");
  own->SetHint("My hint");
  own->SetHelpContext(3);
  own->SetImageIndex(1);
  own->SetShortCut(Ctrl('M'));
  // Neither ivAlways nor the ivNever that the action would bring, so the check below shows that
  // the item's value was kept.
  own->SetVisible(ivInCustomizing);
  own->SetEnabled(false);
  bool mine = false;
  own->OnClick = [&](TObject*) { mine = true; };
  own->ActionChange(action, true);
  EXPECT_EQ(own->Caption(), "Mine");
  EXPECT_EQ(own->Hint(), "My hint");
  EXPECT_EQ(own->HelpContext(), 3);
  EXPECT_EQ(own->ImageIndex(), 1);
  EXPECT_EQ(own->ShortCut(), Ctrl('M'));
  EXPECT_EQ(own->Visible(), ivInCustomizing);
  EXPECT_FALSE(own->Down());  // the button is not checkable
  // Runs the handler to show which one is installed: only the item's own sets the flag, the
  // action's does nothing.
  own->OnClick(nullptr);
  EXPECT_TRUE(mine);

  // Without check defaults every value is copied, and a later change of the action follows.
  own->SetAction(action);
  EXPECT_EQ(own->Caption(), "&Theirs");
  action->SetCaption("Changed");
  EXPECT_EQ(own->Caption(), "Changed");
  EXPECT_TRUE(own->ActionLink()->IsCaptionLinked());
  own->SetCaption("Again mine");
  // A caption that differs from the action's breaks the link for this property. From then on the
  // caption must be stored with the item, since it can no longer be taken from the action.
  EXPECT_FALSE(own->ActionLink()->IsCaptionLinked());
  EXPECT_TRUE(own->IsCaptionStored());
}

TEST_F(BarItemTest, CopyingToAnActionAndFromAnItemTakesTheListedValues) {
  auto* button = NewItem<TdxBarButton>();
  button->SetButtonStyle(bsChecked);
  button->SetDown(true);
  button->SetCaption("&Fit");
  button->SetHint("Fit|Fit to the window");
  button->SetHelpContext(9);
  button->SetImageIndex(6);
  button->SetShortCut(Ctrl('0'));
  button->SetVisible(ivNever);
  button->OnClick = [](TObject*) {};
  // Has no owner and lives on the stack. AssignTo only copies values into it and does not tie the
  // button to it.
  TAction action(nullptr);
  button->AssignTo(&action);
  EXPECT_EQ(action.Caption(), "&Fit");
  EXPECT_TRUE(action.Checked());
  EXPECT_EQ(action.Hint(), "Fit|Fit to the window");
  EXPECT_EQ(action.HelpContext(), 9);
  EXPECT_EQ(action.ImageIndex(), 6);
  EXPECT_EQ(action.ShortCut(), Ctrl('0'));
  EXPECT_FALSE(action.Visible());
  EXPECT_TRUE(SameEventCode(action.OnExecute, button->OnClick));
  button->SetVisible(ivInCustomizing);
  button->AssignTo(&action);
  // The false is the one left by the ivNever copy above.
  EXPECT_FALSE(action.Visible());  // ivInCustomizing leaves it

  // Category 0 exists already, so "View" gets index 1. Without it SetCategory(1) would be ignored
  // and the copy's category would prove nothing.
  manager_->Categories()->Add("View");
  button->SetCategory(1);
  button->SetMergeOrder(-4);
  // A negative order reads back as 0. The 5 set afterwards is the value that Assign has to carry
  // over.
  EXPECT_EQ(button->MergeOrder(), 0);
  button->SetMergeOrder(5);
  TdxBarItem* copy = NewItem();
  copy->Assign(button);
  EXPECT_EQ(copy->Caption(), "&Fit");
  EXPECT_EQ(copy->Category(), 1);
  EXPECT_EQ(copy->Hint(), "Fit|Fit to the window");
  EXPECT_EQ(copy->ImageIndex(), 6);
  EXPECT_EQ(copy->MergeOrder(), 5);
  EXPECT_EQ(copy->ShortCut(), Ctrl('0'));
  EXPECT_EQ(copy->Visible(), ivInCustomizing);
}

TEST_F(BarItemTest, StyleAndScreenTipAreStreamedReferencesThatAFreedComponentLeaves) {
  const char* kForm = R"(object Form1: TForm
  object Tips: TdxBarScreenTipRepository
    object Tip: TdxBarScreenTip
    end
  end
  object Look: TcxStyle
  end
  object M: TdxBarManager
    object Styled: TdxBarButton
      Category = 0
      Style = Look
      ScreenTip = Tip
    end
    object Plain: TdxBarButton
      Category = 0
    end
  end
end
)";
  // A separate form read from the text, with its own manager. The names are looked up here and not
  // on the fixture's form.
  TForm form(nullptr);
  ReadComponentText(kForm, &form);
  auto* styled = dynamic_cast<TdxBarItem*>(form.FindComponent("Styled"));
  auto* plain = dynamic_cast<TdxBarItem*>(form.FindComponent("Plain"));
  auto* tip = dynamic_cast<TdxBarScreenTip*>(form.FindComponent("Tip"));
  auto* look = dynamic_cast<TcxStyle*>(form.FindComponent("Look"));
  // The pointers are dereferenced from here on, so a failed read must end the test instead of
  // crashing it.
  ASSERT_TRUE(styled && plain && tip && look);
  EXPECT_EQ(styled->ScreenTip(), tip);
  EXPECT_EQ(styled->Style(), look);
  EXPECT_EQ(plain->ScreenTip(), nullptr);  // the defaults: none
  EXPECT_EQ(plain->Style(), nullptr);

  // Written back only where set.
  const std::string text = WriteComponentText(styled), plainText = WriteComponentText(plain);
  EXPECT_NE(text.find("ScreenTip = "), std::string::npos) << text;
  EXPECT_NE(text.find("Style = "), std::string::npos) << text;
  EXPECT_EQ(plainText.find("ScreenTip"), std::string::npos) << plainText;
  EXPECT_EQ(plainText.find("Style"), std::string::npos) << plainText;

  // The view params carry exactly what the style has assigned.
  look->SetColor(clRed);
  look->Font()->SetSize(14);
  TcxStyleViewParams params = styled->GetStyleViewParams(0);
  EXPECT_EQ(params.Color, clRed);
  EXPECT_EQ(params.Font, look->Font());
  EXPECT_EQ(params.TextColor, clDefault);
  EXPECT_EQ(params.Bitmap, nullptr);
  // Two ways to get no values: an item without a style, and an index other than 0 on an item that
  // has one.
  for (const TcxStyleViewParams& none : {plain->GetStyleViewParams(0), styled->GetStyleViewParams(1)}) {
    EXPECT_EQ(none.Color, clDefault);
    EXPECT_EQ(none.Font, nullptr);
  }

  // Assign takes both; freeing them clears every reference.
  plain->Assign(styled);
  EXPECT_EQ(plain->ScreenTip(), tip);
  EXPECT_EQ(plain->Style(), look);
  // Both items refer to the same tip and style by now, so each freed component has to clear two
  // references.
  delete tip;
  delete look;
  for (TdxBarItem* item : {styled, plain}) {
    EXPECT_EQ(item->ScreenTip(), nullptr) << item->Name();
    EXPECT_EQ(item->Style(), nullptr) << item->Name();
  }
}

// ---------------------------------------------------------------- categories and availability

TEST_F(BarItemTest, ACategoryMoveLeavesTheItemBehindTheLastItemOfItsNewCategory) {
  manager_->Categories()->Add("B");
  manager_->Categories()->Add("C");
  // Joins the one-letter names in the manager's item order, so a move shows as a changed string.
  // New items have category -1 and are appended, which gives "abcd" at the start.
  auto order = [&] {
    std::string s;
    for (int32_t i = 0; i < manager_->GetItemCount(); ++i) s += manager_->GetItem(i)->Name();
    return s;
  };
  TdxBarItem* a = NewItem("a");
  TdxBarItem* b = NewItem("b");
  TdxBarItem* c = NewItem("c");
  TdxBarItem* d = NewItem("d");
  // The first item of a category stays where it is.
  a->SetCategory(0);
  b->SetCategory(1);
  EXPECT_EQ(order(), "abcd");
  // The last item of A (a) stands before c: c goes right after it.
  c->SetCategory(0);
  EXPECT_EQ(order(), "acbd");
  d->SetCategory(1);
  EXPECT_EQ(order(), "acbd");  // b, the last of B, stands before d already, right before it
  // The last item of B (d) stands after a: a takes d's place and the others move up.
  a->SetCategory(1);
  EXPECT_EQ(order(), "cbda");
  // The last item of A (c) stands before d: d goes right after it.
  d->SetCategory(0);
  EXPECT_EQ(order(), "cdba");
  // C has no items: the item stays where it is.
  b->SetCategory(2);
  EXPECT_EQ(order(), "cdba");
  EXPECT_EQ(b->Category(), 2);
  // A category the manager does not have is ignored.
  c->SetCategory(3);
  c->SetCategory(-2);
  EXPECT_EQ(c->Category(), 0);
  EXPECT_EQ(order(), "cdba");
}

TEST_F(BarItemTest, AvailabilityFollowsVisibleAndTheDesigner) {
  // Stands for an item class that reports itself unavailable, so that IsItemAvailable can be
  // checked apart from Visible.
  class TUnavailable : public TdxBarItem {
  public:
    using TdxBarItem::TdxBarItem;
    bool IsAvailable() const override { return false; }
  };
  // With ivAlways the item shows if it is available or a designer is at work. ivInCustomizing
  // without a designer hides even an available item, and ivNever hides it in both cases.
  struct Case {
    TdxBarItemVisible visible;
    bool available;
    bool designing;
    bool expected;
  } cases[] = {
      {ivAlways, true, false, true},         {ivAlways, false, false, false},
      {ivAlways, false, true, true},         {ivInCustomizing, true, false, false},
      {ivInCustomizing, true, true, true},   {ivNever, true, true, false},
  };
  for (const Case& c : cases) {
    TdxBarItem* item = c.available ? NewItem() : NewItem<TUnavailable>();
    item->SetVisible(c.visible);
    manager_->SetDesigning(c.designing, false);
    EXPECT_EQ(item->IsItemAvailable(), c.expected)
        << int(c.visible) << " available " << c.available << " designing " << c.designing;
    // Switched off again so that the next row's item is created outside design mode.
    manager_->SetDesigning(false, false);
  }
}

TEST_F(BarItemTest, VisibleReadWhileLoadingWaitsAndAChangeReevaluatesInsideABarsUpdate) {
  TdxBarItem* item = NewItem();
  TdxBar* bar = BarWith({item});
  manager_->SetLoading(true);
  // While loading, the value goes to LoadedVisible only and Visible keeps its old one. The link
  // still counts as available after SetLoading(false), so ending the load here does not apply it.
  item->SetVisible(ivNever);
  EXPECT_EQ(item->Visible(), ivAlways);
  EXPECT_EQ(item->LoadedVisible(), ivNever);
  manager_->SetLoading(false);
  EXPECT_EQ(bar->GetItemLinks()->GetAvailableCount(), 1);
  item->SetVisible(ivNever);
  EXPECT_EQ(bar->GetItemLinks()->GetAvailableCount(), 0);
  // The change locks the bars while it reevaluates the links and must release the lock again, or
  // later updates would stay deferred.
  EXPECT_FALSE(manager_->IsBarsUpdateLocked());
}

TEST_F(BarItemTest, NegativeWidthsAreIgnored) {
  TdxBarItem* item = NewItem();
  item->SetWidth(40);
  item->SetWidth(-1);
  EXPECT_EQ(item->Width(), 40);
  // Zero is the lowest accepted width, so the limit lies between -1 and 0.
  item->SetWidth(0);
  EXPECT_EQ(item->Width(), 0);
}

// ---------------------------------------------------------------- notices to the controls

TEST_F(BarItemTest, NoticesReachTheControlsOfLinksWithoutTheirOwnValue) {
  TdxBarItem* item = NewItem();
  TdxBar* bar = BarWith({item, item});
  TKindBarControl window(manager_, "toolbar", log_, 0);
  // The links only point at this stack window. The pointer is reset at the end of the test,
  // because the bar lives on until the form goes.
  bar->GetItemLinks()->BarControl = &window;
  TdxBarItemLink* plain = bar->GetItemLinks()->GetItem(0);
  TdxBarItemLink* own = bar->GetItemLinks()->GetItem(1);
  // The second link has its own caption, glyph and width, so it hears nothing of those changes on
  // the item. It still hears of enabled, large image and hot image, which these bits do not cover.
  own->SetUserDefine(UserDefineBit(udCaption) | UserDefineBit(udGlyph) | UserDefineBit(udWidth));
  ControlFor(plain, &window, "plain");
  ControlFor(own, &window, "own");

  // The rows run in order on one item and build on each other: "same value" is silent only because
  // the width row has already set 30. The order within a row counts too: a large image change
  // clears both controls before it notifies either, while enabled finishes one control before the
  // next.
  struct Case {
    const char* what;
    std::function<void()> change;
    TLog expected;
  } cases[] = {
      {"caption", [&] { item->SetCaption("x"); }, {"plain caption"}},
      {"enabled", [&] { item->SetEnabled(false); },
       {"plain clear glyph", "plain enabled", "own clear glyph", "own enabled"}},
      {"image", [&] { item->SetImageIndex(3); }, {"plain clear all", "plain image"}},
      {"large image", [&] { item->SetLargeImageIndex(2); },
       {"plain clear all", "own clear all", "plain large image", "own large image"}},
      {"hot image", [&] { item->HotGlyphChanged(); },
       {"plain clear glyph", "plain hot image", "own clear glyph", "own hot image"}},
      {"width", [&] { item->SetWidth(30); }, {"plain width"}},
      {"shortcut", [&] { item->SetShortCut(Ctrl('S')); }, {}},
      {"same value", [&] { item->SetWidth(30); }, {}},
      {"controls", [&] { item->RefreshControls(); }, {"plain invalidate", "own invalidate"}},
      {"layouts", [&] { item->RefreshControlLayouts(); }, {"plain refresh", "own refresh"}},
      {"align", [&] { item->SetAlign(iaRight); }, {"toolbar rebuild"}},
  };
  for (const Case& c : cases) {
    log_.clear();
    c.change();
    EXPECT_EQ(log_, c.expected) << c.what;
  }
  bar->GetItemLinks()->BarControl = nullptr;
}

TEST_F(BarItemTest, UpdateBarsReachesTheWindowsOfTheAskedKindsButNotAnActiveSelection) {
  TdxBarItem* item = NewItem();
  TdxBar* toolbar = BarWith({item});
  auto* menu = new TdxBarPopupMenu(form_.get());
  menu->SetBarManager(manager_);
  menu->GetItemLinks()->Add()->SetItem(item);
  // The last argument is the kind of the window, here 0 for the toolbar and 2 for the menu.
  // UpdateBars picks windows by the bit of this number.
  TKindBarControl bar(manager_, "toolbar", log_, 0);
  TKindBarControl sub(manager_, "menu", log_, 2);
  toolbar->GetItemLinks()->BarControl = &bar;
  menu->GetItemLinks()->BarControl = &sub;
  TRecordingItemControl* inMenu = ControlFor(menu->GetItemLinks()->GetItem(0), &sub, "entry");

  // Row three asks for kinds 0 and 1, and with no window of kind 1 only the toolbar rebuilds. In
  // the last row the menu is active with the item's control selected, so it is passed over
  // although its kind was asked for.
  struct Case {
    TdxBarItem::TdxBarKinds kinds;
    bool menuActive;
    TLog expected;
  } cases[] = {
      {TdxBarItem::bkAll, false, {"toolbar rebuild", "menu rebuild"}},
      {TdxBarItem::BarKindBit(2), false, {"menu rebuild"}},
      {TdxBarItem::BarKindBit(0) | TdxBarItem::BarKindBit(1), false, {"toolbar rebuild"}},
      {TdxBarItem::bkAll, true, {"toolbar rebuild"}},
  };
  for (const Case& c : cases) {
    sub.Active = c.menuActive;
    sub.SetSelectedControl(c.menuActive ? inMenu : nullptr);
    log_.clear();
    item->UpdateBars(c.kinds);
    EXPECT_EQ(log_, c.expected) << int(c.kinds) << " active " << c.menuActive;
  }
  // The selected control of an active menu is not repainted either.
  log_.clear();
  // The log stays empty because the menu's control is the selected one and the toolbar link was
  // given no control.
  item->RefreshControls();
  EXPECT_TRUE(log_.empty());
  sub.SetSelectedControl(nullptr);
  // A shortcut change relayouts only the menus.
  sub.Active = false;
  log_.clear();
  // The selection and Active were reset first, otherwise the menu would be skipped and the log
  // would be empty.
  item->SetShortCut(Ctrl('K'));
  EXPECT_EQ(log_, TLog{"menu rebuild"});
  toolbar->GetItemLinks()->BarControl = nullptr;
  menu->GetItemLinks()->BarControl = nullptr;
}

// ---------------------------------------------------------------- destruction

TEST_F(BarItemTest, DestroyingAnItemRemovesEveryLinkInsideABarsUpdate) {
  TdxBarItem* item = NewItem();
  TdxBarItem* other = NewItem();
  // Three links in two bars. The first bar holds the item twice around another one, so the removal
  // must cope with a list that shrinks and must leave the other link in place.
  TdxBar* first = BarWith({item, other, item});
  TdxBar* second = BarWith({item});
  TKindBarControl window(manager_, "toolbar", log_, 0);
  first->GetItemLinks()->BarControl = &window;
  EXPECT_EQ(item->GetLinkCount(), 3);
  bool destroyedEventRan = false;
  // OnDestroy runs while the links still exist: the handler must see all three, so it can still
  // find out where the item was used.
  item->OnDestroy = [&](TObject* sender) { destroyedEventRan = sender == item && item->GetLinkCount() == 3; };
  window.RecalcSize();  // outside a lock nothing is deferred
  EXPECT_FALSE(first->DeferredRecalc);
  delete item;
  EXPECT_TRUE(destroyedEventRan);
  EXPECT_EQ(first->GetItemLinks()->Count(), 1);
  EXPECT_EQ(first->GetItemLinks()->GetItem(0)->GetItem(), other);
  EXPECT_EQ(second->GetItemLinks()->Count(), 0);
  EXPECT_FALSE(manager_->IsBarsUpdateLocked());
  // The pointer is only compared here, as the item it pointed to is gone.
  EXPECT_EQ(manager_->ItemList()->IndexOf(item), -1);
  first->GetItemLinks()->BarControl = nullptr;
}

// ---------------------------------------------------------------- design time

TEST_F(BarItemTest, DesignActionsDependOnTheDesignerAndTheItemClass) {
  // It is never handed to anything: constructing it is enough for the items to ask it.
  TFakeDesigner designer;
  TdxBarItem* item = NewItem();
  auto* button = NewItem<TdxBarButton>();
  auto* large = NewItem<TdxBarLargeButton>();
  auto* separator = NewItem<TdxBarSeparator>();
  // Customized makes a difference only while designing: the first two rows are equal, the last two
  // are not.
  struct Case {
    bool designing;
    bool customized;
    uint32_t base;
  } cases[] = {{false, false, 1049}, {false, true, 1049}, {true, false, 2}, {true, true, 7903}};
  for (const Case& c : cases) {
    manager_->SetDesigning(c.designing, false);
    designer.Customized = c.customized;
    // A button adds 0x20 at all times and 0x100 while designing. For the last row that is 7903 +
    // 32 + 256 = 8191; the large button drops 0x20 again and gives 8159, and the separator loses
    // 0x1000 and gives 3807.
    const uint32_t buttonBits = 0x20u | (c.designing ? 0x100u : 0u);
    EXPECT_EQ(item->GetDesignActions(), c.base);
    EXPECT_EQ(button->GetDesignActions(), c.base | buttonBits);
    EXPECT_EQ(large->GetDesignActions(), (c.base | buttonBits) & ~0x20u);
    EXPECT_EQ(separator->GetDesignActions(), c.base & ~0x1000u);
  }
  manager_->SetDesigning(false, false);
}

TEST_F(BarItemTest, DesignSelectionGoesThroughTheDesigner) {
  TFakeDesigner designer;
  TdxBarItem* item = NewItem("item");
  // Without a link there is nothing to select, so the answer is false and the designer's log stays
  // empty.
  EXPECT_FALSE(item->SelectDesignLink());
  TdxBar* bar = BarWith({item});
  TKindBarControl window(manager_, "toolbar", log_, 0);
  // The designer logs the selected window by this name.
  window.SetName("window");
  bar->GetItemLinks()->BarControl = &window;
  ControlFor(bar->GetItemLinks()->GetItem(0), &window, "link");
  EXPECT_TRUE(item->SelectDesignLink());
  item->SynchronizeDesignSelection();
  item->ShowDefaultEventHandler();
  EXPECT_EQ(designer.Log, (TLog{"select window", "drop stale", "handler item"}));
  // Synchronizing also reaches the link's control, which writes to the fixture's log and not to
  // the designer's.
  EXPECT_EQ(log_, TLog{"link design state"});
  // An item with links is only unlinked by a delete; then it may go.
  EXPECT_TRUE(item->CanBeDeleted(false));
  // The first call removes the link and returns false with the item still alive. The second finds
  // no links, deletes the item and returns true, after which the pointer must not be used.
  EXPECT_FALSE(item->DeleteIfAllowed(false));
  EXPECT_EQ(bar->GetItemLinks()->Count(), 0);
  bar->GetItemLinks()->BarControl = nullptr;
  EXPECT_TRUE(item->DeleteIfAllowed(false));
  EXPECT_EQ(manager_->GetItemCount(), 0);
}

}  // namespace
