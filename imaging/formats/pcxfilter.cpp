// ZSoft PCX, after ZSoft's "PCX File Format Technical Reference Manual"
// (version 5), and the DCX multi-page wrapper. Numbers are little-endian.
//
//   0    header (128 bytes): manufacturer 10, version, encoding, bits per pixel
//        per plane, window xmin ymin xmax ymax, resolution, 16-colour palette,
//        planes, bytes per line (per plane), palette info
//   128  rows from the top; each row one line per plane, coded as one stream
//   end  for one plane of 8 bits: 12, then 768 bytes of red, green, blue
#include "imaging/formats/pcxfilter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/neurquant.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ienobuffer.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/gdi/imagegate.h"

namespace {

constexpr const char* kBadDCXTable = "DCX: the page table is missing or points outside the file";

constexpr int32_t kHeaderSize = 128;
constexpr int32_t kPaletteSize = 768;
constexpr uint32_t kDCXMagic = 0x3ADE68B1;
constexpr int32_t kDCXMaxPages = 1024;

// Lines out of the image data. A run may reach past the end of a line (some
// writers code whole rows, or the whole picture, as one stream): what does
// not fit is kept for the next line. The data ending early leaves the rest
// of the line zero and says so.
class TPCXLineDecoder {
public:
  TPCXLineDecoder(TStream& stream, int64_t size, bool rle) : in_(stream, size), rle_(rle) {}

  bool Line(uint8_t* out, int32_t length) {
    int32_t n = 0;
    while (n < length) {
      if (pending_ > 0) {
        const int32_t k = std::min(pending_, length - n);
        std::memset(out + n, pendingValue_, size_t(k));
        n += k;
        pending_ -= k;
        continue;
      }
      if (!rle_) {
        if (!in_.Need(1)) break;
        const int32_t k = int32_t(std::min<size_t>(size_t(length - n), in_.Available()));
        std::memcpy(out + n, in_.Data(), size_t(k));
        in_.Consume(size_t(k));
        n += k;
        continue;
      }
      // Two bytes at hand, so that a run's value is never split from its count.
      if (!in_.Need(2)) {
        if (!in_.Need(1)) break;
        const uint8_t b = *in_.Data();
        in_.Consume(1);
        if (b >= 0xC0) break;  // a run without its value
        out[n++] = b;
        continue;
      }
      const uint8_t* p = in_.Data();
      const size_t avail = in_.Available();
      size_t i = 0;
      while (n < length && i + 1 < avail) {
        const uint8_t b = p[i];
        if (b < 0xC0) {
          out[n++] = b;
          ++i;
          continue;
        }
        const int32_t count = b & 0x3F, k = std::min(count, length - n);
        std::memset(out + n, p[i + 1], size_t(k));
        n += k;
        pending_ = count - k;
        pendingValue_ = p[i + 1];
        i += 2;
      }
      in_.Consume(i);
    }
    if (n < length) std::memset(out + n, 0, size_t(length - n));
    return n == length;
  }

private:
  TIEStreamWindow in_;
  bool rle_;
  int32_t pending_ = 0;
  uint8_t pendingValue_ = 0;
};

struct TPCXHeader {
  uint8_t version = 0, encoding = 0, bits = 0, planes = 0;
  int32_t width = 0, height = 0, bytesPerLine = 0;
  int32_t dpiX = 0, dpiY = 0;
  std::array<TRGB, 16> palette16{};
};

// The layouts the decoder knows: (bits per plane, planes).
bool DecodedLayout(int32_t bits, int32_t planes) {
  return (planes == 1 && (bits == 1 || bits == 4 || bits == 8)) || (planes == 3 && bits == 8) ||
         (planes == 4 && bits == 1);
}

bool ParseHeader(const uint8_t* h, TPCXHeader& out) {
  if (h[0] != 10 || h[2] > 1 || h[3] == 0 || h[3] > 8 || h[65] == 0 || h[65] > 4) return false;
  out.version = h[1];
  out.encoding = h[2];
  out.bits = h[3];
  out.planes = h[65];
  const int32_t xmin = LE16(h + 4), ymin = LE16(h + 6), xmax = LE16(h + 8), ymax = LE16(h + 10);
  if (xmax < xmin || ymax < ymin) return false;
  out.width = xmax - xmin + 1;
  out.height = ymax - ymin + 1;
  out.dpiX = LE16(h + 12);
  out.dpiY = LE16(h + 14);
  // As stored, red first; the reader swaps it into TRGB's order.
  std::memcpy(out.palette16.data(), h + 16, 48);
  out.bytesPerLine = LE16(h + 66);
  // A line too short for the width would leave pixels without data.
  return int64_t(out.bytesPerLine) * 8 >= int64_t(out.width) * out.bits;
}

void FillParams(TIOParamsVals& p, const TPCXHeader& h, const std::array<TRGB, 256>& palette256) {
  p.SetImageCount(1);
  const bool noDpi = h.dpiX == 0 || h.dpiY == 0;
  p.SetDpiX(noDpi ? IEDefaultDpiX : h.dpiX);
  p.SetDpiY(noDpi ? IEDefaultDpiY : h.dpiY);
  p.BitsPerSample = h.bits;
  p.SamplesPerPixel = h.planes;
  p.Width = p.FullWidth = h.width;
  p.Height = p.FullHeight = h.height;
  p.PCXVersion = h.version;
  p.FreeColorMap();
  if (h.planes == 1 && h.bits == 8) {
    p.ColorMap.assign(palette256.begin(), palette256.end());
  } else if (h.planes == 4 && h.bits == 1) {
    p.ColorMap.assign(h.palette16.begin(), h.palette16.end());
    p.BitsPerSample = 4;
    p.SamplesPerPixel = 1;
  } else if (h.bits < 8) {
    p.ColorMap.assign(h.palette16.begin(), h.palette16.begin() + std::min(16, 1 << h.bits));
  }
}

// One decoded row (lines of all planes one after the other) into the bitmap row.
void StoreRow(const TPCXHeader& h, const uint8_t* lines, uint8_t* out, const std::array<TRGB, 256>& palette256) {
  const int32_t w = h.width, bpl = h.bytesPerLine;
  auto* rgb = reinterpret_cast<TRGB*>(out);
  if (h.planes == 1 && h.bits == 1) {
    std::memcpy(out, lines, size_t((w + 7) / 8));
  } else if (h.planes == 1 && h.bits == 8) {
    for (int32_t x = 0; x < w; ++x) rgb[x] = palette256[lines[x]];
  } else if (h.planes == 1 && h.bits == 4) {
    for (int32_t x = 0; x < w; ++x) rgb[x] = h.palette16[size_t((lines[x / 2] >> (x % 2 ? 0 : 4)) & 15)];
  } else if (h.planes == 3) {
    for (int32_t x = 0; x < w; ++x) rgb[x] = TRGB{lines[2 * bpl + x], lines[bpl + x], lines[x]};
  } else {  // four planes of one bit: plane k gives bit k of the index
    for (int32_t x = 0; x < w; ++x) {
      int32_t index = 0;
      for (int32_t k = 0; k < 4; ++k)
        if (GetBit(lines + k * bpl, x)) index |= 1 << k;
      rgb[x] = h.palette16[size_t(index)];
    }
  }
}

bool ReadPCX(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, int64_t length, TIECodecProgress& progress,
             bool preview) {
  const int64_t start = stream.Position();
  // Never past what the stream holds, whatever the caller's length says.
  length = std::min(length, stream.Size() - start);
  if (length < kHeaderSize) return progress.Refuse("PCX: the data is shorter than the 128-byte header");
  uint8_t raw[kHeaderSize];
  stream.ReadBuffer(raw, kHeaderSize);
  TPCXHeader h;
  if (!ParseHeader(raw, h)) return progress.Refuse("PCX: the header is not a PCX header");
  std::array<TRGB, 256> palette256{};
  if (h.planes == 1 && h.bits > 4 && length >= kHeaderSize + kPaletteSize) {
    stream.SetPosition(start + length - kPaletteSize);
    stream.ReadBuffer(palette256.data(), kPaletteSize);
    SwapRBPalette(palette256.data(), 256);
    stream.SetPosition(start + kHeaderSize);
  }
  SwapRBPalette(h.palette16.data(), 16);  // parsed in file order, red first
  FillParams(params, h, palette256);
  // Undecodable layouts are refused rather than shown as a blank picture.
  if (!DecodedLayout(h.bits, h.planes))
    return progress.Refuse("PCX: " + std::to_string(h.planes) + " planes of " + std::to_string(h.bits) +
                           " bits are not a layout this reader decodes");
  if (preview) return true;

  const int64_t dataSize = length - kHeaderSize;
  // A run codes at most 63 bytes in 2; a stored line codes one byte in one.
  const int64_t perByte = h.encoding ? 32 : 1;
  const int64_t plausible = win::SaturatingProduct(dataSize, perByte * 8) / (int64_t(h.bits) * h.planes);
  int64_t bytes = 0;
  if (!win::ImagePixelsAllowed(h.width, h.height, plausible) ||
      !win::ImageBufferBytes(int64_t(h.bytesPerLine) * h.planes, 1, 1, bytes))
    return progress.Refuse("PCX: the header claims more pixels than the file's data can hold");
  const TIEPixelFormat format = h.planes == 1 && h.bits == 1 ? ie1g : ie24RGB;
  // Every row is written below, each page once: nothing is cleared first.
  if (!bitmap.AllocateForOverwrite(h.width, h.height, format)) {
    progress.Abort(IENoBufferFailure(), IENoBufferText("PCX", "picture", bitmap, h.width, h.height, format));
    return false;
  }
  const size_t rowLen = size_t(bitmap.GetRowLen());
  const size_t rowBytes = format == ie1g ? size_t(h.width + 7) / 8 : size_t(h.width) * 3;
  std::vector<uint8_t> lines(static_cast<size_t>(bytes));
  TPCXLineDecoder decoder(stream, dataSize, h.encoding == 1);
  progress.Begin(h.height);
  int32_t y = 0;
  while (y < h.height) {
    bool whole = true;
    for (int32_t k = 0; k < h.planes; ++k)
      whole = decoder.Line(lines.data() + size_t(k) * size_t(h.bytesPerLine), h.bytesPerLine) && whole;
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y++));
    StoreRow(h, lines.data(), row, palette256);
    std::memset(row + rowBytes, 0, rowLen - rowBytes);
    // A short file keeps the rows it has; the rest stay black.
    if (!whole || progress.Step()) break;
  }
  for (; y < h.height; ++y) std::memset(bitmap.GetScanline(y), 0, rowLen);
  return true;
}

// ---- writing

// Some conversions change their source on the way; a writer must not.
std::unique_ptr<TIEBitmap> ConvertedCopy(TIEBitmap& bitmap, TIEPixelFormat format) {
  auto copy = std::make_unique<TIEBitmap>();
  copy->Assign(&bitmap);
  copy->ConvertToFormat(format);
  return copy;
}

void PCXWriteLine(TStream& stream, bool& error, const uint8_t* values, int32_t count, int32_t stride,
                  int32_t bytesPerLine, bool rle, std::vector<uint8_t>& buffer) {
  buffer.clear();
  if (rle) {
    PCXEncodeLine(values, count, stride, buffer);
  } else {
    buffer.assign(size_t(bytesPerLine), 0);
    for (int32_t i = 0; i < count; ++i) buffer[size_t(i)] = values[size_t(i) * size_t(stride)];
  }
  IEStreamWriteChecked(stream, error, buffer.data(), int32_t(buffer.size()));
}

bool WritePCX(TStream& stream, TIEBitmap& bitmap, TIOParamsVals& params, TIECodecProgress& progress) {
  const int32_t w = bitmap.GetWidth(), h = bitmap.GetHeight();
  // The window's corners are 16-bit numbers.
  if (w < 1 || h < 1 || w > 65536 || h > 65536)
    return progress.Refuse("PCX: a picture of " + std::to_string(w) + "x" + std::to_string(h) +
                           " pixels; PCX holds 1 to 65536 a side");
  if (params.SamplesPerPixel > 3) params.SamplesPerPixel = 3;
  int32_t depth = params.BitsPerSample == 1 ? 1 : params.BitsPerSample * params.SamplesPerPixel;
  if (depth != 4 && depth != 8) depth = depth == 1 ? 1 : 24;

  std::unique_ptr<TIEBitmap> converted;
  TIEBitmap* source = &bitmap;
  std::array<TRGB, 256> palette{};
  palette[1] = TRGB{255, 255, 255};  // a bi-level source: black, white
  if (depth == 1 && bitmap.GetPixelFormat() != ie1g) {
    converted = MakeBilevelFromTwoColors(bitmap, palette[0], palette[1]);
    // Readers take a one-bit plane for black and white whatever the header's
    // palette says: two other colours keep themselves in an 8-bit palette.
    if (converted && !(palette[0] == TRGB{0, 0, 0} && palette[1] == TRGB{255, 255, 255})) {
      converted.reset();
      depth = 8;
    }
  }
  if (depth == 1 && bitmap.GetPixelFormat() != ie1g) {
    if (!converted) {
      palette[0] = TRGB{};
      palette[1] = TRGB{255, 255, 255};
      converted = ConvertedCopy(bitmap, ie1g);
    }
    source = converted.get();
  } else if (depth != 1 && bitmap.GetPixelFormat() != ie24RGB) {
    converted = ConvertedCopy(bitmap, ie24RGB);
    source = converted.get();
  }
  std::unique_ptr<TIEQuantizer> quantizer;
  if (depth == 4 || depth == 8) quantizer = std::make_unique<TIEQuantizer>(*source, palette.data(), 1 << depth);

  const int32_t values = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : w;
  const int32_t bytesPerLine = values + values % 2;
  const bool rle = params.PCXCompression == 1;
  uint8_t head[kHeaderSize] = {};
  head[0] = 10;
  head[1] = uint8_t(params.PCXVersion);
  head[2] = rle ? 1 : 0;
  head[3] = uint8_t(depth == 1 ? 1 : depth == 4 ? 4 : 8);
  PutLE16(head + 8, uint32_t(w - 1));
  PutLE16(head + 10, uint32_t(h - 1));
  PutLE16(head + 12, uint32_t(params.DpiX()));
  PutLE16(head + 14, uint32_t(params.DpiY()));
  if (depth == 1 || depth == 4) {
    std::array<TRGB, 16> header16{};
    std::copy_n(palette.begin(), 16, header16.begin());
    SwapRBPalette(header16.data(), 16);
    std::memcpy(head + 16, header16.data(), 48);
  }
  head[65] = depth == 24 ? 3 : 1;
  PutLE16(head + 66, uint32_t(bytesPerLine));
  head[68] = depth == 24 ? 0 : 1;
  bool error = false;
  IEStreamWriteChecked(stream, error, head, kHeaderSize);

  std::vector<uint8_t> indexes(static_cast<size_t>(depth == 24 ? 0 : w)), packed(static_cast<size_t>(values)), buffer;
  TIEAccessScope access(*source, iedRead);
  progress.Begin(h);
  for (int32_t y = 0; y < h && !error; ++y) {
    const auto* row = static_cast<const uint8_t*>(source->GetScanline(y));
    if (depth == 1) {
      PCXWriteLine(stream, error, row, values, 1, bytesPerLine, rle, buffer);
    } else if (depth == 24) {
      for (int32_t plane = 2; plane >= 0; --plane)  // red, green, blue of TRGB's blue-green-red
        PCXWriteLine(stream, error, row + plane, w, 3, bytesPerLine, rle, buffer);
    } else {
      quantizer->ColorsToIndexes(reinterpret_cast<const TRGB*>(row), indexes.data(), w);
      if (depth == 8) {
        PCXWriteLine(stream, error, indexes.data(), w, 1, bytesPerLine, rle, buffer);
      } else {
        std::fill(packed.begin(), packed.end(), 0);
        for (int32_t x = 0; x < w; ++x) packed[size_t(x / 2)] |= uint8_t((indexes[size_t(x)] & 15) << (x % 2 ? 0 : 4));
        PCXWriteLine(stream, error, packed.data(), values, 1, bytesPerLine, rle, buffer);
      }
    }
    if (progress.Step()) return !error;
  }
  if (depth == 8 && !error) {
    uint8_t marker = 12;
    IEStreamWriteChecked(stream, error, &marker, 1);
    SwapRBPalette(palette.data(), 256);
    IEStreamWriteChecked(stream, error, palette.data(), kPaletteSize);
  }
  return !error;
}

// ---- DCX

// The page offsets of the table at the stream's position (which holds the
// magic); false when it is no DCX stream this reader accepts.
bool ReadDCXTable(TStream& stream, std::vector<int64_t>& pages) {
  const int64_t size = stream.Size();
  uint8_t b[4];
  if (stream.Read(b, 4) != 4 || LE32(b) != kDCXMagic) return false;
  pages.clear();
  while (int32_t(pages.size()) < kDCXMaxPages) {
    if (stream.Read(b, 4) != 4) return false;
    const uint32_t offset = LE32(b);
    if (offset == 0) break;
    pages.push_back(offset);
  }
  const int64_t tableEnd = 4 + 4 * int64_t(pages.size()) + (int32_t(pages.size()) < kDCXMaxPages ? 4 : 0);
  if (pages.empty()) return false;
  for (int64_t offset : pages)
    if (offset < tableEnd || offset >= size) return false;
  return true;
}

// Each page reaches to the nearest page offset above it, or to the end.
int64_t DCXPageLength(const std::vector<int64_t>& pages, size_t index, int64_t size) {
  int64_t end = size;
  for (int64_t offset : pages)
    if (offset > pages[index]) end = std::min(end, offset);
  return end - pages[index];
}

}  // namespace

void PCXEncodeLine(const uint8_t* values, int32_t count, int32_t stride, std::vector<uint8_t>& out) {
  auto at = [&](int32_t i) { return values[size_t(i) * size_t(stride)]; };
  for (int32_t i = 0; i < count;) {
    const uint8_t v = at(i);
    int32_t run = 1;
    while (run < 63 && i + run < count && at(i + run) == v) ++run;
    if (run > 1 || v >= 0xC0) out.push_back(uint8_t(0xC0 | run));
    out.push_back(v);
    i += run;
  }
  if (count % 2) out.push_back(0);
}

void ReadPCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, int64_t Length,
                   TIECodecProgress& Progress, bool Preview) {
  bool ok = false;
  try {
    ok = ReadPCX(Stream, Bitmap, IOParams, Length, Progress, Preview);
  } catch (const std::exception& e) {
    Progress.Abort(std::string("PCX: ") + e.what());
  }
  if (!ok) Progress.Abort("PCX: the data cannot be read");
}

void WritePCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  if (!WritePCX(Stream, Bitmap, IOParams, Progress))
    Progress.Abort("PCX: the stream took fewer bytes than were written");
}

bool IsDCXStream(TStream& Stream) {
  return IEProbeStream(Stream, [](TStream& s) {
    std::vector<int64_t> pages;
    return ReadDCXTable(s, pages);
  });
}

void ReadDCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress,
                   bool Preview) {
  std::vector<int64_t> pages;
  bool ok = false;
  try {
    ok = ReadDCXTable(Stream, pages);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    Progress.Abort(kBadDCXTable);
    return;
  }
  const int32_t count = int32_t(pages.size());
  IOParams.SetImageIndex(std::clamp(IOParams.DCXImageIndex, 0, count - 1));
  const size_t index = size_t(IOParams.DCXImageIndex);
  const int64_t size = Stream.Size();
  Stream.SetPosition(pages[index]);
  ReadPCXStream(Stream, Bitmap, IOParams, DCXPageLength(pages, index, size), Progress, Preview);
  IOParams.SetImageCount(count);
}

void WriteDCXStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  std::vector<int64_t> pages;
  if (Stream.Size() > 0) {
    Stream.SetPosition(0);
    if (!ReadDCXTable(Stream, pages)) {
      Progress.Abort(kBadDCXTable);
      return;
    }
  }
  const int64_t oldSize = Stream.Size();
  const int32_t count = int32_t(pages.size());
  const int32_t at = IOParams.DCXImageIndex;
  // The file grows by one page; the table keeps its closing zero and stays
  // within what the reader takes.
  const int32_t entries = std::min(count + 2, kDCXMaxPages);
  if (count + (at >= 0 && at <= count ? 1 : 0) > entries) {
    Progress.Abort("DCX: the file holds as many pages as DCX allows");
    return;
  }
  TMemoryStream built;
  std::vector<uint8_t> table(size_t(4 + 4 * entries), 0);
  PutLE32(table.data(), kDCXMagic);
  built.WriteBuffer(table.data(), int64_t(table.size()));
  int32_t next = 0;
  for (int32_t p = 0; p <= count; ++p) {
    if (p == at) {
      PutLE32(table.data() + 4 + 4 * next++, uint32_t(built.Position()));
      WritePCXStream(built, Bitmap, IOParams, Progress);
      if (Progress.Aborted()) return;
    }
    if (p < count) {
      PutLE32(table.data() + 4 + 4 * next++, uint32_t(built.Position()));
      Stream.SetPosition(pages[size_t(p)]);
      IECopyStreamData(built, Stream, DCXPageLength(pages, size_t(p), oldSize));
    }
  }
  built.SetPosition(0);
  built.WriteBuffer(table.data(), int64_t(table.size()));
  Stream.SetSize(0);
  Stream.SetPosition(0);
  built.SetPosition(0);
  IECopyStreamData(Stream, built, built.Size());
}
