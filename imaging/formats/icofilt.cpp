// Windows icon and cursor files, after Microsoft's description of the ICO
// and CUR resource files (ICONDIR, ICONDIRENTRY) and BITMAPINFOHEADER.
// Numbers are little-endian.
//
//   0   reserved 0, type (1 icon, 2 cursor), count
//   6   count entries of 16 bytes: width, height, colours, reserved,
//       planes (cursor: hot spot x), bit count (cursor: hot spot y),
//       data size, data offset from the file's start
//   ..  each image: a PNG stream, or a 40-byte info header (height counting
//       both masks), palette, XOR rows, AND rows; rows bottom-up
#include "imaging/formats/icofilt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/ieboundedreader.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexifparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/exceptions.h"

namespace {

constexpr uint16_t kIconType = 1;
constexpr uint16_t kCursorType = 2;
constexpr int32_t kEntrySize = 16;
constexpr int32_t kInfoSize = 40;
// No icon or cursor comes near this; a header claiming more is not one.
constexpr int32_t kMaxSide = 4096;
constexpr uint8_t kPNGSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

using R = TIEBoundedReader;

// Holds the raw numbers of one directory entry. ParseEntry leaves a size byte of 0 as it is, so
// the code that uses the entry has to turn it into 256.
struct TIconEntry {
  uint8_t Width = 0, Height = 0, Colors = 0, Reserved = 0;
  uint16_t Planes = 0, BitCount = 0;  // cursors: hot spot x and y
  // Offset counts from the first byte of the directory, which need not be the start of the stream,
  // so readers add start_ to it.
  uint32_t Size = 0, Offset = 0;
};

// The caller must supply kEntrySize readable bytes. Nothing is checked here: IsIconDirectory
// judges the values itself, and the reader takes them as they come.
TIconEntry ParseEntry(const uint8_t* b) {
  TIconEntry e;
  e.Width = b[0];
  e.Height = b[1];
  e.Colors = b[2];
  e.Reserved = b[3];
  e.Planes = R::LE16(b + 4);
  e.BitCount = R::LE16(b + 6);
  e.Size = R::LE32(b + 8);
  e.Offset = R::LE32(b + 12);
  return e;
}

// Tests the header and then every entry, so one bad entry is enough to turn the stream down.
bool IsIconDirectory(TStream& stream, uint16_t type) {
  return IEProbeStream(stream, [type](TStream& s) {
    R r(s);
    const int64_t start = r.Position();
    uint8_t h[6];
    // 23 bytes are the 6 of the header, the 16 of one entry and at least one byte of image data.
    if (r.Remaining() < 23 || !r.TryReadBytes(h, 6)) return false;
    const uint16_t count = R::LE16(h + 4);
    if (R::LE16(h) != 0 || R::LE16(h + 2) != type || count < 1) return false;
    for (int32_t i = 0; i < count; ++i) {
      uint8_t b[kEntrySize];
      if (!r.TryReadBytes(b, kEntrySize)) return false;
      const TIconEntry e = ParseEntry(b);
      // After entry i the position is start + 6 + 16 * (i + 1), so the data of entry 0 may not
      // begin before offset 22, nor that of entry 1 before 38. This does not check that an offset
      // lies past the whole directory or inside the stream.
      if (e.Reserved != 0 || e.Size == 0 || int64_t(e.Offset) < r.Position() - start) return false;
    }
    return true;
  });
}

// Rounds to whole dots per inch: 3780 pixels a metre give 96.012, so 96. Zero and negative values
// take the fallback, and so do values up to 19, which round to 0.
int32_t DpiOfPixelsPerMetre(int32_t ppm, int32_t fallback) {
  const int32_t dpi = ppm < 1 ? 0 : int32_t(std::nearbyint(double(ppm) * 2.54 / 100.0));
  return dpi < 1 ? fallback : dpi;
}

// One icon or cursor read; fails by returning false, the caller aborts.
class TIconReader {
public:
  // start_ is set from r_, so r_ has to stay declared before it. The mask is held as a reference
  // to the caller's pointer, because ReadImage may create the mask or drop it.
  TIconReader(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIECodecProgress& progress, bool cursor,
              std::unique_ptr<TIEMask>& mask, bool ignoreAlpha)
      : stream_(stream), r_(stream), bitmap_(bitmap), p_(params), progress_(progress), cursor_(cursor),
        mask_(mask), ignoreAlpha_(ignoreAlpha), start_(r_.Position()) {}

  // False: abort, with Failure() saying why.
  bool Run(bool preview) {
    // Resource data has no directory. A cursor resource puts its hot spot, two 16-bit numbers, in
    // front of the image header; an icon resource starts with the header itself.
    if (p_.IconResourceData) {
      if (cursor_) {
        uint8_t hot[4];
        if (!r_.TryReadBytes(hot, 4)) return Fail("the hot spot is cut short");
        p_.CURXHotSpot = R::LE16(hot);
        p_.CURYHotSpot = R::LE16(hot + 2);
      }
    } else {
      // done tells a stream that ReadDirectory has already read whole as a bitmap from one whose
      // chosen image is still to be read.
      bool done = false;
      if (!ReadDirectory(preview, done)) return false;
      if (done) return true;
    }
    return ReadImage(preview);
  }

  const std::string& Failure() const { return failure_; }
  const TIEFailure& FailureKind() const { return failureKind_; }

private:
  // Keeps the first reason given, so a later failure on the way out cannot hide the cause. The
  // false it returns lets callers fail in one statement.
  bool Fail(std::string why) {
    if (failure_.empty()) failure_ = (cursor_ ? "Cursor: " : "Icon: ") + std::move(why);
    return false;
  }
  // Unlike Fail, this also sets the failure kind, so that the abort can be told apart as a missing
  // buffer. It needs width_ and height_ to be set for its text.
  bool FailTooLarge(TIEPixelFormat format) {
    if (!failure_.empty()) return false;
    failure_ = IENoBufferText(cursor_ ? "Cursor" : "Icon", "image", bitmap_, width_, height_, format);
    failureKind_ = IENoBufferFailure();
    return false;
  }

  bool ReadDirectory(bool preview, bool& done) {
    uint8_t h[6];
    if (!r_.TryReadBytes(h, 6)) return Fail("the directory is cut short");
    // The six header bytes are already consumed, so the stream goes back to start_ before the
    // bitmap reader takes over. Cursors skip this test.
    if (!cursor_ && h[0] == 'B' && h[1] == 'M') {
      stream_.SetPosition(start_);
      ReadBMPStream(stream_, bitmap_, r_.Size() - start_, p_, progress_, preview, false, mask_, ignoreAlpha_);
      done = true;
      return true;
    }
    const int32_t count = R::LE16(h + 4);
    // The index counts from 0 and is checked against the directory's own count, before any entry
    // is read.
    const int32_t index = cursor_ ? p_.CURImageIndex : p_.ICOImageIndex;
    if (count == 0) return Fail("the directory lists no image");
    if (index < 0 || index >= count)
      return Fail("image " + std::to_string(index) + " is not in the directory of " + std::to_string(count));
    p_.SetImageCount(count);
    if (!cursor_) {
      // Width and height bytes of 0 mean 256, as in every 256-pixel entry.
      p_.ICOSizes.fill({});
      // ICOSizes has a fixed length, so a longer directory is listed only in part. The chosen
      // image may still lie beyond the listed ones, as its entry is read separately below.
      for (int32_t i = 0; i < std::min<int32_t>(count, int32_t(p_.ICOSizes.size())); ++i) {
        TIconEntry e;
        if (!EntryAt(i, e)) return Fail("the directory is cut short");
        p_.ICOSizes[size_t(i)] = {e.Width ? e.Width : 256, e.Height ? e.Height : 256};
        const int32_t fromColors = e.Colors ? IEBitsForColorCount(e.Colors) : 0;
        // The entry's own bit count comes first, then one worked out from its colour count, and 24
        // when both are 0.
        p_.ICOBitCount[size_t(i)] = e.BitCount ? e.BitCount : fromColors > 0 ? fromColors : 24;
      }
    }
    if (!EntryAt(index, entry_)) return Fail("the directory is cut short");
    // In a cursor entry the two fields that hold planes and bit count in an icon are the hot
    // spot's x and y.
    if (cursor_) {
      p_.CURXHotSpot = entry_.Planes;
      p_.CURYHotSpot = entry_.BitCount;
    }
    // ReadImage reads from the current position, so this must come after the last entry read.
    r_.Seek(start_ + int64_t(entry_.Offset));
    return true;
  }

  // Reads by absolute place, so entries can be fetched in any order: entry 2 lies at start_ + 6 +
  // 32, that is start_ + 38.
  bool EntryAt(int32_t i, TIconEntry& e) {
    uint8_t b[kEntrySize];
    if (!r_.ReadAt(start_ + 6 + int64_t(i) * kEntrySize, b, kEntrySize)) return false;
    e = ParseEntry(b);
    return true;
  }

  bool ReadImage(bool preview) {
    uint8_t info[kInfoSize];
    const int64_t at = r_.Position();
    // These 40 bytes are read before the kind of image is known. A PNG stream is not refused by
    // this, since its signature, IHDR and IEND chunks alone take 45 bytes.
    if (!r_.TryReadBytes(info, kInfoSize)) return Fail("the image header is cut short");
    if (!cursor_ && std::memcmp(info, kPNGSignature, 8) == 0) {
      // The PNG reader needs the signature too, so the stream goes back to where the image began.
      stream_.SetPosition(at);
      // The PNG reader counts its own single image; the icon holds more.
      const int32_t count = p_.ImageCount();
      ReadPNGStream(stream_, bitmap_, p_, preview, progress_);
      if (!p_.IconResourceData) p_.SetImageCount(count);
      return true;
    }
    const int32_t infoWidth = int32_t(R::LE32(info + 4));
    // The stored height covers the XOR and the AND rows together, so a header saying 64 describes
    // a picture 32 rows high.
    const int32_t infoHeight = int32_t(R::LE32(info + 8)) / 2;
    const int32_t infoBits = R::LE16(info + 14);
    if (p_.IconResourceData) {
      // There is no directory entry here, so one is made up from the info header. A side of 256
      // becomes 0 in the byte, which the size choice below reads as a sign to take the header's
      // value.
      entry_ = {};
      if (!cursor_) {
        p_.SetImageIndex(0);
        p_.ICOSizes[0] = {infoWidth, infoHeight};
        entry_.Width = uint8_t(infoWidth);
        entry_.Height = uint8_t(infoHeight);
      }
    }
    p_.SetDpiX(DpiOfPixelsPerMetre(int32_t(R::LE32(info + 24)), IEDefaultDpiX));
    p_.SetDpiY(DpiOfPixelsPerMetre(int32_t(R::LE32(info + 28)), IEDefaultDpiY));

    // A cursor entry's bit-count field holds the hot spot, never a depth.
    bits_ = infoBits ? infoBits : cursor_ ? 0 : entry_.BitCount;
    // With no depth in either header, the colour count is the last source. For resource data it is
    // 0 after the reset above, so such an image fails here.
    if (bits_ == 0) {
      if (entry_.Colors == 0) return Fail("the image has no bit count");
      bits_ = IEBitsForColorCount(entry_.Colors);
    }
    // Cursors report the whole depth as one sample. Icons split it into samples of at most 8 bits,
    // so 32 bits become 4 samples of 8 and 24 bits become 3.
    if (cursor_) {
      p_.BitsPerSample = bits_;
      p_.SamplesPerPixel = 1;
    } else {
      p_.BitsPerSample = bits_ <= 8 ? bits_ : 8;
      p_.SamplesPerPixel = bits_ <= 8 ? 1 : bits_ == 32 ? 4 : 3;
    }

    // A cursor from a file takes its size from the directory alone, while a cursor resource has
    // only the info header to go by.
    if (cursor_ && !p_.IconResourceData) {
      width_ = entry_.Width ? entry_.Width : 256;
      height_ = entry_.Height ? entry_.Height : 256;
    } else if (cursor_) {
      width_ = infoWidth;
      height_ = infoHeight;
    } else {
      width_ = entry_.Width ? entry_.Width : infoWidth;
      height_ = entry_.Height ? entry_.Height : infoHeight;
      // The directory's bytes cannot say 256 and some writers get them wrong:
      // a plausible info header knows better.
      if (entry_.Width != 0 && infoWidth != 0 && entry_.Width != infoWidth && infoWidth < 2048 &&
          infoHeight * 2 < 2048) {
        // With a directory width of 16 and an info header of 48 x 96, infoHeight is 48 and the
        // picture is read as 48 x 48. Both sides are replaced together, although only the widths
        // were compared.
        width_ = infoWidth;
        height_ = infoHeight;
      }
    }
    // Everything below relies on these bounds: the row lengths stay positive and small, and the
    // pixel loops can count in 32 bits.
    if (width_ < 1 || height_ < 1 || width_ > kMaxSide || height_ > kMaxSide)
      return Fail("the image size " + std::to_string(width_) + " x " + std::to_string(height_) + " is not valid");

    // The colours are appended below, so a map left from an earlier read has to go first.
    p_.FreeColorMap();
    // Icons take the full palette of their depth, 16 entries at 4 bits. Cursors trust the
    // directory's colour byte first, where 255 stands for 256 because a byte cannot hold that.
    int64_t paletteCount = 0;
    if (cursor_)
      paletteCount = entry_.Colors ? (entry_.Colors == 255 ? 256 : entry_.Colors) : bits_ < 16 ? 1 << bits_ : 0;
    else if (bits_ <= 8)
      paletteCount = int64_t(1) << bits_;
    // Cursor depths from 9 to 15 would give 512 entries or more, which the buffer of 256 cannot
    // take; they pass without a palette and are refused as a depth further down.
    if (paletteCount > 0 && paletteCount <= 256) {
      uint8_t entries[256 * 4];
      if (!r_.TryReadBytes(entries, paletteCount * 4)) return Fail("the palette is cut short");
      palette_.Count = int32_t(paletteCount);
      for (int32_t i = 0; i < palette_.Count; ++i) {
        // The first three bytes are kept in their stored order and the fourth is skipped.
        palette_.Colours[size_t(i)] = TRGB{entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]};
        p_.ColorMap.push_back(palette_.Colours[size_t(i)]);
      }
    }
    p_.Width = p_.FullWidth = width_;
    p_.Height = p_.FullHeight = height_;
    // A preview ends with the parameters and the colour map filled in; the bitmap and the mask
    // have not been touched by this path.
    if (preview) return true;

    const bool decodable = bits_ == 1 || bits_ == 4 || bits_ == 8 || bits_ == 24 || bits_ == 32;
    // One bit an icon pixel is bilevel only with a black and white palette;
    // any other pair is read through its colours, as the deeper palettes are.
    twoColours_ = !cursor_ && bits_ == 1 &&
                  !(palette_.Count == 2 && palette_.Colours[0] == TRGB{0, 0, 0} &&
                    palette_.Colours[1] == TRGB{255, 255, 255});
    // One bit a pixel stays bilevel for cursors and for black and white icons. Other depths are
    // widened to 24 bits unless the native format is asked for.
    TIEPixelFormat format = bits_ == 1 && !twoColours_ ? ie1g : ie24RGB;
    if (!cursor_ && p_.NativePixelFormat) {
      // With native formats an unsupported depth raises; otherwise it fails in the ordinary way
      // just below.
      if (!decodable) throw Exception("Unsupported pixel format");
      if (bits_ == 4 || bits_ == 8 || twoColours_) format = ie8p;
    }
    // Other depths would leave a blank picture that looks like a good read.
    if (!decodable) return Fail("bit count " + std::to_string(bits_) + " is not supported");
    // The size checks run before Allocate, so a short stream that claims a huge picture is refused
    // without taking the memory. With 1000 bytes left at 4 bits a pixel the limit handed over is
    // 2000 pixels.
    const int64_t left = std::max<int64_t>(0, r_.Remaining());
    int64_t bytes = 0;
    if (!win::ImageBufferBytes(XorRowLen(), height_, 1, bytes)) return FailTooLarge(format);
    if (!win::ImagePixelsAllowed(width_, height_, win::SaturatingProduct(left, 8) / bits_))
      return Fail("the data cannot hold the image");
    if (!bitmap_.Allocate(width_, height_, format)) return FailTooLarge(format);
    // Decode can stop halfway when the progress says so, and the rows it has not reached must then
    // hold zeros.
    bitmap_.Fill(0);
    if (format == ie8p)
      for (int32_t i = 0; i < palette_.Count; ++i) bitmap_.SetPaletteColor(i, palette_.Colours[size_t(i)]);
    // The mask starts out opaque. Palette images rely on that, since Decode writes only their
    // transparent pixels.
    if (!ignoreAlpha_) {
      if (!mask_) mask_ = std::make_unique<TIEMask>();
      mask_->AllocateBits(width_, height_, 8);
      mask_->Fill(255);
      mask_->SetFull(false);
    }
    const bool ok = Decode();
    // The full flag is worked out again from the finished pixels. An icon without any transparent
    // pixel loses its mask, while a cursor keeps it.
    if (!ignoreAlpha_ && mask_) {
      mask_->CheckFull();
      if (!cursor_ && mask_->Full()) mask_.reset();
    }
    return ok;
  }

  // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, which take 8 units
  // or 32 bytes. The 64-bit sum keeps the product from overflowing.
  int64_t XorRowLen() const { return (int64_t(width_) * bits_ + 31) / 32 * 4; }
  int64_t AndRowLen() const { return (int64_t(width_) + 31) / 32 * 4; }
  TRGB Background() const { return cursor_ ? p_.CURBackground : p_.ICOBackground; }
  // Null when no mask is wanted, so each user has to test the pointer before writing.
  uint8_t* MaskRow(int32_t y) { return ignoreAlpha_ || !mask_ ? nullptr : mask_->GetScanline(y); }

  // The XOR rows into the bitmap (32 bits: alpha into the mask), then the AND
  // rows. False when the XOR rows run out.
  bool Decode() {
    const int64_t xorLen = XorRowLen();
    std::vector<uint8_t> row(static_cast<size_t>(xorLen));
    std::vector<std::vector<uint8_t>> indexes;  // palette depths wait for the AND mask
    const bool indexed = bits_ == 4 || bits_ == 8 || twoColours_;
    if (indexed) indexes.resize(size_t(height_));
    bool alphaSeen = false;
    progress_.Begin(height_);
    for (int32_t k = 0; k < height_; ++k) {
      // The file's first row is the picture's lowest: in a picture 32 rows high, k = 0 fills row
      // 31.
      const int32_t y = height_ - 1 - k;
      if (!r_.TryReadBytes(row.data(), xorLen)) return Fail("the pixel rows are cut short");
      auto* out = static_cast<uint8_t*>(bitmap_.GetScanline(y));
      if (bits_ == 1 && !twoColours_) {
        // Copies just the bytes that hold pixels, 2 for a width of 10, and leaves the row's
        // padding behind.
        std::memcpy(out, row.data(), size_t((width_ + 7) / 8));
      } else if (bits_ == 24) {
        std::memcpy(out, row.data(), size_t(width_) * 3);
      } else if (bits_ == 32) {
        uint8_t* m = MaskRow(y);
        for (int32_t x = 0; x < width_; ++x) {
          std::memcpy(out + 3 * x, row.data() + 4 * x, 3);
          const uint8_t a = row[size_t(4 * x + 3)];
          // Tracked even when no mask is kept, because it decides below whether the AND rows
          // count, and they also affect the bitmap.
          alphaSeen = alphaSeen || a != 0;
          if (m) m[x] = a;
        }
      } else {
        auto& ix = indexes[size_t(y)];
        ix.resize(size_t(width_));
        for (int32_t x = 0; x < width_; ++x) {
          // The leftmost pixel sits in the highest bits. At one bit, x = 9 is bit 6 of byte 1; at
          // four bits, x = 5 is the low half of byte 2.
          const uint8_t v = bits_ == 8   ? row[size_t(x)]
                            : bits_ == 1 ? uint8_t(row[size_t(x / 8)] >> (7 - x % 8) & 1)
                                         : uint8_t(x % 2 == 0 ? row[size_t(x / 2)] >> 4 : row[size_t(x / 2)] & 15);
          ix[size_t(x)] = palette_.Index(v);
        }
      }
      // Being stopped is not a failure, hence true. The AND rows are then not applied, and a
      // palette image is left with the zeros it was filled with.
      if (progress_.Step()) return true;
    }
    const int64_t andLen = AndRowLen();
    // A 32 x 32 picture has AND rows of 4 bytes, so at least 128 bytes must be left for the mask
    // to count as whole.
    const bool wholeAnd = r_.Remaining() / andLen >= height_;
    // 24 and 32 bits take the AND mask only when all of it is there; 32 bits
    // only when the alpha bytes say nothing. Alpha bytes that are all 0 with
    // no mask to replace them are an unused fourth byte, not transparency.
    const bool useAnd = bits_ <= 8 || (wholeAnd && (bits_ == 24 || !alphaSeen));
    const TRGB background = Background();
    std::vector<uint8_t> andRow(static_cast<size_t>(andLen));
    for (int32_t k = 0; k < height_; ++k) {
      const int32_t y = height_ - 1 - k;
      // A cut mask leaves its missing rows opaque.
      const bool have = useAnd && r_.TryReadBytes(andRow.data(), andLen);
      if (!have) std::fill(andRow.begin(), andRow.end(), 0);
      auto* out = static_cast<uint8_t*>(bitmap_.GetScanline(y));
      uint8_t* m = MaskRow(y);
      for (int32_t x = 0; x < width_; ++x) {
        const bool masked = (andRow[size_t(x / 8)] & (0x80 >> (x % 8))) != 0;
        if (indexed) {
          const uint8_t i = indexes[size_t(y)][size_t(x)];
          // A native palette image keeps its index even under the mask, so its transparency is
          // carried by the mask alone. In 24 bits a masked pixel takes the background colour.
          if (bitmap_.GetPixelFormat() == ie8p)
            out[x] = i;
          else
            reinterpret_cast<TRGB*>(out)[x] = masked ? background : palette_.Colours[i];
        } else if (bits_ == 1 && masked) {
          // A masked pixel shows the background where its XOR bit is 0 and the inverse where it is
          // 1. On white, bit 0 becomes 1 and bit 1 becomes 0; on any other background, which
          // counts as black, the bit stays as it is.
          const bool xorBit = (out[x / 8] & (0x80 >> (x % 8))) != 0;
          const bool white = background == TRGB{255, 255, 255};
          if (xorBit == white)
            out[x / 8] &= uint8_t(~(0x80 >> (x % 8)));
          else
            out[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
        // A masked pixel becomes 0. At 24 and 32 bits the others are set to 255, which also
        // overwrites alpha bytes that were all 0; once a real alpha value was seen, the values
        // from the first pass stay.
        if (!m) continue;
        if (useAnd && masked)
          m[x] = 0;
        else if (bits_ >= 24 && (useAnd || !alphaSeen))
          m[x] = 255;
      }
    }
    return true;
  }

  TStream& stream_;
  R r_;
  TIEBitmap& bitmap_;
  TIOParamsVals& p_;
  TIECodecProgress& progress_;
  bool cursor_;
  std::unique_ptr<TIEMask>& mask_;
  bool ignoreAlpha_;
  // The position at construction, from which the directory's entries and data offsets are counted.
  int64_t start_;
  TIconEntry entry_;
  TBMPPalette palette_;
  int32_t bits_ = 0;
  bool twoColours_ = false;  // one bit a pixel of a palette other than black, white
  int32_t width_ = 0, height_ = 0;
  std::string failure_;
  TIEFailure failureKind_;
};

void ReadIconOrCursor(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, bool preview,
                      TIECodecProgress& progress, std::unique_ptr<TIEMask>& mask, bool ignoreAlpha, bool cursor) {
  TIconReader reader(stream, bitmap, params, progress, cursor, mask, ignoreAlpha);
  // Turns a false result into the abort flag with its reason. An exception, such as the one for an
  // unsupported native depth, passes through.
  if (!reader.Run(preview)) progress.Abort(reader.FailureKind(), reader.Failure());
}

}  // namespace

bool IsICOStream(TStream& Stream) { return IsIconDirectory(Stream, kIconType); }
bool IsCURStream(TStream& Stream) { return IsIconDirectory(Stream, kCursorType); }

void ReadICOStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                   TIECodecProgress& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  ReadIconOrCursor(Stream, Bitmap, IOParams, Preview, Progress, AlphaMask, IgnoreAlpha, false);
}

void ReadCURStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, bool Preview,
                   TIECodecProgress& Progress, std::unique_ptr<TIEMask>& AlphaMask, bool IgnoreAlpha) {
  ReadIconOrCursor(Stream, Bitmap, IOParams, Preview, Progress, AlphaMask, IgnoreAlpha, true);
}

// ---------------------------------------------------------------- writer

namespace {

// The order matters: BitsOf uses these values to index its table.
enum TIconKind : uint8_t { ikOneBit, ikFourBits, ikEightBits, ikTwentyFour, ikThirtyTwo };

// A count of 0 derives the kind from the parameters, with 8 bits as the fallback. Any count not
// listed, such as 16, is written as 24 bits.
TIconKind KindOf(int32_t bitCount, const TIOParamsVals& p) {
  switch (bitCount) {
    case 1: return ikOneBit;
    case 4: return ikFourBits;
    case 8: return ikEightBits;
    case 32: return ikThirtyTwo;
    case 0:
      if (p.SamplesPerPixel == 3 && p.BitsPerSample == 8) return ikTwentyFour;
      if (p.SamplesPerPixel == 4 && p.BitsPerSample == 8) return ikThirtyTwo;
      if (p.SamplesPerPixel == 1 && p.BitsPerSample == 1) return ikOneBit;
      if (p.SamplesPerPixel == 1 && p.BitsPerSample == 4) return ikFourBits;
      return ikEightBits;
    default: return ikTwentyFour;
  }
}

int32_t BitsOf(TIconKind kind) {
  constexpr int32_t bits[] = {1, 4, 8, 24, 32};
  return bits[kind];
}


// The counterpart of DpiOfPixelsPerMetre: 96 dots per inch give 3779.53, written as 3780, which
// reads back as 96.
int32_t PixelsPerMetre(int32_t dpi) { return int32_t(std::nearbyint(double(dpi) / 2.54 * 100.0)); }

using TIconPair = std::array<TRGB, 2>;
constexpr TIconPair kBlackWhite = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};

// A 24-bit copy whose pixels that are not opaque take the colour of the
// first opaque one: the AND mask clears them, and their own colours would
// take palette entries (or one of the two colours of one bit) from the
// visible ones. Null when there is no such pixel or no opaque one.
std::unique_ptr<TIEBitmap> VisibleColoursOnly(TIEBitmap& image) {
  if (image.GetPixelFormat() != ie24RGB || !image.HasAlphaChannel()) return nullptr;
  TIEBitmap& alpha = *image.GetAlphaChannel();
  const int32_t w = image.GetWidth(), h = image.GetHeight();
  bool clear = false, found = false;
  TRGB fill{};
  // One pass finds both things: whether any pixel is not opaque, and the colour of the first
  // opaque one in row order. Partly transparent pixels count as not opaque, by the same test that
  // sets the AND bits.
  for (int32_t y = 0; y < h; ++y) {
    const auto* a = static_cast<const uint8_t*>(alpha.GetScanline(y));
    for (int32_t x = 0; x < w; ++x) {
      if (a[x] != 255)
        clear = true;
      else if (!found)
        fill = image.GetPixel24(x, y), found = true;
    }
  }
  if (!clear || !found) return nullptr;
  // The change is made in a copy that the caller owns, so the picture to be written keeps its own
  // colours.
  std::unique_ptr<TIEBitmap> copy = TIEBitmap::CreateCopy(&image);
  for (int32_t y = 0; y < h; ++y) {
    const auto* a = static_cast<const uint8_t*>(alpha.GetScanline(y));
    auto* row = static_cast<TRGB*>(copy->GetScanline(y));
    for (int32_t x = 0; x < w; ++x)
      if (a[x] != 255) row[x] = fill;
  }
  return copy;
}

// The picture in the format the kind needs: ie1g for 1 bit; ie24RGB, or
// ie8p for the palette kinds, for the others. The alpha channel stays. At one
// bit a picture of two colours keeps them as its palette (bit 1 the second);
// any other is black and white.
TIconPair SuitKind(TIEBitmap& image, TIconKind kind) {
  const TIEPixelFormat f = image.GetPixelFormat();
  if (kind == ikOneBit) {
    if (f == ie1g) return kBlackWhite;
    TRGB c0{}, c1{};
    const std::unique_ptr<TIEBitmap> visible = VisibleColoursOnly(image);
    // The test for two colours runs on the cleaned copy, so a third colour hidden under
    // transparent pixels does not force the picture to black and white.
    if (std::unique_ptr<TIEBitmap> two = MakeBilevelFromTwoColors(visible ? *visible : image, c0, c1)) {
      std::unique_ptr<TIEBitmap> alpha;
      // Assign replaces the whole picture, so the alpha channel is saved before it and put back
      // after it.
      if (image.HasAlphaChannel()) alpha = TIEBitmap::CreateCopy(image.GetAlphaChannel());
      image.Assign(two.get());
      if (alpha) image.GetAlphaChannel()->Assign(alpha.get());
      return {c0, c1};
    }
    image.SetPixelFormat(ie1g);
    return kBlackWhite;
  }
  const bool palette = kind == ikFourBits || kind == ikEightBits;
  // A picture with a palette can stay as it is for the 4 and 8 bit kinds; WriteIconImage then
  // takes its indexes directly.
  if (f != ie24RGB && !(palette && f == ie8p)) image.SetPixelFormat(ie24RGB);
  return kBlackWhite;
}

// One image's info header, palette, XOR rows and AND rows.
void WriteIconImage(TStream& stream, TIEBitmap& image, TIconKind kind, const TIconPair& pair, TIOParamsVals& p) {
  const int32_t w = image.GetWidth(), h = image.GetHeight(), bits = BitsOf(kind);
  const int64_t xorLen = (int64_t(w) * bits + 31) / 32 * 4, andLen = (int64_t(w) + 31) / 32 * 4;
  const bool palette = kind == ikFourBits || kind == ikEightBits;
  const bool indexed = image.GetPixelFormat() == ie8p;
  const int32_t entries = kind == ikOneBit ? 2 : kind == ikFourBits ? 16 : kind == ikEightBits ? 256 : 0;
  TIEBitmap* alpha = image.HasAlphaChannel() ? image.GetAlphaChannel() : nullptr;

  uint8_t info[kInfoSize] = {};
  PutLE32(info, kInfoSize);
  PutLE32(info + 4, uint32_t(w));
  // The height counts the XOR and AND rows together, which ReadImage halves again.
  PutLE32(info + 8, uint32_t(2 * h));
  PutLE16(info + 12, 1);
  PutLE16(info + 14, uint32_t(bits));
  if (kind == ikOneBit || palette) PutLE32(info + 20, uint32_t(int64_t(h) * xorLen + int64_t(w) * h / 8));
  PutLE32(info + 24, uint32_t(PixelsPerMetre(p.DpiX())));
  PutLE32(info + 28, uint32_t(PixelsPerMetre(p.DpiY())));
  stream.WriteBuffer(info, kInfoSize);

  // Palette kinds: entry 0 stays black for the transparent pixels.
  std::vector<TRGB> colours(static_cast<size_t>(entries));
  std::unique_ptr<TIEQuantizer> quantizer;
  if (kind == ikOneBit) {
    colours.assign(pair.begin(), pair.end());
  } else if (palette && indexed) {
    // Takes the first 16 or 256 colours of the picture's own palette; here entry 0 is an ordinary
    // colour.
    for (int32_t i = 0; i < entries; ++i) colours[size_t(i)] = image.GetPaletteColor(i);
  } else if (palette) {
    const std::unique_ptr<TIEBitmap> visible = VisibleColoursOnly(image);
    // The quantizer gets one colour less than the palette has, 15 or 255, and writes them from
    // entry 1 on. Its indexes therefore have to be raised by one when pixels are written.
    quantizer = std::make_unique<TIEQuantizer>(visible ? *visible : image, colours.data() + 1, entries - 1);
    p.ColorMap = colours;
  }
  // One buffer serves both the XOR and the AND rows, so it has the longer of the two lengths.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(xorLen, andLen)));
  for (const TRGB& c : colours) {
    const uint8_t e[4] = {c.b, c.g, c.r, 0};
    stream.WriteBuffer(e, 4);
  }

  for (int32_t y = h - 1; y >= 0; --y) {
    // Clears the padding, and the half bytes too, which are put in with OR below.
    std::fill(bytes.begin(), bytes.end(), 0);
    const auto* in = static_cast<const uint8_t*>(image.GetScanline(y));
    const auto* a = alpha ? static_cast<const uint8_t*>(alpha->GetScanline(y)) : nullptr;
    for (int32_t x = 0; x < w; ++x) {
      switch (kind) {
        case ikOneBit:
          if (x % 8 == 0) bytes[size_t(x / 8)] = in[x / 8];
          break;
        case ikTwentyFour:
          std::memcpy(&bytes[size_t(3 * x)], in + 3 * x, 3);
          break;
        case ikThirtyTwo:
          std::memcpy(&bytes[size_t(4 * x)], in + 3 * x, 3);
          // A picture without an alpha channel is written as fully opaque, since a fourth byte of
          // 0 would mean transparent.
          bytes[size_t(4 * x + 3)] = a ? a[x] : 255;
          break;
        default: {
          int32_t v = 0;
          // An index above the palette is held to its last entry, so 20 becomes 15 at 4 bits. A
          // quantized pixel takes its index plus one, and one that is not opaque stays at 0, the
          // reserved entry.
          if (indexed)
            v = std::min<int32_t>(in[x], entries - 1);
          else if (!a || a[x] == 255)
            v = std::max(0, quantizer->ColorToIndex(reinterpret_cast<const TRGB*>(in)[x])) + 1;
          // Two pixels share a byte at 4 bits, the left one in the high half: 5 followed by 3
          // gives 0x53.
          if (kind == ikEightBits)
            bytes[size_t(x)] = uint8_t(v);
          else
            bytes[size_t(x / 2)] |= uint8_t(x % 2 == 0 ? v << 4 : v);
        }
      }
    }
    // A 1-bit row copies whole bytes: bits past the width stay as stored.
    stream.WriteBuffer(bytes.data(), int32_t(xorLen));
  }
  // The AND rows are written for every kind, as zeros when there is no alpha channel. Any alpha
  // below 255 sets the bit, so partial transparency survives only in the alpha bytes of 32-bit
  // images.
  for (int32_t y = h - 1; y >= 0; --y) {
    std::fill(bytes.begin(), bytes.end(), 0);
    const auto* a = alpha ? static_cast<const uint8_t*>(alpha->GetScanline(y)) : nullptr;
    for (int32_t x = 0; a && x < w; ++x)
      if (a[x] != 255) bytes[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    stream.WriteBuffer(bytes.data(), int32_t(andLen));
  }
}

}  // namespace

void WriteICOStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    const std::vector<TIOIconSize>& Sizes, const std::vector<int32_t>& BitCounts) {
  // Sizes past the sixteenth are ignored and not checked either.
  const int32_t n = int32_t(std::min<size_t>(Sizes.size(), 16));
  const bool sizesFit = std::all_of(Sizes.begin(), Sizes.begin() + n, [](const TIOIconSize& s) {
    return s.Width >= 1 && s.Height >= 1 && s.Width <= 256 && s.Height <= 256;
  });
  // These checks come before the first write, so a refused call leaves the stream as it was.
  if (n == 0 || !sizesFit || Bitmap.IsEmpty()) {
    Progress.Abort(Bitmap.IsEmpty() ? "ICO: an empty picture cannot be written"
                                    : "ICO: the icon sizes asked for are none, or not within 1 to 256 a side");
    return;
  }
  const int64_t start = Stream.Position();
  uint8_t header[6] = {};
  PutLE16(header + 2, kIconType);
  PutLE16(header + 4, uint32_t(n));
  Stream.WriteBuffer(header, 6);
  // Zeros hold the directory's place, because the data sizes and offsets are not known until the
  // images have been written.
  std::vector<uint8_t> directory(size_t(n) * kEntrySize);
  Stream.WriteBuffer(directory.data(), int32_t(directory.size()));
  IOParams.FreeColorMap();
  // This changes the caller's parameters: for a picture that is not 24-bit, a bit count of 0 then
  // makes KindOf choose one bit.
  if (Bitmap.GetPixelFormat() != ie24RGB) {
    IOParams.BitsPerSample = 1;
    IOParams.SamplesPerPixel = 1;
  }
  Progress.Begin(n);
  for (int32_t i = 0; i < n; ++i) {
    // Leaves the zeroed directory in place, as the real one is written after the loop.
    if (Progress.Aborted()) return;
    const TIOIconSize size = Sizes[size_t(i)];
    // A size without a matching bit count is treated as if 0 had been given.
    const TIconKind kind = KindOf(size_t(i) < BitCounts.size() ? BitCounts[size_t(i)] : 0, IOParams);
    TIEBitmap image;
    if (!image.Allocate(size.Width, size.Height, ie24RGB)) {
      Progress.Abort("ICO: no memory for an icon image");
      return;
    }
    // Each size is made afresh from the source, so no loss adds up from one to the next. A bilevel
    // picture goes without the filter, since blending would bring in greys.
    ResampleBitmap(Bitmap, image, Bitmap.GetPixelFormat() == ie1g ? rfNone : rfFastLinear);
    const TIconPair pair = SuitKind(image, kind);
    const int64_t offset = Stream.Position();
    WriteIconImage(Stream, image, kind, pair, IOParams);
    // The size comes from how far the stream has moved, so it covers the header, palette and both
    // sets of rows.
    const int64_t byteSize = Stream.Position() - offset;

    uint8_t* e = directory.data() + size_t(i) * kEntrySize;
    const int32_t bits = BitsOf(kind);
    // A side of 256 wraps to 0 in the byte, which is how the format writes it.
    e[0] = uint8_t(size.Width);
    e[1] = uint8_t(size.Height);
    // 8 bits would need 256, which does not fit, so 255 is stored; 4 bits give 16, and depths
    // above 8 give 0.
    e[2] = bits <= 8 ? uint8_t(std::min(1 << bits, 255)) : 0;
    PutLE16(e + 4, bits <= 8 ? 0 : 1);
    PutLE16(e + 6, bits <= 8 ? 0 : uint32_t(bits));
    PutLE32(e + 8, uint32_t(byteSize));
    // Offsets count from the start of the icon. With two images the first one lies at 6 + 2 * 16 =
    // 38.
    PutLE32(e + 12, uint32_t(offset - start));
    Progress.Step();
  }
  const int64_t end = Stream.Position();
  // Goes back over the placeholder behind the 6-byte header, then returns to the end, so that
  // whatever the caller writes next follows the icon. The stream must therefore be able to seek.
  Stream.SetPosition(start + 6);
  Stream.WriteBuffer(directory.data(), int32_t(directory.size()));
  Stream.SetPosition(end);
}
