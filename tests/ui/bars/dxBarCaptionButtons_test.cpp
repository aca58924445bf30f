// Caption buttons of a toolbar: their states as the mouse and the keyboard
// move, the hint they give through the shared hint window, their helper and
// screen tip; and the merged-bar record that forgets destroyed bars.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/bars/hint_doubles.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/windows/dxBarScreenTip.h"

namespace bartest {
namespace {

// A navigation helper that records its owner's going.
class TButtonHelper : public TObject, public IdxBarAccessibilityHelper {
  // The factory ignores the owner it is given and returns a default-built double, so a helper made
  // through its class reference is a TButtonHelper that the tests can count.
  DX_CLASS_WITH_FACTORY(TButtonHelper, TObject, [](TObject*) -> TObject* { return new TButtonHelper; })
public:
  // Shared by every helper in the process, so a test that counts sets it to 0 first; otherwise
  // helpers released by earlier tests would be added in.
  static inline int Gone = 0;
  TCustomdxBarControl* GetBarControl() override { return nullptr; }
  TdxBarManager* GetBarManager() override { return nullptr; }
  IdxBarAccessibilityHelper* GetDefaultSelectableChild() override { return nullptr; }
  TRect GetScreenBounds() override { return {}; }
  void NotifyOwnerDestroyed() override { ++Gone; }
  IdxBarAccessibilityHelper* GetKeyTipParent() override { return nullptr; }
  bool IsKeyTipContainer() override { return false; }
  IdxBarAccessibilityHelper* GetBarHelper() override { return nullptr; }
  void EscapeKeyTipScope() override {}
};

// A caption button whose keyboard-navigation helper is the double.
class THelpedButton : public TdxBarCaptionButton {
public:
  using TdxBarCaptionButton::TdxBarCaptionButton;
  // Naming the class is enough: the button makes its helper from it, and both tests using this
  // double check through Gone that the helper is told when the button goes.
  TClass GetAccessibilityHelperClass() override { return TButtonHelper::StaticClass(); }
};

// The manager and its bar live on a shown form, with a recording window as the bar's control. The
// tests work on the bar's own button collection unless they build a separate one for
// THelpedButton.
class CaptionButtonsTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form_ = ShownForm();
    manager_ = new TdxBarManager(form_);
    bar_ = manager_->Bars()->Add();
    window_ = new TRecordingBarControl(manager_, "bar", log_);
    bar_->SetControl(window_);
    buttons_ = bar_->CaptionButtons();
    // The hint test depends on this cursor position: it expects the hint's top left at (300, 220),
    // 20 pixels below the point set here. The positions given to UpdateStates are separate and do
    // not move this cursor.
    backend_->MouseMove(300, 200);
  }
  // The manager goes first, while the form it was created on and the base fixture's surroundings
  // still exist.
  void TearDown() override {
    delete manager_;
    VclTest::TearDown();
  }
  // Buttons at 16-pixel steps from x = 10, 14 pixels square, with hints "B0", "B1", ...
  void AddButtons(int32_t ACount) {
    // Button i covers x from 10 + 16i up to but not including 24 + 16i, so three buttons span
    // 10-24, 26-40 and 42-56 with 2-pixel gaps that belong to no button.
    for (int32_t i = 0; i < ACount; ++i) {
      TdxBarCaptionButton* b = buttons_->Add();
      b->SetRect(TRect(10 + 16 * i, 2, 24 + 16 * i, 16));
      b->SetHint("B" + std::to_string(i));
    }
  }
  // One digit per button in collection order, the digit being the numeric state: 0 normal, 1
  // disabled, 2 hot, 4 pressed. "201" is a hot first button, a normal second and a disabled third.
  std::string States() const {
    std::string s;
    for (int32_t i = 0; i < buttons_->Count(); ++i) s += std::to_string(buttons_->GetItem(i)->State());
    return s;
  }

  TLog log_;
  TForm* form_ = nullptr;
  TdxBarManager* manager_ = nullptr;
  TdxBar* bar_ = nullptr;
  TRecordingBarControl* window_ = nullptr;
  TdxBarCaptionButtons* buttons_ = nullptr;
};

TEST_F(CaptionButtonsTest, ButtonAtPosFindsTheFirstEnabledButtonUnderThePoint) {
  AddButtons(3);
  buttons_->GetItem(1)->SetEnabled(false);
  // A fourth button overlapping the second.
  TdxBarCaptionButton* over = buttons_->Add();
  over->SetRect(TRect(26, 2, 40, 16));
  // The left and top edges count as inside, the right and bottom ones do not: x = 23 still hits
  // the first button and x = 24 hits nothing. At x = 30 the disabled button 1 is passed over and
  // the overlapping button 3 answers, while x = 45 falls in button 2 (42-56).
  struct Row {
    TPoint P;
    int32_t Index;
  } rows[] = {{{10, 2}, 0}, {{23, 15}, 0}, {{24, 8}, -1}, {{30, 8}, 3}, {{45, 8}, 2}, {{60, 8}, -1}, {{5, 8}, -1}};
  for (const Row& r : rows) EXPECT_EQ(buttons_->ButtonAtPos(r.P), r.Index) << r.P.X << "," << r.P.Y;
}

TEST_F(CaptionButtonsTest, TheBoundsAreTheUnionOfTheShownButtons) {
  EXPECT_TRUE(buttons_->GetBoundsRect().IsEmpty());
  AddButtons(3);
  // An empty rectangle must add nothing to the union. Buttons 0 and 2 give (10, 2) to (56, 16);
  // had the empty one counted as a point at the origin, the left and top would drop to 0.
  buttons_->GetItem(1)->SetRect(TRect());
  EXPECT_EQ(buttons_->GetBoundsRect(), TRect(10, 2, 56, 16));
}

TEST_F(CaptionButtonsTest, StatesFollowTheMouseAndADisabledButtonStaysDisabled) {
  AddButtons(3);
  buttons_->GetItem(2)->SetEnabled(false);
  // The rows run in order on the same buttons, so each one also checks that the state left by the
  // row before is undone. At x = 44 the mouse is over the disabled third button, which keeps its 1
  // whether the mouse is pressed or not.
  struct Row {
    TPoint P;
    bool Pressed;
    const char* States;
  } rows[] = {{{12, 5}, false, "201"}, {{30, 5}, false, "021"}, {{30, 5}, true, "041"},
              {{44, 5}, true, "001"},  {{44, 5}, false, "001"}, {{200, 5}, false, "001"}};
  for (const Row& r : rows) {
    buttons_->UpdateStates(r.P, r.Pressed);
    EXPECT_EQ(States(), r.States) << r.P.X << (r.Pressed ? " pressed" : "");
  }
  buttons_->GetItem(2)->SetEnabled(true);
  EXPECT_EQ(States(), "000");
  buttons_->GetItem(0)->SetEnabled(false);
  EXPECT_EQ(States(), "100");
}

TEST_F(CaptionButtonsTest, AButtonSelectedByTheKeyboardTurnsHotWithTheMouseElsewhere) {
  // A separate collection with its own item class, not the bar's. As a local it is destroyed at
  // the end of the test, before TearDown frees the manager and the bar it was given.
  TdxBarCaptionButtons helped(bar_, CollectionItemClassOf<THelpedButton>());
  for (int32_t i = 0; i < 2; ++i) helped.Add()->SetRect(TRect(10 + 16 * i, 2, 24 + 16 * i, 16));
  TdxBarNavigationController* controller = NavigationControllerInstance();
  ASSERT_NE(controller, nullptr);
  // The point (300, 300) used below lies outside both buttons, so the hot and pressed states of
  // button 1 can come only from this stored selection.
  controller->SetStoredSelection(helped.GetItem(1)->GetIAccessibilityHelper(), nullptr);
  helped.UpdateStates({300, 300}, false);
  EXPECT_EQ(helped.GetItem(0)->State(), dxbcbsNormal);
  EXPECT_EQ(helped.GetItem(1)->State(), dxbcbsHot);
  helped.UpdateStates({300, 300}, true);
  EXPECT_EQ(helped.GetItem(1)->State(), dxbcbsPressed);
  // Disabled, the selection does not make it hot.
  helped.GetItem(1)->SetEnabled(false);
  helped.UpdateStates({300, 300}, false);
  EXPECT_EQ(helped.GetItem(1)->State(), dxbcbsDisabled);
  // Its going leaves the selection and tells the helper once.
  TButtonHelper::Gone = 0;
  delete helped.GetItem(1);
  EXPECT_EQ(TButtonHelper::Gone, 1);
  EXPECT_EQ(controller->GetSelectedObject(), nullptr);
}

TEST_F(CaptionButtonsTest, AHotButtonShowsItsHintAndADisabledOneNever) {
  AddButtons(2);
  buttons_->UpdateStates({30, 5}, false);
  // Turning hot makes the button the manager's hint object at once, but its text appears only when
  // the timer fires. The steps below rely on that split between the waiting hint and the shown
  // one.
  ASSERT_EQ(manager_->HintObject(), buttons_->GetItem(1));
  FireBarHintTimer();
  EXPECT_EQ(ShownHintText(), "B1");
  // Below the cursor, as the toolbar window places hints.
  EXPECT_EQ(dxBarHintWindow()->BoundsRect().TopLeft(), (TPoint{300, 220}));
  // From the second button to the first: the first's hint at once, and the
  // second leaving its hot state after it does not take it away.
  buttons_->UpdateStates({12, 5}, false);
  EXPECT_EQ(States(), "20");
  EXPECT_EQ(ShownHintText(), "B0");
  buttons_->UpdateStates({30, 5}, false);
  EXPECT_EQ(States(), "02");
  // Here the old hot button comes before the new one in the collection, the reverse of the move
  // above. The test accepts either a hint that is already up or one still waiting, and fires the
  // timer only in the second case.
  if (dxBarHintState().HintTimerKind == htkShow) FireBarHintTimer();
  EXPECT_EQ(ShownHintText(), "B1");
  // Disabled while hot: the hint goes and does not come back.
  buttons_->GetItem(1)->SetEnabled(false);
  EXPECT_EQ(ShownHintText(), "");
  buttons_->UpdateStates({30, 5}, false);
  EXPECT_EQ(buttons_->GetItem(1)->State(), dxbcbsDisabled);
  // A timer left running would bring the hint of the disabled button back later, so hovering over
  // it must not start one.
  EXPECT_EQ(dxBarHintState().HintTimer, 0u);
  std::string hint, shortCut;
  EXPECT_FALSE(buttons_->GetItem(1)->GetHintText(hint, shortCut));
  EXPECT_FALSE(buttons_->GetItem(1)->IsHintEnabled());
  // Leaving every button hides the hint.
  buttons_->UpdateStates({12, 5}, false);
  FireBarHintTimer();
  EXPECT_EQ(ShownHintText(), "B0");
  buttons_->UpdateStates({200, 5}, false);
  EXPECT_EQ(ShownHintText(), "");
}

TEST_F(CaptionButtonsTest, OnlyAHotButtonGivesAHintText) {
  AddButtons(1);
  TdxBarCaptionButton* b = buttons_->GetItem(0);
  // The shortcut starts as "x" so that the check for an empty string proves the button clears it
  // rather than leaving the caller's value.
  std::string hint, shortCut = "x";
  EXPECT_FALSE(b->GetHintText(hint, shortCut));
  b->SetState(dxbcbsHot);
  EXPECT_TRUE(b->GetHintText(hint, shortCut));
  EXPECT_EQ(hint, "B0");
  EXPECT_EQ(shortCut, "");
  EXPECT_TRUE(b->IsHintEnabled());
}

TEST_F(CaptionButtonsTest, AScreenTipFreedElsewhereIsForgotten) {
  AddButtons(1);
  auto* tip = new TdxBarScreenTip(form_);
  auto* other = new TdxBarScreenTip(form_);
  TdxBarCaptionButton* b = buttons_->GetItem(0);
  b->SetScreenTip(tip);
  // Replacing the tip has to drop the tie to the old one: the deletion of tip that follows must
  // leave the reference to other alone, and only the deletion of other may clear it.
  b->SetScreenTip(other);
  delete tip;
  EXPECT_EQ(b->ScreenTip(), other);
  delete other;
  EXPECT_EQ(b->ScreenTip(), nullptr);
}

TEST_F(CaptionButtonsTest, AssignCopiesTheButtonAndClickRunsOnClick) {
  AddButtons(1);
  TdxBarCaptionButton* src = buttons_->GetItem(0);
  auto* tip = new TdxBarScreenTip(form_);
  TObject* sender = nullptr;
  src->SetOnClick([&](TObject* s) { sender = s; });
  src->SetKeyTip("K");
  src->SetScreenTip(tip);
  src->SetEnabled(false);
  src->Glyph()->SetSize(16, 16);
  TdxBar* copy = manager_->Bars()->Add();
  // Assigning the whole bar carries its button collection along, so the copied button is reached
  // through the new bar and not assigned directly.
  copy->Assign(bar_);
  ASSERT_EQ(copy->CaptionButtons()->Count(), 1);
  TdxBarCaptionButton* dst = copy->CaptionButtons()->GetItem(0);
  EXPECT_FALSE(dst->Enabled());
  EXPECT_EQ(dst->State(), dxbcbsDisabled);
  EXPECT_EQ(dst->Hint(), "B0");
  EXPECT_EQ(dst->KeyTip(), "K");
  EXPECT_EQ(dst->Rect(), src->Rect());
  EXPECT_EQ(dst->ScreenTip(), tip);
  EXPECT_EQ(dst->Glyph()->Width(), 16);
  // Click runs the handler even though the copy is disabled, and passes the button clicked, not
  // the one the handler was first set on.
  dst->Click();
  EXPECT_EQ(sender, dst);
  // The copy must watch the tip on its own account; a pointer copied without that would dangle
  // here.
  delete tip;
  EXPECT_EQ(dst->ScreenTip(), nullptr);
}

TEST_F(CaptionButtonsTest, ChangesReachTheToolbarsFrame) {
  AddButtons(1);
  int changes = 0;
  // The counter takes the collection's change event, so each expected number is the running total
  // of notices: one each for glyph, handler and state, and none for setting the state it already
  // has.
  buttons_->OnChange = [&](TObject*) { ++changes; };
  buttons_->GetItem(0)->Glyph()->SetSize(8, 8);
  EXPECT_EQ(changes, 1);
  buttons_->GetItem(0)->SetOnClick([](TObject*) {});
  EXPECT_EQ(changes, 2);
  buttons_->GetItem(0)->SetState(dxbcbsHot);
  EXPECT_EQ(changes, 3);
  buttons_->GetItem(0)->SetState(dxbcbsHot);
  EXPECT_EQ(changes, 3) << "no change, no notice";
}

TEST_F(CaptionButtonsTest, ButtonsAndTheirCollectionReleaseTheirHelpers) {
  TButtonHelper::Gone = 0;
  {
    // The inner scope destroys the collection before the count is read. Asking for each helper
    // first matters, and since a repeated request gives the same object, two buttons must yield
    // exactly two notices.
    TdxBarCaptionButtons helped(bar_, CollectionItemClassOf<THelpedButton>());
    helped.Add();
    helped.Add();
    for (int32_t i = 0; i < 2; ++i) ASSERT_NE(helped.GetItem(i)->GetIAccessibilityHelper(), nullptr);
    EXPECT_EQ(helped.GetItem(0)->GetIAccessibilityHelper(), helped.GetItem(0)->GetIAccessibilityHelper());
  }
  EXPECT_EQ(TButtonHelper::Gone, 2);
  // The plain classes make the toolbar library's own helpers.
  AddButtons(1);
  EXPECT_NE(dynamic_cast<TdxBarCaptionButtonAccessibilityHelper*>(buttons_->GetItem(0)->GetIAccessibilityHelper()),
            nullptr);
  EXPECT_NE(dynamic_cast<TdxBarCaptionButtonsAccessibilityHelper*>(buttons_->GetIAccessibilityHelper()), nullptr);
}

TEST_F(CaptionButtonsTest, AHotButtonFreedWhileItsHintWaitsShowsNothing) {
  AddButtons(1);
  buttons_->UpdateStates({12, 5}, false);
  ASSERT_EQ(manager_->HintObject(), buttons_->GetItem(0));
  delete buttons_->GetItem(0);
  EXPECT_EQ(manager_->HintObject(), nullptr);
  // The timer procedure is called directly, as if a tick had still arrived after the button was
  // freed. It must cope with there being no hint object left.
  DxBarHintTimerProc(nullptr, win::WM_TIMER, dxBarHintState().HintTimer, 0);
  EXPECT_EQ(ShownHintText(), "");
}

// ---------------------------------------------------------------- merge data

TEST_F(CaptionButtonsTest, SavedMergedBarsForgetABarThatIsDestroyed) {
  TdxBar* a = manager_->Bars()->Add();
  TdxBar* b = manager_->Bars()->Add();
  TdxBar* c = manager_->Bars()->Add();
  TdxBarMergeData data;
  data.MergedBars() = {a, b, c};
  // With a list given, the merged bars are appended behind what it already holds, so bar_ stays
  // first and the record's saved bars stay untouched. With null, the same bars go into the record
  // itself.
  std::vector<TdxBar*> list{bar_};
  data.SaveMergedBars(&list);
  EXPECT_EQ(list, (std::vector<TdxBar*>{bar_, a, b, c}));
  EXPECT_EQ(data.SavedCount(), 0) << "a list given keeps the saved ones as they are";
  data.SaveMergedBars(nullptr);
  ASSERT_EQ(data.SavedCount(), 3);
  // The merged list is emptied before b is freed so that it holds no pointer to it. The saved bars
  // are a separate list: they keep all three until the deletion removes b and closes the gap,
  // leaving a and c at 0 and 1.
  data.MergedBars().clear();
  delete b;
  ASSERT_EQ(data.SavedCount(), 2);
  EXPECT_EQ(data.SavedBar(0), a);
  EXPECT_EQ(data.SavedBar(1), c);
  EXPECT_EQ(data.SavedBar(2), nullptr);
  EXPECT_EQ(data.SavedBar(-1), nullptr);
  data.ClearSaved();
  EXPECT_EQ(data.SavedCount(), 0);
  // No longer watched: freeing it is no news to the record.
  delete a;
  EXPECT_EQ(data.SavedCount(), 0);
}

}  // namespace
}  // namespace bartest
