/*
 * Keeps registry keys and values in one INI file: a key's full path is a section name, and a value
 * is a line whose text starts with the tag s:, d: or b: for its type. TRegistryIniFile turns paths
 * into section names, checks names and adds or strips the tags. TRegistry tracks an open key and
 * passes absolute paths to such an object, which File() builds when needed. SetRegistryFileName
 * has to come first; until then TRegistry finds no keys, and constructing a TRegistryIniFile
 * raises EIniFileException.
 */
#include "platform/classes/registry.h"

#include <string_view>
#include <vector>

#include "platform/classes/streams.h"
#include "platform/classes/strings.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"

namespace {

// A static inside a function is built on first use, so the name is ready even for code that runs
// during static initialization.
std::string& FileNameSlot() {
  static std::string name;
  return name;
}

const std::string& CheckedFileName() {
  if (FileNameSlot().empty()) throw EIniFileException("No registry file is set (SetRegistryFileName)");
  return FileNameSlot();
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsControl(char c) { return uint8_t(c) < 0x20 || c == 0x7F; }

// Refuses names that would not survive the file: outer blanks are trimmed on reading, and control
// characters or the forbidden ones would break the line apart.
void CheckName(std::string_view name, std::string_view forbidden, bool valueName) {
  bool bad = name.empty() || IsBlank(name.front()) || IsBlank(name.back());
  for (const char c : name) bad = bad || IsControl(c) || forbidden.find(c) != std::string_view::npos;
  // A line starting with these would be read back as a section header or a comment.
  if (valueName && !name.empty()) bad = bad || name.front() == '[' || name.front() == ';';
  if (bad) throw EIniFileException("Invalid registry name \"" + std::string(name) + "\"");
}

// The path's names joined by single "\", without one at either end.
std::string NormalPath(std::string_view path) {
  std::string out;
  size_t start = 0;
  // Empty parts are skipped, so "\A\\B\" yields "A\B". The result never starts with a backslash,
  // which RootPrefix depends on.
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty()) {
      // A closing bracket would end the section header early.
      CheckName(part, "]", false);
      if (!out.empty()) out += '\\';
      out += part;
    }
    start = end + 1;
  }
  return out;
}

// The file's reader trims blanks around values, ends a value at a line break and takes
// bytes that are not UTF-8 as Windows-1252; text that is not UTF-8 keeps its bytes escaped.
std::string EscapedText(std::string_view text) {
  const bool utf8 = IsValidUtf8(text);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (IsControl(c) || (i + 1 == text.size() && IsBlank(c)) || (!utf8 && uint8_t(c) >= 0x80)) {
      // Only a trailing blank needs escaping, as the tag shields a leading one. "C:\dir" followed
      // by a blank is stored as "C:\\dir\x20".
      out += "\\x" + IntToHex(uint8_t(c), 2);
    } else {
      out += c;
    }
  }
  return out;
}

// Undoes EscapedText in one pass from the left. A backslash that starts neither escape form is
// kept as it is.
std::string UnescapedText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string byte;
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
               IniTextToBinary(text.substr(i + 2, 2), byte)) {
      out += byte;
      // With the loop's own step this passes all four characters of the escape.
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Key paths compare ignoring case, like the file's section names.
bool IsBelow(std::string_view path, std::string_view key) {
  // The character after key must be a backslash, so "Software\App2" is not below "Software\App".
  // Every non-empty path is below an empty key.
  return key.empty() ? !path.empty()
                     : path.size() > key.size() && path[key.size()] == '\\' && AnsiSameText(path.substr(0, key.size()), key);
}

// The stored name of a key's default value.
const char* const kDefaultValue = "@";
std::string StoredName(const std::string& ident) { return ident.empty() ? kDefaultValue : ident; }

// The sections of a root other than the user's begin with this.
std::string RootPrefix(HKEY root) {
  // The leading backslash keeps these sections apart from the user's keys, whose normalized paths
  // cannot start with one.
  switch (root) {
    case HKEY_CURRENT_USER: return {};
    case HKEY_CLASSES_ROOT: return "\\HKEY_CLASSES_ROOT";
    case HKEY_LOCAL_MACHINE: return "\\HKEY_LOCAL_MACHINE";
    default: throw EIniFileException("The registry file keeps no keys of root " + IntToHex(root, 8));
  }
}

std::string Joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + '\\' + b;
}

}  // namespace

// Has to list the same roots as RootPrefix, which raises for others.
bool RegistryKeepsRoot(HKEY root) {
  return root == HKEY_CURRENT_USER || root == HKEY_CLASSES_ROOT || root == HKEY_LOCAL_MACHINE;
}

const std::string& RegistryFileName() { return FileNameSlot(); }
void SetRegistryFileName(const std::string& fileName) { FileNameSlot() = fileName; }

// root_ is computed from prefix_, so the class must declare prefix_ first. Path "Software\App"
// under HKEY_LOCAL_MACHINE gives "\HKEY_LOCAL_MACHINE\Software\App".
TRegistryIniFile::TRegistryIniFile(const std::string& path, HKEY root)
    : TCustomIniFile(path), prefix_(RootPrefix(root)), root_(Joined(prefix_, NormalPath(path))),
      file_(CheckedFileName()) {}

// A leading backslash starts at the top of the root instead of at root_. With root_
// "Software\App", "View" gives "Software\App\View" and "\Other" gives "Other".
std::string TRegistryIniFile::KeyPath(const std::string& section) const {
  const std::string rel = NormalPath(section);
  if (!section.empty() && section.front() == '\\') return Joined(prefix_, rel);
  return Joined(root_, rel);
}

bool TRegistryIniFile::OwnSection(const std::string& section) const {
  if (prefix_.empty()) return section.empty() || section.front() != '\\';
  return AnsiSameText(section, prefix_) || IsBelow(section, prefix_);
}

std::string TRegistryIniFile::RawValue(const std::string& section, const std::string& ident) {
  const std::string name = StoredName(ident);
  CheckName(name, "=", true);
  // Stored values carry a tag and are never empty, so an empty result means there is no such
  // value.
  return file_.ReadString(KeyPath(section), name, "");
}

void TRegistryIniFile::WriteRaw(const std::string& section, const std::string& ident, const std::string& raw) {
  const std::string name = StoredName(ident);
  CheckName(name, "=", true);
  const std::string key = KeyPath(section);
  // The top of a root has no section name of its own to hold values.
  if (key.empty() || key == prefix_) throw EIniFileException("Values cannot be stored above every key");
  file_.WriteString(key, name, raw);
}

// Integers come back as decimal text. Absent, binary and malformed values give def.
std::string TRegistryIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) {
  const std::string raw = RawValue(section, ident);
  if (raw.starts_with("s:")) return UnescapedText(std::string_view(raw).substr(2));
  int32_t v;
  if (raw.starts_with("d:") && TryStrToInt(std::string_view(raw).substr(2), v)) return IntToStr(v);
  return def;
}

void TRegistryIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value) {
  WriteRaw(section, ident, "s:" + EscapedText(value));
}

void TRegistryIniFile::WriteInteger(const std::string& section, const std::string& ident, int32_t value) {
  WriteRaw(section, ident, "d:" + IntToStr(value));
}

void TRegistryIniFile::WriteBool(const std::string& section, const std::string& ident, bool value) {
  WriteInteger(section, ident, value ? 1 : 0);
}

int32_t TRegistryIniFile::ReadBinaryStream(const std::string& section, const std::string& ident, TStream* value) {
  if (!value) throw EArgumentException("No stream given");
  const std::string raw = RawValue(section, ident);
  std::string bytes;
  // The stream is written only after the whole text has decoded, so a malformed value leaves it
  // untouched.
  if (!raw.starts_with("b:") || !IniTextToBinary(std::string_view(raw).substr(2), bytes)) return 0;
  value->WriteBuffer(bytes.data(), int64_t(bytes.size()));
  return int32_t(bytes.size());
}

void TRegistryIniFile::WriteBinaryStream(const std::string& section, const std::string& ident, TStream* value) {
  if (!value) throw EArgumentException("No stream given");
  // Takes what lies between position and end: size 10 at position 4 gives 6 bytes, and a position
  // past the end gives none.
  std::string bytes(size_t(std::max<int64_t>(value->Size() - value->Position(), 0)), '\0');
  value->ReadBuffer(bytes.data(), int64_t(bytes.size()));
  WriteRaw(section, ident, "b:" + BinaryToIniText(bytes));
}

// Returns the tag letter, or 0 with content empty when the value is absent or malformed.
char TRegistryIniFile::ReadTypedValue(const std::string& section, const std::string& ident, std::string& content) {
  const std::string raw = RawValue(section, ident);
  // substr raises when its start lies past the end, hence the length test.
  const std::string_view body = raw.size() >= 2 ? std::string_view(raw).substr(2) : std::string_view();
  int32_t v = 0;
  content.clear();
  if (raw.starts_with("s:")) content = UnescapedText(body);
  else if (raw.starts_with("d:") && TryStrToInt(body, v)) content = IntToStr(v);
  else if (!(raw.starts_with("b:") && IniTextToBinary(body, content))) return 0;
  return raw[0];
}

// The key's default value appears in the list under its stored name "@".
void TRegistryIniFile::ReadSection(const std::string& section, TStrings* strings) {
  file_.ReadSection(KeyPath(section), strings);
}

// Lists the direct children of root_, also those known only from deeper paths. With root_
// "Software", the sections "Software\App\View" and "Software\app" give the single entry "App".
void TRegistryIniFile::ReadSections(TStrings* strings) {
  if (!strings) throw EArgumentException("No string list given");
  TStringList all;
  file_.ReadSections(&all);
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (int32_t i = 0; i < all.Count(); ++i) {
      const std::string& path = all.Strings(i);
      if (!OwnSection(path) || !IsBelow(path, root_)) continue;
      const size_t from = root_.empty() ? 0 : root_.size() + 1;
      // Without a further backslash the count is still larger than the rest, so substr takes
      // everything to the end.
      const std::string child = path.substr(from, path.find('\\', from) - from);
      bool listed = false;
      for (int32_t j = 0; j < strings->Count() && !listed; ++j) listed = AnsiSameText(strings->Strings(j), child);
      if (!listed) strings->Add(child);
    }
  } catch (...) {
    // BeginUpdate must be matched on the failure path too.
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TRegistryIniFile::ReadSectionValues(const std::string& section, TStrings* strings) {
  if (!strings) throw EArgumentException("No string list given");
  TStringList names;
  file_.ReadSection(KeyPath(section), &names);
  strings->BeginUpdate();
  try {
    strings->Clear();
    // Binary values show up as the name with nothing after the equals sign, because ReadString
    // gives its default for them.
    for (int32_t i = 0; i < names.Count(); ++i) strings->Add(names.Strings(i) + "=" + ReadString(section, names.Strings(i), ""));
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

// Removes the key and everything below it. OwnSection matters when the key is empty: IsBelow then
// accepts every section, including those of other roots.
void TRegistryIniFile::EraseSection(const std::string& section) {
  const std::string key = KeyPath(section);
  TStringList all;
  file_.ReadSections(&all);
  for (int32_t i = 0; i < all.Count(); ++i)
    if (OwnSection(all.Strings(i)) && (AnsiSameText(all.Strings(i), key) || IsBelow(all.Strings(i), key)))
      file_.EraseSection(all.Strings(i));
}

// Removes a single value; whole keys go through EraseSection.
void TRegistryIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  const std::string name = StoredName(ident);
  CheckName(name, "=", true);
  file_.DeleteKey(KeyPath(section), name);
}

// A key exists when it holds values itself or when some section lies below it, so "Software"
// exists if only "Software\App" is in the file.
bool TRegistryIniFile::SectionExists(const std::string& section) {
  const std::string key = KeyPath(section);
  TStringList all;
  file_.ReadSections(&all);
  for (int32_t i = 0; i < all.Count(); ++i)
    if (OwnSection(all.Strings(i)) &&
        ((AnsiSameText(all.Strings(i), key) && file_.SectionExists(all.Strings(i))) || IsBelow(all.Strings(i), key)))
      return true;
  return false;
}

bool TRegistryIniFile::ValueExists(const std::string& section, const std::string& ident) {
  return !RawValue(section, ident).empty();
}

// ---------------------------------------------------------------------------
// TRegistry

void TRegistry::SetRootKey(HKEY value) {
  // The open path belongs to the old root and would name another key under the new one.
  CloseKey();
  rootKey_ = value;
}

// Tested before File() is used, because building the file object raises for other roots or without
// a file name.
bool TRegistry::Reachable() const { return RegistryKeepsRoot(rootKey_) && !RegistryFileName().empty(); }

TRegistryIniFile& TRegistry::File() {
  if (!file_ || fileName_ != RegistryFileName() || fileRoot_ != rootKey_) {
    // The empty path puts root_ at the top of the root. If construction raises, the remembered
    // name and root stay unchanged and the next call tries again.
    file_ = std::make_unique<TRegistryIniFile>("", rootKey_);
    fileName_ = RegistryFileName();
    fileRoot_ = rootKey_;
  }
  return *file_;
}

// Relative names start at the open key: with "Software\App" open, "View" gives
// "Software\App\View", "\Other" gives "Other" and an empty key gives the open one. Success can
// still leave path empty, at the top of the root, so callers test for that.
bool TRegistry::Resolve(const std::string& key, std::string& path) const {
  if (!Reachable()) return false;
  try {
    const bool absolute = !key.empty() && key.front() == '\\';
    const std::string rel = NormalPath(key);
    path = absolute || !open_ || currentPath_.empty() ? rel : rel.empty() ? currentPath_ : currentPath_ + '\\' + rel;
  } catch (const EIniFileException&) {
    return false;  // a name the file cannot hold names no key
  }
  return true;
}

// With canCreate nothing is written yet; the key enters the file with its first value. On failure
// the key that was open stays open.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
  std::string path;
  if (!Resolve(key, path) || path.empty()) return false;
  if (!canCreate && !File().SectionExists("\\" + path)) return false;
  currentPath_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  // Set after OpenKey, which resets it.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(const std::string& key) {
  std::string path;
  return Resolve(key, path) && !path.empty() && File().SectionExists("\\" + path);
}

bool TRegistry::ValueExists(const std::string& name) {
  if (!open_ || !Reachable()) return false;
  try {
    return File().ValueExists("\\" + currentPath_, name);
  } catch (const EIniFileException&) {
    return false;  // a name the file cannot hold is no value there
  }
}

bool TRegistry::DeleteKey(const std::string& key) {
  std::string path;
  if (!Resolve(key, path) || path.empty() || !File().SectionExists("\\" + path)) return false;
  File().EraseSection("\\" + path);
  // The open key may have been deleted itself or along with a parent.
  if (open_ && (AnsiSameText(currentPath_, path) || IsBelow(currentPath_, path))) CloseKey();
  return true;
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!ValueExists(name)) return {};
  return File().ReadString("\\" + currentPath_, name, "");
}

// A string such as "12" is accepted as well, since the value is read as text and parsed. An absent
// value raises like one that is no number.
int32_t TRegistry::ReadInteger(const std::string& name) {
  if (!ValueExists(name)) throw ERegistryException("Invalid data type for '" + name + "'");
  int32_t value = 0;
  if (!TryStrToInt(File().ReadString("\\" + currentPath_, name, ""), value))
    throw ERegistryException("Invalid data type for '" + name + "'");
  return value;
}

// Needs an open, writable key on a reachable root. A name the file cannot hold raises
// EIniFileException instead, from CheckName.
void TRegistry::WriteString(const std::string& name, const std::string& value) {
  if (!open_ || readOnly_ || !Reachable()) throw ERegistryException("Failed to set data for '" + name + "'");
  File().WriteString("\\" + currentPath_, name, value);
}

void TRegistry::WriteInteger(const std::string& name, int32_t value) {
  if (!open_ || readOnly_ || !Reachable()) throw ERegistryException("Failed to set data for '" + name + "'");
  File().WriteInteger("\\" + currentPath_, name, value);
}
