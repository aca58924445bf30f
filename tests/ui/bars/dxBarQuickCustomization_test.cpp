// Quick customization: the window a toolbar's mark drops through the design
// controller, its hit test and right click, its close timer, and the check
// list of the toolbar's buttons.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/win/backend.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace bartest {
namespace {

class QuickCustomizationTest : public ToolbarFormTest {
protected:
  // The manager slots are shared by the whole program, so they are saved before one is replaced.
  // The empty SwitchCustomizationForm keeps a test from bringing up the customization form.
  void SetUp() override {
    ToolbarFormTest::SetUp();
    // The library's own item controls: the quick window sizes itself from them.
    SetdxBarCreateItemControlProc(installedMaker);
    c = DesignControllerInstance();
    ASSERT_NE(c, nullptr);
    saved_ = dxBarManagerSlots();
    dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager*, bool) {};
  }
  // An open quick window is closed through the mark of its toolbar while toolbar and manager still
  // exist. The slots are put back before the base class takes down the form.
  void TearDown() override {
    if (auto* quick = c->QuickControl())
      if (auto* parent = dynamic_cast<TdxBarControl*>(quick->GetParentBarControl())) parent->SetMarkState(0);
    c->ClearInternalItems();
    dxBarManagerSlots() = saved_;
    ToolbarFormTest::TearDown();
  }
  // The form owns the button, so tests do not free it. The name doubles as the caption and has to
  // be unique within the form.
  TdxBarButton* Button(const std::string& AName) {
    auto* b = new TdxBarButton(form);
    b->SetName(AName);
    b->SetBarManager(manager);
    b->SetCaption(AName);
    return b;
  }
  // A docked toolbar of buttons with its mark showing.
  TdxBarControl* Toolbar(TdxBar* ABar, TdxBarControl* AWindow = nullptr) {
    // A test may pass a window of its own class, which is then only placed; otherwise the fixture
    // makes one. Both end up docked at the top, 300 by 30, and the positions are calculated before
    // the window is shown.
    TdxBarControl* w = AWindow ? Place(AWindow, ABar, dsTop, 300, 30) : WindowFor(ABar, dsTop, 300, 30);
    w->CalcItemPositions();
    w->SetVisible(true);
    Pump();
    return w;
  }
  // Mark state 2 drops the window and state 0 takes it away again. The result is null when no
  // quick window came up, so callers assert on it first.
  TdxBarQuickControl* OpenQuick(TdxBarControl* AToolbar) {
    AToolbar->SetMarkState(2);
    Pump();
    return dynamic_cast<TdxBarQuickControl*>(c->QuickControl());
  }
  // The "&Add or Remove Buttons" entry of the quick window, opened.
  TdxBarQuickAccessItem* AddOrRemove(TdxBarQuickControl* AQuick) {
    // The entry is looked up by its class, not by position. DoPopup runs before the return,
    // because callers go straight on to the item's links. Null means that the window has no links
    // or no such entry.
    TdxBarItemLinks* links = AQuick->ItemLinks();
    for (int32_t i = 0; links && i < links->Count(); ++i)
      if (auto* item = dynamic_cast<TdxBarQuickAccessItem*>(links->GetItem(i)->GetItem())) {
        item->DoPopup();
        return item;
      }
    return nullptr;
  }

  TdxBarDesignController* c = nullptr;
  TdxBarManagerSlots saved_;
};

TEST_F(QuickCustomizationTest, TheMarkOpensTheQuickWindowOfTheDesignController) {
  TdxBar* bar = NewBar({});
  for (const char* name : {"A", "B", "C"}) bar->GetItemLinks()->Add()->SetItem(Button(name));
  TdxBarControl* w = Toolbar(bar);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->GetParentBarControl(), w);
  // The mark's screen rectangle is what the window is placed against, so it has to be handed over
  // unchanged as the owner rectangle.
  EXPECT_EQ(quick->OwnerRect(), w->GetMarkScreenRect());
  EXPECT_TRUE(win::IsWindowVisible(quick->Handle()));
  w->SetMarkState(0);
  EXPECT_EQ(c->QuickControl(), nullptr);
}

// A toolbar that names a quick window class of its own.
class TOwnQuickControl : public TdxBarQuickControl {
  // The window is made from a class reference, not by a direct constructor call. The factory gives
  // this class its own way to be created, and casts the general owner back to the manager that the
  // constructor takes.
  DX_CLASS_WITH_FACTORY(TOwnQuickControl, TdxBarQuickControl, [](TObject* AOwner) -> TObject* {
    return new TOwnQuickControl(dynamic_cast<TdxBarManager*>(AOwner));
  })
public:
  using TdxBarQuickControl::TdxBarQuickControl;
};
class TToolbarWithOwnQuick : public TdxBarControl {
public:
  using TdxBarControl::TdxBarControl;
  // This override is the only difference from a plain toolbar, so the window class in the test
  // below can only come from here.
  TClass GetQuickControlClass() override { return TOwnQuickControl::StaticClass(); }
};

TEST_F(QuickCustomizationTest, TheMarkDropsTheWindowClassItsToolbarNames) {
  TdxBar* bar = NewBar({});
  for (const char* name : {"A", "B"}) bar->GetItemLinks()->Add()->SetItem(Button(name));
  auto* own = new TToolbarWithOwnQuick(manager);
  // This window is made by hand, so it must be tied to the bar and to its links before Toolbar
  // places it and calculates the items.
  own->SetBar(bar);
  own->SetItemLinks(bar->GetItemLinks());
  TdxBarControl* w = Toolbar(bar, own);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  // The exact class is compared. The cast in OpenQuick also accepts the base class and would not
  // notice if the override were ignored.
  EXPECT_EQ(quick->ClassType(), TOwnQuickControl::StaticClass());
  EXPECT_EQ(quick->GetParentBarControl(), w);
  w->SetMarkState(0);
  EXPECT_EQ(c->QuickControl(), nullptr);
  // A plain toolbar names the library's own class.
  EXPECT_EQ(WindowFor(NewBar({}), dsTop)->GetQuickControlClass(), TdxBarQuickControl::StaticClass());
}

TEST_F(QuickCustomizationTest, OnlyTheClientIsHitSoTheWindowIsNeitherMovedNorSized) {
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBarQuickControl* quick = OpenQuick(Toolbar(bar));
  ASSERT_NE(quick, nullptr);
  // WM_NCHITTEST takes screen coordinates, so both the bounds and the client point are in screen
  // space. Right and Bottom lie just outside the window, which is why the last corner row
  // subtracts 1.
  const TRect bounds = quick->GetScreenBounds();
  const TPoint client = quick->ClientToScreen(TPoint(quick->ClientWidth() / 2, quick->ClientHeight() / 2));
  struct Row {
    const char* what;
    TPoint at;
    win::LRESULT hit;
  } rows[] = {
      {"client", client, win::HTCLIENT},
      {"top-left corner", TPoint(bounds.Left, bounds.Top), win::HTBORDER},
      {"bottom-right corner", TPoint(bounds.Right - 1, bounds.Bottom - 1), win::HTBORDER},
      {"left edge", TPoint(bounds.Left, client.Y), win::HTBORDER},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(win::SendMessage(quick->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(r.at.X, r.at.Y)), r.hit);
  }
}

TEST_F(QuickCustomizationTest, ARightClickOpensNothing) {
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBarQuickControl* quick = OpenQuick(Toolbar(bar));
  ASSERT_NE(quick, nullptr);
  int popups = 0;
  // The event would fire if the right click were taken for a request for the toolbar list. The
  // count must stay 0, no customization popup may appear, and the quick window must stay open.
  manager->OnShowToolbarsPopup = [&](TdxBarManager*, TdxBarItemLinks*) { ++popups; };
  win::SendMessage(quick->Handle(), win::WM_RBUTTONDOWN, win::MK_RBUTTON, win::MAKELPARAM(5, 5));
  win::SendMessage(quick->Handle(), win::WM_RBUTTONUP, 0, win::MAKELPARAM(5, 5));
  Pump();
  EXPECT_EQ(popups, 0);
  EXPECT_EQ(c->CustomizationPopup(), nullptr);
  EXPECT_EQ(c->QuickControl(), quick);
  // The handler refers to the local counter, so it is removed before that counter goes out of
  // scope.
  manager->OnShowToolbarsPopup = nullptr;
}

TEST_F(QuickCustomizationTest, TheCloseTimerClosesOnlyWhenTheSelectionStaysElsewhere) {
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBar* other = NewBar({});
  other->GetItemLinks()->Add()->SetItem(Button("B"));
  TdxBarControl* w = Toolbar(bar);
  TdxBarControl* otherWindow = Toolbar(other);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  // The selection needs a real item control outside the quick window; the other toolbar has one
  // because Toolbar has already laid it out.
  TdxBarItemControl* elsewhere = other->GetItemLinks()->GetItem(0)->Control();
  ASSERT_NE(elsewhere, nullptr);
  ASSERT_GT(quick->ItemLinks()->Count(), 0);
  TdxBarItemControl* inside = quick->ItemLinks()->GetItem(0)->Control();
  ASSERT_NE(inside, nullptr);
  // Leaving and coming back before the timer fires keeps the window.
  c->StartQuickControlClosingTimer();
  EXPECT_TRUE(quick->CloseTimer()->Enabled());
  manager->StoreSelectedItemControl(inside);
  // The tick is called directly, so the test does not wait for real time. With the selection back
  // inside, it only stops the timer and the window stays.
  quick->CloseTimerTick();
  EXPECT_FALSE(quick->CloseTimer()->Enabled());
  EXPECT_EQ(c->QuickControl(), quick);
  // Staying on the other toolbar closes it.
  c->StartQuickControlClosingTimer();
  manager->StoreSelectedItemControl(elsewhere);
  // Now the selection is on the other toolbar, so the same tick closes the window. Do not use
  // quick after this point. The mark must return to 0 as well, or the toolbar would still look
  // dropped down.
  quick->CloseTimerTick();
  EXPECT_EQ(c->QuickControl(), nullptr);
  EXPECT_EQ(w->GetMarkState(), 0);
  // The manager should not keep a selected control into the teardown, where the toolbars go away.
  manager->StoreSelectedItemControl(nullptr);
  (void)otherWindow;
}

TEST_F(QuickCustomizationTest, TheCheckListTogglesButtonsAndListsHiddenOnes) {
  TdxBar* bar = NewBar({});
  std::vector<TdxBarItemLink*> links;
  for (const char* name : {"A", "B", "C"}) {
    links.push_back(bar->GetItemLinks()->Add());
    links.back()->SetItem(Button(name));
  }
  // B is hidden before the toolbar is shown, so the list has to come from the bar's links and not
  // from the buttons that are visible.
  links[1]->SetVisible(false);
  TdxBarControl* w = Toolbar(bar);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  TdxBarQuickAccessItem* access = AddOrRemove(quick);
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->Caption(), GetResourceString(dxSBAR_ADDREMOVEBUTTONS));
  TdxBarItemLinks* list = access->ItemLinks();
  ASSERT_GE(list->Count(), 3);
  // A list window made by hand, so that item controls can be created and questioned without
  // opening the real submenu.
  auto* menu = new TdxBarQuickAccessSubControl(manager);
  menu->SetItemLinks(list);
  std::vector<std::unique_ptr<TdxBarQuickCustItemControl>> controls;
  for (int32_t i = 0; i < 3; ++i) {
    TdxBarItemLink* entry = list->GetItem(i);
    // The first three entries follow the order of the bar, and Data leads from each entry back to
    // the toolbar link that it switches on or off.
    EXPECT_EQ(entry->Data, links[size_t(i)]);
    controls.push_back(std::make_unique<TdxBarQuickCustItemControl>(menu, entry));
    EXPECT_EQ(controls.back()->GetCaption(), links[size_t(i)]->GetCaption());
  }
  EXPECT_TRUE(controls[0]->IsChecked());
  EXPECT_FALSE(controls[1]->IsChecked()) << "a hidden button is listed unchecked";
  // Ticking an entry off hides its button at once.
  list->GetItem(0)->GetItem()->ClickItemLink = list->GetItem(0);
  list->GetItem(0)->GetItem()->Click();
  EXPECT_FALSE(links[0]->Visible());
  EXPECT_FALSE(controls[0]->IsChecked());
  // The opposite direction: B started hidden, and the same click shows it and ticks its entry.
  list->GetItem(1)->GetItem()->ClickItemLink = list->GetItem(1);
  list->GetItem(1)->GetItem()->Click();
  EXPECT_TRUE(links[1]->Visible());
  EXPECT_TRUE(controls[1]->IsChecked());
  // The command entries' captions start where the check entries' do.
  TdxBarItemLink* customize = list->GetItem(list->Count() - 1);
  EXPECT_EQ(customize->GetItem()->Caption(), GetResourceString(dxSBAR_CUSTOMIZE));
  TdxBarQuickCustExtButtonControl command(menu, customize);
  // Indents and widths depend on the metrics of the window, so it needs a handle and calculated
  // metrics before they are read.
  menu->HandleNeeded();
  menu->CalcMetrics();
  // The extra indent of a command entry is the check entry's square.
  const int32_t extra = command.GetItemIndent() - command.TdxBarButtonControl::GetItemIndent();
  const int32_t square = controls[0]->GetWidth() - controls[0]->TdxBarButtonControl::GetWidth();
  // Without this check two zero differences would also compare equal and the test would prove
  // nothing.
  EXPECT_GT(square, 0);
  EXPECT_EQ(extra, square);
  controls.clear();
  // The list came from the quick-access item, so it is detached from the hand-made window before
  // that window is deleted.
  menu->SetItemLinks(nullptr);
  delete menu;
}

// A sub-item or a drop-down button draws as a menu entry, caption and right
// arrow, in the quick window; in a toolbar it stays a button, and so does a
// plain button in the quick window.
TEST_F(QuickCustomizationTest, EntriesThatOpenAListAreMenuEntriesInTheQuickWindowOnly) {
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBarControl* w = Toolbar(bar);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  auto* sub = new TdxBarSubItem(form);
  sub->SetBarManager(manager);
  sub->SetCaption("Sub");
  TdxBarButton* dropDown = Button("DropDown");
  dropDown->SetButtonStyle(bsDropDown);
  TdxBarButton* plain = Button("Plain");
  // A loose list without an owner: the links serve only to build controls and do not appear on any
  // bar.
  TdxBarItemLinks links(manager, nullptr);
  struct Row {
    const char* what;
    TdxBarItem* item;
    TCustomdxBarControl* window;
    // The expected paint type depends on the pair of item and window: only an entry that opens a
    // list, placed in the quick window, gives ptMenu. The other three rows change one side of that
    // pair and expect ptHorz.
    TdxBarPaintType paint;
  } rows[] = {
      {"sub-item in the quick window", sub, quick, ptMenu},
      {"drop-down button in the quick window", dropDown, quick, ptMenu},
      {"plain button in the quick window", plain, quick, ptHorz},
      {"sub-item in the toolbar", sub, w, ptHorz},
      {"drop-down button in the toolbar", dropDown, w, ptHorz},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TdxBarItemLink* link = links.Add();
    link->SetItem(r.item);
    std::unique_ptr<TdxBarItemControl> control;
    // The controls are built directly, so the test itself chooses the class that fits the item.
    if (r.item == sub)
      control = std::make_unique<TdxBarSubItemControl>(r.window, link);
    else
      control = std::make_unique<TdxBarButtonControl>(r.window, link);
    EXPECT_EQ(control->GetPaintType(), r.paint);
    // The control was built on the link, so it goes first and the link after it. Each row then
    // starts with an empty list.
    control.reset();
    delete link;
  }
  // The quick window's own entry shows its caption.
  TdxBarItemLinks* own = quick->ItemLinks();
  TdxBarItemControl* entry = own->GetItem(own->Count() - 1)->Control();
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->IsMenu());
  // The entry must be wider than its bare caption, because a menu entry needs more room than the
  // text alone. The measured text leaves out the ampersand, which only marks the access key.
  EXPECT_GT(quick->GetItemRect(entry).Width(), quick->GetCanvas()->MeasureTextWidth("Add or Remove Buttons"));
}

// What the quick window answers for itself, beside a toolbar's answers.
TEST_F(QuickCustomizationTest, TheQuickWindowAnswersForItsToolbar) {
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBarControl* w = Toolbar(bar);
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  TdxBarPainter* painter = quick->Painter();
  // Each answer is checked on both windows, so a change that leaks from the quick window into
  // ordinary toolbars shows up here too.
  EXPECT_EQ(quick->GetOwnerControl(), w);
  EXPECT_EQ(w->GetOwnerControl(), nullptr) << "a docked toolbar has no owner rectangle";
  EXPECT_EQ(quick->GetBarForm(), form);
  EXPECT_EQ(w->GetBarForm(), form);
  EXPECT_TRUE(quick->OwnsBar());
  EXPECT_FALSE(w->OwnsBar());
  // The two windows ask the painter through different calls: the quick window uses ToolbarBrushEx
  // and the toolbar uses ToolbarBrushFor.
  EXPECT_EQ(quick->GetBackgroundBrush(), painter->ToolbarBrushEx(quick));
  EXPECT_EQ(w->GetBackgroundBrush(), w->Painter()->ToolbarBrushFor(w));
  EXPECT_TRUE(quick->HasMenuStyleItems());
  EXPECT_FALSE(w->HasMenuStyleItems());
  EXPECT_EQ(quick->GetBarKind(), 1);
  EXPECT_EQ(w->GetBarKind(), 0);
}

// Below a docked toolbar the window ends where the mark ends; below a
// floating one it starts at the mark when the painter places popups on the
// right (Flat, Office 2003).
TEST_F(QuickCustomizationTest, TheQuickWindowLinesUpWithTheMark) {
  struct Row {
    const char* what;
    TdxBarManagerStyle style;
    TdxBarDockingStyle side;
    bool startsAtMark;
  } rows[] = {
      {"docked, Office 2003", bmsOffice11, dsTop, false},
      {"docked, Flat", bmsFlat, dsTop, false},
      {"floating, Office 2003", bmsOffice11, dsNone, true},
      {"floating, Flat", bmsFlat, dsNone, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The style is set before the bar and its window are made, so each row is laid out from the
    // start by the painter it names.
    manager->SetStyle(r.style);
    TdxBar* bar = NewBar({});
    bar->SetAllowQuickCustomizing(true);
    // The form keeps the buttons of earlier rows, and two components of one form cannot share a
    // name. Style and side together make it different in each row.
    bar->GetItemLinks()->Add()->SetItem(Button(std::string("A") + std::to_string(int(r.style)) + std::to_string(int(r.side))));
    // The window is made here rather than with Toolbar, because that helper docks at the top and
    // two rows need a floating one.
    TdxBarControl* w = WindowFor(bar, r.side, 300, 30);
    w->CalcItemPositions();
    w->SetVisible(true);
    Pump();
    ASSERT_TRUE(w->HasMark());
    TdxBarQuickControl* quick = OpenQuick(w);
    ASSERT_NE(quick, nullptr);
    const TRect mark = w->GetMarkScreenRect();
    const TRect bounds = quick->GetScreenBounds();
    // If both were equally wide, matching left edges would imply matching right edges, and the two
    // alignments could not be told apart.
    ASSERT_GT(bounds.Width(), mark.Width());
    if (r.startsAtMark)
      EXPECT_EQ(bounds.Left, mark.Left);
    else
      EXPECT_EQ(bounds.Right, mark.Right);
    EXPECT_EQ(bounds.Top, mark.Bottom);
    // Closing through the mark leaves no quick window open when the next row changes the style.
    w->SetMarkState(0);
  }
}

// Where the window meets the mark its frame is left open in the menu colour,
// so the mark and the window read as one.
TEST_F(QuickCustomizationTest, TheEdgeSharedWithTheMarkIsOpen) {
  manager->SetStyle(bmsOffice11);
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("A"));
  TdxBarQuickControl* quick = OpenQuick(Toolbar(bar));
  ASSERT_NE(quick, nullptr);
  // The gap is measured from the window's own corner, frame included. A top of 0 therefore places
  // it on the upper edge, which is the one that touches the mark.
  const TRect gap = quick->GetOwnerGapRect();
  ASSERT_FALSE(gap.IsEmpty()) << "the window touches the mark";
  EXPECT_EQ(gap.Top, 0) << "below the mark";
  // A WPARAM of 1 asks for the whole frame to be painted, so the pixels read below do not depend
  // on what was drawn earlier.
  win::SendMessage(quick->Handle(), win::WM_NCPAINT, 1, 0);
  Pump();
  win::SurfacePixels px;
  ASSERT_TRUE(win::CopyWindowSurface(quick->Handle(), px));
  const uint32_t menu = vcltest::Rgb(ColorToRGB(Office11MenuColor));
  // The middle of the gap is sampled, away from its ends where the normal frame begins. The docked
  // window ends at the right of the mark, so the top-left corner in the next check belongs to the
  // ordinary frame.
  EXPECT_EQ(px.At((gap.Left + gap.Right) / 2, gap.Top), menu);
  EXPECT_NE(px.At(0, 0), menu) << "the rest of the frame is drawn as before";
}

// Hiding a shown button from the list makes room on the bar: the quick
// window's copies of the buttons without room follow, and the entry whose
// list is open keeps its control.
TEST_F(QuickCustomizationTest, TickingAButtonOffRefreshesTheCopiesOfTheButtonsWithoutRoom) {
  TdxBar* bar = NewBar({});
  std::vector<TdxBarItemLink*> links;
  // Far more buttons than fit into a bar 300 wide, so some are sure to be left without room.
  for (int i = 0; i < 24; ++i) {
    links.push_back(bar->GetItemLinks()->Add());
    links.back()->SetItem(Button("Button" + std::to_string(i)));
  }
  TdxBarControl* w = Toolbar(bar);
  // A copy names the toolbar link it stands for in RepresentedLink. Entries without one, such as
  // the one for adding and removing buttons, are skipped, and the result can be compared directly
  // with UnshownLinks, order included.
  auto copies = [](TCustomdxBarControl* AQuick) {
    std::vector<TdxBarItemLink*> shown;
    TdxBarItemLinks* own = AQuick->ItemLinks();
    for (int32_t i = 0; i < own->Count(); ++i)
      if (own->GetItem(i)->RepresentedLink) shown.push_back(own->GetItem(i)->RepresentedLink);
    return shown;
  };
  TdxBarQuickControl* quick = OpenQuick(w);
  ASSERT_NE(quick, nullptr);
  const std::vector<TdxBarItemLink*> before = w->UnshownLinks();
  ASSERT_FALSE(before.empty()) << "some buttons have no room";
  TdxBarQuickAccessItem* access = AddOrRemove(quick);
  ASSERT_NE(access, nullptr);
  TdxBarItemLinks* own = quick->ItemLinks();
  // The last entry is the one whose list is open. Its control is remembered because rebuilding it
  // during the refresh would pull the control away from under its own open list.
  TdxBarItemControl* entryControl = own->GetItem(own->Count() - 1)->Control();
  ASSERT_NE(entryControl, nullptr);
  const int32_t heightBefore = quick->Height();
  TdxBarItemLink* first = access->ItemLinks()->GetItem(0);
  ASSERT_EQ(first->Data, links[0]);
  first->GetItem()->ClickItemLink = first;
  first->GetItem()->Click();
  ASSERT_FALSE(links[0]->Visible());
  // Hiding the first button frees its place, so at least one button moves from the quick window to
  // the bar. The copies have to match this new list, not the one taken before the click.
  const std::vector<TdxBarItemLink*> after = w->UnshownLinks();
  EXPECT_LT(after.size(), before.size()) << "the bar shows one more";
  EXPECT_EQ(copies(quick), after);
  EXPECT_EQ(own->GetItem(own->Count() - 1)->Control(), entryControl);
  // The last entry was compared above; the ones before it are the refreshed copies, and each needs
  // a control again. With fewer of them the window may shrink but must not grow.
  for (int32_t i = 0; i + 1 < own->Count(); ++i) EXPECT_NE(own->GetItem(i)->Control(), nullptr) << i;
  EXPECT_LE(quick->Height(), heightBefore);
}

TEST_F(QuickCustomizationTest, AButtonOfAnotherManagerIsNotListed) {
  TForm otherForm(nullptr);
  auto* otherManager = new TdxBarManager(&otherForm);
  auto* foreign = new TdxBarButton(&otherForm);
  foreign->SetBarManager(otherManager);
  TdxBar* bar = NewBar({});
  bar->GetItemLinks()->Add()->SetItem(Button("Own"));
  bar->GetItemLinks()->Add()->SetItem(foreign);
  TdxBarControl* w = Toolbar(bar);
  TdxBarItemLinks list(manager, nullptr);
  // The list is filled directly, without opening the quick window. It may hold command entries
  // too, so only the check entries are counted.
  w->FillQuickCustomizeList(&list);
  int32_t checks = 0;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (dynamic_cast<TdxBarQuickCustItem*>(list.GetItem(i)->GetItem())) ++checks;
  // The foreign button does have a control on the bar. It is therefore missing from the list
  // because of its manager, not because it was never placed.
  ASSERT_NE(bar->GetItemLinks()->GetItem(1)->Control(), nullptr);
  EXPECT_EQ(checks, 1);
}

TEST_F(QuickCustomizationTest, TheQuickClassesAreRegisteredButNotOffered) {
  TdxBarItemList* registry = ItemClassRegistry();
  for (TClass quickClass : {TdxBarQuickCustExtButton::StaticClass(), TdxBarQuickCustItem::StaticClass(),
                            TdxBarQuickAccessItem::StaticClass()}) {
    SCOPED_TRACE(quickClass->Name);
    // Registration is what lets a link find the control class for such an item, so the quick
    // window depends on it. The visible part of the registry must still leave these classes out,
    // so that they are not offered as items to create.
    EXPECT_NE(registry->ItemControlClassOf(quickClass), nullptr);
    for (int32_t i = 0; i < registry->VisibleItemCount(); ++i) EXPECT_NE(registry->VisibleItemClass(i), quickClass);
  }
}

}  // namespace
}  // namespace bartest
