// The maximized MDI child's system menu at the front of the main-menu bar:
// added and removed with the child's state, filled from the child's system
// menu (checked against the platform's own answers for the same menu), and
// its commands sent to the child. The platform has no MDI forms: a
// maximized top-level window with a system menu stands in for the child.
#include "ui/bars/dxBarSystemMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/menu.h"
#include "tests/ui/bars/mark_doubles.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/dxBarButtons.h"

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

}  // namespace
}  // namespace bartest
