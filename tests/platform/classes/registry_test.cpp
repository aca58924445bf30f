/*
 * Checks the registry replacement that keeps keys and typed values in one text file, through
 * TRegistryIniFile with its sections and TRegistry with its one open key. The fixture points the
 * process-wide file name at a new temporary path before each of its tests and restores it
 * afterwards. Tests write through one object and read through another, or compare the text of the
 * file, so the stored form is fixed along with the behaviour. The rest covers escaping, refused
 * names, damaged contents, separate root keys and files that cannot be read or written.
 */
#include "platform/classes/registry.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "tests/support/testsupport.h"

using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// Gives a plain vector that EXPECT_EQ can compare and print as a whole.
std::vector<std::string> Items(const TStrings& s) {
  std::vector<std::string> v;
  for (int32_t i = 0; i < s.Count(); ++i) v.push_back(s.Strings(i));
  return v;
}

// Points the process's registry at a fresh file for one test.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = RegistryFileName();
    // Only names a path in the new directory; the file comes into being with the first successful
    // write.
    file_ = (dir_ / "registry").string();
    SetRegistryFileName(file_);
  }
  // Runs before the members are destroyed, so the process does not keep pointing into a directory
  // that TempDir has removed.
  void TearDown() override { SetRegistryFileName(saved_); }
  std::string FileText() const { return ReadFileBytes(file_); }

  TempDir dir_;
  std::string file_, saved_;
};

TEST_F(RegistryTest, ValuesKeepTheirKindInTheFile) {
  // The backslashes at both ends are dropped, as the section header in the file shows.
  TRegistryIniFile reg("\\Software\\Acme\\");
  reg.WriteString("Bar0", "Caption", "Tools");
  reg.WriteInteger("Bar0", "Row", -3);
  reg.WriteBool("Bar0", "Visible", true);
  TStringStream bytes(std::string("\x05\xA0", 2));
  reg.WriteBinaryStream("Bar0", "Flags", &bytes);
  // The prefix before each value keeps its kind: s for text, d for integers and b for bytes as
  // hexadecimal digits. A boolean has no kind of its own and is stored as d:1.
  EXPECT_EQ(FileText(),
            "[Software\\Acme\\Bar0]\n"
            "Caption=s:Tools\n"
            "Row=d:-3\n"
            "Visible=d:1\n"
            "Flags=b:05A0\n");

  // A second view of the same key sees everything, whatever the case of the names.
  TRegistryIniFile again("Software\\ACME");
  EXPECT_EQ(again.ReadString("bar0", "caption", "?"), "Tools");
  EXPECT_EQ(again.ReadInteger("Bar0", "Row", 0), -3);
  // An integer can be read as text, while bytes cannot, as the checks below show.
  EXPECT_EQ(again.ReadString("Bar0", "Row", "?"), "-3");
  EXPECT_TRUE(again.ReadBool("Bar0", "Visible", false));
  TStringStream in;
  EXPECT_EQ(again.ReadBinaryStream("Bar0", "Flags", &in), 2);
  EXPECT_EQ(in.DataString(), std::string("\x05\xA0", 2));
  // Kinds do not mix: bytes are no text, text is no bytes.
  EXPECT_EQ(again.ReadString("Bar0", "Flags", "def"), "def");
  TStringStream none;
  EXPECT_EQ(again.ReadBinaryStream("Bar0", "Caption", &none), 0);
  EXPECT_EQ(again.ReadString("Bar0", "Missing", "def"), "def");
  // An absolute section starts from the top, a relative one below the opened key.
  EXPECT_EQ(again.ReadString("\\Software\\Acme\\Bar0", "Caption", "?"), "Tools");
  EXPECT_EQ(TRegistryIniFile("\\").ReadString("Software\\Acme\\Bar0", "Caption", "?"), "Tools");
}

TEST_F(RegistryTest, TextThatTheFileCouldNotHoldIsEscaped) {
  // Holds bytes that are no valid UTF-8, line breaks, control characters and blanks at the edges.
  // The entry x\x41 is plain text that looks like an escape: unless its backslash is escaped, it
  // would come back as xA.
  const std::string texts[] = {"a\\b", "\xC4pfel \xFF", "\xC3\xA4", "two\nlines\r", "  padded  ", "tab\t", "x\\x41", "\x7F", ""};
  {
    TRegistryIniFile reg("K");
    for (size_t i = 0; i < std::size(texts); ++i) reg.WriteString("", "V" + std::to_string(i), texts[i]);
  }
  // A raw carriage return could pass for a line end, so it must have been stored escaped. A line
  // feed cannot be checked this way because it ends the lines of the file itself.
  EXPECT_EQ(FileText().find('\r'), std::string::npos);
  TRegistryIniFile reg("K");
  for (size_t i = 0; i < std::size(texts); ++i)
    EXPECT_EQ(reg.ReadString("", "V" + std::to_string(i), "?"), texts[i]) << i;
}

TEST_F(RegistryTest, SectionsAreSubKeysAndErasingTakesTheSubtree) {
  TRegistryIniFile reg("\\App\\Layout\\");
  reg.WriteInteger("", "Version", 46);
  reg.WriteInteger("Bar0", "Row", 1);
  reg.WriteInteger("Bar0\\ItemLink0", "UseCount", 2);
  reg.WriteInteger("Bar1\\ItemLink0", "UseCount", 3);
  // The leading backslash leaves the opened key, so this value lies beside Layout and must survive
  // the erasing at the end.
  reg.WriteInteger("\\App\\Other", "Keep", 4);

  TStringList list;
  reg.ReadSections(&list);
  // Only direct sub-keys are listed, so ItemLink0 does not appear. Bar1 does, although the file
  // knows it only as part of a longer path.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Bar0", "Bar1"}));
  // Bar1 holds no value of its own but has a sub-key.
  EXPECT_TRUE(reg.SectionExists("Bar1"));
  EXPECT_FALSE(reg.SectionExists("Bar2"));
  reg.ReadSectionValues("Bar0\\ItemLink0", &list);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"UseCount=2"}));

  reg.EraseSection("Bar0");
  EXPECT_FALSE(reg.SectionExists("Bar0"));
  // The sub-key has a section of its own in the file, so erasing must cover the longer paths below
  // Bar0 as well as Bar0 itself.
  EXPECT_FALSE(reg.ValueExists("Bar0\\ItemLink0", "UseCount"));
  EXPECT_EQ(reg.ReadInteger("Bar1\\ItemLink0", "UseCount", 0), 3);

  reg.DeleteKey("", "Version");
  EXPECT_FALSE(reg.ValueExists("", "Version"));
  reg.EraseSection("\\App\\Layout");
  EXPECT_EQ(FileText(), "[App\\Other]\nKeep=d:4\n");
}

TEST_F(RegistryTest, NamesTheFileCannotHoldAreRefused) {
  TRegistryIniFile reg("K");
  // (An empty value name is the key's default value, stored as "@".)
  const char* valueNames[] = {"a=b", " lead", "trail ", ";c", "[x]", "line\nbreak"};
  // Written as they are, such names would read back as something else: split at the first '=', a
  // line for a=b would give the name a.
  for (const char* n : valueNames) EXPECT_THROW(reg.WriteString("S", n, "v"), EIniFileException) << n;
  // A ']' inside a key would end its section header too early.
  const char* keyNames[] = {"a]b", " x", "x\ty", "ctl\x01"};
  for (const char* n : keyNames) EXPECT_THROW(reg.WriteString(n, "V", "v"), EIniFileException) << n;
  // An empty section below the top names no key, so there is no place for the value.
  EXPECT_THROW(TRegistryIniFile("\\").WriteString("", "V", "v"), EIniFileException);
  // The names are refused before anything is written, so not even an empty file appears.
  EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(RegistryTest, StoredTextFromElsewhereReadsSafely) {
  // A damaged or hand-edited file: unknown kinds, bad numbers, bad hex, broken escapes.
  WriteFileBytes(file_,
                 "[K]\nA=z:1\nB=d:12x\nC=b:0\nD=s:end\\\nE=s:\\x4\nF=plain\nG=d:2147483648\nH=s:\\x41\n");
  TRegistryIniFile reg("K");
  TStringStream in;
  EXPECT_EQ(reg.ReadString("", "A", "def"), "def");
  // The digits are followed by a letter, so the whole value counts as no integer and the leading
  // 12 is not used.
  EXPECT_EQ(reg.ReadInteger("", "B", 7), 7);
  EXPECT_EQ(reg.ReadBinaryStream("", "C", &in), 0);
  // Broken escapes stay as they are: a backslash at the end or \x with one digit comes back
  // unchanged, while the complete \x41 in H becomes A.
  EXPECT_EQ(reg.ReadString("", "D", "def"), "end\\");
  EXPECT_EQ(reg.ReadString("", "E", "def"), "\\x4");
  EXPECT_EQ(reg.ReadString("", "F", "def"), "def");
  // 2147483648 is one more than the largest int32_t, so the default comes back and not a wrapped
  // number.
  EXPECT_EQ(reg.ReadInteger("", "G", 7), 7);
  EXPECT_EQ(reg.ReadString("", "H", "def"), "A");
}

TEST(Registry, WithoutAFileNameOpeningRaises) {
  // This test does not use the fixture, so it saves and restores the file name itself.
  const std::string saved = RegistryFileName();
  SetRegistryFileName("");
  EXPECT_THROW(TRegistryIniFile("K"), EIniFileException);
  SetRegistryFileName(saved);
}

TEST_F(RegistryTest, KeysOpenedOneAtATimeRoundTripTheirValues) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  // The second argument allows creation. With false a missing key is reported by the result, and
  // the next check shows that the attempt did not make it.
  EXPECT_FALSE(reg.OpenKey("Software\\Acme\\Viewer", false));  // missing and not to be made
  EXPECT_FALSE(reg.KeyExists("Software\\Acme\\Viewer"));
  ASSERT_TRUE(reg.OpenKey("Software\\Acme\\Viewer", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Acme\\Viewer");
  reg.WriteString("State", "Normal");
  reg.WriteInteger("Left", -40);
  reg.WriteInteger("Top", 2147483647);
  // Relative to the open key, or from the top with "\".
  ASSERT_TRUE(reg.OpenKey("Bars", true));
  reg.WriteString("Caption", "a\\b");
  EXPECT_EQ(reg.CurrentPath(), "Software\\Acme\\Viewer\\Bars");
  // Each key has its own section with the full path, and the single backslash in the caption is
  // stored doubled.
  EXPECT_EQ(FileText(),
            "[Software\\Acme\\Viewer]\nState=s:Normal\nLeft=d:-40\nTop=d:2147483647\n\n"
            "[Software\\Acme\\Viewer\\Bars]\nCaption=s:a\\\\b\n");

  TRegistry other;
  ASSERT_TRUE(other.OpenKeyReadOnly("\\software\\ACME\\viewer"));
  EXPECT_TRUE(other.ValueExists("state"));
  EXPECT_FALSE(other.ValueExists("Width"));
  EXPECT_EQ(other.ReadString("State"), "Normal");
  EXPECT_EQ(other.ReadInteger("Left"), -40);
  EXPECT_EQ(other.ReadInteger("Top"), 2147483647);
  EXPECT_EQ(other.ReadString("Left"), "-40");
  // A key opened for reading refuses writes even though the same value is writable through the
  // first object.
  EXPECT_THROW(other.WriteString("State", "Maximized"), ERegistryException);
  EXPECT_TRUE(other.KeyExists("Bars"));
  EXPECT_TRUE(other.KeyExists("\\Software\\Acme"));  // a key with sub-keys only
  other.CloseKey();
  // With no key open a query just answers false, but a write raises.
  EXPECT_FALSE(other.ValueExists("State"));
  EXPECT_THROW(other.WriteInteger("Left", 1), ERegistryException);
}

TEST_F(RegistryTest, ReadIntegerRaisesForMissingAndNonIntegerValues) {
  WriteFileBytes(file_, "[K]\nText=s:12\nWord=s:twelve\nBad=d:12x\nBig=d:2147483648\nBytes=b:0C\nNoKind=12\n"
                        "this line is no value\nInt=d:12\n");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("K", false));
  EXPECT_EQ(reg.ReadInteger("Int"), 12);
  EXPECT_EQ(reg.ReadInteger("Text"), 12);  // an integer kept as text, as a hand-edited file may hold
  // None of these may turn into a number: two are not whole integers, one is too large, one holds
  // bytes, one has no kind and one does not exist. There is no default to fall back on, so the
  // call raises.
  for (const char* name : {"Missing", "Word", "Bad", "Big", "Bytes", "NoKind"})
    EXPECT_THROW(reg.ReadInteger(name), ERegistryException) << name;
  // Unlike ReadInteger, reading a missing text gives an empty string and raises nothing.
  EXPECT_EQ(reg.ReadString("Missing"), "");
}

TEST_F(RegistryTest, DeletingAKeyTakesItsSubKeys) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("A\\B\\C", true));
  reg.WriteInteger("x", 1);
  ASSERT_TRUE(reg.OpenKey("\\A\\B", false));
  reg.WriteInteger("y", 2);
  // AB is the same letters without the separator. It is no part of A\B and must survive the
  // deletion.
  ASSERT_TRUE(reg.OpenKey("\\AB", true));
  reg.WriteInteger("z", 3);
  // The open key lies below the one about to be deleted, so the object must notice that its key is
  // gone.
  ASSERT_TRUE(reg.OpenKey("\\A\\B\\C", false));
  EXPECT_TRUE(reg.DeleteKey("\\A\\B"));
  EXPECT_EQ(reg.CurrentPath(), "");  // the open key went with it
  EXPECT_FALSE(reg.KeyExists("A\\B"));
  EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("AB"));
  // The result tells whether there was a key to delete, so the second attempt gives false.
  EXPECT_FALSE(reg.DeleteKey("A\\B"));
  // The backslash in the search text matches headers below A but not [AB].
  EXPECT_EQ(FileText().find("[A\\"), std::string::npos);
}

TEST_F(RegistryTest, OtherRootsAndUnnamedFilesOpenNothingAndRaiseNothing) {
  {
    TRegistry reg;
    // Creates the key under the default root, so a root that was wrongly treated as the user's
    // would find it below.
    ASSERT_TRUE(reg.OpenKey("Shared", true));
    reg.WriteInteger("v", 1);
  }
  for (HKEY root : {HKEY_USERS, HKEY_CURRENT_CONFIG, HKEY_DYN_DATA}) {
    TRegistry reg;
    reg.SetRootKey(root);
    // Even with creation allowed, these roots answer false instead of making a key.
    EXPECT_FALSE(reg.OpenKey("Shared", true)) << root;
    EXPECT_FALSE(reg.OpenKeyReadOnly("Shared")) << root;
    EXPECT_FALSE(reg.KeyExists("Shared")) << root;
    EXPECT_FALSE(reg.DeleteKey("Shared")) << root;
    EXPECT_FALSE(reg.ValueExists("v")) << root;
  }
  SetRegistryFileName("");
  TRegistry reg;
  // Without a file name TRegistry answers false, whereas the constructor of TRegistryIniFile
  // raises. Reading an integer still raises, since no value can be returned.
  EXPECT_FALSE(reg.OpenKey("Shared", true));
  EXPECT_FALSE(reg.KeyExists("Shared"));
  EXPECT_THROW(reg.ReadInteger("v"), ERegistryException);
}

// The classes and the machine roots live in the same file, each apart.
TEST_F(RegistryTest, TheClassesAndMachineRootsAreKeptApartFromTheUsers) {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE}) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey("Folder\\shell", true)) << root;
    // The same path is written under three roots. The low bits of the handle serve as the value,
    // so reading it back shows whether the roots were mixed up.
    reg.WriteInteger("root", int32_t(root & 0xF));
  }
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_CLASSES_ROOT, HKEY_LOCAL_MACHINE}) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKeyReadOnly("Folder\\shell")) << root;
    EXPECT_EQ(reg.ReadInteger("root"), int32_t(root & 0xF)) << "each root its own key";
  }
  // Keys outside the user's root start with a backslash and the root's name. The user's paths are
  // stored without a leading backslash, so the two cannot collide.
  EXPECT_NE(FileText().find("[\\HKEY_CLASSES_ROOT\\Folder\\shell]"), std::string::npos) << FileText();
  // The user's view lists only the user's keys, and erasing all of them leaves the others.
  TRegistryIniFile user("");
  TStringList keys;
  user.ReadSections(&keys);
  EXPECT_EQ(Items(keys), std::vector<std::string>{"Folder"});
  // Folder exists under all three roots, and only the user's copy may go.
  user.EraseSection("Folder");
  TRegistry classes;
  classes.SetRootKey(HKEY_CLASSES_ROOT);
  EXPECT_TRUE(classes.KeyExists("Folder\\shell"));
  classes.SetRootKey(HKEY_CURRENT_USER);
  EXPECT_FALSE(classes.KeyExists("Folder\\shell"));
  // The default value is the empty name.
  TRegistryIniFile machine("Software", HKEY_LOCAL_MACHINE);
  machine.WriteString("Viewer", "", "default text");
  EXPECT_EQ(machine.ReadString("Viewer", "", "none"), "default text");
  // An unsupported root raises in this constructor, while TRegistry reports it through the result
  // of OpenKey.
  EXPECT_THROW(TRegistryIniFile("", HKEY_USERS), EIniFileException);
}

TEST_F(RegistryTest, LongKeysBadNamesAndAnUnwritableFile) {
  // The path is 10009 characters long and must be neither cut nor refused, in writing or in
  // finding it again.
  const std::string longKey = "Software\\" + std::string(10000, 'k');
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(longKey, true));
  reg.WriteString("State", "Normal");
  TRegistry again;
  ASSERT_TRUE(again.OpenKey(longKey, false));
  EXPECT_EQ(again.ReadString("State"), "Normal");
  EXPECT_FALSE(reg.OpenKey("Bad]Name", true));  // a name the file cannot hold opens nothing
  // Asking for a value name that could not be stored answers false; only writing one raises.
  EXPECT_FALSE(reg.ValueExists("bad=name"));

  // Below a plain file: the registry reads as empty, and writing raises the file error.
  WriteFileBytes((dir_ / "plain").string(), "x");
  // The parent of this path is a plain file, so the registry file can neither exist nor be created
  // there.
  SetRegistryFileName((dir_ / "plain" / "registry").string());
  TRegistry blocked;
  EXPECT_FALSE(blocked.OpenKey("K", false));
  // Opening with creation allowed succeeds even here. The failure shows only when a value has to
  // be written.
  ASSERT_TRUE(blocked.OpenKey("K", true));
  EXPECT_THROW(blocked.WriteInteger("v", 1), EIniFileException);
  // A folder in its place cannot be read: that is an error too, not an empty registry.
  SetRegistryFileName(dir_.Path().string());
  EXPECT_THROW(TRegistry().OpenKey("K", false), EFOpenError);
}

}  // namespace
