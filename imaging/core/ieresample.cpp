/*
 * Scales a bitmap to the size its destination already has. The general path is a separable
 * convolution: contributor lists say which source pixels feed a destination pixel and with what
 * weight, worker threads filter the source rows horizontally into a byte work buffer, and the
 * calling thread then filters that buffer vertically into the destination. Around this sit the
 * dispatchers, which pick a specialised routine or the convolution from the filter and pixel
 * format, and helpers that work out and allocate the target size first. The alpha channel is
 * scaled separately, after the pixels.
 */
#include "imaging/core/ieresample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "imaging/core/iegeometry.h"
#include "imaging/core/iethreadpool.h"
#include "imaging/core/ieprocutils.h"

// ---- kernels -------------------------------------------------------------------------------------

double SincValue(double x) {
  // The limit of sin(px)/px at 0; the division below would give 0/0 there.
  if (x == 0) return 1;
  const double px = std::numbers::pi * x;
  return std::sin(px) / px;
}

double TriangleFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? 1 - x : 0;
}

double HermiteFilter(double x) {
  x = std::fabs(x);
  return x < 1 ? (2 * x - 3) * x * x + 1 : 0;
}

double BellFilter(double x) {
  x = std::fabs(x);
  if (x < 0.5) return 0.75 - x * x;
  if (x < 1.5) return 0.5 * (x - 1.5) * (x - 1.5);
  return 0;
}

// The two pieces meet without a step: at x = 1 both give 1/6.
double BSplineFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return x * x * x / 2 - x * x + 2.0 / 3;
  if (x < 2) return (2 - x) * (2 - x) * (2 - x) / 6;
  return 0;
}

double Lanczos3Filter(double x) { return std::fabs(x) < 3 ? SincValue(x) * SincValue(x / 3) : 0; }

// The outer piece dips below zero, about -0.035 at x = 1.5. Sums built from these weights can
// therefore leave 0..255 and have to be clamped.
double MitchellFilter(double x) {
  x = std::fabs(x);
  if (x < 1) return (7 * x * x * x - 12 * x * x + 16.0 / 3) / 6;
  if (x < 2) return (-7.0 / 3 * x * x * x + 12 * x * x - 20 * x + 32.0 / 3) / 6;
  return 0;
}

double BoxFilter(double x) { return x > -0.5 && x <= 0.5 ? 1 : 0; }

double LinearFilter(double x) {
  if (x >= -1 && x < 0) return x + 1;
  if (x >= 0 && x < 1) return 1 - x;
  return 0;
}

const TIEResampleKernel* IEResampleKernel(TResampleFilter filter) {
  // Indexed by filter - rfTriangle, so the entries must stay in the order of the enumeration. The
  // second value is the half-width searched for contributors; one larger than the filter's reach,
  // as for the box, just yields zero weights that are dropped.
  static const TIEResampleKernel kernels[8] = {
      {&TriangleFilter, 1.0}, {&HermiteFilter, 1.0},  {&BellFilter, 1.5}, {&BSplineFilter, 2.0},
      {&Lanczos3Filter, 3.0}, {&MitchellFilter, 2.0}, {&BoxFilter, 1.0},  {&LinearFilter, 1.0},
  };
  if (filter < rfTriangle || filter > rfLinear) return nullptr;
  return &kernels[filter - rfTriangle];
}

// ---- contributors and bands ------------------------------------------------------------------------

TIEContributorList IEBuildContributors(int32_t sourceLength, int32_t destLength, TResampleFilter filter) {
  TIEContributorList list;
  const TIEResampleKernel* kernel = IEResampleKernel(filter);
  if (!kernel || sourceLength <= 0 || destLength <= 0) return list;
  list.resize(size_t(destLength));
  // Maps end pixel onto end pixel: from 5 to 9 the scale is 8 / 4 = 2, so destination 8 is centred
  // on source 4. With a length of 1 that formula would give a zero scale or a zero divisor, so the
  // plain ratio is used.
  const double scale = sourceLength == 1 || destLength == 1 ? double(destLength) / sourceLength
                                                            : double(destLength - 1) / (sourceLength - 1);
  const double support = kernel->Support;
  // When shrinking, the kernel is stretched to cover the source pixels that merge into one. At
  // scale 0.5 the triangle reaches 2 pixels to each side.
  const double width = scale >= 1 ? support : support / scale;
  const double factor = 1 / scale;
  for (int32_t i = 0; i < destLength; ++i) {
    const double center = i / scale;
    const int64_t left = IEFloor(center - width), right = IECeil(center + width);
    auto& out = list[size_t(i)];
    out.reserve(size_t(right - left + 1));
    for (int64_t j = left; j <= right; ++j) {
      // Weights are fixed point with 256 as one. Dividing by the factor keeps the total near 256
      // when the kernel is stretched: the triangle at scale 0.5, centred on a pixel, gives 64,
      // 128, 64.
      const double w = scale >= 1 ? kernel->Filter(center - double(j)) * 256
                                  : kernel->Filter((center - double(j)) / factor) * 256 / factor;
      const auto weight = int32_t(std::nearbyint(w));
      if (weight == 0) continue;
      // Positions outside the source are folded back inside: with length 10, -2 becomes 2, 10
      // becomes 9 and 11 becomes 8.
      int64_t n = j;
      if (n < 0)
        n = -n;
      else if (n >= sourceLength)
        n = 2 * int64_t(sourceLength) - 1 - n;
      // A kernel wider than a short source can still land outside after folding: with length 2, -3
      // becomes 3 and is held at 1.
      n = std::clamp<int64_t>(n, 0, sourceLength - 1);
      out.push_back({int32_t(n), weight});
    }
  }
  return list;
}

std::vector<TIERowBand> IEResampleBands(int32_t rows, int32_t threads) {
  std::vector<TIERowBand> bands;
  if (rows <= 0) return bands;
  // No more bands than rows, so each band has at least one row.
  const int32_t n = std::clamp(threads, 1, rows);
  const int32_t each = rows / n;
  // The last band also takes the remainder: 10 rows over 4 threads give 2, 2, 2 and 4.
  for (int32_t k = 0; k < n; ++k) bands.push_back({k * each, k == n - 1 ? rows - k * each : each});
  return bands;
}

// ---- the horizontal pass -------------------------------------------------------------------------------

TResampleHorizThread::TResampleHorizThread(int32_t firstRow, int32_t rowCount, int32_t index, const TResampleJob& job)
    : TThread(true), firstRow_(firstRow), rowCount_(rowCount), index_(index), job_(job) {}

namespace {

// Divides by the actual weight total, which rounding may have moved off 256, so flat areas keep
// their value. Weights must not be 0.
inline uint8_t ClampDiv(int32_t sum, int32_t weights) {
  const int32_t v = sum / weights;
  return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// One source row of 3-byte pixels through the column contributors into a work row.
void HorizontalRow(const uint8_t* s, uint8_t* w, const TIEContributorList& columns) {
  for (const auto& cl : columns) {
    int32_t b = 0, g = 0, r = 0, ws = 0;
    for (const TIEContributor& c : cl) {
      const uint8_t* p = s + size_t(c.Pixel) * 3;
      b += c.Weight * p[0];
      g += c.Weight * p[1];
      r += c.Weight * p[2];
      ws += c.Weight;
    }
    // An empty list would divide by zero; with 256 its pixel comes out black.
    if (ws == 0) ws = 256;
    w[0] = ClampDiv(b, ws);
    w[1] = ClampDiv(g, ws);
    w[2] = ClampDiv(r, ws);
    w += 3;
  }
}

}  // namespace

// Filters one band of source rows. Rows are written at their absolute position in the shared work
// buffer and bands do not overlap, so the workers need no lock.
void TResampleHorizThread::Execute() {
  const TResampleJob& j = job_;
  int32_t reported = -1;
  std::vector<uint8_t> copy;
  for (int32_t row = firstRow_; row < firstRow_ + rowCount_; ++row) {
    const uint8_t* s = nullptr;
    // The row table is filled for sources held in memory; without it the row is fetched here,
    // which relies on a single worker running.
    if (!j.SourceRows.empty()) {
      s = j.SourceRows[size_t(row)];
    } else if (const auto* view = static_cast<const uint8_t*>(j.Source->GetScanline(row))) {
      copy.assign(view, view + j.Source->GetRowLen());
      s = copy.data();
    }
    // A row that could not be read stays zero in the work buffer and enters the vertical pass as
    // black.
    if (s) HorizontalRow(s, j.Work + size_t(row) * j.WorkRowLen, *j.Columns);
    if (index_ == 0 && j.Progress && *j.Progress) {
      // The first band alone reports and stands in for the others by multiplying its row by the
      // thread count. With 100 source and 100 destination rows on 4 threads, its last row, 24,
      // gives 97 * 0.4988, so 48 percent. The callback runs inside the worker.
      const auto percent = int32_t((double(row) * j.ThreadCount + 1) * j.ProgressFactor);
      if (percent != reported) {
        reported = percent;
        (*j.Progress)(percent);
      }
    }
  }
}

// ---- _ResampleEx and ResampleBitmap --------------------------------------------------------------------

namespace {

// The two-pass convolution of an ie24RGB source into an ie24RGB dest.
void Convolve24(TIEBitmap& source, TIEBitmap& dest, const TIEProcProgress& progress, TResampleFilter filter) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  const TIEContributorList columns = IEBuildContributors(sw, dw, filter);
  const TIEContributorList rows = IEBuildContributors(sh, dh, filter);
  const size_t workRowLen = size_t(dw) * 3;
  // One row per source row, already at destination width. The horizontal results are rounded to
  // bytes here before the vertical pass.
  std::vector<uint8_t> work(workRowLen * size_t(sh));

  TResampleJob job;
  job.DestWidth = dw;
  job.Columns = &columns;
  job.Source = &source;
  job.Work = work.data();
  job.WorkRowLen = workRowLen;
  // Both passes share one scale of sh + dh steps; the extra 0.5 keeps the last report below 100.
  job.ProgressFactor = 100 / (sh + dh + 0.5);
  job.Progress = progress ? &progress : nullptr;
  TIEAccessScope readOnly(source, iedRead);
  // A file-backed source has one row in memory at a time: one thread reads it.
  const bool fileSource = source.Location() == ieFile;
  if (!fileSource) {
    // Addresses taken here, on the calling thread: the workers only read pixels.
    job.SourceRows.resize(size_t(sh));
    for (int32_t y = 0; y < sh; ++y) job.SourceRows[size_t(y)] = static_cast<const uint8_t*>(source.GetScanline(y));
  }
  const std::vector<TIERowBand> bands = IEResampleBands(sh, fileSource ? 1 : IEGetLogicalProcessorCount());
  job.ThreadCount = int32_t(bands.size());
  {
    TIEThreadPool pool;
    for (size_t k = 0; k < bands.size(); ++k)
      pool.Add(TThread::Create<TResampleHorizThread>(bands[k].FirstRow, bands[k].RowCount, int32_t(k), job));
    // The vertical pass may read any work row, so the horizontal one must be complete. The workers
    // also use the job, contributor lists and buffer that live in this function.
    pool.WaitAll();
  }

  TIEAccessScope writeOnly(dest, iedWrite);
  int32_t reported = -1;
  for (int32_t y = 0; y < dh; ++y) {
    auto* d = static_cast<uint8_t*>(dest.GetScanline(y));
    if (d) {
      // Here a contributor's Pixel is a row of the work buffer, and the same list serves the whole
      // destination row.
      const auto& rl = rows[size_t(y)];
      for (int32_t x = 0; x < dw; ++x) {
        int32_t b = 0, g = 0, r = 0, ws = 0;
        for (const TIEContributor& c : rl) {
          const uint8_t* p = work.data() + size_t(c.Pixel) * workRowLen + size_t(x) * 3;
          b += c.Weight * p[0];
          g += c.Weight * p[1];
          r += c.Weight * p[2];
          ws += c.Weight;
        }
        uint8_t* q = d + size_t(x) * 3;
        if (ws != 0) {
          q[0] = ClampDiv(b, ws);
          q[1] = ClampDiv(g, ws);
          q[2] = ClampDiv(r, ws);
        } else {
          // Shifted as unsigned values: a negative sum comes out as 255.
          q[0] = uint8_t(std::min<uint32_t>(uint32_t(b) >> 8, 255));
          q[1] = uint8_t(std::min<uint32_t>(uint32_t(g) >> 8, 255));
          q[2] = uint8_t(std::min<uint32_t>(uint32_t(r) >> 8, 255));
        }
      }
    }
    if (progress) {
      const auto percent = int32_t((sh + y + 1) * job.ProgressFactor);
      if (percent != reported) {
        reported = percent;
        progress(percent);
      }
    }
  }
}

// Reallocates at the same size when the format differs; false means the allocation failed and the
// caller must stop.
bool EnsureFormat(TIEBitmap& bitmap, TIEPixelFormat format) {
  if (bitmap.GetPixelFormat() == format) return true;
  return bitmap.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), format);
}

}  // namespace

void _ResampleEx(TIEBitmap& source, TIEBitmap& dest, TIEBitmap* sourceAlpha, const TIEProcProgress& progress,
                 TResampleFilter filter) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  if (sw <= 0 || sh <= 0 || (sw == 1 && sh == 1) || dest.GetWidth() <= 0 || dest.GetHeight() <= 0) return;
  if (&source == &dest || filter == rfNone) return;
  const TIEPixelFormat format = source.GetPixelFormat();
  // The area resamplers take these two filters for four formats. Other formats fall through as
  // rfTriangle, because the kernel table has no entry for either filter: a bicubic ieCMYK source
  // ends up in the triangle convolution.
  if (filter == rfBilinear || filter == rfBicubic) {
    if (format == ie24RGB || format == ie8g) {
      if (!EnsureFormat(dest, format)) return;
      AreaResample8(source, dest, sourceAlpha, filter == rfBicubic, progress);
      return;
    }
    if (format == ie16g || format == ieRGB48) {
      if (!EnsureFormat(dest, format)) return;
      AreaResample16(source, dest, filter == rfBicubic, progress);
      return;
    }
    filter = rfTriangle;
  }
  if (format == ie8g) {
    if (!EnsureFormat(dest, ie8g)) return;
    ResampleGray8(source, dest, filter);
    return;
  }
  // Any other format is resampled from an ie24RGB copy; the source itself stays as it is.
  std::unique_ptr<TIEBitmap> converted;
  TIEBitmap* from = &source;
  if (format != ie24RGB) {
    converted = std::make_unique<TIEBitmap>();
    converted->Assign(&source);
    converted->ConvertToFormat(ie24RGB);
    // A failed conversion returns before dest has been touched.
    if (converted->GetPixelFormat() != ie24RGB || converted->GetWidth() != sw || converted->GetHeight() != sh) return;
    from = converted.get();
  }
  // Handled before dest is made ie24RGB, since the projection produces a bilevel result.
  if (filter == rfProjectBW || filter == rfProjectWB) {
    ProjectToBilevel24(*from, dest, filter == rfProjectWB, progress);
    return;
  }
  if (!EnsureFormat(dest, ie24RGB)) return;
  if (filter == rfFastLinear) {
    FastLinearResample24(*from, dest, progress);
    return;
  }
  Convolve24(*from, dest, progress, filter);
}

void ResampleBitmap(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter, const TIEProcProgress& progress) {
  if (&source == &dest || source.IsEmpty() || dest.GetWidth() <= 0 || dest.GetHeight() <= 0) return;
  const int32_t dw = dest.GetWidth(), dh = dest.GetHeight();
  // Equal sizes need no filtering: dest becomes a copy, whatever filter was asked for.
  if (source.GetWidth() == dw && source.GetHeight() == dh) {
    dest.Assign(&source);
    return;
  }
  const TIEPixelFormat format = source.GetPixelFormat();
  if (filter == rfNone) {
    if (!EnsureFormat(dest, format)) return;
    _IEBmpStretchEx(source, dest, progress);
  } else if (format == ie1g) {
    // Blending black and white gives intermediate shades that ie1g cannot hold, so dest becomes
    // ie24RGB except for the two projection filters.
    if (!EnsureFormat(dest, filter == rfProjectBW || filter == rfProjectWB ? ie1g : ie24RGB)) return;
    _Resample1BitEx(source, dest, filter);
  } else {
    _ResampleEx(source, dest, source.HasAlphaChannel() ? source.GetAlphaChannel() : nullptr, progress, filter);
  }
  if (source.HasAlphaChannel()) {
    TIEBitmap* from = source.GetAlphaChannel();
    TIEBitmap* to = dest.GetAlphaChannel();
    if (!to) return;
    // Alpha follows the choice made for the pixels: a plain stretch for rfNone, otherwise the gray
    // resampler with the same filter.
    if (filter == rfNone)
      _IEBmpStretchEx(*from, *to);
    else
      ResampleGray8(*from, *to, filter);
    to->SetFullyOpaque(from->FullyOpaque());
  }
}

// Works out the target size. A side of -1 is derived from the other, 0 keeps the source's, and
// other negative values count by magnitude. For a 200 x 100 source, a width of -1 with height 50
// gives 100 x 50. False leaves size unset.
bool IEResampleSize(int32_t width, int32_t height, int32_t newWidth, bool keepAspect, int32_t newHeight, TSize& size) {
  if (width <= 0 || height <= 0) return false;
  const int64_t w = width, h = height;
  // Fitting needs a box with two real sides, so a derived or kept side turns it off.
  if (newWidth < 1 || newHeight < 1) keepAspect = false;
  if (newWidth < 0 && newHeight < 0 && !keepAspect) return false;
  // Holds a side in 1..INT32_MAX; the products are formed in 64 bits, and a very thin result that
  // divides down to 0 becomes 1.
  const auto side = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, 1, INT32_MAX)); };
  const int32_t W = side(newWidth == -1 ? int64_t(newHeight) * w / h : newWidth == 0 ? w : std::abs(int64_t(newWidth)));
  const int32_t H = side(newHeight == -1 ? int64_t(W) * h / w : newHeight == 0 ? h : std::abs(int64_t(newHeight)));
  size = TSize(W, H);
  if (keepAspect) IEFitSize(width, height, W, H, true, false, size);
  size.cx = std::max(size.cx, 1);
  size.cy = std::max(size.cy, 1);
  return true;
}

void IEResampleTo(TIEBitmap& source, TIEBitmap& dest, int32_t newWidth, bool keepAspect, TResampleFilter filter,
                  int32_t newHeight, const TIEProcProgress& progress) {
  TSize size;
  if (&source == &dest || source.IsEmpty() ||
      !IEResampleSize(source.GetWidth(), source.GetHeight(), newWidth, keepAspect, newHeight, size))
    return;
  // ResampleBitmap reads the target size from dest, so dest must be allocated first. The palette
  // follows because rfNone keeps the ie8p format and its indices need it.
  if (!dest.Allocate(size.cx, size.cy, source.GetPixelFormat())) return;
  if (source.GetPixelFormat() == ie8p) source.CopyPaletteTo(&dest);
  ResampleBitmap(source, dest, filter, progress);
}
