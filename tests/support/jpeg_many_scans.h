// JPEG files of many scans for the tests of the decoder's work watch: a
// picture like a photograph's, cjpeg's progressive coding of it, and extra
// scans of nothing but end-of-band runs, each of which makes libjpeg visit
// every block of its component for a few bytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/sysutils.h"
#include "tests/support/jpeg_eob_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

namespace testsupport {

// Gradients with a grain of noise, in channels 1 (grey) or 3.
inline Raster TexturedRaster(int32_t width, int32_t height, int32_t channels) {
  Raster r{width, height, channels, std::vector<uint8_t>(size_t(width) * size_t(height) * size_t(channels))};
  uint32_t seed = 1;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      for (int32_t c = 0; c < channels; ++c) {
        seed = seed * 1103515245u + 12345u;
        r.At(x, y)[c] = uint8_t(x * 255 / width + c * 40 + (x + y) / 28 + (x * y) % 7 + ((seed >> 16) & 31));
      }
  return r;
}

// The number of scans of a JPEG stream by libjpeg's own trace (djpeg
// -verbose names each start of scan), warnings or none; -1 when djpeg fails.
inline int32_t DjpegScanCount(const std::string& jpeg) {
  TempDir dir;
  const auto file = dir.Write("scans.jpg", jpeg);
  int status = 0;
  const std::string said =
      RunCommand("djpeg -verbose -outfile /dev/null " + ShellQuote(file.string()) + " 2>&1", &status);
  // djpeg ends with 2 after warnings (a progression out of order, say).
  if (const int32_t code = ExitCodeOfStatus(status); code != 0 && code != 2) return -1;
  int32_t scans = 0;
  for (size_t at = said.find("Start Of Scan"); at != std::string::npos; at = said.find("Start Of Scan", at + 1))
    ++scans;
  return scans;
}

// The JPEG reader's refusal of such a file, after "JPEG: ", with the numbers
// grouped as it groups them.
inline std::string ManyScansRefusal(int64_t scans, int32_t width, int32_t height, int64_t bytes) {
  auto grouped = [](int64_t n) {
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
    return digits;
  };
  return grouped(scans) + " scans over " + std::to_string(width) + " x " + std::to_string(height) + " in " +
         grouped(bytes) + " bytes: more work than its bytes carry";
}

// cjpeg's progressive coding of a textured picture with extraScans
// end-of-band scans more, and the file's scans as djpeg counts those of the
// picture (empty bytes where a tool failed).
struct ManyScansJpeg {
  std::string bytes;
  int64_t scans = 0;
};
inline ManyScansJpeg MakeManyScansJpeg(int32_t width, int32_t height, int32_t channels, int32_t extraScans) {
  const std::string base = Cjpeg(TexturedRaster(width, height, channels), {"-progressive"});
  return {WithEobScans(base, extraScans), DjpegScanCount(base) + extraScans};
}

}  // namespace testsupport
