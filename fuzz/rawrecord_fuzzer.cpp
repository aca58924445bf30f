// The raw bitmap record: from a stream, from a block of the input's size, and
// inflated from a deflate stream (as the layer stream's codec -1 reads it).
// A loaded record is written back and read again, so that what the reader
// accepts is also what the writer can reproduce.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/core/iezlib.h"
#include "platform/gdi/imagegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const win::ScopedImagePixelLimit limit(int64_t(1) << 22);
  TIEBitmap fromStream;
  TIEMemStream stream(data, int64_t(size));
  if (fromStream.LoadRawFromStream(stream)) {
    std::vector<uint8_t> block(size_t(fromStream.RawRecordSize()));
    if (!fromStream.SaveRawToStream(block.data(), int64_t(block.size()), nullptr)) __builtin_trap();
    TIEBitmap again;
    if (!again.LoadRawFromStream(block.data(), int64_t(block.size()), nullptr)) __builtin_trap();
  }
  TIEBitmap fromBlock;
  fromBlock.LoadRawFromStream(data, int64_t(size), nullptr);
  try {
    TIEMemStream packed(data, int64_t(size));
    TZDecompressionStream inflated(packed);
    TIEBitmap fromDeflate;
    fromDeflate.LoadRawFromStream(inflated);
  } catch (const EReadError&) {
  } catch (const EZLibError&) {
  }
  return 0;
}
