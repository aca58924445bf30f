// The toolbar library's shared lookups and services, driven headless: the
// walk from windows and components to forms, owners and bar managers, the
// live bar-window list and the root of a bar-window chain, keyboard
// navigation and key tips, accelerators and shortcuts, the queue pumps, menu
// sounds and the small numeric helpers.
#include "ui/bars/manager/dxBarRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/lists.h"
#include "platform/classes/typinfo.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxClasses.h"

using namespace bartest;

namespace {

// Each test builds the windows, components or helper rectangles it needs, calls the free
// functions, and compares the answers, often from a table of cases whose row is named in the
// failure text. Tests on this fixture or one derived from it work with live forms, bar managers
// and bar windows, while the plain ones need no form. Keyboard state, screen resolution, hooks,
// the active window and the activation flags are shared by the whole process, so a test that
// changes them has later tests to think of. Many routines take a variable by reference and clear
// it, and the tests check both the effect and the cleared variable.
class BarRoutinesTest : public BarFormTest {};

// ---------------------------------------------------------------- windows, forms and owners

// outer form > middle form (an MDI child) > inner form > panel, each one parented in the one before.
class FormChainTest : public BarRoutinesTest {
protected:
  void SetUp() override {
    BarRoutinesTest::SetUp();
    outer_ = MakeForm({0, 0, 400, 300});
    // Only the outer form is shown. The two forms placed inside it are left as created, and
    // FocusActivationAndShowing counts on them being hidden.
    outer_->Show();
    middle_ = Add<TForm>(outer_, {0, 0, 300, 200});
    // Gives the middle form a role of its own, so that from the panel the three kinds of lookup
    // have three different answers: outermost, MDI child and nearest.
    middle_->SetFormStyle(fsMDIChild);
    inner_ = Add<TForm>(middle_, {0, 0, 200, 100});
    panel_ = Add<TPanel>(inner_, {0, 0, 50, 50});
    // A form lookup that starts at a control without a handle answers null, so the panel's window
    // has to exist before a test starts from it.
    panel_->HandleNeeded();
    win::WNDCLASS wc;
    // With the default procedure and no VCL control behind it, a window of this class has a handle
    // that FindControl cannot resolve, which is what the climbing lookups need as a starting
    // point.
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = kBareClass;
    win::RegisterClass(&wc);  // 0 when an earlier test registered it: the class is there either way
  }
  // A bare child window of the panel, as an embedded foreign window would be.
  win::HWND MakeBareChild() {
    return win::CreateWindowEx(0, kBareClass, "", win::WS_CHILD | win::WS_VISIBLE, 0, 0, 10, 10, panel_->Handle(),
                               nullptr, nullptr, nullptr);
  }
  static constexpr const char* kBareClass = "BarRoutinesBareChild";
  TForm* outer_ = nullptr;  // the fixture's forms own the chain
  TForm* middle_ = nullptr;
  TForm* inner_ = nullptr;
  TPanel* panel_ = nullptr;
};

TEST_F(FormChainTest, FormOfAWindowControlByKind) {
  // The inner form must be a real child window. Otherwise the walk from the panel would end there,
  // and the lookups for the outer forms would prove nothing.
  ASSERT_TRUE(win::GetWindowLong(inner_->Handle(), win::GWL_STYLE) & win::WS_CHILD);
  struct Case {
    TWinControl* from;
    int32_t kind;
    TCustomForm* want;
  } cases[] = {
      {panel_, dxFormOutermost, outer_}, {panel_, dxFormMDIChild, middle_}, {panel_, dxFormNearest, inner_},
      {inner_, dxFormNearest, inner_},   {inner_, dxFormMDIChild, middle_}, {outer_, dxFormOutermost, outer_},
  };
  // The start itself counts: from the inner form the nearest form is the inner form, and from the
  // outer form the outermost is the outer form.
  for (const Case& c : cases)
    EXPECT_EQ(FindFormOfWindowControl(c.from, c.kind), c.want) << c.from->Name() << " kind " << c.kind;
  // Without an MDI child on the way the outermost form answers.
  middle_->SetFormStyle(fsNormal);
  EXPECT_EQ(FindFormOfWindowControl(panel_, dxFormMDIChild), outer_);
}

TEST_F(FormChainTest, FormLookupsWithoutAHandleOrOwnerAnswerNull) {
  TPanel loose(nullptr);  // never shown: no handle
  EXPECT_FALSE(loose.HandleAllocated());
  EXPECT_EQ(FindFormOfWindowControl(&loose, dxFormNearest), nullptr);
  EXPECT_EQ(FindFormOfWindowControl(nullptr, dxFormOutermost), nullptr);
  // Has neither an owner nor a window, so there is nothing to climb to.
  TComponent orphan(nullptr);
  EXPECT_EQ(FormOfComponent(&orphan), nullptr);
  EXPECT_EQ(FormOfComponent(nullptr), nullptr);
  EXPECT_EQ(FormOfBarManager(nullptr, dxFormOutermost), nullptr);
}

TEST_F(FormChainTest, ComponentsFindTheFormOfTheirWindowOwner) {
  // Not a control itself, so the lookup has to go through its owner: from the component to the
  // panel, and from the panel up to the inner form.
  auto* owned = new TComponent(panel_);  // owned by the panel, freed with it
  EXPECT_EQ(WinControlOwnerOf(owned), panel_);
  EXPECT_EQ(FormOfComponent(owned), inner_);
  // The lookup starts at the manager's owner. The inner form is already the nearest form, and for
  // the outermost one the walk goes on through the middle form to the outer one.
  TdxBarManager manager(inner_);
  EXPECT_EQ(FormOfBarManager(&manager, dxFormOutermost), outer_);
  EXPECT_EQ(FormOfBarManager(&manager, dxFormNearest), inner_);
}

TEST_F(FormChainTest, ManagersAreFoundFromComponentsAndWindows) {
  // The manager sits on the middle form, with a form above and forms and controls below, so the
  // table can tell lookups that stay at one component from those that climb. ManagerOfComponent
  // gives null for the inner form, whereas BarManagerForComponent climbs from the panel and finds
  // the manager.
  TdxBarManager manager(middle_);
  auto* owned = new TComponent(panel_);
  struct Case {
    const char* what;
    TdxBarManager* got;
    TdxBarManager* want;
  } cases[] = {
      {"the manager itself", ManagerOfComponent(&manager), &manager},
      {"the manager's owner", ManagerOfComponent(middle_), &manager},
      {"a form without a manager", ManagerOfComponent(inner_), nullptr},
      {"null", ManagerOfComponent(nullptr), nullptr},
      {"the owner's window", BarManagerOfWindow(middle_->Handle()), &manager},
      {"a window whose control owns none", BarManagerOfWindow(panel_->Handle()), nullptr},
      {"no window", BarManagerOfWindow(nullptr), nullptr},
      {"a component owned by a control below the owner", BarManagerForComponent(owned), &manager},
      {"the panel up its windows", BarManagerForComponent(panel_), &manager},
      {"a form above the owner", BarManagerForComponent(outer_), nullptr},
  };
  // The lookups already ran while the table was being filled; this loop only compares the stored
  // answers.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  TPanel loose(nullptr);  // a window control without a handle
  EXPECT_EQ(BarManagerForComponent(&loose), nullptr);
  // The manager's direct owner is the middle form, yet the outer form's window answers true as
  // well. The check is therefore wider than comparing one handle with the owner's.
  EXPECT_TRUE(IsBarManagerOwnerWindow(&manager, outer_->Handle()));
}

TEST_F(FormChainTest, ParentControlsOfWindowsWithoutAControl) {
  win::HWND bare = MakeBareChild();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(FindControl(bare), nullptr);
  // The bare window has no control, so the climb goes on to its parent window, the panel. For the
  // panel's own handle the same function stops at once, because the start is considered too.
  EXPECT_EQ(FindVclControlUpwards(bare), panel_);
  EXPECT_EQ(FindVclControlUpwards(panel_->Handle()), panel_);
  EXPECT_EQ(FindVclControlUpwards(nullptr), nullptr);
  EXPECT_EQ(NearestVclParentOfChild(bare), panel_);
  EXPECT_EQ(NearestVclParentOfChild(panel_->Handle()), inner_);  // its own control is not considered
  EXPECT_EQ(NearestVclParentOfChild(outer_->Handle()), nullptr);  // a top-level window has no parent to climb to
  // The relation reaches through several levels, from the bare child over the panel, the inner and
  // the middle form to the outer one, and it holds in one direction only.
  EXPECT_TRUE(IsWindowOwnedBy(bare, outer_->Handle()));
  EXPECT_FALSE(IsWindowOwnedBy(outer_->Handle(), bare));
  EXPECT_FALSE(IsOtherProcessWindow(bare));
  win::DestroyWindow(bare);
  EXPECT_TRUE(IsOtherProcessWindow(bare));  // a stale handle belongs to no window of ours
  EXPECT_TRUE(IsOtherProcessWindow(nullptr));
}

TEST_F(FormChainTest, ControlsWithinAParentByWindowsOrByParents) {
  auto* label = new TLabel(inner_);  // not windowed: its parent stands for it
  label->SetParent(panel_);
  TForm other(nullptr);
  // Neither this panel nor its child is given a window, so the answer for the pair can only come
  // from the Parent properties. The table asks in both directions to show that order matters there
  // too.
  auto* detached = new TPanel(&other);  // no handle yet
  auto* detachedChild = new TPanel(&other);
  detachedChild->SetParent(detached);
  struct Case {
    const char* what;
    TWinControl* parent;
    TControl* control;
    bool want;
  } cases[] = {
      {"a control in a form three levels down", outer_, panel_, true},
      {"the parent itself", panel_, panel_, true},
      {"a graphic control through its parent", middle_, label, true},
      {"a form is not within its child", panel_, inner_, false},
      {"parents without handles", detached, detachedChild, true},
      {"parents without handles, reversed", detachedChild, detached, false},
      {"a handle and no handle, unrelated", outer_, detachedChild, false},
      {"no parent", nullptr, panel_, false},
      {"no control", outer_, nullptr, false},
  };
  // Guards the rows about parents without handles: if a window had been created on the way, they
  // would no longer test the walk over Parent.
  ASSERT_FALSE(detached->HandleAllocated());
  for (const Case& c : cases) EXPECT_EQ(IsControlWithin(c.parent, c.control), c.want) << c.what;
  EXPECT_EQ(WindowedSelfOrParent(label), panel_);
  EXPECT_EQ(WindowedSelfOrParent(panel_), panel_);
  EXPECT_EQ(WindowedSelfOrParent(nullptr), nullptr);
  TdxBarManager manager(middle_);
  // The manager's owner is the middle form. The label reaches it through the panel and the inner
  // form, while the outer form lies above it and is therefore not within.
  EXPECT_TRUE(IsControlWithinManagerOwner(&manager, label));
  EXPECT_FALSE(IsControlWithinManagerOwner(&manager, outer_));
  EXPECT_FALSE(IsControlWithinManagerOwner(nullptr, label));
}

TEST_F(FormChainTest, FocusActivationAndShowing) {
  win::SetFocus(panel_->Handle());
  ASSERT_EQ(win::GetFocus(), panel_->Handle());
  // The question goes upwards only. While the panel has the focus its parent form answers false,
  // but once that form has the focus the panel below it answers true.
  EXPECT_TRUE(IsWindowOrParentFocused(panel_->Handle()));
  EXPECT_FALSE(IsWindowOrParentFocused(inner_->Handle()));
  EXPECT_FALSE(IsWindowOrParentFocused(nullptr));
  win::SetFocus(inner_->Handle());
  EXPECT_TRUE(IsWindowOrParentFocused(panel_->Handle()));  // a parent has the focus
  EXPECT_FALSE(IsWindowControlShowing(panel_));  // its forms inside the outer one are hidden
  // Only the shown outer form lies above this panel, so its own visibility decides the answer,
  // unlike for the panel inside the hidden forms.
  auto* onOuter = Add<TPanel>(outer_, {300, 0, 350, 50});
  TPanel loose(nullptr);
  EXPECT_FALSE(IsWindowControlShowing(&loose));  // no handle
  EXPECT_TRUE(IsWindowControlShowing(onOuter));
  onOuter->SetVisible(false);
  EXPECT_FALSE(IsWindowControlShowing(onOuter));
  EXPECT_FALSE(IsWindowControlShowing(nullptr));
  TComponent plain(nullptr);
  EXPECT_FALSE(IsWindowControlShowing(&plain));

  // Takes the activation away from the outer form, so that the next call has something to change.
  TForm* second = MakeForm({500, 0, 600, 100});
  win::SetActiveWindow(second->Handle());
  // The handle passed is that of a panel three levels down, but the window that ends up active is
  // the top-level one above it.
  ActivateTopLevelWindow(panel_->Handle());
  EXPECT_EQ(win::GetActiveWindow(), outer_->Handle());
  // The outer form answers although it contains a form in MDI child style.
  EXPECT_EQ(ActiveFormOrMDIChild(), outer_);
  win::EnableWindow(outer_->Handle(), false);
  EXPECT_EQ(ActiveFormOrMDIChild(), nullptr);  // a disabled form does not answer
  win::EnableWindow(outer_->Handle(), true);
  EXPECT_EQ(FindTopHostControl(nullptr, true), nullptr);
}

TEST_F(FormChainTest, WindowHandlesAndTimersAreReleasedOnce) {
  win::HWND wnd = MakeBareChild();
  ASSERT_NE(wnd, nullptr);
  win::HWND kept = wnd;
  // With false only the caller's variable is cleared and the window stays alive. The original
  // handle stays in wnd so that both effects can be checked apart.
  ReleaseWindowHandle(kept, false);
  EXPECT_EQ(kept, nullptr);
  EXPECT_TRUE(win::IsWindow(wnd));
  // A second copy is needed because the first call has already set the other one to null.
  win::HWND doomed = wnd;
  ReleaseWindowHandle(doomed, true);
  EXPECT_EQ(doomed, nullptr);
  EXPECT_FALSE(win::IsWindow(wnd));
  ReleaseWindowHandle(doomed, true);  // nothing left to release

  win::UINT_PTR id = 7;
  ASSERT_NE(win::SetTimer(panel_->Handle(), id, 1000, nullptr), 0u);
  // The id is passed by reference and set to 0 once the timer is killed, so the second call finds
  // nothing to stop and reports false.
  EXPECT_TRUE(StopWindowTimer(panel_->Handle(), id));
  EXPECT_EQ(id, 0u);
  EXPECT_FALSE(StopWindowTimer(panel_->Handle(), id));  // id 0: nothing to stop
  // No timer with this id was set on the panel, so the kill fails. Keeping the id is what
  // separates a failed stop from a completed one.
  win::UINT_PTR unknown = 99;
  EXPECT_FALSE(StopWindowTimer(panel_->Handle(), unknown));
  EXPECT_EQ(unknown, 99u);  // a failed kill keeps the id
}

// A panel that counts the cancel-mode notices it hears.
class TCancelProbe : public TPanel {
public:
  using TPanel::TPanel;
  int Cancels = 0;

protected:
  // Counts first and then passes the message on, so the panel still handles it in the usual way.
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_CANCELMODE) ++Cancels;
    TPanel::WndProc(m);
  }
};

TEST_F(BarRoutinesTest, ZOrderPlacementAndCancelModeOfTheActiveForm) {
  TForm* lower = MakeForm({0, 0, 100, 100});
  TForm* upper = MakeForm({50, 50, 150, 150});
  lower->Show();
  upper->Show();
  auto* probe = Add<TCancelProbe>(upper, {0, 0, 20, 20});
  // The notice is expected at the active control of the active form, so the probe has to be the
  // first and its form the second.
  upper->SetActiveControl(probe);
  win::SetActiveWindow(upper->Handle());
  ASSERT_EQ(win::GetActiveWindow(), upper->Handle());
  // The upper form was shown and activated last, so it lies above the lower one before this call.
  // The last argument asks for no activation.
  PlaceWindowInZOrder(lower->Handle(), win::HWND_TOP, false);
  // GW_HWNDNEXT gives the window directly below in the Z order, so finding the upper form there
  // proves that the lower one passed it.
  EXPECT_EQ(win::GetWindow(lower->Handle(), win::GW_HWNDNEXT), upper->Handle());  // lower is now above
  EXPECT_EQ(win::GetActiveWindow(), upper->Handle());  // and was not activated
  EXPECT_EQ(lower->BoundsRect(), TRect(0, 0, 100, 100));  // nor moved or sized

  CancelModeOfActiveForm();
  EXPECT_EQ(probe->Cancels, 1);
  win::SetActiveWindow(nullptr);
  // A null handle need not leave the thread without an active window. The count is checked again
  // only when it did, since otherwise a further notice would be correct.
  if (!win::GetActiveWindow()) {
    CancelModeOfActiveForm();  // no active form: nothing to tell
    EXPECT_EQ(probe->Cancels, 1);
  }
}

TEST(BarComponentState, ComparingWithAnAncestorNeedsLoadingAndAncestorWithoutReading) {
  // The second row differs from the first only in the reading flag and turns the answer to false.
  // The third and fourth rows each drop one of the two flags that are required.
  struct Case {
    bool loading, ancestor, reading, want;
  } cases[] = {
      {true, true, false, true},  {true, true, true, false},   {false, true, false, false},
      {true, false, false, false}, {false, false, false, false},
  };
  for (const Case& c : cases) {
    TComponent component(nullptr);
    // The state is taken as a copy, changed and written back. Setting flags on the copy alone
    // would leave the component as it was.
    TComponentState state = component.ComponentState();
    state.Set(csLoading, c.loading);
    state.Set(csAncestor, c.ancestor);
    state.Set(csReading, c.reading);
    component.SetComponentState(state);
    EXPECT_EQ(IsComparingWithAncestor(&component), c.want) << c.loading << c.ancestor << c.reading;
  }
  EXPECT_FALSE(IsComparingWithAncestor(nullptr));
}

TEST(BarMessages, ButtonDownMessagesAreTheTwelvePressesAndDoubleClicks) {
  // The 161 to 169 values are the presses and double clicks outside the client area, the 513 to
  // 521 ones those inside it. The gaps, such as 162 or 514, are the button releases and must not
  // count.
  const std::vector<win::UINT> downs{161, 163, 164, 166, 167, 169, 513, 515, 516, 518, 519, 521};
  // Goes through all 1024 values below 0x400, so a message accepted by mistake fails the test just
  // as a missing one does.
  for (win::UINT msg = 0; msg < 0x400; ++msg) {
    const bool listed = std::find(downs.begin(), downs.end(), msg) != downs.end();
    EXPECT_EQ(IsButtonDownMessage(msg), listed) << msg;
  }
}

// ---------------------------------------------------------------- items, links and bar windows

// A bar window whose quick-chain answer the test chooses.
class TChainBar : public TCustomdxBarControl {
public:
  // The quick answer is fixed at construction, independent of the parent, so a test can put such a
  // window anywhere in a chain.
  TChainBar(TdxBarManager* AManager, bool AQuick) : TCustomdxBarControl(AManager), quick_(AQuick) {}
  bool IsInQuickChain() override { return quick_; }
  IdxBarAccessibilityHelper* GetIAccessibilityHelper() override { return Helper; }
  // Records the request instead of repainting, so a test can see whether RepaintItemControl
  // reached the window and with which control.
  void InvalidateItemControl(TdxBarItemControl* AControl) override { Repainted.push_back(AControl); }
  // Null unless a test sets it; the window does not own it.
  IdxBarAccessibilityHelper* Helper = nullptr;
  std::vector<TdxBarItemControl*> Repainted;

private:
  bool quick_;
};

class TChainSubMenu : public TdxBarSubMenuControl {
public:
  // The parent may be null, as for the lone menu in the root test.
  TChainSubMenu(TdxBarManager* AManager, TCustomdxBarControl* AParent) : TdxBarSubMenuControl(AManager) {
    SetParentBarControl(AParent);
  }
  // A sub-menu answers what the window it drops from answers.
  bool IsInQuickChain() override { return GetParentBarControl()->IsInQuickChain(); }
};

TEST_F(BarRoutinesTest, BarWindowsAreLiveFromConstructionToDestruction) {
  TdxBarManager manager(form_.get());
  // Created with new because the test has to destroy the window itself and then look at what is
  // left.
  auto* bar = new TChainBar(&manager, false);
  EXPECT_TRUE(IsLiveBarControl(bar));
  EXPECT_FALSE(IsLiveBarControl(nullptr));
  SetCurrentBarControl(bar);
  EXPECT_EQ(CurrentBarControl(), bar);
  EXPECT_EQ(CurrentBarManager(), &manager);
  EXPECT_FALSE(IsCurrentBarControlUsable());  // no handle yet
  // The window becomes usable only after it has a parent and a handle; being current and live is
  // not enough. Disabling it takes the usability away again.
  bar->SetParent(form_.get());
  bar->HandleNeeded();
  EXPECT_TRUE(IsCurrentBarControlUsable());
  win::EnableWindow(bar->Handle(), false);
  EXPECT_FALSE(IsCurrentBarControlUsable());
  delete bar;
  // The object is gone, so the pointer may only be compared with the live windows and not
  // followed.
  EXPECT_FALSE(IsLiveBarControl(bar));
  EXPECT_EQ(CurrentBarControl(), nullptr);  // a destroyed window is no longer current
  EXPECT_EQ(CurrentBarManager(), nullptr);
  EXPECT_FALSE(IsCurrentBarControlUsable());
}

TEST_F(BarRoutinesTest, RootOfABarChainStopsAtTheQuickCustomizationWindow) {
  TdxBarManager manager(form_.get());
  // The windows are declared from the parent down, so on leaving the test they are destroyed from
  // the innermost one up and no window outlives its parent.
  TChainBar toolbar(&manager, false);
  TChainSubMenu menu(&manager, &toolbar);
  TChainSubMenu subMenu(&manager, &menu);
  TChainBar quick(&manager, true);
  // Hangs the quick window below the sub-menu, so its parents lead on to the toolbar. The walk
  // from it or from its own menu must still end at the quick window and not reach the toolbar.
  quick.SetParentBarControl(&subMenu);
  TChainSubMenu quickMenu(&manager, &quick);
  // A menu with nothing above it is its own root, but as it is a menu there is no other window to
  // name, so the two lookups differ here.
  TChainSubMenu loneMenu(&manager, nullptr);
  struct Case {
    const char* what;
    TCustomdxBarControl* from;
    TCustomdxBarControl* root;
    TCustomdxBarControl* nonMenuRoot;
  } cases[] = {
      {"a toolbar", &toolbar, &toolbar, &toolbar},
      {"a sub-menu two levels down", &subMenu, &toolbar, &toolbar},
      {"the quick-customization window", &quick, &quick, &quick},
      {"a sub-menu of the quick-customization window", &quickMenu, &quick, &quick},
      {"a sub-menu without a parent", &loneMenu, &loneMenu, nullptr},
      {"null", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RootBarControl(c.from), c.root) << c.what;
    EXPECT_EQ(RootNonMenuBarControl(c.from), c.nonMenuRoot) << c.what;
  }
  // These controls carry no item link, so the lookups can rely only on the window each one was
  // made for.
  TdxBarItemControl onSubMenu(&subMenu, nullptr), onLoneMenu(&loneMenu, nullptr);
  EXPECT_EQ(RootBarOfItemControl(&onSubMenu), &toolbar);
  EXPECT_EQ(ParentNonMenuBarOfItemControl(&onSubMenu), &toolbar);
  EXPECT_EQ(RootBarOfItemControl(&onLoneMenu), &loneMenu);
  EXPECT_EQ(ParentNonMenuBarOfItemControl(&onLoneMenu), nullptr);
  EXPECT_EQ(RootBarOfItemControl(nullptr), nullptr);
  EXPECT_EQ(ParentNonMenuBarOfItemControl(nullptr), nullptr);
}

TEST_F(BarRoutinesTest, RootOfACyclicChainEnds) {
  TdxBarManager manager(form_.get());
  TChainBar a(&manager, false), b(&manager, false);
  a.SetParentBarControl(&b);
  b.SetParentBarControl(&a);
  // In a ring no window is the true root, so either one is accepted. What the test proves is that
  // the walk returns at all.
  TCustomdxBarControl* root = RootBarControl(&a);
  EXPECT_TRUE(root == &a || root == &b);
}

TEST_F(BarRoutinesTest, ItemsLinksAndControlsLeadToEachOther) {
  TdxBarManager manager(form_.get());
  auto* item = new TdxBarItem(form_.get());
  item->SetBarManager(&manager);
  TdxBar* bar = manager.AddBar();
  TdxBarItemLink* link = bar->GetItemLinks()->Add();
  link->SetItem(item);
  TChainBar window(&manager, false);
  TdxBarItemControl control(&window, link);
  // The control was built with the link, but the link has to be told about the control separately;
  // without this step ControlOfItemLink would have nothing to return.
  link->SetControl(&control);
  EXPECT_EQ(ControlOfItemLink(link), &control);
  EXPECT_EQ(ItemLinkOfControl(&control), link);
  EXPECT_EQ(ItemOfControl(&control), item);
  EXPECT_EQ(ItemOfItemLink(link), item);
  EXPECT_EQ(ControlOfItemLink(nullptr), nullptr);
  EXPECT_EQ(ItemLinkOfControl(nullptr), nullptr);
  EXPECT_EQ(ItemOfControl(nullptr), nullptr);
  EXPECT_EQ(ItemOfItemLink(nullptr), nullptr);
  // The state is 1 for an enabled item and 4 for a disabled one, and a missing control is treated
  // like a disabled one.
  EXPECT_EQ(EditThemeStateOfControl(&control), 1);
  item->SetEnabled(false);
  EXPECT_EQ(EditThemeStateOfControl(&control), 4);
  EXPECT_EQ(EditThemeStateOfControl(nullptr), 4);
  RepaintItemControl(&control);  // the window has no handle: nothing to repaint
  RepaintItemControl(nullptr);
  EXPECT_TRUE(window.Repainted.empty());
  // The same call as before now reaches the window, because the handle is the one condition that
  // has changed.
  window.SetParent(form_.get());
  window.HandleNeeded();
  RepaintItemControl(&control);
  EXPECT_EQ(window.Repainted, (std::vector<TdxBarItemControl*>{&control}));
  // The control is a local variable, so the link lets go of it before it is destroyed.
  link->SetControl(nullptr);
  EXPECT_EQ(OwnedItemLinks(bar), bar->GetItemLinks());
  EXPECT_EQ(OwnedItemLinks(item), nullptr);
  EXPECT_EQ(OwnedItemLinks(nullptr), nullptr);
}

TEST_F(BarRoutinesTest, ObjectLinksAreClearedBeforeTheyAreRemoved) {
  TComponent target(nullptr);
  TcxObjectLink* link = AddObjectLink(&target);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(ObjectOfLink(link), &target);
  EXPECT_EQ(ObjectOfLink(nullptr), nullptr);
  // The variable is passed by reference and becomes null, which is what makes the second release
  // harmless.
  ReleaseObjectLink(link);
  EXPECT_EQ(link, nullptr);
  ReleaseObjectLink(link);  // nothing left
}

TEST_F(BarRoutinesTest, ANotifyingBitmapCallsItsHandler) {
  int changes = 0;
  std::unique_ptr<TBitmap> bitmap = CreateNotifyingBitmap([&](TObject*) { ++changes; });
  bitmap->SetSize(4, 4);
  // Asks only for at least one notice, because one change of size may raise several.
  EXPECT_GT(changes, 0);
}

// ---------------------------------------------------------------- strings and shortcuts

TEST(BarAccelerators, PositionOfTheAcceleratorWithAndWithoutDeletion) {
  // pos is the character the accelerator marks, counted from 1, with 0 for none; posDeleted is its
  // place once the marks are gone. In "Save &As" the mark is character 6 and the A character 7,
  // which moves to 6 after deletion. A doubled ampersand stands for a literal one, and a lone one
  // at the end marks nothing and stays. In the last row the first letter takes two bytes, so
  // counting bytes would give 4 and 3 instead of 3 and 2.
  struct Case {
    std::string caption;
    int32_t pos;
    int32_t posDeleted;
    std::string deleted;
  } cases[] = {
      {"&File", 2, 1, "File"},
      {"a&&b", 0, 0, "a&b"},
      {"File&", 0, 0, "File&"},
      {"Save &As", 7, 6, "Save As"},
      {"&a&b", 4, 2, "ab"},  // the last accelerator wins
      {"&&&", 0, 0, "&&"},
      {"&", 0, 0, "&"},
      {"", 0, 0, ""},
      {"\xC3\x9C&ber", 3, 2, "\xC3\x9C" "ber"},  // "Über": positions count characters
  };
  for (const Case& c : cases) {
    // The caption is passed by reference and rewritten when deletion is asked for, so each call
    // works on its own copy and the table stays intact.
    std::string kept = c.caption;
    EXPECT_EQ(FindAcceleratorPos(kept, false), c.pos) << c.caption;
    EXPECT_EQ(kept, c.caption);
    std::string changed = c.caption;
    EXPECT_EQ(FindAcceleratorPos(changed, true), c.posDeleted) << c.caption;
    EXPECT_EQ(changed, c.deleted) << c.caption;
  }
  // Here the single ampersand at the end is dropped as well, whereas FindAcceleratorPos with
  // deletion leaves it in place, as the "File&" row shows.
  EXPECT_EQ(StripAccelerators("&a&&b&"), "a&b");
}

// Holds Shift and Ctrl as the test asks and restores the keyboard after.
class KeyStateScope {
public:
  KeyStateScope(bool shift, bool ctrl) {
    win::GetKeyboardState(saved_);
    // All other keys count as up, so a key really held during the run cannot influence the result.
    // The value 0x80 sets the high bit, which marks a key as down.
    win::BYTE keys[256] = {};
    keys[win::VK_SHIFT] = shift ? 0x80 : 0;
    keys[win::VK_CONTROL] = ctrl ? 0x80 : 0;
    win::SetKeyboardState(keys);
  }
  ~KeyStateScope() { win::SetKeyboardState(saved_); }

private:
  win::BYTE saved_[256] = {};
};

TEST(BarCharSets, OnlyEightBitCharactersCanBeMembers) {
  TdxAnsiCharSet set;
  // The ampersand is 0x26, which makes U+0126 and U+1F926 the risky inputs: cut down to eight bits
  // both would become 0x26 and wrongly count as members. U+01E9 and U+20FF do the same for 0xE9
  // and 0xFF.
  set.set('&').set(0xE9).set(0xFF);
  const struct {
    char32_t ch;
    bool member;
  } cases[] = {
      {U'&', true},   {U'\u00E9', true},  {U'\u00FF', true},  {U'a', false}, {0, false},
      // Code points above 255 whose low byte is a member are still outside.
      {U'\u0126', false}, {U'\u01E9', false}, {U'\u20FF', false}, {U'\U0001F926', false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCharInSet(c.ch, set), c.member) << uint32_t(c.ch);
}

TEST(BarShortCuts, ShortCutFromKeyAndTheKeyState) {
  // Bit 29 of a key message's data tells whether Alt is held. Alt is therefore taken from the
  // message, while Shift and Ctrl come from the keyboard state.
  constexpr int32_t kAltBit = 1 << 29;
  // The modifiers are added to the key code: 0x2000 for Shift, 0x4000 for Ctrl and 0x8000 for Alt.
  // Ctrl and Alt with 0x53 give 0xC053, and Shift on top gives 0xE053. The row with ~kAltBit sets
  // every other bit and must still give the plain 0x0053.
  struct Case {
    uint8_t key;
    bool shift, ctrl;
    int32_t keyData;
    TShortCut want;
  } cases[] = {
      {0x53, false, true, kAltBit, 0xC053}, {0x53, false, false, 0, 0x0053}, {0x53, true, false, 0, 0x2053},
      {0x53, true, true, kAltBit, 0xE053},  {0x53, false, false, ~kAltBit, 0x0053},
      {0, true, true, kAltBit, 0},  // no key, no shortcut
  };
  for (const Case& c : cases) {
    KeyStateScope keys(c.shift, c.ctrl);
    EXPECT_EQ(ShortCutFromKey(c.key, c.keyData), c.want) << int(c.key) << " shift " << c.shift << " ctrl " << c.ctrl;
  }
  // The suffix brings its own leading space and brackets, so it can be appended to a hint as it
  // is; without a shortcut it adds nothing.
  EXPECT_EQ(ShortCutHintSuffix(TShortCut(scCtrl | 'S')), " (Ctrl+S)");
  EXPECT_EQ(ShortCutHintSuffix(0), "");
}

TEST(BarStrings, NamesOfEnumerationsAndSetsAndSectionDelimiters) {
  TTypeInfo colours;
  colours.Kind = tkEnumeration;
  colours.MinValue = 0;
  colours.MaxValue = 2;
  colours.EnumNames = {"cRed", "cGreen", "cBlue"};
  TTypeInfo colourSet;
  colourSet.Kind = tkSet;
  // A set has no names of its own, so the function has to go through CompType to the enumeration
  // to get them.
  colourSet.CompType = &colours;
  // The old entry shows that the array is replaced and not extended. A null type empties it as
  // well.
  std::vector<std::string> names{"stale"};
  EnumNamesToStringArray(&colours, names);
  EXPECT_EQ(names, (std::vector<std::string>{"cRed", "cGreen", "cBlue"}));
  names = {"stale"};
  SetTypeNamesToStringArray(&colourSet, names);
  EXPECT_EQ(names, (std::vector<std::string>{"cRed", "cGreen", "cBlue"}));
  EnumNamesToStringArray(nullptr, names);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(SectionDelimiter(true), "\\");
  EXPECT_EQ(SectionDelimiter(false), ".");
}

// ---------------------------------------------------------------- numbers

TEST(BarNumbers, HighestStateBelowFour) {
  // Only bits 0 to 3 count, and 255 means that none of them is set. 0x12 has bits 1 and 4; bit 4
  // is ignored, so the answer is 1. 0xF0 has only ignored bits and gives 255.
  struct Case {
    uint8_t set, want;
  } cases[] = {{0x00, 255}, {0x05, 2}, {0x01, 0}, {0x08, 3}, {0xFF, 3}, {0xF0, 255}, {0x12, 1}};
  for (const Case& c : cases) EXPECT_EQ(HighestStateBelowFour(c.set), c.want) << int(c.set);
}

// Plays a screen of another resolution for the length of a test.
class ScreenDpiScope {
public:
  explicit ScreenDpiScope(int dpi) { win::SetScreenLogPixels(dpi); }
  // Puts back the fixed value 96 and not the one found at the start, so such a scope must not be
  // nested inside another with a different resolution.
  ~ScreenDpiScope() { win::SetScreenLogPixels(96); }
};

TEST(BarNumbers, ScaleToScreenDpiRoundsHalvesToEven) {
  // The result is value times dpi divided by base: 13 * 120 / 96 is 16.25 and gives 16, and 100 *
  // 96 / 120 gives 80. With halves, 3 * 144 / 96 is 4.5 and goes to 4, while 5 * 144 / 96 is 7.5
  // and goes to 8. The sign makes no difference, so -4.5 goes to -4.
  struct Case {
    int32_t value, base, dpi, want;
  } cases[] = {
      {13, 96, 120, 16},  // 16.25
      {6, 96, 144, 9},    {3, 96, 144, 4},  // 4.5 goes to the even 4
      {5, 96, 144, 8},                      // 7.5 goes to the even 8
      {-3, 96, 144, -4},  {7, 96, 96, 7},   {100, 120, 96, 80},
      {13, 0, 120, 13},  // no base: the value as it is
  };
  for (const Case& c : cases) {
    ScreenDpiScope dpi(c.dpi);
    // Checks that the simulated resolution has reached the Screen object; otherwise the expected
    // values would be compared at the wrong scale.
    ASSERT_EQ(Screen->PixelsPerInch(), c.dpi);
    EXPECT_EQ(ScaleToScreenDpi(c.value, c.base), c.want) << c.value << " from " << c.base << " at " << c.dpi;
  }
}

TEST(BarNumbers, SmallHelpers) {
  int32_t width = 5;
  // The width is changed in place and can only grow: 5 is raised to 8, and a smaller minimum of 3
  // then leaves the 8 alone.
  EnsureMinWidth(width, 8);
  EXPECT_EQ(width, 8);
  EnsureMinWidth(width, 3);
  EXPECT_EQ(width, 8);
  EXPECT_EQ(BooleanToItemVisible(true), ivAlways);
  EXPECT_EQ(BooleanToItemVisible(false), ivNever);
  auto owned = std::make_unique<TObject>();
  FreeAndClearField(owned);
  EXPECT_EQ(owned, nullptr);
}

// ---------------------------------------------------------------- keyboard navigation and key tips

// The helpers' list as the navigation controller hands it over.
struct HelperList {
  explicit HelperList(std::vector<TFakeNavHelper*> helpers) {
    // The pointer is converted to the interface before it goes into the list, because the
    // interface part of an object need not start at the object's own address and the reader takes
    // the entry as an interface pointer.
    for (TFakeNavHelper* h : helpers) list.Add(static_cast<IdxBarAccessibilityHelper*>(h));
  }
  TList list;
};

std::string NameOf(IdxBarAccessibilityHelper* h) {
  // The cast back is valid only because the helpers handed to this function are all TFakeNavHelper
  // objects.
  return h ? static_cast<TFakeNavHelper*>(h)->Name() : std::string("none");
}

TEST(BarNavigation, NearestInEachDirection) {
  // The source sits at (100, 100)-(120, 120); its centre is (110, 110).
  TFakeNavHelper source("source", {100, 100, 120, 120});
  TFakeNavHelper rightLow("rightLow", {130, 130, 150, 150});    // gap 10, 45 degrees off
  TFakeNavHelper rightLevel("rightLevel", {130, 95, 150, 115});  // gap 10, about 14 degrees off
  TFakeNavHelper rightFar("rightFar", {200, 100, 220, 120});     // gap 80, level
  TFakeNavHelper overlapping("overlapping", {115, 100, 135, 120});  // gap -5 to the right, -15 to the left
  TFakeNavHelper above("above", {100, 60, 120, 80});              // gap 20 upwards
  TFakeNavHelper aboveNear("aboveNear", {150, 85, 170, 95});      // gap 5 upwards, far off the axis
  TFakeNavHelper mirroredUp("mirroredUp", {130, 80, 150, 100});   // gap 10, 45 degrees up
  // The gap runs from the source's edge to the facing edge of the candidate. To the right,
  // rightFar has 200 - 120 = 80 and rightLevel 130 - 120 = 10, so rightLevel wins. Upwards, above
  // has 100 - 80 = 20 and aboveNear 100 - 95 = 5, so aboveNear wins although it stands far to the
  // side. The overlapping one has 115 - 120 = -5 to the right, and a negative gap rules it out.
  struct Case {
    const char* what;
    std::vector<TFakeNavHelper*> list;
    int32_t direction;
    const char* want;
  } cases[] = {
      {"equal gaps: the smaller angle wins, wherever it stands", {&rightLow, &rightLevel, &rightFar}, dxNavRight,
       "rightLevel"},
      {"equal gaps and equal angles: the first stays", {&mirroredUp, &rightLow}, dxNavRight, "mirroredUp"},
      {"a smaller gap wins over a better angle", {&rightFar, &rightLevel}, dxNavRight, "rightLevel"},
      {"an overlapping candidate is never taken", {&overlapping}, dxNavRight, "none"},
      {"an overlapping candidate is passed over", {&overlapping, &rightFar}, dxNavRight, "rightFar"},
      {"the gap alone decides upwards", {&above, &aboveNear}, dxNavUp, "aboveNear"},
      {"nothing lies below", {&above, &rightLevel}, dxNavDown, "none"},
      {"nothing lies to the left", {&rightLevel, &overlapping}, dxNavLeft, "none"},
      {"direction 4 asks for nothing spatial", {&rightLevel}, 4, "none"},
      {"direction 5 asks for nothing spatial", {&rightLevel}, 5, "none"},
  };
  for (const Case& c : cases) {
    HelperList list(c.list);
    EXPECT_EQ(NameOf(FindNearestInDirection(&source, &list.list, c.direction, false)), c.want) << c.what;
  }
  HelperList list({&rightLevel});
  EXPECT_EQ(FindNearestInDirection(nullptr, &list.list, dxNavRight, true), nullptr);
  EXPECT_EQ(FindNearestInDirection(&source, nullptr, dxNavRight, true), nullptr);
  list.list.Add(nullptr);  // a hole in the list is skipped
  EXPECT_EQ(NameOf(FindNearestInDirection(&source, &list.list, dxNavRight, false)), "rightLevel");
}

TEST(BarNavigation, WrappingComesRoundFromTheFarSide) {
  // One row of three buttons and one button on the row below.
  TFakeNavHelper first("first", {0, 0, 20, 20}), second("second", {30, 0, 50, 20}), third("third", {60, 0, 80, 20});
  TFakeNavHelper below("below", {30, 40, 50, 60});
  // The button of the lower row is in the list too and must not be picked when the search wraps.
  // Going left from the first button leads to the third, whose right edge at 80 is the farthest,
  // and not to the lower one, which ends at 50.
  HelperList row({&first, &second, &third, &below});
  struct Case {
    TFakeNavHelper* from;
    int32_t direction;
    bool wrap;
    const char* want;
  } cases[] = {
      {&first, dxNavLeft, false, "none"},  {&first, dxNavLeft, true, "third"},
      {&third, dxNavRight, false, "none"}, {&third, dxNavRight, true, "first"},
      {&second, dxNavLeft, true, "first"},  // something lies that way: no wrapping
      {&first, dxNavUp, true, "none"},      // only left and right wrap
      {&below, dxNavDown, true, "none"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameOf(FindNearestInDirection(c.from, &row.list, c.direction, c.wrap)), c.want)
        << c.from->Name() << " direction " << c.direction << " wrap " << c.wrap;
}

TEST(BarNavigation, KeyTipScopesAndHelperNotices) {
  TLog log;
  // The helpers write to one shared log, so the comparison at the end also proves that the scope
  // lookups told no helper anything.
  TFakeNavHelper top("top", {}, &log), container("container", {}, &log), group("group", {}, &log),
      button("button", {}, &log), barHelper("bar", {}, &log);
  container.KeyTipContainer = true;
  // Builds the chain button, group, container, top. The search from the button passes the group,
  // which is no container, and stops at the container before it gets to the top.
  container.KeyTipParent = &top;
  group.KeyTipParent = &container;
  button.KeyTipParent = &group;
  IdxBarAccessibilityHelper* scope = &button;
  FindKeyTipScopeHelper(&button, scope);
  EXPECT_EQ(NameOf(scope), "container");
  // The variable still holds the container from the call before, so null here shows that the
  // result is overwritten even when nothing is found.
  FindKeyTipScopeHelper(&top, scope);  // no key-tip parent
  EXPECT_EQ(scope, nullptr);
  FindKeyTipScopeHelper(nullptr, scope);
  EXPECT_EQ(scope, nullptr);
  container.KeyTipContainer = false;  // no container: the top of the chain
  FindKeyTipScopeHelper(&button, scope);
  EXPECT_EQ(NameOf(scope), "top");
  // The parents now run from top to group to container and back to top. No end is defined in such
  // a ring, so the test asks only that the search returns with some helper.
  top.KeyTipParent = &group;  // a cycle of parents still ends
  FindKeyTipScopeHelper(&button, scope);
  EXPECT_NE(scope, nullptr);

  // The escape is expected at the bar helper of the group and not at the group itself, which is
  // why the log names the bar.
  group.BarHelper = &barHelper;
  EscapeFromKeyTipScope(&group);
  EscapeFromKeyTipScope(nullptr);
  // The helper is told that its owner is destroyed, and the variable is cleared at the same time,
  // so a repeated call adds no second entry to the log.
  IdxBarAccessibilityHelper* held = &button;
  DetachAccessibilityHelper(held);
  EXPECT_EQ(held, nullptr);
  DetachAccessibilityHelper(held);  // nothing held: nothing told
  EXPECT_EQ(log, (TLog{"bar escape", "button owner destroyed"}));
}

// A component that is a navigation element, a links owner and a selectable element at once.
class TSelectableThing : public TComponent, public IdxBarSelectableItem {
public:
  TSelectableThing() : TComponent(nullptr) {}
  bool CanBeDeleted(bool) override { return true; }
  TdxBarManager* GetBarManager() override { return nullptr; }
  // The way back from the interface to the object, which is what InstanceOfSelectableItem is
  // expected to return.
  TPersistent* ImplementingObject() override { return this; }
  void DeleteIfAllowed(IdxBarSelectableItem*&, bool) override {}
  void CopyActionSetting(TdxBarCustomizationAction) override {}
  void CollectOwners(TdxObjectList*) override {}
  void NextSelectable(IdxBarSelectableItem*& AElement) override { AElement = nullptr; }
  TPersistent* SelectableParentObject() override { return nullptr; }
  int32_t GetDesignSelectionState() override { return 0; }
  TdxBarCustomizationActions ElementActions() override { return {}; }
  bool IsComplexElement() override { return false; }
  bool IsDesignSelected() override { return false; }
  void DesignSelect(int32_t) override {}
  bool SelectOwnParent() override { return false; }
  void RefreshSelectionMark() override {}
};

TEST(BarNavigation, InterfaceQueriesAnswerNullForObjectsWithout) {
  TSelectableThing thing;
  TComponent plain(nullptr);
  IdxBarSelectableItem* item = nullptr;
  EXPECT_TRUE(SupportsSelectableItem(&thing));
  EXPECT_FALSE(SupportsSelectableItem(&plain));
  EXPECT_FALSE(SupportsSelectableItem(nullptr));
  EXPECT_TRUE(QuerySelectable(&thing, item));
  EXPECT_EQ(InstanceOfSelectableItem(item), &thing);
  // The variable still holds the element of the earlier query. A failed query must set it to null
  // and not leave the old one standing.
  EXPECT_FALSE(QuerySelectable(&plain, item));
  EXPECT_EQ(item, nullptr);
  QuerySelectableItem(&thing, item);
  EXPECT_NE(item, nullptr);
  QuerySelectableItem(nullptr, item);
  EXPECT_EQ(item, nullptr);
  EXPECT_EQ(InstanceOfSelectableItem(nullptr), nullptr);
  TFakeNavHelper stale("stale", {});
  // Starts from a helper that has nothing to do with the object asked, so the null afterwards
  // shows that the query really wrote its result.
  IdxBarAccessibilityHelper* helper = &stale;
  QueryBarAccessibilityHelper(&thing, helper);
  EXPECT_EQ(helper, nullptr);
  IdxBarLinksOwner* owner = nullptr;
  QueryLinksOwner(&plain, owner);
  EXPECT_EQ(owner, nullptr);

  TSelectableThing second;
  TdxObjectList list;
  // Unselectable entries stand at the start, in the middle as a null, and at the end, and one
  // object is in the list twice. All of them must go while the two selectable ones keep their
  // order.
  list.Add(&plain);
  list.Add(&thing);
  list.Add(nullptr);
  list.Add(&second);
  list.Add(&plain);
  RemoveUnselectableItems(&list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0), &thing);
  EXPECT_EQ(list.Items(1), &second);
  RemoveUnselectableItems(nullptr);
}

TEST_F(BarRoutinesTest, RootAccessibleOfAWindowIsItsMainMenuHelper) {
  IdxBarAccessibilityHelper* helper = nullptr;
  form_->HandleNeeded();
  RootAccessibleOfWindow(form_->Handle(), helper);
  EXPECT_EQ(helper, nullptr);  // no manager
  TdxBarManager manager(form_.get());
  // The argument makes this bar the main menu, the one whose window the lookup goes to.
  TdxBar* menu = manager.AddBar(true);
  RootAccessibleOfWindow(form_->Handle(), helper);
  ASSERT_NE(menu->GetControl(), nullptr);
  EXPECT_EQ(helper, menu->GetControl()->GetIAccessibilityHelper());  // the main menu's own window
  menu->SetVisible(false);
  RootAccessibleOfWindow(form_->Handle(), helper);
  EXPECT_EQ(helper, nullptr);  // the main menu shows no window
  TChainBar window(&manager, false);
  TFakeNavHelper menuHelper("menu", {});
  window.Helper = &menuHelper;
  // Puts the test's own window in the place of the bar's, so the expected helper is one the test
  // has chosen. The assertion after it makes sure the manager sees the same window.
  menu->SetControl(&window);
  ASSERT_EQ(manager.GetMainMenuBarControl(), &window);
  RootAccessibleOfWindow(form_->Handle(), helper);
  EXPECT_EQ(helper, &menuHelper);
  RootAccessibleOfWindow(nullptr, helper);
  EXPECT_EQ(helper, nullptr);
  // The window is a local variable and is destroyed before the manager, so the bar has to forget
  // it first.
  menu->SetControl(nullptr);
}

TEST(BarKeys, KeyTipTextKeys) {
  // Letters, digits and the period key count as text for a key tip, while space, Enter, Escape,
  // function and modifier keys do not.
  struct Case {
    win::WORD key;
    bool want;
  } cases[] = {
      {'A', true},           {'7', true},         {win::VK_OEM_PERIOD, true}, {win::VK_SPACE, false},
      {win::VK_RETURN, false}, {win::VK_ESCAPE, false}, {win::VK_F1, false},   {win::VK_SHIFT, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsKeyTipTextKey(c.key), c.want) << int(c.key);
}

// ---------------------------------------------------------------- input and the queue

// Counts what reaches it and never validates its paints (the pump must still end).
struct QueueProbe {
  // Static because a window procedure is a plain function without an object. The contents
  // therefore outlast a test, and SetUp has to clear them.
  static inline std::vector<win::UINT> seen;
  static win::LRESULT Proc(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    if (msg == win::WM_PAINT || (msg >= win::WM_MOUSEFIRST && msg <= win::WM_MOUSEWHEEL) || msg == win::WM_KEYDOWN) {
      seen.push_back(msg);
      // Returns without the default handling, so a paint leaves the window's update region as it
      // was and the system goes on reporting a paint as due.
      return 0;
    }
    return win::DefWindowProc(hwnd, msg, wp, lp);
  }
};

class BarQueueTest : public BarRoutinesTest {
protected:
  void SetUp() override {
    BarRoutinesTest::SetUp();
    Pump();
    win::WNDCLASS wc;
    wc.lpfnWndProc = QueueProbe::Proc;
    wc.lpszClassName = "BarRoutinesQueueProbe";
    // The class outlives the window, so in later tests this call fails and its result is not
    // looked at; the check on the created window is the one that counts.
    win::RegisterClass(&wc);
    wnd_ = win::CreateWindowEx(0, wc.lpszClassName, "", win::WS_POPUP, 0, 0, 20, 20, nullptr, nullptr, nullptr,
                               nullptr);
    ASSERT_NE(wnd_, nullptr);
    QueueProbe::seen.clear();
  }
  void TearDown() override {
    win::DestroyWindow(wnd_);
    BarRoutinesTest::TearDown();
  }
  // Takes every message left for the window out of the queue, in order.
  std::vector<win::UINT> Drain() {
    std::vector<win::UINT> left;
    // The messages are removed without being dispatched, so draining leaves QueueProbe::seen
    // unchanged.
    win::MSG m{};
    while (win::PeekMessage(&m, wnd_, 0, 0, win::PM_REMOVE)) left.push_back(m.message);
    return left;
  }
  win::HWND wnd_ = nullptr;
};

TEST_F(BarQueueTest, MouseMessagesAreDispatchedAndOthersStay) {
  win::PostMessage(wnd_, win::WM_KEYDOWN, 'A', 0);
  win::PostMessage(wnd_, win::WM_MOUSEMOVE, 0, 0);
  win::PostMessage(wnd_, win::WM_LBUTTONDOWN, 0, 0);
  win::PostMessage(wnd_, win::WM_MOUSEWHEEL, 0, 0);
  win::PostMessage(wnd_, win::WM_CHAR, 'a', 0);
  // Of the five posted messages the three mouse ones are dispatched in their order. The probe
  // would have recorded the key press too, so its absence from the list shows that it was left in
  // the queue.
  DispatchPendingMouseMessages();
  EXPECT_EQ(QueueProbe::seen, (std::vector<win::UINT>{win::WM_MOUSEMOVE, win::WM_LBUTTONDOWN, win::WM_MOUSEWHEEL}));
  // The first call removes the waiting character and reports it, the second finds none. The key
  // press survives both, as the drain after it shows.
  EXPECT_TRUE(DiscardPendingChars(wnd_));
  EXPECT_FALSE(DiscardPendingChars(wnd_));
  EXPECT_EQ(Drain(), (std::vector<win::UINT>{win::WM_KEYDOWN}));
}

TEST_F(BarQueueTest, AQuitMetOnTheWayIsPostedAgain) {
  win::PostMessage(wnd_, win::WM_MOUSEMOVE, 0, 0);
  // PeekMessage hands out a quit request whatever message range it is asked for, so a pump can
  // pick it up by accident. If it were not posted again, the main loop would never learn that it
  // has to end.
  win::PostQuitMessage(7);
  DispatchPendingMouseMessages();
  win::MSG m{};
  ASSERT_TRUE(win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(m.message, win::UINT(win::WM_QUIT));
  // The exit code has to survive the reposting too, not only the message.
  EXPECT_EQ(m.wParam, 7u);
  win::PostQuitMessage(3);
  DispatchPendingPaints();
  ASSERT_TRUE(win::PeekMessage(&m, nullptr, 0, 0, win::PM_REMOVE));
  EXPECT_EQ(m.message, win::UINT(win::WM_QUIT));
  EXPECT_EQ(m.wParam, 3u);
  // Clears whatever the pumps left behind for the window; the test makes no statement about the
  // mouse move.
  Drain();
}

TEST_F(BarQueueTest, PaintsAreDispatchedOnceEvenWhenNotValidated) {
  win::ShowWindow(wnd_, win::SW_SHOWNOACTIVATE);
  // Showing the window may already have caused a paint, which would spoil the count that follows.
  QueueProbe::seen.clear();
  win::InvalidateRect(wnd_, nullptr, false);
  win::PostMessage(wnd_, win::WM_MOUSEMOVE, 0, 0);
  // The probe does not validate its window, so a loop that runs until no paint is due would not
  // end. One recorded paint shows that the window was served once and then left alone.
  DispatchPendingPaints();
  EXPECT_EQ(QueueProbe::seen, (std::vector<win::UINT>{win::WM_PAINT}));
  // Needed before the drain: PM_REMOVE does not take a paint out of the queue while the window has
  // an update region, so the loop in Drain would go on for ever.
  win::ValidateRect(wnd_, nullptr);
  EXPECT_EQ(Drain(), (std::vector<win::UINT>{win::WM_MOUSEMOVE}));
}

TEST(BarSounds, MenuSoundsAreRequestedAndStopStartsNone) {
  std::vector<std::pair<std::string, win::DWORD>> requests;
  // Catches the requests in place of real playback, in the order they are made.
  win::SetSoundHook([&](const std::string& sound, win::DWORD flags) { requests.emplace_back(sound, flags); });
  constexpr win::DWORD kFlags = win::SND_ALIAS | win::SND_ASYNC | win::SND_NODEFAULT | win::SND_NOWAIT;
  PlayMenuSound(dxMenuSoundPopup);
  PlayMenuSound(dxMenuSoundCommand);
  PlayMenuSound(dxMenuSoundStop);
  StopMenuSound();
  PlayMenuSound(9);  // no such sound: stops only
  // The hook writes to a local vector, so it is taken out before that vector is destroyed.
  win::SetSoundHook(nullptr);
  // Five calls lead to exactly five requests, so no call makes an extra one, and the unknown
  // number 9 asks for the same as a stop.
  const std::vector<std::pair<std::string, win::DWORD>> want{
      {"MenuPopup", kFlags}, {"MenuCommand", kFlags}, {"", kFlags}, {"", kFlags}, {"", kFlags}};
  EXPECT_EQ(requests, want);
}

TEST_F(BarRoutinesTest, MouseButtonsFollowTheSwapSetting) {
  backend_->MouseDown(0, 5, 5);  // the physical left button
  EXPECT_TRUE(IsMouseButtonDown(win::VK_LBUTTON, win::VK_RBUTTON));
  EXPECT_TRUE(IsPrimaryButtonDown());
  EXPECT_FALSE(IsSecondaryButtonDown());
  // The physical button stays held while the setting changes, so the two answers trade places
  // without any new input.
  win::SetSwapButtonMetric(true);
  EXPECT_FALSE(IsPrimaryButtonDown());  // the primary button is now the right one
  EXPECT_TRUE(IsSecondaryButtonDown());
  win::SetSwapButtonMetric(false);
  backend_->MouseUp(0, 5, 5);
  EXPECT_FALSE(IsPrimaryButtonDown());
  Pump();
}

TEST_F(BarRoutinesTest, ApplicationFocusNeedsActivationAndAnActiveWindow) {
  TForm* shown = MakeForm({0, 0, 50, 50});
  win::SetActiveWindow(shown->Handle());
  // A reference to the shared flags, so the assignments below act on what ApplicationHasFocus
  // reads. The copy taken next is written back at the end.
  TdxBarAppActivation& a = dxBarAppActivation();
  const TdxBarAppActivation saved = a;
  // Only this combination gives the focus; setting the second flag or clearing the first takes it
  // away. Even then an active window is required, as the last check shows.
  a = {true, false};
  EXPECT_TRUE(ApplicationHasFocus());
  a = {true, true};
  EXPECT_FALSE(ApplicationHasFocus());
  a = {false, false};
  EXPECT_FALSE(ApplicationHasFocus());
  a = {true, false};
  win::SetActiveWindow(nullptr);
  if (!win::GetActiveWindow()) {
    EXPECT_FALSE(ApplicationHasFocus());
  }
  a = saved;
}

TEST_F(BarRoutinesTest, MessageBoxesCarryTheApplicationTitle) {
  const std::string savedTitle = Application->Title();
  Application->SetTitle("Duplexion test");
  std::vector<std::string> shown;
  // The hook answers in place of a user. Returning IDNO also lets the test see that the choice is
  // passed back to the caller.
  win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
    shown.push_back(caption + "|" + text + "|" + std::to_string(type));
    return win::IDNO;
  });
  EXPECT_EQ(ShowBarMessageBox("Reset the toolbar?", win::MB_YESNO | win::MB_ICONQUESTION), win::IDNO);
  Application->SetTitle(savedTitle);
  EXPECT_EQ(shown, (std::vector<std::string>{"Duplexion test|Reset the toolbar?|" +
                                             std::to_string(win::MB_YESNO | win::MB_ICONQUESTION)}));
}

TEST_F(BarRoutinesTest, WorkAreaOfTheMonitorNearestThePoint) {
  // Each entry pairs a monitor's full area with its work area. The two differ on both screens, so
  // an answer taken from the wrong rectangle or the wrong monitor is noticed.
  backend_->SetMonitors({{{0, 0, 512, 768}, {0, 0, 512, 740}}, {{512, 0, 1024, 768}, {540, 20, 1024, 768}}});
  struct Case {
    TPoint at;
    TRect want;
  } cases[] = {
      {{100, 100}, {0, 0, 512, 740}},
      {{900, 100}, {540, 20, 1024, 768}},
      {{5000, 100}, {540, 20, 1024, 768}},  // off every screen: the nearest monitor
  };
  for (const Case& c : cases) {
    // Starts with values that match no work area, so a call that left the rectangle untouched
    // would fail.
    TRect r{-1, -1, -1, -1};
    WorkAreaAtPoint(c.at, r);
    EXPECT_EQ(r, c.want) << c.at.X;
  }
}

// ---------------------------------------------------------------- singletons

TEST_F(BarRoutinesTest, SharedSingletonsAndPopupMenus) {
  TdxBarFlatPainter* painter = SharedFlatPainter();
  ASSERT_NE(painter, nullptr);
  EXPECT_EQ(SharedFlatPainter(), painter);
  EXPECT_FALSE(IsBarUnitFinalizing());
  EXPECT_EQ(ScreenColorDepth(), 32);

  EXPECT_FALSE(AnyPopupMenuShowing());
  // Lets the test choose whether the menu counts as showing, without opening one.
  struct TShowingMenu : TdxBarPopupMenu {
    using TdxBarPopupMenu::TdxBarPopupMenu;
    bool IsShowing() override { return Showing; }
    bool Showing = false;
  };
  TdxBarManager manager(form_.get());
  auto* menu = new TShowingMenu(form_.get());
  menu->SetBarManager(&manager);
  // A menu that exists but is not showing must not count.
  EXPECT_FALSE(AnyPopupMenuShowing());
  menu->Showing = true;
  EXPECT_TRUE(AnyPopupMenuShowing());
  // The menu belongs to the form and outlives this test body, so it stops reporting itself as
  // showing before the manager goes.
  menu->Showing = false;
}

// ---------------------------------------------------------------- shut-down

TEST(BarRoutinesDeathTest, NoSingletonIsMadeOnceTheToolbarUnitStopped) {
  // In this style the child process starts the test program anew and runs only this test. Stopping
  // the toolbar unit there leaves it working for the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells which stage failed: 1 for the state before the stop, 2 for the state right
  // after it, 4 for the state after a late registration. They add up, so 6 means that both checks
  // after the stop failed.
  EXPECT_EXIT(
      {
        const bool before = SharedFlatPainter() != nullptr && ItemClassRegistry() != nullptr && !IsBarUnitFinalizing();
        dxStopBars();
        const bool after = IsBarUnitFinalizing() && SharedFlatPainter() == nullptr && ItemClassRegistry() == nullptr;
        RegisterBarItemClass(TdxBarItem::StaticClass(), TdxBarItemControl::StaticClass(), true);  // ignored
        const bool still = SharedFlatPainter() == nullptr && ItemClassRegistry() == nullptr;
        std::exit((before ? 0 : 1) | (after ? 0 : 2) | (still ? 0 : 4));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
