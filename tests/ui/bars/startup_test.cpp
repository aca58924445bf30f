/*
 * Checks the process-wide state that the toolbar library sets up when it starts and gives up when
 * it stops: the unit table, the InitProc chain, the screen cursors, the user32 entry points and
 * the item class registry. The tests run against the state the test program's own start-up left
 * behind, so those that change it in this process put it back before they end. UnitState takes a
 * snapshot of that state as plain numbers, which lets a nested start and stop be compared as a
 * whole. The final shut-down cannot be undone, so it runs in a child process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/platform/vcl/controls_test.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/windows/dxBarApplicationMenu.h"
#include "ui/bars/windows/dxBarSystemMenu.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/windows/dxBarStaticControls.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/cxLookAndFeelStartup.h"

namespace {

TEST(BarsStartUp, UnitsInTheirOrder) {
  const char* expected[] = {"dxBarStrs", "dxBarCustomCustomizationForm", "dxBar", "dxStatusBar", "dxBarNameEd"};
  const auto rows = dxBarUnits().Rows();
  // The loop below indexes expected by the row number, so the sizes must agree before it runs.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_STREQ(rows[i].Name, expected[i]);
}

TEST(BarsStartUp, StartsTheLookAndFeelLibraryFirst) {
  // By the test program's start-up.
  EXPECT_TRUE(cxLookAndFeelUnits().Started());
  EXPECT_TRUE(dxBarUnits().Started());
  dxStartBars();
  // The test program's own start is the first and the call above the second, so a start left
  // unmatched by another test would break this count.
  EXPECT_EQ(dxBarUnits().StartCount(), 2);
  dxStopBars();  // matches the second start: both libraries keep running
  EXPECT_TRUE(dxBarUnits().Started());
  EXPECT_TRUE(cxLookAndFeelUnits().Started());
}

// InitProc takes the address of a plain function, which cannot capture anything, so the log lives
// outside the test.
std::vector<std::string> g_startLog;
void EarlierUnitStart() { g_startLog.push_back("earlier unit"); }

// The toolbar unit runs the start-up procedure it replaced, then stops any
// menu sound; leaving, it gives the chain back to that procedure.
using BarsStartUpChain = vcltest::VclTest;

// Takes the toolbar hook out of the chain, puts EarlierUnitStart in its place and joins again, so
// that the hook has a known procedure to run before its own work.
TEST_F(BarsStartUpChain, JoinsTheApplicationStartUpChain) {
  ASSERT_EQ(InitProc(), &DxBarInitProcHook);
  LeaveBarInitProc();
  // With the hook gone, this is the procedure it had replaced; it is kept so that the chain can be
  // rebuilt at the end.
  const TInitProc before = InitProc();
  InitProc() = &EarlierUnitStart;
  JoinBarInitProc();
  JoinBarInitProc();  // a second join must not make the hook call itself
  win::SetSoundHook([](const std::string& sound, win::DWORD) { g_startLog.push_back("sound '" + sound + "'"); });
  {
    TApplication app(nullptr);
    app.Initialize();
  }
  win::SetSoundHook(nullptr);
  // A single "earlier unit" shows that joining twice did not chain the procedure twice, and its
  // place shows that it runs before the sound call.
  EXPECT_EQ(g_startLog, (std::vector<std::string>{"earlier unit", "sound ''"}));
  LeaveBarInitProc();
  EXPECT_EQ(InitProc(), &EarlierUnitStart);
  // The saved procedure goes back before the join, so that the hook replaces it and not
  // EarlierUnitStart, which would otherwise run in every later start.
  InitProc() = before;
  JoinBarInitProc();
}

// ---------------------------------------------------------------- the toolbar unit

TEST(BarsToolbarUnit, TheScreenCursorTableHoldsTheDragAndSizingCursors) {
  struct Row {
    int32_t id;
    const char* name;
  } rows[] = {{1041, "DXBARDRAGCURSOR"},
              {1042, "DXBARDRAGCOPYCURSOR"},
              {1043, "DXBARDRAGNODROPCURSOR"},
              {1044, "DXBAREDITSIZINGCURSOR"}};
  const win::HINSTANCE program = win::GetModuleHandle(nullptr);
  std::set<win::HCURSOR> distinct;
  for (const Row& row : rows) {
    const win::HCURSOR cursor = Screen->Cursors(row.id);
    ASSERT_NE(cursor, nullptr) << row.name;
    // A lookup that fell back to the default cursor would also be non-null, so this comparison is
    // needed besides the one above.
    EXPECT_NE(cursor, Screen->Cursors(crDefault)) << row.name;
    EXPECT_EQ(cursor, win::LoadCursor(program, row.name)) << row.name;
    EXPECT_FALSE(cursor->IsIcon) << row.name;
    int32_t opaque = 0;
    // A zero in the AND mask blots out the screen below, so it counts as a visible pixel; a mask
    // without zeros would be an invisible cursor.
    for (uint8_t transparent : cursor->And) opaque += transparent == 0;
    EXPECT_GT(opaque, 0) << row.name << " shows something";
    distinct.insert(cursor);
  }
  // Equal handles collapse in the set, so four entries mean that no two ids share a cursor.
  EXPECT_EQ(distinct.size(), std::size(rows));
}

// Binds the three pointers against no user32, then a user32 without the exports, then the full
// one. A release comes before each bind, so a null result cannot be confused with a pointer left
// from the case before.
TEST(BarsToolbarUnit, UserEntryPointsAreNullWhereThePlatformLacksThem) {
  auto bound = [] {
    return std::vector<const void*>{reinterpret_cast<const void*>(dxUpdateLayeredWindow),
                                    reinterpret_cast<const void*>(dxAnimateWindow),
                                    reinterpret_cast<const void*>(dxSetLayeredWindowAttributes)};
  };
  const std::vector<const void*> none(3, nullptr);
  // Layered windows with per-pixel alpha depend on the display backend in use.
  auto platform = [] {
    // The expected value comes from the same kind of export lookup, so the test holds on backends
    // with and without this function.
    const bool layered = win::GetProcAddress(win::GetModuleHandle("user32"), "UpdateLayeredWindow") != nullptr;
    return std::vector<const void*>{layered ? reinterpret_cast<const void*>(&win::UpdateLayeredWindow) : nullptr,
                                    reinterpret_cast<const void*>(&win::AnimateWindow),
                                    reinterpret_cast<const void*>(&win::SetLayeredWindowAttributes)};
  };
  // The pointers may still be bound from the program's start, so they are cleared before the first
  // case.
  ReleaseBarUser32();
  EXPECT_EQ(bound(), none);
  {
    // A module table without user32 at all.
    win::ScopedModuleTable table({});
    BindBarUser32();
    EXPECT_EQ(bound(), none);
    ReleaseBarUser32();
  }
  // A user32 without the three entry points.
  for (const char* name : {"UpdateLayeredWindow", "AnimateWindow", "SetLayeredWindowAttributes"})
    win::HideModuleExport("user32.dll", name, win::TRUE);
  BindBarUser32();
  EXPECT_EQ(bound(), none);
  ReleaseBarUser32();
  // Hidden exports stay hidden beyond this test, so they are shown again before the last bind,
  // which also leaves the pointers bound for the tests that follow.
  for (const char* name : {"UpdateLayeredWindow", "AnimateWindow", "SetLayeredWindowAttributes"})
    win::HideModuleExport("user32.dll", name, win::FALSE);
  BindBarUser32();
  EXPECT_EQ(bound(), platform());
}

// Compares the class table with the expected rows, then checks that the registry agrees with it on
// control class, visibility and order. A row that is not listed must still be registered; it is
// only absent from the visible classes.
TEST(BarsToolbarUnit, TheRegistryMapsEachItemClassToItsControlInTheTablesOrder) {
  struct Row {
    TClass item, control;
    bool listed;
  } expected[] = {
      {TdxBarButton::StaticClass(), TdxBarButtonControl::StaticClass(), true},
      {TdxBarLargeButton::StaticClass(), TdxBarLargeButtonControl::StaticClass(), true},
      {TdxBarEdit::StaticClass(), TdxBarEditControl::StaticClass(), true},
      {TCustomdxBarCombo::StaticClass(), TCustomdxBarComboControl::StaticClass(), true},
      {TdxBarCombo::StaticClass(), TdxBarComboControl::StaticClass(), true},
      {TdxBarSubItem::StaticClass(), TdxBarSubItemControl::StaticClass(), true},
      {TdxBarListItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), true},
      {TdxBarContainerItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), true},
      {TdxBarExtraPaneListItem::StaticClass(), TdxBarContainerItemControl::StaticClass(), false},
      {TdxBarLabel::StaticClass(), TdxBarCustomStaticControl::StaticClass(), false},
      {TdxBarSeparator::StaticClass(), TdxBarSeparatorControl::StaticClass(), true},
      {TdxBarApplicationMenuButtonItem::StaticClass(), TdxBarApplicationMenuButtonControl::StaticClass(), false},
      {TdxBarQuickCustExtButton::StaticClass(), TdxBarQuickCustExtButtonControl::StaticClass(), false},
      {TdxBarQuickCustItem::StaticClass(), TdxBarQuickCustItemControl::StaticClass(), false},
      {TdxBarQuickAccessItem::StaticClass(), TdxBarSubItemControl::StaticClass(), false},
      {TSystemMenuSubItem::StaticClass(), TSystemMenuSubItemControl::StaticClass(), false},
  };
  const auto rows = dxBarItemClassRows();
  ASSERT_EQ(rows.size(), std::size(expected));
  TdxBarItemList* registry = ItemClassRegistry();
  ASSERT_NE(registry, nullptr);
  std::vector<TClass> listed;
  for (int32_t i = 0; i < registry->VisibleItemCount(); ++i) listed.push_back(registry->VisibleItemClass(i));
  // Starting at -1 makes a missing class fail: its position stays -1, which is not greater than
  // any previous one. Only rising positions are asked for, so other classes may stand between two
  // rows.
  int32_t previous = -1;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].ItemClass, expected[i].item) << i;
    EXPECT_EQ(rows[i].ControlClass, expected[i].control) << i;
    EXPECT_EQ(rows[i].Listed, expected[i].listed) << i;
    EXPECT_EQ(registry->ItemControlClassOf(expected[i].item), expected[i].control) << expected[i].item->Name;
    EXPECT_EQ(std::find(listed.begin(), listed.end(), expected[i].item) != listed.end(), expected[i].listed)
        << expected[i].item->Name;
    // Registered in the table's order, and known to streaming by name.
    int32_t at = -1;
    // Takes the first position of the class, so a later duplicate does not alter the order check.
    for (int32_t r = 0; r < registry->Count(); ++r)
      if (registry->ItemClassAt(r) == expected[i].item && at < 0) at = r;
    EXPECT_GT(at, previous) << expected[i].item->Name;
    previous = at;
    EXPECT_EQ(GetClass(expected[i].item->Name), expected[i].item);
  }
}

// Pointers and counts are flattened to integers so that two snapshots compare with one ==. The
// navigation controller must stay first, because ASecondStartAndStopChangeNothing reads element 0
// to see that the unit is running.
std::vector<uintptr_t> UnitState() {
  std::vector<uintptr_t> state{reinterpret_cast<uintptr_t>(NavigationControllerInstance()),
                               reinterpret_cast<uintptr_t>(ItemClassRegistry()),
                               uintptr_t(ItemClassRegistry() ? ItemClassRegistry()->Count() : -1),
                               reinterpret_cast<uintptr_t>(DitherBrush()),
                               reinterpret_cast<uintptr_t>(dxBarManagerList()),
                               reinterpret_cast<uintptr_t>(dxUpdateLayeredWindow),
                               reinterpret_cast<uintptr_t>(dxAnimateWindow),
                               reinterpret_cast<uintptr_t>(dxSetLayeredWindowAttributes),
                               reinterpret_cast<uintptr_t>(dxBarCreateItemControlProc()),
                               reinterpret_cast<uintptr_t>(InitProc()),
                               uintptr_t(ScreenColorDepth()),
                               uintptr_t(IsBarUnitFinalizing())};
  for (int32_t id = crdxBarDrag; id <= crdxBarEditSizing; ++id)
    state.push_back(reinterpret_cast<uintptr_t>(Screen->Cursors(id)));
  return state;
}

TEST(BarsToolbarUnit, ASecondStartAndStopChangeNothing) {
  const std::vector<uintptr_t> before = UnitState();
  // Without this, two snapshots of a library that was never started would compare equal and prove
  // nothing.
  ASSERT_NE(before[0], 0u);
  dxStartBars();
  // The snapshot holds the registry's count as well as its address, so classes registered a second
  // time in the same registry would show here.
  EXPECT_EQ(UnitState(), before);
  dxStopBars();
  EXPECT_EQ(UnitState(), before);
}

// The shut-down frees what the start-up made, and a start-up afterwards makes nothing again.
TEST(BarsToolbarUnitDeathTest, ShutDownReleasesTheUnitsStateForGood) {
  // In this style the child process runs the test program afresh up to the statement below, so the
  // parent keeps its running library.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // One stop is enough because it matches the program's single start. The exit code tells the
  // failures apart: 1 when something was not released, 2 when the later start or BuildDitherBrush
  // made something again, 3 for both. The first result is taken before dxStartBars, so the restart
  // cannot affect it.
  EXPECT_EXIT(
      {
        dxStopBars();
        const bool released = IsBarUnitFinalizing() && !NavigationControllerInstance() && !ItemClassRegistry() &&
                              !DitherBrush() && !dxBarManagerList() && !SharedFlatPainter() &&
                              !dxUpdateLayeredWindow && !dxAnimateWindow && !dxSetLayeredWindowAttributes &&
                              !dxBarCreateItemControlProc() && InitProc() != &DxBarInitProcHook;
        dxStartBars();
        BuildDitherBrush();
        const bool stillReleased = !NavigationControllerInstance() && !ItemClassRegistry() && !DitherBrush() &&
                                   !dxBarManagerList() && !dxBarCreateItemControlProc();
        std::exit((released ? 0 : 1) | (stillReleased ? 0 : 2));
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
