// A top-level window's surface lent to the display, without a copy.
#pragma once

#include <functional>

#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"

namespace win {

// Calls use with the window's pixels as they stand (32-bit, top row first),
// holding the window system's lock for the call: use must not call back into
// the window system. A window never drawn at its size lends zero pixels.
// False for a stale handle or a child window.
bool WithWindowSurface(HWND topLevel, const std::function<void(const Surface&)>& use);

}  // namespace win
