// The toolbar texts: the table in registration order against the list in
// tests/data, their place in the string table and under "BarSuite", and a
// translation reaching them through GetResourceString.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/classes/filer.h"
#include "tests/i18n/i18n_test.h"
#include "tests/support/testsupport.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/cxLookAndFeelStartup.h"
#include "ui/lookandfeel/dxCore.h"

namespace {

// One line of the list, with the same three values that a record of the table holds.
struct Row {
  std::string name;
  uint32_t id;
  std::string text;
};

// name TAB id TAB text; the text runs to the end of the line, blanks included.
std::vector<Row> ListedRows() {
  // If the file cannot be opened the loop does not run and the result is empty; the caller then
  // fails on the number of rows.
  std::ifstream in(testsupport::DataFile("bar_strings.tsv"));
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('\t');
    // Without a first tab, a is npos and a + 1 wraps to 0. The second search then runs from the
    // start of the line and finds no tab either, so the check below catches both cases.
    const size_t b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) {
      ADD_FAILURE() << "malformed line: " << line;
      continue;
    }
    // For "SBlob", tab, "64901", tab, "(Blob)" a is 5 and b is 11: the number is the five
    // characters from 6 on and the text starts at 12. A further tab would stay part of the text.
    rows.push_back({line.substr(0, a), uint32_t(std::stoul(line.substr(a + 1, b - a - 1))), line.substr(b + 1)});
  }
  return rows;
}

TEST(BarStrings, TableEqualsTheListInRegistrationOrder) {
  const std::vector<Row> listed = ListedRows();
  ASSERT_EQ(listed.size(), 182u);
  const auto table = dxBarStrings();
  // Fatal on purpose, because the loop uses one index for both lists.
  ASSERT_EQ(table.size(), listed.size());
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(table[i]->Name, listed[i].name) << "row " << i;
    EXPECT_EQ(table[i]->Identifier, listed[i].id) << listed[i].name;
    EXPECT_EQ(table[i]->Text, listed[i].text) << listed[i].name;
  }
}

TEST(BarStrings, IdentifiersAreTheirThreeRanges) {
  // The ranges add up to the size of the table: 1 + 176 + 5 = 182. As the set drops duplicates,
  // 182 records with an identifier used twice could not fill it.
  std::set<uint32_t> expected = {64880};
  for (uint32_t id = 64896; id <= 65071; ++id) expected.insert(id);
  for (uint32_t id = 65083; id <= 65087; ++id) expected.insert(id);
  std::set<uint32_t> actual;
  for (PResStringRec rec : dxBarStrings()) actual.insert(rec->Identifier);
  EXPECT_EQ(actual, expected);
  // Each one is in the program's string table, under its own record.
  for (PResStringRec rec : dxBarStrings()) EXPECT_EQ(FindResStringRec(rec->Identifier), rec) << rec->Name;
}

TEST(BarStrings, RegisteredUnderBarSuite) {
  TdxResourceStringsRepository* repository = ResourceStringsRepository();
  const int32_t index = repository->IndexOfProduct("BarSuite");
  // IndexOfProduct answers -1 for a product that is not registered, which must not be used as an
  // index in the next line.
  ASSERT_NE(index, -1);
  TdxProductResourceStrings* product = repository->Products(index);
  EXPECT_EQ(product->ResStringCount(), 182);
  for (PResStringRec rec : dxBarStrings()) EXPECT_EQ(product->FindResString(rec->Name), rec) << rec->Name;

  struct Spot {
    const char* name;
    uint32_t id;
    const char* text;
  };
  // A sample of texts with their numbers. Some have blanks at the start or end, such as " ONLY"
  // and "Custom ", which have to survive because other text is joined to them.
  const Spot spots[] = {
      {"dxSBAR_TOOLBAREXISTS", 65031, "A toolbar named '%s' already exists. Type another name."},
      {"SBlob", 64901, "(Blob)"},
      {"dxSBAR_CP_SINGLEVIEWLEVELITEMSUFFIX", 64983, " ONLY"},
      {"dxSBAR_TOOLBARNEWNAME", 64939, "Custom "},
      {"dxSBAR_DESCRIPTION", 64948, "Description  "},
      {"dxSBAR_PLACEFORCONTROL", 65049, "The place for the "},
  };
  // Each text is fetched twice, through its record and through its number in the string table, and
  // both ways have to agree.
  for (const Spot& s : spots) {
    PResStringRec rec = product->FindResString(s.name);
    ASSERT_NE(rec, nullptr) << s.name;
    EXPECT_EQ(rec->Identifier, s.id) << s.name;
    EXPECT_EQ(GetResourceString(rec), s.text) << s.name;
    EXPECT_EQ(LoadStr(int32_t(s.id)), s.text) << s.name;
  }
  EXPECT_EQ(Format(GetResourceString(dxSBAR_TOOLBAREXISTS), "Navigation"),
            "A toolbar named 'Navigation' already exists. Type another name.");
}

TEST(BarStrings, TranslationShowsThroughGetResourceString) {
  // The class list is shared by the whole process and another test may have registered the class
  // before, hence the question first.
  if (!GetClass("TViewerMain")) RegisterClass(TViewerMain::StaticClass());
  auto form = std::make_unique<TViewerMain>(nullptr);
  // The form is read from text so that the component gets its properties as it would from a form
  // file. HandleResourceStrings makes it take over the resource strings, which is asserted below
  // before a translation is tried.
  ReadComponentText("object ViewerMain: TViewerMain\n  object siLang1: TsiLang\n    NumOfLanguages = 2\n"
                    "    HandleResourceStrings = True\n  end\nend\n",
                    form.get());
  auto* lang = dynamic_cast<TsiLang*>(form->FindComponent("siLang1"));
  ASSERT_NE(lang, nullptr);
  ASSERT_TRUE(lang->HoldsResourceStringRole());
  // The fields are separated by the character 1: name, text of language 1, text of language 2. The
  // ampersand after \x01 also ends the escape; a letter A in its place would be read as another
  // hex digit.
  lang->Strings()->Add("dxSBAR_CUSTOMIZE\x01&Customize...\x01&Anpassen...\x01");
  EXPECT_EQ(GetResourceString(dxSBAR_CUSTOMIZE), "&Customize...");
  // Languages count from 1, so 2 selects the last field of the entry.
  lang->SetActiveLanguage(2);
  // Read again each time it is shown: the new language applies at once.
  EXPECT_EQ(GetResourceString(dxSBAR_CUSTOMIZE), "&Anpassen...");
  EXPECT_EQ(GetResourceString(dxSBAR_CUSTOMIZEQAT), "Customize Quick Access Toolbar");  // not translated
  lang->SetActiveLanguage(1);
  EXPECT_EQ(GetResourceString(dxSBAR_CUSTOMIZE), "&Customize...");
}

// The viewer's own translation block turns every toolbar text its bars and
// its Customize dialog show into German, the reset entry of the quick window
// among them.
TEST(BarStrings, TheViewersBlockTranslatesTheTextsItsToolbarsShow) {
  if (!GetClass("TViewerMain")) RegisterClass(TViewerMain::StaticClass());
  auto form = std::make_unique<TViewerMain>(nullptr);
  ReadComponentText("object ViewerMain: TViewerMain\n  object siLang1: TsiLang\n    NumOfLanguages = 2\n"
                    "    HandleResourceStrings = True\n  end\nend\n",
                    form.get());
  auto* lang = dynamic_cast<TsiLang*>(form->FindComponent("siLang1"));
  ASSERT_NE(lang, nullptr);
  ASSERT_TRUE(lang->HoldsResourceStringRole());
  // The translations come from the data file here and not from an entry added by hand, so the rows
  // below check the stored block itself.
  ReadBlock(*lang, testsupport::ReadFileBytes(testsupport::DataFile("viewer_main_translation.bin")));
  lang->SetActiveLanguage(2);
  // The rows hold the addresses of the records, since GetResourceString looks a text up by its
  // record. Blanks at the ends, as in " Symbolleisten ", belong to the translation.
  const struct {
    const TResStringRec* rec;
    const char* german;
  } rows[] = {
      {&dxSBAR_MOREBUTTONS, "Weitere Schaltfl\u00e4chen"},
      {&dxSBAR_ADDREMOVEBUTTONS, "Schaltfl\u00e4chen &hinzuf\u00fcgen oder entfernen"},
      {&dxSBAR_RESETTOOLBAR, "Symbolleiste &zur\u00fccksetzen"},
      {&dxSBAR_CUSTOMIZE, "&Anpassen..."},
      {&dxSBAR_WANTTORESETTOOLBAR, "Sollen die \u00c4nderungen an der Symbolleiste \u201e%s\u201c wirklich zur\u00fcckgesetzt werden?"},
      // The Customize dialog's.
      {&dxSBAR_CAPTION, "Anpassen"},
      {&dxSBAR_TABSHEET1, " Symbolleisten "},
      {&dxSBAR_TNEW, "&Neu..."},
      {&dxSBAR_CLOSE, "Schlie\u00dfen"},
      {&dxSBAR_MENUANIM5, "Einblenden"},
      {&dxSBAR_TOOLBARNEWNAME, "Benutzerdefiniert "},
  };
  for (const auto& r : rows) EXPECT_EQ(GetResourceString(*r.rec), r.german) << r.rec->Identifier;
  // Back in language 1 the English text has to return, so the translation did not overwrite the
  // record.
  lang->SetActiveLanguage(1);
  EXPECT_EQ(GetResourceString(dxSBAR_RESETTOOLBAR), "&Reset Toolbar");
}

// Shutting the library down is final for the process, so it runs in a child.
TEST(BarStringsDeathTest, ProductGoneAfterShutdownTextsStay) {
  // In this style the child starts the test program anew instead of going on from a fork, which
  // matters when the parent already has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports through its exit code alone: 0 needs all four conditions. Both unit lists
  // write to one trace, so their order can be compared: five toolbar units take places 0 to 4 and
  // the look-and-feel units start at 5. The texts are asked for last, after both libraries have
  // stopped.
  EXPECT_EXIT(
      {
        TdxResourceStringsRepository* repository = ResourceStringsRepository();
        const bool before = repository->IndexOfProduct("BarSuite") != -1;
        std::vector<std::string> trace;
        dxBarUnits().SetTrace([&](std::string_view unit, bool) { trace.emplace_back(unit); });
        cxLookAndFeelUnits().SetTrace([&](std::string_view unit, bool) { trace.emplace_back(unit); });
        dxBarUnits().Stop();  // the repository's unit keeps running
        const bool gone = repository->IndexOfProduct("BarSuite") == -1;
        cxStopLookAndFeel();
        // The toolbar units stop before the look-and-feel units, in reverse.
        const bool order = trace.size() == 5 + cxLookAndFeelUnits().Rows().size() && trace[0] == "dxBarNameEd" &&
                           trace[4] == "dxBarStrs" && trace[5] == "cxAccessibility" && trace.back() == "dxCore";
        const bool texts = GetResourceString(dxSBAR_TOOLBARNEWNAME) == "Custom " && LoadStr(64901) == "(Blob)";
        std::exit(before && gone && order && texts ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
