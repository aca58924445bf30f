// Tearing a menu off into a floating toolbar: the caption of a menu opened
// from a detachable sub-item, its hot state, the drag out of the zone, back
// into it, Escape, the release, and the loop's ends when the bar, the menu or
// the capture goes away or the application quits. Input is queued before the
// loop runs; what has to happen inside the loop a one-shot thread timer does.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/winuser.h"
#include "tests/ui/bars/personalized_menu_doubles.h"
#include "tests/ui/bars/designer_double.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace bartest {
namespace {

// Records the dragging state the tear-off gives the design controller.
class TDraggingDesigner : public TDesignerDouble {
public:
  bool IsDragging(TdxBarManager*) override { return dragging_; }
  void SetDragging(TdxBarManager*, bool AValue) override {
    dragging_ = AValue;
    Log.push_back(AValue);
  }
  std::vector<bool> Log;

private:
  bool dragging_ = false;
};

// Runs its steps one at a time from the loop that waits for messages: a
// step's input is handled before the next step runs (queued moves would
// merge into one). A watchdog takes the capture away from a loop that is
// still running long after the steps, so a fault fails the test instead of
// hanging it.
class LoopScript {
public:
  explicit LoopScript(std::vector<std::function<void()>> ASteps) {
    Steps().assign(ASteps.begin(), ASteps.end());
    step_ = win::SetTimer(nullptr, 0, 1, &Step);
    watchdog_ = win::SetTimer(nullptr, 0, 5000, &Watchdog);
  }
  ~LoopScript() {
    win::KillTimer(nullptr, step_);
    win::KillTimer(nullptr, watchdog_);
    Steps().clear();
  }
  LoopScript(const LoopScript&) = delete;
  LoopScript& operator=(const LoopScript&) = delete;

private:
  static std::deque<std::function<void()>>& Steps() {
    static std::deque<std::function<void()>> steps;
    return steps;
  }
  static void Step(win::HWND, win::UINT, win::UINT_PTR AId, win::DWORD) {
    if (Steps().empty()) {
      win::KillTimer(nullptr, AId);
      return;
    }
    std::function<void()> next = std::move(Steps().front());
    Steps().pop_front();
    next();
  }
  static void Watchdog(win::HWND, win::UINT, win::UINT_PTR AId, win::DWORD) {
    win::KillTimer(nullptr, AId);
    ADD_FAILURE() << "the loop did not end";
    win::ReleaseCapture();
  }
  win::UINT_PTR step_ = 0, watchdog_ = 0;
};

class TearOffTest : public PersonalizedMenuFormTest {
protected:
  void SetUp() override {
    PersonalizedMenuFormTest::SetUp();
    tools = Manager()->Bars()->Add();
    tools->SetCaption("Tools");
    tools->GetItemLinks()->Add()->SetItem(NewButton("Hammer"));
    file = NewSubItem("File", 3, {});
    file->SetDetachable(true);
    file->SetDetachingBar(tools->Index());
    file->OnDetaching = [this](TObject*) { ++detachings; };
    control = OnToolbar(file);
    ASSERT_NE(control, nullptr);
  }
  // Opens the menu with a click on its toolbar item.
  TdxBarSubMenuControl* OpenFile() {
    ClickAt(CentreOf(control->ItemLink()));
    return WindowOf(file->ItemLinks());
  }
  // The tear-off caption of a menu, on screen.
  static TRect CaptionOnScreen(TdxBarSubMenuControl* AMenu) {
    win::RECT w{};
    win::GetWindowRect(AMenu->Handle(), &w);
    TRect r = AMenu->GetTearOffCaptionRect();
    r.Offset(w.Left, w.Top);
    return r;
  }
  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }
  // Moves onto the caption (it turns hot) and presses there; the rest is queued.
  TPoint PressCaption(TdxBarSubMenuControl* AMenu) {
    const TPoint p = Centre(CaptionOnScreen(AMenu));
    MoveTo(p);
    EXPECT_TRUE(AMenu->IsDetachBandHot());
    backend_->MouseDown(0, p.X, p.Y);
    return p;
  }
  static TRect WindowRect(TCustomdxBarControl* ABar) {
    win::RECT r{};
    win::GetWindowRect(ABar->Handle(), &r);
    return TRect(r.Left, r.Top, r.Right, r.Bottom);
  }
  int32_t FloatingCaptionHalf() { return Manager()->DefaultPainter()->FloatingCaptionHeightPlus1() / 2; }
  // Steps of a loop script: a move, the release.
  std::function<void()> Move(TPoint P) {
    return [this, P] { backend_->MouseMove(P.X, P.Y); };
  }
  std::function<void()> Release(TPoint P) {
    return [this, P] { backend_->MouseUp(0, P.X, P.Y); };
  }
  // Opens the menu, presses its caption, drags 300 px down out of the zone
  // and ends the drag with AEnd; whether the bar floated before that.
  bool DragOutThen(std::function<void()> AEnd) {
    TdxBarSubMenuControl* menu = OpenFile();
    if (!menu) {
      ADD_FAILURE() << "no menu";
      return false;
    }
    pressAt = PressCaption(menu);
    dragTo = TPoint(pressAt.X, pressAt.Y + 300);
    bool floated = false;
    LoopScript script({Move(dragTo), [&] { floated = tools->GetVisible(); }, std::move(AEnd)});
    Pump();
    return floated;
  }
  // The caption shows and its press is told, but nothing is torn off.
  void ExpectCaptionWithoutTearOff() {
    TdxBarSubMenuControl* menu = OpenFile();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->HasTearOffCaption());
    EXPECT_FALSE(menu->CanTearOff());
    const TPoint start = PressCaption(menu);
    Pump();
    EXPECT_EQ(detachings, 1) << "told all the same";
    EXPECT_EQ(win::GetCapture(), nullptr) << "no drag";
    EXPECT_EQ(WindowOf(file->ItemLinks()), menu);
    backend_->MouseMove(start.X, start.Y + 300);
    backend_->MouseUp(0, start.X, start.Y + 300);
    Pump();
    EXPECT_EQ(General()->GetDockingStyle(), dsTop);
    EXPECT_FALSE(tools->GetVisible());
  }
  // Lets the button go where the drag went.
  void LetGo() {
    backend_->MouseUp(0, dragTo.X, dragTo.Y);
    Pump();
  }

  TdxBar* tools = nullptr;
  TdxBarSubItem* file = nullptr;
  TdxBarItemControl* control = nullptr;
  int detachings = 0;
  // Where DragOutThen pressed and where it dragged to.
  TPoint pressAt, dragTo;
};

// ---------------------------------------------------------------- the caption

TEST_F(TearOffTest, ADetachableSubItemsMenuHasACaptionThatTurnsHotUnderTheMouse) {
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->HasTearOffCaption());
  EXPECT_TRUE(menu->CanTearOff());
  // Half the height of "Qq", made odd.
  const int32_t half = menu->GetCanvas()->MeasureTextHeight("Qq") / 2;
  EXPECT_EQ(menu->GetDetachCaptionHeight(), half % 2 == 0 ? half + 1 : half);
  EXPECT_EQ(menu->GetDetachCaptionHeight() % 2, 1);
  const TRect inner = menu->Painter()->SubMenuInnerRect(TRect(0, 0, menu->Width(), menu->Height()));
  EXPECT_EQ(menu->GetTearOffCaptionRect(),
            TRect(inner.Left, inner.Top, inner.Right, inner.Top + menu->GetDetachCaptionHeight()));
  const int32_t spacing = menu->Painter()->SubMenuItemSpacing();
  EXPECT_EQ(menu->GetNonClientMargins(true).Top,
            spacing + menu->Painter()->SubMenuDetachCaptionSize(menu->GetDetachCaptionHeight()));
  const TPoint onCaption = Centre(CaptionOnScreen(menu));
  EXPECT_EQ(win::SendMessage(menu->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(onCaption.X, onCaption.Y)),
            win::HTCLIENT);
  MoveTo(onCaption);
  EXPECT_TRUE(menu->IsDetachBandHot());
  EXPECT_EQ(menu->Cursor(), crSizeAll);
  EXPECT_TRUE(dxBarHintState().HintRequested);
  EXPECT_EQ(dxBarHintState().HintText, "Drag to make this menu float");
  MoveTo(CentreOf(file->ItemLinks()->GetItem(0)));
  EXPECT_FALSE(menu->IsDetachBandHot());
  EXPECT_EQ(menu->Cursor(), crDefault);
  MoveTo(onCaption);
  MoveTo({10, 700});
  EXPECT_TRUE(PumpUntil([&] { return !menu->IsDetachBandHot(); })) << "the mouse left the menu";
}

TEST_F(TearOffTest, WithoutDetachableThereIsNoCaption) {
  file->SetDetachable(false);
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->HasTearOffCaption());
  EXPECT_EQ(menu->GetNonClientMargins(true).Top, menu->Painter()->SubMenuItemSpacing());
}

// ---------------------------------------------------------------- tearing off

TEST_F(TearOffTest, LeavingTheZoneFloatsTheDetachingBarAndTheReleaseLeavesItThere) {
  TDraggingDesigner designer;
  ASSERT_FALSE(tools->GetVisible());
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  const TRect zone = CaptionOnScreen(menu);
  const TPoint start = PressCaption(menu);
  const TPoint out(start.X + 40, zone.Bottom + 200);
  bool stillInside = false;
  {
    // Inside the zone (15 px round the caption) nothing happens.
    LoopScript script({Move(TPoint(start.X, zone.Top - 14)),
                       [&] { stillInside = WindowOf(file->ItemLinks()) == menu && !tools->GetVisible(); },
                       Move(out), Release(out)});
    Pump();
  }
  EXPECT_TRUE(stillInside);
  EXPECT_EQ(detachings, 1);
  EXPECT_EQ(WindowOf(file->ItemLinks()), nullptr) << "the menu closed";
  ASSERT_TRUE(tools->GetVisible());
  EXPECT_EQ(tools->GetDockingStyle(), dsNone);
  EXPECT_EQ(tools->FloatLeft(), out.X - 100);
  EXPECT_EQ(tools->FloatTop(), out.Y - FloatingCaptionHalf());
  ASSERT_NE(tools->GetControl(), nullptr);
  EXPECT_EQ(CurrentBarControl(), nullptr) << "menu mode ended";
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_EQ(designer.Log, (std::vector<bool>{true, false}));
}

TEST_F(TearOffTest, WhileFloatedTheBarsCaptionFollowsTheCursor) {
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  const TRect zone = CaptionOnScreen(menu);
  const TPoint start = PressCaption(menu);
  const TPoint later(start.X + 30, zone.Bottom + 260);
  {
    LoopScript script({Move(TPoint(start.X, zone.Bottom + 200)), Move(later), Release(later)});
    Pump();
  }
  ASSERT_NE(tools->GetControl(), nullptr);
  const TRect r = WindowRect(tools->GetControl());
  EXPECT_EQ(r.Left, later.X - r.Width() / 2);
  EXPECT_EQ(r.Top, later.Y - FloatingCaptionHalf());
}

TEST_F(TearOffTest, ADockedDetachingBarIsUndockedToFloat) {
  tools->SetDockingStyle(dsTop);
  tools->SetVisible(true);
  Pump();
  ASSERT_NE(tools->GetDockingStyle(), dsNone);
  EXPECT_TRUE(DragOutThen([this] { backend_->MouseUp(0, dragTo.X, dragTo.Y); }));
  EXPECT_TRUE(tools->GetVisible());
  EXPECT_EQ(tools->GetDockingStyle(), dsNone);
  EXPECT_TRUE(tools->IsFloating());
}

TEST_F(TearOffTest, DraggingBackIntoTheZoneHidesTheBarAndReopensTheMenu) {
  EXPECT_TRUE(DragOutThen([this] { backend_->MouseMove(pressAt.X + 2, pressAt.Y + 2); }));
  EXPECT_FALSE(tools->GetVisible());
  TdxBarSubMenuControl* again = WindowOf(file->ItemLinks());
  ASSERT_NE(again, nullptr) << "reopened";
  EXPECT_EQ(again->GetSelectedControl(), nullptr) << "as from the mouse";
  EXPECT_TRUE(control->IsDroppedDown());
  EXPECT_EQ(win::GetCapture(), nullptr);
  LetGo();
  EXPECT_FALSE(tools->GetVisible());
}

TEST_F(TearOffTest, EscapeEndsTheDragAndReopensTheMenu) {
  EXPECT_TRUE(DragOutThen([this] { backend_->KeyDown(win::VK_ESCAPE); }));
  EXPECT_FALSE(tools->GetVisible()) << "hidden again";
  EXPECT_NE(WindowOf(file->ItemLinks()), nullptr);
  EXPECT_EQ(win::GetCapture(), nullptr);
  backend_->KeyUp(win::VK_ESCAPE);
  LetGo();
}

TEST_F(TearOffTest, LosingTheCaptureEndsTheDragWithoutReopening) {
  EXPECT_TRUE(DragOutThen([] { win::ReleaseCapture(); }));
  EXPECT_FALSE(tools->GetVisible());
  EXPECT_EQ(WindowOf(file->ItemLinks()), nullptr);
  LetGo();
}

// ---------------------------------------------------------------- no tear-off

TEST_F(TearOffTest, AMenuOfItsDetachingBarsOwnToolbarShowsTheCaptionButCannotTearOff) {
  file->SetDetachingBar(General()->Index());
  ExpectCaptionWithoutTearOff();
}

TEST_F(TearOffTest, ADetachingBarThatNamesNoBarShowsTheCaptionButCannotTearOff) {
  file->SetDetachingBar(Manager()->Bars()->Count() + 4);
  ASSERT_EQ(file->DetachingBar(), -1);
  ExpectCaptionWithoutTearOff();
}

// ---------------------------------------------------------------- the loop's ends

TEST_F(TearOffTest, TheDetachingBarFreedDuringTheDragEndsItCleanly) {
  TDraggingDesigner designer;
  EXPECT_TRUE(DragOutThen([this] { delete tools; }));
  EXPECT_EQ(Manager()->Bars()->Count(), 2);
  EXPECT_EQ(file->DetachingBar(), -1);
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_EQ(designer.Log, (std::vector<bool>{true, false}));
  LetGo();
}

TEST_F(TearOffTest, TheMenuFreedWithItsSubItemDuringTheDragEndsItCleanly) {
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  const win::HWND h = menu->Handle();
  const TPoint start = PressCaption(menu);
  {
    LoopScript script({[this] { delete file; }});
    Pump();
  }
  EXPECT_FALSE(win::IsWindow(h));
  EXPECT_EQ(win::GetCapture(), nullptr);
  backend_->MouseMove(start.X, start.Y + 300);
  backend_->MouseUp(0, start.X, start.Y + 300);
  Pump();
  EXPECT_FALSE(tools->GetVisible());
}

TEST_F(TearOffTest, AQuitDuringTheDragEndsItAndIsPassedOn) {
  TdxBarSubMenuControl* menu = OpenFile();
  ASSERT_NE(menu, nullptr);
  const TPoint start = PressCaption(menu);
  const TPoint out(start.X, start.Y + 300);
  int64_t quit = -1;
  {
    LoopScript script({Move(out), [] { win::PostQuitMessage(9); }});
    quit = DispatchUntilQuit();
  }
  EXPECT_EQ(quit, 9);
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_FALSE(tools->GetVisible()) << "no release: the floated bar is hidden again";
  backend_->MouseUp(0, out.X, out.Y);
  Pump();
}

}  // namespace
}  // namespace bartest
