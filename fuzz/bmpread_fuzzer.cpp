// The image library's BMP reader (beside bmp_fuzzer, which covers the
// framework's TBitmap): the parameters alone, then the pixels; the input's
// last byte picks the native pixel formats, the alpha switch and a known block
// size. The pixel limit is lowered so that both sides of the gate stay within
// reach of small inputs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/bmpfilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  const uint8_t options = size > 0 ? data[size - 1] : 0;
  TIEMemStream stream(data, int64_t(size));
  for (bool preview : {true, false}) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = options & 1;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    ReadBMPStream(stream, bitmap, options & 4 ? int64_t(size) : 0, params, progress, preview, false, mask,
                  options & 2);
  }
  return 0;
}
