// The stereo combiner over a 3648 x 2736 pair (a 10-megapixel camera's
// pictures): the Dubois anaglyph (floating point) and the gray anaglyph
// (integer), drawn by RenderToTIEBitmap, each against a memcpy of the same
// bytes in the same iteration; and every stereo
// operation over the same rows by workers of a TIEThreadPool, one band each,
// against a memcpy of the same bytes by the same bands in the same iteration
// (counters "blend ms", "memcpy ms" and their "ratio"; target: at most 3),
// both destinations rewritten from the left picture before each timed pass;
// "cpu ratio" is the same ratio of processor time, which other work on a
// shared machine sways far less.
// MB/s counts the bytes of one picture per pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/ierender.h"
#include "imaging/core/iethreadpool.h"

namespace {

constexpr int32_t kWidth = 3648;
constexpr int32_t kHeight = 2736;
constexpr double kPictureBytes = double(kWidth) * kHeight * 3;

// A photo-like picture: gradients with texture; the right one a shifted copy.
std::unique_ptr<TIEBitmap> Picture(int32_t shift) {
  auto b = TIEBitmap::CreateSized(kWidth, kHeight, ie24RGB);
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<TRGB*>(b->GetScanline(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      const int32_t sx = x + shift;
      row[x] =
          TRGB{uint8_t(sx * 255 / (kWidth + 64)), uint8_t((sx + y) / 28 + (sx * y) % 7), uint8_t(y * 255 / kHeight)};
    }
  }
  return b;
}
TIEBitmap& Left() {
  static const std::unique_ptr<TIEBitmap> b = Picture(0);
  return *b;
}
TIEBitmap& Right() {
  static const std::unique_ptr<TIEBitmap> b = Picture(40);
  return *b;
}

void Rate(benchmark::State& state) {
  state.counters["MB/s"] = benchmark::Counter(kPictureBytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Each pass draws onto the left picture just copied back (untimed), and is
// paired in the same iteration with a memcpy of the right picture's bytes
// over such a copy: "render ms", "memcpy ms" and their "ratio". The render
// draws in bands on as many workers as the process may run on, the memcpy on
// one thread: pin the program to one core for a like-for-like ratio.
void BM_RenderStereo(benchmark::State& state) {
  const auto op = uint8_t(state.range(0));
  auto dest = TIEBitmap::CreateCopy(&Left());
  auto copy = TIEBitmap::CreateCopy(&Left());
  const size_t rowBytes = size_t(kWidth) * 3;
  // Every buffer here is one block, rows a row length apart (bottom-up or not).
  const auto whole = [](TIEBitmap& b) {
    return static_cast<uint8_t*>(b.GetScanline(0)) < static_cast<uint8_t*>(b.GetScanline(kHeight - 1))
               ? static_cast<uint8_t*>(b.GetScanline(0))
               : static_cast<uint8_t*>(b.GetScanline(kHeight - 1));
  };
  const size_t bytes = size_t(Left().GetRowLen()) * kHeight;
  if (size_t(Left().GetRowLen()) != rowBytes) {
    state.SkipWithError("rows are padded: the memcpy would not copy the same bytes");
    return;
  }
  double renderMs = 0, copyMs = 0;
  for (auto _ : state) {
    std::memcpy(whole(*dest), whole(Left()), bytes);
    auto t0 = std::chrono::steady_clock::now();
    Right().RenderToTIEBitmap(*dest, nullptr, nullptr, nullptr, nullptr, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight,
                              false, false, 255, rfNone, true, op);
    const auto rendered = std::chrono::steady_clock::now() - t0;
    benchmark::DoNotOptimize(dest->GetScanline(0));
    std::memcpy(whole(*copy), whole(Left()), bytes);
    t0 = std::chrono::steady_clock::now();
    std::memcpy(whole(*copy), whole(Right()), bytes);
    const auto copied = std::chrono::steady_clock::now() - t0;
    benchmark::DoNotOptimize(copy->GetScanline(0));
    benchmark::ClobberMemory();
    renderMs += std::chrono::duration<double, std::milli>(rendered).count();
    copyMs += std::chrono::duration<double, std::milli>(copied).count();
    state.SetIterationTime(std::chrono::duration<double>(rendered).count());
  }
  const auto n = double(state.iterations());
  state.counters["render ms"] = renderMs / n;
  state.counters["memcpy ms"] = copyMs / n;
  state.counters["ratio"] = copyMs > 0 ? renderMs / copyMs : 0;
  Rate(state);
}

// One band of rows: the combination, or a copy of the layer's rows when op
// is kCopyRows.
constexpr int kCopyRows = -1;
class TBlendBand : public TThread {
 public:
  TBlendBand(const std::vector<uint8_t*>* layer, const std::vector<uint8_t*>* dest, int32_t first, int32_t count,
             int op)
      : TThread(true), layer_(layer), dest_(dest), first_(first), count_(count), op_(op) {}

 protected:
  void Execute() override {
    for (int32_t y = first_; y < first_ + count_; ++y) {
      if (op_ == kCopyRows)
        std::memcpy((*dest_)[size_t(y)], (*layer_)[size_t(y)], size_t(kWidth) * 3);
      else
        IEBlendRow((*layer_)[size_t(y)], (*dest_)[size_t(y)], kWidth, uint8_t(op_), y);
    }
  }

 private:
  const std::vector<uint8_t*>* layer_;
  const std::vector<uint8_t*>* dest_;
  int32_t first_, count_;
  int op_;
};

// Wall time and the process's processor time of one pass, in ms. On a
// shared machine the wall time also holds the waits for a core that other
// work holds; the processor time holds only what the bands ran.
struct TPassTime {
  double wall = 0, cpu = 0;
  TPassTime& operator+=(const TPassTime& o) {
    wall += o.wall;
    cpu += o.cpu;
    return *this;
  }
};

TPassTime RunBands(const std::vector<uint8_t*>& layer, const std::vector<uint8_t*>& dest, int32_t threads, int op) {
  const auto start = std::chrono::steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  TIEThreadPool pool;
  const int32_t each = kHeight / threads;
  for (int32_t k = 0; k < threads; ++k)
    pool.Add(TThread::Create<TBlendBand>(&layer, &dest, k * each, k == threads - 1 ? kHeight - k * each : each, op));
  pool.WaitAll();
  return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC};
}

// Each timed pass starts from the same state on both sides: its destination
// just rewritten from the left picture by the same bands, untimed. So the
// combination always meets the left picture itself (not its own result of
// the last pass, which would drift towards other values and other rounding
// edges), and the memcpy's destination is as freshly written, and as much
// in the caches, as the combination's.
void BM_BlendWithPool(benchmark::State& state) {
  const auto op = int(state.range(0));
  const auto threads = int32_t(state.range(1));
  auto dest = TIEBitmap::CreateCopy(&Left());
  auto copy = TIEBitmap::CreateCopy(&Left());
  std::vector<uint8_t*> leftRows(kHeight), layerRows(kHeight), destRows(kHeight), copyRows(kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    leftRows[size_t(y)] = static_cast<uint8_t*>(Left().GetScanline(y));
    layerRows[size_t(y)] = static_cast<uint8_t*>(Right().GetScanline(y));
    destRows[size_t(y)] = static_cast<uint8_t*>(dest->GetScanline(y));
    copyRows[size_t(y)] = static_cast<uint8_t*>(copy->GetScanline(y));
  }
  TPassTime blend, copied;
  for (auto _ : state) {
    RunBands(leftRows, destRows, threads, kCopyRows);
    blend += RunBands(layerRows, destRows, threads, op);
    RunBands(leftRows, copyRows, threads, kCopyRows);
    copied += RunBands(layerRows, copyRows, threads, kCopyRows);
    benchmark::DoNotOptimize(destRows[0][0]);
    benchmark::DoNotOptimize(copyRows[0][0]);
  }
  const auto n = double(state.iterations());
  state.counters["blend ms"] = blend.wall / n;
  state.counters["memcpy ms"] = copied.wall / n;
  state.counters["ratio"] = blend.wall / copied.wall;
  state.counters["blend cpu ms"] = blend.cpu / n;
  state.counters["memcpy cpu ms"] = copied.cpu / n;
  state.counters["cpu ratio"] = blend.cpu / copied.cpu;
  Rate(state);
}

}  // namespace

BENCHMARK(BM_RenderStereo)
    ->ArgName("op")
    ->Arg(ieloAnaglyphDubois)
    ->Arg(ieloAnaglyphGray)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_BlendWithPool)
    ->ArgNames({"op", "threads"})
    ->ArgsProduct({{ieloAnaglyphDubois, ieloAnaglyphGray, ieloAnaglyphColor, ieloAnaglyphRedGreen, ieloInterlaceEven},
                   {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
