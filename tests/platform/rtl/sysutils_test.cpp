/*
 * Checks number and text conversion, string handling, file names, file-system calls and system
 * error texts by feeding in literal inputs and comparing exact results. Table-driven tests print
 * the input with a failure and go on, so one bad row does not hide the next. The file-system test
 * works in a temporary folder, and its steps build on one another: a file is written, measured,
 * refused a rename, then renamed. The German error test changes the environment through ScopedEnv
 * and takes part of its expected text from a command it runs, so it depends on the system's
 * installed languages.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/rtl/sysutils.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

namespace {

TEST(IntegerTest, StrToIntAcceptsDecimalAndHex) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // Hexadecimal input is read as a 32-bit pattern, so "$FFFFFFFF" gives -1, while decimal input
  // must fit the signed range. A sign may stand before the prefix: "-$10" is minus 16. Leading
  // blanks are skipped, and leading zeros do not mean octal.
  const Case cases[] = {
      {"123", 123},           {"-123", -123},       {"+7", 7},          {"  42", 42},
      {"$FF", 255},           {"0x1F", 31},         {"0XfF", 255},      {"-$10", -16},
      {"$FFFFFFFF", -1},      {"2147483647", std::numeric_limits<int32_t>::max()},
      {"-2147483648", std::numeric_limits<int32_t>::min()},            {"007", 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    int32_t v = 0;
    EXPECT_TRUE(TryStrToInt(c.text, v)) << c.text;
  }
}

TEST(IntegerTest, StrToIntRejectsWithTheTextInTheMessage) {
  // Blanks are tolerated in front only, so "42 " fails although "  42" is accepted. "2147483648"
  // is one above the 32-bit maximum, "$1FFFFFFFF" needs 33 bits, and the last text overflows even
  // 64 bits, which must not wrap round to a number that fits. A bare prefix or a second sign is no
  // number either.
  for (const char* bad : {"12a", "", " ", "42 ", "2147483648", "-2147483649", "$", "0x", "--1", "+-1", "1.0",
                          "$1FFFFFFFF", "- 1", "99999999999999999999999"}) {
    // Starts at a value no parse here would produce, so a failed call that stores 0 or a partial
    // result (12 from "12a") is noticed.
    int32_t v = 5;
    EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    EXPECT_EQ(v, 5) << bad;
    EXPECT_EQ(StrToIntDef(bad, -9), -9) << bad;
    try {
      StrToInt(bad);
      // Reached only if StrToInt returned; without this line a missing exception would let the
      // test pass.
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), "'" + std::string(bad) + "' is not a valid integer value");
    }
  }
}

TEST(IntegerTest, Int64Range) {
  EXPECT_EQ(StrToInt64("9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  // Sixteen F digits fill all 64 bits and give -1, just as eight do for the 32-bit function.
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  // This is 2 to the power of 32; a path that narrowed to 32 bits would return 0.
  EXPECT_EQ(StrToInt64("4294967296"), 4294967296LL);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64Def("x", 3), 3);
}

TEST(IntegerTest, IntToHexAndIntToStr) {
  // The second argument is a minimum width: 255 is padded to four digits, while 0xABCDEF keeps its
  // six digits at width 2.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHex(-1, 8), "FFFFFFFF");
  // Minus one is written as its 32-bit pattern, eight digits, even when two are asked for.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(0x123456789LL, 4), "123456789");
  // The value is -(2^32 + 1), too small for 32 bits, so the 64-bit pattern is written: 2^64 - 2^32
  // - 1 is FFFFFFFEFFFFFFFF.
  EXPECT_EQ(IntToHex(-4294967297LL, 1), "FFFFFFFEFFFFFFFF");
  EXPECT_EQ(IntToHex(std::numeric_limits<int64_t>::min(), 1), "8000000000000000");
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(UIntToStr(std::numeric_limits<uint64_t>::max()), "18446744073709551615");
  // what IntToHex writes, StrToInt reads back
  for (int32_t v : {0, 1, -1, 0x7FFFFFFF, std::numeric_limits<int32_t>::min(), -123456})
    EXPECT_EQ(StrToInt("$" + IntToHex(v, 8)), v);
}

TEST(BoolTest, TextAndNumbers) {
  EXPECT_TRUE(StrToBool("True"));
  EXPECT_TRUE(StrToBool("true"));
  EXPECT_FALSE(StrToBool("FALSE"));
  EXPECT_FALSE(StrToBool("0"));
  EXPECT_TRUE(StrToBool("-1"));
  // Numbers count as true when they are not zero, and fractions are accepted, so the text cannot
  // be parsed as an integer alone.
  EXPECT_TRUE(StrToBool("2.5"));
  EXPECT_THROW(StrToBool("yes"), EConvertError);
  EXPECT_TRUE(StrToBoolDef("maybe", true));
  // The default form is numeric, and StrToBool above reads this "-1" back as true.
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
}

TEST(StringTest, CaseAndComparison) {
  EXPECT_EQ(UpperCase("\xC3\xA4" "bc"), "\xC3\xA4" "BC");  // ASCII only
  EXPECT_EQ(LowerCase("ABC\xC3\x84"), "abc\xC3\x84");
  // The Ansi variants also map letters beyond ASCII, here the two-byte a-umlaut, but leave the
  // sharp s as it is.
  EXPECT_EQ(AnsiUpperCase("\xC3\xA4" "bc\xC3\x9F"), "\xC3\x84" "BC\xC3\x9F");
  EXPECT_EQ(AnsiLowerCase("\xC3\x84" "BC"), "\xC3\xA4" "bc");

  EXPECT_LT(CompareStr("abc", "abd"), 0);
  EXPECT_GT(CompareStr("abc", "ab"), 0);
  EXPECT_LT(CompareStr("ABC", "abc"), 0);
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("_", "a"), 0);  // compared in upper case: '_' sorts after the letters
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84"));  // not ASCII: not folded
  EXPECT_TRUE(AnsiSameText("\xC3\xA4pfel", "\xC3\x84PFEL"));
  EXPECT_EQ(AnsiCompareText("\xC3\xA4pfel", "\xC3\x84pfel"), 0);
  // Plain byte order would put 'B' (0x42) before 'a' (0x61); here the letters decide, whatever
  // their case.
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
  // Case only breaks a tie, with lower case first, the reverse of CompareStr. "Apple" still sorts
  // before "banana" because the letters differ, and "apples" after "Apple" because the extra
  // letter outweighs the case.
  EXPECT_LT(AnsiCompareStr("apple", "Apple"), 0);
  EXPECT_LT(AnsiCompareStr("Apple", "banana"), 0);
  EXPECT_GT(AnsiCompareStr("apples", "Apple"), 0);
  EXPECT_FALSE(AnsiSameStr("a", "A"));
}

TEST(StringTest, TrimReplaceQuote) {
  EXPECT_EQ(Trim("\t x y \n"), "x y");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x \r\n"), "  x");
  // Control characters are trimmed like blanks, so nothing is left.
  EXPECT_EQ(Trim(" \x01 "), "");

  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), "aXb-c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("aaa", "a", "b", 0), "baa");
  // Matches do not overlap and the replacement is not searched again: the first two letters become
  // "a", the third is copied, giving "aa". A second pass over the result would shrink it to "a".
  EXPECT_EQ(StringReplace("aaa", "aa", "a", rfReplaceAll), "aa");
  // Ignoring case works beyond ASCII: both forms of a-umlaut are replaced and the O-umlaut between
  // them stays.
  EXPECT_EQ(StringReplace("\xC3\x84\xC3\x96\xC3\xA4", "\xC3\xA4", "-", rfReplaceAll | rfIgnoreCase), "-\xC3\x96-");
  // An empty pattern matches nowhere, so the text comes back unchanged instead of looping or
  // growing.
  EXPECT_EQ(StringReplace("abc", "", "x", rfReplaceAll), "abc");

  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("say \"hi\"", '"'), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");      // never closed
  EXPECT_EQ(AnsiDequotedStr("'a'b", '\''), "'a'b");      // text after the closing quote
}

TEST(StringTest, PositionsAndAffixes) {
  // Positions count from 1, which leaves 0 free to mean "not found".
  EXPECT_EQ(Pos("b", "abcb"), 2);
  EXPECT_EQ(Pos("b", "abcb", 3), 4);
  EXPECT_EQ(Pos("z", "abc"), 0);
  EXPECT_EQ(Pos("", "abc"), 0);
  // A start below 1 finds nothing, although the letter is the first one in the text.
  EXPECT_EQ(Pos("a", "abc", 0), 0);
  EXPECT_EQ(Copy("hello", 2, 3), "ell");
  // Copy is more lenient than Pos: a start of 0 acts as 1 and still yields the full two
  // characters.
  EXPECT_EQ(Copy("hello", 0, 2), "he");
  EXPECT_EQ(Copy("hello", 4, 100), "lo");
  EXPECT_EQ(Copy("hi", 5, 1), "");
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', -1), "");
  EXPECT_TRUE(StartsText("AB", "abc"));
  EXPECT_FALSE(StartsStr("AB", "abc"));
  EXPECT_TRUE(EndsText("\xC3\x84" "B", "x\xC3\xA4" "b"));
  EXPECT_FALSE(EndsText("abcd", "bcd"));
  EXPECT_TRUE(EndsStr("cd", "abcd"));
}

TEST(FileNameTest, SplitsAcceptBothDelimiters) {
  struct Case {
    const char* name;
    const char* path;
    const char* dir;
    const char* file;
    const char* ext;
  };
  // The extension runs from the last dot of the last component, so a dot in a folder name gives
  // none and ".bashrc" is all extension. The folder loses its trailing delimiter except for "/",
  // where removing it would leave an empty name.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
      {"c:\\dir\\file.tar.gz", "c:\\dir\\", "c:\\dir", "file.tar.gz", ".gz"},
      {"/x", "/", "/", "x", ""},
      {"noext", "", "", "noext", ""},
      {"dir.d/file", "dir.d/", "dir.d", "file", ""},
      {"a/.bashrc", "a/", "a", ".bashrc", ".bashrc"},
      {"a/b/", "a/b/", "a/b", "", ""},
      {"file.", "", "", "file.", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
    EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
    EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
    EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(ChangeFileExt("a/b.txt", ".bak"), "a/b.bak");
  EXPECT_EQ(ChangeFileExt("a.d/b", ".x"), "a.d/b.x");
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
  // An empty name becomes the root folder, so a caller for whom empty means the current folder
  // must test for it first.
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a/"), "a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a\\"), "a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a"), "a");
}

TEST(FileNameTest, ExpandFileNameNormalises) {
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  // Going up from the root stays at the root.
  EXPECT_EQ(ExpandFileName("/../x"), "/x");
  // Doubled delimiters collapse but a trailing one survives, whereas a final ".." leaves none
  // behind.
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/a/b/.."), "/a");
  EXPECT_EQ(ExpandFileName("\\a\\b"), "/a/b");
  EXPECT_EQ(ExpandFileName("x/y"), ExpandFileName(GetCurrentDir() + "/x/y"));
  EXPECT_EQ(ExpandFileName("x/y").front(), '/');
}

TEST(FileSystemTest, QueriesAndChanges) {
  testsupport::TempDir tmp;
  const std::string dir = tmp.Path().string();
  const std::string file = dir + "/f.bin";
  testsupport::WriteFileBytes(file, "12345");

  EXPECT_TRUE(FileExists(file));
  EXPECT_FALSE(FileExists(dir));  // a directory is not a file
  EXPECT_TRUE(DirectoryExists(dir));
  EXPECT_FALSE(DirectoryExists(file));
  EXPECT_EQ(FileSizeOf(file), 5);
  EXPECT_EQ(FileSizeOf(dir + "/missing"), -1);
  EXPECT_FALSE(FileExists(""));

  const std::string deep = dir + "/x/y/z/";
  EXPECT_TRUE(ForceDirectories(deep));
  EXPECT_TRUE(DirectoryExists(dir + "/x/y/z"));
  EXPECT_TRUE(ForceDirectories(deep));  // already there
  // A regular file stands where a folder would be needed, so the path cannot be made.
  EXPECT_FALSE(ForceDirectories(file + "/sub"));
  EXPECT_FALSE(ForceDirectories(""));

  const std::string other = dir + "/g.bin";
  testsupport::WriteFileBytes(other, "other");
  EXPECT_FALSE(RenameFile(file, other));  // never replaces an existing file
  // A refused rename must leave the target's content as it was.
  EXPECT_EQ(testsupport::ReadFileBytes(other), "other");
  EXPECT_TRUE(RenameFile(file, dir + "/h.bin"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_EQ(testsupport::ReadFileBytes(dir + "/h.bin"), "12345");

  EXPECT_TRUE(DeleteFile(other));
  EXPECT_FALSE(FileExists(other));
  // The result and the error code are both taken before any assertion runs, since other calls in
  // between could replace the code.
  const bool deletedTwice = DeleteFile(other);
  const int err = GetLastError();
  EXPECT_FALSE(deletedTwice);
  EXPECT_EQ(err, ENOENT);
}

// Under German the reasons met most are the program's own words; any other
// is the C library's own German where the system has it, as rmdir (an
// independent program) says it for the same code, else its English.
TEST(SysErrorTest, UnderGermanTheReasonIsGerman) {
  ScopedEnv env;
  env.SetGermanLocale();
  EXPECT_EQ(SysErrorMessage(EACCES), "Zugriff verweigert");
  EXPECT_EQ(SysErrorMessage(EROFS), "Das Dateisystem ist schreibgesch\u00fctzt");
  EXPECT_EQ(SysErrorMessage(ENOSPC), "Auf dem Datentr\u00e4ger ist kein Platz mehr frei");
  EXPECT_EQ(SysErrorMessage(EDQUOT), "Der dem Benutzer zugeteilte Speicherplatz ist aufgebraucht");
  EXPECT_EQ(SysErrorMessage(ENOENT), "Die Datei oder der Ordner ist nicht vorhanden");
  // EBUSY: the root folder cannot be removed.
  std::string said = testsupport::RunCommand("LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8 rmdir / 2>&1");
  while (!said.empty() && said.back() == '\n') said.pop_back();
  // The reason is the part after the last ": ", behind the command's name and what it failed to
  // do.
  const std::string system = said.substr(said.rfind(": ") + 2);
  ASSERT_FALSE(system.empty()) << said;
  EXPECT_EQ(SysErrorMessage(EBUSY), system);
  // The same codes are asked for again after the switch, so the language has to be looked up per
  // call and not kept from the first.
  env.Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(SysErrorMessage(EACCES), std::strerror(EACCES));
  EXPECT_EQ(SysErrorMessage(EBUSY), std::strerror(EBUSY));
}

TEST(SysErrorTest, MessagesComeFromTheSystem) {
  EXPECT_EQ(SysErrorMessage(ENOENT), std::strerror(ENOENT));
  // An unknown code still yields some text.
  EXPECT_FALSE(SysErrorMessage(-12345).empty());
  try {
    RaiseLastOSError(ENOENT);
  } catch (const EOSError& e) {
    // ENOENT is 2 on Linux, hence the literal number in the text.
    EXPECT_EQ(e.Message(), "System Error.  Code: 2.\n" + std::string(std::strerror(ENOENT)));
  }
  // Code 0 raises as well; it is not taken to mean that nothing went wrong.
  EXPECT_THROW(RaiseLastOSError(0), EOSError);
}

}  // namespace
