/*
 * Blends a layer's 24-bit blue-green-red pixels into a destination in place, one pixel or one row
 * at a time. Operations that treat the three channels alike are instances of one template, reached
 * through a table indexed by the operation code; the rest are cases of a switch. The row routine
 * tries a vector version for the anaglyph modes, falls back to a scalar loop, and passes the
 * remaining operations to the pixel routine. Codes that match no operation leave the destination
 * unchanged.
 */
#include "imaging/core/ieblend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "imaging/core/ieblendvector.h"
#include "imaging/core/ieconvert.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/ieprocutils.h"

namespace {

// Byte offsets inside a blue-green-red pixel.
constexpr int kB = 0, kG = 1, kR = 2;

// One channel of the per-channel operations ieloAdd..ieloStamp. Every result
// stays within 0..255.
template <int Op>
inline int32_t Channel(int32_t s, int32_t d) {
  if constexpr (Op == ieloAdd) return std::min(255, d + s);
  if constexpr (Op == ieloDifference) return std::abs(d - s);
  // The divisor is at least 1, so a black layer channel leaves the destination as it is.
  if constexpr (Op == ieloDivide) return d / std::max(s, 1);
  // Shifting by 8 divides by 256, not 255, so white on white gives 65025 >> 8 = 254.
  if constexpr (Op == ieloMultiply) return (d * s) >> 8;
  if constexpr (Op == ieloOr) return d | s;
  if constexpr (Op == ieloAnd) return d & s;
  if constexpr (Op == ieloXor) return d ^ s;
  if constexpr (Op == ieloLighter) return std::max(d, s);
  if constexpr (Op == ieloDarker) return std::min(d, s);
  if constexpr (Op == ieloAverage) return (d + s) >> 1;
  if constexpr (Op == ieloScreen) return int32_t(255 - (255 - d) * (255 - s) / 255.0);
  // For s = 200 and d = 100 the inner value is -45, giving 210.
  if constexpr (Op == ieloNegation) return 255 - std::abs(255 - s - d);
  if constexpr (Op == ieloExclusion) return s + d - ((s * d) >> 7);
  // Multiplies in the dark half and screens in the light half, with the destination choosing the
  // half; ieloHardLight is the same formula with the layer choosing.
  if constexpr (Op == ieloOverlay) return d < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
  if constexpr (Op == ieloHardLight) return s < 128 ? (s * d) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
  if constexpr (Op == ieloSoftLight) {
    const double sf = s / 255.0, df = d / 255.0;
    const double r = sf < 0.5 ? df * df * (1 - 2 * sf) + 2 * sf * df : std::sqrt(df) * (2 * sf - 1) + 2 * df * (1 - sf);
    return int32_t(r * 255);
  }
  // Goes from the product m to the screen k in proportion to d: with s = d = 128, m is 64, k is
  // 192 and the result is 64 + 64 = 128.
  if constexpr (Op == ieloSoftLightMix) {
    const int32_t m = (d * s) >> 8;
    const int32_t k = 255 - (((255 - d) * (255 - s)) >> 8);
    return m + (((k - m) * d) >> 8);
  }
  // The test for 255 keeps the divisor above zero. d = 64 and s = 127 give 16384 / 128 = 128.
  // ieloInverseDodge exchanges the roles of s and d.
  if constexpr (Op == ieloColorDodge) return s == 255 ? 255 : std::min(255, (d << 8) / (255 - s));
  // Here a zero layer is the divisor to avoid. d = 192 and s = 128 give 255 - 16128 / 128 = 129.
  if constexpr (Op == ieloColorBurn) return s == 0 ? 0 : std::max(0, 255 - ((255 - d) << 8) / s);
  if constexpr (Op == ieloInverseDodge) return d == 255 ? 255 : std::min(255, (s << 8) / (255 - d));
  if constexpr (Op == ieloInverseBurn) return d == 0 ? 0 : std::max(0, 255 - ((255 - s) << 8) / d);
  if constexpr (Op == ieloSoftDodge) {
    if (s + d < 256) return s == 255 ? 255 : std::min(255, (d << 7) / (255 - s));
    // d cannot be zero here: s + d is at least 256 and s is at most 255. The same reasoning
    // protects the division by s in ieloSoftBurn.
    return std::max(0, 255 - ((255 - s) << 7) / d);
  }
  if constexpr (Op == ieloSoftBurn) {
    if (s + d < 256) return d == 255 ? 255 : std::min(255, (s << 7) / (255 - d));
    return std::max(0, 255 - ((255 - d) << 7) / s);
  }
  // ieloReflect and ieloGlow are one formula with s and d exchanged, and so are ieloFreeze and
  // ieloHeat below; each guards its own divisor first.
  if constexpr (Op == ieloReflect) return s == 255 ? 255 : std::min(255, (d * d) / (255 - s));
  if constexpr (Op == ieloGlow) return d == 255 ? 255 : std::min(255, (s * s) / (255 - d));
  if constexpr (Op == ieloFreeze) return s == 0 ? 0 : std::max(0, 255 - ((255 - d) * (255 - d)) / s);
  if constexpr (Op == ieloHeat) return d == 0 ? 0 : std::max(0, 255 - ((255 - s) * (255 - s)) / d);
  if constexpr (Op == ieloSubtract) return std::clamp(d + s - 256, 0, 255);
  if constexpr (Op == ieloCosine) return std::min(255, IECosineBlendTable[size_t(s)] + IECosineBlendTable[size_t(d)]);
  // A layer value of 128 is neutral, since 2 x 128 cancels the 256; darker values lower the
  // destination and lighter ones raise it.
  if constexpr (Op == ieloStamp) return std::clamp(d + 2 * s - 256, 0, 255);
  // Reached for codes without a branch above, so that each table entry can be instantiated and
  // such an entry changes nothing.
  return d;
}

template <int Op>
void ChannelRow(const uint8_t* layer, uint8_t* dest, int32_t count) {
  for (int32_t i = 0; i < count * 3; ++i) dest[i] = uint8_t(Channel<Op>(layer[i], dest[i]));
}

using TChannelRowFn = void (*)(const uint8_t*, uint8_t*, int32_t);

template <size_t... I>
constexpr std::array<TChannelRowFn, sizeof...(I)> MakeChannelRows(std::index_sequence<I...>) {
  return {&ChannelRow<int(I)>...};
}
// Entry op for ieloAdd..ieloStamp; entry 0 is unused.
constexpr auto kChannelRows = MakeChannelRows(std::make_index_sequence<ieloStamp + 1>{});

inline uint32_t Packed(const uint8_t* p) { return uint32_t(p[kR]) << 16 | uint32_t(p[kG]) << 8 | p[kB]; }

// The HSL mixes: hue (h), saturation (s) and lightness (l), each taken from
// the layer when its flag is set, else from the destination.
void HslMix(const uint8_t* layer, uint8_t* dest, bool h, bool s, bool l) {
  double lh, ls, ll, dh, ds, dl;
  RGBToHSL(Packed(layer), lh, ls, ll);
  RGBToHSL(Packed(dest), dh, ds, dl);
  TRGB out;
  // All six components are read before dest is written, so the result can replace one of its own
  // sources.
  HSLToRGB(out, h ? lh : dh, s ? ls : ds, l ? ll : dl);
  dest[kB] = out.b;
  dest[kG] = out.g;
  dest[kR] = out.r;
}

inline void GrayAnaglyph(const uint8_t* s, uint8_t* d) {
  // Both grays are computed before the first write, because the destination's gray needs its
  // original red. It ends up in red, and the layer's gray in green and blue.
  const auto gl = uint8_t(IEGrayOf(d[kR], d[kG], d[kB]));
  const auto gr = uint8_t(IEGrayOf(s[kR], s[kG], s[kB]));
  d[kR] = gl;
  d[kG] = gr;
  d[kB] = gr;
}

}  // namespace

// Changes only the three bytes at dest. row matters just to the interlace modes, which use its
// parity.
void IEBlendPixel(const uint8_t* layer, uint8_t* dest, uint8_t operation, int32_t row) {
  switch (operation) {
    case ieloCopy:
      std::memcpy(dest, layer, 3);
      return;
    case ieloRed:
      dest[kR] = layer[kR];
      return;
    case ieloGreen:
      dest[kG] = layer[kG];
      return;
    case ieloBlue:
      dest[kB] = layer[kB];
      return;
    case ieloHue:
      HslMix(layer, dest, true, false, false);
      return;
    case ieloSaturation:
      HslMix(layer, dest, false, true, false);
      return;
    case ieloHueSaturation:
      HslMix(layer, dest, true, true, false);
      return;
    case ieloHueLightness:
      HslMix(layer, dest, true, false, true);
      return;
    case ieloAnaglyphGray:
      GrayAnaglyph(layer, dest);
      return;
    case ieloAnaglyphColor:
      dest[kG] = layer[kG];
      dest[kB] = layer[kB];
      return;
    case ieloAnaglyphDubois:
      IEDuboisPixelExact(layer, dest);
      return;
    case ieloInterlaceEven:
      if ((row & 1) == 0) std::memcpy(dest, layer, 3);
      return;
    case ieloInterlaceOdd:
      if ((row & 1) != 0) std::memcpy(dest, layer, 3);
      return;
    case ieloAnaglyphRedGreen:
      dest[kG] = layer[kG];
      dest[kB] = 0;
      return;
    default:
      // The bound keeps the index inside the table; the row function is run for a single pixel.
      if (operation <= ieloStamp) kChannelRows[operation](layer, dest, 1);
      return;
  }
}

// Gives a run of pixels of one destination row the same operation. A count of zero or less does
// nothing.
void IEBlendRow(const uint8_t* layer, uint8_t* dest, int32_t count, uint8_t operation, int32_t row) {
  if (count <= 0) return;
  const size_t bytes = size_t(count) * 3;
  switch (operation) {
    case ieloCopy:
      // memmove allows the two rows to overlap.
      std::memmove(dest, layer, bytes);
      return;
    case ieloAnaglyphGray:
      // True means the row is done. After false the loop starts again at the first pixel and reads
      // dest, so the vector routine must not have changed it in that case.
      if (IEBlendGrayRowVector(layer, dest, count, IELuminanceWeights)) return;
      for (size_t i = 0; i < bytes; i += 3) GrayAnaglyph(layer + i, dest + i);
      return;
    case ieloAnaglyphColor:
      // The last argument is 0 here and 1 for ieloAnaglyphRedGreen, which clears blue instead of
      // copying it.
      if (IEBlendChannelsRowVector(layer, dest, count, 0)) return;
      for (size_t i = 0; i < bytes; i += 3) {
        dest[i + kG] = layer[i + kG];
        dest[i + kB] = layer[i + kB];
      }
      return;
    case ieloAnaglyphDubois:
      if (IEBlendDuboisRowVector(layer, dest, count)) return;
      for (size_t i = 0; i < bytes; i += 3) IEDuboisPixelExact(layer + i, dest + i);
      return;
    case ieloInterlaceEven:
    case ieloInterlaceOdd:
      // The parity is the destination row's, so a whole row is taken or left.
      if ((row & 1) == (operation == ieloInterlaceEven ? 0 : 1)) std::memmove(dest, layer, bytes);
      return;
    case ieloAnaglyphRedGreen:
      if (IEBlendChannelsRowVector(layer, dest, count, 1)) return;
      for (size_t i = 0; i < bytes; i += 3) {
        dest[i + kG] = layer[i + kG];
        dest[i + kB] = 0;
      }
      return;
    default:
      if (operation >= ieloAdd && operation <= ieloStamp) {
        // The operation is looked up once for the row, not once per pixel.
        kChannelRows[operation](layer, dest, count);
        return;
      }
      if (operation >= IELayerOperationCount) return;
      // Single-channel copies and HSL mixes have no row version and go through the switch for each
      // pixel.
      for (size_t i = 0; i < bytes; i += 3) IEBlendPixel(layer + i, dest + i, operation, row);
      return;
  }
}
