// Moving toolbars. A press on a bar's drag area runs the drag loop; a script
// that a thread timer of that loop runs moves the mouse, presses keys and
// looks at the bar while the loop goes on. Rows, zones and offsets are
// worked out here from the rule: Z = 23, a new-row band of 5 px that starts
// (Z - 5) div 2 = 9 px into a row boundary's zone (far-side docks: ends 9 px
// before its end), the cursor of a bar dragged out of a row taken to the
// middle of where the bar stays in that row.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/intmath.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/dock_doubles.h"
#include "tests/ui/bars/drag_script.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarDrag.h"

namespace dragtest {
namespace {

using bartest::BarFormTest;
using docktest::TFixedItem;
using docktest::TFixedItemControl;

// Takes no mouse, so every point of its bar belongs to the drag area.
class TInertItemControl : public TFixedItemControl {
  DX_CLASS(TInertItemControl, TFixedItemControl)
public:
  TInertItemControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink) : TFixedItemControl(AParent, ALink) {}
  bool AcceptsMouse() override { return false; }
};

using TStep = TDragScript::TStep;

// The form covers the screen from (100, 100) to (700, 500); its edge docks
// take bars from 23 px around them.
class ToolbarDragTest : public BarFormTest {
protected:
  static constexpr int32_t kNever = 1000000;
  static constexpr int32_t kItemWidth = 40, kItemHeight = 22;

  void SetUp() override {
    BarFormTest::SetUp();
    RegisterBarItemClass(TFixedItem::StaticClass(), TInertItemControl::StaticClass(), false);
    installedMaker = dxBarCreateItemControlProc();
    SetdxBarCreateItemControlProc([](TClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) -> TdxBarItemControl* {
      return new TInertItemControl(AWindow, ALink);
    });
    form = MakeForm({100, 100, 700, 500});
    form->Show();
    Pump();
    NewManager();
  }
  void TearDown() override {
    delete manager;
    SetdxBarCreateItemControlProc(installedMaker);
    TdxBarItemList* registry = ItemClassRegistry();
    for (int32_t i = registry->Count() - 1; i >= 0; --i)
      if (registry->ItemClassAt(i) == TFixedItem::StaticClass()) registry->RemoveRegistration(i);
    BarFormTest::TearDown();
  }
  void NewManager() {
    delete manager;
    manager = new TdxBarManager(form);
    manager->SetHideFloatingBarsWhenInactive(false);
    manager->SetWaitForDockingTime(kNever);
  }

  TdxBar* MakeBar(const std::string& ACaption, int32_t ALinks = 3) {
    TdxBar* bar = manager->Bars()->Add();
    bar->SetCaption(ACaption);
    for (int32_t i = 0; i < ALinks; ++i) {
      auto* item = new TFixedItem(form);
      item->SetBarManager(manager);
      item->ControlWidth = kItemWidth;
      item->ControlHeight = kItemHeight;
      bar->GetItemLinks()->Add()->SetItem(item);
    }
    return bar;
  }
  TdxBar* ShowDocked(TdxBar* ABar, TdxBarDockingStyle ASide, int32_t ARow, int32_t ALeft) {
    ABar->SetDockingStyle(ASide);
    ABar->SetRow(ARow);
    ABar->SetDockedLeft(ALeft);
    ABar->SetVisible(true);
    return ABar;
  }
  TdxBar* ShowFloating(TdxBar* ABar, int32_t ALeft, int32_t ATop) {
    ABar->SetDockingStyle(dsNone);
    ABar->SetFloatLeft(ALeft);
    ABar->SetFloatTop(ATop);
    ABar->SetFloatClientWidth(3 * kItemWidth);
    ABar->SetVisible(true);
    return ABar;
  }
  // A dock site of the manager on AParent, owned by AParent's form.
  TdxBarDockControl* NewDockSite(TWinControl* AParent, TdxBarDockAlign AAlign) {
    auto* site = new TdxBarDockControl(AParent->GetParentForm());
    site->SetParent(AParent);
    site->SetAlign(AAlign);
    site->SetBarManager(manager);
    return site;
  }
  TdxBarControl* Window(TdxBar* ABar) { return dynamic_cast<TdxBarControl*>(ABar->GetControl()); }
  TdxDockControl* Edge(TdxBarDockingStyle ASide) { return manager->Bars()->EdgeDock(ASide); }
  static TRect ScreenRect(TWinControl* AControl) {
    TRect r;
    win::GetWindowRect(AControl->Handle(), &r);
    return r;
  }
  // -1 for a window that is not layered.
  static int32_t LayeredAlpha(win::HWND AWnd) {
    if ((win::GetWindowLong(AWnd, win::GWL_EXSTYLE) & win::WS_EX_LAYERED) == 0) return -1;
    win::BYTE alpha = 0;
    win::DWORD flags = 0;
    win::GetLayeredWindowAttributes(AWnd, nullptr, &alpha, &flags);
    return alpha;
  }
  static TPoint Middle(const TRect& R) { return {R.Left + R.Width() / 2, R.Top + R.Height() / 2}; }
  // The row of ABar's dock site it belongs to; -1 when it is in none.
  static int32_t RowOf(TdxBar* ABar) {
    TdxDockRow* row = ABar->DockRow();
    return row ? row->DockControl()->IndexOfRow(row) : -1;
  }

  // Presses the left button at APress and runs the steps in the drag's loop.
  void Drag(TPoint APress, std::vector<TStep> ASteps) {
    TDragScript script(std::move(ASteps));
    script.Start();
    backend_->MouseMove(APress.X, APress.Y);
    backend_->MouseDown(0, APress.X, APress.Y);
    ASSERT_TRUE(PumpUntil([&] { return script.Done(); }));
    EXPECT_FALSE(script.TimedOut());
    Pump();
  }
  TStep Move(TPoint APoint) { return MoveStep(backend_, APoint); }
  TStep Release() { return ReleaseStep(backend_); }
  TStep Key(win::UINT AVk, bool ADown) { return KeyStep(backend_, AVk, ADown); }
  static TStep Check(std::function<void()> ACheck) { return CheckStep(std::move(ACheck)); }
  static TStep Until(std::function<bool()> APredicate) { return APredicate; }

  // Nothing the drag set up is left.
  void ExpectDragUndone() {
    EXPECT_FALSE(manager->Bars()->Moving);
    EXPECT_EQ(manager->Bars()->MovingBarControl, nullptr);
    EXPECT_FALSE(manager->Bars()->TimerMoving);
    EXPECT_FALSE(dxBarDockingTimerRunning());
    EXPECT_EQ(win::GetCapture(), nullptr);
  }

  TForm* form = nullptr;
  TdxBarManager* manager = nullptr;
  TdxBarCreateItemControlProc installedMaker = nullptr;
};

// ---------------------------------------------------------------- rows

// A and B share row 0 of the top dock, C has row 1. B's cursor is taken to
// the start of row 0 across (the middle of [-9, 9), zone 2 of boundary -1
// and zone 0 of row 0), so a cursor moved d px across stands at a = d.
TEST_F(ToolbarDragTest, ADockedBarChangesRowsOnlyPastTheBand) {
  struct Case {
    int32_t delta;
    int32_t rowA, rowB, rowC, rows;
  } cases[] = {
      {8, 0, 0, 1, 2},     // zone 0 of row 0: stays
      {9, 0, 1, 2, 3},     // the band of row 0: a new row 1
      {14, 0, 1, 1, 2},    // zone 2 of row 0: C's row
      {-9, 0, 0, 1, 2},    // zone 2 of boundary -1: row 0
      {-10, 1, 0, 2, 3},   // the band of boundary -1: a new row 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("delta " + std::to_string(c.delta));
    NewManager();
    TdxBar* a = ShowDocked(MakeBar("A"), dsTop, 0, 0);
    TdxBar* b = ShowDocked(MakeBar("B"), dsTop, 0, 300);
    TdxBar* cBar = ShowDocked(MakeBar("C"), dsTop, 1, 0);
    ASSERT_EQ(Edge(dsTop)->GetRowCount(), 2);
    const TRect start = ScreenRect(Window(b));
    const TPoint press = Middle(start);
    Drag(press, {Move(press + TPoint(0, c.delta)), Release()});
    ExpectDragUndone();
    EXPECT_EQ(RowOf(a), c.rowA);
    EXPECT_EQ(RowOf(b), c.rowB);
    EXPECT_EQ(RowOf(cBar), c.rowC);
    EXPECT_EQ(Edge(dsTop)->GetRowCount(), c.rows);
    EXPECT_EQ(b->GetDockingStyle(), dsTop);
    // Along the row the bar kept its place under the cursor.
    EXPECT_EQ(ScreenRect(Window(b)).Left, start.Left);
  }
}

TEST_F(ToolbarDragTest, ADockedBarFollowsTheCursorAlongItsRow) {
  ShowDocked(MakeBar("A"), dsTop, 0, 0);
  TdxBar* b = ShowDocked(MakeBar("B"), dsTop, 0, 300);
  const TRect start = ScreenRect(Window(b));
  const TPoint press = Middle(start);
  Drag(press, {Move(press + TPoint(60, 3)), Check([&] {
                 EXPECT_EQ(ScreenRect(Window(b)).Left, start.Left + 60);
                 EXPECT_EQ(ScreenRect(Window(b)).Top, start.Top);
               }),
               Move(press + TPoint(-40, -2)), Release()});
  ExpectDragUndone();
  EXPECT_EQ(ScreenRect(Window(b)).Left, start.Left - 40);
  EXPECT_EQ(b->DockedLeft(), Window(b)->Left());
}

// The zones of a dock site's row boundaries, from the rule, on a near-side
// (top) and a far-side (bottom) dock with two rows T thick.
TEST_F(ToolbarDragTest, TheRowUnderAPointFollowsTheZones) {
  for (TdxBarDockingStyle side : {dsTop, dsBottom}) {
    SCOPED_TRACE(side == dsTop ? "top" : "bottom");
    NewManager();
    ShowDocked(MakeBar("A"), side, 0, 0);
    ShowDocked(MakeBar("B"), side, 1, 0);
    TdxDockControl* dock = Edge(side);
    ASSERT_EQ(dock->GetRowCount(), 2);
    const int32_t t = dock->GetRowThickness(0);
    ASSERT_EQ(dock->GetRowThickness(1), t);
    ASSERT_GT(t, 14);
    struct Case {
      int32_t across;
      int32_t row;
      bool newRow;
    };
    // Near side: the band starts 9 px into each zone; far side: it ends 9 px before the zone's end.
    const std::vector<Case> cases =
        side == dsTop ? std::vector<Case>{{-24, 0, true},  {-23, -1, true}, {-14, 0, true},  {-10, 0, true},
                                          {-9, 0, false},  {8, 0, false},   {9, 1, true},    {13, 1, true},
                                          {14, 1, false},  {t + 8, 1, false}, {t + 9, 2, true}, {t + 14, 2, true},
                                          {2 * t + 30, 2, true}}
                      : std::vector<Case>{{-24, 0, true},   {-23, -1, true},    {-14, 0, true},    {-10, 0, true},
                                          {-9, 0, false},   {t - 15, 0, false}, {t - 14, 1, true}, {t - 10, 1, true},
                                          {t - 9, 1, false}, {2 * t - 14, 2, true}, {2 * t - 9, 2, true},
                                          {2 * t + 30, 2, true}};
    for (const Case& c : cases) {
      SCOPED_TRACE("across " + std::to_string(c.across));
      bool newRow = false;
      const int32_t row = dock->RowIndexAtPoint(dock->ClientToScreen(TPoint(5, c.across)), newRow);
      // Zone 0 of boundary -1 is row -1: a new row 0 before the rows.
      EXPECT_EQ(row, c.row < 0 ? 0 : c.row);
      EXPECT_EQ(newRow, c.newRow);
    }
  }
}

// ---------------------------------------------------------------- floating and docking

TEST_F(ToolbarDragTest, AFloatingBarDocksOnlyAfterRestingForTheDockingTime) {
  TdxBar* bar = ShowFloating(MakeBar("B"), 300, 300);
  TdxBarControl* w = Window(bar);
  const TRect start = ScreenRect(w);
  const TPoint press = Middle(start);
  const TPoint grab = press - start.TopLeft();
  const TPoint overTop(400, 110);
  Drag(press, {Move(overTop), Check([&] {
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 EXPECT_TRUE(dxBarDockingTimerRunning());
                 // Meanwhile it floats under the cursor.
                 EXPECT_EQ(ScreenRect(w).TopLeft(), overTop - grab);
               }),
               Move(overTop + TPoint(1, 0)), Check([&] {
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 // The rest has been short: every move starts the wait again.
                 manager->SetWaitForDockingTime(20);
               }),
               Move(overTop + TPoint(2, 0)), Until([&] { return w->DockingStyle() == dsTop; }), Check([&] {
                 EXPECT_EQ(w->DockControl(), Edge(dsTop));
                 EXPECT_FALSE(dxBarDockingTimerRunning());
               }),
               Release()});
  ExpectDragUndone();
  ASSERT_EQ(Window(bar), w);
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
  EXPECT_EQ(RowOf(bar), 0);
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
}

// Pressing or releasing Ctrl decides again at once; while it is held the bar floats.
TEST_F(ToolbarDragTest, ControlKeepsTheBarFloating) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  TdxBarControl* w = Window(bar);
  const TPoint press = Middle(ScreenRect(w));
  Drag(press, {Move(press + TPoint(5, 2)), Check([&] { EXPECT_EQ(w->DockingStyle(), dsTop); }),
               Key(win::VK_LCONTROL, true), Check([&] {
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 EXPECT_FALSE(dxBarDockingTimerRunning());
               }),
               Move(press + TPoint(6, 2)), Move(press + TPoint(7, 2)), Check([&] {
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 EXPECT_FALSE(dxBarDockingTimerRunning());
               }),
               Key(win::VK_LCONTROL, false), Check([&] {
                 EXPECT_TRUE(dxBarDockingTimerRunning());
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 manager->SetWaitForDockingTime(20);
               }),
               Move(press + TPoint(8, 2)), Until([&] { return w->DockingStyle() == dsTop; }), Release()});
  ExpectDragUndone();
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
}

TEST_F(ToolbarDragTest, EscapeLeavesTheBarWhereTheLastStepPutIt) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  TdxBarControl* w = Window(bar);
  const TPoint press = Middle(ScreenRect(w));
  const TPoint away(400, 320);
  TRect floating;
  Drag(press, {Move(away), Check([&] {
                 EXPECT_EQ(w->DockingStyle(), dsNone);
                 floating = ScreenRect(w);
               }),
               Key(win::VK_ESCAPE, true)});
  backend_->KeyUp(win::VK_ESCAPE);
  Pump();
  ExpectDragUndone();
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  EXPECT_EQ(ScreenRect(w), floating);
  EXPECT_EQ(bar->FloatLeft(), floating.Left);
  EXPECT_EQ(bar->FloatTop(), floating.Top);
  // A later move of the mouse is only a move.
  backend_->MouseMove(200, 200);
  Pump();
  EXPECT_EQ(ScreenRect(w), floating);
}

TEST_F(ToolbarDragTest, TheCursorKeepsItsRelativePlaceWhenTheBarStartsFloating) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  TdxBarControl* w = Window(bar);
  const TRect docked = ScreenRect(w);
  const TPoint grab(docked.Width() / 4, docked.Height() / 2);
  const TPoint away(400, 320);
  Drag(docked.TopLeft() + grab, {Move(away), Check([&] {
                                    const TRect f = ScreenRect(w);
                                    ASSERT_EQ(w->DockingStyle(), dsNone);
                                    EXPECT_NE(f.Width(), docked.Width());
                                    EXPECT_EQ(f.Left, away.X - MulDiv(f.Width(), grab.X, docked.Width()));
                                    EXPECT_EQ(f.Top, away.Y - MulDiv(f.Height(), grab.Y, docked.Height()));
                                  }),
                                  Release()});
  ExpectDragUndone();
}

// ---------------------------------------------------------------- refusals

TEST_F(ToolbarDragTest, OnDockingRefusalsLeaveTheStepWithoutThatDock) {
  struct Case {
    const char* what;
    bool refuseFloating;
  } cases[] = {{"the top dock refused", false}, {"every place refused", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewManager();
    manager->SetWaitForDockingTime(1);
    manager->OnDocking = [&](TdxBar*, TdxBarDockingStyle AStyle, TdxDockControl*, bool& ACanDocking) {
      if (AStyle == dsTop || c.refuseFloating) ACanDocking = false;
    };
    TdxBar* bar = ShowFloating(MakeBar("B"), 300, 300);
    TdxBarControl* w = Window(bar);
    const TRect start = ScreenRect(w);
    const TPoint press = Middle(start);
    const TPoint overTop(400, 110);
    Drag(press, {Move(overTop), Check([&] {
                   EXPECT_EQ(w->DockingStyle(), dsNone);
                   EXPECT_FALSE(dxBarDockingTimerRunning());
                   EXPECT_EQ(ScreenRect(w).TopLeft(),
                             c.refuseFloating ? start.TopLeft() : overTop - (press - start.TopLeft()));
                 }),
                 Release()});
    ExpectDragUndone();
    EXPECT_EQ(bar->GetDockingStyle(), dsNone);
    manager->OnDocking = nullptr;
  }
}

// A dock site on a hidden form, or covered at the cursor, takes no bar.
TEST_F(ToolbarDragTest, OnlyADockSiteThatCanBeSeenAtTheCursorTakesBars) {
  struct Case {
    const char* what;
    bool hideForm, cover;
    bool docks;
  } cases[] = {{"shown", false, false, true}, {"on a hidden form", true, false, false},
               {"covered by a sibling", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewManager();
    manager->SetWaitForDockingTime(20);
    TForm* other = MakeForm({760, 100, 1000, 400});
    other->Show();
    auto* panel = Add<vcltest::TProbe>(other, {0, 0, 240, 300});
    TdxBarDockControl* site = NewDockSite(panel, dalTop);
    if (c.cover) Add<vcltest::TProbe>(other, {0, 0, 240, 100});
    if (c.hideForm) other->Hide();
    Pump();
    TdxBar* bar = ShowFloating(MakeBar("B"), 300, 300);
    TdxBarControl* w = Window(bar);
    const TPoint press = Middle(ScreenRect(w));
    const TPoint overSite = site->ClientToScreen(TPoint(100, 5));
    if (c.docks)
      Drag(press, {Move(overSite), Until([&] { return w->DockingStyle() != dsNone; }),
                   Check([&] { EXPECT_EQ(w->DockControl(), site); }), Release()});
    else
      Drag(press, {Move(overSite), Check([&] {
                     EXPECT_FALSE(dxBarDockingTimerRunning());
                     EXPECT_EQ(w->DockingStyle(), dsNone);
                   }),
                   Release()});
    ExpectDragUndone();
    delete site;
    other->Hide();
  }
}

TEST_F(ToolbarDragTest, ABarThatMayNotDockAnywhereIsNotDragged) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  bar->SetNotDocking(DockingStyleBit(dsNone) | DockingStyleBit(dsLeft) | DockingStyleBit(dsTop) |
                     DockingStyleBit(dsRight) | DockingStyleBit(dsBottom));
  const TRect start = ScreenRect(Window(bar));
  Drag(Middle(start), {Check([&] { EXPECT_FALSE(manager->Bars()->Moving); }), Move(TPoint(400, 320)), Release()});
  ExpectDragUndone();
  EXPECT_EQ(ScreenRect(Window(bar)), start);
}

// ---------------------------------------------------------------- the two handles

TEST_F(ToolbarDragTest, TheWindowSwitchesBetweenItsTwoHandlesAndKeepsTheOneItEndsWith) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  bar->SetAlphaBlendValue(200);
  TdxBarControl* w = Window(bar);
  const win::HWND docked = w->Handle();
  const TRect start = ScreenRect(w);
  const TPoint press = Middle(start);
  win::HWND floating = nullptr;
  Drag(press, {Check([&] {
                 EXPECT_EQ(w->Handle(), docked);
                 EXPECT_EQ(w->DockedHandle(), docked);
                 floating = w->FloatingHandle();
                 ASSERT_TRUE(win::IsWindow(floating));
                 EXPECT_NE(floating, docked);
                 EXPECT_FALSE(win::IsWindowVisible(floating));
                 // The bar's alpha belongs to the handle that floats.
                 EXPECT_EQ(LayeredAlpha(floating), 200);
                 EXPECT_EQ(LayeredAlpha(docked), -1);
                 EXPECT_EQ(w->Cursor(), crSizeAll);
                 EXPECT_EQ(backend_->CursorId(), 32646);  // IDC_SIZEALL
               }),
               Move(TPoint(400, 320)), Check([&] {
                 EXPECT_EQ(w->Handle(), floating);
                 EXPECT_TRUE(win::IsWindowVisible(floating));
                 // The docked handle waits hidden, off its dock site.
                 EXPECT_FALSE(win::IsWindowVisible(docked));
                 EXPECT_NE(win::GetParent(docked), Edge(dsTop)->Handle());
                 manager->SetWaitForDockingTime(20);
               }),
               Move(press), Until([&] { return w->DockingStyle() == dsTop; }), Check([&] {
                 EXPECT_EQ(w->Handle(), docked);
                 EXPECT_EQ(win::GetParent(docked), Edge(dsTop)->Handle());
                 EXPECT_FALSE(win::IsWindowVisible(floating));
               }),
               Release()});
  ExpectDragUndone();
  EXPECT_EQ(w->Handle(), docked);
  EXPECT_FALSE(win::IsWindow(floating));
  EXPECT_EQ(w->DockedHandle(), nullptr);
  EXPECT_EQ(w->FloatingHandle(), nullptr);
  EXPECT_EQ(w->Cursor(), crDefault);
  EXPECT_EQ(ScreenRect(w), start);
}

// A floating bar prepares its docked handle under the left edge dock and
// takes it off that dock at once.
TEST_F(ToolbarDragTest, AFloatingBarPreparesAHiddenDetachedDockedHandle) {
  TdxBar* bar = ShowFloating(MakeBar("B"), 300, 300);
  TdxBarControl* w = Window(bar);
  const win::HWND floating = w->Handle();
  const TPoint press = Middle(ScreenRect(w));
  win::HWND docked = nullptr;
  Drag(press, {Check([&] {
                 EXPECT_EQ(w->Handle(), floating);
                 docked = w->DockedHandle();
                 ASSERT_TRUE(win::IsWindow(docked));
                 EXPECT_FALSE(win::IsWindowVisible(docked));
                 EXPECT_NE(win::GetParent(docked), Edge(dsLeft)->Handle());
                 EXPECT_EQ(Edge(dsLeft)->Width(), 0);
               }),
               Move(TPoint(420, 330)), Release()});
  ExpectDragUndone();
  EXPECT_EQ(w->Handle(), floating);
  EXPECT_FALSE(win::IsWindow(docked));
}

// Outside a drag the window changes docks with a new handle.
TEST_F(ToolbarDragTest, ChangingDocksOutsideADragMakesANewHandle) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  TdxBarControl* w = Window(bar);
  const win::HWND docked = w->Handle();
  w->ChangeDock(dsNone, Edge(dsTop));
  EXPECT_FALSE(win::IsWindow(docked));
  ASSERT_TRUE(w->HandleAllocated());
  EXPECT_EQ(w->DockingStyle(), dsNone);
  EXPECT_EQ(w->DockControl(), nullptr);
  EXPECT_EQ(w->Parent(), nullptr);
  EXPECT_NE(win::GetWindowLong(w->Handle(), win::GWL_STYLE) & win::WS_POPUP, 0);
  const win::HWND floating = w->Handle();
  w->ChangeDock(dsLeft, Edge(dsLeft));
  EXPECT_FALSE(win::IsWindow(floating));
  EXPECT_EQ(w->Parent(), Edge(dsLeft));
  EXPECT_EQ(win::GetParent(w->Handle()), Edge(dsLeft)->Handle());
}

// ---------------------------------------------------------------- what goes away meanwhile

TEST_F(ToolbarDragTest, ABarFreedDuringItsDragEndsTheLoop) {
  for (bool startDocked : {true, false}) {
    SCOPED_TRACE(startDocked ? "docked" : "floating");
    NewManager();
    TdxBar* bar = startDocked ? ShowDocked(MakeBar("B"), dsTop, 0, 200) : ShowFloating(MakeBar("B"), 300, 300);
    TdxBarControl* w = Window(bar);
    win::HWND handles[2] = {};
    Drag(Middle(ScreenRect(w)), {Move(TPoint(400, 330)), Check([&] {
                                   handles[0] = w->DockedHandle();
                                   handles[1] = w->FloatingHandle();
                                   manager->SetWaitForDockingTime(1);
                                 }),
                                 Move(TPoint(400, 110)), Check([&] { delete bar; }), Move(TPoint(400, 200)),
                                 Release()});
    ExpectDragUndone();
    EXPECT_EQ(manager->Bars()->Count(), 0);
    for (win::HWND h : handles) EXPECT_FALSE(win::IsWindow(h));
  }
}

TEST_F(ToolbarDragTest, AManagerFreedDuringTheDragEndsTheLoop) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  Drag(Middle(ScreenRect(Window(bar))), {Move(TPoint(400, 330)), Check([&] {
                                           manager->SetWaitForDockingTime(kNever);
                                         }),
                                         Move(TPoint(400, 110)), Check([&] {
                                           delete manager;
                                           manager = nullptr;
                                         }),
                                         Move(TPoint(400, 200)), Release()});
  EXPECT_FALSE(dxBarDockingTimerRunning());
  EXPECT_EQ(win::GetCapture(), nullptr);
  NewManager();
}

TEST_F(ToolbarDragTest, ADockSiteFreedDuringTheDragIsNotUsed) {
  struct Case {
    const char* what;
    bool floatFirst;
  } cases[] = {{"while the bar is docked in it", false}, {"after the bar left it", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewManager();
    TdxBarDockControl* site = NewDockSite(form, dalBottom);
    TdxBar* bar = MakeBar("B");
    bar->SetDockControl(site);
    bar->SetVisible(true);
    TdxBarControl* w = Window(bar);
    ASSERT_EQ(w->DockControl(), site);
    std::vector<TStep> steps;
    if (c.floatFirst) steps.push_back(Move(TPoint(400, 300)));
    steps.push_back(Check([&] { delete site; }));
    steps.push_back(Move(TPoint(410, 310)));
    steps.push_back(Release());
    Drag(Middle(ScreenRect(w)), std::move(steps));
    ExpectDragUndone();
    if (c.floatFirst) {
      // The drag went on with the floating window.
      ASSERT_EQ(Window(bar), w);
      EXPECT_EQ(bar->GetDockingStyle(), dsNone);
      EXPECT_EQ(w->DockedHandle(), nullptr);
    } else {
      // The bar went to the edge dock of its side with a window of its own.
      EXPECT_EQ(bar->GetDockingStyle(), dsBottom);
      ASSERT_NE(Window(bar), nullptr);
      EXPECT_EQ(Window(bar)->DockControl(), Edge(dsBottom));
    }
  }
}

// A row keeps its bars while they have no window; the dock site's end
// lets them leave without any row being freed twice.
TEST_F(ToolbarDragTest, ADockSiteFreedWithAHiddenBarInARowFreesEachRowOnce) {
  TdxBarDockControl* site = NewDockSite(form, dalBottom);
  TdxBar* bar = MakeBar("B");
  bar->SetDockControl(site);
  bar->SetRow(0);
  ASSERT_EQ(site->GetRowCount(), 1);
  ASSERT_EQ(bar->DockRow(), site->GetRow(0));
  delete site;
  EXPECT_EQ(bar->DockRow(), nullptr);
  EXPECT_EQ(bar->GetDockControl(), nullptr);
}

// WM_QUIT ends the loop and is posted again for the loop outside it.
TEST_F(ToolbarDragTest, AQuitDuringTheDragIsPassedOn) {
  TdxBar* bar = ShowDocked(MakeBar("B"), dsTop, 0, 200);
  TdxBarControl* w = Window(bar);
  const TPoint press = Middle(ScreenRect(w));
  TDragScript script({Move(TPoint(400, 320)), Check([] { win::PostQuitMessage(7); })});
  script.Start();
  backend_->MouseMove(press.X, press.Y);
  backend_->MouseDown(0, press.X, press.Y);
  int64_t quit = -1;
  const win::DWORD started = win::GetTickCount();
  while (quit < 0 && win::GetTickCount() - started < 10000) {
    win::MSG msg;
    if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
      win::MsgWaitForMultipleObjects(0, nullptr, win::FALSE, 20, win::QS_ALLINPUT);
      continue;
    }
    if (msg.message == win::WM_QUIT) {
      quit = int64_t(msg.wParam);
      continue;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  EXPECT_EQ(quit, 7);
  EXPECT_TRUE(script.Done());
  ExpectDragUndone();
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  backend_->MouseUp(0, 400, 320);
  Pump();
}

}  // namespace
}  // namespace dragtest
