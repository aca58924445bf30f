// A picture past 2 GiB shown by the viewer, against the image library alone
// loading the same file into each place a buffer may keep its pixels.
//
// The fixture, made once by Pillow (python3-pil): a 27000 x 27000 RGB TIFF
// in Deflate strips, photograph-like (gradients under noise), 2.19 GB as
// 24-bit rows and about 0.9 GB on disk, in a folder on a local disk. Another
// file may be named instead in DUPLEXION_LARGE_PICTURE (a 30000 x 30000
// page, say, or a PNG or a JPEG). Pillow takes about a minute and 3 GB to
// make it.
//
// The viewer runs as the program does (the viewer driver's start-up, on a
// headless screen of 1920 x 1080, fast mode and antialias on: its defaults).
// Each iteration, in one process, one road after the other: the temporary
// file first, then the others, each iteration starting one road later than
// the one before (counters: medians of the iterations):
//   memory ms     a TVovidErIO's LoadFromFile into a TIEBitmap of the
//                 library's own choice of location (in memory, by the
//                 threshold), then freed
//   platform ms   the same into a TIEBitmap kept in a platform bitmap
//                 (ieTBitmap, the view's legacy mode)
//   file ms       the same into a TIEBitmap whose memory threshold is one
//                 byte, so that its pixels go to a temporary file (ieFile)
//   shown ms      the main window's LoadImage to its first present (the
//                 view then shows the picture fitted), then a picture of
//                 one pixel is opened so that the big one's memory is freed
//   platform shown 1 when the viewer kept the picture in a platform bitmap
//                 (legacy mode), 0 when in the library's own buffers
//   shown width   the width of the picture the view holds: a JPEG's in
//                 fast mode is decoded at the scale-down that covers the
//                 screen, so its shown road decodes far fewer pixels than
//                 the library's full-size load
//   median ratio  the median of the iterations' own shown / memory
//                 (target: at most 1.5); "platform ratio" and "file ratio"
//                 the same of platform / memory and file / memory
//   ... peak MB   the most memory resident during each road
// DUPLEXION_LARGE_FAST=0 turns fast mode off, so that a JPEG is shown at
// its full size too. DUPLEXION_LARGE_ROADS names the roads to run, of
// "memory", "platform", "file" and "shown" (all when unset); a road left out
// reports 0.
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
#include <functional>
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

// One road's times and peaks over the iterations.
struct Road {
  explicit Road(const char* n) : name(n) {}
  const char* name;
  std::vector<double> ms;
  double peakMB = 0;
  double Median() const { return ::Median(ms); }
};

// Whether DUPLEXION_LARGE_ROADS names a road (every road when it is unset).
bool Runs(const char* road) {
  const char* given = std::getenv("DUPLEXION_LARGE_ROADS");
  return !given || !*given || std::string(given).find(road) != std::string::npos;
}

// The library alone: the file loaded into a fresh buffer that `prepare`
// places, then freed; its width, 0 when the load failed.
int32_t LoadAlone(const fs::path& file, Road& road, const std::function<void(TIEBitmap&)>& prepare) {
  int32_t width = 0;
  ResetPeakResidentMemory();
  const Clock::time_point t0 = Clock::now();
  {
    TIEBitmap bitmap;
    prepare(bitmap);
    std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&bitmap);
    io->LoadFromFile(file.string());
    if (!io->Aborting()) width = bitmap.GetWidth();
  }
  road.ms.push_back(Ms(Clock::now() - t0));
  road.peakMB = std::max(road.peakMB, double(PeakResidentMemory()) / kMiB);
  return width;
}

// Whether the view's layer holds the picture of `width`: whole, or (a JPEG
// in fast mode) decoded at a scale of 1/2, 1/4 or 1/8, as a JPEG decoder
// rounds it; any width when the library's load was not timed.
bool ShownWidth(int32_t shown, int32_t width) {
  if (shown <= 0) return false;
  if (width <= 0) return true;
  for (int32_t scale : {1, 2, 4, 8})
    if (shown == (width + scale - 1) / scale) return true;
  return false;
}

// The median of the iterations' own ratios of one road to another.
double MedianRatio(const Road& road, const Road& reference) {
  std::vector<double> ratios;
  for (size_t i = 0; i < road.ms.size() && i < reference.ms.size(); ++i) ratios.push_back(road.ms[i] / reference.ms[i]);
  return Median(ratios);
}

// The fixture, or null with the benchmark skipped.
Fixture* Ready(benchmark::State& state) {
  Fixture& fx = TheFixture();
  if (fx.error.empty()) return &fx;
  state.SkipWithError(fx.error.c_str());
  return nullptr;
}

// The viewer on a full-HD screen; with DUPLEXION_LARGE_FAST=0, out of fast
// mode (a JPEG or MPO picture then decodes at full size).
ViewerDriverOptions FullHd() {
  ViewerDriverOptions o;
  o.screen = {1920, 1080};
  if (const char* fast = std::getenv("DUPLEXION_LARGE_FAST"); fast && std::string(fast) == "0")
    o.settings = "[Default]\r\nFastMode=0\r\nAntialias=1\r\n";
  return o;
}

void BM_LargePictureShown(benchmark::State& state) {
  Fixture* ready = Ready(state);
  if (!ready) return;
  Fixture& fx = *ready;
  ViewerDriver driver(FullHd());
  TViewerMain* main = driver.Main();
  display::HeadlessBackend* display = driver.Display();
  Road memory{"memory"}, platform{"platform"}, file{"file"}, shown{"shown"};
  bool platformShown = false;
  int32_t shownWidth = 0;
  std::string failure;
  int32_t width = 0;  // the picture's, as the library loaded it
  const auto alone = [&](Road& road, const char* where, const std::function<void(TIEBitmap&)>& prepare) {
    width = LoadAlone(fx.file, road, prepare);
    if (width <= 0) failure = std::string("the library did not load the picture into ") + where;
  };
  const auto inViewer = [&] {
    ResetPeakResidentMemory();
    const int presents = display->PresentCount(main->Handle());
    const Clock::time_point t0 = Clock::now();
    main->LoadImage(fx.file.string());
    while (display->PresentCount(main->Handle()) == presents) driver.Pump();
    shown.ms.push_back(Ms(Clock::now() - t0));
    shown.peakMB = std::max(shown.peakMB, double(PeakResidentMemory()) / kMiB);
    TIEBitmap* layer = main->VovidErView1->GetLayer(0)->Bitmap;
    if (!ShownWidth(layer->GetWidth(), width)) failure = "the viewer did not show the picture";
    shownWidth = layer->GetWidth();
    platformShown = layer->Location() == ieTBitmap;
    main->LoadImage(fx.tiny.string());
    driver.Pump();
  };
  // A host that takes back what a virtual machine leaves free for a few
  // seconds makes memory cost far more at its first touch then than memory
  // just freed, and the temporary-file road holds no pixels of its own: it
  // goes first, and a block of the picture's size is touched after it,
  // untimed, so that each road in memory starts where the one before it
  // freed its pixels. Those roads take turns at going first.
  std::vector<std::pair<Road*, std::function<void()>>> roads;
  if (Runs("memory")) roads.emplace_back(&memory, [&] { alone(memory, "memory", [](TIEBitmap&) {}); });
  if (Runs("platform"))
    roads.emplace_back(&platform,
                       [&] { alone(platform, "a platform bitmap", [](TIEBitmap& b) { b.SetLocation(ieTBitmap); }); });
  if (Runs("shown")) roads.emplace_back(&shown, inViewer);
  std::unique_ptr<TVovidErIO> header = TVovidErIO::CreateFromBitmap(nullptr);
  header->ParamsFromFile(fx.file.string());
  const int32_t w = header->Params().Width, h = header->Params().Height;
  size_t first = 0;
  for (auto _ : state) {
    if (Runs("file")) alone(file, "a temporary file", [](TIEBitmap& b) { b.SetMemoryThreshold(1); });
    {
      TIEBitmap touched;
      if (touched.Allocate(w, h, ie24RGB)) touched.Fill(0);
    }
    for (size_t i = 0; i < roads.size() && failure.empty(); ++i) roads[(first + i) % roads.size()].second();
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
    const Road& timed = Runs("shown") ? shown : roads.empty() ? file : *roads.front().first;
    state.SetIterationTime(timed.ms.empty() ? 0 : timed.ms.back() / 1000);
    ++first;
  }
  for (const Road* road : {&memory, &platform, &file, &shown}) {
    state.counters[std::string(road->name) + " ms"] = road->Median();
    state.counters[std::string(road->name) + " peak MB"] = road->peakMB;
  }
  state.counters["median ratio"] = MedianRatio(shown, memory);
  state.counters["platform ratio"] = MedianRatio(platform, memory);
  state.counters["file ratio"] = MedianRatio(file, memory);
  state.counters["platform shown"] = platformShown ? 1 : 0;
  state.counters["shown width"] = shownWidth;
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
