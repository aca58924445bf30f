// The toolbar and category name dialog, driven by keys on the headless
// screen, and the manager's commands that use it or work on floating bars.
#include "ui/bars/customization/dxBarNameEd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "tests/ui/bars/item_doubles.h"
#include "tests/ui/bars/screen_input.h"
#include "ui/bars/manager/dxBar.h"

namespace {

using namespace bartest;

// A copy of what the dialog showed, taken while it was active, so it can be checked after
// ShowNameDialog has returned.
struct Seen {
  std::string Caption, Label, Edit;
  bool OkEnabled = false;
  bool StaysOnTop = false;
  TFormBorderStyle Border = bsSizeable;
  win::HWND Owner = nullptr;
};

struct Box {
  std::string Text;
  win::UINT Flags;
};

// ShowNameDialog returns only when the dialog closes, so the tests queue their keys first and then
// make the call, which consumes them. A key sequence that does not close the dialog would leave
// the call waiting.
class NameDialogTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    general_ = NamedBar("General");
    navigation_ = NamedBar("Navigation");
    // What the dialog showed when it became active, and the message boxes.
    Screen->OnActiveFormChange = [this](TObject*) {
      auto* f = dynamic_cast<TdxBarNameEd*>(Screen->ActiveForm());
      // Other forms that become active are ignored. Recording stops at nine entries: with eight
      // stored one more is added, with nine none.
      if (!f || seen_.size() > 8) return;
      seen_.push_back({f->Caption(), f->LName->Caption(), f->EName->Text(), f->BOK->Enabled(),
                       f->FormStyle() == fsStayOnTop, f->BorderStyle(), win::GetWindow(f->Handle(), win::GW_OWNER)});
    };
    // Answers each message box with OK at once, so a refusal needs no key of its own and the
    // queued keys go to the dialog.
    win::SetMessageBoxHook([](win::HWND, const std::string& text, const std::string&, win::UINT flags) {
      boxes().push_back({text, flags});
      return win::IDOK;
    });
    // The list is static and outlives a single test, so it is emptied here.
    boxes().clear();
  }
  void TearDown() override {
    // Screen outlives the fixture and the handler captures this, so it has to be removed before
    // the fixture goes.
    Screen->OnActiveFormChange = nullptr;
    BarManagerFormTest::TearDown();
  }
  // Static so that the message box hook, which captures nothing, can reach it.
  static std::vector<Box>& boxes() {
    static std::vector<Box> b;
    return b;
  }
  TdxBar* NamedBar(const std::string& ACaption) {
    TdxBar* bar = manager_->Bars()->Add();
    bar->SetCaption(ACaption);
    return bar;
  }
  // Replaces the proposed name (the edit starts all selected) and presses Enter.
  void TypeAndEnter(const std::string& AText) {
    QueueReplaceText(*backend_, AText);
    backend_->Key(win::VK_RETURN);
  }

  TdxBar* general_ = nullptr;
  TdxBar* navigation_ = nullptr;
  std::vector<Seen> seen_;
};

TEST_F(NameDialogTest, CaptionsFollowTheModeAndTheTextsAreTheLibrarys) {
  // The meaning of a mode depends on CategoryMode: 1 is Insert for categories but Rename for
  // toolbars. A mode outside the known range gives an empty caption, while the label still follows
  // CategoryMode.
  struct Case {
    bool CategoryMode;
    int32_t Mode;
    const char* Caption;
    const char* Label;
  };
  const Case cases[] = {
      {true, 0, "Add Category", "&Category name:"},    {true, 1, "Insert Category", "&Category name:"},
      {true, 2, "Rename Category", "&Category name:"}, {false, 0, "Add Toolbar", "&Toolbar name:"},
      {false, 1, "Rename Toolbar", "&Toolbar name:"},  {false, 7, "", "&Toolbar name:"},
      {true, 3, "", "&Category name:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Caption);
    // Emptied for each case so that the size check below counts only this case's dialog.
    seen_.clear();
    std::string name = "Custom 1";
    backend_->Key(win::VK_ESCAPE);
    EXPECT_FALSE(ShowNameDialog(name, c.CategoryMode, c.Mode, nullptr, manager_));
    EXPECT_EQ(name, "Custom 1") << "a cancelled dialog leaves the name";
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].Caption, c.Caption);
    EXPECT_EQ(seen_[0].Label, c.Label);
    EXPECT_EQ(seen_[0].Edit, "Custom 1");
    EXPECT_TRUE(seen_[0].OkEnabled);
    EXPECT_TRUE(seen_[0].StaysOnTop);
    EXPECT_EQ(seen_[0].Border, bsDialog);
  }
}

TEST_F(NameDialogTest, TheDialogStaysAboveTheWindowThatWasActive) {
  form_->SetBounds(100, 100, 300, 200);
  form_->Show();
  Pump();
  // Checked first, because the owner comparison below proves something only if this form was
  // active when the dialog opened.
  ASSERT_EQ(win::GetActiveWindow(), form_->Handle());
  std::string name = "Custom 1";
  backend_->Key(win::VK_ESCAPE);
  ShowNameDialog(name, false, 0, nullptr, manager_);
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].Owner, form_->Handle());
  EXPECT_EQ(win::GetActiveWindow(), form_->Handle()) << "the activation goes back";
}

TEST_F(NameDialogTest, OkNeedsANonEmptyName) {
  // An empty proposed name means that the dialog opens with OK disabled.
  std::string name;
  backend_->Key(win::VK_RETURN);  // OK is disabled: nothing happens
  backend_->Type("Tools");
  backend_->Key(win::VK_RETURN);
  EXPECT_TRUE(ShowNameDialog(name, false, 0, nullptr, manager_));
  EXPECT_EQ(name, "Tools");
  ASSERT_FALSE(seen_.empty());
  // The snapshot dates from the opening, before "Tools" was typed, so it shows OK disabled
  // although the dialog was confirmed later.
  EXPECT_FALSE(seen_[0].OkEnabled);
  // Emptying the edit disables OK again: Enter cannot confirm.
  name = "Tools";
  // This also queues an Enter. If it confirmed the dialog, the call would return true and the name
  // would be empty. Instead the Escape that follows ends it.
  TypeAndEnter("");
  backend_->Key(win::VK_ESCAPE);
  EXPECT_FALSE(ShowNameDialog(name, true, 0, nullptr, manager_));
  EXPECT_EQ(name, "Tools");
}

// The comparison is case-sensitive and applies to toolbars only. The bar being renamed is left
// out, so it may keep its own caption.
TEST_F(NameDialogTest, AToolbarNameAnotherToolbarHasIsRefused) {
  struct Case {
    const char* Name;
    bool CategoryMode;
    int32_t Mode;
    bool EditsGeneral;  // the dialog renames "General"
    std::string Typed;
    bool Refused;
  };
  const Case cases[] = {
      {"another bar's caption", false, 0, false, "Navigation", true},
      {"renaming to another bar's caption", false, 1, true, "Navigation", true},
      {"a different letter case is another name", false, 0, false, "navigation", false},
      {"the renamed bar's own caption", false, 1, true, "General", false},
      {"categories are not checked", true, 0, false, "Navigation", false},
      {"a new name", false, 0, false, "Pictures", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    boxes().clear();
    // The bar passed here is the one the duplicate check skips. It is null when a new name is
    // being asked for.
    TdxBar* edited = c.EditsGeneral ? general_ : nullptr;
    std::string name = edited ? edited->Caption() : "Custom 1";
    TypeAndEnter(c.Typed);
    // A refused Enter leaves the dialog running, and without this key nothing would be left in the
    // queue to close it.
    if (c.Refused) backend_->Key(win::VK_ESCAPE);  // the dialog stayed open
    const bool confirmed = ShowNameDialog(name, c.CategoryMode, c.Mode, edited, manager_);
    EXPECT_EQ(confirmed, !c.Refused);
    if (c.Refused) {
      ASSERT_EQ(boxes().size(), 1u);
      EXPECT_EQ(boxes()[0].Text, "A toolbar named '" + c.Typed + "' already exists. Type another name.");
      EXPECT_EQ(boxes()[0].Flags, 0x10u);
    } else {
      EXPECT_TRUE(boxes().empty());
      EXPECT_EQ(name, c.Typed);
    }
  }
}

// AddBar creates a bar only after the dialog is confirmed or leaves none behind: a cancelled one
// returns null and the bar count is unchanged.
TEST_F(NameDialogTest, AddBarAsksForTheNameThroughTheManagersSlot) {
  const int32_t before = manager_->Bars()->Count();
  backend_->Key(win::VK_ESCAPE);
  EXPECT_EQ(manager_->AddBar(false, true), nullptr);
  EXPECT_EQ(manager_->Bars()->Count(), before);
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].Caption, "Add Toolbar");
  // A starts-with test: rfind from position 0 can match only at the start. The number after the
  // prefix is left open.
  EXPECT_EQ(seen_[0].Edit.rfind("Custom ", 0), 0u) << "the next free name is proposed";
  TypeAndEnter("Pictures");
  TdxBar* bar = manager_->AddBar(false, true);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->Caption(), "Pictures");
  EXPECT_EQ(manager_->Bars()->Count(), before + 1);
}

TEST_F(NameDialogTest, RenameBarTakesTheConfirmedName) {
  manager_->RenameBar(nullptr);  // ignored: no dialog
  EXPECT_TRUE(seen_.empty());
  // The text replaces the old caption, which RenameBar puts into the edit as the proposal.
  TypeAndEnter("Main");
  manager_->RenameBar(general_);
  EXPECT_EQ(general_->Caption(), "Main");
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0].Caption, "Rename Toolbar");
  EXPECT_EQ(seen_[0].Edit, "General");
  // Cancelling keeps the caption from the rename before, "Main", and not the original "General".
  backend_->Key(win::VK_ESCAPE);
  manager_->RenameBar(general_);
  EXPECT_EQ(general_->Caption(), "Main");
  // The bar's own caption is no duplicate.
  backend_->Key(win::VK_RETURN);
  manager_->RenameBar(navigation_);
  EXPECT_EQ(navigation_->Caption(), "Navigation");
  EXPECT_TRUE(boxes().empty());
}

// ---------------------------------------------------------------- floating bars
class FloatingBarsTest : public BarManagerFormTest {
protected:
  // The item name is built from the bar count, so it is unique only as long as no bar is deleted
  // before the next call. The test below therefore makes Gone before it deletes Floating.
  TdxBar* Shown(const std::string& ACaption, TdxBarDockingStyle AStyle) {
    TdxBar* bar = manager_->Bars()->Add();
    bar->SetCaption(ACaption);
    bar->GetItemLinks()->Add()->SetItem(NamedButton("b" + std::to_string(manager_->Bars()->Count())));
    bar->SetDockingStyle(AStyle);
    bar->SetVisible(true);
    return bar;
  }
  // Asks the window itself and not the bar. The bar must already have a control, as GetControl()
  // is not checked for null here.
  static bool Enabled(TdxBar* bar) { return win::IsWindowEnabled(bar->GetControl()->Handle()); }
};

TEST_F(FloatingBarsTest, OnlyFloatingWindowsAreDisabledAndOnlyThoseComeBack) {
  form_->SetBounds(100, 100, 400, 300);
  form_->Show();
  Pump();
  TdxBar* floating = Shown("Floating", dsNone);
  TdxBar* already = Shown("Already disabled", dsNone);
  TdxBar* docked = Shown("Docked", dsTop);
  Pump();
  ASSERT_NE(floating->GetControl(), nullptr);
  ASSERT_NE(docked->GetControl(), nullptr);
  ASSERT_TRUE(floating->GetControl()->HandleAllocated());
  // Disabled directly and not through the manager, so it stands for a window that someone else has
  // disabled.
  win::EnableWindow(already->GetControl()->Handle(), win::FALSE);

  // The manager has to remember which windows it disabled itself. Here that is only Floating:
  // Docked is not floating, and the other one was disabled before.
  manager_->DisableFloatingBars();
  EXPECT_FALSE(Enabled(floating));
  EXPECT_TRUE(Enabled(docked));
  manager_->EnableFloatingBars();
  EXPECT_TRUE(Enabled(floating));
  EXPECT_FALSE(Enabled(already)) << "a window disabled by someone else stays so";
  manager_->EnableFloatingBars();  // a second time is harmless
  EXPECT_TRUE(Enabled(floating));

  // A bar freed while disabled: only the windows still there come back.
  manager_->DisableFloatingBars();
  // Shown after the disable, so its window is not among those the manager remembers.
  TdxBar* gone = Shown("Gone", dsNone);
  (void)gone;
  // Frees a bar whose window the manager still remembers as disabled, so EnableFloatingBars has to
  // cope with a window that no longer exists.
  delete floating;
  Pump();
  manager_->EnableFloatingBars();
  EXPECT_TRUE(Enabled(gone)) << "made after the disable, never touched";
}

}  // namespace
