/*
 * Keeps in-memory copies of a picture at 1/4 of its size, then 1/8, 1/16 and so on, so that a
 * small view need not read the full rows. The first copy is averaged from the picture's own rows,
 * and each later one from the copy before it. A stale mark per copy row drives the work: writes
 * set marks through Changed, and Copy remakes only marked rows, finest copy first. WrittenBack and
 * Filled save that later reading by computing rows from bytes already at hand.
 */
#include "imaging/core/iebitmapreduced.h"

#include <algorithm>
#include <cstring>

namespace {

// Copies are kept down to this size of their longer side.
constexpr int32_t kSmallestSide = 256;

}  // namespace

std::unique_ptr<TIEReducedCopies> TIEReducedCopies::Make(TIEFileBuffer& store, int32_t width, int32_t height,
                                                         TIEPixelFormat format, int32_t rowLen) {
  if ((format != ie24RGB && format != ie8g) || width <= 0 || height <= 0) return nullptr;
  if (std::max(width, height) / kGroupRows < kSmallestSide) return nullptr;
  std::unique_ptr<TIEReducedCopies> copies(
      new TIEReducedCopies(store, width, height, format == ie24RGB ? 3 : 1, rowLen));
  // A 5000 x 3000 picture gets factors 4, 8 and 16 (longer sides 1250, 625 and 312); 32 would
  // leave 156 and ends the loop. Sizes round up, so a partial box at the right or bottom edge
  // still gets a pixel.
  for (int64_t factor = kGroupRows; std::max(width, height) / factor >= kSmallestSide; factor *= 2) {
    auto level = std::make_unique<TIEBitmap>();
    // In memory or not at all: a copy in a file of its own would be read as slowly.
    level->SetMemoryThreshold(INT64_MAX);
    const auto w = int32_t((width + factor - 1) / factor), h = int32_t((height + factor - 1) / factor);
    // Stopping here keeps the finer copies already made. A level cannot be skipped, because
    // MakeHalf reads the one just before it. Requiring no row blocks lets TakeStateOf and Filled
    // treat the pixels as one run.
    if (!level->AllocateForOverwrite(w, h, format) || level->Location() != ieMemory || level->RowBlockCount() != 0)
      break;
    // Rows start stale, so the first Copy call fills them.
    copies->stale_.emplace_back(size_t(h), uint8_t(1));
    copies->levels_.push_back(std::move(level));
  }
  if (copies->levels_.empty()) return nullptr;
  return copies;
}

// Picks the coarsest copy that is still at least four times larger than the drawn result, or 0 if
// none is. At scale 0.05 factor 4 gives 0.2 and passes, while 8 gives 0.4 and does not, so the
// answer is 4.
int32_t TIEReducedCopies::FactorFor(double scale) const {
  int32_t best = 0;
  for (size_t k = 0; k < levels_.size(); ++k) {
    const int32_t factor = kGroupRows << k;
    if (factor * scale <= 0.25) best = factor;
  }
  return best;
}

// Averages up to four picture rows into row g of the first copy. Adding n / 2 before dividing
// rounds to nearest: a 16-pixel sum of 1000 gives 1008 / 16 = 63.
void TIEReducedCopies::MakeGroup(int32_t g, const uint8_t* const* rows, int32_t count) {
  TIEBitmap& level = *levels_[0];
  const int32_t w = level.GetWidth(), c = channels_;
  const size_t bytes = size_t(width_) * size_t(c);
  // The group's columns summed down its rows (at most 4 x 255: 16 bits hold them).
  sums_.resize(bytes);
  uint16_t* sums = sums_.data();
  for (size_t i = 0; i < bytes; ++i) sums[i] = rows[0][i];
  for (int32_t k = 1; k < count; ++k) {
    const uint8_t* row = rows[k];
    for (size_t i = 0; i < bytes; ++i) sums[i] = uint16_t(sums[i] + row[i]);
  }
  auto* out = static_cast<uint8_t*>(level.GetScanline(g));
  // Whole boxes of 4 x count pixels first, where the sum of a channel's four
  // columns divides by the same count; a narrower box at the right edge.
  const int32_t whole = width_ / kGroupRows;
  const uint32_t n = uint32_t(kGroupRows * count);
  if (c == 3) {
    for (int32_t x = 0; x < whole; ++x, sums += 12, out += 3)
      for (int32_t ch = 0; ch < 3; ++ch)
        out[ch] = uint8_t((uint32_t(sums[ch]) + sums[3 + ch] + sums[6 + ch] + sums[9 + ch] + n / 2) / n);
  } else {
    for (int32_t x = 0; x < whole; ++x, sums += 4, ++out)
      *out = uint8_t((uint32_t(sums[0]) + sums[1] + sums[2] + sums[3] + n / 2) / n);
  }
  // Both pointers now stand just past the whole boxes. With width 10 there are two whole boxes,
  // and the third output pixel averages the remaining 2 columns.
  if (whole < w) {
    const int32_t columns = width_ - whole * kGroupRows;
    const uint32_t m = uint32_t(columns * count);
    for (int32_t ch = 0; ch < c; ++ch) {
      uint32_t sum = 0;
      for (int32_t px = 0; px < columns; ++px) sum += sums[size_t(px) * size_t(c) + size_t(ch)];
      out[ch] = uint8_t((sum + m / 2) / m);
    }
  }
  stale_[0][size_t(g)] = 0;
}

// Row r comes from rows 2r and 2r + 1 of the copy before, which must already be fresh. At an odd
// right or bottom edge the missing pixels are left out of both sum and divisor, so edges do not
// darken.
void TIEReducedCopies::MakeHalf(size_t k, int32_t r) {
  TIEBitmap& from = *levels_[k - 1];
  TIEBitmap& to = *levels_[k];
  const int32_t c = channels_, fw = from.GetWidth(), fh = from.GetHeight();
  const auto* a = static_cast<const uint8_t*>(from.GetScanline(2 * r));
  const auto* b = 2 * r + 1 < fh ? static_cast<const uint8_t*>(from.GetScanline(2 * r + 1)) : nullptr;
  auto* out = static_cast<uint8_t*>(to.GetScanline(r));
  for (int32_t x = 0; x < to.GetWidth(); ++x) {
    const int32_t x0 = 2 * x, x1 = std::min(2 * x + 2, fw);
    for (int32_t ch = 0; ch < c; ++ch) {
      uint32_t sum = 0, n = 0;
      for (int32_t px = x0; px < x1; ++px) {
        sum += a[size_t(px) * size_t(c) + size_t(ch)];
        ++n;
        if (b) {
          sum += b[size_t(px) * size_t(c) + size_t(ch)];
          ++n;
        }
      }
      out[size_t(x) * size_t(c) + size_t(ch)] = uint8_t((sum + n / 2) / n);
    }
  }
  stale_[k][size_t(r)] = 0;
}

// Returns null for a factor that has no copy, including the 0 from FactorFor. Copies coarser than
// the requested one keep their marks until they are asked for.
TIEBitmap* TIEReducedCopies::Copy(int32_t factor) {
  size_t level = 0;
  while (level < levels_.size() && (kGroupRows << level) != factor) ++level;
  if (level == levels_.size()) return nullptr;
  // The first copy's rows from the picture's, a group at a time.
  std::vector<uint8_t> group(size_t(rowLen_) * kGroupRows);
  for (int32_t g = 0; g < int32_t(stale_[0].size()); ++g) {
    if (!stale_[0][size_t(g)]) continue;
    const int32_t y0 = g * kGroupRows, count = std::min(kGroupRows, height_ - y0);
    store_.ReadAt(int64_t(y0) * rowLen_, group.data(), int64_t(count) * rowLen_);
    const uint8_t* rows[kGroupRows];
    for (int32_t k = 0; k < count; ++k) rows[k] = group.data() + size_t(k) * size_t(rowLen_);
    MakeGroup(g, rows, count);
  }
  // Ascending order matters, as each level reads rows refreshed by the pass before.
  for (size_t k = 1; k <= level; ++k)
    for (int32_t r = 0; r < int32_t(stale_[k].size()); ++r)
      if (stale_[k][size_t(r)]) MakeHalf(k, r);
  return levels_[level].get();
}

// Both objects must describe the same pixels; only dimensions and channels are compared, and a
// mismatch marks everything stale.
void TIEReducedCopies::TakeStateOf(TIEReducedCopies& other) {
  if (other.width_ != width_ || other.height_ != height_ || other.channels_ != channels_) {
    Changed(0, int64_t(rowLen_) * height_);
    return;
  }
  const size_t n = std::min(levels_.size(), other.levels_.size());
  for (size_t k = 0; k < n; ++k) {
    TIEBitmap& to = *levels_[k];
    TIEBitmap& from = *other.levels_[k];
    // Rows are stored bottom-up, so the last scanline is the lowest address and the start of the
    // whole block.
    std::memcpy(to.GetScanline(to.GetHeight() - 1), from.GetScanline(from.GetHeight() - 1),
                size_t(int64_t(to.GetRowLen()) * to.GetHeight()));
    stale_[k] = other.stale_[k];
  }
  // Copies the other has not are made again from the pixels when asked for.
  for (size_t k = n; k < levels_.size(); ++k) std::fill(stale_[k].begin(), stale_[k].end(), uint8_t(1));
}

// Takes a byte range of the picture and marks the rows it touches in each copy. With 3000-byte
// rows, position 30000 and size 6000 cover rows 10 and 11, marking row 2 at factor 4 and row 1 at
// factor 8.
void TIEReducedCopies::Changed(int64_t position, int64_t size) {
  if (size <= 0) return;
  const int64_t first = position / rowLen_, last = (position + size - 1) / rowLen_;
  for (size_t k = 0; k < levels_.size(); ++k) {
    const int64_t factor = int64_t(kGroupRows) << k;
    // The clamp keeps a range running past the picture's end inside the marks.
    const int64_t to = std::min<int64_t>(last / factor, int64_t(stale_[k].size()) - 1);
    for (int64_t r = first / factor; r <= to; ++r) stale_[k][size_t(r)] = 1;
  }
}

// Applies only when the whole picture now holds this one byte value, since it clears the marks of
// all copies.
void TIEReducedCopies::Filled(uint8_t value) {
  // The mean of equal bytes is that byte.
  for (size_t k = 0; k < levels_.size(); ++k) {
    TIEBitmap& level = *levels_[k];
    std::memset(level.GetScanline(level.GetHeight() - 1), value,
                size_t(int64_t(level.GetRowLen()) * level.GetHeight()));
    std::fill(stale_[k].begin(), stale_[k].end(), uint8_t(0));
  }
}

// Makes first-copy rows straight from a block being written. Coarser copies' marks are left alone
// here, so they must already have been set through Changed for the new pixels to reach them.
void TIEReducedCopies::WrittenBack(int64_t position, const uint8_t* data, int64_t size) {
  // Blocks start on a group; the last one may end inside one at the picture's foot.
  if (position % (int64_t(rowLen_) * kGroupRows) != 0) return Changed(position, size);
  const int64_t y0 = position / rowLen_;
  const int64_t rows = size / rowLen_;
  for (int64_t y = y0; y < y0 + rows; y += kGroupRows) {
    const auto count = int32_t(std::min<int64_t>(kGroupRows, y0 + rows - y));
    // A short group is complete only at the foot: rows 8 and 9 suffice when the height is 10, but
    // with height 12 the group lacks two rows and is marked instead.
    if (count < kGroupRows && y + count < height_) {
      Changed(y * rowLen_, int64_t(count) * rowLen_);
      continue;
    }
    const uint8_t* group[kGroupRows];
    for (int32_t k = 0; k < count; ++k) group[k] = data + (y - y0 + k) * rowLen_;
    MakeGroup(int32_t(y / kGroupRows), group, count);
  }
}
