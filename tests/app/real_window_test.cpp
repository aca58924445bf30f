// The program itself on a real X server (Xvfb, through xvfb-run): the view
// area of its window, read back from the server with xwd, holds the same
// pixels as the headless display's rendering of the same file. This covers
// the command line, the SDL2 backend's presentation and the start-up path of
// main.cpp, which the driver does not take.
#include "app/Main.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imaging/view/voviderview.h"
#include "platform/win/winuser.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

#ifndef DUPLEXION_PROGRAM
#error "DUPLEXION_PROGRAM names the built program"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 1024;

struct Pixels {
  int32_t Width = 0, Height = 0;
  std::vector<uint32_t> Rgb;  // 0xRRGGBB, top row first
  uint32_t At(int32_t x, int32_t y) const { return Rgb[size_t(y) * size_t(Width) + size_t(x)]; }
};

// A window dump as xwd writes it: a header of 25 big-endian 32-bit fields
// (its own length first), the window's name, the colour map of 12-byte
// entries, then the rows as a ZPixmap. Only true-colour dumps of 24 or 32
// bits per pixel are read.
std::optional<Pixels> ReadXwd(const std::string& b, std::string& error) {
  auto field = [&](size_t i) -> uint32_t {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  if (b.size() < 100) {
    error = "short dump";
    return std::nullopt;
  }
  const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                 byteOrder = field(7), bpp = field(11), stride = field(12), ncolors = field(19);
  const uint32_t masks[3] = {field(14), field(15), field(16)};
  if (field(1) != 7 || format != 2 || (bpp != 24 && bpp != 32) || width == 0 || height == 0 ||
      width > 16384 || height > 16384 || stride < width * (bpp / 8)) {
    error = "unexpected dump format";
    return std::nullopt;
  }
  const uint64_t start = uint64_t(headerSize) + uint64_t(ncolors) * 12;
  if (start + uint64_t(stride) * height > b.size()) {
    error = "dump shorter than its rows";
    return std::nullopt;
  }
  Pixels px;
  px.Width = int32_t(width);
  px.Height = int32_t(height);
  px.Rgb.resize(size_t(width) * height);
  const size_t bytes = bpp / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(b.data()) + start + uint64_t(y) * stride + x * bytes;
      uint32_t v = 0;
      for (size_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (byteOrder == 0 ? 8 * i : 8 * (bytes - 1 - i));
      uint32_t rgb = 0;
      for (uint32_t mask : masks) {
        uint32_t c = v & mask;
        uint32_t m = mask;
        while (m && !(m & 1)) {
          m >>= 1;
          c >>= 1;
        }
        rgb = rgb << 8 | (m == 0xFF ? c : (m ? c * 255 / m : 0));
      }
      px.Rgb[size_t(y) * width + x] = rgb;
    }
  return px;
}

// The number of pixels of view that differ from screen at (left, top); -1
// when the view does not fit there.
int64_t Differences(const Pixels& screen, const Pixels& view, int32_t left, int32_t top, int64_t stopAt) {
  if (left < 0 || top < 0 || left + view.Width > screen.Width || top + view.Height > screen.Height) return -1;
  int64_t n = 0;
  for (int32_t y = 0; y < view.Height; ++y)
    for (int32_t x = 0; x < view.Width; ++x)
      if (screen.At(left + x, top + y) != view.At(x, y) && ++n >= stopAt) return n;
  return n;
}

// Where view lies in screen, when anywhere.
std::optional<std::pair<int32_t, int32_t>> Find(const Pixels& screen, const Pixels& view) {
  for (int32_t top = 0; top + view.Height <= screen.Height; ++top)
    for (int32_t left = 0; left + view.Width <= screen.Width; ++left)
      if (screen.At(left, top) == view.At(0, 0) && Differences(screen, view, left, top, 1) == 0)
        return std::make_pair(left, top);
  return std::nullopt;
}

TEST(RealWindow, ShowsTheSampleAsTheHeadlessDisplayDoes) {
  if (!testsupport::HaveTool("xvfb-run")) GTEST_SKIP() << "xvfb-run is missing: scripts/setup installs it";
  ASSERT_TRUE(testsupport::HaveTool("xwd")) << "xwd is missing: scripts/setup installs it (x11-apps)";
  const fs::path sample = testsupport::DataFile("sample.mpo");

  // The headless rendering: the view's client area as it stands on the screen.
  Pixels expected;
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

  // The program on Xvfb, in a home of its own (default settings, English),
  // with the screen dumped every fifth of a second until the test has seen
  // enough or two minutes have passed.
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
      "env -u DUPLEXION_DISPLAY -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u WAYLAND_DISPLAY" +
      " HOME=" + testsupport::ShellQuote(home.string()) +
      " XDG_CONFIG_HOME=" + testsupport::ShellQuote((home / ".config").string()) +
      " XDG_DATA_HOME=" + testsupport::ShellQuote((home / ".local/share").string()) +
      " LANG=en_US.UTF-8 SDL_VIDEODRIVER=x11 " + testsupport::ShellQuote(DUPLEXION_PROGRAM) + " " +
      testsupport::ShellQuote(sample.string()) + " >program.log 2>&1 &\n" +
      "pid=$!\n"
      "i=0\n"
      "while [ ! -e stop ] && [ $i -lt 600 ] && kill -0 $pid 2>/dev/null; do\n"
      "  xwd -root -silent -out shot.tmp 2>>xwd.log && mv -f shot.tmp shot.xwd\n"
      "  sleep 0.2\n"
      "  i=$((i+1))\n"
      "done\n"
      "kill $pid 2>/dev/null\n"
      "wait $pid\n"
      "echo $? >program.status\n";
  testsupport::WriteFileBytes(tmp / "run.sh", script);
  int status = -1;
  std::thread server([&] {
    testsupport::RunCommand("xvfb-run -a -s '-screen 0 " + std::to_string(kScreenWidth) + "x" +
                                std::to_string(kScreenHeight) + "x24' sh " +
                                testsupport::ShellQuote((tmp / "run.sh").string()) + " >" + q + "/xvfb.log 2>&1",
                            &status);
    testsupport::WriteFileBytes(tmp / "finished", "");
  });

  std::optional<Pixels> shot;
  std::string error;
  int64_t differences = -1;
  fs::file_time_type seen{};
  for (;;) {
    const bool finished = fs::exists(tmp / "finished");
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(tmp / "shot.xwd", ec);
    if (!ec && stamp != seen) {
      seen = stamp;
      shot = ReadXwd(testsupport::ReadFileBytes(tmp / "shot.xwd"), error);
      if (shot) {
        differences = Differences(*shot, expected, viewLeft, viewTop, int64_t(expected.Rgb.size()));
        if (differences == 0) break;
      }
    }
    if (finished) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  testsupport::WriteFileBytes(tmp / "stop", "");
  server.join();

  ASSERT_TRUE(shot.has_value()) << "no screen dump: " << error << "\nxvfb-run (wait status " << status << "): "
                                << testsupport::ReadFileBytes(tmp / "xvfb.log")
                                << "\nprogram: " << testsupport::ReadFileBytes(tmp / "program.log");
  if (differences != 0) {
    // Say whether the picture is elsewhere on the screen or not there at all.
    const auto at = Find(*shot, expected);
    ADD_FAILURE() << differences << " of " << expected.Rgb.size() << " pixels of the view area at (" << viewLeft
                  << ", " << viewTop << ") differ; "
                  << (at ? "the headless picture is at (" + std::to_string(at->first) + ", " +
                               std::to_string(at->second) + ") instead"
                         : std::string("the headless picture is nowhere on the screen"))
                  << "\nprogram: " << testsupport::ReadFileBytes(tmp / "program.log");
  }
  // The view shows a picture, not an empty black area: the sample's sky is blue.
  int64_t blue = 0;
  for (uint32_t c : expected.Rgb) blue += (c & 0xFF) > 150 && (c >> 16 & 0xFF) < 150;
  EXPECT_GT(blue, int64_t(expected.Rgb.size()) / 10);
}

}  // namespace
