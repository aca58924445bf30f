#include "imaging/core/iefastlinear.h"

#include "imaging/core/ieblendvector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define IE_FAST_LINEAR_X86 1
#endif

bool IEClipToDestination(int32_t W, int32_t H, int32_t sw, int32_t sh, int32_t xDst, int32_t yDst, int32_t dxDst,
                         int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TIEClippedRects& r) {
  const double ry = double(dySrc) / dyDst, rx = double(dxSrc) / dxDst;
  int64_t xd = xDst, yd = yDst, wd = dxDst, hd = dyDst, xs = xSrc, ys = ySrc, ws = dxSrc, hs = dySrc;
  // One axis: d, n the destination's start and length, s, m the source's.
  const auto cut = [](int64_t& d, int64_t& n, int64_t& s, int64_t& m, double ratio, int32_t limit) {
    if (d < 0) {
      const int64_t k = IERoundI64(double(-d) * ratio);
      n += d;
      m -= k;
      s += k;
      d = 0;
    }
    if (d + n > limit) {
      m -= IETruncI64(double(d + n - limit) * ratio);
      n = limit - d;
    }
  };
  cut(yd, hd, ys, hs, ry, H);
  cut(xd, wd, xs, ws, rx, W);
  xd = IEClampI64(xd, 0, W - 1);
  yd = IEClampI64(yd, 0, H - 1);
  wd = IEClampI64(wd, 0, W);
  hd = IEClampI64(hd, 0, H);
  xs = IEClampI64(xs, 0, sw - 1);
  ys = IEClampI64(ys, 0, sh - 1);
  ws = IEClampI64(ws, 0, sw);
  hs = IEClampI64(hs, 0, sh);
  if (wd == 0 || hd == 0 || ws == 0 || hs == 0) return false;
  r = TIEClippedRects{int32_t(xd), int32_t(yd), int32_t(wd), int32_t(hd),
                      int32_t(xs), int32_t(ys), int32_t(ws), int32_t(hs)};
  return true;
}

bool IEClipToUpdateArea(int32_t W, int32_t H, const TRect* updateArea, const TIEClippedRects& r, TRect& area) {
  const TRect* u = updateArea;
  const int64_t ul = u ? u->Left : -2147483646, ut = u ? u->Top : -2147483646;
  const int64_t ur = u ? u->Right : 2147483646, ub = u ? u->Bottom : 2147483646;
  const int64_t firstCol = std::max<int64_t>(ul, r.X), lastCol = std::min<int64_t>({ur, int64_t(r.X) + r.W - 1, W - 1});
  const int64_t firstRow = std::max<int64_t>(ut, r.Y), lastRow = std::min<int64_t>({ub, int64_t(r.Y) + r.H - 1, H - 1});
  if (firstCol > lastCol || firstRow > lastRow) return false;
  area = TRect(int32_t(IEClampI64(firstCol, 0, W - 1)), int32_t(IEClampI64(firstRow, 0, H - 1)),
               int32_t(IEClampI64(lastCol, 0, W - 1)), int32_t(IEClampI64(lastRow, 0, H - 1)));
  return true;
}

std::vector<TIEFastLinearStep> IEFastLinearSteps(int32_t sourceLength, int32_t destLength, bool withEpsilon) {
  std::vector<TIEFastLinearStep> steps(static_cast<size_t>(destLength));
  const double scale = double(destLength) / sourceLength;
  for (int32_t i = 0; i < destLength; ++i) {
    const double position = i / scale;
    const auto left = int32_t(position);
    const auto fraction = int32_t((position - left) * kIEFracOne);
    const double end = std::min(i + 1, destLength - 1) / scale + (withEpsilon ? 1e-10 : 0.0);
    steps[size_t(i)] = {std::min(left, sourceLength - 1), fraction,
                        std::clamp(int32_t(end), std::min(left, sourceLength - 1), sourceLength - 1)};
  }
  return steps;
}

std::vector<TIEPackedBox> IEPackedBoxes(const std::vector<TIEFastLinearStep>& cols) {
  std::vector<TIEPackedBox> boxes;
  boxes.reserve(cols.size());
  const int32_t x0 = cols.front().left;
  for (const TIEFastLinearStep& c : cols) {
    const auto count = uint64_t(c.boxEnd - c.left + 1);
    boxes.push_back({c.left - x0, c.boxEnd - x0 + 1, ((uint64_t(1) << 32) + count - 1) / count});
  }
  return boxes;
}

void IEPackedBoxMeans(const uint8_t* s, uint8_t* w, int32_t x0, int32_t x1, const std::vector<TIEPackedBox>& boxes,
                      std::vector<uint64_t>& sums) {
  sums.resize(size_t(x1 - x0 + 2));
  uint64_t run = 0;
  uint64_t* q = sums.data();
  *q++ = 0;
  for (const uint8_t *p = s + size_t(x0) * 3, *end = s + size_t(x1 + 1) * 3; p != end; p += 3) {
    run += uint64_t(p[0]) | uint64_t(p[1]) << kIELaneBits | uint64_t(p[2]) << (2 * kIELaneBits);
    *q++ = run;
  }
  const uint64_t* sum = sums.data();
  for (const TIEPackedBox& b : boxes) {
    const uint64_t box = sum[b.end] - sum[b.start];
    w[0] = uint8_t(((box & kIELaneMask) * b.multiplier) >> 32);
    w[1] = uint8_t((((box >> kIELaneBits) & kIELaneMask) * b.multiplier) >> 32);
    w[2] = uint8_t(((box >> (2 * kIELaneBits)) * b.multiplier) >> 32);
    w += 3;
  }
}

namespace {

#ifdef IE_FAST_LINEAR_X86
#define IE_AVX2 __attribute__((target("avx2")))

// Running sums of the row's pixels x0 .. x0 + m - 1 (s: the rectangle's first
// pixel; sw its width) as byte-aligned lanes, R[0] = 0, four pixels a step.
constexpr size_t kRowAhead = 1536;

IE_AVX2 void WideRunningSums(const uint8_t* s, int32_t x0, int32_t m, int32_t sw, uint64_t* R) {
  const char z = -1;
  const __m256i spread = _mm256_setr_epi8(0, z, z, 1, z, z, 2, z, 3, z, z, 4, z, z, 5, z,  //
                                          6, z, z, 7, z, z, 8, z, 9, z, z, 10, z, z, 11, z);
  const __m256i zero = _mm256_setzero_si256();
  __m256i carry = zero;
  R[0] = 0;
  int32_t k = 0;
  const uint8_t* p = s + size_t(x0) * 3;
  // Sixteen bytes are read for twelve: the last steps stay inside the rectangle's row.
  for (; k + 4 <= m && int64_t(x0 + k) * 3 + 16 <= int64_t(sw) * 3; k += 4, p += 12) {
    // A row of a large picture spans pages that the processor's own prefetch
    // starts on anew, each after a few misses: the row is asked for ahead.
    // Past its end that reaches memory already read or not mapped, which a
    // prefetch reads or ignores without harm.
    _mm_prefetch(reinterpret_cast<const char*>(p) + kRowAhead, _MM_HINT_T0);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(bytes), bytes, 1), spread);
    v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x90), zero, 0x03));
    v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x40), zero, 0x0F));
    // The carry takes the four pixels' own total, so that the chain from
    // step to step is one addition, not an addition and a permute.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(R + k + 1), _mm256_add_epi64(v, carry));
    carry = _mm256_add_epi64(carry, _mm256_permute4x64_epi64(v, 0xFF));
  }
  uint64_t run = R[k];
  for (; k < m; ++k, p += 3) {
    run += uint64_t(p[0]) | uint64_t(p[1]) << 24 | uint64_t(p[2]) << 48;
    R[k + 1] = run;
  }
}

// floor(v / count) lane by lane: v m / 2^32, plus v where the box is one pixel.
IE_AVX2 inline __m256i WideMean(__m256i v, __m256i m, __m256i one) {
  return _mm256_srli_epi64(_mm256_add_epi64(_mm256_mul_epu32(v, m), _mm256_and_si256(v, one)), 32);
}

// The columns' means from the running sums, four columns a step; w gets
// three bytes a column.
IE_AVX2 void WideBoxMeans(const TIEFastLinearColumns& c, const uint64_t* R, uint8_t* w) {
  const auto n = int32_t(c.Steps.size());
  const __m256i low24 = _mm256_set1_epi64x(0xFFFFFF);
  const char z = -1;
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 8, 9, 10, z, z, z, z, z, z, z, z, z, z,  //
                                          0, 1, 2, 8, 9, 10, z, z, z, z, z, z, z, z, z, z);
  int32_t i = 0;
  // Each step writes eight bytes at the second pair of columns: two past its
  // twelve, into a column a later step writes.
  for (; i + 4 < n; i += 4, w += 12) {
    // Loads one by one: a gather of four is slower on some processors.
    const int32_t* e = c.BoxEnd.data() + i;
    const int32_t* b = c.BoxStart.data() + i;
    const __m256i box = _mm256_sub_epi64(
        _mm256_setr_epi64x(int64_t(R[e[0]]), int64_t(R[e[1]]), int64_t(R[e[2]]), int64_t(R[e[3]])),
        _mm256_setr_epi64x(int64_t(R[b[0]]), int64_t(R[b[1]]), int64_t(R[b[2]]), int64_t(R[b[3]])));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Multiplier.data() + i));
    const __m256i one = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c.Single.data() + i));
    const __m256i blue = WideMean(_mm256_and_si256(box, low24), m, one);
    const __m256i green = WideMean(_mm256_and_si256(_mm256_srli_epi64(box, 24), low24), m, one);
    const __m256i red = WideMean(_mm256_srli_epi64(box, 48), m, one);
    const __m256i px = _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi64(green, 8), _mm256_slli_epi64(red, 16)));
    const __m256i packed = _mm256_shuffle_epi8(px, gather);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w + 6), _mm256_extracti128_si256(packed, 1));
  }
  for (; i < n; ++i, w += 3) {
    const uint64_t box = R[c.BoxEnd[size_t(i)]] - R[c.BoxStart[size_t(i)]];
    const TIESmallDivider& d = c.Divisors[size_t(i)];
    w[0] = uint8_t(d(uint32_t(box & 0xFFFFFF)));
    w[1] = uint8_t(d(uint32_t((box >> 24) & 0xFFFFFF)));
    w[2] = uint8_t(d(uint32_t(box >> 48)));
  }
}

// The means of count rows (2 .. kWideRows), byte by byte: sums in 16 bits,
// divided by a 16-bit multiply-high and a shift. With 2^shift < count <=
// 2^(shift + 1) and m = ceil(2^(16 + shift) / count) below 2^16, the product
// n m / 2^(16 + shift) is n / count plus an error below n (m count - 2^(16 +
// shift)) / (count 2^(16 + shift)), which stays under 1 / count for sums n of
// at most 255 count while 255 count (count - 1) < 2^(16 + shift), that is
// for count up to 128: the quotient truncates exactly as a division does.
constexpr int32_t kWideRows = 128;

IE_AVX2 void WideRowMeans(const uint8_t* const* rows, int32_t count, uint8_t* out, size_t bytes) {
  int32_t shift = 0;
  while ((2 << shift) < count) ++shift;
  const auto m = uint32_t(((uint32_t(1) << (16 + shift)) + uint32_t(count) - 1) / uint32_t(count));
  const __m256i mv = _mm256_set1_epi16(int16_t(uint16_t(m)));
  const __m128i sh = _mm_cvtsi32_si128(shift);
  const __m256i zero = _mm256_setzero_si256();
  size_t k = 0;
  for (; k + 32 <= bytes; k += 32) {
    __m256i lo = zero, hi = zero;
    for (int32_t r = 0; r < count; ++r) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows[r] + k));
      lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(v, zero));
      hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(v, zero));
    }
    lo = _mm256_srl_epi16(_mm256_mulhi_epu16(lo, mv), sh);
    hi = _mm256_srl_epi16(_mm256_mulhi_epu16(hi, mv), sh);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_packus_epi16(lo, hi));
  }
  for (; k < bytes; ++k) {
    uint32_t n = 0;
    for (int32_t r = 0; r < count; ++r) n += rows[r][k];
    out[k] = uint8_t(n / uint32_t(count));
  }
}

// ---- the AVX-512 road: box sums gathered by byte permutes ----

#define IE_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx2")))

// A block's word lanes (three a column, at most 48) read one byte each per
// tap from its load of 128 bytes at most; the table rows hold each lane's
// byte index and multiplier.
constexpr int32_t kBlockColumns = 16;
constexpr int32_t kBlockBytes = 128;
constexpr size_t kBlockTableBytes = 256;

// The largest shift with 2^shift below count, as in WideRowMeans.
int32_t BlockShift(int32_t count) {
  int32_t shift = 0;
  while ((2 << shift) < count) ++shift;
  return shift;
}

// Blocks of neighbouring columns whose boxes have 2 to kIEMaxBlockTaps
// pixels, whose pixels fit one load and whose counts share a shift that
// divides exactly: with 2^shift below the fewest pixels lo and m =
// ceil(2^(16 + shift) / count) below 2^16, n m / 2^(16 + shift) truncates as
// n / count does for sums n of at most 255 count while 255 hi (hi - 1) <
// 2^(16 + shift), hi the most pixels.
void BuildBlocks(TIEFastLinearColumns& c) {
  using TBlock = TIEFastLinearColumns::TBlock;
  const auto n = int32_t(c.Steps.size());
  const auto count = [&c](int32_t i) { return c.Steps[size_t(i)].boxEnd - c.Steps[size_t(i)].left + 1; };
  const auto exact = [](int32_t lo, int32_t hi) {
    return int64_t(255) * hi * (hi - 1) < (int64_t(1) << (16 + BlockShift(lo)));
  };
  for (int32_t i = 0; i < n;) {
    if (count(i) < 2) {
      c.Alone.push_back(i++);
      continue;
    }
    TBlock b{};
    b.First = i;
    b.Start = c.Steps[size_t(i)].left;
    int32_t lo = count(i), hi = lo, j = i;
    for (; j < n && j - i < kBlockColumns; ++j) {
      const int32_t k = count(j);
      const int32_t bytes = (c.Steps[size_t(j)].boxEnd - b.Start + 1) * 3;
      if (k < 2 || bytes > kBlockBytes || !exact(std::min(lo, k), std::max(hi, k))) break;
      lo = std::min(lo, k);
      hi = std::max(hi, k);
      b.Bytes = bytes;
    }
    b.Columns = j - i;
    b.MinTaps = lo;
    b.Taps = hi;
    b.Shift = BlockShift(lo);
    b.Masks = int32_t(c.TapMasks.size());
    const size_t at = c.BlockTables.size();
    c.BlockTables.resize(at + kBlockTableBytes, 0);
    uint8_t* index = c.BlockTables.data() + at;
    uint8_t* multiplier = index + 128;
    for (int32_t t = lo; t < hi; ++t) c.TapMasks.insert(c.TapMasks.end(), {0, 0});
    for (int32_t q = 0; q < 3 * b.Columns; ++q) {
      const int32_t col = i + q / 3, k = count(col);
      const auto byte = size_t(q / 32) * 64 + size_t(q % 32) * 2;
      index[byte] = uint8_t((c.Steps[size_t(col)].left - b.Start) * 3 + q % 3);
      const auto m = uint16_t(((uint32_t(1) << (16 + b.Shift)) + uint32_t(k) - 1) / uint32_t(k));
      multiplier[byte] = uint8_t(m);
      multiplier[byte + 1] = uint8_t(m >> 8);
      for (int32_t t = lo; t < k; ++t)
        c.TapMasks[size_t(b.Masks + 2 * (t - lo) + q / 32)] |= uint64_t(1) << (2 * (q % 32));
    }
    c.Blocks.push_back(b);
    i = j;
  }
}

IE_AVX512 void BlockBoxMeans(const TIEFastLinearColumns& c, const uint8_t* s, uint8_t* w) {
  const __m512i three = _mm512_set1_epi8(3);
  // The low byte of each word lane; the high one stays zero.
  constexpr __mmask64 kLow = 0x5555555555555555ull;
  const uint8_t* table = c.BlockTables.data();
  for (const TIEFastLinearColumns::TBlock& b : c.Blocks) {
    const uint8_t* p = s + size_t(b.Start) * 3;
    _mm_prefetch(reinterpret_cast<const char*>(p) + kRowAhead, _MM_HINT_T0);
    const __mmask64 m0 = b.Bytes >= 64 ? ~__mmask64(0) : (__mmask64(1) << b.Bytes) - 1;
    const __mmask64 m1 = b.Bytes >= 128 ? ~__mmask64(0) : b.Bytes > 64 ? (__mmask64(1) << (b.Bytes - 64)) - 1 : 0;
    // Masked loads read nothing outside the block's pixels.
    const __m512i lo = _mm512_maskz_loadu_epi8(m0, p), hi = _mm512_maskz_loadu_epi8(m1, p + 64);
    __m512i i0 = _mm512_loadu_si512(table), i1 = _mm512_loadu_si512(table + 64);
    __m512i s0 = _mm512_maskz_permutex2var_epi8(kLow, lo, i0, hi);
    __m512i s1 = _mm512_maskz_permutex2var_epi8(kLow, lo, i1, hi);
    int32_t t = 1;
    for (; t < b.MinTaps; ++t) {
      i0 = _mm512_add_epi8(i0, three);
      i1 = _mm512_add_epi8(i1, three);
      s0 = _mm512_add_epi16(s0, _mm512_maskz_permutex2var_epi8(kLow, lo, i0, hi));
      s1 = _mm512_add_epi16(s1, _mm512_maskz_permutex2var_epi8(kLow, lo, i1, hi));
    }
    for (const uint64_t* mask = c.TapMasks.data() + b.Masks; t < b.Taps; ++t, mask += 2) {
      i0 = _mm512_add_epi8(i0, three);
      i1 = _mm512_add_epi8(i1, three);
      s0 = _mm512_add_epi16(s0, _mm512_maskz_permutex2var_epi8(mask[0], lo, i0, hi));
      s1 = _mm512_add_epi16(s1, _mm512_maskz_permutex2var_epi8(mask[1], lo, i1, hi));
    }
    const __m128i shift = _mm_cvtsi32_si128(b.Shift);
    const __m512i q0 = _mm512_srl_epi16(_mm512_mulhi_epu16(s0, _mm512_loadu_si512(table + 128)), shift);
    const __m512i q1 = _mm512_srl_epi16(_mm512_mulhi_epu16(s1, _mm512_loadu_si512(table + 192)), shift);
    const int32_t lanes = 3 * b.Columns;
    uint8_t* o = w + size_t(b.First) * 3;
    _mm512_mask_cvtepi16_storeu_epi8(o, lanes >= 32 ? ~__mmask32(0) : (__mmask32(1) << lanes) - 1, q0);
    if (lanes > 32) _mm512_mask_cvtepi16_storeu_epi8(o + 32, (__mmask32(1) << (lanes - 32)) - 1, q1);
    table += kBlockTableBytes;
  }
  for (const int32_t i : c.Alone) {
    const TIEFastLinearStep& st = c.Steps[size_t(i)];
    for (int32_t ch = 0; ch < 3; ++ch) {
      uint32_t sum = 0;
      for (int32_t x = st.left; x <= st.boxEnd; ++x) sum += s[size_t(x) * 3 + size_t(ch)];
      w[size_t(i) * 3 + size_t(ch)] = uint8_t(c.Divisors[size_t(i)](sum));
    }
  }
}
#endif

template <int Channels>
void HorizontalRow(const uint8_t* s, uint8_t* w, const TIEFastLinearColumns& c, TIEFastLinearScratch& scratch) {
  const std::vector<TIEFastLinearStep>& cols = c.Steps;
  const size_t n = cols.size();
  if (c.Enlarge) {
    for (size_t i = 0; i < n; ++i, w += Channels) {
      const TIEFastLinearStep& st = cols[i];
      const uint8_t* pa = s + size_t(st.left) * Channels;
      const uint8_t* pb = s + size_t(std::min(st.left + 1, c.SourceWidth - 1)) * Channels;
      for (int ch = 0; ch < Channels; ++ch) w[ch] = uint8_t(IELerp17(pa[ch], pb[ch], st.fraction));
    }
    return;
  }
  // Both ends of the boxes grow with the column.
  const int32_t x0 = cols.front().left, x1 = cols.back().boxEnd;
  std::vector<uint32_t>& sums = scratch.Plain;
  sums.resize(size_t(x1 - x0 + 2) * Channels);
  uint32_t run[Channels] = {};
  uint32_t* q = sums.data();
  for (int ch = 0; ch < Channels; ++ch) *q++ = 0;
  for (const uint8_t* p = s + size_t(x0) * Channels; p <= s + size_t(x1) * Channels; p += Channels)
    for (int ch = 0; ch < Channels; ++ch) *q++ = run[ch] += p[ch];
  for (size_t i = 0; i < n; ++i, w += Channels) {
    const TIEFastLinearStep& st = cols[i];
    const uint32_t* a = sums.data() + size_t(st.left - x0) * Channels;
    const uint32_t* b = sums.data() + size_t(st.boxEnd - x0 + 1) * Channels;
    for (int ch = 0; ch < Channels; ++ch) w[ch] = uint8_t(c.Divisors[i](b[ch] - a[ch]));
  }
}

// The sum of each channel over a box, divided by its pixel count: sums of
// 64 bits, exact for a box of any width.
template <int Channels>
void DirectBoxMean(const uint8_t* s, uint8_t* w, const TIEFastLinearStep& st) {
  uint64_t sum[Channels] = {};
  for (const uint8_t *p = s + size_t(st.left) * Channels, *end = s + size_t(st.boxEnd + 1) * Channels; p != end;
       p += Channels)
    for (int ch = 0; ch < Channels; ++ch) sum[ch] += p[ch];
  const auto count = uint64_t(st.boxEnd - st.left + 1);
  for (int ch = 0; ch < Channels; ++ch) w[ch] = uint8_t(sum[ch] / count);
}

// The tables of a reduction's columns c.Steps, whose boxes span at most
// kIEMaxRunSpan source columns.
void ReductionTables(TIEFastLinearColumns& c) {
  const int32_t channels = c.Channels;
  int32_t widestBox = 0;
  for (const TIEFastLinearStep& st : c.Steps) {
    c.Divisors.emplace_back(uint32_t(st.boxEnd - st.left + 1));
    widestBox = std::max(widestBox, st.boxEnd - st.left + 1);
  }
  if (channels != 3) return;
  if (widestBox <= kIEMaxPackedBox) c.Packed = IEPackedBoxes(c.Steps);
#ifdef IE_FAST_LINEAR_X86
  if (widestBox <= kIEMaxBlockTaps && IEBlendVectorLevel() >= ievlAvx512) {
    BuildBlocks(c);
    return;
  }
  c.Wide = widestBox <= kIEMaxWideBox && IEBlendVectorLevel() >= ievlAvx2;
  if (c.Wide)
    for (const TIEPackedBox& b : c.Packed) {
      const uint64_t boxCount = uint64_t(b.end - b.start);
      c.BoxStart.push_back(b.start);
      c.BoxEnd.push_back(b.end);
      c.Multiplier.push_back(boxCount == 1 ? 0xFFFFFFFFu : b.multiplier);
      c.Single.push_back(boxCount == 1 ? ~uint64_t(0) : 0);
    }
#endif
}

}  // namespace

TIEFastLinearColumns IEFastLinearColumns(int32_t sourceWidth, int32_t destWidth, int32_t first, int32_t count,
                                         int32_t channels) {
  TIEFastLinearColumns c;
  c.SourceWidth = sourceWidth;
  c.Channels = channels;
  c.Enlarge = double(destWidth) / sourceWidth > 1;
  const std::vector<TIEFastLinearStep> all = IEFastLinearSteps(sourceWidth, destWidth, true);
  c.Steps.assign(all.begin() + first, all.begin() + first + count);
  if (c.Enlarge || c.Steps.empty()) return c;
  const auto span = [&c](size_t from, size_t to) { return c.Steps[to].boxEnd - c.Steps[from].left + 1; };
  if (span(0, c.Steps.size() - 1) <= kIEMaxRunSpan) {
    ReductionTables(c);
    return c;
  }
  // Both ends of the boxes grow with the column.
  for (size_t i = 0, j = 0; i < c.Steps.size(); i = j) {
    for (j = i + 1; j < c.Steps.size() && span(i, j) <= kIEMaxRunSpan;) ++j;
    TIEFastLinearColumns& part = c.Parts.emplace_back();
    part.SourceWidth = sourceWidth;
    part.Channels = channels;
    part.First = int32_t(i);
    part.Steps.assign(c.Steps.begin() + ptrdiff_t(i), c.Steps.begin() + ptrdiff_t(j));
    part.Direct = span(i, i) > kIEMaxRunSpan;
    if (!part.Direct) ReductionTables(part);
  }
  return c;
}

void IEFastLinearRow(const uint8_t* s, uint8_t* w, const TIEFastLinearColumns& c, TIEFastLinearScratch& scratch) {
  if (!c.Parts.empty()) {
    for (const TIEFastLinearColumns& part : c.Parts)
      IEFastLinearRow(s, w + size_t(part.First) * size_t(c.Channels), part, scratch);
    return;
  }
  if (c.Direct) {
    if (c.Channels == 3)
      DirectBoxMean<3>(s, w, c.Steps.front());
    else
      DirectBoxMean<1>(s, w, c.Steps.front());
    return;
  }
#ifdef IE_FAST_LINEAR_X86
  if (!c.Blocks.empty() || !c.Alone.empty()) {
    BlockBoxMeans(c, s, w);
    return;
  }
  if (c.Wide) {
    const int32_t x0 = c.Steps.front().left, m = c.Steps.back().boxEnd - x0 + 1;
    scratch.Packed.resize(size_t(m) + 1);
    WideRunningSums(s, x0, m, c.SourceWidth, scratch.Packed.data());
    WideBoxMeans(c, scratch.Packed.data(), w);
    return;
  }
#endif
  if (!c.Packed.empty()) {
    IEPackedBoxMeans(s, w, c.Steps.front().left, c.Steps.back().boxEnd, c.Packed, scratch.Packed);
    return;
  }
  if (c.Channels == 3)
    HorizontalRow<3>(s, w, c, scratch);
  else
    HorizontalRow<1>(s, w, c, scratch);
}

void TIEFastLinearRows::Make(int32_t j, const uint8_t* work, int32_t firstWorkRow, size_t rowBytes, uint32_t* acc,
                             uint8_t* out, int32_t ringRows) const {
  const auto row = [&](int32_t y) {
    const int32_t k = y - firstWorkRow;
    return work + size_t(ringRows > 0 ? k % ringRows : k) * rowBytes;
  };
  const TIEFastLinearStep& st = Steps[size_t(j)];
  const uint8_t* a = row(st.left);
  if (Enlarge) {
    const uint8_t* b = row(std::min(st.left + 1, SourceHeight - 1));
    for (size_t k = 0; k < rowBytes; ++k) out[k] = uint8_t(IELerp17(a[k], b[k], st.fraction));
    return;
  }
  const int32_t count = st.boxEnd - st.left + 1;
  if (count == 1) {
    std::copy(a, a + rowBytes, out);
    return;
  }
#ifdef IE_FAST_LINEAR_X86
  if (count <= kWideRows && IEBlendVectorLevel() >= ievlAvx2) {
    const uint8_t* boxRows[kWideRows];
    for (int32_t y = st.left; y <= st.boxEnd; ++y) boxRows[y - st.left] = row(y);
    WideRowMeans(boxRows, count, out, rowBytes);
    return;
  }
#endif
  // The box of work rows summed row after row, then divided.
  for (size_t k = 0; k < rowBytes; ++k) acc[k] = a[k];
  for (int32_t y = st.left + 1; y <= st.boxEnd; ++y) {
    const uint8_t* w = row(y);
    for (size_t k = 0; k < rowBytes; ++k) acc[k] += w[k];
  }
  TIESmallDivider(uint32_t(st.boxEnd - st.left + 1)).Row(acc, out, rowBytes);
}

TIEFastLinearRows IEFastLinearRows(int32_t sourceHeight, int32_t destHeight) {
  TIEFastLinearRows r;
  r.SourceHeight = sourceHeight;
  r.Enlarge = double(destHeight) / sourceHeight > 1;
  r.Steps = IEFastLinearSteps(sourceHeight, destHeight, false);
  return r;
}
