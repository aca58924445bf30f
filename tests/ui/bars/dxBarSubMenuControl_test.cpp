// The menu window on the headless display: its window kind, the placement
// rules worked out here from the work area and the menu's size on two
// monitor layouts, scrolling by its timer, the keys a menu treats itself,
// the right button, closing, the sounds, and the painter's frame and scroll
// buttons on a real window.
#include "ui/bars/windows/dxBarSubMenuControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/win/backend.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarLabels.h"
#include "ui/bars/painters/dxBarPainters.h"

namespace bartest {
namespace {

using win::HWND;

// A system colour as the display's snapshots hold it (0xRRGGBB).
uint32_t ScreenRGB(int AIndex) {
  // GetSysColor returns 0x00BBGGRR, so red and blue swap ends while green stays in the middle
  // byte. For example 0x112233 becomes 0x332211.
  const uint32_t c = win::GetSysColor(AIndex);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class MenuWindowTest : public MenuWindowFormTest {};

// The expected window from the placement rules for a menu of ASize opened at
// (X, Y) for an owner AOwnerWidth wide or AOwnerHeight high.
struct TPlaced {
  // Screen coordinates with exclusive right and bottom edges, compared as a whole with
  // GetScreenBounds.
  TRect Bounds;
  // The expected FlippedLeft and FlippedUp: true when the window lies left of, or above, the place
  // it would otherwise open at.
  bool Left, Up;
};

// A popup whose windows paint with the base painter (the sub-menu painter tables' painter).
class TBasePainterPopup : public TdxBarPopupMenu {
public:
  // The popup keeps just the pointer and does not free the painter.
  TBasePainterPopup(TComponent* AOwner, TdxBarPainter* APainter) : TdxBarPopupMenu(AOwner), painter_(APainter) {}
  // The painter is set before the window is handed back, so the caller never sees it with the
  // default one and its size is worked out with this painter's margins and spacing.
  TdxBarSubMenuControl* CreateSubMenuControl() override {
    TdxBarSubMenuControl* w = TdxBarPopupMenu::CreateSubMenuControl();
    w->SetPainter(painter_);
    return w;
  }

private:
  TdxBarPainter* painter_;
};

// ---------------------------------------------------------------- window kind

TEST_F(MenuWindowTest, TheWindowIsATopmostPopupThatNeverTakesTheForeground) {
  // Taken before the menu exists, so that the same value can be compared after opening and again
  // after a click.
  const HWND foreground = win::GetForegroundWindow();
  TdxBarPopupMenu* menu = NewMenu(3);
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  ASSERT_NE(window, nullptr);
  const HWND h = window->Handle();
  const win::DWORD style = win::DWORD(win::GetWindowLong(h, win::GWL_STYLE));
  // Masking with the wanted bits first leaves other style bits, such as WS_VISIBLE, free to
  // differ.
  EXPECT_EQ(style & (win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN),
            win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN);
  EXPECT_EQ(style & win::WS_CHILD, 0u);
  EXPECT_NE(win::GetWindowLong(h, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST, 0);
  EXPECT_EQ(win::GetClassLongPtr(h, win::GCL_STYLE), 0x82Bu);
  EXPECT_TRUE(win::IsWindowVisible(h));
  EXPECT_EQ(win::GetForegroundWindow(), foreground) << "opening";
  EXPECT_EQ(win::SendMessage(h, win::WM_GETDLGCODE, 0, 0), 7);
  EXPECT_EQ(CurrentBarControl(), window) << "the open menu is the active bar";
  // This entry has no OnClick handler, so the closing checked below comes from the click itself
  // and not from anything a handler did.
  ClickAt(CentreOf(menu->ItemLinks()->GetItem(1)));
  EXPECT_EQ(win::GetForegroundWindow(), foreground) << "clicking an entry";
  EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr) << "a click closes the menu";
  EXPECT_EQ(CurrentBarControl(), nullptr);
}

TEST_F(MenuWindowTest, OpeningPlaysMenuPopupAndAClickMenuCommand) {
  TdxBarPopupMenu* menu = NewMenu(2);
  int clicks = 0;
  menu->ItemLinks()->GetItem(0)->GetItem()->OnClick = [&](TObject*) { ++clicks; };
  Open(menu, 300, 300);
  // The whole list is compared, so a repeated, extra or misordered sound fails as well as a
  // missing one.
  EXPECT_EQ(Sounds, std::vector<std::string>{"MenuPopup"});
  ClickAt(CentreOf(menu->ItemLinks()->GetItem(0)));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Sounds, (std::vector<std::string>{"MenuPopup", "MenuCommand"}));
}

// ---------------------------------------------------------------- size and placement

TEST_F(MenuWindowTest, AnEmptyMenuIsOneHundredWideAndOneItemHighOfBackground) {
  TdxBarPainter painter(nullptr);
  // The form owns the popup, which is why the test does not delete it.
  auto* menu = new TBasePainterPopup(form.get(), &painter);
  TdxBarSubMenuControl* window = Open(menu, 100, 100);
  ASSERT_NE(window, nullptr);
  const int32_t spacing = painter.SubMenuItemSpacing();
  const TRect client = painter.SubMenuClientMargins(window);
  // The fixed 100 is the inside width; the spacing counts on both sides and the client margins are
  // added to that. A spacing of 1 with margins of 2 left and right would give 100 + 2 + 4 = 106.
  EXPECT_EQ(window->Width(), 100 + 2 * spacing + client.Left + client.Right);
  EXPECT_EQ(window->Height(), window->ItemHeight() + 2 * spacing + client.Top + client.Bottom);
  EXPECT_EQ(window->LayoutRect().Height(), window->ItemHeight());
  // The layout area is that one item height, all of it the menu's background.
  win::SurfacePixels pixels;
  ASSERT_TRUE(backend_->Snapshot(window->Handle(), pixels));
  const TRect layout = window->LayoutRect();
  const uint32_t face = ScreenRGB(win::COLOR_BTNFACE);
  // The snapshot counts from the window's corner, but the layout rectangle leaves the item spacing
  // out, so the spacing is added to both coordinates. ASSERT stops at the first wrong pixel
  // instead of reporting thousands.
  for (int32_t y = layout.Top; y < layout.Bottom; ++y)
    for (int32_t x = layout.Left; x < layout.Right; ++x)
      ASSERT_EQ(pixels.At(spacing + x, spacing + y), face) << x << "," << y;
}

// A menu window whose default entry height is fixed, so that odd and even
// heights can be scaled.
class TFixedItemHeightMenu : public TdxBarSubMenuControl {
public:
  TFixedItemHeightMenu(TComponent* ABarManager, int32_t AHeight) : TdxBarSubMenuControl(ABarManager), height_(AHeight) {}
  int32_t GetDefaultItemHeight() override { return height_; }

private:
  int32_t height_;
};

class TFixedItemHeightPopup : public TdxBarPopupMenu {
public:
  TFixedItemHeightPopup(TComponent* AOwner, int32_t AHeight) : TdxBarPopupMenu(AOwner), height_(AHeight) {}
  // Builds the window itself instead of calling the inherited method, because the height has to be
  // passed to the constructor. The bar manager is handed on.
  TdxBarSubMenuControl* CreateSubMenuControl() override { return new TFixedItemHeightMenu(BarManager(), height_); }

private:
  int32_t height_;
};

// A control that asks for a large entry whatever its links' options say.
class TLargeEntryControl : public TdxBarItemControl {
public:
  using TdxBarItemControl::TdxBarItemControl;
  // The link is not consulted, which lets the test below tell a control's own request apart from
  // one made through the links' options.
  TdxBarMenuItemSize GetMenuItemSize() const override { return misLarge; }
};

TEST_F(MenuWindowTest, EntriesThatAskForALargeEntryGetTwiceOrTwoAndAHalfTimesTheHeight) {
  // Heights before the painter's share is added. An entry that asks for a large size gets twice
  // the base under ordinary options and two and a half times under large ones: 19 gives 47.5,
  // rounded to 48. The separator is the base plus two lines of 2 in either case, so 19 gives 23.
  struct Case {
    int32_t base;
    bool largeOptions;
    int32_t button, asking, separator;  // the separator: captioned, not first, with its two lines
  } cases[] = {
      {20, false, 20, 40, 24},  // only the asking control grows
      {21, false, 21, 42, 25},
      {20, true, 50, 50, 24},  // under large options every entry but a separator asks
      {21, true, 52, 52, 25},  // 52.5 and 47.5: halves go to the even neighbour
      {19, true, 48, 48, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << (c.largeOptions ? ", large options" : ""));
    // A new popup for each case, since the height is fixed at construction and the large option
    // would otherwise stay on the links.
    auto* menu = new TFixedItemHeightPopup(form.get(), c.base);
    menu->ItemLinks()->Add()->SetItem(NewButton("Open"));
    auto* separator = new TdxBarSeparator(form.get());
    separator->SetBarManager(Manager());
    // Second place matters: a captioned separator that comes first is taller by one line, while
    // the table expects two.
    menu->ItemLinks()->Add()->SetItem(separator);
    menu->ItemLinks()->Add()->SetItem(NewButton("Close"));
    // Set before the menu opens, so that the first layout already uses it.
    if (c.largeOptions) menu->ItemLinks()->ItemOptions()->SetSize(misLarge);
    TdxBarSubMenuControl* window = Open(menu, 100, 100);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->ItemHeight(), c.base);
    // The separator column of the table has this 2 worked in (20 + 2 * 2 = 24), so another line
    // size would make the expected values meaningless.
    ASSERT_EQ(window->Painter()->SeparatorSize(), 2);
    // Each control adds the painter's own share to the window's entry height.
    int32_t adjust = 0;
    // The call changes its argument in place, so starting from 0 leaves the painter's share alone.
    // Despite the method's name, the amount is added to heights here.
    window->Painter()->AdjustGlyphAreaWidth(window, adjust);
    const int32_t button = c.button + adjust, askingHeight = c.asking + adjust, separatorHeight = c.separator + adjust;
    TdxBarItemLinks* links = menu->ItemLinks();
    EXPECT_EQ(window->GetItemHeight(links->GetItem(0)->Control()), button);
    EXPECT_EQ(window->GetItemHeight(links->GetItem(1)->Control()), separatorHeight);
    // Without a control there is nothing to ask, and the answer is the plain base without the
    // painter's share.
    EXPECT_EQ(window->GetItemHeight(nullptr), c.base);
    {
      // This control is made beside the one the link already has and takes no part in the layout,
      // which is why entry 2 is still expected at the ordinary button height below. The block
      // destroys it before the window closes.
      TLargeEntryControl asking(window, links->GetItem(2));
      EXPECT_EQ(window->GetItemHeight(&asking), askingHeight);
    }
    // The layout stacks the entries at those heights, and the window holds them all.
    EXPECT_EQ(links->GetItem(0)->ItemRect().Height(), button);
    EXPECT_EQ(links->GetItem(1)->ItemRect().Height(), separatorHeight);
    EXPECT_EQ(links->GetItem(2)->ItemRect().Height(), button);
    // Comparing the outer edges as well as the single heights shows that the entries touch. With
    // base 20, ordinary options and no painter's share, that is 2 * 20 + 24 = 64.
    EXPECT_EQ(links->GetItem(2)->ItemRect().Bottom - links->GetItem(0)->ItemRect().Top, 2 * button + separatorHeight);
    EXPECT_EQ(window->LayoutRect().Height(), 2 * button + separatorHeight);
    // The window is closed and the queue emptied so that the next case does not start with this
    // menu still open.
    window->Close();
    Pump();
  }
}

// Each entry is laid out at its own control's height: a captioned separator
// is taller than an entry by one line when it comes first and by two further
// down; one without caption is the menu's separator height.
TEST_F(MenuWindowTest, EntriesAreLaidOutAtTheHeightTheirOwnControlsAnswer) {
  constexpr int32_t kEntry = 20;
  auto* menu = new TFixedItemHeightPopup(form.get(), kEntry);
  // All separators get the same caption text; only ShowCaption differs, so a separator that is not
  // captioned still has text that must not affect its height.
  auto addSeparator = [&](bool ACaption) {
    auto* separator = new TdxBarSeparator(form.get());
    separator->SetBarManager(Manager());
    separator->SetCaption("Group");
    separator->SetShowCaption(ACaption);
    menu->ItemLinks()->Add()->SetItem(separator);
  };
  addSeparator(true);
  menu->ItemLinks()->Add()->SetItem(NewButton("Open"));
  addSeparator(true);
  menu->ItemLinks()->Add()->SetItem(NewButton("Close"));
  addSeparator(false);
  menu->ItemLinks()->Add()->SetItem(NewButton("Quit"));
  TdxBarSubMenuControl* window = Open(menu, 100, 100);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->ItemHeight(), kEntry);
  // Read from the painter rather than written as numbers, so the test follows whichever painter
  // the window uses.
  const int32_t line = window->Painter()->SeparatorSize(), plain = window->Painter()->SubMenuSeparatorHeight();
  ASSERT_GT(line, 0);
  // The painter's own share of every entry's height.
  int32_t adjust = 0;
  window->Painter()->AdjustGlyphAreaWidth(window, adjust);
  const int32_t entry = kEntry + adjust;
  // If both heights were equal, a separator without caption wrongly measured as an entry would go
  // unnoticed.
  ASSERT_NE(plain, entry);
  // In link order. With a line of 2 and no painter's share this is 22, 20, 24, 20, the plain
  // separator height and 20.
  const int32_t heights[] = {entry + line, entry, entry + 2 * line, entry, plain, entry};
  TdxBarItemLinks* links = menu->ItemLinks();
  // Checked before the loop, which uses one index for both the visible items and the six expected
  // heights.
  ASSERT_EQ(links->GetVisibleItemCount(), 6);
  // Carries the bottom of the previous entry, so a gap or an overlap fails at the entry where it
  // begins.
  int32_t top = window->LayoutRect().Top;
  for (int32_t i = 0; i < 6; ++i) {
    const TRect r = links->VisibleItems(i)->ItemRect();
    EXPECT_EQ(r.Top, top) << i;
    EXPECT_EQ(r.Height(), heights[i]) << i;
    top = r.Bottom;
  }
  EXPECT_EQ(top, window->LayoutRect().Bottom) << "the window holds them all";
  window->Close();
  Pump();
}

// A drop-down button's menu opened from the keyboard starts with its first
// entry selected; opened by the mouse's path it starts with none.
TEST_F(MenuWindowTest, ADropDownOpenedFromTheKeyboardSelectsItsFirstEntry) {
  for (bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "keyboard" : "mouse");
    TdxBarPopupMenu* inner = NewMenu(3);
    TdxBarButton* dropDown = NewButton("More");
    dropDown->SetButtonStyle(bsDropDown);
    dropDown->SetDropDownMenu(inner);
    auto* outer = new TdxBarPopupMenu(form.get());
    outer->ItemLinks()->Add()->SetItem(dropDown);
    outer->ItemLinks()->Add()->SetItem(NewButton("Close"));
    TdxBarSubMenuControl* window = Open(outer, 100, 100);
    ASSERT_NE(window, nullptr);
    // The link's control is fetched after the outer menu has opened. The cast is needed for the
    // drop-down calls of a button control, and a null result ends the test before they are made.
    auto* control = dynamic_cast<TdxBarButtonControl*>(outer->ItemLinks()->GetItem(0)->Control());
    ASSERT_NE(control, nullptr);
    if (byKey) {
      // The key is sent to the window, not to the control, so the drop-down button has to be
      // selected first for the Right key to act on it.
      window->SelectControl(control);
      KeyTo(window, win::VK_RIGHT);
    } else {
      // Calls the control directly with false, the path without a key, so no mouse movement can
      // select an entry in the new menu by accident.
      control->DropDown(false);
      Pump();
    }
    TdxBarSubMenuControl* opened = WindowOf(inner->ItemLinks());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(control->IsDroppedDown());
    EXPECT_EQ(opened->GetSelectedControl(), byKey ? inner->ItemLinks()->GetItem(0)->Control() : nullptr);
    // The inner menu goes first, while the control it hangs from still exists; closing the outer
    // window follows.
    control->CloseUp(true);
    window->Close();
    Pump();
  }
}

TEST_F(MenuWindowTest, PlacementKeepsTheMenuInTheWorkAreaOfItsMonitor) {
  for (const TMonitorLayout& layout : MonitorLayouts()) {
    SCOPED_TRACE(layout.Name);
    // Set before the menus are made and measured, because the expected rectangles are worked out
    // from this layout's work area.
    backend_->SetMonitors(layout.Monitors);
    const TRect wa = layout.Work;
    TdxBarPopupMenu* small = NewMenu(3);
    TdxBarPopupMenu* tall = NewMenu(60);
    // The menus' own sizes, asked of a window opened in the middle.
    TSize s, t;
    {
      TdxBarSubMenuControl* w = Open(small, wa.Left + 300, wa.Top + 200);
      ASSERT_NE(w, nullptr);
      w->CalcSize(s);
      EXPECT_EQ(TSize(w->Width(), w->Height()), s) << "it fits: nothing moves or cuts it";
      w->Close();
      w = Open(tall, wa.Left + 300, wa.Top + 200);
      w->CalcSize(t);
      w->Close();
    }
    ASSERT_GT(t.cy, wa.Height()) << "the tall menu must not fit";
    // The case near the bottom leaves 30 pixels below the opening point, so a menu of that height
    // or less would fit there and would not need to open upwards.
    ASSERT_GT(s.cy, 30);
    struct Case {
      const char* What;
      TdxBarPopupMenu* Menu;
      // The point is the owner's bottom edge when a height is given and its right edge when a
      // width is given. Opening on the other side must clear the owner: from Bottom - 30 with
      // height 20 the menu ends at Bottom - 50, and from Right - 30 with width 120 it ends at
      // Right - 150. Both zero means a bare point with nothing to clear.
      int32_t X, Y, OwnerWidth, OwnerHeight;
      TPlaced Want;
    } cases[] = {
        {"below a button, room enough", small, wa.Left + 100, wa.Top + 100, 0, 20,
         {TRect(wa.Left + 100, wa.Top + 100, wa.Left + 100 + s.cx, wa.Top + 100 + s.cy), false, false}},
        {"below a button near the bottom: opens above it", small, wa.Left + 100, wa.Bottom - 30, 0, 20,
         {TRect(wa.Left + 100, wa.Bottom - 50 - s.cy, wa.Left + 100 + s.cx, wa.Bottom - 50), false, true}},
        {"taller than the room below and more room below than above: cut at the bottom", tall, wa.Left + 100,
         wa.Top + 40, 0, 20, {TRect(wa.Left + 100, wa.Top + 40, wa.Left + 100 + t.cx, wa.Bottom), false, false}},
        {"taller than the work area, more room above: above the button, cut at the top", tall, wa.Left + 100,
         wa.Bottom - 40, 0, 20, {TRect(wa.Left + 100, wa.Top, wa.Left + 100 + t.cx, wa.Bottom - 60), false, true}},
        {"beside an item near the right edge: flips left of it", small, wa.Right - 30, wa.Top + 100, 120, 0,
         {TRect(wa.Right - 150 - s.cx, wa.Top + 100, wa.Right - 150, wa.Top + 100 + s.cy), true, false}},
        {"beside an item near the bottom: moved up into the work area", small, wa.Left + 200, wa.Bottom - 10, 120, 0,
         {TRect(wa.Left + 200, wa.Bottom - s.cy, wa.Left + 200 + s.cx, wa.Bottom), false, false}},
        {"no owner at the bottom right corner: left of and above the point", small, wa.Right - 10, wa.Bottom - 10,
         0, 0, {TRect(wa.Right - 10 - s.cx, wa.Bottom - 10 - s.cy, wa.Right - 10, wa.Bottom - 10), true, true}},
        {"no owner, taller than the work area: from its top, cut", tall, wa.Left + 10, wa.Top + 300, 0, 0,
         {TRect(wa.Left + 10, wa.Top, wa.Left + 10 + t.cx, wa.Bottom), false, false}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.What);
      TdxBarSubMenuControl* w = Open(c.Menu, c.X, c.Y, c.OwnerWidth, c.OwnerHeight);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->GetScreenBounds(), c.Want.Bounds);
      EXPECT_EQ(w->FlippedLeft(), c.Want.Left);
      EXPECT_EQ(w->FlippedUp(), c.Want.Up);
      EXPECT_GE(w->GetScreenBounds().Top, wa.Top);
      EXPECT_LE(w->GetScreenBounds().Bottom, wa.Bottom);
      // Brings the layout up to date first, since whether anything is left below depends on how
      // many entries fit in the final bounds.
      w->Recalculate();
      EXPECT_EQ(w->CanScrollDown(), c.Menu == tall) << "a cut menu scrolls";
      w->Close();
    }
  }
}

TEST_F(MenuWindowTest, AWorkAreaShorterThanOneEntryStillGetsAWindowThatCanClose) {
  // The first rectangle is the whole monitor and the second its work area, here just 10 pixels
  // high.
  backend_->SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 10}}});
  TdxBarPopupMenu* menu = NewMenu(4);
  TdxBarSubMenuControl* window = Open(menu, 100, 5);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetScreenBounds().Top, 0);
  EXPECT_EQ(window->GetScreenBounds().Bottom, 10);
  // Painting and then a selection key both have to cope with a window in which not even one entry
  // fits, before Escape closes it.
  window->Invalidate();
  Pump();
  KeyTo(window, win::VK_DOWN);
  KeyTo(window, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr);
  EXPECT_FALSE(menu->IsShowing());
}

// ---------------------------------------------------------------- scrolling

class MenuScrollTest : public MenuWindowTest {
protected:
  void SetUp() override {
    MenuWindowTest::SetUp();
    // A work area 400 high, too low for 40 entries, so the menu is cut and has something to
    // scroll.
    backend_->SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 400}}});
    menu = NewMenu(40);
    window = Open(menu, 100, 20);
    ASSERT_NE(window, nullptr);
    window->Recalculate();
    // A precondition of the tests below: without it there would be no down button to rest on.
    ASSERT_TRUE(window->CanScrollDown());
  }
  // A point inside the up (False) or down (True) scroll button.
  TPoint OverButton(bool ADown) {
    // The second argument of the painter's method selects the up button, hence the negation. The
    // centre of the rectangle is then turned into the screen coordinates that MoveTo takes.
    const TRect r = window->Painter()->SubMenuScrollButtonRect(window, !ADown);
    return window->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  void Tick() {
    // SendMessage returns after the window has handled the message, so one call is exactly one
    // step. The recalculation afterwards lets the layout follow the new top index before the test
    // reads it.
    win::SendMessage(window->Handle(), win::WM_TIMER, TdxBarSubMenuControl::ScrollTimer, 0);
    window->Recalculate();
  }
  // The window system's own ticks are held back while the loop is pumped, so
  // that only Tick scrolls: on a loaded machine a pump can outlast several
  // ticks and scroll the menu to its end before the test looks.
  void HoldTicks() {
    // Setting handled drops a message taken from the queue. Tick still gets through because sent
    // messages go straight to the window procedure and do not pass this handler. Other windows'
    // timers and other timer ids are left alone.
    Application->OnMessage = [this](win::MSG& m, bool& handled) {
      if (m.message == win::WM_TIMER && m.hwnd == window->Handle() && m.wParam == TdxBarSubMenuControl::ScrollTimer)
        handled = true;
    };
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before the base class takes down what
    // the handler reads.
    Application->OnMessage = nullptr;
    MenuWindowTest::TearDown();
  }

  TdxBarPopupMenu* menu = nullptr;
  TdxBarSubMenuControl* window = nullptr;
};

TEST_F(MenuScrollTest, EachTickOverAScrollButtonMovesOneEntryAndTheTopStopsAtZero) {
  // Has to come before the pointer moves, since resting on the button starts the real timer.
  HoldTicks();
  MoveTo(OverButton(true));
  ASSERT_NE(window->ScrollTimerId(), 0u) << "resting over the down button starts the timer";
  EXPECT_EQ(window->GetScrollInterval(), 80u);
  EXPECT_EQ(window->GetSelectedControl(), nullptr);
  for (int i = 0; i < 3; ++i) {
    const int32_t before = window->TopIndex();
    Tick();
    EXPECT_EQ(window->TopIndex(), before + 1);
  }
  // The first entry shown is the one after the top: the up button covers the top one.
  EXPECT_EQ(window->GetFirstVisibleItemControl(), menu->ItemLinks()->GetItem(window->TopIndex() + 1)->Control());
  MoveTo(OverButton(false));
  ASSERT_NE(window->ScrollTimerId(), 0u);
  while (window->TopIndex() > 0) {
    const int32_t before = window->TopIndex();
    Tick();
    // ASSERT rather than EXPECT: if a tick failed to scroll, the loop's condition would stay true
    // and the test would never end.
    ASSERT_EQ(window->TopIndex(), before - 1);
  }
  // One tick more than needed, sent with the top index already at zero.
  Tick();
  EXPECT_EQ(window->TopIndex(), 0) << "never above the first entry";
  EXPECT_EQ(window->ScrollTimerId(), 0u) << "the timer stops once nothing is left to scroll";
}

TEST_F(MenuScrollTest, AButtonPressIsIgnoredWhileTheScrollTimerRuns) {
  HoldTicks();
  int clicks = 0;
  TdxBarItem* second = menu->ItemLinks()->GetItem(1)->GetItem();
  second->OnClick = [&](TObject*) { ++clicks; };
  MoveTo(OverButton(true));
  ASSERT_NE(window->ScrollTimerId(), 0u);
  Tick();
  const TPoint entry = window->ScreenToClient(CentreOf(menu->ItemLinks()->GetItem(3)));
  // Mouse messages carry x in the low word and y in the high word: (30, 50) becomes 0x0032001E.
  // Casting to 16 bits first keeps a negative x from spilling into the y half.
  const win::LPARAM at = win::LPARAM((uint32_t(uint16_t(entry.Y)) << 16) | uint16_t(entry.X));
  // Sent straight to the window, so the real pointer stays over the scroll button and the timer
  // keeps running.
  win::SendMessage(window->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
  win::SendMessage(window->Handle(), win::WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(window->GetSelectedControl(), nullptr);
  EXPECT_EQ(WindowOf(menu->ItemLinks()), window) << "still open";
}

TEST_F(MenuScrollTest, ATimerMessageAfterTheWindowWentIsDropped) {
  MoveTo(OverButton(true));
  // The handle is copied while the window exists; after Close the test uses this copy and no
  // longer touches the window pointer.
  const HWND h = window->Handle();
  window->Close();
  EXPECT_FALSE(win::IsWindow(h));
  // The tick names a handle that is already destroyed, as a late one still in the queue would.
  // Pumping must get past it without reaching the closed menu.
  win::PostMessage(h, win::WM_TIMER, TdxBarSubMenuControl::ScrollTimer, 0);
  Pump();
  EXPECT_FALSE(menu->IsShowing());
}

TEST_F(MenuScrollTest, KeyboardSelectionScrollsTheSelectedEntryIntoView) {
  TdxBarItemLink* last = menu->ItemLinks()->GetItem(39);
  KeyTo(window, win::VK_END);
  ASSERT_EQ(window->GetSelectedControl(), last->Control());
  window->Recalculate();
  EXPECT_GT(window->TopIndex(), 0);
  // A non-empty rectangle that also ends within the layout bounds shows the entry is really laid
  // out in view, not merely selected.
  EXPECT_FALSE(last->ItemRect().IsEmpty());
  EXPECT_LE(last->ItemRect().Bottom, window->LayoutBounds().Bottom);
  EXPECT_LE(window->LastShownIndex(), 39);
  KeyTo(window, win::VK_HOME);
  window->Recalculate();
  EXPECT_EQ(window->TopIndex(), 0);
}

// ---------------------------------------------------------------- keys, buttons and closing

TEST_F(MenuWindowTest, EscapeFreesARootMenuAndItsOwnerHearsItClosed) {
  TdxBarPopupMenu* menu = NewMenu(2);
  int closeUps = 0;
  menu->OnCloseUp = [&](TObject*) { ++closeUps; };
  TdxBarSubMenuControl* window = Open(menu, 100, 100);
  ASSERT_TRUE(menu->IsShowing());
  KeyTo(window, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr);
  EXPECT_FALSE(menu->IsShowing());
  // Exactly one call is expected, so a close reported both by the window and by the menu would
  // fail.
  EXPECT_EQ(closeUps, 1);
  EXPECT_EQ(CurrentBarControl(), nullptr);
}

TEST_F(MenuWindowTest, TheRightButtonActsAsTheLeftUnlessTheMenuOpenedForAnOwner) {
  for (bool forOwner : {false, true}) {
    SCOPED_TRACE(forOwner ? "opened below an owner" : "context menu");
    TdxBarPopupMenu* menu = NewMenu(2);
    int clicks = 0;
    menu->ItemLinks()->GetItem(0)->GetItem()->OnClick = [&](TObject*) { ++clicks; };
    // With no owner width either, a height of 0 makes this a context menu at a bare point, while
    // 20 makes it a menu below an owner.
    Open(menu, 100, 100, 0, forOwner ? 20 : 0);
    ClickAt(CentreOf(menu->ItemLinks()->GetItem(0)), 1);
    EXPECT_EQ(clicks, forOwner ? 0 : 1);
    // The click that counts closes its menu, so the lookup finds a window just when the menu
    // stayed open; closing it keeps the next round apart.
    if (TdxBarSubMenuControl* w = WindowOf(menu->ItemLinks())) w->Close();
  }
}

TEST_F(MenuWindowTest, AMenuFreedWithItsOwnerTakesItsWindowAlong) {
  TdxBarPopupMenu* menu = NewMenu(3);
  TdxBarSubMenuControl* window = Open(menu, 100, 100);
  // Deleting the menu takes the window with it, so the handle is saved for the check and the
  // window pointer is not used again.
  const HWND h = window->Handle();
  delete menu;
  Pump();
  EXPECT_FALSE(win::IsWindow(h));
  EXPECT_EQ(CurrentBarControl(), nullptr);
}

TEST_F(MenuWindowTest, TheCustomizingPopupOwnsTheLinksItIsFilledWith) {
  auto* popup = new TdxBarCustomizingPopup(Manager());
  EXPECT_FALSE(popup->Animated);
  EXPECT_TRUE(popup->IsInternal());
  EXPECT_FALSE(popup->IsCustomizing());
  ASSERT_NE(popup->OwnLinks(), nullptr);
  EXPECT_EQ(popup->ItemLinks(), popup->OwnLinks());
  // The cast picks the interface part of the object, which can lie at another address than the
  // popup itself, so that like is compared with like.
  EXPECT_EQ(popup->OwnLinks()->Owner(), static_cast<IdxBarLinksOwner*>(popup));
  // The callback is installed before ShowItemsForCustomizing, which has it fill the popup's own
  // links; the count of 2 below shows it ran once.
  popup->FillItems = [&](TdxBarItemLinks* ALinks) {
    ALinks->Add()->SetItem(NewButton("Reset"));
    ALinks->Add()->SetItem(NewButton("Delete"));
  };
  popup->ShowItemsForCustomizing();
  EXPECT_EQ(popup->OwnLinks()->Count(), 2);
  // The position is given before the popup is shown, and the window is expected exactly there.
  popup->SetLeft(120);
  popup->SetTop(140);
  popup->ShowAnimated();
  Pump();
  EXPECT_TRUE(win::IsWindowVisible(popup->Handle()));
  EXPECT_EQ(popup->GetScreenBounds().TopLeft(), TPoint(120, 140));
  KeyTo(popup, win::VK_ESCAPE);
  // The pointer is only looked up among the live controls and not followed, because the object
  // should be gone by now.
  EXPECT_FALSE(IsLiveBarControl(popup)) << "Escape frees it with its links";
}

// ---------------------------------------------------------------- the painter on the real window

TEST_F(MenuWindowTest, TheBasePainterFramesTheRealWindowAndDrawsItsScrollButtonsAtTheClientEnds) {
  // With 300 pixels of work area the 30 entries do not fit, so the window is cut and needs scroll
  // buttons.
  backend_->SetMonitors({{{0, 0, 1024, 768}, {0, 0, 1024, 300}}});
  TdxBarPainter painter(nullptr);
  auto* menu = new TBasePainterPopup(form.get(), &painter);
  for (int i = 1; i <= 30; ++i) menu->ItemLinks()->Add()->SetItem(NewButton("Entry " + std::to_string(i)));
  TdxBarSubMenuControl* window = Open(menu, 50, 10);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Painter(), &painter);
  // Moves the top off the first entry, so that there is something to scroll in both directions and
  // both buttons are drawn.
  window->SetTopIndex(2);
  window->Invalidate();
  Pump();
  win::SurfacePixels pixels;
  ASSERT_TRUE(backend_->Snapshot(window->Handle(), pixels));
  const int32_t w = window->Width(), h = window->Height();
  // The plain frame: light on the left and top, the dark outer edge right and bottom.
  const uint32_t face = ScreenRGB(win::COLOR_BTNFACE), dark = ScreenRGB(win::COLOR_3DDKSHADOW);
  // The four probes sit in the middle of the edges, away from the corners where two sides meet.
  EXPECT_EQ(pixels.At(0, h / 2), face);
  EXPECT_EQ(pixels.At(w / 2, 0), face);
  EXPECT_EQ(pixels.At(w - 1, h / 2), dark);
  EXPECT_EQ(pixels.At(w / 2, h - 1), dark);
  // Both buttons, one item high at the ends of the client bounds, hold an
  // arrow of size (height div 3 - 1): size squared pixels of button text.
  const int32_t buttonHeight = window->GetDefaultItemHeight(), size = buttonHeight / 3 - 1;
  const TRect area = window->GetScrollAreaRect();
  // Both points are in screen coordinates; their difference is the offset of the client area
  // within the window, which turns client positions into snapshot positions.
  const TPoint origin = window->ClientOrigin() - window->GetScreenBounds().TopLeft();
  const uint32_t text = ScreenRGB(win::COLOR_BTNTEXT);
  // Entry captions may use the same text colour, so the count is confined to the two button
  // rectangles. A caption showing through a button would raise it above the arrow's own pixels.
  for (const TRect& button : {TRect(area.Left, area.Top, area.Right, area.Top + buttonHeight),
                              TRect(area.Left, area.Bottom - buttonHeight, area.Right, area.Bottom)}) {
    int32_t arrow = 0;
    for (int32_t y = button.Top; y < button.Bottom; ++y)
      for (int32_t x = button.Left; x < button.Right; ++x)
        arrow += pixels.At(origin.X + x, origin.Y + y) == text ? 1 : 0;
    EXPECT_EQ(arrow, size * size) << "button at " << button.Top;
  }
  // Closed while the local painter still exists, since the window paints through a pointer to it.
  window->Close();
}

}  // namespace
}  // namespace bartest
