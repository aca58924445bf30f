// Inflating the Deflate blocks of a TIFF page: a block's bytes handed out
// piece by piece, zlib's streaming inflate of one row at a time, and ISA-L's
// of a band of rows at a time. What a failure says is what the block's
// refusal names; the rows themselves are the caller's to convert.
#pragma once

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TStream;

namespace tiffinflate {

// A deflate block of more rows than this is inflated a band of about this
// many bytes at a time, and the caller's flag is seen between its rows.
constexpr int64_t kInflateBandBytes = int64_t(1) << 18;
// What a Deflate block's data may inflate to past its rows and still be
// checked to their end.
constexpr int64_t kInflatePastRowsBytes = int64_t(1) << 20;
// Such a block of a stream not in memory is read in pieces of this size.
constexpr int64_t kReadPieceBytes = int64_t(1) << 16;

// Reads up to count bytes at pos; the bytes actually read.
int64_t ReadAt(TStream& stream, int64_t pos, uint8_t* buffer, int64_t count);

// A block's bytes handed out piece by piece: the whole block at once when it
// is in memory, else read from the stream a piece at a time as they are
// asked for, so that a large block needs neither a copy of its size nor a
// wait for all of it before its first row.
struct TBlockSource {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  TStream* stream = nullptr;  // set: read from pos, size bytes, into piece
  int64_t pos = 0;
  uint8_t* piece = nullptr;

  // The next piece; false once the block has none left.
  bool Next(const uint8_t*& at, uint32_t& n);
};

// zlib's inflate of a block's rows one at a time, kept from block to block
// and reset for each.
struct TZlibRows {
  z_stream z{};
  bool ready = false;
  bool inflating = false;
  bool ended = false;

  TZlibRows() = default;
  TZlibRows(const TZlibRows&) = delete;
  TZlibRows& operator=(const TZlibRows&) = delete;
  ~TZlibRows() {
    if (ready) inflateEnd(&z);
  }
};

// Inflates the next row of the block of size bytes at data into row; false,
// with the damage said, when the data are refused or end before the row does.
bool InflateRow(TZlibRows& zr, const uint8_t* data, int64_t size, uint8_t* row, int64_t rowBytes, std::string& damage);

// After the block's last row: the data must end whole, with their data
// check, also where they go on past the rows, as data damaged inside a
// Deflate block often do. Only data that go on for more than
// kInflatePastRowsBytes (rows a last strip holds below the page) are taken
// as they are, unchecked, as libtiff takes all data past the rows.
bool EndInflate(TZlibRows& zr, std::string& damage);

// Inflates the rows rows of rowBytes bytes of source a band of rows at a
// time (about kInflateBandBytes, into scratch) by ISA-L's streaming inflate,
// then the data past them as EndInflate judges them. Each row is handed to
// row with its index in the block; row returns true to stop. Why the block
// does not inflate whole, or empty when it does or was stopped.
std::string InflateBands(inflate_state& z, TBlockSource& source, int32_t rows, int64_t rowBytes,
                         std::vector<uint8_t>& scratch, const std::function<bool(uint8_t* row, int32_t r)>& row);

}  // namespace tiffinflate
