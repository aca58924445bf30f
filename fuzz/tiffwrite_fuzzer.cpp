// The TIFF writer's two paths that read a TIFF handed to them: a page
// inserted into the input (at the index and with the compression its last
// byte picks), and the EXIF tags injected into it. Neither may leave the
// stream, follow a chain for ever or write outside a buffer.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[size - 1];
  static const std::unique_ptr<TIEBitmap> page = [] {
    auto b = std::make_unique<TIEBitmap>();
    b->Allocate(9, 5, ie24RGB);
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 27; ++x) static_cast<uint8_t*>(b->GetScanline(y))[x] = uint8_t(x * 9 + y);
    return b;
  }();
  static constexpr uint8_t kCompressions[] = {itcNone, itcLZW, itcPackBits, itcZIP, itcOldJPEG, itcJPEG};

  TMemoryStream stream;
  stream.WriteBuffer(data, int64_t(size));
  stream.SetPosition(0);
  TIOParamsVals params;
  params.TIFFCompression = kCompressions[(options & 7) % std::size(kCompressions)];
  params.SetImageIndex((options >> 3) & 7);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  WriteTIFFStream(stream, true, page.get(), params, progress);

  TMemoryStream source;
  source.WriteBuffer(data, int64_t(size));
  source.SetPosition(0);
  TIOParamsVals exif;
  exif.HasExif = true;
  exif.ExifMake = "fuzz";
  exif.ExifGPSVersionID = "2.2.0.0";
  TMemoryStream dest;
  InjectTIFFExifTags(&source, &dest, "", "", options >> 6, exif);
  return 0;
}
