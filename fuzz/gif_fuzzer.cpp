// GIF streams: the reader for the parameters alone and for the pixels of the
// first frame and of frame 2, with and without the mask and the native pixel
// formats (the input's last byte picks); then the component's load of frame 2
// to 9 (the same byte picks), which composes the frames up to it on the
// logical screen in one walk of the file. The pixel limit is lowered so that
// both sides of the gate stay within reach of small inputs.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/giffilter.h"
#include "imaging/formats/iecodec.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/vovideriocomp.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  const uint8_t options = size > 0 ? data[size - 1] : 0;
  TIEMemStream stream(data, int64_t(size));
  for (int pass = 0; pass < 3; ++pass) {
    stream.SetPosition(0);
    TIEBitmap bitmap;
    TIOParamsVals params;
    params.NativePixelFormat = options & 1;
    params.GIFImageIndex = pass == 2 ? 2 : 0;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    std::unique_ptr<TIEMask> mask;
    int32_t frames = 0;
    ReadGIFStream(stream, bitmap, frames, params, progress, pass == 0, mask, (options & 2) != 0);
  }
  stream.SetPosition(0);
  TIEBitmap composed;
  std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&composed);
  io->Params().SetImageIndex(2 + (options >> 2 & 7));
  io->Params().NativePixelFormat = options & 1;
  io->LoadFromStreamGIF(stream);
  return 0;
}
