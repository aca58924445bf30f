// One lossless JPEG frame as the DICOM reader hands it over, into buffers of
// 65,536 samples of each width: the precision picks one, and a frame larger
// than it fails.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/core/iestreams.h"
#include "imaging/formats/iedicom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int64_t kSamples = 1 << 16;
  static std::vector<uint16_t> out16(kSamples);
  static std::vector<uint8_t> out8(kSamples);
  TIEMemStream stream(data, int64_t(size));
  DecodeLosslessJPEG(stream, out16.data(), out8.data(), kSamples, nullptr, {}, int64_t(size));
  return 0;
}
