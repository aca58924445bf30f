#include "imaging/view/iefastlinearlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imaging/core/iebands.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/ieblendvector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define IE_LAYER_X86 1
#endif

namespace {

// ---- the renderer's clipping ----

int64_t TruncI64(double v) {
  if (!(v == v)) return 0;
  return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}
int64_t RoundI64(double v) { return TruncI64(std::nearbyint(v)); }  // halves to even
int64_t ClampI64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

struct TRects {
  int32_t X, Y, W, H;      // destination
  int32_t SX, SY, SW, SH;  // source
};

// A cut-off part of the destination rectangle cuts the source rectangle by
// the ratio, rounded at the start and truncated at the end, as the renderer
// cuts it: the resampling scale is that of the rectangles after the cut.
bool Clip(int32_t W, int32_t H, int32_t sw, int32_t sh, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
          int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TRects& r) {
  const double ry = double(dySrc) / dyDst, rx = double(dxSrc) / dxDst;
  int64_t xd = xDst, yd = yDst, wd = dxDst, hd = dyDst, xs = xSrc, ys = ySrc, ws = dxSrc, hs = dySrc;
  if (yd < 0) {
    const int64_t k = RoundI64(double(-yd) * ry);
    hd += yd;
    hs -= k;
    ys += k;
    yd = 0;
  }
  if (xd < 0) {
    const int64_t k = RoundI64(double(-xd) * rx);
    wd += xd;
    ws -= k;
    xs += k;
    xd = 0;
  }
  if (yd + hd > H) {
    hs -= TruncI64(double(yd + hd - H) * ry);
    hd = H - yd;
  }
  if (xd + wd > W) {
    ws -= TruncI64(double(xd + wd - W) * rx);
    wd = W - xd;
  }
  xd = ClampI64(xd, 0, W - 1);
  yd = ClampI64(yd, 0, H - 1);
  wd = ClampI64(wd, 0, W);
  hd = ClampI64(hd, 0, H);
  xs = ClampI64(xs, 0, sw - 1);
  ys = ClampI64(ys, 0, sh - 1);
  ws = ClampI64(ws, 0, sw);
  hs = ClampI64(hs, 0, sh);
  if (wd == 0 || hd == 0 || ws == 0 || hs == 0) return false;
  r = TRects{int32_t(xd), int32_t(yd), int32_t(wd), int32_t(hd), int32_t(xs), int32_t(ys), int32_t(ws), int32_t(hs)};
  return true;
}

// The destination rectangle within the update area and the destination,
// inclusive; false when empty.
bool Area(int32_t W, int32_t H, const TRect* u, const TRects& r, TRect& a) {
  const int64_t ul = u ? u->Left : -2147483646, ut = u ? u->Top : -2147483646;
  const int64_t ur = u ? u->Right : 2147483646, ub = u ? u->Bottom : 2147483646;
  int64_t firstCol = std::max<int64_t>(ul, r.X), lastCol = std::min<int64_t>({ur, int64_t(r.X) + r.W - 1, W - 1});
  int64_t firstRow = std::max<int64_t>(ut, r.Y), lastRow = std::min<int64_t>({ub, int64_t(r.Y) + r.H - 1, H - 1});
  if (firstCol > lastCol || firstRow > lastRow) return false;
  a = TRect(int32_t(ClampI64(firstCol, 0, W - 1)), int32_t(ClampI64(firstRow, 0, H - 1)),
            int32_t(ClampI64(lastCol, 0, W - 1)), int32_t(ClampI64(lastRow, 0, H - 1)));
  return true;
}

// ---- the fast linear steps, in 1/131072 units ----

constexpr int32_t kFracBits = 17;
constexpr double kFracOne = 131072.0;

struct TStep {
  int32_t left;
  int32_t fraction;
  int32_t boxEnd;
};

// Columns take a tiny epsilon at the box end, rows none.
std::vector<TStep> Steps(int32_t sourceLength, int32_t destLength, bool withEpsilon) {
  std::vector<TStep> steps(static_cast<size_t>(destLength));
  const double scale = double(destLength) / sourceLength;
  for (int32_t i = 0; i < destLength; ++i) {
    const double position = i / scale;
    const auto left = int32_t(position);
    const auto fraction = int32_t((position - left) * kFracOne);
    const double end = std::min(i + 1, destLength - 1) / scale + (withEpsilon ? 1e-10 : 0.0);
    steps[size_t(i)] = {std::min(left, sourceLength - 1), fraction,
                        std::clamp(int32_t(end), std::min(left, sourceLength - 1), sourceLength - 1)};
  }
  return steps;
}

inline int32_t Lerp17(int32_t a, int32_t b, int32_t fraction) {
  return a + int32_t((int64_t(b - a) * fraction) >> kFracBits);  // arithmetic shift: floor
}

// floor(n / d) by a multiply where that is exact: with m = ceil(2^32 / d),
// the error n (m d - 2^32) stays below 2^32 while n is at most 255 d and d
// at most 4096.
struct TDivider {
  uint32_t d;
  uint64_t m;
  explicit TDivider(uint32_t divisor)
      : d(divisor), m(divisor >= 2 && divisor <= 4096 ? ((uint64_t(1) << 32) + divisor - 1) / divisor : 0) {}
  uint8_t operator()(uint32_t n) const { return uint8_t(m ? (n * m) >> 32 : n / d); }
};

// A box's three channel sums in one 64-bit word, 21 bits apart: a box of at
// most 4096 pixels sums to less than 2^21 in every lane, and a difference
// of two running words is exact lane by lane.
constexpr int32_t kLaneBits = 21;
constexpr uint64_t kLaneMask = (uint64_t(1) << kLaneBits) - 1;
constexpr int32_t kMaxPackedBox = 4096;

// The resampling of the source rectangle to r.W x r.H, of which the columns
// and rows of the painted area are made.
struct TPlan {
  int32_t sw = 0, sh = 0;
  bool enlargeX = false, enlargeY = false;
  bool packed = false;
  std::vector<TStep> cols;      // the area's columns
  std::vector<TStep> rows;      // every row of r.H
  std::vector<TDivider> colDiv;  // box divisors of the columns (reductions)
  // The vector road of reductions whose boxes are at most kMaxWideBox
  // pixels: per column its box as running-sum indices (end exclusive), the
  // divisor's multiplier and a mask that is all ones where the box is one
  // pixel (the multiplier 2^32 does not fit in 32 bits: n (2^32 - 1) + n).
  bool wide = false;
  std::vector<int32_t> boxStart, boxEnd;
  std::vector<uint64_t> multiplier, single;
};

// Byte-aligned lanes for the vector road: blue at bit 0, green at 24, red at
// 48. A box's blue and green sums stay below 2^24 and its red sum below 2^16
// for boxes of at most 257 pixels, so the difference of two running words,
// taken modulo 2^64, holds each sum exactly.
constexpr int32_t kMaxWideBox = 257;

// One band's scratch: the horizontal pass of every source row its rows read,
// the vertical sums, the running sums of a source row and the combined row.
struct TBandRows {
  std::vector<uint8_t> work;
  std::vector<uint32_t> acc;
  std::vector<uint64_t> sums;
  std::vector<uint8_t> out;
};


#ifdef IE_LAYER_X86
#define IE_AVX2 __attribute__((target("avx2")))

// Running sums of the row's pixels x0 .. x0 + m - 1 (s: the rectangle's first
// pixel; sw its width) as byte-aligned lanes, R[0] = 0, four pixels a step.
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
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(bytes), bytes, 1), spread);
    v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x90), zero, 0x03));
    v = _mm256_add_epi64(v, _mm256_blend_epi32(_mm256_permute4x64_epi64(v, 0x40), zero, 0x0F));
    v = _mm256_add_epi64(v, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(R + k + 1), v);
    carry = _mm256_permute4x64_epi64(v, 0xFF);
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
IE_AVX2 void WideBoxMeans(const TPlan& p, const uint64_t* R, uint8_t* w) {
  const auto n = int32_t(p.cols.size());
  const __m256i low24 = _mm256_set1_epi64x(0xFFFFFF);
  const char z = -1;
  const __m256i gather = _mm256_setr_epi8(0, 1, 2, 8, 9, 10, z, z, z, z, z, z, z, z, z, z,  //
                                          0, 1, 2, 8, 9, 10, z, z, z, z, z, z, z, z, z, z);
  int32_t i = 0;
  // Each step writes eight bytes at the second pair of columns: two past its
  // twelve, into a column a later step writes.
  for (; i + 4 < n; i += 4, w += 12) {
    // Loads one by one: a gather of four is slower on some processors.
    const int32_t* e = p.boxEnd.data() + i;
    const int32_t* b = p.boxStart.data() + i;
    const __m256i box = _mm256_sub_epi64(
        _mm256_setr_epi64x(int64_t(R[e[0]]), int64_t(R[e[1]]), int64_t(R[e[2]]), int64_t(R[e[3]])),
        _mm256_setr_epi64x(int64_t(R[b[0]]), int64_t(R[b[1]]), int64_t(R[b[2]]), int64_t(R[b[3]])));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.multiplier.data() + i));
    const __m256i one = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p.single.data() + i));
    const __m256i blue = WideMean(_mm256_and_si256(box, low24), m, one);
    const __m256i green = WideMean(_mm256_and_si256(_mm256_srli_epi64(box, 24), low24), m, one);
    const __m256i red = WideMean(_mm256_srli_epi64(box, 48), m, one);
    const __m256i px = _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi64(green, 8), _mm256_slli_epi64(red, 16)));
    const __m256i packed = _mm256_shuffle_epi8(px, gather);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(w + 6), _mm256_extracti128_si256(packed, 1));
  }
  for (; i < n; ++i, w += 3) {
    const uint64_t box = R[p.boxEnd[size_t(i)]] - R[p.boxStart[size_t(i)]];
    const TDivider& d = p.colDiv[size_t(i)];
    w[0] = d(uint32_t(box & 0xFFFFFF));
    w[1] = d(uint32_t((box >> 24) & 0xFFFFFF));
    w[2] = d(uint32_t(box >> 48));
  }
}
#endif

// The horizontal pass over one source row s (the rectangle's first pixel).
void Horizontal(const TPlan& p, const uint8_t* s, uint8_t* w, TBandRows& b) {
  const size_t n = p.cols.size();
#ifdef IE_LAYER_X86
  if (p.wide) {
    const int32_t x0 = p.cols.front().left, m = p.cols.back().boxEnd - x0 + 1;
    b.sums.resize(size_t(m) + 1);
    WideRunningSums(s, x0, m, p.sw, b.sums.data());
    WideBoxMeans(p, b.sums.data(), w);
    return;
  }
#endif
  if (p.enlargeX) {
    for (size_t i = 0; i < n; ++i, w += 3) {
      const TStep& c = p.cols[i];
      const uint8_t* pa = s + size_t(c.left) * 3;
      const uint8_t* pb = s + size_t(std::min(c.left + 1, p.sw - 1)) * 3;
      for (int ch = 0; ch < 3; ++ch) w[ch] = uint8_t(Lerp17(pa[ch], pb[ch], c.fraction));
    }
    return;
  }
  // Boxes overlap and both their ends grow with the column: running sums
  // add every pixel once.
  const int32_t x0 = p.cols.front().left, x1 = p.cols.back().boxEnd;
  b.sums.resize(size_t(x1 - x0 + 2) * (p.packed ? 1 : 3));
  uint64_t* q = b.sums.data();
  if (p.packed) {
    uint64_t run = 0;
    *q++ = 0;
    for (const uint8_t *px = s + size_t(x0) * 3, *end = s + size_t(x1 + 1) * 3; px != end; px += 3) {
      run += uint64_t(px[0]) | uint64_t(px[1]) << kLaneBits | uint64_t(px[2]) << (2 * kLaneBits);
      *q++ = run;
    }
    const uint64_t* sum = b.sums.data();
    for (size_t i = 0; i < n; ++i, w += 3) {
      const TStep& c = p.cols[i];
      const uint64_t box = sum[c.boxEnd - x0 + 1] - sum[c.left - x0];
      const TDivider& d = p.colDiv[i];
      w[0] = d(uint32_t(box & kLaneMask));
      w[1] = d(uint32_t((box >> kLaneBits) & kLaneMask));
      w[2] = d(uint32_t(box >> (2 * kLaneBits)));
    }
    return;
  }
  uint64_t run[3] = {};
  for (int ch = 0; ch < 3; ++ch) *q++ = 0;
  for (const uint8_t* px = s + size_t(x0) * 3; px <= s + size_t(x1) * 3; px += 3)
    for (int ch = 0; ch < 3; ++ch) *q++ = run[ch] += px[ch];
  for (size_t i = 0; i < n; ++i, w += 3) {
    const TStep& c = p.cols[i];
    const uint64_t* a = b.sums.data() + size_t(c.left - x0) * 3;
    const uint64_t* e = b.sums.data() + size_t(c.boxEnd - x0 + 1) * 3;
    for (int ch = 0; ch < 3; ++ch) w[ch] = uint8_t((e[ch] - a[ch]) / (c.boxEnd - c.left + 1));
  }
}

}  // namespace

bool IEDrawFastLinearLayer(TIEBitmap& src, TIEBitmap& dest, const std::vector<uint8_t*>* rowTable,
                           const TRect* updateArea, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                           int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool enableAlpha,
                           int32_t transparency, uint8_t operation) {
  if (src.GetPixelFormat() != ie24RGB || dest.GetPixelFormat() != ie24RGB || src.IsEmpty() || dest.IsEmpty())
    return false;
  if (src.Location() == ieFile || dest.Location() == ieFile || &src == &dest) return false;
  if (dxDst == 0 || dyDst == 0 || dxSrc == 0 || dySrc == 0) return false;
  if (std::clamp(transparency, 0, 255) < 255) return false;
  if (src.DisplayAdjust() || src.DisplayContrast() != 0 || src.DisplayGrayMin() != 0 || src.DisplayGrayMax() != 0)
    return false;
  for (int32_t i = 0; i < 4; ++i)
    if (src.ChannelOffset(i) != 0) return false;
  // An opaque alpha channel draws as none.
  if (enableAlpha && src.HasAlphaChannel()) {
    TIEBitmap* a = src.GetAlphaChannel();
    if (!a->FullyOpaque() || a->GetWidth() != src.GetWidth() || a->GetHeight() != src.GetHeight() ||
        a->GetPixelFormat() != ie8g || a->Location() == ieFile)
      return false;
  }
  const int32_t W = dest.GetWidth(), H = dest.GetHeight();
  if (yDst > H - 1 || xDst > W - 1) return false;
  TRects r{};
  if (!Clip(W, H, src.GetWidth(), src.GetHeight(), xDst, yDst, dxDst, dyDst, xSrc, ySrc, dxSrc, dySrc, r))
    return false;
  // Same sizes, a single source pixel, a rectangle reaching past the source:
  // the renderer's other roads.
  if ((r.SW == r.W && r.SH == r.H) || (r.SW <= 1 && r.SH <= 1)) return false;
  if (int64_t(r.SX) + r.SW > src.GetWidth() || int64_t(r.SY) + r.SH > src.GetHeight()) return false;

  TRect a;
  if (!Area(W, H, updateArea, r, a)) return true;  // nothing painted
  const int32_t nc = a.Right - a.Left + 1, nr = a.Bottom - a.Top + 1;

  TPlan p;
  p.sw = r.SW;
  p.sh = r.SH;
  p.enlargeX = double(r.W) / r.SW > 1;
  p.enlargeY = double(r.H) / r.SH > 1;
  {
    const std::vector<TStep> all = Steps(r.SW, r.W, true);
    p.cols.assign(all.begin() + (a.Left - r.X), all.begin() + (a.Left - r.X) + nc);
  }
  p.rows = Steps(r.SH, r.H, false);
  int32_t widestBox = 0;
  if (!p.enlargeX)
    for (const TStep& c : p.cols) {
      p.colDiv.emplace_back(uint32_t(c.boxEnd - c.left + 1));
      widestBox = std::max(widestBox, c.boxEnd - c.left + 1);
    }
  p.packed = !p.enlargeX && widestBox <= kMaxPackedBox;
#ifdef IE_LAYER_X86
  p.wide = !p.enlargeX && widestBox <= kMaxWideBox && IEBlendVectorLevel() >= ievlAvx2;
  if (p.wide) {
    const int32_t x0 = p.cols.front().left;
    for (const TStep& c : p.cols) {
      const auto count = uint64_t(c.boxEnd - c.left + 1);
      p.boxStart.push_back(c.left - x0);
      p.boxEnd.push_back(c.boxEnd - x0 + 1);
      p.multiplier.push_back(count == 1 ? 0xFFFFFFFFu : ((uint64_t(1) << 32) + count - 1) / count);
      p.single.push_back(count == 1 ? ~uint64_t(0) : 0);
    }
  }
#endif

  TIEAccessScope readOnly(src, iedRead);
  TIEAccessScope readWrite(dest, iedRead | iedWrite);
  // Row addresses are taken here, on this thread, for the bands.
  std::vector<const uint8_t*> srcRows(size_t(r.SH));
  for (int32_t y = 0; y < r.SH; ++y) srcRows[size_t(y)] = static_cast<const uint8_t*>(src.GetScanline(r.SY + y));
  std::vector<uint8_t*> ownRows;
  uint8_t* const* destRows = nullptr;
  if (rowTable && rowTable->size() >= size_t(H)) {
    destRows = rowTable->data();
  } else {
    ownRows.assign(size_t(H), nullptr);
    for (int32_t y = a.Top; y <= a.Bottom; ++y) ownRows[size_t(y)] = static_cast<uint8_t*>(dest.GetScanline(y));
    destRows = ownRows.data();
  }
  const size_t rowBytes = size_t(nc) * 3;
  const std::vector<uint8_t> zeros(size_t(r.SW) * 3 + size_t(r.SX) * 3, 0);
  const auto lastRowRead = [&](int32_t j) {
    const TStep& st = p.rows[size_t(j)];
    return p.enlargeY ? std::min(st.left + 1, p.sh - 1) : st.boxEnd;
  };

  const auto band = [&](const TIEBand& b) {
    // Rows of the band in resampled coordinates.
    const int32_t first = b.FirstRow - r.Y, last = first + b.RowCount - 1;
    const int32_t lo = p.rows[size_t(first)].left;
    int32_t hi = lo;
    for (int32_t j = first; j <= last; ++j) hi = std::max(hi, lastRowRead(j));
    TBandRows s;
    s.work.resize(rowBytes * size_t(hi - lo + 1));
    for (int32_t y = lo; y <= hi; ++y) {
      const uint8_t* row = srcRows[size_t(y)] ? srcRows[size_t(y)] : zeros.data();
      Horizontal(p, row + size_t(r.SX) * 3, s.work.data() + size_t(y - lo) * rowBytes, s);
    }
    if (!p.enlargeY) s.acc.resize(rowBytes);
    if (operation != ieloCopy) s.out.resize(rowBytes);
    for (int32_t j = first; j <= last; ++j) {
      const int32_t y = j + r.Y;
      uint8_t* d = destRows[y];
      if (!d) continue;
      d += size_t(a.Left) * 3;
      // A copy lands in the destination as it is made.
      uint8_t* o = operation == ieloCopy ? d : s.out.data();
      const TStep& st = p.rows[size_t(j)];
      const uint8_t* w0 = s.work.data() + size_t(st.left - lo) * rowBytes;
      if (p.enlargeY) {
        const uint8_t* w1 = s.work.data() + size_t(std::min(st.left + 1, p.sh - 1) - lo) * rowBytes;
        for (size_t k = 0; k < rowBytes; ++k) o[k] = uint8_t(Lerp17(w0[k], w1[k], st.fraction));
      } else {
        for (size_t k = 0; k < rowBytes; ++k) s.acc[k] = w0[k];
        for (int32_t yy = st.left + 1; yy <= st.boxEnd; ++yy) {
          const uint8_t* w = s.work.data() + size_t(yy - lo) * rowBytes;
          for (size_t k = 0; k < rowBytes; ++k) s.acc[k] += w[k];
        }
        const TDivider div(uint32_t(st.boxEnd - st.left + 1));
        if (div.m) {
          for (size_t k = 0; k < rowBytes; ++k) o[k] = uint8_t((s.acc[k] * div.m) >> 32);
        } else {
          for (size_t k = 0; k < rowBytes; ++k) o[k] = uint8_t(s.acc[k] / div.d);
        }
      }
      if (operation != ieloCopy) IEBlendRow(o, d, nc, operation, y);
    }
  };

  // Several bands per thread, taken in turn, unless a count is set: a core
  // that is late or busy holds up only a small band.
  constexpr int32_t kBandsPerThread = 4;
  const int32_t threads = IERowBandCount();
  const int32_t bandCount = IERowBandCountSet() ? threads : threads * kBandsPerThread;
  IERunBands(IESplitRows(a.Top, nr, bandCount, IEMinBandRows(nc, nr)), band, threads);
  return true;
}
