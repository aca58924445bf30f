// The registry's flat calls: open keys are handles of a table, each naming a
// root and a key path, read through the registry file at every call.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/classes/registry.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/win/winreg.h"

namespace win {

namespace {

// The key is held by name only, so nothing of the registry file stays open between calls, and a
// section removed later shows up only when a value is read.
struct OpenKey {
  HKEY Root = HKEY_CURRENT_USER;
  std::string Path;  // from the root, "\"-joined
};

struct KeyTable {
  std::mutex M;
  // Counts up for each opened key and is not wound back on close, so a closed handle isn't handed
  // out again for another key.
  uintptr_t Next = 0x3000;
  std::unordered_map<uintptr_t, OpenKey> Keys;
};
// Built on first use and never deleted, so calls made while static objects are being destroyed
// still find a live table.
KeyTable& Table() {
  static auto* t = new KeyTable;
  return *t;
}

// The key a handle names: a predefined root or an open key.
bool KeyOf(HANDLE h, OpenKey& out) {
  const auto v = reinterpret_cast<uintptr_t>(h);
  // The predefined roots are recognised by value alone, with an empty path; they have no table
  // entry and need no lock.
  if (v >= 0x80000000u && v <= 0x80000006u) {
    out = {HKEY(v), {}};
    return true;
  }
  std::lock_guard lk(Table().M);
  auto it = Table().Keys.find(v);
  if (it == Table().Keys.end()) return false;
  // Copied out under the lock, so the caller's key stays whole if another thread closes the handle
  // meanwhile.
  out = it->second;
  return true;
}

int32_t Open(HANDLE key, const std::string& subKey, HANDLE* result) {
  if (!result) return int32_t(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  OpenKey k;
  if (!KeyOf(key, k)) return int32_t(ERROR_INVALID_HANDLE);
  if (!RegistryKeepsRoot(k.Root) || RegistryFileName().empty()) return int32_t(ERROR_FILE_NOT_FOUND);
  std::string path = k.Path;
  // An empty subkey gives a second handle to the same key, with no check that its section exists.
  if (!subKey.empty()) {
    try {
      TRegistryIniFile file("", k.Root);
      // Path "Software" with subkey "App" becomes "Software\App", looked up as section
      // "\Software\App"; the table stores it without the leading backslash.
      const std::string full = path.empty() ? subKey : path + "\\" + subKey;
      if (!file.SectionExists("\\" + full)) return int32_t(ERROR_FILE_NOT_FOUND);
      path = full;
    } catch (const Exception&) {
      return int32_t(ERROR_FILE_NOT_FOUND);  // a name the file cannot hold names no key
    }
  }
  // The lock is taken only now, after the file has been read, so other threads' handle lookups
  // don't wait for the file.
  std::lock_guard lk(Table().M);
  const uintptr_t h = Table().Next++;
  Table().Keys[h] = {k.Root, path};
  *result = reinterpret_cast<HANDLE>(h);
  return int32_t(ERROR_SUCCESS);
}

// The value's kind and bytes (text without its NUL); false when it is missing.
bool ReadValue(const OpenKey& k, const std::string& name, DWORD& type, std::string& bytes) {
  if (!RegistryKeepsRoot(k.Root) || RegistryFileName().empty()) return false;
  try {
    TRegistryIniFile file("", k.Root);
    std::string content;
    switch (file.ReadTypedValue("\\" + k.Path, name, content)) {
      case 's':
        type = REG_SZ;
        bytes = content;
        return true;
      case 'd': {
        type = REG_DWORD;
        int32_t v = 0;
        TryStrToInt(content, v);
        bytes.clear();
        // The number is laid out low byte first: 258 (0x102) becomes 02 01 00 00.
        for (int i = 0; i < 4; ++i) bytes += char(uint32_t(v) >> (8 * i));
        return true;
      }
      case 'b':
        type = REG_BINARY;
        bytes = content;
        return true;
      default: return false;
    }
  } catch (const Exception&) {
    return false;  // a name the file cannot hold names no value
  }
}

// Follows the usual size protocol: a null data pointer asks for the type and size only, and a null
// name reads the value with the empty name. Once the value is found, *size receives the full need,
// even when the buffer is too small.
int32_t Query(HANDLE key, const char* name, DWORD* type, uint8_t* data, DWORD* size, bool ansi) {
  OpenKey k;
  if (!KeyOf(key, k)) return int32_t(ERROR_INVALID_HANDLE);
  if (data && !size) return int32_t(ERROR_INVALID_PARAMETER);
  DWORD kind = REG_NONE;
  std::string bytes;
  const std::string valueName = name ? (ansi ? CodePageToUtf8(name, 1252) : std::string(name)) : std::string();
  if (!ReadValue(k, valueName, kind, bytes)) return int32_t(ERROR_FILE_NOT_FOUND);
  if (kind == REG_SZ) {
    // Converted before the size is taken, because the lengths differ: "é" is two bytes in UTF-8
    // and one in code page 1252.
    if (ansi) bytes = Utf8ToCodePage(bytes, 1252);
    bytes += '\0';
  }
  if (type) *type = kind;
  if (!size) return int32_t(ERROR_SUCCESS);
  const DWORD need = DWORD(bytes.size());
  // The caller's room must be read before *size is overwritten. Text "abc" with room 3 needs 4
  // bytes with its NUL: *size becomes 4, the result is ERROR_MORE_DATA and the buffer is
  // untouched.
  const DWORD room = *size;
  *size = need;
  if (!data) return int32_t(ERROR_SUCCESS);
  if (room < need) return int32_t(ERROR_MORE_DATA);
  std::memcpy(data, bytes.data(), need);
  return int32_t(ERROR_SUCCESS);
}

}  // namespace

// The options and access arguments are ignored. Text passes through unconverted here, whereas the
// A form turns code page 1252 into UTF-8 first.
int32_t RegOpenKeyExW(HANDLE key, std::string_view subKey, DWORD, DWORD, HANDLE* result) {
  return Open(key, std::string(subKey), result);
}

int32_t RegOpenKeyExA(HANDLE key, std::string_view subKey, DWORD, DWORD, HANDLE* result) {
  return Open(key, CodePageToUtf8(subKey, 1252), result);
}

int32_t RegOpenKeyW(HANDLE key, std::string_view subKey, HANDLE* result) {
  return Open(key, std::string(subKey), result);
}

int32_t RegQueryValueExW(HANDLE key, const char* name, DWORD*, DWORD* type, uint8_t* data, DWORD* size) {
  return Query(key, name, type, data, size, false);
}

int32_t RegQueryValueExA(HANDLE key, const char* name, DWORD*, DWORD* type, uint8_t* data, DWORD* size) {
  return Query(key, name, type, data, size, true);
}

// Reads the unnamed value of a subkey through a temporary handle.
int32_t RegQueryValueW(HANDLE key, std::string_view subKey, char* value, int32_t* size) {
  HANDLE sub = nullptr;
  int32_t rc = Open(key, std::string(subKey), &sub);
  if (rc != int32_t(ERROR_SUCCESS)) return rc;
  // A negative size counts as no room, since converting it directly to DWORD would make it a huge
  // one.
  DWORD type = REG_NONE, n = size ? DWORD(std::max(*size, 0)) : 0;
  rc = Query(sub, nullptr, &type, reinterpret_cast<uint8_t*>(value), size ? &n : nullptr, false);
  // Closed before the result is examined, so no return below can leave the temporary handle in the
  // table.
  RegCloseKey(sub);
  // Only text is accepted here. On this path *size keeps the caller's value, although the buffer
  // may already have been filled.
  if (rc == int32_t(ERROR_SUCCESS) && type != REG_SZ) return int32_t(ERROR_INVALID_DATA);
  if (size && (rc == int32_t(ERROR_SUCCESS) || rc == int32_t(ERROR_MORE_DATA))) *size = int32_t(n);
  return rc;
}

int32_t RegCloseKey(HANDLE key) {
  const auto v = reinterpret_cast<uintptr_t>(key);
  // Closing a predefined root succeeds and does nothing. For other handles, a second close finds
  // no entry and returns ERROR_INVALID_HANDLE.
  if (v >= 0x80000000u && v <= 0x80000006u) return int32_t(ERROR_SUCCESS);
  std::lock_guard lk(Table().M);
  return Table().Keys.erase(v) ? int32_t(ERROR_SUCCESS) : int32_t(ERROR_INVALID_HANDLE);
}

}  // namespace win
