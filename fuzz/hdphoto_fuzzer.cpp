// HD Photo streams through the imaging component's reader, with
// NativePixelFormat picked by the input's last byte. The pixel limit is
// lowered so that both sides of the gate stay within reach of small inputs.
// What runs here is the viewer's side: the container check, the helper
// process and the checks on its reply. jxrlib itself runs in the helper,
// which may crash on these inputs: the reader must turn that into a clean
// failure.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/iewic.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"
#include "platform/wic/hdphoto.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  // A codec that hangs on an input must meet the helper's time limit well
  // before libFuzzer's own.
  wic::THDPhotoLimits limits = wic::HDPhotoLimits();
  limits.TimeoutMs = 3000;
  wic::SetHDPhotoLimits(limits);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEMemStream stream(data, int64_t(size));
  TIEBitmap bitmap;
  TIOParamsVals params;
  params.NativePixelFormat = size > 0 && (data[size - 1] & 1);
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  ReadWICStream(stream, bitmap, params, false, progress);
  return 0;
}
