// Draws a picture far wider than the destination through the renderer, as
// the view draws a panorama fitted to its window, for the check that runs it
// under an address-space limit (resample_test.cpp). It needs a build without
// sanitizers: their run-times cannot start under such a limit.
//
//   wide_render OUT WIDTH HEIGHT DWIDTH DHEIGHT FILTER
// The picture, ie24RGB in memory, holds WideRenderSample (widerender.h); it
// is drawn whole onto a black ie24RGB buffer of DWIDTH x DHEIGHT with FILTER
// (a TResampleFilter's number), whose rows, DWIDTH x 3 bytes each, go to OUT.
//
// Prints "drawn", "no picture" when the picture's buffer cannot be had, or
// "raised: <what>", and exits 0; 2 on wrong arguments.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "imaging/core/iebands.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "tests/imaging/formats/memory_limit/widerender.h"

namespace {

std::string Draw(const char* out, int32_t w, int32_t h, int32_t dw, int32_t dh, TResampleFilter filter) {
  TIEBitmap picture;
  if (!picture.Allocate(w, h, ie24RGB) || picture.Location() != ieMemory) return "no picture";
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(picture.GetScanline(y));
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) row[size_t(x) * 3 + size_t(c)] = WideRenderSample(x, y, c);
  }
  TIEBitmap dest;
  if (!dest.Allocate(dw, dh, ie24RGB)) return "no destination";
  dest.Fill(0);
  picture.RenderToTIEBitmap(dest, nullptr, nullptr, nullptr, nullptr, 0, 0, dw, dh, 0, 0, w, h, false, false, 255,
                            filter, true, 0);
  std::ofstream file(out, std::ios::binary);
  for (int32_t y = 0; y < dh; ++y) file.write(static_cast<const char*>(dest.GetScanline(y)), std::streamsize(dw) * 3);
  return file ? "drawn" : "not written";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::printf("usage: wide_render OUT WIDTH HEIGHT DWIDTH DHEIGHT FILTER\n");
    return 2;
  }
  // Nothing falls back to a temporary file: memory is what is checked.
  IETempDirectory = std::string(argv[1]) + ".no-such-folder";
  std::string outcome;
  try {
    outcome = Draw(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                   TResampleFilter(std::atoi(argv[6])));
  } catch (const std::exception& e) {
    outcome = std::string("raised: ") + e.what();
  }
  IEStopBandWorkers();
  std::printf("%s\n", outcome.c_str());
  return 0;
}
