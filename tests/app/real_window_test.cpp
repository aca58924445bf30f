// The program itself on a real X server (Xvfb, through xvfb-run): the view
// area of its window, read back from the server with xwd, holds the same
// pixels as the headless display's rendering of the same file. This covers
// the command line, the SDL2 backend's presentation and the start-up path of
// duplexion_main.cpp, which the driver does not take.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "imaging/view/voviderview.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "tests/support/xwd.h"

#ifndef DUPLEXION_PROGRAM
#error "DUPLEXION_PROGRAM names the built program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 1024;

using testsupport::XwdPixels;

// The number of pixels of view that differ from screen at (left, top).
int64_t Differences(const XwdPixels& screen, const XwdPixels& view, int32_t left, int32_t top) {
  int64_t n = 0;
  for (int32_t y = 0; y < view.Height; ++y)
    for (int32_t x = 0; x < view.Width; ++x) n += screen.At(left + x, top + y) != view.At(x, y);
  return n;
}

// Where view lies in screen, when anywhere.
std::optional<std::pair<int32_t, int32_t>> Find(const XwdPixels& screen, const XwdPixels& view) {
  for (int32_t top = 0; top + view.Height <= screen.Height; ++top)
    for (int32_t left = 0; left + view.Width <= screen.Width; ++left)
      if (screen.At(left, top) == view.At(0, 0) && Differences(screen, view, left, top) == 0)
        return std::make_pair(left, top);
  return std::nullopt;
}

TEST(RealWindow, ShowsTheSampleAsTheHeadlessDisplayDoes) {
  if (!testsupport::HaveTool("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing: scripts/setup installs it";
  ASSERT_TRUE(testsupport::HaveTool("xwd")) << "xwd is missing: scripts/setup installs it (x11-apps)";
  const fs::path sample = testsupport::DataFile("sample.mpo");

  // The headless rendering: the view's client area as it stands on the screen.
  XwdPixels expected;
  int32_t viewLeft = 0, viewTop = 0;
  {
    ViewerDriverOptions o;
    o.args = {sample.string()};
    o.screen = {kScreenWidth, kScreenHeight};
    ViewerDriver driver(std::move(o));
    TViewerMain* form = driver.Main();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Caption().rfind("Duplexion - " + sample.string() + " (", 0), 0u) << form->Caption();
    ASSERT_GE(form->VovidErView1->GetLayerCount(), 2) << "the sample is shown as a pair";
    const win::HWND view = form->VovidErView1->Handle();
    win::POINT origin{0, 0};
    win::ClientToScreen(view, &origin);
    win::RECT client, window;
    win::GetClientRect(view, &client);
    win::GetWindowRect(form->Handle(), &window);
    const win::SurfacePixels surface = driver.WindowPixels();
    ASSERT_GT(client.Width(), 0);
    ASSERT_GT(client.Height(), 0);
    expected.Width = client.Width();
    expected.Height = client.Height();
    for (int32_t y = 0; y < expected.Height; ++y)
      for (int32_t x = 0; x < expected.Width; ++x)
        expected.Rgb.push_back(surface.At(origin.X - window.Left + x, origin.Y - window.Top + y));
    viewLeft = origin.X;
    viewTop = origin.Y;
    driver.Close();
  }

  // The program on Xvfb, in a home of its own (default settings, English).
  // It says on a pipe when its window is on the screen with the picture in
  // it; the screen is dumped then, once.
  testsupport::TempDir tmp;
  const fs::path home = tmp / "home";
  fs::create_directories(home / ".config");
  const std::string q = testsupport::ShellQuote(tmp.Path().string());
  const std::string script =
      "cd " + q + " || exit 1\n" +
      // On a loaded machine the server may not take clients yet when
      // xvfb-run starts the script; the program would then fall back to its
      // headless display.
      "n=0\n"
      "until xwd -root -silent -out /dev/null 2>/dev/null || [ $n -ge 50 ]; do sleep 0.2; n=$((n+1)); done\n" +
      "mkfifo ready || exit 1\n" + "env -u DUPLEXION_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u WAYLAND_DISPLAY" +
      " HOME=" + testsupport::ShellQuote(home.string()) +
      " XDG_CONFIG_HOME=" + testsupport::ShellQuote((home / ".config").string()) +
      " XDG_DATA_HOME=" + testsupport::ShellQuote((home / ".local/share").string()) +
      " LANG=en_US.UTF-8 SDL_VIDEODRIVER=x11 DUPLEXION_READY_FD=3 " + testsupport::ShellQuote(DUPLEXION_PROGRAM) + " " +
      testsupport::ShellQuote(sample.string()) + " >program.log 2>&1 3>ready &\n" +
      "pid=$!\n"
      // A byte when the window is shown, or the end of the pipe when the program ends first.
      "timeout 120 head -c 1 ready >said\n"
      "xwd -root -silent -out shot.xwd 2>xwd.log\n"
      "kill $pid 2>/dev/null\n"
      "wait $pid\n"
      "echo $? >program.status\n";
  testsupport::WriteFileBytes(tmp / "run.sh", script);
  int status = -1;
  testsupport::RunCommand(testsupport::XvfbRun(kScreenWidth, kScreenHeight) + "sh " +
                              testsupport::ShellQuote((tmp / "run.sh").string()) + " >" + q + "/xvfb.log 2>&1",
                          &status);
  const std::string program = testsupport::ReadFileBytes(tmp / "program.log");
  ASSERT_EQ(testsupport::ReadFileBytes(tmp / "said"), "r")
      << "the program never said its window was shown\nxvfb-run (wait status " << status
      << "): " << testsupport::ReadFileBytes(tmp / "xvfb.log") << "\nprogram: " << program;

  const std::string dump = testsupport::ReadFileBytes(tmp / "shot.xwd");
  std::string error;
  const auto shot = testsupport::ReadXwd(dump, error, viewLeft, viewTop, expected.Width, expected.Height);
  ASSERT_TRUE(shot.has_value()) << "no screen dump of the view area: " << error
                                << "\nxwd: " << testsupport::ReadFileBytes(tmp / "xwd.log") << "\nprogram: " << program;
  const int64_t differences = Differences(*shot, expected, 0, 0);
  if (differences != 0) {
    // Say whether the picture is elsewhere on the screen or not there at all.
    const auto screen = testsupport::ReadXwd(dump, error);
    const auto at = screen ? Find(*screen, expected) : std::nullopt;
    ADD_FAILURE() << differences << " of " << expected.Rgb.size() << " pixels of the view area at (" << viewLeft << ", "
                  << viewTop << ") differ; "
                  << (at ? "the headless picture is at (" + std::to_string(at->first) + ", " +
                               std::to_string(at->second) + ") instead"
                         : std::string("the headless picture is nowhere on the screen"))
                  << "\nprogram: " << program;
  }
  // The view shows a picture, not an empty black area: the sample's sky is blue.
  int64_t blue = 0;
  for (uint32_t c : expected.Rgb) blue += (c & 0xFF) > 150 && (c >> 16 & 0xFF) < 150;
  EXPECT_GT(blue, int64_t(expected.Rgb.size()) / 10);
}

}  // namespace
