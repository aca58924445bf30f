// The window system's handles, message parameters and callback types, for
// headers that name them without calling the window system (winuser.h
// declares what works with them).
#pragma once

#include <cstdint>

#include "platform/gdi/gditypes.h"

namespace win {

struct HWND__;
struct HHOOK__;
struct HMONITOR__;
struct HMENU__;
struct HINSTANCE__;
using HWND = HWND__*;
using HHOOK = HHOOK__*;
using HMONITOR = HMONITOR__*;
using HMENU = HMENU__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
using HANDLE = void*;
using HGLOBAL = HANDLE;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using UINT_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using ATOM = uint16_t;
using SHORT = int16_t;
using LPCSTR = const char*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// A callback that carries its caller's context pointer first (an object, or a
// method thunk of the shell library); the other four arguments depend on the call.
using CONTEXTPROC = uintptr_t (*)(void* context, uintptr_t, uintptr_t, uintptr_t, uintptr_t);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using FARPROC = void*;  // cast to the entry point's real type before calling

}  // namespace win
