// The Customize dialog in the form designer: the manager of a small form is
// in the designing state with the fake designer, the dialog is opened through
// the customizing switch, and the modal editors are driven by keys queued
// before they open.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/comctrls.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/bar_designer_fake.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/drag_script.h"
#include "tests/ui/bars/item_doubles.h"
#include "tests/ui/bars/list_reading.h"
#include "tests/ui/bars/screen_input.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarCheckableButton.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/customization/dxBarItemEd.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/customization/dxBarPopupMenuEd.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxControls.h"

namespace bartest {
namespace {

using Rows = std::vector<std::string>;

// The fixture starts with Open, Save, Close and Print in category 0 (File), Recent and Zoom in
// category 1 (View) and About in category 2 (Help). The general toolbar links Open, Save and
// Recent in that order, and Recent's menu holds one link to Zoom. The tests rely on these rows and
// indices, so another item here changes expected lists and counts further down.
class CustomizationDesignTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    // Message boxes are answered by this hook instead of waiting for a user: it records the text
    // and flags and returns the current value of answer. It captures this, so TearDown has to
    // remove it before the fixture goes away.
    win::SetMessageBoxHook([this](win::HWND, const std::string& text, const std::string&, win::UINT flags) {
      questions.push_back({text, flags});
      return answer;
    });
    form_->SetBounds(40, 40, 500, 300);
    manager_->SetName("Bars");
    manager_->Categories()->SetStrings(0, "File");
    manager_->Categories()->Add("View");
    manager_->Categories()->Add("Help");
    open = Button("Open", 0);
    save = Button("Save", 0);
    closeItem = Button("Close", 0);
    print = Button("Print", 0);
    recent = new TdxBarSubItem(form_.get());
    recent->SetName("Recent");
    recent->SetCaption("Recent");
    recent->SetBarManager(manager_);
    recent->SetCategory(1);
    zoom = Button("Zoom", 1);
    about = Button("About", 2);
    // One link is enough to give the sub-item a menu with a control in it, and the later checks
    // that Recent still holds one link start from here.
    recent->ItemLinks()->Add()->SetItem(zoom);
    general = BarWith({open, save, recent});
    general->SetCaption("General");
    general->SetDockingStyle(dsTop);
    general->SetVisible(true);
    form_->Show();
    Pump();
    manager_->SetDesigning(true, false);
    designer = std::make_unique<TFakeBarDesigner>(manager_);
  }
  // The order matters. The form-change handler goes first because a derived fixture installs one
  // that captures this, customizing ends while the fake designer still exists, and the message box
  // hook stays until the base fixture has finished. A test that has freed the form sets manager_
  // to null, which skips the customizing step.
  void TearDown() override {
    Screen->OnActiveFormChange = nullptr;
    if (manager_ && manager_->IsCustomizing()) manager_->SetCustomizing(false);
    Pump();
    designer.reset();
    BarManagerFormTest::TearDown();
    win::SetMessageBoxHook(nullptr);
  }

  // The caption repeats the name, so a row text read from the dialog's list can be compared with
  // the name that FindItemByName takes.
  TdxBarButton* Button(const std::string& AName, int32_t ACategory) {
    TdxBarButton* b = NamedButton(AName);
    b->SetCaption(AName);
    b->SetCategory(ACategory);
    return b;
  }
  // The result is null when no customization form is active or when it has another type, so a test
  // that gets null must not go on to use the dialog.
  TdxBarCustomizationForm* Open() {
    manager_->SetCustomizing(true);
    Pump();
    return dynamic_cast<TdxBarCustomizationForm*>(ActiveCustomizationForm());
  }
  // Reads the manager's own categories and not the dialog's list. Tests compare it with
  // RowTexts(d->lbCategories) to show that both sides changed together.
  Rows CategoryNames() const {
    Rows rows;
    for (int32_t i = 0; i < manager_->Categories()->Count(); ++i) rows.push_back(manager_->Categories()->Strings(i));
    return rows;
  }
  // Selects one category row as a click on it does.
  void ShowCategory(TdxBarCustomizationForm* d, int32_t ARow) {
    // The index is set in code, so the refresh that brings the commands of this category into
    // lbItems is asked for explicitly.
    d->lbCategories->SetItemIndex(ARow);
    d->FullRefresh(d->lbItems);
  }
  // Selects rows as the user does; the actions follow the new selection.
  void SelectRows(TCustomListBox* AList, std::initializer_list<int32_t> ARows) {
    // ARows must not be empty, because its first element becomes the item index. The rows are
    // selected a second time after the index is set, so the final selection is the requested one
    // whatever setting the index does to it.
    AList->ClearSelection();
    for (int32_t r : ARows) AList->SetSelected(r, true);
    AList->SetItemIndex(*ARows.begin());
    for (int32_t r : ARows) AList->SetSelected(r, true);
    AList->Perform(dxWM_LB_UPDATEEVENTS());
  }
  // Replaces the edit's text (the editors select it all when they open) and presses Enter.
  void QueueTypeAndEnter(const std::string& AText) {
    // Has to be called before the code that opens the editor. That call returns only when the
    // modal dialog has ended, so its keys must already be waiting in the queue.
    QueueReplaceText(*backend_, AText);
    backend_->Key(win::VK_RETURN);
  }

  // One message box as the hook saw it: its text and the flags for its buttons and icon.
  struct Question {
    std::string Text;
    win::UINT Flags;
  };
  // Boxes in the order they came up. Tests that loop over rows clear the list for each row, so
  // that a count refers to one action.
  std::vector<Question> questions;
  // What the hook returns for the next boxes. Confirming is the default, and a test that wants a
  // refusal changes it before it triggers the question.
  int answer = win::IDOK;
  std::unique_ptr<TFakeBarDesigner> designer;
  TdxBarButton *open = nullptr, *save = nullptr, *closeItem = nullptr, *print = nullptr, *zoom = nullptr,
               *about = nullptr;
  TdxBarSubItem* recent = nullptr;
  TdxBar* general = nullptr;
};

// ---------------------------------------------------------------- categories

TEST_F(CustomizationDesignTest, CategoryAddInsertAndRenameGoThroughTheNameDialog) {
  // Each row names the action to run, the text typed into the name dialog, the categories expected
  // afterwards and the list row expected to be selected.
  struct Row {
    const char* What;
    std::function<void(TdxBarCustomizationForm*)> Run;
    std::string Typed;
    Rows Categories;
    int32_t Selected;
  } rows[] = {
      // A category may carry the name of a toolbar: only toolbar names are checked.
      {"add", [](TdxBarCustomizationForm* d) { d->CategoriesAddClick(d->CategoriesAdd); }, "General",
       {"File", "View", "Help", "General"}, 3},
      {"insert before the selected row", [](TdxBarCustomizationForm* d) {
         d->lbCategories->SetItemIndex(1);
         d->CategoriesInsertClick(d->CategoriesInsert);
       }, "Tools", {"File", "Tools", "View", "Help"}, 1},
      {"rename the selected row", [](TdxBarCustomizationForm* d) {
         d->lbCategories->SetItemIndex(2);
         d->CategoriesRenameClick(d->CategoriesRename);
       }, "Support", {"File", "View", "Support"}, 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    while (manager_->Categories()->Count() > 3) manager_->Categories()->Delete(3);
    // Brings the names back to File, View, Help. After the insert row the categories are File,
    // Tools, View, Help; the loop above removes index 3, and these two lines turn the remaining
    // Tools and View into View and Help. The items may sit in other categories by then, which does
    // not matter because this test compares names alone.
    manager_->Categories()->SetStrings(1, "View");
    manager_->Categories()->SetStrings(2, "Help");
    TdxBarCustomizationForm* d = Open();
    ASSERT_NE(d, nullptr);
    // Queued ahead of Run, which stays inside the modal name dialog until the Enter in this
    // sequence closes it.
    QueueTypeAndEnter(r.Typed);
    r.Run(d);
    EXPECT_EQ(CategoryNames(), r.Categories);
    EXPECT_EQ(RowTexts(d->lbCategories), r.Categories);
    EXPECT_EQ(d->lbCategories->ItemIndex(), r.Selected);
    // The dialog is closed after each row, so the next one opens on the restored names and not on
    // a list filled earlier.
    manager_->SetCustomizing(false);
    Pump();
  }
}

TEST_F(CustomizationDesignTest, InsertMovesTheLaterCategoriesItemsAlong) {
  TdxBarCustomizationForm* d = Open();
  QueueTypeAndEnter("Tools");
  d->lbCategories->SetItemIndex(1);
  d->CategoriesInsertClick(d->CategoriesInsert);
  // Tools takes index 1, so View moves from 1 to 2 and Help from 2 to 3, and their items must be
  // renumbered with them. Without that step zoom would turn up under Tools and about under View.
  EXPECT_EQ(zoom->Category(), 2);
  EXPECT_EQ(about->Category(), 3);
  EXPECT_EQ(RowTexts(d->lbItems), Rows{}) << "the new category has no commands yet";
}

TEST_F(CustomizationDesignTest, ACancelledOrEmptyNameChangesNothing) {
  TdxBarCustomizationForm* d = Open();
  d->lbCategories->SetItemIndex(0);
  // The escape is for the rename dialog that the next line opens. The two dialogs run one after
  // the other, so each gets its own keys just before its own call.
  backend_->Key(win::VK_ESCAPE);
  d->CategoriesRenameClick(d->CategoriesRename);
  // Enter on an empty name: OK is disabled, so only the escape after it ends the dialog.
  backend_->Key(win::VK_RETURN);
  backend_->Key(win::VK_ESCAPE);
  d->CategoriesAddClick(d->CategoriesAdd);
  EXPECT_EQ(CategoryNames(), (Rows{"File", "View", "Help"}));
  EXPECT_EQ(RowTexts(d->lbCategories), (Rows{"File", "View", "Help"}));
}

TEST_F(CustomizationDesignTest, DeleteAsksWithTheNameThenSelectsTheSameRowOrTheOneBefore) {
  // With three categories, deleting row 1 moves Help up into row 1, which stays selected. Deleting
  // row 2 leaves no row 2, so the selection falls back to row 1. The cancelled case must keep both
  // the names and the selection.
  struct Row {
    int32_t Deleted;
    int Answer;
    Rows Left;
    int32_t Selected;
  } rows[] = {
      {1, win::IDCANCEL, {"File", "View", "Help"}, 1},
      {1, win::IDOK, {"File", "Help"}, 1},
      {2, win::IDOK, {"File", "View"}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Deleted);
    while (manager_->Categories()->Count() < 3) manager_->Categories()->Add("x");
    // Restores the names after a deletion. When View was deleted, the loop above fills File, Help
    // up to File, Help, x, and these lines make it File, View, Help again.
    manager_->Categories()->SetStrings(1, "View");
    manager_->Categories()->SetStrings(2, "Help");
    TdxBarCustomizationForm* d = Open();
    ShowCategory(d, r.Deleted);
    // Taken before the deletion, since afterwards this row holds another category or none, and the
    // question has to quote the name that was there.
    const std::string name = d->lbCategories->Items()->Strings(r.Deleted);
    questions.clear();
    answer = r.Answer;
    d->CategoriesDeleteClick(d->CategoriesDelete);
    // An assert and not an expect, because the next lines read questions[0]. The cancelled case
    // also has to ask once.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Text, "Are you sure you want to delete the '" + name + "' category?");
    EXPECT_EQ(questions[0].Flags, win::UINT(win::MB_OKCANCEL | win::MB_ICONWARNING));
    EXPECT_EQ(CategoryNames(), r.Left);
    EXPECT_EQ(RowTexts(d->lbCategories), r.Left);
    EXPECT_EQ(d->lbCategories->ItemIndex(), r.Selected);
    // Checked after a confirmed deletion alone: the designer's selection then holds the manager
    // itself and nothing else.
    if (r.Answer == win::IDOK)
      EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{manager_}));
    manager_->SetCustomizing(false);
    Pump();
  }
}

TEST_F(CustomizationDesignTest, TheLastCategoryCannotBeDeleted) {
  // The items of View and Help move to File first, so none of them belongs to a category that the
  // two deletions take away. Index 2 is deleted before index 1, because after removing 1 there
  // would be no index 2 left.
  about->SetCategory(0);
  zoom->SetCategory(0);
  recent->SetCategory(0);
  manager_->Categories()->Delete(2);
  manager_->Categories()->Delete(1);
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 0);
  d->CategoriesDeleteClick(d->CategoriesDelete);
  // The refusal comes before the question: with one category left the user is not asked at all.
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(CategoryNames(), Rows{"File"});
}

TEST_F(CustomizationDesignTest, VisibleAndItemsVisibleReachTheManager) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 1);
  // The button's state is changed first and its click handler called after it, so the handler
  // finds the new state as it would after a real click. Category 0 is read as well, to show that
  // the change stays with the selected category.
  d->CategoriesVisible->SetDown(false);
  d->CategoriesVisibleClick(d->CategoriesVisible);
  EXPECT_FALSE(manager_->GetCategoryVisible(1));
  EXPECT_TRUE(manager_->GetCategoryVisible(0));
  d->CategoriesItemsVisible->SetItemIndex(int32_t(ivInCustomizing));
  d->CategoriesItemsVisibleChange(d->CategoriesItemsVisible);
  EXPECT_EQ(manager_->GetCategoryItemsVisible(1), ivInCustomizing);
  EXPECT_EQ(manager_->GetCategoryItemsVisible(0), ivAlways);
}

TEST_F(CustomizationDesignTest, TheCategoriesPopupEnablesByTheSelectedRow) {
  // Help is set apart from File in both properties. If the popup showed the values of a fixed
  // category, or kept those of the row before, row 0 and row 2 could not both pass.
  manager_->SetCategoryVisible(2, false);
  manager_->SetCategoryItemsVisible(2, ivNever);
  struct Row {
    int32_t Row;
    bool Insert, Rename, Visible, Down, ItemsVisible, Delete;
    int32_t ItemsVisibleIndex;
  } rows[] = {
      {-1, false, false, false, false, false, false, -1},
      {0, true, true, true, true, true, true, int32_t(ivAlways)},
      {2, true, true, true, false, true, true, int32_t(ivNever)},
  };
  TdxBarCustomizationForm* d = Open();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Row);
    // Clears what the previous row left in the combo, so an index read after the popup handler
    // cannot be a leftover. With no category selected it is expected to be -1.
    d->CategoriesItemsVisible->SetItemIndex(-1);
    d->lbCategories->SetItemIndex(r.Row);
    d->FullRefresh(d->lbItems);
    // The handler is called directly, so the states are prepared without a menu coming up and
    // without its loop to leave.
    d->CategoriesPopupMenuPopup(d->CategoriesPopupMenu);
    EXPECT_TRUE(d->CategoriesAdd->Enabled());
    EXPECT_EQ(d->CategoriesInsert->Enabled(), r.Insert);
    EXPECT_EQ(d->CategoriesRename->Enabled(), r.Rename);
    EXPECT_EQ(d->CategoriesVisible->Enabled(), r.Visible);
    EXPECT_EQ(d->CategoriesVisible->Down(), r.Down);
    EXPECT_EQ(d->CategoriesItemsVisible->Enabled(), r.ItemsVisible);
    EXPECT_EQ(d->CategoriesItemsVisible->ItemIndex(), r.ItemsVisibleIndex);
    EXPECT_EQ(d->CategoriesDelete->Enabled(), r.Delete);
  }
}

TEST_F(CustomizationDesignTest, CategoryKeysActOnlyWithoutAShiftKey) {
  // Each row gives a key with its modifiers, the categories expected after it and the number of
  // questions it should raise. Plain Ins opens the name dialog and asks nothing, while plain Del
  // asks once and gets the default OK.
  struct Row {
    win::UINT Key;
    bool Shift, Ctrl;
    Rows Categories;
    size_t Questions;
  } rows[] = {
      {win::VK_INSERT, false, false, {"File", "Tools", "View", "Help"}, 0},
      {win::VK_INSERT, true, false, {"File", "View", "Help"}, 0},
      {win::VK_DELETE, false, true, {"File", "View", "Help"}, 0},
      {win::VK_DELETE, false, false, {"File", "Help"}, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.Key << r.Shift << r.Ctrl);
    while (manager_->Categories()->Count() > 3) manager_->Categories()->Delete(1);
    while (manager_->Categories()->Count() < 3) manager_->Categories()->Add("Help");
    // The plain Ins row leaves File, Tools, View, Help. The loop above then deletes index 1, which
    // is Tools, so View is back at index 1 for the rows that follow.
    manager_->Categories()->SetStrings(1, "View");
    questions.clear();
    TdxBarCustomizationForm* d = Open();
    d->PageControl->SetActivePage(d->tsItems);
    ShowCategory(d, 1);
    // The keys go through the backend and reach whichever control has the focus, so the commands
    // page has to be active and its category list focused first.
    d->lbCategories->SetFocus();
    Pump();
    if (r.Shift) backend_->KeyDown(win::VK_LSHIFT);
    if (r.Ctrl) backend_->KeyDown(win::VK_LCONTROL);
    backend_->Key(r.Key);
    if (r.Ctrl) backend_->KeyUp(win::VK_LCONTROL);
    if (r.Shift) backend_->KeyUp(win::VK_LSHIFT);
    // The name dialog that Ins opens reads these.
    if (r.Key == win::VK_INSERT && !r.Shift && !r.Ctrl) QueueTypeAndEnter("Tools");
    // The name dialog of the plain Ins case runs inside this call and consumes the typed text
    // there. For the other rows no text was queued, as no dialog would be there to take it.
    Pump();
    EXPECT_EQ(CategoryNames(), r.Categories);
    EXPECT_EQ(questions.size(), r.Questions);
    manager_->SetCustomizing(false);
    Pump();
  }
}

TEST_F(CustomizationDesignTest, TheRightButtonOnACategoryOpensThePopupThere) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TPoint shownAt{-1, -1};
  int32_t selectedWhenShown = -1;
  // Reads the selected row at the moment the menu pops up, which shows that the right press
  // selects the row first and opens the menu afterwards.
  d->CategoriesPopupMenu->OnPopup = [&](TObject*) {
    selectedWhenShown = d->lbCategories->ItemIndex();
    // Closed as soon as it is up: the message is handled inside the menu's own loop.
    win::PostMessage(d->Handle(), win::WM_NULL, 0, 0);
  };
  auto previous = d->WindowProc;
  // Waits for the posted message, notes where the menu stands and closes it, which lets the Pump
  // below return. A WM_NULL that arrives while no menu is up finds BarControl null and does
  // nothing here. All messages are still passed on to the earlier procedure.
  d->WindowProc = [&](TMessage& m) {
    if (m.Msg == win::WM_NULL)
      if (TCustomdxBarControl* menu = d->CategoriesPopupMenu->ItemLinks()->BarControl) {
        shownAt = {menu->Left(), menu->Top()};
        static_cast<TdxBarSubMenuControl*>(menu)->Close();
      }
    previous ? previous(m) : d->WndProc(m);
  };
  const TRect row = d->lbCategories->ItemRect(2);
  const TPoint at = d->lbCategories->ClientToScreen({row.Left + 5, row.Top + 3});
  backend_->MouseMove(at.X, at.Y);
  backend_->MouseDown(1, at.X, at.Y);
  backend_->MouseUp(1, at.X, at.Y);
  Pump();
  // The replacement refers to local variables of this test, so it must not stay on the dialog
  // after they are gone.
  d->WindowProc = previous;
  EXPECT_EQ(selectedWhenShown, 2);
  EXPECT_EQ(shownAt, at);
  // The right press also brought the commands of the category it selected into the other list.
  EXPECT_EQ(RowTexts(d->lbItems), Rows{"About"});
}

TEST_F(CustomizationDesignTest, DraggingACategoryReordersTheCategoriesWhileTheMouseMoves) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TCustomListBox* list = d->lbCategories;
  // The point is worked out again for each move from the current row rectangle and aims at the
  // row's middle, away from the borders where a neighbouring row begins.
  auto rowPoint = [&](int32_t ARow) {
    const TRect r = list->ItemRect(ARow);
    return list->ClientToScreen({r.Left + 10, (r.Top + r.Bottom) / 2});
  };
  // Pumping after each move makes the list handle the moves one at a time, so the order can be
  // checked between them while the button is still down.
  auto moveTo = [&](TPoint p) {
    backend_->MouseMove(p.X, p.Y);
    Pump();
  };
  const TPoint start = rowPoint(0);
  moveTo(start);
  backend_->MouseDown(0, start.X, start.Y);
  Pump();
  moveTo(rowPoint(0) + TPoint(0, 1));
  EXPECT_EQ(CategoryNames(), (Rows{"File", "View", "Help"})) << "over its own row nothing moves";
  moveTo(rowPoint(1));
  EXPECT_EQ(CategoryNames(), (Rows{"View", "File", "Help"}));
  moveTo(rowPoint(2));
  EXPECT_EQ(CategoryNames(), (Rows{"View", "Help", "File"})) << "before the release";
  EXPECT_EQ(RowTexts(list), (Rows{"View", "Help", "File"}));
  EXPECT_EQ(list->ItemIndex(), 2);
  // File went from index 0 to 1 and then to 2, so open follows it to 2. Help was passed on the
  // second step and went from 2 to 1, which about shows.
  EXPECT_EQ(open->Category(), 2) << "the items go along with their category";
  EXPECT_EQ(about->Category(), 1);
  // Below the last row: no row, no move.
  moveTo(list->ClientToScreen({10, list->ClientHeight() - 2}));
  EXPECT_EQ(CategoryNames(), (Rows{"View", "Help", "File"}));
  // The release happens over the row that the dragged category now occupies, so it adds no further
  // move and the order before and after it must agree.
  const TPoint end = rowPoint(2);
  moveTo(end);
  backend_->MouseUp(0, end.X, end.Y);
  Pump();
  EXPECT_EQ(CategoryNames(), (Rows{"View", "Help", "File"}));
  EXPECT_EQ(list->DragMode(), dmManual) << "the end of the drag puts the mode back";
  EXPECT_FALSE(list->Dragging());
}

// ---------------------------------------------------------------- the "Modify" buttons

TEST_F(CustomizationDesignTest, ModifyButtonsReplaceThePlaceholdersOnlyAtDesignTime) {
  TdxBarCustomizationForm* d = Open();
  ASSERT_NE(d->CategoriesPopupButton, nullptr);
  ASSERT_NE(d->CommandsPopupButton, nullptr);
  EXPECT_EQ(d->CategoriesPopupButtonPlace, nullptr);
  EXPECT_EQ(d->CategoriesPopupButton->Caption(), "... modify");
  // The button stands five pixels to the right of its label, so its place depends on the label's
  // actual width and not on a fixed position.
  EXPECT_EQ(d->CategoriesPopupButton->Left(), d->LabelCategories->Left() + d->LabelCategories->Width() + 5);
  EXPECT_EQ(d->CommandsPopupButton->Left(), d->LabelCommands->Left() + d->LabelCommands->Width() + 5);
  EXPECT_EQ(d->CategoriesPopupButton->PopupMenu(), d->CategoriesPopupMenu);
  EXPECT_EQ(d->CommandsPopupButton->PopupMenu(), d->CommandsPopupMenu);
  manager_->SetCustomizing(false);
  Pump();

  // The second half opens the dialog again outside the designing state. The fake designer goes
  // before that state is switched off.
  designer.reset();
  manager_->SetDesigning(false, false);
  d = Open();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->CategoriesPopupButton, nullptr);
  EXPECT_EQ(d->CommandsPopupButton, nullptr);
  // The placeholder is gone in both states: at design time the button takes its place, and
  // otherwise nothing does.
  EXPECT_EQ(d->CategoriesPopupButtonPlace, nullptr);
}

// The menu closes from inside its own loop through a posted message, as a click elsewhere would.
class CheckableButtonTest : public CustomizationDesignTest {
protected:
  // Call this before the menu opens, and after setting any OnPopup of the test's own, because the
  // present handler is wrapped and still called first. Popping up posts kClose to the dialog; the
  // menu's loop dispatches it, and the replaced window procedure runs ABeforeClose while the menu
  // is still up and then closes it. The lambdas capture by value, since this method returns long
  // before they run.
  void CloseMenuFromItsLoop(TdxBarCustomizationForm* d, TdxBarPopupMenu* AMenu, std::function<void()> ABeforeClose) {
    TNotifyEvent popup = AMenu->OnPopup;
    AMenu->OnPopup = [popup, d](TObject* s) {
      if (popup) popup(s);
      win::PostMessage(d->Handle(), kClose, 0, 0);
    };
    auto previous = d->WindowProc;
    d->WindowProc = [=](TMessage& m) {
      if (m.Msg == kClose)
        if (TCustomdxBarControl* menu = AMenu->ItemLinks()->BarControl) {
          if (ABeforeClose) ABeforeClose();
          static_cast<TdxBarSubMenuControl*>(menu)->Close();
        }
      previous ? previous(m) : d->WndProc(m);
    };
  }
  // Taken from the range that starts at WM_APP, which is left to applications, so no message of
  // the system is mistaken for it.
  static constexpr win::UINT kClose = win::WM_APP + 0x31;
};

TEST_F(CheckableButtonTest, APressOpensTheMenuBelowTheButtonAndStaysPressedWhileItIsOpen) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TCheckableButton* b = d->CommandsPopupButton;
  TPoint shownAt{-1, -1};
  int32_t ownerHeight = -1;
  bool pressedWhileOpen = false;
  // Position, owner height and pressed state are copied while the menu is up. After closing they
  // could not be read, as the menu is gone and the button is released.
  CloseMenuFromItsLoop(d, d->CommandsPopupMenu, [&] {
    TCustomdxBarControl* menu = d->CommandsPopupMenu->ItemLinks()->BarControl;
    shownAt = {menu->Left(), menu->Top()};
    ownerHeight = static_cast<TdxBarSubMenuControl*>(menu)->OwnerHeight;
    pressedWhileOpen = b->Pressed();
  });
  const TPoint p = b->ClientToScreen({4, 4});
  backend_->MouseMove(p.X, p.Y);
  backend_->MouseDown(0, p.X, p.Y);
  // The press opens the menu inside this call, which returns once the posted message has closed
  // it. The release of the mouse button therefore comes after the close-up.
  Pump();
  backend_->MouseUp(0, p.X, p.Y);
  Pump();
  // The top-left corner of the menu meets the bottom-left corner of the button.
  EXPECT_EQ(shownAt, b->ClientToScreen({0, b->Height()}));
  EXPECT_EQ(ownerHeight, b->Height());
  EXPECT_TRUE(pressedWhileOpen);
  EXPECT_FALSE(b->Pressed()) << "the close-up releases the button";
}

TEST_F(CheckableButtonTest, ThePressThatClosesTheMenuDoesNotReopenIt) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TCheckableButton* b = d->CategoriesPopupButton;
  int popups = 0;
  // Set before CloseMenuFromItsLoop, which keeps this counter by wrapping it. Assigned afterwards,
  // it would replace the handler that posts the closing message, and the menu would stay open.
  d->CategoriesPopupMenu->OnPopup = [&](TObject*) { ++popups; };
  const TPoint p = b->ClientToScreen({4, 4});
  // The press that closes the menu is down while the menu closes up.
  CloseMenuFromItsLoop(d, d->CategoriesPopupMenu, [&] { backend_->MouseDown(0, p.X, p.Y); });
  // Pressing the button from code runs the whole menu, so the popup has been counted and the
  // button released when this returns. The mouse press sent just before the close is still waiting
  // and is handled by the Pump below.
  b->ChangePressed(true);
  EXPECT_EQ(popups, 1);
  EXPECT_FALSE(b->Pressed());
  Pump();
  backend_->MouseUp(0, p.X, p.Y);
  Pump();
  EXPECT_EQ(popups, 1) << "the closing press is consumed";
  EXPECT_FALSE(b->Pressed());
}

TEST_F(CheckableButtonTest, EdgesShowHotAndPressed) {
  TdxBarCustomizationForm* d = Open();
  d->PageControl->SetActivePage(d->tsItems);
  Pump();
  TCheckableButton* b = d->CommandsPopupButton;
  // The corners the platform's own edges give, drawn on a bitmap of the button's size.
  auto edgeCorners = [&](win::UINT AEdge) {
    TBitmap bmp;
    bmp.SetSize(b->Width(), b->Height());
    bmp.Canvas()->Brush()->SetColor(clFuchsia);
    bmp.Canvas()->FillRect(TRect(0, 0, b->Width(), b->Height()));
    win::RECT r = TRect(0, 0, b->Width(), b->Height());
    win::DrawEdge(bmp.Canvas()->Handle(), &r, AEdge, win::BF_RECT);
    // The top-left and bottom-right pixels together tell the edges apart: a raised edge is light
    // at the top left and dark at the bottom right, and a sunken one is the reverse. Taking the
    // colours from DrawEdge itself keeps the test free of fixed colour values.
    return std::pair{vcltest::Rgb(bmp.Canvas()->Pixels(0, 0)),
                     vcltest::Rgb(bmp.Canvas()->Pixels(b->Width() - 1, b->Height() - 1))};
  };
  auto shown = [&] {
    // Repainted first, so the pixels belong to the present state. They are read through Panel6 at
    // the button's own Left and Top.
    b->Repaint();
    return std::pair{Pixel(d->Panel6, b->Left(), b->Top()),
                     Pixel(d->Panel6, b->Left() + b->Width() - 1, b->Top() + b->Height() - 1)};
  };
  const auto raised = edgeCorners(win::BDR_RAISEDINNER);
  const auto sunken = edgeCorners(win::BDR_SUNKENOUTER);
  ASSERT_NE(raised, sunken);

  // A point in the dialog's corner keeps the mouse off the button, which gives the flat look to
  // compare with before the button gets hot.
  const TPoint outside = d->ClientToScreen({2, 2});
  backend_->MouseMove(outside.X, outside.Y);
  Pump();
  const auto plain = shown();
  EXPECT_NE(plain, raised);
  EXPECT_NE(plain, sunken);
  const TPoint inside = b->ClientToScreen({5, 5});
  backend_->MouseMove(inside.X, inside.Y);
  Pump();
  ASSERT_TRUE(d->Active());
  EXPECT_EQ(shown(), raised) << "hot";
  std::pair<uint32_t, uint32_t> pressed;
  // The sunken look lasts as long as the menu is open, so the corners are read just before it
  // closes and compared afterwards.
  CloseMenuFromItsLoop(d, d->CommandsPopupMenu, [&] { pressed = shown(); });
  b->ChangePressed(true);
  EXPECT_EQ(pressed, sunken);
}

// ---------------------------------------------------------------- commands

TEST_F(CustomizationDesignTest, AddThroughTheEditorSelectsTheNewItemExclusively) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 1);
  // Two other items are selected beforehand. If adding merely extended the designer's selection,
  // they would still be in it at the end.
  designer->Selection = {open, save};
  // The typed text goes into the name field, which is why the item is found as Refresh while its
  // caption remains New Item.
  QueueTypeAndEnter("Refresh");
  d->aAddItem->Execute();
  TdxBarItem* made = manager_->FindItemByName("Refresh");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Category(), 1);
  EXPECT_EQ(made->Caption(), "New Item");
  EXPECT_EQ(made->Owner(), form_.get());
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{made}));
  EXPECT_EQ(RowTexts(d->lbItems), (Rows{"Recent", "Zoom", "New Item"}));
  EXPECT_TRUE(d->lbItems->Selected(2));
  EXPECT_EQ(d->lbItems->SelCount(), 1);
}

TEST_F(CustomizationDesignTest, CtrlUpGathersTheSelectionAndCtrlShiftUpDoesNothing) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 0);
  ASSERT_EQ(RowTexts(d->lbItems), (Rows{"Open", "Save", "Close", "Print"}));
  d->PageControl->SetActivePage(d->tsItems);
  d->lbItems->SetFocus();
  Pump();
  // The Ctrl+Shift case comes first because it must leave the order alone, so both cases start
  // from the same list. With Ctrl alone, Close and Print at rows 2 and 3 move above Save together
  // and keep their own order, which gives Open, Close, Print, Save.
  struct Row {
    bool Shift;
    Rows After;
  } rows[] = {
      {true, {"Open", "Save", "Close", "Print"}},
      {false, {"Open", "Close", "Print", "Save"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Shift);
    d->FullRefresh(d->lbItems);
    SelectRows(d->lbItems, {2, 3});
    Press(win::VK_UP, r.Shift, true);
    Pump();
    // Refreshed before reading, so the comparison uses rows the dialog has filled in again after
    // the key.
    d->FullRefresh(d->lbItems);
    EXPECT_EQ(RowTexts(d->lbItems), r.After);
  }
}

TEST_F(CustomizationDesignTest, DelDeletesAndTheDesignersSelectionFollowsTheNextRow) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 0);
  d->PageControl->SetActivePage(d->tsItems);
  d->lbItems->SetFocus();
  Pump();
  SelectRows(d->lbItems, {1});
  Press(win::VK_DELETE, true);
  Pump();
  EXPECT_EQ(RowTexts(d->lbItems), (Rows{"Open", "Save", "Close", "Print"})) << "Shift+Del is not the list's";
  Press(win::VK_DELETE);
  Pump();
  EXPECT_EQ(manager_->FindItemByName("Save"), nullptr);
  EXPECT_EQ(RowTexts(d->lbItems), (Rows{"Open", "Close", "Print"}));
  // Save stood at row 1. Once it is gone Close moves up into that row, and both the list and the
  // designer select it.
  EXPECT_TRUE(d->lbItems->Selected(1));
  EXPECT_EQ(designer->Selection, (std::vector<TPersistent*>{closeItem}));
}

// Del belongs to the window with the focus: in the dialog's Commands list it
// deletes the list's rows and leaves the designer's selection alone; on the
// designed form the toolbars' keyboard hook hands it to the designer's
// selection, a link of the toolbar, whose item stays.
TEST_F(CustomizationDesignTest, DelActsOnTheFocusedListOfTheDialogAndOnTheFormOnTheDesignersSelection) {
  TdxBarCustomizationForm* d = Open();
  ASSERT_NE(d, nullptr);
  ShowCategory(d, 0);
  d->PageControl->SetActivePage(d->tsItems);
  d->lbItems->SetFocus();
  Pump();
  SelectRows(d->lbItems, {3});
  TdxBarItemLink* saveLink = general->GetItemLinks()->GetItem(1);
  ASSERT_EQ(saveLink->GetItem(), save);
  // The designer's selection points at a toolbar link while the list has the focus. If the key
  // were sent to the designer, the Save link would go and the count of three links would drop.
  designer->Selection = {saveLink};
  Press(win::VK_DELETE);
  EXPECT_EQ(manager_->FindItemByName("Print"), nullptr);
  EXPECT_EQ(RowTexts(d->lbItems), (Rows{"Open", "Save", "Close"}));
  EXPECT_EQ(general->GetItemLinks()->Count(), 3) << "the toolbar's link stays";

  // Set again, so that the second half does not depend on what the first one did to the selection.
  designer->Selection = {saveLink};
  form_->SetFocus();
  Pump();
  ASSERT_EQ(win::GetFocus(), form_->Handle());
  Press(win::VK_DELETE);
  EXPECT_EQ(general->GetItemLinks()->Count(), 2);
  // The toolbar held the one link to Save, so its link count falls to zero while the item itself
  // can still be found by name.
  EXPECT_EQ(save->GetLinkCount(), 0);
  EXPECT_NE(manager_->FindItemByName("Save"), nullptr) << "only the link went";
  EXPECT_EQ(RowTexts(d->lbItems), (Rows{"Open", "Save", "Close"}));
}

TEST_F(CustomizationDesignTest, ClearAsksOnceWithTheCategoryAndEmptiesTheList) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 0);
  // Lets the list's actions catch up with the chosen category before one of them is executed.
  d->lbItems->Perform(dxWM_LB_UPDATEEVENTS());
  d->aClearItemList->Execute();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].Text, "Are you sure you want to delete all commands in the 'File' category?");
  EXPECT_EQ(RowTexts(d->lbItems), Rows{});
  for (const char* name : {"Open", "Save", "Close", "Print"}) EXPECT_EQ(manager_->FindItemByName(name), nullptr);
  EXPECT_NE(manager_->FindItemByName("Zoom"), nullptr);
}

TEST_F(CustomizationDesignTest, TheCommandsPopupTakesTheActionsStates) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 1);
  SelectRows(d->lbItems, {0});
  // The click and the refresh go ahead of the popup handler, so the actions reflect the selected
  // row 0 by the time the menu buttons copy their states.
  d->ListClicked(d->lbItems);
  d->FullRefresh(d->lbItems);
  d->CommandsPopupMenuPopup(d->CommandsPopupMenu);
  // Each menu button is compared with the action behind it. Two results are also checked by value,
  // since equal states alone would pass if everything were disabled.
  const std::pair<TdxBarButton*, TAction*> pairs[] = {
      {d->CommandsAdd, d->aAddItem},         {d->CommandsDelete, d->aDeleteItem},
      {d->CommandsClear, d->aClearItemList}, {d->CommandsMoveUp, d->aMoveUpItem},
      {d->CommandsMoveDown, d->aMoveDownItem}, {d->CommandsSubMenuEditor, d->aSubMenuEditor}};
  for (auto [button, action] : pairs) EXPECT_EQ(button->Enabled(), action->Enabled()) << button->Name();
  EXPECT_TRUE(d->CommandsSubMenuEditor->Enabled()) << "Recent is a sub-item";
  EXPECT_FALSE(d->CommandsMoveUp->Enabled());
}

// ---------------------------------------------------------------- item add editor

// What the editor showed when it became active.
struct EditorSeen {
  Rows Classes, Categories;
  // Differs from -1, the value of a combo box without a selection, so a category that was never
  // read can be told from an empty one.
  int32_t Category = -2;
  std::string Name;
};

class ItemAddEditorTest : public CustomizationDesignTest {
protected:
  void SetUp() override {
    CustomizationDesignTest::SetUp();
    // The editor is modal and closes on keys queued earlier, so its contents are read at the
    // moment it becomes the active form. Other forms are passed over by the cast, and after five
    // readings no more are stored.
    Screen->OnActiveFormChange = [this](TObject*) {
      auto* f = dynamic_cast<TdxBarItemAddEditor*>(Screen->ActiveForm());
      if (!f || seen.size() > 4) return;
      EditorSeen s;
      for (int32_t i = 0; i < f->ComboBox1->Items()->Count(); ++i) s.Classes.push_back(f->ComboBox1->Items()->Strings(i));
      for (int32_t i = 0; i < f->ComboBox2->Items()->Count(); ++i)
        s.Categories.push_back(f->ComboBox2->Items()->Strings(i));
      s.Category = f->ComboBox2->ItemIndex();
      s.Name = f->Edit1->Text();
      seen.push_back(s);
    };
  }
  std::vector<EditorSeen> seen;
};

TEST_F(ItemAddEditorTest, ACategoryIndexOutsideTheCategoriesSelectsTheFirst) {
  for (int32_t index : {-1, 3, 2}) {
    SCOPED_TRACE(index);
    seen.clear();
    backend_->Key(win::VK_ESCAPE);
    EXPECT_EQ(ShowItemAddEditor(manager_, index), nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Categories, (Rows{"File", "View", "Help"}));
    // Of the three indices 2 is the one that exists and is kept. Both -1, below the range, and 3,
    // one past the last category, end up at 0.
    EXPECT_EQ(seen[0].Category, index == 2 ? 2 : 0);
  }
}

TEST_F(ItemAddEditorTest, TheClassesAreTheRegistrysVisibleOnesAndTheNameTheManagersProposal) {
  Rows visible;
  TdxBarItemList* registry = ItemClassRegistry();
  ASSERT_NE(registry, nullptr);
  for (int32_t i = 0; i < registry->VisibleItemCount(); ++i) visible.push_back(registry->VisibleItemClass(i)->Name);
  ASSERT_FALSE(visible.empty());
  std::string proposed;
  // The proposal is asked for before the editor opens. The editor showing the same name afterwards
  // means that asking for a proposal does not use it up.
  manager_->MakeItemName(registry->VisibleItemClass(0), proposed);
  backend_->Key(win::VK_ESCAPE);
  ShowItemAddEditor(manager_, 0);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Classes, visible);
  EXPECT_EQ(seen[0].Name, proposed);
}

TEST_F(ItemAddEditorTest, ARefusedNameKeepsTheDialogOpenWithAFreshProposal) {
  const int32_t items = manager_->GetItemCount();
  // "Open" is taken, "9x" is no identifier; the third try keeps the proposal.
  QueueTypeAndEnter("Open");
  QueueTypeAndEnter("9x");
  // The third try leaves the name alone: Tab moves on to the caption field, where the text is
  // replaced, and Enter then accepts the dialog. All three tries take place within the single
  // ShowItemAddEditor call below.
  backend_->Key(win::VK_TAB);
  QueueReplaceText(*backend_, "Caption text");
  backend_->Key(win::VK_RETURN);
  // Worked out before the two refusals. The finished item must still get this name, so the refused
  // items may not keep it occupied.
  std::string proposed;
  manager_->MakeItemName(ItemClassRegistry()->VisibleItemClass(0), proposed);
  TdxBarItem* made = ShowItemAddEditor(manager_, 2);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Name(), proposed);
  EXPECT_EQ(made->Category(), 2);
  EXPECT_EQ(made->Caption(), "Caption text");
  EXPECT_EQ(made->ClassType(), ItemClassRegistry()->VisibleItemClass(0));
  EXPECT_EQ(manager_->GetItemCount(), items + 1) << "the refused items were freed";
  EXPECT_EQ(open->Name(), "Open");
}

// ---------------------------------------------------------------- sub-menu editor

TEST_F(CustomizationDesignTest, TheSubMenuEditorOpensForASubItemAndNotForAButton) {
  TdxBarCustomizationForm* d = Open();
  ShowCategory(d, 0);
  // Row 0 of File is Open, a plain button, for which the action must open nothing. Row 0 of View
  // is Recent, a sub-item, for which it must open the editor.
  SelectRows(d->lbItems, {0});
  d->aSubMenuEditor->Execute();
  EXPECT_EQ(SubMenuEditor(), nullptr);
  ShowCategory(d, 1);
  SelectRows(d->lbItems, {0});
  d->aSubMenuEditor->Execute();
  Pump();
  TdxBarSubMenuEditor* editor = SubMenuEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditedLinks(), recent->ItemLinks());
  EXPECT_EQ(editor->Caption(), "BarSuite SubMenu Editor");
  EXPECT_TRUE(editor->Visible());
  ASSERT_NE(recent->ItemLinks()->BarControl, nullptr);
  // The dialog itself knows the editor's window, not just the global SubMenuEditor function.
  EXPECT_EQ(d->SubMenuEditorWindow(), editor->Handle());
  EXPECT_EQ(d->PageControl->ActivePage(), d->tsItems);
}

class SubMenuEditorTest : public CustomizationDesignTest {
protected:
  // Opens the editor straight on the item's links, without the dialog's action. The tests using it
  // open the Customize dialog beforehand.
  TdxBarSubMenuEditor* ShowFor(TdxBarSubItem* AItem) {
    ShowSubMenuEditor(AItem->ItemLinks());
    Pump();
    return SubMenuEditor();
  }
};

TEST_F(SubMenuEditorTest, MovingItCarriesTheMenuDirectlyBelowItsCaptionAtTheSameWidth) {
  ASSERT_NE(Open(), nullptr);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  TCustomdxBarControl* menu = recent->ItemLinks()->BarControl;
  ASSERT_NE(menu, nullptr);
  // Two positions are tried, because a menu placed correctly once on opening could still fail to
  // follow a later move.
  for (TPoint to : {TPoint(120, 90), TPoint(300, 200)}) {
    SCOPED_TRACE(to.X);
    editor->SetBounds(to.X, to.Y, editor->Width(), editor->Height());
    Pump();
    win::RECT e{}, m{};
    win::GetWindowRect(editor->Handle(), &e);
    win::GetWindowRect(menu->Handle(), &m);
    EXPECT_EQ(m.Left, e.Left);
    EXPECT_EQ(m.Top, e.Bottom);
    EXPECT_EQ(e.Right - e.Left, m.Right - m.Left);
  }
  // The frame cannot make it wider or taller.
  win::MINMAXINFO info{};
  // The structure starts out zeroed, so the limits read below come from the window's answer. Equal
  // smallest and largest widths fix the width to that of the menu.
  win::SendMessage(editor->Handle(), win::WM_GETMINMAXINFO, 0, reinterpret_cast<win::LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.X, menu->Width());
  EXPECT_EQ(info.ptMaxTrackSize.X, menu->Width());
  EXPECT_EQ(info.ptMaxTrackSize.Y, editor->Height());
}

TEST_F(SubMenuEditorTest, ASecondRequestReusesTheOneEditorAndMovesItToTheNewLinks) {
  ASSERT_NE(Open(), nullptr);
  auto* other = new TdxBarSubItem(form_.get());
  other->SetName("More");
  other->SetBarManager(manager_);
  other->ItemLinks()->Add()->SetItem(about);
  TdxBarSubMenuEditor* first = ShowFor(recent);
  ASSERT_NE(first, nullptr);
  // The same editor object is expected for the same links and for other ones, so a pointer to it
  // stays valid across requests.
  EXPECT_EQ(ShowFor(recent), first);
  EXPECT_EQ(ShowFor(other), first);
  EXPECT_EQ(first->EditedLinks(), other->ItemLinks());
  EXPECT_EQ(recent->ItemLinks()->BarControl, nullptr) << "the earlier menu closed";
  EXPECT_NE(other->ItemLinks()->BarControl, nullptr);
}

TEST_F(SubMenuEditorTest, ItClosesWhenItsSubItemIsFreedAndWithTheCustomizeDialog) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(ShowFor(recent), nullptr);
  // The sub-item is freed while its links are being edited. The member is cleared as it would
  // dangle, and the editor must be gone at once, before messages are pumped.
  delete recent;
  recent = nullptr;
  EXPECT_EQ(SubMenuEditor(), nullptr);
  Pump();

  // The first sub-item no longer exists, so a new one is edited to check the other way of closing,
  // through the end of customizing.
  auto* other = new TdxBarSubItem(form_.get());
  other->SetBarManager(manager_);
  other->ItemLinks()->Add()->SetItem(about);
  ASSERT_NE(ShowFor(other), nullptr);
  manager_->SetCustomizing(false);
  Pump();
  EXPECT_EQ(SubMenuEditor(), nullptr);
  EXPECT_EQ(other->ItemLinks()->BarControl, nullptr);
}

TEST_F(SubMenuEditorTest, TheManagersFormFreedWhileItIsOpenClosesIt) {
  ASSERT_NE(Open(), nullptr);
  ASSERT_NE(ShowFor(recent), nullptr);
  // The fake designer was made for the manager, so it goes before the form does. Clearing manager_
  // afterwards keeps TearDown from using a manager that was freed with the form.
  designer.reset();
  form_.reset();
  manager_ = nullptr;
  Pump();
  EXPECT_EQ(SubMenuEditor(), nullptr);
  EXPECT_EQ(ActiveCustomizationForm(), nullptr);
}

TEST_F(SubMenuEditorTest, SelectingOnAToolbarFreesTheEditorsMenuButKeepsTheEditor) {
  ASSERT_NE(Open(), nullptr);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  TCustomdxBarControl* menu = recent->ItemLinks()->BarControl;
  ASSERT_NE(menu, nullptr);
  TdxBarItemControl* inMenu = recent->ItemLinks()->GetItem(0)->Control();
  ASSERT_NE(inMenu, nullptr);
  // A control inside the editor's menu is selected first, so that the next selection really moves
  // from the menu to the toolbar.
  manager_->ChangeSelectedItemControl(inMenu);
  TdxBarItemControl* onBar = general->GetItemLinks()->GetItem(0)->Control();
  ASSERT_NE(onBar, nullptr);
  manager_->ChangeSelectedItemControl(onBar);
  EXPECT_EQ(recent->ItemLinks()->BarControl, nullptr);
  EXPECT_EQ(SubMenuEditor(), editor);
}


// A command dragged from the Commands list, or a link dragged from a toolbar,
// over the editor's caption activates the editor, which opens its menu again,
// only when the menu's links would take the dragged item: the sub-item
// itself would hold its own menu, so it leaves the menu closed.
TEST_F(SubMenuEditorTest, ADragOverItActivatesItOnlyWhenItsLinksTakeTheDraggedItem) {
  using dragtest::TDragScript;
  TdxBarCustomizationForm* d = Open();
  ASSERT_NE(d, nullptr);
  d->PageControl->SetActivePage(d->tsItems);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  // Away from the dialog and the form, so that nothing else lies under the caption.
  editor->SetBounds(560, 60, editor->Width(), editor->Height());
  Pump();
  auto overCaption = [editor] {
    win::RECT r{};
    win::GetWindowRect(editor->Handle(), &r);
    return TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // Makes sure that the editor is what lies under the mouse there. With another window on top, the
  // drag would never reach it and the rejected cases would pass for the wrong reason.
  ASSERT_EQ(win::WindowFromPoint(overCaption()), editor->Handle());
  // The row of the only command of ACategory, in screen coordinates.
  auto commandRow = [this, d](int32_t ACategory) {
    // Row 0 is About for category 2 and Recent for category 1. Showing the category changes the
    // list, so the point is valid for the list as it stands after this call.
    ShowCategory(d, ACategory);
    SelectRows(d->lbItems, {0});
    Pump();
    const TRect r = d->lbItems->ItemRect(0);
    return d->lbItems->ClientToScreen({r.Left + 10, (r.Top + r.Bottom) / 2});
  };
  // Link 0 of the general toolbar is Open and link 2 is Recent. The item rectangle is relative to
  // the bar control that shows the link, which therefore does the conversion to the screen.
  auto linkPoint = [this](int32_t AIndex) {
    TdxBarItemLink* link = general->GetItemLinks()->GetItem(AIndex);
    const TRect r = link->ItemRect();
    return link->GetBarControl()->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  // The drag's first move may come straight over the editor, before the
  // drag has any state, or after a detour over the form.
  const TPoint detour = form_->ClientToScreen({250, 200});
  // Start is a function because finding the point also switches the list to the right category,
  // which has to happen just before that row's drag and not while the table is built.
  struct Row {
    const char* What;
    std::function<TPoint()> Start;
    bool Detour;
    bool Accepted;
  } rows[] = {
      {"a command that the menu takes", [&] { return commandRow(2); }, false, true},
      {"the sub-item's own command", [&] { return commandRow(1); }, false, false},
      {"the sub-item's own command, after a detour", [&] { return commandRow(1); }, true, false},
      {"a toolbar link that the menu takes", [&] { return linkPoint(0); }, true, true},
      {"the sub-item's own link", [&] { return linkPoint(2); }, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    ASSERT_EQ(SubMenuEditor(), editor);
    // Each case starts with the menu closed, so a menu seen during the drag was opened by that
    // drag. The editor stays, as the assert at the top of the next round confirms.
    recent->ItemLinks()->FreeBarControl();
    Pump();
    ASSERT_EQ(recent->ItemLinks()->BarControl, nullptr);
    const TPoint start = r.Start();
    backend_->MouseMove(start.X, start.Y);
    Pump();
    bool dragged = false, menuDuringDrag = false;
    // The first move, 12 pixels down from the press, starts the drag. The second step reports true
    // once the manager has a dragged item and the design controller is notifying, so the later
    // moves go to the manager's drag loop.
    std::vector<TDragScript::TStep> steps{dragtest::MoveStep(backend_, start + TPoint(0, 12)), [this, &dragged] {
                                            // The manager's loop runs.
                                            dragged = manager_->GetDraggedItem() && DesignController().Notifying();
                                            return dragged;
                                          }};
    if (r.Detour) steps.push_back(dragtest::MoveStep(backend_, detour));
    steps.push_back(dragtest::MoveStep(backend_, overCaption()));
    steps.push_back(dragtest::CheckStep([&] { menuDuringDrag = recent->ItemLinks()->BarControl != nullptr; }));
    // Escape ends the drag without a drop, so no case changes the links and the next one finds the
    // same toolbar and menu.
    steps.push_back(dragtest::KeyStep(backend_, win::VK_ESCAPE, true));
    TDragScript script(std::move(steps));
    script.Start();
    // The script is started before the press, as its steps have to run while the drag holds
    // control.
    backend_->MouseDown(0, start.X, start.Y);
    ASSERT_TRUE(PumpUntil([&] { return script.Done() && !DesignController().Notifying(); }));
    backend_->KeyUp(win::VK_ESCAPE);
    backend_->MouseUp(0, overCaption().X, overCaption().Y);
    Pump();
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(dragged);
    EXPECT_EQ(menuDuringDrag, r.Accepted);
    // After the cancelled drag the menu is still open where it was opened, and it has not opened
    // late where the item was refused.
    EXPECT_EQ(recent->ItemLinks()->BarControl != nullptr, r.Accepted);
  }
  EXPECT_EQ(general->GetItemLinks()->Count(), 3);
  EXPECT_EQ(recent->ItemLinks()->Count(), 1);
}


// A caption with the system menu and no sizing frame, owned by the window
// that owns the Customize dialog, with a class that keeps its DC and saves
// what it covers.
TEST_F(SubMenuEditorTest, ItsWindowIsAFixedCaptionOwnedLikeTheCustomizeDialog) {
  TdxBarCustomizationForm* d = Open();
  ASSERT_NE(d, nullptr);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  const win::HWND h = editor->Handle();
  const auto style = uint32_t(win::GetWindowLong(h, win::GWL_STYLE));
  // The visible bit is masked out because the editor is already shown. The remaining bits are
  // compared as a whole, so an additional style fails as much as a lost one.
  EXPECT_EQ(style & ~uint32_t(win::WS_VISIBLE), 0x84C80000u);
  EXPECT_EQ(uint32_t(win::GetWindowLong(h, win::GWL_EXSTYLE)), 0x101u);
  // Both masked bits must be set, while other bits of the class style are left open.
  EXPECT_EQ(win::GetClassLongPtr(h, win::GCL_STYLE) & 0x820u, 0x820u);
  EXPECT_EQ(win::GetWindow(h, win::GW_OWNER), win::GetWindow(d->Handle(), win::GW_OWNER));
  EXPECT_EQ(win::GetWindow(h, win::GW_OWNER), form_->Handle());
}

// Shown, its top-left corner moves into the work area of the monitor nearest
// to it; a corner already inside stays. The right and bottom edges are not
// pulled in.
TEST_F(SubMenuEditorTest, ShowingItKeepsItsCornerInsideTheNearestWorkArea) {
  // On the first monitor the work area ends at 740 of 768 pixels. On the second it starts 40
  // pixels in from the left and 30 down from the top, so its corner differs from the monitor's
  // corner.
  backend_->SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 740}}, {{1024, 0, 2048, 768}, {1064, 30, 2048, 768}}});
  ASSERT_NE(Open(), nullptr);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  // At 1030,300 the corner lies on the second monitor but left of its work area, so x becomes 1064
  // and y stays 300. At 1000,760 it is below the first work area's bottom of 740 and still stays,
  // because corrections are made at the left and the top alone.
  struct Row {
    const char* What;
    TPoint At, Shown;
  } rows[] = {
      {"left of the first screen", {-60, 100}, {0, 100}},
      {"above the first screen", {300, -40}, {300, 0}},
      {"inside", {300, 200}, {300, 200}},
      {"above the second screen's work area", {1500, 10}, {1500, 30}},
      {"left of the second screen's work area", {1030, 300}, {1064, 300}},
      {"hanging out at the bottom right", {1000, 760}, {1000, 760}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    // The editor is moved while hidden, so any correction found afterwards comes from showing it.
    editor->Hide();
    Pump();
    editor->SetBounds(r.At.X, r.At.Y, editor->Width(), editor->Height());
    editor->Show();
    Pump();
    EXPECT_EQ(TPoint(editor->Left(), editor->Top()), r.Shown);
    ASSERT_NE(recent->ItemLinks()->BarControl, nullptr);
    win::RECT e{}, m{};
    win::GetWindowRect(editor->Handle(), &e);
    win::GetWindowRect(recent->ItemLinks()->BarControl->Handle(), &m);
    EXPECT_EQ(TPoint(m.Left, m.Top), TPoint(e.Left, e.Bottom)) << "the menu follows";
  }
}

// A press on the caption activates the editor, which opens its menu again; a
// press on its close box closes the menu, and the editor with it.
TEST_F(SubMenuEditorTest, APressOnTheCaptionActivatesItAndOneOnTheCloseBoxClosesItsMenu) {
  TdxBarCustomizationForm* d = Open();
  ASSERT_NE(d, nullptr);
  TdxBarSubMenuEditor* editor = ShowFor(recent);
  ASSERT_NE(editor, nullptr);
  editor->SetBounds(560, 60, editor->Width(), editor->Height());
  Pump();
  // The close box and a plain point of the caption, found by the window's own hit test.
  win::RECT w{};
  win::GetWindowRect(editor->Handle(), &w);
  TPoint closeBox{-1, -1}, caption{-1, -1};
  // Scans the window's screen rectangle point by point and keeps the first hit of each kind. The
  // close box point is moved two pixels inwards, off the edge of the box, and the caption point is
  // taken more than 20 pixels from the left side.
  for (int32_t y = w.Top; y < w.Bottom; ++y)
    for (int32_t x = w.Left; x < w.Right; ++x) {
      const auto hit = win::SendMessage(editor->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(x, y));
      if (hit == win::HTCLOSE && closeBox.X < 0) closeBox = {x + 2, y + 2};
      if (hit == win::HTCAPTION && caption.X < 0 && x > w.Left + 20) caption = {x, y + 2};
    }
  ASSERT_GE(closeBox.X, 0);
  ASSERT_GE(caption.X, 0);
  // Confirms that the shifted point still lies on the close box.
  ASSERT_EQ(win::SendMessage(editor->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(closeBox.X, closeBox.Y)),
            win::HTCLOSE);

  recent->ItemLinks()->FreeBarControl();
  // The dialog is made active and the menu closed, so that the press on the caption has both an
  // activation and an opening to bring about.
  win::SetActiveWindow(d->Handle());
  Pump();
  ASSERT_EQ(recent->ItemLinks()->BarControl, nullptr);
  backend_->MouseMove(caption.X, caption.Y);
  backend_->MouseDown(0, caption.X, caption.Y);
  backend_->MouseUp(0, caption.X, caption.Y);
  Pump();
  EXPECT_EQ(win::GetActiveWindow(), editor->Handle());
  ASSERT_NE(recent->ItemLinks()->BarControl, nullptr) << "activated, it opened its menu";
  EXPECT_EQ(SubMenuEditor(), editor);

  backend_->MouseMove(closeBox.X, closeBox.Y);
  backend_->MouseDown(0, closeBox.X, closeBox.Y);
  backend_->MouseUp(0, closeBox.X, closeBox.Y);
  Pump();
  EXPECT_EQ(recent->ItemLinks()->BarControl, nullptr);
  EXPECT_EQ(SubMenuEditor(), nullptr);
  EXPECT_EQ(recent->ItemLinks()->Count(), 1) << "closing changes no link";
  // Closing the editor leaves the Customize dialog open.
  EXPECT_EQ(ActiveCustomizationForm(), d);
}

}  // namespace
}  // namespace bartest
