// The in-place turn's reading of a whole file: what the turn would cut off,
// read from the pictures' headers; the first picture turned with its EXIF
// block updated where it lies, the MP index found in its header segments and
// the pictures it lists cut out, turned (their EXIF blocks too) and placed
// again. The last byte picks the turn. Refusals raise the codec's or the MP
// index's error; any other exception or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/JpegRotate.h"
#include "app/MPOFileFormat.h"
#include "fuzz/fuzz_start.h"
#include "imaging/io/jpegfilt.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzStartImageLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const TIEJpegTransform kTurns[] = {jtRotate90, jtRotate180, jtRotate270};
  const TIEJpegTransform code = kTurns[data[size - 1] % 3];
  const std::string original(reinterpret_cast<const char*>(data), size - 1);
  try {
    JpegTurnLoss(original, code);
    const std::string turned = RotatedJpegFile(original, code);
    // What one turn wrote is read again by the next.
    RotatedJpegFile(turned, code);
  } catch (const EIEJpegException&) {
  } catch (const EMPOFormatException&) {
  }
  return 0;
}
