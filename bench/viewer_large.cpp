// A picture past 2 GiB shown by the viewer, against the image library alone
// loading the same file.
//
// The fixture, made once by Pillow (python3-pil): a 27000 x 27000 RGB TIFF
// in Deflate strips, photograph-like (gradients under noise), 2.19 GB as
// 24-bit rows and about 0.9 GB on disk, in a folder on a local disk. Another
// file may be named instead in DUPLEXION_LARGE_PICTURE (a 30000 x 30000
// page, say, or a PNG). Pillow takes about a minute and 3 GB to make it.
//
// The viewer runs as the program does (the viewer driver's start-up, on a
// headless screen of 1920 x 1080, fast mode and antialias on: its defaults).
// Each iteration, in one process (counters: medians of the iterations):
//   library ms    a TVovidErIO's LoadFromFile into a TIEBitmap of the
//                 library's own choice of location (in memory, by the
//                 threshold), then freed
//   shown ms      the main window's LoadImage to its first present (the
//                 view then shows the picture fitted), then a picture of
//                 one pixel is opened so that the big one's memory goes
//   median ratio  the median of the iterations' own shown / library
//                 (target: at most 1.5)
//   library peak MB, shown peak MB  the most memory resident during each
//
// BM_LargePictureViews shows the picture once, then times what a user does
// with it, each to the next present (milliseconds, medians of the
// iterations): "zoom step ms" (the + key, three times: from the fit to 5,
// 10 and 25 % on a picture of tens of thousands of pixels; and the slowest
// of them), "fit ms" (Ctrl+0 after them),
// "wheel ms" (a step of the mouse wheel over the view's centre, then Ctrl+0
// again, untimed) and "view mode ms" (the keys 3 and 1, each timed), and
// "fit mean", the mean byte of the window then shown, fitted. Run under an
// address-space cap (prlimit --as) the picture lives in the temporary-file
// buffer; without one, in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DUtil.h"
#include "app/Main.h"
#include "imaging/core/iebitmap.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "tests/support/viewer_driver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kSide = 27000;

// Smooth gradients in two channels and noise in the third, scaled up from a
// tenth of the size: Deflate and the predictor-less strips get real work.
constexpr const char* kMakePicture = R"(
import sys
from PIL import Image, ImageChops
Image.MAX_IMAGE_PIXELS = None
n = int(sys.argv[2]) // 10
g = Image.linear_gradient('L').resize((n, n))
r = Image.radial_gradient('L').resize((n, n))
noise = Image.effect_noise((n, n), 40)
b = ImageChops.add(noise, g.transpose(Image.Transpose.ROTATE_90), 2.0)
im = Image.merge('RGB', (g, r, b)).resize((n * 10, n * 10), Image.Resampling.BILINEAR)
im.save(sys.argv[1], compression='tiff_adobe_deflate')
)";

struct Fixture {
  fs::path dir, file, tiny;
  std::string error;

  Fixture() {
    fs::path base = fs::temp_directory_path();
    if (GetDriveTypeOfPath(base.string()) != DRIVE_FIXED) base = fs::current_path();
    dir = base / ("duplexion-viewer-large-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    tiny = dir / "tiny.png";
    const std::vector<std::string> env = ProcessEnvironment();
    if (RunProgramAndWait(
            {"/usr/bin/python3", "-c", "from PIL import Image; Image.new('RGB', (1, 1)).save('" + tiny.string() + "')"},
            env, 60000) != 0) {
      error = "Pillow (python3-pil, installed by scripts/setup) did not run";
      return;
    }
    if (const char* given = std::getenv("DUPLEXION_LARGE_PICTURE"); given && *given) {
      file = given;
      return;
    }
    file = dir / "large.tif";
    if (RunProgramAndWait({"/usr/bin/python3", "-c", kMakePicture, file.string(), std::to_string(kSide)}, env,
                          600000) != 0)
      error = "Pillow could not make the picture";
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& TheFixture() {
  static Fixture f;
  return f;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  const size_t half = values.size() / 2;
  return values.size() % 2 != 0 ? values[half] : (values[half - 1] + values[half]) / 2;
}

constexpr double kMiB = 1024.0 * 1024.0;

// The fixture, or null with the benchmark skipped.
Fixture* Ready(benchmark::State& state) {
  Fixture& fx = TheFixture();
  if (fx.error.empty()) return &fx;
  state.SkipWithError(fx.error.c_str());
  return nullptr;
}

// The viewer on a full-HD screen; with DUPLEXION_VIEWER_FAST_MODE=0, out of
// fast mode (a JPEG or MPO picture then decodes at full size).
ViewerDriverOptions FullHd() {
  ViewerDriverOptions o;
  o.screen = {1920, 1080};
  if (const char* fast = std::getenv("DUPLEXION_VIEWER_FAST_MODE"); fast && std::string(fast) == "0")
    o.settings = "[Default]\r\nFastMode=0\r\n";
  return o;
}

void BM_LargePictureShown(benchmark::State& state) {
  Fixture* ready = Ready(state);
  if (!ready) return;
  Fixture& fx = *ready;
  ViewerDriver driver(FullHd());
  TViewerMain* main = driver.Main();
  display::HeadlessBackend* display = driver.Display();
  std::vector<double> libraryMs, shownMs, ratios;
  double libraryPeak = 0, shownPeak = 0;
  for (auto _ : state) {
    int32_t width = 0;
    ResetPeakResidentMemory();
    const Clock::time_point t0 = Clock::now();
    {
      TIEBitmap bitmap;
      std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&bitmap);
      io->LoadFromFile(fx.file.string());
      if (!io->Aborting()) width = bitmap.GetWidth();
    }
    const Clock::duration library = Clock::now() - t0;
    libraryPeak = std::max(libraryPeak, double(PeakResidentMemory()) / kMiB);
    if (width <= 0) {
      state.SkipWithError("the library did not load the picture");
      return;
    }

    ResetPeakResidentMemory();
    const int presents = display->PresentCount(main->Handle());
    const Clock::time_point t1 = Clock::now();
    main->LoadImage(fx.file.string());
    while (display->PresentCount(main->Handle()) == presents) driver.Pump();
    const Clock::duration shown = Clock::now() - t1;
    shownPeak = std::max(shownPeak, double(PeakResidentMemory()) / kMiB);
    if (main->VovidErView1->GetLayer(0)->Bitmap->GetWidth() != width) {
      state.SkipWithError("the viewer did not show the picture");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown).count());
    libraryMs.push_back(Ms(library));
    shownMs.push_back(Ms(shown));
    ratios.push_back(Ms(shown) / Ms(library));
    main->LoadImage(fx.tiny.string());
    driver.Pump();
  }
  state.counters["library ms"] = Median(libraryMs);
  state.counters["shown ms"] = Median(shownMs);
  state.counters["median ratio"] = Median(ratios);
  state.counters["library peak MB"] = libraryPeak;
  state.counters["shown peak MB"] = shownPeak;
  driver.Close();
}

// Runs the action and handles messages until the main window presents again
// (or nothing is left to do); the milliseconds it took.
template <class F>
double ToPresent(ViewerDriver& driver, F action) {
  display::HeadlessBackend* display = driver.Display();
  const win::HWND window = driver.Main()->Handle();
  const int presents = display->PresentCount(window);
  const Clock::time_point t = Clock::now();
  action();
  for (int idle = 0; display->PresentCount(window) == presents && idle < 3; ++idle) driver.Pump();
  return Ms(Clock::now() - t);
}

void BM_LargePictureViews(benchmark::State& state) {
  Fixture* fx = Ready(state);
  if (!fx) return;
  ViewerDriver driver(FullHd());
  TViewerMain* main = driver.Main();
  TVovidErView* view = main->VovidErView1;
  ToPresent(driver, [&] { main->LoadImage(fx->file.string()); });
  if (view->GetLayer(0)->Bitmap->GetWidth() <= 0) {
    state.SkipWithError("the viewer did not show the picture");
    return;
  }
  state.counters["file"] = view->GetLayer(0)->Bitmap->Location() == ieFile;
  std::vector<double> zoomMs, fitMs, wheelMs, modeMs;
  for (auto _ : state) {
    for (int step = 0; step < 3; ++step) zoomMs.push_back(ToPresent(driver, [&] { driver.Key(win::VK_ADD); }));
    fitMs.push_back(ToPresent(driver, [&] { driver.Key('0', TShiftState{ssCtrl}); }));
    wheelMs.push_back(ToPresent(driver, [&] {
      const TPoint s = view->ClientToScreen({view->ClientWidth() / 2, view->ClientHeight() / 2});
      win::SendMessage(view->Handle(), win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, win::WORD(int16_t(120))),
                       win::MAKELPARAM(s.X, s.Y));
    }));
    ToPresent(driver, [&] { driver.Key('0', TShiftState{ssCtrl}); });
    modeMs.push_back(ToPresent(driver, [&] { driver.Key('3'); }));
    modeMs.push_back(ToPresent(driver, [&] { driver.Key('1'); }));
  }
  const win::SurfacePixels shown = driver.WindowPixels();
  double sum = 0;
  for (const uint32_t p : shown.Pixels) sum += (p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF);
  state.counters["fit mean"] = sum / double(std::max<size_t>(shown.Pixels.size(), 1));
  state.counters["zoom step ms"] = Median(zoomMs);
  state.counters["slowest zoom step ms"] = *std::max_element(zoomMs.begin(), zoomMs.end());
  state.counters["fit ms"] = Median(fitMs);
  state.counters["wheel ms"] = Median(wheelMs);
  state.counters["view mode ms"] = Median(modeMs);
  driver.Close();
}

}  // namespace

BENCHMARK(BM_LargePictureViews)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargePictureShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
