// A TIFF page's JPEGTables read once into the tables they leave defined
// (JpegCompactTables): where the input's tables (its first bytes, as many as
// its first byte says times 64, after it) compact, their compact form
// compacts to itself, holds no more than every table once, and the picture
// after them (the rest of the input) decodes after the compact form as
// after the tables themselves: the same rows, the same outcome, the same
// pixels.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/jpeg_fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegtables.h"

namespace {

// Four quantization tables of 16-bit entries and eight Huffman tables of 256
// codes, each in a segment of its own, between a start and an end of image.
constexpr size_t kMostCompactBytes = 4 + 4 * (4 + 1 + 128) + 8 * (4 + 1 + 16 + 256);

struct TDecoded {
  int32_t rows = 0;
  bool aborted = false, thrown = false;
  TIEBitmap bitmap;
  TIOParamsVals params;
};

// The picture after the tables, as a TIFF page's JPEG block is read (its
// header alone where headerOnly).
void Decode(const uint8_t* picture, size_t size, const std::vector<uint8_t>& tables, int32_t scale, bool headerOnly,
            TDecoded& out) {
  TIEMemStream stream(picture, int64_t(size));
  TIEMemStream tablesStream(tables.data(), int64_t(tables.size()));
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  out.params.JpegScale = scale;
  TJpegReadOptions options;
  options.TablesStream = &tablesStream;
  options.HeaderOnly = headerOnly;
  options.LoadMetadata = false;
  options.ReadICC = false;
  try {
    out.rows = ReadJpegStream(stream, out.bitmap, out.params, progress, options);
  } catch (const EIEJpegException&) {
    out.thrown = true;
  }
  out.aborted = aborting.load();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JpegFuzzStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t split = std::min(size - 1, size_t(data[0]) * 64);
  const std::vector<uint8_t> tables(data + 1, data + 1 + split);
  const uint8_t* picture = data + 1 + split;
  const size_t pictureSize = size - 1 - split;
  std::vector<uint8_t> compact, again;
  if (!JpegCompactTables(tables.data(), int64_t(tables.size()), compact)) return 0;
  if (compact.size() > kMostCompactBytes) __builtin_trap();
  if (!JpegCompactTables(compact.data(), int64_t(compact.size()), again) || again != compact) __builtin_trap();

  // Big pictures at an eighth, the largest not at all (jpeg_fuzz_start.h).
  TDecoded header;
  Decode(picture, pictureSize, tables, 1, true, header);
  const int64_t pixels = int64_t(header.params.Width) * header.params.Height;
  if (header.thrown || pixels <= 0 || pixels > kJpegFuzzLargestPixels) return 0;
  const int32_t scale = pixels > kJpegFuzzFullScalePixels ? 4 : 1;
  TDecoded whole, compacted;
  Decode(picture, pictureSize, tables, scale, false, whole);
  Decode(picture, pictureSize, compact, scale, false, compacted);
  if (whole.rows != compacted.rows || whole.aborted != compacted.aborted || whole.thrown != compacted.thrown)
    __builtin_trap();
  TIEBitmap &a = whole.bitmap, &b = compacted.bitmap;
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
    __builtin_trap();
  for (int32_t y = 0; y < std::min(a.GetHeight(), whole.rows); ++y)
    if (std::memcmp(a.GetScanline(y), b.GetScanline(y), size_t(a.GetRowLen())) != 0) __builtin_trap();
  return 0;
}
