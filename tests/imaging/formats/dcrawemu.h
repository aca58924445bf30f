// LibRaw's own tool as the camera-raw reader's oracle: dcraw_emu's linear
// 16-bit output for a file (-4: no brightening, gamma 1; -q 0: the quick
// interpolation; -j: no stretch or Fuji rotation; -o 1: sRGB), put through
// the white point and the gamma and brightness table as the reader's
// documentation gives them, evaluated here.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace dcrawemu {

inline bool Available() { return testsupport::HaveTool("raw-identify") && testsupport::HaveTool("dcraw_emu"); }

// The 8-bit picture expected of the reader (gamma 0.6, brightness 1), over
// all of LibRaw's pixels (the reader trims a filter array's border), in RGB
// order; failure says why there is none.
struct Picture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  std::string failure;
  const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3]; }
};

inline Picture Expected(const testsupport::TempDir& dir, const std::string& name, const std::string& bytes,
                        double percent = 0.01) {
  Picture out;
  const std::filesystem::path file = dir / name;
  testsupport::WriteFileBytes(file, bytes);
  int status = 0;
  const std::string log =
      testsupport::RunCommand("dcraw_emu -4 -q 0 -j -o 1 " + testsupport::ShellQuote(file.string()) + " 2>&1", &status);
  const std::filesystem::path result = file.string() + ".ppm";
  if (!std::filesystem::exists(result)) {
    out.failure = "dcraw_emu wrote no picture: " + log;
    return out;
  }
  const std::string ppm = testsupport::ReadFileBytes(result);
  std::istringstream head(ppm);
  std::string magic;
  int32_t w = 0, h = 0, maxval = 0;
  head >> magic >> w >> h >> maxval;
  const size_t data = size_t(head.tellg()) + 1;
  if (magic != "P6" || maxval != 65535 || ppm.size() != data + size_t(w) * size_t(h) * 6) {
    out.failure = "dcraw_emu's picture is not a 16-bit P6";
    return out;
  }
  auto sample = [&](int64_t i, int32_t c) {
    const size_t at = data + size_t(i * 3 + c) * 2;
    return double(uint32_t(uint8_t(ppm[at])) << 8 | uint8_t(ppm[at + 1]));
  };
  const int64_t pixels = int64_t(w) * h;
  std::vector<int32_t> index(static_cast<size_t>(pixels));
  std::vector<int64_t> histogram(8192, 0);
  for (int64_t i = 0; i < pixels; ++i) {
    const double r = sample(i, 0), g = sample(i, 1), b = sample(i, 2);
    index[size_t(i)] = int32_t(std::min(65535.0, std::trunc(std::sqrt(r * r + g * g + b * b))));
    ++histogram[size_t(index[size_t(i)] >> 4)];
  }
  int64_t total = 0;
  int32_t bin = 8191;
  for (; bin > 0; --bin)
    if ((total += histogram[size_t(bin)]) > double(pixels) * percent) break;
  const double white = bin ? bin << 4 : 1;
  const double gamma = 0.6, scale = 442 / white;
  out.width = w;
  out.height = h;
  out.rgb.resize(size_t(pixels) * 3);
  for (int64_t i = 0; i < pixels; ++i) {
    const int32_t p = index[size_t(i)];
    const double t = p ? std::pow(2.0 * p / white, gamma - 1) * scale : 0;
    for (int32_t c = 0; c < 3; ++c) out.rgb[size_t(i * 3 + c)] = uint8_t(std::min(255.0, std::trunc(sample(i, c) * t)));
  }
  return out;
}

}  // namespace dcrawemu
