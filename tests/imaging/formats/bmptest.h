// Windows bitmap files built byte by byte for the reader and writer tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"

namespace bmptest {

inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char(v >> 8 & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

struct Bmp {
  uint32_t headerSize = 40;
  int32_t width = 3, height = 2;
  uint16_t bits = 24;
  uint32_t compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<TRGB> palette;
  // Red, green, blue, alpha: in the header (52 bytes and more; alpha from 56
  // on) or, with masksAfterHeader, right after it (alpha too for compression 6).
  std::array<uint32_t, 4> masks{};
  bool masksAfterHeader = false;
  std::string pixels;
  bool offsetZero = false;

  std::string Bytes() const {
    std::string info;
    Put32(info, headerSize);
    if (headerSize == 12) {
      Put16(info, uint16_t(width));
      Put16(info, uint16_t(height));
      Put16(info, 1);
      Put16(info, bits);
    } else {
      Put32(info, uint32_t(width));
      Put32(info, uint32_t(height));
      Put16(info, 1);
      Put16(info, bits);
      Put32(info, compression);
      Put32(info, uint32_t(pixels.size()));
      Put32(info, 3780);  // 96 dpi
      Put32(info, 3780);
      Put32(info, colorsUsed);
      Put32(info, 0);
      if (headerSize >= 52)
        for (size_t m = 0; m < (headerSize >= 56 ? 4u : 3u); ++m) Put32(info, masks[m]);
      info.resize(headerSize, '\0');
    }
    if (masksAfterHeader)
      for (size_t m = 0; m < (compression == 6 ? 4u : 3u); ++m) Put32(info, masks[m]);
    for (const TRGB& c : palette) {
      info += char(c.b);
      info += char(c.g);
      info += char(c.r);
      if (headerSize != 12) info += '\0';
    }
    std::string file = "BM";
    Put32(file, uint32_t(14 + info.size() + pixels.size()));
    Put32(file, 0);
    Put32(file, offsetZero ? 0 : uint32_t(14 + info.size()));
    return file + info + pixels;
  }
};

}  // namespace bmptest
