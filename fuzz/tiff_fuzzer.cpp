// TIFF pages through ReadTIFFStream in full: strips, tiles, planes, every
// compression and sample layout. The whole input is the stream; its last byte
// also picks the options (bit 0 NativePixelFormat, 1 IgnoreAlpha, 2
// AutoOrientation, 3 thumbnail mode, 4 page 1, 5 tile 0 alone, 6 read through
// a stream that is not in memory, as a file is), so that plain TIFF files,
// which end in a zero byte, are read the ordinary way. Past 4 Mpixels a page
// must have data that can fill it, as under a tighter pixel limit.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

namespace {

// The input as a stream the reader cannot see into: its blocks are read, as from a file.
class TOpaqueStream : public TStream {
public:
  TOpaqueStream(const uint8_t* data, int64_t size) : data_(data), size_(size) {}
  int32_t Read(void* buffer, int32_t count) override {
    const int64_t n = std::clamp<int64_t>(size_ - pos_, 0, std::max(count, 0));
    if (n > 0) std::memcpy(buffer, data_ + pos_, size_t(n));
    pos_ += n;
    return int32_t(n);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    pos_ = std::max<int64_t>(0, (origin == soBeginning ? 0 : origin == soCurrent ? pos_ : size_) + offset);
    return pos_;
  }
  int64_t Size() override { return size_; }

private:
  const uint8_t* data_;
  int64_t size_;
  int64_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static win::ScopedImagePixelLimit limit(4'000'000);
  if (size == 0) return 0;
  const uint8_t options = data[size - 1];
  TIEMemStream memory(data, int64_t(size));
  TOpaqueStream opaque(data, int64_t(size));
  TStream& stream = options & 64 ? static_cast<TStream&>(opaque) : memory;
  TIOParamsVals params;
  params.NativePixelFormat = options & 1;
  params.AutoOrientation = options & 4;
  if (options & 16) params.SetImageIndex(1);
  if (options & 32) params.TIFFTileIndex = 0;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  TIEBitmap bitmap;
  ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, false, options & 2, options & 8, false);
  const std::unique_ptr<TIEMask> owned(mask);
  // Touch the first and last rows, so that a short allocation is seen.
  if (!bitmap.IsEmpty()) {
    volatile uint8_t sink = *static_cast<uint8_t*>(bitmap.GetScanline(0));
    sink = *static_cast<uint8_t*>(bitmap.GetScanline(bitmap.GetHeight() - 1));
    (void)sink;
  }
  return 0;
}
