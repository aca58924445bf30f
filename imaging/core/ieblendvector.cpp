#include "imaging/core/ieblendvector.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define IE_BLEND_X86 1
#endif

namespace {

constexpr int kB = 0, kG = 1, kR = 2;

// Products coefficient x value, each rounded to extended precision exactly as
// the direct expression rounds it, so the table changes no result; and the
// same products as doubles for the fast path below.
struct TDuboisTables {
  long double t[3][6][256];
  double d[3][6][256];
  TDuboisTables() {
    for (int o = 0; o < 3; ++o)
      for (int k = 0; k < 6; ++k)
        for (int v = 0; v < 256; ++v) {
          t[o][k][v] = IEDuboisMatrix[o][k] * (long double)v;
          d[o][k][v] = double(t[o][k][v]);
        }
  }
};
const TDuboisTables& Dubois() {
  static const TDuboisTables tables;
  return tables;
}

inline uint8_t RoundClampByte(long double v) {
  const long double r = std::nearbyint(v);  // ties to even in the default rounding mode
  return r <= 0 ? 0 : r >= 255 ? 255 : uint8_t(r);
}

// One output channel. The sum is rounded from a double unless it lies within
// 1e-9 of a half, where the double's error (below 1e-12 for these magnitudes)
// could put it on the other side than the extended-precision sum; there the
// extended sum decides.
inline uint8_t DuboisChannel(const TDuboisTables& tb, int o, const int (&in)[6]) {
  const auto& d = tb.d[o];
  const double v = d[0][in[0]] + d[1][in[1]] + d[2][in[2]] + d[3][in[3]] + d[4][in[4]] + d[5][in[5]];
  // Clamped first so that the common path has no data-dependent branch;
  // clamping changes no rounded result.
  const double c = std::clamp(v, 0.0, 255.0);
  const double frac = c - double(int32_t(c));
  if (std::fabs(frac - 0.5) < 1e-9) [[unlikely]] {
    const auto& t = tb.t[o];
    return RoundClampByte(t[0][in[0]] + t[1][in[1]] + t[2][in[2]] + t[3][in[3]] + t[4][in[4]] + t[5][in[5]]);
  }
  return uint8_t(int32_t(c + 0.5));  // never a tie here
}

inline void DuboisPixel(const TDuboisTables& tb, const uint8_t* s, uint8_t* d) {
  const int in[6] = {d[kR], d[kG], d[kB], s[kR], s[kG], s[kB]};
  const uint8_t r = DuboisChannel(tb, 0, in), g = DuboisChannel(tb, 1, in), b = DuboisChannel(tb, 2, in);
  d[kR] = r;
  d[kG] = g;
  d[kB] = b;
}

// The same pixel without the tables: the vector kernel sends it only a few
// pixels among many, by which time a streamed row has pushed the tables out
// of the caches and each lookup would wait on memory. Double products are
// within 1e-13 of the extended ones, so the same 1e-9 window decides as in
// DuboisChannel; inside it the extended sum is formed as the tables form it.
inline uint8_t DuboisChannelDirect(int o, const int (&in)[6]) {
  const auto& c = IEDuboisMatrix[o];
  double v = 0;
  for (int k = 0; k < 6; ++k) v += double(c[k]) * in[k];
  const double cl = std::clamp(v, 0.0, 255.0);
  const double frac = cl - double(int32_t(cl));
  if (std::fabs(frac - 0.5) < 1e-9) [[unlikely]] {
    long double e = c[0] * (long double)in[0];
    for (int k = 1; k < 6; ++k) e += c[k] * (long double)in[k];
    return RoundClampByte(e);
  }
  return uint8_t(int32_t(cl + 0.5));
}

inline void DuboisPixelDirect(const uint8_t* s, uint8_t* d) {
  const int in[6] = {d[kR], d[kG], d[kB], s[kR], s[kG], s[kB]};
  const uint8_t r = DuboisChannelDirect(0, in), g = DuboisChannelDirect(1, in), b = DuboisChannelDirect(2, in);
  d[kR] = r;
  d[kG] = g;
  d[kB] = b;
}

// Two rows that overlap other than exactly would see each other's results in
// a different order than the per-pixel loop does.
bool Overlap(const uint8_t* a, const uint8_t* b, size_t bytes) {
  return a != b && a < b + bytes && b < a + bytes;
}

#ifdef IE_BLEND_X86

#define IE_AVX2 __attribute__((target("avx2,fma")))

// Callers walk the rows of a bottom-up picture from the top, so each row
// starts a new stream below the last one, which the processor's own prefetch
// takes up only after a while: both rows are asked for 2 KB ahead of the
// loads. Past the row's end that reaches memory already done or not mapped,
// which a prefetch reads or ignores without harm.
constexpr size_t kAhead = 2048;
inline void PrefetchAhead(const uint8_t* layer, const uint8_t* dest) {
  _mm_prefetch(reinterpret_cast<const char*>(layer) + kAhead, _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(dest) + kAhead, _MM_HINT_T0);
}

// Whether the caller walks its rows towards lower addresses, as it does down
// a bottom-up picture: the destination row lies just below the one of the
// thread's previous call. Such a row is best walked from its end: the
// picture is then read and written as one falling stream, which the
// processor's prefetch follows, instead of a rising run per row that it
// takes up late and carries on past the row's end into the row just done
// (a third longer on a 10-megapixel pair).
bool WalksDown(const uint8_t* dest, size_t bytes) {
  thread_local uintptr_t previous = 0;
  const auto at = reinterpret_cast<uintptr_t>(dest);
  const bool down = at < previous && previous - at <= 2 * bytes + 64;
  previous = at;
  return down;
}

// Eight pixels' channels as 32-bit lanes: pixels 0-3 from the low 16 bytes,
// 4-7 from the 16 bytes at p + 12. Reads bytes p .. p + 27.
IE_AVX2 inline __m256i LoadEight(const uint8_t* p) {
  return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12), reinterpret_cast<const __m128i*>(p));
}
IE_AVX2 inline __m256i ChannelMask(int c) {
  const char z = -1;
  return _mm256_setr_epi8(char(c), z, z, z, char(c + 3), z, z, z, char(c + 6), z, z, z, char(c + 9), z, z, z,
                          char(c), z, z, z, char(c + 3), z, z, z, char(c + 6), z, z, z, char(c + 9), z, z, z);
}
IE_AVX2 inline __m256 Channel(__m256i px, __m256i mask) {
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(px, mask));
}

// Writes the low 12 bytes of each lane: 24 bytes at p, nothing beyond.
IE_AVX2 inline void StoreEight(uint8_t* p, __m256i v) {
  const __m256i packed = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// A vector sum this close to a half may round differently from the exact
// one. With u = 2^-24, the float coefficients are off by at most u|c| each
// (for the red row, whose coefficients add up to 1.266, 1.9e-5 over 0..255),
// and the product and five fused sums round by at most half an ulp of each
// partial sum (two below 256, four up to 323: 7.3e-5); 9.2e-5 in all, less
// for the green and blue rows. Every pixel inside the window (about one in
// fourteen hundred of a photograph) goes through the exact code.
constexpr float kNearHalf = 1.25e-4f;

IE_AVX2 bool DuboisRowAvx2(const uint8_t* layer, uint8_t* dest, int32_t count) {
  __m256 m[3][6];
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 6; ++k) m[o][k] = _mm256_set1_ps(float(IEDuboisMatrix[o][k]));
  const __m256i mb = ChannelMask(kB), mg = ChannelMask(kG), mr = ChannelMask(kR);
  const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
  const __m256 edge = _mm256_set1_ps(0.5f - kNearHalf);
  const char z = -1;
  const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, z, z, z, z,  //
                                              0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, z, z, z, z);
  int32_t i = 0;
  // 8 pixels a step while the 28-byte reads stay inside the rows.
  for (; i + 10 <= count; i += 8) {
    const uint8_t* s = layer + size_t(i) * 3;
    uint8_t* d = dest + size_t(i) * 3;
    PrefetchAhead(s, d);
    const __m256i dp = LoadEight(d), sp = LoadEight(s);
    const __m256 in[6] = {Channel(dp, mr), Channel(dp, mg), Channel(dp, mb),
                          Channel(sp, mr), Channel(sp, mg), Channel(sp, mb)};
    __m256 off = _mm256_setzero_ps();
    __m256i rounded[3];
    for (int o = 0; o < 3; ++o) {
      __m256 v = _mm256_mul_ps(m[o][0], in[0]);
      for (int k = 1; k < 6; ++k) v = _mm256_fmadd_ps(m[o][k], in[k], v);
      const __m256 r = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      // The largest distance from the rounded value among the three sums.
      off = _mm256_max_ps(off, _mm256_and_ps(_mm256_sub_ps(v, r), signless));
      rounded[o] = _mm256_cvttps_epi32(r);
    }
    // Saturating packs clamp to 0..255: lanes hold B0-3 G0-3 R0-3 R0-3.
    const __m256i bg = _mm256_packs_epi32(rounded[2], rounded[1]);
    const __m256i rr = _mm256_packs_epi32(rounded[0], rounded[0]);
    const __m256i px = _mm256_shuffle_epi8(_mm256_packus_epi16(bg, rr), interleave);
    const int flagged = _mm256_movemask_ps(_mm256_cmp_ps(off, edge, _CMP_GT_OQ));
    if (flagged == 0) [[likely]] {
      StoreEight(d, px);
      continue;
    }
    // The exact pixels are formed before the store: the layer may be the
    // destination row itself.
    uint8_t exact[24];
    std::memcpy(exact, d, sizeof exact);
    for (int j = 0; j < 8; ++j)
      if (flagged & (1 << j)) DuboisPixelDirect(s + j * 3, exact + j * 3);
    StoreEight(d, px);
    for (int j = 0; j < 8; ++j)
      if (flagged & (1 << j)) std::memcpy(d + j * 3, exact + j * 3, 3);
  }
  for (; i < count; ++i) DuboisPixelDirect(layer + size_t(i) * 3, dest + size_t(i) * 3);
  return true;
}

#define IE_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vnni,avx2,fma")))

// GCC 12's 512-bit intrinsics start from a self-initialised "undefined"
// vector, which its uninitialised-use checks report once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// A whole group's 48 bytes stored without a mask: a masked store spans 64
// bytes, and one that spans the next group's load holds that load back.
IE_AVX512 inline void Store48(uint8_t* p, __m512i v, int n, __mmask64 bytes) {
  if (n < 16) {
    _mm512_mask_storeu_epi8(p, bytes, v);
    return;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(v, 2));
}

// The matrix in fixed point for the integer kernel: each coefficient times
// 2^22 rounded to the integer C = 256 H + L, H a signed word and L a signed
// byte. Every sum of C times the inputs then fits a signed 32-bit lane (as
// does every partial sum the kernel forms on the way). The exact sum lies at
// most below under it and at most above over it: 255 times the rounding
// errors of the C that lie above and of those that lie below their exact
// values (under two units together). A lane's sum starts offset, a little
// more than above, over 2^21, so that its arithmetic shift by 22 is the
// rounded value unless its low 22 bits lie below region, which covers offset
// and below: only there can the exact sum lie on the other side of a half.
struct TDuboisFixed {
  static constexpr int kShift = 22;
  int16_t high[3][6];
  int8_t low[3][6];
  int32_t offset[3];
  int32_t region = 1;  // a power of two
  TDuboisFixed() {
    for (int o = 0; o < 3; ++o) {
      long double above = 0, below = 0;
      for (int k = 0; k < 6; ++k) {
        const long double exact = IEDuboisMatrix[o][k] * (1L << kShift);
        const auto c = int32_t(std::nearbyint(exact));
        const int32_t h = (c + 128) >> 8;
        high[o][k] = int16_t(h);
        low[o][k] = int8_t(c - 256 * h);
        (exact > c ? above : below) += std::fabs(exact - c) * 255;
      }
      // A unit more on each side covers the extended-precision sum's own
      // rounding (below 1e-15) many times over.
      offset[o] = int32_t(std::ceil(above)) + 1;
      while (region <= offset[o] + below + 1) region *= 2;
    }
  }
};
const TDuboisFixed& DuboisFixed() {
  static const TDuboisFixed fixed;
  return fixed;
}

// The constants of the integer kernel.
struct TDuboisVectors {
  // Index sets [0] for a group loaded at byte 0 of a vector, [1] at byte 16.
  __m512i quadIndex[2][2], put, putHigh, take[3];
  __m512i hi[3][3], lo[3][2];
  __m512i start[3], nearHalf;
};

IE_AVX512 TDuboisVectors DuboisSetup() {
  TDuboisVectors v;
  const TDuboisFixed& fx = DuboisFixed();
  // Each pixel's lane gathers its inputs as the bytes (Dr, Dg, Db, Sr) and
  // (0, Sg, 0, Sb), in matrix column order: the low parts' byte products take
  // them as they are; the high parts' word pairs (Dr, Db), (Dg, Sr) and
  // (Sg, Sb) come from them by a shift and masks.
  // Index 64 + i takes byte i of the layer's group, below 64 the destination's.
  alignas(64) uint8_t quads[2][64] = {}, put[64] = {}, putHigh[64] = {}, take[3][64] = {};
  const int input[6] = {kR, kG, kB, 64 + kR, 64 + kG, 64 + kB};
  for (int j = 0; j < 16; ++j) {
    for (int q = 0; q < 4; ++q) quads[0][4 * j + q] = uint8_t(3 * j + input[q]);
    quads[1][4 * j + 1] = uint8_t(3 * j + input[4]);
    quads[1][4 * j + 3] = uint8_t(3 * j + input[5]);
    // Byte 3j + c of the output from the packed results, whose 128-bit lane
    // L holds blue, green and red of pixels 4L .. 4L + 3 in its bytes 0-3,
    // 4-7 and 8-11 (bytes); or in its words 0-3 and 4-7 of blue and green,
    // red in the second vector's words 0-3, each in the word's high byte
    // (words).
    for (int c = 0; c < 3; ++c) {
      put[3 * j + c] = uint8_t(16 * (j / 4) + (c == kB ? 0 : c == kG ? 4 : 8) + j % 4);
      putHigh[3 * j + c] = uint8_t((c == kR ? 64 : 0) + 16 * (j / 4) + (c == kG ? 8 : 0) + 2 * (j % 4) + 1);
    }
    // Channel c of pixel j to byte 4j, for the double-precision pass.
    for (int c = 0; c < 3; ++c) take[c][4 * j] = uint8_t(3 * j + c);
  }
  for (int c = 0; c < 3; ++c) v.take[c] = _mm512_load_si512(take[c]);
  const __m512i sixteen = _mm512_set1_epi8(16);
  for (int q = 0; q < 2; ++q) {
    v.quadIndex[0][q] = _mm512_load_si512(quads[q]);
    v.quadIndex[1][q] = _mm512_add_epi8(v.quadIndex[0][q], sixteen);
  }
  v.put = _mm512_load_si512(put);
  v.putHigh = _mm512_load_si512(putHigh);
  // Matrix columns of the word pairs and of the low bytes (-1: none).
  const int pairs[3][2] = {{0, 2}, {1, 3}, {4, 5}}, lows[2][4] = {{0, 1, 2, 3}, {-1, 4, -1, 5}};
  const auto word = [](int16_t h) { return uint32_t(uint16_t(h)); };
  for (int o = 0; o < 3; ++o) {
    for (int p = 0; p < 3; ++p)
      v.hi[o][p] = _mm512_set1_epi32(int32_t(word(fx.high[o][pairs[p][0]]) | word(fx.high[o][pairs[p][1]]) << 16));
    for (int q = 0; q < 2; ++q) {
      uint32_t w = 0;
      for (int b = 0; b < 4; ++b)
        if (lows[q][b] >= 0) w |= uint32_t(uint8_t(fx.low[o][lows[q][b]])) << (8 * b);
      v.lo[o][q] = _mm512_set1_epi32(int32_t(w));
    }
  }
  for (int o = 0; o < 3; ++o) {
    int32_t high = 0;
    for (int k = 0; k < 6; ++k) high += fx.high[o][k];
    v.start[o] = _mm512_set1_epi32((1 << (TDuboisFixed::kShift - 1)) + fx.offset[o] + 32768 * high);
  }
  v.nearHalf = _mm512_set1_epi32(((1 << TDuboisFixed::kShift) - 1) & ~(fx.region - 1));
  return v;
}

// A group with sums near a half (about one in two hundred of a photograph):
// the group again in double precision, a vector pass costing far less than
// the exact code for each such pixel. Its sums lie within 1e-13 of the
// extended ones, so that as in DuboisChannel only a sum within 1e-9 of a
// half still needs those.
IE_AVX512 __attribute__((noinline)) void DuboisGroupNearHalf(const TDuboisVectors& v, const uint8_t* s, uint8_t* d,
                                                             int n, __m512i red, __m512i green, __m512i blue,
                                                             uint32_t flagged) {
  __m512i rounded[3] = {red, green, blue};
  const __mmask64 bytes = n == 16 ? 0xffffffffffffull : (1ull << (3 * n)) - 1;
  const __m512i dp = _mm512_maskz_loadu_epi8(bytes, d), sp = _mm512_maskz_loadu_epi8(bytes, s);
  const __mmask64 lowBytes = 0x1111111111111111ull;
  const __m512i in[6] = {dp, dp, dp, sp, sp, sp};
  __m256i exactRounded[3][2];
  uint32_t ties = 0;
  for (int h = 0; h < 2; ++h) {
    __m512d x[6];
    for (int k = 0; k < 6; ++k) {
      const __m512 f = _mm512_cvtepi32_ps(_mm512_maskz_permutexvar_epi8(lowBytes, v.take[2 - k % 3], in[k]));
      x[k] = _mm512_cvtps_pd(h == 0 ? _mm512_castps512_ps256(f) : _mm512_extractf32x8_ps(f, 1));
    }
    for (int o = 0; o < 3; ++o) {
      __m512d sum = _mm512_mul_pd(_mm512_set1_pd(double(IEDuboisMatrix[o][0])), x[0]);
      for (int k = 1; k < 6; ++k) sum = _mm512_fmadd_pd(_mm512_set1_pd(double(IEDuboisMatrix[o][k])), x[k], sum);
      const __m512d r = _mm512_roundscale_pd(sum, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
      ties |= uint32_t(_mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(sum, r)), _mm512_set1_pd(0.5 - 1e-9), _CMP_GT_OQ))
              << (8 * h);
      exactRounded[o][h] = _mm512_cvtpd_epi32(r);
    }
  }
  for (int o = 0; o < 3; ++o)
    rounded[o] =
        _mm512_mask_blend_epi32(__mmask16(flagged), rounded[o],
                                _mm512_inserti64x4(_mm512_castsi256_si512(exactRounded[o][0]), exactRounded[o][1], 1));
  const __m512i bg = _mm512_packs_epi32(rounded[2], rounded[1]);
  const __m512i rr = _mm512_packs_epi32(rounded[0], rounded[0]);
  const __m512i px = _mm512_permutexvar_epi8(v.put, _mm512_packus_epi16(bg, rr));
  ties &= flagged;
  if (ties == 0) {
    Store48(d, px, n, bytes);
    return;
  }
  // The exact pixels are formed before the store: the layer may be the
  // destination row itself.
  alignas(64) uint8_t exact[64];
  _mm512_store_si512(exact, dp);
  for (int j = 0; j < n; ++j)
    if (ties & (1u << j)) DuboisPixelDirect(s + j * 3, exact + j * 3);
  Store48(d, px, n, bytes);
  for (int j = 0; j < n; ++j)
    if (ties & (1u << j)) std::memcpy(d + j * 3, exact + j * 3, 3);
}

// One group of n pixels; answers whether it stored the group. Inlined where
// n is the constant 16, so that whole groups need no masks. A whole load
// (whole) reads 16 bytes past the group's 48, or before them walking
// backward, which the caller keeps within the row; such a group near a half
// is left as it is, for the caller to take through DuboisGroupMasked later.
// Other groups read only their own bytes and take a group near a half at once.
IE_AVX512 inline __attribute__((always_inline)) bool DuboisGroup(const TDuboisVectors& v, const uint8_t* s, uint8_t* d,
                                                                 int n, bool backward, bool whole) {
  const __mmask64 bytes = n == 16 ? 0xffffffffffffull : (1ull << (3 * n)) - 1;
  // As PrefetchAhead does, or behind for a row walked from its end; the
  // address formed as an integer, as before the row's start it may lie
  // outside any object. (GCC 12 leaves a PrefetchAhead call out of this
  // always-inlined function.)
  const uintptr_t ahead = backward ? uintptr_t(0) - kAhead : kAhead;
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(s) + ahead), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(d) + ahead), _MM_HINT_T0);
  // One load each: its 64 bytes run on past the group, except when walking
  // backward, where they would take in the group just stored and wait for
  // that store; there they start 16 bytes before the group (for a masked
  // load at most before the row, where the mask reads nothing).
  const int at = backward && n == 16 ? 16 : 0;
  const __mmask64 loaded = bytes << at;
  const auto before = [at](const uint8_t* p) {
    return reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) - uintptr_t(at));
  };
  const __m512i dp = whole ? _mm512_loadu_si512(before(d)) : _mm512_maskz_loadu_epi8(loaded, before(d));
  const __m512i sp = whole ? _mm512_loadu_si512(before(s)) : _mm512_maskz_loadu_epi8(loaded, before(s));
  const int set = at / 16;
  const __m512i u0 = _mm512_permutex2var_epi8(dp, v.quadIndex[set][0], sp);
  const __m512i u1 = _mm512_maskz_permutex2var_epi8(0xaaaaaaaaaaaaaaaaull, dp, v.quadIndex[set][1], sp);
  // The high parts take each input v as the signed word 256 (v - 128): its
  // top bit flipped, in the word's high byte. What that takes off each sum
  // is added back in the start.
  const __m512i f0 = _mm512_xor_si512(u0, _mm512_set1_epi8(char(0x80)));
  const __m512i x[3] = {_mm512_slli_epi16(f0, 8), _mm512_and_si512(f0, _mm512_set1_epi16(int16_t(0xff00))),
                        _mm512_xor_si512(u1, _mm512_set1_epi16(int16_t(0x8000)))};
  __m512i sums[3], rounded[3];
  // Lanes clear of a half in every channel so far; kept in mask registers,
  // as moves between them and the integer registers are slow.
  __mmask16 clear = 0xffff;
  for (int o = 0; o < 3; ++o) {
    __m512i a = _mm512_dpbusd_epi32(_mm512_dpbusd_epi32(v.start[o], u0, v.lo[o][0]), u1, v.lo[o][1]);
    a = _mm512_dpwssd_epi32(a, x[0], v.hi[o][0]);
    a = _mm512_dpwssd_epi32(a, x[1], v.hi[o][1]);
    a = _mm512_dpwssd_epi32(a, x[2], v.hi[o][2]);
    clear = _mm512_mask_test_epi32_mask(clear, a, v.nearHalf);
    sums[o] = a;
    // The value in 256ths: the word its unsigned-saturating pack makes of it
    // holds the value clamped to 0..255 in its high byte.
    rounded[o] = _mm512_srai_epi32(a, TDuboisFixed::kShift - 8);
  }
  const __m512i bg = _mm512_packus_epi32(rounded[2], rounded[1]);
  const __m512i rr = _mm512_packus_epi32(rounded[0], rounded[0]);
  const __m512i px = _mm512_permutex2var_epi8(bg, v.putHigh, rr);
  const auto beyond = __mmask16(n == 16 ? 0 : ~((1u << n) - 1));
  if (_kortestc_mask16_u8(clear, beyond)) [[likely]] {
    Store48(d, px, n, bytes);
    return true;
  }
  if (whole) return false;
  // The sums by value: by reference the loop would store them every step.
  for (int o = 0; o < 3; ++o) rounded[o] = _mm512_srai_epi32(sums[o], TDuboisFixed::kShift);
  DuboisGroupNearHalf(v, s, d, n, rounded[0], rounded[1], rounded[2], ~uint32_t(clear) & ((1u << n) - 1));
  return true;
}

// n pixels, read by masked loads from the group's first byte.
IE_AVX512 __attribute__((noinline)) void DuboisGroupMasked(const TDuboisVectors& v, const uint8_t* s, uint8_t* d,
                                                           int n) {
  DuboisGroup(v, s, d, n, false, false);
}

// The row's groups near a half, left by the loop as they were and taken
// after it (or when the list is full): a call from the loop itself would
// save and restore the loop's constants each time. The groups are disjoint,
// so their order does not matter, and the loop's other loads use no byte of
// a group left.
class TDuboisLeft {
public:
  TDuboisLeft(const TDuboisVectors& v, const uint8_t* layer, uint8_t* dest) : v_(v), layer_(layer), dest_(dest) {}
  IE_AVX512 void Leave(int32_t first) {
    first_[count_++] = first;
    if (count_ == kCapacity) [[unlikely]]
      Take();
  }
  IE_AVX512 void Take() {
    for (int k = 0; k < count_; ++k)
      DuboisGroupMasked(v_, layer_ + size_t(first_[k]) * 3, dest_ + size_t(first_[k]) * 3, 16);
    count_ = 0;
  }

private:
  static constexpr int kCapacity = 32;
  const TDuboisVectors& v_;
  const uint8_t* layer_;
  uint8_t* dest_;
  int32_t first_[kCapacity];  // each group's first pixel
  int count_ = 0;
};

// Sixteen pixels a step in 512-bit integer lanes: each sum of C times the
// inputs by unsigned-by-signed byte dot products for the low parts and
// signed-word dot products for the high parts, all exact. The processor's
// floating-point multipliers, the bottleneck of a float kernel here, stay
// idle. A lane's sum starts at 2^21 + offset (and what the high parts take
// off), so that the rounded value is its arithmetic shift by 22 unless its
// low 22 bits lie below the region: such a group goes through
// DuboisGroupNearHalf. Byte permutes gather the inputs and scatter the
// results; masked loads and stores let the row's first or last pixels take
// the same road without touching a byte beyond it.
// Backward walks the groups from the row's end (see WalksDown).
IE_AVX512 bool DuboisRowAvx512(const uint8_t* layer, uint8_t* dest, int32_t count, bool backward) {
  // Set up once: a row's worth of setup would cost a twentieth of the row.
  // The copy lets the compiler keep the constants in registers.
  static const TDuboisVectors once = DuboisSetup();
  const TDuboisVectors v = once;
  const int32_t whole = count / 16 * 16, rest = count - whole;
  const auto last = [&] {
    if (rest > 0) DuboisGroupMasked(v, layer + size_t(whole) * 3, dest + size_t(whole) * 3, rest);
  };
  TDuboisLeft left(once, layer, dest);
  // A loop for each direction, so that each has its loads and indexes fixed;
  // whole loads while their 16 more bytes lie in the row.
  if (backward) {
    last();
    int32_t i = whole - 16;
    for (; i >= 16; i -= 16)
      if (!DuboisGroup(v, layer + size_t(i) * 3, dest + size_t(i) * 3, 16, true, true)) [[unlikely]]
        left.Leave(i);
    if (i == 0) DuboisGroup(v, layer, dest, 16, true, false);
  } else {
    int32_t i = 0;
    for (; size_t(i) * 3 + 64 <= size_t(count) * 3; i += 16)
      if (!DuboisGroup(v, layer + size_t(i) * 3, dest + size_t(i) * 3, 16, false, true)) [[unlikely]]
        left.Leave(i);
    for (; i < whole; i += 16) DuboisGroup(v, layer + size_t(i) * 3, dest + size_t(i) * 3, 16, false, false);
    last();
  }
  left.Take();
  return true;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Whether the integer gray kernel computes these weights exactly: each
// weight a signed byte, the weighted pair blue + green and the lone red within
// a signed 16-bit sum, and the whole sum within the range where the multiply
// by 5243 and shift by 19 divide by 100 exactly (n <= 43698).
bool GrayWeightsFitIntegers(const TIELuminanceWeights& w) {
  const auto byte = [](int32_t v) { return v >= 0 && v <= 127; };
  return byte(w.Red) && byte(w.Green) && byte(w.Blue) && w.Blue + w.Green <= 128 && w.Red + w.Green + w.Blue <= 171;
}

// Scalar gray anaglyph for the pixels after the last whole group.
inline void GrayPixel(const uint8_t* s, uint8_t* d, const TIELuminanceWeights& w) {
  const auto gl = uint8_t((d[kR] * w.Red + d[kG] * w.Green + d[kB] * w.Blue) / 100);
  const auto gr = uint8_t((s[kR] * w.Red + s[kG] * w.Green + s[kB] * w.Blue) / 100);
  d[kR] = gl;
  d[kG] = gr;
  d[kB] = gr;
}

// Weights that fit GrayWeightsFitIntegers: the weighted sums in 16-bit
// integers and the division as a multiply-high.
IE_AVX2 void GrayRowIntegerAvx2(const uint8_t* layer, uint8_t* dest, int32_t count, const TIELuminanceWeights& w) {
  const char z = -1;
  // Pixel j of a lane to bytes 4j .. 4j + 3 as blue, green, red, 0.
  const __m256i spread = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z,  //
                                          0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
  const __m256i weights =
      _mm256_set1_epi32(int32_t(uint32_t(w.Blue) | uint32_t(w.Green) << 8 | uint32_t(w.Red) << 16));
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i by100 = _mm256_set1_epi16(5243);
  // After the pack a lane holds the destination's sums in words 0-3 and the
  // layer's in words 4-7; each output pixel is (layer, layer, destination),
  // the low byte of each quotient as the uint8_t conversion keeps it.
  const __m256i interleave = _mm256_setr_epi8(8, 8, 0, 10, 10, 2, 12, 12, 4, 14, 14, 6, z, z, z, z,  //
                                              8, 8, 0, 10, 10, 2, 12, 12, 4, 14, 14, 6, z, z, z, z);
  int32_t i = 0;
  for (; i + 10 <= count; i += 8) {
    const uint8_t* s = layer + size_t(i) * 3;
    uint8_t* d = dest + size_t(i) * 3;
    PrefetchAhead(s, d);
    const __m256i sd = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(LoadEight(d), spread), weights), ones);
    const __m256i ss = _mm256_madd_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(LoadEight(s), spread), weights), ones);
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_packus_epi32(sd, ss), by100), 3);
    StoreEight(d, _mm256_shuffle_epi8(q, interleave));
  }
  for (; i < count; ++i) GrayPixel(layer + size_t(i) * 3, dest + size_t(i) * 3, w);
}

// Any other weights whose sums keep a float quotient exact (see
// IEBlendGrayRowVector).
IE_AVX2 void GrayRowFloatAvx2(const uint8_t* layer, uint8_t* dest, int32_t count, const TIELuminanceWeights& w) {
  const __m256 wr = _mm256_set1_ps(float(w.Red)), wg = _mm256_set1_ps(float(w.Green)),
               wb = _mm256_set1_ps(float(w.Blue)), hundred = _mm256_set1_ps(100.0f);
  const __m256i mb = ChannelMask(kB), mg = ChannelMask(kG), mr = ChannelMask(kR);
  const __m256i low = _mm256_set1_epi32(0xff);
  const char z = -1;
  // Lane j holds gray(layer) in byte 4j and gray(dest) in byte 4j + 1.
  const __m256i interleave = _mm256_setr_epi8(0, 0, 1, 4, 4, 5, 8, 8, 9, 12, 12, 13, z, z, z, z,  //
                                              0, 0, 1, 4, 4, 5, 8, 8, 9, 12, 12, 13, z, z, z, z);
  int32_t i = 0;
  for (; i + 10 <= count; i += 8) {
    const uint8_t* s = layer + size_t(i) * 3;
    uint8_t* d = dest + size_t(i) * 3;
    PrefetchAhead(s, d);
    const __m256i dp = LoadEight(d), sp = LoadEight(s);
    // The weighted sums are integers below 2^24: exact in float.
    const __m256 nd =
        _mm256_fmadd_ps(Channel(dp, mb), wb, _mm256_fmadd_ps(Channel(dp, mg), wg, _mm256_mul_ps(Channel(dp, mr), wr)));
    const __m256 ns =
        _mm256_fmadd_ps(Channel(sp, mb), wb, _mm256_fmadd_ps(Channel(sp, mg), wg, _mm256_mul_ps(Channel(sp, mr), wr)));
    // Truncated like the integer division; uint8_t keeps the low byte.
    const __m256i gd = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_div_ps(nd, hundred)), low);
    const __m256i gs = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_div_ps(ns, hundred)), low);
    StoreEight(d, _mm256_shuffle_epi8(_mm256_or_si256(gs, _mm256_slli_epi32(gd, 8)), interleave));
  }
  for (; i < count; ++i) GrayPixel(layer + size_t(i) * 3, dest + size_t(i) * 3, w);
}

IE_AVX2 bool GrayRowAvx2(const uint8_t* layer, uint8_t* dest, int32_t count, const TIELuminanceWeights& w) {
  if (GrayWeightsFitIntegers(w))
    GrayRowIntegerAvx2(layer, dest, count, w);
  else
    GrayRowFloatAvx2(layer, dest, count, w);
  return true;
}

IE_AVX2 bool ChannelsRowAvx2(const uint8_t* layer, uint8_t* dest, int32_t count, int mode) {
  // 32 pixels are three vectors; byte k of the block is channel k mod 3.
  alignas(32) uint8_t keep[96], take[96];
  for (int k = 0; k < 96; ++k) {
    const int c = k % 3;
    keep[k] = c == kR ? 0xff : 0;
    take[k] = (c == kG || (c == kB && mode == 0)) ? 0xff : 0;
  }
  __m256i kv[3], tv[3];
  for (int v = 0; v < 3; ++v) {
    kv[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(keep + 32 * v));
    tv[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(take + 32 * v));
  }
  int32_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8_t* s = layer + size_t(i) * 3;
    uint8_t* d = dest + size_t(i) * 3;
    PrefetchAhead(s, d);
    for (int v = 0; v < 3; ++v) {
      auto* dv = reinterpret_cast<__m256i*>(d + 32 * v);
      const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32 * v));
      _mm256_storeu_si256(dv, _mm256_or_si256(_mm256_and_si256(_mm256_loadu_si256(dv), kv[v]),
                                              _mm256_and_si256(sv, tv[v])));
    }
  }
  for (; i < count; ++i) {
    const uint8_t* s = layer + size_t(i) * 3;
    uint8_t* d = dest + size_t(i) * 3;
    d[kG] = s[kG];
    d[kB] = mode == 0 ? s[kB] : 0;
  }
  return true;
}

TIEBlendVectorLevel Supported() {
  static const TIEBlendVectorLevel level = [] {
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return ievlPlain;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vnni"))
      return ievlAvx512;
    return ievlAvx2;
  }();
  return level;
}

#else

TIEBlendVectorLevel Supported() { return ievlPlain; }

#endif  // IE_BLEND_X86

std::atomic<uint8_t> g_levelCap{ievlAvx512};

TIEBlendVectorLevel Level() {
  return TIEBlendVectorLevel(std::min<uint8_t>(Supported(), g_levelCap.load(std::memory_order_relaxed)));
}

#ifdef IE_BLEND_X86
bool HasAvx2() { return Level() >= ievlAvx2; }
bool HasAvx512() { return Level() >= ievlAvx512; }
#endif

}  // namespace

void IEDuboisPixelExact(const uint8_t* layer, uint8_t* dest) { DuboisPixel(Dubois(), layer, dest); }

TIEBlendVectorLevel IEBlendVectorSupported() { return Supported(); }

TIEBlendVectorLevel IEBlendVectorLevel() { return Level(); }

void IESetBlendVectorLevel(TIEBlendVectorLevel level) { g_levelCap.store(level, std::memory_order_relaxed); }

bool IEBlendDuboisRowVector(const uint8_t* layer, uint8_t* dest, int32_t count) {
#ifdef IE_BLEND_X86
  if (count <= 0 || Overlap(layer, dest, size_t(count) * 3)) return false;
  if (HasAvx512()) return DuboisRowAvx512(layer, dest, count, WalksDown(dest, size_t(count) * 3));
  if (HasAvx2()) return DuboisRowAvx2(layer, dest, count);
#else
  (void)layer, (void)dest, (void)count;
#endif
  return false;
}

bool IEBlendGrayRowVector(const uint8_t* layer, uint8_t* dest, int32_t count, const TIELuminanceWeights& w) {
#ifdef IE_BLEND_X86
  // Float division truncates as the integer one does while the quotient stays
  // below 2^17 (its rounding error then under 0.01, the least distance of a
  // non-integral quotient from an integer).
  const int64_t spread = std::llabs(w.Red) + std::llabs(w.Green) + std::llabs(w.Blue);
  if (count > 0 && spread <= 50000 && HasAvx2() && !Overlap(layer, dest, size_t(count) * 3))
    return GrayRowAvx2(layer, dest, count, w);
#else
  (void)layer, (void)dest, (void)count, (void)w;
#endif
  return false;
}

bool IEBlendChannelsRowVector(const uint8_t* layer, uint8_t* dest, int32_t count, int mode) {
#ifdef IE_BLEND_X86
  if (count > 0 && HasAvx2() && !Overlap(layer, dest, size_t(count) * 3))
    return ChannelsRowAvx2(layer, dest, count, mode);
#else
  (void)layer, (void)dest, (void)count, (void)mode;
#endif
  return false;
}
