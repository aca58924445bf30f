// The manager's stored toolbar layout: its sections in an INI file as another
// reader sees them, what it erases, the options and bars read back, items the
// layout does not know, the registry key it replaces, damaged files, the
// layout kept from loading with the reset of the usage data, and a stored
// file that cannot be read while the form loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/classes/inifiles.h"
#include "platform/classes/registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/ui/bars/item_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarItems.h"

using namespace bartest;

namespace {

using Names = std::vector<std::string>;

// Python's configparser as an INI reader of its own: the sections in file
// order, then the keys and values of ASection in theirs.
std::string ReadWithConfigParser(const std::filesystem::path& AFile, const std::string& ASection) {
  // The parser settings keep the file as written: interpolation=None leaves percent signs alone,
  // optionxform=str keeps the case of the keys, which configparser would otherwise lower, and
  // strict=False accepts a repeated section or key. The output is two lines, the section names and
  // then key=value pairs, both joined by blanks.
  const std::string script =
      "import configparser, sys\n"
      "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
      "c.optionxform = str\n"
      "c.read(sys.argv[1], encoding='utf-8')\n"
      "print(' '.join(c.sections()))\n"
      "print(' '.join(k + '=' + v for k, v in c[sys.argv[2]].items()))\n";
  // Each argument is quoted by itself, so that the newlines and quotes of the script, and blanks
  // in a path, reach Python unbroken. After -c the file is sys.argv[1] and the section
  // sys.argv[2]; a section that is not in the file raises KeyError after the first line was
  // printed.
  return testsupport::RunCommand("/usr/bin/python3 -c " + testsupport::ShellQuote(script) + " " +
                                 testsupport::ShellQuote(AFile.string()) + " " + testsupport::ShellQuote(ASection));
}

// Reading a given section fails as a damaged medium would.
class TFailingIniFile : public TMemIniFile {
public:
  // The base gets an empty file name, and the content comes from SetText, so nothing on disk is
  // involved.
  TFailingIniFile(const std::string& AText, std::string ASection) : TMemIniFile(""), section_(std::move(ASection)) {
    SetText(AText);
  }
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) override {
    // The name has to match exactly: with "F.M.Bar1" the section "F.M.Bar1.ItemLink0" still reads
    // normally through the base class.
    if (section == section_) throw EIniFileException("cannot read " + section);
    return TMemIniFile::ReadString(section, ident, def);
  }

private:
  std::string section_;
};

// Fixture for the stored layout. It fixes the names that make up the section base "F.M." and puts
// back the process-wide settings a test may change: the message box hook, the exception handler
// and the registry file name.
class StoredLayoutTest : public BarManagerFormTest {
protected:
  void SetUp() override {
    BarManagerFormTest::SetUp();
    // The form's and the manager's names form the base of every section that the tests below look
    // for, so the literals "F.M.Main" or "F.M.Bar0" depend on these two lines.
    form_->SetName("F");
    manager_->SetName("M");
    // Kept here because several tests point the registry at a file in a temporary directory that
    // is gone once the test ends.
    savedRegistry_ = RegistryFileName();
  }
  void TearDown() override {
    // The hook and the handler that tests install capture locals of the test body by reference.
    // Those locals no longer exist here, so both are cleared before the base class takes the form
    // down.
    win::SetMessageBoxHook(nullptr);
    Application->OnException = nullptr;
    SetRegistryFileName(savedRegistry_);
    BarManagerFormTest::TearDown();
  }
  TdxBarItem* Item(const std::string& AName) { return NamedButton(AName); }
  // The caption is what identifies a bar after a reload, since a bar made again from its section
  // is a new object.
  TdxBar* NamedBar(const std::string& ACaption, std::initializer_list<TdxBarItem*> AItems) {
    TdxBar* bar = BarWith(AItems);
    bar->SetCaption(ACaption);
    return bar;
  }
  // Two bars of two items, as the viewer has them.
  void TwoBars() {
    // Save is linked on both bars, so there are two items but three links: ItemCount is 2, Bar0
    // has two ItemLink sections and Bar1 has one.
    open_ = Item("Open");
    save_ = Item("Save");
    NamedBar("General", {open_, save_});
    NamedBar("Navigation", {save_});
  }
  // Names of the linked items in link order. A link without an item gives "-", so that it shows up
  // in a comparison instead of shifting the names after it.
  Names LinkNames(TdxBar* ABar) {
    Names names;
    for (int32_t i = 0; i < ABar->GetItemLinks()->Count(); ++i) {
      TdxBarItem* item = ABar->GetItemLinks()->GetItem(i)->GetItem();
      names.push_back(item ? item->Name() : "-");
    }
    return names;
  }
  // Both stay null in a test that does not call TwoBars.
  TdxBarItem* open_ = nullptr;
  TdxBarItem* save_ = nullptr;
  std::string savedRegistry_;
};

// ---------------------------------------------------------------- INI file

TEST_F(StoredLayoutTest, WritesItsSectionsAndErasesOnlyThoseUnderItsBase) {
  TwoBars();
  testsupport::TempDir dir;
  const auto file = dir / "bars.ini";
  // Bar7 and Old lie under the base "F.M." and have to go. "F.Mx" shares only the letters before
  // the dot, and "F.M" is the base without its dot, so neither is under it and both must survive,
  // like the unrelated "Other".
  testsupport::WriteFileBytes(file,
                              "[F.M.Bar7]\nCaption=Stale\n[F.M.Old]\nx=1\n[F.Mx]\nkeep=1\n[Other]\nkeep=2\n"
                              "[F.M]\nkeep=3\n");
  // Chosen because the standard style would leave out the two recent-items keys expected below.
  manager_->SetStyle(bmsOffice11);
  manager_->SaveToIniFile(file.string());
  // Booleans are stored as 0 and 1.
  const auto b = [](bool v) { return std::to_string(int(v)); };
  const TdxBarManager& m = *manager_;
  // The surviving sections come first in their old order, followed by the written ones. The option
  // values are taken from the manager itself, so the check holds whatever its defaults are; the
  // number after "Version" and the bar count are literal.
  EXPECT_EQ(ReadWithConfigParser(file, "F.M.Main"),
            "F.Mx Other F.M F.M.Main F.M.Items F.M.Bar0 F.M.Bar0.ItemLink0 F.M.Bar0.ItemLink1 F.M.Bar1 "
            "F.M.Bar1.ItemLink0\n"
            "Version=46 MenusShowRecentItemsFirst=" + b(m.MenusShowRecentItemsFirst()) +
                " ShowFullMenusAfterDelay=" + b(m.ShowFullMenusAfterDelay()) + " LargeIcons=" + b(m.LargeIcons()) +
                " MenuAnimations=" + std::to_string(int(m.MenuAnimations())) + " ShowHint=" + b(m.ShowHint()) +
                " ShowShortCutInHint=" + b(m.ShowShortCutInHint()) + " BarCount=2\n");
  // The first line of the output lists the sections and was compared above; what follows its
  // newline is the content of the items section.
  const std::string items = ReadWithConfigParser(file, "F.M.Items");
  EXPECT_EQ(items.substr(items.find('\n') + 1), "ItemCount=2 Open=1 Save=1\n");
}

// The recent-items keys belong to the styles with personalized menus only.
TEST_F(StoredLayoutTest, StandardStyleNeitherWritesNorReadsTheRecentItemsKeys) {
  for (TdxBarManagerStyle style : {bmsStandard, bmsEnhanced}) {
    SCOPED_TRACE(style);
    manager_->SetStyle(style);
    // Both options start true in each pass and the file will say false, so the value left at the
    // end tells whether the keys were read.
    manager_->SetMenusShowRecentItemsFirst(true);
    manager_->SetShowFullMenusAfterDelay(true);
    TMemIniFile ini("");
    manager_->WriteLayout(&ini, "F.M.", skIni);
    // True for bmsEnhanced, which stores the keys, and false for bmsStandard.
    const bool keys = style != bmsStandard;
    EXPECT_EQ(ini.ValueExists("F.M.Main", "MenusShowRecentItemsFirst"), keys);
    EXPECT_EQ(ini.ValueExists("F.M.Main", "ShowFullMenusAfterDelay"), keys);
    // Written by hand for both styles. For bmsStandard this puts keys in the file that the style
    // did not write, so that reading has something to ignore.
    ini.WriteBool("F.M.Main", "MenusShowRecentItemsFirst", false);
    ini.WriteBool("F.M.Main", "ShowFullMenusAfterDelay", false);
    manager_->ReadLayout(&ini, "F.M.", skIni);
    // With bmsStandard the options keep their true, as the keys are passed over; with bmsEnhanced
    // they take the false from the file.
    EXPECT_EQ(manager_->MenusShowRecentItemsFirst(), !keys);
    EXPECT_EQ(manager_->ShowFullMenusAfterDelay(), !keys);
  }
}

TEST_F(StoredLayoutTest, RoundTripRestoresTheOptionsAndTheBars) {
  TwoBars();
  // The style has to be set before saving, or the recent-items options would not be stored and
  // could not come back.
  manager_->SetStyle(bmsOffice11);
  TdxBar* general = manager_->Bars()->GetItem(0);
  general->SetDockingStyle(dsLeft);
  general->SetVisible(true);
  manager_->SetLargeIcons(true);
  manager_->SetMenuAnimations(maSlide);
  manager_->SetShowHint(false);
  manager_->SetShowShortCutInHint(true);
  manager_->SetMenusShowRecentItemsFirst(false);
  manager_->SetShowFullMenusAfterDelay(false);
  testsupport::TempDir dir;
  const std::string file = (dir / "bars.ini").string();
  manager_->SaveToIniFile(file);

  // Each option saved above is now turned to a different value, so that the expectations after
  // loading can hold only if the load itself set them back.
  manager_->SetLargeIcons(false);
  manager_->SetMenuAnimations(maFade);
  manager_->SetShowHint(true);
  manager_->SetShowShortCutInHint(false);
  manager_->SetMenusShowRecentItemsFirst(true);
  manager_->SetShowFullMenusAfterDelay(true);
  general->SetDockingStyle(dsBottom);
  // Takes the link of Open from the first bar; the next line removes the second bar altogether.
  // Loading therefore has to restore a link in an existing bar and also make a whole bar.
  general->GetItemLinks()->Delete(0);
  delete manager_->Bars()->GetItem(1);
  manager_->LoadFromIniFile(file);

  EXPECT_TRUE(manager_->LargeIcons());
  EXPECT_EQ(manager_->MenuAnimations(), maSlide);
  EXPECT_FALSE(manager_->ShowHint());
  EXPECT_TRUE(manager_->ShowShortCutInHint());
  EXPECT_FALSE(manager_->MenusShowRecentItemsFirst());
  EXPECT_FALSE(manager_->ShowFullMenusAfterDelay());
  // The pointer from before the load is still used: a bar that exists is updated in place from its
  // section and not replaced.
  EXPECT_EQ(general->GetDockingStyle(), dsLeft);
  EXPECT_TRUE(general->GetVisible());
  EXPECT_EQ(LinkNames(general), (Names{"Open", "Save"}));
  // The bar that went is made again from its section.
  ASSERT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_EQ(manager_->Bars()->GetItem(1)->Caption(), "Navigation");
  EXPECT_EQ(LinkNames(manager_->Bars()->GetItem(1)), (Names{"Save"}));
  // Loading locks the updates of the bars while it works; a lock left behind would keep them from
  // showing later changes.
  EXPECT_FALSE(manager_->IsBarsUpdateLocked());
}

TEST_F(StoredLayoutTest, AnEmptyFileNameOrPathReadsAndWritesNothing) {
  TwoBars();
  testsupport::TempDir dir;
  SetRegistryFileName((dir / "registry").string());
  // The registry file gets known bytes, so that the comparison in the loop notices a rewrite of
  // any kind, even one that keeps the key.
  testsupport::WriteFileBytes(dir / "registry", "[Keep]\nx=d:1\n");
  // A path made of backslashes alone has nothing but empty parts and counts as empty, just like
  // "".
  for (const char* path : {"", "\\", "\\\\\\"}) {
    SCOPED_TRACE(path);
    manager_->SaveToRegistry(path);
    manager_->LoadFromRegistry(path);
    EXPECT_EQ(testsupport::ReadFileBytes(dir / "registry"), "[Keep]\nx=d:1\n");
  }
  // The stored name is emptied and storing switched on, so neither the argument nor the property
  // names a file for the two calls that follow.
  manager_->SetIniFileName("");
  manager_->SetStoreInIniFile(true);
  manager_->SaveToIniFile("");
  manager_->LoadFromIniFile("");
  // An empty name must not act like an empty layout either: the two bars stay.
  EXPECT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()) || !std::filesystem::exists(dir / "bars.ini"));
}

// Links of items the stored layout does not list stay where they were
// while the bars read themselves; without "ItemCount" no item counts as
// missing, and only the stored links remain.
TEST_F(StoredLayoutTest, ItemsAddedAfterTheLayoutWasStoredAreReportedMissing) {
  // The third column is the expected order of links. Print was inserted between the two stored
  // links and either keeps that place or disappears.
  struct Row {
    const char* what;
    bool itemCount;
    Names links;
  } rows[] = {{"with ItemCount", true, {"Open", "Print", "Save"}}, {"without ItemCount", false, {"Open", "Save"}}};
  for (const Row& r : rows) {
    // Bars and items of the previous row are deleted first, because TwoBars makes items with the
    // same names again. The loops take index 0 until the count is zero, as the lists shrink with
    // each deletion.
    SCOPED_TRACE(r.what);
    while (manager_->Bars()->Count() > 0) delete manager_->Bars()->GetItem(0);
    while (manager_->GetItemCount() > 0) delete manager_->GetItem(0);
    TwoBars();
    TMemIniFile ini("");
    manager_->WriteLayout(&ini, "F.M.", skIni);
    // The item names stay in the section; just the count goes, which is enough for Print no longer
    // to be recognized as added later.
    if (!r.itemCount) ini.DeleteKey("F.M.Items", "ItemCount");
    TdxBar* general = manager_->Bars()->GetItem(0);
    // Print is created after WriteLayout, so the stored section lists Open and Save but knows
    // nothing of it.
    general->GetItemLinks()->Insert(1)->SetItem(Item("Print"));
    manager_->ReadLayout(&ini, "F.M.", skIni);
    EXPECT_EQ(LinkNames(general), r.links);
    // The list of missing items lives for the length of one read and has to be gone afterwards.
    EXPECT_EQ(manager_->ItemsMissingFromLayout, nullptr);
  }
}

// Damaged files: counts bounded by the sections that exist, options outside
// their range at their defaults, and the update lock released.
TEST_F(StoredLayoutTest, DamagedValuesGiveTheDefaults) {
  // Each row gives the text of the main section and what is left after reading it. The file holds
  // Bar0 and Bar1 and the manager starts with one bar: a count of 2147483647 ends at 2, while -5
  // and "many" add nothing and leave the one bar there.
  struct Row {
    const char* what;
    std::string main;
    int32_t bars;
    TdxBarMenuAnimations animations;
  } rows[] = {
      {"huge bar count", "BarCount=2147483647\nMenuAnimations=3\n", 2, maSlide},
      {"negative bar count", "BarCount=-5\n", 1, maFade},
      {"bar count no number", "BarCount=many\n", 1, maFade},
      {"animations past the last", "BarCount=2\nMenuAnimations=9\n", 2, maNone},
      {"animations negative", "BarCount=2\nMenuAnimations=-1\n", 2, maNone},
      {"main section missing", "", 1, maNone},
  };
  // An empty text in the row means that the section is left out of the file completely, not that
  // it is there without keys.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    while (manager_->Bars()->Count() > 1) delete manager_->Bars()->GetItem(1);
    // Together with the loop above this gives each row exactly one bar to begin with, whatever the
    // row before left behind.
    if (manager_->Bars()->Count() == 0) manager_->Bars()->Add();
    // The start value differs from both maSlide and maNone. Rows without the MenuAnimations key
    // expect it unchanged, whereas 9 and -1 are out of range and give maNone.
    manager_->SetMenuAnimations(maFade);
    TMemIniFile ini("");
    // Every row also carries a negative ItemCount, which must not disturb the bars being read.
    ini.SetText((r.main.empty() ? std::string() : "[F.M.Main]\n" + r.main) +
                "[F.M.Items]\nItemCount=-3\n[F.M.Bar0]\nCaption=A\n[F.M.Bar1]\nCaption=B\n");
    manager_->ReadLayout(&ini, "F.M.", skIni);
    EXPECT_EQ(manager_->Bars()->Count(), r.bars);
    // Without a main section the row makes no statement about the animations, so its maNone is not
    // compared.
    if (!r.main.empty()) EXPECT_EQ(manager_->MenuAnimations(), r.animations);
    EXPECT_FALSE(manager_->IsBarsUpdateLocked());
  }
}

TEST_F(StoredLayoutTest, AFailingReadReleasesTheUpdateLockAndTheMissingItems) {
  TwoBars();
  // A complete layout is written first, so that the read gets through the main section and Bar0
  // before it fails at Bar1, when the lock is already held.
  TMemIniFile written("");
  manager_->WriteLayout(&written, "F.M.", skIni);
  TFailingIniFile ini(written.Text(), "F.M.Bar1");
  // The exception has to reach the caller; the two checks below then show that the state of the
  // read was undone on the way out.
  EXPECT_THROW(manager_->ReadLayout(&ini, "F.M.", skIni), EIniFileException);
  EXPECT_FALSE(manager_->IsBarsUpdateLocked());
  EXPECT_EQ(manager_->ItemsMissingFromLayout, nullptr);
}

// ---------------------------------------------------------------- registry

TEST_F(StoredLayoutTest, RegistryWriteReplacesTheWholeKey) {
  TwoBars();
  testsupport::TempDir dir;
  // From here on registry access goes to this file; TearDown puts the old name back.
  SetRegistryFileName((dir / "registry").string());
  // Bar5 stands under the key to be written, Other beside it. The layout has no bar 5, so its
  // section would stay if saving only overwrote the keys it writes.
  testsupport::WriteFileBytes(dir / "registry",
                              "[Software\\Test\\Bars\\Bar5]\nCaption=s:Stale\n[Software\\Test\\Other]\nx=d:1\n");
  manager_->SetRegistryPath("Software\\Test\\Bars");
  manager_->SaveToRegistry(manager_->RegistryPath());
  const std::string text = testsupport::ReadFileBytes(dir / "registry");
  EXPECT_EQ(text.find("Stale"), std::string::npos) << text;
  EXPECT_NE(text.find("[Software\\Test\\Other]\nx=d:1\n"), std::string::npos) << text;
  // The search text spans the header and the line after it, so it also checks that this value
  // comes first in its key. In this file "d:" marks a number and "s:" a string.
  EXPECT_NE(text.find("[Software\\Test\\Bars]\nVersion=d:46\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[Software\\Test\\Bars\\Items]\nItemCount=d:2\nOpen=d:1\nSave=d:1\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[Software\\Test\\Bars\\Bar1]\nCaption=s:Navigation\n"), std::string::npos) << text;
  // Empty parts of the path name the same key.
  delete manager_->Bars()->GetItem(1);
  // The leading, doubled and trailing backslashes are dropped, which leaves Software\Test\Bars.
  // The second bar, deleted just before, can come back only if that key was found.
  manager_->LoadFromRegistry("\\Software\\\\Test\\Bars\\\\");
  ASSERT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_EQ(manager_->Bars()->GetItem(1)->Caption(), "Navigation");
}

TEST_F(StoredLayoutTest, RegistryBarCountIsBoundedByTheStoredBars) {
  testsupport::TempDir dir;
  SetRegistryFileName((dir / "registry").string());
  // The count is the largest int32_t, yet only Bar0 and Bar1 are stored. Reading has to stop at
  // the bars that exist instead of making one for each number.
  testsupport::WriteFileBytes(dir / "registry",
                              "[Software\\Test\\Bars]\nBarCount=d:2147483647\n[Software\\Test\\Bars\\Bar0]\n"
                              "Caption=s:One\n[Software\\Test\\Bars\\Bar1]\nCaption=s:Two\n");
  manager_->LoadFromRegistry("Software\\Test\\Bars");
  ASSERT_EQ(manager_->Bars()->Count(), 2);
  EXPECT_EQ(manager_->Bars()->GetItem(0)->Caption(), "One");
  EXPECT_EQ(manager_->Bars()->GetItem(1)->Caption(), "Two");
}

// ---------------------------------------------------------------- loading and the reset

TEST_F(StoredLayoutTest, LoadedKeepsTheFormsLayoutAndResetBringsItBack) {
  // The bars are made while the manager counts as loading, as when a form is read. Loaded then
  // ends that state and keeps the layout it finds as the initial one.
  manager_->SetLoading(true);
  TwoBars();
  TdxBar* general = manager_->Bars()->GetItem(0);
  general->SetDockingStyle(dsTop);
  general->SetVisible(true);
  manager_->Loaded();
  TMemIniFile* initial = manager_->InitialLayout();
  ASSERT_NE(initial, nullptr);
  // The default -1 would show a key that was never written, which a default of 0 could hide as an
  // empty layout.
  EXPECT_EQ(initial->ReadInteger("F.M.Main", "BarCount", -1), 2);
  EXPECT_EQ(initial->ReadString("F.M.Bar0", "Caption", ""), "General");
  EXPECT_EQ(initial->ReadString("F.M.Bar1", "Caption", ""), "Navigation");
  EXPECT_FALSE(manager_->IsStoringInitialLayout());

  manager_->SetUseFullReset(true);
  // This bar is made after Loaded, so the initial layout has no section for it. A reset therefore
  // has nothing to put back and must leave it as it is.
  TdxBar* added = NamedBar("Added", {open_});
  added->SetDockingStyle(dsRight);
  // Docking and links of a bar that the initial layout does know are changed here, so that the
  // reset has something to undo.
  general->SetDockingStyle(dsBottom);
  general->GetItemLinks()->Delete(1);
  std::vector<std::string> asked;
  // The hook below captures this by reference, so a later assignment changes the reply without
  // installing another hook.
  int answer = win::IDNO;
  win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string&, win::UINT type) {
    // Text and flags are joined in one string, so that a single comparison covers the wording as
    // well as the buttons, the icon and the default button.
    asked.push_back(text + "|" + std::to_string(type));
    return answer;
  });
  manager_->ResetUsageDataWithConfirmation();
  ASSERT_EQ(asked.size(), 1u);
  // MB_DEFBUTTON2 makes No the default of the two buttons, so that Enter alone does not reset
  // anything.
  EXPECT_EQ(asked[0],
            "This will delete the record of the commands you've used in this application and restore the default set "
            "of visible commands to the menus and toolbars. It will not undo any explicit customizations.   Are you "
            "sure you want to proceed?|" +
                std::to_string(win::MB_YESNO | win::MB_ICONEXCLAMATION | win::MB_DEFBUTTON2));
  // After No the changed docking is still there: nothing may be touched before the answer is
  // known.
  EXPECT_EQ(general->GetDockingStyle(), dsBottom);
  answer = win::IDYES;
  manager_->ResetUsageDataWithConfirmation();
  EXPECT_EQ(general->GetDockingStyle(), dsTop);
  EXPECT_EQ(LinkNames(general), (Names{"Open", "Save"}));
  // The bar added later keeps its docking and its link, although the first bar went back to the
  // form's layout.
  EXPECT_EQ(added->GetDockingStyle(), dsRight);
  EXPECT_EQ(LinkNames(added), (Names{"Open"}));
}

// A stored layout that cannot be read is reported and the form still loads
// with its own layout; an explicit load raises.
TEST_F(StoredLayoutTest, AnUnreadableStoredFileStillLetsTheFormLoad) {
  testsupport::TempDir dir;
  // A directory under the file's name exists but cannot be read as a file, whatever rights the
  // test runs with.
  std::filesystem::create_directory(dir / "bars.ini");
  std::vector<std::string> reported;
  // Collects what is reported instead of raised; TearDown removes the handler again.
  Application->OnException = [&](TObject*, Exception& e) { reported.push_back(e.Message()); };
  manager_->SetLoading(true);
  TwoBars();
  // Name and switch are set while the manager is still loading, so it is Loaded that tries to read
  // the stored file.
  manager_->SetIniFileName((dir / "bars.ini").string());
  manager_->SetStoreInIniFile(true);
  TdxBar* general = manager_->Bars()->GetItem(0);
  general->SetDockingStyle(dsLeft);
  general->SetVisible(true);
  EXPECT_NO_THROW(manager_->Loaded());
  // Exactly one report: the failure is neither swallowed nor repeated for each bar.
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(general->GetDockingStyle(), dsLeft);
  EXPECT_TRUE(general->GetVisible());
  // The initial layout was kept in spite of the failure, so a later reset still has the form's two
  // bars to go back to.
  EXPECT_EQ(manager_->InitialLayout()->ReadInteger("F.M.Main", "BarCount", -1), 2);
  // The same name given in a direct call raises, as here a caller is waiting for the result.
  EXPECT_THROW(manager_->LoadFromIniFile(manager_->IniFileName()), Exception);
}

}  // namespace
