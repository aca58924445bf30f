// Context menus of shell items: IContextMenu and its two extensions, the
// invoke record and the flags that go with them.
//
// A menu object fills a popup menu handle (QueryContextMenu) with command
// ids from a first id on; callers then name a command by its offset from
// that first id, or by its verb text. Texts are UTF-8; the "A" forms of
// GetCommandString give Windows-1252 bytes.
#pragma once

#include <cstdint>

#include "platform/com/com.h"
#include "platform/win/winuser.h"

namespace win {

extern const IID IID_IContextMenu, IID_IContextMenu2, IID_IContextMenu3;

// QueryContextMenu flags.
constexpr UINT CMF_NORMAL = 0x0000, CMF_DEFAULTONLY = 0x0001, CMF_VERBSONLY = 0x0002, CMF_EXPLORE = 0x0004,
               CMF_NOVERBS = 0x0008, CMF_CANRENAME = 0x0010, CMF_NODEFAULT = 0x0020,
               CMF_INCLUDESTATIC = 0x0040, CMF_EXTENDEDVERBS = 0x0100, CMF_RESERVED = 0xFFFF0000;

// GetCommandString's kinds.
constexpr UINT GCS_VERBA = 0x0, GCS_HELPTEXTA = 0x1, GCS_VALIDATEA = 0x2, GCS_VERBW = 0x4, GCS_HELPTEXTW = 0x5,
               GCS_VALIDATEW = 0x6, GCS_UNICODE = 0x4;

// The invoke record's mask.
constexpr uint32_t CMIC_MASK_HOTKEY = 0x00000020, CMIC_MASK_ICON = 0x00000010, CMIC_MASK_FLAG_NO_UI = 0x00000400,
                   CMIC_MASK_UNICODE = 0x00004000, CMIC_MASK_NO_CONSOLE = 0x00008000,
                   CMIC_MASK_ASYNCOK = 0x00100000, CMIC_MASK_SHIFT_DOWN = 0x10000000,
                   CMIC_MASK_CONTROL_DOWN = 0x40000000, CMIC_MASK_PTINVOKE = 0x20000000;

// lpVerb is a command's offset (MAKEINTRESOURCE) or a verb text.
struct CMINVOKECOMMANDINFO {
  uint32_t cbSize = sizeof(CMINVOKECOMMANDINFO);
  uint32_t fMask = 0;
  HWND hwnd = nullptr;
  LPCSTR lpVerb = nullptr;
  LPCSTR lpParameters = nullptr;
  LPCSTR lpDirectory = nullptr;
  int32_t nShow = 1;  // SW_SHOWNORMAL
  uint32_t dwHotKey = 0;
  HANDLE hIcon = nullptr;
};

// The extended form (cbSize says which one a caller passes); its wide
// fields are read with CMIC_MASK_UNICODE.
struct CMINVOKECOMMANDINFOEX : CMINVOKECOMMANDINFO {
  CMINVOKECOMMANDINFOEX() { cbSize = sizeof(CMINVOKECOMMANDINFOEX); }
  LPCSTR lpTitle = nullptr;
  LPCSTR lpVerbW = nullptr;
  LPCSTR lpParametersW = nullptr;
  LPCSTR lpDirectoryW = nullptr;
  LPCSTR lpTitleW = nullptr;
  POINT ptInvoke;
};

struct IContextMenu : IUnknown {
  // Adds the menu's commands at position index with ids first..last;
  // answers the count of ids used in the HRESULT's code.
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) = 0;
  virtual HRESULT InvokeCommand(CMINVOKECOMMANDINFO* info) = 0;
  // A command's verb or help text by its offset, into size units of buffer.
  virtual HRESULT GetCommandString(UINT_PTR offset, UINT type, UINT* reserved, char* buffer, UINT size) = 0;

protected:
  ~IContextMenu() = default;
};

// Menus that draw or fill sub-menus of their own hear the menu's messages
// (WM_INITMENUPOPUP, WM_DRAWITEM, WM_MEASUREITEM; WM_MENUCHAR through the
// third form, which may answer a result).
struct IContextMenu2 : IContextMenu {
  virtual HRESULT HandleMenuMsg(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

protected:
  ~IContextMenu2() = default;
};

struct IContextMenu3 : IContextMenu2 {
  virtual HRESULT HandleMenuMsg2(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

protected:
  ~IContextMenu3() = default;
};

// The make-up of a HRESULT that reports a count (QueryContextMenu's).
constexpr HRESULT MAKE_HRESULT(uint32_t severity, uint32_t facility, uint32_t code) {
  return HRESULT((severity << 31) | (facility << 16) | code);
}

}  // namespace win
