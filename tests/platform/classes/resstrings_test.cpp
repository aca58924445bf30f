/*
 * Checks how framework strings are looked up by record or by number, how they follow the locale,
 * and how a replaceable loader sits in front of both routes. Lookup depends on process-wide state:
 * the registered number table, the current loader and the locale variables. Tests that need a
 * changed loader or environment hold a guard object that undoes the change when its scope ends.
 * Table entries stay registered, which the tests allow for by registering the same record again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/classes/lists.h"
#include "platform/classes/resstrings.h"
#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "tests/support/scoped_env.h"

namespace {

// Declaring a string does not enter it in the number table; the tests do that with
// RegisterResourceStrings. STestGreeting and STestClash share 60001 on purpose, so only one of
// them can be registered.
DX_RESOURCESTRING(STestGreeting, 60001, "Hallo %s, %d neue");
DX_RESOURCESTRING(STestUntabled, 0, "not in any table");
DX_RESOURCESTRING(STestClash, 60001, "another text");

// Puts the default loader back however a test ends.
struct LoaderGuard {
  ~LoaderGuard() { SetResStringLoader(nullptr); }
};

// Calls DefaultLoadResString rather than LoadResString, which would come straight back to this
// loader and never end. The number in front shows which record arrived, and a null record is
// printed as 0.
std::string Bracketing(PResStringRec rec) {
  return "[" + std::to_string(rec ? rec->Identifier : 0) + ":" + DefaultLoadResString(rec) + "]";
}

// The position in MsgDlgResourceStrings matters as well as the text: index 4 must be "&Yes" and
// index 14 "&Help". Each entry is checked by record and by number, so an entry left out of the
// table fails too.
TEST(ResStringsTest, MessageDialogStringsHaveTheFrameworkTexts) {
  const char* const texts[15] = {"Warning", "Error",  "Information", "Confirm",    "&Yes",
                                 "&No",     "OK",     "Cancel",      "&Abort",     "&Retry",
                                 "&Ignore", "&All",   "N&o to All",  "Yes to &All", "&Help"};
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(LoadResString(MsgDlgResourceStrings[i]), texts[i]);
    std::string fromTable;
    EXPECT_TRUE(LoadStringFromTable(MsgDlgResourceStrings[i]->Identifier, fromTable));
    EXPECT_EQ(fromTable, texts[i]);
  }
}

// The platform's own texts follow the locale as the viewer's forms do: German
// under a German interface language, English otherwise.
TEST(ResStringsTest, TheFrameworksTextsFollowTheLocale) {
  // LANGUAGE outranks LANG, so en_GB with LANGUAGE=de expects German and de_DE with LANGUAGE=en_US
  // expects English. Under the C locale LANGUAGE is ignored, hence English in the last row.
  struct Lang {
    const char* lang;
    const char* language;  // LANGUAGE, or null for none
    bool german;
  } langs[] = {{"en_US.UTF-8", nullptr, false},
               {"de_DE.UTF-8", nullptr, true},
               {"de_CH.UTF-8", nullptr, true},
               {"de_DE.UTF-8", "en_US", false},
               {"en_GB.UTF-8", "de", true},
               {"C", "de", false}};
  struct Error {
    std::function<void()> raise;
    const char* english;
    const char* german;
  } errors[] = {
      {[] { StrToInt("12a"); }, "'12a' is not a valid integer value", "„12a“ ist kein gültiger Integerwert"},
      {[] { StrToFloat("x"); }, "'x' is not a valid floating point value", "„x“ ist kein gültiger Gleitkommawert"},
      {[] { TList().Items(3); }, "List index out of bounds (3)", "Listenindex überschreitet das Maximum (3)"},
      {[] { TStringList().Delete(-1); }, "List index out of bounds (-1)",
       "Listenindex überschreitet das Maximum (-1)"},
      {[] {
         TStringList l;
         l.SetSorted(true);
         l.Insert(0, "a");
       },
       "Operation not allowed on sorted list", "Operation bei sortierten Listen nicht erlaubt"},
      {[] { TFileStream("/nonexistent-folder/x.mpo", fmOpenRead); },
       "Cannot open file \"/nonexistent-folder/x.mpo\". ",
       "Datei „/nonexistent-folder/x.mpo“ kann nicht geöffnet werden. "},
  };
  for (const Lang& l : langs) {
    SCOPED_TRACE(std::string(l.lang) + " LANGUAGE=" + (l.language ? l.language : "-"));
    ScopedEnv env;
    // LC_ALL and LC_MESSAGES outrank LANG. If the caller's environment had either one set, the
    // row's LANG would have no effect.
    env.Set("LC_ALL", std::nullopt);
    env.Set("LC_MESSAGES", std::nullopt);
    env.Set("LANG", l.lang);
    env.Set("LANGUAGE", l.language ? std::optional<std::string>(l.language) : std::nullopt);
    EXPECT_EQ(LoadResString(SMsgDlgYes), l.german ? "&Ja" : "&Yes");
    EXPECT_EQ(LoadResString(SMsgDlgCancel), l.german ? "Abbrechen" : "Cancel");
    EXPECT_EQ(LoadStr(int32_t(SMsgDlgConfirm.Identifier)), l.german ? "Bestätigen" : "Confirm");
    // The table keeps the untranslated text, which translations are keyed by.
    std::string fromTable;
    EXPECT_TRUE(LoadStringFromTable(SMsgDlgYes.Identifier, fromTable));
    EXPECT_EQ(fromTable, "&Yes");
    for (const Error& e : errors) {
      // Stays empty if nothing is thrown, so the prefix check below fails then as well.
      std::string message;
      try {
        e.raise();
      } catch (const Exception& x) {
        message = x.Message();
      }
      // The file errors end with the system's reason, which is not ours to translate.
      EXPECT_EQ(message.rfind(l.german ? e.german : e.english, 0), 0u) << message;
    }
  }
}

TEST(ResStringsTest, EveryRouteGoesThroughTheReplaceableLoader) {
  RegisterResourceStrings({&STestGreeting});
  EXPECT_EQ(LoadStr(60001), "Hallo %s, %d neue");
  // The record route needs no table entry; the text comes from the record itself.
  EXPECT_EQ(LoadResString(STestUntabled), "not in any table");
  EXPECT_EQ(LoadStr(59999), "");
  {
    LoaderGuard guard;
    EXPECT_EQ(SetResStringLoader(&Bracketing), nullptr);
    EXPECT_EQ(LoadResString(STestGreeting), "[60001:Hallo %s, %d neue]");
    EXPECT_EQ(LoadResString(SMsgDlgOK), "[64518:OK]");
    EXPECT_EQ(LoadStr(60001), "[60001:Hallo %s, %d neue]");
    EXPECT_EQ(LoadStr(59999), "[59999:]");  // a number the table lacks still reaches the loader
    // The loader runs before formatting: it returns "[60001:Hallo %s, %d neue]", and only then are
    // "Welt" and 3 put in.
    EXPECT_EQ(FmtLoadStr(60001, "Welt", 3), "[60001:Hallo Welt, 3 neue]");
  }
  EXPECT_EQ(GetResStringLoader(), &DefaultLoadResString);
  EXPECT_EQ(LoadResString(SMsgDlgOK), "OK");
}

TEST(ResStringsTest, ANumberBelongsToOneString) {
  RegisterResourceStrings({&STestGreeting});
  RegisterResourceStrings({&STestGreeting});  // again: harmless
  // The clash is refused and the first owner keeps the number, as the lookup below confirms by
  // comparing record addresses.
  EXPECT_THROW(RegisterResourceStrings({&STestClash}), EInvalidOperation);
  EXPECT_EQ(FindResStringRec(60001), &STestGreeting);
  EXPECT_EQ(FindResStringRec(60002), nullptr);
}

}  // namespace
