// Toolbars driven headless: a new bar's defaults, what the setters do to the
// window, showing and hiding with the docked position kept, the docking place,
// rows, the main menu, closing and moving rules, refusals, names, fonts,
// loading and assignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/typinfo.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/recording_toolbar_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

using namespace bartest;

namespace {

// All the docking styles as one set, dsNone included, so that a NotDocking equal to it rules out
// floating as well as the four sides. CanCloseAndIsMovable takes one bit away at a time to leave
// exactly one place open.
constexpr TdxBarDockingStyles kAllStyles = DockingStyleBit(dsNone) | DockingStyleBit(dsLeft) |
                                           DockingStyleBit(dsTop) | DockingStyleBit(dsRight) |
                                           DockingStyleBit(dsBottom);

// Gives each test a fresh form, one manager on it and an empty log. Bars from m().Bars()->Add()
// have ordinary windows and leave the log alone; a bar from RecordingBar() has a window that
// writes what it is told into log_, which the tests clear before the step they measure.
class ToolbarTest : public BarFormTest {
protected:
  // The base class goes first because the manager needs form_ as its owner. The manager's name is
  // fixed here because new bars build theirs from it: the naming tests expect dxBarManager1Bar1
  // and so on.
  void SetUp() override {
    BarFormTest::SetUp();
    manager_ = std::make_unique<TdxBarManager>(form_.get());
    manager_->SetName("dxBarManager1");
    ToolbarWindowLog() = &log_;
  }
  // Runs SetUp backwards. The log is unhooked first, so windows that go down with the manager have
  // no log to write to. The manager goes before the form because the form is its owner and would
  // otherwise free a component that manager_ still holds.
  void TearDown() override {
    ToolbarWindowLog() = nullptr;
    manager_.reset();
    BarFormTest::TearDown();
  }
  TdxBarManager& m() { return *manager_; }
  // A bar of the manager whose window records what it is told.
  TdxBar* RecordingBar() {
    // Made by hand and joined through SetParentComponent because Bars()->Add() gives the caller no
    // choice of class.
    auto* bar = new TRecordingToolbar(form_.get());
    bar->SetParentComponent(manager_.get());
    return bar;
  }
  // A dock site on the form, aligned to ASide, working for AManager.
  TdxBarDockControl* FormDock(TdxBarManager* AManager, TAlign AAlign) {
    // The form is both owner and parent, so a test need not delete the dock. AManager need not be
    // the fixture's own: BadValuesAreRefusedOrClamped passes a second manager to get a foreign
    // dock on this form.
    auto* dock = new TdxBarDockControl(form_.get());
    dock->SetParent(form_.get());
    dock->SetAlign(AAlign);
    dock->SetBarManager(AManager);
    return dock;
  }

  std::unique_ptr<TdxBarManager> manager_;
  TLog log_;
};

// ---------------------------------------------------------------- defaults

TEST_F(ToolbarTest, NewBarHasTheDocumentedDefaults) {
  TdxBar* bar = m().Bars()->Add();
  // Booleans, enums, sets and colours are all widened to int64_t, so one loop can compare them
  // through GetOrdProp. The string properties have no ordinal value and are checked after the
  // loop.
  const struct {
    const char* name;
    int64_t value;
  } ordinals[] = {
      {"AllowClose", 1},        {"AllowCustomizing", 1},   {"AllowQuickCustomizing", 1}, {"AllowReset", 1},
      {"BorderStyle", bbsSingle}, {"Color", 0x20000000},   {"DockedDockingStyle", dsTop}, {"DockedLeft", 0},
      {"DockedTop", 0},         {"DockingStyle", dsNone},  {"FloatLeft", 0},             {"FloatTop", 0},
      {"FloatClientWidth", 0},  {"FloatClientHeight", 0},  {"Hidden", 0},                {"IsMainMenu", 0},
      {"MultiLine", 0},         {"NotDocking", 0},         {"OneOnRow", 0},              {"RotateWhenVertical", 1},
      {"Row", 0},               {"ShowMark", 1},           {"SizeGrip", 1},              {"UseOwnFont", 0},
      {"UseRecentItems", 1},    {"UseRestSpace", 0},       {"Visible", 0},               {"WholeRow", 0},
      {"AlphaBlendValue", 255},
  };
  for (const auto& c : ordinals) {
    PPropInfo prop = GetPropInfo(bar, c.name);
    ASSERT_NE(prop, nullptr) << c.name;
    // The value a new bar really has and the default declared for it must both match the table. If
    // they differed, a property left out by the writer would come back from a save and load with
    // another value than it had.
    EXPECT_EQ(GetOrdProp(bar, prop), c.value) << c.name;
    // The writer leaves a value out when it equals the declared default.
    ASSERT_TRUE(prop->Default.has_value()) << c.name;
    EXPECT_EQ(*prop->Default, c.value) << c.name;
  }
  for (const char* name : {"Caption", "KeyTip", "OldName"}) EXPECT_EQ(GetStrProp(bar, name), "") << name;
  EXPECT_EQ(bar->GetDockControl(), nullptr);
  EXPECT_EQ(bar->DockedDockControl(), nullptr);
  EXPECT_TRUE(bar->Glyph()->Empty());
  EXPECT_TRUE(bar->BackgroundBitmap()->Empty());
  EXPECT_EQ(bar->GetItemLinks()->Count(), 0);
  EXPECT_EQ(bar->GetControl(), nullptr);
  // Font starts as the manager's, without making it the bar's own.
  EXPECT_EQ(bar->Font()->Name(), m().Font()->Name());
  EXPECT_EQ(bar->Font()->Size(), m().Font()->Size());
  EXPECT_FALSE(bar->UseOwnFont());
  EXPECT_EQ(m().Bars()->DockingZoneSize, 23);
}

// ---------------------------------------------------------------- setter effects

TEST_F(ToolbarTest, SettersTellADockedWindowWhatTheyChanged) {
  TdxBar* bar = RecordingBar();
  // The bar is docked and shown before the table runs because the setters can only tell a window
  // that exists. What the showing itself logs is cleared at the start of the first case.
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  ASSERT_NE(bar->GetControl(), nullptr);
  const struct {
    const char* what;
    std::function<void()> set;
    // The whole log is compared, order included, so an extra notice or a rebuild ahead of the
    // frame fails the case. An empty list means the window must hear nothing.
    TLog expected;
  } cases[] = {
      {"ShowMark", [&] { bar->SetShowMark(false); }, {"rebuild"}},
      {"UseRestSpace", [&] { bar->SetUseRestSpace(true); }, {"rebuild"}},
      {"NotDocking", [&] { bar->SetNotDocking(DockingStyleBit(dsLeft)); }, {"rebuild"}},
      {"UseRecentItems", [&] { bar->SetUseRecentItems(false); }, {"rebuild"}},
      {"MultiLine", [&] { bar->SetMultiLine(true); }, {"rebuild"}},
      {"BorderStyle", [&] { bar->SetBorderStyle(bbsNone); }, {"frame", "rebuild"}},
      {"Color", [&] { bar->SetColor(clRed); }, {"frame", "rebuild"}},
      {"RotateWhenVertical", [&] { bar->SetRotateWhenVertical(false); }, {"font"}},
      // Only a floating window shows the caption.
      {"Caption", [&] { bar->SetCaption("Tools"); }, {}},
      {"AllowCustomizing", [&] { bar->SetAllowCustomizing(false); }, {}},
      {"AllowReset", [&] { bar->SetAllowReset(false); }, {}},
      {"KeyTip", [&] { bar->SetKeyTip("T"); }, {}},
      // Not a status-bar-like bar: the grip is not in its frame.
      {"SizeGrip", [&] { bar->SetSizeGrip(false); }, {}},
  };
  for (const auto& c : cases) {
    // All cases work on the same bar and earlier changes stay in force, so only the log is reset.
    // Each setter must therefore be given a value the property does not hold yet, or the case
    // would not test a change.
    log_.clear();
    c.set();
    EXPECT_EQ(log_, c.expected) << c.what;
  }
}

TEST_F(ToolbarTest, FloatingWindowRefreshesItsCaption) {
  TdxBar* bar = RecordingBar();
  // No docking style is set: the default dsNone makes a shown bar float.
  bar->SetVisible(true);
  ASSERT_TRUE(bar->IsFloating());
  const struct {
    const char* what;
    std::function<void()> set;
  } cases[] = {
      {"Caption", [&] { bar->SetCaption("Tools"); }},
      {"AllowClose", [&] { bar->SetAllowClose(false); }},
      {"AllowQuickCustomizing", [&] { bar->SetAllowQuickCustomizing(false); }},
  };
  for (const auto& c : cases) {
    log_.clear();
    c.set();
    // One repaint and nothing else: these changes need neither a rebuild nor a new frame. The same
    // caption change on a docked window logs nothing, as the test above shows.
    EXPECT_EQ(log_, TLog{"repaint"}) << c.what;
  }
}

TEST_F(ToolbarTest, FloatingWindowTakesTheStoredBoundsPlusTheFrame) {
  TdxBar* bar = m().Bars()->Add();
  // The float bounds are stored while the bar is still hidden, so the window has to pick them up
  // when it is made.
  bar->SetFloatLeft(120);
  bar->SetFloatTop(80);
  bar->SetFloatClientWidth(200);
  bar->SetFloatClientHeight(30);
  bar->SetVisible(true);
  TCustomdxBarControl* w = bar->GetControl();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DockingStyle(), dsNone);
  EXPECT_EQ(w->DockControl(), nullptr);
  // The client is what the layout makes of FloatClientWidth.
  auto* window = dynamic_cast<TdxBarControl*>(w);
  ASSERT_NE(window, nullptr);
  // The layout is asked for the client size it makes of a width of 200, and the frame is added to
  // that. With a client cx of 180 and a frame 6 wide, the right edge would be 120 + 180 + 6 = 306.
  // The stored height of 30 does not enter the expected rectangle.
  const TSize client = window->CalcSizeForWidth(dsNone, 200);
  EXPECT_EQ(w->BoundsRect(), TRect(120, 80, 120 + client.cx + bar->GetNonClientWidth(dsNone),
                                   80 + client.cy + bar->GetNonClientHeight(dsNone)));
  // A moved float position moves the window at once.
  bar->SetFloatLeft(10);
  EXPECT_EQ(w->Left(), 10);
}

// ---------------------------------------------------------------- showing and hiding

TEST_F(ToolbarTest, HidingAndShowingKeepsTheDockedPlace) {
  // Made once, outside the loop, because the table holds its pointer. The bars are deleted after
  // each case, the dock stays.
  TdxBarDockControl* leftDock = FormDock(&m(), alLeft);
  const struct {
    const char* what;
    TdxBarDockControl* dock;
    TdxBarDockingStyle style;
    bool companion;  // another bar shares the row
    // Null for an edge dock: the bar remembers that place by its side alone. Only a dock site on
    // the form is remembered as an object.
    TdxDockControl* expectedDockedDock;
    TdxBarDockingStyle expectedSide;
  } cases[] = {
      {"top edge dock, alone", nullptr, dsTop, false, nullptr, dsTop},
      {"bottom edge dock, sharing the row", nullptr, dsBottom, true, nullptr, dsBottom},
      {"form dock site on the left", leftDock, dsNone, false, leftDock, dsLeft},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TdxBar* bar = m().Bars()->Add();
    if (c.dock)
      bar->SetDockControl(c.dock);
    else
      bar->SetDockingStyle(c.style);
    bar->SetVisible(true);
    TdxBar* other = nullptr;
    if (c.companion) {
      other = m().Bars()->Add();
      other->SetDockingStyle(c.style);
      other->SetVisible(true);
      // The case is only worth something if both bars really share a row, since OneOnRow is
      // expected to be false because of it.
      ASSERT_EQ(other->DockRow(), bar->DockRow());
    }
    ASSERT_NE(bar->GetControl(), nullptr);
    EXPECT_EQ(bar->GetControl()->DockingStyle(), c.expectedSide);
    // The dock site places the window 80 along its row, clear of the
    // companion before it; the bar learns its place when it hides.
    TdxDockControl* dock = bar->GetRealDockControl();
    const bool vertical = dock->IsVertical();
    // Along the row means down in a vertical dock and across in a horizontal one: the left dock
    // site gives (0, 80), the top and bottom edges give (80, 0).
    const TPoint place = vertical ? TPoint(0, 80) : TPoint(80, 0);
    auto* window = dynamic_cast<TdxBarControl*>(bar->GetControl());
    ASSERT_NE(window, nullptr);
    // MoveBarInDock takes a screen point, so the place is converted from the dock's client
    // coordinates. The window's own bounds, checked next, are relative to the dock again.
    dock->MoveBarInDock(window, dock->ClientToScreen(place));
    ASSERT_EQ(window->BoundsRect().TopLeft(), place);
    // Hiding stores the place in the bar and lets go of the window, so the local window pointer
    // must not be used from here on.
    bar->SetVisible(false);
    EXPECT_EQ(bar->GetControl(), nullptr);
    EXPECT_EQ(bar->DockedLeft(), place.X);
    EXPECT_EQ(bar->DockedTop(), place.Y);
    EXPECT_EQ(bar->GetDockedDockingStyle(), c.expectedSide);
    EXPECT_EQ(bar->DockedDockControl(), c.expectedDockedDock);
    // OneOnRow was not set by the test: the bar learns it on hiding, from whether another bar was
    // in its row.
    EXPECT_EQ(bar->OneOnRow(), !c.companion);
    // The bar gets a window again, and it has to be placed from what was stored on hiding, even
    // when the companion has been alone in the row meanwhile.
    bar->SetVisible(true);
    ASSERT_NE(bar->GetControl(), nullptr);
    EXPECT_EQ(bar->GetControl()->BoundsRect().TopLeft(), place);
    EXPECT_EQ(bar->GetControl()->DockingStyle(), c.expectedSide);
    EXPECT_EQ(bar->GetControl()->DockControl(), bar->GetRealDockControl());
    // Null in the cases without a companion, where delete does nothing. Removing both bars keeps
    // them out of the next case.
    delete other;
    delete bar;
  }
}

TEST_F(ToolbarTest, VisibleChangesAnnounceThemselves) {
  std::vector<std::pair<TdxBar*, bool>> heard;
  // The handler reads GetVisible() itself, so the test also proves that the property already has
  // its new value when the event fires.
  m().OnBarVisibleChange = [&](TdxBarManager*, TdxBar* b) { heard.emplace_back(b, b->GetVisible()); };
  TdxBar* bar = m().Bars()->Add();
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  // Showing a bar that is already visible is no change: three calls to SetVisible give two events.
  bar->SetVisible(true);
  bar->SetVisible(false);
  using P = std::pair<TdxBar*, bool>;
  EXPECT_EQ(heard, (std::vector<P>{P(bar, true), P(bar, false)}));
  // The emptied row went with the window.
  EXPECT_EQ(bar->DockRow(), nullptr);
  EXPECT_EQ(m().Bars()->EdgeDock(dsTop)->GetRowCount(), 0);
}

TEST_F(ToolbarTest, ShowingIsRefusedWhileTheManagerIsDestroyed) {
  TdxBar* first = m().Bars()->Add();
  TdxBar* second = m().Bars()->Add();
  second->SetDockingStyle(dsTop);
  // Starts as true so that a handler that never ran cannot pass for a refusal; reached then tells
  // the two failures apart.
  bool shownDuringDestruction = true;
  bool reached = false;
  // Bars go last first: the second one's notice reaches a live first bar.
  second->OnDestroy = [&](TObject*) {
    reached = true;
    first->SetVisible(true);
    // Either sign counts as shown: the property turned on, or a window made without it.
    shownDuringDestruction = first->GetVisible() || first->GetControl();
  };
  // Destroys the manager in the middle of the test, which runs the handler above. The reset in
  // TearDown then finds an empty pointer and does nothing.
  manager_.reset();
  EXPECT_TRUE(reached);
  EXPECT_FALSE(shownDuringDestruction);
}

// ---------------------------------------------------------------- docking place

TEST_F(ToolbarTest, LeavingAFormDockGoesToTheEdgeDockOfTheSameSide) {
  const struct {
    TAlign align;
    TdxBarDockingStyle side;
  } cases[] = {{alLeft, dsLeft}, {alTop, dsTop}, {alRight, dsRight}, {alBottom, dsBottom}};
  for (const auto& c : cases) {
    TdxBarDockControl* dock = FormDock(&m(), c.align);
    TdxBar* bar = m().Bars()->Add();
    bar->SetDockControl(dock);
    bar->SetVisible(true);
    // The side was never set: it comes from the alignment of the dock.
    EXPECT_EQ(bar->GetDockingStyle(), c.side);
    // Taking the dock away does not make the bar float. It keeps its side, and with no dock site
    // of its own that side leads to the manager's edge dock, where the window moves at once.
    bar->SetDockControl(nullptr);
    EXPECT_EQ(bar->GetDockingStyle(), c.side);
    EXPECT_EQ(bar->GetRealDockControl(), m().Bars()->EdgeDock(c.side));
    ASSERT_NE(bar->GetControl(), nullptr);
    EXPECT_EQ(bar->GetControl()->DockControl(), m().Bars()->EdgeDock(c.side));
    delete bar;
  }
}

TEST_F(ToolbarTest, DockingStyleMovesTheWindowAndAnnouncesTheChange) {
  TdxBar* bar = m().Bars()->Add();
  TdxBarDockControl* dock = FormDock(&m(), alRight);
  int announced = 0;
  m().OnBarDockingStyleChange = [&](TdxBarManager*, TdxBar*) { ++announced; };
  // The bar is still hidden, yet the event fires, because the dock turns its style from dsNone to
  // dsRight.
  bar->SetDockControl(dock);
  EXPECT_EQ(announced, 1);
  bar->SetVisible(true);
  // One call changes the side and drops the form dock, and still gives a single event, so the
  // count goes from 1 to 2.
  bar->SetDockingStyle(dsBottom);
  EXPECT_EQ(announced, 2);
  // Choosing a side leaves the form dock site.
  EXPECT_EQ(bar->GetDockControl(), nullptr);
  ASSERT_NE(bar->GetControl(), nullptr);
  EXPECT_EQ(bar->GetControl()->DockingStyle(), dsBottom);
  EXPECT_EQ(bar->GetControl()->DockControl(), m().Bars()->EdgeDock(dsBottom));
  // The style the bar already has: no event, the count stays at 2.
  bar->SetDockingStyle(dsBottom);
  EXPECT_EQ(announced, 2);
}

TEST_F(ToolbarTest, DockingStyleAndControlTogether) {
  TdxBarDockControl* dock = FormDock(&m(), alLeft);
  const struct {
    const char* what;
    // The style asked for, which a form dock overrules: the first case asks for dsTop but gets
    // dsLeft from the dock aligned left.
    TdxBarDockingStyle style;
    TdxDockControl* given;
    TdxBarDockControl* expectedDock;
    TdxBarDockingStyle expectedStyle;
  } cases[] = {
      {"a form dock", dsTop, dock, dock, dsLeft},
      {"an edge dock counts as none", dsRight, m().Bars()->EdgeDock(dsRight), nullptr, dsRight},
      {"a style alone", dsBottom, nullptr, nullptr, dsBottom},
      {"floating", dsNone, nullptr, nullptr, dsNone},
  };
  for (const auto& c : cases) {
    TdxBar* bar = m().Bars()->Add();
    // Every case starts from the top edge, so the floating case is a real move and not the state
    // of a new bar.
    bar->SetDockingStyle(dsTop);
    bar->SetDockingStyleAndControl(c.style, c.given);
    EXPECT_EQ(bar->GetDockControl(), c.expectedDock) << c.what;
    EXPECT_EQ(bar->GetDockingStyle(), c.expectedStyle) << c.what;
    delete bar;
  }
}

// ---------------------------------------------------------------- rows

TEST_F(ToolbarTest, RowBeyondTheLastAppends) {
  const struct {
    const char* what;
    bool locked;
    int32_t expectedRow;
    int32_t expectedRows;
  } cases[] = {{"one row normally", false, 2, 3}, {"up to the row while the bars update", true, 5, 6}};
  // The dock starts with rows 0 and 1, and the bar asks for row 5. Normally one row is appended,
  // so the bar lands in row 2 of 3. During a bars update rows are added until row 5 exists, so it
  // lands there and the dock has 6.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TdxBarDockControl* dock = FormDock(&m(), alTop);
    dock->AddRow();
    dock->AddRow();
    TdxBar* bar = m().Bars()->Add();
    bar->SetDockControl(dock);
    // Locked only after the bar is docked, so that SetRow is what the case measures under the
    // lock.
    if (c.locked) m().BeginBarsUpdate();
    bar->SetRow(5);
    EXPECT_EQ(bar->GetRow(), c.expectedRow);
    EXPECT_EQ(dock->GetRowCount(), c.expectedRows);
    ASSERT_NE(bar->DockRow(), nullptr);
    EXPECT_EQ(bar->DockRow()->DockControl(), dock);
    // Back to an existing row: the emptied one goes.
    bar->SetRow(0);
    EXPECT_EQ(bar->GetRow(), 0);
    // Only the row the bar has just left goes: 3 becomes 2, and under the lock 6 becomes 5. The
    // other empty rows stay, so the counts have to be read before the update ends.
    EXPECT_EQ(dock->GetRowCount(), c.expectedRows - 1);
    if (c.locked) m().EndBarsUpdate();
    delete bar;
  }
}

// ---------------------------------------------------------------- main menu, closing, moving

TEST_F(ToolbarTest, ASecondMainMenuTakesOverFromTheFirst) {
  TdxBar* first = m().Bars()->Add();
  TdxBar* second = m().Bars()->Add();
  first->SetIsMainMenu(true);
  EXPECT_TRUE(first->WholeRow());
  EXPECT_TRUE(first->MultiLine());
  EXPECT_EQ(m().GetMainMenuBar(), first);
  // A main menu always wraps.
  first->SetMultiLine(false);
  EXPECT_TRUE(first->MultiLine());
  second->SetIsMainMenu(true);
  // Losing the role also undoes what came with it: WholeRow and MultiLine were turned on by
  // SetIsMainMenu and go off again without a call on the first bar.
  EXPECT_FALSE(first->IsMainMenu());
  EXPECT_FALSE(first->WholeRow());
  EXPECT_FALSE(first->MultiLine());
  EXPECT_TRUE(second->IsMainMenu());
  EXPECT_EQ(m().GetMainMenuBar(), second);
  delete second;
  // The role does not fall back to the first bar when the main menu is deleted.
  EXPECT_EQ(m().GetMainMenuBar(), nullptr);
}

TEST_F(ToolbarTest, CanCloseAndIsMovable) {
  TdxBar* bar = m().Bars()->Add();
  const struct {
    // A bar can be closed only if AllowClose is on and it is not the main menu, so just the first
    // of the four combinations gives true.
    bool allowClose, mainMenu, expected;
  } closing[] = {{true, false, true}, {false, false, false}, {true, true, false}, {false, true, false}};
  for (const auto& c : closing) {
    bar->SetAllowClose(c.allowClose);
    bar->SetIsMainMenu(c.mainMenu);
    EXPECT_EQ(bar->CanClose(), c.expected) << c.allowClose << c.mainMenu;
  }
  const struct {
    // The two sets are not joined. In the last row the bar refuses all but the bottom and the
    // manager refuses the bottom, which together is every style, and the bar still counts as
    // movable. It is fixed in place only when one of the sets holds every style by itself.
    TdxBarDockingStyles own, manager;
    bool expected;
  } moving[] = {
      {0, 0, true},
      {kAllStyles, 0, false},
      {0, kAllStyles, false},
      {TdxBarDockingStyles(kAllStyles & ~DockingStyleBit(dsNone)), 0, true},
      {TdxBarDockingStyles(kAllStyles & ~DockingStyleBit(dsBottom)), DockingStyleBit(dsBottom), true},
  };
  // The bar is still the main menu with AllowClose off from the last closing case, so the cases
  // also show that neither setting stops it from being moved.
  for (const auto& c : moving) {
    bar->SetNotDocking(c.own);
    m().SetNotDocking(c.manager);
    EXPECT_EQ(bar->IsMovable(), c.expected) << int(c.own) << " " << int(c.manager);
  }
}

// ---------------------------------------------------------------- refusals

TEST_F(ToolbarTest, BadValuesAreRefusedOrClamped) {
  TdxBar* first = m().Bars()->Add();
  TdxBar* bar = m().Bars()->Add();
  first->SetCaption("General");
  bar->SetCaption("Navigation");
  // The other bar has this caption, so the call is dropped without an error and the old caption
  // stays.
  bar->SetCaption("General");
  EXPECT_EQ(bar->Caption(), "Navigation");
  // Its own caption again is no conflict.
  bar->SetCaption("Navigation");
  EXPECT_EQ(bar->Caption(), "Navigation");

  // All three values are 0 already, so the checks ask only that no negative number is stored,
  // whether it is clamped or ignored.
  bar->SetDockedLeft(-5);
  bar->SetDockedTop(-1);
  bar->SetRow(-3);
  EXPECT_EQ(bar->DockedLeft(), 0);
  EXPECT_EQ(bar->DockedTop(), 0);
  EXPECT_EQ(bar->GetRow(), 0);

  // Declared before its manager so that it is destroyed after it: the form owns the manager and
  // must not find a stack object still on its list.
  TForm otherForm(nullptr);
  TdxBarManager other(&otherForm);
  // The dock sits on the same form as the bar. What makes it foreign is the manager it works for.
  TdxBarDockControl* foreign = FormDock(&other, alLeft);
  bar->SetDockControl(foreign);
  bar->SetDockedDockControl(foreign);
  EXPECT_EQ(bar->GetDockControl(), nullptr);
  EXPECT_EQ(bar->DockedDockControl(), nullptr);
  // Deleted here because form_ would keep it until TearDown, after the local manager it points to
  // has gone.
  delete foreign;
}

// ---------------------------------------------------------------- names

TEST_F(ToolbarTest, NewBarsTakeTheFirstFreeNumber) {
  TdxBar* b1 = m().Bars()->Add();
  TdxBar* b2 = m().Bars()->Add();
  EXPECT_EQ(b1->Name(), "dxBarManager1Bar1");
  EXPECT_EQ(b2->Name(), "dxBarManager1Bar2");
  delete b1;
  // With Bar1 deleted and Bar2 still there, the first free number is 1 and the next one after that
  // is 3.
  EXPECT_EQ(m().Bars()->Add()->Name(), "dxBarManager1Bar1");
  EXPECT_EQ(m().Bars()->Add()->Name(), "dxBarManager1Bar3");
}

TEST_F(ToolbarTest, NamesReadWithABarListGoToOldName) {
  TdxBar* bar = m().Bars()->Add();
  // While Restoring is set, SetName stores the name in OldName and leaves the bar the name it got
  // from Add().
  bar->Restoring = true;
  bar->SetName("StoredBar");
  bar->Restoring = false;
  EXPECT_EQ(bar->OldName(), "StoredBar");
  EXPECT_EQ(bar->Name(), "dxBarManager1Bar1");
}

// ---------------------------------------------------------------- fonts

TEST_F(ToolbarTest, FontsFollowTheManagerUntilTheBarHasItsOwn) {
  // The system font and scaling would otherwise override the manager's size.
  m().SetUseSystemFont(false);
  m().SetScaled(false);
  TdxBar* bar = RecordingBar();
  TdxBar* plain = m().Bars()->Add();
  bar->SetVisible(true);
  // The three sizes used here differ, so each check shows whose font is in use. With a manager
  // size of 8, the bar's own is 12 and the manager's later one is 9.
  const int managerSize = m().Font()->Size();
  log_.clear();
  TFont own;
  own.Assign(m().Font());
  own.SetSize(managerSize + 4);
  bar->SetFont(&own);
  EXPECT_TRUE(bar->UseOwnFont());
  EXPECT_EQ(bar->GetControl()->Font()->Size(), managerSize + 4);
  // Searched for rather than compared with the whole log: the window may be told other things
  // along with the font.
  EXPECT_NE(std::find(log_.begin(), log_.end(), "font"), log_.end());
  // The manager's font reaches only bars without their own.
  m().Font()->SetSize(managerSize + 1);
  EXPECT_EQ(bar->Font()->Size(), managerSize + 4);
  EXPECT_EQ(plain->Font()->Size(), managerSize + 1);
  EXPECT_FALSE(plain->UseOwnFont());
  // Giving up its own font, the bar takes the size the manager has now, managerSize + 1, and not
  // the one from before SetFont.
  bar->SetUseOwnFont(false);
  EXPECT_EQ(bar->Font()->Size(), managerSize + 1);
  EXPECT_FALSE(bar->UseOwnFont());
}

// ---------------------------------------------------------------- loading

TEST_F(ToolbarTest, LoadedValuesWaitForTheManagersLoaded) {
  TdxBar* bar = m().Bars()->Add();
  m().SetLoading(true);
  // Visible is set before the side on purpose: Loaded() has to apply the two in its own order,
  // whatever order they were read in. Until then the setters only fill LoadedVisible and
  // LoadedDockingStyle.
  bar->SetVisible(true);
  bar->SetDockingStyle(dsLeft);
  EXPECT_FALSE(bar->GetVisible());
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  EXPECT_EQ(bar->GetControl(), nullptr);
  EXPECT_TRUE(bar->LoadedVisible());
  EXPECT_EQ(bar->LoadedDockingStyle(), dsLeft);
  m().Loaded();
  EXPECT_TRUE(bar->GetVisible());
  // The side came before Visible: the window was made on the left.
  ASSERT_NE(bar->GetControl(), nullptr);
  EXPECT_EQ(bar->GetControl()->DockingStyle(), dsLeft);
  EXPECT_EQ(bar->GetControl()->DockControl(), m().Bars()->EdgeDock(dsLeft));
  EXPECT_TRUE(bar->Predefined);
  EXPECT_TRUE(bar->CanReset());
}

// ---------------------------------------------------------------- assignment

TEST_F(ToolbarTest, AssignCopiesTheSettingsAndShowsInThePlaceCopied) {
  // Every setting gets a value other than its default, so a property that Assign misses shows up
  // as a default in the copy.
  TdxBar* src = m().Bars()->Add();
  src->SetCaption("Navigation");
  src->SetAllowClose(false);
  src->SetBorderStyle(bbsNone);
  // Set directly on a bar that is not hidden again before Assign: hiding would overwrite it with
  // the place of the window.
  src->SetDockedLeft(377);
  src->SetFloatLeft(15);
  src->SetFloatClientWidth(90);
  src->SetHidden(true);
  src->SetNotDocking(DockingStyleBit(dsRight));
  src->SetOldName("Old");
  src->SetShowMark(false);
  src->SetWholeRow(true);
  src->SetUseRestSpace(true);
  src->SetColor(clBlue);
  src->SetDockingStyle(dsLeft);
  src->SetKeyTip("N");
  src->SetMultiLine(true);
  src->SetAlphaBlendValue(100);
  src->SetVisible(true);

  TForm otherForm(nullptr);
  // The copy belongs to a second manager, where the caption Navigation is still free.
  TdxBarManager other(&otherForm);
  TdxBar* copy = other.Bars()->Add();
  copy->Assign(src);
  EXPECT_EQ(copy->Caption(), "Navigation");
  EXPECT_FALSE(copy->AllowClose());
  EXPECT_EQ(copy->BorderStyle(), bbsNone);
  EXPECT_EQ(copy->DockedLeft(), 377);
  EXPECT_EQ(copy->FloatLeft(), 15);
  EXPECT_EQ(copy->FloatClientWidth(), 90);
  EXPECT_TRUE(copy->Hidden());
  EXPECT_EQ(copy->GetNotDocking(), DockingStyleBit(dsRight));
  EXPECT_EQ(copy->OldName(), "Old");
  EXPECT_FALSE(copy->ShowMark());
  EXPECT_TRUE(copy->WholeRow());
  EXPECT_TRUE(copy->UseRestSpace());
  EXPECT_EQ(copy->Color(), clBlue);
  EXPECT_EQ(copy->GetDockingStyle(), dsLeft);
  EXPECT_TRUE(copy->GetVisible());
  // The copied Visible has to make a window, and the copied side has to be in place by then, or
  // the window would not be on the left.
  ASSERT_NE(copy->GetControl(), nullptr);
  EXPECT_EQ(copy->GetControl()->DockingStyle(), dsLeft);
  // Not copied.
  EXPECT_EQ(copy->KeyTip(), "");
  EXPECT_FALSE(copy->MultiLine());
  EXPECT_EQ(copy->AlphaBlendValue(), 255);

  // Within one manager the caption stays unique.
  TdxBar* twin = m().Bars()->Add();
  // The caption is taken by src in this manager, so the assignment leaves the twin with the one it
  // had.
  const std::string before = twin->Caption();
  twin->Assign(src);
  EXPECT_EQ(twin->Caption(), before);
}

}  // namespace
