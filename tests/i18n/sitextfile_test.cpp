// Translation text files: layout, round trips, sharing one file between
// forms, imports, merges, the column operations and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "i18n/MemIni.h"
#include "i18n/siLngLnk.h"
#include "i18n_test.h"
#include "sifile_test.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/testsupport.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The result holds the raw bytes of the file, byte order mark included. The default delimiter is
// the one that reading also assumes when a file names none.
std::string Saved(TsiCustomLang& lang, const std::string& delim = "~!@#") {
  TStringStream s;
  lang.SaveToStream(s, delim);
  return s.DataString();
}

// With clearFirst left on, the lines in the bytes replace those of the component and do not join
// them.
void Load(TsiCustomLang& lang, const std::string& bytes, bool clearFirst = true) {
  TStringStream s(bytes);
  lang.LoadFromStream(s, clearFirst, true);
}

// The lines of one INI section as written, "[name]" excluded.
std::string_view WithoutBom(std::string_view text) {
  // With the mark left on, a first line "[Captions]" would not start with "[", and its section
  // would be missed.
  if (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  return text;
}

// Returns an empty list when the section is missing. Should a name occur twice, the lines of both
// sections are joined. The lines are copied because the views point into text.
std::vector<std::string> SectionLines(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  bool in = false;
  for (std::string_view line : SplitTextLines(WithoutBom(text))) {
    if (line.starts_with("[")) {
      in = line == "[" + name + "]";
      continue;
    }
    if (in && !line.empty()) out.emplace_back(line);
  }
  return out;
}

std::vector<std::string> SectionNames(const std::string& text) {
  std::vector<std::string> out;
  // Drops the brackets at both ends: "[Captions]" has 10 characters, and 8 are taken from position
  // 1.
  for (std::string_view line : SplitTextLines(WithoutBom(text)))
    if (line.starts_with("[")) out.emplace_back(line.substr(1, line.size() - 2));
  return out;
}

TEST(TranslationTextFile, ThePartsExampleKeyByKey) {
  // Without template arguments TestForm uses TMainForm.
  TestForm f;
  const std::string text = Saved(*f.lang);
  ASSERT_TRUE(text.starts_with(kBom));
  // Keys start with the form's class name, not with its component name "MainForm", and that is
  // what lets several forms share a file.
  EXPECT_EQ(SectionLines(text, "Captions"), std::vector<std::string>{"TMainForm.Button1=Open~!@#Öffnen~!@#"});
  // IsUTF8File repeats the component's StoreAsUTF8 option. It is 0 here although the file has a
  // UTF-8 byte order mark, so it does not tell the encoding of such a file.
  EXPECT_EQ(SectionLines(text, "OPTIONS"), (std::vector<std::string>{"DELIMITER=~!@#", "IsUTF8File=0"}));
  EXPECT_EQ(SectionLines(text, "Language names - for internal use only!"),
            (std::vector<std::string>{"Language_1=English", "Language_2=Deutsch"}));
  // The 15 standard dialog lines are written too; nothing else.
  EXPECT_EQ(SectionLines(text, "Dialogs").size(), 15u);
  // The lists that are empty, such as Hints or Strings, get no section at all.
  EXPECT_EQ(SectionNames(text),
            (std::vector<std::string>{"Captions", "Dialogs", "Language names - for internal use only!", "OPTIONS"}));

  TestForm g;
  // Emptied first, so that the line checked below can only have come from the file.
  g.lang->Captions()->Clear();
  Load(*g.lang, text);
  EXPECT_EQ(Lines(*g.lang->Captions()), std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D});
}

TEST(TranslationTextFile, PythonsIniReaderReadsTheFile) {
  if (!testsupport::HaveTool("python3")) GTEST_SKIP() << "python3 is not installed";
  TestForm f;
  TempDir dir;
  const std::string file = (dir / "texts.lng").string();
  f.lang->SaveToFile(file, "~!@#");
  // Each setting keeps the reader from altering the data: only "=" separates keys from values, "%"
  // has no special meaning, keys keep their case, and "utf-8-sig" drops the byte order mark.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None,delimiters=('=',))\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding='utf-8-sig')\n"
      "print(c['Captions']['TMainForm.Button1'])\n"
      "print(c['OPTIONS']['DELIMITER'],c['OPTIONS']['IsUTF8File'])\n"
      "n=c['Language names - for internal use only!']\n"
      "print(n['Language_1'],n['Language_2'])\n";
  WriteFileBytes(dir / "read.py", script);
  int status = 0;
  const std::string out =
      testsupport::RunCommand("python3 " + testsupport::ShellQuote((dir / "read.py").string()) + " " +
                                  testsupport::ShellQuote(file),
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "Open~!@#Öffnen~!@#\n~!@# 0\nEnglish Deutsch\n");
}

struct RoundTripCase {
  const char* name;
  TStringsType kind;
  std::string line;
  bool utf8;
  std::string fileLine;  // the key line the file holds
  std::string back = {};  // the line read back, when it is not line
};

TEST(TranslationTextFile, RoundTrips) {
  // A line of the file cannot hold a line break, so \r is written as \x19 and \n as \x1A, each on
  // its own: "two\r\nlines" gets both, "zwei\nZeilen" only the second. Brackets in an identifier
  // would look like a section, so "[0]" becomes "-0+".
  const std::vector<RoundTripCase> cases = {
      {"line breaks", stCaptions, "Button1" + D + "two\r\nlines" + D + "zwei\nZeilen" + D, false,
       "TMainForm.Button1=two\x19\x1Alines~!@#zwei\x1AZeilen~!@#"},
      {"collection index", stCollections, "Label1.Items[0].Text" + D + "First" + D + "Erste" + D, false,
       "TMainForm.Label1.Items-0+.Text=First~!@#Erste~!@#"},
      {"cyrillic and greek", stCaptions, "Button1" + D + "Открыть" + D + "Άνοιγμα" + D, false,
       "TMainForm.Button1=Открыть~!@#Άνοιγμα~!@#"},
      {"cyrillic and greek as UTF-8", stCaptions, "Button1" + D + "Открыть" + D + "Άνοιγμα" + D, true,
       "TMainForm.Button1=Открыть~!@#Άνοιγμα~!@#"},
      {"umlaut as UTF-8", stCaptions, "Button1" + D + "Open" + D + "Öffnen" + D, true,
       "TMainForm.Button1=Open~!@#Öffnen~!@#"},
      // The INI splits a key at its first "=": the rest of the identifier joins the text.
      {"identifier with =", stOtherStrings, "Button1.Hint=x" + D + "a" + D + "b" + D, false,
       "TMainForm.Button1.Hint=x=a~!@#b~!@#", "Button1.Hint" + D + "x=a" + D + "b" + D},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm f;
    // The constructor's caption line would otherwise stand in the section next to the line under
    // test.
    f.lang->Captions()->Clear();
    f.lang->SetStoreAsUTF8(c.utf8);
    f.lang->GetKindList(c.kind)->Add(c.line);
    const std::string text = Saved(*f.lang);
    const std::vector<std::string> section = SectionLines(text, StringsTypeInfos[c.kind].DisplayName);
    EXPECT_EQ(section, std::vector<std::string>{c.fileLine});
    TestForm g;
    g.lang->Captions()->Clear();
    Load(*g.lang, text);
    // An empty back means that the line must return exactly as it was.
    EXPECT_EQ(Lines(*g.lang->GetKindList(c.kind)), std::vector<std::string>{c.back.empty() ? c.line : c.back});
    // The option travels with the file: g starts with its own setting and takes over the one
    // saved.
    EXPECT_EQ(g.lang->StoreAsUTF8(), c.utf8);
  }
}

TEST(TranslationTextFile, ExtendedTranslationsAndTheirTypeKind) {
  TestForm f;
  TsiExtendedItem* item = f.lang->ExtendedTranslations()->Add();
  item->SetIdentifier("Button1.Hint");
  item->SetValues("Tip" + D + "Tipp" + D);
  item->SetPropertyType(tkUString);
  const std::string text = Saved(*f.lang);
  // The kind gets a key of its own, made from the item's key and "_TypeKind", right after the
  // values.
  EXPECT_EQ(SectionLines(text, "Extended"),
            (std::vector<std::string>{"TMainForm.Button1.Hint=Tip~!@#Tipp~!@#", "TMainForm.Button1.Hint_TypeKind=tkUString"}));

  TestForm g;
  Load(*g.lang, text);
  // One item and not two: the "_TypeKind" key must not be taken for a translation of its own.
  ASSERT_EQ(g.lang->ExtendedTranslations()->Count(), 1);
  EXPECT_EQ(g.lang->ExtendedTranslations()->Items(0)->Identifier(), "Button1.Hint");
  EXPECT_EQ(g.lang->ExtendedTranslations()->Items(0)->Values(), "Tip" + D + "Tipp" + D);
  // The kind comes from the property, not from the file's "_TypeKind" key.
  EXPECT_EQ(g.lang->ExtendedTranslations()->Items(0)->PropertyType(), tkUString);
}

TEST(TranslationTextFile, OlderFilesWithoutByteOrderMarkAreDecodedFieldByField) {
  // Windows-1251 bytes of "Открыть" for the RUSSIAN_CHARSET language 2.
  const std::string cp1251 = "\xCE\xF2\xEA\xF0\xFB\xF2\xFC";
  // No byte order mark, so these are single-byte texts and each field has the code page of its own
  // language. The CharSets section that names them comes after the captions, so the reader cannot
  // decode a caption as soon as it meets it.
  const std::string ansi =
      "[OPTIONS]\r\nDELIMITER=~!@#\r\nIsUTF8File=0\r\n"
      "[Language names - for internal use only!]\r\nLanguage_1=English\r\nLanguage_2=Russian\r\n"
      "[Captions]\r\nTMainForm.Button1=Open \xE9~!@#" + cp1251 + "~!@#\r\n"
      "[CharSets]\r\nTMainForm.TMainForm=ANSI_CHARSET~!@#RUSSIAN_CHARSET~!@#\r\n";
  TestForm f;
  Load(*f.lang, ansi);
  // The first field is ANSI, where \xE9 is "é"; the second is decoded as Windows-1251.
  EXPECT_EQ(f.lang->Captions()->Strings(0), "Button1" + D + "Open é" + D + "Открыть" + D);

  // IsUTF8File=1 in an older file: every field is UTF-8, the rest ANSI.
  const std::string utf8 =
      "[OPTIONS]\r\nDELIMITER=~!@#\r\nIsUTF8File=1\r\n"
      "[Captions]\r\nTMainForm.Button1=\xC3\x96" "ffnen~!@#\xD0\x9E~!@#\r\n";
  // There is no CharSets section here, and the flag alone decides: \xC3\x96 becomes "Ö" and
  // \xD0\x9E the Cyrillic "О".
  TestForm g;
  Load(*g.lang, utf8);
  EXPECT_EQ(g.lang->Captions()->Strings(0), "Button1" + D + "Öffnen" + D + "О" + D);
}

TEST(TranslationTextFile, TwoFormsShareAFile) {
  TempDir dir;
  const std::string file = (dir / "shared.lng").string();
  // Both forms are named MainForm and have a Button1, so only the class name keeps their keys
  // apart.
  TestForm<TMainForm> main;
  TestForm<TOtherForm> other;
  other.lang->Captions()->SetStrings(0, "Button1" + D + "Close" + D + "Schließen" + D);
  main.lang->SaveToFile(file, "~!@#");
  // The second save has to take in what the file already holds; simply writing it anew would lose
  // the lines of TMainForm.
  other.lang->SaveToFile(file, "~!@#");
  const std::string text = ReadFileBytes(file);
  EXPECT_EQ(SectionLines(text, "Captions"), (std::vector<std::string>{"TMainForm.Button1=Open~!@#Öffnen~!@#",
                                                                      "TOtherForm.Button1=Close~!@#Schließen~!@#"}));
  // Each reads its own keys only.
  main.lang->Captions()->Clear();
  main.lang->LoadFromFile(file, true);
  EXPECT_EQ(Lines(*main.lang->Captions()), std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D});
}

TEST(TranslationTextFile, TheOldComponentNamePrefixIsReadAndDropped) {
  // The keys start with the form's component name, and the section of language names is spelled
  // "intenal". Both must be accepted when reading.
  const std::string old = kBom +
                          "[Captions]\r\nMainForm.Button1=Open~!@#Öffnen~!@#\r\nMainForm.MainForm=Main~!@#Haupt~!@#\r\n"
                          "[Language names - for intenal use only!]\r\nLanguage_1=English\r\n";
  TestForm f;
  f.lang->Captions()->Clear();
  Load(*f.lang, old);
  // Under the old prefix the owner's line is the one of its component name, and goes first.
  EXPECT_EQ(Lines(*f.lang->Captions()),
            (std::vector<std::string>{"MainForm" + D + "Main" + D + "Haupt" + D, "Button1" + D + "Open" + D + "Öffnen" + D}));

  TStringStream s(old);
  // Removes the owner's line, which leaves one caption; the result of 1 below counts the lines
  // saved.
  f.lang->Captions()->Delete(0);
  EXPECT_EQ(f.lang->SaveKindToStream(stCaptions, s, "~!@#"), 1);
  const std::string text = s.DataString();
  // The stream still held the old text, so the save has to replace the keys with the old prefix as
  // well as add the new one. Otherwise Button1 would be there twice.
  EXPECT_EQ(SectionLines(text, "Captions"), std::vector<std::string>{"TMainForm.Button1=Open~!@#Öffnen~!@#"});
  EXPECT_EQ(text.find("intenal"), std::string::npos);
}

TEST(TranslationTextFile, SaveToStreamWritesSectionsOnlyForWhatIsThere) {
  TOtherForm otherForm(nullptr);
  // The form owns the component. Unlike TsiLang it brings no dialog lines, so only the hint gets a
  // section next to the names and the options.
  auto* linked = new TsiLangLinked(&otherForm);
  linked->Hints()->Add("Button1" + D + "Tip" + D);
  // Written at the stream's position, after what it holds.
  TStringStream s("prefix");
  s.SetPosition(6);
  linked->SaveToStream(s, "|");
  ASSERT_TRUE(s.DataString().starts_with("prefix" + kBom));
  // Skips the six characters of "prefix", so that the byte order mark comes first, where the
  // helpers expect it.
  const std::string text = s.DataString().substr(6);
  EXPECT_EQ(SectionNames(text),
            (std::vector<std::string>{"Hints", "Language names - for internal use only!", "OPTIONS"}));
  EXPECT_EQ(SectionLines(text, "Hints"), std::vector<std::string>{"TOtherForm.Button1=Tip|"});
}

// ---------------------------------------------------------------------------
// Import

struct ImportFile {
  // Must stay above name, whose initialiser uses it.
  TempDir dir;
  std::string name = (dir / "import.lng").string();
  ImportFile() {
    // The delimiter is "#", not the usual one, so the import has to go by the OPTIONS section. The
    // literal breaks after \x1A because the "c" of "complet" would count as another hex digit.
    WriteFileBytes(name, kBom +
                             "[OPTIONS]\r\nDELIMITER=#\r\n"
                             "[Language names - for internal use only!]\r\nLanguage_1=English\r\nLanguage_2=Français\r\n"
                             "[Captions]\r\nTMainForm.Button1=Open#Ouvrir#\r\nTMainForm.Label1=Name#Nom\x1A" "complet#\r\n"
                             "[Extended]\r\nTMainForm.Button1.Hint=Tip#Astuce#\r\nTMainForm.Button1.Hint_TypeKind=tkUString\r\n");
  }
};

TEST(TranslationTextFile, ImportAddsAnUnknownLanguageLast) {
  ImportFile file;
  TestForm f;
  f.lang->ImportFromTextFile(file.name, "Français");
  EXPECT_EQ(Lines(*f.lang->LangNames()), (std::vector<std::string>{"English", "Deutsch", "Français"}));
  EXPECT_EQ(f.lang->NumOfLanguages(), 3);
  // Only the chosen language is taken. Button1 keeps its two texts and gains a third; Label1 is
  // new, so its English and German fields stay empty although the file has "Name" in English.
  EXPECT_EQ(Lines(*f.lang->Captions()),
            (std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D + "Ouvrir" + D,
                                      "Label1" + D + D + D + "Nom\ncomplet" + D}));
  ASSERT_EQ(f.lang->ExtendedTranslations()->Count(), 1);
  EXPECT_EQ(f.lang->ExtendedTranslations()->Items(0)->Values(), D + D + "Astuce" + D);
}

TEST(TranslationTextFile, ImportMatchesFileLanguagesCaseSensitively) {
  ImportFile file;
  TestForm f;
  // The file spells it "Français", so nothing matches. The component must then stay as it was and
  // may not gain an empty third language.
  f.lang->ImportFromTextFile(file.name, "français");
  EXPECT_EQ(f.lang->NumOfLanguages(), 2);
  EXPECT_EQ(f.lang->Captions()->Count(), 1);

  // With DoRaiseExceptions the caller hears of it.
  f.lang->SetDoRaiseExceptions(true);
  try {
    f.lang->ImportKindFromTextFile(stCaptions, file.name, "français");
    FAIL() << "no error";
  } catch (const ELanguageError& e) {
    EXPECT_EQ(std::string(e.what()), "français not found in " + file.name);
  }
  // The batch state has to be ended on the way out of an exception too; left on, it would outlast
  // the failed import.
  EXPECT_FALSE(f.lang->BatchLoading());
  // The component knows Deutsch but the file does not, and it is the file that has to offer the
  // language.
  EXPECT_THROW(f.lang->ImportFromTextFile(file.name, "Deutsch"), ELanguageError);
  EXPECT_FALSE(f.lang->BatchLoading());
  // A missing file is no error.
  EXPECT_NO_THROW(f.lang->ImportFromTextFile(file.name + ".missing", "Deutsch"));
}

// ---------------------------------------------------------------------------
// Merge

TEST(TranslationTextFile, MergeReordersColumnsByLanguageName) {
  TempDir dir;
  const std::string file = (dir / "merge.lng").string();
  // Column names match here without regard to case or outer spaces, unlike in an import, so
  // "deutsch " is Deutsch. OPTIONS comes last, which means the delimiter cannot be picked up in
  // passing while the captions are read.
  WriteFileBytes(file, kBom +
                           "[Language names - for internal use only!]\r\nLanguage_1=deutsch \r\nLanguage_2=Klingon\r\n"
                           "Language_3=English\r\n"
                           "[Captions]\r\nTMainForm.Button1=Öffnen#Qoj#Open up#\r\n"
                           "[OPTIONS]\r\nDELIMITER=#\r\n");
  TestForm f;
  f.lang->Captions()->Add("Label1" + D + "Name" + D + "Name" + D);
  ASSERT_TRUE(f.lang->MergeKindFromFile(stCaptions, file));
  // The file's text wins, in the component's column order; Klingon is dropped;
  // the line only in the component survives.
  EXPECT_EQ(Lines(*f.lang->Captions()), (std::vector<std::string>{"Button1" + D + "Open up" + D + "Öffnen" + D,
                                                                   "Label1" + D + "Name" + D + "Name" + D}));
  EXPECT_EQ(Lines(*f.lang->LangNames()), (std::vector<std::string>{"English", "Deutsch"}));
  // A successful merge also applies the texts to the form, with no separate call. Language 1 is
  // active, so the button shows "Open up".
  EXPECT_EQ(f.button->Caption(), "Open up");
}

TEST(TranslationTextFile, SwappedLanguagesSwapTheColumns) {
  TempDir dir;
  const std::string file = (dir / "swap.lng").string();
  TestForm german({"Deutsch", "English"});
  // The constructor puts in an English text first, so the line is replaced by one whose fields
  // follow the swapped names.
  german.lang->Captions()->SetStrings(0, "Button1" + D + "Schließen" + D + "Close" + D);
  german.lang->SaveToFile(file, "~!@#");
  TestForm f;
  ASSERT_TRUE(f.lang->MergeFromFile(file));
  // The file has "Schließen" in column 1 and "Close" in column 2. Matching by name brings each to
  // the place it has in this component.
  EXPECT_EQ(f.lang->Captions()->Strings(0), "Button1" + D + "Close" + D + "Schließen" + D);
}

// A stream that fails on every read.
class TFailingStream : public TStringStream {
  DX_CLASS(TFailingStream, TStringStream)
public:
  using TStringStream::TStringStream;
  // Throws before any byte is handed over, so the text given to the constructor is never seen by a
  // reader.
  int32_t Read(void*, int32_t) override { throw EReadError("disk gone"); }
};

TEST(TranslationTextFile, AFailedMergeRestoresTheListAndStillApplies) {
  TestForm f;
  TFailingStream broken("[Captions]\r\n");
  // The read error becomes a false result. The list must then be as it was before and the batch
  // state ended, as the next two checks show.
  EXPECT_FALSE(f.lang->MergeKindFromStream(stCaptions, broken));
  EXPECT_EQ(Lines(*f.lang->Captions()), std::vector<std::string>{"Button1" + D + "Open" + D + "Öffnen" + D});
  EXPECT_FALSE(f.lang->BatchLoading());

  // Gives the button a text that no language has, so that applying the translations leaves a
  // visible trace even though the merge itself fails.
  f.button->SetCaption("changed");
  EXPECT_FALSE(f.lang->MergeFromFileAndApply("/nonexistent/file.lng"));
  EXPECT_EQ(f.button->Caption(), "Open");
}

// ---------------------------------------------------------------------------
// Columns

TEST(TranslationTextFile, DeleteAndMoveColumn) {
  struct Case {
    const char* name;
    bool move;
    // Columns count from 1, the identifier not included. Deleting uses only a; moving takes column
    // a to place b.
    int32_t a, b;
    std::string in, out;
  };
  // Deleting column 2 of a, b, c gives a, c and an empty field at the end, so the line still has
  // three. Moving 1 to 3 shifts the columns between to the left: b, c, a. A short line is first
  // filled up with empty fields, so "a" alone becomes two empty fields and then "a". Text after
  // the last delimiter is dropped by a move, but equal columns leave the line untouched.
  const std::vector<Case> cases = {
      {"delete middle", false, 2, 0, "id" + D + "a" + D + "b" + D + "c" + D, "id" + D + "a" + D + "c" + D + D},
      {"delete last of an open line", false, 2, 0, "id" + D + "a" + D + "b", "id" + D + "a" + D},
      {"delete beyond the fields", false, 5, 0, "id" + D + "a" + D, "id" + D + "a" + D + D},
      {"delete from a bare identifier", false, 1, 0, "id", "id" + D},
      {"move first to last", true, 1, 3, "id" + D + "a" + D + "b" + D + "c" + D, "id" + D + "b" + D + "c" + D + "a" + D},
      {"move last to first", true, 3, 1, "id" + D + "a" + D + "b" + D + "c" + D, "id" + D + "c" + D + "a" + D + "b" + D},
      {"move on a short line", true, 1, 3, "id" + D + "a" + D, "id" + D + D + D + "a" + D},
      {"move drops an open end", true, 1, 2, "id" + D + "a" + D + "b" + D + "x", "id" + D + "b" + D + "a" + D},
      {"equal columns", true, 2, 2, "id" + D + "a" + D + "b", "id" + D + "a" + D + "b"},
  };
  TestForm f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list belongs to no component; f only supplies the methods, and its own captions play no
    // part.
    TStringList list;
    list.Add(c.in);
    if (c.move)
      f.lang->MoveColumn(&list, c.a, c.b);
    else
      f.lang->DeleteColumn(&list, c.a);
    EXPECT_EQ(list.Strings(0), c.out);
  }
  TStringList list;
  list.Add("Button1" + D + "x" + D);
  EXPECT_TRUE(f.lang->ListHasIdentifier(&list, "BUTTON1"));
  // The whole identifier has to match, though without regard to case; the beginning "Button" is
  // not enough.
  EXPECT_FALSE(f.lang->ListHasIdentifier(&list, "Button"));
  // An identifier ends at the first delimiter, so an "=" inside it does not cut it short.
  EXPECT_EQ(IdentifierOf("a=b" + D + "c" + D, D), "a=b");
}

// ---------------------------------------------------------------------------
// Bad input

TEST(TranslationTextFile, BadInputGivesQuietResults) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> captions;
    std::vector<std::string> names;
  };
  const std::string line = "Button1" + D + "Open" + D + "Öffnen" + D;
  // A missing or empty DELIMITER falls back to "~!@#". A value without any delimiter counts as the
  // first language and gets an empty second field. The language names end at the first number
  // missing, so One and Three leave only One, and without Language_1 the component keeps its own
  // names.
  const std::vector<Case> cases = {
      {"empty file", "", {line}, {"English", "Deutsch"}},
      {"no OPTIONS", kBom + "[Captions]\r\nTMainForm.Button1=A~!@#B~!@#\r\n", {"Button1" + D + "A" + D + "B" + D},
       {"English", "Deutsch"}},
      {"empty DELIMITER", kBom + "[OPTIONS]\r\nDELIMITER=\r\n[Captions]\r\nTMainForm.Button1=A~!@#B~!@#\r\n",
       {"Button1" + D + "A" + D + "B" + D}, {"English", "Deutsch"}},
      {"value without delimiter", kBom + "[Captions]\r\nTMainForm.Button1=Alone\r\n",
       {"Button1" + D + "Alone" + D + D}, {"English", "Deutsch"}},
      {"missing marker", kBom + "[Captions]\r\nTMainForm.Button1=\xC3\xBF\r\n", {}, {"English", "Deutsch"}},
      {"names with a gap",
       kBom + "[Language names - for internal use only!]\r\nLanguage_1=One\r\nLanguage_3=Three\r\n", {}, {"One"}},
      {"names without Language_1", kBom + "[Language names - for internal use only!]\r\nLanguage_2=Two\r\n", {},
       {"English", "Deutsch"}},
      {"another form's keys", kBom + "[Captions]\r\nTOtherForm.Button1=A~!@#B~!@#\r\n", {}, {"English", "Deutsch"}},
      {"identifier with =", kBom + "[Captions]\r\nTMainForm.Button1=x=A~!@#\r\n", {"Button1" + D + "x=A" + D},
       {"English", "Deutsch"}},
      {"UTF-16 file", "\xFF\xFE" + Utf16LEBytes(u"[Captions]\r\nTMainForm.Button1=Ω~!@#Ж~!@#\r\n"),
       {"Button1" + D + "Ω" + D + "Ж" + D}, {"English", "Deutsch"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestForm f;
    // Only the empty file is loaded without clearing; in the other cases an empty expected list
    // means that the file had no caption for this form.
    TStringStream s(c.bytes);
    // The kind alone, without clearing: the component keeps its line when the file has none.
    const bool clear = !c.bytes.empty();
    f.lang->LoadKindFromStream(stCaptions, s, clear);
    EXPECT_EQ(Lines(*f.lang->Captions()), c.captions);
    EXPECT_EQ(Lines(*f.lang->LangNames()), c.names);
    // The number of languages follows the names, so the case with a gap ends with one language
    // instead of two.
    EXPECT_EQ(f.lang->NumOfLanguages(), int32_t(c.names.size()));
  }
}

TEST(TranslationTextFile, FixedLanguagesAndManyKeys) {
  // Language_Fixed1=1 marks English, the 0 leaves Deutsch free, and number 7 lies beyond the two
  // languages and is ignored.
  std::string text = kBom +
                     "[OPTIONS]\r\nLanguage_Fixed1=1\r\nLanguage_Fixed2=0\r\nLanguage_Fixed7=1\r\n"
                     "[Language names - for internal use only!]\r\nLanguage_1=English\r\nLanguage_2=Deutsch\r\n"
                     "[Strings]\r\n";
  // So many keys show up any step that scans the whole list for each key: 100000 keys would need
  // some five billion comparisons.
  for (int i = 0; i < 100000; ++i) text += "TMainForm.s" + std::to_string(i) + "=t~!@#\r\n";
  TestForm f;
  TStringStream s(text);
  EXPECT_EQ(f.lang->LoadKindFromStream(stStrings, s, true), 100000);
  EXPECT_EQ(f.lang->Strings()->Count(), 100000);
  EXPECT_EQ(Lines(*f.lang->FixedLanguageNames()), std::vector<std::string>{"English"});
  EXPECT_EQ(f.lang->GetText("s99999"), "t");
  // Written back over the same text: each key once, the file's other keys kept.
  f.lang->Strings()->SetStrings(0, "s0" + D + "new" + D);
  // The text ends inside the Strings section, so the line added here falls into it and stands for
  // a key that the component does not know.
  TStringStream out(text + "TMainForm.extra=x~!@#\r\n");
  // Counts the component's lines only. The section then has one more, the extra key.
  EXPECT_EQ(f.lang->SaveKindToStream(stStrings, out, "~!@#"), 100000);
  const std::vector<std::string> section = SectionLines(out.DataString(), "Strings");
  ASSERT_EQ(section.size(), 100001u);
  EXPECT_EQ(std::count(section.begin(), section.end(), "TMainForm.s0=new~!@#"), 1);
  EXPECT_EQ(std::count(section.begin(), section.end(), "TMainForm.extra=x~!@#"), 1);
}

// ---------------------------------------------------------------------------
// Files

TEST(TranslationTextFile, MissingFilesAndFolders) {
  TempDir dir;
  TestForm f;
  const std::string missing = (dir / "missing.lng").string();
  // A result of -1 tells a missing file from one that was read but held no lines, which would give
  // 0.
  EXPECT_EQ(f.lang->LoadKindFromFile(stCaptions, missing, true), -1);
  EXPECT_EQ(f.lang->LoadStringsFromFile(missing, true), -1);
  EXPECT_FALSE(f.lang->MergeKindFromFile(stCaptions, missing));
  EXPECT_FALSE(f.lang->MergeFromFile(missing));
  // All three are asked to clear first, yet a missing file must leave the lists alone. The count
  // below would otherwise be 0.
  f.lang->LoadFromFile(missing, true);
  f.lang->LoadExtendedFromFile(missing, true);
  f.lang->LoadFromFileByKind(missing, true);
  EXPECT_EQ(f.lang->Captions()->Count(), 1);
  EXPECT_FALSE(std::filesystem::exists(missing));

  const std::string folder = dir.Path().string();
  // A folder exists but cannot be opened as a file, so it is an error and not treated as missing.
  // The open has to come before the clearing, because the caption must still be there afterwards.
  EXPECT_THROW(f.lang->LoadKindFromFile(stCaptions, folder, true), EFOpenError);
  EXPECT_THROW(f.lang->LoadFromFile(folder, true), EFOpenError);
  EXPECT_THROW(f.lang->SaveToFile(folder, "~!@#"), EFOpenError);
  EXPECT_EQ(f.lang->Captions()->Count(), 1);
}

TEST(TranslationTextFile, LoadFromFileByKindReadsEveryKind) {
  TempDir dir;
  const std::string file = (dir / "all.lng").string();
  TestForm f;
  f.lang->Strings()->Add("rsHello" + D + "Hello" + D + "Hallo" + D);
  f.lang->Hints()->Add("Button1" + D + "Tip" + D + "Tipp" + D);
  f.lang->SaveToFile(file, "~!@#");
  TestForm g;
  g.lang->LoadFromFileByKind(file, true);
  // Compared with f's list, since g started without hints and can only have them from the file.
  EXPECT_EQ(Lines(*g.lang->Hints()), Lines(*f.lang->Hints()));
  EXPECT_EQ(g.lang->GetText("rsHello"), "Hello");
  // Saves over the file just read; the 1 is the number of Strings lines, with the file's other
  // sections not counted.
  EXPECT_EQ(g.lang->SaveStringsToFile(file, "~!@#"), 1);
  EXPECT_EQ(g.lang->LoadStringsFromFile(file, true), 1);
}

TEST(TranslationTextFile, AFailingSaveLeavesTheOldFile) {
  TempDir dir;
  const std::filesystem::path folder = dir / "locked";
  std::filesystem::create_directory(folder);
  const std::string file = (folder / "texts.lng").string();
  TestForm f;
  f.lang->SaveToFile(file, "~!@#");
  // Taken while the folder can still be written, as the state that each failed save must leave
  // behind.
  const std::string before = ReadFileBytes(file);
  // A read-only folder stops a user; root is stopped only by an immutable file.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // The probe succeeds only for a user whom the read-only folder does not stop. Only then is
  // chattr run at all, because && ends at the first failure.
  const bool immutable = std::ofstream(folder / "probe").good() &&
                         testsupport::RunSucceeds("chattr +i " + testsupport::ShellQuote(file) + " 2>/dev/null");
  // Has to run on each way out, the skip included, or the folder and the immutable file would be
  // left locked.
  auto unlock = [&] {
    if (immutable) testsupport::RunSucceeds("chattr -i " + testsupport::ShellQuote(file));
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  };
  // The probe file exists but the flag could not be set, so nothing would make the saves fail and
  // the test could prove nothing.
  if (std::filesystem::exists(folder / "probe") && !immutable) {
    unlock();
    GTEST_SKIP() << "neither a read-only folder nor an immutable file stops this user's writes";
  }
  // Changes the text first: with the old caption, a save that did get through would write the same
  // bytes and go unnoticed.
  f.lang->Captions()->SetStrings(0, "Button1" + D + "Shut" + D + "Zu" + D);
  EXPECT_THROW(f.lang->SaveToFile(file, "~!@#"), EStreamError);
  EXPECT_THROW(f.lang->SaveKindToFile(stCaptions, file, "~!@#"), EStreamError);
  EXPECT_THROW(f.lang->SaveExtendedToFile(file, "~!@#"), EStreamError);
  unlock();
  // Compares whole files, so a truncated or half-written one fails as well, not just one with the
  // new caption.
  EXPECT_EQ(ReadFileBytes(file), before);
}

}  // namespace
