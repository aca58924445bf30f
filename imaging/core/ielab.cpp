#include "imaging/core/ielab.h"

#include <algorithm>
#include <cmath>

#include "imaging/core/iebits.h"

namespace {

using real = long double;

real Linearize(real c) { return c <= 0.04045L ? c / 12.92L : IEPower(double((c + 0.055L) / 1.055L), 2.4); }

real LabF(real t) { return t > 0.008856L ? IEPower(double(t), 1.0 / 3.0) : 7.787L * t + 16.0L / 116.0L; }

real LabFInverse(real f) {
  const real f3 = f * f * f;
  return f3 > 0.008856L ? f3 : (f - 0.13793103448L) / 7.787L;
}

real Compand(real c) { return c <= 0.0031308L ? 12.92L * c : 1.055L * IEPower(double(c), 1.0 / 2.4) - 0.055L; }

uint8_t ToByte(real c) {
  // nearbyint rounds halves to even in the default rounding mode.
  const real v = std::nearbyint(c * 255.0L);
  return v <= 0 ? 0 : v >= 255 ? 255 : uint8_t(v);
}

// Truncated toward zero, then kept as its low 8 bits.
uint8_t LowByte(real v) {
  if (!(v > -1e9L && v < 1e9L)) return 0;
  return uint8_t(int64_t(v) & 0xFF);
}

real LabFy(uint8_t l) { return (real(l) * 0.39215686275L + 16.0L) / 116.0L; }

uint8_t ChannelByte(real c) { return ToByte(Compand(c)); }

// The conversion as defined, in extended precision. Its values are the ones
// every other path must give; the fast path below falls back to it, rarely.
[[gnu::noinline, gnu::cold]] TRGB LabToRGBExact(uint8_t l, int8_t a, int8_t b) {
  const real fy = LabFy(l);
  const real fx = fy + real(a) / 500.0L;
  const real fz = fy - real(b) / 200.0L;
  const real x = LabFInverse(fx) * 0.95047L;
  const real y = LabFInverse(fy);
  const real z = LabFInverse(fz) * 1.08883L;
  const real r = 3.2406L * x - 1.5372L * y - 0.4986L * z;
  const real g = -0.9689L * x + 1.8758L * y + 0.0415L * z;
  const real bl = 0.0557L * x - 0.204L * y + 1.057L * z;
  TRGB rgb;
  rgb.r = ChannelByte(r);
  rgb.g = ChannelByte(g);
  rgb.b = ChannelByte(bl);
  return rgb;
}

// The fast path works in double precision and decides each channel's byte by
// where its linear value lies among the 255 values at which the exact byte
// steps up (it never steps down as the value rises). Those steps are found
// once on the exact routine. Any value of the fast path that lies within
// kMargin of a step, or of the threshold between the two branches of the
// inverse of f, could land on the other side in extended precision and goes
// to the exact routine instead. The double values stay within 1e-13 of their
// extended counterparts (a few roundings of quantities below 10), far inside
// the margin; the exhaustive test of every Lab pixel checks the whole
// construction.
constexpr double kMargin = 1e-10;
constexpr double kCubeThreshold = 0.008856;

// Linear values 0..1 fall in kBuckets equal buckets; a bucket is narrower than
// the closest two steps (1 / (12.92 x 255) apart, where the slope of the
// companding is steepest), so that a bucket widened by the margin on both
// sides holds at most one step. Values from 1 up share one more bucket.
constexpr int32_t kBuckets = 4096;
static_assert(1.0 / kBuckets + 2 * kMargin < 1.0 / (12.92 * 255));

struct TLabTables {
  double fy[256];               // fy by L byte
  double y[256];                // Y by L byte
  double aPart[256];            // a / 500 by a's byte
  double bPart[256];            // b / 200 by b's byte
  double step[kBuckets + 1];    // the step in the widened bucket, else infinity
  uint8_t below[kBuckets + 1];  // the byte of the widened bucket's values below its step
};

// The linear value at which the exact byte first reaches k (1..255): the
// inverse of the companding at k - 1/2 when the exact routine confirms it to
// well within the margin, else by bisection on the exact routine.
double StepValue(int k) {
  const double v = (k - 0.5) / 255;
  const double guess = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  constexpr double kSure = 1e-13;
  double lo = guess - kSure, hi = guess + kSure;
  if (ChannelByte(lo) < k && ChannelByte(hi) >= k) return guess;
  lo = 0;
  hi = 1;
  while (hi - lo > kSure) {
    const double mid = lo + (hi - lo) / 2;
    (ChannelByte(mid) >= k ? hi : lo) = mid;
  }
  return hi;
}

TLabTables BuildTables() {
  TLabTables t{};
  for (int i = 0; i < 256; ++i) {
    const real fy = LabFy(uint8_t(i));
    t.fy[i] = double(fy);
    t.y[i] = double(LabFInverse(fy));
    t.aPart[i] = double(real(int8_t(i)) / 500.0L);
    t.bPart[i] = double(real(int8_t(i)) / 200.0L);
  }
  double steps[256];
  for (int k = 1; k < 256; ++k) steps[k] = StepValue(k);
  int k = 1;  // the first step not below the current widened bucket
  for (int32_t i = 0; i <= kBuckets; ++i) {
    const double lo = double(i) / kBuckets - kMargin, hi = double(i + 1) / kBuckets + kMargin;
    while (k < 256 && steps[k] < lo) ++k;
    t.below[i] = uint8_t(k - 1);
    t.step[i] = k < 256 && steps[k] < hi ? steps[k] : HUGE_VAL;
  }
  return t;
}

const TLabTables& Tables() {
  static const TLabTables tables = BuildTables();
  return tables;
}

// The inverse of f for one of X and Z; unsure when f^3 lies near the
// threshold between its two branches.
inline double InverseF(double f, bool& unsure) {
  const double f3 = f * f * f;
  unsure |= std::fabs(f3 - kCubeThreshold) < kMargin;
  return f3 > kCubeThreshold ? f3 : (f - 0.13793103448) * (1 / 7.787);
}

inline uint8_t Channel(const TLabTables& t, double c, bool& unsure) {
  const auto i = int32_t(std::clamp(c * kBuckets, 0.0, double(kBuckets)));
  const double step = t.step[i];
  unsure |= std::fabs(c - step) < kMargin;
  return uint8_t(t.below[i] + (c >= step ? 1 : 0));
}

inline TRGB LabToRGB(const TLabTables& t, uint8_t l, uint8_t a, uint8_t b) {
  bool unsure = false;
  const double fy = t.fy[l];
  const double x = InverseF(fy + t.aPart[a], unsure) * 0.95047;
  const double y = t.y[l];
  const double z = InverseF(fy - t.bPart[b], unsure) * 1.08883;
  TRGB rgb;
  rgb.r = Channel(t, 3.2406 * x - 1.5372 * y - 0.4986 * z, unsure);
  rgb.g = Channel(t, -0.9689 * x + 1.8758 * y + 0.0415 * z, unsure);
  rgb.b = Channel(t, 0.0557 * x - 0.204 * y + 1.057 * z, unsure);
  return unsure ? LabToRGBExact(l, int8_t(a), int8_t(b)) : rgb;
}

}  // namespace

void IEColorToCIELab(TCIELab& lab, uint32_t color) {
  const real r = Linearize(real((color >> 16) & 0xFF) / 255.0L);
  const real g = Linearize(real((color >> 8) & 0xFF) / 255.0L);
  const real b = Linearize(real(color & 0xFF) / 255.0L);
  const real x = (0.412453L * r + 0.35758L * g + 0.180423L * b) / 0.95047L;
  const real y = 0.212671L * r + 0.71516L * g + 0.072169L * b;
  const real z = (0.019334L * r + 0.119193L * g + 0.950227L * b) / 1.088883L;
  const real fx = LabF(x), fy = LabF(y), fz = LabF(z);
  const real l = y > 0.008856L ? 116.0L * fy - 16.0L : 903.3L * y;
  // 2.55 as a double lies just below 2.55, so L* = 100 gives 254: the stored white.
  lab.l = LowByte(l * 2.55);
  lab.a = int8_t(LowByte(500.0L * (fx - fy)));
  lab.b = int8_t(LowByte(200.0L * (fy - fz)));
}

void IECIELabToRGB(TRGB& rgb, const TCIELab& lab) { rgb = LabToRGB(Tables(), lab.l, uint8_t(lab.a), uint8_t(lab.b)); }

void IECIELabRowToRGB(const uint8_t* lab, TRGB* rgb, int32_t count) {
  if (count <= 0) return;
  const TLabTables& t = Tables();
  // A run of one colour, common in flat areas and in pages that compress to
  // almost nothing, is converted once.
  const auto key = [lab](int32_t i) {
    const uint8_t* p = lab + 3 * int64_t(i);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  };
  uint32_t last = key(0);
  TRGB out = LabToRGB(t, lab[0], lab[1], lab[2]);
  rgb[0] = out;
  for (int32_t i = 1; i < count; ++i) {
    const uint32_t k = key(i);
    if (k != last) {
      last = k;
      out = LabToRGB(t, uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16));
    }
    rgb[i] = out;
  }
}
