// DNGs written with the TIFF builder, for the camera-raw tests: a 16-bit
// RGGB filter-array image, with an 8-bit RGB thumbnail as IFD 0 when asked;
// and an 8-bit linear RGB image in lossy JPEG tiles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/imaging/formats/tiffbuilder.h"

namespace dngtest {

// Raw sample of the filter array at (x, y): smooth, so that interpolation is
// tame, and different per colour.
inline uint16_t RawSample(int32_t x, int32_t y) {
  const int32_t colour = (y % 2) * 2 + (x % 2);  // 0 R, 1 G, 2 G, 3 B
  return uint16_t(4000 + 300 * x + 200 * y + 5000 * (colour == 0) + 2500 * (colour == 3));
}

// A DNG: IFD 0 an 8-bit RGB thumbnail (when thumbWidth > 0), its sub-IFD
// (or IFD 0 itself) the raw image, 16 bits, RGGB.
// The tags every DNG here carries besides its image's.
inline std::vector<tiffbuild::Entry> CommonEntries(const tiffbuild::Builder& b, uint32_t dpi, uint32_t unit,
                                                   const std::string& make, const std::string& model) {
  const auto one = std::pair<uint32_t, uint32_t>{1, 1};
  return {
      b.Ascii(271, make),
      b.Ascii(272, model),
      b.Rational(282, {{dpi, 1}}),
      b.Rational(283, {{dpi, 1}}),
      b.Short(296, {unit}),
      b.Bytes(50706, 1, std::string("\1\4\0\0", 4)),
      b.Ascii(50708, make + " " + model),
      b.Rational(50721, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}, 10),
      b.Rational(50728, {one, one, one}),
  };
}

inline std::vector<tiffbuild::Entry> SortedByTag(std::vector<tiffbuild::Entry> e) {
  std::sort(e.begin(), e.end(), [](const auto& x, const auto& y) { return x.tag < y.tag; });
  return e;
}

inline std::string Dng(int32_t w, int32_t h, int32_t thumbWidth = 0, uint32_t dpi = 300, uint32_t unit = 2,
                       const std::string& make = "Duplexion", const std::string& model = "Test Sensor") {
  tiffbuild::Builder b(false);
  std::string raw;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) raw += b.U16(RawSample(x, y));
  const uint32_t rawAt = b.Append(raw);
  std::vector<tiffbuild::Entry> rawEntries = {
      b.Long(254, {0}),
      b.Long(256, {uint32_t(w)}),
      b.Long(257, {uint32_t(h)}),
      b.Short(258, {16}),
      b.Short(259, {1}),
      b.Short(262, {32803}),
      b.Long(273, {rawAt}),
      b.Short(277, {1}),
      b.Long(278, {uint32_t(h)}),
      b.Long(279, {uint32_t(raw.size())}),
      b.Short(284, {1}),
      b.Short(33421, {2, 2}),
      b.Bytes(33422, 1, std::string("\0\1\1\2", 4)),
      b.Long(50717, {65535}),
  };
  const std::vector<tiffbuild::Entry> common = CommonEntries(b, dpi, unit, make, model);
  if (thumbWidth <= 0) {
    std::vector<tiffbuild::Entry> all = rawEntries;
    all.insert(all.end(), common.begin(), common.end());
    b.SetFirstIFD(b.AddIFD(SortedByTag(all)));
    return b.Bytes();
  }
  const uint32_t sub = b.AddIFD(SortedByTag(rawEntries));
  const int32_t th = std::max(1, thumbWidth * h / w);
  std::string thumb;
  for (int32_t i = 0; i < thumbWidth * th; ++i) thumb += {char(120 + i * 7 % 100), char(i * 9), char(20 + i * 3 % 60)};
  const uint32_t thumbAt = b.Append(thumb);
  std::vector<tiffbuild::Entry> ifd0 = {
      b.Long(254, {1}),
      b.Long(256, {uint32_t(thumbWidth)}),
      b.Long(257, {uint32_t(th)}),
      b.Short(258, {8, 8, 8}),
      b.Short(259, {1}),
      b.Short(262, {2}),
      b.Long(273, {thumbAt}),
      b.Short(277, {3}),
      b.Long(278, {uint32_t(th)}),
      b.Long(279, {uint32_t(thumb.size())}),
      b.Short(284, {1}),
      b.Long(330, {sub}),
  };
  ifd0.insert(ifd0.end(), common.begin(), common.end());
  b.SetFirstIFD(b.AddIFD(SortedByTag(ifd0)));
  return b.Bytes();
}

// A DNG whose one image, w x h of 8-bit linear RGB (LinearRaw), is stored
// as lossy JPEG (compression 34892) in tiles of tileW x tileH, given row by
// row; each tile a whole JPEG stream, as LibRaw decodes it with libjpeg.
inline std::string LossyDngOf(int32_t w, int32_t h, int32_t tileW, int32_t tileH, tiffbuild::Builder& b,
                              const std::vector<uint32_t>& offsets, const std::vector<uint32_t>& counts) {
  std::vector<tiffbuild::Entry> entries = {
      b.Long(254, {0}),
      b.Long(256, {uint32_t(w)}),
      b.Long(257, {uint32_t(h)}),
      b.Short(258, {8, 8, 8}),
      b.Short(259, {34892}),
      b.Short(262, {34892}),
      b.Short(277, {3}),
      b.Long(322, {uint32_t(tileW)}),
      b.Long(323, {uint32_t(tileH)}),
      b.Long(324, offsets),
      b.Long(325, counts),
  };
  const std::vector<tiffbuild::Entry> common = CommonEntries(b, 300, 2, "Duplexion", "Test Sensor");
  entries.insert(entries.end(), common.begin(), common.end());
  b.SetFirstIFD(b.AddIFD(SortedByTag(entries)));
  return b.Bytes();
}

inline std::string LossyDng(int32_t w, int32_t h, int32_t tileW, int32_t tileH, const std::vector<std::string>& tiles) {
  tiffbuild::Builder b(false);
  std::vector<uint32_t> offsets, counts;
  for (const std::string& tile : tiles) {
    offsets.push_back(b.Append(tile));
    counts.push_back(uint32_t(tile.size()));
  }
  return LossyDngOf(w, h, tileW, tileH, b, offsets, counts);
}

// The same over blob, its tiles where the (offset, count) pairs, from the
// blob's start, say: tiles that share bytes, or lie about their counts.
inline std::string LossyDngOver(int32_t w, int32_t h, int32_t tileW, int32_t tileH, const std::string& blob,
                                const std::vector<std::pair<uint32_t, uint32_t>>& tiles) {
  tiffbuild::Builder b(false);
  const uint32_t at = b.Append(blob);
  std::vector<uint32_t> offsets, counts;
  for (const auto& [offset, count] : tiles) {
    offsets.push_back(at + offset);
    counts.push_back(count);
  }
  return LossyDngOf(w, h, tileW, tileH, b, offsets, counts);
}

}  // namespace dngtest
