// The toolbar window's mark and its drop-down, the MDI buttons, the double
// click that floats and docks a bar, focus and keyboard mode. Mouse input is
// injected at points worked out from the painter's mark size and the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/menu.h"
#include "tests/ui/bars/mark_doubles.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/windows/dxBarToolbarMark.h"
#include "ui/lookandfeel/cxControls.h"

namespace bartest {
namespace {

// The links are equal and start no group, so no separator enters the sums: n links are n * 40
// long, and a width alone decides how many of them fit.
constexpr int32_t kLinkWidth = 40, kLinkHeight = 22, kLinkCount = 5;

// Fixture for the mark, focus and drag area tests. The helpers that bring up a window or send it
// mouse input pump the messages before they return, so a test can read the window's state straight
// after the call.
class ToolbarMarkTest : public ToolbarFormTest {
protected:
  // A top bar of kLinkCount equal links whose window has room for AShown of
  // them and the mark; as the dock site does, HiddenLinks tells the rest are hidden.
  TdxBarControl* TopBarShowing(int32_t AShown, bool AAllowQuickCustomizing = true) {
    TdxBar* bar = NewBar({});
    // Set before the window is made and measured, because quick customizing takes part in deciding
    // whether a bar has a mark at all.
    bar->SetAllowQuickCustomizing(AAllowQuickCustomizing);
    for (int32_t i = 0; i < kLinkCount; ++i) AddLink(bar, {kLinkWidth, kLinkHeight});
    TdxBarControl* w = WindowFor(bar, dsTop);
    // Needed for bars without quick customizing: hidden links are then the only reason for a mark,
    // so a test that wants one with AAllowQuickCustomizing false depends on this flag.
    w->HiddenLinks = AShown < kLinkCount;
    const int32_t mark = w->Painter()->BarMarkSize();
    // The links must end inside the width less the mark. For AShown 2 that leaves 80 pixels: the
    // second link ends at 80 and fits, the third would end at 120 and is hidden.
    const TSize size = w->CalcSizeForWidth(dsTop, AShown * kLinkWidth + mark);
    // The calculated size is a client size, while SetBounds takes the whole window, so the frame
    // (window size less client size) is added in both directions.
    w->SetBounds(0, 0, size.cx + w->Width() - w->ClientWidth(), size.cy + w->Height() - w->ClientHeight());
    w->CalcItemPositions();
    w->SetVisible(true);
    Pump();
    return w;
  }
  // The middle of the mark at the end of a docked horizontal bar.
  void ClickMark(TdxBarControl* w) {
    const int32_t mark = w->Painter()->BarMarkSize();
    // For a client 91 wide and a mark of 11, the mark covers 80 to 91 and the click lands at 91 -
    // 5 - 1 = 85, its middle. The sum holds only while the mark lies at the right end of the
    // client area.
    Click(w, w->ClientWidth() - mark / 2 - 1, w->ClientHeight() / 2);
    Pump();
  }
  // The popup shows copies of ABar's links.
  void FillFrom(TdxBarControl* APopup, TdxBar* ABar) {
    for (int32_t i = 0; i < ABar->GetItemLinks()->Count(); ++i)
      APopup->ItemLinks()->Add()->Assign(ABar->GetItemLinks()->GetItem(i));
  }
  // The window's hit test finds the drag area (the grip of a docked bar,
  // the caption of a floating one), then the double click arrives there.
  void DoubleClickDragArea(TdxBarControl* w) {
    // In client coordinates x = -2 lies left of the client area, in the frame where a docked
    // horizontal bar has its grip.
    win::POINT screen{-2, 2};
    win::ClientToScreen(w->Handle(), &screen);
    if (w->DockingStyle() == dsNone) {
      // The caption rectangle is relative to the window's corner, so the window's screen position
      // is added before stepping 2 pixels inside.
      const TRect bounds = w->GetScreenBounds(), caption = w->GetCaptionRect();
      screen = {bounds.Left + caption.Left + 2, bounds.Top + caption.Top + 2};
    }
    // The hit test must come first, since it leaves the hit code that is checked next.
    // WM_NCHITTEST carries screen coordinates, unlike the double click below.
    win::SendMessage(w->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(screen.X, screen.Y));
    // A failed ASSERT returns from this helper only; the calling test goes on to its own
    // expectations.
    ASSERT_EQ(w->HitCode(), win::HTCAPTION);
    // WM_LBUTTONDBLCLK carries client coordinates. The drag area lies outside the client area, so
    // a coordinate is negative here.
    win::POINT client = screen;
    win::ScreenToClient(w->Handle(), &client);
    win::SendMessage(w->Handle(), win::WM_LBUTTONDBLCLK, win::MK_LBUTTON, win::MAKELPARAM(client.X, client.Y));
    Pump();
  }
  // The links of the popup made last, or null when the designer has made none, so callers check
  // Made first.
  TdxBarItemLinks* PopupLinks(TQuickPopupDesigner& ADesigner) {
    return ADesigner.Made.empty() ? nullptr : ADesigner.Made.back()->ItemLinks();
  }
};

// ---------------------------------------------------------------- the mark

TEST_F(ToolbarMarkTest, TheDropDownListsTheLinksThatDoNotFitThenAddOrRemoveButtons) {
  struct Case {
    int32_t Shown;
    bool AllowQuickCustomizing;
  };
  // With five links the cases give 3 + 1, 4 + 1, 1 + 0 and 0 + 1 entries. The last one shows that
  // the drop-down opens for its customizing entry alone.
  for (const Case& c : {Case{2, true}, Case{1, true}, Case{4, false}, Case{kLinkCount, true}}) {
    SCOPED_TRACE(std::to_string(c.Shown) + (c.AllowQuickCustomizing ? " quick" : ""));
    // Each case has its own designer, so Made holds only the popup of this case and the size check
    // below can ask for exactly one.
    TQuickPopupDesigner designer;
    TdxBarControl* w = TopBarShowing(c.Shown, c.AllowQuickCustomizing);
    TdxBarItemLinks* barLinks = w->ItemLinks();
    // The expected entries are counted from c.Shown, so the layout must really show that many
    // links before the mark is pressed.
    ASSERT_EQ(barLinks->GetVisibleItemCount(), c.Shown);
    ASSERT_TRUE(w->HasMark());

    ClickMark(w);
    ASSERT_EQ(designer.Made.size(), 1u);
    // The mark's states as these tests read them: 0 at rest, 1 hot under the mouse, 2 while the
    // drop-down is open.
    EXPECT_EQ(w->GetMarkState(), 2);
    EXPECT_EQ(w->QuickPopup(), designer.Made[0]);
    TdxBarItemLinks* links = PopupLinks(designer);
    const int32_t hidden = kLinkCount - c.Shown;
    ASSERT_EQ(links->Count(), hidden + (c.AllowQuickCustomizing ? 1 : 0));
    for (int32_t i = 0; i < hidden; ++i) {
      // The hidden links are the tail of the bar. With 2 shown, entries 0, 1 and 2 stand for the
      // bar's links 2, 3 and 4, in the same order.
      TdxBarItemLink* original = barLinks->GetItem(c.Shown + i);
      EXPECT_EQ(links->GetItem(i)->GetItem(), original->GetItem()) << i;
      // The entry is a link of its own to the same item; RepresentedLink leads back to the very
      // link on the bar.
      EXPECT_EQ(links->GetItem(i)->RepresentedLink, original) << i;
    }
    if (c.AllowQuickCustomizing) {
      // The customizing entry follows the hidden links, so its index equals their number. It
      // starts a group even when it is the only entry.
      TdxBarItemLink* entry = links->GetItem(hidden);
      auto* item = dynamic_cast<TdxBarQuickAccessItem*>(entry->GetItem());
      ASSERT_NE(item, nullptr);
      EXPECT_EQ(item->Caption(), "&Add or Remove Buttons");
      EXPECT_EQ(item->Toolbar, w);
      EXPECT_TRUE(entry->StoredBeginGroup());
    }

    // A second press closes the drop-down and leaves the mark hot.
    const int32_t destroyed = TQuickPopupDouble::Destroyed;
    ClickMark(w);
    // Destroyed is a running total shared by all popups of the double, so the difference is
    // checked and not the value.
    EXPECT_EQ(TQuickPopupDouble::Destroyed, destroyed + 1);
    EXPECT_EQ(w->QuickPopup(), nullptr);
    // The pointer is still over the mark after the click, hence 1 and not 0.
    EXPECT_EQ(w->GetMarkState(), 1);
  }
}

// The Standard look shows no mark of its own for quick customizing; the
// Enhanced one does.
TEST_F(ToolbarMarkTest, ABarWithAllLinksShownAndNoQuickCustomizingHasNoMark) {
  struct Case {
    TdxBarManagerStyle Style;
    bool ShowMark, AllowQuickCustomizing;
    int32_t Shown;
    bool Mark;
  };
  // ShowMark false wins even over hidden links. In the Standard style the window is sized for all
  // its links whatever width is asked for, so in the last row it is HiddenLinks, set by
  // TopBarShowing, that calls for the mark.
  const Case cases[] = {
      {bmsEnhanced, true, false, kLinkCount, false}, {bmsEnhanced, true, true, kLinkCount, true},
      {bmsEnhanced, true, false, 2, true},           {bmsEnhanced, false, true, 2, false},
      {bmsStandard, true, true, kLinkCount, false},  {bmsStandard, true, false, 2, true},
  };
  for (const Case& c : cases) {
    // The style comes before the bar is built, because it decides whether the layout may hide
    // links.
    manager->SetStyle(c.Style);
    SCOPED_TRACE(std::to_string(c.Style) + std::to_string(c.ShowMark) + std::to_string(c.AllowQuickCustomizing) +
                 std::to_string(c.Shown));
    TdxBarControl* w = TopBarShowing(c.Shown, c.AllowQuickCustomizing);
    // Set only after the layout; the test does not place the controls again, so the three getters
    // below must follow the property by themselves.
    w->Bar()->SetShowMark(c.ShowMark);
    EXPECT_EQ(w->HasMark(), c.Mark);
    EXPECT_EQ(w->GetMarkSize(), c.Mark ? w->Painter()->BarMarkSize() : 0);
    EXPECT_EQ(w->GetMarkRect().IsEmpty(), !c.Mark);
  }
}

// The program has no design controller: the toolbar makes the drop-down itself.
TEST_F(ToolbarMarkTest, WithoutADesignControllerTheToolbarMakesTheDropDownItself) {
  // The program installs the controller at start-up; this is the toolbar's own fallback.
  IdxBarControlDesigner* installed = std::exchange(dxBarControlDesigner(), nullptr);
  // Both accessors return references to pointers shared by the whole program. Each is emptied here
  // and its old value kept for the restore.
  IdxBarHookDesigner* hookDesigner = std::exchange(dxBarHookPartners().Designer, nullptr);
  // Runs on every way out, also when an ASSERT returns early. Otherwise the tests that follow
  // would run without their designers.
  TScopeExit restore([&] {
    dxBarControlDesigner() = installed;
    dxBarHookPartners().Designer = hookDesigner;
  });
  TdxBarControl* w = TopBarShowing(2);
  ClickMark(w);
  EXPECT_EQ(w->GetMarkState(), 2);
  TCustomdxBarControl* popup = w->QuickPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(win::IsWindowVisible(popup->Handle()));
  EXPECT_EQ(popup->ItemLinks()->Count(), kLinkCount - 2 + 1) << "the hidden links, then Add or Remove Buttons";
  // The fallback popup must draw in the look of the bar it belongs to.
  EXPECT_EQ(popup->Painter(), w->Painter());
  ClickMark(w);
  EXPECT_EQ(w->QuickPopup(), nullptr);
  EXPECT_EQ(w->GetMarkState(), 1);
}

// Here the drop-down is closed from its own side, by Hide, and not by a second press on the mark.
// The bar must still learn of it and let go of the popup.
TEST_F(ToolbarMarkTest, ClosingTheDropDownResetsTheMarkOfItsBar) {
  TQuickPopupDesigner designer;
  TdxBarControl* w = TopBarShowing(2);
  ClickMark(w);
  ASSERT_EQ(designer.Made.size(), 1u);
  const int32_t destroyed = TQuickPopupDouble::Destroyed;
  // Hide also destroys the popup, as the count below shows, so Made[0] must not be used after this
  // line.
  designer.Made[0]->Hide();
  EXPECT_EQ(TQuickPopupDouble::Destroyed, destroyed + 1);
  // At rest, not hot, although the pointer has not left the mark since the click; closing by a
  // press on the mark gives 1 instead.
  EXPECT_EQ(w->GetMarkState(), 0);
  EXPECT_EQ(w->QuickPopup(), nullptr);
  EXPECT_TRUE(w->Visible()) << "the toolbar stays";
}

TEST_F(ToolbarMarkTest, TheDropDownOpensBesideTheMarkInsideTheWorkArea) {
  const TRect area(0, 0, 1024, 740);
  // The work area ends 28 pixels above the screen's bottom, so a popup that kept only to the
  // monitor would fail the cases near 740.
  backend_->SetMonitors({{TRect(0, 0, 1024, 768), area}});
  TdxBar* top = NewBar({{40, 22}});
  TdxBarControl* parent = WindowFor(top, dsTop);
  TdxBar* left = NewBar({{40, 22}});
  TdxBarControl* verticalParent = WindowFor(left, dsLeft);
  TdxBar* listBar = NewBar({{60, 22}, {60, 22}});
  struct Case {
    TdxBarControl* Parent;
    TRect Mark;
    bool Vertical;
  };
  const Case cases[] = {
      {parent, TRect(300, 100, 311, 126), false},   // below the mark
      {parent, TRect(1015, 100, 1024, 126), false},  // kept left of the right edge
      {parent, TRect(300, 730, 311, 740), false},   // above the mark
      {parent, TRect(-5, 100, 6, 126), false},       // kept right of the left edge
      {verticalParent, TRect(0, 300, 26, 311), true},     // right of the mark
      {verticalParent, TRect(1000, 300, 1024, 311), true},  // left of the mark
      {verticalParent, TRect(0, 735, 26, 740), true},       // kept above the bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mark.Left) + "," + std::to_string(c.Mark.Top));
    auto* popup = new TQuickPopupDouble(manager);
    windows.push_back(popup);
    // ShowAsPopup receives nothing but the mark's rectangle, so the side on which the popup opens
    // has to come from this parent. The Vertical flag serves only the expected values.
    popup->SetParentBarControl(c.Parent);
    FillFrom(popup, listBar);
    const TSize size = popup->GetPopupSize();
    ASSERT_GT(size.cx, 0);
    int32_t x, y;
    if (c.Vertical) {
      // Beside a vertical bar the popup changes sides when it does not fit: a mark at 1000 to 1024
      // has no room to its right, so the popup ends at 1000. Vertically it is only shifted: a mark
      // at 735 gives a top of 740 less the popup's height.
      x = c.Mark.Right + size.cx > area.Right ? c.Mark.Left - size.cx : c.Mark.Right;
      y = std::max(area.Top, std::min(c.Mark.Top, area.Bottom - size.cy));
    } else {
      // Below a horizontal bar the axes swap roles: x is shifted into the area, so -5 becomes 0,
      // while y changes sides, so for a mark at 730 to 740 the popup ends at 730.
      x = std::max(area.Left, std::min(c.Mark.Left, area.Right - size.cx));
      y = c.Mark.Bottom + size.cy > area.Bottom ? c.Mark.Top - size.cy : c.Mark.Bottom;
    }
    popup->ShowAsPopup(c.Mark);
    EXPECT_EQ(popup->GetScreenBounds(), TRect(x, y, x + size.cx, y + size.cy));
    EXPECT_TRUE(win::IsWindowVisible(popup->Handle()));
    popup->SetParentBarControl(nullptr);
  }
}

// ---------------------------------------------------------------- MDI buttons

class ToolbarMDIButtonsTest : public ToolbarMarkTest {
protected:
  // Makes a visible main menu with a 400 by 24 window. Tests that want the three child buttons
  // create their active child before calling this.
  TdxBarControl* MainMenu() {
    TdxBar* bar = NewBar({{40, 22}, {40, 22}});
    bar->SetIsMainMenu(true);
    TdxBarControl* w = WindowFor(bar, dsTop, 400, 24);
    w->CalcItemPositions();
    w->SetVisible(true);
    // Above the maximized child, which covers the screen.
    form->BringToFront();
    Pump();
    return w;
  }
  // Clicks the middle of a button: 0 minimizes, 1 restores, 2 closes. The button must be present,
  // since an absent one has an empty rectangle and so no middle to hit.
  void ClickButton(TdxBarControl* w, int32_t AIndex) {
    const TRect r = w->GetMDIButtonRect(AIndex);
    Click(w, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Pump();
  }
};

// The main menu is a multi-line bar: with no control of the last row
// under them, the buttons sit flush with its bottom edge.
TEST_F(ToolbarMDIButtonsTest, ButtonsSitAtTheEndOfTheLastRow) {
  TActiveChildDouble child;
  TdxBarControl* w = MainMenu();
  ASSERT_TRUE(w->AreMDIButtonsVisible());
  ASSERT_TRUE(w->IsMultiLine());
  const int32_t bw = win::GetSystemMetrics(win::SM_CXMENUSIZE) - 2;
  const int32_t bh = win::GetSystemMetrics(win::SM_CYMENUSIZE) - 4;
  const int32_t available = w->ClientWidth() - w->GetMarkSpace();
  const int32_t top = w->ClientHeight() - bh;
  for (int32_t i = 0; i < 3; ++i) {
    // For bw 16 the group is 50 long and the lefts are available - 50, - 34 and - 16. The extra 2
    // pixels part the close button from the other two, and it ends exactly at the available
    // length.
    const int32_t left = available + i * bw - (3 * bw + 2) + (i == 2 ? 2 : 0);
    const TRect r = w->GetMDIButtonRect(i);
    EXPECT_EQ(r, TRect(left, top, left + bw, top + bh)) << i;
    // The window's hit test leaves the buttons to themselves: no drag area there.
    const TPoint centre = w->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
    // Sent directly with screen coordinates, so that the hit code is fresh for this button and not
    // left from the one before.
    win::SendMessage(w->Handle(), win::WM_NCHITTEST, 0, win::MAKELPARAM(centre.X, centre.Y));
    EXPECT_NE(w->HitCode(), win::HTCAPTION) << i;
  }
}

TEST_F(ToolbarMDIButtonsTest, AReleaseOnAButtonSendsItsCommandToTheActiveChild) {
  TActiveChildDouble child;
  TdxBarControl* w = MainMenu();
  // In the order of the button indexes, so commands[i] belongs to button i.
  const win::WPARAM commands[] = {win::SC_MINIMIZE, win::SC_RESTORE, win::SC_CLOSE};
  for (int32_t i = 0; i < 3; ++i) {
    child.Commands.clear();
    ClickButton(w, i);
    // Comparing the whole list also catches a command sent twice or an extra one from another
    // button.
    EXPECT_EQ(child.Commands, std::vector<win::WPARAM>{commands[i]}) << i;
  }
  // Pressed on one button, released on another: nothing.
  child.Commands.clear();
  const TRect from = w->GetMDIButtonRect(0), to = w->GetMDIButtonRect(1);
  const TPoint down = w->ClientToScreen({from.Left + 2, from.Top + 2});
  const TPoint up = w->ClientToScreen({to.Left + 2, to.Top + 2});
  backend_->MouseDown(0, down.X, down.Y);
  Pump();
  // 4 is a button held down with the pointer on it, and 3 the same button while the pointer is
  // elsewhere. The press stays with button 0 until the release.
  EXPECT_EQ(w->GetMDIButtonState(0), 4);
  backend_->MouseMove(up.X, up.Y);
  Pump();
  EXPECT_EQ(w->GetMDIButtonState(0), 3);
  backend_->MouseUp(0, up.X, up.Y);
  Pump();
  EXPECT_TRUE(child.Commands.empty());
}

TEST_F(ToolbarMDIButtonsTest, TheChildsSystemMenuEnablesTheButtons) {
  // Each case looks at one button, Index, for a child with or without a minimize box and with or
  // without a usable close command.
  struct Case {
    bool MinimizeBox, CanClose;
    int32_t Index;
    bool Enabled;
  };
  const Case cases[] = {
      {true, true, 0, true},  {false, true, 0, false}, {true, true, 2, true},
      {true, false, 2, false}, {false, false, 1, true},  // restore always works
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Index) + (c.MinimizeBox ? " box" : "") + (c.CanClose ? " closes" : ""));
    // The child exists before the menu is built and goes at the end of the case, so each menu
    // meets only its own child's settings.
    TActiveChildDouble child(c.MinimizeBox, c.CanClose);
    TdxBarControl* w = MainMenu();
    EXPECT_EQ(w->IsMDIButtonEnabled(c.Index, false), c.Enabled);
    EXPECT_EQ(w->IsMDIButtonEnabled(c.Index, true), c.Enabled);
    // State 1 means disabled. The comparison demands it of disabled buttons and forbids it for
    // enabled ones, but leaves open whether an enabled one is at rest or hot.
    EXPECT_EQ(w->GetMDIButtonState(c.Index) == 1, !c.Enabled);
    ClickButton(w, c.Index);
    // A click on a disabled button must send nothing at all to the child.
    EXPECT_EQ(child.Commands.size(), c.Enabled ? 1u : 0u);
  }
}

TEST_F(ToolbarMDIButtonsTest, ALoneCloseButtonRunsTheManagersCloseEvent) {
  manager->SetShowCloseButton(true);
  TdxBarControl* w = MainMenu();
  // There is no active child here, so the set of three is not shown, yet HasMDIButtons is true for
  // the close button alone. The two questions are not interchangeable.
  ASSERT_FALSE(w->AreMDIButtonsVisible());
  ASSERT_TRUE(w->HasMDIButtons());
  const int32_t bw = win::GetSystemMetrics(win::SM_CXMENUSIZE) - 2;
  const int32_t available = w->ClientWidth() - w->GetMarkSpace();
  // The same place the close button has in the set of three: 2 * bw - (3 * bw + 2) + 2 is -bw.
  EXPECT_EQ(w->GetMDIButtonRect(2).Left, available - bw);
  EXPECT_TRUE(w->GetMDIButtonRect(0).IsEmpty());
  int32_t clicks = 0;
  manager->OnCloseButtonClick = [&](TObject*) { ++clicks; };
  ClickButton(w, 2);
  EXPECT_EQ(clicks, 1);
}

// ---------------------------------------------------------------- double click, focus, keyboard mode

TEST_F(ToolbarMarkTest, ADoubleClickOnTheDragAreaFloatsADockedBarAndDocksItBack) {
  TdxBar* bar = NewBar({{40, 22}, {40, 22}});
  // The floating place is stored while the bar is docked; the first double click must bring the
  // bar to exactly this position.
  bar->SetFloatLeft(230);
  bar->SetFloatTop(170);
  bar->SetFloatClientWidth(120);
  bar->SetFloatClientHeight(80);
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Pump();
  TdxDockControl* top = manager->Bars()->EdgeDock(dsTop);
  // The window is asked of the bar anew for each double click, so no pointer to it is kept across
  // a change of docking. False means that the bar has no toolbar window.
  auto doubleClick = [&] {
    auto* w = dynamic_cast<TdxBarControl*>(bar->GetControl());
    if (!w) return false;
    DoubleClickDragArea(w);
    return true;
  };
  ASSERT_TRUE(doubleClick());
  EXPECT_EQ(bar->GetDockingStyle(), dsNone);
  ASSERT_NE(bar->GetControl(), nullptr);
  const TRect floating = bar->GetControl()->BoundsRect();
  EXPECT_EQ(floating.Left, 230);
  EXPECT_EQ(floating.Top, 170);

  ASSERT_TRUE(doubleClick());
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
  // The bar returns to the same dock control it left, not merely to the same side.
  EXPECT_EQ(bar->GetRealDockControl(), top);
}

// A floating bar's mark lies in its caption: the mouse over it makes it hot
// and a press there drops it; over the links, even at client points with the
// mark's own window coordinates, the mark stays as it is.
TEST_F(ToolbarMarkTest, AFloatingBarsMarkAnswersTheMouseInItsCaptionAndNotOverTheLinks) {
  TdxBar* bar = NewBar({{40, 22}, {40, 22}, {40, 22}});
  bar->SetFloatLeft(230);
  bar->SetFloatTop(170);
  // 120 is three links of 40, so all of them lie in one row of height 22 and each has a centre to
  // click.
  bar->SetFloatClientWidth(120);
  bar->SetFloatClientHeight(22);
  bar->SetDockingStyle(dsNone);
  bar->SetVisible(true);
  Pump();
  auto* w = dynamic_cast<TdxBarControl*>(bar->GetControl());
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->DockingStyle(), dsNone);
  ASSERT_TRUE(w->HasMark());
  const TRect mark = w->GetMarkScreenRect();
  ASSERT_FALSE(mark.IsEmpty());
  const TPoint markCentre((mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2);
  auto moveTo = [&](TPoint AScreen) {
    backend_->MouseMove(AScreen.X, AScreen.Y);
    Pump();
  };
  // Client points over the links: their centres, and the one whose
  // coordinates are the mark's in the window.
  const TRect local = w->GetMarkRect();
  // The mark's rectangle is in window coordinates. Its centre is used here unchanged as a client
  // point, which falls on a link, so a mix-up of the two systems would light the mark.
  std::vector<TPoint> overLinks{TPoint((local.Left + local.Right) / 2, (local.Top + local.Bottom) / 2)};
  for (int32_t i = 0; i < bar->GetItemLinks()->Count(); ++i) {
    const TRect r = bar->GetItemLinks()->GetItem(i)->ItemRect();
    overLinks.push_back(TPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  for (const TPoint& p : overLinks) {
    SCOPED_TRACE(testing::Message() << "client " << p.X << "," << p.Y);
    ASSERT_TRUE(w->ClientRect().Contains(p));
    // Without a link under the point, the checks below would prove nothing about presses on links.
    ASSERT_NE(w->ItemControlAtPos(p), nullptr);
    moveTo(w->ClientToScreen(p));
    EXPECT_EQ(w->GetMarkState(), 0);
    EXPECT_FALSE(w->IsMouseInMark());
    backend_->MouseDown(0, w->ClientToScreen(p).X, w->ClientToScreen(p).Y);
    Pump();
    EXPECT_NE(w->GetMarkState(), 2) << "a press on a link leaves the mark alone";
    // The button is released before the next point, so that no press carries over into the moves
    // that follow.
    backend_->MouseUp(0, w->ClientToScreen(p).X, w->ClientToScreen(p).Y);
    Pump();
  }
  // The mark comes last because the press opens its drop-down, which would disturb the checks over
  // the links.
  moveTo(markCentre);
  EXPECT_TRUE(w->IsMouseInMark());
  EXPECT_EQ(w->GetMarkState(), 1);
  backend_->MouseDown(0, markCentre.X, markCentre.Y);
  Pump();
  EXPECT_EQ(w->GetMarkState(), 2) << "a press in the mark drops it";
  backend_->MouseUp(0, markCentre.X, markCentre.Y);
  Pump();
}

TEST_F(ToolbarMarkTest, AFloatingBarNeverDockedGoesOnANewLastRowOfTheTopDock) {
  // This bar gives the top dock a row already, so a new last row can be told from the first one.
  TdxBar* docked = NewBar({{40, 22}});
  docked->SetDockingStyle(dsTop);
  docked->SetVisible(true);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetFloatClientWidth(120);
  bar->SetFloatClientHeight(80);
  bar->SetDockingStyle(dsNone);
  // No docked side is remembered, so the double click has nothing to return to and must choose the
  // top dock itself.
  bar->SetDockedDockingStyle(dsNone);
  bar->SetVisible(true);
  Pump();
  ASSERT_EQ(bar->GetDockedDockingStyle(), dsNone);
  TdxDockControl* top = manager->Bars()->EdgeDock(dsTop);
  // Counted before the double click. Rows are numbered from 0, so the new last row has the old
  // count as its index: with 1 row before, the bar goes to row 1 and the count becomes 2.
  const int32_t rows = top->GetRowCount();
  auto* w = dynamic_cast<TdxBarControl*>(bar->GetControl());
  ASSERT_NE(w, nullptr);
  DoubleClickDragArea(w);
  EXPECT_EQ(bar->GetDockingStyle(), dsTop);
  EXPECT_TRUE(bar->OneOnRow());
  EXPECT_EQ(bar->GetRow(), rows);
  EXPECT_EQ(top->GetRowCount(), rows + 1);
}

TEST_F(ToolbarMarkTest, TheFocusNeverStaysOnAToolbar) {
  TdxBarControl* w = TopBarShowing(kLinkCount);
  auto* edit = Add<TCustomControl>(form, {10, 100, 60, 120});
  edit->HandleNeeded();
  // The edit control has the focus first, so there is a window to which the toolbar can give it
  // back.
  win::SetFocus(edit->Handle());
  win::SetFocus(w->Handle());
  Pump();
  EXPECT_NE(win::GetFocus(), w->Handle());
  // Stronger than the check above: the focus must return to the window that had it, not just leave
  // the toolbar.
  EXPECT_EQ(win::GetFocus(), edit->Handle());
}

TEST_F(ToolbarMarkTest, KeyboardModeMakesTheBarFocusedAndGivesTheFocusedBarBack) {
  TdxBarControl* first = TopBarShowing(kLinkCount);
  TdxBarControl* second = TopBarShowing(kLinkCount);
  first->ActivateKeyboard(nullptr);
  EXPECT_EQ(manager->FocusedBarControl(), first);
  // Activated without a particular control, the bar selects that of its first visible link.
  EXPECT_EQ(first->GetSelectedControl(), first->ItemLinks()->VisibleItems(0)->Control());
  second->ActivateKeyboard(nullptr);
  EXPECT_EQ(manager->FocusedBarControl(), second);
  // Each bar remembers the one focused before it, which makes a chain: deactivating second brings
  // first back, and deactivating first leaves no focused bar.
  EXPECT_EQ(second->PreviousFocusedBar(), first);
  second->Deactivate();
  EXPECT_EQ(manager->FocusedBarControl(), first);
  first->Deactivate();
  EXPECT_EQ(manager->FocusedBarControl(), nullptr);
}

TEST_F(ToolbarMarkTest, TheGripShowsTheSizeAllCursor) {
  TdxBarControl* w = TopBarShowing(kLinkCount);
  // The rectangle is in client coordinates and ends at x = 0, so it covers the frame left of the
  // client area: (-3, 5) is in it and (5, 5) is not.
  EXPECT_EQ(w->GetGripRect(), TRect(-100, -100, 0, 100));
  struct Case {
    TPoint Client;
    TCursor Expected;
  };
  for (const Case& c : {Case{{-3, 5}, crSizeAll}, Case{{5, 5}, crDefault}}) {
    const TPoint screen = w->ClientToScreen(c.Client);
    // WM_SETCURSOR carries no position, so the pointer has to be moved to the point before the
    // message is sent.
    backend_->MouseMove(screen.X, screen.Y);
    win::SendMessage(w->Handle(), win::WM_SETCURSOR, win::WPARAM(w->Handle()), win::HTCLIENT);
    EXPECT_EQ(w->Cursor(), c.Expected) << c.Client.X;
  }
  // A floating bar has no grip; it is dragged by its caption.
  w->SetDockingStyle(dsNone);
  EXPECT_TRUE(w->GetGripRect().IsEmpty());
}

// ---------------------------------------------------------------- drop target

TEST_F(ToolbarMarkTest, ADropOutsideTheLinksGoesToTheLastLinkOfTheRow) {
  struct Case {
    TdxBarItemAlign Align;
    int32_t X;
    bool Before;
  };
  const int32_t width = 300;
  // The last link starts at 80 when aligned left, so 200 is past it. Aligned right it starts at
  // 260 less the mark space, which leaves 200 in the gap before it.
  const Case cases[] = {
      {iaLeft, 200, false},        // past the links
      {iaRight, 200, true},        // in the gap before a right-aligned last link
      {iaRight, width - 2, false},  // past it, over the mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.Align)) + " at " + std::to_string(c.X));
    TdxBar* bar = NewBar({{40, 22}, {40, 22}, {40, 22}});
    // Without this the alignment of the last link is ignored, and the right-aligned cases would
    // have no gap to drop into.
    bar->SetUseRestSpace(true);
    TdxBarItemLinks* links = bar->GetItemLinks();
    links->GetItem(2)->GetItem()->SetAlign(c.Align);
    TdxBarControl* w = WindowFor(bar, dsTop, width, 24);
    w->CalcItemPositions();
    const TRect last = links->GetItem(2)->ItemRect();
    // Checks the layout that the cases rest on: 80 is the two links before, and a right-aligned
    // link ends where the mark space begins.
    ASSERT_EQ(last.Left, c.Align == iaRight ? width - w->GetMarkSpace() - 40 : 80);
    // Link starts as null, so a call that finds no target fails the comparison below.
    TdxBarItemLink* link = nullptr;
    bool vertical = false, before = false, onSeparator = false;
    w->GetDropTarget({c.X, 10}, link, vertical, before, onSeparator);
    EXPECT_EQ(link, links->GetItem(2));
    EXPECT_EQ(before, c.Before);
  }
}

}  // namespace
}  // namespace bartest
