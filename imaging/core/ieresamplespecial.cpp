// The special resamplers: one-channel convolution (8-bit and 1-bit sources),
// fixed-point fast linear resampling, projections to 1 bit, area coverage for
// rfBilinear / rfBicubic, box averages of 1-bit images and the nearest-pixel
// stretch. Fixed-point fractions are in units of 1/131072 (17 bits).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/core/iebands.h"
#include "imaging/core/iefastlinear.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/ieresample.h"

namespace {

// A matching format leaves the bitmap and its pixels alone; otherwise it is reallocated at its
// present size. Callers stop on false, before any row is written.
bool EnsureFormat(TIEBitmap& bitmap, TIEPixelFormat format) {
  if (bitmap.GetPixelFormat() == format) return true;
  return bitmap.Allocate(bitmap.GetWidth(), bitmap.GetHeight(), format);
}


// Source rows as sample vectors: in ieFile a row address lives only until the
// next row access, so every row used is copied out first.
class TSourceRows {
 public:
  // The read scope lasts as long as this object, so callers put it in a block or reset it when the
  // source is no longer needed. The bitmap is held by reference and must outlive it.
  TSourceRows(TIEBitmap& b) : b_(b), len_(size_t(b.GetRowLen())), scope_(b, iedRead) {}
  // The result holds only until the next call, since a file row and a zero row share buf_. A
  // caller that needs two rows at once must copy the first, as TRowWindow does.
  const uint8_t* Row(int32_t y) {
    const auto* s = static_cast<const uint8_t*>(b_.GetScanline(y));
    if (!s) {
      // An unavailable row reads as zero bytes of full row length, so callers use the result
      // without a null check.
      buf_.assign(len_, 0);
      return buf_.data();
    }
    // Rows held outside the temporary file are handed out in place, without a copy.
    if (b_.Location() != ieFile) return s;
    buf_.assign(s, s + len_);
    return buf_.data();
  }

 private:
  TIEBitmap& b_;
  size_t len_;
  TIEAccessScope scope_;
  std::vector<uint8_t> buf_;
};

// ---- one-channel convolution ----

// Samples of one row: 8-bit bytes, or 1-bit pixels read as 0 / 255.
void ReadChannelRow(const uint8_t* s, bool bits, int32_t width, uint8_t* out) {
  if (!bits) {
    std::memcpy(out, s, size_t(width));
    return;
  }
  // Spreading the bits to 0 / 255 lets the integer convolution produce grays: a set and a clear
  // pixel weighted 128 each give 32640 / 256 = 127.
  for (int32_t x = 0; x < width; ++x) out[x] = IEGetBit1(s, x) ? 255 : 0;
}

// The two-pass convolution with one channel on the calling thread; the
// destination value goes to one byte (8-bit dest) or a gray triple (24-bit).
void ConvolveOneChannel(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter, bool bits, bool tripleOut) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  // Both lists are built before any pixel is read; an empty one ends the routine with dest's
  // pixels unwritten.
  const TIEContributorList columns = IEBuildContributors(sw, dw, filter);
  const TIEContributorList rows = IEBuildContributors(sh, dh, filter);
  if (columns.empty() || rows.empty()) return;
  // Holds the horizontal result, dw columns by sh source rows, one byte each. The vertical pass
  // reads nothing but this, so the source can be released in between.
  std::vector<uint8_t> work(size_t(dw) * size_t(sh));
  std::vector<uint8_t> line(static_cast<size_t>(sw));
  {
    TSourceRows src(source);
    for (int32_t y = 0; y < sh; ++y) {
      ReadChannelRow(src.Row(y), bits, sw, line.data());
      uint8_t* w = work.data() + size_t(y) * size_t(dw);
      for (int32_t x = 0; x < dw; ++x) {
        int32_t sum = 0, ws = 0;
        for (const TIEContributor& c : columns[size_t(x)]) {
          sum += c.Weight * line[size_t(c.Pixel)];
          ws += c.Weight;
        }
        // Dividing by the real weight sum keeps flat areas flat although the weights were rounded
        // one by one: weights adding up to 255 over a value of 200 give 51000 / 255 = 200, where a
        // division by 256 would give 199. A sum of zero is replaced to avoid dividing by it.
        if (ws == 0) ws = 256;
        // Kernels with negative lobes, such as Lanczos, can overshoot on either side of an edge,
        // so the quotient is clamped before it is narrowed to a byte.
        w[x] = uint8_t(std::clamp(sum / ws, 0, 255));
      }
    }
  }
  // The source's read scope ended with the block above, so the two bitmaps are not held open
  // together here.
  TIEAccessScope writeOnly(dest, iedWrite);
  for (int32_t y = 0; y < dh; ++y) {
    auto* d = static_cast<uint8_t*>(dest.GetScanline(y));
    if (!d) continue;
    for (int32_t x = 0; x < dw; ++x) {
      int32_t sum = 0, ws = 0;
      for (const TIEContributor& c : rows[size_t(y)]) {
        // In this pass a contributor's Pixel is a source row, hence a row of work, and the column
        // stays fixed.
        sum += c.Weight * work[size_t(c.Pixel) * size_t(dw) + size_t(x)];
        ws += c.Weight;
      }
      const uint8_t v =
          ws != 0 ? uint8_t(std::clamp(sum / ws, 0, 255)) : uint8_t(std::min<uint32_t>(uint32_t(sum) >> 8, 255));
      if (tripleOut)
        d[x * 3] = d[x * 3 + 1] = d[x * 3 + 2] = v;
      else
        d[x] = v;
    }
  }
}

// ---- fast linear ----

// The fast linear resampling of the source rectangle r (inside the source)
// to dw x dh, of which only the part `area` (inclusive, dw x dh coordinates)
// is made, into dest's top-left corner. Destination rows are cut into bands;
// each band runs the horizontal pass over just the source rows its rows
// read, for just the columns of the area, so every value is the one the
// whole-picture passes give whatever the bands and the area.
void FastLinearPart(TIEBitmap& source, const TRect& r, int32_t dw, int32_t dh, const TRect& area, TIEBitmap& dest,
                    int32_t channels, const TIEProcProgress& progress) {
  // Sizes are those of the rectangle, not of the bitmap: column and row steps count from its
  // corner, and r.Left and r.Top are added back where source rows are fetched.
  const int32_t sw = r.Right - r.Left, sh = r.Bottom - r.Top;
  const int32_t i0 = area.Left, j0 = area.Top;
  const int32_t nc = area.Right - area.Left + 1, nr = area.Bottom - area.Top + 1;
  // Columns are prepared for the area's nc columns alone, but at the scale sw to dw of the whole
  // picture. The row steps below cover all of dh and are indexed by absolute row.
  const TIEFastLinearColumns cols = IEFastLinearColumns(sw, dw, i0, nc, channels);
  const TIEFastLinearRows rowSteps = IEFastLinearRows(sh, dh);
  const size_t workRow = size_t(nc) * size_t(channels);
  // Progress counts source rows and then destination rows as one run. The extra 0.5 keeps it under
  // 100: with sh = 100 and dh = 50 the last row reports 149 * 100 / 150.5, which is 99.
  const double t = 100 / (sh + dh + 0.5);
  TIEProgressReporter report(progress);

  // Rows of both bitmaps are taken here, on the calling thread, when any
  // thread may use the addresses, and a source in the temporary file is read
  // by every band for itself, just the rectangle's part of the rows it
  // needs; otherwise one band reads and writes them through the buffers' own
  // row access.
  TIEAccessScope readOnly(source, iedRead);
  TIEAccessScope writeOnly(dest, iedWrite);
  // Progress forces the single band on the calling thread, because the reports come from inside
  // the row loops. A dest in the temporary file does too, as its row addresses cannot be collected
  // ahead.
  const bool shared = dest.Location() != ieFile && !progress;
  const bool fileSource = source.Location() == ieFile;
  std::vector<const uint8_t*> srcRows;
  std::vector<uint8_t*> destRows;
  if (shared) {
    // For a file source the table stays empty and makeRow reads the bytes itself.
    if (!fileSource) srcRows.resize(size_t(sh));
    for (int32_t y = 0; !fileSource && y < sh; ++y)
      srcRows[size_t(y)] = static_cast<const uint8_t*>(source.GetScanline(r.Top + y));
    destRows.resize(size_t(nr));
    for (int32_t j = 0; j < nr; ++j) destRows[size_t(j)] = static_cast<uint8_t*>(dest.GetScanline(j));
  }
  // May run on several threads at once, so whatever it changes besides its own dest rows is
  // declared inside it; the captured tables are only read.
  const auto band = [&](const TIEBand& b) {
    const int32_t first = b.FirstRow, last = b.FirstRow + b.RowCount - 1;  // area rows, dw x dh coordinates
    // The first source row this band needs, taken from its first destination row. On the
    // single-band path it is also the row at which the work buffer starts.
    const int32_t lo = rowSteps.Steps[size_t(first)].left;
    // The accumulator serves the reducing case; when enlarging it stays empty.
    std::vector<uint32_t> acc(rowSteps.Enlarge ? 0 : workRow);
    TIEFastLinearScratch sums;
    std::vector<uint8_t> zeros;
    std::unique_ptr<TSourceRows> rows;
    if (!shared) rows = std::make_unique<TSourceRows>(source);
    // The rectangle's part of a row of a source in the temporary file (with
    // room after it for the widest load of the row pass).
    std::vector<uint8_t> part(shared && fileSource ? size_t(sw) * size_t(channels) + 64 : 0);
    // The horizontal pass of source row y into w.
    const auto makeRow = [&](int32_t y, uint8_t* w) {
      // Column steps start at the rectangle's left edge, so the row pointer is moved there before
      // the horizontal pass.
      const size_t left = size_t(r.Left) * size_t(channels);
      const uint8_t* s = nullptr;
      if (!shared)
        s = rows->Row(r.Top + y) + left;
      else if (!fileSource)
        s = srcRows[size_t(y)] ? srcRows[size_t(y)] + left : nullptr;
      else if (source.ReadRowBytes(r.Top + y, int64_t(left), int64_t(sw) * channels, part.data()))
        s = part.data();
      // A row that cannot be had counts as zeros. The buffer is as long as a full source row,
      // which covers the rectangle's part of it.
      if (!s) {
        zeros.assign(size_t(source.GetRowLen()), 0);
        s = zeros.data();
      }
      IEFastLinearRow(s, w, cols, sums);
    };
    // j counts in dw x dh coordinates while dest holds just the area, so its row 0 is j0.
    const auto destRow = [&](int32_t j) {
      return shared ? destRows[size_t(j - j0)] : static_cast<uint8_t*>(dest.GetScanline(j - j0));
    };
    if (shared) {
      // Source rows made just before they are read, as the view's layers make them.
      TIEFastLinearRing ring(rowSteps, first, last, workRow);
      // The ring calls makeRow for the source rows it needs, so a band never holds the full
      // horizontal result. A destination row without an address is skipped.
      for (int32_t j = first; j <= last; ++j)
        if (uint8_t* d = destRow(j)) ring.Make(j, acc.data(), d, makeRow);
      return;
    }
    // One band on the calling thread: rows through the buffers' own row
    // access, all source rows first. With progress (the whole picture) every
    // source row is passed and reported, as the progress contract counts them.
    int32_t hi = lo;
    // The highest source row that any destination row of the band reads, which fixes the size of
    // the work buffer.
    for (int32_t j = first; j <= last; ++j) hi = std::max(hi, rowSteps.LastRead(j));
    if (progress) hi = sh - 1;
    // Every work row is written whole before it is read.
    const std::unique_ptr<uint8_t[]> work(new uint8_t[workRow * size_t(hi - lo + 1)]);
    for (int32_t y = lo; y <= hi; ++y) {
      makeRow(y, work.get() + size_t(y - lo) * workRow);
      report(int32_t(t * y));
    }
    // No source row is needed past this point; this frees the row copy and ends its read scope
    // before dest rows are fetched.
    rows.reset();
    for (int32_t j = first; j <= last; ++j) {
      // lo tells the row step which source row the first row of work stands for.
      if (uint8_t* d = destRow(j)) rowSteps.Make(j, work.get(), lo, workRow, acc.data(), d);
      report(int32_t(t * (sh + j)));
    }
  };

  // These defaults give one band holding all nr rows, as the unshared path requires.
  int32_t threads = 1, bandCount = 1, minRows = nr;
  if (shared) {
    // Under the default count, several bands per thread, taken in turn: a
    // core that wakes late or is busy elsewhere holds up only a small band
    // instead of its whole share of the picture.
    constexpr int32_t kBandsPerThread = 4;
    threads = IERowBandCount();
    // A count set explicitly is taken as the number of bands; otherwise 8 threads, for example,
    // ask for 32 bands.
    bandCount = IERowBandCountSet() ? threads : threads * kBandsPerThread;
    minRows = IEMinBandRows(nc, nr);
  }
  // The split starts at j0, so bands carry absolute destination rows, the coordinates in which the
  // row steps are indexed.
  IERunBands(IESplitRows(j0, nr, bandCount, minRows), band, threads);
}

// Fast linear resampling of channels-byte pixels.
void FastLinear(TIEBitmap& source, TIEBitmap& dest, int32_t channels, const TIEProcProgress& progress) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  // With both scales at 1 there is nothing to interpolate, and dest becomes a copy.
  if (double(dw) / sw == 1 && double(dh) / sh == 1) {
    dest.Assign(&source);
    return;
  }
  FastLinearPart(source, TRect(0, 0, sw, sh), dw, dh, TRect(0, 0, dw - 1, dh - 1), dest, channels, progress);
}

// ---- area coverage ----

// One axis cut at every source and destination pixel boundary (in source
// units; destination boundaries at multiples of the ratio).
struct TSegment {
  // Clamped to the last source pixel, so it can index a row directly.
  int32_t source;  // source pixel the segment lies in
  int32_t dest;    // destination pixel it belongs to
  // In source pixels; it can be zero where a source and a destination boundary coincide.
  double length;
  double fraction;  // where it ends inside the source pixel; 1.0 at a source boundary
  // True on the last segment of a destination pixel, the moment at which its sum is complete.
  bool endsDest;
};

// Walks both sets of boundaries at once, cutting at whichever comes next. For 3 source pixels into
// 2 the ratio is 1.5: destination 0 gets pixel 0 with length 1 and pixel 1 with 0.5, destination 1
// gets pixel 1 with 0.5 and pixel 2 with 1. The lengths of one destination pixel add up to the
// ratio.
std::vector<TSegment> CutAxis(int32_t sourceLength, int32_t destLength) {
  std::vector<TSegment> out;
  out.reserve(size_t(sourceLength) + size_t(destLength));
  const double ratio = double(sourceLength) / destLength;
  double p = 0;
  int32_t s = 0, d = 0;
  while (d < destLength) {
    const double nextSource = s + 1, nextDest = (d + 1) * ratio;
    const int32_t si = std::min(s, sourceLength - 1);
    // The tolerance absorbs rounding in (d + 1) * ratio, so boundaries that should coincide count
    // as the destination's. The source boundary then follows as a segment of length zero: 2 pixels
    // into 2 give lengths 1, 0, 1.
    if (nextSource + 0.0001 >= nextDest) {
      out.push_back({si, d, nextDest - p, nextDest - s, true});
      p = nextDest;
      ++d;
    } else {
      out.push_back({si, d, nextSource - p, 1.0, false});
      p = nextSource;
      ++s;
    }
  }
  return out;
}

// A window of source rows as int samples, rows clamped into the image.
class TRowWindow {
 public:
  TRowWindow(TIEBitmap& b, int32_t samplesPerRow, bool sixteen)
      : src_(b), h_(b.GetHeight()), n_(samplesPerRow), sixteen_(sixteen) {}
  // Returned pointers stay valid until their entry is reused. Entries are replaced in the order
  // they were loaded, so with rows asked for in rising order the four neighbours AreaResample
  // holds survive in the five entries.
  const int32_t* Row(int32_t y) {
    // Rows beyond the top or bottom repeat the edge row.
    y = std::clamp(y, 0, h_ - 1);
    for (auto& e : cache_)
      if (e.row == y) return e.samples.data();
    TEntry& e = cache_[next_];
    next_ = (next_ + 1) % cache_.size();
    e.row = y;
    e.samples.resize(size_t(n_));
    const uint8_t* s = src_.Row(y);
    for (int32_t i = 0; i < n_; ++i) {
      if (sixteen_) {
        uint16_t v;
        // Copied bytewise, so the row needs no 2-byte alignment.
        std::memcpy(&v, s + size_t(i) * 2, 2);
        e.samples[size_t(i)] = v;
      } else {
        e.samples[size_t(i)] = s[i];
      }
    }
    return e.samples.data();
  }

 private:
  struct TEntry {
    // Matches no request, since rows are clamped to 0 or more before the search.
    int32_t row = -1;
    std::vector<int32_t> samples;
  };
  TSourceRows src_;
  int32_t h_;
  int32_t n_;
  bool sixteen_;
  std::array<TEntry, 5> cache_{};
  size_t next_ = 0;
};

// Adds up each piece of source under a destination row, weighted by its area, in acc; when the
// vertical cut ends a destination row, the sums are scaled, rounded, written and cleared. Enlarged
// axes are interpolated at the piece's end, the others take the source pixel as it is.
void AreaResample(TIEBitmap& source, TIEBitmap& dest, TIEBitmap* sourceAlpha, bool bicubic, int32_t channels,
                  bool sixteen, const TIEProcProgress& progress) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || &source == &dest) return;
  const double maxValue = sixteen ? 65535 : 255;
  // Source pixels per destination pixel; a value below 1 means the axis is enlarged.
  const double rx = double(sw) / dw, ry = double(sh) / dh;
  const bool enlargeX = rx < 1, enlargeY = ry < 1;
  // 0 enlarges both axes, 1 the width only, 2 the height only, and 3 neither, which is the plain
  // area mean.
  const int mode = enlargeX && enlargeY ? 0 : enlargeX ? 1 : enlargeY ? 2 : 3;
  const std::vector<TSegment> xs = CutAxis(sw, dw);
  const std::vector<TSegment> ys = CutAxis(sh, dh);
  // Alpha steers the colour only for three-channel bilinear enlargement on both axes, and only
  // with a separate alpha bitmap of the source's exact size, because it is indexed with source
  // coordinates.
  const bool alphaRule = mode == 0 && !bicubic && channels == 3 && sourceAlpha && sourceAlpha != &source &&
                         sourceAlpha->GetWidth() == sw && sourceAlpha->GetHeight() == sh;
  TRowWindow rows(source, sw * channels, sixteen);
  std::unique_ptr<TRowWindow> alphaRows;
  if (alphaRule) alphaRows = std::make_unique<TRowWindow>(*sourceAlpha, sw, false);
  std::vector<double> acc(size_t(dw) * size_t(channels), 0.0);
  // The areas under one destination pixel add up to rx * ry, so this turns the sum into a mean.
  // For 3 x 3 into 2 x 2 that area is 2.25.
  const double norm = 1 / (rx * ry);
  TIEProgressReporter report(progress);
  TIEAccessScope writeOnly(dest, iedWrite);
  int32_t rowsDone = 0;
  // Columns outside the image repeat the edge column, so neighbours up to sx + 2 may be asked for
  // freely.
  const auto at = [&](const int32_t* row, int32_t x, int32_t ch) {
    return double(row[std::clamp(x, 0, sw - 1) * channels + ch]);
  };
  for (const TSegment& vy : ys) {
    const int32_t sy = vy.source;
    const int32_t* above = rows.Row(sy - 1);
    const int32_t* cur = rows.Row(sy);
    const int32_t* below = rows.Row(sy + 1);
    const int32_t* below2 = rows.Row(sy + 2);
    const int32_t* aCur = nullptr;
    const int32_t* aBelow = nullptr;
    if (alphaRows) {
      aCur = alphaRows->Row(sy);
      aBelow = alphaRows->Row(sy + 1);
    }
    // The sampling position is the segment's end. Enlarging 2 pixels to 4 gives the first
    // destination pixel the fraction 0.5, an even mix of pixels 0 and 1, and the second 1.0, which
    // is pixel 1 alone.
    const double fy = vy.fraction;
    if (vy.length != 0) {
      for (const TSegment& hx : xs) {
        if (hx.length == 0) continue;
        const int32_t sx = hx.source;
        const double fx = hx.fraction, weight = hx.length * vy.length;
        double* a = acc.data() + size_t(hx.dest) * size_t(channels);
        // Mode 0, bilinear, colour with alpha: when the four neighbours' alpha
        // weights differ, the last one outweighing another gives all four samples.
        int32_t only = -1;
        if (alphaRule) {
          const double w[4] = {aCur[sx] / 255.0, aCur[std::min(sx + 1, sw - 1)] / 255.0, aBelow[sx] / 255.0,
                               aBelow[std::min(sx + 1, sw - 1)] / 255.0};
          const double lowest = std::min({w[0], w[1], w[2], w[3]});
          // Weights 1, 0, 1, 0 leave only = 2, the pixel below; four equal weights leave it at -1
          // and the ordinary bilinear mix applies.
          for (int32_t k = 0; k < 4; ++k)
            if (w[k] > lowest) only = k;
        }
        for (int32_t ch = 0; ch < channels; ++ch) {
          const double p = at(cur, sx, ch);
          double v;
          if (bicubic) {
            // Interpolates one source row horizontally around sx. Mode 0 does this for four rows,
            // rounds each result, and then interpolates those vertically.
            const auto h = [&](const int32_t* r) {
              return CubicConvolution(at(r, sx - 1, ch), at(r, sx, ch), at(r, sx + 1, ch), maxValue, 0,
                                      at(r, sx + 2, ch), fx);
            };
            if (mode == 0)
              v = CubicConvolution(std::nearbyint(h(above)), std::nearbyint(h(cur)), std::nearbyint(h(below)), maxValue,
                                   0, std::nearbyint(h(below2)), fy);
            else if (mode == 1)
              v = h(cur);
            else if (mode == 2)
              v = CubicConvolution(at(above, sx, ch), p, at(below, sx, ch), maxValue, 0, at(below2, sx, ch), fy);
            else
              v = p;
          } else {
            const double r = at(cur, sx + 1, ch), l = at(below, sx, ch), lr = at(below, sx + 1, ch);
            if (mode == 0) {
              if (only >= 0) {
                const double pick[4] = {p, r, l, lr};
                v = pick[only];
              } else {
                v = (1 - fx) * (1 - fy) * p + fx * (1 - fy) * r + (1 - fx) * fy * l + fx * fy * lr;
              }
            } else if (mode == 1) {
              v = (1 - fx) * p + fx * r;
            } else if (mode == 2) {
              v = (1 - fy) * p + fy * l;
            } else {
              v = p;
            }
          }
          // Several segments, both across and down, add to the same destination sample before it
          // is written.
          a[ch] += v * weight;
        }
      }
    }
    // The destination row still reaches into the next source row, so acc is kept and goes on
    // growing.
    if (!vy.endsDest) continue;
    auto* d = static_cast<uint8_t*>(dest.GetScanline(vy.dest));
    if (d) {
      for (size_t k = 0; k < acc.size(); ++k) {
        // nearbyint rounds halves to even in the default rounding mode, so 2.5 becomes 2. Clamping
        // follows the rounding and guards the narrowing below.
        const double v = std::clamp(std::nearbyint(acc[k] * norm), 0.0, maxValue);
        if (sixteen) {
          const auto w = uint16_t(v);
          std::memcpy(d + k * 2, &w, 2);
        } else {
          d[k] = uint8_t(v);
        }
      }
    }
    // Cleared even when the row had no address, or its sums would leak into the next row.
    std::fill(acc.begin(), acc.end(), 0.0);
    ++rowsDone;
    report(int32_t(double(rowsDone) / dh * 100));
  }
}

// ---- projections ----

void Project(TIEBitmap& source, TIEBitmap& dest, bool whiteWins, bool oneBit, const TIEProcProgress& progress) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  if (sw <= 0 || sh <= 0 || dest.GetWidth() <= 0 || dest.GetHeight() <= 0 || &source == &dest) return;
  // The format is settled before dest's size is read and its rows are opened, since it may mean a
  // new allocation.
  if (!EnsureFormat(dest, ie1g)) return;
  const int32_t dw = dest.GetWidth(), dh = dest.GetHeight();
  std::vector<int32_t> xmap(static_cast<size_t>(dw)), ymap(static_cast<size_t>(dh));
  // Left source column of each destination column: 10 columns into 4 give 0, 2, 5, 7. The minimum
  // guards against rounding past the last column.
  for (int32_t i = 0; i < dw; ++i) xmap[size_t(i)] = std::min(int32_t(double(sw) / dw * i), sw - 1);
  for (int32_t j = 0; j < dh; ++j) ymap[size_t(j)] = std::min(int32_t(double(sh) / dh * j), sh - 1);
  // Tells whether a source pixel has the winning colour. In 24-bit sources all three channels must
  // lie strictly beyond 128, so a pixel with a channel of exactly 128 is decisive for neither
  // colour.
  const auto decisive = [&](const uint8_t* s, int32_t x) {
    if (oneBit) return IEGetBit1(s, x) == whiteWins;
    const uint8_t* p = s + size_t(x) * 3;
    return whiteWins ? p[0] > 128 && p[1] > 128 && p[2] > 128 : p[0] < 128 && p[1] < 128 && p[2] < 128;
  };
  TSourceRows src(source);
  TIEAccessScope writeOnly(dest, iedWrite);
  TIEProgressReporter report(progress);
  std::vector<uint8_t> hit(static_cast<size_t>(dw));
  for (int32_t j = 0; j < dh; ++j) {
    std::fill(hit.begin(), hit.end(), 0);
    // A range runs from the previous map entry to its own, both included, so neighbouring ranges
    // overlap by a pixel. Columns below work the same way: with the map 0, 2, 5, 7 column 2 looks
    // at source columns 2 to 5.
    const int32_t y0 = j == 0 ? 0 : ymap[size_t(j - 1)], y1 = ymap[size_t(j)];
    for (int32_t y = y0; y <= y1; ++y) {
      const uint8_t* s = src.Row(y);
      for (int32_t i = 0; i < dw; ++i) {
        // One decisive pixel settles the destination pixel, so later rows skip that column.
        if (hit[size_t(i)]) continue;
        const int32_t x0 = i == 0 ? 0 : xmap[size_t(i - 1)], x1 = xmap[size_t(i)];
        for (int32_t x = x0; x <= x1; ++x)
          if (decisive(s, x)) {
            hit[size_t(i)] = 1;
            break;
          }
      }
    }
    auto* d = static_cast<uint8_t*>(dest.GetScanline(j));
    if (d) {
      // The whole row starts in the losing colour, and the hits are then set to the winning one.
      std::memset(d, whiteWins ? 0 : 0xFF, size_t(dest.GetRowLen()));
      for (int32_t i = 0; i < dw; ++i)
        if (hit[size_t(i)]) IESetBit1(d, i, whiteWins);
    }
    report(int32_t(j * 100 / (dh + 0.5)));
  }
}

}  // namespace

// Serves alpha channels, so each branch must produce 8-bit output. The size and identity checks
// come before EnsureFormat, so a refused call leaves dest unchanged.
void ResampleGray8(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  if (sw <= 0 || sh <= 0 || dest.GetWidth() <= 0 || dest.GetHeight() <= 0 || &source == &dest) return;
  if (source.GetPixelFormat() != ie8g || !EnsureFormat(dest, ie8g)) return;
  switch (filter) {
    case rfBilinear:
    case rfBicubic:
      _ResampleEx(source, dest, nullptr, {}, filter);
      return;
    // The projection routines accept only 24-bit and 1-bit sources and write 1 bit, so an 8-bit
    // channel takes the fast linear path instead.
    case rfFastLinear:
    case rfProjectBW:
    case rfProjectWB:
      FastLinearResample8(source, dest);
      return;
    case rfNone:
      _IEBmpStretchEx(source, dest);
      return;
    default:
      if (sw == 1 && sh == 1) return;
      ConvolveOneChannel(source, dest, filter, false, false);
      return;
  }
}

// The filter decides dest's format as well as the method: projections and the unfiltered stretch
// write 1 bit, the convolution kernels write a gray triple. Interpolating filters share one linear
// routine here.
void _Resample1BitEx(TIEBitmap& source, TIEBitmap& dest, TResampleFilter filter) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight();
  if (sw <= 0 || sh <= 0 || dest.GetWidth() <= 0 || dest.GetHeight() <= 0 || &source == &dest) return;
  if (source.GetPixelFormat() != ie1g) return;
  switch (filter) {
    case rfFastLinear:
    case rfBilinear:
    case rfBicubic:
      FastLinearResample1BitToGray(source, dest);
      return;
    case rfProjectBW:
    case rfProjectWB:
      ProjectToBilevel1Bit(source, dest, filter == rfProjectWB);
      return;
    case rfNone:
      // Picking nearest pixels makes no new grays, so the result stays 1-bit.
      if (EnsureFormat(dest, ie1g)) _IEBmpStretchEx(source, dest);
      return;
    default:
      if (sw == 1 && sh == 1) return;
      // The convolution writes three bytes per pixel, so dest must be ie24RGB before its rows are
      // touched.
      if (!EnsureFormat(dest, ie24RGB)) return;
      ConvolveOneChannel(source, dest, filter, true, true);
      return;
  }
}

void FastLinearResample24(TIEBitmap& source, TIEBitmap& dest, const TIEProcProgress& progress) {
  if (&source == &dest || source.GetPixelFormat() != ie24RGB || !EnsureFormat(dest, ie24RGB)) return;
  FastLinear(source, dest, 3, progress);
}

// All conditions are checked before the first write, which is what lets false mean an untouched
// dest. Unlike the whole-image routines, it never converts dest to the needed format.
bool FastLinearResampleArea(TIEBitmap& source, const TRect& sourceRect, int32_t dw, int32_t dh, const TRect& area,
                            TIEBitmap& dest) {
  const TIEPixelFormat f = source.GetPixelFormat();
  if ((f != ie24RGB && f != ie8g) || dest.GetPixelFormat() != f || &source == &dest) return false;
  const TRect& r = sourceRect;
  // Right and Bottom are exclusive here, so they may equal the source's size; the area's below are
  // inclusive and must stay under dw and dh.
  if (r.Left < 0 || r.Top < 0 || r.Left >= r.Right || r.Top >= r.Bottom || r.Right > source.GetWidth() ||
      r.Bottom > source.GetHeight())
    return false;
  if (dw <= 0 || dh <= 0 || area.Left < 0 || area.Top < 0 || area.Left > area.Right || area.Top > area.Bottom ||
      area.Right >= dw || area.Bottom >= dh)
    return false;
  // A larger dest is allowed; pixels outside the area's size keep their values.
  if (dest.GetWidth() < area.Right - area.Left + 1 || dest.GetHeight() < area.Bottom - area.Top + 1) return false;
  const int32_t channels = f == ie24RGB ? 3 : 1;
  if (dw == r.Right - r.Left && dh == r.Bottom - r.Top) {
    // Both scales 1: the resampling is a copy.
    source.CopyRectTo(dest, r.Left + area.Left, r.Top + area.Top, 0, 0, area.Right - area.Left + 1,
                      area.Bottom - area.Top + 1);
    return true;
  }
  // The empty progress leaves FastLinearPart free to spread the rows over several threads.
  FastLinearPart(source, r, dw, dh, area, dest, channels, {});
  return true;
}

void FastLinearResample8(TIEBitmap& source, TIEBitmap& dest, const TIEProcProgress& progress) {
  if (&source == &dest || source.GetPixelFormat() != ie8g || !EnsureFormat(dest, ie8g)) return;
  FastLinear(source, dest, 1, progress);
}

void FastLinearResample1BitToGray(TIEBitmap& source, TIEBitmap& dest, const TIEProcProgress& progress) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || &source == &dest || source.GetPixelFormat() != ie1g) return;
  const double sx = double(dw) / sw, sy = double(dh) / sh;
  // Equal sizes return before the conversion to ie24RGB, so this case is a copy rather than a gray
  // image.
  if (sx == 1 && sy == 1) {
    dest.Assign(&source);
    return;
  }
  if (!EnsureFormat(dest, ie24RGB)) return;
  // Only a reduction on both axes is averaged. If either axis keeps its size or grows, both passes
  // below interpolate.
  if (sx < 1 && sy < 1) {
    Average1BitToGray(source, 0, 0, sw - 1, sh - 1, dest);
    return;
  }
  const std::vector<TIEFastLinearStep> cols = IEFastLinearSteps(sw, dw, false);
  const std::vector<TIEFastLinearStep> rowSteps = IEFastLinearSteps(sh, dh, false);
  std::vector<uint8_t> work(size_t(dw) * size_t(sh));
  const double t = 100 / (sh + dh + 0.5);
  TIEProgressReporter report(progress);
  {
    TSourceRows src(source);
    for (int32_t y = 0; y < sh; ++y) {
      const uint8_t* s = src.Row(y);
      for (int32_t i = 0; i < dw; ++i) {
        const TIEFastLinearStep& c = cols[size_t(i)];
        // At the right edge the neighbour is the last pixel itself, so nothing past the row is
        // read.
        const int32_t a = IEGetBit1(s, c.left) ? 255 : 0, b = IEGetBit1(s, std::min(c.left + 1, sw - 1)) ? 255 : 0;
        work[size_t(y) * size_t(dw) + size_t(i)] = uint8_t(IELerp17(a, b, c.fraction));
      }
      report(int32_t(t * y));
    }
  }
  TIEAccessScope writeOnly(dest, iedWrite);
  for (int32_t j = 0; j < dh; ++j) {
    auto* d = static_cast<uint8_t*>(dest.GetScanline(j));
    if (d) {
      const TIEFastLinearStep& r = rowSteps[size_t(j)];
      const uint8_t* a = work.data() + size_t(r.left) * size_t(dw);
      // The lower neighbour of the last source row is that row itself.
      const uint8_t* b = work.data() + size_t(std::min(r.left + 1, sh - 1)) * size_t(dw);
      for (int32_t i = 0; i < dw; ++i) d[i * 3] = d[i * 3 + 1] = d[i * 3 + 2] = uint8_t(IELerp17(a[i], b[i], r.fraction));
    }
    report(int32_t(t * (sh + j)));
  }
}

void ProjectToBilevel24(TIEBitmap& source, TIEBitmap& dest, bool whiteWins, const TIEProcProgress& progress) {
  if (source.GetPixelFormat() != ie24RGB) return;
  Project(source, dest, whiteWins, false, progress);
}

void ProjectToBilevel1Bit(TIEBitmap& source, TIEBitmap& dest, bool whiteWins, const TIEProcProgress& progress) {
  if (source.GetPixelFormat() != ie1g) return;
  Project(source, dest, whiteWins, true, progress);
}

void AreaResample8(TIEBitmap& source, TIEBitmap& dest, TIEBitmap* sourceAlpha, bool bicubic,
                   const TIEProcProgress& progress) {
  const TIEPixelFormat f = source.GetPixelFormat();
  // dest takes the source's format first, so AreaResample can use one channel count and sample
  // size for both.
  if ((f != ie8g && f != ie24RGB) || !EnsureFormat(dest, f)) return;
  AreaResample(source, dest, sourceAlpha, bicubic, f == ie8g ? 1 : 3, false, progress);
}

void AreaResample16(TIEBitmap& source, TIEBitmap& dest, bool bicubic, const TIEProcProgress& progress) {
  const TIEPixelFormat f = source.GetPixelFormat();
  if ((f != ie16g && f != ieRGB48) || !EnsureFormat(dest, f)) return;
  // No alpha bitmap is handed on, so 16-bit colour is interpolated without regard to alpha.
  AreaResample(source, dest, nullptr, bicubic, f == ie16g ? 1 : 3, true, progress);
}

// Gives every destination pixel the share of set bits in a window of source pixels centred on its
// scaled position. dest must already be ie24RGB; it is not converted here.
void Average1BitToGray(TIEBitmap& source, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TIEBitmap& dest) {
  const int32_t sw = source.GetWidth(), sh = source.GetHeight(), dw = dest.GetWidth(), dh = dest.GetHeight();
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || &source == &dest) return;
  if (source.GetPixelFormat() != ie1g || dest.GetPixelFormat() != ie24RGB) return;
  // Widened to double before subtracting, so extreme coordinates do not overflow 32 bits.
  const double fx = (double(x2) - x1 + 1) / dw, fy = (double(y2) - y1 + 1) / dh;
  // Ranges stay inside the rectangle and inside the image.
  const int64_t cx0 = std::max<int64_t>(x1, 0), cx1 = std::min<int64_t>(x2, sw - 1);
  const int64_t cy0 = std::max<int64_t>(y1, 0), cy1 = std::min<int64_t>(y2, sh - 1);
  // A rectangle that misses the image entirely leaves dest as it was.
  if (cx0 > cx1 || cy0 > cy1 || fx <= 0 || fy <= 0) return;
  std::vector<int32_t> c0(static_cast<size_t>(dw)), c1(static_cast<size_t>(dw));
  for (int32_t i = 0; i < dw; ++i) {
    // Windows reach half a scale step to either side: for columns 0 to 9 into 5, fx is 2 and
    // destination column 1 averages source columns 1 to 3. Column 0 would start at -1 and is
    // clamped to 0.
    c0[size_t(i)] = int32_t(std::clamp<int64_t>(x1 + int64_t(fx * i - fx / 2), cx0, cx1));
    c1[size_t(i)] = int32_t(std::clamp<int64_t>(x1 + int64_t(fx / 2 + fx * i), cx0, cx1));
  }
  // A copy of the covered rows: the image is read many times over.
  const int32_t rows = int32_t(cy1 - cy0 + 1);
  std::vector<std::vector<uint8_t>> bits(static_cast<size_t>(rows));
  {
    TSourceRows src(source);
    for (int32_t y = 0; y < rows; ++y) {
      // Row 0 of the copy is source row cy0, while columns keep their source numbering.
      const uint8_t* s = src.Row(int32_t(cy0) + y);
      bits[size_t(y)].resize(size_t(sw));
      for (int32_t x = 0; x < sw; ++x) bits[size_t(y)][size_t(x)] = IEGetBit1(s, x) ? 1 : 0;
    }
  }
  TIEAccessScope writeOnly(dest, iedWrite);
  for (int32_t j = 0; j < dh; ++j) {
    // Clamping to the copied rows keeps y - cy0 a valid index below.
    const int64_t r0 = std::clamp<int64_t>(y1 + int64_t(fy * j - fy / 2), cy0, cy1);
    const int64_t r1 = std::clamp<int64_t>(y1 + int64_t(std::trunc(fy) / 2 + fy * j), cy0, cy1);
    auto* d = static_cast<uint8_t*>(dest.GetScanline(j));
    if (!d) continue;
    for (int32_t i = 0; i < dw; ++i) {
      int64_t set = 0, count = 0;
      for (int64_t y = r0; y <= r1; ++y) {
        const std::vector<uint8_t>& row = bits[size_t(y - cy0)];
        for (int32_t x = c0[size_t(i)]; x <= c1[size_t(i)]; ++x) set += row[size_t(x)];
        count += c1[size_t(i)] - c0[size_t(i)] + 1;
      }
      // Multiplied before dividing to keep the precision: 5 set pixels out of 9 give 1275 / 9 =
      // 141, truncated.
      const auto v = uint8_t(count > 0 ? set * 255 / count : 0);
      d[i * 3] = d[i * 3 + 1] = d[i * 3 + 2] = v;
    }
  }
}

// Pixels are copied whole and never mixed, so palette indices and 16-bit samples pass through
// unchanged.
void _IEBmpStretchEx(TIEBitmap& source, TIEBitmap& dest, const TIEProcProgress& progress) {
  const int32_t dw = dest.GetWidth(), dh = dest.GetHeight(), sw = source.GetWidth(), sh = source.GetHeight();
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || &source == &dest) return;
  const TIEPixelFormat format = source.GetPixelFormat();
  if (!EnsureFormat(dest, format)) return;
  // The copied bytes are palette indices and show the right colours only with the source's
  // palette.
  if (format == ie8p) source.CopyPaletteTo(&dest);
  const int32_t bits = source.GetBitCount();
  // Zero for a 1-bit image, which takes the bit branch and does not use it.
  const size_t bytes = size_t(bits / 8);
  std::vector<int32_t> xmap(static_cast<size_t>(dw));
  // Computed once because it is the same for each row: 3 columns into 6 give 0, 0, 1, 1, 2, 2.
  for (int32_t i = 0; i < dw; ++i) xmap[size_t(i)] = std::min(int32_t(double(sw) / dw * i), sw - 1);
  TSourceRows src(source);
  TIEAccessScope writeOnly(dest, iedWrite);
  TIEProgressReporter report(progress);
  for (int32_t j = 0; j < dh; ++j) {
    const uint8_t* s = src.Row(std::min(int32_t(double(sh) / dh * j), sh - 1));
    auto* d = static_cast<uint8_t*>(dest.GetScanline(j));
    if (d) {
      if (bits == 1) {
        for (int32_t i = 0; i < dw; ++i) IESetBit1(d, i, IEGetBit1(s, xmap[size_t(i)]));
      } else {
        for (int32_t i = 0; i < dw; ++i) std::memcpy(d + size_t(i) * bytes, s + size_t(xmap[size_t(i)]) * bytes, bytes);
      }
    }
    report(int32_t(j * 100 / (dh + 0.5)));
  }
}

// Mind the parameter order: max comes before min, and p3 follows both. At t = 0.5 the weights are
// -0.125, 0.625, 0.625, -0.125, so samples 0, 0, 255, 255 give 127.5.
double CubicConvolution(double p0, double p1, double p2, double max, double min, double p3, double t) {
  const auto k = [](double x) {
    x = std::fabs(x);
    // The weight is 1 at distance 0 and 0 at distances 1 and 2, so t = 0 returns p1 and t = 1
    // returns p2, within the limits.
    if (x < 1) return x * x * x - 2 * x * x + 1;
    if (x < 2) return -x * x * x + 5 * x * x - 8 * x + 4;
    return 0.0;
  };
  const double v = p0 * k(t + 1) + p1 * k(t) + p2 * k(t - 1) + p3 * k(t - 2);
  // The negative outer weights can overshoot: 0, 255, 255, 0 at t = 0.5 gives 318.75, which is cut
  // to max.
  return v < min ? min : v > max ? max : v;
}

std::vector<double> AlphaRowToWeights(const uint8_t* row, int32_t count) {
  // A negative count gives an empty vector, and row is then not read.
  std::vector<double> w(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) w[size_t(i)] = row[i] / 255.0;
  return w;
}

std::vector<double> UnitWeights(int32_t count) {
  // A negative count is taken as zero here too; converted to size_t as it stands it would ask for
  // a huge vector.
  return std::vector<double>(static_cast<size_t>(std::max(count, 0)), 1.0);
}
