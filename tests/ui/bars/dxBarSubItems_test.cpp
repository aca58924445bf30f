// Sub-items, container, list and extra-pane items on the viewer's toolbars:
// opening their menus by mouse and keys, the keys inside the menus, the
// entries list items generate, DataIndex, the detaching bar's range, the
// layout section, recursion refused, and items freed while shown.
#include "ui/bars/manager/dxBarSubItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/inifiles.h"
#include "platform/classes/strings.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/manager/dxBarStrs.h"

namespace bartest {
namespace {

// Fixture that builds sub-items and list items in code, puts them on the General toolbar of the
// form and reads back what their menus show. Opening goes through real mouse and key input of the
// base fixture, not through calls to the items.
class SubItemTest : public MenuWindowFormTest {
protected:
  TdxBarSubItem* NewSubItem(const std::string& ACaption, std::initializer_list<TdxBarItem*> AEntries) {
    // The form is the owner and frees the item at the end, unless a test deletes it earlier.
    auto* sub = new TdxBarSubItem(form.get());
    sub->SetBarManager(Manager());
    sub->SetCaption(ACaption);
    // The entries are linked in the order given, so an index in a test is the position in the
    // list.
    for (TdxBarItem* entry : AEntries) sub->ItemLinks()->Add()->SetItem(entry);
    return sub;
  }
  TdxBarListItem* NewList(std::initializer_list<const char*> AEntries) {
    auto* list = new TdxBarListItem(form.get());
    list->SetBarManager(Manager());
    for (const char* e : AEntries) list->Items()->Add(e);
    return list;
  }
  // Puts AItem at AIndex of the General toolbar (where it fits) and answers its control there.
  TdxBarItemControl* OnToolbar(TdxBarItem* AItem, int32_t AIndex = 0) {
    // With the default index 0 a later item goes before the earlier ones: the one added last is
    // the leftmost.
    TdxBarItemLink* link = General()->GetItemLinks()->Insert(AIndex);
    link->SetItem(AItem);
    // The toolbar window takes new links when it is rebuilt.
    Toolbar(General())->RebuildItems(true);
    Pump();
    // The item rectangles have to be up to date before a test takes the centre of one for a click.
    Toolbar(General())->Recalculate();
    return link->Control();
  }
  // Goes through the visible links, not the stored ones. While a menu is open these include the
  // entries a list or container item put in, in place of the item itself.
  static std::vector<std::string> Captions(TdxBarItemLinks* ALinks) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ALinks->GetVisibleItemCount(); ++i) out.push_back(ALinks->VisibleItems(i)->GetCaption());
    return out;
  }
  // One flag for each visible link, in the same order as Captions, so the two results can be read
  // side by side.
  static std::vector<bool> Groups(TdxBarItemLinks* ALinks) {
    std::vector<bool> out;
    for (int32_t i = 0; i < ALinks->GetVisibleItemCount(); ++i) out.push_back(ALinks->VisibleItems(i)->GetBeginGroup());
    return out;
  }
  // A sub-item on the toolbar opened by a click; its menu window.
  TdxBarSubMenuControl* ClickOpen(TdxBarSubItem* ASub) {
    // Answers null when no window opened. The callers assert on the result, because a helper that
    // returns a value cannot use the fatal checks itself.
    TdxBarItemControl* control = OnToolbar(ASub);
    EXPECT_NE(control, nullptr);
    ClickAt(CentreOf(control->ItemLink()));
    return WindowOf(ASub->ItemLinks());
  }
};

// ---------------------------------------------------------------- opening

TEST_F(SubItemTest, AClickOpensTheMenuBelowTheItemWithNothingSelected) {
  TdxBarSubItem* sub = NewSubItem("File", {NewButton("One"), NewButton("Two")});
  int popups = 0;
  sub->OnPopup = [&](TObject*) { ++popups; };
  // Remembered before the click, since an open menu must not take the foreground from the window
  // the user works in.
  const win::HWND foreground = win::GetForegroundWindow();
  TdxBarItemControl* control = OnToolbar(sub);
  ASSERT_NE(dynamic_cast<TdxBarSubItemControl*>(control), nullptr) << "the registry's control class";
  ClickAt(CentreOf(control->ItemLink()));
  TdxBarSubMenuControl* menu = WindowOf(sub->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(popups, 1);
  const TRect r = control->ItemLink()->ItemRect();
  // The menu's top left corner sits on the bottom left corner of the item, converted from toolbar
  // to screen coordinates.
  EXPECT_EQ(menu->GetScreenBounds().TopLeft(), Toolbar(General())->ClientToScreen({r.Left, r.Bottom}));
  EXPECT_EQ(menu->OwnerHeight, r.Height());
  EXPECT_EQ(menu->GetSelectedControl(), nullptr) << "opened by the mouse";
  EXPECT_TRUE(control->IsDroppedDown());
  EXPECT_EQ(win::GetForegroundWindow(), foreground);
  // The whole list is compared, so a second sound for the same opening would fail as well.
  EXPECT_EQ(Sounds, std::vector<std::string>{"MenuPopup"});
}

TEST_F(SubItemTest, VkDownOnTheToolbarOpensTheMenuWithItsFirstEntrySelected) {
  TdxBarButton* unselectable = NewButton("Unselectable");
  // The first entry is made unselectable, so that the selection has to go past it; otherwise
  // taking entry 0 blindly would pass too.
  unselectable->CanSelect = false;
  TdxBarButton* first = NewButton("First");
  TdxBarSubItem* sub = NewSubItem("File", {unselectable, first, NewButton("Second")});
  TdxBarItemControl* control = OnToolbar(sub);
  TdxBarControl* toolbar = Toolbar(General());
  // The toolbar needs the keyboard and a selected item before the key is sent, as Down opens the
  // menu of the selected item.
  toolbar->ActivateKeyboard(control);
  KeyTo(toolbar, win::VK_DOWN);
  TdxBarSubMenuControl* menu = WindowOf(sub->ItemLinks());
  ASSERT_NE(menu, nullptr);
  const TRect r = control->ItemLink()->ItemRect();
  EXPECT_EQ(menu->GetScreenBounds().TopLeft(), toolbar->ClientToScreen({r.Left, r.Bottom}));
  ASSERT_NE(menu->GetSelectedControl(), nullptr);
  EXPECT_EQ(menu->GetSelectedControl()->GetItem(), first) << "the first entry that can be selected";
}

TEST_F(SubItemTest, VkDownOnADropDownButtonOpensItsMenuBelowIt) {
  TdxBarButton* button = NewButton("Drop");
  button->SetButtonStyle(bsDropDown);
  TdxBarPopupMenu* popup = NewMenu(3);
  // The links belong to the popup menu and not to the button, so the window is looked up by the
  // popup's links.
  button->SetDropDownMenu(popup);
  TdxBarItemControl* control = OnToolbar(button);
  TdxBarControl* toolbar = Toolbar(General());
  toolbar->ActivateKeyboard(control);
  KeyTo(toolbar, win::VK_DOWN);
  TdxBarSubMenuControl* menu = WindowOf(popup->ItemLinks());
  ASSERT_NE(menu, nullptr);
  const TRect r = control->ItemLink()->ItemRect();
  EXPECT_EQ(menu->GetScreenBounds().TopLeft(), toolbar->ClientToScreen({r.Left, r.Bottom}));
  EXPECT_EQ(menu->OwnerHeight, r.Height());
  // Below an item only the height of the owner counts and the width is 0; beside an item it is the
  // other way round.
  EXPECT_EQ(menu->OwnerWidth, 0);
}

TEST_F(SubItemTest, OnAVerticalBarTheMenuOpensRightOfTheItem) {
  TdxBarSubItem* sub = NewSubItem("File", {NewButton("One")});
  TdxBarItemLink* link = form->dxBarManager1Bar2->GetItemLinks()->Add();
  link->SetItem(sub);
  // Docking left is what turns the bar vertical. The window is fetched after Pump, as docking may
  // have changed it.
  form->dxBarManager1Bar2->SetDockingStyle(dsLeft);
  Pump();
  auto* bar = Toolbar(form->dxBarManager1Bar2);
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsVertical());
  // Without this the click could go to where the item was before the bar turned.
  bar->Recalculate();
  ASSERT_NE(link->Control(), nullptr);
  ClickAt(CentreOf(link));
  TdxBarSubMenuControl* menu = WindowOf(sub->ItemLinks());
  ASSERT_NE(menu, nullptr);
  const TRect r = link->ItemRect();
  // Top left of the menu on the top right corner of the item, so that it does not cover the items
  // further down the bar.
  EXPECT_EQ(menu->GetScreenBounds().TopLeft(), bar->ClientToScreen({r.Right, r.Top}));
  EXPECT_EQ(menu->OwnerWidth, r.Width());
  EXPECT_EQ(menu->OwnerHeight, 0);
}

// ---------------------------------------------------------------- keys in menus

class NestedMenuTest : public SubItemTest {
protected:
  // Leaves two menus open: the outer one with "Inner" selected and the inner one with "Deep 1"
  // selected. Each test starts from there. A failed ASSERT in here keeps the test body from
  // running with null windows.
  void SetUp() override {
    SubItemTest::SetUp();
    inner = NewSubItem("Inner", {NewButton("Deep 1"), NewButton("Deep 2")});
    outer = NewSubItem("Outer", {NewButton("Plain"), inner});
    next = NewButton("Next");
    // Goes on the toolbar first and is then pushed right by Outer, which is inserted at 0 as well.
    // So Next is the item that follows Outer, as the test of the Right key expects.
    OnToolbar(next);
    // Rebuilding the toolbar makes its controls anew: the one asked for last is current.
    control = OnToolbar(outer);
    toolbar = Toolbar(General());
    toolbar->ActivateKeyboard(control);
    KeyTo(toolbar, win::VK_DOWN);
    first = WindowOf(outer->ItemLinks());
    ASSERT_NE(first, nullptr);
    // Down to "Inner", Right opens it.
    KeyTo(first, win::VK_DOWN);
    // Opening by key selected "Plain"; one Down moves on to "Inner", the only entry with a menu
    // that Right can open.
    ASSERT_EQ(first->GetSelectedControl()->GetItem(), inner);
    KeyTo(first, win::VK_RIGHT);
    second = WindowOf(inner->ItemLinks());
    ASSERT_NE(second, nullptr);
    // The link to the parent window is what lets Escape and Left return to it.
    ASSERT_EQ(second->GetParentBarControl(), first);
  }

  // The two windows belong to the open menus. Once a menu may have closed, the tests ask WindowOf
  // again instead of using the pointer.
  TdxBarSubItem *inner = nullptr, *outer = nullptr;
  TdxBarButton* next = nullptr;
  TdxBarItemControl* control = nullptr;
  TdxBarControl* toolbar = nullptr;
  TdxBarSubMenuControl *first = nullptr, *second = nullptr;
};

TEST_F(NestedMenuTest, TheSecondLevelOpensBesideItsEntryWithItsFirstEntrySelected) {
  // "Inner" is link 1 of the outer menu. Only the left edge is compared: it has to meet the right
  // edge of that entry on the screen.
  const TRect r = first->ItemLinks()->GetItem(1)->ItemRect();
  EXPECT_EQ(second->OwnerWidth, r.Width());
  EXPECT_EQ(second->GetScreenBounds().Left, first->ClientToScreen({r.Right, 0}).X);
  ASSERT_NE(second->GetSelectedControl(), nullptr);
  EXPECT_EQ(second->GetSelectedControl()->GetItem()->Caption(), "Deep 1");
}

TEST_F(NestedMenuTest, EscapeInTheChildClosesItAloneAndTheParentStaysInMenuMode) {
  KeyTo(second, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(inner->ItemLinks()), nullptr);
  ASSERT_EQ(WindowOf(outer->ItemLinks()), first);
  // Closing the child hands the keyboard back to the parent; without that the next key would have
  // no menu to go to.
  EXPECT_TRUE(first->IsActive());
  EXPECT_EQ(CurrentBarControl(), first);
  EXPECT_EQ(first->GetSelectedControl()->GetItem(), inner) << "the entry that opened it stays selected";
}

TEST_F(NestedMenuTest, LeftInTheSecondLevelClosesIt) {
  // Left has the same effect as Escape at this level, as the second level stands to the right of
  // its parent.
  KeyTo(second, win::VK_LEFT);
  EXPECT_EQ(WindowOf(inner->ItemLinks()), nullptr);
  EXPECT_EQ(WindowOf(outer->ItemLinks()), first);
  EXPECT_EQ(CurrentBarControl(), first);
}

TEST_F(NestedMenuTest, EscapeInTheFirstLevelLeavesTheToolbarItemSelected) {
  // One Escape for each level. The second goes to the first menu, which by then is the current one
  // again.
  KeyTo(second, win::VK_ESCAPE);
  KeyTo(first, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(outer->ItemLinks()), nullptr);
  // The toolbar stays in keyboard mode with the item whose menu closed, so the user can move on
  // from there.
  EXPECT_EQ(toolbar->GetSelectedControl(), control);
}

TEST_F(NestedMenuTest, RightOnAToolbarsMenuMovesTheToolbarToItsNextItem) {
  KeyTo(second, win::VK_ESCAPE);
  // "Plain" is no sub-item: Right goes to the toolbar.
  KeyTo(first, win::VK_UP);
  ASSERT_EQ(first->GetSelectedControl()->GetItem()->Caption(), "Plain");
  // On "Inner" the same key would open the second level again, which is why the selection was
  // moved up first.
  KeyTo(first, win::VK_RIGHT);
  EXPECT_EQ(WindowOf(outer->ItemLinks()), nullptr) << "the menu closed with its item's deselection";
  ASSERT_NE(toolbar->GetSelectedControl(), nullptr);
  EXPECT_EQ(toolbar->GetSelectedControl()->GetItem(), next);
}

TEST_F(NestedMenuTest, AClickOnADeepEntryClosesTheWholeChainAndRunsIt) {
  int clicks = 0;
  // Link 1 is "Deep 2", an entry that is not selected, so the click itself has to find it.
  inner->ItemLinks()->GetItem(1)->GetItem()->OnClick = [&](TObject*) { ++clicks; };
  int closeUps = 0;
  outer->OnCloseUp = [&](TObject*) { ++closeUps; };
  second->Recalculate();
  ClickAt(CentreOf(inner->ItemLinks()->GetItem(1)));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(WindowOf(inner->ItemLinks()), nullptr);
  EXPECT_EQ(WindowOf(outer->ItemLinks()), nullptr);
  EXPECT_EQ(CurrentBarControl(), nullptr);
  // OnCloseUp of the outer item fires once, although two windows close.
  EXPECT_EQ(closeUps, 1);
}

TEST_F(NestedMenuTest, ASubItemFreedWhileItsMenuShowsTakesTheMenuAlong) {
  // The handle is copied before the deletion, as the window object may be gone with the item while
  // a handle can still be asked about.
  const win::HWND h = second->Handle();
  delete inner;
  Pump();
  EXPECT_FALSE(win::IsWindow(h));
  ASSERT_EQ(WindowOf(outer->ItemLinks()), first);
  // Keys after the deletion show that the remaining menu does not hold on to the entry that went.
  KeyTo(first, win::VK_DOWN);
  KeyTo(first, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(outer->ItemLinks()), nullptr);
}

// ---------------------------------------------------------------- list items

TEST_F(SubItemTest, AListItemNumbersItsEntriesAndADashBeginsAGroup) {
  // The dash is a line of the list but no entry of the menu. It takes no number, so "b" becomes
  // "&2 b", and it makes the entry after it begin a group.
  TdxBarListItem* list = NewList({"a", "-", "b"});
  TdxBarSubItem* sub = NewSubItem("Recent", {NewButton("Before"), list});
  TdxBarSubMenuControl* menu = ClickOpen(sub);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"Before", "&1 a", "&2 b"}));
  // The second true is the first entry of the list, set off from "Before"; the third comes from
  // the dash.
  EXPECT_EQ(Groups(sub->ItemLinks()), (std::vector<bool>{false, true, true}));
  // A click on an entry selects it and clicks the list item.
  int clicks = 0;
  list->OnClick = [&](TObject*) { ++clicks; };
  menu->Recalculate();
  // Visible link 2 is "b". Its ItemIndex is 2, because the dash at 1 is a line too, while its
  // DataIndex is 1, because the dash does not count there.
  ClickAt(CentreOf(sub->ItemLinks()->VisibleItems(2)));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(list->DataIndex(), 1);
  // Closed, the menu's links are the sub-item's own again.
  EXPECT_EQ(WindowOf(sub->ItemLinks()), nullptr);
  EXPECT_EQ(sub->ItemLinks()->Count(), 2);
  // The list item stands in the links again with its own caption, which is empty.
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"Before", ""}));
}

TEST_F(SubItemTest, FromTheTenthEntryOnTheNumbersAreLetters) {
  const struct {
    int32_t Number;
    const char* Caption;
  } rows[] = {{1, "&1 x"}, {9, "&9 x"}, {10, "&A x"}, {11, "&B x"}, {12, "&C x"}};
  // Digits serve for 1 to 9, and 10 becomes A, so each entry keeps a single character as its key.
  for (const auto& r : rows) EXPECT_EQ(TdxBarListItem::NumberedCaption(r.Number, "x"), r.Caption);
  // Eleven lines, enough to pass the change from digit to letter inside a real menu: index 8 is
  // the ninth entry and index 9 the tenth.
  TdxBarListItem* list = NewList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "ten", "eleven"});
  TdxBarSubItem* sub = NewSubItem("Recent", {list});
  ASSERT_NE(ClickOpen(sub), nullptr);
  const std::vector<std::string> captions = Captions(sub->ItemLinks());
  ASSERT_EQ(captions.size(), 11u);
  EXPECT_EQ(captions[8], "&9 9");
  EXPECT_EQ(captions[9], "&A ten");
  EXPECT_EQ(captions[10], "&B eleven");
}

TEST_F(SubItemTest, WithoutNumbersAndWithChecksTheEntriesShowTheirTextAndTheCurrentOne) {
  TdxBarListItem* list = NewList({"a", "b"});
  list->SetShowNumbers(false);
  list->SetShowCheck(true);
  // The current entry is set before opening, as the buttons for the entries are generated when the
  // menu opens.
  list->SetItemIndex(1);
  TdxBarSubItem* sub = NewSubItem("Recent", {list});
  ASSERT_NE(ClickOpen(sub), nullptr);
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"a", "b"}));
  // A generated entry is a button of its own, so the check mark is read from its Down state and
  // its style.
  auto* second = dynamic_cast<TdxBarButton*>(sub->ItemLinks()->VisibleItems(1)->GetItem());
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->Down());
  EXPECT_EQ(second->ButtonStyle(), bsChecked);
}

TEST_F(SubItemTest, AListItemWithoutEntriesShowsNothingAndIsNotAvailable) {
  TdxBarListItem* list = NewList({});
  EXPECT_FALSE(list->IsAvailable());
  TdxBarSubItem* sub = NewSubItem("Recent", {NewButton("Only"), list});
  ASSERT_NE(ClickOpen(sub), nullptr);
  // The list takes no line at all in the menu, not even one for its own caption.
  EXPECT_EQ(Captions(sub->ItemLinks()), std::vector<std::string>{"Only"});
  list->Items()->Add("x");
  // Availability follows the lines at once, without opening the menu again.
  EXPECT_TRUE(list->IsAvailable());
}

TEST_F(SubItemTest, AListItemFreedWhileItsEntriesShowLeavesTheMenuWorking) {
  TdxBarListItem* list = NewList({"a", "b"});
  TdxBarSubItem* sub = NewSubItem("Recent", {NewButton("Keep"), list});
  TdxBarSubMenuControl* menu = ClickOpen(sub);
  ASSERT_NE(menu, nullptr);
  // "Keep" and two generated entries. The list item itself is not among the visible links while
  // its entries stand in for it.
  ASSERT_EQ(sub->ItemLinks()->GetVisibleItemCount(), 3);
  delete list;
  Pump();
  // With the list its generated entries have to go too, or the open menu would show links of an
  // item that no longer exists.
  EXPECT_EQ(Captions(sub->ItemLinks()), std::vector<std::string>{"Keep"});
  ASSERT_EQ(WindowOf(sub->ItemLinks()), menu);
  KeyTo(menu, win::VK_ESCAPE);
  // The stored link to the deleted list is gone as well and does not come back when the menu
  // closes.
  EXPECT_EQ(sub->ItemLinks()->Count(), 1);
}

TEST_F(SubItemTest, DataIndexCountsOnlyTheEntriesThatAreNoSeparators) {
  TdxBarListItem* list = NewList({"a", "-", "b", "c", "-"});
  const struct {
    // The result is the number of entries up to and including ItemIndex that are no dashes, less
    // one. For the dash at 1 that is 0, the entry before it, and for the dash at 4 it is 2. An
    // index past the last line gives -1.
    int32_t ItemIndex, DataIndex;
  } reads[] = {{-1, -1}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, -1}};
  for (const auto& r : reads) {
    list->SetItemIndex(r.ItemIndex);
    EXPECT_EQ(list->DataIndex(), r.DataIndex) << "ItemIndex " << r.ItemIndex;
  }
  const struct {
    int32_t DataIndex, ItemIndex;
  } writes[] = {{0, 0}, {1, 2}, {2, 3}, {3, 5}, {-1, 5}};
  for (const auto& w : writes) {
    list->SetDataIndex(w.DataIndex);
    EXPECT_EQ(list->ItemIndex(), w.ItemIndex) << "DataIndex " << w.DataIndex << " (5: no entry, the count)";
  }
  TdxBarListItem* empty = NewList({});
  // An empty list has no line to point to, and ItemIndex is -1 here rather than the count.
  empty->SetDataIndex(0);
  EXPECT_EQ(empty->ItemIndex(), -1);
}

// ---------------------------------------------------------------- container items

TEST_F(SubItemTest, AContainerItemShowsItsOwnLinksInPlaceAndTakesThemBackOnClosing) {
  auto* container = new TdxBarContainerItem(form.get());
  container->SetBarManager(Manager());
  EXPECT_FALSE(container->IsAvailable()) << "no links and no OnGetData";
  container->ItemLinks()->Add()->SetItem(NewButton("x"));
  container->ItemLinks()->Add()->SetItem(NewButton("y"));
  EXPECT_TRUE(container->IsAvailable());
  int getData = 0;
  // The handler checks InGetData from the inside; the flag has to be set during the call and
  // cleared again after it.
  container->OnGetData = [&](TObject*) {
    ++getData;
    EXPECT_TRUE(container->InGetData());
  };
  TdxBarSubItem* sub = NewSubItem("Edit", {NewButton("Cut"), container, NewButton("Paste")});
  // Linked twice: OnGetData still runs once per opening.
  sub->ItemLinks()->Add()->SetItem(container);
  TdxBarSubMenuControl* menu = ClickOpen(sub);
  ASSERT_NE(menu, nullptr);
  // Each link to the container is replaced by the container's two links, so "x" and "y" appear
  // twice.
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"Cut", "x", "y", "Paste", "x", "y"}));
  // Only the first entry of each inserted run begins a group, at positions 1 and 4; "Paste" after
  // the first run does not.
  EXPECT_EQ(Groups(sub->ItemLinks()), (std::vector<bool>{false, true, false, false, true, false}));
  EXPECT_EQ(getData, 1);
  EXPECT_FALSE(container->InGetData());
  KeyTo(menu, win::VK_ESCAPE);
  // Back to the four links the menu was built with: Cut, the container, Paste and the container
  // again.
  EXPECT_EQ(sub->ItemLinks()->Count(), 4);
  EXPECT_EQ(sub->ItemLinks()->GetItem(1)->GetItem(), container);
}

TEST_F(SubItemTest, AContainerWhoseLinksChangeWhileOpenTakesBackOnlyItsEntries) {
  // Whether the container gains or loses a link while its entries show, closing
  // leaves exactly the menu's own links.
  for (const bool grow : {true, false}) {
    SCOPED_TRACE(grow ? "a link added" : "a link removed");
    auto* container = new TdxBarContainerItem(form.get());
    container->SetBarManager(Manager());
    container->ItemLinks()->Add()->SetItem(NewButton("x"));
    container->ItemLinks()->Add()->SetItem(NewButton("y"));
    TdxBarSubItem* sub = NewSubItem("Edit", {NewButton("Cut"), container, NewButton("Paste")});
    TdxBarSubMenuControl* menu = ClickOpen(sub);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"Cut", "x", "y", "Paste"}));
    // The menu shows two inserted entries while the container now has three links or one. Taking
    // back as many links as the container has at closing would remove "Paste" too, or leave an
    // entry behind.
    if (grow)
      container->ItemLinks()->Add()->SetItem(NewButton("z"));
    else
      delete container->ItemLinks()->GetItem(1);
    Pump();
    KeyTo(menu, win::VK_ESCAPE);
    Pump();
    ASSERT_EQ(sub->ItemLinks()->Count(), 3);
    EXPECT_EQ(sub->ItemLinks()->GetItem(0)->GetCaption(), "Cut");
    // The container's own link is back in its old place between the two buttons.
    EXPECT_EQ(sub->ItemLinks()->GetItem(1)->GetItem(), container);
    EXPECT_EQ(sub->ItemLinks()->GetItem(2)->GetCaption(), "Paste");
    // Takes the first sub-item off the toolbar, so that the second pass starts with an empty one
    // again.
    General()->GetItemLinks()->Clear();
  }
}

TEST_F(SubItemTest, OnAToolbarAContainerItemOpensAMenuOfItsEntries) {
  // The list goes directly on the toolbar, without a sub-item around it, so the generated entries
  // go into the list's own links.
  TdxBarListItem* list = NewList({"one", "two"});
  TdxBarItemControl* control = OnToolbar(list);
  ASSERT_NE(dynamic_cast<TdxBarContainerItemControl*>(control), nullptr);
  ClickAt(CentreOf(control->ItemLink()));
  auto* menu = dynamic_cast<TContainerItemSubMenuControl*>(WindowOf(list->ItemLinks()));
  ASSERT_NE(menu, nullptr);
  // The window knows the item it was opened for, which is how the generated links can be cleared
  // with it.
  EXPECT_EQ(menu->ContainerItem(), list);
  EXPECT_EQ(Captions(list->ItemLinks()), (std::vector<std::string>{"&1 one", "&2 two"}));
  KeyTo(menu, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(list->ItemLinks()), nullptr);
  EXPECT_EQ(list->ItemLinks()->Count(), 0) << "the generated links went with the window";
  EXPECT_TRUE(list->NeedsClear());
}

TEST_F(SubItemTest, AListItemFreedWhileItsOwnMenuShowsClosesThatMenu) {
  TdxBarListItem* list = NewList({"one", "two"});
  TdxBarItemControl* control = OnToolbar(list);
  ClickAt(CentreOf(control->ItemLink()));
  TdxBarSubMenuControl* menu = WindowOf(list->ItemLinks());
  ASSERT_NE(menu, nullptr);
  // Both the handle and the pointer are used after the deletion only to ask whether they are still
  // known.
  const win::HWND h = menu->Handle();
  delete list;
  Pump();
  EXPECT_FALSE(win::IsWindow(h));
  EXPECT_FALSE(IsLiveBarControl(menu));
}

TEST_F(SubItemTest, TheExtraPaneListShowsItsFilesUnderItsCaption) {
  // Three kinds of entry: one with a text of its own, one with nothing but a file name, and one
  // with an image.
  TdxBarExtraPaneEntry named, bare, image;
  named.DisplayText = "Holiday";
  named.FileName = "/photos/2019/beach.mpo";
  bare.FileName = "/photos/2020/hill.side.jps";
  image.FileName = "C:\\pics\\tree.mpo";
  image.ImageIndex = 1;
  auto* pane = new TdxBarExtraPaneListItem(form.get());
  pane->SetBarManager(Manager());
  pane->FillFrom({&named, &bare, &image});
  EXPECT_EQ(pane->GetDisplayText(0), "Holiday");
  // Only the last extension is cut off, so the dot inside "hill.side" stays.
  EXPECT_EQ(pane->GetDisplayText(1), "hill.side") << "the name without directory and extension";
  // The backslash counts as a separator too, whatever the platform the test runs on.
  EXPECT_EQ(pane->GetDisplayText(2), "tree");
  EXPECT_EQ(pane->GetItemHint("/a/b.mpo"), "/a/b.mpo");
  // The handler receives the text already worked out and may change it. Emptying it for entry 0
  // falls back to the file name, so "Holiday" turns into "beach"; entry 1 is left as it was.
  pane->OnGetDisplayText = [](TObject*, int32_t AIndex, std::string& AText) {
    if (AIndex == 0) AText.clear();
    if (AIndex == 2) AText = "Tree!";
  };
  EXPECT_EQ(pane->GetDisplayText(0), "beach");
  EXPECT_EQ(pane->GetDisplayText(2), "Tree!");
  pane->SetCaption("Recent files");
  TdxBarSubItem* sub = NewSubItem("File", {pane});
  ASSERT_NE(ClickOpen(sub), nullptr);
  // The caption comes first without a number, and the files are numbered from 1 after it.
  EXPECT_EQ(Captions(sub->ItemLinks()), (std::vector<std::string>{"Recent files", "&1 beach", "&2 hill.side", "&3 Tree!"}));
  // Visible link 3 is the third file, since the caption takes position 0.
  auto* entry = dynamic_cast<TdxBarButton*>(sub->ItemLinks()->VisibleItems(3)->GetItem());
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ImageIndex(), 1);
  EXPECT_EQ(entry->PaintStyle(), psCaptionGlyph) << "an entry has an image: all show caption and glyph";
}

// ---------------------------------------------------------------- sub-item properties

TEST_F(SubItemTest, DetachingBarKeepsToTheManagersBars) {
  TdxBarSubItem* sub = NewSubItem("File", {});
  Manager()->Bars()->Add();  // three bars
  ASSERT_EQ(Manager()->Bars()->Count(), 3);
  const struct {
    // With three bars 0 to 2 are valid and anything else becomes -1. The values 5 and 3 each
    // follow a valid one, so a setter that merely ignored them would leave 1 or 2 and fail.
    int32_t Set, Want;
  } rows[] = {{1, 1}, {5, -1}, {2, 2}, {3, -1}, {-2, -1}, {0, 0}, {-1, -1}};
  for (const auto& r : rows) {
    sub->SetDetachingBar(r.Set);
    EXPECT_EQ(sub->DetachingBar(), r.Want) << r.Set;
  }
  sub->SetDetachingBar(2);
  // The last bar is deleted, so the index 2 kept by the sub-item would point past the end of the
  // list.
  delete Manager()->Bars()->GetItem(2);
  EXPECT_EQ(sub->DetachingBar(), -1) << "the bar went";
}

TEST_F(SubItemTest, ASubItemCannotEndUpInsideItsOwnMenu) {
  TdxBarSubItem* a = NewSubItem("A", {});
  TdxBarSubItem* b = NewSubItem("B", {});
  const std::string refusal = GetResourceString(dxSBAR_RECURSIVEMENUS);
  // Caught by hand because the message is compared as well; the ADD_FAILURE after the call is
  // reached only when nothing was raised.
  try {
    a->ItemLinks()->Add()->SetItem(a);
    ADD_FAILURE() << "a sub-item in its own menu";
  } catch (const EdxException& e) {
    EXPECT_EQ(std::string(e.what()), refusal);
  }
  // A holding B is allowed. It is the next step, A inside B, that would close the circle, so the
  // check has to look through the entries and not just at the item itself.
  a->ItemLinks()->Add()->SetItem(b);
  try {
    b->ItemLinks()->Add()->SetItem(a);
    ADD_FAILURE() << "a sub-item in the menu of its own entry";
  } catch (const EdxException& e) {
    EXPECT_EQ(std::string(e.what()), refusal);
  }
  std::string message;
  // The same question without an exception: the answer is false and the reason comes back in the
  // message.
  EXPECT_FALSE(a->CanAccept(b->ItemLinks(), message));
  EXPECT_EQ(message, refusal);
  // B may still go on the toolbar although it is already in A, as an item can have links in
  // several places.
  EXPECT_TRUE(b->CanAccept(General()->GetItemLinks(), message));
  // The refused links hold no item.
  auto items = [](TdxBarItemLinks* ALinks) {
    // Links without an item are passed over: Add had already made the link when SetItem refused
    // the item.
    std::vector<TdxBarItem*> out;
    for (int32_t i = 0; i < ALinks->Count(); ++i)
      if (TdxBarItem* item = ALinks->GetItem(i)->GetItem()) out.push_back(item);
    return out;
  };
  EXPECT_EQ(items(a->ItemLinks()), std::vector<TdxBarItem*>{b});
  EXPECT_TRUE(items(b->ItemLinks()).empty());
}

TEST_F(SubItemTest, TheLayoutOfASubItemLivesInItsOwnSection) {
  TdxBarSubItem* sub = NewSubItem("File", {NewButton("One"), NewButton("Two")});
  // The name becomes part of the section name, and the entries need names too, since a stored link
  // refers to its item by name.
  sub->SetName("FileMenu");
  for (int32_t i = 0; i < sub->ItemLinks()->Count(); ++i) sub->ItemLinks()->GetItem(i)->GetItem()->SetName("Entry" + std::to_string(i));
  TMemIniFile ini("");
  sub->WriteLayout(&ini, "Layout.", skIni);
  // The section is the base as given, then "SubItem_" and the name. The separator is part of the
  // base: a dot for the INI file and a backslash for the registry.
  EXPECT_TRUE(ini.SectionExists("Layout.SubItem_FileMenu"));
  EXPECT_EQ(ini.ReadInteger("Layout.SubItem_FileMenu", "ItemLinkCount", -1), 2);
  EXPECT_EQ(sub->LayoutSection("Layout\\", skRegistry), "Layout\\SubItem_FileMenu");
  // Read back into a sub-item whose links differ.
  delete sub->ItemLinks()->GetItem(1);
  ASSERT_EQ(sub->ItemLinks()->Count(), 1);
  // Only the link was deleted, not the button, so reading can find the item again and restore the
  // second link.
  sub->ReadLayout(&ini, "Layout.", skIni);
  EXPECT_EQ(sub->ItemLinks()->Count(), 2);
  // Without a name nothing is written or read.
  TdxBarSubItem* unnamed = NewSubItem("Other", {NewButton("x")});
  TMemIniFile other("");
  unnamed->WriteLayout(&other, "Layout", skIni);
  TStringList sections;
  other.ReadSections(&sections);
  // No name means no section of its own, and writing one anyway would mix the layouts of all
  // unnamed sub-items.
  EXPECT_EQ(sections.Count(), 0);
}

TEST_F(SubItemTest, ASubItemsDefaultsAndPublishedClass) {
  TdxBarSubItem* sub = NewSubItem("", {});
  EXPECT_TRUE(sub->ShowCaption());
  EXPECT_TRUE(sub->AllowCustomizing());
  EXPECT_FALSE(sub->CanClick());
  EXPECT_EQ(sub->GetDefaultCaption(), "New SubItem");
  // Negative sizes are raised to 0 instead of being kept.
  sub->SetBarSize(-4);
  EXPECT_EQ(sub->BarSize(), 0);
  // Another sub-item is accepted for merging and a plain button is not, as a button has no links
  // to merge.
  EXPECT_TRUE(sub->IsMergeCompatible(NewSubItem("", {})));
  EXPECT_FALSE(sub->IsMergeCompatible(NewButton("b")));
  sub->SetInternal(true);
  // The flag is passed on to the links of the item, so the two cannot disagree after the setter
  // was used.
  EXPECT_TRUE(sub->ItemLinks()->Internal);
}

}  // namespace
}  // namespace bartest
