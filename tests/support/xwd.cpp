// A dump is a header of 25 big-endian 32-bit fields (its own length first),
// the window's name, a colour map of 12-byte entries, then the rows as a
// ZPixmap. A whole screen is millions of pixels: only the rectangle asked
// for is converted, and this file is compiled optimised (see CMakeLists.txt).
#include "tests/support/xwd.h"

namespace testsupport {

namespace {

// The shift and width of a colour mask's bits.
struct Channel {
  int Shift = 0;
  uint32_t Max = 0;
};

Channel ChannelOf(uint32_t mask) {
  Channel c;
  if (!mask) return c;
  while (!(mask & 1)) {
    mask >>= 1;
    ++c.Shift;
  }
  c.Max = mask;
  return c;
}

uint32_t Scale(uint32_t v, const Channel& c) {
  v = (v >> c.Shift) & c.Max;
  return c.Max == 0xFF ? v : (c.Max ? v * 255 / c.Max : 0);
}

}  // namespace

std::optional<XwdPixels> ReadXwd(const std::string& b, std::string& error, int32_t left, int32_t top, int32_t width,
                                 int32_t height) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(b.data());
  auto field = [&](size_t i) -> uint32_t {
    const unsigned char* p = bytes + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  };
  if (b.size() < 100) {
    error = "short dump";
    return std::nullopt;
  }
  const uint32_t headerSize = field(0), format = field(2), dumpWidth = field(4), dumpHeight = field(5),
                 byteOrder = field(7), bpp = field(11), stride = field(12), ncolors = field(19);
  if (field(1) != 7 || format != 2 || (bpp != 24 && bpp != 32) || dumpWidth == 0 || dumpHeight == 0 ||
      dumpWidth > 16384 || dumpHeight > 16384 || stride < dumpWidth * (bpp / 8)) {
    error = "unexpected dump format";
    return std::nullopt;
  }
  const uint64_t start = uint64_t(headerSize) + uint64_t(ncolors) * 12;
  if (start + uint64_t(stride) * dumpHeight > b.size()) {
    error = "dump shorter than its rows";
    return std::nullopt;
  }
  if (width == 0 || height == 0) {
    left = top = 0;
    width = int32_t(dumpWidth);
    height = int32_t(dumpHeight);
  }
  if (left < 0 || top < 0 || width < 0 || height < 0 || uint32_t(left) + uint32_t(width) > dumpWidth ||
      uint32_t(top) + uint32_t(height) > dumpHeight) {
    error = "the rectangle is not inside the dump";
    return std::nullopt;
  }
  const Channel red = ChannelOf(field(14)), green = ChannelOf(field(15)), blue = ChannelOf(field(16));
  const size_t step = bpp / 8;
  XwdPixels px;
  px.Left = left;
  px.Top = top;
  px.Width = width;
  px.Height = height;
  px.Rgb.resize(size_t(width) * size_t(height));
  uint32_t* out = px.Rgb.data();
  for (int32_t y = 0; y < height; ++y) {
    const unsigned char* p = bytes + start + uint64_t(top + y) * stride + size_t(left) * step;
    for (int32_t x = 0; x < width; ++x, p += step) {
      uint32_t v = 0;
      for (size_t i = 0; i < step; ++i) v |= uint32_t(p[i]) << (byteOrder == 0 ? 8 * i : 8 * (step - 1 - i));
      *out++ = Scale(v, red) << 16 | Scale(v, green) << 8 | Scale(v, blue);
    }
  }
  return px;
}

}  // namespace testsupport
