// Canon CIFF heaps: the header test, then the walk into a parameter record
// (texts, sizes, maker-note arrays, the smallest embedded JPEG decoded as
// thumbnail). LibRaw's own parser is the library's and stays out of here.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/ieraw.h"
#include "imaging/io/ioparams.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEMemStream stream(data, int64_t(size));
  if (!IsCIFFStream(stream)) return 0;
  TIOParamsVals params;
  IEReadCIFFMetadata(stream, params);
  return 0;
}
