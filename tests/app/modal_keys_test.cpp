// Keys pressed while one of the viewer's boxes is up go to that box: the
// window behind neither steps, zooms, turns nor opens anything until the box
// is answered, and steps again after. The boxes are the real ones, not the
// driver's recorded answers; the keys are pressed as each becomes active.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/forms.h"
#include "tests/app/scene.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace fs = std::filesystem;
using win::UINT;

namespace {

std::string Jpeg(int32_t w, int32_t h, int32_t seed, const char* sampling = "2x2") {
  return testsupport::Cjpeg(apptest::Scene(w, h, seed), {"-quality", "95", "-sample", sampling});
}

struct Key {
  UINT vk;
  bool ctrl = false;
  bool alt = false;
  // A number-pad key as the keyboard sends it (its USB usage), with NumLock
  // on or off; vk is then unused.
  uint32_t padUsage = 0;
  bool numLock = false;
};

// Pressed while the box is up: each would step, zoom, turn or open something
// (the steps come to one forward, so that none makes up for another).
const Key kWhileUp[] = {{win::VK_LEFT}, {win::VK_RIGHT}, {win::VK_RIGHT}, {win::VK_ADD}, {'K', true}, {'O', true}};

display::HeadlessBackend* gDisplay = nullptr;
void PressPad(const Key& k) {
  using E = display::HeadlessBackend::NativeKeyEvent;
  // Its + and - type with NumLock off too, its Enter never.
  constexpr uint32_t kMinus = 0x56, kPlus = 0x57, kOne = 0x59, kPoint = 0x63;
  std::string typed;
  if (k.padUsage == kMinus) typed = "-";
  if (k.padUsage == kPlus) typed = "+";
  if (k.numLock && k.padUsage >= kOne && k.padUsage <= kPoint) typed = std::string(1, "1234567890."[k.padUsage - kOne]);
  gDisplay->SetNumLock(k.numLock);
  std::vector<E> batch = {E{E::Press, k.padUsage, 0, {}}};
  if (!typed.empty()) batch.push_back(E{E::Text, 0, 0, typed});
  batch.push_back(E{E::Release, k.padUsage, 0, {}});
  gDisplay->NativeKeys(batch);
  gDisplay->SetNumLock(true);
}
void Press(const Key& k) {
  if (k.padUsage) {
    PressPad(k);
    return;
  }
  if (k.ctrl) gDisplay->KeyDown(win::VK_LCONTROL);
  if (k.alt) gDisplay->KeyDown(win::VK_LMENU);
  gDisplay->Key(k.vk);
  if (k.alt) gDisplay->KeyUp(win::VK_LMENU);
  if (k.ctrl) gDisplay->KeyUp(win::VK_LCONTROL);
}

// The windows other than the main one that became active, and which of them
// is the box under test. That one is given the keys, then Escape; any other
// that a key let through gets an Escape of its own, so that none waits for
// ever. Without a box under test (the menu cases) a box is closed instead:
// a key let through while a menu is open may go on to the menu.
std::vector<win::HWND> gActivated;
size_t gBoxUnderTest = 0;
// Full screen gives the main window a new handle.
TViewerMain* gMain = nullptr;
win::HHOOK gHook = nullptr;

win::LRESULT WatchActivations(int code, win::WPARAM wParam, win::LPARAM lParam) {
  const auto hwnd = reinterpret_cast<win::HWND>(wParam);
  // The toolbars' own windows are no boxes.
  if (code == win::HCBT_ACTIVATE && !(gMain->HandleAllocated() && hwnd == gMain->Handle()) &&
      !dynamic_cast<TCustomdxBarControl*>(FindControl(hwnd)) &&
      std::find(gActivated.begin(), gActivated.end(), hwnd) == gActivated.end()) {
    gActivated.push_back(hwnd);
    if (gBoxUnderTest == 0) {
      win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
    } else {
      if (gActivated.size() == gBoxUnderTest)
        for (const Key& k : kWhileUp) Press(k);
      if (gActivated.size() >= gBoxUnderTest) Press({win::VK_ESCAPE});
    }
  }
  return win::CallNextHookEx(gHook, code, wParam, lParam);
}

struct Row {
  const char* box;
  const char* file;        // shown before the box opens
  std::vector<Key> opens;  // the keys that open the box
  int32_t steps = 0;       // how far the opening keys step (onto a file that fails)
  size_t boxes = 1;        // that become active, one after the other; the last is the one under test
};

class ModalKeysTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg are needed for the fixtures";
    folder = tmp / "pictures";
    fs::create_directories(folder);
    gActivated.clear();
    gBoxUnderTest = 0;
  }
  void TearDown() override {
    if (gHook) win::UnhookWindowsHookEx(gHook);
    gHook = nullptr;
    gDisplay = nullptr;
    if (driver) driver->Close();
  }
  // The viewer on a file of the folder; its boxes run as the program shows
  // them, and the windows that become active are watched.
  TViewerMain* Start(const std::string& file) {
    ViewerDriverOptions o;
    o.args = {(folder / file).string()};
    o.settings = "[Default]\r\nFullScreenInfo=0\r\nFastMode=0\r\n";
    driver = std::make_unique<ViewerDriver>(std::move(o));
    TViewerMain* form = driver->Main();
    if (!form) return nullptr;
    win::SetMessageBoxHook(nullptr);
    gMain = form;
    gDisplay = driver->Display();
    gHook = win::SetWindowsHookEx(win::WH_CBT, &WatchActivations, nullptr, 0);
    return form;
  }
  void Add(const std::string& name, const std::string& bytes) const {
    testsupport::WriteFileBytes(folder / name, bytes);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
      files[e.path().filename().string()] = testsupport::ReadFileBytes(e.path());
    return files;
  }
  testsupport::TempDir tmp;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
};

TEST_F(ModalKeysTest, KeysGoToTheBoxThatIsUp) {
  Add("1.jpg", Jpeg(32, 32, 1));
  // Cut short: shown as far as it reads, not turned.
  const std::string damaged = Jpeg(320, 240, 2);
  Add("2.jpg", damaged.substr(0, damaged.size() * 3 / 5));
  // Smaller than a block unit: turned only when coded anew, asked first.
  Add("3.jpg", Jpeg(12, 10, 3));
  // Its partial blocks are cut off by a turn, asked first.
  Add("4.jpg", Jpeg(12, 10, 4, "1x1"));
  Add("5.jpg", Jpeg(32, 32, 5));
  Add("6.jpg", Jpeg(32, 32, 6));
  // Nothing a decoder can read.
  Add("7.jpg", std::string("\xff\xd8\xff\xe0", 4) + "not a picture");
  Add("8.jpg", Jpeg(32, 32, 8));

  const Row rows[] = {
      {"the refusal to turn a damaged file", "2.jpg", {{'K', true}}},
      {"the question before coding anew", "3.jpg", {{'K', true}}},
      {"the question before cutting rows off", "4.jpg", {{'K', true}}},
      {"the Delete question", "5.jpg", {{win::VK_DELETE}}},
      {"the go-to box", "5.jpg", {{'G', true}}},
      {"the go-to box's refusal", "5.jpg", {{'G', true}, {'X'}, {win::VK_RETURN}}, 0, 2},
      {"the Open dialog", "5.jpg", {{'O', true}}},
      {"the error of a load", "6.jpg", {{win::VK_RIGHT}}, 1},
      // Last: full screen stays on once the notice is answered.
      {"the full-screen notice", "5.jpg", {{win::VK_RETURN}}},
  };
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);

  for (const Row& r : rows) {
    SCOPED_TRACE(r.box);
    Application->Guard(form, [&] { form->OpenFile((folder / r.file).string()); });
    driver->Pump();
    const int32_t index = form->CurrentIndex() + r.steps;
    const auto files = Files();
    gActivated.clear();
    gBoxUnderTest = r.boxes;
    for (const Key& k : r.opens) Press(k);
    driver->Pump();

    EXPECT_EQ(gActivated.size(), r.boxes) << "a key opened another box";
    EXPECT_EQ(form->CurrentIndex(), index);
    EXPECT_FALSE(form->UserZoom()) << "a key zoomed";
    EXPECT_EQ(Files(), files) << "a file was turned, moved or made";
    EXPECT_EQ(win::GetActiveWindow(), form->Handle());

    // Answered, the window takes the keys again.
    gActivated.clear();
    gBoxUnderTest = 0;
    driver->Key(win::VK_RIGHT);
    EXPECT_EQ(form->CurrentIndex(), index + 1);
    EXPECT_TRUE(gActivated.empty());
  }
}

// ---------------------------------------------------------------- menus

// Keys pressed while a toolbar's menu is open belong to the menu, whatever was
// chosen in it before: Return and Space choose the highlighted entry as a
// click does, Return with none closes the menu, Escape closes it, the arrows
// move in it; none of the window's keys acts on the window behind. The menus
// are opened as a user opens them, with the mouse.
class ToolbarMenuKeysTest : public ModalKeysTest {
public:
  // What a key acting on the window would change.
  struct WindowState {
    bool fullScreen;
    int32_t index;
    bool userZoom;
    double zoom;
    int32_t viewMode;
    bool info;
    std::map<std::string, std::string> files;
    bool operator==(const WindowState&) const = default;
  };
  WindowState State() const {
    TViewerMain* f = driver->Main();
    return {f->FullScreen(),  f->CurrentIndex(),    f->UserZoom(), f->VovidErView1->ZoomPercentX(),
            f->GetViewMode(), f->pnInfo->Visible(), Files()};
  }
  void ClickAt(const TPoint& p, int button = 0) {
    gDisplay->MouseMove(p.X, p.Y);
    driver->Pump();
    gDisplay->Click(p.X, p.Y, button);
    driver->Pump();
  }
  // The entry an open menu shows at index, and a click on its middle.
  static TdxBarItemControl* Entry(TCustomdxBarControl* menu, int32_t index) {
    TdxBarItemLinks* links = menu ? menu->ItemLinks() : nullptr;
    return links && index >= 0 && index < links->GetVisibleItemCount() ? links->VisibleItems(index)->Control()
                                                                       : nullptr;
  }
  void ClickEntry(TCustomdxBarControl* menu, TdxBarItemControl* entry) {
    ASSERT_NE(entry, nullptr);
    const TRect r = menu->GetItemRect(entry);
    ClickAt(menu->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
  }
  // The toolbar's mark, clicked: its drop-down.
  TCustomdxBarControl* OpenDropDown(TdxBar* bar) {
    auto* toolbar = dynamic_cast<TdxBarControl*>(bar->GetControl());
    if (!toolbar) return nullptr;
    const TRect mark = toolbar->GetMarkScreenRect();
    ClickAt({(mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2});
    return DesignControllerInstance()->QuickControl();
  }
  // The drop-down's "Add or Remove Buttons" and the list it opens.
  static TdxBarItemControl* ListOpener(TCustomdxBarControl* quick) {
    TdxBarItemLinks* links = quick ? quick->ItemLinks() : nullptr;
    for (int32_t i = 0; links && i < links->Count(); ++i)
      if (dynamic_cast<TdxBarQuickAccessItem*>(links->GetItem(i)->GetItem())) return links->GetItem(i)->Control();
    return nullptr;
  }
  static TCustomdxBarControl* ListOf(TCustomdxBarControl* quick) {
    TdxBarItemControl* opener = ListOpener(quick);
    auto* entry = opener ? dynamic_cast<TdxBarQuickAccessItem*>(opener->GetItem()) : nullptr;
    return entry ? entry->ItemLinks()->BarControl : nullptr;
  }
  // "Add or Remove Buttons" of the toolbar's drop-down, clicked: its list.
  TCustomdxBarControl* OpenButtonsList(TdxBar* bar) {
    TCustomdxBarControl* quick = OpenDropDown(bar);
    TdxBarItemControl* opener = ListOpener(quick);
    if (!opener) return nullptr;
    ClickEntry(quick, opener);
    return ListOf(quick);
  }
  // A right click on the toolbar past its buttons: the toolbars popup.
  TCustomdxBarControl* OpenToolbarsPopup(TdxBar* bar) {
    TCustomdxBarControl* w = bar->GetControl();
    if (!w) return nullptr;
    ClickAt(w->ClientToScreen({w->ClientWidth() - 4, w->ClientHeight() / 2}), 1);
    return driver->Main()->dxBarManager1->FocusedBarControl();
  }
  static bool Open(TCustomdxBarControl* menu) {
    return menu && IsLiveBarControl(menu) && menu->HandleAllocated() && win::IsWindowVisible(menu->Handle());
  }
  void CloseMenus() {
    DesignControllerInstance()->CloseQuickControl();
    driver->Main()->dxBarManager1->CloseActiveBarWindow();
    driver->Pump();
  }
  // Which toolbars and which of their buttons show.
  std::vector<bool> Layout() const {
    std::vector<bool> shown;
    for (TdxBar* bar : {driver->Main()->dxBarManager1Bar1, driver->Main()->dxBarManager1Bar2}) {
      shown.push_back(bar->GetVisible());
      for (int32_t i = 0; i < bar->GetItemLinks()->Count(); ++i)
        shown.push_back(bar->GetItemLinks()->GetItem(i)->Visible());
    }
    return shown;
  }
  void SetLayout(const std::vector<bool>& shown) {
    size_t at = 0;
    for (TdxBar* bar : {driver->Main()->dxBarManager1Bar1, driver->Main()->dxBarManager1Bar2}) {
      bar->SetVisible(shown.at(at++));
      for (int32_t i = 0; i < bar->GetItemLinks()->Count(); ++i)
        bar->GetItemLinks()->GetItem(i)->SetVisible(shown.at(at++));
    }
    driver->Pump();
  }
};

// What the user did in the menu before the keys: nothing, a click that
// toggled an entry, or Return on a highlighted entry. Toggling and choosing
// change the toolbars under the open menus.
enum class Before { kOpened, kEntryToggledByTheMouse, kReturnChoseAnEntry };
void PrintTo(Before before, std::ostream* os) {
  *os << (before == Before::kOpened                   ? "opened"
          : before == Before::kEntryToggledByTheMouse ? "an entry toggled by the mouse"
                                                      : "Return chose an entry");
}

class OpenMenuKeysTest : public ToolbarMenuKeysTest, public ::testing::WithParamInterface<Before> {
protected:
  enum Kind { kDropDown, kList, kToolbarsPopup };
  // The menu of that kind opened from the bar, after what the parameter names.
  TCustomdxBarControl* OpenAfterChoice(Kind kind, TdxBar* bar) {
    const Before before = GetParam();
    const bool byMouse = before == Before::kEntryToggledByTheMouse;
    TViewerMain* f = driver->Main();
    // The list's first entry ticks the toolbar's first button off or on.
    TdxBarItemLink* first = bar->GetItemLinks()->GetItem(0);
    const bool shown = first->Visible();
    switch (kind) {
      case kDropDown: {
        TCustomdxBarControl* quick = OpenDropDown(bar);
        if (before == Before::kOpened || !Open(quick)) return quick;
        if (byMouse) {
          ClickEntry(quick, ListOpener(quick));
          if (!Open(quick)) return nullptr;
          ClickEntry(ListOf(quick), Entry(ListOf(quick), 0));
        } else {
          // Return chooses Add or Remove Buttons, which opens its list with
          // the first entry highlighted, and then that entry.
          driver->Key(win::VK_DOWN);
          driver->Key(win::VK_RETURN);
          driver->Key(win::VK_RETURN);
        }
        EXPECT_NE(first->Visible(), shown) << "the list did not toggle the toolbar's first button";
        if (!Open(quick)) return nullptr;
        TCustomdxBarControl* list = ListOf(quick);
        EXPECT_TRUE(Open(list));
        // Back in the drop-down.
        driver->Key(win::VK_ESCAPE);
        EXPECT_FALSE(Open(list));
        return quick;
      }
      case kList: {
        TCustomdxBarControl* list = OpenButtonsList(bar);
        if (before == Before::kOpened || !Open(list)) return list;
        if (byMouse) {
          ClickEntry(list, Entry(list, 0));
        } else {
          driver->Key(win::VK_DOWN);
          driver->Key(win::VK_RETURN);
        }
        EXPECT_NE(first->Visible(), shown) << "the list did not toggle the toolbar's first button";
        return list;
      }
      case kToolbarsPopup: {
        TCustomdxBarControl* popup = OpenToolbarsPopup(bar);
        if (before == Before::kOpened || !Open(popup)) return popup;
        // Its entries name the toolbars: choosing the other one hides or shows
        // it and closes the popup as a menu closes; the popup is opened again.
        TdxBar* other = bar == f->dxBarManager1Bar1 ? f->dxBarManager1Bar2 : f->dxBarManager1Bar1;
        const bool otherShown = other->GetVisible();
        int32_t index = 0;
        while (Entry(popup, index) && Entry(popup, index)->GetItem()->Caption() != other->Caption()) ++index;
        // By its window: the toolbar shown or hidden may be a new control
        // where the closed popup's memory was, which its address cannot tell.
        const win::HWND window = popup->Handle();
        if (byMouse) {
          ClickEntry(popup, Entry(popup, index));
        } else {
          for (int32_t i = 0; i <= index; ++i) driver->Key(win::VK_DOWN);
          driver->Key(win::VK_RETURN);
        }
        EXPECT_FALSE(win::IsWindow(window) && win::IsWindowVisible(window)) << "the popup stayed open";
        EXPECT_NE(other->GetVisible(), otherShown) << "the popup did not toggle " << other->Caption();
        return OpenToolbarsPopup(bar);
      }
    }
    return nullptr;
  }
};

TEST_P(OpenMenuKeysTest, KeysGoToTheOpenMenuNotToTheWindow) {
  for (int i = 1; i <= 3; ++i) Add(std::to_string(i) + ".jpg", Jpeg(64, 48, i));
  TViewerMain* form = Start("2.jpg");
  ASSERT_NE(form, nullptr);

  const struct {
    const char* name;
    Kind kind;
    TdxBar* bar;
  } menus[] = {
      {"the first toolbar's drop-down", kDropDown, form->dxBarManager1Bar1},
      {"the second toolbar's drop-down", kDropDown, form->dxBarManager1Bar2},
      {"the list of Add or Remove Buttons", kList, form->dxBarManager1Bar1},
      {"the toolbars popup", kToolbarsPopup, form->dxBarManager1Bar1},
  };
  enum Menu { kAny, kCloses, kClosesWithNothingHighlighted, kStaysWithSelection };
  struct KeyRow {
    Key key;
    Menu menu = kAny;
  };
  // Every key the window binds.
  std::vector<KeyRow> keys = {
      {{win::VK_RETURN}, kClosesWithNothingHighlighted},
      {{win::VK_ESCAPE}, kCloses},
      {{win::VK_DOWN}, kStaysWithSelection},
      {{win::VK_UP}, kStaysWithSelection},
      {{win::VK_RIGHT}},
      {{win::VK_LEFT}},
      {{win::VK_F11}},
      {{win::VK_SPACE}},
      {{win::VK_NEXT}},
      {{win::VK_PRIOR}},
      {{win::VK_BACK}},
      {{win::VK_HOME}},
      {{win::VK_END}},
      {{win::VK_DELETE}},
      {{win::VK_F5}},
      {{'I'}},
      {{win::VK_ADD}},
      {{win::VK_SUBTRACT}},
      {{win::VK_OEM_PLUS}},
      {{win::VK_OEM_MINUS}},
      {{win::VK_ADD, true}},
      {{win::VK_SUBTRACT, true}},
      {{win::VK_OEM_PLUS, true}},
      {{win::VK_OEM_MINUS, true}},
      {{'G', true}},
      {{'K', true}},
      {{'L', true}},
      {{'I', true}},
      {{'O', true}},
      {{'0', true}},
      {{'0', true, true}},
  };
  for (char d = '1'; d <= '7'; ++d) {
    keys.push_back({{UINT(d)}});
    keys.push_back({{UINT(d), true}});
  }
  // The number pad as the keyboard sends it: with NumLock off its 7, 1, 4,
  // 6, 8, 2, 9, 3, 0 and . move, with it on its digits type; its +, - and
  // Enter either way.
  for (uint32_t usage : {0x5Fu, 0x59u, 0x5Cu, 0x5Eu, 0x60u, 0x5Au, 0x61u, 0x5Bu, 0x62u, 0x63u})
    keys.push_back({{0, false, false, usage, false}});
  for (uint32_t usage = 0x59; usage <= 0x5F; ++usage) keys.push_back({{0, false, false, usage, true}});
  for (uint32_t usage : {0x56u, 0x57u, 0x58u}) keys.push_back({{0, false, false, usage, false}});

  for (const auto& m : menus) {
    SCOPED_TRACE(m.name);
    for (const KeyRow& k : keys) {
      SCOPED_TRACE(k.key.padUsage
                       ? Format("number pad usage 0x%x, NumLock %s", int(k.key.padUsage), k.key.numLock ? "on" : "off")
                       : "key " + std::to_string(k.key.vk) + (k.key.ctrl ? " with Ctrl" : "") +
                             (k.key.alt ? " and Alt" : ""));
      TCustomdxBarControl* menu = OpenAfterChoice(m.kind, m.bar);
      ASSERT_TRUE(Open(menu));
      const bool highlighted = menu->GetSelectedControl() != nullptr;
      const WindowState before = State();
      gActivated.clear();
      Press(k.key);
      driver->Pump();
      EXPECT_TRUE(gActivated.empty()) << "a key opened a box";
      EXPECT_TRUE(State() == before) << "a key acted on the window";
      if (k.menu == kCloses || (k.menu == kClosesWithNothingHighlighted && !highlighted)) {
        EXPECT_FALSE(Open(menu)) << "the menu is still open";
      }
      if (k.menu == kStaysWithSelection) {
        ASSERT_TRUE(Open(menu)) << "the menu closed";
        EXPECT_NE(menu->GetSelectedControl(), nullptr) << "no entry is highlighted";
      }
      CloseMenus();
      // A key that went through to the window leaves the rows after it a
      // window with its toolbars. (The buttons and toolbars toggled before
      // the keys stay as they are: the next row toggles them back.)
      if (form->FullScreen()) form->SetFullScreen(false);
    }
  }
  // Closed, the window takes its keys again.
  const int32_t index = form->CurrentIndex();
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(form->CurrentIndex(), index + 1);
}

INSTANTIATE_TEST_SUITE_P(OpenedByTheMouse, OpenMenuKeysTest, ::testing::Values(Before::kOpened));
INSTANTIATE_TEST_SUITE_P(AfterAnEntryToggledByTheMouse, OpenMenuKeysTest,
                         ::testing::Values(Before::kEntryToggledByTheMouse));
INSTANTIATE_TEST_SUITE_P(AfterReturnChoseAnEntry, OpenMenuKeysTest, ::testing::Values(Before::kReturnChoseAnEntry));

// In the list, Return and Space do to the highlighted entry what a click
// does: the button it names leaves the toolbar or comes back, the list stays
// open with the entry highlighted and keeps the keyboard.
TEST_F(ToolbarMenuKeysTest, ReturnAndSpaceToggleTheListsEntryAsAClickDoes) {
  Add("1.jpg", Jpeg(64, 48, 1));
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);
  TCustomdxBarControl* list = OpenButtonsList(form->dxBarManager1Bar1);
  ASSERT_TRUE(Open(list));
  TdxBarItemControl* entry = Entry(list, 0);
  TdxBarItemLink* button = form->dxBarManager1Bar1->GetItemLinks()->GetItem(0);
  driver->Key(win::VK_DOWN);
  ASSERT_EQ(list->GetSelectedControl(), entry);
  const struct {
    const char* how;
    std::function<void()> choose;
  } rows[] = {
      {"Return", [&] { driver->Key(win::VK_RETURN); }},
      {"a click", [&] { ClickEntry(list, entry); }},
      {"Space", [&] { driver->Key(win::VK_SPACE); }},
      {"Return again", [&] { driver->Key(win::VK_RETURN); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.how);
    const bool shown = button->Visible();
    const WindowState before = State();
    r.choose();
    EXPECT_NE(button->Visible(), shown) << "the entry was not toggled";
    EXPECT_EQ(button->Control() != nullptr, !shown) << "the toolbar does not show what the entry says";
    ASSERT_TRUE(Open(list));
    EXPECT_EQ(list->GetSelectedControl(), entry);
    EXPECT_TRUE(State() == before);
  }
  // The keyboard is still the list's: Down moves on, the window's keys do nothing.
  driver->Key(win::VK_DOWN);
  ASSERT_TRUE(Open(list));
  EXPECT_EQ(list->GetSelectedControl(), Entry(list, 1));
  const WindowState before = State();
  for (UINT key : {UINT('1'), UINT(win::VK_DELETE), UINT('I')}) driver->Key(key);
  EXPECT_TRUE(State() == before);
  EXPECT_TRUE(Open(list));
}

// In the toolbars popup, Return and Space on the highlighted toolbar hide it
// and close the popup, as a click does.
TEST_F(ToolbarMenuKeysTest, ReturnAndSpaceChooseInTheToolbarsPopupAsAClickDoes) {
  Add("1.jpg", Jpeg(64, 48, 1));
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);
  TdxBar* second = form->dxBarManager1Bar2;
  for (const char* how : {"a click", "Return", "Space"}) {
    SCOPED_TRACE(how);
    TCustomdxBarControl* popup = OpenToolbarsPopup(form->dxBarManager1Bar1);
    ASSERT_TRUE(Open(popup));
    int32_t index = 0;
    while (Entry(popup, index) && Entry(popup, index)->GetItem()->Caption() != second->Caption()) ++index;
    ASSERT_NE(Entry(popup, index), nullptr) << "no entry names the second toolbar";
    const WindowState before = State();
    if (std::string(how) == "a click") {
      ClickEntry(popup, Entry(popup, index));
    } else {
      for (int32_t i = 0; i <= index; ++i) driver->Key(win::VK_DOWN);
      ASSERT_EQ(popup->GetSelectedControl(), Entry(popup, index));
      driver->Key(how == std::string("Return") ? win::VK_RETURN : win::VK_SPACE);
    }
    EXPECT_FALSE(Open(popup)) << "the popup stayed open";
    EXPECT_FALSE(second->GetVisible()) << "the toolbar was not hidden";
    EXPECT_TRUE(State() == before);
    second->SetVisible(true);
    driver->Pump();
  }
}

// Right opens the drop-down's list in one press, whether or not Add or
// Remove Buttons was highlighted, and so do Return and Space on it; the list
// opens with its first entry highlighted. Left or Escape closes the list
// and leaves the drop-down with Add or Remove Buttons highlighted; Escape
// then closes the drop-down.
TEST_F(ToolbarMenuKeysTest, KeysOpenTheDropDownsListWithItsFirstEntryHighlighted) {
  Add("1.jpg", Jpeg(64, 48, 1));
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);
  const struct {
    const char* keys;
    std::vector<UINT> open;
    UINT close;
  } rows[] = {
      {"Right", {win::VK_RIGHT}, win::VK_LEFT},
      {"Down, Right", {win::VK_DOWN, win::VK_RIGHT}, win::VK_ESCAPE},
      {"Down, Return", {win::VK_DOWN, win::VK_RETURN}, win::VK_ESCAPE},
      {"Down, Space", {win::VK_DOWN, win::VK_SPACE}, win::VK_LEFT},
  };
  for (TdxBar* bar : {form->dxBarManager1Bar1, form->dxBarManager1Bar2}) {
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.keys) + " in the drop-down of " + bar->Caption());
      TCustomdxBarControl* quick = OpenDropDown(bar);
      ASSERT_TRUE(Open(quick));
      ASSERT_EQ(quick->GetSelectedControl(), nullptr) << "the drop-down opened with an entry highlighted";
      TdxBarItemControl* opener = ListOpener(quick);
      ASSERT_NE(opener, nullptr);
      const WindowState before = State();
      for (UINT key : r.open) driver->Key(key);
      ASSERT_TRUE(Open(quick));
      TCustomdxBarControl* list = ListOf(quick);
      ASSERT_TRUE(Open(list)) << "the list did not open";
      EXPECT_EQ(list->GetSelectedControl(), Entry(list, 0)) << "the list's first entry is not highlighted";
      EXPECT_EQ(quick->GetSelectedControl(), opener);
      driver->Key(r.close);
      EXPECT_FALSE(Open(list));
      ASSERT_TRUE(Open(quick));
      EXPECT_EQ(quick->GetSelectedControl(), opener);
      driver->Key(win::VK_ESCAPE);
      EXPECT_FALSE(Open(quick));
      EXPECT_TRUE(State() == before);
    }
  }
}

// A window too narrow for the first toolbar: its drop-down lists the buttons
// without room above Add or Remove Buttons. Ticking a button off in the list,
// by the mouse or by Return, lets another fit and the drop-down is made anew
// under the open list; Add or Remove Buttons stays highlighted, so that Left
// steps back to it, and the keys stay with the menus.
TEST_F(ToolbarMenuKeysTest, TheDropDownFollowsTheToolbarUnderItsOpenList) {
  Add("1.jpg", Jpeg(64, 48, 1));
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);
  form->SetWidth(300);
  driver->Pump();
  TdxBar* bar = form->dxBarManager1Bar1;
  const std::vector<bool> layout = Layout();
  for (const char* how : {"a click", "Return"}) {
    SCOPED_TRACE(how);
    TCustomdxBarControl* list = OpenButtonsList(bar);
    ASSERT_TRUE(Open(list));
    TCustomdxBarControl* quick = DesignControllerInstance()->QuickControl();
    TdxBarItemControl* opener = ListOpener(quick);
    const int32_t entries = quick->ItemLinks()->Count();
    ASSERT_GT(entries, 1) << "every button fits a window 300 pixels wide";
    ASSERT_EQ(quick->GetSelectedControl(), opener);
    const WindowState before = State();
    if (std::string(how) == "a click") {
      ClickEntry(list, Entry(list, 0));
    } else {
      driver->Key(win::VK_DOWN);
      driver->Key(win::VK_RETURN);
    }
    ASSERT_FALSE(bar->GetItemLinks()->GetItem(0)->Visible()) << "the first button did not leave the toolbar";
    ASSERT_TRUE(Open(quick));
    EXPECT_EQ(quick->ItemLinks()->Count(), entries - 1) << "the drop-down does not list one button fewer";
    ASSERT_TRUE(Open(list));
    EXPECT_EQ(quick->GetSelectedControl(), ListOpener(quick)) << "Add or Remove Buttons lost its highlight";
    for (UINT key : {UINT('1'), UINT(win::VK_DELETE), UINT(win::VK_F11)}) driver->Key(key);
    driver->Key(win::VK_LEFT);
    EXPECT_FALSE(Open(list)) << "Left did not close the list";
    ASSERT_TRUE(Open(quick));
    driver->Key(win::VK_RETURN);
    ASSERT_TRUE(Open(quick));
    EXPECT_TRUE(Open(ListOf(quick))) << "Return did not open the list again";
    EXPECT_TRUE(State() == before);
    CloseMenus();
    SetLayout(layout);
  }
}

}  // namespace
