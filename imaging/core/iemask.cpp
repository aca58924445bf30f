// TIEMask storage, pixels, fullness, polygons and moving.
#include "imaging/core/iemask.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "imaging/core/iebits.h"
#include "imaging/core/iepixels.h"
#include "platform/rtl/exceptions.h"

namespace {

// Zeroed block of rows × row length; sizes in checked 64-bit arithmetic.
std::unique_ptr<uint8_t[], TIEMask::TFreeBits> AllocateRows(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t& rowLen) {
  // A negative size or a depth other than 1 or 8 raises the same exception as a failed allocation,
  // so callers handle one kind of failure.
  if (width < 0 || height < 0 || (bitsPerPixel != 1 && bitsPerPixel != 8))
    throw EOutOfMemory("Out of memory");
  const int64_t len = width == 0 ? 0 : IEBitmapRowLen(width, bitsPerPixel, 32);
  // Dividing the limit by the height tests the total size before any product is formed. A zero
  // height skips the division.
  if (len > TIEMask::MaxBytes || (height > 0 && len > TIEMask::MaxBytes / height))
    throw EOutOfMemory("Out of memory");
  rowLen = int32_t(len);
  const int64_t size = len * height;
  // At least one byte is requested, because calloc may answer a request for zero bytes with null,
  // which the next check would take for failure.
  std::unique_ptr<uint8_t[], TIEMask::TFreeBits> block(
      static_cast<uint8_t*>(std::calloc(size_t(std::max<int64_t>(size, 1)), 1)));
  if (!block) throw EOutOfMemory("Out of memory");
  return block;
}

// A non-horizontal polygon side, upper end first. It covers the rows from yTop up to but not
// including yLower, so two sides that meet at a vertex do not both count on its row.
struct TEdge {
  int64_t x;       // at the current row
  int64_t xTop;    // at its upper end
  int64_t yTop;    // the row where the edge joins
  int64_t yLower;  // the row where the edge leaves
  int64_t dx, dy;  // dy > 0
};

// The edge's x on row y: its top x plus (y - top) * dx / dy to the nearest
// integer, halves toward zero. 128-bit product: both factors may reach 2^32.
int64_t EdgeXAt(const TEdge& e, int64_t y) {
  // With dx = 5 and dy = 3, one row down gives 5 / 3 = 1 remainder 2; twice 2 exceeds 3, so x
  // moves by 2. With dx = 5 and dy = 2 the remainder is exactly half, and x moves by 2, not 3.
  const __int128 num = static_cast<__int128>(y - e.yTop) * e.dx;
  __int128 q = num / e.dy;
  const __int128 rem = num - q * e.dy;
  if (2 * (rem < 0 ? -rem : rem) > e.dy) q += num < 0 ? -1 : 1;
  return int64_t(e.xTop + q);
}

}  // namespace

// Prepares the header of an uncompressed 1-bit image whose colour table shows clear bits black and
// set bits white.
TIEMask::TIEMask() {
  outlineInfo_.header.biBitCount = 1;
  outlineInfo_.header.biPlanes = 1;
  outlineInfo_.header.biCompression = win::BI_RGB;
  outlineInfo_.colors[0] = win::RGBQUAD{0, 0, 0, 0};
  outlineInfo_.colors[1] = win::RGBQUAD{255, 255, 255, 0};
}

TIEMask::~TIEMask() { FreeBits(); }

void TIEMask::EmptyTheBox() {
  x1_ = y1_ = EmptyBox;
  x2_ = y2_ = 0;
}

// The outer max gives 0 for a zero-sized mask, where hi - 1 would be -1.
void TIEMask::ClampBox() {
  const auto cl = [](int32_t v, int32_t hi) { return std::max(0, std::min(v, hi - 1)); };
  x1_ = cl(x1_, width_);
  x2_ = cl(x2_, width_);
  y1_ = cl(y1_, height_);
  y2_ = cl(y2_, height_);
}

// Can only lower the full flag; raising it takes Fill or CheckFull. The low byte is tested because
// SetPixel and FillRowSpan store just that in 8-bit masks: 511 is stored as 255 and keeps the
// flag.
void TIEMask::NoteWritten(uint32_t value) {
  if (full_ && bitsPerPixel_ == 8 && (value & 0xFF) != 255) full_ = false;
}

// The old block goes first, so its pixels are lost and, if the allocation throws, the mask is left
// without a block and with zero sizes.
void TIEMask::AllocateBits(int32_t width, int32_t height, int32_t bitsPerPixel) {
  FreeBits();
  int32_t len = 0;
  bits_ = AllocateRows(width, height, bitsPerPixel, len);
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  rowLen_ = len;
  EmptyTheBox();
  full_ = false;
}

// The block comes from calloc and so has to go back through free, not delete[].
void TIEMask::TFreeBits::operator()(uint8_t* p) const { std::free(p); }

// Leaves the box and the full flag alone; AllocateBits resets them after its new block is in
// place.
void TIEMask::FreeBits() {
  FreeCache();
  bits_.reset();
  width_ = height_ = bitsPerPixel_ = rowLen_ = 0;
}

void TIEMask::FreeCache() {
  cache_.reset();
  cacheRows_.clear();
  cacheWidth_ = cacheHeight_ = 0;
  cacheRowLen_ = 0;
}

void TIEMask::Resize(int32_t newWidth, int32_t newHeight) {
  const int32_t depth = bitsPerPixel_ == 0 ? 1 : bitsPerPixel_;
  int32_t newLen = 0;
  // Allocated before any member changes, so a throw here leaves the mask as it was.
  auto block = AllocateRows(newWidth, newHeight, depth, newLen);
  const int32_t rows = std::min(height_, newHeight);
  const int32_t bytes = std::min(rowLen_, newLen);
  // Rows keep their distance from the top. As they are stored bottom-up, growing from 3 rows to 5
  // moves row 0 from stored row 2 to stored row 4.
  for (int32_t y = 0; y < rows; ++y)
    std::memcpy(block.get() + int64_t(newLen) * (newHeight - y - 1), GetScanline(y), size_t(bytes));
  FreeCache();
  bits_ = std::move(block);
  width_ = newWidth;
  height_ = newHeight;
  bitsPerPixel_ = depth;
  rowLen_ = newLen;
  if (x1_ < x2_) {
    x1_ = std::min(x1_, newWidth - 1);
    x2_ = std::min(x2_, newWidth - 1);
    y1_ = std::min(y1_, newHeight - 1);
    y2_ = std::min(y2_, newHeight - 1);
  }
}

// Rows lie bottom-up in the block: with 3 rows, y = 0 is the last stored row and y = 2 the first.
// FillRowSpan relies on the null result to reject rows outside the mask.
uint8_t* TIEMask::GetScanline(int32_t y) {
  if (!bits_ || y < 0 || y >= height_) return nullptr;
  return bits_.get() + int64_t(rowLen_) * (height_ - y - 1);
}

void TIEMask::SetPixel(int32_t x, int32_t y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !bits_) return;
  uint8_t* row = GetScanline(y);
  if (bitsPerPixel_ == 1)
    IESetBit1(row, x, value != 0);
  else if (bitsPerPixel_ == 8)
    row[x] = uint8_t(value);
  // Writing zero does not shrink the box, so it may be larger than the set pixels until
  // RecalcBoundingBox rescans them.
  if (value != 0) {
    x1_ = std::min(x1_, x);
    y1_ = std::min(y1_, y);
    x2_ = std::max(x2_, x);
    y2_ = std::max(y2_, y);
    ClampBox();
  }
  NoteWritten(value);
}

uint32_t TIEMask::GetPixel(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !bits_) return 0;
  const uint8_t* row = bits_.get() + int64_t(rowLen_) * (height_ - y - 1);
  // Yields the bit in its place within the byte, not 1: a set pixel gives 128 at x = 0 and 32 at x
  // = 10. Compare the result with zero.
  if (bitsPerPixel_ == 1) return row[x >> 3] & uint8_t(0x80 >> (x & 7));
  if (bitsPerPixel_ == 8) return row[x];
  return 0;
}

// Both ends are inclusive and get clipped to the row: -3..20 in a mask 10 wide writes 0..9 and
// returns 10. The box is not widened here; that is left to the caller.
int32_t TIEMask::FillRowSpan(uint32_t value, int32_t x1, int32_t x2, int32_t y) {
  // A row outside the mask is ignored rather than folded onto the first or last row.
  uint8_t* row = GetScanline(y);
  if (!row) return 0;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, width_ - 1);
  if (x2 < x1) return 0;
  NoteWritten(value);
  if (bitsPerPixel_ == 1) {
    for (int32_t x = x1; x <= x2; ++x) IESetBit1(row, x, value == 1);
  } else if (bitsPerPixel_ == 8) {
    std::memset(row + x1, int(value & 0xFF), size_t(x2 - x1 + 1));
  } else {
    return 0;
  }
  return x2 - x1 + 1;
}

// The value goes into each byte, row padding included, so in a 1-bit mask it is a pattern for
// eight pixels. The box stays as it was.
void TIEMask::Fill(uint8_t value) {
  if (bits_) std::memset(bits_.get(), value, size_t(int64_t(rowLen_) * height_));
  full_ = !(bitsPerPixel_ == 8 && value != 255);
}

// Works in bands of 16 MiB and looks at stop before each: 40 MiB takes bands of 16, 16 and 8. When
// stopped, the bands already written stay and the full flag is not updated.
bool TIEMask::Fill(uint8_t value, const std::atomic<bool>& stop) {
  constexpr int64_t kBandBytes = int64_t(16) << 20;
  const int64_t size = int64_t(rowLen_) * height_;
  for (int64_t at = 0; bits_ && at < size; at += kBandBytes) {
    if (stop.load(std::memory_order_relaxed)) return false;
    std::memset(bits_.get() + at, value, size_t(std::min(kBandBytes, size - at)));
  }
  full_ = !(bitsPerPixel_ == 8 && value != 255);
  return true;
}

void TIEMask::Clear() {
  Fill(0);
  EmptyTheBox();
}

void TIEMask::RecalcBoundingBox() {
  EmptyTheBox();
  if (bitsPerPixel_ != 1 && bitsPerPixel_ != 8) return;
  for (int32_t y = 0; y < height_; ++y) {
    const uint8_t* row = GetScanline(y);
    for (int32_t x = 0; x < width_; ++x) {
      const bool set = bitsPerPixel_ == 1 ? IEGetBit1(row, x) : row[x] != 0;
      if (!set) continue;
      x1_ = std::min(x1_, x);
      y1_ = std::min(y1_, y);
      x2_ = std::max(x2_, x);
      y2_ = std::max(y2_, y);
    }
  }
  // Matters only for a zero height, where y2_ becomes -1; otherwise it is already within range.
  y2_ = std::min(y2_, height_ - 1);
}

void TIEMask::CheckFull() {
  if (bitsPerPixel_ == 1 || bitsPerPixel_ == 8) {
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = GetScanline(y);
      if (bitsPerPixel_ == 1) {
        // Whole bytes are compared at once and the rest bit by bit: at width 10, byte 0 covers
        // pixels 0..7, then pixels 8 and 9 are tested singly.
        const int32_t whole = width_ / 8;
        for (int32_t i = 0; i < whole; ++i)
          if (row[i] != 255) {
            full_ = false;
            return;
          }
        // Only the pixels inside the width count; the padding bits are never read.
        for (int32_t x = whole * 8; x < width_; ++x)
          if (!IEGetBit1(row, x)) {
            full_ = false;
            return;
          }
      } else {
        for (int32_t x = 0; x < width_; ++x)
          if (row[x] != 255) {
            full_ = false;
            return;
          }
      }
    }
  }
  full_ = true;
}

// Each separator ends one polygon, and each polygon is filled on its own, so overlapping ones add
// up instead of cancelling out.
void TIEMask::AddPolygons(uint32_t value, const TPoint* points, int32_t count) {
  int32_t start = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].X != IEPolygonSeparator) continue;
    AddPolygon(value, points + start, i - start);
    start = i + 1;
  }
  if (start < count) AddPolygon(value, points + start, count - start);
  // Needed once at the end, since the span writes can lower the full flag but not raise it.
  CheckFull();
}

// Even-odd scan-line fill that leaves out the right and bottom edges: the rectangle (2,1), (6,1),
// (6,4), (2,4) writes columns 2..5 of rows 1..3, 12 pixels.
void TIEMask::AddPolygon(uint32_t value, const TPoint* points, int32_t n) {
  if (n < 1 || !points) {
    EmptyTheBox();
    return;
  }
  // The box is taken from the vertices, not from the written pixels. As right and bottom edges are
  // exclusive, a vertex at x = 6 extends it to column 5.
  if (value != 0) {
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = points[i].X, y = points[i].Y;
      if (x < x1_) x1_ = x;
      if (x > x2_) x2_ = x - 1;
      if (y < y1_) y1_ = y;
      if (y > y2_) y2_ = y - 1;
    }
    ClampBox();
  }

  // Edges sorted by their upper row stand in for per-row buckets, so that a
  // polygon reaching far outside the mask costs no giant table.
  std::vector<TEdge> edges;
  int64_t minY = points[0].Y, maxY = points[0].Y;
  for (int32_t i = 0; i < n; ++i) {
    const TPoint& a = points[i];
    // The modulo joins the last point to the first, so the polygon need not repeat its starting
    // point.
    const TPoint& b = points[(i + 1) % n];
    minY = std::min<int64_t>(minY, a.Y);
    maxY = std::max<int64_t>(maxY, a.Y);
    // Horizontal sides bound no span within a row, and dropping them guarantees dy > 0 for the
    // divisions in EdgeXAt.
    if (a.Y == b.Y) continue;
    const TPoint& up = a.Y < b.Y ? a : b;
    const TPoint& low = a.Y < b.Y ? b : a;
    edges.push_back(TEdge{up.X, up.X, up.Y, low.Y, int64_t(low.X) - up.X, int64_t(low.Y) - up.Y});
  }
  std::stable_sort(edges.begin(), edges.end(), [](const TEdge& l, const TEdge& r) { return l.yTop < r.yTop; });

  // Rows above the mask write nothing, so the scan starts at row 0 with the
  // edges already under way; the edge's x comes from its closed form (the
  // value the incremental stepping reaches), which makes the jump exact.
  const int64_t startY = std::max<int64_t>(minY, 0);
  const int64_t endY = std::min<int64_t>(maxY, height_);
  std::vector<TEdge> active;
  size_t next = 0;
  // Keeps the active edges ordered by x and, at equal x, by slope dx / dy, compared by
  // cross-multiplying since both dy are positive. At a shared top, a new edge with dx = -1, dy = 2
  // goes before one with dx = 3, dy = 4, because 3 * 2 >= -1 * 4.
  const auto join = [&active](const TEdge& ne) {
    auto pos = std::find_if(active.begin(), active.end(), [&ne](const TEdge& e) {
      return e.x > ne.x || (e.x == ne.x && static_cast<__int128>(e.dx) * ne.dy >= static_cast<__int128>(ne.dx) * e.dy);
    });
    active.insert(pos, ne);
  };
  // Has work only when the polygon begins above the mask; edges that also end by the first row are
  // skipped.
  for (; next < edges.size() && edges[next].yTop < startY; ++next) {
    TEdge e = edges[next];
    if (e.yLower <= startY) continue;
    e.x = EdgeXAt(e, startY);
    join(e);
  }
  int64_t written = 0;
  for (int64_t y = startY; y <= endY; ++y) {
    if (active.empty()) {
      if (next == edges.size()) break;
      y = std::max(y, edges[next].yTop);  // nothing to do on rows without edges
      if (y > endY) break;
    }
    // The order of these three steps matters: ending edges leave before new ones join, so a vertex
    // between two stacked sides counts once, and the remaining edges are brought to row y before
    // join compares positions with them.
    std::erase_if(active, [y](const TEdge& e) { return e.yLower == y; });
    for (TEdge& e : active) e.x = EdgeXAt(e, y);
    for (; next < edges.size() && edges[next].yTop == y; ++next) join(edges[next]);
    if (y >= height_) break;
    // Edges pair up as left and right ends of a span. The right end is exclusive: edges at 2 and 6
    // fill 2..5. Clipping happens in 64 bits, before the narrowing casts.
    for (size_t i = 0; i + 1 < active.size(); i += 2) {
      const int64_t left = active[i].x, right = active[i + 1].x - 1;
      if (right < left || right < 0 || left >= width_) continue;
      written += FillRowSpan(value, int32_t(std::max<int64_t>(left, 0)), int32_t(std::min<int64_t>(right, width_ - 1)),
                             int32_t(y));
    }
  }
  if (written == 0) EmptyTheBox();
}

void TIEMask::Translate(int32_t& dx, int32_t& dy, bool cut) {
  // Fill and FillRowSpan write pixels without widening the box, so an empty box is checked by a
  // full scan before the move is given up.
  if (IsEmpty()) RecalcBoundingBox();
  if (IsEmpty()) return;
  // With cut, the box loses the part that would leave the mask: x1_ = 2 and dx = -5 make x1_ 5.
  // Without it the move is shortened instead, here to dx = -2, and the caller sees the new value
  // through the reference.
  if (cut) {
    if (int64_t(x1_) + dx < 0) x1_ = -dx;
    if (int64_t(y1_) + dy < 0) y1_ = -dy;
    if (int64_t(x2_) + dx >= width_) x2_ = width_ - 1 - dx;
    if (int64_t(y2_) + dy >= height_) y2_ = height_ - 1 - dy;
  } else {
    if (int64_t(x1_) + dx < 0) dx = -x1_;
    if (int64_t(x2_) + dx >= width_) dx = width_ - x2_ - 1;
    if (int64_t(y1_) + dy < 0) dy = -y1_;
    if (int64_t(y2_) + dy >= height_) dy = height_ - y2_ - 1;
  }
  if (dx == 0 && dy == 0) return;
  if (bitsPerPixel_ == 1) {
    // The cut left nothing of the box, so all pixels move out of the mask.
    if (x2_ < x1_ || y2_ < y1_) {
      Clear();
      return;
    }
    // The box is saved first because source and target may overlap. Its rows are packed from bit
    // 0: 10 pixels take 2 bytes.
    const int64_t boxW = int64_t(x2_) - x1_ + 1, boxH = int64_t(y2_) - y1_ + 1;
    const int64_t saveLen = (boxW + 7) / 8;
    std::vector<uint8_t> saved(size_t(saveLen * boxH), 0);
    for (int64_t r = 0; r < boxH; ++r) {
      const uint8_t* row = GetScanline(int32_t(y1_ + r));
      for (int64_t i = 0; i < boxW; ++i)
        if (row && IEGetBit1(row, x1_ + i)) IESetBit1(saved.data() + r * saveLen, i, true);
    }
    Fill(0);
    for (int64_t r = 0; r < boxH; ++r) {
      const int64_t ty = y1_ + r + dy;
      if (ty < 0 || ty >= height_) continue;
      uint8_t* row = GetScanline(int32_t(ty));
      for (int64_t i = 0; i < boxW; ++i) {
        const int64_t tx = x1_ + i + dx;
        if (tx >= 0 && tx < width_ && IEGetBit1(saved.data() + r * saveLen, i)) IESetBit1(row, tx, true);
      }
    }
  } else if (bitsPerPixel_ == 8) {
    const size_t size = size_t(int64_t(rowLen_) * height_);
    // A full copy is the source here, so the block can be cleared and rewritten even where old and
    // new positions overlap.
    std::vector<uint8_t> copy(bits_.get(), bits_.get() + size);
    Fill(0);
    for (int64_t y = y1_; y <= y2_; ++y) {
      const int64_t ty = y + dy;
      if (y < 0 || y >= height_ || ty < 0 || ty >= height_) continue;
      const uint8_t* from = copy.data() + int64_t(rowLen_) * (height_ - y - 1);
      uint8_t* to = GetScanline(int32_t(ty));
      for (int64_t x = x1_; x <= x2_; ++x) {
        const int64_t tx = x + dx;
        if (x >= 0 && x < width_ && tx >= 0 && tx < width_) to[tx] = from[x];
      }
    }
  }
  // The box follows the pixels. The inner max keeps the upper bound from falling below 0, which
  // std::clamp does not allow.
  x1_ = int32_t(std::clamp<int64_t>(int64_t(x1_) + dx, 0, std::max(width_ - 1, 0)));
  x2_ = int32_t(std::clamp<int64_t>(int64_t(x2_) + dx, 0, std::max(width_ - 1, 0)));
  y1_ = int32_t(std::clamp<int64_t>(int64_t(y1_) + dy, 0, std::max(height_ - 1, 0)));
  y2_ = int32_t(std::clamp<int64_t>(int64_t(y2_) + dy, 0, std::max(height_ - 1, 0)));
}
