// The manager as its designers edit it: renaming it renames the items named
// after it, and customizing mode is switched on only when the Customize
// dialog can come with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/imglist.h"
#include "platform/win/winuser.h"
#include "platform/classes/lists.h"
#include "tests/ui/bars/bar_designer_fake.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/cxControls.h"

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
  TdxBarItem* Item(const std::string& AName) { return NamedButton(AName); }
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
    dxBarManagerSlots().SwitchCustomizationForm = nullptr;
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


// A form whose designer counts the change notices it gets.
class TDesignedForm : public TForm, public IcxFormDesigner {
public:
  TDesignedForm() : TForm(nullptr) {}
  void DesignerModified() override { ++Notices; }
  int Notices = 0;
};

TEST_F(DesigningTest, DesignerServicesAreForwardedOrAnswerTheirDefaults) {
  TdxBarItem* open = Item("Open");
  TdxBarItem* save = Item("Save");
  TList list;
  std::string name = "kept";
  EXPECT_TRUE(manager_->MayDeleteComponent(open));
  EXPECT_FALSE(manager_->IsDesignSelected(open));
  manager_->MakeUniqueName("Button", name);
  EXPECT_EQ(name, "kept");
  manager_->GetSelectedComponents(&list);
  EXPECT_EQ(list.Count(), 0);

  TFakeBarDesigner designer(manager_);
  designer.Undeletable = {save};
  EXPECT_TRUE(manager_->MayDeleteComponent(open));
  EXPECT_FALSE(manager_->MayDeleteComponent(save));
  manager_->DesignSelect(open, 0);
  manager_->DesignSelect(save, 2);
  manager_->SetDesignSelectionMode(1);
  EXPECT_EQ(designer.Modes, (std::vector<int32_t>{0, 2, 101}));
  EXPECT_TRUE(manager_->IsDesignSelected(save));
  EXPECT_FALSE(manager_->IsDesignSelected(open));
  // Entries the designer lists without holding them selected are dropped.
  designer.Listed = {open};
  manager_->GetSelectedComponents(&list);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(static_cast<TObject*>(list.Items(0)), static_cast<TObject*>(save));
  manager_->MakeUniqueName("Button", name);
  EXPECT_EQ(name, "Button1");
  manager_->OpenItemDefaultEvent(open);
  EXPECT_EQ(designer.OpenedEvents, (std::vector<TdxBarItem*>{open}));
}

// Notices raised under the lock go out once at the last unlock when it asks
// for them, and not at all otherwise; at run time only the mark is set.
TEST_F(DesigningTest, NotificationsUnderTheLockAreSentOnceWhenAsked) {
  TDesignedForm form;
  auto* m = new TdxBarManager(&form);
  struct Row {
    const char* what;
    bool designing, sendPending;
    int notices;
  } rows[] = {{"sent at the last unlock", true, true, 1},
              {"dropped", true, false, 0},
              {"run time", false, true, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m->SetDesigning(r.designing, false);
    form.Notices = 0;
    m->DesignerChangeMarked = false;
    m->LockDesignerNotifications(true);
    m->LockDesignerNotifications(true);
    m->NotifyDesignerModified();
    m->NotifyDesignerModified();
    m->LockDesignerNotifications(false, r.sendPending);
    EXPECT_EQ(form.Notices, 0);
    m->LockDesignerNotifications(false, r.sendPending);
    EXPECT_EQ(form.Notices, r.notices);
    EXPECT_EQ(m->DesignerChangeMarked, r.sendPending);
    // A later lock starts without the old change.
    m->LockDesignerNotifications(true);
    m->LockDesignerNotifications(false, true);
    EXPECT_EQ(form.Notices, r.notices);
  }
  // While the design controller is notifying (the customizing drag) the notice is dropped.
  m->SetDesigning(true, false);
  form.Notices = 0;
  DesignController().SetNotifying(true);
  m->NotifyDesignerModified();
  DesignController().SetNotifying(false);
  EXPECT_EQ(form.Notices, 0);
  m->NotifyDesignerModified();
  EXPECT_EQ(form.Notices, 1);
  // Nor while one of its image lists is still being read from the form.
  auto* hot = new TImageList(&form);
  m->ImageOptions()->SetHotImages(hot);
  TComponentState state = hot->ComponentState();
  state.Include(csLoading);
  hot->SetComponentState(state);
  m->NotifyDesignerModified();
  EXPECT_EQ(form.Notices, 1);
  state.Exclude(csLoading);
  hot->SetComponentState(state);
  m->NotifyDesignerModified();
  EXPECT_EQ(form.Notices, 2);
  m->SetDesigning(false, false);
}

// At design time a double click on an item opens its default event instead of running the item.
TEST_F(DesigningTest, ADoubleClickAtDesignTimeOpensTheItemsDefaultEvent) {
  form_->SetBounds(100, 100, 400, 300);
  form_->Show();
  TdxBarItem* open = Item("Open");
  TdxBar* bar = BarWith({open});
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  TCustomdxBarControl* window = bar->GetControl();
  ASSERT_NE(window, nullptr);
  TdxBarItemControl* control = bar->GetItemLinks()->GetItem(0)->Control();
  ASSERT_NE(control, nullptr);
  int clicks = 0;
  open->OnClick = [&](TObject*) { ++clicks; };
  TFakeBarDesigner designer(manager_);
  manager_->SetDesigning(true, false);
  window->ItemDblClick(control);
  EXPECT_EQ(designer.OpenedEvents, (std::vector<TdxBarItem*>{open}));
  manager_->SetDesigning(false, false);
  EXPECT_EQ(clicks, 0);
}

// The stream order of the manager's children: bars, items of a category,
// groups, each only when the root owns it; SetChildOrder puts a list back
// from that order.
TEST_F(DesigningTest, ChildrenGoBarsThenItemsThenGroupsAndComeBackInThatOrder) {
  TdxBarItem* open = Item("Open");
  TdxBarItem* hidden = Item("Hidden");  // no category: never streamed
  TdxBarItem* save = Item("Save");
  TForm otherRoot(nullptr);
  auto* foreign = new TdxBarButton(&otherRoot);
  foreign->SetName("Foreign");
  foreign->SetBarManager(manager_);
  for (TdxBarItem* item : std::vector<TdxBarItem*>{open, save, foreign}) item->WriteCategory(0);
  TdxBar* general = manager_->Bars()->Add();
  TdxBar* navigation = manager_->Bars()->Add();
  TdxBarGroup* first = manager_->AddGroup();
  TdxBarGroup* second = manager_->AddGroup();
  std::vector<TComponent*> children;
  manager_->GetChildren([&](TComponent* c) { children.push_back(c); }, form_.get());
  const std::vector<TComponent*> expected = {general, navigation, open, save, first, second};
  EXPECT_EQ(children, expected);

  // Read back in that order after everything was shuffled.
  manager_->MoveItem(0, manager_->GetItemCount() - 1);
  navigation->SetIndex(0);
  second->SetIndex(0);
  const std::vector<TComponent*> order = {general, navigation, open, hidden, save, foreign, first, second};
  for (int32_t i = 0; i < int32_t(order.size()); ++i) manager_->SetChildOrder(order[size_t(i)], i);
  EXPECT_EQ(manager_->Bars()->GetItem(0), general);
  EXPECT_EQ(manager_->Bars()->GetItem(1), navigation);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(manager_->GetItem(i), order[size_t(2 + i)]) << i;
  EXPECT_EQ(manager_->GetGroup(0), first);
  EXPECT_EQ(manager_->GetGroup(1), second);
}

// A design whose bars and menus hold links without item asks once, as the
// manager loads, whether they go: Yes frees them (also when a bar went while
// the question was open), No keeps them, Cancel aborts the load.
TEST_F(DesigningTest, BrokenLinksAreAskedAboutOnceAsTheDesignLoads) {
  struct Row {
    const char* what;
    int answer;
    bool barGoes;
    int left;
    bool aborts;
  } rows[] = {{"Yes frees them", win::IDYES, false, 0, false},
              {"No keeps them", win::IDNO, false, 2, false},
              {"Cancel aborts the load", win::IDCANCEL, false, 2, true},
              {"Yes after their bar went", win::IDYES, true, 0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    form_ = std::make_unique<TForm>(nullptr);
    form_->SetName("Main");
    manager_ = new TdxBarManager(form_.get());
    manager_->SetName("Bars");
    manager_->SetDesigning(true, false);
    manager_->SetLoading(true);
    auto* menu = new TdxBarSubItem(form_.get());
    menu->SetName("FileMenu");
    menu->SetBarManager(manager_);
    menu->ItemLinks()->Add();
    TdxBar* bar = BarWith({NamedButton("Open")});
    bar->GetItemLinks()->Add();
    std::vector<std::string> asked;
    win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string& caption, win::UINT type) {
      asked.push_back(text + "|" + caption + "|" + std::to_string(type));
      if (r.barGoes) delete bar;
      return r.answer;
    });
    if (r.aborts)
      EXPECT_THROW(manager_->Loaded(), EAbort);
    else
      EXPECT_NO_THROW(manager_->Loaded());
    win::SetMessageBoxHook(nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Main.Bars has broken bar item links. These links are not associated with any bar item, and "
                         "may cause problems when creating a bar layout.\r\n\r\nDo you want to delete broken bar "
                         "item links?|BarSuite|" +
                         std::to_string(win::MB_YESNOCANCEL | win::MB_ICONWARNING)}));
    int left = menu->ItemLinks()->Count();
    for (int32_t i = 0; i < manager_->Bars()->Count(); ++i) {
      TdxBarItemLinks* links = manager_->Bars()->GetItem(i)->GetItemLinks();
      for (int32_t k = 0; k < links->Count(); ++k) left += links->GetItem(k)->GetItem() ? 0 : 1;
    }
    EXPECT_EQ(left, r.left);
    manager_->SetDesigning(false, false);
  }
}

}  // namespace
