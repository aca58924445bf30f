// The SDL2 display: every top-level window is an SDL window. Windows with a
// caption get the native frame and show their client area; the others
// (popups, menus, hints, shadows) are borderless and show their whole
// window rectangle; menus and hints are override-redirect popups. A window
// covering the whole screen or one display without a frame goes full screen on the desktop's
// mode. Keys go through the window system's key table (SDL scancodes are USB
// HID usages) with the character each key types on the active layout; text
// input rides along with the key that typed it. On X, owned windows are
// transient for their owner, modal ones marked so, dialogs typed as dialogs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win/backend.h"

namespace display {

// The program's choice of a real screen: SDL2 when the environment asks for a
// screen (see ChooseBackendName), headless otherwise or when SDL cannot start.
void UseSdlDisplay();

// An X protocol error that came back for a request of the program. Xlib's
// default handler ends the process on any; the backend's records it and
// goes on. One about a window that is gone (BadWindow or BadDrawable naming
// no native window the backend holds: a dialog destroyed while a request
// for it was on its way, another client's window) is expected and kept
// quiet; any other is told on stderr too.
struct XProtocolError {
  int ErrorCode = 0;
  int RequestCode = 0;  // the major opcode
  int MinorCode = 0;
  unsigned long ResourceId = 0;
  bool Told = false;
};
// The errors taken since the first backend started, oldest first (the last 64).
std::vector<XProtocolError> XProtocolErrors();

class SdlBackend : public win::DisplayBackend {
public:
  // Null, with the reason in error, when SDL's video cannot start.
  static std::unique_ptr<SdlBackend> Create(std::string* error);
  ~SdlBackend() override;

  const char* Name() const override { return "sdl"; }
  win::SIZE ScreenSize() override;
  win::RECT WorkArea() override;
  // SDL's displays, display 0 (the primary) first.
  std::vector<win::MonitorArea> Monitors() override;
  void WindowCreated(win::HWND hwnd, const win::NativeWindowState& state) override;
  void WindowChanged(win::HWND hwnd, const win::NativeWindowState& state) override;
  void WindowDestroyed(win::HWND hwnd) override;
  void Present(win::HWND hwnd, const win::Surface& surface, const win::RECT& dirty) override;
  void Activate(win::HWND hwnd) override;
  bool ShownOnScreen(win::HWND hwnd) const override;
  void SetCursorShape(win::HCURSOR cursor, int standardId) override;
  void ShowCursor(bool show) override;
  void WarpCursor(win::POINT screen) override;
  bool WaitsForEvents() const override { return true; }
  void WaitEvents(int timeoutMs) override;
  void Wake() override;
  // From the X server's keyboard map, once a window is open.
  std::vector<win::LayoutKey> LayoutKeys() override;
  bool SetClipboardText(const std::string& text) override;
  std::optional<std::string> ClipboardText() override;

private:
  struct Impl;
  explicit SdlBackend(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace display
