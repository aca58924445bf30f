// The main window's commands, driven by keys as the user presses them: the
// key table, folder navigation, go to, and delete to the Trash, in a scratch
// folder of small JPEG and MPO files whose names sort naturally
// (img1, img2, img10), not by their characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Main.h"
#include "app/YKDirectories.h"
#include "i18n/siComp.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/extctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBarButtons.h"

namespace fs = std::filesystem;
using win::UINT;

namespace {

// A 16 x 8 JPEG from cjpeg, each file its own colour.
std::string SmallJpeg(uint8_t shade) {
  testsupport::Raster r;
  r.width = 16;
  r.height = 8;
  r.channels = 3;
  r.pixels.assign(size_t(16 * 8 * 3), shade);
  return testsupport::Cjpeg(r);
}

class CommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg and djpeg are needed for the fixtures";
    folder = tmp / "pictures";
    fs::create_directories(folder);
  }
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (driver) driver->Close();
  }

  // The three files; the MPO is the stereo pair of tests/data.
  void MakeThree() {
    AddJpeg("img1.jpg", 40);
    fs::copy_file(testsupport::DataFile("parallax_pair.mpo"), folder / "img2.mpo");
    AddJpeg("img10.jpg", 200);
  }
  void AddJpeg(const std::string& name, uint8_t shade) {
    const std::string bytes = SmallJpeg(shade);
    ASSERT_FALSE(bytes.empty());
    testsupport::WriteFileBytes(folder / name, bytes);
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  TViewerMain* Start(const std::string& arg, std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    ViewerDriverOptions o;
    o.args = {arg};
    // The full-screen notice has been ticked away, so full screen opens no box.
    o.settings = "[Default]\r\nFullScreenInfo=1\r\n";
    o.env = std::move(env);
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    // Whether the window took each key, as its shortcut handler answered.
    TShortCutEvent own = form->OnShortCut;
    form->OnShortCut = [this, own](TWMKey& msg, bool& handled) {
      own(msg, handled);
      answers.push_back({msg.CharCode, handled});
    };
    return form;
  }
  std::optional<bool> HandledLast(UINT vk) const {
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
      if (it->first == vk) return it->second;
    return std::nullopt;
  }
  int32_t Count() const { return form->FolderList()->Count(); }
  std::string Caption(const std::string& name, int32_t n, int32_t of) const {
    return "Duplexion - " + Path(name) + " (" + std::to_string(n) + "/" + std::to_string(of) + ")";
  }
  // Keys that wait in the queue for a dialog that an earlier key opens.
  void Queue(UINT vk, TShiftState shift = {}) {
    auto* d = driver->Display();
    if (shift.Contains(ssCtrl)) d->KeyDown(win::VK_LCONTROL);
    d->Key(vk);
    if (shift.Contains(ssCtrl)) d->KeyUp(win::VK_LCONTROL);
  }
  // The first dialog that becomes active: its caption and its message or prompt.
  void WatchDialogs() {
    dialogCaption.clear();
    dialogText.clear();
    dialogButtons.clear();
    Screen->OnActiveFormChange = [this](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (!f || f == form || !dialogCaption.empty()) return;
      dialogCaption = f->Caption();
      dialogBounds = f->BoundsRect();
      for (const char* name : {"Message", "Prompt"})
        if (auto* l = dynamic_cast<TLabel*>(f->FindComponent(name))) dialogText = l->Caption();
      std::vector<TButton*> buttons;
      for (int32_t i = 0; i < f->ComponentCount(); ++i)
        if (auto* b = dynamic_cast<TButton*>(f->Components(i))) buttons.push_back(b);
      std::sort(buttons.begin(), buttons.end(), [](TButton* a, TButton* b) {
        return a->Top() != b->Top() ? a->Top() < b->Top() : a->Left() < b->Left();
      });
      for (TButton* b : buttons) dialogButtons.push_back(b->Caption());
    };
  }
  std::vector<std::string> Files(const fs::path& dir) const {
    std::vector<std::string> out;
    if (fs::exists(dir))
      for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path Trash() const { return driver->Home() / ".local" / "share" / "Trash"; }
  // What the window says of the folder once it holds no picture.
  std::vector<std::string> NoPictures() const {
    return {"The folder \"" + folder.string() + "\" holds no MPO, JPEG, TIFF or PNG pictures."};
  }

  testsupport::TempDir tmp;
  fs::path folder;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
  std::vector<std::pair<UINT, bool>> answers;
  std::string dialogCaption, dialogText;
  TRect dialogBounds;
  std::vector<std::string> dialogButtons;  // top to bottom, left to right
};

// ---------------------------------------------------------------- the key table

// What the window shows, as far as the keys change it.
struct Shown {
  int32_t index;
  std::string caption;
  std::string modes;  // the seven mode buttons, 1 for pressed
  int32_t operation;  // layer 1's blend operation, -1 without a second layer
  bool info;
  bool fullScreen;
  double zoom;
};

std::string DownModes(TViewerMain* f) {
  std::string s;
  for (TdxBarButton* b :
       {f->btn2D, f->btn3DGray, f->btn3DColor, f->btn3DDubois, f->btn3DInterlace, f->btnLeftImage, f->btn3DRedGreen})
    s += b->Down() ? '1' : '0';
  return s;
}

Shown Snapshot(TViewerMain* f) {
  TVovidErView* v = f->VovidErView1;
  return {f->CurrentIndex(),
          f->Caption(),
          DownModes(f),
          v->GetLayerCount() >= 2 ? int32_t(v->GetLayer(1)->Operation) : -1,
          f->pnInfo->Visible(),
          f->btnFullScreen->Down(),
          v->ZoomPercentX()};
}

// The zoom steps, from their definition: below 100 % the fixed steps, above it steps of 100.
double ZoomedIn(double z) {
  if (z >= 100) return z + 100;
  for (double s : {2.0, 5.0, 10.0, 25.0, 33.0, 50.0, 75.0, 100.0})
    if (s > z) return s;
  return 100;
}
double ZoomedOut(double z, double fit) {
  double n = 2;
  if (z >= 200) {
    n = z - 100;
  } else {
    for (double s : {2.0, 5.0, 10.0, 25.0, 33.0, 50.0, 75.0, 100.0})
      if (s < z) n = s;
  }
  return std::max(n, fit);
}

enum Effect { kNothing, kIndex, kInfo, kFullScreen, kMode, kZoomIn, kZoomOut, kFit, kActualSize };
// Who takes the key: the window's shortcut handler, nobody there (it goes on
// to the framework), or a toolbar button whose shortcut it is, which the bar
// manager serves before the window is asked.
enum Taker { kWindow, kPassedOn, kButton };

// The layouts' keys that type other characters than on a US keyboard.
const std::map<std::string, std::vector<win::LayoutKey>>& Layouts() {
  static const std::map<std::string, std::vector<win::LayoutKey>> layouts = {
      {"us", {}},
      // German: + alone and * with Shift on one key, = with Shift on 0.
      {"de", {{'0', U'0', U'='}, {win::VK_OEM_PLUS, U'+', U'*'}, {win::VK_OEM_6, U'\u00B4', U'`'}}},
      {"fr",
       {{'1', U'&', U'1'},
        {'2', U'\u00E9', U'2'},
        {'3', U'"', U'3'},
        {'4', U'\'', U'4'},
        {'5', U'(', U'5'},
        {'6', U'-', U'6'},
        {'7', U'\u00E8', U'7'},
        {'8', U'_', U'8'},
        {'9', U'\u00E7', U'9'},
        {'0', U'\u00E0', U'0'},
        {win::VK_OEM_MINUS, U')', U'\u00B0'},
        {win::VK_OEM_PLUS, U'=', U'+'}}},
  };
  return layouts;
}

TEST_F(CommandsTest, KeyTable) {
  MakeThree();
  constexpr TShiftState none{}, ctrl{ssCtrl}, shift{ssShift}, alt{ssAlt}, ctrlAlt{ssCtrl, ssAlt},
      ctrlShift{ssCtrl, ssShift}, ctrlAltShift{ssCtrl, ssAlt, ssShift};
  struct Row {
    const char* name;
    int32_t from;  // the entry shown before the key (1 is the stereo pair)
    UINT vk;
    TShiftState shift;
    Taker taker;
    Effect effect;
    int32_t index = -1;          // with kIndex
    const char* modes = nullptr;  // with kMode
    int32_t operation = -1;       // with kMode: layer 1's operation (0 for the interlaced pair)
    const char* layout = "us";    // de: the + key types * with Shift; fr: "-" on 6, the digits with Shift
  };
  const Row rows[] = {
      {"Left", 1, win::VK_LEFT, none, kButton, kIndex, 0},
      {"Backspace", 1, win::VK_BACK, none, kWindow, kIndex, 0},
      {"Page Up", 1, win::VK_PRIOR, none, kWindow, kIndex, 0},
      {"Up", 1, win::VK_UP, none, kWindow, kIndex, 0},
      {"Left at the first", 0, win::VK_LEFT, none, kButton, kNothing},
      {"Right", 0, win::VK_RIGHT, none, kButton, kIndex, 1},
      {"Space", 0, win::VK_SPACE, none, kWindow, kIndex, 1},
      {"Page Down", 1, win::VK_NEXT, none, kWindow, kIndex, 2},
      {"Down", 1, win::VK_DOWN, none, kWindow, kIndex, 2},
      {"Home", 2, win::VK_HOME, none, kWindow, kIndex, 0},
      {"End", 0, win::VK_END, none, kWindow, kIndex, 2},
      {"F5 stays", 1, win::VK_F5, none, kWindow, kNothing},
      {"Enter", 0, win::VK_RETURN, none, kWindow, kFullScreen},
      {"F11", 0, win::VK_F11, none, kWindow, kFullScreen},
      {"Esc outside full screen", 0, win::VK_ESCAPE, none, kWindow, kNothing},
      {"I", 0, 'I', none, kWindow, kInfo},
      {"1", 1, '1', none, kWindow, kMode, -1, "1000000", 0},
      {"2", 1, '2', none, kWindow, kMode, -1, "0100000", 38},
      {"4", 1, '4', none, kWindow, kMode, -1, "0001000", 40},
      {"5", 1, '5', none, kWindow, kMode, -1, "0000100", 0},
      {"6", 1, '6', none, kWindow, kMode, -1, "0000010", 2},
      {"7", 1, '7', none, kWindow, kMode, -1, "0000001", 43},
      {"keypad 1", 1, win::VK_NUMPAD1, none, kWindow, kMode, -1, "1000000", 0},
      {"keypad 7", 1, win::VK_NUMPAD7, none, kWindow, kMode, -1, "0000001", 43},
      {"Ctrl+2", 1, '2', ctrl, kButton, kMode, -1, "0100000", 38},
      // Left Image is on no bar, so its shortcut is the window's alone.
      {"Ctrl+6", 1, '6', ctrl, kWindow, kMode, -1, "0000010", 2},
      {"keypad +", 0, win::VK_ADD, none, kWindow, kZoomIn},
      {"plus", 0, win::VK_OEM_PLUS, none, kWindow, kZoomIn},
      {"Ctrl+keypad +", 0, win::VK_ADD, ctrl, kWindow, kZoomIn},
      {"Ctrl+plus", 0, win::VK_OEM_PLUS, ctrl, kWindow, kZoomIn},
      {"Shift+plus (US +)", 0, win::VK_OEM_PLUS, shift, kWindow, kZoomIn},
      {"Ctrl+Shift+plus (US Ctrl with +)", 0, win::VK_OEM_PLUS, ctrlShift, kWindow, kZoomIn},
      {"German plus", 0, win::VK_OEM_PLUS, none, kWindow, kZoomIn, -1, nullptr, -1, "de"},
      {"German Ctrl+plus", 0, win::VK_OEM_PLUS, ctrl, kWindow, kZoomIn, -1, nullptr, -1, "de"},
      {"German Shift+plus is *", 0, win::VK_OEM_PLUS, shift, kPassedOn, kNothing, -1, nullptr, -1, "de"},
      {"German Ctrl+Shift+plus is Ctrl with *", 0, win::VK_OEM_PLUS, ctrlShift, kPassedOn, kNothing, -1, nullptr, -1,
       "de"},
      // French: the 6 key types "-" alone and 6 with Shift, the = key + with
      // Shift, the key where US has - types ).
      {"French minus (the 6 key)", 0, '6', none, kWindow, kZoomOut, -1, nullptr, -1, "fr"},
      {"French Ctrl+minus", 0, '6', ctrl, kWindow, kZoomOut, -1, nullptr, -1, "fr"},
      {"French plus (Shift with =)", 0, win::VK_OEM_PLUS, shift, kWindow, kZoomIn, -1, nullptr, -1, "fr"},
      {"French Ctrl+plus", 0, win::VK_OEM_PLUS, ctrlShift, kWindow, kZoomIn, -1, nullptr, -1, "fr"},
      {"French ) is no minus", 0, win::VK_OEM_MINUS, none, kPassedOn, kNothing, -1, nullptr, -1, "fr"},
      {"French 1 (Shift with &)", 1, '1', shift, kWindow, kMode, -1, "1000000", 0, "fr"},
      {"French 6", 1, '6', shift, kWindow, kMode, -1, "0000010", 2, "fr"},
      {"French 7", 1, '7', shift, kWindow, kMode, -1, "0000001", 43, "fr"},
      {"French & is passed on", 1, '1', none, kPassedOn, kNothing, -1, nullptr, -1, "fr"},
      {"French keypad 6", 1, win::VK_NUMPAD6, none, kWindow, kMode, -1, "0000010", 2, "fr"},
      {"French Ctrl+6", 1, '6', ctrlShift, kWindow, kMode, -1, "0000010", 2, "fr"},
      {"French Ctrl+0", 0, '0', ctrlShift, kWindow, kFit, -1, nullptr, -1, "fr"},
      {"French Ctrl+Alt+0", 0, '0', ctrlAltShift, kWindow, kActualSize, -1, nullptr, -1, "fr"},
      {"Shift+minus is passed on", 0, win::VK_OEM_MINUS, shift, kPassedOn, kNothing},
      {"keypad -", 0, win::VK_SUBTRACT, none, kWindow, kZoomOut},
      {"minus", 0, win::VK_OEM_MINUS, none, kWindow, kZoomOut},
      {"Ctrl+keypad -", 0, win::VK_SUBTRACT, ctrl, kWindow, kZoomOut},
      {"Ctrl+minus", 0, win::VK_OEM_MINUS, ctrl, kWindow, kZoomOut},
      {"Ctrl+0", 0, '0', ctrl, kButton, kFit},
      {"Ctrl+Alt+0", 0, '0', ctrlAlt, kButton, kActualSize},
      {"Ctrl+Alt+X is swallowed", 1, 'X', ctrlAlt, kWindow, kNothing},
      {"Ctrl+Alt+Right is swallowed", 1, win::VK_RIGHT, ctrlAlt, kWindow, kNothing},
      // Not the window's: these go on to the bars and the framework.
      {"Shift+Right", 1, win::VK_RIGHT, shift, kPassedOn, kNothing},
      {"Alt+Left", 1, win::VK_LEFT, alt, kPassedOn, kNothing},
      {"Ctrl+Shift+1", 1, '1', ctrlShift, kPassedOn, kNothing},
      {"Shift+I", 0, 'I', shift, kPassedOn, kNothing},
      {"X", 1, 'X', none, kPassedOn, kNothing},
      {"0", 1, '0', none, kPassedOn, kNothing},
      {"8", 1, '8', none, kPassedOn, kNothing},
      {"keypad 8", 1, win::VK_NUMPAD8, none, kPassedOn, kNothing},
      {"Ctrl+Right", 1, win::VK_RIGHT, ctrl, kPassedOn, kNothing},
      {"F11 with Shift", 0, win::VK_F11, shift, kPassedOn, kNothing},
      // Ctrl+7 is not the window's; the bar manager brings it to its button.
      {"Ctrl+7", 1, '7', ctrl, kButton, kMode, -1, "0000001", 43},
  };
  Start(Path("img1.jpg"));
  const std::vector<std::string> names = {"img1.jpg", "img2.mpo", "img10.jpg"};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts from 3D Color, no panel, no full screen, the fit zoom
    // (zoomed in twice for the rows that zoom out or fit).
    form->btn3DColor->PerformClick();
    form->pnInfo->SetVisible(false);
    form->SetFullScreen(false);
    form->btnFit->PerformClick();
    driver->Key(win::VK_HOME);
    for (int i = 0; i < r.from; ++i) driver->Key(win::VK_RIGHT);
    const double fit = form->VovidErView1->ZoomPercentX();
    if (r.effect == kZoomOut || r.effect == kFit || r.effect == kActualSize) {
      form->ZoomStep(true);
      form->ZoomStep(true);
    }
    const Shown before = Snapshot(form);
    ASSERT_EQ(before.index, r.from);
    ASSERT_EQ(before.caption, Caption(names[size_t(r.from)], r.from + 1, 3));
    answers.clear();

    driver->Display()->SetLayoutKeys(Layouts().at(r.layout));
    driver->Key(r.vk, r.shift);

    const std::optional<bool> asked = HandledLast(r.vk);
    if (r.taker == kButton) EXPECT_EQ(asked, std::nullopt);
    else EXPECT_EQ(asked, std::optional<bool>(r.taker == kWindow));
    Shown expected = before;
    switch (r.effect) {
      case kNothing: break;
      case kIndex:
        expected.index = r.index;
        expected.caption = Caption(names[size_t(r.index)], r.index + 1, 3);
        // Only the stereo pair has a second layer.
        if (r.index != 1) expected.operation = -1;
        if (r.index == 1) expected.operation = 39;
        break;
      case kInfo: expected.info = true; break;
      case kFullScreen:
        expected.fullScreen = true;
        // The picture is fitted again to the whole screen.
        expected.zoom = form->VovidErView1->GetFitZoomOfControl();
        break;
      case kMode:
        expected.modes = r.modes;
        expected.operation = r.operation;
        break;
      case kZoomIn: expected.zoom = ZoomedIn(before.zoom); break;
      case kZoomOut: expected.zoom = ZoomedOut(before.zoom, fit); break;
      case kFit: expected.zoom = fit; break;
      case kActualSize: expected.zoom = 100; break;
    }
    const Shown after = Snapshot(form);
    EXPECT_EQ(after.index, expected.index);
    EXPECT_EQ(after.caption, expected.caption);
    EXPECT_EQ(after.modes, expected.modes);
    if (r.effect == kMode && r.operation == 0 && r.modes[4] == '1') {
      // Interlaced: 41 or 42, by the window's screen row.
      EXPECT_TRUE(after.operation == 41 || after.operation == 42) << after.operation;
    } else {
      EXPECT_EQ(after.operation, expected.operation);
    }
    EXPECT_EQ(after.info, expected.info);
    EXPECT_EQ(after.fullScreen, expected.fullScreen);
    EXPECT_NEAR(after.zoom, expected.zoom, 1e-6);
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The number pad follows NumLock as the desktop reports it with each key.
// Off, its keys are Home, End, the arrows, Page Up and Down, Insert and
// Delete and do what those do; on, they are digits and choose view modes. Its
// +, - and Enter do the same either way. Each key comes as a desktop sends it:
// the press, the text it types (a digit with NumLock, + and - always), the
// release.
TEST_F(CommandsTest, TheNumberPadFollowsNumLock) {
  MakeThree();
  using E = display::HeadlessBackend::NativeKeyEvent;
  struct Row {
    const char* name;
    uint32_t usage;
    bool numLock;
    int32_t from;
    Effect effect;
    int32_t index = -1;           // with kIndex
    const char* modes = nullptr;  // with kMode
    int32_t operation = -1;       // with kMode
  };
  const Row rows[] = {
      {"7 is Home", 0x5F, false, 2, kIndex, 0},
      {"1 is End", 0x59, false, 0, kIndex, 2},
      {"4 is Left", 0x5C, false, 2, kIndex, 1},
      {"6 is Right", 0x5E, false, 0, kIndex, 1},
      {"8 is Up", 0x60, false, 1, kIndex, 0},
      {"2 is Down", 0x5A, false, 1, kIndex, 2},
      {"9 is Page Up", 0x61, false, 2, kIndex, 1},
      {"3 is Page Down", 0x5B, false, 0, kIndex, 1},
      {"5 is Clear", 0x5D, false, 1, kNothing},
      {"0 is Insert", 0x62, false, 1, kNothing},
      {"7 with NumLock", 0x5F, true, 1, kMode, -1, "0000001", 43},
      {"1 with NumLock", 0x59, true, 1, kMode, -1, "1000000", 0},
      {"2 with NumLock", 0x5A, true, 1, kMode, -1, "0100000", 38},
      {"4 with NumLock", 0x5C, true, 1, kMode, -1, "0001000", 40},
      {"6 with NumLock", 0x5E, true, 1, kMode, -1, "0000010", 2},
      {"8 with NumLock", 0x60, true, 1, kNothing},
      {"0 with NumLock", 0x62, true, 1, kNothing},
      {". with NumLock", 0x63, true, 1, kNothing},
      {"+", 0x57, false, 0, kZoomIn},
      {"+ with NumLock", 0x57, true, 0, kZoomIn},
      {"-", 0x56, false, 0, kZoomOut},
      {"- with NumLock", 0x56, true, 0, kZoomOut},
      {"Enter", 0x58, false, 0, kFullScreen},
      {"Enter with NumLock", 0x58, true, 0, kFullScreen},
  };
  // What each key types with NumLock on; + and - type with it off too.
  const std::map<uint32_t, const char*> typed = {{0x59, "1"}, {0x5A, "2"}, {0x5B, "3"}, {0x5C, "4"}, {0x5D, "5"},
                                                 {0x5E, "6"}, {0x5F, "7"}, {0x60, "8"}, {0x61, "9"}, {0x62, "0"},
                                                 {0x63, "."}, {0x57, "+"}, {0x56, "-"}};
  Start(Path("img1.jpg"));
  const std::vector<std::string> names = {"img1.jpg", "img2.mpo", "img10.jpg"};
  display::HeadlessBackend* screen = driver->Display();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    form->btn3DColor->PerformClick();
    form->SetFullScreen(false);
    form->btnFit->PerformClick();
    screen->SetNumLock(true);
    driver->Key(win::VK_HOME);
    for (int i = 0; i < r.from; ++i) driver->Key(win::VK_RIGHT);
    const double fit = form->VovidErView1->ZoomPercentX();
    if (r.effect == kZoomOut) form->ZoomStep(true);
    const Shown before = Snapshot(form);
    ASSERT_EQ(before.index, r.from);

    screen->SetNumLock(r.numLock);
    std::vector<E> batch = {E{E::Press, r.usage, 0, {}}};
    if (const auto t = typed.find(r.usage); t != typed.end() && (r.numLock || r.usage == 0x57 || r.usage == 0x56))
      batch.push_back(E{E::Text, 0, 0, t->second});
    batch.push_back(E{E::Release, r.usage, 0, {}});
    screen->NativeKeys(batch);
    driver->Pump();

    Shown expected = before;
    switch (r.effect) {
      case kIndex:
        expected.index = r.index;
        expected.caption = Caption(names[size_t(r.index)], r.index + 1, 3);
        expected.operation = r.index == 1 ? 39 : -1;
        break;
      case kMode:
        expected.modes = r.modes;
        expected.operation = r.operation;
        break;
      case kFullScreen:
        expected.fullScreen = true;
        expected.zoom = form->VovidErView1->GetFitZoomOfControl();
        break;
      case kZoomIn: expected.zoom = ZoomedIn(before.zoom); break;
      case kZoomOut: expected.zoom = ZoomedOut(before.zoom, fit); break;
      default: break;
    }
    const Shown after = Snapshot(form);
    EXPECT_EQ(after.index, expected.index);
    EXPECT_EQ(after.caption, expected.caption);
    EXPECT_EQ(after.modes, expected.modes);
    EXPECT_EQ(after.operation, expected.operation);
    EXPECT_EQ(after.fullScreen, expected.fullScreen);
    EXPECT_NEAR(after.zoom, expected.zoom, 1e-6);
  }
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The number pad's Delete (its . key without NumLock) asks to move the file
// to the Trash as Delete does; with NumLock it is the decimal point and asks
// nothing.
TEST_F(CommandsTest, TheNumberPadsDeleteFollowsNumLock) {
  MakeThree();
  using E = display::HeadlessBackend::NativeKeyEvent;
  constexpr uint32_t kPadPoint = 0x63;
  Start(Path("img2.mpo"));
  display::HeadlessBackend* screen = driver->Display();
  WatchDialogs();
  screen->SetNumLock(true);
  screen->NativeKeys({E{E::Press, kPadPoint, 0, {}}, E{E::Text, 0, 0, "."}, E{E::Release, kPadPoint, 0, {}}});
  driver->Pump();
  EXPECT_EQ(dialogCaption, "");
  screen->SetNumLock(false);
  screen->NativeKeys({E{E::Press, kPadPoint, 0, {}}, E{E::Release, kPadPoint, 0, {}}});
  Queue(win::VK_ESCAPE);  // No
  driver->Pump();
  EXPECT_EQ(dialogCaption, "Confirm");
  EXPECT_TRUE(testsupport::ShowsPath(dialogText, Path("img2.mpo"))) << dialogText;
  EXPECT_TRUE(fs::exists(folder / "img2.mpo"));
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(form->CurrentIndex(), 1);
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// A key does in full screen what it does in the window. There the toolbars
// take their buttons' shortcuts first, by the key's place: French Ctrl with
// the & key is Ctrl+1 and chooses 2D, Ctrl with à fits. Full screen hides the
// toolbars, and the keys stay theirs. Where the window takes a key itself
// (Ctrl with the 6 key, which types - on French, zooms out; Left Image is on
// no toolbar), it does so in both.
TEST_F(CommandsTest, CtrlWithEachDigitKeyDoesTheSameInFullScreen) {
  MakeThree();
  struct Row {
    const char* layout;
    UINT vk;
    TShiftState shift;
    Effect effect;
    const char* modes = nullptr;  // with kMode
  };
  constexpr TShiftState ctrl{ssCtrl}, ctrlShift{ssCtrl, ssShift};
  const Row rows[] = {
      {"fr", '1', ctrl, kMode, "1000000"},  // &
      {"fr", '2', ctrl, kMode, "0100000"},  // é
      {"fr", '3', ctrl, kMode, "0010000"},  // "
      {"fr", '4', ctrl, kMode, "0001000"},  // '
      {"fr", '5', ctrl, kMode, "0000100"},  // (
      {"fr", '6', ctrl, kZoomOut},          // -
      {"fr", '7', ctrl, kMode, "0000001"},  // è
      {"fr", '8', ctrl, kNothing},          // _
      {"fr", '9', ctrl, kNothing},          // ç
      {"fr", '0', ctrl, kFit},              // à
      {"fr", '1', ctrlShift, kMode, "1000000"},
      {"fr", '7', ctrlShift, kMode, "0000001"},
      {"fr", '0', ctrlShift, kFit},
      {"us", '1', ctrl, kMode, "1000000"},
      {"us", '6', ctrl, kMode, "0000010"},
      {"us", '7', ctrl, kMode, "0000001"},
      {"us", '0', ctrl, kFit},
      {"us", '1', ctrlShift, kNothing},  // !
  };
  Start(Path("img2.mpo"));
  for (const bool fullScreen : {false, true}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(std::string(r.layout) + " " + (r.shift.Contains(ssShift) ? "Ctrl+Shift+" : "Ctrl+") + char(r.vk) +
                   (fullScreen ? " in full screen" : " in the window"));
      // From a view the key does not choose (Left Image, else 3D Color),
      // zoomed in twice from the fit.
      (r.modes && r.modes[5] == '1' ? form->btn3DColor : form->btnLeftImage)->PerformClick();
      form->SetFullScreen(fullScreen);
      form->btnFit->PerformClick();
      const double fit = form->VovidErView1->ZoomPercentX();
      form->ZoomStep(true);
      form->ZoomStep(true);
      const Shown before = Snapshot(form);
      ASSERT_EQ(before.fullScreen, fullScreen);
      answers.clear();
      driver->Display()->SetLayoutKeys(Layouts().at(r.layout));
      driver->Key(r.vk, r.shift);
      driver->Display()->SetLayoutKeys({});

      Shown expected = before;
      if (r.effect == kMode) expected.modes = r.modes;
      if (r.effect == kZoomOut) expected.zoom = ZoomedOut(before.zoom, fit);
      if (r.effect == kFit) expected.zoom = fit;
      const Shown after = Snapshot(form);
      EXPECT_EQ(after.modes, expected.modes);
      EXPECT_NEAR(after.zoom, expected.zoom, 1e-6);
      EXPECT_EQ(after.index, before.index);
      EXPECT_EQ(after.fullScreen, fullScreen);
      // What nobody takes goes on to the framework in both.
      if (r.effect == kNothing) {
        EXPECT_EQ(HandledLast(r.vk), std::optional<bool>(false));
      }
    }
  }
  form->SetFullScreen(false);
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The toolbar's arrows do what Left and Right do.
TEST_F(CommandsTest, PreviousAndNextButtons) {
  MakeThree();
  Start(Path("img2.mpo"));
  ASSERT_EQ(form->CurrentIndex(), 1);
  form->btnNext->Click();
  EXPECT_EQ(form->CurrentIndex(), 2);
  form->btnPrev->Click();
  form->btnPrev->Click();
  form->btnPrev->Click();
  EXPECT_EQ(form->CurrentIndex(), 0);
  EXPECT_EQ(form->Caption(), Caption("img1.jpg", 1, 3));
}

// ---------------------------------------------------------------- the end of the folder

TEST_F(CommandsTest, RightAtTheLastEntryReadsTheFolderAgain) {
  MakeThree();
  Start(Path("img10.jpg"));
  ASSERT_EQ(form->CurrentIndex(), 2);
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(form->CurrentIndex(), 2);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));

  // A file added meanwhile comes next; it sorts after img10 (naturally, img11).
  AddJpeg("img11.jpg", 90);
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(Count(), 4);
  EXPECT_EQ(form->CurrentIndex(), 3);
  EXPECT_EQ(form->Caption(), Caption("img11.jpg", 4, 4));
  // A file added before the current one moves it: the rescan finds it by name.
  AddJpeg("img0.jpg", 10);
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(Count(), 5);
  EXPECT_EQ(form->CurrentIndex(), 4);
  EXPECT_EQ(form->Caption(), Caption("img11.jpg", 5, 5));
}

TEST_F(CommandsTest, HomeAndEnd) {
  MakeThree();
  Start(Path("img2.mpo"));
  driver->Key(win::VK_END);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
  driver->Key(win::VK_END);
  EXPECT_EQ(form->CurrentIndex(), 2);
  driver->Key(win::VK_HOME);
  EXPECT_EQ(form->Caption(), Caption("img1.jpg", 1, 3));
  driver->Key(win::VK_HOME);
  EXPECT_EQ(form->CurrentIndex(), 0);
}

// Every navigation key in a folder without pictures leaves the index at 0 and shows nothing.
TEST_F(CommandsTest, AnEmptyFolderTakesEveryNavigationKey) {
  testsupport::WriteFileBytes(folder / "notes.txt", "not a picture");
  Start(folder.string());
  ASSERT_EQ(Count(), 0);
  const UINT keys[] = {win::VK_LEFT,  win::VK_RIGHT, win::VK_UP,   win::VK_DOWN, win::VK_SPACE, win::VK_BACK,
                       win::VK_PRIOR, win::VK_NEXT,  win::VK_HOME, win::VK_END,  win::VK_F5,    win::VK_DELETE,
                       // and the zoom keys, with no picture to zoom
                       win::VK_ADD,   win::VK_SUBTRACT};
  for (UINT vk : keys) {
    driver->Key(vk);
    EXPECT_EQ(form->CurrentIndex(), 0) << vk;
    // Left and Right reach their toolbar buttons before the window's handler.
    EXPECT_NE(HandledLast(vk), std::optional<bool>(false)) << vk;
  }
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_EQ(Count(), 0);
  // Said once, at the start; no key repeats it.
  EXPECT_EQ(driver->MessageBoxes(), NoPictures());
  EXPECT_TRUE(fs::exists(folder / "notes.txt"));
}

// The folder emptied behind the viewer's back: Right finds nothing and the
// keys after it stay inside the (empty) list.
TEST_F(CommandsTest, AFolderEmptiedMeanwhile) {
  MakeThree();
  Start(Path("img10.jpg"));
  for (const char* name : {"img1.jpg", "img2.mpo", "img10.jpg"}) fs::remove(folder / name);
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->CurrentIndex(), 0);
  // Nothing is left to show or to name, and the window says why, once,
  // naming the picture that was shown.
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_TRUE(form->VovidErView1->IsEmpty());
  const std::vector<std::string> said{"\"" + Path("img10.jpg") +
                                      "\" is no longer there: another program removed or renamed it. The folder "
                                      "holds no pictures any more."};
  EXPECT_EQ(driver->MessageBoxes(), said);
  for (UINT vk : {win::VK_END, win::VK_RIGHT, win::VK_LEFT, win::VK_F5, win::VK_DELETE, win::VK_HOME}) {
    driver->Key(vk);
    EXPECT_EQ(form->CurrentIndex(), 0) << vk;
  }
  EXPECT_EQ(driver->MessageBoxes(), said);
  // With no entry left there is nothing to rescan from: a picture that
  // arrives now waits for the next open.
  AddJpeg("img5.jpg", 70);
  driver->Key(win::VK_F5);
  driver->Key(win::VK_RIGHT);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->CurrentIndex(), 0);
}

// ---------------------------------------------------------------- go to

TEST_F(CommandsTest, GoTo) {
  for (int i = 1; i <= 10; ++i) AddJpeg("img" + std::to_string(i) + ".jpg", uint8_t(20 * i));
  struct Row {
    const char* text;     // nullptr: the edit is emptied
    int32_t index;        // -1: a conversion error, the index stays
  };
  const Row rows[] = {
      {"3", 2},
      {nullptr, 0},
      {"0", 0},
      {"-5", 0},
      {"+7", 6},
      {" 4", 3},
      {"999", 9},
      {"$A", 9},
      {"$a", 9},
      {"$2", 1},
      {"2147483647", 9},
      {"-2147483648", 0},
      {"\u0663", 2},               // Arabic-Indic three
      {"\u06F5", 4},               // Extended Arabic-Indic five
      {"\u0967\u0966", 9},         // Devanagari one zero
      {"\uFF18", 7},               // fullwidth eight
      {"4294967296", -1},          // beyond 32 bits
      {"99999999999999999999", -1},
      {"4 ", -1},
      {"4 2", -1},
      {"1.5", -1},
      {"$G", -1},
      {"-", -1},
      {"$", -1},
      {"abc", -1},
  };
  for (const char* lang : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    Start(Path("img6.jpg"), {{"LANG", lang}});
    ASSERT_EQ(form->CurrentIndex(), 5);
    ASSERT_EQ(form->siLangDispatcher1->ActiveLanguage(), std::string(lang) == "de_DE.UTF-8" ? 2 : 1);
    size_t messages = 0;
    for (const Row& r : rows) {
      SCOPED_TRACE(r.text ? r.text : "(empty)");
      const int32_t before = form->CurrentIndex();
      WatchDialogs();
      Queue('G', {ssCtrl});
      // The edit starts with the current number, selected: typing replaces it.
      if (r.text) driver->Display()->Type(r.text);
      else Queue(win::VK_BACK);
      Queue(win::VK_RETURN);
      driver->Pump();
      EXPECT_EQ(dialogCaption, "Gehe zu Bild");
      EXPECT_EQ(dialogText, "Nr");
      if (r.index >= 0) {
        EXPECT_EQ(form->CurrentIndex(), r.index);
        EXPECT_EQ(form->Caption(), Caption("img" + std::to_string(r.index + 1) + ".jpg", r.index + 1, 10));
        EXPECT_EQ(driver->MessageBoxes().size(), messages);
      } else {
        EXPECT_EQ(form->CurrentIndex(), before);
        ASSERT_EQ(driver->MessageBoxes().size(), messages + 1);
        // The text refused, and the numbers there are, in the viewer's language.
        const char* notANumber = std::string(lang) == "de_DE.UTF-8"
                                     ? "\u201e%s\u201c ist keine Bildnummer: Bitte eine Zahl von 1 bis 10 eingeben."
                                     : "\"%s\" is not a picture number: enter a number from 1 to 10.";
        EXPECT_EQ(driver->MessageBoxes().back(), Format(notANumber, r.text));
      }
      messages = driver->MessageBoxes().size();
    }
    // The box offers the current number; OK with it stays, Esc changes nothing.
    driver->Key(win::VK_HOME);
    driver->Key(win::VK_RIGHT);
    Queue('G', {ssCtrl});
    Queue(win::VK_RETURN);
    driver->Pump();
    EXPECT_EQ(form->CurrentIndex(), 1);
    Queue('G', {ssCtrl});
    driver->Display()->Type("9");
    Queue(win::VK_ESCAPE);
    driver->Pump();
    EXPECT_EQ(form->CurrentIndex(), 1);
    driver->Close();
    driver.reset();
  }
}

// Return in the go-to box takes the box off the screen and gives the window
// the keyboard back before the picture loads: the desktop's Alt+F4, pressed
// while a slow picture loads, goes to the window that has the keyboard and
// closes the viewer once the load ends, as it does after a step with Right.
TEST_F(CommandsTest, GoToBoxLeavesTheScreenBeforeTheLoad) {
  for (int i = 1; i <= 3; ++i) AddJpeg("img" + std::to_string(i) + ".jpg", uint8_t(60 * i));
  for (const char* lang : {"en_US.UTF-8", "de_DE.UTF-8"}) {
    SCOPED_TRACE(lang);
    Start(Path("img1.jpg"), {{"LANG", lang}});
    ASSERT_NE(form, nullptr);
    auto* screen = driver->Display();
    win::HWND box = nullptr;
    Screen->OnActiveFormChange = [&](TObject*) {
      if (TCustomForm* f = Screen->ActiveForm(); f && f != form && !box) box = f->Handle();
    };
    bool loading = false, boxShown = true;
    win::HWND keyboard = nullptr;
    TVovidErIO* io = form->VovidErView1->GetIO();
    const auto own = io->OnFinishWork;
    io->OnFinishWork = [&](TObject* sender) {
      if (own) own(sender);
      if (loading) return;
      loading = true;
      const auto native = box ? screen->Native(box) : std::nullopt;
      boxShown = native && native->Visible;
      keyboard = screen->LastActivated();
      // Alt+F4 as the desktop sends it: to the window with the keyboard.
      screen->CloseWindow(keyboard);
    };
    // The number is typed once the box is on the screen with the keyboard,
    // as a person sees it before typing: the box's loop has run out of keys.
    bool typed = false;
    Application->OnIdle = [&](TObject*, bool& done) {
      done = true;
      if (typed || !box || screen->LastActivated() != box) return;
      typed = true;
      screen->Type("2");
      Queue(win::VK_RETURN);
    };
    Queue('G', {ssCtrl});
    driver->Pump();
    Application->OnIdle = nullptr;
    ASSERT_TRUE(typed) << "the box never came up";
    ASSERT_TRUE(loading);
    EXPECT_NE(box, nullptr);
    EXPECT_FALSE(boxShown) << "the box was still on the screen while the picture loaded";
    EXPECT_EQ(keyboard, form->Handle()) << "the box still had the keyboard while the picture loaded";
    EXPECT_EQ(form->CurrentIndex(), 1);
    EXPECT_TRUE(Application->Terminated()) << "Alt+F4 during the load did not close the viewer";
    Screen->OnActiveFormChange = nullptr;
    driver->Close();
    driver.reset();
  }
}

// In an empty folder the box still asks, and nothing is shown.
TEST_F(CommandsTest, GoToInAnEmptyFolder) {
  Start(folder.string());
  Queue('G', {ssCtrl});
  driver->Display()->Type("5");
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_EQ(form->CurrentIndex(), 0);
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_EQ(driver->MessageBoxes(), NoPictures());
}

// ---------------------------------------------------------------- the open dialog

TEST_F(CommandsTest, CtrlOOpensTheChosenFile) {
  MakeThree();
  testsupport::TempDir other;
  Start(Path("img1.jpg"));
  WatchDialogs();
  Queue('O', {ssCtrl});
  driver->Display()->Type(Path("img10.jpg"));
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_FALSE(dialogCaption.empty());
  EXPECT_EQ(form->CurrentIndex(), 2);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
  // Cancelled: nothing changes.
  Queue('O', {ssCtrl});
  Queue(win::VK_ESCAPE);
  driver->Pump();
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
}

// A file the viewer does not show, chosen in the open dialog, is named in a
// message; the folder list and the shown picture stay.
TEST_F(CommandsTest, CtrlOWithAFileThatCannotBeShownChangesNothing) {
  MakeThree();
  testsupport::TempDir other;
  const fs::path jps = other / "stereo.jps";
  testsupport::WriteFileBytes(jps, SmallJpeg(90));
  testsupport::WriteFileBytes(other / "beside.jpg", SmallJpeg(120));
  Start(Path("img10.jpg"));
  Queue('O', {ssCtrl});
  driver->Display()->Type(jps.string());
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_EQ(driver->MessageBoxes(),
            std::vector<std::string>{"\"" + jps.string() +
                                     "\" cannot be shown: the viewer shows MPO, JPEG, TIFF and PNG files."});
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(form->CurrentIndex(), 2);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
  EXPECT_FALSE(form->VovidErView1->IsEmpty());
}

// ---------------------------------------------------------------- a file that fails

// A file that fails to load is the current one: the caption names it, and
// Delete and the turn keys act on exactly that file, never on the picture
// shown before it.
TEST_F(CommandsTest, CommandsActOnTheFailedFileTheCaptionNames) {
  MakeThree();
  testsupport::WriteFileBytes(folder / "img3.jpg", "not a picture\n");  // between img2 and img10
  auto contents = [&] {
    std::vector<std::string> out;
    for (const std::string& name : Files(folder)) out.push_back(name + ":" + testsupport::ReadFileBytes(folder / name));
    return out;
  };
  const std::vector<std::string> before = contents();
  Start(Path("img2.mpo"));
  ASSERT_EQ(form->VovidErView1->GetLayerCount(), 2);
  driver->Key(win::VK_RIGHT);
  ASSERT_EQ(driver->MessageBoxes().size(), 1u);
  EXPECT_NE(driver->MessageBoxes()[0].find(Path("img3.jpg")), std::string::npos) << driver->MessageBoxes()[0];
  EXPECT_EQ(form->CurrentIndex(), 2);
  EXPECT_EQ(form->Caption(), Caption("img3.jpg", 3, 4));
  EXPECT_EQ(form->VovidErView1->GetLayerCount(), 1);
  EXPECT_TRUE(form->VovidErView1->IsEmpty());

  // A turn tries the named file, which is no JPEG: said, and no file changes.
  driver->Key('K', {ssCtrl});
  EXPECT_EQ(driver->MessageBoxes().size(), 2u);
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(form->Caption(), Caption("img3.jpg", 3, 4));

  // Delete asks about the named file and moves exactly that one.
  WatchDialogs();
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);  // Yes
  driver->Pump();
  EXPECT_TRUE(testsupport::ShowsPath(dialogText, Path("img3.jpg"))) << dialogText;
  EXPECT_EQ(Files(Trash() / "files"), std::vector<std::string>{"img3.jpg"});
  std::vector<std::string> left = before;
  left.erase(std::find(left.begin(), left.end(), "img3.jpg:not a picture\n"));
  EXPECT_EQ(contents(), left);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
  EXPECT_FALSE(form->VovidErView1->IsEmpty());
}

// ---------------------------------------------------------------- delete

TEST_F(CommandsTest, DeleteAcceptedMovesTheFileToTheTrash) {
  MakeThree();
  const std::string pair = testsupport::ReadFileBytes(folder / "img2.mpo");
  Start(Path("img2.mpo"));
  WatchDialogs();
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);  // Yes
  driver->Pump();
  EXPECT_TRUE(testsupport::ShowsPath(dialogText, Path("img2.mpo"))) << dialogText;
  EXPECT_FALSE(fs::exists(folder / "img2.mpo"));
  EXPECT_EQ(Files(Trash() / "files"), std::vector<std::string>{"img2.mpo"});
  EXPECT_TRUE(testsupport::ReadFileBytes(Trash() / "files" / "img2.mpo") == pair);
  const std::string info = testsupport::ReadFileBytes(Trash() / "info" / "img2.mpo.trashinfo");
  EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + Path("img2.mpo") + "\nDeletionDate=", 0), 0u) << info;
  // The next file took its place.
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(form->CurrentIndex(), 1);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 2, 2));
  EXPECT_EQ(form->VovidErView1->GetLayerCount(), 1);
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

TEST_F(CommandsTest, DeleteDeclinedLeavesEverything) {
  MakeThree();
  Start(Path("img2.mpo"));
  WatchDialogs();
  Queue(win::VK_DELETE);
  Queue(win::VK_ESCAPE);  // No
  driver->Pump();
  EXPECT_EQ(dialogCaption, "Confirm");
  EXPECT_TRUE(fs::exists(folder / "img2.mpo"));
  EXPECT_TRUE(Files(Trash() / "files").empty());
  EXPECT_TRUE(Files(Trash() / "info").empty());
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(form->CurrentIndex(), 1);
  EXPECT_EQ(form->Caption(), Caption("img2.mpo", 2, 3));
  EXPECT_TRUE(driver->MessageBoxes().empty());
}

// The question about a file with a 250-byte name fits the screen: the path
// loses its middle, keeping its start and the name's end, and the question
// around it stays whole, as a copy of it (Ctrl+C) holds it, however long
// the folder's path is.
TEST_F(CommandsTest, TheDeleteQuestionForALongNameFitsTheScreen) {
  const std::string name = "start-" + std::string(236, 'n') + "-end.jpg", end = "n-end.jpg";
  ASSERT_EQ(name.size(), 250u);
  AddJpeg("img1.jpg", 40);
  AddJpeg(name, 90);
  Start(Path("img1.jpg"));
  driver->Key(win::VK_RIGHT);
  ASSERT_EQ(form->Caption(), Caption(name, 2, 2));
  WatchDialogs();
  Queue(win::VK_DELETE);
  Queue('C', TShiftState{ssCtrl});
  Queue(win::VK_ESCAPE);  // No
  driver->Pump();
  // The question whole: the line of the copy that holds the path.
  std::string copied;
  ASSERT_TRUE(win::ClipboardGetText(nullptr, copied));
  const std::string path = Path(name);
  const size_t at = copied.find(path);
  ASSERT_NE(at, std::string::npos) << copied;
  const size_t from = copied.rfind('\n', at) + 1, to = copied.find('\r', at);
  ASSERT_NE(to, std::string::npos) << copied;
  const std::string head = copied.substr(from, at - from);
  const std::string tail = copied.substr(at + path.size(), to - at - path.size());
  // Shown: that question, an ellipsis in place of the path's middle.
  const std::string ellipsis = "\u2026";
  const size_t cut = dialogText.find(ellipsis);
  ASSERT_NE(cut, std::string::npos) << dialogText;
  const std::string before = dialogText.substr(0, cut), after = dialogText.substr(cut + ellipsis.size());
  ASSERT_GT(before.size(), head.size()) << dialogText;
  ASSERT_GE(after.size(), end.size() + tail.size()) << dialogText;
  const size_t kept = before.size() - head.size() + after.size() - tail.size();
  ASSERT_LT(kept, path.size()) << dialogText;
  EXPECT_EQ(before, head + path.substr(0, before.size() - head.size()));
  EXPECT_EQ(after, path.substr(path.size() - (after.size() - tail.size())) + tail);
  win::RECT work;
  win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_GE(dialogBounds.Left, work.Left);
  EXPECT_LE(dialogBounds.Right, work.Right);
  EXPECT_GT(dialogBounds.Width(), 0);
  EXPECT_TRUE(fs::exists(folder / name));
}

// The confirmation, its title and its buttons speak the viewer's language, as
// the open dialog does: the platform's texts follow the viewer's locale rule.
TEST_F(CommandsTest, DialogsSpeakTheViewersLanguage) {
  MakeThree();
  struct Row {
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    int32_t language;
    const char* confirmTitle;
    const char* question;  // the question's text after the file name
    std::vector<std::string> confirmButtons;
    const char* openTitle;
    std::vector<std::string> openButtons;
  } rows[] = {
      {{{"LANG", "en_US.UTF-8"}}, 1, "Confirm", "\" to the Trash?", {"&Yes", "&No"}, "Open", {"&Open", "Cancel"}},
      {{{"LANG", "de_DE.UTF-8"}}, 2, "Bestätigen", "\u201c in den Papierkorb verschieben?", {"&Ja", "&Nein"},
       "Öffnen", {"Ö&ffnen", "Abbrechen"}},
      // LANGUAGE asks for English under a German locale: both stay English.
      {{{"LANG", "de_AT.UTF-8"}, {"LANGUAGE", "en_GB"}}, 1, "Confirm", "\" to the Trash?", {"&Yes", "&No"}, "Open",
       {"&Open", "Cancel"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.confirmTitle);
    Start(Path("img2.mpo"), r.env);
    EXPECT_EQ(form->siLangDispatcher1->ActiveLanguage(), r.language);
    WatchDialogs();
    Queue(win::VK_DELETE);
    Queue(win::VK_ESCAPE);  // No
    driver->Pump();
    EXPECT_EQ(dialogCaption, r.confirmTitle);
    EXPECT_TRUE(testsupport::ShowsPath(dialogText, Path("img2.mpo"), r.question)) << dialogText;
    EXPECT_EQ(dialogButtons, r.confirmButtons);
    EXPECT_TRUE(fs::exists(folder / "img2.mpo"));
    WatchDialogs();
    Queue('O', {ssCtrl});
    Queue(win::VK_ESCAPE);
    driver->Pump();
    EXPECT_EQ(dialogCaption, r.openTitle);
    EXPECT_EQ(dialogButtons, r.openButtons);
    Screen->OnActiveFormChange = nullptr;
    driver->Close();
    driver.reset();
  }
}

// The last entry deleted: the one before it becomes current and shows, so the
// index stays inside the list and the deleted picture does not linger.
TEST_F(CommandsTest, DeletingTheLastEntry) {
  MakeThree();
  Start(Path("img10.jpg"));
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_FALSE(fs::exists(folder / "img10.jpg"));
  EXPECT_EQ(Count(), 2);
  EXPECT_EQ(form->CurrentIndex(), 1);
  EXPECT_EQ(form->Caption(), Caption("img2.mpo", 2, 2));
  // Deleting the only one left empties the list.
  driver->Key(win::VK_HOME);
  fs::remove(folder / "img2.mpo");
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_EQ(Files(Trash() / "files"), (std::vector<std::string>{"img1.jpg", "img10.jpg"}));
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->CurrentIndex(), 0);
  EXPECT_EQ(form->Caption(), "Duplexion");
}

// The only picture of the folder deleted: nothing is shown or named, and
// Delete and the turn keys find nothing to act on.
TEST_F(CommandsTest, DeletingTheOnlyPictureLeavesNothingNamed) {
  AddJpeg("only.jpg", 60);
  testsupport::WriteFileBytes(folder / "notes.txt", "not a picture");
  Start(Path("only.jpg"));
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_EQ(Files(Trash() / "files"), std::vector<std::string>{"only.jpg"});
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(form->Caption(), "Duplexion");
  EXPECT_TRUE(form->VovidErView1->IsEmpty());
  EXPECT_TRUE(driver->MessageBoxes().empty());
  WatchDialogs();
  for (char key : {'K', 'L', 'I'}) driver->Key(UINT(key), {ssCtrl});
  driver->Key(win::VK_DELETE);
  EXPECT_TRUE(dialogCaption.empty());
  EXPECT_TRUE(driver->MessageBoxes().empty());
  EXPECT_EQ(Files(folder), std::vector<std::string>{"notes.txt"});
}

// The Trash refuses: the file and the list stay, and a message says why.
TEST_F(CommandsTest, DeleteThatFailsSaysWhy) {
  MakeThree();
  Start(Path("img2.mpo"));
  // Vanished meanwhile: nobody is asked.
  fs::remove(folder / "img2.mpo");
  WatchDialogs();
  driver->Key(win::VK_DELETE);
  EXPECT_TRUE(dialogCaption.empty());
  ASSERT_EQ(driver->MessageBoxes().size(), 1u);
  EXPECT_NE(driver->MessageBoxes()[0].find(Path("img2.mpo")), std::string::npos);
  EXPECT_NE(driver->MessageBoxes()[0].find("no longer exists"), std::string::npos) << driver->MessageBoxes()[0];
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(form->CurrentIndex(), 1);

  // No usable Trash: where it should be lies a file.
  driver->Key(win::VK_RIGHT);
  testsupport::WriteFileBytes(Trash(), "in the way");
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);
  driver->Pump();
  EXPECT_TRUE(fs::exists(folder / "img10.jpg"));
  ASSERT_EQ(driver->MessageBoxes().size(), 2u);
  EXPECT_EQ(driver->MessageBoxes()[1], "\"" + Path("img10.jpg") + "\" could not be moved to the Trash: the Trash \"" +
                                           Trash().string() + "\" is not a folder.");
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(form->CurrentIndex(), 2);
  EXPECT_EQ(form->Caption(), Caption("img10.jpg", 3, 3));
}

// A Trash that refuses says what is wrong with it and where, in the
// viewer's language: here the user's link to a folder that others may write.
TEST_F(CommandsTest, ATrashRefusalSaysWhatIsWrongWithIt) {
  MakeThree();
  const fs::path open = tmp / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms(0777), fs::perm_options::replace);
  const struct {
    const char* lang;
    const char* said;
  } rows[] = {
      {"en_US.UTF-8",
       "\"%s\" could not be moved to the Trash: the Trash \"%s\" is a link to \"%s\", a folder that other users "
       "may write."},
      {"de_DE.UTF-8",
       "\u201e%s\u201c konnte nicht in den Papierkorb verschoben werden: Der Papierkorb \u201e%s\u201c ist eine "
       "Verkn\u00fcpfung auf \u201e%s\u201c, einen Ordner, in den andere Benutzer schreiben d\u00fcrfen."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lang);
    Start(Path("img1.jpg"), {{"LANG", r.lang}});
    fs::create_directories(Trash().parent_path());
    fs::create_symlink(open, Trash());
    Queue(win::VK_DELETE);
    Queue(win::VK_RETURN);
    driver->Pump();
    EXPECT_TRUE(fs::exists(folder / "img1.jpg"));
    EXPECT_TRUE(fs::is_empty(open));
    ASSERT_EQ(driver->MessageBoxes().size(), 1u);
    EXPECT_EQ(driver->MessageBoxes()[0], Format(r.said, Path("img1.jpg"), Trash().string(), open.string()));
    EXPECT_EQ(Count(), 3);
    driver->Close();
    driver.reset();
  }
}

TEST_F(CommandsTest, DeleteInAReadOnlyFolderSaysWhy) {
  MakeThree();
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    std::error_code ec;
    fs::create_directory(folder / "probe", ec);
    if (!ec) {
      fs::remove(folder / "probe");
      fs::permissions(folder, fs::perms::owner_all);
      GTEST_SKIP() << "this user (the superuser) changes read-only folders";
    }
  }
  Start(Path("img1.jpg"));
  Queue(win::VK_DELETE);
  Queue(win::VK_RETURN);
  driver->Pump();
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(folder / "img1.jpg"));
  ASSERT_EQ(driver->MessageBoxes().size(), 1u);
  EXPECT_NE(driver->MessageBoxes()[0].find("Permission denied"), std::string::npos) << driver->MessageBoxes()[0];
  EXPECT_TRUE(Files(Trash() / "files").empty());
  EXPECT_TRUE(Files(Trash() / "info").empty());
  EXPECT_EQ(Count(), 3);
}

}  // namespace
