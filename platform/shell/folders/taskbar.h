// The desktop's taskbar as a COM object. This platform has no taskbar that a
// program can talk to: the object exists, answers its interfaces, and every
// call answers E_NOTIMPL, so a caller that tolerates a missing taskbar goes on
// as it would without one.
#pragma once

#include "platform/com/com.h"
#include "platform/win/wintypes.h"

namespace win {

// {56FDF344-FD6D-11D0-958A-006097C9A090}
inline constexpr CLSID CLSID_TaskbarList{0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// {56FDF342-FD6D-11D0-958A-006097C9A090}
inline constexpr IID IID_ITaskbarList{0x56FDF342, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
// {602D4995-B13A-429B-A66E-1935E44F4317}
inline constexpr IID IID_ITaskbarList2{0x602D4995, 0xB13A, 0x429B, {0xA6, 0x6E, 0x19, 0x35, 0xE4, 0x4F, 0x43, 0x17}};

struct ITaskbarList : IUnknown {
  virtual HRESULT HrInit() = 0;
  virtual HRESULT AddTab(HWND wnd) = 0;
  virtual HRESULT DeleteTab(HWND wnd) = 0;
  virtual HRESULT ActivateTab(HWND wnd) = 0;
  virtual HRESULT SetActiveAlt(HWND wnd) = 0;

protected:
  ~ITaskbarList() = default;
};

struct ITaskbarList2 : ITaskbarList {
  virtual HRESULT MarkFullscreenWindow(HWND wnd, bool fullscreen) = 0;

protected:
  ~ITaskbarList2() = default;
};

// The class table's creator of CLSID_TaskbarList: a new object asked for iid
// (IUnknown, ITaskbarList or ITaskbarList2), else E_NOINTERFACE and nil.
HRESULT CreateTaskbarList(REFIID iid, void** out);
// Adds the class to COM's class table, and takes it out again.
void RegisterTaskbarListClass();
void UnregisterTaskbarListClass();

}  // namespace win
