#include "imaging/core/ielab.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/core/iebits.h"
#include "imaging/core/ieblendvector.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define IE_LAB_X86 1
#endif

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

// The conversion as defined, in extended precision, from fy, fx and fz.
TRGB RGBOfF(real fy, real fx, real fz) {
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

// The values every other path must give; the fast paths below fall back to
// them, rarely.
[[gnu::noinline, gnu::cold]] TRGB LabToRGBExact(uint8_t l, int8_t a, int8_t b) {
  const real fy = LabFy(l);
  return RGBOfF(fy, fy + real(a) / 500.0L, fy - real(b) / 200.0L);
}

// 16-bit samples: L* = l x 100 / 65535, a* = a / 256, b* = b / 256.
[[gnu::noinline, gnu::cold]] TRGB Lab16ToRGBExact(uint16_t l, int16_t a, int16_t b) {
  const real fy = (real(l) * 100.0L / 65535.0L + 16.0L) / 116.0L;
  return RGBOfF(fy, fy + real(a) / (256.0L * 500.0L), fy - real(b) / (256.0L * 200.0L));
}

// The fast path works in double precision and decides each channel's byte by
// where its linear value lies among the 255 values at which the exact byte
// steps up (it never steps down as the value rises). Those steps are found
// once on the exact routine. Any value of the fast path that lies within
// kMargin of a step, or of the threshold between the two branches of the
// inverse of f, could land on the other side in extended precision and goes
// to the exact routine instead. The double values stay within 1e-13 of their
// extended counterparts (a few roundings of quantities below 10), and the
// steps within 1e-13 of where the exact byte steps up, far inside the margin;
// the exhaustive test of every Lab pixel checks the whole construction. No
// Lab pixel comes within this margin (three came within 1e-10): a page of
// such pixels would pay the exact routine's microsecond at every one.
constexpr double kMargin = 1e-11;
constexpr double kCubeThreshold = 0.008856;

// Linear values 0..1 fall in kBuckets equal buckets; a bucket is narrower than
// the closest two steps (1 / (12.92 x 255) apart, where the slope of the
// companding is steepest), so that a bucket widened by the margin on both
// sides holds at most one step. Values from 1 up share one more bucket.
constexpr int32_t kBuckets = 4096;
static_assert(1.0 / kBuckets + 2 * kMargin < 1.0 / (12.92 * 255));

struct TLabTables {
  double fy[256];             // fy by L byte
  double y[256];              // Y by L byte
  double aPart[256];          // a / 500 by a's byte
  double bPart[256];          // b / 200 by b's byte
  double step[kBuckets + 1];  // by bucket: its step and the byte below it, StepEntry
};

// A widened bucket's step, or 1024 (above every linear value) when it holds
// none, with the lowest 8 bits of its mantissa replaced by the byte of the
// bucket's values below the step: one load gives both. The step moves by less
// than 2^-44 of itself (below 6e-14), far inside the margin, so that a value
// on the other side of the moved step is unsure either way.
double StepEntry(double step, uint8_t below) {
  return std::bit_cast<double>((std::bit_cast<uint64_t>(step) & ~uint64_t(0xFF)) | below);
}
constexpr double kNoStep = 1024;

uint8_t BelowOf(double entry) { return uint8_t(std::bit_cast<uint64_t>(entry)); }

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
    t.step[i] = StepEntry(k < 256 && steps[k] < hi ? steps[k] : kNoStep, uint8_t(k - 1));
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
  return uint8_t(BelowOf(step) + (c >= step ? 1 : 0));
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

// 16-bit samples: fy = (l x 100 / 65535 + 16) / 116, a / 256 / 500 and
// b / 256 / 200 computed, as no table of 65,536 entries would stay in cache.
constexpr double kFyPerL16 = 100.0 / 65535 / 116;
constexpr double kFyOfBlack = 16.0 / 116;
constexpr double kFPerA16 = 1.0 / (256 * 500);
constexpr double kFPerB16 = 1.0 / (256 * 200);

inline TRGB Lab16ToRGB(const TLabTables& t, uint16_t l, int16_t a, int16_t b) {
  bool unsure = false;
  const double fy = l * kFyPerL16 + kFyOfBlack;
  const double x = InverseF(fy + a * kFPerA16, unsure) * 0.95047;
  const double y = InverseF(fy, unsure);
  const double z = InverseF(fy - b * kFPerB16, unsure) * 1.08883;
  TRGB rgb;
  rgb.r = Channel(t, 3.2406 * x - 1.5372 * y - 0.4986 * z, unsure);
  rgb.g = Channel(t, -0.9689 * x + 1.8758 * y + 0.0415 * z, unsure);
  rgb.b = Channel(t, 0.0557 * x - 0.204 * y + 1.057 * z, unsure);
  return unsure ? Lab16ToRGBExact(l, a, b) : rgb;
}

// ---- the AVX-512 path ----
//
// Eight pixels at a time: the computation of LabToRGB, except that fy, Y,
// a / 500 and b / 200 are computed where the scalar path looks them up, as
// gathers cost more than the arithmetic (AMD Zen 4: about 2 cycles an
// element). Each such value lies within a few units in the last place of its
// table's, far inside the margin. Four pixels at a time in AVX2 were no faster
// than the scalar path there.

#ifdef IE_LAB_X86

#define IE_LAB_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2,fma")))

// As in ieblendvector.cpp: GCC 12's 512-bit intrinsics start from a
// self-initialised "undefined" vector, which its uninitialised-use checks
// report once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

IE_LAB_AVX512 inline __mmask8 Near8(__m512d v, __m512d to) {
  return _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(v, to)), _mm512_set1_pd(kMargin), _CMP_LT_OQ);
}

IE_LAB_AVX512 inline __m512d InverseF8(__m512d f, __mmask8& unsure) {
  const __m512d threshold = _mm512_set1_pd(kCubeThreshold);
  const __m512d f3 = _mm512_mul_pd(_mm512_mul_pd(f, f), f);
  unsure |= Near8(f3, threshold);
  const __m512d linear = _mm512_mul_pd(_mm512_sub_pd(f, _mm512_set1_pd(0.13793103448)), _mm512_set1_pd(1 / 7.787));
  return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(f3, threshold, _CMP_GT_OQ), linear, f3);
}

IE_LAB_AVX512 inline __m512d MatrixRow8(double kx, double ky, double kz, __m512d x, __m512d y, __m512d z) {
  return _mm512_fmadd_pd(_mm512_set1_pd(kz), z,
                         _mm512_fmadd_pd(_mm512_set1_pd(ky), y, _mm512_mul_pd(_mm512_set1_pd(kx), x)));
}

// The bytes of one channel in 32-bit lanes.
IE_LAB_AVX512 inline __m256i Channel8(const TLabTables& t, __m512d c, __mmask8& unsure) {
  const __m512d bucket = _mm512_min_pd(_mm512_max_pd(_mm512_mul_pd(c, _mm512_set1_pd(kBuckets)), _mm512_setzero_pd()),
                                       _mm512_set1_pd(kBuckets));
  const __m512d step = _mm512_i32gather_pd(_mm512_cvttpd_epi32(bucket), t.step, 8);
  unsure |= Near8(c, step);
  const __m256i below = _mm512_cvtepi64_epi32(_mm512_and_si512(_mm512_castpd_si512(step), _mm512_set1_epi64(0xFF)));
  return _mm256_mask_add_epi32(below, _mm512_cmp_pd_mask(c, step, _CMP_GE_OQ), below, _mm256_set1_epi32(1));
}

// Channel first (0 L, 1 a, 2 b) of the eight pixels in px: L as its byte, a
// and b as signed bytes (placed high in their lanes and shifted down).
IE_LAB_AVX512 inline __m512d Samples8(__m256i px, int first) {
  const __m256i at = _mm256_add_epi8(_mm256_setr_epi8(0, 0, 0, 0, 3, 3, 3, 3, 6, 6, 6, 6, 9, 9, 9, 9, 12, 12, 12, 12,
                                                      15, 15, 15, 15, 18, 18, 18, 18, 21, 21, 21, 21),
                                     _mm256_set1_epi8(char(first)));
  const __m256i lanes = first == 0 ? _mm256_maskz_permutexvar_epi8(0x11111111, at, px)
                                   : _mm256_srai_epi32(_mm256_maskz_permutexvar_epi8(0x88888888, at, px), 24);
  return _mm512_cvtepi32_pd(lanes);
}

[[gnu::noinline, gnu::cold]] void ExactLanes(const uint8_t* lab, unsigned lanes, uint8_t* out) {
  for (int k = 0; lanes != 0; ++k, lanes >>= 1)
    if (lanes & 1) {
      const TRGB rgb = LabToRGBExact(lab[3 * k], int8_t(lab[3 * k + 1]), int8_t(lab[3 * k + 2]));
      std::memcpy(out + 3 * k, &rgb, 3);
    }
}

// Converts the first n (1..8) of the pixels in px and writes them to out,
// which may hold px's own bytes; returns the blue-green-red bytes.
IE_LAB_AVX512 inline __m256i Group8(const TLabTables& t, __m256i px, int n, uint8_t* out) {
  __mmask8 unsure = 0;
  const __m512d fy = _mm512_mul_pd(_mm512_fmadd_pd(Samples8(px, 0), _mm512_set1_pd(0.39215686275), _mm512_set1_pd(16)),
                                   _mm512_set1_pd(1 / 116.0));
  const __m512d x = _mm512_mul_pd(InverseF8(_mm512_fmadd_pd(Samples8(px, 1), _mm512_set1_pd(1 / 500.0), fy), unsure),
                                  _mm512_set1_pd(0.95047));
  const __m512d y = InverseF8(fy, unsure);
  const __m512d z = _mm512_mul_pd(InverseF8(_mm512_fnmadd_pd(Samples8(px, 2), _mm512_set1_pd(1 / 200.0), fy), unsure),
                                  _mm512_set1_pd(1.08883));
  const __m256i r = Channel8(t, MatrixRow8(3.2406, -1.5372, -0.4986, x, y, z), unsure);
  const __m256i g = Channel8(t, MatrixRow8(-0.9689, 1.8758, 0.0415, x, y, z), unsure);
  const __m256i b = Channel8(t, MatrixRow8(0.0557, -0.204, 1.057, x, y, z), unsure);
  const __m256i pixels = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
  const __m256i rgb = _mm256_permutexvar_epi8(_mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20,
                                                               21, 22, 24, 25, 26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0),
                                              pixels);
  const auto bytes = __mmask32((uint64_t(1) << (3 * n)) - 1);
  unsure &= __mmask8((1u << n) - 1);
  alignas(32) uint8_t lab[32];
  if (unsure != 0) _mm256_store_si256(reinterpret_cast<__m256i*>(lab), px);
  _mm256_mask_storeu_epi8(out, bytes, rgb);
  if (unsure == 0) return rgb;
  ExactLanes(lab, unsure, out);
  return _mm256_maskz_loadu_epi8(bytes, out);
}

IE_LAB_AVX512 void LabRowAvx512(const TLabTables& t, const uint8_t* lab, TRGB* rgb, int32_t count) {
  auto* out = reinterpret_cast<uint8_t*>(rgb);
  // The eighth pixel of a group in each of the eight places.
  const __m256i eighth = _mm256_setr_epi8(21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21,
                                          22, 23, 21, 22, 23, 0, 0, 0, 0, 0, 0, 0, 0);
  // A group all of the last group's eighth colour, as in a run of one colour,
  // takes that colour's bytes unconverted. Before the first group the run
  // holds the complement of the row's first byte, which no first group matches.
  __m256i runLab = _mm256_set1_epi8(char(~lab[0])), runRgb = _mm256_setzero_si256();
  for (int32_t i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    const auto bytes = __mmask32((uint64_t(1) << (3 * n)) - 1);
    const __m256i px = _mm256_maskz_loadu_epi8(bytes, lab + 3 * int64_t(i));
    uint8_t* to = out + 3 * int64_t(i);
    if (_mm256_mask_cmpeq_epi8_mask(bytes, px, runLab) == bytes) {
      _mm256_mask_storeu_epi8(to, bytes, runRgb);
      continue;
    }
    runRgb = _mm256_permutexvar_epi8(eighth, Group8(t, px, n, to));
    runLab = _mm256_permutexvar_epi8(eighth, px);
  }
}

// ---- 16-bit samples, eight pixels (48 bytes) at a time

// The blue-green-red bytes of eight pixels from their fy, fx and fz, packed
// in the first 24 bytes, as Group8 makes them.
IE_LAB_AVX512 inline __m256i RGB8(const TLabTables& t, __m512d fy, __m512d fx, __m512d fz, __mmask8& unsure) {
  const __m512d x = _mm512_mul_pd(InverseF8(fx, unsure), _mm512_set1_pd(0.95047));
  const __m512d y = InverseF8(fy, unsure);
  const __m512d z = _mm512_mul_pd(InverseF8(fz, unsure), _mm512_set1_pd(1.08883));
  const __m256i r = Channel8(t, MatrixRow8(3.2406, -1.5372, -0.4986, x, y, z), unsure);
  const __m256i g = Channel8(t, MatrixRow8(-0.9689, 1.8758, 0.0415, x, y, z), unsure);
  const __m256i b = Channel8(t, MatrixRow8(0.0557, -0.204, 1.057, x, y, z), unsure);
  const __m256i pixels = _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)), _mm256_slli_epi32(r, 16));
  return _mm256_permutexvar_epi8(_mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24,
                                                  25, 26, 28, 29, 30, 0, 0, 0, 0, 0, 0, 0, 0),
                                 pixels);
}

// Word k of each pixel (0 L, 1 a, 2 b) in the first eight words; and the
// eighth pixel's three words in each of the eight places.
alignas(64) constexpr uint16_t kWords16[4][32] = {
    {0, 3, 6, 9, 12, 15, 18, 21},
    {1, 4, 7, 10, 13, 16, 19, 22},
    {2, 5, 8, 11, 14, 17, 20, 23},
    {21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23},
};

IE_LAB_AVX512 inline __m512i Words16(__m512i px, int k) {
  return _mm512_permutexvar_epi16(_mm512_load_si512(kWords16[k]), px);
}

// Channel k of the eight pixels in px: L unsigned, a and b signed.
IE_LAB_AVX512 inline __m512d Samples16(__m512i px, int k) {
  const __m128i words = _mm512_castsi512_si128(Words16(px, k));
  return _mm512_cvtepi32_pd(k == 0 ? _mm256_cvtepu16_epi32(words) : _mm256_cvtepi16_epi32(words));
}

[[gnu::noinline, gnu::cold]] void ExactLanes16(const uint8_t* lab, unsigned lanes, uint8_t* out) {
  for (int k = 0; lanes != 0; ++k, lanes >>= 1)
    if (lanes & 1) {
      uint16_t s[3];
      std::memcpy(s, lab + 6 * k, 6);
      const TRGB rgb = Lab16ToRGBExact(s[0], int16_t(s[1]), int16_t(s[2]));
      std::memcpy(out + 3 * k, &rgb, 3);
    }
}

IE_LAB_AVX512 inline __m256i Group16(const TLabTables& t, __m512i px, int n, uint8_t* out) {
  __mmask8 unsure = 0;
  const __m512d fy = _mm512_fmadd_pd(Samples16(px, 0), _mm512_set1_pd(kFyPerL16), _mm512_set1_pd(kFyOfBlack));
  const __m256i rgb = RGB8(t, fy, _mm512_fmadd_pd(Samples16(px, 1), _mm512_set1_pd(kFPerA16), fy),
                           _mm512_fnmadd_pd(Samples16(px, 2), _mm512_set1_pd(kFPerB16), fy), unsure);
  const auto bytes = __mmask32((uint64_t(1) << (3 * n)) - 1);
  unsure &= __mmask8((1u << n) - 1);
  _mm256_mask_storeu_epi8(out, bytes, rgb);
  if (unsure == 0) return rgb;
  alignas(64) uint8_t lab[64];
  _mm512_store_si512(reinterpret_cast<__m512i*>(lab), px);
  ExactLanes16(lab, unsure, out);
  return _mm256_maskz_loadu_epi8(bytes, out);
}

IE_LAB_AVX512 void Lab16RowAvx512(const TLabTables& t, const uint8_t* lab, TRGB* rgb, int32_t count) {
  auto* out = reinterpret_cast<uint8_t*>(rgb);
  const __m256i eighth = _mm256_setr_epi8(21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21, 22, 23, 21,
                                          22, 23, 21, 22, 23, 0, 0, 0, 0, 0, 0, 0, 0);
  // Runs of one colour as in LabRowAvx512.
  __m512i runLab = _mm512_set1_epi8(char(~lab[0]));
  __m256i runRgb = _mm256_setzero_si256();
  for (int32_t i = 0; i < count; i += 8) {
    const int n = std::min(8, count - i);
    const auto bytes = __mmask64((uint64_t(1) << (6 * n)) - 1);
    const __m512i px = _mm512_maskz_loadu_epi8(bytes, lab + 6 * int64_t(i));
    uint8_t* to = out + 3 * int64_t(i);
    if (_mm512_mask_cmpeq_epi8_mask(bytes, px, runLab) == bytes) {
      _mm256_mask_storeu_epi8(to, __mmask32((uint64_t(1) << (3 * n)) - 1), runRgb);
      continue;
    }
    runRgb = _mm256_permutexvar_epi8(eighth, Group16(t, px, n, to));
    runLab = Words16(px, 3);
  }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif  // IE_LAB_X86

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
#ifdef IE_LAB_X86
  if (IEBlendVectorLevel() >= ievlAvx512) {
    LabRowAvx512(t, lab, rgb, count);
    return;
  }
#endif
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

void IECIELab16RowToRGB(const uint8_t* lab, TRGB* rgb, int32_t count) {
  if (count <= 0) return;
  const TLabTables& t = Tables();
#ifdef IE_LAB_X86
  if (IEBlendVectorLevel() >= ievlAvx512) {
    Lab16RowAvx512(t, lab, rgb, count);
    return;
  }
#endif
  uint16_t last[3];
  std::memcpy(last, lab, 6);
  TRGB out = Lab16ToRGB(t, last[0], int16_t(last[1]), int16_t(last[2]));
  rgb[0] = out;
  for (int32_t i = 1; i < count; ++i) {
    uint16_t s[3];
    std::memcpy(s, lab + 6 * int64_t(i), 6);
    if (s[0] != last[0] || s[1] != last[1] || s[2] != last[2]) {
      std::memcpy(last, s, 6);
      out = Lab16ToRGB(t, s[0], int16_t(s[1]), int16_t(s[2]));
    }
    rgb[i] = out;
  }
}
