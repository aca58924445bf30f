// The PostScript and PDF writers over pictures, page sizes, compressions and
// titles taken from the input, written to memory and to a stream that
// refuses bytes past a point the input picks. Neither may write outside a
// buffer, leak on the refused write or break on any title byte.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pdffilter.h"
#include "imaging/formats/psfilter.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

// Refuses every byte past room.
class TRefusingStream : public TMemoryStream {
public:
  explicit TRefusingStream(int64_t room) : room_(room) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const int64_t left = room_ > Position() ? room_ - Position() : 0;
    const int32_t n = int32_t(left < count ? left : count);
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  int64_t room_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

// Bytes: width - 1, height - 1, flags (bit 0 colour, bits 1-3 compression,
// bit 4 PDF), paper width and height (signed 16-bit), room (16-bit), title
// length, the title, then the pixels (repeated to fill the picture).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const int32_t w = data[0] + 1, h = data[1] % 64 + 1;
  const uint8_t flags = data[2];
  const auto paperW = int16_t(data[3] << 8 | data[4]), paperH = int16_t(data[5] << 8 | data[6]);
  const int64_t room = data[7] << 8 | data[8];
  const size_t titleLength = data[9] < size - 10 ? data[9] : size - 10;
  const std::string title(reinterpret_cast<const char*>(data + 10), titleLength);
  const uint8_t* pixels = data + 10 + titleLength;
  const size_t pixelCount = size - 10 - titleLength;

  TIEBitmap bitmap;
  bitmap.Allocate(w, h, (flags & 1) ? ie24RGB : ie1g);
  const size_t rowBytes = (flags & 1) ? size_t(w) * 3 : (size_t(w) + 7) / 8;
  size_t at = 0;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanline(y));
    for (size_t x = 0; x < rowBytes; ++x) row[x] = pixelCount ? pixels[at++ % pixelCount] : uint8_t(x * 37 + y);
  }

  TIOParamsVals params;
  const uint8_t compression = (flags >> 1) & 7;
  params.PSCompression = compression;
  params.PDFCompression = compression;
  params.PSPaperWidth = params.PDFPaperWidth = paperW;
  params.PSPaperHeight = params.PDFPaperHeight = paperH;
  params.PSTitle = params.PDFTitle = title;
  const auto write = [&](TStream& stream) {
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    if (flags & 16) WritePDFStream(stream, bitmap, params, progress);
    else WritePSStream(stream, bitmap, params, progress);
  };
  TMemoryStream whole;
  write(whole);
  TRefusingStream refusing(room);
  write(refusing);
  return 0;
}
