// The registry's flat calls over the registry file: keys written through
// the framework's registry classes read back through handles.
#include "platform/win/winreg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/classes/registry.h"
#include "platform/classes/streams.h"
#include "tests/support/testsupport.h"

namespace {

using namespace win;

// Checks the flat registry calls against a registry file of each test's own, kept in a temporary
// directory. SetUp points the registry at that file and TearDown puts the former name back, even
// when a test has changed it in between. Tests write through TRegistryIniFile, open keys from a
// handle given by Root, and compare what Query returns. Handles opened on the way are closed by
// the test itself.
class RegCalls : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = RegistryFileName();
    SetRegistryFileName((dir_ / "registry").string());
  }
  void TearDown() override { SetRegistryFileName(saved_); }

  static HANDLE Root(uint32_t r) { return RegistryRootHandle(r); }
  // A value's kind and bytes through RegQueryValueExW.
  static std::pair<DWORD, std::string> Query(HANDLE key, const char* name) {
    DWORD type = 99, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != int32_t(ERROR_SUCCESS)) return {0, "<none>"};
    std::string bytes(size, '\0');
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<uint8_t*>(bytes.data()), &size),
              int32_t(ERROR_SUCCESS));
    // The second call may change size, so the string is cut to what was really delivered.
    bytes.resize(size);
    return {type, bytes};
  }

  testsupport::TempDir dir_;
  std::string saved_;
};

TEST_F(RegCalls, ValuesWrittenByTheIniViewReadBackWithTheirKind) {
  {
    // A section becomes a subkey of this path and each name a value in it. The inner scope ends
    // the writer's life before the handles read.
    TRegistryIniFile ini("Software\\Duplexion");
    ini.WriteString("Viewer", "Caption", "Stereo \xC3\xA4");
    ini.WriteInteger("Viewer", "Zoom", -2);
    // An empty name addresses the key's default value, which is read back below under both "" and
    // nullptr.
    ini.WriteString("Viewer", "", "the default");
    TMemoryStream bytes;
    bytes.WriteBuffer("\x01\x00\xFF", 3);
    // Writing left the position after the third byte; from 0 all three lie ahead again.
    bytes.SetPosition(0);
    ini.WriteBinaryStream("Viewer", "Raw", &bytes);
  }
  HANDLE software = nullptr, viewer = nullptr, same = nullptr;
  ASSERT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), "Software", 0, MAXIMUM_ALLOWED, &software), int32_t(ERROR_SUCCESS));
  ASSERT_EQ(RegOpenKeyExW(software, "Duplexion\\Viewer", 0, KEY_READ, &viewer), int32_t(ERROR_SUCCESS));
  ASSERT_EQ(RegOpenKeyExW(viewer, "", 0, MAXIMUM_ALLOWED, &same), int32_t(ERROR_SUCCESS));
  EXPECT_NE(same, viewer) << "a fresh handle to the same key";
  struct Row {
    const char* Name;
    DWORD Type;
    std::string Bytes;
  };
  // Text counts its terminator: "Stereo " is 7 bytes, the UTF-8 letter 2 and the zero 1, which
  // makes 10. The integer -2 is stored low byte first as FE FF FF FF. Explicit lengths keep the
  // zero bytes that a plain literal would stop at. The lower-case "caption" shows that names
  // ignore case.
  const Row rows[] = {
      {"Caption", REG_SZ, std::string("Stereo \xC3\xA4\0", 10)},
      {"Zoom", REG_DWORD, std::string("\xFE\xFF\xFF\xFF", 4)},
      {"Raw", REG_BINARY, std::string("\x01\x00\xFF", 3)},
      {"", REG_SZ, std::string("the default\0", 12)},
      {nullptr, REG_SZ, std::string("the default\0", 12)},
      {"caption", REG_SZ, std::string("Stereo \xC3\xA4\0", 10)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name ? row.Name : "(null)");
    const auto [type, bytes] = Query(same, row.Name);
    EXPECT_EQ(type, row.Type);
    EXPECT_EQ(bytes, row.Bytes);
  }
  // The 8-bit form speaks Windows-1252.
  char a[32];
  DWORD size = sizeof a, type = 0;
  ASSERT_EQ(RegQueryValueExA(viewer, "Caption", nullptr, &type, reinterpret_cast<uint8_t*>(a), &size),
            int32_t(ERROR_SUCCESS));
  // The letter shrinks from two bytes, C3 A4, to the single byte E4, so the size is 9 instead of
  // 10.
  EXPECT_EQ(std::string(a, size), std::string("Stereo \xE4\0", 9));
  // A buffer too small says how much it needs and writes nothing.
  char small[4] = {'x', 'x', 'x', 'x'};
  // The call before left 9 in size; it must state the new buffer's capacity again.
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(viewer, "Caption", nullptr, &type, reinterpret_cast<uint8_t*>(small), &size),
            int32_t(ERROR_MORE_DATA));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(small[0], 'x');
  // The older call reads a default value as text, and refuses other kinds.
  char text[32];
  int32_t n = sizeof text;
  EXPECT_EQ(RegQueryValueW(software, "Duplexion\\Viewer", text, &n), int32_t(ERROR_SUCCESS));
  EXPECT_STREQ(text, "the default");
  // The empty name makes this number the default value of Counted, the one that RegQueryValueW
  // reads.
  TRegistryIniFile("Software").WriteInteger("Counted", "", 4);
  n = sizeof text;
  EXPECT_EQ(RegQueryValueW(software, "Counted", text, &n), int32_t(ERROR_INVALID_DATA)) << "a value of the wrong kind";
  EXPECT_EQ(Query(viewer, "Missing").second, "<none>");
  for (HANDLE h : {software, viewer, same}) EXPECT_EQ(RegCloseKey(h), int32_t(ERROR_SUCCESS));
  EXPECT_EQ(RegCloseKey(viewer), int32_t(ERROR_INVALID_HANDLE)) << "closed once";
  EXPECT_EQ(Query(viewer, "Caption").second, "<none>") << "a closed handle reads nothing";
}

TEST_F(RegCalls, EachRootSeesOnlyItsOwnKeys) {
  TRegistryIniFile("", HKEY_CLASSES_ROOT).WriteString(".mpo", "", "Duplexion.Stereo");
  HANDLE key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(Root(HKEY_CLASSES_ROOT), ".mpo", 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_SUCCESS));
  // 16 characters and the terminator.
  EXPECT_EQ(Query(key, "").second, std::string("Duplexion.Stereo\0", 17));
  RegCloseKey(key);
  for (uint32_t other : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
    SCOPED_TRACE(other);
    // A non-null start value shows that a failed open sets the handle to null.
    key = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(RegOpenKeyExW(Root(other), ".mpo", 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(key, nullptr);
  }
  EXPECT_EQ(RegCloseKey(Root(HKEY_CLASSES_ROOT)), int32_t(ERROR_SUCCESS)) << "a root stays";
}

TEST_F(RegCalls, BadKeysAnswerAnErrorAndNeverRaise) {
  HANDLE key = nullptr;
  const std::string huge(10000, 'k');
  EXPECT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), huge, 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_FILE_NOT_FOUND));
  TRegistryIniFile("Software").WriteString(huge, "v", "long");
  // The same long name failed above while no such key existed, so the length alone is not what was
  // refused.
  ASSERT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), "Software\\" + huge, 0, MAXIMUM_ALLOWED, &key),
            int32_t(ERROR_SUCCESS))
      << "a path of 10,000 characters that exists";
  EXPECT_EQ(Query(key, "v").second, std::string("long\0", 5));
  RegCloseKey(key);
  // Names with a bracket, a tab or a leading blank get the same answer as a key that does not
  // exist.
  for (const char* bad : {"A]B", "Tab\there", " lead"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), bad, 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_FILE_NOT_FOUND));
  }
  // An unknown handle and a null result pointer are told apart by their error codes.
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HANDLE>(0x1234), "", 0, 0, &key), int32_t(ERROR_INVALID_HANDLE));
  EXPECT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), "", 0, 0, nullptr), int32_t(ERROR_INVALID_PARAMETER));
  // Without a registry file.
  SetRegistryFileName("");
  // Without a file even a root opened by an empty path is not found, and a query on a root handle
  // answers the same.
  EXPECT_EQ(RegOpenKeyExW(Root(HKEY_CURRENT_USER), "Software", 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegOpenKeyExA(Root(HKEY_CLASSES_ROOT), "", 0, MAXIMUM_ALLOWED, &key), int32_t(ERROR_FILE_NOT_FOUND));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExW(Root(HKEY_CURRENT_USER), "v", nullptr, nullptr, nullptr, &size),
            int32_t(ERROR_FILE_NOT_FOUND));
}

}  // namespace
