// DICOM files: the content test, then the reader for the parameters alone
// and for the pixels of the first and the second frame. The pixel limit is
// lowered so that both sides of the allocation gate stay within reach.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iedicom.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 20);
  TIEMemStream stream(data, int64_t(size));
  IsDICOMStream(stream);
  for (int32_t pass = 0; pass < 3; ++pass) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.SetImageIndex(pass == 2 ? 1 : 0);
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    const bool preview = pass == 0;
    ReadDICOMStream(stream, params, preview ? nullptr : &bitmap, progress, preview);
  }
  return 0;
}
