// Item hints: the timers are fired by calling their procedures, so a test
// reads which timer runs with which delay instead of waiting for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/ui/bars/hint_doubles.h"

namespace bartest {
namespace {

// Checks when item hints appear and vanish, and with which text. An item double supplies hint,
// shortcut and enabled state; SetHintState passes it to the manager, which shows the hint at once
// or starts a timer. The tests read the shared timer state, call the matching timer procedure and
// look at the hint window's text. That state is common to all managers, so tests also check what
// remains of it when a manager or an item is freed during the wait.
class THintItem : public TdxBarItem, public IdxBarItemHint {
public:
  THintItem(TComponent* AOwner, std::string AHint, std::string AShortCut)
      : TdxBarItem(AOwner), hint_(std::move(AHint)), shortCut_(std::move(AShortCut)) {}
  // An empty hint answers false even when there is a shortcut; both strings are filled in either
  // way.
  bool GetHintText(std::string& AHint, std::string& AShortCut) override {
    AHint = hint_;
    AShortCut = shortCut_;
    return !hint_.empty();
  }
  bool IsHintEnabled() override { return Enabled(); }
  // The hint window's own layout and place.
  TdxBarCustomHintViewInfo* CreateHintViewInfo(const std::string&, const std::string&) override { return nullptr; }
  TPoint GetHintPosition(TPoint ACursorPos, int32_t) override { return ACursorPos; }

private:
  std::string hint_, shortCut_;
};

// What the timers would do when their time came.
void FireHintTimer() {
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  ASSERT_NE(dxBarHintState().HintTimer, 0u);
  // One procedure serves both showing and hiding; which of them a tick does follows from
  // HintTimerKind, so firing twice shows the hint and then hides it.
  DxBarHintTimerProc(nullptr, win::WM_TIMER, dxBarHintState().HintTimer, 0);
}
void FireHiddenHintTimer() {
  // This is a timer of its own, running after a hint was hidden; its tick ends the time in which
  // the next hint needs no delay.
  ASSERT_NE(dxBarHintState().HiddenHintTimer, 0u);
  DxBarHiddenHintTimerProc(nullptr, win::WM_TIMER, dxBarHintState().HiddenHintTimer, 0);
}

class HintsTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form_ = ShownForm();
    manager_ = new TdxBarManager(form_);
    // The items belong to the form and are not given to the manager; naming them in SetHintState
    // is enough for a hint.
    open_ = new THintItem(form_, "Open", " (Ctrl+O)");
    next_ = new THintItem(form_, "Next", " (Right)");
  }
  void TearDown() override {
    delete manager_;
    VclTest::TearDown();
  }
  static bool Showing() { return dxBarHintWindow() && dxBarHintWindow()->IsShowing(); }
  static std::string Shown() { return ShownHintText(); }

  TForm* form_ = nullptr;
  TdxBarManager* manager_ = nullptr;
  THintItem* open_ = nullptr;
  THintItem* next_ = nullptr;
};

TEST_F(HintsTest, AHintShowsAfterASecondAndHidesAfterTenSeconds) {
  // The text is left empty because the item supplies it.
  manager_->SetHintState(true, "", open_);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(dxBarHintState().HintTimerKind, htkShow);
  EXPECT_EQ(dxBarHintState().HintTimerElapse, 1000u);
  FireHintTimer();
  EXPECT_EQ(Shown(), "Open (Ctrl+O)");
  EXPECT_EQ(dxBarHintState().HintTimerKind, htkHide);
  EXPECT_EQ(dxBarHintState().HintTimerElapse, 10000u);
  FireHintTimer();
  EXPECT_FALSE(Showing());
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
}

TEST_F(HintsTest, TheNextHintWithin400MsShowsAtOnce) {
  manager_->SetHintState(true, "", open_);
  FireHintTimer();
  // Straight from one item to the next: at once.
  manager_->SetHintState(true, "", next_);
  EXPECT_EQ(Shown(), "Next (Right)");
  // Over a place without hint: hidden, and for 400 ms the next hint needs no delay.
  manager_->SetHintState(true, "", nullptr);
  EXPECT_FALSE(Showing());
  EXPECT_TRUE(dxBarHintState().HintJustHidden);
  manager_->SetHintState(true, "", open_);
  EXPECT_EQ(Shown(), "Open (Ctrl+O)");
  manager_->SetHintState(true, "", nullptr);
  FireHiddenHintTimer();
  EXPECT_FALSE(dxBarHintState().HintJustHidden);
  // With HintJustHidden cleared the same call starts a full wait again.
  manager_->SetHintState(true, "", next_);
  EXPECT_FALSE(Showing());
  EXPECT_EQ(dxBarHintState().HintTimerKind, htkShow);
  manager_->CancelHint();
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
}

TEST_F(HintsTest, WhatTheHintShows) {
  struct Row {
    const char* What;
    bool ShowHint, Enabled, ForDisabled, ShortCutInHint, AppShortCuts;
    const char* Expected;  // empty: no hint
  };
  // Either shortcut setting is enough: the third row has the manager's off and the application's
  // on, and still shows the shortcut.
  const Row rows[] = {
      {"plain", true, true, true, true, false, "Open (Ctrl+O)"},
      {"no shortcut", true, true, true, false, false, "Open"},
      {"application shortcuts", true, true, true, false, true, "Open (Ctrl+O)"},
      {"disabled shown", true, false, true, true, false, "Open (Ctrl+O)"},
      {"disabled", true, false, false, true, false, ""},
      {"ShowHint off", false, true, true, true, false, ""},
  };
  // The application outlives the test, so its setting is saved and put back after the loop.
  const bool appShortCuts = Application->HintShortCuts();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    manager_->SetShowHint(r.ShowHint);
    manager_->SetShowHintForDisabledItems(r.ForDisabled);
    manager_->SetShowShortCutInHint(r.ShortCutInHint);
    Application->SetHintShortCuts(r.AppShortCuts);
    open_->SetEnabled(r.Enabled);
    manager_->SetHintState(true, "", open_);
    // Rows without a hint have no show pending, and FireHintTimer would fail on a missing timer.
    if (dxBarHintState().HintTimerKind == htkShow) FireHintTimer();
    EXPECT_EQ(Shown(), r.Expected);
    manager_->SetShowHint(true);
    manager_->CancelHint();
  }
  Application->SetHintShortCuts(appShortCuts);
}

TEST_F(HintsTest, AManagerDestroyedWhileItsHintWaitsStopsTheTimer) {
  TForm* other = MakeForm({10, 10, 100, 100});
  auto* m = new TdxBarManager(other);
  // A text without an object is enough to start the wait.
  m->SetHintState(true, "Later", nullptr);
  ASSERT_NE(dxBarHintState().HintTimer, 0u);
  // The fixture's own manager is still alive, so the shared state must be cleared by the manager
  // that held the hint, not by the last one to go.
  delete m;
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
  EXPECT_EQ(dxBarHintState().HintManager, nullptr);
  // A late tick finds no manager and does nothing.
  DxBarHintTimerProc(nullptr, win::WM_TIMER, 1, 0);
  EXPECT_FALSE(Showing());
}

TEST_F(HintsTest, AnItemFreedWhileItsHintWaitsShowsNothing) {
  auto* doomed = new THintItem(form_, "Gone", "");
  // Unlike the fixture's items, this one is given to the manager.
  doomed->SetBarManager(manager_);
  manager_->SetHintState(true, "", doomed);
  delete doomed;
  // The timer outlives the item. Its tick finds no item to ask for a text, and none was passed to
  // SetHintState, so nothing shows and no hide timer follows.
  FireHintTimer();
  EXPECT_FALSE(Showing());
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
}

}  // namespace
}  // namespace bartest
