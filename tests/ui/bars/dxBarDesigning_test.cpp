// The manager as its designers edit it: renaming it renames the items named
// after it, and customizing mode is switched on only when the Customize
// dialog can come with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/forms.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarHooks.h"

using namespace bartest;

namespace {

using Names = std::vector<std::string>;

class DesigningTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    savedSlots_ = dxBarManagerSlots();
    switches_ = &log_;
  }
  void TearDown() override {
    dxBarManagerSlots() = savedSlots_;
    switches_ = nullptr;
    BarManagerFormTest::TearDown();
  }
  TdxBarItem* Item(const std::string& AName) {
    auto* item = new TdxBarButton(form_.get());
    item->SetName(AName);
    item->SetBarManager(manager_);
    return item;
  }
  Names ItemNames() const {
    Names names;
    for (int32_t i = 0; i < manager_->GetItemCount(); ++i) names.push_back(manager_->GetItem(i)->Name());
    return names;
  }
  static void InstallDialogSlot() {
    dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager* AManager, bool AShow) {
      switches_->push_back(AManager->Name() + (AShow ? " open" : " close"));
    };
  }
  static inline TLog* switches_ = nullptr;
  TdxBarManagerSlots savedSlots_;
  TLog log_;
};

// Items whose names start with the old name, in any letter case, take the
// new one; a name that is taken elsewhere stays as it was.
TEST_F(DesigningTest, RenamingTheManagerRenamesItsPrefixedItems) {
  struct Row {
    const char* what;
    bool designing;
    Names names;
  } rows[] = {
      {"design time", true, {"BarsButton1", "BarsOpen", "Button1", "dxBarManager1Save"}},
      {"run time", false, {"dxBarManager1Button1", "DXBARMANAGER1Open", "Button1", "dxBarManager1Save"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    form_ = std::make_unique<TForm>(nullptr);
    manager_ = new TdxBarManager(form_.get());
    manager_->SetName("dxBarManager1");
    for (const char* name : {"dxBarManager1Button1", "DXBARMANAGER1Open", "Button1", "dxBarManager1Save"}) Item(name);
    auto* taken = new TComponent(form_.get());
    taken->SetName("BarsSave");
    manager_->SetDesigning(r.designing, false);
    manager_->SetName("Bars");
    EXPECT_EQ(manager_->Name(), "Bars");
    EXPECT_EQ(ItemNames(), r.names);
  }
}

TEST_F(DesigningTest, CustomizingIsSwitchedOnOnlyWithADialogToEndIt) {
  TForm other(nullptr);
  other.HandleNeeded();
  auto* otherManager = new TdxBarManager(&other);
  otherManager->SetName("Other");
  manager_->SetName("M");
  struct Row {
    const char* what;
    bool slot, designing, otherDialogOpen;
    bool on;
    TLog log;
  } rows[] = {
      {"run time with the dialog", true, false, false, true, {"M open", "M close"}},
      {"run time without a dialog", false, false, false, false, {}},
      {"design time", false, true, false, true, {}},
      {"another manager's dialog open", true, false, true, false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    log_.clear();
    dxBarManagerSlots() = savedSlots_;
    if (r.slot) InstallDialogSlot();
    manager_->SetDesigning(r.designing, false);
    std::unique_ptr<TFakeCustomizing> dialog;
    if (r.otherDialogOpen) dialog = std::make_unique<TFakeCustomizing>(other.Handle(), otherManager, log_);
    manager_->SetCustomizing(true);
    EXPECT_EQ(manager_->IsCustomizing(), r.on);
    manager_->SetCustomizing(false);
    EXPECT_FALSE(manager_->IsCustomizing());
    EXPECT_EQ(log_, r.log);
  }
  manager_->SetDesigning(false, false);
}

}  // namespace
