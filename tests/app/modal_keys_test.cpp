// Keys pressed while one of the viewer's boxes is up go to that box: the
// window behind neither steps, zooms, turns nor opens anything until the box
// is answered, and steps again after. The boxes are the real ones, not the
// driver's recorded answers; the keys are pressed as each becomes active.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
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
};

// Pressed while the box is up: each would step, zoom, turn or open something
// (the steps come to one forward, so that none makes up for another).
const Key kWhileUp[] = {{win::VK_LEFT}, {win::VK_RIGHT}, {win::VK_RIGHT}, {win::VK_ADD}, {'K', true}, {'O', true}};

display::HeadlessBackend* gDisplay = nullptr;
void Press(const Key& k) {
  if (k.ctrl) gDisplay->KeyDown(win::VK_LCONTROL);
  if (k.alt) gDisplay->KeyDown(win::VK_LMENU);
  gDisplay->Key(k.vk);
  if (k.alt) gDisplay->KeyUp(win::VK_LMENU);
  if (k.ctrl) gDisplay->KeyUp(win::VK_LCONTROL);
}

// The windows other than the main one that became active, and which of them
// is the box under test. That one is given the keys, then Escape; any other
// that a key let through gets an Escape of its own, so that none waits for
// ever.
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
    if (gActivated.size() == gBoxUnderTest)
      for (const Key& k : kWhileUp) Press(k);
    if (gActivated.size() >= gBoxUnderTest) Press({win::VK_ESCAPE});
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

// Keys pressed while a toolbar's menu is open belong to the menu: Return
// chooses the highlighted entry or, with none, closes the menu, Escape closes
// it, the arrows move in it; none of the window's keys acts on the window
// behind. The menus are opened as a user opens them, with the mouse.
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
  // The toolbar's mark, clicked: its drop-down.
  TCustomdxBarControl* OpenDropDown(TdxBar* bar) {
    auto* toolbar = dynamic_cast<TdxBarControl*>(bar->GetControl());
    if (!toolbar) return nullptr;
    const TRect mark = toolbar->GetMarkScreenRect();
    ClickAt({(mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2});
    return DesignControllerInstance()->QuickControl();
  }
  // "Add or Remove Buttons" of the first toolbar's drop-down, clicked: its list.
  TCustomdxBarControl* OpenButtonsList(TdxBar* bar) {
    TCustomdxBarControl* quick = OpenDropDown(bar);
    if (!quick) return nullptr;
    TdxBarItemLinks* links = quick->ItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
      if (auto* entry = dynamic_cast<TdxBarQuickAccessItem*>(links->GetItem(i)->GetItem())) {
        TdxBarItemControl* control = links->GetItem(i)->Control();
        if (!control) return nullptr;
        const TRect r = quick->GetItemRect(control);
        ClickAt(quick->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}));
        return entry->ItemLinks()->BarControl;
      }
    return nullptr;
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
};

TEST_F(ToolbarMenuKeysTest, KeysGoToTheOpenMenuNotToTheWindow) {
  for (int i = 1; i <= 3; ++i) Add(std::to_string(i) + ".jpg", Jpeg(64, 48, i));
  // A box that a key let through is answered with Escape (and counted).
  gBoxUnderTest = 0;
  TViewerMain* form = Start("2.jpg");
  ASSERT_NE(form, nullptr);

  using Opener = TCustomdxBarControl* (ToolbarMenuKeysTest::*)(TdxBar*);
  const struct {
    const char* name;
    Opener open;
    TdxBar* bar;
  } menus[] = {
      {"the first toolbar's drop-down", &ToolbarMenuKeysTest::OpenDropDown, form->dxBarManager1Bar1},
      {"the second toolbar's drop-down", &ToolbarMenuKeysTest::OpenDropDown, form->dxBarManager1Bar2},
      {"the list of Add or Remove Buttons", &ToolbarMenuKeysTest::OpenButtonsList, form->dxBarManager1Bar1},
      {"the toolbars popup", &ToolbarMenuKeysTest::OpenToolbarsPopup, form->dxBarManager1Bar1},
  };
  enum Menu { kAny, kCloses, kStaysWithSelection };
  struct KeyRow {
    Key key;
    Menu menu = kAny;
  };
  // Every key the window binds.
  std::vector<KeyRow> keys = {
      {{win::VK_RETURN}, kCloses},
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
      {{'G', true}},
      {{'K', true}},
      {{'L', true}},
      {{'I', true}},
      {{'O', true}},
      {{'0', true}},
      {{'0', true, true}},
      {{win::VK_NUMPAD4}},
  };
  for (char d = '1'; d <= '7'; ++d) {
    keys.push_back({{UINT(d)}});
    keys.push_back({{UINT(d), true}});
  }

  for (const auto& m : menus) {
    SCOPED_TRACE(m.name);
    for (const KeyRow& k : keys) {
      SCOPED_TRACE("key " + std::to_string(k.key.vk) + (k.key.ctrl ? " with Ctrl" : "") +
                   (k.key.alt ? " and Alt" : ""));
      TCustomdxBarControl* menu = (this->*m.open)(m.bar);
      ASSERT_TRUE(Open(menu));
      const WindowState before = State();
      gActivated.clear();
      Press(k.key);
      driver->Pump();
      EXPECT_TRUE(gActivated.empty()) << "a key opened a box";
      EXPECT_TRUE(State() == before) << "a key acted on the window";
      if (k.menu == kCloses) {
        EXPECT_FALSE(Open(menu)) << "the menu is still open";
      }
      if (k.menu == kStaysWithSelection) {
        ASSERT_TRUE(Open(menu)) << "the menu closed";
        EXPECT_NE(menu->GetSelectedControl(), nullptr) << "no entry is highlighted";
      }
      CloseMenus();
      // A key that went through to the window leaves the rows after it a
      // window with its toolbars.
      if (form->FullScreen()) form->SetFullScreen(false);
    }
  }
  // Closed, the window takes its keys again.
  const int32_t index = form->CurrentIndex();
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(form->CurrentIndex(), index + 1);
}

// Return chooses the entry the arrows highlight: the drop-down's "Add or
// Remove Buttons" opens its list; Escape closes the list and then the
// drop-down.
TEST_F(ToolbarMenuKeysTest, ReturnChoosesTheHighlightedEntry) {
  Add("1.jpg", Jpeg(64, 48, 1));
  TViewerMain* form = Start("1.jpg");
  ASSERT_NE(form, nullptr);
  TCustomdxBarControl* quick = OpenDropDown(form->dxBarManager1Bar1);
  ASSERT_TRUE(Open(quick));
  TdxBarItemLinks* links = quick->ItemLinks();
  auto* entry = dynamic_cast<TdxBarQuickAccessItem*>(links->GetItem(links->Count() - 1)->GetItem());
  ASSERT_NE(entry, nullptr) << "every button fits: the drop-down's only entry is Add or Remove Buttons";
  const WindowState before = State();
  driver->Key(win::VK_DOWN);
  ASSERT_NE(quick->GetSelectedControl(), nullptr);
  EXPECT_EQ(quick->GetSelectedControl()->GetItem(), entry);
  driver->Key(win::VK_RETURN);
  TCustomdxBarControl* list = entry->ItemLinks()->BarControl;
  EXPECT_TRUE(Open(list)) << "Return did not open the list";
  EXPECT_TRUE(Open(quick));
  driver->Key(win::VK_ESCAPE);
  EXPECT_FALSE(Open(list));
  EXPECT_TRUE(Open(quick));
  driver->Key(win::VK_ESCAPE);
  EXPECT_FALSE(Open(quick));
  EXPECT_TRUE(State() == before);
}

}  // namespace
