/*
 * Paints or compares pixels row by row under an access scope, and works out from plain arithmetic
 * whether a new image would fit the limits. The fill writes three formats itself and hands the
 * others to the bitmap. The comparison settles size, format and presence of alpha first, because
 * its row helper measures both images by the first one; that helper then serves the pixels and the
 * alpha channels alike.
 */
#include "imaging/processing/iefillrect.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/ieprocutils.h"
#include "platform/gdi/imagegate.h"

void FillRectColor(TIEBitmap& bitmap, int32_t x1, int32_t y1, const TIEProcProgress& progress, uint32_t color,
                   int32_t y2, int32_t x2) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, bitmap.GetWidth());
  y2 = std::min(y2, bitmap.GetHeight());
  if (x2 <= x1 || y2 <= y1) return;
  const TIEPixelFormat f = bitmap.GetPixelFormat();
  if (f != ie1g && f != ie8g && f != ie24RGB) {
    bitmap.FillRect(x1, y1, x2 - 1, y2 - 1, double(SwapRedBlue(color)));
    return;
  }
  const TRGB rgb = CreateRGB(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color));
  const uint8_t gray = uint8_t(RGBToGray(color));
  // Only the red byte decides: 0x010000 sets the bits, 0x00FFFF clears them.
  const bool white = (color & 0xFF0000) != 0;
  TIEAccessScope scope(bitmap, iedRead | iedWrite);
  for (int32_t y = y1; y < y2; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    if (row) {
      if (f == ie1g)
        for (int32_t x = x1; x < x2; ++x) SetBit(row, x, white);
      else if (f == ie8g)
        std::memset(row + x1, gray, size_t(x2 - x1));
      else
        std::fill(reinterpret_cast<TRGB*>(row) + x1, reinterpret_cast<TRGB*>(row) + x2, rgb);
    }
    // The added half keeps the divisor above zero when a single row is filled.
    if (progress) progress(int32_t((y - y1 + 1) * (100.0 / (y2 - 1 - y1 + 0.5))));
  }
}

namespace {

// The bytes of a row that hold pixels: padding, and in 1-bit rows the bits
// past the last pixel, are left out (allocation does not clear them).
bool SameRows(TIEBitmap& a, TIEBitmap& b) {
  const int32_t w = a.GetWidth(), h = a.GetHeight();
  const int64_t bits = int64_t(w) * a.GetBitCount();
  const size_t whole = size_t(bits / 8);
  // Ten 1-bit pixels give whole = 1 and a mask of 0xC0, the two leading bits of the second byte.
  // With no bits left over the mask is 0 and the byte after the whole ones is not read.
  const uint8_t lastMask = uint8_t(0xFF00 >> (bits % 8));
  TIEAccessScope ra(a, iedRead), rb(b, iedRead);
  for (int32_t y = 0; y < h; ++y) {
    // In file storage a row is valid only until the next one is asked for.
    auto* pa = static_cast<const uint8_t*>(a.LockScanline(y));
    auto* pb = static_cast<const uint8_t*>(b.LockScanline(y));
    bool same = pa && pb && std::memcmp(pa, pb, whole) == 0 &&
                (lastMask == 0 || ((pa[whole] ^ pb[whole]) & lastMask) == 0);
    // Both rows are released before the early return, so a mismatch leaves no lock behind.
    a.UnlockScanline(y);
    b.UnlockScanline(y);
    if (!same) return false;
  }
  return true;
}

}  // namespace

bool SameBitmapContent(TIEBitmap& a, TIEBitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  if (a.GetPixelFormat() != b.GetPixelFormat()) return false;
  if (a.HasAlphaChannel() != b.HasAlphaChannel()) return false;
  if (!SameRows(a, b)) return false;
  if (!a.HasAlphaChannel()) return true;
  // Images of equal size can still carry channels of different sizes, and SameRows would run past
  // the smaller one.
  TIEBitmap& aa = *a.GetAlphaChannel();
  TIEBitmap& ab = *b.GetAlphaChannel();
  return aa.GetWidth() == ab.GetWidth() && aa.GetHeight() == ab.GetHeight() && SameRows(aa, ab);
}

bool IEProcSizeAllowed(int64_t width, int64_t height, TIEPixelFormat format, bool withAlpha) {
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return false;
  // Rows round up to four bytes: ten 24-bit pixels are 240 bits, so 32 bytes, and their alpha row
  // takes 12. The INT32_MAX bound above keeps these products within 64 bits.
  const int64_t rowBytes = (width * IEPixelFormatInfo(format).BitsPerPixel + 31) / 32 * 4;
  const int64_t alphaRowBytes = withAlpha ? (width + 3) / 4 * 4 : 0;
  int64_t bytes = 0;
  return width * height <= win::ImagePixelLimit() && win::ImageBufferBytes(rowBytes + alphaRowBytes, height, 1, bytes);
}
