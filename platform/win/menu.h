// Menu handles: menus and popup menus as item lists the bars and the system
// menu are built from, and the tracking of a popup menu (menutrack.cpp).
// Bar windows draw their own menus.
//
// An item is a string, a separator, or a string that opens a sub-menu; it
// carries a command id, a state (grayed, checked, default) and a pointer-sized
// value of the caller's. Items are found by command id (searching sub-menus
// too, depth first) or by position. Text is UTF-8; cch counts bytes.
#pragma once

#include "platform/win/winuser.h"

namespace win {

constexpr UINT MF_BYCOMMAND = 0x0000, MF_BYPOSITION = 0x0400, MF_ENABLED = 0x0000, MF_GRAYED = 0x0001,
               MF_DISABLED = 0x0002, MF_UNCHECKED = 0x0000, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
               MF_STRING = 0x0000, MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000;
constexpr UINT MFT_STRING = 0x0000, MFT_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200, MFT_SEPARATOR = 0x0800,
               MFT_RIGHTJUSTIFY = 0x4000;
constexpr UINT MFS_ENABLED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003, MFS_UNCHECKED = 0x0000,
               MFS_CHECKED = 0x0008, MFS_HILITE = 0x0080, MFS_DEFAULT = 0x1000;
constexpr UINT MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_TYPE = 0x0010,
               MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_FTYPE = 0x0100;

struct MENUITEMINFO {
  UINT cbSize = sizeof(MENUITEMINFO);
  UINT fMask = 0;
  UINT fType = MFT_STRING;
  UINT fState = MFS_ENABLED;
  UINT wID = 0;
  HMENU hSubMenu = nullptr;
  HBITMAP hbmpChecked = nullptr;    // kept for the layout's sake; not used here
  HBITMAP hbmpUnchecked = nullptr;
  ULONG_PTR dwItemData = 0;
  char* dwTypeData = nullptr;  // in: the text; out: a buffer of cch bytes
  UINT cch = 0;                // out: the text's length in bytes, without the NUL
  HBITMAP hbmpItem = nullptr;
};

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus. FALSE for a stale handle.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// Inserts before the item named by item (a position past the end appends).
// A sub-menu belongs to its item from then on and goes with it; a menu
// cannot be inserted into itself or into one of its own sub-menus, nor
// twice. MIIM_TYPE is the older mask for fType and the text together.
BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info);
inline BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFO* info) {
  return InsertMenuItem(menu, item, byPosition, info);
}
int GetMenuItemCount(HMENU menu);  // -1 for a stale handle
// The command id at a position; UINT(-1) for an item that opens a sub-menu,
// a position out of range or a stale handle.
UINT GetMenuItemID(HMENU menu, int pos);
HMENU GetSubMenu(HMENU menu, int pos);
BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info);
inline BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFO* info) {
  return GetMenuItemInfo(menu, item, byPosition, info);
}
// The item's MF_ flags (state and type); for an item opening a sub-menu,
// MF_POPUP with the sub-menu's item count in the high byte. UINT(-1) when
// there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// flags: MF_BYCOMMAND or MF_BYPOSITION with MF_ENABLED, MF_GRAYED or
// MF_DISABLED. Returns the previous MF_GRAYED | MF_DISABLED bits, -1 when
// there is no such item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);

// The system menu of a window with WS_SYSMENU: "&Restore", "&Move",
// "&Size", "Mi&nimize", "Ma&ximize", a separator and "&Close" (the default
// item) with the SC_ command ids. Each call brings the items' enabled
// states up to the window's state (minimized, maximized, sizing frame,
// minimize and maximize boxes, CS_NOCLOSE). revert drops the window's menu
// and returns null; the menu goes with its window. Null for a window
// without WS_SYSMENU or a stale one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

// ---------------------------------------------------------------- popup tracking
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
               TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
               TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_HORIZONTAL = 0x0000,
               TPM_VERTICAL = 0x0040, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;
constexpr UINT WM_UNINITMENUPOPUP = 0x0125;
// WM_MENUCHAR's answer in the high word (the low word is an item position).
constexpr WORD MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3;
// Owner-drawn items: WM_MEASUREITEM and WM_DRAWITEM.
constexpr UINT ODT_MENU = 1;
constexpr UINT ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002;
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_DEFAULT = 0x0020;

struct MEASUREITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};

struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HWND hwndItem = nullptr;  // for a menu: the menu handle
  HDC hDC = nullptr;
  RECT rcItem;
  ULONG_PTR itemData = 0;
};

// A rectangle the menu must not cover (the button that opened it).
struct TPMPARAMS {
  UINT cbSize = sizeof(TPMPARAMS);
  RECT rcExclude;
};

// Shows the popup menu at (x, y) on the screen, inside the work area of the
// monitor there, and tracks it until an item is chosen or the menu is
// dismissed. The owner gets the menu's notifications. With TPM_RETURNCMD
// the chosen command id (0 for none) is returned and no WM_COMMAND is sent;
// otherwise the owner gets WM_COMMAND and the result is TRUE. FALSE (0)
// for a stale menu or owner. The loop ends on WM_QUIT (posted again), on a
// loss of capture, when the owner or the menu is destroyed; the active and
// the foreground window do not change.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params);
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
// Ends the menu this thread is tracking, as a click outside it would.
BOOL EndMenu();
// The screen rectangle of an item (by position) of a menu level this thread
// shows now; FALSE when that menu is not open. hwnd is not needed.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect);
// WM_ENTERIDLE's wParam while a menu waits for input (lParam: its window).
constexpr WPARAM MSGF_MENU = 2;

}  // namespace win
