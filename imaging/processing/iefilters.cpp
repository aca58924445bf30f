/*
 * Convolves 8-bit gray pixels with a small kernel and builds a drop shadow out of an alpha
 * channel. The shadow code copies the alpha, blurs and shifts the live channel, then walks the
 * area pixel by pixel, weighing the copy (the object) against the live value (the shadow) to
 * choose what to store. With radius 0 the blur runs through the convolution and the shared preset
 * table, which must be built by then; other radii go to the Gaussian blur.
 */
#include "imaging/processing/iefilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/ieblurgray.h"
#include "imaging/core/ieprocutils.h"
#include "platform/rtl/exceptions.h"

void Convolve3x3Gray(TIEBitmap& bitmap, const TIEFilterPreset& preset, int32_t x1, int32_t y2, int32_t x2,
                     int32_t y1) {
  if (bitmap.GetPixelFormat() != ie8g) return;
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, w);
  y2 = std::min(y2, h);
  if (x2 <= x1 || y2 <= y1) return;
  const int32_t divisor = preset.Divisor == 0 ? 1 : preset.Divisor;
  // Every product a kernel entry can make, so the inner loop only adds.
  std::vector<std::array<int32_t, 256>> products(9);
  for (size_t k = 0; k < 9; ++k)
    for (int32_t v = 0; v < 256; ++v) products[k][size_t(v)] = preset.Kernel[k] * v;
  const size_t rw = size_t(x2 - x1);
  // Results are collected apart from the bitmap, because each pixel needs its neighbours'
  // unfiltered values. They are copied back only after the whole rectangle is computed.
  std::vector<uint8_t> out(rw * size_t(y2 - y1));
  {
    TIEAccessScope scope(bitmap, iedRead);
    for (int32_t y = y1; y < y2; ++y) {
      // At the top or bottom edge one row appears twice here. It is then locked twice and unlocked
      // twice, so the two loops over rows must stay matched.
      const int32_t rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, h - 1)};
      const uint8_t* line[3];
      for (int i = 0; i < 3; ++i) line[i] = static_cast<const uint8_t*>(bitmap.LockScanline(rows[i]));
      if (line[0] && line[1] && line[2]) {
        for (int32_t x = x1; x < x2; ++x) {
          const int32_t cols[3] = {std::max(x - 1, 0), x, std::min(x + 1, w - 1)};
          int32_t sum = 0;
          for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) sum += products[r * 3 + c][line[r][cols[c]]];
          // The sign is dropped before dividing: with the Edges kernel, a pixel of 20 among
          // neighbours of 10 sums to 80 - 160 = -80 and gives 80.
          out[size_t(y - y1) * rw + size_t(x - x1)] = uint8_t(std::clamp(std::abs(sum) / divisor, 0, 255));
        }
      }
      for (int i = 0; i < 3; ++i) bitmap.UnlockScanline(rows[i]);
    }
  }
  TIEAccessScope scope(bitmap, iedRead | iedWrite);
  for (int32_t y = y1; y < y2; ++y)
    if (auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y)))
      std::memcpy(row + x1, &out[size_t(y - y1) * rw], rw);
}

namespace {

struct TClampedRect {
  int32_t X1, Y1, X2, Y2;  // inclusive
  bool Empty() const { return X2 < X1 || Y2 < Y1; }
};

TClampedRect Widened(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int64_t by, int32_t w, int32_t h) {
  // Sums are made in 64 bits since the margin can reach INT32_MAX. The upper bound must not be
  // negative, so callers rule out empty images first.
  const auto clamp = [](int64_t v, int32_t hi) { return int32_t(std::clamp<int64_t>(v, 0, hi)); };
  TClampedRect r{clamp(int64_t(x1) - by, w - 1), clamp(int64_t(y1) - by, h - 1), clamp(int64_t(x2) + by, w - 1),
                 clamp(int64_t(y2) + by, h - 1)};
  // A rectangle wholly outside the image stays empty rather than shrinking onto its edge.
  if (int64_t(x2) + by < 0 || int64_t(y2) + by < 0 || int64_t(x1) - by > w - 1 || int64_t(y1) - by > h - 1)
    r = TClampedRect{0, 0, -1, -1};
  return r;
}

}  // namespace

int32_t ApplySoftShadow(TIEBitmap& bitmap, int32_t offsetX, int32_t offsetY, int32_t y2, int32_t x2, int32_t y1,
                        int32_t x1, uint32_t shadowColor, int32_t intensity, double radius) {
  // A radius that is not a number cannot size a kernel: it blurs as radius 0 does.
  if (!std::isfinite(radius)) radius = 0;
  const bool preset = radius == 0;
  const double r = preset ? 2 : radius;
  const int64_t offset = std::max(std::abs(int64_t(offsetX)), std::abs(int64_t(offsetY)));
  // Offsets (3, -4) and radius 2 give 2 * 4 + 10 = 18, and half of it is 9. The product is clamped
  // while still a double, because converting one beyond the integer's range is undefined.
  const int64_t wide = 2 * offset + int64_t(std::clamp(r * 5, -1e9, 1e9));
  const int32_t margin = int32_t(std::clamp<int64_t>(wide, 1, INT32_MAX));
  const int32_t half = margin / 2;
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (w <= 0 || h <= 0) return margin;
  OrderCorners(x1, y1, x2, y2);

  TIEBitmap& alpha = *bitmap.GetAlphaChannel();
  alpha.SetFullyOpaque(false);
  // Blurring overwrites the channel, so this copy is the only record of where the object itself
  // lies.
  const std::unique_ptr<TIEBitmap> original = TIEBitmap::CreateCopy(&alpha);

  const TClampedRect blur = Widened(x1, y1, x2, y2, half, w, h);
  if (!blur.Empty()) {
    if (preset) {
      // Entry 1 is the Blur kernel. The convolution takes exclusive ends, hence the + 1 below,
      // while the Gaussian call gets the inclusive corners as they are.
      if (IEFilterPresets().size() < 2) throw Exception("ApplySoftShadow: the filter presets are not built");
      Convolve3x3Gray(alpha, IEFilterPresets()[1], blur.X1, blur.Y2 + 1, blur.X2 + 1, blur.Y1);
    } else {
      GaussianBlurGray8(alpha, blur.X1, blur.Y1, radius, blur.Y2, blur.X2);
    }
    if (offsetX != 0 || offsetY != 0)
      alpha.MoveRect(blur.X1, blur.Y1, blur.X2, blur.Y2, blur.X1 + offsetX, blur.Y1 + offsetY, 0, true);
  }

  // The full margin covers the blurred area after its move: in the example above, 9 for the blur
  // and 4 for the offset stay within 18.
  const TClampedRect area = Widened(x1, y1, x2, y2, margin, w, h);
  if (area.Empty()) return margin;
  const double strength = std::clamp(intensity, 0, 100) / 100.0;
  // Intensity 50 gives d = 2, so a blurred alpha of 200 is stored as 100.
  const double d = 3 - strength * 2;
  const TIEPixelFormat f = bitmap.GetPixelFormat();
  const TRGB shadow = CreateRGB(uint8_t(shadowColor >> 16), uint8_t(shadowColor >> 8), uint8_t(shadowColor));
  for (int32_t y = area.Y1; y <= area.Y2; ++y) {
    for (int32_t x = area.X1; x <= area.X2; ++x) {
      const uint8_t o = original->GetPixelByte(x, y);
      const uint8_t s = alpha.GetPixelByte(x, y);
      // Taken for object pixels and for pixels that neither object nor shadow touches. Unless
      // partly transparent in a 24-bit image, they get their original alpha back, which undoes the
      // blur there.
      if (o != 0 || o == s) {
        if (o == 255 || o == 0 || f != ie24RGB) {
          alpha.SetPixelByte(x, y, o);
          continue;
        }
        // The shadow mixed under a partly transparent object pixel.
        const double l = s / 255.0, p = o / 255.0;
        TRGB& px = *bitmap.GetPixel24Address(x, y);
        // The shadow is laid over the old colour by l, then the object over that by p. With o =
        // 51, s = 255, c = 100 and a black shadow, m is 0, c becomes 20 and the alpha 255.
        const auto mix = [&](uint8_t& c, uint8_t sc) {
          const double m = std::trunc(l * sc + (1 - l) * c);
          c = uint8_t(std::trunc(p * c + (1 - p) * m));
        };
        mix(px.r, shadow.r);
        mix(px.g, shadow.g);
        mix(px.b, shadow.b);
        alpha.SetPixelByte(x, y, uint8_t(std::trunc((p + l * (1 - p)) * 255)));
      } else if (f == ie1g) {
        // The alpha keeps its blurred value here, so intensity has no effect on 1-bit images.
        SetBit(static_cast<uint8_t*>(bitmap.GetScanline(y)), x, false);
      } else {
        // In the remaining formats the pixel colour stays and only the alpha changes.
        if (f == ie24RGB) *bitmap.GetPixel24Address(x, y) = shadow;
        if (d != 1) alpha.SetPixelByte(x, y, uint8_t(std::trunc(s / d)));
      }
    }
  }
  return margin;
}
