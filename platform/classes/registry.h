// The registry: a tree of keys whose paths join names with "\", each key holding named values of
// three kinds (text, 32-bit integer, bytes). Here it is kept in one file per process, named by
// SetRegistryFileName before first use; key and value names compare ignoring case. The file is
// an INI file whose sections are the full key paths and whose values carry their kind:
//
//   [Software\Vendor\Program]
//   Caption=s:Text with \\ and \x0A escaped
//   Count=d:12
//   Flags=b:0F
//   @=s:the key's default (unnamed) value
//
// The keys above are the user's (HKEY_CURRENT_USER). The classes and the
// machine roots have sections of their own, which begin with "\" and the
// root's name (a user's key path never begins with "\"):
//
//   [\HKEY_CLASSES_ROOT\Folder\shell]
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/classes/inifiles.h"
#include "platform/rtl/exceptions.h"

// Empty until set; a registry file opened meanwhile raises EIniFileException.
const std::string& RegistryFileName();
void SetRegistryFileName(const std::string& fileName);

// An INI view of the registry below one key (FileName() is that key's path). A section is a key
// path relative to that key, or from the top when it begins with "\"; ReadSections lists the
// key's sub-keys. Every change reaches the file at once (as TIniFile), so nothing waits for
// UpdateFile. Names that the file could not hold unchanged (control characters; "]" in key
// names; "=", a leading "[" or ";" in value names; blanks around either; an empty name) raise
// EIniFileException.
using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;
inline constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
inline constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// Whether the file keeps keys of a root: the user's, the classes and the machine.
bool RegistryKeepsRoot(HKEY root);

class TRegistryIniFile : public TCustomIniFile {
  DX_CLASS(TRegistryIniFile, TCustomIniFile)
public:
  // The view below path of a root the file keeps (RegistryKeepsRoot);
  // another root raises EIniFileException. An empty value name is the
  // key's default value.
  explicit TRegistryIniFile(const std::string& path, HKEY root = HKEY_CURRENT_USER);

  // Text values as they are, integers in decimal; bytes give def.
  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) override;
  void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
  // Written as integer values.
  void WriteInteger(const std::string& section, const std::string& ident, int32_t value) override;
  void WriteBool(const std::string& section, const std::string& ident, bool value) override;
  // Only byte values read; other kinds give none (0).
  int32_t ReadBinaryStream(const std::string& section, const std::string& ident, TStream* value) override;
  void WriteBinaryStream(const std::string& section, const std::string& ident, TStream* value) override;

  // A value's kind ('s' text, 'd' integer, 'b' bytes) with its text, its
  // integer in decimal or its bytes; 0 when there is no readable value.
  char ReadTypedValue(const std::string& section, const std::string& ident, std::string& content);

  void ReadSection(const std::string& section, TStrings* strings) override;
  void ReadSections(TStrings* strings) override;
  void ReadSectionValues(const std::string& section, TStrings* strings) override;
  // Removes the key with all its sub-keys.
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
  void UpdateFile() override {}
  // A key exists when it holds a value or has a sub-key.
  bool SectionExists(const std::string& section) override;
  bool ValueExists(const std::string& section, const std::string& ident) override;

private:
  std::string KeyPath(const std::string& section) const;
  // The stored form of a value ("s:…", "d:…", "b:…"); empty when absent.
  std::string RawValue(const std::string& section, const std::string& ident);
  void WriteRaw(const std::string& section, const std::string& ident, const std::string& raw);

  // Whether a section of the file is a key of this view's root.
  bool OwnSection(const std::string& section) const;

  std::string prefix_;  // the root's sections begin with it; empty for the user's
  std::string root_;
  TIniFile file_;
};

// Raised by TRegistry for a value that is missing or of another kind, and for a
// value written while no key is open.
DX_EXCEPTION(ERegistryException, Exception);

// The registry as keys opened one at a time below a root. HKEY_CURRENT_USER, HKEY_CLASSES_ROOT
// and HKEY_LOCAL_MACHINE are kept in the registry file (the same keys and values TRegistryIniFile
// shows); the keys of other roots fail to open, as every key does while no registry file is named. A key path is relative to the open
// key unless it begins with "\". Failing to open answers False; reading a missing value or writing
// without an open key raises ERegistryException; a file that cannot be written raises
// EIniFileException.
class TRegistry : public TObject {
  DX_CLASS(TRegistry, TObject)
public:
  TRegistry() = default;

  HKEY RootKey() const { return rootKey_; }
  // Closes the open key.
  void SetRootKey(HKEY value);
  // The open key's path from the root; empty while none is open.
  const std::string& CurrentPath() const { return currentPath_; }

  // With canCreate a missing key is made: it appears in the file with its first value.
  bool OpenKey(const std::string& key, bool canCreate);
  // Opens an existing key; writes through it raise ERegistryException.
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  // A key exists when it holds a value or has a sub-key.
  bool KeyExists(const std::string& key);
  bool ValueExists(const std::string& name);
  // Removes the key with its sub-keys; False when it did not exist or cannot be reached.
  bool DeleteKey(const std::string& key);

  // Text values as they are, integers in decimal; empty when missing.
  std::string ReadString(const std::string& name);
  // An integer value, or a text holding one in decimal; raises ERegistryException otherwise.
  int32_t ReadInteger(const std::string& name);
  void WriteString(const std::string& name, const std::string& value);
  void WriteInteger(const std::string& name, int32_t value);

private:
  // The key's path from the root, or false when this root has no keys here.
  bool Resolve(const std::string& key, std::string& path) const;
  bool Reachable() const;
  TRegistryIniFile& File();

  HKEY rootKey_ = HKEY_CURRENT_USER;
  std::string currentPath_;
  bool open_ = false;
  bool readOnly_ = false;
  std::unique_ptr<TRegistryIniFile> file_;
  std::string fileName_;  // the registry file file_ reads
  HKEY fileRoot_ = HKEY_CURRENT_USER;  // and the root it shows
};
