#include "imaging/core/ierender.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/core/iebands.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/ieconvert.h"
#include "imaging/core/iefastlinear.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/ieresample.h"
#include "platform/vcl/graphics.h"

namespace {

// Destination rows of a file-backed buffer are views that live only until the
// next row access; they are drawn in bands of locked rows instead.
constexpr int32_t kFileBandRows = 64;

class TLockedBand {
 public:
  TLockedBand(TIEBitmap& dest, std::vector<uint8_t*>& table, int32_t first, int32_t last)
      : dest_(dest), table_(table), first_(first) {
    for (int32_t y = first; y <= last; ++y) {
      table_[size_t(y)] = static_cast<uint8_t*>(dest.LockScanline(y));
      last_ = y;
    }
  }
  ~TLockedBand() {
    for (int32_t y = first_; y <= last_; ++y) {
      table_[size_t(y)] = nullptr;
      try {
        dest_.UnlockScanline(y);
      } catch (...) {  // a failed write-back ends the drawing like any drawing failure
      }
    }
  }
  TLockedBand(const TLockedBand&) = delete;
  TLockedBand& operator=(const TLockedBand&) = delete;

 private:
  TIEBitmap& dest_;
  std::vector<uint8_t*>& table_;
  int32_t first_;
  int32_t last_ = -1;
};

void CallRowRenderer(TIEBitmap& src, const TIEStretchRowsParams& p, bool alpha) {
  switch (src.GetPixelFormat()) {
    case ie24RGB:
      alpha ? src.StretchRowsAlpha_ie24RGB(p) : src.StretchRows_ie24RGB(p);
      break;
    case ie32RGB:
      alpha ? src.StretchRowsAlpha_ie32RGB(p) : src.StretchRows_ie32RGB(p);
      break;
    case ie1g:
      alpha ? src.StretchRowsAlpha_ie1g(p) : src.StretchRows_ie1g(p);
      break;
    case ie8g:
      alpha ? src.StretchRowsAlpha_ie8g(p) : src.StretchRows_ie8g(p);
      break;
    case ie8p:
      alpha ? src.StretchRowsAlpha_ie8p(p) : src.StretchRows_ie8p(p);
      break;
    case ie16g:
      alpha ? src.StretchRowsAlpha_ie16g(p) : src.StretchRows_ie16g(p);
      break;
    case ie32f:
      alpha ? src.StretchRowsAlpha_ie32f(p) : src.StretchRows_ie32f(p);
      break;
    case ieCMYK:
      alpha ? src.StretchRowsAlpha_ieCMYK(p) : src.StretchRows_ieCMYK(p);
      break;
    case ieCIELab:
      alpha ? src.StretchRowsAlpha_ieCIELab(p) : src.StretchRows_ieCIELab(p);
      break;
    case ieRGB48:
      alpha ? src.StretchRowsAlpha_ieRGB48(p) : src.StretchRows_ieRGB48(p);
      break;
    default:
      break;
  }
}

// The arguments of one RenderToTIEBitmap call that its steps share.
struct TRenderCall {
  TIEBitmap& Dest;
  std::vector<uint8_t*>* RowTable;
  std::vector<int32_t>* ColumnMap;
  std::vector<int32_t>* RowMap;
  const TRect* UpdateArea;
  bool EnableAlpha;
  bool ReuseRows;
  int32_t Transparency;  // clamped to 0..255
  TResampleFilter Filter;
  bool FreeTables;
  uint8_t Operation;
};

// Destination and source rectangles after clipping, and the ratios of the
// rectangles as given (the maps keep using those after clipping).
struct TRenderRects : TIEClippedRects {
  double RX, RY;  // source units per destination pixel
};

// Clip to the destination (IEClipToDestination); false when nothing is left.
bool ClipToDestination(TIEBitmap& src, TIEBitmap& dest, int32_t xDst, int32_t yDst, int32_t dxDst,
                       int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TRenderRects& r) {
  TIEClippedRects clipped{};
  if (!IEClipToDestination(dest.GetWidth(), dest.GetHeight(), src.GetWidth(), src.GetHeight(), xDst, yDst, dxDst,
                           dyDst, xSrc, ySrc, dxSrc, dySrc, clipped))
    return false;
  r = TRenderRects{clipped, double(dxSrc) / dxDst, double(dySrc) / dyDst};
  return true;
}

// The area drawn, in destination coordinates, inclusive.
struct TDrawnArea {
  int64_t FirstCol, LastCol, FirstRow, LastRow;
};

// A buffer of the filtered path that could not be had ends that path, as
// memory its resampling cannot have does (RenderToTIEBitmap).
void Need(bool allocated) {
  if (!allocated) throw std::bad_alloc();
}

// The filtered path of rfFastLinear on an ie24RGB source whose rectangle lies
// inside it: only the part of the resampled picture that the update area
// lets through is made, straight from the source's rows, and drawn 1:1 where
// the whole one would have been. False when this case does not apply.
bool RenderFastLinearPart(TIEBitmap& src, const TRenderCall& c, const TRenderRects& r) {
  if (c.Filter != rfFastLinear || src.GetPixelFormat() != ie24RGB) return false;
  if (int64_t(r.SX) + r.SW > src.GetWidth() || int64_t(r.SY) + r.SH > src.GetHeight()) return false;
  const bool alphaInUse = c.EnableAlpha && src.HasAlphaChannel();
  TIEBitmap* sourceAlpha = alphaInUse ? src.GetAlphaChannel() : nullptr;
  if (sourceAlpha && (sourceAlpha->GetWidth() != src.GetWidth() || sourceAlpha->GetHeight() != src.GetHeight() ||
                      sourceAlpha->GetPixelFormat() != ie8g))
    return false;
  TRect drawn;
  if (!IEClipToUpdateArea(c.Dest.GetWidth(), c.Dest.GetHeight(), c.UpdateArea, r, drawn)) return true;  // nothing painted
  // The area in the coordinates of the resampled picture (w x h at x, y).
  const TRect area(drawn.Left - r.X, drawn.Top - r.Y, drawn.Right - r.X, drawn.Bottom - r.Y);
  const int32_t pw = area.Right - area.Left + 1, ph = area.Bottom - area.Top + 1;
  const TRect sourceRect(r.SX, r.SY, r.SX + r.SW, r.SY + r.SH);
  TIEBitmap sized;
  Need(sized.Allocate(pw, ph, ie24RGB));
  if (!FastLinearResampleArea(src, sourceRect, r.W, r.H, area, sized)) return false;
  if (sourceAlpha) {
    TIEBitmap* sizedAlpha = sized.GetAlphaChannel();
    Need(sizedAlpha && !sizedAlpha->IsEmpty());
    if (!FastLinearResampleArea(*sourceAlpha, sourceRect, r.W, r.H, area, *sizedAlpha)) return false;
    sizedAlpha->SetFullyOpaque(sourceAlpha->FullyOpaque());
  }
  for (int32_t i = 0; i < 4; ++i) sized.SetChannelOffset(i, src.ChannelOffset(i));
  sized.SetDisplayAdjust(src.DisplayAdjust());
  sized.SetDisplayContrast(src.DisplayContrast());
  sized.RenderToTIEBitmap(c.Dest, nullptr, nullptr, nullptr, c.UpdateArea, drawn.Left, drawn.Top, pw, ph, 0, 0, pw,
                          ph, c.EnableAlpha, c.ReuseRows, c.Transparency, rfNone, true, c.Operation);
  return true;
}

// A stand-in of the source's own pixels (a reduced copy, the pixels a
// drawing reads) takes its display adjustments, so that it is shown as the
// source would be.
void ShownAs(const TIEBitmap& src, TIEBitmap& standIn) {
  for (int32_t i = 0; i < 4; ++i) standIn.SetChannelOffset(i, src.ChannelOffset(i));
  standIn.SetDisplayAdjust(src.DisplayAdjust());
  standIn.SetDisplayContrast(src.DisplayContrast());
  standIn.SetDisplayGrayMin(src.DisplayGrayMin());
  standIn.SetDisplayGrayMax(src.DisplayGrayMax());
}

// A picture in the temporary file drawn much reduced is drawn from its
// reduced copy (TIEBitmap::ReducedCopy), with the same filter, instead of
// from every row of the file: the source rectangle in the copy's pixels,
// the alpha channel's copy of the same reduction with it. Each destination
// pixel then stands for at least 4 x 4 pixels of the copy, so its box in the
// picture moves by less than a quarter of a destination pixel. False when
// there is no such copy.
bool RenderReduced(TIEBitmap& src, const TRenderCall& c, const TRenderRects& r) {
  if (src.Location() != ieFile || src.GetPixelFormat() != ie24RGB) return false;
  const double scale = std::max(double(r.W) / r.SW, double(r.H) / r.SH);
  const int32_t factor = src.ReducedCopyFactor(scale);
  if (factor <= 0) return false;
  TIEBitmap* alpha = c.EnableAlpha && src.HasAlphaChannel() ? src.GetAlphaChannel() : nullptr;
  if (alpha && alpha->FullyOpaque()) alpha = nullptr;
  TIEBitmap* alphaCopy = alpha ? alpha->ReducedCopy(factor) : nullptr;
  if (alpha && !alphaCopy) return false;
  TIEBitmap* copy = src.ReducedCopy(factor);
  if (!copy) return false;
  const auto edge = [&](int64_t v, int32_t limit) {
    return int32_t(std::clamp<int64_t>((v + factor / 2) / factor, 0, limit));
  };
  const int32_t x0 = edge(r.SX, copy->GetWidth() - 1), y0 = edge(r.SY, copy->GetHeight() - 1);
  const int32_t w = std::max(edge(int64_t(r.SX) + r.SW, copy->GetWidth()) - x0, 1);
  const int32_t h = std::max(edge(int64_t(r.SY) + r.SH, copy->GetHeight()) - y0, 1);
  ShownAs(src, *copy);
  // The alpha copy is lent for the drawing: the copy of the reduced alpha goes back whatever happens.
  struct TLentAlpha {
    TIEBitmap& copy;
    ~TLentAlpha() { copy.AttachAlphaChannel(nullptr); }
  } lent{*copy};
  if (alphaCopy) {
    std::unique_ptr<TIEBitmap> a = TIEBitmap::CreateCopy(alphaCopy);
    a->SetFullyOpaque(false);
    copy->AttachAlphaChannel(std::move(a));
  } else {
    copy->AttachAlphaChannel(nullptr);
  }
  copy->RenderToTIEBitmap(c.Dest, nullptr, nullptr, nullptr, c.UpdateArea, r.X, r.Y, r.W, r.H, x0, y0, w, h,
                          c.EnableAlpha, c.ReuseRows, c.Transparency, c.Filter, true, c.Operation);
  return true;
}

// Filtered path: resample the source rectangle to the destination size, then
// draw that 1:1. False when the filter does not apply (the nearest-pixel path
// draws instead); true when this path is done. Nothing reaches the
// destination before the last step, whose drawing raises nothing.
bool RenderFiltered(TIEBitmap& src, const TRenderCall& c, const TRenderRects& r) {
  const TIEPixelFormat format = src.GetPixelFormat();
  const int32_t x0 = r.X, y0 = r.Y, w0 = r.W, h0 = r.H, sx0 = r.SX, sy0 = r.SY, sw0 = r.SW, sh0 = r.SH;
  // A single source pixel gives one colour whatever the filter; the resamplers leave such a source alone.
  if (!(c.Filter != rfNone && (sw0 != w0 || sh0 != h0) && (sw0 > 1 || sh0 > 1) &&
        (format == ie1g || format == ie24RGB)))
    return false;
  const bool alphaInUse = c.EnableAlpha && src.HasAlphaChannel();
  const bool projection = c.Filter == rfProjectBW || c.Filter == rfProjectWB;
  if (format == ie1g && sw0 >= w0 && !alphaInUse && !projection) {
    TIEBitmap gray;
    Need(gray.Allocate(w0, h0, ie24RGB));
    Average1BitToGray(src, sx0, sy0, sx0 + sw0 - 1, sy0 + sh0 - 1, gray);
    gray.RenderToTIEBitmap(c.Dest, nullptr, nullptr, nullptr, c.UpdateArea, x0, y0, w0, h0, 0, 0, w0, h0,
                           c.EnableAlpha, c.ReuseRows, c.Transparency, rfNone, true, c.Operation);
    return true;
  }
  if (RenderReduced(src, c, r)) return true;
  if (RenderFastLinearPart(src, c, r)) return true;
  TIEBitmap part;
  Need(part.Allocate(sw0, sh0, format));
  // A source rectangle reaching past the source leaves part of the copy
  // uncovered; that part is black rather than whatever the memory held.
  part.Fill(0);
  src.CopyRectTo(part, sx0, sy0, 0, 0, sw0, sh0);
  TIEBitmap sized;
  Need(sized.Allocate(w0, h0, format == ie1g && projection ? ie1g : ie24RGB));
  if (format == ie1g)
    _Resample1BitEx(part, sized, c.Filter);
  else
    _ResampleEx(part, sized, nullptr, {}, c.Filter);
  if (alphaInUse) {
    TIEBitmap* sourceAlpha = src.GetAlphaChannel();
    TIEBitmap* partAlpha = part.GetAlphaChannel();
    Need(!partAlpha->IsEmpty());
    partAlpha->Fill(0);
    sourceAlpha->CopyRectTo(*partAlpha, sx0, sy0, 0, 0, sw0, sh0);
    partAlpha->SetFullyOpaque(sourceAlpha->FullyOpaque());
    TIEBitmap* sizedAlpha = sized.GetAlphaChannel();
    Need(!sizedAlpha->IsEmpty());
    ResampleGray8(*partAlpha, *sizedAlpha, c.Filter);
    sizedAlpha->SetFullyOpaque(partAlpha->FullyOpaque());
  }
  for (int32_t i = 0; i < 4; ++i) sized.SetChannelOffset(i, src.ChannelOffset(i));
  sized.SetDisplayAdjust(src.DisplayAdjust());
  sized.SetDisplayContrast(src.DisplayContrast());
  sized.RenderToTIEBitmap(c.Dest, nullptr, nullptr, nullptr, c.UpdateArea, x0, y0, w0, h0, 0, 0, w0, h0, c.EnableAlpha,
                          c.ReuseRows, c.Transparency, rfNone, true, c.Operation);
  return true;
}

// The destination's row addresses: the handed-in table when it covers the
// destination, else one built here. A file-backed destination gets an empty
// table that the bands fill while they hold their rows.
struct TDestRows {
  std::vector<uint8_t*> Own;
  bool Built = false;
  uint8_t* const* Table = nullptr;
};

void PrepareDestRows(TIEBitmap& dest, std::vector<uint8_t*>* rowTable, bool fileDest, TDestRows& rows) {
  const int32_t H = dest.GetHeight();
  if (!fileDest && rowTable && rowTable->size() >= size_t(H)) {
    rows.Table = rowTable->data();
    return;
  }
  rows.Own.assign(size_t(H), nullptr);
  if (!fileDest) {
    for (int32_t y = 0; y < H; ++y) rows.Own[size_t(y)] = static_cast<uint8_t*>(dest.GetScanline(y));
    rows.Built = true;
  }
  rows.Table = rows.Own.data();
}


// The area drawn: the destination rectangle within the update area and the
// destination, less the rows and columns that handed-in maps do not cover.
// False when it is empty.
bool AreaDrawn(const TRenderCall& c, const TRenderRects& r, int32_t sw, int32_t sh, TDrawnArea& a) {
  TRect area;
  if (!IEClipToUpdateArea(c.Dest.GetWidth(), c.Dest.GetHeight(), c.UpdateArea, r, area)) return false;
  const int64_t firstCol = area.Left, firstRow = area.Top;
  int64_t lastCol = area.Right, lastRow = area.Bottom;
  const std::vector<int32_t>* rowMap = c.RowMap;
  const std::vector<int32_t>* columnMap = c.ColumnMap;
  // A handed-in map is read from the destination rectangle's start; rows or
  // columns it does not cover inside the source are not drawn.
  if (rowMap && !rowMap->empty())
    while (lastRow >= firstRow && (size_t(lastRow - r.Y) >= rowMap->size() || (*rowMap)[size_t(lastRow - r.Y)] >= sh))
      --lastRow;
  if (columnMap && !columnMap->empty())
    while (lastCol >= firstCol &&
           (size_t(lastCol - r.X) >= columnMap->size() || (*columnMap)[size_t(lastCol - r.X)] >= sw))
      --lastCol;
  if (firstCol > lastCol || firstRow > lastRow) return false;
  a = TDrawnArea{firstCol, lastCol, firstRow, lastRow};
  return true;
}

// Source column and row of every destination column and row of the area,
// each held inside the source. From the handed-in maps when given, else
// computed; the computed ones are also kept in own* for handing back.
struct TSourceMaps {
  std::vector<int32_t> Columns, Rows, OwnColumns, OwnRows;
  bool ColumnsBuilt = false, RowsBuilt = false;
};

void BuildSourceMaps(const TRenderCall& c, const TRenderRects& r, const TDrawnArea& a, int32_t sw, int32_t sh,
                     TSourceMaps& m) {
  const int32_t nc = int32_t(a.LastCol - a.FirstCol + 1), nr = int32_t(a.LastRow - a.FirstRow + 1);
  m.Columns.resize(size_t(nc));
  m.Rows.resize(size_t(nr));
  if (c.ColumnMap && !c.ColumnMap->empty()) {
    for (int32_t i = 0; i < nc; ++i)
      m.Columns[size_t(i)] = std::clamp((*c.ColumnMap)[size_t(a.FirstCol - r.X + i)], 0, sw - 1);
  } else {
    for (int32_t i = 0; i < nc; ++i)
      m.Columns[size_t(i)] = int32_t(IEClampI64(IETruncI64(double(a.FirstCol + i - r.X) * r.RX + r.SX), 0, sw - 1));
    m.ColumnsBuilt = true;
    m.OwnColumns = m.Columns;
  }
  if (c.RowMap && !c.RowMap->empty()) {
    for (int32_t i = 0; i < nr; ++i)
      m.Rows[size_t(i)] = std::clamp((*c.RowMap)[size_t(a.FirstRow - r.Y + i)], 0, sh - 1);
  } else {
    for (int32_t i = 0; i < nr; ++i)
      m.Rows[size_t(i)] = int32_t(IEClampI64(IETruncI64(double(a.FirstRow + i - r.Y) * r.RY + r.SY), 0, sh - 1));
    m.RowsBuilt = true;
    m.OwnRows = m.Rows;
  }
}

// The area's rows in bands for the shared workers. A band never starts on a
// row that may copy the row before it (reuse rows): that row would belong to
// another band, drawn at the same time.
std::vector<TIEBand> RowBands(const TIEStretchRowsParams& p) {
  const int32_t rows = p.LastRow - p.FirstRow + 1;
  const int32_t minRows = IEMinBandRows(p.LastColumn - p.FirstColumn + 1, rows);
  std::vector<TIEBand> bands = IESplitRows(p.FirstRow, rows, IERowBandCount(), minRows);
  if (!p.ReuseRows || !p.RowMap || bands.size() < 2) return bands;
  std::vector<TIEBand> out;
  int32_t start = p.FirstRow;
  for (size_t i = 1; i < bands.size() && start <= p.LastRow; ++i) {
    int32_t end = std::max(bands[i].FirstRow, start + 1);  // exclusive
    while (end <= p.LastRow && p.RowMap[end - p.FirstRow] == p.RowMap[end - 1 - p.FirstRow]) ++end;
    out.push_back({start, std::min(end, p.LastRow + 1) - start});
    start = end;
  }
  if (start <= p.LastRow) out.push_back({start, p.LastRow + 1 - start});
  return out;
}

void DrawRows(TIEBitmap& src, const TIEStretchRowsParams& p, bool alphaVariant, bool fileDest, TDestRows& rows,
              const TSourceMaps& maps);

// The distinct values a map takes, in order, and where each value went.
struct TDistinct {
  std::vector<int32_t> Values;
  std::vector<int32_t> IndexOf;  // by value - Values.front()
  int32_t Index(int32_t v) const { return IndexOf[size_t(v - Values.front())]; }
};

TDistinct Distinct(const std::vector<int32_t>& used) {
  TDistinct d;
  const auto [lo, hi] = std::minmax_element(used.begin(), used.end());
  d.IndexOf.assign(size_t(*hi - *lo + 1), -1);
  for (const int32_t v : used) d.IndexOf[size_t(v - *lo)] = 0;
  for (size_t i = 0; i < d.IndexOf.size(); ++i)
    if (d.IndexOf[i] == 0) {
      d.IndexOf[i] = int32_t(d.Values.size());
      d.Values.push_back(*lo + int32_t(i));
    }
  return d;
}

// The pixels of a bitmap at the given columns and rows into a new bitmap
// in memory of as many columns and rows, each band reading the part of its
// rows that spans the columns (ReadRowBytes); false when memory lacks.
bool GatherPixels(TIEBitmap& from, const TDistinct& columns, const TDistinct& rowsUsed, TIEBitmap& to) {
  to.SetMemoryThreshold(INT64_MAX);
  const auto nc = int32_t(columns.Values.size()), nr = int32_t(rowsUsed.Values.size());
  if (!to.AllocateForOverwrite(nc, nr, from.GetPixelFormat()) || to.Location() != ieMemory) return false;
  const int32_t bits = from.GetBitCount();
  const int32_t first = columns.Values.front(), last = columns.Values.back();
  const bool contiguous = last - first + 1 == nc;
  // The span's bytes: whole bytes holding its bits for 1-bit pixels.
  const int64_t spanStart = int64_t(first) * bits / 8, spanEnd = (int64_t(last) + 1) * bits / 8 + (bits < 8 ? 1 : 0);
  const int64_t spanBytes = std::min<int64_t>(spanEnd, from.GetRowLen()) - spanStart;
  std::vector<uint8_t*> targets(static_cast<size_t>(nr));
  for (int32_t j = 0; j < nr; ++j) targets[size_t(j)] = static_cast<uint8_t*>(to.GetScanline(j));
  const size_t bytes = size_t(bits / 8);
  IERunBands(IESplitRows(0, nr, IERowBandCount(), IEMinBandRows(spanBytes, nr)), [&](const TIEBand& b) {
    std::vector<uint8_t> span(static_cast<size_t>(spanBytes));
    for (int32_t j = b.FirstRow; j < b.FirstRow + b.RowCount; ++j) {
      uint8_t* d = targets[size_t(j)];
      const int32_t y = rowsUsed.Values[size_t(j)];
      if (contiguous && bits >= 8) {
        from.ReadRowBytes(y, spanStart, spanBytes, d);
        continue;
      }
      if (!from.ReadRowBytes(y, spanStart, spanBytes, span.data())) continue;
      if (bits < 8) {
        std::memset(d, 0, size_t(to.GetRowLen()));
        for (int32_t i = 0; i < nc; ++i) {
          const int64_t bit = columns.Values[size_t(i)] - spanStart * 8;
          if (span[size_t(bit / 8)] & (0x80 >> (bit % 8))) d[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
        continue;
      }
      for (int32_t i = 0; i < nc; ++i)
        std::memcpy(d + size_t(i) * bytes, span.data() + size_t(int64_t(columns.Values[size_t(i)]) * bytes - spanStart),
                    bytes);
    }
  });
  return true;
}

// A source in the temporary file drawn by nearest pixel: the pixels the area
// reads (a pixel per destination pixel at most) are gathered into memory,
// the rows read at once by the bands, and drawn from there by the same row
// renderer with the maps onto the gathered pixels. False when they cannot
// be gathered (the renderer then reads the rows one by one).
bool DrawGathered(TIEBitmap& src, const TIEStretchRowsParams& p, bool alphaVariant, TDestRows& destRows) {
  TIEBitmap* alpha = p.UseAlpha && src.HasAlphaChannel() ? src.GetAlphaChannel() : nullptr;
  if (alpha && (alpha->GetWidth() != src.GetWidth() || alpha->GetHeight() != src.GetHeight())) alpha = nullptr;
  const int32_t sw = src.GetWidth(), sh = src.GetHeight();
  const int32_t nc = p.LastColumn - p.FirstColumn + 1, nr = p.LastRow - p.FirstRow + 1;
  if (nc <= 0 || nr <= 0) return true;
  // The columns and rows read: the maps', or the block path's runs.
  std::vector<int32_t> columnsUsed(static_cast<size_t>(nc)), rowsUsed;
  for (int32_t k = 0; k < nc; ++k)
    columnsUsed[size_t(k)] =
        p.ColumnMap ? p.ColumnMap[k] : std::clamp(p.FirstColumn - p.DestX + p.SourceX + k, 0, sw - 1);
  for (int32_t i = 0; i < nr; ++i) {
    const int32_t sy = p.RowMap ? p.RowMap[i] : p.FirstRow + i - p.DestY + p.SourceY;
    if (sy >= 0 && sy < sh) rowsUsed.push_back(sy);
  }
  if (rowsUsed.empty()) return true;
  const TDistinct columns = Distinct(columnsUsed), rows = Distinct(rowsUsed);
  TIEBitmap gathered;
  if (!GatherPixels(src, columns, rows, gathered)) return false;
  if (alpha) {
    auto gatheredAlpha = std::make_unique<TIEBitmap>();
    if (!GatherPixels(*alpha, columns, rows, *gatheredAlpha)) return false;
    gathered.AttachAlphaChannel(std::move(gatheredAlpha));
  }
  if (src.GetPixelFormat() == ie8p) src.CopyPaletteTo(&gathered);
  ShownAs(src, gathered);
  TIEStretchRowsParams q = p;
  std::vector<int32_t> columnMap, rowMap;
  if (p.ColumnMap) {
    columnMap.resize(size_t(nc));
    for (int32_t k = 0; k < nc; ++k) columnMap[size_t(k)] = columns.Index(p.ColumnMap[k]);
    q.ColumnMap = columnMap.data();
  }
  if (p.RowMap) {
    rowMap.resize(size_t(nr));
    for (int32_t i = 0; i < nr; ++i) rowMap[size_t(i)] = rows.Index(p.RowMap[i]);
    q.RowMap = rowMap.data();
  }
  // The block path's runs start at the gathered pixels' first column and row.
  q.SourceX = p.SourceX - columns.Values.front();
  q.SourceY = p.SourceY - rows.Values.front();
  q.SourceRows = nullptr;
  DrawRows(gathered, q, alphaVariant, false, destRows, TSourceMaps{});
  return true;
}

// Runs the row renderer over the area: in row bands on the shared workers
// when the rows can be reached from any thread, a file-backed destination in
// bands of locked rows.
void DrawRows(TIEBitmap& src, const TIEStretchRowsParams& p, bool alphaVariant, bool fileDest, TDestRows& rows,
              const TSourceMaps& maps) {
  if (!fileDest && src.Location() == ieFile && DrawGathered(src, p, alphaVariant, rows)) return;
  if (!fileDest) {
    // The rows of a memory or platform-bitmap source are taken here, on this
    // thread, for the bands; an ieFile source's rows (views valid until the
    // next row access) and an alpha channel read per row stay on one thread.
    const TIEBitmap* alpha = p.UseAlpha && src.HasAlphaChannel() ? src.GetAlphaChannel() : nullptr;
    const bool shareable =
        (src.Location() == ieMemory || src.Location() == ieTBitmap) && (!alpha || alpha->Location() == ieMemory);
    const std::vector<TIEBand> bands = shareable ? RowBands(p) : std::vector<TIEBand>{};
    if (bands.size() < 2) {
      CallRowRenderer(src, p, alphaVariant);
      return;
    }
    std::vector<const uint8_t*> sourceRows(size_t(src.GetHeight()), nullptr);
    if (p.RowMap) {
      for (int32_t i = 0; i <= p.LastRow - p.FirstRow; ++i) {
        const int32_t sy = p.RowMap[i];
        if (sy >= 0 && sy < src.GetHeight() && !sourceRows[size_t(sy)])
          sourceRows[size_t(sy)] = static_cast<const uint8_t*>(src.GetScanline(sy));
      }
    } else {
      for (int32_t y = 0; y < src.GetHeight(); ++y) sourceRows[size_t(y)] = static_cast<const uint8_t*>(src.GetScanline(y));
    }
    IERunBands(bands, [&](const TIEBand& b) {
      TIEStretchRowsParams q = p;
      q.SourceRows = sourceRows.data();
      q.FirstRow = b.FirstRow;
      q.LastRow = b.FirstRow + b.RowCount - 1;
      if (q.RowMap) q.RowMap = p.RowMap + (b.FirstRow - p.FirstRow);
      CallRowRenderer(src, q, alphaVariant);
    });
    return;
  }
  for (int32_t r0 = p.FirstRow; r0 <= p.LastRow; r0 += kFileBandRows) {
    const int32_t r1 = std::min(p.LastRow, r0 + kFileBandRows - 1);
    TLockedBand band(*p.Dest, rows.Own, r0, r1);
    TIEStretchRowsParams q = p;
    q.FirstRow = r0;
    q.LastRow = r1;
    if (q.RowMap) q.RowMap = maps.Rows.data() + (r0 - p.FirstRow);
    CallRowRenderer(src, q, alphaVariant);
  }
}

// Nearest-pixel path.
void RenderNearest(TIEBitmap& src, const TRenderCall& c, const TRenderRects& r) {
  TIEBitmap& dest = c.Dest;
  TIEAccessScope readWrite(dest, iedRead | iedWrite);
  const int32_t sw = src.GetWidth(), sh = src.GetHeight();
  const bool fileDest = dest.Location() == ieFile;
  TDestRows rows;
  PrepareDestRows(dest, c.RowTable, fileDest, rows);
  std::vector<uint8_t> transparencyRow;
  if (c.Transparency < 255) transparencyRow.assign(size_t(sw), uint8_t(c.Transparency));
  TSourceMaps maps;
  try {
    const auto ystep = int32_t(IETruncI64(double(r.SH) / r.H * 16384));
    const auto xstep = int32_t(IETruncI64(double(r.SW) / r.W * 16384));
    TDrawnArea a{};
    if (!AreaDrawn(c, r, sw, sh, a)) return;

    const bool useAlpha = c.EnableAlpha && src.HasAlphaChannel() && !src.GetAlphaChannel()->FullyOpaque();
    const bool fastCopy = xstep == 16384 && ystep == 16384 && src.GetPixelFormat() == ie24RGB &&
                          c.Transparency >= 255 && !useAlpha && !src.DisplayAdjust() && src.DisplayContrast() == 0 &&
                          c.Operation == ieloCopy && src.DisplayGrayMin() == 0 && src.DisplayGrayMax() == 0;
    // The block copy needs no maps.
    if (!fastCopy) BuildSourceMaps(c, r, a, sw, sh, maps);

    TIEStretchRowsParams p;
    p.RowTable = rows.Table;
    p.Dest = &dest;
    p.Transparency = c.Transparency;
    p.UseAlpha = useAlpha;
    p.TransparencyRow = transparencyRow.empty() ? nullptr : transparencyRow.data();
    p.ColumnMap = maps.Columns.empty() ? nullptr : maps.Columns.data();
    p.RowMap = maps.Rows.empty() ? nullptr : maps.Rows.data();
    p.SourceX = r.SX;
    p.SourceY = r.SY;
    p.DestX = r.X;
    p.DestY = r.Y;
    p.FirstColumn = int32_t(a.FirstCol);
    p.LastColumn = int32_t(a.LastCol);
    p.FirstRow = int32_t(a.FirstRow);
    p.LastRow = int32_t(a.LastRow);
    p.XStep = xstep;
    p.YStep = ystep;
    p.ReuseRows = c.ReuseRows;
    p.Operation = c.Operation;
    DrawRows(src, p, c.Transparency < 255 || useAlpha, fileDest, rows, maps);
  } catch (...) {
    // A failure while drawing ends it; what was drawn stays.
  }
  // The tables built here go back to the caller for the next call.
  if (!c.FreeTables) {
    if (c.RowTable && rows.Built) *c.RowTable = std::move(rows.Own);
    if (c.ColumnMap && maps.ColumnsBuilt) *c.ColumnMap = std::move(maps.OwnColumns);
    if (c.RowMap && maps.RowsBuilt) *c.RowMap = std::move(maps.OwnRows);
  }
}

}  // namespace

void TIEBitmap::RenderToTIEBitmap(TIEBitmap& dest, std::vector<uint8_t*>* rowTable, std::vector<int32_t>* columnMap,
                                  std::vector<int32_t>* rowMap, const TRect* updateArea, int32_t xDst, int32_t yDst,
                                  int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc,
                                  int32_t dySrc, bool enableAlpha, bool reuseRows, int32_t transparency,
                                  TResampleFilter filter, bool freeTables, uint8_t operation) {
  TIEAccessScope readOnly(*this, iedRead);
  // Every row renderer writes 3-byte pixels: any other destination would be overrun.
  if (dest.GetPixelFormat() != ie24RGB || dest.IsEmpty() || IsEmpty()) return;
  if (dxDst == 0 || dyDst == 0 || dxSrc == 0 || dySrc == 0) return;
  if (yDst > dest.GetHeight() - 1 || xDst > dest.GetWidth() - 1) return;
  const TRenderCall call{dest,      rowTable,  columnMap, rowMap, updateArea,
                         enableAlpha, reuseRows, std::clamp(transparency, 0, 255), filter, freeTables, operation};
  TRenderRects rects{};
  if (!ClipToDestination(*this, dest, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, rects)) return;
  try {
    if (RenderFiltered(*this, call, rects)) return;
  } catch (const std::bad_alloc&) {
    // The resampling of a very large picture may need more memory than
    // there is (copies of the source, a convolution's weights of every
    // source column): it is drawn by nearest pixel rather than not at all.
  }
  RenderNearest(*this, call, rects);
}

void TIEBitmap::DrawToTIEBitmap(TIEBitmap& dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                                int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t transparency,
                                TResampleFilter filter, uint8_t operation) {
  RenderToTIEBitmap(dest, nullptr, nullptr, nullptr, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true,
                    false, transparency, filter, true, operation);
}

void TIEBitmap::RenderToTBitmap(TBitmap& dest, std::vector<uint8_t*>* rowTable, std::vector<int32_t>* columnMap,
                                std::vector<int32_t>* rowMap, const TRect* updateArea, int32_t xDst, int32_t yDst,
                                int32_t dxDst, int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc,
                                bool enableAlpha, bool reuseRows, int32_t transparency, TResampleFilter filter,
                                bool freeTables, uint8_t operation) {
  if (dest.PixelFormat() != pf24bit) return;
  TIEBitmap wrapped;
  wrapped.EncapsulateTBitmap(&dest, false);
  RenderToTIEBitmap(wrapped, rowTable, columnMap, rowMap, updateArea, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc,
                    dySrc, enableAlpha, reuseRows, transparency, filter, freeTables, operation);
}

void TIEBitmap::DrawToTBitmap(TBitmap& dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                              int32_t ySrc, int32_t dxSrc, int32_t dySrc, int32_t transparency, TResampleFilter filter,
                              uint8_t operation) {
  RenderToTBitmap(dest, nullptr, nullptr, nullptr, nullptr, xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, true,
                  false, transparency, filter, true, operation);
}

void TIEBitmap::StretchRectTo(TIEBitmap& dest, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst, int32_t xSrc,
                              int32_t ySrc, int32_t dxSrc, int32_t dySrc, TResampleFilter filter, int32_t alphaValue) {
  if (&dest == this || IsEmpty() || dest.IsEmpty()) return;
  const TIEPixelFormat format = GetPixelFormat();
  if (filter != rfNone && (dxSrc != dxDst || dySrc != dyDst) && dxSrc > 0 && dySrc > 0 && dxDst > 0 && dyDst > 0 &&
      (dxSrc > 1 || dySrc > 1)) {
    if (dxSrc < dxDst || format != ie1g || HasAlphaChannel()) {
      const bool projection = filter == rfProjectBW || filter == rfProjectWB;
      TIEBitmap part, sized;
      if (!part.Allocate(dxSrc, dySrc, format)) return;
      part.Fill(0);
      CopyRectTo(part, xSrc, ySrc, 0, 0, dxSrc, dySrc);
      if (format == ie8p) CopyPaletteTo(&part);
      if (!sized.Allocate(dxDst, dyDst, format == ie1g && projection ? ie1g : ie24RGB)) return;
      if (format == ie1g)
        _Resample1BitEx(part, sized, filter);
      else
        _ResampleEx(part, sized, nullptr, {}, filter);
      if (HasAlphaChannel()) {
        TIEBitmap* partAlpha = part.GetAlphaChannel();
        partAlpha->Fill(0);
        GetAlphaChannel()->CopyRectTo(*partAlpha, xSrc, ySrc, 0, 0, dxSrc, dySrc);
        partAlpha->SetFullyOpaque(GetAlphaChannel()->FullyOpaque());
        ResampleGray8(*partAlpha, *sized.GetAlphaChannel(), filter);
        sized.GetAlphaChannel()->SetFullyOpaque(partAlpha->FullyOpaque());
      }
      sized.StretchRectTo(dest, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, rfNone, alphaValue);
      return;
    }
    TIEBitmap gray;
    if (!gray.Allocate(dxDst, dyDst, ie24RGB)) return;
    Average1BitToGray(*this, xSrc, ySrc, xSrc + dxSrc - 1, ySrc + dySrc - 1, gray);
    gray.StretchRectTo(dest, xDst, yDst, dxDst, dyDst, 0, 0, dxDst, dyDst, rfNone, alphaValue);
    return;
  }
  if (dxSrc <= 0 || dySrc <= 0 || dxDst <= 0 || dyDst <= 0) return;
  try {
    TIEAccessScope readOnly(*this, iedRead);
    const int32_t W = dest.GetWidth(), H = dest.GetHeight(), sw = GetWidth(), sh = GetHeight();
    const auto ystep = IETruncI64(double(dySrc) / dyDst * 16384);
    const auto xstep = IETruncI64(double(dxSrc) / dxDst * 16384);
    const int64_t x1 = std::max<int64_t>(xDst, 0), x2 = std::min<int64_t>(int64_t(xDst) + dxDst - 1, W - 1);
    const int64_t y1 = std::max<int64_t>(yDst, 0), y2 = std::min<int64_t>(int64_t(yDst) + dyDst - 1, H - 1);
    if (x1 > x2 || y1 > y2) return;
    const auto nc = int32_t(x2 - x1 + 1), nr = int32_t(y2 - y1 + 1);
    TIEBitmap* sourceAlpha = HasAlphaChannel() ? GetAlphaChannel() : nullptr;
    const bool alphaInUse =
        sourceAlpha && !sourceAlpha->FullyOpaque() && sourceAlpha->GetWidth() == sw && sourceAlpha->GetHeight() == sh;
    // Source positions are kept inside the source, whatever rectangle was asked for.
    std::vector<int32_t> columns(static_cast<size_t>(nc)), rows(static_cast<size_t>(nr));
    for (int32_t i = 0; i < nc; ++i)
      columns[size_t(i)] = int32_t(IEClampI64(xSrc + (((x1 + i - xDst) * xstep) >> 14), 0, sw - 1));
    for (int32_t i = 0; i < nr; ++i)
      rows[size_t(i)] = int32_t(IEClampI64(ySrc + ((ystep * (y1 + i - yDst)) >> 14), 0, sh - 1));

    TIEBitmap* destAlpha = dest.GetAlphaChannel();
    const auto limit = uint8_t(std::clamp(alphaValue, 0, 255));
    if (destAlpha && alphaInUse) {
      TIEAccessScope alphaRead(*sourceAlpha, iedRead);
      TIEAccessScope alphaWrite(*destAlpha, iedRead | iedWrite);
      std::vector<uint8_t> line(static_cast<size_t>(sw));
      for (int32_t j = 0; j < nr; ++j) {
        const auto* s = static_cast<const uint8_t*>(sourceAlpha->GetScanline(rows[size_t(j)]));
        if (!s) continue;
        std::memcpy(line.data(), s, line.size());
        auto* d = static_cast<uint8_t*>(destAlpha->GetScanline(int32_t(y1) + j));
        if (!d) continue;
        for (int32_t i = 0; i < nc; ++i) d[x1 + i] = std::min(limit, line[size_t(columns[size_t(i)])]);
      }
    } else if (destAlpha) {
      destAlpha->FillRect(int32_t(x1), int32_t(y1), int32_t(x2), int32_t(y2), limit);
    }
    if (dest.GetPixelFormat() != ie24RGB || (format != ie1g && format != ie24RGB)) return;
    TIEAccessScope writeDest(dest, iedRead | iedWrite);
    const size_t bpp = format == ie24RGB ? 3 : 0;
    std::vector<uint8_t> line(static_cast<size_t>(GetRowLen()));
    for (int32_t j = 0; j < nr; ++j) {
      const auto* s = static_cast<const uint8_t*>(GetScanline(rows[size_t(j)]));
      if (!s) continue;
      // A copy: in ieFile the destination's row access may end the source row's view.
      std::memcpy(line.data(), s, line.size());
      auto* row = static_cast<uint8_t*>(dest.GetScanline(int32_t(y1) + j));
      if (!row) continue;
      uint8_t* d = row + x1 * 3;
      for (int32_t i = 0; i < nc; ++i, d += 3) {
        const int32_t sx = columns[size_t(i)];
        if (bpp) {
          std::memcpy(d, line.data() + size_t(sx) * bpp, 3);
        } else {
          const uint8_t v = IEGetBit1(line.data(), sx) ? 255 : 0;
          d[0] = d[1] = d[2] = v;
        }
      }
    }
  } catch (...) {
    // A failure ends the copy; what was copied stays.
  }
}
