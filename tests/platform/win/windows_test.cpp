// Creation, destruction, window data, relations and positions.
#include <algorithm>

#include "tests/platform/win/wintest.h"

namespace wintest {
namespace {

using WindowsTest = WinTest;

TEST_F(WindowsTest, CreationSendsTheMessagesInOrder) {
  HWND w = Make(WS_POPUP | WS_VISIBLE, {10, 20, 110, 70});
  ASSERT_NE(w, nullptr);
  std::vector<UINT> msgs = Messages(w);
  // Gives the position of a message's first occurrence, so later repeats do not affect the
  // comparisons.
  auto at = [&](UINT m) { return std::find(msgs.begin(), msgs.end(), m) - msgs.begin(); };
  EXPECT_EQ(msgs.front(), WM_NCCREATE);
  EXPECT_LT(at(WM_NCCREATE), at(WM_NCCALCSIZE));
  EXPECT_LT(at(WM_NCCALCSIZE), at(WM_CREATE));
  EXPECT_LT(at(WM_CREATE), at(WM_SIZE));
  EXPECT_LT(at(WM_SIZE), at(WM_MOVE));
  EXPECT_LT(at(WM_MOVE), at(WM_SHOWWINDOW));
  EXPECT_TRUE(IsWindowVisible(w));
}

TEST_F(WindowsTest, CreationFailsWhenACreationMessageRefuses) {
  struct Row {
    UINT Msg;
    LRESULT Answer;
  };
  // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1. A 0 from
  // WM_CREATE would let creation go on.
  for (Row row : {Row{WM_NCCREATE, FALSE}, Row{WM_CREATE, -1}}) {
    ClearLog();
    // Make returns null when creation fails, so the handler is the only place to learn the handle
    // of the window that briefly existed.
    HWND seen = nullptr;
    HWND w = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      seen = h;
      if (m == row.Msg) return row.Answer;
      return std::nullopt;
    });
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(Count(seen, WM_NCDESTROY), 1) << "the half-made window is torn down";
  }
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(CreateWindowEx(0, kClass, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
      << "a child needs a parent";
}

TEST_F(WindowsTest, DestroyWindowSendsDestroyParentsFirstAndNcDestroyLast) {
  HWND p = Make(WS_POPUP, {0, 0, 100, 100});
  HWND a = Make(WS_CHILD, {0, 0, 50, 50}, p);
  HWND a1 = Make(WS_CHILD, {0, 0, 10, 10}, a);
  HWND b = Make(WS_CHILD, {50, 50, 90, 90}, p);
  ClearLog();
  // One list shared by all four windows records the order between them, which separate logs per
  // window would not show.
  std::vector<std::pair<HWND, UINT>> order;
  auto record = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_DESTROY || m == WM_NCDESTROY) order.push_back({h, m});
    return std::nullopt;
  };
  for (HWND h : {p, a, a1, b}) On(h, record);
  ASSERT_TRUE(DestroyWindow(p));
  // Children are listed topmost first; b was made last, so it is on top.
  std::vector<std::pair<HWND, UINT>> expected{{p, WM_DESTROY},   {b, WM_DESTROY},    {a, WM_DESTROY},
                                              {a1, WM_DESTROY},  {b, WM_NCDESTROY},  {a1, WM_NCDESTROY},
                                              {a, WM_NCDESTROY}, {p, WM_NCDESTROY}};
  // WM_DESTROY goes down the tree, each parent before its children: p, b, a, a1. WM_NCDESTROY
  // comes back up, each child before its parent: b, a1, a, p. A handler for WM_DESTROY can
  // therefore still reach its children.
  EXPECT_EQ(order, expected);
  for (HWND h : {p, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowsTest, OwnedWindowsAreDestroyedWithTheirOwner) {
  HWND owner = Make(WS_POPUP, {0, 0, 100, 100});
  // Without WS_CHILD the window passed as parent becomes the owner, so this is a top-level window
  // and not a child.
  HWND owned = Make(WS_POPUP, {0, 0, 10, 10}, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner) << "a popup's parent is its owner";
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
  // The log can still be read by handle after the window is gone.
  std::vector<UINT> msgs = Messages(owned);
  EXPECT_EQ(msgs.back(), WM_NCDESTROY);
}

TEST_F(WindowsTest, AWindowDestroyingItselfInItsHandlerIsSafe) {
  bool afterwards = false;
  HWND w = Make(WS_POPUP | WS_VISIBLE, {300, 300, 340, 340}, nullptr,
                [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  if (m == WM_APP || m == WM_LBUTTONDOWN) {
                    EXPECT_TRUE(DestroyWindow(h));
                    // The second call may return either result; what counts is that it does no
                    // harm and the window is gone.
                    EXPECT_TRUE(DestroyWindow(h) || !IsWindow(h));
                    afterwards = !IsWindow(h);
                    // The window no longer exists at this point, yet the answer must still reach
                    // the sender, which checks for 7.
                    return 7;
                  }
                  return std::nullopt;
                },
                WS_EX_NOACTIVATE);
  EXPECT_EQ(SendMessage(w, WM_APP, 0, 0), 7);
  EXPECT_TRUE(afterwards);
  EXPECT_FALSE(IsWindow(w));
  // The same from a dispatched input message.
  HWND v = Make(WS_POPUP | WS_VISIBLE, {300, 300, 340, 340}, nullptr,
                [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                  // Destroys the window while its own input message is being dispatched, so the
                  // dispatcher must not rely on the window after the handler returns.
                  if (m == WM_LBUTTONDOWN) DestroyWindow(h);
                  return std::nullopt;
                },
                WS_EX_NOACTIVATE);
  // The point (310, 310) lies inside the window's 300 to 340 square. The release that follows is
  // meant for a window the press has already destroyed.
  InputMouseButton(0, true, {310, 310});
  InputMouseButton(0, false, {310, 310});
  Pump();
  EXPECT_FALSE(IsWindow(v));
}

TEST_F(WindowsTest, StaleAndNullHandlesGiveTheFailureValue) {
  HWND stale = Make(WS_POPUP, {0, 0, 10, 10});
  DestroyWindow(stale);
  // A handle that was valid once and a null one go through the same calls, and each has to report
  // failure in its own way: FALSE, null or 0.
  for (HWND h : {stale, static_cast<HWND>(nullptr)}) {
    RECT r;
    POINT p;
    PAINTSTRUCT ps;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(SendMessage(h, WM_APP, 0, 0), 0);
    // Null is left out because PostMessage takes it as a message for the thread itself, which is
    // no failure.
    if (h) {
      EXPECT_FALSE(PostMessage(h, WM_APP, 0, 0));
    }
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_FALSE(SetWindowPos(h, nullptr, 0, 0, 5, 5, SWP_NOZORDER));
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_FALSE(GetWindowRect(h, &r));
    EXPECT_FALSE(GetClientRect(h, &r));
    EXPECT_FALSE(ClientToScreen(h, &p));
    EXPECT_EQ(GetParent(h), nullptr);
    // The result is the previous value, so 0 is both the failure value and what a fresh window
    // would give.
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, 1), 0);
    EXPECT_FALSE(SetProp(h, "x", &r));
    EXPECT_EQ(GetProp(h, "x"), nullptr);
    EXPECT_EQ(BeginPaint(h, &ps), nullptr);
    EXPECT_EQ(SetCapture(h), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(EnableWindow(h, FALSE));
    EXPECT_FALSE(IsWindowVisible(h));
    // For these four null has a meaning of its own: a timer without a window, repainting all
    // windows, the screen's device context, and taking the focus away. Only the stale handle must
    // fail.
    if (h) {
      EXPECT_EQ(SetTimer(h, 1, 10, nullptr), 0u);
      EXPECT_FALSE(InvalidateRect(h, nullptr, TRUE));
      EXPECT_EQ(GetDC(h), nullptr);
      EXPECT_EQ(SetFocus(h), nullptr);
    }
  }
}

// A window procedure is a plain function with no state of its own, so the one it replaces is kept
// in a global.
WNDPROC g_original = nullptr;
// Answers one message itself and passes the others on through CallWindowProc, with the arguments
// unchanged.
LRESULT Subclass(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP + 9) return 99;
  return CallWindowProc(g_original, h, m, w, l);
}

TEST_F(WindowsTest, SubclassingAndWindowData) {
  // Answers 5 to both test messages, so a 99 for the first can only come from the procedure placed
  // in front.
  HWND w = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_APP + 9 || m == WM_APP + 10) return 5;
    return std::nullopt;
  });
  // Must be stored before the new procedure is installed, since Subclass forwards to it from the
  // first message on.
  g_original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC));
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)),
            reinterpret_cast<LONG_PTR>(g_original));
  EXPECT_EQ(SendMessage(w, WM_APP + 9, 0, 0), 99);
  EXPECT_EQ(SendMessage(w, WM_APP + 10, 0, 0), 5) << "the rest reaches the original procedure";

  // The call returns the previous value, which is 0 for a window whose data was never set.
  EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 1234);

  ClearLog();
  SetWindowLongPtr(w, GWL_STYLE, LONG_PTR(WS_POPUP | WS_BORDER));
  EXPECT_EQ(DWORD(GetWindowLongPtr(w, GWL_STYLE)) & WS_BORDER, WS_BORDER);
  // The comparison is exact: a style change alone sends these two messages and no frame
  // calculation.
  EXPECT_EQ(Messages(w), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));

  int a = 1, b = 2;
  EXPECT_TRUE(SetProp(w, "Data", &a));
  // Replaces the entry made under the other spelling instead of adding one, so a single RemoveProp
  // below leaves nothing behind.
  EXPECT_TRUE(SetProp(w, "data", &b)) << "names ignore case";
  EXPECT_EQ(GetProp(w, "DATA"), &b);
  EXPECT_EQ(RemoveProp(w, "Data"), &b);
  EXPECT_EQ(GetProp(w, "Data"), nullptr);

  EXPECT_TRUE(SetWindowText(w, "Größe"));
  EXPECT_EQ(GetWindowTextStr(w), "Größe");
  char small[4];
  // Four bytes hold three and the terminator. "G" and "r" take two, and the "ö" needs two more, so
  // it is left out whole and the result is 2.
  EXPECT_EQ(GetWindowText(w, small, sizeof small), 2) << "cut at a character boundary";
  EXPECT_STREQ(small, "Gr");
  EXPECT_EQ(FindWindow(kClass, "Größe"), w);
  // The class name is found in lower case too, and the window is found although it is hidden.
  EXPECT_EQ(FindWindow("wintestclass", "Größe"), w);
  EXPECT_EQ(FindWindow(nullptr, "nothing like it"), nullptr);
  EXPECT_EQ(GetClassNameStr(w), kClass);
}

TEST_F(WindowsTest, RelationsAndCoordinates) {
  HWND top = Make(WS_OVERLAPPEDWINDOW, {100, 50, 500, 450});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {10, 20, 110, 120}, top);
  HWND grand = Make(WS_CHILD | WS_VISIBLE, {5, 5, 25, 25}, child);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetAncestor(grand, GA_ROOT), top);
  // For a top-level window GA_PARENT gives the desktop, while GA_ROOT in the line before stops at
  // the top-level window itself.
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
  EXPECT_TRUE(IsChild(top, grand));
  EXPECT_FALSE(IsChild(grand, top));
  EXPECT_EQ(GetWindow(top, GW_CHILD), child);

  RECT wr, cr;
  GetWindowRect(top, &wr);
  GetClientRect(top, &cr);
  EXPECT_EQ(wr, RECT(100, 50, 500, 450));
  // Rebuilds the window rectangle from the inside out: the client rectangle starts at 0,0, is
  // moved to its place on the screen and then grown by the frame, and must end up equal to the
  // real one.
  RECT adjusted = cr;
  POINT origin{0, 0};
  ClientToScreen(top, &origin);
  adjusted.Offset(origin.X, origin.Y);
  AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(adjusted, wr) << "the client area sits inside the default frame";

  POINT p{1, 2};
  ClientToScreen(grand, &p);
  // The offsets add up through the client areas: 10 and 20 for the child, 5 and 5 for the
  // grandchild, then the point's own 1 and 2. They start at the client origin of the top window,
  // not at its outer corner.
  EXPECT_EQ(p, POINT(origin.X + 10 + 5 + 1, origin.Y + 20 + 5 + 2));
  POINT q = p;
  // Null as the source means screen coordinates. Seen from the child only the grandchild's 5, 5
  // and the point's 1, 2 remain, giving 6, 7.
  MapWindowPoints(nullptr, child, &q, 1);
  EXPECT_EQ(q, POINT(5 + 1, 5 + 2));
  EXPECT_EQ(WindowFromPoint(p), nullptr) << "the top-level window is hidden";
  // The child windows have WS_VISIBLE already, but they can be hit only once the top window is
  // shown.
  ShowWindow(top, SW_SHOWNOACTIVATE);
  EXPECT_EQ(WindowFromPoint(p), grand);
  // The child starts at 10, 20, so 12, 22 is inside it. A point in the client area but outside the
  // child gives the window itself, and one outside the client area gives null.
  EXPECT_EQ(ChildWindowFromPoint(top, {12, 22}), child);
  EXPECT_EQ(ChildWindowFromPoint(top, {300, 300}), top);
  EXPECT_EQ(ChildWindowFromPoint(top, {-5, 300}), nullptr);

  std::vector<HWND> seen;
  // The callback is a plain function pointer, so the vector travels through the LPARAM. Returning
  // TRUE keeps the enumeration going.
  EnumChildWindows(top, [](HWND h, LPARAM l) {
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&seen));
  // The enumeration goes down to grandchildren, with a parent listed before its own child.
  EXPECT_EQ(seen, (std::vector<HWND>{child, grand}));
}

TEST_F(WindowsTest, AChildMovedToTheDesktopLeavesItsOldParent) {
  HWND top = Make(WS_OVERLAPPEDWINDOW, {100, 50, 500, 450});
  HWND child = Make(WS_CHILD | WS_VISIBLE, {10, 20, 110, 120}, top);
  // Null as the new parent means the desktop; the result is the parent the window had before.
  EXPECT_EQ(SetParent(child, nullptr), top);
  EXPECT_EQ(GetWindow(top, GW_CHILD), nullptr);
  EXPECT_EQ(GetAncestor(child, GA_ROOT), child);
  DestroyWindow(child);
  EXPECT_FALSE(IsWindow(child));
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(top));

  // Destroyed the other way round, the moved window outlives its old parent.
  HWND top2 = Make(WS_OVERLAPPEDWINDOW, {100, 50, 500, 450});
  HWND moved = Make(WS_CHILD, {10, 20, 110, 120}, top2);
  SetParent(moved, nullptr);
  // Destruction follows the current parent, so the window moved away earlier is spared and has to
  // be destroyed by itself.
  DestroyWindow(top2);
  EXPECT_TRUE(IsWindow(moved));
  DestroyWindow(moved);
}

TEST_F(WindowsTest, SetWindowPosNotifiesAndReorders) {
  HWND p = Make(WS_POPUP, {0, 0, 200, 200});
  HWND a = Make(WS_CHILD, {0, 0, 10, 10}, p);
  HWND b = Make(WS_CHILD, {0, 0, 10, 10}, p);
  // The child made last lies on top, so raising the other one below is a real change of order.
  ASSERT_EQ(GetWindow(p, GW_CHILD), b);
  ClearLog();
  // With flags 0 the call moves, resizes and reorders at once, so the whole series of messages can
  // be checked in one go.
  ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 20, 30, 40, 50, 0));
  EXPECT_EQ(GetWindow(p, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
  std::vector<UINT> msgs = Messages(a);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
  for (const Rec& r : Log(a)) {
    if (r.Msg == WM_SIZE) {
      // A plain child has no frame, so the client size reported equals the window size of 40 by
      // 50.
      EXPECT_EQ(r.LParam, MAKELPARAM(40, 50));
    }
  }
  ClearLog();
  // Asks for the position the window already has. The two zeros are ignored because of SWP_NOSIZE.
  SetWindowPos(a, nullptr, 20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(Count(a, WM_SIZE), 0) << "nothing changed";
  EXPECT_EQ(Count(a, WM_MOVE), 0);
  // A handler may change the proposed position.
  On(a, [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // The LPARAM points at the very structure the move is then carried out with, so writing to it
    // changes the outcome.
    if (m == WM_WINDOWPOSCHANGING) reinterpret_cast<WINDOWPOS*>(l)->x = 77;
    return std::nullopt;
  });
  SetWindowPos(a, nullptr, 5, 6, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(a, &r);
  POINT o{0, 0};
  ClientToScreen(p, &o);
  // The window rectangle is in screen coordinates, so the parent's client origin is taken off. x
  // is the handler's 77 instead of the 5 asked for, and y keeps the 6.
  EXPECT_EQ(r.Left - o.X, 77);
  EXPECT_EQ(r.Top - o.Y, 6);
}

TEST_F(WindowsTest, TopmostWindowsStayAboveTheOthers) {
  HWND t = Make(WS_POPUP, {0, 0, 10, 10}, nullptr, {}, WS_EX_TOPMOST);
  HWND n = Make(WS_POPUP, {0, 0, 10, 10});
  EXPECT_EQ(GetTopWindow(nullptr), t);
  // HWND_TOP raises a window only among its own kind, so an ordinary window stays below the
  // topmost one.
  SetWindowPos(n, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), t);
  // HWND_TOPMOST moves the window into the topmost group, above its present members, and sets the
  // style bit checked below.
  SetWindowPos(n, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetTopWindow(nullptr), n);
  EXPECT_TRUE(GetWindowLongPtr(n, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(WindowsTest, ShowWindowMaximizesAndRestores) {
  HWND w = Make(WS_OVERLAPPEDWINDOW, {10, 10, 210, 110});
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  RECT work, r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetClientRect(w, &r);
  POINT o{0, 0};
  ClientToScreen(w, &o);
  EXPECT_GE(o.Y, work.Top);
  // The gap on the right must equal the gap on the left. With a work area from 0 to 1000 and a
  // client area starting at 8, the right edge has to be at 992.
  EXPECT_EQ(o.X + r.Right, work.Right - (o.X - work.Left)) << "the client spans the work area";
  bool sawMaximized = false;
  // Any one matching WM_SIZE is enough, since others with a different state are logged as well.
  for (const Rec& rec : Log(w)) sawMaximized |= rec.Msg == WM_SIZE && rec.WParam == SIZE_MAXIMIZED;
  EXPECT_TRUE(sawMaximized);
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &r);
  // The rectangle from before maximizing was remembered and comes back unchanged.
  EXPECT_EQ(r, RECT(10, 10, 210, 110));
  EXPECT_TRUE(ShowWindow(w, SW_HIDE));
  EXPECT_FALSE(ShowWindow(w, SW_HIDE)) << "reports the previous visibility";
}

// A window made anew in place of a maximized one takes over its normal
// rectangle, so that restoring it later returns there, not to the maximized size.
TEST_F(WindowsTest, PlacementCarriesTheNormalRectangleToANewWindow) {
  HWND old = Make(WS_OVERLAPPEDWINDOW, {10, 10, 210, 110});
  ShowWindow(old, SW_SHOWMAXIMIZED);
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(old, &wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
  // While maximized, the placement still reports the rectangle from before, not the current size.
  EXPECT_EQ(wp.rcNormalPosition, RECT(10, 10, 210, 110));
  RECT maximized;
  GetWindowRect(old, &maximized);

  // Made at the maximized size, so without the placement below that size would also be its normal
  // rectangle.
  HWND made = Make(WS_OVERLAPPEDWINDOW, maximized);
  WINDOWPLACEMENT carried;
  // SW_HIDE lets the normal rectangle be set without the window showing up at the small size
  // first.
  carried.showCmd = SW_HIDE;
  carried.rcNormalPosition = wp.rcNormalPosition;
  ASSERT_TRUE(SetWindowPlacement(made, &carried));
  EXPECT_FALSE(IsWindowVisible(made));
  ShowWindow(made, SW_SHOWMAXIMIZED);
  RECT r;
  GetWindowRect(made, &r);
  // Maximizing depends on the work area and not on the normal rectangle, so both windows end up
  // the same size.
  EXPECT_EQ(r, maximized);
  // Maximized, a new placement changes only where it restores to.
  carried.showCmd = SW_SHOWMAXIMIZED;
  carried.rcNormalPosition = {20, 30, 320, 230};
  ASSERT_TRUE(SetWindowPlacement(made, &carried));
  EXPECT_TRUE(IsZoomed(made));
  ShowWindow(made, SW_RESTORE);
  GetWindowRect(made, &r);
  // Restoring goes to the rectangle set last, not to the one carried over from the old window.
  EXPECT_EQ(r, RECT(20, 30, 320, 230));
  ASSERT_TRUE(GetWindowPlacement(made, &wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition, r);
}

}  // namespace
}  // namespace wintest
