// Platform bitmaps and canvas output of TIEBitmap.
#include "imaging/core/ievclbitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/core/iebits.h"
#include "imaging/core/ieconvert.h"
#include "imaging/core/iedebuglog.h"
#include "imaging/core/iedib.h"
#include "imaging/core/ieresample.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/graphics.h"

namespace {

// Moves pixels between the library's image and the platform bitmap in both directions, and paints
// images onto a canvas. The two copy routines first give the target its format, colours and size,
// then fill it row by row, since the row helpers write into storage that must already exist.
// Canvas output splits on the filter: the filtered path resamples into a temporary, applies gamma
// and sends it strip by strip, while the unfiltered path packs the image into one DIB and leaves
// the scaling to the draw call. Both paths end in IEDIBDrawTo. The format helpers at the end stand
// apart from this flow.
int32_t AbsRowBytes(TBitmap& bmp) { return std::abs(bmp.RowBytes()); }

void CopyRows(TIEBitmap& from, TBitmap& to) {
  // Takes the shorter of the two row lengths, so a difference in padding cannot run past either
  // buffer. The loop follows the height of the source, so the target must be sized to match
  // beforehand.
  const int32_t n = std::min(from.GetRowLen(), AbsRowBytes(to));
  for (int32_t y = 0; y < from.GetHeight(); ++y) {
    const void* src = from.GetScanline(y);
    void* dst = to.ScanLine(y);
    if (src && dst) std::memcpy(dst, src, size_t(n));
  }
}

void CopyRows(TBitmap& from, TIEBitmap& to) {
  // Here the loop follows the height of the target, which the caller has just allocated from the
  // size of the platform bitmap.
  const int32_t n = std::min(to.GetRowLen(), AbsRowBytes(from));
  for (int32_t y = 0; y < to.GetHeight(); ++y) {
    void* dst = to.GetScanline(y);
    const void* src = from.ScanLine(y);
    if (src && dst) std::memcpy(dst, src, size_t(n));
  }
}

// Maps each index to the gray of the same value, so sample bytes can be stored directly as palette
// indices.
std::vector<win::RGBQUAD> GrayTable() {
  std::vector<win::RGBQUAD> t(256);
  for (int i = 0; i < 256; ++i) t[size_t(i)] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  return t;
}

// ie16g and ie32f have no platform counterpart: they become 8-bit gray.
template <typename Sample, typename ToByte>
void CopyGrayPixels(TIEBitmap& source, TBitmap& dest, ToByte toByte) {
  // Needs dest already in 8-bit format and at the source's size, because one byte is written per
  // pixel without a further bounds check.
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    const auto* src = static_cast<const Sample*>(source.GetScanline(y));
    auto* dst = static_cast<uint8_t*>(dest.ScanLine(y));
    if (!src || !dst) continue;
    for (int32_t x = 0; x < source.GetWidth(); ++x) dst[x] = toByte(src[x]);
  }
}

void CopyPaletteFromTable(TIEBitmap& dest, const std::vector<win::RGBQUAD>& table, size_t count) {
  // Stops at the smallest of the requested count, the table's size and the image's palette length,
  // so a short colour table leaves the remaining palette entries as they were.
  for (size_t i = 0; i < count && i < table.size() && int32_t(i) < dest.GetPaletteLen(); ++i)
    dest.SetPaletteColor(int32_t(i), TRGB{table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed});
}

void CopyFromTBitmapIntoVcl(TIEBitmap& dest, TBitmap& source) {
  // The 1 x 1 allocation only brings the image's own platform bitmap into being; Assign then
  // replaces its contents.
  if (!dest.VclBitmap()) dest.Allocate(1, 1, ie24RGB);
  TBitmap* own = dest.VclBitmap();
  if (!own) return;
  const TPixelFormat pf = source.PixelFormat();
  // Other depths are converted in the caller's bitmap itself, so source is a 24-bit bitmap
  // afterwards.
  if (pf != pf1bit && pf != pf24bit && pf != pf32bit) source.SetPixelFormat(pf24bit);
  // The source may already be the image's own bitmap; then nothing is copied and only the sync
  // below is needed.
  if (own != &source) own->Assign(&source);
  dest.SyncFromVclBitmap();
}

}  // namespace

void IECopyToTBitmap(TIEBitmap& source, TBitmap& dest) {
  // Shrinking first means the format change has just one pixel to convert instead of the old
  // picture. The formats that throw or return below therefore leave dest at 1 x 1.
  dest.SetSize(1, 1);
  const TIEPixelFormat format = source.GetPixelFormat();
  switch (format) {
    case ie1g:
      dest.SetPixelFormat(pf1bit);
      dest.SetColorTable({win::RGBQUAD{0, 0, 0, 0}, win::RGBQUAD{255, 255, 255, 0}});
      dest.SetMonochrome(true);
      break;
    case ie8p: {
      dest.SetPixelFormat(pf8bit);
      std::vector<win::RGBQUAD> table(256);
      // Entries beyond the image's palette keep the zeros the vector was created with, which is
      // black.
      for (int32_t i = 0; i < 256 && i < source.GetPaletteLen(); ++i) {
        const TRGB c = source.GetPaletteColor(i);
        table[size_t(i)] = win::RGBQUAD{c.b, c.g, c.r, 0};
      }
      dest.SetColorTable(table);
      break;
    }
    case ie8g:
    case ie16g:
    case ie32f:
      dest.SetPixelFormat(pf8bit);
      dest.SetColorTable(GrayTable());
      break;
    case ie24RGB:
      dest.SetPixelFormat(pf24bit);
      break;
    case ie32RGB:
      dest.SetPixelFormat(pf32bit);
      break;
    case ieCMYK:
      throw Exception("CMYK to TBitmap not supported");
    case ieRGB48:
      throw Exception("RGB48 to TBitmap not supported");
    case ieCIELab:
      throw Exception("CIELab to TBitmap not supported");
    default:
      return;
  }
  // The real size is set only now, after the format, so the rows have their final depth before
  // pixels are written.
  dest.SetSize(source.GetWidth(), source.GetHeight());
  if (format == ie16g)
    CopyGrayPixels<uint16_t>(source, dest, [](uint16_t v) { return uint8_t(v >> 8); });
  else if (format == ie32f)
    // Out-of-range samples are clamped: trunc(v * 255) of them does not fit a byte.
    CopyGrayPixels<float>(source, dest, [](float v) {
      // A sample of 0.5 gives 127.5 and is cut to 127. NaN passes through clamp unchanged and has
      // no defined byte value, so it is turned into 0.
      const double t = std::trunc(double(v) * 255.0);
      return uint8_t(std::isnan(t) ? 0 : std::clamp(t, 0.0, 255.0));
    });
  else
    CopyRows(source, dest);
}

void IECopyFromTBitmap(TIEBitmap& dest, TBitmap& source) {
  // An image that lives in a platform bitmap takes over the whole bitmap, so the conversions by
  // format below apply only to the other locations.
  if (dest.Location() == ieTBitmap) {
    CopyFromTBitmapIntoVcl(dest, source);
    dest.SetFullyOpaque(false);
    return;
  }
  const int32_t w = source.Width(), h = source.Height();
  switch (source.PixelFormat()) {
    case pf1bit:
      if (source.Monochrome()) {
        if (dest.Allocate(w, h, ie1g)) CopyRows(source, dest);
      } else if (dest.Allocate(w, h, ie8p)) {
        // A 1-bit bitmap that is not monochrome may have any two colours, which ie1g could not
        // keep, so its bits are widened to palette indices 0 and 1.
        CopyPaletteFromTable(dest, source.ColorTable(), 2);
        for (int32_t y = 0; y < h; ++y) {
          const auto* src = static_cast<const uint8_t*>(source.ScanLine(y));
          auto* dst = static_cast<uint8_t*>(dest.GetScanline(y));
          // The leftmost pixel sits in the highest bit: x = 10 reads byte 1 with mask 0x20.
          for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
        }
      }
      break;
    case pf4bit:
      if (dest.Allocate(w, h, ie8p)) {
        CopyPaletteFromTable(dest, source.ColorTable(), 16);
        for (int32_t y = 0; y < h; ++y) {
          const auto* src = static_cast<const uint8_t*>(source.ScanLine(y));
          auto* dst = static_cast<uint8_t*>(dest.GetScanline(y));
          // Two pixels share a byte, the even one in the high half: x = 4 is the upper and x = 5
          // the lower nibble of byte 2.
          for (int32_t x = 0; x < w; ++x) dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
        }
      }
      break;
    case pf8bit:
      if (dest.Allocate(w, h, ie8p)) {
        CopyPaletteFromTable(dest, source.ColorTable(), 256);
        CopyRows(source, dest);
      }
      break;
    case pf15bit:
    case pf16bit: {
      const bool is565 = source.PixelFormat() == pf16bit;
      if (!dest.Allocate(w, h, ie24RGB)) break;
      for (int32_t y = 0; y < h; ++y) {
        const auto* src = static_cast<const uint8_t*>(source.ScanLine(y));
        auto* dst = static_cast<uint8_t*>(dest.GetScanline(y));
        for (int32_t x = 0; x < w; ++x) {
          // Each pixel is a 16-bit word with its low byte first: blue in the low 5 bits, then
          // green, then red.
          const uint32_t word = src[2 * x] | uint32_t(src[2 * x + 1]) << 8;
          uint8_t* p = dst + 3 * x;
          // Multiplying by 8 fills the low bits with zeros, so full intensity becomes 31 * 8 =
          // 248, not 255; 6-bit green reaches 63 * 4 = 252.
          p[0] = uint8_t((word & 31) * 8);
          if (is565) {
            p[1] = uint8_t(((word >> 5) & 63) * 4);
            p[2] = uint8_t((word >> 11) * 8);
          } else {
            p[1] = uint8_t(((word >> 5) & 31) * 8);
            // Unlike the 5-6-5 case, red needs a mask here, because bit 15 is not part of the
            // colour.
            p[2] = uint8_t(((word >> 10) & 31) * 8);
          }
        }
      }
      break;
    }
    case pf24bit:
      if (dest.Allocate(w, h, ie24RGB)) CopyRows(source, dest);
      break;
    case pf32bit:
      if (dest.Allocate(w, h, ie32RGB)) CopyRows(source, dest);
      break;
    default:
      break;
  }
  // Cleared even when the allocation failed or the format was not handled.
  dest.SetFullyOpaque(false);
}

void IEDIBDrawTo(TCanvas& canvas, win::HGLOBAL dib, int32_t xSrc, int32_t ySrc, int32_t wSrc, int32_t hSrc,
                 int32_t xDst, int32_t yDst, int32_t wDst, int32_t hDst) {
  // The view's pointers lead into the locked block, so the lock has to last until StretchDIBits
  // has returned.
  TIEGlobalLock lock(dib);
  TIEDIBView v;
  // The block must hold every row StretchDIBits may read.
  if (!lock.Data() || !IEViewDIB(lock.Data(), lock.Size(), nullptr, 0, v) || v.IsFourCC()) return;
  win::BITMAPINFO256 info;
  IEDIBInfoOf(v, info);
  const win::HDC dc = canvas.Handle();
  // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining them. The
  // previous mode is put back afterwards because the device context belongs to the canvas.
  const int oldMode = win::SetStretchBltMode(dc, win::COLORONCOLOR);
  win::StretchDIBits(dc, xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc, v.Bits,
                     reinterpret_cast<const win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS, win::SRCCOPY);
  win::SetStretchBltMode(dc, oldMode);
}

void IEPrintPict(TCanvas& canvas, int32_t xDst, int32_t yDst, TIEBitmap& bitmap, int32_t xSrc, int32_t ySrc,
                 int32_t w, int32_t h) {
  IEDebugLogWrite("PrintPict: calling _CopyBitmaptoDIBEx");
  TIEGlobalBlock dib(_CopyBitmaptoDIBEx(bitmap, xSrc, ySrc, xSrc + w, ySrc + h, 200, 200));
  IEDebugLogWrite("PrintPict: calling _DIBDrawTo");
  // The block holds the rectangle as clipped to the image.
  const int32_t dw = std::min(xSrc + w, bitmap.GetWidth()) - std::max(xSrc, 0);
  // With ySrc = 80, h = 50 and an image of 100 rows this gives 100 - 80 = 20, so no rows beyond
  // the block are requested.
  const int32_t dh = std::min(ySrc + h, bitmap.GetHeight()) - std::max(ySrc, 0);
  IEDIBDrawTo(canvas, dib.Get(), 0, 0, dw, dh, xDst, yDst, dw, dh);
  IEDebugLogWrite("PrintPict: calling GlobalFree");
}

int32_t IECanvasStripHeight(int32_t w, int32_t h, int64_t memoryThreshold) {
  const int64_t r = IEBitmapRowLen(w, 24, 32);
  if (r <= 0) return 1;
  // For w = 1000 a row takes 3000 bytes, so a threshold of 12,000,000 allows 3,000,000 / 3000 =
  // 1000 rows, or h if that is less. The lower bound of 1 holds even for a tiny threshold, and the
  // strip loop relies on it to advance.
  int64_t s = std::max<int64_t>(1, std::min<int64_t>(h, (memoryThreshold / 4) / r));
  while (s > 1 && s * r > 41943040) --s;
  return int32_t(s);
}

namespace {

// The filtered path: one resampled temporary sent in horizontal strips.
void RenderFiltered(TIEBitmap& bitmap, TCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h,
                    TResampleFilter filter, double gamma) {
  const TIEPixelFormat format = bitmap.GetPixelFormat();
  TIEPixelFormat tempFormat = format;
  // Only the two projection filters keep a 1-bit result; the others get a 24-bit temporary, which
  // can hold shades between black and white and also becomes subject to gamma below.
  if (format == ie1g) tempFormat = (filter == rfProjectBW || filter == rfProjectWB) ? ie1g : ie24RGB;
  if (w < 0 || h < 0) return;
  const int32_t strip = IECanvasStripHeight(w, h, bitmap.MemoryThreshold());
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: stripHeight=" + std::to_string(strip));
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: allocating " + std::to_string(w) + "x" + std::to_string(h));
  auto temp = TIEBitmap::CreateSized(w, h, tempFormat);
  if (!temp || temp->GetWidth() != w) return;
  if (format == ie1g) {
    IEDebugLogWrite("TIEBitmap.RenderToCanvas: _Resample1BitEx");
    _Resample1BitEx(bitmap, *temp, filter);
  } else if (format == ie24RGB) {
    IEDebugLogWrite("TIEBitmap.RenderToCanvas: _ResampleEx");
    _ResampleEx(bitmap, *temp, nullptr, {}, filter);
  } else {
    IEDebugLogWrite("TIEBitmap.RenderToCanvas: _IEBmpStretchEx");
    // The filter is not passed on here: for these formats any value other than rfNone merely
    // selects this path.
    _IEBmpStretchEx(bitmap, *temp);
  }
  canvas.SetCopyMode(cmSrcCopy);
  if (temp->GetPixelFormat() == ie24RGB && gamma != 1 && gamma > 0) {
    IEDebugLogWrite("TIEBitmap.RenderToCanvas: gamma");
    const std::vector<uint8_t> table = IEGammaTable(gamma);
    for (int32_t row = 0; row < h; ++row) {
      auto* p = static_cast<uint8_t*>(temp->GetScanline(row));
      // The same table serves all three channels, and stopping at 3 * w leaves the row padding
      // alone.
      for (int32_t i = 0; i < 3 * w; ++i) p[i] = table[p[i]];
    }
  }
  // Each strip is at most `strip` rows and the last one what remains, so the loop always ends.
  for (int32_t top = 0; top < h; top += strip) {
    IEDebugLogWrite("TIEBitmap.RenderToCanvas: PrintPict y=" + std::to_string(top));
    // The offset top applies to both the temporary and the canvas, so the strips join without
    // gaps: h = 2500 with strips of 1000 sends 1000, 1000 and 500 rows.
    IEPrintPict(canvas, x, y + top, *temp, 0, top, w, std::min(strip, h - top));
  }
}

void RenderUnfiltered(TIEBitmap& bitmap, TCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h, double gamma) {
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0");
  TIEGlobalBlock dib(_CopyBitmaptoDIBEx(bitmap, 0, 0, 0, 0, 200, 200));
  if (!dib.Get()) return;
  if (gamma != 1 && gamma > 0) {
    GammaCorrectDIB(dib.Get(), gamma);
    // Paletted images carry their colours in the table, which the DIB gamma leaves alone.
    TIEGlobalLock lock(dib.Get());
    TIEDIBView v;
    // Up to 8 bits per pixel the pixels are indices, so gamma has to change the colours they refer
    // to. The entries are rewritten inside the block, four bytes apart, with the fourth byte
    // untouched.
    if (lock.Data() && IEViewDIB(lock.Data(), lock.Size(), nullptr, 0, v) && v.BitCount <= 8) {
      const std::vector<uint8_t> table = IEGammaTable(gamma);
      auto* entries = const_cast<uint8_t*>(v.Table);
      for (int64_t i = 0; i < v.TableEntries; ++i)
        for (int64_t c = 0; c < 3; ++c) entries[4 * i + c] = table[entries[4 * i + c]];
    }
  }
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: calling _DIBDrawTo");
  IEDIBDrawTo(canvas, dib.Get(), 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), x, y, w, h);
}

}  // namespace

void IERenderToCanvas(TIEBitmap& bitmap, TCanvas& canvas, int32_t x, int32_t y, int32_t w, int32_t h,
                      TResampleFilter filter, double gamma) {
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: begin");
  // Only zero sizes stop here. Negative ones go on: the filtered path rejects them itself, the
  // unfiltered one hands them to StretchDIBits.
  if (bitmap.GetWidth() != 0 && bitmap.GetHeight() != 0 && w != 0 && h != 0) {
    if (filter != rfNone)
      RenderFiltered(bitmap, canvas, x, y, w, h, filter, gamma);
    else
      RenderUnfiltered(bitmap, canvas, x, y, w, h, gamma);
  }
  IEDebugLogWrite("TIEBitmap.RenderToCanvas: end");
}

int32_t IEVclPixelFormatBitCount(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
      return 15;
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

// This mapping is coarser than IECopyFromTBitmap, which turns pf32bit into ie32RGB and a pf1bit
// bitmap that is not monochrome into ie8p.
TIEPixelFormat IEVclPixelFormatToIE(TPixelFormat format) {
  switch (format) {
    case pf1bit:
      return ie1g;
    case pf4bit:
    case pf8bit:
      return ie8p;
    default:
      return ie24RGB;
  }
}

// Rows are padded to whole 32-bit units: 5 pixels of pf24bit need 15 bytes and take 16.
int64_t IEVclRowLen(int32_t width, TPixelFormat format) {
  return IEBitmapRowLen(width, IEVclPixelFormatBitCount(format), 32);
}
