// JPEG 2000 streams: both signature tests, then the reader for the parameters
// alone and for the pixels. The pixel limit is lowered so that both sides of
// the gate stay within reach of small inputs.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iej2000.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 20);
  TIEMemStream stream(data, int64_t(size));
  IsJP2Stream(stream);
  IsJ2KStream(stream);
  for (bool preview : {true, false}) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    ReadJ2000Stream(stream, bitmap, params, preview, progress);
  }
  return 0;
}
