// PNM streams: the content test, then the reader for the parameters alone and
// for the pixels, with NativePixelFormat picked by the input's last byte. The
// pixel limit is lowered so that both sides of the gate stay within reach of
// small inputs.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pxmfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEMemStream stream(data, int64_t(size));
  IsPXMStream(stream);
  for (bool preview : {true, false}) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = size > 0 && (data[size - 1] & 1);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    ReadPXMStream(stream, bitmap, params, progress, preview);
  }
  return 0;
}
