// The GIF LZW decoder alone. Input: a byte whose low bit asks for interlaced
// rows, a byte of width and one of height (1 to 256 each), then the image
// data (the minimum-code-size byte and the sub-blocks).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_start.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/giflzw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzStartImageLibrary();
  if (size < 3) return 0;
  const bool interlaced = data[0] & 1;
  const int32_t width = 1 + data[1], height = 1 + data[2];
  TIEMemStream stream(data + 3, int64_t(size - 3));
  // An exact block, so that a write past Width x Height is seen.
  std::vector<uint8_t> pixels(size_t(width * height));
  GIFDecodeLZW(stream, height, width, interlaced, pixels.data());
  return 0;
}
