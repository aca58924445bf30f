// Truevision Targa files up to version 2.0, with the extension area and the
// footer. Numbers are little-endian.
//
//   0   header (18 bytes): ID length, colour map type, image type, first map
//       entry, map length, map entry bits, x and y origin, width, height,
//       pixel depth, descriptor (bits 0-3 alpha bits, 4 right-to-left,
//       5 top-down)
//   18  image ID, colour map, pixel data (raw or run-length packets)
//   ..  extension area (495 bytes), wherever the footer says
//   end footer (26 bytes): extension offset, developer offset, signature
#include "imaging/formats/ietgafil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/sysutils.h"

namespace {

// Reads and writes Targa pictures, carrying the extension area's texts, date and ratios in the
// parameters. Reading takes the extension from the stream's end first, then the header, image ID
// and colour map, and only then allocates the bitmap and decodes row by row through one decoder
// whose packet state carries over from row to row. Writing picks a depth from the sample settings,
// the bitmap's format and the mask, then sends header, ID, map, rows, extension and footer in that
// order. The probe and the reader share one header check. The public read function turns
// exceptions and false results into an abort with a text.
constexpr int32_t kHeaderSize = 18;
constexpr int32_t kFooterSize = 26;
constexpr int32_t kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";  // with its zero byte: 18 bytes


// The defaults are all zero, which HeaderPasses refuses, so a header that was not filled in does
// not count as a picture.
struct TTGAHeader {
  uint8_t idLength = 0, mapType = 0, imageType = 0, mapBits = 0, depth = 0, descriptor = 0;
  uint16_t mapFirst = 0, mapLength = 0, x = 0, y = 0, width = 0, height = 0;
};

// Needs all 18 bytes at h; the fields are picked out one at a time, so the struct's own layout
// does not have to match the file's.
TTGAHeader ParseHeader(const uint8_t* h) {
  TTGAHeader t;
  t.idLength = h[0];
  t.mapType = h[1];
  t.imageType = h[2];
  t.mapFirst = LE16(h + 3);
  t.mapLength = LE16(h + 5);
  t.mapBits = h[7];
  t.x = LE16(h + 8);
  t.y = LE16(h + 10);
  t.width = LE16(h + 12);
  t.height = LE16(h + 14);
  t.depth = h[16];
  t.descriptor = h[17];
  return t;
}

// The header has no signature, so this is a test of plausible values. It is wider than the
// decoder: depth 4 and run-length 1-bit data pass here and are refused later in ReadTGA with a
// text of their own.
bool HeaderPasses(const TTGAHeader& t) {
  const bool type = (t.imageType >= 1 && t.imageType <= 3) || (t.imageType >= 9 && t.imageType <= 11);
  const uint8_t d = t.depth;
  const bool depth = d == 1 || d == 4 || d == 8 || d == 16 || d == 24 || d == 32;
  return type && depth && t.mapType <= 1 && t.width != 0 && t.height != 0;
}

// Text of a fixed field, up to its first zero byte.
AnsiString FieldText(const uint8_t* b, size_t n) {
  return AnsiString(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), n));
}

// Moves the stream, so the caller has to put the position back. The defaults are set before
// anything is read, and each early return leaves them standing.
void ReadExtension(TStream& stream, int64_t start, TIOParamsVals& p) {
  p.TGAAuthor.clear();
  p.TGAImageName.clear();
  p.TGADateTime = Date();
  p.TGABackground = TRGB{};
  p.TGAAspectRatio = 1.0;
  p.TGAGamma = 2.2;
  const int64_t size = stream.Size();
  // Less than 44 bytes cannot hold both a header and a footer, and the seek below would land
  // before the picture's start.
  if (size - start < kHeaderSize + kFooterSize) return;
  uint8_t footer[kFooterSize];
  stream.SetPosition(size - kFooterSize);
  stream.ReadBuffer(footer, kFooterSize);
  const uint32_t offset = LE32(footer);
  // The field is 18 bytes and the signature 17 characters, so the comparison also needs the
  // closing zero: with another byte there, the text would be 18 long and differ.
  if (FieldText(footer + 8, 18) != kSignature || offset == 0) return;
  // An extension area that is not all inside the file is ignored.
  if (int64_t(offset) > size - start - kExtensionSize) return;
  uint8_t e[kExtensionSize];
  // The offset counts from the picture's start, not the stream's, which matters when the picture
  // lies inside a larger stream. WriteTGA stores it the same way.
  stream.SetPosition(start + offset);
  stream.ReadBuffer(e, kExtensionSize);
  p.TGAAuthor = FieldText(e + 2, 41);
  p.TGAImageName = FieldText(e + 379, 41);
  const uint16_t month = LE16(e + 367), day = LE16(e + 369), year = LE16(e + 371);
  const uint16_t hour = LE16(e + 373), minute = LE16(e + 375), second = LE16(e + 377);
  TDateTime date = 0;
  // One field out of range, or a day the month does not have, such as 31 February, drops the whole
  // stamp and keeps today's date from above.
  if (month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 1 && year <= 2499 && hour < 24 && minute < 60 &&
      second < 60 && TryEncodeDate(year, month, day, date))
    p.TGADateTime = date + EncodeTime(hour, minute, second, 0);
  // TRGB starts with blue, so the bytes are taken in reverse: 471 is red, 472 green, 473 blue, as
  // PutExtension writes them.
  p.TGABackground = TRGB{e[473], e[472], e[471]};
  const uint16_t an = LE16(e + 474), ad = LE16(e + 476), gn = LE16(e + 478), gd = LE16(e + 480);
  // A zero on either side of the ratio means no value, and the default stays; this also keeps the
  // division from a zero denominator.
  if (an && ad) p.TGAAspectRatio = double(an) / ad;
  if (gn && gd) p.TGAGamma = double(gn) / gd;
}

// What the pixel conversion needs to know. ReadTGA has to settle the palettes and both flags
// before it asks CarriesAlpha or decodes the first row.
struct TTGAContext {
  TTGAHeader h;
  std::array<TRGB, 256> palette{};
  std::array<uint8_t, 256> alphaPalette{};
  bool paletteAlpha = false;
  // Image types 3 and 11 at 16 bits: a grey byte, then an alpha byte.
  bool greyAlpha = false;
  // The file's values give alpha; otherwise an alpha row is all 255.
  bool CarriesAlpha() const { return h.depth == 32 || greyAlpha || (h.depth == 8 && paletteAlpha); }
};

// A 15- or 16-bit colour, 5 bits each of red, green and blue from the top.
TRGB Colour555(uint16_t v) {
  // Blue is in the low five bits and comes first in TRGB. For 0x001F the three values are 31, 0
  // and 0, which is full blue.
  return TRGB{IEScaleBitsToByte(v, 5), IEScaleBitsToByte(v >> 5, 5), IEScaleBitsToByte(v >> 10, 5)};
}

// n pixel values of the file (1 to 4 bytes each) into colours and, when the
// values carry it and alpha is given, alpha.
void ConvertPixels(const TTGAContext& c, const uint8_t* v, int32_t n, TRGB* rgb, uint8_t* alpha) {
  // Depth 1 does not come here, and depth 4 is refused before decoding. Where the values carry no
  // alpha, the alpha array is left untouched, so the caller must have filled it.
  switch (c.h.depth) {
    case 8:
      for (int32_t i = 0; i < n; ++i) rgb[i] = c.palette[v[i]];
      if (alpha && c.paletteAlpha)
        for (int32_t i = 0; i < n; ++i) alpha[i] = c.alphaPalette[v[i]];
      break;
    case 16:
      if (c.greyAlpha) {
        for (int32_t i = 0; i < n; ++i) rgb[i] = TRGB{v[2 * i], v[2 * i], v[2 * i]};
        if (alpha)
          for (int32_t i = 0; i < n; ++i) alpha[i] = v[2 * i + 1];
      } else {
        for (int32_t i = 0; i < n; ++i) rgb[i] = Colour555(LE16(v + 2 * i));
      }
      break;
    case 24:  // blue, green, red as TRGB keeps them
      // The plain copy relies on TRGB being three packed bytes in the file's order.
      std::memcpy(rgb, v, size_t(n) * 3);
      break;
    default:  // 32: blue, green, red, alpha
      for (int32_t i = 0; i < n; ++i) rgb[i] = TRGB{v[4 * i], v[4 * i + 1], v[4 * i + 2]};
      if (alpha)
        for (int32_t i = 0; i < n; ++i) alpha[i] = v[4 * i + 3];
      break;
  }
}

// Rows out of the pixel data, decoded straight into the caller's row. A
// run-length packet may run past a row's end: the rest is for the next row.
class TTGARowDecoder {
public:
  // At 1 bit a pixel bpp_ is 0. Row sends that depth to Bytes, which does not use it; in Values it
  // would be a division by zero.
  TTGARowDecoder(const TTGAContext& c, TStream& stream, bool rle)
      : c_(c), in_(stream), rle_(rle), bpp_(size_t(c.h.depth / 8)) {}

  // The pixels (or, at 1 bit, the bytes) written: width unless the data ends first.
  int32_t Row(uint8_t* row, uint8_t* alpha, int32_t width) {
    if (c_.h.depth == 1) return Bytes(row, (width + 7) / 8);  // run-length 1-bit data is refused earlier
    auto* rgb = reinterpret_cast<TRGB*>(row);
    return rle_ ? Packets(rgb, alpha, width) : Values(rgb, alpha, 0, width);
  }

private:
  int32_t Bytes(uint8_t* out, int32_t count) {
    int32_t x = 0;
    // The window holds only part of the stream at a time, so a row may take several rounds, each
    // copying what is at hand. The count falls short only when the data ends.
    while (x < count && in_.Need(1)) {
      const int32_t k = int32_t(std::min<size_t>(size_t(count - x), in_.Available()));
      std::memcpy(out + x, in_.Data(), size_t(k));
      in_.Consume(size_t(k));
      x += k;
    }
    return x;
  }
  // Raw values for pixels x up to end; the pixel reached.
  int32_t Values(TRGB* rgb, uint8_t* alpha, int32_t x, int32_t end) {
    // Need asks for one whole pixel, so k is at least 1 and the loop moves on. A pixel split at
    // the window's end is left there by the rounding down of Available() / bpp_ and is taken in
    // the next round.
    while (x < end && in_.Need(bpp_)) {
      const int32_t k = int32_t(std::min<size_t>(size_t(end - x), in_.Available() / bpp_));
      ConvertPixels(c_, in_.Data(), k, rgb + x, alpha ? alpha + x : nullptr);
      in_.Consume(size_t(k) * bpp_);
      x += k;
    }
    return x;
  }
  // Works through packets until the row is full. With head 0x85, a run of 6, and 4 pixels left in
  // the row, n is 4 and pending_ stays 2; the next call starts with those 2 pixels of runColour_
  // and reads no new head.
  int32_t Packets(TRGB* rgb, uint8_t* alpha, int32_t width) {
    int32_t x = 0;
    while (x < width) {
      if (pending_ == 0) {
        if (!in_.Need(1)) return x;
        const uint8_t head = *in_.Data();
        in_.Consume(1);
        pending_ = (head & 0x7F) + 1;
        run_ = (head & 0x80) != 0;
        if (run_) {
          // Returns with pending_ already set though no value was read. That is harmless only
          // because ReadTGA stops at the first short row and does not call again.
          if (!in_.Need(bpp_)) return x;
          // Reset for each run, because ConvertPixels leaves the alpha alone when the values have
          // none, and the last run's would stay.
          runAlpha_ = 255;
          ConvertPixels(c_, in_.Data(), 1, &runColour_, &runAlpha_);
          in_.Consume(bpp_);
        }
      }
      const int32_t n = std::min(pending_, width - x);
      if (run_) {
        std::fill(rgb + x, rgb + x + n, runColour_);
        if (alpha && c_.CarriesAlpha()) std::memset(alpha + x, runAlpha_, size_t(n));
        x += n;
        pending_ -= n;
      } else {
        const int32_t reached = Values(rgb, alpha, x, x + n);
        // Counts only the pixels really read, so pending_ still matches the stream's position when
        // the data ends inside a raw packet.
        pending_ -= reached - x;
        if (reached < x + n) return reached;
        x = reached;
      }
    }
    return x;
  }

  // Held by reference: the context must outlive the decoder, and its palettes must not change
  // while rows are read.
  const TTGAContext& c_;
  TIEStreamWindow in_;
  bool rle_;
  size_t bpp_;
  // Pixels still owed by the current packet, 0 when the next byte is a packet head. Together with
  // run_, runColour_ and runAlpha_ it survives from one Row call to the next.
  int32_t pending_ = 0;
  bool run_ = false;
  TRGB runColour_{};
  uint8_t runAlpha_ = 255;
};

// Mirrors exactly width pixels and leaves the row's padding where it is. At 1 bit it reads from a
// copy, since writing in place would overwrite bits still to be read. For width 10, pixel 0 takes
// bit 9, which a reversal of whole bytes would not give.
void MirrorRow(uint8_t* row, uint8_t* alpha, int32_t width, bool bilevel) {
  if (bilevel) {
    std::vector<uint8_t> copy(row, row + (width + 7) / 8);
    for (int32_t x = 0; x < width; ++x) SetBit(row, x, GetBit(copy.data(), width - 1 - x));
  } else {
    auto* rgb = reinterpret_cast<TRGB*>(row);
    std::reverse(rgb, rgb + width);
  }
  if (alpha) std::reverse(alpha, alpha + width);
}

// False, with the reason in why, when the file cannot be read as a picture.
bool ReadTGA(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& p, TIECodecProgress& progress, bool preview,
             std::unique_ptr<TIEMask>& mask, bool noMask, std::string& why) {
  const auto fail = [&why](std::string text) {
    why = "Targa: " + std::move(text);
    return false;
  };
  const int64_t start = stream.Position();
  // Comes first because it seeks to the stream's end; the position is put back before the header
  // is read.
  ReadExtension(stream, start, p);
  stream.SetPosition(start);
  uint8_t raw[kHeaderSize];
  if (stream.Read(raw, kHeaderSize) != kHeaderSize) return fail("the header is cut short");
  TTGAContext c;
  c.h = ParseHeader(raw);
  const TTGAHeader& h = c.h;
  if (!HeaderPasses(h))
    return fail("image type " + std::to_string(h.imageType) + ", depth " + std::to_string(h.depth) +
                ", colour map type " + std::to_string(h.mapType) + " and size " + std::to_string(h.width) + " x " +
                std::to_string(h.height) + " are not a Targa picture's");
  p.TGAXPos = h.x;
  p.TGAYPos = h.y;
  std::string id(h.idLength, '\0');
  if (stream.Read(id.data(), h.idLength) != h.idLength) return fail("the image ID is cut short");
  p.TGADescription = FieldText(reinterpret_cast<const uint8_t*>(id.data()), id.size());

  // A fallback palette for indexes that the file's map does not set: 3 bits of red, 3 of green, 2
  // of blue. Index 37 is r 1, g 1, b 1, which gives red 60, green 60 and blue 124.
  for (int r = 0; r < 8; ++r)
    for (int g = 0; g < 8; ++g)
      for (int b = 0; b < 4; ++b)
        c.palette[size_t(r * 32 + g * 4 + b)] = TRGB{uint8_t(b * 64 + 60), uint8_t(g * 32 + 28), uint8_t(r * 32 + 28)};
  // Entries that the map does not reach stay opaque.
  c.alphaPalette.fill(255);
  p.FreeColorMap();
  if (h.mapType == 1) {
    // Rounds up to whole bytes: 15 and 16 bits take 2, 24 take 3 and 32 take 4.
    const int32_t entryBytes = (h.mapBits + 7) / 8;
    if (h.mapLength > 0 && h.mapBits != 15 && h.mapBits != 16 && h.mapBits != 24 && h.mapBits != 32)
      return fail("colour map entries of " + std::to_string(h.mapBits) + " bits are not read");
    std::vector<uint8_t> map(size_t(h.mapLength) * size_t(entryBytes));
    // The whole map is read, even entries past index 255 that are dropped below, because the pixel
    // data starts right behind it.
    if (stream.Read(map.data(), int32_t(map.size())) != int32_t(map.size())) return fail("the colour map is cut short");
    for (int32_t i = 0; i < h.mapLength; ++i) {
      // The map may start above 0: with mapFirst 16, its first entry becomes palette index 16.
      const int32_t index = h.mapFirst + i;
      if (index > 255) break;  // the palette has 256 entries
      const uint8_t* e = map.data() + size_t(i) * size_t(entryBytes);
      if (entryBytes == 2) {
        c.palette[size_t(index)] = Colour555(LE16(e));
      } else {
        c.palette[size_t(index)] = TRGB{e[0], e[1], e[2]};
        if (entryBytes == 4) {
          c.alphaPalette[size_t(index)] = e[3];
          c.paletteAlpha = true;
        }
      }
    }
    p.ColorMap.assign(c.palette.begin(), c.palette.begin() + std::min<int32_t>(h.mapLength, 256));
    p.TGAGrayLevel = false;
  } else if (h.depth == 8) {
    // Without a map the 8-bit values are the grey levels themselves, so the palette maps each
    // index to itself and replaces the fallback.
    for (int i = 0; i < 256; ++i) c.palette[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
    p.TGAGrayLevel = true;
  } else if (h.depth == 1) {
    c.palette[0] = TRGB{};
    c.palette[1] = TRGB{255, 255, 255};
  }
  const bool rle = h.imageType >= 9;
  // Must be set before the decoder is used and before CarriesAlpha is asked; it decides whether
  // two bytes are grey with alpha or a 5-bit colour.
  c.greyAlpha = h.depth == 16 && (h.imageType == 3 || h.imageType == 11);
  p.TGACompressed = rle;
  p.Width = p.FullWidth = h.width;
  p.Height = p.FullHeight = h.height;
  p.SetDpiX(IEDefaultDpiX);
  p.SetDpiY(IEDefaultDpiY);
  p.SetImageCount(1);
  switch (h.depth) {
    case 1: p.BitsPerSample = 1; p.SamplesPerPixel = 1; break;
    case 8: p.BitsPerSample = 8; p.SamplesPerPixel = 1; break;
    case 16:
      p.BitsPerSample = c.greyAlpha ? 8 : 5;
      p.SamplesPerPixel = c.greyAlpha ? 2 : 3;
      break;
    case 24: p.BitsPerSample = 8; p.SamplesPerPixel = 3; break;
    case 32: p.BitsPerSample = 8; p.SamplesPerPixel = 4; break;
    default: break;
  }
  // Layouts without a decoding are refused rather than shown blank.
  if (h.depth == 4) return fail("4-bit pixels are not decoded");
  if (h.depth == 1 && rle) return fail("run-length coded 1-bit pixels are not decoded");
  // A preview ends with the parameters filled and the bitmap and mask untouched. The refusals
  // above come first, so a preview of such a file fails too.
  if (preview) return true;

  // Limits the header's size claim by the bytes that are left, before any memory is taken. With
  // 1000 bytes left, run-length data can give 64000 pixels and raw 24-bit data 8000 / 24 = 333.
  const int64_t left = std::max<int64_t>(0, stream.Size() - stream.Position());
  // A run packet of 2 bytes gives 128 pixels; raw data 8 / depth pixels a byte.
  const int64_t plausible = rle ? win::SaturatingProduct(left, 64) : win::SaturatingProduct(left, 8) / h.depth;
  const std::string size = std::to_string(h.width) + " x " + std::to_string(h.height);
  if (!win::ImagePixelsAllowed(h.width, h.height, plausible))
    return fail(size + " pixels are more than the file's data can hold");

  const bool bilevel = h.depth == 1;
  const TIEPixelFormat format = bilevel ? ie1g : ie24RGB;
  // Every row is written below, each page once: nothing is cleared first.
  if (!bitmap.AllocateForOverwrite(h.width, h.height, format)) {
    // The text goes into why as well, because ReadTGAStream passes it to Abort on each false
    // return.
    why = IENoBufferText("Targa", "picture", bitmap, h.width, h.height, format);
    progress.Abort(IENoBufferFailure(), why);
    return false;
  }
  // Wider than CarriesAlpha: a 24-bit picture with a 32-bit map gets a mask too, though its pixels
  // hold no alpha. The row loop fills such a mask with 255.
  const bool withAlpha = !noMask && (h.depth == 32 || c.greyAlpha || (h.mapType == 1 && h.mapBits == 32));
  if (withAlpha) {
    if (!mask) mask = std::make_unique<TIEMask>();
    mask->AllocateBits(h.width, h.height, 8);
  } else {
    mask.reset();
  }
  const int32_t rowBytes = bilevel ? (h.width + 7) / 8 : h.width * 3;
  const size_t rowLen = size_t(bitmap.GetRowLen()), maskLen = withAlpha ? size_t(mask->RowLen()) : 0;
  const bool topDown = h.descriptor & 0x20, rightToLeft = h.descriptor & 0x10;
  const bool ownAlpha = c.CarriesAlpha();
  // One decoder serves all rows. It must start with the stream right behind the colour map, and a
  // new one per row would lose the open packet and the bytes already in the window.
  TTGARowDecoder decoder(c, stream, rle);
  // What the data does not reach is black and opaque: a row from its filled
  // pixels (bytes at 1 bit) on, and the rows from the i-th on.
  const auto blankTail = [&](uint8_t* row, uint8_t* alpha, int32_t filled) {
    // filled counts bytes at 1 bit and pixels otherwise, the same units as Row's result. For that
    // reason the alpha row is not indexed by it at 1 bit.
    const size_t done = bilevel ? size_t(filled) : size_t(filled) * 3;
    std::memset(row + done, 0, rowLen - done);
    if (alpha && !bilevel) std::memset(alpha + filled, 255, maskLen - size_t(filled));
  };
  // Needed on each early end, since the bitmap was allocated without clearing and the rows not
  // reached would show whatever the memory held.
  const auto blankFrom = [&](int32_t i) {
    for (; i < h.height; ++i) {
      const int32_t y = topDown ? i : h.height - 1 - i;
      if (withAlpha) std::memset(mask->GetScanline(y), 255, maskLen);
      blankTail(static_cast<uint8_t*>(bitmap.GetScanline(y)), nullptr, 0);
    }
  };
  progress.Begin(h.height);
  for (int32_t i = 0; i < h.height; ++i) {
    // Without the top-down bit the file's first row is the lowest: at height 100, row 0 goes to
    // scanline 99.
    const int32_t y = topDown ? i : h.height - 1 - i;
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    uint8_t* alpha = withAlpha ? mask->GetScanline(y) : nullptr;
    if (alpha && !ownAlpha) std::memset(alpha, 255, size_t(h.width));
    const int32_t reached = decoder.Row(row, alpha, h.width);
    const bool whole = reached == (bilevel ? rowBytes : h.width);
    // Blanks before mirroring, so that in a right-to-left file the missing pixels end up on the
    // left, where they belong. The other order would wipe pixels that were read.
    if (!whole) blankTail(row, alpha, reached);
    if (rightToLeft) MirrorRow(row, alpha, h.width, bilevel);
    if (whole && rowLen > size_t(rowBytes)) std::memset(row + rowBytes, 0, rowLen - size_t(rowBytes));
    if (whole && alpha && maskLen > size_t(h.width)) std::memset(alpha + h.width, 255, maskLen - size_t(h.width));
    if (!whole) {
      // A short file keeps the rows it has, the one it ends in as far as it
      // goes, but it is no whole picture.
      blankFrom(i + 1);
      return fail("the pixel data ends in row " + std::to_string(i + 1) + " of " + std::to_string(h.height));
    }
    // A stop asked for by the progress is no failure: the remaining rows are blanked and the
    // result is still true.
    if (progress.Step()) {
      blankFrom(i + 1);
      break;
    }
  }
  // A mask that turns out empty is dropped, so the caller gets none at all.
  if (mask) {
    mask->RecalcBoundingBox();
    if (mask->IsEmpty()) mask.reset();
  }
  return true;
}

// ---- writing

void PutExtension(uint8_t* e, const TIOParamsVals& p) {
  // Expects e to be zeroed. The texts are cut to 40 of their 41 bytes and copied without an end,
  // so the closing zero is the one already there.
  PutLE16(e, kExtensionSize);
  std::memcpy(e + 2, p.TGAAuthor.data(), std::min<size_t>(p.TGAAuthor.size(), 40));
  uint16_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
  DecodeDate(p.TGADateTime, year, month, day);
  DecodeTime(p.TGADateTime, hour, minute, second, ms);
  const uint16_t stamp[6] = {month, day, year, hour, minute, second};
  for (int i = 0; i < 6; ++i) PutLE16(e + 367 + 2 * i, stamp[i]);
  std::memcpy(e + 379, p.TGAImageName.data(), std::min<size_t>(p.TGAImageName.size(), 40));
  e[470] = 0;
  e[471] = p.TGABackground.r;
  e[472] = p.TGABackground.g;
  e[473] = p.TGABackground.b;
  // numerator / 10000, with a smaller denominator where the numerator would
  // not fit its 16 bits.
  auto ratio = [](uint8_t* at, double v) {
    // Also catches a NaN. The pair stays 0 and 0, which ReadExtension takes as its default of 1.0
    // or 2.2.
    if (!(v > 0)) return;
    // A gamma of 2.2 becomes 22000 / 10000. For 10.0 the numerator would be 100000, so the
    // denominator drops to 1000 and 10000 / 1000 is stored. Values above 65535 end at 65535 / 1.
    int32_t den = 10000;
    while (den > 1 && v * den > 65535) den /= 10;
    PutLE16(at, uint32_t(std::min(65535.0, std::trunc(v * den))));
    PutLE16(at + 2, uint32_t(den));
  };
  ratio(e + 474, p.TGAAspectRatio);
  ratio(e + 478, p.TGAGamma);
}

// Changes p as it goes: TGACompressed is switched off for depths written raw, and ColorMap takes
// the palette in use. The mask counts only when the sample settings ask for neither 1 bit nor a
// palette.
bool WriteTGA(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& p, TIECodecProgress& progress, TIEMask* mask) {
  const TIEPixelFormat format = bitmap.GetPixelFormat();
  if (format != ie24RGB && format != ie1g)
    return progress.Refuse("Targa: the writer takes 24-bit colour or 1-bit pictures");
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  if (w < 1 || h < 1 || w > 65535 || h > 65535)
    return progress.Refuse("Targa: a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                           " pixels; Targa holds 1 to 65535 a side");
  const int64_t start = stream.Position();

  int32_t depth = 24;
  std::unique_ptr<TIEBitmap> bilevel;
  TIEBitmap* source = &bitmap;
  std::array<TRGB, 256> palette{};
  int32_t paletteCount = 0;
  std::unique_ptr<TIEQuantizer> quantizer;
  // A Targa of one bit a pixel is grey: a picture of two other colours (one
  // read from a two-entry palette) keeps them in an 8-bit colour map.
  bool twoColours = false;
  if (p.SamplesPerPixel == 1 && p.BitsPerSample == 1 && format == ie24RGB) {
    TRGB c0, c1;
    bilevel = MakeBilevelFromTwoColors(bitmap, c0, c1);
    const auto blackOrWhite = [](const TRGB& c) { return c == TRGB{0, 0, 0} || c == TRGB{255, 255, 255}; };
    twoColours = bilevel && !(blackOrWhite(c0) && blackOrWhite(c1));
    // The 8-bit path quantizes the original picture, so the 1-bit copy is of no more use.
    if (twoColours) bilevel.reset();
  }
  if (twoColours) {
    depth = 8;
    paletteCount = 256;
    quantizer = std::make_unique<TIEQuantizer>(bitmap, palette.data(), paletteCount);
    p.ColorMap.assign(palette.begin(), palette.begin() + paletteCount);
  } else if (p.SamplesPerPixel == 1 && p.BitsPerSample == 1) {
    depth = 1;
    p.TGACompressed = false;
    if (format == ie24RGB) {
      // Still empty when the picture was not reduced to two colours above. The conversion works on
      // a copy, so the caller's bitmap keeps its format.
      if (!bilevel) {
        bilevel = std::make_unique<TIEBitmap>();
        bilevel->Assign(&bitmap);
        bilevel->ConvertToFormat(ie1g);
      }
      source = bilevel.get();
    }
  } else if (p.SamplesPerPixel == 1 && (p.BitsPerSample == 4 || p.BitsPerSample == 8)) {
    depth = p.BitsPerSample;
    paletteCount = 1 << depth;
    if (format == ie24RGB) {
      quantizer = std::make_unique<TIEQuantizer>(bitmap, palette.data(), paletteCount);
    } else {
      // A 1-bit source needs just two entries; entry 0 is already black.
      palette[1] = TRGB{255, 255, 255};
    }
    p.ColorMap.assign(palette.begin(), palette.begin() + paletteCount);
    if (depth == 4) p.TGACompressed = false;
  } else if (mask) {
    depth = 32;
    p.TGACompressed = false;
  }
  // Grey files carry no map: the row loop replaces each palette index by the grey of its colour.
  // Two-colour pictures are kept out, as they would lose their colours.
  const bool grey = depth == 8 && p.TGAGrayLevel && !twoColours;
  const bool mapped = (depth == 4 || depth == 8) && !grey;
  const bool rle = p.TGACompressed && (depth == 8 || depth == 24);

  // The ID's length byte also counts its closing zero.
  const std::string id = p.TGADescription.substr(0, 254);
  uint8_t head[kHeaderSize] = {};
  // At most 254 characters and the zero give 255, the largest value the byte holds.
  head[0] = uint8_t(id.size() + 1);
  head[1] = mapped ? 1 : 0;
  // Gives 1 for mapped, 2 for colour and 3 for grey or 1-bit, with 8 added for run-length: a
  // mapped 8-bit picture with packets is type 9, a grey one 11.
  head[2] = uint8_t((depth == 1 || grey ? 3 : mapped ? 1 : 2) + (rle ? 8 : 0));
  if (mapped) {
    PutLE16(head + 5, uint32_t(paletteCount));
    head[7] = 24;
  }
  PutLE16(head + 8, uint32_t(p.TGAXPos));
  PutLE16(head + 10, uint32_t(p.TGAYPos));
  PutLE16(head + 12, uint32_t(w));
  PutLE16(head + 14, uint32_t(h));
  head[16] = uint8_t(depth);
  // Rows are written from the top, so bit 5 is set; 32-bit files add 8 alpha bits, giving 0x28.
  head[17] = uint8_t(0x20 | (depth == 32 ? 8 : 0));
  // Collects a failure from any of the writes; it is looked at only on return.
  bool error = false;
  IEStreamWriteChecked(stream, error, head, kHeaderSize);
  IEStreamWriteChecked(stream, error, id.c_str(), int32_t(id.size() + 1));
  if (mapped) IEStreamWriteChecked(stream, error, palette.data(), paletteCount * 3);

  const int32_t srcBits = source->GetPixelFormat() == ie1g ? 1 : 24;
  // For a width of 5 this is 1 byte at depth 1, 3 at depth 4, 5 at depth 8 and 15 otherwise. Depth
  // 32 also uses the 15, as its colours are converted at 24 bits and the alpha is added
  // afterwards.
  const int32_t outBytes = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : depth == 8 ? w : w * 3;
  std::vector<uint8_t> out(static_cast<size_t>(outBytes)), packed, pixel32(depth == 32 ? size_t(w) * 4 : 0);
  const TRGB bw[2] = {TRGB{}, TRGB{255, 255, 255}};
  TIEAccessScope access(*source, iedRead);
  progress.Begin(h);
  for (int32_t y = 0; y < h; ++y) {
    const auto* src = static_cast<const uint8_t*>(source->GetScanline(y));
    std::fill(out.begin(), out.end(), 0);
    ConvertRowBitDepth(src, out.data(), srcBits, quantizer.get(), bw, 2, uint16_t(w), depth == 32 ? 24 : depth);
    if (grey)
      for (uint8_t& v : out) {
        const TRGB& e = palette[v];
        v = uint8_t(RGBToGray(uint32_t(e.r) << 16 | uint32_t(e.g) << 8 | e.b));
      }
    if (depth == 32) {
      for (int32_t x = 0; x < w; ++x) {
        std::memcpy(&pixel32[size_t(x) * 4], &out[size_t(x) * 3], 3);
        const uint32_t a = mask->GetPixel(x, y);
        // An 8-bit mask gives its value as it is; with any other depth, nonzero becomes 255.
        pixel32[size_t(x) * 4 + 3] = uint8_t(mask->BitsPerPixel() == 8 ? a : (a ? 255 : 0));
      }
      IEStreamWriteChecked(stream, error, pixel32.data(), int32_t(pixel32.size()));
    } else if (rle) {
      // Packed row by row, so no packet written here crosses a row's end, though the reader
      // accepts such packets.
      packed.clear();
      TGAPackRow(out.data(), w, depth / 8, packed);
      IEStreamWriteChecked(stream, error, packed.data(), int32_t(packed.size()));
    } else {
      IEStreamWriteChecked(stream, error, out.data(), outBytes);
    }
    // Stopping here leaves out the extension area and the footer; the result tells only whether
    // the writes succeeded.
    if (progress.Step()) return !error;
  }

  uint8_t ext[kExtensionSize] = {};
  PutExtension(ext, p);
  // Taken before the extension is written and relative to start, as ReadExtension expects.
  const int64_t extAt = stream.Position() - start;
  IEStreamWriteChecked(stream, error, ext, kExtensionSize);
  uint8_t footer[kFooterSize] = {};
  // The 32-bit offset goes out as two halves, low one first: 70000 is 0x1170 and then 1. The
  // developer offset behind it stays 0.
  PutLE16(footer, uint32_t(extAt));
  PutLE16(footer + 2, uint32_t(extAt >> 16));
  std::memcpy(footer + 8, kSignature, sizeof kSignature);
  IEStreamWriteChecked(stream, error, footer, kFooterSize);
  return !error;
}

}  // namespace

// Appends to out without clearing it. The values A A A B C C at one byte each become 0x82 A, 0x00
// B, 0x81 C.
void TGAPackRow(const uint8_t* row, int32_t count, int32_t bytesPerPixel, std::vector<uint8_t>& out) {
  const size_t n = size_t(bytesPerPixel);
  auto same = [&](int32_t a, int32_t b) { return std::memcmp(row + size_t(a) * n, row + size_t(b) * n, n) == 0; };
  for (int32_t p = 0; p < count;) {
    int32_t run = 1;
    while (run < 128 && p + run < count && same(p, p + run)) ++run;
    if (run >= 2) {
      out.push_back(uint8_t((run - 1) | 0x80));
      out.insert(out.end(), row + size_t(p) * n, row + size_t(p + 1) * n);
      p += run;
      continue;
    }
    // Raw values up to the first that equals its right neighbour; the row's
    // last value always joins.
    int32_t k = 0;
    while (k < 127 && p + k < count && !(p + k + 1 < count && same(p + k, p + k + 1))) ++k;
    // Matters when exactly 128 values are left and no neighbours match: the loop stops at 127 and
    // the last one joins, filling one packet instead of starting a second. k is at least 1 here,
    // because a run of 1 means the value is the last or differs from the next.
    if (p + k == count - 1) ++k;
    out.push_back(uint8_t(k - 1));
    out.insert(out.end(), row + size_t(p) * n, row + size_t(p + k) * n);
    p += k;
  }
}

// A true result means only that the header is plausible; ReadTGA may still refuse the file.
bool IsTGAStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    uint8_t raw[kHeaderSize];
    return s.Read(raw, kHeaderSize) == kHeaderSize && HeaderPasses(ParseHeader(raw));
  });
}

void ReadTGAStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview, std::unique_ptr<TIEMask>& AlphaMask, bool NoAlphaMask) {
  std::string why;
  bool ok = false;
  // Nothing thrown while reading leaves this function as an exception: it becomes a text in why,
  // and ok stays false, so Abort is called below.
  try {
    ok = ReadTGA(Stream, Bitmap, IOParams, Progress, Preview, AlphaMask, NoAlphaMask, why);
  } catch (const std::exception& e) {
    why = std::string("Targa: ") + e.what();
  } catch (...) {
    why = "Targa: the file could not be read";
  }
  if (!ok) Progress.Abort(why);
}

// Unlike the reader, this catches nothing, so an exception from the stream or an allocation goes
// on to the caller.
void WriteTGAStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                    TIEMask* AlphaMask) {
  if (!WriteTGA(Stream, Bitmap, IOParams, Progress, AlphaMask))
    Progress.Abort("Targa: the stream took fewer bytes than were written");
}
