// Photoshop documents: the content test, then the reader with the layers on
// and off, for the parameters alone (no bitmap, no list) and for the pixels;
// the input's last byte picks the native pixel format and the thumbnail.
// The pixel limit is lowered so that both sides of the gate stay within
// reach of small inputs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iepsd.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEMemStream stream(data, int64_t(size));
  IsPSDStream(stream);
  const uint8_t options = size > 0 ? data[size - 1] : 0;
  for (int run = 0; run < 3; ++run) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    std::vector<TIEPSDLayer> layers;
    TIOParamsVals params;
    params.NativePixelFormat = (options & 1) != 0;
    params.SetLoadThumbnail((options & 2) != 0);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    if (run == 0)
      ReadPSDStream(stream, nullptr, params, progress, false, nullptr);
    else
      ReadPSDStream(stream, &bitmap, params, progress, run == 2, &layers);
  }
  return 0;
}
