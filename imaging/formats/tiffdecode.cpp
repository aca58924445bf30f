// Strip and tile decoding of a TIFF page (TIFF 6.0, sections 3-9 and 15-22).
// The sample layouts that turn its decoded rows into pixels are in
// tiffsamples.cpp.
//
// Every block (strip or tile) is read into memory and decoded row by row,
// except a large Deflate strip of a stream not in memory, which is read in
// pieces as it is inflated. Nothing reads outside the block. A block whose
// data do not decode whole (damaged, failing their data check, ending before
// its rows, JPEG data decoded only with warnings) fails the load with its
// reason, as does a page whose lists hold fewer blocks than its grid. The
// gate in front of the page (TIFFCheckPageData, tiffgate.cpp) guarantees that every block
// lies inside the stream and that the page's size is one its data can fill.

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/iegeometry.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/iezlib.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffinflate.h"
#include "imaging/formats/tiffpage.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegtables.h"
#include "imaging/metadata/iemarkers.h"
#include "platform/gdi/imagegate.h"

namespace {

using tiffinflate::kInflateBandBytes;
using tiffinflate::kReadPieceBytes;
using tiffinflate::ReadAt;
using tiffinflate::TBlockSource;
using tiffpage::ConvertRow;
using tiffpage::DecodedRowBytes;
using tiffpage::GridBlocks;
using tiffpage::IsFax;
using tiffpage::IsGrey;
using tiffpage::kMaxRowBytes;
using tiffpage::NextStarts;
using tiffpage::PickLayout;
using tiffpage::PutBGR;
using tiffpage::Rate;
using tiffpage::RateOf;
using tiffpage::TLayout;
using tiffpage::TPage;
using tiffpage::UnreadCompressionName;

constexpr int32_t kMaxPlanes = 10;
// A tile may be larger than the image it belongs to (a small picture in one
// 256 x 256 tile), but not without bound: its rows are decoded whole.
constexpr int64_t kMinTileBytesAllowance = int64_t(1) << 26;
bool IsDeflate(uint16_t compression) { return compression == 8 || compression == 32946; }

std::vector<uint8_t> ReadBlock(TStream& stream, int64_t pos, int64_t count) {
  const int64_t size = stream.Size();
  if (pos < 0 || pos >= size || count <= 0) return {};
  std::vector<uint8_t> block(size_t(std::min(count, size - pos)));
  block.resize(size_t(ReadAt(stream, pos, block.data(), int64_t(block.size()))));
  return block;
}

// A block that does not decode whole fails the page, naming the block; with
// the kind its JPEG data were refused as, where they were.
void BlockDamaged(TPage& p, const std::string& why, const TIEFailure& kind = {}) {
  p.progress.Abort(kind, "TIFF: " + p.blockName + ": " + why);
}

std::string BlockName(const char* kind, int64_t index, int64_t count) {
  return std::string(kind) + " " + std::to_string(index + 1) + " of " + std::to_string(count);
}

const uint8_t* MemoryOf(TStream& stream) {
  if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream); memory && memory->Memory())
    return static_cast<const uint8_t*>(memory->Memory());
  return nullptr;
}

// A block read from a stream not in memory comes with at least this many
// bytes from its start: small blocks stored one after another, or naming
// the same bytes, take one read between them instead of one each, with the
// seeks and size queries around it (a page of 65,536 tiles of 16 x 16 spent
// more on those than on decoding).
constexpr int64_t kBlockReadAhead = int64_t(1) << 15;

// The bytes of a block: where they lie when the stream is in memory,
// otherwise read into the page's buffer, or still there from an earlier
// read. Null when the block lies outside.
const uint8_t* BlockBytes(TPage& p, int64_t pos, int64_t& count) {
  // The stream does not change while the page is read.
  if (p.streamSize < 0) p.streamSize = p.stream.Size();
  const int64_t size = p.streamSize;
  if (pos < 0 || pos >= size || count <= 0) {
    count = 0;
    return nullptr;
  }
  count = std::min(count, size - pos);
  if (const uint8_t* memory = MemoryOf(p.stream)) return memory + pos;
  if (pos >= p.heldAt && pos - p.heldAt + count <= p.held) return p.block.data() + (pos - p.heldAt);
  // A stream that buffers its reads is asked for the block alone, so that
  // its source still sees only its whole buffers.
  const bool buffered = dynamic_cast<TIEBufferedReadStream*>(&p.stream) != nullptr;
  const int64_t want = buffered ? count : std::min(std::max(count, kBlockReadAhead), size - pos);
  if (p.block.size() < size_t(want)) p.block.resize(size_t(want));
  p.heldAt = pos;
  p.held = 0;
  p.stream.Seek(pos, soBeginning);
  while (p.held < want) {
    const int32_t got = p.stream.Read(p.block.data() + p.held, int32_t(std::min<int64_t>(want - p.held, 1 << 30)));
    if (got <= 0) break;
    p.held += got;
  }
  count = std::min(count, p.held);
  return p.block.data();
}

// Where block index's bytes end in the stream (TPageBlocks).
int64_t BlockEnd(const TPage& p, int64_t index) {
  const int64_t i = index - p.blocks.first;
  return i >= 0 && i < int64_t(p.blocks.end.size()) ? p.blocks.end[size_t(i)] : 0;
}

// Bytes of one stored row of width pixels (one plane's with planar data).
int64_t SourceRowBytes(const TPage& p, int64_t width, bool plane) {
  const TTIFFVars& v = p.v;
  if (p.ycbcr21 && !plane) return (width + 1) / 2 * 4;
  const int64_t samples = plane ? 1 : v.SamplesPerPixel;
  return (samples * width * v.BitsPerSample + 7) / 8;
}

TIEPixelFormat ChoosePixelFormat(const TTIFFVars& v, bool native) {
  const int32_t b = v.BitsPerSample, s = v.SamplesPerPixel, ph = v.Photometric;
  if (b == 1 && s == 1 && ph != 3) return ie1g;
  if (!native) return ie24RGB;
  if (b == 8 && s == 1 && ph == 3) return ie8p;
  if (b == 8 && s == 1 && IsGrey(uint16_t(ph))) return ie8g;
  if ((b == 16 || b == 12) && s == 1 && IsGrey(uint16_t(ph))) return ie16g;
  if (b == 8 && s > 3 && ph == 5) return ieCMYK;
  if (b == 16 && s == 4 && ph == 5) return ieCMYK;
  if (b == 16 && s == 3 && ph == 2) return ieRGB48;
  return ie24RGB;
}

bool WantsMask(const TTIFFVars& v) {
  const int32_t s = v.SamplesPerPixel;
  return (s == 4 && v.ExtraSample0 == 2) || (s >= 4 && v.ExtraSamplesCount >= 1) || (s == 2 && v.BitsPerSample == 8) ||
         (s >= 2 && v.ExtraSamplesCount >= 1 && v.ExtraSamples[0] == 1) || (s == 4 && v.Photometric == 2);
}

// ---- rows ----------------------------------------------------------------------------------------

// What decoding one block keeps from row to row.
struct TRowState {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;            // the source pointer (uncompressed, modified Huffman, PackBits)
  int64_t bitPos = 0;         // Group 3 and 4
  TCCITTReference reference;  // Group 3 two-dimensional and Group 4
  void* lzw = nullptr;
  TTIFFLZWDecodeProc lzwDecoder = nullptr;  // the one that holds lzw
  // Deflate: the block's rows are inflated one at a time.
  tiffinflate::TZlibRows zlib;
  std::vector<uint8_t> row;
  // Rows past what the block's bytes can give at their compression's best
  // ratio fail without being decoded.
  int64_t reachableRows = INT64_MAX;
  // Why the block does not decode whole, once a row has failed.
  std::string damage;

  TRowState() = default;
  TRowState(const TRowState&) = delete;
  TRowState& operator=(const TRowState&) = delete;
  ~TRowState() { Release(); }
  void Release() {
    if (lzw && lzwDecoder) lzwDecoder(nullptr, 0, 0, lzw, 1);
    lzw = nullptr;
    zlib.inflating = false;
  }
};

void StartBlock(TRowState& st, const uint8_t* data, int64_t size, int64_t rowBytes, int64_t width, int64_t samples,
                uint16_t compression) {
  st.Release();
  st.data = data;
  st.size = size;
  st.pos = 0;
  st.bitPos = 0;
  st.zlib.ended = false;
  st.damage.clear();
  const int64_t rate = RateOf(compression).bytesPerByte;
  st.reachableRows = rate && rowBytes > 0 ? win::SaturatingProduct(size, rate) / rowBytes + 1 : INT64_MAX;
  st.reference.Clear();
  // Room for the packed row, its samples unpacked one per byte, and a fax row.
  const size_t room = size_t(std::max({rowBytes, width * samples, (width + 7) / 8}) + 8);
  // A row buffer kept from the previous block is not cleared again: every
  // row decoder writes the bytes of its row before they are read.
  if (st.row.size() != room) st.row.assign(room, 0);
}

bool Damage(TRowState& st, std::string why) {
  st.damage = std::move(why);
  return false;
}

// What a block still owes once its rows are decoded.
bool EndBlock(TRowState& st, const TTIFFVars& v) {
  return !IsDeflate(v.Compression) || tiffinflate::EndInflate(st.zlib, st.damage);
}

// Undoes the compression of one row of rowBytes bytes (width pixels) into
// st.row, then fixes byte order, unpacks sub-byte samples and scales grey.
// False, with st.damage said, when the block's data cannot give the row
// whole (the fax codes excepted, which do not tell). Given decoded, an 8-bit
// LZW row is left where the decoder holds it, *decoded (read only, valid
// until the next row), rather than copied into st.row.
bool TIFFDecodeRow(int32_t rowIndex, TRowState& st, const TTIFFVars& v, int64_t width, int64_t rowBytes,
                   int64_t samples, const uint8_t** decoded = nullptr) {
  uint8_t* row = st.row.data();
  if (rowIndex >= st.reachableRows) return Damage(st, "the data are too short for the rows");
  const int64_t left = std::max<int64_t>(0, st.size - st.pos);
  switch (v.Compression) {
    case 1: {
      // The gate keeps byte counts inside the file, but not the rows a strip too short is read for.
      if (left < rowBytes) return Damage(st, "the rows run past the end of the file");
      std::memcpy(row, st.data + st.pos, size_t(rowBytes));
      if (v.FillOrder == 2 && v.BitsPerSample <= 8)
        for (int64_t i = 0; i < rowBytes; ++i) IEReverseBitsInByte(row[i]);
      st.pos += rowBytes;
      break;
    }
    case 2: {
      const int32_t used = left > 0 ? CCITTDecodeMH(row, st.data + st.pos, int32_t(std::min<int64_t>(left, INT32_MAX)),
                                                    v.FillOrder, int32_t(width))
                                    : 0;
      if (left <= 0) std::memset(row, 0xFF, size_t((width + 7) / 8));
      st.pos += used;
      break;
    }
    case 3:
    case 4: {
      const int32_t length = int32_t(std::min<int64_t>(st.size, INT32_MAX));
      if (v.Compression == 3 && !(v.T4Options & 1))
        st.bitPos = CCITTDecode1D(row, st.data, length, v.FillOrder, st.bitPos, int32_t(width));
      else
        st.bitPos = CCITTDecode2D(row, st.data, length, v.Compression == 3 || (v.T4Options & 4), v.FillOrder, st.bitPos,
                                  st.reference, int32_t(width));
      break;
    }
    case 5: {
      if (!v.LZWDecoder) return Damage(st, "no LZW decoder is installed");
      st.lzwDecoder = v.LZWDecoder;
      const uint8_t* out =
          v.LZWDecoder(st.data, int32_t(std::min<int64_t>(st.size, INT32_MAX)), int32_t(rowBytes), st.lzw, v.FillOrder);
      if (!out) {
        const char* why = st.lzwDecoder == &TIFFLZWDecode ? TIFFLZWFailure(st.lzw) : nullptr;
        return Damage(st, std::string("the LZW data do not decode") + (why ? std::string(": ") + why : ""));
      }
      if (decoded && v.BitsPerSample == 8) {
        // Nothing below changes 8-bit samples.
        *decoded = out;
        return true;
      }
      std::memcpy(row, out, size_t(rowBytes));
      break;
    }
    case 8:
    case 32946: {
      if (!tiffinflate::InflateRow(st.zlib, st.data, st.size, row, rowBytes, st.damage)) return false;
      break;
    }
    case 32773: {
      int64_t filled = 0;
      auto next = [&]() {
        uint8_t b = st.data[st.pos++];
        if (v.FillOrder == 2) IEReverseBitsInByte(b);
        return b;
      };
      while (filled < rowBytes && st.pos < st.size) {
        const int8_t n = int8_t(next());
        if (n >= 0) {
          for (int32_t k = 0; k <= n && st.pos < st.size; ++k) {
            const uint8_t b = next();
            if (filled < rowBytes) row[filled++] = b;
          }
        } else if (n != -128) {
          if (st.pos >= st.size) break;
          const uint8_t b = next();
          for (int32_t k = 0; k < 1 - n && filled < rowBytes; ++k) row[filled++] = b;
        }
      }
      if (filled < rowBytes) return Damage(st, "the PackBits data end before the rows do");
      break;
    }
    default: break;
  }

  if (!v.LittleEndian && v.BitsPerSample == 16)
    for (int64_t i = 0; i + 1 < rowBytes; i += 2) std::swap(row[i], row[i + 1]);

  const int32_t b = v.BitsPerSample;
  if ((b == 4 || ((b == 2 || b == 3 || b == 5 || b == 6 || b == 7) && !IsFax(v.Compression)))) {
    // Backwards, so that the packed bytes are read before they are overwritten.
    const int64_t n = width * samples;
    const uint32_t maxValue = (1u << b) - 1;
    for (int64_t i = n - 1; i >= 0; --i) {
      const int64_t bit = i * b;
      const uint32_t two =
          uint32_t(row[bit >> 3]) << 8 | (((bit >> 3) + 1) < int64_t(st.row.size()) ? row[(bit >> 3) + 1] : 0);
      row[i] = uint8_t((two >> (16 - b - (bit & 7))) & maxValue);
    }
    if (IsGrey(v.Photometric)) {
      const int32_t factor = b == 4 ? 17 : b == 2 ? 85 : b == 7 ? 2 : 1;
      if (factor != 1)
        for (int64_t i = 0; i < n; ++i) row[i] = uint8_t(row[i] * factor);
    }
  }
  return true;
}

// Each sample plus the one channels before it, the running sums held in
// registers rather than read back from the row just written.
template <int Channels>
void SumLeft8(uint8_t* row, int64_t width) {
  uint8_t sum[Channels];
  std::memcpy(sum, row, Channels);
  for (uint8_t* p = row + Channels; p < row + width * Channels; p += Channels)
    for (int c = 0; c < Channels; ++c) p[c] = sum[c] = uint8_t(sum[c] + p[c]);
}

template <int Channels>
void SumLeft16(uint8_t* row, int64_t width) {
  uint16_t sum[Channels];
  std::memcpy(sum, row, 2 * Channels);
  for (uint8_t* p = row + 2 * Channels; p < row + 2 * width * Channels; p += 2 * Channels)
    for (int c = 0; c < Channels; ++c) {
      uint16_t s;
      std::memcpy(&s, p + 2 * c, 2);
      sum[c] = uint16_t(sum[c] + s);
      std::memcpy(p + 2 * c, &sum[c], 2);
    }
}

void TIFFUndoPredictor(const TTIFFVars& v, uint8_t* row, int64_t width, bool singlePlane) {
  if (v.Predictor != 2 || !(v.Compression == 5 || IsDeflate(v.Compression))) return;
  if (width <= 1) return;
  const int32_t b = v.BitsPerSample, s = v.SamplesPerPixel;
  const int32_t channels = singlePlane ? 1 : s;
  if (b == 16) {
    if (channels == 1)
      SumLeft16<1>(row, width);
    else if (channels == 3)
      SumLeft16<3>(row, width);
    return;
  }
  if (b != 8) return;
  switch (channels) {
    case 1: SumLeft8<1>(row, width); break;
    case 2: SumLeft8<2>(row, width); break;
    case 3: SumLeft8<3>(row, width); break;
    case 4: SumLeft8<4>(row, width); break;
    case 5: SumLeft8<5>(row, width); break;
    default: {
      const int64_t n = width * channels;
      for (int64_t i = channels; i < n; ++i) row[i] = uint8_t(row[i] + row[i - channels]);
    }
  }
}

// ---- what no block writes -----------------------------------------------------------------------

// Clears pixels [x0, x1) of row y, bit by bit at the ends of a 1-bit row's run.
void ClearPixels(TPage& p, int32_t y, int64_t x0, int64_t x1) {
  auto* row = x1 > x0 ? static_cast<uint8_t*>(p.bitmap.GetScanline(y)) : nullptr;
  if (!row) return;
  const int64_t bits = IEPixelFormatInfo(p.format).BitsPerPixel;
  int64_t from = x0 * bits, to = x1 * bits;
  for (; from < to && from % 8; ++from) row[from / 8] &= uint8_t(~(0x80 >> (from % 8)));
  for (; to > from && to % 8; --to) row[(to - 1) / 8] &= uint8_t(~(0x80 >> ((to - 1) % 8)));
  if (to > from) std::memset(row + from / 8, 0, size_t((to - from) / 8));
}

// Clears what follows row y's last pixel (a partial byte of 1-bit pixels,
// the row's padding), which no conversion sets.
void ClearRowTail(TPage& p, int32_t y) {
  const int64_t bits = int64_t(p.width) * IEPixelFormatInfo(p.format).BitsPerPixel, rowLen = p.bitmap.GetRowLen();
  if (rowLen * 8 <= bits) return;
  auto* row = static_cast<uint8_t*>(p.bitmap.GetScanline(y));
  if (!row) return;
  if (bits % 8) row[bits / 8] &= uint8_t(0xFF00 >> (bits % 8));
  const int64_t used = (bits + 7) / 8;
  std::memset(row + used, 0, size_t(rowLen - used));
}

// Marks the block at (x0, y0), width x rows of the page, written whole once
// it is decoded. Blocks come in the grid's order, so that what no block
// wrote stays one region below and right of them; a row the block ends at
// the page's right edge has its tail cleared.
void NoteBlockWritten(TPage& p, int64_t x0, int64_t y0, int64_t width, int64_t rows) {
  if (!p.trackBlocks || y0 != p.rowsWritten || x0 != p.columnsWritten) return;
  if (x0 + width < p.width) {
    p.columnsWritten = int32_t(x0 + width);
    return;
  }
  const int64_t bottom = std::min<int64_t>(y0 + rows, p.height);
  for (int64_t y = y0; y < bottom; ++y) ClearRowTail(p, int32_t(y));
  p.rowsWritten = int32_t(bottom);
  p.columnsWritten = 0;
}

// Makes the alpha mask opaque down to row y1, before the blocks over its
// rows are decoded, which set alpha only where their samples hold it: a
// page refused at its first blocks touches next to none of the mask.
void OpaqueMaskRows(TPage& p, int64_t y1) {
  if (!p.mask) return;
  for (const int64_t end = std::min<int64_t>(y1, p.height); p.maskRows < end; ++p.maskRows)
    if (uint8_t* row = p.mask->GetScanline(p.maskRows)) std::memset(row, 255, size_t(p.mask->RowLen()));
}

// ---- JPEG blocks ---------------------------------------------------------------------------------

// Whether PlacePicture writes a picture of pixels `from` into a page of pixels `to`.
bool Placeable(TIEPixelFormat from, TIEPixelFormat to) {
  if (from == to) return to == ie24RGB || to == ie8g || to == ieCMYK;
  return (to == ie24RGB && (from == ie8g || from == ieCMYK)) || (to == ie8g && from == ie24RGB);
}

// Clears what a picture of w x h placed at the corner of the block at (x0,
// y0), width x rows, leaves of it.
void ClearUncovered(TPage& p, int32_t x0, int32_t y0, int32_t width, int32_t rows, int32_t w, int32_t h) {
  const int64_t right = std::min<int64_t>(int64_t(x0) + width, p.width);
  const int64_t bottom = std::min<int64_t>(int64_t(y0) + rows, p.height);
  if (int64_t(x0) + w >= right && int64_t(y0) + h >= bottom) return;
  for (int64_t y = y0; y < bottom; ++y)
    ClearPixels(p, int32_t(y), y - y0 < h ? std::min<int64_t>(int64_t(x0) + std::max(w, 0), right) : x0, right);
}

// Copies a decoded JPEG picture into the page at (x0, y0), clipped, across
// the pixel formats the two may have.
void PlacePicture(TPage& p, TIEBitmap& picture, int32_t x0, int32_t y0, int32_t maxW, int32_t maxH) {
  const int32_t w = std::min({picture.GetWidth(), maxW, p.width - x0});
  const int32_t h = std::min({picture.GetHeight(), maxH, p.height - y0});
  const TIEPixelFormat from = picture.GetPixelFormat();
  // The same format: whole rows at once (a page of small tiles places
  // thousands of pictures).
  const int32_t same = from != p.format ? 0 : from == ie24RGB ? 3 : from == ie8g ? 1 : from == ieCMYK ? 4 : 0;
  for (int32_t r = 0; r < h; ++r) {
    auto* d = static_cast<uint8_t*>(p.bitmap.GetScanline(y0 + r));
    const auto* s = static_cast<const uint8_t*>(picture.GetScanline(r));
    if (!d || !s) continue;
    if (same > 0 && w > 0) {
      std::memcpy(d + size_t(same) * size_t(x0), s, size_t(same) * size_t(w));
      continue;
    }
    for (int32_t x = 0; x < w; ++x) {
      const int32_t at = x0 + x;
      if (from == p.format && p.format == ie24RGB) {
        std::memcpy(d + 3 * at, s + 3 * x, 3);
      } else if (from == p.format && p.format == ie8g) {
        d[at] = s[x];
      } else if (from == p.format && p.format == ieCMYK) {
        std::memcpy(d + 4 * at, s + 4 * x, 4);
      } else if (p.format == ie24RGB && from == ie8g) {
        PutBGR(d, at, s[x], s[x], s[x]);
      } else if (p.format == ie24RGB && from == ieCMYK) {
        uint8_t cmyk[4];
        std::memcpy(cmyk, s + 4 * x, 4);
        IEConvertColorRowProc(cmyk, iecrCMYK, d + 3 * at, iecrBGR, 1, p.io);
      } else if (p.format == ie8g && from == ie24RGB) {
        d[at] = s[3 * x + 1];
      }
    }
  }
}

// Whether the stream carries Adobe's APP14 segment. Adobe's writers store CMYK
// inks inverted (255 for no ink), as the JPEG reader and ieCMYK hold them;
// without the segment the samples are the page's plain inks (0 for none).
bool HasAdobeSegment(const TIEMarkerList& markers) {
  for (int32_t i = 0; i < markers.GetCount(); ++i)
    if (markers.GetMarkerType(i) == 0xEE && markers.GetMarkerLength(i) >= 5 &&
        std::memcmp(markers.GetMarkerData(i), "Adobe", 5) == 0)
      return true;
  return false;
}

// Plain inks into the stored (inverted) form of ieCMYK.
void InvertInks(TIEBitmap& picture) {
  const size_t bytes = size_t(picture.GetWidth()) * 4;
  for (int32_t y = 0; y < picture.GetHeight(); ++y)
    if (auto* row = static_cast<uint8_t*>(picture.GetScanline(y)))
      for (size_t i = 0; i < bytes; ++i) row[i] = uint8_t(~row[i]);
}

// A picture of L*, a*, b* bytes as stored (StoredComponents) into the page
// at (x0, y0), clipped, through the row conversion of 8-bit Lab samples.
// Data that were not three components (damaged before the frame header
// LabJpegRefusal reads) fail the page instead.
void PlaceLabPicture(TPage& p, TIEBitmap& picture, const TIOParamsVals& params, int32_t x0, int32_t y0, int32_t maxW,
                     int32_t maxH) {
  if (params.SamplesPerPixel != 3 || picture.GetPixelFormat() != ie24RGB) {
    p.progress.Abort("TIFF: " + p.blockName + ": the JPEG data are not the 3 samples of a CIELab page");
    return;
  }
  const int32_t w = std::min({picture.GetWidth(), maxW, p.width - x0});
  const int32_t h = std::min({picture.GetHeight(), maxH, p.height - y0});
  for (int32_t r = 0; r < h && w > 0; ++r) {
    auto* d = static_cast<uint8_t*>(p.bitmap.GetScanline(y0 + r));
    auto* s = static_cast<uint8_t*>(picture.GetScanline(r));
    if (d && s) IEConvertColorRowProc(s, iecrCIELab, d + 3 * int64_t(x0), iecrBGR, w, p.io);
  }
}

// Why the JPEG data of a CIELab block cannot be its samples, read from the
// frame header: libtiff takes a CIELab page's JPEG data as its three samples
// whole, and refuses subsampled ones. Empty when they can, or when no frame
// header comes before the first scan (the decoder then judges the data).
std::string LabJpegRefusal(const uint8_t* data, int64_t size) {
  int64_t at = 2;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return {};
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return {};
    const uint8_t code = data[at + 1];
    if (code == 0xFF) {
      ++at;
      continue;
    }
    if (code == 0xDA || code == 0xD9) return {};
    if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) {
      at += 2;
      continue;
    }
    const int64_t length = int64_t(data[at + 2]) << 8 | data[at + 3];
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame && length >= 8 && at + 2 + length <= size) {
      const uint8_t* f = data + at + 4;
      const int32_t components = f[5];
      if (components != 3)
        return "the JPEG data hold " + std::to_string(components) + " component(s) for the 3 samples of a CIELab page";
      if (length < 8 + 3 * components) return {};
      std::string factors;
      bool whole = true;
      for (int32_t c = 0; c < components; ++c) {
        const int32_t h = f[7 + 3 * c] >> 4, v = f[7 + 3 * c] & 15;
        whole = whole && h == 1 && v == 1;
        factors += (c ? ", " : "") + std::to_string(h) + " x " + std::to_string(v);
      }
      return whole ? std::string() : "the JPEG data of a CIELab page are subsampled (" + factors + ")";
    }
    at += 2 + length;
  }
  return {};
}

// Fails the page where the block's JPEG data cannot be a CIELab page's samples.
bool LabJpegRefused(TPage& p, const uint8_t* block, int64_t size) {
  const std::string why = LabJpegRefusal(block, size);
  if (!why.empty()) BlockDamaged(p, why, {iefSampleLayout, {}});
  return !why.empty();
}

// A JPEG refusal's words after "TIFF: ": data refused for their work say so
// in the JPEG reader's words after what holds them, as the other formats
// that carry JPEG data put it; damage says damaged, with the reader's reason.
std::string JpegRefusal(const TIENestedJpeg& jp, const std::string& holder, const std::string& damaged) {
  if (jp.Failure.Kind == iefWork && !jp.Reason.empty()) return holder + ": " + jp.Reason;
  return damaged + jp.Because();
}

}  // namespace

// What a page's JPEG blocks share: one decompressor for all of them, which a
// page of thousands of small tiles would otherwise make and destroy for
// each, the picture each is decoded into, and the page's tables. Every
// block reads the tables before its own data: read once here, they come to
// the few bytes of the tables they define, however many segments the page
// stores (megabytes of comments or of tables defined again cost each block
// their reading). Tables that can only be read as they are (JpegCompactTables)
// are read so by every block, and count as bytes named again from the
// second block on.
struct tiffpage::TJpegBlocks {
  TJpegStreamDecoder decoder;
  TIEBitmap picture;
  std::vector<uint8_t> compactTables;
  std::unique_ptr<TIEMemStream> tables;
  int64_t tablesReadAgain = 0;
};

namespace {

// Refuses the page where the block reads bytes earlier blocks named again
// more often than the blocks' pixels allow (TJpegRereads).
bool JpegReadAgainAllowed(TPage& p, std::initializer_list<std::pair<int64_t, int64_t>> ranges, int64_t sampleBytes) {
  if (p.jpegRereads.Name(ranges, sampleBytes)) return true;
  p.progress.Abort({iefRereads, {}}, "TIFF: " + p.blockName +
                                         ": the page's JPEG blocks read the same bytes again more often than their "
                                         "pixels allow");
  return false;
}

// One JPEG strip or tile (Compression 7) at (x0, y0), width x rows.
void DecodeJpegBlock(TPage& p, const uint8_t* block, int64_t size, int32_t x0, int32_t y0, int32_t width, int32_t rows,
                     bool single) {
  const TTIFFVars& v = p.v;
  // CIELab samples come as they are stored, not taken for YCbCr.
  const bool lab = v.Photometric == 8;
  if (lab && LabJpegRefused(p, block, size)) return;
  const bool tiled = v.TileWidth > 0 && v.TileLength > 0 && !v.TileOffsets.empty();
  const int32_t blockRows = tiled ? v.TileLength : std::min(v.RowsPerStrip > 0 ? v.RowsPerStrip : p.height, p.height);
  if (!p.jpeg) {
    p.jpeg = std::make_unique<tiffpage::TJpegBlocks>();
    if (const int64_t n = int64_t(v.JPEGTables.size()); n > 0) {
      std::vector<uint8_t>& compact = p.jpeg->compactTables;
      if (JpegCompactTables(v.JPEGTables.data(), n, compact)) {
        p.jpeg->tables = std::make_unique<TIEMemStream>(compact.data(), int64_t(compact.size()));
      } else {
        p.jpeg->tables = std::make_unique<TIEMemStream>(v.JPEGTables.data(), n);
        p.jpeg->tablesReadAgain = n;
      }
    }
  }
  // Tables read as they are count as bytes before the file's start, where
  // no block's data lie: the first block names them, every later one again.
  const int64_t tables = p.jpeg->tablesReadAgain;
  const bool namedBefore = p.jpegRereads.NamedBefore(p.blockAt, size);
  if (!JpegReadAgainAllowed(p, {{p.blockAt, size}, {-tables, tables}},
                            win::SaturatingProduct(SourceRowBytes(p, tiled ? v.TileWidth : p.width, false), blockRows)))
    return;
  TIEMemStream data(block, size);
  TIEMemStream* tablesStream = p.jpeg->tables.get();
  if (tablesStream) tablesStream->SetPosition(0);
  // A record of its own, so that the page's parameters keep the TIFF's values.
  TIOParamsVals params;
  TJpegReadOptions options;
  options.TablesStream = tablesStream;
  options.LoadMetadata = false;
  options.ReadICC = false;
  options.ApplyICC = false;
  // CMYK samples come as they are stored, so that their inks can be read the way the stream says.
  options.NativePixelFormat = p.format == ie8g || p.format == ieCMYK || v.Photometric == 5;
  // Abbreviated RGB data carries no marker that says so: it is stored without the colour transform.
  options.StoredRGB = tablesStream && v.Photometric == 2;
  options.StoredComponents = lab;
  options.Purse = &p.jpegPurse;
  options.Place.Add(0, size, p.blockAt);
  options.Place.NamedBefore = namedBefore;
  TIEBitmap& picture = p.jpeg->picture;
  TIENestedJpeg jp(p.progress, single);
  try {
    p.jpeg->decoder.Read(data, picture, params, jp.Record, options);
  } catch (const EIEJpegException& e) {
    // A strip left blank would pass for part of a sound picture.
    BlockDamaged(p, "the JPEG data do not decode (" + e.Message() + ")");
    return;
  }
  if (jp.Failed.load()) {
    p.progress.Abort(jp.Failure,
                     "TIFF: " + JpegRefusal(jp, p.blockName, p.blockName + ": the JPEG data do not decode"));
    return;
  }
  // The JPEG reader decodes on past damage with a warning, making up what it
  // could not read: grey or green blocks that would pass for the picture.
  // Warnings known to make nothing up (bytes skipped before a marker) leave
  // the block as libtiff and Pillow show it; every other one fails it.
  if (params.JpegDamageWarningCount > 0) {
    BlockDamaged(p, "the JPEG data decode only with warnings of damage, the first: " + params.JpegFirstDamageText);
    return;
  }
  if (p.io) JpegAddWarnings(*p.io, params);
  // Of a picture smaller than its block, or of samples the page's pixels do
  // not take, the rest of the block reads as nothing.
  if (p.trackBlocks) {
    const bool placed = lab || Placeable(picture.GetPixelFormat(), p.format);
    ClearUncovered(p, x0, y0, width, rows, placed ? picture.GetWidth() : 0, placed ? picture.GetHeight() : 0);
  }
  if (lab) return PlaceLabPicture(p, picture, params, x0, y0, width, rows);
  if (picture.GetPixelFormat() == ieCMYK && !HasAdobeSegment(params.JpegMarkers)) InvertInks(picture);
  PlacePicture(p, picture, x0, y0, width, rows);
}

// ---- blocks --------------------------------------------------------------------------------------

// Per-block progress for JPEG pages, which do not count rows.
struct TBlockProgress {
  int32_t last = -1;
  void Step(TIECodecProgress& progress) {
    ++progress.Value;
    const int32_t percent = int32_t(std::trunc(progress.Value * progress.PerBlock));
    if (progress.OnProgress && percent != last) {
      last = percent;
      progress.OnProgress(progress.Sender, percent);
    }
  }
};

// Marks row y written when it is the next one the page expects, clearing the
// bytes past its last whole pixel (a partial byte of 1-bit pixels, the row's
// padding), which the conversion does not set.
void NoteRowWritten(TPage& p, int32_t y, uint8_t* target) {
  if (!p.trackRows || y != p.rowsWritten) return;
  const int64_t rowLen = p.bitmap.GetRowLen();
  const int64_t usedBytes = int64_t(p.width) * IEPixelFormatInfo(p.format).BitsPerPixel / 8;
  if (target && rowLen > usedBytes) std::memset(target + usedBytes, 0, size_t(rowLen - usedBytes));
  ++p.rowsWritten;
}

void SumRgbIntoBGR(const uint8_t* s, uint8_t* target, int32_t width) {
  uint8_t r = 0, g = 0, b = 0;
  for (int32_t x = 0; x < width; ++x, s += 3, target += 3) {
    r = uint8_t(r + s[0]);
    g = uint8_t(g + s[1]);
    b = uint8_t(b + s[2]);
    target[0] = b;
    target[1] = g;
    target[2] = r;
  }
}

// A deflate block is inflated a band of rows at a time when it is larger
// than a band and needs no byte swap or unpacking after the inflate.
bool Banded(const TPage& p, int32_t rows, int64_t rowBytes) {
  const TTIFFVars& v = p.v;
  return IsDeflate(v.Compression) && (v.BitsPerSample == 8 || (v.BitsPerSample == 16 && v.LittleEndian)) &&
         rowBytes * rows > kInflateBandBytes;
}

enum class TInflated : uint8_t { NotTaken, Done };

// A deflate block of 8-bit or little-endian 16-bit samples, which need no
// byte swap or unpacking after the inflate. Up to a band of rows
// (kInflateBandBytes) it is inflated whole by libdeflate: into the bitmap's
// own rows when they hold the stored rows as they are (8-bit RGB, rows
// without padding, one block of memory), else into a scratch buffer kept by
// the thread. A larger block is inflated a band of rows at a time by ISA-L's
// streaming inflate, as quick as libdeflate's whole-buffer call, its bytes
// taken from source piece by piece, so that the caller's flag is seen
// between rows rather than after the whole block; damage there fails the
// page at once. The rows are converted and their progress reported;
// reported tells how many. NotTaken when the block is none of these, or when
// libdeflate does not give exactly its rows (damaged, cut, short, or more
// data than the rows): zlib's streaming inflate then decodes it again and
// judges it.
TInflated InflateBlock(TPage& p, int32_t firstRow, int32_t rows, int32_t width, int32_t visible, int32_t x0,
                       TBlockSource& source, bool summedRgb, int32_t& reported) {
  const TTIFFVars& v = p.v;
  const int32_t shown = std::min(rows, p.height - firstRow);
  if (shown <= 0 || source.size <= 0 || source.size > UINT32_MAX) return TInflated::NotTaken;
  if (v.BitsPerSample != 8 && !(v.BitsPerSample == 16 && v.LittleEndian)) return TInflated::NotTaken;
  const int64_t rowBytes = SourceRowBytes(p, width, false);
  auto convert = [&](uint8_t* stored, int32_t y, bool inOrder) {
    auto* target = static_cast<uint8_t*>(p.bitmap.GetScanline(y));
    if (inOrder) NoteRowWritten(p, y, target);
    if (summedRgb && target) {
      SumRgbIntoBGR(stored, target, width);
    } else {
      TIFFUndoPredictor(v, stored, width, false);
      ConvertRow(p, stored, y, x0, visible);
    }
  };
  thread_local std::vector<uint8_t> scratch;
  if (Banded(p, rows, rowBytes)) {
    if (!p.isal) p.isal = std::make_unique<inflate_state>();
    const std::string why =
        tiffinflate::InflateBands(*p.isal, source, rows, rowBytes, scratch, [&](uint8_t* stored, int32_t r) {
          if (r >= shown) return false;
          convert(stored, firstRow + r, true);
          ++reported;
          return p.progress.Step();
        });
    if (!why.empty()) BlockDamaged(p, why);
    return TInflated::Done;
  }
  if (source.stream) return TInflated::NotTaken;
  rows = shown;
  const int64_t total = rowBytes * rows;
  const uint8_t* data = source.data;
  const int64_t size = source.size;
  const bool rgb = p.layout == TLayout::Rgb8 && v.SamplesPerPixel == 3 && p.format == ie24RGB && x0 == 0 &&
                   visible == width && width == p.width;
  auto* top = static_cast<uint8_t*>(p.bitmap.GetScanline(firstRow));
  auto* bottom = static_cast<uint8_t*>(p.bitmap.GetScanline(firstRow + rows - 1));
  // The bitmap keeps its rows bottom up: the block's rows land in reverse order.
  const bool inPlace = rgb && top && bottom && p.bitmap.GetRowLen() == rowBytes && top - bottom == total - rowBytes;
  uint8_t* out = bottom;
  if (!inPlace) {
    if (scratch.size() < size_t(total)) scratch.resize(size_t(total));
    out = scratch.data();
  }
  if (!p.deflater) p.deflater.reset(libdeflate_alloc_decompressor());
  if (!p.deflater) return TInflated::NotTaken;
  size_t got = 0;
  const libdeflate_result result =
      libdeflate_zlib_decompress(p.deflater.get(), data, size_t(size), out, size_t(total), &got);
  // Whole data, checked, of exactly the rows; anything else zlib judges.
  if (result != LIBDEFLATE_SUCCESS || got != size_t(total)) return TInflated::NotTaken;
  // In place the rows are written out of order, whole and without padding.
  const bool nextRows = p.trackRows && p.rowsWritten == firstRow;
  if (inPlace) {
    // Row r of the block sits where row rows - 1 - r belongs: each pair is
    // swapped through one row of scratch as it is converted.
    std::vector<uint8_t> held(static_cast<size_t>(rowBytes));
    for (int32_t r = 0; r < rows / 2; ++r) {
      uint8_t* a = out + int64_t(r) * rowBytes;             // holds row r, belongs to row rows - 1 - r
      uint8_t* b = out + int64_t(rows - 1 - r) * rowBytes;  // holds row rows - 1 - r, belongs to row r
      std::memcpy(held.data(), b, size_t(rowBytes));
      std::memcpy(b, a, size_t(rowBytes));
      convert(b, firstRow + r, false);  // in place: each pixel is read before it is written
      std::memcpy(a, held.data(), size_t(rowBytes));
      convert(a, firstRow + rows - 1 - r, false);
    }
    if (rows % 2) convert(out + int64_t(rows / 2) * rowBytes, firstRow + rows / 2, false);
    if (nextRows) p.rowsWritten = firstRow + rows;
  } else {
    for (int32_t r = 0; r < rows; ++r) convert(out + int64_t(r) * rowBytes, firstRow + r, true);
  }
  for (int32_t r = 0; r < rows; ++r, ++reported)
    if (p.progress.Step()) return TInflated::Done;
  return TInflated::Done;
}

// Decodes one strip or tile into rows firstRow.. of the bitmap from column
// x0: rows of width pixels, of which visible are shown. Its bytes are data
// (size of them) in memory, or, for a block that Banded takes, read from
// streamed as it is inflated.
void TIFFDecodeBlock(TPage& p, TRowState& st, int32_t firstRow, int32_t rows, int32_t width, int32_t visible,
                     const uint8_t* data, int64_t size, int32_t x0, bool singleBlock, TBlockProgress& blocks,
                     TBlockSource* streamed = nullptr) {
  const TTIFFVars& v = p.v;
  OpaqueMaskRows(p, int64_t(firstRow) + rows);
  if (v.Compression == 7) {
    DecodeJpegBlock(p, data, size, x0, firstRow, visible, rows, singleBlock);
    if (!singleBlock) blocks.Step(p.progress);
    return;
  }
  const int64_t rowBytes = SourceRowBytes(p, width, false);
  // Differenced 8-bit RGB, the common photograph, is summed and turned into
  // BGR in one pass over the row.
  const bool summedRgb = p.layout == TLayout::Rgb8 && v.SamplesPerPixel == 3 && p.format == ie24RGB && x0 == 0 &&
                         visible == width && v.Predictor == 2 && (v.Compression == 5 || IsDeflate(v.Compression));
  // Rows a declined inflate converted and reported are decoded again, but not reported twice.
  int32_t reported = 0;
  if (IsDeflate(v.Compression)) {
    TBlockSource whole{data, size};
    if (InflateBlock(p, firstRow, rows, width, visible, x0, streamed ? *streamed : whole, summedRgb, reported) ==
        TInflated::Done)
      return;
    if (streamed) {
      BlockDamaged(p, "the block cannot be inflated as it is read");
      return;
    }
  }
  StartBlock(st, data, size, rowBytes, width, v.SamplesPerPixel, v.Compression);
  for (int32_t r = 0; r < rows; ++r) {
    const int32_t y = firstRow + r;
    // The summed row is only read, so LZW's rows need no copy.
    const uint8_t* decoded = nullptr;
    if (!TIFFDecodeRow(r, st, v, width, rowBytes, v.SamplesPerPixel, summedRgb ? &decoded : nullptr)) {
      BlockDamaged(p, st.damage);
      return;
    }
    // Rows below the page (a tile's) are decoded only to judge the block.
    if (y >= p.height) continue;
    auto* target = static_cast<uint8_t*>(p.bitmap.GetScanline(y));
    NoteRowWritten(p, y, target);
    if (summedRgb && target) {
      SumRgbIntoBGR(decoded ? decoded : st.row.data(), target, width);
    } else {
      TIFFUndoPredictor(v, st.row.data(), width, false);
      ConvertRow(p, st.row.data(), y, x0, visible);
    }
    if (r < reported ? p.progress.Aborted() : p.progress.Step()) return;
  }
  if (!EndBlock(st, v)) BlockDamaged(p, st.damage);
}

// Planar data: one block per plane, each with its own row state.
void TIFFDecodePlanarBlock(TPage& p, int32_t firstRow, int32_t rows, const std::vector<std::vector<uint8_t>>& planes) {
  const TTIFFVars& v = p.v;
  OpaqueMaskRows(p, int64_t(firstRow) + rows);
  const int32_t width = p.width;
  const int64_t rowBytes = SourceRowBytes(p, width, true);
  const size_t n = planes.size();
  std::vector<std::unique_ptr<TRowState>> states;
  for (size_t d = 0; d < n; ++d) {
    states.push_back(std::make_unique<TRowState>());
    StartBlock(*states.back(), planes[d].data(), int64_t(planes[d].size()), rowBytes, width, 1, v.Compression);
  }
  const bool rgb = v.Photometric == 2 && v.SamplesPerPixel == 3 && v.BitsPerSample == 8;
  const bool cmyk = v.Photometric == 5 && v.SamplesPerPixel > 3 && v.BitsPerSample == 8;
  // Other layouts of whole-byte samples go through the chunky row converter,
  // interleaved sample by sample.
  const size_t sampleBytes = v.BitsPerSample == 8 || v.BitsPerSample == 16 ? size_t(v.BitsPerSample / 8) : 0;
  std::vector<uint8_t> chunky(size_t(width) * std::max<size_t>(4, n * std::max<size_t>(sampleBytes, 1)));
  for (int32_t r = 0; r < rows && firstRow + r < p.height; ++r) {
    for (size_t d = 0; d < n; ++d) {
      if (!TIFFDecodeRow(r, *states[d], v, width, rowBytes, 1)) {
        BlockDamaged(p, "plane " + std::to_string(d + 1) + ": " + states[d]->damage);
        return;
      }
      // Per plane, which is what the predictor over the interleaved row amounts to.
      TIFFUndoPredictor(v, states[d]->row.data(), width, true);
    }
    auto* row = static_cast<uint8_t*>(p.bitmap.GetScanline(firstRow + r));
    if (row && rgb) {
      for (int32_t x = 0; x < width; ++x)
        PutBGR(row, x, states[0]->row[size_t(x)], states[1]->row[size_t(x)], states[2]->row[size_t(x)]);
    } else if (row && cmyk) {
      for (int32_t x = 0; x < width; ++x)
        for (size_t c = 0; c < 4; ++c) chunky[size_t(4 * x) + c] = uint8_t(~states[c]->row[size_t(x)]);
      if (p.format == ieCMYK)
        std::memcpy(row, chunky.data(), size_t(width) * 4);
      else
        IEConvertColorRowProc(chunky.data(), iecrCMYK, row, iecrBGR, width, p.io);
    } else if (row && sampleBytes > 0) {
      for (int32_t x = 0; x < width; ++x)
        for (size_t d = 0; d < n; ++d)
          std::memcpy(&chunky[(size_t(x) * n + d) * sampleBytes], &states[d]->row[size_t(x) * sampleBytes],
                      sampleBytes);
      ConvertRow(p, chunky.data(), firstRow + r, 0, width);
    }
    if (p.progress.Step()) return;
  }
  for (size_t d = 0; d < n; ++d)
    if (!EndBlock(*states[d], v)) {
      BlockDamaged(p, "plane " + std::to_string(d + 1) + ": " + states[d]->damage);
      return;
    }
}

void TIFFReadStrips(TPage& p) {
  TTIFFVars& v = p.v;
  const int64_t streamSize = p.stream.Size();
  // The lists may go on past the grid (TIFFBlockListShortfall saw to the
  // rest); the entries past it are not the page's.
  const int32_t count = int32_t(GridBlocks(v, false));
  const int32_t rps = v.RowsPerStrip > 0 ? v.RowsPerStrip : p.height;
  p.progress.Begin(p.height);
  p.progress.PerBlock = 100.0 / count;
  TBlockProgress blocks;

  if (v.PlanarConfig == 1) {
    TRowState st;
    const int64_t rowBytes = SourceRowBytes(p, p.width, false);
    const bool inMemory = MemoryOf(p.stream) != nullptr;
    for (int32_t i = 0; i < count; ++i) {
      const int64_t y = int64_t(i) * rps;
      if (y >= p.height) break;
      p.blockName = BlockName("strip", i, count);
      const int32_t rows = int32_t(std::min<int64_t>(rps, p.height - y));
      const int64_t offset = p.blockAt = p.base + v.StripOffsets[size_t(i)];
      int64_t bytes = v.Compression == 1 ? rps * rowBytes : BlockEnd(p, i) - offset;
      if (!inMemory && Banded(p, rows, rowBytes) && offset >= 0 && offset < streamSize) {
        // Read as it is inflated: neither a copy of the strip nor a wait for all of it.
        if (!p.piece) p.piece = std::make_unique_for_overwrite<uint8_t[]>(size_t(kReadPieceBytes));
        TBlockSource streamed{nullptr, std::min(bytes, streamSize - offset), &p.stream, offset, p.piece.get()};
        TIFFDecodeBlock(p, st, int32_t(y), rows, p.width, p.width, nullptr, 0, 0, count == 1, blocks, &streamed);
        if (p.progress.Aborted()) return;
        continue;
      }
      if (v.Compression == 1 && rps == p.height && v.BitsPerSample >= 8 && !p.ycbcr21) {
        // One strip of the whole image: a row at a time, no buffer of the image's size.
        for (int32_t r = 0; r < rows; ++r) {
          int64_t got = rowBytes;
          const uint8_t* one = BlockBytes(p, offset + r * rowBytes, got);
          TIFFDecodeBlock(p, st, int32_t(y) + r, 1, p.width, p.width, one, got, 0, count == 1, blocks);
          if (p.progress.Aborted()) return;
        }
        continue;
      }
      const uint8_t* block = BlockBytes(p, offset, bytes);
      TIFFDecodeBlock(p, st, int32_t(y), rows, p.width, p.width, block, bytes, 0, count == 1, blocks);
      if (p.progress.Aborted()) return;
      // JPEG strips, which do not write row by row.
      NoteBlockWritten(p, 0, y, p.width, rows);
    }
  } else if (v.PlanarConfig == 2) {
    const int32_t planes = v.SamplesPerPixel;
    if (planes > kMaxPlanes) {
      p.progress.Abort({iefSampleLayout, {}}, "TIFF: the page has more separate planes than this reader takes");
      return;
    }
    // Each plane's strips start where the grid, not the list's length, says.
    const int32_t perPlane = count / planes;
    for (int32_t k = 0; k < perPlane; ++k) {
      const int64_t y = int64_t(k) * rps;
      if (y >= p.height) break;
      p.blockName = BlockName("strip", k, perPlane);
      std::vector<std::vector<uint8_t>> planeData(static_cast<size_t>(planes));
      for (int32_t d = 0; d < planes; ++d) {
        const size_t index = size_t(d) * size_t(perPlane) + size_t(k);
        if (index >= v.StripOffsets.size()) break;
        const int64_t offset = p.base + v.StripOffsets[index];
        planeData[size_t(d)] = ReadBlock(p.stream, offset, BlockEnd(p, int64_t(index)) - offset);
      }
      TIFFDecodePlanarBlock(p, int32_t(y), int32_t(std::min<int64_t>(rps, p.height - y)), planeData);
      if (p.progress.Aborted()) return;
    }
  }
}

void TIFFReadTiles(TPage& p, int32_t singleTile) {
  TTIFFVars& v = p.v;
  if (v.PlanarConfig == 2) {
    p.progress.Abort({iefPlanesInTiles, {}}, "TIFF: tiles of separate planes are not read");
    return;
  }
  if (v.PlanarConfig != 1) return;
  const int32_t tw = v.TileWidth, tl = v.TileLength;
  // A tile's decoded bytes may exceed the page's (edge tiles, one tile for a
  // small picture), but only by a bounded amount.
  const int64_t pageBytes = SourceRowBytes(p, p.width, false) * p.height;
  if (tw <= 0 || tl <= 0 || DecodedRowBytes(v, tw) > kMaxRowBytes ||
      SourceRowBytes(p, tw, false) * tl > std::max(kMinTileBytesAllowance, 4 * pageBytes)) {
    p.progress.Abort("TIFF: the tiles are larger than the page can need");
    return;
  }
  const bool useStrips = v.TileOffsets.empty();
  const std::vector<int32_t>& offsets = useStrips ? v.StripOffsets : v.TileOffsets;
  // A single tile may be any listed one; the whole page reads its grid's.
  const int32_t count = int32_t(singleTile >= 0 ? offsets.size() : GridBlocks(v, true));
  p.progress.Begin(p.height);
  p.progress.PerBlock = count > 0 ? 100.0 / count : 0;
  TBlockProgress blocks;
  const int64_t across = (int64_t(v.ImageWidth) + tw - 1) / tw;
  TRowState st;

  for (int32_t t = std::max(singleTile, 0); t < count; ++t) {
    int64_t x = 0, y = 0;
    if (singleTile < 0) {
      x = (t % across) * tw;
      y = (t / across) * tl;
      if (y >= p.height) break;
    }
    p.blockName = BlockName("tile", t, count);
    const int64_t offset = p.blockAt = p.base + offsets[size_t(t)];
    int64_t bytes = BlockEnd(p, t) - offset;
    const uint8_t* block = BlockBytes(p, offset, bytes);
    const int32_t visible = int32_t(std::min<int64_t>(tw, p.width - x));
    TIFFDecodeBlock(p, st, int32_t(y), tl, tw, visible, block, bytes, int32_t(x), count == 1 || singleTile >= 0,
                    blocks);
    if (p.progress.Aborted()) return;
    NoteBlockWritten(p, x, y, visible, tl);
    if (singleTile >= 0) return;
  }
}

// A page within every limit whose buffer could not be had.
std::string NoMemoryFor(const TTIFFVars& v, const TIEBitmap& bitmap, TIEPixelFormat format) {
  return IENoBufferText("TIFF", "page", bitmap, v.ImageWidth, v.ImageLength, format);
}

void ClearUnwrittenRows(TPage& p);

// The strips of an old-style JPEG page, each decoded from its own bytes: a
// strip that opens with a start of image is a stream of its own; any other
// continues the stream the JPEGInterchangeFormat data open, behind strip
// 0's opening segment from the second strip on (tiffpage::OldJpegLeadBytes).
// A strip counts as written over its band: what its picture leaves of it
// (narrower, shorter, a stop) is cleared, as is every band no strip reached,
// after the strips (ClearUnwrittenRows).
void DecodeOldJpegStrips(TPage& p, TJpegReadOptions& options, bool lab) {
  const TTIFFVars& v = p.v;
  const int64_t streamSize = p.stream.Size();
  const int32_t strips = int32_t(std::min(v.StripOffsets.size(), v.StripByteCounts.size()));
  const int32_t rps = v.RowsPerStrip > 0 ? v.RowsPerStrip : p.height;
  // A strip's bytes end where the next strip's start, as a new-style block's do.
  std::vector<int64_t> starts(static_cast<size_t>(strips)), bytes(static_cast<size_t>(strips));
  for (int32_t r = 0; r < strips; ++r) starts[size_t(r)] = p.base + v.StripOffsets[size_t(r)];
  const std::vector<int64_t> next = NextStarts(starts, streamSize);
  for (int32_t r = 0; r < strips; ++r) {
    const int64_t at = starts[size_t(r)];
    bytes[size_t(r)] =
        at < 0 || at >= streamSize
            ? 0
            : std::min({int64_t(std::max(0, v.StripByteCounts[size_t(r)])), next[size_t(r)] - at, streamSize - at});
  }
  const std::vector<uint8_t> lead =
      strips > 0 ? ReadBlock(p.stream, starts[0], tiffpage::OldJpegLeadBytes(p.stream, starts[0], bytes[0]))
                 : std::vector<uint8_t>();
  const std::vector<uint8_t> interchange =
      v.JPEGInterchangeFormat > 0
          ? ReadBlock(p.stream, p.base + v.JPEGInterchangeFormat, std::max(0, v.JPEGInterchangeFormatLength))
          : std::vector<uint8_t>();
  int32_t last = -1;
  std::vector<uint8_t> data;
  for (int32_t r = 0; r < strips; ++r) {
    const int64_t y = int64_t(r) * rps;
    if (y >= p.height) break;
    const int32_t rows = int32_t(std::min<int64_t>(rps, p.height - y));
    const int64_t at = starts[size_t(r)];
    const std::vector<uint8_t> strip = ReadBlock(p.stream, at, bytes[size_t(r)]);
    const bool alone = strip.size() >= 2 && strip[0] == 0xFF && strip[1] == 0xD8;
    const int64_t interchangeBytes = alone ? 0 : int64_t(interchange.size());
    const int64_t leadBytes = alone || r == 0 ? 0 : int64_t(lead.size());
    data.assign(interchange.begin(), interchange.begin() + interchangeBytes);
    data.insert(data.end(), lead.begin(), lead.begin() + leadBytes);
    data.insert(data.end(), strip.begin(), strip.end());
    p.blockName = BlockName("strip", r, strips);
    // libtiff refuses subsampled CIELab data in old-style pages as in new-style ones.
    if (lab && LabJpegRefused(p, data.data(), int64_t(data.size()))) return;
    options.Place = {};
    options.Place.NamedBefore = p.jpegRereads.NamedBefore(at, int64_t(strip.size()));
    if (!JpegReadAgainAllowed(
            p,
            {{p.base + v.JPEGInterchangeFormat, interchangeBytes}, {starts[0], leadBytes}, {at, int64_t(strip.size())}},
            win::SaturatingProduct(int64_t(p.width) * 3, rps)))
      return;
    // Each strip repeats the interchange data and the lead: the page pays for their bytes once.
    options.Purse = &p.jpegPurse;
    options.Place.Add(0, interchangeBytes, p.base + v.JPEGInterchangeFormat);
    options.Place.Add(interchangeBytes, leadBytes, starts[0]);
    options.Place.Add(int64_t(data.size() - strip.size()), int64_t(strip.size()), at);
    TIEMemStream source(data.data(), int64_t(data.size()));
    TIOParamsVals params;
    TIEBitmap picture;
    TIENestedJpeg jp(p.progress, strips == 1);
    options.MaxLines = rps;
    const int32_t got = ReadJpegStream(source, picture, params, jp.Record, options);
    // A strip that came out more than half whole is kept without complaint,
    // as is a whole picture shorter than its band (the rest of which is cleared).
    bool aborted = jp.Failed.load();
    if (aborted && (got > rps / 2 || (got > 0 && got == picture.GetHeight()))) aborted = false;
    if (aborted) {
      p.progress.Abort(jp.Failure,
                       "TIFF: " + JpegRefusal(jp, p.blockName, p.blockName + ": the JPEG data do not decode"));
      return;
    }
    if (got <= 0) return BlockDamaged(p, "the JPEG data hold no picture for the strip's rows");
    // Rows the JPEG reader made up past damage would pass for the picture, as in a new-style block.
    if (params.JpegDamageWarningCount > 0)
      return BlockDamaged(
          p, "the JPEG data decode only with warnings of damage, the first: " + params.JpegFirstDamageText);
    if (p.io) JpegAddWarnings(*p.io, params);
    // What the picture leaves of the strip's band reads as nothing.
    const bool placed = lab || Placeable(picture.GetPixelFormat(), p.format);
    ClearUncovered(p, 0, int32_t(y), p.width, rows, placed ? picture.GetWidth() : 0,
                   placed ? std::min({picture.GetHeight(), got, rows}) : 0);
    if (lab) {
      PlaceLabPicture(p, picture, params, 0, int32_t(y), p.width, std::min(rps, got));
    } else {
      PlacePicture(p, picture, 0, int32_t(y), p.width, std::min(rps, got));
    }
    if (p.progress.Aborted()) return;
    NoteBlockWritten(p, 0, y, p.width, rows);
    const int32_t percent = int32_t(int64_t(r) * 100 / strips);
    if (p.progress.OnProgress && percent != last) {
      last = percent;
      p.progress.OnProgress(p.progress.Sender, percent);
    }
    if (p.progress.Aborted()) return;
  }
}

// Old-style JPEG (Compression 6, or JPEG data named by JPEGInterchangeFormat).
void TIFFDecodeOldJPEG(TPage& p, bool isExifThumb) {
  TTIFFVars& v = p.v;
  const int64_t streamSize = p.stream.Size();
  TJpegReadOptions options;
  options.LoadMetadata = false;
  options.ReadICC = false;
  options.ApplyICC = false;
  // libtiff takes old-style JPEG data of a CIELab page as its samples, unconverted.
  const bool lab = v.Photometric == 8 && !isExifThumb;
  options.StoredComponents = lab;

  if (!v.StripByteCounts.empty()) {
    if (v.ImageWidth <= 0 || v.ImageLength <= 0 || v.StripOffsets.empty()) {
      p.progress.Abort("TIFF: the old-style JPEG page gives no size or no strip offsets");
      return;
    }
    // Weighed by the bytes its strips name before its buffer is made, as any page is.
    if (const std::string refused = TIFFCheckOldJpegPage(v, p.base, p.stream, p.progress.Flag()); !refused.empty())
      return p.progress.Abort(refused);
    if (p.progress.Aborted()) return;
    if (const std::string large = TIFFPageTooLarge(v, true); !large.empty())
      return p.progress.Abort({iefTooLarge, {}}, large);
    // Every pixel is written by a strip or cleared after them: the buffer is not cleared first.
    if (!p.bitmap.AllocateForOverwrite(v.ImageWidth, v.ImageLength, ie24RGB))
      return p.progress.Abort({iefTooLarge, {}}, NoMemoryFor(v, p.bitmap, ie24RGB));
    p.format = ie24RGB;
    p.width = v.ImageWidth;
    p.height = v.ImageLength;
    p.trackBlocks = true;
    DecodeOldJpegStrips(p, options, lab);
    ClearUnwrittenRows(p);
    return;
  }

  int64_t start = p.base + v.JPEGInterchangeFormat;
  if (v.JPEGInterchangeFormat == 0) {
    if (v.StripOffsets.empty()) {
      p.progress.Abort("TIFF: the old-style JPEG page says nowhere where its data is");
      return;
    }
    start = p.base + v.StripOffsets[0];
  }
  if (start < 0 || start >= streamSize) {
    p.progress.Abort("TIFF: the old-style JPEG data lies outside the file");
    return;
  }
  p.stream.Seek(start, soBeginning);
  const int64_t length = GetJpegDataLength(p.stream);
  if (length <= 0 || length > streamSize - start) {
    p.progress.Abort("TIFF: the old-style JPEG data runs past the end of the file");
    return;
  }
  const std::vector<uint8_t> data = ReadBlock(p.stream, start, length);
  if (const std::string why = lab ? LabJpegRefusal(data.data(), int64_t(data.size())) : std::string(); !why.empty())
    return p.progress.Abort({iefSampleLayout, {}}, "TIFF: " + why);
  TIEMemStream source(data.data(), int64_t(data.size()));
  TIOParamsVals params;
  TIENestedJpeg jp(p.progress, true);
  if (isExifThumb) {
    // Without size tags the thumbnail's own header says how big it is, and the limit holds all the same.
    TJpegReadOptions headerOnly = options;
    headerOnly.HeaderOnly = true;
    TIOParamsVals header;
    ReadJpegStream(source, p.bitmap, header, jp.Record, headerOnly);
    if (jp.Failed.load())
      return p.progress.Abort(jp.Failure,
                              "TIFF: " + JpegRefusal(jp, "the JPEG thumbnail", "the JPEG thumbnail does not decode"));
    if (header.Width > kTIFFThumbnailLimit || header.Height > kTIFFThumbnailLimit)
      return p.progress.Abort("TIFF: the JPEG thumbnail is larger than a thumbnail may be");
    source.Seek(0, soBeginning);
    p.bitmap.Fill(0);
  }
  ReadJpegStream(source, p.bitmap, params, jp.Record, options);
  if (jp.Failed.load())
    return p.progress.Abort(
        jp.Failure, "TIFF: " + JpegRefusal(jp, "the old-style JPEG data", "the old-style JPEG data does not decode"));
  if (p.io) JpegAddWarnings(*p.io, params);
  if (lab) {
    if (params.SamplesPerPixel != 3 || p.bitmap.GetPixelFormat() != ie24RGB)
      return p.progress.Abort("TIFF: the old-style JPEG data are not the 3 samples of a CIELab page");
    // Each row of stored samples through a copy: the row conversion may write its source.
    std::vector<uint8_t> stored(size_t(p.bitmap.GetWidth()) * 3);
    for (int32_t y = 0; y < p.bitmap.GetHeight(); ++y)
      if (auto* row = static_cast<uint8_t*>(p.bitmap.GetScanline(y))) {
        std::memcpy(stored.data(), row, stored.size());
        IEConvertColorRowProc(stored.data(), iecrCIELab, row, iecrBGR, p.bitmap.GetWidth(), p.io);
      }
  }
}

// Clears what no strip or tile reached, so that it reads as nothing rather
// than stale memory: the columns the band of tiles the page ended in did
// not reach, then the rows below, a band at a time. A page given up
// (stopped, or refused) keeps its rows where that takes a moment; where
// clearing the rest would hold up the stop (a page of gigabytes stopped at
// its first blocks), or where none of it was written, the page goes
// instead.
void ClearUnwrittenRows(TPage& p) {
  constexpr int64_t kBandBytes = int64_t(16) << 20, kClearedWhenStopped = int64_t(64) << 20;
  const int64_t rowLen = p.bitmap.GetRowLen();
  const int64_t band = std::max<int64_t>(kBandBytes / std::max<int64_t>(rowLen, 1), 1);
  const bool none = p.rowsWritten == 0 && p.columnsWritten == 0;
  const auto givenUp = [&](int64_t y) {
    if (!p.progress.Aborted() || (!none && (p.height - y) * rowLen <= kClearedWhenStopped)) return false;
    p.bitmap.FreeImage(true);
    return true;
  };
  int64_t y = p.rowsWritten;
  if (givenUp(y)) return;
  if (p.columnsWritten > 0)
    for (const int64_t end = std::min<int64_t>(y + std::max(p.v.TileLength, 1), p.height); y < end; ++y) {
      ClearPixels(p, int32_t(y), p.columnsWritten, p.width);
      ClearRowTail(p, int32_t(y));
    }
  for (const int64_t from = y; y < p.height; ++y) {
    if ((y - from) % band == 0 && givenUp(y)) return;
    if (void* row = p.bitmap.GetScanline(int32_t(y))) std::memset(row, 0, size_t(rowLen));
  }
}

// Why a page's samples have no converter, naming what the page stores.
std::string UnsupportedLayout(const TTIFFVars& v) {
  std::string what = "TIFF page of " + std::to_string(v.SamplesPerPixel) + " sample(s) of " +
                     std::to_string(v.BitsPerSample) + " bits with PhotometricInterpretation " +
                     std::to_string(v.Photometric);
  if (v.Photometric == 6)
    what += " subsampled " + std::to_string(v.YCbCrSubsampleHoriz) + " x " + std::to_string(v.YCbCrSubsampleVert);
  return what + ": this sample layout is not supported";
}

// Turns the mask the way the bitmap was turned, so that alpha stays on its pixels.
void OrientMask(TIEMask& mask, int32_t orientation) {
  const int32_t w = mask.Width(), h = mask.Height();
  auto grey = TIEBitmap::CreateSized(w, h, ie8g);
  if (!grey || grey->GetWidth() != w) return;
  for (int32_t y = 0; y < h; ++y) std::memcpy(grey->GetScanline(y), mask.GetScanline(y), size_t(w));
  IEApplyExifOrientation(*grey, orientation);
  const bool full = mask.Full();
  mask.AllocateBits(grey->GetWidth(), grey->GetHeight(), 8);
  for (int32_t y = 0; y < grey->GetHeight(); ++y)
    std::memcpy(mask.GetScanline(y), grey->GetScanline(y), size_t(grey->GetWidth()));
  mask.SetFull(full);
}

}  // namespace

void TIFFDecodePage(TIEBitmap& bitmap, TTIFFVars& vars, TStream& stream, int64_t base, TIECodecProgress& progress,
                    bool isExifThumb) {
  TTIFFVars& v = vars;
  TPage p{v,       bitmap,        stream, base,  progress, dynamic_cast<TIOParamsVals*>(v.IOParams),
          ie24RGB, nullptr,       true,   false, 0,        0,
          false,   TLayout::None, {},     {},    false,    0};
  // The page's JPEG blocks add their warnings here, as a JPEG file's own.
  if (p.io) JpegClearWarnings(*p.io);
  {
    // Tiles, and pictures placed in blocks, write parts of rows: the rest of a row must be read, not made up.
    TIEAccessScope access(bitmap, iedRead | iedWrite);
    const bool oldJpeg = (v.Compression == 6 || (v.JPEGInterchangeFormat != 0 && v.Compression != 5)) && v.JPEGProc < 2;
    if (oldJpeg) {
      TIFFDecodeOldJPEG(p, isExifThumb);
    } else {
      if (isExifThumb) bitmap.FreeImage(true);
      // Lists short of the page's grid would leave part of it without data.
      if (const std::string shortfall = TIFFBlockListShortfall(v); !shortfall.empty()) {
        progress.Abort(shortfall);
        return;
      }
      const bool tiled = v.TileWidth > 0 || v.TileLength > 0;
      const int32_t single = tiled && v.IOParams && v.IOParams->TIFFTileIndex >= 0 ? v.IOParams->TIFFTileIndex : -1;
      if (const size_t listed = (v.TileOffsets.empty() ? v.StripOffsets : v.TileOffsets).size();
          single >= 0 && size_t(single) >= listed) {
        progress.Abort("TIFF: tile " + std::to_string(single) + " was asked for; the page lists " +
                       std::to_string(listed) + " tiles");
        return;
      }
      // Good pages of a kind this reader does not read say which kind, apart
      // from a directory it cannot trust: a scheme it does not decode,
      // samples past 32 bits, more separate planes than it holds.
      if (const Rate rate = RateOf(v.Compression); !rate.bytesPerByte && !rate.pixelsPerByte && !rate.fax) {
        const std::string name = UnreadCompressionName(v.Compression);
        const std::string number = std::to_string(v.Compression);
        progress.Abort({iefCompression, name},
                       "TIFF: compression " + number + (name != number ? " (" + name + ")" : "") + " is not read");
        return;
      }
      if (v.BitsPerSample > 32) {
        progress.Abort({iefSampleDepth, std::to_string(v.BitsPerSample)},
                       "TIFF: samples of " + std::to_string(v.BitsPerSample) + " bits are not read");
        return;
      }
      if (v.PlanarConfig == 2 && v.SamplesPerPixel > kMaxPlanes) {
        progress.Abort({iefSampleLayout, {}}, "TIFF: the page has more separate planes than this reader takes");
        return;
      }
      // Floating-point or complex samples read as integers would be noise.
      if (v.SampleFormat == 3 || v.SampleFormat == 5 || v.SampleFormat == 6) {
        const bool real = v.SampleFormat == 3;
        progress.Abort({real ? iefFloatSamples : iefComplexSamples, {}},
                       std::string("TIFF: ") + (real ? "floating-point" : "complex") + " samples are not read");
        return;
      }
      // The rest of what the directory must hold is checked before anything is read.
      p.streamSize = stream.Size();
      if (const std::string refused = TIFFCheckPageData(v, base, p.streamSize, p.blocks); !refused.empty()) {
        progress.Abort(refused);
        return;
      }
      // A page that its data could fill may still be too large to hold.
      if (const std::string large = TIFFPageTooLarge(v, false); !large.empty()) {
        progress.Abort({iefTooLarge, {}}, large);
        return;
      }
      // One plane of samples is stored alike either way.
      if (v.PlanarConfig == 2 && v.SamplesPerPixel == 1) v.PlanarConfig = 1;
      p.format = ChoosePixelFormat(v, p.io && p.io->NativePixelFormat);
      p.width = v.ImageWidth;
      p.height = v.ImageLength;
      p.ycbcr21 = v.Photometric == 6 && v.SamplesPerPixel == 3 && v.BitsPerSample == 8 && v.Compression != 7 &&
                  v.PlanarConfig == 1 && v.YCbCrSubsampleHoriz == 2 && v.YCbCrSubsampleVert == 1;
      p.lookMolli = v.Software.rfind("Look@Molli v1.1", 0) == 0;
      p.layout = PickLayout(p);
      // A page that nothing would be decoded into is no picture: a blank one
      // would pass for it.
      // JPEG data of a CIELab page are taken as its three 8-bit samples, or refused.
      const bool labJpeg = v.Compression == 7 && v.Photometric == 8;
      if ((p.layout == TLayout::None && v.Compression != 7) ||
          (labJpeg && (p.layout != TLayout::Lab || v.BitsPerSample != 8))) {
        // No layout takes samples of more than 16 bits.
        const bool deep = v.BitsPerSample > 16;
        progress.Abort({deep ? iefSampleDepth : iefSampleLayout, deep ? std::to_string(v.BitsPerSample) : ""},
                       UnsupportedLayout(v));
        return;
      }
      if (v.PlanarConfig != 1 && v.PlanarConfig != 2) {
        progress.Abort("TIFF page with PlanarConfiguration " + std::to_string(v.PlanarConfig) +
                       ", which is neither chunky (1) nor planar (2)");
        return;
      }
      if (v.PlanarConfig == 2 && (v.Compression == 7 || v.TileWidth > 0 || v.TileLength > 0)) {
        progress.Abort(
            {v.Compression == 7 && v.TileWidth <= 0 && v.TileLength <= 0 ? iefPlanesInJpeg : iefPlanesInTiles, {}},
            std::string("TIFF page of separate planes in ") + (v.Compression == 7 ? "JPEG strips or tiles" : "tiles") +
                ": not supported");
        return;
      }
      // Pixels no block reaches read as nothing rather than stale memory.
      // Chunky strips and tiles clear only those, after the decode, so that
      // no page of a fresh bitmap is touched twice, and a page refused at its
      // first blocks touches next to none of its buffer; planes are cleared
      // first.
      p.trackBlocks = tiled || v.Compression == 7;
      p.trackRows = !p.trackBlocks && v.PlanarConfig == 1;
      if (!bitmap.AllocateForOverwrite(p.width, p.height, p.format)) {
        progress.Abort({iefTooLarge, {}}, NoMemoryFor(v, bitmap, p.format));
        return;
      }
      // A large page takes seconds to clear: a stop raised meanwhile gives it up at once.
      if (!p.trackRows && !p.trackBlocks && !bitmap.Fill(0, progress.Flag())) {
        bitmap.FreeImage(true);
        return;
      }
      if (p.format == ie8p)
        for (size_t i = 0; i < v.ColorMap.size() && int32_t(i) < bitmap.GetPaletteLen(); ++i)
          bitmap.SetPaletteColor(int32_t(i), v.ColorMap[i]);
      if (!v.IgnoreAlpha && WantsMask(v) && !v.AlphaMask) v.AlphaMask = new TIEMask();
      if (v.AlphaMask) {
        // Made opaque as the blocks are decoded (OpaqueMaskRows).
        v.AlphaMask->AllocateBits(p.width, p.height, 8);
        p.mask = v.AlphaMask;
        p.noAlpha = v.IgnoreAlpha;
      }
      if (tiled) {
        TIFFReadTiles(p, single);
      } else if (v.StripOffsets.empty()) {
        progress.Abort("TIFF: the page says nowhere where its strips are");
      } else {
        TIFFReadStrips(p);
      }
      if (p.trackRows || p.trackBlocks) ClearUnwrittenRows(p);
      // A load given up hands no mask on (ReadTIFFBuiltin).
      if (!progress.Aborted()) OpaqueMaskRows(p, p.height);
    }
  }
  if (p.io && p.io->AutoOrientation && v.Orientation > 1 && v.Orientation <= 8 && !bitmap.IsEmpty()) {
    IEApplyExifOrientation(bitmap, v.Orientation);
    if (v.AlphaMask && v.AlphaMask->Width() > 0) OrientMask(*v.AlphaMask, v.Orientation);
  }
}
