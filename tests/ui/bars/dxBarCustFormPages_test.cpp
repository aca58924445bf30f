// The Customize dialog's design-time pages, opened over the viewer's toolbars
// with the manager in the form designer (the fake designer of the tests):
// All commands, Groups with the member picker, and the hidden Key Tips tree.
// Widths are measured here with the platform's text measuring.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/bar_designer_fake.h"
#include "tests/ui/bars/list_reading.h"
#include "tests/ui/bars/screen_input.h"
#include "tests/ui/bars/viewer_bars_form.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarAddGroupItemsEd.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarEditItems.h"

namespace bartest {
namespace {

// The form designer tells the open dialog of every change of its selection,
// as the real one does through the manager.
class TNotifyingDesigner : public TFakeBarDesigner {
public:
  using TFakeBarDesigner::TFakeBarDesigner;
  // The base stores the selection before the dialog is told, so a dialog that reads the designer
  // during the notification finds the new selection and not the old one. AssignSelection keeps the
  // same order.
  void DesignSelect(TPersistent* APersistent, int32_t AMode) override {
    TFakeBarDesigner::DesignSelect(APersistent, AMode);
    Notify();
  }
  void AssignSelection(TList* AList) override {
    TFakeBarDesigner::AssignSelection(AList);
    Notify();
  }

private:
  // The open dialog is looked up on each call instead of being stored, so no pointer to a closed
  // dialog is kept. With no dialog open the notification is dropped, which lets a selection change
  // before opening or after closing pass without effect.
  static void Notify() {
    if (TdxBarCustomCustomizationForm* d = ActiveCustomizationForm()) d->SelectionChanged(nullptr, nullptr);
  }
};

// Fixture for all the tests here: it builds the viewer form, adds three items of its own, and
// opens the dialog either in design mode (OpenDesigning) or at run time (OpenRunning). ClickRow
// and KeyTo send input through the fake backend and pump the message loop afterwards, so the
// checks that follow see the settled state.
class DesignPagesTest : public vcltest::VclTest {
protected:
  // The message box hook answers OK at once, so a question asked by the code under test cannot
  // stall it, and the text is kept in questions. The added items are owned by the form and are
  // freed with it; a test that resets the form must not use edit, combo or internal afterwards.
  void SetUp() override {
    VclTest::SetUp();
    win::SetMessageBoxHook([this](win::HWND, const std::string& text, const std::string&, win::UINT) {
      questions.push_back(text);
      return win::IDOK;
    });
    form = TViewerBarsForm::Create();
    // Items of the kinds the All commands page tells apart.
    edit = new TdxBarEdit(form.get());
    edit->SetName("edtZoom");
    edit->SetBarManager(Manager());
    edit->SetCategory(0);
    combo = new TdxBarCombo(form.get());
    combo->SetName("cbMode");
    combo->SetBarManager(Manager());
    combo->SetCategory(0);
    internal = new TdxBarButton(form.get());
    internal->SetName("btnInternal");
    internal->SetBarManager(Manager());
    // Category -1 puts the button in no category. The All commands page must leave it out whatever
    // the check box says, and ItemsWhere filters on Category() >= 0 to expect the same.
    internal->SetCategory(-1);
    form->Show();
    Pump();
  }
  // The order matters. The screen handler goes first, because ChooseOnShow leaves one there that
  // captures the test. Customizing ends and the loop is pumped while the designer still exists,
  // and the designer is freed before the form whose manager it was built on. A test may already
  // have reset the form, hence the null check.
  void TearDown() override {
    Screen->OnActiveFormChange = nullptr;
    if (form) {
      if (Manager()->IsCustomizing()) Manager()->SetCustomizing(false);
      Pump();
      designer.reset();
      // Design mode is tested by itself and not through the designer pointer, since a picker test
      // switches it on without creating a designer.
      if (Manager()->InDesigner()) Manager()->SetDesigning(false, false);
    }
    form.reset();
    VclTest::TearDown();
  }

  TdxBarManager* Manager() { return form->dxBarManager1; }
  // Gives null both when no dialog is open and when the open one is of another class, so the tests
  // assert on the result before they use it.
  static TdxBarCustomizationForm* Dialog() { return dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm()); }
  // Design mode and the designer are set up before SetCustomizing opens the dialog, so it comes up
  // with both in place. OpenRunning skips these two steps, and that is the whole difference
  // between the two ways of opening.
  TdxBarCustomizationForm* OpenDesigning() {
    Manager()->SetDesigning(true, false);
    designer = std::make_unique<TNotifyingDesigner>(Manager());
    Manager()->SetCustomizing(true);
    Pump();
    return Dialog();
  }
  TdxBarCustomizationForm* OpenRunning() {
    Manager()->SetCustomizing(true);
    Pump();
    return Dialog();
  }
  // Members are added in the order given, and the tests rely on that order when they compare rows.
  // A group may itself be a member, because the parameter takes any bar component; that is how
  // nested groups are built.
  TdxBarGroup* Group(const std::string& AName, std::initializer_list<TdxBarComponent*> AMembers = {}) {
    TdxBarGroup* g = Manager()->AddGroup();
    g->SetName(AName);
    for (TdxBarComponent* c : AMembers) g->Add(c);
    return g;
  }
  // Items of the manager in item order that a filter keeps.
  std::vector<TObject*> ItemsWhere(const std::function<bool(TdxBarItem*)>& AKeep) {
    // The result holds TObject pointers so that it can be compared directly with what RowObjects
    // reads from a list, order included.
    std::vector<TObject*> items;
    for (int32_t i = 0; i < Manager()->GetItemCount(); ++i)
      if (AKeep(Manager()->GetItem(i))) items.push_back(Manager()->GetItem(i));
    return items;
  }
  // Clicks row ARow of a list (with Ctrl to add it to the selection).
  void ClickRow(TCustomListBox* AList, int32_t ARow, bool ACtrl = false) {
    // The click lands 4 pixels inside the row's left edge at half its height: a row from y 20 to
    // 36 is hit at y 28. The row must be scrolled into view, as nothing here scrolls to it.
    const TRect r = AList->ItemRect(ARow);
    // Ctrl goes down before the click and up after it, so it is held while the list handles the
    // mouse. Without it the click replaces the selection instead of extending it.
    if (ACtrl) backend_->KeyDown(win::VK_LCONTROL);
    Click(AList, r.Left + 4, (r.Top + r.Bottom) / 2);
    if (ACtrl) backend_->KeyUp(win::VK_LCONTROL);
    Pump();
  }
  // A key pressed on the keyboard while AControl has the focus, with Shift
  // and Ctrl held as asked: it passes the toolbars' keyboard hook first.
  void KeyTo(TWinControl* AControl, win::UINT AKey, bool AShift = false, bool ACtrl = false) {
    AControl->SetFocus();
    Pump();
    // Keyboard input goes to the focused window, so a failed focus change would send the key
    // elsewhere. This check reports that directly instead of leaving only a puzzling failure later
    // in the test.
    EXPECT_EQ(win::GetFocus(), AControl->Handle());
    // The modifiers are pressed before the key and released after it in reverse order, so the key
    // is seen with them held. Ctrl+Up and a plain Up mean different things to the group lists.
    if (AShift) backend_->KeyDown(win::VK_LSHIFT);
    if (ACtrl) backend_->KeyDown(win::VK_LCONTROL);
    backend_->Key(AKey);
    if (ACtrl) backend_->KeyUp(win::VK_LCONTROL);
    if (AShift) backend_->KeyUp(win::VK_LSHIFT);
    Pump();
  }

  std::unique_ptr<TViewerBarsForm> form;
  // Stays null in tests that open the dialog at run time or show the picker alone. It is declared
  // after form, so that even without TearDown it would be destroyed first.
  std::unique_ptr<TNotifyingDesigner> designer;
  TdxBarEdit* edit = nullptr;
  TdxBarCombo* combo = nullptr;
  TdxBarButton* internal = nullptr;
  std::vector<std::string> questions;
};

// ---------------------------------------------------------------- run time and design time

TEST_F(DesignPagesTest, AtRunTimeThePagesStayHiddenAndTheLinkEventsUntouched) {
  int calls = 0;
  Manager()->OnItemLinkAdd = [&calls](TdxBarManager*, TdxBarItemLink*) { ++calls; };
  TdxBarCustomizationForm* d = OpenRunning();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->tsCommands->TabVisible());
  EXPECT_FALSE(d->tsGroups->TabVisible());
  EXPECT_FALSE(d->TabSheet1->TabVisible());
  // Add raises the add event and SetItem the change event. Only the add handler was set, so a
  // count of 1 shows that the manager still calls the test's own handler, and the two null
  // handlers below show that the dialog has put none of its own in.
  form->dxBarManager1Bar1->GetItemLinks()->Add()->SetItem(form->btnAbout);
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(Manager()->OnItemLinkChange == nullptr);
  ASSERT_TRUE(Manager()->OnItemLinkDelete == nullptr);
}

TEST_F(DesignPagesTest, AtDesignTimeThePagesShowAndTheKeyTipsTabNever) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->tsCommands->TabVisible());
  EXPECT_TRUE(d->tsGroups->TabVisible());
  EXPECT_FALSE(d->TabSheet1->TabVisible());
  EXPECT_EQ(d->tsCommands->Caption(), " All commands ");
  EXPECT_EQ(d->CBShowCommandsWithShortCut->Caption(), "Show commands that may have a shortcut");
  EXPECT_TRUE(d->CBShowCommandsWithShortCut->Checked());
  // The viewer has no main menu: its window offers no root to fill the tree from.
  EXPECT_EQ(d->tvKeyTips->Items()->Count(), 0);
  // The tool bars carry the group actions, a separator between add/delete and the moves.
  struct Row {
    // A null action stands for a separator. Each bar thus expects five buttons, with the separator
    // at index 2, between the add and delete pair and the two moves.
    TToolBar* bar;
    std::vector<TBasicAction*> actions;
  } rows[] = {
      {d->tbGroups, {d->aAddGroup, d->aDeleteGroup, nullptr, d->aMoveUpGroup, d->aMoveDownGroup}},
      {d->tbGroupItems, {d->aAddGroupItem, d->aDeleteGroupItem, nullptr, d->aMoveUpGroupItem, d->aMoveDownGroupItem}},
  };
  for (const Row& r : rows) {
    // The count is asserted and not just expected, because the loop below uses the button index to
    // read r.actions and would run past its end if the bar had more buttons.
    ASSERT_EQ(r.bar->ButtonCount(), int32_t(r.actions.size()));
    EXPECT_TRUE(r.bar->Flat());
    for (int32_t i = 0; i < r.bar->ButtonCount(); ++i) {
      EXPECT_EQ(r.bar->Buttons(i)->Action(), r.actions[size_t(i)]);
      EXPECT_EQ(r.bar->Buttons(i)->Style() == tbsSeparator, r.actions[size_t(i)] == nullptr);
    }
  }
}

// The tree is filled from the main menu's window: the bar window's helper
// cannot be selected itself, so the controls it holds stand at the top, one
// leaf per control in the bar's order. Other toolbars are no part of it, and
// without a main menu the window has no root and the tree stays empty.
TEST_F(DesignPagesTest, KeyTipsTreeHoldsOneLeafPerControlOfTheMainMenu) {
  using Names = std::vector<std::string>;
  // Each row arranges the bars of a freshly made form before the dialog opens. The lambdas reach
  // the form through this, so they act on the new one. The count of expected leaves for the
  // Navigation row, however, is read while the table is built, from the form that SetUp made; it
  // holds because each form is created with the same toolbars.
  struct Row {
    const char* what;
    std::function<void()> arrange;
    Names roots;
  } rows[] = {
      {"the viewer's two toolbars, no main menu", [] {}, {}},
      {"a main menu with two buttons beside the two toolbars",
       [this] {
         TdxBar* menu = Manager()->AddBar(true);
         for (TdxBarItem* item : {static_cast<TdxBarItem*>(form->btnOpen), static_cast<TdxBarItem*>(form->btnFit)})
           menu->GetItemLinks()->Add()->SetItem(item);
       },
       {"TdxBarButtonControl", "TdxBarButtonControl"}},
      {"the Navigation toolbar made the main menu",
       [this] { form->dxBarManager1Bar2->SetIsMainMenu(true); },
       Names(size_t(form->dxBarManager1Bar2->GetItemLinks()->Count()), "TdxBarButtonControl")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    form.reset();
    form = TViewerBarsForm::Create();
    form->Show();
    Pump();
    r.arrange();
    Pump();
    TdxBarCustomizationForm* d = OpenDesigning();
    ASSERT_NE(d, nullptr);
    TTreeNodes* nodes = d->tvKeyTips->Items();
    Names roots;
    // Walking the siblings of the first node visits the top level only. The total Count compared
    // below must equal the number of roots, which together with the zero child counts shows that
    // there are no deeper nodes.
    for (TTreeNode* n = nodes->GetFirstNode(); n; n = n->GetNextSibling()) {
      roots.push_back(n->Text());
      EXPECT_EQ(n->Count(), 0);
    }
    EXPECT_EQ(roots, r.roots);
    EXPECT_EQ(nodes->Count(), int32_t(r.roots.size()));
    EXPECT_FALSE(d->TabSheet1->TabVisible());
    // The round is closed in the same order as in TearDown, so the next one can free the form with
    // no dialog open, no designer left on its manager and design mode off.
    Manager()->SetCustomizing(false);
    Pump();
    designer.reset();
    Manager()->SetDesigning(false, false);
  }
}

// The manager's own handlers are given back when the dialog goes, not cleared.
TEST_F(DesignPagesTest, TheManagersLinkHandlersAreBackAfterTheDialogCloses) {
  std::vector<std::string> calls;
  Manager()->OnItemLinkAdd = [&calls](TdxBarManager*, TdxBarItemLink*) { calls.push_back("add"); };
  Manager()->OnItemLinkChange = [&calls](TdxBarManager*, TdxBarItemLink*) { calls.push_back("change"); };
  Manager()->OnItemLinkDelete = [&calls](TdxBarManager*, TdxBarItemLink*) { calls.push_back("delete"); };
  ASSERT_NE(OpenDesigning(), nullptr);
  // One link goes through all three events: Add, SetItem and the delete. While the dialog is open
  // none of them may reach the test's handlers. The same three steps are repeated after closing
  // and must then give exactly add, change, delete.
  TdxBarItemLink* link = form->dxBarManager1Bar1->GetItemLinks()->Add();
  link->SetItem(form->btnAbout);
  delete link;
  Pump();
  EXPECT_TRUE(calls.empty()) << "the dialog's refresh stands in for them while it is open";

  Manager()->SetCustomizing(false);
  Pump();
  ASSERT_EQ(ActiveCustomizationForm(), nullptr);
  TdxBarItemLinks* links = form->dxBarManager1Bar1->GetItemLinks();
  link = links->Add();
  link->SetItem(form->btnAbout);
  delete link;
  EXPECT_EQ(calls, (std::vector<std::string>{"add", "change", "delete"}));
}

// ---------------------------------------------------------------- All commands

TEST_F(DesignPagesTest, TheShortCutCheckBoxLeavesOutEditsAndCombos) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  // These checks fix the reason why the edit may be missing from the list: it belongs to the
  // manager and has a category, so only the lack of a published ShortCut property can keep it out.
  // The same lack is checked for the combo.
  ASSERT_GE(Manager()->ItemList()->IndexOf(edit), 0);
  ASSERT_GE(edit->Category(), 0);
  ASSERT_FALSE(IsPublishedProp(edit, "ShortCut"));
  ASSERT_FALSE(IsPublishedProp(combo, "ShortCut"));
  struct Row {
    const char* what;
    bool checked;
    std::function<bool(TdxBarItem*)> keep;
  } rows[] = {
      {"checked: items that may have a shortcut",
       true,
       [](TdxBarItem* i) { return i->Category() >= 0 && IsPublishedProp(i, "ShortCut"); }},
      {"unchecked: every item with a category", false, [](TdxBarItem* i) { return i->Category() >= 0; }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The box starts out checked, so the first round in effect tests the list as it was filled on
    // opening, and the second tests the refill after the box changes.
    d->CBShowCommandsWithShortCut->SetChecked(r.checked);
    Pump();
    const std::vector<TObject*> shown = RowObjects(d->LAllCommands);
    EXPECT_EQ(shown, ItemsWhere(r.keep));
    const bool hasEdit = std::count(shown.begin(), shown.end(), edit) > 0;
    const bool hasCombo = std::count(shown.begin(), shown.end(), combo) > 0;
    EXPECT_EQ(hasEdit, !r.checked);
    EXPECT_EQ(hasCombo, !r.checked);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), internal), 0);
    // A lower bound on the number of rows, so that the comparison with ItemsWhere cannot pass on
    // two empty or nearly empty lists.
    EXPECT_GE(shown.size(), 16u);
  }
}

// The links column reads "<count> link(s)" for every count: no singular for one, none for zero.
TEST_F(DesignPagesTest, ColumnWidthsFollowTheWidestTextsWithTheLinksSuffixForEveryCount) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  // Unchecking the box brings in the edits and combos too, so the widths are measured over every
  // item that has a category.
  d->CBShowCommandsWithShortCut->SetChecked(false);
  Pump();
  TFont* font = d->LAllCommands->Font();
  int32_t name = 0, caption = 0, links = 0, shortcut = 0;
  // The expected widths are worked out again from the rows on show, each column taking its widest
  // text. The widest name and the widest caption may come from different items, which is why four
  // separate maxima are kept.
  for (TObject* o : RowObjects(d->LAllCommands)) {
    auto* item = static_cast<TdxBarItem*>(o);
    name = std::max(name, TextWidth(font, item->Name()));
    caption = std::max(caption, TextWidth(font, item->Caption()));
    links = std::max(links, TextWidth(font, std::to_string(item->GetLinkCount()) + " link(s)"));
    shortcut = std::max(shortcut, TextWidth(font, ShortCutToText(item->ShortCut())));
  }
  EXPECT_EQ(d->NameColumnWidth(), name);
  EXPECT_EQ(d->CaptionColumnWidth(), caption);
  EXPECT_EQ(d->LinksColumnWidth(), links);
  EXPECT_EQ(d->ShortCutColumnWidth(), shortcut);
  EXPECT_GT(shortcut, 0);
  // The scroll width is the sum of the four columns plus a fixed 40: columns of 100, 80, 50 and 30
  // would give 300.
  EXPECT_EQ(d->LAllCommands->ScrollWidth(), name + caption + links + shortcut + 40);

  // Every item with exactly one link, or none: the suffix stays " link(s)".
  struct Row {
    const char* what;
    int32_t count;
  } rows[] = {{"one link each", 1}, {"no link at all", 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The links of all bars are cleared first, because an item's link count is not limited to one
    // bar. Adding one link per item to a single bar then gives every item the count 1, and the
    // second round, which only clears, leaves them all at 0. The widest text is then the same for
    // every row.
    for (int32_t b = 0; b < Manager()->Bars()->Count(); ++b) Manager()->Bars()->GetItem(b)->GetItemLinks()->Clear();
    if (r.count == 1)
      for (int32_t i = 0; i < Manager()->GetItemCount(); ++i)
        form->dxBarManager1Bar1->GetItemLinks()->Add()->SetItem(Manager()->GetItem(i));
    Pump();
    EXPECT_EQ(d->LinksColumnWidth(), TextWidth(font, std::to_string(r.count) + " link(s)"));
  }
}

TEST_F(DesignPagesTest, LinkChangesRefreshTheListOnceThroughTheDeferredRefresh) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  int refills = 0;
  auto previous = d->LAllCommands->WindowProc;
  // The window procedure is wrapped to count the refresh messages that arrive with a zero WParam;
  // each message is still passed on, so the list really refills.
  d->LAllCommands->WindowProc = [&](TMessage& m) {
    if (m.Msg == dxWM_LB_SYNCHRONIZE() && m.WParam == 0) ++refills;
    previous(m);
  };
  const int32_t before = d->LinksColumnWidth();
  TdxBarItemLinks* links = form->dxBarManager1Bar2->GetItemLinks();
  // Enough links of one button that its count gets another digit.
  for (int i = 0; i < 10; ++i) links->Add()->SetItem(form->btnAbout);
  // Ten links, each with an Add and a SetItem, change the manager twenty times, yet the list must
  // not refill until messages are pumped, and then just once. A refill for each change would show
  // up here as a higher count.
  EXPECT_EQ(refills, 0) << "nothing before the loop runs";
  Pump();
  EXPECT_EQ(refills, 1);
  // With ten or more links the button's count has two digits, so its text is wider than one with a
  // single digit. The maximum covers an item that was wider before, and the next check makes sure
  // that the column did grow.
  EXPECT_EQ(d->LinksColumnWidth(),
            std::max(before, TextWidth(d->LAllCommands->Font(),
                                       std::to_string(form->btnAbout->GetLinkCount()) + " link(s)")));
  EXPECT_GT(d->LinksColumnWidth(), before);
  // The wrapper refers to locals of this test, while the dialog lives on until TearDown, so the
  // old procedure has to be back before the test returns.
  d->LAllCommands->WindowProc = previous;
}

TEST_F(DesignPagesTest, AClickSelectsInTheDesignerAndDelDeletesWithTheSelectionFollowing) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsCommands);
  Pump();
  // Both objects are taken before the deletion. After it, first is used only as an address to look
  // for in the rows and is not dereferenced, since the item is gone by then.
  TObject* first = d->LAllCommands->Items()->Objects(0);
  TObject* second = d->LAllCommands->Items()->Objects(1);
  ClickRow(d->LAllCommands, 0);
  ASSERT_EQ(designer->Selection, (std::vector<TPersistent*>{static_cast<TdxBarItem*>(first)}));
  const int32_t items = Manager()->GetItemCount();
  KeyTo(d->LAllCommands, win::VK_DELETE);
  Pump();
  EXPECT_EQ(Manager()->GetItemCount(), items - 1);
  const std::vector<TObject*> rows = RowObjects(d->LAllCommands);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), first), 0);
  // Deleting row 0 moves the next item up into its place, and that item becomes the selection in
  // the designer as well as in the list.
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{static_cast<TdxBarItem*>(second)}));
  EXPECT_EQ(SelectedRows(d->LAllCommands), (std::vector<TObject*>{second}));
}

// ---------------------------------------------------------------- Groups

TEST_F(DesignPagesTest, ANewGroupTakesTheDesignersUniqueNameAndIsSelected) {
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->aAddGroup->Enabled());
  d->aAddGroup->Execute();
  Pump();
  ASSERT_EQ(Manager()->GetGroupCount(), 1);
  TdxBarGroup* g = Manager()->GetGroup(0);
  EXPECT_EQ(g->Name(), "dxBarGroup1");
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{g}));
  EXPECT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"dxBarGroup1"}));
  EXPECT_EQ(SelectedRows(d->lbGroups), (std::vector<TObject*>{g}));
  // Members can be added because exactly one group is selected, the new one. With two groups
  // selected this action is disabled, as the member test below shows.
  EXPECT_TRUE(d->aAddGroupItem->Enabled());
}

TEST_F(DesignPagesTest, GroupsMoveWithCtrlArrowsOnlyAndDeleteWithReselection) {
  TdxBarGroup* a = Group("gA");
  TdxBarGroup* b = Group("gB");
  TdxBarGroup* c = Group("gC");
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsGroups);
  Pump();
  ASSERT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"gA", "gB", "gC"}));
  ClickRow(d->lbGroups, 2);
  ASSERT_EQ(designer->Selection, (std::vector<TPersistent*>{c}));
  auto order = [this] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Manager()->GetGroupCount(); ++i) names.push_back(Manager()->GetGroup(i)->Name());
    return names;
  };
  // Both rows work on the same groups in turn. The first must leave the order alone, so the second
  // starts from gA, gB, gC and moves gC from index 2 to index 1.
  struct Row {
    const char* what;
    bool shift, ctrl;
    std::vector<std::string> after;
  } rows[] = {
      {"Ctrl+Shift+Up does nothing", true, true, {"gA", "gB", "gC"}},
      {"Ctrl+Up moves the group up", false, true, {"gA", "gC", "gB"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The row is looked up by object each time, because the group's index changes when it moves.
    ClickRow(d->lbGroups, d->lbGroups->Items()->IndexOfObject(c));
    KeyTo(d->lbGroups, win::VK_UP, r.shift, r.ctrl);
    EXPECT_EQ(order(), r.after);
  }
  ClickRow(d->lbGroups, d->lbGroups->Items()->IndexOfObject(c));
  EXPECT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"gA", "gC", "gB"}));
  EXPECT_EQ(SelectedRows(d->lbGroups), (std::vector<TObject*>{c}));

  // gC is deleted from index 1 of gA, gC, gB. gB takes over that index and becomes the selection,
  // so the reselection goes by position and not back to the first row.
  KeyTo(d->lbGroups, win::VK_DELETE);
  EXPECT_EQ(order(), (std::vector<std::string>{"gA", "gB"}));
  EXPECT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"gA", "gB"}));
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{b}));
  (void)a;
}

// Ctrl+Down moves, and Ins and Del act whatever shift key is held.
TEST_F(DesignPagesTest, GroupKeysReachTheGroupsListFromTheKeyboard) {
  Group("gA");
  Group("gB");
  Group("gC");
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsGroups);
  Pump();
  auto order = [this] {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Manager()->GetGroupCount(); ++i) names.push_back(Manager()->GetGroup(i)->Name());
    return names;
  };
  ClickRow(d->lbGroups, 0);
  KeyTo(d->lbGroups, win::VK_DOWN, false, true);
  EXPECT_EQ(order(), (std::vector<std::string>{"gB", "gA", "gC"}));
  EXPECT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"gB", "gA", "gC"}));
  // The new group is added at the end, at index 3, although gA at index 1 was selected, and it
  // becomes the only selection. That is why the Shift+Del below removes this group and leaves the
  // other three in their order.
  KeyTo(d->lbGroups, win::VK_INSERT, true);
  EXPECT_EQ(order(), (std::vector<std::string>{"gB", "gA", "gC", "dxBarGroup1"}));
  ASSERT_EQ(designer->Selection.size(), 1u);
  EXPECT_EQ(designer->Selection[0], Manager()->GetGroup(3));
  KeyTo(d->lbGroups, win::VK_DELETE, true);
  EXPECT_EQ(order(), (std::vector<std::string>{"gB", "gA", "gC"}));
  EXPECT_EQ(RowTexts(d->lbGroups), (std::vector<std::string>{"gB", "gA", "gC"}));
}

TEST_F(DesignPagesTest, MembersShowForOneSelectedGroupAndMoveAndDeleteInIt) {
  TdxBarGroup* g = Group("gView", {form->btnFit, form->btnOriginalSize, form->btnFullScreen});
  TdxBarGroup* other = Group("gOther", {form->btnOpen});
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsGroups);
  Pump();
  ClickRow(d->lbGroups, 0);
  ASSERT_EQ(RowTexts(d->lbGroupItems), (std::vector<std::string>{"btnFit", "btnOriginalSize", "btnFullScreen"}));
  // A Ctrl click adds the second group to the selection. Members are listed for a single group
  // only, so the member list empties and adding is disabled until the plain click below selects
  // one group again.
  ClickRow(d->lbGroups, 1, true);
  EXPECT_TRUE(RowTexts(d->lbGroupItems).empty()) << "two groups selected show no members";
  EXPECT_FALSE(d->aAddGroupItem->Enabled());
  ClickRow(d->lbGroups, 0);

  ClickRow(d->lbGroupItems, 2);
  EXPECT_EQ(d->SelectedGroupItems()->Count(), 1);
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{g})) << "members are not handed to the designer";
  // Ctrl+Up in the member list reorders the group itself: btnFullScreen goes from index 2 to index
  // 1, and the selection stays on it.
  KeyTo(d->lbGroupItems, win::VK_UP, false, true);
  EXPECT_EQ(g->GetItem(1), form->btnFullScreen);
  EXPECT_EQ(RowTexts(d->lbGroupItems), (std::vector<std::string>{"btnFit", "btnFullScreen", "btnOriginalSize"}));
  EXPECT_EQ(SelectedRows(d->lbGroupItems), (std::vector<TObject*>{form->btnFullScreen}));

  ClickRow(d->lbGroupItems, 1);
  // Del in this list takes the member out of the group but leaves the item in the manager.
  // btnOriginalSize moves up to index 1 and is selected in its place.
  KeyTo(d->lbGroupItems, win::VK_DELETE);
  EXPECT_EQ(g->GetCount(), 2);
  EXPECT_EQ(g->IndexOf(form->btnFullScreen), -1);
  EXPECT_NE(Manager()->ItemList()->IndexOf(form->btnFullScreen), -1) << "the item itself stays";
  EXPECT_EQ(RowTexts(d->lbGroupItems), (std::vector<std::string>{"btnFit", "btnOriginalSize"}));
  EXPECT_EQ(SelectedRows(d->lbGroupItems), (std::vector<TObject*>{form->btnOriginalSize}));
  (void)other;
}

// ---------------------------------------------------------------- the member picker

class PickerTest : public DesignPagesTest {
 protected:
  // The picker filled for the group and shown at a fixed place and size.
  std::unique_ptr<TfrmAddGroupItems> ShownPicker(TdxBarGroup* g) {
    // The picker gets no owner, so the returned unique_ptr is what frees it. It is filled before
    // it is shown, and poDesigned keeps it where SetBounds puts it, so the pixel tests work with a
    // known size.
    std::unique_ptr<TfrmAddGroupItems> picker(::MakeForm<TfrmAddGroupItems>(nullptr));
    picker->Fill(g);
    picker->SetPosition(poDesigned);
    picker->SetBounds(50, 50, 364, 400);
    picker->Show();
    Pump();
    return picker;
  }
};

TEST_F(PickerTest, ThePickerListsTheOtherGroupsThenEachCategorysItemsUnderHeaders) {
  TdxBarGroup* g = Group("gView", {form->btnFit});
  TdxBarGroup* other = Group("gOther");
  Manager()->SetDesigning(true, false);
  std::unique_ptr<TfrmAddGroupItems> picker(::MakeForm<TfrmAddGroupItems>(nullptr));
  picker->Fill(g);
  // A header row is expected as a text starting with ~ and a null object. The group being filled
  // is left out of the groups, while its present member btnFit is still expected among the items.
  std::vector<std::string> expected{"~< Groups >", "gOther"};
  std::vector<TObject*> objects{nullptr, other};
  TList items;
  for (int32_t c = 0; c < Manager()->Categories()->Count(); ++c) {
    // One list serves all the categories, so the test relies on each call replacing its contents.
    // A category without items gets no header.
    if (Manager()->GetItemsOfCategory(c, &items) == 0) continue;
    expected.push_back("~" + Manager()->Categories()->Strings(c));
    objects.push_back(nullptr);
    for (int32_t i = 0; i < items.Count(); ++i) {
      auto* item = static_cast<TdxBarItem*>(items.Items(i));
      expected.push_back(item->Caption());
      objects.push_back(item);
    }
  }
  EXPECT_EQ(RowTexts(picker->lbGroupItems), expected);
  EXPECT_EQ(RowObjects(picker->lbGroupItems), objects);
  EXPECT_EQ(picker->lbGroupItems->ItemHeight(), NameListRowHeight(picker->lbGroupItems->Font()));
  // The test calls BeforeDestruction itself, ahead of the delete that the unique_ptr does at the
  // end of the scope. The other tests that hold a picker end in the same way.
  picker->BeforeDestruction();
}

TEST_F(PickerTest, WithOneGroupThereIsNoGroupsHeader) {
  TdxBarGroup* g = Group("gOnly");
  std::unique_ptr<TfrmAddGroupItems> picker(::MakeForm<TfrmAddGroupItems>(nullptr));
  picker->Fill(g);
  ASSERT_GT(picker->lbGroupItems->Count(), 0);
  EXPECT_NE(picker->lbGroupItems->Items()->Strings(0), "~< Groups >");
  // Header rows carry a null object, which the cast turns into null again, so they pass; only a
  // row that holds a group would fail.
  for (TObject* o : RowObjects(picker->lbGroupItems)) EXPECT_EQ(dynamic_cast<TdxBarGroup*>(o), nullptr);
  picker->BeforeDestruction();
}

// A present member is drawn in button-face on window colour; any other item
// row in the window text colour, with its name in the right half.
TEST_F(PickerTest, APresentMemberIsDrawnInButtonFaceOnWindowColour) {
  std::unique_ptr<TfrmAddGroupItems> picker = ShownPicker(Group("gView", {form->btnFit}));
  TListBox* list = picker->lbGroupItems;
  win::SurfacePixels px;
  ASSERT_TRUE(win::CopyWindowSurface(picker->Handle(), px));
  win::RECT wr;
  win::GetWindowRect(picker->Handle(), &wr);
  // The copied surface covers the whole window including its frame, so a client point goes through
  // screen coordinates and then has the window's origin taken off. With the window at 50, 50, a
  // point at screen 65, 95 is read at 15, 45.
  auto Pixel = [&](TWinControl* c, int32_t x, int32_t y) {
    const TPoint p = c->ClientToScreen({x, y});
    return px.At(p.X - wr.Left, p.Y - wr.Top);
  };
  const int32_t memberRow = list->Items()->IndexOfObject(form->btnFit);
  const int32_t otherRow = list->Items()->IndexOfObject(form->btnOriginalSize);
  ASSERT_GE(memberRow, 0);
  ASSERT_GE(otherRow, 0);
  // A row below the visible part has not been painted, so its pixels would say nothing about how
  // it is drawn.
  ASSERT_LT(std::max(memberRow, otherRow), list->VisibleCount()) << "both rows must be on screen";
  // The darkest pixel of the left half, and the colour where no text is.
  auto darkest = [&](int32_t row, int32_t from, int32_t to) {
    const TRect r = list->ItemRect(row);
    uint32_t best = 0xFFFFFF;
    // One more than the sum for white, 765, so the first pixel examined is taken even when the
    // area is entirely white. Smoothed text edges blend into the lighter ground, so the darkest
    // pixel is the one with the full text colour.
    int32_t bestSum = 3 * 255 + 1;
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = from; x < to; ++x) {
        const uint32_t p = Pixel(list, x, y);
        const int32_t sum = int32_t((p >> 16) & 0xFF) + int32_t((p >> 8) & 0xFF) + int32_t(p & 0xFF);
        if (sum < bestSum) bestSum = sum, best = p;
      }
    return best;
  };
  const TRect m = list->ItemRect(memberRow);
  // The scans stop before the dividing line and start again past it. For a row from 0 to 340 the
  // middle is 170, the left scan ends at 168 and the right one begins at 172. The line has the
  // window text colour and would otherwise count as the darkest pixel of a member row.
  const int32_t middle = (m.Left + m.Right) / 2;
  EXPECT_EQ(Pixel(list, m.Left + 1, (m.Top + m.Bottom) / 2), vcltest::Rgb(ColorToRGB(clWindow)));
  EXPECT_EQ(darkest(memberRow, m.Left, middle - 1), vcltest::Rgb(ColorToRGB(clBtnFace)));
  EXPECT_EQ(darkest(otherRow, m.Left, middle - 1), vcltest::Rgb(ColorToRGB(clWindowText)));
  // The dividing line, and the item's name in the right half in the row's colours.
  EXPECT_EQ(Pixel(list, middle, (m.Top + m.Bottom) / 2), vcltest::Rgb(ColorToRGB(clWindowText)));
  EXPECT_EQ(darkest(otherRow, middle + 2, m.Right), vcltest::Rgb(ColorToRGB(clWindowText)));
  EXPECT_EQ(darkest(memberRow, middle + 2, m.Right), vcltest::Rgb(ColorToRGB(clBtnFace)));
  // Headers on button face.
  const TRect h = list->ItemRect(0);
  EXPECT_EQ(Pixel(list, h.Right - 4, (h.Top + h.Bottom) / 2), vcltest::Rgb(ColorToRGB(clBtnFace)));
  picker->BeforeDestruction();
}

// The dividing line sits in the middle of a row: a change of the list's width
// moves it, so every row is painted again, in both directions.
TEST_F(PickerTest, TheDividingLineFollowsAChangeOfTheListsWidth) {
  std::unique_ptr<TfrmAddGroupItems> picker = ShownPicker(Group("gView", {form->btnFit}));
  TListBox* list = picker->lbGroupItems;
  const int32_t row = list->Items()->IndexOfObject(form->btnOriginalSize);
  ASSERT_GE(row, 0);
  ASSERT_LT(row, list->VisibleCount());
  const int32_t start = list->Width();
  // The list first grows and then shrinks below its starting width: from 300 it goes to 360 and
  // then to 260, and the middle moves from 150 to 180 and then to 130. A row that kept its old
  // painting would have no line at the new middle.
  for (const int32_t width : {start + 60, start - 40}) {
    SCOPED_TRACE(width);
    list->SetWidth(width);
    Pump();
    const TRect r = list->ItemRect(row);
    const int32_t y = (r.Top + r.Bottom) / 2, middle = (r.Left + r.Right) / 2;
    const std::vector<uint32_t> line = ClientPixels(list, TRect(middle, y, middle + 1, y + 1));
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0], vcltest::Rgb(ColorToRGB(clWindowText)));
  }
  picker->BeforeDestruction();
}

// Choosing rows in the modal picker: OK hands over their objects, top to bottom.
class PickerChoiceTest : public DesignPagesTest {
protected:
  // While the picker shows, the rows of these objects are selected and OK is pressed.
  void ChooseOnShow(std::vector<TObject*> AChoice, bool AOk = true) {
    // Execute runs the picker modally and does not return until it closes, so the choice has to be
    // made from inside, when the picker becomes the active form. The choice is captured by value
    // because the handler outlives this call.
    Screen->OnActiveFormChange = [this, AChoice, AOk](TObject*) {
      auto* f = dynamic_cast<TfrmAddGroupItems*>(Screen->ActiveForm());
      // The event also comes for other forms, and may come again for a picker that already has its
      // result. Both are passed over, so each picker is answered and counted once.
      if (!f || f->ModalResult() != mrNone) return;
      ++shown;
      for (TObject* o : AChoice) f->lbGroupItems->SetSelected(f->lbGroupItems->Items()->IndexOfObject(o), true);
      f->SetModalResult(AOk ? mrOk : mrCancel);
    };
  }
  int shown = 0;
};

TEST_F(PickerChoiceTest, OkAddsTheChosenInRowOrderAndAPresentMemberChangesNothing) {
  TdxBarGroup* g = Group("gView", {form->btnFit});
  TdxBarGroup* other = Group("gOther");
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsGroups);
  Pump();
  ClickRow(d->lbGroups, 0);
  // The choice is deliberately not in row order and includes btnFit, which is already a member.
  // The result must follow the rows, gOther before btnNext, with btnFit keeping its place at index
  // 0 and not being added twice.
  ChooseOnShow({form->btnNext, form->btnFit, other});
  d->aAddGroupItem->Execute();
  Pump();
  EXPECT_EQ(shown, 1);
  // Rows run groups first, then the items by category: the group comes first.
  std::vector<std::string> members;
  for (int32_t i = 0; i < g->GetCount(); ++i) members.push_back(g->GetItem(i)->Name());
  EXPECT_EQ(members, (std::vector<std::string>{"btnFit", "gOther", "btnNext"}));
  EXPECT_EQ(RowTexts(d->lbGroupItems), members);
  // All the chosen rows end up selected in the member list, including the one that was a member
  // before.
  EXPECT_EQ(SelectedRows(d->lbGroupItems), (std::vector<TObject*>{form->btnFit, other, form->btnNext}));

  ChooseOnShow({form->btnFit}, false);
  d->aAddGroupItem->Execute();
  EXPECT_EQ(g->GetCount(), 3) << "Cancel adds nothing";
}

TEST_F(PickerChoiceTest, AddingAGroupToItselfRaisesAndKeepsTheMembersAddedBefore) {
  TdxBarGroup* outer = Group("gOuter");
  TdxBarGroup* safe = Group("gSafe");
  // gInner holds gOuter: adding it to gOuter would make a loop.
  TdxBarGroup* inner = Group("gInner", {outer});
  TdxBarCustomizationForm* d = OpenDesigning();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsGroups);
  Pump();
  ClickRow(d->lbGroups, 0);
  ASSERT_EQ(SelectedRows(d->lbGroups), (std::vector<TObject*>{outer}));
  // The cases run one after the other on the same groups. The first adds gSafe before gInner
  // raises, so gSafe is still there in the second, which adds nothing: both expect the single row
  // gSafe. Only the first may mark the designer as changed.
  struct Case {
    const char* name;
    std::vector<TObject*> chosen;
    std::vector<std::string> rows;
    bool designerTold;
  };
  // Rows: the groups gSafe and gInner, then the items; btnOpen is never reached.
  const Case cases[] = {
      {"one member added before the loop", {safe, inner, form->btnOpen}, {"gSafe"}, true},
      {"the loop comes first", {inner, form->btnOpen}, {"gSafe"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseOnShow(c.chosen);
    // Cleared before each case, since the mark set by the first would otherwise still be there
    // when the second checks that nothing was marked.
    Manager()->DesignerChangeMarked = false;
    std::string message;
    // The action is executed directly, so the exception reaches the test. A run that raised
    // nothing would leave the message empty and fail the comparison below.
    try {
      d->aAddGroupItem->Execute();
    } catch (const EdxException& e) {
      message = e.Message();
    }
    Pump();
    EXPECT_EQ(message, "You cannot create recursive groups");
    ASSERT_EQ(outer->GetCount(), 1);
    EXPECT_EQ(outer->GetItem(0), safe);
    EXPECT_EQ(inner->GetCount(), 1);
    EXPECT_EQ(RowTexts(d->lbGroupItems), c.rows);
    EXPECT_EQ(Manager()->DesignerChangeMarked, c.designerTold);
  }
}

}  // namespace
}  // namespace bartest

namespace bartest {
namespace {

// The owner marks every component as destroying before it frees the first:
// a group freed before its members must still leave their listener lists.
TEST_F(DesignPagesTest, AFormWithAGroupOfItsButtonsIsFreedCleanly) {
  TdxBarGroup* g = Group("gView", {form->btnFit, form->btnOriginalSize});
  Group("gOuter", {g, form->btnOpen});
  // Frees the manager, the buttons and two nested groups in one go, with gView both holding
  // members and being one. There is no value to compare afterwards: getting past this line is the
  // result, and TearDown skips its form steps because the pointer is null.
  form.reset();
  SUCCEED();
}

}  // namespace
}  // namespace bartest
