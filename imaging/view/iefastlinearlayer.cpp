#include "imaging/view/iefastlinearlayer.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "imaging/core/iebands.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/iefastlinear.h"

namespace {

bool DrawArea(TIEBitmap& src, TIEBitmap& dest, const std::vector<uint8_t*>* rowTable, const TIEClippedRects& r,
              const TRect& a, uint8_t operation, bool& drawing);

}  // namespace

bool IEDrawFastLinearLayer(TIEBitmap& src, TIEBitmap& dest, const std::vector<uint8_t*>* rowTable,
                           const TRect* updateArea, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                           int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool enableAlpha,
                           int32_t transparency, uint8_t operation) {
  if (src.GetPixelFormat() != ie24RGB || dest.GetPixelFormat() != ie24RGB || src.IsEmpty() || dest.IsEmpty())
    return false;
  if (src.Location() == ieFile || dest.Location() == ieFile || &src == &dest) return false;
  if (dxDst == 0 || dyDst == 0 || dxSrc == 0 || dySrc == 0) return false;
  if (std::clamp(transparency, 0, 255) < 255) return false;
  if (src.DisplayAdjust() || src.DisplayContrast() != 0 || src.DisplayGrayMin() != 0 || src.DisplayGrayMax() != 0)
    return false;
  for (int32_t i = 0; i < 4; ++i)
    if (src.ChannelOffset(i) != 0) return false;
  // An opaque alpha channel draws as none.
  if (enableAlpha && src.HasAlphaChannel()) {
    TIEBitmap* a = src.GetAlphaChannel();
    if (!a->FullyOpaque() || a->GetWidth() != src.GetWidth() || a->GetHeight() != src.GetHeight() ||
        a->GetPixelFormat() != ie8g || a->Location() == ieFile)
      return false;
  }
  const int32_t W = dest.GetWidth(), H = dest.GetHeight();
  if (yDst > H - 1 || xDst > W - 1) return false;
  TIEClippedRects r{};
  if (!IEClipToDestination(W, H, src.GetWidth(), src.GetHeight(), xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc,
                           r))
    return false;
  // Same sizes, a single source pixel, a rectangle reaching past the source:
  // the renderer's other roads.
  if ((r.SW == r.W && r.SH == r.H) || (r.SW <= 1 && r.SH <= 1)) return false;
  if (int64_t(r.SX) + r.SW > src.GetWidth() || int64_t(r.SY) + r.SH > src.GetHeight()) return false;

  TRect a;
  if (!IEClipToUpdateArea(W, H, updateArea, r, a)) return true;  // nothing painted
  // Memory that cannot be had before a row is drawn leaves the drawing to
  // the renderer, which has a road for that; once rows are drawn, what was
  // drawn stays, as the renderer's own drawing does.
  bool drawing = false;
  try {
    return DrawArea(src, dest, rowTable, r, a, operation, drawing);
  } catch (const std::bad_alloc&) {
    return drawing;
  }
}

namespace {

// The painted area a of the clipped rectangles r; drawing is set once a row
// may have been drawn.
bool DrawArea(TIEBitmap& src, TIEBitmap& dest, const std::vector<uint8_t*>* rowTable, const TIEClippedRects& r,
              const TRect& a, uint8_t operation, bool& drawing) {
  const int32_t H = dest.GetHeight();
  const int32_t nc = a.Right - a.Left + 1, nr = a.Bottom - a.Top + 1;
  const TIEFastLinearColumns cols = IEFastLinearColumns(r.SW, r.W, a.Left - r.X, nc, 3);
  const TIEFastLinearRows rows = IEFastLinearRows(r.SH, r.H);

  TIEAccessScope readOnly(src, iedRead);
  TIEAccessScope readWrite(dest, iedRead | iedWrite);
  // Row addresses are taken here, on this thread, for the bands.
  std::vector<const uint8_t*> srcRows(size_t(r.SH));
  bool rowMissing = false;
  for (int32_t y = 0; y < r.SH; ++y) {
    srcRows[size_t(y)] = static_cast<const uint8_t*>(src.GetScanline(r.SY + y));
    rowMissing = rowMissing || !srcRows[size_t(y)];
  }
  std::vector<uint8_t*> ownRows;
  uint8_t* const* destRows = nullptr;
  if (rowTable && rowTable->size() >= size_t(H)) {
    destRows = rowTable->data();
  } else {
    ownRows.assign(size_t(H), nullptr);
    for (int32_t y = a.Top; y <= a.Bottom; ++y) ownRows[size_t(y)] = static_cast<uint8_t*>(dest.GetScanline(y));
    destRows = ownRows.data();
  }
  const size_t rowBytes = size_t(nc) * 3;
  const size_t srcRowBytes = size_t(r.SW) * 3;
  constexpr size_t kNextRowAhead = 1536;
  // A row the source cannot give reads as black.
  const std::vector<uint8_t> zeros(rowMissing ? size_t(r.SW) * 3 + size_t(r.SX) * 3 : 0, 0);

  const auto band = [&](const TIEBand& b) {
    // Rows of the band in resampled coordinates.
    const int32_t first = b.FirstRow - r.Y, last = first + b.RowCount - 1;
    TIEFastLinearRing ring(rows, first, last, rowBytes);
    // Every sum and output byte is written before it is read.
    const std::unique_ptr<uint32_t[]> acc(rows.Enlarge ? nullptr : new uint32_t[rowBytes]);
    const std::unique_ptr<uint8_t[]> out(operation != ieloCopy ? new uint8_t[rowBytes] : nullptr);
    TIEFastLinearScratch scratch;
    const auto makeRow = [&](int32_t y, uint8_t* w) {
      const uint8_t* row = srcRows[size_t(y)] ? srcRows[size_t(y)] : zeros.data();
      // The next row's start, which lies apart from this one, asked for
      // while this one is resampled; the pass asks for the rest as it goes.
      if (y + 1 < r.SH && srcRows[size_t(y) + 1])
        for (size_t k = 0; k < kNextRowAhead && k < srcRowBytes; k += 64)
          __builtin_prefetch(srcRows[size_t(y) + 1] + size_t(r.SX) * 3 + k);
      IEFastLinearRow(row + size_t(r.SX) * 3, w, cols, scratch);
    };
    for (int32_t j = first; j <= last; ++j) {
      const int32_t y = j + r.Y;
      uint8_t* d = destRows[y];
      if (!d) continue;
      d += size_t(a.Left) * 3;
      // A copy lands in the destination as it is made.
      uint8_t* o = operation == ieloCopy ? d : out.get();
      ring.Make(j, acc.get(), o, makeRow);
      if (operation != ieloCopy) IEBlendRow(o, d, nc, operation, y);
    }
  };

  // Several bands per thread, taken in turn, unless a count is set: a core
  // that is late or busy holds up only a small band.
  constexpr int32_t kBandsPerThread = 4;
  const int32_t threads = IERowBandCount();
  const int32_t bandCount = IERowBandCountSet() ? threads : threads * kBandsPerThread;
  drawing = true;
  IERunBands(IESplitRows(a.Top, nr, bandCount, IEMinBandRows(nc, nr)), band, threads);
  return true;
}

}  // namespace
