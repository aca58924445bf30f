/*
 * Rounds numbers, converts colours, and copies or rewrites pixel rows in place. The routines for a
 * whole bitmap open a read and write access scope, fetch each scanline, skip null rows and pass
 * the others to a row routine. Channel reordering parses its text once into three source channels;
 * one template then serves both pixel sizes, which differ in sample type and in the table of
 * channel places. Bit runs move by whole bytes where the destination is aligned and through SetBit
 * elsewhere.
 */
#include "imaging/core/ieprocutils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/core/ieglobals.h"
#include "platform/vcl/graphics.h"

int64_t IECeil(long double x) {
  const auto t = int64_t(x);
  return x - t > 0 ? t + 1 : t;
}

// The mirror case: only negative fractions need a step, so -2.5 truncates to -2 and becomes -3.
int64_t IEFloor(long double x) {
  const auto t = int64_t(x);
  return x - t < 0 ? t - 1 : t;
}

// Each axis is swapped on its own, so the result may be the other diagonal of the same rectangle:
// (5,1)-(2,8) becomes (2,1)-(5,8).
void OrderCorners(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
  if (x2 < x1) IESwap(x1, x2);
  if (y2 < y1) IESwap(y1, y2);
}

bool IsMultipleOf90(double angle) {
  // These tests must precede the cast below: the limit 9e18 stays under the largest int64_t, and
  // NaN and infinities are refused first.
  if (!std::isfinite(angle) || angle != std::trunc(angle) || std::fabs(angle) > 9e18) return false;
  return int64_t(angle) % 90 == 0;
}

TRGB ColorToTRGB(TColor color) {
  const auto c = uint32_t(ColorToRGB(color));
  // The fields are filled blue, green, red, so a resolved colour 0x00112233 gives blue 0x11, green
  // 0x22 and red 0x33.
  return TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

uint32_t ColorToARGB(TColor color, uint8_t alpha) {
  const auto c = uint32_t(ColorToRGB(color));
  // SwapRedBlue clears the top byte, leaving room for the alpha: 0x00112233 with alpha 0x80
  // becomes 0x80332211.
  return uint32_t(alpha) << 24 | SwapRedBlue(c);
}

int32_t RGBToGray(uint32_t packed) {
  return IEGrayOf(int32_t((packed >> 16) & 0xFF), int32_t((packed >> 8) & 0xFF), int32_t(packed & 0xFF));
}

int32_t NearestPaletteIndex(const TRGB* palette, int32_t count, uint32_t packed) {
  const int32_t r = (packed >> 16) & 0xFF, g = (packed >> 8) & 0xFF, b = packed & 0xFF;
  // The largest possible sum of differences is 3 * 255 = 765, so the first entry always replaces
  // this start value.
  int32_t best = 1000, index = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t d = std::abs(palette[i].r - r) + std::abs(palette[i].g - g) + std::abs(palette[i].b - b);
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

void RGBToHSL(uint32_t packed, double& h, double& s, double& l) {
  const double r = ((packed >> 16) & 0xFF) / 255.0, g = ((packed >> 8) & 0xFF) / 255.0, b = (packed & 0xFF) / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  l = (mx + mn) / 2;
  // Gray has no hue. Returning here also keeps d and both saturation divisors below from being
  // zero.
  if (mx == mn) {
    h = s = 0;
    return;
  }
  const double d = mx - mn;
  s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  if (mx == r)
    h = (g - b) / d;
  else if (mx == g)
    h = (b - r) / d + 2;
  else
    h = (r - g) / d + 4;
  h /= 6;
  // Happens when red is largest and blue exceeds green: for (255,0,128) the hue is about -0.084
  // and wraps to 0.916.
  if (h < 0) h += 1;
}

namespace {
// One channel's level along the hue circle: it climbs from p to q in the first sixth, stays at q
// up to one half, falls back until two thirds, then rests at p. The tests rely on this order.
double HueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3.0 - t) * 6;
  return p;
}
uint8_t ChannelByte(double v) {
  const double r = std::nearbyint(v * 255);  // halves to even
  // Clamped as a double first, since casting a value outside int32_t is undefined; ClampByte then
  // brings -1 and 256 into the byte range.
  return uint8_t(ClampByte(std::isfinite(r) ? int32_t(std::clamp(r, -1.0, 256.0)) : 0));
}
}  // namespace

void HSLToRGB(TRGB& pixel, double h, double s, double l) {
  if (h < 0)
    h += 1;
  else if (h > 1)
    h -= 1;
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  if (s == 0) {
    pixel.r = pixel.g = pixel.b = ChannelByte(l);
    return;
  }
  // q is the highest channel level and p the lowest. Hue 0, saturation 1 and lightness 0.5 give q
  // = 1 and p = 0, which comes out as pure red.
  const double q = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double p = 2 * l - q;
  pixel.r = ChannelByte(HueToChannel(p, q, h + 1.0 / 3.0));
  pixel.g = ChannelByte(HueToChannel(p, q, h));
  pixel.b = ChannelByte(HueToChannel(p, q, h - 1.0 / 3.0));
}

void SetBit(uint8_t* row, int32_t n, bool value) {
  const auto mask = uint8_t(0x80 >> (n & 7));
  if (value)
    row[n >> 3] |= mask;
  else
    row[n >> 3] &= uint8_t(~mask);
}

// Reads and writes alternate in ascending order with no buffer. Within one row, a destination
// overlapping the source from further on would read bits already overwritten; CopyBitRun handles
// that case.
void CopyBitsOneByOne(uint8_t* dest, const uint8_t* source, int32_t destStart, int32_t count, int32_t sourceStart) {
  for (int32_t i = 0; i < count; ++i) SetBit(dest, destStart + i, GetBit(source, sourceStart + i));
}

void CopyBitRun(uint8_t* dest, const uint8_t* source, int32_t destStart, int32_t sourceBytes, int32_t count,
                int32_t sourceStart) {
  if (count < 1 || destStart < 0 || sourceStart < 0) return;
  // The source bytes involved go through a copy: source and destination may be one row.
  const int64_t first = sourceStart >> 3;
  // Widened because the start plus the count can exceed 32 bits.
  const int64_t last = (int64_t(sourceStart) + count - 1) >> 3;
  const int64_t available = std::min<int64_t>(last - first + 1, int64_t(sourceBytes) - first);
  if (available <= 0) return;
  std::vector<uint8_t> bits(size_t(last - first + 1), 0);
  std::memcpy(bits.data(), source + first, size_t(available));
  // Never past the bytes the source has.
  count = int32_t(std::min<int64_t>(count, available * 8 - (sourceStart & 7)));
  const int32_t shift = sourceStart & 7;
  int32_t i = 0;
  // Whole destination bytes where the run covers them, bit by bit at the ends.
  while (i < count) {
    const int32_t d = destStart + i;
    // With destStart 6 and count 12, bits 6 and 7 go singly, bits 8 to 15 as one byte, and the
    // last two singly again.
    if ((d & 7) == 0 && count - i >= 8) {
      const int32_t s = shift + i;
      const size_t k = size_t(s >> 3);
      uint32_t v = uint32_t(bits[k]) << 8;
      // The next byte is absent only at the buffer's end, and there s is byte aligned, so none of
      // its bits are needed.
      if (k + 1 < bits.size()) v |= bits[k + 1];
      // Takes eight bits out of the two-byte window: bytes 0x16 and 0xA0 read from bit 3 give
      // 0x16A0 >> 5 = 0xB5.
      dest[d >> 3] = uint8_t(v >> (8 - (s & 7)));
      i += 8;
    } else {
      SetBit(dest, d, GetBit(bits.data(), shift + i));
      ++i;
    }
  }
}

void InvertBuffer(void* buffer, int32_t length) {
  auto* p = static_cast<uint8_t*>(buffer);
  for (int32_t i = 0; i < length; ++i) p[i] = uint8_t(~p[i]);
}

void InvertBitmapBits(TIEBitmap& bitmap) {
  TIEAccessScope scope(bitmap, iedRead | iedWrite);
  // Whole rows, 16 bits at a time over (row length div 2) words, as rows are 32-bit aligned.
  const int32_t n = (bitmap.GetRowLen() / 2) * 2;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    if (void* row = bitmap.GetScanline(y)) InvertBuffer(row, n);
}

void SwapRBRow(void* row, int32_t count) {
  auto* p = static_cast<uint8_t*>(row);
  for (int32_t i = 0; i < count; ++i, p += 3) std::swap(p[0], p[2]);
}

void SwapRBRow48(void* row, int32_t count) {
  // Words, not bytes: each 16-bit sample moves whole, whatever its byte order.
  auto* p = static_cast<uint8_t*>(row);
  for (int32_t i = 0; i < count; ++i, p += 6) {
    std::swap(p[0], p[4]);
    std::swap(p[1], p[5]);
  }
}

TIEChannelOrder IEParseChannelOrder(std::string_view order) {
  // Characters, not bytes: a letter outside ASCII is one unknown character.
  TIEChannelSource chosen[3] = {iecsBlue, iecsBlue, iecsBlue};
  // Index of the current character, raised before use, so the first one lands in slot 0.
  int32_t n = -1;
  for (const char ch : order) {
    const auto byte = static_cast<unsigned char>(ch);
    // Only the lead byte of a multi-byte character is counted, and it falls to the default case as
    // blue.
    if ((byte & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte
    if (++n == 3) break;
    switch (byte) {
      case 'G':
      case 'g':
        chosen[n] = iecsGreen;
        break;
      case 'R':
      case 'r':
        chosen[n] = iecsRed;
        break;
      case '0':
        chosen[n] = iecsZero;
        break;
      default:
        chosen[n] = iecsBlue;
    }
  }
  // The slots are the blue, green and red places in that order. The text "0G" clears blue, keeps
  // green, and feeds red from blue because the third slot was never set.
  return TIEChannelOrder{chosen[0], chosen[1], chosen[2]};
}

namespace {

// The channel's place in a pixel of `places` (blue, green, red), or the zero.
template <typename T>
T ChannelOf(const T* pixel, TIEChannelSource c, const int (&places)[3]) {
  // Zero must be tested first: its enum value is 3, one past the end of places.
  return c == iecsZero ? T(0) : pixel[places[c]];
}

template <typename T>
void ReorderRow(T* row, int32_t count, const TIEChannelOrder& order, const int (&places)[3]) {
  for (int32_t i = 0; i < count; ++i, row += 3) {
    // All three samples are read before any is stored, because the pixel is rewritten in place.
    const T b = ChannelOf(row, order.Blue, places), g = ChannelOf(row, order.Green, places),
            r = ChannelOf(row, order.Red, places);
    row[places[iecsBlue]] = b;
    row[places[iecsGreen]] = g;
    row[places[iecsRed]] = r;
  }
}

// Both tables are indexed by the enum values of blue, green and red, so the enum's order must stay
// in step with them.
constexpr int kPlaces24[3] = {0, 1, 2};  // blue, green, red
constexpr int kPlaces48[3] = {2, 1, 0};

}  // namespace

void ReorderChannelsRow24(uint8_t* row, int32_t count, const TIEChannelOrder& order) {
  ReorderRow(row, count, order, kPlaces24);
}

void ReorderChannelsRow48(uint16_t* row, int32_t count, const TIEChannelOrder& order) {
  ReorderRow(row, count, order, kPlaces48);
}

void ReorderChannels(TIEBitmap& bitmap, std::string_view order, const TIEProcProgress& progress) {
  const TIEPixelFormat f = bitmap.GetPixelFormat();
  if (f != ie24RGB && f != ieRGB48) return;
  const TIEChannelOrder o = IEParseChannelOrder(order);
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  TIEAccessScope scope(bitmap, iedRead | iedWrite);
  for (int32_t y = 0; y < h; ++y) {
    if (void* row = bitmap.GetScanline(y)) {
      if (f == ie24RGB)
        ReorderChannelsRow24(static_cast<uint8_t*>(row), w, o);
      else
        ReorderChannelsRow48(static_cast<uint16_t*>(row), w, o);
    }
    // Reported after skipped rows too, and never reaches 100: a height of 4 reports 0, 25, 50 and
    // 75.
    if (progress) progress(int32_t(double(y) / h * 100));
  }
}

void SwapRBPalette(TRGB* palette, int32_t count) {
  for (int32_t i = 0; i < count; ++i) std::swap(palette[i].r, palette[i].b);
}

void CopySwapRB(void* dest, const void* source, int32_t count) {
  auto* d = static_cast<uint8_t*>(dest);
  const auto* s = static_cast<const uint8_t*>(source);
  for (int32_t i = 0; i < count; ++i, d += 3, s += 3) {
    // The whole pixel is read before writing, so dest and source may be the same address.
    const uint8_t r = s[0], g = s[1], b = s[2];
    d[0] = b;
    d[1] = g;
    d[2] = r;
  }
}
