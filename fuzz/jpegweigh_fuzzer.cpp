// The weighing of a JPEG stream without decoding it, against the watch over
// the JPEG reader's decode of the same bytes: where the decode is refused for
// its work, the weighing refuses it with the same words; where the weighing
// refuses, the decode fails. Data that do not start with a start-of-image
// marker (which the reader looks for further on) are weighed only. Big
// pictures are decoded under the JPEG target's limits: libjpeg holds at
// most 256 MB, and a picture above 4 Mpixels is decoded at one eighth, which
// reads every scan all the same.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/io/jpegwork.h"

namespace {
constexpr int64_t kFullScalePixels = 4'000'000;
constexpr int64_t kLargestPixels = int64_t(256) << 20;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("JPEGMEM", "256M", 1);
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TIEMemStream stream(data, int64_t(size));
  std::string weighed;
  const bool passed = JpegWeighStream(stream, int64_t(size), weighed);
  if (passed != weighed.empty()) __builtin_trap();
  if (size < 2 || data[0] != 0xFF || data[1] != 0xD8) return 0;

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
  if (aborting.load() || pixels <= 0 || pixels > kLargestPixels) return 0;

  TIOParamsVals params;
  params.JpegScale = pixels > kFullScalePixels ? 4 : 1;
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
