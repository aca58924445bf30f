// The fixed-point fast linear resampling and the renderer's clipping, kept
// in one place: the resampler, the renderer and the view's one-pass layer
// drawing all go through them, so a fast-linear picture has the same bytes
// whichever road draws it. Every value here decides pixels.
//
// Fractions are in units of 1/131072 (17 bits).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/types.h"  // TRect

// ---- clipping ----

// Conversions of doubles that may be far out of range (ratios of huge sizes).
inline int64_t IETruncI64(double v) {
  if (!(v == v)) return 0;
  return int64_t(std::clamp(v, -9.0e18, 9.0e18));
}
inline int64_t IERoundI64(double v) { return IETruncI64(std::nearbyint(v)); }  // halves to even
inline int64_t IEClampI64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// A destination rectangle and the source rectangle drawn into it.
struct TIEClippedRects {
  int32_t X, Y, W, H;      // destination
  int32_t SX, SY, SW, SH;  // source
};

// The rectangles clipped to a destination of W x H and a source of sw x sh.
// A cut-off part of the destination rectangle cuts the source rectangle by
// the ratio, rounded at the start and truncated at the end: the resampling
// scale is that of the rectangles after the cut. False when nothing is left.
bool IEClipToDestination(int32_t W, int32_t H, int32_t sw, int32_t sh, int32_t xDst, int32_t yDst, int32_t dxDst,
                         int32_t dyDst, int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, TIEClippedRects& r);

// The clipped destination rectangle within the update area (inclusive; none:
// all) and the destination, inclusive. False when that is empty: an update
// area beside the destination draws nothing (clamping first would draw its
// nearest edge column or row).
bool IEClipToUpdateArea(int32_t W, int32_t H, const TRect* updateArea, const TIEClippedRects& r, TRect& area);

// ---- fast linear steps ----

constexpr int32_t kIEFracBits = 17;
constexpr double kIEFracOne = 131072.0;

// Where one destination column or row reads: linear interpolation between
// left and left + 1 by fraction when enlarging, the mean of left .. boxEnd
// when reducing.
struct TIEFastLinearStep {
  int32_t left;
  int32_t fraction;  // 1/131072 units
  int32_t boxEnd;
};

// The same rule for rows (withEpsilon false) and columns (true: a tiny
// epsilon at the box end).
std::vector<TIEFastLinearStep> IEFastLinearSteps(int32_t sourceLength, int32_t destLength, bool withEpsilon);

inline int32_t IELerp17(int32_t a, int32_t b, int32_t fraction) {
  return a + int32_t((int64_t(b - a) * fraction) >> kIEFracBits);  // arithmetic shift: floor
}

// Truncating division of a sum of at most 255 x d values by their count d,
// by a multiply where that is exact: with m = ceil(2^32 / d) the error term
// n (m d - 2^32) stays below 2^32 while 255 d^2 does.
// (d = 1 and d above 4096 divide; the multiplier of any other d fits in 32
// bits, which lets a row of quotients go through vector multiplies.)
class TIESmallDivider {
 public:
  explicit TIESmallDivider(uint32_t d)
      : d_(d), m_(d >= 2 && d <= 4096 ? uint32_t(((uint64_t(1) << 32) + d - 1) / d) : 0) {}
  uint32_t operator()(uint32_t n) const { return m_ ? uint32_t((uint64_t(n) * m_) >> 32) : n / d_; }
  // The quotients of a row of sums, as bytes.
  void Row(const uint32_t* n, uint8_t* out, size_t count) const {
    if (m_) {
      const uint64_t m = m_;
      for (size_t k = 0; k < count; ++k) out[k] = uint8_t((n[k] * m) >> 32);
    } else {
      for (size_t k = 0; k < count; ++k) out[k] = uint8_t(n[k] / d_);
    }
  }

 private:
  uint32_t d_;
  uint32_t m_;
};

// ---- packed box means (three channels) ----

// The three channels' running sums of a row in one 64-bit word, 21 bits
// apart, so that a pixel costs one addition and one store. A box's sums are
// the difference of two words, exact in every lane whatever the running sums
// carried from lane to lane, as long as a box's sum fits in 21 bits.
constexpr int32_t kIELaneBits = 21;
constexpr uint64_t kIELaneMask = (uint64_t(1) << kIELaneBits) - 1;

// A destination column of the packed pass: its box as running-sum indices
// (end exclusive) and the multiplier that divides by the box's pixel count,
// ceil(2^32 / count) (2^32 for one pixel), exact as TIESmallDivider's for
// boxes of at most kIEMaxPackedBox pixels.
struct TIEPackedBox {
  int32_t start, end;
  uint64_t multiplier;
};
constexpr int32_t kIEMaxPackedBox = 4096;

std::vector<TIEPackedBox> IEPackedBoxes(const std::vector<TIEFastLinearStep>& cols);

// The means of the boxes of the row s (x0 .. x1 its pixels read) into w, three
// bytes a column; sums is scratch.
void IEPackedBoxMeans(const uint8_t* s, uint8_t* w, int32_t x0, int32_t x1, const std::vector<TIEPackedBox>& boxes,
                      std::vector<uint64_t>& sums);

// ---- the two passes ----

// The columns of one resampling that are made: a run of the destination's
// columns, with what the horizontal pass of a row needs for them.
struct TIEFastLinearColumns {
  int32_t SourceWidth = 0;
  int32_t Channels = 3;
  bool Enlarge = false;
  std::vector<TIEFastLinearStep> Steps;
  std::vector<TIESmallDivider> Divisors;  // reductions
  std::vector<TIEPackedBox> Packed;       // three channels, boxes of at most kIEMaxPackedBox
  // The vector road of three-channel reductions whose boxes are at most
  // kIEMaxWideBox pixels, where the processor has AVX2 and the vector level
  // allows it: per column its box as running-sum indices (end exclusive),
  // the divisor's multiplier and a mask that is all ones where the box is
  // one pixel (the multiplier 2^32 does not fit in 32 bits: n (2^32 - 1) + n).
  bool Wide = false;
  std::vector<int32_t> BoxStart, BoxEnd;
  std::vector<uint64_t> Multiplier, Single;
  // The AVX-512 road (ievlAvx512) of three-channel reductions whose boxes
  // are 2 to kIEMaxBlockTaps pixels: blocks of neighbouring columns, each
  // reading its pixels from one load of at most 128 bytes; a column outside
  // them (the last one, whose box is one pixel) is summed on its own.
  struct TBlock {
    int32_t First, Columns;  // the block's columns (indices into Steps)
    int32_t Start, Bytes;    // its first source pixel and the bytes loaded from there
    int32_t MinTaps, Taps;   // the fewest and most pixels of its boxes
    int32_t Shift;           // of the division, one for the block
    int32_t Masks;           // index into TapMasks of tap MinTaps's pair
  };
  std::vector<TBlock> Blocks;
  // Per block, 64-byte rows: the byte index of each word lane's first pixel
  // in the load (two rows: lanes 0-31 and 32-47 of the block's channels),
  // then the lanes' multipliers (two rows of 32 words).
  std::vector<uint8_t> BlockTables;
  // Per block and tap from MinTaps on: the lanes that have that many pixels.
  std::vector<uint64_t> TapMasks;
  std::vector<int32_t> Alone;  // columns outside the blocks
  // A reduction whose boxes span more than kIEMaxRunSpan source columns is
  // made in parts: runs of neighbouring columns whose boxes span at most
  // that many, each with its own tables as above, and columns whose box
  // alone is wider, summed pixel by pixel (Direct). A row's running sums
  // then stay bounded however wide the source is, and the bytes are the
  // ones the whole would give.
  std::vector<TIEFastLinearColumns> Parts;
  int32_t First = 0;  // a part's first column among the whole's
  bool Direct = false;
};
constexpr int32_t kIEMaxBlockTaps = 16;
// 64 Ki columns: running sums of at most 768 KiB a row.
constexpr int32_t kIEMaxRunSpan = 1 << 16;

// Byte-aligned lanes for the vector road: blue at bit 0, green at 24, red at
// 48. A box's blue and green sums stay below 2^24 and its red sum below 2^16
// for boxes of at most 257 pixels, so the difference of two running words,
// taken modulo 2^64, holds each sum exactly.
constexpr int32_t kIEMaxWideBox = 257;

// The columns first .. first + count - 1 of sourceWidth resampled to destWidth.
TIEFastLinearColumns IEFastLinearColumns(int32_t sourceWidth, int32_t destWidth, int32_t first, int32_t count,
                                         int32_t channels);

// Scratch of the horizontal pass, one per thread.
struct TIEFastLinearScratch {
  std::vector<uint32_t> Plain;
  std::vector<uint64_t> Packed;
};

// The horizontal pass over one source row (s: the source rectangle's first
// pixel in it; the rectangle lies inside the row) into w, Channels bytes a
// column: linear interpolation when enlarging, else the mean of each
// column's box, taken from running sums of the row (boxes overlap; every
// pixel is added once).
void IEFastLinearRow(const uint8_t* s, uint8_t* w, const TIEFastLinearColumns& c, TIEFastLinearScratch& scratch);

// The destination rows of one resampling.
struct TIEFastLinearRows {
  int32_t SourceHeight = 0;
  bool Enlarge = false;
  std::vector<TIEFastLinearStep> Steps;  // every destination row

  // The last source row destination row j reads (the first is Steps[j].left).
  int32_t LastRead(int32_t j) const {
    const TIEFastLinearStep& st = Steps[size_t(j)];
    return Enlarge ? std::min(st.left + 1, SourceHeight - 1) : st.boxEnd;
  }
  // Destination row j from the horizontal pass of the source rows: source
  // row y at work + (y - firstWorkRow) rowBytes, or, with ringRows above 0,
  // at work + ((y - firstWorkRow) mod ringRows) rowBytes. acc holds rowBytes
  // sums.
  void Make(int32_t j, const uint8_t* work, int32_t firstWorkRow, size_t rowBytes, uint32_t* acc, uint8_t* out,
            int32_t ringRows = 0) const;
  // The most source rows one of the destination rows first .. last reads.
  int32_t WidestRead(int32_t first, int32_t last) const {
    int32_t widest = 1;
    for (int32_t j = first; j <= last; ++j) widest = std::max(widest, LastRead(j) - Steps[size_t(j)].left + 1);
    return widest;
  }
};

TIEFastLinearRows IEFastLinearRows(int32_t sourceHeight, int32_t destHeight);

// The horizontally resampled source rows that destination rows first .. last
// read, kept in a ring: each source row is made just before the first
// destination row that reads it, while it is in the cache, and overwritten
// once no later one reads it (the rows a destination row reads start and end
// no earlier than its predecessor's). Destination rows may be skipped.
class TIEFastLinearRing {
 public:
  TIEFastLinearRing(const TIEFastLinearRows& rows, int32_t first, int32_t last, size_t rowBytes)
      : rows_(rows),
        lo_(rows.Steps[size_t(first)].left),
        ringRows_(rows.WidestRead(first, last)),
        rowBytes_(rowBytes),
        ring_(new uint8_t[rowBytes * size_t(ringRows_)]),  // every row is made whole before it is read
        made_(lo_ - 1) {}
  // Destination row j into out (rowBytes bytes; acc: rowBytes sums), making
  // the source rows it reads that are not made yet by makeRow(y, row).
  template <class MakeRow>
  void Make(int32_t j, uint32_t* acc, uint8_t* out, MakeRow&& makeRow) {
    made_ = std::max(made_, rows_.Steps[size_t(j)].left - 1);  // rows before it are read no more
    for (const int32_t need = rows_.LastRead(j); made_ < need;) {
      ++made_;
      makeRow(made_, ring_.get() + size_t((made_ - lo_) % ringRows_) * rowBytes_);
    }
    rows_.Make(j, ring_.get(), lo_, rowBytes_, acc, out, ringRows_);
  }

 private:
  const TIEFastLinearRows& rows_;
  int32_t lo_, ringRows_;
  size_t rowBytes_;
  std::unique_ptr<uint8_t[]> ring_;
  int32_t made_;
};
