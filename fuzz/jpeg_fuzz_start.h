// Start-up and limits shared by the targets that decode JPEG pictures of any
// size: libjpeg may hold at most 256 MB (JPEGMEM, read when a decoder is
// made; past it a whole-picture buffer fails the decode), and a picture
// above 4 Mpixels is decoded at one eighth, which caps the bitmap at 4
// Mpixels for pictures of up to 256 Mpixels. Larger ones stop at the header.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_start.h"

constexpr int64_t kJpegFuzzFullScalePixels = 4'000'000;
constexpr int64_t kJpegFuzzLargestPixels = int64_t(256) << 20;

inline void JpegFuzzStart() {
  setenv("JPEGMEM", "256M", 1);
  FuzzStartImageLibrary();
}
