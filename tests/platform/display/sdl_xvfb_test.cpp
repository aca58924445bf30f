// The SDL display on a real X server (Xvfb): what a window paints must be
// what the X server holds. The test starts itself again under xvfb-run and
// reads the screen back with ImageMagick's import, which asks the X server.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/sdl/sdl.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/menu.h"
#include "tests/support/testsupport.h"

namespace {

using namespace win;

constexpr int kScreenW = 320, kScreenH = 240;
constexpr int kX = 40, kY = 30, kW = 64, kH = 48;

using testsupport::RunCommand;
bool Have(const char* tool) { return testsupport::HaveTool(tool); }

// The SDL backend as the platform's display, with a window class drawn by
// proc; null, with the reason in error, when either cannot be had.
std::unique_ptr<display::SdlBackend> StartSdl(const char* className, WNDPROC proc, std::string& error) {
  std::unique_ptr<display::SdlBackend> sdl = display::SdlBackend::Create(&error);
  if (!sdl) return nullptr;
  SetDisplayBackend(sdl.get());
  WNDCLASSEX wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  if (RegisterClassEx(&wc) == 0) {
    SetDisplayBackend(nullptr);
    error = std::string("the window class ") + className + " cannot be registered";
    return nullptr;
  }
  return sdl;
}

LRESULT QuadrantProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  const COLORREF colors[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(200, 100, 50)};
  for (int i = 0; i < 4; ++i) {
    RECT r{(i % 2) * kW / 2, (i / 2) * kH / 2, (i % 2 + 1) * kW / 2, (i / 2 + 1) * kH / 2};
    HBRUSH b = CreateSolidBrush(colors[i]);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  EndPaint(h, &ps);
  return 0;
}

// The X server's screen as RGB bytes, through import.
std::vector<uint8_t> ReadScreen() {
  int status = 0;
  std::string raw = RunCommand("import -silent -window root -depth 8 rgb:- 2>/dev/null", &status);
  if (status != 0 || raw.size() != size_t(kScreenW) * kScreenH * 3) return {};
  return std::vector<uint8_t>(raw.begin(), raw.end());
}

uint32_t At(const std::vector<uint8_t>& rgb, int x, int y) {
  const size_t i = (size_t(y) * kScreenW + size_t(x)) * 3;
  return (uint32_t(rgb[i]) << 16) | (uint32_t(rgb[i + 1]) << 8) | rgb[i + 2];
}

// Runs one test of this program again under xvfb-run (the child sees
// DUPLEXION_XVFB_CHILD); true in the child, which goes on with the test.
bool InXvfbChild(const std::string& test) {
  if (std::getenv("DUPLEXION_XVFB_CHILD")) return true;
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // What libX11, libSDL2 and libdbus keep until exit is theirs, not a leak of ours.
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string lsanOptions =
      lsan ? std::string(lsan) : std::string("suppressions=") + DUPLEXION_LSAN_SUPP + ":print_suppressions=0";
  const std::string cmd = "LSAN_OPTIONS='" + lsanOptions + "' DUPLEXION_XVFB_CHILD=1 " +
                          testsupport::XvfbRun(kScreenW, kScreenH) + "'" + self + "' --gtest_filter=SdlDisplay." +
                          test + " 2>&1";
  int status = 0;
  const std::string out = RunCommand(cmd, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << "the test under Xvfb did not run:\n" << out;
  return false;
}

#define RUN_UNDER_XVFB(test)                                                                            \
  do {                                                                                                  \
    if (!std::getenv("DUPLEXION_XVFB_CHILD")) {                                                         \
      if (!Have("xvfb-run"))                                                                            \
        GTEST_SKIP() << "xvfb-run is not installed (package xvfb): the SDL display is not tested";      \
      if (!Have("import"))                                                                              \
        GTEST_SKIP() << "import is not installed (package imagemagick): cannot read the X server back"; \
    }                                                                                                   \
    if (!InXvfbChild(test)) return;                                                                     \
  } while (0)

TEST(SdlDisplay, PixelsReadBackFromTheXServerEqualWhatWasPainted) {
  RUN_UNDER_XVFB("PixelsReadBackFromTheXServerEqualWhatWasPainted");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";

  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbTest", QuadrantProc, error);
  ASSERT_TRUE(sdl) << error;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenW);

  HWND w = CreateWindowEx(WS_EX_TOPMOST, "SdlXvfbTest", "", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr,
                          nullptr, nullptr);
  ASSERT_NE(w, nullptr);

  const uint32_t expected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xC86432};
  const POINT probes[4] = {{kX + kW / 4, kY + kH / 4},
                           {kX + 3 * kW / 4, kY + kH / 4},
                           {kX + kW / 4, kY + 3 * kH / 4},
                           {kX + 3 * kW / 4, kY + 3 * kH / 4}};
  std::vector<uint8_t> screen;
  bool match = false;
  // The X server takes the window and its pixels asynchronously: look again
  // while the loop runs, within a generous bound that only guards a hang.
  for (int attempt = 0; attempt < 100 && !match; ++attempt) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    FlushDisplay();
    screen = ReadScreen();
    match = !screen.empty();
    for (int i = 0; match && i < 4; ++i) match = At(screen, probes[i].X, probes[i].Y) == expected[i];
    if (!match) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(screen.empty()) << "import could not read the screen";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(screen, probes[i].X, probes[i].Y), expected[i]) << "quadrant " << i;
  EXPECT_NE(At(screen, kX + kW + 5, kY + 5), expected[1]) << "nothing outside the window";

  DestroyWindow(w);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

// The messages waiting, keys translated to characters as the program's loop
// does, and what they drew put on the screen.
void PumpTranslated() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  FlushDisplay();
}

// Whether the window came onto the screen within two seconds, its messages
// handled meanwhile.
bool ShownWithKeysPumped(display::SdlBackend& sdl, HWND top) {
  for (int attempt = 0; attempt < 100 && !sdl.ShownOnScreen(top); ++attempt) {
    PumpTranslated();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return sdl.ShownOnScreen(top);
}

LRESULT SolidProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m != WM_PAINT) return DefWindowProc(h, m, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT r;
  GetClientRect(h, &r);
  HBRUSH b = CreateSolidBrush(RGB(20, 160, 90));
  FillRect(dc, &r, b);
  DeleteObject(b);
  EndPaint(h, &ps);
  return 0;
}

// A frameless window maximized over the screen goes full screen on the X
// server: its colour reaches every corner.
TEST(SdlDisplay, AFramelessMaximizedWindowCoversTheXScreen) {
  RUN_UNDER_XVFB("AFramelessMaximizedWindowCoversTheXScreen");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbSolid", SolidProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND w =
      CreateWindowEx(0, "SdlXvfbSolid", "", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  NativeWindowState st;
  ASSERT_TRUE(GetNativeWindowState(w, st));
  EXPECT_TRUE(st.FullScreen);
  const uint32_t green = 0x14A05A;
  const POINT corners[] = {{1, 1}, {kScreenW - 2, 1}, {1, kScreenH - 2}, {kScreenW - 2, kScreenH - 2}};
  std::vector<uint8_t> screen;
  bool match = false;
  for (int attempt = 0; attempt < 100 && !match; ++attempt) {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    FlushDisplay();
    screen = ReadScreen();
    match = !screen.empty();
    for (const POINT& p : corners) match = match && At(screen, p.X, p.Y) == green;
    if (!match) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(screen.empty()) << "import could not read the screen";
  for (const POINT& p : corners) EXPECT_EQ(At(screen, p.X, p.Y), green) << p.X << "," << p.Y;
  DestroyWindow(w);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

LRESULT MenuOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l);
std::function<void(HWND)> g_menuIdle;
LRESULT MenuOwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ENTERIDLE && g_menuIdle) {
    auto f = std::move(g_menuIdle);
    g_menuIdle = nullptr;
    f(HWND(l));
    return 0;
  }
  return SolidProc(h, m, w, l);
}

// Keys typed by xdotool through the XTEST extension, as a keyboard types
// them: every key of a word arrives before the loop looks (the program was
// busy), so Shift, T and T's text come in one batch. Each press types one
// character into the edit control, on a US and on a German layout, dead keys
// and AltGr included.
TEST(SdlDisplay, EachKeyTypedOnTheXServerTypesOneCharacter) {
  RUN_UNDER_XVFB("EachKeyTypedOnTheXServerTypesOneCharacter");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  for (const char* tool : {"xdotool", "setxkbmap"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed: no keys can be typed on the X server";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbKeys", SolidProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND top = CreateWindowEx(0, "SdlXvfbKeys", "KeysOnXvfb", WS_POPUP | WS_VISIBLE, 20, 20, 240, 60, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 220, 24, top, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  const auto text = [edit] {
    char buf[64] = {};
    GetWindowText(edit, buf, sizeof buf);
    return std::string(buf);
  };
  // Without a window manager the X server gives the keys to the window under the pointer.
  ASSERT_TRUE(ShownWithKeysPumped(*sdl, top));
  RunCommand("xdotool mousemove 120 50 && xdotool search --name KeysOnXvfb windowfocus --sync 2>/dev/null", nullptr);
  PumpTranslated();
  struct Row {
    const char* layout;
    const char* xdotool;  // the arguments of one xdotool call
    const char* typed;
  } rows[] = {
      {"us", "type 'Test'", "Test"},
      {"de", "type 'Test/7'", "Test/7"},
      {"de", "key --delay 20 dead_acute e shift+dead_grave a", "\u00E9\u00E0"},
      {"de", "key --delay 20 ISO_Level3_Shift+q ISO_Level3_Shift+ssharp", "@\\"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.layout) + ": " + r.xdotool);
    int status = 0;
    RunCommand(std::string("setxkbmap ") + r.layout, &status);
    ASSERT_EQ(status, 0);
    SetWindowText(edit, "");
    SetFocus(edit);
    PumpTranslated();
    // The loop does not look while xdotool types: the keys come as one batch.
    RunCommand(std::string("xdotool ") + r.xdotool, &status);
    ASSERT_EQ(status, 0);
    // The X server hands the keys over asynchronously: look again while the
    // loop runs; the bound only guards a hang. A character too many stays.
    std::string got;
    for (int attempt = 0; attempt < 250 && got != r.typed; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PumpTranslated();
      got = text();
    }
    PumpTranslated();
    EXPECT_EQ(text(), r.typed);
  }
  RunCommand("setxkbmap us", nullptr);
  DestroyWindow(top);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

// The virtual keys that reached the window, in order.
std::vector<UINT> g_keysDown;
LRESULT KeyLogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_KEYDOWN) g_keysDown.push_back(UINT(w));
  return SolidProc(h, m, w, l);
}

// The number pad's keys pressed by their key codes, as a hand presses them,
// with NumLock off and on: SDL gives the same scan code and key code either
// way; off, the keys are Home, End, the arrows, Page Down and Delete, on, the
// digits and the decimal point. A new X server starts with NumLock off. A
// tool that types the pad's digit keysyms holds NumLock down for them, which
// SDL's own NumLock state takes for a turn: the X server's state decides.
TEST(SdlDisplay, TheNumberPadFollowsNumLockOnTheXServer) {
  RUN_UNDER_XVFB("TheNumberPadFollowsNumLockOnTheXServer");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed: no keys can be pressed on the X server";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbPad", KeyLogProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND top = CreateWindowEx(0, "SdlXvfbPad", "PadOnXvfb", WS_POPUP | WS_VISIBLE, 20, 20, 240, 60, nullptr, nullptr,
                            nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(ShownWithKeysPumped(*sdl, top));
  RunCommand("xdotool mousemove 120 50 && xdotool search --name PadOnXvfb windowfocus --sync 2>/dev/null", nullptr);
  SetFocus(top);
  PumpTranslated();
  // X key codes (evdev + 8) of the pad's 7, 1, 4, 3, . and of NumLock.
  const char* const pad = "79 87 83 89 91";
  struct Row {
    std::string xdotool;
    std::vector<UINT> keys;
  } rows[] = {
      {pad, {VK_HOME, VK_END, VK_LEFT, VK_NEXT, VK_DELETE}},
      {std::string("77 ") + pad, {VK_NUMLOCK, VK_NUMPAD7, VK_NUMPAD1, VK_NUMPAD4, VK_NUMPAD3, VK_DECIMAL}},
      {std::string("77 ") + pad, {VK_NUMLOCK, VK_HOME, VK_END, VK_LEFT, VK_NEXT, VK_DELETE}},
      // With NumLock off xdotool presses the keys as they are for these...
      {"KP_Home KP_Left KP_Next KP_Delete", {VK_HOME, VK_LEFT, VK_NEXT, VK_DELETE}},
      // ... and holds NumLock down for the digits, which leaves it on or off.
      {"KP_7 KP_6 KP_5 KP_1 KP_Decimal", {VK_NUMPAD7, VK_NUMPAD6, VK_NUMPAD5, VK_NUMPAD1, VK_DECIMAL}},
      {"KP_7 KP_6 KP_5 KP_1 KP_Decimal", {VK_NUMPAD7, VK_NUMPAD6, VK_NUMPAD5, VK_NUMPAD1, VK_DECIMAL}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.xdotool);
    g_keysDown.clear();
    int status = 0;
    RunCommand("xdotool key --delay 20 " + r.xdotool, &status);
    ASSERT_EQ(status, 0);
    // The NumLock key that xdotool holds for a keysym is no key of the row's.
    std::vector<UINT> want = r.keys, got;
    std::erase(want, UINT(VK_NUMLOCK));
    for (int attempt = 0; attempt < 250 && got.size() < want.size(); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PumpTranslated();
      got = g_keysDown;
      std::erase(got, UINT(VK_NUMLOCK));
    }
    PumpTranslated();
    got = g_keysDown;
    std::erase(got, UINT(VK_NUMLOCK));
    EXPECT_EQ(got, want);
  }
  DestroyWindow(top);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

// The popup menu's window on a real X server: the hot row in the highlight
// colour where the menu says the item is. The screen is kept as a PNG in the
// working folder (under ctest, the test program's build folder) for a person
// to look at: the temporary directory keeps nothing of the tests.
TEST(SdlDisplay, APopupMenuShowsItsHotRowOnTheXScreen) {
  RUN_UNDER_XVFB("APopupMenuShowsItsHotRowOnTheXScreen");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbMenuOwner", MenuOwnerProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND owner = CreateWindowEx(0, "SdlXvfbMenuOwner", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 150, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HMENU menu = CreatePopupMenu();
  const char* texts[] = {"&Open", "&Copy\tCtrl+C", "&Delete"};
  for (UINT i = 0; i < 3; ++i) {
    MENUITEMINFO mi;
    mi.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE;
    mi.wID = i + 1;
    mi.fState = i == 2 ? MFS_GRAYED : MFS_ENABLED;
    mi.dwTypeData = const_cast<char*>(texts[i]);
    InsertMenuItem(menu, i, TRUE, &mi);
  }
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  const uint32_t highlight = (uint32_t(GetRValue(hl)) << 16) | (uint32_t(GetGValue(hl)) << 8) | GetBValue(hl);
  POINT probe{};
  bool match = false;
  g_menuIdle = [&](HWND) {
    RECT r{};
    ASSERT_TRUE(GetMenuItemRect(nullptr, menu, 1, &r));
    probe = {r.Left + 4, (r.Top + r.Bottom) / 2};
    for (int attempt = 0; attempt < 100 && !match; ++attempt) {
      FlushDisplay();
      const std::vector<uint8_t> screen = ReadScreen();
      match = !screen.empty() && At(screen, probe.X, probe.Y) == highlight;
      if (!match) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string png = (std::filesystem::current_path() / "duplexion-popup-menu.png").string();
    RunCommand("import -silent -window root '" + png + "' 2>/dev/null", nullptr);
    std::printf("popup menu screenshot: %s\n", png.c_str());
    EndMenu();
  };
  // Down makes the first item hot, Down again the second.
  for (int i = 0; i < 2; ++i) {
    KeyMapping k;
    KeyFromVirtualKey(VK_DOWN, k);
    InputKey(k.Vk, k.Scan, k.Extended, true);
    InputKey(k.Vk, k.Scan, k.Extended, false);
  }
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 40, 30, owner, nullptr), 0);
  EXPECT_TRUE(match) << "the hot row is not in the highlight colour at " << probe.X << "," << probe.Y;
  DestroyMenu(menu);
  DestroyWindow(owner);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

constexpr int kBadWindow = 3;

// Whether the window reached the screen within a few seconds, the backend's
// own loop waiting for the server meanwhile.
bool WaitShown(display::SdlBackend& sdl, HWND h) {
  for (int attempt = 0; attempt < 100 && !sdl.ShownOnScreen(h); ++attempt) {
    FlushDisplay();
    sdl.WaitEvents(50);
  }
  return sdl.ShownOnScreen(h);
}

std::optional<display::XProtocolError> ErrorFor(unsigned long resource) {
  const std::vector<display::XProtocolError> all = display::XProtocolErrors();
  const auto it =
      std::find_if(all.begin(), all.end(), [&](const display::XProtocolError& e) { return e.ResourceId == resource; });
  return it == all.end() ? std::nullopt : std::optional(*it);
}

// Xlib's own handler would end the program on the first protocol error. A
// native window that another client destroyed while the backend holds it:
// the requests for it fail, which is news and told on stderr; the error is
// recorded and the program goes on talking to the server.
TEST(SdlDisplay, RequestsForAWindowDestroyedElsewhereAreRecordedAndTheProgramGoesOn) {
  RUN_UNDER_XVFB("RequestsForAWindowDestroyedElsewhereAreRecordedAndTheProgramGoesOn");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  if (!Have("xdotool")) GTEST_SKIP() << "xdotool is not installed: no client can destroy the window";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbGone", SolidProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND w = CreateWindowEx(0, "SdlXvfbGone", "DestroyedElsewhere", WS_POPUP, kX, kY, kW, kH, nullptr, nullptr, nullptr,
                          nullptr);
  ASSERT_NE(w, nullptr);
  FlushDisplay();
  int status = 0;
  const std::string id = RunCommand("xdotool search --name DestroyedElsewhere", &status);
  ASSERT_EQ(status, 0) << id;
  const unsigned long native = std::stoul(id);
  RunCommand("xdotool windowclose " + std::to_string(native), &status);
  ASSERT_EQ(status, 0);

  SetWindowText(w, "Renamed");
  FlushDisplay();
  // The server answers asynchronously; the bound only guards a hang.
  for (int attempt = 0; attempt < 200 && !ErrorFor(native); ++attempt) sdl->WaitEvents(50);
  const std::optional<display::XProtocolError> e = ErrorFor(native);
  ASSERT_TRUE(e) << "no error recorded for window " << native;
  EXPECT_EQ(e->ErrorCode, kBadWindow);
  EXPECT_TRUE(e->Told) << "a window the backend holds went: news";

  HWND next =
      CreateWindowEx(0, "SdlXvfbGone", "", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(WaitShown(*sdl, next));
  // SDL, destroying a window that another client destroyed, may wait for
  // ever on an event about it: the child ends with the window and the
  // backend still in place.
  (void)sdl.release();
}

// While a window is open the loop waits on the X connection itself; Wake,
// from another thread, still ends the wait, also when it came first.
TEST(SdlDisplay, WakeFromAnotherThreadEndsAWaitOnTheXServer) {
  RUN_UNDER_XVFB("WakeFromAnotherThreadEndsAWaitOnTheXServer");
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set";
  std::string error;
  std::unique_ptr<display::SdlBackend> sdl = StartSdl("SdlXvfbWake", SolidProc, error);
  ASSERT_TRUE(sdl) << error;
  HWND w =
      CreateWindowEx(0, "SdlXvfbWake", "", WS_POPUP | WS_VISIBLE, kX, kY, kW, kH, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(WaitShown(*sdl, w));
  // A minute is what a lost wake costs here; the limit below only tells it apart.
  constexpr int kWaitMs = 60000;
  for (bool wakeFirst : {true, false}) {
    SCOPED_TRACE(wakeFirst ? "woken before the wait" : "woken during the wait");
    sdl->WaitEvents(0);
    std::thread waker([&] {
      if (!wakeFirst) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      sdl->Wake();
    });
    if (wakeFirst) waker.join();
    const auto start = std::chrono::steady_clock::now();
    sdl->WaitEvents(kWaitMs);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waker.joinable()) waker.join();
    EXPECT_LT(waited, std::chrono::milliseconds(kWaitMs / 2));
  }
  DestroyWindow(w);
  FlushDisplay();
  SetDisplayBackend(nullptr);
  sdl.reset();
}

}  // namespace
