// Screen dumps as xwd writes them, read for the real-window tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct XwdPixels {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // the part of the dump held
  std::vector<uint32_t> Rgb;                          // 0xRRGGBB, top row first
  uint32_t At(int32_t x, int32_t y) const { return Rgb[size_t(y) * size_t(Width) + size_t(x)]; }
};

// The pixels of the rectangle (left, top, width, height) of a dump, or of the
// whole dump when width or height is 0; nothing, with the reason in error,
// when the dump is not a true-colour dump of 24 or 32 bits per pixel or the
// rectangle does not lie inside it.
std::optional<XwdPixels> ReadXwd(const std::string& dump, std::string& error, int32_t left = 0, int32_t top = 0,
                                 int32_t width = 0, int32_t height = 0);

}  // namespace testsupport
