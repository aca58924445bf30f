// Mouse and keyboard input, capture, focus and activation, the key table.
#include "tests/platform/win/wintest.h"

namespace wintest {
namespace {

using InputTest = WinTest;

// Injects mouse, wheel and key events, pumps them through the message loop and compares the
// messages each window logged. Only reduces a log to the listed messages in their order of
// arrival, so a test can check an exact sequence without other traffic in between. The usual order
// is to create the windows, pump, clear the log, inject, pump again and then check. Key tests take
// scan code and extended flag from KeyFromVirtualKey, while the table tests ask KeyFromHidUsage
// directly. Tests release the keys they press, since later input is read against the key state.
std::vector<Rec> Only(const std::vector<Rec>& log, std::initializer_list<UINT> msgs) {
  std::vector<Rec> out;
  for (const Rec& r : log)
    for (UINT m : msgs)
      if (r.Msg == m) out.push_back(r);
  return out;
}

TEST_F(InputTest, ACapturedDragDeliversMovesOutsideTheWindow) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {100, 100, 150, 150}, nullptr,
                [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  // The capture is taken inside the handler, so it is in force before the next
                  // queued mouse message is routed.
                  if (m == WM_LBUTTONDOWN) SetCapture(h);
                  if (m == WM_LBUTTONUP) ReleaseCapture();
                  return std::nullopt;
                },
                WS_EX_NOACTIVATE);
  Pump();
  ClearLog();
  InputMouseMove({110, 110});
  InputMouseButton(0, true, {110, 110});
  Pump();
  ASSERT_EQ(GetCapture(), w);
  InputMouseMove({300, 20});
  InputMouseButton(0, false, {300, 20});
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  // Exactly four messages may remain: two moves, the release, and the loss of capture that the
  // window's own ReleaseCapture causes.
  auto log = Only(Log(w), {WM_MOUSEMOVE, WM_LBUTTONUP, WM_CAPTURECHANGED});
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].Msg, WM_MOUSEMOVE);
  EXPECT_EQ(MAKEPOINT(log[0].LParam), POINT(10, 10));
  EXPECT_EQ(log[1].Msg, WM_MOUSEMOVE);
  // Positions are relative to the client area: 300 - 100 = 200 and 20 - 100 = -80. The negative
  // value needs the coordinates to be read as signed 16-bit numbers.
  EXPECT_EQ(MAKEPOINT(log[1].LParam), POINT(200, -80));
  EXPECT_EQ(log[1].WParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_EQ(log[2].Msg, WM_LBUTTONUP);
  // The button state in a release message is the state after the release, so the bit is already
  // clear.
  EXPECT_EQ(log[2].WParam & MK_LBUTTON, 0u);
  EXPECT_EQ(log[3].Msg, WM_CAPTURECHANGED);
  // Without the capture the same move goes elsewhere.
  ClearLog();
  InputMouseMove({300, 20});
  Pump();
  EXPECT_EQ(Count(w, WM_MOUSEMOVE), 0);
}

TEST_F(InputTest, AWheelNotchIsDelta120ToTheFocusWindow) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {100, 100, 150, 150});
  // Shown without taking activation, so w stays the active window and the pointer ends up over a
  // window that is not.
  HWND other = Make(WS_POPUP | WS_VISIBLE, {400, 400, 450, 450}, nullptr, {}, WS_EX_NOACTIVATE);
  SetFocus(w);
  Pump();
  ClearLog();
  // The negative delta also checks that the sign survives its place in the high word of wParam.
  InputMouseWheel(-WHEEL_DELTA, {420, 420});
  Pump();
  auto wheel = Only(Log(w), {WM_MOUSEWHEEL});
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].WParam), -120);
  EXPECT_EQ(MAKEPOINT(wheel[0].LParam), POINT(420, 420)) << "screen coordinates";
  EXPECT_EQ(Count(other, WM_MOUSEWHEEL), 0);
}

// Inside the active window the wheel turns what the mouse points at, not
// only the focus window: a picture under the mouse zooms while a toolbar or
// another control keeps the focus. Captured, it stays with the focus.
TEST_F(InputTest, TheWheelGoesToTheWindowUnderTheMouseInTheActiveWindow) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
  HWND focused = Make(WS_CHILD | WS_VISIBLE, {0, 0, 100, 50}, top);
  HWND pointed = Make(WS_CHILD | WS_VISIBLE, {0, 60, 300, 200}, top);
  SetFocus(focused);
  Pump();
  ClearLog();
  // In screen coordinates pointed covers x 100 to 400 and y 160 to 300, while focused ends at y =
  // 150. The point (150, 200) is therefore over pointed alone.
  InputMouseWheel(WHEEL_DELTA, {150, 200});
  Pump();
  auto wheel = Only(Log(pointed), {WM_MOUSEWHEEL});
  ASSERT_EQ(wheel.size(), 1u);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].WParam), 120);
  EXPECT_EQ(Count(focused, WM_MOUSEWHEEL), 0);
  // Same wheel turn at the same place, so the capture is the one thing that can change who
  // receives it.
  SetCapture(focused);
  ClearLog();
  InputMouseWheel(WHEEL_DELTA, {150, 200});
  Pump();
  EXPECT_EQ(Count(focused, WM_MOUSEWHEEL), 1);
  EXPECT_EQ(Count(pointed, WM_MOUSEWHEEL), 0);
  ReleaseCapture();
}

TEST_F(InputTest, DoubleClicksOnlyForClassesWithCsDblclks) {
  struct Row {
    const char* Class;
    POINT Second;
    UINT Expected;
  };
  // The first row meets both conditions, a class with CS_DBLCLKS and a second click on the same
  // spot. The second row lacks the class style, and in the third the second click is 20 pixels
  // away in each direction, too far to count as a pair. Both must give two plain presses.
  for (Row row : {Row{kDblClass, {110, 110}, WM_LBUTTONDBLCLK}, Row{kClass, {110, 110}, WM_LBUTTONDOWN},
                  Row{kDblClass, {130, 130}, WM_LBUTTONDOWN}}) {
    SCOPED_TRACE(row.Class);
    HWND w = Make(WS_POPUP | WS_VISIBLE, {100, 100, 150, 150}, nullptr, {}, WS_EX_NOACTIVATE, row.Class);
    Pump();
    ClearLog();
    InputMouseButton(0, true, {110, 110});
    InputMouseButton(0, false, {110, 110});
    InputMouseButton(0, true, row.Second);
    InputMouseButton(0, false, row.Second);
    Pump();
    auto clicks = Only(Log(w), {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
    // The second press is replaced by the double click, not followed by it, so there are two
    // messages in every row.
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].Msg, WM_LBUTTONDOWN);
    EXPECT_EQ(clicks[1].Msg, row.Expected);
    DestroyWindow(w);
    // Far enough in time from the next row's first click: a new window and place.
    InputMouseButton(0, true, {900, 900});
    InputMouseButton(0, false, {900, 900});
    Pump();
  }
}

TEST_F(InputTest, MouseActivateNoActivateIsHonoured) {
  for (LRESULT answer : {MA_ACTIVATE, MA_NOACTIVATE}) {
    // Created first and active, so that it can be seen whether the click moves the activation away
    // from it.
    HWND active = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
    ASSERT_EQ(GetActiveWindow(), active);
    HWND w = Make(WS_POPUP | WS_VISIBLE, {200, 200, 250, 250}, nullptr,
                  [=](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                    if (m == WM_MOUSEACTIVATE) return answer;
                    return std::nullopt;
                  },
                  WS_EX_NOACTIVATE);
    // WS_EX_NOACTIVATE kept the new window from becoming active when it was shown. It is taken off
    // again so that the answer to WM_MOUSEACTIVATE alone decides what the click does.
    SetWindowLongPtr(w, GWL_EXSTYLE, 0);
    ClearLog();
    InputMouseButton(0, true, {210, 210});
    InputMouseButton(0, false, {210, 210});
    Pump();
    EXPECT_EQ(Count(w, WM_MOUSEACTIVATE), 1);
    // The expected window depends on the answer: w after MA_ACTIVATE, and the earlier window after
    // MA_NOACTIVATE.
    EXPECT_EQ(GetActiveWindow(), answer == MA_ACTIVATE ? w : active);
    EXPECT_EQ(Count(w, WM_LBUTTONDOWN), 1) << "the click itself is not eaten";
    DestroyWindow(w);
    DestroyWindow(active);
  }
}

TEST_F(InputTest, ActivationAndFocusMessages) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, a);
  // Created hidden, so the activation stays with a until ShowWindow below.
  HWND b = Make(WS_POPUP, {60, 0, 110, 50});
  ASSERT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetFocus(), a) << "the default activation handling sets the focus";
  // With the focus on the child, the change of activation has to take it from there: WM_KILLFOCUS
  // is expected at the child and not at its parent.
  SetFocus(child);
  ClearLog();
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);
  std::vector<UINT> fromA;
  for (const Rec& r : Only(Log(a), {WM_NCACTIVATE, WM_ACTIVATE})) fromA.push_back(r.Msg);
  // The frame is told before the window itself, and each message comes once.
  EXPECT_EQ(fromA, (std::vector<UINT>{WM_NCACTIVATE, WM_ACTIVATE}));
  for (const Rec& r : Log(a))
    if (r.Msg == WM_ACTIVATE) {
      EXPECT_EQ(LOWORD(r.WParam), WA_INACTIVE);
      // A window losing activation is given the handle of the window that gets it.
      EXPECT_EQ(reinterpret_cast<HWND>(r.LParam), b);
    }
  EXPECT_EQ(Count(child, WM_KILLFOCUS), 1);
  EXPECT_EQ(Count(b, WM_SETFOCUS), 1);
  for (const Rec& r : Log(b)) {
    if (r.Msg == WM_ACTIVATE) {
      // WA_ACTIVE and not WA_CLICKACTIVE, because ShowWindow and no mouse click made the window
      // active.
      EXPECT_EQ(LOWORD(r.WParam), WA_ACTIVE);
    }
  }
  // The active window going away hands activation to another window.
  DestroyWindow(b);
  EXPECT_EQ(GetActiveWindow(), a);
}

TEST_F(InputTest, MouseLeaveIsPostedOnceTheMouseLeaves) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {100, 100, 150, 150}, nullptr, {}, WS_EX_NOACTIVATE);
  Pump();
  // Puts the mouse inside first, since tracking is asked for while the pointer is over the window.
  InputMouseMove({110, 110});
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = w;
  ASSERT_TRUE(TrackMouseEvent(&tme));
  // A move that stays inside must not end the tracking or count as a leave.
  InputMouseMove({120, 120});
  Pump();
  EXPECT_EQ(Count(w, WM_MOUSELEAVE), 0);
  InputMouseMove({500, 500});
  Pump();
  EXPECT_EQ(Count(w, WM_MOUSELEAVE), 1);
  // Goes in and out again without a new TrackMouseEvent call, so the count must stay at one.
  InputMouseMove({110, 110});
  InputMouseMove({500, 500});
  Pump();
  EXPECT_EQ(Count(w, WM_MOUSELEAVE), 1) << "tracking ends with the leave";
}

TEST_F(InputTest, TheKeyTableMapsTheBackendsKeys) {
  struct Row {
    uint32_t Usage;
    UINT Vk;
    UINT Scan;
    bool Extended;
  };
  // Scan codes alone do not tell keys apart: 0x1C is Return on the main block and on the number
  // pad, 0x53 is both Delete and the pad's decimal key, and 0x1D is either Ctrl. The extended flag
  // makes the difference. The right Shift has a scan code of its own, 0x36, and is not extended.
  const Row rows[] = {
      {0x04, 'A', 0x1E, false},           {0x1D, 'Z', 0x2C, false},          {0x1E, '1', 0x02, false},
      {0x27, '0', 0x0B, false},           {0x3A, VK_F1, 0x3B, false},        {0x45, VK_F12, 0x58, false},
      {0x68, VK_F13, 0x64, false},        {0x73, VK_F24, 0x76, false},       {0x4F, VK_RIGHT, 0x4D, true},
      {0x50, VK_LEFT, 0x4B, true},        {0x51, VK_DOWN, 0x50, true},       {0x52, VK_UP, 0x48, true},
      {0x29, VK_ESCAPE, 0x01, false},     {0x4C, VK_DELETE, 0x53, true},     {0x4B, VK_PRIOR, 0x49, true},
      {0x4E, VK_NEXT, 0x51, true},        {0x62, VK_NUMPAD0, 0x52, false},   {0x61, VK_NUMPAD9, 0x49, false},
      {0x57, VK_ADD, 0x4E, false},        {0x56, VK_SUBTRACT, 0x4A, false},  {0x55, VK_MULTIPLY, 0x37, false},
      {0x54, VK_DIVIDE, 0x35, true},      {0x63, VK_DECIMAL, 0x53, false},   {0x58, VK_RETURN, 0x1C, true},
      {0x28, VK_RETURN, 0x1C, false},     {0x2A, VK_BACK, 0x0E, false},      {0x2B, VK_TAB, 0x0F, false},
      {0x2C, VK_SPACE, 0x39, false},      {0x49, VK_INSERT, 0x52, true},     {0x4A, VK_HOME, 0x47, true},
      {0x4D, VK_END, 0x4F, true},         {0xE1, VK_LSHIFT, 0x2A, false},    {0xE5, VK_RSHIFT, 0x36, false},
      {0xE0, VK_LCONTROL, 0x1D, false},   {0xE4, VK_RCONTROL, 0x1D, true},   {0xE2, VK_LMENU, 0x38, false},
      {0xE6, VK_RMENU, 0x38, true},       {0x33, VK_OEM_1, 0x27, false},     {0x38, VK_OEM_2, 0x35, false},
  };
  for (const Row& r : rows) {
    KeyMapping k;
    // The second argument is the character the key types. With 0 the mapping goes by the key's
    // position alone.
    ASSERT_TRUE(KeyFromHidUsage(r.Usage, 0, k)) << std::hex << r.Usage;
    EXPECT_EQ(k.Vk, r.Vk) << std::hex << r.Usage;
    EXPECT_EQ(k.Scan, r.Scan) << std::hex << r.Usage;
    EXPECT_EQ(k.Extended, r.Extended) << std::hex << r.Usage;
  }
  KeyMapping k;
  // A usage with no key behind it must be reported as a failure and not as some default key.
  EXPECT_FALSE(KeyFromHidUsage(0x01, 0, k));
  // 0x1C is the key in the place of Y on a US keyboard. The character passed with it overrides the
  // position, as on a German layout.
  ASSERT_TRUE(KeyFromHidUsage(0x1C, U'z', k)) << "the key that types z on this layout";
  EXPECT_EQ(k.Vk, UINT('Z'));
  EXPECT_EQ(MapVirtualKey(VK_F5, MAPVK_VK_TO_VSC), 0x3Fu);
  // The same scan code gives the side-neutral key with the plain mapping and the right-hand key
  // with the extended one.
  EXPECT_EQ(MapVirtualKey(0x36, MAPVK_VSC_TO_VK), UINT(VK_SHIFT));
  EXPECT_EQ(MapVirtualKey(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
  EXPECT_EQ(MapVirtualKey('a' - 'a' + 'A', MAPVK_VK_TO_CHAR), UINT('A'));
}

// The typing keys' virtual keys follow the active layout, given as the
// character each key types without modifiers (as SDL's key code and the X
// keysym tell it), while scan codes stay with the position: the zoom keys are
// the ones labelled + and - on every layout.
TEST(KeyTable, VirtualKeysFollowTheLayout) {
  struct Row {
    const char* Layout;
    uint32_t Usage;
    char32_t Char;
    UINT Vk;
  };
  // Neither the character nor the position decides alone. Two US keys type a backslash, yet 0x31
  // is VK_OEM_5 and 0x64 is VK_OEM_102. German '+' at 0x30 becomes VK_OEM_PLUS, while '+' on the
  // number pad stays VK_ADD. The French digit row types '&' and still gives '1'. A Cyrillic letter
  // falls back to the Latin key of its position, here 'Q', and so do the last two rows, which have
  // no character or one that no other rule places.
  const Row rows[] = {
      {"us", 0x2E, U'=', VK_OEM_PLUS},     {"us", 0x2D, U'-', VK_OEM_MINUS},   {"us", 0x2F, U'[', VK_OEM_4},
      {"us", 0x30, U']', VK_OEM_6},        {"us", 0x31, U'\\', VK_OEM_5},     {"us", 0x33, U';', VK_OEM_1},
      {"us", 0x34, U'\'', VK_OEM_7},       {"us", 0x35, U'`', VK_OEM_3},       {"us", 0x36, U',', VK_OEM_COMMA},
      {"us", 0x37, U'.', VK_OEM_PERIOD},   {"us", 0x38, U'/', VK_OEM_2},       {"us", 0x64, U'\\', VK_OEM_102},
      {"us", 0x1D, U'z', 'Z'},             {"us", 0x1E, U'1', '1'},            {"us", 0x57, U'+', VK_ADD},
      {"us", 0x56, U'-', VK_SUBTRACT},     {"us", 0x2C, U' ', VK_SPACE},
      {"de", 0x30, U'+', VK_OEM_PLUS},     {"de", 0x38, U'-', VK_OEM_MINUS},   {"de", 0x2D, U'\u00DF', VK_OEM_4},
      {"de", 0x2E, U'\u00B4', VK_OEM_6},   {"de", 0x2F, U'\u00FC', VK_OEM_1},  {"de", 0x31, U'#', VK_OEM_2},
      {"de", 0x32, U'#', VK_OEM_2},        {"de", 0x33, U'\u00F6', VK_OEM_3},  {"de", 0x34, U'\u00E4', VK_OEM_7},
      {"de", 0x35, U'^', VK_OEM_5},        {"de", 0x36, U',', VK_OEM_COMMA},   {"de", 0x37, U'.', VK_OEM_PERIOD},
      {"de", 0x64, U'<', VK_OEM_102},      {"de", 0x1C, U'z', 'Z'},            {"de", 0x1D, U'y', 'Y'},
      {"de", 0x27, U'0', '0'},             {"de", 0x57, U'+', VK_ADD},         {"de", 0x56, U'-', VK_SUBTRACT},
      {"fr", 0x14, U'a', 'A'},             {"fr", 0x04, U'q', 'Q'},            {"fr", 0x33, U'm', 'M'},
      {"fr", 0x10, U',', VK_OEM_COMMA},    {"fr", 0x1E, U'&', '1'},            {"fr", 0x1F, U'\u00E9', '2'},
      {"ru", 0x14, U'\u0439', 'Q'},        {"unknown", 0x2E, 0, VK_OEM_PLUS},   {"unknown", 0x33, U'\u00E7', VK_OEM_1},
  };
  for (const Row& r : rows) {
    KeyMapping k, position;
    // The mapping without a character is the reference: the layout may change the virtual key, but
    // scan code and extended flag must stay equal to these.
    ASSERT_TRUE(KeyFromHidUsage(r.Usage, 0, position));
    ASSERT_TRUE(KeyFromHidUsage(r.Usage, r.Char, k)) << r.Layout << " " << std::hex << r.Usage;
    EXPECT_EQ(k.Vk, r.Vk) << r.Layout << " " << std::hex << r.Usage;
    EXPECT_EQ(k.Scan, position.Scan) << r.Layout << " " << std::hex << r.Usage;
    EXPECT_EQ(k.Extended, position.Extended) << r.Layout << " " << std::hex << r.Usage;
  }
}

TEST_F(InputTest, KeyMessagesCarryThePlatformsKeyData) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  SetFocus(w);
  Pump();
  ClearLog();
  KeyMapping a, alt, del;
  KeyFromVirtualKey('A', a);
  KeyFromVirtualKey(VK_LMENU, alt);
  KeyFromVirtualKey(VK_DELETE, del);
  InputKey(a.Vk, a.Scan, a.Extended, true);
  InputKey(a.Vk, a.Scan, a.Extended, true);  // auto-repeat, taken before the release
  // The release would otherwise find the repeat still in the queue and drop it, and the second
  // WM_KEYDOWN and its WM_CHAR would be missing below.
  Pump();
  InputKey(a.Vk, a.Scan, a.Extended, false);
  InputKey(del.Vk, del.Scan, del.Extended, true);
  InputKey(del.Vk, del.Scan, del.Extended, false);
  InputKey(alt.Vk, alt.Scan, alt.Extended, true);
  InputKey(a.Vk, a.Scan, a.Extended, true);
  InputKey(a.Vk, a.Scan, a.Extended, false);
  InputKey(alt.Vk, alt.Scan, alt.Extended, false);
  Pump();
  auto keys = Only(Log(w), {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_SYSCHAR});
  struct Expect {
    UINT Msg;
    WPARAM WParam;
    uint32_t LParam;
  };
  // LParam holds the repeat count in bits 0 to 15, the scan code in 16 to 23, the extended flag in
  // 24, Alt held in 29, "was down before" in 30 and "released" in 31. So 0x401E0001 is a repeat of
  // scan code 0x1E, and 0x01530001 is a first press of the extended Delete. Delete types no
  // character, so no WM_CHAR follows it. The last row has bit 29 clear because Alt itself has just
  // gone up. VK_MENU appears although VK_LMENU was injected: key messages carry the side-neutral
  // key.
  const Expect expected[] = {
      {WM_KEYDOWN, 'A', 0x001E0001},      {WM_CHAR, 'a', 0x001E0001},         {WM_KEYDOWN, 'A', 0x401E0001},
      {WM_CHAR, 'a', 0x401E0001},         {WM_KEYUP, 'A', 0xC01E0001},        {WM_KEYDOWN, VK_DELETE, 0x01530001},
      {WM_KEYUP, VK_DELETE, 0xC1530001},  {WM_SYSKEYDOWN, VK_MENU, 0x20380001}, {WM_SYSKEYDOWN, 'A', 0x201E0001},
      {WM_SYSCHAR, 'a', 0x201E0001},      {WM_SYSKEYUP, 'A', 0xE01E0001},     {WM_SYSKEYUP, VK_MENU, 0xC0380001},
  };
  ASSERT_EQ(keys.size(), std::size(expected));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keys[i].Msg, expected[i].Msg);
    EXPECT_EQ(keys[i].WParam, expected[i].WParam);
    // Cut to 32 bits, since LPARAM can be wider and the table holds just the key data.
    EXPECT_EQ(uint32_t(keys[i].LParam), expected[i].LParam);
  }
  // A held key has the top bit set, which makes the SHORT negative. Zero or more therefore means
  // released.
  EXPECT_GE(GetKeyState(VK_MENU), 0);
  EXPECT_GE(GetKeyState('A'), 0);
}

// A held key while the program is busy with each step: the auto-repeats that
// came meanwhile are one message with their count, each waits until the
// windows have painted what the one before did, and those still waiting
// when the key is let go are dropped.
TEST_F(InputTest, AHeldKeyNeverRunsAheadOfThePaint) {
  KeyMapping right;
  KeyFromVirtualKey(VK_RIGHT, right);
  const auto press = [&](bool down) { InputKey(right.Vk, right.Scan, right.Extended, down); };
  // One list for both kinds of message, because the test is about how they alternate.
  std::vector<std::pair<UINT, LPARAM>> seen;  // key messages and paints, in order
  std::function<void()> onPaint;
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50}, nullptr,
                [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
                  if (m == WM_KEYDOWN || m == WM_KEYUP) seen.emplace_back(m, l);
                  // Makes a paint pending for each key step. Without it nothing would have to be
                  // painted between two repeats and the order could not be checked.
                  if (m == WM_KEYDOWN) InvalidateRect(h, nullptr, FALSE);  // a step the screen is to show
                  if (m != WM_PAINT) return std::nullopt;
                  seen.emplace_back(m, 0);
                  PAINTSTRUCT ps;
                  // BeginPaint clears the invalid area. Left invalid, the window would be sent
                  // WM_PAINT again and again.
                  BeginPaint(h, &ps);
                  EndPaint(h, &ps);
                  // Emptied before it is called, so the action runs in one paint and not in the
                  // later ones.
                  if (onPaint) std::exchange(onPaint, nullptr)();
                  return 0;
                });
  SetFocus(w);
  Pump();
  // The low 16 bits are the repeat count, and bit 30 below tells a repeat from a first press.
  const auto repeats = [](LPARAM l) { return int(l & 0xFFFF); };
  const auto isRepeat = [](LPARAM l) { return (l & (LPARAM(1) << 30)) != 0; };

  // Pressed, then five repeats queued while the program was busy.
  seen.clear();
  // The first press is a message of its own. The five that follow while it is still waiting become
  // one message with a count of 5, so four entries remain: key, paint, key, paint.
  for (int i = 0; i < 6; ++i) press(true);
  Pump();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].first, UINT(WM_KEYDOWN));
  EXPECT_FALSE(isRepeat(seen[0].second));
  EXPECT_EQ(seen[1].first, UINT(WM_PAINT)) << "the repeat came before the first step was painted";
  EXPECT_EQ(seen[2].first, UINT(WM_KEYDOWN));
  EXPECT_TRUE(isRepeat(seen[2].second));
  EXPECT_EQ(repeats(seen[2].second), 5);
  EXPECT_EQ(seen[3].first, UINT(WM_PAINT));

  // Let go with repeats still queued: the release alone.
  seen.clear();
  // The key is still held from the part above, so both presses are repeats. The release drops
  // them, which is why not even one WM_KEYDOWN is seen.
  press(true);
  press(true);
  press(false);
  Pump();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, UINT(WM_KEYUP));

  // A repeat already routed, waiting for the paint, when the key is let go.
  seen.clear();
  press(true);
  press(true);
  // The release is injected from inside the first step's paint, when the repeat has already been
  // taken up and is waiting for that paint. It must be dropped all the same, so one key message,
  // one paint and the release remain.
  onPaint = [&] { press(false); };
  Pump();
  std::vector<UINT> order;
  for (const auto& [m, l] : seen) order.push_back(m);
  EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_PAINT, WM_KEYUP}));
  EXPECT_GE(GetKeyState(VK_RIGHT), 0);
}

TEST_F(InputTest, KeyStateAndCharactersFollowModifiers) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  SetFocus(w);
  Pump();
  ClearLog();
  std::vector<SHORT> shiftSeen;
  // GetKeyState is read inside the handler because it follows the messages taken from the queue.
  // After Pump the Shift key is already up again.
  On(w, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN) shiftSeen.push_back(GetKeyState(VK_SHIFT));
    return std::nullopt;
  });
  KeyMapping shift, one, caps, b;
  KeyFromVirtualKey(VK_LSHIFT, shift);
  KeyFromVirtualKey('1', one);
  KeyFromVirtualKey(VK_CAPITAL, caps);
  KeyFromVirtualKey('B', b);
  InputKey(shift.Vk, shift.Scan, false, true);
  InputKey(one.Vk, one.Scan, false, true);
  InputKey(one.Vk, one.Scan, false, false);
  InputKey(shift.Vk, shift.Scan, false, false);
  // A full press and release of Caps Lock switches its toggle, which stays on for the B that
  // follows.
  InputKey(caps.Vk, caps.Scan, false, true);
  InputKey(caps.Vk, caps.Scan, false, false);
  InputKey(b.Vk, b.Scan, false, true);
  InputKey(b.Vk, b.Scan, false, false);
  // The fifth argument is the character from the backend. It replaces the one worked out from key
  // and modifiers, so WM_CHAR carries 0xDF and not 'B'.
  InputKey(b.Vk, b.Scan, false, true, U'ß');  // the backend knows better than the table
  InputKey(b.Vk, b.Scan, false, false);
  Pump();
  std::vector<WPARAM> chars;
  for (const Rec& r : Only(Log(w), {WM_CHAR})) chars.push_back(r.WParam);
  // Shift turns '1' into '!', Caps Lock gives the capital 'B', and Shift and Caps Lock themselves
  // type nothing.
  EXPECT_EQ(chars, (std::vector<WPARAM>{'!', 'B', 0xDF}));
  ASSERT_GE(shiftSeen.size(), 2u);
  // Entry 0 is the press of Shift itself, so entry 1 belongs to the '1'.
  EXPECT_LT(shiftSeen[1], 0) << "Shift is down while '1' is handled";
  // The lowest bit is the toggle and has nothing to do with whether the key is held.
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1) << "caps lock toggled on";
  // Switches Caps Lock off again, so that it does not change the characters of later tests.
  InputKey(caps.Vk, caps.Scan, false, true);
  InputKey(caps.Vk, caps.Scan, false, false);
  Pump();
  EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

// A global, because the hook is a plain function pointer and cannot capture a local counter.
int g_keyHookCalls = 0;
// Counts the key messages really taken from the queue and swallows F2. A result other than zero
// stops the message before it reaches a window, and everything else is passed along the chain.
LRESULT SwallowingKeyHook(int code, WPARAM w, LPARAM l) {
  if (code == HC_ACTION) {
    ++g_keyHookCalls;
    if (w == VK_F2) return 1;
  }
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(InputTest, AKeyboardHookCanSwallowAKey) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  SetFocus(w);
  Pump();
  ClearLog();
  g_keyHookCalls = 0;
  HHOOK h = SetWindowsHookEx(WH_KEYBOARD, SwallowingKeyHook, nullptr, 0);
  KeyMapping f2, f3;
  KeyFromVirtualKey(VK_F2, f2);
  KeyFromVirtualKey(VK_F3, f3);
  InputKey(f2.Vk, f2.Scan, false, true);
  InputKey(f3.Vk, f3.Scan, false, true);
  Pump();
  // Removed before the releases are injected, so the count covers the two presses and nothing
  // more.
  UnhookWindowsHookEx(h);
  InputKey(f2.Vk, f2.Scan, false, false);
  InputKey(f3.Vk, f3.Scan, false, false);
  Pump();
  // The hook saw both keys, although the window log below holds F3 alone: F2 was stopped after the
  // hook and not before it.
  EXPECT_EQ(g_keyHookCalls, 2);
  std::vector<WPARAM> downs;
  for (const Rec& r : Only(Log(w), {WM_KEYDOWN})) downs.push_back(r.WParam);
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_F3}));
}

}  // namespace
}  // namespace wintest

namespace wintest {
namespace {

std::vector<int> g_keyCodes;
// Notes every code and passes the message on, so it watches without changing what the program
// gets.
LRESULT RecordingKeyHook(int code, WPARAM w, LPARAM l) {
  g_keyCodes.push_back(code);
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(InputTest, AKeyboardHookSeesAPeekAsNoRemoveAndTheRetrievalAsAction) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {0, 0, 50, 50});
  SetFocus(w);
  Pump();
  g_keyCodes.clear();
  HHOOK h = SetWindowsHookEx(WH_KEYBOARD, RecordingKeyHook, nullptr, 0);
  KeyMapping f4;
  KeyFromVirtualKey(VK_F4, f4);
  InputKey(f4.Vk, f4.Scan, false, true);
  MSG m;
  // PM_NOREMOVE leaves the message in the queue, so the next call finds the same key press. The
  // hook is therefore called twice for one key, and the code is what tells a look from the real
  // retrieval.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  UnhookWindowsHookEx(h);
  EXPECT_EQ(g_keyCodes, (std::vector<int>{HC_NOREMOVE, HC_ACTION}));
  // The key goes up after the hook is gone, so F4 is not left held and no further code is
  // recorded.
  InputKey(f4.Vk, f4.Scan, false, false);
  Pump();
}

}  // namespace
}  // namespace wintest

namespace wintest {
namespace {

// A box that closes on the character of its mnemonic (Alt+N) goes before the
// key-ups typed with it are read: they go with the box, but the keys are
// still released. Left held, Alt would turn the next Delete, which goes to the
// main window, into Alt+Delete.
TEST_F(InputTest, KeysReleasedForAWindowThatWentAreReleased) {
  HWND main = Make(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
  HWND box = Make(WS_POPUP | WS_VISIBLE, {10, 10, 60, 60}, nullptr,
                  [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                    if (m != WM_SYSCHAR) return std::nullopt;
                    // The window destroys itself inside its own handler, while the releases of Alt
                    // and N are still waiting in the queue.
                    DestroyWindow(h);
                    return 0;
                  });
  SetFocus(box);
  Pump();
  ClearLog();
  KeyMapping alt, n, del;
  KeyFromVirtualKey(VK_LMENU, alt);
  KeyFromVirtualKey('N', n);
  KeyFromVirtualKey(VK_DELETE, del);
  // As xdotool types alt+n: Alt goes up before N.
  InputKey(alt.Vk, alt.Scan, alt.Extended, true);
  // With Alt held the character arrives as WM_SYSCHAR, the message the box closes on.
  InputKey(n.Vk, n.Scan, n.Extended, true, U'n');
  InputKey(alt.Vk, alt.Scan, alt.Extended, false);
  InputKey(n.Vk, n.Scan, n.Extended, false);
  // All four events were queued before this one Pump, so the box disappears between the presses
  // and the releases.
  Pump();
  ASSERT_FALSE(IsWindow(box));
  EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt stays held";
  EXPECT_GE(GetKeyState('N'), 0);
  // With the box gone the focus is back at the main window, which is where the Delete below has to
  // arrive.
  ASSERT_EQ(GetFocus(), main);
  InputKey(del.Vk, del.Scan, del.Extended, true);
  // Starts as true, so the last check also fails if Delete never reaches the handler.
  bool altAtDelete = true;
  // Delete is queued already but not handled until the next Pump, so the handler is in place in
  // time.
  On(main, [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    // Both messages are watched, because with Alt held Delete would come as WM_SYSKEYDOWN.
    if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && w == VK_DELETE) altAtDelete = GetKeyState(VK_MENU) < 0;
    return std::nullopt;
  });
  Pump();
  InputKey(del.Vk, del.Scan, del.Extended, false);
  Pump();
  EXPECT_EQ(Count(main, WM_KEYDOWN), 1) << "Delete reaches the main window as a plain key";
  EXPECT_FALSE(altAtDelete);
}

}  // namespace
}  // namespace wintest
