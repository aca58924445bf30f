// Opening a stereo pair in the viewer, against one plain JPEG decode.
//
// The viewer runs as the program does (the viewer driver's start-up, on the
// headless display). The fixture, made once: a 10-megapixel MPO pair of
// 3648 x 2736 pictures, synthetic but photograph-like (gradients, shapes,
// texture and noise, so that entropy decoding costs what it costs on camera
// files), encoded by libjpeg-turbo at quality 92 with 4:2:0 sampling, with an
// MP index and a Fujifilm parallax, in a folder on a local disk so that the
// left picture decodes on the worker.
//
// Each iteration times LoadImage of the pair up to the first present of the
// main window (the view then shows the stereo picture), and, in the same
// run, one decode of picture 1 by libjpeg-turbo at full size with the
// library's defaults.
//   open ms      LoadImage to the first present (also the iteration time)
//   decode ms    the plain decode
//   ratio        open / decode
//   median ratio the median of the iterations' own open / decode: a shared
//                machine slows a run now and then for tens of milliseconds,
//                which lands in a mean and more often on two decodes than on one
//   peak RSS MB  the most memory resident during the iterations
// Arguments: fast mode (0/1), antialias (0/1), screen width and height; the
// view mode is Dubois. The variant "defaults" starts without a settings file,
// so the viewer runs with its own defaults (fast mode, antialias, colour
// anaglyph).
//
// The whole-process variant starts the program (viewer_first_present: the
// program's start-up with the file on its command line, on a headless screen,
// telling its first present and ending there) and, in the same run, one
// `djpeg` of the left picture to /dev/null, both as processes:
//   process ms   program start to first present (not to its exit)
//   djpeg ms     djpeg start to exit
//   ratio        process / djpeg
//   median ratio the median of the iterations' own process / djpeg
//
// BM_StepPairs steps through a folder of 300 real camera pairs (the stereo
// pairs of ../shared/testdata/real in turn: a Panasonic GX8 pair of 1824 x
// 1368 pictures and two Nintendo 3DS pairs of 640 x 480), as a user does with
// the Right key, each step to the window's next present, fast mode and
// antialias on; it skips when that folder is absent. Each iteration starts at
// the folder's first pair (not timed) and takes 299 steps:
//   step ms      the median step (Right to present)
//   steps ms     the 299 steps together (also the iteration time)
//   cpu ms       the process's processor time (all threads) over the steps,
//                which other work on a shared machine sways far less
//
// BM_StartOnEmptyFolder starts the program itself (duplexion, headless, its
// own defaults) without an argument from a folder that holds nothing but a
// copy of it, so that it opens on a folder without pictures (a folder named
// on the command line that holds none is reported in a message box first),
// and ends it as soon as its main window is shown and it has told so
// (DUPLEXION_READY_FD); the processor time it spent, all threads, user and
// system, as the kernel accounts it for the ended process:
//   cpu ms       user + system, mean; "median cpu ms" the median
//   user ms, sys ms
//   ready ms     start to the ready signal
#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/DUtil.h"
#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "platform/shell/shell.h"
#include "tests/app/mpo_builder.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 3648;
constexpr int32_t kHeight = 2736;
constexpr int kQuality = 92;
// Thousandths of a percent of the width: -1.5 %, a shift of 55 pixels.
constexpr int32_t kParallax = -1500;

// ---- the fixture ----

// A small fast generator for the noise (xorshift32).
struct Noise {
  uint32_t s;
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  // Roughly bell-shaped, -24 .. 24.
  int Value() {
    const uint32_t r = Next();
    return int(r & 15) + int((r >> 4) & 15) + int((r >> 8) & 15) - 22;
  }
};

// One picture as RGB rows: a sky-to-ground gradient, soft large shapes, a
// fine texture that varies across the picture, and noise. The right picture
// is the same scene seen `shift` pixels further, with noise of its own.
std::vector<uint8_t> Scene(int32_t shift, uint32_t seed) {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  Noise noise{seed};
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = rgb.data() + size_t(y) * kWidth * 3;
    const double fy = double(y) / kHeight;
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t sx = x + shift;
      const double fx = double(sx) / kWidth;
      // Large shapes: slow waves and a bright disc.
      const double dx = fx - 0.62, dy = fy - 0.38;
      const double disc = dx * dx + dy * dy < 0.02 ? 60 : 0;
      const double wave = 30 * std::sin(fx * 9.1 + fy * 3.3) + 20 * std::cos(fy * 12.7 - fx * 4.1);
      // Texture: a pattern whose scale changes over the picture (foliage, fabric).
      const int tex = int(((sx * 7 + y * 13) ^ (sx * y / 97)) & 31) - 16;
      const double base = fy < 0.45 ? 200 - 120 * fy : 90 + 60 * (fy - 0.45);
      const auto clamp = [](double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
      row[x * 3 + 0] = clamp(base * (fy < 0.45 ? 0.7 : 1.1) + wave + disc + tex + noise.Value());
      row[x * 3 + 1] = clamp(base * 0.9 + wave * 0.8 + disc + tex * 0.8 + noise.Value());
      row[x * 3 + 2] = clamp(base * (fy < 0.45 ? 1.25 : 0.6) - wave * 0.5 + disc * 0.5 + tex * 0.6 + noise.Value());
    }
  }
  return rgb;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  err->mgr.format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// The picture as a baseline JPEG (quality 92, 4:2:0) without its start marker
// and without a JFIF segment: the MPO builder puts its own segments in front.
std::string EncodeBody(const std::vector<uint8_t>& rgb) {
  jpeg_compress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    throw std::runtime_error(err.message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  cinfo.write_JFIF_header = FALSE;
  // 4:2:0: luma at full size, both chroma planes halved each way.
  cinfo.comp_info[0].h_samp_factor = 2;
  cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + size_t(cinfo.next_scanline) * kWidth * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string body(reinterpret_cast<const char*>(out) + 2, outSize - 2);
  std::free(out);
  return body;
}

// The pair's file, made on first use in a folder on a local disk (the
// system's temporary folder, unless it is a RAM disk: then the working folder).
struct Fixture {
  fs::path dir, file, left;
  std::string bytes;
  std::string error;

  Fixture() {
    fs::path base = fs::temp_directory_path();
    if (GetDriveTypeOfPath(base.string()) != DRIVE_FIXED) base = fs::current_path();
    dir = base / ("duplexion-viewer-open-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    file = dir / "pair.mpo";
    if (GetDriveTypeOfPath(file.parent_path().string()) != DRIVE_FIXED) {
      error = "no local-disk folder for the fixture: the left picture would not decode on the worker";
      return;
    }
    mpob::MpoLayout layout = mpob::FujiPair(kParallax, kParallax);
    layout.pictures[0].body = EncodeBody(Scene(0, 0x9E3779B9u));
    layout.pictures[1].body = EncodeBody(Scene(-kWidth * kParallax / 100000, 0x85EBCA6Bu));
    bytes = mpob::BuildMpo(layout);
    // The left picture alone, as djpeg reads it: its stream with a start marker.
    left = dir / "left.jpg";
    if (!Write(file, bytes) || !Write(left, "\xFF\xD8" + layout.pictures[0].body)) error = "cannot write the fixture";
  }
  static bool Write(const fs::path& path, const std::string& data) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    const bool ok = f && std::fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && std::fclose(f) != 0) return false;
    return ok;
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

// One decode of the file's first picture, at full size, with the library's
// defaults (islow transform, fancy upsampling, RGB out); returns the rows'
// checksum so that nothing is left out.
uint32_t PlainDecode(const std::string& bytes, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw std::runtime_error(err.message);
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
  pixels.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return uint32_t(pixels[pixels.size() / 2]) + pixels.back();
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(half), values.end());
  if (values.size() % 2 != 0) return values[half];
  return (values[half] + *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(half))) / 2;
}

// The settings file of a variant: fast mode and antialias as given, Dubois.
std::string Settings(bool fast, bool antialias) {
  return std::string("[Default]\r\nFastMode=") + (fast ? "1" : "0") + "\r\nAntialias=" + (antialias ? "1" : "0") +
         "\r\nViewMode=40\r\n";
}

void OpenToFirstPaint(benchmark::State& state, win::SIZE screen, std::optional<std::string> settings) {
  Fixture& fx = TheFixture();
  if (!fx.error.empty()) {
    state.SkipWithError(fx.error.c_str());
    return;
  }
  ViewerDriverOptions o;
  o.screen = screen;
  o.settings = std::move(settings);
  ViewerDriver driver(std::move(o));
  TViewerMain* main = driver.Main();
  display::HeadlessBackend* display = driver.Display();
  std::vector<uint8_t> pixels;
  double openMs = 0, decodeMs = 0;
  std::vector<double> ratios;
  ResetPeakResidentMemory();
  for (auto _ : state) {
    const int presents = display->PresentCount(main->Handle());
    const Clock::time_point t0 = Clock::now();
    main->LoadImage(fx.file.string());
    while (display->PresentCount(main->Handle()) == presents) driver.Pump();
    const Clock::duration open = Clock::now() - t0;

    const Clock::time_point t1 = Clock::now();
    benchmark::DoNotOptimize(PlainDecode(fx.bytes, pixels));
    const Clock::duration decode = Clock::now() - t1;

    state.SetIterationTime(std::chrono::duration<double>(open).count());
    openMs += Ms(open);
    decodeMs += Ms(decode);
    ratios.push_back(Ms(open) / Ms(decode));
  }
  const double peak = double(PeakResidentMemory());
  // What was shown must be the pair: two pictures and the edge strips.
  if (main->VovidErView1->GetLayerCount() != 4) state.SkipWithError("the pair did not load as four layers");
  const double n = double(state.iterations());
  state.counters["open ms"] = openMs / n;
  state.counters["decode ms"] = decodeMs / n;
  state.counters["ratio"] = decodeMs > 0 ? openMs / decodeMs : 0;
  state.counters["median ratio"] = Median(ratios);
  state.counters["peak RSS MB"] = peak / (1024.0 * 1024.0);
  driver.Close();
}

void BM_OpenToFirstPaint(benchmark::State& state) {
  OpenToFirstPaint(state, win::SIZE{int32_t(state.range(2)), int32_t(state.range(3))},
                   Settings(state.range(0) != 0, state.range(1) != 0));
}

void BM_OpenToFirstPaintWithDefaults(benchmark::State& state) {
  OpenToFirstPaint(state, win::SIZE{int32_t(state.range(0)), int32_t(state.range(1))}, std::nullopt);
}

// ---- stepping through a folder of pairs ----

constexpr int kSteppedPairs = 300;

// The process's processor time, all threads (the left picture decodes on a
// worker), in milliseconds.
double ProcessCpuMs() { return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC; }

void BM_StepPairs(benchmark::State& state) {
  const fs::path shared = testsupport::SharedDataDir();
  if (shared.empty()) {
    state.SkipWithError("../shared/testdata is absent: no real pairs to step through");
    return;
  }
  const testsupport::TempDir folder;
  const char* const pairs[] = {"Panasonic-DMC-GX8.mpo", "frozenpond.mpo", "sugarshack.mpo"};
  for (int i = 0; i < kSteppedPairs; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "pair-%03d.mpo", i);
    const fs::path from = shared / "real" / pairs[i % 3], to = folder / name;
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec) fs::copy_file(from, to, ec);
    if (ec) {
      state.SkipWithError("cannot fill the folder of pairs");
      return;
    }
  }
  ViewerDriverOptions o;
  o.screen = {1920, 1080};
  o.settings = Settings(true, true);
  o.args = {(folder / "pair-000.mpo").string()};
  ViewerDriver driver(std::move(o));
  TViewerMain* main = driver.Main();
  display::HeadlessBackend* display = driver.Display();
  std::vector<double> steps, totals, cpus;
  for (auto _ : state) {
    driver.Key(win::VK_HOME);
    const double cpu0 = ProcessCpuMs();
    const Clock::time_point t0 = Clock::now();
    for (int i = 1; i < kSteppedPairs; ++i) {
      const int presents = display->PresentCount(main->Handle());
      const Clock::time_point s0 = Clock::now();
      driver.Key(win::VK_RIGHT);
      if (display->PresentCount(main->Handle()) == presents) {
        state.SkipWithError("a step did not show its pair");
        return;
      }
      steps.push_back(Ms(Clock::now() - s0));
    }
    const Clock::duration total = Clock::now() - t0;
    cpus.push_back(ProcessCpuMs() - cpu0);
    totals.push_back(Ms(total));
    state.SetIterationTime(std::chrono::duration<double>(total).count());
    if (main->VovidErView1->GetLayerCount() < 2) {
      state.SkipWithError("the last step did not show a pair");
      return;
    }
  }
  state.counters["step ms"] = Median(steps);
  state.counters["steps ms"] = Median(totals);
  state.counters["cpu ms"] = Median(cpus);
  driver.Close();
}

// ---- whole processes ----

// Runs a program to its end; the time from its start to its end, or to the
// moment it told it was ready (untilReady), or nothing when it failed, ran
// past a minute or never told.
std::optional<Clock::duration> RunProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                          bool untilReady = false) {
  const Clock::time_point t0 = Clock::now();
  Clock::time_point ready{};
  if (RunProgramAndWait(args, env, 60000, untilReady ? &ready : nullptr) != 0) return std::nullopt;
  if (!untilReady) return Clock::now() - t0;
  if (ready == Clock::time_point{}) return std::nullopt;
  return ready - t0;
}

// The environment of the program's runs: this one's, with a private home
// holding the settings file (none for the viewer's defaults).
struct ChildEnvironment {
  fs::path home;
  std::vector<std::string> vars;

  ChildEnvironment(const fs::path& base, const std::optional<std::string>& settings) {
    home = base / ("home-" + std::to_string(Clock::now().time_since_epoch().count()));
    const fs::path config = home / ".config";
    fs::create_directories(config / "Tallowmere Duplexion");
    if (settings) Fixture::Write(config / "Tallowmere Duplexion" / "DuplexionConfig.ini", *settings);
    for (const std::string& v : ProcessEnvironment()) {
      if (v.starts_with("HOME=") || v.starts_with("XDG_CONFIG_HOME=") || v.starts_with("XDG_DATA_HOME=")) continue;
      vars.push_back(v);
    }
    vars.push_back("HOME=" + home.string());
    vars.push_back("XDG_CONFIG_HOME=" + config.string());
    vars.push_back("XDG_DATA_HOME=" + (home / ".local" / "share").string());
  }
  ~ChildEnvironment() {
    std::error_code ec;
    fs::remove_all(home, ec);
  }
};

void ProcessToFirstPresent(benchmark::State& state, win::SIZE screen, const std::optional<std::string>& settings) {
  Fixture& fx = TheFixture();
  if (!fx.error.empty()) {
    state.SkipWithError(fx.error.c_str());
    return;
  }
  ChildEnvironment env(fx.dir, settings);
  const std::vector<std::string> viewer{DUPLEXION_FIRST_PRESENT, std::to_string(screen.cx), std::to_string(screen.cy),
                                        fx.file.string()};
  const std::vector<std::string> djpeg{"djpeg", "-outfile", "/dev/null", fx.left.string()};
  double processMs = 0, djpegMs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    const std::optional<Clock::duration> run = RunProcess(viewer, env.vars, true);
    if (!run) {
      state.SkipWithError("the viewer did not reach its first present");
      return;
    }
    const std::optional<Clock::duration> plain = RunProcess(djpeg, env.vars);
    if (!plain) {
      state.SkipWithError("djpeg did not run (libjpeg-turbo-progs, installed by scripts/setup)");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(*run).count());
    processMs += Ms(*run);
    djpegMs += Ms(*plain);
    ratios.push_back(Ms(*run) / Ms(*plain));
  }
  const double n = double(state.iterations());
  state.counters["process ms"] = processMs / n;
  state.counters["djpeg ms"] = djpegMs / n;
  state.counters["ratio"] = djpegMs > 0 ? processMs / djpegMs : 0;
  state.counters["median ratio"] = Median(ratios);
}

void BM_ProcessToFirstPresent(benchmark::State& state) {
  ProcessToFirstPresent(state, win::SIZE{int32_t(state.range(2)), int32_t(state.range(3))},
                        Settings(state.range(0) != 0, state.range(1) != 0));
}

void BM_ProcessToFirstPresentWithDefaults(benchmark::State& state) {
  ProcessToFirstPresent(state, win::SIZE{int32_t(state.range(0)), int32_t(state.range(1))}, std::nullopt);
}

// ---- start-up on an empty folder ----
#ifdef DUPLEXION_PROGRAM

void BM_StartOnEmptyFolder(benchmark::State& state) {
  fs::path base = fs::temp_directory_path() /
                  ("duplexion-empty-start-" + std::to_string(Clock::now().time_since_epoch().count()));
  const fs::path empty = base / "empty";
  fs::create_directories(empty);
  const fs::path program = empty / fs::path(DUPLEXION_PROGRAM).filename();
  std::error_code copied;
  fs::copy_file(DUPLEXION_PROGRAM, program, copied);
  std::vector<std::string> vars;
  if (copied) {
    state.SkipWithError("cannot copy the program into an empty folder");
  } else {
    ChildEnvironment env(base, std::nullopt);
    vars = env.vars;
    vars.push_back("DUPLEXION_DISPLAY=headless");
    double user = 0, sys = 0, readyMs = 0;
    std::vector<double> cpu;
    for (auto _ : state) {
      const std::optional<TProgramStartCost> run = RunProgramUntilReady({program.string()}, vars, 60000);
      if (!run) {
        state.SkipWithError("the program did not tell that it was shown");
        break;
      }
      state.SetIterationTime((run->UserMs + run->SystemMs) / 1000.0);
      user += run->UserMs;
      sys += run->SystemMs;
      readyMs += run->ReadyMs;
      cpu.push_back(run->UserMs + run->SystemMs);
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["cpu ms"] = (user + sys) / n;
    state.counters["median cpu ms"] = Median(cpu);
    state.counters["user ms"] = user / n;
    state.counters["sys ms"] = sys / n;
    state.counters["ready ms"] = readyMs / n;
  }
  std::error_code ec;
  fs::remove_all(base, ec);
}
BENCHMARK(BM_StartOnEmptyFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

BENCHMARK(BM_OpenToFirstPaint)
    ->ArgNames({"fast", "antialias", "w", "h"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1920}, {1080}})
    ->Args({1, 1, 1280, 720})
    ->Args({1, 0, 1280, 720})
    ->Args({0, 1, 1280, 720})
    ->Args({0, 0, 1280, 720})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK(BM_OpenToFirstPaintWithDefaults)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK(BM_StepPairs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK(BM_ProcessToFirstPresent)
    ->ArgNames({"fast", "antialias", "w", "h"})
    ->Args({0, 0, 1920, 1080})
    ->Args({1, 1, 1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

BENCHMARK(BM_ProcessToFirstPresentWithDefaults)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
