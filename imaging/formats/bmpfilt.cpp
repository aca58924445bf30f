// Windows bitmap reader and writer after Microsoft's BITMAPINFOHEADER family
// and the OS/2 1.x and 2.x headers, with the RLE8 and RLE4 codecs.
#include "imaging/formats/bmpfilt.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "imaging/core/iebits.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

namespace {

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Reads what is there, up to count bytes; stream failures count as the end.
int64_t ReadSome(TStream& s, void* buffer, int64_t count) {
  int64_t got = 0;
  try {
    while (got < count) {
      const int32_t piece = int32_t(std::min<int64_t>(count - got, int64_t(1) << 30));
      const int32_t n = s.Read(static_cast<uint8_t*>(buffer) + got, piece);
      if (n <= 0) break;
      got += n;
    }
  } catch (...) {
  }
  return got;
}

// The most pixels one byte of run-length codes can account for: a delta moves
// at most 255 columns and 255 rows for 4 bytes, the richest code there is.
constexpr int64_t kRlePixelsPerByte = (255 * 255 + 3) / 4;

// The run-length decoding shared by the four decoders; put(row, x, index)
// writes one pixel already known to lie inside the bitmap.
template <bool Nibbles, typename Put>
void DecodeRLE(TIEBitmap& bitmap, const uint8_t* data, int64_t size, bool topDown, TIECodecProgress& progress,
               Put put) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  // Deltas can carry both far past the picture without a line break between them; 64 bits keep the
  // sums from overflowing on long data.
  int64_t x = 0, k = 0;  // column and stored row
  int64_t i = 0;
  progress.Begin(h);
  // BMP rows normally run from the bottom up: with h = 10, stored row 0 is bitmap row 9, or row 0
  // when topDown is set.
  const auto rowOf = [&](int64_t stored) { return int32_t(topDown ? stored : h - 1 - stored); };
  const auto pixel = [&](uint8_t v) {
    // Pixels outside the picture are dropped but still advance x, so an overlong run is cut off at
    // the right edge instead of wrapping into the next row.
    if (x < w && k < h) put(rowOf(k), int32_t(x), v);
    ++x;
  };
  // A code is at least two bytes; data that ends without an end code simply stops here, and the
  // rows not reached keep what the bitmap held.
  while (i + 2 <= size && k < h) {
    const uint8_t c = data[i], b = data[i + 1];
    i += 2;
    if (c > 0) {
      // A nibble run alternates the two halves of b, high one first: count 5 with 0x3A gives 3,
      // 10, 3, 10, 3.
      for (int n = 0; n < c; ++n) pixel(Nibbles ? uint8_t(n % 2 == 0 ? b >> 4 : b & 15) : b);
    } else if (b == 0) {
      x = 0;
      ++k;
      if (progress.Step()) return;
    } else if (b == 1) {
      return;
    } else if (b == 2) {
      if (i + 2 > size) return;
      // A delta moves right and down from the current column, which is not reset to 0; skipped
      // pixels are left untouched.
      x += data[i];
      k += data[i + 1];
      i += 2;
    } else {
      // A literal of b values, 3 to 255, is padded to an even length: 5 nibbles take 3 bytes and 1
      // of padding. One that the data cuts short is dropped whole.
      const int64_t bytes = Nibbles ? (b + 1) / 2 : b;
      if (i + bytes > size) return;
      for (int n = 0; n < b; ++n) {
        const uint8_t byte = data[i + (Nibbles ? n / 2 : n)];
        pixel(Nibbles ? uint8_t(n % 2 == 0 ? byte >> 4 : byte & 15) : byte);
      }
      i += bytes + (bytes % 2);
    }
  }
}

template <bool Nibbles>
void DecodeRLEColours(TIEBitmap& bitmap, const uint8_t* data, int64_t size, bool topDown, TIECodecProgress& progress,
                      const TBMPPalette& palette) {
  DecodeRLE<Nibbles>(bitmap, data, size, topDown, progress, [&](int32_t y, int32_t x, uint8_t v) {
    // Writes three-byte pixels, so the bitmap must be ie24RGB; DecodeRLEIndexes stores one byte a
    // pixel and needs ie8p. ReadRLE chooses between them by the format Allocate used.
    static_cast<TRGB*>(bitmap.GetScanline(y))[x] = palette.Colours[palette.Index(v)];
  });
}

template <bool Nibbles>
void DecodeRLEIndexes(TIEBitmap& bitmap, const uint8_t* data, int64_t size, bool topDown, TIECodecProgress& progress,
                      const TBMPPalette& palette) {
  DecodeRLE<Nibbles>(bitmap, data, size, topDown, progress, [&](int32_t y, int32_t x, uint8_t v) {
    static_cast<uint8_t*>(bitmap.GetScanline(y))[x] = palette.Index(v);
  });
}

// One channel of a 16- or 32-bit pixel: where its mask starts and how long
// its run of set bits is, scaled to 8 bits as other decoders scale it.
struct TChannel {
  int32_t shift = 0, bits = 0;
  TChannel() = default;
  // __builtin_ctz is undefined for 0, hence the test. A green mask of 0x03E0 gives shift 5 and
  // bits 5.
  explicit TChannel(uint32_t mask) : shift(mask ? __builtin_ctz(mask) : 0), bits(IEMaskBitWidth(mask)) {}
  uint8_t Of(uint32_t pixel) const { return IEScaleBitsToByte(pixel >> shift, bits); }
};

// Palette index x of a row of 1, 2, 4 or 8 bits a pixel, leftmost pixel in
// the high bits.
uint8_t IndexAt(const uint8_t* row, int32_t x, int32_t bits) {
  const int32_t perByte = 8 / bits;
  // With 4 bits, x = 3 lies in byte 1 at shift 8 - 4 * 2 = 0, the low nibble; x = 2 gets shift 4.
  const int32_t shift = 8 - bits * (x % perByte + 1);
  return uint8_t((row[x / perByte] >> shift) & ((1 << bits) - 1));
}

// Reads one picture per object: topDown_ is set for a negative height and not cleared again. Run
// calls ReadHeaders first, since it fills the fields the rest depend on, then either ReadEmbedded,
// or Allocate followed by ReadRLE or ReadPlainRows.
class TBmpReader {
public:
  TBmpReader(TStream& s, TIEBitmap& b, TIOParamsVals& p, TIECodecProgress& pr)
      : stream_(s), bitmap_(b), params_(p), progress_(pr) {}
  // False when nothing sound can be read; Why() says what was wrong.
  bool Run(int64_t blockSize, bool preview, bool noFileHeader, std::unique_ptr<TIEMask>& alphaMask,
           bool ignoreAlpha);
  const std::string& Why() const { return why_; }
  const TIEFailure& Failure() const { return failure_; }

private:
  bool Fail(std::string why, const TIEFailure& kind = {}) {
    why_ = std::move(why);
    failure_ = kind;
    return false;
  }
  bool ReadHeaders(int64_t& blockSize, bool noFileHeader);
  bool Supported();
  void SetSampleLayout();
  bool Allocate(TIEPixelFormat format);
  // True when the alpha read into mask varies (not all 0, not all 255).
  bool ReadPlainRows(TIEPixelFormat format, TIEMask* mask);
  void ReadRLE(int64_t blockSize, TIEPixelFormat format);
  bool ReadEmbedded(int64_t blockSize, bool preview, bool ignoreAlpha);

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  TIECodecProgress& progress_;
  std::string why_;
  TIEFailure failure_;
  // Where the BMP begins in the stream. The pixel data offset and the block size count from here,
  // so a BMP inside a larger stream can be read.
  int64_t start_ = 0;
  // 64 bits, because the height -2147483648 has no positive counterpart in 32; ReadHeaders negates
  // it and then refuses it as too large.
  int64_t width_ = 0, height_ = 0;
  bool topDown_ = false;
  int32_t bits_ = 0;
  uint32_t compression_ = 0;
  uint32_t imageSize_ = 0;
  // 0 or less means the header gave no resolution: ReadHeaders then sets the defaults, and
  // ReadEmbedded prefers the embedded stream's values.
  int32_t dpiX_ = 0, dpiY_ = 0;
  // Red, green, blue, alpha. Compression 0 gives 5-5-5 for 16 bits and
  // blue, green, red, alpha bytes for 32.
  uint32_t masks_[4] = {0, 0, 0, 0};
  TBMPPalette palette_;
};

int32_t DpiOfPixelsPerMetre(int32_t ppm) {
  // 3780 pixels per metre give 96.012, rounded to 96.
  const double dpi = std::nearbyint(double(ppm) * 2.54 / 100.0);
  return int32_t(std::clamp(dpi, -2147483647.0, 2147483647.0));
}

// blockSize goes in and out: a caller's value of 0 or less is replaced by the file size if that is
// known, and ReadRLE and ReadEmbedded use it to find where the data ends. On success the stream
// stands at the first byte of pixel data.
bool TBmpReader::ReadHeaders(int64_t& blockSize, bool noFileHeader) {
  start_ = stream_.Position();
  uint32_t fileSize = 0, dataOffset = 0;
  // Without a file header there is no data offset; it stays 0 and the pixels are taken to follow
  // the headers and colour table directly.
  if (noFileHeader || params_.IconResourceData) {
    fileSize = uint32_t(std::clamp<int64_t>(stream_.Size(), 0, 0xFFFFFFFF));
  } else {
    uint8_t fh[14] = {};
    if (ReadSome(stream_, fh, 14) != 14) return Fail("BMP: the file header is cut short");
    if (U16(fh) != 0x4D42) return Fail("BMP: the file does not start with \"BM\"");
    fileSize = U32(fh + 2);
    dataOffset = U32(fh + 10);
  }
  if (fileSize != 0 && blockSize <= 0) blockSize = fileSize;
  uint8_t sizeBytes[4] = {};
  if (ReadSome(stream_, sizeBytes, 4) != 4) return Fail("BMP: the info header is missing");
  const uint32_t headerSize = U32(sizeBytes);
  // Steps back over the size field, as both branches below read the header whole and take their
  // offsets from its first byte.
  stream_.Seek(-4, soCurrent);
  params_.FreeColorMap();
  int64_t paletteCount = 0;
  int entryBytes = 4;
  uint32_t headerMasks[4] = {0, 0, 0, 0};
  // The 12-byte header has unsigned 16-bit sizes, so no top-down form, no compression field, and
  // colour table entries of 3 bytes instead of 4.
  if (headerSize == 12) {
    uint8_t core[12] = {};
    if (ReadSome(stream_, core, 12) != 12) return Fail("BMP: the info header is cut short");
    params_.BMPVersion = 2;
    width_ = U16(core + 4);
    height_ = U16(core + 6);
    bits_ = U16(core + 10);
    compression_ = 0;
    imageSize_ = 0;
    paletteCount = bits_ >= 1 && bits_ <= 8 ? int64_t(1) << bits_ : 0;
    entryBytes = 3;
  } else {
    uint8_t info[64] = {};
    // A header shorter than 64 bytes leaves the rest of info 0, so fields it lacks read as 0.
    // Longer ones are skipped to their end, where the colour table starts.
    const int64_t take = std::min<int64_t>(64, headerSize);
    if (ReadSome(stream_, info, take) != take) return Fail("BMP: the info header is cut short");
    if (headerSize > 64) stream_.Seek(int64_t(headerSize) - 64, soCurrent);
    // TBmpWriter::Run uses these codes to choose its header: 2 asks for 12 bytes, 3 for 64, other
    // values for 40.
    params_.BMPVersion = headerSize == 64 ? 3 : headerSize == 40 ? 1 : 0;
    width_ = int32_t(U32(info + 4));
    height_ = int32_t(U32(info + 8));
    if (height_ < 0) {
      height_ = -height_;
      topDown_ = true;
    }
    bits_ = U16(info + 14);
    compression_ = U32(info + 16);
    imageSize_ = U32(info + 20);
    dpiX_ = DpiOfPixelsPerMetre(int32_t(U32(info + 24)));
    dpiY_ = DpiOfPixelsPerMetre(int32_t(U32(info + 28)));
    uint32_t used = U32(info + 32);
    // A count above 256 is treated as none given. For 4 bits that means the full 16 entries; for
    // 24 bits it means no table, and a data offset, if present, leads past whatever is there.
    if (used > 256) used = 0;
    paletteCount = used != 0 ? used : bits_ >= 1 && bits_ <= 8 ? int64_t(1) << bits_ : 0;
    // Headers of 52 bytes and more carry the colour masks, of 56 and more
    // the alpha mask too; a 40-byte header is followed by them, before any
    // colour table: three for bit fields, four for alpha bit fields.
    if (headerSize >= 52) {
      for (int c = 0; c < 3; ++c) headerMasks[c] = U32(info + 40 + 4 * c);
      if (headerSize >= 56) headerMasks[3] = U32(info + 52);
    } else if (compression_ == 3 || compression_ == 6) {
      const int count = compression_ == 6 ? 4 : 3;
      uint8_t m[16] = {};
      if (ReadSome(stream_, m, 4 * count) != 4 * count) return Fail("BMP: the bit-field masks are cut short");
      for (int c = 0; c < count; ++c) headerMasks[c] = U32(m + 4 * c);
    }
  }
  if (width_ < 0 || height_ > INT32_MAX)
    return Fail("BMP: the size " + std::to_string(width_) + " x " + std::to_string(height_) + " is not a picture's");
  params_.SetDpiX(dpiX_ > 0 ? dpiX_ : IEDefaultDpiX);
  params_.SetDpiY(dpiY_ > 0 ? dpiY_ : IEDefaultDpiY);
  if (paletteCount > 0) {
    std::vector<uint8_t> raw(size_t(paletteCount * entryBytes));
    const int64_t got = ReadSome(stream_, raw.data(), int64_t(raw.size())) / entryBytes;
    params_.ColorMap.resize(size_t(got));
    for (int64_t i = 0; i < got; ++i) {
      const uint8_t* e = raw.data() + i * entryBytes;
      params_.ColorMap[size_t(i)] = TRGB{e[0], e[1], e[2]};
      palette_.Colours[size_t(i)] = params_.ColorMap[size_t(i)];
    }
    palette_.Count = int32_t(got);
  }
  if (palette_.Count == 0) palette_.Count = 1;  // index 0 reads black
  static constexpr uint32_t k555[4] = {0x7C00, 0x03E0, 0x001F, 0};
  static constexpr uint32_t kBGRA[4] = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
  // Masks in the header count only when the compression is 3 or 6; otherwise 5-5-5 or the BGRA
  // order holds, whatever the header carries.
  const uint32_t* masks = compression_ == 3 || compression_ == 6 ? headerMasks
                          : bits_ == 16                          ? k555
                                                                 : kBGRA;
  std::copy_n(masks, 4, masks_);
  params_.Width = params_.FullWidth = int32_t(std::min<int64_t>(width_, INT32_MAX));
  params_.Height = params_.FullHeight = int32_t(std::min<int64_t>(height_, INT32_MAX));
  params_.SetImageCount(1);
  if (compression_ == 1 || compression_ == 2) params_.BMPCompression = 1;
  if (compression_ == 0 || compression_ == 3) params_.BMPCompression = 0;
  if (!Supported()) return false;
  SetSampleLayout();
  // The offset wins over the current position, which skips any gap after the colour table; 0 means
  // the pixels start right here.
  if (dataOffset != 0) {
    // An offset past the end leaves nothing to decode.
    if (start_ + int64_t(dataOffset) > stream_.Size()) return Fail("BMP: the pixel data offset lies past the end");
    stream_.SetPosition(start_ + int64_t(dataOffset));
  }
  return true;
}

// The bit counts and compressions decoded here; any other file is refused
// rather than shown blank. Compressions 4 and 5 hold a JPEG or PNG stream,
// whatever the bit count says.
bool TBmpReader::Supported() {
  if (compression_ == 4 || compression_ == 5) return true;
  const std::string what = "BMP: bit count " + std::to_string(bits_);
  switch (bits_) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: return Fail(what + " is not a BMP bit count");
  }
  const uint32_t c = compression_;
  // Run-length codes go with one depth each, 1 with 8 bits and 2 with 4, which ReadRLE relies on.
  // 24 bits with compression 3 is accepted, and its masks are ignored.
  const bool known = c == 0 || (bits_ == 4 && c == 2) || (bits_ == 8 && c == 1) ||
                     ((bits_ == 16 || bits_ == 32) && (c == 3 || c == 6)) || (bits_ == 24 && c == 3);
  if (!known) return Fail(what + " with compression " + std::to_string(c) + " is not supported");
  return true;
}

// As stored: palette pictures one sample of their bit count; 16 and 32 bits
// three samples, or four with an alpha mask, of the red mask's width (at
// most 8).
void TBmpReader::SetSampleLayout() {
  switch (bits_) {
    case 1: case 2: case 4: case 8:
      params_.BitsPerSample = bits_;
      params_.SamplesPerPixel = 1;
      break;
    case 16: case 32: {
      const int32_t red = IEMaskBitWidth(masks_[0]);
      // A 16-bit 5-6-5 file reports 5 bits and a 4-4-4-4 file 4 bits, from the red mask alone; a
      // zero red mask counts as 5.
      params_.BitsPerSample = bits_ == 32 ? 8 : red == 0 ? 5 : std::min(red, 8);
      params_.SamplesPerPixel = masks_[3] != 0 ? 4 : 3;
      break;
    }
    case 24:
      params_.BitsPerSample = 8;
      params_.SamplesPerPixel = 3;
      break;
    default: break;  // compressions 4 and 5: the embedded stream says
  }
}

// The gate before any pixel memory: what the data left can describe.
bool TBmpReader::Allocate(TIEPixelFormat format) {
  const int64_t dataLeft = std::max<int64_t>(0, stream_.Size() - stream_.Position());
  const bool rle = (bits_ == 8 && compression_ == 1) || (bits_ == 4 && compression_ == 2);
  const int64_t bits = std::max(bits_, 1);
  // 1000 bytes left can back 8000 / 24 = 333 pixels at 24 bits, but 16257000 with run-length
  // codes.
  const int64_t plausible = rle ? win::SaturatingProduct(dataLeft, kRlePixelsPerByte)
                                : win::SaturatingProduct(dataLeft, 8) / bits;
  const auto tooLarge = [&] {
    return Fail(IENoBufferText("BMP", "picture", bitmap_, width_, height_, format), IENoBufferFailure());
  };
  // Rows past what a buffer may hold make a picture too large, as memory that
  // cannot be had does; a header the data cannot back is damage.
  int64_t rowBytes = 0;
  if (!win::ImageBufferBytes((width_ * bits + 31) / 32 * 4, height_, 1, rowBytes)) return tooLarge();
  if (!win::ImagePixelsAllowed(width_, height_, plausible))
    return Fail("BMP: " + std::to_string(width_) + " x " + std::to_string(height_) +
                " pixels are more than the file's data can hold");
  if (!bitmap_.Allocate(int32_t(width_), int32_t(height_), format)) return tooLarge();
  // Data cut short, or skipped by a delta, leaves pixels unwritten; they come out as 0, that is
  // black or index 0.
  bitmap_.Fill(0);
  if (format == ie8p) {
    bitmap_.SetQuantizerColorCount(1 << bits_);
    for (int32_t i = 0; i < int32_t(params_.ColorMap.size()); ++i) bitmap_.SetPaletteColor(i, params_.ColorMap[size_t(i)]);
  }
  return true;
}

void TBmpReader::ReadRLE(int64_t blockSize, TIEPixelFormat format) {
  const int64_t here = stream_.Position();
  // The block counts from start_, so headers and colour table come off: a block of 5000 with data
  // at offset 1078 leaves 3922.
  int64_t size = blockSize > 0 ? blockSize - (here - start_) : int64_t(imageSize_);
  // The clamp to the bytes left keeps a wrong size in the header from asking for a huge buffer.
  size = std::clamp<int64_t>(size, 0, std::max<int64_t>(0, stream_.Size() - here));
  std::vector<uint8_t> data(static_cast<size_t>(size));
  size = ReadSome(stream_, data.data(), size);
  if (bits_ == 8)
    (format == ie8p ? DecodeBMPRLE8Indexed : DecodeBMPRLE8)(bitmap_, data.data(), size, topDown_, progress_, palette_);
  else
    (format == ie8p ? DecodeBMPRLE4Indexed : DecodeBMPRLE4)(bitmap_, data.data(), size, topDown_, progress_, palette_);
}

bool TBmpReader::ReadPlainRows(TIEPixelFormat format, TIEMask* mask) {
  const int32_t w = int32_t(width_), h = int32_t(height_);
  // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 and occupy (120 + 31) / 32 * 4 = 16.
  const int64_t rowLen = (int64_t(w) * bits_ + 31) / 32 * 4;
  std::vector<uint8_t> row(static_cast<size_t>(rowLen));
  const TChannel red(masks_[0]), green(masks_[1]), blue(masks_[2]), alpha(masks_[3]);
  bool seen0 = false, seen255 = false, seenOther = false;
  progress_.Begin(h);
  for (int32_t k = 0; k < h; ++k) {
    // Cleared each time, so a row that ends early is completed with zeros, not with pixels of the
    // row before.
    std::fill(row.begin(), row.end(), 0);
    const int64_t got = ReadSome(stream_, row.data(), rowLen);
    // No bytes at all ends the picture; the rows left keep Allocate's 0 and, in the mask, Run's
    // 255.
    if (got == 0) break;
    const int32_t y = topDown_ ? k : h - 1 - k;
    uint8_t* out = static_cast<uint8_t*>(bitmap_.GetScanline(y));
    const uint8_t* in = row.data();
    uint8_t* a = mask ? mask->GetScanline(y) : nullptr;
    // ie1g packs 8 pixels a byte like the file, so the row is copied; Run inverts the bits
    // afterwards where white comes first.
    if (format == ie1g) {
      std::memcpy(out, in, size_t((w + 7) / 8));
    } else if (bits_ <= 8) {
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t v = palette_.Index(IndexAt(in, x, bits_));
        if (format == ie8p)
          out[x] = v;
        else
          reinterpret_cast<TRGB*>(out)[x] = palette_.Colours[v];
      }
    } else if (bits_ == 24) {
      std::memcpy(out, in, size_t(w) * 3);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t p = bits_ == 16 ? U16(in + 2 * x) : U32(in + 4 * x);
        reinterpret_cast<TRGB*>(out)[x] = TRGB{blue.Of(p), green.Of(p), red.Of(p)};
        if (!a) continue;
        const uint8_t v = alpha.Of(p);
        a[x] = v;
        seen0 |= v == 0;
        seen255 |= v == 255;
        seenOther |= v != 0 && v != 255;
      }
    }
    if (got < rowLen || progress_.Step()) break;
  }
  // Alpha that is all 0 or all 255 says nothing.
  return seenOther || (seen0 && seen255);
}

// Compressions 4 and 5: the pixel data is a JPEG or PNG stream, decoded by
// the library's own readers into a record of its own, so that the BMP's
// parameters keep their meaning; the picture's size and samples are the
// stream's.
bool TBmpReader::ReadEmbedded(int64_t blockSize, bool preview, bool ignoreAlpha) {
  const bool png = compression_ == 5;
  const std::string what = png ? "BMP: compression 5 (PNG)" : "BMP: compression 4 (JPEG)";
  const int64_t here = stream_.Position();
  int64_t size = std::max<int64_t>(0, stream_.Size() - here);
  if (blockSize > 0) size = std::min(size, std::max<int64_t>(0, blockSize - (here - start_)));
  if (imageSize_ > 0) size = std::min<int64_t>(size, imageSize_);
  std::vector<uint8_t> data(static_cast<size_t>(size));
  data.resize(static_cast<size_t>(ReadSome(stream_, data.data(), size)));
  TIEMemStream embedded(data.data(), int64_t(data.size()));
  TIOParamsVals inner;
  if (png) {
    if (!IsPNGStream(embedded)) return Fail(what + ": the pixel data is not a PNG stream");
    ReadPNGStream(embedded, bitmap_, inner, preview, progress_);
    if (progress_.Aborted()) return Fail(what + ": the embedded stream does not decode");
  } else {
    TIENestedJpeg jpeg(progress_, true);
    TJpegReadOptions options;
    options.HeaderOnly = preview;
    options.LoadMetadata = false;
    bool threw = false;
    std::string raised;
    try {
      ReadJpegStream(embedded, bitmap_, inner, jpeg.Record, options);
    } catch (const std::exception& e) {
      threw = true;
      raised = e.what();
    } catch (...) {
      threw = true;
    }
    // The JPEG reader's reason, and its kind: work refused is not damage.
    if (jpeg.Failed.load() || threw) {
      const std::string why = jpeg.Reason.empty() ? raised : jpeg.Reason;
      return Fail(what + ": the embedded stream does not decode" + (why.empty() ? "" : " (" + why + ")"), jpeg.Failure);
    }
  }
  // A preview may leave the bitmap empty, so there only the reported size is checked.
  if (inner.Width <= 0 || inner.Height <= 0 || (!preview && bitmap_.GetWidth() <= 0))
    return Fail(what + ": the embedded stream holds no picture");
  params_.Width = inner.Width;
  params_.Height = inner.Height;
  // An embedded JPEG's warnings are the picture's, as a JPEG file's own.
  JpegClearWarnings(params_);
  JpegAddWarnings(params_, inner);
  params_.FullWidth = inner.FullWidth;
  params_.FullHeight = inner.FullHeight;
  params_.BitsPerSample = inner.BitsPerSample;
  params_.SamplesPerPixel = inner.SamplesPerPixel;
  params_.ColorMap = inner.ColorMap;
  // The BMP header's resolution wins where it gave one; otherwise the defaults ReadHeaders set are
  // replaced by the stream's own.
  if (dpiX_ <= 0) params_.SetDpiX(inner.DpiX());
  if (dpiY_ <= 0) params_.SetDpiY(inner.DpiY());
  if (!preview && ignoreAlpha) bitmap_.RemoveAlphaChannel(false, 0xFFFFFF);
  return true;
}

bool TBmpReader::Run(int64_t blockSize, bool preview, bool noFileHeader, std::unique_ptr<TIEMask>& alphaMask,
                     bool ignoreAlpha) {
  if (!ReadHeaders(blockSize, noFileHeader)) return false;
  // Comes before the preview exit because the size and sample layout of an embedded picture are
  // known only from its stream.
  if (compression_ == 4 || compression_ == 5) return ReadEmbedded(blockSize, preview, ignoreAlpha);
  if (preview) return true;
  if (width_ == 0 || height_ == 0) return Fail("BMP: the picture has no pixels (width or height 0)");
  // Two colours other than black and white need colour pixels; white and
  // black are kept as bits, inverted so that white stays white.
  const TRGB c0 = palette_.Colours[palette_.Index(0)], c1 = palette_.Colours[palette_.Index(1)];
  const TRGB black{}, white{255, 255, 255};
  const bool whiteFirst = c0 == white && c1 == black;
  // Any other pair of colours, such as red and white, is read as ie8p when the native format is
  // asked for, else as ie24RGB.
  const bool bilevel = bits_ == 1 && ((c0 == black && c1 == white) || whiteFirst);
  const bool native = params_.NativePixelFormat && bits_ <= 8;
  const TIEPixelFormat format = bilevel ? ie1g : native ? ie8p : ie24RGB;
  if (!Allocate(format)) return false;
  if (compression_ == 1 || compression_ == 2) {
    ReadRLE(blockSize, format);
    return true;
  }
  TIEMask* mask = nullptr;
  // Compression 0 at 32 bits also gets here, since its default masks include alpha; a file whose
  // fourth bytes are 0 throughout loses the mask again below.
  if ((bits_ == 16 || bits_ == 32) && masks_[3] != 0 && !ignoreAlpha) {
    if (!alphaMask) alphaMask = std::make_unique<TIEMask>();
    alphaMask->AllocateBits(int32_t(width_), int32_t(height_), 8);
    // Starts opaque, so pixels the data does not reach are not made transparent.
    alphaMask->Fill(255);
    mask = alphaMask.get();
  }
  const bool alphaVaries = ReadPlainRows(format, mask);
  if (mask && !alphaVaries)
    alphaMask.reset();
  else if (mask)
    mask->SetFull(false);
  if (bilevel && whiteFirst) InvertBitmapBits(bitmap_);
  return true;
}

}  // namespace

void DecodeBMPRLE8(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown, TIECodecProgress& Progress,
                   const TBMPPalette& Palette) {
  DecodeRLEColours<false>(Bitmap, Data, Size, TopDown, Progress, Palette);
}
void DecodeBMPRLE8Indexed(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown,
                          TIECodecProgress& Progress, const TBMPPalette& Palette) {
  DecodeRLEIndexes<false>(Bitmap, Data, Size, TopDown, Progress, Palette);
}
void DecodeBMPRLE4(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown, TIECodecProgress& Progress,
                   const TBMPPalette& Palette) {
  DecodeRLEColours<true>(Bitmap, Data, Size, TopDown, Progress, Palette);
}
void DecodeBMPRLE4Indexed(TIEBitmap& Bitmap, const uint8_t* Data, int64_t Size, bool TopDown,
                          TIECodecProgress& Progress, const TBMPPalette& Palette) {
  DecodeRLEIndexes<true>(Bitmap, Data, Size, TopDown, Progress, Palette);
}

void ReadBMPStream(TStream& Stream, TIEBitmap& Bitmap, int64_t BlockSize, TIOParamsVals& IOParams,
                   TIECodecProgress& Progress, bool Preview, bool NoFileHeader, std::unique_ptr<TIEMask>& AlphaMask,
                   bool IgnoreAlpha) {
  std::string why;
  TIEFailure failure;
  try {
    TBmpReader reader(Stream, Bitmap, IOParams, Progress);
    if (!reader.Run(BlockSize, Preview, NoFileHeader, AlphaMask, IgnoreAlpha)) {
      why = reader.Why();
      failure = reader.Failure();
    }
  } catch (const std::exception& e) {
    why = std::string("BMP: ") + e.what();
  } catch (...) {
    why = "BMP: the file could not be read";
  }
  // why stays empty on success and also when Step ends plain or run-length rows early, so a
  // cancelled read is not aborted a second time here. Exceptions keep the default failure kind.
  if (!why.empty()) Progress.Abort(failure, why);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Codes one row and returns the bytes written, end-of-line code included. Indexes 7 7 7 1 2 become
// 03 07, 01 01, 01 02, 00 00 with one byte a pixel, and 03 77, 02 12, 00 00 with nibbles. The
// codes take at most 2 * w + 2 bytes, which out must hold.
template <bool Nibbles>
int32_t EncodeRow(const uint8_t* idx, int32_t w, uint8_t* out) {
  int32_t o = 0;
  // Writes the values between from and to without looking for runs, in pieces of at most 255. One
  // or two cannot use the literal form, because 1 and 2 after a 0 mean end of bitmap and delta;
  // they go out as short runs.
  const auto flush = [&](int32_t from, int32_t to) {
    while (from < to) {
      const int32_t n = std::min(to - from, 255);
      const uint8_t* v = idx + from;
      if (n == 1) {
        out[o++] = 1;
        out[o++] = Nibbles ? uint8_t(v[0] << 4) : v[0];
      } else if (n == 2 && !Nibbles) {
        out[o++] = 1;
        out[o++] = v[0];
        out[o++] = 1;
        out[o++] = v[1];
      } else if (n == 2) {
        // One nibble run of 2 holds both values: 3 and 10 become 02 3A.
        out[o++] = 2;
        out[o++] = uint8_t(v[0] << 4 | (v[1] & 15));
      } else {
        out[o++] = 0;
        out[o++] = uint8_t(n);
        int32_t bytes = 0;
        if (Nibbles) {
          for (int32_t i = 0; i < n; i += 2, ++bytes)
            out[o++] = uint8_t(v[i] << 4 | (i + 1 < n ? v[i + 1] & 15 : 0));
        } else {
          for (int32_t i = 0; i < n; ++i, ++bytes) out[o++] = v[i];
        }
        // Literals are padded to an even length, with the byte that DecodeRLE skips. The count
        // does not include it.
        if (bytes % 2) out[o++] = 0;
      }
      from += n;
    }
  };
  // The values from pending up to p are passed over but not yet written; they must go out before
  // the next run to keep the order.
  int32_t pending = 0;
  int32_t p = 0;
  while (p < w) {
    if (p - pending > 255) {
      flush(pending, pending + 255);
      pending += 255;
    }
    // The test for the last pixel comes first, so idx[w] is not read. A value unequal to its right
    // neighbour joins the pending ones.
    if (p == w - 1 || idx[p] != idx[p + 1]) {
      ++p;
      continue;
    }
    flush(pending, p);
    int32_t n = 1;
    while (p + n < w && n < 255 && idx[p + n] == idx[p]) ++n;
    // A run stops at 255, the most a count byte holds: 300 equal values become 255 and 45.
    out[o++] = uint8_t(n);
    out[o++] = Nibbles ? uint8_t(idx[p] << 4 | (idx[p] & 15)) : idx[p];
    p += n;
    pending = p;
  }
  flush(pending, w);
  out[o++] = 0;
  out[o++] = 0;
  return o;
}

// Writes blank headers first, then the palette and rows, and last returns to fill in the sizes, so
// the stream must be seekable. Run calls WritePalette after the source function that fills
// palette_ and before WriteRows, which may draw on quantizer_.
class TBmpWriter {
public:
  TBmpWriter(TStream& s, TIEBitmap& b, TIOParamsVals& p, TIECodecProgress& pr, bool saveAlpha)
      : stream_(s), bitmap_(b), params_(p), progress_(pr), saveAlpha_(saveAlpha) {}
  void Run();

private:
  void Put(const void* data, int64_t length) {
    if (!error_) IEStreamWriteChecked(stream_, error_, data, int32_t(length));
    if (error_) progress_.Abort("BMP: the stream took fewer bytes than were written");
  }
  void Put16(uint16_t v) {
    const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    Put(b, 2);
  }
  void Put32(uint32_t v) {
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    Put(b, 4);
  }
  void WriteInfoHeader(int32_t bits, uint32_t imageSize);
  TIEBitmap& Source24();
  TIEBitmap& PaletteSource(int32_t bits);
  TIEBitmap& BilevelSource();
  void WritePalette();
  void WriteRows(TIEBitmap& src, int32_t bits);

  TStream& stream_;
  TIEBitmap& bitmap_;
  TIOParamsVals& params_;
  TIECodecProgress& progress_;
  const bool saveAlpha_;
  bool error_ = false;
  bool core_ = false;
  uint32_t headerSize_ = 40;
  bool rle_ = false;
  // Owns a converted picture; Source24, PaletteSource and BilevelSource can return references to
  // it, so it has to live until WriteRows is done.
  std::unique_ptr<TIEBitmap> copy_;
  std::unique_ptr<TIEQuantizer> quantizer_;
  std::vector<TRGB> palette_;
};

// 96 dpi give 3779.53, stored as 3780, which DpiOfPixelsPerMetre turns back into 96.
uint32_t PixelsPerMetreOf(int32_t dpi) { return uint32_t(int32_t(std::nearbyint(double(dpi) / 2.54 * 100.0))); }

// Called twice: first with zeros to reserve the space, then with the real values. It works because
// the length depends on core_ and headerSize_ and not on the arguments.
void TBmpWriter::WriteInfoHeader(int32_t bits, uint32_t imageSize) {
  const int32_t w = bitmap_.GetWidth(), h = bitmap_.GetHeight();
  Put32(headerSize_);
  if (core_) {
    Put16(uint16_t(w));
    Put16(uint16_t(h));
    Put16(1);
    Put16(uint16_t(bits));
    return;
  }
  Put32(uint32_t(w));
  // A positive height says bottom row first, the order WriteRows uses.
  Put32(uint32_t(h));
  Put16(1);
  Put16(uint16_t(bits));
  Put32(rle_ ? (bits == 4 ? 2 : 1) : 0);
  Put32(imageSize);
  Put32(PixelsPerMetreOf(params_.DpiX()));
  Put32(PixelsPerMetreOf(params_.DpiY()));
  const int32_t shown = bits == 0 ? 0 : bits <= 8 ? 1 << bits : 0;
  Put32(uint32_t(shown));
  // Colours important as the format's writers have always put it.
  Put32(bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : bits == 24 ? 16777216 : bits == 32 ? 1 : 0);
  if (headerSize_ == 64) {
    const uint8_t zero[24] = {};
    Put(zero, 24);
  }
}

TIEBitmap& TBmpWriter::Source24() {
  if (bitmap_.GetPixelFormat() == ie24RGB) return bitmap_;
  if (!copy_) {
    copy_ = std::make_unique<TIEBitmap>();
    copy_->Assign(&bitmap_);
    copy_->SetPixelFormat(ie24RGB);
  }
  return *copy_;
}

// 4 and 8 bits: the bitmap when it is ie8p (with indexes that fit) or
// ie24RGB, else an ie24RGB copy; the palette from the quantizer, its unset
// entries zero.
TIEBitmap& TBmpWriter::PaletteSource(int32_t bits) {
  TIEBitmap* src = &bitmap_;
  if (bitmap_.GetPixelFormat() == ie8p && bits == 4) {
    // Indexes past 15 cannot be packed: such a bitmap is reduced like a 24-bit one.
    for (int32_t y = 0; y < bitmap_.GetHeight() && src == &bitmap_; ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap_.GetScanline(y));
      if (*std::max_element(row, row + bitmap_.GetWidth()) > 15) src = &Source24();
    }
  } else if (bitmap_.GetPixelFormat() != ie8p) {
    src = &Source24();
  }
  palette_.assign(size_t(1) << bits, TRGB{});
  quantizer_ = std::make_unique<TIEQuantizer>(*src, palette_.data(), 1 << bits);
  return *src;
}

// 1 bit: ie1g as it is (black, white), the colours of a picture of one or
// two colours, or an ie1g copy (black, white).
TIEBitmap& TBmpWriter::BilevelSource() {
  palette_ = {TRGB{}, TRGB{255, 255, 255}};
  if (bitmap_.GetPixelFormat() == ie1g) return bitmap_;
  TRGB c0{}, c1{};
  copy_ = MakeBilevelFromTwoColors(bitmap_, c0, c1);
  // One colour, black or white too, in both entries: the copy below would
  // threshold a plain picture at its own level and turn it white.
  if (!copy_ && IESingleColour(bitmap_, c0)) {
    copy_ = std::make_unique<TIEBitmap>();
    copy_->Allocate(bitmap_.GetWidth(), bitmap_.GetHeight(), ie1g);
    // Each pixel becomes index 0, and since both entries hold the same colour a reader gets it
    // whichever bit it sees.
    copy_->Fill(0);
    c1 = c0;
  }
  if (copy_) {
    palette_ = {c0, c1};
    return *copy_;
  }
  copy_ = std::make_unique<TIEBitmap>();
  copy_->Assign(&bitmap_);
  copy_->SetPixelFormat(ie1g);
  return *copy_;
}

void TBmpWriter::WritePalette() {
  params_.FreeColorMap();
  params_.ColorMap = palette_;
  for (const TRGB& c : palette_) {
    // Entries are blue, green, red and a zero byte; the 12-byte header's table leaves the fourth
    // out.
    const uint8_t e[4] = {c.b, c.g, c.r, 0};
    Put(e, core_ ? 3 : 4);
  }
}

void TBmpWriter::WriteRows(TIEBitmap& src, int32_t bits) {
  const int32_t w = src.GetWidth(), h = src.GetHeight();
  const int64_t rowLen = (int64_t(w) * bits + 31) / 32 * 4;
  std::vector<uint8_t> row(static_cast<size_t>(rowLen));
  std::vector<uint8_t> indexes(static_cast<size_t>(w));
  std::vector<uint8_t> codes(rle_ ? static_cast<size_t>(w) * 10 + 2 : 0);
  progress_.Begin(h);
  for (int32_t y = h - 1; y >= 0; --y) {
    // Also needed for 4 bits, where nibbles are combined with or; the padding at the end of a row
    // stays 0.
    std::fill(row.begin(), row.end(), 0);
    const void* line = src.GetScanline(y);
    if (bits == 4 || bits == 8) {
      if (src.GetPixelFormat() == ie8p)
        std::copy_n(static_cast<const uint8_t*>(line), w, indexes.begin());
      else
        quantizer_->ColorsToIndexes(static_cast<const TRGB*>(line), indexes.data(), w);
    }
    if (rle_) {
      const int32_t n = bits == 8 ? EncodeBMPRLE8Row(indexes.data(), w, codes.data())
                                  : EncodeBMPRLE4Row(indexes.data(), w, codes.data());
      Put(codes.data(), n);
    } else {
      switch (bits) {
        case 1: std::memcpy(row.data(), line, size_t((w + 7) / 8)); break;
        case 4:
          // Even columns take the high nibble: indexes 3 and 10 make 0x3A.
          for (int32_t x = 0; x < w; ++x) row[size_t(x / 2)] |= uint8_t((indexes[size_t(x)] & 15) << (x % 2 ? 0 : 4));
          break;
        case 8: std::copy(indexes.begin(), indexes.end(), row.begin()); break;
        case 24: std::memcpy(row.data(), line, size_t(w) * 3); break;
        case 32:
          for (int32_t x = 0; x < w; ++x) {
            std::memcpy(row.data() + 4 * x, static_cast<const TRGB*>(line) + x, 3);
            // Alpha comes from bitmap_, as src may be a 24-bit copy. Without saveAlpha_ each pixel
            // is written opaque.
            row[size_t(4 * x + 3)] = saveAlpha_ ? bitmap_.GetAlpha(x, y) : 255;
          }
          break;
        default: break;
      }
      Put(row.data(), rowLen);
    }
    if (progress_.Step()) return;
  }
  if (rle_) {
    const uint8_t end[2] = {0, 1};
    Put(end, 2);
  }
}

void TBmpWriter::Run() {
  // Only one sample names a palette: 4 bits of each of three or four samples
  // (a 4-4-4-4 file) would lose all but 16 colours.
  const bool palette = params_.SamplesPerPixel == 1;
  // One sample of any other depth, 2 bits for example, is written with 8.
  const int32_t bits = palette && (params_.BitsPerSample == 1 || params_.BitsPerSample == 4) ? params_.BitsPerSample
                       : palette                                                             ? 8
                       : bitmap_.HasAlphaChannel()                                           ? 32
                                                                                             : 24;
  // The core header holds 16-bit sizes; a larger picture gets the 40-byte one.
  core_ = params_.BMPVersion == 2 && bitmap_.GetWidth() <= 0xFFFF && bitmap_.GetHeight() <= 0xFFFF;
  headerSize_ = core_ ? 12 : params_.BMPVersion == 3 ? 64 : 40;
  // The 12-byte header has no compression field, so its rows must stay plain.
  rle_ = !core_ && params_.BMPCompression == 1 && (bits == 4 || bits == 8);
  const int64_t start = stream_.Position();
  uint8_t fileHeader[14] = {'B', 'M'};
  Put(fileHeader, 14);
  WriteInfoHeader(0, 0);
  TIEBitmap* src = &bitmap_;
  if (bits == 1) {
    src = &BilevelSource();
    WritePalette();
  } else if (bits == 4 || bits == 8) {
    src = &PaletteSource(bits);
    WritePalette();
  } else {
    src = &Source24();
  }
  // With a 40-byte header and 256 colours this is 14 + 40 + 1024 = 1078 bytes after start.
  const int64_t dataStart = stream_.Position();
  WriteRows(*src, bits);
  // A cancelled or failed write leaves the placeholder headers in the stream.
  if (progress_.Aborted()) return;
  const int64_t end = stream_.Position();
  // File size and data offset count from start, as the reader expects, so a BMP may be written
  // into the middle of a stream.
  stream_.SetPosition(start);
  Put(fileHeader, 2);
  Put32(uint32_t(end - start));
  Put32(0);
  Put32(uint32_t(dataStart - start));
  WriteInfoHeader(bits, uint32_t(end - dataStart));
  stream_.SetPosition(end);
}

}  // namespace

void WriteBMPStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    bool SaveAlpha) {
  // A BMP of no pixels is one that readers refuse.
  if (Bitmap.IsEmpty()) {
    Progress.Abort("BMP: an empty picture cannot be written");
    return;
  }
  TBmpWriter writer(Stream, Bitmap, IOParams, Progress, SaveAlpha);
  writer.Run();
}

// Out needs room for 2 * Width + 2 bytes; the result is the length used, so a Width of 0 gives 2.
int32_t EncodeBMPRLE8Row(const uint8_t* Indices, int32_t Width, uint8_t* Out) {
  return EncodeRow<false>(Indices, Width, Out);
}
int32_t EncodeBMPRLE4Row(const uint8_t* Indices, int32_t Width, uint8_t* Out) {
  return EncodeRow<true>(Indices, Width, Out);
}
