#include "tests/support/viewer_driver.h"

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/ViewerStartup.h"
#include "platform/display/display.h"
#include "platform/display/headless.h"
#include "platform/rtl/system.h"
#include "platform/vcl/forms.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"

namespace fs = std::filesystem;

namespace {

// Whether this program holds the libraries under the viewer (see the environment below).
bool gLibrariesHeld = false;

}  // namespace

TPoint BarButtonCentre(TdxBar* bar, TdxBarButton* button) {
  TCustomdxBarControl* control = bar->GetControl();
  TdxBarItemLinks* links = bar->GetItemLinks();
  for (int32_t i = 0; i < links->Count(); ++i) {
    TdxBarItemLink* link = links->GetItem(i);
    if (link->GetItem() != button || !link->Control()) continue;
    const TRect r = control->GetItemRect(link->Control());
    return control->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  ADD_FAILURE() << "no control for the button";
  return {};
}

ViewerDriver::ViewerDriver(ViewerDriverOptions options) {
  home_ = tmp_ / "home";
  const fs::path config = home_ / ".config";
  fs::create_directories(config);
  fs::create_directories(home_ / ".local" / "share");
  env_.Set("HOME", home_.string());
  env_.Set("XDG_CONFIG_HOME", config.string());
  env_.Set("XDG_DATA_HOME", (home_ / ".local" / "share").string());
  env_.Set("LANG", "en_US.UTF-8");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env_.Set(name, std::nullopt);
  for (auto& [name, value] : options.env) env_.Set(name, value && value->empty() ? std::nullopt : value);

  settingsFile_ = config / "Tallowmere Duplexion" / "DuplexionConfig.ini";
  fs::create_directories(settingsFile_.parent_path());
  if (options.settings) testsupport::WriteFileBytes(settingsFile_, *options.settings);
  if (options.prepare) options.prepare(settingsFile_);

  std::vector<std::string> args{"duplexion"};
  args.insert(args.end(), options.args.begin(), options.args.end());
  SetCommandLine(std::move(args));

  display::UseHeadlessDisplay();
  display_ = dynamic_cast<display::HeadlessBackend*>(display::InitDisplay());
  display_->SetScreen(options.screen);
  // The screen's size reaches the window system through its input queue; the
  // window centres on it when it first shows.
  Pump();
  win::SetMessageBoxHook([this](win::HWND, const std::string& text, const std::string&, win::UINT) {
    messageBoxes_.push_back(text);
    return win::IDOK;
  });
  if (!gLibrariesHeld) {
    ViewerLibrariesStart();
    gLibrariesHeld = true;
  }
  ViewerUnitsInitialize();
  // A run before this one (another driver) ended the application's loop.
  Application->ClearTerminated();
  try {
    if (options.beforeMainWindow) options.beforeMainWindow(*display_);
    ViewerProgramStart();
    // What the message loop does before its first message.
    if (ViewerMain) ViewerMain->SetVisible(true);
    Pump();
  } catch (...) {
    Close();
    throw;
  }
}

ViewerDriver::~ViewerDriver() { Close(); }

TViewerMain* ViewerDriver::Main() const { return closed_ ? nullptr : ViewerMain; }

void ViewerDriver::Key(win::UINT vk, TShiftState shift) {
  const std::pair<TShiftStateItem, win::UINT> modifiers[] = {
      {ssShift, win::VK_LSHIFT}, {ssCtrl, win::VK_LCONTROL}, {ssAlt, win::VK_LMENU}};
  for (auto [item, key] : modifiers)
    if (shift.Contains(item)) display_->KeyDown(key);
  display_->Key(vk);
  for (auto [item, key] : modifiers)
    if (shift.Contains(item)) display_->KeyUp(key);
  Pump();
}

bool ViewerDriver::LoadImage(const fs::path& file) {
  bool done = false;
  TViewerMain* form = Main();
  Application->Guard(form, [&] {
    form->LoadImage(file.string());
    done = true;
  });
  Pump();
  return done;
}

void ViewerDriver::Pump() {
  // Idle work may post more; a bound keeps a window that posts forever from hanging the test.
  for (int round = 0; round < 1000; ++round) {
    Application->ProcessMessages();
    Application->Idle(false);
    Application->ProcessMessages();
    win::FlushDisplay();
    win::MSG msg;
    if (!win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE)) return;
  }
  ADD_FAILURE() << "the viewer's message queue never ran dry";
}

win::SurfacePixels ViewerDriver::WindowPixels() const {
  win::SurfacePixels px;
  if (TViewerMain* form = Main()) win::CopyWindowSurface(form->Handle(), px);
  return px;
}

void ViewerDriver::Close() {
  if (closed_) return;
  closed_ = true;
  if (ViewerMain) {
    ViewerMain->Close();
    Pump();
  }
  ViewerUnitsFinalize();
  // Closing the main form ended the application's loop; suites that follow in
  // this process run modal loops of their own.
  Application->ClearTerminated();
  win::SetMessageBoxHook(nullptr);
  display::ShutdownDisplay();
  display_ = nullptr;
}

namespace {

// The libraries under the viewer are started once per test program, by the
// first driver, as the program starts them once; each driver's start and end
// is then one use more and one less and never restarts a library. Programs
// (or single suites) that make no driver do not start them at all.
class ViewerLibrariesEnvironment : public ::testing::Environment {
public:
  void TearDown() override {
    if (!gLibrariesHeld) return;
    gLibrariesHeld = false;
    ViewerLibrariesStop();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new ViewerLibrariesEnvironment);

}  // namespace
