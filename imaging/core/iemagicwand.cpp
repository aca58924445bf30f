// The magic wand: region fill, global selection and the outline tracer.
#include "imaging/core/iemagicwand.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/core/iemask.h"
#include "imaging/core/iepixels.h"

namespace {

bool Inside(TIEBitmap& bitmap, int32_t x, int32_t y) {
  return x >= 0 && y >= 0 && x < bitmap.GetWidth() && y < bitmap.GetHeight();
}

// The colour test, one row at a time: a row is converted to blue-green-red
// once, when the fill first reaches it, and kept as one match bit a pixel.
class TColorTest {
public:
  TColorTest(TIEBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance)
      : bitmap_(bitmap), seed_(IEGetPixelRGB(bitmap, x, y)), tolerance_(tolerance), stride_(bitmap.GetWidth() / 8 + 1),
        done_(size_t(bitmap.GetHeight()), false), bits_(size_t(stride_) * size_t(bitmap.GetHeight()), 0) {
    IEPalette256(bitmap, palette_);
  }
  bool operator()(int32_t x, int32_t y) {
    if (!Inside(bitmap_, x, y)) return false;
    if (!done_[size_t(y)]) Convert(y);
    return bits_[size_t(y) * size_t(stride_) + size_t(x >> 3)] & (0x80 >> (x & 7));
  }

private:
  void Convert(int32_t y) {
    done_[size_t(y)] = true;
    const auto* row = static_cast<const uint8_t*>(bitmap_.GetScanline(y));
    if (!row) return;
    std::vector<TRGB> rgb(size_t(bitmap_.GetWidth()));
    IERowToRGB(bitmap_.GetPixelFormat(), row, 0, bitmap_.GetWidth(), palette_, rgb.data());
    uint8_t* out = bits_.data() + size_t(y) * size_t(stride_);
    for (int32_t x = 0; x < bitmap_.GetWidth(); ++x) {
      const TRGB& c = rgb[size_t(x)];
      if (std::abs(c.r - seed_.r) <= tolerance_ && std::abs(c.g - seed_.g) <= tolerance_ &&
          std::abs(c.b - seed_.b) <= tolerance_)
        out[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }

  TIEBitmap& bitmap_;
  TRGB seed_;
  int32_t tolerance_;
  int32_t stride_;
  std::vector<bool> done_;
  std::vector<uint8_t> bits_;
  TRGB palette_[256];
};

// The connected region: one bit a pixel, most significant first, and its box.
class TRegion {
public:
  TRegion(int32_t width, int32_t height)
      : stride_(width / 8 + 1), bits_(size_t(stride_) * size_t(height), 0), minX_(width), minY_(height) {}
  bool Marked(int32_t x, int32_t y) const { return bits_[Index(x, y)] & (0x80 >> (x & 7)); }
  void Mark(int32_t x, int32_t y) {
    bits_[Index(x, y)] |= uint8_t(0x80 >> (x & 7));
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  int32_t MinX() const { return minX_; }
  int32_t MaxX() const { return maxX_; }
  int32_t MinY() const { return minY_; }
  int32_t MaxY() const { return maxY_; }

private:
  size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(stride_) + size_t(x >> 3); }
  int32_t stride_;
  std::vector<uint8_t> bits_;
  int32_t minX_, maxX_ = -1, minY_, maxY_ = -1;
};

// Heckbert's scan-line seed fill, 4-connected. A segment is a run of row
// `row` already filled; the row row + dir is explored next to it.
TRegion FillRegion(TIEBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance) {
  const int32_t width = bitmap.GetWidth(), height = bitmap.GetHeight();
  TRegion region(width, height);
  TColorTest match(bitmap, x, y, tolerance);
  auto open = [&](int32_t px, int32_t py) { return match(px, py) && !region.Marked(px, py); };
  struct TSegment {
    int32_t row, left, right, dir;
  };
  std::vector<TSegment> stack;
  stack.reserve(size_t(width) * 2);
  stack.push_back({y, x, x, 1});
  stack.push_back({y + 1, x, x, -1});
  while (!stack.empty()) {
    const TSegment s = stack.back();
    stack.pop_back();
    const int32_t row = s.row + s.dir;
    if (row < 0 || row >= height) continue;
    int32_t px = s.left;
    for (; px >= 0 && open(px, row); --px) region.Mark(px, row);
    // When the segment's left end did not match, the first run lies further right.
    bool seekRun = px >= s.left;
    int32_t left = px + 1;
    if (!seekRun) {
      // Leaking left of the segment: the row it came from needs a look there too.
      if (left < s.left) stack.push_back({row, left, s.left - 1, -s.dir});
      px = s.left + 1;
    }
    do {
      if (!seekRun) {
        for (; px < width && open(px, row); ++px) region.Mark(px, row);
        stack.push_back({row, left, px - 1, s.dir});
        if (px > s.right + 1) stack.push_back({row, s.right + 1, px - 1, -s.dir});
      }
      seekRun = false;
      for (++px; px <= s.right && !open(px, row); ++px) {
      }
      left = px;
    } while (px <= s.right);
  }
  return region;
}

// Calls set(x, y) for every marked pixel of the region's box, or with grow
// for the 3 x 3 neighbourhood of each, limited to [0, width) x [0, height).
template <typename Set>
void ForRegion(const TRegion& region, bool grow, int32_t width, int32_t height, Set set) {
  for (int32_t y = region.MinY(); y <= region.MaxY(); ++y)
    for (int32_t x = region.MinX(); x <= region.MaxX(); ++x) {
      if (!region.Marked(x, y)) continue;
      if (!grow) {
        set(x, y);
        continue;
      }
      for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny)
        for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) set(nx, ny);
    }
}

// The outline tracer's search order: offsets and their chain codes.
struct TDirection {
  int32_t dx, dy, code;
};
constexpr TDirection kDirections[8] = {{1, 0, 0},  {0, -1, 2}, {-1, 0, 4}, {0, 1, 6},
                                       {1, -1, 1}, {-1, -1, 3}, {-1, 1, 5}, {1, 1, 7}};
// The move of each chain code.
constexpr int32_t kCodeDX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kCodeDY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

constexpr uint8_t kInside = 1, kTraced = 2, kBoundary = 3;
// 2 GiB: the grid of a region box of about 11,500 x 11,500 pixels.
constexpr int64_t kMaxGridCells = int64_t(1) << 31;

// The region's box enlarged four times with two empty cells around it:
//
//   . . . . . .      box pixel (x, y) fills the 4 x 4 cells from column
//   . 3 3 3 3 .      4x + 2 and row 4y + 2; the boundary cells (3) are the
//   3 1 1 1 1 3      cells outside the region beside a run of it, in a row
//   3 1 1 1 1 3      or in a column, so the corners stay empty
class TGrid {
public:
  TGrid(int32_t columns, int32_t rows)
      : columns_(columns), rows_(rows), cells_(size_t(columns) * size_t(rows), 0) {}
  int32_t Columns() const { return columns_; }
  int32_t Rows() const { return rows_; }
  uint8_t At(int32_t c, int32_t r) const {
    return c < 0 || r < 0 || c >= columns_ || r >= rows_ ? 0 : cells_[size_t(r) * size_t(columns_) + size_t(c)];
  }
  uint8_t* Row(int32_t r) { return cells_.data() + size_t(r) * size_t(columns_); }

  // The four scans (each row both ways, each column both ways, marking the
  // cell before each run of inside cells) mark exactly the outside cells with
  // an inside cell left, right, above or below: one pass does them all.
  void MarkBoundary() {
    for (int32_t r = 0; r < rows_; ++r) {
      uint8_t* row = Row(r);
      const uint8_t* above = r > 0 ? Row(r - 1) : nullptr;
      const uint8_t* below = r + 1 < rows_ ? Row(r + 1) : nullptr;
      for (int32_t c = 0; c < columns_; ++c) {
        if (row[c] == kInside) continue;
        if ((c > 0 && row[c - 1] == kInside) || (c + 1 < columns_ && row[c + 1] == kInside) ||
            (above && above[c] == kInside) || (below && below[c] == kInside))
          row[c] = kBoundary;
      }
    }
  }

  // The boundary cell nearest to the top-left corner of the boundary's box,
  // rows from the top and columns from the left, the first on a tie. False without any.
  bool FindStart(int32_t& startC, int32_t& startR) {
    int32_t minC = columns_, minR = -1;
    for (int32_t r = 0; r < rows_; ++r) {
      const uint8_t* row = Row(r);
      const uint8_t* hit = std::find(row, row + std::min(minC, columns_), kBoundary);
      if (hit == row + std::min(minC, columns_)) continue;
      minC = int32_t(hit - row);
      if (minR < 0) minR = r;
    }
    if (minR < 0) return false;
    int64_t best = INT64_MAX;
    // Rows further down than the best distance cannot come nearer.
    for (int32_t r = minR; r < rows_ && int64_t(r - minR) * (r - minR) < best; ++r) {
      const uint8_t* row = Row(r);
      for (int32_t c = minC; c < columns_; ++c) {
        if (row[c] != kBoundary) continue;
        const int64_t d = int64_t(c - minC) * (c - minC) + int64_t(r - minR) * (r - minR);
        if (d < best) {
          best = d;
          startC = c;
          startR = r;
        }
        break;  // further cells of the row lie further away
      }
    }
    return true;
  }

private:
  int32_t columns_, rows_;
  std::vector<uint8_t> cells_;
};

}  // namespace

std::vector<TPoint> MagicWandOutline(TIEBitmap& bitmap, int32_t x, int32_t y, bool grow, int32_t tolerance) {
  if (!Inside(bitmap, x, y)) return {};
  const TRegion region = FillRegion(bitmap, x, y, tolerance);
  const int32_t minX = region.MinX(), minY = region.MinY();
  const int32_t w = region.MaxX() - minX + 1, h = region.MaxY() - minY + 1;

  // 1-2. The box's pixels (grown within the box) as 4 x 4 blocks of the grid,
  // a byte a cell: a box whose grid would pass kMaxGridCells gives no outline.
  const int64_t columns = 4 * int64_t(w) + 4, rows = 4 * int64_t(h) + 4;
  if (columns > kMaxGridCells / rows) return {};
  TGrid grid{int32_t(columns), int32_t(rows)};
  ForRegion(region, grow, minX + w, minY + h, [&](int32_t px, int32_t py) {
    if (px < minX || py < minY) return;
    for (int32_t r = 0; r < 4; ++r) std::fill_n(grid.Row(4 * (py - minY) + 2 + r) + 4 * (px - minX) + 2, 4, kInside);
  });
  // 3-4. The boundary and where the trace starts.
  grid.MarkBoundary();
  int32_t startC = 0, startR = 0;
  if (!grid.FindStart(startC, startR)) return {};
  // 5. The trace: straight on while it can, then the first boundary neighbour in search order.
  std::vector<uint8_t> codes;
  int32_t curC = startC, curR = startR, d = 4;
  grid.Row(curR)[curC] = kTraced;
  auto step = [&](int32_t i) {
    curC += kDirections[i].dx;
    curR += kDirections[i].dy;
    grid.Row(curR)[curC] = kTraced;
    codes.push_back(uint8_t(kDirections[i].code));
  };
  for (;;) {
    if (grid.At(curC + kDirections[d].dx, curR + kDirections[d].dy) == kBoundary) step(d);
    int32_t next = -1;
    for (int32_t i = 0; i < 8 && next < 0; ++i)
      if (grid.At(curC + kDirections[i].dx, curR + kDirections[i].dy) == kBoundary) next = i;
    if (next < 0) break;
    step(next);
    d = next;
  }
  // 6. Closing step back to the start.
  for (const TDirection& dir : kDirections)
    if (startC - curC == dir.dx && startR - curR == dir.dy) {
      codes.push_back(uint8_t(dir.code));
      break;
    }
  // 7-8. A point wherever the code changes, back in pixel units.
  int32_t px = startC + 4 * minX - 1, py = startR + 4 * minY - 1;
  std::vector<TPoint> points{{px, py}};
  uint8_t previous = codes.empty() ? 0 : codes.front();
  for (uint8_t code : codes) {
    if (code != previous) points.push_back({px, py});
    previous = code;
    px += kCodeDX[code];
    py += kCodeDY[code];
  }
  for (TPoint& p : points) {
    p.X >>= 2;
    p.Y >>= 2;
  }
  return points;
}

void MagicWandFloodFill(TIEBitmap& bitmap, int32_t x, int32_t y, bool grow, int32_t tolerance, TIEMask& mask,
                        int32_t value) {
  if (!Inside(bitmap, x, y)) return;
  const TRegion region = FillRegion(bitmap, x, y, tolerance);
  ForRegion(region, grow, bitmap.GetWidth(), bitmap.GetHeight(),
            [&](int32_t px, int32_t py) { mask.SetPixel(px, py, uint32_t(value)); });
}

void MagicWandGlobal(TIEBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance, TIEMask& mask, int32_t value) {
  if (!Inside(bitmap, x, y)) return;
  TColorTest match(bitmap, x, y, tolerance);
  for (int32_t py = 0; py < bitmap.GetHeight(); ++py)
    for (int32_t px = 0; px < bitmap.GetWidth(); ++px)
      if (match(px, py)) mask.SetPixel(px, py, uint32_t(value));
}
