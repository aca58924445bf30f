// The maximized MDI child's system menu at the front of the main-menu bar:
// added and removed with the child's state, filled from the child's system
// menu (checked against the platform's own answers for the same menu), and
// its commands sent to the child. The platform has no MDI forms: a
// maximized top-level window with a system menu stands in for the child.
#include "ui/bars/windows/dxBarSystemMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/icon.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/menu.h"
#include "tests/ui/bars/designer_double.h"
#include "tests/ui/bars/mark_doubles.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/manager/dxBarButtons.h"

namespace bartest {
namespace {

class SystemMenuTest : public ToolbarFormTest {
protected:
  void SetUp() override {
    ToolbarFormTest::SetUp();
    mainMenu = NewBar({{40, 22}, {40, 22}});
    mainMenu->SetIsMainMenu(true);
  }
  TdxBarItemLinks* MenuLinks() { return mainMenu->GetItemLinks(); }
  TSystemMenuSubItem* FrontItem() {
    TdxBarItemLink* first = MenuLinks()->GetItem(0);
    return first ? dynamic_cast<TSystemMenuSubItem*>(first->GetItem()) : nullptr;
  }
  // The entry's text as the platform gives it.
  static std::string TextOf(win::HMENU AMenu, int APos, win::MENUITEMINFO& AInfo) {
    char text[1024] = {};
    AInfo = win::MENUITEMINFO();
    AInfo.fMask = win::MIIM_STATE | win::MIIM_ID | win::MIIM_SUBMENU | win::MIIM_TYPE;
    AInfo.dwTypeData = text;
    AInfo.cch = sizeof(text);
    EXPECT_TRUE(win::GetMenuItemInfoW(AMenu, win::UINT(APos), win::TRUE, &AInfo));
    return text;
  }
  // Every entry of AMenu against the links it was copied into.
  void ExpectMirrors(win::HMENU AMenu, TdxBarItemLinks* ALinks) {
    int link = 0;
    bool group = false;
    for (int pos = 0; pos < win::GetMenuItemCount(AMenu); ++pos) {
      win::MENUITEMINFO info;
      const std::string text = TextOf(AMenu, pos, info);
      if ((info.fType & win::MFT_SEPARATOR) != 0) {
        group = true;
        continue;
      }
      SCOPED_TRACE(text);
      TdxBarItemLink* l = ALinks->GetItem(link++);
      ASSERT_NE(l, nullptr);
      TdxBarItem* item = l->GetItem();
      const size_t tab = text.find('\t');
      EXPECT_EQ(item->Caption(), text.substr(0, tab));
      EXPECT_EQ(item->ShortCut(), TextToShortCut(tab == std::string::npos ? "" : text.substr(tab + 1)));
      EXPECT_EQ(l->GetBeginGroup(), group);
      group = false;
      EXPECT_EQ(item->Enabled(), (info.fState & (win::MFS_GRAYED | win::MFS_DISABLED)) == 0);
      EXPECT_LT(manager->ItemList()->IndexOf(item), 0) << "no item list of the manager shows it";
      if (info.hSubMenu) {
        auto* sub = dynamic_cast<TCustomdxBarSubItem*>(item);
        ASSERT_NE(sub, nullptr);
        ExpectMirrors(info.hSubMenu, sub->ItemLinks());
        continue;
      }
      auto* button = dynamic_cast<TdxBarButton*>(item);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->Tag(), intptr_t(info.wID));
      EXPECT_EQ(button->Down(), (info.fState & win::MFS_CHECKED) != 0);
    }
    EXPECT_EQ(ALinks->Count(), link);
  }

  TdxBar* mainMenu = nullptr;
};

TEST_F(SystemMenuTest, AMaximizedChildsMenuStandsFirstInTheMainMenuUntilTheChildIsRestored) {
  TActiveChildDouble child;
  manager->ActiveMdiChildChanged();
  ASSERT_NE(FrontItem(), nullptr);
  EXPECT_EQ(FrontItem()->ChildWnd(), child.Handle());
  EXPECT_EQ(MenuLinks()->Count(), 3);
  EXPECT_TRUE(manager->HasSystemMenuItems());
  EXPECT_LT(manager->ItemList()->IndexOf(FrontItem()), 0);
  win::ShowWindow(child.Handle(), win::SW_RESTORE);
  manager->ActiveMdiChildChanged();
  EXPECT_FALSE(manager->HasSystemMenuItems());
  EXPECT_EQ(MenuLinks()->Count(), 2);
  EXPECT_EQ(FrontItem(), nullptr);
}

TEST_F(SystemMenuTest, AChildWithoutASystemMenuAddsNothing) {
  TActiveChildDouble child;
  const win::HWND h = child.Handle();
  win::SetWindowLong(h, win::GWL_STYLE, win::LONG(win::GetWindowLong(h, win::GWL_STYLE) & ~win::WS_SYSMENU));
  ASSERT_EQ(win::GetSystemMenu(h, win::FALSE), nullptr);
  manager->ActiveMdiChildChanged();
  EXPECT_FALSE(manager->HasSystemMenuItems());
  EXPECT_EQ(MenuLinks()->Count(), 2);
}

TEST_F(SystemMenuTest, TheFilledMenuMirrorsTheChildsSystemMenu) {
  TActiveChildDouble child;
  manager->ActiveMdiChildChanged();
  TSystemMenuSubItem* item = FrontItem();
  ASSERT_NE(item, nullptr);
  item->BuildMenu();
  ExpectMirrors(win::GetSystemMenu(child.Handle(), win::FALSE), item->ItemLinks());
  // Built again before every opening: the previous entries go first.
  const int32_t count = item->ItemLinks()->Count();
  item->BuildMenu();
  EXPECT_EQ(item->ItemLinks()->Count(), count);
}

// A sub-menu, a checked entry, a disabled one and one without text.
TEST_F(SystemMenuTest, SubMenusCheckedAndDisabledEntriesAndEmptyTextsAreCopied) {
  TActiveChildDouble child;
  manager->ActiveMdiChildChanged();
  TSystemMenuSubItem* item = FrontItem();
  ASSERT_NE(item, nullptr);
  const win::HMENU menu = win::CreatePopupMenu(), sub = win::CreatePopupMenu();
  const auto add = [](win::HMENU AMenu, const char* AText, win::UINT AId, win::UINT AState, win::HMENU ASub = nullptr,
                      win::UINT AType = win::MFT_STRING) {
    std::string text = AText;
    win::MENUITEMINFO info;
    info.fMask = win::MIIM_TYPE | win::MIIM_ID | win::MIIM_STATE | (ASub ? win::MIIM_SUBMENU : 0);
    info.fType = AType;
    info.fState = AState;
    info.wID = AId;
    info.hSubMenu = ASub;
    info.dwTypeData = text.data();
    win::InsertMenuItemW(AMenu, 0xFFFF, win::TRUE, &info);
  };
  add(sub, "&Inner\tCtrl+I", 11, win::MFS_CHECKED);
  add(menu, "&Checked\tCtrl+K", 1, win::MFS_CHECKED);
  add(menu, "", 2, win::MFS_ENABLED);
  add(menu, "", 0, 0, nullptr, win::MFT_SEPARATOR);
  add(menu, "&Disabled", 3, win::MFS_GRAYED);
  add(menu, "&More", 0, 0, sub);
  item->FillFromMenu(item, menu);
  ExpectMirrors(menu, item->ItemLinks());
  win::DestroyMenu(menu);
}

TEST_F(SystemMenuTest, ClickingCloseSendsScCloseToTheChild) {
  TActiveChildDouble child;
  manager->ActiveMdiChildChanged();
  TSystemMenuSubItem* item = FrontItem();
  ASSERT_NE(item, nullptr);
  item->BuildMenu();
  TdxBarItem* close = nullptr;
  for (int32_t i = 0; i < item->ItemLinks()->Count(); ++i)
    if (TdxBarItem* entry = item->ItemLinks()->GetItem(i)->GetItem(); entry->Tag() == intptr_t(win::SC_CLOSE))
      close = entry;
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Caption(), "&Close");
  close->OnClick(close);
  EXPECT_EQ(child.Commands, std::vector<win::WPARAM>{win::SC_CLOSE});
}

// The ink of a glyph: every pixel that differs from its transparent colour.
std::set<std::pair<int32_t, int32_t>> InkOf(TBitmap* AGlyph) {
  std::set<std::pair<int32_t, int32_t>> ink;
  // The colour may carry a flag above its 24 bits.
  const TColor transparent = AGlyph->TransparentColor() & 0xFFFFFF;
  for (int32_t y = 0; y < AGlyph->Height(); ++y)
    for (int32_t x = 0; x < AGlyph->Width(); ++x)
      if ((AGlyph->Canvas()->Pixels(x, y) & 0xFFFFFF) != transparent) ink.insert({x, y});
  return ink;
}

// The platform names no menu bitmaps: the four window commands get their
// glyphs by command id, each of its own shape; the other entries get none.
TEST_F(SystemMenuTest, TheWindowCommandsGetGlyphsOfTheirOwnShape) {
  TActiveChildDouble child;
  manager->ActiveMdiChildChanged();
  TSystemMenuSubItem* item = FrontItem();
  ASSERT_NE(item, nullptr);
  item->BuildMenu();
  std::map<win::WPARAM, std::set<std::pair<int32_t, int32_t>>> inks;
  for (int32_t i = 0; i < item->ItemLinks()->Count(); ++i) {
    TdxBarItem* entry = item->ItemLinks()->GetItem(i)->GetItem();
    const auto id = win::WPARAM(entry->Tag());
    SCOPED_TRACE(entry->Caption());
    if (id == win::SC_MOVE || id == win::SC_SIZE) {
      EXPECT_TRUE(entry->Glyph()->Empty());
      continue;
    }
    ASSERT_FALSE(entry->Glyph()->Empty());
    EXPECT_EQ(entry->Glyph()->Width(), 16);
    EXPECT_EQ(entry->Glyph()->Height(), 16);
    inks[id] = InkOf(entry->Glyph());
  }
  ASSERT_EQ(inks.size(), 4u);
  using TInk = std::set<std::pair<int32_t, int32_t>>;
  const auto mirrored = [](const TInk& AInk, bool AUpright) {
    TInk out;
    for (auto [x, y] : AInk) out.insert(AUpright ? std::pair{15 - x, y} : std::pair{x, 15 - y});
    return out;
  };
  // The outline of its bounds with a second row at the top: a window.
  const auto isWindow = [](const TInk& AInk) {
    if (AInk.empty()) return false;
    int32_t left = 16, top = 16, right = -1, bottom = -1;
    for (auto [x, y] : AInk) {
      left = std::min(left, x), top = std::min(top, y);
      right = std::max(right, x), bottom = std::max(bottom, y);
    }
    TInk window;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x)
        if (x == left || x == right || y == top || y == top + 1 || y == bottom) window.insert({x, y});
    return window == AInk && bottom - top > 2 && right - left > 2;
  };
  // Close: a cross, the same mirrored either way.
  const TInk& close = inks[win::SC_CLOSE];
  EXPECT_FALSE(close.empty());
  EXPECT_EQ(mirrored(close, true), close);
  EXPECT_EQ(mirrored(close, false), close);
  EXPECT_EQ(close.count({7, 7}), 1u);
  // Minimize: a bar in the lower half.
  const TInk& minimize = inks[win::SC_MINIMIZE];
  EXPECT_FALSE(minimize.empty());
  for (auto [x, y] : minimize) EXPECT_GE(y, 8) << x;
  // Maximize: one window; restore: two overlapping ones, so not one.
  EXPECT_TRUE(isWindow(inks[win::SC_MAXIMIZE]));
  EXPECT_FALSE(inks[win::SC_RESTORE].empty());
  EXPECT_FALSE(isWindow(inks[win::SC_RESTORE]));
  EXPECT_NE(mirrored(inks[win::SC_RESTORE], true), inks[win::SC_RESTORE]);
  // Nothing of them touches the bottom-left pixel that names the background.
  for (const auto& [id, ink] : inks) EXPECT_EQ(ink.count({0, 15}), 0u) << id;
}

// The child goes while its menu is built: the menu opens empty and a
// command goes nowhere.
TEST_F(SystemMenuTest, AChildDestroyedMeanwhileLeavesAnEmptyMenu) {
  TSystemMenuSubItem* item = nullptr;
  TdxBarItem* restore = nullptr;
  {
    TActiveChildDouble child;
    manager->ActiveMdiChildChanged();
    item = FrontItem();
    ASSERT_NE(item, nullptr);
    item->BuildMenu();
    ASSERT_GT(item->ItemLinks()->Count(), 0);
    restore = item->ItemLinks()->GetItem(0)->GetItem();
  }
  restore->OnClick(restore);
  item->BuildMenu();
  EXPECT_EQ(item->ItemLinks()->Count(), 0);
}

// ---------------------------------------------------------------- its control

// A child that answers WM_GETICON with one-colour icons of its own.
class TIconChildDouble : public TActiveChildDouble {
public:
  TIconChildDouble(int32_t ASmallSize, uint32_t ASmallColor, int32_t ABigSize, uint32_t ABigColor)
      : small_(MakeIcon(ASmallSize, ASmallColor)), big_(MakeIcon(ABigSize, ABigColor)) {}
  ~TIconChildDouble() override {
    if (small_) win::DestroyIcon(small_);
    if (big_) win::DestroyIcon(big_);
  }

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_GETICON) {
      const win::HICON icon = m.WParam == win::ICON_SMALL ? small_ : m.WParam == win::ICON_BIG ? big_ : nullptr;
      m.Result = reinterpret_cast<win::LRESULT>(icon);
      return;
    }
    TActiveChildDouble::WndProc(m);
  }

private:
  static win::HICON MakeIcon(int32_t ASize, uint32_t AColor) {
    if (ASize <= 0) return nullptr;
    std::vector<uint32_t> pixels(size_t(ASize * ASize), 0xFF000000u | AColor);
    return win::CreateIconFromPixels(ASize, ASize, pixels.data(), nullptr);
  }
  win::HICON small_, big_;
};

// The main-menu bar makes the real system-menu control; the other links keep
// their sized controls.
class SystemMenuControlTest : public SystemMenuTest {
protected:
  void SetUp() override {
    SystemMenuTest::SetUp();
    SetdxBarCreateItemControlProc(
        [](TClass AClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) -> TdxBarItemControl* {
          if (AClass == TSystemMenuSubItemControl::StaticClass()) return new TSystemMenuSubItemControl(AWindow, ALink);
          return new TSizedControl(AWindow, ALink);
        });
  }
  // The maximized child's entry is in the main menu before its window is made.
  TdxBarControl* ShowMainMenu() {
    manager->ActiveMdiChildChanged();
    TdxBarControl* w = WindowFor(mainMenu, dsTop, 400, 24);
    w->CalcItemPositions();
    w->SetVisible(true);
    form->BringToFront();
    Pump();
    return w;
  }
  TSystemMenuSubItemControl* FrontControl() {
    TdxBarItemLink* first = MenuLinks()->GetItem(0);
    return first ? dynamic_cast<TSystemMenuSubItemControl*>(first->Control()) : nullptr;
  }
  // The control's rectangle, read back from the window's pixels.
  struct TPixels {
    std::vector<uint32_t> Colors;
    int32_t Width = 0;
    uint32_t At(int32_t x, int32_t y) const { return Colors[size_t(y * Width + x)]; }
  };
  static TPixels Read(TdxBarControl* w, const TRect& R) {
    win::InvalidateRect(w->Handle(), nullptr, win::TRUE);
    win::UpdateWindow(w->Handle());
    TPixels p;
    p.Width = R.Width();
    const win::HDC dc = win::GetDC(w->Handle());
    for (int32_t y = R.Top; y < R.Bottom; ++y)
      for (int32_t x = R.Left; x < R.Right; ++x) p.Colors.push_back(win::GetPixel(dc, x, y) & 0xFFFFFF);
    win::ReleaseDC(w->Handle(), dc);
    return p;
  }
};

// The small icon, or the big one when the child has none, fills exactly the
// small-icon square in the middle of the control; the control is a button
// around that square.
TEST_F(SystemMenuControlTest, TheChildsIconFillsTheSmallIconSquareOfTheControl) {
  constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;
  struct Case {
    int32_t SmallSize, BigSize;
    uint32_t Expected;  // 0xRRGGBB
  } cases[] = {{16, 32, kRed}, {0, 32, kBlue}, {24, 0, kRed}};
  const int32_t cx = win::GetSystemMetrics(win::SM_CXSMICON), cy = win::GetSystemMetrics(win::SM_CYSMICON);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.SmallSize) + " / " + std::to_string(c.BigSize));
    TIconChildDouble child(c.SmallSize, kRed, c.BigSize, kBlue);
    TdxBarControl* w = ShowMainMenu();
    TSystemMenuSubItemControl* control = FrontControl();
    ASSERT_NE(control, nullptr);
    const TRect r = control->GetItemRect();
    EXPECT_EQ(r.Width(), w->Painter()->ButtonSizeWithBorders(TSize(cx, cy)).cx);
    const TPixels px = Read(w, r);
    const int32_t left = (r.Width() - cx) / 2, top = (r.Height() - cy) / 2;
    // GetPixel answers 0x00BBGGRR.
    const uint32_t expected = ((c.Expected & 0xFF) << 16) | (c.Expected & 0xFF00) | (c.Expected >> 16);
    int32_t inside = 0, outside = 0;
    for (int32_t y = 0; y < r.Height(); ++y)
      for (int32_t x = 0; x < r.Width(); ++x) {
        const bool square = x >= left && x < left + cx && y >= top && y < top + cy;
        if (px.At(x, y) == expected) ++(square ? inside : outside);
      }
    EXPECT_EQ(inside, cx * cy);
    EXPECT_EQ(outside, 0);
    manager->ClearSystemMenuItems();
  }
}

TEST_F(SystemMenuControlTest, EnabledOnlyOutsideCustomizingAndDesign) {
  TActiveChildDouble child;
  ShowMainMenu();
  TSystemMenuSubItemControl* control = FrontControl();
  ASSERT_NE(control, nullptr);
  struct Case {
    bool Customizing, Designing, Enabled;
  } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
  for (const Case& c : cases) {
    manager->SetCustomizingFlag(c.Customizing);
    manager->SetDesigning(c.Designing, false);
    EXPECT_EQ(control->GetEnabled(), c.Enabled) << c.Customizing << c.Designing;
  }
  manager->SetCustomizingFlag(false);
  manager->SetDesigning(false, false);
}

// The keyboard starts on the main menu's first entry after the system menu.
TEST_F(SystemMenuControlTest, TheKeyboardStartsAfterTheSystemMenu) {
  TActiveChildDouble child;
  TdxBarControl* w = ShowMainMenu();
  ASSERT_NE(FrontControl(), nullptr);
  w->ActivateKeyboard(nullptr);
  EXPECT_EQ(w->GetSelectedControl(), MenuLinks()->GetItem(1)->Control());
  w->Deactivate();
  Pump();
}

// A designer that reports a running drag.
class TDraggingDesigner : public TDesignerDouble {
public:
  bool IsDragging(TdxBarManager*) override { return Dragging; }
  bool Dragging = true;
};

// A click opens the copied system menu, unless a drag runs.
TEST_F(SystemMenuControlTest, AClickOpensTheMenuOnlyOutsideADrag) {
  TActiveChildDouble child;
  TdxBarControl* w = ShowMainMenu();
  TSystemMenuSubItemControl* control = FrontControl();
  ASSERT_NE(control, nullptr);
  auto* item = FrontItem();
  const TRect r = control->GetItemRect();
  TDraggingDesigner designer;
  for (bool dragging : {true, false}) {
    designer.Dragging = dragging;
    // Apart, so that the second press is no double click.
    const int32_t x = dragging ? r.Left + 2 : r.Right - 3;
    MoveTo(w, x, r.Top + 2);
    Click(w, x, (r.Top + r.Bottom) / 2);
    Pump();
    EXPECT_EQ(control->GetDropDownBarControl() != nullptr, !dragging) << dragging;
    EXPECT_EQ(item->ItemLinks()->Count() > 0, !dragging) << dragging;
  }
  w->HideAll();
  Pump();
}

// A double click closes the menu it opened and runs the child's default
// command (Close in the platform's system menu).
TEST_F(SystemMenuControlTest, ADoubleClickRunsTheDefaultCommand) {
  TActiveChildDouble child;
  TdxBarControl* w = ShowMainMenu();
  TSystemMenuSubItemControl* control = FrontControl();
  ASSERT_NE(control, nullptr);
  const TRect r = control->GetItemRect();
  const TPoint p = w->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  backend_->MouseMove(p.X, p.Y);
  backend_->Click(p.X, p.Y);
  backend_->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(child.Commands, std::vector<win::WPARAM>{win::SC_CLOSE});
  EXPECT_EQ(FrontControl()->GetDropDownBarControl(), nullptr);
}

}  // namespace
}  // namespace bartest
