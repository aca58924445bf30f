// Camera raw files through the reader: LibRaw's identification, then the
// parameters alone and the pixels, the JPEG data LibRaw would hand to
// libjpeg (a DNG's lossy tiles, a Kodak DC120 file's JPEG) weighed on the
// way. LibRaw's parser runs here too, under its memory limit.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieraw.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEMemStream stream(data, int64_t(size));
  if (!IsCameraRawStream(stream)) return 0;
  for (const bool preview : {true, false}) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    ReadCameraRawStream(stream, bitmap, params, preview, progress);
  }
  return 0;
}
