/*
 * Turns a bitmap into the byte blocks a page description embeds: packed bits, CCITT data, RGB
 * samples or a JPEG. No conversion here checks the pixel format, so IEDocWritable has to be asked
 * first. An aborted run still returns bytes, so callers must look at the progress record before
 * using them.
 */
#include "imaging/formats/iedocimage.h"

#include <atomic>
#include <cstring>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"

namespace {

std::vector<uint8_t> BytesOf(TMemoryStream& stream) {
  const auto* p = static_cast<const uint8_t*>(stream.Memory());
  return std::vector<uint8_t>(p, p + stream.Size());
}

}  // namespace

bool IEDocWritable(TIEBitmap& Bitmap) {
  const TIEPixelFormat format = Bitmap.GetPixelFormat();
  return (format == ie1g || format == ie24RGB) && Bitmap.GetWidth() > 0 && Bitmap.GetHeight() > 0;
}

std::vector<uint8_t> IEDocBilevelRows(TIEBitmap& Bitmap, TIECodecProgress& Progress) {
  const int32_t height = Bitmap.GetHeight();
  // Ten pixels give 17 / 8 = 2 bytes; any scanline padding beyond that is not copied.
  const size_t rowBytes = (size_t(Bitmap.GetWidth()) + 7) / 8;
  std::vector<uint8_t> rows(rowBytes * size_t(height));
  Progress.Begin(height);
  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(rows.data() + rowBytes * size_t(y), Bitmap.GetScanline(y), rowBytes);
    // Stopping early keeps the full buffer size, with the rows not reached left zero.
    if (Progress.Step()) break;
  }
  return rows;
}

std::vector<uint8_t> IEDocCCITTRows(TIEBitmap& Bitmap, bool group4, TIECodecProgress& Progress) {
  const int32_t width = Bitmap.GetWidth(), height = Bitmap.GetHeight();
  TMemoryStream coded;
  bool writeError = false;
  // Shared by all calls of the lambda: two-dimensional coding needs the previous row, and codes
  // may end mid-byte.
  std::vector<uint8_t> reference;
  int32_t pendingBits = 0;
  uint8_t pendingByte = 0;
  const auto code = [&](const uint8_t* row, int32_t w) {
    if (group4)
      CCITTEncodeG4(row, w, coded, 1, writeError, reference, pendingBits, pendingByte);
    else
      CCITTEncodeG3_2D(row, w, coded, 1, writeError, reference, pendingBits, pendingByte);
  };
  Progress.Begin(height);
  for (int32_t y = 0; y < height; ++y) {
    code(static_cast<const uint8_t*>(Bitmap.GetScanline(y)), width);
    if (Progress.Step()) break;
  }
  // Runs after an early stop too.
  code(nullptr, 0);
  std::vector<uint8_t> bytes = BytesOf(coded);
  // 5 bytes become 8 / 4 * 4 = 8; 8 stay 8.
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  return bytes;
}

void IEDocRGBRow(TIEBitmap& Bitmap, int32_t y, uint8_t* rgb) {
  const auto* bgr = static_cast<const uint8_t*>(Bitmap.GetScanline(y));
  // The buffers must not overlap: rgb[0] is written before bgr[0] is read.
  for (int32_t x = 0, w = Bitmap.GetWidth(); x < w; ++x, bgr += 3, rgb += 3) {
    rgb[0] = bgr[2];
    rgb[1] = bgr[1];
    rgb[2] = bgr[0];
  }
}

std::vector<uint8_t> IEDocJpeg(TIEBitmap& Bitmap, TIOParamsVals& IOParams, TIECodecProgress& Progress) {
  TIENestedJpeg nested(Progress, true);
  TMemoryStream jpeg;
  WriteJpegStream(jpeg, Bitmap, IOParams, nested.Record);
  if (nested.Failed) Progress.Abort("the page could not be encoded as JPEG");
  return BytesOf(jpeg);
}
