// The JPEG tiles of a camera raw file, weighed before LibRaw decodes them.
// BM_RawLossyDng/width: a DNG whose one tile is the bench picture (2048 x
// 2048 or 6000 x 4000) coded progressively by our JPEG writer at quality 90.
// Each iteration loads it through ReadCameraRawStream (the reported time),
// weighs the tile alone as the reader does before LibRaw decodes it
// ("weigh_ms"; "weigh_pct" is the weighing's median over the load's, in
// percent), and loads the same DNG with 2,647 more scans of end-of-band runs
// in its tile, which the reader refuses ("refusal_ms"). Times are the calling
// thread's processor time (benchtime.h), which other work on a shared
// machine sways less than elapsed time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "bench/benchpicture.h"
#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieraw.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"
#include "imaging/vector/iestartup.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/dngtest.h"
#include "tests/support/jpeg_eob_scans.h"

namespace {

struct TRawFiles {
  std::string Tile, Ordinary, ManyScans;
};

TRawFiles MakeFiles(int32_t w, int32_t h) {
  // The raw reader takes EXIF through the library's TIFF bridge: started as the program does.
  static const bool started = [] {
    IEStartLibrary();
    return true;
  }();
  (void)started;
  const auto picture = MakeBenchPicture(w, h);
  TIOParamsVals params;
  params.JpegQuality = 90;
  params.JpegProgressive = true;
  TMemoryStream out;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  WriteJpegStream(out, *picture, params, progress);
  TRawFiles f;
  f.Tile.assign(static_cast<const char*>(out.Memory()), size_t(out.Size()));
  f.Ordinary = dngtest::LossyDng(w, h, w, h, {f.Tile});
  f.ManyScans = dngtest::LossyDng(w, h, w, h, {testsupport::WithEobScans(f.Tile, 2647)});
  return f;
}

// The tile and both DNGs of a width: 2048 x 2048 or 6000 x 4000.
const TRawFiles& Files(int64_t width) {
  static const std::array<TRawFiles, 2> files = {MakeFiles(2048, 2048), MakeFiles(6000, 4000)};
  return files[width == 2048 ? 0 : 1];
}

// One load of bytes through the reader: its processor time, and whether it was refused.
double Load(const std::string& bytes, bool& refused) {
  TIEMemStream stream(bytes.data(), int64_t(bytes.size()));
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  const double t0 = ThreadCpuMs();
  ReadCameraRawStream(stream, bitmap, params, false, progress);
  const double took = ThreadCpuMs() - t0;
  refused = aborting.load();
  benchmark::DoNotOptimize(bitmap.GetScanline(0));
  return took;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// What the reader does to a tile before LibRaw decodes it: the frame by the
// JPEG reader's header pass, then the weighing of its scans. True when both
// let it through.
bool WeighTile(const std::string& tile) {
  TIEMemStream stream(tile.data(), int64_t(tile.size()));
  TIEBitmap none;
  TIOParamsVals frame;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  TJpegReadOptions header;
  header.HeaderOnly = true;
  header.LoadMetadata = false;
  header.ReadICC = false;
  ReadJpegStream(stream, none, frame, progress, header);
  stream.SetPosition(0);
  std::string reason;
  return !aborting.load() && JpegWeighStream(stream, int64_t(tile.size()), reason);
}

// Each iteration: the ordinary DNG's load (the reported time), its tile's
// weighing alone, and the many-scan DNG's refusal.
void BM_RawLossyDng(benchmark::State& state) {
  const TRawFiles& f = Files(state.range(0));
  std::vector<double> loads, weighs, refusals;
  for (auto _ : state) {
    bool refused = false;
    loads.push_back(Load(f.Ordinary, refused));
    if (refused) {
      state.SkipWithError("the ordinary DNG was refused");
      return;
    }
    const double t0 = ThreadCpuMs();
    const bool paid = WeighTile(f.Tile);
    weighs.push_back(ThreadCpuMs() - t0);
    refusals.push_back(Load(f.ManyScans, refused));
    if (!paid || !refused) {
      state.SkipWithError(paid ? "the many scans were not refused" : "the ordinary tile was refused by its weighing");
      return;
    }
    state.SetIterationTime(loads.back() / 1000);
  }
  state.counters["weigh_ms"] = Median(weighs);
  state.counters["weigh_pct"] = 100 * Median(weighs) / Median(loads);
  state.counters["refusal_ms"] = Median(refusals);
  state.counters["KB"] = double(f.Ordinary.size()) / 1000;
  state.counters["refused_KB"] = double(f.ManyScans.size()) / 1000;
}

}  // namespace

BENCHMARK(BM_RawLossyDng)
    ->ArgName("width")
    ->Arg(2048)
    ->Arg(6000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
