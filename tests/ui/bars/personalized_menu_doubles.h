// The viewer's form for the personalized-menu and tear-off tests: menus whose
// named entries are rarely used, sub-items on the General toolbar, the delay
// timers fired as their time would fire them, and a held Ctrl key.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/win/winuser.h"
#include "tests/ui/bars/menu_window_doubles.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

namespace bartest {

// Holds Ctrl for as long as it lives, as the keyboard state reads it.
class HeldCtrl {
public:
  HeldCtrl() {
    win::GetKeyboardState(saved_);
    win::BYTE keys[256] = {};
    keys[win::VK_CONTROL] = 0x80;
    win::SetKeyboardState(keys);
  }
  ~HeldCtrl() { win::SetKeyboardState(saved_); }
  HeldCtrl(const HeldCtrl&) = delete;
  HeldCtrl& operator=(const HeldCtrl&) = delete;

private:
  win::BYTE saved_[256] = {};
};

class PersonalizedMenuFormTest : public MenuWindowFormTest {
protected:
  void TearDown() override {
    MenuWindowFormTest::TearDown();
    TdxBarSubMenuControl::SetShowAllItems(false);
  }
  // A link is rarely used when it was never used: the others start at the
  // manager's initial use count, so the collapsed menu leaves it out.
  static void MakeRarelyUsed(TdxBarItemLinks* ALinks, std::initializer_list<int> AOneBased) {
    for (int i : AOneBased) ALinks->GetItem(i - 1)->SetMostRecentlyUsed(false);
  }
  // A popup of "Entry 1" ... "Entry n" of which the entries in ARarely are rarely used.
  TdxBarPopupMenu* NewPersonalMenu(int AEntries, std::initializer_list<int> ARarely) {
    TdxBarPopupMenu* menu = NewMenu(AEntries);
    MakeRarelyUsed(menu->ItemLinks(), ARarely);
    return menu;
  }
  TdxBarSubItem* NewSubItem(const std::string& ACaption, int AEntries, std::initializer_list<int> ARarely) {
    auto* sub = new TdxBarSubItem(form.get());
    sub->SetBarManager(Manager());
    sub->SetCaption(ACaption);
    for (int i = 1; i <= AEntries; ++i)
      sub->ItemLinks()->Add()->SetItem(NewButton(ACaption + " " + std::to_string(i)));
    MakeRarelyUsed(sub->ItemLinks(), ARarely);
    return sub;
  }
  // Puts AItem first on the General toolbar and answers its control there.
  TdxBarItemControl* OnToolbar(TdxBarItem* AItem) {
    TdxBarItemLink* link = General()->GetItemLinks()->Insert(0);
    link->SetItem(AItem);
    Toolbar(General())->RebuildItems(true);
    Pump();
    Toolbar(General())->Recalculate();
    return link->Control();
  }
  // The captions of the entries a menu shows.
  static std::vector<std::string> Shown(TdxBarItemLinks* ALinks) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ALinks->GetVisibleItemCount(); ++i) out.push_back(ALinks->VisibleItems(i)->GetCaption());
    return out;
  }
  // What the window system does when the running delay timer is due.
  static void FireDelayTimer(TdxBarSubMenuControl* AMenu) {
    ASSERT_NE(AMenu->DelayTimerId(), 0u);
    TdxBarSubMenuControl::DelayTimerProc(AMenu->Handle(), win::WM_TIMER, AMenu->DelayTimerId(), 0);
    Pump();
  }
  static TPoint MarkCentre(TdxBarSubMenuControl* AMenu) {
    const TRect r = AMenu->GetMarkRect();
    return AMenu->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  static TdxBarItemControl* ControlOf(TdxBarItemLinks* ALinks, int AOneBased) {
    return ALinks->GetItem(AOneBased - 1)->Control();
  }
};

}  // namespace bartest
