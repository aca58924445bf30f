// The viewer's start-up and shut-down, driven as the program runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <cstdio>
#include <cstdlib>

#include "app/Main.h"
#include "app/ViewerStartup.h"
#include "imaging/view/voviderview.h"
#include "platform/classes/component.h"
#include "platform/com/com.h"
#include "platform/display/display.h"
#include "platform/rtl/system.h"
#include "platform/shell/shell.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/windows/dxBarShadow.h"

namespace fs = std::filesystem;

namespace {

// The file's "Default" section, read without the INI classes.
std::map<std::string, std::string> DefaultSection(const fs::path& file) {
  std::map<std::string, std::string> keys;
  std::istringstream in(testsupport::ReadFileBytes(file));
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.front() == '[') inside = line == "[Default]";
    else if (inside && line.find('=') != std::string::npos)
      keys[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  }
  return keys;
}

// The mode button that is down, by name; "" when none is.
std::string PressedModeButton(TViewerMain* m) {
  const std::pair<TdxBarButton*, const char*> buttons[] = {
      {m->btn2D, "btn2D"},           {m->btn3DGray, "btn3DGray"},       {m->btn3DColor, "btn3DColor"},
      {m->btn3DDubois, "btn3DDubois"}, {m->btn3DInterlace, "btn3DInterlace"}, {m->btnLeftImage, "btnLeftImage"},
      {m->btn3DRedGreen, "btn3DRedGreen"}};
  std::string down;
  for (auto [button, name] : buttons)
    if (button->Down()) down += down.empty() ? name : std::string("+") + name;
  return down;
}

// The interlaced mode that fits where the view's client area sits: the right
// picture goes on the screen's even rows, so an odd client origin needs the
// odd-row operation.
int32_t InterlaceForPosition(TViewerMain* m) {
  const int32_t row = m->VovidErView1->ClientToScreen(TPoint{0, 0}).Y;
  return row % 2 != 0 ? 42 : 41;
}

}  // namespace

// One start per settings file: the button pressed for the stored view mode,
// the two toggles and the view's zoom filter, and what is written at the end.
TEST(ViewerStartup, SettingsFileDecidesTheButtonsAndTheFilterAndIsWrittenBackAtTheEnd) {
  constexpr int32_t kInterlaced = -1;  // the interlaced mode of the window's position
  struct Case {
    std::optional<std::string> file;
    const char* button;
    int32_t written;
    bool antialias, fast;
  };
  const Case cases[] = {
      {std::nullopt, "btn3DColor", 39, true, true},
      {"[Default]\nViewMode=0\nAntialias=0\nFastMode=0\n", "btn2D", 0, false, false},
      {"[Default]\nViewMode=2\nAntialias=1\nFastMode=0\n", "btnLeftImage", 2, true, false},
      {"[Default]\nViewMode=38\nAntialias=0\nFastMode=1\n", "btn3DGray", 38, false, true},
      {"[Default]\nViewMode=39\n", "btn3DColor", 39, true, true},
      {"[Default]\nViewMode=40\n", "btn3DDubois", 40, true, true},
      {"[Default]\nViewMode=41\n", "btn3DInterlace", kInterlaced, true, true},
      {"[Default]\nViewMode=42\n", "btn3DInterlace", kInterlaced, true, true},
      {"[Default]\nViewMode=43\n", "btn3DRedGreen", 43, true, true},
      // No button has 7: the button down in the window's description stays down.
      {"[Default]\nViewMode=7\nAntialias=0\n", "btn3DColor", 39, false, true},
      // Booleans that are not numbers read as their defaults.
      {"[Default]\nViewMode=40\nAntialias=no\nFastMode=false\nFullScreenInfo=yes\n", "btn3DDubois", 40, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("no settings file"));
    ViewerDriverOptions options;
    options.settings = c.file;
    ViewerDriver viewer(options);
    TViewerMain* m = viewer.Main();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(PressedModeButton(m), c.button);
    EXPECT_EQ(m->btnAntialias->Down(), c.antialias);
    EXPECT_EQ(m->btnFastMode->Down(), c.fast);
    EXPECT_EQ(m->VovidErView1->ZoomFilter(), c.antialias ? rfFastLinear : rfNone);
    const int32_t mode = c.written == kInterlaced ? InterlaceForPosition(m) : c.written;
    viewer.Close();
    EXPECT_EQ(DefaultSection(viewer.SettingsFile()),
              (std::map<std::string, std::string>{{"FullScreenInfo", "0"},
                                                  {"FastMode", c.fast ? "1" : "0"},
                                                  {"ViewMode", std::to_string(mode)},
                                                  {"Antialias", c.antialias ? "1" : "0"}}));
  }
}

// A settings file the program cannot read: it says so, runs with the
// defaults, and leaves the file alone at the end.
TEST(ViewerStartup, AnUnreadableSettingsFileIsReportedAndKept) {
  ViewerDriverOptions options;
  options.prepare = [](const fs::path& file) { fs::create_symlink(file.filename(), file); };
  ::testing::internal::CaptureStderr();
  ViewerDriver viewer(options);
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find(viewer.SettingsFile().string()), std::string::npos) << told;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(PressedModeButton(m), "btn3DColor");
  EXPECT_TRUE(m->btnAntialias->Down());
  EXPECT_TRUE(m->btnFastMode->Down());
  m->SetViewMode(40);
  viewer.Close();
  EXPECT_TRUE(fs::is_symlink(viewer.SettingsFile()));
  EXPECT_EQ(fs::read_symlink(viewer.SettingsFile()), viewer.SettingsFile().filename());
}

namespace {

// Looks at the settings file at the moment the main window is destroyed.
class DestructionWitness : public TComponent {
public:
  DestructionWitness(TComponent* watched, fs::path file) : TComponent(nullptr), file_(std::move(file)) {
    watched->FreeNotification(this);
  }
  std::optional<std::string> SeenAtDestruction;
  int Destructions = 0;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    ++Destructions;
    SeenAtDestruction = fs::exists(file_) ? std::optional(testsupport::ReadFileBytes(file_)) : std::nullopt;
  }

private:
  fs::path file_;
};

}  // namespace

TEST(ViewerShutdown, SettingsAreWrittenOnceAfterTheLoopAndBeforeTheWindowGoes) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  DestructionWitness witness(m, viewer.SettingsFile());
  m->SetViewMode(43);
  viewer.Pump();
  EXPECT_FALSE(fs::exists(viewer.SettingsFile())) << "nothing is written while the program runs";

  viewer.Close();
  EXPECT_EQ(witness.Destructions, 1);
  ASSERT_TRUE(witness.SeenAtDestruction) << "the window went before the settings were written";
  EXPECT_EQ(DefaultSection(viewer.SettingsFile()).at("ViewMode"), "43");
  // Nothing was written after the window went.
  EXPECT_EQ(testsupport::ReadFileBytes(viewer.SettingsFile()), *witness.SeenAtDestruction);
  EXPECT_EQ(viewer.Main(), nullptr);
  EXPECT_EQ(ViewerMain, nullptr);
}

TEST(ViewerShutdown, ASettingsFolderThatCannotBeWrittenIsReportedAndTheExitGoesOn) {
  ViewerDriver viewer;
  ASSERT_NE(viewer.Main(), nullptr);
  DestructionWitness witness(viewer.Main(), viewer.SettingsFile());
  // The folder's name is taken by a file once the program runs, so neither
  // the folder nor the file in it can be made at the end.
  const fs::path folder = viewer.SettingsFile().parent_path();
  fs::remove_all(folder);
  testsupport::WriteFileBytes(folder, "in the way");

  ::testing::internal::CaptureStderr();
  viewer.Close();
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("settings could not be saved"), std::string::npos) << told;
  EXPECT_EQ(witness.Destructions, 1) << "the window is destroyed all the same";
  EXPECT_EQ(testsupport::ReadFileBytes(folder), "in the way");
}

TEST(ViewerStartup, TheTaskbarAnswersNotImplementedAndTheWindowIsCreatedAllTheSame) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  ASSERT_NE(m->TaskbarList(), nullptr);
  EXPECT_EQ(m->TaskbarList()->HrInit(), win::HRESULT(0x80004001u));
  EXPECT_EQ(m->TaskbarList()->MarkFullscreenWindow(m->Handle(), true), win::HRESULT(0x80004001u));
  // The steps after the taskbar ran: the mode and filter applied, the folder list made.
  EXPECT_EQ(PressedModeButton(m), "btn3DColor");
  EXPECT_EQ(m->VovidErView1->ZoomFilter(), rfFastLinear);
  EXPECT_NE(m->FolderList(), nullptr);
  EXPECT_TRUE(viewer.MessageBoxes().empty());
}

TEST(ViewerStartup, TheApplicationIsTitledAndOnTheTaskbarWithTheViewerAsMainForm) {
  ViewerDriverOptions options;
  options.args = {"/no/such/folder"};
  ViewerDriver viewer(options);
  EXPECT_EQ(Application->Title(), "Tallowmere Duplexion");
  EXPECT_TRUE(Application->MainFormOnTaskBar());
  EXPECT_EQ(Application->MainForm(), viewer.Main());
  EXPECT_EQ(win::CoInitFlags, 6);
  EXPECT_EQ(ParamCount(), 1);
  EXPECT_EQ(ParamStr(1), "/no/such/folder");
  EXPECT_TRUE(viewer.Main()->Shown());
  // The leak report at exit is for debugging sessions only.
  EXPECT_EQ(ReportMemoryLeaksOnShutdown, IsDebuggerPresent());
}

// The real program on the headless display has no way to end without a
// window close (no signal handling, no quit switch), so it is not run here.

// The driver's keys go through the headless display's input to the window's
// shortcuts, and its pixels are the window's as the screen shows them.
TEST(ViewerDriverInput, KeysPressModeButtonsAndThePixelsAreTheWindows) {
  ViewerDriver viewer;
  TViewerMain* m = viewer.Main();
  ASSERT_NE(m, nullptr);
  viewer.Key('1');
  EXPECT_EQ(PressedModeButton(m), "btn2D");
  viewer.Key('7');
  EXPECT_EQ(PressedModeButton(m), "btn3DRedGreen");
  viewer.Key('6', TShiftState{ssCtrl});
  EXPECT_EQ(PressedModeButton(m), "btnLeftImage");

  const win::SurfacePixels px = viewer.WindowPixels();
  win::RECT wr;
  ASSERT_TRUE(win::GetWindowRect(m->Handle(), &wr));
  ASSERT_EQ(px.Width, wr.Right - wr.Left);
  ASSERT_EQ(px.Height, wr.Bottom - wr.Top);
  // The empty view is black in its middle.
  const TRect client = m->VovidErView1->ClientRect();
  const TPoint mid = m->VovidErView1->ClientToScreen(TPoint{client.Width() / 2, client.Height() / 2});
  EXPECT_EQ(px.At(mid.X - wr.Left, mid.Y - wr.Top), 0x000000u);

  viewer.Close();
  EXPECT_EQ(DefaultSection(viewer.SettingsFile()).at("ViewMode"), "2");
}

// The program chooses its display and starts its units before anything has
// made the display (duplexion_main.cpp); its menus still get the shadow the display can
// show: the 4-pixel layered one on the headless display. A process of its
// own, so that no library was started before.
TEST(ViewerStartupDeathTest, TheProgramsMenusGetTheLayeredShadowOfItsDisplay) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        display::ShutdownDisplay();
        display::UseHeadlessDisplay();
        ViewerUnitsInitialize();
        const int32_t size = TdxBarShadow::GetShadowSize();
        const bool layered = TdxBarShadow::IsTransparent();
        std::fprintf(stderr, "shadow %d layered %d\n", int(size), int(layered));
        std::_Exit(0);
      },
      testing::ExitedWithCode(0), "shadow 4 layered 1");
}
