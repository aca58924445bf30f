// Row bands on the shared workers, and the routines that run in them: the
// renderer with every layer operation and the fast linear resampling, whole
// or in part. The truth for a banded result is the same call on one band over
// the whole picture.
#include "imaging/core/iebands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/ierender.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/iethreadpool.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/imaging/raster_bitmap.h"

namespace {

// Restores the default band count when a test ends.
struct BandCount {
  explicit BandCount(int32_t n) { IESetRowBandCount(n); }
  ~BandCount() { IESetRowBandCount(0); }
};

// The band counts every banded result is checked at.
std::vector<int32_t> BandCounts() {
  std::vector<int32_t> counts{1, 2, 3};
  const int32_t cores = IEGetProcessorCoreCount();
  if (cores > 3) counts.push_back(cores);
  return counts;
}

using testsupport::Random24;

std::unique_ptr<TIEBitmap> Random8(int32_t w, int32_t h, uint32_t seed) {
  auto b = TIEBitmap::CreateSized(w, h, ie8g);
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < w; ++x) row[x] = uint8_t(rng());
  }
  return b;
}

// Rows of the bitmap as bytes, each cut to the pixels (not the row padding).
std::vector<uint8_t> Bytes(TIEBitmap& b) {
  const size_t len = size_t(b.GetWidth()) * (b.GetPixelFormat() == ie8g ? 1 : 3);
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    out.insert(out.end(), row, row + len);
  }
  return out;
}

// The first differing pixel of two same-sized byte images of `width` pixels.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got,
                                     int32_t width, int32_t bytesPerPixel) {
  if (want.size() != got.size()) return ::testing::AssertionFailure() << "sizes differ";
  for (size_t i = 0; i < want.size(); ++i)
    if (want[i] != got[i]) {
      const size_t px = i / size_t(bytesPerPixel);
      return ::testing::AssertionFailure() << "pixel (" << px % size_t(width) << ", " << px / size_t(width)
                                           << ") byte " << i % size_t(bytesPerPixel) << ": " << int(want[i])
                                           << " wanted, " << int(got[i]) << " got";
    }
  return ::testing::AssertionSuccess();
}

// ---- splitting and running ----

TEST(RowBands, SplitCoversEveryRowOnceInNearlyEqualBands) {
  struct Case {
    int32_t first, rows, bands, minRows;
    size_t wantBands;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 1},    {0, 1, 8, 1, 1},    {5, 7, 3, 1, 3},     {0, 10, 4, 1, 4},  {0, 3, 8, 1, 3},
      {0, 100, 8, 40, 2}, {0, 100, 8, 200, 1}, {-4, 9, 2, 1, 2},  {0, 2736, 8, 1, 8}, {0, 0, 4, 1, 0},
      {0, 7, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("rows " + std::to_string(c.rows) + " bands " + std::to_string(c.bands) + " min " +
                 std::to_string(c.minRows));
    const std::vector<TIEBand> bands = IESplitRows(c.first, c.rows, c.bands, c.minRows);
    EXPECT_EQ(bands.size(), c.wantBands);
    int32_t next = c.first, smallest = INT32_MAX, largest = 0;
    for (const TIEBand& b : bands) {
      EXPECT_EQ(b.FirstRow, next);
      EXPECT_GE(b.RowCount, 1);
      next += b.RowCount;
      smallest = std::min(smallest, b.RowCount);
      largest = std::max(largest, b.RowCount);
    }
    EXPECT_EQ(next, c.first + std::max(c.rows, 0));
    if (!bands.empty()) EXPECT_LE(largest - smallest, 1);
  }
}

// More bands than threads: every band still runs once, and never more
// threads at a time than asked for.
TEST(RowBands, BandsBeyondTheThreadCountAreTakenInTurn) {
  for (const int32_t threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    std::vector<TIEBand> bands;
    for (int32_t i = 0; i < 12; ++i) bands.push_back({i * 10, 10});
    std::vector<std::atomic<int>> runs(bands.size());
    std::atomic<int> inside{0}, most{0};
    std::mutex m;
    std::set<std::thread::id> seen;
    IERunBands(
        bands,
        [&](const TIEBand& b) {
          const int now = inside.fetch_add(1) + 1;
          for (int was = most.load(); now > was && !most.compare_exchange_weak(was, now);) {
          }
          runs[size_t(b.FirstRow / 10)].fetch_add(1);
          {
            std::lock_guard<std::mutex> lock(m);
            seen.insert(std::this_thread::get_id());
          }
          std::this_thread::yield();
          inside.fetch_sub(1);
        },
        threads);
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_LE(most.load(), threads);
    EXPECT_LE(seen.size(), size_t(threads));
  }
}

TEST(RowBands, EveryBandRunsOnceAndTheBandsRunAtTheSameTime) {
  for (const int32_t n : {2, 3, 5}) {
    SCOPED_TRACE(n);
    std::vector<TIEBand> bands;
    for (int32_t i = 0; i < n; ++i) bands.push_back({i * 10, 10});
    std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
    std::atomic<int> arrived{0};
    std::atomic<bool> timedOut{false};
    std::mutex m;
    std::set<std::thread::id> threads;
    IERunBands(bands, [&](const TIEBand& b) {
      runs[size_t(b.FirstRow / 10)].fetch_add(1);
      {
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
      }
      // Every band waits for all the others: bands run one after another
      // would never all arrive.
      arrived.fetch_add(1);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (arrived.load() < n) {
        if (std::chrono::steady_clock::now() > deadline) {
          timedOut = true;
          return;
        }
        std::this_thread::yield();
      }
    });
    EXPECT_FALSE(timedOut.load());
    for (auto& r : runs) EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(threads.size(), size_t(n));
  }
}

TEST(RowBands, AFailingBandIsRaisedAfterTheOthersRan) {
  std::vector<TIEBand> bands{{0, 1}, {1, 1}, {2, 1}, {3, 1}};
  std::atomic<int> done{0};
  EXPECT_THROW(IERunBands(bands,
                          [&](const TIEBand& b) {
                            if (b.FirstRow == 1) throw std::runtime_error("band failed");
                            done.fetch_add(1);
                          }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 3);
  // The workers are still there for the next call.
  std::atomic<int> again{0};
  IERunBands(bands, [&](const TIEBand&) { again.fetch_add(1); });
  EXPECT_EQ(again.load(), 4);
}

TEST(RowBands, ABandedCallInsideABandAndAfterAStopStillRunsEveryBand) {
  const std::vector<TIEBand> outer{{0, 1}, {1, 1}, {2, 1}};
  std::atomic<int> inner{0};
  IERunBands(outer, [&](const TIEBand&) { IERunBands(outer, [&](const TIEBand&) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 9);
  IEStopBandWorkers();
  std::atomic<int> after{0};
  IERunBands(outer, [&](const TIEBand&) { after.fetch_add(1); });
  EXPECT_EQ(after.load(), 3);
}

TEST(RowBands, WorkersStartedAheadServeTheNextCallWithoutANewThread) {
  const BandCount four(4);
  IEStopBandWorkers();
  IEStartBandWorkers();
  const int32_t started = ProcessThreadCount();
  ASSERT_GT(started, 0);
  IEStartBandWorkers();
  EXPECT_EQ(ProcessThreadCount(), started) << "started twice";
  std::mutex m;
  std::set<std::thread::id> threads;
  std::atomic<int32_t> during{0};
  std::atomic<int> arrived{0};
  IERunBands(IESplitRows(0, 4, 4), [&](const TIEBand&) {
    {
      std::lock_guard<std::mutex> lock(m);
      threads.insert(std::this_thread::get_id());
    }
    // Every band waits for the others, so all four threads are there at once.
    arrived.fetch_add(1);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (arrived.load() < 4 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    during = ProcessThreadCount();
  });
  EXPECT_EQ(threads.size(), 4u);
  EXPECT_EQ(during.load(), started);
}

TEST(RowBands, TheCountIsTheOneSetElseTheCoreCount) {
  {
    BandCount set(3);
    EXPECT_TRUE(IERowBandCountSet());
    EXPECT_EQ(IERowBandCount(), 3);
  }
  EXPECT_FALSE(IERowBandCountSet());
  EXPECT_GE(IERowBandCount(), 1);
  EXPECT_LE(IERowBandCount(), IEGetProcessorCoreCount());
}

// ---- the renderer in bands ----

// One render into a copy of `under`, with `bands` bands.
struct RenderCase {
  int32_t sw, sh;          // source size
  int32_t W, H;            // destination size
  int32_t x, y, w, h;      // destination rectangle
  bool reuse;
  std::optional<TRect> update;
};

std::vector<uint8_t> Rendered(TIEBitmap& src, TIEBitmap& under, const RenderCase& c, uint8_t op, int32_t bands,
                              TResampleFilter filter, int32_t transparency = 255) {
  BandCount set(bands);
  auto dest = TIEBitmap::CreateCopy(&under);
  const TRect* update = c.update ? &*c.update : nullptr;
  src.RenderToTIEBitmap(*dest, nullptr, nullptr, nullptr, update, c.x, c.y, c.w, c.h, 0, 0, c.sw, c.sh, true,
                        c.reuse, transparency, filter, true, op);
  return Bytes(*dest);
}

const RenderCase kRenderCases[] = {
    // 1:1, the stereo viewer at 100 %; an odd destination row first (interlace parity).
    {37, 23, 41, 29, 3, 1, 37, 23, false, std::nullopt},
    {37, 23, 41, 29, 3, 1, 37, 23, true, TRect(5, 4, 30, 20)},
    // reduced and enlarged (rows repeat: reuse rows meets band edges)
    {53, 31, 29, 19, -2, 0, 30, 19, true, std::nullopt},
    {11, 7, 45, 33, 0, -3, 45, 37, true, TRect(2, 1, 40, 31)},
    // one row, one column, one pixel
    {1, 17, 13, 19, 0, 0, 13, 19, true, std::nullopt},
    {17, 1, 13, 19, 1, 0, 12, 19, false, TRect(0, 3, 11, 3)},
    {9, 9, 1, 1, 0, 0, 1, 1, false, std::nullopt},
    {9, 13, 5, 29, 0, 0, 1, 29, true, std::nullopt},
};

TEST(BandedRender, EveryLayerOperationGivesTheOneBandResult) {
  for (const RenderCase& c : kRenderCases) {
    auto src = Random24(c.sw, c.sh, uint32_t(c.sw * 131 + c.sh));
    auto under = Random24(c.W, c.H, uint32_t(c.W * 7 + c.H));
    for (int op = 0; op < IELayerOperationCount; ++op) {
      const std::vector<uint8_t> want = Rendered(*src, *under, c, uint8_t(op), 1, rfNone);
      for (const int32_t bands : BandCounts()) {
        if (bands == 1) continue;
        SCOPED_TRACE("source " + std::to_string(c.sw) + "x" + std::to_string(c.sh) + " into " + std::to_string(c.w) +
                     "x" + std::to_string(c.h) + " op " + std::to_string(op) + " bands " + std::to_string(bands));
        ASSERT_TRUE(SameBytes(want, Rendered(*src, *under, c, uint8_t(op), bands, rfNone), c.W, 3));
      }
    }
  }
}

TEST(BandedRender, AlphaAndTransparencyGiveTheOneBandResult) {
  const RenderCase c{29, 21, 33, 25, 1, 1, 31, 23, true, TRect(0, 2, 32, 22)};
  auto src = Random24(c.sw, c.sh, 5);
  auto alpha = Random8(c.sw, c.sh, 6);
  src->GetAlphaChannel()->Assign(alpha.get());
  src->GetAlphaChannel()->SetFullyOpaque(false);
  auto under = Random24(c.W, c.H, 7);
  for (const uint8_t op : {uint8_t(ieloCopy), uint8_t(ieloAnaglyphDubois), uint8_t(ieloInterlaceOdd)})
    for (const int32_t transparency : {255, 120}) {
      const std::vector<uint8_t> want = Rendered(*src, *under, c, op, 1, rfNone, transparency);
      for (const int32_t bands : BandCounts()) {
        SCOPED_TRACE("op " + std::to_string(op) + " transparency " + std::to_string(transparency) + " bands " +
                     std::to_string(bands));
        EXPECT_TRUE(SameBytes(want, Rendered(*src, *under, c, op, bands, rfNone, transparency), c.W, 3));
      }
    }
}

// Layers of the view keep their pictures in platform bitmaps: their rows are
// taken before the bands start, and the result is the same.
TEST(BandedRender, APlatformBitmapSourceGivesTheOneBandResult) {
  const RenderCase c{43, 31, 40, 30, 1, 1, 37, 27, true, TRect(2, 3, 38, 26)};
  auto memory = Random24(c.sw, c.sh, 21);
  TIEBitmap platform;
  platform.SetLocation(ieTBitmap);
  ASSERT_TRUE(platform.Allocate(c.sw, c.sh, ie24RGB));
  ASSERT_EQ(platform.Location(), ieTBitmap);
  for (int32_t y = 0; y < c.sh; ++y) std::memcpy(platform.GetScanline(y), memory->GetScanline(y), size_t(c.sw) * 3);
  auto under = Random24(c.W, c.H, 22);
  for (const TResampleFilter filter : {rfNone, rfFastLinear})
    for (const uint8_t op : {uint8_t(ieloCopy), uint8_t(ieloAnaglyphDubois), uint8_t(ieloInterlaceEven)}) {
      const std::vector<uint8_t> want = Rendered(*memory, *under, c, op, 1, filter);
      for (const int32_t bands : BandCounts()) {
        SCOPED_TRACE("filter " + std::to_string(filter) + " op " + std::to_string(op) + " bands " +
                     std::to_string(bands));
        EXPECT_TRUE(SameBytes(want, Rendered(platform, *under, c, op, bands, filter), c.W, 3));
      }
    }
}

// ---- fast linear resampling in bands and in parts ----

struct SizeCase {
  int32_t sw, sh, dw, dh;
};
const SizeCase kSizes[] = {
    {37, 23, 13, 9},  {13, 9, 37, 23},  {37, 9, 13, 23}, {1, 17, 5, 7}, {17, 1, 4, 3},
    {1, 1, 3, 2},     {5, 7, 1, 1},     {31, 29, 31, 11}, {8, 6, 16, 12}, {100, 3, 50, 5},
};

// Areas of the dw x dh picture, inclusive: the whole one, and some that cut
// rows and columns (kept inside the picture).
std::vector<TRect> Areas(int32_t dw, int32_t dh) {
  std::vector<TRect> out{TRect(0, 0, dw - 1, dh - 1)};
  const auto clampRect = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
    l = std::clamp(l, 0, dw - 1);
    r = std::clamp(r, l, dw - 1);
    t = std::clamp(t, 0, dh - 1);
    b = std::clamp(b, t, dh - 1);
    return TRect(l, t, r, b);
  };
  out.push_back(clampRect(dw / 3, dh / 4, dw - 2, dh / 2));
  out.push_back(clampRect(1, dh - 1, dw / 2, dh - 1));  // one row at the bottom
  out.push_back(clampRect(dw - 1, 0, dw - 1, dh - 2));  // one column at the right
  return out;
}

TEST(BandedFastLinear, WholeAndPartsGiveTheOneBandWholePicture) {
  for (const SizeCase& z : kSizes)
    for (const TIEPixelFormat format : {ie24RGB, ie8g}) {
      const int32_t bpp = format == ie24RGB ? 3 : 1;
      auto src = format == ie24RGB ? Random24(z.sw, z.sh, uint32_t(z.sw + z.dw)) : Random8(z.sw, z.sh, 3);
      auto whole = TIEBitmap::CreateSized(z.dw, z.dh, format);
      {
        // With progress, the one band passes every source row before any
        // destination row: the reference for the bands' ring of rows.
        BandCount one(1);
        const TIEProcProgress progress = [](int32_t) {};
        format == ie24RGB ? FastLinearResample24(*src, *whole, progress) : FastLinearResample8(*src, *whole, progress);
      }
      for (const int32_t bands : BandCounts()) {
        BandCount set(bands);
        for (const TRect& a : Areas(z.dw, z.dh)) {
          SCOPED_TRACE(std::to_string(z.sw) + "x" + std::to_string(z.sh) + " to " + std::to_string(z.dw) + "x" +
                       std::to_string(z.dh) + " area " + std::to_string(a.Left) + "," + std::to_string(a.Top) + "-" +
                       std::to_string(a.Right) + "," + std::to_string(a.Bottom) + " bands " + std::to_string(bands) +
                       " bpp " + std::to_string(bpp));
          const int32_t pw = a.Right - a.Left + 1, ph = a.Bottom - a.Top + 1;
          // Two pixels more each way, filled with a mark: nothing outside the area may change.
          auto part = TIEBitmap::CreateSized(pw + 2, ph + 2, format);
          for (int32_t y = 0; y < ph + 2; ++y)
            std::memset(part->GetScanline(y), 0xA5, size_t(pw + 2) * size_t(bpp));
          ASSERT_TRUE(FastLinearResampleArea(*src, TRect(0, 0, z.sw, z.sh), z.dw, z.dh, a, *part));
          for (int32_t y = 0; y < ph + 2; ++y) {
            const auto* got = static_cast<const uint8_t*>(part->GetScanline(y));
            const auto* want = static_cast<const uint8_t*>(whole->GetScanline(std::min(a.Top + y, z.dh - 1)));
            for (int32_t x = 0; x < (pw + 2) * bpp; ++x) {
              const bool inside = y < ph && x < pw * bpp;
              const int expected = inside ? want[size_t(a.Left) * size_t(bpp) + size_t(x)] : 0xA5;
              ASSERT_EQ(int(got[x]), expected) << "at byte " << x << " of row " << y;
            }
          }
          if (a == TRect(0, 0, z.dw - 1, z.dh - 1)) {
            auto banded = TIEBitmap::CreateSized(z.dw, z.dh, format);
            format == ie24RGB ? FastLinearResample24(*src, *banded) : FastLinearResample8(*src, *banded);
            EXPECT_TRUE(SameBytes(Bytes(*whole), Bytes(*banded), z.dw, bpp));
          }
        }
      }
    }
}

// Wide boxes: means of thousands of samples, bright ones (the largest sums)
// and random ones, against the mean taken here.
TEST(BandedFastLinear, MeansOfWideBoxesAreExact) {
  for (const int32_t sw : {8190, 8191, 8193, 12001})
    for (const bool bright : {true, false}) {
      auto src = bright ? TIEBitmap::CreateSized(sw, 1, ie8g) : Random8(sw, 1, uint32_t(sw));
      if (bright) std::memset(src->GetScanline(0), 254, size_t(sw));
      const auto* s = static_cast<const uint8_t*>(src->GetScanline(0));
      auto dest = TIEBitmap::CreateSized(2, 1, ie8g);
      FastLinearResample8(*src, *dest);
      const double scale = 2.0 / sw;
      const auto* d = static_cast<const uint8_t*>(dest->GetScanline(0));
      for (int32_t i = 0; i < 2; ++i) {
        const auto left = int32_t(i / scale), end = int32_t(std::min(i + 1, 1) / scale + 1e-10);
        int64_t sum = 0;
        for (int32_t x = left; x <= end; ++x) sum += s[x];
        EXPECT_EQ(int(d[i]), int(sum / (end - left + 1))) << "width " << sw << " column " << i;
      }
    }
}

// 24-bit rows keep the three channels' running sums in one word: against the
// means taken here, with bright rows (the largest sums, each channel its own
// value), rows longer than one channel's share of the word can count, and
// boxes on both sides of the widest that the shared word takes (4096 pixels).
TEST(BandedFastLinear, MeansOfThreeChannelRowsAreExact) {
  const struct {
    int32_t sw, dw;
  } sizes[] = {{8190, 2}, {8193, 2}, {12001, 5000}, {12001, 4801}, {9000, 2}};
  for (const auto& z : sizes)
    for (const bool bright : {true, false}) {
      auto src = bright ? TIEBitmap::CreateSized(z.sw, 1, ie24RGB) : Random24(z.sw, 1, uint32_t(z.sw + z.dw));
      auto* s = static_cast<uint8_t*>(src->GetScanline(0));
      if (bright)
        for (int32_t x = 0; x < z.sw; ++x) {
          s[3 * x] = 255;
          s[3 * x + 1] = 254;
          s[3 * x + 2] = 253;
        }
      auto dest = TIEBitmap::CreateSized(z.dw, 1, ie24RGB);
      FastLinearResample24(*src, *dest);
      const double scale = double(z.dw) / z.sw;
      const auto* d = static_cast<const uint8_t*>(dest->GetScanline(0));
      for (int32_t i = 0; i < z.dw; ++i) {
        const auto left = int32_t(i / scale), end = int32_t(std::min(i + 1, z.dw - 1) / scale + 1e-10);
        for (int32_t ch = 0; ch < 3; ++ch) {
          int64_t sum = 0;
          for (int32_t x = left; x <= end; ++x) sum += s[3 * x + ch];
          ASSERT_EQ(int(d[3 * i + ch]), int(sum / (end - left + 1)))
              << z.sw << " to " << z.dw << (bright ? " bright" : " random") << " column " << i << " channel " << ch;
        }
      }
    }
}

TEST(BandedFastLinear, ASourceRectangleIsResampledAsACopyOfIt) {
  auto src = Random24(41, 27, 9);
  const TRect r(5, 3, 5 + 29, 3 + 19);
  auto copy = TIEBitmap::CreateSized(29, 19, ie24RGB);
  src->CopyRectTo(*copy, r.Left, r.Top, 0, 0, 29, 19);
  for (const SizeCase& z : {SizeCase{29, 19, 11, 7}, SizeCase{29, 19, 60, 44}, SizeCase{29, 19, 29, 19}}) {
    auto want = TIEBitmap::CreateSized(z.dw, z.dh, ie24RGB);
    {
      BandCount one(1);
      FastLinearResample24(*copy, *want);
    }
    for (const int32_t bands : BandCounts()) {
      BandCount set(bands);
      auto got = TIEBitmap::CreateSized(z.dw, z.dh, ie24RGB);
      ASSERT_TRUE(FastLinearResampleArea(*src, r, z.dw, z.dh, TRect(0, 0, z.dw - 1, z.dh - 1), *got));
      EXPECT_TRUE(SameBytes(Bytes(*want), Bytes(*got), z.dw, 3)) << z.dw << "x" << z.dh << " bands " << bands;
    }
  }
}

TEST(BandedFastLinear, RectanglesOutsideTheSourceOrAreasOutsideThePictureAreRefused) {
  auto src = Random24(10, 8, 1);
  auto dest = TIEBitmap::CreateSized(6, 6, ie24RGB);
  dest->Fill(7);
  const std::vector<uint8_t> before = Bytes(*dest);
  struct Case {
    TRect source;
    int32_t dw, dh;
    TRect area;
  };
  const Case cases[] = {
      {TRect(0, 0, 11, 8), 5, 5, TRect(0, 0, 4, 4)},   // past the right edge
      {TRect(-1, 0, 10, 8), 5, 5, TRect(0, 0, 4, 4)},  // before the left edge
      {TRect(3, 3, 3, 8), 5, 5, TRect(0, 0, 4, 4)},    // empty
      {TRect(0, 0, 10, 8), 5, 5, TRect(0, 0, 5, 4)},   // area past the picture
      {TRect(0, 0, 10, 8), 5, 5, TRect(2, 0, 1, 4)},   // crossed area
      {TRect(0, 0, 10, 8), 20, 20, TRect(0, 0, 9, 9)}, // area larger than dest
      {TRect(0, 0, 10, 8), 0, 5, TRect(0, 0, 0, 0)},   // no picture
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(FastLinearResampleArea(*src, c.source, c.dw, c.dh, c.area, *dest));
    EXPECT_EQ(Bytes(*dest), before);
  }
}

// The filtered render (antialias) of a part of the destination is the
// whole-picture render seen through that part, for any band count.
TEST(BandedFastLinear, AFilteredRenderOfAPaintedPartIsTheWholeRenderThere) {
  struct Case {
    RenderCase r;
    uint8_t op;
  };
  const Case cases[] = {
      {{61, 43, 40, 30, -3, 2, 29, 25, true, TRect(4, 3, 17, 21)}, ieloAnaglyphDubois},
      {{61, 43, 40, 30, 1, 1, 29, 25, true, TRect(0, 0, 39, 29)}, ieloInterlaceEven},
      {{13, 11, 40, 30, 2, -5, 37, 33, false, TRect(10, 0, 10, 29)}, ieloCopy},
      {{13, 11, 40, 30, 2, 3, 37, 24, false, TRect(0, 7, 39, 7)}, ieloAnaglyphGray},
      {{61, 43, 40, 30, 5, 5, 1, 20, true, std::nullopt}, ieloCopy},
  };
  for (const Case& c : cases) {
    auto src = Random24(c.r.sw, c.r.sh, 11);
    auto under = Random24(c.r.W, c.r.H, 12);
    RenderCase wholeCase = c.r;
    wholeCase.update.reset();
    const std::vector<uint8_t> whole = Rendered(*src, *under, wholeCase, c.op, 1, rfFastLinear);
    const std::vector<uint8_t> before = Bytes(*under);
    if (c.r.x >= 0 && c.r.y >= 0 && c.r.x + c.r.w <= c.r.W && c.r.y + c.r.h <= c.r.H) {
      // Nothing clipped: the whole render is the picture resampled on its own, drawn 1:1.
      BandCount one(1);
      auto sized = TIEBitmap::CreateSized(c.r.w, c.r.h, ie24RGB);
      FastLinearResample24(*src, *sized);
      auto dest = TIEBitmap::CreateCopy(under.get());
      sized->RenderToTIEBitmap(*dest, nullptr, nullptr, nullptr, nullptr, c.r.x, c.r.y, c.r.w, c.r.h, 0, 0, c.r.w,
                               c.r.h, true, c.r.reuse, 255, rfNone, true, c.op);
      EXPECT_TRUE(SameBytes(Bytes(*dest), whole, c.r.W, 3));
    }
    for (const int32_t bands : BandCounts()) {
      SCOPED_TRACE("op " + std::to_string(c.op) + " bands " + std::to_string(bands));
      const std::vector<uint8_t> part = Rendered(*src, *under, c.r, c.op, bands, rfFastLinear);
      for (int32_t y = 0; y < c.r.H; ++y)
        for (int32_t x = 0; x < c.r.W; ++x) {
          const bool inside = !c.r.update || (x >= c.r.update->Left && x <= c.r.update->Right &&
                                              y >= c.r.update->Top && y <= c.r.update->Bottom);
          const size_t i = (size_t(y) * size_t(c.r.W) + size_t(x)) * 3;
          for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(part[i + k], inside ? whole[i + k] : before[i + k]) << "pixel (" << x << ", " << y << ")";
        }
    }
  }
}

}  // namespace
