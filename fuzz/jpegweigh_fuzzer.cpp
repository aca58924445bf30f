// The weighing of a JPEG stream without decoding it, against the watch over
// the JPEG reader's decode of the same bytes: where the decode is refused for
// its work, the weighing refuses it with the same words; where the weighing
// refuses, the decode fails. Data that do not start with a start-of-image
// marker and another marker's 0xFF (where the reader looks further on for
// a start that does) are weighed only. Big pictures are decoded under the
// limits of jpeg_fuzz_start.h; one eighth of a picture reads every scan all
// the same.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/jpeg_fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JpegFuzzStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIEMemStream stream(data, int64_t(size));
  std::string weighed;
  const bool passed = JpegWeighStream(stream, int64_t(size), weighed);
  if (passed != weighed.empty()) __builtin_trap();
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return 0;

  TIEBitmap bitmap;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  int64_t pixels = 0;
  {
    TIOParamsVals header;
    TJpegReadOptions options;
    options.HeaderOnly = true;
    stream.SetPosition(0);
    ReadJpegStream(stream, bitmap, header, progress, options);
    pixels = int64_t(header.Width) * header.Height;
  }
  if (aborting.load() || pixels <= 0 || pixels > kJpegFuzzLargestPixels) return 0;

  TIOParamsVals params;
  params.JpegScale = pixels > kJpegFuzzFullScalePixels ? 4 : 1;
  std::string why;
  bool work = false;
  progress.fOnAbortReason = [&](std::string_view text, const TIEFailure& failure) {
    if (!why.empty()) return;
    why = text;
    work = failure.Kind == iefWork;
  };
  stream.SetPosition(0);
  ReadJpegStream(stream, bitmap, params, progress);
  if (work && (passed || why != weighed)) __builtin_trap();
  if (!passed && !aborting.load()) __builtin_trap();
  return 0;
}
