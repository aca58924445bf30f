// The toolbars' navigation helpers on the viewer's docked toolbars: the tree
// and its answers, key tips (defaults, the shown length, unique texts), the
// Tab order over the whole dock, spatial moves on a vertical bar, the menu
// keys across a chain of menus and into the menu bar, and helpers whose
// owners are freed. Keys go through the toolbar library's keyboard hook, as
// the user's keys do.
#include "ui/bars/accessibility/dxBarAccessibility.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/oleacc.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/windows/dxBarViewInfo.h"

namespace bartest {
namespace {

using win::WORD;

// A personalized menu that counts how often it expands.
class TCollapsedMenu : public TdxBarSubMenuControl {
public:
  using TdxBarSubMenuControl::TdxBarSubMenuControl;
  // Counts the expansions; the menu expands as any personalized menu does.
  void SetMarkState(uint8_t Value) override {
    // The test comes before the base call, so HasMark answers for the menu as it stood when the
    // request arrived. A request for state 2 on a menu without a mark is passed on uncounted.
    if (Value == 2 && HasMark()) ++Expansions;
    TdxBarSubMenuControl::SetMarkState(Value);
  }
  int Expansions = 0;
};

// A sub-item whose menu is a collapsed one.
class TCollapsedSubItem : public TdxBarSubItem {
public:
  using TdxBarSubItem::TdxBarSubItem;
  // Stands in where the sub-item makes its menu window, so opening the item by key gives the
  // counting menu. The pointer is kept in Menu as well as returned, which lets a test check that
  // the open window is this very one.
  TdxBarSubMenuControl* CreateSubMenuWindow() override {
    auto* menu = new TCollapsedMenu(BarManager());
    Menu = menu;
    return menu;
  }
  // Refers to the window made last and is not cleared here when that window goes; read it only
  // while the menu is known to be open.
  TCollapsedMenu* Menu = nullptr;
};

// The fixture for the tests below. It adds the navigation controller to the form of the base
// fixture and reads results from two sides: the bar window's own selected control and the
// controller's selected object. Keys sent with Press take the way through the keyboard hook, while
// tests that call nav directly leave the hook out.
class AccessibilityTest : public MenuWindowFormTest {
protected:
  void SetUp() override {
    MenuWindowFormTest::SetUp();
    // Another test program's fixture may have left the hook without its controller.
    dxBarHookPartners().Navigation = NavigationControllerInstance();
    nav = NavigationControllerInstance();
    // A failed ASSERT returns from this function only, so a derived SetUp has to look at
    // HasFailure before it builds on what is made here.
    ASSERT_NE(nav, nullptr);
  }
  void TearDown() override {
    // The controller comes from a global accessor and is not made by the fixture, so a mode or
    // selection left in it could reach the next test. Both are cleared before the base class takes
    // down the form, while the bars they refer to still stand.
    nav->EndKeyboardMode();
    nav->SetStoredSelection(nullptr, nullptr);
    MenuWindowFormTest::TearDown();
  }

  TdxBar* NavigationBar() { return form->dxBarManager1Bar2; }
  TdxDockControl* TopDock() { return Manager()->Bars()->EdgeDock(dsTop); }
  // Answers null in two cases: the query leaves the interface null, or the helper found is of a
  // class outside TdxBarAccessibilityHelper. Tests that go on to use the result assert it first or
  // rely on the owner being a live bar, dock or item control.
  static TdxBarAccessibilityHelper* HelperOf(TObject* AObject) {
    IdxBarAccessibilityHelper* helper = nullptr;
    QueryBarAccessibilityHelper(AObject, helper);
    return dynamic_cast<TdxBarAccessibilityHelper*>(helper);
  }
  // The controls of a bar's visible links, in order.
  static std::vector<TdxBarItemControl*> Controls(TdxBar* ABar) {
    // Links that have no control yet are left out, so a position in the result matches the visible
    // link's index only when each visible link has its control. The pointers hold until the bar
    // rebuilds its items; take the list again after OnBar.
    std::vector<TdxBarItemControl*> out;
    TdxBarItemLinks* links = ABar->GetItemLinks();
    for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i)
      if (TdxBarItemControl* c = links->VisibleItems(i)->Control()) out.push_back(c);
    return out;
  }
  static std::string CaptionOf(TdxBarItemControl* AControl) { return AControl ? AControl->GetCaption() : "(none)"; }
  // A key press may have freed the window, so the pointer is checked against the live bar controls
  // before it is used. The two fallback texts differ, so a failure message tells a closed window
  // from an open one with nothing selected.
  static std::string SelectedIn(TCustomdxBarControl* ABar) {
    return ABar && IsLiveBarControl(ABar) ? CaptionOf(ABar->GetSelectedControl()) : "(no window)";
  }
  // Asks the controller, not the bar window, which makes it a check that the two agree. With a
  // mark or a caption button selected the cast fails and the answer is "(none)".
  std::string SelectedObjectCaption() {
    auto* h = dynamic_cast<TdxBarItemControlAccessibilityHelper*>(nav->GetSelectedObject());
    return h ? CaptionOf(h->ItemControl()) : "(none)";
  }
  // A key pressed and released through the keyboard hook.
  void Press(WORD AKey, bool AShift = false) {
    // Shift is held down around the whole key stroke, so the hook sees it pressed when the key
    // arrives. The pump at the end lets messages caused by the key run before the test reads any
    // result.
    if (AShift) backend_->KeyDown(win::VK_LSHIFT);
    backend_->Key(AKey);
    if (AShift) backend_->KeyUp(win::VK_LSHIFT);
    Pump();
  }
  // ASub lets a caller pass in a sub-item of a derived class, already made, to be filled like a
  // plain one; without it a new TdxBarSubItem owned by the form is used. Entries are linked in the
  // order given, so the first entry is the one selected when the menu opens.
  TdxBarSubItem* NewSubItem(const std::string& ACaption, std::initializer_list<TdxBarItem*> AEntries,
                            TdxBarSubItem* ASub = nullptr) {
    TdxBarSubItem* sub = ASub ? ASub : new TdxBarSubItem(form.get());
    sub->SetBarManager(Manager());
    sub->SetCaption(ACaption);
    for (TdxBarItem* entry : AEntries) sub->ItemLinks()->Add()->SetItem(entry);
    return sub;
  }
  // Puts AItem at AIndex of ABar and answers its control there.
  TdxBarItemControl* OnBar(TdxBar* ABar, TdxBarItem* AItem, int32_t AIndex) {
    // The order matters: the link must have its item before the rebuild makes a control for it,
    // and the layout is worked out again once pending messages are handled. The control is read
    // last because a rebuild replaces the bar's controls; any control of ABar fetched earlier must
    // be fetched again.
    ABar->GetItemLinks()->Insert(AIndex)->SetItem(AItem);
    Toolbar(ABar)->RebuildItems(true);
    Pump();
    Toolbar(ABar)->Recalculate();
    return ABar->GetItemLinks()->GetItem(AIndex)->Control();
  }
  // The cast is unchecked, so AList may hold only TdxBarKeyTipData objects.
  static std::vector<std::string> TipTexts(const TdxObjectList& AList) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < AList.Count(); ++i) out.push_back(static_cast<TdxBarKeyTipData*>(AList.Items(i))->Info.KeyTip);
    return out;
  }
  // The key tips the helper collects, in order.
  static std::vector<std::string> KeyTipsOf(TdxBarAccessibilityHelper* AHelper) {
    // The list owns the tip objects and frees them on return; the texts are copied out first, so
    // the result does not depend on the list.
    TdxObjectList list;
    list.SetOwnsObjects(true);
    AHelper->CollectKeyTips(&list);
    return TipTexts(list);
  }
  // A rectangle in ABar's client coordinates, on the screen.
  static TRect OnScreen(TCustomdxBarControl* ABar, const TRect& R) {
    return TRect(ABar->ClientToScreen(R.TopLeft()), ABar->ClientToScreen(R.BottomRight()));
  }

  TdxBarNavigationController* nav = nullptr;
};

// ---------------------------------------------------------------- the tree

TEST_F(AccessibilityTest, TheDockHoldsTheToolbarsAndEachToolbarItsControlsInLayoutOrder) {
  TdxBarAccessibilityHelper* dock = HelperOf(TopDock());
  TdxBarAccessibilityHelper* general = HelperOf(Toolbar(General()));
  TdxBarAccessibilityHelper* navigation = HelperOf(Toolbar(NavigationBar()));
  ASSERT_NE(dock, nullptr);
  ASSERT_NE(general, nullptr);
  // The viewer docks two toolbars at the top, General and then Navigation, and the child order
  // follows that.
  EXPECT_EQ(dock->GetNavChildCount(), 2);
  EXPECT_EQ(dock->GetNavChild(0), general);
  EXPECT_EQ(dock->GetNavChild(1), navigation);
  EXPECT_EQ(dock->GetNavChildIndex(navigation), 1);
  EXPECT_EQ(general->GetParentHelper(), dock);
  EXPECT_EQ(dock->GetParentHelper(), nullptr);

  // The item controls in layout order, then the bar's caption buttons.
  const int32_t controls = Toolbar(General())->ViewInfo()->ItemControlInfoCount();
  // The one child beyond the item controls is the group of caption buttons. It counts even though
  // the bar is docked, and its index equals the number of controls: with 5 controls they take 0 to
  // 4 and the group takes 5.
  ASSERT_EQ(general->GetNavChildCount(), controls + 1);
  EXPECT_EQ(general->GetNavChild(controls), HelperOf(General()->CaptionButtons()));
  EXPECT_EQ(general->GetNavChildIndex(HelperOf(General()->CaptionButtons())), controls);
  for (int32_t i = 0; i < controls; ++i) {
    TdxBarAccessibilityHelper* child = general->GetNavChild(i);
    ASSERT_NE(child, nullptr);
    // Children are compared with the view info and not with the links, since the layout decides
    // their order. Index, parent and root are checked for each child, so going down the tree and
    // coming back up must agree.
    EXPECT_EQ(child, HelperOf(Toolbar(General())->ViewInfo()->ItemControlInfoAt(i)->Control()));
    EXPECT_EQ(general->GetNavChildIndex(child), i);
    EXPECT_EQ(child->GetParentHelper(), general);
    EXPECT_EQ(child->GetRootHelper(), dock);
  }
  EXPECT_EQ(general->GetNavChildIndex(navigation), -1) << "only item controls are a bar window's children";
  // The answers of the accessible object come from the same tree.
  int32_t count = 0;
  EXPECT_EQ(general->AccessibleIntf()->get_accChildCount(&count), win::S_OK);
  EXPECT_EQ(count, general->GetNavChildCount());
  win::IDispatch* parent = nullptr;
  EXPECT_EQ(general->GetNavChild(0)->AccessibleIntf()->get_accParent(&parent), win::S_OK);
  EXPECT_EQ(parent, static_cast<win::IDispatch*>(general->AccessibleIntf()));
  // The parent is handed out with a reference of its own, which the caller has to give back.
  // EXPECT does not stop the test, hence the check for null.
  if (parent) parent->Release();
}

TEST_F(AccessibilityTest, BoundsAreTheControlsOnTheScreenAndTheWindowsRectangles) {
  TdxBarControl* bar = Toolbar(General());
  TdxBarItemControl* control = Controls(General()).at(1);
  // An item's bounds are in its bar's client coordinates and have to be converted, while a bar or
  // a dock site answers with its whole window rectangle, already in screen coordinates.
  const TRect r = control->ViewInfo()->Bounds();
  EXPECT_EQ(HelperOf(control)->BoundsOnScreen(), OnScreen(bar, r));
  TRect window;
  win::GetWindowRect(bar->Handle(), &window);
  EXPECT_EQ(HelperOf(bar)->BoundsOnScreen(), window);
  win::GetWindowRect(TopDock()->Handle(), &window);
  EXPECT_EQ(HelperOf(TopDock())->BoundsOnScreen(), window);
}

TEST_F(AccessibilityTest, AnItemOnAHiddenBarWindowReportsItselfInvisible) {
  TdxBarItemControl* control = Controls(NavigationBar()).at(0);
  TdxBarAccessibilityHelper* helper = HelperOf(control);
  EXPECT_TRUE(helper->IsVisible());
  EXPECT_TRUE(helper->CanBeSelected());
  // The window is hidden through the window system and not by SetVisible, which would free it. The
  // control and its helper therefore live on, and the helper has to look at the window's actual
  // state to answer.
  win::ShowWindow(Toolbar(NavigationBar())->Handle(), win::SW_HIDE);
  EXPECT_FALSE(helper->IsVisible());
  EXPECT_FALSE(helper->CanBeSelected());
  EXPECT_TRUE(helper->BoundsOnScreen().IsEmpty());
  win::VARIANT state;
  EXPECT_EQ(helper->AccessibleIntf()->get_accState(win::VariantI4(0), &state), win::S_OK);
  EXPECT_EQ(state.vt, win::VT_I4);
  // The comparison is for equality, so no other state flag may accompany the invisible one.
  EXPECT_EQ(uint32_t(state.lVal), win::STATE_SYSTEM_INVISIBLE);
}

// If either window handed out its helper for the client area, the call would succeed with an
// object. The pointer starts as null for each window, so it must also come back null.
TEST_F(AccessibilityTest, ToolbarsAndDockSitesLeaveTheAccessibleObjectToTheWindowSystem) {
  for (TWinControl* window : std::initializer_list<TWinControl*>{Toolbar(General()), TopDock()}) {
    win::IAccessible* object = nullptr;
    EXPECT_NE(win::AccessibleObjectFromWindow(window->Handle(), uint32_t(win::OBJID_CLIENT), win::IID_IAccessible,
                                             reinterpret_cast<void**>(&object)),
              win::S_OK);
    EXPECT_EQ(object, nullptr);
  }
}

// ---------------------------------------------------------------- key tips

TEST_F(AccessibilityTest, DefaultKeyTipsComeFromTheShortcutOrTheAccelerator) {
  struct Row {
    const char* Caption;
    TShortCut ShortCut;
    const char* KeyTip;
    const char* Expected;
  };
  // The rows fix an order of choice: an assigned key tip, then the letter of a plain Ctrl
  // shortcut, then the accelerator, then "Y". "Sa&ve" has Ctrl+Shift+S, which is not plain Ctrl,
  // so it falls through to V; "Plain" has nothing to offer and ends at Y.
  const Row rows[] = {
      {"Save", ShortCut('S', {ssCtrl}), "", "S"},       // Ctrl+S
      {"&Open", 0, "", "O"},                            // the accelerator
      {"Fi&t", ShortCut(win::VK_F5, {ssCtrl}), "", "T"},  // not a Ctrl letter
      {"Sa&ve", ShortCut('S', {ssCtrl, ssShift}), "", "V"},
      {"Plain", 0, "", "Y"},
      {"Long", 0, "ABCD", "ABC"},  // shown with its first three letters
      {"&Open", ShortCut('S', {ssCtrl}), "Q", "Q"},  // an assigned key tip comes first
  };
  for (const Row& row : rows) {
    TdxBarButton* button = NewButton(row.Caption);
    button->SetShortCut(row.ShortCut);
    button->SetKeyTip(row.KeyTip);
    // Each button goes in at index 0, in front of those of earlier rows, which stay on the bar.
    // That does no harm here, because EffectiveKeyTip is asked of one control and is not made
    // unique among its neighbours.
    TdxBarItemControl* control = OnBar(General(), button, 0);
    ASSERT_NE(control, nullptr) << row.Caption;
    EXPECT_EQ(HelperOf(control)->EffectiveKeyTip(), row.Expected) << row.Caption << " " << row.KeyTip;
  }
}

TEST_F(AccessibilityTest, EqualKeyTipsAreNumberedAndALoneOneThatBeginsAnotherGetsOne) {
  struct Row {
    std::vector<std::string> Tips, Expected;
  };
  // Twelve equal tips need two digits. With S1 to S12, typing S1 would already match while S10,
  // S11 and S12 were still possible; S01 to S12 have one length, so none begins another.
  std::vector<std::string> twelve(12, "S"), numbered;
  for (int i = 1; i <= 12; ++i) numbered.push_back((i < 10 ? "S0" : "S") + std::to_string(i));
  // A numbered tip can clash in its turn. From A, A, A1 the two equal ones become A1 and A2; now
  // A1 stands there twice, so these two become A11 and A12 and the result is A11, A2, A12. In A,
  // B, AB, B the lone A gets a number because it begins AB, while AB itself begins nothing and
  // stays.
  const Row rows[] = {
      {{"S", "S", "S"}, {"S1", "S2", "S3"}},
      {twelve, numbered},
      {{"F", "FX"}, {"F1", "FX"}},
      {{"FX", "F"}, {"FX", "F1"}},
      {{"A", "B", "AB", "B"}, {"A1", "B1", "AB", "B2"}},
      {{"s", "S"}, {"s1", "S2"}},  // typed text is matched in upper case
      {{"A", "A", "A1"}, {"A11", "A2", "A12"}},
      {{"Q", "W"}, {"Q", "W"}},
  };
  for (const Row& row : rows) {
    TdxObjectList list;
    list.SetOwnsObjects(true);
    for (const std::string& tip : row.Tips) {
      TdxBarKeyTipInfo info;
      info.KeyTip = tip;
      list.Add(new TdxBarKeyTipData(info));
    }
    // The texts are changed in place and the order of the list is kept, so result and input can be
    // compared position by position.
    TdxBarAccessibilityHelper::MakeKeyTipsUnique(&list);
    EXPECT_EQ(TipTexts(list), row.Expected) << ::testing::PrintToString(row.Tips);
  }
}

TEST_F(AccessibilityTest, ABarCollectsTheKeyTipsOfItsControlsUniqueAndPlacedAtTheirCentres) {
  TdxBar* bar = NavigationBar();
  // Both buttons the bar already has get the same text as the one added next, which makes all
  // three clash and be numbered N1, N2 and N3 in bar order.
  for (TdxBarItemLink* link : {bar->GetItemLinks()->GetItem(0), bar->GetItemLinks()->GetItem(1)})
    link->GetItem()->SetKeyTip("N");
  TdxBarButton* third = NewButton("Third");
  third->SetKeyTip("N");
  OnBar(bar, third, 2);
  TdxBarAccessibilityHelper* helper = HelperOf(Toolbar(bar));
  TdxObjectList list;
  list.SetOwnsObjects(true);
  helper->CollectKeyTips(&list);
  ASSERT_EQ(list.Count(), 3);
  // Taken after OnBar has rebuilt the bar, so these are the controls the tips were collected from,
  // and tip i belongs to control i.
  const std::vector<TdxBarItemControl*> controls = Controls(bar);
  for (int32_t i = 0; i < 3; ++i) {
    const TdxBarKeyTipInfo& info = static_cast<TdxBarKeyTipData*>(list.Items(i))->Info;
    EXPECT_EQ(info.KeyTip, "N" + std::to_string(i + 1));
    const TRect r = HelperOf(controls[size_t(i)])->BoundsOnScreen();
    // Halves are rounded down: a control 23 wide whose left edge is at 100 has its tip at 111.
    EXPECT_EQ(info.BasePoint, TPoint(r.Left + r.Width() / 2, r.Top + r.Height() / 2));
    EXPECT_EQ(info.HorzAlign, 2);
    EXPECT_EQ(info.VertAlign, 2);
    EXPECT_TRUE(info.Visible);
    EXPECT_TRUE(info.Enabled);
  }
}

TEST_F(AccessibilityTest, AnInvisibleToolbarContributesNoKeyTipsAndNoCandidates) {
  TdxBarAccessibilityHelper* dock = HelperOf(TopDock());
  const size_t all = KeyTipsOf(dock).size();
  // The sum shows that on docked bars each control gives exactly one tip and that neither the
  // marks nor the caption buttons add any.
  EXPECT_EQ(all, Controls(General()).size() + Controls(NavigationBar()).size());
  win::ShowWindow(Toolbar(NavigationBar())->Handle(), win::SW_HIDE);
  EXPECT_EQ(KeyTipsOf(dock).size(), Controls(General()).size());
  // The hidden bar gives nothing even when asked itself, so the check does not rest on the dock
  // skipping it.
  EXPECT_TRUE(KeyTipsOf(HelperOf(Toolbar(NavigationBar()))).empty());
}

TEST_F(AccessibilityTest, ASpatialMoveSearchesTheWholeDockButNotAHiddenToolbar) {
  // Right of General's mark lies Navigation's first button; with Navigation
  // hidden the search comes round to General's first.
  auto* mark = dynamic_cast<TdxBarAccessibilityHelper*>(Toolbar(General())->GetMarkAccessibilityHelper());
  // The bar answers with an interface; the cast reaches the helper class whose GetNeighbour is
  // tested.
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetNeighbour(dxNavRight), HelperOf(Controls(NavigationBar()).front()));
  EXPECT_EQ(mark->GetNeighbour(dxNavLeft), HelperOf(Controls(General()).back()));
  win::ShowWindow(Toolbar(NavigationBar())->Handle(), win::SW_HIDE);
  EXPECT_EQ(mark->GetNeighbour(dxNavRight), HelperOf(Controls(General()).front()));
  // The sideways search came round to the far end, but upwards there is nothing to find, and the
  // answer is null instead of the mark itself or some other control.
  EXPECT_EQ(mark->GetNeighbour(dxNavUp), nullptr);
}

TEST_F(AccessibilityTest, TypingAKeyTipRunsItsItemAndAFreedItemsKeyTipDoesNothing) {
  TdxBarButton* button = NewButton("Zoom");
  button->SetKeyTip("Z");
  int clicks = 0;
  button->OnClick = [&](TObject*) { ++clicks; };
  OnBar(NavigationBar(), button, 0);
  nav->SetKeyTipScope(HelperOf(Toolbar(NavigationBar())), {});
  ASSERT_NE(nav->KeyTips(), nullptr);
  // The key goes straight to the controller, without the hook. The scope set above is what gives
  // it key tips to match: outside that scope Z would mean nothing to it.
  nav->ProcessNavigationKey('Z', {});
  EXPECT_EQ(clicks, 1);

  // A key tip kept after its control went is left alone when run.
  TdxObjectList kept;
  kept.SetOwnsObjects(true);
  HelperOf(Toolbar(NavigationBar()))->CollectKeyTips(&kept);
  // The controller lets go of its own tips first; the list in kept was collected separately and
  // remains, with procedures that refer to controls about to be freed.
  nav->SetKeyTipScope(nullptr, {});
  NavigationBar()->SetVisible(false);
  Pump();
  // Each procedure has to notice that its control is gone. Besides the click count staying at 1,
  // the test depends on these calls not touching freed controls.
  for (int32_t i = 0; i < kept.Count(); ++i) static_cast<TdxBarKeyTipData*>(kept.Items(i))->Info.ExecuteProc(false);
  EXPECT_EQ(clicks, 1);
}

TEST_F(AccessibilityTest, ASubItemsKeyTipOpensItsMenuWhoseKeyTipsTakeOverAndEscapeLeavesThem) {
  std::vector<std::string> clicks;
  TdxBarButton* newEntry = NewButton("New");
  newEntry->SetKeyTip("N");
  newEntry->OnClick = [&](TObject*) { clicks.push_back("New"); };
  TdxBarSubItem* file = NewSubItem("File", {newEntry, NewButton("Close")});
  file->SetKeyTip("F");
  OnBar(General(), file, 0);
  // Only the General bar's tips are in play, so the F typed next is matched against them and not
  // against the whole dock.
  nav->SetKeyTipScope(HelperOf(Toolbar(General())), {});
  Press('F');
  TdxBarSubMenuControl* menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr) << "the key tip opened the menu";
  EXPECT_EQ(nav->KeyTipScope(), HelperOf(menu));
  // "Close" was given no key tip and falls back to Y. The menu's own tips are listed here, with
  // none from the bar beneath it.
  EXPECT_EQ(KeyTipsOf(HelperOf(menu)), (std::vector<std::string>{"N", "Y"}));
  TdxObjectList* tips = nav->KeyTips();
  ASSERT_NE(tips, nullptr);
  const TdxBarKeyTipInfo& info = static_cast<TdxBarKeyTipData*>(tips->Items(0))->Info;
  // An open menu has its first entry selected, so the selected control is the one that tip 0
  // belongs to. Only the vertical place is compared with the entry's middle; the alignment values
  // are 1 here, against 2 for tips on a toolbar.
  const TRect r = HelperOf(menu->GetSelectedControl())->BoundsOnScreen();
  EXPECT_EQ(info.BasePoint.Y, r.Top + r.Height() / 2) << "menu key tips stand left of the entry's middle";
  EXPECT_EQ(info.HorzAlign, 1);
  EXPECT_EQ(info.VertAlign, 1);

  Press(win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(file->ItemLinks()), nullptr) << "Escape closed the menu";
  EXPECT_EQ(nav->KeyTipScope(), HelperOf(TopDock())) << "the scope above the item that opened it";

  // Escape left the scope at the dock, so it is set to the bar again before the second round.
  nav->SetKeyTipScope(HelperOf(Toolbar(General())), {});
  Press('F');
  ASSERT_NE(WindowOf(file->ItemLinks()), nullptr);
  Press('N');
  EXPECT_EQ(clicks, std::vector<std::string>{"New"});
  EXPECT_EQ(WindowOf(file->ItemLinks()), nullptr);
  EXPECT_EQ(nav->KeyTipScope(), nullptr) << "typing a key tip ends keyboard mode";
  EXPECT_FALSE(Toolbar(General())->IsActive());
}

TEST_F(AccessibilityTest, ACheckButtonsKeyTipClicksItOnce) {
  TdxBarButton* check = form->btnFullScreen;
  check->SetKeyTip("U");
  ASSERT_EQ(check->ButtonStyle(), bsChecked);
  // The setting is remembered because running the tip may change it for the length of the click;
  // the comparison further down shows that it comes back. A second click by the same key would
  // show as another entry in Calls.
  const bool unclick = check->UnclickAfterDoing();
  nav->SetKeyTipScope(HelperOf(Toolbar(General())), {});
  Press('U');
  EXPECT_TRUE(check->Down());
  EXPECT_EQ(form->Calls, std::vector<std::string>{"btnFullScreenClick btnFullScreen"});
  EXPECT_EQ(check->UnclickAfterDoing(), unclick) << "restored after the click";
  EXPECT_EQ(nav->KeyTipScope(), nullptr);
}

// ---------------------------------------------------------------- selection and Tab order

TEST_F(AccessibilityTest, TabFromTheLastItemOfTheLastBarGoesToTheFirstOfTheDockAndShiftTabBack) {
  const std::vector<TdxBarItemControl*> general = Controls(General()), navigation = Controls(NavigationBar());
  TdxBarControl* last = Toolbar(NavigationBar());
  // Starts on the last control of the last bar, so that one Tab must leave the bar and come round
  // to the first control of the dock. Shift+Tab then has to retrace exactly that step, activating
  // one bar and leaving the other.
  last->ActivateKeyboardMode(navigation.back());
  ASSERT_TRUE(last->IsActive()) << "keyboard mode activates the bar";
  ASSERT_EQ(CurrentBarControl(), last);
  Press(win::VK_TAB);
  EXPECT_EQ(CurrentBarControl(), Toolbar(General()));
  EXPECT_TRUE(Toolbar(General())->IsActive());
  EXPECT_FALSE(last->IsActive());
  EXPECT_EQ(SelectedIn(Toolbar(General())), CaptionOf(general.front()));
  Press(win::VK_TAB, true);
  EXPECT_EQ(CurrentBarControl(), last);
  EXPECT_EQ(SelectedIn(last), CaptionOf(navigation.back()));
  // Within a bar Tab steps to the next control.
  Press(win::VK_TAB, true);
  // Needs at least two controls on the bar; with one, at() would throw.
  EXPECT_EQ(SelectedIn(last), CaptionOf(navigation.at(navigation.size() - 2)));
}

TEST_F(AccessibilityTest, TabSkipsAHiddenToolbarAndWrapsWithinWhatIsLeft) {
  win::ShowWindow(Toolbar(NavigationBar())->Handle(), win::SW_HIDE);
  const std::vector<TdxBarItemControl*> general = Controls(General());
  TdxBarAccessibilityHelper* last = HelperOf(general.back());
  // The argument gives the direction: 0 is forward, 1 is backward. With Navigation hidden,
  // General's last and first controls are each other's neighbours, and the mark is no stop between
  // them.
  EXPECT_EQ(last->GetNextInTabOrder(0), HelperOf(general.front()));
  EXPECT_EQ(HelperOf(general.front())->GetNextInTabOrder(1), last);
}

TEST_F(AccessibilityTest, AltSelectsTheMenuBarsFirstItemInAnActiveBar) {
  // Alt goes to the bar that is the main menu, so General has to be made one first.
  General()->SetIsMainMenu(true);
  Pump();
  Press(win::VK_MENU);
  TdxBarControl* bar = Toolbar(General());
  EXPECT_TRUE(bar->IsActive());
  EXPECT_EQ(CurrentBarControl(), bar);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(Controls(General()).front()));
  EXPECT_TRUE(nav->NavigationMode());
  Press(win::VK_RIGHT);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(Controls(General()).at(1)));
  // The same key toggles: pressed while the bar is active it ends keyboard mode and leaves no
  // current bar.
  Press(win::VK_MENU);
  EXPECT_FALSE(bar->IsActive()) << "Alt again leaves the bar";
  EXPECT_EQ(CurrentBarControl(), nullptr);
}

// ---------------------------------------------------------------- spatial moves

TEST_F(AccessibilityTest, OnAVerticalToolbarDownStepsToTheNextButtonAndRightSearchesTheWindow) {
  General()->SetDockingStyle(dsLeft);
  Pump();
  TdxBarControl* bar = Toolbar(General());
  ASSERT_TRUE(bar->IsVertical());
  // Collected after docking at the left and pumping, since the bar and its layout have changed by
  // then.
  const std::vector<TdxBarItemControl*> controls = Controls(General());
  // With three controls the second, the next to last and the last are not all the same ones, so
  // the steps below can be told apart.
  ASSERT_GE(controls.size(), 3u);
  // Down and Right are answered in different ways on an upright bar. Down follows the order of the
  // links and wraps from the last to the first; Right looks for a control lying below and stays
  // put when there is none. Starting from the last control shows the difference.
  bar->ActivateKeyboardMode(controls.back());
  Press(win::VK_DOWN);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(controls.front())) << "the links' order wraps";
  Press(win::VK_RIGHT);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(controls.at(1))) << "the control below";
  bar->SelectControl(controls.back());
  Press(win::VK_RIGHT);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(controls.back())) << "nothing below the last; no wrapping";
  Press(win::VK_UP);
  EXPECT_EQ(SelectedIn(bar), CaptionOf(controls.at(controls.size() - 2)));
}

// ---------------------------------------------------------------- menus

class MenuKeysTest : public AccessibilityTest {
protected:
  // Puts two menus at the front of General: File with New, More and Close, where More holds Deep 1
  // and Deep 2, and Edit with Undo and Redo. Every test of this fixture starts with File open and
  // New selected.
  void SetUp() override {
    AccessibilityTest::SetUp();
    if (HasFailure()) return;
    // Made first because it is itself an entry of File.
    more = NewSubItem("More", {NewButton("Deep 1"), NewButton("Deep 2")});
    file = NewSubItem("File", {NewButton("New"), more, NewButton("Close")});
    edit = NewSubItem("Edit", {NewButton("Undo"), NewButton("Redo")});
    fileControl = OnBar(General(), file, 0);
    editControl = OnBar(General(), edit, 1);
    fileControl = General()->GetItemLinks()->GetItem(0)->Control();  // the rebuild made the controls anew
    bar = Toolbar(General());
    bar->ActivateKeyboardMode(fileControl);
    Press(win::VK_DOWN);  // opens File with its first entry selected
  }
  TdxBarSubItem *file = nullptr, *edit = nullptr, *more = nullptr;
  TdxBarItemControl *fileControl = nullptr, *editControl = nullptr;
  TdxBarControl* bar = nullptr;
};

TEST_F(MenuKeysTest, DownAndUpMoveThroughTheMenuAndWrap) {
  TdxBarSubMenuControl* menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(SelectedIn(menu), "New");
  Press(win::VK_DOWN);
  EXPECT_EQ(SelectedIn(menu), "More");
  // Two steps up from More: the first reaches New, the second wraps past the top to Close.
  Press(win::VK_UP);
  Press(win::VK_UP);
  EXPECT_EQ(SelectedIn(menu), "Close");
  Press(win::VK_TAB);
  EXPECT_EQ(SelectedIn(menu), "New") << "Tab moves down";
  Press(win::VK_TAB, true);
  EXPECT_EQ(SelectedIn(menu), "Close") << "Shift+Tab moves up";
  EXPECT_EQ(SelectedObjectCaption(), "Close");
}

TEST_F(MenuKeysTest, RightOnTheLastItemOpensTheNextMenuOfTheMenuBar) {
  TdxBarSubMenuControl* menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  // From New one step up wraps to Close. Close has no menu of its own, so Right has nothing to
  // open in place and passes to the next item of the bar.
  Press(win::VK_UP);
  ASSERT_EQ(SelectedIn(menu), "Close");
  Press(win::VK_RIGHT);
  EXPECT_EQ(WindowOf(file->ItemLinks()), nullptr) << "File's menu closed";
  EXPECT_EQ(SelectedIn(bar), "Edit");
  TdxBarSubMenuControl* editMenu = WindowOf(edit->ItemLinks());
  ASSERT_NE(editMenu, nullptr) << "Edit's menu opened";
  EXPECT_EQ(CurrentBarControl(), editMenu);
  EXPECT_EQ(SelectedIn(editMenu), "Undo");
  Press(win::VK_LEFT);
  EXPECT_EQ(WindowOf(edit->ItemLinks()), nullptr);
  EXPECT_EQ(SelectedIn(bar), "File");
  // File's menu was closed on the way, so the window is looked up again and the pointer from the
  // start of the test is not used. The reopened menu starts at its first entry, not at Close where
  // it was left.
  ASSERT_NE(WindowOf(file->ItemLinks()), nullptr) << "Left goes back to File's menu";
  EXPECT_EQ(SelectedIn(WindowOf(file->ItemLinks())), "New");
}

TEST_F(MenuKeysTest, LeftInASecondLevelMenuClosesItAndSelectsItsOpener) {
  TdxBarSubMenuControl* menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  Press(win::VK_DOWN);
  ASSERT_EQ(SelectedIn(menu), "More");
  // More has a menu, so here Right opens it instead of moving on to Edit as it does from an entry
  // without one.
  Press(win::VK_RIGHT);
  TdxBarSubMenuControl* second = WindowOf(more->ItemLinks());
  ASSERT_NE(second, nullptr) << "Right opens the sub-menu";
  EXPECT_EQ(SelectedIn(second), "Deep 1");
  Press(win::VK_LEFT);
  EXPECT_EQ(WindowOf(more->ItemLinks()), nullptr);
  // Comparing pointers shows that the first menu stayed open all along and was not closed and
  // opened anew.
  ASSERT_EQ(WindowOf(file->ItemLinks()), menu) << "the first menu stays";
  EXPECT_EQ(SelectedIn(menu), "More");
  EXPECT_EQ(CurrentBarControl(), menu);
}

TEST_F(AccessibilityTest, TabOnTheLastShownItemOfACollapsedMenuExpandsItAndSelectsTheNextItem) {
  auto* collapsed = new TCollapsedSubItem(form.get());
  // The sub-item made above is passed as the last argument, so it is filled in place and the
  // window it creates is the counting menu.
  NewSubItem("Recent", {NewButton("First"), NewButton("Second"), NewButton("Third"), NewButton("Fourth")}, collapsed);
  // Third and Fourth were never used, so the menu shows First and Second alone.
  collapsed->ItemLinks()->GetItem(2)->SetMostRecentlyUsed(false);
  collapsed->ItemLinks()->GetItem(3)->SetMostRecentlyUsed(false);
  TdxBarItemControl* control = OnBar(General(), collapsed, 0);
  Toolbar(General())->ActivateKeyboardMode(control);
  Press(win::VK_DOWN);
  TdxBarSubMenuControl* menu = WindowOf(collapsed->ItemLinks());
  ASSERT_EQ(menu, collapsed->Menu);
  // Confirms the starting point: of four entries two are shown, so Second is the last one Tab can
  // reach without expanding.
  ASSERT_EQ(collapsed->ItemLinks()->GetVisibleItemCount(), 2);
  ASSERT_EQ(SelectedIn(menu), "First");
  Press(win::VK_TAB);
  ASSERT_EQ(SelectedIn(menu), "Second");
  EXPECT_EQ(collapsed->Menu->Expansions, 0);
  // In a menu shown in full, Tab on the last entry wraps to the first. Here the hidden entries
  // come next, so the menu expands once and the selection goes on to Third, not back to First.
  Press(win::VK_TAB);
  EXPECT_EQ(collapsed->Menu->Expansions, 1);
  EXPECT_EQ(collapsed->ItemLinks()->GetVisibleItemCount(), 4);
  EXPECT_EQ(SelectedIn(menu), "Third");
}

// ---------------------------------------------------------------- the mark

TEST_F(AccessibilityTest, TheMarkIsHotWhileItsHelperIsSelected) {
  TdxBarControl* bar = Toolbar(General());
  ASSERT_TRUE(bar->HasMark());
  auto* mark = dynamic_cast<TdxBarAccessibilityHelper*>(bar->GetMarkAccessibilityHelper());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->GetParentHelper(), HelperOf(bar));
  EXPECT_EQ(mark->BoundsOnScreen(), bar->GetMarkScreenRect());
  EXPECT_TRUE(mark->CanBeSelected());
  // The mark's state is 0 at rest and 1 while hot. It is read before, during and after the
  // selection, so the change can be put down to the selection alone.
  EXPECT_EQ(bar->GetMarkState(), 0);
  nav->MoveSelection(false, mark, nullptr);
  EXPECT_EQ(nav->GetSelectedObject(), mark);
  EXPECT_EQ(bar->GetMarkState(), 1);
  EXPECT_TRUE(mark->AcceptsNavKey(win::VK_ESCAPE));
  // Escape with only the mark selected clears the controller's selection, and the bar's mark must
  // go back to its resting state along with it.
  nav->ProcessNavigationKey(win::VK_ESCAPE, {});
  EXPECT_EQ(nav->GetSelectedObject(), nullptr);
  EXPECT_EQ(bar->GetMarkState(), 0);
}

// ---------------------------------------------------------------- caption buttons

class CaptionButtonsAccessibilityTest : public AccessibilityTest {
protected:
  void SetUp() override {
    AccessibilityTest::SetUp();
    // The base SetUp may have stopped early with no controller or form to work on.
    if (HasFailure()) return;
    buttons = NavigationBar()->CaptionButtons();
    // Two buttons in Navigation's caption: the bar floats, since a docked
    // bar shows no caption buttons.
    for (int32_t i = 0; i < 2; ++i) {
      TdxBarCaptionButton* b = buttons->Add();
      // Each handler records its own index, so Clicks shows both which button was clicked and in
      // what order.
      b->SetOnClick([this, i](TObject*) { Clicks.push_back(i); });
    }
    // Place and width are given before the bar is undocked, so they are known when the floating
    // window is laid out.
    NavigationBar()->SetFloatLeft(200);
    NavigationBar()->SetFloatTop(200);
    NavigationBar()->SetFloatClientWidth(240);
    NavigationBar()->SetDockingStyle(dsNone);
    Pump();
    ASSERT_NE(Toolbar(NavigationBar()), nullptr);
    // The tests need real rectangles: a button with an empty one counts as invisible and could not
    // be selected.
    ASSERT_FALSE(buttons->GetItem(0)->Rect().IsEmpty()) << "laid out by the floating window";
    // Moves the mouse away from the window floating at 200, 200. Over a caption button it could
    // make that button hot and blur the checks of the state.
    backend_->MouseMove(2, 700);
    Pump();
  }
  TdxBarAccessibilityHelper* ButtonHelper(int32_t AIndex) { return HelperOf(buttons->GetItem(AIndex)); }
  TdxBarCaptionButtons* buttons = nullptr;
  std::vector<int32_t> Clicks;
};

TEST_F(CaptionButtonsAccessibilityTest, TheButtonsAreOneChildOfTheToolbarAndHoldTheButtonsLastFirst) {
  TdxBarAccessibilityHelper* all = HelperOf(buttons);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->GetParentHelper(), HelperOf(Toolbar(NavigationBar())));
  ASSERT_EQ(all->GetNavChildCount(), 2);
  // Children run against the collection's order: with two buttons, child 0 is button 1 and child 1
  // is button 0.
  EXPECT_EQ(all->GetNavChild(0), ButtonHelper(1));
  EXPECT_EQ(all->GetNavChild(1), ButtonHelper(0));
  EXPECT_EQ(all->GetNavChildIndex(ButtonHelper(0)), 1);
  EXPECT_EQ(ButtonHelper(0)->GetParentHelper(), all);
  TdxBarControl* bar = Toolbar(NavigationBar());
  const TRect r0 = buttons->GetItem(0)->Rect(), r1 = buttons->GetItem(1)->Rect();
  EXPECT_EQ(ButtonHelper(1)->BoundsOnScreen(), OnScreen(bar, r1));
  // The group covers the row from the left end of button 0 to the right end of button 1, so button
  // 0 stands leftmost although it comes last among the children.
  EXPECT_EQ(all->BoundsOnScreen(), OnScreen(bar, TRect(r0.TopLeft(), r1.BottomRight())));
  EXPECT_TRUE(ButtonHelper(0)->CanBeSelected());
  EXPECT_EQ(all->GetBarManager(), Manager());
  EXPECT_EQ(ButtonHelper(0)->GetBarManager(), Manager());
  // A button without a place is invisible; without any place the buttons are.
  buttons->GetItem(0)->SetRect(TRect());
  EXPECT_FALSE(ButtonHelper(0)->IsVisible());
  EXPECT_TRUE(all->IsVisible());
  buttons->GetItem(1)->SetRect(TRect());
  EXPECT_FALSE(all->IsVisible());
  EXPECT_TRUE(all->BoundsOnScreen().IsEmpty());
}

TEST_F(CaptionButtonsAccessibilityTest, ASelectedButtonIsHotAndItsKeysClickItOrCloseTheBar) {
  nav->MoveSelection(false, ButtonHelper(1), nullptr);
  EXPECT_EQ(buttons->GetItem(1)->State(), dxbcbsHot) << "the mouse is elsewhere";
  EXPECT_EQ(buttons->GetItem(0)->State(), dxbcbsNormal);
  EXPECT_TRUE(ButtonHelper(1)->AcceptsNavKey(win::VK_SPACE));
  // Return clicks the button and also gives up the selection, so the button falls back from hot to
  // normal; Space does the same click below, which needs a new selection first.
  nav->ProcessNavigationKey(win::VK_RETURN, {});
  EXPECT_EQ(Clicks, std::vector<int32_t>{1});
  EXPECT_EQ(nav->GetSelectedObject(), nullptr);
  EXPECT_EQ(buttons->GetItem(1)->State(), dxbcbsNormal);
  nav->MoveSelection(false, ButtonHelper(0), nullptr);
  nav->ProcessNavigationKey(win::VK_SPACE, {});
  EXPECT_EQ(Clicks, (std::vector<int32_t>{1, 0}));
  // Tab is not taken by the button itself; false leaves the key for others to act on.
  uint16_t key = win::VK_TAB;
  EXPECT_FALSE(ButtonHelper(0)->ProcessNavKey(key));
  // Escape closes the bar's level: the toolbar leaves keyboard mode.
  TdxBarControl* bar = Toolbar(NavigationBar());
  bar->ActivateKeyboardMode(nullptr);
  // Entering keyboard mode may select a control. That is cleared, so the caption button is the
  // only thing selected when Escape comes.
  bar->SelectControl(nullptr);
  nav->MoveSelection(false, ButtonHelper(0), nullptr);
  ASSERT_EQ(nav->GetSelectedObject(), ButtonHelper(0));
  nav->ProcessNavigationKey(win::VK_ESCAPE, {});
  EXPECT_FALSE(bar->IsActive());
  EXPECT_EQ(nav->GetSelectedObject(), nullptr);
  // Unchanged since the two clicks above: Escape must not count as a click.
  EXPECT_EQ(Clicks, (std::vector<int32_t>{1, 0}));
}

TEST_F(CaptionButtonsAccessibilityTest, TabTakesTheButtonsLastFirstAfterTheControlsAndADockedBarHasNone) {
  // Tab reaches the group only after the bar's last control and enters at button 1, the first of
  // the reversed children.
  EXPECT_EQ(HelperOf(Controls(NavigationBar()).back())->GetNextInTabOrder(0), ButtonHelper(1));
  EXPECT_EQ(ButtonHelper(1)->GetNextInTabOrder(0), ButtonHelper(0));
  // Docked, the bar shows no caption buttons: Tab passes them by.
  NavigationBar()->SetDockingStyle(dsTop);
  Pump();
  EXPECT_FALSE(ButtonHelper(0)->IsVisible());
  EXPECT_FALSE(ButtonHelper(1)->IsVisible());
  // The controls are fetched again because docking changes the bar's window. Only the old
  // successor is ruled out; which control follows is not fixed here.
  EXPECT_NE(HelperOf(Controls(NavigationBar()).back())->GetNextInTabOrder(0), ButtonHelper(1));
}

TEST_F(CaptionButtonsAccessibilityTest, ButtonKeyTipsDefaultToYAndStandInTheMiddleOfTheRow) {
  buttons->GetItem(0)->SetKeyTip("C");
  // A disabled button keeps its place in the list and is only marked as not enabled.
  buttons->GetItem(1)->SetEnabled(false);
  TdxObjectList list;
  list.SetOwnsObjects(true);
  HelperOf(buttons)->CollectKeyTips(&list);
  ASSERT_EQ(list.Count(), 2);
  // The list follows the child order, so entry 0 belongs to button 1 and entry 1 to button 0.
  const TdxBarKeyTipInfo& last = static_cast<TdxBarKeyTipData*>(list.Items(0))->Info;
  const TdxBarKeyTipInfo& first = static_cast<TdxBarKeyTipData*>(list.Items(1))->Info;
  EXPECT_EQ(last.KeyTip, "Y");
  EXPECT_FALSE(last.Enabled);
  EXPECT_EQ(first.KeyTip, "C");
  EXPECT_TRUE(first.Enabled);
  const TRect row = HelperOf(buttons)->BoundsOnScreen(), r = ButtonHelper(0)->BoundsOnScreen();
  // The tip takes its horizontal middle from its own button but its vertical middle from the whole
  // row, so the tips line up even if the buttons differ in height.
  EXPECT_EQ(first.BasePoint, TPoint(r.Left + r.Width() / 2, row.Top + row.Height() / 2));
  EXPECT_EQ(first.HorzAlign, 2);
  EXPECT_EQ(first.VertAlign, 2);
  first.ExecuteProc(false);
  EXPECT_EQ(Clicks, std::vector<int32_t>{0});
}

// ---------------------------------------------------------------- owners that go

TEST_F(AccessibilityTest, AHelperWhoseOwnerIsFreedAnswersAsGoneAndTheControllerForgetsIt) {
  TdxBarControl* bar = Toolbar(NavigationBar());
  auto* mark = dynamic_cast<TdxBarAccessibilityHelper*>(bar->GetMarkAccessibilityHelper());
  TdxBarAccessibilityHelper* item = HelperOf(Controls(NavigationBar()).at(0));
  TdxBarAccessibilityHelper* window = HelperOf(bar);
  ASSERT_TRUE(mark && item && window);
  // The references keep the three helpers in being after their owners are freed; without them the
  // questions below could go to objects that no longer exist.
  win::TComPtr<win::IAccessible> keepMark(mark), keepItem(item), keepWindow(window);
  mark->AddRef();
  item->AddRef();
  window->AddRef();
  nav->MoveSelection(false, mark, nullptr);
  ASSERT_EQ(nav->GetSelectedObject(), mark);
  // Selection, selected parent and key tip scope are all set before the window goes, so that
  // finding them null afterwards shows the controller let go of each.
  ASSERT_EQ(nav->GetSelectedParent(), window);
  nav->SetKeyTipScope(window, {});
  ASSERT_EQ(nav->KeyTipScope(), window);

  NavigationBar()->SetVisible(false);  // frees the window and its controls
  Pump();
  EXPECT_EQ(nav->GetSelectedObject(), nullptr);
  EXPECT_EQ(nav->GetSelectedParent(), nullptr);
  EXPECT_EQ(nav->KeyTipScope(), nullptr);
  // Mark, item and window helpers must answer alike once their owners are gone: null, empty or
  // false, with no use of the owner.
  for (TdxBarAccessibilityHelper* gone : {mark, item, window}) {
    EXPECT_FALSE(gone->IsOwnerObjectAlive());
    EXPECT_FALSE(gone->IsVisible());
    EXPECT_FALSE(gone->CanBeSelected());
    EXPECT_EQ(gone->GetNavChildCount(), 0);
    EXPECT_EQ(gone->GetParentHelper(), nullptr);
    EXPECT_EQ(gone->GetBarControl(), nullptr);
    EXPECT_EQ(gone->GetBarManager(), nullptr);
    EXPECT_TRUE(gone->BoundsOnScreen().IsEmpty());
    EXPECT_EQ(gone->GetNeighbour(dxNavRight), nullptr);
    EXPECT_EQ(gone->GetNextTabObject(false), nullptr);
    // Any value that is not a likely count will do. The call reports success yet writes nothing,
    // so the 7 must survive.
    int32_t count = 7;
    EXPECT_EQ(gone->AccessibleIntf()->get_accChildCount(&count), win::S_OK);
    EXPECT_EQ(count, 7) << "left untouched";
    // Unlike the count, the name is written: the text set here has to be replaced by an empty one.
    std::string name = "x";
    EXPECT_EQ(gone->AccessibleIntf()->get_accName(win::VariantI4(0), &name), win::S_OK);
    EXPECT_EQ(name, "");
    uint16_t key = win::VK_RETURN;
    EXPECT_FALSE(gone->ProcessNavKey(key));
  }
}

TEST_F(AccessibilityTest, ADockSiteFreedFirstLeavesItsHelperGone) {
  auto* dock = new TdxBarDockControl(form.get());
  dock->SetParent(form.get());
  dock->SetBarManager(Manager());
  TdxBarAccessibilityHelper* helper = HelperOf(dock);
  ASSERT_NE(helper, nullptr);
  win::TComPtr<win::IAccessible> keep(helper);
  helper->AddRef();
  // Asked while the site still exists, so that the null below is a change and not how it was from
  // the start.
  EXPECT_EQ(helper->GetBarManager(), Manager());
  // The site is deleted directly while its form and manager live on, and the reference taken above
  // lets the helper be asked afterwards.
  delete dock;
  EXPECT_FALSE(helper->IsOwnerObjectAlive());
  EXPECT_EQ(helper->GetBarManager(), nullptr);
  EXPECT_EQ(helper->GetNavChildCount(), 0);
}

}  // namespace
}  // namespace bartest
