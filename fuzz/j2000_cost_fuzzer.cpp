// What the JPEG 2000 weighing lets through against what OpenJPEG then spends.
// The input is a recipe (j2000_cost_stream.h says its bytes), from which a
// code stream is built whose headers a decoder reads far; any bytes make
// one. Each stream is weighed (iej2000::WeighJ2000); each one let through is
// read by the library's reader as the viewer reads it (ReadJ2000Stream:
// OpenJPEG tile by tile, or whole), and the run aborts, giving both figures,
// where
//  (a) the decoding's thread CPU time passes kTimeMargin times the time of
//      the work weighed, plus the picture's samples (which the weighing lets
//      through free up to its allowance) and a floor;
//  (b) its peak heap passes kMemoryMargin times the memory weighed, plus a
//      floor: counted through the sanitizer's allocation hooks while a
//      thread-local flag says the reading runs; a build without
//      AddressSanitizer (a user's plain build) skips this check;
//  (c) the weighing's own CPU time passes kWeighMargin times a bound in
//      proportion to the stream's bytes plus the work it counted, plus a
//      floor: the weighing must never be the slow part.
// Times are per sample's worth of this build, measured at start on a known
// picture (a sanitizer build runs the library's code several times slower
// than Release; OpenJPEG itself is the system's, uninstrumented). Thread CPU
// time, not wall time: other processes on the machine leave it alone.
#include <sanitizer/common_interface_defs.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "fuzz/j2000_cost_stream.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/formats/j2kweigh.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define J2000_COST_HEAP 1
#endif
#endif
#if !defined(J2000_COST_HEAP) && defined(__SANITIZE_ADDRESS__)
#define J2000_COST_HEAP 1
#endif
#ifdef J2000_COST_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// The decoding may take this many times the time of the work weighed. The
// time a sample's worth is the calibration picture's, whose mix of coding
// passes, wavelet and copying is what the weighing's constants were measured
// on; a stream of other work (high-throughput code-blocks, tag trees of
// thousands of code-blocks, passes over random bytes) runs at another speed
// a sample's worth, and CPU time under a loaded machine (caches shared with
// other processes) varies by up to half again. Four times is past both, and
// an undercount by more than that is one to mend.
constexpr double kTimeMargin = 4.0;
// What any reading costs whatever the stream: the codec, its stream buffer,
// the bitmap and the clock's own grain; in samples' worth, and in seconds.
constexpr int64_t kFloorSamples = int64_t(1) << 16;
constexpr double kFloorSeconds = 0.005;
// The samples the weighing lets through without bytes behind them
// (j2kweigh.cpp's kFreeSamples): their wavelet and copying are not in the
// work it counts, so they are added here.
constexpr int64_t kFreeSamples = int64_t(1) << 26;
// The memory weighed is the picture's samples and bitmap and OpenJPEG's
// set-up; the reader adds its own planes of the picture (a byte or two a
// sample) and a tile's samples on the way out, and the allocator rounds
// blocks up: twice what was weighed, and 16 MB for the codec's fixed buffers.
constexpr double kMemoryMargin = 2.0;
constexpr int64_t kMemoryFloor = int64_t(16) << 20;
// The weighing reads every packet header bit a decoder reads, and OpenJPEG
// does more with each; its time a byte and a sample's worth is measured on
// the calibration picture and on a stream dense in packet headers (the
// slower of the two), and may reach eight times that.
constexpr double kWeighMargin = 8.0;
constexpr double kWeighFloorSeconds = 0.005;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The heap taken on this thread while the flag is up: the net growth and its peak.
thread_local bool tCounting = false;
thread_local int64_t tHeap = 0, tPeak = 0;
#ifdef J2000_COST_HEAP
void OnMalloc(const volatile void*, size_t size) {
  if (!tCounting) return;
  tHeap += int64_t(size);
  tPeak = std::max(tPeak, tHeap);
}
void OnFree(const volatile void* p) {
  if (tCounting && p) tHeap -= int64_t(__sanitizer_get_allocated_size(p));
}
constexpr bool kHeapCounted = true;
#else
constexpr bool kHeapCounted = false;
#endif

struct TRun {
  bool through = false, clean = false;
  double weighSeconds = 0, decodeSeconds = 0;
  int64_t peak = 0, work = 0, memory = 0;
  std::string fault;
};

TRun Run(const std::vector<uint8_t>& bytes) {
  TRun run;
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  {
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    const double t0 = CpuSeconds();
    const iej2000::TJ2000Weighed w = iej2000::WeighJ2000(stream, 0, progress);
    run.weighSeconds = CpuSeconds() - t0;
    run.fault = w.fault;
    run.through = w.fault.empty() && !w.stopped;
    run.work = w.work;
    run.memory = w.memory;
  }
  if (!run.through) return run;
  stream.SetPosition(0);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  TIEBitmap bitmap;
  TIOParamsVals params;
  tHeap = tPeak = 0;
  tCounting = true;
  const double t0 = CpuSeconds();
  ReadJ2000Stream(stream, bitmap, params, false, progress);
  // The reader weighs the stream again before OpenJPEG starts.
  run.decodeSeconds = std::max(CpuSeconds() - t0 - run.weighSeconds, 0.0);
  tCounting = false;
  run.peak = tPeak;
  run.clean = !aborting;
  if (!run.clean) run.fault = progress.AbortMessage();
  return run;
}

struct TCalibration {
  double perSample = 0;  // seconds a sample's worth, decoding
  double weighUnit = 0;  // seconds a byte or sample's worth, weighing
} gCal;

struct TCounts {
  int64_t built = 0, through = 0, clean = 0;
  double worstTime = 0, worstMemory = 0, worstWeigh = 0;
} gCounts;

void Report() {
  std::fprintf(stderr,
               "j2000_cost: %lld streams built, %lld let through and decoded, %lld without error; highest share of "
               "the bound: time %.3f, memory %.3f, weighing %.3f\n",
               (long long)gCounts.built, (long long)gCounts.through, (long long)gCounts.clean, gCounts.worstTime,
               gCounts.worstMemory, gCounts.worstWeigh);
}

// A picture of 256 x 256 in three components, a ramp with noise, coded
// without loss by the library's writer: the coding passes of a photograph.
std::vector<uint8_t> CalibrationPicture() {
  TIEBitmap bitmap;
  bitmap.Allocate(256, 256, ie24RGB);
  uint32_t noise = 12345;
  for (int32_t y = 0; y < 256; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < 3 * 256; ++x) {
      noise = noise * 1103515245u + 12345u;
      row[x] = uint8_t((x / 3 + y) / 2 + (noise >> 27));
    }
  }
  TMemoryStream out;
  TIOParamsVals params;
  params.J2000Rate = 1.0;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteJ2000Stream(out, bitmap, params, 1, progress);
  const auto* b = static_cast<const uint8_t*>(out.Memory());
  return std::vector<uint8_t>(b, b + out.Size());
}

// A recipe dense in packet headers: one component of 256 x 256 in code-blocks
// of 4 x 4, each included in each of 16 layers with a pass of no byte.
std::vector<uint8_t> DenseRecipe() {
  std::vector<uint8_t> r(48, 0);
  r[6] = 0, r[7] = 255, r[8] = 0, r[9] = 255;  // 256 x 256
  r[12] = r[13] = r[14] = r[15] = 0xFF;        // one tile
  r[19] = 15;                                  // 16 layers
  r[26] = 0x40;                                // two guard bits, no quantisation
  r[27] = 9;
  r[35] = 255;  // every code-block in every layer
  r[40] = 3;    // a budget of 128 KB
  return r;
}

void Calibrate() {
  const std::vector<uint8_t> picture = CalibrationPicture();
  const j2000cost::TBuilt dense = j2000cost::BuildStream(DenseRecipe().data(), DenseRecipe().size());
  double decode = 1e9, weighPicture = 1e9, weighDense = 1e9;
  TRun a, b;
  for (int i = 0; i < 5; ++i) {
    a = Run(picture);
    b = Run(dense.bytes);
    decode = std::min(decode, a.decodeSeconds);
    weighPicture = std::min(weighPicture, a.weighSeconds);
    weighDense = std::min(weighDense, b.weighSeconds);
  }
  if (!a.through || !a.clean || !b.through) {
    std::fprintf(stderr, "j2000_cost: the calibration streams do not decode (%s / %s)\n", a.fault.c_str(),
                 b.fault.c_str());
    std::abort();
  }
  const int64_t samples = 256 * 256 * 3 + 256 * 256;
  gCal.perSample = decode / double(samples + a.work);
  gCal.weighUnit = std::max(weighPicture / double(int64_t(picture.size()) + a.work),
                            weighDense / double(int64_t(dense.bytes.size()) + b.work));
  std::fprintf(stderr,
               "j2000_cost: calibration: a 256x256 RGB picture of %zu bytes decoded in %.2f ms (its work %lld "
               "samples' worth, %lld samples and pixels): %.1f ns a sample's worth; weighed in %.3f ms; a stream "
               "of %zu bytes of packet headers (work %lld) weighed in %.3f ms: %.2f ns a byte or sample's worth; "
               "heap %s\n",
               picture.size(), decode * 1e3, (long long)a.work, (long long)samples, gCal.perSample * 1e9,
               weighPicture * 1e3, dense.bytes.size(), (long long)b.work, weighDense * 1e3, gCal.weighUnit * 1e9,
               kHeapCounted ? "counted" : "not counted (no AddressSanitizer): the memory check is skipped");
}

std::string Ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
#ifdef J2000_COST_HEAP
  __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
#endif
  Calibrate();
  std::atexit(&Report);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const double b0 = CpuSeconds();
  const j2000cost::TBuilt built = j2000cost::BuildStream(data, size);
  const double b1 = CpuSeconds();
  ++gCounts.built;
  const TRun run = Run(built.bytes);
  if (std::getenv("J2000_COST_VERBOSE"))
    std::fprintf(stderr, "build %.1f ms, weigh %.1f ms, decode %.1f ms, %zu bytes, %s; %s\n", (b1 - b0) * 1e3,
                 run.weighSeconds * 1e3, run.decodeSeconds * 1e3, built.bytes.size(), built.shape.c_str(),
                 run.fault.c_str());

  // Every check is made before any fails, so that a finding's report gives all the figures.
  std::string failed;
  const double weighBound =
      kWeighFloorSeconds + kWeighMargin * gCal.weighUnit * double(int64_t(built.bytes.size()) + run.work);
  gCounts.worstWeigh = std::max(gCounts.worstWeigh, run.weighSeconds / weighBound);
  if (run.weighSeconds > weighBound)
    failed += "\n  the weighing is the slow part: " + Ms(run.weighSeconds) + " of CPU; bound " + Ms(weighBound) +
              " for " + std::to_string(built.bytes.size()) + " bytes and work " + std::to_string(run.work) + " (" +
              std::to_string(gCal.weighUnit * 1e9) + " ns each, x" + std::to_string(kWeighMargin) + ")";
  if (run.through) {
    ++gCounts.through;
    if (run.clean) ++gCounts.clean;
    const int64_t free = std::min(built.samples, kFreeSamples) + built.pixels;
    const double timeBound =
        kFloorSeconds + gCal.perSample * (double(kFloorSamples) + kTimeMargin * double(run.work + free));
    gCounts.worstTime = std::max(gCounts.worstTime, run.decodeSeconds / timeBound);
    if (run.decodeSeconds > timeBound)
      failed += "\n  OpenJPEG spent more time than the weighing counted: " + Ms(run.decodeSeconds) + " of CPU; bound " +
                Ms(timeBound) + " for work " + std::to_string(run.work) + " and " + std::to_string(free) +
                " samples and pixels let through free (" + std::to_string(gCal.perSample * 1e9) +
                " ns a sample's worth, x" + std::to_string(kTimeMargin) + ")";
    const double memoryBound = double(kMemoryFloor) + kMemoryMargin * double(run.memory);
    if (kHeapCounted) gCounts.worstMemory = std::max(gCounts.worstMemory, double(run.peak) / memoryBound);
    if (kHeapCounted && double(run.peak) > memoryBound)
      failed += "\n  OpenJPEG held more memory than the weighing expected: peak heap " + std::to_string(run.peak) +
                " bytes; bound " + std::to_string(int64_t(memoryBound)) + " for memory " + std::to_string(run.memory) +
                " (x" + std::to_string(kMemoryMargin) + " + " + std::to_string(kMemoryFloor) + ")";
  }
  if (!failed.empty()) {
    std::fprintf(stderr, "j2000_cost: a cost past the weighing%s\n  stream: %zu bytes%s, %s\n  reader: %s\n",
                 failed.c_str(), built.bytes.size(), built.jp2 ? " (JP2)" : "", built.shape.c_str(),
                 !run.through ? ("refused: " + run.fault).c_str()
                 : run.clean  ? "decoded"
                              : run.fault.c_str());
    std::abort();
  }
  if ((gCounts.built & (gCounts.built - 1)) == 0 && gCounts.built >= 1024) Report();
  return 0;
}
