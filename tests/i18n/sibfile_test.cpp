// Binary translation files and the dispatcher's translation file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "i18n/sibfile.h"
#include "i18n/siComp.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "sifile_test.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::DataFile;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Read during static initialization, before any test runs. The tests patch copies of it and leave
// this string unchanged.
const std::string kMainEntry = ReadFileBytes(DataFile("translations.sib"));

// Loads the entry stored under the component's owner class name. Pass a manager to look at what it
// keeps after the load, such as the fixed language names; otherwise a local one is used and
// discarded.
void LoadSIB(TsiCustomLang& lang, const std::string& bytes, TSIBFileManager* manager = nullptr) {
  TSIBFileManager own;
  TStringStream s(bytes);
  (manager ? *manager : own).LoadFromStream(&lang, lang.OwnerClassName(), s);
}

TEST(SIBFile, AnEntryIsCopiedWithTheOwnersLineFirst) {
  TestForm f;
  // Removes the caption the fixture starts with, so both lines expected below can only have come
  // from the file.
  f.lang->Captions()->Clear();
  TSIBFileManager manager;
  LoadSIB(*f.lang, kMainEntry, &manager);
  // The stored tab delimiter became the component's; the owner's line comes first where the four kinds say.
  EXPECT_EQ(Lines(*f.lang->Captions()),
            (std::vector<std::string>{"TMainForm" + D + "Main" + D + "Haupt" + D, "Button1" + D + "Open" + D + "Öffnen" + D}));
  EXPECT_EQ(Lines(*f.lang->Hints()),
            (std::vector<std::string>{"TMainForm" + D + "Hint" + D + "Hinweis" + D, "Label1" + D + "Name" + D + "Name" + D}));
  EXPECT_EQ(Lines(*f.lang->Strings()), std::vector<std::string>{"rsHello" + D + "Hello" + D + "Hallo" + D});
  EXPECT_EQ(Lines(*f.lang->Collections()), std::vector<std::string>{"Label1.Items[0].Text" + D + "First" + D + "Erste" + D});
  EXPECT_EQ(Lines(*f.lang->LangNames()), (std::vector<std::string>{"English", "Deutsch"}));
  // ASSERT, because Items(0) is read next and needs an item.
  ASSERT_EQ(f.lang->ExtendedTranslations()->Count(), 1);
  TsiExtendedItem* item = f.lang->ExtendedTranslations()->Items(0);
  EXPECT_EQ(item->Identifier(), "Button1.Hint");
  EXPECT_EQ(item->Values(), "Tip" + D + "Tipp" + D);
  EXPECT_EQ(item->PropertyType(), tkUString);  // looked up on the reading side
  // The fixed-language text split at CR LF, CR and LF, sorted, without the repeated name.
  EXPECT_EQ(Lines(*manager.FixedLanguageNames()), (std::vector<std::string>{"Deutsch", "English", "Français"}));
  EXPECT_FALSE(f.lang->Temporary());
}

TEST(SIBFile, EntriesMatchCaseSensitivelyAndAnEmptyFileLoadsNothing) {
  TestForm<TOtherForm> other;
  // The entry of TOtherForm holds "wrong" texts; tmainform does not match TMainForm.
  LoadSIB(*other.lang, kMainEntry);
  // The owner's class name alone selects the entry, so this form receives the texts that the
  // TMainForm tests must not see.
  EXPECT_EQ(Lines(*other.lang->Captions()), std::vector<std::string>{"Button1" + D + "wrong" + D});

  TestForm f;
  const std::string empty = ReadFileBytes(DataFile("empty.sib"));
  // The smallest complete file: a 42-byte header, the two-byte EntryCount at 42 and the two-byte
  // FixedLength at 44, with no language text and no entries behind them.
  ASSERT_EQ(empty.size(), 46u);
  EXPECT_NO_THROW(LoadSIB(*f.lang, empty));
  // A file without an entry for the owner is no error; the fixture's own caption stays.
  EXPECT_EQ(Lines(*f.lang->Captions()), std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D});
  // 43 bytes: never enough for the header and the counts.
  EXPECT_THROW(LoadSIB(*f.lang, empty.substr(0, 43)), EReadError);
}

TEST(SIBFile, BadInputLeavesTheComponentAsItWas) {
  const std::string good = kMainEntry;
  // The length is stored low byte first. The casts to uint8_t keep bytes of 0x80 and above from
  // being sign-extended where char is signed.
  const size_t fixedLength = uint8_t(good[44]) | uint8_t(good[45]) << 8;
  const size_t table = 46 + fixedLength;  // the first entry's NameLength
  // Overwrites bytes in place without changing the length, so every other offset in the copy stays
  // valid.
  auto patched = [&](size_t at, std::string bytes) {
    std::string b = good;
    b.replace(at, bytes.size(), bytes);
    return b;
  };
  // The third entry (TMainForm) follows two 9- and 10-character names.
  const size_t mainOffsetAt = table + (2 + 9 + 4) + (2 + 10 + 4) + 2 + 9;
  // A table entry is a two-byte name length, the name and a four-byte offset. The first two take
  // 15 and 16 bytes, and the third one's length and name another 11, so its offset field begins 42
  // bytes into the table. Only the two low bytes are read, which requires this entry's image to
  // start below 65536 in the data file.
  const uint32_t mainOffset = uint8_t(good[mainOffsetAt]) | uint8_t(good[mainOffsetAt + 1]) << 8;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each row breaks one step of the read, roughly in file order: header, counts, table, offset,
  // then the stored image. Cutting 40 bytes into the table ends inside the third entry's name,
  // long before the 65535 entries claimed. An offset of 0x10 is 16, inside the 42-byte header. The
  // offset patches pass an explicit length of 4 because their zero bytes would otherwise end the
  // string early.
  const std::vector<Case> cases = {
      {"another header", patched(0, "SIB FILE")},
      {"counts with too few bytes behind", good.substr(0, 45)},
      {"EntryCount 65535 in a short stream", patched(42, "\xFF\xFF") .substr(0, table + 40)},
      {"FixedLength past the end", patched(44, "\xFF\x7F")},
      {"NameLength past the end", patched(table, "\xFF\xFF")},
      {"Offset past the end", patched(mainOffsetAt, std::string("\xFF\xFF\x00\x00", 4))},
      {"Offset inside the header", patched(mainOffsetAt, std::string("\x10\x00\x00\x00", 4))},
      {"an image cut short", good.substr(0, mainOffset + 60)},
      {"an image of another class", ReadFileBytes(DataFile("other_class.sib"))},
      {"an image with a child component", ReadFileBytes(DataFile("child.sib"))},
      {"an image that is not one", patched(mainOffset, "XXXX")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each row, so one failed load cannot hide behind the effects of another.
    TestForm f;
    try {
      LoadSIB(*f.lang, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const EReadError& e) {
      // Every kind of damage is reported as the same exception type and text; an exception of
      // another type would escape this handler and fail the test.
      EXPECT_EQ(std::string(e.what()), "Unrecognized stream format!");
    }
    EXPECT_EQ(Lines(*f.lang->Captions()), std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D});
    EXPECT_EQ(f.lang->ExtendedTranslations()->Count(), 0);
    // Still three, so no component read from an image, such as the child in child.sib, is left on
    // the form.
    EXPECT_EQ(f.form.ComponentCount(), 3);
  }
}

TEST(SIBFile, ComponentOperationsOnAFile) {
  TempDir dir;
  const std::string file = (dir / "texts.SiB").string();
  WriteFileBytes(file, kMainEntry);
  // The extension is matched without regard to case, and only the last one counts: "texts.sib.lng"
  // is not a binary file.
  EXPECT_TRUE(TsiCustomLang::IsSIBFileName(file));
  EXPECT_FALSE(TsiCustomLang::IsSIBFileName("texts.sib.lng"));

  // The languages are deliberately in the opposite order to the file's, so a merge that copied
  // columns by position would be noticed.
  TestForm f({"Deutsch", "English"});
  TStringList names;
  f.lang->GetFileLanguageNames(file, &names);
  // The names come back in the file's order, not in the component's.
  EXPECT_EQ(Lines(names), (std::vector<std::string>{"English", "Deutsch"}));

  // A merge from a binary file also puts the columns in the component's order.
  f.lang->Captions()->SetStrings(0, "Label1" + D + "Etikett" + D + "Label" + D);
  // The file stores "Main" before "Haupt"; the merged line has them swapped to suit Deutsch,
  // English. Label1 has no caption in the file and keeps its own texts, while Button1, overwritten
  // just above, comes back from the file.
  ASSERT_TRUE(f.lang->MergeKindFromFile(stCaptions, file));
  EXPECT_EQ(Lines(*f.lang->Captions()),
            (std::vector<std::string>{"TMainForm" + D + "Haupt" + D + "Main" + D, "Button1" + D + "Öffnen" + D + "Open" + D,
                                      "Label1" + D + "Etikett" + D + "Label" + D}));

  TestForm g;
  // Loads a single kind; the text is then read in the active language, which is still the first.
  g.lang->LoadKindFromSIBFile(stStrings, file);
  EXPECT_EQ(g.lang->GetText("rsHello"), "Hello");
  g.lang->SetActiveLanguage(2);
  // The load keeps the active language, so the button shows the file's second text.
  g.lang->LoadFromSIBFile(file);
  EXPECT_EQ(g.button->Caption(), "Öffnen");
}

// ---------------------------------------------------------------------------
// The dispatcher's file

struct DispatchedForm {
  // The form owns the dispatcher as well as the components, so the raw pointer below is valid for
  // as long as this member lives and must not be deleted separately.
  TestForm<> f;
  TsiLangDispatcher* dispatcher;
  explicit DispatchedForm(const std::string& fileName) {
    dispatcher = new TsiLangDispatcher(&f.form);
    // The order matters. The dispatcher gets its languages and file name, and the component its
    // own texts, before the two are connected in the last step, because registering is what loads
    // the file. A caption of "eigen" therefore means that nothing was loaded, since language 2 is
    // active.
    dispatcher->SetNumOfLanguages(2);
    dispatcher->SetActiveLanguage(2);
    dispatcher->SetFileName(fileName);
    f.lang->Captions()->SetStrings(0, "Button1" + D + "own" + D + "eigen" + D);
    f.lang->SetLangDispatcher(dispatcher);
  }
};

TEST(DispatcherFile, TextAndBinaryFilesAreLoadedIntoARegisteringComponent) {
  TempDir dir;
  // Three languages, one more than the dispatcher is given, so that loading the text file has to
  // change its count.
  TestForm writer({"English", "Deutsch", "Français"});
  writer.lang->Captions()->SetStrings(0, "Button1" + D + "Open" + D + "Öffnen" + D + "Ouvrir" + D);
  const std::string text = (dir / "texts.lng").string();
  writer.lang->SaveToFile(text, "~!@#");
  const std::string binary = (dir / "texts.sib").string();
  WriteFileBytes(binary, kMainEntry);

  struct Case {
    std::string file;
    int32_t languages;
    std::string caption;
  };
  // The text file raises the dispatcher's count from 2 to 3 and the binary one leaves it at 2. In
  // both cases "Öffnen" replaces the component's own "eigen" and language 2 stays active.
  for (const Case& c : {Case{text, 3, "Öffnen"}, Case{binary, 2, "Öffnen"}}) {
    SCOPED_TRACE(c.file);
    DispatchedForm d(c.file);
    EXPECT_EQ(d.f.button->Caption(), c.caption);
    EXPECT_EQ(d.dispatcher->NumOfLanguages(), c.languages);
    EXPECT_EQ(d.dispatcher->LangNames()->Strings(1), "Deutsch");
    EXPECT_EQ(d.f.lang->ActiveLanguage(), 2);
  }
}

TEST(DispatcherFile, ARelativeNameResolvesAndAMissingFileKeepsTheComponentsTexts) {
  TempDir dir;
  // The current directory belongs to the whole process; it is kept here and put back before the
  // temporary folder is removed at the end of the test.
  const std::filesystem::path old = std::filesystem::current_path();
  WriteFileBytes(dir / "texts.sib", kMainEntry);
  std::filesystem::current_path(dir.Path());
  {
    DispatchedForm d("texts.sib");
    EXPECT_EQ(d.f.button->Caption(), "Öffnen");
  }
  std::filesystem::current_path(old);
  // A file that does not exist raises no error: the component keeps its own second text and the
  // dispatcher its default language names.
  DispatchedForm missing((dir / "none.lng").string());
  EXPECT_EQ(missing.f.button->Caption(), "eigen");
  EXPECT_EQ(missing.dispatcher->LangNames()->Strings(0), "Language N1");
}

}  // namespace
