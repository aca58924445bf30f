// The toolbar thread hooks: keys injected into the headless display pass the
// keyboard hook before the focused control and the form's shortcut handler;
// doubles of bar windows, item controls and the keyboard navigation record
// what the hooks ask of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace bartest {
namespace {

// A bar window whose answers the test sets; it logs what the hooks tell it.
class TRoutingBarControl : public TCustomdxBarControl {
public:
  TRoutingBarControl(TdxBarManager* AManager, std::string AName, TLog& ALog)
      : TCustomdxBarControl(AManager), name_(std::move(AName)), log_(ALog) {}
  bool Wheel = false;
  bool AcceptShortCuts = true;
  void CloseUp() override {
    log_.push_back(name_ + " close");
    if (GetBarManager()->FocusedBarControl() == this) GetBarManager()->SetFocusedBarControl(nullptr);
  }
  bool WantsMouseWheel() override { return Wheel; }
  bool AcceptsShortCuts() override { return AcceptShortCuts; }
  void ActivateKeyboardMode(TdxBarItemControl* AItemControl) override {
    log_.push_back(name_ + " keyboard mode " + AItemControl->GetItem()->Caption());
    TCustomdxBarControl::ActivateKeyboardMode(AItemControl);
  }

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_KEYDOWN) log_.push_back(name_ + " keydown " + std::to_string(m.WParam));
    if (m.Msg == win::WM_KEYUP) log_.push_back(name_ + " keyup " + std::to_string(m.WParam));
    TCustomdxBarControl::WndProc(m);
  }

private:
  std::string name_;
  TLog& log_;
};

class TRoutingItemControl : public TdxBarItemControl {
public:
  TRoutingItemControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink, bool ASubItem)
      : TdxBarItemControl(AParent, ALink), subItem_(ASubItem) {}
  bool OpensSubMenu() override { return subItem_; }

private:
  bool subItem_;
};

// The keyboard navigation's part, recorded.
class TRecordingNavigation : public IdxBarHookNavigation {
public:
  explicit TRecordingNavigation(TLog& ALog) : log_(ALog) {}
  bool ClaimsKey(win::WORD, TShiftState) override { return false; }
  void ProcessNavigationKey(win::WORD, TShiftState) override {}
  bool HasSelectedElement() override { return false; }
  bool IsAltHoldWaiting() override { return false; }
  bool IsKeyTipScopeActive() override { return false; }
  void BeginAltHoldWait(IdxBarAccessibilityHelper*) override { log_.push_back("alt wait"); }
  void EndAltHoldWait(bool AShow) override {
    if (AShow) log_.push_back("key tips");
  }
  void SelectRootDefault(IdxBarAccessibilityHelper*) override { log_.push_back("select main menu"); }
  void EndKeyboardMode() override {}
  void ClearNavigationMode() override {}

private:
  TLog& log_;
};

class HooksTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    installedNavigation_ = dxBarHookPartners().Navigation;
    form_ = ShownForm();
    memo_ = Add<TMemo>(form_, {10, 10, 200, 100});
    memo_->OnKeyDown = [this](TObject*, win::WORD& key, TShiftState) { seen_.push_back("memo down " + std::to_string(key)); };
    memo_->OnKeyUp = [this](TObject*, win::WORD& key, TShiftState) { seen_.push_back("memo up " + std::to_string(key)); };
    form_->OnShortCut = [this](TWMKey& msg, bool&) { seen_.push_back("form " + std::to_string(msg.CharCode)); };
    manager_ = new TdxBarManager(form_);
    bar_ = manager_->AddBar();
    barWindow_ = new TRoutingBarControl(manager_, "bar", log_);
    bar_->SetVisible(true);
    bar_->SetControl(barWindow_);
    barWindow_->SetVisible(true);  // bar windows are made hidden
    // Toolbar accelerators look only at the links that fit a visible bar window.
    barWindow_->SetBounds(0, 0, 600, 30);
    bar_->GetItemLinks()->BarControl = barWindow_;
    memo_->SetFocus();
    Pump();
  }
  void TearDown() override {
    // Cases install navigations of their own: the program's goes back, for
    // the suites that follow in this process.
    dxBarHookPartners().Navigation = installedNavigation_;
    delete manager_;
    VclTest::TearDown();
  }
  // An item on the bar that logs its clicks.
  TdxBarItem* AddItem(const std::string& ACaption, TShortCut AShortCut, bool ASubItem = false) {
    auto* item = new TdxBarItem(form_);
    item->SetBarManager(manager_);
    item->SetCaption(ACaption);
    item->SetShortCut(AShortCut);
    item->OnClick = [this, ACaption](TObject*) { log_.push_back("click " + ACaption); };
    TdxBarItemLink* link = bar_->GetItemLinks()->Add();
    link->SetItem(item);
    link->SetControl(new TRoutingItemControl(barWindow_, link, ASubItem));  // the link owns it
    const int32_t left = 40 * link->Index();
    link->SetItemRect(TRect(left, 0, left + 40, 20));
    return item;
  }

  IdxBarHookNavigation* installedNavigation_ = nullptr;
  TForm* form_ = nullptr;
  TMemo* memo_ = nullptr;
  TdxBarManager* manager_ = nullptr;
  TdxBar* bar_ = nullptr;
  TRoutingBarControl* barWindow_ = nullptr;
  TLog log_, seen_;
};

TEST_F(HooksTest, TheHooksLiveWhileManagersExist) {
  EXPECT_NE(dxBarHookState().KeyboardHook, nullptr);
  EXPECT_NE(dxBarHookState().MouseHook, nullptr);
  EXPECT_NE(dxBarHookState().CallWndProcHook, nullptr);
  delete manager_;
  manager_ = nullptr;
  EXPECT_EQ(dxBarHookState().KeyboardHook, nullptr);
  EXPECT_EQ(dxBarHookState().MouseHook, nullptr);
  EXPECT_EQ(dxBarHookState().CallWndProcHook, nullptr);
}

// The viewer's button keys: each clicks its item once, and neither the
// focused memo nor the form's shortcut handler sees the key.
TEST_F(HooksTest, ViewerShortCutsClickTheirItemOnceAndGoNoFurther) {
  struct Row {
    const char* Caption;
    win::UINT Key;
    bool Ctrl, Alt;
  };
  const Row rows[] = {{"Previous", win::VK_LEFT, false, false}, {"Next", win::VK_RIGHT, false, false},
                      {"Open", 'O', true, false},             {"Fit", '0', true, false},
                      {"Actual Size", '0', true, true},       {"2D", '1', true, false},
                      {"Gray", '2', true, false},             {"Color", '3', true, false},
                      {"Dubois", '4', true, false},           {"Interlace", '5', true, false},
                      {"Left", '6', true, false},             {"Red/Green", '7', true, false}};
  for (const Row& r : rows) {
    TShiftState shift;
    if (r.Ctrl) shift.Include(ssCtrl);
    if (r.Alt) shift.Include(ssAlt);
    AddItem(r.Caption, ShortCut(win::WORD(r.Key), shift));
  }
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Caption);
    log_.clear();
    seen_.clear();
    Press(r.Key, false, r.Ctrl, r.Alt);
    EXPECT_EQ(log_, TLog{std::string("click ") + r.Caption});
    for (const std::string& s : seen_) {
      EXPECT_EQ(s.find(" " + std::to_string(r.Key)), std::string::npos) << s;
    }
  }
}

// Without a manager on the focused form: the active form's manager acts,
// and the main form's only when it allows calls from another form.
TEST_F(HooksTest, ShortCutsFallBackToTheActiveFormThenToTheMainForm) {
  AddItem("Open", ShortCut('O', TShiftState{ssCtrl}));
  TCustomForm* savedMain = Application->MainForm();
  Application->SetMainForm(form_);
  // No focused window: the active form (the one with the manager) acts.
  win::SetFocus(nullptr);
  Press('O', false, true, false);
  EXPECT_EQ(log_, TLog{"click Open"});
  // Another form without manager is active and focused.
  TForm* other = MakeForm({300, 300, 400, 400});
  other->Show();
  auto* edit = Add<TMemo>(other, {0, 0, 50, 50});
  edit->SetFocus();
  Pump();
  ASSERT_EQ(win::GetActiveWindow(), other->Handle());
  for (bool allow : {false, true}) {
    SCOPED_TRACE(allow);
    manager_->SetAllowCallFromAnotherForm(allow);
    log_.clear();
    Press('O', false, true, false);
    EXPECT_EQ(log_, allow ? TLog{"click Open"} : TLog{});
  }
  Application->SetMainForm(savedMain);
}

// The popup menu linked to the focused control takes a shortcut before the
// bars do; another control's key goes to the bar item of the same shortcut.
TEST_F(HooksTest, APopupMenuLinkedToTheFocusedControlTakesItsShortCutFirst) {
  const TShortCut key = ShortCut('K', TShiftState{ssCtrl});
  AddItem("on the bar", key);
  auto* menu = new TdxBarPopupMenu(form_);
  menu->SetBarManager(manager_);
  auto* item = new TdxBarItem(form_);
  item->SetBarManager(manager_);
  item->SetShortCut(key);
  item->OnClick = [this](TObject*) { log_.push_back("click in the menu"); };
  menu->ItemLinks()->Add()->SetItem(item);
  TdxBarPopupMenuLink* link = manager_->PopupMenuLinks()->Add();
  link->SetControl(memo_);
  link->SetPopupMenu(menu);
  auto* unlinked = Add<TMemo>(form_, {10, 110, 200, 180});
  struct Row {
    TMemo* Focus;
    const char* Click;
  };
  for (Row r : {Row{memo_, "click in the menu"}, Row{unlinked, "click on the bar"}}) {
    SCOPED_TRACE(r.Click);
    r.Focus->SetFocus();
    Pump();
    log_.clear();
    seen_.clear();
    Press('K', false, true, false);
    EXPECT_EQ(log_, TLog{r.Click});
    for (const std::string& s : seen_) EXPECT_EQ(s.find(" " + std::to_string('K')), std::string::npos) << s;
  }
}

// A message box over the form holds the keyboard until it is answered: the
// form stays the active form behind it, but its bars act on none of their
// shortcuts meanwhile, also on keys typed ahead of the box.
TEST_F(HooksTest, AMessageBoxOverTheFormTakesTheBarsShortCuts) {
  AddItem("Next", ShortCut(win::WORD(win::VK_RIGHT), {}));
  AddItem("Open", ShortCut('O', TShiftState{ssCtrl}));
  win::SetMessageBoxHook(nullptr);
  backend_->Key(win::VK_RIGHT);
  backend_->KeyDown(win::VK_LCONTROL);
  backend_->Key('O');
  backend_->KeyUp(win::VK_LCONTROL);
  backend_->Key(win::VK_ESCAPE);
  EXPECT_EQ(win::MessageBox(form_->Handle(), "Up", "Box", win::MB_OK), win::IDOK);
  EXPECT_EQ(log_, TLog{});
  EXPECT_EQ(seen_, TLog{});
  Press(win::VK_RIGHT);
  EXPECT_EQ(log_, TLog{"click Next"});
}

TEST_F(HooksTest, KeysWithoutShortCutReachTheFocusedControl) {
  AddItem("Open", ShortCut('O', TShiftState{ssCtrl}));
  Press('P', false, true, false);
  Press(win::VK_LEFT, true, false, false);
  EXPECT_TRUE(log_.empty());
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), "memo down " + std::to_string('P')), seen_.end());
  EXPECT_NE(std::find(seen_.begin(), seen_.end(), "memo up " + std::to_string(win::VK_LEFT)), seen_.end());
}

TEST_F(HooksTest, HiddenBarsAndBarsThatRefuseShortCutsDoNotClick) {
  AddItem("Open", ShortCut('O', TShiftState{ssCtrl}));
  barWindow_->AcceptShortCuts = false;
  Press('O', false, true, false);
  EXPECT_TRUE(log_.empty());
  barWindow_->AcceptShortCuts = true;
  bar_->SetVisible(false);
  Press('O', false, true, false);
  EXPECT_TRUE(log_.empty());
  // A bar waiting for its window to come back still takes its shortcuts.
  manager_->BeginRestoringBars();
  manager_->AddRestoringBar(bar_);
  Press('O', false, true, false);
  EXPECT_EQ(log_, TLog{"click Open"});
  manager_->EndRestoringBars();
}

TEST_F(HooksTest, AFocusedBarWindowTakesTheKeysAndTheirKeyUps) {
  manager_->SetFocusedBarControl(barWindow_);
  Press(win::VK_DOWN);
  EXPECT_EQ(log_, (TLog{"bar keydown " + std::to_string(win::VK_DOWN), "bar keyup " + std::to_string(win::VK_DOWN)}));
  EXPECT_TRUE(seen_.empty());
  manager_->SetFocusedBarControl(nullptr);
}

TEST_F(HooksTest, TheKeyTestMarkAnswersWhetherTheToolbarsTookTheKey) {
  AddItem("Open", ShortCut('O', TShiftState{ssCtrl}));
  dxBarHookState().KeyTest = true;
  backend_->KeyDown(win::VK_LCONTROL);
  Pump();
  // Key-down of Ctrl+O: the item runs and the answer is 1; a key the bars do not take answers 0.
  EXPECT_EQ(DxBarKeyboardHook(win::HC_ACTION, 'O', 0), 1);
  EXPECT_EQ(DxBarKeyboardHook(win::HC_ACTION, 'P', 0), 0);
  // The key-up of the consumed key-down is consumed as well; a key-up without key-down is not.
  EXPECT_EQ(DxBarKeyboardHook(win::HC_ACTION, 'O', win::LPARAM(0xC0000000)), 1);
  EXPECT_EQ(DxBarKeyboardHook(win::HC_ACTION, 'Q', win::LPARAM(0xC0000000)), 0);
  // A peek is never handled.
  EXPECT_EQ(DxBarKeyboardHook(win::HC_NOREMOVE, 'O', 0), 0);
  dxBarHookState().KeyTest = false;
  backend_->KeyUp(win::VK_LCONTROL);
  Pump();
  EXPECT_EQ(log_, TLog{"click Open"});
}

TEST_F(HooksTest, TheKeySwallowMarkSwallowsEveryKey) {
  dxBarHookState().KeySwallow = true;
  Press('A');
  dxBarHookState().KeySwallow = false;
  EXPECT_TRUE(seen_.empty());
  Press('A');
  EXPECT_FALSE(seen_.empty());
}

TEST_F(HooksTest, AcceleratorsClickAUniqueLinkAndSelectASharedOne) {
  AddItem("&Save", scNone);
  AddItem("Se&nd", scNone);
  AddItem("Sen&d", scNone);
  AddItem("&Draw", scNone, true);
  AddItem("&Open", scNone);
  Press('O', false, false, true);
  EXPECT_EQ(log_, TLog{"click &Open"});
  log_.clear();
  // D is shared by two links: the first enters keyboard mode, nothing is clicked.
  Press('D', false, false, true);
  ASSERT_FALSE(log_.empty());
  EXPECT_EQ(log_[0], "bar keyboard mode Sen&d");
  EXPECT_EQ(std::count_if(log_.begin(), log_.end(), [](const std::string& s) { return s.starts_with("click"); }), 0);
  EXPECT_EQ(manager_->FocusedBarControl(), barWindow_);
  manager_->SetFocusedBarControl(nullptr);
  barWindow_->SetSelectedControl(nullptr);
  log_.clear();
  // A unique sub-item opens as by the keyboard.
  bar_->GetItemLinks()->GetItem(2)->GetItem()->SetCaption("Sen&t");
  Press('D', false, false, true);
  EXPECT_EQ(log_, TLog{"click &Draw"});
  EXPECT_TRUE(barWindow_->KeyboardOpened);
}

// The main-menu bar window's navigation root: Alt and F10 select its default child.
class TMenuRoot : public IdxBarAccessibilityHelper {
public:
  explicit TMenuRoot(TdxBarManager* AManager) : manager_(AManager) {}
  TCustomdxBarControl* GetBarControl() override { return nullptr; }
  TdxBarManager* GetBarManager() override { return manager_; }
  IdxBarAccessibilityHelper* GetDefaultSelectableChild() override { return this; }
  TRect GetScreenBounds() override { return TRect(); }
  void NotifyOwnerDestroyed() override {}
  IdxBarAccessibilityHelper* GetKeyTipParent() override { return nullptr; }
  bool IsKeyTipContainer() override { return true; }
  IdxBarAccessibilityHelper* GetBarHelper() override { return this; }
  void EscapeKeyTipScope() override {}

private:
  TdxBarManager* manager_;
};

class TMainMenuWindow : public TRoutingBarControl {
public:
  TMainMenuWindow(TdxBarManager* AManager, TLog& ALog) : TRoutingBarControl(AManager, "menu", ALog), root_(AManager) {}
  IdxBarAccessibilityHelper* GetIAccessibilityHelper() override { return &root_; }

private:
  TMenuRoot root_;
};

TEST_F(HooksTest, MenuKeysSelectTheMainMenuAndOtherKeysDoNot) {
  TRecordingNavigation nav(log_);
  dxBarHookPartners().Navigation = &nav;
  TdxBar* menu = manager_->AddBar(true);
  menu->SetVisible(true);
  menu->SetControl(new TMainMenuWindow(manager_, log_));
  AddItem("&Open", scNone);
  const std::string selected = "select main menu";
  struct Row {
    const char* What;
    std::function<void()> Keys;
    bool UseF10;
    TLog Expected;
    bool MemoSeesF10Up;
  };
  const Row rows[] = {
      {"Alt alone", [&] { Press(win::VK_MENU); }, true, {"alt wait", selected, "key tips"}, false},
      {"Alt with a letter", [&] { Press('O', false, false, true); }, true, {"alt wait", "click &Open"}, false},
      {"Alt with Ctrl", [&] { Press(win::VK_MENU, false, true, false); }, true, {}, false},
      {"F10", [&] { Press(win::VK_F10); }, true, {"alt wait", selected, "key tips"}, false},
      {"Alt alone, F10 off", [&] { Press(win::VK_MENU); }, false, {"alt wait", selected, "key tips"}, false},
      {"F10 without UseF10ForMenu", [&] { Press(win::VK_F10); }, false, {}, true},
      {"Shift+F10", [&] { Press(win::VK_F10, true); }, true, {}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    manager_->SetUseF10ForMenu(r.UseF10);
    log_.clear();
    seen_.clear();
    r.Keys();
    EXPECT_EQ(log_, r.Expected);
    // A consumed key-down takes its key-up along; F10 that opens the menu is consumed on its key-up.
    const bool memoSaw = std::find(seen_.begin(), seen_.end(), "memo up " + std::to_string(win::VK_F10)) != seen_.end();
    EXPECT_EQ(memoSaw, r.MemoSeesF10Up);
  }
}

TEST_F(HooksTest, AWheelOverAnOpenMenuThatDeclinesItIsDropped) {
  manager_->SetFocusedBarControl(barWindow_);
  win::MOUSEHOOKSTRUCT mh{};
  mh.hwnd = memo_->Handle();
  for (bool wants : {false, true}) {
    barWindow_->Wheel = wants;
    EXPECT_EQ(DxBarMouseHook(win::HC_ACTION, win::WM_MOUSEWHEEL, win::LPARAM(&mh)), wants ? 0 : 1);
  }
  manager_->SetFocusedBarControl(nullptr);
  barWindow_->Wheel = false;
  EXPECT_EQ(DxBarMouseHook(win::HC_ACTION, win::WM_MOUSEWHEEL, win::LPARAM(&mh)), 0);
}

TEST_F(HooksTest, AClickOutsideTheOpenMenuClosesIt) {
  manager_->SetFocusedBarControl(barWindow_);
  Click(memo_, 5, 5);
  Pump();
  EXPECT_EQ(log_, TLog{"bar close"});
  EXPECT_EQ(manager_->FocusedBarControl(), nullptr);
}

// The focused bar window opened a menu, and that menu one of its own (a
// drop-down and its list of buttons): a click on any window of that chain is
// inside and leaves the focused window holding the keyboard; a click on a
// bar window outside the chain closes it.
TEST_F(HooksTest, AClickOnAMenuTheFocusedWindowOpenedIsInside) {
  auto window = [&](const std::string& AName, TCustomdxBarControl* AParent, int32_t ALeft) {
    auto* w = new TRoutingBarControl(manager_, AName, log_);
    w->SetParentBarControl(AParent);
    w->SetBounds(ALeft, 200, 100, 60);
    w->SetParent(form_);
    w->Show();
    return w;
  };
  TRoutingBarControl* menu = window("menu", barWindow_, 0);
  TRoutingBarControl* list = window("list", menu, 120);
  TRoutingBarControl* other = window("other", nullptr, 240);
  SetCurrentBarControl(list);
  const struct {
    const char* what;
    TControl* clicked;
    bool closes;
  } rows[] = {
      {"the list, the innermost menu", list, false},
      {"the menu that opened the list", menu, false},
      {"the focused window itself", barWindow_, false},
      {"a bar window of no chain", other, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    manager_->SetFocusedBarControl(barWindow_);
    log_.clear();
    Click(r.clicked, 5, 5);
    Pump();
    EXPECT_EQ(log_, r.closes ? TLog{"bar close"} : TLog{});
    EXPECT_EQ(manager_->FocusedBarControl(), r.closes ? nullptr : barWindow_);
  }
  SetCurrentBarControl(nullptr);
  manager_->SetFocusedBarControl(nullptr);
  for (TRoutingBarControl* w : {list, menu, other}) delete w;
}

// ---------------------------------------------------------------- customizing redirects

// A bar window of a customizing manager: it answers the hit test with
// HTCLIENT and logs the cursor query and the mouse messages it is sent.
class TCustomizingBarControl : public TCustomdxBarControl {
public:
  TCustomizingBarControl(TdxBarManager* AManager, TLog& ALog) : TCustomdxBarControl(AManager), log_(ALog) {}

protected:
  void WndProc(TMessage& m) override {
    if (m.Msg == win::WM_NCHITTEST) {
      log_.push_back("hit test");
      m.Result = win::HTCLIENT;
      return;
    }
    if (m.Msg == win::WM_SETCURSOR) {
      log_.push_back(Format("cursor %d %x", int(int16_t(win::LOWORD(m.LParam))), int(win::HIWORD(m.LParam))));
      m.Result = 1;
      return;
    }
    if (m.Msg >= win::WM_MOUSEFIRST && m.Msg <= win::WM_MOUSEWHEEL)
      log_.push_back(Format("%x keys %d at %d,%d", int(m.Msg), int(m.WParam), int(int16_t(win::LOWORD(m.LParam))),
                           int(int16_t(win::HIWORD(m.LParam)))));
    TCustomdxBarControl::WndProc(m);
  }

private:
  TLog& log_;
};

class CustomizingHooksTest : public HooksTest {
protected:
  // A visible bar of AManager whose window lies on the form at (left, top, right, bottom).
  TCustomizingBarControl* AddBarWindow(TdxBarManager* AManager, TRect ABounds) {
    TdxBar* bar = AManager->AddBar();
    auto* window = new TCustomizingBarControl(AManager, log_);
    window->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    window->SetParent(form_);
    bar->SetVisible(true);
    bar->SetControl(window);
    window->Show();
    return window;
  }
  win::LRESULT Mouse(win::UINT AMsg, win::HWND AWnd, TPoint APt, win::LRESULT AHitTest) {
    win::MOUSEHOOKSTRUCT mh{};
    mh.pt = APt;
    mh.hwnd = AWnd;
    mh.wHitTestCode = win::UINT(AHitTest);
    return DxBarMouseHook(win::HC_ACTION, AMsg, win::LPARAM(&mh));
  }
};

// A message with the error hit code (the window was disabled by the
// customizing) goes to the customizing manager's bar window under the mouse:
// the cursor first, then the message in client form with client coordinates
// (a wheel keeps the screen point), and the Customize dialog comes to the
// front except for mere moves.
TEST_F(CustomizingHooksTest, ErrorHitCodesGoToTheCustomizingBarWindowUnderTheMouse) {
  TCustomizingBarControl* window = AddBarWindow(manager_, {250, 150, 350, 180});
  TForm* dialog = MakeForm({600, 100, 800, 300});
  TFakeCustomizing customizing(dialog->Handle(), manager_, log_);
  manager_->SetCustomizingFlag(true);
  const TPoint pt = window->ClientToScreen({20, 10});
  const std::string atPt = Format("at %d,%d", pt.X, pt.Y);
  struct Row {
    const char* What;
    win::UINT Msg;
    win::LRESULT HitTest;
    win::LRESULT Result;
    TLog Expected;
    bool DialogToFront;
  };
  const Row rows[] = {
      {"left button", win::WM_NCLBUTTONDOWN, win::HTERROR, 1, {"hit test", "cursor 1 A1", "201 keys 4 at 20,10"}, true},
      {"move", win::WM_NCMOUSEMOVE, win::HTERROR, 1, {"hit test", "cursor 1 A0", "200 keys 4 at 20,10"}, false},
      {"wheel", win::WM_MOUSEWHEEL, win::HTERROR, 1, {"hit test", "cursor 1 20A", "20A keys 4 " + atPt}, true},
      {"ordinary hit code", win::WM_NCLBUTTONDOWN, win::HTCLIENT, 0, {}, false},
  };
  backend_->KeyDown(win::VK_LSHIFT);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.What);
    form_->Show();
    win::SetForegroundWindow(form_->Handle());
    Pump();
    log_.clear();
    EXPECT_EQ(Mouse(r.Msg, memo_->Handle(), pt, r.HitTest), r.Result);
    EXPECT_EQ(log_, r.Expected);
    EXPECT_EQ(win::GetForegroundWindow(), r.DialogToFront ? dialog->Handle() : form_->Handle());
  }
  backend_->KeyUp(win::VK_LSHIFT);
  // Not customizing, or the customizing manager's windows are not active: nothing is redirected.
  manager_->SetCustomizingFlag(false);
  log_.clear();
  EXPECT_EQ(Mouse(win::WM_NCLBUTTONDOWN, memo_->Handle(), pt, win::HTERROR), 0);
  manager_->SetCustomizingFlag(true);
  TForm* other = MakeForm({600, 400, 700, 500});
  other->Show();
  Pump();
  ASSERT_EQ(win::GetActiveWindow(), other->Handle());
  EXPECT_EQ(Mouse(win::WM_NCLBUTTONDOWN, memo_->Handle(), pt, win::HTERROR), 0);
  EXPECT_TRUE(log_.empty());
  manager_->SetCustomizingFlag(false);
}

// The Customize dialog of a manager that lives on a panel: a client click
// over the panel becomes a non-client click with the error hit code and so
// reaches that manager's bar window under the mouse.
TEST_F(CustomizingHooksTest, ClicksOverTheCustomizedPanelReachItsBarWindow) {
  auto* panel = Add<TPanel>(form_, {220, 10, 380, 200});
  auto* panelManager = new TdxBarManager(panel);  // the panel owns it
  TCustomizingBarControl* window = AddBarWindow(panelManager, {230, 20, 330, 50});
  panel->BringToFront();
  const TPoint pt = window->ClientToScreen({20, 10});
  ASSERT_EQ(win::ChildWindowFromPoint(form_->Handle(), form_->ScreenToClient(pt)), panel->Handle());
  TForm* dialog = MakeForm({600, 100, 800, 300});
  panelManager->SetCustomizingFlag(true);
  win::SetForegroundWindow(form_->Handle());
  Pump();
  for (bool open : {true, false}) {
    SCOPED_TRACE(open);
    TFakeCustomizing customizing(open ? dialog->Handle() : nullptr, panelManager, log_);
    log_.clear();
    EXPECT_EQ(Mouse(win::WM_LBUTTONDOWN, form_->Handle(), pt, win::HTCLIENT), open ? 1 : 0);
    EXPECT_EQ(log_, open ? (TLog{"hit test", "cursor 1 A1", "201 keys 0 at 20,10"}) : TLog{});
  }
  panelManager->SetCustomizingFlag(false);
}

}  // namespace
}  // namespace bartest
