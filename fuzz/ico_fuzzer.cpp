// Icon streams: the content test, then the reader for the parameters alone
// and for the pixels, with NativePixelFormat, the resource layout and the
// image index picked by the input's last byte. The pixel limit is lowered so
// that the PNG and BMP entries reach both sides of the gate.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/icofilt.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"
#include "platform/rtl/exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  const uint8_t pick = size > 0 ? data[size - 1] : 0;
  TIEMemStream stream(data, int64_t(size));
  IsICOStream(stream);
  for (bool preview : {true, false}) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = pick & 1;
    params.IconResourceData = (pick & 6) == 6;
    params.ICOImageIndex = pick >> 4;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    try {
      ReadICOStream(stream, bitmap, params, preview, progress, mask, preview);
    } catch (const Exception&) {
      // "Unsupported pixel format" with NativePixelFormat is the reader's answer.
    }
  }
  return 0;
}
