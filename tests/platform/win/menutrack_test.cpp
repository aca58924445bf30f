// Popup menus tracked by TrackPopupMenuEx: keys and mouse against the chosen
// command, the owner's notifications, placement, the classic drawing, and
// the ways a menu ends when what it stands on goes away.
#include "platform/win/menu.h"

#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "tests/platform/win/key_input.h"
#include "tests/platform/win/wintest.h"

namespace wintest {
namespace {

// Runs popup menus through TrackPopupMenuEx and checks the returned command, the owner's message
// log and the drawn pixels. That call does not return until the menu ends, so input is arranged
// first: keys are queued before Track, or a callback given to WhenIdle injects input once the
// owner receives WM_ENTERIDLE. The owner's window procedure hands that message, WM_MENUCHAR and
// the owner-draw messages to functions held in the fixture. After the loop a test reads what was
// recorded and destroys its menu. A timer ends a menu that would otherwise wait for ever, and
// TearDown reports it.
struct Item {
  const char* Text = nullptr;  // null: a separator
  UINT Id = 0;
  UINT State = MFS_ENABLED;
  HMENU Sub = nullptr;
  UINT Type = MFT_STRING;
  ULONG_PTR Data = 0;
};

// Items go in at consecutive positions, in list order. A null Text makes a separator, while an
// empty one does not, which the owner-drawn test relies on. Each Sub then belongs to the returned
// menu and is destroyed with it.
HMENU Build(std::initializer_list<Item> items) {
  HMENU m = CreatePopupMenu();
  UINT pos = 0;
  for (const Item& it : items) {
    MENUITEMINFO mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_DATA;
    mi.dwItemData = it.Data;
    mi.fType = it.Text ? it.Type : MFT_SEPARATOR;
    mi.fState = it.State;
    mi.wID = it.Id;
    mi.hSubMenu = it.Sub;
    mi.dwTypeData = const_cast<char*>(it.Text ? it.Text : "");
    EXPECT_TRUE(InsertMenuItem(m, pos++, TRUE, &mi));
  }
  return m;
}

// File menu: Open, Save, -, Print (grayed), More > (Alpha, Beta), Exit.
constexpr int kOpen = 0, kPrint = 3, kMore = 4, kExit = 5;
// The k constants are positions, not ids: kExit is 5 while Exit's id is 4, and kMore is 4 while
// More's id is 0.
HMENU FileMenu() {
  HMENU more = Build({{"&Alpha", 11}, {"&Beta", 12}});
  return Build({{"&Open", 1},
                {"&Save\tCtrl+S", 2},
                {},
                {"&Print", 3, MFS_GRAYED},
                {"&More", 0, MFS_ENABLED, more},
                {"E&xit", 4}});
}

POINT Centre(const RECT& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

// Presses and releases each key without modifiers. Nothing handles them until a message loop runs,
// so a whole sequence can wait for a menu that is not open yet.
void Keys(std::initializer_list<UINT> vks) {
  for (UINT vk : vks) keyinput::Chord(vk, {});
}

// A guard against a loop that never ends: the menu is ended from a timer,
// and the test hears that it had to be.
bool g_guardFired = false;
// A timer procedure gets no pointer to the fixture, hence the global flag. EndMenu makes the
// blocked TrackPopupMenuEx return.
void GuardProc(HWND, UINT, UINT_PTR, DWORD) {
  g_guardFired = true;
  EndMenu();
}

class MenuTrackTest : public WinTest {
protected:
  void SetUp() override {
    WinTest::SetUp();
    owner_ = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {40, 40, 640, 480}, nullptr,
                  [this](HWND, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
                    if (m == WM_ENTERIDLE && onIdle_) {
                      auto f = std::move(onIdle_);
                      // Emptied before the call, so that f can arm another callback with WhenIdle
                      // while it runs.
                      onIdle_ = nullptr;
                      f(HWND(l));
                    }
                    if (m == WM_MENUCHAR && menuChar_) return menuChar_(w, l);
                    if (m == WM_MEASUREITEM && onMeasure_) return onMeasure_(reinterpret_cast<MEASUREITEMSTRUCT*>(l)), 1;
                    if (m == WM_DRAWITEM && onDraw_) return onDraw_(reinterpret_cast<DRAWITEMSTRUCT*>(l)), 1;
                    return std::nullopt;
                  });
    // Activation sends messages of its own; pumping and then clearing the log leaves it with only
    // what comes after the setup.
    SetForegroundWindow(owner_);
    SetActiveWindow(owner_);
    Pump();
    ClearLog();
    g_guardFired = false;
  }

  void TearDown() override {
    EXPECT_FALSE(g_guardFired) << "the menu did not end by itself";
    EXPECT_EQ(FindWindow("#32768", nullptr), nullptr) << "a menu window outlived its menu";
    WinTest::TearDown();
  }

  // Blocks until the menu ends. With TPM_RETURNCMD the result is the chosen id, or 0 for none;
  // without it, it is TRUE or FALSE. The guard gives the loop five seconds.
  UINT Track(HMENU menu, UINT flags = TPM_RETURNCMD, POINT at = {100, 100}) {
    // A thread timer: it outlives an owner destroyed inside the loop.
    const UINT_PTR guard = SetTimer(nullptr, 0, 5000, GuardProc);
    const UINT r = UINT(TrackPopupMenuEx(menu, flags, at.X, at.Y, owner_, nullptr));
    // Without a window SetTimer picks the id itself, so the returned one is needed here; a timer
    // left running could end a later menu.
    KillTimer(nullptr, guard);
    return r;
  }

  // Runs f once the menu first waits for input, with the window of its top level.
  void WhenIdle(std::function<void(HWND)> f) { onIdle_ = std::move(f); }

  std::vector<Rec> OwnerLog(UINT msg) const {
    std::vector<Rec> out;
    for (const Rec& r : Log(owner_))
      if (r.Msg == msg) out.push_back(r);
    return out;
  }

  HWND owner_ = nullptr;
  std::function<void(HWND)> onIdle_;
  // The handlers from here on capture locals of a test by reference, so a test clears them before
  // those locals go out of scope.
  std::function<LRESULT(WPARAM, LPARAM)> menuChar_;
  std::function<void(MEASUREITEMSTRUCT*)> onMeasure_;
  std::function<void(DRAWITEMSTRUCT*)> onDraw_;
};

TEST_F(MenuTrackTest, QueuedKeysChooseTheCommand) {
  struct Row {
    const char* What;
    std::function<void()> Input;
    UINT Chosen;
  };
  // No item is hot at first, so Down Down reaches Save, id 2, and Up goes to Exit. End then Up
  // lands on More; Right opens it with Alpha hot, and Down moves to Beta, id 12. Left returns to
  // More, from which Down reaches Exit, id 4. The letter after the ampersand is the one that
  // counts, so x picks E&xit. The grayed p leaves the menu open, which is why Escape follows it.
  const Row rows[] = {
      {"Down Down Enter", [] { Keys({VK_DOWN, VK_DOWN, VK_RETURN}); }, 2},
      {"Up wraps to the last item", [] { Keys({VK_UP, VK_RETURN}); }, 4},
      {"an accelerator letter", [] { keyinput::Letters("x"); }, 4},
      {"an accelerator letter in either case", [] { keyinput::Chord('S', {VK_SHIFT}); }, 2},
      {"a letter of a grayed item chooses nothing", [] { keyinput::Letters("p"); Keys({VK_ESCAPE}); }, 0},
      {"Escape", [] { Keys({VK_ESCAPE}); }, 0},
      {"Right opens the sub-menu at its first item", [] { Keys({VK_END, VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}); }, 12},
      {"Left closes the sub-menu again",
       [] { Keys({VK_END, VK_UP, VK_RIGHT, VK_LEFT, VK_DOWN, VK_RETURN}); }, 4},
      {"Escape closes only the sub-menu", [] { Keys({VK_END, VK_UP, VK_RIGHT, VK_ESCAPE, VK_HOME, VK_RETURN}); }, 1},
      {"a letter opens a sub-menu, the next chooses in it", [] { keyinput::Letters("mb"); }, 12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    HMENU menu = FileMenu();
    row.Input();
    EXPECT_EQ(Track(menu), row.Chosen);
    Pump();
    EXPECT_EQ(Count(owner_, WM_COMMAND), 0) << "TPM_RETURNCMD sends no command";
    EXPECT_EQ(Count(owner_, WM_CHAR), 0) << "the menu's keys stay with the menu";
    DestroyMenu(menu);
    ClearLog();
  }
}

// Down three times passes the separator and lands on the grayed Print.
TEST_F(MenuTrackTest, EnterOnAGrayedItemKeepsTheMenuOpen) {
  HMENU menu = FileMenu();
  bool open = false;
  // The callback runs only when the loop has used up the queued keys, Enter included. Reaching it
  // proves the menu survived Enter, and Escape then ends it.
  WhenIdle([&](HWND) {
    open = true;
    Keys({VK_ESCAPE});
  });
  Keys({VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
  EXPECT_EQ(Track(menu), 0u);
  EXPECT_TRUE(open);
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, TheMouseHotTracksAndChooses) {
  struct Row {
    const char* What;
    std::function<void(HMENU menu)> Input;  // at the first idle moment
    std::function<void(HMENU menu)> Then;   // at the next one, when given
    UINT Chosen;
  };
  // With a null window GetMenuItemRect gives screen coordinates, and it needs the menu on screen,
  // so the rows call this from idle callbacks.
  auto at = [](HMENU m, int pos) {
    RECT r{};
    EXPECT_TRUE(GetMenuItemRect(nullptr, m, UINT(pos), &r));
    return Centre(r);
  };
  auto click = [](POINT p, int button = 0) {
    InputMouseMove(p);
    InputMouseButton(button, true, p);
    InputMouseButton(button, false, p);
  };
  // The menu opens at 100, 100, so 5, 5 lies outside it. A row whose first input leaves the menu
  // open gives a second step to finish it.
  const Row rows[] = {
      {"a click on an item", [&](HMENU m) { click(at(m, kExit)); }, {}, 4},
      {"a click on a grayed item keeps the menu open", [&](HMENU m) { click(at(m, kPrint)); },
       [&](HMENU) { click({5, 5}); }, 0},
      {"a click outside", [&](HMENU) { click({5, 5}); }, {}, 0},
      {"a click on the separator keeps the menu open", [&](HMENU m) { click(at(m, 2)); },
       [&](HMENU m) { click(at(m, kOpen)); }, 1},
      {"the right button chooses with TPM_RIGHTBUTTON", [&](HMENU m) { click(at(m, kExit), 1); }, {}, 4},
      {"hovering opens the sub-menu beside its item", [&](HMENU m) { InputMouseMove(at(m, kMore)); },
       [&](HMENU m) {
         HMENU sub = GetSubMenu(m, kMore);
         RECT parent{}, first{};
         GetMenuItemRect(nullptr, m, kMore, &parent);
         ASSERT_TRUE(GetMenuItemRect(nullptr, sub, 0, &first)) << "the sub-menu is shown";
         EXPECT_GE(first.Left, parent.Right - 8) << "to the right of its item";
         EXPECT_NEAR(first.Top, parent.Top, 4) << "level with its item";
         click(at(sub, 1));
       },
       12},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    HMENU menu = FileMenu();
    WhenIdle([&](HWND) {
      row.Input(menu);
      // Armed from inside the first callback, so it waits for the next WM_ENTERIDLE, after the
      // loop has handled the first input.
      if (row.Then) WhenIdle([&](HWND) { row.Then(menu); });
    });
    EXPECT_EQ(Track(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON), row.Chosen);
    EXPECT_EQ(GetCapture(), nullptr) << "the menu gives the mouse back";
    Pump();
    EXPECT_EQ(Count(owner_, WM_LBUTTONDOWN) + Count(owner_, WM_LBUTTONUP), 0) << "the clicks were the menu's";
    DestroyMenu(menu);
    ClearLog();
  }
}

TEST_F(MenuTrackTest, TheRightButtonDoesNotChooseWithoutTheFlag) {
  HMENU menu = FileMenu();
  WhenIdle([&](HWND) {
    RECT r{};
    GetMenuItemRect(nullptr, menu, kExit, &r);
    InputMouseMove(Centre(r));
    InputMouseButton(1, true, Centre(r));
    InputMouseButton(1, false, Centre(r));
    // Ends the menu that the click should have left open. Had the click chosen Exit, Track would
    // return 4 instead of 0.
    Keys({VK_ESCAPE});
  });
  EXPECT_EQ(Track(menu), 0u);
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, WithoutReturnCmdTheOwnerGetsTheCommand) {
  HMENU menu = FileMenu();
  keyinput::Letters("o");
  EXPECT_EQ(Track(menu, 0), TRUE);
  // The command is posted, not sent, so it reaches the owner only once the queue is pumped.
  Pump();
  const std::vector<Rec> commands = OwnerLog(WM_COMMAND);
  ASSERT_EQ(commands.size(), 1u);
  // The low word is the id of Open; a high word of 0 and a null LParam mark a command that comes
  // from a menu.
  EXPECT_EQ(commands[0].WParam, MAKEWPARAM(1, 0));
  EXPECT_EQ(commands[0].LParam, 0);
  ClearLog();
  Keys({VK_ESCAPE});
  EXPECT_EQ(Track(menu, 0), TRUE) << "a dismissed menu is no failure";
  Pump();
  EXPECT_EQ(Count(owner_, WM_COMMAND), 0);
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, TheOwnerHearsEachPopupOpenAndClose) {
  HMENU menu = FileMenu();
  HMENU sub = GetSubMenu(menu, kMore);
  // Into the sub-menu, out of it, in again, then choose.
  Keys({VK_END, VK_UP, VK_RIGHT, VK_LEFT, VK_RIGHT, VK_RETURN});
  EXPECT_EQ(Track(menu), 11u);
  std::vector<std::pair<UINT, WPARAM>> popups;
  for (const Rec& r : Log(owner_))
    if (r.Msg == WM_INITMENUPOPUP || r.Msg == WM_UNINITMENUPOPUP) popups.push_back({r.Msg, r.WParam});
  const auto M = [](HMENU h) { return reinterpret_cast<WPARAM>(h); };
  // Left closes the sub-menu and Right opens it again, so it appears twice. At the end the inner
  // menu closes before the outer one.
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_INITMENUPOPUP, M(menu)},   {WM_INITMENUPOPUP, M(sub)},   {WM_UNINITMENUPOPUP, M(sub)},
      {WM_INITMENUPOPUP, M(sub)},    {WM_UNINITMENUPOPUP, M(sub)}, {WM_UNINITMENUPOPUP, M(menu)}};
  EXPECT_EQ(popups, expected);
  const std::vector<Rec> init = OwnerLog(WM_INITMENUPOPUP);
  ASSERT_EQ(init.size(), 3u);
  EXPECT_EQ(LOWORD(init[1].LParam), kMore) << "a sub-menu names its item's position";
  // The selections: the last item, then More (a popup, by position), then Alpha.
  const std::vector<Rec> selects = OwnerLog(WM_MENUSELECT);
  ASSERT_GE(selects.size(), 3u);
  // Both low words are 4, for different reasons: Exit is named by its id, while More opens a
  // sub-menu and is named by its position. MF_POPUP tells the two cases apart.
  EXPECT_EQ(LOWORD(selects[0].WParam), 4u);
  EXPECT_EQ(selects[0].LParam, reinterpret_cast<LPARAM>(menu));
  EXPECT_EQ(LOWORD(selects[1].WParam), UINT(kMore));
  EXPECT_TRUE(HIWORD(selects[1].WParam) & MF_POPUP);
  EXPECT_EQ(HIWORD(selects.back().WParam), 0xFFFF) << "the menu's end is announced";
  EXPECT_EQ(selects.back().LParam, 0);
  const std::vector<UINT> all = Messages(owner_);
  ASSERT_FALSE(all.empty());
  // One loop serves all levels, so opening a sub-menu does not announce another.
  EXPECT_EQ(std::count(all.begin(), all.end(), WM_ENTERMENULOOP), 1);
  EXPECT_EQ(std::count(all.begin(), all.end(), WM_EXITMENULOOP), 1);
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, NoNotifyKeepsTheOwnerOutOfIt) {
  HMENU menu = FileMenu();
  Keys({VK_DOWN, VK_RETURN});
  EXPECT_EQ(Track(menu, TPM_RETURNCMD | TPM_NONOTIFY), 1u);
  EXPECT_EQ(Count(owner_, WM_INITMENUPOPUP) + Count(owner_, WM_MENUSELECT) + Count(owner_, WM_ENTERMENULOOP), 0);
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, AnUnknownLetterAsksTheOwner) {
  struct Row {
    WORD Answer;
    UINT Chosen;
  };
  // The owner's answer holds an action in the high word and an item position in the low one.
  // MNC_EXECUTE chooses Exit at once, MNC_CLOSE ends the menu with 0, MNC_SELECT only makes Exit
  // hot, so Enter must follow, and MNC_IGNORE leaves the menu waiting for Escape.
  for (Row row : {Row{MNC_EXECUTE, 4}, Row{MNC_CLOSE, 0}, Row{MNC_SELECT, 4}, Row{MNC_IGNORE, 0}}) {
    SCOPED_TRACE(row.Answer);
    HMENU menu = FileMenu();
    WPARAM asked = 0;
    menuChar_ = [&](WPARAM w, LPARAM l) -> LRESULT {
      asked = w;
      EXPECT_EQ(l, reinterpret_cast<LPARAM>(menu));
      return MAKELRESULT(kExit, row.Answer);
    };
    keyinput::Letters("q");
    if (row.Answer == MNC_SELECT) Keys({VK_RETURN});
    else if (row.Answer == MNC_IGNORE) Keys({VK_ESCAPE});
    EXPECT_EQ(Track(menu), row.Chosen);
    EXPECT_EQ(LOWORD(asked), 'q');
    EXPECT_EQ(HIWORD(asked), MF_POPUP);
    menuChar_ = nullptr;
    DestroyMenu(menu);
  }
}

TEST_F(MenuTrackTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheOwner) {
  // The text is empty but not null, so Build keeps MFT_OWNERDRAW instead of making a separator.
  // The data value must come back in both owner-draw messages.
  HMENU menu = Build({{"", 9, MFS_CHECKED, nullptr, MFT_OWNERDRAW, 0x5EED}, {"&Plain", 8}});
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  onMeasure_ = [&](MEASUREITEMSTRUCT* m) {
    m->itemWidth = 300;
    m->itemHeight = 40;
    measured.push_back(*m);
  };
  onDraw_ = [&](DRAWITEMSTRUCT* d) { drawn.push_back(*d); };
  RECT itemRect{};
  WhenIdle([&](HWND) {
    GetMenuItemRect(nullptr, menu, 0, &itemRect);
    Keys({VK_ESCAPE});
  });
  keyinput::Chord(VK_DOWN, {});
  EXPECT_EQ(Track(menu), 0u);
  ASSERT_EQ(measured.size(), 1u) << "the owner-drawn item, once";
  EXPECT_EQ(measured[0].CtlType, ODT_MENU);
  EXPECT_EQ(measured[0].itemID, 9u);
  EXPECT_EQ(measured[0].itemData, 0x5EEDu);
  EXPECT_EQ(itemRect.Height(), 40) << "the owner's height";
  EXPECT_GE(itemRect.Width(), 300) << "the owner's width";
  ASSERT_FALSE(drawn.empty());
  bool selected = false;
  for (const DRAWITEMSTRUCT& d : drawn) {
    EXPECT_EQ(d.CtlType, ODT_MENU);
    EXPECT_EQ(d.hwndItem, reinterpret_cast<HWND>(menu));
    EXPECT_NE(d.hDC, nullptr);
    if (d.itemID == 9) {
      EXPECT_TRUE(d.itemState & ODS_CHECKED);
      EXPECT_EQ(d.itemData, 0x5EEDu);
      EXPECT_EQ(d.rcItem.Height(), 40);
      // An item can be drawn more than once, so one drawing in the selected state is enough.
      selected = selected || (d.itemState & ODS_SELECTED);
    }
  }
  EXPECT_TRUE(selected) << "Down made the first item hot and it was drawn so";
  onMeasure_ = nullptr;
  onDraw_ = nullptr;
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, TheMenuStaysInsideTheWorkAreaOfTheMonitorAtThePoint) {
  struct Row {
    const char* What;
    POINT At;
    UINT Flags;
  };
  const SIZE screen = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const Row rows[] = {
      {"at the point", {100, 100}, 0},
      {"near the right and bottom edges", {screen.cx - 5, screen.cy - 5}, 0},
      {"right-aligned near the left edge", {5, 100}, TPM_RIGHTALIGN},
      {"far outside", {-5000, 9000}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    HMENU menu = FileMenu();
    RECT r{};
    WhenIdle([&](HWND popup) {
      // The popup window no longer exists when Track returns, so its rectangle is taken now.
      GetWindowRect(popup, &r);
      Keys({VK_ESCAPE});
    });
    EXPECT_EQ(Track(menu, TPM_RETURNCMD | row.Flags, row.At), 0u);
    EXPECT_GT(r.Width(), 0);
    EXPECT_GE(r.Left, work.Left);
    EXPECT_GE(r.Top, work.Top);
    EXPECT_LE(r.Right, work.Right);
    EXPECT_LE(r.Bottom, work.Bottom);
    // Only the first row has X 100: there the menu fits, and its corner must sit exactly on the
    // point.
    if (row.At.X == 100) {
      EXPECT_EQ(r.Left, 100);
      EXPECT_EQ(r.Top, 100);
    }
    if (row.At.X == screen.cx - 5) {
      EXPECT_EQ(r.Right, screen.cx - 5) << "flipped to the left of the point";
    }
    DestroyMenu(menu);
  }
}

TEST_F(MenuTrackTest, TheForegroundAndActiveWindowDoNotChange) {
  HMENU menu = FileMenu();
  HWND during = nullptr, activeDuring = nullptr;
  WhenIdle([&](HWND popup) {
    during = GetForegroundWindow();
    activeDuring = GetActiveWindow();
    // A click on the menu's own window must not activate it either.
    RECT r;
    GetWindowRect(popup, &r);
    InputMouseMove({r.Left + 1, r.Top + 1});
    InputMouseButton(0, true, {r.Left + 1, r.Top + 1});
    InputMouseButton(0, false, {r.Left + 1, r.Top + 1});
    Keys({VK_DOWN, VK_RETURN});
  });
  ASSERT_EQ(GetForegroundWindow(), owner_);
  EXPECT_EQ(Track(menu), 1u);
  Pump();
  EXPECT_EQ(during, owner_);
  EXPECT_EQ(activeDuring, owner_);
  EXPECT_EQ(GetForegroundWindow(), owner_);
  EXPECT_EQ(GetActiveWindow(), owner_);
  for (const Rec& r : OwnerLog(WM_ACTIVATE)) EXPECT_NE(LOWORD(r.WParam), WA_INACTIVE) << "the owner never lost activation";
  for (const Rec& r : OwnerLog(WM_NCACTIVATE)) EXPECT_NE(r.WParam, WPARAM(FALSE)) << "nor its active frame";
  DestroyMenu(menu);
}

// Repacks the three channels with Rgb so that a system colour can be compared with a surface
// pixel.
uint32_t Sys(int index) {
  const COLORREF c = GetSysColor(index);
  return Rgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// How many pixels of a screen rectangle of a window have the colour.
int CountColour(HWND top, const RECT& screen, uint32_t colour) {
  // Pixels are addressed from the window's corner, so the screen rectangle is shifted by the
  // window's origin. The mask drops the top byte, which is not part of the colour. A failed copy
  // gives -1, distinct from a count of none.
  SurfacePixels px;
  if (!CopyWindowSurface(top, px)) return -1;
  RECT wr;
  GetWindowRect(top, &wr);
  int n = 0;
  for (int y = screen.Top; y < screen.Bottom; ++y)
    for (int x = screen.Left; x < screen.Right; ++x) n += (px.At(x - wr.Left, y - wr.Top) & 0xFFFFFF) == colour;
  return n;
}

TEST_F(MenuTrackTest, TheClassicLookShowsTheHotRowAndGrayedText) {
  ASSERT_NE(Sys(COLOR_GRAYTEXT), Sys(COLOR_MENUTEXT));
  HMENU menu = FileMenu();
  RECT open{}, print{}, exitRow{};
  // The start value -1 fails each check below if the callback never runs.
  int hotFill = -1, grayInPrint = -1, grayInExit = -1, textInExit = -1, highlightInExit = -1;
  WhenIdle([&](HWND popup) {
    GetMenuItemRect(nullptr, menu, kOpen, &open);
    GetMenuItemRect(nullptr, menu, kPrint, &print);
    GetMenuItemRect(nullptr, menu, kExit, &exitRow);
    hotFill = CountColour(popup, open, Sys(COLOR_HIGHLIGHT));
    grayInPrint = CountColour(popup, print, Sys(COLOR_GRAYTEXT));
    grayInExit = CountColour(popup, exitRow, Sys(COLOR_GRAYTEXT));
    textInExit = CountColour(popup, exitRow, Sys(COLOR_MENUTEXT));
    highlightInExit = CountColour(popup, exitRow, Sys(COLOR_HIGHLIGHT));
    Keys({VK_ESCAPE});
  });
  Keys({VK_DOWN});  // Open becomes hot
  EXPECT_EQ(Track(menu), 0u);
  const int area = open.Width() * open.Height();
  EXPECT_GT(hotFill, area / 2) << "the hot row is filled with the highlight colour";
  EXPECT_GT(grayInPrint, 10) << "grayed text";
  EXPECT_EQ(grayInExit, 0) << "an enabled row has no grayed text";
  EXPECT_GT(textInExit, 10) << "an enabled row has menu text";
  EXPECT_EQ(highlightInExit, 0) << "a row that is not hot has no highlight";
  DestroyMenu(menu);
}

TEST_F(MenuTrackTest, TheLoopEndsWhenWhatItStandsOnGoesAway) {
  struct Row {
    const char* What;
    std::function<void()> Before;                 // queued before the call
    std::function<void(HWND owner, HMENU menu)> Do;  // at the first idle moment
    UINT Chosen;
    bool QuitAfter;
  };
  // In the last row the keys make More hot with its sub-menu open. Destroying that sub-menu leaves
  // More hot in the menu below, so Down reaches Exit and Enter returns 4; had the whole menu
  // ended, the result would be 0.
  const Row rows[] = {
      {"the menu is destroyed", {}, [](HWND, HMENU m) { DestroyMenu(m); }, 0, false},
      {"the owner is destroyed", {}, [](HWND o, HMENU) { DestroyWindow(o); }, 0, false},
      {"WM_QUIT arrives", {}, [](HWND, HMENU) { PostQuitMessage(7); }, 0, true},
      {"another window takes the capture", {}, [](HWND o, HMENU) { SetCapture(o); }, 0, false},
      // Only the sub-menu's level goes; the menu below goes on with the keys.
      {"the open sub-menu is destroyed", [] { Keys({VK_END, VK_UP, VK_RIGHT}); },
       [](HWND, HMENU m) {
         DestroyMenu(GetSubMenu(m, kMore));
         Keys({VK_DOWN, VK_RETURN});
       },
       4, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    HMENU menu = FileMenu();
    if (row.Before) row.Before();
    WhenIdle([&](HWND) { row.Do(owner_, menu); });
    EXPECT_EQ(Track(menu), row.Chosen);
    EXPECT_EQ(FindWindow("#32768", nullptr), nullptr) << "every level's window is gone";
    if (row.QuitAfter) {
      MSG m;
      // The loop takes WM_QUIT off the queue in order to stop, so it must post it again with the
      // same exit code, 7, for the outer message loop.
      ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "WM_QUIT is posted again";
      EXPECT_EQ(m.wParam, 7u);
    }
    if (GetCapture()) ReleaseCapture();
    DestroyMenu(menu);
    if (!IsWindow(owner_)) SetUp();  // a fresh owner for the rows that follow
  }
}

TEST_F(MenuTrackTest, BadArgumentsFail) {
  HMENU menu = FileMenu();
  EXPECT_EQ(TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, nullptr, nullptr), FALSE) << "no owner";
  EXPECT_EQ(TrackPopupMenuEx(reinterpret_cast<HMENU>(uintptr_t(0x7777)), 0, 0, 0, owner_, nullptr), FALSE);
  HMENU empty = CreatePopupMenu();
  EXPECT_EQ(TrackPopupMenuEx(empty, TPM_RETURNCMD, 0, 0, owner_, nullptr), FALSE) << "an empty menu shows nothing";
  DestroyMenu(empty);
  // A menu inside a menu's loop is refused: the first holds the mouse.
  BOOL nested = -1;
  WhenIdle([&](HWND) {
    // Must return at once while the outer menu goes on, and that one then ends with Escape.
    nested = TrackPopupMenuEx(menu, TPM_RETURNCMD, 0, 0, owner_, nullptr);
    Keys({VK_ESCAPE});
  });
  EXPECT_EQ(Track(menu), 0u);
  EXPECT_EQ(nested, FALSE);
  DestroyMenu(menu);
}

}  // namespace
}  // namespace wintest
