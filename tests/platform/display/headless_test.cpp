// The headless backend and the start-up choice of backend.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/surfaceaccess.h"
#include "tests/platform/display/paint_solid.h"

namespace {

using namespace win;

TEST(ChooseBackend, FollowsTheEnvironment) {
  struct Row {
    const char* Requested;
    const char* X11;
    const char* Wayland;
    const char* Expected;
    bool Note;
  };
  const Row rows[] = {
      {"headless", ":0", nullptr, "headless", false}, {"sdl", nullptr, nullptr, "sdl", false},
      {nullptr, ":1", nullptr, "sdl", false},         {nullptr, nullptr, "wayland-0", "sdl", false},
      {nullptr, nullptr, nullptr, "headless", true},  {"", "", "", "headless", true},
      {"vulkan", ":0", nullptr, "", true},
  };
  for (const Row& r : rows) {
    std::string note;
    EXPECT_EQ(display::ChooseBackendName(r.Requested, r.X11, r.Wayland, &note), r.Expected)
        << (r.Requested ? r.Requested : "(unset)");
    EXPECT_EQ(!note.empty(), r.Note);
  }
}

// The library never picks a backend itself: without the program's choice the
// start raises, naming the calls that choose; with one it uses it, whatever
// the environment asks for.
TEST(ChooseBackend, TheProgramChoosesAndNothingIsPickedForIt) {
  display::ClearDisplayChoice();
  EXPECT_FALSE(display::DisplayChosen());
  try {
    display::InitDisplay();
    ADD_FAILURE() << "started without a choice";
  } catch (const EInvalidOperation& e) {
    EXPECT_NE(std::string(e.Message()).find("UseHeadlessDisplay"), std::string::npos) << e.Message();
  }
  EXPECT_EQ(GetDisplayBackend(), nullptr);

  int made = 0;
  display::UseScreenDisplay([&made](std::string* error) -> std::unique_ptr<DisplayBackend> {
    ++made;
    *error = "no screen here";
    return nullptr;
  });
  setenv("DUPLEXION_DISPLAY", "sdl", 1);
  EXPECT_NE(dynamic_cast<display::HeadlessBackend*>(display::InitDisplay()), nullptr) << "a failed screen falls back";
  EXPECT_EQ(made, 1);
  display::UseHeadlessDisplay();
  EXPECT_NE(dynamic_cast<display::HeadlessBackend*>(display::InitDisplay()), nullptr);
  EXPECT_EQ(made, 1) << "the headless choice ignores the environment";
  unsetenv("DUPLEXION_DISPLAY");
  display::ShutdownDisplay();
}

std::vector<std::pair<HWND, MSG>> g_log;
std::map<HWND, COLORREF> g_paint;

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  MSG rec;
  rec.message = m;
  rec.wParam = w;
  rec.lParam = l;
  g_log.push_back({h, rec});
  if (m == WM_PAINT && g_paint.count(h)) {
    PaintClientSolid(h, g_paint[h]);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

class HeadlessTest : public ::testing::Test {
protected:
  void SetUp() override {
    display::UseHeadlessDisplay();
    backend_ = dynamic_cast<display::HeadlessBackend*>(display::InitDisplay());
    ASSERT_NE(backend_, nullptr);
    static bool registered = false;
    if (!registered) {
      WNDCLASSEX wc;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "HeadlessTest";
      wc.hCursor = LoadCursor(nullptr, IDC_HAND);
      ASSERT_NE(RegisterClassEx(&wc), 0);
      registered = true;
    }
    g_log.clear();
    g_paint.clear();
  }
  void TearDown() override {
    for (HWND h : made_)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
    display::ShutdownDisplay();
    unsetenv("DUPLEXION_DISPLAY");
  }
  HWND Make(DWORD style, RECT r, COLORREF paint, DWORD ex = 0) {
    HWND h = CreateWindowEx(ex, "HeadlessTest", "Duplexion", style, r.Left, r.Top, r.Width(), r.Height(), nullptr,
                            nullptr, nullptr, nullptr);
    if (h) {
      made_.push_back(h);
      g_paint[h] = paint;
      InvalidateRect(h, nullptr, TRUE);
    }
    return h;
  }
  // The loop as the application runs it; it hands the results to the backend when idle.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static std::vector<UINT> Received(HWND h, UINT m) {
    std::vector<UINT> out;
    for (auto& [hw, rec] : g_log)
      if (hw == h && rec.message == m) out.push_back(UINT(rec.wParam));
    return out;
  }

  display::HeadlessBackend* backend_ = nullptr;
  std::vector<HWND> made_;
};

TEST_F(HeadlessTest, NativeWindowsShowWhatTheWindowSystemAsks) {
  HWND framed = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 300, 250}, RGB(255, 0, 0));
  HWND popup = Make(WS_POPUP | WS_VISIBLE, {400, 50, 450, 80}, RGB(0, 0, 255), WS_EX_NOACTIVATE | WS_EX_TOPMOST);
  Pump();
  auto f = backend_->Native(framed);
  auto p = backend_->Native(popup);
  ASSERT_TRUE(f && p);
  RECT client;
  GetClientRect(framed, &client);
  POINT o{0, 0};
  ClientToScreen(framed, &o);
  EXPECT_TRUE(f->Decorated);
  EXPECT_EQ(f->Bounds, RECT(o.X, o.Y, o.X + client.Right, o.Y + client.Bottom)) << "the native frame replaces ours";
  EXPECT_EQ(f->Title, "Duplexion");
  EXPECT_FALSE(p->Decorated);
  EXPECT_TRUE(p->Popup && p->Topmost && p->NoActivate);
  EXPECT_EQ(p->Bounds, RECT(400, 50, 450, 80));
  EXPECT_GT(backend_->PresentCount(framed), 0);
  SurfacePixels screen = backend_->Screen();
  EXPECT_EQ(screen.At(o.X + 5, o.Y + 5), 0xFF0000u);
  EXPECT_EQ(screen.At(420, 60), 0x0000FFu);
  EXPECT_EQ(screen.At(10, 10), 0u);
  EXPECT_EQ(backend_->LastActivated(), framed);
}

TEST_F(HeadlessTest, AUserMoveOrResizeOfTheNativeWindowMovesTheWindow) {
  HWND framed = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 300, 250}, RGB(255, 0, 0));
  Pump();
  RECT before;
  GetWindowRect(framed, &before);
  POINT o{0, 0};
  ClientToScreen(framed, &o);
  g_log.clear();
  backend_->MoveWindow(framed, o.X + 30, o.Y + 40);  // the content's new origin
  Pump();
  RECT after;
  GetWindowRect(framed, &after);
  EXPECT_EQ(after.Left, before.Left + 30);
  EXPECT_EQ(after.Top, before.Top + 40);
  EXPECT_EQ(after.Width(), before.Width());
  EXPECT_EQ(Received(framed, WM_MOVE).size(), 1u);
  backend_->ResizeWindow(framed, 320, 200);
  Pump();
  RECT client;
  GetClientRect(framed, &client);
  EXPECT_EQ(client, RECT(0, 0, 320, 200));
  EXPECT_EQ(backend_->Native(framed)->Bounds.Width(), 320);
  backend_->CloseWindow(framed);
  Pump();
  EXPECT_FALSE(IsWindow(framed)) << "closing goes through WM_SYSCOMMAND and WM_CLOSE to DestroyWindow";
  EXPECT_FALSE(backend_->Native(framed));
}

TEST_F(HeadlessTest, InjectedInputReachesTheWindows) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {200, 200, 300, 300}, RGB(0, 255, 0));
  Pump();
  backend_->Click(250, 260);
  backend_->Type("Hi!");
  Pump();
  std::vector<UINT> chars = Received(w, WM_CHAR);
  EXPECT_EQ(chars, (std::vector<UINT>{'H', 'i', '!'}));
  bool clicked = false;
  for (auto& [h, rec] : g_log)
    if (h == w && rec.message == WM_LBUTTONDOWN) clicked = MAKEPOINT(rec.lParam) == POINT(50, 60);
  EXPECT_TRUE(clicked);
  EXPECT_EQ(backend_->CursorId(), 32649) << "the class cursor was set over the client area";
}

// Keys as a desktop delivers them, several in one batch: each press types its
// character once, into an edit control as anywhere.
TEST_F(HeadlessTest, EachKeyOfANativeBatchTypesOneCharacter) {
  using E = display::HeadlessBackend::NativeKeyEvent;
  constexpr uint32_t kShift = 0xE1, kAltGr = 0xE6, kA = 0x04, kE = 0x08, kQ = 0x14, kS = 0x16, kT = 0x17,
                     kSeven = 0x24, kAcute = 0x2E;
  const auto press = [](uint32_t usage, char32_t ch = 0) { return E{E::Press, usage, ch, {}}; };
  const auto release = [](uint32_t usage) { return E{E::Release, usage, 0, {}}; };
  const auto text = [](const char* t) { return E{E::Text, 0, 0, t}; };
  const auto altGr = [](bool down) { return E{down ? E::Press : E::Release, kAltGr, 0, {}, true}; };
  struct Row {
    const char* name;
    std::vector<E> batch;
    const char* typed;
  } rows[] = {
      // Shift, T and T's text come together: the text is T's, not Shift's.
      {"a capital after Shift",
       {press(kShift), press(kT, 't'), text("T"), release(kShift), release(kT), press(kE, 'e'), text("e"),
        release(kE), press(kS, 's'), text("s"), release(kS), press(kT, 't'), text("t"), release(kT)},
       "Test"},
      {"a German slash (Shift and 7)", {press(kShift), press(kSeven, '7'), text("/"), release(kSeven), release(kShift)},
       "/"},
      // AltGr is no Alt: what it types is text, not a menu command.
      {"AltGr and Q on a German layout",
       {altGr(true), press(kQ, 'q'), text("@"), release(kQ), altGr(false), press(kShift), press(kE, 'e'), text("E"),
        release(kE), release(kShift)},
       "@E"},
      // A dead key types nothing by itself; the next key types the composed character.
      {"a dead acute, then e", {press(kAcute, U'\u00B4'), release(kAcute), press(kE, 'e'), text("\u00E9"), release(kE)},
       "\u00E9"},
      // An input method hands the text over after the key is up.
      {"text after the release", {press(kA, 'a'), release(kA), text("a")}, "a"},
  };
  HWND top = Make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 200}, RGB(200, 200, 200));
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 10, 10, 280, 24, top, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SetWindowText(edit, "");
    SetFocus(edit);
    Pump();
    backend_->NativeKeys(r.batch);
    Pump();
    char got[64] = {};
    GetWindowText(edit, got, sizeof got);
    EXPECT_EQ(std::string(got), r.typed);
  }
}

// The number pad follows NumLock as the desktop reports it with each key:
// off, its keys are the cursor and editing keys with the pad's own scan codes
// (not extended, unlike the cursor block's); on, they are the digits, which
// type. Its +, - and Enter do not change. A key that went down before NumLock
// turned lets go of what it went down as.
TEST_F(HeadlessTest, TheNumberPadFollowsNumLock) {
  using E = display::HeadlessBackend::NativeKeyEvent;
  HWND w = Make(WS_POPUP | WS_VISIBLE, {200, 200, 300, 300}, RGB(0, 255, 0));
  SetFocus(w);
  Pump();
  struct Row {
    uint32_t usage;
    bool numLock;
    const char* typed;  // the text the desktop sends after the press; empty for none
    UINT vk;
    UINT scan;
    bool extended;
    std::vector<UINT> chars;
  } rows[] = {
      {0x5F, false, "", VK_HOME, 0x47, false, {}},
      {0x59, false, "", VK_END, 0x4F, false, {}},
      {0x5C, false, "", VK_LEFT, 0x4B, false, {}},
      {0x5E, false, "", VK_RIGHT, 0x4D, false, {}},
      {0x60, false, "", VK_UP, 0x48, false, {}},
      {0x5A, false, "", VK_DOWN, 0x50, false, {}},
      {0x61, false, "", VK_PRIOR, 0x49, false, {}},
      {0x5B, false, "", VK_NEXT, 0x51, false, {}},
      {0x5D, false, "", VK_CLEAR, 0x4C, false, {}},
      {0x62, false, "", VK_INSERT, 0x52, false, {}},
      {0x63, false, "", VK_DELETE, 0x53, false, {}},
      {0x5F, true, "7", VK_NUMPAD7, 0x47, false, {'7'}},
      {0x59, true, "1", VK_NUMPAD1, 0x4F, false, {'1'}},
      {0x62, true, "0", VK_NUMPAD0, 0x52, false, {'0'}},
      {0x63, true, ".", VK_DECIMAL, 0x53, false, {'.'}},
      {0x57, false, "+", VK_ADD, 0x4E, false, {'+'}},
      {0x56, false, "-", VK_SUBTRACT, 0x4A, false, {'-'}},
      {0x58, false, "", VK_RETURN, 0x1C, true, {'\r'}},
      // The cursor block's keys are not the pad's, whatever NumLock says.
      {0x4A, true, "", VK_HOME, 0x47, true, {}},
      {0x4C, true, "", VK_DELETE, 0x53, true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.usage) + (r.numLock ? " with NumLock" : " without NumLock"));
    backend_->SetNumLock(r.numLock);
    std::vector<E> batch = {E{E::Press, r.usage, 0, {}}};
    if (*r.typed) batch.push_back(E{E::Text, 0, 0, r.typed});
    batch.push_back(E{E::Release, r.usage, 0, {}});
    g_log.clear();
    backend_->NativeKeys(batch);
    Pump();
    const std::vector<UINT> downs = Received(w, WM_KEYDOWN), ups = Received(w, WM_KEYUP);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0], r.vk);
    EXPECT_EQ(ups, std::vector<UINT>{r.vk});
    for (auto& [h, rec] : g_log)
      if (h == w && rec.message == WM_KEYDOWN) {
        EXPECT_EQ((rec.lParam >> 16) & 0xFF, LPARAM(r.scan));
        EXPECT_EQ(((rec.lParam >> 24) & 1) != 0, r.extended);
      }
    EXPECT_EQ(Received(w, WM_CHAR), r.chars);
  }

  // Down as Home, NumLock turned on (its own key), up: Home goes up, not 7.
  constexpr uint32_t kPad7 = 0x5F, kNumLock = 0x53;
  backend_->SetNumLock(false);
  g_log.clear();
  backend_->NativeKeys({E{E::Press, kPad7, 0, {}}, E{E::Press, kNumLock, 0, {}}, E{E::Release, kNumLock, 0, {}},
                        E{E::Release, kPad7, 0, {}}});
  Pump();
  EXPECT_TRUE(backend_->NumLock());
  EXPECT_EQ(Received(w, WM_KEYUP), (std::vector<UINT>{VK_NUMLOCK, VK_HOME}));
  EXPECT_FALSE(GetAsyncKeyState(VK_HOME) & 0x8000);
  EXPECT_FALSE(GetAsyncKeyState(VK_NUMPAD7) & 0x8000);
  // The next press is a digit.
  g_log.clear();
  backend_->NativeKeys({E{E::Press, kPad7, 0, {}}, E{E::Text, 0, 0, "7"}, E{E::Release, kPad7, 0, {}}});
  Pump();
  EXPECT_EQ(Received(w, WM_KEYDOWN), std::vector<UINT>{VK_NUMPAD7});
}

// Where a character sits follows the layout the display reports, and the
// US layout while it reports none.
TEST_F(HeadlessTest, VkKeyScanFindsCharactersOnTheActiveLayout) {
  const std::vector<LayoutKey> german = {{'0', U'0', U'='}, {VK_OEM_PLUS, U'+', U'*'}, {VK_OEM_2, U'#', U'\''}};
  constexpr SHORT kShift = 0x100;
  struct Row {
    const char* layout;
    char16_t ch;
    SHORT scan;
  } rows[] = {
      {"us", u'+', SHORT(kShift | VK_OEM_PLUS)},
      {"us", u'=', SHORT(VK_OEM_PLUS)},
      {"us", u'*', SHORT(kShift | '8')},
      {"de", u'+', SHORT(VK_OEM_PLUS)},
      {"de", u'*', SHORT(kShift | VK_OEM_PLUS)},
      {"de", u'=', SHORT(kShift | '0')},
      {"de", u'\'', SHORT(kShift | VK_OEM_2)},
      {"de", u'@', -1},
      // Letters and digits keep their own keys on every layout.
      {"de", u'z', SHORT('Z')},
      {"de", u'7', SHORT('7')},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.layout) + " " + char(r.ch));
    backend_->SetLayoutKeys(std::string(r.layout) == "de" ? german : std::vector<LayoutKey>{});
    EXPECT_EQ(VkKeyScan(r.ch), r.scan);
  }
}

// The failure is injected for one call: the message waiting in the queue
// stays there for the call after it.
TEST_F(HeadlessTest, AnInjectedGetMessageFailureHitsOneCall) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {200, 200, 300, 300}, RGB(0, 255, 0));
  Pump();
  PostMessage(w, WM_USER + 7, 3, 0);
  backend_->FailNextGetMessage();
  MSG m{};
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), -1);
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER + 7);
  EXPECT_EQ(m.wParam, 3u);
}

// A top-level window's surface starts as zero pixels (black) that nothing
// cleared, and a large one lies on a huge-page boundary, where the system
// may back it with huge pages: its first paint touches it whole.
TEST_F(HeadlessTest, ASurfaceStartsBlackAndALargeOneLiesOnAHugePageBoundary) {
  struct Case {
    RECT Bounds;
    bool Large;  // a megabyte or more of pixels
  };
  for (const Case& c : {Case{{10, 10, 310, 210}, false}, Case{{20, 10, 982, 686}, true},
                       Case{{0, 0, 1800, 1200}, true}}) {
    SCOPED_TRACE(c.Bounds.Width());
    // A class without a background brush and no paint of its own: nothing draws on the surface.
    HWND bare = Make(WS_POPUP | WS_VISIBLE, c.Bounds, RGB(0, 0, 0), WS_EX_NOACTIVATE);
    g_paint.erase(bare);
    HWND painted = Make(WS_POPUP | WS_VISIBLE, c.Bounds, RGB(0, 200, 0), WS_EX_NOACTIVATE);
    Pump();
    for (HWND h : {bare, painted}) {
      const std::vector<display::HeadlessBackend::PresentRecord> presents = backend_->Presents(h);
      ASSERT_FALSE(presents.empty());
      if (c.Large)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(presents.back().Bits) % (uintptr_t(2) << 20), 0u);
      // The display's full repaint (after a native resize) reads the surface itself, not a copy.
      const void* lent = nullptr;
      EXPECT_TRUE(WithWindowSurface(h, [&](const Surface& s) { lent = s.Bits; }));
      EXPECT_EQ(lent, presents.back().Bits);
      SurfacePixels px;
      ASSERT_TRUE(backend_->Snapshot(h, px));
      ASSERT_EQ(px.Width, c.Bounds.Width());
      ASSERT_EQ(px.Height, c.Bounds.Height());
      const uint32_t want = h == bare ? 0u : 0x00C800u;
      size_t wrong = 0;
      for (int32_t y = 0; y < px.Height; ++y)
        for (int32_t x = 0; x < px.Width; ++x) wrong += px.At(x, y) != want;
      EXPECT_EQ(wrong, 0u) << (h == bare ? "the bare window" : "the painted window");
    }
  }
  // A hidden window never drawn lends zero pixels of its size.
  HWND hidden = Make(WS_POPUP, {0, 0, 40, 30}, RGB(0, 0, 0));
  g_paint.erase(hidden);
  Pump();
  int32_t w = 0, h = 0;
  uint32_t nonZero = 0;
  EXPECT_TRUE(WithWindowSurface(hidden, [&](const Surface& s) {
    w = s.Width;
    h = s.Height;
    for (int32_t y = 0; y < s.Height; ++y)
      for (int32_t x = 0; x < s.Width; ++x) nonZero += ReadRaw(s, x, y) != 0;
  }));
  EXPECT_EQ(w, 40);
  EXPECT_EQ(h, 30);
  EXPECT_EQ(nonZero, 0u);
  EXPECT_FALSE(WithWindowSurface(nullptr, [](const Surface&) {}));
}

TEST_F(HeadlessTest, AFramelessWindowOverTheWholeScreenGoesFullScreen) {
  const SIZE s = backend_->ScreenSize();
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100}, RGB(0, 0, 0));
  Pump();
  EXPECT_FALSE(backend_->Native(w)->FullScreen);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  Pump();
  EXPECT_TRUE(backend_->Native(w)->FullScreen);
  EXPECT_EQ(backend_->Native(w)->Bounds, RECT(0, 0, s.cx, s.cy));
  ShowWindow(w, SW_RESTORE);
  Pump();
  EXPECT_FALSE(backend_->Native(w)->FullScreen);
}

// Two monitors side by side: a window maximizes onto the one that holds it,
// and a frameless one then covers that monitor and goes full screen there.
TEST_F(HeadlessTest, AMaximizedWindowTakesTheMonitorThatHoldsIt) {
  const SIZE s = backend_->ScreenSize();
  const MonitorArea primary{{0, 0, s.cx, s.cy}, {0, 0, s.cx, s.cy - 30}};
  const MonitorArea second{{s.cx, 50, s.cx + 800, 650}, {s.cx, 50, s.cx + 800, 620}};
  backend_->SetMonitors({primary, second});
  Pump();
  struct Row {
    DWORD style;
    RECT at;
    RECT bounds;  // of the native content once maximized
    bool fullScreen;
  };
  const Row rows[] = {
      {WS_POPUP | WS_VISIBLE, {s.cx + 100, 100, s.cx + 300, 300}, second.Bounds, true},
      {WS_POPUP | WS_VISIBLE, {20, 20, 220, 220}, primary.Bounds, true},
      // Straddling both: the monitor with the larger share.
      {WS_POPUP | WS_VISIBLE, {s.cx - 50, 100, s.cx + 150, 300}, second.Bounds, true},
  };
  for (const Row& r : rows) {
    HWND w = Make(r.style, r.at, RGB(0, 0, 0));
    Pump();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    Pump();
    ASSERT_TRUE(backend_->Native(w));
    EXPECT_EQ(backend_->Native(w)->Bounds, r.bounds) << r.at.Left;
    EXPECT_EQ(backend_->Native(w)->FullScreen, r.fullScreen) << r.at.Left;
    ShowWindow(w, SW_RESTORE);
    Pump();
    EXPECT_FALSE(backend_->Native(w)->FullScreen);
    EXPECT_EQ(backend_->Native(w)->Bounds, r.at);
    DestroyWindow(w);
  }
  // A captioned window fills the second monitor's work area with its client part.
  HWND framed = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {s.cx + 100, 100, s.cx + 400, 300}, RGB(0, 0, 0));
  Pump();
  ShowWindow(framed, SW_SHOWMAXIMIZED);
  Pump();
  RECT wr;
  GetWindowRect(framed, &wr);
  RECT inside;
  ASSERT_TRUE(IntersectRect(inside, wr, second.Work));
  EXPECT_EQ(inside, second.Work);
  EXPECT_LT(wr.Right - second.Work.Right, 20);
  EXPECT_FALSE(backend_->Native(framed)->FullScreen);
  DestroyWindow(framed);
}

TEST_F(HeadlessTest, ClipboardTextTravelsToAndFromTheBackend) {
  const char16_t text[] = u"Stereo ✓";
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(h), text, sizeof text);
  GlobalUnlock(h);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, h);
  CloseClipboard();
  EXPECT_EQ(backend_->ClipboardText().value_or(""), "Stereo ✓");

  backend_->SetClipboardText("from elsewhere");
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto* got = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
  ASSERT_NE(got, nullptr);
  EXPECT_STREQ(got, "from elsewhere");
  GlobalUnlock(GetClipboardData(CF_TEXT));
  CloseClipboard();
}

TEST_F(HeadlessTest, TheScreenSizeFollowsTheBackend) {
  backend_->SetScreen({800, 600}, {0, 0, 800, 560});
  Pump();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(work, RECT(0, 0, 800, 560));
  backend_->SetScreen({1024, 768});
  Pump();
}

// What the window manager is told about windows that belong to another: the
// owner (it keeps them above it), modality while the owner waits, and whether
// the frame offers minimise and maximise.
TEST_F(HeadlessTest, OwnedWindowsCarryTheirOwnerModalityAndDialogFrame) {
  HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400}, RGB(255, 0, 0));
  auto owned = [&](DWORD style, DWORD ex) {
    HWND h = CreateWindowEx(ex, "HeadlessTest", "owned", style | WS_VISIBLE, 150, 150, 200, 120, main, nullptr,
                            nullptr, nullptr);
    made_.push_back(h);
    return h;
  };
  struct Row {
    const char* Name;
    HWND Hwnd;
    bool Dialog;
    bool ModalWhileOwnerWaits;
  };
  const Row rows[] = {
      {"message box", owned(WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME), true, true},
      {"sizeable dialog", owned(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0), true, true},
      {"owned window with buttons", owned(WS_OVERLAPPEDWINDOW, 0), false, true},
      {"floating toolbar", owned(WS_POPUP, WS_EX_TOOLWINDOW), false, false},
  };
  Pump();
  auto m = backend_->Native(main);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Owner, nullptr);
  EXPECT_FALSE(m->Dialog);
  EXPECT_FALSE(m->Modal);
  for (const Row& r : rows) {
    auto n = backend_->Native(r.Hwnd);
    ASSERT_TRUE(n) << r.Name;
    EXPECT_EQ(n->Owner, main) << r.Name;
    EXPECT_EQ(n->Dialog, r.Dialog) << r.Name;
    EXPECT_FALSE(n->Modal) << r.Name << ": the owner takes input";
  }
  // The owner waits (as under a message box): its owned windows are told at once.
  EnableWindow(main, FALSE);
  Pump();
  for (const Row& r : rows) EXPECT_EQ(backend_->Native(r.Hwnd)->Modal, r.ModalWhileOwnerWaits) << r.Name;
  EnableWindow(main, TRUE);
  Pump();
  for (const Row& r : rows) EXPECT_FALSE(backend_->Native(r.Hwnd)->Modal) << r.Name;
}

// Maximize and restore through the native frame reach the window system, and
// a maximized framed window is handed over as maximized for the window
// manager to place; restoring returns to the normal rectangle.
TEST_F(HeadlessTest, TheFramesMaximizeAndRestoreReachTheWindow) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400}, RGB(255, 0, 0));
  Pump();
  ASSERT_FALSE(backend_->Native(w)->Maximized);
  InputWindowMaximized(w, true);
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_TRUE(backend_->Native(w)->Maximized);
  InputWindowMaximized(w, false);
  Pump();
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_FALSE(backend_->Native(w)->Maximized);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, RECT(100, 100, 500, 400));
}

}  // namespace
