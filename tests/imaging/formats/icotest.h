// Icon and cursor files built byte by byte for the reader and writer tests:
// device-independent images with their AND masks, and directories around them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "tests/support/testsupport.h"

namespace icotest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
  Put16(b, v);
  Put16(b, v >> 16);
}
inline void Set16(Bytes& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
  Set16(b, at, v);
  Set16(b, at + 2, v >> 16);
}

// A device-independent image: info header (height doubled), palette, XOR rows
// from value(x, y) (an index, or 0xRRGGBB / 0xAARRGGBB) and AND rows from
// masked(x, y); rows bottom-up. andRows limits the AND rows written.
struct Dib {
  int32_t width = 0, height = 0, bits = 0;
  std::vector<TRGB> palette;
  std::function<uint32_t(int32_t, int32_t)> value = [](int32_t, int32_t) { return 0u; };
  std::function<bool(int32_t, int32_t)> masked = [](int32_t, int32_t) { return false; };
  int32_t andRows = -1;

  Bytes Build() const {
    Bytes b;
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height * 2));
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    for (int i = 0; i < 6; ++i) Put32(b, 0);
    for (const TRGB& c : palette) b.insert(b.end(), {c.b, c.g, c.r, 0});
    const size_t xorLen = size_t((width * bits + 31) / 32 * 4), andLen = size_t((width + 31) / 32 * 4);
    for (int32_t y = height - 1; y >= 0; --y) {
      Bytes row(xorLen, 0);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = value(x, y);
        switch (bits) {
          case 1: if (v) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); break;
          case 4: row[size_t(x / 2)] |= uint8_t(x % 2 ? v & 15 : v << 4); break;
          case 8: row[size_t(x)] = uint8_t(v); break;
          default:
            for (int k = 0; k < bits / 8; ++k) row[size_t(x * bits / 8 + k)] = uint8_t(v >> (8 * k));
        }
      }
      b.insert(b.end(), row.begin(), row.end());
    }
    const int32_t rows = andRows < 0 ? height : andRows;
    for (int32_t k = 0; k < rows; ++k) {
      const int32_t y = height - 1 - k;
      Bytes row(andLen, 0);
      for (int32_t x = 0; x < width; ++x)
        if (masked(x, y)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      b.insert(b.end(), row.begin(), row.end());
    }
    return b;
  }
};

struct Entry {
  uint8_t width = 0, height = 0, colors = 0;
  uint16_t planes = 1, bitCount = 0;  // cursors: the hot spot
  Bytes data;
};

// Header, directory and the images in order, offsets and sizes filled in.
inline Bytes Directory(uint16_t type, const std::vector<Entry>& entries) {
  Bytes b;
  Put16(b, 0);
  Put16(b, type);
  Put16(b, uint32_t(entries.size()));
  uint32_t offset = uint32_t(6 + 16 * entries.size());
  for (const Entry& e : entries) {
    b.insert(b.end(), {e.width, e.height, e.colors, 0});
    Put16(b, e.planes);
    Put16(b, e.bitCount);
    Put32(b, uint32_t(e.data.size()));
    Put32(b, offset);
    offset += uint32_t(e.data.size());
  }
  for (const Entry& e : entries) b.insert(b.end(), e.data.begin(), e.data.end());
  return b;
}

inline Entry EntryOf(const Dib& d) {
  return Entry{uint8_t(d.width), uint8_t(d.height), uint8_t(d.bits <= 8 ? 1 << d.bits : 0), 1, uint16_t(d.bits),
               d.Build()};
}

inline Bytes ReadFixture(const std::string& name) {
  const std::string s = testsupport::ReadFileBytes(testsupport::DataFile(name));
  return Bytes(s.begin(), s.end());
}

// The 256-pixel PNG entry of Pillow's icon, as a directory entry of its own.
inline Entry Png256Entry() {
  const Bytes file = ReadFixture("ico/pil_png_16_32_256.ico");
  const size_t e = 6 + 2 * 16;
  const uint32_t size = uint32_t(file[e + 8] | file[e + 9] << 8), offset = uint32_t(file[e + 12] | file[e + 13] << 8);
  return Entry{0, 0, 0, 1, 32, Bytes(file.begin() + offset, file.begin() + offset + size)};
}

// A 256 x 256 device-independent entry, its size bytes 0 as writers store it.
inline Entry Dib256Entry(int bits) {
  Dib d{.width = 256, .height = 256, .bits = bits,
        .value = [](int32_t x, int32_t y) { return uint32_t(x) << 24 | uint32_t(y) << 16 | uint32_t(x ^ y) << 8 | 0x40u; },
        .masked = [](int32_t x, int32_t y) { return x < 8 && y < 8; }};
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) d.palette.push_back(TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)});
    d.value = [](int32_t x, int32_t y) { return uint32_t(x + y) & 255; };
  }
  Entry e = EntryOf(d);
  e.width = e.height = 0;
  return e;
}

}  // namespace icotest
