// A toolbar's stored layout: its section and keys as written, round trips of
// floating and docked bars, dock-site paths that name nothing, damaged
// values, the reader's guard, the reset to the initial layout with its
// question, and a sub-item's links restored from their own section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/filer.h"
#include "platform/classes/inifiles.h"
#include "platform/classes/strings.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/manager/dxBarSubItems.h"

using namespace bartest;

namespace {

using Names = std::vector<std::string>;

// The section base is built from the names of the form and the manager, so SetUp sets both names
// before it asks for the base. With "ViewerMain" and "dxBarManager1" the base is
// "ViewerMain.dxBarManager1.", trailing dot included, and the tests append "Bar0", "Main" or
// "SubItem_FileMenu" directly. The base is kept as a string; renaming the form or the manager
// inside a test would leave it stale.
class BarLayoutTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    form_->SetName("ViewerMain");
    manager_->SetName("dxBarManager1");
    base_ = manager_->GetSectionBase();
  }
  void TearDown() override {
    // A hook set by a test may capture that test's locals by reference, so it is taken out here
    // before it could be called after they are gone.
    win::SetMessageBoxHook(nullptr);
    BarManagerFormTest::TearDown();
  }
  TdxBarItem* Item(const std::string& AName) {
    // The form owns the item. Layouts store a link by its item's name, so an item must have its
    // name before a layout that mentions it is read back.
    auto* item = new TdxBarItem(form_.get());
    item->SetName(AName);
    item->SetBarManager(manager_);
    return item;
  }
  TdxBarDockControl* FormDock(const std::string& AName, TAlign AAlign) {
    auto* dock = new TdxBarDockControl(form_.get());
    dock->SetName(AName);
    dock->SetParent(form_.get());
    // The alignment decides the docking style that a bar in this site reports: alTop gives dsTop
    // and alRight gives dsRight.
    dock->SetAlign(AAlign);
    dock->SetBarManager(manager_);
    return dock;
  }
  TdxBar* NamedBar(const std::string& ACaption) {
    TdxBar* bar = manager_->Bars()->Add();
    bar->SetCaption(ACaption);
    return bar;
  }
  // The initial layout as the manager stores it after loading: its bar count
  // and each bar's own section.
  void StoreInitialLayout() {
    // Call this while the bars are in the state a later reset should bring back. Bar i goes to
    // section "Bar" + i, and "BarCount" in "Main" limits the sections that count as bars, so a bar
    // added after the call is unknown to the reset.
    TMemIniFile* ini = manager_->InitialLayout();
    ini->WriteInteger(base_ + "Main", "BarCount", manager_->Bars()->Count());
    for (int32_t i = 0; i < manager_->Bars()->Count(); ++i) manager_->Bars()->GetItem(i)->WriteLayout(ini, base_, skIni, i);
  }
  std::string base_;
};

// ---------------------------------------------------------------- writing

TEST_F(BarLayoutTest, KeysAreWrittenInTheirOrderInTheBarsSection) {
  EXPECT_EQ(base_, "ViewerMain.dxBarManager1.");
  EXPECT_EQ(TdxBar::GetIniSection(base_, 3), "ViewerMain.dxBarManager1.Bar3");
  TdxBarDockControl* dock = FormDock("TopDock", alTop);
  TdxBar* docked = NamedBar("Docked");
  docked->GetItemLinks()->Add()->SetItem(Item("Open"));
  // The current site and the site of the last docking have a key each, so both are set to make
  // both keys appear in the section.
  docked->SetDockControl(dock);
  docked->SetDockedDockControl(dock);
  docked->SetVisible(true);
  TdxBar* plain = NamedBar("Plain");
  TMemIniFile ini("");
  docked->WriteLayout(&ini, base_, skIni, 0);
  plain->WriteLayout(&ini, base_, skIni, 1);
  // The whole vector is compared, so an added, a missing and a moved key would each fail the test.
  // The links follow in sections of their own, such as "Bar0.ItemLink0"; the bar's section holds
  // just their count.
  EXPECT_EQ(SectionKeys(ini, "ViewerMain.dxBarManager1.Bar0"),
            (Names{"Caption", "DockControl", "DockedDockControl", "DockedDockingStyle", "DockedLeft", "DockedTop",
                   "DockingStyle", "FloatClientHeight", "FloatClientWidth", "FloatLeft", "FloatTop", "OneOnRow", "Row",
                   "Visible", "ItemLinkCount"}));
  EXPECT_EQ(ini.ReadString(base_ + "Bar0", "DockControl", ""), "TopDock");
  EXPECT_EQ(ini.ReadString(base_ + "Bar0", "DockedDockControl", ""), "TopDock");
  EXPECT_EQ(ini.ReadInteger(base_ + "Bar0", "DockingStyle", -1), dsTop);
  EXPECT_EQ(ini.ReadString(base_ + "Bar0.ItemLink0", "ItemName", ""), "Open");
  // Without dock sites both path keys are left out.
  EXPECT_EQ(SectionKeys(ini, base_ + "Bar1"),
            (Names{"Caption", "DockedDockingStyle", "DockedLeft", "DockedTop", "DockingStyle", "FloatClientHeight",
                   "FloatClientWidth", "FloatLeft", "FloatTop", "OneOnRow", "Row", "Visible", "ItemLinkCount"}));
}

TEST_F(BarLayoutTest, VisibleIsWrittenAsTheBarWillBeShown) {
  TdxBar* target = NamedBar("Target");
  // A merged bar is written with the visibility it had before the merge, a bar waiting for its
  // dock site as visible, and any other bar with its own flag. The last row shows which value
  // wins: the bar's flag is true, VisibleBeforeMerge is false, and "0" is written.
  struct Case {
    const char* what;
    bool visible, restoring, merged, visibleBeforeMerge;
    bool written;
  } cases[] = {
      {"hidden", false, false, false, false, false},
      {"shown", true, false, false, false, true},
      {"hidden, waiting for its dock site", false, true, false, false, true},
      {"merged, shown before", false, false, true, true, true},
      {"merged, hidden before", true, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TdxBar* bar = NamedBar(c.what);
    bar->SetVisible(c.visible);
    if (c.restoring) {
      manager_->BeginRestoringBars();
      manager_->AddRestoringBar(bar);
    }
    if (c.merged) target->MergeWith(bar);
    // The field is set after the merge, because the merge data is reached through the merged bar
    // and the row's value has to replace whatever the merge recorded.
    if (c.merged) bar->MergeData()->VisibleBeforeMerge = c.visibleBeforeMerge;
    TMemIniFile ini("");
    bar->WriteLayout(&ini, base_, skIni, 0);
    // Reading the raw text tells a written "0" from a missing key, which would come back as an
    // empty string.
    EXPECT_EQ(ini.ReadString(base_ + "Bar0", "Visible", ""), c.written ? "1" : "0");
    manager_->EndRestoringBars();
    delete bar;
  }
}

// ---------------------------------------------------------------- round trips

TEST_F(BarLayoutTest, FloatingBarReturnsToItsPlaceAndSize) {
  TdxBar* bar = NamedBar("Float");
  bar->GetItemLinks()->Add()->SetItem(Item("Open"));
  bar->SetFloatLeft(120);
  bar->SetFloatTop(80);
  bar->SetFloatClientWidth(200);
  bar->SetFloatClientHeight(30);
  bar->SetVisible(true);
  TMemIniFile ini("");
  bar->WriteLayout(&ini, base_, skIni, 0);
  // The window's bounds are taken while the bar still floats with the stored values; the
  // comparison at the end checks the real window and not just the properties.
  const TRect shown = bar->GetControl()->BoundsRect();

  // Each stored value is replaced by a different one, so that a match after the reading can come
  // only from the layout.
  bar->SetDockingStyle(dsTop);
  bar->SetFloatLeft(5);
  bar->SetFloatTop(6);
  bar->SetFloatClientWidth(70);
  bar->SetFloatClientHeight(8);
  bar->ReadLayout(&ini, base_, true, skIni, 0);
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  EXPECT_EQ(bar->FloatLeft(), 120);
  EXPECT_EQ(bar->FloatTop(), 80);
  EXPECT_EQ(bar->FloatClientWidth(), 200);
  EXPECT_EQ(bar->FloatClientHeight(), 30);
  // The control is dereferenced on the next line, so a bar that does not float has to end the test
  // here.
  ASSERT_TRUE(bar->IsFloating());
  EXPECT_EQ(bar->GetControl()->BoundsRect(), shown);
}

TEST_F(BarLayoutTest, DockedBarReturnsToItsSideRowAndPosition) {
  // This bar shares the top side, so the tested bar's row 1 is a row next to another bar's. The
  // row is asserted before the layout is written, which separates a docking failure from a failed
  // round trip.
  TdxBar* first = NamedBar("First");
  first->GetItemLinks()->Add()->SetItem(Item("Open"));
  first->SetDockingStyle(dsTop);
  first->SetVisible(true);
  TdxBar* bar = NamedBar("Second");
  bar->GetItemLinks()->Add()->SetItem(Item("Save"));
  bar->SetDockingStyle(dsTop);
  bar->SetRow(1);
  bar->SetDockedLeft(40);
  bar->SetVisible(true);
  ASSERT_EQ(bar->GetRow(), 1);
  TMemIniFile ini("");
  bar->WriteLayout(&ini, base_, skIni, 1);
  // The expected position is the one written and not the 40 asked for, since docking may have
  // moved the bar before it was stored.
  const int32_t left = ini.ReadInteger(base_ + "Bar1", "DockedLeft", -1);

  bar->SetDockingStyle(dsLeft);
  ASSERT_EQ(bar->GetDockingStyle(), dsLeft);
  bar->ReadLayout(&ini, base_, true, skIni, 1);
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
  EXPECT_EQ(bar->GetRow(), 1);
  EXPECT_EQ(bar->DockedLeft(), left);
  ASSERT_NE(bar->GetControl(), nullptr);
  // No dock site of the form was involved, so the bar has to come back to the manager's own dock
  // for the top edge.
  EXPECT_EQ(bar->GetControl()->DockControl(), manager_->Bars()->EdgeDock(dsTop));
}

TEST_F(BarLayoutTest, PathsThatNameNoDockSiteFallBackToTheEdgeDock) {
  TdxBarDockControl* dock = FormDock("RightDock", alRight);
  TdxBar* bar = NamedBar("Bar");
  bar->SetDockControl(dock);
  bar->SetDockedDockControl(dock);
  bar->SetVisible(true);
  // The three paths fail in different places: a bare name that nothing has, a known site name
  // under an unknown owner, and the form's own name with an unknown component.
  for (const char* path : {"Gone", "Nowhere.RightDock", "ViewerMain.Gone"}) {
    SCOPED_TRACE(path);
    TMemIniFile ini("");
    bar->WriteLayout(&ini, base_, skIni, 0);
    // Only the two paths are replaced. The section keeps the DockingStyle written while the bar
    // sat in the right-hand site, and that value sends the bar to the right edge dock.
    ini.WriteString(base_ + "Bar0", "DockControl", path);
    ini.WriteString(base_ + "Bar0", "DockedDockControl", path);
    bar->ReadLayout(&ini, base_, true, skIni, 0);
    EXPECT_EQ(bar->GetDockControl(), nullptr);
    EXPECT_EQ(bar->DockedDockControl(), nullptr);
    EXPECT_EQ(bar->GetDockingStyle(), dsRight);
    EXPECT_EQ(bar->GetRealDockControl(), manager_->Bars()->EdgeDock(dsRight));
    EXPECT_TRUE(bar->GetVisible());
    // The bar goes back into the site, so the next path again starts from a docked bar and not
    // from the fallback.
    bar->SetDockControl(dock);
  }
  // A site owned by the manager's owner is stored by its name alone; a path
  // from a form's global name finds it as well.
  TMemIniFile ini("");
  bar->WriteLayout(&ini, base_, skIni, 0);
  EXPECT_EQ(ini.ReadString(base_ + "Bar0", "DockControl", ""), "RightDock");
  // A static variable can be used in the lambda without a capture, which keeps the lambda
  // convertible to a plain function pointer.
  static TForm* globalForm;
  globalForm = form_.get();
  const TFindGlobalComponent find = [](std::string_view AName) -> TComponent* {
    return AName == "ViewerMain" ? globalForm : nullptr;
  };
  RegisterFindGlobalComponentProc(find);
  ini.WriteString(base_ + "Bar0", "DockControl", "ViewerMain.RightDock");
  // The bar leaves the site first; otherwise finding it there afterwards would prove nothing about
  // the path.
  bar->SetDockControl(nullptr);
  bar->ReadLayout(&ini, base_, true, skIni, 0);
  // The finder returns this test's form, so it is unregistered before the form is destroyed.
  UnregisterFindGlobalComponentProc(find);
  EXPECT_EQ(bar->GetDockControl(), dock);
}

// ---------------------------------------------------------------- damage

TEST_F(BarLayoutTest, DamagedValuesTakeTheKeysDefaults) {
  // This bar makes the last row a conflict: "Other" is a caption already in use, so the tested bar
  // has to stay "Bar". It is docked at the top, which leaves the tested bar in row 0 of the bottom
  // side.
  TdxBar* other = NamedBar("Other");
  other->SetDockingStyle(dsTop);
  other->SetVisible(true);
  TdxBar* bar = NamedBar("Bar");
  bar->SetDockingStyle(dsBottom);
  bar->SetDockedLeft(12);
  bar->SetFloatLeft(30);
  bar->SetFloatTop(40);
  bar->SetFloatClientWidth(150);
  bar->SetFloatClientHeight(20);
  bar->SetVisible(true);
  // The rows cover numbers outside the range, text that is no number, and extremes such as
  // 2147483647, the largest 32-bit signed value, where adding 1 would overflow.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"DockingStyle", "99"},          {"DockingStyle", "-1"},          {"DockingStyle", "bottom"},
      {"DockedDockingStyle", "5"},     {"Row", "-5"},                   {"Row", "2147483647"},
      {"Row", "many"},                 {"DockedLeft", "1000000000"},    {"FloatLeft", "-1000000000"},
      {"FloatTop", "1e3"},             {"FloatClientWidth", "1000000000"}, {"FloatClientHeight", "-20"},
      {"Caption", "Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // A fresh file is written for each row and then damaged in one key, so a wrong result points
    // to that key. The bar already holds the values it wrote, and these are what a refused value
    // must leave in place.
    TMemIniFile ini("");
    bar->WriteLayout(&ini, base_, skIni, 0);
    ini.WriteString(base_ + "Bar0", c.key, c.value);
    bar->ReadLayout(&ini, base_, true, skIni, 0);
    EXPECT_EQ(bar->Caption(), "Bar");
    EXPECT_EQ(bar->GetDockingStyle(), dsBottom);
    // The style of the last docking is checked for its range only; the stored "5" must not come
    // through.
    EXPECT_LE(bar->GetDockedDockingStyle(), dsBottom);
    EXPECT_EQ(bar->GetRow(), 0);
    EXPECT_EQ(bar->FloatLeft(), 30);
    EXPECT_EQ(bar->FloatTop(), 40);
    EXPECT_EQ(bar->FloatClientWidth(), 150);
    EXPECT_EQ(bar->FloatClientHeight(), 20);
    EXPECT_TRUE(bar->GetVisible());
  }
}

// A dock-site key that names a component of another class fails that bar's
// settings: the bar shows, and a bar read after it is read in full.
TEST_F(BarLayoutTest, AFailingKeyLeavesTheBarVisibleAndOthersRead) {
  // The name does resolve on the form, but to an item and not to a dock site. That is a different
  // case from an unknown name, which falls back to an edge dock.
  Item("NotADock");
  TdxBar* failing = NamedBar("Failing");
  TdxBar* next = NamedBar("Next");
  TMemIniFile ini("");
  failing->WriteLayout(&ini, base_, skIni, 0);
  next->SetDockingStyle(dsLeft);
  next->SetVisible(true);
  next->WriteLayout(&ini, base_, skIni, 1);
  // The bar is hidden and undocked after it was written, so that its later state can come only
  // from reading its section.
  next->SetVisible(false);
  next->SetDockingStyle(dsNone);
  for (const char* key : {"DockControl", "DockedDockControl"}) {
    SCOPED_TRACE(key);
    ini.WriteInteger(base_ + "Bar0", "DockingStyle", dsRight);
    ini.WriteString(base_ + "Bar0", key, "NotADock");
    failing->ReadLayout(&ini, base_, true, skIni, 0);
    EXPECT_TRUE(failing->GetVisible());
    // The key is removed so that the second pass fails through the other path alone.
    ini.DeleteKey(base_ + "Bar0", key);
  }
  next->ReadLayout(&ini, base_, true, skIni, 1);
  EXPECT_EQ(next->GetDockingStyle(), dsLeft);
  EXPECT_TRUE(next->GetVisible());
}

// ---------------------------------------------------------------- reset

TEST_F(BarLayoutTest, ResetReturnsTheBarToTheInitialLayoutBetweenItsEvents) {
  manager_->SetUseFullReset(true);
  // This bar takes index 0, so the lookup of "Standard" has to give 1; a lookup that just returned
  // the first bar would be noticed. The next lookup shows that captions are matched by case.
  TdxBar* other = NamedBar("Other");
  TdxBar* bar = NamedBar("Standard");
  bar->GetItemLinks()->Add()->SetItem(Item("Open"));
  bar->GetItemLinks()->Add()->SetItem(Item("Save"));
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  StoreInitialLayout();
  EXPECT_EQ(manager_->FindInitialBarIndex("Standard"), 1);
  EXPECT_EQ(manager_->FindInitialBarIndex("standard"), -1);

  bar->SetDockingStyle(dsNone);
  bar->SetFloatLeft(300);
  bar->GetItemLinks()->Delete(0);
  std::vector<std::string> log;
  // The text is the docking style's number, a slash and the link count. The bar is undocked and
  // has lost one of two links, so the event before the reset sees "0/1"; the event after it sees
  // "2/2", with dsTop being 2 and both links back.
  auto state = [&] {
    return std::to_string(bar->GetDockingStyle()) + "/" + std::to_string(bar->GetItemLinks()->Count());
  };
  manager_->OnBarBeforeReset = [&](TdxBarManager*, TdxBar* ABar) { log.push_back("before " + ABar->Caption() + " " + state()); };
  manager_->OnBarAfterReset = [&](TdxBarManager*, TdxBar* ABar) { log.push_back("after " + ABar->Caption() + " " + state()); };
  bar->Reset();
  EXPECT_EQ(log, (Names{"before Standard 0/1", "after Standard 2/2"}));
  EXPECT_EQ(bar->GetItemLinks()->GetItem(0)->GetItem()->Name(), "Open");
  EXPECT_TRUE(bar->GetVisible());
  // The global resetting flag changes how links are copied, so it must be down again once the
  // reset is over.
  EXPECT_FALSE(dxBarResetting());
  (void)other;

  // A bar the initial layout does not know stays as it is, without events.
  log.clear();
  // The bar is created after the initial layout was stored, so no section has its caption and the
  // reset ends before the first event.
  TdxBar* added = NamedBar("Added");
  added->SetDockingStyle(dsLeft);
  added->Reset();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(added->GetDockingStyle(), dsLeft);
}

// A handler that frees the bar ends the reset; nothing touches the freed bar.
TEST_F(BarLayoutTest, ABarFreedByTheBeforeResetEventIsNotReadFurther) {
  NamedBar("Standard");
  StoreInitialLayout();
  Names log;
  manager_->OnBarBeforeReset = [&](TdxBarManager*, TdxBar* ABar) { delete ABar; };
  manager_->OnBarAfterReset = [&](TdxBarManager*, TdxBar*) { log.push_back("after"); };
  manager_->Bars()->GetItem(0)->Reset();
  // The bar leaves the collection as it is destroyed, so the count drops from 1 to 0.
  EXPECT_EQ(manager_->Bars()->Count(), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(BarLayoutTest, ResetWithoutFullResetRestoresOnlyTheLinks) {
  TdxBar* bar = NamedBar("Standard");
  bar->GetItemLinks()->Add()->SetItem(Item("Open"));
  StoreInitialLayout();
  bar->GetItemLinks()->Clear();
  // The stored layout has the bar undocked. Staying at dsRight shows that the docking part of the
  // section is passed over when full reset is not set.
  bar->SetDockingStyle(dsRight);
  bar->Reset();
  EXPECT_EQ(bar->GetItemLinks()->Count(), 1);
  EXPECT_EQ(bar->GetDockingStyle(), dsRight);
}

TEST_F(BarLayoutTest, ResetSectionsBeyondTheBarCountAreNoBars) {
  TdxBar* bar = NamedBar("Standard");
  StoreInitialLayout();
  // The stored count is 1, so the search looks at Bar0 and stops; a leftover Bar5 section is not
  // found even though its caption matches.
  manager_->InitialLayout()->WriteString(base_ + "Bar5", "Caption", "Stale");
  EXPECT_EQ(manager_->FindInitialBarIndex("Stale"), -1);
  EXPECT_EQ(manager_->FindInitialBarIndex("Standard"), 0);
  (void)bar;
}

TEST_F(BarLayoutTest, AskAndResetResetsOnlyWhenConfirmed) {
  manager_->SetUseFullReset(true);
  TdxBar* bar = NamedBar("Format");
  StoreInitialLayout();
  std::vector<std::string> asked;
  int answer = win::IDCANCEL;
  // The hook reads the answer by reference, so changing the variable later changes the reply
  // without a new hook.
  win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string&, win::UINT type) {
    asked.push_back(text + "|" + std::to_string(type));
    return answer;
  });
  bar->SetDockingStyle(dsBottom);
  bar->AskAndReset();
  // The question is checked after the cancelled call, so exactly one box has been shown by then
  // and the bar must still be docked where it was.
  EXPECT_EQ(asked, (Names{"Are you sure you want to reset the changes made to the 'Format' toolbar?|49"}));
  EXPECT_EQ(bar->GetDockingStyle(), dsBottom);
  answer = win::IDOK;
  bar->AskAndReset();
  // The bar was undocked when the layout was stored, so a confirmed reset takes it from dsBottom
  // back to dsNone.
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
}

// While a bar resets, a copied link takes the item of the same name on the
// manager's form, not the item of the link it copies.
TEST_F(BarLayoutTest, WhileResettingACopiedLinkFindsItsItemOnTheForm) {
  TdxBarItem* own = Item("Open");
  TForm otherForm(nullptr);
  auto* otherManager = new TdxBarManager(&otherForm);
  // Both forms have an item named "Open", so the name alone cannot tell which one a copied link
  // took; the pointers are compared for that.
  auto* foreign = new TdxBarItem(&otherForm);
  foreign->SetName("Open");
  foreign->SetBarManager(otherManager);
  TdxBarItemLink* source = otherManager->Bars()->Add()->GetItemLinks()->Add();
  source->SetItem(foreign);
  TdxBarItemLinks* links = NamedBar("Copy")->GetItemLinks();
  links->Add()->Assign(source);
  EXPECT_EQ(links->GetItem(0)->GetItem(), foreign);
  // The flag is raised by hand in place of a running reset. It is global, so it has to be lowered
  // again or copies made later would also look up their items by name.
  SetdxBarResetting(true);
  links->Add()->Assign(source);
  SetdxBarResetting(false);
  EXPECT_EQ(links->GetItem(1)->GetItem(), own);
}

// ---------------------------------------------------------------- sub-items

TEST_F(BarLayoutTest, RestoreItemLayoutsRestoresASubItemsLinksFromItsSection) {
  manager_->SetStyle(bmsEnhanced);
  auto* sub = new TdxBarSubItem(form_.get());
  sub->SetName("FileMenu");
  sub->SetBarManager(manager_);
  TdxBar* bar = NamedBar("Menu");
  // The restoring starts from the bar's links, so the sub-item has to be on the bar for its
  // section to be reached.
  bar->GetItemLinks()->Add()->SetItem(sub);
  TdxBarItem* open = Item("Open");
  TdxBarItem* save = Item("Save");
  TMemIniFile ini("");
  // A sub-item's section is named after the item and not after an index, and its links sit below
  // it as they do for a bar.
  const std::string section = base_ + "SubItem_FileMenu";
  ini.WriteInteger(section, "ItemLinkCount", 3);
  // The section lists Save before Open, the reverse of the order in which the items are created,
  // so the links' order can come only from the section.
  ini.WriteString(section + ".ItemLink0", "ItemName", "Save");
  ini.WriteString(section + ".ItemLink1", "ItemName", "Open");
  ini.WriteBool(section + ".ItemLink1", "MostRecentlyUsed", false);
  // A layout that puts the menu into itself ends, whatever becomes of that link.
  ini.WriteString(section + ".ItemLink2", "ItemName", "FileMenu");
  bar->GetItemLinks()->RestoreItemLayouts(&ini, base_);
  TdxBarItemLinks* links = sub->ItemLinks();
  // The third link, which points back to the menu itself, may be kept or dropped, so the count has
  // only a lower bound.
  ASSERT_GE(links->Count(), 2);
  EXPECT_EQ(links->GetItem(0)->GetItem(), save);
  EXPECT_EQ(links->GetItem(1)->GetItem(), open);
  // The first link's section has no MostRecentlyUsed key, which shows that a missing key reads as
  // true.
  EXPECT_TRUE(links->GetItem(0)->MostRecentlyUsed());
  EXPECT_FALSE(links->GetItem(1)->MostRecentlyUsed());
}

// The manager's command runs the bar's own reset; null is ignored.
TEST_F(BarLayoutTest, ResetBarRunsTheBarsResetAndIgnoresNull) {
  TdxBar* bar = NamedBar("Standard");
  bar->GetItemLinks()->Add()->SetItem(Item("Open"));
  StoreInitialLayout();
  // The link is removed after the initial layout was stored; the count of 1 at the end means that
  // the reset brought it back. Full reset is not set here, and the event is raised all the same.
  bar->GetItemLinks()->Delete(0);
  std::vector<std::string> log;
  manager_->OnBarBeforeReset = [&](TdxBarManager*, TdxBar* ABar) { log.push_back("before " + ABar->Caption()); };
  manager_->ResetBar(nullptr);
  EXPECT_TRUE(log.empty());
  manager_->ResetBar(bar);
  EXPECT_EQ(log, (Names{"before Standard"}));
  EXPECT_EQ(bar->GetItemLinks()->Count(), 1);
}

}  // namespace
