// Reduced copies of a picture kept in the temporary-file buffer: the picture
// reduced by 4, 8, 16, ... (each pixel the rounded mean of the 4 x 4 pixels
// it stands for, then of 2 x 2 of the copy before), in memory. A drawing of
// the picture much reduced takes one of them instead of reading the whole
// file.
//
// They are made from the rows as the file buffer's cache writes them to the
// file, so a picture being read pays no read for them; rows changed since
// (a writable view released, a copy, a fill) are marked and made again from
// the buffer when a copy is next asked for, so a copy is never stale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"

class TIEReducedCopies : public TIEFileBufferWatcher {
public:
  // Rows of the picture grouped for the first copy: the file buffer's blocks
  // hold whole groups.
  static constexpr int32_t kGroupRows = 4;

  // The copies of a width x height picture of 8-bit gray or 24-bit colour
  // whose rows (rowLen bytes each, row 0 first) the store holds; null when
  // the picture is too small to need them, or memory cannot hold them.
  static std::unique_ptr<TIEReducedCopies> Make(TIEFileBuffer& store, int32_t width, int32_t height,
                                                TIEPixelFormat format, int32_t rowLen);

  // The largest reduction a drawing at scale (destination pixels per picture
  // pixel) may take: every destination pixel then stands for at least 4 x 4
  // pixels of the copy. 0 when none may.
  int32_t FactorFor(double scale) const;
  // The copy reduced by factor, brought up to date; null when there is none.
  TIEBitmap* Copy(int32_t factor);
  // Takes the copies and their state of another picture of the same size and
  // format, whose pixels this one's now equal (of any other picture: all are
  // made again when asked for).
  void TakeStateOf(TIEReducedCopies& other);

  void Changed(int64_t position, int64_t size) override;
  void Filled(uint8_t value) override;
  void WrittenBack(int64_t position, const uint8_t* data, int64_t size) override;

private:
  TIEReducedCopies(TIEFileBuffer& store, int32_t width, int32_t height, int32_t channels, int32_t rowLen)
      : store_(store), width_(width), height_(height), channels_(channels), rowLen_(rowLen) {}
  // Row g of the first copy from the picture's rows of group g, rows[k] the
  // group's row k (top first), count of them.
  void MakeGroup(int32_t g, const uint8_t* const* rows, int32_t count);
  // Row r of copy k (k >= 1) from two rows of copy k - 1.
  void MakeHalf(size_t k, int32_t r);

  TIEFileBuffer& store_;
  int32_t width_, height_, channels_, rowLen_;
  std::vector<std::unique_ptr<TIEBitmap>> levels_;  // factor 4 << k
  std::vector<std::vector<uint8_t>> stale_;         // per copy, per row: to be made again
  std::vector<uint16_t> sums_;                      // a group's columns summed down its rows
};
