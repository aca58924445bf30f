// The gate in front of a TIFF page (TIFFCheckPageData): what its directory
// may claim, by the bytes its strips or tiles hold, before any buffer is
// made, and where each block's bytes end. The decoder (tiffdecode.cpp) reads
// no further than the gate placed them. An old-style JPEG page has a gate of
// its own (TIFFCheckOldJpegPage), its strips read as its decoder reads them;
// whether a buffer may hold a page is TIFFPageTooLarge's to say.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffinflate.h"
#include "imaging/formats/tiffpage.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

namespace {

// The most one byte of a page's strips or tiles can describe, by compression.
// Uncompressed data holds exactly its samples. PackBits repeats a byte at most
// 128 times for 2 bytes. LZW's longest string is 4,096 bytes for a 9-bit code
// at best, and deflate's ratio stays under 1,032, so 4,096 decoded bytes per
// byte bounds both. A JPEG block costs at least one bit per 64 pixels. A fax
// code that repeats the row above describes a whole row in one bit, at any
// width; past the pixel limit a bit is taken to stand for at most a row of
// kFaxPixelsPerBit pixels, wider than any fax or a 600 dpi scan of A3, so
// that a few bytes never claim a page of millions of columns. An unknown
// scheme describes nothing we can vouch for. Rates in bytes turn into pixels
// through the page's row length.
constexpr int64_t kFaxPixelsPerBit = 8192;

// Decoded samples cost work as pixels cost memory: a page may decode this
// many bytes per pixel of the pixel limit (the richest layout, 16-bit CMYK)
// on its header's word; past that its data must be able to give them.
constexpr int64_t kSampleBytesPerLimitPixel = 8;

// The bytes rows of width pixels take as stored. Subsampled YCbCr samples
// (by 1, 2 or 4 each way) come in units of h x v lumas and one Cb and Cr,
// a row of units for every v rows.
int64_t StoredBytes(const TTIFFVars& v, int64_t width, int64_t rows, int64_t pixelBits) {
  const int64_t h = v.YCbCrSubsampleHoriz, vert = v.YCbCrSubsampleVert;
  const auto factor = [](int64_t f) { return f == 1 || f == 2 || f == 4; };
  if (v.Photometric == 6 && v.SamplesPerPixel == 3 && v.PlanarConfig != 2 && factor(h) && factor(vert) &&
      h * vert > 1) {
    const int64_t unitRow = ((width + h - 1) / h * (h * vert + 2) * v.BitsPerSample + 7) / 8;
    return win::SaturatingProduct((rows + vert - 1) / vert, unitRow);
  }
  return win::SaturatingProduct((width * pixelBits + 7) / 8, rows);
}

// Why an uncompressed block short of its rows is not read for them: what
// starts among them (block `within`, counted from 0 as `index` is, or a
// directory or another page's block of the file).
std::string ShortRowsRefusal(bool tile, int64_t index, int64_t blocks, int64_t held, int64_t need,
                             const std::string& within) {
  const std::string kind = tile ? "tile " : "strip ";
  return "TIFF: " + kind + std::to_string(index + 1) + " of " + std::to_string(blocks) + " holds " +
         std::to_string(held) + " bytes; its rows need " + std::to_string(need) + " and " + within + " within them";
}

// A page's samples are weighed up to this many bytes, far past what a buffer
// may hold: a page too large to hold whose data could not fill it either is
// refused for its data, not for its size. A claim past it is absurd.
constexpr int64_t kWeighedPageBytes = int64_t(1) << 50;

// A count of bytes as the user reads it: 4,332,000,000.
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return digits;
}

// samples, when given, says what of the pixels the data cannot fill.
std::string ClaimRefusal(const TTIFFVars& v, int64_t dataBytes, const std::string& samples = {}) {
  return "TIFF: the page claims " + std::to_string(v.ImageWidth) + " x " + std::to_string(v.ImageLength) + " pixels" +
         samples + ", more than its " + std::to_string(dataBytes) + " bytes of data can fill";
}

// The part of count bytes at start that lies in the stream, as a block is read.
std::pair<int64_t, int64_t> InStream(int64_t start, int64_t count, int64_t streamSize) {
  if (start < 0 || start >= streamSize || count <= 0) return {start, 0};
  return {start, std::min(count, streamSize - start)};
}

}  // namespace

namespace tiffpage {

Rate RateOf(uint16_t compression) {
  switch (compression) {
    case 1: return {1, 0, false};
    case 32773: return {64, 0, false};
    case 5:
    case 8:
    case 32946: return {4096, 0, false};
    case 6:
    case 7: return {0, 512, false};
    case 2:
    case 3:
    case 4: return {0, 0, true};
    default: return {};
  }
}

std::string UnreadCompressionName(uint16_t compression) {
  switch (compression) {
    case 9:
    case 10:
    case 34661: return "JBIG";
    case 32766: return "NeXT";
    case 32809: return "ThunderScan";
    case 32908:
    case 32909: return "Pixar";
    case 34676:
    case 34677: return "SGILog";
    case 34712: return "JPEG 2000";
    case 34887: return "LERC";
    case 34925: return "LZMA";
    case 50000: return "Zstandard";
    case 50001: return "WebP";
    case 50002:
    case 52546: return "JPEG XL";
    default: return std::to_string(compression);
  }
}

int64_t GridBlocks(const TTIFFVars& v, bool tiled) {
  if (v.ImageWidth <= 0 || v.ImageLength <= 0) return 0;
  const int64_t planes = v.PlanarConfig == 2 ? std::max(v.SamplesPerPixel, 1) : 1;
  if (tiled) {
    if (v.TileWidth <= 0 || v.TileLength <= 0) return 0;
    const int64_t across = (int64_t(v.ImageWidth) + v.TileWidth - 1) / v.TileWidth;
    const int64_t down = (int64_t(v.ImageLength) + v.TileLength - 1) / v.TileLength;
    return win::SaturatingProduct(across * down, planes);
  }
  const int64_t rows = v.RowsPerStrip > 0 ? v.RowsPerStrip : v.ImageLength;
  return (v.ImageLength + rows - 1) / rows * planes;
}

}  // namespace tiffpage

std::string TIFFBlockListShortfall(const TTIFFVars& v) {
  const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
  const int64_t needed = tiffpage::GridBlocks(v, tiled);
  if (needed <= 0) return {};
  // A tiled page without tile lists keeps its tiles in the strip lists.
  const bool stripLists = !tiled || v.TileOffsets.empty();
  const struct {
    const char* tag;
    const std::vector<int32_t>& list;
  } lists[] = {{stripLists ? "StripOffsets" : "TileOffsets", stripLists ? v.StripOffsets : v.TileOffsets},
               {stripLists ? "StripByteCounts" : "TileByteCounts", stripLists ? v.StripByteCounts : v.TileByteCounts}};
  for (const auto& l : lists) {
    // Byte counts may be absent (each block then runs to the end of the
    // stream); offsets never are, and are refused elsewhere when they are.
    if (l.list.empty() || int64_t(l.list.size()) >= needed) continue;
    const std::string blocks = tiled ? " tiles" : " strips";
    const std::string needs = v.PlanarConfig == 2 && v.SamplesPerPixel > 1
                                  ? "the page's " + std::to_string(v.SamplesPerPixel) + " planes need "
                                  : "the page needs ";
    return "TIFF: the page's " + std::string(l.tag) + " holds " + std::to_string(l.list.size()) + blocks + "; " +
           needs + std::to_string(needed);
  }
  return {};
}

namespace tiffpage {

std::vector<int64_t> NextStarts(const std::vector<int64_t>& starts, int64_t limit) {
  const size_t n = starts.size();
  std::vector<int64_t> next(n, limit);
  if (std::is_sorted(starts.begin(), starts.end())) {
    for (size_t i = n; i-- > 1;) next[i - 1] = starts[i] > starts[i - 1] ? starts[i] : next[i];
    return next;
  }
  std::vector<int64_t> sorted = starts;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (size_t i = 0; i < n; ++i)
    if (const auto at = std::upper_bound(sorted.begin(), sorted.end(), starts[i]); at != sorted.end()) next[i] = *at;
  return next;
}

}  // namespace tiffpage

std::string TIFFCheckPageData(const TTIFFVars& v, int64_t base, int64_t streamSize, tiffpage::TPageBlocks& blocks) {
  using tiffpage::GridBlocks;
  using tiffpage::NextStarts;
  const std::string layout = "TIFF: the page's directory points outside the file or gives a layout this reader refuses";
  const tiffpage::Rate rate = tiffpage::RateOf(v.Compression);
  // A scheme we cannot decode would give a blank page that looks like a picture.
  if (!rate.bytesPerByte && !rate.pixelsPerByte && !rate.fax) return layout;
  if (v.ImageWidth <= 0 || v.ImageLength <= 0 || v.SamplesPerPixel <= 0 || v.BitsPerSample <= 0) return layout;
  const bool tiled = v.TileWidth > 0 && v.TileLength > 0 && !v.TileOffsets.empty();
  const std::vector<int32_t>& offsets = tiled ? v.TileOffsets : v.StripOffsets;
  const std::vector<int32_t>& counts = tiled ? v.TileByteCounts : v.StripByteCounts;
  // Only the grid's blocks are read, or the one tile asked for: entries past
  // them are neither checked nor counted.
  const bool tileGrid = v.TileWidth > 0 && v.TileLength > 0;
  int64_t first = 0, n = GridBlocks(v, tileGrid);
  if (v.IOParams && v.IOParams->TIFFTileIndex >= 0 && (v.TileWidth > 0 || v.TileLength > 0)) {
    first = v.IOParams->TIFFTileIndex;
    n = 1;
  }
  const int64_t end = first + n;
  if (n <= 0 || int64_t(offsets.size()) < end || (!counts.empty() && int64_t(counts.size()) < end)) return layout;

  const bool planar = v.PlanarConfig == 2;
  const int64_t planes = planar ? v.SamplesPerPixel : 1;
  const int64_t pixelBits = int64_t(v.BitsPerSample) * (planar ? 1 : v.SamplesPerPixel);
  const int64_t rowBytes = (int64_t(v.ImageWidth) * pixelBits + 7) / 8;
  int64_t pageBytes = 0;
  if (!win::ImageBufferBytes(rowBytes, v.ImageLength, planes, pageBytes, kWeighedPageBytes)) return layout;

  // Every piece inside the stream; an uncompressed block is as long as its
  // rows, and without byte counts counts as them.
  const bool raw = v.Compression == 1;
  const int64_t rawBlockBytes =
      tileGrid ? (int64_t(v.TileWidth) * pixelBits + 7) / 8 * v.TileLength
               : rowBytes * (v.RowsPerStrip > 0 ? std::min(v.RowsPerStrip, v.ImageLength) : v.ImageLength);
  std::vector<int64_t> starts(static_cast<size_t>(n)), ends(static_cast<size_t>(n));
  for (int64_t i = first; i < end; ++i) {
    if (offsets[size_t(i)] < 0) return layout;
    int64_t count = counts.empty() ? raw ? rawBlockBytes : 0 : counts[size_t(i)];
    if (count < 0 || !win::ImageDataFits(base + offsets[size_t(i)], count, streamSize)) return layout;
    // libtiff takes a page's one strip of no bytes to run to the file's end;
    // any other block of compressed data without bytes is a damaged list.
    if (count == 0 && !counts.empty() && !raw && (tiled || n > 1)) {
      return "TIFF: the page's " + std::string(tiled ? "TileByteCounts" : "StripByteCounts") + " gives " +
             (tiled ? "tile " : "strip ") + std::to_string(i + 1) + " of " + std::to_string(n) + " no bytes";
    }
    starts[size_t(i - first)] = base + offsets[size_t(i)];
    ends[size_t(i - first)] = raw         ? starts[size_t(i - first)] + std::min(count, rawBlockBytes)
                              : count > 0 ? starts[size_t(i - first)] + count
                                          : streamSize;
  }
  std::vector<std::pair<int64_t, int64_t>> ranges(static_cast<size_t>(n));
  const std::vector<int64_t> next = NextStarts(starts, streamSize);
  for (size_t i = 0; i < size_t(n); ++i) {
    if (!raw) ends[i] = std::min(ends[i], next[i]);
    // Compressed data without a count are read to where the next block
    // starts, but vouch for no bytes: a page past the pixel limit is not
    // believed on the word of whatever follows them in the file.
    const bool counted = raw || (!counts.empty() && counts[size_t(first) + i] > 0);
    ranges[i] = {starts[i], counted ? ends[i] - starts[i] : 0};
  }
  blocks.first = first;
  blocks.count = n;
  blocks.distinct = win::DistinctBytes(ranges);
  blocks.end = std::move(ends);
  if (raw) {
    // Uncompressed blocks are read for their rows where their counts fall
    // short (writers undercount, the last strip's most often), but not into
    // the next block: its bytes are other rows, or another plane's. Rows
    // past the file's end fail the block as it is decoded.
    const int64_t stripRows = v.RowsPerStrip > 0 ? std::min(v.RowsPerStrip, v.ImageLength) : v.ImageLength;
    const int64_t perPlane = (v.ImageLength + stripRows - 1) / stripRows;
    std::optional<TTIFFNeighbours> neighbours;
    for (size_t i = 0; i < size_t(n); ++i) {
      const int64_t index = first + int64_t(i);
      const int64_t rows = tileGrid ? v.TileLength : std::min(stripRows, v.ImageLength - index % perPlane * stripRows);
      const int64_t need = StoredBytes(v, tileGrid ? v.TileWidth : v.ImageWidth, rows, pixelBits);
      const int64_t held = blocks.end[i] - starts[i];
      if (held < need && next[i] < streamSize && need > next[i] - starts[i]) {
        const int64_t within = first + (std::find(starts.begin(), starts.end(), next[i]) - starts.begin());
        return ShortRowsRefusal(tileGrid, index, GridBlocks(v, tileGrid), held, need,
                                (tileGrid ? "tile " : "strip ") + std::to_string(within + 1) + " starts");
      }
      // Nor into the file's directories, or the blocks of its other pages.
      if (held < need && v.FileNeighbours) {
        if (!neighbours) neighbours = v.FileNeighbours();
        const int64_t reach = std::min(starts[i] + need, streamSize);
        const auto firstAfter = [&](const std::vector<int64_t>& sorted) {
          const auto at = std::upper_bound(sorted.begin(), sorted.end(), starts[i]);
          return at != sorted.end() ? *at : INT64_MAX;
        };
        const int64_t directory = firstAfter(neighbours->directories), block = firstAfter(neighbours->blocks);
        const char* within =
            std::min(directory, block) >= reach
                ? (neighbours->complete ? nullptr : "the file lists too many blocks to tell which start")
            : directory < block ? "a directory of the file starts"
                                : "a block of another page starts";
        if (within) return ShortRowsRefusal(tileGrid, index, GridBlocks(v, tileGrid), held, need, within);
      }
      blocks.end[i] = std::min(starts[i] + rawBlockBytes, streamSize);
    }
  }

  // Past the pixel limit the page's data, each byte once however many blocks
  // name it, must be able to fill it at the compression's best ratio.
  const int64_t dataBytes = blocks.distinct;
  int64_t plausible = 0;
  if (rate.fax) {
    const int64_t rowPixels = std::min<int64_t>(v.ImageWidth, kFaxPixelsPerBit);
    plausible = win::SaturatingProduct(win::SaturatingProduct(dataBytes, 8), rowPixels);
  } else if (rate.pixelsPerByte) {
    plausible = win::SaturatingProduct(dataBytes, rate.pixelsPerByte);
  } else if (rate.bytesPerByte) {
    // Decoded bytes into pixels: a page's bytes describe pageBytes / planes / rowBytes rows of width pixels.
    const int64_t decoded = win::SaturatingProduct(dataBytes, rate.bytesPerByte);
    if (pageBytes > win::SaturatingProduct(win::ImagePixelLimit(), kSampleBytesPerLimitPixel) && decoded < pageBytes)
      plausible = -1;
    else
      plausible = win::SaturatingProduct(decoded / (rowBytes * planes), v.ImageWidth);
  }
  if (plausible < 0 || !win::ImagePixelsAllowed(v.ImageWidth, v.ImageLength, plausible)) {
    // Compressed data without a count vouch for none of their bytes: the
    // page fails for the count it does not give, not for bytes it holds.
    if (!raw && (counts.empty() || counts[size_t(first)] == 0)) {
      const std::string tag = tiled ? "TileByteCounts" : "StripByteCounts";
      return "TIFF: the page claims " + std::to_string(v.ImageWidth) + " x " + std::to_string(v.ImageLength) +
             " pixels and " +
             (counts.empty() ? "has no " + tag + " to vouch for its data"
                             : "its " + tag + " of 0 vouches for none of its data");
    }
    // Past the samples' bound it is the pixels' samples that the data cannot fill.
    const std::string samples = plausible < 0 ? " of " + std::to_string(v.SamplesPerPixel) + " samples of " +
                                                    std::to_string(v.BitsPerSample) + " bits"
                                              : std::string();
    return ClaimRefusal(v, dataBytes, samples);
  }
  return {};
}

std::string TIFFPageTooLarge(const TTIFFVars& v, bool heldAsRgb) {
  if (v.ImageWidth <= 0 || v.ImageLength <= 0) return {};
  const bool planar = !heldAsRgb && v.PlanarConfig == 2;
  const int64_t pixelBits = heldAsRgb ? 24 : int64_t(v.BitsPerSample) * (planar ? 1 : v.SamplesPerPixel);
  const int64_t rowBytes = (int64_t(v.ImageWidth) * pixelBits + 7) / 8;
  const int64_t planes = planar ? v.SamplesPerPixel : 1;
  const std::string pixels = std::to_string(v.ImageWidth) + " x " + std::to_string(v.ImageLength) + " pixels";
  if (int64_t bytes = 0; !win::ImageBufferBytes(rowBytes, v.ImageLength, planes, bytes)) {
    const int64_t needs = win::SaturatingProduct(win::SaturatingProduct(rowBytes, v.ImageLength), planes);
    return "TIFF: the page of " + pixels + " needs " + Grouped(needs) + " bytes, more than the " +
           std::to_string(win::kMaxImageBufferBytes >> 30) + " GiB a page may take";
  }
  if (const int64_t row = heldAsRgb ? rowBytes : tiffpage::DecodedRowBytes(v, v.ImageWidth);
      row > tiffpage::kMaxRowBytes) {
    return "TIFF: a row of the page of " + pixels + " needs " + Grouped(row) +
           " bytes as it is decoded, more than the " + std::to_string(tiffpage::kMaxRowBytes >> 20) +
           " MiB a row may take";
  }
  return {};
}

namespace tiffpage {

namespace {

// Marker codes that stand alone, without a length: start and end of image,
// restarts, TEM.
bool StandaloneMarker(uint8_t code) {
  return code == 0xD8 || code == 0xD9 || (code >= 0xD0 && code <= 0xD7) || code == 0x01;
}

// Restarts and TEM: libjpeg passes over them, in coded data and between segments alike.
bool PassedMarker(uint8_t code) { return (code >= 0xD0 && code <= 0xD7) || code == 0x01; }

// The frames libjpeg decodes; its other frame markers (lossless,
// hierarchical, JPG) it refuses.
bool DecodedFrame(uint8_t code) { return code == 0xC0 || code == 0xC1 || code == 0xC2 || code == 0xC9 || code == 0xCA; }
bool AnyFrame(uint8_t code) { return code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xCC; }

// Segments libjpeg reads by their length: frames, tables (DHT, DAC, DQT,
// DRI), scans, DNL, APPn and COM. Any other marker with a length it refuses.
bool ReadSegment(uint8_t code) {
  return DecodedFrame(code) || code == 0xC4 || code == 0xCC || (code >= 0xDA && code <= 0xDD) ||
         (code >= 0xE0 && code <= 0xEF) || code == 0xFE;
}

// Segments that libjpeg skips whatever their length field says, even one
// shorter than the field itself.
bool SkippedSegment(uint8_t code) { return (code >= 0xE0 && code <= 0xEF) || code == 0xFE || code == 0xDC; }

// A picture's stream opens with more segments than this before its first
// scan only to cost its reader's walk.
constexpr int32_t kMostSegmentsBeforeScan = 256;

}  // namespace

int64_t TJpegReadWalk::Skippable() const { return phase_ == kPayload && !Captures() ? left_ : 0; }

// The frame's and the first scan's counts of components, which say whether
// the picture has more than one scan, and the restart interval are read
// from their segments.
bool TJpegReadWalk::Captures() const { return code_ == 0xDA || code_ == 0xDD || DecodedFrame(code_); }

int64_t TJpegReadWalk::Take(const uint8_t* bytes, int64_t n) {
  int64_t i = 0;
  while (i < n && !Ended()) {
    if (const int64_t skip = std::min(Skippable(), n - i); skip > 0) {
      i += skip;
      read_ += skip;
      if ((left_ -= skip) == 0) SegmentEnd();
      continue;
    }
    if (phase_ == kData || phase_ == kGap) {
      // Coded data, or bytes libjpeg skips, run to the next 0xFF.
      const auto* ff = static_cast<const uint8_t*>(std::memchr(bytes + i, 0xFF, size_t(n - i)));
      const int64_t run = ff ? ff - (bytes + i) : n - i;
      i += run;
      read_ += run;
      if (run > 0 && phase_ == kData) counted_ = read_;
      if (i == n) break;
    }
    ++read_;
    Step(bytes[i++]);
  }
  return i;
}

void TJpegReadWalk::Step(uint8_t b) {
  switch (phase_) {
    case kImageStart: phase_ = b == 0xFF ? kImageStart2 : kFailed; break;
    case kImageStart2: phase_ = b == 0xD8 ? kMarker : kFailed; break;
    case kMarker: phase_ = b == 0xFF ? kCode : kFailed; break;
    case kCode:
      if (b != 0xFF) Marker(b);
      break;
    case kLength:
      length_ = int32_t(b) << 8;
      phase_ = kLength2;
      break;
    case kLength2:
      length_ |= b;
      if (length_ >= 2) {
        left_ = length_ - 2;
        phase_ = kPayload;
        if (left_ == 0) SegmentEnd();
      } else if (firstData_ >= 0 && SkippedSegment(code_)) {
        phase_ = kGap;
      } else if (firstData_ >= 0) {
        read_ = markerEnd_;  // libjpeg stops at the segment's marker
        phase_ = kEnd;
      } else {
        phase_ = kFailed;
      }
      break;
    case kPayload: {
      const int64_t at = length_ - 2 - left_;
      if (code_ == 0xDA && at == 0) scanComponents_ = b;
      if (code_ == 0xDD && at < 2) restartInterval_ = uint16_t(at == 0 ? b << 8 : restartInterval_ | b);
      if (DecodedFrame(code_) && at == 5) frameComponents_ = b;
      if (--left_ == 0) SegmentEnd();
      break;
    }
    case kData: phase_ = kDataFF; break;  // only 0xFF comes here
    case kDataFF:
      // A stuffed byte, a restart: the scan goes on. So it does past a
      // marker libjpeg knows no use for where restarts resynchronise it.
      if (b == 0x00 || PassedMarker(b) || (b < 0xC0 && restartInterval_ > 0)) {
        counted_ = read_;
        phase_ = kData;
      } else if (b != 0xFF) {
        // The scan's data end; with them a single-scan picture's.
        closed_ = closed_ || !scans_;
        Marker(b);
      }
      break;
    case kGap: phase_ = kGapFF; break;
    case kGapFF:
      if (b == 0x00 || PassedMarker(b)) {
        phase_ = kGap;
      } else if (b != 0xFF) {
        Marker(b);
      }
      break;
    case kEnd:
    case kFailed: break;
  }
}

void TJpegReadWalk::Marker(uint8_t code) {
  markerEnd_ = read_;
  const bool scanned = firstData_ >= 0;
  // Before the first scan a marker libjpeg would not reach a picture through
  // fails the stream; after it, the decode ends there.
  const auto stop = [&] { phase_ = scanned ? kEnd : kFailed; };
  if (code == 0xD9 || code == 0xD8 || !ReadSegment(code) || (AnyFrame(code) && (scanned || frame_)) ||
      (code == 0xDA && (!frame_ || (scanned && !scans_))))
    return stop();
  if (!scanned && ++segments_ > kMostSegmentsBeforeScan) return stop();
  if (DecodedFrame(code)) {
    frame_ = true;
    progressive_ = code == 0xC2 || code == 0xCA;
  }
  code_ = code;
  phase_ = kLength;
}

void TJpegReadWalk::SegmentEnd() {
  if (code_ != 0xDA) {
    phase_ = firstData_ >= 0 ? kGap : kMarker;
    return;
  }
  if (firstData_ < 0) {
    firstData_ = counted_ = read_;
    // libjpeg takes a picture whose first scan holds all its components to have only that one.
    scans_ = progressive_ || scanComponents_ < frameComponents_;
  }
  phase_ = kData;
}

int64_t OldJpegLeadBytes(TStream& stream, int64_t at, int64_t bytes) {
  uint8_t h[4] = {};
  if (bytes < 4 || tiffinflate::ReadAt(stream, at, h, 4) != 4) return 0;
  if (h[0] != 0xFF || h[1] == 0x00 || h[1] == 0xFF || StandaloneMarker(h[1])) return 0;
  const int64_t length = int64_t(h[2]) << 8 | h[3];
  return length >= 2 && length + 2 <= bytes ? length + 2 : 0;
}

}  // namespace tiffpage

namespace {

// The stream's bytes through one window, for walks that go forward through
// the file: a read is no longer than the run of pieces it serves, so that
// the bytes read stay the page's own however far apart its pieces lie. Once
// the stop is up it reads no more.
class TPieceWindow {
public:
  TPieceWindow(TStream& stream, const std::atomic<bool>& stop) : stream_(stream), stop_(stop) {}
  bool Stopped() const { return stopped_; }

  // Whether the two bytes at pos (of a run ending at end) are a start of image.
  bool ImageStart(int64_t pos, int64_t end) {
    uint8_t b[2] = {};
    for (int64_t i = 0; i < 2; ++i) {
      int64_t n = 0;
      const uint8_t* at = Bytes(pos + i, end, n);
      if (!at) return false;
      b[i] = *at;
    }
    return b[0] == 0xFF && b[1] == 0xD8;
  }

  // Walks the `bytes` at pos (of a run ending at end) into walk, as far as it counts anything.
  void Walk(tiffpage::TJpegReadWalk& walk, int64_t pos, int64_t bytes, int64_t end) {
    for (int64_t done = 0; done < bytes && !walk.Settled();) {
      if (const int64_t skip = std::min(walk.Skippable(), bytes - done); skip > 0) {
        done += walk.Take(nullptr, skip);
        continue;
      }
      int64_t n = 0;
      const uint8_t* at = Bytes(pos + done, end, n);
      if (!at) return;
      done += walk.Take(at, std::min(n, bytes - done));
    }
  }

private:
  // The bytes held from pos on, at least one; null where the stream ends or the stop is up.
  const uint8_t* Bytes(int64_t pos, int64_t end, int64_t& n) {
    if (pos < at_ || pos >= at_ + held_) {
      held_ = 0;
      if ((stopped_ = stopped_ || stop_.load())) return nullptr;
      at_ = pos;
      held_ = tiffinflate::ReadAt(stream_, pos, window_.data(), std::min(kWindowBytes, end - pos));
    }
    n = std::min(at_ + held_, end) - pos;
    return n > 0 ? window_.data() + (pos - at_) : nullptr;
  }

  static constexpr int64_t kWindowBytes = 65536;
  TStream& stream_;
  const std::atomic<bool>& stop_;
  std::vector<uint8_t> window_ = std::vector<uint8_t>(size_t(kWindowBytes));
  int64_t at_ = 0, held_ = 0;
  bool stopped_ = false;
};

}  // namespace

std::string TIFFCheckOldJpegPage(const TTIFFVars& v, int64_t base, TStream& stream, const std::atomic<bool>& stop) {
  using tiffpage::TJpegReadWalk;
  // Within the pixel limit the page may be held whatever its data.
  if (win::ImagePixelsAllowed(v.ImageWidth, v.ImageLength, 0)) return {};
  // Each strip the page decodes, ended where the next strip starts, read as
  // the decoder reads it: a strip that opens with a start of image alone;
  // any other behind the interchange data, and from the second on behind
  // strip 0's opening segment (OldJpegLeadBytes). What a decode of that
  // stream reads up to its last scan's data (TJpegReadWalk) vouches for the
  // page, each byte of the file once however many strips read it.
  const int64_t streamSize = stream.Size();
  const size_t listed = std::min(v.StripOffsets.size(), v.StripByteCounts.size());
  const int64_t rows = v.RowsPerStrip > 0 ? v.RowsPerStrip : v.ImageLength;
  std::vector<int64_t> starts(listed);
  for (size_t i = 0; i < listed; ++i) starts[i] = base + v.StripOffsets[i];
  // Each strip's bytes in the stream; a page of a million strips keeps few arrays of them.
  std::vector<int64_t> bytes = tiffpage::NextStarts(starts, streamSize);
  const size_t strips = size_t(std::min<int64_t>(int64_t(listed), (v.ImageLength + rows - 1) / rows));
  for (size_t i = 0; i < strips; ++i)
    bytes[i] =
        InStream(starts[i], std::min<int64_t>(std::max(0, v.StripByteCounts[i]), bytes[i] - starts[i]), streamSize)
            .second;
  const std::pair<int64_t, int64_t> interchange =
      v.JPEGInterchangeFormat > 0
          ? InStream(base + v.JPEGInterchangeFormat, std::max(0, v.JPEGInterchangeFormatLength), streamSize)
          : std::pair<int64_t, int64_t>{0, 0};
  const std::pair<int64_t, int64_t> lead =
      strips > 0 ? std::pair<int64_t, int64_t>{starts[0], tiffpage::OldJpegLeadBytes(stream, starts[0], bytes[0])}
                 : std::pair<int64_t, int64_t>{0, 0};

  // The pieces strips share are walked once; what follows them starts from there.
  TPieceWindow window(stream, stop);
  enum TEntry : uint8_t { kAlone, kBehindInterchange, kBehindLead };
  TJpegReadWalk entries[3];
  window.Walk(entries[kBehindInterchange], interchange.first, interchange.second,
              interchange.first + interchange.second);
  entries[kBehindLead] = entries[kBehindInterchange];
  window.Walk(entries[kBehindLead], lead.first, lead.second, lead.first + lead.second);
  if (window.Stopped()) return {};
  const int64_t entryBytes[3] = {0, interchange.second, interchange.second + lead.second};

  // The strips in the order of their bytes in the file, so that the window
  // only moves on. Strips at one start differ only in length: from each
  // entry their bytes are walked once, the shorter ones' outcomes read off
  // on the way to the longest.
  std::vector<uint32_t> order(strips);
  for (size_t i = 0; i < strips; ++i) order[i] = uint32_t(i);
  const auto byStart = [&](uint32_t a, uint32_t b) { return starts[a] < starts[b]; };
  if (!std::is_sorted(order.begin(), order.end(), byStart)) std::stable_sort(order.begin(), order.end(), byStart);
  // Where the run of touching pieces that each strip's piece is in ends.
  std::vector<int64_t> runEnd(strips);
  for (size_t k = strips; k-- > 0;) {
    const int64_t end = starts[order[k]] + bytes[order[k]];
    runEnd[k] = k + 1 < strips && starts[order[k + 1]] <= end ? std::max(end, runEnd[k + 1]) : end;
  }
  // What the strips' decodes read: each strip's own bytes as it goes, and
  // the shared pieces as far as the furthest decode behind them (below).
  // Strips at different starts read different bytes: once theirs can fill
  // the page, the rest could only add to them.
  std::vector<std::pair<int64_t, int64_t>> ranges(2);
  int64_t shared[3] = {}, apart = 0;
  const auto fills = [&](int64_t data) {
    return win::ImagePixelsAllowed(v.ImageWidth, v.ImageLength,
                                   win::SaturatingProduct(data, tiffpage::RateOf(6).pixelsPerByte));
  };
  for (size_t k = 0; k < strips;) {
    if (stop.load()) return {};
    const int64_t at = starts[order[k]];
    size_t end = k;
    int64_t longest = 0, reach = 0;
    for (; end < strips && starts[order[end]] == at; ++end) {
      longest = std::max(longest, bytes[order[end]]);
      reach = std::max(reach, runEnd[end]);
    }
    const bool imageStart = longest >= 2 && window.ImageStart(at, reach);
    const auto entryOf = [&](uint32_t i) {
      return imageStart && bytes[i] >= 2 ? kAlone : i > 0 && lead.second > 0 ? kBehindLead : kBehindInterchange;
    };
    if (end - k > 1)
      std::sort(order.begin() + std::ptrdiff_t(k), order.begin() + std::ptrdiff_t(end), [&](uint32_t a, uint32_t b) {
        return std::make_pair(entryOf(a), bytes[a]) < std::make_pair(entryOf(b), bytes[b]);
      });
    int64_t most = 0;
    for (size_t j = k; j < end;) {
      const TEntry from = entryOf(order[j]);
      TJpegReadWalk walk = entries[from];
      int64_t walked = 0;
      for (; j < end && entryOf(order[j]) == from; ++j) {
        const uint32_t i = order[j];
        window.Walk(walk, at + walked, bytes[i] - walked, reach);
        walked = bytes[i];
        if (!walk.Draws()) continue;
        shared[from] = std::max(shared[from], walk.Counted());
        if (const int64_t own = std::min(walk.Counted() - entryBytes[from], bytes[i]); own > 0) {
          ranges.emplace_back(at, own);
          most = std::max(most, own);
        }
      }
    }
    if (window.Stopped()) return {};
    if (fills(apart += most)) return {};
    k = end;
  }
  // Ahead of the strips' ranges, where the file mostly has them.
  ranges[0] = {interchange.first,
               std::min(interchange.second, std::max(shared[kBehindInterchange], shared[kBehindLead]))};
  ranges[1] = {lead.first, std::clamp<int64_t>(shared[kBehindLead] - interchange.second, 0, lead.second)};
  const int64_t dataBytes = win::DistinctBytes(ranges);
  return fills(dataBytes) ? std::string() : ClaimRefusal(v, dataBytes);
}
