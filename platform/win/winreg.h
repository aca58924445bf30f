// The registry's flat calls over the file-kept registry of
// platform/classes/registry.h: keys opened as handles below the roots the
// file keeps (the user's, the classes, the machine), and their values read
// with their kind. They answer an error code and never raise: without a
// registry file every key is ERROR_FILE_NOT_FOUND.
//
// The "W" calls take and give UTF-8, the "A" calls Windows-1252. A value
// name that is empty (or null) is the key's default value.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/win/winerror.h"
#include "platform/win/winuser.h"

namespace win {

// A predefined root (HKEY_CLASSES_ROOT, ... of platform/classes/registry.h) as a key handle.
inline HANDLE RegistryRootHandle(uint32_t root) { return reinterpret_cast<HANDLE>(uintptr_t(root)); }

constexpr DWORD KEY_QUERY_VALUE = 0x0001, KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_READ = 0x20019,
                MAXIMUM_ALLOWED = 0x02000000;
constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4;
constexpr uint32_t ERROR_INVALID_DATA = 13;

// A handle to the key subKey below key (itself, for an empty subKey);
// ERROR_FILE_NOT_FOUND for a missing key, ERROR_INVALID_HANDLE for a stale one.
int32_t RegOpenKeyExW(HANDLE key, std::string_view subKey, DWORD options, DWORD access, HANDLE* result);
int32_t RegOpenKeyExA(HANDLE key, std::string_view subKey, DWORD options, DWORD access, HANDLE* result);
int32_t RegOpenKeyW(HANDLE key, std::string_view subKey, HANDLE* result);
// A value's kind (REG_SZ, REG_DWORD, REG_BINARY) and bytes; text ends with its
// NUL. data may be null to learn the size; a buffer too small gets
// ERROR_MORE_DATA with *size the size needed.
int32_t RegQueryValueExW(HANDLE key, const char* name, DWORD* reserved, DWORD* type, uint8_t* data, DWORD* size);
int32_t RegQueryValueExA(HANDLE key, const char* name, DWORD* reserved, DWORD* type, uint8_t* data, DWORD* size);
// The default value of subKey as text (size in bytes, NUL included);
// ERROR_INVALID_DATA when it is not text.
int32_t RegQueryValueW(HANDLE key, std::string_view subKey, char* value, int32_t* size);
// Closing a predefined root does nothing and succeeds.
int32_t RegCloseKey(HANDLE key);

}  // namespace win
