// TIFF pages through ReadTIFFStream in full: strips, tiles, planes, every
// compression and sample layout. The whole input is the stream; its last byte
// also picks the options (bit 0 NativePixelFormat, 1 IgnoreAlpha, 2
// AutoOrientation, 3 thumbnail mode, 4 page 1, 5 tile 0 alone), so that plain
// TIFF files, which end in a zero byte, are read the ordinary way. Past 4
// Mpixels a page must have data that can fill it, as under a tighter pixel limit.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static win::ScopedImagePixelLimit limit(4'000'000);
  if (size == 0) return 0;
  const uint8_t options = data[size - 1];
  TIEMemStream stream(data, int64_t(size));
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
