// Raw pixel data, described by the caller instead of a header: the bitmap's
// size and pixel format, and the parameters RawPixelsHeaderSize (bytes
// skipped), RawPixelsRowAlign (bits a source row is padded to),
// RawPixelsPlanar (one plane per sample), RawPixelsBlueFirst and
// RawPixelsDataFormat (binary, decimal or hexadecimal text). Binary 16-bit
// and float samples are little-endian.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iebits.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/exceptions.h"

namespace {

enum TRawSample : uint8_t { rsByte, rsWord, rsFloat };
enum TRawText : uint8_t { rtBinary, rtDecimal, rtHex };

class TRawReader {
public:
  TRawReader(TIEBufferedReadStream& in, TIEBitmap& bitmap, const TIOParamsVals& p)
      : in_(in), bitmap_(bitmap), width_(bitmap.GetWidth()), align_(p.RawPixelsRowAlign),
        text_(TRawText(std::min<uint8_t>(p.RawPixelsDataFormat, 2))) {
    const TIEPixelFormat f = bitmap.GetPixelFormat();
    sample_ = f == ie16g || f == ieRGB48 ? rsWord : f == ie32f ? rsFloat : rsByte;
  }

  // One sample of text; false at the end of the data.
  bool TextSample(uint8_t* out) {
    const bool hex = text_ == rtHex;
    if (hex && sample_ == rsFloat) throw Exception("Format unsupported");
    const auto digit = [hex](int c) { return (c >= '0' && c <= '9') || (hex && c >= 'A' && c <= 'F'); };
    int c = Next();
    while (c >= 0 && !digit(c)) c = Next();
    if (c < 0) return false;
    std::string number;
    for (; c >= 0 && digit(c) && number.size() < 34; c = Next()) number += char(c);
    uint64_t v = 0;
    for (char d : number) v = (v * (hex ? 16 : 10) + uint64_t(d <= '9' ? d - '0' : d - 'A' + 10)) & 0xFFFFFFFF;
    if (sample_ == rsByte) {
      *out = uint8_t(v);
    } else if (sample_ == rsWord) {
      const auto w = uint16_t(v);
      std::memcpy(out, &w, 2);
    } else {
      const auto f = float(IEStrToFloatDefAnySeparator(number, 0));
      std::memcpy(out, &f, 4);
    }
    return true;
  }

  int32_t SampleBytes() const { return sample_ == rsByte ? 1 : sample_ == rsWord ? 2 : 4; }

  // Samples into out, `stride` bytes apart; binary data reads sourceLen bytes
  // of which the first `count` samples are kept. False when the data ends.
  bool Samples(uint8_t* out, int32_t count, int32_t stride, int64_t sourceLen) {
    const int32_t size = SampleBytes();
    if (text_ != rtBinary) {
      for (int32_t i = 0; i < count; ++i)
        if (!TextSample(out + int64_t(i) * stride)) return false;
      return true;
    }
    // A row longer than what is left (an absurd alignment) is not bought.
    if (sourceLen > in_.Size() - in_.Position()) return false;
    row_.resize(size_t(sourceLen));
    if (in_.Read(row_.data(), int32_t(sourceLen)) != sourceLen) return false;
    const int64_t usable = std::min<int64_t>(count, sourceLen / size);
    for (int64_t i = 0; i < usable; ++i) std::memcpy(out + i * stride, row_.data() + i * size, size_t(size));
    return true;
  }

  bool Interleaved(int32_t bitsPerPixel, TIECodecProgress& progress) {
    const int64_t sourceLen = IEBitmapRowLen(width_, bitsPerPixel, align_);
    const int64_t bitmapLen = IEBitmapRowLen(width_, bitsPerPixel, 8);
    const int32_t samples = int32_t(bitmapLen / SampleBytes());
    const int32_t count = text_ == rtBinary ? samples : width_ * (bitsPerPixel / 8 / SampleBytes());
    progress.Begin(bitmap_.GetHeight());
    for (int32_t y = 0; y < bitmap_.GetHeight(); ++y) {
      auto* row = static_cast<uint8_t*>(bitmap_.GetScanline(y));
      if (!Samples(row, count, SampleBytes(), sourceLen)) return false;
      if (progress.Step()) return true;
    }
    return true;
  }

  bool Planar(int32_t planes, TIECodecProgress& progress) {
    const int32_t size = SampleBytes();
    const int64_t sourceLen = IEBitmapRowLen(width_, 8 * size, align_);
    progress.Begin(planes);
    for (int32_t k = 0; k < planes; ++k) {
      for (int32_t y = 0; y < bitmap_.GetHeight(); ++y) {
        auto* row = static_cast<uint8_t*>(bitmap_.GetScanline(y));
        if (!Samples(row + k * size, width_, planes * size, sourceLen)) return false;
        // Progress counts planes; the flag is seen within a row all the same.
        if (progress.Aborted()) return true;
      }
      if (progress.Step()) return true;
    }
    return true;
  }

private:
  int Next() {
    uint8_t c = 0;
    return in_.Read(&c, 1) == 1 ? c : -1;
  }

  TIEBufferedReadStream& in_;
  TIEBitmap& bitmap_;
  int32_t width_;
  int32_t align_;
  TRawText text_;
  TRawSample sample_ = rsByte;
  std::vector<uint8_t> row_;
};

void SwapRedBlue(TIEBitmap& bitmap, int32_t sampleBytes) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
      uint8_t* p = row + int64_t(x) * 3 * sampleBytes;
      for (int32_t i = 0; i < sampleBytes; ++i) std::swap(p[i], p[2 * sampleBytes + i]);
    }
  }
}

}  // namespace

void ReadRawPixelsStream(TStream& Stream, TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  TIEBufferedReadStream in(Stream, 8192, true);
  const TIEPixelFormat f = Bitmap.GetPixelFormat();
  const bool text = IOParams.RawPixelsDataFormat != 0;
  const int64_t header = IOParams.RawPixelsHeaderSize;
  // A header past the data, an alignment that is no whole number of bytes,
  // or text for packed bits (a value a pixel would overrun the row) cannot be read.
  if (Bitmap.IsEmpty() || header < 0 || header > in.Size() - in.Position() || IOParams.RawPixelsRowAlign < 8 ||
      IOParams.RawPixelsRowAlign % 8 != 0 || (text && f == ie1g)) {
    Progress.Abort("raw pixels: the bitmap, header size, row alignment or text layout asked for cannot be read");
    return;
  }
  in.Seek(header, soCurrent);
  TRawReader reader(in, Bitmap, IOParams);
  const bool planar = IOParams.RawPixelsPlanar != 0;
  bool ok = true;
  switch (f) {
    case ie1g: case ie8p: case ie8g: case ie16g: case ie32f:
      ok = reader.Interleaved(Bitmap.GetBitCount(), Progress);
      break;
    case ie24RGB: case ieRGB48: case ieCMYK: {
      const int32_t planes = f == ieCMYK ? 4 : 3;
      ok = planar ? reader.Planar(planes, Progress) : reader.Interleaved(Bitmap.GetBitCount(), Progress);
      // ie24RGB holds blue first, ieRGB48 red first.
      if (f == ie24RGB && !IOParams.RawPixelsBlueFirst) SwapRedBlue(Bitmap, 1);
      if (f == ieRGB48 && IOParams.RawPixelsBlueFirst) SwapRedBlue(Bitmap, 2);
      break;
    }
    default: ok = Progress.Refuse("raw pixels: the bitmap's pixel format is not one raw pixels come in");
  }
  if (!ok) Progress.Abort("raw pixels: the data ends before the last row");
}
