// The TIFF page being decoded, shared by the gate that places its blocks
// (tiffgate.cpp), its strip and tile decoding (tiffdecode.cpp) and the sample
// layouts that turn its decoded rows into pixels (tiffsamples.cpp).
#pragma once

#include <libdeflate.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffinflate.h"
#include "imaging/io/jpegwork.h"

class TIEMask;
class TIOParamsVals;
class TStream;

namespace tiffpage {

struct TJpegBlocks;

// One decoded row is held at a time; no real page has rows near this size.
constexpr int64_t kMaxRowBytes = int64_t(1) << 26;

// The most bytes a row of width pixels takes in any of its decoding steps
// (sub-byte samples are unpacked to one byte each).
inline int64_t DecodedRowBytes(const TTIFFVars& v, int64_t width) {
  return width * std::max(v.SamplesPerPixel, 1) * std::max(v.BitsPerSample, 8) / 8;
}

inline bool IsFax(uint16_t compression) { return compression >= 2 && compression <= 4; }
inline bool IsGrey(uint16_t photometric) { return photometric == 0 || photometric == 1; }

// The sample layouts that have a converter; the first that matches a page
// decides, once per page.
enum class TLayout : uint8_t {
  None,          // no converter: the rows keep what they were allocated with
  Rgb8,          // RGB, 3 or 4 samples of 8 bits (the fourth alpha or skipped)
  RgbExtras8,    // RGB, 5 or more samples of 8 bits, with extra samples
  Rgb16,         // RGB, 3 or 4 samples of 16 bits
  Rgb555,        // RGB, one 16-bit sample of 5-5-5 packed colour
  Palette1,      // palette, 1 bit
  Grey,          // grey, one sample of 8, 4, 2 or 7 bits
  GreyAlpha8,    // grey, 2 or more samples of 8 bits
  Grey16,        // grey, one 16-bit sample
  Grey12,        // grey, one 12-bit sample
  Bilevel,       // grey, 1 bit into ie1g
  Cmyk,          // CMYK, 4 or more samples of 8 or 16 bits
  Lab,           // CIE L*a*b*, 3 samples of 8 or 16 bits
  YCbCr21,       // YCbCr, subsampled 2 x 1
  PaletteAlpha,  // palette, 2 samples of 8 bits
  Palette,       // palette, one sample of 1 to 8 bits
};

// The blocks a page reads (its grid's, or the one tile asked for) and where
// each one's bytes end in the stream. A block's bytes start at its offset
// and run for its byte count, or to the stream's end where its list gives
// none. Compressed data also end where the next block, by offset, starts:
// a count that runs on past it (to the file's end, as some writers give it)
// names bytes of the blocks after it, which no decoder of this block needs,
// and would have each small block read most of the file again. Blocks at
// the same offset keep the same bytes. Uncompressed data are their rows;
// rows past a short count are read only where no block of the page, no
// directory and no block of another page of the file starts among them.
struct TPageBlocks {
  int64_t first = 0, count = 0;
  std::vector<int64_t> end;  // of block first + i, in the stream
  // The bytes the blocks' data take, each once however many blocks name it.
  int64_t distinct = 0;
};

// The most one byte of a compression's data can describe: decoded bytes,
// pixels, or a fax row. None for a scheme this reader does not decode.
struct Rate {
  int64_t bytesPerByte = 0;  // decoded bytes per data byte
  int64_t pixelsPerByte = 0;
  bool fax = false;
};
Rate RateOf(uint16_t compression);

// What a refusal calls a compression scheme this reader does not decode:
// the name of one that TIFF files are known to use, else its number.
std::string UnreadCompressionName(uint16_t compression);

// The blocks a page's grid is made of (TIFF 6.0): TilesAcross x TilesDown
// tiles, or ceil(ImageLength / RowsPerStrip) strips, each times
// SamplesPerPixel in separate planes. 0 for a grid without a size.
int64_t GridBlocks(const TTIFFVars& v, bool tiled);

// The least of starts greater than each of them, or limit where none is.
// A page's blocks mostly lie in the order they are listed: then one pass.
std::vector<int64_t> NextStarts(const std::vector<int64_t>& starts, int64_t limit);

// An old-style JPEG page's strips after the first that do not open with a
// start of image continue the stream strip 0 opens: strip 0's opening
// marker segment (a scan header, a comment) goes before each of them. Its
// bytes, of strip 0's `bytes` at `at`; 0 where strip 0 opens with no such
// segment lying whole within them (a start of image, zeros).
int64_t OldJpegLeadBytes(TStream& stream, int64_t at, int64_t bytes);

// What a whole decode reads of a JPEG stream, as libjpeg reads it: from its
// start of image through its scans (coded data with stuffed bytes, restart
// markers and fill bytes; the segments and stray bytes between scans) to its
// end of image, a marker libjpeg stops at, or the stream's end. It takes the
// stream's bytes in pieces, one after another, and its state is small and
// copyable: the pieces that many streams open with are walked once.
//
// What a picture is drawn from ends with its last scan's data: what follows
// (tables, the end of image) describes no pixel, and after the one scan of a
// picture whose first scan holds all its components libjpeg takes no other.
//
// Before the first scan it is stricter than libjpeg: a stream that does not
// open with a start of image, holds anything but a marker where one is due
// (zeros, stray bytes, a restart marker), a segment too short for its length
// field, more than 256 segments, or no scan header with a byte after it,
// draws nothing however many bytes it holds.
class TJpegReadWalk {
public:
  // Takes the next n bytes of the stream; bytes may be null for bytes of a
  // segment's payload it skips unseen (at most Skippable()). The bytes taken:
  // fewer than n only once it has Ended().
  int64_t Take(const uint8_t* bytes, int64_t n);
  // How many of the next bytes it takes without looking at them.
  int64_t Skippable() const;
  // A decode reads no further: the end of image, a marker libjpeg stops at,
  // or a stream that draws nothing.
  bool Ended() const { return phase_ == kEnd || phase_ == kFailed; }
  // What it counts grows no more.
  bool Settled() const { return Ended() || closed_; }
  // A decode draws a picture: the stream reached a scan's header and a byte after it.
  bool Draws() const { return firstData_ >= 0 && read_ > firstData_; }
  // The bytes a decode reads so far.
  int64_t Read() const { return read_; }
  // Of them, those up to the end of the last scan's data read: what the
  // picture is drawn from. 0 where it draws none.
  int64_t Counted() const { return Draws() ? counted_ : 0; }

private:
  enum Phase : uint8_t {
    kImageStart,  // the stream's first byte; kImageStart2 its second
    kImageStart2,
    kMarker,  // before the first scan, a marker is due
    kCode,    // after 0xFF before the first scan: fill, or a marker's code
    kLength,  // a segment's length, its high byte; kLength2 its low
    kLength2,
    kPayload,  // a segment's payload
    kData,     // a scan's coded data
    kDataFF,   // after 0xFF in coded data
    kGap,      // after the first scan, outside coded data: bytes libjpeg skips to a marker
    kGapFF,
    kEnd,
    kFailed
  };
  void Step(uint8_t b);
  void Marker(uint8_t code);
  void SegmentEnd();
  bool Captures() const;

  Phase phase_ = kImageStart;
  uint8_t code_ = 0;  // of the segment being read
  uint8_t frameComponents_ = 0, scanComponents_ = 0;
  bool frame_ = false, progressive_ = false;
  bool scans_ = false;   // a picture of several scans
  bool closed_ = false;  // the one scan of a single-scan picture has ended
  uint16_t restartInterval_ = 0;
  int32_t segments_ = 0;  // before the first scan
  int32_t length_ = 0;
  int64_t left_ = 0;  // of the segment's payload
  int64_t markerEnd_ = 0;
  int64_t read_ = 0;
  int64_t firstData_ = -1;  // where the first scan's data start
  int64_t counted_ = 0;
};

// The page being decoded and what every row of it shares.
struct TPage {
  TTIFFVars& v;
  TIEBitmap& bitmap;
  TStream& stream;
  int64_t base;
  TIECodecProgress& progress;
  TIOParamsVals* io;  // null when the caller's parameters are only the metadata record
  TIEPixelFormat format = ie24RGB;
  TIEMask* mask = nullptr;
  bool noAlpha = true;  // IgnoreAlpha, or no mask exists
  bool lookMolli = false;
  int32_t width = 0;  // of the bitmap
  int32_t height = 0;
  bool ycbcr21 = false;  // YCbCr with 2 x 1 subsampling: 4 bytes per 2 pixels
  TLayout layout = TLayout::None;
  std::vector<uint8_t> scratch;
  // Strips read from a stream that is not in memory come through this one
  // buffer, reused from strip to strip (held bytes of the stream from heldAt).
  std::vector<uint8_t> block;
  // Chunky strips write whole rows from the top down: the rows below
  // rowsWritten are the only ones never written, and only they are cleared.
  bool trackRows = false;
  int32_t rowsWritten = 0;
  // Tiles and JPEG strips count as written a whole block at a time, in the
  // grid's order: the rows above rowsWritten, and of the band of tiles below
  // them the columns left of columnsWritten.
  bool trackBlocks = false;
  int32_t columnsWritten = 0;
  // The alpha mask's rows made opaque, from the top, before the blocks over
  // them are decoded.
  int32_t maskRows = 0;
  int64_t heldAt = 0, held = 0;
  int64_t streamSize = -1;  // once asked
  // Deflate blocks are inflated by libdeflate (whole) or ISA-L (a band of rows
  // at a time), either several times quicker than zlib's streaming inflate;
  // made on the first block that needs them.
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> deflater{nullptr,
                                                                                        libdeflate_free_decompressor};
  std::unique_ptr<inflate_state> isal{};
  // What the page's JPEG blocks share (tiffdecode.cpp), made on the first.
  std::unique_ptr<TJpegBlocks> jpeg{};
  // The block being decoded, as a failure names it ("strip 3 of 10").
  std::string blockName{};
  // The piece of a block read from the stream as it is inflated.
  std::unique_ptr<uint8_t[]> piece{};
  // Where the block's bytes start in the stream.
  int64_t blockAt = 0;
  // Pays for the charged scans of every JPEG block of the page, which may
  // all name the same bytes.
  TJpegPurse jpegPurse{};
  // The bytes the page's JPEG blocks name again.
  TJpegRereads jpegRereads{};
  TPageBlocks blocks{};
};

// Inline: it is called per pixel, also by the block decoding.
inline void PutBGR(uint8_t* d, int32_t x, uint8_t r, uint8_t g, uint8_t b) {
  d[3 * x] = b;
  d[3 * x + 1] = g;
  d[3 * x + 2] = r;
}

// The layout of the page's samples, chosen once the page's pixel format and
// subsampling are set.
TLayout PickLayout(const TPage& p);

// Writes count pixels of the decoded row s (samples from the block's first
// column) into bitmap row y from column x0. Layouts without a converter leave
// the row as it was allocated. The row is the reader's own scratch, which a
// converter may change (the row procedure takes a writable source).
void ConvertRow(TPage& p, uint8_t* s, int32_t y, int32_t x0, int32_t count);

}  // namespace tiffpage
