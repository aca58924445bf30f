// A form's PopupMode (which window owns its window) and its wheel step
// (MouseWheelHandler), on the headless screen.
#include <gtest/gtest.h>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace formspopuptest {
namespace {

using namespace vcltest;

class FormsPopupTest : public VclTest {
protected:
  // Handle() creates the window if there is none yet, so asking for the owner also makes the
  // form's window. The answer is null for a window without an owner.
  win::HWND OwnerOf(TCustomForm* f) { return win::GetWindow(f->Handle(), win::GW_OWNER); }
};

TEST_F(FormsPopupTest, PopupModeChoosesTheOwnerWindow) {
  TForm* active = MakeForm({100, 100, 300, 300});
  active->Show();
  Pump();
  ASSERT_EQ(Screen->ActiveForm(), active);
  TForm* explicitParent = MakeForm({400, 100, 500, 200});
  // The window is created but never shown, so the form called active remains the active one that
  // pmAuto picks.
  explicitParent->HandleNeeded();

  struct Case {
    const char* Name;
    TPopupMode Mode;
    TCustomForm* Parent;
    win::HWND Expected;
  };
  const Case cases[] = {
      {"pmNone: no main form, no owner", pmNone, nullptr, nullptr},
      {"pmAuto: the active form", pmAuto, nullptr, active->Handle()},
      {"pmExplicit: the popup parent", pmExplicit, explicitParent, explicitParent->Handle()},
      {"pmExplicit without parent: as pmNone", pmExplicit, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm* f = MakeForm({150, 150, 250, 250});
    f->SetPopupMode(c.Mode);
    // Setting a parent also switches the mode to pmExplicit, as the next test shows, so rows
    // without a parent leave the call out.
    if (c.Parent) f->SetPopupParent(c.Parent);
    EXPECT_EQ(f->PopupMode(), c.Mode);
    EXPECT_EQ(OwnerOf(f), c.Expected);
  }
}

TEST_F(FormsPopupTest, AChangeRemakesTheWindowAndAFreedParentIsForgotten) {
  TForm* active = MakeForm({100, 100, 300, 300});
  active->Show();
  Pump();
  // Held here and not by the fixture, because the test frees it halfway through.
  auto parent = std::make_unique<TForm>(nullptr);
  parent->HandleNeeded();
  TForm* f = MakeForm({150, 150, 250, 250});
  f->HandleNeeded();
  EXPECT_EQ(OwnerOf(f), nullptr);
  f->SetPopupMode(pmAuto);
  EXPECT_EQ(OwnerOf(f), active->Handle()) << "the existing window was made anew";
  f->SetPopupParent(parent.get());
  EXPECT_EQ(f->PopupMode(), pmExplicit);
  EXPECT_EQ(OwnerOf(f), parent->Handle());
  // Freeing the parent has to clear the pointer held in f. Otherwise the next remake of the window
  // would ask a deleted form for its handle.
  parent.reset();
  EXPECT_EQ(f->PopupParent(), nullptr);
  f->SetPopupMode(pmNone);
  EXPECT_EQ(OwnerOf(f), nullptr);
}

// A form whose wheel step takes the message while Take is set.
class TWheelForm : public TForm {
  DX_COMPONENT_CLASS(TWheelForm, TForm)
public:
  using TForm::TForm;
  bool Take = false;
  int Steps = 0;
  int32_t LastDelta = 0;
  // Returning true ends the message here with its Result set. Returning false lets the wheel go on
  // to the control under the mouse.
  bool MouseWheelHandler(TMessage& m) override {
    ++Steps;
    // The delta travels in the high word, and the cast restores its sign: 0xFF88 becomes -120 and
    // not 65416.
    LastDelta = int16_t(m.WParamHi());
    if (!Take) return false;
    m.Result = 1;
    return true;
  }
};

TEST_F(FormsPopupTest, TheWheelPassesTheFormStepOnceBeforeTheControl) {
  struct Case {
    const char* Name;
    bool Take;
    // How many times the list box's own wheel handler is expected to run.
    int ControlWheels;
  };
  const Case cases[] = {
      {"the default step hands the wheel on", false, 1},
      {"a step that finishes it keeps it from the control", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The fixture's MakeForm gives a plain TForm, so this form is made by hand, with the border,
    // position and bounds set so that the list sits at a known place.
    auto f = std::make_unique<TWheelForm>(nullptr);
    f->SetBorderStyle(bsNone);
    f->SetPosition(poDesigned);
    f->SetBounds(100, 100, 300, 200);
    f->Take = c.Take;
    auto* list = new TListBox(f.get());
    list->SetBounds(10, 10, 100, 80);
    list->SetParent(f.get());
    int wheels = 0;
    // Not handled here, so the wheel travels on to the form window too.
    list->OnMouseWheel = [&](TObject*, TShiftState, int32_t, TPoint, bool& handled) {
      ++wheels;
      handled = false;
    };
    f->Show();
    Pump();
    const TPoint p = At(list, 20, 20);
    // A delta of 120 is one notch of the wheel, and the negative sign means it turns towards the
    // user.
    backend_->Wheel(-120, p.X, p.Y);
    Pump();
    EXPECT_EQ(f->Steps, 1) << "one step for one wheel turn, though it reached two windows";
    EXPECT_EQ(f->LastDelta, -120);
    EXPECT_EQ(wheels, c.ControlWheels);
    // Called while the object is still a complete TWheelForm. The unique_ptr deletes it at the end
    // of the pass.
    f->BeforeDestruction();
  }
}

}  // namespace
}  // namespace formspopuptest
