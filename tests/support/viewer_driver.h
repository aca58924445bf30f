// The viewer driven as the program runs it, for tests: the units start, the
// main window is created with the given command line on a headless screen of
// a given size, in a private home (HOME and the XDG folders point into a
// scratch folder, so the user's settings are never read or written), and
// Close ends it through the program's own finalizations.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/win/backend.h"
#include "tests/support/scoped_env.h"
#include "tests/support/testsupport.h"

class TViewerMain;
class TdxBar;
class TdxBarButton;
namespace display {
class HeadlessBackend;
}

// The screen centre of a button's control in a bar (a failure is recorded
// when the bar shows no control for it).
TPoint BarButtonCentre(TdxBar* bar, TdxBarButton* button);

struct ViewerDriverOptions {
  // The arguments after the program's name.
  std::vector<std::string> args;
  win::SIZE screen{1280, 1024};
  // Written as the settings file before the start, when set.
  std::optional<std::string> settings;
  // Runs before the start with the settings file's path (its folder exists).
  std::function<void(const std::filesystem::path& settingsFile)> prepare;
  // Runs after the units have started and before the main window is made,
  // while the picture on the command line may be decoding; an exception
  // from it ends the start-up as a failed one does.
  std::function<void(display::HeadlessBackend& screen)> beforeMainWindow;
  // Environment for the run, set after the driver's own (LANG=en_US.UTF-8,
  // no LC_ALL, LC_MESSAGES or LANGUAGE); an empty value removes a variable.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
};

class ViewerDriver {
public:
  explicit ViewerDriver(ViewerDriverOptions options = {});
  // Closes when the test did not.
  ~ViewerDriver();
  ViewerDriver(const ViewerDriver&) = delete;
  ViewerDriver& operator=(const ViewerDriver&) = delete;

  // The main window; nil after Close.
  TViewerMain* Main() const;
  display::HeadlessBackend* Display() const { return display_; }
  // A key pressed and released on the focused window, with the modifiers held.
  void Key(win::UINT vk, TShiftState shift = {});
  // The main window's LoadImage, run as a command runs it: an exception goes
  // to the framework's handler (its message box is recorded). Messages are
  // handled afterwards. False when it raised.
  bool LoadImage(const std::filesystem::path& file);
  // Handles messages and the idle work until the queue is empty.
  void Pump();
  // The main window's pixels as the screen shows them (0x00RRGGBB).
  win::SurfacePixels WindowPixels() const;
  // Closes the main window as the user does, which ends the message loop,
  // then runs the finalizations (settings saved, window destroyed, units
  // stopped) and takes the display down.
  void Close();

  const std::filesystem::path& Home() const { return home_; }
  const std::filesystem::path& SettingsFile() const { return settingsFile_; }
  // The texts of the message boxes shown so far, each answered with OK.
  const std::vector<std::string>& MessageBoxes() const { return messageBoxes_; }

private:
  testsupport::TempDir tmp_;
  ScopedEnv env_;
  std::filesystem::path home_, settingsFile_;
  display::HeadlessBackend* display_ = nullptr;
  std::vector<std::string> messageBoxes_;
  bool closed_ = false;
};
